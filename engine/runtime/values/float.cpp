// The binary floating-point value classes REAL and FLOAT.
#include "engine/runtime/values/float.h"

#include "engine/runtime/int64.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/numval.h"

#include <cmath>
#include <cstring>

namespace {

// Implements the REAL and FLOAT values on top of one double-based core. Comparisons read the other
// value as a double, and host conversions go through host_to from or to the class's own form,
// apart from a few direct paths for double and BIGINT. Arithmetic enters fp_arith, which settles
// NULL first and then works in binary for integer and floating operands or hands over to the
// decimal code for the rest. REAL keeps to the limit 1e37 wherever a double is narrowed into it,
// while FLOAT accepts larger doubles but applies that limit to decimal sources. The result
// object's own setter has the last word on whether a computed number fits.
constexpr int DTM = MOD_DTM;
constexpr int TEXT_AREA = 902;

double magnitude(double x) { return x < 0 ? -x : x; }
// Asked while the number is still a double. The limit 1e37 lies below the largest float, about
// 3.4e38, so a number that passes can be narrowed without overflowing.
bool fits_real(double x) { return within(x, -FP_LIMIT, FP_LIMIT); }

// A source that cannot be read as a double gives -1, the same answer as "this value is smaller";
// the caller cannot tell the two apart.
int cmp_other(double a, const data_t &other) {
    double b;
    if (other.get_double(&b, sizeof b) != ST_OK)
        return -1;
    return float_order(a, b);
}

// The BIGINT host form of a floating value strictly between -2^62 and 2^62.
status_t to_bigint(double x, void *buf, int len) {
    int64_pair_t p;
    // The length is tested first, so a short buffer is never written; a number that from_double
    // refuses leaves it untouched as well.
    if (len < 8)
        return ST_OVERFLOW;
    if (status_t st = p.from_double(x))
        return st;
    return p.to_host(buf);
}

// An assignment from a character source: its text read by the value's own text conversion.
status_t assign_text(data_t &self, const data_t &src) {
    // The text goes through the virtual set_char, so REAL and FLOAT each apply their own
    // conversion and limit. A source that gives no text leaves self unchanged.
    char text[TEXT_AREA];
    if (status_t st = src.get_char(text, sizeof text))
        return st;
    return self.set_char(text, sizeof text);
}

// A source read as a double that keeps to the limit 1e37: -20052 beyond it.
status_t read_limited(const data_t &src, double *x) {
    // On an overflow *x already holds the number that is too large, so callers must test the
    // status before they use it.
    if (status_t st = src.get_double(x, sizeof *x))
        return st;
    return fits_real(*x) ? ST_OK : ST_OVERFLOW;
}

// For setters that may refuse the number: the result must not keep an older value when its setter
// fails.
status_t set_or_null(data_t *result, status_t st) {
    if (st != ST_OK)
        result->set_null();
    return st;
}

// a op b in binary, with the limit tests against 1e37. A zero divisor answers -20236 and leaves
// the result untouched; a quotient past the double range is an overflow.
status_t binary_arith(int op, double a, const data_t &other, data_t *result) {
    double b;
    if (status_t st = other.get_double(&b, sizeof b))
        return null_result(result, st);
    // Tells whether the magnitudes add up: in a sum they do for equal signs, in a difference for
    // opposite ones. A zero operand counts as not the same sign.
    bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
    double r;
    switch (op) {
    case AR_ADD:
        // Tested by subtracting from the limit, before the sum is formed: for 6e36 + 5e36 the room
        // left is 4e36, less than 5e36, so the answer is an overflow.
        if (same_sign && FP_LIMIT - magnitude(a) < magnitude(b))
            return null_result(result, ST_OVERFLOW);
        r = a + b;
        break;
    case AR_SUB:
        // 6e36 - (-5e36) has magnitudes adding up to 1.1e37 and is refused. With equal signs the
        // difference is never larger than the larger operand, so no test is needed.
        if (!same_sign && magnitude(a) + magnitude(b) > FP_LIMIT)
            return null_result(result, ST_OVERFLOW);
        r = a - b;
        break;
    case AR_MUL:
        // Zero has to be taken out first, because the limit test below divides by the magnitude of
        // a.
        if (a == 0 || b == 0) {
            std::int32_t zero = 0;
            return set_or_null(result, result->set_integer(&zero, sizeof zero));
        }
        // For 1e20 * 1e18 the limit allows a second factor of 1e37 / 1e20 = 1e17, so this is
        // refused before anything is multiplied.
        if (magnitude(b) > FP_LIMIT / magnitude(a))
            return null_result(result, ST_OVERFLOW);
        r = a * b;
        break;
    default:
        if (b == 0)
            return ST_DIVZERO;
        r = a / b;
        // Only the double range is tested here, not 1e37. 1e30 / 1e-10 = 1e40 passes and can be
        // stored in a FLOAT result, while a REAL result refuses it in set_double and becomes NULL.
        if (!std::isfinite(r))
            return null_result(result, ST_OVERFLOW);
        break;
    }
    return set_or_null(result, result->set_double(&r, sizeof r));
}

} // namespace

// Takes the number both as the double a, for the binary path, and as the object self, which
// carries the NULL flag and is what the decimal path reads.
status_t fp_arith(int op, double a, const data_t &self, const data_t &other, data_t *result) {
    // A NULL operand is no error: the result is NULL with ST_OK. This comes before the divisor
    // test, so NULL divided by 0 is NULL and not -20236.
    if (self.is_null() || other.is_null())
        return null_result(result, ST_OK);
    switch (other.type()) {
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_REAL:
    case DT_FLOAT:
    case DT_BIGINT: return binary_arith(op, a, other, result);
    default: // character, NUMERIC, MONEY
        return num_value_arith(op, self, other, result);
    }
}

// ================================================================ real_t

real_t::real_t(int mode) : data_t(DT_REAL, mode) {}

// Stores the number without testing it against 1e37.
real_t::real_t(float value, int mode) : data_t(DT_REAL, mode), value_(value) { clear_null(); }

// A constructor has no status to return, so a number beyond the limit is reported and the value
// simply stays NULL.
real_t::real_t(const char *text, int mode) : data_t(DT_REAL, mode) {
    double x = str_to_double(text);
    if (!fits_real(x)) {
        err_trace(DTM, "real_t_C", "Overflow error");
        return;
    }
    store(x);
}

// The single place where a double is narrowed to REAL. It tests nothing, so callers holding a
// wider number check the range first; the constant ST_OK lets them return the call directly.
status_t real_t::store(double x) {
    value_ = static_cast<float>(x);
    clear_null();
    return ST_OK;
}

// The stored float widens to double exactly, so this whole group compares in double precision and
// the REAL itself is not rounded again.
int real_t::cmp_varchar(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_char(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_integer(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_tinyint(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_smallint(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_real(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_float(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_numeric(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_money(const data_t &other) const { return cmp_other(value_, other); }
int real_t::cmp_bigint(const data_t &other) const { return cmp_other(value_, other); }

// There are no wildcards for numbers: the pattern is compared as a value, and the escape is
// ignored.
int real_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

// Converts value_ without looking at the NULL flag, so a caller that cares about NULL has to ask
// is_null first.
status_t real_t::get_as(int host, void *buf, int len) const {
    return host_to(HOST_REAL, sizeof value_, &value_, host, buf, len);
}
status_t real_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t real_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
status_t real_t::get_tinyint(void *buf, int len) const { return get_as(HOST_TINYINT, buf, len); }
status_t real_t::get_smallint(void *buf, int len) const { return get_as(HOST_SMALLINT, buf, len); }
status_t real_t::get_integer(void *buf, int len) const { return get_as(HOST_INTEGER, buf, len); }
status_t real_t::get_real(void *buf, int len) const { return get_as(HOST_REAL, buf, len); }
status_t real_t::get_double(void *buf, int len) const { return get_as(HOST_FLOAT, buf, len); }
status_t real_t::get_bigint(void *buf, int len) const { return to_bigint(value_, buf, len); }

// Converts into a local first, so a failed conversion leaves both the old value and its NULL flag
// as they were.
status_t real_t::set_from(int host, const void *buf, int len) {
    float x;
    if (status_t st = host_to(host, len, buf, HOST_REAL, &x, sizeof x))
        return st;
    return store(x);
}
status_t real_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t real_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t real_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t real_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
status_t real_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
status_t real_t::set_real(const void *buf, int len) { return set_from(HOST_REAL, buf, len); }
status_t real_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }
// Does not go through host_to: the limit is tested on the full double before narrowing, and x is
// looked at only once load has succeeded.
status_t real_t::set_double(const void *buf, int len) {
    double x;
    if (!load(buf, len, &x) || !fits_real(x))
        return ST_OVERFLOW;
    return store(x);
}

// The four operations differ only in the operation code. The object goes along with its number
// because fp_arith needs its NULL flag and, for decimal operands, the object itself.
status_t real_t::add(const data_t &other, data_t *result) const {
    return fp_arith(AR_ADD, value_, *this, other, result);
}
status_t real_t::subtract(const data_t &other, data_t *result) const {
    return fp_arith(AR_SUB, value_, *this, other, result);
}
status_t real_t::multiply(const data_t &other, data_t *result) const {
    return fp_arith(AR_MUL, value_, *this, other, result);
}
status_t real_t::divide(const data_t &other, data_t *result) const {
    return fp_arith(AR_DIV, value_, *this, other, result);
}

bool real_t::data_attr(int attribute) const { return fixed_attr(attribute, "real_t::data_attr"); }

data_t *real_t::data_dup(bool use_new) const { return dup_value<real_t>(*this, use_new, value_); }

void real_t::print() const { print_value(*this, static_cast<double>(value_)); }

// Text is converted straight to REAL, so a number beyond +-1e37 answers -20052.
status_t real_t::assign_varchar(const data_t &src) { return assign_text(*this, src); }
status_t real_t::assign_char(const data_t &src) { return assign_varchar(src); }

status_t real_t::assign_tinyint(const data_t &src) { return assign_integer(src); }
status_t real_t::assign_smallint(const data_t &src) { return assign_integer(src); }
// Also serves TINYINT and SMALLINT sources. Every such integer is within the limit, but a float
// holds 24 significant bits, so 16777217 is stored as 16777216.
status_t real_t::assign_integer(const data_t &src) {
    std::int32_t v;
    if (status_t st = src.get_integer(&v, sizeof v))
        return st;
    return store(v);
}
status_t real_t::assign_real(const data_t &src) {
    // Every REAL value is a real_t.
    return store(static_cast<const real_t &>(src).value_);
}
// Also used for NUMERIC and MONEY. A source beyond the limit is refused and this value stays as it
// was.
status_t real_t::assign_float(const data_t &src) {
    double x;
    if (status_t st = read_limited(src, &x))
        return st;
    return store(x);
}
status_t real_t::assign_numeric(const data_t &src) { return assign_float(src); }
status_t real_t::assign_money(const data_t &src) { return assign_float(src); }
// Unlike the assignments above, a failed read makes this value NULL instead of keeping the old
// one.
status_t real_t::assign_bigint(const data_t &src) {
    float x;
    if (status_t st = src.get_real(&x, sizeof x)) {
        set_null();
        return st;
    }
    return store(x);
}

// ================================================================ dbl_t

dbl_t::dbl_t(int mode) : data_t(DT_FLOAT, mode) {}

dbl_t::dbl_t(double value, int mode) : data_t(DT_FLOAT, mode), value_(value) { clear_null(); }

// Only a number that is not finite is refused, so "1e200" makes a FLOAT here, while the same text
// given to real_t is reported and leaves it NULL.
dbl_t::dbl_t(const char *text, int mode) : data_t(DT_FLOAT, mode) {
    double x = str_to_double(text);
    if (!std::isfinite(x)) {
        err_trace(DTM, "double_t_C", "Overflow error");
        return;
    }
    store(x);
}

int dbl_t::cmp_varchar(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_char(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_integer(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_tinyint(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_smallint(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_real(const data_t &other) const { return cmp_other(value_, other); }
// Reads the other's member directly, so the -1 that cmp_other gives for a failed read cannot arise
// here.
int dbl_t::cmp_float(const data_t &other) const {
    // Every FLOAT value is a dbl_t.
    return float_order(value_, static_cast<const dbl_t &>(other).value_);
}
int dbl_t::cmp_numeric(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_money(const data_t &other) const { return cmp_other(value_, other); }
int dbl_t::cmp_bigint(const data_t &other) const { return cmp_other(value_, other); }

int dbl_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

status_t dbl_t::get_as(int host, void *buf, int len) const {
    return host_to(HOST_FLOAT, sizeof value_, &value_, host, buf, len);
}
status_t dbl_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t dbl_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
status_t dbl_t::get_tinyint(void *buf, int len) const { return get_as(HOST_TINYINT, buf, len); }
status_t dbl_t::get_smallint(void *buf, int len) const { return get_as(HOST_SMALLINT, buf, len); }
status_t dbl_t::get_integer(void *buf, int len) const { return get_as(HOST_INTEGER, buf, len); }
// The limit counts, not the range of float: 5e37 would fit a float but is still answered with an
// overflow.
status_t dbl_t::get_real(void *buf, int len) const {
    if (!fits_real(value_))
        return ST_OVERFLOW;
    return get_as(HOST_REAL, buf, len);
}
// Copied by bytes, so buf needs no alignment. A longer buffer is accepted and only its first eight
// bytes are written.
status_t dbl_t::get_double(void *buf, int len) const {
    if (len < static_cast<int>(sizeof value_))
        return ST_OVERFLOW;
    std::memcpy(buf, &value_, sizeof value_);
    return ST_OK;
}
status_t dbl_t::get_bigint(void *buf, int len) const { return to_bigint(value_, buf, len); }

// As in real_t, the local keeps the old value intact when the conversion fails; no limit of 1e37
// is tested here.
status_t dbl_t::set_from(int host, const void *buf, int len) {
    double x;
    if (status_t st = host_to(host, len, buf, HOST_FLOAT, &x, sizeof x))
        return st;
    return store(x);
}
status_t dbl_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t dbl_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t dbl_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t dbl_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
status_t dbl_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
status_t dbl_t::set_real(const void *buf, int len) { return set_from(HOST_REAL, buf, len); }
// Takes any double that load delivers, where REAL's set_double also tests the limit.
status_t dbl_t::set_double(const void *buf, int len) {
    double x;
    return load(buf, len, &x) ? store(x) : status_t{ST_OVERFLOW};
}
status_t dbl_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }

// The operand type picks binary or decimal arithmetic inside fp_arith; the type of result matters
// only when the number is stored.
status_t dbl_t::add(const data_t &other, data_t *result) const {
    return fp_arith(AR_ADD, value_, *this, other, result);
}
status_t dbl_t::subtract(const data_t &other, data_t *result) const {
    return fp_arith(AR_SUB, value_, *this, other, result);
}
status_t dbl_t::multiply(const data_t &other, data_t *result) const {
    return fp_arith(AR_MUL, value_, *this, other, result);
}
status_t dbl_t::divide(const data_t &other, data_t *result) const {
    return fp_arith(AR_DIV, value_, *this, other, result);
}

bool dbl_t::data_attr(int attribute) const { return fixed_attr(attribute, "dbl_t::data_attr"); }

data_t *dbl_t::data_dup(bool use_new) const { return dup_value<dbl_t>(*this, use_new, value_); }

void dbl_t::print() const { print_value(*this, value_); }

status_t dbl_t::assign_varchar(const data_t &src) { return assign_text(*this, src); }
status_t dbl_t::assign_char(const data_t &src) { return assign_varchar(src); }

status_t dbl_t::assign_tinyint(const data_t &src) { return assign_integer(src); }
status_t dbl_t::assign_smallint(const data_t &src) { return assign_integer(src); }
// A double has 53 significant bits, so every 32-bit integer is kept exactly, which REAL cannot
// promise.
status_t dbl_t::assign_integer(const data_t &src) {
    std::int32_t v;
    if (status_t st = src.get_integer(&v, sizeof v))
        return st;
    return store(v);
}
// Read as a float and widened, which is exact: a REAL made from 0.1 keeps the float's rounding and
// does not become the double nearest to 0.1.
status_t dbl_t::assign_real(const data_t &src) {
    float x;
    if (status_t st = src.get_real(&x, sizeof x))
        return st;
    return store(x);
}
status_t dbl_t::assign_float(const data_t &src) { return store(static_cast<const dbl_t &>(src).value_); }
// Decimal values keep to the limit 1e37.
status_t dbl_t::assign_numeric(const data_t &src) {
    // A NUMERIC of 5e37 is refused although a double could hold it, and the old value stays.
    double x;
    if (status_t st = read_limited(src, &x))
        return st;
    return store(x);
}
status_t dbl_t::assign_money(const data_t &src) { return assign_numeric(src); }
// A failed read sets this value to NULL, as in real_t. Integers beyond 2^53 may be rounded, since
// a double cannot hold all of them.
status_t dbl_t::assign_bigint(const data_t &src) {
    double x;
    if (status_t st = src.get_double(&x, sizeof x)) {
        set_null();
        return st;
    }
    return store(x);
}
