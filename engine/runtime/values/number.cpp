// The exact number value classes NUMERIC and MONEY.
#include "engine/runtime/values/number.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/numval.h"

#include <cstring>
#include <ostream>
#include <typeinfo>

namespace {

// Implements exact decimal values held as one packed decimal record: reading them out in host
// forms, taking host forms in, comparing, combining and assigning. Conversions go through host_to
// with the numeric form at one end, while numeric to numeric is a plain copy. Arithmetic reads
// both operands into local records and hands the outcome to the result's own set_numeric, so the
// result's class decides what is finally stored. The money class runs the inherited setters and
// then cuts what they stored to two places, whereas assignments fit the number to precision and
// scale with num_fit.
constexpr int NUM_SIZE = sizeof(packdec_t);

} // namespace

// A code outside the four operators answers ST_INCONSISTENT and leaves result unwritten;
// num_value_arith then turns that into a NULL result.
int num_arith(int op, const packdec_t *a, const packdec_t *b, packdec_t *result) {
    switch (op) {
    case AR_ADD: return num_add(a, b, result);
    case AR_SUB: return num_sub(a, b, result);
    case AR_MUL: return num_mul(a, b, result);
    case AR_DIV: return num_div(a, b, result);
    default: return ST_INCONSISTENT;
    }
}

namespace {

// The operand as its get_numeric gives it: an integer packed straight from its value, a NUMERIC
// value's record copied, without the host conversion.
status_t packed_of(const data_t &v, packdec_t *num) {
    // The exact dynamic class is tested, so a money_t misses the number_t case and takes the
    // virtual get_numeric at the end, as does any class not listed. C++ does not promise a single
    // type_info object per type, but a missed match only costs the shortcut. The shortcuts do not
    // look at the operand's NULL flag.
    const std::type_info *c = &typeid(v);
    if (c == &typeid(number_t)) {
        *num = static_cast<const number_t &>(v).value();
        return ST_OK;
    }
    if (c == &typeid(smallint_t))
        return num_from_int64(static_cast<const smallint_t &>(v).value(), num);
    if (c == &typeid(integer_t))
        return num_from_int64(static_cast<const integer_t &>(v).value(), num);
    if (c == &typeid(tiny_t))
        return num_from_int64(static_cast<const tiny_t &>(v).value(), num);
    return v.get_numeric(num, NUM_SIZE);
}

} // namespace

status_t num_value_arith(int op, const data_t &left, const data_t &right, data_t *result) {
    // Both operands are read into locals before the result is written, so result may be the same
    // object as left or right. The right operand is read first: when neither can be read, its
    // status is the one answered.
    packdec_t a, b, r;
    status_t st = packed_of(right, &b);
    if (st == ST_OK)
        st = packed_of(left, &a);
    if (st == ST_OK)
        st = num_arith(op, &a, &b, &r);
    if (st == ST_OK)
        st = result->set_numeric(&r, NUM_SIZE);
    if (st != ST_OK)
        result->set_null();
    return st;
}

int num_cut_cents(packdec_t *num) {
    num_parts_t p;
    num_unpack(num, &p);
    // Digit k is worth 100^(exponent-1-k): those up to k = exponent are worth 0.01 or more.
    int keep = p.exponent + 1 > 0 ? p.exponent + 1 : 0;
    // With base-100 digits, 1.239 is 1, 23, 90 with exponent 1, so keep is 2 and the 90 is what
    // would be dropped. Trailing zero digits do not count as a loss, which keeps -1.230 from being
    // moved to -1.24.
    bool dropped = false;
    for (int k = keep; k < p.count; ++k)
        dropped = dropped || p.digit[k] != 0;
    // Leaving here keeps the record byte for byte as it was. It also covers keep being larger than
    // count, since the loop then finds nothing, so the assignment to count below can only shorten
    // the number.
    if (!dropped)
        return ST_OK;
    p.count = keep;
    if (p.negative) { // towards minus infinity: one cent more in magnitude (num_pack carries)
        // No digit worth 0.01 or more is left to raise, so one cent is built from scratch: with
        // exponent 0, digit 0 is worth 100^-1. Thus -0.001 becomes -0.01, while 0.001 skips this
        // branch and is packed with no digits.
        if (keep == 0) {
            p.exponent = 0;
            p.digit[0] = 1;
            p.count = 1;
        } else {
            // A digit of 99 becomes 100 here and is out of range until it is packed: -1.999 is 1,
            // 99, 90, is shortened to 1, 99, raised to 1, 100 and packed as -2.
            ++p.digit[keep - 1];
        }
    }
    // Packed into a separate record so that a failing num_pack leaves the caller's number
    // unchanged.
    packdec_t cut;
    if (int st = num_pack(&p, &cut))
        return st;
    *num = cut;
    return ST_OK;
}

// ================================================================ number_t

number_t::number_t(dtype_id type, std::int16_t precision, std::int16_t scale, int mode)
    : data_t(type, mode), value_(num_zero()), precision_(precision), scale_(scale) {}

number_t::number_t(std::int16_t precision, std::int16_t scale, int mode)
    : number_t(DT_NUMERIC, precision, scale, mode) {}

number_t::number_t(const packdec_t &value, int mode) : number_t(value, 0, 0, mode) {}

// The value is stored as given, even when it has more digits than precision and scale allow;
// fitting happens only in the assign methods.
number_t::number_t(const packdec_t &value, std::int16_t precision, std::int16_t scale, int mode)
    : number_t(DT_NUMERIC, precision, scale, mode) {
    value_ = value;
    clear_null();
}

number_t::number_t(const char *text, int mode) : number_t(DT_NUMERIC, 0, 0, mode) {
    // The length includes the terminating zero. The status is dropped because the NULL flag
    // already tells the outcome: set_from clears it only after a successful conversion.
    set_char(text, static_cast<int>(std::strlen(text)) + 1);
}

// ---- comparisons: the operand read by its get_numeric, whose failure code is the answer

namespace {

int cmp_packed(const packdec_t &a, const data_t &other) {
    packdec_t b;
    if (status_t st = packed_of(other, &b))
        return st;
    int r = 0;
    num_compare(&a, &b, &r);
    return r;
}

} // namespace

int number_t::cmp_varchar(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_char(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_integer(const data_t &other) const { return cmp_integral(other); }
int number_t::cmp_tinyint(const data_t &other) const { return cmp_integral(other); }
int number_t::cmp_smallint(const data_t &other) const { return cmp_integral(other); }
int number_t::cmp_real(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_float(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_numeric(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_money(const data_t &other) const { return cmp_packed(value_, other); }
int number_t::cmp_bigint(const data_t &other) const { return cmp_packed(value_, other); }

// A number has no wildcards, so matching is a plain comparison with the pattern and the escape
// operand is ignored.
int number_t::match(const data_t &pattern, const data_t *) const { return compare(pattern); }

// ---- host forms

status_t number_t::get_char(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_TEXT, buf, len);
}
status_t number_t::get_numeric(void *buf, int len) const {
    if (len < NUM_SIZE)
        return ST_OVERFLOW;
    std::memcpy(buf, &value_, NUM_SIZE);
    return ST_OK;
}
status_t number_t::get_tinyint(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_TINYINT, buf, len);
}
status_t number_t::get_smallint(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_SMALLINT, buf, len);
}
status_t number_t::get_integer(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_INTEGER, buf, len);
}
status_t number_t::get_real(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_REAL, buf, len);
}
status_t number_t::get_double(void *buf, int len) const {
    // The kept double is used only if the record it was made from equals value_ byte for byte,
    // which is why no setter has to reset it. A buffer too small for a double skips the shortcut
    // and is left to host_to to answer.
    if (len >= static_cast<int>(sizeof dbl_) && dbl_known_ && std::memcmp(&dbl_of_, &value_, NUM_SIZE) == 0) {
        std::memcpy(buf, &dbl_, sizeof dbl_);
        return ST_OK;
    }
    status_t st = host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_FLOAT, buf, len);
    // Kept only after a successful conversion into a buffer that holds a whole double, so a
    // failure leaves the earlier pair usable. The method is const but writes these mutable fields.
    if (st == ST_OK && len >= static_cast<int>(sizeof dbl_)) {
        std::memcpy(&dbl_, buf, sizeof dbl_);
        dbl_of_ = value_;
        dbl_known_ = true;
    }
    return st;
}
// An integer clear of the decimal is ordered by the doubles (order_by_double); nearer ones (and
// an operand of another class) are compared exactly. The double is kept with the record
// (get_double), so a decimal compared with every row converts once.
int number_t::cmp_integral(const data_t &other) const {
    std::int32_t n;
    if (!int_class_value(other, n))
        return cmp_packed(value_, other);
    double d;
    // For 10.5 against 7 the gap is 3.5 and the margin about 1.15e-8, so the doubles decide and
    // the answer is 1. For 7.000000001 against 7 the gap of about 1e-9 lies within the margin of
    // about 8e-9, so order_by_double gives 0 and the decimals are compared. A failed get_double
    // also falls through to the exact comparison.
    if (get_double(&d, sizeof d) == ST_OK)
        if (const int c = order_by_double(d, n))
            return c;
    return cmp_packed(value_, other);
}

status_t number_t::get_bigint(void *buf, int len) const {
    return host_to(HOST_NUMERIC, NUM_SIZE, &value_, HOST_BIGINT, buf, len);
}

// The source converted to a packed decimal; a failure leaves value and NULL flag alone.
status_t number_t::set_from(int host, const void *buf, int len) {
    packdec_t n;
    if (status_t st = host_to(host, len, buf, HOST_NUMERIC, &n, NUM_SIZE))
        return st;
    value_ = n;
    clear_null();
    return ST_OK;
}
status_t number_t::set_char(const void *buf, int len) { return set_from(HOST_TEXT, buf, len); }
status_t number_t::set_numeric(const void *buf, int len) {
    if (len < NUM_SIZE)
        return ST_OVERFLOW;
    std::memcpy(&value_, buf, NUM_SIZE);
    clear_null();
    return ST_OK;
}
status_t number_t::set_tinyint(const void *buf, int len) { return set_from(HOST_TINYINT, buf, len); }
status_t number_t::set_smallint(const void *buf, int len) { return set_from(HOST_SMALLINT, buf, len); }
status_t number_t::set_integer(const void *buf, int len) { return set_from(HOST_INTEGER, buf, len); }
status_t number_t::set_real(const void *buf, int len) { return set_from(HOST_REAL, buf, len); }
status_t number_t::set_double(const void *buf, int len) { return set_from(HOST_FLOAT, buf, len); }
status_t number_t::set_bigint(const void *buf, int len) { return set_from(HOST_BIGINT, buf, len); }

// ---- arithmetic: this value combined with the other in decimal

status_t number_t::add(const data_t &other, data_t *result) const {
    return num_value_arith(AR_ADD, *this, other, result);
}
status_t number_t::subtract(const data_t &other, data_t *result) const {
    return num_value_arith(AR_SUB, *this, other, result);
}
status_t number_t::multiply(const data_t &other, data_t *result) const {
    return num_value_arith(AR_MUL, *this, other, result);
}
status_t number_t::divide(const data_t &other, data_t *result) const {
    return num_value_arith(AR_DIV, *this, other, result);
}

// ---- the rest

bool number_t::data_attr(int attribute) const { return fixed_attr(attribute, "number_t::data_attr"); }

data_t *number_t::data_dup(bool use_new) const {
    return dup_value<number_t>(*this, use_new, value_, precision_, scale_);
}

void number_t::print() const {
    if (is_null()) {
        elog_trace() << "NULL";
        return;
    }
    char text[64];
    // A value whose text cannot be made within the 64 bytes is not traced at all.
    if (get_char(text, sizeof text) == ST_OK)
        elog_trace() << text;
}

// Fitted on a copy, so that a number that does not fit leaves the value as it was. A MONEY
// value without a declared precision is still fitted to its two places.
status_t number_t::assign_packed(const packdec_t &num) {
    packdec_t n = num;
    // Assignment rounds where the money setters cut. A MONEY built from text has precision 0 and
    // scale 2, so assigning 1.239 fits it to 32 digits and two places and stores 1.24, while
    // set_char would store 1.23. A NUMERIC with precision 0 skips the fit.
    int precision = precision_ != 0 ? precision_ : type() == DT_MONEY ? 32 : 0;
    if (precision != 0)
        if (status_t st = num_fit(&n, precision, scale_))
            return st;
    value_ = n;
    clear_null();
    return ST_OK;
}

status_t number_t::assign_from(const data_t &src) {
    packdec_t n;
    if (status_t st = src.get_numeric(&n, NUM_SIZE)) {
        set_null();
        return st;
    }
    return assign_packed(n);
}

status_t number_t::assign_varchar(const data_t &src) { return assign_from(src); }
status_t number_t::assign_char(const data_t &src) { return assign_from(src); }
status_t number_t::assign_smallint(const data_t &src) { return assign_from(src); }
status_t number_t::assign_integer(const data_t &src) { return assign_from(src); }
status_t number_t::assign_tinyint(const data_t &src) { return assign_from(src); }
status_t number_t::assign_real(const data_t &src) { return assign_from(src); }
status_t number_t::assign_float(const data_t &src) { return assign_from(src); }
status_t number_t::assign_money(const data_t &src) { return assign_from(src); }
status_t number_t::assign_bigint(const data_t &src) { return assign_from(src); }
// Reads the source's record directly, so there is no failed read that could make this value NULL;
// the only failure left is a number that does not fit. Assigning a value to itself works because
// assign_packed copies the record first.
status_t number_t::assign_numeric(const data_t &src) {
    // Every NUMERIC value is a number_t: the dispatcher chose this by the source's type.
    return assign_packed(static_cast<const number_t &>(src).value_);
}

status_t number_t::get_packed(packdec_t *out) const {
    *out = value_;
    return ST_OK;
}

status_t number_t::set_packed(const packdec_t *in) {
    value_ = *in;
    clear_null();
    return ST_OK;
}

void number_t::trunc_cents() { num_cut_cents(&value_); }

// ================================================================ money_t

money_t::money_t(std::int16_t precision, std::int16_t scale, int mode) : number_t(DT_MONEY, precision, scale, mode) {}

// The value goes in through set_packed in the body because that resolves to this class's override,
// which cuts it to cents. The value constructors of number_t would store it uncut and with type
// DT_NUMERIC.
money_t::money_t(const packdec_t &value, int mode) : number_t(DT_MONEY, 0, 2, mode) { set_packed(&value); }

money_t::money_t(const char *text, int mode) : number_t(DT_MONEY, 0, 2, mode) {
    // Called here and not in the base constructor, where the virtual call would still reach
    // number_t::set_char and the cut would be missed.
    set_char(text, static_cast<int>(std::strlen(text)) + 1);
}

// The base setter runs first, as the argument of this call, so value_ already holds the new uncut
// number: set_char of "-1.239" stores -1.239 and leaves -1.24. After a failed setter the value is
// not touched.
status_t money_t::cut(status_t st) {
    if (st == ST_OK)
        trunc_cents();
    return st;
}

status_t money_t::cut_result(status_t st, data_t *result) const {
    // Only a NUMERIC result needs the cut here, since a MONEY result has already cut itself in its
    // own set_numeric. Dividing -10 by 3 into a NUMERIC therefore leaves -3.34; results of other
    // types keep what they stored.
    if (st == ST_OK && result->type() == DT_NUMERIC)
        if (auto *n = dynamic_cast<number_t *>(result))
            n->trunc_cents();
    return st;
}

int money_t::cmp_numeric(const data_t &other) const {
    packdec_t b;
    if (status_t st = other.get_numeric(&b, NUM_SIZE))
        return st;
    // MONEY 1.23 equals NUMERIC 1.239 here, because the local copy is cut to 1.23 first.
    // number_t::cmp_money makes no such cut, so the same pair differs when the NUMERIC is on the
    // left.
    num_cut_cents(&b);
    int r = 0;
    num_compare(&value_, &b, &r);
    return r;
}

status_t money_t::set_char(const void *buf, int len) { return cut(number_t::set_char(buf, len)); }
status_t money_t::set_numeric(const void *buf, int len) { return cut(number_t::set_numeric(buf, len)); }
status_t money_t::set_tinyint(const void *buf, int len) { return cut(number_t::set_tinyint(buf, len)); }
status_t money_t::set_smallint(const void *buf, int len) { return cut(number_t::set_smallint(buf, len)); }
status_t money_t::set_integer(const void *buf, int len) { return cut(number_t::set_integer(buf, len)); }
status_t money_t::set_real(const void *buf, int len) { return cut(number_t::set_real(buf, len)); }
status_t money_t::set_double(const void *buf, int len) { return cut(number_t::set_double(buf, len)); }
status_t money_t::set_bigint(const void *buf, int len) { return cut(number_t::set_bigint(buf, len)); }
status_t money_t::set_packed(const packdec_t *in) { return cut(number_t::set_packed(in)); }

status_t money_t::add(const data_t &other, data_t *result) const {
    return cut_result(number_t::add(other, result), result);
}
status_t money_t::subtract(const data_t &other, data_t *result) const {
    return cut_result(number_t::subtract(other, result), result);
}
status_t money_t::multiply(const data_t &other, data_t *result) const {
    return cut_result(number_t::multiply(other, result), result);
}
status_t money_t::divide(const data_t &other, data_t *result) const {
    return cut_result(number_t::divide(other, result), result);
}

data_t *money_t::data_dup(bool use_new) const {
    // Precision and scale are passed on because the constructor taking a value would set them to 0
    // and 2. The value is copied only from a source that is not NULL, and a failed data_new is
    // answered as a null pointer.
    money_t *copy = data_new<money_t>(use_new ? 1 : 2, precision_, scale_);
    if (copy && !is_null())
        copy->set_packed(&value_);
    return copy;
}

status_t money_t::assign_bigint(const data_t &src) {
    status_t st = number_t::assign_bigint(src);
    trunc_cents();
    return st;
}
