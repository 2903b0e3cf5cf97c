// What the executor's query-tree nodes and statements share: the tables' storage handles, row
// locks, element values, temporary tables and sort lists.
#include "engine/exec/xec_node.h"

#include "engine/dict/ddm.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/tree.h"
#include "engine/exec/expr.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstdio>

status_t xec_rss(tblinfo_t *t) {
    if (t->rsshdl)
        return ST_OK;
    status_t st = rss_hdl_ctor(sm_current(), t->context, &t->rsshdl);
    if (st == ST_OK && !t->rsshdl)
        st = ST_NOMEM;
    return st;
}

status_t xec_make_tpl(tblinfo_t *t) {
    status_t st = xec_rss(t);
    if (st == ST_OK)
        st = t->rsshdl->tpl_hdl_ctor(t->segid, t->rt_tblid >= 0 ? rssid_t(t->rt_tblid) : t->tblid, &t->tplhdl);
    if (st == ST_OK && !t->tplhdl)
        st = SM_NO_TABLE;
    return st;
}

status_t xec_make_tid(rss_hdl_t *rss, tid_hdl_t *&tid) {
    if (!rss)
        return ST_NOMEM;
    status_t st = rss->tid_hdl_ctor(&tid);
    if (st == ST_OK && !tid)
        st = ST_NOMEM;
    return st;
}

bool xec_lock_rows(const tblinfo_t *t) {
    const xec_env_t *env = xec_curr_env();
    if (!env)
        return false;
    if (env->forupdt == 1 || env->kind == XEC_DELETE)
        return true;
    if (env->kind != XEC_UPDATE)
        return false;
    for (int hops = 0; t && hops < 256; t = t->origin, ++hops)
        if (t->tblno == 0)
            return true;
    return false;
}

etree_t *xec_elem_expr(qexpinfo_t *ctx, pe_item_t *e) {
    if (!e)
        return nullptr;
    if (!e->entry && ctx)
        e->entry = ctx->entry(e->penum);
    return e->entry ? e->entry->expr : nullptr;
}

std::vector<etree_t *> xec_list_exprs(qexpinfo_t *ctx, sql_pelist *list, const char *tag) {
    std::vector<etree_t *> out;
    if (!list)
        return out;
    pl_iter_t it(*list);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = xec_elem_expr(ctx, e);
        if (!x)
            err_trace(MOD_XEC, tag, "no projection element");
        out.push_back(x);
    }
    return out;
}

data_t *xec_column_value(etree_t *colref) {
    fldinfo_t *f = colref ? colref->get_fld() : nullptr;
    if (!colref || !colref->is_col_ref() || !f)
        return nullptr;
    if (!colref->value) {
        dtype_id type = f->colid.value() == XEC_ROWID_COLUMN ? DT_ROWID : data_get_typeid(f->tyname);
        if (type >= 0)
            colref->value = xec_new_value(type, f->width, f->scale, "fldref value");
    }
    return colref->value;
}

status_t xec_temp_space(tblinfo_t *t) {
    sm_hdl_t *sm = sm_current();
    int context = 0;
    status_t st = sm ? sm->sm_get_id("temp", &context) : status_t(ST_OK);
    if (st == ST_OK)
        t->context = context;
    return st;
}

void xec_temp_name(char *name) {
    static unsigned counter = 0;
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    unsigned n = counter++;
    char tail[7];
    for (int i = 5; i >= 0; --i, n /= 36)
        tail[i] = digits[n % 36];
    tail[6] = '\0';
    std::snprintf(name, DDM_NAME, "TEMP%s", tail);
}

xec_sortlists_t::xec_sortlists_t()
    : cols(numlist_new()), dirs(numlist_new()), tblnos(numlist_new()), colids(numlist_new()) {}

xec_sortlists_t::~xec_sortlists_t() {
    for (ptr_list_t *l : {cols, dirs, tblnos, colids}) {
        if (!l)
            continue;
        l->free_nodes_hm();
        hm_free(l);
    }
}

tblinfo_t *xec_in_use(tblinfo_t *t) {
    if (t && t->shares)
        t = t->shares;
    if (t && t->keepseg && t->segcopy)
        t = static_cast<tblinfo_t *>(t->segcopy);
    return t;
}

std::vector<int> xec_ttbl_fields(const std::vector<int> &keys, int ncols) {
    std::vector<int> fields(static_cast<std::size_t>(ncols > 0 ? ncols : 0), -1);
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const int i = keys[k];
        if (i >= 0 && i < ncols && fields[static_cast<std::size_t>(i)] < 0)
            fields[static_cast<std::size_t>(i)] = static_cast<int>(k);
    }
    int next = static_cast<int>(keys.size());
    for (int &f : fields)
        if (f < 0)
            f = next++;
    return fields;
}

fld_list_t *xec_ttbl_columns(const fldl_val_t *fvlist, const char *tag) {
    auto *list = new (on_heap) fld_list_t(fvlist ? fvlist->count() : 0, 0, 2);
    if (!list) {
        err_trace(MOD_XEC, tag, "No mem !");
        return nullptr;
    }
    for (int i = 0; fvlist && i < fvlist->count(); ++i) {
        const fv_item_t *it = fvlist->item(i);
        const data_t *v = it->value;
        const bool text = v->type() == DT_VARCHAR || v->type() == DT_CHAR;
        list->fl_add_fld(it->fv_field, v->data_max_hostsize() - (text ? 1 : 0), v->type(), v->precision(), v->scale());
    }
    return list;
}

status_t xec_ttbl_space(tblinfo_t *rec) {
    std::uint16_t tsid = 0;
    status_t st = ST_OK;
    ddm_get_tmp_tsid(st, tsid);
    if (st != ST_OK)
        return Xec_err(st);
    rec->tsid = tsid;
    return ST_OK;
}

status_t xec_ttbl_bind(qtree_t *node, qexpinfo_t *ctx, std::uint8_t mode, SQLDA *in, const std::vector<etree_t *> &cols,
                       const std::vector<int> &fields, fldl_val_t *&fvlist, fld_list_t *&fldlist, const char *tag) {
    const bool made = !fvlist;
    if (made && !(fvlist = new (on_heap) fldl_val_t(static_cast<int>(cols.size()), 0, 2))) {
        err_trace(MOD_XEC, tag, "No mem !");
        return Xec_err(ST_NOMEM);
    }
    for (std::size_t i = 0; i < cols.size(); ++i) {
        etree_t *x = cols[i];
        if (!x)
            continue;
        std::uint8_t bound = 0;
        if (status_t st = x->set_params(mode, ctx, node->lq(), in, bound); st != ST_OK)
            return st;
        if (!x->get_data())
            err_trace(MOD_XEC, tag, "no value");
        else if (made)
            fvlist->fv_add_val(fields[i], x->get_data(), 0);
    }
    if (!fldlist && !(fldlist = xec_ttbl_columns(fvlist, tag)))
        return Xec_err(ST_NOMEM);
    return ST_OK;
}

status_t xec_ttbl_sources(const fldl_val_t *fvlist, const std::vector<etree_t *> &cols, fldl_val_t &from,
                          std::vector<etree_t *> &computed) {
    std::vector<data_t *> read(cols.size(), nullptr);
    for (std::size_t i = 0; i < cols.size(); ++i)
        if (const data_t *v = xec_value_in_place(cols[i]))
            read[i] = const_cast<data_t *>(v);
        else if (cols[i])
            computed.push_back(cols[i]);
    for (int k = 0; fvlist && k < fvlist->count(); ++k) {
        const fv_item_t *it = fvlist->item(k);
        data_t *v = it->value;
        for (std::size_t i = 0; i < cols.size(); ++i)
            if (read[i] && cols[i]->get_data() == it->value) {
                v = read[i];
                break;
            }
        if (status_t st = from.fv_add_val(it->fv_field, v, 0); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

std::int16_t *xec_rowid_tables(qexpinfo_t *ctx, const std::vector<etree_t *> &outputs, qtree_t *child,
                               const char *tag) {
    auto *block = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t) * (outputs.size() + 1)));
    if (!block) {
        err_trace(MOD_XEC, tag, "No mem !");
        return nullptr;
    }
    block[0] = static_cast<std::int16_t>(outputs.size());
    bool some = false;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        etree_t *x = outputs[i];
        block[i + 1] = static_cast<std::int16_t>(x ? x->tid_tblnum(ctx, child) : -1);
        some = some || block[i + 1] >= 0;
    }
    if (!some) {
        hm_free(block);
        return nullptr;
    }
    return block;
}

status_t xec_restore_rowids(const std::int16_t *tables, qexpinfo_t *ctx, qtree_t *node, tblinfo_t *rec, int ttblno) {
    if (!ctx || !ctx->tids)
        return ST_OK;
    for (int i = 0; tables && i < tables[0]; ++i) {
        const int n = tables[i + 1];
        data_t *v = n >= 0 && ctx->tids[n] ? node->get_peval(ctx, i) : nullptr;
        if (!v)
            continue;
        if (status_t st = v->get_tid(ctx->tids[n]); st != ST_OK)
            return Xec_err(st);
    }
    if (ctx->tids[ttblno] && rec->cur_tid)
        ctx->tids[ttblno]->copy(*rec->cur_tid);
    return ST_OK;
}

status_t xec_ttbl_drop(tblinfo_t *rec) {
    status_t st = ST_OK;
    if (rec->created && (st = xec_rss(rec)) == ST_OK)
        st = rec->rsshdl->tpl_drop_table(rssid_t(rec->segid), rec->tblid);
    rec->created = rec->filled = 0;
    delete rec->tplhdl;
    delete rec->scanhdl;
    rec->tplhdl = nullptr;
    rec->scanhdl = nullptr;
    return st;
}

status_t xec_ttbl_create(tblinfo_t *rec, int kind, const fld_list_t *columns, const keydesc_t *keys,
                         const fldl_val_t *key_values) {
    status_t st = xec_ttbl_drop(rec);
    if (st == ST_OK) {
        xec_temp_name(rec->tblname);
        st = xec_temp_space(rec);
    }
    if (st == ST_OK)
        st = xec_rss(rec);
    if (st == ST_OK)
        st = rec->rsshdl->tpl_add_table(rssid_t(rec->tsid), 0, kind, columns, rec->tblname, 0, &rec->tblid, keys,
                                        key_values, 0);
    if (st != ST_OK)
        return Xec_err(st);
    rec->created = 1;
    rec->rt_tblid = static_cast<std::int16_t>(rec->tblid.value());
    if ((st = xec_tpl(rec)) == ST_OK && (st = xec_tid(rec->rsshdl, rec->cur_tid)) == ST_OK)
        st = xec_tid(rec->rsshdl, rec->null_tid);
    return st;
}
