// Statistics of the cost model: table, index and column figures with their caches, the column
// histograms, every selectivity estimate, the catalog readers and UPDATE STATISTICS.
//
//   stat_hist_t       the ten ascending values of a column's histogram
//   stat_tbl_t        rows, pages, record and page size of a table (defaults, cache, catalog)
//   stat_idx_t        leaf pages, levels and entry size of an index
//     stat_get_idxsel   selectivity of an index search for key values
//   stat_fld_t        a column's statistics
//     stat_get_sel      selectivity of a comparison of the column with constants
//   stat_idxsel_t     result of stat_get_idxsel
//   stat_init         creates the three caches; stat_inval_cache flushes them
//   stat_release      the cost model is done with a record (the record stays cached)
//   comp_dflt_sel     default selectivity of a comparison code
//   stat_hist_getsel  histogram estimate
//   stat_hashtbl, stat_hashidx, stat_cmptbl, stat_cmpidx, tblstat_compare   cache callbacks
//   ddm_get_tblname, ddm_get_tblstats, ddm_get_idx_statistics, ddm_get_col_statistics
//                     the catalog readers of the statistics tables
//   stat_updt_all, stat_updt_tbl, ddm_set_stat, ddm_updt_tblstat, ddm_updt_idxstat
//                     UPDATE STATISTICS of every table or of one
//   ddm_build_hist    the syscolstat row and histogram of one column
//   stat_tbl_figures, stat_idx_figures   the table and index figures UPDATE STATISTICS computes
//
// Comparison codes: 0 =, 1 <>, 2 <, 3 >, 4 <=, 5 >=, 6 IN, 7 NOT IN, 8 LIKE, 9 NOT LIKE,
// 10 BETWEEN, 11 NOT BETWEEN. Every selectivity handed out lies within 0 and 1. Tables whose
// name begins with "sys" always get the defaults and are never looked up.
//
// The catalog of this system is read only and its storage layer presents no statistics
// tables, so the readers find no rows (the statements over them fail as not found, which
// counts as "no statistics") and UPDATE STATISTICS ends at its first write with that answer.
#pragma once

#include "engine/dict/ddm.h"
#include "engine/dict/ddm_types.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

class data_t;
class fldl_val_t;
class idxinfo_t;

constexpr int STAT_HIST_VALUES = 10;
constexpr int ST_STAT_NULLKEY = -20016; // a cache compare without a key

// Table defaults (system tables and tables without statistics).
constexpr int STAT_DFLT_CARD = 200;
constexpr int STAT_DFLT_NPAGES = 50;
constexpr int STAT_DFLT_RECSZ = 30;
constexpr int STAT_DFLT_PAGESZ = 1024;

struct stat_hist_t : eng_obj_t {
    stat_hist_t() = default;
    // Duplicates each value.
    stat_hist_t(const stat_hist_t &other);
    stat_hist_t &operator=(const stat_hist_t &) = delete;
    // Deletes the values in order, stopping at the first missing one.
    ~stat_hist_t();
    // Whether all ten values are present (a histogram is loaded whole or not at all).
    bool complete() const;

    data_t *val[STAT_HIST_VALUES] = {};
};

class stat_tbl_t : public eng_obj_t {
  public:
    stat_tbl_t() = default;
    // Fills the figures: defaults for a system table, else the cache, else the catalog (no row
    // or no such table: the defaults). A null name answers -20005; another reader failure is
    // the answer and leaves the figures unset. unused is not read.
    stat_tbl_t(int ctx, rssid_t tblid, const char *tblname, const void *unused, status_t &st);
    stat_tbl_t(const stat_tbl_t &other) = default;
    // Copies the table id, the context word and the five figures.
    stat_tbl_t &operator=(const stat_tbl_t &other);

    rssid_t tblid{-1};
    char tblname[DDM_NAME] = {};
    std::int16_t ctx = -1;
    std::int32_t card = 0;
    std::int32_t npages = 0;
    std::int32_t count = 0; // stays 0
    std::int32_t recsz = 0;
    std::int32_t pagesz = 0;
};

struct stat_idxsel_t {
    rssid_t tblid;
    rssid_t idxid;
    std::int32_t pages = -1; // pages selected, -1 when not estimated
    double sel = 0.0;
    std::int32_t count = -1; // always -1
};

class stat_fld_t;

class stat_idx_t : public eng_obj_t {
  public:
    stat_idx_t() = default;
    // As stat_tbl_t, keyed by (table, index); the defaults follow the index's key count:
    // nleaf trunc((10k + 4) x 1.2 x 200 / 1024), nlevels 5, recsz 20.
    stat_idx_t(int ctx, rssid_t tblid, const char *tblname, const idxinfo_t *idx, status_t &st);
    // The copy has no column statistics.
    stat_idx_t(const stat_idx_t &other);
    // Every field but the column statistics.
    stat_idx_t &operator=(const stat_idx_t &other);
    ~stat_idx_t();

    // Selectivity of the search of idx (its search kind, its key columns used) for the key
    // values keys (null: the default) into result. The key values are grouped by column; each
    // group is estimated on its own column and the estimates multiply.
    void stat_get_idxsel(status_t &st, int ctx, rssid_t tblid, const char *tblname, const char *owner,
                         const idxinfo_t *idx, const fldl_val_t *keys, stat_idxsel_t &result);
    void set_defaults(int nkeys);

    rssid_t tblid{-1};
    char tblname[DDM_NAME] = {};
    std::int16_t ctx = -1;
    rssid_t idxid;
    std::int32_t nleaf = 0;
    std::int32_t nlevels = 0;
    std::int32_t recsz = 0;
    stat_fld_t *fstat = nullptr; // the column estimated last, owned
};

class stat_fld_t : public eng_obj_t {
  public:
    stat_fld_t() = default;
    // Stores the fields, no histogram; a null table name answers -20005.
    stat_fld_t(int ctx, rssid_t tblid, const char *tblname, const char *owner, int colid, status_t &st);
    stat_fld_t(const stat_fld_t &) = delete;
    stat_fld_t &operator=(const stat_fld_t &) = delete;
    ~stat_fld_t();

    // Selectivity of (column code values) into s. The storage layer is asked first; when it
    // declines or gives no estimate the histogram decides, and without one the default of the
    // code. values: the constants (a null list or a NULL constant: the default).
    void stat_get_sel(status_t &st, int code, const fldl_val_t *values, double &s);

    rssid_t tblid{-1};
    char tblname[DDM_NAME] = {};
    char owner[DDM_NAME] = {};
    std::int16_t ctx = -1;
    std::int16_t colid = 0;
    stat_hist_t *hist = nullptr; // owned

  private:
    // The storage layer's estimate: 0 with s set, 1 when it gives none, else a failure.
    status_t storage_sel(int code, const fldl_val_t *values, double &s);
    // The histogram estimate, or the default.
    void histogram_sel(int code, const fldl_val_t *values, double &s);
    stat_fld_t *load_entry();
};

void stat_init(status_t &st);
void stat_inval_cache();
void stat_release(const void *record);
// Test support: deletes the caches (stat_init makes them again).
void stat_shutdown();

double comp_dflt_sel(int code, std::int16_t cols, int items);
void stat_hist_getsel(const stat_hist_t *hist, status_t &st, int code, const fldl_val_t *values, double &s);

std::uint16_t stat_hashtbl(const void *record);
std::uint16_t stat_hashidx(const void *record);
int stat_cmptbl(const void *cached, const void *probe);
int stat_cmpidx(const void *cached, const void *probe);
// 1 when the table ids are equal; -20016 (after a line on the standard output) for a null key.
int tblstat_compare(const stat_tbl_t *cached, const stat_tbl_t *probe);

// ---- Catalog readers ----

struct stat_tblrec_t {
    std::int32_t card, npages, recsz, pagesz;
    std::uint8_t found;
};

struct stat_idxrec_t {
    std::int32_t nleaf, nlevels, recsz;
};

// 100 when there is no such row.
void ddm_get_tblname(status_t &st, int segid, int tblid, char *tblname, char *owner);
void ddm_get_tblstats(status_t &st, int tblid, stat_tblrec_t &rec);
void ddm_get_idx_statistics(status_t &st, int tblid, int idxid, stat_idxrec_t &rec);
// The column's ten values into hist (values of the column's type; fixed-length text as
// varying text, money as numeric): 100 for no row or no such column, -20024 for a type without
// a histogram table.
void ddm_get_col_statistics(status_t &st, int ctx, int tblid, const char *tblname, const char *owner, int colid,
                            stat_hist_t &hist);

// ---- UPDATE STATISTICS ----

void stat_updt_all(status_t &st);
void stat_updt_tbl(status_t &st, int segid, int tblid);
void ddm_set_stat(status_t &st, int tblid, const char *tblname, const char *owner);
// The syscolstat row and the histogram of one column of table tblid from the sample table
// (rows rows): ten values at an even step in the column's order. -20024 for a type without a
// histogram table.
void ddm_build_hist(status_t &st, int tblid, const char *sample, const char *owner, const ddm_col_t *col, int colid,
                    int rows, dtype_id type);
// The table's and the index's statistics rows: updated, or inserted when there is none.
void ddm_updt_tblstat(status_t &st, int tblid, std::int32_t card, std::int32_t npages, std::int32_t recsz,
                      std::int32_t pagesz, int unused);
void ddm_updt_idxstat(status_t &st, int tblid, int idxid, std::int32_t nleaf, std::int32_t nlevels, std::int32_t recsz);

struct stat_tblfig_t {
    std::int32_t recsz, npages;
};
// recsz trunc(1.2 x the column widths), npages trunc(recsz x card / 1024), at least 1 when
// the table has rows.
stat_tblfig_t stat_tbl_figures(std::int32_t card, std::int32_t width_sum);

struct stat_idxfig_t {
    std::int32_t nleaf, nlevels, recsz;
};
// recsz the key widths + 4; nleaf trunc(recsz x 1.2 x card / 1024), at least 1, and 5 levels
// when the table has rows; 0 and 0 when it has none.
stat_idxfig_t stat_idx_figures(std::int32_t card, std::int32_t key_widths);
