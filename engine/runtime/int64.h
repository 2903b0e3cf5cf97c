// BIGINT arithmetic on a pair of signed 32-bit words with base 2^31: value = high x 2^31 + low.
//
//   int64_pair_t::clear            high 0, low 0
//   int64_pair_t::from_text        str_to_double of the text, then from_double
//   int64_pair_t::from_double      high = x / 2^31 and low = the rest, both truncated
//   int64_pair_t::from_int         high 0, low n
//   int64_pair_t::from_int64       the same split of an exact 64-bit value
//   int64_pair_t::from_host        the 8-byte host form: low word, then high word
//   int64_pair_t::to_host          the host form
//   int64_pair_t::to_double        high x 2^31 + low as a double
//   int64_pair_t::to_int64         the exact value
//   int64_pair_t::add, sub         with the carry of the low words; -20052 when high overflows
//   int64_pair_t::mul              the exact product; -20052 beyond the pair's range
//   int64_pair_t::compare          sign of this - other
#pragma once

#include <cstdint>

constexpr double I64_BASE = 2147483648.0; // 2^31

struct int64_pair_t {
    std::int32_t high = 0;
    std::int32_t low = 0;

    void clear() { high = low = 0; }
    // The splits answer -20052 and leave the pair unchanged for a value the pair cannot hold
    // (a magnitude of 2^62 or more, or not a number).
    int from_text(const char *text);
    int from_double(double x);
    void from_int(std::int32_t n) { high = 0, low = n; }
    int from_int64(std::int64_t n);
    void from_host(const void *host);
    int to_host(void *host) const;
    double to_double() const { return high * I64_BASE + low; }
    std::int64_t to_int64() const { return std::int64_t{high} * (std::int64_t{1} << 31) + low; }
    void copy(const int64_pair_t &other) { *this = other; }

    // this = a + b. A sum of low words that leaves the 32-bit range carries +1 (the low word
    // keeps its lower 31 bits) or -2 (the low word keeps the 32-bit wrapped sum); the pair then
    // may hold a low word of the other sign, which is kept. -20052 and no change when the high
    // word leaves the 32-bit range.
    int add(std::int32_t high_a, std::int32_t low_a, std::int32_t high_b, std::int32_t low_b);
    // this = a - b, the add of a and the negated words of b.
    int sub(std::int32_t high_a, std::int32_t low_a, std::int32_t high_b, std::int32_t low_b);
    // this = a x b.
    int mul(const int64_pair_t &a, const int64_pair_t &b);
    // -1, 0 or 1 as this value is below, equal to or above the other's.
    int compare(std::int32_t high_b, std::int32_t low_b) const;
};
static_assert(sizeof(int64_pair_t) == 8);
