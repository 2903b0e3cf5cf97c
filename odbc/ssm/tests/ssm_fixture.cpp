// Test support of the statement manager: the sample document, the started manager, a transaction.
#include "ssm_fixture.h"

#include "engine/store/metadata.h"
#include "engine/runtime/storage.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/ftrace.h"
#include "engine/dict/catrun.h"
#include "engine/runtime/conf.h"
#include "odbc/rq/rq.h"
#include "platform/framework/tests/fw_test.h"

// Sets up and takes down the process-wide state that the tests share. One fixture builds a storage
// handle, starts the statement manager on it and opens a transaction, then passes calls on with a
// fixed user and ca; the other prepares an engine root with a message file and leaves the start to
// the first connection. Both clear documents, parser, configuration and recordings on the way in
// or out, so that no test sees another's leavings. A request log works through one shared hook
// object.
int_area_t::int_area_t(int rows) : area(sqlda_alloc(1, 0)) {
    area->type[0] = 4; // integer
    area->len[0] = 4;
    // The column points into this object's own arrays, which is why it cannot be copied. They hold
    // 64 values, so rows must not exceed 64.
    area->data[0] = values;
    area->ind[0] = inds;
    area->rows = static_cast<std::int16_t>(rows);
    area->n_used = 1;
}

int_area_t::~int_area_t() { sqlda_free(area); }

void ssm_test::SetUp() {
    rec_reset();
    unsetenv("VTD_ACTIVE_DOCUMENT");
    unsetenv("VTD_OPEN_DOCUMENT");
    zfw_reset();
    zfw_set_active_document(sample_path().c_str());
    sm_hdl_t *sm = nullptr;
    ASSERT_EQ(sm_hdl_ctor("plant", user, nullptr, &sm), ST_OK);
    // From here the handle belongs to the fixture; TearDown takes it back and deletes it.
    sm_set_current(sm);
    restart(nullptr, nullptr);
}

void ssm_test::TearDown() {
    // The teardown runs against the order of the start: transaction, statement manager, then the
    // storage handle beneath them.
    if (tm_t *tm = tm_current(); tm && tm->is_open())
        tm->abort_ur(&hdl);
    ssm_shutdown();
    cat_set_runner(nullptr);
    ssm_set_parser(nullptr);
    conf_param_set("CACHED_STATEMENTS", nullptr);
    conf_param_set("OPEN_CURSORS", nullptr);
    // Setting null hands back the handle that was current, here the one SetUp made.
    if (sm_hdl_t *sm = sm_set_current(nullptr)) {
        sm->sm_shutdown();
        delete sm;
    }
    zfw_reset();
    MetadataManager::release();
    // Each internal_scope_t must have ended by now, or the next test would start as an internal
    // run.
    EXPECT_EQ(ssm_internal_depth, 0);
    rec_reset();
}

// The values are set between shutdown and ssm_mgrinit so that the new manager starts with them.
// SetUp comes through here too, so the shutdown also runs when no manager has been started.
void ssm_test::restart(const char *cached, const char *cursors) {
    if (tm_t *tm = tm_current(); tm && tm->is_open())
        tm->abort_ur(&hdl);
    ssm_shutdown();
    conf_param_set("CACHED_STATEMENTS", cached);
    conf_param_set("OPEN_CURSORS", cursors);
    ssm_set_parser(recording ? rec_parse : nullptr);
    ASSERT_EQ(ssm_mgrinit(), ST_OK);
    cat_set_runner(rq_runner());
    status_t st;
    xec_initenv(st);
    // Drops what the start itself recorded, so a test sees its own entries.
    rec_log.clear();
    begin();
}

// A failed ASSERT here returns from this helper but not from the test that called it.
void ssm_test::begin() { ASSERT_EQ(tm_current()->tm_begin(user, -1, 0, &hdl), ST_OK); }

// Closes the user's cursors before the commit. No new transaction follows, so a test that goes on
// must call begin.
void ssm_test::commit() {
    if (ssm_curtbl())
        ssm_curtbl()->close_all(user, &ca);
    ASSERT_EQ(tm_current()->commit_ur(&hdl), ST_OK);
}

qre_uid_t ssm_test::fresh() {
    qre_uid_t id;
    gen_uid(&id);
    return id;
}

// This and the four wrappers after it add the fixture's user and leave the details of the outcome
// in ca.
status_t ssm_test::prepare(const qre_uid_t &U, std::uint8_t D, const char *text) {
    return ssm_prepare(user, &U, D, text, &ca);
}

status_t ssm_test::execute(const qre_uid_t &U, std::uint8_t D, const char *text, SQLDA *in) {
    return ssm_execute(user, &U, D, text, in, &ca);
}

status_t ssm_test::open(const qre_uid_t &U, std::uint8_t D, const char *text, const char *name) {
    return ssm_open(user, &U, D, text, nullptr, &ca, name);
}

status_t ssm_test::fetch(const qre_uid_t &U, std::uint8_t D, SQLDA *out) {
    return ssm_fetch(user, &U, D, nullptr, out, &ca);
}

status_t ssm_test::close(const qre_uid_t &U, std::uint8_t D) { return ssm_close(user, &U, D, nullptr, &ca); }

// ---------------------------------------------------------------------------------------------
// engine_test

#include "engine/dict/auth.h"
#include "engine/dict/ddm.h"
#include "engine/dict/remt.h"
#include "engine/dict/stat.h"
#include "engine/exec/hooks.h"
#include "odbc/rq/engine.h"
#include "odbc/session/session.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

void engine_test::SetUp() {
    rec_reset();
    unsetenv("VTD_ACTIVE_DOCUMENT");
    unsetenv("VTD_OPEN_DOCUMENT");
    unsetenv("VOZEVEZIZ");
    unsetenv("DB_NAME");
    zfw_reset();
    zfw_set_active_document(sample_path().c_str());
    dir_.emplace("ssm_engine_");
    root = dir_->path().string();
    dir_->write("lib/qre_erro", "20024 Sorry, operation not implemented yet\n"
                                "20040 Cursor not opened\n"
                                "20036 Statement not prepared\n");
    // Set before the resets below, so that what they start afresh finds this test's root.
    setenv("QREROOT", (root + "/").c_str(), 1);
    conf_reset();
    engine_reset();
    engine_fail_step(-1, ST_OK);
    ssm_set_parser(recording ? rec_parse : nullptr);
    ASSERT_EQ(sql_session_new(&sess), ST_OK);
}

void engine_test::TearDown() {
    // The session goes first, while the engine and the descriptors its connections used still
    // exist.
    sql_session_delete(sess);
    gsess_reset();
    for (rq_desc_t *d : descs_)
        rq_desc_free(d);
    engine_reset();
    ssm_shutdown();
    ssm_set_parser(nullptr);
    remt_shutdown();
    stat_shutdown();
    ddm_shutdown();
    auth_shutdown();
    errtxt_reset();
    zfw_reset();
    MetadataManager::release();
    conf_param_set("CACHED_STATEMENTS", nullptr);
    conf_param_set("OPEN_CURSORS", nullptr);
    unsetenv("QREROOT");
    unsetenv("VOZEVEZIZ");
    unsetenv("DB_NAME");
    // The variables are unset and the configuration reset before the directory they named is
    // removed.
    conf_reset();
    dir_.reset();
    EXPECT_EQ(ssm_internal_depth, 0);
    rec_reset();
}

sql_conn_t *engine_test::connect(const char *name, sql_session_t *session) {
    return (session ? session : sess)->connect("kavora:T:localhost:plant", name, "u1", "secret", &ca);
}

// The id and the text must keep their addresses while more statements are added. The ids sit
// behind unique_ptr, and a deque does not move its elements when it grows at the end, as a vector
// of short strings would.
rq_desc_t *engine_test::statement(const char *text, std::uint8_t dynamic) {
    ids_.push_back(std::make_unique<qre_uid_t>());
    gen_uid(ids_.back().get());
    texts_.emplace_back(text);
    rq_desc_t *desc = nullptr;
    // A separate SQLCA keeps ca as the test's last call left it.
    SQLCA own;
    rq_desc_init(nullptr, &desc, ids_.back().get(), dynamic, texts_.back().c_str(), &own);
    descs_.push_back(desc);
    return desc;
}

namespace {

struct log_hook_t final : cm_hook_t {
    request_log_t *log;
    status_t before_rq(int request) override {
        // Logged before the answer is given, so a request that the hook refuses appears in the
        // list too.
        log->requests.push_back(request);
        return log->before;
    }
    status_t after_rq(int, status_t) override { return log->after; }
    status_t poll() override { return ST_OK; }
};

// One object serves all logs, so a later request_log_t takes over from an earlier one.
log_hook_t log_hook;

} // namespace

request_log_t::request_log_t() {
    log_hook.log = this;
    cm_hook = &log_hook;
}

// Removes the hook rather than restoring a previous one, so logs must not be nested.
request_log_t::~request_log_t() { cm_hook = nullptr; }
