// The ODBC layer's calls into the session layer. Each answers the SQLCA code the request left
// (0 on success) and, except sess_fetch, shows the system wait cursor while it runs.
//
// The engine's one transaction passes between connections: a statement request of a connection
// that does not hold it, while another does, waits for its end when another thread drives the
// holder (at most the statement's query timeout, else a few seconds), else answers -50 at once.
//
//   sess_new, sess_delete       an environment's client session
//   sess_connect                connects a connection's slot and checks it is current
//   sess_disconnect             disconnects a connection's slot by name
//   sess_in_use                 whether any slot of the session holds a connection
//   sess_in_transaction         whether a connection holds the engine's transaction
//   sess_forget                 a connection record goes: it holds nothing any more
//   sess_setconn                makes a connection's slot current
//   sess_setisolation           the session's isolation level
//   sess_prepare                a new request descriptor state and the prepare request
//   sess_execute, sess_open, sess_close     execute, open and close requests of a statement
//   sess_describe, sess_describe_param      describe the results or parameters into an area
//   sess_fetch                  the fetch request (no wait cursor)
//   sess_uid_end                a statement's Stmtuid is done with: what it owns goes
//   sess_desc_free              frees a statement's request descriptor (its Stmtuid ends)
//   sess_markabort, sess_endtrans   transaction requests of a connection
//   wait_cursor_t               shows the wait cursor for its lifetime
#pragma once

#include "odbc/api/handles.h"

int sess_new(sql_session_t **out);
void sess_delete(sql_session_t *session);

// With the connection's target, slot name and SQLCA; user and password as given.
int sess_connect(odbc_dbc_t *c, const char *user, const char *password);
int sess_disconnect(odbc_dbc_t *c);
bool sess_in_use(sql_session_t *session);
bool sess_in_transaction(const odbc_dbc_t *c);
void sess_forget(const odbc_dbc_t *c);
int sess_setconn(odbc_dbc_t *c, SQLCA *ca);
int sess_setisolation(odbc_dbc_t *c, int level, SQLCA *ca);

// The statement's Stmtuid, text and direct flag go into its request descriptor (made on first
// use).
int sess_prepare(odbc_stmt_t *s, bool direct);
int sess_execute(odbc_stmt_t *s);
int sess_open(odbc_stmt_t *s);
int sess_close(odbc_stmt_t *s);
int sess_describe(odbc_stmt_t *s, SQLDA *area);
int sess_describe_param(odbc_stmt_t *s, SQLDA *area);
int sess_fetch(odbc_stmt_t *s);
void sess_uid_end(odbc_stmt_t *s);
void sess_desc_free(odbc_stmt_t *s);

int sess_markabort(odbc_dbc_t *c);
int sess_endtrans(odbc_dbc_t *c);

class wait_cursor_t {
  public:
    wait_cursor_t();
    ~wait_cursor_t();
    wait_cursor_t(const wait_cursor_t &) = delete;
    wait_cursor_t &operator=(const wait_cursor_t &) = delete;

  private:
    HCURSOR previous_;
};
