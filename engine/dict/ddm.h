// Dictionary lookups that the statement classes and the parser call.
//
//   ddm_get_tblid      fill a table descriptor for its owner and table name
//   sqlproc_ctor       the built-in catalog procedure object of a name
//   ddm_get_flds       the columns of a table in column-id order
//   ddm_get_fldid      one column of a table, by the descriptor's column name
//   ddm_get_syninfo    a synonym's target, private synonyms before public ones
//   ddm_search_pubsyn  a public synonym's target
//   ddm_get_dblink     a database link: the user's, else the public one
//   ddm_get_userlink, ddm_get_publink   the user's and the public link of a name
//   ddm_is_systbl      whether a table is a catalog table of the system schema
//   ddm_get_procinfo   the parameters and result columns of a procedure
//   psr_get_keycols    the key columns of a constraint
//   ddm_updt_tblstatus a table's status after the tables it waits for exist
//   ddm_get_qspec_len, ddm_get_qspec   the room for and the text of a view's definition
//   ddm_set_qspec_hook test support: the view texts the two lookups answer
//
// Until the dictionary manager exists these answer "not found" (ddm_stub.cpp).
#pragma once

#include "engine/dict/ddm_types.h"

class bproc_t;

// -20005 when no table or view of that name exists; lock is passed on to the table lock.
void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int lock);
// 0 with a new procedure object for a built-in procedure name, else a failing status.
status_t sqlproc_ctor(const char *owner, const char *name, bproc_t **out);

// One column of a column list.
struct ddm_col_t {
    char name[DDM_NAME];
    char tyname[DDM_NAME];
    std::int32_t width;
    std::int32_t scale;
    std::uint8_t notnull;
    rssid_t colid;
    std::int32_t dkind;   // default kind
    char *dflt;           // default literal (kind 1)
};

// One parameter or result column of a procedure.
struct ddm_proccol_t {
    pl_node_t link;
    char name[DDM_NAME];
    std::int32_t coltype; // 1 in, 2 out, 3 in-out, 4 result
    char tyname[DDM_NAME];
    std::int32_t length;
    std::uint8_t nullable;
};

// The array stays valid until the next dictionary call.
void ddm_get_flds(status_t &st, const char *owner, const char *tbl, dblink_t *link,
                  ddm_col_t ***cols, int *count);
// -20006 when the table has no such column.
void ddm_get_fldid(status_t &st, const char *owner, const char *tbl, dblink_t *link,
                   fldinfo_t *fld);
void ddm_get_syninfo(status_t &st, tblinfo_t *tbl);
void ddm_search_pubsyn(status_t &st, tblinfo_t *tbl);
void ddm_get_dblink(status_t &st, const char *owner, const char *link, dblink_t *rec);
void ddm_get_userlink(status_t &st, const char *owner, const char *link, dblink_t *rec);
void ddm_get_publink(status_t &st, const char *link, dblink_t *rec);
void ddm_is_systbl(status_t &st, const char *owner, const char *tbl, std::uint8_t *flag);
// owner is in and out (33 characters); results is 1 when the procedure returns rows.
void ddm_get_procinfo(status_t &st, const char *name, char *owner, ptr_list_t **cols,
                      int *results);
void psr_get_keycols(status_t &st, const char *owner, const char *tbl, const char *cnst,
                     ptr_list_t **list);
void ddm_updt_tblstatus(status_t &st, const char *owner, const char *tbl);

// The room a view text needs: its stored pieces of 240 characters each, at least one.
void ddm_get_qspec_len(status_t &st, const char *owner, const char *name, int &len);
// The view text into buf of size characters (with the terminator); a text that does not fit
// fails with -20005 and leaves buf empty.
void ddm_get_qspec(status_t &st, const char *owner, const char *name, char *buf, int size);
// Answers the text of view owner.name, or null when there is no such view.
using ddm_qspec_hook_t = const char *(*)(const char *owner, const char *name);
void ddm_set_qspec_hook(ddm_qspec_hook_t hook);

constexpr int ST_TBL_NOTFOUND = -20005; // "Table/View/Synonym not found"
constexpr int ST_COL_NOTFOUND = -20006; // "Column not found/specified"
constexpr int ST_LINK_NOTFOUND = -20095; // "Database link not found"
constexpr int ST_PROC_NOTFOUND = -20122; // "procedure not found"
