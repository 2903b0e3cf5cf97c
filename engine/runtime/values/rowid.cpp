// The row-id value class.
#include "engine/runtime/values/rowid.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/values/vstore.h"

#include <algorithm>
#include <cstring>

namespace {

// Holds a row id as a table word plus a storage row id object that own_tid makes on first need.
// Text, storage row ids and other ROWID values come in by the same steps: check or parse the
// source, get the object, copy into it, then clear the NULL flag. Flag and object are separate
// states: a NULL value may still own an object, and a value that is not NULL may have none.
constexpr int DTM = MOD_DTM;
constexpr int TID_TEXT = 19; // a row id's text with its terminator

} // namespace

data_tid_t::data_tid_t(int table, int mode) : data_t(DT_ROWID, mode), table_(table) {}

data_tid_t::data_tid_t(const tid_hdl_t *source, int table, int mode) : data_t(DT_ROWID, mode), table_(table) {
    if (!source) {
        if (mode == 0)
            err_trace(DTM, "data_tid_t_C", " allocation not allowed");
        return;
    }
    // When the object cannot be made the value stays NULL; data_dup relies on this to notice a
    // failed copy.
    if (tid_hdl_t *own = own_tid()) {
        own->copy(*source);
        clear_null();
    }
}

data_tid_t::~data_tid_t() { xec_clear_rsshdls(); }

status_t data_tid_t::xec_init_rsshdls() {
    own_tid();
    return ST_OK;
}

status_t data_tid_t::xec_clear_rsshdls() {
    delete tid_;
    tid_ = nullptr;
    return ST_OK;
}

tid_hdl_t *data_tid_t::own_tid() const {
    if (tid_)
        return tid_;
    // The storage handle serves only to make the row id object and is deleted below on success and
    // failure alike; tid_ is kept beyond it.
    rss_hdl_t *rss = nullptr;
    if (data_storage().rss_hdl_ctor(nullptr, table_, &rss) != ST_OK || !rss) {
        err_trace(DTM, "data_tid_t::xec_init_rsshdls", "rss_hdl_ctor");
        return nullptr;
    }
    if (rss->tid_hdl_ctor(&tid_) != ST_OK || !tid_) {
        tid_ = nullptr;
        err_trace(DTM, "data_tid_t::xec_init_rsshdls", " no mem ! ");
    }
    delete rss;
    return tid_;
}

// ----- comparisons

int data_tid_t::cmp_varchar(const data_t &other) const {
    char mine[TID_TEXT], theirs[TID_TEXT];
    if (get_char(mine, sizeof mine) != ST_OK || other.get_char(theirs, sizeof theirs) != ST_OK)
        return -1;
    // Text order, not number order: "10,0,0,0" sorts before "9,0,0,0".
    return lstrcmpA(mine, theirs);
}

int data_tid_t::cmp_char(const data_t &other) const { return cmp_varchar(other); }

int data_tid_t::cmp_rowid(const data_t &other) const {
    const auto &o = static_cast<const data_tid_t &>(other);
    // This status comes back in place of a comparison result, so a caller must test for it before
    // reading the answer as equal or not.
    if (o.table_ != table_)
        return ST_BAD_ROWID;
    if (!tid_ || !o.tid_)
        return !tid_ && !o.tid_ ? 0 : 1;
    return tid_->equal(*o.tid_) ? 0 : 1;
}

// ----- text and row ids

status_t data_tid_t::get_char(void *buf, int len) const {
    if (!tid_) {
        if (len < 1)
            return ST_TID_TEXT;
        *static_cast<char *>(buf) = 0;
        return ST_OK;
    }
    // The length is passed as 16 bits: 40000 uncapped would arrive as -25536.
    return tid_->tid_to_char(static_cast<char *>(buf), static_cast<std::int16_t>(std::min(len, 32767)));
}

status_t data_tid_t::set_char(const void *buf, int len) {
    const char *text = static_cast<const char *>(buf);
    // Reads at most 19 characters and never beyond len, so the text needs no terminator; a len of
    // 0 or less counts as empty.
    int n = len > 0 ? static_cast<int>(strnlen(text, static_cast<std::size_t>(std::min(len, TID_TEXT)))) : 0;
    if (n == 0) {
        set_null();
        return ST_OK;
    }
    // Parsed into a local first, so a bad text cannot damage the row id already held.
    tid_hdl_t read;
    if (status_t st = read.tid_from_char(text, n))
        return st;
    tid_hdl_t *own = own_tid();
    if (!own)
        return ST_NOMEM;
    own->copy(read);
    clear_null();
    return ST_OK;
}

status_t data_tid_t::get_tid(tid_hdl_t *tid) const {
    if (!tid)
        return ST_OK;
    // Makes the object even for a NULL value, whose NULL flag stays set.
    const tid_hdl_t *own = own_tid();
    if (!own)
        return ST_NOMEM;
    tid->copy(*own);
    return ST_OK;
}

status_t data_tid_t::set_tid(const tid_hdl_t *tid) {
    if (!tid)
        return ST_OK;
    tid_hdl_t *own = own_tid();
    if (!own)
        return ST_NOMEM;
    own->copy(*tid);
    clear_null();
    return ST_OK;
}

// ----- copies, print

bool data_tid_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "data_tid_t::data_attr", "wrong attribute");
    return false;
}

data_t *data_tid_t::data_dup(bool use_new) const {
    int mode = use_new ? 1 : 2;
    // A NULL value is copied without its object, even if it owns one.
    bool empty = is_null() || !tid_;
    data_tid_t *copy = empty ? data_new<data_tid_t>(mode, int{table_})
                             : data_new<data_tid_t>(mode, static_cast<const tid_hdl_t *>(tid_), int{table_});
    if (copy && !empty && copy->is_null()) { // its row id object could not be made
        delete copy;
        copy = nullptr;
    }
    if (!copy)
        err_trace(DTM, "data_tid_t::data_dup", "no mem");
    else if (!is_null())
        copy->clear_null();
    // A value that is not NULL but has no object gives a copy in the same state, since the flag
    // was cleared above.
    return copy;
}

void data_tid_t::print() const {
    if (is_null()) {
        elog_trace() << ("NULL");
        return;
    }
    char text[18];
    elog_tracef("%d.", table_);
    if (tid_ && tid_->tid_to_char(text, sizeof text) == ST_OK)
        elog_trace() << (text);
}

// ----- assignments

status_t data_tid_t::assign_text_of(const data_t &src) {
    char text[TID_TEXT];
    if (status_t st = src.get_char(text, sizeof text))
        return st;
    return set_char(text, sizeof text);
}

status_t data_tid_t::assign_varchar(const data_t &src) { return assign_text_of(src); }
status_t data_tid_t::assign_char(const data_t &src) { return assign_text_of(src); }

status_t data_tid_t::assign_rowid(const data_t &src) {
    const auto &from = static_cast<const data_tid_t &>(src);
    // Tested before own_tid, so a refused source leaves this value unchanged and makes no object.
    if (from.table_ != table_ || !from.tid_)
        return ST_BAD_ROWID;
    tid_hdl_t *own = own_tid();
    if (!own)
        return ST_NOMEM;
    own->copy(*from.tid_);
    clear_null();
    return ST_OK;
}
