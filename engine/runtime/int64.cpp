// BIGINT arithmetic on a pair of 32-bit words.
#include "engine/runtime/int64.h"

#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"

#include <cmath>
#include <cstring>

namespace {

// Integer counterpart of I64_BASE, so the exact 64-bit paths never pass through floating point.
constexpr std::int64_t base = std::int64_t{1} << 31;
constexpr double limit = 4611686018427387904.0; // 2^62: the first magnitude a pair cannot hold

bool fits32(std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// The words of b are 64-bit so that a negated INT32_MIN (2^31) can be added.
int add_words(int64_pair_t &r, std::int64_t ha, std::int64_t la, std::int64_t hb, std::int64_t lb) {
    std::int64_t low = la + lb;
    std::int64_t carry = 0;
    if (low > INT32_MAX) {
        carry = 1;
        // With low words 2147483647 and 1 the sum is 2^31: carry 1, low 0. One subtraction is
        // enough, since the largest sum, 2^32 - 1 from sub, leaves 2147483647.
        low -= base;
    } else if (low < INT32_MIN) {
        carry = -2;
        low += 2 * base;
    }
    std::int64_t high = ha + carry + hb;
    // Tested before either word is stored, so an overflow leaves r as it was.
    if (!fits32(high) || !fits32(low))
        return ST_OVERFLOW;
    r.high = static_cast<std::int32_t>(high);
    r.low = static_cast<std::int32_t>(low);
    return ST_OK;
}

} // namespace

int int64_pair_t::from_text(const char *text) { return from_double(str_to_double(text)); }

int int64_pair_t::from_double(double x) {
    // The negated comparison also turns away a NaN, for which every ordering test is false.
    if (!(std::fabs(x) < limit))
        return ST_OVERFLOW;
    double h = std::trunc(x / I64_BASE);
    high = static_cast<std::int32_t>(h);
    low = static_cast<std::int32_t>(std::trunc(x - h * I64_BASE));
    return ST_OK;
}

int int64_pair_t::from_int64(std::int64_t n) {
    std::int64_t h = n / base; // truncates towards zero: low takes the sign of n
    // For n = -2147483649, h is -1 and low is -1. The remainder stays below 2^31 in magnitude, so
    // just h needs the range test.
    if (!fits32(h))
        return ST_OVERFLOW;
    high = static_cast<std::int32_t>(h);
    low = static_cast<std::int32_t>(n - h * base);
    return ST_OK;
}

void int64_pair_t::from_host(const void *host) {
    std::int32_t words[2];
    std::memcpy(words, host, sizeof words);
    low = words[0];
    high = words[1];
}

int int64_pair_t::to_host(void *host) const {
    std::int32_t words[2] = {low, high};
    std::memcpy(host, words, sizeof words);
    return ST_OK;
}

int int64_pair_t::add(std::int32_t high_a, std::int32_t low_a, std::int32_t high_b, std::int32_t low_b) {
    return add_words(*this, high_a, low_a, high_b, low_b);
}

int int64_pair_t::sub(std::int32_t high_a, std::int32_t low_a, std::int32_t high_b, std::int32_t low_b) {
    // Widened before the minus sign, because -INT32_MIN does not fit 32 bits.
    return add_words(*this, high_a, low_a, -std::int64_t{high_b}, -std::int64_t{low_b});
}

int int64_pair_t::mul(const int64_pair_t &a, const int64_pair_t &b) {
    std::int64_t product = 0;
    // Catches products beyond 64 bits; from_int64 then applies the pair's narrower range.
    if (__builtin_mul_overflow(a.to_int64(), b.to_int64(), &product))
        return ST_OVERFLOW;
    return from_int64(product);
}

int int64_pair_t::compare(std::int32_t high_b, std::int32_t low_b) const {
    // Compared as whole values because one value can have two forms: high 1, low -1 equals high 0,
    // low 2147483647.
    std::int64_t a = to_int64();
    std::int64_t b = std::int64_t{high_b} * base + low_b;
    return a < b ? -1 : a > b ? 1 : 0;
}
