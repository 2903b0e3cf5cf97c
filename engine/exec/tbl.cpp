// Table scan node: the leaf of every query tree. It reads one stored table in storage order, or
// through an index (ixscan.cpp), and leaves each row's values in the registered columns.
//
//   qt_tbl_t::init                the start flag, the table entry, the run-time storage id
//   qt_tbl_t::execute             opens the scan on a start, then one row per call
//   qt_tbl_t::xec_resetscans      drops the open scan: the next execute starts from the first row
//   qt_tbl_t::xec_get_tplhdl      the entry's table handle
//   qt_tbl_t::set_params, clr_params, xec_setidxvals, xec_describe_param
//                                 the key predicates of an index scan; nothing for a full scan
//   qt_tbl_t::xec_init_rsshdls, xec_clear_rsshdls   the key predicates' handles; the entry's
//   qt_tbl_t::scan_unlock_row, scan_demote_rowlock  the row lock of the current row
//   qt_tbl_t::xec_registerflds    the columns every fetch fills
#include "engine/exec/ixscan.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

namespace {

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

status_t open_full_scan(qt_tbl_t &n) {
    tblinfo_t *t = n.tbl;
    const int lock = xec_lock_rows(t) ? 1 : 0;
    status_t st = xec_rss(t);
    if (st != ST_OK)
        return Xec_err(st);
    drop(t->scanhdl);
    st = t->rsshdl->tpl_scanhdl_ctor(t->segid, rssid_t(t->rt_tblid), lock, &t->scanhdl);
    if (st == ST_OK && !t->scanhdl)
        st = ST_NOMEM;
    if (st != ST_OK)
        return Xec_err(st);
    *n.flag = 0;
    return ST_OK;
}

// Out of line, so that the node's execute sets up no frame before it knows which way it goes.
[[gnu::noinline]] status_t fetch_full(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row) {
    tblinfo_t *t = n.tbl;
    status_t st = t->scanhdl->tpl_scan_fetch(n.regflds, t->cur_tid);
    if (st == SM_END_OF_SCAN)
        return ST_OK;
    if (st != ST_OK)
        return Xec_err(st);
    if (ctx && ctx->tids && ctx->tids[n.tblno])
        ctx->tids[n.tblno]->copy(*t->cur_tid);
    row = 1;
    return ST_OK;
}

// The first row of a scan, or the next through an index (or of a scan without its start flag).
[[gnu::noinline]] status_t start_or_fetch(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row) {
    if (!n.tbl) {
        ERR_INVARIANT(MOD_XEC, "tbl::execute", "no table entry");
        return ST_OK;
    }
    if (!n.flag) { // without its start flag the scan could never end
        if (!(n.flag = static_cast<std::uint8_t *>(hm_alloc(1))))
            return Xec_err(ST_NOMEM);
        *n.flag = 1;
    }
    const bool index = n.iscan && n.idx;
    if (*n.flag == 1) {
        xec_reread_trace_letters();
        status_t st = xec_tpl(n.tbl);
        if (st == ST_OK)
            st = xec_tid(n.tbl->rsshdl, n.tbl->cur_tid);
        if (st != ST_OK)
            return Xec_err(st);
        if (index)
            return ix_open(n, ctx, row);
        if ((st = open_full_scan(n)) != ST_OK)
            return st;
    } else if (index) {
        return ix_fetch(n, ctx, row);
    }
    return fetch_full(n, ctx, row);
}

} // namespace

status_t qt_tbl_t::init(qexpinfo_t *ctx) {
    if (!flag && !(flag = static_cast<std::uint8_t *>(hm_alloc(1))))
        err_trace(MOD_XEC, "tbl::init", "No mem !");
    if (flag)
        *flag = 1;
    tbl = ctx ? ctx->table(tblno) : nullptr;
    if (!tbl) { // a tree initialised without its statement's table list: the scan stays idle
        err_trace(MOD_XEC, "tbl::init", "no table entry");
        return ST_OK;
    }
    tbl->rt_tblid = static_cast<std::int16_t>(tbl->tblid.value());
    return iscan && idx ? ix_init(*this, ctx) : status_t(ST_OK);
}

status_t qt_tbl_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (tbl && flag && *flag == 0) { // the next row of an open scan: most calls
        if (!(iscan && idx))
            return fetch_full(*this, ctx, row);
        return ix_fetch(*this, ctx, row);
    }
    return start_or_fetch(*this, ctx, row);
}

void qt_tbl_t::xec_resetscans(qexpinfo_t *) {
    if (flag && *flag == 0) {
        if (iscan && idx)
            drop(idx->scanhdl);
        else if (tbl)
            drop(tbl->scanhdl);
    }
    opened = -1;
    if (flag)
        *flag = 1;
}

status_t qt_tbl_t::xec_get_tplhdl(qexpinfo_t *, tpl_hdl_t *&hdl) {
    hdl = tbl ? tbl->tplhdl : nullptr;
    return ST_OK;
}

status_t qt_tbl_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    return iscan && idx ? ix_set_params(*this, mode, ctx, in) : status_t(ST_OK);
}

bool qt_tbl_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    return iscan && idx && ix_clr_params(*this, mode, ctx);
}

// An augmented join's probe: its values go into the placeholders of the key predicate (its right
// operands, in chain order), from which the index scan takes its keys; straight into the key
// slots when the scan opens next and may take them so (ix_probe).
status_t qt_tbl_t::xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) {
    if (status_t st = ST_OK; keys && ix_probe(*this, *keys, st))
        return st == ST_OK ? st : Xec_err(st);
    if (iscan && idx)
        ix_unprobe(*this);
    pred_item_t *p = keys && keys->count() > 0 && iscan && idx && idx->preds ? idx->preds->at(0) : nullptr;
    etree_t *probe = p && p->pred ? p->pred->re() : nullptr;
    for (int i = 0; probe && i < keys->count(); ++i, probe = probe->next) {
        const data_t *v = keys->item(i)->value;
        if (v && probe->value)
            if (status_t st = ix_key_assign(*probe->value, *v, p->op, i); st != ST_OK)
                return Xec_err(st);
    }
    // An opening comes next when the scan was restarted: a scan by plain key values (either
    // mode) fills its key slots there from these values.
    if (flag && *flag == 1 && (scanmode & ~1) == IX_VALUES)
        return ST_OK;
    return setidxvals(ctx);
}

status_t qt_tbl_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    return iscan && idx ? ix_describe_param(*this, ctx, out, rec) : status_t(ST_OK);
}

status_t qt_tbl_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    return iscan && idx ? ix_handles(*this, ctx, true) : status_t(ST_OK);
}

status_t qt_tbl_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    if (tbl) {
        drop(tbl->rsshdl);
        drop(tbl->tplhdl);
        drop(tbl->saved_tid);
        drop(tbl->null_tid);
        drop(tbl->scanhdl);
    }
    if (!iscan || !idx)
        return ST_OK;
    drop(idx->scanhdl);
    drop(idx->idxhdl);
    return ix_handles(*this, ctx, false);
}

status_t qt_tbl_t::scan_unlock_row() {
    if (iscan && idx)
        return idx->scanhdl ? idx->scanhdl->ix_scan_lck_unlock_row() : status_t(ST_OK);
    return tbl && tbl->scanhdl ? tbl->scanhdl->tpl_scan_lck_unlock_row() : status_t(ST_OK);
}

status_t qt_tbl_t::scan_demote_rowlock(int mode) {
    if (iscan && idx)
        return idx->scanhdl ? idx->scanhdl->ix_scan_lck_demote_row(mode) : status_t(ST_OK);
    return tbl && tbl->scanhdl ? tbl->scanhdl->tpl_scan_lck_demote_row(mode) : status_t(ST_OK);
}

status_t qt_tbl_t::xec_registerflds(fldl_val_t *list) {
    regflds = list;
    return iscan && idx ? ix_registerflds(*this, list) : status_t(ST_OK);
}
