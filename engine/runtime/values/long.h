// The long value classes.
//
//   lv_data_t   what both share: the field handle, the piece position, locators, sizes
//   lvc_t       LVARCHAR: long character data behind a field handle
//   lvb_t       LVARBINARY: long binary data behind a field handle
//   data_to_host (of each class)   the piece reader: a piece at an offset into a host buffer
//
// The data lives in the storage layer behind a field handle (fld_hdl_t) that the value owns.
// It moves as a locator ("lvarchar:" or "lvarbinary:" and the handle's own locator, host types
// 14 and 15), or as data read and written in pieces at a 16-bit position. The storage layer
// does not provide long-data field handles (fld_hdl_ctor answers -20024), so a value usually
// has none; every operation that needs the handle then answers -20024.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

class fld_hdl_t;

class lv_data_t : public data_t {
  public:
    ~lv_data_t() override;

    std::int16_t data_hostsize() const override { return 901; }
    // The type name, ":" and the handle's locator.
    status_t get_long(void *buf, int len) const override;
    // Binds the handle to the locator after the first ":" (or the whole text); the caller's
    // text is not changed. The NULL flag is not changed.
    status_t set_long(const void *buf, int len) override;

    bool data_attr(int attribute) const override;
    void print() const override;

    std::int16_t data_max_hostsize() const override { return 901; }
    std::int16_t precision() const override { return 901; }
    std::int16_t scale() const override { return 0; }

    // Asks the storage layer for a handle if there is none (a failure is only traced); 0.
    status_t xec_init_rsshdls() override;
    status_t xec_clear_rsshdls() override;

    const fld_hdl_t *handle() const { return fld_; }

  protected:
    // No handle, NULL.
    lv_data_t(dtype_id type, int mode);
    // Not NULL: a handle of its own bound to the source's data when a source is given.
    lv_data_t(dtype_id type, const fld_hdl_t *source, int mode);

    const char *type_name() const { return type() == DT_LVARCHAR ? "lvarchar" : "lvarbinary"; }
    int long_host() const { return type() == DT_LVARCHAR ? HOST_LVARCHAR : HOST_LVARBINARY; }
    // Writes n bytes at offset through the handle; clears NULL when that succeeds.
    status_t write_piece(const void *bytes, int n, int offset);
    // Binds the handle to the source value's data.
    status_t assign_handle(const data_t &src);
    // The piece reader's frame: get runs with the position at offset; the position the read
    // left is the piece length, and the position is 0 again afterwards.
    template <class F>
    status_t read_piece(std::int16_t offset, std::int16_t *piece, F get) const;

    fld_hdl_t *fld_ = nullptr;
    mutable std::int16_t pos_ = 0;
};

class lvc_t : public lv_data_t {
  public:
    explicit lvc_t(int mode) : lv_data_t(DT_LVARCHAR, mode) {}
    lvc_t(const fld_hdl_t *source, int mode) : lv_data_t(DT_LVARCHAR, source, mode) {}

    using data_t::data_to_host;
    // Host type 1 reads the piece at offset; host types 2..16 read the value from its start as
    // the output dispatcher would (14 and 15 the locator); any other -20008.
    status_t data_to_host(int host, void *dest, int len, std::int16_t offset, std::int16_t *piece) const;

    // Up to len - 1 characters at the position, always terminated.
    status_t get_char(void *buf, int len) const override;
    status_t get_numeric(void *buf, int len) const override;
    status_t get_tinyint(void *buf, int len) const override;
    status_t get_smallint(void *buf, int len) const override;
    status_t get_integer(void *buf, int len) const override;
    status_t get_real(void *buf, int len) const override;
    status_t get_double(void *buf, int len) const override;
    status_t get_date(void *buf, int len) const override;
    status_t get_time(void *buf, int len) const override;
    status_t get_timestamp(void *buf, int len) const override;
    status_t get_binary(void *buf, int len) const override;
    status_t get_bit(void *buf, int len) const override;
    status_t get_bigint(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    // The host buffer as text, written at offset 0; a failed write answers 1.
    status_t set_numeric(const void *buf, int len) override;
    status_t set_tinyint(const void *buf, int len) override;
    status_t set_smallint(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_real(const void *buf, int len) override;
    status_t set_double(const void *buf, int len) override;
    status_t set_date(const void *buf, int len) override;
    status_t set_time(const void *buf, int len) override;
    status_t set_timestamp(const void *buf, int len) override;
    status_t set_binary(const void *buf, int len) override;
    status_t set_bit(const void *buf, int len) override;
    status_t set_bigint(const void *buf, int len) override;

    data_t *data_dup(bool use_new) const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_smallint(const data_t &src) override;
    status_t assign_integer(const data_t &src) override;
    status_t assign_tinyint(const data_t &src) override;
    status_t assign_real(const data_t &src) override;
    status_t assign_float(const data_t &src) override;
    status_t assign_numeric(const data_t &src) override;
    status_t assign_money(const data_t &src) override;
    status_t assign_date(const data_t &src) override;
    status_t assign_time(const data_t &src) override;
    status_t assign_timestamp(const data_t &src) override;
    status_t assign_bigint(const data_t &src) override;
    status_t assign_lvarchar(const data_t &src) override;
    status_t assign_bit(const data_t &src) override;
    status_t assign_binary(const data_t &src) override;

  private:
    // The first 901 characters, converted into a host form.
    status_t text_to_host(int host, void *buf, int len) const;
    // A host buffer as text of at most text_len bytes, written at offset 0.
    status_t host_to_text(int host, const void *buf, int len, int text_len);
    // The source's text (its get_char into work bytes), written at offset 0.
    status_t assign_text_of(const data_t &src, int work);
};

class lvb_t : public lv_data_t {
  public:
    explicit lvb_t(int mode) : lv_data_t(DT_LVARBINARY, mode) {}
    lvb_t(const fld_hdl_t *source, int mode) : lv_data_t(DT_LVARBINARY, source, mode) {}

    using data_t::data_to_host;
    // Host type 1 (hex text) and 12 (the bytes alone) read the piece at offset; 15 the
    // locator; any other -20008.
    status_t data_to_host(int host, void *dest, int len, std::int16_t offset, std::int16_t *piece) const;

    // The bytes at the position as hex text: (len - 1) / 2 of them.
    status_t get_char(void *buf, int len) const override;
    // A host binary record of the bytes at the position: at most len - 4 of them.
    status_t get_binary(void *buf, int len) const override;
    status_t set_char(const void *buf, int len) override;
    status_t set_binary(const void *buf, int len) override;

    data_t *data_dup(bool use_new) const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_varbinary(const data_t &src) override;
    status_t assign_lvarbinary(const data_t &src) override;
    status_t assign_binary(const data_t &src) override;

  private:
    // The source's binary record (901 bytes), written at offset 0.
    status_t assign_bytes_of(const data_t &src);
};
