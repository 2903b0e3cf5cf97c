// A long run of statement cycles on one connection: the memory in use must stay where it was
// after the first cycles, whatever the number of cycles.
#include "odbc/api/tests/fixture.h"

#include <gtest/gtest.h>

#include <malloc.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// From the sanitizer runtime (its header ships with clang only).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Heap bytes in use now.
long long heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return static_cast<long long>(mallinfo2().uordblks);
#endif
}

// Prepare and execute with a parameter (odd cycles), or execute directly (even ones), then fetch
// every row and close: answers the rows, -1 on a failure.
long cycle(SQLHSTMT h, int n) {
    static const char text[] = "select tag, diameter from davavo.pipe where oid > ?";
    SQLINTEGER low = 0;
    SQLLEN low_len = sizeof low;
    if (SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &low, 0, &low_len) != SQL_SUCCESS)
        return -1;
    SQLRETURN rc = n % 2 ? SQLPrepare(h, (SQLCHAR *)text, SQL_NTS) : SQLExecDirect(h, (SQLCHAR *)text, SQL_NTS);
    if (rc == SQL_SUCCESS && n % 2)
        rc = SQLExecute(h);
    if (rc != SQL_SUCCESS)
        return -1;
    long rows = 0;
    char tag[64];
    SQLLEN len = 0;
    while (SQLFetch(h) == SQL_SUCCESS && SQLGetData(h, 1, SQL_C_CHAR, tag, sizeof tag, &len) == SQL_SUCCESS)
        ++rows;
    return SQLFreeStmt(h, SQL_CLOSE) == SQL_SUCCESS ? rows : -1;
}

} // namespace

TEST(Soak, TenThousandStatementCyclesKeepTheMemoryFlat) {
    conn_t c;
    stmt_t s(c);
    // The first cycles fill the statement cache and the pools; after them nothing may grow.
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(cycle(s.h, i), 6) << diag_stmt(s.h).msg;
    const long long before = heap_in_use();
    for (int i = 0; i < 10000; ++i)
        ASSERT_EQ(cycle(s.h, i), 6) << "cycle " << i << ": " << diag_stmt(s.h).msg;
    const long long grown = heap_in_use() - before;
    // A leak of one small block a cycle would add well over 100 KB.
    EXPECT_LT(grown, 32 * 1024) << grown << " bytes more after 10,000 cycles";
}

// A DELETE that reaches the row write of a document table (which refuses it) releases what each
// run opened, prepared or direct.
TEST(Soak, DeleteCyclesKeepTheMemoryFlat) {
    conn_t c(nullptr);
    // The owner of the document's tables may delete from them.
    ASSERT_EQ(SQLConnect(c.dbc, (SQLCHAR *)"ZorTest", SQL_NTS, (SQLCHAR *)"davavo", SQL_NTS, (SQLCHAR *)"any", SQL_NTS),
              SQL_SUCCESS)
        << diag_dbc(c.dbc).msg;
    stmt_t s(c);
    static const char text[] = "delete from davavo.pipe where oid = ?";
    SQLINTEGER oid = 101;
    SQLLEN oid_len = sizeof oid;
    std::string last;
    auto run = [&](int n) {
        if (SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &oid, 0, &oid_len) != SQL_SUCCESS)
            return false;
        SQLRETURN rc = n % 2 ? SQLPrepare(s.h, (SQLCHAR *)text, SQL_NTS) : SQLExecDirect(s.h, (SQLCHAR *)text, SQL_NTS);
        if (n % 2 && rc == SQL_SUCCESS)
            rc = SQLExecute(s.h);
        last = std::to_string(rc) + " " + diag_stmt(s.h).msg;
        return rc == SQL_ERROR && last.find("-20024") != std::string::npos;
    };
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(run(i)) << i << ": " << last;
    const long long before = heap_in_use();
    for (int i = 0; i < 2000; ++i)
        ASSERT_TRUE(run(i)) << "cycle " << i << ": " << last;
    const long long grown = heap_in_use() - before;
    EXPECT_LT(grown, 32 * 1024) << grown << " bytes more after 2,000 cycles";
}
