// The index part of the table scan node, shared by the node's operations (tbl.cpp).
//
//   ix_init          after the common init: key list, scan mode, key slots, combination array
//   ix_registerflds  key columns added to the registered columns; covered and key column values
//   ix_open          on a start: key values, the NULL rule, the storage scan, the first fetch
//   ix_fetch         every later call
//   ix_rowid         whether the index is the row-id pseudo index keyed by the row id
//   ix_oid           whether it is the row-id pseudo index keyed by a class table's object id
//                    (its equality, IN list or range)
//   ix_one_row       whether an opening finds at most one row (one row id or object id)
//   ix_probe         a probe's key values into the key slots, for the openings to take as they are
//   ix_unprobe       ... and back into the placeholders, before these are read
//   ix_set_params, ix_clr_params, ix_describe_param, ix_handles   the key predicates
//   ix_key_assign    a key value into a key of the indexed column's type (ix_key_convert: of another type)
//
// Scan modes (qt_tbl_t::scanmode): 0/1 keys from every value, 2/3 IN-list combinations,
// 4/5 BETWEEN from its lower bound, 6/7 no key predicate (every entry / the first one), 8/9 IN
// lists stepped in lock-step. An odd mode delivers at most one row per opening.
#pragma once

#include "engine/front/model/qtree.h"
#include "engine/runtime/values/data.h"

// How an opening finds its rows (qt_tbl_t::lookup): through the storage layer's index scan, by
// one row id, by object ids (keys or an IN list), or stepping through a range of object ids.
enum : std::uint8_t { IX_BY_SCAN = 0, IX_BY_ROWID = 1, IX_BY_OID = 2, IX_BY_OID_RANGE = 3 };

enum : std::int32_t {
    IX_VALUES = 0,
    IX_COMBINE = 2,
    IX_RANGE = 4,
    IX_WHOLE = 6,
    IX_FIRST = 7,
    IX_LOCKSTEP = 8,
};

status_t ix_init(qt_tbl_t &n, qexpinfo_t *ctx);
status_t ix_registerflds(qt_tbl_t &n, fldl_val_t *list);
status_t ix_open(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row);
status_t ix_fetch(qt_tbl_t &n, qexpinfo_t *ctx, std::uint8_t &row);
bool ix_rowid(const qt_tbl_t &n);
bool ix_oid(const qt_tbl_t &n);
// Whether each opening delivers at most one row: a lookup of one row id or one object id.
bool ix_one_row(const qt_tbl_t &n);

// Assigns a key value of the key predicate of comparison op (position counts the values of a
// BETWEEN) into a key slot of the indexed column's type. A number of another numeric type that
// does not convert exactly (a fraction into an integer, a value out of range) meets no row as an equality
// key: the slot becomes NULL. An integer slot takes a range bound rounded to the integer bound
// that keeps the same rows, or NULL when no row can qualify.
// A value of the slot's own type (most keys) is assigned in line.
status_t ix_key_convert(data_t &to, const data_t &from, int op, int position);
inline status_t ix_key_assign(data_t &to, const data_t &from, int op, int position) {
    return to.type() == from.type() ? to.data_assign(from) : ix_key_convert(to, from, op, position);
}

// When the scan opens next and its key values may go straight into its key slots (one constant
// placeholder of each slot's own kind per slot, judged by ix_init; the trace off): assigns them
// there, as the opening would from the placeholders, and answers true. Otherwise answers false
// and does nothing. Until ix_unprobe the slots hold what the placeholders would give them, and
// the openings take them as they are.
bool ix_probe(qt_tbl_t &n, const fldl_val_t &keys, status_t &st);
// Puts the values a probe left in the key slots into the placeholders, for whatever reads these.
void ix_unprobe(qt_tbl_t &n);

status_t ix_set_params(qt_tbl_t &n, std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in);
bool ix_clr_params(qt_tbl_t &n, std::uint8_t mode, qexpinfo_t *ctx);
status_t ix_describe_param(qt_tbl_t &n, qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec);
// Opens (init true) or releases the storage handles of the key predicates' values.
status_t ix_handles(qt_tbl_t &n, qexpinfo_t *ctx, bool init);
