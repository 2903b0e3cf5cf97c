// Phases 2 and 3 of the restrictions. Moving down: a restriction moves through projections,
// sorts and other restrictions into the input of a join that supplies all its columns, into
// the join's predicate list when it reads both inputs, or into both branches of a union; its
// predicate is rewritten into the numbering of the level it reaches. Equi-joins: a restriction
// of one input of a join on a column that an equality predicate of the join pairs with a column
// of the other input holds there too; a copy of it is placed over the other input and moved
// down.
//
//   qt_restrict_t::mv_rsts   the restriction's own moves, after those of the restrictions below
//   mvdown                   places a restriction below a node: restriction and sort pass it on,
//                            a projection rewrites the predicate through its outputs first, a
//                            join takes it into an input or its predicate list, a union into
//                            both branches
//   qt_join_t::equi_joins    copies the restrictions across its equality pairs
//   get_rsts                 the copies for the other input of the restrictions below a node
//   et_pexpr_t::aggrfn       whether a reference reads an aggregate of the node below
//
// Beyond the plain reading of the rules: a restriction that reads only the null-supplying input
// of an outer join stays above the join, since below it would remove rows that the join must
// NULL-extend, and a restriction on an AND is broken up before it moves over an outer join, so
// that such a conjunct does not go into the join's predicates with the others; a restriction
// inside one branch of a union does not hold for the union's rows, so a union gives no copies.
// A condition of a LEFT OUTER JOIN's ON clause belongs to that join: reading only the
// null-supplying input it goes below that input, otherwise into the join's predicates (so one
// on the preserved input alone removes no row), and over such a join any other restriction
// that reads the null-supplying input stays above it.
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"

#include <vector>

namespace {


etree_t *predicate_of(qexpinfo_t *qe, const qt_restrict_t *r) { return qe ? qe->expr(r->predno) : nullptr; }

// The column numbers the predicate reads.
ptr_list_t *columns_of(etree_t *pred) {
    ptr_list_t *cols = numlist_new();
    if (cols && pred)
        pred->penumlist(cols);
    return cols;
}

// The table whose LEFT OUTER JOIN has the comparisons of x in its ON clause, or -1.
int on_table(etree_t *x) {
    if (!x)
        return -1;
    if (auto *r = dynamic_cast<et_relop_t *>(x); r && r->on_tbl >= 0)
        return r->on_tbl;
    for (etree_t *k : {x->le(), x->re(), x->next})
        if (const int t = on_table(k); t >= 0)
            return t;
    return -1;
}

// Whether the subtree scans table t.
bool holds_table(qtree_t *n, int t) {
    if (!n)
        return false;
    if (n->nodetype() == NODE_TBL)
        return static_cast<qt_tbl_t *>(n)->tblno == t;
    return holds_table(n->lq(), t) || holds_table(n->rq(), t);
}

bool on_cond_in(etree_t *x, qtree_t *input) {
    if (!x)
        return false;
    if (auto *r = dynamic_cast<et_relop_t *>(x); r && r->on_tbl >= 0 && holds_table(input, r->on_tbl))
        return true;
    return on_cond_in(x->le(), input) || on_cond_in(x->re(), input) || on_cond_in(x->next, input);
}

// Whether a table of input was joined by LEFT OUTER JOIN with an ON clause: that join takes its
// conditions from there, and the WHERE clause filters the joined rows.
bool on_clause_of(qexpinfo_t *qe, qtree_t *input) {
    if (!qe || !qe->pelist)
        return false;
    pl_iter_t it(*qe->pelist);
    while (auto *e = static_cast<pe_entry_t *>(it.next()))
        if (on_cond_in(e->expr, input))
            return true;
    return false;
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
    etree_t *pred = predicate_of(qe, r);
    ptr_list_t *cols = columns_of(pred);
    bool to_left = r->lq()->is_lexpr(qe, cols);
    bool to_right = !to_left && r->lq()->is_rexpr(qe, cols);
    opt_free_numbers(cols);
    auto *j = static_cast<qt_join_t *>(n);
    if (j->outer) {
        const int own = on_table(pred);
        if (own >= 0 && holds_table(j->rq(), own)) {
            // This join's own condition: it only decides which pairs match, so it never
            // removes a row of the preserved input.
            to_left = false;
        } else if (!to_left && (to_right || on_clause_of(qe, j->rq()))) {
            // A filter of the joined rows, NULL-extended ones included.
            return STAYS;
        }
    }
    const bool merge = !to_left && !to_right;
    r->mvdown(qe, r, to_right ? 1 : 0, merge ? 1 : 0);
    return merge ? MERGED : MOVED;
}

// The column pairs of a join's equality predicates: left column, right column counted in the
// right input. Outer-join predicates count only when skip_oj is false.
struct pairs_t {
    std::vector<int> lefts, rights;
};

pairs_t equality_pairs(qt_join_t *j, qexpinfo_t *qe, bool skip_oj) {
    pairs_t p;
    if (!j->jpreds || !j->left)
        return p;
    const int l = j->lq()->get_nexprs(qe);
    pl_iter_t it(*j->jpreds);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = qe ? qe->expr(e->penum) : nullptr;
        if (!x || x->get_relop() != CMP_EQ || (skip_oj && x->get_oj_pred()) || !x->le() || !x->re())
            continue;
        int a = x->le()->get_penum(), b = x->re()->get_penum();
        if (a < 0 || b < 0)
            continue;
        if (a > b)
            std::swap(a, b);
        if (a >= l || b < l)
            continue;
        p.lefts.push_back(a);
        p.rights.push_back(b - l);
    }
    return p;
}

ptr_list_t *number_list(const std::vector<int> &numbers) {
    ptr_list_t *list = numlist_new();
    for (int n : numbers)
        if (!list || numlist_add(list, static_cast<std::int16_t>(n)) != ST_OK)
            break;
    if (!list)
        opt_nomem("join::equi_joins");
    return list;
}

std::vector<int> numbers_of(const ptr_list_t *list) {
    std::vector<int> out;
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(numlist_at(list, i));
    return out;
}

// A chain of new restrictions over the predicates copies, one per element in list order, over
// the join's input on side right, moved down at once.
void place_copies(qt_join_t *j, qexpinfo_t *qe, ptr_list_t *copies, bool right) {
    qtree_t *input = right ? j->rq() : j->lq();
    qt_restrict_t *top = nullptr, *bottom = nullptr;
    for (int i = 0; copies && i < copies->count(); ++i) {
        auto *r = opt_mem_ok() ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, qt_base_t{},
                                                   numlist_at(copies, i))
                               : nullptr;
        if (!r) {
            opt_nomem("join::equi_joins");
            break;
        }
        if (bottom)
            bottom->set_lchild(r);
        else
            top = r;
        bottom = r;
    }
    if (!top)
        return;
    bottom->set_lchild(input);
    right ? j->set_rchild(top) : j->set_lchild(top);
    qtree_t *node = top;
    int del = 0;
    top->mv_rsts(qe, node, del);
    if (node == top)
        return;
    right ? j->set_rchild(node) : j->set_lchild(node);
    if (del == 1) {
        top->left = top->right = nullptr;
        sql_tree_t::release(top);
    }
}

// The outer join the restriction would reach, or null.
qt_join_t *outer_join_below(qt_restrict_t *r, bool has_aggr) {
    qtree_t *n = r->lq();
    while (n && n->accepts_rsts(has_aggr ? 1 : 0))
        n = n->lq();
    if (!n || n->nodetype() != NODE_JOIN || !static_cast<qt_join_t *>(n)->outer)
        return nullptr;
    return static_cast<qt_join_t *>(n);
}

} // namespace

bool qt_restrict_t::mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) {
    // Over an outer join each conjunct finds its own place: one that reads the null-supplying
    // input alone stays above the join, while the others go into the join or below it.
    etree_t *whole = predicate_of(qe, this);
    if (whole && whole->is_and() && left && outer_join_below(this, whole->aggrfn(qe, lq())))
        while (brk_rsts(qe)) {
        }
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
        opt_free_numbers(map);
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
    const int predno = copy ? addexpr(qe, copy) : -1;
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

// ---------------------------------------------------------------------------------------------
// Phase 3

void qt_join_t::equi_joins(qexpinfo_t *qe) {
    const pairs_t p = equality_pairs(this, qe, true);
    if (!p.lefts.empty() && left && right) {
        ptr_list_t *lefts = number_list(p.lefts), *rights = number_list(p.rights);
        ptr_list_t *for_right = nullptr, *for_left = nullptr;
        if (lefts && rights) {
            lq()->get_rsts(qe, rights, lefts, for_right);
            if (!outer)
                rq()->get_rsts(qe, lefts, rights, for_left);
        }
        place_copies(this, qe, for_right, true);
        place_copies(this, qe, for_left, false);
        for (ptr_list_t *l : {lefts, rights, for_right, for_left})
            opt_free_numbers(l);
    }
    qtree_t::equi_joins(qe);
}

// A copy of the predicate for the other input when every column it reads is one of own: own
// column k becomes other column k.
void qt_restrict_t::get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) {
    qtree_t::get_rsts(qe, other, own, out);
    etree_t *pred = predicate_of(qe, this);
    if (!pred || !own || !other)
        return;
    ptr_list_t *cols = columns_of(pred);
    if (!cols) {
        opt_nomem("restrict::get_rsts");
        return;
    }
    const std::vector<int> mine = numbers_of(own), theirs = numbers_of(other);
    auto position = [&](int c) {
        for (std::size_t k = 0; k < mine.size(); ++k)
            if (mine[k] == c)
                return static_cast<int>(k);
        return -1;
    };
    bool all_own = true;
    for (int i = 0; i < cols->count() && all_own; ++i)
        all_own = position(numlist_at(cols, i)) >= 0;
    opt_free_numbers(cols);
    if (!all_own)
        return;
    const int n = get_nexprs(qe);
    ptr_list_t *map = numlist_new();
    for (int c = 0; map && c < n; ++c) {
        const int k = position(c);
        if (numlist_add(map, static_cast<std::int16_t>(k >= 0 && k < static_cast<int>(theirs.size())
                                                           ? theirs[static_cast<std::size_t>(k)]
                                                           : c)) != ST_OK)
            break;
    }
    etree_t *copy = map ? opt_copy_expr(pred, nullptr) : nullptr;
    if (copy)
        copy->map_penum(map);
    opt_free_numbers(map);
    const int elem = addexpr(qe, copy);
    if (elem >= 0 && numlist_add(out, static_cast<std::int16_t>(elem)) != ST_OK)
        opt_nomem("restrict::get_rsts");
}

// The own columns in the child's numbering: each output column that plainly refers to a child
// column becomes that column, any other -1.
void qt_project_t::get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) {
    if (!left)
        return;
    ptr_list_t *inner = numlist_new();
    for (int i = 0; inner && own && i < own->count(); ++i) {
        const int c = numlist_at(own, i);
        qtree_t *owner = nullptr;
        etree_t *x = c >= 0 ? get_expr(qe, c, owner) : nullptr;
        if (numlist_add(inner, static_cast<std::int16_t>(x ? x->get_penum() : -1)) != ST_OK)
            break;
    }
    if (inner)
        lq()->get_rsts(qe, other, inner, out);
    else
        opt_nomem("project::get_rsts");
    opt_free_numbers(inner);
}

// Into each input in its own numbering: a column of the other input stands for the column its
// equality pairs it with (-1 when none); the null-supplying input of an outer join gives none.
void qt_join_t::get_rsts(qexpinfo_t *qe, ptr_list_t *other, ptr_list_t *own, ptr_list_t *&out) {
    if (!left || !right)
        return;
    const int l = lq()->get_nexprs(qe);
    const pairs_t p = outer ? pairs_t{} : equality_pairs(this, qe, false);
    auto partner = [](const std::vector<int> &from, const std::vector<int> &to, int c) {
        for (std::size_t k = 0; k < from.size(); ++k)
            if (from[k] == c)
                return to[k];
        return -1;
    };
    ptr_list_t *lown = numlist_new(), *rown = numlist_new();
    for (int i = 0; lown && rown && own && i < own->count(); ++i) {
        const int c = numlist_at(own, i);
        const int lc = c < l ? c : partner(p.rights, p.lefts, c - l);
        const int rc = c >= l ? c - l : partner(p.lefts, p.rights, c);
        if (numlist_add(lown, static_cast<std::int16_t>(lc)) != ST_OK ||
            numlist_add(rown, static_cast<std::int16_t>(rc)) != ST_OK)
            break;
    }
    if (lown && rown) {
        lq()->get_rsts(qe, other, lown, out);
        if (!outer)
            rq()->get_rsts(qe, other, rown, out);
    } else {
        opt_nomem("join::get_rsts");
    }
    opt_free_numbers(lown);
    opt_free_numbers(rown);
}

void qt_union_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {}
