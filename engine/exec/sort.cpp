// Sort node: hands its child's rows to its parent in the order of its sort keys. On its first
// execution it stores every child row in a temporary table, has the storage layer sort the
// table, and then reads the table back; the table stays filled until the node is reset, so a
// parent that restarts the node reads the stored rows again without running the child.
//
//   qt_sort_t::init                the table record, the output columns and their row-id tables
//   qt_sort_t::set_params          passes the call on; the field-value and column lists
//   qt_sort_t::clr_params          releases those lists
//   qt_sort_t::execute             fills the table when needed, then the next stored row
//   qt_sort_t::xec_resetscans      drops the table; the next execute runs the child again
//   qt_sort_t::xec_setidxvals      passes the values on and empties the table for a refill
//   qt_sort_t::xec_describe_param  the parameters of the output expressions, then the child's
//   qt_sort_t::xec_init_rsshdls, xec_clear_rsshdls   the child's, the table's and the outputs'
//
// Columns of the table: field numbers 0 .. k-1 hold the k sort keys in key order, the other
// output columns follow in target-list order. The output expressions' value objects are the
// buffers of both insert and fetch.
//
// Below a projection that keeps one row of rows equal on the keys (DISTINCT or GROUP BY over
// key columns only, with aggregates that duplicates do not change), the table may keep only
// the first row of each key as the rows arrive: the sort then orders the distinct keys, and
// the projection, which still drops duplicates, sees the rows it would have kept.
//
// An output column that refers to a child value of its own type is inserted from that value in
// place: its copy is made only by the reads of the table.
//
// A record kept by the executor environment (the select's segment copy) is worked on in place
// of the node's own; the node still opens its scan once per start.
#include "engine/exec/expr.h"
#include "engine/exec/hooks.h"
#include "engine/exec/project.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <vector>

namespace {

// The row-id tables block: a count, then one table number (or -1) per output column.
std::int16_t *tidtbls(qt_sort_t &s) { return static_cast<std::int16_t *>(s.attr.tidtbls); }

std::vector<etree_t *> outputs(qt_sort_t &s, qexpinfo_t *ctx) { return xec_list_exprs(ctx, s.pelist, "sort::init"); }

std::vector<se_item_t *> sort_elements(qt_sort_t &s) { return xec_items<se_item_t>(s.attr.sortlist); }

// The field number of each output column: key k is field k, the other columns follow.
std::vector<int> field_numbers(qt_sort_t &s, int ncols) {
    std::vector<int> keys;
    for (se_item_t *e : sort_elements(s)) {
        if (!e->bynum)
            err_trace(MOD_XEC, "sort::set_params", "sort element is no position");
        keys.push_back(e->num);
    }
    return xec_ttbl_fields(keys, ncols);
}

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

struct keys_t {
    keydesc_t desc;
    fldl_val_t values;
    keys_t(int n) : desc(n > 0 ? n : 1, 0, 3), values(n > 0 ? n : 1, 3) {}
};

// The key description and the key values, one per sort element (a repeated key once).
status_t build_keys(qt_sort_t &s, qexpinfo_t *ctx, keys_t &keys) {
    const std::vector<etree_t *> cols = outputs(s, ctx);
    const std::vector<int> fields = field_numbers(s, static_cast<int>(cols.size()));
    const std::vector<se_item_t *> elems = sort_elements(s);
    for (std::size_t k = 0; k < elems.size(); ++k) {
        const int i = elems[k]->num;
        if (i < 0 || i >= static_cast<int>(cols.size()) || fields[static_cast<std::size_t>(i)] != static_cast<int>(k))
            continue;
        data_t *v = cols[static_cast<std::size_t>(i)] ? cols[static_cast<std::size_t>(i)]->get_data() : nullptr;
        if (!v) {
            err_trace(MOD_XEC, "sort::execute", "no key value");
            continue;
        }
        status_t st = keys.desc.kd_add_key(static_cast<int>(k), v->data_max_hostsize(), static_cast<int>(k), v->type(),
                                           elems[k]->desc);
        if (st == ST_OK)
            st = keys.values.fv_add_val(static_cast<int>(k), v, 0);
        if (st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

// The node whose child is n, searched from the root down; null when none is.
qtree_t *parent_of(qtree_t *from, const qtree_t *n) {
    if (!from)
        return nullptr;
    if (from->left == n || from->right == n)
        return from;
    qtree_t *found = parent_of(from->lq(), n);
    return found ? found : parent_of(from->rq(), n);
}

// Whether x is a plain reference to one of the key columns.
bool key_column(etree_t *x, const std::vector<int> &keys) {
    return x && x->psr_nodetype() == ET_PEXPR && std::ranges::find(keys, x->get_penum()) != keys.end();
}

// An aggregate whose answer rows equal on its argument do not change: one with DISTINCT, MIN or
// MAX, of a key column.
bool repeat_free_aggregate(etree_t *x, const std::vector<int> &keys) {
    if (!x || x->psr_nodetype() != ET_FNOP)
        return false;
    const auto *f = static_cast<et_fnop_t *>(x);
    constexpr int AG_MAX = 0, AG_MIN = 1;
    return (f->attr.distinct || f->attr.fn == AG_MAX || f->attr.fn == AG_MIN) && key_column(f->le(), keys);
}

// Whether the node above the sort keeps one row of the rows equal on the sort keys, and what
// it makes of them does not depend on which: the table may then drop such rows as they arrive.
bool repeats_dropped_above(qt_sort_t &s, qexpinfo_t *ctx) {
    qtree_t *above = parent_of(ctx ? ctx->root : nullptr, &s);
    if (!above || above->left != &s || above->nodetype() != NODE_PROJECT)
        return false;
    auto &p = *static_cast<qt_project_t *>(above);
    const bool grouped = p.attr.grplist && p.attr.grplist->count() > 0;
    if ((!p.attr.distinct && !p.attr.aggr && !grouped) || p.attr.intotemp || p.attr.errmulti || p.attr.errdups)
        return false;
    std::vector<int> keys;
    for (se_item_t *e : sort_elements(s))
        keys.push_back(e->num);
    for (etree_t *x : project_keys(p, ctx))
        if (!key_column(x, keys))
            return false;
    const bool aggregates = p.attr.aggr && !p.attr.distinct;
    for (etree_t *x : project_exprs(p, ctx))
        if (!key_column(x, keys) && !(aggregates && repeat_free_aggregate(x, keys)))
            return false;
    return true;
}

status_t fill(qt_sort_t &s, qexpinfo_t *ctx, tblinfo_t *rec) {
    keys_t keys(s.attr.sortlist ? s.attr.sortlist->count() : 0);
    status_t st = build_keys(s, ctx, keys);
    if (st != ST_OK)
        return st;
    const int kind = repeats_dropped_above(s, ctx) ? 1 | SM_KIND_DISTINCT : 1;
    if (!rec->filled && (st = xec_ttbl_create(rec, kind, s.attr.fldlist, &keys.desc, &keys.values)) != ST_OK)
        return st;
    if ((st = xec_tpl(rec)) != ST_OK)
        return st;
    const std::vector<etree_t *> cols = outputs(s, ctx);
    fldl_val_t from(s.attr.fvlist->count() > 0 ? s.attr.fvlist->count() : 1, 3);
    std::vector<etree_t *> computed;
    if ((st = xec_ttbl_sources(s.attr.fvlist, cols, from, computed)) != ST_OK)
        return st;
    const bool trace = xec_tracing();
    int rows = 0;
    for (;;) {
        std::uint8_t row = 0;
        if ((st = s.lq()->execute(ctx, row)) != ST_OK)
            return Xec_err(st);
        if (!row)
            break;
        if (trace)
            s.lq()->print_tuple(ctx);
        for (etree_t *x : computed) {
            int truth = TV_TRUE;
            if ((st = x->execute(ctx, truth)) != ST_OK)
                return st;
        }
        if ((st = rec->tplhdl->tpl_insert(&from, rec->null_tid, rec->cur_tid)) != ST_OK)
            return Xec_err(st);
        ++rows;
    }
    if (rows > 1 && (st = rec->tplhdl->tpl_sort(&keys.desc, &keys.values)) != ST_OK)
        return st;
    rec->filled = 1;
    s.attr.refill = 0;
    return ST_OK;
}

status_t open_scan(qt_sort_t &s, tblinfo_t *rec) {
    if (status_t st = xec_rss(rec); st != ST_OK)
        return Xec_err(st);
    drop(rec->scanhdl);
    status_t st = rec->rsshdl->tpl_scanhdl_ctor(rec->segid, rec->tblid, 0, &rec->scanhdl);
    if (st == ST_OK && !rec->scanhdl)
        st = ST_NOMEM;
    if (st != ST_OK)
        return Xec_err(st);
    *s.flag = 0;
    if (rec != s.attr.ttbl)
        rec->reread = 0; // the environment's record follows the node's start
    return ST_OK;
}

} // namespace

status_t qt_sort_t::init(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    attr.refill = 0;
    attr.ttbl = ctx ? ctx->table(attr.ttblno) : nullptr;
    if (!attr.ttbl)
        err_trace(MOD_XEC, "sort::init", "no temporary table entry");
    const std::vector<etree_t *> cols = outputs(*this, ctx);
    for (etree_t *x : cols)
        if (x)
            x->init(ctx, lq());
    hm_free(attr.tidtbls);
    attr.tidtbls = xec_rowid_tables(ctx, cols, lq(), "sort::init");
    return ST_OK;
}

status_t qt_sort_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    if (status_t st = qtree_t::set_params(mode, ctx, in); st != ST_OK)
        return st;
    const std::vector<etree_t *> cols = outputs(*this, ctx);
    return xec_ttbl_bind(this, ctx, mode, in, cols, field_numbers(*this, static_cast<int>(cols.size())), attr.fvlist,
                         attr.fldlist, "sort::set_params");
}

bool qt_sort_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    const bool answer = qtree_t::clr_params(mode, ctx);
    vl_delete(attr.fvlist);
    attr.fvlist = nullptr;
    vl_delete(attr.fldlist);
    attr.fldlist = nullptr;
    return answer;
}

status_t qt_sort_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    tblinfo_t *rec = xec_in_use(attr.ttbl);
    if (!left || !rec || !flag) {
        ERR_INVARIANT(MOD_XEC, "sort::execute", "no child or table record");
        return ST_OK;
    }
    if (!attr.fvlist || !attr.fldlist) { // set_params makes them
        ERR_INVARIANT(MOD_XEC, "sort::execute", "parameters not set");
        return ST_OK;
    }
    status_t st = ST_OK;
    rec->segid = 0;
    bool filled_now = false;
    if (!rec->filled || attr.refill) {
        if ((st = xec_ttbl_space(rec)) != ST_OK || (st = fill(*this, ctx, rec)) != ST_OK)
            return st;
        filled_now = true;
    }
    if ((*flag || filled_now || !rec->scanhdl) && (st = open_scan(*this, rec)) != ST_OK)
        return st;
    st = rec->scanhdl->tpl_scan_fetch(attr.fvlist, rec->cur_tid);
    if (st == SM_END_OF_SCAN)
        return ST_OK;
    if (st != ST_OK)
        return Xec_err(st);
    if ((st = xec_restore_rowids(tidtbls(*this), ctx, this, rec, attr.ttblno)) != ST_OK)
        return st;
    row = 1;
    return ST_OK;
}

void qt_sort_t::xec_resetscans(qexpinfo_t *ctx) {
    tblinfo_t *rec = xec_in_use(attr.ttbl);
    if (rec && rec->filled)
        if (status_t st = xec_ttbl_drop(rec); st != ST_OK) {
            Xec_err(st);
            return;
        }
    if (rec)
        drop(rec->rsshdl);
    qtree_t::xec_resetscans(ctx);
}

status_t qt_sort_t::xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) {
    if (status_t st = qtree_t::xec_setidxvals(ctx, keys); st != ST_OK)
        return st;
    tblinfo_t *rec = xec_in_use(attr.ttbl);
    if (!rec || !rec->filled)
        return ST_OK;
    tid_hdl_t *tid = nullptr;
    status_t st = xec_tpl(rec);
    if (st == ST_OK && (st = xec_tid(rec->rsshdl, tid)) != ST_OK)
        err_trace(MOD_XEC, "sort_t::xec_setidxvals", "tid_hdl_ctor");
    if (st == ST_OK) {
        drop(rec->scanhdl);
        st = rec->rsshdl->tpl_scanhdl_ctor(rec->segid, rec->tblid, 0, &rec->scanhdl);
        if (st == ST_OK && !rec->scanhdl)
            st = ST_NOMEM;
    }
    while (st == ST_OK) {
        if ((st = rec->scanhdl->tpl_scan_fetch(nullptr, tid)) != ST_OK)
            break;
        if ((st = cm_hook_poll()) != ST_OK)
            break;
        st = rec->tplhdl->tpl_delete(tid);
    }
    delete tid;
    if (st == SM_END_OF_SCAN)
        st = ST_OK;
    if (st == ST_OK)
        attr.refill = 1;
    return st;
}

status_t qt_sort_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    if (!left)
        err_trace(MOD_XEC, "sort::xec_describe_param", "no child");
    for (etree_t *x : outputs(*this, ctx))
        if (status_t st = x ? x->xec_describe_param(ctx, out, lq(), rec) : status_t(ST_OK); st != ST_OK)
            return st;
    return qtree_t::xec_describe_param(ctx, out, rec);
}

status_t qt_sort_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::xec_init_rsshdls(ctx); st != ST_OK)
        return st;
    for (etree_t *x : outputs(*this, ctx))
        if (status_t st = x ? x->xec_init_rsshdls(ctx) : status_t(ST_OK); st != ST_OK)
            return st;
    return ST_OK;
}

status_t qt_sort_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::xec_clear_rsshdls(ctx); st != ST_OK)
        return st;
    if (tblinfo_t *rec = xec_in_use(attr.ttbl)) {
        drop(rec->tplhdl);
        drop(rec->scanhdl);
        drop(rec->rsshdl);
        drop(rec->cur_tid);
        drop(rec->null_tid);
        drop(rec->saved_tid);
    }
    for (etree_t *x : outputs(*this, ctx))
        if (status_t st = x ? x->xec_clear_rsshdls(ctx) : status_t(ST_OK); st != ST_OK)
            return st;
    return ST_OK;
}
