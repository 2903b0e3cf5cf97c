// Expression-tree node classes.
//
//   et_fldref_t       column reference: a field list of (normally one) field descriptors
//   et_const_t        literal: its source text and a NULL flag
//     negate            negates a numeric constant in place (unary minus)
//   et_param_t        parameter marker: parameter and indicator numbers
//   et_pexpr_t        reference to an output column of a subtree
//   sql_et_logop_t    logical operator: 0 AND, 1 OR, 2 NOT
//   et_relop_t        comparison: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=, 6 IN, 7 NOT IN, 8 LIKE,
//                     9 NOT LIKE, 10 BETWEEN, 11 NOT BETWEEN, with a quantifier
//   et_arithop_t      arithmetic: 0 +, 1 -, 2 *, 3 /
//   et_fnop_t         aggregate: 0 MAX, 1 MIN, 2 COUNT, 3 SUM, 4 AVG
//   et_sfn_todate_t   scalar function call bound to its function table entry
//   sfn_entry_t       an entry of the scalar-function table
//   sfn_lookup, sfn_result_value   the executor's table as the parser calls it
//
// Children: logop and arithop have two operands; relop the first elements of its left and right
// operand chains; fnop its argument (none for COUNT(*)); sfn the first argument of its chain.
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/front/model/tree.h"

#include <cstdint>

using sfn_check_fn = status_t (*)(status_t &st, std::int32_t &type, std::int16_t &len, int argc, data_t **argv);
using sfn_eval_fn = status_t (*)(status_t &st, data_t *result, int argc, data_t **argv);

struct sfn_entry_t {
    const char *name;
    sfn_check_fn check;
    sfn_eval_fn evaluate;
};

// The executor's scalar-function table (engine/exec/sfn.h), as the parser looks names up and
// types calls. Binary search by exact (case-sensitive) name; null when absent.
const sfn_entry_t *sfn_lookup(const char *name);
// The result value of a call whose arguments are first and its list links: nothing while an
// argument has no value yet; -20017 past 100 arguments; the check routine's failure, or -20008
// for a negative type or length; otherwise a new value of the type and the length (8 more for
// a type other than varchar and char), scale 8. The check reads the values of constants and
// parameter markers; every other argument is NULL to it. Shared by the parser's semantic check
// and the node's init and set_params.
status_t sfn_result_value(const sfn_entry_t *fn, etree_t *first, data_t *&value);

class et_fldref_t : public etree_t {
  public:
    et_fldref_t(const tree_kids_t &kids, const et_value_t &val, sql_fldlist *flds);
    // Releases the field list object.
    ~et_fldref_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    bool is_col_ref() override;
    void get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) override;
    // parse time and views
    bool is_cexpr(qexpinfo_t *ctx, qtree_t *node) override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    int tid_tblnum(qexpinfo_t *ctx, qtree_t *node) override;
    fldinfo_t *get_fld() override;
    void vm_get_fldinfo(std::int32_t *target, sql_fldlist *flds, int index, std::uint8_t &stop) override;
    void set_tblnum(int tblno) override;
    void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    void chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl) override;
    void chg_fldrefs(sql_pelist *list, int &counter, etree_t *&repl) override;
    void get_chkcols(sql_fldlist *&cols) override;
    bool is_tblfld(int tblno) override;
    // optimizer and cost
    void penumlist(ptr_list_t *list) override;
    bool isidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx) override;
    bool ismcidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx) override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    bool in_fldlist(qexpinfo_t *qe, rssid_t tblid, sql_fldlist *flds) override;
    void eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) override;
    void eval_fldcost(status_t &st, qexpinfo_t *qe, ptr_list_t *charged, cost_et_t *&cost) override;
    // executor
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    status_t get_describe_info(qexpinfo_t *ctx, qtree_t *node, fldinfo_t *rec) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;
    status_t cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&repl,
                                qtree_t *source) override;
    void get_fldid(qexpinfo_t *qe, qtree_t *node, int &colid) override;

    sql_fldlist *flds;
};

struct et_const_rec_t {
    char *text = nullptr; // the literal's source text on the engine heap
    std::uint8_t null = 0;
};

class et_const_t : public etree_t {
  public:
    et_const_t(const tree_kids_t &kids, const et_value_t &val, const et_const_rec_t &rec);
    // Releases the text.
    ~et_const_t() override;

    // Negates a numeric constant in place: its value and its text ("-" before the old text).
    static void negate(et_const_t *node, status_t &st);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    bool is_cexpr(qexpinfo_t *ctx, qtree_t *node) override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    void eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    status_t get_describe_info(qexpinfo_t *ctx, qtree_t *node, fldinfo_t *rec) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;

    char *text;
    std::uint8_t null;
};

struct et_param_rec_t {
    std::int16_t pno = 0;
    std::int16_t ino = 0; // 0: no indicator
};

class et_param_t : public etree_t {
  public:
    et_param_t(const tree_kids_t &kids, const et_value_t &val, const et_param_rec_t &rec);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    bool is_cexpr(qexpinfo_t *ctx, qtree_t *node) override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) override;
    status_t get_describe_info(qexpinfo_t *ctx, qtree_t *node, fldinfo_t *rec) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;

    std::int16_t pno;
    std::int16_t ino;
};

struct et_pexpr_rec_t {
    std::int32_t penum = 0;   // counted from 0, printed from 1
    etree_t *ref = nullptr;   // the referenced expression
    data_t *refval = nullptr; // the referenced value object
};

class et_pexpr_t : public etree_t {
  public:
    et_pexpr_t(const tree_kids_t &kids, const et_value_t &val, const et_pexpr_rec_t &rec);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    void get_tlist(status_t &st, qexpinfo_t *ctx, qtree_t *node, ptr_list_t *&list, int flag) override;
    // parse time and views
    bool is_cexpr(qexpinfo_t *ctx, qtree_t *node) override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    int get_penum() override;
    void set_penum(int penum) override;
    int tid_tblnum(qexpinfo_t *ctx, qtree_t *node) override;
    void vm_get_fldinfo(std::int32_t *target, sql_fldlist *flds, int index, std::uint8_t &stop) override;
    void psr_chg_penum(std::int16_t *order, std::int16_t *layout, int k, bool below) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    bool uses_penum_below(int n) override;
    // optimizer and cost
    void penumlist(ptr_list_t *list) override;
    void subst_pexprs(qexpinfo_t *qe, sql_pelist *out, etree_t *&expr) override;
    void map_penum(ptr_list_t *map) override;
    bool aggrfn(qexpinfo_t *qe, qtree_t *node) override;
    bool isidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx) override;
    bool ismcidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *idx) override;
    void getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    void eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) override;
    // executor
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t xec_setp(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    status_t xec_set_datap(qexpinfo_t *ctx, qtree_t *node) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    status_t get_describe_info(qexpinfo_t *ctx, qtree_t *node, fldinfo_t *rec) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;
    status_t cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&repl,
                                qtree_t *source) override;
    void get_fldid(qexpinfo_t *qe, qtree_t *node, int &colid) override;

    std::int32_t penum;
    etree_t *ref;
    data_t *refval;
};

class sql_et_logop_t : public etree_t {
  public:
    sql_et_logop_t(const tree_kids_t &kids, const et_value_t &val, int op);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    int get_exprtype() override;
    bool is_eqpred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst) override;
    status_t do_etr(etree_t *&root) override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    bool get_oj_pred() override;
    int psr_nodetype() override;
    // optimizer and cost
    status_t transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, etree_t *&out) override;
    status_t get_predlist(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, sql_predlist *&list) override;
    bool is_and() override;
    bool is_or() override;
    void getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) override;
    status_t rm_pred(idxinfo_t *idx, etree_t *&out) override;
    void rm_subpred(idxinfo_t *idx, etree_t *&out) override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    void eval_predcost(status_t &st, qexpinfo_t *qe, opt_predctx_t *pctx, qtree_t *node, cost_et_t *&cost) override;
    // executor
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;
    status_t chk_terminate(qexpinfo_t *ctx, qtree_t *node, int penum, std::uint8_t dir, std::uint8_t &term) override;

    std::int32_t op;
    // The optimizer's, for an AND of a restriction: the right operand is the cheaper one to
    // read first, where the restriction reads the operands' columns apart.
    std::uint8_t right_first = 0;
    // The executor's: whether the right (left) operand may be left out when the other one
    // decides (1), may not (0), or is not judged yet (-1: init, set_params and clr_params
    // judge anew).
    std::int8_t right_skips = -1, left_skips = -1;
    // The executor's: whether the right operand is free of effects, so that it may be left out
    // when the left one decides (judged into right_skips).
    bool right_may_go();
    // The same for the left operand, when the right one is read first (judged into left_skips).
    bool left_may_go();
};

// Outer-join mark bytes of a comparison.
enum : int { RM_OJPRED = 0, RM_KEYPRED = 1, RM_SUBQ = 2, RM_NULLCMP = 3 };

struct et_relop_rec_t {
    std::int32_t op = 0;
    std::int32_t quant = 2;
    // [0] outer-join predicate, [1] key predicate, [2] subquery mark, [3] NULL comparison
    std::uint8_t marks[4] = {0, 0, 0, 0};
    void *joinptr = nullptr; // the join-list entry holding the comparison's subquery tree
    // A condition of a LEFT OUTER JOIN's ON clause: the table that join brings in; -1 otherwise.
    std::int16_t on_tbl = -1;
};

class et_relop_t : public etree_t {
  public:
    et_relop_t(const tree_kids_t &kids, const et_value_t &val, const et_relop_rec_t &rec);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    int get_exprtype() override;
    // parse time and views
    etree_t *get_copy(int &counter, etree_t *parent) override;
    int get_relop() override;
    bool get_oj_pred() override;
    // Also true when the comparison carries the subquery mark.
    bool has_subq_mark() override;
    void psr_set_joinptr(void *entry) override;
    void psr_chg_base(std::int16_t *outer, qtree_t *&input, int k) override;
    void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) override;
    int psr_nodetype() override;
    void set_relop(int op, int quant) override;
    // optimizer and cost
    status_t transform_pred(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, etree_t *&out) override;
    status_t get_predlist(qexpinfo_t *qe, qtree_t *node, qt_restrict_t *rst, sql_predlist *&list) override;
    void getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) override;
    status_t rm_pred(idxinfo_t *idx, etree_t *&out) override;
    void rm_subpred(idxinfo_t *idx, etree_t *&out) override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    void eval_expcost(status_t &st, qexpinfo_t *qe, qtree_t *node, cost_et_t *&cost) override;
    void eval_predcost(status_t &st, qexpinfo_t *qe, opt_predctx_t *pctx, qtree_t *node, cost_et_t *&cost) override;
    // executor
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;
    // execute's answer for a row that the comparison does not read in place.
    status_t walk(qexpinfo_t *ctx, int &truth);
    status_t chk_terminate(qexpinfo_t *ctx, qtree_t *node, int penum, std::uint8_t dir, std::uint8_t &term) override;

    std::int32_t op;
    std::int32_t quant;
    std::uint8_t marks[4];
    void *joinptr;
    std::int16_t on_tbl;
    // The executor's: the value of a constant comparand of a FLOAT operand (float_of), read
    // once as the double that comparing with it reads on every row (float_value).
    const data_t *float_of = nullptr;
    double float_value = 0;
    // The executor's: whether the comparison is one pair (or BETWEEN over one value) of
    // operands read as they are, of types ordered in place, with no NULL-comparison or
    // outer-join mark (> 0: the order that reads them, relop.cpp), is not (0), or is not judged
    // yet (-1: init, set_params and clr_params judge anew at the next row).
    std::int8_t read_in_place = -1;
    // With read_in_place > 0: where the value of the tested operand, of the comparand (or lower
    // bound) and of the upper bound is kept, and the type each had when judged.
    data_t *const *in_place_at[3] = {};
    std::int32_t in_place_type[3] = {}; // dtype_id
};

class et_arithop_t : public etree_t {
  public:
    et_arithop_t(const tree_kids_t &kids, const et_value_t &val, int op);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) override;
    int psr_nodetype() override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;

    std::int32_t op;
    // Whether both operands are constants (or such arithmetic): -1 until the first execute
    // judges it. Then folded once value holds their result, whose truth is folded_truth: later
    // rows take it as it stands.
    std::int8_t of_constants = -1;
    bool folded = false;
    int folded_truth = 0;
};

// The aggregate's block, copied whole from the builder's record.
struct et_fnop_attr_t {
    std::int32_t fn = 0; // 0 MAX, 1 MIN, 2 COUNT, 3 SUM, 4 AVG
    std::uint8_t distinct = 0;
    data_t *prev = nullptr; // working object of the executor (the previous DISTINCT value)
    std::int32_t first = 0; // first-row flag
    std::int32_t count = 0; // values accumulated in the group
    data_t *sum = nullptr;  // running sum
    data_t *cnt = nullptr;  // count value of AVG
    data_t *quot = nullptr; // quotient of AVG
    std::int64_t isum = 0;  // integer values added since the running sum was last brought up to date
};

class et_fnop_t : public etree_t {
  public:
    et_fnop_t(const tree_kids_t &kids, const et_value_t &val, const et_fnop_attr_t &attr);
    // Deletes the node's value object once, then the working object and the three values.
    ~et_fnop_t() override;

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    bool is_aggr() override;
    void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    void chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl) override;
    // optimizer
    bool aggrfn(qexpinfo_t *qe, qtree_t *node) override;
    bool chkidxaggr(qexpinfo_t *qe, qt_tbl_t *tbl) override;
    void setidxaggr(qexpinfo_t *qe, int &counter, ptr_list_t *idxlist, qt_tbl_t *tbl, etree_t *&out) override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    // executor
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    void get_distexpr(etree_t *&place) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t aggr_final(qexpinfo_t *ctx) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;
    void aggr_reset(qexpinfo_t *ctx) override;

    et_fnop_attr_t attr;
};

class et_sfn_todate_t : public etree_t {
  public:
    et_sfn_todate_t(const tree_kids_t &kids, const et_value_t &val, const sfn_entry_t *fn);

    void sz(std::int32_t &total) override;
    void dump(int depth, const char *caption) override;
    void print(int level, qexpinfo_t *ctx) override;
    etree_t *psr_copy() override;
    etree_t *get_copy(int &counter, etree_t *parent) override;
    void validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) override;
    void is_gexpr(status_t &st, int &cls) override;
    int psr_nodetype() override;
    status_t opt_form_token(ptr_list_t *selist, char *buf, int &len) override;
    status_t init(qexpinfo_t *ctx, qtree_t *node) override;
    status_t set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) override;
    int get_nullability(qexpinfo_t *ctx, qtree_t *node) override;
    status_t describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) override;
    status_t xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) override;
    bool clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) override;
    status_t execute(qexpinfo_t *ctx, int &truth) override;

    const sfn_entry_t *fn;
};
