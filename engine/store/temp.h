// The temporary tables of the table space "temp": sorts, INTO TEMP results, dynamic indexes,
// materialised join inputs and check-option tables, kept in memory by the storage manager.
//
//   tmp_store_t::create         a new table of the listed columns, under a storage id of its own
//                               (distinct on key columns when asked)
//   tmp_store_t::drop           drops a table (handles still open on it answer -20005)
//   tmp_store_t::holds          whether an id names one of the store's tables
//   tmp_store_t::clear          drops every table (the storage manager's shutdown)
//   tmp_store_t::table_handle, scan_handle   a table handle and a scan of a table
//   tmp_store_t::create_index, drop_index    "B" and "H" indexes on key columns
//   tmp_store_t::index_handle, index_scan    an index handle and an index scan
//
// A row is a copy of every value inserted (by column field number); its row id is (table id,
// row number, 0, 0) and stays its id through sorts. tpl_sort orders later scans stably by the
// key columns. An index keeps its entries in key order (ties in row order) and follows every
// insert, update and delete of the table; both methods answer every search kind of the index
// scans (0 =, 1 >, 2 >=, 3 <=, 4 <, 6 every entry, 7 the last entry) over the leading key
// columns that the key values give. A table distinct on key columns keeps the first row of the
// rows equal on them (while it finds repeats often enough to be worth the look); a new table
// takes over the emptied storage of one of the last ones that went.
#pragma once

#include "engine/store/store_impl.h"

#include <map>
#include <memory>

class tmp_table_t;
struct tmp_spare_t;

constexpr int SM_NO_COLUMN = -20006; // "Column not found/specified"
constexpr int SM_NO_INDEX = -20029;  // "Referenced index not found"

class tmp_store_t {
  public:
    tmp_store_t() = default;
    tmp_store_t(const tmp_store_t &) = delete;
    tmp_store_t &operator=(const tmp_store_t &) = delete;
    ~tmp_store_t();

    // The columns are the field numbers of columns (null: none); -20001 when every temporary
    // id is in use. With distinct keys, an insert whose key values equal those of a row
    // inserted before may add no row (its row id is then that row's): a reader that drops
    // such duplicates itself reads the same rows in fewer.
    status_t create(const fld_list_t *columns, const char *name, rssid_t *id, const keydesc_t *distinct = nullptr);
    status_t drop(rssid_t id); // -20005 for an id of no table
    bool holds(rssid_t id) const;
    void clear();
    int count() const { return static_cast<int>(tables_.size()); }

    // Null for an id of no table (or no memory).
    tpl_hdl_t *table_handle(rssid_t id);
    tpl_scanhdl_t *scan_handle(rssid_t id);
    // Indexes of a table, their ids 1, 2, ... in *index_id.
    status_t create_index(rssid_t id, const keydesc_t *keys, std::int16_t *index_id);
    status_t drop_index(rssid_t id, int index_id);
    status_t index_handle(rssid_t id, int index_id, idx_hdl_t **out);
    // The entries of the search kind from the first count key values (all of them when count
    // is 0 or more than they are); -20024 for kind 5 and the kinds above 7.
    status_t index_scan(rssid_t id, int index_id, int kind, int count, std::span<const sm_field_t> keys,
                        ix_scanhdl_t **out);

  private:
    std::shared_ptr<tmp_table_t> find(rssid_t id) const;

    std::map<int, std::shared_ptr<tmp_table_t>> tables_;
    int next_id_ = SM_FIRST_TEMP_ID;
    std::shared_ptr<tmp_spare_t> spare_; // the storage the tables that went leave to the next ones
};
