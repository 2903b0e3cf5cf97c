// Query blocks: one record per query specification of a statement, filled by the grammar and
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
//     set_qspec       stores the clauses of a finished query specification
//     add_to_jlist    attaches a nested predicate
//     build_tree      builds the block's query tree
//
// A block comes from the global allocator; the grammar registers it in the parser
// environment's free list, which deletes it when the parse ends. The block owns its
// nested-predicate list and entries, its table-input records and an outer-join list it had to
// make itself; the trees and projection lists it refers to live on the statement's engine heap.
#pragma once

#include "engine/front/qtree.h"

#include <cstdint>

class et_relop_t;

// One table of a FROM clause.
struct psr_fromitem_t {
    pl_node_t link;
    std::int16_t tblno;  // the entry's number in the statement's table list
    qtree_t *subtree;    // the tree of a derived table or expanded view, or null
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

// The projection that delivers one table's columns to the base builder.
struct psr_tblinput_t {
    pl_node_t link;
    std::int16_t tblno;
    qtree_t *proj;
};

class psr_tblinputs_t : public sql_list_t<psr_tblinput_t> {
  public:
    using sql_list_t::sql_list_t;
};

// Nested-predicate kinds and quantifiers.
enum : int {
    NEST_EQ = 0, NEST_NE = 1, NEST_LT = 2, NEST_GT = 3, NEST_LE = 4, NEST_GE = 5,
    NEST_EXISTS = 6, NEST_NOTEXISTS = 7, NEST_OTHER = 8
};
enum : int { QUANT_ALL = 0, QUANT_ANY = 1, QUANT_NONE = 2 };

// A comparison, IN, NOT IN, EXISTS or NOT EXISTS predicate whose operand is a subquery. IN is
// kind 0 with ANY, NOT IN kind 1 with ALL, EXISTS and NOT EXISTS have no quantifier.
struct psr_jentry_t {
    pl_node_t link;
    et_relop_t *pred;      // its join pointer points back to the entry
    std::int32_t kind;     // NEST_*
    std::int32_t quant;    // QUANT_*
    qtree_t *subq;         // the inner block's projection (or a set operation over blocks)
    std::uint8_t in_having;
    std::uint8_t one_shot; // 1 while the OR rewrite has not used subq itself
};

// Entries come from the global allocator (eng_new) and belong to the list.
class psr_joinlist_t : public sql_list_t<psr_jentry_t> {
  public:
    psr_joinlist_t() : sql_list_t(2) {}
    ~psr_joinlist_t();
};

// A column of an enclosing block that this block reads, and the comparison that will
// correlate it (null until the unnesting builds it).
struct psr_corr_t {
    fldinfo_t fld;
    et_relop_t *pred;
};

constexpr int PSR_MAXCORR = 25; // correlation records of one block

class psr_blk : public eng_obj_t {
  public:
    explicit psr_blk(std::uint8_t internal);
    psr_blk(const psr_blk &) = delete;
    psr_blk &operator=(const psr_blk &) = delete;
    // The nested-predicate list, the table-input records and an outer-join list made by
    // set_qspec.
    ~psr_blk();

    // Stores the clauses of a finished query specification. A null outer-join list is
    // replaced by an empty one that the block owns.
    void set_qspec(std::uint8_t distinct, sql_pelist *select_list, psr_fromlist_t *from_list,
                   psr_ojlist_t *outer_list, std::uint8_t outer, qt_restrict_t *where,
                   sql_pelist *group_by, qt_restrict_t *having, sql_selist *order_by,
                   qt_project_t *proj);

    // Attaches the nested predicate pred (comparison node) with its kind, quantifier, subquery
    // tree and HAVING byte; the comparison's join pointer gets the new entry. The list is made
    // on first use. Answers the entry (null when it cannot be had, "No mem !").
    psr_jentry_t *add_to_jlist(et_relop_t *pred, int kind, int quant, qtree_t *subq,
                               std::uint8_t in_having);

    // Builds the block's query tree. top is 1 for the statement's block, whose ORDER BY list
    // then becomes order_by. On success tree holds the root; on failure it is null and the
    // status is the failing step's.
    void build_tree(status_t &st, sql_selist *order_by, std::uint8_t top, qtree_t *&tree);

    qtree_t *tree = nullptr;          // the block's tree as built so far
    sql_pelist *aggr_list = nullptr;  // what the aggregate evaluation yields
    sql_pelist *base_cols = nullptr;  // columns read from the tables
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
    std::uint8_t outer = 0;           // the FROM joins are outer joins
    qt_restrict_t *where = nullptr;   // chain of restrictions over their left links
    sql_pelist *group_by = nullptr;
    qt_restrict_t *having = nullptr;
    sql_selist *order_by = nullptr;
    psr_joinlist_t *jlist = nullptr;  // null without a nested predicate
    std::uint8_t has_aggr = 0;
    std::uint8_t correlated = 0;      // reads a column of an enclosing block
    std::uint8_t outer_ref = 0;       // set by column validation: names an enclosing column
    std::int32_t nest_kind = 0;       // as an inner block: 0 A, 1 N, 2 J, 3 JA
    qt_project_t *proj = nullptr;     // the block's own projection node

  private:
    bool own_outer_ = false;
};
