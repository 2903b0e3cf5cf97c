// Fuzz target of the SQL front end: one input is one statement text, parsed as the system
// schema's user on a fresh engine heap, so that the catalog tables systables, syscolumns,
// sysindexes and systblspaces resolve through the dictionary's built-in descriptors (other
// names find no catalog to ask and fail). The scanner, the grammar and the semantic routines
// must answer every text with a statement or an error code, without a crash, a leak or a hang,
// and leave no parse level behind.
#include "engine/dict/ddm.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/heap.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const bool ready = [] {
        hm_set_split(true);
        psr_init();
        status_t st;
        ddm_mgrinit(st);
        return true;
    }();
    (void)ready;
    std::string text(reinterpret_cast<const char *>(data), size);
    auto *heap = new hm_hdl_t(1);
    hm_hdl_t *prev = hm_set_hdl(heap);
    psr_reset_strgtab();
    SQLCA ca;
    sqlca_init(&ca);
    std::int16_t nparams = 0;
    sql_cmd_t *stmt = psr_parse("davavo", text.c_str(), &nparams, &ca);
    if (psr_env_level != -1 || psr_cur_env || (!stmt && !text.empty() && text[0] && ca.sqlcode == 0))
        std::abort();
    hm_set_hdl(prev);
    delete heap;
    return 0;
}
