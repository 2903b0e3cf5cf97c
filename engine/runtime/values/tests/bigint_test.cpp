// The BIGINT value class.
#include "engine/runtime/values/tests/value_cases.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Checks BIGINT values through tables of cases that the shared check helpers run, then through
// arithmetic compared with native 128-bit results. Table rows build their operands in lambdas and
// give the expected status and text, so most behaviour is changed by editing a row. The accepted
// range lies strictly inside plus and minus 2^62: P62 - 1 and -P62 + 1 are the extreme values, and
// 2^62 itself overflows although 64 bits could hold it.
constexpr std::int64_t P62 = std::int64_t{1} << 62;

} // namespace

TEST(BigintValue, ConstructionAndSizes) {
    // With one argument the constructor takes just the mode and gives a NULL; with two, the value
    // comes first. The NULL must still have both halves of its pair at zero.
    bigint_t null(0), five(5, 1);
    EXPECT_TRUE(null.is_null());
    EXPECT_EQ(null.value().high, 0);
    EXPECT_EQ(null.value().low, 0);
    EXPECT_FALSE(five.is_null());
    EXPECT_EQ(five.value().to_int64(), 5);
    EXPECT_EQ(five.data_hostsize(), 8);
    EXPECT_EQ(five.data_max_hostsize(), 8);
    EXPECT_EQ(five.precision(), 20);
    EXPECT_EQ(five.scale(), 0);
    EXPECT_FALSE(five.data_attr(0));
    EXPECT_FALSE(five.data_attr(2));
}

TEST(BigintValue, CompareTable) {
    // Each row gives left, right and the expected order. The 17-digit rows would fail if compared
    // as doubles: above 2^53 doubles are 2 apart there, so 12345678901234567 rounds to
    // 12345678901234568 and the two would look equal. The last row fixes that a NULL on the right
    // makes the left one greater.
    const cmp_case_t cases[] = {
        {[] { return BI(3); }, [] { return V("3"); }, 0},
        {[] { return BI(3); }, [] { return C(" 4"); }, -1},
        {[] { return BI(5); }, [] { return V("1e30"); }, -1},
        {[] { return BI(5); }, [] { return V("-1e30"); }, 1}, // beyond the pair: as doubles
        {[] { return BI(-5); }, [] { return S(-5); }, 0},
        {[] { return BI(-5000000000); }, [] { return TI(-128); }, -1},
        {[] { return BI(5000000000); }, [] { return I(2147483647); }, 1},
        {[] { return BI(2); }, [] { return R(2.5f); }, -1},
        {[] { return BI(3); }, [] { return F(2.5); }, 1},
        {[] { return BI(3); }, [] { return F(3.0); }, 0},
        // exact numbers compare exactly, beyond the 53 bits of a double
        {[] { return BI(12345678901234567); }, [] { return N("12345678901234568"); }, -1},
        {[] { return BI(12345678901234567); }, [] { return N("12345678901234567"); }, 0},
        {[] { return BI(5); }, [] { return N("5.5"); }, -1},
        {[] { return BI(-5); }, [] { return N("-5.5"); }, 1},
        {[] { return BI(5); }, [] { return M("4.99"); }, 1},
        {[] { return BI(P62 - 1); }, [] { return BI(-P62 + 1); }, 1},
        {[] { return BI(5); }, [] { return BI(5); }, 0},
        {[] { return BI(-1); }, [] { return BI(0); }, -1},
        {[] { return BI(5); }, [] { return null_of(DT_BIGINT); }, 1},
    };
    check_compares(cases);
    // A BIT has no order against a BIGINT, so compare answers the status itself instead of -1, 0
    // or 1.
    EXPECT_EQ(BI(1)->compare(*BIT(1)), ST_INCONSISTENT);
}

TEST(BigintValue, GetTable) {
    // The number after the host type is the buffer size. 4294967301 is 2^32 + 5, so a conversion
    // that looked at the low half alone would wrongly deliver 5. Text needs room for its
    // terminator: 5000000000 has ten digits and fits in 11 bytes, while 10 bytes get nine
    // asterisks and status 0. In REAL, 16777217 (2^24 + 1) has no exact form and comes out
    // rounded.
    const get_case_t cases[] = {
        {[] { return BI(4294967301); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return BI(-129); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return BI(-128); }, HOST_TINYINT, 1, 0, "-128"},
        {[] { return BI(-32769); }, HOST_SMALLINT, 2, ST_OVERFLOW, nullptr},
        {[] { return BI(32767); }, HOST_SMALLINT, 2, 0, "32767"},
        {[] { return BI(2147483648); }, HOST_INTEGER, 4, ST_OVERFLOW, nullptr},
        {[] { return BI(-5); }, HOST_INTEGER, 4, 0, "-5"},
        {[] { return BI(-2147483648); }, HOST_INTEGER, 4, 0, "-2147483648"},
        {[] { return BI(12345678901234567); }, HOST_NUMERIC, 20, 0, "12345678901234567"},
        {[] { return BI(-P62 + 1); }, HOST_NUMERIC, 20, 0, "-4611686018427387903"},
        {[] { return BI(5); }, HOST_NUMERIC, 19, ST_OVERFLOW, nullptr},
        {[] { return BI(5000000000); }, HOST_TEXT, 11, 0, "5000000000"},
        {[] { return BI(5000000000); }, HOST_TEXT, 10, 0, "*********"},
        {[] { return BI(16777217); }, HOST_REAL, 4, 0, "1.677722E+7"},
        {[] { return BI(9007199254740993); }, HOST_FLOAT, 8, 0, "9.00719925474099E+15"},
        {[] { return BI(-P62 + 1); }, HOST_BIGINT, 8, 0, "-4611686018427387903"},
        {[] { return BI(5); }, HOST_BIGINT, 7, ST_OVERFLOW, nullptr},
        {[] { return BI(1); }, HOST_BIT, 1, ST_INCONSISTENT, nullptr},
    };
    check_gets(cases);
}

// Set operations on a BIGINT holding 42.
TEST(BigintValue, SetTable) {
    // The last column is the value afterwards, so "42" in a failing row means the old value
    // survived. Fractions are cut toward zero: -2.9 gives -2. The FLOAT rows sit on the border:
    // 4611686018427387392 is 2^62 - 512, the largest double below 2^62, and is accepted, while
    // 2^62 is refused.
    const set_case_t cases[] = {
        {DT_BIGINT, HOST_TEXT, "123", 0, "123"},
        {DT_BIGINT, HOST_TEXT, " 1.5e3xyz", 0, "1500"}, // read as far as it is a number
        {DT_BIGINT, HOST_TEXT, "abc", 0, "0"},
        {DT_BIGINT, HOST_TEXT, "-2.9", 0, "-2"},
        {DT_BIGINT, HOST_TEXT, "1e30", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_TEXT, "-4611686018427387904", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_NUMERIC, "12345678901234567", 0, "12345678901234567"},
        {DT_BIGINT, HOST_NUMERIC, "-7.9", 0, "-7"},
        {DT_BIGINT, HOST_NUMERIC, "1e30", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_MONEY, "-12.5", 0, "-12"},
        {DT_BIGINT, HOST_TINYINT, "-5", 0, "-5"},
        {DT_BIGINT, HOST_SMALLINT, "-32768", 0, "-32768"},
        {DT_BIGINT, HOST_INTEGER, "-2147483648", 0, "-2147483648"},
        {DT_BIGINT, HOST_REAL, "2.5", 0, "2"},
        {DT_BIGINT, HOST_FLOAT, "4611686018427387904", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_FLOAT, "4611686018427387392", 0, "4611686018427387392"},
        {DT_BIGINT, HOST_FLOAT, "-4611686018427387904", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_FLOAT, "-1e300", ST_OVERFLOW, "42"},
        {DT_BIGINT, HOST_BIGINT, "-1", 0, "-1"},
        {DT_BIGINT, HOST_BIT, "1", ST_INCONSISTENT, "42"},
    };
    check_sets(cases);
}

TEST(BigintValue, AssignTable) {
    // Assignment is stricter than the set operations above: "1.5" is refused as text, where a set
    // reads " 1.5e3xyz" as 1500. What a failure leaves behind depends on the source: an
    // overflowing FLOAT keeps 42, an overflowing NUMERIC or a bad text leaves NULL.
    const assign_case_t cases[] = {
        {DT_BIGINT, [] { return V("123"); }, 0, "123"},
        {DT_BIGINT, [] { return V("1.5"); }, ST_NUM_STRING, "NULL"},
        {DT_BIGINT, [] { return TI(-5); }, 0, "-5"},
        {DT_BIGINT, [] { return S(-300); }, 0, "-300"},
        {DT_BIGINT, [] { return I(INT32_MIN); }, 0, "-2147483648"},
        {DT_BIGINT, [] { return BI(-P62 + 1); }, 0, "-4611686018427387903"},
        {DT_BIGINT, [] { return R(2.5f); }, 0, "2"},
        {DT_BIGINT, [] { return F(-2.9); }, 0, "-2"},
        {DT_BIGINT, [] { return F(1e19); }, ST_OVERFLOW, "42"},
        {DT_BIGINT, [] { return N("12345678901234567.9"); }, 0, "12345678901234567"},
        {DT_BIGINT, [] { return N("1e30"); }, ST_OVERFLOW, "NULL"},
        {DT_BIGINT, [] { return M("99.99"); }, 0, "99"},
        {DT_BIGINT, [] { return null_of(DT_INTEGER); }, 0, "NULL"},
        {DT_BIGINT, [] { return BIT(1); }, ST_INCONSISTENT, "42"},
    };
    check_assigns(cases);
}

TEST(BigintArith, Table) {
    // Rows also fix the result type: REAL or FLOAT operands give FLOAT, division by an integer
    // gives NUMERIC, and a MONEY operand gives MONEY. The products test the limit from both sides:
    // 3037000500 squared exceeds even 2^63, while 3037000499 times -1518500249 stays about 4.5e9
    // inside -2^62. The rows with 1.0000001e37 just pass FP_LIMIT.
    const arith_case_t cases[] = {
        {[] { return BI(10); }, AR_SUB, [] { return R(2.5f); }, 0, DT_FLOAT, "7.5"},
        {[] { return BI(10); }, AR_ADD, [] { return R(2.5f); }, 0, DT_FLOAT, "12.5"},
        {[] { return BI(5); }, AR_MUL, [] { return F(2.5); }, 0, DT_FLOAT, "12.5"},
        {[] { return BI(1); }, AR_SUB, [] { return F(-1.0000001e37); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return BI(1); }, AR_ADD, [] { return F(1.0000001e37); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return BI(7); }, AR_DIV, [] { return I(2); }, 0, DT_NUMERIC, "3.5"},
        {[] { return BI(-7); }, AR_DIV, [] { return BI(2); }, 0, DT_NUMERIC, "-3.5"},
        {[] { return BI(7); }, AR_DIV, [] { return I(0); }, ST_DIVZERO, DT_NUMERIC, "NULL"},
        {[] { return BI(7); }, AR_DIV, [] { return F(2); }, 0, DT_FLOAT, "3.5"},
        {[] { return BI(P62 - 1); }, AR_ADD, [] { return I(1); }, ST_OVERFLOW, DT_BIGINT, "NULL"},
        {[] { return BI(P62 - 1); }, AR_SUB, [] { return S(-1); }, ST_OVERFLOW, DT_BIGINT, "NULL"},
        {[] { return BI(3037000500); }, AR_MUL, [] { return BI(3037000500); }, ST_OVERFLOW, DT_BIGINT, "NULL"},
        {[] { return BI(3037000499); }, AR_MUL, [] { return I(-1518500249); }, 0, DT_BIGINT, "-4611686013944624251"},
        {[] { return BI(5000000000); }, AR_ADD, [] { return I(-2147483648); }, 0, DT_BIGINT, "2852516352"},
        {[] { return BI(5); }, AR_ADD, [] { return TI(1); }, 0, DT_BIGINT, "6"},
        {[] { return BI(5); }, AR_ADD, [] { return N("0.5"); }, 0, DT_NUMERIC, "5.5"},
        {[] { return BI(12345678901234567); }, AR_ADD, [] { return N("1"); }, 0, DT_NUMERIC, "12345678901234568"},
        {[] { return BI(5); }, AR_SUB, [] { return M("1.25"); }, 0, DT_MONEY, "3.75"},
        {[] { return BI(5); }, AR_ADD, [] { return null_of(DT_BIGINT); }, 0, DT_BIGINT, "NULL"},
        {[] { return BI(5); }, AR_ADD, [] { return V("1"); }, ST_INCONSISTENT, DT_NONE, "99"},
    };
    check_ariths(cases);
}

// Add, subtract and multiply of BIGINT with BIGINT and INTEGER operands, against native
// 128-bit arithmetic: results well inside +-2^62 are exact, results well outside overflow.
TEST(BigintArith, AgainstNativeInt128) {
    std::vector<std::int64_t> values = {0,          1,           -1,      2147483647, -2147483648LL, 2147483648LL,
                                        3037000499, -3037000499, P62 - 1, -P62 + 1,   P62 / 2,       -P62 / 2,
                                        1000000007, -999999937};
    // A fixed seed makes each run use the same operands, so a failure can be repeated.
    std::uint64_t seed = 99;
    for (int i = 0; i < 50; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Converted to signed before the shift so that negative operands occur too. The shift runs
        // from 2 to 62, which keeps magnitudes within 2^61, inside the BIGINT range, and spreads
        // them from tiny to huge.
        values.push_back(static_cast<std::int64_t>(seed) >> (2 + seed % 61));
    }
    // Results within 2^33 of the limit are not judged here: P62 / 2 + P62 / 2 is exactly 2^62 and
    // matches neither branch. Exact border cases belong in the table above.
    constexpr __int128 band = __int128{1} << 33;
    int exact = 0, over = 0;
    for (std::int64_t x : values)
        for (std::int64_t y : values)
            for (bool integer_right : {false, true}) {
                // The INTEGER pass takes only operands that fit 32 bits; 2147483648 would change
                // its value in the cast below.
                if (integer_right && (y < INT32_MIN || y > INT32_MAX))
                    continue;
                value_ptr a = BI(x), b = integer_right ? I(static_cast<std::int32_t>(y)) : BI(y);
                for (int op : {AR_ADD, AR_SUB, AR_MUL}) {
                    // One operand is widened before the operation, so the reference cannot
                    // overflow: operands stay below 2^62, products below 2^124.
                    __int128 want = op == AR_ADD ? __int128{x} + y : op == AR_SUB ? __int128{x} - y : __int128{x} * y;
                    __int128 mag = want < 0 ? -want : want;
                    // A fresh NULL result for each operation, so nothing carries over from the one
                    // before.
                    bigint_t r(0);
                    status_t st = a->data_arith(op, *b, &r);
                    if (mag < (__int128{P62} - band)) {
                        ASSERT_EQ(st, 0) << x << " op" << op << " " << y;
                        ASSERT_EQ(r.value().to_int64(), static_cast<std::int64_t>(want));
                        ++exact;
                    } else if (mag > (__int128{P62} + band)) {
                        ASSERT_EQ(st, ST_OVERFLOW) << x << " op" << op << " " << y;
                        ASSERT_TRUE(r.is_null());
                        ++over;
                    }
                }
            }
    // Guards against a loop that skips its checks unnoticed: 64 values in pairs with three
    // operations give 12288 BIGINT cases, so both counts should pass these floors easily.
    EXPECT_GT(exact, 3000);
    EXPECT_GT(over, 300);
}

TEST(BigintValue, DupAndPrint) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    // Copies made with use_new false come from the current heap, so one must be set before
    // data_dup runs.
    hm_set_hdl(&heap);
    for (auto &v : {BI(5000000000), BI(-P62 + 1), null_of(DT_BIGINT)})
        for (bool use_new : {true, false}) {
            value_ptr copy(v->data_dup(use_new));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->is_heap(), !use_new);
            EXPECT_EQ(text_of(*copy), text_of(*v));
        }
    // Unset while the heap still exists, as the pointer would otherwise outlive this local; the
    // copies are already gone, each released at the end of its loop pass.
    hm_set_hdl(nullptr);
    log_capture_t log;
    BI(5000000000)->print();
    null_of(DT_BIGINT)->print();
    // print adds no separator or line end, so the two outputs run together.
    EXPECT_EQ(log.trace(), "5000000000NULL");
}
