// Fuzz target of the SQL compiler over a catalog with the sample document's classes: one input
// is one statement text, prepared through the session layer as the document's owner, so that
// the parse, the resolution of names against the document's class tables and the catalog, the
// definition checks, the view substitution and the optimization all see it; the transaction is
// then rolled back and the statement's segments freed. Every text must be answered with a
// compiled statement or an error code, without a crash, a leak or a hang, and leave no
// internal run behind.
#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"
#include "platform/framework/vtd.h"
#include "tests/support/test_dir.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

sql_session_t *session = nullptr;
sql_conn_t *slot = nullptr;

// A private engine root (the message file) and the sample document; one connection.
void start() {
    static const test_dir root("zor-sql-fuzz-"); // removed at exit
    root.write("lib/qre_erro", "20024 Sorry, operation not implemented yet\n");
    setenv("QREROOT", (root.path().string() + "/").c_str(), 1);
    zfw_set_active_document(ZOR_SOURCE_DIR "/samples/plant.vtd");
    SQLCA ca;
    if (sql_session_new(&session) != ST_OK)
        std::abort();
    slot = session->connect("kavora:T:localhost:plant", "fuzz", "davavo", nullptr, &ca);
    if (!slot)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool ready = (start(), true);
    (void)ready;
    if (size > RQ_TEXT_MAX)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    SQLCA ca;
    qre_uid_t uid;
    gen_uid(&uid);
    rq_desc_t *desc = nullptr;
    if (rq_desc_init(slot, &desc, &uid, 0, text.c_str(), &ca) != ST_OK)
        std::abort();
    const status_t st = session->prepare(slot, desc, &ca);
    if (st == ST_OK && ca.sqlcode != 0)
        std::abort();
    tmhdl_t *tm = get_curtmhdl(session);
    session->markabort(tm, &ca);
    if (session->endtrans(tm, &ca) != ST_OK || ssm_internal_depth != 0)
        std::abort();
    sess_stmt_end(&uid);
    rq_desc_free(desc);
    return 0;
}
