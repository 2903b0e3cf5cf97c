// The built-in catalog procedures driven as a CALL drives them: the parameter checks, and the rows
// of sqlproc and sqlprocedurecols carried over fetches with little room.
#include "engine/dict/ddm.h"
#include "engine/dict/sqlproc.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// An input area of (text, length) pairs; a null text with length -1 is a NULL pair.
class params_t {
  public:
    // Builds 2n slots for n pairs: text p sits in slot 2p and its length in slot 2p + 1, so three
    // pairs fill slots 0 to 5. The vectors get their full size before the loop because the area
    // keeps the addresses of their elements; growing them afterwards would leave data and ind
    // pointing at freed memory.
    explicit params_t(std::vector<std::pair<const char *, int>> pairs) {
        const int n = static_cast<int>(pairs.size() * 2);
        area_.reset(sqlda_alloc(n, 0));
        area_->n_used = static_cast<std::int16_t>(n);
        texts_.resize(pairs.size());
        smalls_.resize(pairs.size());
        inds_.resize(static_cast<std::size_t>(n));
        for (std::size_t p = 0; p < pairs.size(); ++p) {
            const int t = static_cast<int>(2 * p), l = t + 1;
            texts_[p] = pairs[p].first ? pairs[p].first : "";
            smalls_[p] = static_cast<std::int16_t>(pairs[p].second);
            area_->data[t] = texts_[p].data();
            // The slot length counts the terminator: "pipe" gives 5 here, while its paired length
            // value stays 4.
            area_->len[t] = static_cast<std::int16_t>(texts_[p].size() + 1);
            area_->type[t] = HOST_TEXT;
            area_->data[l] = &smalls_[p];
            area_->len[l] = 2;
            area_->type[l] = HOST_SMALLINT;
            // The two indicators are set independently, which makes mismatched pairs possible:
            // {nullptr, -1} marks both slots NULL, {nullptr, 0} marks only the text.
            inds_[static_cast<std::size_t>(t)] = pairs[p].first ? 0 : -1;
            inds_[static_cast<std::size_t>(l)] = pairs[p].second < 0 ? -1 : 0;
            area_->ind[t] = &inds_[static_cast<std::size_t>(t)];
            area_->ind[l] = &inds_[static_cast<std::size_t>(l)];
        }
    }
    const SQLDA *get() const { return area_.get(); }

  private:
    struct free_t {
        void operator()(SQLDA *a) const { sqlda_free(a); }
    };
    std::unique_ptr<SQLDA, free_t> area_;
    std::vector<std::string> texts_;
    std::vector<std::int16_t> smalls_;
    std::vector<std::int16_t> inds_;
};

// A result area of room rows for the procedure's result columns, in their own host types.
class results_t {
  public:
    // Asks for columns from number 1 until the status is no longer ST_OK and keeps those of kind
    // PROC_RESULT. Column indexes in text() therefore count results from 0 and skip the inputs:
    // for sqlproc, with six inputs, index 2 is described column 9.
    results_t(bproc_t &proc, int room) {
        status_t st;
        proc_col_t col;
        for (int k = 1;; ++k) {
            proc.describe_col(st, k, col);
            if (st != ST_OK)
                break;
            if (col.kind == PROC_RESULT)
                cols_.push_back(col);
        }
        const int n = static_cast<int>(cols_.size());
        area_.reset(sqlda_alloc(n, 0));
        area_->n_used = static_cast<std::int16_t>(n);
        area_->rows = static_cast<std::int16_t>(room);
        buffers_.resize(static_cast<std::size_t>(n));
        inds_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            // Type 12 is bound as text, everything else as a four-byte integer whatever its own
            // length.
            const bool text = cols_[static_cast<std::size_t>(i)].type == 12;
            area_->type[i] = static_cast<std::int16_t>(text ? HOST_TEXT : HOST_INTEGER);
            area_->len[i] = static_cast<std::int16_t>(text ? cols_[static_cast<std::size_t>(i)].length + 1 : 4);
            // Each column has one block holding its cells row after row, len bytes apart: a
            // 32-character column with room for 3 rows takes 33 x 3 = 99 bytes. The block must
            // have its final size before its address is stored below.
            buffers_[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(area_->len[i] * room), '\0');
            inds_[static_cast<std::size_t>(i)].assign(static_cast<std::size_t>(room), 0);
            area_->data[i] = buffers_[static_cast<std::size_t>(i)].data();
            area_->ind[i] = inds_[static_cast<std::size_t>(i)].data();
        }
    }
    SQLDA *get() { return area_.get(); }
    // Copies the cell up to its terminator and does not look at the indicator, so a NULL cell
    // reads as whatever the buffer holds, an empty text if nothing was written since the start.
    std::string text(int col, int row) const {
        return buffers_[static_cast<std::size_t>(col)].data() + row * area_->len[col];
    }
    std::int32_t number(int col, int row) const {
        std::int32_t v;
        std::memcpy(&v, buffers_[static_cast<std::size_t>(col)].data() + row * 4, 4);
        return v;
    }

  private:
    struct free_t {
        void operator()(SQLDA *a) const { sqlda_free(a); }
    };
    std::vector<proc_col_t> cols_;
    std::unique_ptr<SQLDA, free_t> area_;
    std::vector<std::vector<char>> buffers_;
    std::vector<std::vector<std::int16_t>> inds_;
};

std::unique_ptr<bproc_t> make(const char *name) {
    bproc_t *p = nullptr;
    EXPECT_EQ(sqlproc_ctor("davavo", name, &p), ST_OK) << name;
    return std::unique_ptr<bproc_t>(p);
}

// Every fetch of an opened call, with room rows each: the given column of each row, and the row
// counts of the fetches.
std::vector<std::string> fetch_all(bproc_t &proc, int room, int col, std::vector<int> *counts) {
    status_t st;
    proc.open(st);
    EXPECT_EQ(st, ST_OK);
    // One area serves all fetches, each overwriting the rows of the one before, which is why the
    // texts are copied out inside the loop.
    results_t out(proc, room);
    std::vector<std::string> got;
    for (int guard = 0; guard < 50; ++guard) {
        SQLCA ca{};
        proc.fetch(st, out.get(), &ca);
        EXPECT_EQ(st, ST_OK);
        const int rows = ca.sqlerrd[PROC_ROWS];
        counts->push_back(rows);
        for (int r = 0; r < rows; ++r)
            got.push_back(out.text(col, r));
        // The end comes in sqlcode while st stays ST_OK, and the fetch that reports it may carry
        // rows too: with counts {3, 1} the second fetch does both. Testing it before the rows are
        // copied would lose them.
        if (ca.sqlcode == ST_NODATA)
            break;
    }
    return got;
}

TEST(CatalogProcedures, ParameterCountsAndLengths) {
    auto proc = make("sqltables");
    struct {
        std::vector<std::pair<const char *, int>> pairs;
        status_t want;
    } cases[] = {
        {{{"", 0}, {"davavo", 6}, {"pipe", 4}}, ST_OK},
        {{{nullptr, -1}, {"davavo", 6}, {"pipe", 4}}, ST_OK}, // a NULL pair
        {{{nullptr, 0}, {"davavo", 6}, {"pipe", 4}}, ST_OK},  // a null text needs length 0
        {{{"", 0}, {"davavo", 6}}, ST_TOO_FEW},
        {{{"", 0}, {"davavo", 6}, {"pipe", 4}, {"x", 1}}, ST_TOO_MANY},
        {{{"", 0}, {"davavo", 6}, {"pipes", 4}}, ST_BAD_ARGS}, // 5 characters, length 4
        {{{"", 0}, {"davavo", 7}, {"pipe", 4}}, ST_BAD_ARGS},
    };
    for (auto &c : cases) {
        params_t in(c.pairs);
        SQLCA ca{};
        status_t st;
        proc->set_params(st, "u", in.get(), &ca);
        EXPECT_EQ(st, c.want) << c.pairs.size();
        EXPECT_EQ(ca.sqlcode, c.want == ST_OK ? 0 : int(c.want));
    }
    status_t st;
    SQLCA ca{};
    proc->set_params(st, "u", nullptr, &ca);
    EXPECT_EQ(st, ST_TOO_FEW);
}

TEST(CatalogProcedures, SqlprocListsTheRegistryAcrossFetches) {
    auto proc = make("sqlproc");
    status_t st;
    params_t in({{"", 0}, {"%", 1}, {"sql%", 4}});
    proc->set_params(st, "u", in.get(), nullptr);
    ASSERT_EQ(st, ST_OK);
    std::vector<int> counts;
    // Result column 2 is the procedure's name. Four names match sql%, and they come in registry
    // order, not sorted; with room for 3 rows the first fetch is full and the second brings the
    // last one.
    EXPECT_EQ(fetch_all(*proc, 3, 2, &counts),
              (std::vector<std::string>{"sqlproc", "sqlprocedurecols", "sqltables", "sqlcolumns"}));
    EXPECT_EQ(counts, (std::vector<int>{3, 1}));

    // Again after open, and an exact name: one candidate.
    params_t exact({{"", 0}, {"davavo", 6}, {"sqlcolumns", 10}});
    proc->set_params(st, "u", exact.get(), nullptr);
    counts.clear();
    EXPECT_EQ(fetch_all(*proc, 5, 2, &counts), (std::vector<std::string>{"sqlcolumns"}));
    params_t nobody({{"", 0}, {"nobody", 6}, {"%", 1}});
    proc->set_params(st, "u", nobody.get(), nullptr);
    counts.clear();
    EXPECT_TRUE(fetch_all(*proc, 5, 2, &counts).empty());
}

TEST(CatalogProcedures, SqlprocedurecolsCarriesItsColumnOverFetches) {
    auto proc = make("sqlprocedurecols");
    status_t st;
    params_t in({{"", 0}, {"davavo", 6}, {"sqltables", 9}, {"%", 1}});
    proc->set_params(st, "u", in.get(), nullptr);
    ASSERT_EQ(st, ST_OK);
    std::vector<int> counts;
    // Result column 3 holds the column's name. Room for 4 rows cuts the 11 columns of one
    // procedure twice, so the position inside a procedure has to survive from one fetch to the
    // next.
    auto names = fetch_all(*proc, 4, 3, &counts);
    ASSERT_EQ(names.size(), 11u); // six inputs, five result columns
    EXPECT_EQ(names.front(), "TBL_QUALIFIER");
    EXPECT_EQ(names.back(), "REMARKS");
    EXPECT_EQ(counts, (std::vector<int>{4, 4, 3}));

    // Every procedure, the columns matching a pattern: rows in registry order.
    params_t lens({{"", 0}, {"%", 1}, {"sql%", 4}, {"%\\_LEN", 6}});
    // The literal is the six characters %\_LEN; the backslash makes the underscore stand for
    // itself, not for any one character.
    proc->set_params(st, "u", lens.get(), nullptr);
    counts.clear();
    // Each parameter pair has one length column, so the sum is the number of pairs: 3 for sqlproc,
    // 4 for sqlprocedurecols, 3 for sqltables and 4 for sqlcolumns, 14 in all.
    EXPECT_EQ(fetch_all(*proc, 2, 3, &counts).size(), 3u + 4u + 3u + 4u);
    // Fourteen rows fill seven fetches exactly, and a full fetch does not yet report the end, so
    // an eighth with no rows is needed.
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 2, 2, 2, 2, 2, 0})); // the candidates are read again
}

TEST(CatalogProcedures, DescriptionsAndUnknownNames) {
    // The last field counts inputs and results together: 13 for sqlproc is 6 + 7, 11 for sqltables
    // is 6 + 5.
    struct {
        const char *name;
        int inputs;
        const char *remarks;
        int columns;
    } cases[] = {
        {"sqlproc", 6, "Base procedure ", 13},
        {"sqlprocedurecols", 8, "Base procedure ", 21},
        {"sqltables", 6, "Returns info about a table", 11},
        {"sqlcolumns", 8, "Returns info about columns of a table", 20},
    };
    for (auto &c : cases) {
        auto proc = make(c.name);
        status_t st;
        // Starting values that differ from the expected ones show an output that was never
        // written.
        int inputs = 0, outputs = -1, results = 0;
        const char *remarks = nullptr;
        proc->describe_proc(st, inputs, outputs, results, remarks);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(outputs, 0);
        EXPECT_EQ(results, 1);
        EXPECT_STREQ(remarks, c.remarks);
        proc_col_t col;
        proc->describe_col(st, c.columns, col);
        EXPECT_EQ(st, ST_OK);
        // One past the last column gives ST_NODATA, the answer that ends the loop in results_t.
        proc->describe_col(st, c.columns + 1, col);
        EXPECT_EQ(st, ST_NODATA) << c.name;
    }
    // The address is a mark and is never dereferenced: it proves that a refused name sets the
    // pointer to null.
    bproc_t *p = reinterpret_cast<bproc_t *>(1);
    EXPECT_EQ(sqlproc_ctor("davavo", "noproc", &p), ST_NOTIMPL);
    EXPECT_EQ(p, nullptr);
}

} // namespace

namespace {

// The fields of a ddm_proccol_t copied out as values, so that two lists can be compared row by row
// by their texts and not their addresses.
struct proccol_row_t {
    std::string name;
    int kind;
    std::string tyname;
    int length;
    int nullable;
    bool operator==(const proccol_row_t &) const = default;
};

// The lists and their items live on the engine heap: one of the test's own.
class ProcedureMetadata : public ::testing::Test {
  protected:
    void SetUp() override {
        heap_ = new hm_hdl_t(1);
        prev_ = hm_set_hdl(heap_);
    }
    void TearDown() override {
        // The former heap goes back in before this one is deleted, so the current handle never
        // refers to a deleted heap.
        hm_set_hdl(prev_);
        delete heap_;
    }
    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
};

std::vector<proccol_row_t> rows_of(ptr_list_t *cols) {
    std::vector<proccol_row_t> out;
    pl_iter_t it(*cols);
    while (auto *c = static_cast<ddm_proccol_t *>(it.next()))
        out.push_back({c->name, c->coltype, c->tyname, c->length, c->nullable});
    return out;
}

} // namespace

// The columns of the two base procedures come from their objects' descriptions, in order; the
// procedure description gives them with the result flag set.
TEST_F(ProcedureMetadata, TheBaseProceduresDescribeTheirColumns) {
    const struct {
        const char *name;
        std::size_t count;
        proccol_row_t first, last;
    } cases[] = {
        {"sqlproc", 13, {"PROC_QUALIFIER", PROC_IN, "varchar", 32, 1}, {"REMARKS", PROC_RESULT, "varchar", 254, 1}},
        {"sqlprocedurecols",
         21,
         {"PROC_QUALIFIER", PROC_IN, "varchar", 32, 1},
         {"REMARKS", PROC_RESULT, "varchar", 254, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        status_t st = -1;
        ptr_list_t *cols = nullptr;
        ddm_get_baseproc(st, c.name, "davavo", &cols);
        ASSERT_EQ(st, ST_OK);
        ASSERT_NE(cols, nullptr);
        const std::vector<proccol_row_t> got = rows_of(cols);
        ASSERT_EQ(got.size(), c.count);
        EXPECT_EQ(got.front(), c.first);
        EXPECT_EQ(got.back(), c.last);
        int inputs = 0;
        for (const proccol_row_t &r : got)
            inputs += r.kind == PROC_IN;
        EXPECT_EQ(inputs, c.count == 13 ? 6 : 8);

        char owner[DDM_NAME] = "davavo";
        ptr_list_t *described = reinterpret_cast<ptr_list_t *>(1);
        int results = 0;
        st = -1;
        ddm_get_procinfo(st, c.name, owner, &described, &results);
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(results, 1);
        ASSERT_NE(described, nullptr);
        EXPECT_EQ(rows_of(described), got);
    }
    // PROCEDURE_NAME is the one text result that is never NULL.
    status_t st = -1;
    ptr_list_t *cols = nullptr;
    ddm_get_baseproc(st, "sqlproc", "davavo", &cols);
    ASSERT_EQ(st, ST_OK);
    const std::vector<proccol_row_t> got = rows_of(cols);
    EXPECT_EQ(got[8], (proccol_row_t{"PROCEDURE_NAME", PROC_RESULT, "varchar", 32, 0}));
    EXPECT_EQ(got[1], (proccol_row_t{"PROC_QUALIFIER_LEN", PROC_IN, "smallint", 2, 1}));
}

TEST_F(ProcedureMetadata, OtherNamesAreNoBaseProcedure) {
    // sqltables and sqlcolumns are known to sqlproc_ctor but are not base procedures here, so they
    // get the same answer as a name that does not exist.
    for (const char *name : {"sqltables", "sqlcolumns", "nothing", ""}) {
        SCOPED_TRACE(name);
        status_t st = ST_OK;
        ptr_list_t *cols = nullptr;
        ddm_get_baseproc(st, name, "davavo", &cols);
        EXPECT_EQ(st, -20122); // "procedure not found"
        EXPECT_EQ(cols, nullptr);
    }
}
