// The binary floating-point values REAL and FLOAT.
//
//   real_t     REAL, single precision
//   dbl_t      FLOAT, double precision (the C library owns the name double_t)
//   fp_arith   the four operations of both classes
//   float_order  the order of two doubles as the classes compare them
//
// One magnitude limit, 1e37, guards both types in arithmetic and in assignments from decimal
// values. Comparisons go through the difference of the two values in double precision (the
// other operand read by its get_double; a failed read compares as -1). Arithmetic with an
// integer or floating operand is binary, with a character, NUMERIC or MONEY operand decimal.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

class real_t : public data_t {
  public:
    explicit real_t(int mode);
    real_t(float value, int mode);
    // The text read by str_to_double; a number beyond +-1e37 (or no number) leaves the value
    // NULL. Reading the same text through set_char answers -20052.
    real_t(const char *text, int mode);

    float value() const { return value_; }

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
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 4; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    // The value cut towards zero; -20052 when the integer type cannot hold it.
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    // -20052 unless the value lies strictly between -2^62 and 2^62.
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    // -20052 and no change for a number beyond +-1e37 or no number.
    status_t set_double(const void *buf, int len) override;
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

    std::int16_t data_max_hostsize() const override { return 4; }
    std::int16_t precision() const override { return 15; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);
    status_t store(double x);

    float value_ = 0;
};

class dbl_t : public data_t {
  public:
    explicit dbl_t(int mode);
    dbl_t(double value, int mode);
    // The text read by str_to_double; a number too large for a double leaves the value NULL.
    dbl_t(const char *text, int mode);

    double value() const { return value_; }
    // The value x, not NULL. Inline: the arithmetic of two FLOAT values stores per row.
    status_t store(double x) {
        value_ = x;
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
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 8; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    // -20052 for a value beyond +-1e37 or no number.
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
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

    std::int16_t data_max_hostsize() const override { return 8; }
    std::int16_t precision() const override { return 15; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);

    double value_ = 0;
};

// The arithmetic of both classes: a (this value) op other into result. See float.cpp.
status_t fp_arith(int op, double a, const data_t &self, const data_t &other, data_t *result);
// The sign of a minus b: a difference that is no number answers 1. Inline: comparisons of two
// FLOAT values meet it per row.
inline int float_order(double a, double b) {
    const double d = a - b;
    if (d != d)
        return 1;
    return d > 0 ? 1 : d == 0 ? 0 : -1;
}
