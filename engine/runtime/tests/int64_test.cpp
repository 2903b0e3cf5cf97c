// BIGINT arithmetic on word pairs against 64-bit integers.
#include "engine/runtime/int64.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace {

// Checks a BIGINT held as two signed 32-bit words and worth high * 2^31 + low; base is that
// weight. Fixed tables pin the exact words, while seeded random loops compare results with native
// or 128-bit arithmetic. The two words may differ in sign, so the random tests judge by to_int64
// and not by the words. A status of 0 means that the result may be read.
constexpr std::int64_t base = std::int64_t{1} << 31;

int64_pair_t pair(std::int32_t high, std::int32_t low) {
    int64_pair_t p;
    p.high = high;
    p.low = low;
    return p;
}

// Random words, biased towards the edges where carries and overflows happen.
std::int32_t word(std::mt19937_64 &rng) {
    switch (rng() % 4) {
    case 0: return static_cast<std::int32_t>(rng());
    case 1: return static_cast<std::int32_t>(rng() % 2001) - 1000;
    case 2: return INT32_MAX - static_cast<std::int32_t>(rng() % 3);
    default: return INT32_MIN + static_cast<std::int32_t>(rng() % 3);
    }
}

} // namespace

// Conversion cuts towards zero and gives neither word the opposite sign of the number: -5000000000
// is -2 * 2^31 - 705032704.
TEST(Int64Pair, FromDouble) {
    struct {
        double x;
        std::int32_t high, low;
    } cases[] = {
        {2147483648.0, 1, 0},
        {-1, 0, -1},
        {-2147483648.0 - 5, -1, -5},
        {5000000000.0, 2, 705032704},
        {-5000000000.0, -2, -705032704},
        {12.9, 0, 12},
        {-12.9, 0, -12},
    };
    for (auto &c : cases) {
        int64_pair_t p;
        ASSERT_EQ(p.from_double(c.x), 0) << c.x;
        EXPECT_EQ(p.high, c.high) << c.x;
        EXPECT_EQ(p.low, c.low) << c.x;
    }
    // Known words go in first, so that a refused conversion that had written to the pair would
    // show. 2^62 needs a high word of 2^31, one more than INT32_MAX.
    int64_pair_t p = pair(7, 7);
    EXPECT_EQ(p.from_double(4611686018427387904.0), ST_OVERFLOW); // 2^62
    EXPECT_EQ(p.from_double(__builtin_nan("")), ST_OVERFLOW);
    EXPECT_EQ(p.high, 7);
    EXPECT_EQ(p.from_text(" -1.5e3x"), 0);
    EXPECT_EQ(p.to_int64(), -1500);
}

TEST(Int64Pair, AddCarriesTheLowWords) {
    // The third case gives -4000000001 as -2 * 2^31 + 294967295: the carry leaves a positive low
    // word under a negative high one.
    struct {
        std::int32_t ha, la, hb, lb;
        int status;
        std::int32_t high, low;
    } cases[] = {
        {0, 1073741824, 0, 1073741825, 0, 1, 1},
        {0, 1073741824, 0, 1073741824, 0, 1, 0},
        {0, -2000000000, 0, -2000000001, 0, -2, 294967295},
        {2000000000, 0, 2000000000, 0, ST_OVERFLOW, 0, 0},
        {INT32_MAX, INT32_MAX, 0, 1, ST_OVERFLOW, 0, 0}, // the carry overflows the high word
        {5, -3, -2, 10, 0, 3, 7},
    };
    for (auto &c : cases) {
        int64_pair_t r = pair(0, 0);
        ASSERT_EQ(r.add(c.ha, c.la, c.hb, c.lb), c.status);
        if (c.status == 0) {
            EXPECT_EQ(r.high, c.high);
            EXPECT_EQ(r.low, c.low);
        } else {
            EXPECT_EQ(r.high, 0); // unchanged
        }
    }
}

// Against native 64-bit arithmetic: a sum or difference is exact, and an overflow is answered
// only for values at the edge of the pair's range (|value| >= 2^62 - 2^31).
TEST(Int64Pair, AddAndSubMatchNativeArithmetic) {
    std::mt19937_64 rng(42);
    int overflows = 0;
    for (int i = 0; i < 200000; ++i) {
        std::int32_t ha = word(rng), la = word(rng), hb = word(rng), lb = word(rng);
        // Each operand stays within 64 bits, but a sum of two can reach -2^63 - 2^32, hence the
        // 128-bit type.
        __int128 a = ha * base + la, b = hb * base + lb;
        for (int op = 0; op < 2; ++op) {
            __int128 want = op ? a - b : a + b;
            int64_pair_t r;
            int st = op ? r.sub(ha, la, hb, lb) : r.add(ha, la, hb, lb);
            if (st == 0) {
                ASSERT_TRUE(r.to_int64() == want) << ha << " " << la << " " << hb << " " << lb;
            } else {
                ASSERT_EQ(st, ST_OVERFLOW);
                // INT32_MAX * 2^31 is 2^62 - 2^31, so a smaller magnitude never forces the high
                // word out of range and must not be refused.
                ASSERT_TRUE((want < 0 ? -want : want) >= (std::int64_t{1} << 62) - base);
                ++overflows;
            }
        }
    }
    // Proves that the overflow branch above ran at all.
    EXPECT_GT(overflows, 0);
}

TEST(Int64Pair, MulIsExactOrOverflow) {
    std::mt19937_64 rng(7);
    for (int i = 0; i < 100000; ++i) {
        // A shift of 1 to 62 bits spreads the factors over the magnitudes; at least one bit goes
        // so that the cast stays non-negative.
        std::int64_t a = static_cast<std::int64_t>(rng() >> (1 + rng() % 62)) * (rng() % 2 ? 1 : -1);
        std::int64_t b = static_cast<std::int64_t>(rng() >> (1 + rng() % 62)) * (rng() % 2 ? 1 : -1);
        int64_pair_t pa, pb, r;
        if (pa.from_int64(a) || pb.from_int64(b))
            continue;
        __int128 want = static_cast<__int128>(a) * b;
        int st = r.mul(pa, pb);
        // Both ends are exclusive: -2^62 counts as overflow too, though the words INT32_MIN and 0
        // would spell it.
        bool fits = want > -(static_cast<__int128>(1) << 62) && want < (static_cast<__int128>(1) << 62);
        if (fits) {
            ASSERT_EQ(st, 0);
            ASSERT_EQ(r.to_int64(), static_cast<std::int64_t>(want));
        } else {
            ASSERT_EQ(st, ST_OVERFLOW);
        }
    }
    // Above 2^53 a product through doubles would lose its last digits.
    int64_pair_t a, r;
    // The square is odd and above 2^53, so no double can hold it exactly.
    a.from_int64(94906267);
    ASSERT_EQ(r.mul(a, a), 0);
    EXPECT_EQ(r.to_int64(), 9007199515875289);
}

TEST(Int64Pair, CompareByValue) {
    EXPECT_GT(pair(1, 0).compare(0, 5), 0);
    EXPECT_EQ(pair(0, 5).compare(0, 5), 0);
    // Subtracting these low words in 32 bits would wrap to 1 and answer the wrong sign.
    EXPECT_LT(pair(0, INT32_MIN).compare(0, INT32_MAX), 0);
    // Words of mixed signs (left by a carry) still compare by value: 2^31 - 5 < 2^31 - 1.
    EXPECT_LT(pair(1, -5).compare(0, INT32_MAX), 0);
    std::mt19937_64 rng(3);
    for (int i = 0; i < 100000; ++i) {
        int64_pair_t a = pair(word(rng), word(rng)), b = pair(word(rng), word(rng));
        std::int64_t x = a.to_int64(), y = b.to_int64();
        // Here the answer must be exactly -1, 0 or 1, not just the right sign.
        ASSERT_EQ(a.compare(b.high, b.low), (x > y) - (x < y));
    }
}

TEST(Int64Pair, HostFormIsLowWordFirst) {
    int64_pair_t p = pair(-1, -5);
    unsigned char host[8];
    EXPECT_EQ(p.to_host(host), 0);
    std::int32_t words[2];
    std::memcpy(words, host, 8);
    EXPECT_EQ(words[0], -5);
    EXPECT_EQ(words[1], -1);
    int64_pair_t q;
    q.from_host(host);
    EXPECT_EQ(q.high, -1);
    EXPECT_EQ(q.low, -5);
    EXPECT_DOUBLE_EQ(q.to_double(), -2147483653.0);
    q.clear();
    EXPECT_EQ(q.to_int64(), 0);
}
