// Statistics: default selectivities, the histogram estimate, the statistics records and their
// caches over the catalog runner, the column and index estimates, and UPDATE STATISTICS.
#include "engine/dict/sqllist.h"
#include "engine/dict/stat.h"
#include "engine/dict/tests/test_runner.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"
#include "engine/runtime/values/integer.h"

#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>

namespace {

data_t *int_value(int n) { return new integer_t(n, 1); }

// A list of integer constants under one column; the list owns copies of the values.
struct values_t {
    explicit values_t(std::initializer_list<int> ns, int column = 1) : list(20, 1) {
        for (int n : ns) {
            std::unique_ptr<data_t> v(int_value(n));
            EXPECT_EQ(list.fv_add_val(column, v.get(), 1), ST_OK);
        }
    }
    // Takes v over and frees it on return; the list has its own copy by then.
    void add(int column, data_t *v) {
        std::unique_ptr<data_t> owned(v);
        EXPECT_EQ(list.fv_add_val(column, v, 1), ST_OK);
    }
    fldl_val_t list;
};

// The histogram 10, 20, ..., 100.
stat_hist_t *tens() {
    auto *h = new stat_hist_t;
    for (int i = 0; i < STAT_HIST_VALUES; ++i)
        h->val[i] = int_value(10 * (i + 1));
    return h;
}

// The estimate starts at -1, which no selectivity can be, so a call that writes nothing fails the
// comparison.
double hist_sel(const stat_hist_t *h, int code, std::initializer_list<int> ns) {
    values_t v(ns);
    status_t st;
    double s = -1;
    stat_hist_getsel(h, st, code, &v.list, s);
    EXPECT_EQ(st, ST_OK);
    return s;
}

} // namespace

TEST(StatDefaults, DefaultSelectivityOfEachCode) {
    // Three columns turn 0.8 into 0.8 / (3 + 1) = 0.2. For code 6 the items multiply 0.5, and
    // three of them pass 1, so 0.33 is answered instead. Code 7 is the complement: two items give
    // 1 - 2 x 0.5 = 0.0, which is still in range, and three would be negative, so 0.33 again.
    struct {
        int code, cols, items;
        double sel;
    } cases[] = {
        {0, 1, 1, 0.5},  {1, 1, 1, 0.5},  {2, 1, 1, 0.8}, {5, 1, 1, 0.8},     {2, 3, 1, 0.2}, // divided by the columns used plus one
        {6, 1, 1, 0.5},  {6, 1, 3, 0.33},                                                     // 1.5 is out of range
        {7, 1, 2, 0.0},  {7, 1, 3, 0.33}, {8, 1, 1, 1.0}, {9, 2, 2, 1.0 / 3}, {10, 1, 1, 0.8}, {11, 1, 1, 0.8},
        {12, 1, 1, 0.0},
    };
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(comp_dflt_sel(c.code, static_cast<std::int16_t>(c.cols), c.items), c.sel)
            << c.code << " " << c.cols << " " << c.items;
}

TEST(StatHistogram, EstimatesOverTenValues) {
    std::unique_ptr<stat_hist_t> h(tens());
    // The share below the k-th value is (k - 0.5) x 0.1, so 20 has 0.15 and 50 has 0.45 below it,
    // except that the first value has nothing below it. A constant between two values counts the
    // whole tenths and a third of the next: 35 lies halfway from 30 to 40, yet gives 3.333 x 0.1.
    // Codes 1, 7 and 11 are the complements of 0, 6 and 10.
    struct {
        int code;
        std::initializer_list<int> xs;
        double sel;
    } cases[] = {
        {2, {35}, (3 + 1.0 / 3) * 0.1}, // strictly between two values
        {0, {35}, 1.0 / 30},
        {4, {20}, 0.15 + 0.1}, // equal to an interior value
        {3, {200}, 0.0},       // above the range
        {2, {5}, 0.0},         // below it
        {2, {10}, 0.0},        // nothing lies below the first value
        {4, {10}, 0.05},
        {3, {10}, 1.0},
        {2, {100}, 0.95},            // below the last value: all but its half share
        {10, {20, 50}, 0.45 - 0.15}, // the share between the bounds
        {11, {20, 50}, 1.0 - 0.3},
        {6, {20, 30}, 0.2},
        {7, {20, 30}, 0.8},
        {1, {35}, 1.0 - 1.0 / 30},
        {5, {10}, 0.8},         // 1.05 is out of range: the default
        {8, {20, 30}, 1.0 / 3}, // LIKE: the default for two items
    };
    for (const auto &c : cases)
        EXPECT_NEAR(hist_sel(h.get(), c.code, c.xs), c.sel, 1e-12) << c.code << " " << *c.xs.begin();
}

TEST(StatHistogram, FallsBackToTheDefault) {
    std::unique_ptr<stat_hist_t> h(tens());
    status_t st;
    double s = -1;
    stat_hist_getsel(h.get(), st, 2, nullptr, s);
    EXPECT_DOUBLE_EQ(s, 0.8) << "no value list";
    EXPECT_DOUBLE_EQ(hist_sel(h.get(), 10, {20}), 0.8) << "BETWEEN without its upper bound";
    // The scan runs up from the smallest value and stops at the first one not below the constant.
    // For 35 that is 40, in slot 3, so the NULL in slot 4 is never read; for 70 it is reached and
    // the histogram is given up for the default.
    h->val[4]->set_null(); // 50
    EXPECT_DOUBLE_EQ(hist_sel(h.get(), 2, {70}), 0.8) << "the scan reached a NULL value";
    EXPECT_NEAR(hist_sel(h.get(), 2, {35}), (3 + 1.0 / 3) * 0.1, 1e-12) << "stopped before it";
}

TEST(StatHistogram, CopiesDuplicateTheValues) {
    std::unique_ptr<stat_hist_t> h(tens());
    stat_hist_t copy(*h);
    EXPECT_TRUE(copy.complete());
    EXPECT_NE(copy.val[3], h->val[3]);
    EXPECT_EQ(copy.val[3]->compare(*h->val[3]), 0);
    // The original goes first, so the estimate below works only if the copy owns its values.
    h.reset();
    EXPECT_DOUBLE_EQ(hist_sel(&copy, 0, {40}), 0.1);
}

TEST(StatFigures, TableFiguresOfUpdateStatistics) {
    // The record size is 1.2 times the widths, and the pages are rows x record size / 1024,
    // truncated: 5000 x 36 / 1024 = 175.8 gives 175. A table with rows has at least one page, so 1
    // x 12 / 1024 gives 1; without rows it has none.
    struct {
        int card, widths, recsz, npages;
    } cases[] = {
        {100, 100, 120, 11},
        {0, 100, 120, 0},
        {1, 10, 12, 1},
        {5000, 30, 36, 175},
    };
    for (auto c : cases) {
        stat_tblfig_t f = stat_tbl_figures(c.card, c.widths);
        EXPECT_EQ(f.recsz, c.recsz);
        EXPECT_EQ(f.npages, c.npages) << c.card;
    }
}

// ---------------------------------------------------------------------------------------------
// Records and caches over the catalog

namespace {

class Stats : public dict_fixture {
  protected:
    // The statistics module starts after the dictionary and is shut down before it. The run counts
    // in the tests hold only if no cached record is left over from the test before.
    void SetUp() override {
        dict_fixture::SetUp();
        status_t st;
        stat_init(st);
        ASSERT_EQ(st, ST_OK);
    }
    void TearDown() override {
        stat_shutdown();
        dict_fixture::TearDown();
    }
    // The id and type of a column of davavo.pipe.
    int pipe_col(const char *name) {
        ddm_col_t **cols;
        int n;
        status_t st;
        ddm_get_flds(st, "davavo", "pipe", nullptr, cols, n);
        EXPECT_EQ(st, ST_OK);
        for (int i = 0; i < n; ++i)
            if (strcasecmp(cols[i]->name, name) == 0)
                return cols[i]->colid;
        ADD_FAILURE() << "no column " << name;
        return -1;
    }
    void int_histogram(int tblid, int colid, std::vector<int> vals) {
        row_t row{std::to_string(tblid), std::to_string(colid)};
        for (int v : vals)
            row.push_back(std::to_string(v));
        // A row is the table id, the column id and ten values; missing values become NULL, so
        // seven values leave the last three cells NULL.
        while (row.size() < 12)
            row.push_back(std::nullopt);
        runner->add("sysintstat", row);
    }
    double sel(stat_fld_t &f, int code, std::initializer_list<int> ns) {
        values_t v(ns, f.colid);
        status_t st;
        double s = -1;
        f.stat_get_sel(st, code, &v.list, s);
        EXPECT_EQ(st, ST_OK);
        return s;
    }
    static constexpr int PIPE = 100;
};

} // namespace

TEST_F(Stats, SystemTablesGetTheDefaultsWithoutACatalogRead) {
    status_t st;
    stat_tbl_t t(0, rssid_t(7), "sysplan", nullptr, st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(t.card, 200);
    EXPECT_EQ(t.npages, 50);
    EXPECT_EQ(t.recsz, 30);
    EXPECT_EQ(t.pagesz, 1024);
    idxinfo_t idx;
    // The leaf figures follow from 10 bytes per key column plus 4: 34 for three columns as worked
    // out below, 24 for two, giving 5 in a later test, and 14 for one, giving 3.
    idx.nkeys = 3;
    stat_idx_t i(0, rssid_t(7), "sysplan", &idx, st);
    EXPECT_EQ(i.nleaf, 7); // trunc(34 x 1.2 x 200 / 1024)
    EXPECT_EQ(i.nlevels, 5);
    EXPECT_EQ(i.recsz, 20);
    EXPECT_EQ(runner->runs(), 0);
}

TEST_F(Stats, ATableWithoutStatisticsGetsTheDefaultsOnceFromTheCatalog) {
    for (int round = 0; round < 3; ++round) {
        status_t st;
        stat_tbl_t t(0, rssid_t(PIPE), "pipe", nullptr, st);
        ASSERT_EQ(st, ST_OK);
        EXPECT_EQ(t.card, 200);
        EXPECT_EQ(t.pagesz, 1024);
    }
    EXPECT_EQ(runner->runs(2013), 1) << "the defaults are cached as well";
    status_t st;
    // Without a name the record is refused, although the figures for this id are cached by now.
    stat_tbl_t none(0, rssid_t(PIPE), nullptr, nullptr, st);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
}

TEST_F(Stats, TableAndIndexRowsOfTheCatalogAndTheirInvalidation) {
    // The cells are the table id, rows, pages, record size and page size; the index row has the
    // table id, the index id, leaf pages, levels and record size.
    runner->add("systblstat", {"100", "5000", "175", "36", "1024"});
    runner->add("sysidxstat", {"100", "2", "42", "3", "18"});
    status_t st;
    stat_tbl_t t(0, rssid_t(PIPE), "pipe", nullptr, st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(t.card, 5000);
    EXPECT_EQ(t.npages, 175);
    EXPECT_EQ(t.recsz, 36);
    idxinfo_t idx;
    idx.idxid[1] = rssid_t(2);
    idx.nkeys = 2;
    stat_idx_t i(0, rssid_t(PIPE), "pipe", &idx, st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(i.nleaf, 42);
    EXPECT_EQ(i.nlevels, 3);
    idx.idxid[1] = rssid_t(3);
    stat_idx_t other(0, rssid_t(PIPE), "pipe", &idx, st);
    EXPECT_EQ(other.nleaf, 5) << "an index without a row: defaults for two key columns";
    // Asks for the missing index once more: the two runs of 2014 are index 2 and the first request
    // for index 3, so the absence of a row is cached too.
    stat_idx_t again(0, rssid_t(PIPE), "pipe", &idx, st);
    EXPECT_EQ(runner->runs(2014), 2);
    stat_inval_cache();
    stat_tbl_t fresh(0, rssid_t(PIPE), "pipe", nullptr, st);
    EXPECT_EQ(runner->runs(2013), 2) << "after UPDATE STATISTICS the catalog is read again";
}

TEST_F(Stats, ComparisonsWithoutAHistogramGetTheDefaultNotZero) {
    // The class table's handle answers the selectivity request without writing an estimate.
    status_t st;
    stat_fld_t f(0, rssid_t(PIPE), "pipe", "davavo", pipe_col("segmentcount"), st);
    ASSERT_EQ(st, ST_OK);
    for (int code = 0; code <= 11; ++code) {
        // The lists are named because a braced list cannot be an operand of the conditional below.
        // Codes from 6 on get two values, so that BETWEEN has its upper bound.
        std::initializer_list<int> two{3, 9};
        std::initializer_list<int> one{3};
        double s = sel(f, code, code >= 6 ? two : one);
        // The default is taken for one item even when two values are given; with two items code 7
        // would give 0.0.
        EXPECT_DOUBLE_EQ(s, comp_dflt_sel(code, 1, 1)) << code;
    }
    values_t with_null({1});
    with_null.list.item(0)->value->set_null();
    double s = -1;
    f.stat_get_sel(st, 2, &with_null.list, s);
    EXPECT_DOUBLE_EQ(s, 0.8) << "a NULL constant";
    EXPECT_EQ(runner->runs(2018), 1) << "the histogram table is not presented: one failed read, then the cache answers";
}

TEST_F(Stats, TheHistogramOfAColumnIsLoadedOnceAndCopied) {
    const int segs = pipe_col("segmentcount"), spec_id = pipe_col("specid");
    int_histogram(PIPE, segs, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    int_histogram(PIPE, spec_id, {1, 2, 3, 4, 5, 6, 7}); // fewer than ten: never read back
    status_t st;
    stat_fld_t a(0, rssid_t(PIPE), "pipe", "davavo", segs, st);
    EXPECT_NEAR(sel(a, 2, {35}), (3 + 1.0 / 3) * 0.1, 1e-12);
    ASSERT_NE(a.hist, nullptr);
    stat_fld_t b(0, rssid_t(PIPE), "pipe", "davavo", segs, st);
    EXPECT_DOUBLE_EQ(sel(b, 0, {40}), 0.1);
    EXPECT_NE(a.hist, b.hist) << "each record holds its own copy";
    stat_fld_t c(0, rssid_t(PIPE), "pipe", "davavo", spec_id, st);
    EXPECT_DOUBLE_EQ(sel(c, 2, {3}), 0.8);
    EXPECT_DOUBLE_EQ(sel(c, 2, {3}), 0.8);
    EXPECT_EQ(runner->runs(2018), 2) << "one read per column; the column without one is cached";
}

TEST_F(Stats, IndexEstimatesMultiplyTheEstimatesOfEachKeyColumn) {
    const int segs = pipe_col("segmentcount"), spec_id = pipe_col("specid");
    int_histogram(PIPE, spec_id, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    idxinfo_t idx;
    status_t st;
    idx.idx_alloc(st, 2);
    idx.nkeys = 2;
    idx.keycols[0] = static_cast<std::int16_t>(segs);
    idx.keycols[1] = static_cast<std::int16_t>(spec_id);
    idx.idxid[1] = rssid_t(4);
    idx.scanpos = 0; // =
    idx.nused = 2;
    stat_idx_t i(0, rssid_t(PIPE), "pipe", &idx, st);
    stat_idxsel_t r{};
    i.stat_get_idxsel(st, 0, rssid_t(PIPE), "pipe", "davavo", &idx, nullptr, r);
    EXPECT_DOUBLE_EQ(r.sel, 0.5 / 3) << "no key values: the default over two columns";
    EXPECT_EQ(r.pages, -1);
    // Two values of the first key column (an IN list), one of the second.
    values_t keys({3, 5}, segs);
    keys.add(spec_id, int_value(35));
    i.stat_get_idxsel(st, 0, rssid_t(PIPE), "pipe", "davavo", &idx, &keys.list, r);
    ASSERT_EQ(st, ST_OK);
    // The first key column has no histogram and contributes 0.5; the second has one, and 35 lies
    // between 30 and 40, so it contributes a third of a tenth. The product is 0.5 / 30 = 0.0167.
    EXPECT_NEAR(r.sel, 0.5 * (1.0 / 30), 1e-12) << "each group on its own column's statistics";
    EXPECT_EQ(r.idxid.value(), 4);
    ASSERT_NE(i.fstat, nullptr);
    // The key columns are worked through in order, so the record left behind is that of the last
    // one.
    EXPECT_EQ(i.fstat->colid, spec_id);
    idx.idx_free();
}

TEST_F(Stats, ASystemTableIndexEstimateTakesTheDefaults) {
    idxinfo_t idx;
    idx.nkeys = 1;
    idx.scanpos = 1; // >
    status_t st;
    stat_idx_t i;
    values_t keys({3});
    stat_idxsel_t r{};
    // The record starts empty, and this request loads the default figures into it: 14 x 1.2 x 200
    // / 1024 = 3.3 gives 3 leaf pages. The key value is given but no histogram is looked for, as
    // the zero run count shows.
    i.stat_get_idxsel(st, 0, rssid_t(2), "syscolumns", "davavo", &idx, &keys.list, r);
    EXPECT_DOUBLE_EQ(r.sel, 0.8);
    EXPECT_EQ(i.nleaf, 3);
    EXPECT_EQ(runner->runs(), 0);
}

// ---------------------------------------------------------------------------------------------
// UPDATE STATISTICS

TEST_F(Stats, UpdateStatisticsOfOneTable) {
    status_t st;
    {
        log_capture_t log;
        stat_updt_tbl(st, 0, 2); // syscolumns
        EXPECT_EQ(st, ST_OK) << "system tables are skipped";
        stat_updt_tbl(st, 0, PIPE);
        EXPECT_EQ(st, ST_IDX_NOTFOUND);
        EXPECT_EQ(log.errors(), "No index on pipe\nPlease create index on pipe run again\n");
    }

    // The earlier run may have left pipe cached without an index, so the caches are reset for the
    // new row to be seen.
    runner->add("sysindexes", {"1", "0", "pipe_tag", "davavo", "pipe", "davavo", "tag", "U", "A", "N", "B", "0"});
    ddm_reset_caches();
    log_capture_t log;
    stat_updt_tbl(st, 0, PIPE);
    EXPECT_EQ(st, ST_NOTIMPL) << "the catalog cannot take the table's figures";
    const std::string out = log.errors();
    EXPECT_EQ(out.rfind("ddm_updt_tblstat st=-20024 code = -20024\nstmt:update davavo", 0), 0u) << out;
    EXPECT_NE(out.find("ddm_set_stat:d_updt_tblstat:st=-20024\n"), std::string::npos) << out;
    EXPECT_EQ(runner->runs(2002), 1) << "the first write is the table's row";
    EXPECT_EQ(runner->runs(2007), 0) << "nothing after the refused update";
    bool counted = false;
    for (const auto &c : runner->calls)
        counted = counted || c.text == "select count(\"tag\") from \"davavo\".\"pipe\" ";
    EXPECT_TRUE(counted) << "the count runs over delimited names";
    stat_updt_tbl(st, 0, 4242);
    EXPECT_EQ(st, ST_NODATA) << "no such table";
}

TEST_F(Stats, UpdateStatisticsOfAllTablesStopsAtTheFirstRefusedWrite) {
    status_t st;
    std::string out;
    {
        log_capture_t log;
        stat_updt_all(st);
        out = log.errors();
    }
    // A missing index ends stat_updt_tbl with ST_IDX_NOTFOUND, but over all tables it is logged
    // and the run goes on to the end with ST_OK.
    EXPECT_EQ(st, ST_OK) << "no table has an index: every one only warns";
    EXPECT_NE(out.find("No index on pipe\n"), std::string::npos);
    EXPECT_EQ(out.find("No index on sys"), std::string::npos);

    runner->add("sysindexes", {"1", "0", "valve_tag", "davavo", "valve", "davavo", "tag", "U", "A", "N", "B", "0"});
    ddm_reset_caches();
    log_capture_t log;
    stat_updt_all(st);
    out = log.errors();
    EXPECT_EQ(st, ST_NOTIMPL);
    EXPECT_NE(out.find("ddm_set_stat:d_updt_tblstat:st=-20024\n"), std::string::npos);
    // Both runs are counted: the first goes through all tables, the second stops at the refused
    // write for valve. The comparisons add 0 or 1, so equal totals show that the stopped run
    // closed its cursor as well.
    int opens = 0, closes = 0;
    for (const auto &c : runner->calls) {
        opens += c.op == "open" && c.number == 2003;
        closes += c.op == "close" && c.number == 2003;
    }
    EXPECT_EQ(opens, 2);
    EXPECT_EQ(closes, 2) << "the cursor over systables is closed on every path";
}
