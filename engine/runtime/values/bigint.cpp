// The BIGINT value class.
#include "engine/runtime/values/bigint.h"

#include "engine/runtime/numtext.h"
#include "engine/runtime/packdec.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/numval.h"

#include <cmath>

namespace {

// Implements the BIGINT value, an int64_pair_t beside the null flag of data_t. Comparisons bring
// the operand to a common form: a pair for integers, a double for REAL and FLOAT, packed decimal
// for NUMERIC and MONEY. Most getters and setters pass through host_to, with an 8-byte host BIGINT
// in between. Arithmetic stays in pairs for SMALLINT, INTEGER and BIGINT operands, uses floating
// point for REAL and FLOAT, and leaves the rest to num_value_arith. A NULL operand gives a NULL
// result with ST_OK.
constexpr int TEXT_AREA = 901;

} // namespace

// Computes in pairs whatever integer type the operand has, since get_bigint widens it to eight
// bytes first. An op other than AR_ADD and AR_SUB multiplies, so callers must pass only those two
// or AR_MUL. Neither operand's null flag is looked at here; the callers have done that.
status_t pair_arith(int op, const int64_pair_t &a, const data_t &other, data_t *result) {
    unsigned char host[8];
    if (status_t st = other.get_bigint(host, sizeof host))
        return null_result(result, st);
    int64_pair_t b, r;
    b.from_host(host);
    status_t st = op == AR_ADD   ? r.add(a.high, a.low, b.high, b.low)
                  : op == AR_SUB ? r.sub(a.high, a.low, b.high, b.low)
                                 : r.mul(a, b);
    if (st != ST_OK)
        return null_result(result, st);
    r.to_host(host);
    // The result object may be of another type and can refuse the number. It is then made NULL, so
    // that no earlier value passes for the answer.
    st = result->set_bigint(host, sizeof host);
    if (st != ST_OK)
        result->set_null();
    return st;
}

bigint_t::bigint_t(int mode) : data_t(DT_BIGINT, mode) {}

bigint_t::bigint_t(std::int32_t value, int mode) : data_t(DT_BIGINT, mode) {
    value_.from_int(value);
    // Storing a number does not by itself make the object non-NULL; the flag is separate and has
    // to be cleared with it.
    clear_null();
}

// ---- comparisons

int bigint_t::cmp_pair(const int64_pair_t &other) const { return value_.compare(other.high, other.low); }

// This value as a double minus the operand's double: above 0 is 1, not below 0 is 0.
int bigint_t::cmp_double(const data_t &other) const {
    double b;
    // An operand that cannot be read answers -1, the same as a larger operand does.
    if (other.get_double(&b, sizeof b) != ST_OK)
        return -1;
    double d = value_.to_double() - b;
    // The order of the tests matters for a NaN difference: both comparisons are false, so the
    // answer is -1 and not equality.
    return d > 0 ? 1 : d >= 0 ? 0 : -1;
}

// The operand's text read as a number (str_to_double); one beyond the pair's range compares
// as a double.
int bigint_t::cmp_varchar(const data_t &other) const {
    char text[TEXT_AREA];
    if (other.get_char(text, sizeof text) != ST_OK)
        return -1;
    double x = str_to_double(text);
    int64_pair_t p;
    if (p.from_double(x) != ST_OK)
        return sign_of(value_.to_double(), x);
    return cmp_pair(p);
}
int bigint_t::cmp_char(const data_t &other) const { return cmp_varchar(other); }

// A TINYINT operand is read through its own get_smallint, which widens it, so one method serves
// both types.
int bigint_t::cmp_tinyint(const data_t &other) const { return cmp_smallint(other); }
int bigint_t::cmp_smallint(const data_t &other) const {
    std::int16_t v;
    if (other.get_smallint(&v, sizeof v) != ST_OK)
        return -1;
    int64_pair_t p;
    p.from_int(v);
    return cmp_pair(p);
}
int bigint_t::cmp_integer(const data_t &other) const {
    std::int32_t v;
    if (other.get_integer(&v, sizeof v) != ST_OK)
        return -1;
    int64_pair_t p;
    p.from_int(v);
    return cmp_pair(p);
}
int bigint_t::cmp_real(const data_t &other) const { return cmp_double(other); }
int bigint_t::cmp_float(const data_t &other) const { return cmp_double(other); }

// Exact numbers compare in decimal: a double holds only 53 bits of a BIGINT.
int bigint_t::cmp_numeric(const data_t &other) const {
    packdec_t a, b;
    // Both sides are turned into packed decimals, this value by its own get_numeric, so that
    // neither passes through a double.
    if (get_numeric(&a, sizeof a) != ST_OK || other.get_numeric(&b, sizeof b) != ST_OK)
        return -1;
    int r = 0;
    num_compare(&a, &b, &r);
    return r;
}
int bigint_t::cmp_money(const data_t &other) const { return cmp_numeric(other); }

int bigint_t::cmp_bigint(const data_t &other) const {
    unsigned char host[8];
    if (status_t st = other.get_bigint(host, sizeof host))
        return st;
    int64_pair_t p;
    p.from_host(host);
    return cmp_pair(p);
}

// There are no wildcards here: matching is plain comparison, with 0 for equal, and the second
// argument is ignored.
int bigint_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

// ---- host forms

status_t bigint_t::get_as(int host, void *buf, int len) const {
    // host_to converts between host forms and knows nothing of pairs, so the value is first
    // written out as a host BIGINT. The null flag is not consulted; a caller that cares must ask
    // is_null beforehand.
    unsigned char own[8];
    value_.to_host(own);
    return host_to(HOST_BIGINT, sizeof own, own, host, buf, len);
}
status_t bigint_t::get_char(void *buf, int len) const { return get_as(HOST_TEXT, buf, len); }
status_t bigint_t::get_numeric(void *buf, int len) const { return get_as(HOST_NUMERIC, buf, len); }
status_t bigint_t::get_tinyint(void *buf, int len) const { return get_as(HOST_TINYINT, buf, len); }
status_t bigint_t::get_smallint(void *buf, int len) const { return get_as(HOST_SMALLINT, buf, len); }
status_t bigint_t::get_integer(void *buf, int len) const { return get_as(HOST_INTEGER, buf, len); }
status_t bigint_t::get_real(void *buf, int len) const { return get_as(HOST_REAL, buf, len); }
status_t bigint_t::get_double(void *buf, int len) const { return get_as(HOST_FLOAT, buf, len); }
status_t bigint_t::get_bigint(void *buf, int len) const {
    // This getter bypasses host_to and so checks the length itself. A longer buffer is accepted,
    // and only its first eight bytes are written.
    if (len < 8)
        return ST_OVERFLOW;
    return value_.to_host(buf);
}

status_t bigint_t::set_from(int host, const void *buf, int len) {
    unsigned char own[8];
    // The conversion goes into a local buffer, so a refused input leaves both the value and the
    // null flag as they were. Source arguments come first here, as type, length and buffer, then
    // the target as type, buffer and length.
    if (status_t st = host_to(host, len, buf, HOST_BIGINT, own, sizeof own))
        return st;
    value_.from_host(own);
    clear_null();
    return ST_OK;
}

status_t bigint_t::set_char(const void *buf, int len) {
    // from_text takes no length, so text_arg_t stands between it and the counted input.
    text_arg_t text(buf, len);
    if (status_t st = value_.from_text(text.get()))
        return st;
    clear_null();
    return ST_OK;
}
status_t bigint_t::set_numeric(const void *buf, int len) { return set_from(HOST_NUMERIC, buf, len); }
status_t bigint_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t bigint_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
status_t bigint_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
status_t bigint_t::set_real(const void *buf, int len) {
    float x;
    if (!load(buf, len, &x))
        return ST_OVERFLOW;
    // Widening a float to double is exact, so REAL input can share the range check that
    // from_double makes for FLOAT.
    if (status_t st = value_.from_double(x))
        return st;
    clear_null();
    return ST_OK;
}
status_t bigint_t::set_double(const void *buf, int len) {
    double x;
    if (!load(buf, len, &x))
        return ST_OVERFLOW;
    if (status_t st = value_.from_double(x))
        return st;
    clear_null();
    return ST_OK;
}
status_t bigint_t::set_bigint(const void *buf, int len) {
    if (len < 8)
        return ST_OVERFLOW;
    value_.from_host(buf);
    clear_null();
    return ST_OK;
}

// ---- arithmetic

namespace {

using arith_fn = status_t (data_t::*)(const data_t &, data_t *) const;

// Add and multiply (op, and the same operation as a member): they commute, so a REAL or
// FLOAT operand computes them in its own type.
status_t commuting_arith(int op, arith_fn swapped, const bigint_t &self, const data_t &other, data_t *result) {
    // Tested before anything is read, because the getters would hand out a number even for a NULL
    // value.
    if (self.is_null() || other.is_null())
        return null_result(result, ST_OK);
    switch (other.type()) {
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_BIGINT: return pair_arith(op, self.value(), other, result);
    case DT_REAL:
    // The call goes through the member pointer to the operand's own class, with this value as its
    // argument. Swapping is harmless for a + b and a * b, but not for subtraction: 10 - 2.5 is
    // 7.5, while 2.5 - 10 is -7.5. That is why subtract has its own floating branch.
    case DT_FLOAT: return (other.*swapped)(self, result);
    default: return num_value_arith(op, self, other, result);
    }
}

} // namespace

status_t bigint_t::add(const data_t &other, data_t *result) const {
    return commuting_arith(AR_ADD, &data_t::add, *this, other, result);
}

status_t bigint_t::subtract(const data_t &other, data_t *result) const {
    if (is_null() || other.is_null())
        return null_result(result, ST_OK);
    switch (other.type()) {
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_BIGINT: return pair_arith(AR_SUB, value_, other, result);
    case DT_REAL:
    case DT_FLOAT: {
        double b;
        if (status_t st = other.get_double(&b, sizeof b))
            return null_result(result, st);
        double a = value_.to_double();
        bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
        // Only operands of different sign can grow the magnitude: 6 - (-4) gives 10, which is |6|
        // + |-4|. With equal signs the difference is never larger than the larger operand, so no
        // check is needed.
        if (!same_sign && std::fabs(a) + std::fabs(b) > FP_LIMIT)
            return null_result(result, ST_OVERFLOW);
        double r = a - b;
        // The target may still refuse the double; its status is returned and the result becomes
        // NULL.
        status_t st = result->set_double(&r, sizeof r);
        if (st != ST_OK)
            result->set_null();
        return st;
    }
    default: return num_value_arith(AR_SUB, *this, other, result);
    }
}

status_t bigint_t::multiply(const data_t &other, data_t *result) const {
    return commuting_arith(AR_MUL, &data_t::multiply, *this, other, result);
}

status_t bigint_t::divide(const data_t &other, data_t *result) const {
    if (is_null() || other.is_null())
        return null_result(result, ST_OK);
    // Even two integers divide here and not in pair_arith, which has no division and would
    // multiply for AR_DIV.
    return num_value_arith(AR_DIV, *this, other, result);
}

// ---- the rest

bool bigint_t::data_attr(int attribute) const { return fixed_attr(attribute, "bigint_t::data_attr"); }

data_t *bigint_t::data_dup(bool use_new) const {
    bigint_t *copy = data_new<bigint_t>(use_new ? 1 : 2);
    // A null pointer from data_new is passed on, so callers must test the copy. The flag is
    // cleared only for a source that has a value, which keeps a NULL source from producing a copy
    // that looks like a number.
    if (copy) {
        copy->value_ = value_;
        if (!is_null())
            copy->clear_null();
    }
    return copy;
}

// The exact integer, not its double: a double prints the same digits only up to 2^53, and a
// trace of a larger key would show a value the column does not hold.
void bigint_t::print() const { print_value(*this, value_.to_int64()); }

status_t bigint_t::assign_from(status_t (data_t::*get)(void *, int) const, const data_t &src) {
    unsigned char host[8];
    // The source converts itself through the getter passed in. Unlike set_from, a failure here
    // makes this object NULL instead of keeping its old value.
    if (status_t st = (src.*get)(host, sizeof host)) {
        set_null();
        return st;
    }
    value_.from_host(host);
    clear_null();
    return ST_OK;
}

// A floating source of 2^62 or more in magnitude answers -20052 and leaves the value.
status_t bigint_t::assign_double(const data_t &src) {
    double x;
    // The two failures end differently: an unreadable source makes this object NULL, while a
    // number out of range returns before the null flag is touched. As 2^62 is about 4.61e18, a
    // FLOAT of 5e18 takes the second way.
    if (status_t st = src.get_double(&x, sizeof x)) {
        set_null();
        return st;
    }
    if (status_t st = value_.from_double(x))
        return st;
    clear_null();
    return ST_OK;
}

status_t bigint_t::assign_varchar(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_char(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_tinyint(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_smallint(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_integer(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_bigint(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
// REAL and FLOAT sources are read as doubles, so they meet the range rule of assign_double and not
// the NULL-on-failure rule of assign_from.
status_t bigint_t::assign_real(const data_t &src) { return assign_double(src); }
status_t bigint_t::assign_float(const data_t &src) { return assign_double(src); }
// Exact numbers are read exactly (their integer part), never through a double.
status_t bigint_t::assign_numeric(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
status_t bigint_t::assign_money(const data_t &src) { return assign_from(&data_t::get_bigint, src); }
