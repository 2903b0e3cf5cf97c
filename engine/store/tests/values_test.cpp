// The storage layer with the engine's own value classes: class and catalog rows, index keys
// and temporary tables.
#include "engine/store/tests/store_test.h"

#include "engine/runtime/values/char.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"

namespace {

// Values of the engine's classes under column numbers, as a field-value list.
class value_row_t {
  public:
    // Takes ownership of the value and enters the same object in the list, so a fetch through
    // list() fills it in place. The returned reference lets a caller set the value at once.
    data_t &add(int column, data_t *value) {
        values_.emplace_back(value);
        EXPECT_EQ(list_.fv_add_val(column, value, 0), ST_OK);
        return *value;
    }
    fldl_val_t *list() { return &list_; }
    // The index is the order of the add calls, not the column number: in the first test below
    // pipe[2] is the value added for column 3.
    data_t &operator[](std::size_t i) { return *values_[i]; }
    std::string text(std::size_t i) const {
        const data_t &v = *values_[i];
        if (v.is_null())
            return "NULL";
        // Large enough for the 255 characters of varchar() and zeroed beforehand, so the text ends
        // in a zero wherever the conversion stops.
        char buf[300] = {};
        EXPECT_EQ(v.data_to_host(buf, HOST_TEXT, sizeof buf), ST_OK);
        return buf;
    }
    // One row as a single string in the order of the add calls, such as "1|systables|S", so that a
    // whole row is checked with one comparison.
    std::string joined() const {
        std::string s;
        for (std::size_t i = 0; i < values_.size(); ++i)
            s += (i ? "|" : "") + text(i);
        return s;
    }

  private:
    // Declared before list_ and so destroyed after it: the list never outlives the values it was
    // given.
    std::vector<std::unique_ptr<data_t>> values_;
    fldl_val_t list_{20, 3};
};

// The caller owns the new value; the tests hand it straight to value_row_t::add.
data_t *varchar() { return new char_t(255, 1); }

class EngineValues : public attached {};

} // namespace

TEST_F(EngineValues, ClassRowsFillTheValueClasses) {
    attach_sample();
    // Only some columns are asked for, and the gaps in their numbers are deliberate: each value
    // must receive its own column, not the next one in the row.
    value_row_t pipe;
    pipe.add(0, new integer_t(1));
    pipe.add(1, varchar());
    pipe.add(3, new dbl_t(1));
    pipe.add(5, new real_t(1));
    pipe.add(10, new smallint_t(1));
    pipe.add(12, varchar());
    pipe.add(13, varchar());
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(100), 0, &scan), ST_OK); // Pipe, the first class
    ASSERT_EQ(scan->tpl_scan_fetch(pipe.list(), nullptr), ST_OK);
    EXPECT_EQ(pipe.text(0), "100");
    EXPECT_EQ(pipe.text(1), "CWS-0101-01");
    // The floating values are read in binary form and compared with a small tolerance, so the
    // check does not depend on how they are written as text.
    double diameter = 0;
    ASSERT_EQ(pipe[2].data_to_host(&diameter, HOST_FLOAT, 8), ST_OK);
    EXPECT_DOUBLE_EQ(diameter, 0.1683);
    float wall = 0;
    ASSERT_EQ(pipe[3].data_to_host(&wall, HOST_REAL, 4), ST_OK);
    EXPECT_FLOAT_EQ(wall, 0.00711f);
    EXPECT_EQ(pipe.text(4), "0");
    EXPECT_EQ(pipe.text(5), "NULL");
    EXPECT_EQ(pipe.text(6), "Cooling water");
    delete scan;

    value_row_t valve;
    valve.add(0, new integer_t(1));
    valve.add(5, new smallint_t(1));
    valve.add(9, new timestamp_t(1));
    valve.add(10, new tiny_t(1));
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(101), 0, &scan), ST_OK);
    ASSERT_EQ(scan->tpl_scan_fetch(valve.list(), nullptr), ST_OK);
    // The second fetch overwrites the values of the first, so the checks below see the second row,
    // 201.
    ASSERT_EQ(scan->tpl_scan_fetch(valve.list(), nullptr), ST_OK);
    EXPECT_EQ(valve.text(0), "201");
    EXPECT_EQ(valve.text(1), "0");
    tstamp_rec_t when{};
    ASSERT_EQ(valve[2].data_to_host(&when, HOST_TIMESTAMP, sizeof when), ST_OK);
    EXPECT_EQ(when.date.year, 2023);
    EXPECT_EQ(when.date.month, 9);
    EXPECT_EQ(when.date.day, 18);
    EXPECT_EQ(when.time.hour, 10);
    EXPECT_EQ(when.time.minute, 15);
    EXPECT_EQ(valve.text(3), "18");
    delete scan;
}

TEST_F(EngineValues, CatalogRowsAndIndexKeys) {
    attach_sample();
    value_row_t table;
    table.add(0, new integer_t(1));
    table.add(1, varchar());
    table.add(4, varchar());
    value_row_t key;
    // The key is spelled in mixed case, yet the row it must find reads "systables".
    key.add(0, new char_t("SysTables", 1));
    ix_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->ix_scanhdl_ctor(0, rssid_t(SYS_TABLES), 0, 0, 1, key.list(), 0, 0, 0, &scan), ST_OK);
    // The key list goes in again with each fetch as well as when the scan is opened, so it has to
    // stay alive until the scan is done.
    ASSERT_EQ(scan->ix_scan_fetch(0, key.list(), table.list(), nullptr), ST_OK);
    EXPECT_EQ(table.joined(), "1|systables|S");
    // Exactly one row matches; the next fetch reports the end of the index.
    EXPECT_EQ(scan->ix_scan_fetch(0, key.list(), table.list(), nullptr), SM_END_OF_INDEX);
    delete scan;

    value_row_t column;
    column.add(1, varchar());
    column.add(4, varchar());
    column.add(5, new integer_t(1));
    column.add(8, varchar());
    value_row_t pipe_key;
    pipe_key.add(0, new char_t("pipe", 1));
    ASSERT_EQ(rss->ix_scanhdl_ctor(0, rssid_t(SYS_COLUMNS), 1, 0, 1, pipe_key.list(), 0, 0, 0, &scan), ST_OK);
    std::vector<std::string> rows;
    // Each fetch refills the same four values, so a row is turned into text before the next one is
    // read.
    while (scan->ix_scan_fetch(0, pipe_key.list(), column.list(), nullptr) == ST_OK)
        rows.push_back(column.joined());
    delete scan;
    // Stops on a wrong count before rows[0] and rows[4] are accessed.
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0], "oid|integer|4|NULL");
    EXPECT_EQ(rows[4], "length|float|8|NULL");
}

TEST_F(EngineValues, TemporaryTablesKeepCopiesOfTheValues) {
    attach_sample();
    fld_list_t columns(2, 3);
    columns.fl_add_fld(0, 4, DT_INTEGER, 0, 0);
    columns.fl_add_fld(1, 30, DT_VARCHAR, 0, 0);
    rssid_t id;
    ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &columns, "TEMPVVVVVV", 0, &id, nullptr, nullptr, 0), ST_OK);
    tpl_hdl_t *table = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, id, &table), ST_OK);
    value_row_t row;
    auto &number = row.add(0, new integer_t(1));
    auto &text = row.add(1, varchar());
    // The same two value objects are refilled for every insert. A table that kept references to
    // them would show "2|row 2" three times; the scan below must find three different rows. The
    // numbers go in out of order to give the sort something to do.
    for (int i : {3, 1, 2}) {
        number.host_to_data(&i, HOST_INTEGER, 4);
        std::string t = "row " + std::to_string(i);
        text.host_to_data(t.c_str(), HOST_TEXT, static_cast<int>(t.size()));
        ASSERT_EQ(table->tpl_insert(row.list(), nullptr, nullptr), ST_OK);
    }
    // One ascending integer key on column 0, used both for the sort and for the index made after
    // it.
    keydesc_t keys(1, 'B', 1, 3);
    keys.kd_add_key(0, 4, 0, DT_INTEGER, 0);
    ASSERT_EQ(table->tpl_sort(&keys, nullptr), ST_OK);
    std::int16_t ix = 0;
    ASSERT_EQ(rss->create_index(rssid_t(0), id, &keys, nullptr, &ix), ST_OK);

    value_row_t out;
    out.add(0, new integer_t(1));
    out.add(1, varchar());
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, id, 0, &scan), ST_OK);
    std::vector<std::string> rows;
    // The loop ends on any status but ST_OK, so a failing fetch shows up as missing rows in the
    // comparison below.
    while (scan->tpl_scan_fetch(out.list(), nullptr) == ST_OK)
        rows.push_back(out.joined());
    delete scan;
    EXPECT_EQ(rows, (std::vector<std::string>{"1|row 1", "2|row 2", "3|row 3"}));

    value_row_t key;
    int two = 2;
    key.add(0, new integer_t(1)).host_to_data(&two, HOST_INTEGER, 4);
    ix_scanhdl_t *found = nullptr;
    // Operator 2, given here and again at each fetch, takes the keys from the given one upwards:
    // with key 2 the rows 2 and 3 come back and row 1 does not.
    ASSERT_EQ(rss->ix_scanhdl_ctor(0, id, ix, 2, 1, key.list(), 0, 0, 0, &found), ST_OK);
    rows.clear();
    while (found->ix_scan_fetch(2, key.list(), out.list(), nullptr) == ST_OK)
        rows.push_back(out.joined());
    delete found;
    EXPECT_EQ(rows, (std::vector<std::string>{"2|row 2", "3|row 3"}));
    delete table;
}
