// Tree node bases: the one virtual interface of every query-tree and expression-tree node.
//
//   sql_tree_t   two children, a parent and a 16-bit node id; nodes live on the engine heap
//   qtree_t      query-tree node: flag block, projection list (output columns), query block
//   etree_t      expression node: value object, kind byte, next expression of a list
//   tree_kids_t, qt_base_t, et_value_t   the records every node constructor takes by value
//   sql_tree_t::release   returns a node's memory to the allocator that made it, without
//                         running its destructor (how a node releases its children)
//
// The operations are grouped by the phase that calls them: tree basics, parse time and views,
// optimizer, cost, executor. A base form that the phases define as a plain walk of the
// children, or as a constant answer, is given here; a base with real work of a later phase is
// defined in that phase's folder.
//
// Argument lists. Where the phases call an operation with different argument lists, one list
// is kept here:
//   get_tlist (status, context, evaluating node, list, flag): the context and the node are both
//     needed, since a projected-expression reference resolves at the node.
//   get_nexprs is the number of output columns (also called get_ncols); vm_conv_fldref is also
//     called vm_conv_fld_ref; set_tblnum is also called psr_set_tblno; uses_penum_below is also
//     called psr_refs_below; slots 20 and 22 of the expression interface are vm_get_fldinfo and
//     has_subq_mark; slots 22 and 23 of the query interface are do_distinct and psr_nest.
//   vm_chk_n_bldtree (context): the second argument some callers pass (always 0) is dropped.
//   set_idxscan answers its status by value: (context, columns, index, node out, old keys out).
//   set_iscan (context, index, key predicate element or -1, old key element out).
//   is_iscan and the other optimizer operations take the context first.
//   xec_setidxvals (context, key values or null): the join and the dynamic index pass values,
//     the other callers none.
//   get_copy (node counter, parent); cnst_replace_pexpr of the expressions also takes the
//     column source (a query tree), which the query-tree form passes as its own child.
// Column lists, renumbering maps and direction lists are ptr_list_t of 16-bit numbers
// (each item points to one std::int16_t).
// Answers where the texts differ: MINUS answers nodetype 8 (only the parser sees MINUS nodes);
// a table scan adds its table number to get_tlist when the flag asks for production and its
// table-list entry is neither temporary nor skipped.
#pragma once

#include "engine/runtime/tid.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/status.h"

#include <cstddef>
#include <cstdint>

class sql_tree_t;
class qtree_t;
class etree_t;
class qt_restrict_t;
class qt_tbl_t;
class qexpinfo_t;
class psr_blk;
class data_t;
class fldl_val_t;
class sql_pelist;
class sql_selist;
class sql_fldlist;
class sql_predlist;
class sql_idxlist;
class idxinfo_t;
class cost_qt_t;
class cost_et_t;
class tpl_hdl_t;
struct fldinfo_t;
struct opt_scanord_t;
struct opt_predctx_t;
struct opt_remrec_t;
struct SQLDA;

// Children record of every node constructor.
struct tree_kids_t {
    sql_tree_t *left = nullptr;
    sql_tree_t *right = nullptr;
    std::int16_t id = 0;
};

// Query-node record: flag block, projection list, query block.
struct qt_base_t {
    std::uint8_t *flag = nullptr;
    sql_pelist *pelist = nullptr;
    psr_blk *blk = nullptr;
};

// Value record of every expression constructor.
struct et_value_t {
    data_t *value = nullptr;
    std::uint8_t kind = 0;
};

class sql_tree_t {
  public:
    explicit sql_tree_t(const tree_kids_t &kids);
    sql_tree_t(const sql_tree_t &) = delete;
    sql_tree_t &operator=(const sql_tree_t &) = delete;
    // Releases the memory, not the contents, of the two children.
    virtual ~sql_tree_t();

    // --- tree basics (slots 2 to 9)
    // Adds the subtree's memory size to total.
    virtual void sz(std::int32_t &total);
    // Debug dump at depth with an optional caption.
    virtual void dump(int depth, const char *caption);
    // Plan print at level with the statement's query expression as context.
    virtual void print(int level, qexpinfo_t *ctx);
    // Deep copy of the subtree, or null.
    virtual sql_tree_t *psr_copy();
    // 2 query node, 1 value expression, 0 logical or comparison node.
    virtual int get_exprtype();
    virtual bool is_col_ref();
    // Collects table numbers of a subtree into list (made on first use); flag 1 asks for
    // production (temporary tables of INTO TEMP projections, scanned tables not skipped).
    virtual void get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag);
    // Forgets temporary-table production; the base does nothing.
    virtual void clr_ttbl();

    // Makes child the left (right) child and, when not null, this node its parent.
    sql_tree_t *set_lchild(sql_tree_t *child);
    sql_tree_t *set_rchild(sql_tree_t *child);
    // Exchanges the children; their parent links stay as they are.
    void swap_children();

    // Node memory comes from the engine heap current at creation time.
    static void *operator new(std::size_t bytes) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *block) noexcept;
    static void operator delete(void *, void *) noexcept {}
    // Returns a node's memory without running its destructor.
    static void release(sql_tree_t *node);

    sql_tree_t *left;
    sql_tree_t *right;
    sql_tree_t *parent;
    std::int16_t id;

  protected:
    // The sql_tree_t form of dump: prefix, caption and "\t", N/L/R, "[id]\n", then the children.
    void dump_shape(int depth, const char *caption);
};

class qtree_t : public sql_tree_t {
  public:
    qtree_t(const tree_kids_t &kids, const qt_base_t &base);
    // Releases the flag block and the projection list object.
    ~qtree_t() override;

    qtree_t *lq() const { return static_cast<qtree_t *>(left); }
    qtree_t *rq() const { return static_cast<qtree_t *>(right); }

    // --- tree basics
    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    qtree_t *psr_copy() override;
    int get_exprtype() override;

    // --- slots 10 to 14: rows and output columns
    // One projected row: the kind word, the id, " : <", the current values, ">\n".
    virtual void print_tuple(qexpinfo_t *ctx);
    // Number of output columns (get_ncols).
    virtual int get_nexprs(qexpinfo_t *ctx);
    // The expression of an output column and the node that owns it, or null.
    virtual etree_t *get_expr(qexpinfo_t *ctx, int col, qtree_t *&owner);
    // The value object holding an output column's current value, or null.
    virtual data_t *get_peval(qexpinfo_t *ctx, int col);
    virtual bool get_cursor_stab(qexpinfo_t *ctx);

    // --- parse time and views (slots 15 to 32)
    virtual void psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root);
    virtual psr_blk *psr_get_blkptr();
    // outer: node ids ended by -1; layout: (node id, column count) pairs ended by an id below 1.
    virtual void psr_set_base(std::int16_t *outer, std::int16_t *layout, int k);
    virtual status_t psr_merge_restricts();
    virtual status_t psr_sep_aggrs(std::uint8_t mode, qtree_t *&root);
    virtual status_t chg_logop_or(qtree_t *input, qtree_t *&root, std::uint8_t refuse);
    virtual status_t do_qtr(qtree_t *&repl);
    virtual status_t do_distinct(qtree_t *&repl);
    virtual status_t psr_nest();
    virtual status_t do_orderby(sql_selist *&keys, qtree_t *&root);
    virtual status_t set_shmem(qtree_t *&root);
    virtual void chg_grattrs(sql_pelist *list, int &counter);
    virtual void chg_fldrefs(sql_pelist *list, int &counter);
    virtual sql_pelist *psr_getpelist();
    virtual status_t vm_chk_n_bldtree(qexpinfo_t *qe);
    virtual status_t vm_conv_fldref(qexpinfo_t *qe);
    virtual status_t vm_alter_attrs(qexpinfo_t *qe, int pe_off, int tbl_off, int &counter);
    // targets: items pointing to 32-bit field numbers (-1 once mapped).
    virtual status_t vm_get_fldlist(qexpinfo_t *qe, ptr_list_t *targets, sql_fldlist *flds, std::uint8_t &stop);

    // --- optimizer (slots 33 to 66)
    virtual bool brk_rsts(qexpinfo_t *qe);
    virtual void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed);
    virtual void chg_tblscan(qexpinfo_t *qe);
    virtual bool mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del);
    virtual void equi_joins(qexpinfo_t *qe);
    virtual bool mrg_rsts(qexpinfo_t *qe, qtree_t *&node, int &del);
    virtual status_t opt_idx_for_restricts(qexpinfo_t *qe, qtree_t *&node);
    virtual status_t opt_joins(qexpinfo_t *qe, qtree_t *&node);
    virtual status_t opt_sorts(qexpinfo_t *qe, qtree_t *&node);
    virtual void idxaggr(qexpinfo_t *qe);
    virtual std::uint8_t rm_ttbl(qexpinfo_t *qe, int kind);
    // Node-kind code: 0 tbl, 1 remtbl, 2 didx, 3 restrict, 4 project, 5 join, 6 inter,
    // 7 union, 8 minus, 9 sort; -1 here (after a trace).
    virtual int nodetype();
    virtual std::int16_t get_srcid();
    virtual bool is_lexpr(qexpinfo_t *qe, ptr_list_t *cols);
    virtual bool is_rexpr(qexpinfo_t *qe, ptr_list_t *cols);
    virtual bool is_ltbl(qexpinfo_t *qe, rssid_t tblid);
    virtual void set_iscan(qexpinfo_t *qe, idxinfo_t *idx, int keypred, int &oldkey);
    virtual bool is_iscan(qexpinfo_t *qe, rssid_t tblid, idxinfo_t *&idx);
    virtual void mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge);
    virtual void get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *tblnos,
                              ptr_list_t *colids);
    virtual bool chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                        int &dtype, int &width, idxinfo_t *idx);
    virtual bool chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                          std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *idx);
    virtual bool chk_idxscan(qexpinfo_t *qe, idxinfo_t *&idx);
    virtual void setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node);
    virtual status_t set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *idx, qtree_t *&node,
                                 sql_predlist *&oldkeys);
    virtual void setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *idx, int nkeys, qtree_t *&node);
    virtual bool isdistinct(qexpinfo_t *qe, ptr_list_t *cols);
    virtual bool ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols);
    virtual void get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out);
    virtual bool accepts_rsts(std::uint8_t has_aggr);
    virtual bool is_singletpl();
    virtual int get_ttblno();
    virtual int opt_get_penum(qexpinfo_t *qe, int col);
    virtual status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *linkname, opt_remrec_t *rec);

    // --- cost (slots 67, 68)
    virtual void eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                               cost_qt_t *&cost, opt_scanord_t *order);
    // Leaves in cost a plan-cost object for the subtree. The two table scans fill the object
    // the caller passes; the other classes replace a null pointer. The caller deletes it.
    virtual void get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost);

    // --- executor (slots 69 to 86)
    virtual status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in);
    virtual bool clr_params(std::uint8_t mode, qexpinfo_t *ctx);
    virtual status_t init(qexpinfo_t *ctx);
    virtual status_t execute(qexpinfo_t *ctx, std::uint8_t &row);
    virtual void xec_resetscans(qexpinfo_t *ctx);
    virtual status_t xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys);
    virtual status_t xec_getvals(qexpinfo_t *ctx, std::int16_t row, SQLDA *out);
    virtual status_t describe(qexpinfo_t *ctx, SQLDA *out);
    virtual status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec);
    virtual status_t xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl);
    virtual void opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map);
    virtual status_t cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&pred);
    // Stores the table numbers of the subtree's table scans at tblnos[count], count + 1 each;
    // the array has room for every table of the statement. Always success.
    virtual void get_tblnos(status_t &st, std::int16_t *tblnos, int &count);
    virtual status_t xec_init_rsshdls(qexpinfo_t *ctx);
    virtual status_t xec_clear_rsshdls(qexpinfo_t *ctx);
    virtual status_t scan_demote_rowlock(int mode);
    virtual status_t scan_unlock_row();
    virtual bool is_basetbl();

    std::uint8_t *flag; // one-byte block on the engine heap (the executor's start flag)
    sql_pelist *pelist; // output columns
    psr_blk *blk;       // query block the node was built for

  protected:
    // Shared frame of the query-node dumps: caption line, then "Q[word]" as caption.
    void dump_node(int depth, const char *caption, const char *word);
    // Replaces a changed child by repl (the child's parent becomes this node).
    void take_left(qtree_t *repl);
    void take_right(qtree_t *repl);
    // Detaches a node from its children and returns its memory.
    static void free_node(qtree_t *node);
    // The walk of the rewrites that may replace a child: call(child, repl) runs the rewrite on
    // each child, which then is replaced by repl; the first failure ends the walk.
    template <class Call>
    status_t rewrite_kids(Call call);
};

template <class Call>
status_t qtree_t::rewrite_kids(Call call) {
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<qtree_t *>(*child);
        qtree_t *repl = c;
        if (status_t st = call(c, repl); st != ST_OK)
            return st;
        child == &left ? take_left(repl) : take_right(repl);
    }
    return ST_OK;
}

class etree_t : public sql_tree_t {
  public:
    etree_t(const tree_kids_t &kids, const et_value_t &val);
    // Deletes the value object and releases the memory of the next expression.
    ~etree_t() override;

    etree_t *le() const { return static_cast<etree_t *>(left); }
    etree_t *re() const { return static_cast<etree_t *>(right); }
    data_t *get_data() const { return value; }

    // --- tree basics
    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    int get_exprtype() override;
    bool is_col_ref() override;

    // --- slots 10 to 35: parse time and views
    virtual bool is_eqpred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst);
    virtual status_t do_etr(etree_t *&root);
    // True when the expression holds no column reference (over the query node given).
    virtual bool is_cexpr(qexpinfo_t *ctx, qtree_t *node);
    virtual etree_t *get_copy(int &counter, etree_t *parent);
    virtual int get_relop();
    virtual bool get_oj_pred();
    virtual int get_penum();
    virtual void set_penum(int penum);
    virtual int tid_tblnum(qexpinfo_t *ctx, qtree_t *node);
    virtual fldinfo_t *get_fld();
    // Maps a target column; other than the column and projected-expression references every
    // expression answers stop 1.
    virtual void vm_get_fldinfo(std::int32_t *target, sql_fldlist *flds, int index, std::uint8_t &stop);
    virtual bool is_aggr();
    virtual bool has_subq_mark();
    virtual void psr_set_joinptr(void *entry); // a join-list entry of the query block
    virtual void psr_chg_base(std::int16_t *outer, qtree_t *&input, int k);
    virtual void set_tblnum(int tblno);
    virtual void psr_chg_penum(std::int16_t *order, std::int16_t *layout, int k, bool below);
    virtual void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete);
    // Grouping class: 1 aggregated or grouping, 0 uses a column outside any aggregate,
    // 2 uses no column.
    virtual void is_gexpr(status_t &st, int &cls);
    virtual int psr_nodetype();
    virtual bool uses_penum_below(int n);
    virtual void set_relop(int op, int quant);
    virtual void chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl);
    virtual void chg_fldrefs(sql_pelist *list, int &counter, etree_t *&repl);
    virtual void get_chkcols(sql_fldlist *&cols);
    virtual bool is_tblfld(int tblno);

    // --- optimizer (slots 36 to 52)
    virtual status_t transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, etree_t *&out);
    virtual status_t get_predlist(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, sql_predlist *&list);
    virtual void penumlist(ptr_list_t *list);
    virtual void subst_pexprs(qexpinfo_t *qe, sql_pelist *out, etree_t *&expr);
    virtual void map_penum(ptr_list_t *map);
    virtual bool is_and();
    virtual bool is_or();
    virtual bool aggrfn(qexpinfo_t *qe, qtree_t *node);
    virtual bool isidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx);
    virtual bool ismcidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx);
    virtual void getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list);
    virtual status_t rm_pred(idxinfo_t *idx, etree_t *&out);
    virtual void rm_subpred(idxinfo_t *idx, etree_t *&out);
    virtual bool chkidxaggr(qexpinfo_t *qe, qt_tbl_t *tbl);
    virtual void setidxaggr(qexpinfo_t *qe, int &counter, ptr_list_t *idxlist, qt_tbl_t *tbl, etree_t *&out);
    virtual status_t opt_form_token(ptr_list_t *selist, char *buf, int &len);
    virtual bool in_fldlist(qexpinfo_t *qe, rssid_t tblid, sql_fldlist *flds);

    // --- cost (slots 53 to 55)
    virtual void eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost);
    virtual void eval_predcost(status_t &st, qexpinfo_t *qe, opt_predctx_t *pctx, qtree_t *node, cost_et_t *&cost);
    virtual void eval_fldcost(status_t &st, qexpinfo_t *qe, ptr_list_t *charged, cost_et_t *&cost);

    // --- executor (slots 56 to 71; node is the query node whose rows the expression reads)
    virtual status_t init(qexpinfo_t *ctx, qtree_t *node);
    virtual status_t xec_setp(qexpinfo_t *ctx, qtree_t *node);
    virtual void get_distexpr(etree_t *&place);
    virtual status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound);
    virtual status_t xec_set_datap(qexpinfo_t *ctx, qtree_t *node);
    virtual int get_nullability(qexpinfo_t *ctx, qtree_t *node);
    virtual status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node);
    virtual status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec);
    virtual status_t get_describe_info(qexpinfo_t *ctx, qtree_t *node, fldinfo_t *rec);
    virtual bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node);
    virtual status_t aggr_final(qexpinfo_t *ctx);
    // truth: 0 false, 1 true, 2 unknown, 3 outer-join predicate not satisfied.
    virtual status_t execute(qexpinfo_t *ctx, int &truth);
    virtual void aggr_reset(qexpinfo_t *ctx);
    virtual status_t cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&repl,
                                        qtree_t *source);
    virtual void get_fldid(qexpinfo_t *qe, qtree_t *node, int &colid);
    virtual status_t chk_terminate(qexpinfo_t *ctx, qtree_t *node, int penum, std::uint8_t dir, std::uint8_t &term);

    // Opens (releases) the storage handles of the value objects of the subtree: left, right and
    // the next expressions depth first, then the node's own value; stops at the first failure.
    status_t xec_init_rsshdls(qexpinfo_t *ctx);
    status_t xec_clear_rsshdls(qexpinfo_t *ctx);

    data_t *value;     // owned
    std::uint8_t kind; // the builder's kind byte
    etree_t *next;     // next expression of an operand list

  protected:
    // Shared frame of the expression dumps: caption line, "E[word] kind\t" and the value text
    // as caption, then the next expression at the same depth with the caption ",".
    void dump_node(int depth, const char *caption, const char *word);
    // Sets a replacement child (its parent becomes this node).
    void take_left(etree_t *repl);
    void take_right(etree_t *repl);
};

// The operand list of an expression: the expression and its next links, printed at level with
// separator between them; "???" when there is no first expression.
void print_chain(etree_t *first, int level, qexpinfo_t *ctx, const char *separator);
