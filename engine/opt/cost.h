// Cost records of the optimizer that the tree classes hold, hand around and print.
//
//   cost_qt_t     plan cost of a query subtree: CPU, total, I/O, cardinality, record and page size
//   cost_et_t     cost of an expression: selectivity, CPU, I/O and the column statistics it owns
//   opt_scanord_t, opt_predctx_t, opt_remrec_t, stat_fld_t   records of the optimizer's phases,
//                 passed through the tree interfaces (declared with the phases)
//
// The evaluation operations are the optimizer's; until it provides them they report to the
// trace hook and change nothing.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cstdint>

class sql_tree_t;
class qexpinfo_t;
struct opt_scanord_t; // scan order record of eval_treecost
struct opt_predctx_t; // predicate context of eval_predcost
struct opt_remrec_t;  // remote statement record of opt_rep_remtbl
class stat_fld_t;     // column statistics

class cost_qt_t : public eng_obj_t {
  public:
    cost_qt_t() = default;
    virtual ~cost_qt_t() = default;

    // Fills this object from the input costs and the node's expression cost (or none).
    virtual void cost_eval(status_t &st, sql_tree_t *node, qexpinfo_t *qe, cost_qt_t *in,
                           cost_qt_t *in2, class cost_et_t *expr);
    // Adds the inputs' costs and sets the total.
    virtual void cost_sum(status_t &st, cost_qt_t *first, cost_qt_t *second);
    // Computes the total, stores and answers it.
    virtual void cost_getcpuio(status_t &st, std::int32_t &total);
    // -1 when the other plan is strictly cheaper, else 1.
    virtual void cost_cmp(status_t &st, cost_qt_t *other, std::int16_t &result);

    std::int32_t cpu = 0;
    std::int32_t cost = 0; // the total
    std::int32_t io = 0;
    std::int32_t card = 0;
    std::int32_t recsz = 30;
    std::int32_t pgsz = 1024;
};

class cost_et_t : public eng_obj_t {
  public:
    cost_et_t() = default;
    // Virtual although owners delete through the base: the subclasses own value objects.
    virtual ~cost_et_t();

    virtual void cost_eval(status_t &st, sql_tree_t *node, cost_et_t *first, cost_et_t *second);
    virtual void cost_sum(status_t &st, cost_et_t *other);
    virtual void get_expstat(status_t &st, sql_tree_t *node, cost_et_t *first);
    virtual std::int32_t total() const;
    virtual int nodekind() const;

    double sel = 1.0;
    std::int32_t cpu = 0;
    std::int32_t io = 0;
    stat_fld_t *stat = nullptr;
};
