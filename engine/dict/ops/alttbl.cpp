// ALTER TABLE: columns added or modified and constraints dropped, the storage layer told first,
// the catalog following when the storage layer leaves its rows to the engine.
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/ops/tblcat.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/txn/tm.h"

#include <cstring>
#include <memory>

namespace {

// Carries out ALTER TABLE in one pass: alter finds the table, reads its present columns, borrows
// the statement's record-store handle, builds a field list and hands all of it to the function for
// the statement's kind. Each of these calls tpl_alter_table before it touches the catalog, so a
// refusal by the storage layer leaves the catalog rows as they were. A status other than ST_OK
// stops the remaining steps and travels back to execute, which stores it in the SQLCA.
constexpr int ST_NOT_EMPTY = -20060; // "Table not empty"
// Operation codes for tpl_alter_table. They differ from the statement's own kind, where 0 adds, 1
// modifies and 3 drops a constraint.
constexpr int ALTER_ADD = 2, ALTER_MODIFY = 3, ALTER_DROP_CONSTRAINT = 8;
constexpr int ISOLATION_SERIAL = 3;

struct columns_t {
    ddm_col_t **cols = nullptr;
    int count = 0;
    // Exact, case-sensitive comparison; null means the table has no such column, and callers must
    // test for it.
    const ddm_col_t *find(const char *name) const {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(cols[i]->name, name) == 0)
                return cols[i];
        return nullptr;
    }
};

// Owns the field list and releases it when alter returns, whichever step failed.
struct fields_t {
    fld_list_t *list = nullptr;
    ~fields_t() { vl_delete(list); }
};

// Calls f with each item and its position from 0, and stops at the first status other than ST_OK.
// A null list counts as success.
template <class F>
status_t each_item(sql_fdeflist_t *items, F f) {
    if (!items)
        return ST_OK;
    pl_iter_t it(*items);
    for (int i = 0; auto *d = static_cast<sql_fdef_t *>(it.next()); ++i)
        if (status_t st = f(*d, i); st != ST_OK)
            return st;
    return ST_OK;
}

const char *nullflag(const sql_fdef_t &d) { return d.notnull == 1 ? "N" : "Y"; }

// One row of the table read at the serializable level: -20060 when there is one.
status_t table_empty(tblinfo_t &t) {
    tid_hdl_t *tid = nullptr;
    status_t st = t.rsshdl->tid_hdl_ctor(&tid);
    // Takes ownership before the status is tested, so the early return releases whatever the
    // constructor call produced.
    std::unique_ptr<tid_hdl_t> tid_owner(tid);
    if (st != ST_OK)
        return st;
    tm_t *tm = tm_current();
    // The level is the transaction's, not this scan's, so it is remembered here and put back
    // below. No return may be added between the two, or the transaction would stay serializable.
    const int level = tm ? tm->tm_get_isolation() : 0;
    if (tm)
        tm->tm_set_isolation(ISOLATION_SERIAL);
    tpl_scanhdl_t *scan = nullptr;
    st = t.rsshdl->tpl_scanhdl_ctor(t.context, t.tblid, 0, &scan);
    if (st == ST_OK) {
        fldl_val_t none(1, 3);
        // A table the storage layer cannot open has no row to show.
        st = scan ? scan->tpl_scan_fetch(&none, tid) : status_t(SM_END_OF_SCAN);
    }
    delete scan;
    if (tm)
        tm->tm_set_isolation(level);
    // The meaning is turned round here: a successful fetch is the failure, the end of the scan is
    // the success, and other errors pass through unchanged.
    if (st == ST_OK)
        return ST_NOT_EMPTY;
    return st == SM_END_OF_SCAN ? status_t(ST_OK) : st;
}

status_t add_columns(sql_alttbl_t &s, tblinfo_t &t, const columns_t &have, const fields_t &f) {
    status_t st = ST_OK;
    bool notnull = false;
    // The comma expression records the flag and still yields ST_OK, so the walk is not cut short.
    each_item(s.cols, [&](sql_fdef_t &d, int) { return notnull = notnull || d.notnull == 1, status_t(ST_OK); });
    // A NOT NULL column is accepted only for an empty table, as rows already stored would have no
    // value for it. The test comes before the storage call, so a refusal changes nothing.
    if (notnull && (st = table_empty(t)) != ST_OK)
        return st;
    if ((st = t.rsshdl->tpl_alter_table(rssid_t(t.segid), t.tblid, ALTER_ADD, have.count, t.tblname, f.list)) != ST_OK)
        return st;
    if (!sm_query_flag(t.rsshdl, 'B', 8))
        return ST_OK;
    return each_item(s.cols, [&](sql_fdef_t &d, int i) {
        // The storage layer numbers new columns after the table's; a list it left alone
        // still counts from 0.
        int id = static_cast<const fld_item_t *>((*f.list)[i])->fldno;
        // With 5 existing columns, a first new column numbered 5 stays 5, while one still numbered
        // 0 becomes 5 and the next, numbered 1, becomes 6.
        if (id < have.count)
            id += have.count;
        cat_vars_t in;
        in.in_int(id).in_text(d.name).in_text(t.tblname).in_text(t.owner).in_text(d.tyname, 10);
        // The size word holds the width above the low 8 bits and the scale within them: 2562 is
        // width 10, scale 2.
        in.in_int(d.size >> 8).in_int(d.size & 0xff).in_text(nullflag(d), 2).in_text("", 251);
        return cat_execute(cat_stmt(1003), &in);
    });
}

// An item without a type name takes the column's type, width and scale.
void complete_items(sql_alttbl_t &s, const columns_t &have) {
    each_item(s.cols, [&](sql_fdef_t &d, int) {
        const ddm_col_t *c = have.find(d.name);
        if (c && !d.tyname[0]) {
            ddm_name_copy(d.tyname, c->tyname, sizeof d.tyname);
            // Packs width and scale the way the catalog statements unpack them: width 10 and scale
            // 2 give 2562.
            d.size = (c->width << 8) | (c->scale & 0xff);
        }
        return status_t(ST_OK);
    });
}

status_t modify_columns(sql_alttbl_t &s, tblinfo_t &t, const columns_t &have, const fields_t &f) {
    // All items are checked before the storage layer is called, so one refused item leaves the
    // whole table unaltered.
    status_t st = each_item(s.cols, [&](sql_fdef_t &d, int) {
        const ddm_col_t *c = have.find(d.name);
        if (!c)
            return status_t(ST_OK);
        // Going from width 10 to 20 within one type skips the null check. An equal width is not
        // wider, so an item that complete_items filled from the column itself is checked.
        const bool wider = std::strcmp(d.tyname, c->tyname) == 0 && (d.size >> 8) > c->width;
        if (wider)
            return status_t(ST_OK);
        status_t null;
        ddm_chk_nullcol(null, t.owner, t.tblname, d.name);
        return null;
    });
    if (st != ST_OK)
        return st;
    if ((st = t.rsshdl->tpl_alter_table(rssid_t(t.segid), t.tblid, ALTER_MODIFY, have.count, t.tblname, f.list)) !=
        ST_OK)
        return st;
    if (!sm_query_flag(t.rsshdl, 'B', 8))
        return ST_OK;
    return each_item(s.cols, [&](sql_fdef_t &d, int) {
        cat_vars_t in;
        // New values come first here, then the owner, table and column that identify the row;
        // adding a column binds them in another order.
        in.in_text(d.tyname, 10).in_int(d.size >> 8).in_int(d.size & 0xff).in_text(nullflag(d), 2);
        in.in_text(t.owner).in_text(t.tblname).in_text(d.name);
        return cat_execute(cat_stmt(1017), &in);
    });
}

status_t drop_constraint(sql_alttbl_t &s, tblinfo_t &t, const columns_t &have, const fields_t &f) {
    status_t st = t.rsshdl->tpl_alter_table(rssid_t(t.segid), t.tblid, ALTER_DROP_CONSTRAINT, have.count, t.tblname,
                                            f.list);
    if (st != ST_OK)
        return st;
    const altinfo_t &a = s.item;
    const bool catalog = sm_query_flag(t.rsshdl, 'B', 8);
    const char *owner = t.owner, *tbl = t.tblname, *name = a.cnstname;
    // A check constraint has no index to look up or drop, so it takes its own path and returns.
    if (a.kind == 3) {
        ddm_del_cnstr_row(st, owner, tbl, name);
        if (st == ST_OK)
            ddm_del_cnstr_chkcols(st, owner, tbl, name);
        if (st == ST_OK)
            ddm_del_cnstr_chk(st, owner, tbl, name);
        if (st == ST_OK && catalog)
            ddm_updt_systbl_check(st, owner, tbl, 'N');
        return st;
    }
    if (a.kind < 0 || a.kind > 3) {
        ERR_INVARIANT(MOD_DDM, "alttbl::execute", "unknown constraint kind");
        return ST_OK;
    }
    char idxname[DDM_NAME] = {};
    // Fetched first, while the constraint's rows still exist, because the index is dropped by this
    // name only after they are gone.
    ddm_cnst_idx(st, owner, tbl, name, idxname);
    if (st == ST_OK)
        ddm_del_cnstr_keycols(st, owner, tbl, name);
    if (st == ST_OK)
        ddm_del_cnstr_row(st, owner, tbl, name);
    if (st == ST_OK && a.kind == 0 && catalog)
        ddm_updt_systbl_pkey(st, owner, tbl, 'N');
    if (st == ST_OK && a.kind == 1 && catalog)
        ddm_updt_systbl_ckey(st, owner, tbl, 'N');
    if (st == ST_OK && a.kind == 2) {
        ddm_del_cnstr_ref(st, owner, tbl, name);
        if (st == ST_OK && catalog)
            ddm_updt_systbl_fkey(st, owner, tbl, 'N');
    }
    if (st == ST_OK)
        ddm_drop_cnstidx(st, owner, tbl, idxname);
    return st;
}

status_t alter(sql_alttbl_t &s) {
    tblinfo_t t;
    status_t st = ddl_lookup(t, s.tbl);
    // A view is answered like an unknown table.
    if (st == ST_OK && t.view)
        st = ST_TBL_NOTFOUND;
    columns_t have;
    if (st == ST_OK)
        ddm_get_flds(st, t.owner, t.tblname, nullptr, have.cols, have.count);
    if (st == ST_OK) {
        ddl_rss(s.tbl, "alttbl::execute");
        t.rsshdl = s.tbl.rsshdl;
        // ddl_rss returns no status; a handle that is still null is the only sign that opening
        // failed.
        if (!t.rsshdl)
            st = ST_NOMEM;
    }
    fields_t f;
    // Must precede the building of the field list, which is made from these same items and needs
    // their types and sizes.
    if (st == ST_OK && s.kind == 1)
        complete_items(s, have);
    if (st == ST_OK && !(f.list = xec_fdef_fields(s.cols, "alttbl::execute")))
        st = ST_NOMEM;
    if (st == ST_OK) {
        switch (s.kind) {
        case 0: st = add_columns(s, t, have, f); break;
        case 1: st = modify_columns(s, t, have, f); break;
        case 3: st = drop_constraint(s, t, have, f); break;
        default: ERR_INVARIANT(MOD_DDM, "alttbl::execute", "1"); break;
        }
    }
    // The handle belongs to the statement's table record. Without this line tblinfo_free would
    // delete it and leave s.tbl with a dangling pointer.
    t.rsshdl = nullptr;
    tblinfo_free(&t);
    return st;
}

} // namespace

void sql_alttbl_t::execute(status_t &st, const char *, SQLCA *ca) {
    // The frame must outlive the call to alter, since its destructor restores the previous level.
    // If it could not be set up, its own status is returned and alter does not run.
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(alter(*this)) : frame.status();
}
