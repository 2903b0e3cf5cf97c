// The open-cursor table: every open cursor of the process by its request's Stmtuid and name.
//
//   ssm_curtbl_t        capacity, count, high-water mark and the entries
//     add               registers a cursor (-20125 when full)
//     remove            removes the cursor of a key (-20040 when none)
//     find              the record of a key's cursor (-20040 when none)
//     find_name         the statement and dynamic byte of a named cursor (-20040 when none)
//     close_all         closes every open cursor (commit and rollback)
//     holds             whether a record has an open cursor
//     take_record       removes a cursor of a record whose statement is being released
//     changes           how many times any table was made, changed or deleted
//
// Keys compare by their tick and process-id fields. Names are lower-cased at registration and
// compared as stored over 32 characters.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"

#include <cstdint>

struct stmtinfo;
class sql_cmd_t;

constexpr int SSM_CURSOR_NAME = 32;

struct ssm_curent_t {
    std::uint8_t used;
    char name[SSM_CURSOR_NAME + 1];
    std::uint8_t dynamic;
    qre_uid_t key;
    stmtinfo *rec;
};

class ssm_curtbl_t : public eng_obj_t {
  public:
    explicit ssm_curtbl_t(int capacity);
    ~ssm_curtbl_t();
    ssm_curtbl_t(const ssm_curtbl_t &) = delete;
    ssm_curtbl_t &operator=(const ssm_curtbl_t &) = delete;

    status_t add(const char *name, stmtinfo *rec, const qre_uid_t &key, std::uint8_t dynamic);
    status_t remove(const qre_uid_t &key);
    status_t find(const qre_uid_t &key, stmtinfo **rec) const;
    // key, when given, receives the Stmtuid of the request that opened the cursor.
    status_t find_name(const char *name, sql_cmd_t **stmt, std::uint8_t *dynamic, qre_uid_t *key = nullptr) const;
    // Closes each open cursor with ssm_close under user; the first failure is stored as the
    // SQLCA's code and answered. A cursor whose close fails is discarded all the same, so no
    // cursor outlives the transaction that ends after this call.
    status_t close_all(const char *user, SQLCA *ca);
    bool holds(const stmtinfo *rec) const;
    // Removes one cursor of rec; false when it has none left.
    bool take_record(const stmtinfo *rec, qre_uid_t *key, std::uint8_t *dynamic);

    bool valid() const { return entries_ != nullptr; }
    // Counts every table's making, deletion and change of its entries: an entry found while the
    // count stays the same is still the one a search would find.
    static std::uint64_t changes() { return changes_; }
    int capacity() const { return capacity_; }
    int count() const { return count_; }
    int mark() const { return mark_; }

  private:
    void clear(ssm_curent_t &e);

    static std::uint64_t changes_;

    int capacity_;
    int count_ = 0;
    int mark_ = 0; // entries below it have been used
    ssm_curent_t *entries_;
};
