// The execution operations of the remote-table node: a query sent over the node's link through
// the gateway, its rows fetched one at a time into the node's values.
//
//   qt_remtbl_t::init, execute, get_peval, set_params, clr_params, xec_resetscans, print_tuple
#include "engine/dict/catrun.h"
#include "engine/dict/remt.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/txn/tm.h"

#include <ostream>

namespace {

// The working state of a remote-table node (engine heap).
struct remt_work_t {
    sql_conn_t *db;
    qre_uid_t stmtuid;
    SQLDA *result;
    data_t **values;
    int nvals;
    std::uint8_t reopen;
};

} // namespace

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
    auto *w = static_cast<remt_work_t *>(rwork ? rwork : hm_alloc(sizeof(remt_work_t)));
    if (!w)
        return ST_NOMEM;
    rwork = w;
    w->db = db;
    gen_uid(&w->stmtuid);
    tmhdl_t *tm = remt_get_tmhdl(link);
    remt_link_scope_t scope(db);
    st = gw.begin(0, tm, &ca);
    auto *desc = static_cast<rq_desc_t *>(rdesc);
    if (st == ST_OK)
        st = remt_open(db, &desc, &w->stmtuid, text ? text : "", nullptr, &ca);
    rdesc = desc;
    SQLDA *area = nullptr;
    if (st == ST_OK)
        st = remt_describe(db, desc, 10, &area, &ca);
    if (st == ST_OK) {
        w->result = area;
        w->nvals = area->n_used;
        w->values = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * static_cast<std::size_t>(w->nvals + 1)));
        for (int i = 0; w->values && i < w->nvals; ++i) {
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
    remt_end(tm, st, &ca);
    return st == ST_OK ? status_t(ca.sqlcode) : st;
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
    auto *desc = static_cast<rq_desc_t *>(rdesc);
    status_t st = ST_OK;
    if (w->reopen) {
        w->reopen = 0;
        if (tm && !uid_same(tm->transid, qre_uid_t{}) && uid_same(tm->transid, cat_transid()))
            remt_end(tm, ST_OK, &ca);
        gw.nop();
        st = gw.begin(0, tm, &ca);
        gen_uid(&w->stmtuid);
        if (st == ST_OK)
            st = remt_open(w->db, &desc, &w->stmtuid, text ? text : "", nullptr, &ca);
        rdesc = desc;
        if (st != ST_OK)
            return remt_end(tm, st, &ca);
    }
    st = gw.fetch(w->db, desc, w->result, &ca);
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

status_t qt_remtbl_t::set_params(std::uint8_t, qexpinfo_t *, SQLDA *) { return ST_OK; }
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
    remt_gateway().close(w->db, static_cast<rq_desc_t *>(rdesc), &ca);
    w->reopen = 1;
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
