// Dynamic index node: the inner side of an augmented nested-loop join. Its first execution runs
// the child once into a temporary table and builds an index on the join's key columns over it;
// from then on each outer row is answered by the node's index scan (its table-scan part,
// tbl.cpp and ixscan.cpp) positioned on the outer row's key values. One table and one index
// serve every outer row.
//
//   xec_didx_desc                  the dynamic index's description from the key list
//   qt_didx_t::init                the child, the table record, row-id tables, field references
//   qt_didx_t::set_params          field-value and column lists, value buffers, the index's key
//                                  columns and the values of the index scan's key predicate
//   qt_didx_t::clr_params          the scan part, the expressions, the field lists
//   qt_didx_t::execute             builds table and index when needed, then the next match
//   qt_didx_t::xec_setidxvals      the key values of the next probe, kept until the index exists;
//                                  then into the key slots, or the probe operands (ix_probe)
//   qt_didx_t::xec_resetscans      restarts the probe; the child, the table, the index and the
//                                  index scan (positioned anew by the next opening) stay
//   qt_didx_t::xec_describe_param  the outputs' parameters, then the child's
//   qt_didx_t::xec_init_rsshdls, xec_clear_rsshdls   the second drops the index and the table
//   qt_didx_t::get_cursor_stab, xec_get_tplhdl, scan_unlock_row, scan_demote_rowlock
//
// Columns of the table: the key columns are fields 0 .. k-1 in key order, the other output
// columns follow in target order (as the sort's). The output expressions' value objects are the
// buffers of both insert and probe.
//
// Beyond the plain reading of the rules: the values given to xec_setidxvals become the values of
// the probe operands (the right operands of the scan's key predicate), from which every opening
// of the index scan takes its keys; the value buffers of the table record are kept by field
// number, as the temporary table's column references read them; clr_params keeps the key list
// and the index description, so that a statement bound again runs on them; a build that failed
// half-way drops its table before the next one; every build reads the child from its first row;
// releasing the handles drops the table with its index, so that no temporary table outlives the
// statement's run.
#include "engine/exec/didx.h"

#include "engine/dict/ddm.h"
#include "engine/exec/expr.h"
#include "engine/exec/ixscan.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int KIND_TEMP = 5, KIND_TEMP_OTHER = 6;

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

std::vector<ke_item_t *> key_elements(const qt_didx_t &n) { return xec_items<ke_item_t>(n.keylist); }

std::vector<etree_t *> outputs(qt_didx_t &n, qexpinfo_t *ctx) { return xec_list_exprs(ctx, n.pelist, "didx::outputs"); }
std::vector<etree_t *> field_refs(qt_didx_t &n, qexpinfo_t *ctx) {
    return xec_list_exprs(ctx, n.fldids, "didx::fldids");
}

std::vector<int> field_numbers(const qt_didx_t &n, int ncols) {
    std::vector<int> keys;
    for (ke_item_t *e : key_elements(n))
        keys.push_back(e->pos);
    return xec_ttbl_fields(keys, ncols);
}

// The index scan's key predicate: column references of the table (left) and probe operands.
etree_t *key_predicate(const qt_didx_t &n) {
    pred_item_t *p = n.iscan && n.idx && n.idx->preds ? n.idx->preds->at(0) : nullptr;
    return p ? p->pred : nullptr;
}

void copy_name(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

// The value buffers of the table record, by field number: a duplicate of each output value.
status_t make_value_buffers(tblinfo_t *t, const std::vector<etree_t *> &cols, const std::vector<int> &fields) {
    if (t->val_list) {
        auto *old = static_cast<sql_vallist *>(t->val_list);
        for (int i = 0; i < old->count(); ++i)
            delete static_cast<data_t *>(old->at(i));
        vl_delete(old);
        t->val_list = nullptr;
    }
    std::vector<data_t *> by_field(cols.size(), nullptr);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const data_t *v = cols[i] ? cols[i]->get_data() : nullptr;
        data_t *copy = v ? v->data_dup(false) : nullptr;
        if (v && !copy)
            err_trace(MOD_XEC, "didx::set_params", "No mem !");
        by_field[static_cast<std::size_t>(fields[i])] = copy;
    }
    auto *list = new (on_heap) sql_vallist(cols.empty() ? 1 : static_cast<int>(cols.size()), 0);
    if (!list) {
        for (data_t *v : by_field)
            delete v;
        err_trace(MOD_XEC, "didx::set_params", "No mem !");
        return Xec_err(ST_NOMEM);
    }
    for (data_t *v : by_field)
        list->add(v);
    t->val_list = list;
    return ST_OK;
}

// The projection list of the table record: the target elements' entries by field number.
void make_projection_list(qt_didx_t &n, qexpinfo_t *ctx, tblinfo_t *t) {
    if (!n.pelist)
        return;
    const int count = n.pelist->count();
    const std::vector<int> fields = field_numbers(n, count);
    std::vector<pe_entry_t *> by_field(static_cast<std::size_t>(count), nullptr);
    int i = 0;
    pl_iter_t it(*n.pelist);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        xec_elem_expr(ctx, e);
        by_field[static_cast<std::size_t>(fields[static_cast<std::size_t>(i++)])] = e->entry;
    }
    vl_delete(t->proj_list);
    auto *list = new (on_heap) sql_vallist(count > 0 ? count : 1, 0);
    if (!list)
        err_trace(MOD_XEC, "didx::init", "No mem !");
    for (pe_entry_t *e : by_field)
        if (list)
            list->add(e);
    t->proj_list = list;
}

// Key slot k of the index description: the field descriptor of the key's column reference.
void describe_keys(qt_didx_t &n, qexpinfo_t *ctx) {
    const std::vector<etree_t *> refs = field_refs(n, ctx);
    int k = 0;
    for (ke_item_t *e : key_elements(n)) {
        etree_t *ref = e->pos >= 0 && e->pos < static_cast<int>(refs.size()) ? refs[static_cast<std::size_t>(e->pos)]
                                                                             : nullptr;
        fldinfo_t *f = ref ? ref->get_fld() : nullptr;
        if (!f || !n.didx || !n.didx->keycols || k >= n.didx->nkeys) {
            err_trace(MOD_XEC, "didx::set_params", "no key column");
            ++k;
            continue;
        }
        n.didx->keycols[k] = static_cast<std::int16_t>(f->colid.value());
        n.didx->keywidth[k] = f->width;
        n.didx->keypos[k] = static_cast<std::int16_t>(k);
        n.didx->keytype[k] = data_get_typeid(f->tyname);
        ++k;
    }
}

// The index scan's key predicate compares the table's key columns with probe operands: each
// column reference takes a duplicate of the child column its key holds, and so does a constant
// probe operand that has no value yet.
status_t bind_key_predicate(qt_didx_t &n, qexpinfo_t *ctx) {
    etree_t *pred = key_predicate(n);
    if (!pred) {
        ERR_INVARIANT(MOD_XEC, "didx::set_params", "didx without idxinfo");
        return ST_OK;
    }
    const std::vector<ke_item_t *> keys = key_elements(n);
    const bool trace = xec_tracing();
    for (etree_t *col = pred->le(), *probe = pred->re(); col; col = col->next, probe = probe ? probe->next : nullptr) {
        fldinfo_t *f = col->get_fld();
        const int j = f ? f->colid.value() : -1;
        if (j < 0 || j >= static_cast<int>(keys.size())) {
            err_trace(MOD_XEC, "didx::set_params", "key column out of the key list");
            continue;
        }
        const int p = keys[static_cast<std::size_t>(j)]->pos;
        const data_t *v = n.lq()->get_peval(ctx, p);
        if (!v) {
            err_trace(MOD_XEC, "didx::set_params", "no key value");
            continue;
        }
        data_t *copy = v->data_dup(false);
        if (!copy)
            return Xec_err(ST_NOMEM);
        xec_release_value(col->value);
        col->value = copy;
        data_get_typename(v->type(), f->tyname, sizeof f->tyname);
        if (probe && probe->psr_nodetype() == ET_CONST && !probe->value && !(probe->value = v->data_dup(false)))
            return Xec_err(ST_NOMEM);
        if (trace)
            elog_tracef("pred on  pexpr %d, fldid %d ,data_type %s\n", p, j, f->tyname);
    }
    return ST_OK;
}

// Writes the probe values into the probe operands of the key predicate, in chain order.
status_t set_probe(qt_didx_t &n, const fldl_val_t *keys) {
    pred_item_t *p = n.iscan && n.idx && n.idx->preds ? n.idx->preds->at(0) : nullptr;
    etree_t *pred = p ? p->pred : nullptr;
    etree_t *probe = pred ? pred->re() : nullptr;
    for (int i = 0; keys && i < keys->count() && probe; ++i, probe = probe->next) {
        const data_t *v = keys->item(i)->value;
        if (!v || !probe->value)
            continue;
        if (status_t st = ix_key_assign(*probe->value, *v, p->op, i); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

void drop_pending(qt_didx_t &n) {
    vl_delete(n.pending_vals);
    n.pending_vals = nullptr;
}

struct keys_t {
    keydesc_t desc;
    fldl_val_t values;
    keys_t(int n, char kind) : desc(n > 0 ? n : 1, kind, 0, 3), values(n > 0 ? n : 1, 3) {}
};

status_t build_keys(qt_didx_t &n, qexpinfo_t *ctx, keys_t &keys) {
    const std::vector<etree_t *> cols = outputs(n, ctx);
    int k = 0;
    for (ke_item_t *e : key_elements(n)) {
        const data_t *v = e->pos >= 0 && e->pos < static_cast<int>(cols.size()) &&
                                  cols[static_cast<std::size_t>(e->pos)]
                              ? cols[static_cast<std::size_t>(e->pos)]->get_data()
                              : nullptr;
        if (!v) {
            err_trace(MOD_XEC, "didx::execute", "no key value");
            return Xec_err(ST_BAD_ARGS);
        }
        status_t st = keys.desc.kd_add_key(k, v->data_max_hostsize(), k, v->type(), e->order);
        if (st == ST_OK)
            st = keys.values.fv_add_val(k, const_cast<data_t *>(v), 0);
        if (st != ST_OK)
            return Xec_err(st);
        ++k;
    }
    return ST_OK;
}

void describe_index(const qt_didx_t &n, const tblinfo_t *rec, idxdesc_t &d) {
    d = idxdesc_t{};
    copy_name(d.idxowner, rec->owner);
    std::snprintf(d.idxname, sizeof d.idxname, "DIDX%s", rec->tblname + 4);
    copy_name(d.tblname, rec->tblname);
    copy_name(d.tblowner, rec->owner);
    d.idxid = static_cast<std::int16_t>(rec->tblid.value());
    d.nkeys = static_cast<std::int16_t>(n.didx ? n.didx->nkeys : 0);
    d.unique = n.didx && (n.didx->type[0] == 'U' || n.didx->type[0] == 'u') ? 1 : 0;
    d.method = static_cast<char>(n.idxkind);
}

// Runs the child to its end into the table; the index follows each row when it exists.
status_t fill(qt_didx_t &n, qexpinfo_t *ctx, tblinfo_t *rec, idx_hdl_t *index, const keys_t &keys) {
    const std::vector<etree_t *> cols = outputs(n, ctx);
    const bool trace = xec_tracing();
    for (;;) {
        std::uint8_t row = 0;
        if (status_t st = n.lq()->execute(ctx, row); st != ST_OK)
            return Xec_err(st);
        if (!row)
            return ST_OK;
        if (trace)
            n.lq()->print_tuple(ctx);
        for (etree_t *x : cols) {
            int truth = TV_TRUE;
            if (x)
                if (status_t st = x->execute(ctx, truth); st != ST_OK)
                    return st;
        }
        if (status_t st = rec->tplhdl->tpl_insert(n.fvlist, rec->null_tid, rec->cur_tid); st != ST_OK)
            return Xec_err(st);
        if (index)
            if (status_t st = index->ix_insert(&keys.values, rec->cur_tid); st != ST_OK)
                return Xec_err(st);
    }
}

// The scan part reads the new index: its identity, then its own initialisation.
status_t open_scan_part(qt_didx_t &n, qexpinfo_t *ctx, tblinfo_t *rec, const idxdesc_t &d, std::int16_t index_id) {
    if (!n.idx) {
        err_trace(MOD_XEC, "didx::execute", "didx without idxinfo");
        return Xec_err(ST_BAD_ARGS);
    }
    for (idxinfo_t *x : {n.idx, n.didx}) {
        if (!x)
            continue;
        copy_name(x->owner, d.idxowner);
        copy_name(x->name, d.idxname);
        x->segid = 0;
        x->idxid[0] = rec->tblid;
        x->idxid[1] = rssid_t(index_id);
    }
    n.idx->type[0] = d.unique ? 'U' : 'D';
    n.idx->type[1] = '\0';
    status_t st = n.qt_tbl_t::init(ctx);
    if (st == ST_OK) {
        n.tbl = rec;
        st = n.xec_registerflds(n.fvlist);
    }
    if (st == ST_OK)
        st = n.qt_tbl_t::set_params(0, ctx, nullptr);
    if (st == ST_OK)
        st = n.qt_tbl_t::xec_init_rsshdls(ctx);
    if (st == ST_OK && n.pending_vals) {
        st = set_probe(n, n.pending_vals);
        if (st == ST_OK)
            st = n.setidxvals(ctx);
        drop_pending(n);
    }
    return st == ST_OK ? st : Xec_err(st);
}

status_t build(qt_didx_t &n, qexpinfo_t *ctx, tblinfo_t *rec) {
    keys_t keys(n.keylist ? n.keylist->count() : 0, static_cast<char>(n.idxkind));
    if (status_t st = build_keys(n, ctx, keys); st != ST_OK)
        return st;
    if (status_t st = xec_ttbl_create(rec, n.tkind == 0 ? KIND_TEMP : KIND_TEMP_OTHER, n.fldlist, &keys.desc, nullptr);
        st != ST_OK)
        return st;
    // The index-limit check of CREATE INDEX (chk_idxlmts) is not run: it counts the table's
    // sysindexes rows, and a temporary table's index is not in the catalog, so it would always
    // pass. The index is kept up to date while filling only where the storage layer asks for it.
    const bool maintained = sm_query_flag(rec->rsshdl, 'B', 1);
    idxdesc_t d;
    describe_index(n, rec, d);
    std::int16_t index_id = 0;
    idx_hdl_t *index = nullptr;
    if (maintained) {
        status_t st = rec->rsshdl->create_index(rssid_t(0), rec->tblid, &keys.desc, &d, &index_id);
        if (st == ST_OK)
            st = rec->rsshdl->idx_hdl_ctor(0, rec->tblid, index_id, 0, &index);
        if (st != ST_OK)
            return Xec_err(st);
        if (index)
            index->ix_set_options(0);
    }
    n.lq()->xec_resetscans(ctx); // a build after an earlier one reads the child from its start
    status_t st = fill(n, ctx, rec, index, keys);
    delete index;
    if (st != ST_OK)
        return st;
    if (!maintained && (st = rec->rsshdl->create_index(rssid_t(0), rec->tblid, &keys.desc, &d, &index_id)) != ST_OK)
        return Xec_err(st);
    drop(rec->scanhdl);
    if (n.idx)
        drop(n.idx->scanhdl); // a scan of an earlier build's table
    if ((st = open_scan_part(n, ctx, rec, d, index_id)) != ST_OK)
        return st;
    rec->filled = 1;
    n.built = 1;
    return ST_OK;
}

} // namespace

idxinfo_t *xec_didx_desc(const qt_didx_t &n) {
    const std::vector<ke_item_t *> keys = key_elements(n);
    auto *x = new (on_heap) idxinfo_t(on_heap);
    if (!x) {
        err_trace(MOD_XEC, "didx::didx", "No mem !");
        return nullptr;
    }
    status_t st = ST_OK;
    x->idx_alloc(st, keys.empty() ? 1 : static_cast<int>(keys.size()));
    x->type[0] = n.b1 ? static_cast<char>(n.b1) : 'D';
    x->order[0] = keys.empty() || keys[0]->order == 0 ? 'A' : 'D';
    x->order[1] = '\0';
    x->method[0] = static_cast<char>(n.idxkind);
    x->tblno = n.ttblno;
    x->nkeys = static_cast<std::int16_t>(keys.size());
    x->multicol = keys.size() > 1 ? 1 : 0;
    for (int k = 0; x->keycols && x->keypos && k < x->nkeys; ++k)
        x->keycols[k] = x->keypos[k] = static_cast<std::int16_t>(k); // the keys are fields 0 .. k-1
    return x;
}

status_t qt_didx_t::init(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    built = 0;
    if (!didx)
        didx = xec_didx_desc(*this);
    ttbl = ctx ? ctx->table(ttblno) : nullptr;
    if (!ttbl || !left) {
        ERR_INVARIANT(MOD_XEC, "didx::init", "no child or table record");
        return ST_OK;
    }
    const std::vector<etree_t *> cols = outputs(*this, ctx);
    for (etree_t *x : cols)
        if (x)
            x->init(ctx, lq());
    hm_free(tidtbls);
    tidtbls = xec_rowid_tables(ctx, cols, lq(), "didx::init");
    make_projection_list(*this, ctx, ttbl);
    for (etree_t *x : field_refs(*this, ctx))
        if (x)
            x->init(ctx, lq());
    return ST_OK;
}

status_t qt_didx_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    if (status_t st = qtree_t::set_params(mode, ctx, in); st != ST_OK)
        return st;
    if (!left || !ttbl) {
        ERR_INVARIANT(MOD_XEC, "didx::set_params", "no child or table record");
        return ST_OK;
    }
    const std::vector<etree_t *> cols = outputs(*this, ctx);
    const std::vector<int> fields = field_numbers(*this, static_cast<int>(cols.size()));
    if (status_t st = xec_ttbl_bind(this, ctx, mode, in, cols, fields, fvlist, fldlist, "didx::set_params");
        st != ST_OK)
        return st;
    if (status_t st = make_value_buffers(ttbl, cols, fields); st != ST_OK)
        return st;
    for (etree_t *x : field_refs(*this, ctx))
        if (x) {
            std::uint8_t bound = 0;
            if (status_t st = x->set_params(mode, ctx, lq(), in, bound); st != ST_OK)
                return st;
        }
    describe_keys(*this, ctx);
    if (xec_tracing())
        elog_tracef("DIDX[ %d ] set params\n", id);
    return bind_key_predicate(*this, ctx);
}

bool qt_didx_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    qtree_t::clr_params(mode, ctx);
    bool answer = iscan && idx && qt_tbl_t::clr_params(mode, ctx);
    if (didx && didx->preds) {
        pl_iter_t it(*didx->preds);
        while (auto *p = static_cast<pred_item_t *>(it.next()))
            if (p->pred)
                p->pred->clr_params(mode, ctx, nullptr);
    }
    for (etree_t *x : outputs(*this, ctx))
        if (x)
            answer = x->clr_params(mode, ctx, lq()) || answer;
    if (ttbl && ttbl->val_list) {
        auto *vals = static_cast<sql_vallist *>(ttbl->val_list);
        for (int i = 0; i < vals->count(); ++i)
            delete static_cast<data_t *>(vals->at(i));
        vl_delete(vals);
        ttbl->val_list = nullptr;
    }
    for (etree_t *x : field_refs(*this, ctx))
        if (x)
            answer = x->clr_params(mode, ctx, lq()) || answer;
    vl_delete(fvlist);
    fvlist = nullptr;
    vl_delete(fldlist);
    fldlist = nullptr;
    // A new binding may give the child other rows: the next execute builds again.
    if (tblinfo_t *rec = xec_in_use(ttbl); rec && xec_ttbl_drop(rec) != ST_OK)
        err_trace(MOD_XEC, "didx::clr_params", "tpl_drop_table");
    if (idx)
        drop(idx->scanhdl); // it holds the dropped table
    built = 0;
    return answer;
}

status_t qt_didx_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    tblinfo_t *rec = xec_in_use(ttbl);
    if (!left || !rec || !flag) {
        ERR_INVARIANT(MOD_XEC, "didx::execute", "no child or table record");
        return ST_OK;
    }
    if (!fvlist || !fldlist) { // set_params makes them
        ERR_INVARIANT(MOD_XEC, "didx::execute", "parameters not set");
        return ST_OK;
    }
    status_t st = ST_OK;
    rec->segid = 0;
    if (!rec->filled || !built) { // only a build asks for the temporary table space
        if ((st = xec_ttbl_space(rec)) != ST_OK || (st = build(*this, ctx, rec)) != ST_OK)
            return st;
    }
    if ((st = qt_tbl_t::execute(ctx, row)) != ST_OK)
        return Xec_err(st);
    if (!row)
        return ST_OK;
    if (xec_tracing())
        print_tuple(ctx);
    return xec_restore_rowids(static_cast<std::int16_t *>(tidtbls), ctx, this, rec, ttblno);
}

status_t qt_didx_t::xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) {
    if (!built) {
        drop_pending(*this);
        const int n = keys ? keys->count() : 0;
        if (!(pending_vals = new (on_heap) fldl_val_t(n > 0 ? n : 1, 0, 2)))
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < n; ++i)
            if (status_t st = pending_vals->fv_add_val(i, keys->item(i)->value, 1); st != ST_OK)
                return Xec_err(st);
        return ST_OK;
    }
    if (status_t st = ST_OK; keys && ix_probe(*this, *keys, st))
        return st == ST_OK ? st : Xec_err(st);
    ix_unprobe(*this);
    if (status_t st = set_probe(*this, keys); st != ST_OK)
        return st;
    // An opening comes next when the scan was restarted: it fills the key slots itself.
    return flag && *flag == 1 ? status_t(ST_OK) : setidxvals(ctx);
}

// The index scan's handle stays: the next opening positions it on the new key values.
void qt_didx_t::xec_resetscans(qexpinfo_t *) {
    tblinfo_t *rec = xec_in_use(ttbl);
    if (!built || !rec || !rec->filled)
        return;
    opened = -1;
    if (flag)
        *flag = 1;
}

status_t qt_didx_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    for (etree_t *x : outputs(*this, ctx))
        if (status_t st = x ? x->xec_describe_param(ctx, out, lq(), rec) : status_t(ST_OK); st != ST_OK)
            return st;
    return qtree_t::xec_describe_param(ctx, out, rec);
}

status_t qt_didx_t::xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl) { return qt_tbl_t::xec_get_tplhdl(ctx, hdl); }

status_t qt_didx_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::xec_init_rsshdls(ctx); st != ST_OK)
        return st;
    for (const std::vector<etree_t *> &list : {outputs(*this, ctx), field_refs(*this, ctx)})
        for (etree_t *x : list)
            if (status_t st = x ? x->xec_init_rsshdls(ctx) : status_t(ST_OK); st != ST_OK)
                return st;
    return ST_OK;
}

status_t qt_didx_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t first = qtree_t::xec_clear_rsshdls(ctx);
    tblinfo_t *rec = xec_in_use(ttbl);
    if (built && iscan && idx)
        if (status_t st = qt_tbl_t::xec_clear_rsshdls(ctx); first == ST_OK)
            first = st;
    if (idx)
        drop(idx->scanhdl); // kept across probes, also when no build finished
    if (rec) {
        drop(rec->tplhdl);
        if (status_t st = xec_ttbl_drop(rec); st != ST_OK && first == ST_OK)
            first = Xec_err(st);
        built = 0;
        drop(rec->scanhdl);
        drop(rec->rsshdl);
        drop(rec->cur_tid);
        drop(rec->null_tid);
        drop(rec->saved_tid);
    }
    for (const std::vector<etree_t *> &list : {outputs(*this, ctx), field_refs(*this, ctx)})
        for (etree_t *x : list)
            if (status_t st = x ? x->xec_clear_rsshdls(ctx) : status_t(ST_OK); st != ST_OK && first == ST_OK)
                first = st;
    if (didx && didx->preds) {
        pl_iter_t it(*didx->preds);
        while (auto *p = static_cast<pred_item_t *>(it.next()))
            if (status_t st = p->pred ? p->pred->xec_clear_rsshdls(ctx) : status_t(ST_OK);
                st != ST_OK && first == ST_OK)
                first = st;
    }
    return first;
}

bool qt_didx_t::get_cursor_stab(qexpinfo_t *ctx) { return left && lq()->get_cursor_stab(ctx); }

status_t qt_didx_t::scan_unlock_row() { return built ? qt_tbl_t::scan_unlock_row() : status_t(ST_OK); }

status_t qt_didx_t::scan_demote_rowlock(int mode) {
    return built ? qt_tbl_t::scan_demote_rowlock(mode) : status_t(ST_OK);
}
