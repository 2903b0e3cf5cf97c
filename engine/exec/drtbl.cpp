// DROP TABLE, RENAME and UPDATE STATISTICS execution, each inside an executor level.
//
//   sql_drtbl_t::execute             catalog rows, then the storage layer's indexes and table
//   sql_drtbl_t::xec_clear_rsshdls   releases the table's handles
//   sql_rename_t::execute            the name in the catalog tables of the kind
//   sql_updtstat_t::execute          the statistics of one table or of all
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/ops/tblcat.h"
#include "engine/dict/stat.h"
#include "engine/runtime/storage.h"
#include "engine/exec/cnst.h"
#include "engine/exec/idxmaint.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/cmd_ddl.h"

namespace {

constexpr int LOCK_DROP = 7;

// Drops each index once (a run of summaries with the same index id is one index), then the
// table, under the statement's segment id; the first failure is the answer.
status_t drop_storage(rss_hdl_t *rss, rssid_t segid, const tblinfo_t &t, const xec_envent_t *sums, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0 && sums[i].idxid == sums[i - 1].idxid)
            continue;
        if (status_t st = rss->drop_index(segid, t.tblid, sums[i].idxid); st != ST_OK)
            return st;
    }
    return rss->tpl_drop_table(segid, t.tblid);
}

// t borrows the statement's handles for the run.
status_t drop_table(sql_drtbl_t &s, tblinfo_t &t) {
    status_t st = ddl_lookup(t, s.tbl);
    if (st != ST_OK)
        return Xec_err(st);
    if (t.view)
        return Xec_err(ST_TBL_NOTFOUND);
    if (t.has_pcnstrs == 'Y' || t.has_ucnstrs == 'Y') {
        ddm_chk_references(st, t.owner, t.tblname);
        if (st != ST_OK)
            return Xec_err(st);
    }
    s.tbl.segid = -1;
    if (!s.tbl.rsshdl && rss_hdl_ctor(sm_current(), t.context, &s.tbl.rsshdl) != ST_OK)
        err_trace(MOD_XEC, "drtbl::execute", "rss_hdl_ctor");
    if (!s.tbl.rsshdl)
        return Xec_err(ST_NOMEM);
    t.rsshdl = s.tbl.rsshdl;
    // A table the storage layer keeps (the document's, the catalog's) is refused as it stands.
    if ((st = t.rsshdl->tpl_can_drop(t.tblid)) != ST_OK)
        return Xec_err(st);

    xec_envent_t *sums = nullptr;
    std::int16_t count = 0;
    if (sm_query_flag(t.rsshdl, 'B', 8)) {
        if ((st = getidxlist(0, &t, nullptr, IDX_DELETE, count, sums)) == ST_OK && count > 0)
            st = ddl_by_table(1035, t.owner, t.tblname);
    }
    if (st == ST_OK)
        st = xec_dr_upd_dict(t.owner, t.tblname, &t);
    if (st != ST_OK) {
        xec_free_idxlist(sums, count);
        return Xec_err(st);
    }
    if (!s.tbl.tplhdl && (st = t.rsshdl->tpl_hdl_ctor(t.context, t.tblid, &s.tbl.tplhdl)) != ST_OK) {
        xec_free_idxlist(sums, count);
        return st;
    }
    if (s.tbl.tplhdl && (st = s.tbl.tplhdl->lock_table(LOCK_DROP, 0)) == ST_NOTIMPL)
        st = ST_OK;
    if (st == ST_OK)
        st = drop_storage(t.rsshdl, rssid_t(s.tbl.segid), t, sums, count);
    xec_free_idxlist(sums, count);
    return st == ST_OK ? st : Xec_err(st);
}

// The statements of a rename of that kind, in order; the list ends with 0.
const int *rename_statements(std::int32_t kind) {
    static const int table[] = {1052, 1061, 1055, 1056, 0};
    static const int view[] = {1053, 1052, 1061, 1055, 1056, 0};
    static const int synonym[] = {1054, 0};
    static const int none[] = {0};
    switch (kind) {
    case 0: return table;
    case 1: return view;
    case 2: return synonym;
    default: return none;
    }
}

} // namespace

void sql_drtbl_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, user);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    tblinfo_t t;
    st = drop_table(*this, t);
    t.rsshdl = nullptr;
    tblinfo_free(&t);
}

void sql_drtbl_t::xec_clear_rsshdls(status_t &st) {
    delete tbl.rsshdl;
    delete tbl.tplhdl;
    tbl.rsshdl = nullptr;
    tbl.tplhdl = nullptr;
    st = ST_OK;
}

// Names[1] is the owner, names[2] the old name and names[3] the new one.
void sql_rename_t::execute(status_t &st, const char *user, SQLCA *ca) {
    st = ST_OK;
    if (ssm_internal_depth > 0)
        return;
    xec_level_t level(ca, XEC_NONE, user);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    cat_vars_t in;
    in.in_text(names[3]).in_text(names[1]).in_text(names[2]);
    for (const int *n = rename_statements(v); *n && st == ST_OK; ++n)
        st = cat_execute(cat_stmt(*n), &in);
    ddm_reset_caches();
    if (st != ST_OK)
        st = Xec_err(st);
}

// Only a statement of the application's own runs it: nested inside the engine's own work it
// does nothing. The table's segment id comes from its descriptor (the statement keeps only the
// table id); a synonym's statement names its target in the third and fourth names.
void sql_updtstat_t::execute(status_t &st, const char *user, SQLCA *ca) {
    st = ST_OK;
    if (ssm_internal_depth != 0)
        return;
    xec_level_t level(ca, XEC_NONE, user);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    ++ssm_internal_depth;
    if (form == 0) {
        stat_updt_all(st);
    } else {
        const bool synonym = v == 2;
        tblinfo_t t;
        tblinfo_init(&t);
        ddm_name_copy(t.tblname, synonym ? names[2] : names[0], DDM_NAME);
        ddm_name_copy(t.owner, synonym ? names[3] : names[1], DDM_NAME);
        ddm_get_tblid(st, t.owner, &t, 0);
        if (st == ST_OK)
            stat_updt_tbl(st, t.segid, t.tblid.value());
        tblinfo_free(&t);
    }
    --ssm_internal_depth;
    if (ca)
        ca->sqlcode = st;
    if (st == ST_OK)
        stat_inval_cache();
}
