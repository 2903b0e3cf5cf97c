// Join node: combines each row of its left child (the outer side) with the rows of its right
// child (the inner side) that meet the join's key comparison and predicates, and hands the
// combined row to its parent. An outer join hands an outer row that met nothing out once, with
// the inner columns NULL.
//
//   qt_join_t::init                children, column counts, predicates and key chains
//   qt_join_t::set_params          the combined-row value lists, then predicates and keys
//   qt_join_t::clr_params          predicates and keys, then the value lists are released
//   qt_join_t::execute             nested loop (methods 0 and 2) or merge join (method 1)
//   qt_join_t::xec_describe_param  the predicates' parameters, then the children's
//   qt_join_t::xec_init_rsshdls, xec_clear_rsshdls   children, predicates, keys, values
//   xec_join_reads                 whether the keys or predicates read a column (xec_node.h)
//
// The combined row is never copied: its columns stay in the children's own value objects, which
// cur_vals lists (left columns first); marking the inner columns NULL sets those objects' NULL
// flags, which keep their contents, and the next call clears the flags it set. The key chains
// and the predicates are expressions over the join's own columns.
//
// Beyond the plain reading of the rules: an outer row is NULL-extended once, when no combined
// row was handed out for it, never once per inner row whose outer-join predicate fails; after
// that row the next call moves on to the next outer row without scanning the inner side again;
// the inner values are kept and put back only around a NULL-extended row (a matching row
// leaves them as they are, so there is nothing to put back after it);
// a merge join buffers the inner rows of one key value, so that duplicates on both sides give
// every pair, but one with an input distinct on its key and no inner NULL key that meets every
// outer row pairs the rows as they come, without a copy; a merge join of another comparison or
// quantifier runs as a nested loop; a key whose equality takes NULL as a value (QUANT_NULLS_MEET) matches a NULL key with a NULL key in
// every method, NULLs sorting before every value; one of (a = b) OR (b IS NULL)
// (QUANT_INNER_NULLS_MEET) lets every inner row with a NULL key meet every outer row, the merge
// join reading those rows first (ascending) and keeping them for all outer rows; under
// QUANT_INNER_NULLS_ONCE (an EXISTS count) the first of them that meets an outer row is enough.
#include "engine/exec/expr.h"
#include "engine/exec/ixscan.h"
#include "engine/front/model/cmpop.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/numval.h"

#include <algorithm>
#include <vector>

namespace {

// The start flag's states.
enum : std::uint8_t {
    J_ROWS = 0,       // delivering: the next call goes on where this one stopped
    J_START = 1,      // the next call opens the outer side
    J_NEXT_OUTER = 2, // the current outer row went out NULL-extended: the next call advances
    J_DONE = 3,       // the outer side is exhausted
    J_ADVANCE = 4,    // the inner side has no further row for the current outer row
};

constexpr int JT_EQ = 0;
constexpr int JT_EXISTS = 6;
constexpr int JT_PLAIN = 8;
constexpr int Q_NONE = 2;
constexpr int M_NESTED = 0, M_MERGE = 1, M_AUGMENTED = 2;

etree_t *chain(const pe_entry_t *e) { return e ? e->expr : nullptr; }

data_t *value_at(const sql_vallist *list, int i) {
    return list && i < list->count() ? static_cast<data_t *>(list->at(i)) : nullptr;
}

std::vector<pe_item_t *> predicates(const qt_join_t &j) { return xec_items<pe_item_t>(j.jpreds); }

etree_t *predicate(qexpinfo_t *ctx, pe_item_t *e, const char *tag) {
    etree_t *x = xec_elem_expr(ctx, e);
    if (!x)
        err_trace(MOD_XEC, tag, "no projection element");
    return x;
}

// The AND of the predicates in list order; a false one ends the walk. Asked per inner row: the
// list is walked in place.
status_t eval_jpreds(qt_join_t &j, qexpinfo_t *ctx, int &truth) {
    truth = TV_TRUE;
    if (!j.jpreds)
        return ST_OK;
    pl_iter_t it(*j.jpreds);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = predicate(ctx, e, "join::eval_jpreds");
        if (!x)
            continue;
        int t = TV_UNKNOWN;
        if (status_t st = x->execute(ctx, t); st != ST_OK)
            return st;
        if (t == TV_FALSE) {
            truth = TV_FALSE;
            return ST_OK;
        }
        truth = tv_and(truth, t);
    }
    return ST_OK;
}

// The key chains compared pair by pair up to the first pair that differs.
struct keycmp_t {
    int cmp = 0;       // -1, 0 or 1
    bool null = false; // a NULL took part: the match is unknown
};

bool nulls_meet(const qt_join_t &j) { return j.quant == QUANT_NULLS_MEET; }
bool inner_nulls_meet(const qt_join_t &j) {
    return j.quant == QUANT_INNER_NULLS_MEET || j.quant == QUANT_INNER_NULLS_ONCE;
}

// An inner key element that only refers to an inner column is read in that column's own value
// object, as the aggregates read theirs: nothing is copied for each inner row. A merge join's
// outer keys keep their copies; a nested loop reads an outer key that only refers to an outer
// column in place too (the outer row's values stay until it asks for the next outer row), and
// an index probe of the inner side takes its values from there. A key's copy is a copy of the
// referenced value object's own kind, so either way reads the same value.
bool in_place(etree_t *x) { return x->psr_nodetype() == ET_PEXPR && static_cast<et_pexpr_t *>(x)->refval; }
const data_t *key_value(etree_t *x, bool read_in_place) {
    return read_in_place && in_place(x) ? static_cast<et_pexpr_t *>(x)->refval : x->get_data();
}
bool all_in_place(etree_t *keys) {
    for (; keys; keys = keys->next)
        if (!in_place(keys))
            return false;
    return true;
}
// A key's value where the whole chain is known to be read in place (all_in_place), or else as
// key_value reads it.
const data_t *chain_value(etree_t *x, bool chain_in_place, bool read_in_place) {
    return chain_in_place ? static_cast<et_pexpr_t *>(x)->refval : key_value(x, read_in_place);
}

// The inner key chain's elements that are not read in place, evaluated.
status_t eval_inner_keys(qexpinfo_t *ctx, etree_t *keys) {
    for (etree_t *x = keys; x; x = x->next)
        if (!in_place(x)) {
            int truth = TV_TRUE;
            if (status_t st = x->execute(ctx, truth); st != ST_OK)
                return st;
        }
    return ST_OK;
}

// Whether a key with a NULL meets nothing: one of keys (the inner ones when inner) is NULL and
// NULLs do not meet.
bool has_null(const qt_join_t &j, etree_t *keys, bool inner) {
    if (nulls_meet(j))
        return false;
    for (; keys; keys = keys->next)
        if (const data_t *v = key_value(keys, inner); !v || v->is_null())
            return true;
    return false;
}

// One pair of keys as their compare orders them; two INTEGERs (most keys: object ids) in line.
int compare_key_pair(const data_t &a, const data_t &b) {
    if (a.type() == DT_INTEGER && b.type() == DT_INTEGER && !a.is_null() && !b.is_null()) {
        return sign_of(static_cast<const integer_t &>(a).value(), static_cast<const integer_t &>(b).value());
    }
    return a.compare(b);
}

// The key chains compared; a NULL takes part as the lowest value when NULLs meet. The outer
// keys are read in place when outer_in_place (all_in_place), as the inner ones are where
// inner_in_place says that all of them are.
keycmp_t compare_keys(const qt_join_t &j, etree_t *l, etree_t *r, bool outer_in_place = false,
                      bool inner_in_place = false) {
    keycmp_t k;
    for (; l && r; l = l->next, r = r->next) {
        const data_t *a = chain_value(l, outer_in_place, false), *b = chain_value(r, inner_in_place, true);
        if (!a || !b) {
            err_trace(MOD_XEC, "join::compare", "key without value");
            k.null = true;
            continue;
        }
        k.null = k.null || (!nulls_meet(j) && (a->is_null() || b->is_null()));
        const int c = compare_key_pair(*a, *b);
        if (c != 0) {
            k.cmp = c < 0 ? -1 : 1;
            break;
        }
    }
    return k;
}

// A one-pair key whose outer value is a decimal (NUMERIC or MONEY, both number_t) compared
// with every inner row: its double is read once per outer row, and an inner integer that lies
// clear of it is ordered by the double alone, as the decimal's own comparison with an integer
// orders it; a nearer one, or an inner value of another kind, is compared by compare_keys.
// outer_key_decimal: DK_FIRST at each start for a one-pair key, DK_NONE once the first outer
// row's key is no decimal, DK_KNOWN while the current outer row's double is known, DK_JUDGE
// otherwise.
enum : std::uint8_t { DK_NONE = 0, DK_KNOWN = 1, DK_JUDGE = 2, DK_FIRST = 3 };

void judge_decimal_key(qt_join_t &j) {
    etree_t *l = chain(j.lkey), *r = chain(j.rkey);
    j.outer_key_decimal = j.jtype != JT_PLAIN && l && !l->next && r && !r->next ? DK_FIRST : DK_NONE;
}

void set_decimal_key(qt_join_t &j) {
    const data_t *a = chain_value(chain(j.lkey), j.outer_keys_in_place, false);
    const dtype_id t = a ? a->type() : DT_NONE;
    if (t != DT_NUMERIC && t != DT_MONEY) {
        j.outer_key_decimal = j.outer_key_decimal == DK_FIRST ? DK_NONE : DK_JUDGE;
        return;
    }
    j.outer_key_decimal = !a->is_null() && dtype_can_convert(t, DT_INTEGER) && dtype_can_convert(t, DT_SMALLINT) &&
                                  dtype_can_convert(t, DT_TINYINT) &&
                                  a->get_double(&j.outer_key_double, sizeof j.outer_key_double) == ST_OK
                              ? DK_KNOWN
                              : DK_JUDGE;
}

keycmp_t compare_outer_key(const qt_join_t &j, etree_t *l, etree_t *r) {
    if (j.outer_key_decimal == DK_KNOWN)
        if (const data_t *b = chain_value(r, j.inner_keys_in_place, true); b && !b->is_null()) {
            std::int32_t n;
            if (int_class_value(*b, n))
                if (const int c = number_t::order_by_double(j.outer_key_double, n)) {
                    keycmp_t k;
                    k.cmp = c;
                    return k;
                }
        }
    return compare_keys(j, l, r, j.outer_keys_in_place, j.inner_keys_in_place);
}

bool key_match(int jtype, int cmp) {
    switch (jtype) {
    case 0: return cmp == 0;
    case 1: return cmp != 0;
    case 2: return cmp < 0;
    case 3: return cmp > 0;
    case 4: return cmp <= 0;
    case 5: return cmp >= 0;
    default: return false;
    }
}

// Whether no later row of an inner side sorted on its key can match either.
bool key_stop(const qt_join_t &j, int cmp) {
    if (!j.rhs_sorted)
        return false;
    const bool desc = j.rhs_desc != 0;
    switch (j.jtype) {
    case 0: return desc ? cmp > 0 : cmp < 0;
    case 2:
    case 4: return desc;
    case 3:
    case 5: return !desc;
    default: return false;
    }
}

// ---- the combined row

int nlflds(const qt_join_t &j) { return j.nlflds; }
int ncols(const qt_join_t &j) { return j.nlflds + j.nrflds; }

// An outer row goes out NULL-extended with the inner columns' values NULL by their flags alone
// (set_null keeps a value's contents, and nothing writes them before they are put back): the
// inner values are put back by clearing the flag of each that was not NULL before.
status_t save_inner(qt_join_t &j);
void restore_inner(qt_join_t &j);

void null_inner(qt_join_t &j) {
    for (int i = nlflds(j); i < ncols(j); ++i)
        if (data_t *v = value_at(j.cur_vals, i))
            v->set_null();
}

// Saves the inner values, then hands the outer row out with its inner columns NULL.
status_t null_extended(qt_join_t &j, std::uint8_t &row) {
    if (status_t st = save_inner(j); st != ST_OK)
        return st;
    null_inner(j);
    row = 1;
    return ST_OK;
}

// A child's next row, printed under the row trace.
status_t child_row(qexpinfo_t *ctx, qtree_t *child, std::uint8_t &row) {
    row = 0;
    status_t st = child->execute(ctx, row);
    if (st == ST_OK && row && xec_tracing())
        child->print_tuple(ctx);
    return st;
}

// The inner side's scan when the inner side finds at most one row per outer row: a lookup of one
// row id or object id below projections and restrictions that read no temporary table.
qt_tbl_t *one_row_scan(qt_join_t &j) {
    if (j.method != M_AUGMENTED)
        return nullptr;
    for (qtree_t *n = j.rq(); n; n = n->left ? n->lq() : nullptr) {
        switch (n->nodetype()) {
        case NODE_PROJECT:
            if (static_cast<qt_project_t *>(n)->attr.intotemp)
                return nullptr;
            continue;
        case NODE_RESTRICT: continue;
        case NODE_TBL: {
            auto *scan = static_cast<qt_tbl_t *>(n);
            return ix_one_row(*scan) ? scan : nullptr;
        }
        default: return nullptr;
        }
    }
    return nullptr;
}

// The inner side back at its start. Above a one-row lookup (one_row_scan) stand only projections
// without a temporary table and restrictions, whose reset is the tree's own: their children
// reset, their start flags set. Along that chain the flags are set in place and the scan reset
// directly, without a virtual call per node for every outer row.
void reset_inner(qt_join_t &j, qexpinfo_t *ctx) {
    if (!j.one_row) {
        j.rq()->xec_resetscans(ctx);
        return;
    }
    for (qtree_t *n = j.rq(); n != j.one_row; n = n->lq()) {
        if (n->right)
            n->rq()->xec_resetscans(ctx);
        if (n->flag)
            *n->flag = 1;
    }
    j.one_row->qt_tbl_t::xec_resetscans(ctx);
}

// Positions a dynamic-index inner side on the outer key values; a one-row lookup's scan is keyed
// at once, as the projections and restrictions above it would pass the values down, and its key
// slots take the values straight when they may (ix_probe).
void position_inner(qt_join_t &j, qexpinfo_t *ctx) {
    if (j.method != M_AUGMENTED)
        return;
    if (status_t st = ST_OK; j.one_row && j.probe_vals && ix_probe(*j.one_row, *j.probe_vals, st)) {
        if (st != ST_OK)
            Xec_err(st);
        return;
    }
    (j.one_row ? static_cast<qtree_t *>(j.one_row) : j.rq())->xec_setidxvals(ctx, j.probe_vals);
}

// ---- nested loop

struct scan_end_t {
    bool matched = false; // a combined row is ready
    int truth = TV_TRUE;  // otherwise: the final truth of the outer row's scan
};

// Plain join: the inner rows up to the first one whose predicates are true. An outer-join
// predicate that fails (truth 3) is no match; it makes the final truth 3.
status_t scan_plain(qt_join_t &j, qexpinfo_t *ctx, scan_end_t &end) {
    for (;;) {
        std::uint8_t row = 0;
        if (status_t st = child_row(ctx, j.rq(), row); st != ST_OK || !row)
            return st;
        int truth = TV_TRUE;
        if (status_t st = eval_jpreds(j, ctx, truth); st != ST_OK)
            return st;
        if (truth == TV_TRUE) {
            end.matched = true;
            return ST_OK;
        }
        if (truth == TV_OJ)
            end.truth = TV_OJ;
    }
}

// Comparison join: the inner rows up to the first one whose key matches with true predicates,
// or up to the first one past which a sorted inner side cannot match; a lookup of one row is
// not asked for a second.
status_t scan_keyed(qt_join_t &j, qexpinfo_t *ctx, bool one_row, scan_end_t &end) {
    etree_t *lkeys = chain(j.lkey), *rkeys = chain(j.rkey);
    bool matched = false;
    int preds = TV_TRUE;
    for (;;) {
        std::uint8_t row = 0;
        if (status_t st = child_row(ctx, j.rq(), row); st != ST_OK)
            return st;
        if (!row)
            break;
        if (!j.inner_keys_in_place)
            if (status_t st = eval_inner_keys(ctx, rkeys); st != ST_OK)
                return st;
        const keycmp_t k = compare_outer_key(j, lkeys, rkeys);
        if (j.jtype >= JT_EXISTS)
            err_trace(MOD_XEC, "join::nljoin", "1");
        const bool inner_null = inner_nulls_meet(j) && has_null(j, rkeys, true);
        bool m = key_match(j.jtype, k.cmp) || inner_null;
        if (!m && key_stop(j, k.cmp)) {
            matched = false, preds = TV_TRUE;
            break;
        }
        m = m && (!k.null || inner_null);
        if (j.quant != Q_NONE && !nulls_meet(j) && !inner_nulls_meet(j)) {
            err_trace(MOD_XEC, "join::nljoin", "2");
            matched = false, preds = TV_TRUE;
            continue;
        }
        if (status_t st = eval_jpreds(j, ctx, preds); st != ST_OK)
            return st;
        matched = m;
        if (m && preds == TV_TRUE) {
            end.matched = true;
            return ST_OK;
        }
        if (one_row)
            break;
    }
    end.truth = tv_and(!matched && j.outer_condn ? TV_OJ : TV_TRUE, preds);
    return ST_OK;
}

status_t next_outer(qt_join_t &j, qexpinfo_t *ctx, bool &got) {
    std::uint8_t row = 0;
    status_t st = child_row(ctx, j.lq(), row);
    got = st == ST_OK && row;
    if (st == ST_OK && !row)
        *j.flag = J_DONE;
    return st;
}

status_t nljoin(qt_join_t &j, qexpinfo_t *ctx, std::uint8_t &row) {
    std::uint8_t &state = *j.flag;
    bool fresh = false;    // the outer row came in this call: nothing went out for it yet
    bool advanced = false; // ... and it is not the first one
    bool got = false;
    if (state == J_START) {
        j.one_row = one_row_scan(j);
        j.outer_keys_in_place = all_in_place(chain(j.lkey));
        j.inner_keys_in_place = all_in_place(chain(j.rkey));
        judge_decimal_key(j);
        if (status_t st = next_outer(j, ctx, got); st != ST_OK || !got)
            return st;
        fresh = true;
    } else if (state == J_NEXT_OUTER || state == J_ADVANCE) {
        if (state == J_NEXT_OUTER)
            restore_inner(j);
        if (status_t st = next_outer(j, ctx, got); st != ST_OK || !got)
            return st;
        fresh = advanced = true;
    }
    state = J_ROWS;
    const bool one_row = j.one_row != nullptr;
    for (;;) {
        // The outer row's key holds until the next outer row.
        if (j.jtype != JT_PLAIN && fresh && !j.outer_keys_in_place)
            if (status_t st = xec_execute_chain(ctx, chain(j.lkey)); st != ST_OK)
                return st;
        if (fresh && j.outer_key_decimal)
            set_decimal_key(j);
        if (advanced)
            reset_inner(j, ctx);
        if (fresh)
            position_inner(j, ctx);
        scan_end_t end;
        status_t st = j.jtype == JT_PLAIN ? scan_plain(j, ctx, end) : scan_keyed(j, ctx, one_row, end);
        if (st != ST_OK)
            return st;
        if (end.matched) {
            if (one_row) // no further inner row: the next call advances at once
                state = J_ADVANCE;
            row = 1;
            return ST_OK;
        }
        if (fresh && (j.outer || end.truth == TV_OJ)) {
            state = J_NEXT_OUTER;
            return null_extended(j, row);
        }
        if ((st = next_outer(j, ctx, got)) != ST_OK || !got)
            return st;
        fresh = advanced = true;
    }
}

// ---- merge join

// The merge join's buffers on the engine heap: the inner rows of the current key value (each a
// list of nrflds copies, kept in chunks of ROWS_PER_CHUNK rows and reused from one group to the
// next), and the first inner row after them.
constexpr int ROWS_PER_CHUNK = 1024;

struct merge_t {
    sql_vallist *chunks; // lists of ROWS_PER_CHUNK row lists
    int slots;           // rows the buffer holds copies for
    int count;           // rows of the current group
    int next;            // the group row the current outer row meets next
    sql_vallist *ahead;  // the inner row read past the group
    bool have_ahead;
    bool taken_ahead; // the inner row looked at last is the kept one, its values still as kept
    bool inner_end;
    bool emitting;     // the current outer row is meeting the group
    bool handed;       // a combined row went out for the current outer row
    bool key_met;      // the current outer row's key met the group's
    bool oj_failed;    // an outer-join predicate failed for the current outer row
    int nulls;         // leading buffer rows with a NULL key that every outer row meets
    bool streaming;    // this run pairs the rows as they come (see stream_join)
    bool held;         // streaming: an inner row stands in the inner child's values, its key evaluated
    bool next_inner;   // streaming: the call after a combined row reads the next inner row first
    std::uint8_t *set; // by inner column: its value was not NULL when the row went out NULL-extended
};

merge_t *merge_state(qt_join_t &j) {
    auto *m = static_cast<merge_t *>(j.group);
    if (!m && (m = static_cast<merge_t *>(hm_alloc(sizeof(merge_t))))) {
        *m = merge_t{};
        j.group = m;
    }
    if (!m)
        err_trace(MOD_XEC, "join::mjoin", "No mem !");
    return m;
}

void free_copies(sql_vallist *&list) {
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i)
        delete static_cast<data_t *>(list->at(i));
    vl_delete(list);
    list = nullptr;
}

void release_merge(qt_join_t &j) {
    auto *m = static_cast<merge_t *>(j.group);
    if (!m)
        return;
    for (int c = 0; m->chunks && c < m->chunks->count(); ++c) {
        auto *chunk = static_cast<sql_vallist *>(m->chunks->at(c));
        for (int r = 0; r < chunk->count(); ++r) {
            auto *row = static_cast<sql_vallist *>(chunk->at(r));
            free_copies(row);
        }
        vl_delete(chunk);
    }
    vl_delete(m->chunks);
    free_copies(m->ahead);
    hm_free(m->set);
    hm_free(m);
    j.group = nullptr;
}

status_t save_inner(qt_join_t &j) {
    merge_t *m = merge_state(j);
    if (m && !m->set && j.nrflds > 0)
        m->set = static_cast<std::uint8_t *>(hm_alloc(static_cast<std::size_t>(j.nrflds)));
    if (!m || (!m->set && j.nrflds > 0))
        return Xec_err(ST_NOMEM);
    for (int i = 0; i < j.nrflds; ++i) {
        const data_t *v = value_at(j.cur_vals, nlflds(j) + i);
        m->set[i] = v && !v->is_null();
    }
    return ST_OK;
}

void restore_inner(qt_join_t &j) {
    const auto *m = static_cast<merge_t *>(j.group);
    for (int i = 0; m && m->set && i < j.nrflds; ++i)
        if (data_t *v = value_at(j.cur_vals, nlflds(j) + i); v && m->set[i])
            v->clear_null();
}

// A new list with a copy of each inner column's current value.
sql_vallist *copy_inner_row(qt_join_t &j) {
    auto *list = new (on_heap) sql_vallist(j.nrflds > 0 ? j.nrflds : 1, 0);
    for (int i = nlflds(j); list && i < ncols(j); ++i) {
        const data_t *v = value_at(j.cur_vals, i);
        data_t *copy = v ? v->data_dup(false) : nullptr;
        if ((v && !copy) || list->add(copy) != ST_OK) {
            delete copy;
            free_copies(list);
        }
    }
    if (!list)
        Xec_err(ST_NOMEM);
    return list;
}

// Writes the current inner values over a buffered row, or back from it.
status_t transfer(qt_join_t &j, sql_vallist *row, bool into_buffer) {
    for (int i = 0; i < j.nrflds; ++i) {
        data_t *cur = value_at(j.cur_vals, j.nlflds + i);
        data_t *kept = value_at(row, i);
        if (!cur || !kept)
            continue;
        status_t st = into_buffer ? kept->data_assign(*cur) : cur->data_assign(*kept);
        if (st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

sql_vallist *group_row(const merge_t &m, int r) {
    auto *chunk = static_cast<sql_vallist *>(m.chunks->at(r / ROWS_PER_CHUNK));
    return static_cast<sql_vallist *>(chunk->at(r % ROWS_PER_CHUNK));
}

// A list of twice the capacity holding the same items, when list is full.
status_t make_room(sql_vallist *&list, int first_capacity) {
    if (list && list->count() < list->capacity())
        return ST_OK;
    const int capacity = list ? std::min(2 * list->capacity(), 0xFFFF) : first_capacity;
    if (list && capacity <= list->capacity())
        return Xec_err(ST_NOMEM);
    auto *bigger = new (on_heap) sql_vallist(capacity, 0);
    if (!bigger)
        return Xec_err(ST_NOMEM);
    for (int i = 0; list && i < list->count(); ++i)
        bigger->add(list->at(i));
    vl_delete(list);
    list = bigger;
    return ST_OK;
}

status_t buffer_row(qt_join_t &j, merge_t &m) {
    if (m.count < m.slots) {
        if (status_t st = transfer(j, group_row(m, m.count), true); st != ST_OK)
            return st;
        ++m.count;
        return ST_OK;
    }
    if (m.slots % ROWS_PER_CHUNK == 0) {
        if (status_t st = make_room(m.chunks, 16); st != ST_OK)
            return st;
        auto *chunk = new (on_heap) sql_vallist(ROWS_PER_CHUNK, 0);
        if (!chunk)
            return Xec_err(ST_NOMEM);
        m.chunks->add(chunk);
    }
    sql_vallist *row = copy_inner_row(j);
    if (!row)
        return ST_NOMEM;
    static_cast<sql_vallist *>(m.chunks->at(m.slots / ROWS_PER_CHUNK))->add(row);
    ++m.slots;
    ++m.count;
    return ST_OK;
}

// Keeps the inner row looked at last for the next outer row; one just taken from the kept copy
// is there already.
status_t keep_ahead(qt_join_t &j, merge_t &m) {
    if (m.taken_ahead) {
        m.have_ahead = true;
        return ST_OK;
    }
    if (!m.ahead && !(m.ahead = copy_inner_row(j)))
        return ST_NOMEM;
    status_t st = transfer(j, m.ahead, true);
    m.have_ahead = st == ST_OK;
    return st;
}

// The inner row to look at next in the inner child's values: the kept one, else a new one.
status_t inner_row(qt_join_t &j, qexpinfo_t *ctx, merge_t &m, bool &got) {
    got = false;
    m.taken_ahead = false;
    if (m.have_ahead) {
        m.have_ahead = false;
        got = true;
        status_t st = transfer(j, m.ahead, false);
        m.taken_ahead = st == ST_OK;
        return st;
    }
    if (m.inner_end)
        return ST_OK;
    std::uint8_t row = 0;
    status_t st = child_row(ctx, j.rq(), row);
    m.inner_end = st == ST_OK && !row;
    got = st == ST_OK && row;
    return st;
}

// The next inner row as inner_row gives it, with its key chain rkeys evaluated.
status_t inner_keyed_row(qt_join_t &j, qexpinfo_t *ctx, merge_t &m, etree_t *rkeys, bool &got) {
    if (status_t st = inner_row(j, ctx, m, got); st != ST_OK || !got)
        return st;
    return eval_inner_keys(ctx, rkeys);
}

// Order of the outer key against the inner key in the inputs' direction.
int in_order(const qt_join_t &j, int cmp) { return j.lhs_desc ? -cmp : cmp; }

// Collects the inner rows whose key equals the current outer row's after the rows every outer
// row meets, passing over the inner rows before it and those with a NULL key; the first inner
// row past the group is kept for the next outer row. An outer key with a NULL meets no group and
// reads no inner row, unless NULLs meet.
status_t find_group(qt_join_t &j, qexpinfo_t *ctx, merge_t &m) {
    etree_t *lkeys = chain(j.lkey), *rkeys = chain(j.rkey);
    m.count = m.nulls;
    if (has_null(j, lkeys, false))
        return ST_OK;
    for (;;) {
        bool got = false;
        if (status_t st = inner_keyed_row(j, ctx, m, rkeys, got); st != ST_OK || !got)
            return st;
        const keycmp_t k = compare_keys(j, lkeys, rkeys);
        const int order = in_order(j, k.cmp);
        if (k.null || (order > 0 && m.count == m.nulls)) {
            if (m.count > m.nulls)
                return keep_ahead(j, m);
            continue;
        }
        if (order != 0)
            return keep_ahead(j, m);
        if (status_t st = buffer_row(j, m); st != ST_OK)
            return st;
    }
}

// A new outer row: it meets the buffered group again when its key is the group's.
status_t start_outer(qt_join_t &j, qexpinfo_t *ctx, merge_t &m) {
    m.next = 0;
    m.handed = m.oj_failed = false;
    m.emitting = true;
    etree_t *lkeys = chain(j.lkey), *rkeys = chain(j.rkey);
    if (status_t st = xec_execute_chain(ctx, lkeys); st != ST_OK)
        return st;
    if (m.count > m.nulls && !has_null(j, lkeys, false)) {
        if (status_t st = transfer(j, group_row(m, m.nulls), false); st != ST_OK)
            return st;
        if (status_t st = eval_inner_keys(ctx, rkeys); st != ST_OK)
            return st;
        const keycmp_t k = compare_keys(j, lkeys, rkeys);
        if (!k.null && k.cmp == 0) {
            m.key_met = true;
            return ST_OK;
        }
    }
    status_t st = find_group(j, ctx, m);
    m.key_met = m.count > 0;
    return st;
}

// Whether x, its operands or its chain successors read a column of the join below n.
bool reads_below(etree_t *x, int n) {
    for (; x; x = x->next) {
        if (x->psr_nodetype() == ET_PEXPR && x->get_penum() < n)
            return true;
        if (x->psr_nodetype() == ET_FLDREF || reads_below(x->le(), n) || reads_below(x->re(), n))
            return true;
    }
    return false;
}

// Whether an inner row fails a predicate of an outer join that reads the inner columns alone:
// it meets no outer row.
status_t inner_fails(qt_join_t &j, qexpinfo_t *ctx, bool &fails) {
    fails = false;
    if (!j.outer || !j.jpreds)
        return ST_OK;
    pl_iter_t it(*j.jpreds);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = predicate(ctx, e, "join::inner_fails");
        if (!x || reads_below(x, j.nlflds))
            continue;
        int t = TV_UNKNOWN;
        if (status_t st = x->execute(ctx, t); st != ST_OK)
            return st;
        if (t != TV_TRUE) {
            fails = true;
            return ST_OK;
        }
    }
    return ST_OK;
}

// When the inner NULL keys meet every outer key: the leading inner rows with a NULL key (an
// ascending order puts them first) stay at the buffer's start for every outer row, but for
// those that fail the outer join's own conditions on the inner side.
status_t read_nulls(qt_join_t &j, qexpinfo_t *ctx, merge_t &m) {
    m.nulls = m.count = 0;
    if (!inner_nulls_meet(j))
        return ST_OK;
    etree_t *rkeys = chain(j.rkey);
    for (;;) {
        bool got = false;
        if (status_t st = inner_keyed_row(j, ctx, m, rkeys, got); st != ST_OK || !got)
            return st;
        if (!has_null(j, rkeys, true))
            return keep_ahead(j, m);
        bool fails = false;
        if (status_t st = inner_fails(j, ctx, fails); st != ST_OK)
            return st;
        if (fails)
            continue;
        if (status_t st = buffer_row(j, m); st != ST_OK)
            return st;
        m.nulls = m.count;
    }
}

// Whether the merge join pairs the rows off as they come: one input is distinct on its key, so
// a key value meets through one row of that side, and no inner row with a NULL key meets every
// outer row (those stay buffered).
bool streams(const qt_join_t &j, const merge_t &m) { return (j.lhs_distinct || j.rhs_distinct) && m.nulls == 0; }

// The next outer row with its key chain evaluated, and nothing handed out for it yet.
status_t next_keyed_outer(qt_join_t &j, qexpinfo_t *ctx, merge_t &m, bool &got) {
    m.handed = m.key_met = m.oj_failed = false;
    if (status_t st = next_outer(j, ctx, got); st != ST_OK || !got)
        return st;
    return xec_execute_chain(ctx, chain(j.lkey));
}

// A merge join of streams(j): the inner row stays in the inner child's values while the outer
// rows before it or equal to it come, so nothing is copied but around an outer row that goes out
// NULL-extended while an inner row is held. After a match the next inner row comes first when
// the outer side is the distinct one (its row may meet several), else the next outer row (it
// may meet the same inner row). An inner join ends with its inner side.
status_t stream_join(qt_join_t &j, qexpinfo_t *ctx, merge_t &m, std::uint8_t &row) {
    std::uint8_t &state = *j.flag;
    etree_t *lkeys = chain(j.lkey), *rkeys = chain(j.rkey);
    const bool outer = j.outer || j.outer_condn;
    bool got = true;
    if (state == J_START) { // the first inner row may be the one read past the NULL keys
        m.held = false;
        if (m.have_ahead) {
            if (status_t st = inner_keyed_row(j, ctx, m, rkeys, m.held); st != ST_OK)
                return st;
        }
        if (status_t st = next_keyed_outer(j, ctx, m, got); st != ST_OK || !got)
            return st;
        state = J_ROWS;
    } else if (state == J_NEXT_OUTER) { // the outer row went out NULL-extended
        state = J_ROWS;
        if (m.held)
            restore_inner(j);
        if (status_t st = next_keyed_outer(j, ctx, m, got); st != ST_OK || !got)
            return st;
    } else if (m.next_inner) {
        m.held = false;
    } else if (status_t st = next_keyed_outer(j, ctx, m, got); st != ST_OK || !got) {
        return st;
    }
    for (;;) {
        const bool outer_null = has_null(j, lkeys, false);
        if (!m.held && !m.inner_end && !outer_null) {
            std::uint8_t r = 0;
            if (status_t st = child_row(ctx, j.rq(), r); st != ST_OK)
                return st;
            if (!r && !outer) { // no outer row left can meet an inner one
                state = J_DONE;
                return ST_OK;
            }
            m.inner_end = !r;
            if (r)
                if (status_t st = eval_inner_keys(ctx, rkeys); st != ST_OK)
                    return st;
            m.held = r != 0;
        }
        if (m.held && !outer_null) {
            const keycmp_t k = compare_keys(j, lkeys, rkeys);
            const int order = in_order(j, k.cmp);
            if (k.null || order > 0) { // an inner key that meets nothing, or one behind the outer key
                m.held = false;
                continue;
            }
            if (order == 0) {
                m.key_met = true;
                int truth = TV_TRUE;
                if (status_t st = eval_jpreds(j, ctx, truth); st != ST_OK)
                    return st;
                m.next_inner = j.lhs_distinct != 0;
                if (truth == TV_TRUE) {
                    m.handed = true;
                    row = 1;
                    return ST_OK;
                }
                m.oj_failed = m.oj_failed || truth == TV_OJ;
                if (m.next_inner) {
                    m.held = false;
                    continue;
                }
            }
        }
        // The outer row meets no further inner row.
        if (!m.handed && (j.outer || (j.outer_condn && !m.key_met) || m.oj_failed)) {
            if (m.held)
                if (status_t st = save_inner(j); st != ST_OK)
                    return st;
            null_inner(j);
            state = J_NEXT_OUTER;
            row = 1;
            return ST_OK;
        }
        if (status_t st = next_keyed_outer(j, ctx, m, got); st != ST_OK || !got)
            return st;
    }
}

// Both inputs arrive ordered on their keys in the direction lhs_desc gives; every outer row
// meets the buffered inner rows of its key value.
status_t mjoin(qt_join_t &j, qexpinfo_t *ctx, std::uint8_t &row) {
    merge_t *m = merge_state(j);
    if (!m)
        return Xec_err(ST_NOMEM);
    std::uint8_t &state = *j.flag;
    bool got = false;
    if (state == J_START) {
        m->count = 0;
        m->have_ahead = m->inner_end = m->taken_ahead = false;
        if (status_t st = read_nulls(j, ctx, *m); st != ST_OK)
            return st;
        if ((m->streaming = streams(j, *m)))
            return stream_join(j, ctx, *m, row);
        if (status_t st = next_outer(j, ctx, got); st != ST_OK || !got)
            return st;
        state = J_ROWS;
        if (status_t st = start_outer(j, ctx, *m); st != ST_OK)
            return st;
    }
    if (m->streaming)
        return stream_join(j, ctx, *m, row);
    for (;;) {
        while (m->emitting && m->next < m->count) {
            if (status_t st = transfer(j, group_row(*m, m->next++), false); st != ST_OK)
                return st;
            int truth = TV_TRUE;
            if (status_t st = eval_jpreds(j, ctx, truth); st != ST_OK)
                return st;
            if (truth == TV_TRUE) {
                if (j.quant == QUANT_INNER_NULLS_ONCE && m->next <= m->nulls)
                    m->next = m->nulls; // one NULL-key row is enough
                m->handed = true;
                row = 1;
                return ST_OK;
            }
            m->oj_failed = m->oj_failed || truth == TV_OJ;
        }
        if (m->emitting) {
            m->emitting = false;
            if (!m->handed && (j.outer || (j.outer_condn && !m->key_met) || m->oj_failed)) {
                null_inner(j);
                row = 1;
                return ST_OK;
            }
        }
        if (status_t st = next_outer(j, ctx, got); st != ST_OK || !got)
            return st;
        if (status_t st = start_outer(j, ctx, *m); st != ST_OK)
            return st;
    }
}

// ---- value lists

void release_lists(qt_join_t &j) {
    vl_delete(j.cur_vals);
    j.cur_vals = nullptr;
    free_copies(j.saved_vals);
    vl_delete(j.probe_vals);
    j.probe_vals = nullptr;
    release_merge(j);
}

// cur_vals: the children's value objects.
status_t make_lists(qt_join_t &j, qexpinfo_t *ctx) {
    const int n = ncols(j);
    if (n <= 0 || j.cur_vals)
        return ST_OK;
    j.cur_vals = new (on_heap) sql_vallist(n, 0);
    if (!j.cur_vals) {
        err_trace(MOD_XEC, "join::set_params", "No mem !");
        return Xec_err(ST_NOMEM);
    }
    for (int i = 0; i < n; ++i) {
        qtree_t *child = i < j.nlflds ? j.lq() : j.rq();
        data_t *v = child->get_peval(ctx, i < j.nlflds ? i : i - j.nlflds);
        if (!v)
            err_trace(MOD_XEC, "join::set_params", "3");
        j.cur_vals->add(v);
    }
    return ST_OK;
}

// The value objects the left key chain is read in, in chain order.
status_t make_probe(qt_join_t &j) {
    if (j.method != M_AUGMENTED || j.probe_vals)
        return ST_OK;
    int n = 0;
    for (etree_t *x = chain(j.lkey); x; x = x->next)
        ++n;
    if (!(j.probe_vals = new (on_heap) fldl_val_t(n > 0 ? n : 1, 0, 2))) {
        err_trace(MOD_XEC, "join::set_params", "No mem !");
        return Xec_err(ST_NOMEM);
    }
    int k = 0;
    for (etree_t *x = chain(j.lkey); x; x = x->next, ++k)
        if (status_t st = j.probe_vals->fv_add_val(k, const_cast<data_t *>(key_value(x, true)), 0); st != ST_OK)
            return Xec_err(st);
    return ST_OK;
}

pe_entry_t *key_entry(qexpinfo_t *ctx, int penum) {
    pe_entry_t *e = ctx ? ctx->entry(penum) : nullptr;
    if (!e || !e->expr)
        err_trace(MOD_XEC, "join::init", "4");
    return e;
}

// The record-store handles of the predicates, then of the key chains, then of the values of
// cur_vals and probe_vals, opened or released by op and value_op.
status_t handles(qt_join_t &j, qexpinfo_t *ctx, status_t (etree_t::*op)(qexpinfo_t *), status_t (data_t::*value_op)()) {
    for (pe_item_t *e : predicates(j))
        if (etree_t *x = predicate(ctx, e, "join::handles"))
            if (status_t st = (x->*op)(ctx); st != ST_OK)
                return st;
    for (etree_t *x : {chain(j.lkey), chain(j.rkey)})
        if (x)
            if (status_t st = (x->*op)(ctx); st != ST_OK)
                return st;
    for (int i = 0; j.cur_vals && i < j.cur_vals->count(); ++i)
        if (data_t *v = value_at(j.cur_vals, i))
            if (status_t st = (v->*value_op)(); st != ST_OK)
                return st;
    for (int i = 0; j.probe_vals && i < j.probe_vals->count(); ++i)
        if (data_t *v = j.probe_vals->item(i)->value)
            if (status_t st = (v->*value_op)(); st != ST_OK)
                return st;
    return ST_OK;
}

} // namespace

bool xec_join_reads(qt_join_t &j, qexpinfo_t *ctx, bool (*reads)(etree_t *x, int k), int k) {
    if (j.jtype != JT_PLAIN)
        for (etree_t *x : {chain(j.lkey), chain(j.rkey)})
            if (x && reads(x, k))
                return true;
    if (!j.jpreds)
        return false;
    pl_iter_t it(*j.jpreds);
    while (auto *e = static_cast<pe_item_t *>(it.next()))
        if (etree_t *x = predicate(ctx, e, "join::xec_join_reads"); x && reads(x, k))
            return true;
    return false;
}

status_t qt_join_t::init(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    if (!left || !right)
        ERR_INVARIANT(MOD_XEC, "join::init", "missing child");
    nlflds = left ? lq()->get_nexprs(ctx) : 0;
    nrflds = right ? rq()->get_nexprs(ctx) : 0;
    for (pe_item_t *e : predicates(*this))
        if (etree_t *x = predicate(ctx, e, "join::init"))
            if (status_t st = x->init(ctx, this); st != ST_OK)
                return st;
    vl_delete(probe_vals);
    probe_vals = nullptr;
    if (jtype == JT_PLAIN)
        return ST_OK;
    lkey = key_entry(ctx, lkey_penum);
    rkey = key_entry(ctx, rkey_penum);
    for (etree_t *x : {chain(lkey), chain(rkey)})
        if (x && x->init(ctx, this) != ST_OK)
            err_trace(MOD_XEC, "join::init", "5");
    return ST_OK;
}

status_t qt_join_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    if (status_t st = qtree_t::set_params(mode, ctx, in); st != ST_OK)
        return st;
    if (left && right)
        if (status_t st = make_lists(*this, ctx); st != ST_OK)
            return st;
    for (pe_item_t *e : predicates(*this))
        if (etree_t *x = predicate(ctx, e, "join::set_params")) {
            std::uint8_t bound = 0;
            if (status_t st = x->set_params(mode, ctx, this, in, bound); st != ST_OK)
                return st;
        }
    if (jtype == JT_PLAIN)
        return ST_OK;
    for (etree_t *x : {chain(lkey), chain(rkey)})
        if (x) {
            std::uint8_t bound = 0;
            if (status_t st = x->set_params(mode, ctx, this, in, bound); st != ST_OK)
                return st;
        }
    return make_probe(*this);
}

bool qt_join_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    qtree_t::clr_params(mode, ctx);
    if (jtype == JT_PLAIN)
        return false;
    for (pe_item_t *e : predicates(*this))
        if (etree_t *x = predicate(ctx, e, "join::clr_params"))
            x->clr_params(mode, ctx, this);
    for (etree_t *x : {chain(lkey), chain(rkey)})
        if (x)
            x->clr_params(mode, ctx, this);
    release_lists(*this);
    return true;
}

status_t qt_join_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (!left || !right || !flag) {
        ERR_INVARIANT(MOD_XEC, "join::execute", "missing child");
        return ST_OK;
    }
    if (*flag == J_DONE)
        return ST_OK;
    switch (method) {
    case M_NESTED:
    case M_AUGMENTED: return nljoin(*this, ctx, row);
    case M_MERGE:
        if (jtype == JT_EQ && (quant == Q_NONE || nulls_meet(*this) || inner_nulls_meet(*this)) && chain(lkey) &&
            chain(rkey))
            return mjoin(*this, ctx, row);
        err_trace(MOD_XEC, "join::execute", "merge of another comparison");
        return nljoin(*this, ctx, row);
    default: // a method of 3 or more delivers no rows
        err_trace(MOD_XEC, "join::execute", "unknown join method");
        return ST_OK;
    }
}

status_t qt_join_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    for (pe_item_t *e : predicates(*this))
        if (etree_t *x = predicate(ctx, e, "join::xec_describe_param"))
            if (status_t st = x->xec_describe_param(ctx, out, this, rec); st != ST_OK)
                return st;
    return qtree_t::xec_describe_param(ctx, out, rec);
}

status_t qt_join_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_init_rsshdls(ctx);
    return st == ST_OK ? handles(*this, ctx, &etree_t::xec_init_rsshdls, &data_t::xec_init_rsshdls) : st;
}

status_t qt_join_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_clear_rsshdls(ctx);
    return st == ST_OK ? handles(*this, ctx, &etree_t::xec_clear_rsshdls, &data_t::xec_clear_rsshdls) : st;
}
