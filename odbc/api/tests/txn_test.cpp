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

namespace {

// Two connections of one thread, in one environment (as pyodbc makes them) or in two.
struct pair_t {
    SQLHENV env = nullptr, env2 = nullptr;
    SQLHDBC a = nullptr, b = nullptr;
    SQLHSTMT a1 = nullptr, a2 = nullptr, b1 = nullptr;

    explicit pair_t(bool one_env) {
        SQLAllocEnv(&env);
        if (!one_env)
            SQLAllocEnv(&env2);
        SQLAllocConnect(env, &a);
        SQLAllocConnect(one_env ? env : env2, &b);
        for (SQLHDBC d : {a, b})
            EXPECT_EQ(SQLConnect(d, (SQLCHAR *)"ZorTest", SQL_NTS, (SQLCHAR *)"davavo", SQL_NTS, nullptr, 0),
                      SQL_SUCCESS);
        SQLAllocStmt(a, &a1);
        SQLAllocStmt(a, &a2);
        SQLAllocStmt(b, &b1);
    }
    ~pair_t() {
        for (SQLHDBC d : {a, b}) {
            SQLTransact(nullptr, d, SQL_ROLLBACK);
            SQLDisconnect(d);
            SQLFreeConnect(d);
        }
        SQLFreeEnv(env);
        if (env2)
            SQLFreeEnv(env2);
    }
};

SQLRETURN run(SQLHSTMT h, const char *text) { return SQLExecDirect(h, (SQLCHAR *)text, SQL_NTS); }

// B's query: "" when it runs (and its cursor is closed again), else its SQLSTATE.
std::string b_runs(pair_t &p) {
    SQLRETURN rc = run(p.b1, "select tag from davavo.pipe");
    std::string answer = rc == SQL_SUCCESS ? "" : diag_stmt(p.b1).state;
    if (rc == SQL_SUCCESS && drain(p.b1) != 6)
        answer = "rows";
    SQLFreeStmt(p.b1, SQL_CLOSE);
    return answer;
}

// A's statement waits for a parameter's data at execution.
bool need_data(SQLHSTMT h) {
    static SQLLEN at_exec = SQL_DATA_AT_EXEC;
    static char value[16];
    return SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 15, 0, value, 0, &at_exec) == SQL_SUCCESS &&
           run(h, "select tag from davavo.pipe where tag = ?") == SQL_NEED_DATA;
}

struct holding_case {
    const char *name;
    bool autocommit;
    std::function<bool(pair_t &)> hold; // A's work; false when it failed
    const char *b_while;                // B's answer after A's work
    std::function<bool(pair_t &)> end;  // A's end of its work (null: none); false when refused
};

bool open_cursor(pair_t &p) {
    return run(p.a1, "select tag from davavo.pipe") == SQL_SUCCESS && SQLFetch(p.a1) == SQL_SUCCESS;
}

} // namespace

// What A holds of the engine's one transaction, and when B, on the same thread, may run: a
// refusal answers 25000 at once and changes nothing of A's, whose close, cancel, free and
// commit always succeed and let B run.
TEST(Transactions, ConnectionsOfOneThreadShareTheTransaction) {
    const holding_case cases[] = {
        {"a cursor open", true, open_cursor, "25000",
         [](pair_t &p) { return SQLFetch(p.a1) == SQL_SUCCESS && SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS; }},
        {"a cursor dropped", true, open_cursor, "25000",
         [](pair_t &p) { return SQLFreeStmt(p.a1, SQL_DROP) == SQL_SUCCESS; }},
        {"a cursor cancelled", true, open_cursor, "25000", [](pair_t &p) { return SQLCancel(p.a1) == SQL_SUCCESS; }},
        {"a cursor read to its end, not closed", true,
         [](pair_t &p) { return run(p.a1, "select tag from davavo.pipe") == SQL_SUCCESS && drain(p.a1) == 6; }, "",
         [](pair_t &p) { return SQLFetch(p.a1) == SQL_NO_DATA_FOUND && SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS; }},
        {"a prepared query not run", true,
         [](pair_t &p) { return SQLPrepare(p.a1, (SQLCHAR *)"select tag from davavo.pipe", SQL_NTS) == SQL_SUCCESS; },
         "", [](pair_t &p) { return SQLExecute(p.a1) == SQL_SUCCESS && drain(p.a1) == 6; }},
        {"need data, cancelled", true, [](pair_t &p) { return need_data(p.a1); }, "25000",
         [](pair_t &p) { return SQLCancel(p.a1) == SQL_SUCCESS; }},
        {"need data, closed", true, [](pair_t &p) { return need_data(p.a1); }, "25000",
         [](pair_t &p) { return SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS; }},
        {"need data, dropped", true, [](pair_t &p) { return need_data(p.a1); }, "25000",
         [](pair_t &p) { return SQLFreeStmt(p.a1, SQL_DROP) == SQL_SUCCESS; }},
        {"two cursors, the first closed", true,
         [](pair_t &p) { return open_cursor(p) && run(p.a2, "select tag from davavo.pipe") == SQL_SUCCESS; }, "25000",
         [](pair_t &p) {
             // The first close leaves the transaction to the second cursor.
             return SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS && b_runs(p) == "25000" && drain(p.a2) == 6;
         }},
        {"a refused write beside an open cursor", true,
         [](pair_t &p) {
             if (!open_cursor(p) || run(p.a2, "delete from davavo.pipe") != SQL_ERROR)
                 return false;
             diag_t d = diag_stmt(p.a2);
             EXPECT_EQ(d.native, -20024) << d.msg;
             return d.native == -20024;
         },
         "25000", [](pair_t &p) { return drain(p.a1) == 5 && SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS; }},
        {"a refused drop beside an open cursor", true,
         [](pair_t &p) {
             if (!open_cursor(p) || run(p.a2, "drop table pipe") != SQL_ERROR)
                 return false;
             diag_t d = diag_stmt(p.a2);
             EXPECT_EQ(d.native, -20024) << d.msg; // the storage layer's refusal
             return d.native == -20024;
         },
         "25000", [](pair_t &p) { return drain(p.a1) == 5 && SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS; }},
        {"autocommit off, a query closed", false,
         [](pair_t &p) {
             return run(p.a1, "select tag from davavo.pipe") == SQL_SUCCESS &&
                    SQLFreeStmt(p.a1, SQL_CLOSE) == SQL_SUCCESS;
         },
         "25000", [](pair_t &p) { return SQLTransact(nullptr, p.a, SQL_COMMIT) == SQL_SUCCESS; }},
        {"autocommit off, rolled back with a cursor open", false, open_cursor, "25000",
         [](pair_t &p) { return SQLTransact(nullptr, p.a, SQL_ROLLBACK) == SQL_SUCCESS; }},
        {"a query described after its last row", true,
         [](pair_t &p) {
             SQLSMALLINT n = 0;
             if (run(p.a1, "select tag from davavo.pipe") != SQL_SUCCESS || drain(p.a1) != 6)
                 return false;
             SQLRETURN rc = SQLNumResultCols(p.a1, &n);
             EXPECT_EQ(rc, SQL_SUCCESS) << diag_stmt(p.a1).state << " " << diag_stmt(p.a1).msg;
             return rc == SQL_SUCCESS && n == 1;
         },
         "", nullptr},
        {"a prepared query's parameter described", true,
         [](pair_t &p) {
             SQLSMALLINT type = 0;
             return SQLPrepare(p.a1, (SQLCHAR *)"select tag from davavo.pipe where tag = ?", SQL_NTS) == SQL_SUCCESS &&
                    SQLDescribeParam(p.a1, 1, &type, nullptr, nullptr, nullptr) == SQL_SUCCESS;
         },
         "", nullptr},
        {"nothing run", true, [](pair_t &) { return true; }, "", nullptr},
    };
    for (const holding_case &k : cases) {
        for (bool one_env : {true, false}) {
            SCOPED_TRACE(std::string(k.name) + (one_env ? ", one environment" : ", two environments"));
            pair_t p(one_env);
            SQLSetConnectOption(p.a, SQL_AUTOCOMMIT, k.autocommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF);
            ASSERT_TRUE(k.hold(p)) << diag_stmt(p.a1).msg << diag_stmt(p.a2).msg;
            EXPECT_EQ(b_runs(p), k.b_while);
            EXPECT_EQ(b_runs(p), k.b_while); // a refusal changed nothing
            if (k.end) {
                EXPECT_TRUE(k.end(p)) << diag_stmt(p.a1).state << " " << diag_stmt(p.a1).msg;
                EXPECT_EQ(b_runs(p), "");
            }
        }
    }
}
