// The REAL and FLOAT value classes.
#include "engine/runtime/values/tests/value_cases.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// Feeds the rows where a value is no number. Conversions to integer and REAL forms refuse it as an
// overflow, and compare() answers 1 on either side of it, so such a value has no consistent place
// in an order.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// 2 to the power 62, the first magnitude the BIGINT form refuses. Doubles just below it lie 512
// apart, so P62 - 512 is the nearest smaller double and the largest that GetTable can expect to
// pass.
constexpr double P62 = 4611686018427387904.0;

} // namespace

// These constructors return no status, so the outcome has to be read from the value: text beyond
// the type's range leaves NULL, and text that is no number gives 0. The two types part between
// 1e37 and the double limit, where 2e37 is NULL as a REAL and 2E+37 as a FLOAT.
TEST(FloatValue, TextConstructors) {
    struct {
        const char *text;
        const char *real, *flt;
    } cases[] = {
        {"3.5", "3.5", "3.5"},       {"1e37", "1E+37", "1E+37"}, {"-1e37", "-1E+37", "-1E+37"},
        {"2e37", "NULL", "2E+37"},                              // a REAL cannot hold it: NULL, not a silent 0
        {"-3e38", "NULL", "-3E+38"}, {"1e999", "NULL", "NULL"}, // nor can a FLOAT
        {"abc", "0", "0"},
    };
    for (auto &c : cases) {
        real_t r(c.text, 0);
        dbl_t d(c.text, 0);
        EXPECT_EQ(text_of(r), c.real) << c.text;
        EXPECT_EQ(text_of(d), c.flt) << c.text;
    }
    // The overflow the REAL constructor cannot report shows wherever the text is read with a
    // status.
    real_t r(0);
    // The length 5 is the four characters and the terminating zero. The receiver starts as NULL,
    // and a refused set leaves it as it was, which is what the last check relies on.
    EXPECT_EQ(r.host_to_data("2e37", HOST_TEXT, 5), ST_OVERFLOW);
    EXPECT_EQ(r.data_assign(*V("2e37")), ST_OVERFLOW);
    EXPECT_TRUE(r.is_null());
}

TEST(FloatValue, Sizes) {
    struct {
        value_ptr v;
        dtype_id type;
        int size;
    } cases[] = {{R(1), DT_REAL, 4}, {F(1), DT_FLOAT, 8}};
    // Host size and maximum host size agree because both types have a fixed width. Precision is 15
    // for both, the decimal digits a double is sure to keep, so it cannot be used to tell a REAL
    // from a FLOAT.
    for (auto &c : cases) {
        EXPECT_EQ(c.v->type(), c.type);
        EXPECT_EQ(c.v->data_hostsize(), c.size);
        EXPECT_EQ(c.v->data_max_hostsize(), c.size);
        EXPECT_EQ(c.v->precision(), 15);
        EXPECT_EQ(c.v->scale(), 0);
        EXPECT_FALSE(c.v->data_attr(0));
        EXPECT_FALSE(c.v->data_attr(3));
    }
}

TEST(FloatValue, CompareTable) {
    // Each row gives the receiver, the operand and the expected sign. Operands are compared in
    // binary: 0.1f widens to about 0.10000000149 and is larger than 0.1, while 0.5 is exact in
    // both widths and equal. The NUMERIC 1.0000000000000001 becomes the double 1, since the next
    // double above 1 is about 2.2e-16 away. Text that fails to convert answers -1, the same as a
    // smaller receiver.
    const cmp_case_t cases[] = {
        {[] { return R(0.1f); }, [] { return F(0.1); }, 1}, // the single value is the larger
        {[] { return F(0.1); }, [] { return R(0.1f); }, -1},
        {[] { return R(0.5f); }, [] { return F(0.5); }, 0},
        {[] { return R(2.5f); }, [] { return V("2.5"); }, 0},
        {[] { return F(2.5); }, [] { return C("2.4"); }, 1},
        {[] { return R(1); }, [] { return V("abc"); }, -1}, // conversion failure
        {[] { return F(1); }, [] { return V("abc"); }, -1},
        {[] { return F(0.1); }, [] { return N("0.1"); }, 0},
        {[] { return R(0.1f); }, [] { return N("0.1"); }, 1},
        {[] { return F(1); }, [] { return N("1.0000000000000001"); }, 0}, // in binary
        {[] { return F(2); }, [] { return M("2.01"); }, -1},
        {[] { return F(5); }, [] { return BI(5); }, 0},
        {[] { return F(3); }, [] { return TI(4); }, -1},
        {[] { return R(-1); }, [] { return S(-1); }, 0},
        {[] { return F(2147483647.5); }, [] { return I(2147483647); }, 1},
        {[] { return F(1e308); }, [] { return F(-1e308); }, 1},
        {[] { return F(NaN); }, [] { return F(1); }, 1}, // a difference that is no number
        {[] { return F(1); }, [] { return F(NaN); }, 1},
        {[] { return F(-0.0); }, [] { return F(0.0); }, 0},
        {[] { return R(1); }, [] { return null_of(DT_FLOAT); }, 1},
    };
    check_compares(cases);
    // The refusal comes back through the same return value as the sign, so a caller must test for
    // this status before using the answer as an order. The integer classes do compare with a BIT.
    EXPECT_EQ(F(1)->compare(*BIT(1)), ST_INCONSISTENT);
}

TEST(FloatValue, GetTable) {
    // Columns are the source, the host form, the buffer size, the status and the resulting text.
    // For integers the fraction is cut off before the range counts: -32768.9 fits a SMALLINT as
    // -32768 and 127.9 a TINYINT as 127, but -129 does not fit. Kept to 16 bits, 70000 would come
    // out as 4464, hence the overflow rows. A buffer of the wrong size, such as 3 bytes for an
    // INTEGER or 19 for a NUMERIC, is reported with the same overflow status.
    const get_case_t cases[] = {
        // a value the integer type cannot hold is an overflow, never a wrapped number
        {[] { return F(70000.9); }, HOST_SMALLINT, 2, ST_OVERFLOW, nullptr},
        {[] { return R(70000.9f); }, HOST_SMALLINT, 2, ST_OVERFLOW, nullptr},
        {[] { return F(-32768.9); }, HOST_SMALLINT, 2, 0, "-32768"},
        {[] { return F(127.9); }, HOST_TINYINT, 1, 0, "127"},
        {[] { return F(-129); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return F(2147483647.9); }, HOST_INTEGER, 4, 0, "2147483647"},
        {[] { return F(2147483648.0); }, HOST_INTEGER, 4, ST_OVERFLOW, nullptr},
        {[] { return R(3e9f); }, HOST_INTEGER, 4, ST_OVERFLOW, nullptr},
        {[] { return F(NaN); }, HOST_INTEGER, 4, ST_OVERFLOW, nullptr},
        {[] { return F(-5.5); }, HOST_INTEGER, 3, ST_OVERFLOW, nullptr},
        {[] { return F(P62); }, HOST_BIGINT, 8, ST_OVERFLOW, nullptr},
        {[] { return F(P62 - 512); }, HOST_BIGINT, 8, 0, "4611686018427387392"},
        {[] { return F(-P62); }, HOST_BIGINT, 8, ST_OVERFLOW, nullptr},
        {[] { return F(-P62 + 512); }, HOST_BIGINT, 8, 0, "-4611686018427387392"},
        {[] { return R(1e20f); }, HOST_BIGINT, 8, ST_OVERFLOW, nullptr},
        {[] { return R(-2.5f); }, HOST_BIGINT, 8, 0, "-2"},
        {[] { return F(NaN); }, HOST_BIGINT, 8, ST_OVERFLOW, nullptr},
        {[] { return F(1); }, HOST_BIGINT, 7, ST_OVERFLOW, nullptr},
        {[] { return F(2e37); }, HOST_REAL, 4, ST_OVERFLOW, nullptr},
        {[] { return F(-2e37); }, HOST_REAL, 4, ST_OVERFLOW, nullptr},
        {[] { return F(NaN); }, HOST_REAL, 4, ST_OVERFLOW, nullptr},
        {[] { return F(1e37); }, HOST_REAL, 4, 0, "1E+37"},
        {[] { return F(1.5); }, HOST_REAL, 3, ST_OVERFLOW, nullptr},
        {[] { return R(1.5f); }, HOST_REAL, 4, 0, "1.5"},
        {[] { return R(0.1f); }, HOST_FLOAT, 8, 0, "0.100000001490116"},
        {[] { return R(0.1f); }, HOST_FLOAT, 7, ST_OVERFLOW, nullptr},
        {[] { return F(0.1); }, HOST_TEXT, 32, 0, "0.1"},
        {[] { return R(0.1f); }, HOST_TEXT, 32, 0, "0.1"},
        {[] { return F(1e60); }, HOST_TEXT, 32, 0, "1E+60"},
        {[] { return F(12.5); }, HOST_NUMERIC, 20, 0, "12.5"},
        {[] { return R(0.1f); }, HOST_NUMERIC, 20, 0, "0.1"},
        {[] { return F(1); }, HOST_NUMERIC, 19, ST_OVERFLOW, nullptr},
        {[] { return F(1); }, HOST_BIT, 1, ST_INCONSISTENT, nullptr},
    };
    // The REAL 0.1f reads as 0.1 in the TEXT and NUMERIC forms but as 0.100000001490116 in the
    // FLOAT form, where the widened bits show. The choice of host form therefore decides whether
    // the single-precision error becomes visible.
    check_gets(cases);
}

// Set operations on a value holding 42.
TEST(FloatValue, SetTable) {
    // Columns are the receiver type, the host form, the input as text, the status and the value
    // afterwards. A refused set must keep the 42. Rounding is no failure: 16777217 is 2^24 + 1,
    // which a single cannot hold, so it is stored as 16777216 and shown with seven digits. The
    // largest BIGINT, 4611686018427387903, likewise rounds to 2^62 as a FLOAT, a value that
    // GetTable shows can no longer be read back as a BIGINT.
    const set_case_t cases[] = {
        {DT_REAL, HOST_TEXT, "2e37", ST_OVERFLOW, "42"},
        {DT_REAL, HOST_TEXT, "1e37", 0, "1E+37"},
        {DT_REAL, HOST_TEXT, "x", ST_NUM_STRING, "42"},
        {DT_REAL, HOST_NUMERIC, "2e37", ST_OVERFLOW, "42"},
        {DT_REAL, HOST_NUMERIC, "0.5", 0, "0.5"},
        {DT_REAL, HOST_FLOAT, "3e38", ST_OVERFLOW, "42"}, // not a silent 0
        {DT_REAL, HOST_FLOAT, "-3e38", ST_OVERFLOW, "42"},
        {DT_REAL, HOST_FLOAT, "1e37", 0, "1E+37"},
        {DT_REAL, HOST_FLOAT, "0.1", 0, "0.1"},
        {DT_REAL, HOST_REAL, "-2.5", 0, "-2.5"},
        {DT_REAL, HOST_TINYINT, "-7", 0, "-7"},
        {DT_REAL, HOST_INTEGER, "16777217", 0, "1.677722E+7"},
        {DT_REAL, HOST_BIGINT, "-5000000000", 0, "-5E+9"},
        {DT_FLOAT, HOST_TEXT, "1e999", ST_OVERFLOW, "42"},
        {DT_FLOAT, HOST_TEXT, "2e37", 0, "2E+37"},
        {DT_FLOAT, HOST_NUMERIC, "-12.25", 0, "-12.25"},
        {DT_FLOAT, HOST_REAL, "0.1", 0, "0.100000001490116"},
        {DT_FLOAT, HOST_FLOAT, "1e308", 0, "1E+308"},
        {DT_FLOAT, HOST_SMALLINT, "-32768", 0, "-32768"},
        {DT_FLOAT, HOST_BIGINT, "4611686018427387903", 0, "4.61168601842739E+18"},
        {DT_FLOAT, HOST_DATE, "2020-01-01", ST_INCONSISTENT, "42"},
    };
    check_sets(cases);
    // The table's receivers hold 42, so this one covers a receiver that starts as NULL: refusing
    // NaN must not clear the NULL state.
    real_t r(0);
    EXPECT_EQ(r.set_double(&NaN, 8), ST_OVERFLOW);
    EXPECT_TRUE(r.is_null());
}

TEST(FloatValue, AssignTable) {
    // Every refused row keeps the 42, including text that is no number; INTEGER and TINYINT
    // receivers become NULL in that case. A NULL source is a success that makes the receiver NULL.
    // The limit depends on the source as well as the receiver: a FLOAT takes 2e37 from text and
    // 1e300 from another FLOAT, yet refuses 1e38 from a NUMERIC.
    const assign_case_t cases[] = {
        {DT_REAL, [] { return V("2e37"); }, ST_OVERFLOW, "42"},
        {DT_REAL, [] { return V("2.5"); }, 0, "2.5"},
        {DT_REAL, [] { return V("x"); }, ST_NUM_STRING, "42"},
        {DT_REAL, [] { return F(2e37); }, ST_OVERFLOW, "42"},
        {DT_REAL, [] { return F(0.1); }, 0, "0.1"},
        {DT_REAL, [] { return N("1e38"); }, ST_OVERFLOW, "42"},
        {DT_REAL, [] { return M("1.25"); }, 0, "1.25"},
        {DT_REAL, [] { return I(16777217); }, 0, "1.677722E+7"},
        {DT_REAL, [] { return TI(-3); }, 0, "-3"},
        {DT_REAL, [] { return BI(5); }, 0, "5"},
        {DT_REAL, [] { return R(1.5f); }, 0, "1.5"},
        {DT_REAL, [] { return null_of(DT_FLOAT); }, 0, "NULL"},
        {DT_FLOAT, [] { return V("1e999"); }, ST_OVERFLOW, "42"},
        {DT_FLOAT, [] { return V("2e37"); }, 0, "2E+37"},
        {DT_FLOAT, [] { return R(0.1f); }, 0, "0.100000001490116"},
        {DT_FLOAT, [] { return F(1e300); }, 0, "1E+300"},
        {DT_FLOAT, [] { return N("1e38"); }, ST_OVERFLOW, "42"},
        {DT_FLOAT, [] { return N("-2.5"); }, 0, "-2.5"},
        {DT_FLOAT, [] { return M("-0.01"); }, 0, "-0.01"},
        {DT_FLOAT, [] { return BI(-3); }, 0, "-3"},
        {DT_FLOAT, [] { return S(7); }, 0, "7"},
        {DT_FLOAT, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, "42"},
    };
    check_assigns(cases);
}

TEST(FloatArith, Table) {
    // Columns are the left operand, the operation, the right operand, the status, the result type
    // and the result; 99 is what the result held before. Sums, differences and products are
    // bounded by 1e37, so 5e36 + 6e36 fails at 1.1e37. Quotients are not: 1e30 / 1e-30 gives
    // 1E+60, and only a quotient too large for a double, like 1e600, overflows.
    const arith_case_t cases[] = {
        {[] { return R(5e36f); }, AR_ADD, [] { return R(6e36f); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return R(5e36f); }, AR_SUB, [] { return R(-6e36f); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return F(5e36); }, AR_SUB, [] { return F(6e36); }, 0, DT_FLOAT, "-1E+36"},
        {[] { return F(-5e36); }, AR_ADD, [] { return F(-6e36); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return F(1e30); }, AR_MUL, [] { return F(1e8); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return F(1e30); }, AR_MUL, [] { return F(1e6); }, 0, DT_FLOAT, "1E+36"},
        {[] { return F(1e30); }, AR_MUL, [] { return I(0); }, 0, DT_FLOAT, "0"},
        {[] { return F(-1e30); }, AR_MUL, [] { return F(0); }, 0, DT_FLOAT, "0"},
        {[] { return F(1e30); }, AR_DIV, [] { return F(1e-30); }, 0, DT_FLOAT, "1E+60"},
        {[] { return F(1e300); }, AR_DIV, [] { return F(1e-300); }, ST_OVERFLOW, DT_FLOAT, "NULL"},
        {[] { return F(1); }, AR_DIV, [] { return F(0); }, ST_DIVZERO, DT_FLOAT, "99"},
        {[] { return R(1); }, AR_DIV, [] { return I(0); }, ST_DIVZERO, DT_FLOAT, "99"},
        {[] { return F(1); }, AR_DIV, [] { return N("0"); }, ST_DIVZERO, DT_NUMERIC, "NULL"},
        {[] { return F(2); }, AR_ADD, [] { return BI(3); }, 0, DT_FLOAT, "5"},
        {[] { return F(-2); }, AR_MUL, [] { return S(3); }, 0, DT_FLOAT, "-6"},
        {[] { return R(1.5f); }, AR_ADD, [] { return TI(1); }, 0, DT_FLOAT, "2.5"},
        {[] { return F(1); }, AR_SUB, [] { return F(1); }, 0, DT_FLOAT, "0"},
        {[] { return F(7); }, AR_DIV, [] { return I(2); }, 0, DT_FLOAT, "3.5"},
        // decimal with exact operands
        {[] { return F(0.1); }, AR_ADD, [] { return N("0.2"); }, 0, DT_NUMERIC, "0.3"},
        {[] { return F(2); }, AR_ADD, [] { return M("1.25"); }, 0, DT_MONEY, "3.25"},
        {[] { return R(0.5f); }, AR_MUL, [] { return N("3"); }, 0, DT_NUMERIC, "1.5"},
        {[] { return F(5); }, AR_ADD, [] { return null_of(DT_FLOAT); }, 0, DT_FLOAT, "NULL"},
        {[] { return F(5); }, AR_ADD, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_NONE, "99"},
    };
    // A zero divisor leaves a FLOAT result untouched at 99 but makes a NUMERIC result NULL, so
    // after ST_DIVZERO the result must not be read. The right operand also picks the result type:
    // NUMERIC and MONEY operands move the calculation from binary to decimal.
    check_ariths(cases);
}

// A result the caller made as a REAL takes the number by its own rule: beyond 1e37 the
// operation fails instead of answering success with a value that was never stored.
TEST(FloatArith, RealResultRefusesWhatItCannotHold) {
    // Starts with a value, so the NULL found after the refused 1e60 must have been set by
    // divide(). The second division, 1e36, then shows that a good result clears that NULL again.
    real_t result(1.0f, 0);
    EXPECT_EQ(F(1e30)->divide(*F(1e-30), &result), ST_OVERFLOW);
    EXPECT_TRUE(result.is_null());
    EXPECT_EQ(F(1e30)->divide(*F(1e-6), &result), 0);
    EXPECT_EQ(text_of(result), "1E+36");
    // Character operands of a direct call compute in decimal.
    number_t n(0, 0, 0);
    EXPECT_EQ(F(2.5)->add(*V("1.5"), &n), 0);
    EXPECT_EQ(text_of(n), "4");
}

// Binary arithmetic against the native double operations and the limit rules.
TEST(FloatArith, AgainstNativeDouble) {
    // The chosen values sit around the limit: 5e36 + 5e36 lands exactly on 1e37 and is allowed,
    // while -4e36 with -1e37 goes past it.
    std::vector<double> values = {0,     1,    -1,   0.1,   -2.5, 1e-300,     3e36,
                                  -4e36, 5e36, 1e37, -1e37, 1e18, 123456.789, -9.75e-5};
    // A fixed seed makes each run use the same operands, so a failure can be repeated. The
    // unsigned multiplication wraps modulo 2^64, which is well defined.
    std::uint64_t seed = 7;
    for (int i = 0; i < 40; ++i) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // The shift keeps the top 53 bits, and dividing by 2^53 gives a number from 0 up to but
        // not including 1; subtracting 0.5 yields both signs. With exponents from -40 to 39 the
        // operands reach almost 5e38, well beyond the 1e37 limit.
        double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0 - 0.5;
        int exponent = static_cast<int>(seed % 80) - 40;
        double x = mantissa;
        for (int e = 0; e < (exponent < 0 ? -exponent : exponent); ++e)
            x = exponent < 0 ? x / 10 : x * 10;
        values.push_back(x);
    }
    auto abs = [](double x) { return x < 0 ? -x : x; };
    int computed = 0;
    for (double a : values)
        for (double b : values) {
            value_ptr x = F(a), y = F(b);
            // Zero counts as having no sign. By the rules below, 2e37 + 0 therefore passes, while
            // 2e37 - 0 is checked against the limit and overflows.
            bool same = (a > 0 && b > 0) || (a < 0 && b < 0);
            for (int op : {AR_ADD, AR_SUB, AR_MUL, AR_DIV}) {
                double want = op == AR_ADD ? a + b : op == AR_SUB ? a - b : op == AR_MUL ? a * b : a / b;
                // The limit is tested without forming a product that might itself overflow: the
                // factor is compared with 1e37 / |a|, and the zero test before it prevents a
                // division by zero. Addition is checked only for equal signs, since opposite signs
                // cannot increase the magnitude.
                bool over = op == AR_ADD   ? same && 1e37 - abs(a) < abs(b)
                            : op == AR_SUB ? !same && abs(a) + abs(b) > 1e37
                            : op == AR_MUL ? a != 0 && b != 0 && abs(b) > 1e37 / abs(a)
                                           : b != 0 && !__builtin_isfinite(want);
                dbl_t r(42.0, 0);
                status_t st = x->data_arith(op, *y, &r);
                // Must come before the other branches, because for a zero divisor the value in
                // want is an infinity or NaN and says nothing about the expected result.
                if (op == AR_DIV && b == 0) {
                    ASSERT_EQ(st, ST_DIVZERO);
                    ASSERT_EQ(r.value(), 42.0); // untouched
                } else if (over) {
                    ASSERT_EQ(st, ST_OVERFLOW) << a << " op" << op << " " << b;
                    ASSERT_TRUE(r.is_null());
                } else {
                    ASSERT_EQ(st, 0) << a << " op" << op << " " << b;
                    // This equality cannot tell -0 from +0. The sign of a zero product is covered
                    // by the signbit check in DispatcherAgreesWithTheClassOperation.
                    ASSERT_EQ(r.value(), op == AR_MUL && (a == 0 || b == 0) ? 0.0 : want);
                    ++computed;
                }
            }
        }
    // 54 values give 2916 pairs and 11664 operations. The lower bound fails the test if most of
    // them end in a refusal instead of a compared number.
    EXPECT_GT(computed, 8000);
}

TEST(FloatValue, DupAndPrint) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    for (auto &v : {R(0.1f), F(-1e300), null_of(DT_REAL), null_of(DT_FLOAT)})
        for (bool use_new : {true, false}) {
            // The copy is released at the end of each pass, while the heap it may have come from
            // is still the current one.
            value_ptr copy(v->data_dup(use_new));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->type(), v->type());
            EXPECT_EQ(copy->is_heap(), !use_new);
            EXPECT_EQ(text_of(*copy), text_of(*v));
        }
    // The heap is a local object, so the current handle must be cleared before it goes out of
    // scope.
    hm_set_hdl(nullptr);
    log_capture_t log;
    R(2.5f)->print();
    elog_trace() << "|";
    F(-0.125)->print();
    elog_trace() << "|";
    null_of(DT_FLOAT)->print();
    EXPECT_EQ(log.trace(), "2.5|-0.125|NULL");
}

// The dispatcher's arithmetic of FLOAT with FLOAT or INTEGER agrees with the class's own
// operation: status, NULL and the value to the bit (a zero factor gives +0).
TEST(FloatArith, DispatcherAgreesWithTheClassOperation) {
    const double doubles[] = {0, -0.0, 1, -1, 0.1, -2.5, 3e36, -4e36, 5e36, 1e37, -1e37, 1e-300, 123456.789};
    const std::int32_t ints[] = {0, 1, -1, 7, 2147483647, -2147483647, INT32_MIN};
    std::vector<value_ptr> others;
    for (double b : doubles)
        others.push_back(F(b));
    for (std::int32_t b : ints)
        others.push_back(I(b));
    others.push_back(null_of(DT_FLOAT));
    others.push_back(null_of(DT_INTEGER));
    for (double a : doubles)
        for (const value_ptr &b : others)
            for (int op : {AR_ADD, AR_SUB, AR_MUL}) {
                value_ptr x = F(a);
                // Both results start from the same 42, so an operation that leaves its result
                // alone on one path only shows up as a difference.
                dbl_t fast(42.0, 0), own(42.0, 0);
                const status_t st = x->data_arith(op, *b, &fast);
                const status_t want = op == AR_ADD   ? x->add(*b, &own)
                                      : op == AR_SUB ? x->subtract(*b, &own)
                                                     : x->multiply(*b, &own);
                const std::string what = std::to_string(a) + " op" + std::to_string(op) + " " + text_of(*b);
                ASSERT_EQ(st, want) << what;
                ASSERT_EQ(fast.is_null(), own.is_null()) << what;
                if (!own.is_null()) {
                    ASSERT_EQ(fast.value(), own.value()) << what;
                    // Needed besides the equality above, because 0.0 == -0.0 holds and would hide
                    // a wrong sign.
                    ASSERT_EQ(std::signbit(fast.value()), std::signbit(own.value())) << what;
                }
            }
}
