// The session layer: the engine's client interface, which the ODBC layer and the remote-table
// gateway call.
//
//   sql_session_t          ten connection slots, the current slot and transaction handle
//     connect              a named connection to a target (DB_NAME when none is given)
//     connect_target       a connection without a name; made current
//     attach               takes a free slot and starts its request handle (the engine starts
//                          with the first one)
//     setconn, setcurr, getcurr, chkconn   the current connection
//     disconnect           by name, all, the default one or the current one
//     prepare, execute, open, describe, describe_param, fetch, close   requests 0..6
//     begin, markabort, endtrans, setisolation, setcurtmhdl   transactions (requests 10..13)
//   sql_conn_t             one slot
//   rq_desc_t              the request descriptor of one statement
//   sql_session_new, sql_session_delete, get_curtmhdl
//   rq_desc_alloc, rq_desc_free, rq_desc_init, qre_sqldeclare
//   sql_conn_in_transaction   whether a slot's transaction handle holds an open transaction
//   sess_stmt_end          frees what the open transaction keeps for an ended statement
//   gsess_*                the same operations on the process-wide session of the gateway
//   gsess_gateway          those operations as the dictionary's remote tables call them (the
//                          first session installs it with remt_set_gateway)
//
// How the ODBC layer uses it:
//   - SQLAllocEnv: sql_session_new. SQLFreeEnv: sql_session_delete (disconnects what is left).
//   - SQLConnect / SQLDriverConnect: session->connect(target, name or null, user, password, ca)
//     answers the slot (null on failure, the code in ca), then session->chkconn(ca). The target
//     is "kavora:T:<host>:<database>" (conntgt.h takes it apart). The password is passed on to
//     the storage manager and kept nowhere.
//   - SQLDisconnect: session->disconnect(SESS_DISC_NAME, name, ca), or SESS_DISC_CURRENT. A
//     transaction still open on the connection is rolled back first.
//   - A statement: its Stmtuid (gen_uid at every prepare), rq_desc_init(slot, &desc, &uid,
//     dynamic, text, ca) with dynamic 1 for SQLExecDirect and 0 for SQLPrepare; then
//       prepare(slot, desc, ca)                        always first (request 0)
//       describe(slot, desc, out, ca)                  result columns into a laid-out area
//                                                      (no buffers needed); out->n_used < 0
//                                                      asks for an area of -n_used entries
//       describe_param(slot, desc, params, ca)
//       execute(slot, desc, in, ca)                    a statement without rows
//       open(slot, desc, in, ca)                       a query or CALL with rows
//       fetch(slot, desc, out, ca)                     out->rows rows a batch; ca->sqlcode 100
//                                                      at the end; sqlerrd[3] the batch's rows
//       close(slot, desc, ca)
//     Each answers the SQLCA's code and leaves it in ca (negative: failure, with the message
//     text in ca->sqlerrmc). The row counts sqlerrd[0..3] are copied into desc->rows after
//     execute and fetch. SQLERRD index 2 holds the rows an execute processed or, after a
//     fetch, the rows the cursor delivered since its open.
//   - Transactions: a statement request begins the connection's transaction when none is
//     open. SQLTransact: endtrans(tmhdl, ca) commits (or rolls back a handle marked with
//     markabort); get_curtmhdl gives the current handle. Commit and rollback close every open
//     cursor. The engine has one transaction for all connections: while one connection's is
//     open, another's statement fails with -50 "Invalid transaction state".
//   - Autocommit is the ODBC layer's: endtrans after each statement.
// Not thread-safe: one caller at a time, like the whole engine.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"
#include "engine/runtime/uid.h"
#include "engine/txn/tm.h"

#include <cstdint>

class cm_mrg_t;
class remt_gateway_t;
struct SQLDA;

constexpr int SESS_SLOTS = 10;
constexpr int SESS_TARGET = 64;
constexpr int SESS_NAME = 100;

// Codes of the session layer.
constexpr int ST_TOO_MANY_CONNECTIONS = -20225; // "Exceeding permissible number of connections"
constexpr int ST_BAD_CONN_NAME = -20219;        // "Invalid connection name"
constexpr int ST_DUP_CONN_NAME = -20220;        // "Duplicate connection name"
constexpr int ST_NO_TARGET = -20222;            // no target and DB_NAME unset
constexpr int ST_NO_SLOT = -20055;              // a transaction request without a connection
constexpr int ST_BAD_ATTACH = -20064;           // "Invalid attach type"
constexpr int ST_TM_ABORTONLY = -11104;         // the transaction is marked rollback-only
constexpr int ST_TM_LEVEL = -11111;             // isolation level outside 0..3
constexpr int ST_TM_ENDED = 11199;

// The rollback-only mark of a transaction handle's flags.
constexpr std::int16_t TMHDL_ABORT = 1;

enum sess_disc_kind : int {
    SESS_DISC_NAME = 0,
    SESS_DISC_ALL = 1,
    SESS_DISC_DEFAULT = 2,
    SESS_DISC_CURRENT = 3,
};

struct sql_conn_t {
    char target[SESS_TARGET + 1];
    cm_mrg_t *rq; // the request handle
    std::int32_t attach;
    tmhdl_t *tmhdl;
    char dbname[SESS_NAME + 1];
    char name[SESS_NAME + 1]; // unique among the slots in use
    std::uint8_t dflt;        // the target came from DB_NAME
    std::int16_t used;
};

struct rq_desc_t : eng_obj_t {
    qre_uid_t *stmtuid;   // the statement's Stmtuid (the caller's)
    std::uint8_t dynamic; // 1 executed directly, 0 prepared
    const char *text;     // the caller's text
    SQLDA *declared;      // qre_sqldeclare's copy, owned
    std::int32_t rows[4]; // the SQLCA's sqlerrd[0..3] after execute and fetch
    char cursor[33];
};

struct sql_session_t : eng_obj_t {
    sql_conn_t slots[SESS_SLOTS];
    sql_conn_t *curr; // the current slot
    sql_conn_t *last; // the slot last made current (getcurr)
    tmhdl_t *curtm;   // the current transaction handle
    tmhdl_t *own_tm;  // the handle get_curtmhdl made when there was none
    SQLCA ca;         // the session layer's own, for the transaction requests

    // Connections. The slot, or null with the code in ca.
    sql_conn_t *connect(const char *target, const char *name, const char *user, const char *password, SQLCA *ca);
    sql_conn_t *connect_target(const char *target, const char *user, const char *password, int refused, SQLCA *ca);
    sql_conn_t *attach(const char *target, const char *user, const char *password, std::int32_t value, SQLCA *ca);
    status_t setconn(const char *name, SQLCA *ca);
    status_t disconnect(int kind, const char *name, SQLCA *ca);
    status_t setcurr(sql_conn_t *slot, SQLCA *ca);
    sql_conn_t *getcurr() const { return last; }
    status_t chkconn(SQLCA *ca);

    // Statements: each makes the slot current, runs in its transaction and answers the code it
    // leaves in ca.
    status_t prepare(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca);
    status_t execute(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca);
    status_t open(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca);
    status_t describe(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca);
    status_t describe_param(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca);
    status_t fetch(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca);
    status_t close(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca);

    // Transactions.
    status_t begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca);
    status_t markabort(tmhdl_t *tmhdl, SQLCA *ca);
    status_t endtrans(tmhdl_t *tmhdl, SQLCA *ca);
    status_t setisolation(int level, SQLCA *ca);
    status_t setcurtmhdl(tmhdl_t *tmhdl);

  private:
    status_t request(int rq, sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, bool text, bool need_current, SQLCA *ca);
    status_t tm_request(int rq, tmhdl_t *tmhdl, SQLCA *ca);
    void release_slot(sql_conn_t *slot);
};

status_t sql_session_new(sql_session_t **out);
void sql_session_delete(sql_session_t *session);
// The session's current transaction handle, made zero-filled (level 0) when missing.
tmhdl_t *get_curtmhdl(sql_session_t *session);

rq_desc_t *rq_desc_alloc();
void rq_desc_free(rq_desc_t *desc);
// Makes *desc when null (-20001 when it cannot be had), empties its cursor name and stores
// the id, dynamic byte and text; a null id or text: -20068.
status_t rq_desc_init(sql_conn_t *slot, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic, const char *text,
                      SQLCA *ca);
bool sql_conn_in_transaction(const sql_conn_t *slot);
// A statement's Stmtuid is never used again (a new text, or the statement freed): the
// transaction data segments it owns go now rather than at the end of the transaction.
void sess_stmt_end(const qre_uid_t *stmtuid);
// The descriptor's own copy of an SQLDA's entries (the buffers stay the caller's).
status_t qre_sqldeclare(sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, SQLCA *ca);

// ---- The process-wide session (made on first use, never destroyed) ----

sql_session_t *gsess();
sql_conn_t *gsess_connect(const char *target, const char *user, const char *password, std::int32_t value, SQLCA *ca);
status_t gsess_newdesc(sql_conn_t *slot, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic, const char *text,
                       SQLCA *ca);
status_t gsess_setcurr(sql_conn_t *slot, SQLCA *ca);
sql_conn_t *gsess_getcurr();
bool gsess_chkdefault(SQLCA *ca);
status_t gsess_declare(sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, SQLCA *ca);
status_t gsess_prepare(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca);
status_t gsess_open(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca);
status_t gsess_describe(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca);
status_t gsess_fetch(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca);
status_t gsess_close(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca);
status_t gsess_begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca);
status_t gsess_markabort(tmhdl_t *tmhdl, SQLCA *ca);
status_t gsess_endtrans(tmhdl_t *tmhdl, SQLCA *ca);
status_t gsess_setisolation(int level, SQLCA *ca);
void gsess_nop();
remt_gateway_t *gsess_gateway();
// Test support: disconnects and deletes the process-wide session.
void gsess_reset();
