// The exact number values NUMERIC and MONEY: a packed decimal (packdec.h) with the declared
// precision and scale.
//
//   number_t          NUMERIC: comparisons and arithmetic in decimal, assignment fitted to
//                     precision and scale (rounding half away from zero)
//   money_t           MONEY: a NUMERIC whose new values are cut to two decimal places
//   num_arith         one of the four packed-decimal operations by operator code
//   num_value_arith   two values read as numeric, combined, stored by the result's set_numeric
//   num_cut_cents     a packed decimal cut to two decimal places, towards minus infinity
//
// The 20-byte numeric host buffer is the packed decimal itself, so values cross the host
// interface without conversion.
#pragma once

#include "engine/runtime/packdec.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

class number_t : public data_t {
  public:
    // Precision 0 means none was declared: assignments then store values without fitting.
    number_t(std::int16_t precision, std::int16_t scale, int mode);
    number_t(const packdec_t &value, int mode);
    number_t(const packdec_t &value, std::int16_t precision, std::int16_t scale, int mode);
    // The text converted by host_convert; a text that is no number leaves the value NULL.
    number_t(const char *text, int mode);

    const packdec_t &value() const { return value_; }

    // The order of a decimal whose double is d against the integer n where the double alone
    // decides it (1 or -1), else 0: then only the decimal comparison can tell.
    // An integer and a decimal that differ by more than 1e-9 of the decimal's size, plus 1e-9,
    // can only be ordered as their doubles order them: a double is off from its decimal by far
    // less.
    static int order_by_double(double d, std::int32_t n) {
        const double gap = d - n, margin = 1e-9 * (d < 0 ? -d : d) + 1e-9;
        return gap > margin ? 1 : gap < -margin ? -1 : 0;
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
    std::int16_t data_hostsize() const override { return 20; }

    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    // Copies the 20 bytes unchecked; -20052, nothing read, for a len below 20.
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

    // The source read by its get_numeric (taken directly from a NUMERIC), then fitted when a
    // precision is declared (MONEY: always, to 32 digits when none is). A failed read makes this
    // value NULL; a failed fit (-20052, -20012, -20013) leaves value and NULL flag as they were.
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

    std::int16_t data_max_hostsize() const override { return 20; }
    std::int16_t precision() const override { return precision_; }
    std::int16_t scale() const override { return scale_; }

    // The three operations of the exact numbers, after the base interface.
    virtual status_t get_packed(packdec_t *out) const;
    // Copies the packed value in unchecked and clears NULL.
    virtual status_t set_packed(const packdec_t *in);
    // Cuts the value to two decimal places towards minus infinity (num_cut_cents).
    virtual void trunc_cents();

  protected:
    number_t(dtype_id type, std::int16_t precision, std::int16_t scale, int mode);
    status_t set_from(int host, const void *buf, int len);
    status_t assign_packed(const packdec_t &num);
    status_t assign_from(const data_t &src);

    packdec_t value_;
    std::int16_t precision_ = 0;
    std::int16_t scale_ = 0;

  private:
    // The order against an operand of an integer class: by this value's double where the
    // integer lies clear of it, else in decimal.
    int cmp_integral(const data_t &other) const;

    // The double of the packed value dbl_of_, kept for the next get_double of the same value
    // (a constant compared with every row of a FLOAT column); keyed by the bytes, so no
    // assignment path can leave it stale.
    mutable packdec_t dbl_of_{};
    mutable double dbl_ = 0;
    mutable bool dbl_known_ = false;
};

class money_t : public number_t {
  public:
    money_t(std::int16_t precision, std::int16_t scale, int mode);
    money_t(const packdec_t &value, int mode);
    money_t(const char *text, int mode);

    // A NUMERIC operand is compared as if cut to two decimal places; the operand itself is
    // not changed.
    int cmp_numeric(const data_t &other) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    // A NUMERIC result is cut to two decimal places.
    status_t add(const data_t &other, data_t *result) const override;
    status_t subtract(const data_t &other, data_t *result) const override;
    status_t multiply(const data_t &other, data_t *result) const override;
    status_t divide(const data_t &other, data_t *result) const override;

    data_t *data_dup(bool use_new) const override;
    status_t assign_bigint(const data_t &src) override;

    status_t set_packed(const packdec_t *in) override;

  private:
    status_t cut(status_t st);
    status_t cut_result(status_t st, data_t *result) const;
};

// result = a op b for the operator codes 0..3 (num_add, num_sub, num_mul, num_div).
int num_arith(int op, const packdec_t *a, const packdec_t *b, packdec_t *result);
// left op right, both read by their get_numeric, stored by the result's set_numeric. Any
// failure makes the result NULL and is answered (-20008 for an operand without a numeric form,
// -20236 for a zero divisor).
status_t num_value_arith(int op, const data_t &left, const data_t &right, data_t *result);
// Two decimal places kept, the rest cut towards minus infinity (-1.239 becomes -1.24); a
// magnitude below 0.01 becomes 0 or -0.01. Answers num_sub's status (-20052 past the range).
int num_cut_cents(packdec_t *num);
