// What the executor reads of the connection behind the running request. The engine never
// reaches into the session layer: the request layer registers this object when the engine
// starts.
//
//   xec_conn_t           the connection's connect target and its cursors' current rows
//   xec_set_conn         registers the request layer's object (null: none)
//   xec_conn_target      the current connection's target; "" without one
//   xec_cursor_rowid     the row id of a named cursor's current row (-20040 without a connection)
#pragma once

#include "engine/runtime/status.h"

class xec_conn_t {
  public:
    virtual ~xec_conn_t() = default;
    // The connect target of the current connection, at most 32 characters; null without one.
    virtual const char *target() const = 0;
    // The row id text (19 bytes at rowid) of the current row of the cursor named (32
    // characters), asked on behalf of user with the caller's pass-through input (20 bytes); the
    // answer fills ca. Without cursors: -20040 ("Cursor not opened").
    virtual status_t cursor_rowid(const char *user, const char *cursor, char *pass, char *rowid, SQLCA *ca) const;
};

void xec_set_conn(const xec_conn_t *conn);
const char *xec_conn_target();
status_t xec_cursor_rowid(const char *user, const char *cursor, char *pass, char *rowid, SQLCA *ca);
