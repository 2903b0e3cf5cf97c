// The catalog rows of created and dropped tables and views, written and deleted through the
// dictionary's catalog statements.
#include "engine/dict/ops/tblcat.h"

#include "engine/dict/ops/ddl.h"
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/values/factory.h"

#include <cstdio>
#include <cstring>

namespace {

char flag_text(char flag) { return flag == 'Y' ? 'Y' : 'N'; }

void one_char(cat_vars_t &in, char c) {
    const char text[2] = {c, '\0'};
    in.in_text(text, 2);
}

} // namespace

bool xec_dflt_text(std::int32_t kind, const char *literal, char *out, bool &null) {
    null = false;
    out[0] = '\0';
    switch (kind) {
    case 1: {
        const std::size_t n = literal ? std::strlen(literal) : 0;
        if (n > XEC_DFLT_LITERAL)
            return false;
        std::snprintf(out, XEC_DFLT_TEXT, "\"%s\"", literal ? literal : "");
        return true;
    }
    case 2: std::snprintf(out, XEC_DFLT_TEXT, "user"); return true;
    case 4: std::snprintf(out, XEC_DFLT_TEXT, "sysdate"); return true;
    case 5: std::snprintf(out, XEC_DFLT_TEXT, "systime"); return true;
    case 6: std::snprintf(out, XEC_DFLT_TEXT, "systimestamp"); return true;
    case 7: std::snprintf(out, XEC_DFLT_TEXT, "uid"); return true;
    default: null = true; return true;
    }
}

status_t xec_put_systables(const xec_tblrow_t &r) {
    cat_vars_t in;
    in.in_int(r.id).in_text(r.tblname).in_text(r.creator).in_text(r.owner).in_text(r.type, 2);
    in.in_int(r.freepct).in_int(r.tsid);
    for (char f : {r.has_pcnstrs, r.has_fcnstrs, r.has_ccnstrs, r.has_ucnstrs})
        one_char(in, flag_text(f));
    one_char(in, r.tbl_status);
    in.in_int(r.rssid);
    return cat_execute(cat_stmt(1002), &in);
}

status_t xec_put_syscolns(const char *owner, const char *tblname, const sql_fdeflist_t *cols) {
    status_t st = ST_OK;
    if (!cols)
        return st;
    pl_iter_t it(*cols);
    while (auto *c = static_cast<const sql_fdef_t *>(it.next())) {
        char dflt[XEC_DFLT_TEXT];
        bool null = false;
        if (!xec_dflt_text(c->dkind, c->dflt, dflt, null))
            return ST_OVERFLOW;
        cat_vars_t in;
        in.in_int(static_cast<std::uint16_t>(c->colno)).in_text(c->name).in_text(tblname).in_text(owner);
        in.in_text(c->tyname, 10).in_int(c->size >> 8).in_int(c->size & 0xff);
        in.in_text(c->notnull == 1 ? "N" : "Y", 2);
        if (null)
            in.in_null(1, XEC_DFLT_TEXT);
        else
            in.in_text(dflt, XEC_DFLT_TEXT);
        if ((st = cat_execute(cat_stmt(1003), &in)) != ST_OK)
            return st;
    }
    return st;
}

// The constraint rows by the descriptor's flags, stopping at the first failure.
static status_t drop_constraint_rows(const char *owner, const char *tblname, const tblinfo_t &t) {
    const bool p = t.has_pcnstrs == 'Y', u = t.has_ucnstrs == 'Y', f = t.has_fcnstrs == 'Y', c = t.has_ccnstrs == 'Y';
    status_t st = ST_OK;
    if (p || u || f || c)
        ddm_del_tblcnstrs(st, owner, tblname);
    if (st == ST_OK && (p || u || f))
        ddm_del_keycols(st, owner, tblname);
    if (st == ST_OK && f) {
        if (t.tbl_status == 'N')
            ddm_del_refkeys(st, owner, tblname);
        if (st == ST_OK)
            ddm_del_refcnstrs(st, owner, tblname);
    }
    if (st == ST_OK && c) {
        ddm_del_chkcols(st, owner, tblname);
        if (st == ST_OK)
            ddm_del_chkcnstrs(st, owner, tblname);
    }
    return st;
}

status_t xec_dr_upd_dict(const char *owner, const char *tblname, tblinfo_t *tbl) {
    status_t st;
    if ((st = ddl_by_table(1041, owner, tblname)) != ST_OK || (st = ddl_by_table(1042, owner, tblname)) != ST_OK)
        return st;
    if ((st = ddl_by_table(1110, owner, tblname)) != ST_OK && st != ST_NODATA)
        return st;
    if ((st = drop_constraint_rows(owner, tblname, *tbl)) != ST_OK)
        return st;
    ddl_rss(*tbl, "xec_dr_upd_dict");
    if (tbl->rsshdl && sm_query_flag(tbl->rsshdl, 'B', 8)) {
        if ((st = ddl_by_table(1007, owner, tblname)) != ST_OK || (st = ddl_by_table(1008, owner, tblname)) != ST_OK)
            return st;
    }
    return ST_OK;
}

fld_list_t *xec_fdef_fields(const sql_fdeflist_t *cols, const char *tag) {
    auto *list = new (on_heap) fld_list_t(cols ? cols->count() : 0, 0, 2);
    if (!list) {
        err_trace(MOD_XEC, tag, "No mem !");
        return nullptr;
    }
    if (!cols)
        return list;
    pl_iter_t it(*cols);
    for (int i = 0; auto *c = static_cast<const sql_fdef_t *>(it.next()); ++i) {
        const int width = c->size >> 8, scale = c->size & 0xff;
        data_t *v = data_get_obj(data_get_typeid(c->tyname), c->size, 1);
        if (!v) {
            err_trace(MOD_XEC, tag, "No mem !");
            vl_delete(list);
            return nullptr;
        }
        const bool text = v->type() == DT_VARCHAR || v->type() == DT_CHAR;
        list->fl_add_fld(i, v->data_max_hostsize() - (text ? 1 : 0), v->type(), width, scale, c->notnull);
        delete v;
    }
    return list;
}

void ddl_rss(tblinfo_t &t, const char *tag) {
    if (!t.rsshdl && rss_hdl_ctor(sm_current(), t.context, &t.rsshdl) != ST_OK)
        err_trace(MOD_XEC, tag, "rss_hdl_ctor");
}

status_t ddl_lock(tblinfo_t &t, int mode, const char *tag) {
    ddl_rss(t, tag);
    if (!t.rsshdl)
        return ST_NOMEM;
    status_t st = ST_OK;
    if (!t.tplhdl && (st = t.rsshdl->tpl_hdl_ctor(t.context, t.tblid, &t.tplhdl)) != ST_OK)
        return st;
    if (t.tplhdl && (st = t.tplhdl->lock_table(mode, 0)) == ST_NOTIMPL)
        st = ST_OK;
    return st;
}

status_t ddl_by_table(int number, const char *owner, const char *tblname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    return cat_execute(cat_stmt(number), &in);
}

status_t ddl_lookup(tblinfo_t &t, const tblinfo_t &named) {
    tblinfo_init(&t);
    ddm_name_copy(t.owner, named.owner, sizeof t.owner);
    ddm_name_copy(t.tblname, named.tblname, sizeof t.tblname);
    t.context = named.context;
    status_t st;
    ddm_get_tblid(st, t.owner, &t, 0);
    return st;
}

status_t ddl_name_free(const char *owner, const char *name) {
    tblinfo_t named, t;
    tblinfo_init(&named);
    ddm_name_copy(named.owner, owner, sizeof named.owner);
    ddm_name_copy(named.tblname, name, sizeof named.tblname);
    const status_t st = ddl_lookup(t, named);
    tblinfo_free(&t);
    tblinfo_free(&named);
    if (st == ST_OK)
        return ST_EXISTS;
    return st == ST_TBL_NOTFOUND ? status_t(ST_OK) : st;
}
