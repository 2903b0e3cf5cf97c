// Test support: values of any type made from their text, and long values over an in-memory
// field handle (the storage layer provides none).
//
//   val            a value of a type made by data_get_obj and set from its text
//   mem_fld_t      a field handle over a string shared by every handle bound to it
//   with_handle_t  a long value whose storage layer gives it a mem_fld_t
//   new_store      a store that lives until the tests end
#pragma once

#include "engine/runtime/storage.h"
#include "engine/runtime/values/data.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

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

// A long value whose storage layer provides field handles over a test store.
template <class T>
class with_handle_t : public T {
  public:
    explicit with_handle_t(mem_fld_t::store_t *store, int mode = 0) : T(mode), store_(store) { xec_init_rsshdls(); }
    status_t xec_init_rsshdls() override {
        if (!this->fld_)
            this->fld_ = new mem_fld_t(store_);
        return 0;
    }

  private:
    mem_fld_t::store_t *store_;
};

mem_fld_t::store_t *new_store();

// A value of the type made by data_get_obj (operator new) and set from the text through
// host_to_data; a null text leaves it NULL. Character values hold 24 characters, VARBINARY 8
// bytes and BINARY 2; NUMERIC and MONEY declare no precision; a row id is of table 0; a long
// value is bound to a store of its own and the text written into it (hex digits for LVARBINARY).
std::unique_ptr<data_t> val(dtype_id type, const char *text);
