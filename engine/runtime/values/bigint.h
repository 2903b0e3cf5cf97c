// The BIGINT value: a 64-bit integer kept as an int64_pair_t (two 32-bit words, base 2^31).
//
//   bigint_t     the value class: comparisons, host conversions, assignment, arithmetic
//   pair_arith   a pair combined with a value read as BIGINT into a result value
//
// Conversions between BIGINT and NUMERIC are exact (through the bigint host form, never
// through a double); floating values reach the pair only below 2^62 in magnitude (-20052).
#pragma once

#include "engine/runtime/int64.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

class bigint_t : public data_t {
  public:
    explicit bigint_t(int mode);
    bigint_t(std::int32_t value, int mode);

    const int64_pair_t &value() const { return value_; }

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
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    // Text is read by str_to_double up to the first character that does not fit (no syntax
    // check); -20052 and no change for a number of 2^62 or more in magnitude.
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
    std::int16_t precision() const override { return 20; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get_as(int host, void *buf, int len) const;
    status_t set_from(int host, const void *buf, int len);
    status_t assign_from(status_t (data_t::*get)(void *, int) const, const data_t &src);
    status_t assign_double(const data_t &src);
    int cmp_pair(const int64_pair_t &other) const;
    int cmp_double(const data_t &other) const;

    int64_pair_t value_;
};

// a op other (add, subtract or multiply) with other read by its get_bigint, into result by
// its set_bigint. Any failure (the read, -20052 from the pair arithmetic, the set) makes the
// result NULL and is answered.
status_t pair_arith(int op, const int64_pair_t &a, const data_t &other, data_t *result);
