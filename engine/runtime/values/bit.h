// The BIT value class.
//
//   bit_t   BIT: a VARBINARY of capacity 1 whose one byte holds 0 or 1
//
// A BIT meets text, binary and the small integer types in comparisons and assignments; it has
// no arithmetic (the result-type table has no entry for it). Every path that stores refuses a
// value other than 0 or 1 with -20052, or maps a nonzero byte to 1, and leaves the value as it
// was when it fails.
#pragma once

#include "engine/runtime/values/binary.h"

class bit_t : public varbinary_t {
  public:
    // NULL, length 0.
    explicit bit_t(int mode) : varbinary_t(DT_BIT, 1, mode) {}

    // The operand's integer reading against the byte; the operand's status is not consulted.
    int cmp_integer(const data_t &other) const override;
    int cmp_tinyint(const data_t &other) const override;
    int cmp_smallint(const data_t &other) const override;

    std::int16_t data_hostsize() const override { return 1; }

    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;

    // str_to_int of the text: 0 or 1, else -20052.
    status_t set_char(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    // A record of exactly one byte: 1 when the byte is nonzero; another count gives -20052.
    status_t set_binary(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_varbinary(const data_t &src) override;
    status_t assign_binary(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 1; }

  private:
    std::uint8_t byte() const { return bytes_ ? bytes_[0] : 0; }
    // Stores 0 or 1 (anything else: -20052), length 1, clears NULL.
    status_t store_bit(int value);
    // The value of an integer host type as 0 or 1.
    status_t put_int(int host, int value, void *buf, int len) const;
    status_t set_from_int(int host, const void *buf, int len);
    status_t assign_from_bit(const data_t &src);
};
