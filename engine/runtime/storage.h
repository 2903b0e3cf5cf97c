// The storage interface: the handles through which the engine reaches rows.
//
//   sm_hdl_ctor    the storage manager (attaches the document back end at its first creation)
//   sm_trans_ctor  the storage transaction object
//   rss_hdl_ctor   a record storage handle (the factory of table, scan, index and row-id handles)
//   fld_hdl_ctor   long-data field handles are not provided: -20024
//   sm_current, sm_set_current   the process's storage manager, through which every engine
//                  module reaches the temporary tables
//   sm_hdl_t       storage manager: prepare, shutdown, table-space ids, administration, users
//   sm_trans_t     storage transaction: every operation succeeds and changes nothing
//   rss_hdl_t      record storage handle
//   tpl_hdl_t      table handle: fetch by row id, writes, sort, cost questions, lock
//   tpl_scanhdl_t  table scan
//   idx_hdl_t      index handle: maintenance and cost questions
//   ix_scanhdl_t   index scan
//   fld_hdl_t      the field handle of a long value
//   sm_query_flag, sm_query_list   capability queries over rss_get_idxmethods
//   sm_keyed_by_oid  whether a table is read by its object id (tpl_hdl_t::tpl_fetch_key,
//                  tpl_next_key)
//   sm_rows_in_parts whether a scan reads a row's columns in two steps (tpl_scan_fetch_rest)
//   sm_proc_ctor, sm_proc_list     stored procedures: this back end has none
//
// Storage ids pick the implementation: 0..99 the synthesised catalog tables, 100..1499 the
// document's class tables (read only), 1500..32767 the temporary tables of the table space
// "temp" that tpl_add_table hands out (kept by the storage manager until tpl_drop_table or
// sm_shutdown). Every operation answers a status_t; results travel through out-parameters.
// Handles are made with the engine's allocation and deleted by their owner.
#pragma once

#include "engine/runtime/tid.h"

#include <cstdint>

// The platform's out-of-memory HRESULT, answered as a status by the factories that report it.
constexpr int SM_E_OUTOFMEMORY = static_cast<int>(0x8007000EU);

// Status codes of the storage layer.
constexpr int SM_END_OF_SCAN = -10002;  // a table scan is exhausted; a lookup found no entry
constexpr int SM_END_OF_INDEX = -10101; // an index scan is exhausted
constexpr int SM_NO_TABLE = -20005;     // "Table/View/Synonym not found"
constexpr int SM_NO_TEXT = 1113;        // a text that the process code page cannot carry
constexpr int SM_E_ATTACH = -20002;     // "Open database failed": the document cannot be opened

// Storage id ranges.
constexpr int SM_FIRST_CLASS_ID = 100;
constexpr int SM_FIRST_TEMP_ID = 1500;
constexpr int SM_LAST_TEMP_ID = 32767; // a row id's first field is a signed 16-bit value

class sm_hdl_t;
class sm_trans_t;
class rss_hdl_t;
class fld_hdl_t;
class tpl_hdl_t;
class tpl_scanhdl_t;
class idx_hdl_t;
class ix_scanhdl_t;
class fldl_val_t;
class fld_list_t;
class keydesc_t;
class tmp_store_t;
class bproc_t;
struct idxdesc_t;
struct qre_uid_t;

// The table figures of tpl_gettblinfo.
struct tpl_tblinfo_t {
    std::int32_t card;
    std::int32_t recsz;
    std::int32_t pagesz;
};

// ---- Factories ----

// Makes the storage manager with one user. The first one of the process creates the document
// back end and attaches it. When no document is to be had (no application runs and the open
// dialog was cancelled, or the application has none open) the catalogs stay empty and the
// manager is made; a document that cannot be opened or presented answers -20002, with the
// reason in sm_attach_failure (the caller deletes *out). The three texts are not read.
// E_OUTOFMEMORY (and *out null) when it cannot be allocated.
status_t sm_hdl_ctor(const char *database, const char *user, const char *password, sm_hdl_t **out);
// Why the last attach answered -20002: the loader's message (file and place) or the rule of
// the storage that the document breaks; empty after an attach that succeeded.
const char *sm_attach_failure();
// The transaction object; always 0 (a failed allocation leaves *out null).
status_t sm_trans_ctor(sm_hdl_t *manager, sm_trans_t **out);
// A record storage handle over the manager (its temporary tables; without a manager those of
// the current one at each use); the context word is not read. Always 0; a failed allocation
// leaves *out null.
status_t rss_hdl_ctor(sm_hdl_t *manager, int context, rss_hdl_t **out);
// Long-data field handles are not provided: traces "not yet implemented", answers -20024.
status_t fld_hdl_ctor(int column, fld_hdl_t **out);

// The stored procedure of a name that is not built in: none is made, -20024. The list of stored
// procedures: 0, and *count (the candidates' room on entry) becomes 0.
status_t sm_proc_ctor(const char *owner, const char *name, bproc_t **out);
status_t sm_proc_list(void *candidates, int *count);

// The storage manager of the process (the engine's start-up makes it, a disconnect drops it),
// or null. sm_set_current answers the one it replaces and does not delete it.
sm_hdl_t *sm_current();
sm_hdl_t *sm_set_current(sm_hdl_t *manager);

// ---- Storage manager ----

class sm_hdl_t : public eng_obj_t {
  public:
    virtual ~sm_hdl_t() {}
    // Before each engine request that asks for it; 0.
    virtual status_t sm_prepare() = 0;
    // Releases the back end and drops every temporary table; 0. Called once, by the last user.
    virtual status_t sm_shutdown() = 0;
    // The id of the table space of that name ("temp" and every other: 0); 0.
    virtual status_t sm_get_id(const char *name, int *id) = 0;
    // Storage administration is not provided: -20024.
    virtual status_t sm_admin(int request, void *parameters) = 0;

    // Users: a connection that shares the manager adds itself; a disconnect drops itself and,
    // when no user is left, shuts the manager down and deletes it.
    virtual int sm_add_user() = 0;  // the count after adding
    virtual int sm_drop_user() = 0; // the count left
    virtual int sm_users() const = 0;
    // The temporary tables kept by this manager.
    virtual tmp_store_t *sm_temp_store() = 0;
};

// ---- Storage transaction ----

class sm_trans_t : public eng_obj_t {
  public:
    virtual ~sm_trans_t() {}
    virtual status_t tr_begin(const char *user, int word, int isolation, const qre_uid_t *id) = 0;
    virtual status_t tr_commit() = 0;
    virtual status_t tr_abort() = 0;
    virtual status_t tr_stmt_begin(int subcode) = 0;
    virtual status_t tr_stmt_undo() = 0;
    virtual status_t tr_set_isolation(int level, int word) = 0;
    virtual int tr_get_isolation() = 0;
    virtual status_t tr_stmt_stamp(int *stamp, int word) = 0;
    virtual void tr_hook(int *word) = 0; // writes nothing
};

// ---- Record storage handle ----

// A kind bit of tpl_add_table: the temporary table's reader drops rows equal on its keys.
constexpr int SM_KIND_DISTINCT = 0x100;

class rss_hdl_t : public eng_obj_t {
  public:
    virtual ~rss_hdl_t() {}
    // A table. With bit 0 of kind set, a temporary table of columns (key values are not read):
    // 0 and its storage id in *id; with SM_KIND_DISTINCT as well, one that may keep only the
    // first of the rows equal on the key columns of keys. A permanent table cannot be created:
    // -20024.
    virtual status_t tpl_add_table(rssid_t space, int pctfree, int kind, const fld_list_t *columns, const char *name,
                                   int word, rssid_t *id, const keydesc_t *keys, const fldl_val_t *key_values,
                                   int word2) = 0;
    virtual status_t tpl_alter_table(rssid_t id, rssid_t table_id, int operation, int columns, const char *name,
                                     const fld_list_t *items) = 0;
    // Drops the temporary table id (second is the null id of the caller's pair); 0. Other
    // tables cannot be dropped: -20024.
    virtual status_t tpl_drop_table(rssid_t second, rssid_t id) = 0;
    // Whether tpl_drop_table would drop the table: 0, or its refusal, asked before anything
    // else of the table (its catalog rows) changes.
    virtual status_t tpl_can_drop(rssid_t) { return ST_OK; }
    // A table handle (*out null for an id that no table can have; the answer is then 0).
    virtual status_t tpl_hdl_ctor(int context, rssid_t id, tpl_hdl_t **out) = 0;
    // A scan from the first row; the scan's own status (-20005 for a table that cannot be
    // opened, *out then still set and delivering no row).
    virtual status_t tpl_scanhdl_ctor(int context, rssid_t id, int lock, tpl_scanhdl_t **out) = 0;
    // An index handle: the catalog indexes of ids 0..3, and the indexes of temporary tables.
    virtual status_t idx_hdl_ctor(int context, rssid_t id, int index_id, int word, idx_hdl_t **out) = 0;
    // An index scan of search kind (0 =, 1 >, 2 >=, 3 <=, 4 <, 6 every entry, 7 the last
    // entry) positioned by the first count key values.
    virtual status_t ix_scanhdl_ctor(int context, rssid_t id, int index_id, int kind, std::int16_t count,
                                     const fldl_val_t *keys, int flag, int word, int lock, ix_scanhdl_t **out) = 0;
    // A new row id with all fields 0; E_OUTOFMEMORY when it cannot be allocated.
    virtual status_t tid_hdl_ctor(tid_hdl_t **out) = 0;
    // An index of temporary table id on the key columns of keys (method keys->kind(), "H" or
    // "B"), filled from the table's rows; its id in *index_id. Others: -20024.
    virtual status_t create_index(rssid_t segment, rssid_t id, const keydesc_t *keys, const idxdesc_t *descriptor,
                                  std::int16_t *index_id) = 0;
    virtual status_t drop_index(rssid_t segment, rssid_t id, int index_id) = 0;
    // Capabilities of an index method (see sm_query_flag).
    virtual status_t rss_get_idxmethods(const int *kind, const char *method, int *length, unsigned char *buffer,
                                        int *count) = 0;
};

bool sm_query_flag(rss_hdl_t *rss, char method, int kind);
// Whether the table's column 0 is its key, which tpl_fetch_key reads a row by: the object id of
// the document's class tables.
bool sm_keyed_by_oid(rssid_t table);
// Whether a scan of the table reads each column of a row when asked for it, so that a caller may
// fetch some columns of a row and the others later (tpl_scan_fetch_rest).
bool sm_rows_in_parts(rssid_t table);
void sm_query_list(rss_hdl_t *rss, char method, int kind, int *count, int *list);

// ---- Tables, scans, indexes ----

// Column lists (fldl_val_t) pair a column number with the value object to fill or to read.
// Writes answer -20024 on document and catalog tables.
class tpl_hdl_t : public eng_obj_t {
  public:
    virtual ~tpl_hdl_t() {}
    // Adds a row; its row id in *tid when given.
    virtual status_t tpl_insert(const fldl_val_t *values, const tid_hdl_t *null_tid, tid_hdl_t *tid) = 0;
    virtual status_t tpl_delete(const tid_hdl_t *tid) = 0;
    virtual status_t tpl_update(const tid_hdl_t *tid, const fldl_val_t *values) = 0;
    // Fills the listed columns of the row the row id names; -10002 when there is none.
    virtual status_t tpl_fetch(const tid_hdl_t *tid, int lock, fldl_val_t *fields) = 0;
    // Of a table whose column 0 is its key (sm_keyed_by_oid): fills the listed columns of the
    // row whose column 0 holds key and sets its row id; -10002 when there is none.
    virtual status_t tpl_fetch_key(rssid_t table, std::int32_t key, fldl_val_t *fields, tid_hdl_t *tid);
    // Of such a table: the smallest key at or above from that a row holds; -10002 when none.
    virtual status_t tpl_next_key(rssid_t table, std::int32_t from, std::int32_t *key);
    // Orders the rows for later scans by the key columns of keys (stable).
    virtual status_t tpl_sort(const keydesc_t *keys, const fldl_val_t *key_values) = 0;
    // Cost questions: -20024 (the cost model then uses its own figures).
    virtual status_t tpl_getsortcost(int rows, const keydesc_t *keys, double *cost) = 0;
    virtual status_t tpl_getcostinfo(int kind, int *figure) = 0;
    // 0 without writing *selectivity.
    virtual status_t tpl_getcolsel(int column, const fldl_val_t *values, int code, double *selectivity) = 0;
    virtual status_t tpl_gettblinfo(tpl_tblinfo_t *info) = 0;
    virtual status_t lock_table(int mode, int flag) = 0; // 0
};

class tpl_scanhdl_t : public eng_obj_t {
  public:
    virtual ~tpl_scanhdl_t() {}
    // Fills the listed columns of the next row and its id; -10002 when the scan is exhausted.
    virtual status_t tpl_scan_fetch(fldl_val_t *fields, tid_hdl_t *tid) = 0;
    // Of a table whose rows are read in parts (sm_rows_in_parts): fills further columns of the
    // row the last fetch read, of one of at most two lists, each the same on every row.
    virtual status_t tpl_scan_fetch_rest(fldl_val_t *fields);
    virtual status_t tpl_scan_lck_demote_row(int mode) = 0; // 0
    virtual status_t tpl_scan_lck_unlock_row() = 0;         // 0
};

class idx_hdl_t : public eng_obj_t {
  public:
    virtual ~idx_hdl_t() {}
    virtual void ix_set_options(int options) = 0; // nothing
    virtual status_t ix_insert(const fldl_val_t *keys, const tid_hdl_t *tid) = 0;
    virtual status_t ix_append(const fldl_val_t *keys, const tid_hdl_t *tid) = 0;
    virtual status_t ix_delete(const fldl_val_t *keys, const tid_hdl_t *tid) = 0;
    virtual status_t ix_getcostinfo(int kind, double *figure) = 0;                            // -20024
    virtual status_t ix_getkeysel(const fldl_val_t *keys, int kind, double *selectivity) = 0; // -20024
    virtual status_t ix_getnentries(int *count) = 0;                                          // -20024
};

class ix_scanhdl_t : public eng_obj_t {
  public:
    virtual ~ix_scanhdl_t() {}
    // Fills the listed columns of the next entry's row and its id; -10101 past the end.
    virtual status_t ix_scan_fetch(int kind, const fldl_val_t *keys, fldl_val_t *fields, tid_hdl_t *tid) = 0;
    // Positions the scan anew, as a new scan of index index_id of table id with these arguments
    // of ix_scanhdl_ctor would be; false when it cannot (the caller then makes a new scan).
    virtual bool ix_scan_reposition(rssid_t, int, int, std::int16_t, const fldl_val_t *) { return false; }
    virtual status_t ix_scan_lck_demote_row(int mode) = 0; // 0
    virtual status_t ix_scan_lck_unlock_row() = 0;         // 0
};

class fld_hdl_t : public eng_obj_t {
  public:
    virtual ~fld_hdl_t() {}
    virtual status_t fld_assign(const fld_hdl_t &other) = 0;
    virtual status_t fld_get_locator(char *text, int length) = 0;
    virtual status_t fld_set_locator(int host_type, const char *text, int length) = 0;
    virtual status_t fld_read(void *buffer, std::int16_t *length, std::int16_t offset) = 0;
    virtual status_t fld_write(const void *buffer, std::int16_t *length, std::int16_t offset) = 0;
};
