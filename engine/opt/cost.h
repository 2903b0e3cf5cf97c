// The cost model: cost parameters, plan costs of query nodes and costs of expressions.
//
//   TBL_SCAN_OVHD_CPU ... TUPLE_FETCH_IO   the 27 cost parameters (defaults at load)
//   cost_init, cost_read_conf              start-up: the cost parameter file "qre_cost_conf"
//   cost_reset_params                      test support: every parameter back to its default
//   cost_qt_t        plan cost of a subtree: CPU, total, I/O, cardinality, record and page size
//     cost_qt_tbl_t    table scan and index scan of a stored table, owning their statistics
//     cost_qt_proj_t, cost_qt_restrict_t, cost_qt_sort_t, cost_qt_join_t, cost_qt_union_t,
//     cost_qt_didx_t   the node kinds with their own evaluation or sum
//   cost_et_t        cost of an expression: selectivity, CPU, I/O and its column statistics
//     cost_et_const_t, cost_et_fldref, cost_et_logop_t, cost_et_relop_t
//   opt_scanord_t    scan order record passed up by eval_treecost
//   opt_predctx_t    restriction information, the predicate context of eval_predcost
//   opt_jrec_t, opt_didxrec_t   the join record and the dynamic index record of the evaluators
//   opt_mem_ok       the optimizer's allocation gate (failable in tests)
//
// Every total is the I/O cost plus the CPU cost times 0.1, truncated toward zero. Products
// that would leave the 32-bit range stop at its end. The storage layer is asked first for
// every figure; when it declines (any non-zero answer, or no handle) the formulas decide.
// Cost objects come from the engine's zero-filling allocator; whoever makes one deletes it.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cstdint>

class sql_tree_t;
class qtree_t;
class etree_t;
class qexpinfo_t;
class idxinfo_t;
class fldl_val_t;
class keydesc_t;
class sql_predlist;
class sql_pelist;
class stat_tbl_t;
class stat_idx_t;
class stat_fld_t;
class data_t;
struct tblinfo_t;
struct rssid_t;
struct opt_remrec_t; // remote statement record of opt_rep_remtbl (opt.h)

// ---- Cost parameters ----

extern std::int32_t TBL_SCAN_OVHD_CPU, TBL_SCAN_FETCH_CPU, TBL_SCAN_FETCH_IO, TBL_SCAN_OVHD_IO;
extern std::int32_t IDX_SCAN_OVHD_CPU, IDX_SCAN_FETCH_CPU, IDX_SCAN_OVHD_IO, IDX_SCAN_FETCH_IO;
extern std::int32_t COST_QT_CPU_WTG, COST_QT_IO_WTG, COST_QT_JOIN_OVHD;
extern std::int32_t TTBL_CREAT_OVHD, TTBL_INSERT_OVHD;
extern std::int32_t COST_IDX_TID, COST_IDX_SCANALL, COST_IDX_IN, COST_IDX_NIN, COST_IDX_UNIQ, COST_IDX_NUNIQ,
    COST_IDX_EQ, COST_IDX_NE, COST_IDX_GLE;
extern std::int32_t TIDX_SCAN_OVHD_CPU, TIDX_SCAN_FETCH_CPU, TIDX_SCAN_OVHD_IO, TIDX_SCAN_FETCH_IO;
extern std::int32_t TUPLE_FETCH_IO;

constexpr std::int32_t COST_ROW_CPU = 100; // per row of a scan, a sort, a dynamic index
constexpr std::int32_t COST_EXPR_CPU = 50; // a constant, a column fetched
// Selectivity of an index search that cannot be estimated.
constexpr double COST_IDX_DFLT_SEL = 0.30;

// Reads the parameter file; 0.
status_t cost_init();
// With TUNE_COSTS starting with y or Y: lines "NAME = value" (further words ignored; a later
// line for a name wins). A line of fewer than three words, without "=" as its second word or
// with an unknown name is skipped and traced. Without a path or a readable file the defaults
// stay (a line on the trace output says why). Always 0.
status_t cost_read_conf();
void cost_reset_params();

// The total of I/O and CPU costs.
std::int32_t cost_total(std::int32_t io, std::int32_t cpu);
// A cost figure stopped at the ends of the 32-bit range.
std::int32_t cost_clamp(std::int64_t v);

// Optimizer allocations: false once the allocations a test allowed have run out.
bool opt_mem_ok();

// ---- Plan costs ----

class cost_et_t;

class cost_qt_t : public eng_obj_t {
  public:
    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }

    cost_qt_t() = default;
    virtual ~cost_qt_t() = default;

    // Fills this object from its input's cost and the node's expression cost (or none).
    virtual void cost_eval(status_t &st, sql_tree_t *node, qexpinfo_t *qe, cost_qt_t *in, cost_qt_t *in2,
                           cost_et_t *expr);
    // Adds the inputs' costs and sets the total.
    virtual void cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second);
    // Computes the total, stores and answers it.
    virtual void cost_getcpuio(status_t &st, std::int32_t &total);
    // -1 when the other plan is strictly cheaper, else 1 (both totals computed afresh).
    virtual void cost_cmp(status_t &st, cost_qt_t *other, std::int16_t &result);

    // The temporary-table charge of a projection INTO TEMP, a sort and a dynamic index.
    void cost_ttbl(status_t &st);
    // Input figures that every evaluation takes over.
    void take_sizes(const cost_qt_t *in);

    std::int32_t cpu = 0;
    std::int32_t cost = 0; // the total
    std::int32_t io = 0;
    std::int32_t card = 0;
    std::int32_t recsz = 30;
    std::int32_t pgsz = 1024;
};

class cost_qt_tbl_t : public cost_qt_t {
  public:
    // Table scan of the table entry t: its handles are made and kept in the entry.
    cost_qt_tbl_t(status_t &st, tblinfo_t *t);
    // Index scan of t through idx; with_keys: the key values keys take part (null: reported as
    // "invalid fldvallist", then costed without them).
    cost_qt_tbl_t(status_t &st, tblinfo_t *t, idxinfo_t *idx, fldl_val_t *keys, bool with_keys);
    ~cost_qt_tbl_t() override;

    stat_tbl_t *tstat = nullptr;
    stat_idx_t *istat = nullptr;

  private:
    status_t open_table(tblinfo_t *t);
    void rowid_scan(bool with_keys);
};

class cost_qt_proj_t : public cost_qt_t {
  public:
    void cost_eval(status_t &st, sql_tree_t *node, qexpinfo_t *qe, cost_qt_t *in, cost_qt_t *in2,
                   cost_et_t *expr) override;
};

class cost_qt_restrict_t : public cost_qt_t {
  public:
    void cost_eval(status_t &st, sql_tree_t *node, qexpinfo_t *qe, cost_qt_t *in, cost_qt_t *in2,
                   cost_et_t *expr) override;
    void cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) override;
};

class cost_qt_sort_t : public cost_qt_t {
  public:
    // Sorting the input's rows by the keys into a temporary table; tblid is the table whose
    // handle answers for the sort cost (the null id for a sort node).
    void cost_sorteval(status_t &st, rssid_t tblid, const keydesc_t *keys, const cost_qt_t *in);
};

// The join record of the join evaluation: the join node's comparison code (8 without one),
// quantifier, method (0 nested loop, 1 merge, 2 augmented nested loop), the element numbers of
// the two key expressions and the predicate list.
struct opt_jrec_t {
    std::int32_t jtype = 8;
    std::int32_t quant = 2;
    std::int32_t method = 0;
    std::int32_t lkey = -1;
    std::int32_t rkey = -1;
    sql_pelist *jpreds = nullptr;
    std::uint8_t rowid = 0; // an augmented join's probe is a row-id lookup: one inner row each
};

class cost_qt_join_t : public cost_qt_t {
  public:
    void cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) override;
    // The repetitions of the inner input beyond its first run, and the join's own work.
    void cost_joineval(status_t &st, const cost_qt_t *outer, const cost_qt_t *inner, const opt_jrec_t *jrec);
};

class cost_qt_union_t : public cost_qt_t {
  public:
    void cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second) override;
};

// The dynamic index record: its build kind and its number of key columns.
struct opt_didxrec_t {
    std::uint8_t kind = 0;
    std::int16_t nkeys = 0;
};

class cost_qt_didx_t : public cost_qt_t {
  public:
    void cost_crdxeval(status_t &st, const cost_qt_t *in, const opt_didxrec_t *rec);
};

// ---- Expression costs ----

class cost_et_t : public eng_obj_t {
  public:
    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }

    cost_et_t() = default;
    cost_et_t(const cost_et_t &) = delete;
    cost_et_t &operator=(const cost_et_t &) = delete;
    // Deletes the column statistics.
    virtual ~cost_et_t();

    // Base: takes over the first operand's selectivity and statistics.
    virtual void cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second);
    virtual void cost_sum(status_t &st, cost_et_t *other);
    virtual void get_expstat(status_t &st, sql_tree_t *node, cost_et_t *first);
    virtual std::int32_t total() const;
    // 9 base, 6 constant, 5 column, 0 logical operator, 1 comparison.
    virtual int nodekind() const;

    double sel = 1.0;
    std::int32_t cpu = 0;
    std::int32_t io = 0;
    stat_fld_t *stat = nullptr; // owned

  protected:
    void take_stat(cost_et_t *from);
};

class cost_et_const_t : public cost_et_t {
  public:
    // value: the constant's current value object (the node keeps it).
    explicit cost_et_const_t(data_t *value) : value(value) { cpu = COST_EXPR_CPU; }
    void cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second) override;
    int nodekind() const override;

    data_t *value;
};

class cost_et_fldref : public cost_et_t {
  public:
    // Plain: selectivity 1.0 and no costs.
    cost_et_fldref() = default;
    // With the statistics of the column (CPU 50); a failure to get them is st.
    cost_et_fldref(status_t &st, int ctx, rssid_t tblid, const char *tblname, const char *owner, int colid);
    int nodekind() const override;
};

class cost_et_logop_t : public cost_et_t {
  public:
    void cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second) override;
    int nodekind() const override;
};

class cost_et_relop_t : public cost_et_t {
  public:
    void cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second) override;
    int nodekind() const override;
};

// ---- Records of the tree walk ----

constexpr int OPT_MAXKEYS = 100;

// What eval_treecost passes upward: whether the rows come in the order of an index, and which.
struct opt_scanord_t {
    std::uint8_t ordered = 0;
    std::int16_t idxno = 0;
    std::int32_t tblno = 0;
    sql_predlist *preds = nullptr;
    std::int16_t keycols[OPT_MAXKEYS];
    std::int16_t nkeys = 0;
    char attrs[7] = {}; // type, order, compress and method codes as the index gives them

    opt_scanord_t() { clear(); }
    void clear();
    // Ordered by idx (not ordered for null).
    void set(const idxinfo_t *idx);
};

// Restriction information, handed to the predicate's eval_predcost as its context: the mode,
// the predicate and, in mode 2, the trial index's key predicates and key columns.
struct opt_predctx_t {
    int mode = 0;
    etree_t *pred = nullptr;
    sql_predlist *keypreds = nullptr;
    const std::int16_t *keycols = nullptr;
    std::int16_t nkeys = 0;
};
