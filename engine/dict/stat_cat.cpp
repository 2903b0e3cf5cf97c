// The statistics tables of the catalog: the readers behind the statistics caches, and UPDATE
// STATISTICS. Diagnostic lines of UPDATE STATISTICS go to the standard output, flushed.
#include "engine/dict/stat.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_impl.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/values/factory.h"

#include <cstdio>
#include <cstring>

namespace {

// "No such table" is how the catalog answers for a statistics table it does not hold: no
// statistics, as quiet as a missing row. Other failures are written out.
void reader_failed(const char *tag, status_t st, const catstmt_t &stmt) {
    if (st == ST_NODATA || st == ST_TBL_NOTFOUND)
        return;
    elog_errorf("%s st=%d code = %ld\n", tag, static_cast<int>(st), static_cast<long>(st));
    elog_errorf("stmt:%s\n", stmt.text ? stmt.text : "");
}

// The read statement of a column type's histogram table, 0 for a type without one.
int hist_statement(dtype_id type) {
    switch (type) {
    case DT_VARCHAR: return 2016;
    case DT_SMALLINT: return 2017;
    case DT_INTEGER: return 2018;
    case DT_NUMERIC: return 2019;
    case DT_DATE: return 2020;
    case DT_MONEY: return 2021;
    case DT_TIME: return 2022;
    case DT_CHAR: return 2023;
    case DT_FLOAT: return 2024;
    case DT_REAL: return 2025;
    default: return 0;
    }
}

// Money values come back as numeric values, fixed-length text as varying text.
dtype_id value_type(dtype_id type) {
    return type == DT_MONEY ? DT_NUMERIC : type == DT_CHAR ? DT_VARCHAR : type;
}

constexpr int HIST_TEXT = 33;

} // namespace

// ---------------------------------------------------------------------------------------------
// Readers

void ddm_get_tblname(status_t &st, int segid, int tblid, char *tblname, char *owner) {
    cat_vars_t in;
    in.in_int(tblid).in_int(segid);
    cat_vars_t out;
    out.out_text(tblname, DDM_NAME).out_text(owner, DDM_NAME);
    const catstmt_t &stmt = stat_stmt(2001);
    st = cat_select(stmt, &in, out);
    if (st != ST_OK)
        reader_failed("ddm_get_tblname", st, stmt);
}

void ddm_get_tblstats(status_t &st, int tblid, stat_tblrec_t &rec) {
    rec.found = 0;
    cat_vars_t in;
    in.in_int(tblid);
    cat_vars_t out;
    out.out_int(&rec.card).out_int(&rec.npages).out_int(&rec.recsz).out_int(&rec.pagesz);
    const catstmt_t &stmt = stat_stmt(2013);
    st = cat_select(stmt, &in, out);
    if (st == ST_OK)
        rec.found = 1;
    else
        reader_failed("ddm_get_tblstats", st, stmt);
}

void ddm_get_idx_statistics(status_t &st, int tblid, int idxid, stat_idxrec_t &rec) {
    cat_vars_t in;
    in.in_int(tblid).in_int(idxid);
    cat_vars_t out;
    out.out_int(&rec.nleaf).out_int(&rec.nlevels).out_int(&rec.recsz);
    const catstmt_t &stmt = stat_stmt(2014);
    st = cat_select(stmt, &in, out);
    if (st != ST_OK)
        reader_failed("ddm_get_idx_statistics", st, stmt);
}

void ddm_get_col_statistics(status_t &st, int, int tblid, const char *tblname, const char *owner,
                            int colid, stat_hist_t &hist) {
    ddm_col_t **cols = nullptr;
    int n = 0;
    ddm_get_flds(st, owner, tblname, nullptr, cols, n);
    if (st != ST_OK) {
        elog_errorf("%s::ddm_get_flds:st=%ld\n", "ddm_get_col_statistics", static_cast<long>(st));
        return;
    }
    const ddm_col_t *col = nullptr;
    for (int i = 0; i < n && !col; ++i)
        if (cols[i]->colid == colid)
            col = cols[i];
    if (!col) {
        st = ST_NODATA;
        return;
    }
    const dtype_id type = data_get_typeid(col->tyname);
    const int number = hist_statement(type);
    if (!number) {
        st = ST_NOTIMPL;
        return;
    }
    const std::int32_t packed = (col->width << 8) | (col->scale & 0xff);
    cat_vars_t in;
    in.in_int(tblid).in_int(colid);
    char text[STAT_HIST_VALUES][HIST_TEXT] = {};
    std::int32_t ind[STAT_HIST_VALUES] = {};
    cat_vars_t out;
    for (int i = 0; i < STAT_HIST_VALUES; ++i)
        out.out_text(text[i], HIST_TEXT, &ind[i]);
    const catstmt_t &stmt = stat_stmt(number);
    cat_cursor_t cur(stmt);
    st = cur.open(&in);
    if (st != ST_OK) {
        reader_failed("ddm_get_col_statistics", st, stmt);
        return;
    }
    status_t fetched = cur.fetch(out);
    if (cur.close("ddm_get_col_statistics") != ST_OK) {
        elog_errorf("%s: ssm_close1 \n", "ddm_get_col_statistics");
        st = -1;
        return;
    }
    if (fetched != ST_OK) {
        st = fetched;
        if (st != ST_NODATA)
            reader_failed("ddm_get_col_statistics", st, stmt);
        return;
    }
    for (int i = 0; i < STAT_HIST_VALUES; ++i) {
        data_t *v = data_get_obj(value_type(type), packed, 1);
        if (!v) {
            st = ST_NOMEM;
            return;
        }
        hist.val[i] = v;
        if (ind[i] != -1 && v->host_to_data(text[i], HOST_TEXT, static_cast<int>(std::strlen(text[i]))) != ST_OK)
            v->set_null();
    }
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// UPDATE STATISTICS

void stat_updt_all(status_t &st) {
    cat_cursor_t cur(stat_stmt(2003));
    st = cur.open(nullptr);
    if (st != ST_OK)
        return;
    for (;;) {
        std::int32_t id = 0, segid = 0;
        cat_vars_t out;
        out.out_int(&id).out_int(&segid);
        status_t fetched = cur.fetch(out);
        if (fetched != ST_OK) {
            status_t closed = cur.close("stat_updt_all");
            st = fetched != ST_NODATA ? fetched : closed;
            return;
        }
        status_t one;
        stat_updt_tbl(one, segid, id);
        if (one != ST_OK && one != ST_IDX_NOTFOUND) {
            cur.close("stat_updt_all");
            st = one;
            return;
        }
    }
}

void stat_updt_tbl(status_t &st, int segid, int tblid) {
    char tblname[DDM_NAME] = {}, owner[DDM_NAME] = {};
    ddm_get_tblname(st, segid, tblid, tblname, owner);
    if (st != ST_OK)
        return;
    if (std::strncmp(tblname, "sys", 3) == 0) {
        st = ST_OK;
        return;
    }
    ddm_set_stat(st, tblid, tblname, owner);
}

namespace {

// The number of values in column colname of owner.tblname: template 2001 over the names as
// delimited identifiers (they come from the catalog, never into the text as they are).
status_t count_rows(const char *colname, const char *owner, const char *tblname,
                    std::int32_t &card) {
    static const char tag[] = "ddm_set_stat";
    char qc[2 * DDM_NAME + 3], qo[2 * DDM_NAME + 3], qt[2 * DDM_NAME + 3];
    if (!ddm_quoted(qc, sizeof qc, colname) || !ddm_quoted(qo, sizeof qo, owner) ||
        !ddm_quoted(qt, sizeof qt, tblname))
        return ST_COL_NOTFOUND;
    char text[CAT_TEXT_MAX];
    std::snprintf(text, sizeof text, stat_tmpl(2001).text, qc, qo, qt);
    qre_uid_t id;
    gen_uid(&id);
    cat_cursor_t cur(&id, text);
    status_t st = cur.open(nullptr);
    if (st != ST_OK) {
        elog_errorf("%s st_prep=%d code = %ld\n", tag, static_cast<int>(st), static_cast<long>(cur.ca().sqlcode));
        elog_errorf("stmt:%s\n", text);
        return st;
    }
    cat_vars_t out;
    out.out_int(&card);
    status_t fetched = cur.fetch(out);
    if (fetched != ST_OK)
        elog_errorf("%s st=%d code = %ld\n" "stmt:%s\n", tag, static_cast<int>(fetched),
                    static_cast<long>(cur.ca().sqlcode), text);
    if (cur.close(tag) != ST_OK) {
        elog_errorf("Error %s %s\n", tag, "ssm_close");
        return -1;
    }
    return fetched;
}

} // namespace

void ddm_set_stat(status_t &st, int tblid, const char *tblname, const char *owner) {
    static const char tag[] = "ddm_set_stat";
    ddm_idxcol_t **recs = nullptr;
    int n = 0;
    ddm_rtrv_idx(st, owner, tblname, nullptr, recs, n);
    if (st != ST_OK) {
        elog_errorf("Error:%s:ddm_rtrv_idx:st = %ld\n", tag, static_cast<long>(st));
        return;
    }
    // The first key column of the table's last index orders the sample.
    char colname[DDM_NAME] = {};
    for (int i = 0; i < n; ++i)
        if (recs[i]->keypos == 0)
            ddm_name_copy(colname, recs[i]->colname, DDM_NAME);
    if (!colname[0]) {
        elog_errorf("No index on %s\n", tblname);
        elog_errorf("Please create index on %s run again\n", tblname);
        st = ST_IDX_NOTFOUND;
        return;
    }
    std::int32_t card = 0;
    st = count_rows(colname, owner, tblname, card);
    if (st != ST_OK)
        return;
    ddm_col_t **cols = nullptr;
    int ncols = 0;
    ddm_get_flds(st, owner, tblname, nullptr, cols, ncols);
    if (st != ST_OK) {
        elog_errorf("%s::ddm_get_flds:st=%ld\n", tag, static_cast<long>(st));
        return;
    }
    std::int32_t widths = 0;
    for (int i = 0; i < ncols; ++i)
        widths += cols[i]->width;
    stat_tblfig_t fig = stat_tbl_figures(card, widths);
    ddm_updt_tblstat(st, tblid, card, fig.npages, fig.recsz, STAT_DFLT_PAGESZ, 1);
    if (st != ST_OK) {
        elog_errorf("%s:d_updt_tblstat:st=%d\n", tag, static_cast<int>(st));
        return;
    }
    // The index rows, the sample and the histograms follow the table row; the read-only
    // catalog refuses that first write, so they are never reached.
    st = ST_NOTIMPL;
}

void ddm_updt_tblstat(status_t &st, int, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      int) {
    err_trace(MOD_DDM, "ddm_updt_tblstat", "the catalog is read only");
    st = ST_NOTIMPL;
}

void ddm_updt_idxstat(status_t &st, int, int, std::int32_t, std::int32_t, std::int32_t) {
    err_trace(MOD_DDM, "ddm_updt_idxstat", "the catalog is read only");
    st = ST_NOTIMPL;
}

stat_tblfig_t stat_tbl_figures(std::int32_t card, std::int32_t width_sum) {
    stat_tblfig_t f;
    f.recsz = static_cast<std::int32_t>(1.2 * width_sum);
    f.npages = static_cast<std::int32_t>(static_cast<std::int64_t>(f.recsz) * card / 1024);
    if (f.npages == 0 && card > 0)
        f.npages = 1;
    return f;
}
