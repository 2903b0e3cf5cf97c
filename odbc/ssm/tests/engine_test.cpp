// Engine start-up and shutdown.
#include "ssm_fixture.h"

#include "engine/runtime/dbg.h"
#include "engine/runtime/storage.h"
#include "odbc/rq/engine.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"

#include <string>

namespace {

using engine_start_test = engine_test;

constexpr const char *CHAIN = "errtxt auth ssm psr cost xec remt ddm stat";

} // namespace

TEST_F(engine_start_test, FirstConnectionStartsTheModulesInOrder) {
    EXPECT_FALSE(engine_started());
    ASSERT_NE(connect("a"), nullptr) << ca.sqlcode;
    EXPECT_TRUE(engine_started());
    EXPECT_STREQ(engine_steps_run(), CHAIN);
    ASSERT_NE(sm_current(), nullptr);
    EXPECT_NE(tm_current(), nullptr);
    EXPECT_NE(ssm_curtbl(), nullptr);
    engine_fail_step(-1, ST_OK); // forgets the steps run
    ASSERT_NE(connect("b"), nullptr);
    EXPECT_STREQ(engine_steps_run(), ""); // the second connection starts nothing
    EXPECT_EQ(sm_current()->sm_users(), 2);
}

// A failure stops the start at its step; the next connection runs the whole chain again.
TEST_F(engine_start_test, FailureStopsTheStartAtItsStep) {
    std::string expected;
    for (int step = 0; step < ENGINE_STEPS; ++step) {
        SCOPED_TRACE(engine_step_name(step));
        engine_fail_step(step, -20002);
        EXPECT_EQ(connect(), nullptr);
        EXPECT_EQ(ca.sqlcode, -20002);
        EXPECT_STREQ(engine_steps_run(), expected.c_str());
        EXPECT_FALSE(engine_started());
        EXPECT_EQ(sm_current(), nullptr);
        EXPECT_EQ(cm_current(), nullptr);
        EXPECT_EQ(sess->curr, nullptr);
        EXPECT_EQ(sess->slots[0].used, 0);
        expected += (expected.empty() ? "" : " ") + std::string(engine_step_name(step));
    }
    engine_fail_step(-1, ST_OK);
    EXPECT_NE(connect(), nullptr);
    EXPECT_STREQ(engine_steps_run(), CHAIN);
}

TEST_F(engine_start_test, EmptyTargetStartsNothing) {
    EXPECT_EQ(engine_start("", "u1", nullptr), ST_NO_DATABASE);
    EXPECT_EQ(engine_start(nullptr, "u1", nullptr), ST_NO_DATABASE);
    EXPECT_STREQ(engine_steps_run(), "");
    EXPECT_EQ(sm_current(), nullptr);
}

TEST_F(engine_start_test, TraceSwitches) {
    const struct {
        const char *value;
        bool trace, treesize, internal;
    } cases[] = {
        {"yNy", true, false, true},
        {"y", true, false, false},
        {"NY", false, true, false},
        {"", false, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        engine_reset();
        setenv("VOZEVEZIZ", c.value, 1);
        read_dbg_flags();
        EXPECT_EQ(dbg_trace, c.trace);
        EXPECT_EQ(dbg_treesize, c.treesize);
        EXPECT_EQ(dbg_internal, c.internal);
        EXPECT_FALSE(dbg_exec);
    }
    engine_reset();
}

// The storage manager lives while a connection uses it: the last disconnect shuts it down, and
// the next connection makes it again.
TEST_F(engine_start_test, StorageManagerLivesUntilTheLastDisconnect) {
    ASSERT_NE(connect("a"), nullptr);
    ASSERT_NE(connect("b"), nullptr);
    sm_hdl_t *sm = sm_current();
    EXPECT_EQ(sess->disconnect(SESS_DISC_NAME, "a", &ca), ST_OK);
    EXPECT_EQ(sm_current(), sm);
    EXPECT_EQ(sm->sm_users(), 1);
    rq_desc_t *d = statement("select 12", 1);
    sql_conn_t *b = sess->curr;
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(sess->prepare(b, d, &ca), ST_OK); // the other connection goes on
    EXPECT_EQ(sess->disconnect(SESS_DISC_NAME, "b", &ca), ST_OK);
    EXPECT_EQ(sm_current(), nullptr);
    EXPECT_TRUE(engine_started());
    engine_fail_step(-1, ST_OK);
    sql_conn_t *c = connect("c");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(sm_current(), nullptr);
    EXPECT_STREQ(engine_steps_run(), ""); // the modules stay initialised
    rq_desc_t *e = statement("select 3", 1);
    EXPECT_EQ(sess->prepare(c, e, &ca), ST_OK);
    EXPECT_EQ(sess->open(c, e, nullptr, &ca), ST_OK);
}

// A disconnected slot's request handle is released, and the engine's current connection
// handle never points at a destroyed one.
TEST_F(engine_start_test, DisconnectReleasesTheRequestHandle) {
    sql_conn_t *a = connect("a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cm_current(), static_cast<cm_srv_t *>(a->rq));
    EXPECT_EQ(sess->disconnect(SESS_DISC_CURRENT, nullptr, &ca), ST_OK);
    EXPECT_EQ(a->rq, nullptr);
    EXPECT_EQ(a->used, 0);
    EXPECT_EQ(cm_current(), nullptr);
    sql_conn_t *b = connect("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(cm_current(), static_cast<cm_srv_t *>(b->rq));
    engine_fail_step(-1, ST_OK);
    EXPECT_EQ(engine_start("kavora:T:localhost:plant", "u1", nullptr), ST_OK);
}

// Each request runs under its own connection's user, whichever connection was made last.
TEST_F(engine_start_test, RequestsRunUnderTheirConnectionsUser) {
    SQLCA own;
    sql_conn_t *a = sess->connect("kavora:T:localhost:plant", "a", "alice", nullptr, &own);
    sql_conn_t *b = sess->connect("kavora:T:localhost:plant", "b", "bob", nullptr, &own);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    cm_srv_t *before = cm_current();
    ASSERT_EQ(sess->prepare(a, statement("select 1", 0), &ca), ST_OK);
    EXPECT_EQ(rec_user, "alice");
    EXPECT_EQ(cm_current(), before); // current only for the request
    ASSERT_EQ(sess->endtrans(get_curtmhdl(sess), &ca), ST_OK);
    ASSERT_EQ(sess->prepare(b, statement("select 1", 0), &ca), ST_OK);
    EXPECT_EQ(rec_user, "bob");
}
