// The binary value classes.
//
//   varbinary_t   VARBINARY: up to capacity bytes and their current length
//   binary_t      BINARY: the same, every stored value zero-padded to the capacity
//
// Binary values cross as host binary records (a 32-bit byte count, then the bytes) and compare
// by host_compare's rule for them: the longer record is the greater, equal lengths compare the
// bytes as unsigned values. Their text is two lower-case hex digits per byte. Longer sources
// are cut to the capacity without a report.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

class varbinary_t : public data_t {
  public:
    // A buffer of capacity + 1 bytes (the current heap in mode 2), length 0; NULL.
    varbinary_t(int capacity, int mode);
    // A bit ("b..."), hex ("x..." or bare) literal of length characters (bin_literal): capacity
    // = length = its byte count, not NULL. A literal that does not convert, or a null text,
    // gives capacity 0 and a NULL value.
    varbinary_t(const char *literal, int length, int mode);
    ~varbinary_t() override;

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_varbinary(const data_t &other) const override;
    int cmp_binary(const data_t &other) const override;
    int cmp_bit(const data_t &other) const override;

    std::int16_t data_hostsize() const override { return static_cast<std::int16_t>(length_); }

    status_t get_char(void *buf, int len) const override;
    // The record of the current length, cut to the bytes that fit len - 4; -20052 for len < 4.
    status_t get_binary(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    // -20052 for a record whose count does not fit its len bytes.
    status_t set_binary(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_varbinary(const data_t &src) override;
    status_t assign_binary(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return static_cast<std::int16_t>(capacity_ + 4); }
    std::int16_t precision() const override { return 1; }
    std::int16_t scale() const override { return 1; }

    int capacity() const { return capacity_; }
    int length() const { return length_; }
    // The bytes, or null when the value has no buffer.
    const std::uint8_t *bytes() const { return bytes_; }

  protected:
    varbinary_t(dtype_id type, int capacity, int mode);
    // The stored length is n; a BINARY value is then zero-padded to its capacity. Clears NULL.
    status_t finish_store(int n);
    // Fills copy (just made, maybe null) with this value; null, traced under tag, when the
    // copy or its buffer could not be had.
    data_t *fill_copy(varbinary_t *copy, const char *tag) const;

    std::int16_t capacity_ = 0;
    std::uint16_t length_ = 0;
    std::uint8_t *bytes_ = nullptr;

  private:
    void make_buffer(int capacity);
    status_t assign_text_of(const data_t &src);
    status_t assign_bytes_of(const data_t &src);
    int compare_record(const data_t &other) const;
};

class binary_t : public varbinary_t {
  public:
    binary_t(int capacity, int mode) : varbinary_t(DT_BINARY, capacity, mode) {}

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
};
