// GRANT and REVOKE of table and column privileges and of database authority: the rows of
// systabauth, syscolauth and sysdbauth, then a new authorization version.
//
//   sql_grant_t::execute, sql_revoke_t::execute       table and column privileges
//   sql_grantdb_t::execute, sql_revokedb_t::execute   DBA and RESOURCE
//   grant_colperms       the column rows of one grantee
//   revoke_colupd_all, revoke_colupd_list, revoke_colref_all, revoke_colref_list
//                        a blank written into the column rows' upd or ref
#include "engine/dict/auth.h"
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/front/model/cmd_ddl.h"

#include <algorithm>
#include <cstring>
#include <string>

// Turns GRANT and REVOKE into catalog rows by reading what is stored for a grantee, merging the
// request into it and writing the result back. A table row holds one character per authorization
// code: blank for none, 'y' for granted, 'g' for granted with grant option and '*' when the right
// is limited to listed columns, whose own rows then carry the detail. Table rows are written
// before column rows, and database authority follows the same pattern with two characters. The
// authorization cache is renewed only after every name in the list has succeeded.
status_t grant_colperms(const char *grantee, const sql_privreq_t &req);
status_t revoke_colupd_all(const char *grantee, const sql_privreq_t &req);
status_t revoke_colupd_list(const char *grantee, const sql_privreq_t &req);
status_t revoke_colref_all(const char *grantee, const sql_privreq_t &req);
status_t revoke_colref_list(const char *grantee, const sql_privreq_t &req);

namespace {

constexpr int ST_GRANT_SELF = -20047;  // "Granting to self not allowed"
constexpr int ST_REVOKE_SELF = -20048; // "Revoking for self not allowed"
constexpr int LOCK_REVOKE = 3;

// The request's flag of each authorization code.
constexpr int flag_of[AUTH_CODES] = {PRIV_INSERT, PRIV_DELETE, PRIV_UPDATE,    PRIV_SELECT,
                                     PRIV_INDEX,  PRIV_ALTER,  PRIV_REFERENCES};

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// code indexes the stored characters, while privs has its own numbering; flag_of translates
// between them. ALL counts as naming each code.
bool named(const sql_privreq_t &req, int code) { return req.privs[PRIV_ALL] || req.privs[flag_of[code]]; }

// Null and empty lists mean the same: the privilege covers the whole table.
bool has_list(const sql_idlist *list) { return list && list->count() > 0; }

// Stops at the first status other than ST_OK, so later names are not processed. A null list is
// success.
template <class F>
status_t each_name(const sql_idlist *list, F f) {
    if (!list)
        return ST_OK;
    pl_iter_t it(*list);
    while (auto *id = static_cast<const id_item_t *>(it.next()))
        if (status_t st = f(id->name); st != ST_OK)
            return st;
    return ST_OK;
}

// Binds each character as a one-letter string of its own, because every privilege is a separate
// column in the statement.
void put_chars(cat_vars_t &in, const char *chars, int n) {
    for (int i = 0; i < n; ++i) {
        const char text[2] = {chars[i], '\0'};
        in.in_text(text, 2);
    }
}

// Statement 1027 or 1028 for one grantee's table row.
status_t write_table_row(int number, const sql_privreq_t &req, const char *grantee, const char *perms) {
    cat_vars_t in;
    put_chars(in, perms, AUTH_CODES);
    // Grantee comes before grantor here, but by_grantee binds grantor first. Both are plain
    // strings, so a swapped order would compile without complaint.
    in.in_text(req.tbl.owner).in_text(req.tbl.tblname).in_text(grantee).in_text(req.name);
    return cat_execute(cat_stmt(number), &in);
}

// Statements 1029, 1033 and 1109: table owner, table, grantor, grantee.
status_t by_grantee(int number, const sql_privreq_t &req, const char *grantee) {
    cat_vars_t in;
    in.in_text(req.tbl.owner).in_text(req.tbl.tblname).in_text(req.name).in_text(grantee);
    return cat_execute(cat_stmt(number), &in);
}

status_t grant_one(const sql_privreq_t &req, const char *grantee) {
    char perms[AUTH_CODES];
    status_t st;
    auth_tba_grseluser(st, grantee, req.tbl.owner, req.tbl.tblname, req.name, perms);
    // ST_NODATA is no failure here: it means this grantor has given the grantee nothing on the
    // table yet.
    if (st != ST_OK && st != ST_NODATA)
        return st;
    const bool found = st == ST_OK;
    // Starts a new row from blanks, so that codes the statement does not name are written as not
    // granted.
    if (!found)
        std::fill(perms, perms + AUTH_CODES, ' ');
    const char given = req.grantopt ? 'g' : 'y';
    // Only named codes are overwritten; the others keep their stored character. That is why the
    // row is read first even for a plain grant.
    for (int code = 0; code < AUTH_CODES; ++code)
        if (named(req, code))
            perms[code] = given;
    // Runs after the loop because it replaces the 'y' or 'g' just set. GRANT SELECT, UPDATE (a) on
    // an empty row leaves 'y' for SELECT and '*' for UPDATE; the grant option for column a is kept
    // in its column row.
    if (req.privs[PRIV_UPDATE] && has_list(req.updcols))
        perms[AUTH_UPDATE] = '*';
    if (req.privs[PRIV_REFERENCES] && has_list(req.refcols))
        perms[AUTH_REFERENCES] = '*';
    // An existing row is updated with 1027, a missing one inserted with 1028; both take the same
    // values in the same order.
    if ((st = write_table_row(found ? 1027 : 1028, req, grantee, perms)) != ST_OK)
        return st;
    if (has_list(req.updcols) || has_list(req.refcols))
        return grant_colperms(grantee, req);
    return ST_OK;
}

// A stored privilege that is not blank and that the statement does not name stays.
bool partial(const sql_privreq_t &req, const char *stored) {
    if (req.privs[PRIV_ALL])
        return false;
    // With INSERT and SELECT stored, revoking SELECT gives true, as INSERT remains. With only
    // SELECT stored it gives false, and revoke_one removes the row instead of blanking it.
    for (int code = 0; code < AUTH_CODES; ++code)
        if (stored[code] != ' ' && !named(req, code))
            return true;
    return false;
}

status_t revoke_one(const sql_privreq_t &req, const char *grantee) {
    char stored[AUTH_CODES];
    status_t st;
    auth_tba_grseluser(st, grantee, req.tbl.owner, req.tbl.tblname, req.name, stored);
    // Revoking from someone who holds nothing from this grantor succeeds without a write.
    if (st == ST_NODATA)
        return ST_OK;
    if (st != ST_OK)
        return st;
    // Only a '*' says that column rows exist for the privilege, so these flags decide whether the
    // column statements run at all.
    const bool upd_cols = stored[AUTH_UPDATE] == '*', ref_cols = stored[AUTH_REFERENCES] == '*';
    if (!partial(req, stored)) {
        st = by_grantee(1029, req, grantee);
        if (st == ST_OK && (upd_cols || ref_cols))
            st = by_grantee(1033, req, grantee);
        return st;
    }
    char perms[AUTH_CODES];
    // Named codes become blank and the rest are copied: 'y' for both INSERT and SELECT, less
    // SELECT, leaves 'y' for INSERT alone.
    for (int code = 0; code < AUTH_CODES; ++code)
        perms[code] = named(req, code) ? ' ' : stored[code];
    if ((st = write_table_row(1027, req, grantee, perms)) != ST_OK)
        return st;
    // With a column list only the listed rows are blanked; without one, all of the grantee's rows
    // for this table and grantor are.
    if (named(req, AUTH_UPDATE) && upd_cols &&
        (st = has_list(req.updcols) ? revoke_colupd_list(grantee, req) : revoke_colupd_all(grantee, req)) != ST_OK)
        return st;
    if (named(req, AUTH_REFERENCES) && ref_cols &&
        (st = has_list(req.refcols) ? revoke_colref_list(grantee, req) : revoke_colref_all(grantee, req)) != ST_OK)
        return st;
    return by_grantee(1109, req, grantee);
}

// Takes the request by value, so that expanding ALL below does not alter the statement.
status_t grant(sql_privreq_t req) {
    // grant_one tests the UPDATE and REFERENCES flags directly, not through named, so ALL has to
    // be spread over the single flags for column lists to take effect.
    if (req.privs[PRIV_ALL])
        for (int code = 0; code < AUTH_CODES; ++code)
            req.privs[flag_of[code]] = 1;
    status_t st = each_name(req.grantees, [&](const char *grantee) { return grant_one(req, grantee); });
    if (st == ST_OK)
        auth_cache_renew();
    return st;
}

status_t revoke(sql_privreq_t &req) {
    tblinfo_t t;
    status_t st = ddl_lookup(t, req.tbl);
    if (st == ST_OK) {
        // The statement's handles serve the lock; they stay the statement's.
        t.rsshdl = req.tbl.rsshdl, t.tplhdl = req.tbl.tplhdl;
        st = ddl_lock(t, LOCK_REVOKE, "revoke::execute");
        // ddl_lock may have opened a handle, so both go back to the statement, and are cleared in
        // t before tblinfo_free would delete them.
        req.tbl.rsshdl = t.rsshdl, req.tbl.tplhdl = t.tplhdl;
        t.rsshdl = nullptr, t.tplhdl = nullptr;
    }
    const std::string owner = t.owner;
    tblinfo_free(&t);
    if (st != ST_OK)
        return st;
    // The table's owner is passed over with success, and the remaining grantees are still
    // processed. The name compared is the one in the looked-up descriptor.
    st = each_name(req.grantees, [&](const char *grantee) {
        return same(grantee, owner.c_str()) ? status_t(ST_OK) : revoke_one(req, grantee);
    });
    if (st == ST_OK)
        auth_cache_renew();
    return st;
}

status_t grant_authority(const sql_dbauthreq_t &req) {
    status_t st = each_name(req.users, [&](const char *grantee) {
        // Nobody may grant authority to himself, except when the grantor is the system schema.
        if (same(grantee, req.grantor) && !same(req.grantor, sys_schema()))
            return status_t(ST_GRANT_SELF);
        char dba = ' ', res = ' ';
        status_t found;
        auth_dba_seluser(found, grantee, dba, res);
        if (found != ST_OK && found != ST_NODATA)
            return found;
        // An authority not named keeps its stored value. A user with RESOURCE only who is granted
        // DBA ends with 'y' for both; a new user granted RESOURCE gets a blank and 'y'.
        const char row[2] = {req.dba ? 'y' : (found == ST_OK ? dba : ' '),
                             req.resource ? 'y' : (found == ST_OK ? res : ' ')};
        cat_vars_t in;
        put_chars(in, row, 2);
        in.in_text(grantee);
        return cat_execute(cat_stmt(found == ST_OK ? 1024 : 1025), &in);
    });
    if (st == ST_OK)
        auth_cache_renew();
    return st;
}

status_t revoke_authority(const sql_dbauthreq_t &req) {
    status_t st = each_name(req.users, [&](const char *grantee) {
        // Unlike the grant, this makes no exception for the system schema.
        if (same(grantee, req.grantor))
            return status_t(ST_REVOKE_SELF);
        char dba = ' ', res = ' ';
        status_t found;
        auth_dba_seluser(found, grantee, dba, res);
        // A user without a row is an error here, whereas revoking a table privilege that was not
        // given succeeds.
        if (found == ST_NODATA)
            return status_t(ST_USER_NOTFOUND);
        if (found != ST_OK)
            return found;
        // The row is kept even when both characters end up blank; it is updated, not deleted.
        const char row[2] = {req.dba ? ' ' : dba, req.resource ? ' ' : res};
        cat_vars_t in;
        put_chars(in, row, 2);
        in.in_text(grantee);
        return cat_execute(cat_stmt(1024), &in);
    });
    if (st == ST_OK)
        auth_cache_renew();
    return st;
}

// The column rows of one column list: the list's character set, the other kept.
status_t grant_columns(const char *grantee, const sql_privreq_t &req, const sql_idlist *list, bool update) {
    const char given = req.grantopt ? 'g' : 'y';
    // The row is read first because it carries both rights. If upd is 'y' and REFERENCES is
    // granted with grant option, it is written back as 'y' and 'g'.
    return each_name(list, [&](const char *col) {
        char upd = ' ', ref = ' ';
        status_t st;
        auth_cola_seluser(st, grantee, req.tbl.owner, req.tbl.tblname, col, req.name, upd, ref);
        if (st != ST_OK && st != ST_NODATA)
            return st;
        const bool found = st == ST_OK;
        if (!found)
            upd = ref = ' ';
        (update ? upd : ref) = given;
        cat_vars_t in;
        const char chars[2] = {upd, ref};
        put_chars(in, chars, 2);
        in.in_text(req.tbl.owner).in_text(req.tbl.tblname).in_text(col).in_text(grantee).in_text(req.name);
        return cat_execute(cat_stmt(found ? 1031 : 1032), &in);
    });
}

// A blank into every column row of the grantee (all) or into the listed columns' rows.
status_t blank_all(int number, const char *grantee, const sql_privreq_t &req) {
    cat_vars_t in;
    // The blank is the new value and comes first; the four names after it select the rows.
    in.in_text(" ", 2).in_text(req.tbl.owner).in_text(req.tbl.tblname).in_text(grantee).in_text(req.name);
    return cat_execute(cat_stmt(number), &in);
}

status_t blank_list(int number, const char *grantee, const sql_privreq_t &req, const sql_idlist *list) {
    return each_name(list, [&](const char *col) {
        cat_vars_t in;
        // The column goes between table and grantee, the one difference from the binding in
        // blank_all.
        in.in_text(" ", 2).in_text(req.tbl.owner).in_text(req.tbl.tblname).in_text(col).in_text(grantee);
        in.in_text(req.name);
        return cat_execute(cat_stmt(number), &in);
    });
}

} // namespace

status_t grant_colperms(const char *grantee, const sql_privreq_t &req) {
    // Update columns go first; if one fails, the reference columns are not attempted. A null list
    // on either side simply adds nothing.
    status_t st = grant_columns(grantee, req, req.updcols, true);
    return st == ST_OK ? grant_columns(grantee, req, req.refcols, false) : st;
}

status_t revoke_colupd_all(const char *grantee, const sql_privreq_t &req) { return blank_all(1107, grantee, req); }
status_t revoke_colupd_list(const char *grantee, const sql_privreq_t &req) {
    return blank_list(1108, grantee, req, req.updcols);
}
status_t revoke_colref_all(const char *grantee, const sql_privreq_t &req) { return blank_all(1105, grantee, req); }
status_t revoke_colref_list(const char *grantee, const sql_privreq_t &req) {
    return blank_list(1106, grantee, req, req.refcols);
}

void sql_grant_t::execute(status_t &st, const char *, SQLCA *ca) {
    // Failures of the grant reach both st and the SQLCA's code. If the frame itself cannot be set
    // up, only st reports it.
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(grant(req)) : frame.status();
}

void sql_revoke_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    // revoke works on the statement's own request, so handles opened for the lock stay with the
    // statement.
    st = frame.ok() ? frame.fail(revoke(req)) : frame.status();
}

void sql_grantdb_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(grant_authority(req)) : frame.status();
}

void sql_revokedb_t::execute(status_t &st, const char *, SQLCA *ca) {
    // As in the other execute methods, the frame has to stay alive until the catalog work is done,
    // because its destructor pops the level.
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(revoke_authority(req)) : frame.status();
}
