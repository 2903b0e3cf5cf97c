// The in-place order of two numeric values against the comparison dispatcher.
#include "engine/runtime/values/order.h"

#include "engine/runtime/values/tests/value_makers.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
using maker_t = std::function<value_ptr()>;

} // namespace

// Where the in-place order answers, it answers what compare does; it leaves every other pair
// (other types, FLOAT against an integer, NULLs) to compare.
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
        {[] { return V("a"); }, [] { return V("b"); }, false},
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
