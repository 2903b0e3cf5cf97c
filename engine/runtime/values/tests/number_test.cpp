// The NUMERIC and MONEY value classes, with the generated cases.
#include "engine/runtime/values/tests/value_cases.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/tests/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// Folds a result to -1, 0 or 1, so the tests depend on its direction and not its size. A failure
// code would lose its identity here, so CompareTable passes codes below -1 around this function.
int sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

// One generated row. Which fields count depends on kind: b is an operand only in the arithmetic
// kinds, precision is applied only by "fit" and "money", and scale only by "fit".
struct number_case {
    // Names tested in GeneratedCases are "fit", "cents", "money", "iadd", "isub", "imul", "idiv"
    // and "bdiv". A name outside that list is not rejected: it runs through the arithmetic branch
    // as a division.
    const char *kind;
    const char *a;
    const char *b;
    int precision;
    int scale;
    status_t status;
    // Compared only when status is 0; for a failing row the text has no effect.
    const char *result;
};

// The included text has to be a list of brace initializers in the field order of number_case. A
// reordered field of the same type would still compile, so the struct and the generated rows must
// change together.
const number_case number_cases[] = {
#include "number_cases.inc"
};

} // namespace

TEST(NumberValue, Constructors) {
    number_t declared(5, 2, 0);
    EXPECT_TRUE(declared.is_null());
    EXPECT_EQ(declared.precision(), 5);
    EXPECT_EQ(declared.scale(), 2);
    // A number built from a packed value alone holds that value but declares no precision, hence
    // the 0 below.
    number_t packed(num("-1.5"), 0);
    EXPECT_EQ(text_of(packed), "-1.5");
    EXPECT_EQ(packed.precision(), 0);
    number_t both(num("1.25"), 10, 2, 0);
    EXPECT_EQ(text_of(both), "1.25");
    EXPECT_EQ(both.precision(), 10);
    EXPECT_EQ(text_of(number_t("12.5", 0)), "12.5");
    // A constructor has no status to return, so unreadable text shows only as a NULL value.
    EXPECT_TRUE(number_t("abc", 0).is_null());
    EXPECT_EQ(text_of(money_t("1.239", 0)), "1.23"); // cut, not rounded
    // The cut goes down, not toward zero: 1.239 becomes 1.23 but -1.239 becomes -1.24.
    EXPECT_EQ(text_of(money_t(num("-1.239"), 0)), "-1.24");
    EXPECT_EQ(money_t(10, 2, 0).type(), DT_MONEY);
    EXPECT_EQ(money_t("1", 0).scale(), 2);
    // One value is NULL with a declared precision, the other is filled without one. Both must
    // report 20 bytes, so the host size depends on neither the content nor the declaration.
    for (const data_t *v : {static_cast<const data_t *>(&declared), static_cast<const data_t *>(&packed)}) {
        EXPECT_EQ(v->data_hostsize(), 20);
        EXPECT_EQ(v->data_max_hostsize(), 20);
        EXPECT_FALSE(v->data_attr(0));
        EXPECT_FALSE(v->data_attr(1));
    }
}

// The generated cases: fitting, MONEY's cut, and decimal results of integer operands.
TEST(NumberValue, GeneratedCases) {
    int count = 0;
    for (const number_case &c : number_cases) {
        // Held as a std::string so that the comparisons below look at characters; == on two const
        // char pointers would compare addresses.
        std::string kind = c.kind;
        std::string got;
        status_t st;
        auto p = static_cast<std::int16_t>(c.precision);
        auto s = static_cast<std::int16_t>(c.scale);
        if (kind == "fit") {
            // The same digits are assigned from two kinds of source. Both must give the same
            // status and the same text, also when the fit fails, and then the first one is held
            // against the row.
            number_t from_text(p, s, 0), from_number(p, s, 0);
            st = from_text.data_assign(*V(c.a));
            EXPECT_EQ(from_number.data_assign(*N(c.a)), st) << c.a;
            EXPECT_EQ(text_of(from_number), text_of(from_text)) << c.a;
            got = text_of(from_text);
        } else if (kind == "cents") {
            // Host text enters through host_to_data, the path that cuts to two places. The length
            // passed on includes the terminating zero byte, hence the + 1.
            money_t m(0, 2, 0);
            st = m.host_to_data(c.a, HOST_TEXT, static_cast<int>(std::strlen(c.a)) + 1);
            got = text_of(m);
        } else if (kind == "money") {
            // This kind goes through data_assign, which rounds instead of cutting: AssignTable has
            // 1.239 become 1.24 there. The scale is fixed at 2 and the row's scale is not used.
            money_t m(p, 2, 0);
            st = m.data_assign(*N(c.a));
            got = text_of(m);
        } else {
            // Only "bdiv" reads its first operand with stoll. The other kinds use stoi, which
            // throws for a number outside the range of int, so their generated operands must stay
            // within it.
            value_ptr a = kind == "bdiv" ? BI(std::stoll(c.a)) : I(std::stoi(c.a));
            // The two integer divisions need b as whole-number text. For the other arithmetic
            // kinds b is handed over as decimal text, which makes those rows mixed operations.
            value_ptr b = kind == "idiv" || kind == "bdiv" ? I(std::stoi(c.b)) : N(c.b);
            // "idiv" and "bdiv" have no test of their own in this chain; they reach AR_DIV as the
            // remaining case.
            int op = kind == "iadd" ? AR_ADD : kind == "isub" ? AR_SUB : kind == "imul" ? AR_MUL : AR_DIV;
            arith_out_t out = run_arith(*a, op, *b);
            // The result type is checked before the status is looked at, so a failing operation
            // such as an overflow must report DT_NUMERIC as well.
            EXPECT_EQ(out.type, DT_NUMERIC);
            st = out.status;
            got = out.text;
        }
        EXPECT_EQ(st, c.status) << kind << " " << c.a << " " << c.b << " " << c.precision;
        if (c.status == 0) {
            EXPECT_EQ(got, c.result) << kind << " " << c.a << " " << c.b << " " << c.precision;
        }
        ++count;
    }
    // A loop over a truncated table would pass without testing much; this lower bound makes a
    // badly generated include file fail.
    EXPECT_GT(count, 1000);
}

TEST(NumberValue, CompareTable) {
    struct {
        make_t a, b;
        // Either the direction of the comparison (-1, 0 or 1) or a failure code. The two can share
        // one field because the check below takes values under -1 as codes.
        int answer;
    } cases[] = {
        {[] { return N("2"); }, [] { return V("abc"); }, ST_NUM_STRING}, // the failure code
        {[] { return N("2"); }, [] { return V("2.0"); }, 0},
        {[] { return N("2"); }, [] { return C("10"); }, -1},
        {[] { return N("0.1"); }, [] { return F(0.1); }, 0}, // in decimal, through the text
        {[] { return N("0.1"); }, [] { return R(0.1f); }, 0},
        {[] { return N("-3"); }, [] { return I(-3); }, 0},
        {[] { return N("-3.5"); }, [] { return S(-3); }, -1},
        {[] { return N("127.01"); }, [] { return TI(127); }, 1},
        {[] { return N("12345678901234567"); }, [] { return BI(12345678901234568); }, -1},
        {[] { return N("1.009"); }, [] { return M("1.00"); }, 1},
        {[] { return N("1.5"); }, [] { return N("1.50"); }, 0},
        {[] { return N("-1e-30"); }, [] { return N("0"); }, -1},
        {[] { return M("1.00"); }, [] { return N("1.009"); }, 0}, // the NUMERIC as if cut
        {[] { return M("1.01"); }, [] { return N("1.009"); }, 1},
        {[] { return M("-1.01"); }, [] { return N("-1.009"); }, 0},
        {[] { return M("1.25"); }, [] { return M("1.25"); }, 0},
        {[] { return M("1.25"); }, [] { return F(1.26); }, -1},
        {[] { return N("1"); }, [] { return null_of(DT_NUMERIC); }, 1},
    };
    int row = 0;
    for (auto &c : cases) {
        value_ptr a = c.a(), b = c.b();
        int answer = a->compare(*b);
        // Codes are compared exactly and other answers by sign only. Passing a code through sign
        // would make a failed comparison look like "less than".
        EXPECT_EQ(answer < -1 ? answer : sign(answer), c.answer) << "row " << row;
        // match has to return 0 exactly where compare finds equality. A row expecting a failure
        // code therefore also requires a nonzero match.
        EXPECT_EQ(a->match(*b, nullptr) == 0, c.answer == 0) << "row " << row;
        ++row;
    }
    EXPECT_EQ(N("1")->compare(*BIT(1)), ST_INCONSISTENT);
}

// Comparing a MONEY value with a NUMERIC one leaves the NUMERIC operand as it was.
// A decimal against integers of the three integer classes, from far off to one unit in the
// 32nd digit: the order the decimal digits give, whatever the integer's class; and the same after
// the decimal changes (its kept double follows it).
TEST(NumberValue, CompareWithIntegersNearAndFar) {
    const struct {
        // Several rows defeat a comparison made in doubles alone. 5.00000000000000000000000000001
        // converts to exactly 5.0, because neighbouring doubles near 5 lie about 9e-16 apart, yet
        // the expected answer is 1. Such near ties have to be settled on the decimal digits.
        const char *decimal;
        std::int32_t n;
        int want;
    } cases[] = {
        {"499.5", 499, 1},
        {"499.5", 500, -1},
        {"5", 5, 0},
        {"5.00000000000000000000000000001", 5, 1},
        {"4.99999999999999999999999999999", 5, -1},
        {"-4.99999999999999999999999999999", -5, 1},
        {"-5.0000000001", -5, -1},
        {"0.000000000000000000000000000001", 0, 1},
        {"-0.000000000000000000000000000001", 0, -1},
        {"0", 0, 0},
        {"2147483647.5", 2147483647, 1},
        {"-2147483647.00000000000000000001", -2147483647, -1},
        {"100", 99, 1},
        {"1e30", 2147483647, 1},
        {"-1e30", -2147483647, -1},
        {"126.9999999999999", 127, -1},
        {"-128", -128, 0},
    };
    for (const auto &c : cases) {
        value_ptr d = N(c.decimal);
        std::vector<value_ptr> ints;
        ints.push_back(I(c.n));
        // The narrower classes join only where the number fits, since the cast would otherwise
        // change it. 499 is tried in two classes, 5 and -128 in three, and 2147483647 in one.
        if (c.n >= -32768 && c.n <= 32767)
            ints.push_back(S(static_cast<std::int16_t>(c.n)));
        if (c.n >= -128 && c.n <= 127)
            ints.push_back(TI(static_cast<std::int8_t>(c.n)));
        for (const value_ptr &i : ints) {
            EXPECT_EQ(sign(d->compare(*i)), c.want) << c.decimal << " against " << c.n << " (" << i->type() << ")";
            // Asked again because the first comparison may leave a kept double behind; the answer
            // must not depend on whether one is there.
            EXPECT_EQ(sign(d->compare(*i)), c.want) << "again: " << c.decimal;
        }
    }
    // One object is reused on purpose, so that the comparison with 7 comes before the value
    // changes.
    value_ptr d = N("7.5");
    value_ptr seven = I(7), eight = I(8);
    EXPECT_EQ(sign(d->compare(*seven)), 1);
    // The new value also converts to exactly 7.0, so being greater than 7 can only come from its
    // digits.
    ASSERT_EQ(d->data_assign(*N("7.00000000000000000000000001")), 0);
    EXPECT_EQ(sign(d->compare(*seven)), 1);
    EXPECT_EQ(sign(d->compare(*eight)), -1);
    // A double kept from either earlier value, 7.5 or about 7, would order below 8 and give -1
    // where 0 is expected.
    ASSERT_EQ(d->data_assign(*N("8")), 0);
    EXPECT_EQ(sign(d->compare(*eight)), 0);
}

// The answer depends on which side is asked. MONEY takes 1.009 as if cut to 1.00 and finds
// equality, while NUMERIC uses the full 1.009 and finds itself greater. Were the cut made in the
// operand itself, the text check and the reversed comparison would both fail.
TEST(NumberValue, MoneyComparisonKeepsTheNumericOperand) {
    value_ptr money = M("1.00"), numeric = N("1.009");
    EXPECT_EQ(money->compare(*numeric), 0);
    EXPECT_EQ(text_of(*numeric), "1.009");
    EXPECT_EQ(numeric->compare(*money), 1);
}

TEST(NumberValue, GetTable) {
    // Integer targets drop the fraction before the range check, so -128.9 fits a TINYINT as -128.
    // A short buffer gives ST_OVERFLOW even when the value would fit: 1 into three bytes of
    // INTEGER, or a packed number into 19 bytes instead of 20. Text differs: 123456789.5 into six
    // bytes succeeds and yields five stars plus the terminating zero byte.
    const get_case_t cases[] = {
        {[] { return N("127"); }, HOST_TINYINT, 1, 0, "127"},
        {[] { return N("128"); }, HOST_TINYINT, 1, ST_OVERFLOW, nullptr},
        {[] { return N("-128.9"); }, HOST_TINYINT, 1, 0, "-128"},
        {[] { return N("70000.9"); }, HOST_SMALLINT, 2, ST_OVERFLOW, nullptr},
        {[] { return N("-32768.9"); }, HOST_SMALLINT, 2, 0, "-32768"},
        {[] { return N("70000.9"); }, HOST_INTEGER, 4, 0, "70000"},
        {[] { return N("2147483648"); }, HOST_INTEGER, 4, ST_OVERFLOW, nullptr},
        {[] { return N("1"); }, HOST_INTEGER, 3, ST_OVERFLOW, nullptr},
        {[] { return N("-12345678901234567.5"); }, HOST_BIGINT, 8, 0, "-12345678901234567"},
        {[] { return N("1e30"); }, HOST_BIGINT, 8, ST_OVERFLOW, nullptr},
        {[] { return N("2e37"); }, HOST_REAL, 4, ST_OVERFLOW, nullptr},
        {[] { return N("0.1"); }, HOST_REAL, 4, 0, "0.1"},
        {[] { return N("0.1"); }, HOST_FLOAT, 8, 0, "0.1"},
        {[] { return N("1.5"); }, HOST_TEXT, 4, 0, "1.5"},
        {[] { return N("123456789.5"); }, HOST_TEXT, 6, 0, "*****"},
        {[] { return N("-0.05"); }, HOST_TEXT, 32, 0, "-0.05"},
        {[] { return M("1.5"); }, HOST_TEXT, 32, 0, "1.5"}, // the plain numeric text
        {[] { return N("12.5"); }, HOST_NUMERIC, 20, 0, "12.5"},
        {[] { return N("12.5"); }, HOST_NUMERIC, 19, ST_OVERFLOW, nullptr},
        {[] { return M("12.5"); }, HOST_MONEY, 19, ST_OVERFLOW, nullptr},
        {[] { return M("-7.25"); }, HOST_MONEY, 20, 0, "-7.25"},
        {[] { return N("1"); }, HOST_BIT, 1, ST_INCONSISTENT, nullptr},
    };
    check_gets(cases);
}

// Set operations on a value holding 42.
TEST(NumberValue, SetTable) {
    // A refused set leaves the 42 in place, whether the text is unreadable, the number too large
    // or the host type unsuitable. Floating sources arrive by their short decimal form: REAL 0.1
    // is stored as 0.1, not as 0.100000001..., the exact value of that float. MONEY cuts on this
    // path, so 2.999 gives 2.99.
    const set_case_t cases[] = {
        {DT_NUMERIC, HOST_TEXT, "12.5", 0, "12.5"},
        {DT_NUMERIC, HOST_TEXT, "x", ST_NUM_STRING, "42"},
        {DT_NUMERIC, HOST_TINYINT, "-5", 0, "-5"},
        {DT_NUMERIC, HOST_SMALLINT, "-32768", 0, "-32768"},
        {DT_NUMERIC, HOST_INTEGER, "2147483647", 0, "2147483647"},
        {DT_NUMERIC, HOST_REAL, "0.1", 0, "0.1"},
        {DT_NUMERIC, HOST_FLOAT, "1e300", ST_OVERFLOW, "42"},
        {DT_NUMERIC, HOST_FLOAT, "-2.5e-7", 0, "-0.00000025"},
        {DT_NUMERIC, HOST_BIGINT, "-4611686018427387903", 0, "-4611686018427387903"},
        {DT_NUMERIC, HOST_NUMERIC, "1.239", 0, "1.239"},
        {DT_NUMERIC, HOST_MONEY, "1.239", 0, "1.239"},
        {DT_NUMERIC, HOST_DATE, "2020-01-01", ST_INCONSISTENT, "42"},
        {DT_MONEY, HOST_TEXT, "1.239", 0, "1.23"},
        {DT_MONEY, HOST_NUMERIC, "-1.239", 0, "-1.24"},
        {DT_MONEY, HOST_FLOAT, "2.999", 0, "2.99"},
        {DT_MONEY, HOST_REAL, "0.1", 0, "0.1"},
        {DT_MONEY, HOST_INTEGER, "5", 0, "5"},
        {DT_MONEY, HOST_BIGINT, "-5", 0, "-5"},
        {DT_MONEY, HOST_TEXT, "x", ST_NUM_STRING, "42"},
    };
    check_sets(cases);
}

// Assignment to a value holding 42 of the precision and scale given.
TEST(NumberValue, AssignTable) {
    // Rounding is half away from zero: 12.345 gives 12.35 and -12.345 gives -12.35. The limit
    // applies after rounding, so 999.995 becomes 1000.00 and no longer fits five digits with two
    // decimals. Failures differ in what they leave: overflow, a bad scale or an unsuitable type
    // keep the 42, but unreadable text makes the value NULL, unlike the set operations above.
    struct {
        dtype_id type;
        // Precision 0 means no declared limit, and a negative scale is refused with ST_SCALE. The
        // 19-digit -4611686018427387903 fits precision 20 but not 18.
        int precision, scale;
        make_t src;
        status_t status;
        const char *value;
    } cases[] = {
        {DT_NUMERIC, 5, 2, [] { return V("12.345"); }, 0, "12.35"},
        {DT_NUMERIC, 5, 2, [] { return V("-12.345"); }, 0, "-12.35"},
        {DT_NUMERIC, 5, 2, [] { return F(12.345); }, 0, "12.35"},
        {DT_NUMERIC, 5, 2, [] { return N("999.995"); }, ST_OVERFLOW, "42"},
        {DT_NUMERIC, 5, 2, [] { return I(123); }, 0, "123"},
        {DT_NUMERIC, 5, 2, [] { return I(1234); }, ST_OVERFLOW, "42"},
        {DT_NUMERIC, 5, 2, [] { return M("1.239"); }, 0, "1.23"},
        {DT_NUMERIC, 5, 2, [] { return TI(-7); }, 0, "-7"},
        {DT_NUMERIC, 5, 2, [] { return S(-300); }, 0, "-300"},
        {DT_NUMERIC, 5, 2, [] { return R(0.5f); }, 0, "0.5"},
        {DT_NUMERIC, 5, 2, [] { return V("x"); }, ST_NUM_STRING, "NULL"},
        {DT_NUMERIC, 5, 2, [] { return null_of(DT_INTEGER); }, 0, "NULL"},
        {DT_NUMERIC, 20, 0, [] { return BI(-4611686018427387903); }, 0, "-4611686018427387903"},
        {DT_NUMERIC, 18, 0, [] { return BI(-4611686018427387903); }, ST_OVERFLOW, "42"},
        {DT_NUMERIC, 0, 0, [] { return N("1.23456789"); }, 0, "1.23456789"}, // no precision: as it is
        {DT_NUMERIC, 0, 0, [] { return F(-1e20); }, 0, "-100000000000000000000"},
        {DT_NUMERIC, 5, -1, [] { return N("1"); }, ST_SCALE, "42"},
        {DT_MONEY, 10, 2, [] { return N("1.239"); }, 0, "1.24"}, // fitted with rounding
        {DT_MONEY, 10, 2, [] { return N("-1.235"); }, 0, "-1.24"},
        {DT_MONEY, 10, 2, [] { return BI(5); }, 0, "5"},
        {DT_MONEY, 10, 2, [] { return F(2.675); }, 0, "2.68"},
        {DT_MONEY, 0, 2, [] { return N("1.239"); }, 0, "1.24"}, // two places even undeclared
        {DT_MONEY, 3, 2, [] { return N("10"); }, ST_OVERFLOW, "42"},
        {DT_MONEY, 10, 2, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, "42"},
    };
    int row = 0;
    for (auto &c : cases) {
        auto p = static_cast<std::int16_t>(c.precision), s = static_cast<std::int16_t>(c.scale);
        value_ptr v(c.type == DT_MONEY ? static_cast<data_t *>(data_new<money_t>(1, p, s))
                                       : data_new<number_t>(1, p, s));
        // The starting value goes in through the host path, which accepts it even in the row with
        // scale -1 that data_assign then refuses. The 3 counts the terminating zero byte.
        v->host_to_data("42", HOST_TEXT, 3);
        value_ptr src = c.src();
        EXPECT_EQ(v->data_assign(*src), c.status) << "row " << row;
        // The content is checked after failures too, since what a refused assignment leaves behind
        // is part of the rule.
        EXPECT_EQ(text_of(*v), c.value) << "row " << row;
        ++row;
    }
}

TEST(NumberArith, Table) {
    // One MONEY operand on either side makes the result MONEY, cut downward after computing: 1.5 *
    // 1.005 = 1.5075 gives 1.5, while -1.5075 gives -1.51. A NULL operand is no error: status 0
    // and a NULL result. Division by zero and overflow also leave NULL, but with their own status
    // and the result type still set.
    const arith_case_t cases[] = {
        {[] { return N("1"); }, AR_DIV, [] { return N("0"); }, ST_DIVZERO, DT_NUMERIC, "NULL"},
        {[] { return N("1"); }, AR_DIV, [] { return N("3"); }, 0, DT_NUMERIC, "0.333333333333333333333333333333"},
        {[] { return N("1.5"); }, AR_ADD, [] { return F(0.1); }, 0, DT_NUMERIC, "1.6"},
        {[] { return N("2.5"); }, AR_MUL, [] { return I(4); }, 0, DT_NUMERIC, "10"},
        {[] { return N("1"); }, AR_SUB, [] { return BI(12345678901234567); }, 0, DT_NUMERIC, "-12345678901234566"},
        {[] { return N("-7"); }, AR_DIV, [] { return TI(2); }, 0, DT_NUMERIC, "-3.5"},
        {[] { return N("0.1"); }, AR_ADD, [] { return N("0.2"); }, 0, DT_NUMERIC, "0.3"},
        {[] { return N("1e120"); }, AR_MUL, [] { return N("1e120"); }, ST_OVERFLOW, DT_NUMERIC, "NULL"},
        {[] { return N("2.5"); }, AR_ADD, [] { return M("1.25"); }, 0, DT_MONEY, "3.75"},
        {[] { return N("1.005"); }, AR_MUL, [] { return M("1.5"); }, 0, DT_MONEY, "1.5"},
        {[] { return M("1.5"); }, AR_MUL, [] { return N("1.005"); }, 0, DT_MONEY, "1.5"},
        {[] { return M("-1.5"); }, AR_MUL, [] { return N("1.005"); }, 0, DT_MONEY, "-1.51"},
        {[] { return M("10"); }, AR_DIV, [] { return I(3); }, 0, DT_MONEY, "3.33"},
        {[] { return M("10"); }, AR_DIV, [] { return F(0); }, ST_DIVZERO, DT_MONEY, "NULL"},
        {[] { return N("5"); }, AR_ADD, [] { return null_of(DT_NUMERIC); }, 0, DT_NUMERIC, "NULL"},
        {[] { return N("5"); }, AR_ADD, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_NUMERIC, "NULL"},
        {[] { return N("5"); }, AR_MUL, [] { return D(2020, 1, 1); }, ST_INCONSISTENT, DT_NONE, "99"},
    };
    check_ariths(cases);
}

// A MONEY computation that the caller stores into a NUMERIC result is cut to two places.
TEST(NumberArith, MoneyIntoNumericResultIsCut) {
    // With no precision declared, the result imposes no rounding of its own. The 1.5 below
    // therefore comes from the MONEY operand, and the same product of two NUMERIC values keeps
    // 1.5075.
    number_t result(0, 0, 0);
    EXPECT_EQ(M("1.5")->multiply(*N("1.005"), &result), 0);
    EXPECT_EQ(text_of(result), "1.5");
    EXPECT_EQ(N("1.5")->multiply(*N("1.005"), &result), 0);
    EXPECT_EQ(text_of(result), "1.5075");
    integer_t other(0);
    EXPECT_EQ(M("7.5")->add(*N("1"), &other), 0); // not NUMERIC: the result's own rule
    EXPECT_EQ(text_of(other), "8");
}

TEST(NumberValue, PackedOperations) {
    number_t n(0, 0, 0);
    packdec_t v = num("-1.239"), out{};
    // Storing a packed value also has to clear the NULL state the object was created with.
    EXPECT_EQ(n.set_packed(&v), 0);
    EXPECT_FALSE(n.is_null());
    EXPECT_EQ(n.get_packed(&out), 0);
    EXPECT_EQ(num_text(out), "-1.239");
    n.trunc_cents();
    EXPECT_EQ(text_of(n), "-1.24");
    money_t m(0, 2, 0);
    // The call goes through a number_t reference, yet the MONEY rule must apply: -1.239 is stored
    // as -1.24. Code that knows only the base class cannot put a third decimal into a MONEY value
    // this way.
    number_t &as_number = m;
    EXPECT_EQ(as_number.set_packed(&v), 0);
    EXPECT_EQ(text_of(m), "-1.24");
}

// A value read as a double again after each way of changing it gives the double of its new
// value, never the one read before; a FLOAT compared with it sees the change too.
TEST(NumberValue, DoubleFollowsEveryChange) {
    const std::int16_t i16 = -7;
    const std::int32_t i32 = 123456;
    const double d = 2.75;
    const float f = 0.5f;
    // The lambdas capture these locals by reference, so they must be declared before the table and
    // outlive the loop that runs it.
    const packdec_t p = num("-98.5");
    struct {
        const char *name;
        // Each entry leaves n with a new value and returns the status. A new operation that
        // modifies a number_t belongs in this table, because it too must drop or renew the kept
        // double.
        std::function<status_t(number_t &)> change;
        const char *text; // the value after the change
    } cases[] = {
        {"set_char", [](number_t &n) { return n.set_char("98.6", 5); }, "98.6"},
        {"set_numeric", [&](number_t &n) { return n.set_numeric(&p, sizeof p); }, "-98.5"},
        {"set_smallint", [&](number_t &n) { return n.set_smallint(&i16, sizeof i16); }, "-7"},
        {"set_integer", [&](number_t &n) { return n.set_integer(&i32, sizeof i32); }, "123456"},
        {"set_double", [&](number_t &n) { return n.set_double(&d, sizeof d); }, "2.75"},
        {"set_real", [&](number_t &n) { return n.set_real(&f, sizeof f); }, "0.5"},
        {"set_packed", [&](number_t &n) { return n.set_packed(&p); }, "-98.5"},
        {"host_to_data", [](number_t &n) { return n.host_to_data("1e-3", HOST_TEXT, 5); }, "0.001"},
        {"assign float", [](number_t &n) { return n.data_assign(dbl_t(3.25, 0)); }, "3.25"},
        {"assign numeric", [](number_t &n) { return n.data_assign(*N("-0.125")); }, "-0.125"},
        {"arithmetic result", [](number_t &n) { return N("1.5")->data_arith(AR_MUL, *N("4"), &n); }, "6"},
        {"trunc_cents",
         [](number_t &n) {
             // Gives n a third decimal for trunc_cents to remove; the starting 98.5 would come
             // through the cut unchanged.
             n.set_char("1.239", 6);
             n.trunc_cents();
             return ST_OK;
         },
         "1.23"},
    };
    for (auto &c : cases) {
        number_t n(num("98.5"), 0);
        double before = 0, after = 0, want = 0;
        // Reading the double before the change is essential: without it there would be no earlier
        // double that could wrongly survive.
        ASSERT_EQ(n.get_double(&before, sizeof before), ST_OK);
        EXPECT_EQ(before, 98.5);
        // 98.55 lies just above the starting 98.5, so a change to 98.6 must flip the comparison
        // from 1 to -1. A stale double would leave it at 1.
        dbl_t column(98.55, 0);
        EXPECT_GT(column.compare(n), 0) << c.name;
        ASSERT_EQ(c.change(n), ST_OK) << c.name;
        // The text is settled first, so that a mismatch further down points at the double and not
        // at the change itself.
        ASSERT_EQ(text_of(n), c.text) << c.name;
        // The expected double comes from a new object built from the same text, which has no
        // earlier value to remember.
        ASSERT_EQ(N(c.text)->get_double(&want, sizeof want), ST_OK);
        ASSERT_EQ(n.get_double(&after, sizeof after), ST_OK) << c.name;
        EXPECT_EQ(after, want) << c.name;
        // The first read after the change may compute the double and the second may reuse it; both
        // have to agree.
        EXPECT_EQ(n.get_double(&after, sizeof after), ST_OK);
        EXPECT_EQ(after, want) << c.name << " (read twice)";
        dbl_t same(want, 0);
        EXPECT_EQ(same.compare(n), 0) << c.name;
        // Of the values in the table, 98.6 and 123456 lie above 98.55 and expect -1; the others
        // expect 1.
        EXPECT_EQ(column.compare(n), want < 98.55 ? 1 : -1) << c.name;
    }
}

// A short buffer is refused every time, also after a read that succeeded.
TEST(NumberValue, DoubleIntoShortBuffer) {
    number_t n(num("2.5"), 0);
    double x = 0;
    float small = 0;
    EXPECT_EQ(n.get_double(&small, sizeof small), ST_OVERFLOW);
    EXPECT_EQ(n.get_double(&x, sizeof x), ST_OK);
    EXPECT_EQ(x, 2.5);
    // By now a double has been read successfully, so the length check must also come before any
    // shortcut that hands out a kept one. A float supplies the buffer that is too small.
    EXPECT_EQ(n.get_double(&small, sizeof small), ST_OVERFLOW);
}

TEST(NumberValue, DupAndPrint) {
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    // The heap has to be installed before the loop, because data_dup(false) is expected to give a
    // copy that reports is_heap.
    hm_set_hdl(&heap);
    for (auto &v : {N("12.5", 10, 3), M("-7.25", 12), null_of(DT_NUMERIC), null_of(DT_MONEY)})
        for (bool use_new : {true, false}) {
            // Type, precision and scale must carry over for NULL values as well, not just the
            // digits. Each copy ends with its iteration, while the heap is still installed.
            value_ptr copy(v->data_dup(use_new));
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->type(), v->type());
            EXPECT_EQ(copy->is_heap(), !use_new);
            EXPECT_EQ(copy->precision(), v->precision());
            EXPECT_EQ(copy->scale(), v->scale());
            EXPECT_EQ(text_of(*copy), text_of(*v));
        }
    // Uninstalled before the local heap object goes out of scope, so the global handle does not
    // point at a destroyed one.
    hm_set_hdl(nullptr);
    log_capture_t log;
    N("12345678901234567890.123456789012")->print();
    // Separates the two printed values in the captured trace, so the check shows where each one
    // ends.
    elog_trace() << "|";
    null_of(DT_MONEY)->print();
    EXPECT_EQ(log.trace(), "12345678901234567890.123456789012|NULL");
}

// No get operation of a number value writes past the length it is given.
TEST(NumberValues, NoWritePastTheBuffer) {
    using get_t = status_t (data_t::*)(void *, int) const;
    // Pointers to members of data_t, so the calls below dispatch to each value's own class. Types
    // a value does not support are included, because a refusal must not write past the length
    // either.
    const get_t gets[] = {&data_t::get_char,    &data_t::get_numeric, &data_t::get_tinyint,   &data_t::get_smallint,
                          &data_t::get_integer, &data_t::get_real,    &data_t::get_double,    &data_t::get_date,
                          &data_t::get_money,   &data_t::get_time,    &data_t::get_timestamp, &data_t::get_long,
                          &data_t::get_binary,  &data_t::get_bit,     &data_t::get_bigint};
    // Mostly extreme values with long texts, which are the likeliest to outgrow a buffer, plus a
    // NULL.
    std::vector<value_ptr> values;
    values.push_back(TI(-128));
    values.push_back(S(-32768));
    values.push_back(I(INT32_MIN));
    values.push_back(BI(-4611686018427387903));
    values.push_back(R(-1.17549435e-38f));
    values.push_back(F(-1.2345678901234567e-300));
    values.push_back(N("-12345678901234567890.123456789012"));
    values.push_back(M("-99999999999999999999.99"));
    values.push_back(null_of(DT_NUMERIC));
    for (const value_ptr &v : values)
        for (get_t get : gets)
            for (int len = 0; len <= 48; ++len) {
                // Lengths stop at 48, so at least 16 bytes behind the permitted part are there to
                // reveal an overrun.
                unsigned char buf[64];
                // Refilled before each call so that one get cannot hide behind another's bytes.
                // Everything from len onward must keep the pattern; with len 0 that is the whole
                // buffer. The status is ignored, as success and failure are held to the same rule.
                std::memset(buf, 0xA5, sizeof buf);
                ((*v).*get)(buf, len);
                for (int i = len; i < 64; ++i)
                    ASSERT_EQ(buf[i], 0xA5) << "type " << v->type() << " len " << len << " byte " << i;
            }
}
