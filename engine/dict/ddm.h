// Dictionary lookups that the statement classes call while they are built.
//
//   ddm_get_tblid   fill a table descriptor for its owner and table name
//   sqlproc_ctor    the built-in catalog procedure object of a name
//
// Until the dictionary manager exists these answer "not found" (ddm_stub.cpp).
#pragma once

#include "engine/dict/ddm_types.h"

class bproc_t;

// -20005 when no table or view of that name exists; lock is passed on to the table lock.
void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int lock);
// 0 with a new procedure object for a built-in procedure name, else a failing status.
status_t sqlproc_ctor(const char *owner, const char *name, bproc_t **out);

constexpr int ST_TBL_NOTFOUND = -20005; // "Table/View/Synonym not found"
constexpr int ST_PROC_NOTFOUND = -20122; // "procedure not found"
