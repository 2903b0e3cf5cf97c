// Packed decimal conversions to and from text, integers, floating point and BIGINT.
#include "engine/runtime/numconv.h"

#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int text_limit = 256; // characters of a numeric text that are read
constexpr int digit_limit = 32; // decimal digits kept

// The longest full text: a sign, "0.", 64 zero pairs, 16 digit pairs and the final "0".
constexpr int full_text_size = 192;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// An exponent as str_to_int reads it, held within a range far outside any valid one so that a
// long exponent cannot wrap into a small one.
long read_exponent(const char *p) {
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    long x = 0;
    for (; is_digit(*p); ++p)
        if (x < 1000000)
            x = x * 10 + (*p - '0');
    return negative ? -x : x;
}

// A text that real_text_check accepted, without blanks around it.
int read_number_text(const char *text, packdec_t *num) {
    const char *p = text;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    const char *e = std::strchr(p, 'E');
    if (!e)
        e = std::strchr(p, 'e');
    int mlen = static_cast<int>(e ? e - p : std::strlen(p));
    long x = e ? read_exponent(e + 1) : 0;

    char m[text_limit + 2];
    std::memcpy(m, p, static_cast<std::size_t>(mlen));
    m[mlen] = 0;
    const char *dot = std::strchr(m, '.');
    int d = dot ? static_cast<int>(dot - m) : mlen;
    int f = dot ? mlen - d - 1 : 0;

    // An odd exponent moves the point one place to the right.
    if (x % 2 != 0) {
        if (!dot) {
            m[mlen++] = '0';
            m[mlen] = 0;
        } else if (f == 0) {
            m[d] = '0';
        } else {
            m[d] = m[d + 1];
            m[d + 1] = '.';
            --f;
        }
        ++d;
        x -= 1;
    }
    long q = x / 2;
    if (d + 2 * q < -128 || d + 2 * q > 126)
        return ST_OVERFLOW;

    const char *int_digits = m;
    const char *frac_digits = m + d + 1;
    if (d < digit_limit && d + f > digit_limit) {
        f = digit_limit - d;
    } else if (d >= digit_limit) {
        int keep = d % 2 ? digit_limit - 1 : digit_limit;
        q += (d - keep) / 2;
        d = keep;
        f = 0;
    }

    // Base-100 digits from the point outwards: an odd integer digit count leaves the first
    // digit alone, a single last fraction digit counts as tens.
    num_parts_t parts{};
    parts.negative = negative;
    int i = 0;
    if (d % 2) {
        parts.digit[parts.count++] = static_cast<std::uint8_t>(int_digits[0] - '0');
        i = 1;
    }
    for (; i < d; i += 2)
        parts.digit[parts.count++] = static_cast<std::uint8_t>((int_digits[i] - '0') * 10 + (int_digits[i + 1] - '0'));
    for (int k = 0; k < f; k += 2) {
        int tens = frac_digits[k] - '0';
        int units = k + 1 < f ? frac_digits[k + 1] - '0' : 0;
        parts.digit[parts.count++] = static_cast<std::uint8_t>(tens * 10 + units);
    }
    parts.exponent = static_cast<int>((d + 1) / 2 + q);
    return num_pack(&parts, num);
}

int text_source(int src_size, const void *src, packdec_t *num) {
    text_arg_t arg(src, src_size);
    char *t = rtrim(arg.get());
    if (int st = real_text_check(t))
        return st;
    while (*t == ' ' || *t == '\t' || *t == '\n' || *t == '\r')
        ++t;
    if (std::strlen(t) > static_cast<std::size_t>(text_limit))
        t[text_limit] = 0;
    return read_number_text(rtrim(t), num);
}

int float_text_status(int st) { return st == -2 ? ST_TEXT_RANGE : ST_TEXT_CUT; }

char *put_pair(char *o, int v) {
    *o++ = static_cast<char>('0' + v / 10);
    *o++ = static_cast<char>('0' + v % 10);
    return o;
}

// The full decimal text: integer base-100 digits (the first without a leading zero) and ".",
// or "0." and the leading zero pairs, then the fraction digits and one final "0".
void full_text(const packdec_t *num, char *out) {
    num_parts_t p;
    num_unpack(num, &p);
    char *o = out;
    if (p.negative)
        *o++ = '-';
    int k = 0;
    if (p.exponent > 0) {
        for (; k < p.exponent; ++k) {
            int v = k < p.count ? p.digit[k] : 0;
            if (k == 0 && v < 10)
                *o++ = static_cast<char>('0' + v);
            else
                o = put_pair(o, v);
        }
        *o++ = '.';
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int z = 0; z < -p.exponent; ++z) {
            *o++ = '0';
            *o++ = '0';
        }
    }
    for (; k < p.count; ++k)
        o = put_pair(o, p.digit[k]);
    *o++ = '0';
    *o = 0;
}

// The full text without trailing zeros, and without the point when nothing follows it.
void plain_text(const char *full, char *out) {
    std::strcpy(out, full);
    std::size_t n = std::strlen(out);
    while (n > 0 && out[n - 1] == '0')
        out[--n] = 0;
    if (n > 0 && out[n - 1] == '.')
        out[--n] = 0;
}

// The full text cut to n characters with its terminator (n of 9 or more): the first significant
// digit, ".", further digits and an exponent part when the first digit is not the units digit.
void scientific_text(const char *full, int n, char *out) {
    const char *p = full;
    int used = 0;
    if (*p == '-')
        out[used++] = *p++;
    const char *point = std::strchr(p, '.');
    const char *first = p;
    while (*first == '0' || *first == '.')
        ++first;
    int exponent = first < point ? static_cast<int>(point - first) - 1 : -static_cast<int>(first - point);
    char suffix[16] = "";
    if (exponent != 0)
        std::snprintf(suffix, sizeof suffix, "E%c%02d", exponent > 0 ? '+' : '-', exponent > 0 ? exponent : -exponent);
    int room = n - 1 - static_cast<int>(std::strlen(suffix));
    out[used++] = *first;
    out[used++] = '.';
    for (const char *q = first + 1; *q && used < room; ++q)
        if (*q != '.')
            out[used++] = *q;
    std::strcpy(out + used, suffix);
}

int text_target(const packdec_t *num, int dst_size, char *dst) {
    if (dst_size < 1)
        return ST_OVERFLOW;
    char full[full_text_size];
    char plain[full_text_size];
    full_text(num, full);
    plain_text(full, plain);
    int length = static_cast<int>(std::strlen(plain));
    if (length + 1 <= dst_size) {
        std::memcpy(dst, plain, static_cast<std::size_t>(length) + 1);
    } else if (dst_size <= 8) {
        std::memset(dst, '*', static_cast<std::size_t>(dst_size - 1));
        dst[dst_size - 1] = 0;
    } else {
        scientific_text(full, dst_size, dst);
    }
    return ST_OK;
}

bool malformed(const packdec_t *num) { return num->len < 1 || num->len > 17 || num->expo == 0x7F; }

} // namespace

int num_from_int64(std::int64_t v, packdec_t *num) {
    num_parts_t parts{};
    parts.negative = v < 0;
    std::uint64_t m = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
    std::uint8_t low_first[10];
    int n = 0;
    do {
        low_first[n++] = static_cast<std::uint8_t>(m % 100);
        m /= 100;
    } while (m);
    for (int i = 0; i < n; ++i)
        parts.digit[i] = low_first[n - 1 - i];
    parts.count = n;
    parts.exponent = n;
    return num_pack(&parts, num);
}

namespace {

// A REAL or FLOAT whose text (real_to_text, float_to_text) is plain decimal, at most
// precision - 1 digits from the point, packed from the text's digits without writing it; false
// for any other value, which goes the way of the text.
// The digits float_digits gives a FLOAT that is the double nearest to a decimal k / 10^s of at
// most 15 digits (most stored numbers), found without writing text: its 16 digits lie within one
// unit of the last of them from that decimal, so their rounding to 15 gives it back. False for
// any other value.
bool short_decimal(double magnitude, float_digits_t *d) {
    static constexpr double tens[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                      1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr double limit = 1e15; // k below it has at most 15 digits, exact in a double
    if (!(magnitude < limit))
        return false;
    for (int s = 0; s < 16; ++s) {
        const double x = magnitude * tens[s];
        if (x >= limit)
            return false;
        const double k = std::nearbyint(x);
        if (k / tens[s] != magnitude)
            continue;
        char text[24];
        const auto end = std::to_chars(text, text + sizeof text, static_cast<std::uint64_t>(k)).ptr;
        int n = static_cast<int>(end - text);
        d->exponent = n - s;
        while (n > 0 && text[n - 1] == '0')
            --n;
        std::memcpy(d->digit, text, static_cast<std::size_t>(n));
        d->count = n;
        return true;
    }
    return false;
}

bool plain_float_source(double v, int precision, packdec_t *num) {
    if (!std::isfinite(v))
        return false;
    float_digits_t d;
    if (precision != 16 || !short_decimal(std::fabs(v), &d))
        float_digits(std::fabs(v), precision, &d);
    if (d.exponent > precision - 1 || d.exponent < -(precision - 1))
        return false;
    if (d.count == 0) {
        num_from_int64(0, num);
        return true;
    }
    // 0.digits x 10^exponent: an odd exponent takes a leading zero digit, then the digits pair
    // up from the point into base-100 digits.
    char dec[NUM_DIGITS * 2 + 2];
    int n = 0, e = d.exponent;
    if (e % 2 != 0) {
        dec[n++] = '0';
        ++e;
    }
    std::memcpy(dec + n, d.digit, static_cast<std::size_t>(d.count));
    n += d.count;
    if (n % 2 != 0)
        dec[n++] = '0';
    num_parts_t parts{};
    parts.negative = v < 0;
    parts.count = n / 2;
    for (int i = 0; i < parts.count; ++i)
        parts.digit[i] = static_cast<std::uint8_t>((dec[2 * i] - '0') * 10 + (dec[2 * i + 1] - '0'));
    parts.exponent = e / 2;
    return num_pack(&parts, num) == ST_OK;
}

} // namespace

int num_from_host(int src_type, int src_size, const void *src, packdec_t *num) {
    char text[64];
    switch (src_type) {
    case HOST_TEXT: return text_source(src_size, src, num);
    case HOST_NUMERIC:
    case HOST_MONEY: std::memcpy(num, src, sizeof *num); return ST_OK;
    case HOST_SMALLINT: {
        std::int16_t v;
        std::memcpy(&v, src, sizeof v);
        return num_from_int64(v, num);
    }
    case HOST_TINYINT: return num_from_int64(*static_cast<const std::int8_t *>(src), num);
    case HOST_BIT: return num_from_int64(*static_cast<const std::uint8_t *>(src), num);
    case HOST_INTEGER: {
        std::int32_t v;
        std::memcpy(&v, src, sizeof v);
        return num_from_int64(v, num);
    }
    case HOST_REAL: {
        float v;
        std::memcpy(&v, src, sizeof v);
        if (plain_float_source(v, 8, num))
            return ST_OK;
        if (int st = real_to_text(v, sizeof text, text))
            return float_text_status(st);
        break;
    }
    case HOST_FLOAT: {
        double v;
        std::memcpy(&v, src, sizeof v);
        if (plain_float_source(v, 16, num))
            return ST_OK;
        if (int st = float_to_text(v, sizeof text, text))
            return float_text_status(st);
        break;
    }
    case HOST_BIGINT: {
        // Exact: a double would keep only 53 bits of the value.
        int64_pair_t v;
        v.from_host(src);
        return num_from_int64(v.to_int64(), num);
    }
    default: return ST_INCONSISTENT;
    }
    return read_number_text(text, num);
}

int num_to_int64(const packdec_t *num, std::int64_t *value) {
    if (malformed(num))
        return ST_OVERFLOW;
    num_parts_t p;
    num_unpack(num, &p);
    // Accumulated as a negative number so that INT64_MIN is reachable.
    std::int64_t v = 0;
    for (int k = 0; k < p.exponent; ++k) {
        int digit = k < p.count ? p.digit[k] : 0;
        if (__builtin_mul_overflow(v, 100, &v) || __builtin_sub_overflow(v, digit, &v))
            return ST_OVERFLOW;
    }
    if (!p.negative && __builtin_sub_overflow(std::int64_t{0}, v, &v))
        return ST_OVERFLOW;
    *value = v;
    return ST_OK;
}

int num_to_host(const packdec_t *num, int dst_type, int dst_size, void *dst) {
    if (malformed(num))
        return ST_OVERFLOW;
    switch (dst_type) {
    case HOST_TEXT: return text_target(num, dst_size, static_cast<char *>(dst));
    case HOST_SMALLINT:
    case HOST_INTEGER: {
        bool small = dst_type == HOST_SMALLINT;
        std::int64_t v = 0;
        if (int st = num_to_int64(num, &v))
            return st;
        if (dst_size < (small ? 2 : 4) || v < (small ? INT16_MIN : INT32_MIN) || v > (small ? INT16_MAX : INT32_MAX))
            return ST_OVERFLOW;
        if (small) {
            auto s = static_cast<std::int16_t>(v);
            std::memcpy(dst, &s, sizeof s);
        } else {
            auto i = static_cast<std::int32_t>(v);
            std::memcpy(dst, &i, sizeof i);
        }
        return ST_OK;
    }
    case HOST_REAL:
    case HOST_FLOAT: {
        char full[full_text_size];
        full_text(num, full);
        double v = str_to_double(full);
        if (dst_type == HOST_FLOAT) {
            if (dst_size < 8)
                return ST_OVERFLOW;
            std::memcpy(dst, &v, sizeof v);
            return ST_OK;
        }
        if (dst_size < 4 || v > 1e37 || v < -1e37)
            return ST_OVERFLOW;
        auto f = static_cast<float>(v);
        std::memcpy(dst, &f, sizeof f);
        return ST_OK;
    }
    default: return ST_INCONSISTENT;
    }
}
