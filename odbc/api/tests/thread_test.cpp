// The driver called from several threads at once: one connection shared by eight threads, and
// eight threads with a connection each. Every call must answer as it would alone: a statement
// of another connection waits for the open transaction to end and never answers 25000.
#include "odbc/api/tests/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int THREADS = 8;
constexpr int ROUNDS = 200;
constexpr long PIPE_ROWS = 6; // the sample's pipes

// What went wrong in a thread, for the main thread to report (the first one).
struct failure_t {
    std::atomic<bool> seen{false};
    std::string what;
    void note(const std::string &text) {
        bool expected = false;
        if (seen.compare_exchange_strong(expected, true))
            what = text;
    }
};

// One round on a new statement of the connection: a direct select or a prepared one, its rows
// counted with SQLFetch and read with SQLGetData, then closed and dropped. Answers the rows, or
// -1 when a statement met another connection's transaction, or -2 after noting a failure.
long one_round(SQLHDBC dbc, int round, failure_t &failure) {
    SQLHSTMT h = nullptr;
    if (SQLAllocStmt(dbc, &h) != SQL_SUCCESS) {
        failure.note("SQLAllocStmt: " + diag_dbc(dbc).state);
        return -2;
    }
    const char *text = "select tag, diameter from davavo.pipe where oid > ?";
    SQLINTEGER low = 0;
    SQLLEN low_len = sizeof low;
    SQLRETURN rc = SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &low, 0, &low_len);
    if (rc == SQL_SUCCESS)
        rc = round % 2                                                ? SQLExecDirect(h, (SQLCHAR *)text, SQL_NTS)
             : SQLPrepare(h, (SQLCHAR *)text, SQL_NTS) == SQL_SUCCESS ? SQLExecute(h)
                                                                      : SQL_ERROR;
    long rows = 0;
    if (rc != SQL_SUCCESS) {
        diag_t d = diag_stmt(h);
        rows = d.state == "25000" ? -1 : -2;
        if (rows == -2)
            failure.note("execute: " + d.state + " " + d.msg);
    } else {
        while ((rc = SQLFetch(h)) == SQL_SUCCESS) {
            char tag[64] = {};
            SQLLEN len = 0;
            if (SQLGetData(h, 1, SQL_C_CHAR, tag, sizeof tag, &len) != SQL_SUCCESS || len <= 0)
                failure.note("SQLGetData: " + diag_stmt(h).state);
            ++rows;
        }
        if (rc != SQL_NO_DATA_FOUND)
            failure.note("SQLFetch: " + diag_stmt(h).state + " " + diag_stmt(h).msg);
        if (SQLFreeStmt(h, SQL_CLOSE) != SQL_SUCCESS)
            failure.note("SQLFreeStmt(SQL_CLOSE): " + diag_stmt(h).state);
    }
    if (SQLFreeStmt(h, SQL_DROP) != SQL_SUCCESS)
        failure.note("SQLFreeStmt(SQL_DROP)");
    return rows;
}

// count rounds that read the pipes; a round that meets another connection's transaction fails.
void rounds(SQLHDBC dbc, int count, failure_t &failure) {
    for (int round = 0; round < count && !failure.seen; ++round) {
        long rows = one_round(dbc, round, failure);
        if (rows == -1)
            failure.note("25000 in round " + std::to_string(round));
        if (rows >= 0 && rows != PIPE_ROWS)
            failure.note("rows: " + std::to_string(rows));
    }
}

void run_threads(const std::function<void(int)> &body) {
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t)
        threads.emplace_back(body, t);
    for (std::thread &t : threads)
        t.join();
}

} // namespace

TEST(Threads, EightThreadsShareOneConnection) {
    conn_t c;
    ASSERT_EQ(c.state(), C4);
    failure_t failure;
    run_threads([&](int) { rounds(c.dbc, ROUNDS, failure); });
    EXPECT_FALSE(failure.seen) << failure.what;
    EXPECT_EQ(c.state(), C4); // every statement was dropped
}

TEST(Threads, EightThreadsWithAConnectionEach) {
    failure_t failure;
    run_threads([&](int t) {
        SQLHENV env = nullptr;
        SQLHDBC dbc = nullptr;
        if (SQLAllocEnv(&env) != SQL_SUCCESS || SQLAllocConnect(env, &dbc) != SQL_SUCCESS) {
            failure.note("allocation");
            return;
        }
        // Each thread connects twice, for half its rounds each time, so that connections come
        // and go while others run statements.
        for (int pass = 0; pass < 2 && !failure.seen; ++pass) {
            if (SQLConnect(dbc, (SQLCHAR *)"ZorTest", SQL_NTS, nullptr, 0, nullptr, 0) != SQL_SUCCESS) {
                failure.note("SQLConnect " + std::to_string(t) + ": " + diag_dbc(dbc).msg);
                break;
            }
            rounds(dbc, ROUNDS / 2, failure);
            if (SQLDisconnect(dbc) != SQL_SUCCESS)
                failure.note("SQLDisconnect: " + diag_dbc(dbc).state + " " + diag_dbc(dbc).msg);
        }
        SQLFreeConnect(dbc);
        SQLFreeEnv(env);
    });
    EXPECT_FALSE(failure.seen) << failure.what;
}

namespace {

// A connection of its own thread that keeps a transaction open (autocommit off) until told.
struct holder_t {
    conn_t c;
    stmt_t s{c};
    holder_t() {
        SQLSetConnectOption(c.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
        s.exec("select tag from davavo.pipe");
        SQLFreeStmt(s.h, SQL_CLOSE);
    }
};

} // namespace

// A statement of another connection waits while another thread drives the transaction's
// holder: it runs once the holder commits, and answers 25000 only after its query timeout;
// the holder's own close and commit never wait.
TEST(Threads, AnotherConnectionWaitsForTheHolderOfTheTransaction) {
    const struct {
        const char *name;
        SQLULEN timeout;    // SQL_QUERY_TIMEOUT of the waiting statement
        int hold_ms;        // how long the holder's thread keeps the transaction
        const char *answer; // the waiting statement's SQLSTATE, "" for success
    } cases[] = {
        {"the holder commits soon", 0, 100, ""},
        {"the holder commits within the timeout", 3, 300, ""},
        {"the holder outlasts the timeout", 1, 2500, "25000"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        conn_t waiting;
        stmt_t w(waiting);
        SQLSetStmtOption(w.h, SQL_QUERY_TIMEOUT, k.timeout); // kept, though answered IM001
        ASSERT_EQ(w.rec()->options[SQL_QUERY_TIMEOUT], static_cast<std::int32_t>(k.timeout));
        std::atomic<bool> holding{false};
        std::string holder_failure;
        std::thread holder([&] {
            holder_t h;
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(k.hold_ms));
            if (SQLTransact(h.c.env, h.c.dbc, SQL_COMMIT) != SQL_SUCCESS)
                holder_failure = "commit";
        });
        while (!holding)
            std::this_thread::yield();
        SQLRETURN rc = w.exec("select tag from davavo.pipe");
        const std::string state = rc == SQL_SUCCESS ? "" : diag_stmt(w.h).state;
        SQLFreeStmt(w.h, SQL_CLOSE);
        holder.join();
        EXPECT_EQ(holder_failure, "");
        EXPECT_EQ(state, k.answer);
    }
}
