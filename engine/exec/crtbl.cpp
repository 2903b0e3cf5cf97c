// CREATE TABLE execution, with a column list or filled from a query.
//
//   sql_crtbl_t::init, set_params        the query form's tree and parameters
//   sql_crtbl_t::xec_init_rsshdls, xec_clear_rsshdls   the query's handles
//   sql_crtbl_t::execute                 name check, storage table, catalog rows, the owner's
//                                        privileges, key indexes, constraint rows or the fill
#include "engine/dict/auth.h"
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/ops/tblcat.h"
#include "engine/runtime/storage.h"
#include "engine/exec/stmt.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int ST_TOO_MANY_TABLES_MADE = -20079; // "More Tables cannot be created."
constexpr int XEC_LAST_TABLE_ID = 30000;        // view ids begin above it
constexpr int KIND_PERMANENT = 0;

const char *owner_of(const sql_crtbl_t &s) { return s.names[0]; }
const char *creator_of(const sql_crtbl_t &s) { return s.names[1]; }
const char *table_of(const sql_crtbl_t &s) { return s.names[2]; }
bool query_form(const sql_crtbl_t &s) { return s.textlen > 0; }


// The primary key's columns into keys, each found by name among the definitions; false when
// the table has no primary key.
bool primary_key(const sql_crtbl_t &s, const fld_list_t &fields, keydesc_t &keys) {
    if (!s.cnstrs || !s.cols)
        return false;
    pl_iter_t it(*s.cnstrs);
    while (auto *c = static_cast<const sql_cnstdef_t *>(it.next())) {
        if (c->info.kind != 0 || !c->info.keycols)
            continue;
        pl_iter_t k(*c->info.keycols);
        for (int pos = 0; auto *f = static_cast<const fldinfo_t *>(k.next()); ++pos) {
            pl_iter_t d(*s.cols);
            for (int i = 0; auto *def = static_cast<const sql_fdef_t *>(d.next()); ++i)
                if (std::strcmp(def->name, f->colname) == 0) {
                    keys.kd_add_key(i, static_cast<const fld_item_t *>(fields[i])->len, pos, 0, 0);
                    break;
                }
        }
        return true;
    }
    return false;
}

// The constraint flags, and a self-referencing foreign key bound to the new storage id.
void constraint_flags(sql_crtbl_t &s, rssid_t id, xec_tblrow_t &row) {
    row.has_pcnstrs = row.has_fcnstrs = row.has_ccnstrs = row.has_ucnstrs = 'N';
    if (!s.cnstrs)
        return;
    pl_iter_t it(*s.cnstrs);
    while (auto *c = static_cast<sql_cnstdef_t *>(it.next())) {
        altinfo_t &a = c->info;
        switch (a.kind) {
        case 0: row.has_pcnstrs = 'Y'; break;
        case 1: row.has_ucnstrs = 'Y'; break;
        case 2:
            row.has_fcnstrs = 'Y';
            if (a.reftblid == -1 && std::strcmp(a.reftbl, table_of(s)) == 0 &&
                std::strcmp(a.refowner, owner_of(s)) == 0)
                a.reftblid = static_cast<std::int16_t>(id.value());
            break;
        case 3: row.has_ccnstrs = 'Y'; break;
        default: break;
        }
    }
}

// Every privilege with grant option for the owner, granted by the executing user.
status_t grant_owner(const sql_crtbl_t &s, const char *user) {
    cat_vars_t in;
    for (int i = 0; i < 7; ++i)
        in.in_text("g", 2);
    in.in_text(owner_of(s)).in_text(table_of(s)).in_text(owner_of(s)).in_text(user);
    return cat_execute(cat_stmt(1028), &in);
}

// The indexes of the key constraints, named "sys_" constraint number "_" storage id.
status_t key_indexes(sql_crtbl_t &s, rssid_t id, SQLCA *ca) {
    if (!s.cnstrs)
        return ST_OK;
    pl_iter_t it(*s.cnstrs);
    while (auto *c = static_cast<sql_cnstdef_t *>(it.next())) {
        altinfo_t &a = c->info;
        if (a.kind < 0 || a.kind > 2)
            continue;
        char name[DDM_NAME];
        std::snprintf(name, sizeof name, "sys_%03d_%09d", static_cast<int>(a.seq), static_cast<int>(id.value()));
        ddm_name_copy(a.cnstname, name, sizeof a.cnstname);
        status_t st;
        ddm_crt_cnstidx(st, name, owner_of(s), table_of(s), a.keycols, a.kind != 2, ca);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

// The parameters kept from set_params as the fill statement's input columns.
bool fill_params(const SQLDA *area, cat_vars_t &in) {
    for (int i = 0; area && i < area->n_used; ++i) {
        const bool null = area->ind && area->ind[i] && *area->ind[i] < 0;
        in.in_host(area->type[i], area->len[i], area->data[i], null);
    }
    return in.ok();
}

// "insert into owner.table query" under the executing user: the insert is checked for that
// user's rights like any statement of the application.
status_t fill(sql_crtbl_t &s, const char *user, SQLCA *ca) {
    char text[CAT_TEXT_MAX];
    const int n = std::snprintf(text, sizeof text, "insert into %s.%s %s", owner_of(s), table_of(s), s.text);
    if (n < 0 || n >= static_cast<int>(sizeof text))
        return ST_TEXT_LONG;
    cat_vars_t in;
    if (!fill_params(s.params, in))
        return ST_BAD_SQLDA;
    uid_renew(&s.filluid);
    ++ssm_internal_depth;
    status_t st;
    SQLCA own{};
    cat_runner().prepare(st, user, &s.filluid, 1, text, &own);
    if (st == ST_OK && own.sqlcode < 0)
        st = own.sqlcode;
    if (st == ST_OK) {
        own = SQLCA{};
        cat_runner().execute(st, user, &s.filluid, 1, text, &in, &own);
        if (st == ST_OK && own.sqlcode < 0)
            st = own.sqlcode;
    }
    --ssm_internal_depth;
    if (ca && st == ST_OK)
        ca->sqlerrd[2] = own.sqlerrd[2];
    return st;
}

// The storage table: its column list, its primary key, the call. The field ids go back into the
// definitions.
status_t make_table(sql_crtbl_t &s, rssid_t space, rssid_t &id) {
    fld_list_t *fields = xec_fdef_fields(s.cols, "crtbl::execute");
    if (!fields)
        return ST_NOMEM;
    keydesc_t keys(s.cols && s.cols->count() > 0 ? s.cols->count() : 1, 'B', 0, 3);
    const bool keyed = primary_key(s, *fields, keys);
    if (!s.rss && rss_hdl_ctor(sm_current(), 0, &s.rss) != ST_OK)
        err_trace(MOD_XEC, "crtbl::execute", "rss_hdl_ctor");
    status_t st = s.rss ? s.rss->tpl_add_table(space, s.v2, KIND_PERMANENT, fields, table_of(s), 0, &id,
                                               keyed ? &keys : nullptr, nullptr, 0)
                        : status_t(ST_NOMEM);
    if (st == ST_OK && s.cols) {
        pl_iter_t it(*s.cols);
        for (int i = 0; auto *def = static_cast<sql_fdef_t *>(it.next()); ++i)
            def->colno = static_cast<const fld_item_t *>((*fields)[i])->fldno;
    }
    vl_delete(fields);
    return st;
}

void release_rss(sql_crtbl_t &s) {
    delete s.rss;
    s.rss = nullptr;
}

status_t create(sql_crtbl_t &s, const char *user, SQLCA *ca) {
    int space = 0;
    status_t st = ST_OK;
    if (sm_hdl_t *m = sm_current(); m && (st = m->sm_get_id(s.segname, &space)) != ST_OK)
        return st;
    if ((st = ddl_name_free(owner_of(s), table_of(s))) != ST_OK)
        return Xec_err(st);
    if (query_form(s) && (!s.cols || s.cols->count() == 0))
        return Xec_err(ST_NO_COLUMNS);

    rssid_t id(-1);
    if ((st = make_table(s, rssid_t(space), id)) != ST_OK) {
        release_rss(s);
        return Xec_err(st);
    }
    // Ids above the last table id are the views'.
    if (id.value() > XEC_LAST_TABLE_ID) {
        s.rss->tpl_drop_table(rssid_t(-1), id);
        release_rss(s);
        return Xec_err(ST_TOO_MANY_TABLES_MADE);
    }
    xec_tblrow_t row{creator_of(s), owner_of(s), table_of(s),           id.value(), "T", s.v2, s.v1, 'N', 'N',
                     'N',           'N',         s.b1 == 1 ? 'Y' : 'N', space};
    constraint_flags(s, id, row);
    std::uint8_t sys = 0;
    if (sm_query_flag(s.rss, 'B', 8)) {
        ddm_is_systbl(st, owner_of(s), table_of(s), sys);
        row.type = sys ? "S" : "T";
        st = xec_put_systables(row);
        if (st == ST_OK)
            st = xec_put_syscolns(owner_of(s), table_of(s), s.cols);
        if (st != ST_OK) {
            release_rss(s);
            return Xec_err(st);
        }
    }
    release_rss(s);
    if (ssm_internal_depth == 0 && (st = grant_owner(s, user)) != ST_OK)
        return Xec_err(st);
    if ((st = key_indexes(s, id, ca)) != ST_OK)
        return Xec_err(st);
    if (query_form(s)) {
        if ((st = fill(s, user, ca)) != ST_OK) {
            ddm_reset_caches();
            return Xec_err(st);
        }
    } else if (s.cnstrs && s.cnstrs->count() > 0 && !sys) {
        ddm_ins_cnstrs(st, owner_of(s), table_of(s), s.cnstrs, s.b1);
        if (st != ST_OK) {
            ddm_reset_caches();
            return Xec_err(st);
        }
    }
    xec_reg_ttblcleanup();
    return ST_OK;
}

} // namespace

void sql_crtbl_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    init_plan_cost(st, ca);
    if (st != ST_OK)
        return;
    sql_cmd_t::init(st, id, ca);
    if (!query_form(*this))
        return;
    if (qe.root && (st = qe.root->init(&qe)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    st = xec_layout_segment(qe);
}

void sql_crtbl_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    st = ST_OK;
    if (!query_form(*this))
        return;
    xec_level_t level(ca, XEC_SELECT);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    if (qe.root && (st = qe.root->set_params(dyn, &qe, in)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    params = in;
}

// A handle that cannot be made is only reported: the query runs again in the fill statement.
void sql_crtbl_t::xec_init_rsshdls(status_t &st) {
    if (query_form(*this) && xec_query_handles(qe) != ST_OK)
        err_trace(MOD_XEC, "crtbl::xec_init_rsshdls", "rss_hdl_ctor");
    st = ST_OK;
}

void sql_crtbl_t::xec_clear_rsshdls(status_t &st) {
    if (query_form(*this))
        xec_clear_query_handles(qe);
    st = ST_OK;
}

void sql_crtbl_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, user);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    st = create(*this, user, ca);
}
