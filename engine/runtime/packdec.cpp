// Packed decimal arithmetic: the 20-byte exact numbers of NUMERIC and MONEY.
#include "engine/runtime/packdec.h"

#include "engine/runtime/status.h"

#include <cstring>

namespace {

// A number as sign and magnitude: digits d[0..n-1] are the base-100 positions 1..n, worth
// 100^(exp-1) down to 100^(exp-n). Room for a product of two full records and its carries.
struct mag_t {
    bool neg = false;
    int exp = 1;
    int n = 0;
    int d[40]; // only d[0..n-1] are meaningful
};

int used_len(const packdec_t &r) { return r.len > NUM_MAX_LEN ? NUM_MAX_LEN : r.len; }

bool is_negative(const packdec_t &r) { return (r.expo & 0x80) == 0; }

int exponent_of(const packdec_t &r) { return is_negative(r) ? 63 - r.expo : r.expo - 0xC0; }

// The canonical zero, and the record of all zero bytes (any length below 2) that reads as zero.
bool is_zero_record(const packdec_t &r) { return r.len < 2 || (r.len == 2 && r.expo == 0xC1 && r.digit[0] == 0); }

// Moves digits of 100 or more into the positions above, growing the number at its top.
void carry(mag_t &m) {
    int c = 0;
    for (int i = m.n - 1; i >= 0; --i) {
        int v = m.d[i] + c;
        m.d[i] = v % 100;
        c = v / 100;
    }
    while (c > 0) {
        std::memmove(m.d + 1, m.d, static_cast<std::size_t>(m.n) * sizeof m.d[0]);
        m.d[0] = c % 100;
        c /= 100;
        ++m.n;
        ++m.exp;
    }
}

// The stored digits read back; a length above 17 counts as 17, so that a negative number's
// last kept digit is read by the last-digit rule (the cut moves towards minus infinity).
void decode(const packdec_t &r, mag_t &m) {
    int len = used_len(r);
    m.neg = false;
    m.exp = 1;
    m.n = 0;
    if (len < 2)
        return;
    m.neg = is_negative(r);
    m.exp = exponent_of(r);
    m.n = len - 1;
    bool over = false; // a digit of 100 or more (only in records that are not normal)
    for (int i = 0; i < m.n; ++i) {
        int c = r.digit[i];
        bool last = i == m.n - 1;
        if (m.neg)
            m.d[i] = last ? 100 - (c > 100 ? 100 : c) : 99 - (c > 99 ? 99 : c);
        else
            m.d[i] = c;
        over = over || m.d[i] > 99;
    }
    if (over)
        carry(m);
}

void strip(mag_t &m) {
    int lead = 0;
    while (lead < m.n && m.d[lead] == 0)
        ++lead;
    if (lead > 0) {
        m.n -= lead;
        std::memmove(m.d, m.d + lead, static_cast<std::size_t>(m.n) * sizeof m.d[0]);
        m.exp -= lead;
    }
    while (m.n > 0 && m.d[m.n - 1] == 0)
        --m.n;
}

// Cuts to 16 digits; a negative number's cut moves towards minus infinity.
void cut_to_record(mag_t &m) {
    if (m.n <= NUM_DIGITS)
        return;
    bool dropped = false;
    for (int i = NUM_DIGITS; i < m.n; ++i)
        dropped = dropped || m.d[i] != 0;
    m.n = NUM_DIGITS;
    if (m.neg && dropped) {
        ++m.d[NUM_DIGITS - 1];
        carry(m);
        strip(m);
    }
}

// Writes the number in normal form: -20052 when its exponent is out of range.
int encode(mag_t &m, packdec_t *r) {
    strip(m);
    cut_to_record(m);
    if (m.n == 0) {
        *r = num_zero();
        return ST_OK;
    }
    if (m.exp > NUM_EXP_MAX || m.exp < (m.neg ? -64 : -63))
        return ST_OVERFLOW;
    std::memset(r, 0, sizeof *r);
    r->len = static_cast<std::int16_t>(m.n + 1);
    r->expo = static_cast<std::uint8_t>(m.neg ? 63 - m.exp : 0xC0 + m.exp);
    for (int i = 0; i < m.n; ++i) {
        int v = m.d[i];
        if (m.neg)
            v = i == m.n - 1 ? 100 - v : 99 - v;
        r->digit[i] = static_cast<std::uint8_t>(v);
    }
    return ST_OK;
}

// The operand's digits placed at positions 1..16 of the exponent e (at least its own): digits
// that move past position 16 are dropped, towards minus infinity. pos[0] is left for a carry.
void align(const mag_t &m, int e, int pos[NUM_DIGITS + 1]) {
    int shift = e - m.exp;
    std::memset(pos, 0, (NUM_DIGITS + 1) * sizeof pos[0]);
    bool dropped = false;
    for (int i = 0; i < m.n; ++i) {
        int p = i + 1 + shift;
        if (p <= NUM_DIGITS)
            pos[p] = m.d[i];
        else
            dropped = dropped || m.d[i] != 0;
    }
    if (m.neg && dropped) // one unit more in magnitude, carried up through the 99s
        for (int p = NUM_DIGITS; p >= 0 && ++pos[p] == 100; --p)
            pos[p] = 0;
}

// a + b over positions 0..16 of magnitudes.
void add_positions(const int *a, const int *b, int *out) {
    int c = 0;
    for (int p = NUM_DIGITS; p >= 0; --p) {
        int v = a[p] + b[p] + c;
        c = v >= 100;
        out[p] = c ? v - 100 : v;
    }
}

// a - b over positions 0..16 of magnitudes with a >= b.
void sub_positions(const int *a, const int *b, int *out) {
    int borrow = 0;
    for (int p = NUM_DIGITS; p >= 0; --p) {
        int v = a[p] - b[p] - borrow;
        borrow = v < 0;
        out[p] = v < 0 ? v + 100 : v;
    }
}

int compare_positions(const int *a, const int *b) {
    for (int p = 0; p <= NUM_DIGITS; ++p)
        if (a[p] != b[p])
            return a[p] < b[p] ? -1 : 1;
    return 0;
}

} // namespace

packdec_t num_zero() {
    packdec_t z{};
    z.len = 2;
    z.expo = 0xC1;
    return z;
}

int num_normalize(packdec_t *num) {
    mag_t m;
    decode(*num, m);
    return encode(m, num);
}

int num_negate(const packdec_t *source, packdec_t *target) {
    packdec_t r = *source;
    r.expo = static_cast<std::uint8_t>(~source->expo);
    int n = used_len(*source) - 1;
    for (int i = 0; i < n; ++i)
        r.digit[i] = static_cast<std::uint8_t>((i == n - 1 ? 100 : 99) - source->digit[i]);
    *target = r;
    return ST_OK;
}

int num_add(const packdec_t *a, const packdec_t *b, packdec_t *result) {
    if (is_zero_record(*a)) {
        *result = *b;
        return ST_OK;
    }
    if (is_zero_record(*b)) {
        *result = *a;
        return ST_OK;
    }
    int ea = exponent_of(*a), eb = exponent_of(*b);
    if (ea - eb >= NUM_DIGITS || eb - ea >= NUM_DIGITS) {
        *result = ea > eb ? *a : *b;
        return ST_OK;
    }
    mag_t ma, mb;
    decode(*a, ma);
    decode(*b, mb);
    int e = ma.exp > mb.exp ? ma.exp : mb.exp;
    int pa[NUM_DIGITS + 1], pb[NUM_DIGITS + 1], sum[NUM_DIGITS + 1];
    align(ma, e, pa);
    align(mb, e, pb);

    mag_t r;
    if (ma.neg == mb.neg) {
        add_positions(pa, pb, sum);
        r.neg = ma.neg;
    } else {
        bool a_larger = compare_positions(pa, pb) >= 0;
        sub_positions(a_larger ? pa : pb, a_larger ? pb : pa, sum);
        r.neg = a_larger ? ma.neg : mb.neg;
    }
    // Position 0 is worth 100^e: the carry out of the top digit.
    r.exp = e + 1;
    r.n = NUM_DIGITS + 1;
    for (int p = 0; p <= NUM_DIGITS; ++p)
        r.d[p] = sum[p];
    return encode(r, result);
}

int num_sub(const packdec_t *a, const packdec_t *b, packdec_t *result) {
    packdec_t negated;
    num_negate(b, &negated);
    return num_add(a, &negated, result);
}

int num_mul(const packdec_t *a, const packdec_t *b, packdec_t *result) {
    if (is_zero_record(*a)) {
        *result = *a;
        return ST_OK;
    }
    if (is_zero_record(*b)) {
        *result = *b;
        return ST_OK;
    }
    mag_t ma, mb;
    decode(*a, ma);
    decode(*b, mb);
    // Schoolbook product: digit i of a times digit j of b lands on position i + j (1-based),
    // position 1 takes the last carry.
    int acc[40] = {}; // at most 17 products of 99 x 99 per position before the carries
    for (int i = 0; i < ma.n; ++i)
        for (int j = 0; j < mb.n; ++j)
            acc[i + j + 1] += ma.d[i] * mb.d[j];
    int positions = ma.n + mb.n;
    for (int p = positions - 1; p > 0; --p) {
        acc[p - 1] += acc[p] / 100;
        acc[p] %= 100;
    }
    mag_t r;
    r.neg = ma.neg != mb.neg;
    r.exp = ma.exp + mb.exp;
    r.n = positions < NUM_DIGITS ? positions : NUM_DIGITS; // the rest is cut towards zero
    for (int p = 0; p < r.n; ++p)
        r.d[p] = acc[p];
    return encode(r, result);
}

int num_div(const packdec_t *a, const packdec_t *b, packdec_t *result) {
    mag_t mb;
    decode(*b, mb);
    strip(mb);
    if (mb.n == 0)
        return ST_DIVZERO;
    if (is_zero_record(*a)) {
        *result = *a;
        return ST_OK;
    }
    mag_t ma;
    decode(*a, ma);
    // Quotient digits q1..q16 of 0.a / 0.b, q1 worth 100^0: floor(A x 100^(nb+15-na) / B) for
    // the digit strings A and B, by long division on a remainder below B (< 10^32).
    __int128 divisor = 0;
    for (int j = 0; j < mb.n; ++j)
        divisor = divisor * 100 + mb.d[j];
    int fed = mb.n + NUM_DIGITS - 1; // digits of the dividend string fed into the division
    int q[NUM_DIGITS + 40];
    int produced = 0;
    __int128 rest = 0;
    for (int k = 0; k < fed; ++k) {
        rest = rest * 100 + (k < ma.n ? ma.d[k] : 0);
        q[produced++] = static_cast<int>(rest / divisor);
        rest %= divisor;
    }
    // A dividend longer than the fed digits (only a malformed record) is cut before dividing.
    mag_t r;
    r.neg = ma.neg != mb.neg;
    r.exp = ma.exp - mb.exp + 1;
    r.n = NUM_DIGITS;
    for (int p = 0; p < NUM_DIGITS; ++p)
        r.d[p] = q[produced - NUM_DIGITS + p];
    return encode(r, result);
}

int num_digits(const packdec_t *num, std::int16_t *int_digits, std::int16_t *frac_digits) {
    int len = num->len;
    if (len < 1 || len > NUM_MAX_LEN || num->expo == 0x80)
        return ST_NUM_VALUE;
    int e = exponent_of(*num);
    int n = len - 1;
    int first = 0;
    if (n > 0) {
        int c = num->digit[0];
        first = is_negative(*num) ? (n == 1 ? 100 : 99) - c : c;
    }
    int i = e > 0 ? 2 * e - (first < 10 ? 1 : 0) : 0;
    int f = 2 * n - 2 * e;
    if (n > 0 && num->digit[n - 1] % 10 == 0)
        --f;
    *int_digits = static_cast<std::int16_t>(i);
    *frac_digits = static_cast<std::int16_t>(f);
    return ST_OK;
}

int num_fit(packdec_t *num, int precision, int scale) {
    if (precision < 1)
        return ST_PRECISION;
    if (scale < 0)
        return ST_SCALE;
    std::int16_t int_digits = 0, frac_digits = 0;
    if (int st = num_digits(num, &int_digits, &frac_digits))
        return st;
    if (is_zero_record(*num))
        return ST_OK;
    if (int_digits > precision - scale)
        return ST_OVERFLOW;
    if (frac_digits <= scale)
        return ST_OK;

    // Half a unit of the last kept place, 5 x 10^-(scale + 1), as one base-100 digit.
    packdec_t half = num_zero();
    half.digit[0] = scale % 2 ? 5 : 50;
    half.expo = static_cast<std::uint8_t>(0xC0 + (scale % 2 ? (-1 - scale) / 2 + 1 : (-2 - scale) / 2 + 1));
    bool negative = is_negative(*num);
    packdec_t x = *num;
    if (negative)
        num_negate(num, &x);
    if (int st = num_add(&x, &half, &x))
        return st;
    if (int st = num_digits(&x, &int_digits, &frac_digits))
        return st;
    if (int_digits > precision - scale)
        return ST_OVERFLOW;

    // Keep the base-100 digits down to the one holding decimal place `scale`.
    int keep = exponent_of(x) + (scale + 1) / 2;
    int n = used_len(x) - 1;
    if (keep < 1) {
        x = num_zero();
    } else if (keep <= n) {
        if (scale % 2)
            x.digit[keep - 1] = static_cast<std::uint8_t>(x.digit[keep - 1] / 10 * 10);
        for (int i = keep; i < NUM_DIGITS; ++i)
            x.digit[i] = 0;
        x.len = static_cast<std::int16_t>(keep + 1);
    }
    if (int st = num_normalize(&x))
        return st;
    // A number rounded to zero stays the canonical zero: a negated zero is not normal.
    if (negative && !is_zero_record(x))
        num_negate(&x, &x);
    *num = x;
    return ST_OK;
}

int num_compare(const packdec_t *a, const packdec_t *b, int *result) {
    bool za = is_zero_record(*a), zb = is_zero_record(*b);
    if (za || zb) {
        if (za && zb)
            *result = 0;
        else if (za)
            *result = is_negative(*b) ? 1 : -1;
        else
            *result = is_negative(*a) ? -1 : 1;
        return ST_OK;
    }
    int la = used_len(*a), lb = used_len(*b);
    int n = la > lb ? la : lb;
    const auto *pa = reinterpret_cast<const std::uint8_t *>(a) + 2;
    const auto *pb = reinterpret_cast<const std::uint8_t *>(b) + 2;
    *result = 0;
    for (int i = 0; i < n; ++i) {
        int ca = i < la ? pa[i] : 0, cb = i < lb ? pb[i] : 0;
        if (ca != cb) {
            *result = ca > cb ? 1 : -1;
            break;
        }
    }
    return ST_OK;
}

void num_unpack(const packdec_t *num, num_parts_t *parts) {
    mag_t m;
    decode(*num, m);
    parts->negative = m.neg;
    parts->exponent = m.exp;
    parts->count = m.n < NUM_DIGITS + 2 ? m.n : NUM_DIGITS + 2;
    for (int i = 0; i < parts->count; ++i)
        parts->digit[i] = static_cast<std::uint8_t>(m.d[i]);
}

int num_pack(const num_parts_t *parts, packdec_t *num) {
    mag_t m;
    m.neg = parts->negative;
    m.exp = parts->exponent;
    m.n = parts->count < NUM_DIGITS + 2 ? parts->count : NUM_DIGITS + 2;
    for (int i = 0; i < m.n; ++i)
        m.d[i] = parts->digit[i];
    carry(m);
    return encode(m, num);
}
