// Parser driver and the parser environment of one nesting level.
//
//   psr_env_t          everything a parse keeps: the result statement, the query-block stack,
//                      the statement's table and expression lists, node counter, names, flags
//   psr_blkent_t       one entry of the query-block stack
//   psr_init           start-up: the environment pool and the save slots
//   psr_parse          one statement text into one statement object (null on failure)
//   psr_parse_chk      the same for a stored view text, then whether an operation may apply
//   psr_do_parse       the body of both, inside a pushed level
//   psr_senv, psr_uenv push and pop one nesting level
//   psr_reset_env, psr_set_user, psr_set_chkmode   steps of psr_do_parse
//   psr_clr_blk        clears the query-block entry of the current level
//   psr_is_opn_allowed, psr_view_delflag, psr_view_opflags   operations allowed on a view
//   psr_cur_env, psr_env_level   the environment in use and the nesting level (-1 idle)
//   psr_free_add       a global block released when the parse ends
//   psr_new_blk        a query block, deleted when the parse ends
//
// A parse that fails leaves its code in the caller's SQLCA; every failure, including a full
// environment pool, is recorded there, so a null statement always comes with a code.
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/parser/grammar/psr_value.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/status.h"

#include <cstdint>

class sql_cmd_t;
class psr_blk;
class psr_fromlist_t;
class psr_ojlist_t;
class etree_t;
class qtree_t;
class qt_restrict_t;
class qexpinfo_t;
class sql_pelist;
class sql_selist;
class sql_pexprlist;
struct psr_lex_save_t;
struct psr_yacc_save_t;

constexpr int PSR_LEVELS = 5;  // nesting levels of parses
constexpr int PSR_BLOCKS = 25; // query-block stack: nesting levels of SELECT blocks
constexpr int PSR_MAXTBLS = 250;

constexpr int ST_NESTING = -20024; // a query nested 25 levels deep

// Clause codes of a query-block entry.
enum psr_clause : std::int32_t {
    CL_SELECT = 0,
    CL_FROM = 1,
    CL_WHERE = 2,
    CL_GROUPBY = 3,
    CL_HAVING = 4,
    CL_ORDERBY = 5,
    CL_SET = 6,
    CL_CHECK = 7,
};

struct psr_blkent_t {
    std::int32_t clause; // psr_clause
    std::int32_t neg;    // parity of the NOTs around the condition being read
    std::uint8_t aggr;   // the select list holds an aggregate
    std::uint8_t ojmark; // "(+)" written on the right operand of the comparison being read
    std::uint8_t ojflag2;
    std::uint8_t stop;     // the chain list was written in FROM: derive none
    psr_ojlist_t *chain;   // outer-join chain list
    psr_ojlist_t *pairs;   // outer-join pairs as written with "(+)"
    etree_t *distcol;      // the column of a DISTINCT aggregate
    std::uint8_t distinct; // SELECT DISTINCT
    sql_pelist *selist;
    psr_fromlist_t *tblnos; // the FROM list
    qt_restrict_t *join;    // ON conditions (a restriction over nothing)
    qt_restrict_t *where;
    sql_pelist *grplist;
    qt_restrict_t *having;
    sql_selist *sortlist;
    psr_blk *blk;
    std::int32_t blkno;
    char name[PSR_NAME]; // cursor of WHERE CURRENT OF
};

struct psr_env_t {
    psr_env_t();
    psr_env_t &operator=(const psr_env_t &other);
    ~psr_env_t();

    sql_cmd_t *stmt;      // the result
    std::int32_t blkkind; // 1 SELECT, 2 INSERT, 3 UPDATE, 4 DELETE, 0 other
    psr_blkent_t blks[PSR_BLOCKS];
    std::int32_t next_blkno;
    std::int32_t level;   // current block level
    tblinfo_t tbl;        // working table descriptor
    fldinfo_t fld;        // working field descriptor
    std::int32_t option;  // psr_set_quant codes 6 and 7
    dls_head_t *tables;   // tblinfo_t, numbered from 0
    sql_pexprlist *exprs; // expression list, made on the first psr_addexpr
    std::int16_t nodecnt;
    char user[PSR_NAME];
    char owner[PSR_NAME];
    std::int16_t nparams;
    psr_yacc_save_t *yacc_slot;
    psr_lex_save_t *lex_slot;
    ptr_list_t *freelist; // global blocks released when the parse ends
    ptr_list_t *blocks;   // the query blocks (psr_blk), deleted when the parse ends
    char stmt_owner[PSR_NAME];
    std::uint8_t savetext;
    std::uint8_t chkmode;
    std::uint8_t view;
    std::uint8_t del_ok, ins_ok, upd_ok;
    std::uint8_t chkopt;
    SQLCA *ca;
    ptr_list_t *subqs;  // subq_item_t, the SET list's subqueries
    ptr_list_t *cnstrs; // CREATE TABLE constraint lists
    ptr_list_t *keycnstrs;
    std::uint8_t remote;
    std::int16_t cnst_seq;

    // Grammar state.
    tblinfo_t target;       // the target table of INSERT, UPDATE and DELETE
    std::uint8_t setop;     // a set operator was met
    std::uint8_t forupdt;   // FOR UPDATE was written
    std::uint8_t pend_not;  // a NOT stood before an unfinished predicate
    std::int32_t subq_seen; // the right operand just read is a subquery
    std::int32_t subq_kind; // 2 scalar subquery, else the quantifier
    std::uint8_t in_aggr;
    std::uint8_t dist_arg;
    std::int32_t set_mark; // mark of the SET item being read
    sql_pelist *last_subq_selist;
    char procname[PSR_NAME];
    psr_dtype_t dtype;           // the data type just read
    ptr_list_t *set_list;        // the SET list of UPDATE (upd_item_t)
    char pending_link[PSR_NAME]; // the link name of the table being named

    // Definition statements.
    char new_owner[PSR_NAME]; // the table being created
    char new_table[PSR_NAME];
    sql_fdef_t coldef;          // the column being defined
    sql_fdeflist_t *coldefs;    // the columns defined so far (CREATE TABLE, ALTER TABLE)
    std::uint8_t colflag;       // the constraints of a column are being read
    std::uint8_t systbl;        // the table being created is a catalog table
    std::uint16_t save_drop;    // characters of the saved query text that belong to the clause after it
    char cnstname[PSR_NAME];    // the name of the CONSTRAINT clause before a constraint
    char other_owner[PSR_NAME]; // the owner written with a second table of the statement
    char other_tbl[PSR_NAME];   // that table (the table a foreign key references)
    idxdesc_t idx;              // CREATE and DROP INDEX
    tsinfo_t ts;                // the table-space statements
    sql_privreq_t priv;         // GRANT and REVOKE of table privileges
    ptr_list_t *privcols[2];    // their UPDATE and REFERENCES column lists as written
    sql_dbauthreq_t dbauth;     // GRANT and REVOKE of DBA and RESOURCE
    dblink_t link;              // CREATE DATABASE LINK: remote user and password (wiped after)
    std::uint8_t identified;    // IDENTIFIED BY was written
};

extern psr_env_t *psr_cur_env;
extern int psr_env_level;

status_t psr_init();
sql_cmd_t *psr_parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca);
void psr_parse_chk(status_t &st, const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, int kind,
                   std::uint8_t &allowed, sql_cmd_t *&stmt);
sql_cmd_t *psr_do_parse(const char *user, const char *text, std::int16_t *nparams, SQLCA *ca, std::uint8_t chkmode);
void psr_senv(status_t &st, psr_env_t *&saved, SQLCA *ca);
void psr_uenv(psr_env_t *saved);
void psr_reset_env();
void psr_set_user(const char *user);
void psr_set_chkmode(std::uint8_t mode);
void psr_clr_blk();
void psr_is_opn_allowed(status_t &st, int kind, qexpinfo_t *qe, std::uint8_t &allowed);
status_t psr_view_delflag(qexpinfo_t *qe);
status_t psr_view_opflags(qexpinfo_t *qe);
status_t psr_view_updflag(qexpinfo_t *qe);

// The current query-block entry.
psr_blkent_t &psr_cur_blk();
// Enters a block of the global allocator in the free list; false (and the block released)
// when the list cannot take it.
bool psr_free_add(void *block);
// Makes a query block for the current entry and registers it; null when memory runs out.
psr_blk *psr_new_blk();
// The parse trace switch: the first letter of VOZEVEZIZ, outside internal statements.
bool psr_tracing();
