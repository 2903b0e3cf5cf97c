// Arithmetic node at run time: + - * / through the value classes' result-type table.
//
//   et_arithop_t::init             makes the result value from the operand types
//   et_arithop_t::set_params       makes it (900, 8) once bound operands give the types
//   et_arithop_t::execute          left op right; truth 2 when an operand is NULL; computed
//                                  once when both operands are constants
//   et_arithop_t::clr_params       drops the result when an operand changed
//   et_arithop_t::get_nullability  nullable when either operand is
//   et_arithop_t::describe         left heading, operator, right heading
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/values/arith.h"

#include <algorithm>

namespace {

constexpr int NUMERIC_LENGTH = 32;
constexpr int TEXT_MAX = 900;

bool is_char(const data_t *v) { return v->type() == DT_VARCHAR || v->type() == DT_CHAR; }

// Whether the operand has the same value on every row: a constant, or arithmetic of constants.
bool is_fixed(etree_t *e) {
    if (!e || e->next)
        return false;
    const int kind = e->psr_nodetype();
    return kind == ET_CONST || (kind == ET_ARITHOP && e->left && e->right && is_fixed(e->le()) && is_fixed(e->re()));
}

// Length and scale of the result of l op r of the given type.
void result_shape(int op, const data_t &l, const data_t &r, dtype_id type, int &length, int &scale) {
    if (is_char(&l) && is_char(&r))
        length = std::min(l.data_max_hostsize() + r.data_max_hostsize(), TEXT_MAX);
    else
        length = std::max(l.data_max_hostsize(), r.data_max_hostsize()) + 8;
    scale = 8;
    if (type != DT_NUMERIC)
        return;
    int li = l.precision() - l.scale(), ri = r.precision() - r.scale();
    int digits = 0;
    length = NUMERIC_LENGTH;
    switch (op) {
    case AR_ADD:
    case AR_SUB:
        scale = std::max<int>(l.scale(), r.scale());
        digits = std::max(li, ri) + 1;
        break;
    case AR_MUL:
        digits = li + ri;
        scale = std::min(l.scale() + r.scale(), 127);
        break;
    default: // division
        digits = 0;
        scale = 8;
        break;
    }
    if (scale + digits > NUMERIC_LENGTH)
        scale = std::max(NUMERIC_LENGTH - digits, 0);
}

} // namespace

status_t et_arithop_t::init(qexpinfo_t *ctx, qtree_t *node) {
    folded = false;
    if (status_t st = etree_t::init(ctx, node); st != ST_OK)
        return st;
    if (value || !left || !right || !le()->value || !re()->value)
        return ST_OK;
    const data_t &l = *le()->value, &r = *re()->value;
    dtype_id type = l.data_result_type(op, r.type());
    if (type < 0)
        return Xec_err(ST_INCONSISTENT);
    int length = 0, scale = 0;
    result_shape(op, l, r, type, length, scale);
    value = xec_new_value(type, length, scale, "arithop::set_params");
    return ST_OK;
}

status_t et_arithop_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    folded = false;
    status_t st = etree_t::set_params(mode, ctx, node, in, bound);
    if (st != ST_OK || !bound || value || !left || !right || !le()->value || !re()->value)
        return st;
    dtype_id type = le()->value->data_result_type(op, re()->value->type());
    if (type < 0)
        return Xec_err(ST_INCONSISTENT);
    value = xec_new_value(type, TEXT_MAX, 8, "arithop::set_params");
    return ST_OK;
}

// A negative literal is -1 times the number (and a sign may stand before any arithmetic of
// constants): its product is made once, not per row.
status_t et_arithop_t::execute(qexpinfo_t *ctx, int &truth) {
    if (folded) {
        truth = folded_truth;
        return ST_OK;
    }
    if (!left || !right || !value || !le()->value || !re()->value) {
        err_trace(MOD_XEC, "arithop::execute", "missing operand or value");
        return Xec_err(ST_INCONSISTENT);
    }
    const data_t *lv = nullptr, *rv = nullptr;
    if (status_t st = xec_operand_value(ctx, le(), lv); st != ST_OK)
        return st;
    if (status_t st = xec_operand_value(ctx, re(), rv); st != ST_OK)
        return st;
    if (!lv || !rv) { // an operand lost its value while executing
        err_trace(MOD_XEC, "arithop::execute", "missing operand or value");
        return Xec_err(ST_INCONSISTENT);
    }
    const data_t &l = *lv, &r = *rv;
    if (status_t st = data_compute(op, l, r, value); st != ST_OK)
        return Xec_err(st);
    truth = l.is_null() || r.is_null() ? TV_UNKNOWN : TV_TRUE;
    if (of_constants != 0) { // not judged yet, or arithmetic of constants: kept as computed
        of_constants = is_fixed(this) ? 1 : 0;
        folded = of_constants == 1;
        folded_truth = truth;
    }
    return ST_OK;
}

bool et_arithop_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool l = left && le()->clr_params(mode, ctx, node);
    bool r = right && re()->clr_params(mode, ctx, node);
    folded = false;
    if (l || r)
        xec_release_value(value);
    bool n = next && next->clr_params(mode, ctx, node);
    return l || r || n;
}

int et_arithop_t::get_nullability(qexpinfo_t *ctx, qtree_t *node) {
    bool l = left && le()->get_nullability(ctx, node) == 1;
    bool r = right && re()->get_nullability(ctx, node) == 1;
    return l || r ? 1 : 0;
}

status_t et_arithop_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    static const char *const ops[] = {"+", "-", "*", "/"};
    if (left)
        if (status_t st = le()->describe(buf, size, ctx, node); st != ST_OK)
            return st;
    xec_append(buf, size, op >= 0 && op <= 3 ? ops[op] : "?");
    if (right)
        return re()->describe(buf, size, ctx, node);
    return ST_OK;
}

bool xec_folds_later(etree_t *e) {
    return e && &typeid(*e) == &typeid(et_arithop_t) && !static_cast<et_arithop_t *>(e)->folded && is_fixed(e);
}
