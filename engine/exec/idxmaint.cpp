// Index maintenance for row changes (idxmaint.h).
#include "engine/exec/idxmaint.h"

#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/exec/expr.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/ftrace.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <memory>

namespace {

// The end of the index run that starts at first.
int run_end(const xec_envent_t *sums, int count, int first) {
    int last = first + 1;
    while (last < count && sums[last].idxid == sums[first].idxid)
        ++last;
    return last;
}

bool names_column(sql_fldlist *cols, std::int16_t colid) {
    pl_iter_t it(*cols);
    while (auto *f = static_cast<const fldinfo_t *>(it.next()))
        if (f->colid.value() == static_cast<std::uint16_t>(colid))
            return true;
    return false;
}

// Mode 1: an index none of whose key columns is assigned is dropped (key position -1).
void drop_untouched(xec_envent_t *sums, int count, sql_fldlist *cols) {
    for (int first = 0; first < count;) {
        const int last = run_end(sums, count, first);
        bool kept = false;
        for (int i = first; i < last && !kept; ++i)
            kept = names_column(cols, sums[i].colid);
        if (!kept)
            for (int i = first; i < last; ++i)
                sums[i].keypos = -1;
        first = last;
    }
}

status_t fail(status_t st) {
    if (xec_env_t *env = xec_curr_env(); env && env->ca)
        env->ca->sqlcode = st;
    return st;
}

} // namespace

bool xec_maintains_indexes(tblinfo_t *tbl) {
    if (xec_rss(tbl) != ST_OK) {
        err_trace(MOD_XEC, "getidxlist", "rss_hdl_ctor");
        return false;
    }
    return sm_query_flag(tbl->rsshdl, 'B', 1);
}

status_t getidxlist(int heap, tblinfo_t *tbl, sql_fldlist *cols, int mode, std::int16_t &count, xec_envent_t *&sums) {
    count = 0;
    sums = nullptr;
    xec_env_t *env = xec_curr_env();
    if (!tbl || (mode != IDX_DELETE && !cols) || !env) {
        ERR_INVARIANT(MOD_XEC, "getidxlist", "no table or no columns");
        return ST_OK;
    }
    ddm_idxsum_t found[XEC_IDX_ENTRIES];
    int n = 0;
    status_t st;
    ddm_get_idxdesc(st, tbl->owner, tbl->tblname, tbl->dblink, found, XEC_IDX_ENTRIES, n);
    if (st != ST_OK || n < 1)
        return st;
    xec_envent_t *area = env->idx;
    for (int i = 0; i < n; ++i)
        area[i] = xec_envent_t{found[i].segid, found[i].idxid, found[i].keypos, found[i].colid,
                               found[i].dtype, found[i].width, found[i].scale,  nullptr};
    if (mode == IDX_UPDATE)
        drop_untouched(area, n, cols);
    int kept = 0;
    for (int i = 0; i < n; ++i)
        kept += area[i].keypos >= 0;
    if (kept == 0)
        return ST_OK;
    auto *block = static_cast<xec_envent_t *>(hm_alloc(sizeof(xec_envent_t) * kept));
    if (!block) {
        err_trace(MOD_XEC, "getidxlist", "No mem !");
        return ST_NOMEM;
    }
    int k = 0;
    for (int i = 0; i < n; ++i)
        if (area[i].keypos >= 0)
            block[k++] = area[i];
    for (int i = 0; i < kept; ++i) {
        xec_envent_t &s = block[i];
        s.value = data_get_obj(static_cast<dtype_id>(s.type), (s.width << 8) | (s.scale & 0xff),
                               static_cast<std::uint8_t>(heap));
        if (!s.value) {
            err_trace(MOD_XEC, "getidxlist", "No mem !");
            for (int j = 0; j < i; ++j)
                delete block[j].value;
            hm_free(block);
            return ST_NOMEM;
        }
    }
    count = static_cast<std::int16_t>(kept);
    sums = block;
    return ST_OK;
}

namespace {

// One index of one row: the run first..last of the summaries.
status_t maintain(tblinfo_t *tbl, sql_fldlist *cols, data_t *const *vals, xec_envent_t *sums, int first, int last,
                  const tid_hdl_t *tid, int mode) {
    const int n = last - first;
    fldl_val_t key(n, 1);
    for (int i = first; i < last; ++i) {
        sums[i].value->set_null();
        if (status_t st = key.fv_add_val(sums[i].keypos, sums[i].value, 0); st != ST_OK)
            return fail(st);
    }
    idx_hdl_t *raw = nullptr;
    status_t st = tbl->rsshdl->idx_hdl_ctor(sums[first].segid, tbl->tblid, sums[first].idxid, 0, &raw);
    std::unique_ptr<idx_hdl_t> index(raw);
    if (st != ST_OK)
        return st;
    if (!index)
        return ST_IDX_NOTFOUND;
    if (mode != IDX_INSERT) {
        fldl_val_t stored(n, 1);
        for (int i = first; i < last && st == ST_OK; ++i)
            st = stored.fv_add_val(sums[i].colid, sums[i].value, 0);
        const xec_env_t *env = xec_curr_env();
        const int lock = env && (env->kind == XEC_UPDATE || env->kind == XEC_DELETE) ? 1 : 0;
        if (st == ST_OK)
            st = tbl->tplhdl->tpl_fetch(tid, lock, &stored);
        if (st == ST_OK)
            st = index->ix_delete(&key, tid);
        if (st != ST_OK)
            return fail(st);
    }
    if (mode == IDX_DELETE)
        return ST_OK;
    int c = 0;
    pl_iter_t it(*cols);
    while (auto *f = static_cast<const fldinfo_t *>(it.next())) {
        const data_t *v = vals[c++];
        if (!v)
            continue;
        for (int i = first; i < last; ++i)
            if (sums[i].colid == static_cast<std::int16_t>(f->colid.value()))
                if ((st = v->is_null() ? (sums[i].value->set_null(), status_t(ST_OK))
                                       : sums[i].value->data_assign(*v)) != ST_OK)
                    return fail(st);
    }
    if ((st = index->ix_insert(&key, tid)) != ST_OK)
        return fail(st);
    return ST_OK;
}

} // namespace

status_t updtidx(tblinfo_t *tbl, sql_fldlist *cols, data_t *const *vals, xec_envent_t *sums, int count,
                 const tid_hdl_t *tid, int mode) {
    if (!tbl || (mode != IDX_DELETE && (!cols || !vals))) {
        ERR_INVARIANT(MOD_XEC, "updtidx", "no table, columns or values");
        return ST_OK;
    }
    if (xec_rss(tbl) != ST_OK)
        err_trace(MOD_XEC, "updtidx", "rss_hdl_ctor");
    if (status_t st = xec_tpl(tbl); st != ST_OK)
        return fail(st);
    for (int first = 0; first < count;) {
        const int last = run_end(sums, count, first);
        if (status_t st = maintain(tbl, cols, vals, sums, first, last, tid, mode); st != ST_OK)
            return st;
        first = last;
    }
    return ST_OK;
}
