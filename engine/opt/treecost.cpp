// The plan cost of a query tree: eval_treecost of each node class, get_treecost, the node
// evaluators, is_fldref with the column an expression stands for (opt_column_at, get_fldid)
// and the figures of the plan print.
//
// Common to the inner nodes: the child costs come first and a failure is answered at once
// (after deleting what was made); the node's own cost object is filled by its evaluator, the
// inputs are summed into it and deleted. An input that delivers no cost object counts as an
// input of no rows and no cost.
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/print.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/values/fldl_val.h"

#include <memory>

namespace {

constexpr int KEYVALS = 100;

template <class T>
T *make_cost(status_t &st, const char *tag) {
    T *c = new T;
    if (!c) {
        opt_nomem(tag);
        st = ST_NOMEM;
    }
    return c;
}

// The expression of an element of an output list.
etree_t *elem_expr(qexpinfo_t *qe, const pe_item_t *e) {
    if (!e)
        return nullptr;
    if (e->entry)
        return e->entry->expr;
    return qe ? qe->expr(e->penum) : nullptr;
}

// Rewrites each key predicate through a node's output list (its references to the node's
// output columns become copies of their expressions); a changed root replaces the item.
void subst_keypreds(qexpinfo_t *qe, sql_predlist *keypreds, sql_pelist *out) {
    if (!keypreds || !out)
        return;
    pl_iter_t it(*keypreds);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (!p->pred)
            continue;
        etree_t *x = p->pred;
        x->subst_pexprs(qe, out, x);
        p->pred = x;
    }
}

// The input cost, or a cost of no rows in its place: false with st set when even that cannot
// be had.
bool input_or_zero(status_t &st, cost_qt_t *&in, const char *tag) {
    if (in)
        return true;
    in = make_cost<cost_qt_t>(st, tag);
    return in != nullptr;
}

// Finishes an inner node: the node's object is filled by fill, then gets the inputs summed in.
template <class T, class Fill>
void finish(status_t &st, const char *tag, cost_qt_t *in, cost_qt_t *in2, cost_qt_t *&cost, Fill fill) {
    std::unique_ptr<cost_qt_t> a(in), b(in2);
    cost = nullptr;
    T *own = make_cost<T>(st, tag);
    if (!own)
        return;
    fill(own);
    if (st == ST_OK)
        own->cost_sum(st, in, in2);
    if (st != ST_OK) {
        delete own;
        return;
    }
    cost = own;
}

// Visits the constants among each key predicate's right operand and its siblings, at most
// KEYVALS of them: fn(column, value) with the column of the left operand. Outside mode 2 a row
// of left operands advances with the values; in mode 2 every value goes under the first left
// column.
template <class Fn>
void each_key_value(sql_predlist *keypreds, int mode, Fn fn) {
    int n = 0;
    pl_iter_t it(*keypreds);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        etree_t *cmp = p->pred;
        etree_t *lop = cmp ? cmp->le() : nullptr;
        for (etree_t *v = cmp ? cmp->re() : nullptr; v && lop && n < KEYVALS; v = v->next) {
            fldinfo_t *f = lop->get_fld();
            data_t *value = v->get_data();
            if (f && value && dynamic_cast<et_const_t *>(v)) {
                fn(f->colid.value(), value);
                ++n;
            }
            if (mode != 2 && lop->next)
                lop = lop->next;
        }
    }
}

// The key value list of key predicates (each_key_value); in mode 0 each value goes in with its
// largest host size (one less for text) and a running sequence number. Null when no value was
// collected. The list is made as long as the values it takes: a list of the most values is
// zero-filled at every plan cost.
fldl_val_t *key_values(status_t &st, sql_predlist *keypreds, int mode) {
    if (!keypreds || keypreds->count() == 0)
        return nullptr;
    int count = 0;
    each_key_value(keypreds, mode, [&](int, data_t *) { ++count; });
    if (count == 0)
        return nullptr;
    auto *list = new fldl_val_t(count, 1);
    if (!list) {
        opt_nomem("key_values");
        st = ST_NOMEM;
        return nullptr;
    }
    int seq = 0;
    each_key_value(keypreds, mode, [&](int column, data_t *value) {
        if (mode == 2) {
            list->fv_add_val(column, value, 0);
            return;
        }
        int maxlen = value->data_max_hostsize();
        if (value->type() == DT_CHAR || value->type() == DT_VARCHAR)
            --maxlen;
        list->fv_add_val(column, value, 0, seq++, maxlen, 0);
    });
    return list;
}

// Builds the sort context of a sort node from an order record (not ordered for null).
void sort_context(opt_sortctx_t &ctx, const opt_scanord_t *order, qt_sort_t *sort) {
    ctx.keys = sort->attr.sortlist;
    ctx.pelist = sort->pelist;
    for (auto &k : ctx.keycols)
        k = -1;
    if (!order || !order->ordered)
        return;
    ctx.ordered = 1;
    ctx.idxno = order->idxno;
    ctx.tblno = order->tblno;
    ctx.nkeys = order->nkeys;
    for (int i = 0; i < order->nkeys && i < OPT_MAXKEYS; ++i)
        ctx.keycols[i] = order->keycols[i];
    for (int i = 0; i < 3; ++i) {
        ctx.attrs[i][0] = order->attrs[2 * i];
        ctx.attrs[i][1] = order->attrs[2 * i + 1];
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// eval_treecost

void qtree_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *, cost_qt_t *&cost,
                            opt_scanord_t *) {
    err_trace(MOD_COST, "qtree::eval_treecost", "no cost");
    cost = nullptr;
    st = ST_OK;
}

void qt_remtbl_t::eval_treecost(status_t &st, qexpinfo_t *, int, idxinfo_t *, sql_predlist *, cost_qt_t *&cost,
                                opt_scanord_t *) {
    st = ST_OK;
    cost = make_cost<cost_qt_t>(st, "remtbl::eval_treecost");
    if (cost)
        cost->card = 0;
}

void qt_project_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                                 cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    st = ST_OK;
    subst_keypreds(qe, keypreds, pelist);
    cost_qt_t *in = nullptr;
    if (!left) {
        ERR_INVARIANT(MOD_COST, "project::eval_treecost", "no lchild");
    } else if (lq()->nodetype() == NODE_TBL) {
        auto *t = static_cast<qt_tbl_t *>(lq());
        eval_tblcost(st, t, qe, mode, idx, keypreds, in);
        if (order) {
            idxinfo_t *used = nullptr;
            tblinfo_t *entry = qe ? qe->table(t->tblno) : nullptr;
            if (mode == 0 && entry && t->is_iscan(qe, entry->tblid, used))
                order->set(used);
            else if (mode == 2)
                order->set(idx);
            else
                order->clear();
            if (mode == 2 && !idx)
                err_trace(MOD_COST, "project::eval_treecost", "invalid scan_opt");
        }
    } else {
        lq()->eval_treecost(st, qe, mode, idx, keypreds, in, order);
    }
    if (st != ST_OK || !input_or_zero(st, in, "project::eval_treecost")) {
        delete in;
        return;
    }
    opt_projinfo_t info{mode, pelist, attr.intotemp};
    finish<cost_qt_proj_t>(st, "project::eval_treecost", in, nullptr, cost,
                           [&](cost_qt_t *pc) { eval_projcost(st, qe, pc, in, &info); });
}

void qt_restrict_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                                  cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    st = ST_OK;
    cost_qt_t *in = nullptr;
    if (left)
        lq()->eval_treecost(st, qe, mode, idx, keypreds, in, order);
    else
        err_trace(MOD_COST, "restrict::eval_treecost", "no lchild");
    if (st != ST_OK || !input_or_zero(st, in, "restrict::eval_treecost")) {
        delete in;
        return;
    }
    etree_t *pred = qe ? qe->expr(predno) : nullptr;
    if (!pred)
        err_trace(MOD_COST, "restrict::eval_treecost", "no predicate");
    opt_predctx_t info;
    info.mode = mode;
    info.pred = pred;
    if (mode == 2 && idx) {
        info.keypreds = keypreds;
        info.keycols = idx->keycols;
        info.nkeys = idx->nkeys;
    }
    finish<cost_qt_restrict_t>(st, "restrict::eval_treecost", in, nullptr, cost,
                               [&](cost_qt_t *rc) { eval_rescost(st, qe, rc, in, &info, this); });
}

void qt_sort_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                              cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    st = ST_OK;
    opt_scanord_t below;
    cost_qt_t *in = nullptr;
    if (left)
        lq()->eval_treecost(st, qe, mode, idx, keypreds, in, &below);
    else
        err_trace(MOD_COST, "sort::eval_treecost", "no lchild");
    if (st != ST_OK || !input_or_zero(st, in, "sort::eval_treecost")) {
        delete in;
        return;
    }
    if (order)
        *order = below;
    opt_sortctx_t ctx;
    opt_scanord_t trial;
    if (mode == 2)
        trial.set(idx);
    sort_context(ctx, mode == 0 ? &below : mode == 2 ? &trial : nullptr, this);
    finish<cost_qt_sort_t>(st, "sort::eval_treecost", in, nullptr, cost, [&](cost_qt_t *sc) {
        eval_sortcost(st, qe, static_cast<cost_qt_sort_t *>(sc), in, &ctx, this);
    });
}

namespace {

// The two inputs of a union or a join: in mode 2 the one that reads the index's table takes the
// trial access path and the other is costed as it stands.
bool two_inputs(status_t &st, qtree_t *node, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                cost_qt_t *&l, cost_qt_t *&r, opt_scanord_t &lord, opt_scanord_t &rord, int &trial_side,
                const char *tag) {
    l = r = nullptr;
    st = ST_OK;
    if (!node->left || !node->right) {
        ERR_INVARIANT(MOD_COST, tag, node->left ? "no rchild" : "no lchild");
        return false;
    }
    int lmode = mode, rmode = mode;
    trial_side = -1;
    if (mode == 2) {
        const bool on_left = idx && node->lq()->is_ltbl(qe, idx->idxid[0]);
        lmode = on_left ? 2 : 0;
        rmode = on_left ? 0 : 2;
        trial_side = on_left ? 0 : 1;
    }
    node->lq()->eval_treecost(st, qe, lmode, lmode == 2 ? idx : nullptr, lmode == 2 ? keypreds : nullptr, l, &lord);
    if (st == ST_OK)
        node->rq()->eval_treecost(st, qe, rmode, rmode == 2 ? idx : nullptr, rmode == 2 ? keypreds : nullptr, r, &rord);
    if (st == ST_OK)
        return true;
    delete l;
    delete r;
    l = r = nullptr;
    return false;
}

} // namespace

void qt_union_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                               cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    cost_qt_t *l, *r;
    opt_scanord_t lord, rord;
    int side;
    if (!two_inputs(st, this, qe, mode, idx, keypreds, l, r, lord, rord, side, "union::eval_treecost"))
        return;
    if (order && mode != 2)
        *order = lord.ordered || !rord.ordered ? lord : rord;
    // An input without a cost object leaves the union's sum empty.
    finish<cost_qt_union_t>(st, "union::eval_treecost", l, r, cost, [](cost_qt_t *) {});
}

void qt_join_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                              cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    cost_qt_t *l, *r;
    opt_scanord_t lord, rord;
    int side;
    if (!two_inputs(st, this, qe, mode, idx, keypreds, l, r, lord, rord, side, "join::eval_treecost"))
        return;
    if (!input_or_zero(st, l, "join::eval_treecost") || !input_or_zero(st, r, "join::eval_treecost")) {
        delete l;
        delete r;
        return;
    }
    if (order)
        *order = side == 0 ? lord : side == 1 ? rord : lord.ordered || !rord.ordered ? lord : rord;
    opt_jrec_t jrec;
    jrec.jtype = jtype;
    jrec.quant = quant;
    jrec.method = mode == 1 ? 0 : method;
    jrec.lkey = lkey_penum;
    jrec.rkey = rkey_penum;
    jrec.jpreds = jpreds;
    finish<cost_qt_join_t>(st, "join::eval_treecost", l, r, cost, [&](cost_qt_t *jc) {
        eval_joincost(st, qe, static_cast<cost_qt_join_t *>(jc), l, r, &jrec, &lord, &rord, this);
    });
}

void qt_didx_t::eval_treecost(status_t &st, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                              cost_qt_t *&cost, opt_scanord_t *order) {
    cost = nullptr;
    st = ST_OK;
    if (idx && idx->tblno == ttblno) {
        idx = nullptr;
        keypreds = nullptr;
    }
    subst_keypreds(qe, keypreds, pelist);
    cost_qt_t *in = nullptr;
    if (left)
        lq()->eval_treecost(st, qe, mode, idx, keypreds, in, order);
    else
        err_trace(MOD_COST, "didx::eval_treecost", "no lchild");
    if (st != ST_OK || !input_or_zero(st, in, "didx::eval_treecost")) {
        delete in;
        return;
    }
    opt_didxrec_t rec;
    rec.kind = b1;
    rec.nkeys = didx ? didx->nkeys : 0;
    finish<cost_qt_didx_t>(st, "didx::eval_treecost", in, nullptr, cost,
                           [&](cost_qt_t *dc) { eval_didxcost(st, qe, static_cast<cost_qt_didx_t *>(dc), in, &rec); });
}

// ---------------------------------------------------------------------------------------------
// get_treecost

void qtree_t::get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost) {
    cost = nullptr;
    opt_env_t *saved = nullptr;
    opt_senv(saved, opt_env() ? opt_env()->ca : nullptr);
    if (!opt_env()) {
        opt_uenv(saved);
        st = ST_NOMEM;
        return;
    }
    opt_env()->nodecnt = qe ? qe->nodecnt : 0;
    opt_scanord_t order;
    eval_treecost(st, qe, 0, nullptr, nullptr, cost, &order);
    if (st == ST_OK && opt_env()->st != ST_OK) {
        st = opt_env()->st;
        delete cost;
        cost = nullptr;
    }
    if (qe)
        qe->nodecnt = opt_env()->nodecnt;
    opt_uenv(saved);
}

void qt_didx_t::get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost) { qtree_t::get_treecost(st, qe, cost); }

void qt_tbl_t::get_treecost(status_t &st, qexpinfo_t *qe, cost_qt_t *&cost) {
    cost_qt_t *own = nullptr;
    eval_tblcost(st, this, qe, 0, nullptr, nullptr, own);
    if (st == ST_OK && own) {
        std::int32_t total = 0;
        own->cost_getcpuio(st, total);
        if (cost) {
            cost->cost = total;
            cost->card = own->card;
        }
    }
    delete own;
}

// ---------------------------------------------------------------------------------------------
// Node evaluators

void eval_tblcost(status_t &st, qt_tbl_t *tbl, qexpinfo_t *qe, int mode, idxinfo_t *idx, sql_predlist *keypreds,
                  cost_qt_t *&cost) {
    cost = nullptr;
    st = ST_OK;
    tblinfo_t *t = qe ? qe->table(tbl->tblno) : nullptr;
    if (!t) {
        ERR_INVARIANT(MOD_COST, "tbl_t::eval_tblcost", "no table entry");
        return;
    }
    idxinfo_t *path = nullptr;
    sql_predlist *preds = nullptr;
    switch (mode) {
    case 0:
        if (tbl->iscan == 1 && tbl->optbyte == 1 && tbl->idx) {
            path = tbl->idx;
            preds = tbl->idx->preds;
        }
        break;
    case 1: break;
    case 2:
        path = idx;
        preds = keypreds;
        if (!idx)
            err_trace(MOD_COST, "tbl_t::eval_tblcost", "invalid scan_opt");
        break;
    default: return;
    }
    cost_qt_tbl_t *c = nullptr;
    if (path) {
        fldl_val_t *keys = key_values(st, preds, mode);
        if (st != ST_OK)
            return;
        c = opt_mem_ok() ? new cost_qt_tbl_t(st, t, path, keys, keys != nullptr) : nullptr;
        delete keys;
    } else {
        c = opt_mem_ok() ? new cost_qt_tbl_t(st, t) : nullptr;
    }
    if (!c) {
        opt_nomem("tbl_t::eval_tblcost");
        st = ST_NOMEM;
        return;
    }
    if (st != ST_OK) {
        delete c;
        return;
    }
    cost = c;
}

void eval_projcost(status_t &st, qexpinfo_t *qe, cost_qt_t *pc, cost_qt_t *in, const opt_projinfo_t *info) {
    st = ST_OK;
    // The charged tables live for this evaluation only: off the statement's heap.
    ptr_list_t charged_list(0);
    ptr_list_t *charged = &charged_list;
    std::unique_ptr<cost_et_t> sum;
    if (info->pelist) {
        pl_iter_t it(*info->pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next())) {
            etree_t *x = elem_expr(qe, e);
            if (!x || !x->is_col_ref())
                continue;
            cost_et_t *c = nullptr;
            x->eval_fldcost(st, qe, charged, c);
            if (st != ST_OK) {
                delete c;
                break;
            }
            if (!sum)
                sum.reset(c);
            else if (c) {
                sum->cost_sum(st, c);
                delete c;
            }
        }
    }
    opt_charged_free(charged_list);
    if (st != ST_OK)
        return;
    pc->cost_eval(st, nullptr, qe, in, nullptr, sum.get());
    if (st == ST_OK && info->intotemp == 1)
        pc->cost_ttbl(st);
}

void eval_rescost(status_t &st, qexpinfo_t *qe, cost_qt_t *rc, cost_qt_t *in, opt_predctx_t *info, qtree_t *node) {
    st = ST_OK;
    if (!info->pred) {
        rc->cost_eval(st, node, qe, in, nullptr, nullptr);
        return;
    }
    cost_et_t *e = nullptr;
    info->pred->eval_predcost(st, qe, info, node, e);
    if (st == ST_OK)
        rc->cost_eval(st, node, qe, in, nullptr, e);
    delete e;
}

void eval_sortcost(status_t &st, qexpinfo_t *qe, cost_qt_sort_t *sc, cost_qt_t *in, const opt_sortctx_t *ctx,
                   qt_sort_t *node) {
    st = ST_OK;
    const int nkeys = ctx->keys ? ctx->keys->count() : 0;
    if (ctx->ordered && nkeys <= ctx->nkeys) {
        // The input's index order may already be the sort's order: every key a column of the
        // index's table at the index's key column of its position.
        int pos = 0;
        pl_iter_t it(*ctx->keys);
        while (auto *k = static_cast<se_item_t *>(it.next())) {
            pe_item_t *e = ctx->pelist ? ctx->pelist->at(k->num) : nullptr;
            fldinfo_t *f = nullptr;
            if (!is_fldref(elem_expr(qe, e), qe, node, f) || !f)
                break;
            if (f->tblno != ctx->tblno || f->colid.value() != ctx->keycols[pos])
                break;
            ++pos;
        }
        if (pos == nkeys) {
            // No sorting: the input's rows pass as they come.
            sc->card = in->card;
            sc->take_sizes(in);
            return;
        }
    }
    keydesc_t keys(nkeys > 0 ? nkeys : 1, 0, 3);
    if (ctx->keys) {
        pl_iter_t it(*ctx->keys);
        while (auto *k = static_cast<se_item_t *>(it.next()))
            keys.kd_add_key(k->num, 0, 0, 0, k->desc);
    }
    sc->cost_sorteval(st, rssid_t(0), &keys, in);
}

void eval_joincost(status_t &st, qexpinfo_t *qe, cost_qt_join_t *jc, cost_qt_t *outer, cost_qt_t *inner,
                   const opt_jrec_t *jrec, const opt_scanord_t *, const opt_scanord_t *, qt_join_t *node) {
    st = ST_OK;
    cost_et_t *pc = nullptr;
    if (jrec->jtype != 8) {
        int code = jrec->jtype;
        if (code < 0 || code > 5) {
            err_trace(MOD_COST, "join::eval_joincost", "invalid comparison code");
            code = 0;
        }
        etree_t *l = qe ? qe->expr(jrec->lkey) : nullptr;
        etree_t *r = qe ? qe->expr(jrec->rkey) : nullptr;
        // A trial comparison over the key expressions, for this evaluation only (the join
        // search evaluates many): the expressions keep their parents.
        et_relop_rec_t rec;
        rec.op = code;
        et_relop_t trial(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, et_value_t{}, rec);
        trial.left = l;
        trial.right = r;
        eval_jpredcost(st, &trial, qe, node, pc);
        trial.left = trial.right = nullptr;
        if (st != ST_OK) {
            delete pc;
            return;
        }
    }
    jc->cost_joineval(st, outer, inner, jrec);
    delete pc;
}

void eval_didxcost(status_t &st, qexpinfo_t *, cost_qt_didx_t *dc, cost_qt_t *in, const opt_didxrec_t *rec) {
    dc->cost_crdxeval(st, in, rec);
}

// ---------------------------------------------------------------------------------------------
// is_fldref

// The expression output column n of node at stands for, followed through the references of
// the nodes below (from the child of a projection, a dynamic index or a union) while it is a
// reference again; null after a report when there is none.
static etree_t *producer(qexpinfo_t *qe, qtree_t *at, int n) {
    qtree_t *owner = nullptr;
    etree_t *x = at ? at->get_expr(qe, n, owner) : nullptr;
    while (x && x->get_penum() >= 0 && owner) {
        const int kind = owner->nodetype();
        qtree_t *from = kind == 4 || kind == 2 || kind == 7 ? owner->lq() : owner;
        if (!from) {
            x = nullptr;
            break;
        }
        qtree_t *next = nullptr;
        x = from->get_expr(qe, x->get_penum(), next);
        owner = next;
    }
    if (!x)
        err_trace(MOD_COST, "is_fldref", "no expression");
    return x;
}

bool is_fldref(etree_t *expr, qexpinfo_t *qe, qtree_t *node, fldinfo_t *&fld) {
    fld = nullptr;
    int n = expr ? expr->get_penum() : -1;
    if (n < 0 || !node || !node->left)
        return false;
    etree_t *x = producer(qe, node->lq(), n);
    if (!x || !x->is_col_ref())
        return false;
    fld = x->get_fld();
    if (!fld)
        ERR_INVARIANT(MOD_COST, "is_fldref", "no field descriptor");
    return true;
}

fldinfo_t *opt_column_at(etree_t *x, qexpinfo_t *qe, qtree_t *at) {
    if (x && x->get_penum() >= 0)
        return opt_column_of(qe, at, x->get_penum());
    return x && x->is_col_ref() ? x->get_fld() : nullptr;
}

fldinfo_t *opt_column_of(qexpinfo_t *qe, qtree_t *at, int n) {
    etree_t *x = at ? producer(qe, at, n) : nullptr;
    return x && x->is_col_ref() ? x->get_fld() : nullptr;
}

void et_fldref_t::get_fldid(qexpinfo_t *, qtree_t *, int &colid) {
    if (fldinfo_t *f = get_fld())
        colid = f->colid.value();
}

void et_pexpr_t::get_fldid(qexpinfo_t *qe, qtree_t *node, int &colid) {
    if (fldinfo_t *f = opt_column_at(this, qe, node))
        colid = f->colid.value();
}

bool cost_print_figures(qtree_t *node, qexpinfo_t *ctx, bool fresh, std::int32_t &cost, std::int32_t &card) {
    cost_qt_t *c = fresh ? new cost_qt_t : nullptr;
    status_t st;
    node->get_treecost(st, ctx, c);
    if (!c)
        return false;
    cost = c->cost;
    card = c->card;
    delete c;
    return true;
}
