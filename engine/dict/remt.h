// Remote tables: tables behind a database link, reached as further connections of the gateway's
// process-wide session (the same engine in the same process; no network connection is made).
//
//   remt_mgrinit       start-up: the database handle cache, the local database name
//   remt_get_dbhdl     the cached connection of a (user, link), or a new one
//   remt_get_tmhdl     the transaction handle block of a cached link
//   rem_get_flds       the columns of a table behind a link
//   dblink_unprotect   the clear password of a link's stored one, into a caller's buffer
//   remt_shutdown      test support: empties and deletes the cache
//
// A link's password reaches the gateway's connect only: it is turned into its clear form in a
// buffer that is wiped right after the connect, and it is never kept or traced.
#pragma once

#include "engine/dict/ddm_types.h"

struct sql_conn_t;
struct tmhdl_t;

constexpr int REMT_CACHE = 20;
constexpr int ST_REMT_TARGET = -20216;   // "Unable to connect to datasource"
constexpr int ST_REMT_PROTOCOL = -20224; // "Communication link failure"
constexpr int ST_REMT_HOST = -20227;     // "Invalid host name in connect string"

// 0; a cache that cannot be made is traced.
status_t remt_mgrinit(const char *database);
// Null with the SQLCA's code set when no connection can be made.
sql_conn_t *remt_get_dbhdl(const dblink_t *link, SQLCA *ca);
tmhdl_t *remt_get_tmhdl(const dblink_t *link);

// Fills the dictionary's column work records 0, 1, ... (ddm_work_col) with the name, type
// name, width and column id of each column, at most capacity of them, and their number into
// count; a table with more columns answers -20000.
status_t rem_get_flds(const char *owner, const char *tblname, const dblink_t *link, int capacity,
                      int &count);

// CREATE DATABASE LINK is not provided (catalog writes answer -20024), so no stored form
// exists yet to invert: the stored text is the password.
void dblink_unprotect(const char *stored, char *clear, std::size_t size);

void remt_shutdown();
// Test support: the connections made so far.
int remt_connects();
