// Queries over the sample document through the driver's exports: results of every column type,
// parameters and data at execution, the fetch batches, pieces of SQLGetData and SQLPutData, and
// the diagnostics of failing statements.
#include "engine/runtime/dbg.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/tests/test_env.h"
#include "odbc/api/tests/fixture.h"
#include "odbc/rq/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a document of the test's own into dir, through write, for the next connection.
template <class Write>
void use_own_document(const scratch_dir &dir, const char *name, Write write) {
    const std::string path = (dir.path() / name).string();
    {
        // The inner block closes the stream, so the whole document is on disk before its path is
        // handed on.
        std::ofstream out(path);
        write(out);
    }
    use_document(path.c_str());
}

// The column's value in the current row as text, "NULL" for NULL.
std::string text_of(SQLHSTMT h, int col) {
    char buf[300] = {};
    SQLLEN len = 0;
    SQLRETURN rc = SQLGetData(h, static_cast<SQLUSMALLINT>(col), SQL_C_CHAR, buf, sizeof buf, &len);
    // Anything but SQL_SUCCESS comes back as text, a cut value included, so that a comparison of
    // rows fails with the code and state in view. The 300 bytes leave room for the 255 characters
    // of a tag.
    if (rc != SQL_SUCCESS)
        return "rc " + std::to_string(rc) + " " + diag_stmt(h).state;
    return len == SQL_NULL_DATA ? "NULL" : buf;
}

// Every row of a query, its columns as text.
std::vector<std::vector<std::string>> rows_of(stmt_t &s, const char *text) {
    std::vector<std::vector<std::string>> rows;
    SQLRETURN rc = s.exec(text);
    EXPECT_EQ(rc, SQL_SUCCESS) << text << ": " << diag_stmt(s.h).msg;
    SQLSMALLINT n = 0;
    SQLNumResultCols(s.h, &n);
    // The loop stops at any result but SQL_SUCCESS; the check after it tells the normal end from a
    // fetch that failed.
    while ((rc = SQLFetch(s.h)) == SQL_SUCCESS) {
        rows.emplace_back();
        for (int c = 1; c <= n; ++c)
            rows.back().push_back(text_of(s.h, c));
    }
    EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << diag_stmt(s.h).msg;
    // Closes the cursor only. Bindings and the handle stay, so callers can run the next text on
    // the same statement.
    SQLFreeStmt(s.h, SQL_CLOSE);
    return rows;
}

using rows_t = std::vector<std::vector<std::string>>;

// The rows of text on a new handle; three runs more, on new handles and on the first one, answer
// the same rows.
rows_t answers_again(const conn_t &c, const char *text) {
    // This handle stays open through all the runs, so each round compares a statement handle with
    // no history to one that has already run the text.
    stmt_t first(c);
    const rows_t expected = rows_of(first, text);
    // Two empty results are equal too and would prove nothing.
    EXPECT_FALSE(expected.empty());
    for (int k = 0; k < 3; ++k) {
        stmt_t fresh(c);
        EXPECT_EQ(rows_of(fresh, text), expected) << "new handle " << k;
        EXPECT_EQ(rows_of(first, text), expected) << "same handle " << k;
    }
    return expected;
}

} // namespace

TEST(Query, EveryColumnTypeIsDescribedAndFetchedIntoItsCType) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select oid, tag, diameter, wallthickness, insulated, reserved from davavo.pipe "
                     "where tag = 'CWS-0101-01'"),
              SQL_SUCCESS)
        << diag_stmt(s.h).msg;
    stmt_t v(c);
    ASSERT_EQ(v.exec("select turnstoclose, lastinspection from davavo.valve where tag = 'XV-1002'"), SQL_SUCCESS)
        << diag_stmt(v.h).msg;
    // The definition of a character column leaves the terminator out: 255 for a host length of
    // 256. For the timestamp, 23 is the length of its text and 3 the digits of its milliseconds.
    const struct {
        SQLHSTMT h;
        int col;
        const char *name;
        SQLSMALLINT type;
        SQLULEN col_def;
        SQLSMALLINT scale;
    } described[] = {{s.h, 1, "oid", SQL_INTEGER, 10, 0},         {s.h, 2, "tag", SQL_CHAR, 255, 0},
                     {s.h, 3, "diameter", SQL_FLOAT, 15, 0},      {s.h, 4, "wallthickness", SQL_REAL, 7, 0},
                     {s.h, 5, "insulated", SQL_SMALLINT, 5, 0},   {s.h, 6, "reserved", SQL_BINARY, 0, 0},
                     {v.h, 1, "turnstoclose", SQL_TINYINT, 0, 0}, {v.h, 2, "lastinspection", SQL_TIMESTAMP, 23, 3}};
    for (const auto &d : described) {
        SCOPED_TRACE(d.name);
        SQLCHAR name[40];
        // scale and nullable begin at -1 because 0 is an answer the driver may give and has to be
        // seen to come from it.
        SQLSMALLINT len = 0, type = 0, scale = -1, nullable = -1;
        SQLULEN col_def = 0;
        ASSERT_EQ(SQLDescribeCol(d.h, static_cast<SQLUSMALLINT>(d.col), name, sizeof name, &len, &type, &col_def,
                                 &scale, &nullable),
                  SQL_SUCCESS);
        EXPECT_STREQ(reinterpret_cast<char *>(name), d.name);
        EXPECT_EQ(type, d.type);
        EXPECT_EQ(col_def, d.col_def);
        EXPECT_EQ(scale, d.scale);
        EXPECT_EQ(nullable, SQL_NULLABLE_UNKNOWN);
    }
    SQLINTEGER oid = 0;
    char tag[20] = {};
    double diameter = 0;
    float wall = 0;
    SQLSMALLINT insulated = -1;
    unsigned char reserved[8];
    SQLLEN len[6] = {};
    // The buffer size may be 0 for the numeric types, whose C type fixes the size; only the
    // character and binary bindings need a real one.
    SQLBindCol(s.h, 1, SQL_C_SLONG, &oid, 0, &len[0]);
    SQLBindCol(s.h, 2, SQL_C_CHAR, tag, sizeof tag, &len[1]);
    SQLBindCol(s.h, 3, SQL_C_DOUBLE, &diameter, 0, &len[2]);
    SQLBindCol(s.h, 4, SQL_C_FLOAT, &wall, 0, &len[3]);
    SQLBindCol(s.h, 5, SQL_C_SSHORT, &insulated, 0, &len[4]);
    SQLBindCol(s.h, 6, SQL_C_BINARY, reserved, sizeof reserved, &len[5]);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
    EXPECT_EQ(oid, 100);
    EXPECT_STREQ(tag, "CWS-0101-01");
    // The characters of the tag, without the terminator that was also stored.
    EXPECT_EQ(len[1], 11);
    EXPECT_DOUBLE_EQ(diameter, 0.1683);
    EXPECT_FLOAT_EQ(wall, 0.00711f);
    EXPECT_EQ(insulated, 0);
    EXPECT_EQ(len[5], SQL_NULL_DATA); // the member has no value
    EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);

    SQLSCHAR turns = 0;
    TIMESTAMP_STRUCT when{};
    SQLLEN when_len = 0;
    // Without an indicator a binding can only take values that are not NULL, which holds for this
    // valve's column.
    SQLBindCol(v.h, 1, SQL_C_STINYINT, &turns, 0, nullptr);
    SQLBindCol(v.h, 2, SQL_C_TIMESTAMP, &when, 0, &when_len);
    ASSERT_EQ(SQLFetch(v.h), SQL_SUCCESS) << diag_stmt(v.h).msg;
    EXPECT_EQ(turns, 18);
    EXPECT_EQ(when.year, 2023);
    EXPECT_EQ(when.month, 9);
    EXPECT_EQ(when.day, 18);
    EXPECT_EQ(when.hour, 10);
    EXPECT_EQ(when.minute, 15);
    // The size of the C structure: six 2-byte fields and a 4-byte fraction.
    EXPECT_EQ(when_len, 16);
}

TEST(Query, ColumnsAsTextAndNulls) {
    conn_t c;
    stmt_t s(c);
    rows_t rows = rows_of(s, "select tag, length, segmentcount, inspectioninterval from davavo.pipe "
                             "where tag = 'CWR-0102-02' or tag = 'DR-0103-01' order by tag");
    // The first pipe has none of the three values and the second has them all, so NULL and real
    // values are converted in the same columns of one result.
    EXPECT_EQ(rows, (rows_t{{"CWR-0102-02", "NULL", "NULL", "NULL"}, {"DR-0103-01", "3.2", "1", "60"}}));
    rows = rows_of(s, "select lastinspection from davavo.valve where tag = 'XV-1002'");
    EXPECT_EQ(rows, (rows_t{{"2023-09-18 10:15:00:000"}}));
}

TEST(Query, ParametersOfEveryKindSelectRows) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.prepare("select tag from davavo.pipe where segmentcount = ? and diameter > ? "
                        "and schedule = ?"),
              SQL_SUCCESS)
        << diag_stmt(s.h).msg;
    SQLSMALLINT markers = 0;
    ASSERT_EQ(SQLNumParams(s.h, &markers), SQL_SUCCESS);
    EXPECT_EQ(markers, 3); // the markers of the text, before any binding
    // The driver is given the addresses of these variables, not their values. The runs below
    // change the variables and execute again without binding anew.
    SQLINTEGER count = 7;
    double diameter = 0.1;
    char schedule[8] = "40";
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &count, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s.h, 2, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &diameter, 0, nullptr),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s.h, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 8, 0, schedule, sizeof schedule, &nts),
              SQL_SUCCESS);
    char tag[20];
    SQLLEN len;
    ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_CHAR, tag, sizeof tag, &len), SQL_SUCCESS);
    // Each run changes one or both conditions. The last asks for a count of 2 with schedule 40,
    // although the pipe with that count has schedule 80, so no row may remain from the run before.
    const struct {
        SQLINTEGER count;
        const char *schedule;
        const char *tag; // null: no row
    } runs[] = {{7, "40", "CWS-0101-02"}, {3, "40", "CWS-0101-01"}, {2, "80", "CWS-0101-03"}, {2, "40", nullptr}};
    for (const auto &r : runs) {
        count = r.count;
        std::strcpy(schedule, r.schedule);
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        if (r.tag) {
            ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
            EXPECT_STREQ(tag, r.tag);
        }
        // After the one row expected, or at once when there is none, the result must be at its
        // end.
        EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
        ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
        EXPECT_EQ(s.state(), S3); // still prepared
    }
}

// A prepared range of object ids, executed again with other bounds (integers, fractions, NULL),
// answers the rows of the same comparisons on an expression of the object id, which scans.
TEST(Query, ParametersBoundingObjectIdsSelectTheRowsOfAScan) {
    conn_t c;
    stmt_t s(c);
    // The two arrays go in pairs: texts[t] with markers and scans[t] with the same comparison on
    // "oid + 0", into which the bounds are written as text.
    const char *const texts[] = {"select oid, tag from davavo.pipe where oid >= ? and oid < ?",
                                 "select oid, tag from davavo.pipe where oid between ? and ?",
                                 "select oid, tag from davavo.pipe where oid > ? and oid <= ?"};
    const char *const scans[] = {"select oid, tag from davavo.pipe where oid + 0 >= %s and oid + 0 < %s",
                                 "select oid, tag from davavo.pipe where oid + 0 between %s and %s",
                                 "select oid, tag from davavo.pipe where oid + 0 > %s and oid + 0 <= %s"};
    // Besides plain ranges these cover equal bounds, bounds in reverse order, bounds outside the
    // ids in use and fractions. 104.5 to 105.5 can match 105 alone, so rounding a bound to an
    // integer would take in or lose an id.
    const struct {
        const char *lo, *hi; // null: NULL
    } bounds[] = {{"100", "103"}, {"101", "101"}, {"0", "100000"},  {"104.5", "105.5"}, {"99.9", "100.1"},
                  {"103", "100"}, {"106", "200"}, {nullptr, "105"}, {"-5", "102"},      {"101", nullptr}};
    for (std::size_t t = 0; t < std::size(texts); ++t) {
        ASSERT_EQ(s.prepare(texts[t]), SQL_SUCCESS) << diag_stmt(s.h).msg;
        // Bound as doubles, though the object id is an integer, so that the fractions reach the
        // engine. One binding per text is enough, since values and indicators are read at each
        // execution.
        double value[2] = {};
        SQLLEN ind[2] = {};
        for (SQLUSMALLINT k = 0; k < 2; ++k)
            ASSERT_EQ(
                SQLBindParameter(s.h, k + 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &value[k], 0, &ind[k]),
                SQL_SUCCESS);
        for (const auto &b : bounds) {
            const char *given[2] = {b.lo, b.hi};
            for (int k = 0; k < 2; ++k) {
                // For a NULL only the indicator counts; the 0 is a filler.
                value[k] = given[k] ? std::atof(given[k]) : 0;
                ind[k] = given[k] ? 0 : SQL_NULL_DATA;
            }
            ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
            rows_t got;
            while (SQLFetch(s.h) == SQL_SUCCESS)
                got.push_back({text_of(s.h, 1), text_of(s.h, 2)});
            ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
            rows_t expected; // a NULL bound: no row qualifies
            if (b.lo && b.hi) {
                char scan[200];
                std::snprintf(scan, sizeof scan, scans[t], b.lo, b.hi);
                // The scan runs on a statement of its own, because s has to stay prepared for the
                // next pair of bounds.
                stmt_t other(c);
                expected = rows_of(other, scan);
            }
            // Neither query has an ORDER BY, and a range and a scan may return the rows in
            // different orders.
            std::sort(got.begin(), got.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(got, expected) << texts[t] << " with " << (b.lo ? b.lo : "NULL") << ", "
                                     << (b.hi ? b.hi : "NULL");
        }
    }
}

TEST(Query, ANullParameterMatchesNothing) {
    conn_t c;
    stmt_t s(c);
    SQLINTEGER count = 0;
    SQLLEN null_data = SQL_NULL_DATA;
    // The parameter is bound before there is any text; rows_of then executes directly with it.
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &count, 0, &null_data),
              SQL_SUCCESS);
    // Pipes whose own segmentcount is NULL are in the table, and they do not match a NULL
    // parameter either.
    EXPECT_EQ(rows_of(s, "select tag from davavo.pipe where segmentcount = ?"), rows_t{});
}

TEST(Query, MissingParametersAreReported) {
    conn_t c;
    stmt_t s(c);
    SQLINTEGER v = 1;
    // Only the second marker gets a binding. The statement has two, so the first one is missing.
    ASSERT_EQ(SQLBindParameter(s.h, 2, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0, nullptr), SQL_SUCCESS);
    EXPECT_EQ(s.exec("select tag from davavo.pipe where segmentcount = ? and elevation = ?"), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "07001");
    SQLSMALLINT highest = 0;
    EXPECT_EQ(s.prepare("select tag from davavo.pipe where segmentcount = ?"), SQL_SUCCESS);
    EXPECT_EQ(SQLNumParams(s.h, &highest), SQL_SUCCESS);
    // The count follows the markers of the new text. Parameter 2 is still bound at this point and
    // does not raise it.
    EXPECT_EQ(highest, 1);
}

TEST(Query, DataAtExecutionInPieces) {
    conn_t c;
    stmt_t s(c);
    SQLLEN at_exec = SQL_DATA_AT_EXEC;
    // The content does not matter. Its address is the parameter's token, which SQLParamData hands
    // back to tell the application whose data is wanted.
    char token[] = "the tag";
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, token, 0, &at_exec), SQL_SUCCESS);
    ASSERT_EQ(s.exec("select segmentcount from davavo.pipe where tag = ?"), SQL_NEED_DATA);
    SQLPOINTER which = nullptr;
    ASSERT_EQ(SQLParamData(s.h, &which), SQL_NEED_DATA);
    EXPECT_EQ(which, token);
    // The pieces join to "CWS-0101-02". One comes with its length and one ends at its terminator,
    // so both ways of giving a size are used on one value.
    ASSERT_EQ(SQLPutData(s.h, (SQLPOINTER) "CWS-", 4), SQL_SUCCESS);
    ASSERT_EQ(SQLPutData(s.h, (SQLPOINTER) "0101-02", SQL_NTS), SQL_SUCCESS);
    // With no parameter left to ask for, this call ends the value and runs the statement; its
    // result is that of the execution.
    ASSERT_EQ(SQLParamData(s.h, &which), SQL_SUCCESS) << diag_stmt(s.h).msg;
    EXPECT_EQ(s.state(), S5);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    EXPECT_EQ(text_of(s.h, 1), "7");
}

// The work buffer of SQLPutData holds 900 characters: pieces beyond it are refused, never
// written past it.
TEST(Query, PutDataBeyondItsWorkBuffer) {
    conn_t c;
    stmt_t s(c);
    SQLLEN at_exec = SQL_DATA_AT_EXEC;
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_LONGVARCHAR, 900, 0, &at_exec, 0, &at_exec),
              SQL_SUCCESS);
    ASSERT_EQ(s.exec("select tag from davavo.pipe where tag = ?"), SQL_NEED_DATA);
    SQLPOINTER which = nullptr;
    ASSERT_EQ(SQLParamData(s.h, &which), SQL_NEED_DATA);
    std::string piece(300, 'x');
    // Three pieces of 300 fill the 900 characters exactly, which must still succeed.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(SQLPutData(s.h, piece.data(), 300), SQL_SUCCESS) << i << diag_stmt(s.h).msg;
    EXPECT_EQ(handle_stmt(s.h)->in_da->len[0], 901); // 900 characters and a terminator
    std::string more(2000, 'y');
    EXPECT_EQ(SQLPutData(s.h, more.data(), 2000), SQL_ERROR);
    diag_t d = diag_stmt(s.h);
    EXPECT_EQ(d.state, "22001");
    // The refused piece also ends the execution that was waiting for data. The statement was not
    // prepared, so it falls back to its allocated state.
    EXPECT_EQ(s.state(), S1);

    // Binary pieces beyond the buffer are refused as well.
    stmt_t b(c);
    ASSERT_EQ(SQLBindParameter(b.h, 1, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY, 900, 0, &at_exec, 0, &at_exec),
              SQL_SUCCESS);
    ASSERT_EQ(b.exec("select tag from davavo.pipe where tag = ?"), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(b.h, &which), SQL_NEED_DATA);
    // 600 bytes fit and 1200 do not, so the second piece is the one refused.
    std::string bytes(600, '\x5a');
    ASSERT_EQ(SQLPutData(b.h, bytes.data(), 600), SQL_SUCCESS) << diag_stmt(b.h).msg;
    EXPECT_EQ(SQLPutData(b.h, bytes.data(), 600), SQL_ERROR);
    EXPECT_EQ(diag_stmt(b.h).state, "22001");

    // A number comes in one piece.
    stmt_t n(c);
    SQLINTEGER v = 7;
    ASSERT_EQ(SQLBindParameter(n.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0, &at_exec), SQL_SUCCESS);
    ASSERT_EQ(n.exec("select tag from davavo.pipe where segmentcount = ?"), SQL_NEED_DATA);
    ASSERT_EQ(SQLParamData(n.h, &which), SQL_NEED_DATA);
    // The first call delivers the whole number. Any later piece starts at an offset other than 0,
    // which the number converters refuse as out of range.
    ASSERT_EQ(SQLPutData(n.h, &v, sizeof v), SQL_SUCCESS);
    EXPECT_EQ(SQLPutData(n.h, &v, sizeof v), SQL_ERROR);
    EXPECT_EQ(diag_stmt(n.h).state, "22003");
}

// Rows come in batches of as many as fit 1000 bytes: 250 rows of one INTEGER column a request.
TEST(Query, FetchBatchesOf1000Bytes) {
    // Declared outside the block of the connection, so the directory outlives every use of the
    // document in it.
    scratch_dir dir;
    use_own_document(dir, "tanks.vtd", [&](std::ostream &out) {
        out << R"({"classes": [{"name": "Tank", "members": [{"name": "No", "type": "I4"}]}], "objects": [)";
        for (int i = 1; i <= 300; ++i)
            out << (i > 1 ? ", " : "") << R"({"id": )" << i << R"(, "class": "Tank", "values": {"No": )" << i << "}}";
        out << "]}";
    });
    {
        conn_t c;
        stmt_t s(c);
        ASSERT_EQ(s.exec("select no from davavo.tank"), SQL_SUCCESS) << diag_stmt(s.h).msg;
        SQLINTEGER no = 0;
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_SLONG, &no, 0, nullptr), SQL_SUCCESS);
        // One INTEGER takes 4 bytes: 1000 / 4 = 250.
        EXPECT_EQ(handle_stmt(s.h)->rows_per_fetch, 250);
        // All of these rows come from the first request. The fetch after them finds the batch used
        // up and sends the second one.
        for (int i = 1; i <= 250; ++i)
            ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << i << " " << diag_stmt(s.h).msg;
        EXPECT_EQ(handle_stmt(s.h)->fetch_requests, 1);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
        EXPECT_EQ(no, 251);
        EXPECT_EQ(handle_stmt(s.h)->fetch_requests, 2);
        int rows = 251;
        while (SQLFetch(s.h) == SQL_SUCCESS)
            ++rows;
        EXPECT_EQ(rows, 300);
        // The total is not fixed by the test, because learning that the rows have ended may take a
        // request of its own. What matters is that fetching past the end sends no more.
        const int sent = handle_stmt(s.h)->fetch_requests;
        EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND); // and no further request
        EXPECT_EQ(handle_stmt(s.h)->fetch_requests, sent);
    }
    // Back to the sample for the tests that follow, once the connection on the test's own document
    // is gone.
    use_document(nullptr);
}

// Numbers bound to the C type they already are (or a wider one) are copied as they are; the
// choice is made once per binding, so a column bound anew between fetches, or unbound, takes
// the new binding's conversion from the next row on.
TEST(Query, NumbersIntoTheirOwnCTypesFollowEveryBinding) {
    scratch_dir dir;
    use_own_document(dir, "gauges.vtd", [&](std::ostream &out) {
        // The first and third objects hold values at or near the limits of their types, and the
        // second has nothing but its number, which makes its other columns NULL. The query orders
        // by No, so object 4, with 40, is read before object 3.
        out << R"({"classes": [{"name": "Gauge", "members": [{"name": "No", "type": "I4"}, )"
            << R"({"name": "Small", "type": "I2"}, {"name": "Ratio", "type": "R4"}, {"name": "Reading", "type": "R8"}]}], )"
            << R"("objects": [)"
            << R"({"id": 1, "class": "Gauge", "values": {"No": -2147483647, "Small": -32768, "Ratio": -0.5, "Reading": -1.25e300}}, )"
            << R"({"id": 2, "class": "Gauge", "values": {"No": 7}}, )"
            << R"({"id": 3, "class": "Gauge", "values": {"No": 2147483647, "Small": 32767, "Ratio": 3.5, "Reading": 2.5}}, )"
            << R"({"id": 4, "class": "Gauge", "values": {"No": 40, "Small": -1, "Ratio": 0.25, "Reading": 0.125}})"
            << "]}";
    });
    {
        conn_t c;
        stmt_t s(c);
        ASSERT_EQ(s.exec("select no, small, ratio, reading from davavo.gauge order by no"), SQL_SUCCESS)
            << diag_stmt(s.h).msg;
        SQLINTEGER no = 0, wide = 0;
        SQLSMALLINT small = 0;
        float ratio = 0;
        double reading = 0;
        char text[40] = {};
        SQLLEN len[4] = {};
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_SLONG, &no, 0, &len[0]), SQL_SUCCESS);
        // A 2-byte column into a 4-byte C integer: copying only two bytes would leave the upper
        // half wrong for a negative value.
        ASSERT_EQ(SQLBindCol(s.h, 2, SQL_C_LONG, &wide, 0, &len[1]), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(s.h, 3, SQL_C_FLOAT, &ratio, 0, &len[2]), SQL_SUCCESS);
        // The default C type follows the column, an 8-byte real here, as the indicator of 8 below
        // confirms.
        ASSERT_EQ(SQLBindCol(s.h, 4, SQL_C_DEFAULT, &reading, 0, &len[3]), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        EXPECT_EQ(no, -2147483647);
        EXPECT_EQ(wide, -32768); // the sign widened
        EXPECT_FLOAT_EQ(ratio, -0.5f);
        EXPECT_DOUBLE_EQ(reading, -1.25e300);
        for (SQLLEN l : {len[0], len[1], len[2]})
            EXPECT_EQ(l, 4);
        EXPECT_EQ(len[3], 8);

        // Values that do not occur in the row, so a buffer written for a NULL would be seen.
        wide = 99, ratio = 9, reading = 9;
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS); // no value but No: NULL, the buffers untouched
        EXPECT_EQ(no, 7);
        EXPECT_EQ(len[0], 4);
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(len[i], SQL_NULL_DATA) << i;
        EXPECT_EQ(wide, 99);
        EXPECT_FLOAT_EQ(ratio, 9);
        EXPECT_DOUBLE_EQ(reading, 9);

        // Bound anew between fetches: No as text, Small to its own size, Reading unbound.
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_CHAR, text, sizeof text, &len[0]), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(s.h, 2, SQL_C_SSHORT, &small, 0, &len[1]), SQL_SUCCESS);
        // In ODBC a null buffer address removes the binding of that column.
        ASSERT_EQ(SQLBindCol(s.h, 4, SQL_C_DOUBLE, nullptr, 0, nullptr), SQL_SUCCESS);
        // Neither of these is bound any longer; the fetch must leave both as they are set here.
        len[3] = 123;
        reading = 0;
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        EXPECT_STREQ(text, "40");
        EXPECT_EQ(len[0], 2);
        EXPECT_EQ(small, -1);
        EXPECT_EQ(len[1], 2);
        EXPECT_FLOAT_EQ(ratio, 0.25f);
        EXPECT_EQ(len[3], 123);
        EXPECT_DOUBLE_EQ(reading, 0);

        // A wider number into a smaller C type still goes through the conversion's range check.
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_SSHORT, &small, 0, &len[0]), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(s.h, 2, SQL_C_CHAR, text, sizeof text, &len[1]), SQL_SUCCESS);
        EXPECT_EQ(SQLFetch(s.h), SQL_ERROR);
        EXPECT_EQ(diag_stmt(s.h).state, "22003");
        SQLFreeStmt(s.h, SQL_CLOSE);

        // After SQL_UNBIND and a new execution only the new binding is written.
        ASSERT_EQ(SQLFreeStmt(s.h, SQL_UNBIND), SQL_SUCCESS);
        ASSERT_EQ(s.exec("select small, no from davavo.gauge where no = 2147483647"), SQL_SUCCESS)
            << diag_stmt(s.h).msg;
        // The old variables are given known values first. The first column, small, has no binding
        // after SQL_UNBIND, so 0 and 5 must survive the fetch.
        no = 0, small = 0, wide = 5;
        ASSERT_EQ(SQLBindCol(s.h, 2, SQL_C_DEFAULT, &no, 0, &len[1]), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        EXPECT_EQ(no, 2147483647);
        EXPECT_EQ(small, 0);
        EXPECT_EQ(wide, 5);
        EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
    }
    use_document(nullptr);
}

// The last session of another environment ending clears the converter registry; the bound
// columns, SQLGetData columns and parameters of a statement that lives on must not keep the
// converters it freed.
TEST(Query, ConvertersOutliveAnotherEnvironmentsLastSession) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.prepare("select oid, tag from davavo.pipe where oid > ? order by oid"), SQL_SUCCESS)
        << diag_stmt(s.h).msg;
    // The parameter goes through a converter at each execution, the first column at each fetch and
    // the second in SQLGetData, so all three uses meet a registry that has been cleared in the
    // meantime.
    SQLINTEGER low = 0;
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 10, 0, &low, 0, nullptr), SQL_SUCCESS);
    SQLINTEGER oid = 0;
    SQLLEN oid_len = 0;
    ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_SLONG, &oid, 0, &oid_len), SQL_SUCCESS);
    stmt_t t(c);
    // Taken before the other environments come and go, as the answer to compare with.
    const rows_t want = rows_of(t, "select oid, tag from davavo.pipe order by oid");
    ASSERT_GE(want.size(), 2u);
    // The second round executes the prepared statement again with the same bindings, which were
    // made only once.
    for (int execution = 0; execution < 2; ++execution) {
        SCOPED_TRACE(execution);
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        for (std::size_t r = 0; r < want.size(); ++r) {
            { // another environment's only connection comes and goes
                // Its destructor disconnects and frees the environment at the end of this block,
                // so one session ends before every fetch.
                conn_t other;
                ASSERT_EQ(other.state(), C4);
            }
            ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << r << " " << diag_stmt(s.h).msg;
            EXPECT_EQ(std::to_string(oid), want[r][0]);
            EXPECT_EQ(text_of(s.h, 2), want[r][1]);
        }
        EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
        SQLFreeStmt(s.h, SQL_CLOSE);
    }
}

// Texts into bound character buffers of every size about their length: whole with the
// terminator, or cut (01004) with the whole length; NULL leaves the buffer; a binding made anew
// between fetches takes its own size.
TEST(Query, TextsIntoBoundBuffersOfEverySize) {
    scratch_dir dir;
    use_own_document(dir, "labels.vtd", [&](std::ostream &out) {
        // Three different cases for one column: a text, no value at all and an empty text. The
        // last two must not be taken for each other.
        out << R"({"classes": [{"name": "Label", "members": [{"name": "No", "type": "I4"}, {"name": "Text", "type": "BSTR"}]}], )"
            << R"("objects": [{"id": 1, "class": "Label", "values": {"No": 1, "Text": "abcdef"}}, )"
            << R"({"id": 2, "class": "Label", "values": {"No": 2}}, )"
            << R"({"id": 3, "class": "Label", "values": {"No": 3, "Text": ""}}]})";
    });
    {
        conn_t c;
        const struct {
            SQLSMALLINT c_type;
            SQLLEN size;
            SQLRETURN rc;
            const char *text;
        } cases[] = {
            {SQL_C_CHAR, 40, SQL_SUCCESS, "abcdef"},         {SQL_C_CHAR, 7, SQL_SUCCESS, "abcdef"},
            {SQL_C_CHAR, 6, SQL_SUCCESS_WITH_INFO, "abcde"}, {SQL_C_CHAR, 2, SQL_SUCCESS_WITH_INFO, "a"},
            {SQL_C_CHAR, 1, SQL_SUCCESS_WITH_INFO, ""},      {SQL_C_DEFAULT, 7, SQL_SUCCESS, "abcdef"},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(k.size);
            stmt_t s(c);
            ASSERT_EQ(s.exec("select text from davavo.label order by no"), SQL_SUCCESS) << diag_stmt(s.h).msg;
            char buf[40];
            std::memset(buf, 'x', sizeof buf);
            SQLLEN len = 0;
            ASSERT_EQ(SQLBindCol(s.h, 1, k.c_type, buf, k.size, &len), SQL_SUCCESS);
            ASSERT_EQ(SQLFetch(s.h), k.rc);
            if (k.rc == SQL_SUCCESS_WITH_INFO) {
                EXPECT_EQ(diag_stmt(s.h).state, "01004");
            }
            EXPECT_STREQ(buf, k.text);
            // The length of the whole value in every case, cut or not; it tells the application
            // how much room it would need.
            EXPECT_EQ(len, 6);
            EXPECT_EQ(buf[std::strlen(k.text) + 1], 'x'); // nothing past the terminator
            ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
            EXPECT_EQ(len, SQL_NULL_DATA);
            // The second row is NULL: the text of the first row is still in the buffer, and only
            // the indicator shows that it is out of date.
            EXPECT_STREQ(buf, k.text);
            ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
            // An empty text is a value of length 0 and fits even the 1-byte buffer, so this fetch
            // gives no warning.
            EXPECT_EQ(len, 0);
            EXPECT_STREQ(buf, "");
        }
        stmt_t s(c);
        ASSERT_EQ(s.exec("select text, text from davavo.label where no = 1 or no = 3 order by no"), SQL_SUCCESS);
        // The same column is bound twice, with and without enough room: being cut in the first
        // buffer must not keep the second from its whole text.
        char small[3], big[20], other[20];
        SQLLEN len = 0, other_len = 0;
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_CHAR, small, sizeof small, &len), SQL_SUCCESS);
        ASSERT_EQ(SQLBindCol(s.h, 2, SQL_C_CHAR, other, sizeof other, &other_len), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS_WITH_INFO);
        EXPECT_STREQ(small, "ab");
        EXPECT_STREQ(other, "abcdef");
        ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_CHAR, big, sizeof big, &len), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
        EXPECT_STREQ(big, "");
        // The first buffer is no longer bound, so it keeps the piece from the row before.
        EXPECT_STREQ(small, "ab");
        EXPECT_EQ(len, 0);
        EXPECT_EQ(other_len, 0);
    }
    use_document(nullptr);
}

// An integer into a character buffer is its decimal text with the terminator, when the buffer
// holds both; else 22003 and the buffer as it was. Bound columns and SQLGetData alike.
TEST(Query, IntegersAsTextIntoBuffersOfEverySize) {
    scratch_dir dir;
    use_own_document(dir, "tallies.vtd", [&](std::ostream &out) {
        out << R"({"classes": [{"name": "Tally", "members": [{"name": "No", "type": "I4"}, )"
            << R"({"name": "Big", "type": "I4"}, {"name": "Small", "type": "I2"}]}], "objects": [)"
            << R"({"id": 1, "class": "Tally", "values": {"No": 1, "Big": -2147483647, "Small": -32768}}, )"
            << R"({"id": 2, "class": "Tally", "values": {"No": 2, "Big": 2147483647, "Small": 32767}}, )"
            << R"({"id": 3, "class": "Tally", "values": {"No": 3, "Big": 0, "Small": -1}}, )"
            << R"({"id": 4, "class": "Tally", "values": {"No": 4}}]})";
    });
    {
        conn_t c;
        const struct {
            int col;
            SQLLEN size;
            // The limits follow from the digits: "-2147483647" needs 12 bytes with its terminator
            // and "2147483647" 11, so at 11 only the negative number is refused. At 1 not even "0"
            // fits, while a NULL needs no room.
            std::vector<std::string> want; // per row: the text, "NULL", or "22003"
        } cases[] = {
            {2, 40, {"-2147483647", "2147483647", "0", "NULL"}},
            {2, 12, {"-2147483647", "2147483647", "0", "NULL"}},
            {2, 11, {"22003", "2147483647", "0", "NULL"}},
            {2, 10, {"22003", "22003", "0", "NULL"}},
            {2, 1, {"22003", "22003", "22003", "NULL"}},
            {3, 7, {"-32768", "32767", "-1", "NULL"}},
            {3, 6, {"22003", "32767", "-1", "NULL"}},
            {3, 2, {"22003", "22003", "22003", "NULL"}},
        };
        for (bool bound : {true, false})
            for (const auto &k : cases)
                for (std::size_t row = 0; row < k.want.size(); ++row) {
                    const std::string &want = k.want[row];
                    SCOPED_TRACE(std::to_string(k.col) + " " + std::to_string(k.size) + " row " +
                                 std::to_string(row + 1) + (bound ? " bound" : " got"));
                    // One row per statement: a row that fails leaves the statement after it.
                    stmt_t s(c);
                    const std::string text = "select no, big, small from davavo.tally where no = " +
                                             std::to_string(row + 1);
                    ASSERT_EQ(s.exec(text.c_str()), SQL_SUCCESS) << diag_stmt(s.h).msg;
                    char buf[40];
                    std::memset(buf, 'x', sizeof buf);
                    // 99 is no length any of these values has, so a refused conversion that still
                    // set the indicator would be caught.
                    SQLLEN len = 99;
                    const auto col = static_cast<SQLUSMALLINT>(k.col);
                    SQLRETURN rc;
                    // The same conversion fails at different calls: a bound column makes SQLFetch
                    // fail, while an unbound one lets the row arrive and fails in SQLGetData.
                    if (bound) {
                        ASSERT_EQ(SQLBindCol(s.h, col, SQL_C_CHAR, buf, k.size, &len), SQL_SUCCESS);
                        rc = SQLFetch(s.h);
                    } else {
                        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
                        rc = SQLGetData(s.h, col, SQL_C_CHAR, buf, k.size, &len);
                    }
                    if (want == "22003") {
                        EXPECT_EQ(rc, SQL_ERROR);
                        EXPECT_EQ(diag_stmt(s.h).state, "22003");
                        // A number is refused as a whole; no leading digits are left in the
                        // buffer.
                        EXPECT_EQ(buf[0], 'x');
                        EXPECT_EQ(len, 99);
                        continue;
                    }
                    ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).msg;
                    if (want == "NULL") {
                        EXPECT_EQ(len, SQL_NULL_DATA);
                        continue;
                    }
                    EXPECT_STREQ(buf, want.c_str());
                    EXPECT_EQ(len, static_cast<SQLLEN>(want.size()));
                    EXPECT_EQ(buf[want.size() + 1], 'x'); // nothing past the terminator
                    if (!bound) // the whole value was read: the next read of the row has nothing
                        EXPECT_EQ(SQLGetData(s.h, col, SQL_C_CHAR, buf, k.size, &len), SQL_NO_DATA_FOUND);
                }
    }
    use_document(nullptr);
}

// A row whose bound value does not fit is handed out again by the next fetch, the first row of
// a batch as any other: rebound to a buffer with room, it arrives, and no row after it is lost.
TEST(Query, AFetchThatFailsKeepsItsRowForTheNextFetch) {
    scratch_dir dir;
    use_own_document(dir, "tallies.vtd", [&](std::ostream &out) {
        out << R"({"classes": [{"name": "Tally", "members": [{"name": "No", "type": "I4"}, )"
            << R"({"name": "Big", "type": "I4"}]}], "objects": [)"
            << R"({"id": 1, "class": "Tally", "values": {"No": 1, "Big": -2147483647}}, )"
            << R"({"id": 2, "class": "Tally", "values": {"No": 2, "Big": 7}}, )"
            << R"({"id": 3, "class": "Tally", "values": {"No": 3, "Big": 2147483647}}, )"
            << R"({"id": 4, "class": "Tally", "values": {"No": 4, "Big": 8}}]})";
    });
    {
        conn_t c;
        // Each step binds the column with room for its value or without, and fetches.
        const struct {
            bool room;
            long want; // the value fetched; 0: 22003
        } steps[] = {{false, 0}, {true, -2147483647}, {false, 7}, {false, 0}, {true, 2147483647}, {false, 8}};
        for (bool text : {true, false}) {
            SCOPED_TRACE(text ? "as text" : "as a number");
            stmt_t s(c);
            ASSERT_EQ(s.exec("select big from davavo.tally order by no"), SQL_SUCCESS) << diag_stmt(s.h).msg;
            char chars[20];
            SQLINTEGER wide = 0;
            SQLSCHAR tiny = 0;
            SQLLEN len = 0;
            for (const auto &k : steps) {
                SCOPED_TRACE(k.want);
                // 5 bytes or a 1-byte integer hold 7 and 8 but neither of the large values, so the
                // steps mean the same for text and for numbers.
                SQLRETURN bound = text     ? SQLBindCol(s.h, 1, SQL_C_CHAR, chars, k.room ? 20 : 5, &len)
                                  : k.room ? SQLBindCol(s.h, 1, SQL_C_LONG, &wide, 0, &len)
                                           : SQLBindCol(s.h, 1, SQL_C_STINYINT, &tiny, 0, &len);
                ASSERT_EQ(bound, SQL_SUCCESS);
                const SQLRETURN rc = SQLFetch(s.h);
                if (k.want == 0) {
                    EXPECT_EQ(rc, SQL_ERROR);
                    EXPECT_EQ(diag_stmt(s.h).state, "22003");
                    continue;
                }
                ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).msg;
                // Read from the variable bound in this step; the others still hold what earlier
                // steps left in them.
                const long got = text ? std::atol(chars) : k.room ? wide : tiny;
                EXPECT_EQ(got, k.want);
            }
            // The failed fetches used up no rows and repeated none, so the result ends exactly
            // here.
            EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
        }
    }
    use_document(nullptr);
}

TEST(Query, RowsPerFetchByRowLength) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select tag, tag, tag, tag from davavo.pipe"), SQL_SUCCESS); // 4 x 256 bytes
    // 1024 bytes are more than a batch may hold, yet a row has to be fetched somehow: the count
    // does not drop below one.
    EXPECT_EQ(handle_stmt(s.h)->rows_per_fetch, 1);
    stmt_t t(c);
    ASSERT_EQ(t.exec("select oid, diameter from davavo.pipe"), SQL_SUCCESS); // 4 + 8 bytes
    // 1000 / 12 = 83.3, rounded down to whole rows.
    EXPECT_EQ(handle_stmt(t.h)->rows_per_fetch, 83);
}

TEST(Query, GetDataReadsTextInPieces) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select description, tag from davavo.equipment where tag = 'P-101A'"), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    // Ten characters and a terminator for each piece, so the 24 characters arrive as 10, 10 and 4.
    char buf[11];
    SQLLEN len = 0;
    std::string whole;
    const SQLRETURN expected[] = {SQL_SUCCESS_WITH_INFO, SQL_SUCCESS_WITH_INFO, SQL_SUCCESS, SQL_NO_DATA_FOUND};
    // Each length is what was left before the read, not the size of the piece.
    const SQLLEN lengths[] = {24, 14, 4};
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(SQLGetData(s.h, 1, SQL_C_CHAR, buf, sizeof buf, &len), expected[i]) << i;
        if (expected[i] == SQL_NO_DATA_FOUND)
            break;
        EXPECT_EQ(len, lengths[i]) << i;
        whole += buf;
    }
    EXPECT_EQ(whole, "Cooling water pump, duty");
    EXPECT_EQ(text_of(s.h, 2), "P-101A");
    // Reading column 2 has closed column 1: within a row, SQLGetData only moves forward through
    // the columns.
    EXPECT_EQ(SQLGetData(s.h, 1, SQL_C_CHAR, buf, sizeof buf, &len), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1002");
}

// Each row's SQLGetData reads start afresh: a column read in pieces on one row is read from
// its beginning on the next, also in another C type, and the column order rule starts again.
TEST(Query, GetDataStartsAfreshOnEveryRow) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select tag, oid from davavo.pipe order by tag"), SQL_SUCCESS) << diag_stmt(s.h).msg;
    stmt_t t(c);
    const rows_t want = rows_of(t, "select tag, oid from davavo.pipe order by tag");
    ASSERT_GE(want.size(), 3u);
    for (std::size_t r = 0; r < want.size(); ++r) {
        SCOPED_TRACE(r);
        ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        // Three characters a read, so the tags take several pieces and leave an offset behind that
        // the next row must not inherit.
        char piece[4];
        SQLLEN len = 0;
        std::string tag;
        SQLRETURN rc;
        while ((rc = SQLGetData(s.h, 1, SQL_C_CHAR, piece, sizeof piece, &len)) == SQL_SUCCESS_WITH_INFO)
            tag += piece;
        ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).msg;
        // The last piece arrives with SQL_SUCCESS, which ends the loop before it is added.
        tag += piece;
        EXPECT_EQ(tag, want[r][0]);
        EXPECT_EQ(SQLGetData(s.h, 1, SQL_C_CHAR, piece, sizeof piece, &len), SQL_NO_DATA_FOUND);
        // The C type of the second column changes from row to row, so a conversion kept from the
        // row before would give a wrong value.
        if (r % 2 == 0) {
            SQLINTEGER oid = 0;
            ASSERT_EQ(SQLGetData(s.h, 2, SQL_C_SLONG, &oid, 0, &len), SQL_SUCCESS);
            EXPECT_EQ(std::to_string(oid), want[r][1]);
        } else {
            EXPECT_EQ(text_of(s.h, 2), want[r][1]);
        }
        EXPECT_EQ(SQLGetData(s.h, 1, SQL_C_CHAR, piece, sizeof piece, &len), SQL_ERROR);
        EXPECT_EQ(diag_stmt(s.h).state, "S1002");
    }
    EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
}

TEST(Query, MaxLengthCutsColumnsOnTheNextFetch) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select description from davavo.equipment where tag = 'P-101A'"), SQL_SUCCESS);
    // The call answers IM001, and the length is in force all the same, as the fetch below shows.
    EXPECT_EQ(SQLSetStmtOption(s.h, SQL_MAX_LENGTH, 5), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "IM001");
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    // The 5 counts the terminator: four letters are left of "Cooling water pump, duty".
    EXPECT_EQ(text_of(s.h, 1), "Cool");
}

// A value that does not fit its target answers 22003, whatever the engine's conversion said.
TEST(Query, ValuesThatDoNotFitAre22003) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select oid, weight, tag from davavo.equipment where tag = 'V-201'"), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    char two[2];
    SQLSCHAR tiny;
    SQLLEN len;
    // Three different reasons with one answer: 4 bytes into a 2-byte binary buffer, a weight
    // beyond a 1-byte integer and a tag that is no bit. The columns go upwards because SQLGetData
    // does not go back.
    const struct {
        int col;
        SQLSMALLINT c_type;
        void *buf;
        SQLLEN size;
    } cases[] = {{1, SQL_C_BINARY, two, 2}, {2, SQL_C_STINYINT, &tiny, 1}, {3, SQL_C_BIT, &tiny, 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.col);
        EXPECT_EQ(SQLGetData(s.h, static_cast<SQLUSMALLINT>(k.col), k.c_type, k.buf, k.size, &len), SQL_ERROR);
        diag_t d = diag_stmt(s.h);
        EXPECT_EQ(d.state, "22003");
        EXPECT_EQ(d.native, -53);
    }
    stmt_t p(c);
    double huge = 1e300;
    ASSERT_EQ(SQLBindParameter(p.h, 1, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_REAL, 0, 0, &huge, 0, nullptr), SQL_SUCCESS);
    // The parameter is converted for a REAL before any row is compared, so the execution itself
    // fails.
    EXPECT_EQ(p.exec("select tag from davavo.pipe where wallthickness = ?"), SQL_ERROR);
    diag_t d = diag_stmt(p.h);
    EXPECT_EQ(d.state, "22003");
    EXPECT_EQ(d.native, -53);
}

TEST(Query, DiagnosticsOfFailingStatements) {
    conn_t c;
    stmt_t s(c);
    // The message tells where an error arose. Those of the engine carry a third bracketed prefix,
    // while the driver's own -21 for the escape clause comes without it, as that text is refused
    // before the engine sees it.
    const struct {
        const char *text;
        const char *state;
        int native;
        const char *message;
    } cases[] = {
        {"select tag from davavo.nowhere", "S0002", -20005,
         "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20005 Table/View/Synonym not found"},
        {"select nothing from davavo.pipe", "S1000", -20006,
         "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20006 Column not found/specified"},
        {"select tag from", "37000", -20003, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20003 Syntax error"},
        {"select {fn nothing} from davavo.pipe }", "37000", -21,
         "[Kavora][ODBC Kavora Driver  4.1.0 ] -21 Syntax error in ODBC escape sequence"},
        // The test user may read the document's tables but holds no other privilege.
        {"update davavo.pipe set tag = 'x'", "42000", -20121,
         "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20121 No privileges for the operation"},
        {"grant dba to bob", "42000", -20056,
         "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20056 No DBA privileges"},
        {"alter log space add file size 300000", "S1000", -10400,
         "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -10400 Invalid file size"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        EXPECT_EQ(s.exec(k.text), SQL_ERROR);
        diag_t d = diag_stmt(s.h);
        EXPECT_EQ(d.rc, SQL_SUCCESS);
        EXPECT_EQ(d.state, k.state);
        EXPECT_EQ(d.native, k.native);
        EXPECT_EQ(d.msg, k.message);
        // Reading a condition removes it, so a second call has nothing more to report.
        d = diag_stmt(s.h); // one condition a handle
        EXPECT_EQ(d.rc, SQL_NO_DATA_FOUND);
        EXPECT_EQ(d.state, "00000");
    }
    // A later successful call leaves an older condition in place.
    EXPECT_EQ(s.exec("select tag from davavo.nowhere"), SQL_ERROR);
    EXPECT_EQ(SQLFreeStmt(s.h, SQL_UNBIND), SQL_SUCCESS);
    // The condition was not read in between, so it is still the one of the failed statement.
    EXPECT_EQ(diag_stmt(s.h).native, -20005);
}

TEST(Query, EscapesReachTheEngineRewritten) {
    conn_t c;
    stmt_t s(c);
    rows_t rows = rows_of(s, "select tag from davavo.valve where lastinspection > {ts '2023-01-01 00:00:00'} "
                             "order by tag");
    EXPECT_EQ(rows, (rows_t{{"XV-1001"}, {"XV-1002"}}));
}

TEST(Query, RowCountAndCursorNames) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    SQLLEN count = 0;
    EXPECT_EQ(SQLRowCount(s.h, &count), SQL_SUCCESS);
    // The number of rows of a query is not known before they are fetched; -1 says so.
    EXPECT_EQ(count, -1);
    char name[8];
    SQLSMALLINT len = 0;
    ASSERT_EQ(SQLGetCursorName(s.h, (SQLCHAR *)name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_STREQ(name, "cur0");
    stmt_t t(c);
    ASSERT_EQ(t.prepare("select tag from davavo.pipe"), SQL_SUCCESS);
    ASSERT_EQ(SQLGetCursorName(t.h, (SQLCHAR *)name, sizeof name, &len), SQL_SUCCESS);
    // A prepared statement has its name before it is executed, and each statement takes the next
    // number.
    EXPECT_STREQ(name, "cur1");
    EXPECT_EQ(SQLSetCursorName(t.h, (SQLCHAR *)"cur0", SQL_NTS), SQL_ERROR); // s has it
    EXPECT_EQ(diag_stmt(t.h).state, "34000");
    // A name the application sets before the statement runs is the cursor's name.
    stmt_t u(c);
    ASSERT_EQ(SQLSetCursorName(u.h, (SQLCHAR *)"mine", SQL_NTS), SQL_SUCCESS);
    ASSERT_EQ(u.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    ASSERT_EQ(SQLGetCursorName(u.h, (SQLCHAR *)name, sizeof name, &len), SQL_SUCCESS);
    EXPECT_STREQ(name, "mine");
}

// A statement handle runs one text after another: each new text is described afresh, also after
// a prepared one, and columns bound across them convert from the new column types.
TEST(Query, ANewTextOnTheSameHandleIsDescribedAfresh) {
    conn_t c;
    stmt_t s(c);
    char text[40];
    SQLLEN len = 0;
    // Bound before any text exists. The same binding serves both queries, first from an INTEGER
    // column and then from a character column, so its conversion has to be chosen anew with each
    // description.
    ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_CHAR, text, sizeof text, &len), SQL_SUCCESS);
    ASSERT_EQ(s.prepare("select oid, tag, diameter, insulated from davavo.pipe where segmentcount = 7"), SQL_SUCCESS);
    ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    EXPECT_STREQ(text, "101");
    EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
    ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
    // A text that fails to compile in between must leave no half-made description for the next
    // one.
    EXPECT_EQ(s.exec("select nothing from davavo.pipe"), SQL_ERROR);
    ASSERT_EQ(s.exec("select tag from davavo.pipe where segmentcount = 7"), SQL_SUCCESS) << diag_stmt(s.h).msg;
    SQLSMALLINT n = 0;
    ASSERT_EQ(SQLNumResultCols(s.h, &n), SQL_SUCCESS);
    // The query prepared before had four columns.
    EXPECT_EQ(n, 1);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    EXPECT_STREQ(text, "CWS-0101-02");
}

// SQLGetTypeInfo runs its query of the catalog's type table through SQLExecDirect's work.
TEST(Query, TypeInfoAsksTheTypeTable) {
    conn_t c;
    stmt_t s(c);
    EXPECT_EQ(SQLGetTypeInfo(s.h, 99), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1004");
    // The return value is not checked, since the test is about the query built. The type is also
    // looked up under the engine's name for it: SQL_DOUBLE asks for 'float'.
    SQLGetTypeInfo(s.h, SQL_DOUBLE);
    const std::string text = s.rec()->text;
    EXPECT_EQ(text.rfind("select typename TYPE_NAME, datatype DATA_TYPE, \ttypeprecision 'PRECISION',", 0), 0u);
    const std::string where = "from davavo.sysdatatypes  WHERE typename =  'float' ";
    // Compares the end of the text, so the column list in the middle is left out of the test.
    EXPECT_EQ(text.substr(text.size() - where.size()), where);
}

TEST(Query, ColumnAttributesByType) {
    conn_t c;
    stmt_t s(c);
    ASSERT_EQ(s.exec("select oid, tag, diameter, wallthickness, insulated, reserved from davavo.pipe"), SQL_SUCCESS);
    // For the character column, length, precision and display size all count the terminator: 256,
    // where SQLDescribeCol gives 255 for the same column.
    const struct {
        int col;
        int desc;
        SQLLEN number;
    } numbers[] = {
        {1, SQL_COLUMN_COUNT, 6},
        {1, SQL_COLUMN_TYPE, SQL_INTEGER},
        {1, SQL_COLUMN_LENGTH, 4},
        {1, SQL_COLUMN_PRECISION, 10},
        {1, SQL_COLUMN_DISPLAY_SIZE, 11},
        {1, SQL_COLUMN_UNSIGNED, 0},
        {2, SQL_COLUMN_TYPE, SQL_CHAR},
        {2, SQL_COLUMN_LENGTH, 256},
        {2, SQL_COLUMN_PRECISION, 256},
        {2, SQL_COLUMN_DISPLAY_SIZE, 256},
        {2, SQL_COLUMN_CASE_SENSITIVE, 1},
        {2, SQL_COLUMN_SEARCHABLE, SQL_SEARCHABLE},
        {2, SQL_COLUMN_UNSIGNED, 1},
        {3, SQL_COLUMN_TYPE, SQL_FLOAT},
        {3, SQL_COLUMN_DISPLAY_SIZE, 22},
        {4, SQL_COLUMN_LENGTH, 4},
        {4, SQL_COLUMN_PRECISION, 7},
        {5, SQL_COLUMN_LENGTH, 2},
        {5, SQL_COLUMN_SEARCHABLE, SQL_ALL_EXCEPT_LIKE},
        {6, SQL_COLUMN_TYPE, SQL_BINARY},
        {1, SQL_COLUMN_NULLABLE, SQL_NULLABLE_UNKNOWN},
        {1, SQL_COLUMN_UPDATABLE, SQL_ATTR_READWRITE_UNKNOWN},
    };
    for (const auto &k : numbers) {
        SCOPED_TRACE(std::to_string(k.col) + " " + std::to_string(k.desc));
        SQLLEN number = -99;
        ASSERT_EQ(SQLColAttributes(s.h, static_cast<SQLUSMALLINT>(k.col), static_cast<SQLUSMALLINT>(k.desc), nullptr, 0,
                                   nullptr, &number),
                  SQL_SUCCESS);
        EXPECT_EQ(number, k.number);
    }
    char text[8];
    SQLSMALLINT len = 0;
    EXPECT_EQ(SQLColAttributes(s.h, 2, SQL_COLUMN_TYPE_NAME, text, sizeof text, &len, nullptr), SQL_SUCCESS);
    EXPECT_STREQ(text, "CHAR");
    // Eight bytes take seven letters of the name. The length reported is that of the cut name,
    // unlike the length of a cut column value, which is that of the whole value.
    EXPECT_EQ(SQLColAttributes(s.h, 4, SQL_COLUMN_NAME, text, sizeof text, &len, nullptr), SQL_SUCCESS_WITH_INFO);
    EXPECT_STREQ(text, "wallthi");
    EXPECT_EQ(len, 7);
    EXPECT_EQ(SQLColAttributes(s.h, 4, SQL_COLUMN_NAME, text, 0, &len, nullptr), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1090");
    // Three bad arguments, each with its own state: no room for the text above, then a column past
    // the sixth, then a descriptor that does not exist.
    EXPECT_EQ(SQLColAttributes(s.h, 7, SQL_COLUMN_TYPE, nullptr, 0, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1002");
    EXPECT_EQ(SQLColAttributes(s.h, 1, 19, nullptr, 0, nullptr, nullptr), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1091");

    // A bound column is no column for SQLGetData.
    SQLINTEGER oid;
    // The binding may be made after the execution; it counts from the next fetch on, and the row's
    // value is then delivered there.
    ASSERT_EQ(SQLBindCol(s.h, 1, SQL_C_SLONG, &oid, 0, nullptr), SQL_SUCCESS);
    ASSERT_EQ(SQLFetch(s.h), SQL_SUCCESS);
    EXPECT_EQ(SQLGetData(s.h, 1, SQL_C_SLONG, &oid, 0, nullptr), SQL_ERROR);
    EXPECT_EQ(diag_stmt(s.h).state, "S1002");
}

// The driver writes nothing to the host's standard output or error, with every trace switched
// on and statements failing in the scanner and the parser: the traces go to the trace log, the
// failures reach the application as diagnostics.
TEST(Query, TheHostsStandardStreamsStayQuiet) {
    // Declared before the connection, so the trace log is captured from the first call to the
    // last.
    log_capture_t log;
    conn_t c;
    stmt_t s(c);
    // These switches are global to the process, so whatever is turned on here would stay on for
    // every later test.
    bool *const switches[] = {&dbg_trace, &dbg_treesize,     &dbg_internal, &dbg_exec,
                              &dbg_opt,   &dbg_print_detail, &dbg_ssm_mem,  &dbg_heap_items};
    for (bool *on : switches)
        *on = true;
    // Output still buffered from before the capture would otherwise be counted as the driver's.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    // The engine's limit for a string, as its message below says, is 910.
    const std::string too_long(1000, 'x');
    std::vector<std::string> diagnostics;
    // The first text succeeds and the other three fail, so the diagnostics stand in the order of
    // those three: syntax, string length, missing table.
    for (const std::string &text :
         {std::string("select tag from davavo.pipe where oid = 1"), std::string("select from where"),
          "select '" + too_long + "' from davavo.pipe", std::string("select tag from davavo.nosuchtable")}) {
        if (s.exec(text.c_str()) == SQL_SUCCESS)
            while (SQLFetch(s.h) == SQL_SUCCESS) {
            }
        else
            diagnostics.push_back(diag_stmt(s.h).msg);
        SQLFreeStmt(s.h, SQL_CLOSE);
    }
    // Brings out anything the driver may have left in the buffer, so that it cannot escape the
    // check.
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    // Switched off before the checks, because a failing ASSERT leaves the test at once.
    for (bool *on : switches)
        *on = false;
    EXPECT_EQ(out, "");
    EXPECT_EQ(err, "");
    // Shows that tracing was really on; without this, silent streams would prove little.
    EXPECT_NE(log.trace().find("SQL PARSER OUTPUT"), std::string::npos);
    ASSERT_EQ(diagnostics.size(), 3u);
    EXPECT_NE(diagnostics[0].find("-20003 Syntax error"), std::string::npos) << diagnostics[0];
    EXPECT_NE(diagnostics[1].find("-20132 Input string too long, limit 910"), std::string::npos) << diagnostics[1];
    EXPECT_NE(diagnostics[2].find("-20005 Table/View/Synonym not found"), std::string::npos) << diagnostics[2];
}

// Statement texts the driver or the engine must refuse, and their neighbours that run: the
// answer is the first failure of SQLExecDirect and the fetches, or the rows read.
TEST(Query, StatementTextsAndTheirAnswers) {
    conn_t c;
    stmt_t s(c);
    const std::string pipe = "select tag from davavo.pipe";
    // Many cases stand on both sides of a limit: 28 and 29 days in February, 908 and 909 letters
    // in a literal (910 with the quotes), texts of 10000 and 10001 characters. The texts with zero
    // bytes are built with an explicit length, since a plain literal would end at the first zero.
    const struct {
        std::string text;
        const char *state; // null: runs, and reads rows rows
        int native;
        int rows;
    } cases[] = {
        {pipe + std::string("\0 where 1 = 0", 13), "37000", -20003, 0},
        {pipe + std::string("\0\0", 2), nullptr, 0, 6}, // zeros up to the end: the terminator
        {"select tag from \xff"
         "davavo.pipe",
         "37000", -20003, 0},
        {pipe + " where tag = 'caf\xc3\xa9'", nullptr, 0, 0},
        {pipe + " /* unclosed", "37000", -20003, 0},
        {pipe + " /* closed */", nullptr, 0, 6},
        {"select {d '2020-13-45'} from davavo.pipe", "22008", -55, 0},
        {"select {d '2023-02-29'} from davavo.pipe", "22008", -55, 0},
        {"select {d '2024-02-29'} from davavo.pipe", nullptr, 0, 6},
        {"select {t '25:61:61'} from davavo.pipe", "22008", -55, 0},
        {"select {t '23:59:59'} from davavo.pipe", nullptr, 0, 6},
        {"select {ts '2024-01-02 10:00:00.123'} from davavo.pipe", nullptr, 0, 6},
        {"select {ts '2024-01-02 10:00'} from davavo.pipe", "22008", -55, 0},
        {pipe + " where tag like 'C%' escape 'ab'", "22019", -20130, 0},
        {pipe + " where tag like 'C%!' escape '!'", "22025", -20131, 0},
        {pipe + " where tag like 'CW!%' escape '!'", nullptr, 0, 0},
        {pipe + " where tag like 'CW%' escape '!'", nullptr, 0, 5},
        {"select 1e200 from davavo.pipe", "22003", -20052, 0},
        {pipe + " where diameter * 1e300 > 1", "22003", -20052, 0},
        {"select 1e64 from davavo.pipe", "22003", -53, 0},
        {"select 1e27 from davavo.pipe", nullptr, 0, 6},
        {pipe + " where tag = '" + std::string(908, 'x') + "'", nullptr, 0, 0},
        {pipe + " where tag = '" + std::string(909, 'x') + "'", "S1000", -20132, 0},
        {pipe + " where " + std::string(33, 'x') + " = 1", "S1000", -20133, 0},
        {pipe + std::string(10001 - pipe.size(), ' '), "S1000", -20091, 0},
        {pipe + std::string(10000 - pipe.size(), ' '), nullptr, 0, 6},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text.substr(0, 80));
        // The length is passed instead of SQL_NTS; otherwise the driver would stop at an embedded
        // zero and not see the rest.
        SQLRETURN rc = SQLExecDirect(s.h, (SQLCHAR *)k.text.data(), static_cast<SQLINTEGER>(k.text.size()));
        int rows = 0;
        char value[64];
        SQLLEN len = 0;
        // Each call runs only if the one before succeeded, so rc ends up as the first failure, or
        // as SQL_NO_DATA_FOUND after the last row. Some errors, such as a number out of range, may
        // appear only when a row is fetched or converted.
        while (rc == SQL_SUCCESS && (rc = SQLFetch(s.h)) == SQL_SUCCESS &&
               (rc = SQLGetData(s.h, 1, SQL_C_CHAR, value, sizeof value, &len)) == SQL_SUCCESS)
            ++rows;
        if (!k.state) {
            EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << diag_stmt(s.h).msg;
            EXPECT_EQ(rows, k.rows);
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            diag_t d = diag_stmt(s.h);
            EXPECT_EQ(d.state, k.state) << d.msg;
            EXPECT_EQ(d.native, k.native) << d.msg;
        }
        // Closes whatever the case left open, since the next text runs on the same handle.
        SQLFreeStmt(s.h, SQL_CLOSE);
    }
}

// The cursors of a process are at most ten: the eleventh open answers its diagnostic.
TEST(Query, TheEleventhCursorIsRefusedWithItsDiagnostic) {
    conn_t c(nullptr);
    ASSERT_EQ(SQLConnect(c.dbc, (SQLCHAR *)"ZorTest", SQL_NTS, (SQLCHAR *)"davavo", SQL_NTS, nullptr, 0), SQL_SUCCESS);
    // Held by pointer because a stmt_t cannot be copied or moved. The vector is declared after the
    // connection, so the statements are dropped before it goes.
    std::vector<std::unique_ptr<stmt_t>> open;
    for (int i = 0; i < 10; ++i) {
        open.push_back(std::make_unique<stmt_t>(c));
        ASSERT_EQ(open.back()->exec("select tag from davavo.pipe"), SQL_SUCCESS) << i;
    }
    stmt_t eleventh(c);
    EXPECT_EQ(eleventh.exec("select tag from davavo.pipe"), SQL_ERROR);
    diag_t d = diag_stmt(eleventh.h);
    EXPECT_EQ(d.rc, SQL_SUCCESS);
    EXPECT_EQ(d.state, "S1000");
    EXPECT_EQ(d.native, -20125);
    EXPECT_EQ(d.msg, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20125 Too many open cursors");
    // Closing one cursor makes room again, and the statement that was refused can run without
    // being allocated anew.
    ASSERT_EQ(SQLFreeStmt(open.front()->h, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(eleventh.exec("select tag from davavo.pipe"), SQL_SUCCESS) << diag_stmt(eleventh.h).msg;
}

// A prepared join executed again with other parameter values answers as the same statement with
// the value written in: every execution's probes find their own outer rows' matches.
TEST(Query, APreparedJoinExecutedAgainAnswersEachTime) {
    conn_t c;
    stmt_t s(c), direct(c);
    const std::string text = "select p.tag, n.mark from davavo.pipe p, davavo.nozzle n "
                             "where p.fromnozzle = n.oid and p.segmentcount >= ";
    ASSERT_EQ(s.prepare((text + "?").c_str()), SQL_SUCCESS) << diag_stmt(s.h).msg;
    SQLINTEGER least = 0;
    ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &least, 0, nullptr),
              SQL_SUCCESS);
    std::size_t most = 0;
    // 0 and 3 come back after other values, and 1000 matches no pipe in between. Matches kept from
    // an earlier execution would show up as extra or missing rows.
    for (SQLINTEGER v : {0, 3, 1000, 0, 7, 3}) {
        least = v;
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        rows_t got;
        SQLRETURN rc;
        while ((rc = SQLFetch(s.h)) == SQL_SUCCESS)
            got.push_back({text_of(s.h, 1), text_of(s.h, 2)});
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << diag_stmt(s.h).msg;
        ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
        // The same query with the number written in, run afresh each time on the other handle.
        rows_t expected = rows_of(direct, (text + std::to_string(v)).c_str());
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(got, expected) << "at least " << v;
        most = std::max(most, got.size());
    }
    // Without this, a join that found nothing in any round would pass.
    EXPECT_GT(most, 1u);
}

// A text run again, on new handles, on the same handle and between a prepared execution and a
// direct one, answers as its first run did: the compiled statement that serves it again starts
// with no binding, sort table or probe of the run before.
TEST(Query, TheSameTextRunAgainAnswersTheSame) {
    conn_t c;
    // Each text needs another kind of working state: a sort, groups, distinct values, a join and a
    // subquery. Two have no ORDER BY, and their rows are still compared in the order they arrive,
    // so a repeated run must keep that order too.
    const char *texts[] = {
        "select tag, diameter from davavo.pipe order by diameter desc, tag",
        "select segmentcount, count(*) from davavo.pipe group by segmentcount",
        "select distinct segmentcount from davavo.pipe",
        "select p.tag, n.mark from davavo.pipe p, davavo.nozzle n where p.fromnozzle = n.oid order by p.tag",
        "select tag from davavo.pipe where fromnozzle in (select oid from davavo.nozzle) order by tag",
    };
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        stmt_t first(c);
        const rows_t expected = answers_again(c, text);
        stmt_t prepared(c);
        ASSERT_EQ(prepared.prepare(text), SQL_SUCCESS) << diag_stmt(prepared.h).msg;
        // Prepared and direct runs take turns on two handles with one text, so each follows a run
        // of the other kind.
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(SQLExecute(prepared.h), SQL_SUCCESS) << diag_stmt(prepared.h).msg;
            SQLSMALLINT n = 0;
            SQLNumResultCols(prepared.h, &n);
            rows_t got;
            while (SQLFetch(prepared.h) == SQL_SUCCESS) {
                got.emplace_back();
                for (int col = 1; col <= n; ++col)
                    got.back().push_back(text_of(prepared.h, col));
            }
            ASSERT_EQ(SQLFreeStmt(prepared.h, SQL_CLOSE), SQL_SUCCESS);
            EXPECT_EQ(got, expected) << "prepared " << k;
            EXPECT_EQ(rows_of(first, text), expected) << "direct after prepared " << k;
        }
    }
    // A marker's statement run again takes each run's own value.
    stmt_t s(c);
    const char *marked = "select tag from davavo.pipe where segmentcount >= ? order by tag";
    std::vector<std::size_t> counts;
    for (SQLINTEGER least : {0, 1000, 0}) {
        // The variable lives for one turn of the loop, so the parameter has to be bound again in
        // each.
        SQLINTEGER v = least;
        ASSERT_EQ(SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0, nullptr),
                  SQL_SUCCESS);
        counts.push_back(rows_of(s, marked).size());
    }
    // The third run has the value of the first, after a run that limits the rows to almost none or
    // none.
    EXPECT_EQ(counts[0], counts[2]);
    EXPECT_GT(counts[0], counts[1]);
}

// Joins of larger classes on other columns than the object id (the optimizer builds a dynamic
// index), with GROUP BY and a marker, run again on new handles as on the first.
TEST(Query, AJoinRunAgainOnANewHandleAnswersTheSame) {
    scratch_dir dir;
    use_own_document(dir, "racks.vtd", [&](std::ostream &out) {
        out << R"({"classes": [{"name": "Rack", "members": [{"name": "No", "type": "I4"}, {"name": "Bay", "type": "I4"}]},)"
            << R"( {"name": "Slot", "members": [{"name": "RackNo", "type": "I4"}, {"name": "Bay", "type": "I4"}]}],)"
            << R"( "objects": [)";
        // Racks use the ids 1 to 1200 and slots start at 10001, so no id is used twice.
        for (int i = 1; i <= 1200; ++i)
            out << (i > 1 ? ", " : "") << R"({"id": )" << i << R"(, "class": "Rack", "values": {"No": )" << i
                << R"(, "Bay": )" << i % 7 << "}}";
        // 1201 is prime, so (i * 13) % 1201 is different for each of the 800 slots and not 0: for
        // i = 93 it is 1209 - 1201 = 8. Every slot therefore meets exactly one rack by number.
        for (int i = 1; i <= 800; ++i)
            out << R"(, {"id": )" << 10000 + i << R"(, "class": "Slot", "values": {"RackNo": )" << (i * 13) % 1201
                << R"(, "Bay": )" << i % 5 << "}}";
        out << "]}";
    });
    {
        conn_t big;
        const char *joins[] = {
            "select r.no, s.bay from davavo.slot s, davavo.rack r where s.rackno = r.no order by 1, 2",
            "select count(*) from davavo.slot s, davavo.rack r where s.rackno = r.no and s.bay = r.bay",
            "select r.bay, count(*) from davavo.slot s, davavo.rack r where s.rackno = r.no group by r.bay",
        };
        for (const char *text : joins) {
            SCOPED_TRACE(text);
            answers_again(big, text);
        }
        stmt_t m(big);
        const char *marked = "select count(*) from davavo.slot s, davavo.rack r where s.rackno = r.no and r.bay <= ?";
        std::vector<rows_t> answers;
        // A low bound, a higher one and the low one again: the first and last counts must agree,
        // and the middle one must differ, or the marker's value was not taken up.
        for (SQLINTEGER bay : {1, 5, 1}) {
            SQLINTEGER v = bay;
            ASSERT_EQ(SQLBindParameter(m.h, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &v, 0, nullptr),
                      SQL_SUCCESS);
            answers.push_back(rows_of(m, marked));
        }
        EXPECT_EQ(answers[0], answers[2]);
        EXPECT_NE(answers[0], answers[1]);
    }
    use_document(nullptr);
}

// Only COMMIT [WORK] and ROLLBACK [WORK] end the transaction themselves; every other text goes
// to the parser, which answers its own error, an unclosed quote included.
TEST(Query, StatementClassesTakeTheWholeText) {
    conn_t c;
    stmt_t s(c);
    // The first four differ in case, blanks and the optional WORK. The texts after them begin like
    // a transaction statement or hold an unclosed quote, and must come back from the parser as
    // syntax errors.
    const struct {
        const char *text;
        const char *state; // null: succeeds
        int native;
        const char *message; // the message's end
    } cases[] = {
        {"commit", nullptr, 0, ""},
        {"COMMIT WORK", nullptr, 0, ""},
        {"  rollback  work ", nullptr, 0, ""},
        {"Rollback", nullptr, 0, ""},
        {"commit work now", "37000", -20003, "-20003 Syntax error"},
        {"rollback to nosuch", "37000", -20003, "-20003 Syntax error"},
        {"commitfoo", "37000", -20003, "-20003 Syntax error"},
        {"rollbackwork", "37000", -20003, "-20003 Syntax error"},
        {"select 'unterminated from davavo.pipe", "37000", -20003, "-20003 Syntax error"},
        {"select tag from davavo.pipe where tag = 'x", "37000", -20003, "-20003 Syntax error"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.text);
        SQLRETURN rc = s.exec(k.text);
        diag_t d = diag_stmt(s.h);
        if (!k.state) {
            EXPECT_EQ(rc, SQL_SUCCESS) << d.msg;
        } else {
            EXPECT_EQ(rc, SQL_ERROR);
            EXPECT_EQ(d.state, k.state) << d.msg;
            EXPECT_EQ(d.native, k.native) << d.msg;
            const std::string end = k.message;
            // Only the end of the message is compared, whatever prefixes come before it.
            EXPECT_TRUE(d.msg.size() >= end.size() && d.msg.compare(d.msg.size() - end.size(), end.size(), end) == 0)
                << d.msg;
        }
        SQLFreeStmt(s.h, SQL_CLOSE);
    }
    // The transaction statements end the connection's transaction: another connection runs.
    SQLSetConnectOption(c.dbc, SQL_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
    ASSERT_EQ(s.exec("select tag from davavo.pipe"), SQL_SUCCESS);
    SQLFreeStmt(s.h, SQL_CLOSE);
    conn_t other;
    stmt_t o(other);
    EXPECT_EQ(o.exec("select tag from davavo.pipe"), SQL_ERROR);
    EXPECT_EQ(diag_stmt(o.h).state, "25000");
    // The commit is sent as a statement text and not through SQLTransact, so it has to be
    // recognized and carried out on the way.
    ASSERT_EQ(s.exec("commit work"), SQL_SUCCESS) << diag_stmt(s.h).msg;
    EXPECT_EQ(o.exec("select tag from davavo.pipe"), SQL_SUCCESS) << diag_stmt(o.h).msg;
}

// Arguments out of their ranges answer SQL_ERROR with the SQLSTATE of the argument.
TEST(Query, OutOfRangeArgumentsAnswerTheirStates) {
    conn_t c;
    stmt_t s(c);
    char buf[64];
    SQLSMALLINT len = 0;
    const struct {
        const char *name;
        // The calls are kept as closures so that they run inside the loop, each directly before
        // its diagnostic is read.
        std::function<SQLRETURN()> call;
        bool on_stmt;
        const char *state;
    } cases[] = {
        {"SQLGetInfo 31999", [&] { return SQLGetInfo(c.dbc, 31999, buf, sizeof buf, &len); }, false, "S1096"},
        {"SQLTransact 5", [&] { return SQLTransact(c.env, c.dbc, 5); }, false, "S1012"},
        {"SQLTransact 5 of the environment", [&] { return SQLTransact(c.env, nullptr, 5); }, false, ""},
        {"SQLFreeStmt 4", [&] { return SQLFreeStmt(s.h, 4); }, true, "S1092"},
        {"SQLSetStmtOption 99", [&] { return SQLSetStmtOption(s.h, 99, 0); }, true, "S1092"},
        {"SQLSetConnectOption 999", [&] { return SQLSetConnectOption(c.dbc, 999, 0); }, false, "S1092"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(k.call(), SQL_ERROR);
        // The condition is kept at the handle the call was about. An empty state marks the one
        // case without a connection, whose condition is read from the environment and must be
        // S1012.
        diag_t d = k.on_stmt ? diag_stmt(s.h) : k.state[0] ? diag_dbc(c.dbc) : diag_of(c.env);
        EXPECT_EQ(d.rc, SQL_SUCCESS);
        EXPECT_EQ(d.state, k.state[0] ? k.state : "S1012");
        EXPECT_FALSE(d.msg.empty());
    }
}

// The answers of the calls around a result's edges: a NULL needs an indicator, nothing is read
// after the last row, and SQLError answers SQL_NO_DATA when no condition is left.
TEST(Query, AnswersAtTheEdgesOfAResult) {
    conn_t c;
    // This pipe has no length, so the query gives one row whose only column is NULL.
    const char *const null_row = "select length from davavo.pipe where tag = 'CWR-0102-02'";
    const char *const no_row = "select tag from davavo.pipe where tag = 'none'";
    const struct {
        const char *name;
        // A null text means that the call executes a statement of its own.
        const char *text;
        std::function<SQLRETURN(SQLHSTMT)> call;
        SQLRETURN rc;
        const char *state; // what SQLError then reports; "" for SQL_NO_DATA
    } cases[] = {
        {"a NULL as text without an indicator", null_row,
         [](SQLHSTMT h) {
             char b[16];
             SQLFetch(h);
             return SQLGetData(h, 1, SQL_C_CHAR, b, sizeof b, nullptr);
         },
         SQL_ERROR, "22002"},
        {"a NULL as a double without an indicator", null_row,
         [](SQLHSTMT h) {
             double v = 0;
             SQLFetch(h);
             return SQLGetData(h, 1, SQL_C_DOUBLE, &v, 0, nullptr);
         },
         SQL_ERROR, "22002"},
        {"a NULL into a bound column without an indicator", null_row,
         [](SQLHSTMT h) {
             // Static, because the column stays bound to this buffer after the lambda has
             // returned.
             static char b[16];
             SQLBindCol(h, 1, SQL_C_CHAR, b, sizeof b, nullptr);
             return SQLFetch(h);
         },
         SQL_ERROR, "22002"},
        {"a NULL with an indicator", null_row,
         [](SQLHSTMT h) {
             char b[16];
             SQLLEN len = 0;
             SQLFetch(h);
             SQLRETURN rc = SQLGetData(h, 1, SQL_C_CHAR, b, sizeof b, &len);
             // Folds the two expectations, success and a NULL indicator, into the one code that
             // the table can hold.
             return rc == SQL_SUCCESS && len == SQL_NULL_DATA ? rc : SQL_ERROR;
         },
         SQL_SUCCESS, ""},
        {"SQLGetData after the last row", no_row,
         [](SQLHSTMT h) {
             char b[16];
             SQLLEN len;
             SQLFetch(h);
             return SQLGetData(h, 1, SQL_C_CHAR, b, sizeof b, &len);
         },
         SQL_ERROR, "24000"},
        {"SQLFetch after the last row", no_row,
         [](SQLHSTMT h) {
             // The first fetch already finds no row; the second must give the same answer and not
             // an error.
             SQLFetch(h);
             return SQLFetch(h);
         },
         SQL_NO_DATA_FOUND, ""},
        {"a text without markers beside a binding for data at execution", nullptr,
         [](SQLHSTMT h) {
             // The binding asks for data at execution, but the text has no marker to use it, so
             // the call must run through instead of answering SQL_NEED_DATA. Both variables are
             // static because the binding outlives the lambda.
             static SQLLEN at_exec = SQL_DATA_AT_EXEC;
             static char v[8];
             SQLBindParameter(h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 7, 0, v, 0, &at_exec);
             return SQLExecDirect(h, (SQLCHAR *)"select tag from davavo.pipe", SQL_NTS);
         },
         SQL_SUCCESS, ""},
        {"SQLFreeStmt(SQL_UNBIND) leaves nothing to report", no_row,
         [](SQLHSTMT h) { return SQLFreeStmt(h, SQL_UNBIND); }, SQL_SUCCESS, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // A new statement for each case, so no binding or unread condition passes from one to the
        // next.
        stmt_t s(c);
        if (k.text) {
            ASSERT_EQ(s.exec(k.text), SQL_SUCCESS) << diag_stmt(s.h).msg;
        }
        EXPECT_EQ(k.call(s.h), k.rc);
        diag_t d = diag_stmt(s.h);
        if (k.state[0]) {
            EXPECT_EQ(d.rc, SQL_SUCCESS);
            EXPECT_EQ(d.state, k.state) << d.msg;
            EXPECT_FALSE(d.msg.empty());
            // The expected condition has been read, so the check below must now find none, as it
            // does for the cases that report nothing.
            d = diag_stmt(s.h);
        }
        EXPECT_EQ(d.rc, SQL_NO_DATA_FOUND) << d.state << " " << d.msg;
    }
}

// A bound text is the value as given, with its length: a NUL inside it is refused, not cut at;
// a text too long for the engine fails with 22001; a marker in the select list takes its value.
TEST(Query, TextParametersAsGiven) {
    conn_t c;
    const std::string tag = "CWS-0101-01";
    const struct {
        const char *name;
        const char *text;
        // A std::string, since several values contain zero bytes that a plain C string could not
        // carry to the driver. Zeros at the very end count as terminators and are accepted; one
        // with other characters after it is refused.
        std::string value;
        const char *state; // null: runs
        rows_t rows;
    } cases[] = {
        {"the tag", "select tag from davavo.pipe where tag = ?", tag, nullptr, {{tag}}},
        {"a NUL and more after the tag",
         "select tag from davavo.pipe where tag = ?",
         tag + std::string("\0xyz", 4),
         "22018",
         {}},
        {"a NUL inside the tag",
         "select tag from davavo.pipe where tag = ?",
         std::string("CWS\0-0101-01", 12),
         "22018",
         {}},
        {"NULs only at the end",
         "select tag from davavo.pipe where tag = ?",
         tag + std::string("\0\0", 2),
         nullptr,
         {{tag}}},
        {"900 characters", "select tag from davavo.pipe where tag = ?", std::string(900, 'x'), nullptr, {}},
        {"901 characters", "select tag from davavo.pipe where tag = ?", std::string(901, 'x'), "22001", {}},
        {"2000 characters", "select tag from davavo.pipe where tag = ?", std::string(2000, 'x'), "22001", {}},
        {"a marker in the select list", "select ? from davavo.pipe where oid = 100", "abc", nullptr, {{"abc"}}},
        {"a marker in the select list and the condition",
         "select ?, tag from davavo.pipe where tag = ?",
         tag,
         nullptr,
         {{tag, tag}}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        stmt_t s(c);
        std::string value = k.value;
        // The exact size and not SQL_NTS, so that the driver sees the zeros inside the value and
        // what follows them.
        SQLLEN len = static_cast<SQLLEN>(value.size());
        const SQLULEN size = value.size() + 1;
        // Both parameters share one value and one length. Texts with a single marker simply do not
        // use the second.
        for (SQLUSMALLINT i = 1; i <= 2; ++i)
            ASSERT_EQ(
                SQLBindParameter(s.h, i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0, value.data(), len, &len),
                SQL_SUCCESS);
        SQLRETURN rc = s.exec(k.text);
        if (k.state) {
            EXPECT_EQ(rc, SQL_ERROR);
            diag_t d = diag_stmt(s.h);
            EXPECT_EQ(d.state, k.state) << d.msg;
            EXPECT_FALSE(d.msg.empty());
            continue;
        }
        ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).state << " " << diag_stmt(s.h).msg;
        SQLSMALLINT n = 0;
        SQLNumResultCols(s.h, &n);
        // An empty list of rows is also an answer here: 900 characters are accepted and match no
        // tag.
        rows_t got;
        while ((rc = SQLFetch(s.h)) == SQL_SUCCESS) {
            got.emplace_back();
            for (int col = 1; col <= n; ++col)
                got.back().push_back(text_of(s.h, col));
        }
        EXPECT_EQ(rc, SQL_NO_DATA_FOUND) << diag_stmt(s.h).msg;
        EXPECT_EQ(got, k.rows);
    }
}

// A CALL binds its constants in the host form of the procedure's parameter types and its
// markers from the application's parameters in order, again at each execution; a NULL constant
// reaches the procedure as NULL.
TEST(Query, CallBindsItsArguments) {
    conn_t c;
    stmt_t s(c);
    // The procedure takes each name followed by its length: '' with 0, 'davavo' with 6, 'pipe'
    // with 4. The escape form, the plain form and a NULL in place of the empty name are all
    // expected to work.
    EXPECT_EQ(rows_of(s, "{call sqltables('',0,'davavo',6,'pipe',4)}"), (rows_t{{"", "davavo", "pipe", "TABLE", ""}}));
    EXPECT_EQ(rows_of(s, "call sqltables('',0,'davavo',6,'systables',9)"),
              (rows_t{{"", "davavo", "systables", "SYSTEM TABLE", ""}}));
    EXPECT_EQ(rows_of(s, "call sqltables(null,0,'davavo',6,'pipe',4)"), (rows_t{{"", "davavo", "pipe", "TABLE", ""}}));
    // Only the markers are numbered, not the arguments: parameter 2 is the third argument, and the
    // constants 0 and 6 stay in the text. The 6 has to match the length of the owner's name bound
    // below.
    ASSERT_EQ(s.prepare("{call sqltables(?,0,?,6,?,?)}"), SQL_SUCCESS) << diag_stmt(s.h).msg;
    char qualifier[8] = "", owner[16] = "davavo", name[16] = "";
    SQLSMALLINT length = 0;
    SQLLEN nts = SQL_NTS;
    ASSERT_EQ(
        SQLBindParameter(s.h, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, qualifier, sizeof qualifier, &nts),
        SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s.h, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, owner, sizeof owner, &nts),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s.h, 3, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 32, 0, name, sizeof name, &nts),
              SQL_SUCCESS);
    ASSERT_EQ(SQLBindParameter(s.h, 4, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &length, 0, nullptr),
              SQL_SUCCESS);
    for (const char *table : {"valve", "nozzle", "syscolumns", "nothing"}) {
        SCOPED_TRACE(table);
        // The name and its length are changed in the bound variables and must be changed together;
        // the next execution reads both from there.
        std::snprintf(name, sizeof name, "%s", table);
        length = static_cast<SQLSMALLINT>(std::strlen(table));
        ASSERT_EQ(SQLExecute(s.h), SQL_SUCCESS) << diag_stmt(s.h).msg;
        SQLRETURN rc = SQLFetch(s.h);
        if (std::strcmp(table, "nothing") == 0) {
            EXPECT_EQ(rc, SQL_NO_DATA_FOUND);
        } else {
            ASSERT_EQ(rc, SQL_SUCCESS) << diag_stmt(s.h).msg;
            EXPECT_EQ(text_of(s.h, 3), table);
            // In this list, the tables whose names begin with "sys" are the catalog's own.
            EXPECT_EQ(text_of(s.h, 4), std::strncmp(table, "sys", 3) == 0 ? "SYSTEM TABLE" : "TABLE");
            EXPECT_EQ(SQLFetch(s.h), SQL_NO_DATA_FOUND);
        }
        ASSERT_EQ(SQLFreeStmt(s.h, SQL_CLOSE), SQL_SUCCESS);
    }
}
