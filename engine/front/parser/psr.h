// Semantic routines of the parser: what the grammar and the query-block builder call to
// resolve names, build and type tree nodes and build statements. They work on the current
// parser environment (psr_env.h) and record their failures there with Psr_err where a
// routine says so.
//
// Table and column resolution (psr_resolve.cpp)
//   psr_addtbl         enters a table in the statement's table list
//   psr_chk_tbl        resolves a table name: owner, synonym, database link
//   psr_get_tbllock    locks the table catalog before a definition statement
//   psr_chk_flds       checks a column list against a table, or fills it with all columns
//   psr_get_fref       a column reference, resolved against the query blocks in scope
//   psr_get_rowid_fld  the descriptor of a table's pseudo-column "rowid"
//   psr_gettidexpr     the rowid column reference of a table of the list
//   psr_chk_projflds   validates a select list, or expands SELECT *
//   psr_add_tmptbl     enters a temporary table
//   psr_chk_dblink     looks a database link up
//   psr_is_reserved    whether a word may not be used as a name
// Query-tree builders (psr_build.cpp)
//   psr_addexpr, psr_addqexp   the statement's expression and subquery lists
//   psr_get_plist, psr_append_pitem, psr_new_pelist   projection-element lists
//   psr_get_tnode, psr_get_rnode, psr_get_jnode, psr_get_snode, psr_get_pnode,
//   psr_get_union, psr_get_inter, psr_get_minus, psr_get_pexpr   query nodes
//   psr_get_base, get_outerjnode, bld_outerlist   the join tree of a FROM clause
//   get_d_pnode        the projection of the constant 0 put over a table none of whose columns
//                      the query uses (the caller makes the table leaf its input)
// Expression builders and checks (psr_expr.cpp)
//   psr_get_arithop, psr_get_fnop, psr_get_relop, psr_get_logop, get_sfnop,
//   psr_get_const, psr_get_param   expression nodes, typed when asked
//   psr_chk_grpproj, psr_chkif_grpproj, psr_chkif_qs_has_exprs, psr_chkif_exprs
// Statement builders (psr_cmd.cpp)
//   psr_get_select_cmd, psr_get_insert_cmd, psr_get_delete_cmd, psr_get_cdelete_cmd,
//   psr_get_update_cmd, psr_get_cupdate_cmd, psr_get_proc_cmd, psr_get_crtbl_cmd,
//   psr_get_crview_cmd, psr_get_drtbl_cmd, psr_get_drview_cmd, psr_get_rename_cmd,
//   psr_get_updtstat_cmd, psr_chk_procedure, psr_get_savedtext, psr_ok_stub,
//   psr_add_to_updtlist
// Column definitions and key references (psr_coldef.cpp)
//   psr_get_fdeflist, psr_append_fditem, psr_set_flds, psr_get_coln_name,
//   psr_chkget_keyref, psr_get_reftbls
// Definition statements (psr_ddl.cpp)
//   add_constraint, psr_gen_constr, psr_get_refcns   the table constraints of CREATE TABLE
//   psr_get_chkcolref  a column reference inside a CHECK clause
//   psr_get_cridx, psr_get_dridx, psr_get_idxinfo, psr_chk_idxdrop   index statements
//   psr_get_alttbl, psr_chk_altcols, psr_chk_altcnstr   ALTER TABLE
//   psr_get_crsyn_cmd, psr_get_drsyn_cmd, psr_get_crdblink_cmd, psr_get_drdblink_cmd
//   psr_get_tblspace, psr_name_tsfile, psr_name_logfile, psr_add_tsfile, psr_add_logfile
//                      table-space and log-file requests of the storage administration
//   psr_add_colgroup   COLGROUP, accepted without effect
//   psr_cnst_open, psr_cnst_close   a cursor over the constraint tables of the catalog
// Front-end utilities (psr_coldef.cpp)
//   sql_get_coln_name, sql_set_flds, sql_cmp_fldlists
#pragma once

#include "engine/dict/ddm.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/model/etree.h"
#include "engine/front/parser/psr_env.h"
#include "engine/front/model/qtree.h"

#include <cstdint>

class cat_cursor_t;
class cat_vars_t;

constexpr int ST_NO_COLUMNS = -20007;      // "No columns in table"
constexpr int ST_AMBIGUOUS = -20009;       // "Column ambiguously specified"
constexpr int ST_DUP_COLUMN = -20010;      // "Duplicate column specification"
constexpr int ST_TOO_MANY_VALUES = -20017; // "Too many values specified"
constexpr int ST_TOO_FEW_VALUES = -20018;  // "Too few values specified"
constexpr int ST_OUTER_COLUMN = -20020;    // "Bad column specification for group by clause"
constexpr int ST_HAVING_NONGROUP = -20021; // "Non-group-by expression in having clause"
constexpr int ST_SELECT_NONGROUP = -20022; // "Non-group-by expression in select clause"
constexpr int ST_AGGR_HERE = -20023;       // "Aggregate function not allowed here"
constexpr int ST_AGGR_NESTED = -20025;     // "Aggregate functions nested"
constexpr int ST_TOO_MANY_TABLES = -20026; // "Too many table references"
constexpr int ST_BAD_ORDERBY = -20027;     // "Bad field specification in order by clause"
constexpr int ST_DISTINCT_TWICE = -20042;  // "Distinct specified more than once in query"
constexpr int ST_BAD_SIZE = -10400;        // a file size outside 1..256,000 (no message)
constexpr int ST_DUP_INDEX = -20028;       // "Duplicate Index"
constexpr int ST_NO_INDEX = -20029;        // "No Index"
constexpr int ST_DUP_TBLSPACE = -20030;    // "Table space with same name already exists"
constexpr int ST_NO_TBLSPACE = -20033;     // "Tablespace not found"
constexpr int ST_BAD_PCTFREE = -20034;     // "Bad free percentage specification"
constexpr int ST_NO_COLSPEC = -20035;      // "At least column spec or null clause should be specified"
constexpr int ST_EXISTS = -20041;          // "Table/View/Synonym already exists"
constexpr int ST_KEYWORD_NAME = -20049;    // "Keyword used for a name"
constexpr int ST_TOO_MANY_FIELDS = -20050; // "Too many fields specified"
constexpr int ST_TS_NOFILES = -20059;      // "No files in the table space"
constexpr int ST_BAD_ARGUMENTS = -20068;   // "Bad arguments"
constexpr int ST_VIEW_COLLIST = -20074;    // "View column list must be specified as expressions are given"
constexpr int ST_FEWER_COLUMNS = -20075;   // "Number of columns in column list is less than in select list"
constexpr int ST_MORE_COLUMNS = -20076;    // "Number of columns in column list is more than in select list"
constexpr int ST_NOT_INSERTABLE = -20077;  // "Check option specified for non-insertable view.  "
constexpr int ST_SETOP_COUNT = -20081;     // "No of expressions projected on either side of set-op don't match"
constexpr int ST_OJ_COMPLEX = -20083;      // "Outerjoin specified on a complex predicate"
constexpr int ST_OJ_SUBQUERY = -20084;     // "Outerjoin specified on a sub_query"
constexpr int ST_OJ_INVALID = -20085;      // "Invalid Outerjoin specification"
constexpr int ST_DUP_CONSTRAINT = -20086;  // "Duplicate table constraint specification"
constexpr int ST_COUNT_MISMATCH = -20087;  // "Column count mismatch"
constexpr int ST_BAD_USER = -20088;        // "Invalid user name"
constexpr int ST_TABLE_COLLIST = -20090;   // "Table columnlist must be specified as expressions are given"
constexpr int ST_LINK_EXISTS = -20094;     // "Database link with same name already exists"
constexpr int ST_REMOTE_OP = -20097;       // "Specified operation not allowed on a remote table"
constexpr int ST_KEY_NULL = -20102;        // "Primary/Candidate key column defined null"
constexpr int ST_NO_KEY = -20103;          // "No matching key defined for the referenced table"
constexpr int ST_KEYS_INCOMPAT = -20104;   // "Keys in reference constraint incompatible"
constexpr int ST_TBLTYPE_N = -20117;       // a table of type "N" named by INSERT, UPDATE, DELETE
constexpr int ST_CNST_EXISTS = -20118;     // a constraint of that name exists already
constexpr int ST_CNST_NOTFOUND = -20119;   // the table has no constraint of that name
constexpr int ST_CNST_SYSNAME = -20120;    // a constraint name that begins "sys_"
constexpr int ST_BAD_PROC_ARGS = -20123;   // "invalid arguments to procedure"

constexpr int PSR_ROWID_COLID = 501;

// ---------------------------------------------------------------------------------------------
// Table and column resolution

void psr_addtbl(status_t &st, tblinfo_t *tbl, std::uint8_t check, std::uint8_t remote_ok);
void psr_chk_tbl(status_t &st, tblinfo_t *tbl, int lock, std::uint8_t remote_ok);
void psr_get_tbllock(status_t &st);
void psr_chk_flds(status_t &st, tblinfo_t *tbl, sql_fldlist *flds);
// type 1 with resolve 0: the value object comes from the descriptor's own type.
void psr_get_fref(status_t &st, fldinfo_t *fld, int blkno, int level, std::uint8_t resolve, std::uint8_t type,
                  et_fldref_t *&node);
void psr_get_rowid_fld(status_t &st, const char *owner, const char *tbl, fldinfo_t *fld, std::uint8_t skipchk,
                       std::uint8_t remote);
et_fldref_t *psr_gettidexpr(int tblno);
void psr_chk_projflds(status_t &st, sql_pelist *selist, int blkno);
void psr_add_tmptbl(status_t &st, std::uint8_t kind, int &tblno);
void psr_chk_dblink(status_t &st, const char *user, const char *link, std::uint8_t pub);
bool psr_is_reserved(const char *word);
// The table-list entry numbered tblno, or null.
tblinfo_t *psr_tbl(int tblno);

// ---------------------------------------------------------------------------------------------
// Query-tree builders

int psr_addexpr(etree_t *expr);
int psr_addqexp(void *subq);
sql_pelist *psr_get_plist(etree_t *expr, const char *name);
sql_pelist *psr_append_pitem(sql_pelist *list, etree_t *expr, const char *name);
sql_pelist *psr_new_pelist();
qt_tbl_t *psr_get_tnode(int tblno, int id);
qt_restrict_t *psr_get_rnode(qtree_t *child, etree_t *pred);
qt_join_t *psr_get_jnode(qtree_t *left, qtree_t *right, etree_t *lexpr, int op, int quant, sql_pelist *rlist,
                         std::uint8_t outer);
void psr_get_snode(status_t &st, qtree_t *child, sql_pelist *pelist, sql_selist *keys, qt_sort_t *&node);
qt_project_t *psr_get_pnode(qtree_t *child, int distinct, sql_pelist *pelist, int ttblno, int aggr, sql_pelist *grplist,
                            int errmulti, int errdups, int intokind);

// A projection without input, not distinct, without temporary table, whose only item is the
// integer constant 0.
void get_d_pnode(status_t &st, qt_project_t *&node);

void psr_get_union(status_t &st, qtree_t *left, qtree_t *right, int all, qtree_t *&node);
void psr_get_inter(status_t &st, qtree_t *left, qtree_t *right, qtree_t *&node);
void psr_get_minus(status_t &st, qtree_t *left, qtree_t *right, qtree_t *&node);
et_pexpr_t *psr_get_pexpr(int position);
void psr_get_base(status_t &st, int level, int blkno, psr_blk *blk, qtree_t *&errtree, qtree_t *&tree);
void get_outerjnode(status_t &st, int first, int last, psr_blk *blk, qtree_t *&tree);
void bld_outerlist(psr_blkent_t &ent);

// ---------------------------------------------------------------------------------------------
// Expression builders

void psr_get_arithop(status_t &st, etree_t *left, int op, etree_t *right, std::uint8_t validate, etree_t *&node);
void psr_get_fnop(status_t &st, int fn, std::uint8_t distinct, etree_t *operand, std::uint8_t validate, etree_t *&node);
void psr_get_relop(status_t &st, etree_t *left, int op, etree_t *right, std::uint8_t validate, std::uint8_t ojmark,
                   std::uint8_t mark2, etree_t *&node);
void psr_get_logop(status_t &st, etree_t *left, int op, etree_t *right, etree_t *&node);
void get_sfnop(status_t &st, const char *name, etree_t *first, std::uint8_t validate, etree_t *&node);
// Type codes: 0 varchar, 1 char, 2 varbinary, 6 integer, 7 real, 9 numeric, 11 date,
// 12 time, 13 timestamp; a null text makes the NULL constant.
void psr_get_const(status_t &st, const char *text, int type, etree_t *&node);
void psr_get_param(status_t &st, int pno, int ino, etree_t *&node);
void psr_chk_grpproj(status_t &st);
void psr_chkif_grpproj(status_t &st);
std::uint8_t psr_chkif_qs_has_exprs();
bool psr_chkif_exprs(sql_pelist *list);
// The expression of an entry of the statement's expression list, or null.
etree_t *psr_expr(int penum);

// ---------------------------------------------------------------------------------------------
// Statement builders

sql_select_t *psr_get_select_cmd(qtree_t *tree);
sql_insert_t *psr_get_insert_cmd(tblinfo_t *tbl, sql_fldlist *cols, qtree_t *tree, std::uint8_t b);
sql_delete_t *psr_get_delete_cmd(qtree_t *tree, std::uint8_t b);
sql_delete_t *psr_get_cdelete_cmd(const char *cursor, qtree_t *tree);
sql_update_t *psr_get_update_cmd(qtree_t *tree, ptr_list_t *setlist, std::uint8_t b, ptr_list_t *subqs);
sql_update_t *psr_get_cupdate_cmd(const char *cursor, qtree_t *tree, ptr_list_t *setlist, ptr_list_t *subqs);
sql_proc_t *psr_get_proc_cmd(const char *owner, const char *name, const char *third, ptr_list_t *outlist, int results);
void psr_get_crtbl_cmd(status_t &st, const char *name, sql_fdeflist_t *cols, std::int16_t v1, std::int16_t v2,
                       qtree_t *tree, ptr_list_t *cnstrs, ptr_list_t *defs2, std::uint8_t b, const char *segname,
                       const char *name5, sql_crtbl_t *&stmt);
sql_crview_t *psr_get_crview_cmd(const char *name, sql_fdeflist_t *cols, qtree_t *tree);
sql_drtbl_t *psr_get_drtbl_cmd(const tblinfo_t &tbl);
sql_drview_t *psr_get_drview_cmd(const tblinfo_t &tbl);
sql_rename_t *psr_get_rename_cmd(const char *oldname, const char *newname, std::int32_t v);
void psr_get_updtstat_cmd(status_t &st, int form, const char *tblname, sql_updtstat_t *&stmt);
// The built-in procedure's parameters (procedure columns, ddm_proccol_t) and the procedure.
void psr_chk_procedure(status_t &st, const char *name, const char *user, ptr_list_t *&params, int &proc);
int psr_get_savedtext(char *buf);
void psr_ok_stub(status_t &st, const char *value);
// Appends a SET item of UPDATE: -20010 for a column assigned twice, -20006 for a column the
// target lacks (both recorded).
void psr_add_to_updtlist(status_t &st, ptr_list_t *setlist, upd_item_t *item, tblinfo_t *target);

// ---------------------------------------------------------------------------------------------
// Column definitions and key references

sql_fdeflist_t *psr_get_fdeflist(const sql_fdef_t &def);
void psr_append_fditem(status_t &st, sql_fdeflist_t *list, const sql_fdef_t &def, sql_fdeflist_t *&out);
// A null list is reported and answers -20000.
void psr_set_flds(status_t &st, sql_fdeflist_t *list);
// -20000 (reported) when the entry's expression has no value or its type no name; the
// definition is then untouched.
status_t psr_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t derive);
void psr_chkget_keyref(status_t &st, ptr_list_t *refcols, const char *owner, const char *tbl, char *keyname);
void psr_get_reftbls(status_t &st, const char *owner, const char *tbl);

// ---------------------------------------------------------------------------------------------
// Definition statements
//
// The routines answer their codes without recording them; the grammar records what they
// answer. The constraint tables of the catalog may be absent (this storage layer presents
// none): a lookup in them that finds no catalog table finds no constraint.

// Kinds of table constraints.
enum psr_cnst_kind : std::int32_t { CNST_PRIMARY = 0, CNST_UNIQUE = 1, CNST_FOREIGN = 2, CNST_CHECK = 3 };

// Checks a constraint of CREATE TABLE against the columns defined so far and the constraints
// before it, names it (the name of the CONSTRAINT clause, else "sys_constraint%03d") and
// appends it to the environment's constraint list, a key also to the second list. cols:
// column descriptors by name; refcols: those of a foreign key's REFERENCES or null; chktext:
// a CHECK clause's saved text.
void add_constraint(status_t &st, int kind, ptr_list_t *cols, ptr_list_t *refcols, const char *chktext,
                    const char *refowner, const char *reftbl);
// The number of the next placeholder key of a table that does not exist yet: its rows in the
// constraint catalog, plus 1.
void psr_gen_constr(status_t &st, const char *refowner, const char *reftbl, std::int16_t &n);
// The key constraints of a table that foreign keys of other tables refer to (sql_cnstdef_t on
// the engine heap: name, kind, key columns, and the referencing owner, table and constraint
// in refowner, reftbl and refkey); null when there are none.
void psr_get_refcns(status_t &st, const char *owner, const char *tblname, ptr_list_t *&list);
// A column of the table being created in a CHECK clause: among the columns defined so far, or
// the column being defined (cur, null outside a column's constraints).
void psr_get_chkcolref(status_t &st, const char *qowner, const char *qtbl, const char *owner, const char *tblname,
                       const char *colname, const sql_fdeflist_t *defs, const sql_fdef_t *cur, etree_t *&node);

sql_crindex_t *psr_get_cridx(idxdesc_t &idx, const tblinfo_t &tbl);
// The table of a DROP INDEX: the one named with ON, else the index's own, looked up.
void psr_get_dridx(status_t &st, idxdesc_t &idx, tblinfo_t &tbl, sql_drindex_t *&stmt);
// 0 when an index of the record's owner and name exists (its table and id filled in).
void psr_get_idxinfo(status_t &st, idxdesc_t &idx);
// Whether a constraint uses the index.
void psr_chk_idxdrop(status_t &st, const idxdesc_t &idx);

// kind: 0 ADD and 1 MODIFY columns (cols), 2 ADD and 3 DROP a constraint (item).
sql_alttbl_t *psr_get_alttbl(const tblinfo_t &tbl, sql_fdeflist_t *cols, int kind, const altinfo_t *item);
// must_exist 0: every column must be new (-20010), 1: every column must exist (-20006).
void psr_chk_altcols(status_t &st, const char *owner, const char *tblname, const sql_fdeflist_t *cols, int must_exist);
// The named constraint, its kind into item: with must_exist a missing one is -20119, else an
// existing one -20118; a key may not be one that a foreign key refers to.
void psr_chk_altcnstr(status_t &st, const char *owner, const char *tblname, const char *name, altinfo_t &item,
                      int must_exist);

// CREATE SYNONYM over the target in the working table descriptor.
sql_crsyn_t *psr_get_crsyn_cmd(const char *name, std::uint8_t pub);
sql_drsyn_t *psr_get_drsyn_cmd(const char *name, std::uint8_t pub);
// CREATE DATABASE LINK with the remote user and password of the environment's link record.
sql_crdblink_t *psr_get_crdblink_cmd(const char *name, std::uint8_t pub, const char *connect);
sql_drdblink_t *psr_get_drdblink_cmd(const char *name, std::uint8_t pub);

// Storage administration: request 9 fills the table space's id ("system" and "temp" pass
// when the storage has no table spaces, their id 0); 4 and 5 name a file of the size for a
// table space or the log; 10 adds the record's file to its table space; 11 a log file.
void psr_get_tblspace(status_t &st, tsinfo_t &ts);
void psr_name_tsfile(status_t &st, const char *tsname, char *file, std::int32_t size);
void psr_name_logfile(status_t &st, char *file, std::int32_t size);
void psr_add_tsfile(status_t &st, tsinfo_t &ts);
void psr_add_logfile(status_t &st, const char *file);
void psr_add_colgroup(status_t &st, const char *name, ptr_list_t *cols);

// A cursor over the constraint tables of the catalog: open answers true when the cursor is
// open; false with st 0 when the catalog has no such tables (there is nothing to read), or
// with the failure. close answers the close's failure, else the fetches' (0 after the last row).
bool psr_cnst_open(cat_cursor_t &cur, const cat_vars_t &in, status_t &st);
status_t psr_cnst_close(cat_cursor_t &cur, status_t fetched, const char *tag);

// ---------------------------------------------------------------------------------------------
// Front-end utilities

status_t sql_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t copyname);
void sql_set_flds(status_t &st, sql_fdeflist_t *defs, sql_pelist *pelist, int ncols);
void sql_cmp_fldlists(status_t &st, ptr_list_t *first, ptr_list_t *second, std::uint8_t type, std::uint8_t name);
