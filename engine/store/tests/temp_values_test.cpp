// The values a temporary table keeps, of every value class: what a scan, a fetch, a sort and an
// index search give back must be what a copy of each inserted value would give (the copy is
// the reference), after deletes and updates too, into values of the same and of other types.
#include "engine/store/tests/store_test.h"

#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/rowid.h"

#include <algorithm>
#include <optional>

namespace {

using value_ptr = std::unique_ptr<data_t>;
using text_opt = std::optional<std::string>; // nullopt: NULL

struct kind_t {
    dtype_id type;
    int length;
};

// One column type under test: its values (set from their texts), the types a scan reads them
// into, and whether an index search by them is an order to check.
struct case_t {
    const char *name;
    kind_t column;
    std::vector<text_opt> values;
    std::vector<kind_t> targets;
    bool searchable = true;
};

// A row id's length is its table word.
value_ptr make(kind_t k) {
    value_ptr v(k.type == DT_ROWID ? new data_tid_t(k.length, 1) : data_get_obj(k.type, k.length << 8, 1));
    EXPECT_NE(v, nullptr);
    return v;
}

value_ptr make(kind_t k, const text_opt &text) {
    value_ptr v = make(k);
    if (!text)
        v->set_null();
    else
        EXPECT_EQ(v->host_to_data(text->c_str(), HOST_TEXT, static_cast<int>(text->size())), ST_OK) << *text;
    return v;
}

// The status, then NULL or the value's text (when it has one).
std::string seen(status_t st, const data_t &v) {
    std::string s = std::to_string(st) + ":";
    if (v.is_null())
        return s + "NULL";
    std::vector<char> text(4096);
    status_t got = v.get_char(text.data(), static_cast<int>(text.size()));
    return s + (got == ST_OK ? std::string(text.data()) : "no text " + std::to_string(got));
}

// value_order of the table: NULL first, then the values' own comparison.
int order_of(const data_t &a, const data_t &b) {
    if (a.is_null() || b.is_null())
        return a.is_null() == b.is_null() ? 0 : a.is_null() ? -1 : 1;
    int c = a.compare(b);
    return (c > 0) - (c < 0);
}

const std::string LONG_TEXT = std::string(1500, 'x') + "end";

const case_t CASES[] = {
    {"integer",
     {DT_INTEGER, 4},
     {"5", "-3", std::nullopt, "2147483647", "5", "0", "-2147483647"},
     {{DT_INTEGER, 4}, {DT_VARCHAR, 20}, {DT_FLOAT, 8}, {DT_SMALLINT, 2}, {DT_CHAR, 4}, {DT_DATE, 0}}},
    {"counts", {DT_INTEGER, 4}, {"30", "10", std::nullopt, "20", "10", "0", "40"}, {{DT_INTEGER, 4}, {DT_VARCHAR, 20}}},
    {"smallint",
     {DT_SMALLINT, 2},
     {"7", "-32768", std::nullopt, "7", "32767", "0"},
     {{DT_SMALLINT, 2}, {DT_INTEGER, 4}, {DT_TINYINT, 1}, {DT_VARCHAR, 10}}},
    {"float",
     {DT_FLOAT, 8},
     {"2.5", "-0.0", std::nullopt, "1e300", "0", "-7.25", "2.5", "1e-300"},
     {{DT_FLOAT, 8}, {DT_REAL, 4}, {DT_VARCHAR, 30}, {DT_INTEGER, 4}}},
    {"varchar",
     {DT_VARCHAR, 2000},
     {"b", "", "a  ", "a", LONG_TEXT, std::nullopt, "A", "b", " a", "12"},
     {{DT_VARCHAR, 2000}, {DT_VARCHAR, 3}, {DT_CHAR, 10}, {DT_INTEGER, 4}, {DT_FLOAT, 8}, {DT_ROWID, 0}}},
    // texts that share their first eight bytes, or differ in trailing blanks only
    {"prefixes",
     {DT_VARCHAR, 40},
     {"abcdefghij", "abcdefgh", "abcdefgh  ", std::nullopt, "abcdefghi", "abcdefgh", "abcdefgh x", "zz", "abcdefg",
      "\xc3\xa9t\xc3\xa9", "abcdefghij  ", "abcdefgh"},
     {{DT_VARCHAR, 40}, {DT_CHAR, 12}}},
    // short texts with bytes below the blank, which order before the blanks their words are
    // padded with (a longer text last, so that the store holds eight bytes from each of them on)
    {"lowbytes",
     {DT_VARCHAR, 20},
     {"a\tb", "a", "ab", "\x01", std::nullopt, "a\x7f", "b\x1f", "\xc3\xa9", "", "a\tb", "abcdefghijkl"},
     {{DT_VARCHAR, 20}, {DT_CHAR, 8}}},
    // tails with bytes below and above the blank, which order before and after the blanks
    // that pad a shorter text: an index search by each must find exactly its equals
    {"belowblank",
     {DT_VARCHAR, 20},
     {"abcdefgh", "abcdefgh\x01", "abcdefgh ", "abcdefgh\t", "abcdefgh!", "abcdefgh \x01", "abcdefgh", "abcdefg",
      "abcdefgh\x01z"},
     {{DT_VARCHAR, 20}, {DT_CHAR, 10}}},
    {"emptytexts", {DT_VARCHAR, 10}, {"", std::nullopt, ""}, {{DT_VARCHAR, 10}, {DT_CHAR, 4}, {DT_INTEGER, 4}}},
    {"char",
     {DT_CHAR, 6},
     {"ab", "", std::nullopt, "ab", "abcdef", "a"},
     {{DT_VARCHAR, 10}, {DT_CHAR, 6}, {DT_CHAR, 3}, {DT_VARCHAR, 2}}},
    {"rowid",
     {DT_ROWID, 0},
     {"1,2,3,4", "1,2,3,5", std::nullopt, "1,2,3,4", "7,0,0,0"},
     {{DT_ROWID, 0}, {DT_ROWID, 9}, {DT_VARCHAR, 30}, {DT_CHAR, 10}, {DT_INTEGER, 4}},
     false},
    // Classes the table keeps as copies.
    {"tinyint", {DT_TINYINT, 1}, {"3", std::nullopt, "-100", "3"}, {{DT_TINYINT, 1}, {DT_INTEGER, 4}}},
    {"real", {DT_REAL, 4}, {"0.1", std::nullopt, "-2", "0.1"}, {{DT_REAL, 4}, {DT_FLOAT, 8}, {DT_VARCHAR, 20}}},
    {"numeric", {DT_NUMERIC, 10}, {"1.5", std::nullopt, "-20", "1.5"}, {{DT_NUMERIC, 10}, {DT_VARCHAR, 20}}},
    {"date", {DT_DATE, 0}, {"2020-02-29", std::nullopt, "1999-12-31"}, {{DT_DATE, 0}, {DT_VARCHAR, 20}}},
};

class TempValues : public attached, public ::testing::WithParamInterface<case_t> {
  protected:
    void SetUp() override {
        attached::SetUp();
        attach_text(R"({ "classes": [], "objects": [] })");
        const case_t &c = GetParam();
        fld_list_t columns{4, 3};
        ASSERT_EQ(columns.fl_add_fld(0, 4, DT_INTEGER, 0, 0), ST_OK);
        ASSERT_EQ(columns.fl_add_fld(1, c.column.length, c.column.type, 0, 0), ST_OK);
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns, "TEMPVALUES", 0, &id_, nullptr, nullptr, 0), ST_OK);
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id_, &table_), ST_OK);
        ASSERT_NE(table_, nullptr);
    }
    void TearDown() override {
        delete table_;
        attached::TearDown();
    }

    // The row's label (its insertion number) in column 0, the value in column 1; the reference
    // keeps a copy. A read stops at the first value that does not convert: the label comes first.
    void insert(const text_opt &text) {
        const int label = static_cast<int>(copies_.size());
        value_ptr v = make(GetParam().column, text);
        value_ptr l = make({DT_INTEGER, 4}, std::to_string(label));
        fldl_val_t list(3, 1);
        ASSERT_EQ(list.fv_add_val(0, l.get(), 0), ST_OK);
        ASSERT_EQ(list.fv_add_val(1, v.get(), 0), ST_OK);
        tid_hdl_t tid;
        ASSERT_EQ(table_->tpl_insert(&list, nullptr, &tid), ST_OK);
        copies_.emplace_back(v->data_dup(true));
        tids_.push_back(tid);
        order_.push_back(label);
    }
    void update(int label, const text_opt &text) {
        value_ptr v = make(GetParam().column, text);
        fldl_val_t list(2, 1);
        ASSERT_EQ(list.fv_add_val(1, v.get(), 0), ST_OK);
        ASSERT_EQ(table_->tpl_update(&tids_[static_cast<std::size_t>(label)], &list), ST_OK);
        copies_[static_cast<std::size_t>(label)].reset(v->data_dup(true));
    }
    void remove(int label) {
        ASSERT_EQ(table_->tpl_delete(&tids_[static_cast<std::size_t>(label)]), ST_OK);
        copies_[static_cast<std::size_t>(label)].reset();
        std::erase(order_, label);
    }
    void sort(std::initializer_list<std::pair<int, int>> keys) { // (column, descending)
        keydesc_t desc(4, 'B', 1, 3);
        int position = 0;
        for (auto [column, descending] : keys)
            desc.kd_add_key(column, 4, position++, DT_INTEGER, descending);
        ASSERT_EQ(table_->tpl_sort(&desc, nullptr), ST_OK);
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            for (auto [column, descending] : keys) {
                int c = column == 1 ? order_of(copy(a), copy(b)) : (a > b) - (a < b);
                if (c != 0)
                    return descending ? c > 0 : c < 0;
            }
            return false;
        });
    }
    const data_t &copy(int label) const { return *copies_[static_cast<std::size_t>(label)]; }

    // What the table gives into a value of the target type, and what the copy gives: by scan
    // in the scan order, and by fetch of each row id.
    void expect_reads(kind_t target) {
        SCOPED_TRACE("target type " + std::to_string(target.type) + " length " + std::to_string(target.length));
        value_ptr into = make(target), label = make({DT_INTEGER, 4});
        fldl_val_t list(3, 1);
        ASSERT_EQ(list.fv_add_val(0, label.get(), 0), ST_OK);
        ASSERT_EQ(list.fv_add_val(1, into.get(), 0), ST_OK);
        tpl_scanhdl_t *scan = nullptr;
        ASSERT_EQ(rss->tpl_scanhdl_ctor(0, id_, 0, &scan), ST_OK);
        std::vector<int> labels;
        for (;;) {
            into->set_null();
            status_t st = scan->tpl_scan_fetch(&list, nullptr);
            if (st == SM_END_OF_SCAN)
                break;
            std::int32_t n = -1;
            ASSERT_EQ(label->get_integer(&n, 4), ST_OK);
            labels.push_back(n);
            EXPECT_EQ(seen(st, *into), expected(target, n)) << "row " << n;
        }
        delete scan;
        EXPECT_EQ(labels, order_);
        for (int n : order_) {
            into->set_null();
            status_t st = table_->tpl_fetch(&tids_[static_cast<std::size_t>(n)], 0, &list);
            EXPECT_EQ(seen(st, *into), expected(target, n)) << "fetch of row " << n;
        }
    }
    std::string expected(kind_t target, int label) const {
        value_ptr v = make(target);
        v->set_null();
        status_t st = v->data_assign(copy(label));
        return seen(st, *v);
    }
    void expect_reads() {
        for (kind_t target : GetParam().targets)
            expect_reads(target);
    }

    // An equality search of an index on column 1 by each value finds the rows whose copies
    // compare equal, in row order.
    void expect_searches() {
        keydesc_t desc(4, 'B', 1, 3);
        desc.kd_add_key(1, 4, 0, GetParam().column.type, 0);
        std::int16_t index_id = -1;
        ASSERT_EQ(rss->create_index(rssid_t(0), id_, &desc, nullptr, &index_id), ST_OK);
        std::vector<int> live = order_;
        std::sort(live.begin(), live.end());
        for (const text_opt &text : GetParam().values) {
            SCOPED_TRACE(text ? *text : "NULL");
            value_ptr probe = make(GetParam().column, text);
            fldl_val_t keys(2, 1);
            ASSERT_EQ(keys.fv_add_val(0, probe.get(), 0), ST_OK);
            ix_scanhdl_t *scan = nullptr;
            ASSERT_EQ(rss->ix_scanhdl_ctor(0, id_, index_id, 0, 1, &keys, 0, 0, 0, &scan), ST_OK);
            value_ptr label = make({DT_INTEGER, 4});
            fldl_val_t fields(2, 1);
            ASSERT_EQ(fields.fv_add_val(0, label.get(), 0), ST_OK);
            std::vector<int> found, wanted;
            tid_hdl_t tid;
            while (scan->ix_scan_fetch(0, &keys, &fields, &tid) == ST_OK) {
                std::int32_t n = -1;
                ASSERT_EQ(label->get_integer(&n, 4), ST_OK);
                found.push_back(n);
            }
            delete scan;
            for (int n : live)
                if (order_of(copy(n), *probe) == 0)
                    wanted.push_back(n);
            EXPECT_EQ(found, wanted);
        }
    }

    rssid_t id_;
    tpl_hdl_t *table_ = nullptr;
    std::vector<value_ptr> copies_; // by label; null once deleted
    std::vector<tid_hdl_t> tids_;
    std::vector<int> order_; // the labels of the live rows in scan order
};

} // namespace

TEST_P(TempValues, ScansAndFetchesGiveWhatTheValuesCopyGives) {
    for (const text_opt &v : GetParam().values)
        insert(v);
    expect_reads();
}

TEST_P(TempValues, SortsOrderAsTheValuesCompare) {
    for (const text_opt &v : GetParam().values)
        insert(v);
    for (const text_opt &v : GetParam().values) // every value twice: ties keep their order
        insert(v);
    sort({{1, 0}});
    expect_reads();
    sort({{1, 1}, {0, 0}});
    expect_reads();
    sort({{0, 1}, {1, 0}});
    expect_reads();
}

TEST_P(TempValues, DeletesAndUpdatesThenSortsAndSearches) {
    const auto &values = GetParam().values;
    for (const text_opt &v : values)
        insert(v);
    remove(1);
    update(0, values.back());
    update(2, values.front());
    update(static_cast<int>(values.size()) - 1, std::nullopt);
    insert(values[1]);
    expect_reads();
    sort({{1, 1}});
    expect_reads();
    if (GetParam().searchable)
        expect_searches();
}

// Many updates (long texts among them): the space of replaced values is given back while the
// rows keep theirs, the last row (never updated) too.
TEST_P(TempValues, ManyUpdatesKeepEveryValue) {
    const auto &values = GetParam().values;
    for (const text_opt &v : values)
        insert(v);
    for (std::size_t round = 1; round <= 60; ++round)
        for (std::size_t row = 0; row + 1 < values.size(); ++row)
            update(static_cast<int>(row), values[(row + round) % values.size()]);
    expect_reads();
    sort({{1, 0}});
    expect_reads();
}

// A table distinct on the value keeps the first row of each run of equal values (NULLs alike)
// and drops the later ones where it keeps the values in place; values it keeps as copies it
// takes every time. Every value goes in twice, the second round backwards.
TEST_P(TempValues, ADistinctTableKeepsTheFirstOfEqualValues) {
    const case_t &c = GetParam();
    fld_list_t columns{4, 3};
    ASSERT_EQ(columns.fl_add_fld(0, 4, DT_INTEGER, 0, 0), ST_OK);
    ASSERT_EQ(columns.fl_add_fld(1, c.column.length, c.column.type, 0, 0), ST_OK);
    keydesc_t keys(4, 'B', 1, 3);
    ASSERT_EQ(keys.kd_add_key(1, 4, 0, c.column.type, 0), ST_OK);
    rssid_t id;
    ASSERT_EQ(
        rss->tpl_add_table(rssid_t(0), 0, 1 | SM_KIND_DISTINCT, &columns, "TEMPDISTIN", 0, &id, &keys, nullptr, 0),
        ST_OK);
    tpl_hdl_t *table = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, id, &table), ST_OK);
    std::vector<value_ptr> values;
    for (const text_opt &text : c.values)
        values.push_back(make(c.column, text));
    for (std::size_t i = 0; i < c.values.size(); ++i)
        values.push_back(make(c.column, c.values[c.values.size() - 1 - i]));
    std::vector<int> firsts;
    for (std::size_t i = 0; i < values.size(); ++i) {
        value_ptr label = make({DT_INTEGER, 4}, std::to_string(i));
        fldl_val_t list(3, 1);
        ASSERT_EQ(list.fv_add_val(0, label.get(), 0), ST_OK);
        ASSERT_EQ(list.fv_add_val(1, values[i].get(), 0), ST_OK);
        ASSERT_EQ(table->tpl_insert(&list, nullptr, nullptr), ST_OK);
        bool first = true;
        for (int f : firsts)
            first = first && order_of(*values[static_cast<std::size_t>(f)], *values[i]) != 0;
        if (first)
            firsts.push_back(static_cast<int>(i));
    }
    value_ptr label = make({DT_INTEGER, 4});
    fldl_val_t fields(2, 1);
    ASSERT_EQ(fields.fv_add_val(0, label.get(), 0), ST_OK);
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, id, 0, &scan), ST_OK);
    std::vector<int> kept;
    while (scan->tpl_scan_fetch(&fields, nullptr) == ST_OK) {
        std::int32_t n = -1;
        ASSERT_EQ(label->get_integer(&n, 4), ST_OK);
        kept.push_back(n);
    }
    delete scan;
    delete table;
    const dtype_id t = c.column.type;
    const bool in_place = t == DT_INTEGER || t == DT_SMALLINT || t == DT_FLOAT || t == DT_VARCHAR || t == DT_CHAR;
    if (in_place) {
        EXPECT_EQ(kept, firsts);
    } else {
        std::vector<int> every(values.size());
        for (std::size_t i = 0; i < every.size(); ++i)
            every[i] = static_cast<int>(i);
        EXPECT_EQ(kept, every);
    }
}

INSTANTIATE_TEST_SUITE_P(Classes, TempValues, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<case_t> &info) { return std::string(info.param.name); });
