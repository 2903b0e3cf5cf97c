// The in-place order of two numeric values against the comparison dispatcher.
#include "engine/runtime/values/order.h"

#include "engine/runtime/values/tests/value_makers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
using maker_t = std::function<value_ptr()>;

} // namespace

// Where the in-place order answers, it answers what compare does; it leaves every
// other pair (other types, FLOAT against an integer, texts past 901 characters, NULLs) to compare.
TEST(QuickOrder, AgreesWithCompareOrDeclines) {
    const struct {
        maker_t l, r;
        bool answers;
    } cases[] = {
        {[] { return I(1); }, [] { return I(2); }, true},
        {[] { return I(-2147483647); }, [] { return I(2147483647); }, true}, // no overflow of a difference
        {[] { return I(2147483647); }, [] { return I(-2147483647); }, true},
        {[] { return I(7); }, [] { return I(7); }, true},
        {[] { return S(-32768); }, [] { return S(32767); }, true},
        {[] { return S(5); }, [] { return S(5); }, true},
        {[] { return F(0.1); }, [] { return F(0.2); }, true},
        {[] { return F(-0.0); }, [] { return F(0.0); }, true},
        {[] { return F(NaN); }, [] { return F(1); }, true},
        {[] { return F(1); }, [] { return F(NaN); }, true},
        {[] { return F(1e308); }, [] { return F(-1e308); }, true},
        {[] { return I(1); }, [] { return S(1); }, true},
        {[] { return I(-40000); }, [] { return S(-32768); }, true},
        {[] { return S(300); }, [] { return TI(-128); }, true},
        {[] { return TI(127); }, [] { return I(2147483647); }, true},
        {[] { return TI(-5); }, [] { return TI(-5); }, true},
        {[] { return F(1); }, [] { return I(1); }, false},
        {[] { return R(1); }, [] { return R(2); }, false},
        {[] { return BI(1); }, [] { return BI(2); }, false},
        {[] { return V("a"); }, [] { return V("b"); }, true},
        {[] { return V("abc"); }, [] { return V("abc  "); }, true}, // trailing blanks never matter
        {[] { return V("abc "); }, [] { return V("abc"); }, true},
        {[] { return V("ab"); }, [] { return V("abc"); }, true},
        {[] { return V("b"); }, [] { return V("abc"); }, true},
        {[] { return V("\xe9"); }, [] { return V("e"); }, true}, // bytes compare unsigned
        {[] { return V("abcdefghijklmnopqrstu"); }, [] { return V("abcdefghijklmnopqrstv"); }, true},
        {[] { return V("abcdefghijklmnopqrstu"); }, [] { return V("abcdefghijklmnopqrstu   "); }, true},
        {[] { return C("ab"); }, [] { return V("ab"); }, true},
        {[] { return V("ab"); }, [] { return C("abc"); }, true},
        {[] { return C("b"); }, [] { return C("a"); }, true},
        {[] { return V(std::string(950, 'x').c_str()); }, [] { return V("x"); }, false}, // past a CHAR's read
        {[] { return C("x"); }, [] { return C(std::string(950, 'x').c_str()); }, false},
        {[] { return V("a"); }, [] { return null_of(DT_VARCHAR); }, false},
        {[] { return V("1"); }, [] { return I(1); }, false},
        {[] { return I(1); }, [] { return null_of(DT_INTEGER); }, false},
        {[] { return null_of(DT_FLOAT); }, [] { return F(1); }, false},
    };
    for (const auto &c : cases) {
        const value_ptr l = c.l(), r = c.r();
        int order = 99;
        ASSERT_EQ(data_quick_order(*l, *r, order), c.answers) << text_of(*l) << " " << text_of(*r);
        if (c.answers)
            EXPECT_EQ(order, l->compare(*r)) << text_of(*l) << " " << text_of(*r);
        else
            EXPECT_EQ(order, 99); // untouched
    }
}

// The order of two texts: the shorter reads as padded with blanks, so blanks at the end never
// matter and a tail byte below the blank orders before the end; bytes compare unsigned; short
// and long common parts alike.
TEST(TextOrder, BlankPaddedByteOrder) {
    const std::string long_a = std::string(40, 'q') + "a", long_b = std::string(40, 'q') + "b";
    const struct {
        std::string a, b;
        int sign;
    } cases[] = {
        {"", "", 0},
        {"", "   ", 0},
        {"abc", "abc", 0},
        {"abc", "abc  ", 0},
        {"abc  ", "abc", 0},
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"ab ", "ab!", -1}, // a blank is the byte it is before the end
        {"ab\t", "ab", -1}, // other white space is not a blank: below it
        {"ab", "ab\t", 1},
        {"ab  \x01", "ab", -1},
        {"ab  \x7f", "ab", 1},
        {"ab", "ab \xe9", -1},
        {"\xe9", "e", 1},
        {"e", "\xe9", -1},
        {long_a, long_b, -1},
        {long_b, long_a, 1},
        {long_a, long_a + "    ", 0},
        {long_a + "x", long_a, 1},
        {std::string(16, 'z'), std::string(16, 'z') + "a", -1},
        {std::string(17, 'z') + "a", std::string(17, 'z'), 1},
    };
    for (const auto &c : cases) {
        const int got = text_order(c.a.data(), c.a.size(), c.b.data(), c.b.size());
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << "'" << c.a << "' '" << c.b << "'";
    }
}
