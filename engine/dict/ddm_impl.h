// Inside the dictionary manager: its allocations, the built-in descriptors of the four basic
// catalog tables, and the table descriptor's lookup shared by the column and index lookups.
//
//   ddm_alloc, ddm_free      the dictionary's zero-filled allocations (failable in tests)
//   ddm_hm_alloc             the same on the engine heap
//   ddm_text_copy            an allocated copy of a text
//   ddm_builtin_tbl          the built-in descriptor of (owner, table), or null
//   ddm_builtin_tbl_by_id    the built-in descriptor of a table id, or null
//   ddm_builtin_col_t, ddm_builtin_idx_t   their columns and indexes
//   ddm_fld_entry_t          an entry of FLD_CACHE
//   ddm_work_col             a record of the column work array (allocated on first use)
//   ddm_idx_cache_new, ddm_idx_cache, ddm_idx_work_free   IDX_CACHE and the index work array
//   ddm_trace                a formatted trace line, when a sink takes trace lines
#pragma once

#include "engine/dict/ddm.h"

#include "engine/runtime/lists.h"

#include <cstddef>
#include <cstdint>

void *ddm_alloc(std::size_t bytes);
// The same on the current engine heap (released with hm_free).
void *ddm_hm_alloc(std::size_t bytes);
void ddm_free(void *block);
char *ddm_text_copy(const char *text);

struct ddm_builtin_col_t {
    const char *name;
    const char *tyname;
    std::int32_t width;
    std::uint8_t nullable;
};

struct ddm_builtin_idx_t {
    std::int16_t idxid;
    const char *name;
    const char *colname;
};

struct ddm_builtin_tbl_t {
    std::int16_t id;
    const char *name;
    const ddm_builtin_col_t *cols;
    int ncols;
    const ddm_builtin_idx_t *idx; // null when the table has no index
};

// tbltype "S", tblpctfree 20, segid 0, rssid 0, constraint flags "N", tbl_status "Y".
const ddm_builtin_tbl_t *ddm_builtin_tbl(const char *owner, const char *tblname);
const ddm_builtin_tbl_t *ddm_builtin_tbl_by_id(int id);

// FLD_CACHE entry: the columns of (owner, table, link name); the link name is empty for a
// local table. The entry owns its records and their literal defaults.
struct ddm_fld_entry_t {
    std::int32_t count;
    char owner[DDM_NAME];
    char tblname[DDM_NAME];
    char linkname[DDM_NAME];
    ddm_col_t **cols;
};

// Record i of the column work array, cleared; null after a report when it cannot be had.
ddm_col_t *ddm_work_col(int i);

gc_t *ddm_idx_cache_new();
gc_t *ddm_idx_cache();
void ddm_idx_work_free();

void ddm_trace_line(const char *format, ...);
// Asked at every lookup of a statement's compile: the test for a sink is made before a call
// that passes its arguments as a variable list.
template <class... Args>
inline void ddm_trace(const char *format, Args... args) {
    if (trace_out_wanted())
        ddm_trace_line(format, args...);
}
