// The session layer and the request numbers behind it.
#include "ssm_fixture.h"

#include "engine/runtime/storage.h"
#include "odbc/rq/engine.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"

#include <cstring>

namespace {

using session_test = engine_test;

} // namespace

// Runs a session against the started engine and reads the results back from its slots, its current
// connection and handle, and ca. The fixture supplies sess and new statement descriptors; a
// statement then goes prepare, open, fetch, close, and its first request brings a transaction with
// it. The engine's single transaction is shared by every session in the process, so tests with a
// second session end one transaction before the other can begin. Where a request log is installed,
// it shows which calls reached the engine's handlers.
TEST_F(session_test, TenConnectionsAndNoEleventh) {
    // The names c0 to c9 fill the slots. The literals below (c10, slots[9], 10 users) hold only
    // while SESS_SLOTS is 10.
    for (int i = 0; i < SESS_SLOTS; ++i)
        ASSERT_NE(connect(("c" + std::to_string(i)).c_str()), nullptr) << ca.sqlcode;
    EXPECT_EQ(connect("c10"), nullptr);
    EXPECT_EQ(ca.sqlcode, ST_TOO_MANY_CONNECTIONS);
    for (int i = 0; i < SESS_SLOTS; ++i) {
        EXPECT_EQ(sess->slots[i].used, 1);
        EXPECT_STREQ(sess->slots[i].name, ("c" + std::to_string(i)).c_str());
        EXPECT_NE(sess->slots[i].rq, nullptr);
    }
    // The latest successful connect is current; the refused eleventh must not move it.
    EXPECT_EQ(sess->curr, &sess->slots[9]);
    EXPECT_EQ(sm_current()->sm_users(), 10);
}

TEST_F(session_test, NamesAndTheDefaultConnection) {
    // SetUp unset DB_NAME, so a connect without a target has nothing to fall back on.
    EXPECT_EQ(sess->connect(nullptr, nullptr, "u1", nullptr, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, ST_NO_TARGET);
    setenv("DB_NAME", "kavora:T:localhost:plant", 1);
    sql_conn_t *d = sess->connect("", nullptr, "u1", nullptr, &ca);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->dflt, 1);
    EXPECT_STREQ(d->name, "plant"); // the database name when no name is given
    EXPECT_STREQ(d->dbname, "plant");
    // With no name given the connection would be called plant after its database, and d already
    // holds that name.
    EXPECT_EQ(connect(), nullptr);
    EXPECT_EQ(ca.sqlcode, ST_DUP_CONN_NAME);
    sql_conn_t *o = connect("other");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(sess->curr, o);
    // Disconnecting the current connection makes the remaining one current, and the session's
    // transaction handle must follow it.
    EXPECT_EQ(sess->disconnect(SESS_DISC_CURRENT, nullptr, &ca), ST_OK);
    EXPECT_EQ(sess->curr, d);
    EXPECT_EQ(sess->curtm, d->tmhdl);
    EXPECT_EQ(sess->setconn("nothing", &ca), ST_BAD_CONN_NAME);
    EXPECT_EQ(sess->disconnect(SESS_DISC_NAME, "nothing", &ca), ST_BAD_CONN_NAME);
    EXPECT_EQ(sess->disconnect(SESS_DISC_DEFAULT, nullptr, &ca), ST_OK);
    EXPECT_EQ(sess->curr, nullptr);
    EXPECT_EQ(sess->chkconn(&ca), ST_NO_CONNECTION);
    EXPECT_EQ(sess->connect_target("kavora:T:localhost:plant", "u1", nullptr, 1, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, ST_NOTIMPL);
}

// A query through the request numbers: prepare, open, fetches of 5 rows, close.
TEST_F(session_test, StatementsGoThroughTheRequestNumbers) {
    sql_conn_t *c = connect();
    ASSERT_NE(c, nullptr);
    // Created after the connect, so the log starts with the RQ_BEGIN that the first prepare brings
    // along.
    request_log_t log;
    rq_desc_t *d = statement("select 12", 1);
    ASSERT_EQ(sess->prepare(c, d, &ca), ST_OK);
    ASSERT_EQ(sess->open(c, d, nullptr, &ca), ST_OK);
    // Room for 5 rows a fetch: the 12 rows arrive as 5, 5 and 2.
    int_area_t out(5);
    int total = 0;
    for (int batch = 0; batch < 3; ++batch) {
        // The short last batch answers ST_NODATA and still delivers its 2 rows, so a caller must
        // use the rows before it stops.
        ASSERT_EQ(sess->fetch(c, d, out.area, &ca), batch < 2 ? 0 : ST_NODATA);
        EXPECT_EQ(d->rows[SQLCA_ROWS_CALL], batch < 2 ? 5 : 2);
        total += d->rows[SQLCA_ROWS_CALL];
    }
    EXPECT_EQ(total, 12);
    EXPECT_EQ(sess->close(c, d, &ca), ST_OK);
    EXPECT_EQ(log.requests, (std::vector<int>{RQ_BEGIN, RQ_PREPARE, RQ_OPEN, RQ_FETCH, RQ_FETCH, RQ_FETCH, RQ_CLOSE}));
    // The log was compared before this call, so the refused fetch cannot disturb the expected
    // list.
    EXPECT_EQ(sess->fetch(c, d, out.area, &ca), ST_CURSOR_CLOSED);
    // The same words stand at 20040 in the message file that the fixture writes; keep the two in
    // step.
    EXPECT_STREQ(ca.sqlerrmc, "Cursor not opened");
}

TEST_F(session_test, RefusedRequests) {
    sql_conn_t *c = connect();
    ASSERT_NE(c, nullptr);
    rq_desc_t *d = statement("select 1", 0);
    EXPECT_EQ(sess->prepare(nullptr, d, &ca), ST_CONN_NOT_OPEN);
    int_area_t bad(1);
    // The rest of the area is as the constructor set it, so the zero type alone is what gets it
    // refused.
    bad.area->type[0] = 0;
    EXPECT_EQ(sess->execute(c, d, bad.area, &ca), ST_BAD_SQLDA);
    // A zeroed descriptor that did not go through rq_desc_init has neither id nor text.
    rq_desc_t empty{};
    EXPECT_EQ(sess->prepare(c, &empty, &ca), ST_BAD_ARGS);
    rq_desc_t *none = nullptr;
    EXPECT_EQ(rq_desc_init(c, &none, nullptr, 0, "select", &ca), ST_BAD_ARGS);
    rq_desc_free(none);
}

// The engine has one transaction: while one connection's is open another's statement is refused
// with a reported error, and goes through once the first has ended.
TEST_F(session_test, AnotherConnectionsTransactionIsReported) {
    sql_session_t *other = nullptr;
    ASSERT_EQ(sql_session_new(&other), ST_OK);
    sql_conn_t *a = connect("a");
    sql_conn_t *b = connect("b", other);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // No begin is called: the prepare itself opens the transaction that b's statement then runs
    // into.
    ASSERT_EQ(sess->prepare(a, statement("select 1", 0), &ca), ST_OK);
    rq_desc_t *d = statement("select 1", 0);
    EXPECT_EQ(other->prepare(b, d, &ca), ST_TRANS_BUSY);
    EXPECT_EQ(ca.sqlcode, ST_TRANS_BUSY);
    // This text is not among the lines the fixture writes to its message file.
    EXPECT_STREQ(ca.sqlerrmc, "Invalid transaction state");
    ASSERT_EQ(sess->endtrans(get_curtmhdl(sess), &ca), ST_OK);
    // The same descriptor is used again: the refusal must leave it fit for another prepare.
    EXPECT_EQ(other->prepare(b, d, &ca), ST_OK);
    ASSERT_EQ(other->endtrans(get_curtmhdl(other), &ca), ST_OK);
    sql_session_delete(other);
}

// A disconnect ends the connection's open transaction: the engine's one transaction is free
// again for the others.
TEST_F(session_test, DisconnectEndsItsTransaction) {
    sql_session_t *other = nullptr;
    ASSERT_EQ(sql_session_new(&other), ST_OK);
    sql_conn_t *a = connect("a");
    sql_conn_t *b = connect("b", other);
    ASSERT_EQ(sess->prepare(a, statement("select 1", 0), &ca), ST_OK);
    ASSERT_EQ(sess->disconnect(SESS_DISC_NAME, "a", &ca), ST_OK);
    EXPECT_FALSE(tm_current()->is_open());
    // This would answer ST_TRANS_BUSY if a's transaction were still open.
    EXPECT_EQ(other->prepare(b, statement("select 1", 0), &ca), ST_OK);
    sql_session_delete(other);
}

TEST_F(session_test, Transactions) {
    sql_conn_t *c = connect();
    ASSERT_NE(c, nullptr);
    request_log_t log;
    tmhdl_t *tm = get_curtmhdl(sess);
    EXPECT_EQ(sess->begin(0, nullptr, &ca), ST_TM_NOHANDLE);
    ASSERT_EQ(sess->begin(1, tm, &ca), ST_OK);
    EXPECT_EQ(tm->isolation, 1);
    EXPECT_TRUE(tm_current()->is_open());
    ASSERT_EQ(sess->markabort(tm, &ca), ST_OK);
    EXPECT_EQ(sess->begin(0, tm, &ca), ST_TM_ABORTONLY);
    // A handle marked rollback-only ends with a rollback, never a commit.
    ASSERT_EQ(sess->endtrans(tm, &ca), ST_OK);
    // One RQ_BEGIN for three calls of begin: those refused for a null or a marked handle do not
    // reach the handlers.
    EXPECT_EQ(log.requests, (std::vector<int>{RQ_BEGIN, RQ_MARKABORT, RQ_ROLLBACK}));
    // Ending clears the mark and the transaction id, so nothing of the old transaction stays in
    // the handle.
    EXPECT_EQ(tm->flags, 0);
    EXPECT_TRUE(uid_same(tm->transid, qre_uid_t{}));
    EXPECT_FALSE(tm_current()->is_open());
    EXPECT_EQ(sess->setisolation(4, &ca), ST_TM_LEVEL);
    // The level lands in the session's current handle, which is the one tm points at.
    EXPECT_EQ(sess->setisolation(3, &ca), ST_OK);
    EXPECT_EQ(tm->isolation, 3);
    EXPECT_EQ(sess->setcurtmhdl(nullptr), -1);
}

TEST_F(session_test, DeclaredAreaIsTheStaticOpensInput) {
    sql_conn_t *c = connect();
    rq_desc_t *d = statement("select 2", 0);
    int_area_t in(1);
    in.area->n_alloc = 1;
    EXPECT_EQ(qre_sqldeclare(c, d, in.area, &ca), ST_OK);
    ASSERT_NE(d->declared, nullptr);
    // The declared area points at the same value buffer, so in has to outlive the open that
    // follows.
    EXPECT_EQ(d->declared->data[0], in.area->data[0]);
    EXPECT_EQ(sess->open(c, d, nullptr, &ca), ST_OK);
    EXPECT_EQ(qre_sqldeclare(nullptr, d, in.area, &ca), ST_CONN_NOT_OPEN);
}
