// The execution operations of the remote-table node: a query sent over the node's link through
// the gateway, its rows fetched one at a time into the node's values.
//
//   qt_remtbl_t::init, execute, get_peval, set_params, clr_params, xec_resetscans,
//   xec_clear_rsshdls, print_tuple
//   (the destructor's release is remt_node_end)
#include "engine/dict/catrun.h"
#include "engine/dict/remt.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/txn/tm.h"

#include <cstring>
#include <ostream>

namespace {

// Begins the link's transaction and opens the remote cursor with the parameter values; on a
// failure the transaction is marked for rollback and ended.
status_t open_cursor(qt_remtbl_t &n, remt_work_t *w, tmhdl_t *tm, SQLCA *ca) {
    remt_gateway_t &gw = remt_gateway();
    status_t st = gw.begin(0, tm, ca);
    auto *desc = static_cast<rq_desc_t *>(n.rdesc);
    if (st == ST_OK)
        st = remt_open(w->db, &desc, &w->stmtuid, n.text ? n.text : "", w->params, ca);
    n.rdesc = desc;
    if (st != ST_OK)
        return remt_end(tm, st, ca);
    w->reopen = 0;
    return ST_OK;
}

// The node's own area of the values its markers take, copied from the statement's entries.
status_t copy_params(qt_remtbl_t &n, remt_work_t *w, const SQLDA *in) {
    remt_free_params(w);
    if (n.nparams <= 0)
        return ST_OK;
    SQLDA *area = sqlda_alloc(n.nparams, 0);
    if (!area)
        return ST_NOMEM;
    area->n_used = n.nparams;
    w->params = area;
    for (int i = 0; i < n.nparams; ++i) {
        const int pno = n.params[i];
        if (!in || pno < 0 || pno >= in->n_used || !in->data || !in->data[pno])
            return ST_MISSING_PARAMS;
        const std::size_t len = in->len[pno] > 0 ? static_cast<std::size_t>(in->len[pno]) : 1;
        area->type[i] = in->type[pno];
        area->len[i] = in->len[pno];
        area->prec[i] = in->prec ? in->prec[pno] : 0;
        area->scale[i] = in->scale ? in->scale[pno] : 0;
        area->data[i] = hm_alloc(len);
        area->ind[i] = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t)));
        if (!area->data[i] || !area->ind[i])
            return ST_NOMEM;
        std::memcpy(area->data[i], in->data[pno], len);
        *area->ind[i] = in->ind && in->ind[pno] ? *in->ind[pno] : 0;
    }
    return ST_OK;
}

} // namespace

// The remote cursor opens here when the text has no markers; with markers it opens at the first
// execute, with the values set_params copied (init runs before them).
status_t qt_remtbl_t::init(qexpinfo_t *ctx) {
    status_t st = qtree_t::init(ctx);
    if (st != ST_OK)
        return st;
    remt_gateway_t &gw = remt_gateway();
    gw.nop();
    SQLCA ca;
    sqlca_init(&ca);
    if (!link)
        return ST_INTERNAL;
    sql_conn_t *db = remt_get_dbhdl(link, &ca);
    if (!db)
        return ca.sqlcode ? status_t(ca.sqlcode) : status_t(ST_REMT_TARGET);
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w) {
        if (!(w = static_cast<remt_work_t *>(hm_alloc(sizeof(remt_work_t)))))
            return ST_NOMEM;
        std::memset(static_cast<void *>(w), 0, sizeof *w);
        w->reopen = 1;
        rwork = w;
    }
    w->db = db;
    gen_uid(&w->stmtuid);
    tmhdl_t *tm = remt_get_tmhdl(link);
    remt_link_scope_t scope(db);
    st = gw.begin(0, tm, &ca);
    auto *desc = static_cast<rq_desc_t *>(rdesc);
    if (st == ST_OK)
        st = gw.newdesc(db, &desc, &w->stmtuid, 1, text ? text : "", &ca);
    rdesc = desc;
    if (st == ST_OK)
        st = gw.prepare(db, desc, &ca);
    if (st == ST_OK && nparams == 0) {
        if ((st = gw.declare(db, desc, nullptr, &ca)) == ST_OK)
            st = gw.open(db, desc, nullptr, &ca);
        if (st == ST_OK)
            w->reopen = 0;
    }
    SQLDA *area = nullptr;
    if (st == ST_OK && !w->result)
        st = remt_describe(db, desc, 10, &area, &ca);
    if (st == ST_OK && area && area->n_used > 0 && area->n_used < area->n_alloc) {
        // A fetch fills every entry of its area: one of the described count.
        const int n = area->n_used;
        sqlda_free(area);
        area = nullptr;
        st = remt_describe(db, desc, n, &area, &ca);
    }
    if (st == ST_OK && area) {
        w->result = area;
        w->nvals = area->n_used;
        w->values = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * static_cast<std::size_t>(w->nvals + 1)));
        for (int i = 0; w->values && i < w->nvals; ++i) {
            w->values[i] = nullptr;
            const std::int32_t packed = area->len[i] * 256 + area->scale[i];
            data_t *v = data_get_obj(data_get_dataid(area->type[i]), packed, 0);
            if (!v) {
                trace_out(3, "No mem !");
                continue;
            }
            v->set_null();
            w->values[i] = v;
            const std::size_t rows = area->rows > 0 ? static_cast<std::size_t>(area->rows) : 1;
            area->data[i] = hm_alloc(static_cast<std::size_t>(area->len[i]) * rows);
            area->ind[i] = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t) * rows));
        }
    }
    if (st != ST_OK)
        return remt_end(tm, st, &ca);
    // The transaction stays open while the cursor is: its end would close the cursor.
    return ST_OK;
}

status_t qt_remtbl_t::execute(qexpinfo_t *, std::uint8_t &row) {
    row = 0;
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w || !link)
        return ST_INTERNAL;
    remt_gateway_t &gw = remt_gateway();
    SQLCA ca;
    sqlca_init(&ca);
    if (!w->db && !(w->db = remt_get_dbhdl(link, &ca)))
        return ca.sqlcode;
    tmhdl_t *tm = remt_get_tmhdl(link);
    remt_link_scope_t scope(w->db);
    status_t st = ST_OK;
    if (w->reopen) {
        if (tm && !uid_same(tm->transid, qre_uid_t{}) && uid_same(tm->transid, cat_transid()))
            remt_end(tm, ST_OK, &ca);
        gw.nop();
        gen_uid(&w->stmtuid);
        if ((st = open_cursor(*this, w, tm, &ca)) != ST_OK)
            return st;
    }
    st = gw.fetch(w->db, static_cast<rq_desc_t *>(rdesc), w->result, &ca);
    if (st == ST_NODATA || ca.sqlcode == ST_NODATA)
        return ST_OK;
    if (st != ST_OK)
        return remt_end(tm, st, &ca);
    row = 1;
    for (int i = 0; i < w->nvals && st == ST_OK; ++i) {
        data_t *v = w->values ? w->values[i] : nullptr;
        if (!v)
            continue;
        if (w->result->ind[i] && *w->result->ind[i] == -1) {
            v->set_null();
            continue;
        }
        st = v->host_to_data(w->result->data[i], w->result->type[i], w->result->len[i]);
    }
    return st;
}

data_t *qt_remtbl_t::get_peval(qexpinfo_t *, int col) {
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w || col < 0 || col >= w->nvals) {
        err_trace(MOD_XEC, "remtbl_t::get_val", "column number");
        return nullptr;
    }
    return w->values[col];
}

// New values for the markers: an open cursor is closed, to be opened with them by the next
// execute.
status_t qt_remtbl_t::set_params(std::uint8_t, qexpinfo_t *ctx, SQLDA *in) {
    auto *w = static_cast<remt_work_t *>(rwork);
    if (nparams == 0 || !w)
        return ST_OK;
    if (status_t st = copy_params(*this, w, in); st != ST_OK)
        return st;
    xec_resetscans(ctx);
    return ST_OK;
}
bool qt_remtbl_t::clr_params(std::uint8_t, qexpinfo_t *) { return false; }

void qt_remtbl_t::xec_resetscans(qexpinfo_t *) {
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w || w->reopen || !link)
        return;
    tmhdl_t *tm = remt_get_tmhdl(link);
    if (!tm) {
        err_trace(MOD_XEC, "remtbl::xec_reset", "invalid tmhdl");
        return;
    }
    SQLCA ca;
    sqlca_init(&ca);
    remt_link_scope_t scope(w->db);
    remt_gateway().close(w->db, static_cast<rq_desc_t *>(rdesc), &ca);
    w->reopen = 1;
}

status_t qt_remtbl_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    const status_t st = qtree_t::xec_clear_rsshdls(ctx);
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w || !w->db || !link)
        return st;
    tmhdl_t *tm = remt_get_tmhdl(link);
    SQLCA ca;
    sqlca_init(&ca);
    remt_link_scope_t scope(w->db);
    if (!w->reopen && rdesc)
        remt_gateway().close(w->db, static_cast<rq_desc_t *>(rdesc), &ca);
    w->reopen = 1;
    if (tm && !uid_same(tm->transid, qre_uid_t{}))
        remt_end(tm, ST_OK, &ca);
    return st;
}

void qt_remtbl_t::print_tuple(qexpinfo_t *) {
    auto *w = static_cast<remt_work_t *>(rwork);
    elog_trace() << "REMTBL  " << id << " : <";
    for (int i = 0; w && i < w->nvals; ++i) {
        data_t *v = w->values[i];
        if (!v || v->is_null()) {
            elog_trace() << "NULL ";
            continue;
        }
        elog_trace().flush();
        v->print();
        elog_trace() << " ";
    }
    elog_trace() << ">\n";
}
