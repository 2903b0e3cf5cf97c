// Transactions as applications drive them: inner statements under an open outer cursor, and
// connections of one process sharing the engine's one transaction.
#include "engine/txn/tm.h"
#include "odbc/api/tests/fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// Fetches every row of an executed statement; answers their count, -1 on a failure.
long drain(SQLHSTMT h) {
    long rows = 0;
    SQLRETURN rc;
    while ((rc = SQLFetch(h)) == SQL_SUCCESS)
        ++rows;
    return rc == SQL_NO_DATA_FOUND ? rows : -1;
}

std::size_t segments() { return tm_current() ? tm_current()->tds_count() : 0; }

// One inner statement of the nested loop, run the way the case names.
using inner_fn = std::function<bool(const conn_t &, stmt_t &)>;

struct inner_case {
    const char *name;
    inner_fn run;
};

const char *const INNER = "select tag from davavo.pipe where oid = 100";

bool direct_on_one_handle(const conn_t &, stmt_t &s) {
    return s.exec(INNER) == SQL_SUCCESS && drain(s.h) >= 0 && SQLFreeStmt(s.h, SQL_CLOSE) == SQL_SUCCESS;
}

bool prepared_on_a_new_handle(const conn_t &c, stmt_t &) {
    stmt_t fresh(c);
    return fresh.prepare(INNER) == SQL_SUCCESS && SQLExecute(fresh.h) == SQL_SUCCESS && drain(fresh.h) >= 0;
}

bool direct_without_close(const conn_t &, stmt_t &s) {
    // pyodbc's way: the next text on the handle after the rows were read, without a close.
    if (s.state() >= S5 && SQLFreeStmt(s.h, SQL_CLOSE) != SQL_SUCCESS)
        return false;
    return s.exec(INNER) == SQL_SUCCESS && drain(s.h) >= 0;
}

bool prepared_once_run_again(const conn_t &, stmt_t &s) {
    if (s.state() == S1 && s.prepare(INNER) != SQL_SUCCESS)
        return false;
    return SQLExecute(s.h) == SQL_SUCCESS && drain(s.h) >= 0 && SQLFreeStmt(s.h, SQL_CLOSE) == SQL_SUCCESS;
}

} // namespace

// The outer cursor keeps the transaction open while inner statements run: the transaction's
// data segments are those of the statements still alive, however many ran before.
TEST(Transactions, InnerStatementsUnderAnOpenCursorLeaveNoSegmentsBehind) {
    const inner_case cases[] = {
        {"direct on one handle", direct_on_one_handle},
        {"prepared on a new handle", prepared_on_a_new_handle},
        {"direct without a close", direct_without_close},
        {"prepared once, run again", prepared_once_run_again},
    };
    for (const inner_case &k : cases) {
        SCOPED_TRACE(k.name);
        for (bool autocommit : {true, false}) {
            conn_t c;
            SQLSetConnectOption(c.dbc, SQL_AUTOCOMMIT, autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
            stmt_t outer(c), inner(c);
            ASSERT_EQ(outer.exec("select oid from davavo.pipe"), SQL_SUCCESS) << diag_stmt(outer.h).msg;
            ASSERT_EQ(SQLFetch(outer.h), SQL_SUCCESS);
            std::size_t early = 0;
            for (int i = 0; i < 120; ++i) {
                ASSERT_TRUE(k.run(c, inner)) << i << ": " << diag_stmt(inner.h).state << " " << diag_stmt(inner.h).msg;
                if (i == 9)
                    early = segments();
            }
            EXPECT_GT(early, 0u);
            EXPECT_LE(segments(), early) << "autocommit " << autocommit;
            EXPECT_EQ(SQLFetch(outer.h), SQL_SUCCESS); // the outer cursor is still there
            SQLTransact(c.env, c.dbc, SQL_COMMIT);
        }
    }
}
