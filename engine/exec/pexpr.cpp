// Reference to an output column of the input node, at run time. Its value object is a copy of
// the referenced one and takes the referenced value at each execute.
//
//   et_pexpr_t::xec_setp           finds the referenced expression
//   et_pexpr_t::init               the default, the referenced expression and a copy of its value
//   et_pexpr_t::xec_set_datap      finds the referenced value again (the child may remake it)
//   et_pexpr_t::set_params         makes the copy when init could not
//   et_pexpr_t::execute            assigns the referenced value
//   et_pexpr_t::clr_params         drops the copy when the child no longer has the value
//   et_pexpr_t::get_nullability    followed down the tree to the column or expression
//   et_pexpr_t::describe           the alias of the output column, else its expression's heading
//   et_pexpr_t::get_describe_info  the value's type, precision and scale
//   et_pexpr_t::tid_tblnum         the table whose row id the referenced expression denotes
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/qtree.h"

namespace {

constexpr int REMOTE_TABLE = 1;

data_t *copy_of(data_t *ref) {
    data_t *v = ref ? ref->data_dup(false) : nullptr;
    if (ref && !v)
        err_trace(MOD_XEC, "pexpr::init", "No mem !");
    return v;
}

// The alias of the owner's output column whose expression is x, or null.
const char *alias_of(qexpinfo_t *ctx, qtree_t *owner, etree_t *x) {
    if (!owner || !owner->pelist)
        return nullptr;
    pl_iter_t it(*owner->pelist);
    while (auto *item = static_cast<pe_item_t *>(it.next())) {
        etree_t *e = item->entry ? item->entry->expr : ctx->expr(item->penum);
        if (e == x && item->name && item->name[0])
            return item->name;
    }
    return nullptr;
}

} // namespace

status_t et_pexpr_t::xec_setp(qexpinfo_t *ctx, qtree_t *node) {
    qtree_t *owner = nullptr;
    ref = node ? node->get_expr(ctx, penum, owner) : nullptr;
    return ST_OK;
}

status_t et_pexpr_t::init(qexpinfo_t *ctx, qtree_t *node) {
    if (status_t st = etree_t::init(ctx, node); st != ST_OK)
        return st;
    xec_setp(ctx, node);
    refval = node ? node->get_peval(ctx, penum) : nullptr;
    if (refval) {
        xec_release_value(value);
        value = copy_of(refval);
    }
    return ST_OK;
}

status_t et_pexpr_t::xec_set_datap(qexpinfo_t *ctx, qtree_t *node) {
    refval = node ? node->get_peval(ctx, penum) : nullptr;
    return ST_OK;
}

status_t et_pexpr_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    status_t st = etree_t::set_params(mode, ctx, node, in, bound);
    if (st != ST_OK || value)
        return st;
    xec_set_datap(ctx, node);
    value = copy_of(refval);
    bound = 1;
    return ST_OK;
}

status_t et_pexpr_t::execute(qexpinfo_t *, int &truth) {
    if (!value || !refval) {
        err_trace(MOD_XEC, "pexpr::execute", "no value");
        truth = TV_UNKNOWN;
        return ST_OK;
    }
    if (status_t st = value->data_assign(*refval); st != ST_OK)
        return Xec_err(st);
    truth = TV_TRUE;
    return ST_OK;
}

bool et_pexpr_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool any = etree_t::clr_params(mode, ctx, node);
    if (value && !(node && node->get_peval(ctx, penum))) {
        xec_release_value(value);
        return true;
    }
    return any;
}

int et_pexpr_t::get_nullability(qexpinfo_t *ctx, qtree_t *node) {
    if (!node || node->nodetype() == REMOTE_TABLE)
        return 2;
    qtree_t *owner = nullptr;
    etree_t *x = node->get_expr(ctx, penum, owner);
    while (x && x->psr_nodetype() == ET_PEXPR) {
        qtree_t *child = owner ? owner->lq() : nullptr;
        if (!child || child->nodetype() == REMOTE_TABLE)
            return 2;
        x = child->get_expr(ctx, x->get_penum(), owner);
    }
    if (!x)
        return 2;
    if (x->is_col_ref()) {
        fldinfo_t *f = x->get_fld();
        return f && f->notnull ? 0 : 1;
    }
    return x->get_nullability(ctx, owner ? owner->lq() : nullptr);
}

status_t et_pexpr_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(ctx, penum, owner) : nullptr;
    if (!x)
        return ST_OK;
    if (const char *alias = alias_of(ctx, owner, x)) {
        xec_append(buf, size, alias);
        return ST_OK;
    }
    return x->describe(buf, size, ctx, owner ? owner->lq() : nullptr);
}

status_t et_pexpr_t::get_describe_info(qexpinfo_t *, qtree_t *, fldinfo_t *rec) {
    return xec_describe_value(value, rec);
}

int et_pexpr_t::tid_tblnum(qexpinfo_t *ctx, qtree_t *node) {
    if (!node || node->nodetype() == REMOTE_TABLE)
        return -1;
    qtree_t *owner = nullptr;
    etree_t *x = node->get_expr(ctx, penum, owner);
    return x ? x->tid_tblnum(ctx, owner ? owner->lq() : nullptr) : -1;
}
