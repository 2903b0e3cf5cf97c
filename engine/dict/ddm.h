// Dictionary lookups that the statement classes call while they are built.
//
//   ddm_get_tblid   fill a table descriptor for its owner and table name
//   sqlproc_ctor    the built-in catalog procedure object of a name
//   ddm_get_qspec_len, ddm_get_qspec   the length and the text of a view's definition
//   ddm_set_qspec_hook   test support: the view texts the two lookups answer
//
// Until the dictionary manager exists these answer "not found" (ddm_stub.cpp), the view
// lookups with the texts a test supplies through ddm_set_qspec_hook.
#pragma once

#include "engine/dict/ddm_types.h"

class bproc_t;

// -20005 when no table or view of that name exists; lock is passed on to the table lock.
void ddm_get_tblid(status_t &st, const char *owner, tblinfo_t *tbl, int lock);
// 0 with a new procedure object for a built-in procedure name, else a failing status.
status_t sqlproc_ctor(const char *owner, const char *name, bproc_t **out);

// The room a view text needs: its stored pieces of 240 characters each, at least one.
void ddm_get_qspec_len(status_t &st, const char *owner, const char *name, int &len);
// The view text into buf of size characters (with the terminator); a text that does not fit
// fails with -20005 and leaves buf empty.
void ddm_get_qspec(status_t &st, const char *owner, const char *name, char *buf, int size);

// Answers the text of view owner.name, or null when there is no such view.
using ddm_qspec_hook_t = const char *(*)(const char *owner, const char *name);
void ddm_set_qspec_hook(ddm_qspec_hook_t hook);

constexpr int ST_TBL_NOTFOUND = -20005; // "Table/View/Synonym not found"
constexpr int ST_PROC_NOTFOUND = -20122; // "procedure not found"
