// Remote tables: tables behind a database link, reached as further connections of the gateway's
// process-wide session (the same engine in the same process; no network connection is made).
//
//   remt_gateway_t     the session layer's calls that remote tables make, on its process-wide
//                      session; remt_set_gateway installs it (the session layer, at its first
//                      session), remt_gateway answers it (a stand-in answering -20024 when none is)
//   remt_mgrinit       start-up: the database handle cache, the local database name
//   remt_get_dbhdl     the cached connection of a (user, link), or a new one
//   remt_get_tmhdl     the transaction handle block of a cached link
//   rem_get_flds       the columns of a table behind a link
//   dblink_protect, dblink_unprotect   a link password's stored form and back, into a
//                      caller's buffer
//   remt_link_scope_t, remt_open, remt_describe, remt_end   one request on a link, shared with
//                      the remote-table node (engine/dict/ops/remtbl.cpp)
//   remt_work_t, remt_node_end   what a remote-table node keeps, and its release: the cursor
//                      closed, the link's transaction ended
//   remt_shutdown      test support: empties and deletes the cache
//
// A link's password reaches the gateway's connect only: it is turned into its clear form in a
// buffer that is wiped right after the connect, and it is never kept or traced.
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"

#include <cstddef>
#include <cstdint>

struct SQLDA;
struct tmhdl_t;
class data_t;
// The session layer's connection slot and request descriptor: opaque here.
struct sql_conn_t;
struct rq_desc_t;

constexpr int REMT_CACHE = 20;
constexpr int ST_REMT_TARGET = -20216;   // "Unable to connect to datasource"
constexpr int ST_REMT_PROTOCOL = -20224; // "Communication link failure"
constexpr int ST_REMT_HOST = -20227;     // "Invalid host name in connect string"

// The gateway: the session layer's process-wide session. Each request answers the code it
// leaves in the SQLCA.
class remt_gateway_t {
  public:
    virtual ~remt_gateway_t() = default;
    // A further connection of the session (attach value: the link's kind); null on failure.
    virtual sql_conn_t *connect(const char *target, const char *user, const char *password, std::int32_t value,
                                SQLCA *ca) = 0;
    // Makes *desc when null and stores the id, the dynamic byte and the text.
    virtual status_t newdesc(sql_conn_t *db, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic,
                             const char *text, SQLCA *ca) = 0;
    virtual void freedesc(rq_desc_t *desc) = 0;
    virtual status_t prepare(sql_conn_t *db, rq_desc_t *desc, SQLCA *ca) = 0;
    virtual status_t declare(sql_conn_t *db, rq_desc_t *desc, SQLDA *area, SQLCA *ca) = 0;
    virtual status_t open(sql_conn_t *db, rq_desc_t *desc, SQLDA *in, SQLCA *ca) = 0;
    // Result columns into out; out->n_used < 0 asks for an area of -n_used entries.
    virtual status_t describe(sql_conn_t *db, rq_desc_t *desc, SQLDA *out, SQLCA *ca) = 0;
    // The next row; SQLCA code 100 at the end.
    virtual status_t fetch(sql_conn_t *db, rq_desc_t *desc, SQLDA *out, SQLCA *ca) = 0;
    virtual status_t close(sql_conn_t *db, rq_desc_t *desc, SQLCA *ca) = 0;
    virtual status_t begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca) = 0;
    virtual status_t markabort(tmhdl_t *tmhdl, SQLCA *ca) = 0;
    virtual status_t endtrans(tmhdl_t *tmhdl, SQLCA *ca) = 0;
    // The transaction handle block of a connection: the one its requests run under.
    virtual tmhdl_t *conn_tmhdl(sql_conn_t *db) = 0;
    virtual sql_conn_t *getcurr() = 0;
    virtual status_t setcurr(sql_conn_t *db, SQLCA *ca) = 0;
    virtual void nop() = 0;
};

// Answers the gateway it replaces; null restores the stand-in.
remt_gateway_t *remt_set_gateway(remt_gateway_t *gateway);
remt_gateway_t &remt_gateway();

// 0; a cache that cannot be made is traced.
status_t remt_mgrinit(const char *database);
// Null with the SQLCA's code set when no connection can be made.
sql_conn_t *remt_get_dbhdl(const dblink_t *link, SQLCA *ca);
// The block of the link's connection, on which its requests run: a transaction begun on any
// other block would leave the connection's requests outside it (and the engine, which has one
// transaction at a time, would refuse the second begin with -50).
tmhdl_t *remt_get_tmhdl(const dblink_t *link);

// Fills the dictionary's column work records 0, 1, ... (ddm_work_col) with the name, type
// name, width and column id of each column, at most capacity of them, and their number into
// count; a table with more columns answers -20000.
status_t rem_get_flds(const char *owner, const char *tblname, const dblink_t *link, int capacity, int &count);

// The stored form of a link password and back: each printable character moved along the
// printable range by an amount that grows with its position, so the form has the password's
// length and is text. It keeps the password out of plain sight in the catalog; it is an
// encoding anyone can reverse, not a cipher. Other characters are kept as they are.
void dblink_protect(const char *clear, char *stored, std::size_t size);
void dblink_unprotect(const char *stored, char *clear, std::size_t size);

// Makes the link's connection current for one operation and the previous one current again.
class remt_link_scope_t {
  public:
    explicit remt_link_scope_t(sql_conn_t *db);
    ~remt_link_scope_t();
    remt_link_scope_t(const remt_link_scope_t &) = delete;
    remt_link_scope_t &operator=(const remt_link_scope_t &) = delete;

  private:
    sql_conn_t *saved_;
};

// New descriptor, prepare, declare and open of a text on the link.
status_t remt_open(sql_conn_t *db, rq_desc_t **desc, qre_uid_t *id, const char *text, SQLDA *in, SQLCA *ca);
// Describes into an area of n entries, made again with the described count when it is short.
status_t remt_describe(sql_conn_t *db, rq_desc_t *desc, int n, SQLDA **out, SQLCA *ca);
// Ends the link's transaction, rolling it back when a request failed; a failure is also left
// in the SQLCA. Answers the failure.
status_t remt_end(tmhdl_t *tm, status_t failure, SQLCA *ca);

// The working state of a remote-table node (engine heap): the link's connection, the remote
// statement's id, the result area and a value per result column, the parameter values sent
// with each open (null without markers), and the reopen byte (1: no cursor is open).
struct remt_work_t {
    sql_conn_t *db;
    qre_uid_t stmtuid;
    SQLDA *result;
    data_t **values;
    int nvals;
    SQLDA *params;
    std::uint8_t reopen;
};

// The end of a node: an open cursor closed and the descriptor freed, the link's transaction
// ended, then the work's values and areas released (w and desc may be null).
void remt_node_end(const dblink_t *link, rq_desc_t *desc, remt_work_t *w);
// The work's parameter area and its buffers released.
void remt_free_params(remt_work_t *w);

void remt_shutdown();
// Test support: the connections made so far.
int remt_connects();
