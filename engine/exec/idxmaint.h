// Index maintenance for row changes, where the storage layer leaves index upkeep to the
// executor (capability kind 1 of the record-store handle).
//
//   getidxlist   once per statement: the summaries of the index keys to maintain
//   updtidx      per row: the row's entries added, replaced or removed in every listed index
//
// Modes: 0 insert (all indexes), 1 update (indexes whose key holds one of the columns), 2 delete
// and drop table (all indexes, no columns). A run of consecutive summaries with the same index id
// is one index.
#pragma once

#include "engine/dict/sqllist.h"
#include "engine/exec/xec_env.h"

enum : int { IDX_INSERT = 0, IDX_UPDATE = 1, IDX_DELETE = 2 };

// Whether the executor keeps the indexes of the table (the record-store handle is opened when
// missing).
bool xec_maintains_indexes(tblinfo_t *tbl);

// The kept summaries into a new engine-heap block (each with a value object of its key column's
// type, on the heap chosen by heap: 1 operator new, 0 the current engine heap), count 0 and no
// block when nothing is kept. The dictionary's failure is answered with count 0; a block or a
// value that cannot be made answers -20001.
status_t getidxlist(int heap, tblinfo_t *tbl, sql_fldlist *cols, int mode, std::int16_t &count, xec_envent_t *&sums);

// vals[i] is the new value of column i of cols (null: not set). The first failing fetch, key
// change or assignment is stored as the SQLCA's code and answered; the indexes done before it
// stay done.
status_t updtidx(tblinfo_t *tbl, sql_fldlist *cols, data_t *const *vals, xec_envent_t *sums, int count,
                 const tid_hdl_t *tid, int mode);
