// The record storage handle: picks the implementation of a storage id (the synthesised catalog
// tables below 100, the document's class tables below 1500, the manager's temporary tables
// above), and answers the capability queries.
//
//   rss_hdl_ctor                   a record storage handle over a storage manager
//   sm_query_flag, sm_query_list   capability queries
//   sm_keyed_by_oid, tpl_hdl_t::tpl_fetch_key, tpl_next_key   the class tables' object id key
//   sm_rows_in_parts, tpl_scanhdl_t::tpl_scan_fetch_rest   rows read in two steps
//   fld_hdl_ctor                   long-data field handles are not provided
#include "engine/store/temp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

enum id_range { ID_SYSTEM, ID_CLASS, ID_OTHER };

// The id is read as an unsigned 16-bit number, so a negative id falls in the top range and not
// among the system tables: -1 becomes 65535 and gives ID_OTHER, while 103 gives ID_CLASS.
id_range range_of(rssid_t id) {
    unsigned v = static_cast<std::uint16_t>(id.value());
    return v < SM_FIRST_CLASS_ID ? ID_SYSTEM : v < SM_FIRST_TEMP_ID ? ID_CLASS : ID_OTHER;
}

// Holds no table data itself: each call sorts its storage id with range_of or temp_of and passes
// the work to the system, class or temporary table code. What none of them takes is traced or
// answered as not implemented.
class rss_impl_t final : public rss_hdl_t {
  public:
    explicit rss_impl_t(sm_hdl_t *manager) : manager_(manager) {}

    status_t tpl_add_table(rssid_t, int, int kind, const fld_list_t *columns, const char *name, int, rssid_t *id,
                           const keydesc_t *, const fldl_val_t *, int) override;
    status_t tpl_alter_table(rssid_t, rssid_t, int, int, const char *, const fld_list_t *) override {
        return sm_not_implemented(MOD_TPL, "tpl_alter_table");
    }
    status_t tpl_drop_table(rssid_t, rssid_t id) override {
        if (tmp_store_t *temp = temp_of(id))
            return temp->drop(id);
        return sm_not_implemented(MOD_TPL, "tpl_drop_table");
    }
    // Tests the same condition as tpl_drop_table without dropping anything, and so names that
    // method in its refusal.
    status_t tpl_can_drop(rssid_t id) override {
        return temp_of(id) ? status_t(ST_OK) : sm_not_implemented(MOD_TPL, "tpl_drop_table");
    }
    status_t tpl_hdl_ctor(int, rssid_t id, tpl_hdl_t **out) override;
    status_t tpl_scanhdl_ctor(int, rssid_t id, int, tpl_scanhdl_t **out) override;
    status_t idx_hdl_ctor(int, rssid_t id, int index_id, int, idx_hdl_t **out) override;
    status_t ix_scanhdl_ctor(int, rssid_t id, int index_id, int kind, std::int16_t count, const fldl_val_t *keys, int,
                             int, int, ix_scanhdl_t **out) override;
    status_t tid_hdl_ctor(tid_hdl_t **out) override {
        *out = new tid_hdl_t;
        return *out ? status_t(ST_OK) : status_t(SM_E_OUTOFMEMORY);
    }
    status_t create_index(rssid_t, rssid_t id, const keydesc_t *keys, const idxdesc_t *,
                          std::int16_t *index_id) override {
        if (tmp_store_t *temp = temp_of(id))
            return temp->create_index(id, keys, index_id);
        return sm_not_implemented(MOD_INDEX, "create_index");
    }
    status_t drop_index(rssid_t, rssid_t id, int index_id) override {
        if (tmp_store_t *temp = temp_of(id))
            return temp->drop_index(id, index_id);
        return sm_not_implemented(MOD_INDEX, "drop_index");
    }
    status_t rss_get_idxmethods(const int *kind, const char *method, int *length, unsigned char *buffer,
                                int *count) override;

  private:
    // A handle made without a manager reaches the temporary tables of the process's one.
    tmp_store_t *temp() const {
        sm_hdl_t *m = manager_ ? manager_ : sm_current();
        return m ? m->sm_temp_store() : nullptr;
    }
    // The store that holds temporary table id, or null.
    tmp_store_t *temp_of(rssid_t id) const {
        tmp_store_t *store = temp();
        return range_of(id) == ID_OTHER && store && store->holds(id) ? store : nullptr;
    }

    // Not owned: the manager has to outlive this handle. May be null, see temp().
    sm_hdl_t *manager_;
    // Working list of ix_scanhdl_ctor, shared by all its calls on this handle, so two threads must
    // not open index scans through one handle at the same time.
    sm_fields_t keys_;
};

// Temporary tables are made; a permanent table cannot be.
status_t rss_impl_t::tpl_add_table(rssid_t, int, int kind, const fld_list_t *columns, const char *name, int,
                                   rssid_t *id, const keydesc_t *keys, const fldl_val_t *, int) {
    // Bit 0 of kind marks a temporary table; the other bits don't affect this choice.
    bool temporary = kind & 1;
    if (temporary && temp())
        return temp()->create(columns, name, id, kind & SM_KIND_DISTINCT ? keys : nullptr);
    char text[80];
    // snprintf cuts a long table name to fit the 80 bytes, terminator included, and a null name
    // prints as empty.
    std::snprintf(text, sizeof text, "%s table %s not yet implemented", temporary ? "temporary" : "permanent",
                  name ? name : "");
    err_trace(MOD_TPL, "tpl_add_table", text);
    return ST_NOTIMPL;
}

status_t rss_impl_t::tpl_hdl_ctor(int, rssid_t id, tpl_hdl_t **out) {
    *out = nullptr;
    switch (range_of(id)) {
    case ID_SYSTEM: *out = sys_table_make(); return ST_OK;
    case ID_CLASS: *out = cls_table_make(); return ST_OK;
    default: break;
    }
    if (tmp_store_t *temp = temp_of(id)) {
        *out = temp->table_handle(id);
        return ST_OK;
    }
    // A storage id past the known ranges has no rows here: no handle, and the caller checks it.
    err_trace(MOD_TPL, "tpl_hdl_ctor", "not yet implemented");
    return ST_OK;
}

status_t rss_impl_t::tpl_scanhdl_ctor(int, rssid_t id, int, tpl_scanhdl_t **out) {
    *out = nullptr;
    switch (range_of(id)) {
    case ID_SYSTEM: *out = sys_scan_make(id.value()); return ST_OK;
    // The class scan reports a status of its own, which goes back unchanged; the system and
    // temporary branches answer ST_OK.
    case ID_CLASS: return cls_scan_make(id.value(), out);
    default: break;
    }
    if (tmp_store_t *temp = temp_of(id)) {
        *out = temp->scan_handle(id);
        return ST_OK;
    }
    // As in tpl_hdl_ctor, an unknown id gives ST_OK with a null handle, so the status alone
    // doesn't tell the caller that there is a scan.
    err_trace(MOD_TPL, "tpl_scanhdl_ctor", "not yet implemented");
    return ST_OK;
}

status_t rss_impl_t::idx_hdl_ctor(int, rssid_t id, int index_id, int, idx_hdl_t **out) {
    *out = nullptr;
    // Only system table ids up to SYS_INDEXES (3) have an index here. SYS_DBAUTH (4) or a class
    // table id such as 103 passes both tests and ends with ST_OK and a null handle.
    if (id.value() <= SYS_INDEXES) {
        *out = sys_index_make(id.value());
        return ST_OK;
    }
    if (tmp_store_t *temp = temp_of(id))
        return temp->index_handle(id, index_id, out);
    err_trace(MOD_INDEX, "idx_hdl_ctor", "not yet implemented");
    return ST_OK;
}

status_t rss_impl_t::ix_scanhdl_ctor(int, rssid_t id, int index_id, int kind, std::int16_t count,
                                     const fldl_val_t *keys, int, int, int, ix_scanhdl_t **out) {
    *out = nullptr;
    // Must come before the branches: both the system and the temporary scans take their keys from
    // keys_.
    fv_items(keys, &keys_);
    // A system index scan gets only the first key's value, or null when there are no keys; count
    // and any further keys are not passed to it.
    if (id.value() <= SYS_INDEXES)
        return sys_index_scan_make(id.value(), kind, keys_.empty() ? nullptr : keys_[0].value, out);
    if (tmp_store_t *temp = temp_of(id))
        return temp->index_scan(id, index_id, kind, count, keys_, out);
    err_trace(MOD_INDEX, "ix_scanhdl_ctor", "not yet implemented");
    return ST_OK;
}

// Answers one capability question, chosen by *kind, as bytes in buffer. On entry *length is the
// room in buffer. Only the first character of method is read, so it needs no terminator, and null
// counts as a method other than 'B'.
status_t rss_impl_t::rss_get_idxmethods(const int *kind, const char *method, int *length, unsigned char *buffer,
                                        int *count) {
    static const unsigned char btree_kinds[] = {0, 1, 2, 3, 4, 6, 7};
    const bool btree = method && *method == 'B';
    // Copies no more than fits but reports the full size: with n = 7 and *length = 4, four bytes
    // are written and *count is 7, which lets a caller notice the cut.
    auto answer = [&](const unsigned char *bytes, int n) {
        int fit = std::min(n, *length);
        std::memcpy(buffer, bytes, static_cast<std::size_t>(fit));
        *count = n;
    };
    // A yes or no takes four bytes with the answer in the first, the one sm_query_flag tests.
    auto flag = [&](bool on) {
        unsigned char bytes[4] = {static_cast<unsigned char>(on), 0, 0, 0};
        answer(bytes, 4);
    };
    switch (*kind) {
    // The list question: 'B' gets all seven entries of the table, any other method only the first.
    case 2:
        if (btree)
            answer(btree_kinds, sizeof btree_kinds);
        else
            answer(btree_kinds, 1);
        break;
    case 5:
    case 7:
    case 8: flag(true); break;
    // The only yes or no answer that depends on the method.
    case 6: flag(btree); break;
    case 0:
    case 1:
    case 3:
    case 4: flag(false); break;
    // An unknown kind still returns ST_OK but leaves buffer and *count untouched, so callers must
    // set both beforehand.
    default: break;
    }
    return ST_OK;
}

} // namespace

status_t rss_hdl_ctor(sm_hdl_t *manager, int, rss_hdl_t **out) {
    *out = new rss_impl_t(manager);
    return ST_OK;
}

// Base answer for handles that don't override it; sm_keyed_by_oid tells beforehand which tables
// have the object id key.
status_t tpl_hdl_t::tpl_fetch_key(rssid_t, std::int32_t, fldl_val_t *, tid_hdl_t *) {
    return sm_not_implemented(MOD_TPL, "tpl_fetch_key");
}

status_t tpl_hdl_t::tpl_next_key(rssid_t, std::int32_t, std::int32_t *) {
    return sm_not_implemented(MOD_TPL, "tpl_next_key");
}

// Judged by the id's range alone, without a catalog lookup: true doesn't prove that a table with
// this id exists.
bool sm_keyed_by_oid(rssid_t table) { return range_of(table) == ID_CLASS; }

status_t tpl_scanhdl_t::tpl_scan_fetch_rest(fldl_val_t *) { return sm_not_implemented(MOD_TPL, "tpl_scan_fetch_rest"); }

bool sm_rows_in_parts(rssid_t table) { return range_of(table) == ID_CLASS; }

bool sm_query_flag(rss_hdl_t *rss, char method, int kind) {
    // Zeroed so that a kind rss_get_idxmethods doesn't know reads as false.
    unsigned char buffer[10] = {};
    int length = sizeof buffer, count = 0;
    // Kinds 0 and 1 are asked without a method. For the others this points at a single character,
    // not a terminated string.
    const char *letter = kind > 1 ? &method : nullptr;
    if (rss->rss_get_idxmethods(&kind, letter, &length, buffer, &count) != ST_OK)
        return false;
    // Kind 2 returns a list, so its answer is whether the list has entries; its first byte is no
    // flag.
    return kind == 2 ? count >= 1 : buffer[0] == 1;
}

// Widens the bytes of the kind 2 answer into list, which needs room for seven entries with method
// 'B' and one otherwise. Any other kind, or a failed query, leaves *count at 0 and list unwritten.
void sm_query_list(rss_hdl_t *rss, char method, int kind, int *count, int *list) {
    unsigned char buffer[10] = {};
    int length = sizeof buffer, n = 0;
    const char *letter = kind > 1 ? &method : nullptr;
    *count = 0;
    if (kind != 2 || rss->rss_get_idxmethods(&kind, letter, &length, buffer, &n) != ST_OK)
        return;
    *count = n;
    for (int i = 0; i < n && i < length; ++i)
        list[i] = buffer[i];
}

// Unlike the table and index constructors above, this one reports the missing handle in its status
// too.
status_t fld_hdl_ctor(int, fld_hdl_t **out) {
    *out = nullptr;
    err_trace(MOD_TPL, "fld_hdl_ctor", "not yet implemented");
    return ST_NOTIMPL;
}
