// The exact integer values TINYINT, SMALLINT and INTEGER.
//
//   tiny_t       TINYINT, 8 bits; towards host buffers it presents itself as a SMALLINT
//   smallint_t   SMALLINT, 16 bits
//   integer_t    INTEGER, 32 bits; text, decimal and arithmetic keep it within +-2147483647
//   int_arith    the four operations of the three classes (intarith.cpp)
//   int_class_value  the value of a value of one of the three types
//
// Each class compares with the numeric and character types (the other operand converted by
// its own get operation; a failed conversion compares as -1), converts to and from every
// numeric, text and bit host form with range checks (-20052, target untouched), assigns with
// range checks, and computes add, subtract, multiply and divide into a result value through
// the result's own set operation (intarith.cpp).
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

class integer_t : public data_t {
  public:
    explicit integer_t(int mode);
    integer_t(std::int32_t value, int mode);
    // The number as str_to_long reads it (blanks, sign, the leading digits). A number outside
    // -2147483647..2147483647, judged on all its digits, sets *status to -20052 and leaves the
    // value NULL; otherwise *status is untouched.
    integer_t(const char *text, status_t *status, int mode);

    std::int32_t value() const { return value_; }
    // The value v, not NULL. Inline: COUNT stores its count per row.
    status_t store(std::int32_t v) {
        value_ = v;
        clear_null();
        return ST_OK;
    }

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_integer(const data_t &other) const override;
    int cmp_tinyint(const data_t &other) const override;
    int cmp_smallint(const data_t &other) const override;
    int cmp_real(const data_t &other) const override;
    int cmp_float(const data_t &other) const override;
    int cmp_numeric(const data_t &other) const override;
    int cmp_money(const data_t &other) const override;
    int cmp_bigint(const data_t &other) const override;
    int cmp_bit(const data_t &other) const override;
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 4; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    status_t add(const data_t &other, data_t *result) const override;
    status_t subtract(const data_t &other, data_t *result) const override;
    status_t multiply(const data_t &other, data_t *result) const override;
    status_t divide(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_real(const data_t &src) override;
    status_t assign_float(const data_t &src) override;
    status_t assign_numeric(const data_t &src) override;
    status_t assign_money(const data_t &src) override;
    status_t assign_bigint(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 4; }
    std::int16_t precision() const override { return 10; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);
    status_t assign_from(const data_t &src, int host);
    status_t assign_double(const data_t &src, bool (*fits)(double));

    std::int32_t value_ = 0;
};

class smallint_t : public data_t {
  public:
    explicit smallint_t(int mode);
    smallint_t(std::int16_t value, int mode);
    // The number as str_to_int reads it; a number outside -32768..32767 leaves the value NULL
    // (this constructor has no status).
    smallint_t(const char *text, int mode);

    std::int16_t value() const { return value_; }
    // The value v, not NULL.
    status_t store(std::int16_t v);

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_integer(const data_t &other) const override;
    int cmp_tinyint(const data_t &other) const override;
    int cmp_smallint(const data_t &other) const override;
    int cmp_real(const data_t &other) const override;
    int cmp_float(const data_t &other) const override;
    int cmp_numeric(const data_t &other) const override;
    int cmp_money(const data_t &other) const override;
    int cmp_bigint(const data_t &other) const override;
    int cmp_bit(const data_t &other) const override;
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 2; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    status_t add(const data_t &other, data_t *result) const override;
    status_t subtract(const data_t &other, data_t *result) const override;
    status_t multiply(const data_t &other, data_t *result) const override;
    status_t divide(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_real(const data_t &src) override;
    status_t assign_float(const data_t &src) override;
    status_t assign_numeric(const data_t &src) override;
    status_t assign_money(const data_t &src) override;
    status_t assign_bigint(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 2; }
    std::int16_t precision() const override { return 5; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);
    status_t set_floating(double x);
    status_t assign_from(const data_t &src, int host);
    status_t assign_double(const data_t &src);

    std::int16_t value_ = 0;
};

class tiny_t : public data_t {
  public:
    explicit tiny_t(int mode);
    tiny_t(std::int8_t value, int mode);

    std::int8_t value() const { return value_; }

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_integer(const data_t &other) const override;
    int cmp_tinyint(const data_t &other) const override;
    int cmp_smallint(const data_t &other) const override;
    int cmp_real(const data_t &other) const override;
    int cmp_float(const data_t &other) const override;
    int cmp_numeric(const data_t &other) const override;
    int cmp_money(const data_t &other) const override;
    int cmp_bigint(const data_t &other) const override;
    int cmp_bit(const data_t &other) const override;
    int match(const data_t &pattern, const data_t *escape) const override;
    // A TINYINT presents itself to host buffers as a two-byte SMALLINT.
    std::int16_t data_hostsize() const override { return 2; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    status_t add(const data_t &other, data_t *result) const override;
    status_t subtract(const data_t &other, data_t *result) const override;
    status_t multiply(const data_t &other, data_t *result) const override;
    status_t divide(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_real(const data_t &src) override;
    status_t assign_float(const data_t &src) override;
    status_t assign_numeric(const data_t &src) override;
    status_t assign_money(const data_t &src) override;
    status_t assign_bigint(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 2; }
    std::int16_t precision() const override { return 5; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);
    status_t assign_from(const data_t &src, int host);
    status_t assign_double(const data_t &src);
    status_t store(std::int8_t v);

    std::int8_t value_ = 0;
};

// The arithmetic of the three classes: this value (of type kind, holding a) combined with
// other into result. See intarith.cpp.
status_t int_arith(dtype_id kind, int op, std::int32_t a, const data_t &self, const data_t &other, data_t *result);

// The value of an INTEGER, SMALLINT or TINYINT value; false for the other types. A value of
// these types is always of its own class (none has a subclass), so the type tells the cast.
inline bool int_class_value(const data_t &v, std::int32_t &out) {
    switch (v.type()) {
    case DT_INTEGER: out = static_cast<const integer_t &>(v).value(); return true;
    case DT_SMALLINT: out = static_cast<const smallint_t &>(v).value(); return true;
    case DT_TINYINT: out = static_cast<const tiny_t &>(v).value(); return true;
    default: return false;
    }
}
