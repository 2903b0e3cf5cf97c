// Constraint checks of the statements that change rows, and the constants of column defaults.
//
//   xec_get_const       a constant node from a default's text, by the column's SQL type
//   cnst_get_paramref   a new parameter marker of a number (the check predicates' markers)
//   xec_keylist_at      the key columns (this table's side) of the i-th constraint of a list
//   xec_free_keylists   releases a constraint list the dictionary handed out
//   xec_key_colid       a key column's id in a table, by its name
//   xec_free_values     releases a field-value list and the values it points at
//   xec_free_idxlist    releases index summaries and their values
//   xec_free_checkers   deletes a statement's checkers and their arrays
//
// The checkers' own operations (xec_set_paramptrs, xec_execute) and the statements' builders
// (cnst_bld_chktree, cnst_bld_frntree, cnst_bld_prmtree) are declared with their classes.
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/exec/xec_env.h"
#include "engine/front/parser/cnstchk.h"

class etree_t;
class et_param_t;

// text null: a NULL constant. A type without a value class of its own (row id, tinyint, long
// types, bigint, bit, binary) gets no value object. A text that does not convert leaves its
// status in st; the texts of the computed defaults ("cur_user", "sysdate", "systime",
// "systimestamp", "uid") are not converted (the value stays NULL until it is computed). Null
// when the node cannot be made.
etree_t *xec_get_const(const char *text, int type, status_t &st);
et_param_t *cnst_get_paramref(int number, int second);

ptr_list_t *xec_keylist_at(ptr_list_t *cnstrs, int i);
void xec_free_keylists(ptr_list_t *&cnstrs);
status_t xec_key_colid(const tblinfo_t &tbl, const fldinfo_t &key, fldinfo_t &out);

// Deletes the values of a list that only points at them, then the list.
void xec_free_values(fldl_val_t *&list);
void xec_free_idxlist(xec_envent_t *&sums, std::int16_t &count);
void xec_free_checkers(xec_chkcnst_t *&chk, xec_refcnst_t **&refs, std::int16_t &count);
