// The C-type converters, the type mapping and the binding checks.
#include "odbc/api/ctype.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The converter is looked up again at every call instead of being kept, so the helpers below still
// work once ctype_registry_clear has run in the last test. The status is checked with EXPECT
// because GoogleTest's ASSERT macros cannot be used in a function that returns a value.
const ctype_conv_t *conv(int sql) {
    const ctype_conv_t *c = nullptr;
    EXPECT_EQ(ctype_conv_lookup(sql, &c), 0) << sql;
    return c;
}

// One host value and the result of reading it into a C buffer.
struct out_t {
    int rc;
    // No test expects -99, so a converter that reports success without setting the length or the
    // next offset shows up as a mismatch.
    SQLLEN len = -99;
    SQLLEN next = -99;
    std::vector<unsigned char> buf;
};

// T is deduced from the host value itself: an int32 passes length 4, and the record of the binary
// test, an array of 14 bytes, passes 14 without naming a size.
template <class T>
out_t read(int sql, int host, const T &value, int c_type, SQLLEN buf_len, SQLLEN offset = 0, int length = sizeof(T),
           int indicator = 0) {
    out_t r;
    // The converter is told of buf_len bytes only; the 16 that follow are a guard, checked by the
    // loop below. Bytes inside the buffer also stay 0xEE until they are written, which is how the
    // NULL test sees that nothing was stored.
    r.buf.assign(static_cast<std::size_t>(buf_len) + 16, 0xEE);
    ctype_host_t in{host, length, indicator, &value};
    r.rc = conv(sql)->host_to_c(in, {c_type, r.buf.data(), buf_len, offset}, &r.len, &r.next);
    for (std::size_t i = static_cast<std::size_t>(buf_len); i < r.buf.size(); ++i)
        EXPECT_EQ(r.buf[i], 0xEE) << "written past the buffer at " << i;
    return r;
}

out_t read_text(int sql, const std::string &text, int c_type, SQLLEN buf_len, SQLLEN offset = 0) {
    std::vector<char> host(text.begin(), text.end());
    // The terminator is part of the host value and counted in its length: "abc" goes in as 4
    // bytes, although the lengths reported back leave it out.
    host.push_back(0);
    out_t r;
    r.buf.assign(static_cast<std::size_t>(buf_len) + 16, 0xEE);
    ctype_host_t in{HOST_TEXT, static_cast<int>(host.size()), 0, host.data()};
    r.rc = conv(sql)->host_to_c(in, {c_type, r.buf.data(), buf_len, offset}, &r.len, &r.next);
    for (std::size_t i = static_cast<std::size_t>(buf_len); i < r.buf.size(); ++i)
        EXPECT_EQ(r.buf[i], 0xEE) << "written past the buffer at " << i;
    return r;
}

// Reads up to the first zero byte. The buffer starts as 0xEE and not as zeros, so this suits only
// results to which the converter has written a terminator.
std::string str(const out_t &r) { return reinterpret_cast<const char *>(r.buf.data()); }

template <class T>
T as(const out_t &r) {
    T v;
    std::memcpy(&v, r.buf.data(), sizeof v);
    return v;
}

// One C value written into a host buffer.
struct in_t {
    int rc;
    int total = -1;
    bool is_null = false;
    std::vector<unsigned char> target;
};

in_t write(int sql, int c_type, const void *buf, const SQLLEN *len, int capacity, int offset = 0,
           std::vector<unsigned char> start = {}) {
    in_t r;
    r.target = start;
    // start holds what earlier pieces left in the target, and resize fills only the bytes after it
    // with 0xEE. It must not be longer than capacity, or its own bytes would stand in the guard
    // and fail the check below.
    r.target.resize(static_cast<std::size_t>(capacity) + 16, 0xEE);
    r.rc = conv(sql)->c_to_host({c_type, buf, len}, capacity, offset, r.target.data(), &r.total, &r.is_null);
    for (std::size_t i = static_cast<std::size_t>(capacity); i < r.target.size(); ++i)
        EXPECT_EQ(r.target[i], 0xEE) << "written past the target at " << i;
    return r;
}

} // namespace

TEST(CtypeMapping, HostAndSqlTypes) {
    // Host codes 2 and 8 give the same SQL type, so a host code cannot be recovered from the SQL
    // type alone.
    const struct {
        int host, sql;
    } results[] = {{1, SQL_CHAR},    {2, SQL_NUMERIC},      {8, SQL_NUMERIC},        {3, SQL_SMALLINT},
                   {4, SQL_INTEGER}, {5, SQL_REAL},         {6, SQL_FLOAT},          {7, SQL_DATE},
                   {9, SQL_TIME},    {10, SQL_TIMESTAMP},   {11, SQL_TINYINT},       {12, SQL_BINARY},
                   {13, SQL_BIT},    {14, SQL_LONGVARCHAR}, {15, SQL_LONGVARBINARY}, {16, SQL_BIGINT}};
    for (auto c : results) {
        int sql = 0;
        EXPECT_EQ(ctype_sql_of_host(c.host, &sql), 0);
        EXPECT_EQ(sql, c.sql) << c.host;
    }
    int out = 0;
    // 17 is one past the highest host code of the table. The three types mapped back below do not
    // occur in the table either: SQL_VARCHAR, SQL_DOUBLE and SQL_VARBINARY each fold into a host
    // type that comes back as another SQL type.
    EXPECT_EQ(ctype_sql_of_host(17, &out), -20008);
    EXPECT_EQ(ctype_host_of_sql(SQL_VARCHAR, &out), 0);
    EXPECT_EQ(out, HOST_TEXT);
    EXPECT_EQ(ctype_host_of_sql(SQL_DOUBLE, &out), 0);
    EXPECT_EQ(out, HOST_FLOAT);
    EXPECT_EQ(ctype_host_of_sql(SQL_VARBINARY, &out), 0);
    EXPECT_EQ(out, HOST_BINARY);
    EXPECT_EQ(ctype_host_of_sql(0, &out), -20008);
    EXPECT_STREQ(ctype_type_name(SQL_DOUBLE), "FLOAT");
    EXPECT_STREQ(ctype_type_name(SQL_LONGVARCHAR), "LVARCHAR");
    EXPECT_STREQ(ctype_type_name(99), "    ");
}

TEST(CtypeAttributes, ByType) {
    // The host length of a text counts its terminator, so 11 bytes are a column of 10 characters,
    // while the precision stays at 11.
    EXPECT_EQ(ctype_col_def(SQL_CHAR, 11), 10);
    EXPECT_EQ(ctype_col_precision(SQL_CHAR, 11), 11);
    EXPECT_EQ(ctype_col_def(SQL_TIMESTAMP, 10), 23);
    EXPECT_EQ(ctype_col_def(SQL_BIGINT, 8), 0);
    EXPECT_EQ(ctype_col_scale(SQL_NUMERIC), 4);
    // For these two types the answer is not the host length passed in: 20 comes back as 34 and as
    // 900.
    EXPECT_EQ(ctype_col_length(SQL_NUMERIC, 20), 34);
    EXPECT_EQ(ctype_col_length(SQL_LONGVARBINARY, 20), 900);
    EXPECT_EQ(ctype_display_size(HOST_NUMERIC, 20), 22);
    // Two hex digits for each host byte: 908 * 2 = 1816.
    EXPECT_EQ(ctype_display_size(HOST_BINARY, 908), 1816);
    EXPECT_EQ(ctype_display_size(0, 4), -20008);
}

TEST(CtypeChecks, PairsOfParameterTypes) {
    // Two kinds of refusal are told apart: -25 for two known types without a conversion between
    // them, and -20008 for a code that is itself unknown, on the SQL side (0, 13, -8) or on the C
    // side (42).
    const struct {
        int c, sql, answer;
    } cases[] = {
        {SQL_C_LONG, SQL_DATE, -25},
        {SQL_C_TIME, SQL_DATE, -25},
        {SQL_C_TIMESTAMP, SQL_DATE, 0},
        {SQL_C_BINARY, SQL_TIME, 0},
        {SQL_C_DATE, SQL_TIMESTAMP, 0},
        {SQL_C_DOUBLE, SQL_TIMESTAMP, -25},
        {SQL_C_DOUBLE, SQL_VARBINARY, -25},
        {SQL_C_CHAR, SQL_LONGVARBINARY, 0},
        {SQL_C_DATE, SQL_INTEGER, -25},
        {SQL_C_SLONG, SQL_SMALLINT, 0},
        {SQL_C_TIMESTAMP, SQL_CHAR, 0},
        {SQL_C_TIMESTAMP, SQL_LONGVARCHAR, 0},
        {SQL_C_CHAR, 0, -20008},
        {SQL_C_CHAR, 13, -20008},
        {SQL_C_CHAR, -8, -20008},
        {42, SQL_CHAR, -20008},
    };
    for (auto c : cases)
        EXPECT_EQ(ctype_check_pair(c.c, c.sql), c.answer) << c.c << " " << c.sql;
    EXPECT_EQ(ctype_check_c(SQL_C_UTINYINT), 0);
    EXPECT_EQ(ctype_check_c(SQL_C_SBIGINT), -56);
    // 23 is the length of a timestamp's full text, "2003-04-05 06:07:08:250"; 15 would end inside
    // the time.
    EXPECT_EQ(ctype_check_precision(SQL_TIMESTAMP, 15), -59);
    EXPECT_EQ(ctype_check_precision(SQL_TIMESTAMP, 23), 0);
    EXPECT_EQ(ctype_check_precision(SQL_CHAR, 1), 0);
    EXPECT_EQ(ctype_check_scale(SQL_TIMESTAMP, 4), -60);
    EXPECT_EQ(ctype_check_scale(SQL_BIT, 1), -60);
    EXPECT_EQ(ctype_check_scale(SQL_NUMERIC, 9), 0);
}

TEST(CtypeCheckParam, HostTypesLengthsAndRefusals) {
    std::int32_t n = 7;
    SQLLEN nts = SQL_NTS, null_data = SQL_NULL_DATA;
    const char *text = "hello";
    // The length is that of the value in host form. "hello" takes 6 bytes with its terminator,
    // whether SQL_NTS or no length is given, and a long sent to a character column takes 12,
    // enough for "-2147483648" and a terminator. convert is false where the C form can be used as
    // it is.
    const struct {
        int sql, c;
        const void *buf;
        const SQLLEN *len;
        int rc, host, length;
        bool convert, is_null;
    } cases[] = {
        {SQL_CHAR, SQL_C_CHAR, text, &nts, 0, HOST_TEXT, 6, false, false},
        {SQL_VARCHAR, SQL_C_LONG, &n, nullptr, 0, HOST_TEXT, 12, true, false},
        {SQL_VARCHAR, SQL_C_DEFAULT, text, nullptr, 0, HOST_TEXT, 6, false, false},
        {SQL_INTEGER, SQL_C_SLONG, &n, nullptr, 0, HOST_INTEGER, 4, false, false},
        {SQL_INTEGER, SQL_C_CHAR, text, &null_data, 0, HOST_INTEGER, 4, true, true},
        {SQL_SMALLINT, SQL_C_SLONG, &n, nullptr, -20008, 0, 0, false, false},
        {SQL_BIT, SQL_C_UTINYINT, &n, nullptr, -20008, 0, 0, false, false},
        {SQL_NUMERIC, SQL_C_DATE, &n, nullptr, -25, 0, 0, false, false},
        {SQL_DATE, SQL_C_LONG, &n, nullptr, -25, 0, 0, false, false},
        {SQL_TIMESTAMP, SQL_C_CHAR, text, nullptr, 0, HOST_TIMESTAMP, 10, true, false},
        {SQL_VARBINARY, SQL_C_BINARY, text, &nts, 0, HOST_BINARY, 908, false, false},
    };
    for (const auto &c : cases) {
        ctype_check_t out;
        int rc = conv(c.sql)->check_param({c.c, c.buf, c.len}, &out);
        EXPECT_EQ(rc, c.rc) << c.sql << " " << c.c;
        // On a refusal only the code is compared; the host type and length in those rows are
        // placeholders.
        if (rc != 0)
            continue;
        EXPECT_EQ(out.host_type, c.host) << c.sql << " " << c.c;
        EXPECT_EQ(out.length, c.length) << c.sql << " " << c.c;
        EXPECT_EQ(out.convert, c.convert) << c.sql << " " << c.c;
        EXPECT_EQ(out.is_null, c.is_null) << c.sql << " " << c.c;
    }
    // One character more than the 900 a text parameter may have.
    std::string big(901, 'x');
    ctype_check_t out;
    EXPECT_EQ(conv(SQL_CHAR)->check_param({SQL_C_CHAR, big.c_str(), &nts}, &out), -57); // 22001
}

TEST(CtypeToHost, NumbersAreCheckedAgainstTheirTarget) {
    // 3000000000 fits 32 unsigned bits but lies above 2147483647, the largest INTEGER, so the same
    // value is refused for INTEGER and accepted for BIGINT.
    std::uint32_t big = 3000000000u;
    std::int32_t n = -5;
    double huge = 1e300;
    in_t r = write(SQL_INTEGER, SQL_C_ULONG, &big, nullptr, 4);
    EXPECT_EQ(r.rc, -53); // not wrapped to a negative number
    r = write(SQL_BIGINT, SQL_C_ULONG, &big, nullptr, 8);
    ASSERT_EQ(r.rc, 0);
    int64_pair_t pair;
    pair.from_host(r.target.data());
    EXPECT_EQ(pair.to_int64(), 3000000000LL);
    r = write(SQL_SMALLINT, SQL_C_LONG, &n, nullptr, 2);
    ASSERT_EQ(r.rc, 0);
    std::int16_t s;
    std::memcpy(&s, r.target.data(), 2);
    EXPECT_EQ(s, -5);
    EXPECT_EQ(write(SQL_REAL, SQL_C_DOUBLE, &huge, nullptr, 4).rc, -53);
    // The given length ends the text before its third digit. Without a length the text runs to its
    // terminator, and 999 is beyond a one-byte target.
    SQLLEN two = 2;
    EXPECT_EQ(write(SQL_TINYINT, SQL_C_CHAR, "999", &two, 1).rc, 0); // "99" fits
    EXPECT_EQ(write(SQL_TINYINT, SQL_C_CHAR, "999", nullptr, 1).rc, -53);
    EXPECT_EQ(write(SQL_INTEGER, SQL_C_CHAR, "abc", nullptr, 4).rc, -20008);
    EXPECT_EQ(write(SQL_INTEGER, SQL_C_LONG, &n, nullptr, 4, 1).rc, -53); // a second piece
    SQLLEN null_data = SQL_NULL_DATA;
    r = write(SQL_INTEGER, SQL_C_LONG, &n, &null_data, 4);
    EXPECT_EQ(r.rc, 0);
    EXPECT_TRUE(r.is_null);
    // A NULL is reported through is_null alone; the target keeps its old bytes.
    EXPECT_EQ(r.target[0], 0xEE);
}

TEST(CtypeToHost, TextPiecesAppendUpTo900Characters) {
    std::string piece(300, 'a');
    SQLLEN len = 300;
    std::vector<unsigned char> acc;
    int offset = 0;
    for (int i = 0; i < 3; ++i) {
        // The capacity of 901 is 900 characters and a terminator. Each round passes the total of
        // the round before as its offset (0, 300, 600) together with the text gathered so far,
        // because write starts every call from a new target.
        in_t r = write(SQL_LONGVARCHAR, SQL_C_CHAR, piece.c_str(), &len, 901, offset, acc);
        ASSERT_EQ(r.rc, 0) << i;
        offset = r.total;
        acc.assign(r.target.begin(), r.target.begin() + 901);
    }
    EXPECT_EQ(offset, 900);
    // A length of 900 shows that the second and third pieces overwrote the terminators left at 300
    // and 600.
    EXPECT_EQ(std::strlen(reinterpret_cast<const char *>(acc.data())), 900u);
    SQLLEN one = 1;
    EXPECT_EQ(write(SQL_LONGVARCHAR, SQL_C_CHAR, "b", &one, 901, 900, acc).rc, -57);
    EXPECT_EQ(write(SQL_CHAR, SQL_C_CHAR, "abcdef", nullptr, 4).rc, -57); // the target's own size
    double d = 2.5;
    in_t r = write(SQL_VARCHAR, SQL_C_DOUBLE, &d, nullptr, 23);
    ASSERT_EQ(r.rc, 0);
    EXPECT_STREQ(reinterpret_cast<const char *>(r.target.data()), "2.5");
}

TEST(CtypeToHost, DateAndTimeStructuresMapFieldByField) {
    DATE_STRUCT d{2024, 2, 29};
    in_t r = write(SQL_TIMESTAMP, SQL_C_DATE, &d, nullptr, 10);
    ASSERT_EQ(r.rc, 0);
    tstamp_rec_t s;
    std::memcpy(&s, r.target.data(), sizeof s);
    EXPECT_EQ(s.date.year, 2024);
    EXPECT_EQ(s.date.day, 29);
    // A date alone gets midnight as its time. In the other direction a time alone gets a date of
    // zeros, unlike the read of a TIME column into a C timestamp, which fills in a date.
    EXPECT_EQ(s.time.hour, 0);
    TIME_STRUCT t{13, 14, 15};
    r = write(SQL_TIMESTAMP, SQL_C_TIME, &t, nullptr, 10);
    ASSERT_EQ(r.rc, 0);
    std::memcpy(&s, r.target.data(), sizeof s);
    EXPECT_EQ(s.date.year, 0);
    EXPECT_EQ(s.time.minute, 14);
    // The C fraction counts billionths of a second, the host record milliseconds: 789000000 /
    // 1000000 = 789.
    TIMESTAMP_STRUCT ts{2001, 2, 3, 4, 5, 6, 789000000};
    r = write(SQL_TIME, SQL_C_TIMESTAMP, &ts, nullptr, 6);
    ASSERT_EQ(r.rc, 0);
    time_rec_t tm;
    std::memcpy(&tm, r.target.data(), sizeof tm);
    EXPECT_EQ(tm.second, 6);
    EXPECT_EQ(tm.msec, 789); // the fraction's milliseconds
    EXPECT_EQ(write(SQL_DATE, SQL_C_CHAR, "2/29/2024", nullptr, 4).rc, 0);
}

TEST(CtypeToC, CharacterColumnsInPieces) {
    std::string text(300, 'x');
    // The odd letter falls into the second piece, so a piece delivered twice or skipped would
    // change the joined text.
    text[150] = 'y';
    SQLLEN offset = 0;
    const int expect[] = {-2, -2, 0};
    std::string got;
    for (int rc : expect) {
        // A buffer of 101 takes 100 characters and a terminator, so the offsets run 0, 100, 200
        // and the reported lengths 300, 200, 100. The third piece fits exactly and answers 0, not
        // -2.
        out_t r = read_text(SQL_CHAR, text, SQL_C_CHAR, 101, offset);
        ASSERT_EQ(r.rc, rc);
        EXPECT_EQ(r.len, 300 - offset);
        got += str(r);
        offset = r.next;
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(offset, 300);

    EXPECT_EQ(read_text(SQL_CHAR, "2", SQL_C_BIT, 1).rc, -53);
    EXPECT_EQ(as<std::uint8_t>(read_text(SQL_CHAR, "1", SQL_C_BIT, 1)), 1);
    out_t n = read_text(SQL_CHAR, " 42", SQL_C_SLONG, 4);
    ASSERT_EQ(n.rc, 0);
    EXPECT_EQ(as<std::int32_t>(n), 42);
    // 70000 is above 32767 and -1 below 0: both are numbers out of range and answer -53. Text that
    // is no number answers -20008.
    EXPECT_EQ(read_text(SQL_CHAR, "70000", SQL_C_SHORT, 2).rc, -53);
    EXPECT_EQ(read_text(SQL_CHAR, "-1", SQL_C_USHORT, 2).rc, -53);
    EXPECT_EQ(read_text(SQL_CHAR, "abc", SQL_C_LONG, 4).rc, -20008);
    out_t b = read_text(SQL_CHAR, "0a0B", SQL_C_BINARY, 8);
    ASSERT_EQ(b.rc, 0);
    EXPECT_EQ(b.len, 2);
    EXPECT_EQ(b.buf[0], 0x0a);
    EXPECT_EQ(b.buf[1], 0x0b);
    // With no room at all the value counts as cut: -2 and the full length. The guard begins at the
    // buffer's first byte here, so even a terminator would be noticed.
    out_t zero = read_text(SQL_CHAR, "abc", SQL_C_CHAR, 0);
    EXPECT_EQ(zero.rc, -2);
    EXPECT_EQ(zero.len, 3);
}

TEST(CtypeToC, NumericColumns) {
    std::int32_t n = 123456;
    EXPECT_EQ(read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_BINARY, 2).rc, -53);
    out_t bin = read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_BINARY, 4);
    ASSERT_EQ(bin.rc, 0);
    EXPECT_EQ(as<std::int32_t>(bin), n);
    EXPECT_EQ(read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_SHORT, 2).rc, -53);
    out_t text = read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_CHAR, 7);
    ASSERT_EQ(text.rc, 0);
    EXPECT_EQ(str(text), "123456");
    EXPECT_EQ(text.len, 6);
    // Unlike text, a number is not cut to fit: "123456" needs 7 bytes with its terminator, and 6
    // are refused.
    EXPECT_EQ(read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_CHAR, 6).rc, -53);
    EXPECT_EQ(read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_DATE, 6).rc, -25);
    out_t dflt = read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_DEFAULT, 4);
    ASSERT_EQ(dflt.rc, 0);
    EXPECT_EQ(as<std::int32_t>(dflt), n);
    double big = 1e300;
    EXPECT_EQ(read(SQL_FLOAT, HOST_FLOAT, big, SQL_C_FLOAT, 4).rc, -53);
    std::int32_t minus = -1;
    EXPECT_EQ(read(SQL_INTEGER, HOST_INTEGER, minus, SQL_C_ULONG, 4).rc, -53);
    // The last argument is the host indicator; -1 makes the value NULL, whatever the data holds.
    out_t null = read(SQL_INTEGER, HOST_INTEGER, n, SQL_C_LONG, 4, 0, 4, -1);
    EXPECT_EQ(null.rc, 0);
    EXPECT_EQ(null.len, SQL_NULL_DATA);
    EXPECT_EQ(null.buf[0], 0xEE);
}

TEST(CtypeToC, DateTimeAndTimestampColumns) {
    tstamp_rec_t s{{2003, 4, 5}, {6, 7, 8, 0, 250}};
    // 20 bytes hold the 19 characters up to the seconds, so only the milliseconds are lost and -2
    // is enough. With 19 bytes the seconds themselves would be cut, which is refused with -53.
    out_t text = read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_CHAR, 20);
    EXPECT_EQ(text.rc, -2);
    EXPECT_EQ(str(text), "2003-04-05 06:07:08");
    EXPECT_EQ(text.len, 23); // the length of the whole text
    out_t whole = read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_CHAR, 24);
    EXPECT_EQ(whole.rc, 0);
    EXPECT_EQ(str(whole), "2003-04-05 06:07:08:250");
    EXPECT_EQ(read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_CHAR, 19).rc, -53);
    out_t ts = read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_TIMESTAMP, 16);
    ASSERT_EQ(ts.rc, 0);
    EXPECT_EQ(as<TIMESTAMP_STRUCT>(ts).fraction, 250000000u); // billionths of a second
    // The date fits, but the time 06:07:08 is dropped, hence the answer for a cut value.
    EXPECT_EQ(read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_DATE, 6).rc, -2);
    EXPECT_EQ(read(SQL_TIMESTAMP, HOST_TIMESTAMP, s, SQL_C_LONG, 4).rc, -25);

    time_rec_t t{13, 14, 15, 0, 0};
    out_t tt = read(SQL_TIME, HOST_TIME, t, SQL_C_TIMESTAMP, 16);
    ASSERT_EQ(tt.rc, 0);
    TIMESTAMP_STRUCT got = as<TIMESTAMP_STRUCT>(tt);
    // The column holds no date; the converter supplies 1994-08-13.
    EXPECT_EQ(got.year, 1994);
    EXPECT_EQ(got.month, 8);
    EXPECT_EQ(got.day, 13);
    EXPECT_EQ(got.hour, 13);
    out_t tc = read(SQL_TIME, HOST_TIME, t, SQL_C_CHAR, 9);
    EXPECT_EQ(str(tc), "13:14:15");
    EXPECT_EQ(read(SQL_TIME, HOST_TIME, t, SQL_C_CHAR, 8).rc, -53);
    EXPECT_EQ(read(SQL_TIME, HOST_TIME, t, SQL_C_DATE, 6).rc, -25);

    date_rec_t d{1999, 12, 31};
    out_t dc = read(SQL_DATE, HOST_DATE, d, SQL_C_CHAR, 11);
    EXPECT_EQ(str(dc), "1999-12-31");
    EXPECT_EQ(dc.len, 10);
    EXPECT_EQ(read(SQL_DATE, HOST_DATE, d, SQL_C_CHAR, 10).rc, -53);
    EXPECT_EQ(read(SQL_DATE, HOST_DATE, d, SQL_C_TIME, 6).rc, -25);
}

TEST(CtypeToC, BinaryColumnsFillTheBufferInPieces) {
    // A binary host value begins with a 4-byte count of the bytes that follow it.
    unsigned char record[4 + 10];
    std::int32_t count = 10;
    std::memcpy(record, &count, 4);
    for (int i = 0; i < 10; ++i)
        record[4 + i] = static_cast<unsigned char>(i + 1);
    std::vector<unsigned char> got;
    SQLLEN offset = 0;
    const int expect[] = {-2, -2, 0};
    for (int rc : expect) {
        out_t r = read(SQL_BINARY, HOST_BINARY, record, SQL_C_BINARY, 4, offset);
        ASSERT_EQ(r.rc, rc);
        EXPECT_EQ(r.len, 10 - offset);
        // len is what remained before this read (10, 6, 2), not what was copied, so the last piece
        // takes 2 bytes and the others the full 4.
        got.insert(got.end(), r.buf.begin(), r.buf.begin() + (r.len < 4 ? r.len : 4));
        offset = r.next;
    }
    ASSERT_EQ(got.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(got[i], i + 1);
    // Only whole bytes are turned into hex: 8 characters of room, less the terminator, hold three
    // pairs and leave one place unused. len counts digits (2 * 10), while next counts bytes of the
    // value.
    out_t hex = read(SQL_BINARY, HOST_BINARY, record, SQL_C_CHAR, 8);
    EXPECT_EQ(hex.rc, -2);
    EXPECT_EQ(str(hex), "010203");
    EXPECT_EQ(hex.len, 20);
    EXPECT_EQ(hex.next, 3);
    EXPECT_EQ(read(SQL_BINARY, HOST_BINARY, record, SQL_C_LONG, 4).rc, -25);
}

TEST(CtypeRegistry, NineteenConvertersMadeOnFirstUseAndAgainAfterClearing) {
    const int types[] = {1, 12, 3, 2, 5, 4, 7, 6, 8, 9, 10, 11, -1, -7, -6, -5, -2, -3, -4};
    for (int t : types)
        EXPECT_EQ(conv(t)->sql_type(), t);
    const ctype_conv_t *c = nullptr;
    EXPECT_EQ(ctype_conv_lookup(0, &c), -20008);
    // The pointers obtained before this call are not used again; conv asks the registry for a new
    // converter.
    ctype_registry_clear();
    EXPECT_EQ(conv(SQL_INTEGER)->sql_type(), SQL_INTEGER);
}
