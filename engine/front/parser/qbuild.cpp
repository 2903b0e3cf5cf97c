// Query-tree construction: the completion of a query expression's tree from its projections
// (each with its query block) and set operations.
//
//   psr_build_tree   the entry the grammar calls on a complete query expression
//   do_qtr           INTERSECT and MINUS become EXISTS and NOT EXISTS subqueries of their left
//                    SELECT (distributed over UNION inputs first); a subquery comparison over
//                    a UNION becomes one comparison per branch
//   do_distinct      sort and DISTINCT projection over a UNION without ALL
//   psr_nest         the block's unnesting and tree below its projection
//   do_orderby       ORDER BY and DISTINCT at the top, with the result's temporary tables
//   set_shmem        the second projection of SELECT ... INTO TEMP
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"

#include <algorithm>
#include <initializer_list>

namespace {

int count(const ptr_list_t *list) { return list ? list->count() : 0; }

sql_pelist *pexpr_list(int n) {
    sql_pelist *list = psr_new_pelist();
    for (int i = 0; i < n; ++i)
        list = psr_append_pitem(list, psr_get_pexpr(i), nullptr);
    return list;
}

// Appends a by-position ascending key for every column 0 to n-1 that no key names, making the
// list when there is none. So the given keys come first and every other column follows.
void complete_keys(sql_selist *&keys, int n) {
    if (!keys && !(keys = new (on_heap) sql_selist(0))) {
        err_trace(MOD_PSR, "do_orderby", "No mem !");
        return;
    }
    for (int p = 0; p < n; ++p) {
        bool named = false;
        for (int i = 0; !named && i < keys->count(); ++i) {
            se_item_t *k = keys->at(i);
            if (k->bynum == 1)
                named = k->num == p;
            else if (etree_t *x = psr_expr(k->num))
                named = x->get_penum() == p;
        }
        if (named)
            continue;
        auto *k = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        if (!k) {
            err_trace(MOD_PSR, "do_orderby", "No mem !");
            return;
        }
        k->bynum = 1;
        k->num = p;
        keys->add(k);
    }
}

sql_selist *all_keys(int n) {
    sql_selist *keys = nullptr;
    complete_keys(keys, n);
    return keys;
}

// The top of a query: a projection of the n columns of input, into the second of two
// temporary tables of a SELECT statement.
status_t top_projection(qtree_t *input, int n, int dist, qtree_t *&root) {
    int ttbl = -1;
    if (psr_stmt_kind() == PSR_SELECT) {
        int first = -1;
        status_t st;
        psr_add_tmptbl(st, 0, first);
        if (st == ST_OK)
            psr_add_tmptbl(st, 0, ttbl);
        if (st != ST_OK)
            return st;
    }
    root = psr_get_pnode(input, dist, pexpr_list(n), ttbl, 0, nullptr, 0, 0, ttbl >= 0 ? 1 : 0);
    return ST_OK;
}

status_t semi_join(qtree_t *node, int kind, qtree_t *&repl);

// A set-operation node that a rewrite replaced: its inputs live on elsewhere, the node goes
// with the parse.
void discard_setop(qtree_t *node) {
    node->left = node->right = nullptr;
    psr_free_add(node); // INTERSECT and MINUS nodes come from the global allocator
}

} // namespace

// ---------------------------------------------------------------------------------------------
// psr_build_tree

void qt_project_t::psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) {
    root = nullptr;
    if (!blk) {
        ERR_INVARIANT(MOD_PSR, "qt_project::psr_build_tree", "no query block");
        st = ST_OK;
        return;
    }
    qtree_t *repl = this;
    if ((st = do_qtr(repl)) != ST_OK)
        return;
    if (repl != this)
        err_trace(MOD_PSR, "qt_project::psr_build_tree", "replaced");
    blk->build_tree(st, keys, static_cast<std::uint8_t>(flag), root);
}

void qt_union_t::psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) {
    root = this;
    st = ST_OK;
    if (!left || !right) {
        ERR_INVARIANT(MOD_PSR, "qt_union::psr_build_tree", "missing input");
        return;
    }
    qtree_t *repl = this;
    if ((st = do_qtr(repl)) != ST_OK)
        return;
    if (repl != this)
        err_trace(MOD_PSR, "qt_union::psr_build_tree", "replaced");
    if ((st = psr_nest()) != ST_OK)
        return;
    if ((st = rewrite_kids([](qtree_t *c, qtree_t *&r) { return c->do_distinct(r); })) != ST_OK)
        return;
    if (flag)
        st = do_orderby(keys, root);
}

namespace {

// INTERSECT and MINUS: the node becomes the left SELECT with a nested predicate.
void setop_build_tree(qtree_t *node, const char *tag, status_t &st, sql_selist *keys, int flag, qtree_t *&root) {
    root = node;
    qtree_t *repl = node;
    if ((st = node->do_qtr(repl)) != ST_OK)
        return;
    if (repl == node) {
        ERR_INVARIANT(MOD_PSR, tag, "not replaced");
        return;
    }
    root = repl;
    if ((st = repl->psr_nest()) != ST_OK)
        return;
    if (flag && (st = repl->do_orderby(keys, root)) != ST_OK)
        return;
    for (sql_tree_t **child : {&root->left, &root->right}) {
        if (!*child)
            continue;
        auto *c = static_cast<qtree_t *>(*child);
        qtree_t *r = c;
        if ((st = c->do_distinct(r)) != ST_OK)
            return;
        if (r != c)
            child == &root->left ? root->set_lchild(r) : root->set_rchild(r);
    }
}

} // namespace

void qt_inter_t::psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) {
    setop_build_tree(this, "sql_qt_inter::psr_build_tree", st, keys, flag, root);
}

void qt_minus_t::psr_build_tree(status_t &st, sql_selist *keys, int flag, qtree_t *&root) {
    setop_build_tree(this, "sql_qt_minus::psr_build_tree", st, keys, flag, root);
}

// ---------------------------------------------------------------------------------------------
// do_qtr

status_t qt_union_t::do_qtr(qtree_t *&repl) {
    status_t st = qtree_t::do_qtr(repl);
    repl = this;
    return st;
}

status_t qt_project_t::do_qtr(qtree_t *&repl) {
    repl = this;
    if (!blk)
        return qtree_t::do_qtr(repl);
    return blk->split_union_subqueries();
}

namespace {

// Whether a comparison over a UNION splits into its branches, and with which connective:
// 1 OR, 0 AND, -1 refused.
int split_connective(int kind, int quant) {
    struct pair_t {
        int kind, quant, conn;
    };
    static const pair_t pairs[] = {
        {NEST_EQ, QUANT_ANY, 1}, {NEST_EXISTS, QUANT_NONE, 1},    {NEST_NE, QUANT_ANY, 1}, {NEST_LT, QUANT_ANY, 1},
        {NEST_GT, QUANT_ANY, 1}, {NEST_NOTEXISTS, QUANT_NONE, 0}, {NEST_NE, QUANT_ALL, 0}, {NEST_EQ, QUANT_ALL, 0},
        {NEST_LT, QUANT_ALL, 0}, {NEST_GT, QUANT_ALL, 0},
    };
    for (const pair_t &p : pairs)
        if (p.kind == kind && p.quant == quant)
            return p.conn;
    return -1;
}

// The restriction of a chain whose whole predicate is x, or null.
qt_restrict_t *holder(qt_restrict_t *chain, etree_t *x) {
    for (qtree_t *r = chain; r; r = r->lq()) {
        auto *rst = static_cast<qt_restrict_t *>(r);
        if (psr_expr(rst->predno) == x)
            return rst;
    }
    return nullptr;
}

} // namespace

status_t psr_blk::split_union_subqueries() {
    for (bool again = jlist != nullptr; again;) {
        again = false;
        for (int i = 0; i < count(jlist); ++i) {
            psr_jentry_t *e = jlist->at(i);
            if (!e->subq)
                continue;
            qtree_t *r = e->subq;
            status_t st = e->subq->do_qtr(r);
            if (st != ST_OK)
                return st;
            e->subq = r;
        }
        const int n = count(jlist);
        for (int i = 0; i < n; ++i) {
            psr_jentry_t *e = jlist->at(i);
            if (!e->subq || e->subq->nodetype() != NODE_UNION)
                continue;
            const int conn = split_connective(e->kind, e->quant);
            if (conn < 0) {
                Psr_err(ST_NOTIMPL);
                return ST_NOTIMPL;
            }
            status_t st = split_entry(e, conn);
            if (st != ST_OK)
                return st;
            again = true;
        }
    }
    return ST_OK;
}

// x op (A UNION B) becomes x op (A) conn x' op (B), each with its own entry.
status_t psr_blk::split_entry(psr_jentry_t *e, int conn) {
    qtree_t *u = e->subq;
    et_relop_t *old = e->pred;
    auto *copy = static_cast<et_relop_t *>(old->psr_copy());
    if (!copy)
        return ST_NOMEM;
    e->subq = u->lq();
    add_to_jlist(copy, e->kind, e->quant, u->rq(), e->in_having);
    u->left = u->right = nullptr;
    auto *parent = static_cast<etree_t *>(old->parent);
    status_t st;
    etree_t *both = nullptr;
    psr_get_logop(st, old, conn, copy, both);
    if (st != ST_OK)
        return st;
    qt_restrict_t *h = holder(e->in_having ? having : where, old);
    if (h) {
        psr_set_expr(h->predno, both);
    } else if (parent) {
        if (parent->left == old)
            parent->set_lchild(both);
        else
            parent->set_rchild(both);
    } else {
        err_trace(MOD_PSR, "qt_project::do_qtr", "comparison not found");
    }
    return ST_OK;
}

namespace {

using setop_fn = void (*)(status_t &, qtree_t *, qtree_t *, qtree_t *&);

void make_inter(status_t &st, qtree_t *l, qtree_t *r, qtree_t *&out) { psr_get_inter(st, l, r, out); }

void make_minus(status_t &st, qtree_t *l, qtree_t *r, qtree_t *&out) { psr_get_minus(st, l, r, out); }

bool is_block_projection(qtree_t *t) { return t && t->nodetype() == NODE_PROJECT && t->psr_get_blkptr(); }

// Both inputs first, then the node's own rewrite.
status_t setop_inputs(qtree_t *node) {
    for (sql_tree_t **child : {&node->left, &node->right}) {
        auto *c = static_cast<qtree_t *>(*child);
        qtree_t *r = c;
        status_t st = c->do_qtr(r);
        if (st != ST_OK)
            return st;
        if (r != c)
            child == &node->left ? node->set_lchild(r) : node->set_rchild(r);
    }
    return ST_OK;
}

// (A UNION B) op C becomes (A op C) UNION (B op C'); the union is the replacement.
status_t distribute_left(qtree_t *node, setop_fn make, qtree_t *&repl) {
    qtree_t *u = node->lq();
    qtree_t *c = node->rq();
    status_t st;
    qtree_t *a = nullptr;
    qtree_t *b = nullptr;
    make(st, u->lq(), c, a);
    if (st != ST_OK)
        return st;
    make(st, u->rq(), c->psr_copy(), b);
    if (st != ST_OK)
        return st;
    u->set_lchild(a);
    u->set_rchild(b);
    discard_setop(node);
    repl = u;
    return u->do_qtr(repl);
}

} // namespace

status_t qt_inter_t::do_qtr(qtree_t *&repl) {
    repl = this;
    if (!left || !right) {
        ERR_INVARIANT(MOD_PSR, "inter_t::do_qtr", "missing input");
        return ST_OK;
    }
    status_t st = setop_inputs(this);
    if (st != ST_OK)
        return st;
    if (rq()->nodetype() == NODE_UNION) {
        // A INTERSECT (B UNION C) becomes (A INTERSECT B) UNION (A' INTERSECT C)
        qtree_t *a = lq();
        qtree_t *u = rq();
        qtree_t *x = nullptr;
        qtree_t *y = nullptr;
        make_inter(st, a, u->lq(), x);
        if (st != ST_OK)
            return st;
        make_inter(st, a->psr_copy(), u->rq(), y);
        if (st != ST_OK)
            return st;
        u->set_lchild(x);
        u->set_rchild(y);
        discard_setop(this);
        repl = u;
        return u->do_qtr(repl);
    }
    if (lq()->nodetype() == NODE_UNION)
        return distribute_left(this, make_inter, repl);
    if (is_block_projection(lq()) && is_block_projection(rq()))
        return semi_join(this, NEST_EXISTS, repl);
    Psr_err(ST_NOTIMPL);
    return ST_NOTIMPL;
}

status_t qt_minus_t::do_qtr(qtree_t *&repl) {
    repl = this;
    if (!left || !right) {
        ERR_INVARIANT(MOD_PSR, "minus_t::do_qtr", "missing input");
        return ST_OK;
    }
    status_t st = setop_inputs(this);
    if (st != ST_OK)
        return st;
    if (rq()->nodetype() == NODE_UNION) {
        // A MINUS (B UNION C) becomes (A MINUS B) MINUS C
        qtree_t *u = rq();
        qtree_t *x = nullptr;
        make_minus(st, lq(), u->lq(), x);
        if (st != ST_OK)
            return st;
        set_lchild(x);
        set_rchild(u->rq());
        u->left = u->right = nullptr;
        return do_qtr(repl);
    }
    if (lq()->nodetype() == NODE_UNION)
        return distribute_left(this, make_minus, repl);
    if (is_block_projection(lq()) && is_block_projection(rq()))
        return semi_join(this, NEST_NOTEXISTS, repl);
    Psr_err(ST_NOTIMPL);
    return ST_NOTIMPL;
}

namespace {

// L INTERSECT R (kind EXISTS) and L MINUS R (NOT EXISTS): L's distinct rows with (without) a
// row of R equal on every select item. R's WHERE compares its items with L's under the
// NULL-comparison mark, so that NULL meets NULL as the set operations' rows are the same when
// every column is equal or NULL in both; L gets the nested predicate, in its HAVING when L
// groups.
status_t semi_join(qtree_t *node, int kind, qtree_t *&repl) {
    auto *l = static_cast<qt_project_t *>(node->lq());
    qtree_t *r = node->rq();
    psr_blk *lb = l->psr_get_blkptr();
    psr_blk *rb = r->psr_get_blkptr();
    status_t st = ST_OK;
    etree_t *eqs = nullptr;
    const int n = std::min(count(lb->select_list), count(rb->select_list));
    for (int i = 0; i < n; ++i) {
        etree_t *lx = psr_expr(lb->select_list->at(i)->penum);
        etree_t *rx = psr_expr(rb->select_list->at(i)->penum);
        etree_t *lc = lx ? lx->psr_copy() : nullptr;
        etree_t *rc = rx ? rx->psr_copy() : nullptr;
        auto *f = dynamic_cast<et_fnop_t *>(lc);
        if (f && f->attr.fn == 2 && !f->left && count(lb->from_list))
            f->set_lchild(psr_gettidexpr(lb->from_list->at(0)->tblno));
        etree_t *eq = nullptr;
        psr_get_relop(st, lc, CMP_EQ, rc, 1, 0, 1, eq);
        if (st != ST_OK)
            return st;
        if (!eqs) {
            eqs = eq;
            continue;
        }
        etree_t *a = nullptr;
        psr_get_logop(st, eqs, 0, eq, a);
        if (st != ST_OK)
            return st;
        eqs = a;
    }
    if (eqs)
        rb->where = psr_get_rnode(rb->where, eqs);
    rb->correlated = 1;
    etree_t *cmp = nullptr;
    psr_get_relop(st, nullptr, 0, nullptr, 0, 0, 0, cmp);
    if (st != ST_OK)
        return st;
    const std::uint8_t in_having = lb->has_aggr || lb->group_by ? 1 : 0;
    lb->add_to_jlist(static_cast<et_relop_t *>(cmp), kind, QUANT_NONE, r, in_having);
    qt_restrict_t *&target = in_having ? lb->having : lb->where;
    target = psr_get_rnode(target, cmp);
    l->set_distinct(1);
    lb->distinct = 1;
    discard_setop(node);
    repl = l;
    return ST_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// do_distinct, psr_nest

status_t qt_union_t::do_distinct(qtree_t *&repl) {
    status_t st = qtree_t::do_distinct(repl);
    repl = this;
    if (st != ST_OK || !dupelim)
        return st;
    const int n = left ? lq()->get_nexprs(nullptr) : 0;
    qt_sort_t *sort = nullptr;
    psr_get_snode(st, this, pexpr_list(n), all_keys(n), sort);
    if (st != ST_OK)
        return st;
    repl = psr_get_pnode(sort, dupelim, pexpr_list(n), -1, 0, nullptr, 0, 0, 0);
    return ST_OK;
}

status_t qt_project_t::psr_nest() {
    if (!blk)
        return qtree_t::psr_nest();
    status_t st;
    blk->nest_g(st, 0);
    if (st != ST_OK)
        return st;
    attr.grplist = nullptr;
    set_lchild(blk->tree);
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// do_orderby, set_shmem

status_t qt_project_t::do_orderby(sql_selist *&keys, qtree_t *&root) {
    root = this;
    if (!blk || !left)
        return qtree_t::do_orderby(keys, root);
    if (!attr.distinct && !keys)
        return ST_OK;
    const int n = get_nexprs(nullptr);
    complete_keys(keys, n);
    status_t st;
    qt_sort_t *sort = nullptr;
    psr_get_snode(st, this, pexpr_list(n), keys, sort);
    if (st != ST_OK)
        return st;
    return top_projection(sort, n, attr.distinct, root);
}

status_t qt_union_t::do_orderby(sql_selist *&keys, qtree_t *&root) {
    root = this;
    if (!left || !right) {
        ERR_INVARIANT(MOD_PSR, "sql_qt_union::do_orderby", "missing input");
        return ST_OK;
    }
    const int n = lq()->get_nexprs(nullptr);
    if (dupelim)
        complete_keys(keys, n);
    qtree_t *input = this;
    status_t st = ST_OK;
    if (keys) {
        qt_sort_t *sort = nullptr;
        psr_get_snode(st, this, pexpr_list(n), keys, sort);
        if (st != ST_OK)
            return st;
        input = sort;
    }
    return top_projection(input, n, dupelim, root);
}

status_t qt_project_t::set_shmem(qtree_t *&root) {
    root = this;
    if (!blk)
        return qtree_t::set_shmem(root);
    if (!attr.intotemp)
        return ST_OK;
    int ttbl = -1;
    int second = -1;
    status_t st;
    psr_add_tmptbl(st, 0, ttbl);
    if (st == ST_OK)
        psr_add_tmptbl(st, 0, second);
    if (st != ST_OK)
        return st;
    attr.ttblno = ttbl;
    root = psr_get_pnode(this, 0, pelist, second, 0, nullptr, 0, 0, 0);
    return ST_OK;
}

status_t qt_union_t::set_shmem(qtree_t *&root) {
    err_trace(MOD_PSR, "sql_qt_union::set_shmem", "no INTO TEMP here");
    root = this;
    return ST_OK;
}
