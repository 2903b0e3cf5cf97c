// CREATE INDEX and DROP INDEX: the storage layer's index, its sysindexes rows and, where the
// storage layer leaves it to the engine, the index filled from a sorted copy of the table.
//
//   chk_idxlmts        a table may hold at most 100 sysindexes rows
//   updt_idx_dd        one sysindexes row per key column
//   sql_crindex_t::execute, droporflush_ttbls    the index, and the sorted copy dropped
//   sql_drindex_t::execute
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/sqllist.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/runtime/values/rowid.h"

#include <cstdio>
#include <memory>
#include <vector>

constexpr int ST_TOO_MANY_INDEXES = -20051; // "Too many indexes on this table"
constexpr int DDM_IDX_ROWS = 100;

void chk_idxlmts(status_t &st, const char *owner, const char *tblname);
void updt_idx_dd(status_t &st, const idxdesc_t &idx);

namespace {

constexpr int LOCK_INDEX = 2, LOCK_DROP = 7;
constexpr int KIND_TEMPORARY = 1;

bool descending(const idxdesc_t &idx, int i) {
    return idx.order && i < idx.order->count() && numlist_at(idx.order, i) != 0;
}

std::vector<const fldinfo_t *> key_columns(const idxdesc_t &idx) {
    std::vector<const fldinfo_t *> cols;
    if (!idx.keycols)
        return cols;
    pl_iter_t it(*idx.keycols);
    while (auto *f = static_cast<const fldinfo_t *>(it.next()))
        cols.push_back(f);
    return cols;
}

// The lists of one build: the row buffer (key columns at their numbers), the sort list (key
// columns, then the row id), the index keys; the values are shared and owned here.
struct build_t {
    build_t(int n, char method, bool dup)
        : keys(n > 0 ? n : 1, method, dup ? 1 : 0, 3), row(n > 0 ? n : 1, 3), sort(n + 1, 3), index(n > 0 ? n : 1, 3),
          tempkeys(n > 0 ? n : 1, 'B', 0, 3) {}
    ~build_t() {
        for (data_t *v : values)
            delete v;
    }
    keydesc_t keys;
    fldl_val_t row, sort, index;
    keydesc_t tempkeys; // the sorted copy's order: its fields 0..n-1
    std::vector<data_t *> values;
    data_tid_t *rowid = nullptr;
};

status_t describe_keys(const idxdesc_t &idx, build_t &b) {
    const std::vector<const fldinfo_t *> cols = key_columns(idx);
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const fldinfo_t &c = *cols[static_cast<std::size_t>(i)];
        data_t *v = data_get_obj(data_get_typeid(c.tyname), (c.width << 8) | (c.scale & 0xff), 1);
        if (!v) {
            err_trace(MOD_DDM, "crindex::execute", "No mem !");
            return ST_NOMEM;
        }
        b.values.push_back(v);
        const bool text = v->type() == DT_VARCHAR || v->type() == DT_CHAR;
        const int size = v->data_max_hostsize() - (text ? 1 : 0);
        const int colno = c.colid.value();
        const int order = descending(idx, i) ? 1 : 0;
        status_t st;
        if ((st = b.row.fv_add_val(colno, v, 0)) != ST_OK || (st = b.sort.fv_add_val(i, v, 0)) != ST_OK ||
            (st = b.index.fv_add_val(i, v, 0)) != ST_OK ||
            (st = b.keys.kd_add_key(colno, size, i, 0, order)) != ST_OK ||
            (st = b.tempkeys.kd_add_key(i, size, i, 0, order)) != ST_OK)
            return st;
    }
    auto *rowid = new data_tid_t(0, 1);
    b.values.push_back(rowid);
    b.rowid = rowid;
    return b.sort.fv_add_val(static_cast<int>(cols.size()), rowid, 0);
}

// "TEMP" and six characters no earlier sorted copy of this process had.
void temp_name(char *name, std::size_t size) {
    static unsigned next = 0;
    std::snprintf(name, size, "TEMP%06u", next++ % 1000000u);
}

// The sorted copy of the key columns and row ids, then the index appended from it in order.
status_t fill_index(sql_crindex_t &s, tblinfo_t &t, build_t &b) {
    tpl_scanhdl_t *scan = nullptr;
    status_t st = t.rsshdl->tpl_scanhdl_ctor(t.context, t.tblid, 0, &scan);
    std::unique_ptr<tpl_scanhdl_t> scan_owner(scan);
    std::uint16_t tsid = 0;
    if (st == ST_OK)
        ddm_get_tmp_tsid(st, tsid);
    tid_hdl_t *tid = nullptr;
    if (st == ST_OK)
        st = t.rsshdl->tid_hdl_ctor(&tid);
    std::unique_ptr<tid_hdl_t> tid_owner(tid);
    if (st != ST_OK || !scan)
        return st;
    tpl_hdl_t *copy = nullptr;
    std::unique_ptr<tpl_hdl_t> copy_owner;
    for (bool first = true;; first = false) {
        if ((st = scan->tpl_scan_fetch(&b.row, tid)) == SM_END_OF_SCAN)
            break;
        if (st != ST_OK)
            return st;
        if (first) {
            fld_list_t fields(b.sort.count(), 3);
            for (int i = 0; i < b.sort.count(); ++i) {
                const data_t *v = b.sort.item(i)->value;
                const bool text = v->type() == DT_VARCHAR || v->type() == DT_CHAR;
                fields.fl_add_fld(i, v->data_max_hostsize() - (text ? 1 : 0), v->type(), v->precision(), v->scale());
            }
            char name[DDM_NAME];
            temp_name(name, sizeof name);
            int space = tsid;
            if (sm_hdl_t *m = sm_current())
                m->sm_get_id("temp", &space);
            if ((st = t.rsshdl->tpl_add_table(rssid_t(space), 0, KIND_TEMPORARY, &fields, name, 0, &s.ttblid, nullptr,
                                              nullptr, 0)) != ST_OK ||
                (st = t.rsshdl->tpl_hdl_ctor(t.context, s.ttblid, &copy)) != ST_OK)
                return st;
            copy_owner.reset(copy);
        }
        if ((st = b.rowid->set_tid(tid)) != ST_OK || (st = copy->tpl_insert(&b.sort, nullptr, nullptr)) != ST_OK)
            return st;
    }
    if (!copy)
        return ST_OK;
    if ((st = copy->tpl_sort(&b.tempkeys, nullptr)) != ST_OK)
        return st;
    idx_hdl_t *ix = nullptr;
    if ((st = t.rsshdl->idx_hdl_ctor(t.context, t.tblid, s.req.idxid, 0, &ix)) != ST_OK)
        return st;
    std::unique_ptr<idx_hdl_t> ix_owner(ix);
    if (!ix)
        return ST_INTERNAL;
    ix->ix_set_options(s.req.pctfree);
    tpl_scanhdl_t *sorted = nullptr;
    if ((st = t.rsshdl->tpl_scanhdl_ctor(t.context, s.ttblid, 0, &sorted)) != ST_OK) {
        delete sorted;
        return st;
    }
    std::unique_ptr<tpl_scanhdl_t> sorted_owner(sorted);
    tid_hdl_t *at = nullptr;
    if ((st = t.rsshdl->tid_hdl_ctor(&at)) != ST_OK)
        return st;
    std::unique_ptr<tid_hdl_t> at_owner(at);
    while ((st = sorted->tpl_scan_fetch(&b.sort, at)) == ST_OK) {
        if ((st = b.rowid->get_tid(tid)) != ST_OK || (st = ix->ix_append(&b.index, tid)) != ST_OK)
            return st;
    }
    return st == SM_END_OF_SCAN ? status_t(ST_OK) : st;
}

// The table the statement names, with the handles of the run (the record-store handle is the
// statement's).
status_t index_table(rss_hdl_t *&rss, const idxdesc_t &req, tblinfo_t &t) {
    tblinfo_init(&t);
    ddm_name_copy(t.owner, req.tblowner, sizeof t.owner);
    ddm_name_copy(t.tblname, req.tblname, sizeof t.tblname);
    status_t st;
    ddm_get_tblid(st, t.owner, &t, 0);
    if (st != ST_OK)
        return st;
    if (t.view)
        return ST_TBL_NOTFOUND;
    if (!rss && rss_hdl_ctor(sm_current(), t.context, &rss) != ST_OK)
        err_trace(MOD_DDM, "crindex::execute", "rss_hdl_ctor");
    t.rsshdl = rss;
    return rss ? status_t(ST_OK) : status_t(ST_NOMEM);
}

// The descriptor borrows the record-store handle.
void release_table(tblinfo_t &t) {
    t.rsshdl = nullptr;
    tblinfo_free(&t);
}

status_t create_index(sql_crindex_t &s) {
    tblinfo_t t;
    status_t st = index_table(s.rss, s.req, t);
    if (st == ST_OK) {
        for (tid_hdl_t **tid : {&t.null_tid, &t.cur_tid})
            if (!*tid && t.rsshdl->tid_hdl_ctor(tid) != ST_OK)
                err_trace(MOD_DDM, "crindex::execute", "tid_hdl_ctor");
        if (!t.tplhdl)
            st = t.rsshdl->tpl_hdl_ctor(t.context, t.tblid, &t.tplhdl);
    }
    build_t b(s.req.nkeys, s.req.method ? s.req.method : 'B', !s.req.unique);
    if (st == ST_OK && (st = describe_keys(s.req, b)) == ST_OK)
        chk_idxlmts(st, t.owner, t.tblname);
    if (st == ST_OK && t.tplhdl && (st = t.tplhdl->lock_table(LOCK_INDEX, 0)) == ST_NOTIMPL)
        st = ST_OK;
    if (st == ST_OK)
        st = t.rsshdl->create_index(rssid_t(s.req.segid), t.tblid, &b.keys, &s.req, &s.req.idxid);
    if (st == ST_OK && sm_query_flag(t.rsshdl, 'B', 8))
        updt_idx_dd(st, s.req);
    if (st == ST_OK && sm_query_flag(t.rsshdl, 'B', 1))
        st = fill_index(s, t, b);
    release_table(t);
    delete s.rss;
    s.rss = nullptr;
    return st;
}

status_t drop_index(sql_drindex_t &s) {
    tblinfo_t t;
    status_t st = index_table(s.rss, s.req, t);
    if (st == ST_OK && sm_query_flag(t.rsshdl, 'B', 8)) {
        cat_vars_t in;
        in.in_int(s.req.idxid);
        st = cat_execute(cat_stmt(1011), &in);
    }
    if (st == ST_OK)
        st = ddl_lock(t, LOCK_DROP, "drindex::execute");
    if (st == ST_OK)
        st = t.rsshdl->drop_index(rssid_t(s.req.segid), t.tblid, s.req.idxid);
    release_table(t);
    delete s.rss;
    s.rss = nullptr;
    return st;
}

} // namespace

void chk_idxlmts(status_t &st, const char *owner, const char *tblname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    std::int32_t count = 0, ind = 0;
    cat_vars_t out;
    out.out_int(&count, &ind);
    cat_cursor_t cur(cat_stmt(1040));
    if ((st = cur.open(&in)) != ST_OK)
        return;
    const status_t fetched = cur.fetch(out);
    const status_t closed = cur.close("chk_idxlmts");
    if ((st = fetched != ST_OK && fetched != ST_NODATA ? fetched : closed) != ST_OK)
        return;
    if (fetched == ST_NODATA || ind < 0)
        count = 0;
    st = count < DDM_IDX_ROWS ? status_t(ST_OK) : status_t(ST_TOO_MANY_INDEXES);
}

void updt_idx_dd(status_t &st, const idxdesc_t &idx) {
    st = ST_OK;
    const std::vector<const fldinfo_t *> cols = key_columns(idx);
    for (int i = 0; i < static_cast<int>(cols.size()) && st == ST_OK; ++i) {
        const char method[2] = {idx.method, '\0'};
        cat_vars_t in;
        in.in_int(idx.idxid).in_int(idx.segid).in_text(idx.idxname).in_text(idx.idxowner);
        in.in_text(idx.tblname).in_text(idx.tblowner).in_text(cols[static_cast<std::size_t>(i)]->colname);
        in.in_text(idx.unique ? "U" : "D", 2).in_text(descending(idx, i) ? "D" : "A", 2);
        in.in_text(idx.compress ? "C" : "N", 2).in_text(method, 2).in_int(i);
        st = cat_execute(cat_stmt(1010), &in);
    }
}

void sql_crindex_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(create_index(*this)) : frame.status();
}

void sql_crindex_t::droporflush_ttbls(status_t &st, SQLCA *) {
    st = ST_OK;
    if (ttblid.value() == -1)
        return;
    int space = 0;
    if (sm_hdl_t *m = sm_current())
        m->sm_get_id("temp", &space);
    rss_hdl_t *temp = nullptr;
    if ((st = rss_hdl_ctor(sm_current(), space, &temp)) == ST_OK && temp)
        st = temp->tpl_drop_table(rssid_t(-1), ttblid);
    delete temp;
    ttblid = rssid_t(-1);
}

void sql_drindex_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(drop_index(*this)) : frame.status();
}
