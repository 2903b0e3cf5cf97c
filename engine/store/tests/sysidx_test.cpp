// The built-in catalog indexes: every search kind, keys present and absent, row ids.
#include "engine/store/tests/store_test.h"

namespace {

// Pipe is declared before beam and with a capital, yet the tests expect beam first and lower-case
// names, so rows follow folded name order and not the document. beam has no members and still gets
// one column, oid.
const char *pipe_beam = R"({ "classes": [
    { "name": "Pipe", "members": [ { "name": "Tag", "type": "BSTR" }, { "name": "Len", "type": "R8" } ] },
    { "name": "beam", "members": [] } ],
  "objects": [] })";

// Traces seen by err_trace while a test runs.
std::vector<std::string> traces;
void record_trace(int, const char *tag, const char *text) { traces.push_back(std::string(tag) + ": " + text); }

// The tests reach the indexes through search(), which opens a scan, reads it to its end and
// returns the rows as joined text. The trace sink is set after the base set-up and put back before
// the base tear-down, so traces holds what the test body caused.
class CatalogIndexes : public attached {
  protected:
    void SetUp() override {
        attached::SetUp();
        traces.clear();
        saved_ = trace_set_sink({&record_trace, nullptr});
    }
    void TearDown() override {
        trace_set_sink(saved_);
        attached::TearDown();
    }

    // The rows of an index scan on table: column 1 of systables (tbl), syscolumns (col and tbl)
    // or sysindexes (idxname).
    std::vector<std::string> search(int table, int kind, const char *key, std::vector<tid_hdl_t> *tids = nullptr) {
        row_t keys;
        if (key)
            keys.add_text(0, key);
        row_t row;
        if (table == SYS_COLUMNS) {
            row.add(1);
            row.add(2);
        } else {
            row.add(table == SYS_INDEXES ? 2 : 1);
        }
        ix_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss->ix_scanhdl_ctor(0, rssid_t(table), 0, kind, key ? 1 : 0, keys.list(), 0, 0, 0, &scan), ST_OK);
        std::vector<std::string> rows;
        // The constructor can answer ST_OK and still give no scan, so the status alone does not
        // allow a fetch.
        if (!scan)
            return rows;
        tid_hdl_t tid;
        status_t st;
        while ((st = scan->ix_scan_fetch(kind, keys.list(), row.list(), &tid)) == ST_OK) {
            rows.push_back(joined(row));
            if (tids)
                tids->emplace_back().copy(tid);
            // Bounds a scan that does not end: the largest real result is 72 column rows. Leaving
            // here keeps st at ST_OK, so the check below fails instead of the test hanging.
            if (rows.size() > 100)
                break;
        }
        EXPECT_EQ(st, SM_END_OF_INDEX);
        // A finished scan has to stay finished when it is asked once more.
        EXPECT_EQ(scan->ix_scan_fetch(kind, keys.list(), row.list(), &tid), SM_END_OF_INDEX);
        delete scan;
        return rows;
    }

    trace_sink_t saved_{};
};

using names = std::vector<std::string>;
const names all_tables = {"beam",       "pipe",        "syscalctable", "syscolumns", "sysdatatypes",
                          "sysindexes", "syssynonyms", "systabauth",   "systables",  "systblspaces"};

// Half open, by position in all_tables: slice(5, 10) is sysindexes up to systblspaces. The bounds
// are not checked.
names slice(std::size_t from, std::size_t to) { return names(all_tables.begin() + from, all_tables.begin() + to); }

} // namespace

// Kind 0 takes the equal key, 3 the rows up to it, 4 those before it, 6 the whole index and 7 its
// last entry. Kinds 1 and 2 both start at a present key here, whereas kind 1 of a temporary
// table's index skips it.
TEST_F(CatalogIndexes, SearchKindsOnTheTablesIndex) {
    attach_text(pipe_beam);
    struct {
        int kind;
        const char *key;
        names rows;
    } cases[] = {
        {0, "SysTables", {"systables"}},
        {0, "pipe", {"pipe"}},
        {0, "nothing", {}},
        {1, "sysindexes", slice(5, 10)},
        {2, "sysindexes", slice(5, 10)},
        {1, "q", slice(2, 10)}, // an absent key: the rows after where it would be
        {2, "a", slice(0, 10)},
        {2, "zzz", {}},
        {3, "sysindexes", slice(0, 6)},
        {4, "sysindexes", slice(0, 5)},
        {3, "q", slice(0, 2)},
        {4, "q", slice(0, 2)},
        {4, "beam", {}},
        {3, "a", {}},
        {6, nullptr, all_tables},
        {7, nullptr, {"systblspaces"}},
    };
    for (auto &c : cases)
        EXPECT_EQ(search(SYS_TABLES, c.kind, c.key), c.rows) << c.kind << " " << (c.key ? c.key : "");
}

TEST_F(CatalogIndexes, TheColumnsIndexDeliversEveryColumnOfEachTable) {
    attach_text(pipe_beam);
    auto rows = search(SYS_COLUMNS, 0, "systables");
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(rows.front(), "id|systables");
    EXPECT_EQ(rows.back(), "rssid|systables");
    // The key matches without regard to case. Within a table the columns keep member order behind
    // oid, so tag comes before len.
    EXPECT_EQ(search(SYS_COLUMNS, 0, "PIPE"), (names{"oid|pipe", "tag|pipe", "len|pipe"}));
    // The 13 columns of systables itself and the 2 of systblspaces, the one table after it.
    EXPECT_EQ(search(SYS_COLUMNS, 1, "systables").size(), 13u + 2u);
    EXPECT_EQ(search(SYS_COLUMNS, 4, "syscolumns"),
              (names{"oid|beam", "oid|pipe", "tag|pipe", "len|pipe", "id|syscalctable"}));
    EXPECT_EQ(search(SYS_COLUMNS, 7, nullptr), (names{"tsname|systblspaces"}));
    // The terms are the column counts in table name order, beam 1 and pipe 3 up to systblspaces 2,
    // 72 in all.
    EXPECT_EQ(search(SYS_COLUMNS, 6, nullptr).size(), 1u + 3u + 1u + 9u + 13u + 12u + 7u + 11u + 13u + 2u);

    std::vector<tid_hdl_t> tids;
    search(SYS_COLUMNS, 0, "pipe", &tids);
    ASSERT_EQ(tids.size(), 3u);
    // The parts are the catalog table, pipe's place in name order (1, after beam), the column
    // position (2 for len, after oid and tag) and 0.
    EXPECT_TRUE(tids[2].equal(tid_hdl_t(SYS_COLUMNS, 1, 2, 0)));
}

TEST_F(CatalogIndexes, TheIndexesIndexSearchesByTable) {
    attach_text(pipe_beam);
    EXPECT_EQ(search(SYS_INDEXES, 0, "syscolumns"), (names{"syscolidx"}));
    EXPECT_EQ(search(SYS_INDEXES, 0, "pipe"), names{});
    EXPECT_EQ(search(SYS_INDEXES, 6, nullptr), (names{"syscolidx", "sysidxidx", "systblidx"}));
    EXPECT_EQ(search(SYS_INDEXES, 2, "sysindexes"), (names{"sysidxidx", "systblidx"}));
    EXPECT_EQ(search(SYS_INDEXES, 7, nullptr), (names{"systblidx"}));
}

// Kind 5 ignores the key: a search for pipe gives beam, the first entry, and then ends.
TEST_F(CatalogIndexes, UnsupportedKindsTraceAndDeliverTheFirstEntryOnce) {
    attach_text(pipe_beam);
    EXPECT_EQ(search(SYS_TABLES, 5, "pipe"), (names{"beam"}));
    EXPECT_NE(std::find(traces.begin(), traces.end(), "index scan hdl ctor: not yet implemented"), traces.end());
}

// Without classes even the built-in tables have no rows, so keys that name them find nothing.
TEST_F(CatalogIndexes, AnEmptyCatalogDeliversNothing) {
    win32_set_open_file_answer("");
    connect();
    for (int kind : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_TRUE(search(SYS_TABLES, kind, "systables").empty()) << kind;
        EXPECT_TRUE(search(SYS_COLUMNS, kind, "systables").empty()) << kind;
        EXPECT_TRUE(search(SYS_INDEXES, kind, "systables").empty()) << kind;
    }
}

TEST_F(CatalogIndexes, HandlesOnlyForTheCatalogIndexes) {
    attach_text(pipe_beam);
    idx_hdl_t *index = nullptr;
    ASSERT_EQ(rss->idx_hdl_ctor(0, rssid_t(3), 2, 0, &index), ST_OK);
    ASSERT_NE(index, nullptr);
    index->ix_set_options(0);
    row_t keys;
    keys.add_text(0, "x");
    tid_hdl_t tid;
    EXPECT_EQ(index->ix_insert(keys.list(), &tid), ST_NOTIMPL);
    EXPECT_EQ(index->ix_append(keys.list(), &tid), ST_NOTIMPL);
    EXPECT_EQ(index->ix_delete(keys.list(), &tid), ST_NOTIMPL);
    double figure = 0;
    int entries = 0;
    EXPECT_EQ(index->ix_getcostinfo(0, &figure), ST_NOTIMPL);
    EXPECT_EQ(index->ix_getkeysel(keys.list(), 0, &figure), ST_NOTIMPL);
    EXPECT_EQ(index->ix_getnentries(&entries), ST_NOTIMPL);
    delete index;

    // A pointer that is not null shows that the call itself writes null. It is not dereferenced or
    // deleted.
    index = reinterpret_cast<idx_hdl_t *>(1);
    EXPECT_EQ(rss->idx_hdl_ctor(0, rssid_t(4), 0, 0, &index), ST_OK);
    EXPECT_EQ(index, nullptr);
    ix_scanhdl_t *scan = reinterpret_cast<ix_scanhdl_t *>(1);
    // Table 100 is the class pipe, which has no index to scan. The answer is ST_OK with a null
    // scan and a trace, so a caller has to test the pointer.
    EXPECT_EQ(rss->ix_scanhdl_ctor(0, rssid_t(100), 0, 0, 1, keys.list(), 0, 0, 0, &scan), ST_OK);
    EXPECT_EQ(scan, nullptr);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "ix_scanhdl_ctor: not yet implemented"), traces.end());
}

// Kind 6 needs no key, so the key list may be null. The lock calls succeed although no row has
// been fetched.
TEST_F(CatalogIndexes, ALockOnAnIndexRowSucceeds) {
    attach_text(pipe_beam);
    ix_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->ix_scanhdl_ctor(0, rssid_t(1), 0, 6, 0, nullptr, 0, 0, 0, &scan), ST_OK);
    EXPECT_EQ(scan->ix_scan_lck_demote_row(1), ST_OK);
    EXPECT_EQ(scan->ix_scan_lck_unlock_row(), ST_OK);
    delete scan;
}
