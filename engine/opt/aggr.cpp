// The aggregation phase and the projection phase: MIN and MAX without GROUP BY read one index
// end each instead of the whole table, and projections that only pass their child's columns
// through (or reorder them) go, the nodes above renumbered.
//
//   qt_project_t::idxaggr              phase 9: MIN and MAX through index ends
//   chkidxaggr, setidxaggr             an expression answerable from index ends, and its rewrite
//   rm_proj                            phase 11: redundant projections and DISTINCTs removed
//   opt_one_row_groups                 with it: the count of an unnested EXISTS over groups of
//                                      one row each (or a count of 0 over any) becomes a NULL
//                                      test, and the grouping goes; below an aggregate the row
//                                      ids that nothing reads leave the plain projections and
//                                      sorts; an EXISTS over a unique inner key whose distinct
//                                      outer values are a whole column is tested per outer row,
//                                      without the join back to the outer rows; and the values
//                                      that a count of 0 lets through are not looked up again
//                                      for their object id alone
//   opt_updt_penum                     a node's own expressions renumbered through a map
//   opt_set_ends_query                 test support: the storage's answer on index ends
//
// Each MIN or MAX becomes the aggregate of its own branch, a projection over an index scan that
// starts at the index end; the branches join as a product of single rows. A branch keeps the
// aggregate over what its scan reads, so that an empty table still gives one row of NULLs.
#include "engine/dict/ddm.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int FN_MAX = 0, FN_MIN = 1, FN_COUNT = 2;
constexpr int ENDS = 3; // capability kind: the index delivers its first and last entry

bool storage_ends(rss_hdl_t *rss, char method) { return sm_query_flag(rss, method, ENDS); }

opt_ends_query_t ends_query = storage_ends;

// One MIN or MAX answered by an index end: the index record and the aggregate.
struct branch_t {
    idxinfo_t *idx;
    et_fnop_t *fn;
    etree_t *col; // the column the aggregate reads, as a column of the table
};

// The phase's context: the node the aggregates read, the branches met so far.
struct aggr_ctx_t {
    qtree_t *input = nullptr;
    std::vector<branch_t> branches;
};

aggr_ctx_t *aggr_ctx = nullptr;

// The column reference an expression read at node stands for, followed down through the
// references of the projections below; its node in at.
etree_t *column_below(qexpinfo_t *qe, etree_t *x, qtree_t *node, qtree_t *&at) {
    at = node;
    while (x && x->psr_nodetype() == ET_PEXPR && at) {
        qtree_t *owner = nullptr;
        x = at->get_expr(qe, x->get_penum(), owner);
        at = owner && owner->left ? owner->lq() : nullptr;
    }
    return x && x->psr_nodetype() == ET_FLDREF ? x : nullptr;
}

void free_idx(idxinfo_t *x) {
    if (!x)
        return;
    x->idx_free();
    delete x;
}

etree_t *element(qexpinfo_t *qe, pe_item_t *e) {
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

void renumber(qexpinfo_t *qe, sql_pelist *list, ptr_list_t *map) {
    for (int i = 0; list && i < list->count(); ++i)
        if (etree_t *x = element(qe, list->at(i)))
            x->map_penum(map);
}

// The child column output column i of a list plainly refers to, or -1.
int plain(qexpinfo_t *qe, sql_pelist *out, int i) {
    etree_t *x = out && i < out->count() ? element(qe, out->at(i)) : nullptr;
    return x && x->psr_nodetype() == ET_PEXPR ? x->get_penum() : -1;
}

// ---- groups of one row

constexpr int ROWID_COLUMN = 501;
constexpr int QUANT_NONE = 2; // a join key's quantifier when NULLs meet nothing
constexpr int AUGMENTED = 2;  // the join method that looks its inner rows up per outer row

bool is_rowid(etree_t *x) {
    fldinfo_t *f = x && x->is_col_ref() ? x->get_fld() : nullptr;
    return f && f->colid.value() == ROWID_COLUMN;
}

bool holds_aggregate(etree_t *x) {
    for (; x; x = x->next)
        if (x->psr_nodetype() == ET_FNOP || holds_aggregate(x->le()) || holds_aggregate(x->re()))
            return true;
    return false;
}

// Whether x is the integer constant 0.
bool zero(etree_t *x) {
    if (!x || x->psr_nodetype() != ET_CONST || static_cast<et_const_t *>(x)->null || x->next)
        return false;
    const data_t *v = x->get_data();
    std::int32_t n = -1;
    return v && !v->is_null() && (v->type() == DT_INTEGER || v->type() == DT_SMALLINT) &&
           v->get_integer(&n, sizeof n) == ST_OK && n == 0;
}

// The test a restriction makes of a count column c: 1 for "c > 0", 0 for "c = 0", -1 for any
// other predicate.
int count_test(etree_t *x, int c) {
    if (!x || x->psr_nodetype() != ET_RELOP || x->next)
        return -1;
    auto *r = static_cast<et_relop_t *>(x);
    if (r->quant != 2 || r->marks[RM_OJPRED] || r->marks[RM_NULLCMP] || !r->le() || !r->re())
        return -1;
    etree_t *l = r->le(), *rr = r->re();
    int op = r->op;
    if (zero(l) && rr->psr_nodetype() == ET_PEXPR && !rr->next) {
        std::swap(l, rr);
        op = opt_mirrored(op);
    }
    if (l->psr_nodetype() != ET_PEXPR || l->next || l->get_penum() != c || !zero(rr))
        return -1;
    return op == CMP_EQ ? 0 : op == CMP_GT || op == CMP_NE ? 1 : -1;
}

// The INTEGER constant n (0 or 1), as the parser makes one.
et_const_t *int_const(int n) {
    et_const_t *c = opt_get_const(DT_INTEGER, 4);
    auto *text = c && opt_mem_ok() ? static_cast<char *>(hm_alloc(2)) : nullptr;
    const std::int32_t value = n;
    if (!text || c->get_data()->set_integer(&value, sizeof value) != ST_OK) {
        hm_free(text);
        opt_free_expr(c);
        if (c)
            opt_nomem("project::rm_proj");
        return nullptr;
    }
    text[0] = static_cast<char>('0' + n);
    text[1] = '\0';
    c->text = text;
    return c;
}

// A NULL test of x: x IS NULL, or x IS NOT NULL when not_null.
et_relop_t *null_test(etree_t *x, bool not_null) {
    etree_t *col = opt_copy_expr(x, nullptr);
    et_const_rec_t rec;
    rec.null = 1;
    auto *none = col ? new et_const_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()}, et_value_t{}, rec) : nullptr;
    if (col && !none)
        opt_nomem("project::rm_proj");
    et_relop_t *test = none ? opt_get_relop(col, not_null ? CMP_NE : CMP_EQ, none) : nullptr;
    if (!test) {
        opt_free_expr(col);
        delete none;
        return nullptr;
    }
    test->marks[RM_NULLCMP] = 1;
    return test;
}

// The column whose NULL test stands for COUNT(x) over a row of join j: x, or the inner key
// when x is an inner row id, NULL on the same rows (a row that met its outer row met it on a key
// value that is not NULL, where NULL meets nothing) but not read by anything else.
etree_t *tested_column(qexpinfo_t *qe, qt_join_t &j, etree_t *x) {
    qtree_t *owner = nullptr;
    etree_t *key = j.rkey_penum >= 0 ? qe->expr(j.rkey_penum) : nullptr;
    const int l = j.lq()->get_nexprs(qe);
    if (j.quant != QUANT_NONE || !key || key->next || key->psr_nodetype() != ET_PEXPR || key->get_penum() < l ||
        x->get_penum() < l || !is_rowid(j.get_expr(qe, x->get_penum(), owner)))
        return x;
    return key;
}

// Whether inner column x of join j holds a value on every row where an outer row met an inner
// one: an inner row id, or the inner key where NULL meets nothing.
bool never_null_when_met(qexpinfo_t *qe, qt_join_t &j, etree_t *x) {
    qtree_t *owner = nullptr;
    etree_t *key = j.rkey_penum >= 0 ? qe->expr(j.rkey_penum) : nullptr;
    const int l = j.lq()->get_nexprs(qe);
    if (x->get_penum() < l)
        return false;
    if (is_rowid(j.get_expr(qe, x->get_penum(), owner)))
        return true;
    return j.quant == QUANT_NONE && key && !key->next && key->psr_nodetype() == ET_PEXPR &&
           x->get_penum() == key->get_penum();
}

// The grouping of an unnested EXISTS over its outer join, whose rows are distinct on the
// grouping keys: each group is one row (or, for a COUNT tested for 0, a group that counts 0 is the
// one NULL-extended row of an outer row that met none), and the restriction above (the child of
// above on its right when right), which compares the group's COUNT of an inner column with 0,
// tests that column for NULL instead. The restriction goes below the projection; the projection
// no longer groups, and the count becomes the value that every row the restriction lets through
// has. The count test made (1 for EXISTS, 0 for NOT EXISTS) when the tree was rewritten, else -1.
int one_row_groups(qexpinfo_t *qe, qtree_t *above, bool right) {
    auto *r = static_cast<qt_restrict_t *>(right ? above->rq() : above->lq());
    auto &p = *static_cast<qt_project_t *>(r->lq());
    if (!p.attr.aggr || !p.attr.grplist || p.attr.grplist->count() == 0 || p.attr.distinct || p.attr.intotemp ||
        p.attr.errmulti || p.attr.errdups || !p.pelist || !p.left || p.lq()->nodetype() != NODE_JOIN)
        return -1;
    auto *j = static_cast<qt_join_t *>(p.lq());
    if (!j->ojpred_exists)
        return -1;
    std::vector<int> keys;
    for (int g = 0; g < p.attr.grplist->count(); ++g) {
        etree_t *key = element(qe, p.attr.grplist->at(g));
        if (!key || key->psr_nodetype() != ET_PEXPR || key->next)
            return -1;
        keys.push_back(key->get_penum());
    }
    const bool met_once = opt_outer_once(j, qe, keys);
    if (!met_once && !opt_outer_once(j, qe, keys, false))
        return -1;
    int counted = -1;
    for (int i = 0; i < p.pelist->count(); ++i) {
        etree_t *x = element(qe, p.pelist->at(i));
        if (!x || !holds_aggregate(x))
            continue;
        auto *f = static_cast<et_fnop_t *>(x);
        if (counted >= 0 || x->psr_nodetype() != ET_FNOP || x->next || f->attr.fn != FN_COUNT || f->attr.distinct ||
            !f->le() || f->le()->psr_nodetype() != ET_PEXPR || f->le()->next)
            return -1;
        counted = i;
    }
    const int test = counted >= 0 ? count_test(qe->expr(r->predno), counted) : -1;
    if (test < 0)
        return -1;
    auto *f = static_cast<et_fnop_t *>(element(qe, p.pelist->at(counted)));
    // Groups of many rows: a count of 0 is the one NULL-extended row of an outer row that met
    // none, when the counted column is never NULL on a row that met.
    if (!met_once && (test != 0 || !never_null_when_met(qe, *j, f->le())))
        return -1;
    et_const_t *value = int_const(test);
    if (!value)
        return -1;
    et_relop_t *pred = null_test(tested_column(qe, *j, f->le()), test == 1);
    const int predno = pred ? addexpr(qe, pred) : -1;
    if (predno < 0) {
        opt_free_expr(pred);
        opt_free_expr(value);
        return -1;
    }
    const int valno = addexpr(qe, value);
    if (valno < 0) {
        opt_free_expr(value);
        return -1;
    }
    pe_item_t *e = p.pelist->at(counted);
    e->penum = valno;
    e->entry = nullptr;
    r->predno = predno;
    hm_free(p.attr.grplist);
    p.attr.grplist = nullptr;
    p.attr.aggr = 0;
    // The restriction takes the projection's place over the join, the projection its place.
    right ? above->set_rchild(&p) : above->set_lchild(&p);
    r->set_lchild(j);
    p.set_lchild(r);
    return test;
}

// ---- one lookup per outer row

// The nodes of a chain that only pass a table's rows on (sorts, projections without aggregates
// or INTO TEMP, DISTINCT allowed) down to the table, a whole-table scan; null for any other.
qt_tbl_t *whole_scan_below(qexpinfo_t *qe, qtree_t *n) {
    for (; n; n = n->lq()) {
        const int kind = n->nodetype();
        if (kind == NODE_TBL) {
            auto *t = static_cast<qt_tbl_t *>(n);
            tblinfo_t *info = qe->table(t->tblno);
            return !t->iscan && !t->idx && info && !info->remote && !info->view ? t : nullptr;
        }
        if (kind == NODE_PROJECT) {
            const qt_project_attr_t &a = static_cast<qt_project_t *>(n)->attr;
            if (a.aggr || a.grplist || a.intotemp || a.errmulti || a.errdups)
                return nullptr;
        } else if (kind != NODE_SORT) {
            return nullptr;
        }
    }
    return nullptr;
}

// Whether column c of node a and column d of node b are the same column of the same stored
// table (table entries of their own, possibly).
bool same_column(qexpinfo_t *qe, qtree_t *a, int c, qtree_t *b, int d) {
    fldinfo_t *f = opt_column_of(qe, a, c), *g = opt_column_of(qe, b, d);
    tblinfo_t *t = f ? qe->table(f->tblno) : nullptr, *u = g ? qe->table(g->tblno) : nullptr;
    return t && u && f->colid == g->colid && t->tblid == u->tblid && !t->remote && !u->remote;
}

// Whether an aggregate's answer is the same in any order of its rows: COUNT, MIN and MAX, not
// DISTINCT (a FLOAT sum rounds in the order it adds).
bool order_blind(etree_t *x) {
    for (; x; x = x->next) {
        if (x->psr_nodetype() == ET_FNOP) {
            const auto &a = static_cast<et_fnop_t *>(x)->attr;
            if (a.distinct || (a.fn != FN_COUNT && a.fn != FN_MIN && a.fn != FN_MAX))
                return false;
        }
        if (!order_blind(x->le()) || !order_blind(x->re()))
            return false;
    }
    return true;
}

// Whether the children of n may deliver their rows in any order, given whether n may (unordered):
// a restriction and a plain projection pass that on; an aggregate without groups, whose
// aggregates are blind to the order, lets its child's rows come in any.
bool children_unordered(qtree_t *n, qexpinfo_t *qe, bool unordered) {
    if (n->nodetype() == NODE_RESTRICT)
        return unordered;
    if (n->nodetype() != NODE_PROJECT)
        return false;
    const qt_project_attr_t &a = static_cast<qt_project_t *>(n)->attr;
    if (a.distinct || a.grplist || a.intotemp || a.errmulti || a.errdups)
        return false;
    if (!a.aggr)
        return unordered;
    for (int i = 0; n->pelist && i < n->pelist->count(); ++i)
        if (!order_blind(element(qe, n->pelist->at(i))))
            return false;
    return true;
}

// The input of a sort whose output list is its input's columns in their order, or null.
qtree_t *unsorted(qexpinfo_t *qe, qtree_t *s) {
    if (s->nodetype() != NODE_SORT || !s->left || !s->pelist || s->pelist->count() != s->lq()->get_nexprs(qe))
        return nullptr;
    for (int i = 0; i < s->pelist->count(); ++i)
        if (plain(qe, s->pelist, i) != i)
            return nullptr;
    return s->lq();
}

void release_tree(sql_tree_t *n) {
    if (!n)
        return;
    release_tree(n->left);
    release_tree(n->right);
    sql_tree_t::release(n);
}

// After one_row_groups (test: 1 EXISTS, 0 NOT EXISTS): j joins the tested distinct outer values
// (its side right) back to the outer rows on the other side. When those values are every value
// of the outer column in its table, each outer row is tested itself: the outer join looks the
// inner row up for it, and j, the distinct values and their scan go; the projection over the
// test delivers j's columns. A sort of the outer rows that only fed j goes too when nothing
// above reads an order (unordered). The new subtree in place of j, or null when it does not apply.
qtree_t *outer_rows_looked_up(qexpinfo_t *qe, qt_join_t *j, bool right, int test, bool unordered) {
    auto *p = static_cast<qt_project_t *>(right ? j->rq() : j->lq());
    qtree_t *other = right ? j->lq() : j->rq();
    if (j->outer || j->ojpred_exists || j->jtype != CMP_EQ || (j->jpreds && j->jpreds->count() > 0) || j->lkey ||
        j->rkey || !other || !p || p->nodetype() != NODE_PROJECT || !p->pelist || !p->left ||
        p->lq()->nodetype() != NODE_RESTRICT || !p->lq()->left || p->lq()->lq()->nodetype() != NODE_JOIN)
        return nullptr;
    // The other side must be a subtree of its own, not one that j looks up per row.
    if (!right && j->method == AUGMENTED)
        return nullptr;
    // NULL outer values: they fail an EXISTS either way, and pass a NOT EXISTS, where j must let
    // them meet.
    if (j->quant != QUANT_NULLS_MEET && !(j->quant == QUANT_NONE && test == 1))
        return nullptr;
    auto *r = static_cast<qt_restrict_t *>(p->lq());
    auto *inner = static_cast<qt_join_t *>(r->lq());
    if (!inner->left || !inner->right || inner->lq()->get_nexprs(qe) != 1 || inner->method != AUGMENTED)
        return nullptr;
    // j's key: a projection column that is the distinct value, and a column of the other side.
    const int l = j->lq()->get_nexprs(qe), np = p->get_nexprs(qe), no = other->get_nexprs(qe);
    etree_t *lk = j->lkey_penum >= 0 ? qe->expr(j->lkey_penum) : nullptr;
    etree_t *rk = j->rkey_penum >= 0 ? qe->expr(j->rkey_penum) : nullptr;
    if (!lk || !rk || lk->next || rk->next || lk->psr_nodetype() != ET_PEXPR || rk->psr_nodetype() != ET_PEXPR)
        return nullptr;
    int pk = right ? rk->get_penum() - l : lk->get_penum(), ok = right ? lk->get_penum() : rk->get_penum() - l;
    if (pk < 0 || pk >= np || ok < 0 || ok >= no || plain(qe, p->pelist, pk) != 0)
        return nullptr;
    if (!whole_scan_below(qe, inner->lq()) || !same_column(qe, inner->lq(), 0, other, ok))
        return nullptr;
    qtree_t *rows = unordered ? unsorted(qe, other) : nullptr;
    if (!rows)
        rows = other;
    // The outer join's columns: the distinct value becomes the outer row's key column, the inner
    // columns follow the outer row's. Each expression is renumbered once, shared or not.
    const int ni = inner->get_nexprs(qe);
    std::vector<int> to(static_cast<std::size_t>(ni));
    to[0] = ok;
    for (int c = 1; c < ni; ++c)
        to[static_cast<std::size_t>(c)] = c - 1 + no;
    ptr_list_t *map = opt_numbers(to, "project::rm_proj");
    auto *out = map && opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!out) {
        opt_free_numbers(map);
        if (map)
            opt_nomem("project::rm_proj");
        return nullptr;
    }
    // The projection's new list: its own columns and the outer row's, in j's order.
    bool built = true;
    auto add_outer = [&] {
        for (int c = 0; built && c < no; ++c)
            built = opt_add_item(out, addexpr(qe, opt_get_pexpr(c)), "project::rm_proj");
    };
    if (right)
        add_outer();
    for (int i = 0; built && i < np; ++i)
        built = opt_add_item(out, p->pelist->at(i)->penum, "project::rm_proj");
    if (!right)
        add_outer();
    if (!built) {
        opt_free_numbers(map);
        return nullptr;
    }
    std::vector<etree_t *> exprs;
    auto note = [&](etree_t *x) {
        if (x && std::find(exprs.begin(), exprs.end(), x) == exprs.end())
            exprs.push_back(x);
    };
    for (int key : {inner->lkey_penum, inner->rkey_penum})
        note(key >= 0 ? qe->expr(key) : nullptr);
    for (int i = 0; inner->jpreds && i < inner->jpreds->count(); ++i)
        note(element(qe, inner->jpreds->at(i)));
    note(qe->expr(r->predno));
    for (int i = 0; i < np; ++i)
        note(element(qe, p->pelist->at(i)));
    for (etree_t *x : exprs)
        x->map_penum(map);
    opt_free_numbers(map);
    p->pelist = out;
    qtree_t *values = inner->lq();
    inner->set_lchild(rows);
    inner->lhs_sorted = inner->lhs_desc = inner->lhs_distinct = 0;
    release_tree(values);
    if (rows != other) {
        other->left = nullptr;
        sql_tree_t::release(other);
    }
    j->left = j->right = nullptr;
    return p;
}

// ---- columns no one reads

constexpr int UNJUDGED = 1 << 30; // read by what cannot be followed (a subquery)

// The highest output column of the node below that x reads, -1 for none.
int last_read(etree_t *x) {
    int top = -1;
    for (; x; x = x->next) {
        if (x->psr_nodetype() == ET_PEXPR)
            top = std::max(top, x->get_penum());
        else if (x->has_subq_mark())
            return UNJUDGED;
        top = std::max({top, last_read(x->le()), last_read(x->re())});
    }
    return top;
}

int last_read(qexpinfo_t *qe, sql_pelist *list) {
    int top = -1;
    for (int i = 0; list && i < list->count(); ++i)
        top = std::max(top, last_read(element(qe, list->at(i))));
    return top;
}

// The first n items of list, as a new list; null when one cannot be added.
sql_pelist *first_items(sql_pelist *list, int n) {
    auto *kept = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!kept)
        opt_nomem("project::rm_proj");
    for (int i = 0; kept && i < n; ++i)
        if (!opt_add_item(kept, list->at(i)->penum, "project::rm_proj"))
            return nullptr;
    return kept;
}

bool plain_projection(qtree_t *n, qexpinfo_t *qe) {
    if (n->nodetype() != NODE_PROJECT || n == qe->root || !n->pelist)
        return false;
    const qt_project_attr_t &a = static_cast<qt_project_t *>(n)->attr;
    return !a.aggr && !a.grplist && !a.distinct && !a.intotemp && !a.errmulti && !a.errdups;
}

// How many of a list's columns stay when the node above reads the first needed: the last ones
// go while they are row ids (as at(i) says) that nothing reads.
template <class At>
int kept_columns(int count, int needed, At at) {
    int keep = count;
    while (keep > 1 && keep > needed && is_rowid(at(keep - 1)))
        --keep;
    return keep;
}

// The row-id columns that the unnesting of a subquery carries and that nothing reads leave the
// plain projections and sorts below an aggregate, whose rows no cursor positions on: needed is
// how many of n's first output columns the node above reads (ALL: all of them). A join keeps
// its left input's columns, whose places number its right input's.
constexpr int ALL = UNJUDGED;

void drop_rowids(qexpinfo_t *qe, qtree_t *n, int needed, bool trims) {
    auto pelist_reads = [&](sql_pelist *list) { return std::min(ALL, last_read(qe, list) + 1); };
    switch (n->nodetype()) {
    case NODE_PROJECT: {
        auto *p = static_cast<qt_project_t *>(n);
        if (trims && plain_projection(n, qe)) {
            const int keep = kept_columns(n->pelist->count(), needed,
                                          [&](int i) { return element(qe, n->pelist->at(i)); });
            if (keep < n->pelist->count())
                if (sql_pelist *fewer = first_items(n->pelist, keep))
                    n->pelist = fewer;
        }
        if (n->left)
            drop_rowids(qe, n->lq(), n->pelist ? std::max(pelist_reads(n->pelist), pelist_reads(p->attr.grplist)) : ALL,
                        trims || p->attr.aggr);
        return;
    }
    case NODE_RESTRICT: {
        const int predno = static_cast<qt_restrict_t *>(n)->predno;
        if (n->left)
            drop_rowids(qe, n->lq(),
                        predno >= 0 ? std::max(needed, std::min(ALL, last_read(qe->expr(predno)) + 1)) : ALL, trims);
        return;
    }
    case NODE_SORT: {
        auto *s = static_cast<qt_sort_t *>(n);
        if (!n->left || !n->pelist)
            return;
        int sorted = 0;
        for (int i = 0; s->attr.sortlist && i < s->attr.sortlist->count(); ++i) {
            const se_item_t *k = s->attr.sortlist->at(i);
            sorted = k->bynum ? std::max(sorted, k->num + 1) : ALL;
        }
        if (trims) {
            const int keep = kept_columns(n->pelist->count(), std::max(needed, sorted), [&](int i) {
                qtree_t *owner = nullptr;
                etree_t *x = element(qe, n->pelist->at(i));
                return x && x->psr_nodetype() == ET_PEXPR ? n->lq()->get_expr(qe, x->get_penum(), owner) : nullptr;
            });
            if (keep < n->pelist->count())
                if (sql_pelist *fewer = first_items(n->pelist, keep))
                    n->pelist = fewer;
        }
        drop_rowids(qe, n->lq(), pelist_reads(n->pelist), trims);
        return;
    }
    case NODE_JOIN: {
        auto *j = static_cast<qt_join_t *>(n);
        if (!n->left || !n->right)
            return;
        const int l = n->lq()->get_nexprs(qe);
        int reads = needed;
        for (int key : {j->lkey_penum, j->rkey_penum})
            if (key >= 0)
                reads = std::max(reads, std::min(ALL, last_read(qe->expr(key)) + 1));
        reads = std::max(reads, pelist_reads(j->jpreds));
        if (j->lkey || j->rkey)
            reads = ALL;
        drop_rowids(qe, n->lq(), ALL, trims);
        drop_rowids(qe, n->rq(), reads >= ALL ? ALL : std::max(0, reads - l), trims);
        return;
    }
    default:
        if (n->left)
            drop_rowids(qe, n->lq(), ALL, trims);
        if (n->right)
            drop_rowids(qe, n->rq(), ALL, trims);
        return;
    }
}

// Whether other, which j probes per row with the value of column 0 of values (a whole scan of a
// table), delivers the one row of that table that holds it: plain projections of only that column
// over an index scan of object ids (unique, never NULL) whose one key is the equality with it.
bool one_row_per_value(qexpinfo_t *qe, qtree_t *other, qtree_t *values) {
    qtree_t *n = other;
    for (; n && plain_projection(n, qe); n = n->lq()) {
    }
    if (!n || n->nodetype() != NODE_TBL)
        return false;
    auto *t = static_cast<qt_tbl_t *>(n);
    fldinfo_t *f = opt_column_of(qe, values, 0);
    const pred_item_t *k = t->iscan && t->idx && t->idx->preds && t->idx->preds->count() == 1 ? t->idx->preds->at(0)
                                                                                              : nullptr;
    if (!f || !k || std::strcmp(t->idx->name, "TIDIDX") != 0 || k->op != CMP_EQ || k->colid != f->colid.value())
        return false;
    const int no = other->get_nexprs(qe);
    for (int c = 0; c < no; ++c)
        if (!same_column(qe, values, 0, other, c))
            return false;
    return no > 0;
}

// After one_row_groups: j looks each tested distinct value (its left side) up by object id in
// the table that a whole scan gave those values from, and delivers nothing but the value again:
// the lookup finds the row the value came from, and j goes. The projection over the test
// delivers j's columns, the value for each of the other side's.
qtree_t *join_back_dropped(qexpinfo_t *qe, qt_join_t *j) {
    auto *p = static_cast<qt_project_t *>(j->lq());
    qtree_t *other = j->rq();
    if (j->outer || j->ojpred_exists || j->jtype != CMP_EQ || (j->jpreds && j->jpreds->count() > 0) || j->lkey ||
        j->rkey || j->method != AUGMENTED || !other || !p || p->nodetype() != NODE_PROJECT || !p->pelist || !p->left ||
        p->lq()->nodetype() != NODE_RESTRICT || !p->lq()->left || p->lq()->lq()->nodetype() != NODE_JOIN)
        return nullptr;
    auto *inner = static_cast<qt_join_t *>(p->lq()->lq());
    const int np = p->get_nexprs(qe), no = other->get_nexprs(qe);
    etree_t *lk = j->lkey_penum >= 0 ? qe->expr(j->lkey_penum) : nullptr;
    etree_t *rk = j->rkey_penum >= 0 ? qe->expr(j->rkey_penum) : nullptr;
    if (!inner->left || inner->lq()->get_nexprs(qe) != 1 || !lk || !rk || lk->next || rk->next ||
        lk->psr_nodetype() != ET_PEXPR || rk->psr_nodetype() != ET_PEXPR || rk->get_penum() < np ||
        rk->get_penum() >= np + no)
        return nullptr;
    const int pk = lk->get_penum();
    if (pk < 0 || pk >= np || plain(qe, p->pelist, pk) != 0 || !whole_scan_below(qe, inner->lq()) ||
        !one_row_per_value(qe, other, inner->lq()))
        return nullptr;
    sql_pelist *out = first_items(p->pelist, np);
    for (int c = 0; out && c < no; ++c)
        if (!opt_add_item(out, addexpr(qe, opt_get_pexpr(0)), "project::rm_proj"))
            out = nullptr;
    if (!out)
        return nullptr;
    p->pelist = out;
    release_tree(other);
    j->left = j->right = nullptr;
    return p;
}

// An EXISTS join whose tested side one_row_groups rewrote: the join, that side, the test and
// whether the join's rows may come in any order.
struct tested_join_t {
    qt_join_t *join;
    bool right;
    int test;
    bool unordered;
};

// The walk below n, whose rows may come in any order when unordered.
void group_walk(qexpinfo_t *qe, qtree_t *n, bool unordered, std::vector<tested_join_t> &tested) {
    for (bool right : {false, true}) {
        auto *c = static_cast<qtree_t *>(right ? n->right : n->left);
        if (c && c->nodetype() == NODE_RESTRICT && c->left && c->lq()->nodetype() == NODE_PROJECT) {
            const int test = one_row_groups(qe, n, right);
            if (test >= 0 && n->nodetype() == NODE_JOIN)
                tested.push_back({static_cast<qt_join_t *>(n), right, test, unordered});
        }
        if ((c = static_cast<qtree_t *>(right ? n->right : n->left)))
            group_walk(qe, c, children_unordered(n, qe, unordered), tested);
    }
}

// The join's place in its parent, or the root, given to the subtree that replaces it.
void look_up_outer_rows(qexpinfo_t *qe, const tested_join_t &t) {
    auto *up = static_cast<qtree_t *>(t.join->parent);
    if (up ? up->left != t.join && up->right != t.join : qe->root != t.join)
        return;
    const bool left_of_up = up && up->left == t.join;
    qtree_t *repl = outer_rows_looked_up(qe, t.join, t.right, t.test, t.unordered);
    if (!repl && !t.right)
        repl = join_back_dropped(qe, t.join);
    if (!repl)
        return;
    if (!up) {
        repl->parent = nullptr;
        qe->root = repl;
    } else {
        left_of_up ? up->set_lchild(repl) : up->set_rchild(repl);
    }
    sql_tree_t::release(t.join);
}

} // namespace

void opt_one_row_groups(qexpinfo_t *qe) {
    if (!qe || !qe->root)
        return;
    std::vector<tested_join_t> tested;
    group_walk(qe, qe->root, false, tested);
    drop_rowids(qe, qe->root, ALL, false);
    // After the row ids went, so that the outer rows carry none they dropped.
    for (const tested_join_t &t : tested)
        if (!opt_env() || opt_env()->st == ST_OK)
            look_up_outer_rows(qe, t);
}

opt_ends_query_t opt_set_ends_query(opt_ends_query_t query) {
    opt_ends_query_t old = ends_query;
    ends_query = query ? query : storage_ends;
    return old;
}

// ---------------------------------------------------------------------------------------------
// Phase 9

bool et_fnop_t::chkidxaggr(qexpinfo_t *qe, qt_tbl_t *tbl) {
    if (attr.fn != FN_MAX && attr.fn != FN_MIN)
        return false;
    qtree_t *at = nullptr;
    etree_t *col = aggr_ctx ? column_below(qe, le(), aggr_ctx->input, at) : nullptr;
    idxinfo_t x(on_heap);
    bool ok = col && at == tbl && !attr.distinct && col->isidxfld(qe, tbl, &x) && std::strcmp(x.name, "TIDIDX") != 0;
    if (ok) {
        status_t st;
        std::int32_t rssid = 0;
        ddm_get_rssid(st, static_cast<std::uint16_t>(x.idxid[0].value()), rssid);
        rss_hdl_t *rss = nullptr;
        if (st == ST_OK && (rss_hdl_ctor(sm_current(), 0, &rss) != ST_OK || !rss))
            err_trace(MOD_OPT, "et_fnop_t::chkidxaggr", "rss_hdl_ctor");
        ok = st == ST_OK && rss && ends_query(rss, x.method[0]);
        delete rss;
        fldinfo_t *f = col->get_fld();
        if (ok && attr.fn == FN_MIN)
            ok = f && f->notnull;
    }
    x.idx_free();
    return ok;
}

void et_fnop_t::setidxaggr(qexpinfo_t *qe, int &counter, ptr_list_t *, qt_tbl_t *tbl, etree_t *&out) {
    out = this;
    if (!aggr_ctx)
        return;
    qtree_t *at = nullptr;
    etree_t *col = column_below(qe, le(), aggr_ctx->input, at);
    auto *x = opt_mem_ok() ? new (on_heap) idxinfo_t(on_heap) : nullptr;
    if (!x) {
        opt_nomem("et_fnop_t::setidxaggr");
        return;
    }
    etree_t *copy = col && at == tbl && col->isidxfld(qe, tbl, x) ? opt_copy_expr(col, nullptr) : nullptr;
    etree_t *arg = copy ? opt_get_pexpr(0) : nullptr;
    etree_t *ref = arg ? opt_get_pexpr(counter) : nullptr;
    if (!ref) {
        opt_free_expr(copy);
        opt_free_expr(arg);
        free_idx(x);
        return;
    }
    x->wholeidx = 0;
    x->preds = nullptr;
    x->keyop = -1;
    const bool desc = x->order[0] == 'D' || x->order[0] == 'd';
    x->scanpos = (attr.fn == FN_MAX) == desc ? 6 : 7;
    // The aggregate moves to its branch, over the column its projection gives.
    if (etree_t *old = le()) {
        old->next = nullptr;
        opt_free_expr(old);
    }
    left = nullptr;
    set_lchild(arg);
    ref->next = next;
    next = nullptr;
    aggr_ctx->branches.push_back({x, this, copy});
    ++counter;
    out = ref;
}

void etree_t::setidxaggr(qexpinfo_t *qe, int &counter, ptr_list_t *list, qt_tbl_t *tbl, etree_t *&out) {
    out = this;
    for (sql_tree_t **child : {&left, &right, reinterpret_cast<sql_tree_t **>(&next)}) {
        if (!*child)
            continue;
        auto *c = static_cast<etree_t *>(*child);
        etree_t *r = c;
        c->setidxaggr(qe, counter, list, tbl, r);
        if (r == c)
            continue;
        if (child == reinterpret_cast<sql_tree_t **>(&next))
            next = r;
        else
            child == &left ? take_left(r) : take_right(r);
    }
}

void qt_project_t::idxaggr(qexpinfo_t *qe) {
    qtree_t::idxaggr(qe);
    if (!attr.aggr || (attr.grplist && attr.grplist->count() > 0) || !left || !pelist)
        return;
    qtree_t *below = lq();
    while (below->nodetype() == NODE_PROJECT && below->left)
        below = below->lq();
    if (below->nodetype() != NODE_TBL)
        return;
    auto *tbl = static_cast<qt_tbl_t *>(below);
    tblinfo_t *t = qe ? qe->table(tbl->tblno) : nullptr;
    idxinfo_t *used = nullptr;
    if (!t || t->temp || tbl->is_iscan(qe, t->tblid, used))
        return;
    aggr_ctx_t ctx;
    ctx.input = lq();
    aggr_ctx = &ctx;
    bool all = true;
    for (int i = 0; all && i < pelist->count(); ++i) {
        etree_t *x = element(qe, pelist->at(i));
        all = x && x->chkidxaggr(qe, tbl);
    }
    if (!all) {
        aggr_ctx = nullptr;
        return;
    }
    int counter = 0;
    for (int i = 0; i < pelist->count(); ++i) {
        pe_item_t *e = pelist->at(i);
        etree_t *x = element(qe, e), *r = x;
        x->setidxaggr(qe, counter, nullptr, tbl, r);
        if (r != x) {
            pe_entry_t *entry = e->entry ? e->entry : qe->entry(e->penum);
            if (entry)
                entry->expr = r;
        }
    }
    aggr_ctx = nullptr;
    // One single-row branch per aggregate, joined as a product.
    qtree_t *chain = nullptr;
    bool failed = ctx.branches.empty();
    for (std::size_t i = 0; i < ctx.branches.size() && !failed; ++i) {
        branch_t &b = ctx.branches[i];
        int tblno = tbl->tblno;
        if (i > 0) {
            // Another entry of the same table, without the first one's handles.
            tblinfo_t twin;
            tblinfo_copy(&twin, t);
            twin.tplhdl = nullptr, twin.scanhdl = nullptr, twin.rsshdl = nullptr;
            twin.cur_tid = twin.null_tid = twin.saved_tid = nullptr;
            if ((tblno = addtbl(qe, &twin)) < 0) {
                failed = true;
                break;
            }
        }
        b.idx->tblno = tblno;
        b.col->set_tblnum(tblno);
        qt_tbl_t *scan = get_tnode(tblno);
        if (!scan) {
            failed = true;
            break;
        }
        int old = -1;
        scan->set_iscan(qe, b.idx, -1, old);
        auto *cols = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
        auto *out = cols && opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
        if (!out || !opt_add_item(cols, addexpr(qe, b.col), "project::idxaggr") ||
            !opt_add_item(out, addexpr(qe, b.fn), "project::idxaggr")) {
            if (!out)
                opt_nomem("project::idxaggr");
            failed = true;
            break;
        }
        qt_project_t *column = get_pnode(scan, 0, cols, -1, 0, nullptr, 0, 0);
        qt_project_t *p = column ? get_pnode(column, 0, out, -1, 1, nullptr, 0, 0) : nullptr;
        qtree_t *joined = !p ? nullptr : chain ? get_jnode(chain, p, 8, 2, 0, 0) : static_cast<qtree_t *>(p);
        if (!joined) {
            failed = true;
            break;
        }
        chain = joined;
    }
    for (branch_t &b : ctx.branches)
        free_idx(b.idx);
    if (failed)
        return; // the allocation failure fails the optimization
    qtree_t *old = lq();
    left = nullptr;
    old->parent = nullptr;
    set_lchild(chain);
    attr.aggr = 0;
    while (old) {
        qtree_t *next = old->left ? old->lq() : nullptr;
        free_node(old);
        old = next;
    }
}

// ---------------------------------------------------------------------------------------------
// opt_updt_penum

void qt_project_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) {
    renumber(qe, pelist, map);
    renumber(qe, attr.grplist, map);
}

void qt_didx_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) { renumber(qe, pelist, map); }
void qt_union_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) { renumber(qe, pelist, map); }

void qt_restrict_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) {
    if (etree_t *x = qe ? qe->expr(predno) : nullptr)
        x->map_penum(map);
}

void qt_sort_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) {
    for (int i = 0; attr.sortlist && i < attr.sortlist->count(); ++i) {
        se_item_t *k = attr.sortlist->at(i);
        if (!k->bynum)
            if (etree_t *x = qe ? qe->expr(k->num) : nullptr)
                x->map_penum(map);
    }
    renumber(qe, pelist, map);
}

void qt_join_t::opt_updt_penum(qexpinfo_t *qe, ptr_list_t *map) {
    for (int key : {lkey_penum, rkey_penum})
        if (etree_t *x = key >= 0 && qe ? qe->expr(key) : nullptr)
            x->map_penum(map);
    renumber(qe, jpreds, map);
}

void qt_tbl_t::opt_updt_penum(qexpinfo_t *, ptr_list_t *) {
    err_trace(MOD_OPT, "tbl::opt_updt_penum", "a table has no references");
}

// ---------------------------------------------------------------------------------------------
// Phase 11

namespace {

// The map a child handed back, renumbered into its parent's expressions; what the parent passes
// on (null when it keeps its own layout).
void take_map(qtree_t *n, qexpinfo_t *qe, ptr_list_t *&map, bool pass) {
    if (!map)
        return;
    n->opt_updt_penum(qe, map);
    if (!pass) {
        opt_free_numbers(map);
        map = nullptr;
    }
}

// Runs the phase on a child with allowed; the child that comes back replaces it (the old one
// is freed by the caller's walk); the child's map in map.
void child_pass(qtree_t *n, bool right, qexpinfo_t *qe, ptr_list_t *&map, int allowed) {
    sql_tree_t *&slot = right ? n->right : n->left;
    if (!slot)
        return;
    auto *c = static_cast<qtree_t *>(slot);
    qtree_t *r = c;
    c->rm_proj(qe, r, map, allowed);
    if (r != c) {
        c->left = c->right = nullptr;
        sql_tree_t::release(c);
        right ? n->set_rchild(r) : n->set_lchild(r);
    }
}

} // namespace

void qtree_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    node = this;
    for (bool right : {false, true}) {
        ptr_list_t *below = nullptr;
        child_pass(this, right, qe, below, allowed);
        if (below) {
            take_map(this, qe, below, nodetype() != NODE_DIDX);
            if (below) {
                opt_free_numbers(map);
                map = below;
            }
        }
    }
}

void qt_sort_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int) {
    qtree_t::rm_proj(qe, node, map, 1);
    opt_free_numbers(map);
    map = nullptr;
}

void qt_union_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int) { qtree_t::rm_proj(qe, node, map, 0); }

void qt_join_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    node = this;
    ptr_list_t *lmap = nullptr, *rmap = nullptr;
    child_pass(this, false, qe, lmap, allowed);
    child_pass(this, true, qe, rmap, allowed);
    if (!lmap && !rmap)
        return;
    const int l = left ? lq()->get_nexprs(qe) : 0, r = right ? rq()->get_nexprs(qe) : 0;
    std::vector<int> both;
    for (int i = 0; i < (lmap ? lmap->count() : l); ++i)
        both.push_back(lmap ? numlist_at(lmap, i) : i);
    const int rcount = rmap ? rmap->count() : r;
    for (int i = 0; i < rcount; ++i)
        both.push_back(l + (rmap ? numlist_at(rmap, i) : i));
    opt_free_numbers(lmap);
    opt_free_numbers(rmap);
    ptr_list_t *joined = opt_numbers(both, "join::rm_proj");
    if (!joined)
        return;
    opt_updt_penum(qe, joined);
    opt_free_numbers(map);
    map = joined;
}

void qt_project_t::rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) {
    qtree_t::rm_proj(qe, node, map, 1);
    opt_free_numbers(map);
    map = nullptr;
    node = this;
    if (!allowed || !left)
        return;
    const int n = get_nexprs(qe), below = lq()->get_nexprs(qe);
    std::vector<int> cols;
    for (int i = 0; i < n; ++i) {
        const int k = plain(qe, pelist, i);
        if (k < 0 || k >= below)
            return;
        cols.push_back(k);
    }
    if (attr.distinct) {
        ptr_list_t *list = opt_numbers(cols, "project::rm_proj");
        if (list && opt_distinct(lq(), qe, list, false))
            set_distinct(0);
        opt_free_numbers(list);
    }
    // A projection that drops columns of its child goes when the child is a projection (which
    // then keeps only those) or a join, whose further columns the nodes above, renumbered, pass
    // over: the rows of a join under COUNT(*) are not copied once more to be counted.
    const bool child_projects = lq()->nodetype() == NODE_PROJECT, child_joins = lq()->nodetype() == NODE_JOIN;
    if (this == qe->root || attr.distinct || attr.errmulti || attr.errdups || attr.intotemp ||
        (attr.grplist && attr.grplist->count() > 0) || attr.aggr || below < n ||
        (below > n && !child_projects && !child_joins))
        return;
    bool identity = true;
    for (int i = 0; i < n; ++i)
        identity = identity && cols[static_cast<std::size_t>(i)] == i;
    auto *child = static_cast<qtree_t *>(lq());
    if (below > n && child_projects) {
        // The child projection keeps only the columns this one lists, in its order.
        sql_pelist *own = child->pelist;
        auto *kept = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
        if (!kept) {
            opt_nomem("project::rm_proj");
            return;
        }
        for (int c : cols)
            if (!opt_add_item(kept, own->at(c)->penum, "project::rm_proj"))
                return;
        child->pelist = kept;
    } else if (!identity || below > n) {
        map = opt_numbers(cols, "project::rm_proj");
        if (!map)
            return;
    }
    left = nullptr;
    child->parent = nullptr;
    node = child;
}
