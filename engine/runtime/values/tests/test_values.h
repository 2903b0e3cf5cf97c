// Test stand-ins: number values of the types built by the other value classes, and a field
// handle over an in-memory long value.
#pragma once

#include "engine/dict/store/storage.h"
#include "engine/runtime/values/data.h"

#include <cstdint>
#include <cstring>
#include <string>

// A TINYINT, SMALLINT, INTEGER, REAL, FLOAT, NUMERIC, MONEY or BIGINT value that keeps its host
// form: every get and set goes through host_convert, and a text operand is compared by reading
// it into that host form.
class num_value_t : public data_t {
  public:
    // The value read from text; a null text gives a NULL value.
    num_value_t(dtype_id type, const char *text) : data_t(type, 0), host_(host_of(type)) {
        if (text && host_convert(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, "", host_,
                                 sizeof buf_, buf_) == 0)
            clear_null();
    }

    static int host_of(dtype_id type) {
        switch (type) {
        case DT_TINYINT: return HOST_TINYINT;
        case DT_SMALLINT: return HOST_SMALLINT;
        case DT_INTEGER: return HOST_INTEGER;
        case DT_REAL: return HOST_REAL;
        case DT_FLOAT: return HOST_FLOAT;
        case DT_NUMERIC: return HOST_NUMERIC;
        case DT_MONEY: return HOST_MONEY;
        default: return HOST_BIGINT;
        }
    }

    int cmp_varchar(const data_t &other) const override {
        std::uint8_t theirs[20] = {};
        if (status_t st = other.data_to_host(theirs, host_, sizeof theirs))
            return st;
        std::int16_t r = 0;
        host_compare(host_, sizeof buf_, buf_, sizeof theirs, theirs, &r);
        return r;
    }
    int cmp_char(const data_t &other) const override { return cmp_varchar(other); }

#define NUM_GET(name, host) \
    status_t name(void *buf, int len) const override { return host_convert(host_, sizeof buf_, buf_, "", host, len, buf); }
    NUM_GET(get_char, HOST_TEXT) NUM_GET(get_numeric, HOST_NUMERIC) NUM_GET(get_tinyint, HOST_TINYINT)
    NUM_GET(get_smallint, HOST_SMALLINT) NUM_GET(get_integer, HOST_INTEGER) NUM_GET(get_real, HOST_REAL)
    NUM_GET(get_double, HOST_FLOAT) NUM_GET(get_bit, HOST_BIT) NUM_GET(get_bigint, HOST_BIGINT)
#undef NUM_GET
#define NUM_SET(name, host) \
    status_t name(const void *buf, int len) override { \
        status_t st = host_convert(host, len, buf, "", host_, sizeof buf_, buf_); \
        if (st == 0) clear_null(); \
        return st; \
    }
    NUM_SET(set_char, HOST_TEXT) NUM_SET(set_integer, HOST_INTEGER) NUM_SET(set_smallint, HOST_SMALLINT)
#undef NUM_SET

    void print() const override {}
    std::int16_t precision() const override { return 0; }
    std::int16_t scale() const override { return 0; }

    // The value as text.
    std::string text() const {
        char t[64] = {};
        get_char(t, sizeof t);
        return t;
    }

  private:
    int host_;
    std::uint8_t buf_[20] = {};
};

// A field handle over a string shared by every handle bound to it; "mem<n>" is its locator.
class mem_fld_t : public fld_hdl_t {
  public:
    struct store_t {
        std::string data;
        std::string locator = "mem1";
        int reported = -1; // the length fld_read reports; -1: the bytes it delivered
        int writes = 0;
        status_t fail = 0; // answered by every read and write when set
        int last_offset = -1;
        int last_host = 0;
    };
    explicit mem_fld_t(store_t *store) : store_(store) {}
    store_t *store() const { return store_; }

    status_t fld_assign(const fld_hdl_t &other) override {
        store_ = static_cast<const mem_fld_t &>(other).store_;
        return 0;
    }
    status_t fld_get_locator(char *text, int length) override {
        if (length < static_cast<int>(store_->locator.size()) + 1)
            return ST_OVERFLOW;
        std::strcpy(text, store_->locator.c_str());
        return 0;
    }
    status_t fld_set_locator(int host_type, const char *text, int length) override {
        store_->last_host = host_type;
        store_->locator.assign(text, strnlen(text, static_cast<std::size_t>(length)));
        return 0;
    }
    status_t fld_read(void *buffer, std::int16_t *length, std::int16_t offset) override {
        store_->last_offset = offset;
        if (store_->fail)
            return store_->fail;
        int have = offset < static_cast<int>(store_->data.size()) ? static_cast<int>(store_->data.size()) - offset : 0;
        int n = std::min<int>(*length, have);
        if (n > 0)
            std::memcpy(buffer, store_->data.data() + offset, static_cast<std::size_t>(n));
        *length = static_cast<std::int16_t>(store_->reported >= 0 ? store_->reported : n);
        return 0;
    }
    status_t fld_write(const void *buffer, std::int16_t *length, std::int16_t offset) override {
        store_->last_offset = offset;
        ++store_->writes;
        if (store_->fail)
            return store_->fail;
        std::string bytes(static_cast<const char *>(buffer), static_cast<std::size_t>(*length));
        if (store_->data.size() < static_cast<std::size_t>(offset))
            store_->data.resize(static_cast<std::size_t>(offset));
        store_->data.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
        return 0;
    }

  private:
    store_t *store_;
};
