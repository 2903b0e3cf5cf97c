// The tree work of the join phase: exchanging a join's inputs, its comparisons as join
// predicate records, computed join operands moved into projections below the join, the index
// key components the join predicates use, the choice between joined pairs and the release of a
// join candidate's lists.
//
//   switch_lr         the inputs exchanged, a projection above restoring the column order
//   opt_get_jpreds    the comparisons of two plain columns, one from each input
//   push_down_jexpr   computed operands of the comparisons of one kind become input columns
//   comp_ncomps_used  the leading key components of an index the predicates reach
//   choose_cost_pair  the cheapest pair whose result stays below five cartesian products
//   opt_free_jcand    a candidate's three column lists released
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/cost.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"

#include <vector>

namespace {


// A list of numbers; null after "No mem !".
ptr_list_t *numbers(const std::vector<int> &values, const char *tag) {
    ptr_list_t *list = numlist_new();
    for (int v : values)
        if (!list || numlist_add(list, static_cast<std::int16_t>(v)) != ST_OK) {
            opt_free_numbers(list);
            opt_nomem(tag);
            return nullptr;
        }
    if (!list)
        opt_nomem(tag);
    return list;
}

// The predicates of the join's list with their elements.
std::vector<pe_item_t *> jpred_items(qt_join_t *j) {
    std::vector<pe_item_t *> out;
    for (int i = 0; j->jpreds && i < j->jpreds->count(); ++i)
        out.push_back(j->jpreds->at(i));
    return out;
}

etree_t *jpred_expr(qexpinfo_t *qe, pe_item_t *e) {
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

// The comparison's operands exchanged and its code mirrored.
void exchange_operands(et_relop_t *cmp, int quant) {
    etree_t *l = cmp->le(), *r = cmp->re();
    cmp->left = cmp->right = nullptr;
    cmp->set_lchild(r);
    cmp->set_rchild(l);
    cmp->set_relop(opt_mirrored(cmp->op), quant);
}

// Renumbers an element's expression through map.
void map_element(qexpinfo_t *qe, int penum, ptr_list_t *map) {
    if (etree_t *x = penum >= 0 && qe ? qe->expr(penum) : nullptr)
        x->map_penum(map);
}

// A projection over child listing, in order, references to the given columns of its child.
qt_project_t *projection_of(qexpinfo_t *qe, qtree_t *child, const std::vector<int> &cols, const char *tag) {
    auto *out = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!out) {
        opt_nomem(tag);
        return nullptr;
    }
    for (int c : cols)
        if (!opt_add_item(out, addexpr(qe, opt_get_pexpr(c)), tag))
            return nullptr;
    return get_pnode(child, 0, out, -1, 0, nullptr, 0, 0);
}

} // namespace

int opt_mirrored(int op) {
    switch (op) {
    case 2: return 3;
    case 3: return 2;
    case 4: return 5;
    case 5: return 4;
    default: return op;
    }
}

// ---------------------------------------------------------------------------------------------
// switch_lr

void switch_lr(qt_join_t *j, qexpinfo_t *qe, qtree_t *&out) {
    static const char tag[] = "join::switch_lr";
    out = j;
    if (!j->left || !j->right) {
        ERR_INVARIANT(MOD_OPT, tag, "no input");
        return;
    }
    const int l = j->lq()->get_nexprs(qe), r = j->rq()->get_nexprs(qe);
    std::vector<int> to(static_cast<std::size_t>(l + r));
    for (int i = 0; i < l + r; ++i)
        to[static_cast<std::size_t>(i)] = i < l ? i + r : i - l;
    ptr_list_t *map = numbers(to, tag);
    if (!map)
        return;
    qt_project_t *above = projection_of(qe, j, to, tag);
    if (!above) {
        opt_free_numbers(map);
        return;
    }
    map_element(qe, j->lkey_penum, map);
    map_element(qe, j->rkey_penum, map);
    std::swap(j->lkey_penum, j->rkey_penum);
    std::swap(j->lkey, j->rkey);
    for (pe_item_t *e : jpred_items(j)) {
        etree_t *x = jpred_expr(qe, e);
        if (!x)
            continue;
        x->map_penum(map);
        if (x->psr_nodetype() == ET_RELOP && x->left && x->right)
            exchange_operands(static_cast<et_relop_t *>(x), static_cast<et_relop_t *>(x)->quant);
    }
    opt_free_numbers(map);
    sql_tree_t *left = j->left, *right = j->right;
    j->left = j->right = nullptr;
    j->set_lchild(right);
    j->set_rchild(left);
    std::swap(j->nlflds, j->nrflds);
    out = above;
}

// ---------------------------------------------------------------------------------------------
// opt_get_jpreds

namespace {

bool plain_eq(etree_t *x) {
    if (!x || x->psr_nodetype() != ET_RELOP)
        return false;
    auto *r = static_cast<et_relop_t *>(x);
    return r->op == CMP_EQ && r->quant == 2 && !r->marks[RM_NULLCMP] && r->le() && r->re() &&
           r->le()->get_penum() >= 0 && r->re()->get_penum() >= 0;
}

// x IS NULL of the column penum: "=" with the NULL constant under the NULL-comparison mark.
bool null_test_of(etree_t *x, int penum) {
    if (!x || x->psr_nodetype() != ET_RELOP)
        return false;
    auto *r = static_cast<et_relop_t *>(x);
    if (r->op != CMP_EQ || !r->marks[RM_NULLCMP] || !r->le() || !r->re())
        return false;
    auto null_const = [](etree_t *e) { return e->psr_nodetype() == ET_CONST && static_cast<et_const_t *>(e)->null; };
    return (r->le()->get_penum() == penum && null_const(r->re())) ||
           (r->re()->get_penum() == penum && null_const(r->le()));
}

} // namespace

et_relop_t *opt_null_meet_eq(etree_t *x, int &tested) {
    tested = -1;
    if (!x || x->psr_nodetype() != ET_LOGOP || static_cast<sql_et_logop_t *>(x)->op != 1)
        return nullptr;
    etree_t *eq = x->le(), *test = x->re();
    if (!plain_eq(eq))
        std::swap(eq, test);
    if (!plain_eq(eq))
        return nullptr;
    for (int col : {eq->re()->get_penum(), eq->le()->get_penum()})
        if (null_test_of(test, col)) {
            tested = col;
            return static_cast<et_relop_t *>(eq);
        }
    return nullptr;
}

int opt_get_jpreds(qt_join_t *j, qexpinfo_t *qe, opt_jpred_t *recs, int v1, int v2) {
    if (!j->left || !j->right) {
        err_trace(MOD_OPT, "opt_get_jpreds", "no input");
        return 0;
    }
    const int l = j->lq()->get_nexprs(qe);
    int n = 0;
    for (pe_item_t *e : jpred_items(j)) {
        if (n == OPT_JPREDS)
            break;
        etree_t *x = jpred_expr(qe, e);
        // (a = b) OR (b IS NULL) of an outer join keys it by its equality, b's NULLs meeting
        // every key of the preserved side.
        std::uint8_t nulls = 0;
        int tested = -1;
        if (et_relop_t *eq = opt_null_meet_eq(x, tested); eq && (j->outer || j->ojpred_exists)) {
            x = eq;
            nulls = 2;
        }
        const int code = x ? x->get_relop() : -1;
        if (code < 0 || code > CMP_IN || !x->le() || !x->re())
            continue;
        // An equality that matches NULL with NULL keys a join alone (see below); another
        // comparison of that kind stays a predicate tested on each pair of rows.
        if (x->psr_nodetype() == ET_RELOP && static_cast<et_relop_t *>(x)->marks[RM_NULLCMP]) {
            if (code != CMP_EQ)
                continue;
            nulls = 1;
        }
        int a = x->le()->get_penum(), b = x->re()->get_penum();
        if (a < 0 || b < 0 || (a < l) == (b < l))
            continue;
        auto *cmp = static_cast<et_relop_t *>(x);
        if (nulls == 2 && tested < l)
            continue; // the column tested for NULL is the preserved side's
        if (a >= l) {
            exchange_operands(cmp, 2);
            std::swap(a, b);
        }
        recs[n++] = opt_jpred_t{
            cmp->get_relop(), a, b - l, e, static_cast<std::uint8_t>(x->get_oj_pred() ? 1 : 0), v1, v2, nulls};
    }
    // The join's key methods take NULL as a value for all key columns or for none: an equality
    // that matches NULL with NULL is a key only when it is the join's only comparison.
    if (n > 1) {
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (!recs[i].nulls)
                recs[kept++] = recs[i];
        n = kept;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Push down join expr

namespace {

enum side_t { NEITHER, LEFT, RIGHT };

// The input an operand reads: a plain reference by its number, a computed one when all its
// references are on one side.
side_t side_of(etree_t *x, int l, bool &plain) {
    const int n = x->get_penum();
    plain = n >= 0;
    if (plain)
        return n < l ? LEFT : RIGHT;
    ptr_list_t *cols = numlist_new();
    if (!cols) {
        opt_nomem("push down join expr");
        return NEITHER;
    }
    x->penumlist(cols);
    bool all_left = true, all_right = true;
    for (int i = 0; i < cols->count(); ++i) {
        const int c = numlist_at(cols, i);
        all_left = all_left && c < l;
        all_right = all_right && c >= l;
    }
    opt_free_numbers(cols);
    return all_left ? LEFT : all_right ? RIGHT : NEITHER;
}

struct push_t {
    et_relop_t *cmp;
    bool right_operand; // the comparison's right operand moves
    side_t side;
    int column = 0; // its column among the new ones of its side
};

} // namespace

int push_down_jexpr(qt_join_t *j, qexpinfo_t *qe, qtree_t *&out) {
    static const char tag[] = "push down join expr";
    out = j;
    if (!j->jpreds || !j->left || !j->right || (j->lq()->is_singletpl() && j->rq()->is_singletpl()))
        return 0;
    const int l = j->lq()->get_nexprs(qe), r = j->rq()->get_nexprs(qe);
    for (int kind : {0, 2, 3, 4, 5}) {
        std::vector<push_t> pushes;
        int counted = 0, nl = 0, nr = 0;
        for (pe_item_t *e : jpred_items(j)) {
            etree_t *x = jpred_expr(qe, e);
            if (!x || x->psr_nodetype() != ET_RELOP || x->get_relop() != kind || !x->le() || !x->re())
                continue;
            bool lplain = false, rplain = false;
            const side_t a = side_of(x->le(), l, lplain), b = side_of(x->re(), l, rplain);
            if (a == NEITHER || b == NEITHER || a == b)
                continue;
            ++counted;
            auto *cmp = static_cast<et_relop_t *>(x);
            if (!lplain)
                pushes.push_back(push_t{cmp, false, a, a == LEFT ? nl++ : nr++});
            if (!rplain)
                pushes.push_back(push_t{cmp, true, b, b == LEFT ? nl++ : nr++});
        }
        if (pushes.empty())
            continue;
        // The join's new numbering: the left input's new columns follow its own.
        std::vector<int> shifted(static_cast<std::size_t>(l + r)), inner(static_cast<std::size_t>(l + r));
        for (int i = 0; i < l + r; ++i) {
            shifted[static_cast<std::size_t>(i)] = i < l ? i : i + nl;
            inner[static_cast<std::size_t>(i)] = i < l ? i : i - l;
        }
        ptr_list_t *shift = numbers(shifted, tag), *to_right = numbers(inner, tag);
        std::vector<int> lcols, rcols;
        for (int i = 0; i < l; ++i)
            lcols.push_back(i);
        for (int i = 0; i < r; ++i)
            rcols.push_back(i);
        qt_project_t *lp = nl && shift ? projection_of(qe, j->lq(), lcols, tag) : nullptr;
        qt_project_t *rp = nr && shift ? projection_of(qe, j->rq(), rcols, tag) : nullptr;
        if (!shift || !to_right || (nl && !lp) || (nr && !rp)) {
            opt_free_numbers(shift);
            opt_free_numbers(to_right);
            return counted;
        }
        // The operands move into the projections in their inputs' numbering.
        for (push_t &p : pushes) {
            etree_t *x = p.right_operand ? p.cmp->re() : p.cmp->le();
            (p.right_operand ? p.cmp->right : p.cmp->left) = nullptr;
            x->parent = nullptr;
            if (p.side == RIGHT)
                x->map_penum(to_right);
            qt_project_t *into = p.side == LEFT ? lp : rp;
            const int elem = addexpr(qe, x);
            if (elem < 0)
                opt_free_expr(x);
            else
                opt_add_item(into->pelist, elem, tag); // reports its own failure
        }
        // Then every predicate in the new numbering, the moved operands as references.
        for (pe_item_t *e : jpred_items(j))
            if (etree_t *x = jpred_expr(qe, e))
                x->map_penum(shift);
        map_element(qe, j->lkey_penum, shift);
        map_element(qe, j->rkey_penum, shift);
        for (const push_t &p : pushes) {
            const int col = p.side == LEFT ? l + p.column : l + nl + r + p.column;
            etree_t *ref = opt_get_pexpr(col);
            if (ref)
                p.right_operand ? p.cmp->set_rchild(ref) : p.cmp->set_lchild(ref);
        }
        opt_free_numbers(shift);
        opt_free_numbers(to_right);
        if (rp) {
            j->right = nullptr;
            j->set_rchild(rp);
        }
        if (lp) {
            j->left = nullptr;
            j->set_lchild(lp);
            std::vector<int> old;
            for (int i = 0; i < l + r; ++i)
                old.push_back(i < l ? i : i + nl);
            if (qt_project_t *above = projection_of(qe, j, old, tag))
                out = above;
        }
        return counted;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// comp_ncomps_used

status_t comp_ncomps_used(qexpinfo_t *qe, int nrecs, const opt_jpred_t *recs, const opt_subtree_t *sub,
                          const idxinfo_t *idx, int right_side, int &used) {
    used = 1;
    if (!idx || idx->nkeys <= 1 || !sub || !sub->tree)
        return ST_OK;
    std::vector<int> noted;
    for (int i = 0; i < nrecs && static_cast<int>(noted.size()) < OPT_JPREDS; ++i) {
        const int col = (right_side ? recs[i].rcol : recs[i].lcol) - sub->first;
        if (col < 0 || col > sub->last - sub->first)
            continue;
        fldinfo_t *f = opt_column_of(qe, sub->tree, col);
        if (f && f->colid.value() != idx->keycols[0])
            noted.push_back(f->colid.value());
    }
    for (int k = 1; k < idx->nkeys; ++k) {
        bool found = false;
        for (int c : noted)
            found = found || c == idx->keycols[k];
        if (!found)
            break;
        ++used;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// choose_cost_pair

status_t choose_cost_pair(opt_pair_t *pairs, int count, std::int32_t cartesian, int &chosen) {
    chosen = -1;
    const std::int64_t limit = 5 * static_cast<std::int64_t>(cartesian);
    for (int i = 0; i < count; ++i) {
        if (!pairs[i].cost || pairs[i].cost->card >= limit)
            continue;
        if (chosen < 0) {
            chosen = i;
            continue;
        }
        status_t st = ST_OK;
        std::int16_t better = 1;
        pairs[chosen].cost->cost_cmp(st, pairs[i].cost, better);
        if (st != ST_OK)
            return st;
        if (better < 0)
            chosen = i;
    }
    for (int i = 0; i < count; ++i)
        if (i != chosen) {
            delete pairs[i].cost;
            pairs[i].cost = nullptr;
        }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Candidate cleanup

void opt_free_jcand(opt_jcand_t *cand) {
    if (!cand)
        return;
    for (ptr_list_t **list : {&cand->lcols, &cand->rcols, &cand->preds}) {
        opt_free_numbers(*list);
        *list = nullptr;
    }
}
