// Query blocks: one record per SELECT block of a statement, filled by the grammar and
// turned into a query tree when the statement's tree is built.
//
//   psr_fromitem_t, psr_fromlist_t   a table of the FROM clause, with the tree of a derived
//                                    table or expanded view (or none)
//   psr_ojpair_t, psr_ojlist_t       an outer-join pair {outer table, inner table}
//   psr_tblinput_t                   a table and the projection that delivers its columns
//   psr_jentry_t, psr_joinlist_t     a nested predicate: a comparison, IN or EXISTS whose
//                                    operand is a subquery
//   psr_corr_t                       a column of an enclosing block that the block reads
//   psr_blk                          the query block
//     psr_blk         an empty block with its internal byte
//     set_qspec       stores the clauses of a finished SELECT block
//     add_to_jlist    attaches a nested predicate
//     build_tree      builds the block's query tree
//
// A block comes from the global allocator; the grammar registers it in the parser
// environment's free list, which deletes it when the parse ends. The block owns its
// nested-predicate list and entries, its table-input records and an outer-join list it had to
// make itself; the trees and projection lists it refers to live on the statement's engine heap.
#pragma once

#include "engine/front/parser/psr_env.h"
#include "engine/front/model/qtree.h"

#include <cstdint>

class et_relop_t;

// One table of a FROM clause.
struct psr_fromitem_t {
    pl_node_t link;
    std::int16_t tblno; // the entry's number in the statement's table list
    qtree_t *subtree;   // the tree of a derived table or expanded view, or null
};

class psr_fromlist_t : public sql_list_t<psr_fromitem_t> {
  public:
    using sql_list_t::sql_list_t;
};

// An outer-join pair: the rows of the outer table are kept without a match in the inner one.
struct psr_ojpair_t {
    pl_node_t link;
    std::int16_t outer;
    std::int16_t inner;
};

class psr_ojlist_t : public sql_list_t<psr_ojpair_t> {
  public:
    using sql_list_t::sql_list_t;
};

// The projection that delivers one table's columns to the base builder, which hangs the
// table node below it (psr_get_base).
struct psr_tblinput_t {
    pl_node_t link;
    std::int16_t tblno;
    qtree_t *proj;
};

class psr_tblinputs_t : public sql_list_t<psr_tblinput_t> {
  public:
    using sql_list_t::sql_list_t;
};

// The statement kinds of the parser environment's block-kind word.
enum : int { PSR_OTHER = 0, PSR_SELECT = 1, PSR_INSERT = 2, PSR_UPDATE = 3, PSR_DELETE = 4 };

// What the block builder reads of the statement being parsed.
inline int psr_stmt_kind() { return psr_cur_env->blkkind; }
inline bool psr_in_view_text() { return psr_cur_env->chkmode != 0; }
inline bool psr_refs_view() { return psr_cur_env->view != 0; }
inline bool psr_refs_remote() { return psr_cur_env->remote != 0; }
// The entry numbered penum of the statement's expression list receives x, or is marked
// shared (its tree belongs to another entry as well).
void psr_set_expr(int penum, etree_t *x);
void psr_set_shared(int penum);

// Nested-predicate kinds and quantifiers.
enum : int {
    NEST_EQ = 0,
    NEST_NE = 1,
    NEST_LT = 2,
    NEST_GT = 3,
    NEST_LE = 4,
    NEST_GE = 5,
    NEST_EXISTS = 6,
    NEST_NOTEXISTS = 7,
    NEST_OTHER = 8
};
enum : int { QUANT_ALL = 0, QUANT_ANY = 1, QUANT_NONE = 2 };

// A comparison, IN, NOT IN, EXISTS or NOT EXISTS predicate whose operand is a subquery. IN is
// kind 0 with ANY, NOT IN kind 1 with ALL, EXISTS and NOT EXISTS have no quantifier.
struct psr_jentry_t {
    pl_node_t link;
    et_relop_t *pred;   // its join pointer points back to the entry
    std::int32_t kind;  // NEST_*
    std::int32_t quant; // QUANT_*
    qtree_t *subq;      // the inner block's projection (or a set operation over blocks)
    std::uint8_t in_having;
    std::uint8_t one_shot; // 1 while the OR rewrite has not used subq itself
};

// Entries come from the global allocator (eng_new) and belong to the list.
class psr_joinlist_t : public sql_list_t<psr_jentry_t> {
  public:
    psr_joinlist_t() : sql_list_t(2) {}
    ~psr_joinlist_t();
    // A new list with a copy of every entry and of its two trees; each copied comparison's
    // join pointer names its new entry. Null for a null source.
    static psr_joinlist_t *psr_copy(const psr_joinlist_t *src);
};

// A column of an enclosing block that this block reads (its descriptor keeps the enclosing
// table's number), and the comparisons that will correlate it, null until the unnesting
// builds them: pred compares the enclosing column with the block's copy of it (for a nullable
// column of a block whose COUNT reads an outer join, taking NULL as a value, so that a NULL
// correlation value meets its own group).
struct psr_corr_t {
    fldinfo_t fld;
    et_relop_t *pred;
    // 1: a comparison of the column ANDed into the block's WHERE clause makes it unknown for
    // a NULL correlation value, so that value meets no row of the block
    std::uint8_t rejects_null;
};

constexpr int PSR_MAXCORR = 25; // correlation records of one block
// Node ids an outer-tree list of psr_set_base holds (the caller's first one and 25 subquery
// trees), followed by -1.
constexpr int PSR_OUTER_IDS = 26;

class psr_blk : public eng_obj_t {
  public:
    explicit psr_blk(std::uint8_t internal);
    psr_blk(const psr_blk &) = delete;
    psr_blk &operator=(const psr_blk &) = delete;
    // The nested-predicate list, the table-input records and an outer-join list made by
    // set_qspec.
    ~psr_blk();

    // Stores the clauses of a finished SELECT block. A null outer-join list is
    // replaced by an empty one that the block owns.
    void set_qspec(std::uint8_t distinct, sql_pelist *select_list, psr_fromlist_t *from_list, psr_ojlist_t *outer_list,
                   std::uint8_t outer, qt_restrict_t *where, sql_pelist *group_by, qt_restrict_t *having,
                   sql_selist *order_by, qt_project_t *proj);

    // Attaches the nested predicate pred (comparison node) with its kind, quantifier, subquery
    // tree and HAVING byte; the comparison's join pointer gets the new entry. The list is made
    // on first use. Answers the entry (null when it cannot be had, "No mem !").
    psr_jentry_t *add_to_jlist(et_relop_t *pred, int kind, int quant, qtree_t *subq, std::uint8_t in_having);

    // Builds the block's query tree. top is 1 for the statement's block, whose ORDER BY list
    // then becomes order_by. On success tree holds the root; on failure it is null and the
    // status is the failing step's.
    void build_tree(status_t &st, sql_selist *order_by, std::uint8_t top, qtree_t *&tree);

    // A copy of the block for the copy owner of its projection (registered in the parser
    // environment's free list); its trees, lists, nested predicates and correlation records
    // are copies, a tree field that is the block's own projection becomes owner.
    psr_blk *psr_copy(qt_project_t *owner) const;

    // The steps of build_tree. Each replaces tree and answers its status.
    status_t do_from();
    status_t do_where();
    status_t do_aggrs();
    status_t do_having();
    status_t do_nonselects();
    // Refuses EXISTS and NOT EXISTS over an aggregating subquery (-20024), in this block and
    // in every inner block.
    status_t chk_tree();

    // Subquery unnesting. nest_g builds the block's tree with every nested predicate joined
    // (top as for build_tree); the inner block of an entry answers nest_type and reduces the
    // entry's predicate with transform_jpred; the outer block runs the method of that kind.
    void nest_g(status_t &st, std::uint8_t top);
    int nest_type() const;
    status_t transform_jpred(psr_jentry_t *e);
    status_t nest_a(psr_jentry_t *e);
    status_t nest_n(psr_jentry_t *e);
    status_t nest_j(psr_jentry_t *e);
    status_t nest_ja2(psr_jentry_t *e);
    // The subquery comparisons over a UNION split into one comparison per branch (do_qtr of
    // the block's projection).
    status_t split_union_subqueries();
    // The OR rewrite of one pass over the entries of that pass (see unnest.cpp).
    status_t chg_logop_or(int refuse, std::int16_t *layout, qtree_t *input, qtree_t *base, int pass,
                          psr_jentry_t **entries, int n);

    qtree_t *tree = nullptr;         // the block's tree as built so far
    sql_pelist *aggr_list = nullptr; // what the aggregate evaluation yields
    sql_pelist *base_cols = nullptr; // columns read from the tables
    std::int32_t ncorr = 0;
    psr_corr_t *corr = nullptr;       // ncorr records (parser allocator)
    std::uint8_t top = 0;             // built for the statement level
    sql_pelist *rowid_list = nullptr; // row ids of the row source of DELETE and INSERT
    std::uint8_t internal;            // one of the engine's own statements
    std::uint8_t distinct = 0;
    sql_pelist *select_list = nullptr;
    psr_fromlist_t *from_list = nullptr;
    psr_ojlist_t *outer_list = nullptr;
    psr_tblinputs_t *table_inputs = nullptr;
    std::uint8_t outer = 0;         // the FROM joins are outer joins
    qt_restrict_t *where = nullptr; // chain of restrictions over their left links
    sql_pelist *group_by = nullptr;
    qt_restrict_t *having = nullptr;
    sql_selist *order_by = nullptr;
    psr_joinlist_t *jlist = nullptr; // null without a nested predicate
    std::uint8_t has_aggr = 0;
    std::uint8_t correlated = 0;  // reads a column of an enclosing block
    std::uint8_t outer_ref = 0;   // set by column validation: names an enclosing column
    std::int32_t nest_kind = 0;   // as an inner block: 0 A, 1 N, 2 J, 3 JA
    qt_project_t *proj = nullptr; // the block's own projection node

  private:
    // Steps of build_tree and do_from.
    status_t order_tree(int n);
    void collect_rowids();
    void collect_aggrs();
    void collect_base_cols();
    status_t constant_tables();
    void add_missing_rowids();
    status_t table_loop();
    void read_outer_column(int k);
    status_t join_base(tblinfo_t *last_tbl, int rowid_pos);
    status_t where_as_join_condition();
    status_t split_entry(psr_jentry_t *e, int conn);
    // Steps of the unnesting.
    status_t push_correlation(psr_jentry_t *e, bool all);
    status_t reduce(psr_jentry_t *e);
    status_t wrap_first(int fn);
    status_t distinct_inner(psr_blk *in, int into_temp);
    status_t one_row_per_value(psr_blk *in);
    status_t nest_correlated(psr_jentry_t *e, bool aggr);
    status_t correlation_test(int i, bool null_meets, etree_t *&c);
    bool where_rejects_null(int pos) const;
    status_t nest_pass(int pass);
    void join_inner(psr_jentry_t *e, bool corr_pass);
    void copy_outer_list(const psr_ojlist_t *src);
    void copy_table_inputs(const psr_tblinputs_t *src, const psr_blk *from, qt_project_t *owner);
    void copy_corr(const psr_corr_t *src, int n);
    // Appends a table-input record; false (after "No mem !") when it cannot be had.
    bool add_table_input(int tblno, qtree_t *proj);

    bool own_outer_ = false;
    qt_join_t *corr_join_ = nullptr;  // the join of the correlation values with the base
    qt_join_t *count_join_ = nullptr; // that join when it is outer, for a COUNT
};

// A projection without input over the projection references 0 to n-1, DISTINCT as asked;
// with into_temp 1 it writes into a newly registered temporary table.
void psr_get_pepnode(status_t &st, int n, int distinct, int into_temp, qt_project_t *&node);
// A sort without input over the projection references 0 to n-1, keyed by positions 0 to n-1
// ascending; with lead > 0, by positions lead to n-1 first, then 0 to lead-1.
void psr_get_pesnode(status_t &st, int n, qt_sort_t *&node, int lead = 0);
