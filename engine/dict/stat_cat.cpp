// The statistics tables of the catalog: the readers behind the statistics caches, and UPDATE
// STATISTICS with its sample and histograms. Diagnostic lines of UPDATE STATISTICS go to the
// error log.
#include "engine/dict/stat.h"

#include "engine/dict/catrun.h"
#include "engine/dict/ddm_impl.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/values/factory.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// "No such table" is how the catalog answers for a statistics table it does not hold: no
// statistics, as quiet as a missing row. Other failures are written out.
void reader_failed(const char *tag, status_t st, const catstmt_t &stmt) {
    // These two answers are expected for tables without statistics, and the constructors turn them
    // into defaults.
    if (st == ST_NODATA || st == ST_TBL_NOTFOUND)
        return;
    elog_errorf("%s st=%d code = %ld\n", tag, static_cast<int>(st), static_cast<long>(st));
    elog_errorf("stmt:%s\n", stmt.text ? stmt.text : "");
}

// The read statement of a column type's histogram table, 0 for a type without one.
int hist_statement(dtype_id type) {
    // A type that is not listed gives 0, which ddm_get_col_statistics turns into ST_NOTIMPL before
    // a cursor is opened.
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
dtype_id value_type(dtype_id type) { return type == DT_MONEY ? DT_NUMERIC : type == DT_CHAR ? DT_VARCHAR : type; }

// Size of the text buffer for one histogram value, passed to out_text so that the fetch knows the
// room it has.
constexpr int HIST_TEXT = 33;

} // namespace

// ---------------------------------------------------------------------------------------------
// Readers

void ddm_get_tblname(status_t &st, int segid, int tblid, char *tblname, char *owner) {
    cat_vars_t in;
    // The parameters are bound by position, table id first and segment second, the reverse of the
    // argument list. Changing the order here would need the same change in the statement.
    in.in_int(tblid).in_int(segid);
    cat_vars_t out;
    // Both buffers must hold DDM_NAME bytes, since that is the room promised to the fetch.
    out.out_text(tblname, DDM_NAME).out_text(owner, DDM_NAME);
    // Numbers given to stat_stmt and stat_tmpl are separate series: 2001 here is the name lookup,
    // while template 2001 counts rows.
    const catstmt_t &stmt = stat_stmt(2001);
    st = cat_select(stmt, &in, out);
    if (st != ST_OK)
        reader_failed("ddm_get_tblname", st, stmt);
}

void ddm_get_tblstats(status_t &st, int tblid, stat_tblrec_t &rec) {
    // Cleared before the read so that a failure cannot leave an old mark in the record.
    rec.found = 0;
    cat_vars_t in;
    in.in_int(tblid);
    cat_vars_t out;
    // The fetch writes straight into rec, so the order of these bindings has to follow the columns
    // that the statement selects.
    out.out_int(&rec.card).out_int(&rec.npages).out_int(&rec.recsz).out_int(&rec.pagesz);
    const catstmt_t &stmt = stat_stmt(2013);
    st = cat_select(stmt, &in, out);
    if (st == ST_OK)
        rec.found = 1;
    else
        reader_failed("ddm_get_tblstats", st, stmt);
}

// rec is filled in place and carries no mark of its own; the caller must look at st before using
// the figures.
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

void ddm_get_col_statistics(status_t &st, int, int tblid, const char *tblname, const char *owner, int colid,
                            stat_hist_t &hist) {
    ddm_col_t **cols = nullptr;
    int n = 0;
    // The column list is read first because the column's type decides which histogram table, and
    // so which statement, applies.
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
        // An unknown column is answered like a missing row, which lets load_entry remember that
        // there is no histogram.
        st = ST_NODATA;
        return;
    }
    const dtype_id type = data_get_typeid(col->tyname);
    const int number = hist_statement(type);
    if (!number) {
        // Unlike ST_NODATA, this makes load_entry give up without caching an entry.
        st = ST_NOTIMPL;
        return;
    }
    // Packs width and scale into one number: width 10 and scale 2 give 10 x 256 + 2 = 2562. The
    // mask keeps a scale larger than a byte, or a negative one, from spilling into the width.
    const std::int32_t packed = (col->width << 8) | (col->scale & 0xff);
    cat_vars_t in;
    in.in_int(tblid).in_int(colid);
    // The fetch writes into these arrays through the bindings made below, so they must live until
    // the values have been converted.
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
    // The result is set aside so that the cursor is closed before it is examined; this way no
    // outcome leaves it open.
    status_t fetched = cur.fetch(out);
    if (cur.close("ddm_get_col_statistics") != ST_OK) {
        elog_errorf("%s: ssm_close1 \n", "ddm_get_col_statistics");
        // A failed close outranks the fetch and answers -1, even if a row was read.
        st = -1;
        return;
    }
    if (fetched != ST_OK) {
        st = fetched;
        if (st != ST_NODATA)
            reader_failed("ddm_get_col_statistics", st, stmt);
        return;
    }
    // Filled from index 0 upwards, so when memory runs out halfway the histogram's destructor
    // still finds and frees all values made so far.
    for (int i = 0; i < STAT_HIST_VALUES; ++i) {
        data_t *v = data_get_obj(value_type(type), packed, 1);
        if (!v) {
            st = ST_NOMEM;
            return;
        }
        hist.val[i] = v;
        // Text that does not convert becomes NULL instead of failing the read. The histogram then
        // still counts as complete, but locate refuses it and the estimate uses the default. With
        // an indicator of -1 no conversion is tried and the new object stays as it was made.
        if (ind[i] != -1 && v->host_to_data(text[i], HOST_TEXT, static_cast<int>(std::strlen(text[i]))) != ST_OK)
            v->set_null();
    }
    st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// UPDATE STATISTICS

void stat_updt_all(status_t &st) {
    // This cursor stays open while each table is processed, and the work on a table opens further
    // cursors and runs its own statements.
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
            // A fetch failure is the answer even if the close fails too; after a normal end of
            // rows the result of the close counts.
            st = fetched != ST_NODATA ? fetched : closed;
            return;
        }
        status_t one;
        stat_updt_tbl(one, segid, id);
        // A table without an index cannot be sampled and is passed over. Other failures end the
        // run, leaving the remaining tables untouched.
        if (one != ST_OK && one != ST_IDX_NOTFOUND) {
            // The result of this close is ignored so that the failure of the table stays the
            // answer.
            cur.close("stat_updt_all");
            st = one;
            return;
        }
    }
}

void stat_updt_tbl(status_t &st, int segid, int tblid) {
    char tblname[DDM_NAME] = {}, owner[DDM_NAME] = {};
    // Only ids come in, while the texts built later need names, so a table that cannot be named
    // ends here.
    ddm_get_tblname(st, segid, tblid, tblname, owner);
    if (st != ST_OK)
        return;
    if (std::strncmp(tblname, "sys", 3) == 0) {
        // System tables count as done, so a run over all tables moves on to the next one.
        st = ST_OK;
        return;
    }
    ddm_set_stat(st, tblid, tblname, owner);
}

namespace {

constexpr int STAT_MAX_IDX = 25;  // indexes of one table given statistics
// One more than 1000 on purpose: ddm_build_hist skips the first row and then takes rows 100, 200,
// ... 1000, which makes exactly ten values.
constexpr int STAT_SAMPLE = 1001; // rows of the sample
constexpr int STAT_ROWID = 20;    // a row id as text: 19 characters and the terminator
// Leaves room for a name in which each character is doubled by quoting, plus the delimiters and
// the terminator.
constexpr int QUOTED = 2 * DDM_NAME + 3;

// One index of the table: its id and the widths of its key columns.
struct idx_fig_t {
    std::int32_t idxid, widths;
};

// A text run of UPDATE STATISTICS: a template formatted into text, compiled under a fresh id.
struct stat_run_t {
    // The id, the answer area and the text belong together: prepare and execute must use the same
    // object, or the statement would run under a foreign id.
    qre_uid_t id{};
    SQLCA ca{};
    char text[CAT_TEXT_MAX] = {};

    // Formats the template; false when the text does not fit.
    bool format(int tmpl, ...) {
        va_list args;
        va_start(args, tmpl);
        const int n = std::vsnprintf(text, sizeof text, stat_tmpl(tmpl).text, args);
        va_end(args);
        // vsnprintf returns the length the full text would need, so a value of CAT_TEXT_MAX or
        // more means that the text was cut. A negative value is a formatting error.
        return n >= 0 && n < CAT_TEXT_MAX;
    }
    // Call after format and before execute. Once prepared, the run can be executed repeatedly with
    // new parameters, as take_sample does for its copy statement.
    status_t prepare() {
        gen_uid(&id);
        return cat_prepare_text(&id, text, &ca);
    }
    // rows receives the number of rows changed; ddm_build_hist needs it to see whether an update
    // found its row.
    status_t execute(const cat_vars_t *in, std::int32_t *rows = nullptr) {
        return cat_execute_text(&id, text, in, &ca, rows);
    }
    long code() const { return static_cast<long>(ca.sqlcode); }
    void print(const char *format, const char *tag, status_t st) const {
        elog_errorf(format, tag, static_cast<int>(st), code());
        // The statement goes on a line of its own, so the log shows the names and columns that
        // were filled in.
        elog_errorf("stmt:%s\n", text);
    }
    // Prepares, then executes without parameters; each failure printed with its own format.
    status_t run(const char *tag, const char *prep_format, const char *exec_format) {
        status_t st = prepare();
        if (st != ST_OK) {
            print(prep_format, tag, st);
            return st;
        }
        st = execute(nullptr);
        if (st != ST_OK)
            print(exec_format, tag, st);
        return st;
    }
};

// The names of a run, each as a delimited identifier (they come from the catalog, never into
// a text as they are); false when one is empty or too long.
struct quoted_t {
    // Holds at most four names; a longer list would write past the array.
    char q[4][QUOTED] = {};
    bool ok = true;
    quoted_t(std::initializer_list<const char *> names) {
        int i = 0;
        for (const char *n : names)
            ok = ddm_quoted(q[i++], QUOTED, n) && ok;
    }
    const char *operator[](int i) const { return q[i]; }
};

// The number of values in column colname of owner.tblname: template 2001.
status_t count_rows(const char *colname, const char *owner, const char *tblname, std::int32_t &card) {
    static const char tag[] = "ddm_set_stat";
    quoted_t q{colname, owner, tblname};
    // A name that cannot be quoted is reported as a column that was not found, and no text is
    // built from it.
    if (!q.ok)
        return ST_COL_NOTFOUND;
    char text[CAT_TEXT_MAX];
    std::snprintf(text, sizeof text, stat_tmpl(2001).text, q[0], q[1], q[2]);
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
    // Kept until the cursor is closed. Any answer other than ST_OK, the end of rows included,
    // makes ddm_set_stat stop before it writes figures.
    status_t fetched = cur.fetch(out);
    if (fetched != ST_OK)
        elog_errorf("%s st=%d code = %ld\n"
                    "stmt:%s\n",
                    tag, static_cast<int>(fetched), static_cast<long>(cur.ca().sqlcode), text);
    if (cur.close(tag) != ST_OK) {
        elog_errorf("Error %s %s\n", tag, "ssm_close");
        // A failed close discards a count that was fetched properly.
        return -1;
    }
    return fetched;
}

// The six trailing X of a name pattern replaced so that the name is unique in the process:
// the process id and a counter, each in three base-36 digits.
void temp_name(char *pattern) {
    static std::uint32_t counter = 0;
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    // 46656 is 36 to the third power, so each half fills three digits. The largest value,
    // 2176782335, fits an unsigned 32-bit number but not a signed one. The counter half repeats
    // after 46656 names.
    const std::uint32_t value = (static_cast<std::uint32_t>(getpid()) % 46656u) * 46656u + counter++ % 46656u;
    // The pattern is changed in place and must have at least six characters, or the pointer would
    // lie before its start.
    char *x = pattern + std::strlen(pattern) - 6;
    std::uint32_t v = value;
    // Digits are written from the right. Process id 37 with counter 0 turns TEMPXXXXXX into
    // TEMP011000, and the next call gives TEMP011001.
    for (int i = 5; i >= 0; --i, v /= 36)
        x[i] = digits[v % 36];
}

// The histogram table of a column type, null for a type without one.
const char *hist_table(dtype_id type) {
    // These names are fixed here and go into the statement texts without quoting, unlike names
    // read from the catalog.
    switch (type) {
    case DT_VARCHAR: return "sysvarcharstat";
    case DT_CHAR: return "syscharstat";
    case DT_TINYINT: return "systinyintstat";
    case DT_SMALLINT: return "syssmintstat";
    case DT_INTEGER: return "sysintstat";
    case DT_REAL: return "sysrealstat";
    case DT_FLOAT: return "sysfloatstat";
    case DT_NUMERIC: return "sysnumstat";
    case DT_MONEY: return "sysmoneystat";
    case DT_DATE: return "sysdatestat";
    case DT_TIME: return "systimestat";
    case DT_BIGINT: return "sysbigintstat";
    default: return nullptr;
    }
}

// Updates a statistics row and inserts it when the update changed none.
status_t update_or_insert(const char *tag, int update, const cat_vars_t &uin, int insert, const cat_vars_t &iin) {
    // The two lists hold the same values in different order: the callers bind the keys last for
    // the update and first for the insert.
    std::int32_t rows = 0;
    // Remembers which of the two statements ran last, so that the log shows the text that failed.
    int number = update;
    status_t st = cat_execute(stat_stmt(update), &uin, &rows);
    // The insert is tried only after an update that succeeded and touched no row; a failed update
    // is returned as it is.
    if (st == ST_OK && rows == 0) {
        number = insert;
        st = cat_execute(stat_stmt(insert), &iin);
    }
    if (st != ST_OK) {
        elog_errorf("%s st=%d code = %ld\n", tag, static_cast<int>(st), static_cast<long>(st));
        elog_errorf("stmt:%s\n", stat_stmt(number).text);
    }
    return st;
}

// The next row id of a cursor over a template's text: false at the end of the rows and after
// a failed fetch, which is printed and kept in failed.
bool next_rowid(cat_cursor_t &cur, const cat_vars_t &out, const stat_run_t &order, const char *tag, status_t &failed) {
    const status_t fetched = cur.fetch(out);
    if (fetched == ST_OK)
        return true;
    // The end of the rows leaves failed unchanged, so the caller can tell a finished cursor from a
    // broken one after the loop.
    if (fetched != ST_NODATA) {
        elog_errorf("%s st=%d code = %ld\n", tag, static_cast<int>(fetched), static_cast<long>(cur.ca().sqlcode));
        elog_errorf("stmt:%s\n", order.text);
        failed = fetched;
    }
    return false;
}

// The sample: the row ids of T in the order of column c, every step-th row copied into the
// temporary table S until 1001 are taken. Answers the failure, with taken the rows copied.
status_t take_sample(const char *owner, const char *tblname, const char *colname, const char *sample, std::int32_t card,
                     int &taken) {
    static const char tag[] = "ddm_set_stat";
    taken = 0;
    // 5000 rows give step 5, so rows 0, 5, 10 and so on are copied. Up to 1000 rows the step is 0,
    // which means every row. The float constant lies slightly above 0.001, so whole thousands do
    // not fall to the next lower step when cut.
    const std::int32_t step = card > 1000 ? static_cast<std::int32_t>(card * static_cast<double>(0.001f)) : 0;
    quoted_t q{owner, tblname, colname, sample};
    stat_run_t order, copy;
    // Both texts are built before anything is opened, so a bad name or an overlong text needs no
    // cleanup.
    if (!q.ok || !order.format(2011, q[0], q[1], q[2]) || !copy.format(2009, q[0], q[3], q[0], q[1]))
        return ST_TEXT_LONG;
    // The ordering text is given to the cursor directly and not through prepare, so its id has to
    // be made here.
    gen_uid(&order.id);
    cat_cursor_t cur(&order.id, order.text);
    status_t st = cur.open(nullptr);
    if (st != ST_OK) {
        order.print("%s st_prep=%d code = %ld\n", tag, st);
        return st;
    }
    // The copy statement is prepared once ahead of the loop and then executed for each chosen row
    // with a new row id.
    if ((st = copy.prepare()) != ST_OK) {
        copy.print("%sst_prep=%dcd=%ld\n", tag, st);
        cur.close(tag);
        return st;
    }
    // One buffer serves both statements: the fetch writes the row id into it and the copy reads it
    // as its parameter.
    char tid[STAT_ROWID];
    cat_vars_t out;
    out.out_text(tid, STAT_ROWID);
    status_t failed = ST_OK;
    // r counts the rows read, skipped ones included, because the step is measured on them; taken
    // counts only the copied rows.
    for (std::int32_t r = 0;; ++r) {
        if (!next_rowid(cur, out, order, tag, failed))
            break;
        // The test for 0 comes first, as r % 0 would be undefined.
        if (step != 0 && r % step != 0)
            continue;
        if (taken == STAT_SAMPLE)
            break;
        cat_vars_t in;
        in.in_text(tid, STAT_ROWID);
        if ((st = copy.execute(&in)) != ST_OK) {
            copy.print("%s st=%d code=%ld\n", tag, st);
            // Leaves the loop instead of returning, so that the cursor is closed below.
            failed = st;
            break;
        }
        ++taken;
    }
    if (cur.close(tag) != ST_OK) {
        elog_errorf("Error %s %s\n", tag, "ssm_close");
        // A failed close replaces an earlier failure by -1; taken still tells how many rows were
        // copied.
        return -1;
    }
    return failed;
}

} // namespace

void ddm_set_stat(status_t &st, int tblid, const char *tblname, const char *owner) {
    static const char tag[] = "ddm_set_stat";
    ddm_idxcol_t **recs = nullptr;
    int n = 0;
    // Each record is one key column of one index. The loop below expects the records of an index
    // to follow each other, starting with key position 0.
    ddm_rtrv_idx(st, owner, tblname, nullptr, recs, n);
    if (st != ST_OK) {
        elog_errorf("Error:%s:ddm_rtrv_idx:st = %ld\n", tag, static_cast<long>(st));
        return;
    }
    // The first key column of the table's last index orders the sample. The records are read
    // now: the statements that follow use the dictionary, which reuses its work arrays.
    char colname[DDM_NAME] = {};
    idx_fig_t idx[STAT_MAX_IDX];
    int nidx = 0;
    for (int i = 0; i < n; ++i) {
        if (recs[i]->keypos == 0) {
            // Overwritten at each new index, which is why the last index decides the sampling
            // order, even one beyond the limit of 25.
            ddm_name_copy(colname, recs[i]->colname, DDM_NAME);
            if (nidx < STAT_MAX_IDX)
                idx[nidx++] = {recs[i]->idxid, recs[i]->width};
            else
                nidx = STAT_MAX_IDX + 1; // later indexes get no figures
        } else if (nidx > 0 && nidx <= STAT_MAX_IDX) {
            // An index on columns of width 4 and 10 ends with widths 14, the basis of its entry
            // size.
            idx[nidx - 1].widths += recs[i]->width;
        }
    }
    // Takes the overflow mark back to 25, the number of filled entries.
    nidx = nidx > STAT_MAX_IDX ? STAT_MAX_IDX : nidx;
    if (!colname[0]) {
        elog_errorf("No index on %s\n", tblname);
        elog_errorf("Please create index on %s run again\n", tblname);
        // stat_updt_all recognizes this answer and goes on with the next table.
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
    // The column records are copied because the statements below use the dictionary again, while
    // the histogram loop still needs each column at the end.
    std::vector<ddm_col_t> columns;
    columns.reserve(static_cast<std::size_t>(ncols));
    std::int32_t widths = 0;
    for (int i = 0; i < ncols; ++i) {
        widths += cols[i]->width;
        columns.push_back(*cols[i]);
        // The copies give up the pointer to the default value; nothing below reads it.
        columns.back().dflt = nullptr;
    }
    stat_tblfig_t fig = stat_tbl_figures(card, widths);
    // The table and index rows are written before the sample is made, so they do not depend on
    // whether the histograms succeed.
    ddm_updt_tblstat(st, tblid, card, fig.npages, fig.recsz, STAT_DFLT_PAGESZ, 1);
    if (st != ST_OK) {
        elog_errorf("%s:d_updt_tblstat:st=%d\n", tag, static_cast<int>(st));
        return;
    }
    for (int i = 0; i < nidx; ++i) {
        stat_idxfig_t f = stat_idx_figures(card, idx[i].widths);
        ddm_updt_idxstat(st, tblid, idx[i].idxid, f.nleaf, f.nlevels, f.recsz);
        if (st != ST_OK) {
            elog_errorf("%s:d_updt_idxstat:st=%d\n", tag, static_cast<int>(st));
            return;
        }
    }
    // An empty table gets its table and index rows, but there is nothing to sample.
    if (card == 0) {
        st = ST_OK;
        return;
    }

    // An array rather than a pointer to the literal, because temp_name writes into it.
    char sample[] = "TEMPXXXXXX";
    temp_name(sample);
    quoted_t q{owner, sample, tblname};
    stat_run_t create;
    if (!q.ok || !create.format(2007, q[0], q[1], q[0], q[2])) {
        st = ST_TEXT_LONG;
        return;
    }
    // Returns at once on failure, since no temporary table has been created that would need
    // dropping.
    if ((st = create.run(tag, "%s st_prep=%d code = %ld\n", "%s st=%ld code = %ld\n")) != ST_OK)
        return;
    // From here on the temporary table is dropped on every way out.
    int taken = 0;
    st = ST_OK;
    status_t result = take_sample(owner, tblname, colname, sample, card, taken);
    // A column that fails is logged and the next one is still built. After a failed sample the
    // loop does not run at all.
    for (std::size_t i = 0; result == ST_OK && i < columns.size(); ++i) {
        const ddm_col_t &c = columns[i];
        status_t built;
        ddm_build_hist(built, tblid, sample, owner, &c, c.colid, taken, data_get_typeid(c.tyname));
        if (built != ST_OK)
            elog_errorf("%s: ddm_build_hist Failedst =%d\n", tag, static_cast<int>(built));
        // Of the histogram results only the one of the last column reaches st; the others appear
        // in the log alone.
        if (i + 1 == columns.size())
            st = built;
    }
    // Runs after a failed sample as well, because the table exists by now and would otherwise stay
    // behind.
    stat_run_t drop;
    drop.format(2010, q[0], q[1]);
    status_t dropped = drop.run(tag, "%s st_prep=%d code = %ld\n", "%s st=%d code = %ld\n");
    // A sampling failure comes first, then a failed drop; otherwise st keeps the result of the
    // last column.
    if (result != ST_OK)
        st = result;
    else if (dropped != ST_OK)
        st = dropped;
}

void ddm_build_hist(status_t &st, int tblid, const char *sample, const char *owner, const ddm_col_t *col, int colid,
                    int rows, dtype_id type) {
    static const char tag[] = "ddm_build_hist";
    char tyname[DDM_NAME] = {};
    data_get_typename(type, tyname, DDM_NAME);
    cat_vars_t uin, iin;
    uin.in_text(tyname).in_int(tblid).in_int(colid);
    iin.in_int(tblid).in_int(colid).in_text(tyname);
    // The column row is written before the type is checked, so a type without a histogram table
    // still gets its row and then answers ST_NOTIMPL.
    if ((st = update_or_insert("ddm_updt_tblstat", 2004, uin, 2008, iin)) != ST_OK)
        return;
    const char *table = hist_table(type);
    if (!table) {
        st = ST_NOTIMPL;
        return;
    }
    // A full sample of 1001 rows gives step 100. Ten rows or fewer give step 0: each row becomes a
    // value and the remaining columns are not set.
    const int step = rows > 10 ? static_cast<int>(rows * static_cast<double>(0.1f)) : 0;
    quoted_t q{owner, sample, col->name};
    stat_run_t order;
    if (!q.ok || !order.format(2011, q[0], q[1], q[2])) {
        st = ST_TEXT_LONG;
        return;
    }
    gen_uid(&order.id);
    cat_cursor_t cur(&order.id, order.text);
    if ((st = cur.open(nullptr)) != ST_OK) {
        order.print("%s st_prep=%d code = %ld\n", tag, st);
        return;
    }
    char tid[STAT_ROWID];
    cat_vars_t out;
    out.out_text(tid, STAT_ROWID);
    status_t failed = ST_OK;
    // k moves only when a value has been stored and r with each fetched row, so the row number
    // keeps its meaning while rows are skipped.
    for (int k = 1, r = 0; k <= STAT_HIST_VALUES; ++r) {
        if (!next_rowid(cur, out, order, tag, failed))
            break;
        // Row 0 divides evenly too and has to be excluded by name; with step 100 the first value
        // is row 100 and the tenth is row 1000.
        if (step != 0 && (r % step != 0 || r == 0))
            continue;
        // The value goes into column val<k> of the histogram row; the first value inserts the
        // row when there is none.
        char valcol[16];
        std::snprintf(valcol, sizeof valcol, "val%d", k);
        // The target column is part of the text and cannot be a parameter, so each value needs a
        // newly formatted and prepared statement.
        stat_run_t set;
        set.format(2013, table, valcol, q[2], q[0], q[1]);
        std::int32_t changed = 0;
        status_t s = set.prepare();
        if (s == ST_OK) {
            cat_vars_t in;
            // The update binds the row id first and the keys after it; the insert further down
            // binds the keys first.
            in.in_text(tid, STAT_ROWID).in_int(tblid).in_int(colid);
            if ((s = set.execute(&in, &changed)) != ST_OK)
                set.print("%s st=%d code=%ld\n", tag, s);
        } else {
            set.print("%sst_prep=%dcd=%ld\n", tag, s);
        }
        // No row changed means that the histogram row does not exist yet. The insert creates it
        // with val1, and the updates for the following values then find it.
        if (s == ST_OK && changed == 0) {
            stat_run_t add;
            add.format(2012, table, "val1", q[2], q[0], q[1]);
            if ((s = add.prepare()) == ST_OK) {
                cat_vars_t in;
                in.in_int(tblid).in_int(colid).in_text(tid, STAT_ROWID);
                if ((s = add.execute(&in)) != ST_OK)
                    add.print("%s st=%d code=%ld\n", tag, s);
            } else {
                add.print("%sst_prep=%dcd=%ld\n", tag, s);
            }
        }
        if (s != ST_OK) {
            // Ends the loop without returning, because the cursor over the sample still has to be
            // closed.
            failed = s;
            break;
        }
        ++k;
    }
    const status_t closed = cur.close(tag);
    if (closed != ST_OK)
        elog_errorf("Error %s %s\n", tag, "ssm_close");
    // A failure inside the loop outranks a failed close. Running out of rows before the tenth
    // value is not a failure and leaves the result to the close.
    st = failed != ST_OK ? failed : closed;
}

void ddm_updt_tblstat(status_t &st, int tblid, std::int32_t card, std::int32_t npages, std::int32_t recsz,
                      std::int32_t pagesz, int) {
    cat_vars_t uin, iin;
    // The update takes the table id last, as its search key, and the insert takes it first.
    uin.in_int(card).in_int(npages).in_int(recsz).in_int(pagesz).in_int(tblid);
    iin.in_int(tblid).in_int(card).in_int(npages).in_int(recsz).in_int(pagesz);
    st = update_or_insert("ddm_updt_tblstat", 2002, uin, 2007, iin);
}

void ddm_updt_idxstat(status_t &st, int tblid, int idxid, std::int32_t nleaf, std::int32_t nlevels,
                      std::int32_t recsz) {
    cat_vars_t uin, iin;
    // Both keys, table and index, come last in the update; with the table id alone the indexes of
    // a table could not be told apart.
    uin.in_int(nleaf).in_int(nlevels).in_int(recsz).in_int(tblid).in_int(idxid);
    iin.in_int(tblid).in_int(idxid).in_int(nleaf).in_int(nlevels).in_int(recsz);
    st = update_or_insert("ddm_updt_idxstat", 2006, uin, 2009, iin);
}

stat_idxfig_t stat_idx_figures(std::int32_t card, std::int32_t key_widths) {
    stat_idxfig_t f;
    f.recsz = key_widths + 4;
    // Without rows there are no leaf pages or levels, but the entry size is still set because it
    // depends on the keys only.
    if (card == 0) {
        f.nleaf = f.nlevels = 0;
        return f;
    }
    // Key widths of 16 give recsz 20, and with 10000 rows 20 x 1.2 x 10000 / 1024 = 234.4, cut to
    // 234. The product is formed in floating point, so a large table does not overflow an integer.
    f.nleaf = static_cast<std::int32_t>(f.recsz * 1.2 * card * (1.0 / 1024));
    // Ten such rows come to 0.23 and would be cut to 0; a table with rows gets at least one leaf
    // page.
    if (f.nleaf == 0)
        f.nleaf = 1;
    f.nlevels = 5;
    return f;
}

stat_tblfig_t stat_tbl_figures(std::int32_t card, std::int32_t width_sum) {
    stat_tblfig_t f;
    f.recsz = static_cast<std::int32_t>(1.2 * width_sum);
    // Widths of 100 give recsz 120, and 1000 rows give 120000 / 1024 = 117 pages. The product is
    // formed in 64 bits because 120 x 20000000 already exceeds the 32-bit range.
    f.npages = static_cast<std::int32_t>(static_cast<std::int64_t>(f.recsz) * card / 1024);
    if (f.npages == 0 && card > 0)
        f.npages = 1;
    return f;
}
