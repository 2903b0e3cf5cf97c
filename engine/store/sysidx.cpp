// The built-in catalog indexes (on the table name of systables, syscolumns and sysindexes):
// the index handle and the index scan, which positions itself in the table catalog (the index
// list for sysindexes) by the key's name and delivers the rows of the system table scans.
//
//   sys_index_make        the index handle of a catalog table
//   sys_index_scan_make   an index scan of a search kind from a key name
#include "engine/store/store_impl.h"

#include "engine/runtime/values/data.h"

namespace {

constexpr const char *scan_tag = "index scan hdl ctor";

class sys_index_t final : public idx_hdl_t {
  public:
    explicit sys_index_t(int table) : table_(static_cast<std::uint16_t>(table)) {}
    void ix_set_options(int) override {}
    status_t ix_insert(const fldl_val_t *, const tid_hdl_t *) override {
        return sm_not_implemented(MOD_INDEX, "ix_insert");
    }
    status_t ix_append(const fldl_val_t *, const tid_hdl_t *) override {
        return sm_not_implemented(MOD_INDEX, "ix_append");
    }
    status_t ix_delete(const fldl_val_t *, const tid_hdl_t *) override {
        return sm_not_implemented(MOD_INDEX, "ix_delete");
    }
    status_t ix_getcostinfo(int, double *) override { return ST_NOTIMPL; }
    status_t ix_getkeysel(const fldl_val_t *, int, double *) override { return ST_NOTIMPL; }
    status_t ix_getnentries(int *) override { return ST_NOTIMPL; }

  private:
    std::uint16_t table_;
};

// Positioned at construction; every fetch delivers the current row, then advances by the
// fetch's search kind. The rows of [position, end) qualify.
class sys_index_scan_t final : public ix_scanhdl_t {
  public:
    explicit sys_index_scan_t(int table) : table_(table) {}
    status_t position(int kind, data_t *key);

    status_t ix_scan_fetch(int kind, const fldl_val_t *, fldl_val_t *fields, tid_hdl_t *tid) override;
    status_t ix_scan_lck_demote_row(int) override {
        // Catalog rows are read without row locks: nothing to demote or release.
        err_trace(MOD_INDEX, "ix_scan_lck_demote_row", "not yet implemented");
        return ST_OK;
    }
    status_t ix_scan_lck_unlock_row() override {
        err_trace(MOD_INDEX, "ix_scan_lck_unlock_row", "not yet implemented");
        return ST_OK;
    }

  private:
    int list_count() const;
    int column_count() const; // of the entry at the position (syscolumns)
    void advance(int kind);

    int table_;
    int position_ = 0;
    int column_ = 0;
    int end_ = 0;
    status_t state_ = ST_OK;
    sm_fields_t fields_;
};

// systblspaces has its one row; sysindexes walks the index list, the others the catalog.
int sys_index_scan_t::list_count() const {
    const MetadataManager *mm = MetadataManager::get();
    if (table_ == SYS_TBLSPACES)
        return 1;
    if (!mm)
        return 0;
    return table_ == SYS_INDEXES ? mm->index_count() : mm->table_count();
}

int sys_index_scan_t::column_count() const {
    const MetadataManager *mm = MetadataManager::get();
    if (!mm || position_ < 0 || position_ >= mm->table_count())
        return 0;
    return mm->tables[static_cast<std::size_t>(position_)].column_count;
}

// Kinds 0 to 2 start at the key's entry (1 and 2 at its insertion point when the name is
// absent), 3 and 4 end at or before it, 6 walks every entry, 7 reads the last one.
status_t sys_index_scan_t::position(int kind, data_t *key) {
    const MetadataManager *mm = MetadataManager::get();
    end_ = list_count();
    if (!sm_search_kind(kind)) {
        // Another search kind positions at the end: the scan delivers no rows.
        err_trace(MOD_INDEX, scan_tag, "not yet implemented");
        return ST_OK;
    }
    mm_list list = table_ == SYS_INDEXES ? MM_INDEXES : MM_TABLES;
    int found = 0;
    status_t looked = SM_END_OF_SCAN;
    if (table_ == SYS_TBLSPACES) {
        // its one row, whatever the key: the query's restriction decides
    } else if (kind <= 4) {
        std::u16string name;
        if (key) {
            status_t st = mm_key_text(key, &name);
            if (st != ST_OK)
                return st;
        }
        if (mm)
            looked = mm->lookup(list, name, &found);
        int at = looked == ST_OK ? found : -found; // the entry, or where it would be
        if (kind == 0 && looked != ST_OK)
            end_ = 0;
        else if (kind <= 2)
            position_ = at;
        else
            end_ = kind == 3 && looked == ST_OK ? at + 1 : at;
    } else if (kind == 7) {
        position_ = end_ - 1;
        if (table_ == SYS_COLUMNS)
            column_ = column_count() - 1;
    }
    if (position_ < 0 || position_ >= end_)
        state_ = SM_END_OF_INDEX;
    return ST_OK;
}

void sys_index_scan_t::advance(int kind) {
    state_ = SM_END_OF_INDEX;
    switch (kind) {
    case 0:
        if (table_ == SYS_COLUMNS && ++column_ < column_count())
            state_ = ST_OK;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
        if (table_ == SYS_COLUMNS) {
            if (++column_ >= column_count())
                ++position_, column_ = 0;
        } else {
            ++position_;
        }
        if (position_ < end_)
            state_ = ST_OK;
        break;
    case 7: break;
    default: err_trace(MOD_INDEX, scan_tag, "not yet implemented"); break;
    }
}

status_t sys_index_scan_t::ix_scan_fetch(int kind, const fldl_val_t *, fldl_val_t *fields, tid_hdl_t *tid) {
    if (state_ != ST_OK)
        return SM_END_OF_INDEX;
    sys_row_t row;
    if (!sys_row_at(table_, position_, column_, &row)) {
        state_ = SM_END_OF_INDEX; // the catalog went away under the scan
        return SM_END_OF_INDEX;
    }
    fv_items(fields, &fields_);
    status_t st = sys_fill_row(row, fields_);
    if (st != ST_OK)
        return st;
    if (tid)
        tid->set(table_, position_, column_, 0);
    advance(kind);
    return ST_OK;
}

} // namespace

idx_hdl_t *sys_index_make(int table) { return new sys_index_t(table); }

status_t sys_index_scan_make(int table, int kind, data_t *key, ix_scanhdl_t **out) {
    auto *scan = new sys_index_scan_t(table);
    *out = scan;
    return scan ? scan->position(kind, key) : status_t(ST_OK);
}
