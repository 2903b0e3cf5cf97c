// Packed decimal arithmetic against exact arithmetic.
#include "packdec_cases.h"

#include "engine/runtime/packdec.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// A record from its length, exponent byte and stored digits.
packdec_t rec(int len, int expo, std::initializer_list<int> digits) {
    packdec_t r{};
    r.len = static_cast<std::int16_t>(len);
    r.expo = static_cast<std::uint8_t>(expo);
    int i = 0;
    for (int d : digits)
        r.digit[i++] = static_cast<std::uint8_t>(d);
    return r;
}

const packdec_t one = rec(2, 0xC1, {1});
const packdec_t zero = rec(2, 0xC1, {0});

int run(const packdec_case &c, packdec_t *out) {
    packdec_t a = pd_from_hex(c.a), b = pd_from_hex(c.b);
    std::string op = c.op;
    if (op == "add")
        return num_add(&a, &b, out);
    if (op == "sub")
        return num_sub(&a, &b, out);
    if (op == "mul")
        return num_mul(&a, &b, out);
    if (op == "div")
        return num_div(&a, &b, out);
    *out = a;
    return num_fit(out, c.precision, c.scale);
}

} // namespace

// Sums, differences, products, quotients and fits against exact arithmetic (the generated
// table), with the cuts, the rounding and the exponent range of the record.
TEST(PackedDecimal, ArithmeticMatchesExactOracle) {
    int checked = 0, failed = 0;
    for (int i = 0; i < packdec_case_count; ++i) {
        const packdec_case &c = packdec_cases[i];
        std::string op = c.op;
        if (op != "add" && op != "sub" && op != "mul" && op != "div" && op != "fit")
            continue;
        ++checked;
        packdec_t out{};
        int st = run(c, &out);
        bool ok = st == c.status && (st != 0 || pd_hex(out) == pd_hex(c.result));
        if (!ok && ++failed <= 20)
            ADD_FAILURE() << c.op << " " << c.a << " " << c.b << " (" << c.precision << "," << c.scale << "): status "
                          << st << " want " << c.status << ", got " << pd_hex(out) << " want " << c.result;
    }
    EXPECT_EQ(failed, 0);
    EXPECT_GT(checked, 3000);
}

TEST(PackedDecimal, CompareMatchesValueOrder) {
    for (int i = 0; i < packdec_case_count; ++i) {
        const packdec_case &c = packdec_cases[i];
        if (std::strcmp(c.op, "cmp") != 0)
            continue;
        packdec_t a = pd_from_hex(c.a), b = pd_from_hex(c.b);
        int r = 2;
        ASSERT_EQ(num_compare(&a, &b, &r), 0);
        ASSERT_EQ(r, c.status) << c.a << " " << c.b;
    }
}

// Normal records sorted by their bytes from the exponent byte on are in value order.
TEST(PackedDecimal, BytesCompareInValueOrder) {
    std::vector<packdec_t> nums;
    for (int i = 0; i < packdec_case_count; ++i)
        if (std::strcmp(packdec_cases[i].op, "cmp") == 0)
            nums.push_back(pd_from_hex(packdec_cases[i].a));
    auto by_value = [](const packdec_t &x, const packdec_t &y) {
        int r = 0;
        num_compare(&x, &y, &r);
        return r < 0;
    };
    auto by_bytes = [](const packdec_t &x, const packdec_t &y) { return std::memcmp(&x.expo, &y.expo, 17) < 0; };
    std::sort(nums.begin(), nums.end(), by_value);
    EXPECT_TRUE(std::is_sorted(nums.begin(), nums.end(), by_bytes));
    // -1.2 sorts after its longer extension -1.2001 (the last digit is stored as 100 - d).
    packdec_t a = rec(3, 0x3E, {98, 80}), b = rec(4, 0x3E, {98, 79, 99});
    EXPECT_TRUE(by_bytes(b, a));
}

TEST(PackedDecimal, CompareWithZero) {
    struct {
        packdec_t a, b;
        int want;
    } cases[] = {
        {rec(2, 0x3E, {98}), rec(3, 0x3E, {98, 50}), -1}, // -2 < -1.5
        {zero, rec(2, 0xC0, {1}), -1},                    // 0 < 0.01
        {rec(2, 0x3F, {99}), zero, -1},                   // -0.01 < 0
        {zero, zero, 0},
        {packdec_t{}, zero, 0}, // a record of zero bytes reads as zero
        {packdec_t{}, rec(2, 0x3E, {99}), 1},
    };
    for (auto &c : cases) {
        int r = 2;
        EXPECT_EQ(num_compare(&c.a, &c.b, &r), 0);
        EXPECT_EQ(r, c.want);
    }
}

TEST(PackedDecimal, NormalizeTable) {
    struct {
        packdec_t in;
        int status;
        packdec_t out;
    } cases[] = {
        // trailing and leading zero digits go, the freed bytes become 0
        {rec(4, 0xC2, {0, 12, 0}), 0, rec(2, 0xC1, {12})},
        // the negated canonical zero is zero again
        {rec(2, 0x3E, {100}), 0, zero},
        {rec(5, 0xC1, {0, 0, 0, 0}), 0, zero},
        // a negative last digit 100 (-1 unnormalised): the digit before it takes it
        {rec(3, 0x3E, {98, 100}), 0, rec(2, 0x3E, {99})},
        // a length above 17: the 17th digit goes, a negative number towards minus infinity
        {rec(18, 0xC1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), 0,
         rec(17, 0xC1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1})},
        {rec(18, 0x3E, {98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98}), 0,
         rec(17, 0x3E, {98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98, 98})},
        // a leading zero shifted below exponent -63
        {rec(3, 0x81, {0, 5}), ST_OVERFLOW, {}},
        // the negative number of exponent 63 is admitted (exponent byte 0)
        {rec(2, 0x00, {98}), 0, rec(2, 0x00, {98})},
    };
    for (auto &c : cases) {
        packdec_t r = c.in;
        ASSERT_EQ(num_normalize(&r), c.status) << pd_hex(c.in);
        if (c.status == 0) {
            EXPECT_EQ(pd_hex(r), pd_hex(c.out)) << pd_hex(c.in);
        }
    }
}

TEST(PackedDecimal, NegateIsNotNormalised) {
    packdec_t r{};
    EXPECT_EQ(num_negate(&zero, &r), 0);
    EXPECT_EQ(pd_hex(r), pd_hex(rec(2, 0x3E, {100})));
    packdec_t x = rec(3, 0xC1, {12, 50}); // 12.5
    EXPECT_EQ(num_negate(&x, &r), 0);
    EXPECT_EQ(pd_hex(r), pd_hex(rec(3, 0x3E, {87, 50})));
    EXPECT_EQ(num_negate(&r, &r), 0);
    EXPECT_EQ(pd_hex(r), pd_hex(x));
}

TEST(PackedDecimal, DigitCounts) {
    struct {
        packdec_t x;
        int status, i, f;
    } cases[] = {
        {rec(2, 0xC2, {1}), 0, 3, -2},     // 100
        {rec(2, 0xC0, {5}), 0, 0, 2},      // 0.05
        {rec(3, 0x3E, {98, 50}), 0, 1, 1}, // -1.5
        {rec(3, 0xC1, {12, 50}), 0, 2, 1}, // 12.5
        {rec(2, 0xBF, {12}), 0, 0, 4},     // 0.0012
        {rec(0, 0xC1, {}), ST_NUM_VALUE, 0, 0},
        {rec(18, 0xC1, {1}), ST_NUM_VALUE, 0, 0},
        {rec(2, 0x80, {1}), ST_NUM_VALUE, 0, 0},
    };
    for (auto &c : cases) {
        std::int16_t i = -9, f = -9;
        ASSERT_EQ(num_digits(&c.x, &i, &f), c.status) << pd_hex(c.x);
        if (c.status == 0) {
            EXPECT_EQ(i, c.i) << pd_hex(c.x);
            EXPECT_EQ(f, c.f) << pd_hex(c.x);
        }
    }
}

TEST(PackedDecimal, FitRoundedToZeroIsCanonical) {
    packdec_t x = rec(2, 0x40, {90}); // -0.001: rounds to 0.00, not to a negated zero
    ASSERT_EQ(num_fit(&x, 5, 2), 0);
    EXPECT_EQ(pd_hex(x), pd_hex(zero));
    int r = 2;
    num_compare(&x, &zero, &r);
    EXPECT_EQ(r, 0);
}

TEST(PackedDecimal, DivisionByAnyZero) {
    packdec_t r{};
    packdec_t negated_zero = rec(2, 0x3E, {100});
    EXPECT_EQ(num_div(&one, &zero, &r), ST_DIVZERO);
    EXPECT_EQ(num_div(&one, &negated_zero, &r), ST_DIVZERO);
    packdec_t all_zero{};
    EXPECT_EQ(num_div(&one, &all_zero, &r), ST_DIVZERO);
}

TEST(PackedDecimal, OneThirdKeepsThirtyDigits) {
    packdec_t three = rec(2, 0xC1, {3}), r{};
    ASSERT_EQ(num_div(&one, &three, &r), 0);
    EXPECT_EQ(r.len, 16); // the first quotient position 0 is normalised away
    EXPECT_EQ(r.expo, 0xC0);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(r.digit[i], 33);
}

TEST(PackedDecimal, ProductOfSixteenDigitNumbersKeepsSixteenPositions) {
    packdec_t a = rec(17, 0xC1, {99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99});
    packdec_t r{};
    ASSERT_EQ(num_mul(&a, &a, &r), 0);
    EXPECT_EQ(r.len, 17);
    EXPECT_EQ(r.expo, 0xC2);
    EXPECT_EQ(r.digit[0], 99);
    EXPECT_EQ(r.digit[15], 98); // 99.99..^2 = 9999.99..98 00..01, cut after 16 positions
    EXPECT_EQ(r.digit[14], 99);
}

TEST(PackedDecimal, ShortcutsCopyOperandsUnchanged) {
    packdec_t unnormal = rec(3, 0xC1, {5, 0}); // 5 with a trailing zero digit
    packdec_t r{};
    ASSERT_EQ(num_add(&zero, &unnormal, &r), 0);
    EXPECT_EQ(pd_hex(r), pd_hex(unnormal));
    packdec_t tiny = rec(2, 0xAC, {1}); // 100^-21, 22 exponents below
    ASSERT_EQ(num_add(&unnormal, &tiny, &r), 0);
    EXPECT_EQ(pd_hex(r), pd_hex(unnormal));
}

TEST(PackedDecimal, FitArgumentChecks) {
    packdec_t x = one;
    EXPECT_EQ(num_fit(&x, 0, 0), ST_PRECISION);
    EXPECT_EQ(num_fit(&x, 3, -1), ST_SCALE);
    packdec_t bad = rec(2, 0x80, {1});
    EXPECT_EQ(num_fit(&bad, 3, 1), ST_NUM_VALUE);
}
