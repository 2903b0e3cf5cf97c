// The exact integer value classes TINYINT, SMALLINT and INTEGER.
#include "engine/runtime/values/integer.h"

#include "engine/runtime/int64.h"
#include "engine/runtime/values/numval.h"

#include <cctype>
#include <cstring>
#include <typeinfo>

namespace {

// Converts, compares and calculates with 8-, 16- and 32-bit integers held as nullable values. The
// three classes share one shape: getters turn the stored value into a requested host form, setters
// read a host form back, and the assign operations pull from another value through that value's
// own getters. A successful SMALLINT or TINYINT write ends in store(), which also clears the null
// flag. A failed setter leaves the old value alone, while an assignment whose source cannot be
// read makes the target NULL. Comparisons choose the form in which both sides meet by the
// operand's type, and arithmetic is handed to int_arith with the class's own type id.
constexpr int DTM = MOD_DTM;
// The bound for FLOAT, NUMERIC and MONEY sources. It is symmetric, so -2147483648 lies outside it
// although an int32 could hold it. A double represents the number exactly.
constexpr double INT_LIMIT = 2147483647.0;

// ---- the other operand in the form a comparison uses; a failed conversion compares as -1

int cmp_as_double(double a, const data_t &other) {
    // Each int32 has an exact double form, so only the operand's own conversion can round.
    double b;
    if (other.get_double(&b, sizeof b) != ST_OK)
        return -1;
    // With a NaN operand both tests are false and the answer is -1. Fractions count: 3 against 3.5
    // gives -1.
    return a > b ? 1 : a == b ? 0 : -1;
}

// The operand is brought to 32 bits, so the comparison itself is exact. An operand its getter
// refuses ranks as the greater one, whatever its sign.
int cmp_as_integer(std::int32_t a, const data_t &other) {
    std::int32_t b;
    if (other.get_integer(&b, sizeof b) != ST_OK)
        return -1;
    return sign_of(a, b);
}

// Serves the BIT comparisons of INTEGER and SMALLINT. The operand is narrowed, never a.
int cmp_as_smallint(std::int32_t a, const data_t &other) {
    std::int16_t b;
    if (other.get_smallint(&b, sizeof b) != ST_OK)
        return -1;
    // The explicit 32-bit type keeps a whole: 70000 against 1 must give 1, which a comparison cut
    // to 16 bits could not promise.
    return sign_of<std::int32_t>(a, b);
}

// The BIT comparison of TINYINT, which reads the operand through its one-byte getter.
int cmp_as_tinyint(std::int32_t a, const data_t &other) {
    std::int8_t b;
    if (other.get_tinyint(&b, sizeof b) != ST_OK)
        return -1;
    return sign_of<std::int32_t>(a, b);
}

// Against a TINYINT, SMALLINT or INTEGER operand of class T, exactly: the dispatcher chose the
// comparison by the operand's type, and every value of these types is of its class.
template <class T>
int cmp_exact(std::int32_t a, const data_t &other) {
    // The cast is unchecked, so a call with an operand of another class is undefined behaviour. In
    // return there is no conversion that could fail, and so no -1 for failure here.
    return sign_of<std::int32_t>(a, static_cast<const T &>(other).value());
}

// This value as the pair (high 0, low a) against the operand's pair.
int cmp_as_bigint(std::int32_t a, const data_t &other) {
    // The operand travels in its eight-byte host form and is then split into a pair. Narrowing it
    // to 32 bits instead would lose values such as 5000000000.
    unsigned char host[8];
    if (other.get_bigint(host, sizeof host) != ST_OK)
        return -1;
    int64_pair_t x, b;
    x.from_int(a);
    b.from_host(host);
    return x.compare(b.high, b.low);
}

// ---- reading a source value

// The source read by its get operation for that integer host form, widened.
status_t read_int(const data_t &src, int host, std::int32_t *v) {
    // The host form decides which getter runs, and with it who checks the range: a narrow form
    // leaves the refusal to the source, the 32-bit form leaves it to the caller's own test.
    status_t st;
    switch (host) {
    case HOST_TINYINT: {
        std::int8_t x = 0;
        // x starts at 0 because it is copied to *v even when the getter fails. Callers must look
        // at the status before they use *v.
        st = src.get_tinyint(&x, sizeof x);
        *v = x;
        return st;
    }
    case HOST_SMALLINT: {
        std::int16_t x = 0;
        st = src.get_smallint(&x, sizeof x);
        *v = x;
        return st;
    }
    // Here the getter writes straight into *v, so after a failure its content depends on the
    // source.
    default: return src.get_integer(v, sizeof *v);
    }
}

// The leading number of a text as str_to_long reads it (blanks, a sign, decimal digits),
// converted exactly into an integer host form; a text without digits reads as 0. Answers
// -20052 when the number does not fit.
status_t leading_number(const char *text, int host, void *out, int size) {
    // The text must be a non-null, zero-terminated string, as the scans stop only at a character
    // that does not belong. For "  -42abc" p stops at the minus sign, q at the a, and the three
    // characters "-42" are converted. "12.7" gives 12.
    const char *p = text;
    // The cast is required: isspace is undefined for a negative char other than EOF.
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // At most one sign is skipped, and digits must follow at once. "- 5" and "--5" therefore have
    // no digits and read as 0.
    const char *q = p + (*p == '+' || *p == '-');
    const char *digits = q;
    while (*q >= '0' && *q <= '9')
        ++q;
    // An empty text, blanks or a lone sign end here with success, not an error. All size bytes are
    // cleared, which is zero for an integer of whatever width the caller passed.
    if (q == digits) {
        std::memset(out, 0, static_cast<std::size_t>(size));
        return ST_OK;
    }
    // The length is counted from p, so the sign goes along. The digit scan has no limit of its
    // own; the conversion is what finds a number too large.
    return host_to(HOST_TEXT, static_cast<int>(q - p), p, host, out, size);
}

// A float cannot hold 2147483647; its neighbours are 2147483520 and 2147483648. Hence the open
// upper bound at 2^31, while the lower bound -2^31 is exact and accepted. NaN fails both tests.
bool fits_integer_real(double x) { return x >= -2147483648.0 && x < 2147483648.0; }
// Stricter at the bottom than the REAL test above, which lets -2147483648 in.
bool fits_integer_double(double x) { return within(x, -INT_LIMIT, INT_LIMIT); }
// The bounds are the SMALLINT limits themselves, unlike the TINYINT test below, which allows for
// the cut.
bool fits_smallint(double x) { return within(x, -32768.0, 32767.0); }
bool fits_tiny(double x) { return x > -129.0 && x < 128.0; }

} // namespace

// ================================================================ integer_t

integer_t::integer_t(int mode) : data_t(DT_INTEGER, mode) {}

// clear_null() marks the object as holding a value; the constructor above leaves the null state as
// the base class set it.
integer_t::integer_t(std::int32_t value, int mode) : data_t(DT_INTEGER, mode), value_(value) { clear_null(); }

// *status is written only on failure, so the caller must set it to success beforehand. A text
// without digits is no failure and stores 0.
integer_t::integer_t(const char *text, status_t *status, int mode) : data_t(DT_INTEGER, mode) {
    std::int32_t v = 0;
    status_t st = leading_number(text, HOST_INTEGER, &v, sizeof v);
    // "-2147483648" converts without error and is refused by the second test, which keeps text to
    // the symmetric range. On this path store() is not reached.
    if (st != ST_OK || v == INT32_MIN) {
        *status = ST_OVERFLOW;
        return;
    }
    store(v);
}

// INTEGER against VARCHAR, CHAR, TINYINT, SMALLINT and INTEGER compares exactly.
int integer_t::cmp_varchar(const data_t &other) const { return cmp_as_integer(value_, other); }
// Text goes through the operand's get_integer here, whereas SMALLINT and TINYINT compare text as
// doubles.
int integer_t::cmp_char(const data_t &other) const { return cmp_as_integer(value_, other); }
int integer_t::cmp_tinyint(const data_t &other) const { return cmp_exact<tiny_t>(value_, other); }
int integer_t::cmp_smallint(const data_t &other) const { return cmp_exact<smallint_t>(value_, other); }
int integer_t::cmp_integer(const data_t &other) const { return cmp_exact<integer_t>(value_, other); }
// This and the next three meet the operand in double precision, so that a fraction takes part
// instead of being cut.
int integer_t::cmp_real(const data_t &other) const { return cmp_as_double(value_, other); }
int integer_t::cmp_float(const data_t &other) const { return cmp_as_double(value_, other); }
int integer_t::cmp_numeric(const data_t &other) const { return cmp_as_double(value_, other); }
int integer_t::cmp_money(const data_t &other) const { return cmp_as_double(value_, other); }
int integer_t::cmp_bigint(const data_t &other) const { return cmp_as_bigint(value_, other); }
int integer_t::cmp_bit(const data_t &other) const { return cmp_as_smallint(value_, other); }

// An integer has no pattern form: the escape operand is ignored and the answer is that of an
// ordinary comparison.
int integer_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

// The common way out for the getters that need a conversion. Neither it nor get_integer looks at
// the null flag, so a caller that cares must test is_null() first, as int_arith does.
status_t integer_t::get_as(int host, void *buf, int len) const {
    return host_to(HOST_INTEGER, sizeof value_, &value_, host, buf, len);
}
status_t integer_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t integer_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
status_t integer_t::get_tinyint(void *buf, int len) const { return get_as(HOST_TINYINT, buf, len); }
status_t integer_t::get_smallint(void *buf, int len) const { return get_as(HOST_SMALLINT, buf, len); }
// No conversion is needed, so the bytes are copied directly. len is a minimum: a longer buffer is
// accepted and only its first four bytes are written. memcpy puts no alignment demand on buf.
status_t integer_t::get_integer(void *buf, int len) const {
    if (len < static_cast<int>(sizeof value_))
        return ST_OVERFLOW;
    std::memcpy(buf, &value_, sizeof value_);
    return ST_OK;
}
status_t integer_t::get_real(void *buf, int len) const { return get_as(HOST_REAL, buf, len); }
status_t integer_t::get_double(void *buf, int len) const { return get_as(HOST_FLOAT, buf, len); }
status_t integer_t::get_bit(void *buf, int len) const { return get_as(HOST_BIT, buf, len); }
status_t integer_t::get_bigint(void *buf, int len) const { return get_as(HOST_BIGINT, buf, len); }

// The conversion writes into the local v, so a refused input leaves both the value and the null
// flag as they were. -2147483648 is turned away only for text and NUMERIC; the other host forms
// may deliver it.
status_t integer_t::set_from(int host, const void *buf, int len) {
    std::int32_t v;
    if (status_t st = host_to(host, len, buf, HOST_INTEGER, &v, sizeof v))
        return st;
    // Text and decimal numbers keep to +-2147483647.
    if (v == INT32_MIN && (host == HOST_TEXT || host == HOST_NUMERIC))
        return ST_OVERFLOW;
    return store(v);
}
status_t integer_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t integer_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t integer_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t integer_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
// Takes the full 32-bit range, including -2147483648, since the check in set_from is bypassed.
status_t integer_t::set_integer(const void *buf, int len) {
    std::int32_t v;
    return load(buf, len, &v) ? store(v) : status_t{ST_OVERFLOW};
}
status_t integer_t::set_real(const void *buf, int len) { return set_from(HOST_REAL, buf, len); }
status_t integer_t::set_bit(const void *buf, int len) { return set_from(HOST_BIT, buf, len); }
status_t integer_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }
// Does not use set_from, so that the range is judged by fits_integer_double.
status_t integer_t::set_double(const void *buf, int len) {
    double x;
    // The test must precede the cast below, because converting a double outside the int32 range is
    // undefined in C++. A fitting number is cut towards zero: -7.9 becomes -7.
    if (!load(buf, len, &x) || !fits_integer_double(x))
        return ST_OVERFLOW;
    return store(static_cast<std::int32_t>(x));
}

// All four operations pass the value twice: value_ for the integer and binary paths, *this for the
// null test and the decimal path. 2147483647 plus INTEGER 1 is formed in 64 bits, found too large,
// and makes the result NULL.
status_t integer_t::add(const data_t &other, data_t *result) const {
    return int_arith(DT_INTEGER, AR_ADD, value_, *this, other, result);
}
status_t integer_t::subtract(const data_t &other, data_t *result) const {
    return int_arith(DT_INTEGER, AR_SUB, value_, *this, other, result);
}
status_t integer_t::multiply(const data_t &other, data_t *result) const {
    return int_arith(DT_INTEGER, AR_MUL, value_, *this, other, result);
}
// Division by an integer, floating or BIGINT operand takes the decimal path for this class.
status_t integer_t::divide(const data_t &other, data_t *result) const {
    return int_arith(DT_INTEGER, AR_DIV, value_, *this, other, result);
}

bool integer_t::data_attr(int attribute) const { return fixed_attr(attribute, "integer_t::data_attr"); }

data_t *integer_t::data_dup(bool use_new) const { return dup_value<integer_t>(*this, use_new, value_); }

void integer_t::print() const { print_value(*this, value_); }

// Two failures end differently: a source that cannot be read makes this value NULL, a text giving
// -2147483648 only answers ST_OVERFLOW and keeps the old value.
status_t integer_t::assign_from(const data_t &src, int host) {
    std::int32_t v;
    if (status_t st = read_int(src, host, &v)) {
        set_null();
        return st;
    }
    // Text sources keep to +-2147483647, as the text conversions do.
    if (v == INT32_MIN && (src.type() == DT_VARCHAR || src.type() == DT_CHAR))
        return ST_OVERFLOW;
    return store(v);
}

// The caller supplies the range test, which must admit nothing the cast to int32 cannot hold. A
// number it refuses leaves the old value in place, while a failed read sets NULL.
status_t integer_t::assign_double(const data_t &src, bool (*fits)(double)) {
    double x;
    if (status_t st = src.get_double(&x, sizeof x)) {
        set_null();
        return st;
    }
    if (!fits(x))
        return ST_OVERFLOW;
    return store(static_cast<std::int32_t>(x));
}

status_t integer_t::assign_varchar(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t integer_t::assign_char(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t integer_t::assign_tinyint(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t integer_t::assign_smallint(const data_t &src) { return assign_from(src, HOST_SMALLINT); }
// Copies the number without conversion or range test, so -2147483648 passes. The cast relies on
// src being an integer_t, and the null flag of src is not looked at here.
status_t integer_t::assign_integer(const data_t &src) { return store(static_cast<const integer_t &>(src).value_); }
// Reads a float rather than using assign_double, and so applies the REAL bounds: -2147483648.0 can
// be assigned from REAL but not from FLOAT.
status_t integer_t::assign_real(const data_t &src) {
    float x;
    if (status_t st = src.get_real(&x, sizeof x)) {
        set_null();
        return st;
    }
    if (!fits_integer_real(x))
        return ST_OVERFLOW;
    return store(static_cast<std::int32_t>(x));
}
status_t integer_t::assign_float(const data_t &src) { return assign_double(src, fits_integer_double); }
status_t integer_t::assign_numeric(const data_t &src) { return assign_double(src, fits_integer_double); }
status_t integer_t::assign_money(const data_t &src) { return assign_double(src, fits_integer_double); }
// The source's get_integer has to judge the range. If it refuses, assign_from sets this value to
// NULL.
status_t integer_t::assign_bigint(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t integer_t::assign_bit(const data_t &src) { return assign_from(src, HOST_INTEGER); }

// ================================================================ smallint_t

smallint_t::smallint_t(int mode) : data_t(DT_SMALLINT, mode) {}

smallint_t::smallint_t(std::int16_t value, int mode) : data_t(DT_SMALLINT, mode), value_(value) { clear_null(); }

// There is no status to return, so an overflow is only traced. "70000" ends on that path without
// store() being called; "-32768" is accepted, as SMALLINT has no symmetric limit.
smallint_t::smallint_t(const char *text, int mode) : data_t(DT_SMALLINT, mode) {
    std::int16_t v = 0;
    if (leading_number(text, HOST_SMALLINT, &v, sizeof v) != ST_OK) {
        err_trace(DTM, "smallint_t_C", "Overflow error");
        return;
    }
    store(v);
}

// Sets the number and clears the null flag together, so neither can be changed without the other.
// It cannot fail, and callers pass its ST_OK on as their own answer.
status_t smallint_t::store(std::int16_t v) {
    value_ = v;
    clear_null();
    return ST_OK;
}

// Text is compared as a double, as are the floating and decimal types below.
int smallint_t::cmp_varchar(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_char(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_tinyint(const data_t &other) const { return cmp_exact<tiny_t>(value_, other); }
int smallint_t::cmp_smallint(const data_t &other) const { return cmp_exact<smallint_t>(value_, other); }
int smallint_t::cmp_integer(const data_t &other) const { return cmp_exact<integer_t>(value_, other); }
int smallint_t::cmp_real(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_float(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_numeric(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_money(const data_t &other) const { return cmp_as_double(value_, other); }
int smallint_t::cmp_bigint(const data_t &other) const { return cmp_as_bigint(value_, other); }
// BIT is read at this class's own width, through get_smallint.
int smallint_t::cmp_bit(const data_t &other) const { return cmp_as_smallint(value_, other); }

int smallint_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

status_t smallint_t::get_as(int host, void *buf, int len) const {
    return host_to(HOST_SMALLINT, sizeof value_, &value_, host, buf, len);
}
status_t smallint_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t smallint_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
status_t smallint_t::get_tinyint(void *buf, int len) const { return get_as(HOST_TINYINT, buf, len); }
// The same shortcut as in integer_t, with a minimum of two bytes.
status_t smallint_t::get_smallint(void *buf, int len) const {
    if (len < static_cast<int>(sizeof value_))
        return ST_OVERFLOW;
    std::memcpy(buf, &value_, sizeof value_);
    return ST_OK;
}
status_t smallint_t::get_integer(void *buf, int len) const { return get_as(HOST_INTEGER, buf, len); }
status_t smallint_t::get_real(void *buf, int len) const { return get_as(HOST_REAL, buf, len); }
status_t smallint_t::get_double(void *buf, int len) const { return get_as(HOST_FLOAT, buf, len); }
status_t smallint_t::get_bit(void *buf, int len) const { return get_as(HOST_BIT, buf, len); }
status_t smallint_t::get_bigint(void *buf, int len) const { return get_as(HOST_BIGINT, buf, len); }

// As in integer_t, a refused input changes nothing, but there is no extra test for the smallest
// value: -32768 is valid from each source form.
status_t smallint_t::set_from(int host, const void *buf, int len) {
    std::int16_t v;
    if (status_t st = host_to(host, len, buf, HOST_SMALLINT, &v, sizeof v))
        return st;
    return store(v);
}

// A floating value is judged before it is cut: 32767.5 and -32768.5 do not fit.
status_t smallint_t::set_floating(double x) {
    // This comes before the cast because an out-of-range conversion is undefined. Within the range
    // the fraction is dropped: 32766.9 becomes 32766.
    if (!fits_smallint(x))
        return ST_OVERFLOW;
    return store(static_cast<std::int16_t>(x));
}

status_t smallint_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t smallint_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t smallint_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t smallint_t::set_smallint(const void *buf, int len) {
    std::int16_t v;
    return load(buf, len, &v) ? store(v) : status_t{ST_OVERFLOW};
}
status_t smallint_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
// Bypasses set_from so that REAL and FLOAT share the rule in set_floating. Widening the float to
// double is exact.
status_t smallint_t::set_real(const void *buf, int len) {
    float x;
    return load(buf, len, &x) ? set_floating(x) : status_t{ST_OVERFLOW};
}
status_t smallint_t::set_double(const void *buf, int len) {
    double x;
    return load(buf, len, &x) ? set_floating(x) : status_t{ST_OVERFLOW};
}
status_t smallint_t::set_bit(const void *buf, int len) { return set_from(HOST_BIT, buf, len); }
status_t smallint_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }

// The number is widened to 32 bits for int_arith, so 32767 plus SMALLINT 1 is formed as 32768.
// Whether that fits is then up to the result's own set_integer.
status_t smallint_t::add(const data_t &other, data_t *result) const {
    return int_arith(DT_SMALLINT, AR_ADD, value_, *this, other, result);
}
status_t smallint_t::subtract(const data_t &other, data_t *result) const {
    return int_arith(DT_SMALLINT, AR_SUB, value_, *this, other, result);
}
status_t smallint_t::multiply(const data_t &other, data_t *result) const {
    return int_arith(DT_SMALLINT, AR_MUL, value_, *this, other, result);
}
// Unlike INTEGER, a REAL or FLOAT divisor keeps this class in binary arithmetic: 7 by FLOAT 2 is
// computed as 3.5.
status_t smallint_t::divide(const data_t &other, data_t *result) const {
    return int_arith(DT_SMALLINT, AR_DIV, value_, *this, other, result);
}

bool smallint_t::data_attr(int attribute) const { return fixed_attr(attribute, "smallint_t::data_attr"); }

data_t *smallint_t::data_dup(bool use_new) const { return dup_value<smallint_t>(*this, use_new, value_); }

void smallint_t::print() const { print_value(*this, value_); }

status_t smallint_t::assign_from(const data_t &src, int host) {
    std::int32_t v;
    if (status_t st = read_int(src, host, &v)) {
        set_null();
        return st;
    }
    // Matters for sources read as 32-bit integers: INTEGER 40000 is refused here and the old value
    // stays. A source read through get_smallint is already within the range.
    if (v < INT16_MIN || v > INT16_MAX)
        return ST_OVERFLOW;
    return store(static_cast<std::int16_t>(v));
}

// Only a failed read sets NULL; a number out of range is refused by set_floating, which leaves
// this value alone.
status_t smallint_t::assign_double(const data_t &src) {
    double x;
    if (status_t st = src.get_double(&x, sizeof x)) {
        set_null();
        return st;
    }
    return set_floating(x);
}

status_t smallint_t::assign_varchar(const data_t &src) { return assign_double(src); }
status_t smallint_t::assign_char(const data_t &src) { return assign_double(src); }
status_t smallint_t::assign_tinyint(const data_t &src) { return assign_from(src, HOST_SMALLINT); }
status_t smallint_t::assign_smallint(const data_t &src) { return store(static_cast<const smallint_t &>(src).value_); }
// Read at full width so that the range test in assign_from sees the real number.
status_t smallint_t::assign_integer(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t smallint_t::assign_real(const data_t &src) { return assign_double(src); }
status_t smallint_t::assign_float(const data_t &src) { return assign_double(src); }
status_t smallint_t::assign_numeric(const data_t &src) { return assign_double(src); }
status_t smallint_t::assign_money(const data_t &src) { return assign_double(src); }
// Here get_smallint of the source is the range check, so its refusal takes the path that sets
// NULL, not the one that keeps the old value.
status_t smallint_t::assign_bigint(const data_t &src) { return assign_from(src, HOST_SMALLINT); }
status_t smallint_t::assign_bit(const data_t &src) { return assign_from(src, HOST_SMALLINT); }

// ================================================================ tiny_t

tiny_t::tiny_t(int mode) : data_t(DT_TINYINT, mode) {}

tiny_t::tiny_t(std::int8_t value, int mode) : data_t(DT_TINYINT, mode), value_(value) { clear_null(); }

// The only place that changes value_ after construction; it clears the null flag in the same step.
status_t tiny_t::store(std::int8_t v) {
    value_ = v;
    clear_null();
    return ST_OK;
}

// Text meets a TINYINT as a double, as it does a SMALLINT.
int tiny_t::cmp_varchar(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_char(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_tinyint(const data_t &other) const { return cmp_exact<tiny_t>(value_, other); }
int tiny_t::cmp_smallint(const data_t &other) const { return cmp_exact<smallint_t>(value_, other); }
int tiny_t::cmp_integer(const data_t &other) const { return cmp_exact<integer_t>(value_, other); }
int tiny_t::cmp_real(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_float(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_numeric(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_money(const data_t &other) const { return cmp_as_double(value_, other); }
int tiny_t::cmp_bigint(const data_t &other) const { return cmp_as_bigint(value_, other); }
// Uses the one-byte getter, where the wider classes use get_smallint.
int tiny_t::cmp_bit(const data_t &other) const { return cmp_as_tinyint(value_, other); }

int tiny_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

// Every host form is made from the value widened to a SMALLINT.
status_t tiny_t::get_as(int host, void *buf, int len) const {
    // The address and size handed on must be those of wide, since the source form named is
    // HOST_SMALLINT; one byte of value_ would not match it.
    std::int16_t wide = value_;
    return host_to(HOST_SMALLINT, sizeof wide, &wide, host, buf, len);
}
status_t tiny_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t tiny_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
// The one getter that skips the widening: the stored byte is the requested form already.
status_t tiny_t::get_tinyint(void *buf, int len) const {
    if (len < 1)
        return ST_OVERFLOW;
    std::memcpy(buf, &value_, 1);
    return ST_OK;
}
status_t tiny_t::get_smallint(void *buf, int len) const { return get_as(HOST_SMALLINT, buf, len); }
status_t tiny_t::get_integer(void *buf, int len) const { return get_as(HOST_INTEGER, buf, len); }
status_t tiny_t::get_real(void *buf, int len) const { return get_as(HOST_REAL, buf, len); }
status_t tiny_t::get_double(void *buf, int len) const { return get_as(HOST_FLOAT, buf, len); }
status_t tiny_t::get_bit(void *buf, int len) const { return get_as(HOST_BIT, buf, len); }
status_t tiny_t::get_bigint(void *buf, int len) const { return get_as(HOST_BIGINT, buf, len); }

// The tinyint conversion judges floating values before cutting them (127.9 fits, 128.0 not).
status_t tiny_t::set_from(int host, const void *buf, int len) {
    std::int8_t v;
    // A refusal leaves this value unchanged. REAL and FLOAT input can come this way too, because
    // this conversion judges fractions itself; SMALLINT needs set_floating for that.
    if (status_t st = host_to(host, len, buf, HOST_TINYINT, &v, sizeof v))
        return st;
    return store(v);
}
status_t tiny_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t tiny_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t tiny_t::set_tinyint(const void *buf, int len) {
    std::int8_t v;
    return load(buf, len, &v) ? store(v) : status_t{ST_OVERFLOW};
}
status_t tiny_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
status_t tiny_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
status_t tiny_t::set_real(const void *buf, int len) { return set_from(HOST_REAL, buf, len); }
status_t tiny_t::set_double(const void *buf, int len) { return set_from(HOST_FLOAT, buf, len); }
status_t tiny_t::set_bit(const void *buf, int len) { return set_from(HOST_BIT, buf, len); }
status_t tiny_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }

// The type id matters here: with DT_TINYINT and AR_ADD, int_arith accepts a DATE operand as a day
// count. The other operations and classes do not reach that branch.
status_t tiny_t::add(const data_t &other, data_t *result) const {
    return int_arith(DT_TINYINT, AR_ADD, value_, *this, other, result);
}
status_t tiny_t::subtract(const data_t &other, data_t *result) const {
    return int_arith(DT_TINYINT, AR_SUB, value_, *this, other, result);
}
status_t tiny_t::multiply(const data_t &other, data_t *result) const {
    return int_arith(DT_TINYINT, AR_MUL, value_, *this, other, result);
}
// A REAL or FLOAT divisor is handled in binary, an integer or BIGINT divisor in decimal.
status_t tiny_t::divide(const data_t &other, data_t *result) const {
    return int_arith(DT_TINYINT, AR_DIV, value_, *this, other, result);
}

bool tiny_t::data_attr(int attribute) const { return fixed_attr(attribute, "tiny_t::data_attr"); }

data_t *tiny_t::data_dup(bool use_new) const { return dup_value<tiny_t>(*this, use_new, value_); }

// int8_t is usually a character type, so without the cast 65 could come out as the letter A.
void tiny_t::print() const { print_value(*this, static_cast<int>(value_)); }

status_t tiny_t::assign_from(const data_t &src, int host) {
    std::int32_t v;
    if (status_t st = read_int(src, host, &v)) {
        set_null();
        return st;
    }
    // Needed for the SMALLINT and INTEGER sources: 300 is refused and the old value kept. Sources
    // read through get_tinyint cannot fail it.
    if (v < INT8_MIN || v > INT8_MAX)
        return ST_OVERFLOW;
    return store(static_cast<std::int8_t>(v));
}

status_t tiny_t::assign_double(const data_t &src) {
    double x;
    if (status_t st = src.get_double(&x, sizeof x)) {
        set_null();
        return st;
    }
    // Judged before the cut, with the wider rule of fits_tiny: 127.9 is stored as 127, 128.0 is
    // refused and the old value stays.
    if (!fits_tiny(x))
        return ST_OVERFLOW;
    return store(static_cast<std::int8_t>(x));
}

status_t tiny_t::assign_varchar(const data_t &src) { return assign_double(src); }
status_t tiny_t::assign_char(const data_t &src) { return assign_double(src); }
// Goes through the source's getter, where the two wider classes copy the member of a same-typed
// source directly.
status_t tiny_t::assign_tinyint(const data_t &src) { return assign_from(src, HOST_TINYINT); }
status_t tiny_t::assign_smallint(const data_t &src) { return assign_from(src, HOST_SMALLINT); }
// The wide read keeps the number whole until the range test; a narrow read would turn an overflow
// into NULL.
status_t tiny_t::assign_integer(const data_t &src) { return assign_from(src, HOST_INTEGER); }
status_t tiny_t::assign_real(const data_t &src) { return assign_double(src); }
status_t tiny_t::assign_float(const data_t &src) { return assign_double(src); }
status_t tiny_t::assign_numeric(const data_t &src) { return assign_double(src); }
status_t tiny_t::assign_money(const data_t &src) { return assign_double(src); }
// BIGINT and BIT are narrowed by their own get_tinyint, so a refusal there makes this value NULL.
status_t tiny_t::assign_bigint(const data_t &src) { return assign_from(src, HOST_TINYINT); }
status_t tiny_t::assign_bit(const data_t &src) { return assign_from(src, HOST_TINYINT); }
