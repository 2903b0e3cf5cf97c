// Remote tables: the database handle cache, the columns of a remote table, and the execution
// operations of the remote-table node.
//
//   remt_mgrinit, remt_get_dbhdl, remt_get_tmhdl, rem_get_flds, dblink_unprotect
//   qt_remtbl_t::init, execute, get_peval, set_params, clr_params, xec_resetscans, print_tuple
#include "engine/dict/remt.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_impl.h"
#include "engine/front/qtree.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/values/factory.h"
#include "odbc/conntgt.h"
#include "odbc/sess.h"
#include "odbc/session/sqlda.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

struct remt_entry_t : eng_obj_t {
    char user[DDM_NAME];
    char link[35];
    sql_conn_t *db;
    tmhdl_t tm;
};

gc_t *cache = nullptr;
char local_db[31];
int connects = 0;

std::uint16_t entry_hash(const void *object) {
    const auto *e = static_cast<const remt_entry_t *>(object);
    std::int32_t h = static_cast<signed char>(e->user[0]);
    for (int i = 0; i < 4 && e->link[i]; ++i)
        h |= static_cast<signed char>(e->link[i]);
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(h) % REMT_CACHE);
}

int entry_cmp(const void *cached, const void *probe) {
    const auto *a = static_cast<const remt_entry_t *>(cached);
    const auto *b = static_cast<const remt_entry_t *>(probe);
    return std::strcmp(a->user, b->user) == 0 && std::strcmp(a->link, b->link) == 0 ? 1 : 0;
}

void entry_free(void *object) { delete static_cast<remt_entry_t *>(object); }

void trace(const char *text) { trace_out(3, text); }

remt_entry_t probe_of(const dblink_t *link) {
    remt_entry_t p{};
    ddm_name_copy(p.user, link->owner, sizeof p.user);
    ddm_name_copy(p.link, link->linkname, sizeof p.link);
    return p;
}

remt_entry_t *lookup(const dblink_t *link) {
    remt_entry_t p = probe_of(link);
    return cache ? static_cast<remt_entry_t *>(cache->gc_search(&p)) : nullptr;
}

// The gateway configuration of the foreign engine: only read; no gateway process is started.
void read_gateway_conf() {
    int servers = 0;
    if (conf_get_item("", 9, sizeof servers, &servers) != 0) {
        trace("Error in reading SQL_SERVERS (assuming default).");
        servers = 8;
    } else if (servers < 1) {
        trace("Invalid SQL_SERVERS in configuration file (assuming default).");
        servers = 8;
    }
    char path[CONF_PATH_MAX];
    if (conf_get_item("", 1, sizeof path, path) != 0)
        trace("Error in reading GATEWAY SERVER PATH (assuming default).");
    trace("cannot create semaphores");
}

// The connect target's checks: 0, or the code of the first that fails.
status_t check_target(const char *target) {
    if (conn_target_dbtype(target) > 1)
        return ST_REMT_TARGET;
    char rest[CONN_TARGET_MAX + 1];
    const int protocol = conn_target_protocol(target, rest, sizeof rest);
    if (protocol != 1 && protocol != 2)
        return ST_REMT_PROTOCOL;
    char host[CONN_TARGET_MAX + 1];
    if (conn_target_host(target, host, sizeof host) != 0)
        return ST_REMT_HOST;
    return ST_OK;
}

// The working state of a remote-table node (engine heap).
struct remt_work_t {
    sql_conn_t *db;
    qre_uid_t stmtuid;
    SQLDA *result;
    data_t **values;
    int nvals;
    std::uint8_t reopen;
};

// Makes the link's connection current for one operation and the previous one current again.
class link_scope_t {
  public:
    explicit link_scope_t(sql_conn_t *db) : saved_(gsess_getcurr()) {
        SQLCA ca;
        gsess_setcurr(db, &ca);
    }
    ~link_scope_t() {
        SQLCA ca;
        if (saved_)
            gsess_setcurr(saved_, &ca);
    }
    link_scope_t(const link_scope_t &) = delete;
    link_scope_t &operator=(const link_scope_t &) = delete;

  private:
    sql_conn_t *saved_;
};

// Ends the link's transaction, rolling it back when a request failed.
status_t end_link(tmhdl_t *tm, status_t failure, SQLCA *ca) {
    SQLCA own;
    if (failure != ST_OK)
        gsess_markabort(tm, &own);
    gsess_endtrans(tm, &own);
    if (failure != ST_OK)
        ca->sqlcode = failure;
    return failure;
}

// New descriptor, prepare, declare and open of a text on the link.
status_t open_remote(sql_conn_t *db, rq_desc_t **desc, qre_uid_t *id, const char *text, SQLDA *in,
                     SQLCA *ca) {
    status_t st = gsess_newdesc(db, desc, id, 1, text, ca);
    if (st == ST_OK)
        st = gsess_prepare(db, *desc, ca);
    if (st == ST_OK)
        st = gsess_declare(db, *desc, in, ca);
    if (st == ST_OK)
        st = gsess_open(db, *desc, in, ca);
    return st;
}

// Describes into an area of n entries, made again with the described count when it is short.
status_t describe_remote(sql_conn_t *db, rq_desc_t *desc, int n, SQLDA **out, SQLCA *ca) {
    for (int round = 0; round < 2; ++round) {
        SQLDA *area = sqlda_alloc(n, 31);
        if (!area)
            return ca->sqlcode = ST_NOMEM;
        status_t st = gsess_describe(db, desc, area, ca);
        if (st != ST_OK) {
            sqlda_free(area);
            return st;
        }
        if (area->n_used >= 0) {
            *out = area;
            return ST_OK;
        }
        n = -area->n_used;
        sqlda_free(area);
    }
    return ca->sqlcode = ST_INTERNAL;
}

} // namespace

void dblink_unprotect(const char *stored, char *clear, std::size_t size) {
    if (clear)
        str_fill_copy(clear, stored, size);
}

status_t remt_mgrinit(const char *database) {
    if (!cache) {
        cache = new gc_t(REMT_CACHE, REMT_CACHE, entry_free, entry_hash, entry_cmp);
        if (!cache || !cache->valid()) {
            trace("No mem !");
            delete cache;
            cache = nullptr;
        }
    }
    std::memset(local_db, 0, sizeof local_db);
    if (database)
        std::strncpy(local_db, database, sizeof local_db - 1);
    return ST_OK;
}

void remt_shutdown() {
    if (cache)
        cache->gc_flush();
    delete cache;
    cache = nullptr;
    connects = 0;
}

int remt_connects() { return connects; }

sql_conn_t *remt_get_dbhdl(const dblink_t *link, SQLCA *ca) {
    if (remt_entry_t *hit = lookup(link))
        return hit->db;
    if (status_t st = check_target(link->target)) {
        ca->sqlcode = st;
        return nullptr;
    }
    dblink_t copy = *link;
    switch (link->dbtype) {
    case 0:
        read_gateway_conf();
        ddm_name_copy(copy.dbname, local_db, sizeof copy.dbname);
        break;
    case 1: break;
    default:
        trace("inv dbtype");
        ca->sqlcode = ST_REMT_TARGET;
        return nullptr;
    }
    char clear[DDM_NAME];
    dblink_unprotect(copy.rpasswd, clear, sizeof clear);
    std::memset(copy.rpasswd, 0, sizeof copy.rpasswd);
    sql_conn_t *db = gsess_connect(copy.target, copy.ruser, clear, 1, ca);
    explicit_bzero(clear, sizeof clear);
    ++connects;
    if (!db || ca->sqlcode != 0)
        return nullptr;
    auto *entry = new remt_entry_t{};
    if (!entry || !cache) {
        delete entry;
        return db;
    }
    *entry = probe_of(link);
    entry->db = db;
    cache->gc_insert(entry);
    return db;
}

tmhdl_t *remt_get_tmhdl(const dblink_t *link) {
    if (remt_entry_t *hit = lookup(link))
        return &hit->tm;
    trace("inv linkinfo");
    return nullptr;
}

status_t rem_get_flds(const char *owner, const char *tblname, const dblink_t *link, int capacity,
                      int &count) {
    count = 0;
    SQLCA ca;
    sqlca_init(&ca);
    gsess_nop();
    sql_conn_t *db = remt_get_dbhdl(link, &ca);
    if (!db)
        return ca.sqlcode ? status_t(ca.sqlcode) : status_t(ST_REMT_TARGET);
    char text[2 * DDM_NAME + 20];
    std::snprintf(text, sizeof text, "select * from %s.%s", owner, tblname);
    qre_uid_t id;
    gen_uid(&id);
    tmhdl_t *tm = remt_get_tmhdl(link);
    link_scope_t scope(db);
    status_t st = gsess_begin(0, tm, &ca);
    rq_desc_t *desc = nullptr;
    SQLDA *area = nullptr;
    if (st == ST_OK)
        st = open_remote(db, &desc, &id, text, nullptr, &ca);
    if (st == ST_OK)
        st = describe_remote(db, desc, DDM_MAXCOLS, &area, &ca);
    if (st == ST_OK) {
        if (area->n_used > capacity)
            st = ST_INTERNAL;
        for (int i = 0; st == ST_OK && i < area->n_used; ++i) {
            ddm_col_t *col = ddm_work_col(i);
            if (!col) {
                st = ST_NOMEM;
                break;
            }
            for (int k = 0; k < DDM_NAME - 1 && area->names[i][k]; ++k)
                col->name[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(area->names[i][k])));
            data_get_typename(data_get_dataid(area->type[i]), col->tyname, DDM_NAME);
            col->width = area->len[i];
            col->scale = area->scale[i];
            col->colid = static_cast<std::int16_t>(i);
            ++count;
        }
    }
    if (desc) {
        SQLCA own;
        gsess_close(db, desc, &own);
    }
    sqlda_free(area);
    rq_desc_free(desc);
    end_link(tm, st, &ca);
    return st;
}

// ---------------------------------------------------------------------------------------------
// The remote-table node

status_t qt_remtbl_t::init(qexpinfo_t *ctx) {
    status_t st = qtree_t::init(ctx);
    if (st != ST_OK)
        return st;
    gsess_nop();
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
    link_scope_t scope(db);
    st = gsess_begin(0, tm, &ca);
    auto *desc = static_cast<rq_desc_t *>(rdesc);
    if (st == ST_OK)
        st = open_remote(db, &desc, &w->stmtuid, text ? text : "", nullptr, &ca);
    rdesc = desc;
    SQLDA *area = nullptr;
    if (st == ST_OK)
        st = describe_remote(db, desc, 10, &area, &ca);
    if (st == ST_OK) {
        w->result = area;
        w->nvals = area->n_used;
        w->values = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * static_cast<std::size_t>(w->nvals + 1)));
        for (int i = 0; w->values && i < w->nvals; ++i) {
            const std::int32_t packed = area->len[i] * 256 + area->scale[i];
            data_t *v = data_get_obj(data_get_dataid(area->type[i]), packed, 0);
            if (!v) {
                trace("No mem !");
                continue;
            }
            v->set_null();
            w->values[i] = v;
            const std::size_t rows = area->rows > 0 ? static_cast<std::size_t>(area->rows) : 1;
            area->data[i] = hm_alloc(static_cast<std::size_t>(area->len[i]) * rows);
            area->ind[i] = static_cast<std::int16_t *>(hm_alloc(sizeof(std::int16_t) * rows));
        }
    }
    end_link(tm, st, &ca);
    return st == ST_OK ? status_t(ca.sqlcode) : st;
}

status_t qt_remtbl_t::execute(qexpinfo_t *, std::uint8_t &row) {
    row = 0;
    auto *w = static_cast<remt_work_t *>(rwork);
    if (!w || !link)
        return ST_INTERNAL;
    SQLCA ca;
    sqlca_init(&ca);
    if (!w->db && !(w->db = remt_get_dbhdl(link, &ca)))
        return ca.sqlcode;
    tmhdl_t *tm = remt_get_tmhdl(link);
    link_scope_t scope(w->db);
    auto *desc = static_cast<rq_desc_t *>(rdesc);
    status_t st = ST_OK;
    if (w->reopen) {
        w->reopen = 0;
        if (tm && !uid_same(tm->transid, qre_uid_t{}) && uid_same(tm->transid, cat_transid()))
            end_link(tm, ST_OK, &ca);
        gsess_nop();
        st = gsess_begin(0, tm, &ca);
        gen_uid(&w->stmtuid);
        if (st == ST_OK)
            st = open_remote(w->db, &desc, &w->stmtuid, text ? text : "", nullptr, &ca);
        rdesc = desc;
        if (st != ST_OK)
            return end_link(tm, st, &ca);
    }
    st = gsess_fetch(w->db, desc, w->result, &ca);
    if (st == ST_NODATA || ca.sqlcode == ST_NODATA)
        return ST_OK;
    if (st != ST_OK)
        return end_link(tm, st, &ca);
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
    gsess_close(w->db, static_cast<rq_desc_t *>(rdesc), &ca);
    w->reopen = 1;
}

void qt_remtbl_t::print_tuple(qexpinfo_t *) {
    auto *w = static_cast<remt_work_t *>(rwork);
    std::cout << "REMTBL  " << id << " : <";
    for (int i = 0; w && i < w->nvals; ++i) {
        data_t *v = w->values[i];
        if (!v || v->is_null()) {
            std::cout << "NULL ";
            continue;
        }
        std::cout.flush();
        v->print();
        std::cout << " ";
    }
    std::cout << ">\n";
}
