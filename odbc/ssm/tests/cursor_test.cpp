// Cursors and the open-cursor table.
#include "ssm_fixture.h"

#include "engine/front/model/ftrace.h"

#include <functional>

namespace {

using ssm_cursor = ssm_test;

struct batch_t {
    status_t answer;
    status_t sqlcode;
    int rows;  // of the call
    int total; // since the open
    int first; // value of the first row, 0 for none
};

} // namespace

// A fetch takes what the last fetch of its request found of the cursor (its segment, its entry)
// while no segment was freed and no cursor table changed: after each of these, between two fetches
// of one row, the second answers as a fresh search would.
TEST_F(ssm_cursor, AFetchAfterItsCursorChangedFindsItAnew) {
    struct case_t {
        const char *what;
        std::uint8_t D;
        std::function<void(const qre_uid_t &)> between;
        status_t answer;
        int first; // value of the second fetch's row, 0 for none
        int total; // rows fetched since the open
    };
    const qre_uid_t V = fresh();
    const case_t cases[] = {
        {"nothing", 0, [](const qre_uid_t &) {}, ST_OK, 2, 2},
        {"nothing, dynamic", 1, [](const qre_uid_t &) {}, ST_OK, 2, 2},
        {"every cursor closed", 0, [&](const qre_uid_t &) { ASSERT_EQ(ssm_curtbl()->close_all(user, &ca), ST_OK); },
         ST_CURSOR_CLOSED, 0, 0},
        {"another cursor fetched", 0,
         [&](const qre_uid_t &) {
             int_area_t other(1);
             ASSERT_EQ(open(V, 0, "select 3"), ST_OK);
             ASSERT_EQ(fetch(V, 0, other.area), ST_OK);
             ASSERT_EQ(close(V, 0), ST_OK);
         },
         ST_OK, 2, 2},
        {"closed", 0, [&](const qre_uid_t &U) { ASSERT_EQ(close(U, 0), ST_OK); }, ST_CURSOR_CLOSED, 0, 0},
        {"closed, dynamic", 1, [&](const qre_uid_t &U) { ASSERT_EQ(close(U, 1), ST_OK); }, ST_CURSOR_CLOSED, 0, 0},
        {"closed and opened again", 0,
         [&](const qre_uid_t &U) {
             ASSERT_EQ(close(U, 0), ST_OK);
             ASSERT_EQ(open(U, 0, "select 12"), ST_OK);
         },
         ST_OK, 1, 1},
        {"its segment released", 0,
         [](const qre_uid_t &U) {
             tds_hdl_t h(tm_current(), U);
             void *data = nullptr;
             ASSERT_EQ(h.tds_bind(SSM_CURSEG, &data), ST_OK);
             h.tds_release();
         },
         ST_CURSOR_CLOSED, 0, 0},
        {"its owner's segments freed", 1, [](const qre_uid_t &U) { tm_current()->tds_free_owner(U); }, ST_CURSOR_CLOSED,
         0, 0},
        {"its entry removed", 1, [](const qre_uid_t &U) { ASSERT_EQ(ssm_curtbl()->remove(U), ST_OK); },
         ST_CURSOR_CLOSED, 0, 0},
        {"its statement released", 0,
         [&](const qre_uid_t &U) {
             proc_uid2_renew(); // stale: the select compiles the text again and releases the old tree
             int_area_t one(1);
             ASSERT_EQ(ssm_select(user, &U, "select 12", nullptr, one.area, &ca), ST_OK);
         },
         ST_CURSOR_CLOSED, 0, 0},
        {"the transaction ended without a close", 0,
         [&](const qre_uid_t &) {
             ASSERT_EQ(tm_current()->commit_ur(&hdl), ST_OK);
             begin();
         },
         ST_CURSOR_CLOSED, 0, 0},
    };
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.what);
        const qre_uid_t U = fresh();
        if (c.D) {
            ASSERT_EQ(prepare(U, 1, "select 12"), ST_OK);
        }
        ASSERT_EQ(open(U, c.D, c.D ? nullptr : "select 12"), ST_OK);
        int_area_t out(1);
        ASSERT_EQ(fetch(U, c.D, out.area), ST_OK);
        ASSERT_EQ(out.value(0), 1);
        c.between(U);
        int_area_t next(1);
        EXPECT_EQ(fetch(U, c.D, next.area), c.answer);
        EXPECT_EQ(ca.sqlcode, c.answer);
        EXPECT_EQ(next.value(0), c.first);
        if (c.answer == ST_OK) {
            EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_DONE], c.total);
            EXPECT_EQ(close(U, c.D), ST_OK);
        }
    }
}

// 12 rows in batches of 5: 5, 5, then 2 with code 100; a fourth fetch leaves the counts alone.
TEST_F(ssm_cursor, FetchesInTheCallersBatches) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "select 12"), ST_OK);
    ASSERT_EQ(open(U, 1, nullptr), ST_OK);
    const batch_t batches[] = {
        {ST_OK, 0, 5, 5, 1},
        {ST_OK, 0, 5, 10, 6},
        {ST_OK, ST_NODATA, 2, 12, 11},
        {ST_OK, ST_NODATA, 0, 12, 0},
    };
    for (const auto &b : batches) {
        int_area_t out(5);
        EXPECT_EQ(fetch(U, 1, out.area), b.answer);
        EXPECT_EQ(ca.sqlcode, b.sqlcode);
        EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_CALL], b.rows);
        EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_DONE], b.total);
        EXPECT_EQ(out.value(0), b.first);
        if (b.rows > 1) {
            EXPECT_EQ(out.value(b.rows - 1), b.first + b.rows - 1);
        }
    }
    EXPECT_EQ(close(U, 1), ST_OK);
}

TEST_F(ssm_cursor, CallOrders) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(open(U, 0, "select 2"), ST_OK);
    ASSERT_EQ(close(U, 0), ST_OK);
    commit();
    begin();
    rec_log.clear();
    ASSERT_EQ(open(U, 0, "select 2"), ST_OK);
    EXPECT_EQ(rec_ops(), "xec_getlocks xec_reset is_query xec_isauth is_query set_params "
                         "xec_init_rsshdls alloc");
    int_area_t out(5);
    ASSERT_EQ(fetch(U, 0, out.area), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query execute getvals execute getvals execute");
    ASSERT_EQ(close(U, 0), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query xec_reset free droporflush_ttbls xec_clear_rsshdls is_dml");
    // Closed and opened again in the same transaction: no locks taken again.
    ASSERT_EQ(open(U, 0, "select 2"), ST_OK);
    EXPECT_EQ(rec_ops(), "xec_reset is_query xec_isauth is_query set_params xec_init_rsshdls alloc");
    ASSERT_EQ(close(U, 0), ST_OK);
    // A procedure call: no parameters set.
    const qre_uid_t P = fresh();
    ASSERT_EQ(prepare(P, 0, "call sqltables"), ST_OK);
    rec_log.clear();
    ASSERT_EQ(open(P, 0, "call sqltables"), ST_OK);
    EXPECT_EQ(rec_ops(), "xec_reset is_query is_proc xec_isauth is_query xec_init_rsshdls alloc");
}

TEST_F(ssm_cursor, StateErrors) {
    const qre_uid_t U = fresh();
    int_area_t out(5);
    EXPECT_EQ(fetch(U, 0, out.area), ST_CURSOR_CLOSED);
    EXPECT_EQ(close(U, 0), ST_CURSOR_CLOSED);
    ASSERT_EQ(open(U, 0, "select 3"), ST_OK);
    EXPECT_EQ(open(U, 0, "select 3"), ST_CURSOR_OPEN);
    EXPECT_EQ(ca.sqlcode, ST_CURSOR_OPEN);
    EXPECT_EQ(prepare(U, 0, "select 3"), ST_CURSOR_OPEN);
    int_area_t none(0);
    EXPECT_EQ(fetch(U, 0, none.area), ST_ARRAY_SIZE);
    const qre_uid_t V = fresh();
    EXPECT_EQ(open(V, 0, "insert"), ST_NOT_SELECT);
    const qre_uid_t W = fresh();
    EXPECT_EQ(open(W, 1, nullptr), ST_NOT_PREPARED);
    EXPECT_EQ(open(W, 0, "call p"), ST_NOT_PREPARED); // a CALL is compiled by its prepare
}

TEST_F(ssm_cursor, DynamicCursorStaysPrepared) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "select 3"), ST_OK);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(open(U, 1, nullptr), ST_OK);
        int_area_t out(10);
        ASSERT_EQ(fetch(U, 1, out.area), ST_OK);
        EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_CALL], 3);
        ASSERT_EQ(close(U, 1), ST_OK);
    }
    EXPECT_EQ(rec_compiles, 1);
}

// The eleventh cursor is refused; a refused open leaves the statement as it was, and once a
// cursor is closed the open succeeds in the freed entry.
TEST_F(ssm_cursor, EleventhCursorIsRefused) {
    std::vector<qre_uid_t> keys;
    for (int i = 0; i < 10; ++i) {
        keys.push_back(fresh());
        ASSERT_EQ(open(keys.back(), 0, "select 1"), ST_OK);
    }
    const qre_uid_t extra = fresh();
    EXPECT_EQ(open(extra, 0, "select 1"), ST_CURTBL_FULL);
    EXPECT_EQ(ca.sqlcode, ST_CURTBL_FULL);
    int_area_t out(1);
    EXPECT_EQ(fetch(extra, 0, out.area), ST_CURSOR_CLOSED);
    ASSERT_EQ(close(keys[3], 0), ST_OK);
    EXPECT_EQ(ssm_curtbl()->count(), 9);
    EXPECT_EQ(open(extra, 0, "select 1"), ST_OK);
    EXPECT_EQ(fetch(extra, 0, out.area), ST_OK);
    EXPECT_EQ(out.value(0), 1);
}

TEST(ssm_curtbl, NamesMarksAndKeys) {
    ssm_curtbl_t t(10);
    stmtinfo a{}, b{};
    qre_uid_t ka{}, kb{}, kc{};
    gen_uid(&ka), gen_uid(&kb), gen_uid(&kc);
    ASSERT_EQ(t.add("MyCursor", &a, ka, 0), ST_OK);
    ASSERT_EQ(t.add("", &b, kb, 1), ST_OK);
    EXPECT_EQ(t.mark(), 2);
    sql_cmd_t *stmt = nullptr;
    std::uint8_t dyn = 9;
    a.stmt = reinterpret_cast<sql_cmd_t *>(&a);
    EXPECT_EQ(t.find_name("mycursor", &stmt, &dyn), ST_OK);
    EXPECT_EQ(dyn, 0);
    EXPECT_EQ(t.find_name("MyCursor", &stmt, &dyn), ST_CURSOR_CLOSED);
    stmtinfo *rec = nullptr;
    EXPECT_EQ(t.find(kb, &rec), ST_OK);
    EXPECT_EQ(rec, &b);
    // Keys compare by tick and process id only.
    qre_uid_t alike = kb;
    alike.rest[3] = 7;
    EXPECT_EQ(t.find(alike, &rec), ST_OK);
    EXPECT_EQ(t.remove(kb), ST_OK);
    EXPECT_EQ(t.mark(), 1);
    EXPECT_EQ(t.remove(kb), ST_CURSOR_CLOSED);
    EXPECT_EQ(t.find(kc, &rec), ST_CURSOR_CLOSED);
    EXPECT_TRUE(t.holds(&a));
    EXPECT_FALSE(t.holds(&b));
}

TEST_F(ssm_cursor, CommitClosesEveryCursor) {
    const qre_uid_t U = fresh(), V = fresh();
    ASSERT_EQ(open(U, 0, "select 4"), ST_OK);
    ASSERT_EQ(prepare(V, 1, "select 4"), ST_OK);
    ASSERT_EQ(open(V, 1, nullptr), ST_OK);
    EXPECT_EQ(ssm_curtbl()->close_all(user, &ca), ST_OK);
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    EXPECT_EQ(ssm_curtbl()->mark(), 0);
    int_area_t out(1);
    EXPECT_EQ(fetch(U, 0, out.area), ST_CURSOR_CLOSED);
}

// A cursor whose close fails at commit does not outlive the transaction.
TEST_F(ssm_cursor, FailedCloseAtCommitDiscardsTheCursor) {
    const qre_uid_t U = fresh(), V = fresh();
    ASSERT_EQ(open(U, 0, "select 4"), ST_OK);
    ASSERT_EQ(open(V, 0, "select 4"), ST_OK);
    rec_fail["free"] = -20000;
    EXPECT_EQ(ssm_curtbl()->close_all(user, &ca), -20000);
    EXPECT_EQ(ca.sqlcode, -20000);
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    rec_fail.clear();
    ASSERT_EQ(tm_current()->commit_ur(&hdl), ST_OK);
    begin();
    EXPECT_EQ(open(U, 0, "select 4"), ST_OK); // compiled again
    EXPECT_EQ(close(U, 0), ST_OK);
}

TEST_F(ssm_cursor, RowIdNeedsACurrentRow) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(open(U, 0, "select 1"), ST_OK);
    int_area_t out(5), in(1);
    ASSERT_EQ(fetch(U, 0, out.area), ST_OK);
    EXPECT_EQ(ca.sqlcode, ST_NODATA);
    EXPECT_EQ(ssm_fetchtid(user, &U, 0, "select 1", in.area, out.area, &ca), ST_NOT_ON_ROW);
    ASSERT_EQ(close(U, 0), ST_OK);
    const qre_uid_t V = fresh();
    ASSERT_EQ(open(V, 0, "select 3"), ST_OK);
    int_area_t one(1);
    ASSERT_EQ(fetch(V, 0, one.area), ST_OK);
    rec_log.clear();
    EXPECT_EQ(ssm_fetchtid(user, &V, 0, "select 3", in.area, one.area, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query xec_fetchtid");
}

// A statement released while its cursor is open (found stale) takes the cursor with it: a later
// fetch or close finds no cursor instead of a released statement.
TEST_F(ssm_cursor, ReleasedStatementTakesItsCursor) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(open(U, 0, "select 12"), ST_OK);
    proc_uid2_renew();
    int_area_t out(1);
    EXPECT_EQ(ssm_select(user, &U, "select 12", nullptr, out.area, &ca), ST_OK); // stale: compiled again
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    EXPECT_EQ(fetch(U, 0, out.area), ST_CURSOR_CLOSED);
    EXPECT_EQ(open(U, 0, "select 12"), ST_OK); // closed as a close leaves it
    EXPECT_EQ(close(U, 0), ST_OK);
}

// An internal dynamic cursor closed in another transaction than its open's: the close cleans up
// the statement it opened.
TEST_F(ssm_cursor, InternalDynamicCloseInAnotherTransaction) {
    const qre_uid_t U = fresh();
    internal_scope_t internal;
    ASSERT_EQ(prepare(U, 1, "select 5"), ST_OK);
    ASSERT_EQ(open(U, 1, "select 5"), ST_OK);
    ASSERT_EQ(tm_current()->commit_ur(&hdl), ST_OK); // the transaction ends without a close
    begin();
    rec_log.clear();
    EXPECT_EQ(close(U, 1), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query xec_reset free droporflush_ttbls xec_clear_rsshdls is_dml");
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    // Opened again: the record of the other transaction is compiled anew, never reused as it is.
    EXPECT_EQ(open(U, 1, "select 5"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    EXPECT_EQ(close(U, 1), ST_OK);
}

// A dynamic cursor of an application whose transaction ended without a close (a commit request
// would have closed it first): the cursor's segments ended with the transaction, so the close
// finds no cursor and touches no released statement; the statement opens again.
TEST_F(ssm_cursor, DynamicCloseInAnotherTransaction) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "select 5"), ST_OK);
    ASSERT_EQ(open(U, 1, "select 5"), ST_OK);
    ASSERT_EQ(tm_current()->commit_ur(&hdl), ST_OK);
    begin();
    rec_log.clear();
    EXPECT_EQ(close(U, 1), ST_CURSOR_CLOSED);
    EXPECT_EQ(rec_ops(), "");
    ASSERT_EQ(prepare(U, 1, "select 5"), ST_OK);
    EXPECT_EQ(open(U, 1, "select 5"), ST_OK);
    EXPECT_EQ(close(U, 1), ST_OK);
}

// A positioned statement names its cursor: the row id comes through the cursor's request.
TEST_F(ssm_cursor, RowIdOfANamedCursor) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "select 3"), ST_OK);
    ASSERT_EQ(open(U, 1, nullptr, "Cur1"), ST_OK);
    int_area_t one(1);
    ASSERT_EQ(fetch(U, 1, one.area), ST_OK);
    char table[20] = "pipe", tid[19] = {};
    rec_log.clear();
    EXPECT_EQ(ssm_fetchtid_1(user, "cur1", table, tid, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query xec_fetchtid");
    EXPECT_EQ(ssm_fetchtid_1(user, "Cur1", table, tid, &ca), ST_CURSOR_CLOSED);
}
