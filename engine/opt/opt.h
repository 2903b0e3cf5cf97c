// The optimizer driver, its environment and the small operations its phases share.
//
//   opt_env_t        the environment of one optimization: node counter, SQLCA, index work area
//   opt_senv, opt_uenv   push and pop an environment (nesting lives in the callers' frames)
//   opt_env          the current environment, or null
//   Opt_err          stores a code in the current environment's SQLCA and answers it
//   opt_take_nodeid  the next node id of the current environment's counter
//   opt_error        reports a failure and makes the running driver fail with its code
//   opt_nomem        opt_error for "No mem !" (-20001)
//   opt_driver       the twelve rewrite phases over a query expression
//   opt_print_tree   the captioned tree print of the optimizer trace
//   opt_remrec_t     the remote statement record of the remote-access phase, opt_form_stmt
//   node builders    references, logical operators, comparisons, constants, projection
//                    elements, table entries and the nodes of the rewritten trees
//   join support     switch_lr, opt_get_jpreds, push_down_jexpr, comp_ncomps_used,
//                    choose_cost_pair and opt_free_jcand for the join phase
//   opt_get_rnode    a restriction over an input; opt_numbers, opt_free_numbers lists of numbers
//   opt_replace_left, opt_mirrored   a comparison's left operand replaced; a code turned round
//   opt_rss_of, opt_search_kind      a table's storage handle; a comparison's scan operator
//   opt_free_idxlist releases the index records of getidxflds
//   opt_copy_expr    a copy of one expression without its following siblings
//   opt_free_expr    frees an expression subtree, its siblings and values
//   is_fldref        whether an expression evaluated at a node is in the end a column
//   opt_charged_free releases a charged-table list of eval_fldcost
//   eval_tblcost, eval_projcost, eval_rescost, eval_sortcost, eval_joincost, eval_didxcost,
//   eval_jpredcost   the node evaluators of the plan cost
//   opt_skip_phases, opt_fail_allocs_after, opt_set_ends_query   test support
//
// Phases, by number: 1 brk_rsts, 2 mv_rsts, 3 equi_joins, 4 opt_rep_remtbl, 5 mrg_rsts,
// 6 opt_idx_for_restricts, 7 opt_joins, 8 opt_sorts, 9 idxaggr, 10 rm_ttbl, 11 rm_proj,
// 12 chg_tblscan; then opt_order_operands over the plan they made. Statement kinds: 0 create
// table with a query, 1 select (and a check-option query), 2 insert, 3 update, 4 delete.
#pragma once

#include "engine/dict/ddm.h"
#include "engine/opt/cost.h"

#include <cstdint>
#include <vector>

class sql_selist;
class sql_keylist;
class sql_idxlist;
class et_relop_t;
class et_const_t;
class et_fldref_t;
class qt_tbl_t;
class qt_restrict_t;
class qt_project_t;
class qt_sort_t;
class qt_join_t;
class qt_didx_t;
class qt_remtbl_t;
struct fldinfo_t;
struct dblink_t;
class rss_hdl_t;

constexpr int OPT_IDXSUMS = 100;

struct opt_env_t : eng_obj_t {
    std::int32_t nodecnt = 0;
    SQLCA *ca = nullptr;
    ddm_idxsum_t idxsum[OPT_IDXSUMS] = {};
    // The first failure of a phase that answers no status (-20001 for a failed allocation);
    // the driver ends with it.
    status_t st;
};

opt_env_t *opt_env();
// Pushes a new environment for ca (the previous one into saved). When it cannot be had, "No
// mem !" is reported and no environment is current until opt_uenv.
void opt_senv(opt_env_t *&saved, SQLCA *ca);
void opt_uenv(opt_env_t *saved);
// Stores code in the current environment's SQLCA and answers it; the running driver fails with it.
status_t Opt_err(status_t code);
std::int16_t opt_take_nodeid();
void opt_error(const char *tag, const char *text, status_t code);
void opt_nomem(const char *tag);

// Runs the phases on qe for statement kind; st is 0 or the first failing phase's status.
void opt_driver(qexpinfo_t *qe, status_t &st, SQLCA *ca, int kind);
// Phase 10 below the root: the projections over sorts that each open of a select reads once
// (down the left inputs from the root, no scan of their table elsewhere, no single-row check)
// write no temporary table.
void opt_rm_spine_ttbls(qexpinfo_t *qe, int kind);
// "[caption]", the tree and a line end on the standard output, when the fifth letter of
// VOZEVEZIZ asks for it and no internal statement runs.
void opt_print_tree(qexpinfo_t *qe, const char *caption);

// The remote statement buffer: a statement is at most 9,999 characters.
constexpr int OPT_REMOTE_TEXT = 10000;

struct opt_remrec_t {
    std::uint8_t aggr = 0;
    std::uint8_t distinct = 0;
    ptr_list_t *selects = nullptr;
    ptr_list_t *froms = nullptr;
    ptr_list_t *wheres = nullptr;
    ptr_list_t *groups = nullptr;
    ptr_list_t *havings = nullptr;
    ptr_list_t *orders = nullptr;
    const dblink_t *link = nullptr;
};

// Writes the record as one SELECT statement into buf (OPT_REMOTE_TEXT bytes); -20052 when it
// does not fit (the running driver fails with it).
// The statement's text into buf; the numbers of its parameter markers, in the text's order,
// into markers when given.
status_t opt_form_stmt(opt_remrec_t *rec, char *buf, std::vector<std::int16_t> *markers = nullptr);

// ---- Node builders ----
// Each new node takes its id from the current counter. Null (or -1) after "No mem !", which
// makes the running driver fail with -20001; a full table list fails it with -20026.

// A reference to output column n of the node below.
etree_t *opt_get_pexpr(int n);
// A logical operator node (0 AND, 1 OR, 2 NOT).
etree_t *get_logop(etree_t *first, int op, etree_t *second);
// A comparison of code (quantifier none, flags clear).
et_relop_t *opt_get_relop(etree_t *left, int code, etree_t *right);
// A constant holding a new value of the type: length width (8 more for types other than char
// and varchar), scale 8.
et_const_t *opt_get_const(int type, int width);
// A constant whose text is the number written "%3d".
et_const_t *opt_get_numconst(int number);
// A reference to column colid of temporary table ttblno.
et_fldref_t *get_fref(int ttblno, int colid);
// Appends a projection element (shared flag 0) holding expr; its number, -1 for a null expr
// (its builder reported the failure) or after "No mem !".
int addexpr(qexpinfo_t *qe, etree_t *expr);
// Frees a list of numbers and its items (engine heap); null is nothing.
void opt_free_numbers(ptr_list_t *list);
// Appends an item naming element n to list; false for a null list, a negative n or no memory.
bool opt_add_item(sql_pelist *list, int n, const char *tag);
// Appends a copy of entry to the table list and answers its table number (stored in entry); a
// temporary entry is named "TEMP<n>". -1 beyond the list's 250 entries or without memory.
int addtbl(qexpinfo_t *qe, tblinfo_t *entry);
// A new temporary table entry of the default owner; its table number or -1.
int opt_add_ttbl(qexpinfo_t *qe);
// A table node over table tblno with an empty output list.
qt_tbl_t *get_tnode(int tblno);
// A projection; INTO TEMP when ttblno is not negative.
qt_project_t *get_pnode(qtree_t *child, int distinct, sql_pelist *out, int ttblno, int aggr, sql_pelist *grplist,
                        int errmulti, int errdups);
// A projection of output columns 0 to n-1 of child (new elements); INTO TEMP a new temporary
// table when intotemp is set.
qt_project_t *opt_get_pepnode(qexpinfo_t *qe, int n, int intotemp, qtree_t *child);
// A sort INTO a new temporary table; an empty output list when out is null.
qt_sort_t *get_snode(qexpinfo_t *qe, qtree_t *child, sql_pelist *out, sql_selist *keys);
// A sort without child whose keys are the listed positions (each once, in the direction desc)
// and whose output is columns 0 to n-1.
qt_sort_t *get_pesnode(qexpinfo_t *qe, ptr_list_t *cols, int n, int desc);
// A join with an empty predicate list and no key expressions.
qt_join_t *get_jnode(qtree_t *left, qtree_t *right, int code, int quant, int outer, int ojpred);
// A dynamic index over child into a new temporary table, a hash index ('H') when ordered is
// 0, else a B-tree ('B'); out names the columns it delivers (null: every column of child).
qt_didx_t *create_didxnode(qexpinfo_t *qe, qtree_t *child, sql_keylist *keys, int ordered, sql_pelist *out);
// create_didxnode keyed on the listed positions (each once, in the direction desc), delivering
// columns 0 to n-1.
qt_didx_t *get_didxnode(qexpinfo_t *qe, qtree_t *child, ptr_list_t *cols, int n, int desc, int ordered);
// A restriction over input on predicate element predno.
qt_restrict_t *opt_get_rnode(qtree_t *input, int predno);
// The comparison's left operand gives way to with, which takes over the old operand's next
// link when it has none of its own; the old operand is freed.
void opt_replace_left(etree_t *cmp, etree_t *with);
// The column of a comparison's left operand, a column reference; null after "10-A" (no column
// reference) or "10-B" (no column) under tag.
fldinfo_t *opt_left_column(etree_t *cmp, const char *tag);
// The table entry's storage handle, opened when it has none ("rss_hdl_ctor" reported under tag
// when it cannot be); null without one.
rss_hdl_t *opt_rss_of(tblinfo_t *t, const char *tag);
// The storage's scan operator of a comparison code 0 to 6; -1 for the others.
int opt_search_kind(int code);
// The comparison code with its sides exchanged ("<" and ">", "<=" and ">=").
int opt_mirrored(int op);
// A list of the numbers (engine heap); null after "No mem !".
ptr_list_t *opt_numbers(const std::vector<int> &values, const char *tag);
// Releases the index records of a getidxflds list (their key predicate lists, their key arrays,
// the records and the list's nodes) and the list.
void opt_free_idxlist(sql_idxlist *&list);
// Rewrites each key predicate of x through a node's output list out; the comparison must stay
// the root (reported under tag when it does not).
void opt_keys_through(qexpinfo_t *qe, idxinfo_t *x, sql_pelist *out, const char *tag);
// A heap copy of rec for a table node's index scan, without key predicates, key values and
// scan handle.
idxinfo_t *opt_scan_record(const idxinfo_t *rec, const char *tag);
// A remote-table node that sends text over link and delivers out.
qt_remtbl_t *psr_get_remtnode(const dblink_t *link, const char *text, sql_pelist *out);

// ---- Join rewriting support ----

constexpr int OPT_JPREDS = 25; // join predicate records of one chain

// A comparison of the join phase between a column of each input.
struct opt_jpred_t {
    int code;               // comparison code
    int lcol, rcol;         // left column; right column (relative to the right input, or in the
                            // chain's numbering)
    pe_item_t *elem;        // the predicate-list element it came from
    std::uint8_t oj;        // an outer-join predicate
    int v1, v2;             // the caller's values
    std::uint8_t nulls = 0; // 1: the equality takes NULL as a value (NULL meets NULL); 2: it is
                            // (a = b) OR (b IS NULL), b's NULLs meeting every a
};

// An input of a chain of joins: its tree, its columns in the chain's numbering, its cost and
// its place in the chain.
struct opt_subtree_t {
    qtree_t *tree = nullptr;
    int first = 0, last = 0;
    cost_qt_t *cost = nullptr;
    int index = 0;
};

// Two inputs joined through predicates (lower index first) and the cost of the join.
struct opt_pair_t {
    int lo, hi;
    cost_qt_t *cost;
};

// A way to join two inputs through some of their predicates.
struct opt_jcand_t {
    std::int32_t code = 0;
    ptr_list_t *lcols = nullptr, *rcols = nullptr, *preds = nullptr; // 16-bit numbers
    std::uint8_t lsingle = 0, lsorted = 0, lindexed = 0, lusable = 0, ldesc = 0, ldistinct = 0;
    std::uint8_t rsingle = 0, rsorted = 0, rdesc = 0, rdistinct = 0;
    std::int32_t dtype = 0, width = 0;
    std::uint8_t rindexed = 0, rusable = 0;
    std::int16_t lncomps = 1, rncomps = 1;
    std::uint8_t oj = 0;
    std::int32_t rank = 100;
    idxinfo_t *lidx = nullptr, *ridx = nullptr;
    std::int32_t method = 0;
    cost_qt_join_t *cost = nullptr;
};

// Exchanges the join's inputs; out is a projection over the join that delivers the columns in
// their old order (or the join itself when it has no two inputs).
void switch_lr(qt_join_t *j, qexpinfo_t *qe, qtree_t *&out);
// Records, in list order and at most OPT_JPREDS, the join's comparisons (codes 0 to 6) of a
// plain column of each input, each turned so that the left input's column comes first.
int opt_get_jpreds(qt_join_t *j, qexpinfo_t *qe, opt_jpred_t *recs, int v1, int v2);
// The equality a = b of (a = b) OR (b IS NULL) (either order, b either operand), a and b plain
// columns, with b's column number in tested; null for any other expression.
et_relop_t *opt_null_meet_eq(etree_t *x, int &tested);
// The computed operands of the first comparison kind ("=", "<", ">", "<=", ">=") that has any
// become columns of projections over the inputs; out is the join or a projection over it that
// keeps its old columns. Answers the number of predicates of that kind between the inputs.
int push_down_jexpr(qt_join_t *j, qexpinfo_t *qe, qtree_t *&out);
// The number of leading key components of idx that the predicates' columns on one side of sub
// reach: 1, and one more for each following key column they name, up to the first they do not.
status_t comp_ncomps_used(qexpinfo_t *qe, int nrecs, const opt_jpred_t *recs, const opt_subtree_t *sub,
                          const idxinfo_t *idx, int right_side, int &used);
// The cheapest pair whose cardinality stays below five times cartesian (the first of equally
// cheap ones), or -1; every other pair's cost is released.
status_t choose_cost_pair(opt_pair_t *pairs, int count, std::int32_t cartesian, int &chosen);
// Releases the candidate's three column lists.
void opt_free_jcand(opt_jcand_t *cand);

// ---- Expression helpers ----

// get_copy of x alone, numbered from the current environment's counter.
etree_t *opt_copy_expr(etree_t *x, etree_t *parent);
void opt_free_expr(etree_t *x);
bool is_fldref(etree_t *expr, qexpinfo_t *qe, qtree_t *node, fldinfo_t *&fld);
// Whether the rows of in are distinct on its output columns cols (on all of them together when
// several), asked through the output lists of the sorts and restrictions on the way down.
bool opt_distinct(qtree_t *in, qexpinfo_t *qe, ptr_list_t *cols, bool several);
// Whether an outer join lets each row of its preserved (left) input out once at most, so that
// its rows are distinct on the left columns cols where that input is: an equality keys it on
// inner columns that are distinct, and an outer row that meets none goes out NULL-extended.
// Without met_once, only the NULL-extended rows are asked for: the inner key may repeat, and
// the inner rows with a NULL key may meet every outer row.
bool opt_outer_once(qt_join_t *j, qexpinfo_t *qe, const std::vector<int> &cols, bool met_once = true);
// With the projection phase: the groupings of one row each of the unnested EXISTS counts
// turned into NULL tests of the counted column, and below an aggregate the last row-id
// columns of plain projections and sorts that nothing reads dropped.
void opt_one_row_groups(qexpinfo_t *qe);
// After the phases: the AND of a restriction over a full scan of a table whose rows are read in
// parts (the executor reads its operands apart), of two operands that can neither fail nor
// leave anything, reads its right operand first (right_first) where the optimizer's
// selectivities and the columns' read costs make that the cheaper order. Whether one does.
bool opt_order_operands(qexpinfo_t *qe);
// The column x stands for as an output column of node at (a column reference itself, or a
// reference to an output column that leads to one), or null.
fldinfo_t *opt_column_at(etree_t *x, qexpinfo_t *qe, qtree_t *at);
// The column output column n of at stands for, or null.
fldinfo_t *opt_column_of(qexpinfo_t *qe, qtree_t *at, int n);
// Releases the items that eval_fldcost appended to a charged-table list (16-bit table ids from
// the engine's allocator) and empties it.
void opt_charged_free(ptr_list_t &charged);

// ---- Node evaluators of the plan cost ----

// The projection information and the sort context of the evaluators.
struct opt_projinfo_t {
    int mode = 0;
    sql_pelist *pelist = nullptr;
    std::uint8_t intotemp = 0;
};

struct opt_sortctx_t {
    std::uint8_t ordered = 0;
    std::int16_t idxno = 0;
    std::int32_t tblno = 0;
    std::int16_t keycols[OPT_MAXKEYS];
    std::int16_t nkeys = 0;
    char attrs[3][2] = {};
    sql_selist *keys = nullptr;
    sql_pelist *pelist = nullptr;
};

// A table node's cost in mode 0 (its own access path), 1 (a table scan) or 2 (through idx with
// the key predicates keypreds); none for another mode.
void eval_tblcost(status_t &st, qt_tbl_t *tbl, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                  cost_qt_t *&cost);
void eval_projcost(status_t &st, qexpinfo_t *qe, cost_qt_t *pc, cost_qt_t *in, const opt_projinfo_t *info);
void eval_rescost(status_t &st, qexpinfo_t *qe, cost_qt_t *rc, cost_qt_t *in, opt_predctx_t *info, qtree_t *node);
void eval_sortcost(status_t &st, qexpinfo_t *qe, cost_qt_sort_t *sc, cost_qt_t *in, const opt_sortctx_t *ctx,
                   qt_sort_t *node);
void eval_joincost(status_t &st, qexpinfo_t *qe, cost_qt_join_t *jc, cost_qt_t *outer, cost_qt_t *inner,
                   const opt_jrec_t *jrec, const opt_scanord_t *lorder, const opt_scanord_t *rorder, qt_join_t *node);
void eval_didxcost(status_t &st, qexpinfo_t *qe, cost_qt_didx_t *dc, cost_qt_t *in, const opt_didxrec_t *rec);
void eval_jpredcost(status_t &st, et_relop_t *pred, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost);

// ---- Test support ----

// Phases whose bit (1 << phase number) is set are not run (nor printed); answers the previous
// mask. Never a user setting: only tests turn phases off.
unsigned opt_skip_phases(unsigned mask);
// The storage's answer whether an index method delivers its first and last entry, as the
// aggregate phase asks it; null restores the storage's own. Answers the previous one.
using opt_ends_query_t = bool (*)(rss_hdl_t *rss, char method);
opt_ends_query_t opt_set_ends_query(opt_ends_query_t query);
// The optimizer's allocations fail from the n-th one on (counted from 0 at this call); a
// negative n lets them all succeed again.
void opt_fail_allocs_after(int n);
