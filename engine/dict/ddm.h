// The dictionary manager: tables, columns and indexes by name, from built-in descriptors, from
// three caches or from the catalog through catalog statements; and the single-fact lookups.
//
//   ddm_mgrinit          start-up: statement tables, caches, catalog version
//   ddm_reset_caches     empty the three caches under the current catalog version
//   ddm_set_stmtuid      the request's catalog version (from the statement manager)
//   ddm_cache_stale      whether the caches were filled under another catalog version
//   ddm_is_systbl        a table of the system schema whose name begins "sys"
//   ddm_get_tblid        fill a table descriptor for its owner and table name
//   ddm_get_flds         the column list of a table, in column-id order
//   ddm_get_fldid        one column into a column descriptor
//   ddm_rtrv_idx         the index-column records of a table, by index id and key position
//   ddm_get_idxdesc      the same as summaries in the caller's array
//   ddm_opt_getallidx    the best index led by a column, for the optimizer
//   ddm_opt_getidx       an index by id, with all its key columns
//   ddm_idx_pref         preference of an index method and type (lower is better)
//   idxinfo_copy         assignment of an optimizer's index record
//   ddm_get_rssid        the rssid of a table id
//   ddm_get_tmp_tsid     the temporary table space id
//   ddm_get_viewid       the largest view id of the catalog
//   ddm_get_indexid      the id and table of a named index (DROP INDEX)
//   ddm_get_colstat      whether a column exists
//   ddm_chk_nullcol      whether a column holds any non-null value
//   ddm_get_qspec_len, ddm_get_qspec   a view's stored text: its room, then the text
//   ddm_search_prvsyn, ddm_search_pubsyn, ddm_get_syninfo   synonyms: private, public, either
//   ddm_get_userlink, ddm_get_publink, ddm_get_dblink       database links
//   ddm_chk_constraint   the kind and index of a named constraint
//   ddm_chk_dropidxperms whether a constraint uses an index that is to be dropped
//   psr_get_keycols      the key columns of a constraint, in key order
//   ddm_updt_tblstatus   the status of the tables that waited for a table now created
//   ddm_cnst_idx         the index that enforces a constraint
//   ddm_updt_systbl_pkey, _ckey, _fkey, _check   the constraint flags of a table's systables row
//   ddm_chk_refrec       whether a foreign key refers to a key of a table
//   ddm_chk_references   whether any foreign key refers to a table
//   ddm_get_inschkclause, ddm_get_updchkclause   a table's check clauses as one predicate text
//   ddm_get_insfrncnstrs, ddm_get_updfrncnstrs   foreign keys of a table with the keys they use
//   ddm_get_updprmcnstrs, ddm_get_delprmcnstrs   keys of a table with the foreign keys using them
//   ddm_free_cnstrlist   releases a constraint list of those four
//   ddm_ins_cnstrs       stores all constraints of a table in the constraint tables
//   ddm_ins_tblcnstr, ddm_ins_keycol, ddm_ins_refcnstr, ddm_ins_chkclause, ddm_ins_chkcol,
//   ddm_updt_refcnstr    the row writers, one catalog statement a row
//   ddm_del_refcnstrs, ddm_del_keycols, ddm_del_tblcnstrs, ddm_del_chkcnstrs, ddm_del_chkcols,
//   ddm_del_refkeys      the deletes of a table's constraint rows
//   ddm_del_cnstr_ref, ddm_del_cnstr_keycols, ddm_del_cnstr_row, ddm_del_cnstr_chk,
//   ddm_del_cnstr_chkcols   the deletes of one constraint's rows
//   ddm_crt_cnstidx, ddm_drop_cnstidx   a key constraint's index, made and dropped through SQL
//   ddm_quoted           a name as a delimited identifier for a text built at run time
//   sqlproc_ctor         the built-in catalog procedure object of a name (sqlproc.h)
//   ddm_proccol_t, ddm_get_procinfo   a procedure's parameter and result columns, in order
//   ddm_get_baseproc     those of sqlproc and sqlprocedurecols, from their procedure objects
//   ddm_get_builtinproc  those of any other procedure, through calls of the two
//
// Status goes to the first argument: 0, or a negative code. Not found: -20005 table, -20006
// column, -20029 index, -20095 link. Every failed allocation ends the lookup with -20001; an
// internal limit that would be passed (500 columns, 100 index-column records, a caller's array)
// ends it with -20000. Answers that point into a cache entry or a work array stay valid until
// the next dictionary call: callers copy what they keep. Names are compared exactly.
#pragma once

#include "engine/dict/ddm_types.h"

#include <cstdint>

class bproc_t;
class idxinfo_t;

constexpr int ST_TBL_NOTFOUND = -20005;   // "Table/View/Synonym not found"
constexpr int ST_COL_NOTFOUND = -20006;   // "Column not found/specified"
constexpr int ST_IDX_NOTFOUND = -20029;   // "Referenced index not found"
constexpr int ST_VALUE_NOTNULL = -20046;  // "Field value not null for some tuples"
constexpr int ST_LINK_NOTFOUND = -20095;  // "Database link not found"
constexpr int ST_LINK_TARGET = -20096;    // "Connect String not specified/incorrect."
constexpr int ST_NOPRIV = -20121;         // the table is visible, the privilege is missing
constexpr int ST_PROC_NOTFOUND = -20122;  // "procedure not found"
constexpr int ST_KEY_REFERENCED = -20115; // a foreign key refers to the key

constexpr int DDM_MAXCOLS = 500;    // columns of one table
constexpr int DDM_MAXIDXCOLS = 100; // index-column records of one table
constexpr int DDM_PIECE = 239;      // characters of one stored view-text piece
constexpr int DDM_MAXPIECES = 42;   // pieces of one view text

// Default kinds of a column.
enum ddm_dflt_kind : std::int32_t {
    DDM_DFLT_NONE = 0,
    DDM_DFLT_LITERAL = 1,
    DDM_DFLT_USER = 2,
    DDM_DFLT_SYSDATE = 4,
    DDM_DFLT_SYSTIME = 5,
    DDM_DFLT_SYSTIMESTAMP = 6,
    DDM_DFLT_UID = 7,
};

// One column of a column list.
struct ddm_col_t {
    char name[DDM_NAME];
    char tyname[DDM_NAME]; // syscolumns.coltype as stored
    std::int32_t width;
    std::int32_t scale;
    std::uint8_t notnull; // 1 unless nullflag is "Y"
    std::int16_t colid;
    std::int32_t dkind; // ddm_dflt_kind
    char *dflt;         // the literal of kind 1 (owned by the record), else null
};

// One key column of an index; an index of k key columns has k records.
struct ddm_idxcol_t {
    char idxowner[DDM_NAME];
    char idxname[DDM_NAME];
    char colname[DDM_NAME];
    char type[2], order[2], compress[2], method[2]; // one-character codes and a terminator
    std::int16_t keypos;                            // 0 for the first key column
    std::int16_t segid;
    std::int16_t tblid;
    std::int16_t idxid;
    std::int16_t colid;
    std::int32_t dtype; // type id of the column's type name
    std::int32_t width;
    std::int16_t scale;
};

// An index summary of ddm_get_idxdesc.
struct ddm_idxsum_t {
    std::int16_t segid, idxid, keypos, colid;
    std::int32_t dtype, width;
    std::int16_t scale;
};

// ---- Dictionary manager ----

void ddm_mgrinit(status_t &st);
void ddm_reset_caches();
void ddm_set_stmtuid(const qre_uid_t &version);
bool ddm_cache_stale();
void ddm_is_systbl(status_t &st, const char *owner, const char *tblname, std::uint8_t &is_sys);

// A descriptor with the remote flag set answers 0 at once. Lock: 1 for a shared lock.
void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int lock);
void ddm_get_flds(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_col_t **&cols,
                  int &count);
void ddm_get_fldid(status_t &st, const char *owner, const char *tblname, const dblink_t *link, fldinfo_t *fld);
void ddm_rtrv_idx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_idxcol_t **&recs,
                  int &count);
// capacity: the number of elements of the caller's array; more records than that: -20000.
void ddm_get_idxdesc(status_t &st, const char *owner, const char *tblname, const dblink_t *link, ddm_idxsum_t *out,
                     int capacity, int &count);
// -1 when no index of the table is led by the column (or the table has none).
void ddm_opt_getallidx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, const char *colname,
                       idxinfo_t *idx);
void ddm_opt_getidx(status_t &st, const char *owner, const char *tblname, const dblink_t *link, int idxid,
                    idxinfo_t *idx);
int ddm_idx_pref(const char *method, const char *type, std::int32_t rflag);
// Assignment of index records: every field but the heap flag, the key arrays made afresh for
// the target from its own allocator. The owned index handle stays with the source (the target's
// becomes null). -20001 when the key arrays cannot be had; nothing for a self-assignment.
status_t idxinfo_copy(idxinfo_t *to, const idxinfo_t *from);
void ddm_get_rssid(status_t &st, std::uint16_t tblid, std::int32_t &rssid);
void ddm_get_tmp_tsid(status_t &st, std::uint16_t &tsid);
void ddm_get_viewid(status_t &st, std::int32_t &viewid);

// ---- Catalog lookups ----

void ddm_get_indexid(status_t &st, const char *owner, idxdesc_t *idx);
void ddm_get_colstat(status_t &st, const char *owner, const char *tblname, const char *colname);
// 0 when no row has a value in the column, -20046 when one has. Names that are not plain
// identifiers are refused with -20006 before any text is built from them.
void ddm_chk_nullcol(status_t &st, const char *owner, const char *tblname, const char *colname);
// The room a view's text needs: its number of pieces times 240.
void ddm_get_qspec_len(status_t &st, const char *owner, const char *view, std::int32_t &len);
// The pieces in order into text (size bytes with the terminator); an empty text when the view
// has none. A text that does not fit size, or of more than 42 pieces, answers -20000.
void ddm_get_qspec(status_t &st, const char *owner, const char *view, char *text, int size);
void ddm_search_prvsyn(status_t &st, tblinfo_t *tbl);
void ddm_search_pubsyn(status_t &st, tblinfo_t *tbl);
void ddm_get_syninfo(status_t &st, tblinfo_t *tbl);
void ddm_get_userlink(status_t &st, const char *owner, const char *linkname, dblink_t *link);
void ddm_get_publink(status_t &st, const char *linkname, dblink_t *link);
void ddm_get_dblink(status_t &st, const char *owner, const char *linkname, dblink_t *link);
// found 0 and status 0 when the table has no constraint of that name.
void ddm_chk_constraint(status_t &st, const char *owner, const char *tblname, const char *cnstname, altinfo_t *item,
                        std::uint8_t &found);
// -20121 when a constraint uses the index, 0 when it may be dropped.
void ddm_chk_dropidxperms(status_t &st, const char *owner, const char *idxname);

// The column names of the constraint's key, in key order: a new list (operator new, ownership
// 2) whose nodes and column descriptors come from operator new too. No key column: -20000.
void psr_get_keycols(status_t &st, const char *owner, const char *tblname, const char *cnstname, ptr_list_t **cols);
void ddm_updt_tblstatus(status_t &st, const char *owner, const char *tblname);
// The index name into idxname (33 characters); no such constraint leaves it as it was.
void ddm_cnst_idx(status_t &st, const char *owner, const char *tblname, const char *cnstname, char *idxname);
// flag "Y" or "N"; the last three clear a flag only when no constraint of the kind is left.
void ddm_updt_systbl_pkey(status_t &st, const char *owner, const char *tblname, char flag);
void ddm_updt_systbl_ckey(status_t &st, const char *owner, const char *tblname, char flag);
void ddm_updt_systbl_fkey(status_t &st, const char *owner, const char *tblname, char flag);
void ddm_updt_systbl_check(status_t &st, const char *owner, const char *tblname, char flag);
// -20115 when a foreign key refers to that key of the table, else 0.
void ddm_chk_refrec(status_t &st, const char *owner, const char *tblname, const char *keyname);

// ---- Constraint metadata for data changes ----
//
// Predicate texts: "(" clause " and " clause ... ")", the empty string when no clause applies;
// the text may fill size - 2 bytes, more answers -20000. Constraint lists: two ptr_list_t of
// sql_cnstdef_t records, entry i of each the two sides of one referential constraint; a record
// sets its name, its key-column list (fldinfo_t with only the column name, in key order) and,
// in the second list, refowner and reftbl: the owner and table of that side. Lists, records and
// descriptors are on the engine heap (ownership 1) and belong to the caller, who releases them
// with ddm_free_cnstrlist; after a failure nothing is handed out. Updated columns: fldinfo_t
// whose column names are read in list order.

// Releases a constraint list of these lookups: records, their column lists, the list.
void ddm_free_cnstrlist(ptr_list_t *list);
// -20115 when any foreign key refers to the table, else 0.
void ddm_chk_references(status_t &st, const char *owner, const char *tblname);
// The check clauses of the table.
void ddm_get_inschkclause(status_t &st, const char *owner, const char *tblname, char *text, std::int16_t size);
// The check clauses that use an updated column, each once.
void ddm_get_updchkclause(status_t &st, const char *owner, const char *tblname, char *text, const ptr_list_t *cols,
                          std::int16_t size);
// The table's foreign keys and the keys they refer to; -20000 when it has none.
void ddm_get_insfrncnstrs(status_t &st, const char *owner, const char *tblname, ptr_list_t **fkeys,
                          ptr_list_t **refkeys);
// The foreign keys holding an updated column, with their keys; both null when there are none.
void ddm_get_updfrncnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *cols,
                          ptr_list_t **fkeys, ptr_list_t **refkeys);
// The referenced keys holding an updated column, with the foreign keys referring to them; both
// null when there are none.
void ddm_get_updprmcnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *cols,
                          ptr_list_t **keys, ptr_list_t **fkeys);
// Every referenced key of the table with the foreign keys referring to it; two empty lists when
// there are none.
void ddm_get_delprmcnstrs(status_t &st, const char *owner, const char *tblname, ptr_list_t **keys, ptr_list_t **fkeys);

// ---- Catalog writers ----
//
// Each answers 0 or the status of the first catalog statement that failed; nothing after that
// statement runs, and rows written before it stay for the transaction to undo.

// Kind 0 primary key "P", 1 unique "U", 2 foreign key "F", 3 check "C"; another kind writes
// an empty type (a placeholder for a referenced key).
void ddm_ins_tblcnstr(status_t &st, const char *owner, const char *tblname, const char *cnstname, std::int32_t kind,
                      const char *idxname);
void ddm_ins_keycol(status_t &st, const char *owner, const char *tblname, const char *cnstname, const fldinfo_t *col,
                    std::int32_t pos);
// The foreign key's row, with delete rule "D".
void ddm_ins_refcnstr(status_t &st, const char *owner, const char *tblname, const altinfo_t *item);
// The check text in rows of at most 239 characters, numbered from 0.
void ddm_ins_chkclause(status_t &st, const char *owner, const char *tblname, const altinfo_t *item);
void ddm_ins_chkcol(status_t &st, const char *owner, const char *tblname, const altinfo_t *item, const fldinfo_t *col);
// Foreign keys that refer to this table's key oldname refer to newname.
void ddm_updt_refcnstr(status_t &st, const char *owner, const char *tblname, const char *newname, const char *oldname);
void ddm_del_refcnstrs(status_t &st, const char *owner, const char *tblname);
void ddm_del_keycols(status_t &st, const char *owner, const char *tblname);
void ddm_del_tblcnstrs(status_t &st, const char *owner, const char *tblname);
void ddm_del_chkcnstrs(status_t &st, const char *owner, const char *tblname);
void ddm_del_chkcols(status_t &st, const char *owner, const char *tblname);
// The key-column and constraint rows, on the referenced tables, of the keys that the table's
// foreign keys name.
void ddm_del_refkeys(status_t &st, const char *owner, const char *tblname);
void ddm_del_cnstr_ref(status_t &st, const char *owner, const char *tblname, const char *cnstname);
void ddm_del_cnstr_keycols(status_t &st, const char *owner, const char *tblname, const char *cnstname);
void ddm_del_cnstr_row(status_t &st, const char *owner, const char *tblname, const char *cnstname);
void ddm_del_cnstr_chk(status_t &st, const char *owner, const char *tblname, const char *cnstname);
void ddm_del_cnstr_chkcols(status_t &st, const char *owner, const char *tblname, const char *cnstname);
// All constraints of a table: its old constraint and key-column rows deleted, then per item
// (sql_cnstdef_t, in list order; a null list has none) its rows. placeholder 0 also writes the
// referenced key's rows on a referenced table that does not exist yet (reftblid -1).
void ddm_ins_cnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *items, int placeholder);
// CREATE [UNIQUE] INDEX over the columns (fldinfo_t, in order) under the owner's name, inside an
// executor level for ca; the names go into the text as delimited identifiers.
void ddm_crt_cnstidx(status_t &st, const char *idxname, const char *owner, const char *tblname, const ptr_list_t *cols,
                     int unique, SQLCA *ca);
// DROP INDEX under the owner's name, then the caches are emptied.
void ddm_drop_cnstidx(status_t &st, const char *owner, const char *tblname, const char *idxname);

// name between double quotes, an inner quote doubled, into out; false when it does not fit or
// the name is empty.
bool ddm_quoted(char *out, std::size_t size, const char *name);

// 0 with a new procedure object for a built-in procedure name. Another name is the storage
// layer's, which has none (-20024); a failed allocation is -20001.
status_t sqlproc_ctor(const char *owner, const char *name, bproc_t **out);

// One parameter or result column of a procedure.
struct ddm_proccol_t {
    pl_node_t link;
    char name[DDM_NAME];
    std::int32_t coltype; // 1 in, 2 out, 3 in-out, 4 result
    char tyname[DDM_NAME];
    std::int32_t length;
    std::uint8_t nullable;
};

// The procedure's columns for CALL; owner is in and out (33 characters); results is 1 when the
// procedure returns rows. The list and its items live on the current engine heap. A procedure
// the catalog procedures do not report: -20122.
void ddm_get_procinfo(status_t &st, const char *name, char *owner, ptr_list_t **cols, int *results);
// 100 when the procedure describes no column.
void ddm_get_baseproc(status_t &st, const char *name, const char *owner, ptr_list_t **cols);
// found 1 once sqlproc reported the procedure; 100 when it did not, -20000 when it reported
// more than one. owner becomes the owner sqlproc and sqlprocedurecols report.
void ddm_get_builtinproc(status_t &st, const char *name, char *owner, ptr_list_t **cols, std::uint8_t &found,
                         int *results);

// ---- Test support ----

// The dictionary's allocations fail from the n-th one on (counted from 0 at this call); a
// negative n lets them all succeed again.
void ddm_fail_allocs_after(int n);
// Deletes the caches and forgets the start-up (a later ddm_mgrinit starts afresh).
void ddm_shutdown();
