// Subquery unnesting: every nested predicate of a query block becomes a join of the block with
// the subquery's result, computed once.
//
//   psr_blk::nest_g           the driver: inner blocks first, then the joins, pass by pass
//   psr_blk::nest_type        0 A (aggregates), 1 N (neither), 2 J (correlated), 3 JA (both)
//   psr_blk::transform_jpred  quantified comparisons, IN, EXISTS reduced to joinable forms
//   psr_blk::nest_a, nest_n, nest_j, nest_ja2   the four methods, on the outer block
//   psr_blk::chg_logop_or     the OR rewrite of a pass
//
// SQL's three-valued logic decides where the plain rewrites would not: a comparison with ALL
// is true over an empty subquery and not true when a NULL takes part, so every ALL form over
// a subquery that does not aggregate becomes NOT EXISTS of the rows that do not satisfy it
// (x op ALL (S) is NOT EXISTS (S where x op' y or x is null or y is null)); and a correlation
// value that a COUNT subquery's condition rejects, or that is NULL, still meets its count of 0.
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/qblock.h"

#include "engine/front/model/etree.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"

#include <initializer_list>

namespace {

constexpr int LAYOUT_PAIRS = 26; // pair 0, the nested predicates, the end pair
constexpr int MAX_NESTED = LAYOUT_PAIRS - 2;

int count(const ptr_list_t *list) { return list ? list->count() : 0; }

etree_t *elem_expr(const pe_item_t *e) { return e ? psr_expr(e->penum) : nullptr; }

void no_block(const char *tag) { err_trace(MOD_PSR, tag, "no inner block"); }

// The negation of a comparison code 0 to 5.
int negated(int op) {
    static const int neg[] = {1, 0, 5, 4, 3, 2};
    return op >= 0 && op <= 5 ? neg[op] : op;
}

bool declared_not_null(etree_t *x) {
    fldinfo_t *f = x && x->is_col_ref() ? x->get_fld() : nullptr;
    return f && f->notnull;
}

// x IS NULL, as the grammar builds it: "=" with the NULL constant and the NULL-test mark.
status_t is_null(etree_t *x, etree_t *&out) {
    status_t st;
    etree_t *null = nullptr;
    psr_get_const(st, nullptr, 0, null);
    if (st == ST_OK)
        psr_get_relop(st, x, 0, null, 0, 0, 1, out);
    return st;
}

status_t relop(etree_t *l, int op, etree_t *r, etree_t *&out) {
    status_t st;
    psr_get_relop(st, l, op, r, 0, 0, 0, out);
    return st;
}

// acc becomes acc op term (0 AND, 1 OR), or term when acc is null.
status_t logop_into(etree_t *&acc, int op, etree_t *term) {
    if (!acc) {
        acc = term;
        return ST_OK;
    }
    status_t st;
    etree_t *n = nullptr;
    psr_get_logop(st, acc, op, term, n);
    acc = n;
    return st;
}

status_t or_into(etree_t *&acc, etree_t *term) { return logop_into(acc, 1, term); }
status_t and_into(etree_t *&acc, etree_t *term) { return logop_into(acc, 0, term); }

// The inner rows that keep x op ALL from being true: x op' y, or a NULL on either side where
// the side may hold one.
status_t not_all(etree_t *x, int op, etree_t *y, etree_t *&pred) {
    pred = nullptr;
    etree_t *x1 = declared_not_null(x) ? nullptr : x->psr_copy();
    etree_t *y1 = declared_not_null(y) ? nullptr : y->psr_copy();
    etree_t *cmp = nullptr;
    status_t st = relop(x, negated(op), y, cmp);
    if (st != ST_OK || (st = or_into(pred, cmp)) != ST_OK)
        return st;
    for (etree_t *side : {x1, y1}) {
        if (!side)
            continue;
        etree_t *test = nullptr;
        if ((st = is_null(side, test)) != ST_OK || (st = or_into(pred, test)) != ST_OK)
            return st;
    }
    return ST_OK;
}

// The COUNT(*) of an uncorrelated EXISTS is compared with 0 only: its aggregating projection
// (the first below the block's projections) may stop at the first row.
void first_row_only(qtree_t *t) {
    while (t && t->nodetype() == NODE_PROJECT) {
        auto *p = static_cast<qt_project_t *>(t);
        if (p->attr.aggr) {
            if (!p->attr.grplist)
                p->attr.first_row = 1;
            return;
        }
        t = p->lq();
    }
}

// Replaces old by repl where old hangs: the predicate of a restriction of the chain, or an
// operand of its parent.
void replace_in_chain(qt_restrict_t *chain, etree_t *old, etree_t *parent, etree_t *repl) {
    for (qtree_t *r = chain; r; r = r->lq()) {
        auto *rst = static_cast<qt_restrict_t *>(r);
        if (psr_expr(rst->predno) == old) {
            psr_set_expr(rst->predno, repl);
            return;
        }
    }
    if (!parent) {
        ERR_INVARIANT(MOD_PSR, "blk::nest_j", "comparison not found");
        return;
    }
    if (parent->left == old)
        parent->set_lchild(repl);
    else
        parent->set_rchild(repl);
}

// The entries of one pass (0 WHERE, 1 HAVING) in list order.
int pass_entries(psr_joinlist_t *jl, int pass, psr_jentry_t **out) {
    int n = 0;
    for (int i = 0; i < count(jl); ++i) {
        psr_jentry_t *e = jl->at(i);
        if (e->in_having == pass)
            out[n++] = e;
    }
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Kinds and the reduction of the predicates

int psr_blk::nest_type() const {
    if (has_aggr)
        return correlated ? 3 : 0;
    return correlated ? 2 : 1;
}

status_t psr_blk::transform_jpred(psr_jentry_t *e) {
    if (!e->subq || e->subq->psr_get_blkptr() != this)
        err_trace(MOD_PSR, "blk::transform_jpred", "subquery of another block");
    const bool all = e->quant == QUANT_ALL && e->kind >= NEST_EQ && e->kind <= NEST_GE;
    const bool ne_any = e->kind == NEST_NE && e->quant == QUANT_ANY;
    if (all || ne_any) {
        if (has_aggr) {
            if (correlated || jlist || group_by) {
                Psr_err(ST_NOTIMPL);
                return ST_NOTIMPL;
            }
            e->quant = QUANT_NONE; // one row: x op ALL (v) is x op v
        } else {
            status_t st = push_correlation(e, all);
            if (st != ST_OK)
                return st;
        }
    }
    return reduce(e);
}

// The quantified comparison becomes EXISTS (<> ANY) or NOT EXISTS (the ALL forms) with the
// comparison pushed into the subquery's WHERE clause as a correlation predicate.
status_t psr_blk::push_correlation(psr_jentry_t *e, bool all) {
    et_relop_t *pred = e->pred;
    etree_t *x = pred ? pred->le() : nullptr;
    pe_item_t *first = select_list ? select_list->at(0) : nullptr;
    etree_t *y = elem_expr(first);
    if (!x || !y) {
        ERR_INVARIANT(MOD_PSR, "blk::transform_jpred", "no operand");
        return ST_OK;
    }
    pred->left = nullptr;
    x->parent = nullptr;
    select_list->remove(first);
    psr_set_shared(first->penum);
    etree_t *p = nullptr;
    status_t st;
    if (all)
        st = not_all(x, e->kind, y, p);
    else
        st = relop(x, NEST_NE, y, p);
    if (st != ST_OK)
        return st;
    where = psr_get_rnode(where, p);
    correlated = 1;
    e->kind = all ? NEST_NOTEXISTS : NEST_EXISTS;
    e->quant = QUANT_NONE;
    return ST_OK;
}

// The comparison takes its final code; MIN and MAX stand for ordered quantified comparisons,
// COUNT(*) for EXISTS and NOT EXISTS.
status_t psr_blk::reduce(psr_jentry_t *e) {
    et_relop_t *pred = e->pred;
    status_t st = ST_OK;
    switch (e->kind) {
    case NEST_EQ:
    case NEST_NE: pred->set_relop(e->kind, e->quant); return ST_OK;
    case NEST_LT:
    case NEST_LE:
    case NEST_GT:
    case NEST_GE: {
        if (e->quant != QUANT_NONE) {
            bool low = e->kind == NEST_LT || e->kind == NEST_LE;
            int fn = (e->quant == QUANT_ALL) == low ? 1 : 0; // MIN : MAX
            if ((st = wrap_first(fn)) != ST_OK)
                return st;
        }
        pred->set_relop(e->kind, QUANT_NONE);
        return ST_OK;
    }
    case NEST_EXISTS:
    case NEST_NOTEXISTS: {
        etree_t *cnt = nullptr;
        psr_get_fnop(st, 2, 0, nullptr, 0, cnt);
        if (st != ST_OK)
            return st;
        select_list = psr_get_plist(cnt, nullptr);
        has_aggr = 1;
        etree_t *zero = nullptr;
        psr_get_const(st, "0", 6, zero);
        if (st != ST_OK)
            return st;
        pred->set_lchild(zero);
        pred->set_relop(e->kind == NEST_EXISTS ? 2 : 0, QUANT_NONE);
        return ST_OK;
    }
    case NEST_OTHER: return ST_OK;
    default: ERR_INVARIANT(MOD_PSR, "blk::transform_jpred", "nested kind out of range"); return ST_OK;
    }
}

// The first select expression becomes MIN (fn 1) or MAX (fn 0) of itself.
status_t psr_blk::wrap_first(int fn) {
    pe_item_t *first = select_list ? select_list->at(0) : nullptr;
    etree_t *y = elem_expr(first);
    if (!y)
        return ST_OK;
    status_t st;
    etree_t *f = nullptr;
    psr_get_fnop(st, fn, 0, y, 0, f);
    if (st != ST_OK)
        return st;
    psr_set_expr(first->penum, f);
    has_aggr = 1;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// The four methods (on the outer block)

status_t psr_blk::nest_a(psr_jentry_t *e) {
    psr_blk *in = e->subq->psr_get_blkptr();
    int ttbl = -1;
    status_t st;
    psr_add_tmptbl(st, 0, ttbl);
    if (st != ST_OK)
        return st;
    const int errmulti = e->quant != QUANT_ANY ? 1 : 0;
    if (e->quant != QUANT_NONE) {
        e->quant = QUANT_NONE;
        e->pred->set_relop(e->kind, QUANT_NONE);
    }
    if (e->kind == NEST_EXISTS || e->kind == NEST_NOTEXISTS)
        first_row_only(in->tree);
    in->tree = psr_get_pnode(in->tree, distinct, in->select_list, ttbl, 0, nullptr, errmulti, 0, 0);
    in->nest_kind = 0;
    return ST_OK;
}

// Sort and DISTINCT projection over the n columns of the inner tree, into a temporary table
// when asked.
status_t psr_blk::distinct_inner(psr_blk *in, int into_temp) {
    const int n = count(in->select_list);
    status_t st;
    qt_sort_t *sort = nullptr;
    psr_get_pesnode(st, n, sort);
    if (st != ST_OK)
        return st;
    sort->set_lchild(in->tree);
    qt_project_t *p = nullptr;
    psr_get_pepnode(st, n, 1, into_temp, p);
    if (st != ST_OK)
        return st;
    p->set_lchild(sort);
    in->tree = p;
    return ST_OK;
}

status_t psr_blk::nest_n(psr_jentry_t *e) {
    psr_blk *in = e->subq->psr_get_blkptr();
    const bool plain = e->quant == QUANT_NONE;
    if (!plain)
        in->distinct = 1;
    status_t st = ST_OK;
    if (!in->distinct) {
        int ttbl = -1;
        psr_add_tmptbl(st, 0, ttbl);
        if (st != ST_OK)
            return st;
        in->tree = psr_get_pnode(in->tree, 0, in->select_list, ttbl, 0, nullptr, 1, 0, 0);
    } else {
        in->tree = psr_get_pnode(in->tree, 0, in->select_list, -1, 0, nullptr, 0, 0, 0);
        if ((st = distinct_inner(in, 1)) != ST_OK)
            return st;
    }
    if (!plain) {
        e->quant = QUANT_NONE;
        e->pred->set_relop(e->kind, QUANT_NONE);
    }
    in->nest_kind = 1;
    return ST_OK;
}

status_t psr_blk::nest_j(psr_jentry_t *e) { return nest_correlated(e, false); }
status_t psr_blk::nest_ja2(psr_jentry_t *e) { return nest_correlated(e, true); }

// J and JA: the outer block compares each correlation column with the inner block's copy of
// it; the join that nest_g builds supplies the copies.
status_t psr_blk::nest_correlated(psr_jentry_t *e, bool aggr) {
    psr_blk *in = e->subq->psr_get_blkptr();
    if (e->in_having) {
        Psr_err(ST_NOTIMPL);
        return ST_NOTIMPL;
    }
    status_t st = ST_OK;
    etree_t *c = nullptr;
    // An EXISTS count is 0 for a correlation value its WHERE clause rejects, as it is for a
    // NULL one of those: such a NULL need not meet its own group (no outer row with it counts).
    const bool exists = e->kind == NEST_EXISTS;
    for (int i = 0; i < in->ncorr; ++i) {
        if ((st = in->correlation_test(i, !(exists && in->corr[i].rejects_null), c)) != ST_OK)
            return st;
    }
    if (c) {
        et_relop_t *pred = e->pred;
        auto *parent = static_cast<etree_t *>(pred->parent);
        etree_t *a = nullptr;
        psr_get_logop(st, pred, 0, c, a);
        if (st != ST_OK)
            return st;
        replace_in_chain(where, pred, parent, a);
    }
    // The count of EXISTS is compared with 0 only: of the inner rows that meet every
    // correlation value (a NULL key of NOT IN's subquery) one is enough.
    if ((e->kind == NEST_EXISTS || e->kind == NEST_NOTEXISTS) && in->count_join_)
        in->count_join_->quant = QUANT_INNER_NULLS_ONCE;
    const bool has_quant = e->quant != QUANT_NONE;
    if (e->kind == NEST_EQ && (aggr ? e->quant == QUANT_ANY : has_quant))
        in->distinct = 1;
    // A JA block yields one row per correlation value (its groups): only a GROUP BY of its
    // own can give more, which the one-row check then catches.
    const bool own_groups = count(in->group_by) > in->ncorr;
    const bool one_row = e->quant == QUANT_NONE && (!aggr || own_groups);
    in->tree = psr_get_pnode(in->tree, 0, in->select_list, -1, 0, nullptr, 0, 0, 0);
    if (one_row && (st = one_row_per_value(in)) != ST_OK)
        return st;
    if (in->distinct && (st = distinct_inner(in, 1)) != ST_OK)
        return st;
    if (has_quant) {
        e->quant = QUANT_NONE;
        e->pred->set_relop(e->kind, QUANT_NONE);
    }
    in->nest_kind = aggr ? 3 : 2;
    return ST_OK;
}

// The inner rows of a correlated single-row subquery, one result and its correlation values
// each, sorted on the correlation values: the check over them allows one row for each of
// those values (each outer row meets the rows of its own values only).
status_t psr_blk::one_row_per_value(psr_blk *in) {
    const int n = count(in->select_list);
    status_t st;
    qt_sort_t *sort = nullptr;
    psr_get_pesnode(st, n, sort, 1);
    if (st != ST_OK)
        return st;
    sort->set_lchild(in->tree);
    qt_project_t *p = nullptr;
    psr_get_pepnode(st, n, 0, 0, p);
    if (st != ST_OK)
        return st;
    p->set_lchild(sort);
    p->attr.errmulti = 2;
    in->tree = p;
    return ST_OK;
}

// The comparison of correlation column i with its copy (the right operand follows from the
// join), ANDed to c. A nullable column of a block whose COUNT reads an outer join also meets
// a NULL copy when null_meets: the comparison then takes NULL as a value (NULL meets NULL),
// which the key methods of the join still serve.
status_t psr_blk::correlation_test(int i, bool null_meets, etree_t *&c) {
    psr_corr_t &rec = corr[i];
    status_t st;
    et_fldref_t *a = nullptr;
    psr_get_fref(st, &rec.fld, psr_cur_blk().blkno, psr_cur_env->level, 0, 1, a);
    if (st != ST_OK)
        return st;
    const bool nulls = null_meets && count_join_ && !rec.fld.notnull;
    etree_t *eq = nullptr;
    psr_get_relop(st, a, 0, nullptr, 0, 0, nulls ? 1 : 0, eq);
    if (st != ST_OK)
        return st;
    rec.pred = static_cast<et_relop_t *>(eq);
    return and_into(c, eq);
}

// ---------------------------------------------------------------------------------------------
// The driver

void psr_blk::nest_g(status_t &st, std::uint8_t t) {
    top = t;
    st = ST_OK;
    if (!jlist) {
        st = do_from();
        if (st == ST_OK)
            st = do_where();
        if (st == ST_OK)
            st = do_aggrs();
        if (st == ST_OK)
            st = do_having();
        return;
    }
    for (int pass = 0; pass < 2 && st == ST_OK; ++pass)
        st = nest_pass(pass);
}

status_t psr_blk::nest_pass(int pass) {
    psr_jentry_t *entries[MAX_NESTED];
    if (count(jlist) > MAX_NESTED) {
        // The column layout has room for 24 nested predicates of one block.
        Psr_err(ST_NOTIMPL);
        return ST_NOTIMPL;
    }
    const int n = pass_entries(jlist, pass, entries);
    status_t st = ST_OK;
    for (int i = 0; i < n; ++i) {
        psr_jentry_t *e = entries[i];
        psr_blk *in = e->subq ? e->subq->psr_get_blkptr() : nullptr;
        if (!in) {
            no_block("blk::nest_g");
            continue;
        }
        if ((st = in->transform_jpred(e)) != ST_OK)
            return st;
        in->nest_g(st, 0);
        if (st != ST_OK)
            return st;
        switch (in->nest_type()) {
        case 0: st = nest_a(e); break;
        case 1: st = nest_n(e); break;
        case 2: st = nest_j(e); break;
        case 3: st = nest_ja2(e); break;
        default: ERR_INVARIANT(MOD_PSR, "blk::nest_g", "unnesting kind out of range");
        }
        if (st != ST_OK)
            return st;
    }
    if ((st = pass == 0 ? do_from() : do_aggrs()) != ST_OK)
        return st;
    const bool corr_pass = correlated && pass == 0;
    qtree_t *base = !tree ? nullptr : !corr_pass ? tree : tree->lq() ? tree->lq()->rq() : nullptr;
    if (!base) {
        // A shape the rewrites above left without a row source (a grouped MINUS operand with
        // a nested IN, say): refused rather than followed.
        err_trace(MOD_PSR, "blk::nest_g", "no row source");
        Psr_err(ST_NOTIMPL);
        return ST_NOTIMPL;
    }
    std::int16_t layout[LAYOUT_PAIRS * 2];
    int w = 0;
    layout[w++] = base->id;
    layout[w++] = static_cast<std::int16_t>(base->get_nexprs(nullptr));
    for (int i = 0; i < n; ++i) {
        qtree_t *it = entries[i]->subq->psr_get_blkptr()->tree;
        layout[w++] = it->id;
        layout[w++] = static_cast<std::int16_t>(it->get_nexprs(nullptr));
    }
    layout[w++] = -1;
    layout[w++] = 0;
    const int width = tree->get_nexprs(nullptr);
    qtree_t *noted = tree;
    for (int i = 0; i < n; ++i)
        join_inner(entries[i], corr_pass);
    if ((st = pass == 0 ? do_where() : do_having()) != ST_OK)
        return st;
    if (n > 0) {
        qt_project_t *p = nullptr;
        psr_get_pepnode(st, width, 1, 0, p);
        if (st != ST_OK)
            return st;
        p->set_lchild(tree);
        tree = p;
    }
    const int refuse = corr_pass ? noted->lq()->get_nexprs(nullptr) : 0;
    if ((st = chg_logop_or(refuse, layout, noted, base, pass, entries, n)) != ST_OK)
        return st;
    qtree_t *root = tree;
    if ((st = tree->psr_sep_aggrs(correlated, root)) != ST_OK)
        return st;
    tree = root;
    return ST_OK;
}

// Joins the inner tree of e to the block and gives the comparison (and the correlation
// comparisons of J and JA) their right operands.
void psr_blk::join_inner(psr_jentry_t *e, bool corr_pass) {
    psr_blk *in = e->subq->psr_get_blkptr();
    const int k = tree->get_nexprs(nullptr);
    const int m = in->tree->get_nexprs(nullptr);
    if (corr_pass) {
        qtree_t *input = tree->lq();
        input->set_rchild(psr_get_jnode(input->rq(), in->tree, nullptr, 8, 2, nullptr, 0));
        for (int i = k; i < k + m; ++i)
            base_cols = psr_append_pitem(base_cols, psr_get_pexpr(i), nullptr);
    } else {
        tree = psr_get_jnode(tree, in->tree, nullptr, 8, 2, nullptr, 0);
    }
    e->pred->set_rchild(psr_get_pexpr(k));
    if (in->nest_kind < 2)
        return;
    for (int i = 0; i < in->ncorr; ++i) {
        psr_corr_t &rec = in->corr[i];
        if (rec.pred)
            rec.pred->set_rchild(psr_get_pexpr(k + 1 + i));
    }
}

status_t psr_blk::chg_logop_or(int refuse, std::int16_t *layout, qtree_t *input, qtree_t *base, int pass,
                               psr_jentry_t **entries, int n) {
    for (int i = 0; i < n; ++i)
        if (entries[i]->pred)
            entries[i]->pred->marks[RM_SUBQ] = 1;
    qtree_t *saved = nullptr;
    const bool swap = correlated && pass == 0 && input->lq();
    if (swap) {
        saved = input->lq()->rq();
        input->lq()->set_rchild(base);
    }
    qt_restrict_t *rst = pass == 0 ? where : having;
    qtree_t *root = rst;
    status_t st = ST_OK;
    if (rst && (st = rst->chg_logop_or(input, root, static_cast<std::uint8_t>(refuse != 0))) != ST_OK)
        return st;
    const bool changed = rst && root != rst;
    if (changed) {
        std::int16_t outer[PSR_OUTER_IDS + 1] = {input->id, -1};
        root->psr_set_base(outer, layout, refuse);
        if (root->nodetype() == NODE_UNION) {
            const int w = root->get_nexprs(nullptr);
            qt_sort_t *sort = nullptr;
            psr_get_pesnode(st, w, sort);
            if (st != ST_OK)
                return st;
            sort->set_lchild(root);
            qt_project_t *p = nullptr;
            psr_get_pepnode(st, w, 1, 0, p);
            if (st != ST_OK)
                return st;
            p->set_lchild(sort);
            root = p;
        }
        tree = root;
    } else if (swap) {
        input->lq()->set_rchild(saved);
    }
    return ST_OK;
}
