// Synonyms, database links, table locks and the storage administration requests.
//
//   sql_crsyn_t, sql_drsyn_t        the syssynonyms row of a private or public synonym
//   sql_crdblink_t, sql_drdblink_t  the sysdblinks row (the password in its stored form)
//   sql_lktbl_t                     the locks of the named tables, in the statement's order
//   sql_stgreq6_t, 7, 8             the request handed to the storage layer
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/remt.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/parser/psr.h"

#include <cstring>

namespace {

constexpr int LOCK_SHARE = 2, LOCK_EXCLUSIVE = 3;

void name_into(tblinfo_t &t, const char *owner, const char *name) {
    tblinfo_init(&t);
    ddm_name_copy(t.owner, owner, sizeof t.owner);
    ddm_name_copy(t.tblname, name, sizeof t.tblname);
}

// 0 when the lookup finds nothing (-20005), -20041 when it finds the name, else its answer.
status_t free_when_missing(status_t found) {
    if (found == ST_OK)
        return ST_EXISTS;
    return found == ST_TBL_NOTFOUND ? status_t(ST_OK) : found;
}

status_t synonym_name_free(const sql_crsyn_t &s) {
    tblinfo_t t;
    status_t st;
    name_into(t, s.names[1], s.names[0]);
    if (s.b) {
        ddm_search_pubsyn(st, &t);
        tblinfo_free(&t);
        return free_when_missing(st);
    }
    ddm_search_prvsyn(st, &t);
    tblinfo_free(&t);
    if ((st = free_when_missing(st)) != ST_OK)
        return st;
    return ddl_name_free(s.names[1], s.names[0]);
}

status_t create_synonym(const sql_crsyn_t &s) {
    status_t st = synonym_name_free(s);
    if (st != ST_OK)
        return st;
    const bool remote = s.count != 0;
    tblinfo_t target;
    name_into(target, s.name5, s.names[3]);
    if (remote) {
        ddm_name_copy(target.linkname, s.name6, sizeof target.linkname);
        target.remote = 1;
    }
    ddm_get_tblid(st, target.owner, &target, 0);
    tblinfo_free(&target);
    if (st != ST_OK)
        return st;
    cat_vars_t in;
    in.in_text(s.names[0]).in_text(s.names[1]).in_text(s.names[2]).in_text(s.names[3]).in_text(s.name5);
    // A local synonym stores an empty link name: the presented catalog's sremdb takes no NULL,
    // and the lookups read empty as local.
    in.in_small(s.b ? 1 : 0, 2).in_text(remote ? s.name6 : "");
    return cat_execute(cat_stmt(1057), &in);
}

status_t drop_synonym(const sql_drsyn_t &s) {
    tblinfo_t t;
    status_t st;
    name_into(t, s.names[1], s.names[0]);
    if (s.b)
        ddm_search_pubsyn(st, &t);
    else
        ddm_search_prvsyn(st, &t);
    tblinfo_free(&t);
    if (st != ST_OK)
        return st;
    cat_vars_t in;
    in.in_text(s.names[0]).in_text(s.names[1]).in_small(s.b ? 1 : 0, 2);
    st = cat_execute(cat_stmt(1058), &in);
    ddm_reset_caches();
    return st;
}

// An empty text goes as NULL.
void text_or_null(cat_vars_t &in, const char *text) {
    if (text && text[0])
        in.in_text(text);
    else
        in.in_null(1, DDM_NAME);
}

status_t create_link(const sql_crdblink_t &s) {
    char stored[DDM_NAME] = {};
    dblink_protect(s.names[3], stored, sizeof stored);
    cat_vars_t in;
    in.in_text(s.names[1]).in_text(s.names[0]);
    text_or_null(in, s.names[2]);
    text_or_null(in, stored);
    in.in_text(s.conn, sizeof s.conn);
    explicit_bzero(stored, sizeof stored);
    return cat_execute(cat_stmt(1062), &in);
}

status_t lock_tables(const sql_lkreq_t &req) {
    const int mode = req.mode ? LOCK_EXCLUSIVE : LOCK_SHARE;
    if (!req.tables)
        return ST_OK;
    dls_iter_t it(req.tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        // The handles opened for the lock go again; the lock stays with the transaction.
        const bool own_rss = !t->rsshdl, own_tpl = !t->tplhdl;
        ddl_rss(*t, "lktbl::execute");
        status_t st = t->rsshdl ? status_t(ST_OK) : status_t(ST_NOMEM);
        if (st == ST_OK && own_tpl)
            st = t->rsshdl->tpl_hdl_ctor(t->context, t->tblid, &t->tplhdl);
        if (st == ST_OK && t->tplhdl)
            st = t->tplhdl->lock_table(mode, req.nowait ? 1 : 0);
        if (own_tpl) {
            delete t->tplhdl;
            t->tplhdl = nullptr;
        }
        if (own_rss) {
            delete t->rsshdl;
            t->rsshdl = nullptr;
        }
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

// The parameter block of an administration request: the user, the SQLCA, then the request's
// own words.
struct admin_block_t {
    const char *user;
    SQLCA *ca;
    const char *name1;
    const char *name2;
    std::int32_t number;
};

status_t admin(int request, const admin_block_t &block) {
    return cat_admin(request, const_cast<admin_block_t *>(&block));
}

} // namespace

void sql_crsyn_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(create_synonym(*this)) : frame.status();
}

void sql_drsyn_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(drop_synonym(*this)) : frame.status();
}

void sql_crdblink_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(create_link(*this)) : frame.status();
}

void sql_drdblink_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    if (!frame.ok()) {
        st = frame.status();
        return;
    }
    cat_vars_t in;
    in.in_text(names[0]).in_text(names[1]);
    st = frame.fail(cat_execute(cat_stmt(1063), &in));
}

void sql_lktbl_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(lock_tables(req)) : frame.status();
}

void sql_stgreq6_t::execute(status_t &st, const char *user, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(admin(6, {user, ca, ts.name, nullptr, 0})) : frame.status();
}

void sql_stgreq7_t::execute(status_t &st, const char *user, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(admin(7, {user, ca, ts.name, ts.file, ts.size})) : frame.status();
}

void sql_stgreq8_t::execute(status_t &st, const char *user, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(admin(8, {user, ca, nullptr, path, 0})) : frame.status();
}
