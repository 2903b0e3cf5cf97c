// The open-cursor table.
#include "odbc/ssm/curtbl.h"

#include "odbc/ssm/ssm.h"

#include "engine/front/model/cmd.h"

#include <cctype>
#include <cstring>

namespace {

bool same_key(const qre_uid_t &a, const qre_uid_t &b) { return uid_same(a, b); }

} // namespace

// One counter serves all tables and moves whenever one is made, changed or destroyed, so an
// unchanged value means that no table has changed.
std::uint64_t ssm_curtbl_t::changes_ = 0;

ssm_curtbl_t::ssm_curtbl_t(int capacity) : capacity_(capacity < SSM_MIN_CURSORS ? SSM_MIN_CURSORS : capacity) {
    ++changes_;
    entries_ = static_cast<ssm_curent_t *>(eng_new(sizeof(ssm_curent_t) * static_cast<std::size_t>(capacity_)));
}

ssm_curtbl_t::~ssm_curtbl_t() {
    ++changes_;
    eng_delete(entries_);
}

// mark_ is the end of the range the searches scan, and it drops only when the entry just before it
// is freed. With entries 0, 1 and 2 in use and mark_ 3, freeing 1 leaves 3; freeing 2 after that
// gives 2, although entry 1 is free as well.
void ssm_curtbl_t::clear(ssm_curent_t &e) {
    ++changes_;
    e.rec = nullptr;
    e.used = 0;
    --count_;
    if (&e == &entries_[mark_ - 1])
        --mark_;
}

status_t ssm_curtbl_t::add(const char *name, stmtinfo *rec, const qre_uid_t &key, std::uint8_t dynamic) {
    if (!entries_ || count_ >= capacity_)
        return ST_CURTBL_FULL;
    ssm_curent_t *e = nullptr;
    // Entries from mark_ on are taken first, and holes below it are reused only once mark_ has
    // reached the capacity. The count test above guarantees that a hole exists then.
    if (mark_ < capacity_) {
        e = &entries_[mark_++];
    } else {
        for (int i = 0; i < capacity_ && !e; ++i)
            if (!entries_[i].used)
                e = &entries_[i];
    }
    ++changes_;
    std::memset(e->name, 0, sizeof e->name);
    // Names are stored in lower case, and find_name compares without folding, so its callers must
    // pass lower case.
    for (int i = 0; name && i < SSM_CURSOR_NAME && name[i]; ++i)
        e->name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    e->dynamic = dynamic;
    e->rec = rec;
    e->key = key;
    e->used = 1;
    ++count_;
    return ST_OK;
}

status_t ssm_curtbl_t::remove(const qre_uid_t &key) {
    for (int i = 0; i < mark_; ++i)
        if (entries_[i].used && same_key(entries_[i].key, key)) {
            clear(entries_[i]);
            return ST_OK;
        }
    return ST_CURSOR_CLOSED;
}

status_t ssm_curtbl_t::find(const qre_uid_t &key, stmtinfo **rec) const {
    for (int i = 0; i < mark_; ++i)
        if (entries_[i].used && same_key(entries_[i].key, key)) {
            *rec = entries_[i].rec;
            return ST_OK;
        }
    return ST_CURSOR_CLOSED;
}

status_t ssm_curtbl_t::find_name(const char *name, sql_cmd_t **stmt, std::uint8_t *dynamic, qre_uid_t *key) const {
    for (int i = 0; name && i < mark_; ++i) {
        const ssm_curent_t &e = entries_[i];
        if (e.used && e.rec && e.rec->stmt && std::strncmp(e.name, name, SSM_CURSOR_NAME) == 0) {
            *stmt = e.rec->stmt;
            *dynamic = e.dynamic;
            if (key)
                *key = e.key;
            return ST_OK;
        }
    }
    return ST_CURSOR_CLOSED;
}

bool ssm_curtbl_t::holds(const stmtinfo *rec) const {
    for (int i = 0; i < mark_; ++i)
        if (entries_[i].used && entries_[i].rec == rec)
            return true;
    return false;
}

// Hands over the key and dynamic byte of the record's cursor and frees the entry; the record
// itself is left to the caller.
bool ssm_curtbl_t::take_record(const stmtinfo *rec, qre_uid_t *key, std::uint8_t *dynamic) {
    for (int i = 0; i < mark_; ++i)
        if (entries_[i].used && entries_[i].rec == rec) {
            *key = entries_[i].key;
            *dynamic = entries_[i].dynamic;
            clear(entries_[i]);
            return true;
        }
    return false;
}

status_t ssm_curtbl_t::close_all(const char *user, SQLCA *ca) {
    status_t first = ST_OK;
    for (int i = 0; i < mark_; ++i) {
        ssm_curent_t &e = entries_[i];
        if (!e.used)
            continue;
        // Key and record are copied out because ssm_close may clear the entry; the comparison
        // afterwards tells whether the same cursor is still there.
        const qre_uid_t key = e.key;
        stmtinfo *rec = e.rec;
        status_t st = ssm_close(user, &key, e.dynamic, "", ca);
        if (st != ST_OK && first == ST_OK)
            first = st;
        if (e.used && same_key(e.key, key) && e.rec == rec) {
            // The close failed: the cursor goes all the same, with its statement.
            ssm_free_tree(rec);
            // Tested again since ssm_free_tree may already have cleared the entry, and a second
            // clear would lower count_ twice.
            if (e.used && e.rec == rec)
                clear(e);
        }
    }
    // A failure does not stop the loop: the remaining cursors are closed too, and the first code
    // is the one reported.
    if (first != ST_OK) {
        if (ca)
            ca->sqlcode = first;
        return first;
    }
    ++changes_;
    count_ = 0;
    mark_ = 0;
    return ST_OK;
}
