// Phases 1 and 2 of the restrictions. Breaking up: a restriction on an AND becomes a chain of
// restrictions, one per conjunct. Moving down: a restriction moves through projections, sorts
// and other restrictions into the input of a join that supplies all its columns, into the
// join's predicate list when it reads both inputs, or into both branches of a union; its
// predicate is rewritten into the numbering of the level it reaches.
//
//   qt_restrict_t::brk_rsts  splits its AND predicates, after the restrictions below
//   qt_restrict_t::mv_rsts   the restriction's own moves, after those of the restrictions below
//   mvdown                   places a restriction below a node: restriction and sort pass it on,
//                            a projection rewrites the predicate through its outputs first, a
//                            join takes it into an input or its predicate list, a union into
//                            both branches
//   et_pexpr_t::aggrfn       whether a reference reads an aggregate of the node below
//
// Beyond the plain reading of the rules: a restriction that reads only the null-supplying input
// of an outer join stays above the join, since below it would remove rows that the join must
// NULL-extend. Breaking up does not turn an OR of conjunctions into IN lists.
#include "engine/front/etree.h"
#include "engine/front/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"

namespace {

constexpr int NODE_JOIN = 5, NODE_UNION = 7;

etree_t *predicate_of(qexpinfo_t *qe, const qt_restrict_t *r) { return qe ? qe->expr(r->predno) : nullptr; }

// The column numbers the predicate reads.
ptr_list_t *columns_of(etree_t *pred) {
    ptr_list_t *cols = numlist_new();
    if (cols && pred)
        pred->penumlist(cols);
    return cols;
}

void free_numbers(ptr_list_t *list) {
    if (!list)
        return;
    list->free_nodes_hm();
    hm_free(list);
}

enum move_t { STAYS, MOVED, MERGED, HANDED_OVER };

// Moves the restriction once, to the join or union below its run of accepting nodes. A union
// runs the phase on its branches itself, which may free the restriction: it is HANDED_OVER.
move_t move_once(qt_restrict_t *r, qexpinfo_t *qe, bool has_aggr) {
    qtree_t *n = r->lq();
    while (n && n->accepts_rsts(has_aggr ? 1 : 0))
        n = n->lq();
    if (!n)
        return STAYS;
    if (n->nodetype() == NODE_UNION) {
        if (has_aggr)
            return STAYS;
        r->mvdown(qe, r, 0, 0);
        return HANDED_OVER;
    }
    if (n->nodetype() != NODE_JOIN)
        return STAYS;
    ptr_list_t *cols = columns_of(predicate_of(qe, r));
    const bool to_left = r->lq()->is_lexpr(qe, cols);
    const bool to_right = !to_left && r->lq()->is_rexpr(qe, cols);
    free_numbers(cols);
    if (to_right && static_cast<qt_join_t *>(n)->outer)
        return STAYS;
    const bool merge = !to_left && !to_right;
    r->mvdown(qe, r, to_right ? 1 : 0, merge ? 1 : 0);
    return merge ? MERGED : MOVED;
}

// The lowest restriction of a chain that starts at r.
qt_restrict_t *chain_end(qt_restrict_t *r) {
    while (r->lq() && r->lq()->nodetype() == 3)
        r = static_cast<qt_restrict_t *>(r->lq());
    return r;
}

} // namespace

bool qt_restrict_t::brk_rsts(qexpinfo_t *qe) {
    bool changed = qtree_t::brk_rsts(qe);
    etree_t *pred = predicate_of(qe, this);
    if (!pred) {
        err_trace(MOD_OPT, "restrict::brk_rsts", "no predicate");
        return changed;
    }
    if (!pred->is_and() || !pred->left || !pred->right)
        return changed;
    etree_t *first = pred->le(), *second = pred->re();
    const int a = opt_add_pexpr(qe, first);
    const int b = a >= 0 ? opt_add_pexpr(qe, second) : -1;
    auto *rest = b >= 0 && opt_mem_ok()
                     ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, qt_base_t{}, b)
                     : nullptr;
    if (!rest) {
        opt_nomem("restrict::brk_rsts");
        return changed;
    }
    qtree_t *input = lq();
    left = nullptr;
    predno = a;
    pred->left = pred->right = nullptr;
    first->parent = second->parent = nullptr;
    while (brk_rsts(qe)) {
    }
    while (rest->brk_rsts(qe)) {
    }
    chain_end(this)->set_lchild(rest);
    chain_end(rest)->set_lchild(input);
    return true;
}

bool qt_restrict_t::mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) {
    bool changed = qtree_t::mv_rsts(qe, node, del);
    node = this;
    del = 0;
    etree_t *pred = predicate_of(qe, this);
    if (!pred || !left)
        return changed;
    const bool has_aggr = pred->aggrfn(qe, lq());
    for (bool first = true;; first = false) {
        qtree_t *child = lq();
        auto *above = static_cast<qtree_t *>(parent);
        const bool was_right = above && above->right == this;
        const move_t moved = move_once(this, qe, has_aggr);
        if (moved == STAYS)
            break;
        changed = true;
        if (first)
            node = child;
        if (above)
            was_right ? above->set_rchild(child) : above->set_lchild(child);
        if (moved == MERGED)
            del = 1;
        if (moved != MOVED)
            break; // merged, or handed over (this node may be gone)
    }
    return changed;
}

void qt_restrict_t::mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) {
    if (left)
        lq()->mvdown(qe, rst, to_right, merge);
}

void qt_sort_t::mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) {
    if (left)
        lq()->mvdown(qe, rst, to_right, merge);
}

// The predicate in the numbering of the projection's child.
void qt_project_t::mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) {
    pe_entry_t *e = qe ? qe->entry(rst->predno) : nullptr;
    if (e && e->expr) {
        etree_t *root = e->expr;
        root->subst_pexprs(qe, pelist, root);
        if (root != e->expr) {
            e->expr->next = nullptr;
            opt_free_expr(e->expr);
            e->expr = root;
        }
    }
    if (left)
        lq()->mvdown(qe, rst, to_right, merge);
}

void qt_join_t::mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int to_right, int merge) {
    if (merge) {
        auto *e = opt_mem_ok() ? static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t))) : nullptr;
        if (!jpreds && e && !(jpreds = new (on_heap) sql_pelist(0))) {
            hm_free(e);
            e = nullptr;
        }
        if (!e) {
            opt_nomem("join::mvdown");
            return;
        }
        e->penum = rst->predno;
        e->entry = nullptr;
        e->name = nullptr;
        jpreds->add(e);
        etree_t *pred = predicate_of(qe, rst);
        ojpred_exists = pred && pred->get_oj_pred() ? 1 : 0;
        return;
    }
    if (to_right) {
        const int l = left ? lq()->get_nexprs(qe) : 0;
        const int n = l + (right ? rq()->get_nexprs(qe) : 0);
        ptr_list_t *map = numlist_new();
        for (int i = 0; map && i < n; ++i)
            numlist_add(map, static_cast<std::int16_t>(i < l ? i : i - l));
        if (etree_t *pred = predicate_of(qe, rst))
            pred->map_penum(map);
        free_numbers(map);
        rst->set_lchild(right);
        set_rchild(rst);
        return;
    }
    rst->set_lchild(left);
    set_lchild(rst);
}

// The restriction over the left branch, a copy over the right one; both go on down.
void qt_union_t::mvdown(qexpinfo_t *qe, qt_restrict_t *rst, int, int) {
    etree_t *copy = opt_copy_expr(predicate_of(qe, rst), nullptr);
    const int predno = copy ? opt_add_pexpr(qe, copy) : -1;
    auto *twin = predno >= 0 && opt_mem_ok()
                     ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, qt_base_t{}, predno)
                     : nullptr;
    if (!twin) {
        opt_nomem("union::mvdown");
        return;
    }
    rst->set_lchild(left);
    set_lchild(rst);
    twin->set_lchild(right);
    set_rchild(twin);
    qtree_t *same = this;
    int del = 0;
    mv_rsts(qe, same, del);
}

bool et_pexpr_t::aggrfn(qexpinfo_t *qe, qtree_t *node) {
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(qe, penum, owner) : nullptr;
    if (x && x->aggrfn(qe, owner ? owner->lq() : nullptr))
        return true;
    return etree_t::aggrfn(qe, node);
}
