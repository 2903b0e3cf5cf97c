// Inside the storage layer: the column lists as the implementations read them, and the makers
// of the handles that the record storage handle picks by storage id.
//
//   sm_field_t, sm_fields_t   (column number, value object) pairs of a column-value list
//   fv_items                  the pairs of a fldl_val_t
//   sys_*                     synthesised catalog tables: scans, table handle, row synthesis,
//                             index handle and index scans (ids 0..99)
//   cls_*                     document class tables: scans and table handle (ids 100..1499)
//   sm_not_implemented        the trace and answer of an operation this back end does not do
//   sm_search_kind            the index search kinds the back ends answer
#pragma once

#include "engine/store/metadata.h"
#include "engine/runtime/storage.h"

#include <span>
#include <vector>

class data_t;

struct sm_field_t {
    int column;
    data_t *value;
};
using sm_fields_t = std::vector<sm_field_t>;

// Replaces *out by the items of list in order (none for a null list).
void fv_items(const fldl_val_t *list, sm_fields_t *out);

// Traces "not yet implemented" under tag and answers -20024.
status_t sm_not_implemented(int module, const char *tag);

// The index search kinds a back end answers: 0 to 4, 6 and 7 (none answers 5).
inline bool sm_search_kind(int kind) { return kind >= 0 && kind <= 7 && kind != 5; }

// The operations shared by the read-only tables (catalog and document): writes and sorts answer
// -20024, the cost questions -20024, the column selectivity 0 without an answer, the lock 0.
class ro_table_t : public tpl_hdl_t {
  public:
    explicit ro_table_t(int module) : module_(module) {}
    status_t tpl_insert(const fldl_val_t *, const tid_hdl_t *, tid_hdl_t *) override;
    status_t tpl_delete(const tid_hdl_t *) override;
    status_t tpl_update(const tid_hdl_t *, const fldl_val_t *) override;
    status_t tpl_sort(const keydesc_t *, const fldl_val_t *) override;
    status_t tpl_getsortcost(int, const keydesc_t *, double *) override;
    status_t tpl_getcostinfo(int, int *) override;
    status_t tpl_getcolsel(int, const fldl_val_t *, int, double *) override;
    status_t tpl_gettblinfo(tpl_tblinfo_t *) override;

  protected:
    int module_;
    sm_fields_t fields_; // the caller's column list, read anew by every fetch
};

// ---- Synthesised catalog tables ----

// The current row of a system table: its entry (a table catalog entry, or an index entry for
// sysindexes; neither for systblspaces, syscalctable and sysdatatypes), for syscolumns the
// column position, and its position.
struct sys_row_t {
    int table;
    const mm_table_t *entry;
    const mm_index_t *index;
    int column;
    int position;
};

// Fills every item whose column the table defines; the first failing value ends it.
status_t sys_fill_row(const sys_row_t &row, std::span<const sm_field_t> fields);
// The row at (position, column) of table, false when there is none.
bool sys_row_at(int table, int position, int column, sys_row_t *row);

tpl_scanhdl_t *sys_scan_make(int table);
tpl_hdl_t *sys_table_make();
idx_hdl_t *sys_index_make(int table);
// *out made whenever memory allows; the answer is the positioning status.
status_t sys_index_scan_make(int table, int kind, data_t *key, ix_scanhdl_t **out);

// ---- Document class tables ----

// *out made whenever memory allows; the answer is the opening status (-20005 when the table
// or its extent is missing: the scan then delivers no row).
status_t cls_scan_make(int table_id, tpl_scanhdl_t **out);
tpl_hdl_t *cls_table_make();
