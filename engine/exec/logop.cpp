// Logical node (AND, OR) at run time.
//
//   sql_et_logop_t::execute        both operands, then the three-valued AND or OR
//   sql_et_logop_t::chk_terminate  AND: either operand's answer; OR: never
#include "engine/exec/expr.h"
#include "engine/front/model/etree.h"

status_t sql_et_logop_t::execute(qexpinfo_t *ctx, int &truth) {
    if (!left || !right) {
        err_trace(MOD_XEC, "logop::execute", "missing operand");
        truth = TV_UNKNOWN;
        return ST_OK;
    }
    // No short-circuit: both operands are evaluated.
    int l = TV_UNKNOWN, r = TV_UNKNOWN;
    if (status_t st = le()->execute(ctx, l); st != ST_OK)
        return st;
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
