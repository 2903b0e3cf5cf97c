// The row-id value class.
//
//   data_tid_t   ROWID: a storage row id (tid_hdl_t) and the word of the table it belongs to
//
// A row id converts to and from the text "%d,%d,%d,%d", compares only for equality (row ids of
// different tables do not compare: -20106), and is exchanged with the storage layer through
// get_tid and set_tid. A value that is not NULL holds a row id object, made through the
// storage handle (xec_init_rsshdls) when it is first needed.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

constexpr int ST_BAD_ROWID = -20106; // "Invalid ROWID"

class data_tid_t : public data_t {
  public:
    // No row id object; NULL.
    data_tid_t(int table, int mode);
    // A copy of the source row id, not NULL; a null source as above (mode 0 is then reported).
    data_tid_t(const tid_hdl_t *source, int table, int mode);
    ~data_tid_t() override;

    // The texts of both (19 characters at most) compared with lstrcmpA; -1 when either fails.
    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    // -20106 for another table's row id, else 0 when equal, 1 when not.
    int cmp_rowid(const data_t &other) const override;

    std::int16_t data_hostsize() const override { return 19; }

    // 122, nothing written, when the text does not fit; a value without row id writes "".
    status_t get_char(void *buf, int len) const override;
    // The first 19 characters: an empty text makes the value NULL; a text that is not four
    // numbers answers 122 and leaves the value as it was.
    status_t set_char(const void *buf, int len) override;

    status_t get_tid(tid_hdl_t *tid) const override;
    status_t set_tid(const tid_hdl_t *tid) override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_rowid(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 19; }
    std::int16_t precision() const override { return 1; }
    std::int16_t scale() const override { return 1; }

    // Makes the row id object if there is none (a failure is only traced); always 0.
    status_t xec_init_rsshdls() override;
    status_t xec_clear_rsshdls() override;

    int table() const { return table_; }
    const tid_hdl_t *tid() const { return tid_; }

  private:
    // The row id object, made through a storage handle if there is none (a failure is traced):
    // null when it cannot be had.
    tid_hdl_t *own_tid() const;
    status_t assign_text_of(const data_t &src);

    mutable tid_hdl_t *tid_ = nullptr; // made on first use, also by get_tid
    std::int32_t table_;
};
