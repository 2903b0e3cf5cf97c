// The temporary tables: create and drop, insert, fetch by row id, scans, stable sorts, "B" and
// "H" indexes with every search kind, and their lifetime in the storage manager.
#include "engine/store/tests/store_test.h"

#include "engine/runtime/lists.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/integer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string> traces;
// Joins tag and text with ": ", the form in which the tests look up whole traces. The number that
// comes first is dropped.
void record_trace(int, const char *tag, const char *text) { traces.push_back(std::string(tag) + ": " + text); }

// A temporary table of two columns: 0 an integer key, 1 a text.
class TempTables : public attached {
  protected:
    // Leaves each test with an empty temporary table, its id in id_ and an open handle in table_.
    // The sink is set before the table is made, so traces of the creation are recorded too. A
    // failed ASSERT ends the set-up with table_ still null, which TearDown can delete.
    void SetUp() override {
        attached::SetUp();
        attach_text(R"({ "classes": [], "objects": [] })");
        traces.clear();
        saved_ = trace_set_sink({&record_trace, nullptr});
        ASSERT_EQ(columns_.fl_add_fld(0, 4, DT_INTEGER, 0, 0), ST_OK);
        ASSERT_EQ(columns_.fl_add_fld(1, 20, DT_VARCHAR, 0, 0), ST_OK);
        // The third argument is the kind: 1 asks for a temporary table, while 0 is refused as a
        // permanent one in a test further down. The store writes the new id to id_, which later
        // calls use in place of the name.
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns_, "TEMPAAAAAA", 0, &id_, nullptr, nullptr, 0), ST_OK);
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id_, &table_), ST_OK);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        delete table_;
        trace_set_sink(saved_);
        attached::TearDown();
    }

    // A NaN key leaves column 0 out of the value list altogether, and the table stores NULL for a
    // column that is not listed.
    tid_hdl_t insert(double key, const char *text) {
        row_t row;
        if (!std::isnan(key)) // NaN: no key value, NULL
            row.add_int(0, key);
        row.add_text(1, text);
        tid_hdl_t tid;
        EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), ST_OK);
        return tid;
    }
    std::vector<std::string> scan() {
        row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}};
        return scan_all(id_.value(), row);
    }
    status_t sort(std::initializer_list<std::pair<int, int>> keys) { // (column, descending)
        // sort() and index() describe each key as a four-byte integer, the text column included. A
        // descending sort on column 1 still puts a2 before a1, so the order comes from the stored
        // values and not from this type.
        keydesc_t desc(4, 'B', 1, 3);
        int position = 0;
        for (auto [column, descending] : keys)
            desc.kd_add_key(column, 4, position++, DT_INTEGER, descending);
        return table_->tpl_sort(&desc, nullptr);
    }
    // Indexes the rows already in the table and returns the id given to the index, or -1 when none
    // was written. Method 'B' or 'H' is passed on as it is.
    std::int16_t index(char method, std::initializer_list<std::pair<int, int>> keys) {
        keydesc_t desc(4, method, 1, 3);
        int position = 0;
        for (auto [column, descending] : keys)
            desc.kd_add_key(column, 4, position++, DT_INTEGER, descending);
        std::int16_t index_id = -1;
        EXPECT_EQ(rss->create_index(rssid_t(0), id_, &desc, nullptr, &index_id), ST_OK);
        return index_id;
    }
    // The rows an index scan delivers for a search kind and integer key values.
    std::vector<std::string> search(int index_id, int kind, std::vector<double> keys) {
        // The values go to the leading key columns in order. There may be fewer of them than the
        // index has columns, or none for the kinds that need no key.
        row_t key;
        for (std::size_t i = 0; i < keys.size(); ++i)
            key.add_int(static_cast<int>(i), keys[i]);
        ix_scanhdl_t *scan = nullptr;
        status_t st = rss->ix_scanhdl_ctor(0, id_, index_id, kind, static_cast<std::int16_t>(keys.size()), key.list(),
                                           0, 0, 0, &scan);
        EXPECT_EQ(st, ST_OK);
        std::vector<std::string> rows;
        if (!scan)
            return rows;
        row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}};
        tid_hdl_t tid;
        while ((st = scan->ix_scan_fetch(kind, key.list(), row.list(), &tid)) == ST_OK) {
            rows.push_back(joined(row));
            // Row ids from an index scan name the table and not the index, so they can be handed
            // to the table's fetch, update and delete.
            EXPECT_EQ(tid.part(0), id_.value());
        }
        EXPECT_EQ(st, SM_END_OF_INDEX);
        delete scan;
        return rows;
    }
    // Another temporary table, of two columns: 0 a FLOAT key, 1 a text.
    tpl_hdl_t *float_table(const char *name, rssid_t *id) { return number_table(name, id, DT_FLOAT); }
    // A table of a number key of the type (column 0) and a text label (column 1).
    tpl_hdl_t *number_table(const char *name, rssid_t *id, dtype_id type) {
        fld_list_t columns{4, 3};
        EXPECT_EQ(columns.fl_add_fld(0, type == DT_FLOAT ? 8 : 4, type, 0, 0), ST_OK);
        EXPECT_EQ(columns.fl_add_fld(1, 20, DT_VARCHAR, 0, 0), ST_OK);
        tpl_hdl_t *table = nullptr;
        EXPECT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns, name, 0, id, nullptr, nullptr, 0), ST_OK);
        EXPECT_EQ(rss->tpl_hdl_ctor(0, *id, &table), ST_OK);
        return table;
    }
    // An engine INTEGER value (nullopt: NULL).
    static std::unique_ptr<data_t> integer_value(std::optional<double> number) {
        std::unique_ptr<data_t> v(data_get_obj(DT_INTEGER, 4 << 8, 1));
        EXPECT_NE(v, nullptr);
        // The fraction is cut off, and the number has to fit 32 bits. Callers with large values
        // check that first.
        const std::int32_t n = number ? static_cast<std::int32_t>(*number) : 0;
        if (v && number)
            EXPECT_EQ(v->host_to_data(&n, HOST_INTEGER, 4), ST_OK);
        else if (v)
            v->set_null();
        return v;
    }
    // An engine FLOAT value (nullopt: NULL).
    static std::unique_ptr<data_t> float_value(std::optional<double> number) {
        std::unique_ptr<data_t> v(data_get_obj(DT_FLOAT, 8 << 8, 1));
        EXPECT_NE(v, nullptr);
        if (v && number)
            EXPECT_EQ(v->host_to_data(&*number, HOST_FLOAT, 8), ST_OK);
        else if (v)
            v->set_null();
        return v;
    }
    // Inserts a row of a FLOAT-keyed table: the key value (column 0) and a text label.
    void insert_labelled(tpl_hdl_t *table, data_t *key, const std::string &label, tid_hdl_t *tid) {
        tv_t text(DT_VARCHAR);
        text.host_to_data(label.c_str(), HOST_TEXT, static_cast<int>(label.size()));
        fldl_val_t list(3, 1);
        EXPECT_EQ(list.fv_add_val(0, key, 0), ST_OK);
        EXPECT_EQ(list.fv_add_val(1, &text, 0), ST_OK);
        EXPECT_EQ(table->tpl_insert(&list, nullptr, tid), ST_OK);
    }
    // The two rows of key 10 are neither adjacent nor in last place, so a sort or an index has to
    // move them, and the labels a1 and a2 show whether their order was kept.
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
    // Temporary tables are numbered from SM_FIRST_TEMP_ID, which keeps them apart from the ids of
    // catalog tables and classes.
    EXPECT_GE(id_.value(), SM_FIRST_TEMP_ID);
    tid_hdl_t first = insert(30, "c");
    tid_hdl_t second = insert(10, "a");
    // Part 0 is the table and part 1 the row number, counted from 0 in the order of insertion.
    EXPECT_TRUE(first.equal(tid_hdl_t(id_.value(), 0, 0, 0)));
    EXPECT_TRUE(second.equal(tid_hdl_t(id_.value(), 1, 0, 0)));
    EXPECT_EQ(scan(), (rows{"30|c", "10|a"}));

    // The list decides which columns are fetched. str(0) is the first value of the list, here
    // column 1, and not column 0 of the table.
    row_t row{{1, DT_VARCHAR}};
    ASSERT_EQ(table_->tpl_fetch(&second, 0, row.list()), ST_OK);
    EXPECT_EQ(row.str(0), "a");
    // A row number past the last row and the id of a different table get the same answer as the
    // end of a scan.
    tid_hdl_t elsewhere(id_.value(), 5, 0, 0), other_table(id_.value() + 1, 0, 0, 0);
    EXPECT_EQ(table_->tpl_fetch(&elsewhere, 0, row.list()), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_fetch(&other_table, 0, row.list()), SM_END_OF_SCAN);

    // A value for a column the table does not have refuses the insert with SM_NO_COLUMN.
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
    // Each sort below starts from the order the one before it left, not from the order of
    // insertion.
    fill_sample();
    insert(std::nan(""), "null");
    ASSERT_EQ(sort({{0, 0}}), ST_OK);
    EXPECT_EQ(scan(), (rows{"NULL|null", "10|a1", "10|a2", "20|b", "30|c", "40|d"}));
    // The NULL row moves to the end. a1 stays before a2, so descending is not the ascending result
    // read backwards.
    ASSERT_EQ(sort({{0, 1}}), ST_OK); // descending; equal keys keep their order
    EXPECT_EQ(scan(), (rows{"40|d", "30|c", "20|b", "10|a1", "10|a2", "NULL|null"}));
    // Within key 10 the second key decides, descending by text, so a2 now leads a1.
    ASSERT_EQ(sort({{0, 0}, {1, 1}}), ST_OK);
    EXPECT_EQ(scan(), (rows{"NULL|null", "10|a2", "10|a1", "20|b", "30|c", "40|d"}));
    // Column 9 does not exist, so the sort answers SM_NO_COLUMN.
    keydesc_t bad(1, 'B', 1, 3);
    bad.kd_add_key(9, 4, 0, DT_INTEGER, 0);
    EXPECT_EQ(table_->tpl_sort(&bad, nullptr), SM_NO_COLUMN);
}

// Sorts by one column of doubles, with values that compare equal (0 and -0), and with the
// infinities, which are no order and sort by the values' own comparison.
TEST_F(TempTables, SortsOfDoubles) {
    rssid_t id;
    tpl_hdl_t *table = float_table("TEMPAAAAAB", &id);
    ASSERT_NE(table, nullptr);
    // Here a NULL key is listed as a value that was given no number, unlike in insert(), which
    // leaves the column out.
    auto add = [&](double key, const char *text, bool null = false) {
        row_t row;
        tv_t &v = row.add(0, DT_FLOAT);
        if (!null)
            v.host_to_data(&key, HOST_FLOAT, 8);
        row.add_text(1, text);
        EXPECT_EQ(table->tpl_insert(row.list(), nullptr, nullptr), ST_OK);
    };
    auto sorted = [&](int descending) {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(0, 8, 0, DT_FLOAT, descending);
        EXPECT_EQ(table->tpl_sort(&desc, nullptr), ST_OK);
        row_t row{{1, DT_VARCHAR}};
        return scan_all(id.value(), row);
    };
    add(2.5, "a");
    // -0 goes in before 0 and compares equal to it. z1 therefore has to stay before z2 in both
    // directions.
    add(-0.0, "z1");
    add(-7.25, "m");
    add(0, "null", true);
    add(0.0, "z2");
    add(1e300, "big");
    add(-1e-300, "tiny");
    EXPECT_EQ(sorted(0), (rows{"null", "m", "tiny", "z1", "z2", "a", "big"}));
    EXPECT_EQ(sorted(1), (rows{"big", "a", "z1", "z2", "tiny", "m", "null"}));
    // With the infinities in the table the second half checks the ends of the ascending order:
    // NULL, then -inf, and inf last.
    add(INFINITY, "inf");
    add(-INFINITY, "-inf");
    const rows up = sorted(0);
    EXPECT_EQ(up.front(), "null");
    EXPECT_EQ(up[1], "-inf");
    EXPECT_EQ(up.back(), "inf");
    delete table;
}

// Many rows of number keys sort as a stable sort of their values does, NULLs first (last when
// descending), as doubles and (the whole ones) as integers: whole numbers of a narrow range with
// repeats, NULLs, -0 and 0 among them (integers of such a range are counted into one slot per
// value), in order and in reverse; fractions spread over a wide range, whose words differ in
// most bytes; whole numbers of a wide range in order, and in order but for the last one.
TEST_F(TempTables, LargeSortsOfNumbersAreStable) {
    const int ROWS = 3000;
    // The first generator repeats after 997 rows, because 13 and 997 have no common factor, and
    // stays within 20000 to 20996. The third gives runs of up to three equal keys already in order
    // behind five NULLs, and the fourth the same kind of runs in reverse with the NULLs at the
    // end. The last is in order but for its final row, the smallest of the lot.
    const std::vector<std::function<std::optional<double>(int)>> keys = {
        [](int i) { return i % 10 == 0 ? std::nullopt : std::optional<double>(20000 + (13 * i) % 997); },
        [](int i) { return i % 7 == 0 ? std::nullopt : std::optional<double>(i % 5 == 0 ? -0.0 : i % 11 - 5); },
        [](int i) { return i < 5 ? std::nullopt : std::optional<double>(i / 3 - 100); },
        [](int i) { return i >= ROWS - 5 ? std::nullopt : std::optional<double>((ROWS - i) / 3); },
        [](int i) { return i % 7 == 0 ? std::nullopt : std::optional<double>((i * 7919 % 1009) * 1.37e5 - 6.1e7); },
        [](int i) { return i < 5 ? std::nullopt : std::optional<double>(i * 1000.0 - 5e5); },
        [](int i) { return std::optional<double>(i == ROWS - 1 ? -1e9 : i * 1000.0); },
    };
    auto integers = [&](const std::function<std::optional<double>(int)> &key) {
        // A key set is run as integers when its numbers are whole and at most 2e9 in size, which
        // is below the 32-bit limit of 2147483647 that integer_value() needs. NULLs do not count
        // against it.
        for (int i = 0; i < ROWS; ++i)
            if (std::optional<double> v = key(i); v && (*v != std::trunc(*v) || std::fabs(*v) > 2e9))
                return false;
        return true;
    };
    int n = 0;
    for (const auto &key : keys)
        for (dtype_id type : {DT_FLOAT, DT_INTEGER})
            for (int descending : {0, 1}) {
                if (type == DT_INTEGER && !integers(key))
                    continue;
                SCOPED_TRACE("keys " + std::to_string(&key - keys.data()) + (type == DT_INTEGER ? " as integers" : "") +
                             (descending ? ", descending" : ""));
                char name[] = "TEMPAAAAS0";
                // Both letters come from the same n, which is raised after its second use: n = 27
                // gives "BB" at the end of the name. Seven key sets, two types and two directions
                // make at most 28 names, well within two letters.
                name[8] = static_cast<char>('A' + n / 26);
                name[9] = static_cast<char>('A' + n++ % 26);
                rssid_t id;
                tpl_hdl_t *table = number_table(name, &id, type);
                ASSERT_NE(table, nullptr);
                std::vector<std::pair<std::optional<double>, std::string>> want;
                for (int i = 0; i < ROWS; ++i) {
                    std::unique_ptr<data_t> v = type == DT_INTEGER ? integer_value(key(i)) : float_value(key(i));
                    insert_labelled(table, v.get(), std::to_string(i), nullptr);
                    // want starts in insertion order, like the table, so a stable sort of it is
                    // the exact answer, ties included.
                    want.emplace_back(key(i), std::to_string(i));
                }
                std::stable_sort(want.begin(), want.end(), [&](const auto &a, const auto &b) {
                    // Two NULLs compare as equal in both directions, which the comparison must
                    // keep to be a valid order. A NULL alone is smaller than a number, so it goes
                    // first ascending and last descending.
                    if (!a.first || !b.first)
                        return descending ? a.first && !b.first : !a.first && b.first;
                    return descending ? *a.first > *b.first : *a.first < *b.first;
                });
                keydesc_t desc(4, 'B', 1, 3);
                desc.kd_add_key(0, type == DT_FLOAT ? 8 : 4, 0, type, descending);
                ASSERT_EQ(table->tpl_sort(&desc, nullptr), ST_OK);
                // The label is the insertion number and identifies the row, so comparing labels
                // checks the order of equal keys as well, which the keys themselves could not
                // show.
                row_t row{{1, DT_VARCHAR}};
                rows expected;
                for (const auto &w : want)
                    expected.push_back(w.second);
                EXPECT_EQ(scan_all(id.value(), row), expected);
                delete table;
            }
}

// A row id names the row and not its place in the scan. c is inserted as row 0 and comes second
// after the sort, and its old id still fetches it.
TEST_F(TempTables, RowIdsSurviveASort) {
    tid_hdl_t c = insert(30, "c");
    insert(10, "a");
    ASSERT_EQ(sort({{0, 0}}), ST_OK);
    row_t row{{1, DT_VARCHAR}};
    ASSERT_EQ(table_->tpl_fetch(&c, 0, row.list()), ST_OK);
    EXPECT_EQ(row.str(0), "c");
}

TEST_F(TempTables, DeletingEveryRowUnderAnOpenScanThenRefilling) {
    fill_sample();
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, id_, 0, &scan), ST_OK);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid;
    int deleted = 0;
    // The row the scan stands on is deleted before the next fetch. The scan has to find the
    // following row all the same, without skipping one, so that five deletions are counted.
    while (scan->tpl_scan_fetch(row.list(), &tid) == ST_OK) {
        ASSERT_EQ(table_->tpl_delete(&tid), ST_OK);
        ++deleted;
    }
    delete scan;
    EXPECT_EQ(deleted, 5);
    // this-> is needed because the local scan handle hides the helper of the same name.
    EXPECT_TRUE(this->scan().empty());
    // Once the row is gone, a delete and a fetch by its id answer SM_END_OF_SCAN.
    EXPECT_EQ(table_->tpl_delete(&tid), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_fetch(&tid, 0, row.list()), SM_END_OF_SCAN);
    // The emptied table takes new rows, and the old ones do not come back.
    insert(5, "again");
    EXPECT_EQ(this->scan(), (rows{"5|again"}));
}

// The change lists column 1 alone, so the key of 1 has to stay as it was.
TEST_F(TempTables, UpdatesReplaceTheListedColumns) {
    tid_hdl_t tid = insert(1, "old");
    row_t change;
    change.add_text(1, "new");
    ASSERT_EQ(table_->tpl_update(&tid, change.list()), ST_OK);
    EXPECT_EQ(scan(), (rows{"1|new"}));
}

// Kind 1 leaves out the key it is given and kind 2 keeps it: for 20 they start at 30 and at 20.
// With an absent key such as 25 the two agree, and so do 3 and 4. Kinds 6 and 7 receive a key as
// well and do not use it.
TEST_F(TempTables, BTreeIndexSearchKinds) {
    fill_sample();
    std::int16_t ix = index('B', {{0, 0}});
    EXPECT_EQ(ix, 1);
    struct {
        int kind;
        double key;
        rows expected;
    } cases[] = {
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

    // Starts as a non-null pointer that must not be used, to show that a refused kind sets it to
    // null. Here kind 5 gives ST_NOTIMPL, whereas on the catalog indexes it gives a scan.
    ix_scanhdl_t *scan = reinterpret_cast<ix_scanhdl_t *>(1);
    row_t key;
    key.add_int(0, 1);
    EXPECT_EQ(rss->ix_scanhdl_ctor(0, id_, ix, 5, 1, key.list(), 0, 0, 0, &scan), ST_NOTIMPL);
    EXPECT_EQ(scan, nullptr);
    EXPECT_EQ(rss->ix_scanhdl_ctor(0, id_, 9, 0, 1, key.list(), 0, 0, 0, &scan), SM_NO_INDEX);
}

// Index probes on one column of numbers (kept as doubles when the index is built), against the
// values' own comparison: integer and floating keys and probes, duplicates, NULLs, absent keys and
// the bounds, with the index following inserts, deletes and updates, and once a key that is no
// such number (a BIGINT) leaves the index to the values' comparison.
TEST_F(TempTables, NumberIndexProbesAgreeWithTheValuesComparison) {
    // One description serves for stored keys and for probes. The number is held as a double and
    // converted to the type when the value is made, and null overrides it.
    struct key_t {
        dtype_id type;
        double number;
        bool null;
    };
    using value_ptr = std::unique_ptr<data_t>;
    auto value_of = [](const key_t &k) {
        value_ptr v(data_get_obj(k.type, 8 << 8, 1));
        EXPECT_NE(v, nullptr);
        if (k.null) {
            v->set_null();
        } else if (k.type == DT_FLOAT) {
            EXPECT_EQ(v->host_to_data(&k.number, HOST_FLOAT, 8), ST_OK);
        } else if (k.type == DT_REAL) {
            float f = static_cast<float>(k.number);
            EXPECT_EQ(v->host_to_data(&f, HOST_REAL, 4), ST_OK);
        } else if (k.type == DT_BIGINT) {
            std::int64_t n = static_cast<std::int64_t>(k.number);
            EXPECT_EQ(v->host_to_data(&n, HOST_BIGINT, 8), ST_OK);
        } else {
            std::int32_t n = static_cast<std::int32_t>(k.number);
            EXPECT_EQ(v->host_to_data(&n, HOST_INTEGER, 4), ST_OK);
        }
        return v;
    };
    rssid_t id;
    tpl_hdl_t *table = float_table("TEMPAAAAAC", &id);
    ASSERT_NE(table, nullptr);

    // The live rows by row number: the key and the label.
    std::vector<std::pair<value_ptr, std::string>> held;
    std::vector<tid_hdl_t> tids;
    auto add = [&](const key_t &k) {
        value_ptr v = value_of(k);
        std::string label = "r" + std::to_string(held.size());
        insert_labelled(table, v.get(), label, &tids.emplace_back());
        held.emplace_back(std::move(v), label);
    };
    // Reduces the comparison to -1, 0 or 1, with NULL equal to NULL and before any number.
    // expected() relies on the exact sign when it turns the result round for a descending index.
    auto order = [](const data_t *a, const data_t *b) {
        if (a->is_null() || b->is_null())
            return a->is_null() == b->is_null() ? 0 : a->is_null() ? -1 : 1;
        int c = a->compare(*b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    };
    // What the index should deliver: the rows in key order (ties by row number) that the kind takes.
    auto expected = [&](bool descending, int kind, const data_t *probe) {
        // Works out the answer without the index: it collects the live rows, sorts them stably so
        // that equal keys stay in row number order, and keeps those on the wanted side of the
        // probe.
        std::vector<std::size_t> at;
        for (std::size_t i = 0; i < held.size(); ++i)
            if (held[i].first)
                at.push_back(i);
        std::stable_sort(at.begin(), at.end(), [&](std::size_t a, std::size_t b) {
            int c = order(held[a].first.get(), held[b].first.get());
            return descending ? c > 0 : c < 0;
        });
        rows found;
        for (std::size_t i : at) {
            int c = order(held[i].first.get(), probe);
            // The kinds speak of index order, so a descending index reverses the sign. For probe 3
            // the key 2.5 compares as -1, becomes 1, and is then a row after the probe that kind 1
            // takes.
            c = descending ? -c : c;
            if ((kind == 0 && c == 0) || (kind == 1 && c > 0) || (kind == 2 && c >= 0) || (kind == 3 && c <= 0) ||
                (kind == 4 && c < 0))
                found.push_back(held[i].second);
        }
        return found;
    };
    // The same key list goes to the constructor and to each fetch. It points to the probe, so both
    // have to outlive the scan.
    auto probed = [&](std::int16_t ix, int kind, data_t *probe) {
        fldl_val_t key(2, 1);
        EXPECT_EQ(key.fv_add_val(0, probe, 0), ST_OK);
        ix_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss->ix_scanhdl_ctor(0, id, ix, kind, 1, &key, 0, 0, 0, &scan), ST_OK);
        rows found;
        if (!scan)
            return found;
        row_t row{{1, DT_VARCHAR}};
        tid_hdl_t tid;
        while (scan->ix_scan_fetch(kind, &key, row.list(), &tid) == ST_OK)
            found.push_back(row.str(0));
        delete scan;
        return found;
    };
    const key_t probes[] = {
        {DT_INTEGER, 3, false},    {DT_FLOAT, 3, false},     {DT_REAL, 3, false},   // duplicates
        {DT_FLOAT, 2.5, false},    {DT_FLOAT, 2.75, false},  {DT_REAL, 2.5, false}, // 2.75: absent
        {DT_INTEGER, 4, false},    {DT_FLOAT, -0.0, false},  {DT_SMALLINT, 0, false},
        {DT_INTEGER, -100, false}, {DT_FLOAT, 1e300, false}, // below and above every key
        {DT_INTEGER, -5, false},   {DT_FLOAT, 7.5, false},   // the smallest and largest keys
        {DT_FLOAT, 0, true},       {DT_BIGINT, 3, false},
    };
    std::int16_t indexes[2] = {-1, -1};
    auto check = [&](const char *when) {
        // Two indexes, 15 probes and 5 kinds make 150 scans at each stage, with a new probe value
        // for each scan.
        for (int descending = 0; descending < 2; ++descending)
            for (const key_t &p : probes)
                for (int kind : {0, 1, 2, 3, 4}) {
                    value_ptr probe = value_of(p);
                    EXPECT_EQ(probed(indexes[descending], kind, probe.get()), expected(descending, kind, probe.get()))
                        << when << ": descending " << descending << " kind " << kind << " probe type " << p.type << " "
                        << p.number << (p.null ? " NULL" : "");
                }
    };
    // These become rows r0 to r8, with equal numbers held in different types: 3 as INTEGER and
    // FLOAT, 2.5 as FLOAT and REAL, and both zeros. They are inserted first, so create_index has
    // to read a filled table.
    for (key_t k : {key_t{DT_INTEGER, 3, false},
                    {DT_FLOAT, 2.5, false},
                    {DT_FLOAT, 0, true},
                    {DT_FLOAT, 3, false},
                    {DT_INTEGER, -5, false},
                    {DT_REAL, 2.5, false},
                    {DT_FLOAT, -0.0, false},
                    {DT_INTEGER, 0, false},
                    {DT_FLOAT, 7.5, false}})
        add(k);
    for (int descending = 0; descending < 2; ++descending) {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(0, 8, 0, DT_FLOAT, descending);
        ASSERT_EQ(rss->create_index(rssid_t(0), id, &desc, nullptr, &indexes[descending]), ST_OK);
    }
    check("built");

    idx_hdl_t *handles[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(rss->idx_hdl_ctor(0, id, indexes[i], 0, &handles[i]), ST_OK);
    // The rows are inserted into the table and then offered to the indexes by hand too. A row must
    // still come back once from a scan.
    for (key_t k : {key_t{DT_INTEGER, 3, false}, {DT_FLOAT, 0, true}, {DT_SMALLINT, 4, false}}) {
        add(k);
        for (idx_hdl_t *h : handles)
            EXPECT_EQ(h->ix_insert(nullptr, &tids.back()), ST_OK);
    }
    // Row 1 is the FLOAT 2.5, so the equal REAL key of row 5 has to remain.
    ASSERT_EQ(table->tpl_delete(&tids[1]), ST_OK);
    held[1].first.reset();
    key_t changed{DT_REAL, 3, false};
    value_ptr v = value_of(changed);
    fldl_val_t change(2, 1);
    ASSERT_EQ(change.fv_add_val(0, v.get(), 0), ST_OK);
    // Row 7 changes from 0 to 3. Equal keys come in row number order, so it belongs after rows 0
    // and 3 and before row 9, which was added earlier than this change.
    ASSERT_EQ(table->tpl_update(&tids[7], &change), ST_OK);
    // Moving the pointer leaves the value itself where it is, so the change list still points to a
    // live object.
    held[7].first = std::move(v);
    check("maintained");

    // This row is not passed to ix_insert: the table's own insert has to bring it into both
    // indexes, along with the change in how they compare.
    add({DT_BIGINT, 3, false});
    check("with a BIGINT key");
    for (idx_hdl_t *h : handles)
        delete h;
    delete table;
}

TEST_F(TempTables, DescendingAndTwoColumnKeys) {
    fill_sample();
    // In a descending index, after means smaller: kind 1 with key 20 gives the two rows of 10.
    std::int16_t down = index('B', {{0, 1}});
    EXPECT_EQ(search(down, 6, {}), (rows{"40|d", "30|c", "20|b", "10|a1", "10|a2"}));
    EXPECT_EQ(search(down, 1, {20}), (rows{"10|a1", "10|a2"})); // after the key in index order
    // The second column is descending text, so a2 leads a1. One key value is given for two key
    // columns, and then just the leading column is compared.
    std::int16_t pair = index('B', {{0, 0}, {1, 1}});
    EXPECT_NE(pair, down);
    EXPECT_EQ(search(pair, 0, {10}), (rows{"10|a2", "10|a1"})); // the leading column only
    EXPECT_EQ(search(pair, 7, {}), (rows{"40|d"}));
}

TEST_F(TempTables, HashIndexesFindEqualKeysAndFollowChanges) {
    fill_sample();
    std::int16_t ix = index('H', {{0, 0}});
    EXPECT_EQ(search(ix, 0, {20}), (rows{"20|b"}));
    // The table's own insert, update and delete keep the index current. After the update the row
    // is found under 40 and, being the later row, comes behind d.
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
    // Row 2 is the third insert of fill_sample(), the row with key 20 and text b.
    tid_hdl_t b(id_.value(), 2, 0, 0);
    // Takes the row out of the index and leaves it in the table. That is why it can be put back
    // below by its row id, with no key list.
    ASSERT_EQ(handle->ix_delete(nullptr, &b), ST_OK);
    EXPECT_EQ(search(ix, 0, {20}), rows{});
    ASSERT_EQ(handle->ix_append(nullptr, &b), ST_OK);
    ASSERT_EQ(handle->ix_insert(nullptr, &b), ST_OK); // already there: once
    EXPECT_EQ(search(ix, 0, {20}), (rows{"20|b"}));
    double figure;
    EXPECT_EQ(handle->ix_getcostinfo(0, &figure), ST_NOTIMPL);
    delete handle;

    // The id of a dropped index is refused with SM_NO_INDEX by a second drop and by the handle
    // constructor.
    ASSERT_EQ(rss->drop_index(rssid_t(0), id_, ix), ST_OK);
    EXPECT_EQ(rss->drop_index(rssid_t(0), id_, ix), SM_NO_INDEX);
    EXPECT_EQ(rss->idx_hdl_ctor(0, id_, ix, 0, &handle), SM_NO_INDEX);
}

// The open handle outlives its table and answers SM_NO_TABLE to an insert, so TearDown can still
// delete it.
TEST_F(TempTables, DroppedTablesAreGoneForTheirHandlesToo) {
    insert(1, "x");
    ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid;
    EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), SM_NO_TABLE);
    // Opening a handle on a dropped id is no error: the status is ST_OK and the handle null. The
    // pointer starts as non-null to show that it is written.
    tpl_hdl_t *again = reinterpret_cast<tpl_hdl_t *>(1);
    EXPECT_EQ(rss->tpl_hdl_ctor(0, id_, &again), ST_OK);
    EXPECT_EQ(again, nullptr);
    EXPECT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_NOTIMPL); // no longer a table of the store
}

// The tables belong to the manager's temporary store and not to the storage handle that made them,
// so a second handle can scan them and its deletion does not remove them.
TEST_F(TempTables, TheManagerKeepsTablesUntilItShutsDown) {
    rssid_t second;
    ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 5, &columns_, "TEMPBBBBBB", 0, &second, nullptr, nullptr, 0), ST_OK);
    EXPECT_NE(second, id_);
    // The fixture's own table and the one just added.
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
    // Shutting down empties the store while table_ is still open. From then on a fetch through it
    // answers SM_END_OF_SCAN and an insert SM_NO_TABLE.
    ASSERT_EQ(manager->sm_shutdown(), ST_OK);
    EXPECT_EQ(manager->sm_temp_store()->count(), 0);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid(id_.value(), 0, 0, 0);
    EXPECT_EQ(table_->tpl_fetch(&tid, 0, row.list()), SM_END_OF_SCAN);
    EXPECT_EQ(table_->tpl_insert(row.list(), nullptr, &tid), SM_NO_TABLE);
}

TEST_F(TempTables, PermanentTablesAndTablesWithoutAManagerAreRefused) {
    rssid_t id;
    // Kind 0 asks for a permanent table, which is refused with a trace that carries the table's
    // name.
    EXPECT_EQ(rss->tpl_add_table(rssid_t(0), 20, 0, &columns_, "parts", 0, &id, nullptr, nullptr, 0), ST_NOTIMPL);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "tpl_add_table: permanent table parts not yet implemented"),
              traces.end());
    // Without a manager there is no store for temporary tables, so even kind 1 is refused.
    rss_hdl_t *lone = nullptr;
    ASSERT_EQ(rss_hdl_ctor(nullptr, 0, &lone), ST_OK);
    EXPECT_EQ(lone->tpl_add_table(rssid_t(0), 0, 1, &columns_, "TEMPCCCCCC", 0, &id, nullptr, nullptr, 0), ST_NOTIMPL);
    EXPECT_NE(std::find(traces.begin(), traces.end(), "tpl_add_table: temporary table TEMPCCCCCC not yet implemented"),
              traces.end());
    delete lone;
    // The calls from here on name a class or a catalog table, which are not tables of the
    // temporary store. Altering, dropping and indexing them are refused with ST_NOTIMPL.
    EXPECT_EQ(rss->tpl_alter_table(rssid_t(0), rssid_t(100), 2, 3, "pipe", nullptr), ST_NOTIMPL);
    EXPECT_EQ(rss->tpl_drop_table(rssid_t(0), rssid_t(100)), ST_NOTIMPL);
    keydesc_t keys(1, 'B', 1, 3);
    keys.kd_add_key(1, 4, 0, DT_INTEGER, 0);
    std::int16_t ix = -1;
    EXPECT_EQ(rss->create_index(rssid_t(0), rssid_t(100), &keys, nullptr, &ix), ST_NOTIMPL);
    EXPECT_EQ(rss->drop_index(rssid_t(0), rssid_t(1), 0), ST_NOTIMPL);
}

// One scan positioned again probe after probe, partly read or not, answers as a new scan of the
// same arguments, on a key column of numbers and on values compared as values, ascending and
// descending: many matches, none, NULL and absent keys, every kind, a row added meanwhile. It
// refuses another table or index, a kind no index takes, and a dropped table.
TEST_F(TempTables, ScansPositionedAgainAnswerAsNewScans) {
    using value_ptr = std::unique_ptr<data_t>;
    using key_t = std::optional<double>; // nullopt: NULL
    rssid_t fid;
    tpl_hdl_t *floats = float_table("TEMPAAAAAD", &fid);
    ASSERT_NE(floats, nullptr);
    // Puts the same key and label into both tables, so one list of probes and answers serves for
    // the two ways of comparing. NAN stands for NULL in the fixture's insert().
    auto add = [&](key_t key, const char *label) {
        insert(key ? *key : NAN, label);
        value_ptr v = float_value(key);
        tid_hdl_t tid;
        insert_labelled(floats, v.get(), label, &tid);
    };
    for (auto [key, label] : std::initializer_list<std::pair<key_t, const char *>>{
             {30, "c"}, {10, "a1"}, {20, "b"}, {std::nullopt, "n"}, {10, "a2"}, {40, "d"}, {10, "a3"}})
        add(key, label);
    // Probe keys: test values on the table of test values, engine integers on the FLOAT table.
    auto test_key = [](key_t key) -> value_ptr {
        auto v = std::make_unique<tv_t>(DT_INTEGER);
        std::int32_t n = key ? static_cast<std::int32_t>(*key) : 0;
        v->host_to_data(&n, HOST_INTEGER, 4);
        if (!key)
            v->set_null();
        return v;
    };
    auto engine_key = [](key_t key) -> value_ptr {
        value_ptr v(data_get_obj(DT_INTEGER, 4 << 8, 1));
        std::int32_t n = key ? static_cast<std::int32_t>(*key) : 0;
        EXPECT_EQ(v->host_to_data(&n, HOST_INTEGER, 4), ST_OK);
        if (!key)
            v->set_null();
        return v;
    };
    // Reads at most the given number of rows. The size is tested before the fetch, so a limit of 2
    // leaves the scan just behind its second row.
    auto read = [](ix_scanhdl_t *scan, int kind, fldl_val_t *keys, std::size_t most) {
        rows found;
        row_t row{{1, DT_VARCHAR}};
        tid_hdl_t tid;
        while (found.size() < most && scan->ix_scan_fetch(kind, keys, row.list(), &tid) == ST_OK)
            found.push_back(row.str(0));
        return found;
    };
    // The expected labels are for an ascending index. On a descending one the kept scan is
    // compared with a new scan and not with this list.
    struct probe_t {
        int kind;
        key_t key;
        rows ascending;
    };
    // The order matters, since each probe moves the scan on from where the one before left it:
    // from matches to none, to NULL, to a key used before, and between equality and range kinds.
    const probe_t probes[] = {
        {0, 10, {"a1", "a2", "a3"}},
        {0, 15, {}},
        {0, 40, {"d"}},
        {0, std::nullopt, {"n"}},
        {0, 10, {"a1", "a2", "a3"}},
        {1, 20, {"c", "d"}},
        {2, 25, {"c", "d"}},
        {3, 20, {"n", "a1", "a2", "a3", "b"}},
        {4, 10, {"n"}},
        {6, 0, {"n", "a1", "a2", "a3", "b", "c", "d"}},
        {7, 0, {"d"}},
        {0, 5, {}},
        {0, 30, {"c"}},
        {2, 50, {}},
    };
    auto float_index = [&](char method, int descending) {
        keydesc_t desc(4, method, 1, 3);
        desc.kd_add_key(0, 8, 0, DT_FLOAT, descending);
        std::int16_t ix = -1;
        EXPECT_EQ(rss->create_index(rssid_t(0), fid, &desc, nullptr, &ix), ST_OK);
        return ix;
    };
    // The descending index of each table uses method 'H' and is run with the same kinds, so range
    // searches and the last entry have to work on it as well as equality.
    const std::int16_t up = index('B', {{0, 0}}), down = index('H', {{0, 1}});
    const std::int16_t fup = float_index('B', 0), fdown = float_index('H', 1);
    // For each probe a new scan is read in full and deleted to give the reference, then the kept
    // scan is positioned on the same arguments and has to deliver the same rows. The first probe
    // creates the kept scan and the later ones reuse it.
    auto run = [&](rssid_t id, std::int16_t asc, std::int16_t dsc, auto key_of, const char *what) {
        for (std::int16_t ix : {asc, dsc}) {
            ix_scanhdl_t *kept = nullptr;
            int step = 0;
            for (const probe_t &p : probes) {
                value_ptr key = key_of(p.key);
                fldl_val_t keys(2, 1);
                ASSERT_EQ(keys.fv_add_val(0, key.get(), 0), ST_OK);
                ix_scanhdl_t *fresh = nullptr;
                ASSERT_EQ(rss->ix_scanhdl_ctor(0, id, ix, p.kind, 1, &keys, 0, 0, 0, &fresh), ST_OK);
                ASSERT_NE(fresh, nullptr);
                const rows expected = read(fresh, p.kind, &keys, 100);
                delete fresh;
                if (ix == asc) {
                    EXPECT_EQ(expected, p.ascending) << what << " kind " << p.kind;
                }
                if (!kept) {
                    ASSERT_EQ(rss->ix_scanhdl_ctor(0, id, ix, p.kind, 1, &keys, 0, 0, 0, &kept), ST_OK);
                } else {
                    ASSERT_TRUE(kept->ix_scan_reposition(id, ix, p.kind, 1, &keys)) << what;
                }
                EXPECT_EQ(read(kept, p.kind, &keys, 100), expected)
                    << what << " index " << ix << " kind " << p.kind << " probe " << step;
                // After the probes 3, 6, 9 and 12 the scan is set to the whole index and two of
                // its seven rows are read. The next positioning then has to discard the unread
                // rest.
                if (++step % 3 == 0) { // leaves the next probe a scan read part of the way
                    ASSERT_TRUE(kept->ix_scan_reposition(id, ix, 6, 1, &keys));
                    EXPECT_EQ(read(kept, 6, &keys, 2).size(), 2u);
                }
            }
            // The key lists of the loop are gone by now, so the refusals get a list of their own.
            value_ptr key = key_of(10);
            fldl_val_t keys(2, 1);
            ASSERT_EQ(keys.fv_add_val(0, key.get(), 0), ST_OK);
            // The three refusals change one argument at a time: the index, then the table, then
            // the kind. A caller that gets false has to open a new scan.
            EXPECT_FALSE(kept->ix_scan_reposition(id, ix == asc ? dsc : asc, 0, 1, &keys)) << what;
            EXPECT_FALSE(kept->ix_scan_reposition(id == id_ ? fid : id_, ix, 0, 1, &keys)) << what;
            EXPECT_FALSE(kept->ix_scan_reposition(id, ix, 5, 1, &keys)) << what;
            delete kept;
        }
    };
    run(id_, up, down, test_key, "values");
    run(fid, fup, fdown, engine_key, "numbers");

    // Rows added under a kept scan are found by its next positioning; a dropped table refuses it.
    std::vector<ix_scanhdl_t *> kept;
    // The scans below outlive the loop that opens them, and their key lists hold plain pointers.
    // Both are owned through pointers, so growing the vectors does not move the objects.
    std::vector<value_ptr> held;
    std::vector<std::unique_ptr<fldl_val_t>> keys;
    const std::pair<rssid_t, std::int16_t> scans[] = {{id_, up}, {id_, down}, {fid, fup}, {fid, fdown}};
    for (std::size_t i = 0; i < 4; ++i) {
        held.push_back(scans[i].first == id_ ? test_key(15) : engine_key(15));
        keys.push_back(std::make_unique<fldl_val_t>(2, 1));
        ASSERT_EQ(keys[i]->fv_add_val(0, held.back().get(), 0), ST_OK);
        // The scans are opened on the whole index and not read, while 15 is still an absent key.
        ASSERT_EQ(rss->ix_scanhdl_ctor(0, scans[i].first, scans[i].second, 6, 1, keys[i].get(), 0, 0, 0,
                                       &kept.emplace_back()),
                  ST_OK);
    }
    add(15, "e");
    for (std::size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(kept[i]->ix_scan_reposition(scans[i].first, scans[i].second, 0, 1, keys[i].get()));
        EXPECT_EQ(read(kept[i], 0, keys[i].get(), 100), rows{"e"}) << i;
        // Leaves the scans with unread rows before their tables are dropped. The reads further
        // down then show that they deliver nothing more, not even rows they had in view.
        ASSERT_TRUE(kept[i]->ix_scan_reposition(scans[i].first, scans[i].second, 6, 1, keys[i].get()));
    }
    ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
    ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), fid), ST_OK);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_FALSE(kept[i]->ix_scan_reposition(scans[i].first, scans[i].second, 6, 1, keys[i].get())) << i;
        EXPECT_EQ(read(kept[i], 6, keys[i].get(), 100), rows{}) << i;
        delete kept[i];
    }
    delete floats;
}

// Equality probes of a key column of numbers, by binary search while the index is new and by
// the runs of equal keys once it has served a few: keys that share a slot of the runs' table
// (multiples of a power of two, whole and fractional keys, negative ones, -0, NULL),
// duplicates, absent keys, and rows inserted and deleted between probes.
TEST_F(TempTables, EqualKeyProbesOfNumbersThatShareSlots) {
    using value_ptr = std::unique_ptr<data_t>;
    auto number = float_value;
    rssid_t id;
    tpl_hdl_t *table = float_table("TEMPAAAAAE", &id);
    ASSERT_NE(table, nullptr);
    // The address of tid is handed to the insert, which fills it in. live turns false when the row
    // is deleted, and the entry stays so that the labels keep matching the row numbers.
    struct row_of_t {
        std::optional<double> key;
        std::string label;
        tid_hdl_t tid;
        bool live = true;
    };
    std::vector<row_of_t> held;
    auto add = [&](std::optional<double> key) {
        value_ptr v = number(key);
        held.push_back({key, "r" + std::to_string(held.size()), {}});
        insert_labelled(table, v.get(), held.back().label, &held.back().tid);
    };
    auto equal = [](std::optional<double> a, std::optional<double> b) { return a && b ? *a == *b : !a && !b; };
    // Takes the rows in insertion order. That serves for both directions, because an equality
    // probe returns rows of one key, and those come in row number order whichever way the index
    // runs.
    auto expected = [&](std::optional<double> probe) {
        rows found;
        for (const row_of_t &r : held)
            if (r.live && equal(r.key, probe))
                found.push_back(r.label);
        return found;
    };
    // Opens a new scan for each probe. The index is what has to carry its state from one probe to
    // the next, not the scan.
    auto probed = [&](std::int16_t ix, std::optional<double> probe) {
        value_ptr v = number(probe);
        fldl_val_t key(2, 1);
        EXPECT_EQ(key.fv_add_val(0, v.get(), 0), ST_OK);
        ix_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss->ix_scanhdl_ctor(0, id, ix, 0, 1, &key, 0, 0, 0, &scan), ST_OK);
        rows found;
        if (!scan)
            return found;
        row_t row{{1, DT_VARCHAR}};
        tid_hdl_t tid;
        while (scan->ix_scan_fetch(0, &key, row.list(), &tid) == ST_OK)
            found.push_back(row.str(0));
        delete scan;
        return found;
    };
    // Some numbers occur both here and among the multiples of 1024 added below: 0 is rows 0, 13
    // (as -0) and 17, and 65536 is rows 7 and 81. The probe for 0 has to return the three
    // together.
    std::vector<std::optional<double>> keys = {
        0, 16, 32, 48, 64, -16, 16, 65536, 131072, 0x1p40, 0x1p40 + 16, 0.5, 16.5, -0.0, std::nullopt, -65536, 32};
    for (int i = 0; i < 200; ++i)
        keys.push_back(1024.0 * i); // a table larger than the probes before the runs are made
    for (const auto &k : keys)
        add(k);
    std::int16_t indexes[2] = {-1, -1};
    for (int descending = 0; descending < 2; ++descending) {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(0, 8, 0, DT_FLOAT, descending);
        ASSERT_EQ(rss->create_index(rssid_t(0), id, &desc, nullptr, &indexes[descending]), ST_OK);
    }
    // Present keys are mixed with absent ones near them, such as 80, 65552 and -32. 1024 * 199 is
    // the last multiple in the table and 1024 * 200 the first beyond it. 8 is absent now and is
    // added for the second check.
    const std::vector<std::optional<double>> probes = {
        0,           16,   32,   48,   64,           -16,        65536,      131072, 0x1p40,
        0x1p40 + 16, 0.5,  16.5, -0.0, std::nullopt, -65536,     8,          80,     65552,
        0x1p40 + 32, 0.25, -32,  1024, 2048 * 99,    1024 * 199, 1024 * 200, 1e300};
    auto check = [&](const char *when) {
        for (int round = 0; round < 2; ++round) // the first round starts before the runs exist
            for (std::int16_t ix : indexes)
                for (const auto &p : probes)
                    EXPECT_EQ(probed(ix, p), expected(p)) << when << ": index " << ix << " round " << round << " probe "
                                                          << (p ? std::to_string(*p) : "NULL");
    };
    check("built");
    idx_hdl_t *handles[2] = {nullptr, nullptr};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(rss->idx_hdl_ctor(0, id, indexes[i], 0, &handles[i]), ST_OK);
    add(32);
    add(8);
    // The row ids are taken after both rows were added, because growing held would move the
    // entries and leave earlier addresses invalid.
    for (idx_hdl_t *h : handles) {
        EXPECT_EQ(h->ix_insert(nullptr, &held[held.size() - 2].tid), ST_OK);
        EXPECT_EQ(h->ix_insert(nullptr, &held.back().tid), ST_OK);
    }
    // Row 6 holds 16 as well, so the probe for 16 has to shrink to one row and not come back
    // empty.
    ASSERT_EQ(table->tpl_delete(&held[1].tid), ST_OK); // a 16
    held[1].live = false;
    check("changed");
    for (idx_hdl_t *h : handles)
        delete h;
    delete table;
}

// ---- Tables distinct on their keys ----

// A table of an INTEGER column 0 and a VARCHAR column 1, distinct on the key columns listed,
// filled with engine values (so that the table keeps them in place, not as copies).
class DistinctTables : public attached {
  protected:
    // Prepares the columns and no table: each test calls make() with the keys and kind it needs.
    void SetUp() override {
        attached::SetUp();
        attach_text(R"({ "classes": [], "objects": [] })");
        ASSERT_EQ(columns_.fl_add_fld(0, 4, DT_INTEGER, 0, 0), ST_OK);
        ASSERT_EQ(columns_.fl_add_fld(1, 20, DT_VARCHAR, 0, 0), ST_OK);
    }
    void TearDown() override {
        delete table_;
        attached::TearDown();
    }
    // An ASSERT that fails in here ends this helper and not the test that called it. table_ is
    // overwritten without being deleted, so a test that calls make() again has to deal with the
    // old handle first.
    void make(std::initializer_list<int> keys, int kind = 1 | SM_KIND_DISTINCT) {
        keydesc_t desc(4, 'B', 1, 3);
        int position = 0;
        for (int column : keys)
            desc.kd_add_key(column, 4, position++, column == 0 ? DT_INTEGER : DT_VARCHAR, 0);
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, kind, &columns_, "TEMPDDDDDD", 0, &id_, &desc, nullptr, 0), ST_OK);
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id_, &table_), ST_OK);
    }
    // A row: the number (nullopt: NULL) and the text (nullopt: NULL).
    tid_hdl_t insert(std::optional<int> number, std::optional<std::string> text) {
        // New engine values for each row, freed on return. The row id is that of the stored row,
        // which for a repeated key is an earlier one.
        std::unique_ptr<data_t> n(data_get_obj(DT_INTEGER, 4 << 8, 1)), t(data_get_obj(DT_VARCHAR, 20 << 8, 1));
        if (number)
            EXPECT_EQ(n->host_to_data(&*number, HOST_INTEGER, 4), ST_OK);
        else
            n->set_null();
        if (text)
            EXPECT_EQ(t->host_to_data(text->c_str(), HOST_TEXT, static_cast<int>(text->size())), ST_OK);
        else
            t->set_null();
        fldl_val_t list(3, 1);
        EXPECT_EQ(list.fv_add_val(0, n.get(), 0), ST_OK);
        EXPECT_EQ(list.fv_add_val(1, t.get(), 0), ST_OK);
        tid_hdl_t tid;
        EXPECT_EQ(table_->tpl_insert(&list, nullptr, &tid), ST_OK);
        return tid;
    }
    // The rows in scan order, fetched into engine values too: "number|text", NULL as "NULL".
    std::vector<std::string> scan() {
        // The two values are bound to the list once and each fetch writes over them, so a row has
        // to be turned into text before the next fetch.
        std::unique_ptr<data_t> n(data_get_obj(DT_INTEGER, 4 << 8, 1)), t(data_get_obj(DT_VARCHAR, 20 << 8, 1));
        fldl_val_t list(3, 1);
        EXPECT_EQ(list.fv_add_val(0, n.get(), 0), ST_OK);
        EXPECT_EQ(list.fv_add_val(1, t.get(), 0), ST_OK);
        tpl_scanhdl_t *scan = nullptr;
        EXPECT_EQ(rss->tpl_scanhdl_ctor(0, id_, 0, &scan), ST_OK);
        std::vector<std::string> rows;
        if (!scan)
            return rows;
        tid_hdl_t tid;
        status_t st;
        while ((st = scan->tpl_scan_fetch(&list, &tid)) == ST_OK) {
            // The casts hold because t and n were made as VARCHAR and INTEGER. text() may give a
            // null pointer for a value that is not NULL, and this is shown as an empty text.
            const auto *text = static_cast<const char_t *>(t.get());
            rows.push_back((n->is_null() ? "NULL" : std::to_string(static_cast<const integer_t *>(n.get())->value())) +
                           "|" +
                           (t->is_null()   ? "NULL"
                            : text->text() ? text->text()
                                           : ""));
        }
        EXPECT_EQ(st, SM_END_OF_SCAN);
        delete scan;
        return rows;
    }
    status_t sort_by_number() {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(0, 4, 0, DT_INTEGER, 0);
        return table_->tpl_sort(&desc, nullptr);
    }

    fld_list_t columns_{4, 3};
    rssid_t id_;
    tpl_hdl_t *table_ = nullptr;
};

using opt_row = std::pair<std::optional<int>, std::optional<std::string>>;

// Keys equal as the sort compares them: NULLs alike, texts but for trailing blanks.
TEST_F(DistinctTables, TheFirstRowOfEachKeyStays) {
    const std::optional<int> null;
    const struct {
        std::initializer_list<int> keys;
        std::vector<opt_row> in;
        rows out;
    } cases[] = {
        {{0},
         {{10, "a"}, {20, "b"}, {10, "c"}, {null, "n1"}, {null, "n2"}, {20, "d"}, {-10, "e"}},
         {"10|a", "20|b", "NULL|n1", "-10|e"}},
        {{1},
         {{1, "x"}, {2, "x  "}, {3, "X"}, {4, std::nullopt}, {5, ""}, {6, " "}, {7, std::nullopt}},
         {"1|x", "3|X", "4|NULL", "5|"}},
        {{0, 1},
         {{1, "a"}, {1, "b"}, {1, "a "}, {2, "a"}, {null, "a"}, {null, "a"}, {2, "b"}, {1, "b"}},
         {"1|a", "1|b", "2|a", "NULL|a", "2|b"}},
        {{1, 0}, {{1, "a"}, {2, "a"}, {1, "a"}}, {"1|a", "2|a"}},
    };
    for (const auto &c : cases) {
        make(c.keys);
        for (const auto &[number, text] : c.in)
            insert(number, text);
        EXPECT_EQ(scan(), c.out);
        delete table_;
        // The handle is cleared so that TearDown does not delete it again.
        table_ = nullptr;
        ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
    }
}

TEST_F(DistinctTables, ARepeatedRowAnswersTheRowIdOfTheFirst) {
    make({0});
    const tid_hdl_t first = insert(5, "first");
    // The insert reports ST_OK although the row is not kept, and the row id it gives leads to the
    // earlier row with the text "first".
    const tid_hdl_t again = insert(5, "again");
    EXPECT_TRUE(again.equal(first));
    std::unique_ptr<data_t> text(data_get_obj(DT_VARCHAR, 20 << 8, 1));
    fldl_val_t list(2, 1);
    ASSERT_EQ(list.fv_add_val(1, text.get(), 0), ST_OK);
    ASSERT_EQ(table_->tpl_fetch(&again, 0, &list), ST_OK);
    EXPECT_STREQ(static_cast<const char_t *>(text.get())->text(), "first");
    // The texts of the rows not kept leave nothing behind: the kept ones read as before.
    for (int i = 0; i < 1000; ++i)
        insert(i % 3, "text of a row " + std::to_string(i));
    EXPECT_EQ(scan(), (rows{"5|first", "0|text of a row 0", "1|text of a row 1", "2|text of a row 2"}));
}

// A list that leaves the key column out gives a NULL key, whatever the list before it held.
TEST_F(DistinctTables, AKeyColumnLeftOutIsNull) {
    make({0});
    std::unique_ptr<data_t> n(data_get_obj(DT_INTEGER, 4 << 8, 1)), t(data_get_obj(DT_VARCHAR, 20 << 8, 1));
    const int seven = 7;
    ASSERT_EQ(n->host_to_data(&seven, HOST_INTEGER, 4), ST_OK);
    ASSERT_EQ(t->host_to_data("seven", HOST_TEXT, 5), ST_OK);
    fldl_val_t both(3, 1), text_only(3, 1);
    ASSERT_EQ(both.fv_add_val(0, n.get(), 0), ST_OK);
    ASSERT_EQ(both.fv_add_val(1, t.get(), 0), ST_OK);
    ASSERT_EQ(text_only.fv_add_val(1, t.get(), 0), ST_OK);
    // Alternates the two lists, so a key of 7 left over from the list before would show as a
    // missing NULL row. The insert after the loop lists column 0 as NULL, which is the same key as
    // leaving it out.
    for (const fldl_val_t *list : {&both, &text_only, &both, &text_only})
        ASSERT_EQ(table_->tpl_insert(list, nullptr, nullptr), ST_OK);
    insert(std::nullopt, "null");
    EXPECT_EQ(scan(), (rows{"7|seven", "NULL|seven"}));
}

// Without the kind bit, or over no key column, every row stays.
TEST_F(DistinctTables, OtherTablesKeepEveryRow) {
    // The first pair has a key but lacks the distinct bit, the second has the bit but no key.
    // Either alone leaves the table an ordinary one.
    for (const auto &[kind, keys] :
         {std::pair{1, std::vector<int>{0}}, std::pair{1 | SM_KIND_DISTINCT, std::vector<int>{}}}) {
        keydesc_t desc(4, 'B', 1, 3);
        for (std::size_t i = 0; i < keys.size(); ++i)
            desc.kd_add_key(keys[i], 4, static_cast<int>(i), DT_INTEGER, 0);
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, kind, &columns_, "TEMPDDDDDE", 0, &id_, &desc, nullptr, 0), ST_OK);
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id_, &table_), ST_OK);
        insert(1, "a");
        insert(1, "b");
        EXPECT_EQ(scan(), (rows{"1|a", "1|b"})) << kind;
        delete table_;
        table_ = nullptr;
    }
    // A key on a column the table does not have is refused when the table is created.
    keydesc_t unknown(4, 'B', 1, 3);
    unknown.kd_add_key(9, 4, 0, DT_INTEGER, 0);
    EXPECT_EQ(
        rss->tpl_add_table(rssid_t(0), 0, 1 | SM_KIND_DISTINCT, &columns_, "TEMPDDDDDF", 0, &id_, &unknown, nullptr, 0),
        SM_NO_COLUMN);
}

// Values the table keeps as copies have no hash: the rows stay, and sort as before.
TEST_F(DistinctTables, CopiedValuesKeepEveryRow) {
    // The rows are inserted from test values instead of engine values, which is what makes the
    // table keep copies.
    make({0});
    for (int key : {3, 1, 3, 1}) {
        row_t row;
        row.add_int(0, key);
        row.add_text(1, std::to_string(key));
        ASSERT_EQ(table_->tpl_insert(row.list(), nullptr, nullptr), ST_OK);
    }
    row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}};
    EXPECT_EQ(scan_all(id_.value(), row), (rows{"3|3", "1|1", "3|3", "1|1"}));
}

// Where most keys are new the table stops looking for repeats: some stay, but after the sort
// the first row of each key still leads its run.
TEST_F(DistinctTables, MostlyNewKeysKeepTheFirstRowFirst) {
    make({0});
    constexpr int KEYS = 6000;
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < KEYS; ++i)
            insert((i * 7919) % KEYS, round == 0 ? "first" : "later");
    ASSERT_EQ(sort_by_number(), ST_OK);
    std::vector<std::string> got = scan();
    std::string last;
    int keys = 0;
    for (const std::string &r : got) {
        const std::string key = r.substr(0, r.find('|'));
        // After the sort equal keys stand together. Rows that continue a run are skipped, so the
        // check falls on the row that leads it, which has to come from the first round.
        if (key == last)
            continue;
        last = key;
        ++keys;
        EXPECT_EQ(r.substr(r.find('|') + 1), "first") << r;
    }
    EXPECT_EQ(keys, KEYS);
    // More rows than keys shows that some repeats did stay, so the case this test is about really
    // occurred.
    EXPECT_GT(got.size(), static_cast<std::size_t>(KEYS));
}

// Deleted and changed rows leave the set: a later row of their old keys is a new row.
TEST_F(DistinctTables, DeletesAndUpdatesForgetTheRowsTheyChange) {
    make({0});
    const tid_hdl_t one = insert(1, "one");
    // Once its row is deleted, key 1 is free again, and the next row with it has to be stored and
    // not answered with the old row id.
    ASSERT_EQ(table_->tpl_delete(&one), ST_OK);
    insert(1, "one again");
    EXPECT_EQ(scan(), (rows{"1|one again"}));

    const tid_hdl_t two = insert(2, "two");
    std::unique_ptr<data_t> three(data_get_obj(DT_INTEGER, 4 << 8, 1));
    const int n = 3;
    ASSERT_EQ(three->host_to_data(&n, HOST_INTEGER, 4), ST_OK);
    fldl_val_t change(2, 1);
    ASSERT_EQ(change.fv_add_val(0, three.get(), 0), ST_OK);
    // The update turns key 2 into 3, so the next row of key 2 is new while the changed row keeps
    // its place and its text.
    ASSERT_EQ(table_->tpl_update(&two, &change), ST_OK);
    insert(2, "two again");
    insert(1, "one more");
    const rows got = scan();
    // "one more" repeats the key of a live row, and whether it stays is left open here. The test
    // compares the three rows before it and asks for no exact count.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(rows(got.begin(), got.begin() + 3), (rows{"1|one again", "3|two", "2|two again"}));
}

// A table made after another went starts empty though it may reuse the other's storage: of
// texts and values kept in place and as copies, whether the first went with a handle open.
TEST_F(DistinctTables, ANewTableHoldsOnlyItsOwnRows) {
    for (bool handle_open : {false, true}) {
        // Kind 1 has no distinct bit, so the 3000 rows and the row with key 7 after them are
        // stored and leave a good deal of storage behind when the table is dropped.
        make({0}, 1);
        for (int i = 0; i < 3000; ++i)
            insert(i, "row of the first table " + std::to_string(i));
        row_t copied;
        copied.add_int(0, 7);
        copied.add_text(1, "copy");
        ASSERT_EQ(table_->tpl_insert(copied.list(), nullptr, nullptr), ST_OK);
        // make() overwrites table_ below, so the old handle is kept here to be deleted before the
        // new table is made or after it.
        tpl_hdl_t *first = table_;
        ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
        if (!handle_open)
            delete first;
        make({0}, 1);
        insert(1, "one");
        insert(std::nullopt, "two");
        EXPECT_EQ(scan(), (rows{"1|one", "NULL|two"})) << handle_open;
        // The sort goes through the new table's rows again, so a row left from the first table
        // would show up here too.
        ASSERT_EQ(sort_by_number(), ST_OK);
        EXPECT_EQ(scan(), (rows{"NULL|two", "1|one"}));
        if (handle_open) {
            tid_hdl_t tid;
            // The old handle does not pass over to the new table, although both were made under
            // the same name.
            EXPECT_EQ(first->tpl_insert(copied.list(), nullptr, &tid), SM_NO_TABLE);
            delete first;
        }
        delete table_;
        table_ = nullptr;
        ASSERT_EQ(rss->tpl_drop_table(rssid_t(0), id_), ST_OK);
    }
}
