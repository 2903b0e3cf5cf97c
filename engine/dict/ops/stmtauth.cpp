// Statement authorization checks: each statement class's xec_validate_stmtexec and
// xec_isauth, and the list checks they share.
//
// Field roles read here: CREATE TABLE and CREATE VIEW name their owner first; RENAME holds the
// parse-time user, the object's owner, its name and, as its value, the object kind; UPDATE
// STATISTICS the owner and the table, its form (1: a table is named) and the kind as its value;
// synonyms and links hold their owner second and their public flag as their byte. The target
// of UPDATE and DELETE is the first entry of the statement's table list.
#include "engine/dict/ops/stmtauth.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/front/model/cmd_ddl.h"

#include <cstring>

namespace {

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

void set_code(SQLCA *ca, int code) {
    if (ca)
        ca->sqlcode = code;
}

// Answers allowed; a refusal stores its code.
bool decide(bool allowed, SQLCA *ca, int refusal) {
    if (!allowed)
        set_code(ca, refusal);
    return allowed;
}

// The user whose privileges a reference needs: a table brought in by a view is read with the
// privileges of the view's owner.
const char *checked_user(const char *user, const tblinfo_t &t) { return t.origin ? t.origin->owner : user; }

bool ref_passes(const char *user, const tblinfo_t &t, int code) {
    return t.temp || auth_check(checked_user(user, t), 0, t.owner, t.tblname, nullptr, code, t.view, nullptr);
}

tblinfo_t *first_table(dls_head_t *tables) {
    return tables && !dls_empty(tables) ? static_cast<tblinfo_t *>(dls_nth(tables, 0)) : nullptr;
}

// The code on every table of the list but skip.
bool others_pass(const char *user, dls_head_t *tables, const tblinfo_t *skip, int code) {
    if (!tables)
        return true;
    dls_iter_t it(tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        if (t != skip && !ref_passes(user, *t, code))
            return false;
    return true;
}

dls_head_t *tables_of(qexp_t *qexp) { return qexp ? qexp->rec.tables : nullptr; }

// Owner-or-DBA checks of the catalog objects other than tables: a public object needs DBA.
bool own_or_dba(const char *user, const char *owner, bool is_public) {
    return (!is_public && same(owner, user)) || auth_isdba(user, 0);
}

bool named(const sql_privreq_t &req, int priv) { return req.privs[priv] || req.privs[PRIV_ALL]; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Shared checks

bool auth_tbllist(const char *user, dls_head_t *tables, int code) { return others_pass(user, tables, nullptr, code); }

bool auth_refcols(const char *user, const char *refowner, const char *reftbl, ptr_list_t *refcols) {
    if (auth_check(user, 0, refowner, reftbl, nullptr, AUTH_REFERENCES, 0, nullptr))
        return true;
    if (!refcols || refcols->count() == 0)
        return false;
    pl_iter_t it(*refcols);
    while (auto *f = static_cast<fldinfo_t *>(it.next()))
        if (!auth_check(user, 0, refowner, reftbl, f->colname, AUTH_REFERENCES, 0, nullptr))
            return false;
    return true;
}

bool auth_updcols(const char *user, const tblinfo_t *target, ptr_list_t *setlist) {
    if (!target || target->temp || ref_passes(user, *target, AUTH_UPDATE))
        return true;
    if (target->view)
        return false;
    if (!setlist)
        return true;
    pl_iter_t it(*setlist);
    while (auto *item = static_cast<upd_item_t *>(it.next()))
        if (item->fld &&
            !auth_check(user, 0, target->owner, target->tblname, item->fld->colname, AUTH_UPDATE, 0, nullptr))
            return false;
    return true;
}

bool can_grant_colperms(const sql_privreq_t &req, int code) {
    if (code < 0 || code >= AUTH_CODES) {
        err_trace(MOD_AUTH, "can_grant_colperms", "invalid auth type!");
        return false;
    }
    sql_idlist *cols = code == AUTH_UPDATE ? req.updcols : code == AUTH_REFERENCES ? req.refcols : nullptr;
    if (!cols || cols->count() == 0)
        return false;
    pl_iter_t it(*cols);
    while (auto *c = static_cast<id_item_t *>(it.next())) {
        status_t st;
        char upd = ' ', ref = ' ';
        auth_cola_getusrperms(st, req.name, req.tbl.owner, req.tbl.tblname, c->name, upd, ref, 0);
        if (st != ST_OK) {
            if (st != ST_NODATA)
                err_trace(MOD_AUTH, "can_grant_colperms", "can_grant_colperms (1)");
            return false;
        }
        if ((code == AUTH_UPDATE ? upd : ref) != 'g')
            return false;
    }
    return true;
}

bool grant_perms_present(const sql_privreq_t &req) {
    status_t st;
    char perms[AUTH_CODES];
    auth_tba_getusrperms(st, req.name, req.tbl.owner, req.tbl.tblname, perms, 0);
    if (st != ST_OK) {
        if (st != ST_NODATA)
            err_trace(MOD_AUTH, "grant_perms_present", "grant_perms_present (1)");
        return false;
    }
    static const struct {
        int priv, code;
    } direct[] = {
        {PRIV_SELECT, AUTH_SELECT}, {PRIV_INSERT, AUTH_INSERT}, {PRIV_DELETE, AUTH_DELETE},
        {PRIV_ALTER, AUTH_ALTER},   {PRIV_INDEX, AUTH_INDEX},
    };
    for (const auto &d : direct)
        if (named(req, d.priv) && perms[d.code] != 'g')
            return false;
    auto column_kind = [&](int priv, int code) {
        return !named(req, priv) || perms[code] == 'g' || (perms[code] == '*' && can_grant_colperms(req, code));
    };
    return column_kind(PRIV_UPDATE, AUTH_UPDATE) && column_kind(PRIV_REFERENCES, AUTH_REFERENCES);
}

// ---------------------------------------------------------------------------------------------
// Read-only transactions

void sql_cmd_t::xec_validate_stmtexec(status_t &st) {
    st = cat_isolation() == 1 ? status_t(ST_READONLY) : status_t(ST_OK);
}

void sql_select_t::xec_validate_stmtexec(status_t &st) {
    st = cat_isolation() == 1 && lockrows == 1 ? status_t(ST_READONLY) : status_t(ST_OK);
}

// ---------------------------------------------------------------------------------------------
// Data statements

bool sql_select_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0) || auth_tbllist(user, qe.tables, AUTH_SELECT), ca, ST_TBL_NOTFOUND);
}

bool sql_insert_t::xec_isauth(const char *u, SQLCA *ca) {
    set_code(ca, 0);
    ddm_name_copy(user, u, sizeof user);
    if (auth_isdba(u, 0))
        return true;
    bool ok = ref_passes(u, tbl, AUTH_INSERT);
    if (ok && !vals) {
        // INSERT ... SELECT: the query's tables, without the target when it heads the list.
        tblinfo_t *first = first_table(qe.tables);
        const tblinfo_t *skip = first && same(first->owner, tbl.owner) && same(first->tblname, tbl.tblname) ? first
                                                                                                            : nullptr;
        ok = others_pass(u, qe.tables, skip, AUTH_SELECT);
    }
    if (ok && chkopt)
        ok = chkopt->xec_isauth(u);
    return decide(ok, ca, ST_TBL_NOTFOUND);
}

bool sql_delete_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    if (auth_isdba(user, 0))
        return true;
    dls_head_t *tables = tables_of(qexp);
    tblinfo_t *target = first_table(tables);
    bool ok = (!target || (!target->temp && ref_passes(user, *target, AUTH_DELETE))) &&
              others_pass(user, tables, target, AUTH_SELECT);
    return decide(ok, ca, ST_TBL_NOTFOUND);
}

bool sql_update_t::xec_isauth(const char *u, SQLCA *ca) {
    set_code(ca, 0);
    if (auth_isdba(u, 0))
        return true;
    const qre_uid_t &current = *proc_uid1();
    int chosen = -1, empty = -1;
    for (int i = 0; i < 4; ++i) {
        if (!authok[i].user[0]) {
            if (empty < 0)
                empty = i;
            continue;
        }
        if (same(authok[i].user, u)) {
            if (uid_same(authok[i].version, current))
                return true;
            authok[i].user[0] = '\0';
            chosen = i;
        }
    }
    if (chosen < 0)
        chosen = empty >= 0 ? empty : authnext++ % 4;

    dls_head_t *tables = tables_of(qexp);
    tblinfo_t *target = first_table(tables);
    bool update_ok = auth_updcols(u, target, setlist);
    bool ok = update_ok && others_pass(u, tables, target, AUTH_SELECT);
    if (ok && subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next()))
            if (!(ok = auth_tbllist(u, q->qe.tables, AUTH_SELECT)))
                break;
    }
    if (ok && chkopt)
        ok = chkopt->xec_isauth(u);
    if (ok) {
        ddm_name_copy(authok[chosen].user, u, USER_NAME);
        authok[chosen].version = current;
        return true;
    }
    bool visible = !update_ok && target && ref_passes(u, *target, AUTH_SELECT);
    set_code(ca, visible ? ST_NOPRIV : ST_TBL_NOTFOUND);
    return false;
}

bool sql_proc_t::xec_isauth(const char *, SQLCA *) { return true; }

bool sql_lktbl_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    if (auth_isdba(user, 0))
        return true;
    if (req.tables) {
        dls_iter_t it(req.tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next())) {
            bool any = false;
            for (int code : {AUTH_INSERT, AUTH_DELETE, AUTH_UPDATE})
                any = any || auth_check(user, 0, t->owner, t->tblname, nullptr, code, t->view, nullptr);
            any = any || auth_check(user, 0, t->owner, t->tblname, nullptr, AUTH_ALTER, 0, nullptr);
            if (!any)
                return decide(false, ca, ST_TBL_NOTFOUND);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Tables, views, indexes

bool sql_crtbl_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    const char *owner = names[0];
    if (!same(owner, user))
        return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
    if (auth_isdba(user, 0))
        return true;
    if (cnstrs) {
        pl_iter_t it(*cnstrs);
        while (auto *c = static_cast<sql_cnstdef_t *>(it.next()))
            if (c->info.kind == 2 && !auth_refcols(owner, c->info.refowner, c->info.reftbl, c->info.refcols))
                return decide(false, ca, ST_NOPRIV);
    }
    return decide(auth_isresource(user, 0), ca, ST_NEED_RESOURCE);
}

bool sql_crview_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    if (!same(names[0], user))
        return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
    return decide(auth_isdba(user, 0) || auth_tbllist(user, qe.tables, AUTH_SELECT), ca, ST_TBL_NOTFOUND);
}

bool sql_crindex_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    if (auth_isdba(user, 0))
        return true;
    if (!auth_isresource(user, 0))
        return decide(false, ca, ST_NEED_RESOURCE);
    return decide(auth_check(user, 0, req.tblowner, req.tblname, nullptr, AUTH_INDEX, 0, nullptr), ca, ST_TBL_NOTFOUND);
}

// Dropping an index needs its owner or the administrator, as the other catalog objects do
// (own_or_dba). A check that passed every user would let anyone drop another user's index.
bool sql_drindex_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(same(req.idxowner, user) || auth_isdba(user, 0), ca, ST_NEED_DBA);
}

bool sql_alttbl_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_check(user, 0, tbl.owner, tbl.tblname, nullptr, AUTH_ALTER, 0, nullptr), ca, ST_TBL_NOTFOUND);
}

bool sql_drtbl_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0) || same(tbl.owner, user), ca, ST_TBL_NOTFOUND);
}

bool sql_drview_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0) || same(tbl.owner, user), ca, ST_TBL_NOTFOUND);
}

// Checked for the user recorded when the statement was parsed.
bool sql_rename_t::xec_isauth(const char *, SQLCA *ca) {
    set_code(ca, 0);
    const char *u = names[0], *owner = names[1], *name = names[2];
    bool ok = (same(u, owner) && v != 1) || auth_isdba(u, 0) ||
              ((v == 0 || v == 1) && auth_check(u, 0, owner, name, nullptr, AUTH_ALTER, v == 1 ? 1 : 0, nullptr));
    return decide(ok, ca, ST_NEED_DBA);
}

bool sql_updtstat_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    if (!form)
        return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
    const char *owner = names[0], *tbl = names[1];
    bool ok = same(owner, user) || auth_isdba(user, 0) ||
              ((v == 0 || v == 1) && auth_check(user, 0, owner, tbl, nullptr, AUTH_SELECT, v == 1 ? 1 : 0, nullptr));
    return decide(ok, ca, ST_NEED_DBA);
}

// ---------------------------------------------------------------------------------------------
// Privileges and authority

bool sql_grant_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0) || grant_perms_present(req), ca, ST_NOPRIV);
}

bool sql_revoke_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0) || grant_perms_present(req), ca, ST_TBL_NOTFOUND);
}

bool sql_grantdb_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
}

bool sql_revokedb_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
}

// ---------------------------------------------------------------------------------------------
// Synonyms, links, storage requests

bool sql_crsyn_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(own_or_dba(user, names[1], b != 0), ca, ST_NEED_DBA);
}

bool sql_drsyn_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(own_or_dba(user, names[1], b != 0), ca, ST_NEED_DBA);
}

bool sql_crdblink_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(own_or_dba(user, names[1], pub != 0), ca, ST_NEED_DBA);
}

bool sql_drdblink_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(own_or_dba(user, names[1], pub != 0), ca, ST_NEED_DBA);
}

bool sql_stgreq6_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
}

bool sql_stgreq7_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
}

bool sql_stgreq8_t::xec_isauth(const char *user, SQLCA *ca) {
    set_code(ca, 0);
    return decide(auth_isdba(user, 0), ca, ST_NEED_DBA);
}
