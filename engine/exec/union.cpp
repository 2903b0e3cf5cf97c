// Union node: delivers every row of its left child, then every row of its right child, each
// through the node's output expressions, which read one child at a time. It removes no
// duplicates: for UNION without ALL the plan sorts the rows and a DISTINCT projection drops them.
//
//   qt_union_t::init                children, start flag, the outputs bound to the left child
//   qt_union_t::set_params          children, outputs; both branches must have as many columns
//                                   and types the conversion matrix lets meet (-20008)
//   qt_union_t::execute             the next row of the left child, then of the right one
//   qt_union_t::xec_resetscans      back to the left child's first row
//   qt_union_t::xec_init_rsshdls, xec_clear_rsshdls   children, then the outputs
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"

#include <vector>

namespace {

// The output expressions that exist.
std::vector<etree_t *> outputs(qt_union_t &u, qexpinfo_t *ctx, const char *tag) {
    std::vector<etree_t *> out = xec_list_exprs(ctx, u.pelist, tag);
    std::erase(out, nullptr);
    return out;
}

// Points every output expression at child.
void bind(qt_union_t &u, qexpinfo_t *ctx, qtree_t *child, const char *tag) {
    for (etree_t *x : outputs(u, ctx, tag))
        if (x->xec_setp(ctx, child) != ST_OK || x->xec_set_datap(ctx, child) != ST_OK)
            err_trace(MOD_XEC, tag, "rebind");
}

// A child's row through the output expressions, printed under the row trace.
status_t deliver(qt_union_t &u, qexpinfo_t *ctx, qtree_t *child, std::uint8_t &row) {
    if (status_t st = child->execute(ctx, row); st != ST_OK || !row)
        return st;
    if (u.pelist) {
        pl_iter_t it(*u.pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next()))
            if (etree_t *x = xec_elem_expr(ctx, e)) {
                int truth = TV_TRUE;
                if (status_t st = x->execute(ctx, truth); st != ST_OK)
                    return st;
            }
    }
    if (xec_tracing())
        child->print(0, ctx);
    return ST_OK;
}

status_t check_types(qt_union_t &u, qexpinfo_t *ctx) {
    const int n = u.lq()->get_nexprs(ctx);
    if (n != u.rq()->get_nexprs(ctx))
        return Xec_err(ST_INCONSISTENT);
    for (int i = 0; i < n; ++i) {
        const data_t *l = u.lq()->get_peval(ctx, i), *r = u.rq()->get_peval(ctx, i);
        if (!l || !r) {
            err_trace(MOD_XEC, "union::set_params", "column without value");
            continue;
        }
        if (!l->data_can_convert(r->type()))
            return Xec_err(ST_INCONSISTENT);
    }
    return ST_OK;
}

// The record-store handles of the output expressions, opened or released by op.
status_t handles(qt_union_t &u, qexpinfo_t *ctx, status_t (etree_t::*op)(qexpinfo_t *), const char *tag) {
    for (etree_t *x : outputs(u, ctx, tag))
        if (status_t st = (x->*op)(ctx); st != ST_OK)
            return st;
    return ST_OK;
}

} // namespace

status_t qt_union_t::init(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    for (etree_t *x : outputs(*this, ctx, "union::init"))
        if (x->init(ctx, lq()) != ST_OK)
            err_trace(MOD_XEC, "union::init", "output init");
    rebind = 1;
    left_done = 0;
    return ST_OK;
}

status_t qt_union_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    if (status_t st = qtree_t::set_params(mode, ctx, in); st != ST_OK)
        return st;
    for (etree_t *x : outputs(*this, ctx, "union::set_params")) {
        std::uint8_t bound = 0;
        if (status_t st = x->set_params(mode, ctx, lq(), in, bound); st != ST_OK)
            return st;
    }
    if (!left || !right) {
        ERR_INVARIANT(MOD_XEC, "union::set_params", "missing child");
        return ST_OK;
    }
    return check_types(*this, ctx);
}

status_t qt_union_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (!left || !right) {
        ERR_INVARIANT(MOD_XEC, "union::execute", "missing child");
        return ST_OK;
    }
    if (!left_done) {
        if (flag)
            *flag = 0;
        if (status_t st = deliver(*this, ctx, lq(), row); st != ST_OK || row)
            return st;
        left_done = 1;
    }
    if (rebind) {
        rebind = 0;
        bind(*this, ctx, rq(), "union::execute");
    }
    return deliver(*this, ctx, rq(), row);
}

void qt_union_t::xec_resetscans(qexpinfo_t *ctx) {
    left_done = 0;
    rebind = 1;
    bind(*this, ctx, lq(), "xec_resetscans");
    qtree_t::xec_resetscans(ctx);
}

status_t qt_union_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_init_rsshdls(ctx);
    return st == ST_OK ? handles(*this, ctx, &etree_t::xec_init_rsshdls, "union::xec_init_rsshdls") : st;
}

status_t qt_union_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_clear_rsshdls(ctx);
    return st == ST_OK ? handles(*this, ctx, &etree_t::xec_clear_rsshdls, "union::xec_clear_rsshdls") : st;
}
