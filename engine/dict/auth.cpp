// Authorization: privilege lookups over sysdbauth, systabauth and syscolauth, their caches,
// and the privilege decision of auth_check.
#include "engine/dict/auth.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_impl.h"

#include <cstring>
#include <new>

namespace {

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

int inits = 0;
qre_uid_t version{}; // the authorization version the caches were filled under

struct dba_entry_t {
    char grantee[DDM_NAME];
    char dba, res;
};

struct tba_entry_t {
    char grantee[DDM_NAME];
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    char perms[AUTH_CODES];
};

struct cola_entry_t {
    char grantee[DDM_NAME];
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    char colname[DDM_NAME];
    char upd, ref;
};

void entry_free(void *object) { ddm_free(object); }

std::uint16_t dba_hash(const void *o) { return static_cast<const dba_entry_t *>(o)->grantee[0] & 0x1f; }
int dba_compare(const void *c, const void *p) {
    return same(static_cast<const dba_entry_t *>(c)->grantee, static_cast<const dba_entry_t *>(p)->grantee);
}
std::uint16_t tba_hash(const void *o) { return static_cast<const tba_entry_t *>(o)->tblname[0] & 0x1f; }
int tba_compare(const void *c, const void *p) {
    const auto *a = static_cast<const tba_entry_t *>(c);
    const auto *b = static_cast<const tba_entry_t *>(p);
    return same(a->grantee, b->grantee) && same(a->owner, b->owner) && same(a->tblname, b->tblname);
}
std::uint16_t cola_hash(const void *o) { return static_cast<const cola_entry_t *>(o)->colname[0] & 0x1f; }
int cola_compare(const void *c, const void *p) {
    const auto *a = static_cast<const cola_entry_t *>(c);
    const auto *b = static_cast<const cola_entry_t *>(p);
    return same(a->grantee, b->grantee) && same(a->owner, b->owner) && same(a->tblname, b->tblname) &&
           same(a->colname, b->colname);
}

gc_t *dba_cache = nullptr;
gc_t *tba_cache = nullptr;
gc_t *cola_cache = nullptr;

gc_t *cache_new(gc_hash_fn hash, gc_compare_fn compare) {
    void *mem = ddm_alloc(sizeof(gc_t));
    if (!mem)
        return nullptr;
    auto *cache = new (mem) gc_t(50, 32, entry_free, hash, compare);
    if (!cache->valid()) {
        cache->~gc_t();
        ddm_free(mem);
        return nullptr;
    }
    return cache;
}

void cache_delete(gc_t *&cache) {
    if (!cache)
        return;
    cache->gc_flush();
    cache->~gc_t();
    ddm_free(cache);
    cache = nullptr;
}

// At the start of each catalog lookup: a moved authorization version empties the caches. The
// caches are used only above isolation level 1.
bool caches_usable() {
    if (!uid_same(*proc_uid1(), version)) {
        auth_cache_flush();
        version = *proc_uid1();
    }
    int level = cat_isolation();
    return level != 0 && level != 1;
}

template <class T>
void cache_put(gc_t *cache, const T &entry, const char *tag) {
    if (!cache)
        return;
    auto *e = static_cast<T *>(ddm_alloc(sizeof(T)));
    if (!e) {
        err_trace(MOD_AUTH, tag, "No mem !");
        return;
    }
    *e = entry;
    cache->gc_insert(e);
}

// Runs a privilege statement and hands each row to the visitor until it answers false or the
// rows end. A failing fetch ends the loop: it is reported and answered.
template <class Visit>
status_t each_row(const catstmt_t &stmt, const cat_vars_t &in, const cat_vars_t &out, const char *tag, Visit visit) {
    cat_cursor_t cur(stmt);
    status_t st = cur.open(&in);
    if (st != ST_OK) {
        err_trace(MOD_AUTH, tag, "ssm_open failed");
        return st;
    }
    while ((st = cur.fetch(out)) == ST_OK)
        if (!visit())
            break;
    if (st != ST_OK && st != ST_NODATA)
        err_trace(MOD_AUTH, tag, "ssm_fetch failed");
    if (cur.close(tag) != ST_OK)
        err_trace(MOD_AUTH, tag, "ssm_close failed");
    return st;
}

// The examination of one privilege character (steps 5 and 7 of auth_check).
enum class seen { granted, go_on, refused };

struct decision_t {
    bool allowed = false;
    bool colmark = false;
    std::uint8_t *grant;

    seen look(char c, bool column_level, int code) {
        switch (c) {
        case 'g':
            if (grant)
                *grant = 1;
            allowed = true;
            return seen::granted;
        case 'y': allowed = true; return grant ? seen::go_on : seen::granted;
        case '*':
            if (column_level)
                return seen::refused;
            if (code != AUTH_UPDATE && code != AUTH_REFERENCES)
                err_trace(MOD_AUTH, "auth_check", "Bad entry");
            colmark = true;
            return seen::go_on;
        case ' ': return seen::go_on;
        default: return seen::refused;
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Start-up and caches

void auth_init(status_t &st) {
    if (inits > 0)
        err_trace(MOD_AUTH, "auth_init", "re-init");
    if (sys_schema_load() != 0)
        err_trace(MOD_AUTH, "auth_init", "no system schema name");
    if (!dba_cache && !(dba_cache = cache_new(dba_hash, dba_compare)))
        err_trace(MOD_AUTH, "auth_init", "No mem");
    if (!tba_cache && !(tba_cache = cache_new(tba_hash, tba_compare)))
        err_trace(MOD_AUTH, "auth_init", "No mem");
    if (!cola_cache && !(cola_cache = cache_new(cola_hash, cola_compare)))
        err_trace(MOD_AUTH, "auth_init", "No mem");
    version = *proc_uid1();
    ++inits;
    st = ST_OK;
}

void auth_shutdown() {
    cache_delete(dba_cache);
    cache_delete(tba_cache);
    cache_delete(cola_cache);
    inits = 0;
}

void auth_cache_flush() {
    for (gc_t *c : {dba_cache, tba_cache, cola_cache})
        if (c)
            c->gc_flush();
}

void auth_cache_renew() {
    proc_uid1_renew();
    auth_cache_flush();
    version = *proc_uid1();
}

char perm_max(char a, char b) {
    for (char c : {'g', 'y', '*', ' '}) {
        if (a == c)
            return a;
        if (b == c)
            return b;
    }
    err_trace(MOD_AUTH, "perm_max", "?");
    return static_cast<char>(0xFF);
}

// ---------------------------------------------------------------------------------------------
// Catalog lookups

void auth_dba_seluser(status_t &st, const char *user, char &dba, char &res) {
    bool usable = caches_usable();
    dba_entry_t probe{};
    ddm_name_copy(probe.grantee, user, DDM_NAME);
    if (usable && dba_cache)
        if (auto *e = static_cast<dba_entry_t *>(dba_cache->gc_search(&probe))) {
            dba = e->dba, res = e->res;
            st = ST_OK;
            return;
        }
    cat_vars_t in;
    in.in_text(user);
    char d[2], r[2];
    cat_vars_t out;
    out.out_text(d, 2).out_text(r, 2);
    bool found = false;
    st = each_row(cat_stmt(1023), in, out, "auth_dba_seluser", [&] {
        found = true;
        return false;
    });
    if (!found) {
        if (st != ST_NODATA)
            err_trace(MOD_AUTH, "auth_dba_seluser", "fetch error");
        return;
    }
    dba = d[0], res = r[0];
    probe.dba = dba, probe.res = res;
    if (usable)
        cache_put(dba_cache, probe, "auth_dba_seluser");
    st = ST_OK;
}

namespace {

// owner_shortcut: whether being the table's owner grants everything; not for a view, whose
// owner holds only what its catalog rows say.
void tba_perms(status_t &st, const char *grantee, const char *owner, const char *tblname, char perms[AUTH_CODES],
               int cacheonly, bool owner_shortcut) {
    bool usable = caches_usable();
    tba_entry_t probe{};
    ddm_name_copy(probe.grantee, grantee, DDM_NAME);
    ddm_name_copy(probe.owner, owner, DDM_NAME);
    ddm_name_copy(probe.tblname, tblname, DDM_NAME);
    if (usable && tba_cache)
        if (auto *e = static_cast<tba_entry_t *>(tba_cache->gc_search(&probe))) {
            std::memcpy(perms, e->perms, AUTH_CODES);
            st = ST_OK;
            return;
        }
    if (cacheonly) {
        st = ST_NODATA;
        return;
    }
    if ((owner_shortcut && same(grantee, owner)) || auth_isdba(grantee, 0)) {
        std::memset(perms, 'g', AUTH_CODES);
        st = ST_OK;
        return;
    }
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(grantee);
    char grantor[DDM_NAME], row[AUTH_CODES][2], rgrantee[DDM_NAME];
    cat_vars_t out;
    out.out_text(grantor, DDM_NAME);
    for (auto &c : row)
        out.out_text(c, 2);
    out.out_text(rgrantee, DDM_NAME);
    int rows = 0;
    st = each_row(cat_stmt(1026), in, out, "auth_tba_getusrperms", [&] {
        for (int i = 0; i < AUTH_CODES; ++i)
            probe.perms[i] = rows == 0 ? row[i][0] : perm_max(row[i][0], probe.perms[i]);
        ++rows;
        return true;
    });
    if (rows == 0 || st != ST_NODATA)
        return;
    std::memcpy(perms, probe.perms, AUTH_CODES);
    if (usable)
        cache_put(tba_cache, probe, "auth_tba_getusrperms");
    st = ST_OK;
}

} // namespace

void auth_tba_getusrperms(status_t &st, const char *grantee, const char *owner, const char *tblname,
                          char perms[AUTH_CODES], int cacheonly) {
    tba_perms(st, grantee, owner, tblname, perms, cacheonly, true);
}

void auth_tba_grseluser(status_t &st, const char *grantee, const char *owner, const char *tblname, const char *grantor,
                        char perms[AUTH_CODES]) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(grantee);
    char rgrantor[DDM_NAME], row[AUTH_CODES][2], rgrantee[DDM_NAME];
    cat_vars_t out;
    out.out_text(rgrantor, DDM_NAME);
    for (auto &c : row)
        out.out_text(c, 2);
    out.out_text(rgrantee, DDM_NAME);
    bool found = false;
    // Only the grantee's own row: a row the grantor gave to public is another row, and taking
    // it for the grantee's would make a later GRANT update a row that does not exist.
    st = each_row(cat_stmt(1026), in, out, "auth_tba_grseluser", [&] {
        found = same(rgrantor, grantor) && same(rgrantee, grantee);
        return !found;
    });
    if (!found)
        return;
    for (int i = 0; i < AUTH_CODES; ++i)
        perms[i] = row[i][0];
    st = ST_OK;
}

void auth_cola_getusrperms(status_t &st, const char *grantee, const char *owner, const char *tblname,
                           const char *colname, char &upd, char &ref, int cacheonly) {
    bool usable = caches_usable();
    cola_entry_t probe{};
    ddm_name_copy(probe.grantee, grantee, DDM_NAME);
    ddm_name_copy(probe.owner, owner, DDM_NAME);
    ddm_name_copy(probe.tblname, tblname, DDM_NAME);
    ddm_name_copy(probe.colname, colname, DDM_NAME);
    if (usable && cola_cache)
        if (auto *e = static_cast<cola_entry_t *>(cola_cache->gc_search(&probe))) {
            upd = e->upd, ref = e->ref;
            st = ST_OK;
            return;
        }
    if (cacheonly) {
        st = ST_NODATA;
        return;
    }
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(colname).in_text(grantee);
    char grantor[DDM_NAME], u[2], r[2];
    cat_vars_t out;
    out.out_text(grantor, DDM_NAME).out_text(u, 2).out_text(r, 2);
    int rows = 0;
    st = each_row(cat_stmt(1030), in, out, "auth_cola_getusrperms", [&] {
        probe.upd = rows == 0 ? u[0] : perm_max(u[0], probe.upd);
        probe.ref = rows == 0 ? r[0] : perm_max(r[0], probe.ref);
        ++rows;
        return true;
    });
    if (rows == 0 || st != ST_NODATA)
        return;
    upd = probe.upd, ref = probe.ref;
    if (usable)
        cache_put(cola_cache, probe, "auth_cola_getusrperms");
    st = ST_OK;
}

void auth_cola_seluser(status_t &st, const char *grantee, const char *owner, const char *tblname, const char *colname,
                       const char *grantor, char &upd, char &ref) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(colname).in_text(grantee);
    char rgrantor[DDM_NAME], u[2], r[2];
    cat_vars_t out;
    out.out_text(rgrantor, DDM_NAME).out_text(u, 2).out_text(r, 2);
    bool found = false;
    st = each_row(cat_stmt(1030), in, out, "auth_cola_seluser", [&] {
        found = same(rgrantor, grantor);
        return !found;
    });
    if (!found)
        return;
    upd = u[0], ref = r[0];
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Decisions

bool auth_isdba(const char *user, int groups) {
    if (groups)
        err_trace(MOD_AUTH, "auth_isdba", "can not handle groups yet");
    if (cat_internal_for(user) || same(user, sys_schema()))
        return true;
    status_t st;
    char dba = ' ', res = ' ';
    auth_dba_seluser(st, user, dba, res);
    if (st != ST_OK) {
        if (st != ST_NODATA)
            err_trace(MOD_AUTH, "auth_isdba", "dba_seluser failed");
        return false;
    }
    return dba != ' ' && dba == 'y';
}

bool auth_isresource(const char *user, int groups) {
    if (groups)
        err_trace(MOD_AUTH, "auth_isresource", "can not handle groups");
    if (cat_internal_for(user) || same(user, sys_schema()))
        return true;
    status_t st;
    char dba = ' ', res = ' ';
    auth_dba_seluser(st, user, dba, res);
    if (st != ST_OK) {
        if (st != ST_NODATA)
            err_trace(MOD_AUTH, "auth_isresource", "dba_seluser failed");
        return false;
    }
    if (res == 'y')
        return true;
    return res == ' ' && dba == 'y';
}

bool auth_check(const char *user, int groups, const char *owner, const char *tblname, const char *colname, int code,
                std::uint8_t view, std::uint8_t *grant) {
    if (groups)
        err_trace(MOD_AUTH, "auth_check", "can not handle groups");
    if (code < 0 || code >= AUTH_CODES) {
        err_trace(MOD_AUTH, "auth_check", "invalid auth type!");
        return false;
    }
    if (cat_internal_for(user)) {
        if (grant)
            err_trace(MOD_AUTH, "auth_check", "ddm wants grant access!");
        return true;
    }
    if (same(user, sys_schema()) || auth_isdba(user, 0) || (!view && same(user, owner))) {
        if (grant)
            *grant = 1;
        return true;
    }
    if (grant)
        *grant = 0;
    decision_t d{false, false, grant};

    // Table level: public from the cache, the user, then public from the catalog when the
    // cache did not know it.
    bool public_cached = false;
    for (int step = 0; step < 3; ++step) {
        const char *who = step == 1 ? user : "public";
        if (step == 2 && public_cached)
            break;
        status_t st;
        char perms[AUTH_CODES];
        tba_perms(st, who, owner, tblname, perms, step == 0, !view);
        if (st == ST_OK) {
            if (step == 0)
                public_cached = true;
            seen s = d.look(perms[code], false, code);
            if (s == seen::granted)
                return true;
            if (s == seen::refused)
                return false;
        } else if (st != ST_NODATA) {
            err_trace(MOD_AUTH, "auth_check", "??");
        }
    }
    if (!d.colmark || !colname)
        return d.allowed;

    // Column level, in the same order.
    if ((code != AUTH_UPDATE && code != AUTH_REFERENCES) || d.allowed || (grant && *grant))
        err_trace(MOD_AUTH, "auth_check", "invalid result");
    if (code != AUTH_UPDATE && code != AUTH_REFERENCES)
        return d.allowed;
    public_cached = false;
    for (int step = 0; step < 3; ++step) {
        const char *who = step == 1 ? user : "public";
        if (step == 2 && public_cached)
            break;
        status_t st;
        char upd = ' ', ref = ' ';
        auth_cola_getusrperms(st, who, owner, tblname, colname, upd, ref, step == 0);
        if (st == ST_OK) {
            if (step == 0)
                public_cached = true;
            seen s = d.look(code == AUTH_UPDATE ? upd : ref, true, code);
            if (s == seen::granted)
                return true;
            if (s == seen::refused)
                return false;
        } else if (st != ST_NODATA) {
            err_trace(MOD_AUTH, "auth_check", "??");
        }
    }
    return d.allowed;
}
