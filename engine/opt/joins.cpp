// The join phase: the order in which a chain of inner joins joins its inputs, the predicate each
// join takes as its key and its method: nested loop, merge join over inputs sorted on the key,
// or augmented nested loop through an index (a dynamic index built over the inner input when it
// has none).
//
//   qt_join_t::opt_joins   the chain ordered greedily by cost, then every join equipped
//   opt_get_rnode          a restriction node over an input
//
// Within a join, the candidates are the ways its predicates can be keyed (from the inputs'
// orders and their indexes); the best ranked one is costed and realised. What a join's bytes
// claim is what its inputs deliver: the sorted bytes are checked against the inputs' orders
// once the index scans and sorts are in, and a merge join without two sorted inputs is a nested
// loop. An outer join's predicates that read its inner input alone filter that input below the
// join, unless each inner row is looked up by its object id.
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/values/data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int CHAIN_JOINS = 10; // joins of one chain
constexpr int CANDIDATES = 25;  // candidates of one pair
constexpr int PAIR_SCAN = 46;   // pair evaluations before each scan is cut short
constexpr int NO_KEY = 8, QUANT_NONE = 2;
constexpr int NESTED_LOOP = 0, MERGE = 1, AUGMENTED = 2;

std::vector<int> items(const ptr_list_t *list) {
    std::vector<int> out;
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(numlist_at(list, i));
    return out;
}

void free_idx(idxinfo_t *&x) {
    if (!x)
        return;
    x->idx_free();
    delete x;
    x = nullptr;
}

bool plain_join(qtree_t *n) {
    if (!n || n->nodetype() != NODE_JOIN)
        return false;
    auto *j = static_cast<qt_join_t *>(n);
    return !j->outer && !j->ojpred_exists && j->jtype == NO_KEY && j->lkey_penum < 0 && j->left && j->right;
}

// An input's delivered order, cut after its leading run of one direction.
struct order_t {
    std::vector<int> cols;
    int dir = -1;
};

order_t order_of(qtree_t *in, qexpinfo_t *qe) {
    order_t o;
    ptr_list_t *c = numlist_new(), *d = numlist_new(), *t = numlist_new(), *k = numlist_new();
    in->get_sortlist(qe, c, d, t, k);
    for (int i = 0; c && i < c->count(); ++i) {
        const int dir = numlist_at(d, i);
        if (i > 0 && dir != o.dir)
            break;
        o.dir = dir;
        o.cols.push_back(numlist_at(c, i));
    }
    for (ptr_list_t *l : {c, d, t, k})
        opt_free_numbers(l);
    return o;
}

// An input's answer to an index probe on columns.
struct probe_t {
    bool ok = false;
    std::uint8_t desc = 0, uniq = 0, noorder = 0;
    int dtype = -1, width = -1;
    idxinfo_t *idx = nullptr;
};

probe_t probe(qtree_t *in, qexpinfo_t *qe, const std::vector<int> &cols) {
    probe_t p;
    ptr_list_t *list = opt_numbers(cols, "join::opt_compute_joincost");
    p.idx = list && opt_mem_ok() ? new (on_heap) idxinfo_t(on_heap) : nullptr;
    if (list && !p.idx)
        opt_nomem("join::opt_compute_joincost");
    if (p.idx)
        p.ok = in->chkmcidx(qe, list, p.desc, p.uniq, p.noorder, p.dtype, p.width, p.idx);
    if (!p.ok)
        free_idx(p.idx);
    opt_free_numbers(list);
    return p;
}

bool distinct_on(qtree_t *in, qexpinfo_t *qe, const std::vector<int> &cols) {
    ptr_list_t *list = opt_numbers(cols, "join::opt_compute_joincost");
    const bool d = list && opt_distinct(in, qe, list, true);
    opt_free_numbers(list);
    return d;
}

// The candidates of a pair, the chosen one and the inputs' orders.
struct jcost_t {
    std::vector<opt_jcand_t> cands;
    int chosen = -1;
    order_t lorder, rorder;

    opt_jcand_t *choice() { return chosen >= 0 ? &cands[static_cast<std::size_t>(chosen)] : nullptr; }
    // The chosen candidate's join cost, which the caller now owns.
    cost_qt_t *take_cost() {
        opt_jcand_t *c = choice();
        cost_qt_t *cost = c ? c->cost : nullptr;
        if (c)
            c->cost = nullptr;
        return cost;
    }
    void release() {
        for (opt_jcand_t &c : cands) {
            opt_free_jcand(&c);
            free_idx(c.lidx);
            free_idx(c.ridx);
            delete c.cost;
            c.cost = nullptr;
        }
        cands.clear();
        chosen = -1;
    }
};

struct side_t {
    std::vector<int> cols;
    bool single = false;
};

// A candidate over the predicates preds (indexes into the pair's records).
opt_jcand_t make_cand(int code, const std::vector<int> &lcols, const std::vector<int> &rcols,
                      const std::vector<int> &preds, bool lsingle, bool rsingle) {
    opt_jcand_t c;
    c.code = code;
    c.lcols = opt_numbers(lcols, "join::opt_compute_joincost");
    c.rcols = opt_numbers(rcols, "join::opt_compute_joincost");
    c.preds = opt_numbers(preds, "join::opt_compute_joincost");
    c.lsingle = lsingle;
    c.rsingle = rsingle;
    return c;
}

// The rank of a candidate: lower is better.
int rank_of(const opt_jcand_t &c) {
    const int w[9] = {1, 3, 7, 15, 3, 7, 15, 1, 1};
    const int best[9] = {3, 2, 1, 1, 2, 1, 1, 1, 1};
    int s[9];
    s[0] = c.code == CMP_EQ ? 3 : c.code >= 2 && c.code <= 5 ? 2 : 1;
    s[1] = c.lsorted ? 1 : c.lindexed ? 2 : 0;
    s[2] = c.ldistinct && (c.lsorted || c.lindexed) ? 1 : 0;
    s[3] = c.lsingle && c.code == CMP_EQ && c.rindexed ? 1 : 0;
    s[4] = c.rsorted ? 2 : c.rindexed ? 1 : 0;
    s[5] = c.rdistinct && (c.rsorted || c.rindexed) ? 1 : 0;
    s[6] = c.rsingle && c.code == CMP_EQ && c.lindexed ? 1 : 0;
    s[7] = c.lusable ? c.lncomps : 0;
    s[8] = c.rusable ? c.rncomps : 0;
    int score = 0, top = 0;
    for (int i = 0; i < 9; ++i) {
        score += w[i] * s[i];
        top += w[i] * best[i];
    }
    return top - score + 1;
}

// A class table's object id through the row-id pseudo index: a lookup by the outer row's value.
bool oid_lookup(const idxinfo_t &x) {
    return x.keycols && x.nkeys == 1 && x.keycols[0] == 0 && std::strcmp(x.name, "TIDIDX") == 0;
}

// An index the storage cannot search with the candidate's operator is no use for a key. A
// stored table's index keys a join on its inner side only (the probe positions its scan on the
// outer row's value); a class table's object id keys an equality, each probe a lookup of one
// row. An index of the outer side may still deliver an order.
void drop_unsearchable(qexpinfo_t *qe, opt_jcand_t &c, qtree_t *l, qtree_t *r) {
    auto check = [&](std::uint8_t &usable, idxinfo_t *x, qtree_t *in) {
        if (!usable || !x)
            return;
        if (in->nodetype() != NODE_DIDX && (in != r || oid_lookup(*x))) {
            if (in != r || c.code != CMP_EQ)
                usable = 0;
            return;
        }
        rss_hdl_t *h = opt_rss_of(qe ? qe->table(x->tblno) : nullptr, "join_t::opt_choosejpred");
        if (!h || !sm_query_flag(h, x->method[0], 2))
            return;
        int kinds[16] = {}, n = 0;
        sm_query_list(h, x->method[0], 2, &n, kinds);
        const int want = opt_search_kind(c.code);
        bool found = false;
        for (int i = 0; i < n && i < 16; ++i)
            found = found || kinds[i] == want;
        if (!found)
            usable = 0;
    };
    check(c.lusable, c.lidx, l);
    check(c.rusable, c.ridx, r);
}

// Whether the candidate's inner input can be looked up by its object id, one row per outer row,
// instead of being read whole.
bool oid_probe(const opt_jcand_t &c, qexpinfo_t *qe) {
    return c.code == CMP_EQ && c.rusable && c.ridx && oid_lookup(*c.ridx) && !qe->remote;
}

// Whether a restriction below in's projections selects its rows: a lookup per outer row would
// read rows the restriction passes over, a merge join or a dynamic index only the rows it keeps.
bool restricted(qtree_t *in) {
    while (in && in->nodetype() == NODE_PROJECT && in->left)
        in = in->lq();
    return !in || in->nodetype() == NODE_RESTRICT;
}

// Adds to in the sort of one input of a merge join on the candidate's columns of that side.
void add_sort(status_t &st, const opt_jcand_t &c, bool left_side, cost_qt_t *in) {
    const std::vector<int> cols = items(left_side ? c.lcols : c.rcols);
    keydesc_t keys(cols.empty() ? 1 : static_cast<int>(cols.size()), 0, 3);
    for (int col : cols)
        keys.kd_add_key(col, 0, 0, 0, left_side ? c.rdesc : c.ldesc);
    cost_qt_sort_t sort;
    sort.cost_sorteval(st, rssid_t(0), &keys, in);
    if (st != ST_OK)
        return;
    in->cpu = cost_clamp(static_cast<std::int64_t>(in->cpu) + sort.cpu);
    in->io = cost_clamp(static_cast<std::int64_t>(in->io) + sort.io);
    in->cost = cost_total(in->io, in->cpu);
}

// The cost of joining inputs of costs lc and rc by method: the join's own work and the inputs'.
// rowid: each probe of the inner input is a row-id lookup, which costs what rc says.
cost_qt_join_t *join_cost(status_t &st, cost_qt_t *lc, cost_qt_t *rc, int code, int method, bool rowid) {
    auto *jc = st == ST_OK && opt_mem_ok() ? new cost_qt_join_t : nullptr;
    if (!jc) {
        if (st == ST_OK) {
            opt_nomem("opt_set_jpredcost");
            st = ST_NOMEM;
        }
        return nullptr;
    }
    opt_jrec_t rec;
    rec.jtype = code;
    rec.quant = QUANT_NONE;
    rec.method = method;
    rec.rowid = rowid ? 1 : 0;
    jc->cost_joineval(st, lc, rc, &rec);
    cost_qt_t none; // the lookups are all the inner input's work
    if (st == ST_OK)
        jc->cost_sum(st, lc, rowid ? &none : rc);
    if (st != ST_OK) {
        delete jc;
        return nullptr;
    }
    return jc;
}

// The cost of a candidate and its method. lin and rin, when given, are the caller's cost
// records of the inputs: the new figures go into them, with the cardinalities they held.
status_t set_jpredcost(qexpinfo_t *qe, qtree_t *l, qtree_t *r, cost_qt_t *lin, cost_qt_t *rin, opt_jcand_t &c) {
    status_t st = ST_OK;
    cost_qt_t *lc = nullptr, *rc = nullptr;
    opt_scanord_t order;
    if (c.lusable && c.lidx)
        l->eval_treecost(st, qe, 2, c.lidx, c.lidx->preds, lc, &order);
    else
        l->eval_treecost(st, qe, 0, nullptr, nullptr, lc, &order);
    if (st == ST_OK) {
        if (c.rusable && c.ridx)
            r->eval_treecost(st, qe, 2, c.ridx, c.ridx->preds, rc, &order);
        else
            r->eval_treecost(st, qe, 0, nullptr, nullptr, rc, &order);
    }
    if (st != ST_OK || !lc || !rc) {
        delete lc;
        delete rc;
        return st != ST_OK ? st : status_t(ST_NOMEM);
    }
    auto hand_back = [](cost_qt_t *fresh, cost_qt_t *caller) {
        if (!caller)
            return;
        fresh->card = caller->card;
        caller->cpu = fresh->cpu;
        caller->io = fresh->io;
        caller->cost = fresh->cost;
    };
    hand_back(lc, lin);
    hand_back(rc, rin);
    if (c.lsingle || c.rsingle)
        c.method = NESTED_LOOP;
    else if ((c.lsorted && c.ldistinct) || (c.rsorted && c.rdistinct))
        c.method = MERGE;
    else if ((c.lusable || c.rusable) && (!qe->remote || r->nodetype() == NODE_DIDX))
        c.method = AUGMENTED;
    else
        c.method = NESTED_LOOP;
    // A merge join that would sort a class table for the other input's order competes with a
    // lookup of its object id per outer row; the merge reads and sorts the whole table.
    cost_qt_join_t *lookup = nullptr;
    if (c.method == MERGE && oid_probe(c, qe) && !c.rsorted && !c.rindexed && !restricted(r)) {
        lookup = join_cost(st, lc, rc, c.code, AUGMENTED, true);
        cost_qt_t *whole = nullptr;
        if (st == ST_OK)
            r->eval_treecost(st, qe, 0, nullptr, nullptr, whole, &order);
        if (whole) {
            whole->card = rin ? rin->card : whole->card;
            delete rc;
            rc = whole;
        } else if (st == ST_OK) {
            st = ST_NOMEM;
        }
    }
    // A merge join sorts the input that does not come sorted: that sort is part of its cost.
    if (c.method == MERGE && st == ST_OK)
        for (bool left_side : {true, false})
            if (!(left_side ? c.lsorted || c.lindexed : c.rsorted || c.rindexed) && st == ST_OK)
                add_sort(st, c, left_side, left_side ? lc : rc);
    cost_qt_join_t *jc = join_cost(st, lc, rc, c.code, c.method, c.method == AUGMENTED && oid_probe(c, qe));
    delete lc;
    delete rc;
    if (lookup && jc && lookup->cost < jc->cost) {
        std::swap(lookup, jc);
        c.method = AUGMENTED;
    }
    delete lookup;
    if (!jc)
        return st != ST_OK ? st : status_t(ST_NOMEM);
    c.cost = jc;
    return ST_OK;
}

// The candidates of joining l and r through the predicates recs (right columns relative to r,
// sorted here by comparison code; the candidates name them by their place), ranked; the best
// one costed.
status_t compute_joincost(qexpinfo_t *qe, qtree_t *l, qtree_t *r, std::vector<opt_jpred_t> &recs, jcost_t &res,
                          cost_qt_t *lin, cost_qt_t *rin) {
    res.release();
    if (recs.empty())
        return ST_OK;
    std::stable_sort(recs.begin(), recs.end(),
                     [](const opt_jpred_t &a, const opt_jpred_t &b) { return a.code < b.code; });
    res.lorder = order_of(l, qe);
    res.rorder = order_of(r, qe);
    const bool lsingle = l->is_singletpl(), rsingle = r->is_singletpl();
    auto full = [&] { return static_cast<int>(res.cands.size()) >= CANDIDATES; };
    for (std::size_t g = 0; g < recs.size();) {
        std::size_t end = g;
        while (end < recs.size() && recs[end].code == recs[g].code)
            ++end;
        const int code = recs[g].code;
        const std::size_t before = res.cands.size();
        // Candidates from one input's order: the leading sort columns that predicates key.
        for (int from_left = 1; from_left >= 0; --from_left) {
            const order_t &o = from_left ? res.lorder : res.rorder;
            const order_t &other = from_left ? res.rorder : res.lorder;
            for (std::size_t k = 1; k <= o.cols.size() && !full(); ++k) {
                std::vector<int> own, theirs, used;
                for (std::size_t i = 0; i < k; ++i) {
                    for (std::size_t p = g; p < end; ++p)
                        if ((from_left ? recs[p].lcol : recs[p].rcol) == o.cols[i]) {
                            own.push_back(o.cols[i]);
                            theirs.push_back(from_left ? recs[p].rcol : recs[p].lcol);
                            used.push_back(static_cast<int>(p));
                            break;
                        }
                }
                if (own.size() != k)
                    break;
                const bool osingle = from_left ? rsingle : lsingle;
                const bool follows = other.cols.size() >= theirs.size() && other.dir == o.dir &&
                                     std::equal(theirs.begin(), theirs.end(), other.cols.begin());
                const std::vector<int> &lc = from_left ? own : theirs, &rc = from_left ? theirs : own;
                opt_jcand_t c = make_cand(code, lc, rc, used, lsingle, rsingle);
                probe_t lp = probe(l, qe, lc), rp = probe(r, qe, rc);
                const bool sorted_other = osingle || follows;
                if (from_left) {
                    c.lsorted = 1, c.ldesc = static_cast<std::uint8_t>(o.dir == 1);
                    c.rsorted = sorted_other, c.rdesc = sorted_other ? c.ldesc : rp.desc;
                    c.rindexed = rp.ok && !c.rsorted && !rp.noorder;
                } else {
                    c.rsorted = 1, c.rdesc = static_cast<std::uint8_t>(o.dir == 1);
                    c.lsorted = sorted_other, c.ldesc = sorted_other ? c.rdesc : lp.desc;
                    c.lindexed = lp.ok && !c.lsorted && !lp.noorder;
                }
                c.lusable = lp.ok, c.rusable = rp.ok;
                std::swap(c.lidx, lp.idx);
                std::swap(c.ridx, rp.idx);
                const probe_t &stands = from_left ? lp : rp;
                c.dtype = stands.dtype, c.width = stands.width;
                c.ldistinct = lsingle || distinct_on(l, qe, lc);
                c.rdistinct = rsingle || distinct_on(r, qe, rc);
                res.cands.push_back(c);
            }
        }
        // Candidates from an index on either side of one predicate.
        for (std::size_t p = g; p < end && !full(); ++p) {
            probe_t lp = probe(l, qe, {recs[p].lcol}), rp = probe(r, qe, {recs[p].rcol});
            if (!lp.ok && !rp.ok)
                continue;
            opt_jcand_t c = make_cand(code, {recs[p].lcol}, {recs[p].rcol}, {static_cast<int>(p)}, lsingle, rsingle);
            c.ldesc = lp.desc, c.rdesc = rp.desc;
            c.ldistinct = lsingle || lp.uniq, c.rdistinct = rsingle || rp.uniq;
            c.lindexed = lp.ok && !lp.noorder, c.rindexed = rp.ok && !rp.noorder;
            c.lusable = lp.ok, c.rusable = rp.ok;
            if (c.lindexed && c.rindexed && c.ldesc != c.rdesc)
                c.rindexed = 0, c.rdistinct = 0;
            c.dtype = rp.ok ? rp.dtype : lp.dtype, c.width = rp.ok ? rp.width : lp.width;
            std::swap(c.lidx, lp.idx);
            std::swap(c.ridx, rp.idx);
            res.cands.push_back(c);
        }
        if (res.cands.size() == before && !full())
            res.cands.push_back(
                make_cand(code, {recs[g].lcol}, {recs[g].rcol}, {static_cast<int>(g)}, lsingle, rsingle));
        g = end;
    }
    for (opt_jcand_t &c : res.cands) {
        for (int p : items(c.preds))
            c.oj = c.oj || recs[static_cast<std::size_t>(p)].oj;
        drop_unsearchable(qe, c, l, r);
    }
    // The chosen candidate: the lowest rank, the first on ties.
    res.chosen = 0;
    for (std::size_t i = 0; i < res.cands.size(); ++i) {
        opt_jcand_t &c = res.cands[i];
        c.rank = rank_of(c);
        if (c.rank < res.cands[static_cast<std::size_t>(res.chosen)].rank)
            res.chosen = static_cast<int>(i);
    }
    return set_jpredcost(qe, l, r, lin, rin, *res.choice());
}

// The comparison of join predicate record rec.
et_relop_t *record_cmp(qexpinfo_t *qe, const opt_jpred_t &rec) {
    pe_item_t *e = rec.elem;
    etree_t *x = e ? (e->entry ? e->entry->expr : qe->expr(e->penum)) : nullptr;
    int tested = -1;
    if (rec.nulls == 2)
        return opt_null_meet_eq(x, tested);
    return x && x->psr_nodetype() == ET_RELOP ? static_cast<et_relop_t *>(x) : nullptr;
}

// The element of n's predicate list that holds the expression of rec, removed from the list.
void remove_pred(qt_join_t *n, const opt_jpred_t &rec) {
    if (!n->jpreds || !rec.elem)
        return;
    for (int i = 0; i < n->jpreds->count(); ++i)
        if (n->jpreds->at(i) == rec.elem) {
            n->jpreds->remove(rec.elem);
            return;
        }
}

// A chain of copies of the operands of the chosen predicates, one side.
etree_t *key_chain(qexpinfo_t *qe, const std::vector<opt_jpred_t> &recs, const std::vector<int> &used, bool left) {
    etree_t *first = nullptr, *last = nullptr;
    for (int p : used) {
        et_relop_t *cmp = record_cmp(qe, recs[static_cast<std::size_t>(p)]);
        etree_t *op = cmp ? (left ? cmp->le() : cmp->re()) : nullptr;
        etree_t *copy = op ? opt_copy_expr(op, nullptr) : nullptr;
        if (!copy)
            return first;
        (last ? last->next : first) = copy;
        last = copy;
    }
    return first;
}

// The dynamic index's own description: its key columns are the temporary table's first fields.
idxinfo_t *didx_desc(qt_didx_t *d) {
    const int nkeys = d->keylist ? d->keylist->count() : 0;
    auto *x = opt_mem_ok() ? new (on_heap) idxinfo_t(on_heap) : nullptr;
    if (!x) {
        opt_nomem("get_didxnode");
        return nullptr;
    }
    status_t st;
    x->idx_alloc(st, nkeys > 0 ? nkeys : 1);
    if (!x->keycols || !x->keypos) {
        free_idx(x);
        opt_nomem("get_didxnode");
        return nullptr;
    }
    x->type[0] = 'D';
    x->order[0] = nkeys == 0 || d->keylist->at(0)->order == 0 ? 'A' : 'D';
    x->method[0] = static_cast<char>(d->idxkind);
    x->tblno = d->ttblno;
    x->nkeys = static_cast<std::int16_t>(nkeys);
    x->multicol = nkeys > 1 ? 1 : 0;
    for (int k = 0; k < nkeys; ++k)
        x->keycols[k] = x->keypos[k] = static_cast<std::int16_t>(k);
    return x;
}

// Whether the node delivers its rows sorted on column col in direction desc.
bool delivers(qtree_t *in, qexpinfo_t *qe, int col, std::uint8_t desc) {
    const order_t o = order_of(in, qe);
    return !o.cols.empty() && o.cols[0] == col && o.dir == (desc ? 1 : 0);
}

// The candidate with its sides exchanged.
void mirror(opt_jcand_t &c) {
    c.code = c.code == CMP_IN ? CMP_EQ : opt_mirrored(c.code);
    std::swap(c.lcols, c.rcols);
    std::swap(c.lsingle, c.rsingle);
    std::swap(c.lsorted, c.rsorted);
    std::swap(c.lindexed, c.rindexed);
    std::swap(c.lusable, c.rusable);
    std::swap(c.ldesc, c.rdesc);
    std::swap(c.ldistinct, c.rdistinct);
    std::swap(c.lidx, c.ridx);
    std::swap(c.lncomps, c.rncomps);
}

// The placeholders of an augmented nested loop's key: one per component, filled by the probe.
etree_t *placeholders(const opt_jcand_t &c, qtree_t *right) {
    if (right->nodetype() == NODE_DIDX)
        return opt_get_numconst(c.dtype);
    if (c.ridx && oid_lookup(*c.ridx))
        return opt_get_const(DT_INTEGER, 4); // whichever side's probe gave the candidate its type
    if (c.dtype < 0)
        return opt_get_numconst(c.dtype);
    return opt_get_const(c.dtype, c.width);
}

// The equality predicates left in n's list between a column of each input whose right column
// (relative to the right input) is not among cols yet; each one's column is added to cols. A
// dynamic index keyed on them too finds only the rows that meet every one.
std::vector<opt_jpred_t> further_keys(qt_join_t *n, qexpinfo_t *qe, std::vector<int> &cols) {
    opt_jpred_t got[OPT_JPREDS];
    const int count = opt_get_jpreds(n, qe, got, 0, 0);
    std::vector<opt_jpred_t> out;
    for (int i = 0; i < count; ++i) {
        const opt_jpred_t &r = got[i];
        if (r.code != CMP_EQ || r.oj || r.nulls || std::find(cols.begin(), cols.end(), r.rcol) != cols.end())
            continue;
        cols.push_back(r.rcol);
        out.push_back(r);
    }
    return out;
}

// The further key predicates of an augmented nested loop over a dynamic index leave n's list
// for its key chains, after the first key; each one adds a placeholder to holder and its right
// column to cols. False when a copy fails.
bool take_keys(qt_join_t *n, qexpinfo_t *qe, const std::vector<opt_jpred_t> &extra, etree_t *lchain, etree_t *rchain,
               etree_t *holder, std::vector<int> &cols) {
    if (!lchain || !rchain)
        return false;
    auto tail = [](etree_t *x) {
        while (x->next)
            x = x->next;
        return x;
    };
    auto length = [](const etree_t *x) {
        std::size_t count = 0;
        for (; x; x = x->next)
            ++count;
        return count;
    };
    std::vector<int> all(extra.size());
    for (std::size_t i = 0; i < extra.size(); ++i)
        all[i] = static_cast<int>(i);
    etree_t *l = key_chain(qe, extra, all, true), *r = key_chain(qe, extra, all, false);
    etree_t *last = tail(holder);
    for (std::size_t k = 1; k <= extra.size() && (last->next = opt_get_numconst(static_cast<int>(k))); ++k)
        last = last->next;
    if (!l || !r || length(l) != extra.size() || length(r) != extra.size() || length(holder) != extra.size() + 1) {
        opt_free_expr(l);
        opt_free_expr(r);
        return false;
    }
    tail(lchain)->next = l;
    tail(rchain)->next = r;
    for (const opt_jpred_t &rec : extra) {
        remove_pred(n, rec);
        cols.push_back(rec.rcol);
    }
    return true;
}

} // namespace

qt_restrict_t *opt_get_rnode(qtree_t *input, int predno) {
    auto *targets = predno >= 0 && opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    auto *r = targets ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()},
                                          qt_base_t{nullptr, targets, nullptr}, predno)
                      : nullptr;
    if (!r) {
        if (predno >= 0)
            opt_nomem("opt_get_rnode");
        return nullptr;
    }
    r->set_lchild(input);
    return r;
}

namespace {

// A sort on cols of the n columns of one input of the join, put over that input.
bool sort_input(qt_join_t *j, qexpinfo_t *qe, bool right_side, const std::vector<int> &cols, int n, int desc) {
    ptr_list_t *list = opt_numbers(cols, "join::opt_set_join");
    qt_sort_t *s = list ? get_pesnode(qe, list, n, desc) : nullptr;
    opt_free_numbers(list);
    if (!s)
        return false;
    sql_tree_t *&slot = right_side ? j->right : j->left;
    auto *in = static_cast<qtree_t *>(slot);
    slot = nullptr;
    s->set_lchild(in);
    right_side ? j->set_rchild(s) : j->set_lchild(s);
    return true;
}

// Whether a join that sorts the left input, a class table, on its object id (a merge join) or
// reads the right input into a dynamic index (a nested loop) costs more than the join with the
// sides exchanged, which looks that table up once per row of the other side.
status_t lookup_first(qexpinfo_t *qe, qt_join_t *n, const opt_jcand_t &c, bool &swap) {
    if (c.code != CMP_EQ || !c.lidx || !oid_lookup(*c.lidx) || !c.cost || qe->remote || restricted(n->lq()))
        return ST_OK;
    opt_jcand_t m = c; // shares the column lists, which only c releases
    mirror(m);
    m.rusable = 1;
    m.cost = nullptr;
    const status_t st = set_jpredcost(qe, n->rq(), n->lq(), nullptr, nullptr, m);
    swap = st == ST_OK && m.cost && m.method == AUGMENTED && m.cost->cost < c.cost->cost;
    delete m.cost;
    return st;
}

// A key whose NULLs meet is served by a merge join only (an index probe passes over NULL keys):
// each input not yet ordered on its key columns is sorted on them, in the other one's direction;
// ascending when the inner NULLs meet every key (they come first).
bool sort_both(qt_join_t *n, qexpinfo_t *qe, const std::vector<int> &lcols, const std::vector<int> &rcols, int nl,
               int nr, bool ascending) {
    if (ascending) {
        n->lhs_sorted = n->lhs_sorted && !n->lhs_desc;
        n->rhs_sorted = n->rhs_sorted && !n->rhs_desc;
    }
    if (!n->lhs_sorted && !n->rhs_sorted)
        n->lhs_desc = n->rhs_desc = 0;
    if (!n->lhs_sorted) {
        if (!sort_input(n, qe, false, lcols, nl, n->rhs_desc))
            return false;
        n->lhs_sorted = 1, n->lhs_desc = n->rhs_desc, n->lhs_distinct = 0;
    }
    if (!n->rhs_sorted) {
        if (!sort_input(n, qe, true, rcols, nr, n->lhs_desc))
            return false;
        n->rhs_sorted = 1, n->rhs_desc = n->lhs_desc, n->rhs_distinct = 0;
    }
    return true;
}

// Realises the chosen candidate in join n: its key, its sides, the orders it rests on, its
// method and the index scans. out is n or the node that takes n's place.
status_t set_join(qt_join_t *n, qexpinfo_t *qe, std::vector<opt_jpred_t> recs, jcost_t &res, bool swap, qtree_t *&out,
                  bool extend) {
    out = n;
    if (recs.empty() && extend && ssm_internal_depth == 0) {
        const int pushed = push_down_jexpr(n, qe, out);
        if (pushed > 0) {
            opt_jpred_t got[OPT_JPREDS];
            const int count = opt_get_jpreds(n, qe, got, 0, 0);
            if (count != pushed)
                err_trace(MOD_OPT, "join::opt_set_join", "pushed pred disappeared");
            recs.assign(got, got + count);
            if (status_t st = compute_joincost(qe, n->lq(), n->rq(), recs, res, nullptr, nullptr); st != ST_OK)
                return st;
        }
    }
    // n's inputs exchanged, with the projection that keeps the columns' order put in n's place.
    auto exchange = [&] {
        qtree_t *above = n;
        switch_lr(n, qe, above);
        if (above != n) {
            qtree_t *top = out;
            if (top == n)
                out = above;
            else
                top->set_lchild(above);
        }
    };
    const bool may_swap = !n->outer && !n->ojpred_exists;
    opt_jcand_t *c = res.choice();
    if (recs.empty() || !c) {
        // Without a key, a single inner row would be read again for every outer row.
        if (recs.empty() && may_swap && !n->jpreds && n->rq()->is_singletpl() && !n->lq()->is_singletpl())
            exchange();
        return opt_env() ? opt_env()->st : status_t(ST_OK);
    }
    if (c->oj)
        n->outer_condn = 1;
    // The key: the chosen predicates leave the predicate list for the key chains.
    const std::vector<int> used = items(c->preds);
    etree_t *lchain = key_chain(qe, recs, used, true), *rchain = key_chain(qe, recs, used, false);
    if (!lchain || !rchain) {
        opt_free_expr(lchain);
        opt_free_expr(rchain);
        return opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
    }
    for (int p : used)
        remove_pred(n, recs[static_cast<std::size_t>(p)]);
    n->lkey_penum = addexpr(qe, lchain);
    n->rkey_penum = addexpr(qe, rchain);
    n->lkey = n->rkey = nullptr;
    if (n->lkey_penum < 0 || n->rkey_penum < 0)
        return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
    // A row-id lookup of the inner side per outer row costs less than reading that side whole
    // and building a dynamic index over the other one: the order by cardinality gives way.
    if (swap && c->method == AUGMENTED && oid_probe(*c, qe) && !c->lidx)
        swap = false;
    if (may_swap && !swap && (c->method == MERGE || (c->method == NESTED_LOOP && !c->rusable)) && !c->lsorted &&
        !c->lindexed)
        if (status_t st = lookup_first(qe, n, *c, swap); st != ST_OK)
            return st;
    // A single row outside (an uncorrelated scalar subquery) reads the other input once.
    if (may_swap && (swap || (c->rsingle && c->code == CMP_EQ && c->lindexed) || (c->rsingle && !c->lsingle))) {
        exchange();
        mirror(*c);
        std::swap(res.lorder, res.rorder);
        // The object id is the inner side's now: its lookup per outer row can key the join, and
        // the costs decide the method again.
        if (c->code == CMP_EQ && c->ridx && oid_lookup(*c->ridx) && !c->rusable) {
            c->rusable = 1;
            delete c->cost;
            c->cost = nullptr;
            if (status_t st = set_jpredcost(qe, n->lq(), n->rq(), nullptr, nullptr, *c); st != ST_OK)
                return st;
        }
    }
    n->jtype = c->code == CMP_IN ? CMP_EQ : c->code;
    int kind = 0;
    for (int p : used)
        kind = std::max<int>(kind, recs[static_cast<std::size_t>(p)].nulls);
    const bool nulls = kind != 0;
    const bool once = n->quant == QUANT_INNER_NULLS_ONCE;
    n->quant = kind == 2 ? (once ? QUANT_INNER_NULLS_ONCE : QUANT_INNER_NULLS_MEET)
               : nulls   ? QUANT_NULLS_MEET
                         : QUANT_NONE;
    n->method = c->method;
    if (n->method == AUGMENTED && !c->rusable)
        n->method = NESTED_LOOP; // the usable index went to the outer side with the swap
    // The orders: an input sorted or indexed on its columns, or a sort put over it to follow
    // the other input's order.
    const std::vector<int> lcols = items(c->lcols), rcols = items(c->rcols);
    const int nl = n->lq()->get_nexprs(qe), nr = n->rq()->get_nexprs(qe);
    if (c->lsorted || c->lindexed) {
        n->lhs_sorted = 1, n->lhs_desc = c->ldesc, n->lhs_distinct = c->ldistinct;
    } else if (c->rsorted && !c->rusable && c->rdistinct && c->method != AUGMENTED) {
        if (!sort_input(n, qe, false, lcols, nl, c->rdesc))
            return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
        n->lhs_sorted = 1, n->lhs_desc = c->rdesc, n->lhs_distinct = 0;
    }
    if (c->rsorted || c->rindexed) {
        n->rhs_sorted = 1, n->rhs_desc = c->rdesc, n->rhs_distinct = c->rdistinct;
    } else if (c->lsorted && !c->lusable && c->ldistinct && c->method != AUGMENTED) {
        if (!sort_input(n, qe, true, rcols, nr, c->ldesc))
            return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
        n->rhs_sorted = 1, n->rhs_desc = c->ldesc, n->rhs_distinct = 0;
    }
    if (nulls && !sort_both(n, qe, lcols, rcols, nl, nr, kind == 2))
        return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
    const bool merge = n->lhs_sorted && n->rhs_sorted && n->jtype == CMP_EQ && n->lhs_desc == n->rhs_desc &&
                       (n->lhs_distinct || n->rhs_distinct || nulls);
    if (merge)
        n->method = MERGE;
    else if (n->method == MERGE)
        n->method = NESTED_LOOP;
    // A dynamic index over the inner input when it has no index for the key; also for an
    // outer-join key (the unnested correlated subqueries), whose inner side is the one that
    // supplies the NULLs: the index delivers the rows the key meets, and an outer row that
    // meets none is NULL-extended as before.
    std::vector<opt_jpred_t> extra; // further key columns of an equality's dynamic index
    std::vector<int> keycols;
    if (n->method == NESTED_LOOP && extend && !c->rusable && !c->lsingle && n->jtype != CMP_NE &&
        ssm_internal_depth == 0 && !rcols.empty() && !nulls) {
        keycols = {rcols[0]};
        if (n->jtype == CMP_EQ && !n->outer_condn)
            extra = further_keys(n, qe, keycols);
        ptr_list_t *cols = opt_numbers(keycols, "join::opt_set_join");
        qt_didx_t *d = cols ? get_didxnode(qe, n->rq(), cols, nr, 0, n->jtype) : nullptr;
        if (d && !(d->didx = didx_desc(d)))
            d = nullptr;
        if (!d) {
            opt_free_numbers(cols);
            return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
        }
        n->right = nullptr;
        n->set_rchild(d);
        probe_t p = probe(d, qe, keycols);
        if (!p.ok)
            err_trace(MOD_OPT, "join::opt_set_join", "didx has no index");
        c->rusable = p.ok;
        c->rindexed = p.ok && !p.noorder;
        c->rdesc = p.desc;
        c->dtype = p.dtype, c->width = p.width;
        c->rncomps = p.ok && p.idx ? p.idx->nkeys : 1;
        if (p.ok)
            std::swap(c->ridx, p.idx);
        free_idx(p.idx);
        n->rhs_desc = c->rdesc, n->rhs_distinct = c->rdistinct;
        opt_free_numbers(cols);
    }
    if (n->method != MERGE && c->rusable && !nulls && n->rq()->is_basetbl() &&
        (!qe->remote || n->rq()->nodetype() == NODE_DIDX))
        n->method = AUGMENTED;
    // The index scans that deliver the orders.
    auto index_scan = [&](bool left_side, const std::vector<int> &cols, idxinfo_t *x) {
        qtree_t *in = left_side ? n->lq() : n->rq(), *r = in;
        ptr_list_t *list = opt_numbers(cols, "join::opt_set_join");
        if (!list)
            return;
        if (cols.size() == 1 || !x)
            in->setidx(qe, list, -1, r);
        else
            in->setmcidx(qe, list, -1, x, 1, r);
        opt_free_numbers(list);
        if (r != in)
            left_side ? n->set_lchild(r) : n->set_rchild(r);
    };
    if (c->lindexed)
        index_scan(true, lcols, c->lidx);
    if (c->rindexed && n->method != AUGMENTED)
        index_scan(false, rcols, c->ridx);
    // The augmented nested loop's key: a comparison of the inner key column with a
    // placeholder the outer row's value fills; over a dynamic index keyed on several
    // equalities, of each of its key columns with one.
    if (n->method == AUGMENTED) {
        if (n->rq()->nodetype() != NODE_DIDX || !c->ridx || c->ridx->nkeys < 2)
            extra.clear();
        std::vector<int> keyed = {rcols[0]};
        etree_t *holder = placeholders(*c, n->rq());
        if (holder && !extra.empty() &&
            !take_keys(n, qe, extra, qe->expr(n->lkey_penum), qe->expr(n->rkey_penum), holder, keyed)) {
            opt_free_expr(holder);
            holder = nullptr;
        }
        et_relop_t *key = holder ? opt_get_relop(nullptr, opt_mirrored(n->jtype), holder) : nullptr;
        if (key && nulls)
            key->marks[RM_NULLCMP] = 1; // a NULL probe finds the NULL keys
        const int keypred = key ? addexpr(qe, key) : -1;
        ptr_list_t *list = keypred >= 0 ? opt_numbers(keyed, "join::opt_set_join") : nullptr;
        if (!list)
            return opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
        qtree_t *in = n->rq(), *r = in;
        in->setmcidx(qe, list, keypred, c->ridx, static_cast<int>(keyed.size()), r);
        opt_free_numbers(list);
        if (r != in)
            n->set_rchild(r);
    }
    // What the join's bytes claim is what the inputs deliver.
    const int lk = lcols.empty() ? -1 : lcols[0], rk = rcols.empty() ? -1 : rcols[0];
    if (n->lhs_sorted && !delivers(n->lq(), qe, lk, n->lhs_desc))
        n->lhs_sorted = 0, n->lhs_distinct = 0;
    if (n->rhs_sorted && !delivers(n->rq(), qe, rk, n->rhs_desc))
        n->rhs_sorted = 0, n->rhs_distinct = 0;
    if (n->method == MERGE && !(n->lhs_sorted && n->rhs_sorted))
        n->method = NESTED_LOOP;
    if (n->jpreds && n->jpreds->count() == 0)
        n->jpreds = nullptr;
    if (n->method != NESTED_LOOP) {
        if (n->rq()->nodetype() == NODE_PROJECT)
            n->rq()->clr_ttbl();
    } else if (n->rq()->nodetype() != NODE_DIDX) {
        // The inner side of a nested loop that is itself a join is read once into a table.
        qtree_t *below = n->rq();
        while (below &&
               ((below->nodetype() == NODE_PROJECT && below->get_ttblno() < 0) || below->nodetype() == NODE_RESTRICT))
            below = below->left ? below->lq() : nullptr;
        if (below && below->nodetype() == NODE_JOIN) {
            qtree_t *r = n->rq();
            n->right = nullptr;
            r->parent = nullptr;
            qt_project_t *temp = opt_get_pepnode(qe, nr, 1, r);
            if (!temp)
                return opt_env() ? opt_env()->st : status_t(ST_NOMEM);
            n->set_rchild(temp);
        }
    }
    return opt_env() ? opt_env()->st : status_t(ST_OK);
}

// The predicate records of the chain's joins in the chain's numbering (the left column first).
std::vector<opt_jpred_t> chain_preds(const std::vector<qt_join_t *> &chain, qexpinfo_t *qe) {
    std::vector<opt_jpred_t> all;
    for (qt_join_t *j : chain) {
        opt_jpred_t got[OPT_JPREDS];
        const int c = j->lq()->get_nexprs(qe);
        const int n = opt_get_jpreds(j, qe, got, 0, 0);
        for (int i = 0; i < n && static_cast<int>(all.size()) < OPT_JPREDS; ++i) {
            got[i].rcol += c;
            all.push_back(got[i]);
        }
    }
    return all;
}

// The records joining subtree a with subtree b, relative to each, a's column first.
std::vector<opt_jpred_t> between(const std::vector<opt_jpred_t> &all, const opt_subtree_t &a, const opt_subtree_t &b) {
    std::vector<opt_jpred_t> out;
    auto in = [](int col, const opt_subtree_t &s) { return col >= s.first && col <= s.last; };
    for (opt_jpred_t r : all) {
        if (in(r.lcol, a) && in(r.rcol, b)) {
            r.lcol -= a.first, r.rcol -= b.first;
        } else if (in(r.lcol, b) && in(r.rcol, a)) {
            const int l = r.lcol;
            r.lcol = r.rcol - a.first, r.rcol = l - b.first;
            r.code = opt_mirrored(r.code);
        } else {
            continue;
        }
        out.push_back(r);
    }
    return out;
}

// The cost of a cartesian join of two costs.
cost_qt_t *cartesian(const cost_qt_t *l, const cost_qt_t *r, status_t &st) {
    auto *jc = opt_mem_ok() ? new cost_qt_join_t : nullptr;
    if (!jc) {
        opt_nomem("join::opt_joins");
        st = ST_NOMEM;
        return nullptr;
    }
    opt_jrec_t rec;
    jc->cost_joineval(st, l, r, &rec);
    if (st == ST_OK)
        jc->cost_sum(st, const_cast<cost_qt_t *>(l), const_cast<cost_qt_t *>(r));
    return jc;
}

cost_qt_t *copy_cost(const cost_qt_t *from) {
    auto *c = opt_mem_ok() ? new cost_qt_t : nullptr;
    if (!c) {
        opt_nomem("join::opt_joins");
        return nullptr;
    }
    c->cpu = from->cpu, c->cost = from->cost, c->io = from->io, c->card = from->card;
    c->recsz = from->recsz, c->pgsz = from->pgsz;
    return c;
}

// The greedy order of the subtrees: from the smallest, each step the pair through predicates
// that costs least among those whose result stays below five cartesian products, else the next
// smallest as a cartesian product.
status_t greedy_order(qexpinfo_t *qe, std::vector<opt_subtree_t> &subs, const std::vector<opt_jpred_t> &all,
                      std::vector<int> &joined) {
    struct entry_t {
        int sub;
        cost_qt_t *cost;
    };
    std::vector<entry_t> list;
    std::vector<int> remaining;
    for (std::size_t i = 1; i < subs.size(); ++i)
        remaining.push_back(static_cast<int>(i));
    cost_qt_t *first = copy_cost(subs[0].cost);
    if (!first)
        return ST_NOMEM;
    list.push_back({0, first});
    auto cleanup = [&] {
        for (entry_t &e : list)
            delete e.cost;
    };
    qt_join_t *scratch = get_jnode(nullptr, nullptr, NO_KEY, QUANT_NONE, 0, 0);
    if (!scratch) {
        cleanup();
        return ST_NOMEM;
    }
    int evaluated = 0;
    status_t st = ST_OK;
    while (!remaining.empty() && st == ST_OK) {
        const cost_qt_t *last = list.back().cost;
        const std::int32_t cart = cost_clamp(static_cast<std::int64_t>(last->card) *
                                             subs[static_cast<std::size_t>(remaining[0])].cost->card);
        std::vector<opt_pair_t> pairs;
        for (const entry_t &l : list) {
            for (int r : remaining) {
                const bool joined_lower = subs[static_cast<std::size_t>(l.sub)].index <
                                          subs[static_cast<std::size_t>(r)].index;
                const int lo = joined_lower ? l.sub : r, hi = joined_lower ? r : l.sub;
                const opt_subtree_t &a = subs[static_cast<std::size_t>(lo)], &b = subs[static_cast<std::size_t>(hi)];
                std::vector<opt_jpred_t> recs = between(all, a, b);
                if (!recs.empty()) {
                    cost_qt_t *lin = copy_cost(lo == l.sub ? last : subs[static_cast<std::size_t>(r)].cost);
                    cost_qt_t *rin = copy_cost(lo == l.sub ? subs[static_cast<std::size_t>(r)].cost : last);
                    scratch->left = a.tree, scratch->right = b.tree;
                    jcost_t res;
                    st = lin && rin ? compute_joincost(qe, a.tree, b.tree, recs, res, lin, rin) : status_t(ST_NOMEM);
                    scratch->left = scratch->right = nullptr;
                    delete lin;
                    delete rin;
                    if (cost_qt_t *pc = st == ST_OK ? res.take_cost() : nullptr)
                        pairs.push_back({lo, hi, pc});
                    res.release();
                    if (st != ST_OK)
                        break;
                }
                if (evaluated++ > PAIR_SCAN - 1)
                    break;
            }
            if (st != ST_OK)
                break;
        }
        int chosen = -1;
        if (st == ST_OK && !pairs.empty())
            st = choose_cost_pair(pairs.data(), static_cast<int>(pairs.size()), cart, chosen);
        int next = remaining[0];
        cost_qt_t *cost = nullptr;
        if (chosen >= 0) {
            const opt_pair_t &p = pairs[static_cast<std::size_t>(chosen)];
            next = std::find(remaining.begin(), remaining.end(), p.lo) != remaining.end() ? p.lo : p.hi;
            cost = p.cost;
        } else if (st == ST_OK) {
            cost = cartesian(last, subs[static_cast<std::size_t>(next)].cost, st);
        }
        for (opt_pair_t &p : pairs)
            if (p.cost != cost)
                delete p.cost;
        if (st != ST_OK || !cost) {
            delete cost;
            break;
        }
        list.push_back({next, cost});
        remaining.erase(std::find(remaining.begin(), remaining.end(), next));
    }
    sql_tree_t::release(scratch);
    if (st == ST_OK && remaining.empty())
        for (const entry_t &e : list)
            joined.push_back(e.sub);
    cleanup();
    return st != ST_OK ? st : joined.size() == subs.size() ? status_t(ST_OK) : status_t(ST_NOMEM);
}

// Equips every join of the left-deep tree below top (and top itself) that has predicates.
status_t equip(qexpinfo_t *qe, qt_join_t *j, qtree_t *&out) {
    out = j;
    if (j->left && plain_join(j->lq())) {
        qtree_t *r = j->lq();
        if (status_t st = equip(qe, static_cast<qt_join_t *>(j->lq()), r); st != ST_OK)
            return st;
        if (r != j->lq())
            j->set_lchild(r);
    }
    if (!j->jpreds || j->jpreds->count() == 0 || (j->lq()->is_singletpl() && j->rq()->is_singletpl()))
        return ST_OK;
    opt_jpred_t got[OPT_JPREDS];
    const int n = opt_get_jpreds(j, qe, got, 0, 0);
    std::vector<opt_jpred_t> recs(got, got + n);
    jcost_t res;
    status_t st = compute_joincost(qe, j->lq(), j->rq(), recs, res, nullptr, nullptr);
    if (st == ST_OK)
        st = set_join(j, qe, recs, res, false, out, true);
    res.release();
    return st;
}

// The AND trees among an outer join's predicates become elements of their own (the list is
// an AND too, and each comparison keeps its outer-join mark), so that a comparison among them
// can key the join: the unnested correlated subqueries join on their correlation columns that
// way.
status_t split_outer_ands(qt_join_t *j, qexpinfo_t *qe) {
    if (!j->jpreds || (!j->outer && !j->ojpred_exists))
        return ST_OK;
    for (int i = 0; i < j->jpreds->count();) {
        pe_item_t *e = j->jpreds->at(i);
        etree_t *x = e->entry ? e->entry->expr : qe->expr(e->penum);
        if (!x || x->psr_nodetype() != ET_LOGOP || !x->is_and() || !x->le() || !x->re()) {
            ++i;
            continue;
        }
        etree_t *l = opt_copy_expr(x->le(), nullptr), *r = opt_copy_expr(x->re(), nullptr);
        const int nl = l ? addexpr(qe, l) : -1, nr = r ? addexpr(qe, r) : -1;
        if (nl < 0 || nr < 0)
            return opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
        j->jpreds->remove(e);
        if (!opt_add_item(j->jpreds, nl, "join::opt_joins") || !opt_add_item(j->jpreds, nr, "join::opt_joins"))
            return ST_NOMEM;
    }
    return ST_OK;
}

// The outer-join marks of the comparisons in x cleared: as a restriction it filters rows.
void clear_oj_marks(etree_t *x) {
    for (; x; x = x->next) {
        if (auto *r = dynamic_cast<et_relop_t *>(x))
            r->marks[RM_OJPRED] = 0;
        clear_oj_marks(x->le());
        clear_oj_marks(x->re());
    }
}

// Whether x reads columns of the join's inner input only (numbers from nl on) and neither an
// aggregate nor a subquery.
bool reads_inner_only(etree_t *x, qexpinfo_t *qe, qtree_t *inner, int nl) {
    if (!x || x->has_subq_mark() || x->aggrfn(qe, inner))
        return false;
    ptr_list_t *cols = numlist_new();
    if (!cols)
        return false;
    x->penumlist(cols);
    const std::vector<int> read = items(cols);
    opt_free_numbers(cols);
    return !read.empty() && std::all_of(read.begin(), read.end(), [nl](int c) { return c >= nl; });
}

// Whether an equality predicate of the join pairs an outer column with the inner input's object
// id: each outer value looks its row up, and the predicates are checked on that row alone.
bool keyed_by_object_id(qt_join_t *j, qexpinfo_t *qe) {
    opt_jpred_t got[OPT_JPREDS];
    const int n = opt_get_jpreds(j, qe, got, 0, 0);
    for (int i = 0; i < n; ++i) {
        if (got[i].code != CMP_EQ)
            continue;
        probe_t p = probe(j->rq(), qe, {got[i].rcol});
        const bool lookup = p.ok && p.idx && oid_lookup(*p.idx);
        free_idx(p.idx);
        if (lookup)
            return true;
    }
    return false;
}

// A predicate of an outer join that reads its inner input alone only narrows the inner rows a
// preserved row may meet: it filters them below the join instead, before they are sorted or
// indexed. The unnested correlated subqueries put their inner block's own conditions there. A
// join that NULL-extends only where such a predicate failed keeps them, and so does one whose
// inner rows are looked up by object id, which checks them on each row it finds.
status_t push_inner_preds(qt_join_t *j, qexpinfo_t *qe) {
    if (!j->outer || !j->jpreds || !j->left || !j->right || keyed_by_object_id(j, qe))
        return ST_OK;
    const int nl = j->lq()->get_nexprs(qe), nr = j->rq()->get_nexprs(qe);
    for (int i = 0; i < j->jpreds->count();) {
        pe_item_t *e = j->jpreds->at(i);
        etree_t *x = e->entry ? e->entry->expr : qe->expr(e->penum);
        if (!reads_inner_only(x, qe, j->rq(), nl)) {
            ++i;
            continue;
        }
        etree_t *copy = opt_copy_expr(x, nullptr);
        ptr_list_t *map = copy ? numlist_new() : nullptr;
        for (int c = 0; map && c < nl + nr; ++c)
            numlist_add(map, static_cast<std::int16_t>(c < nl ? c : c - nl));
        const int no = map ? (copy->map_penum(map), addexpr(qe, copy)) : -1;
        opt_free_numbers(map);
        qt_restrict_t *r = no >= 0 ? opt_get_rnode(j->rq(), no) : nullptr;
        if (!r)
            return opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
        clear_oj_marks(copy);
        j->jpreds->remove(e);
        j->right = nullptr;
        j->set_rchild(r);
        qtree_t *moved = r;
        int del = 0;
        r->mv_rsts(qe, moved, del);
        if (moved != r) {
            j->set_rchild(moved);
            if (del == 1) {
                r->left = r->right = nullptr;
                sql_tree_t::release(r);
            }
        }
    }
    if (j->jpreds->count() == 0)
        j->jpreds = nullptr;
    return ST_OK;
}

} // namespace

status_t qt_join_t::opt_joins(qexpinfo_t *qe, qtree_t *&node) {
    node = this;
    if (status_t st = split_outer_ands(this, qe); st != ST_OK)
        return st;
    if (status_t st = push_inner_preds(this, qe); st != ST_OK)
        return st;
    // The chain: this join and the plain joins down its left inputs, at most ten.
    std::vector<qt_join_t *> chain{this};
    if (plain_join(this))
        while (static_cast<int>(chain.size()) < CHAIN_JOINS && plain_join(chain.back()->lq()))
            chain.push_back(static_cast<qt_join_t *>(chain.back()->lq()));
    std::reverse(chain.begin(), chain.end());
    if (!chain[0]->left || !right)
        return ST_OK;
    std::vector<opt_subtree_t> subs;
    subs.push_back({chain[0]->lq(), 0, 0, nullptr, 0});
    for (qt_join_t *j : chain)
        subs.push_back({j->rq(), 0, 0, nullptr, static_cast<int>(subs.size())});
    // The subtrees first, each as a query of its own.
    for (std::size_t i = 0; i < subs.size(); ++i) {
        qtree_t *r = subs[i].tree;
        if (status_t st = subs[i].tree->opt_joins(qe, r); st != ST_OK)
            return st;
        if (r != subs[i].tree) {
            qt_join_t *owner = i == 0 ? chain[0] : chain[i - 1];
            i == 0 ? owner->set_lchild(r) : owner->set_rchild(r);
            subs[i].tree = r;
        }
    }
    int col = 0;
    for (opt_subtree_t &s : subs) {
        s.first = col;
        col += s.tree->get_nexprs(qe);
        s.last = col - 1;
    }
    auto free_costs = [&] {
        for (opt_subtree_t &s : subs) {
            delete s.cost;
            s.cost = nullptr;
        }
    };
    for (opt_subtree_t &s : subs) {
        status_t st = ST_OK;
        opt_scanord_t order;
        s.tree->eval_treecost(st, qe, 0, nullptr, nullptr, s.cost, &order);
        if (st == ST_OK && !s.cost)
            st = opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
        if (st != ST_OK) {
            free_costs();
            return st;
        }
    }
    std::vector<opt_subtree_t> sorted = subs;
    if (!outer && !ojpred_exists)
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const opt_subtree_t &a, const opt_subtree_t &b) { return a.cost->card < b.cost->card; });
    if (subs.size() == 2) {
        opt_jpred_t got[OPT_JPREDS];
        const int n = opt_get_jpreds(this, qe, got, 0, 0);
        std::vector<opt_jpred_t> recs(got, got + n);
        const bool swap = sorted[1].index == 0 && !outer && !ojpred_exists;
        free_costs();
        jcost_t res;
        status_t st = compute_joincost(qe, lq(), rq(), recs, res, nullptr, nullptr);
        if (st == ST_OK)
            st = set_join(this, qe, recs, res, swap, node, true);
        res.release();
        return st;
    }
    // Chains of three inputs and more: the greedy order over the subtrees' own numbering.
    const std::vector<opt_jpred_t> all = chain_preds(chain, qe);
    std::vector<opt_subtree_t> by_card = sorted;
    std::vector<int> order;
    status_t st = greedy_order(qe, by_card, all, order);
    free_costs();
    if (st != ST_OK)
        return st;
    // The rebuild: the chain's joins, emptied, join the subtrees in the new order; a projection
    // above gives the columns their old order and the predicates come back as restrictions
    // that move down into the joins.
    std::vector<int> predelems;
    for (qt_join_t *j : chain)
        for (int i = 0; j->jpreds && i < j->jpreds->count(); ++i) {
            pe_item_t *e = j->jpreds->at(i);
            etree_t *x = e->entry ? e->entry->expr : qe->expr(e->penum);
            etree_t *copy = x ? opt_copy_expr(x, nullptr) : nullptr;
            const int no = copy ? addexpr(qe, copy) : -1;
            if (no < 0)
                return opt_env() && opt_env()->st != ST_OK ? opt_env()->st : status_t(ST_NOMEM);
            predelems.push_back(no);
        }
    std::vector<qtree_t *> trees;
    std::vector<int> newfirst(subs.size());
    int at = 0;
    for (int k : order) {
        const opt_subtree_t &s = by_card[static_cast<std::size_t>(k)];
        trees.push_back(s.tree);
        newfirst[static_cast<std::size_t>(s.index)] = at;
        at += s.last - s.first + 1;
    }
    for (qt_join_t *j : chain) {
        j->left = j->right = nullptr;
        j->jpreds = nullptr;
    }
    for (qtree_t *t : trees)
        t->parent = nullptr;
    qtree_t *tree = trees[0];
    for (std::size_t i = 1; i < trees.size(); ++i) {
        qt_join_t *j = chain[i - 1];
        j->set_lchild(tree);
        j->set_rchild(trees[i]);
        j->jtype = NO_KEY, j->quant = QUANT_NONE, j->method = NESTED_LOOP;
        j->lhs_sorted = j->lhs_desc = j->lhs_distinct = j->rhs_sorted = j->rhs_desc = j->rhs_distinct = 0;
        tree = j;
    }
    auto *out = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!out) {
        opt_nomem("join::opt_joins");
        return ST_NOMEM;
    }
    for (const opt_subtree_t &s : subs)
        for (int c = s.first; c <= s.last; ++c)
            if (!opt_add_item(out,
                              addexpr(qe, opt_get_pexpr(newfirst[static_cast<std::size_t>(s.index)] + c - s.first)),
                              "join::opt_joins"))
                return ST_NOMEM;
    qtree_t *root = get_pnode(tree, 0, out, -1, 0, nullptr, 0, 0);
    if (!root)
        return ST_NOMEM;
    for (int no : predelems) {
        qt_restrict_t *r = opt_get_rnode(root, no);
        if (!r)
            return ST_NOMEM;
        root = r;
    }
    // The restrictions move down into the joins; the parent's walk links the new root in.
    if (!predelems.empty()) {
        qtree_t *moved = root;
        int del = 0;
        root->mv_rsts(qe, moved, del);
        root = moved;
    }
    // The methods of the new joins, bottom first; a top join that gives way is replaced where
    // it stands.
    qt_join_t *top = chain.back();
    auto *holder = static_cast<qtree_t *>(top->parent);
    const bool top_right = holder && holder->right == top;
    qtree_t *equipped = top;
    st = equip(qe, top, equipped);
    if (st == ST_OK && equipped != top) {
        if (!holder)
            root = equipped;
        else
            top_right ? holder->set_rchild(equipped) : holder->set_lchild(equipped);
    }
    node = root;
    return st;
}
