// Query-tree node classes.
//
//   qt_tbl_t       scan of a stored table (table scan or index scan)
//   qt_didx_t      scan of a temporary table through an index built at run time
//   qt_remtbl_t    scan of a table reached through a database link
//   qt_restrict_t  restriction of its left child by a predicate
//   qt_project_t   projection: select list, DISTINCT, grouping, INTO TEMP
//     set_project    re-initialises a projection for the query-block builder
//     set_distinct   sets DISTINCT (and its mirror byte)
//   qt_sort_t      sort of its left child into a temporary table
//   qt_join_t      join of its two children
//   qt_inter_t, qt_minus_t, qt_union_t   INTERSECT, MINUS and UNION (the first two on the
//                  global allocator)
//
// Each class declares every operation it gives its own form (tree.h lists the interface).
// The builders' records are copied whole by the constructors. A node owns the blocks listed
// with its fields; its destructor releases them, never the contents of its children.
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/tree.h"

#include <cstdint>

class fld_list_t;
class sql_vallist;

class qt_tbl_t : public qtree_t {
  public:
    qt_tbl_t(const tree_kids_t &kids, const qt_base_t &base, int tblno);
    // For an index scan: the combination block, the index's two field-value lists, its
    // predicate list (or its key-value block) and the index description itself.
    ~qt_tbl_t() override;

    // Releases the index-scan state (the combination block, the record and what it owns) and
    // leaves a table scan.
    void drop_iscan();

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    void get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) override;
    // parse time and views
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    bool get_cursor_stab(qexpinfo_t *ctx) override;
    status_t vm_chk_n_bldtree(qexpinfo_t *qe) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    // optimizer
    int nodetype() override;
    bool is_ltbl(qexpinfo_t *qe, rssid_t tblid) override;
    void set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey) override;
    bool is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chk_idxscan(qexpinfo_t *qe, idxinfo_t *&idx) override;
    status_t set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                         sql_predlist *&oldkeys) override;
    bool is_singletpl() override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    status_t xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    status_t xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    void get_tblnos(status_t &st, std::int16_t *tblnos, int &count) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;
    status_t scan_demote_rowlock(int mode) override;
    status_t scan_unlock_row() override;
    bool is_basetbl() override;

    // Executor, not virtual. The columns the query reads, filled by every fetch (the caller's
    // list; an index scan adds the key columns it needs in a list of its own).
    status_t xec_registerflds(fldl_val_t *list);
    // Loads the key values of an index scan's key predicates into its key slots.
    status_t setidxvals(qexpinfo_t *ctx);
    // Sorts the value chain of every key record (IN lists) in the index order ('A' or 'D').
    void xec_sort_inopr(status_t &st, char order, sql_predlist *keys);

    std::int16_t tblno;
    tblinfo_t *tbl = nullptr;      // the table-list entry, set by init
    std::uint8_t optbyte = 0;      // set by the optimizer
    std::uint8_t iscan = 0;        // 1: index scan through idx
    idxinfo_t *idx = nullptr;      // set by the optimizer when it chooses an index
    std::int16_t nslots = -1;      // key value slots, counted by init
    std::int32_t keype[30];        // projected-expression numbers of key predicates, -1
    std::int16_t opened = -1;      // 0 once an index scan opened, 1 once its range is over
    fldl_val_t *regflds = nullptr; // columns the query reads (the caller's)
    void *combo = nullptr;         // IN-list stepping array (engine heap)
    std::int32_t scanmode = 0;
    std::uint8_t lookup = 0;       // judged by init: how an index scan's opening finds its rows
    std::uint8_t direct_probe = 0; // judged by init: a probe's key values go straight into the key slots
    std::uint8_t probed = 0;       // the key slots hold a probe's values, the placeholders not (ix_probe)

  protected:
    // The table-scan part of the plan print (shared with the dynamic index).
    void print_scan(int level, qexpinfo_t *ctx);
    // The index-scan lines: the predicate list (each at INDENT(pindent)), or FIRST/LAST for
    // scan positions 6 and 7.
    void print_idxpreds(int level, int pindent, qexpinfo_t *ctx);
    void print_tblscan(int level, qexpinfo_t *ctx);
};

class qt_didx_t : public qt_tbl_t {
  public:
    // The table-scan part scans the temporary table ttblno.
    qt_didx_t(const tree_kids_t &kids, const qt_base_t &base, int ttblno, sql_keylist *keys, sql_pelist *fldids,
              idxinfo_t *didx);
    // Releases its own index description (idx_free, then the record) before the scan part.
    ~qt_didx_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    // rows and columns
    int get_nexprs(qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    bool get_cursor_stab(qexpinfo_t *ctx) override;
    status_t vm_chk_n_bldtree(qexpinfo_t *qe) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    // optimizer
    int nodetype() override;
    bool is_ltbl(qexpinfo_t *qe, rssid_t tblid) override;
    void set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey) override;
    bool is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                int &dtype, int &width, idxinfo_t *idx) override;
    bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                  int &dtype, int &width, idxinfo_t *idx) override;
    bool chk_idxscan(qexpinfo_t *qe, idxinfo_t *&idx) override;
    void setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) override;
    status_t set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                         sql_predlist *&oldkeys) override;
    void setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node) override;
    bool isdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) override;
    bool is_singletpl() override;
    int get_ttblno() override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    void get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    status_t xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    status_t xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    void get_tblnos(status_t &st, std::int16_t *tblnos, int &count) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;
    status_t scan_demote_rowlock(int mode) override;
    status_t scan_unlock_row() override;
    bool is_basetbl() override;

    std::int32_t ttblno;
    tblinfo_t *ttbl = nullptr; // looked up by init
    sql_keylist *keylist;      // the positions the index is built on, in key order
    sql_pelist *fldids;        // per output column: a column of the temporary table
    fldl_val_t *fvlist = nullptr;
    fld_list_t *fldlist = nullptr;
    void *tidtbls = nullptr;            // engine-heap block, as the sort's
    fldl_val_t *pending_vals = nullptr; // key values received before the index exists
    idxinfo_t *didx;                    // the dynamic index, owned
    std::uint8_t idxkind = 0;           // 'H' for an "=" join, 'B' otherwise
    std::uint8_t b1 = 0;
    std::uint8_t built = 0;
    std::uint8_t b2 = 0;
    std::int32_t tkind = 0;
};

// The builder's record of a remote table scan.
struct qt_remote_t {
    const char *text = nullptr; // query text shipped to the remote database
    const char *name = nullptr; // remote name, at most 32 characters
    const dblink_t *link = nullptr;
};

class qt_remtbl_t : public qtree_t {
  public:
    // Copies the text and the link record into engine-heap blocks (a failed one stays null).
    qt_remtbl_t(const tree_kids_t &kids, const qt_base_t &base, const qt_remote_t &rec);
    ~qt_remtbl_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    void print_tuple(qexpinfo_t *ctx) override;
    int get_nexprs(qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    int nodetype() override;
    void set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey) override;
    bool is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chk_idxscan(qexpinfo_t *qe, idxinfo_t *&idx) override;
    status_t set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                         sql_predlist *&oldkeys) override;
    bool is_singletpl() override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    // The statement's end of its handles: the remote cursor closed, the link's transaction
    // ended (the statement's heap releases the node without its destructor).
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;

    char *text = nullptr;
    char rname[36];
    dblink_t *link = nullptr;
    void *rdesc = nullptr; // the executor's remote request
    void *rwork = nullptr; // remt_work_t
    // The statement's parameter numbers of the text's markers, in order (engine heap).
    std::int16_t *params = nullptr;
    std::int16_t nparams = 0;
};

class qt_restrict_t : public qtree_t {
  public:
    qt_restrict_t(const tree_kids_t &kids, const qt_base_t &base, int predno);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    // parse time and views
    void psr_set_base(std::int16_t *outer, std::int16_t *layout, int k) override;
    status_t psr_merge_restricts() override;
    status_t chg_logop_or(qtree_t *input, qtree_t *&root, std::uint8_t refuse) override;
    void chg_grattrs(sql_pelist *list, int &counter) override;
    void chg_fldrefs(sql_pelist *list, int &counter) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    // optimizer
    bool brk_rsts(qexpinfo_t *qe) override;
    bool mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) override;
    bool mrg_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) override;
    status_t opt_idx_for_restricts(qexpinfo_t *qe, qtree_t *&node) override;
    int nodetype() override;
    std::int16_t get_srcid() override;
    void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) override;
    void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) override;
    bool accepts_rsts(std::uint8_t has_aggr) override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    status_t cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&pred) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;
    status_t scan_demote_rowlock(int mode) override;
    status_t scan_unlock_row() override;
    bool is_basetbl() override;

    std::int32_t predno;          // the predicate's number in the expression list
    pe_entry_t *pentry = nullptr; // that entry, set by init
    std::int32_t sortcol = 0;     // the child's first sort column, -1 when none (init)
    std::uint8_t sortdir = 0;
    std::uint8_t orconv = 0; // the OR predicate became an AND of IN lists
    // A table scan below a plain projection may read a row in two parts (init): first the
    // columns the predicate reads (early), then the others (later) for an accepted row only.
    // With an AND whose right operand reads further columns, early holds the left operand's
    // and middle those further ones, read only for a row that the left operand accepts.
    fldl_val_t *early = nullptr, *middle = nullptr, *later = nullptr;
};

// Grouping-array triple: its third word is a field-value list; the array ends with a null one.
struct qt_grp_t {
    std::int32_t tblno;
    void *tplhdl;
    fldl_val_t *fvl;
};

// The projection's attribute block, copied whole from the builder's record.
struct qt_project_attr_t {
    std::uint8_t distinct = 0;
    std::uint8_t errmulti = 0;     // 1 at most one row (a single-row subquery); 2 at most one
                                   // row for each value of the columns after the first
    std::uint8_t errdups = 0;      // a duplicate row is an error
    std::uint8_t distinct2 = 0;    // mirror of distinct
    vec_list *aggr_vals = nullptr; // value objects of the aggregates
    std::uint8_t intotemp = 0;
    std::uint8_t intokind = 0; // 1: "IN RR/PH"
    std::int32_t ttblno = -1;
    void *w1 = nullptr;
    ptr_list_t *nodelist = nullptr;
    std::int32_t w2 = 0;
    fldl_val_t *fvl = nullptr;
    std::int32_t w3 = 0;
    fld_list_t *fl = nullptr;
    // INTO TEMP with long values: the row of fvl with each long value replaced by a text that
    // holds its handle's locator, owning those texts; null when the row holds no long value.
    fldl_val_t *lvfvl = nullptr;
    std::uint8_t b1 = 0;
    std::uint8_t aggr = 0;         // the builder's byte: the select list holds aggregates
    std::uint8_t first_row = 0;    // 1: only whether a row exists counts (the COUNT(*) of an
                                   // uncorrelated EXISTS): aggregates over no groups stop at it
    sql_pelist *grplist = nullptr; // GROUP BY keys, projection-element form
    vec_list *vals1 = nullptr;     // saved keys
    vec_list *vals2 = nullptr;     // current keys
    std::uint8_t b2 = 0;
    std::int32_t nvals = 0;    // values in each of vals1 and vals2
    std::uint8_t grp_flag = 0; // 1: grp_array holds triples
    std::uint8_t b3 = 0;
    qt_grp_t *grp_array = nullptr;
};

// The per-row work of a projection, resolved once by its init, for up to STEPS entries (held
// in the node: its heap may release it without destroying it). Per entry in order: its
// expression, the table whose row id it sets as a row-id column and the table whose row id it
// publishes (-1: none), and whether those are one table that no other entry publishes (right
// after the compute, publishing it copies that row id back); and what the compute first does
// for the grouping records: nothing (0), copies between the records of the scanned table (1) or
// their fetch by row id (2); whether any entry publishes a row id, and whether one does right
// after the compute; the entries each row executes and those that set a row-id column, the
// first nread of these being the ones something reads (the parent's init may find that it reads
// fewer than all); whether a row takes none of that work (passes: the child's row is the
// node's). Until built, the rows resolve it all.
struct qt_project_steps_t {
    static constexpr int STEPS = 32;
    struct step_t {
        etree_t *expr;
        std::uint8_t own_rowid;
        std::int16_t rowid_of;
        std::int16_t publishes;
    };
    step_t step[STEPS];
    std::int16_t count = 0;
    std::int8_t runs[STEPS]; // entry numbers, in entry order
    std::int8_t rowids[STEPS];
    std::int16_t nruns = 0;
    std::int16_t nrowids = 0;
    std::int16_t nread = 0;
    std::uint8_t records = 0;
    bool publishes = false;
    bool publishes_computed = false;
    bool passes = false;
    bool built = false;
};

class qt_project_t : public qtree_t {
  public:
    // A negative temporary table number means none: into-temp and its kind become 0.
    qt_project_t(const tree_kids_t &kids, const qt_base_t &base, const qt_project_attr_t &attr);
    // The aggregate values, the node list, the field-value and field lists, the group-by
    // list, the two value vectors and the grouping array.
    ~qt_project_t() override;

    // Re-initialises the node for the query-block builder and takes a new node id.
    void set_project(qtree_t *child, int distinct, sql_pelist *pelist, int ttblno, int aggr, sql_pelist *grplist,
                     int errmulti, int errdups, int intokind);
    void set_distinct(int distinct);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    void get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) override;
    // Forgets INTO TEMP; the table number and the kind byte stay.
    void clr_ttbl() override;
    int get_nexprs(qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    // parse time and views
    void psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) override;
    psr_blk *psr_get_blkptr() override;
    status_t psr_sep_aggrs(std::uint8_t mode, qtree_t *&root) override;
    status_t do_qtr(qtree_t *&repl) override;
    status_t psr_nest() override;
    status_t do_orderby(sql_selist *&keys, qtree_t *&root) override;
    status_t set_shmem(qtree_t *&root) override;
    status_t vm_conv_fldref(qexpinfo_t *qe) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    status_t vm_get_fldlist(qexpinfo_t *qe, ptr_list_t *targets, sql_fldlist *flds, std::uint8_t &stop) override;
    // optimizer
    void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) override;
    void chg_tblscan(qexpinfo_t *qe) override;
    void idxaggr(qexpinfo_t *qe) override;
    std::uint8_t rm_ttbl(qexpinfo_t *qe, int kind) override;
    int nodetype() override;
    std::int16_t get_srcid() override;
    bool is_lexpr(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool is_rexpr(qexpinfo_t *qe, ptr_list_t *cols) override;
    void set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey) override;
    void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                int &dtype, int &width, idxinfo_t *idx) override;
    bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                  int &dtype, int &width, idxinfo_t *idx) override;
    void setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) override;
    status_t set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                         sql_predlist *&oldkeys) override;
    void setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node) override;
    bool isdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) override;
    bool accepts_rsts(std::uint8_t has_aggr) override;
    bool is_singletpl() override;
    int get_ttblno() override;
    int opt_get_penum(qexpinfo_t *qe, int col) override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    status_t xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) override;
    status_t xec_getvals(qexpinfo_t *ctx, std::int16_t row, SQLDA *out) override;
    status_t describe(qexpinfo_t *ctx, SQLDA *out) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    status_t xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;
    status_t scan_demote_rowlock(int mode) override;
    status_t scan_unlock_row() override;
    bool is_basetbl() override;

    // Executor, not virtual: the select list, the aggregate reset of every projection
    // expression, and the phases of execute (each delivers the next row of its layer).
    sql_pelist *targets() { return pelist; }
    void aggr_reset(qexpinfo_t *ctx);
    status_t xec_p1(qexpinfo_t *ctx, std::uint8_t &row);
    status_t xec_p2(qexpinfo_t *ctx, std::uint8_t &row);
    status_t xec_p3(qexpinfo_t *ctx, std::uint8_t &row);
    status_t xec_p4(qexpinfo_t *ctx, std::uint8_t &row);
    status_t xec_p5(qexpinfo_t *ctx, std::uint8_t &row);
    status_t xec_compute(qexpinfo_t *ctx);
    status_t compute_steps(qexpinfo_t *ctx);
    // What execute adds to the row of xec_p5 over a table scan: the values and the row ids.
    status_t xec_finish(qexpinfo_t *ctx);

    qt_project_attr_t attr;
    qt_project_steps_t steps; // the executor's, built by init
};

// The sort block, copied whole from the builder's record.
struct qt_sort_attr_t {
    std::int32_t ttblno = 0; // the table that holds the sorted rows
    std::uint8_t refill = 0;
    tblinfo_t *ttbl = nullptr; // looked up by init
    sql_selist *sortlist = nullptr;
    fldl_val_t *fvlist = nullptr;
    fld_list_t *fldlist = nullptr;
    void *tidtbls = nullptr; // engine-heap block
};

class qt_sort_t : public qtree_t {
  public:
    qt_sort_t(const tree_kids_t &kids, const qt_base_t &base, const qt_sort_attr_t &attr);
    // Every sort element and the list, the field-value and field lists, the row-id block.
    ~qt_sort_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    int get_nexprs(qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    // optimizer
    void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) override;
    status_t opt_sorts(qexpinfo_t *qe, qtree_t *&node) override;
    int nodetype() override;
    void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                int &dtype, int &width, idxinfo_t *idx) override;
    bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                  int &dtype, int &width, idxinfo_t *idx) override;
    void setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) override;
    void setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node) override;
    bool accepts_rsts(std::uint8_t has_aggr) override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    status_t xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;

    qt_sort_attr_t attr;
};

// The builder's join record.
struct qt_join_rec_t {
    std::int32_t jtype = 8; // 0 = .. 5 >=, 6 exists, 7 not exists, 8 no condition
    std::int32_t quant = 2; // 0 all, 1 any, other none
    std::int32_t lkey_penum = -1;
    pe_entry_t *lkey = nullptr;
    std::int32_t rkey_penum = -1;
    pe_entry_t *rkey = nullptr;
    sql_pelist *jpreds = nullptr;
    std::int32_t nlflds = 0, nrflds = 0;
    std::uint8_t outer = 0, outer_condn = 0, ojpred_exists = 0;
    sql_vallist *cur_vals = nullptr;
    sql_vallist *saved_vals = nullptr;
    fldl_val_t *probe_vals = nullptr;
};

class qt_join_t : public qtree_t {
  public:
    // Join method and the six sortedness bytes start at 0.
    qt_join_t(const tree_kids_t &kids, const qt_base_t &base, const qt_join_rec_t &rec);
    // The predicate list, the current-row block and the saved values with their objects.
    ~qt_join_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    int get_nexprs(qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter) override;
    status_t vm_get_fldlist(qexpinfo_t *qe, ptr_list_t *targets, sql_fldlist *flds, std::uint8_t &stop) override;
    // optimizer
    void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) override;
    void equi_joins(qexpinfo_t *qe) override;
    status_t opt_joins(qexpinfo_t *qe, qtree_t *&node) override;
    int nodetype() override;
    bool is_lexpr(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool is_rexpr(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool is_ltbl(qexpinfo_t *qe, rssid_t tblid) override;
    void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) override;
    bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                int &dtype, int &width, idxinfo_t *idx) override;
    bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                  int &dtype, int &width, idxinfo_t *idx) override;
    void setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) override;
    void setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node) override;
    bool isdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) override;
    bool accepts_rsts(std::uint8_t has_aggr) override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    // executor
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;

    std::int32_t jtype;
    std::int32_t quant;
    std::int32_t method = 0; // 0 nested loop, 1 merge join, 2 augmented nested loop
    std::int32_t lkey_penum;
    pe_entry_t *lkey;
    std::uint8_t lhs_sorted = 0, lhs_desc = 0, lhs_distinct = 0;
    std::int32_t rkey_penum;
    pe_entry_t *rkey;
    std::uint8_t rhs_sorted = 0, rhs_desc = 0, rhs_distinct = 0;
    sql_pelist *jpreds; // further predicates, joined by AND
    std::int32_t nlflds, nrflds;
    std::uint8_t outer, outer_condn, ojpred_exists;
    sql_vallist *cur_vals;   // engine-heap block
    sql_vallist *saved_vals; // value objects owned by the node
    fldl_val_t *probe_vals;  // the left key values, passed to the dynamic index
    void *group = nullptr;   // merge join: the executor's copies of the inner key group
    // Nested loop, judged at each start: the inner scan when it finds at most one row per outer
    // row, and whether each outer (inner) key is read in its column's own value object.
    qt_tbl_t *one_row = nullptr;
    std::uint8_t outer_keys_in_place = 0, inner_keys_in_place = 0;
    // Nested loop, set with each outer row: the double of a one-pair key's decimal outer value,
    // which orders the inner integers that lie clear of it (join.cpp).
    std::uint8_t outer_key_decimal = 0;
    double outer_key_double = 0;
};

class qt_union_t : public qtree_t {
  public:
    qt_union_t(const tree_kids_t &kids, const qt_base_t &base, std::int16_t w, std::int16_t dupelim);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    void psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) override;
    status_t do_qtr(qtree_t *&repl) override;
    status_t do_distinct(qtree_t *&repl) override;
    status_t do_orderby(sql_selist *&keys, qtree_t *&root) override;
    status_t set_shmem(qtree_t *&root) override;
    sql_pelist *psr_getpelist() override;
    void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) override;
    int nodetype() override;
    void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) override;
    void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                      ptr_list_t *colids) override;
    bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                int &dtype, int &width, idxinfo_t *idx) override;
    bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                  int &dtype, int &width, idxinfo_t *idx) override;
    bool isdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    bool ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) override;
    void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) override;
    bool accepts_rsts(std::uint8_t has_aggr) override;
    bool is_singletpl() override;
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec) override;
    void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds, cost_qt_t *&cost,
                       opt_scanord_t *order) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    void xec_resetscans(qexpinfo_t *ctx) override;
    void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) override;
    status_t xec_init_rsshdls(qexpinfo_t *ctx) override;
    status_t xec_clear_rsshdls(qexpinfo_t *ctx) override;

    std::int16_t w;
    std::int16_t dupelim;       // 1 UNION, 0 UNION ALL
    std::uint8_t left_done = 0; // the left child reported its last row
    std::uint8_t rebind = 1;    // the output expressions still read the left child
};

class qt_inter_t : public qtree_t {
  public:
    qt_inter_t(const tree_kids_t &kids, const qt_base_t &base, std::uint8_t b);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    void psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) override;
    status_t do_qtr(qtree_t *&repl) override;
    sql_pelist *psr_getpelist() override;
    int nodetype() override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;

    // INTERSECT and MINUS nodes come from the global allocator.
    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void operator delete(void *block) noexcept { eng_delete(block); }

    std::uint8_t b;
};

class qt_minus_t : public qtree_t {
  public:
    qt_minus_t(const tree_kids_t &kids, const qt_base_t &base, int ignored);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *ctx, int col) override;
    void psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) override;
    status_t do_qtr(qtree_t *&repl) override;
    sql_pelist *psr_getpelist() override;
    int nodetype() override;
    status_t init(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;

    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void operator delete(void *block) noexcept { eng_delete(block); }
};
