// Logical node (AND, OR) at run time.
//
//   sql_et_logop_t::init, set_params, clr_params   the default, then the right operand is
//                                  judged anew at the next row (its values may be others)
//   sql_et_logop_t::execute        the left operand, then the right one unless its answer
//                                  cannot matter, then the three-valued AND or OR
//   sql_et_logop_t::right_may_go   whether the right operand may be left out when the left one
//                                  decides (judged once per init, set_params, clr_params)
//   sql_et_logop_t::left_may_go    the same for the left operand, the right one read first
//   sql_et_logop_t::chk_terminate  AND: either operand's answer; OR: never
#include "engine/exec/expr.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"

#include <typeinfo>

namespace {

// Operands that their parent reads as they are (xec_value_as_is): no failure, no trace.
bool chain_read_as_is(etree_t *first) {
    for (etree_t *e = first; e; e = e->next)
        if (!xec_value_as_is(e))
            return false;
    return true;
}

// Whether evaluating e can neither fail nor leave anything that a later step reads: the
// comparisons (no LIKE with ESCAPE, whose escape may be refused), IN lists and BETWEEN over
// values read as they are, and AND and OR over such predicates. Leaving one out when the
// other operand decides changes no answer. What it reads stays so until the values are made
// anew (init, set_params, clr_params), so the answer is kept in the node until then.
bool free_of_effects(etree_t *e) {
    if (!e || !e->left || !e->right)
        return false;
    const std::type_info *kind = &typeid(*e);
    if (kind == &typeid(sql_et_logop_t))
        return free_of_effects(e->le()) && free_of_effects(e->re());
    if (kind != &typeid(et_relop_t))
        return false;
    const auto *r = static_cast<const et_relop_t *>(e);
    const bool like = r->op == CMP_LIKE || r->op == CMP_NOTLIKE;
    if (r->op < CMP_EQ || r->op > CMP_NOTBETWEEN || r->marks[RM_SUBQ] || (like && e->re()->next))
        return false;
    return chain_read_as_is(e->le()) && chain_read_as_is(e->re());
}

} // namespace

status_t sql_et_logop_t::init(qexpinfo_t *ctx, qtree_t *node) {
    right_skips = left_skips = -1;
    return etree_t::init(ctx, node);
}

status_t sql_et_logop_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    right_skips = left_skips = -1;
    return etree_t::set_params(mode, ctx, node, in, bound);
}

bool sql_et_logop_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    right_skips = left_skips = -1;
    return etree_t::clr_params(mode, ctx, node);
}

bool sql_et_logop_t::right_may_go() {
    if (right_skips < 0)
        right_skips = free_of_effects(re()) ? 1 : 0;
    return right_skips == 1;
}

bool sql_et_logop_t::left_may_go() {
    if (left_skips < 0)
        left_skips = free_of_effects(le()) ? 1 : 0;
    return left_skips == 1;
}

status_t sql_et_logop_t::execute(qexpinfo_t *ctx, int &truth) {
    if (!left || !right) {
        err_trace(MOD_XEC, "logop::execute", "missing operand");
        truth = TV_UNKNOWN;
        return ST_OK;
    }
    int l = TV_UNKNOWN, r = TV_UNKNOWN;
    if (status_t st = le()->execute(ctx, l); st != ST_OK)
        return st;
    // FALSE AND x is false, TRUE OR x true, whatever x is: a right operand free of effects is
    // then left out. Any other is evaluated, so that its failures are reported as before.
    const bool decided = op == 0 ? l == TV_FALSE : op == 1 && l == TV_TRUE;
    if (decided && right_may_go()) {
        truth = l;
        return ST_OK;
    }
    if (status_t st = re()->execute(ctx, r); st != ST_OK)
        return st;
    truth = op == 0 ? tv_and(l, r) : tv_or(l, r);
    return ST_OK;
}

status_t sql_et_logop_t::chk_terminate(qexpinfo_t *ctx, qtree_t *node, int penum, std::uint8_t dir,
                                       std::uint8_t &term) {
    term = 0;
    if (op != 0 || !left || !right)
        return ST_OK;
    if (status_t st = le()->chk_terminate(ctx, node, penum, dir, term); st != ST_OK || term)
        return st;
    return re()->chk_terminate(ctx, node, penum, dir, term);
}
