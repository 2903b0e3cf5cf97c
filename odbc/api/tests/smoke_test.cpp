/*
 * Runs a two-column query over ODBC and fetches into bound buffers, checking column and row
 * counts.
 */
#include "odbc/api/tests/fixture.h"

#include <gtest/gtest.h>

TEST(Smoke, SelectPipes) {
    conn_t c;
    stmt_t s(c);
    SQLRETURN rc = s.exec("select Tag, Diameter from davavo.Pipe");
    ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).msg;
    SQLSMALLINT n = 0;
    SQLNumResultCols(s.h, &n);
    EXPECT_EQ(n, 2);
    char tag[40];
    double d;
    SQLLEN l1, l2;
    // Each SQLFetch below refills these bound variables, so they must outlive the loop.
    SQLBindCol(s.h, 1, SQL_C_CHAR, tag, sizeof tag, &l1);
    SQLBindCol(s.h, 2, SQL_C_DOUBLE, &d, 0, &l2);
    int rows = 0;
    while ((rc = SQLFetch(s.h)) == SQL_SUCCESS) {
        printf("%s %g\n", tag, d);
        ++rows;
    }
    // SQL_SUCCESS_WITH_INFO, as from a tag over 39 characters, also ends the loop and fails here.
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << diag_stmt(s.h).msg;
    EXPECT_EQ(rows, 6);
}
