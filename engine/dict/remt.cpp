// Remote tables: the gateway seam, the database handle cache, the columns of a remote table and
// the requests on a link that the remote-table node shares.
#include "engine/dict/remt.h"

#include "engine/dict/ddm_impl.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/conntgt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/lists.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/txn/tm.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Until the session layer installs its gateway no link connects.
class absent_gateway_t final : public remt_gateway_t {
  public:
    sql_conn_t *connect(const char *, const char *, const char *, std::int32_t, SQLCA *ca) override {
        refuse(ca);
        return nullptr;
    }
    status_t newdesc(sql_conn_t *, rq_desc_t **, qre_uid_t *, std::uint8_t, const char *, SQLCA *ca) override {
        return refuse(ca);
    }
    void freedesc(rq_desc_t *) override {}
    status_t prepare(sql_conn_t *, rq_desc_t *, SQLCA *ca) override { return refuse(ca); }
    status_t declare(sql_conn_t *, rq_desc_t *, SQLDA *, SQLCA *ca) override { return refuse(ca); }
    status_t open(sql_conn_t *, rq_desc_t *, SQLDA *, SQLCA *ca) override { return refuse(ca); }
    status_t describe(sql_conn_t *, rq_desc_t *, SQLDA *, SQLCA *ca) override { return refuse(ca); }
    status_t fetch(sql_conn_t *, rq_desc_t *, SQLDA *, SQLCA *ca) override { return refuse(ca); }
    status_t close(sql_conn_t *, rq_desc_t *, SQLCA *ca) override { return refuse(ca); }
    status_t begin(int, tmhdl_t *, SQLCA *ca) override { return refuse(ca); }
    status_t markabort(tmhdl_t *, SQLCA *ca) override { return refuse(ca); }
    status_t endtrans(tmhdl_t *, SQLCA *ca) override { return refuse(ca); }
    // Null here makes remt_get_tmhdl fall back to the block inside the cache entry.
    tmhdl_t *conn_tmhdl(sql_conn_t *) override { return nullptr; }
    sql_conn_t *getcurr() override { return nullptr; }
    status_t setcurr(sql_conn_t *, SQLCA *ca) override { return refuse(ca); }
    void nop() override {}

  private:
    // The assignment is also the answer, so the returned code and the one in the SQLCA agree, as
    // the gateway interface requires.
    static status_t refuse(SQLCA *ca) { return ca->sqlcode = ST_NOTIMPL; }
};

absent_gateway_t absent;
remt_gateway_t *gateway = &absent;

// One cached connection. The pair (user, link) is the key; entry_hash and entry_cmp read nothing
// else.
struct remt_entry_t : eng_obj_t {
    char user[DDM_NAME];
    char link[35];
    sql_conn_t *db;
    tmhdl_t tm; // when the gateway's connection has no block of its own
};

gc_t *cache = nullptr;
char local_db[31];
int connects = 0;

// ORs the first character of the user with up to four of the link name, then takes the remainder
// by REMT_CACHE. User "a" and link "db" give 0x61 | 0x64 | 0x62 = 103, so bucket 3. Different keys
// may share a bucket; entry_cmp tells them apart.
std::uint16_t entry_hash(const void *object) {
    const auto *e = static_cast<const remt_entry_t *>(object);
    std::int32_t h = static_cast<signed char>(e->user[0]);
    for (int i = 0; i < 4 && e->link[i]; ++i)
        h |= static_cast<signed char>(e->link[i]);
    // Characters are sign-extended, so h can be negative; the unsigned cast keeps the remainder
    // within 0 to 19.
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(h) % REMT_CACHE);
}

// Answers 1 for equal and 0 for different, the reverse of strcmp's convention.
int entry_cmp(const void *cached, const void *probe) {
    const auto *a = static_cast<const remt_entry_t *>(cached);
    const auto *b = static_cast<const remt_entry_t *>(probe);
    return std::strcmp(a->user, b->user) == 0 && std::strcmp(a->link, b->link) == 0 ? 1 : 0;
}

// Releases the record only; the connection it points to is left alone.
void entry_free(void *object) { delete static_cast<remt_entry_t *>(object); }

void trace(const char *text) { trace_out(3, text); }

// Builds a key with db null and the transaction block zeroed. It serves both as the search probe
// and as the initial content of a new entry, so both get their names through the same copy.
remt_entry_t probe_of(const dblink_t *link) {
    remt_entry_t p{};
    ddm_name_copy(p.user, link->owner, sizeof p.user);
    ddm_name_copy(p.link, link->linkname, sizeof p.link);
    return p;
}

remt_entry_t *lookup(const dblink_t *link) {
    remt_entry_t p = probe_of(link);
    // A missing cache counts as a miss, so callers need no separate check.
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
    // Only protocol codes 1 and 2 pass. The host is looked at last, so a target with several
    // faults answers the earliest check's code.
    if (protocol != 1 && protocol != 2)
        return ST_REMT_PROTOCOL;
    char host[CONN_TARGET_MAX + 1];
    if (conn_target_host(target, host, sizeof host) != 0)
        return ST_REMT_HOST;
    return ST_OK;
}

} // namespace

remt_gateway_t *remt_set_gateway(remt_gateway_t *next) {
    remt_gateway_t *previous = gateway == &absent ? nullptr : gateway;
    gateway = next ? next : &absent;
    return previous;
}

remt_gateway_t &remt_gateway() { return *gateway; }

// The current connection is read in the initializer, before the body replaces it; the other order
// would save the link's own connection.
remt_link_scope_t::remt_link_scope_t(sql_conn_t *db) : saved_(gateway->getcurr()) {
    SQLCA ca;
    gateway->setcurr(db, &ca);
}

remt_link_scope_t::~remt_link_scope_t() {
    SQLCA ca;
    // When no connection was current before, there is nothing to restore and the link's connection
    // stays current. The local SQLCA keeps the caller's code untouched.
    if (saved_)
        gateway->setcurr(saved_, &ca);
}

// The abort mark has to precede endtrans, because it turns the end into a rollback. Both calls
// write to a local SQLCA, so the caller keeps the code of the request that failed first.
status_t remt_end(tmhdl_t *tm, status_t failure, SQLCA *ca) {
    SQLCA own;
    if (failure != ST_OK)
        gateway->markabort(tm, &own);
    gateway->endtrans(tm, &own);
    if (failure != ST_OK)
        ca->sqlcode = failure;
    return failure;
}

// Each step runs only if the one before succeeded, and the first failing code is answered. The
// descriptor may exist even after a failure, so releasing it is the caller's job in either case.
status_t remt_open(sql_conn_t *db, rq_desc_t **desc, qre_uid_t *id, const char *text, SQLDA *in, SQLCA *ca) {
    status_t st = gateway->newdesc(db, desc, id, 1, text, ca);
    if (st == ST_OK)
        st = gateway->prepare(db, *desc, ca);
    if (st == ST_OK)
        st = gateway->declare(db, *desc, in, ca);
    if (st == ST_OK)
        st = gateway->open(db, *desc, in, ca);
    return st;
}

status_t remt_describe(sql_conn_t *db, rq_desc_t *desc, int n, SQLDA **out, SQLCA *ca) {
    // Two rounds are enough when the described count is stable. With n = 10 and n_used = -14, the
    // first area is freed and the second is made with 14 entries; a second negative answer ends in
    // ST_INTERNAL.
    for (int round = 0; round < 2; ++round) {
        SQLDA *area = sqlda_alloc(n, 31);
        if (!area)
            return ca->sqlcode = ST_NOMEM;
        status_t st = gateway->describe(db, desc, area, ca);
        if (st != ST_OK) {
            sqlda_free(area);
            return st;
        }
        // Only here does the area pass to the caller; on the other paths it is freed and *out is
        // not written.
        if (area->n_used >= 0) {
            *out = area;
            return ST_OK;
        }
        n = -area->n_used;
        sqlda_free(area);
    }
    return ca->sqlcode = ST_INTERNAL;
}

namespace {

// The printable ASCII range, 0x20 to 0x7E.
constexpr int PRINT_FIRST = 0x20, PRINT_COUNT = 95;

// Moves every printable character of from by (7 + 3 x position) places, or back.
void dblink_shift(const char *from, char *to, std::size_t size, int direction) {
    if (!to || size == 0)
        return;
    std::size_t i = 0;
    // Stops one short of size to leave room for the terminator, so longer text is cut. A null
    // source gives an empty string.
    for (; from && from[i] && i + 1 < size; ++i) {
        const int c = static_cast<unsigned char>(from[i]);
        // A character left as it is still uses up its position, so the steps of later characters
        // match in both directions.
        if (c < PRINT_FIRST || c >= PRINT_FIRST + PRINT_COUNT) {
            to[i] = from[i];
            continue;
        }
        const int step = static_cast<int>((7 + 3 * i) % PRINT_COUNT);
        // Adding PRINT_COUNT keeps the dividend positive when moving back, since step is at most
        // 94. At position 0, 'A' is 33 places into the range and goes to 40, 'H'; '~' is at 94 and
        // wraps to 6, '&'.
        const int moved = (c - PRINT_FIRST + direction * step + PRINT_COUNT) % PRINT_COUNT;
        to[i] = static_cast<char>(PRINT_FIRST + moved);
    }
    to[i] = '\0';
}

} // namespace

void dblink_protect(const char *clear, char *stored, std::size_t size) { dblink_shift(clear, stored, size, 1); }

void dblink_unprotect(const char *stored, char *clear, std::size_t size) { dblink_shift(stored, clear, size, -1); }

// A repeated call keeps the existing cache and replaces only the database name.
status_t remt_mgrinit(const char *database) {
    if (!cache) {
        cache = new gc_t(REMT_CACHE, REMT_CACHE, entry_free, entry_hash, entry_cmp);
        if (!cache || !cache->valid()) {
            trace("No mem !");
            delete cache;
            // With no cache the manager still works: lookups miss and remt_get_dbhdl connects each
            // time.
            cache = nullptr;
        }
    }
    // Clearing first and copying at most size - 1 characters guarantees a terminator, which
    // strncpy alone does not add to a long name.
    std::memset(local_db, 0, sizeof local_db);
    if (database)
        std::strncpy(local_db, database, sizeof local_db - 1);
    return ST_OK;
}

void remt_free_params(remt_work_t *w) {
    if (!w || !w->params)
        return;
    // Runs over the allocated entries, not just the used ones. Clearing the pointer afterwards
    // makes a second call do nothing.
    for (int i = 0; i < w->params->n_alloc; ++i) {
        hm_free(w->params->data[i]);
        hm_free(w->params->ind[i]);
    }
    sqlda_free(w->params);
    w->params = nullptr;
}

void remt_node_end(const dblink_t *link, rq_desc_t *desc, remt_work_t *w) {
    SQLCA ca;
    sqlca_init(&ca);
    sql_conn_t *db = w ? w->db : nullptr;
    // The block is found through the cache, so the link must still have its entry there; otherwise
    // the miss is traced and no transaction is ended.
    tmhdl_t *tm = link && db ? remt_get_tmhdl(link) : nullptr;
    if (db && !tm)
        err_trace(MOD_XEC, "~remtbl_t", "invalid tmhdl");
    if (db) {
        // The close and the transaction end must run with the link's connection current. The
        // previous one is back before the descriptor is freed.
        remt_link_scope_t scope(db);
        // A set reopen byte means there is no open cursor to close. w is not null here, because db
        // came from it.
        if (desc && !w->reopen)
            gateway->close(db, desc, &ca);
        if (tm)
            remt_end(tm, ST_OK, &ca);
    }
    gateway->freedesc(desc);
    if (!w)
        return;
    // The values go before the array that holds their pointers.
    for (int i = 0; w->values && i < w->nvals; ++i)
        delete w->values[i];
    hm_free(w->values);
    if (SQLDA *area = w->result) {
        for (int i = 0; i < area->n_used; ++i) {
            hm_free(area->data[i]);
            hm_free(area->ind[i]);
        }
        sqlda_free(area);
    }
    remt_free_params(w);
    hm_free(w);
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
    // A hit skips the target checks and the connect.
    if (remt_entry_t *hit = lookup(link))
        return hit->db;
    if (status_t st = check_target(link->target)) {
        ca->sqlcode = st;
        return nullptr;
    }
    // Work on a copy, so the caller's link record keeps its stored password.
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
    sql_conn_t *db = gateway->connect(copy.target, copy.ruser, clear, copy.dbtype, ca);
    // The buffer is not read again, so a compiler could drop a plain memset; explicit_bzero is
    // kept.
    explicit_bzero(clear, sizeof clear);
    // Counts each call of connect, also one that fails; cache hits are not counted.
    ++connects;
    if (!db || ca->sqlcode != 0)
        return nullptr;
    auto *entry = new remt_entry_t{};
    // Without a cache the connection is still handed out, just not remembered.
    if (!entry || !cache) {
        delete entry;
        return db;
    }
    *entry = probe_of(link);
    entry->db = db;
    cache->gc_insert(entry);
    return db;
}

// Works only for a link that remt_get_dbhdl has already cached. The fallback block lives inside
// the cache entry, so it lasts no longer than that entry.
tmhdl_t *remt_get_tmhdl(const dblink_t *link) {
    if (remt_entry_t *hit = lookup(link)) {
        tmhdl_t *own = gateway->conn_tmhdl(hit->db);
        return own ? own : &hit->tm;
    }
    trace("inv linkinfo");
    return nullptr;
}

status_t rem_get_flds(const char *owner, const char *tblname, const dblink_t *link, int capacity, int &count) {
    count = 0;
    SQLCA ca;
    sqlca_init(&ca);
    gateway->nop();
    sql_conn_t *db = remt_get_dbhdl(link, &ca);
    if (!db)
        return ca.sqlcode ? status_t(ca.sqlcode) : status_t(ST_REMT_TARGET);
    char text[2 * DDM_NAME + 20];
    std::snprintf(text, sizeof text, "select * from %s.%s", owner, tblname);
    qre_uid_t id;
    gen_uid(&id);
    tmhdl_t *tm = remt_get_tmhdl(link);
    // Declared after the connection is known and before begin, so everything down to remt_end runs
    // on the link; the previous connection returns when the function leaves.
    remt_link_scope_t scope(db);
    status_t st = gateway->begin(0, tm, &ca);
    rq_desc_t *desc = nullptr;
    SQLDA *area = nullptr;
    if (st == ST_OK)
        st = remt_open(db, &desc, &id, text, nullptr, &ca);
    if (st == ST_OK)
        st = remt_describe(db, desc, DDM_MAXCOLS, &area, &ca);
    if (st == ST_OK) {
        // Checked before the first record is written, so a table that is too wide leaves count at
        // 0.
        if (area->n_used > capacity)
            st = ST_INTERNAL;
        for (int i = 0; st == ST_OK && i < area->n_used; ++i) {
            ddm_col_t *col = ddm_work_col(i);
            if (!col) {
                st = ST_NOMEM;
                break;
            }
            // Column names are stored in lower case. The cast to unsigned char is needed because
            // tolower is undefined for negative values other than EOF.
            for (int k = 0; k < DDM_NAME - 1 && area->names[i][k]; ++k)
                col->name[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(area->names[i][k])));
            data_get_typename(data_get_dataid(area->type[i]), col->tyname, DDM_NAME);
            col->width = area->len[i];
            col->scale = area->scale[i];
            col->colid = static_cast<std::int16_t>(i);
            ++count;
        }
    }
    // The descriptor can exist although a later step failed, so it is closed whatever st says. The
    // separate SQLCA keeps that failure's code from being overwritten.
    if (desc) {
        SQLCA own;
        gateway->close(db, desc, &own);
    }
    sqlda_free(area);
    gateway->freedesc(desc);
    // Last, because st decides between commit and rollback, and the cursor must be closed first.
    remt_end(tm, st, &ca);
    return st;
}
