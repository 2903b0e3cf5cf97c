// Statement locks, record-store handles and temporary tables of the data-manipulation
// statements: taking the table locks before a run, opening the storage handles a run needs,
// dropping the temporary tables it made, closing the handles.
//
//   sql_select_t::xec_getlocks        locks every stored table of the query
//   sql_select_t::xec_init_rsshdls    the tree's handles, the row-id array, per-table handles
//   sql_select_t::xec_clear_rsshdls   releases them
//   sql_select_t::droporflush_ttbls   nothing (the select drops its tables in free)
//   xec_query_handles, xec_clear_query_handles   the select's handles for another statement's
//                                     query (CREATE TABLE ... AS SELECT)
//   sql_insert_t, sql_update_t: xec_getlocks, xec_init_rsshdls, xec_clear_rsshdls,
//                                     droporflush_ttbls for their target and source queries
//   sql_delete_t::xec_getlocks, droporflush_ttbls, xec_init_rsshdls, xec_clear_rsshdls
//   sql_chkopt_t::xec_getlocks        locks the stored tables of the view's query
//   sql_chkopt_t::xec_init_rsshdls, xec_clear_rsshdls   the base table's and the query's handles
//
// Locks are taken through the table handle's lock_table (0, 0); -20024 counts as success. A
// handle or row id that cannot be made ends the operation with its status. The check option's
// own locks, handles and tables belong to the check-option object and are not taken here.
//
// Everything a run opens is released when the run's handles are cleared, the row-id arrays and
// the target's row id included: a compiled statement is released (or evicted from the cache)
// without a word to its statement object, so nothing made outside its heaps may outlive a run.
#include "engine/dict/ddm.h"
#include "engine/exec/dml.h"
#include "engine/exec/stmt.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/runtime/mem.h"

#include <cstring>

namespace {

template <class F>
status_t for_each_table(qexpinfo_t &qe, F f) {
    if (!qe.tables)
        return ST_OK;
    dls_iter_t it(qe.tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        if (status_t st = f(t); st != ST_OK)
            return st;
    return ST_OK;
}

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

status_t lock(tblinfo_t *t) {
    if (status_t st = xec_rss(t); st != ST_OK)
        err_trace(MOD_XEC, "xec_getlocks", "rss_hdl_ctor");
    if (status_t st = xec_tpl(t); st != ST_OK)
        return st;
    status_t st = t->tplhdl->lock_table(0, 0);
    return st == ST_NOTIMPL ? status_t(ST_OK) : st;
}

// A stored table of the query: neither a temporary table nor a view (which has no storage).
bool stored(const tblinfo_t *t) { return !t->temp && !t->view && !t->remote; }

status_t lock_query(qexpinfo_t &qe) {
    return for_each_table(qe, [](tblinfo_t *t) { return stored(t) ? lock(t) : status_t(ST_OK); });
}

status_t make_rowids(qexpinfo_t &qe) {
    const int n = qe.tables ? dls_count(qe.tables) : 0;
    if (!qe.tids && n > 0 && !(qe.tids = static_cast<tid_hdl_t **>(eng_new(sizeof(tid_hdl_t *) * n)))) {
        err_trace(MOD_XEC, "xec_init_rsshdls", "no mem !");
        return ST_NOMEM;
    }
    return ST_OK;
}

// The row-id array and, per table, the record-store handle and the row-id objects; with
// temp, a temporary table's context word is the table space "temp" first.
status_t table_handles(qexpinfo_t &qe, bool temp) {
    if (status_t st = make_rowids(qe); st != ST_OK)
        return st;
    int i = 0;
    return for_each_table(qe, [&](tblinfo_t *t) {
        const int n = i++;
        status_t st = temp && t->temp ? xec_temp_space(t) : status_t(ST_OK);
        if (st == ST_OK)
            st = xec_rss(t);
        if (st == ST_OK && qe.tids)
            st = xec_tid(t->rsshdl, qe.tids[n]);
        for (tid_hdl_t **tid : {&t->null_tid, &t->saved_tid, &t->cur_tid})
            if (st == ST_OK)
                st = xec_tid(t->rsshdl, *tid);
        return st;
    });
}

void clear_table_handles(qexpinfo_t &qe) {
    int i = 0;
    for_each_table(qe, [&](tblinfo_t *t) {
        drop(t->rsshdl);
        drop(t->tplhdl);
        if (qe.tids)
            drop(qe.tids[i]);
        ++i;
        drop(t->null_tid);
        drop(t->saved_tid);
        drop(t->cur_tid);
        return status_t(ST_OK);
    });
    eng_delete(qe.tids);
    qe.tids = nullptr;
}

// Drops the temporary tables a run made; an entry that uses another entry's table leaves it.
status_t drop_temp_tables(qexpinfo_t &qe) {
    return for_each_table(qe, [](tblinfo_t *t) {
        if (!t->temp || t->shares || !t->created)
            return status_t(ST_OK);
        status_t st = xec_rss(t);
        if (st == ST_OK)
            st = t->rsshdl->tpl_drop_table(rssid_t(t->segid), t->tblid);
        if (st != ST_OK)
            return Xec_err(st);
        t->created = t->filled = 0;
        return status_t(ST_OK);
    });
}

status_t target_handles(tblinfo_t &t, bool rowid) {
    if (status_t st = xec_rss(&t); st != ST_OK)
        err_trace(MOD_XEC, "xec_init_rsshdls", "rss_hdl_ctor");
    status_t st = xec_tpl(&t);
    if (st == ST_OK && rowid)
        st = xec_tid(t.rsshdl, t.cur_tid);
    return st;
}

// The query's entry of the table the statement changes (the last of its chain of views).
tblinfo_t *row_source(qexpinfo_t &qe, dls_head_t *chain) {
    if (!chain || dls_empty(chain))
        return nullptr;
    int tblno = -1;
    return xec_row_source(qe, *static_cast<tblinfo_t *>(dls_last(chain)), tblno, false);
}

} // namespace

// ---- select

void sql_select_t::xec_getlocks(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    if ((st = lock_query(qe)) != ST_OK && ca)
        ca->sqlcode = st;
}

status_t xec_query_handles(qexpinfo_t &qe) { return table_handles(qe, true); }
void xec_clear_query_handles(qexpinfo_t &qe) { clear_table_handles(qe); }

void sql_select_t::xec_init_rsshdls(status_t &st) {
    if (qe.root && (st = qe.root->xec_init_rsshdls(&qe)) != ST_OK)
        return;
    st = table_handles(qe, true);
}

void sql_select_t::xec_clear_rsshdls(status_t &st) {
    if (qe.root && (st = qe.root->xec_clear_rsshdls(&qe)) != ST_OK)
        return;
    clear_table_handles(qe);
    st = ST_OK;
}

void sql_select_t::droporflush_ttbls(status_t &st, SQLCA *) { st = ST_OK; }

// ---- the check option: its view's stored tables, a failure stored straight into the SQLCA

status_t sql_chkopt_t::xec_getlocks() {
    status_t st = lock_query(qe);
    return st == ST_OK ? st : xec_store_code(st);
}

// The base table's handle (its stored row under an update), then the view query's handles.
status_t sql_chkopt_t::xec_init_rsshdls() {
    tblinfo_init(&base);
    ddm_name_copy(base.owner, owner, sizeof base.owner);
    ddm_name_copy(base.tblname, tblname, sizeof base.tblname);
    status_t st;
    ddm_get_tblid(st, owner, &base, 0);
    if (st != ST_OK)
        err_trace(MOD_XEC, "chkopt::xec_init_rsshdls", "get_tblid");
    if (xec_rss(&base) != ST_OK)
        err_trace(MOD_XEC, "chkopt::xec_init_rsshdls", "rss_hdl_ctor");
    if (qe.root && (st = qe.root->xec_init_rsshdls(&qe)) != ST_OK)
        return st;
    return table_handles(qe, false);
}

status_t sql_chkopt_t::xec_clear_rsshdls() {
    drop(base.tplhdl);
    drop(base.rsshdl);
    status_t st = qe.root ? qe.root->xec_clear_rsshdls(&qe) : status_t(ST_OK);
    clear_table_handles(qe);
    return st;
}

// ---- insert

void sql_insert_t::xec_getlocks(status_t &st, SQLCA *ca) {
    if (xec_rss(&tbl) != ST_OK)
        err_trace(MOD_XEC, "sql_insert_t::xec_getlcks", "rss_hdl_ctor");
    if ((st = xec_tpl(&tbl)) != ST_OK)
        return;
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    st = tbl.tplhdl->lock_table(0, 0);
    if (st == ST_NOTIMPL)
        st = ST_OK;
    if (st != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (!qe.root)
        return;
    st = for_each_table(qe, [](tblinfo_t *t) {
        if (!stored(t) || !t->tplhdl)
            return status_t(ST_OK);
        status_t s = t->tplhdl->lock_table(0, 0);
        return s == ST_NOTIMPL || s == ST_OK ? status_t(ST_OK) : Xec_err(s);
    });
    if (st == ST_OK && chkopt)
        st = chkopt->xec_getlocks();
}

void sql_insert_t::xec_init_rsshdls(status_t &st) {
    if ((st = target_handles(tbl, true)) != ST_OK)
        return;
    if (chkopt && (st = chkopt->xec_init_rsshdls()) != ST_OK)
        return;
    if (!qe.root)
        return;
    if ((st = qe.root->xec_init_rsshdls(&qe)) != ST_OK)
        return;
    st = table_handles(qe, false);
}

void sql_insert_t::xec_clear_rsshdls(status_t &st) {
    drop(tbl.tplhdl);
    drop(tbl.rsshdl);
    drop(tbl.cur_tid);
    drop(tbl.null_tid);
    st = chkopt ? chkopt->xec_clear_rsshdls() : status_t(ST_OK);
    if (st != ST_OK || !qe.root)
        return;
    if ((st = qe.root->xec_clear_rsshdls(&qe)) != ST_OK)
        return;
    clear_table_handles(qe);
}

void sql_insert_t::droporflush_ttbls(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    st = vals ? status_t(ST_OK) : drop_temp_tables(qe);
    if (st == ST_OK && chkopt && (st = chkopt->droporflush_ttbls()) != ST_OK)
        st = Xec_err(st);
}

// ---- update

void sql_update_t::xec_getlocks(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    if (qexp && (st = lock_query(qexp->rec)) != ST_OK && ca)
        ca->sqlcode = st;
    if (st == ST_OK && chkopt)
        st = chkopt->xec_getlocks();
}

void sql_update_t::xec_init_rsshdls(status_t &st) {
    st = ST_OK;
    if (!qexp)
        return;
    qexpinfo_t &main = qexp->rec;
    if (tblinfo_t *target = row_source(main, rows)) {
        if (xec_rss(target) != ST_OK)
            err_trace(MOD_XEC, "update_t::xec_init_rsshdls", "rss_hdl_ctor");
        if ((st = xec_tpl(target)) != ST_OK)
            return;
        if (xec_tid(target->rsshdl, target->cur_tid) != ST_OK)
            err_trace(MOD_XEC, "update_t::xec_init_rsshdls", "tid_hdl_ctor");
    }
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next()))
            if (q->qe.root && (st = q->qe.root->xec_init_rsshdls(&q->qe)) != ST_OK)
                return;
    }
    if (main.root && (st = main.root->xec_init_rsshdls(&main)) != ST_OK)
        return;
    if ((st = table_handles(main, false)) != ST_OK)
        return;
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next()))
            if ((st = table_handles(q->qe, false)) != ST_OK)
                return;
    }
    if (chkopt)
        st = chkopt->xec_init_rsshdls();
}

void sql_update_t::xec_clear_rsshdls(status_t &st) {
    st = ST_OK;
    if (!qexp)
        return;
    qexpinfo_t &main = qexp->rec;
    if (tblinfo_t *target = row_source(main, rows)) {
        drop(target->tplhdl);
        drop(target->rsshdl);
    }
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next()))
            if (q->qe.root && (st = q->qe.root->xec_clear_rsshdls(&q->qe)) != ST_OK)
                return;
    }
    if (main.root && (st = main.root->xec_clear_rsshdls(&main)) != ST_OK)
        return;
    clear_table_handles(main);
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next()))
            clear_table_handles(q->qe);
    }
    if (chkopt)
        st = chkopt->xec_clear_rsshdls();
}

void sql_update_t::droporflush_ttbls(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    st = qexp ? drop_temp_tables(qexp->rec) : status_t(ST_OK);
    if (st == ST_OK && chkopt && (st = chkopt->droporflush_ttbls()) != ST_OK)
        st = Xec_err(st);
}

// ---- delete

void sql_delete_t::xec_getlocks(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    if (qexp && (st = lock_query(qexp->rec)) != ST_OK)
        st = Xec_err(st);
}

void sql_delete_t::droporflush_ttbls(status_t &st, SQLCA *ca) {
    xec_level_t level(ca);
    if ((st = level.status()) != ST_OK)
        return;
    st = qexp ? drop_temp_tables(qexp->rec) : status_t(ST_OK);
}

void sql_delete_t::xec_init_rsshdls(status_t &st) {
    st = ST_OK;
    if (!qexp)
        return;
    qexpinfo_t &main = qexp->rec;
    if (main.root && (st = main.root->xec_init_rsshdls(&main)) != ST_OK)
        return;
    if (rows && !dls_empty(rows) && (st = target_handles(*static_cast<tblinfo_t *>(dls_last(rows)), true)) != ST_OK)
        return;
    st = table_handles(main, false);
}

void sql_delete_t::xec_clear_rsshdls(status_t &st) {
    st = ST_OK;
    if (rows && !dls_empty(rows)) {
        auto *target = static_cast<tblinfo_t *>(dls_last(rows));
        drop(target->tplhdl);
        drop(target->rsshdl);
        drop(target->cur_tid);
    }
    if (!qexp)
        return;
    qexpinfo_t &main = qexp->rec;
    if (main.root && (st = main.root->xec_clear_rsshdls(&main)) != ST_OK)
        return;
    clear_table_handles(main);
}
