// What the executor's query-tree nodes and statements share.
//
//   xec_rss           a table entry's record-store handle, made when missing
//   xec_tpl           a table entry's table handle, made when missing
//   xec_tid           a row-id object, made through a record-store handle when missing
//   xec_lock_rows     whether a scan of a table asks the storage layer for locks for change
//   xec_tracing       the executor trace (dbg_exec, and dbg_internal inside internal runs)
//   xec_elem_expr     the expression of a projection element, resolving the element
//   xec_list_exprs    the expressions of a list of projection elements
//   xec_column_value  the value object of a column reference, made from its type when missing
//   xec_temp_space    the context word of the table space "temp" into an entry
//   xec_temp_name     a unique "TEMPXXXXXX" table name
//   xec_sortlists     the four number lists of get_sortlist, and their release
//   xec_in_use        the record a temporary-table entry works on (its segment copy when kept)
//   xec_ttbl_create   a new temporary table for a table record, with its handles
//   xec_ttbl_drop     drops the temporary table a record made
//   xec_ttbl_fields   the field numbers of a keyed temporary table's columns
//   xec_ttbl_columns  a temporary table's column descriptions from its field-value list
//   xec_ttbl_sources  the values a temporary table's rows are inserted from
//   xec_rowid_tables  per output column the table whose row id it carries
//   xec_restore_rowids  puts those row ids back into the context after a fetch
//   xec_join_reads    whether a join reads one of its own columns through its keys or predicates
//
// A handle creation that answers success without an object counts as a failure: -20001 for a
// record-store handle or a row id, -20005 for a table handle. Every routine answers the
// storage layer's status and leaves the reporting (Xec_err) to its caller.
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/dict/sqllist.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/qexp.h"

#include <cstdint>
#include <vector>

class fld_list_t;
class fldl_val_t;
class keydesc_t;
class qt_join_t;

constexpr int XEC_ROWID_COLUMN = 501; // the row-id pseudo column
constexpr int XEC_OID_COLUMN = 0;     // a class table's object id, which its row id carries
constexpr int XEC_NAME_TRIES = 26 * 26 * 26;

status_t xec_rss(tblinfo_t *t);
// By the run-time storage id, or the storage id while the scan has not set that.
status_t xec_make_tpl(tblinfo_t *t);
status_t xec_make_tid(rss_hdl_t *rss, tid_hdl_t *&tid);
// Tested in line: every opening of a scan asks for both.
inline status_t xec_tpl(tblinfo_t *t) { return t->tplhdl ? status_t(ST_OK) : xec_make_tpl(t); }
inline status_t xec_tid(rss_hdl_t *rss, tid_hdl_t *&tid) { return tid ? status_t(ST_OK) : xec_make_tid(rss, tid); }

// Under a delete, under a select for update, and under an update for the update's target (table
// number 0, also through the chain of views it was merged from).
bool xec_lock_rows(const tblinfo_t *t);

// The executor trace: letter 4 of VOZEVEZIZ as the current level has it (letter 3 too inside
// the engine's own statements).
inline bool xec_tracing() {
    const std::uint8_t letters = xec_trace_letters();
    return (letters & 8) && (ssm_internal_depth == 0 || (letters & 4));
}
// Whether the current level's letters are known and leave the row trace off: one load, without
// the environment read that xec_tracing may take.
inline bool xec_untraced_now() { return xec_trace_now.level && !(xec_trace_now.letters & 8); }

etree_t *xec_elem_expr(qexpinfo_t *ctx, pe_item_t *e);
// The items of list in order, as T; none for a null list.
template <class T>
std::vector<T *> xec_items(const ptr_list_t *list) {
    std::vector<T *> out;
    if (!list)
        return out;
    pl_iter_t it(*list);
    while (auto *e = static_cast<T *>(it.next()))
        out.push_back(e);
    return out;
}
// One per element in list order; null (reported with tag) for an element without expression.
std::vector<etree_t *> xec_list_exprs(qexpinfo_t *ctx, sql_pelist *list, const char *tag);
// The front end gives every column reference it checks a value object; a column reference made
// without one gets a value of its declared type (the row-id type for column 501). Null for an
// expression that is not a column reference.
data_t *xec_column_value(etree_t *colref);

status_t xec_temp_space(tblinfo_t *t);
// Writes "TEMP" and six characters that no other name of this process has had into name (33
// characters); "/" never appears in it.
void xec_temp_name(char *name);

struct xec_sortlists_t {
    xec_sortlists_t();
    ~xec_sortlists_t();
    xec_sortlists_t(const xec_sortlists_t &) = delete;
    xec_sortlists_t &operator=(const xec_sortlists_t &) = delete;
    ptr_list_t *cols, *dirs, *tblnos, *colids;
};

tblinfo_t *xec_in_use(tblinfo_t *t);

// A new temporary table of kind with the columns (key description and values passed on) for the
// record: a fresh "TEMP" name in the table space "temp", the table's handle and the record's
// current and null row ids. A table the record made before is dropped first. Failures of the
// storage layer are reported through Xec_err.
status_t xec_ttbl_create(tblinfo_t *rec, int kind, const fld_list_t *columns, const keydesc_t *keys,
                         const fldl_val_t *key_values);
// Places the record in the temporary table space; a failure to find it is reported through
// Xec_err.
status_t xec_ttbl_space(tblinfo_t *rec);
// Drops the table the record made (and its indexes); the record is neither created nor filled
// then and holds no table or scan handle.
status_t xec_ttbl_drop(tblinfo_t *rec);

// Temporary tables of the sort and dynamic-index nodes: the output column at the position of key
// k is field k (a repeated position keeps its first key), the other columns follow in output
// order. keys holds positions; one out of range is passed over.
std::vector<int> xec_ttbl_fields(const std::vector<int> &keys, int ncols);
// A new column list (engine heap): per item its field number, length, type, precision and
// scale; null after "No mem !".
fld_list_t *xec_ttbl_columns(const fldl_val_t *fvlist, const char *tag);
// Sets the parameters of the output columns cols (over node's child, fields their field
// numbers) and, the first time, makes the value list of the node's temporary table (fvlist, one
// value per column with a value object) and its column list (fldlist).
status_t xec_ttbl_bind(qtree_t *node, qexpinfo_t *ctx, std::uint8_t mode, SQLDA *in, const std::vector<etree_t *> &cols,
                       const std::vector<int> &fields, fldl_val_t *&fvlist, fld_list_t *&fldlist, const char *tag);
// Fills from with the fields of fvlist, each with the value its row is inserted from: the child
// value that an output column referring to one of its own type reads in place (its execute would
// only copy it over), else the output column's own; computed gets the columns left to execute
// per row. from has room for fvlist's items.
status_t xec_ttbl_sources(const fldl_val_t *fvlist, const std::vector<etree_t *> &cols, fldl_val_t &from,
                          std::vector<etree_t *> &computed);
// An engine-heap block: a count, then per output column the number of the table whose row id
// the column carries (tid_tblnum over child), or -1; null when no column carries one.
std::int16_t *xec_rowid_tables(qexpinfo_t *ctx, const std::vector<etree_t *> &outputs, qtree_t *child, const char *tag);
// Whether a join itself reads its column k (its left child's columns first), as reads answers for
// each of its key chains (by its head) and predicates. Asked after the join's init.
bool xec_join_reads(qt_join_t &j, qexpinfo_t *ctx, bool (*reads)(etree_t *x, int k), int k);
// After a fetch from the table of entry ttblno (record rec): the row ids that the node's output
// columns carry, and rec's current row id as entry ttblno's.
status_t xec_restore_rowids(const std::int16_t *tables, qexpinfo_t *ctx, qtree_t *node, tblinfo_t *rec, int ttblno);
