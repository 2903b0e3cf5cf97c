// The TINYINT, SMALLINT and INTEGER value classes.
#include "engine/runtime/values/tests/value_cases.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The value of an integer receiver as text, or "NULL".
std::string state(const data_t &v) { return text_of(v); }

} // namespace

// The INTEGER constructor reports a status, the SMALLINT one does not, so for the latter NULL is
// the only trace of an overflow. Reading is lenient: leading blanks are skipped, reading stops at
// the first character that does not belong to the number, and text without digits gives 0. The
// INTEGER range is symmetric, so -2147483648 is refused, while SMALLINT does accept -32768.
TEST(IntegerValue, TextConstructors) {
    struct {
        const char *text;
        status_t status;
        const char *value;
    } integer_cases[] = {
        {"2147483647", 0, "2147483647"},
        {"-2147483647", 0, "-2147483647"},
        {"-2147483648", ST_OVERFLOW, "NULL"},
        {"9999999999", ST_OVERFLOW, "NULL"},
        {"4294967297", ST_OVERFLOW, "NULL"}, // would wrap to 1 in 32 bits
        {"99999999999999999999999", ST_OVERFLOW, "NULL"},
        {"  -12abc", 0, "-12"},
        {"+5", 0, "5"},
        {"abc", 0, "0"},
        {"", 0, "0"},
    };
    for (auto &c : integer_cases) {
        status_t st = 0;
        integer_t v(c.text, &st, 0);
        EXPECT_EQ(st, c.status) << c.text;
        EXPECT_EQ(state(v), c.value) << c.text;
    }
    struct {
        const char *text;
        const char *value;
    } smallint_cases[] = {
        {"32767", "32767"}, {"-32768", "-32768"}, {"32768", "NULL"}, {"65537", "NULL"}, {" 12 ", "12"}, {"x", "0"},
    };
    // 65537 is 2^16 + 1 and would turn into 1 if only its low 16 bits were kept; it has to become
    // NULL like 32768.
    for (auto &c : smallint_cases) {
        smallint_t v(c.text, 0);
        EXPECT_EQ(state(v), c.value) << c.text;
    }
}

TEST(IntegerValue, ConstructionModesAndSizes) {
    // With one argument the constructor makes a NULL, not the number 0. A value needs the
    // two-argument form used below, and mixing them up compiles without complaint.
    integer_t i(0);
    EXPECT_TRUE(i.is_null());
    EXPECT_EQ(i.flags(), DF_NULL | DF_OWNED);
    integer_t j(7, 3);
    // The second argument, 3, leaves no mark in the flags: only ownership is set, and the NULL
    // flag is gone because a value was given.
    EXPECT_EQ(j.flags(), DF_OWNED);
    struct {
        value_ptr v;
        // TINYINT reports the size and precision of a SMALLINT, 2 bytes and 5 digits, although its
        // values run from -128 to 127 and its own host form takes 1 byte. A buffer sized by
        // data_hostsize() is thus larger than HOST_TINYINT needs.
        dtype_id type;
        int host, max, prec;
    } cases[] = {{I(1), DT_INTEGER, 4, 4, 10}, {S(1), DT_SMALLINT, 2, 2, 5}, {TI(1), DT_TINYINT, 2, 2, 5}};
    for (auto &c : cases) {
        EXPECT_EQ(c.v->type(), c.type);
        EXPECT_EQ(c.v->data_hostsize(), c.host);
        EXPECT_EQ(c.v->data_max_hostsize(), c.max);
        EXPECT_EQ(c.v->precision(), c.prec);
        EXPECT_EQ(c.v->scale(), 0);
        EXPECT_FALSE(c.v->data_attr(0));
        EXPECT_FALSE(c.v->data_attr(1));
        EXPECT_TRUE(c.v->is_new());
    }
}

// compare() of an integer receiver with every type it meets: the sign of the answer.
TEST(IntegerValue, CompareTable) {
    // Each row gives the receiver, the operand and the expected sign. Subtracting would go wrong
    // in the first row: 2147483647 - (-1) wraps to a negative number in 32 bits and would reverse
    // the order. Text is read differently per receiver. INTEGER reads it as an integer, so 12.5
    // fails and 13 answers -1; SMALLINT and TINYINT read it as a double, so 13 against 12.5
    // answers 1.
    const cmp_case_t cases[] = {
        // INTEGER
        {[] { return I(2147483647); }, [] { return I(-1); }, 1}, // no wrap of a difference
        {[] { return I(-2147483647); }, [] { return I(2147483647); }, -1},
        {[] { return I(5); }, [] { return I(5); }, 0},
        {[] { return I(5); }, [] { return V("5"); }, 0},
        {[] { return I(5); }, [] { return C(" 7"); }, -1},
        {[] { return I(5); }, [] { return V("abc"); }, -1},   // conversion failure
        {[] { return I(13); }, [] { return V("12.5"); }, -1}, // read as integer: fails
        {[] { return I(5); }, [] { return TI(5); }, 0},
        {[] { return I(-200); }, [] { return TI(-128); }, -1},
        {[] { return I(40000); }, [] { return S(32767); }, 1},
        {[] { return I(2); }, [] { return R(2.5f); }, -1},
        {[] { return I(3); }, [] { return F(2.5); }, 1},
        {[] { return I(2147483647); }, [] { return F(2147483647.5); }, -1},
        {[] { return I(7); }, [] { return N("7.0"); }, 0},
        {[] { return I(7); }, [] { return N("6.999"); }, 1},
        {[] { return I(7); }, [] { return M("7.01"); }, -1},
        {[] { return I(5); }, [] { return BI(5000000000); }, -1},
        {[] { return I(-5); }, [] { return BI(-5); }, 0},
        {[] { return I(INT32_MIN); }, [] { return BI(INT32_MIN); }, 0},
        {[] { return I(1); }, [] { return BIT(1); }, 0},
        {[] { return I(2); }, [] { return BIT(1); }, 1},
        // SMALLINT
        {[] { return S(13); }, [] { return V("12.5"); }, 1}, // read as double
        {[] { return S(5); }, [] { return V("abc"); }, -1},
        {[] { return S(-32768); }, [] { return S(32767); }, -1},
        {[] { return S(5); }, [] { return I(5); }, 0},
        {[] { return S(5); }, [] { return I(70000); }, -1},
        {[] { return S(100); }, [] { return TI(100); }, 0},
        {[] { return S(3); }, [] { return R(3.0f); }, 0},
        {[] { return S(3); }, [] { return N("3.01"); }, -1},
        {[] { return S(-1); }, [] { return BI(-1); }, 0},
        {[] { return S(0); }, [] { return BIT(1); }, -1},
        // TINYINT
        {[] { return TI(127); }, [] { return TI(-128); }, 1},
        {[] { return TI(-5); }, [] { return S(-5); }, 0},
        {[] { return TI(1); }, [] { return I(2147483647); }, -1},
        {[] { return TI(5); }, [] { return V("4.5"); }, 1},
        {[] { return TI(5); }, [] { return V("x"); }, -1},
        {[] { return TI(5); }, [] { return F(5.0); }, 0},
        {[] { return TI(5); }, [] { return M("4.99"); }, 1},
        {[] { return TI(5); }, [] { return BI(5); }, 0},
        {[] { return TI(1); }, [] { return BIT(1); }, 0},
        // NULL sorts first
        {[] { return I(5); }, [] { return null_of(DT_SMALLINT); }, 1},
        {[] { return null_of(DT_TINYINT); }, [] { return I(5); }, -1},
    };
    // An answer of -1 may mean a smaller receiver or text that failed to convert, and the sign
    // alone does not tell which. Integers are widened for REAL, FLOAT, NUMERIC and MONEY operands,
    // so 2 is below 2.5 and 7 is above 6.999 instead of being equal after truncation.
    check_compares(cases);
    // A DATE has no order against an integer, and the status is returned in place of the sign.
    // Callers that look only at the sign would misread it.
    EXPECT_EQ(I(5)->compare(*D(2020, 1, 1)), ST_INCONSISTENT);
}

// compare() between TINYINT, SMALLINT and INTEGER over each type's limits, negatives and
// neighbours: the order of the values themselves, as their conversions to double give it too,
// and NULL first.
TEST(IntegerValue, CompareBetweenIntegerTypes) {
    // One integer type with a maker and the values to try. The makers narrow with a cast, so each
    // list may hold only numbers its type can represent; the lists must also stay in ascending
    // order, because the NULL checks take the first and last entries as the extremes.
    struct kind_t {
        dtype_id type;
        value_ptr (*make)(std::int64_t);
        std::vector<std::int64_t> values;
    };
    // Each wider type also lists the neighbours of the narrower type's limits, such as 127 and 128
    // for SMALLINT or 32767 and 32768 for INTEGER. A comparison that narrowed an operand would
    // fail there: 128 cut to 8 bits becomes -128, and 65536 cut to 16 bits becomes 0.
    const kind_t kinds[] = {
        {DT_TINYINT,
         [](std::int64_t v) { return TI(static_cast<std::int8_t>(v)); },
         {-128, -127, -1, 0, 1, 99, 100, 101, 126, 127}},
        {DT_SMALLINT,
         [](std::int64_t v) { return S(static_cast<std::int16_t>(v)); },
         {-32768, -32767, -129, -128, -1, 0, 1, 99, 100, 127, 128, 255, 256, 32766, 32767}},
        {DT_INTEGER,
         [](std::int64_t v) { return I(static_cast<std::int32_t>(v)); },
         {INT32_MIN, -2147483647, -32769, -32768, -129, -128, -1, 0, 1, 100, 127, 128, 32767, 32768, 65535, 65536,
          2147483646, 2147483647}},
    };
    // A double holds each 32-bit integer exactly, so this second route must give the same order as
    // the integers themselves. It also checks get_double() for all three classes.
    auto converted = [](const data_t &a, const data_t &b) { // both through their double forms
        double x = 0, y = 0;
        EXPECT_EQ(a.get_double(&x, sizeof x), ST_OK);
        EXPECT_EQ(b.get_double(&y, sizeof y), ST_OK);
        return x < y ? -1 : x > y ? 1 : 0;
    };
    // Both loops run over all three types, so each pair of types is met in both orders. The 43
    // listed values give 1849 comparisons.
    for (const kind_t &ka : kinds)
        for (const kind_t &kb : kinds) {
            for (std::int64_t x : ka.values)
                for (std::int64_t y : kb.values) {
                    // The expectations do not stop the loop, and this trace is what names the
                    // types and numbers in a failure message.
                    SCOPED_TRACE(testing::Message() << ka.type << ":" << x << " vs " << kb.type << ":" << y);
                    value_ptr a = ka.make(x), b = kb.make(y);
                    const int expected = x < y ? -1 : x > y ? 1 : 0;
                    EXPECT_EQ(a->compare(*b), expected);
                    EXPECT_EQ(converted(*a, *b), expected);
                }
            SCOPED_TRACE(testing::Message() << ka.type << " vs " << kb.type << " with NULL");
            value_ptr na = null_of(ka.type), nb = null_of(kb.type);
            // The extremes make the rule strict: even the smallest value of a type must rank above
            // NULL, and NULL must rank below the largest. Two NULLs of different types compare as
            // equal.
            value_ptr low = ka.make(ka.values.front()), high = kb.make(kb.values.back());
            EXPECT_EQ(na->compare(*nb), 0);
            EXPECT_EQ(na->compare(*high), -1);
            EXPECT_EQ(low->compare(*nb), 1);
        }
}

TEST(IntegerValue, GetTable) {
    // Columns are the source, the host form, the buffer size, the status and the resulting text.
    // Narrowing is checked: 300 cut to 8 bits would read as 44, so it is an overflow instead. A
    // BIT takes only 0 and 1, and neither 2 nor -1 is turned into a 1. Size errors, such as 3
    // bytes for an INTEGER or 19 for a NUMERIC, give the same overflow status as range errors.
    const get_case_t cases[] = {
        {[] { return I(300); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return S(300); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return S(-128); }, HOST_TINYINT, 1, 0, "-128"},
        {[] { return I(70000); }, HOST_SMALLINT, 2, ST_OVERFLOW, nullptr},
        {[] { return I(-32768); }, HOST_SMALLINT, 2, 0, "-32768"},
        {[] { return TI(-128); }, HOST_SMALLINT, 2, 0, "-128"},
        {[] { return I(INT32_MIN); }, HOST_INTEGER, 4, 0, "-2147483648"},
        {[] { return S(-300); }, HOST_INTEGER, 4, 0, "-300"},
        {[] { return I(5); }, HOST_INTEGER, 3, ST_OVERFLOW, nullptr},
        {[] { return I(16777217); }, HOST_REAL, 4, 0, "1.677722E+7"},
        {[] { return I(16777217); }, HOST_FLOAT, 8, 0, "16777217"},
        {[] { return TI(-7); }, HOST_FLOAT, 8, 0, "-7"},
        {[] { return I(-123456); }, HOST_NUMERIC, 20, 0, "-123456"},
        {[] { return TI(99); }, HOST_NUMERIC, 20, 0, "99"},
        {[] { return I(5); }, HOST_NUMERIC, 19, ST_OVERFLOW, nullptr},
        {[] { return I(123456); }, HOST_TEXT, 7, 0, "123456"},
        {[] { return I(123456); }, HOST_TEXT, 6, 0, "*****"},
        {[] { return TI(65); }, HOST_TEXT, 3, 0, "65"},
        {[] { return S(-32768); }, HOST_TEXT, 7, 0, "-32768"},
        {[] { return I(1); }, HOST_BIT, 1, 0, "1"},
        {[] { return S(0); }, HOST_BIT, 1, 0, "0"},
        {[] { return I(2); }, HOST_BIT, 1, ST_OVERFLOW, nullptr},
        {[] { return TI(-1); }, HOST_BIT, 1, ST_OVERFLOW, nullptr},
        {[] { return I(2147483647); }, HOST_BIGINT, 8, 0, "2147483647"},
        {[] { return I(5); }, HOST_BIGINT, 7, ST_OVERFLOW, nullptr},
        {[] { return I(5); }, HOST_DATE, 4, ST_INCONSISTENT, nullptr},
        {[] { return I(5); }, HOST_BINARY, 20, ST_INCONSISTENT, nullptr},
    };
    // Text that does not fit is not an error. 123456 needs 7 bytes with its terminating zero; in 6
    // bytes the result is five asterisks and status 0, so a caller has to size the buffer
    // beforehand or look at the text. Going to REAL loses digits without an error too: 16777217 is
    // 2^24 + 1 and comes back rounded, while FLOAT keeps it.
    check_gets(cases);
}

// A negative number to the BIGINT host form writes both words, whatever the buffer held.
TEST(IntegerValue, BigintFormWritesBothWords) {
    for (auto &v : {TI(-5), S(-5), I(-5)}) {
        // Both words start with nonzero garbage, so a conversion that wrote only the first word
        // would leave the second one behind and fail the checks below.
        std::int32_t words[2] = {0x12345678, 0x7ABCDEF0};
        ASSERT_EQ(v->get_bigint(words, sizeof words), 0);
        int64_pair_t p;
        p.from_host(words);
        EXPECT_EQ(p.to_int64(), -5);
        // The host form is not a plain 64-bit two's complement number, where one word of -5 would
        // be -1. The small negative number sits with its sign in the first word and the second
        // stays 0, and from_host() must read that back as -5.
        EXPECT_EQ(words[1], 0);
        EXPECT_EQ(words[0], -5);
    }
}

// Set operations through host_to_data on a receiver holding 42: the status and the value after.
TEST(IntegerValue, SetTable) {
    // Whether INTEGER takes -2147483648 depends on the source form: INTEGER, REAL and BIGINT input
    // may carry it, while TEXT, NUMERIC and FLOAT input stop at -2147483647. The moment of
    // truncation differs as well. NUMERIC -2147483647.9 is cut to -2147483647 and accepted, but
    // the same number as FLOAT is refused, because there the fraction still counts against the
    // limit.
    const set_case_t cases[] = {
        {DT_INTEGER, HOST_TEXT, "2147483647", 0, "2147483647"},
        {DT_INTEGER, HOST_TEXT, "-2147483648", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_TEXT, "9999999999", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_TEXT, "12.5", ST_NUM_STRING, "42"},
        {DT_INTEGER, HOST_TEXT, " -17 ", 0, "-17"},
        {DT_INTEGER, HOST_NUMERIC, "-2147483648", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_NUMERIC, "-2147483647.9", 0, "-2147483647"},
        {DT_INTEGER, HOST_NUMERIC, "123456789012", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_NUMERIC, "-7.9", 0, "-7"},
        {DT_INTEGER, HOST_TINYINT, "-5", 0, "-5"},
        {DT_INTEGER, HOST_SMALLINT, "-300", 0, "-300"},
        {DT_INTEGER, HOST_INTEGER, "-2147483648", 0, "-2147483648"},
        {DT_INTEGER, HOST_REAL, "2147483648", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_REAL, "-2147483648", 0, "-2147483648"},
        {DT_INTEGER, HOST_FLOAT, "2147483647.5", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_FLOAT, "-2147483647.9", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_FLOAT, "-2147483646.9", 0, "-2147483646"},
        {DT_INTEGER, HOST_FLOAT, "-2147483648", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_BIGINT, "2147483648", ST_OVERFLOW, "42"},
        {DT_INTEGER, HOST_BIGINT, "-2147483648", 0, "-2147483648"},
        {DT_INTEGER, HOST_BIT, "1", 0, "1"},
        {DT_SMALLINT, HOST_TEXT, "32768", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_TEXT, "-32768", 0, "-32768"},
        {DT_SMALLINT, HOST_NUMERIC, "70000.9", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_NUMERIC, "-32768.9", 0, "-32768"},
        {DT_SMALLINT, HOST_INTEGER, "32768", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_INTEGER, "-32768", 0, "-32768"},
        {DT_SMALLINT, HOST_REAL, "32767.5", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_REAL, "-32768", 0, "-32768"},
        {DT_SMALLINT, HOST_FLOAT, "-32768.5", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_FLOAT, "32766.9", 0, "32766"},
        {DT_SMALLINT, HOST_BIGINT, "-1", 0, "-1"},
        {DT_SMALLINT, HOST_BIGINT, "32768", ST_OVERFLOW, "42"},
        {DT_SMALLINT, HOST_TINYINT, "-128", 0, "-128"},
        {DT_SMALLINT, HOST_BIT, "0", 0, "0"},
        {DT_TINYINT, HOST_SMALLINT, "200", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_SMALLINT, "127", 0, "127"},
        {DT_TINYINT, HOST_TEXT, "128", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_TEXT, "-128", 0, "-128"},
        {DT_TINYINT, HOST_INTEGER, "-129", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_REAL, "127.9", 0, "127"},
        {DT_TINYINT, HOST_FLOAT, "-128.9", 0, "-128"},
        {DT_TINYINT, HOST_FLOAT, "128", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_FLOAT, "-129", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_NUMERIC, "127.5", 0, "127"},
        {DT_TINYINT, HOST_NUMERIC, "70000.9", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_BIGINT, "-1", 0, "-1"},
        {DT_TINYINT, HOST_BIGINT, "4294967301", ST_OVERFLOW, "42"},
        {DT_TINYINT, HOST_BIT, "1", 0, "1"},
        {DT_INTEGER, HOST_DATE, "2020-01-01", ST_INCONSISTENT, "42"},
    };
    // The narrower types follow the same pattern with their own limits. SMALLINT refuses -32768.5
    // from FLOAT yet takes -32768.9 from NUMERIC, while TINYINT truncates first even from FLOAT,
    // so -128.9 gives -128. The BIGINT 4294967301 is 2^32 + 5 and would pass as 5 if only its low
    // 32 bits were looked at. In each refused row the receiver keeps its 42.
    check_sets(cases);
}

TEST(IntegerValue, SetClearsNullAndFailureKeepsIt) {
    // Built with one argument, so it starts as NULL; the successful set below has to clear that
    // state as well as store the 7.
    integer_t v(0);
    std::int32_t big = 7;
    EXPECT_EQ(v.set_integer(&big, 4), 0);
    EXPECT_FALSE(v.is_null());
    smallint_t s(0);
    // NaN is neither below a minimum nor above a maximum, so a range check that asks only those
    // two questions would let it through to an undefined cast. It must be refused, and the NULL
    // receivers must stay NULL.
    double nan = __builtin_nan("");
    EXPECT_EQ(s.set_double(&nan, 8), ST_OVERFLOW);
    EXPECT_TRUE(s.is_null());
    integer_t i(0);
    EXPECT_EQ(i.set_double(&nan, 8), ST_OVERFLOW);
    EXPECT_TRUE(i.is_null());
}

// Assignment to a receiver holding 42: the status and the value after ("NULL" when the
// source's conversion failed).
TEST(IntegerValue, AssignTable) {
    // What a failure leaves behind depends on where it occurs. Text that is no integer, or a
    // BIGINT out of range, makes the receiver NULL, whereas most other overflows keep the 42. This
    // differs from SetTable, where the same BIGINT overflow keeps the old value. Code that goes on
    // after a failed assignment can therefore not count on either state.
    const assign_case_t cases[] = {
        {DT_INTEGER, [] { return V("123"); }, 0, "123"},
        {DT_INTEGER, [] { return C(" -9"); }, 0, "-9"},
        {DT_INTEGER, [] { return V("12.5"); }, ST_NUM_STRING, "NULL"},
        {DT_INTEGER, [] { return V("-2147483648"); }, ST_OVERFLOW, "42"},
        {DT_INTEGER, [] { return TI(-5); }, 0, "-5"},
        {DT_INTEGER, [] { return S(-300); }, 0, "-300"},
        {DT_INTEGER, [] { return I(INT32_MIN); }, 0, "-2147483648"},
        {DT_INTEGER, [] { return R(2147483648.0f); }, ST_OVERFLOW, "42"},
        {DT_INTEGER, [] { return R(-2147483648.0f); }, 0, "-2147483648"},
        {DT_INTEGER, [] { return F(2147483647.5); }, ST_OVERFLOW, "42"},
        {DT_INTEGER, [] { return F(-3.9); }, 0, "-3"},
        {DT_INTEGER, [] { return N("2147483647.4"); }, ST_OVERFLOW, "42"},
        {DT_INTEGER, [] { return N("-2147483647"); }, 0, "-2147483647"},
        {DT_INTEGER, [] { return N("-2147483648"); }, ST_OVERFLOW, "42"},
        {DT_INTEGER, [] { return M("12.34"); }, 0, "12"},
        {DT_INTEGER, [] { return BI(5000000000); }, ST_OVERFLOW, "NULL"},
        {DT_INTEGER, [] { return BI(-7); }, 0, "-7"},
        {DT_INTEGER, [] { return BIT(1); }, 0, "1"},
        {DT_INTEGER, [] { return null_of(DT_FLOAT); }, 0, "NULL"},
        {DT_INTEGER, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, "42"},
        {DT_SMALLINT, [] { return V("70000.9"); }, ST_OVERFLOW, "42"},
        {DT_SMALLINT, [] { return V("-12.7"); }, 0, "-12"},
        {DT_SMALLINT, [] { return F(70000.9); }, ST_OVERFLOW, "42"},
        {DT_SMALLINT, [] { return F(-32768.5); }, ST_OVERFLOW, "42"},
        {DT_SMALLINT, [] { return F(-32768.0); }, 0, "-32768"},
        {DT_SMALLINT, [] { return R(32767.0f); }, 0, "32767"},
        {DT_SMALLINT, [] { return I(32768); }, ST_OVERFLOW, "42"},
        {DT_SMALLINT, [] { return S(-32768); }, 0, "-32768"},
        {DT_SMALLINT, [] { return TI(-128); }, 0, "-128"},
        {DT_SMALLINT, [] { return N("-12.7"); }, 0, "-12"},
        {DT_SMALLINT, [] { return M("32767.99"); }, ST_OVERFLOW, "42"},
        {DT_SMALLINT, [] { return M("-32767.99"); }, 0, "-32767"},
        {DT_SMALLINT, [] { return BI(-1); }, 0, "-1"},
        {DT_SMALLINT, [] { return BI(32768); }, ST_OVERFLOW, "NULL"},
        {DT_SMALLINT, [] { return BIT(0); }, 0, "0"},
        {DT_TINYINT, [] { return F(127.9); }, 0, "127"},
        {DT_TINYINT, [] { return F(-128.9); }, 0, "-128"},
        {DT_TINYINT, [] { return F(128.0); }, ST_OVERFLOW, "42"},
        {DT_TINYINT, [] { return F(-129.0); }, ST_OVERFLOW, "42"},
        {DT_TINYINT, [] { return S(200); }, ST_OVERFLOW, "42"},
        {DT_TINYINT, [] { return I(-128); }, 0, "-128"},
        {DT_TINYINT, [] { return I(128); }, ST_OVERFLOW, "42"},
        {DT_TINYINT, [] { return TI(-1); }, 0, "-1"},
        {DT_TINYINT, [] { return BI(300); }, ST_OVERFLOW, "NULL"},
        {DT_TINYINT, [] { return N("-128.99"); }, 0, "-128"},
        {DT_TINYINT, [] { return V("x"); }, ST_NUM_STRING, "NULL"},
        {DT_TINYINT, [] { return V("99.5"); }, 0, "99"},
        {DT_TINYINT, [] { return BIT(1); }, 0, "1"},
    };
    // INTEGER refuses the text 12.5, while SMALLINT and TINYINT truncate text with a fraction:
    // -12.7 gives -12 and 99.5 gives 99. For INTEGER and SMALLINT a fraction beyond the upper
    // limit already overflows, as with 2147483647.4 and 32767.99, but TINYINT takes 127.9 as 127.
    // A NULL source succeeds and passes its NULL on, whatever its type.
    check_assigns(cases);
}

// data_arith of an integer left operand: the status, the result type and the result ("99"
// is the result's earlier value, left untouched).
TEST(IntegerArith, Table) {
    // Sums, differences and products of integer classes are INTEGER even for two TINYINTs, so
    // 32767 + 32767 is no overflow. The result is bounded by 2147483647 on both sides: -1073741824
    // twice gives -2147483648 and is refused. 46341 * 46340 is 2147441940 and fits, 46341 * 46341
    // is 2147488281 and does not. Division gives a NUMERIC, which is why 7 / 2 is 3.5 and not 3.
    const arith_case_t cases[] = {
        {[] { return I(2147483647); }, AR_ADD, [] { return I(1); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(2147483646); }, AR_ADD, [] { return I(1); }, 0, DT_INTEGER, "2147483647"},
        {[] { return I(1500000000); }, AR_ADD, [] { return I(1500000000); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(-1073741824); }, AR_ADD, [] { return I(-1073741824); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(-2147483647); }, AR_ADD, [] { return I(2147483647); }, 0, DT_INTEGER, "0"},
        {[] { return I(2147483647); }, AR_SUB, [] { return I(-1); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(-5); }, AR_SUB, [] { return I(-2147483647); }, 0, DT_INTEGER, "2147483642"},
        {[] { return I(65536); }, AR_MUL, [] { return I(32768); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(0); }, AR_MUL, [] { return I(2147483647); }, 0, DT_INTEGER, "0"},
        {[] { return I(-46341); }, AR_MUL, [] { return I(46340); }, 0, DT_INTEGER, "-2147441940"},
        {[] { return I(46341); }, AR_MUL, [] { return I(46341); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return I(7); }, AR_DIV, [] { return I(2); }, 0, DT_NUMERIC, "3.5"},
        {[] { return I(-7); }, AR_DIV, [] { return S(4); }, 0, DT_NUMERIC, "-1.75"},
        {[] { return I(7); }, AR_DIV, [] { return I(0); }, ST_DIVZERO, DT_NUMERIC, "NULL"},
        {[] { return S(32767); }, AR_ADD, [] { return S(32767); }, 0, DT_INTEGER, "65534"},
        {[] { return S(-32768); }, AR_MUL, [] { return S(-32768); }, 0, DT_INTEGER, "1073741824"},
        {[] { return TI(-128); }, AR_SUB, [] { return TI(127); }, 0, DT_INTEGER, "-255"},
        {[] { return TI(1); }, AR_ADD, [] { return I(16777216); }, 0, DT_INTEGER, "16777217"},
        {[] { return TI(100); }, AR_MUL, [] { return I(100000000); }, ST_OVERFLOW, DT_INTEGER, "NULL"},
        {[] { return TI(-2); }, AR_MUL, [] { return I(1073741823); }, 0, DT_INTEGER, "-2147483646"},
        {[] { return TI(7); }, AR_DIV, [] { return TI(2); }, 0, DT_NUMERIC, "3.5"},
        // floating operands
        {[] { return I(5); }, AR_ADD, [] { return F(2.5); }, 0, DT_FLOAT, "7.5"},
        {[] { return I(1); }, AR_ADD, [] { return F(1.0000001e37); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return I(1); }, AR_ADD, [] { return F(1e37); }, 0, DT_FLOAT, "1E+37"},
        {[] { return I(-1); }, AR_ADD, [] { return F(2e37); }, 0, DT_FLOAT, "2E+37"},
        {[] { return I(0); }, AR_SUB, [] { return F(1e37); }, 0, DT_FLOAT, "-1E+37"},
        {[] { return I(1); }, AR_SUB, [] { return F(-1.0000001e37); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return I(1); }, AR_SUB, [] { return F(1e37); }, 0, DT_FLOAT, "-1E+37"},
        {[] { return I(3); }, AR_MUL, [] { return F(4e36); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return I(2); }, AR_MUL, [] { return F(4e36); }, 0, DT_FLOAT, "8E+36"},
        {[] { return I(0); }, AR_MUL, [] { return F(-1e300); }, 0, DT_FLOAT, "0"},
        {[] { return I(7); }, AR_DIV, [] { return F(2); }, 0, DT_FLOAT, "3.5"},
        {[] { return I(7); }, AR_DIV, [] { return F(0); }, ST_DIVZERO, DT_FLOAT, "NULL"},
        {[] { return S(5); }, AR_DIV, [] { return R(0); }, ST_DIVZERO, DT_FLOAT, "99"},
        {[] { return S(5); }, AR_DIV, [] { return F(2); }, 0, DT_FLOAT, "2.5"},
        {[] { return TI(5); }, AR_DIV, [] { return F(-0.0); }, ST_DIVZERO, DT_FLOAT, "99"},
        {[] { return TI(5); }, AR_ADD, [] { return R(2.5f); }, 0, DT_FLOAT, "7.5"},
        {[] { return TI(1); }, AR_ADD, [] { return F(1.0000001e37); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return TI(3); }, AR_MUL, [] { return F(4e36); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return S(2); }, AR_DIV, [] { return F(1e-320); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        // BIGINT operands
        {[] { return I(5); }, AR_ADD, [] { return BI(5000000000); }, 0, DT_BIGINT, "5000000005"},
        {[] { return I(2147483647); }, AR_MUL, [] { return BI(2147483647); }, 0, DT_BIGINT, "4611686014132420609"},
        {[] { return I(1); }, AR_ADD, [] { return BI(4611686018427387903); }, ST_OVERFLOW, DT_BIGINT, "NULL"},
        {[] { return I(-3); }, AR_MUL, [] { return BI(2000000000000000000); }, ST_OVERFLOW, DT_BIGINT, "NULL"},
        {[] { return S(-3); }, AR_SUB, [] { return BI(-3000000000); }, 0, DT_BIGINT, "2999999997"},
        {[] { return TI(7); }, AR_DIV, [] { return BI(2); }, 0, DT_NUMERIC, "3.5"},
        // exact operands
        {[] { return I(5); }, AR_ADD, [] { return N("0.25"); }, 0, DT_NUMERIC, "5.25"},
        {[] { return I(5); }, AR_MUL, [] { return M("1.5"); }, 0, DT_MONEY, "7.5"},
        {[] { return S(1); }, AR_DIV, [] { return N("0"); }, ST_DIVZERO, DT_NUMERIC, "NULL"},
        {[] { return TI(-1); }, AR_SUB, [] { return N("0.001"); }, 0, DT_NUMERIC, "-1.001"},
        // types without a numeric form, refused pairs and NULL
        {[] { return I(5); }, AR_ADD, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_DATE, "NULL"},
        {[] { return TI(5); }, AR_SUB, [] { return TM(1, 2, 3); }, ST_INCONSISTENT, DT_DATE, "NULL"},
        {[] { return TI(5); }, AR_ADD, [] { return D(2019, 12, 30); }, 0, DT_DATE, "01/04/2020"}, // days
        {[] { return TI(-1); }, AR_ADD, [] { return D(2020, 3, 1); }, 0, DT_DATE, "02/29/2020"},
        {[] { return TI(5); }, AR_SUB, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_DATE, "NULL"},
        {[] { return S(5); }, AR_ADD, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_DATE, "NULL"},
        {[] { return TI(5); }, AR_ADD, [] { return TM(1, 2, 3); }, ST_INCONSISTENT, DT_DATE, "NULL"},
        {[] { return I(5); }, AR_ADD, [] { return V("1"); }, ST_INCONSISTENT, DT_NONE, "99"},
        {[] { return I(5); }, AR_MUL, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_NONE, "99"},
        {[] { return I(5); }, AR_ADD, [] { return null_of(DT_INTEGER); }, 0, DT_INTEGER, "NULL"},
        {[] { return null_of(DT_SMALLINT); }, AR_DIV, [] { return F(0); }, 0, DT_FLOAT, "NULL"},
    };
    // With a FLOAT operand the 1e37 limit applies to sums of equal sign, so -1 + 2e37 passes. A
    // zero FLOAT divisor makes the result NULL for an INTEGER receiver but leaves it at 99 for
    // SMALLINT and TINYINT. BIGINT results must stay below 2^62: 1 + 4611686018427387903 is
    // exactly that and fails. A TINYINT added to a DATE counts days, which SMALLINT is refused. A
    // NULL operand wins over a zero divisor and gives NULL with status 0.
    check_ariths(cases);
}

// Direct calls of an operation with an operand the result-type table does not pair: -20008.
TEST(IntegerArith, UnpairedOperandDirectly) {
    value_ptr r = make_result(DT_INTEGER);
    for (auto &a : {I(1), S(1), TI(1)}) {
        // Calling the operation directly goes past data_arith() and its choice of result type, so
        // each class has to refuse such an operand by itself.
        EXPECT_EQ(a->add(*V("1"), r.get()), ST_INCONSISTENT);
        // Division is used with the DATE because addition would not be refused for all three: a
        // TINYINT plus a DATE is a valid pair in the table above.
        EXPECT_EQ(a->divide(*D(2020, 1, 1), r.get()), ST_INCONSISTENT);
    }
    // A NULL operand in a direct call gives a NULL result as well.
    integer_t null_int(0);
    // Gives the result a value first, so that the NULL seen afterwards must come from divide().
    // The length 2 covers the digit and the terminating zero.
    r->host_to_data("3", HOST_TEXT, 2);
    EXPECT_EQ(null_int.divide(*I(2), r.get()), 0);
    EXPECT_TRUE(r->is_null());
}

// Add, subtract and multiply of every pair of integer classes against native 64-bit
// arithmetic and the +-2147483647 bound of the INTEGER result.
TEST(IntegerArith, AgainstNativeInt64) {
    // The numbers surround the places where results cross the bound: 46340 and 46341 around the
    // square root of 2147483647, and 1073741823 and 1073741824 around its half. INT32_MIN is a
    // valid operand although it is not a valid result.
    std::vector<std::int64_t> values = {
        0,     1,     -1,         2,          127,         -128,       255,        32767,       -32768,   46340,
        46341, 65536, 1073741823, 1073741824, -1073741824, 2147483646, 2147483647, -2147483647, INT32_MIN};
    // Fixed, so each run tests the same operands and a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        // Shifting by 0 to 30 bits spreads the numbers over all magnitudes. Without it nearly all
        // would be huge, almost every product would overflow, and few would fit the narrower
        // types.
        values.push_back(static_cast<std::int32_t>(seed) >> (seed % 31));
    }
    auto make = [](dtype_id t, std::int64_t v) -> value_ptr {
        if (t == DT_TINYINT)
            return TI(static_cast<std::int8_t>(v));
        if (t == DT_SMALLINT)
            return S(static_cast<std::int16_t>(v));
        return I(static_cast<std::int32_t>(v));
    };
    // Has to filter before make() is called, because make() narrows with a cast: 255 as a TINYINT
    // would become -1, and the expected result would be calculated from a different operand.
    auto fits = [](dtype_id t, std::int64_t v) {
        return t == DT_TINYINT ? v >= -128 && v <= 127 : t == DT_SMALLINT ? v >= -32768 && v <= 32767 : true;
    };
    const dtype_id types[] = {DT_TINYINT, DT_SMALLINT, DT_INTEGER};
    int checked = 0;
    for (dtype_id ta : types)
        for (dtype_id tb : types)
            for (std::int64_t x : values)
                for (std::int64_t y : values) {
                    if (!fits(ta, x) || !fits(tb, y))
                        continue;
                    value_ptr a = make(ta, x), b = make(tb, y);
                    // Division is left out because its result is a NUMERIC, which neither the
                    // integer receiver nor the 64-bit reference below can represent.
                    for (int op : {AR_ADD, AR_SUB, AR_MUL}) {
                        // The reference cannot overflow itself: the largest product, INT32_MIN
                        // times INT32_MIN, is 2^62 and fits in 64 bits.
                        std::int64_t want = op == AR_ADD ? x + y : op == AR_SUB ? x - y : x * y;
                        // The lower bound is -2147483647, not INT32_MIN. Even INT32_MIN + 0 is
                        // therefore expected to overflow, although the sum would fit in 32 bits.
                        bool over = want > 2147483647 || want < -2147483647;
                        // A new result for each operation, so neither a value nor a NULL can carry
                        // over from the one before.
                        integer_t r(0);
                        status_t st = a->data_arith(op, *b, &r);
                        ASSERT_EQ(st, over ? ST_OVERFLOW : 0) << x << " op" << op << " " << y;
                        if (over)
                            ASSERT_TRUE(r.is_null());
                        else
                            ASSERT_EQ(r.value(), want) << x << " op" << op << " " << y;
                        ++checked;
                    }
                }
    // Protects against a filter that skips too much, which would let the test pass with little
    // checked. The 79 values as INTEGER pairs alone give 6241 pairs and 18723 operations.
    EXPECT_GT(checked, 10000);
}

TEST(IntegerValue, DupAndPrint) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    // Makes the local heap the current one, which data_dup(false) needs for its allocation. It has
    // to stay in place until the last heap copy is released.
    hm_set_hdl(&heap);
    for (auto &v : {I(-2147483647), S(-32768), TI(65), null_of(DT_INTEGER), null_of(DT_TINYINT)}) {
        for (bool use_new : {true, false}) {
            // Takes ownership of either kind of copy and releases it at the end of the pass, while
            // the heap is still set. The flags checked below record where the copy lives, and
            // exactly one of the two must be true.
            value_ptr copy(v->data_dup(use_new));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->type(), v->type());
            EXPECT_EQ(copy->is_new(), use_new);
            EXPECT_EQ(copy->is_heap(), !use_new);
            EXPECT_EQ(text_of(*copy), text_of(*v));
        }
    }
    // The heap is a local object, so the handle is cleared here to keep later allocations from
    // reaching it after the test ends.
    hm_set_hdl(nullptr);

    log_capture_t log;
    // 65 is also the character code of A, so this shows that a TINYINT is printed as a number and
    // not as a character. The bars written between the calls keep the three outputs apart in the
    // one captured trace.
    TI(65)->print();
    elog_trace() << "|";
    null_of(DT_SMALLINT)->print();
    elog_trace() << "|";
    I(-7)->print();
    EXPECT_EQ(log.trace(), "65|NULL|-7");
}
