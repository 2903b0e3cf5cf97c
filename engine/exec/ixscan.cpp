// Index scan: a table scan node that the optimizer made read through an index. The node keys
// the storage layer's index scan with values of its key predicates (comparisons of an indexed
// column with constants, parameters or outer values, IN lists, BETWEEN ranges) and delivers
// the entries that qualify.
//
//   ix_init, ix_registerflds, ix_open, ix_fetch, ix_rowid    see ixscan.h
//   ix_set_params, ix_clr_params, ix_describe_param, ix_handles
//   ix_key_assign              a key value into a key slot, exactly or meeting no row
//   qt_tbl_t::setidxvals       key values of the key predicates into the key slots
//   qt_tbl_t::xec_sort_inopr   IN lists sorted in index order
//
// The key list holds one record per key predicate: a comparison whose left operand is the
// column reference and whose right operand heads the chain of value expressions (the value,
// the IN list, or the lower and then the upper bound of BETWEEN).
//
// Beyond the plain reading of the rules: combinations of IN lists that hold a NULL are passed
// over (a NULL element never matches), the key columns are registered when no caller did, so
// that NULL keys are skipped and the upper bound of a BETWEEN is tested on every entry, and a
// BETWEEN scan whose range is over delivers nothing more until it is opened again. A class
// table's object id is looked up by its keys, or (a range of it) stepped through in the order
// of the ids from the lower bound to the upper one.
#include "engine/exec/ixscan.h"

#include "engine/exec/expr.h"
#include "engine/exec/hooks.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

constexpr int KIND_EXACT = 0;
constexpr int KIND_LIST = 10;

// One position of the combination array: the head of a key record's value chain and the
// element now in use.
struct combo_t {
    etree_t *head;
    etree_t *cur;
};

int opened_count = 0; // running counts of the trace lines
int fetch_count = 0;

// The key records of an index, read on every opening and fetch: kept on the stack, at most one
// per key predicate slot of the node (keype); a longer list is marked too_many.
struct key_list_t {
    static constexpr std::size_t capacity = sizeof qt_tbl_t::keype / sizeof qt_tbl_t::keype[0];
    pred_item_t *at[capacity];
    std::size_t count = 0;
    bool too_many = false;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    pred_item_t *operator[](std::size_t i) const { return at[i]; }
    pred_item_t *const *begin() const { return at; }
    pred_item_t *const *end() const { return at + count; }
};

key_list_t key_records(const idxinfo_t *x) {
    key_list_t out;
    if (!x->preds)
        return out;
    pl_iter_t it(*x->preds);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (out.count == key_list_t::capacity) {
            out.too_many = true;
            break;
        }
        out.at[out.count++] = p;
    }
    return out;
}

etree_t *values_of(const pred_item_t *p) { return p->pred ? p->pred->re() : nullptr; }
etree_t *column_of(const pred_item_t *p) { return p->pred ? p->pred->le() : nullptr; }

int chain_length(const etree_t *e) {
    int n = 0;
    for (; e; e = e->next)
        ++n;
    return n;
}

bool text_type(const data_t *v) { return v->type() == DT_VARCHAR || v->type() == DT_CHAR; }

int slot_length(const data_t *v) { return v->data_max_hostsize() - (text_type(v) ? 1 : 0); }

int column_number(etree_t *colref) {
    fldinfo_t *f = colref ? colref->get_fld() : nullptr;
    return f ? f->colid.value() : -1;
}

// The value object of a key column.
data_t *column_value(etree_t *colref) {
    data_t *v = xec_column_value(colref);
    if (!v)
        err_trace(MOD_XEC, "ix_init", "key column is not a column");
    return v;
}

// A NULL copy of the column's value under the slot number k.
status_t add_slot(fldl_val_t *slots, int k, etree_t *colref) {
    data_t *v = column_value(colref);
    data_t *copy = v ? v->data_dup(false) : nullptr;
    if (!copy) {
        err_trace(MOD_XEC, "ix_init", "No mem !");
        return ST_NOMEM;
    }
    copy->set_null();
    return slots->fv_add_val(k, copy, 0, column_number(colref), slot_length(copy), 0);
}

data_t *slot(const idxinfo_t *x, int i) {
    fv_item_t *it = x->keyvals && i < x->keyvals->count() ? x->keyvals->item(i) : nullptr;
    return it ? it->value : nullptr;
}

bool method_takes_lists(qt_tbl_t &n) {
    if (!n.tbl)
        return false;
    if (xec_rss(n.tbl) != ST_OK) {
        err_trace(MOD_XEC, "ix_init", "rss_hdl_ctor");
        return false;
    }
    int count = 0, codes[16] = {};
    sm_query_list(n.tbl->rsshdl, n.idx->method[0], 2, &count, codes);
    for (int i = 0; i < count && i < 16; ++i)
        if (codes[i] == KIND_LIST)
            return true;
    return false;
}

std::int32_t scan_mode(qt_tbl_t &n, bool has_keys) {
    idxinfo_t *x = n.idx;
    if (!has_keys)
        return x->wholeidx == 1 ? IX_WHOLE : IX_FIRST;
    const std::int32_t single = x->single == 2 ? 0 : 1;
    if (x->keyop == 6) {
        if (x->scanpos == KIND_EXACT)
            return IX_COMBINE + single;
        if (x->scanpos == KIND_LIST && !method_takes_lists(n)) {
            x->scanpos = KIND_EXACT;
            return IX_LOCKSTEP + single;
        }
        return IX_VALUES + single;
    }
    if (x->keyop == 10 && x->scanpos == 2)
        return IX_RANGE + single;
    return IX_VALUES + single;
}

bool combining(std::int32_t mode) { return mode == 2 || mode == 3 || mode == 8 || mode == 9; }
bool ranging(std::int32_t mode) { return mode == 4 || mode == 5; }

status_t build_slots(qt_tbl_t &n, const key_list_t &keys) {
    idxinfo_t *x = n.idx;
    int count = 0;
    if (n.scanmode <= 1)
        for (pred_item_t *p : keys)
            count += chain_length(values_of(p));
    else if (n.scanmode < IX_WHOLE || n.scanmode >= IX_LOCKSTEP)
        count = static_cast<int>(keys.size());
    n.nslots = static_cast<std::int16_t>(count);
    if (combining(n.scanmode)) {
        hm_free(n.combo);
        n.combo = hm_alloc(sizeof(combo_t) * (keys.size() + 1));
        if (!n.combo)
            err_trace(MOD_XEC, "ix_init", "No mem !");
    }
    if (x->keyvals) {
        for (int i = 0; i < x->keyvals->count(); ++i)
            delete x->keyvals->item(i)->value;
        vl_delete(x->keyvals);
    }
    x->keyvals = new (on_heap) fldl_val_t(count, 0, 2);
    if (!x->keyvals) {
        err_trace(MOD_XEC, "ix_init", "No mem !");
        return ST_NOMEM;
    }
    int k = 0;
    for (pred_item_t *p : keys) {
        etree_t *first = column_of(p);
        if (n.scanmode > 1) {
            if (k < count && add_slot(x->keyvals, k++, first) != ST_OK)
                err_trace(MOD_XEC, "ix_init", "key slot");
            continue;
        }
        etree_t *col = first;
        for (etree_t *v = values_of(p); v && k < count; v = v->next) {
            if (add_slot(x->keyvals, k++, col) != ST_OK)
                err_trace(MOD_XEC, "ix_init", "key slot");
            col = col && col->next ? col->next : first;
        }
    }
    return ST_OK;
}

// ---- key values

bool integral(dtype_id t) { return t == DT_TINYINT || t == DT_SMALLINT || t == DT_INTEGER || t == DT_BIGINT; }
bool numeric(dtype_id t) { return integral(t) || t == DT_REAL || t == DT_FLOAT || t == DT_NUMERIC || t == DT_MONEY; }

// The least and greatest value of an integer type, as doubles.
void integral_limits(dtype_id t, double &lo, double &hi) {
    switch (t) {
    case DT_TINYINT: lo = -128.0, hi = 127.0; return;
    case DT_SMALLINT: lo = -32768.0, hi = 32767.0; return;
    case DT_INTEGER: lo = -2147483648.0, hi = 2147483647.0; return;
    default: lo = -9223372036854775808.0, hi = 9223372036854774784.0; return;
    }
}

// A range bound x that is no value of integer slot to, as the integer bound that keeps the same
// rows: c > x is c > floor(x), c >= x is c >= ceil(x), c < x is c < ceil(x), c <= x is
// c <= floor(x). Beyond the type's range the bound keeps every row (the limit) or none (NULL).
status_t round_bound(data_t &to, const data_t &from, int op) {
    double x = 0;
    if (from.get_double(&x, sizeof x) != ST_OK || std::isnan(x)) {
        to.set_null();
        return ST_OK;
    }
    const bool lower = op == CMP_GT || op == CMP_GE;
    double lo = 0, hi = 0;
    integral_limits(to.type(), lo, hi);
    x = op == CMP_GT || op == CMP_LE ? std::floor(x) : std::ceil(x);
    if ((lower && x > hi) || (!lower && x < lo)) {
        to.set_null();
        return ST_OK;
    }
    dbl_t rounded(std::clamp(x, lo, hi), 0);
    return to.data_assign(rounded);
}

} // namespace

status_t ix_key_convert(data_t &to, const data_t &from, int op, int position) {
    if (to.type() == from.type() || from.is_null() || !numeric(to.type()) || !numeric(from.type()))
        return to.data_assign(from);
    if (op == CMP_BETWEEN)
        op = position == 0 ? CMP_GE : CMP_LE;
    const bool range = op == CMP_LT || op == CMP_LE || op == CMP_GT || op == CMP_GE;
    const status_t st = to.data_assign(from);
    if (st != ST_OK && st != ST_OVERFLOW)
        return st;
    // Both ways: a comparison may convert its operand to its own type first.
    if (st == ST_OK && to.compare(from) == 0 && from.compare(to) == 0)
        return ST_OK;
    if (!range) {
        to.set_null();
        return ST_OK;
    }
    return integral(to.type()) ? round_bound(to, from, op) : st;
}

namespace {

status_t assign_slot(const idxinfo_t *x, int i, const etree_t *from, int op, int position) {
    data_t *to = slot(x, i);
    const data_t *v = from ? from->get_data() : nullptr;
    if (!to || !v)
        return ST_OK;
    status_t st = ix_key_assign(*to, *v, op, position);
    return st == ST_OK ? st : Xec_err(st);
}

combo_t *combos(qt_tbl_t &n) { return static_cast<combo_t *>(n.combo); }

status_t load_combination(qt_tbl_t &n, int count) {
    combo_t *c = combos(n);
    for (int i = 0; i < count; ++i)
        if (status_t st = assign_slot(n.idx, i, c[i].cur, CMP_EQ, 0); st != ST_OK)
            return st;
    return ST_OK;
}

bool holds_null(const etree_t *e) { return !e || !e->get_data() || e->get_data()->is_null(); }

// The next combination, the last position varying fastest; equal neighbours of a sorted list
// are stepped over. False when every combination was tried.
bool next_combination(qt_tbl_t &n, int count) {
    combo_t *c = combos(n);
    for (int i = count - 1; i >= 0; --i) {
        const etree_t *left = c[i].cur;
        etree_t *e = left ? left->next : nullptr;
        while (e && left->get_data() && e->get_data() && e->get_data()->compare(*left->get_data()) == 0)
            e = e->next;
        if (e) {
            c[i].cur = e;
            return true;
        }
        c[i].cur = c[i].head;
    }
    return false;
}

bool next_lockstep(qt_tbl_t &n, int count) {
    combo_t *c = combos(n);
    for (int i = 0; i < count; ++i)
        if (!c[i].cur || !c[i].cur->next)
            return false;
    for (int i = 0; i < count; ++i)
        c[i].cur = c[i].cur->next;
    return true;
}

bool step(qt_tbl_t &n, int count) {
    return n.scanmode >= IX_LOCKSTEP ? next_lockstep(n, count) : next_combination(n, count);
}

bool combination_has_null(qt_tbl_t &n, int count) {
    combo_t *c = combos(n);
    for (int i = 0; i < count; ++i)
        if (holds_null(c[i].cur))
            return true;
    return false;
}

// A NULL key value finds nothing unless the keys compare NULLs, or the search needs no key.
bool null_rule(const idxinfo_t *x) { return x->nullcmp == 0 && x->scanpos != 6 && x->scanpos != 7 && x->scanpos != 8; }

// Steps past the combinations that hold a NULL. False when none is left.
bool usable_combination(qt_tbl_t &n, int count) {
    if (!null_rule(n.idx))
        return true;
    while (combination_has_null(n, count))
        if (!step(n, count))
            return false;
    return true;
}

status_t fill_slots(qt_tbl_t &n, qexpinfo_t *ctx, const key_list_t &keys, bool &exhausted) {
    idxinfo_t *x = n.idx;
    exhausted = false;
    const int count = static_cast<int>(keys.size());
    switch (n.scanmode) {
    case 0:
    case 1: {
        int k = 0;
        for (pred_item_t *p : keys) {
            if (status_t st = xec_execute_chain(ctx, values_of(p)); st != ST_OK)
                return st;
            int position = 0;
            for (etree_t *v = values_of(p); v && k < n.nslots; v = v->next)
                if (status_t st = assign_slot(x, k++, v, p->op, position++); st != ST_OK)
                    return st;
        }
        return ST_OK;
    }
    case 2:
    case 3:
    case 8:
    case 9: {
        for (pred_item_t *p : keys)
            if (status_t st = xec_execute_chain(ctx, values_of(p)); st != ST_OK)
                return st;
        if (n.scanmode <= 3) {
            status_t st = ST_OK;
            n.xec_sort_inopr(st, x->order[0], x->preds);
            if (st != ST_OK)
                return st;
        }
        combo_t *c = combos(n);
        if (!c)
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < count; ++i)
            c[i] = combo_t{values_of(keys[static_cast<std::size_t>(i)]), values_of(keys[static_cast<std::size_t>(i)])};
        c[count] = combo_t{nullptr, nullptr};
        if (!usable_combination(n, count)) {
            exhausted = true;
            return ST_OK;
        }
        return load_combination(n, count);
    }
    case 4:
    case 5: {
        int i = 0;
        for (pred_item_t *p : keys) {
            if (status_t st = xec_execute_chain(ctx, values_of(p)); st != ST_OK)
                return st;
            if (i < n.nslots)
                if (status_t st = assign_slot(x, i++, values_of(p), p->op, 0); st != ST_OK)
                    return st;
        }
        return ST_OK;
    }
    default: return ST_OK;
    }
}

bool changes_index(const idxinfo_t *x) {
    const xec_env_t *env = xec_curr_env();
    if (!env || !env->chgidx)
        return false;
    for (int i = 0; i < env->nchgidx; ++i)
        if (env->chgidx[i].idxid == x->idxid[1].value())
            return true;
    return false;
}

int index_lock(const qt_tbl_t &n) {
    const xec_env_t *env = xec_curr_env();
    if (n.tblno != 0 || !env)
        return 0;
    return env->kind == XEC_DELETE || (env->kind == XEC_UPDATE && changes_index(n.idx)) ? 1 : 0;
}

int row_lock() {
    const xec_env_t *env = xec_curr_env();
    return env && (env->kind == XEC_UPDATE || env->kind == XEC_DELETE || env->forupdt) ? 1 : 0;
}

bool some_slot_null(const idxinfo_t *x, int count) {
    for (int i = 0; i < count; ++i)
        if (data_t *v = slot(x, i); v && v->is_null())
            return true;
    return false;
}

// The executor trace of the key values: a head line, each item, the search kind when asked.
void trace_list(const std::string &head, const fldl_val_t *list, const idxinfo_t *x, bool kind) {
    elog_trace() << head;
    for (int i = 0; list && i < list->count(); ++i) {
        const fv_item_t *it = list->item(i);
        elog_trace() << "    fv_field = " << it->fv_field << ", fv_tfield = " << it->fv_tfield
                     << " maxlen = " << it->maxlen << ", fv_negate = " << int(it->fv_negate) << " \n"
                     << "    data = ";
        if (it->value)
            it->value->print();
        elog_trace() << ") \n";
    }
    if (kind)
        elog_trace() << "ixoper = " << x->scanpos << "\n";
    elog_trace().flush();
}

std::string numbered(const char *word, int &count, const char *tail) {
    return std::string(word) + " " + std::to_string(count++) + tail;
}

status_t open_storage_scan(qt_tbl_t &n, int kind) {
    idxinfo_t *x = n.idx;
    status_t st = xec_rss(n.tbl);
    if (st != ST_OK)
        return Xec_err(st);
    const rssid_t table(x->rt_idxid);
    const int index = x->idxid[1].value();
    // A scan kept from the last opening (a probe per outer row) is positioned again when it can.
    if (x->scanhdl && x->scanhdl->ix_scan_reposition(table, index, kind, n.nslots, x->keyvals))
        return ST_OK;
    delete x->scanhdl;
    x->scanhdl = nullptr;
    st = n.tbl->rsshdl->ix_scanhdl_ctor(x->segid, table, index, kind, n.nslots, x->keyvals, x->scanflag == 1 ? 1 : 0, 0,
                                        index_lock(n), &x->scanhdl);
    if (st == ST_OK && !x->scanhdl)
        st = ST_NOMEM;
    return st == ST_OK ? st : Xec_err(st);
}

// ---- fetch

data_t *registered_value(const qt_tbl_t &n, int column) {
    const fldl_val_t *list = n.idx->covvals ? n.idx->covvals : n.regflds;
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->fv_field == column)
            return list->item(i)->value;
    return nullptr;
}

// Whether the current entry lies above the upper bound of a BETWEEN key.
bool above_range(const qt_tbl_t &n, const key_list_t &keys) {
    for (pred_item_t *p : keys) {
        etree_t *lower = values_of(p);
        etree_t *upper = lower ? lower->next : nullptr;
        data_t *v = registered_value(n, column_number(column_of(p)));
        if (!upper || !upper->get_data() || !v)
            continue;
        if (v->compare(*upper->get_data()) > 0)
            return true;
    }
    return false;
}

// A key column that is NULL where its predicate does not compare NULLs.
bool null_key(const qt_tbl_t &n, const key_list_t &keys) {
    const fldl_val_t *cols = n.idx->colvals;
    if (!cols)
        return false;
    int i = 0;
    for (pred_item_t *p : keys) {
        if (i >= cols->count())
            break;
        const fv_item_t *it = cols->item(i);
        const int column = column_number(column_of(p));
        if (it->fv_tfield != column)
            continue; // a key record without a registered column
        ++i;
        auto *cmp = static_cast<et_relop_t *>(p->pred);
        if (it->value && it->value->is_null() && !(cmp && cmp->marks[RM_NULLCMP]))
            return true;
    }
    return false;
}

bool reads_to_end(const idxinfo_t *x) {
    return (x->single == 0 && x->order[0] == 'A') || (x->single == 1 && x->order[0] == 'D');
}

void publish(qt_tbl_t &n, qexpinfo_t *ctx, const tid_hdl_t &tid) {
    if (ctx && ctx->tids && ctx->tids[n.tblno])
        ctx->tids[n.tblno]->copy(tid);
}

// Re-reads the row of an earlier entry by its row id into the registered columns.
status_t reread(qt_tbl_t &n, const tid_hdl_t &tid) {
    n.tbl->cur_tid->copy(tid);
    status_t st = xec_tpl(n.tbl);
    if (st == ST_OK)
        st = n.tbl->tplhdl->tpl_fetch(n.tbl->cur_tid, row_lock(), n.regflds);
    return st;
}

enum loop_end { LOOP_ENTRY, LOOP_STATUS, LOOP_FAILED, LOOP_RANGE_END };

// The fetch loop: the next entry that qualifies, the index scan's status, a failure of a row
// fetch or of the poll (answered as it is), or (read to the end over a BETWEEN range) the end
// of the range with the last entry inside it re-read when there was one.
loop_end fetch_loop(qt_tbl_t &n, const key_list_t &keys, status_t &st, bool &in_range) {
    idxinfo_t *x = n.idx;
    tblinfo_t *t = n.tbl;
    tid_hdl_t last;
    in_range = false;
    const bool trace = xec_tracing();
    for (;;) {
        if (trace) {
            elog_trace() << numbered("Calling ix_scan_fetch", fetch_count, "\n");
            trace_list("ix_scan_fetch( vallist1 : \n", x->keyvals, x, true);
        }
        st = x->scanhdl->ix_scan_fetch(x->scanpos, x->keyvals, x->covvals, t->cur_tid);
        if (trace && x->covvals)
            trace_list("ix_scan_fetch( vallist2 : \n", x->covvals, x, false);
        if (st != ST_OK)
            return LOOP_STATUS;
        if (n.regflds && !x->covvals) {
            if ((st = xec_tpl(t)) == ST_OK)
                st = t->tplhdl->tpl_fetch(t->cur_tid, row_lock(), n.regflds);
            if (st != ST_OK)
                return LOOP_FAILED;
        }
        if (null_key(n, keys))
            continue;
        if (!reads_to_end(x))
            return LOOP_ENTRY;
        if (ranging(n.scanmode) && above_range(n, keys)) {
            st = in_range ? reread(n, last) : status_t(ST_OK);
            return LOOP_RANGE_END;
        }
        last.copy(*t->cur_tid);
        in_range = true;
        if ((st = cm_hook_poll()) != ST_OK)
            return LOOP_FAILED;
    }
}

status_t next_opening(qt_tbl_t &n, int count, bool &more) {
    more = step(n, count) && usable_combination(n, count);
    if (!more)
        return ST_OK;
    if (status_t st = load_combination(n, count); st != ST_OK)
        return st;
    if (xec_tracing())
        trace_list(numbered("ix_scan_open1", opened_count, " ( vallist1 : \n"), n.idx->keyvals, n.idx, true);
    if (status_t st = xec_rss(n.tbl); st != ST_OK)
        return Xec_err(st);
    return open_storage_scan(n, KIND_EXACT);
}

status_t fetch(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row, bool opening) {
    idxinfo_t *x = n.idx;
    tblinfo_t *t = n.tbl;
    row = 0;
    if (status_t st = xec_tid(t->rsshdl, t->saved_tid); st != ST_OK)
        return Xec_err(st);
    if (ctx && ctx->tids && ctx->tids[n.tblno])
        t->saved_tid->copy(*ctx->tids[n.tblno]);
    if ((!opening && (n.scanmode & 1)) || n.opened == 1)
        return ST_OK;
    const key_list_t keys = key_records(x);
    for (;;) {
        status_t st = ST_OK;
        bool in_range = false;
        loop_end end = fetch_loop(n, keys, st, in_range);
        if (end == LOOP_FAILED)
            return st;
        if (end == LOOP_RANGE_END) {
            n.opened = 1;
            if (st != ST_OK)
                return Xec_err(st);
            if (in_range) {
                row = 1;
                publish(n, ctx, *t->cur_tid);
            }
            return ST_OK;
        }
        if (st != ST_OK && st != SM_END_OF_INDEX)
            return Xec_err(st);
        if (st == SM_END_OF_INDEX && reads_to_end(x)) {
            row = 1; // the last entry read is the row
            return ST_OK;
        }
        if (st == ST_OK) {
            row = 1;
            publish(n, ctx, *t->cur_tid);
            if (ranging(n.scanmode) && above_range(n, keys)) {
                row = 0; // the entry stays the table's current row
                n.opened = 1;
            }
            return ST_OK;
        }
        if (!combining(n.scanmode)) {
            publish(n, ctx, *t->saved_tid);
            return ST_OK;
        }
        bool more = false;
        if ((st = next_opening(n, static_cast<int>(keys.size()), more)) != ST_OK)
            return st;
        if (!more)
            return ST_OK;
    }
}

status_t rowid_lookup(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row) {
    tblinfo_t *t = n.tbl;
    row = 0;
    if (data_t *v = slot(n.idx, 0))
        if (status_t st = v->get_tid(t->cur_tid); st != ST_OK)
            return Xec_err(st); // the key is no row id: never the row of an earlier lookup
    if (status_t st = xec_tid(t->rsshdl, t->null_tid); st != ST_OK)
        return Xec_err(st);
    if (t->cur_tid->equal(*t->null_tid))
        return ST_OK;
    if (!n.regflds)
        err_trace(MOD_XEC, "tbl::execute", "fieldlist not registered !");
    status_t st = t->tplhdl->tpl_fetch(t->cur_tid, index_lock(n), n.regflds);
    if (st == SM_END_OF_SCAN)
        return ST_OK;
    if (st != ST_OK)
        return Xec_err(st);
    row = 1;
    publish(n, ctx, *t->cur_tid);
    return ST_OK;
}

// The row of object id key read into the registered columns and delivered; SM_END_OF_SCAN when
// the table holds no such row.
status_t deliver_oid(qt_tbl_t &n, qexpinfo_t *ctx, std::int32_t key, std::uint8_t &row) {
    tblinfo_t *t = n.tbl;
    const rssid_t table = t->rt_tblid >= 0 ? rssid_t(t->rt_tblid) : t->tblid;
    const status_t st = t->tplhdl->tpl_fetch_key(table, key, n.regflds, t->cur_tid);
    if (st == ST_OK) {
        row = 1;
        publish(n, ctx, *t->cur_tid);
    }
    return st;
}

// A lookup by object id: the row of the key in the slot, then (an IN list) of each further
// combination in turn; keys the table holds no row for are passed over. opened becomes 1 when
// every key was tried.
status_t oid_lookup(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row, bool opening) {
    row = 0;
    if (n.opened != 0)
        return ST_OK;
    for (bool first = opening;; first = false) {
        if (!first) {
            if (!combining(n.scanmode) || !step(n, n.nslots) || !usable_combination(n, n.nslots)) {
                n.opened = 1;
                return ST_OK;
            }
            if (status_t st = load_combination(n, n.nslots); st != ST_OK)
                return st;
        }
        const data_t *v = slot(n.idx, 0);
        std::int32_t key = 0;
        if (!v || v->is_null() || v->get_integer(&key, sizeof key) != ST_OK)
            continue;
        status_t st = deliver_oid(n, ctx, key, row);
        if (st == ST_OK)
            return ST_OK;
        if (st != SM_END_OF_SCAN)
            return Xec_err(st);
    }
}

// Whether the object-id lookup steps through a range of ids (comparisons by <, <=, >, >= and
// BETWEEN) rather than looking keys up.
bool oid_ranging(const idxinfo_t *x) { return x->keyop == CMP_BETWEEN; }

// The bounds (inclusive) that the key predicates of an object-id range set, from their values
// in the slots. A value that is no integer bounds nothing: the restriction above tests every
// row again, so the range need only hold the rows that qualify.
void oid_bounds(const qt_tbl_t &n, std::int64_t &lo, std::int64_t &hi) {
    lo = INT32_MIN, hi = INT32_MAX;
    int k = 0;
    for (pred_item_t *p : key_records(n.idx)) {
        const int count = chain_length(values_of(p));
        for (int i = 0; i < count && k < n.nslots; ++i, ++k) {
            const data_t *v = slot(n.idx, k);
            std::int32_t bound = 0;
            if (!v || v->is_null() || v->get_integer(&bound, sizeof bound) != ST_OK)
                continue;
            const bool lower = p->op == CMP_GE || p->op == CMP_GT || (p->op == CMP_BETWEEN && i == 0);
            const bool upper = p->op == CMP_LE || p->op == CMP_LT || (p->op == CMP_BETWEEN && i == 1);
            if (lower)
                lo = std::max<std::int64_t>(lo, bound);
            if (upper)
                hi = std::min<std::int64_t>(hi, bound);
        }
    }
}

// A range of object ids: the rows of the table's ids between the bounds in ascending order,
// each from the key after the row delivered last (its row id carries its object id).
status_t oid_range(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row, bool opening) {
    tblinfo_t *t = n.tbl;
    row = 0;
    if (n.opened != 0)
        return ST_OK;
    std::int64_t lo = 0, hi = 0;
    oid_bounds(n, lo, hi);
    std::int64_t from = opening ? lo : std::int64_t{t->cur_tid->part(3)} + 1;
    const rssid_t table = t->rt_tblid >= 0 ? rssid_t(t->rt_tblid) : t->tblid;
    while (from <= hi) {
        std::int32_t key = 0;
        status_t st = t->tplhdl->tpl_next_key(table, static_cast<std::int32_t>(from), &key);
        if (st == SM_END_OF_SCAN || (st == ST_OK && key > hi))
            break;
        if (st != ST_OK)
            return Xec_err(st);
        if ((st = deliver_oid(n, ctx, key, row)) == ST_OK)
            return ST_OK;
        if (st != SM_END_OF_SCAN)
            return Xec_err(st);
        from = std::int64_t{key} + 1; // an object gone since its id was read
    }
    n.opened = 1;
    return ST_OK;
}

} // namespace

bool ix_oid(const qt_tbl_t &n) {
    const idxinfo_t *x = n.idx;
    // The name with its terminator compared as bytes: asked on every opening and fetch.
    static constexpr char oid_index[] = "TIDIDX";
    static_assert(sizeof oid_index <= sizeof x->name);
    return x->keycols && x->nkeys > 0 && x->keycols[0] == XEC_OID_COLUMN &&
           std::memcmp(x->name, oid_index, sizeof oid_index) == 0;
}

bool ix_rowid(const qt_tbl_t &n) {
    const idxinfo_t *x = n.idx;
    if (x->keycols && x->nkeys > 0)
        return x->keycols[0] == XEC_ROWID_COLUMN;
    pred_item_t *first = x->preds ? x->preds->at(0) : nullptr;
    return first && first->colid == XEC_ROWID_COLUMN;
}

// A range of object ids may hold many rows.
bool ix_one_row(const qt_tbl_t &n) {
    return n.iscan && n.idx && !combining(n.scanmode) && (n.lookup == IX_BY_ROWID || n.lookup == IX_BY_OID);
}

namespace {

std::uint8_t lookup_of(const qt_tbl_t &n) {
    if (ix_rowid(n))
        return IX_BY_ROWID;
    if (ix_oid(n))
        return oid_ranging(n.idx) ? IX_BY_OID_RANGE : IX_BY_OID;
    return IX_BY_SCAN;
}

// Whether a value assigned to a of b's type and then to b lands in b as assigned to b at once.
bool same_slot_kind(const data_t &a, const data_t &b) {
    if (a.type() != b.type())
        return false;
    return integral(a.type()) ||
           (a.precision() == b.precision() && a.scale() == b.scale() && a.data_max_hostsize() == b.data_max_hostsize());
}

// Whether an opening by plain key values fills each key slot from a constant placeholder of the
// slot's own kind (an augmented join's probe writes them): a probe may fill the slots itself.
bool probes_direct(const qt_tbl_t &n, const key_list_t &keys) {
    if (n.scanmode > 1 || keys.size() != 1)
        return false;
    int k = 0;
    for (etree_t *v = values_of(keys[0]); v; v = v->next, ++k) {
        const data_t *to = slot(n.idx, k);
        if (v->psr_nodetype() != ET_CONST || !v->value || !to || !same_slot_kind(*v->value, *to))
            return false;
    }
    return k > 0 && k == n.nslots;
}

} // namespace

bool ix_probe(qt_tbl_t &n, const fldl_val_t &keys, status_t &st) {
    st = ST_OK;
    // direct_probe holds an index scan's judgement: ix_init sets it, drop_iscan clears it.
    if (!n.direct_probe || !n.flag || *n.flag != 1 || keys.count() != n.nslots || xec_tracing())
        return false;
    const pred_item_t *p = n.idx->preds->at(0);
    for (int i = 0; i < n.nslots; ++i) {
        data_t *to = slot(n.idx, i);
        if (const data_t *v = keys.item(i)->value)
            if ((st = ix_key_assign(*to, *v, p->op, i)) != ST_OK)
                return true;
    }
    n.probed = 1;
    return true;
}

void ix_unprobe(qt_tbl_t &n) {
    if (!n.probed)
        return;
    n.probed = 0;
    int k = 0;
    for (pred_item_t *p : key_records(n.idx))
        for (etree_t *v = values_of(p); v && k < n.nslots; v = v->next, ++k)
            if (const data_t *from = slot(n.idx, k); from && v->value)
                v->value->data_assign(*from);
}

status_t ix_init(qt_tbl_t &n, qexpinfo_t *ctx) {
    ix_unprobe(n);
    idxinfo_t *x = n.idx;
    if (!x->preds) {
        x->preds = new (on_heap) sql_predlist(0);
        if (x->preds)
            x->preds->set_ownership(PL_OWN_HEAP);
        else
            err_trace(MOD_XEC, "tbl::init", "No mem !");
    }
    const key_list_t keys = key_records(x);
    if (keys.too_many) {
        err_trace(MOD_XEC, "tbl::init", "too many key predicates");
        return Xec_err(ST_BAD_ARGS);
    }
    for (pred_item_t *p : keys)
        if (p->pred && p->pred->init(ctx, nullptr) != ST_OK)
            err_trace(MOD_XEC, "tbl::init", "key predicate");
    if (!ix_rowid(n) && !ix_oid(n))
        x->rt_idxid = static_cast<std::int16_t>(x->idxid[0].value());
    n.scanmode = scan_mode(n, !keys.empty());
    n.opened = -1;
    n.lookup = lookup_of(n);
    const status_t st = build_slots(n, keys);
    n.direct_probe = st == ST_OK && probes_direct(n, keys);
    return st;
}

status_t ix_registerflds(qt_tbl_t &n, fldl_val_t *given) {
    idxinfo_t *x = n.idx;
    const key_list_t keys = key_records(x);
    auto registered = [](const fldl_val_t *list, int column) {
        for (int i = 0; list && i < list->count(); ++i)
            if (list->item(i)->fv_field == column)
                return list->item(i);
        return static_cast<fv_item_t *>(nullptr);
    };
    std::vector<etree_t *> missing;
    for (pred_item_t *p : keys) {
        etree_t *col = column_of(p);
        const int column = column_number(col);
        if (column == XEC_ROWID_COLUMN)
            continue; // the row id is no column of the table
        bool seen = registered(given, column) != nullptr;
        for (etree_t *m : missing)
            seen = seen || column_number(m) == column;
        if (!seen)
            missing.push_back(col);
    }
    fldl_val_t *list = given;
    if (!missing.empty()) {
        const int have = given ? given->count() : 0;
        list = new (on_heap) fldl_val_t(have + static_cast<int>(missing.size()), 0, 2);
        if (!list)
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < have; ++i) {
            const fv_item_t *it = given->item(i);
            if (status_t st = list->fv_add_val(it->fv_field, it->value, 0); st != ST_OK)
                return st;
        }
        for (etree_t *col : missing) {
            data_t *v = column_value(col);
            data_t *copy = v ? v->data_dup(false) : nullptr;
            if (!copy) {
                err_trace(MOD_XEC, "tbl::xec_registerflds", "sql_nomemerr");
                continue;
            }
            copy->set_null();
            if (status_t st = list->fv_add_val(column_number(col), copy, 0); st != ST_OK)
                return st;
        }
    }
    n.regflds = list;
    if (!list)
        return ST_OK;
    auto key_position = [x](int column) {
        for (int i = 0; x->keycols && i < x->nkeys; ++i)
            if (x->keycols[i] == column)
                return i;
        return -1;
    };
    bool covered = n.tbl && xec_rss(n.tbl) == ST_OK && sm_query_flag(n.tbl->rsshdl, x->method[0], 7);
    if (!covered && list->count() > 0) {
        covered = true;
        for (int i = 0; i < list->count(); ++i) {
            const int column = list->item(i)->fv_field;
            const int pos = key_position(column);
            covered = covered && (column == XEC_ROWID_COLUMN || (pos >= 0 && (x->multicol || pos == 0)));
        }
    }
    vl_delete(x->covvals);
    x->covvals = nullptr;
    if (covered) {
        x->covvals = new (on_heap) fldl_val_t(list->count(), 0, 2);
        if (!x->covvals)
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < list->count(); ++i) {
            const fv_item_t *it = list->item(i);
            if (!it->value) {
                err_trace(MOD_XEC, "tbl::xec_registerflds", "null pointer !");
                continue;
            }
            it->value->set_null();
            status_t st = x->covvals->fv_add_val(it->fv_field, it->value, 0, key_position(it->fv_field),
                                                 slot_length(it->value), 0);
            if (st != ST_OK)
                return st;
        }
    }
    vl_delete(x->colvals);
    x->colvals = new (on_heap) fldl_val_t(static_cast<int>(keys.size()), 0, 2);
    if (!x->colvals)
        return Xec_err(ST_NOMEM);
    int k = 0;
    for (pred_item_t *p : keys) {
        const int column = column_number(column_of(p));
        const fv_item_t *it = registered(list, column);
        if (!it || !it->value)
            continue;
        it->value->set_null();
        if (status_t st = x->colvals->fv_add_val(k++, it->value, 0, column, slot_length(it->value), 0); st != ST_OK)
            return st;
    }
    return ST_OK;
}

status_t ix_open(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row) {
    idxinfo_t *x = n.idx;
    row = 0;
    bool exhausted = false;
    if (n.probed) { // a probe filled the slots (ix_probe): there is a key record
        if (!n.regflds)
            if (status_t st = n.xec_registerflds(nullptr); st != ST_OK)
                return st;
    } else {
        const key_list_t keys = key_records(x);
        if (!n.regflds && !keys.empty())
            if (status_t st = n.xec_registerflds(nullptr); st != ST_OK)
                return st;
        if (status_t st = fill_slots(n, ctx, keys, exhausted); st != ST_OK)
            return st;
    }
    if (exhausted) { // every combination holds a NULL: nothing qualifies
        *n.flag = 0;
        n.opened = 1;
        return ST_OK;
    }
    if (some_slot_null(x, n.nslots) && null_rule(x))
        return ST_OK; // stays unopened: a new binding may open it
    if (xec_tracing())
        trace_list(numbered("ix_scan_open", opened_count, " ( vallist1 : \n"), x->keyvals, x, true);
    n.opened = 0;
    switch (n.lookup) {
    case IX_BY_ROWID: *n.flag = 0; return rowid_lookup(n, ctx, row);
    case IX_BY_OID: *n.flag = 0; return oid_lookup(n, ctx, row, true);
    case IX_BY_OID_RANGE: *n.flag = 0; return oid_range(n, ctx, row, true);
    default: break;
    }
    if (status_t st = open_storage_scan(n, x->scanpos); st != ST_OK)
        return st;
    *n.flag = 0;
    return fetch(n, ctx, row, true);
}

status_t ix_fetch(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    switch (n.lookup) {
    case IX_BY_ROWID: return ST_OK; // a row-id lookup delivers at most one row
    case IX_BY_OID: return oid_lookup(n, ctx, row, false);
    case IX_BY_OID_RANGE: return oid_range(n, ctx, row, false);
    default: return n.idx->scanhdl ? fetch(n, ctx, row, false) : status_t(ST_OK);
    }
}

status_t ix_set_params(qt_tbl_t &n, std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    ix_unprobe(n);
    const key_list_t keys = key_records(n.idx);
    if (keys.empty())
        return ST_OK;
    for (pred_item_t *p : keys) {
        std::uint8_t bound = 0;
        if (status_t st = p->pred ? p->pred->set_params(mode, ctx, nullptr, in, bound) : status_t(ST_OK); st != ST_OK)
            return st;
    }
    int i = 0;
    for (pred_item_t *p : keys) {
        int position = 0;
        for (etree_t *v = values_of(p); v && i < n.nslots; v = v->next)
            if (status_t st = assign_slot(n.idx, i++, v, p->op, position++); st != ST_OK)
                return st;
    }
    return ST_OK;
}

bool ix_clr_params(qt_tbl_t &n, std::uint8_t mode, qexpinfo_t *ctx) {
    const key_list_t keys = key_records(n.idx);
    if (keys.empty())
        return false;
    bool all = true;
    for (pred_item_t *p : keys)
        all = (p->pred && p->pred->clr_params(mode, ctx, nullptr)) && all;
    return all;
}

status_t ix_describe_param(qt_tbl_t &n, qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    for (pred_item_t *p : key_records(n.idx))
        if (status_t st = p->pred ? p->pred->xec_describe_param(ctx, out, nullptr, rec) : status_t(ST_OK); st != ST_OK)
            return st;
    return ST_OK;
}

status_t ix_handles(qt_tbl_t &n, qexpinfo_t *ctx, bool init) {
    for (pred_item_t *p : key_records(n.idx)) {
        if (!p->pred)
            continue;
        status_t st = init ? p->pred->xec_init_rsshdls(ctx) : p->pred->xec_clear_rsshdls(ctx);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

status_t qt_tbl_t::setidxvals(qexpinfo_t *) {
    if (!iscan || !idx)
        return ST_OK;
    ix_unprobe(*this);
    int i = 0;
    for (pred_item_t *p : key_records(idx)) {
        int position = 0;
        for (etree_t *v = values_of(p); v && i < nslots; v = v->next, ++i, ++position) {
            data_t *to = slot(idx, i);
            if (!to || !v->get_data()) {
                err_trace(MOD_XEC, "tbl_t::setidxvals", "no slot or value");
                continue;
            }
            ix_key_assign(*to, *v->get_data(), p->op, position); // a value that does not convert stays out
        }
    }
    return ST_OK;
}

void qt_tbl_t::xec_sort_inopr(status_t &st, char order, sql_predlist *keys) {
    st = ST_OK;
    if (!keys)
        return;
    const bool ascending = order == 'A' || order == 'a';
    pl_iter_t it(*keys);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (!p->pred || chain_length(p->pred->re()) < 2)
            continue;
        std::vector<etree_t *> list;
        for (etree_t *e = p->pred->re(); e; e = e->next)
            list.push_back(e);
        for (std::size_t a = 0; a + 1 < list.size(); ++a)
            for (std::size_t b = a + 1; b < list.size(); ++b) {
                const data_t *x = list[a]->get_data(), *y = list[b]->get_data();
                if (!x || !y) {
                    err_trace(MOD_XEC, "xec_sort_inopr", "no value");
                    continue;
                }
                const int c = x->compare(*y);
                if ((c > 0 && ascending) || (c < 0 && !ascending))
                    std::swap(list[a], list[b]);
            }
        for (std::size_t i = 0; i < list.size(); ++i)
            list[i]->next = i + 1 < list.size() ? list[i + 1] : nullptr;
        p->pred->right = list.front();
        list.front()->parent = p->pred;
    }
}
