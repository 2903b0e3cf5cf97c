// Remote tables, as far as the dictionary reaches them.
//
//   rem_get_flds   the columns of a table behind a database link
//
// Until the remote-table manager exists this answers -20024 (remt_stub.cpp).
#pragma once

#include "engine/dict/ddm_types.h"

// Fills the dictionary's column work records 0, 1, ... (ddm_work_col) with the name, type
// name, width and column id of each column, at most capacity of them, and their number into
// count; a table with more columns answers -20000.
status_t rem_get_flds(const char *owner, const char *tblname, const dblink_t *link, int capacity,
                      int &count);
