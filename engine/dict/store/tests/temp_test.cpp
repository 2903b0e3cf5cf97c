// The temporary tables: create and drop, insert, fetch by row id, scans, stable sorts, "B" and
// "H" indexes with every search kind, and their lifetime in the storage manager.
#include "engine/dict/store/tests/store_test.h"

#include "engine/runtime/lists.h"

#include <cmath>

namespace {

// Global because the trace sink is a plain function pointer that cannot capture the fixture; SetUp
// empties it so that one test does not see another's messages.
std::vector<std::string> traces;
void record_trace(int, const char *tag, const char *text) { traces.push_back(std::string(tag) + ": " + text); }

// A temporary table of two columns: 0 an integer key, 1 a text.
class TempTables : public attached {
  protected:
    void SetUp() override {
        attached::SetUp();
        attach_text(R"({ "classes": [], "objects": [] })");
        traces.clear();
        saved_ = trace_set_sink({&record_trace, nullptr});
        ASSERT_EQ(columns_.fl_add_fld(0, 4, DT_INTEGER, 0, 0), ST_OK);
        ASSERT_EQ(columns_.fl_add_fld(1, 20, DT_VARCHAR, 0, 0), ST_OK);
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns_, "TEMPAAAAAA", 0, &id_, nullptr,
                                     nullptr, 0),
                  ST_OK);
        // The factory can answer ST_OK with a null handle (see the dropped-table test), so the
        // pointer gets its own assertion.
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id_, &table_), ST_OK);
        ASSERT_NE(table_, nullptr);
    }
    // The handle goes before the base fixture is torn down. It is deleted here even in tests that
    // have dropped its table or shut the manager down, so its destructor has to work without the
    // table.
    void TearDown() override {
        delete table_;
        trace_set_sink(saved_);
        attached::TearDown();
    }

    // Appends a row and returns its row id. A NaN key leaves column 0 out of the list altogether,
    // which stores it as NULL.
    tid_hdl_t insert(double key, const char *text) {
        row_t row;
        if (!std::isnan(key)) // NaN: no key value, NULL
            row.add_int(0, key);
        row.add_text(1, text);
        tid_hdl_t tid;
        EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), ST_OK);
        return tid;
    }
    // Rows come back as text in scan order, columns joined with a bar: key 30 and text c give
    // "30|c", and a NULL column reads "NULL".
    std::vector<std::string> scan() {
        row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}};
        return scan_all(id_.value(), row);
    }
    // Reorders the table itself, so a later scan() shows the result. The pairs are listed from the
    // most significant key down. Each key is described as a 4-byte integer, even for the text
    // column 1, and the expected orders still follow the texts.
    status_t sort(std::initializer_list<std::pair<int, int>> keys) { // (column, descending)
        keydesc_t desc(4, 'B', 1, 3);
        int position = 0;
        for (auto [column, descending] : keys)
            desc.kd_add_key(column, 4, position++, DT_INTEGER, descending);
        return table_->tpl_sort(&desc, nullptr);
    }
    std::int16_t index(char method, std::initializer_list<std::pair<int, int>> keys) {
        keydesc_t desc(4, method, 1, 3);
        int position = 0;
        for (auto [column, descending] : keys)
            desc.kd_add_key(column, 4, position++, DT_INTEGER, descending);
        // Starts at -1 so that an id create_index failed to write cannot pass for a real one.
        std::int16_t index_id = -1;
        EXPECT_EQ(rss->create_index(rssid_t(0), id_, &desc, nullptr, &index_id), ST_OK);
        return index_id;
    }
    // The rows an index scan delivers for a search kind and integer key values.
    std::vector<std::string> search(int index_id, int kind, std::vector<double> keys) {
        // Key values are numbered by their place in the list, so {10} fills position 0; an empty
        // list makes a scan without key values.
        row_t key;
        for (std::size_t i = 0; i < keys.size(); ++i)
            key.add_int(static_cast<int>(i), keys[i]);
        ix_scanhdl_t *scan = nullptr;
        status_t st = rss->ix_scanhdl_ctor(0, id_, index_id, kind, static_cast<std::int16_t>(keys.size()),
                                           key.list(), 0, 0, 0, &scan);
        EXPECT_EQ(st, ST_OK);
        std::vector<std::string> rows;
        if (!scan)
            return rows;
        row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}};
        tid_hdl_t tid;
        // The same kind and key list go to the constructor and to each fetch. The loop stops on
        // any status but ST_OK, and the check after it makes sure that was the end of the index
        // and not an error.
        while ((st = scan->ix_scan_fetch(kind, key.list(), row.list(), &tid)) == ST_OK) {
            rows.push_back(joined(row));
            // Part 0 of a row id is the id of the table that holds the row.
            EXPECT_EQ(tid.part(0), id_.value());
        }
        EXPECT_EQ(st, SM_END_OF_INDEX);
        delete scan;
        return rows;
    }
    // The keys are out of order, and 10 occurs twice with different texts so that the order of
    // equal keys can be seen. The insertion order also fixes the row numbers: "b" is row 2, which
    // the hash index test relies on.
    void fill_sample() {
        insert(30, "c");
        insert(10, "a1");
        insert(20, "b");
        insert(10, "a2");
        insert(40, "d");
    }

    fld_list_t columns_{4, 3};
    rssid_t id_;
    tpl_hdl_t *table_ = nullptr;
    trace_sink_t saved_{};
};

using rows = std::vector<std::string>;

} // namespace

TEST_F(TempTables, RowsComeBackInInsertionOrderAndByRowId) {
    EXPECT_GE(id_.value(), SM_FIRST_TEMP_ID);
    tid_hdl_t first = insert(30, "c");
    tid_hdl_t second = insert(10, "a");
    // A row id is the table id, then a row number counted from 0, then two zeros.
    EXPECT_TRUE(first.equal(tid_hdl_t(id_.value(), 0, 0, 0)));
    EXPECT_TRUE(second.equal(tid_hdl_t(id_.value(), 1, 0, 0)));
    EXPECT_EQ(scan(), (rows{"30|c", "10|a"}));

    // Only column 1 is asked for, so its value sits at position 0 of the fetched row.
    row_t row{{1, DT_VARCHAR}};
    ASSERT_EQ(table_->tpl_fetch(&second, 0, row.list()), ST_OK);
    EXPECT_EQ(row.str(0), "a");
    // A row number past the end and a row id of another table get the same answer as a scan that
    // has run out.
    tid_hdl_t elsewhere(id_.value(), 5, 0, 0), other_table(id_.value() + 1, 0, 0, 0);
    EXPECT_EQ(table_->tpl_fetch(&elsewhere, 0, row.list()), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_fetch(&other_table, 0, row.list()), SM_END_OF_SCAN);

    // The table has columns 0 and 1 only, so a list naming column 7 is refused.
    row_t stranger;
    stranger.add_int(7, 1);
    tid_hdl_t tid;
    EXPECT_EQ(table_->tpl_insert(stranger.list(), nullptr, &tid), SM_NO_COLUMN);
    EXPECT_EQ(table_->lock_table(3, 0), ST_OK);
}

TEST_F(TempTables, ColumnsNotInsertedAreNull) {
    row_t only_text;
    only_text.add_text(1, "x");
    tid_hdl_t tid;
    ASSERT_EQ(table_->tpl_insert(only_text.list(), nullptr, &tid), ST_OK);
    EXPECT_EQ(scan(), (rows{"NULL|x"}));
}

TEST_F(TempTables, SortsAreStableAndPutNullsFirst) {
    fill_sample();
    // Inserted last, so the NULL row can only come first through the sort.
    insert(std::nan(""), "null");
    ASSERT_EQ(sort({{0, 0}}), ST_OK);
    EXPECT_EQ(scan(), (rows{"NULL|null", "10|a1", "10|a2", "20|b", "30|c", "40|d"}));
    ASSERT_EQ(sort({{0, 1}}), ST_OK); // descending; equal keys keep their order
    EXPECT_EQ(scan(), (rows{"40|d", "30|c", "20|b", "10|a1", "10|a2", "NULL|null"}));
    // The previous sort left a1 before a2. The second key, descending on the text, must turn them
    // round, which shows it is used where the first key ties.
    ASSERT_EQ(sort({{0, 0}, {1, 1}}), ST_OK);
    EXPECT_EQ(scan(), (rows{"NULL|null", "10|a2", "10|a1", "20|b", "30|c", "40|d"}));
    keydesc_t bad(1, 'B', 1, 3);
    bad.kd_add_key(9, 4, 0, DT_INTEGER, 0);
    EXPECT_EQ(table_->tpl_sort(&bad, nullptr), SM_NO_COLUMN);
}

// Sorts by one column of doubles, with values that compare equal (0 and -0), and with the
// infinities, which are no order and sort by the values' own comparison.
TEST_F(TempTables, SortsOfDoubles) {
    fld_list_t columns{4, 3};
    ASSERT_EQ(columns.fl_add_fld(0, 8, DT_FLOAT, 0, 0), ST_OK);
    ASSERT_EQ(columns.fl_add_fld(1, 20, DT_VARCHAR, 0, 0), ST_OK);
    rssid_t id;
    ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns, "TEMPAAAAAB", 0, &id, nullptr, nullptr, 0), ST_OK);
    tpl_hdl_t *table = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, id, &table), ST_OK);
    // With null set, the float column is listed but never given a value, so it is stored as NULL.
    // The null row id pointer shows that a caller may decline the new id.
    auto add = [&](double key, const char *text, bool null = false) {
        row_t row;
        tv_t &v = row.add(0, DT_FLOAT);
        if (!null)
            v.host_to_data(&key, HOST_FLOAT, 8);
        row.add_text(1, text);
        EXPECT_EQ(table->tpl_insert(row.list(), nullptr, nullptr), ST_OK);
    };
    // Each call sorts the table as the last one left it, so rows with equal keys carry their order
    // over from call to call.
    auto sorted = [&](int descending) {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(0, 8, 0, DT_FLOAT, descending);
        EXPECT_EQ(table->tpl_sort(&desc, nullptr), ST_OK);
        row_t row{{1, DT_VARCHAR}};
        return scan_all(id.value(), row);
    };
    add(2.5, "a");
    // z1 holds -0 and z2 holds 0. They compare equal, so z1 stays ahead of z2 in both directions;
    // a sort on the raw bits would part them.
    add(-0.0, "z1");
    add(-7.25, "m");
    add(0, "null", true);
    add(0.0, "z2");
    add(1e300, "big");
    add(-1e-300, "tiny");
    EXPECT_EQ(sorted(0), (rows{"null", "m", "tiny", "z1", "z2", "a", "big"}));
    EXPECT_EQ(sorted(1), (rows{"big", "a", "z1", "z2", "tiny", "m", "null"}));
    // Both infinities are added after the finite values, so the next sort has to move -inf forward
    // to just behind the NULL.
    add(INFINITY, "inf");
    add(-INFINITY, "-inf");
    const rows up = sorted(0);
    EXPECT_EQ(up.front(), "null");
    EXPECT_EQ(up[1], "-inf");
    EXPECT_EQ(up.back(), "inf");
    delete table;
}

// Row "c" is row 0 when inserted and second in scan order after the sort, yet its old id still
// fetches it: a row number is an identity and not a position.
TEST_F(TempTables, RowIdsSurviveASort) {
    tid_hdl_t c = insert(30, "c");
    insert(10, "a");
    ASSERT_EQ(sort({{0, 0}}), ST_OK);
    row_t row{{1, DT_VARCHAR}};
    ASSERT_EQ(table_->tpl_fetch(&c, 0, row.list()), ST_OK);
    EXPECT_EQ(row.str(0), "c");
}

// Each row is deleted as soon as the scan delivers it, so the scan must find its way on from a row
// that no longer exists. Stopping early or skipping rows would leave the count below 5.
TEST_F(TempTables, DeletingEveryRowUnderAnOpenScanThenRefilling) {
    fill_sample();
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, id_, 0, &scan), ST_OK);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid;
    int deleted = 0;
    while (scan->tpl_scan_fetch(row.list(), &tid) == ST_OK) {
        ASSERT_EQ(table_->tpl_delete(&tid), ST_OK);
        ++deleted;
    }
    delete scan;
    EXPECT_EQ(deleted, 5);
    // The local variable scan hides the fixture's method, hence the explicit this.
    EXPECT_TRUE(this->scan().empty());
    // No rows are left, so whatever tid holds now cannot name a live one.
    EXPECT_EQ(table_->tpl_delete(&tid), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_fetch(&tid, 0, row.list()), SM_END_OF_SCAN);
    insert(5, "again");
    EXPECT_EQ(this->scan(), (rows{"5|again"}));
}

TEST_F(TempTables, UpdatesReplaceTheListedColumns) {
    tid_hdl_t tid = insert(1, "old");
    // Only column 1 is listed, so key 1 must come through the update unchanged.
    row_t change;
    change.add_text(1, "new");
    ASSERT_EQ(table_->tpl_update(&tid, change.list()), ST_OK);
    EXPECT_EQ(scan(), (rows{"1|new"}));
}

TEST_F(TempTables, BTreeIndexSearchKinds) {
    fill_sample();
    std::int16_t ix = index('B', {{0, 0}});
    EXPECT_EQ(ix, 1);
    // The expected rows define the kinds: 0 equal, 1 greater, 2 greater or equal, 3 less or equal,
    // 4 less, 6 the whole index, 7 the last entry. Kinds 6 and 7 ignore the key, which is 0 here
    // and matches no row.
    struct { int kind; double key; rows expected; } cases[] = {
        {0, 10, {"10|a1", "10|a2"}},
        {0, 15, {}},
        {1, 20, {"30|c", "40|d"}},
        {2, 20, {"20|b", "30|c", "40|d"}},
        {3, 20, {"10|a1", "10|a2", "20|b"}},
        {4, 20, {"10|a1", "10|a2"}},
        {1, 25, {"30|c", "40|d"}}, // absent keys: the rows of the range
        {2, 25, {"30|c", "40|d"}},
        {3, 25, {"10|a1", "10|a2", "20|b"}},
        {4, 25, {"10|a1", "10|a2", "20|b"}},
        {4, 5, {}},
        {2, 50, {}},
        {6, 0, {"10|a1", "10|a2", "20|b", "30|c", "40|d"}},
        {7, 0, {"40|d"}},
    };
    for (auto &c : cases)
        EXPECT_EQ(search(ix, c.kind, {c.key}), c.expected) << c.kind << " " << c.key;

    // A non-null start value, never dereferenced, proves that the refused call for kind 5 clears
    // the output.
    ix_scanhdl_t *scan = reinterpret_cast<ix_scanhdl_t *>(1);
    row_t key;
    key.add_int(0, 1);
    EXPECT_EQ(rss->ix_scanhdl_ctor(0, id_, ix, 5, 1, key.list(), 0, 0, 0, &scan), ST_NOTIMPL);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(rss->ix_scanhdl_ctor(0, id_, 9, 0, 1, key.list(), 0, 0, 0, &scan), SM_NO_INDEX);
}

TEST_F(TempTables, DescendingAndTwoColumnKeys) {
    fill_sample();
    std::int16_t down = index('B', {{0, 1}});
    // Descending order applies to the keys only: the two rows with key 10 keep their insertion
    // order.
    EXPECT_EQ(search(down, 6, {}), (rows{"40|d", "30|c", "20|b", "10|a1", "10|a2"}));
    EXPECT_EQ(search(down, 1, {20}), (rows{"10|a1", "10|a2"})); // after the key in index order
    std::int16_t pair = index('B', {{0, 0}, {1, 1}});
    EXPECT_NE(pair, down);
    EXPECT_EQ(search(pair, 0, {10}), (rows{"10|a2", "10|a1"})); // the leading column only
    EXPECT_EQ(search(pair, 7, {}), (rows{"40|d"}));
}

TEST_F(TempTables, HashIndexesFindEqualKeysAndFollowChanges) {
    fill_sample();
    std::int16_t ix = index('H', {{0, 0}});
    EXPECT_EQ(search(ix, 0, {20}), (rows{"20|b"}));
    // The index already exists, so this row is found only if inserts maintain it; the update and
    // delete below check the same for a changed key and a removed row.
    tid_hdl_t added = insert(20, "b2");
    EXPECT_EQ(search(ix, 0, {20}), (rows{"20|b", "20|b2"}));
    row_t change;
    change.add_int(0, 40);
    ASSERT_EQ(table_->tpl_update(&added, change.list()), ST_OK);
    EXPECT_EQ(search(ix, 0, {40}), (rows{"40|d", "40|b2"}));
    ASSERT_EQ(table_->tpl_delete(&added), ST_OK);
    EXPECT_EQ(search(ix, 0, {40}), (rows{"40|d"}));

    idx_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->idx_hdl_ctor(0, id_, ix, 0, &handle), ST_OK);
    ASSERT_NE(handle, nullptr);
    handle->ix_set_options(0);
    // Names row 2 of the sample, "b", the one original row with key 20.
    tid_hdl_t b(id_.value(), 2, 0, 0);
    // Takes the entry out of the index but leaves the row in the table. The calls below pass no
    // key list either, so the row id alone must be enough to put the entry back under key 20.
    ASSERT_EQ(handle->ix_delete(nullptr, &b), ST_OK);
    EXPECT_EQ(search(ix, 0, {20}), rows{});
    ASSERT_EQ(handle->ix_append(nullptr, &b), ST_OK);
    ASSERT_EQ(handle->ix_insert(nullptr, &b), ST_OK); // already there: once
    EXPECT_EQ(search(ix, 0, {20}), (rows{"20|b"}));
    double figure;
    EXPECT_EQ(handle->ix_getcostinfo(0, &figure), ST_NOTIMPL);
    delete handle;

    // The index handle is deleted before its index is dropped. Afterwards the id is unknown both
    // to a second drop and to the handle factory.
    ASSERT_EQ(rss->drop_index(rssid_t(0), id_, ix), ST_OK);
    EXPECT_EQ(rss->drop_index(rssid_t(0), id_, ix), SM_NO_INDEX);
    EXPECT_EQ(rss->idx_hdl_ctor(0, id_, ix, 0, &handle), SM_NO_INDEX);
}

TEST_F(TempTables, DroppedTablesAreGoneForTheirHandlesToo) {
    insert(1, "x");
    ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid;
    // table_ was made before the drop and is still held; it must report the missing table instead
    // of using it.
    EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), SM_NO_TABLE);
    // Starts non-null to show that the factory clears it. A missing table is answered with ST_OK
    // and a null handle, so the status alone does not tell.
    tpl_hdl_t *again = reinterpret_cast<tpl_hdl_t *>(1);
    EXPECT_EQ(rss->tpl_hdl_ctor(0, id_, &again), ST_OK);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_NOTIMPL); // no longer a table of the store
}

TEST_F(TempTables, TheManagerKeepsTablesUntilItShutsDown) {
    rssid_t second;
    ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 5, &columns_, "TEMPBBBBBB", 0, &second, nullptr, nullptr, 0),
              ST_OK);
    EXPECT_NE(second, id_);
    // The fixture's table and the second one: the store belongs to the manager, not to a single
    // record storage handle.
    EXPECT_EQ(manager->sm_temp_store()->count(), 2);
    // Another record storage handle of the same manager sees them.
    rss_hdl_t *other = nullptr;
    ASSERT_EQ(rss_hdl_ctor(manager, 7, &other), ST_OK);
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(other->tpl_scanhdl_ctor(0, second, 0, &scan), ST_OK);
    ASSERT_NE(scan, nullptr);
    delete scan;
    delete other;

    insert(1, "x");
    // Shutdown empties the store while table_ is still held. Through that handle a fetch then
    // reports the end of the scan, whereas an insert reports that the table is gone.
    ASSERT_EQ(manager->sm_shutdown(), ST_OK);
    EXPECT_EQ(manager->sm_temp_store()->count(), 0);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid(id_.value(), 0, 0, 0);
    EXPECT_EQ(table_->tpl_fetch(&tid, 0, row.list()), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), SM_NO_TABLE);
}

TEST_F(TempTables, PermanentTablesAndTablesWithoutAManagerAreRefused) {
    rssid_t id;
    EXPECT_EQ(rss->tpl_add_table(rssid_t(0), 20, 0, &columns_, "parts", 0, &id, nullptr, nullptr, 0),
              ST_NOTIMPL);
    // record_trace joins tag and text with a colon and a space, so the whole message is compared,
    // table name included.
    EXPECT_NE(std::find(traces.begin(), traces.end(), "tpl_add_table: permanent table parts not yet implemented"),
              traces.end());
    // A handle can be made without a manager, but it then has no store to put temporary tables in
    // and refuses them like permanent ones.
    rss_hdl_t *lone = nullptr;
    ASSERT_EQ(rss_hdl_ctor(nullptr, 0, &lone), ST_OK);
    EXPECT_EQ(lone->tpl_add_table(rssid_t(0), 0, 1, &columns_, "TEMPCCCCCC", 0, &id, nullptr, nullptr, 0),
              ST_NOTIMPL);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "tpl_add_table: temporary table TEMPCCCCCC not yet implemented"),
              traces.end());
    delete lone;
    // Ids 100 and 1 were not handed out by tpl_add_table here, so altering, dropping and indexing
    // them answers ST_NOTIMPL and not SM_NO_TABLE.
    EXPECT_EQ(rss->tpl_alter_table(rssid_t(0), rssid_t(100), 2, 3, "pipe", nullptr), ST_NOTIMPL);
    EXPECT_EQ(rss->tpl_drop_table(rssid_t(0), rssid_t(100)), ST_NOTIMPL);
    keydesc_t keys(1, 'B', 1, 3);
    keys.kd_add_key(1, 4, 0, DT_INTEGER, 0);
    std::int16_t ix = -1;
    EXPECT_EQ(rss->create_index(rssid_t(0), rssid_t(100), &keys, nullptr, &ix), ST_NOTIMPL);
    EXPECT_EQ(rss->drop_index(rssid_t(0), rssid_t(1), 0), ST_NOTIMPL);
}
