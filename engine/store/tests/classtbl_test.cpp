// Document class tables: scans with typed values of every member type, static members through
// properties and dynamic ones through attribute sets, both extent kinds, fetch by row id.
#include "engine/store/tests/store_test.h"
#include "engine/runtime/values/char.h"
#include "platform/framework/persist.h"

#include <algorithm>

namespace {

// The sample's Pipe table: every column with the type its member maps to.
row_t pipe_row() {
    return row_t{{0, DT_INTEGER},   {1, DT_VARCHAR},  {2, DT_INTEGER},    {3, DT_FLOAT},    {4, DT_FLOAT},
                 {5, DT_REAL},      {6, DT_VARCHAR},  {7, DT_INTEGER},    {8, DT_INTEGER},  {9, DT_INTEGER},
                 {10, DT_SMALLINT}, {11, DT_INTEGER}, {12, DT_VARBINARY}, {13, DT_VARCHAR}, {14, DT_FLOAT},
                 {15, DT_SMALLINT}, {16, DT_SMALLINT}};
}

class ClassTables : public attached {
  protected:
    int id_of(const char16_t *name) {
        int pos = -1;
        EXPECT_EQ(mm().lookup(MM_TABLES, name, &pos), ST_OK);
        return pos < 0 ? -1 : mm().tables[pos].id;
    }
};

} // namespace

TEST_F(ClassTables, PipesWithEveryMemberType) {
    attach_sample();
    row_t row = pipe_row();
    auto rows = scan_all(id_of(u"pipe"), row);
    EXPECT_EQ(
        rows,
        (std::vector<std::string>{
            "100|CWS-0101-01|10|0.1683|12.4|0.007110000122|40|3|-1294967295|20|0|1250|NULL|Cooling water|4.2|0|24",
            "101|CWS-0101-02|10|0.1683|31.75|0.007110000122|40|7|-1294967295|NULL|0|4800|NULL|Cooling water|4.1|NULL|NULL",
            "102|CWS-0101-03|10|0.1143|6|NULL|80|2|-1294967294|24|-1|-350|NULL|Cooling water|NULL|-1|12",
            "103|CWR-0102-01|11|0.1683|28.3|0.007110000122|40|5|-1294967295|25|0|4800|NULL|Cooling water, return|2.8|NULL|NULL",
            "104|CWR-0102-02|11|0.1683|NULL|NULL|40|NULL|-1294967295|NULL|NULL|NULL|NULL|NULL|NULL|NULL|NULL",
            "105|DR-0103-01|12|0.0603|3.2|0.00390999997|40|1|12|26|0|0|NULL|NULL|NULL|NULL|60",
        }));
}

TEST_F(ClassTables, ValuesArriveTyped) {
    attach_sample();
    row_t row = pipe_row();
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(u"pipe")), 0, &scan), ST_OK);
    ASSERT_EQ(scan->tpl_scan_fetch(row.list(), nullptr), ST_OK);
    const int hosts[] = {HOST_INTEGER, HOST_TEXT,     HOST_INTEGER, HOST_FLOAT,    HOST_FLOAT,   HOST_REAL, HOST_TEXT,
                         HOST_INTEGER, HOST_INTEGER,  HOST_INTEGER, HOST_SMALLINT, HOST_INTEGER, 0,         HOST_TEXT,
                         HOST_FLOAT,   HOST_SMALLINT, HOST_SMALLINT};
    for (std::size_t i = 0; i < row.size(); ++i)
        EXPECT_EQ(row[i].host, hosts[i]) << "column " << i;
    EXPECT_TRUE(row[12].is_null()); // VT_VOID
    delete scan;
}

TEST_F(ClassTables, ValvesAndEquipmentDatesBooleansAndDynamicTexts) {
    attach_sample();
    row_t valve{{0, DT_INTEGER},  {5, DT_SMALLINT}, {9, DT_TIMESTAMP},
                {10, DT_TINYINT}, {11, DT_VARCHAR}, {2, DT_VARCHAR}};
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(u"valve")), 0, &scan), ST_OK);
    ASSERT_EQ(scan->tpl_scan_fetch(valve.list(), nullptr), ST_OK);
    EXPECT_EQ(joined(valve).substr(0, 7), "200|-1|"); // VT_BOOL true is -1
    EXPECT_EQ(valve[2].stamp.date.year, 2023);
    EXPECT_EQ(valve[2].stamp.date.month, 9);
    EXPECT_EQ(valve[2].stamp.date.day, 18);
    EXPECT_EQ(valve[3].number, 18);
    EXPECT_EQ(valve[4].text, "A216 WCB");
    EXPECT_EQ(valve[5].text, "gate"); // a static VT_PTR member
    ASSERT_EQ(scan->tpl_scan_fetch(valve.list(), nullptr), ST_OK);
    EXPECT_EQ(valve[2].stamp.time.hour, 10);
    EXPECT_EQ(valve[2].stamp.time.minute, 15);
    EXPECT_TRUE(valve[4].is_null()); // no BodyMaterial
    delete scan;

    row_t equipment{{0, DT_INTEGER}, {7, DT_TIMESTAMP}, {11, DT_INTEGER}, {10, DT_VARCHAR}};
    std::vector<std::string> rows = scan_all(id_of(u"equipment"), equipment);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], "1|0|-1174921425|Nordfluss Pumpen");
    EXPECT_EQ(rows[3], "4|NULL|NULL|Kühltechnik Süd");
}

TEST_F(ClassTables, AnIdExtentScansByObjectIds) {
    attach_sample();
    row_t row{{0, DT_INTEGER}, {1, DT_VARCHAR}, {4, DT_TINYINT}, {7, DT_INTEGER}};
    EXPECT_EQ(scan_all(id_of(u"line"), row),
              (std::vector<std::string>{"10|100-CWS-0101|1|2", "11|100-CWR-0102|2|NULL", "12|100-DR-0103|NULL|0"}));
}

TEST_F(ClassTables, AnyColumnsInAnyOrder) {
    attach_sample();
    row_t only_id{{0, DT_INTEGER}};
    EXPECT_EQ(scan_all(id_of(u"nozzle"), only_id),
              (std::vector<std::string>{"20", "21", "22", "23", "24", "25", "26", "27"}));
    row_t mixed{{6, DT_REAL}, {0, DT_INTEGER}, {1, DT_VARCHAR}, {2, DT_INTEGER}};
    auto rows = scan_all(id_of(u"nozzle"), mixed);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[0], "0|20|N1|1");
    EXPECT_EQ(rows[2], "NULL|22|N1|2");
}

TEST_F(ClassTables, RowIdsNameTheClassAndTheObject) {
    attach_sample();
    int pipe = id_of(u"pipe");
    row_t row = pipe_row();
    std::vector<tid_hdl_t> tids;
    auto rows = scan_all(pipe, row, &tids);
    ASSERT_EQ(tids.size(), 6u);
    char text[32];
    ASSERT_EQ(tids[2].tid_to_char(text, sizeof text), ST_OK);
    EXPECT_STREQ(text, "3,-1,-1,102"); // pipe is the catalog's fourth entry

    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(pipe), &handle), ST_OK);
    for (int i : {4, 0, 2, 2, 5}) {
        char t[32];
        ASSERT_EQ(tids[i].tid_to_char(t, sizeof t), ST_OK);
        tid_hdl_t back;
        ASSERT_EQ(back.tid_from_char(t, static_cast<int>(std::strlen(t))), ST_OK);
        row_t again = pipe_row();
        ASSERT_EQ(handle->tpl_fetch(&back, 0, again.list()), ST_OK);
        EXPECT_EQ(joined(again), rows[i]);
    }
    // A row id of another class table reads that table's row with its own columns.
    row_t valve{{0, DT_INTEGER}, {1, DT_VARCHAR}};
    tid_hdl_t of_valve(mm().position_of(id_of(u"valve")), -1, -1, 203);
    ASSERT_EQ(handle->tpl_fetch(&of_valve, 0, valve.list()), ST_OK);
    EXPECT_EQ(joined(valve), "203|CV-1004");

    row_t any{{0, DT_INTEGER}};
    for (auto t : {tid_hdl_t(3, -1, -1, 999), tid_hdl_t(20, -1, -1, 100), tid_hdl_t(-1, -1, -1, 100),
                   tid_hdl_t(mm().position_of(SYS_TABLES), -1, -1, 100)})
        EXPECT_EQ(handle->tpl_fetch(&t, 0, any.list()), SM_END_OF_SCAN);
    delete handle;
}

// A scan reads a row in two parts, the second only for some rows: each part has the values a
// whole row has, dynamic members included, whichever rows were read whole before.
TEST_F(ClassTables, RowsReadInTwoParts) {
    attach_sample();
    for (const char16_t *table : {u"valve", u"pipe"}) {
        const bool valve = table[0] == u'v';
        row_t whole =
            valve ? row_t{{0, DT_INTEGER}, {5, DT_SMALLINT}, {11, DT_VARCHAR}, {2, DT_VARCHAR}, {9, DT_TIMESTAMP}}
                  : pipe_row();
        const std::vector<std::string> rows = scan_all(id_of(table), whole);
        ASSERT_GT(rows.size(), 3u);
        for (int skip : {0, 1, 2}) { // rest read for every row, every other one, none but the last
            row_t first = valve ? row_t{{0, DT_INTEGER}, {5, DT_SMALLINT}} : row_t{{0, DT_INTEGER}, {1, DT_VARCHAR}};
            row_t rest = valve ? row_t{{11, DT_VARCHAR}, {2, DT_VARCHAR}, {9, DT_TIMESTAMP}} : pipe_row();
            tpl_scanhdl_t *scan = nullptr;
            ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(table)), 0, &scan), ST_OK);
            for (std::size_t i = 0; i < rows.size(); ++i) {
                ASSERT_EQ(scan->tpl_scan_fetch(first.list(), nullptr), ST_OK);
                EXPECT_EQ(rows[i].substr(0, joined(first).size()), joined(first));
                const bool read = skip == 0 || (skip == 1 && i % 2 == 1) || i + 1 == rows.size();
                if (!read)
                    continue;
                ASSERT_EQ(scan->tpl_scan_fetch_rest(rest.list()), ST_OK);
                const std::string expected = valve ? rows[i].substr(rows[i].find('|', rows[i].find('|') + 1) + 1)
                                                   : rows[i];
                EXPECT_EQ(joined(rest), expected) << "row " << i << ", skip " << skip;
            }
            EXPECT_EQ(scan->tpl_scan_fetch(first.list(), nullptr), SM_END_OF_SCAN);
            delete scan;
        }
    }
}

// A row may be read in three parts, the later ones for some rows only, each by its own list:
// every part has the values a whole row has. A list beyond the two further ones is refused.
TEST_F(ClassTables, RowsReadInThreeParts) {
    attach_sample();
    const int table = id_of(u"valve");
    row_t whole{{0, DT_INTEGER}, {5, DT_SMALLINT}, {11, DT_VARCHAR}, {2, DT_VARCHAR}, {9, DT_TIMESTAMP}};
    const std::vector<std::string> rows = scan_all(table, whole);
    ASSERT_GE(rows.size(), 5u);
    row_t first{{0, DT_INTEGER}, {5, DT_SMALLINT}}, second{{11, DT_VARCHAR}}, third{{2, DT_VARCHAR}, {9, DT_TIMESTAMP}};
    row_t other{{2, DT_VARCHAR}};
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(table), 0, &scan), ST_OK);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(scan->tpl_scan_fetch(first.list(), nullptr), ST_OK);
        if (i % 2 == 1)
            continue;
        ASSERT_EQ(scan->tpl_scan_fetch_rest(second.list()), ST_OK);
        if (i % 4 == 0) {
            ASSERT_EQ(scan->tpl_scan_fetch_rest(third.list()), ST_OK);
            EXPECT_EQ(joined(first) + "|" + joined(second) + "|" + joined(third), rows[i]) << "row " << i;
        } else {
            EXPECT_EQ(rows[i].substr(0, joined(first).size() + joined(second).size() + 1),
                      joined(first) + "|" + joined(second))
                << "row " << i;
        }
        if (i == 2) {
            EXPECT_NE(scan->tpl_scan_fetch_rest(other.list()), ST_OK);
        }
    }
    delete scan;
}

// After the end of a scan the rest of the row read last is still that row's, dynamic members
// included, on both extent kinds.
TEST_F(ClassTables, TheRestAfterTheEndIsTheLastRows) {
    attach_sample();
    for (const char16_t *table : {u"valve", u"pipe", u"line"}) {
        row_t whole = table[0] == u'v'   ? row_t{{0, DT_INTEGER}, {11, DT_VARCHAR}, {2, DT_VARCHAR}}
                      : table[0] == u'p' ? row_t{{0, DT_INTEGER}, {1, DT_VARCHAR}, {13, DT_VARCHAR}}
                                         : row_t{{0, DT_INTEGER}, {1, DT_VARCHAR}, {7, DT_INTEGER}};
        const std::vector<std::string> rows = scan_all(id_of(table), whole);
        ASSERT_FALSE(rows.empty());
        row_t first{{0, DT_INTEGER}};
        row_t rest = table[0] == u'v'   ? row_t{{11, DT_VARCHAR}, {2, DT_VARCHAR}}
                     : table[0] == u'p' ? row_t{{1, DT_VARCHAR}, {13, DT_VARCHAR}}
                                        : row_t{{1, DT_VARCHAR}, {7, DT_INTEGER}};
        tpl_scanhdl_t *scan = nullptr;
        ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(table)), 0, &scan), ST_OK);
        while (scan->tpl_scan_fetch(first.list(), nullptr) == ST_OK) {
        }
        EXPECT_EQ(scan->tpl_scan_fetch(first.list(), nullptr), SM_END_OF_SCAN);
        ASSERT_EQ(scan->tpl_scan_fetch_rest(rest.list()), ST_OK);
        EXPECT_EQ(joined(first) + "|" + joined(rest), rows.back());
        delete scan;
    }
}

// The object id is the key of a class table: its row, with the row id a scan gives it; an id of
// another class's object, or of none, has no row there.
TEST_F(ClassTables, ObjectIdKeysReadTheirClassOnly) {
    attach_sample();
    const int pipe = id_of(u"pipe");
    row_t row = pipe_row();
    std::vector<tid_hdl_t> tids;
    const std::vector<std::string> rows = scan_all(pipe, row, &tids);
    ASSERT_EQ(rows.size(), 6u);
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(pipe), &handle), ST_OK);
    for (int i : {2, 0, 5, 2}) {
        row_t again = pipe_row();
        tid_hdl_t tid;
        ASSERT_EQ(handle->tpl_fetch_key(rssid_t(pipe), 100 + i, again.list(), &tid), ST_OK);
        EXPECT_EQ(joined(again), rows[static_cast<std::size_t>(i)]);
        EXPECT_TRUE(tid.equal(tids[static_cast<std::size_t>(i)]));
    }
    row_t any{{0, DT_INTEGER}};
    for (std::int32_t key : {20, 203, 999, 0, -1}) // a nozzle, a valve, nothing
        EXPECT_EQ(handle->tpl_fetch_key(rssid_t(pipe), key, any.list(), nullptr), SM_END_OF_SCAN) << key;
    ASSERT_EQ(handle->tpl_fetch_key(rssid_t(id_of(u"valve")), 203, any.list(), nullptr), ST_OK);
    EXPECT_EQ(joined(any), "203");
    delete handle;
    EXPECT_TRUE(sm_keyed_by_oid(rssid_t(pipe)));
    EXPECT_FALSE(sm_keyed_by_oid(rssid_t(SYS_TABLES)));
}

// The keys of a class table in order from one on: the class's own ids only, whatever lies
// between them; none past the largest.
TEST_F(ClassTables, ObjectIdKeysStepInOrder) {
    attach_sample();
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(id_of(u"pipe")), &handle), ST_OK);
    const struct {
        const char16_t *table;
        std::int32_t from;
        status_t st;
        std::int32_t key;
    } cases[] = {
        {u"pipe", -5, ST_OK, 100},           {u"pipe", 0, ST_OK, 100},    {u"pipe", 100, ST_OK, 100},
        {u"pipe", 101, ST_OK, 101},          {u"pipe", 102, ST_OK, 102},  {u"pipe", 105, ST_OK, 105},
        {u"pipe", 106, SM_END_OF_SCAN, -1},  {u"valve", 101, ST_OK, 200}, {u"valve", 201, ST_OK, 201},
        {u"valve", 205, SM_END_OF_SCAN, -1}, {u"nozzle", 21, ST_OK, 21},  {u"nozzle", 28, SM_END_OF_SCAN, -1},
    };
    for (const auto &c : cases) {
        std::int32_t key = -1;
        EXPECT_EQ(handle->tpl_next_key(rssid_t(id_of(c.table)), c.from, &key), c.st) << c.from;
        EXPECT_EQ(key, c.key) << c.from;
    }
    std::int32_t key = -1;
    EXPECT_EQ(handle->tpl_next_key(rssid_t(SYS_TABLES), 0, &key), SM_END_OF_SCAN); // no class
    delete handle;
}

// How each column is read is found by the table's first read and kept for later handles:
// whichever columns a first handle read, later scans and key fetches of the same and other
// tables, with other columns in other orders, read what a single whole-row scan reads.
TEST_F(ClassTables, LaterHandlesReadWhatTheFirstRead) {
    attach_sample();
    const int pipe = id_of(u"pipe"), valve = id_of(u"valve");
    auto split = [](const std::string &row) {
        std::vector<std::string> fields;
        for (std::size_t at = 0;; ++at) {
            std::size_t bar = row.find('|', at);
            fields.push_back(row.substr(at, bar - at));
            if (bar == std::string::npos)
                return fields;
            at = bar;
        }
    };
    row_t valve_first{{11, DT_VARCHAR}, {0, DT_INTEGER}}; // a dynamic text first
    const std::vector<std::string> valves_first = scan_all(valve, valve_first);
    row_t whole = pipe_row(), reversed;
    for (std::size_t c = whole.size(); c-- > 0;)
        reversed.add(static_cast<int>(c), whole[c].type());
    const std::vector<std::string> pipes_reversed = scan_all(pipe, reversed);
    const std::vector<std::string> pipes = scan_all(pipe, whole);
    ASSERT_EQ(pipes.size(), 6u);
    EXPECT_EQ(pipes[0], "100|CWS-0101-01|10|0.1683|12.4|0.007110000122|40|3|-1294967295|20|0|1250|"
                        "NULL|Cooling water|4.2|0|24");
    ASSERT_EQ(pipes_reversed.size(), pipes.size());
    for (std::size_t i = 0; i < pipes.size(); ++i) {
        std::vector<std::string> fields = split(pipes_reversed[i]);
        std::reverse(fields.begin(), fields.end());
        EXPECT_EQ(fields, split(pipes[i])) << "row " << i;
    }
    row_t valve_whole{{0, DT_INTEGER}, {2, DT_VARCHAR}, {5, DT_SMALLINT}, {9, DT_TIMESTAMP}, {11, DT_VARCHAR}};
    const std::vector<std::string> valves = scan_all(valve, valve_whole);
    ASSERT_EQ(valves.size(), valves_first.size());
    for (std::size_t i = 0; i < valves.size(); ++i) {
        const std::vector<std::string> first = split(valves_first[i]), all = split(valves[i]);
        EXPECT_EQ(first[0], all[4]) << "row " << i;
        EXPECT_EQ(first[1], all[0]) << "row " << i;
    }
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(pipe), &handle), ST_OK);
    for (int i : {3, 1}) {
        row_t some{{13, DT_VARCHAR}, {1, DT_VARCHAR}, {0, DT_INTEGER}, {6, DT_VARCHAR}};
        ASSERT_EQ(handle->tpl_fetch_key(rssid_t(pipe), 100 + i, some.list(), nullptr), ST_OK);
        const std::vector<std::string> all = split(pipes[static_cast<std::size_t>(i)]);
        EXPECT_EQ(joined(some), all[13] + "|" + all[1] + "|" + all[0] + "|" + all[6]);
    }
    delete handle;
}

// A text member arrives in a VARCHAR value as its UTF-8 text, cut to the value's capacity, row
// after row through the same value: every length up to past the longest short string, the
// characters at both ends of ASCII, others than ASCII at the start and at the end, and an
// object without the value (NULL).
TEST_F(ClassTables, TextsArriveWholeInTextValues) {
    std::vector<std::string> texts; // as JSON writes them
    for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 17, 24, 33})
        texts.push_back(std::string("P0123456789abcdefghijklmnopqrstuvwxyz").substr(0, n));
    for (const char *edges : {R"(\u007fabc\u0001)", R"(\u0001bcdefgh\u007f)", R"(\u00e9bcde)", R"(abcd\u00e9)",
                              R"(\u00e9bcdefghi)", R"(abcdefgh\u00e9)", R"(abc\u00e9efghijklmnop)"})
        texts.push_back(edges);
    std::string objects;
    for (std::size_t i = 0; i <= texts.size(); ++i) {
        const std::string values = i < texts.size() ? R"({"Text": ")" + texts[i] + R"("})" : "{}";
        objects += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(i + 1) +
                   R"(, "class": "Label", "values": )" + values + "}";
    }
    attach_text(R"({"classes": [{"name": "Label", "members": [{"name": "Text", "type": "BSTR"}]}], "objects": [)" +
                objects + "]}");
    auto narrow = [](const std::string &json) { // the JSON escapes above as UTF-8
        std::string out;
        for (std::size_t i = 0; i < json.size(); ++i) {
            if (json.compare(i, 2, "\\u") != 0) {
                out += json[i];
                continue;
            }
            const unsigned unit = std::stoul(json.substr(i + 2, 4), nullptr, 16);
            if (unit < 0x80) {
                out += static_cast<char>(unit);
            } else {
                out += static_cast<char>(0xC0 | unit >> 6);
                out += static_cast<char>(0x80 | (unit & 0x3F));
            }
            i += 5;
        }
        return out;
    };
    for (int capacity : {40, 5}) {
        char_t text(capacity, 1);
        fldl_val_t list(2, 1);
        ASSERT_EQ(list.fv_add_val(1, &text, 0), ST_OK);
        tpl_scanhdl_t *scan = nullptr;
        ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(u"label")), 0, &scan), ST_OK);
        for (std::size_t i = 0; i <= texts.size(); ++i) {
            ASSERT_EQ(scan->tpl_scan_fetch(&list, nullptr), ST_OK) << i;
            if (i == texts.size()) {
                EXPECT_TRUE(text.is_null());
                continue;
            }
            const std::string want = narrow(texts[i]).substr(0, static_cast<std::size_t>(capacity));
            const std::string where = texts[i] + " into " + std::to_string(capacity);
            ASSERT_FALSE(text.is_null()) << where;
            EXPECT_EQ(std::string(text.text(), text.length()), want) << where;
            EXPECT_EQ(std::strlen(text.text()), want.size()) << where;
        }
        EXPECT_EQ(scan->tpl_scan_fetch(&list, nullptr), SM_END_OF_SCAN);
        delete scan;
    }
}

// What a table found about reading its columns belongs to the attach: after another attach, a
// class of the same name whose members are others, of other kinds, in other order, reads its
// own values.
TEST_F(ClassTables, AnotherAttachReadsItsOwnMembers) {
    const char *first = R"({ "classes": [ { "name": "Part", "members": [
        { "name": "Tag", "type": "BSTR" }, { "name": "Count", "type": "I4", "dynamic": true },
        { "name": "Size", "type": "R8" } ] } ],
      "objects": [ { "id": 7, "class": "Part", "values": { "Tag": "A-7", "Count": 3, "Size": 1.5 } } ] })";
    const char *second = R"({ "classes": [ { "name": "Part", "members": [
        { "name": "Size", "type": "R8", "dynamic": true }, { "name": "Count", "type": "I4" },
        { "name": "Tag", "type": "BSTR", "dynamic": true } ] } ],
      "objects": [ { "id": 9, "class": "Part", "values": { "Tag": "B-9", "Count": 4, "Size": 2.25 } } ] })";
    attach_text(first);
    row_t a{{0, DT_INTEGER}, {1, DT_VARCHAR}, {2, DT_INTEGER}, {3, DT_FLOAT}};
    EXPECT_EQ(scan_all(id_of(u"part"), a), (std::vector<std::string>{"7|A-7|3|1.5"}));
    manager->sm_shutdown();
    delete manager;
    delete rss;
    manager = nullptr, rss = nullptr;
    zfw_reset();
    MetadataManager::release();
    attach_text(second);
    row_t b{{0, DT_INTEGER}, {1, DT_FLOAT}, {2, DT_INTEGER}, {3, DT_VARCHAR}};
    EXPECT_EQ(scan_all(id_of(u"part"), b), (std::vector<std::string>{"9|2.25|4|B-9"}));
    row_t key{{3, DT_VARCHAR}, {1, DT_FLOAT}};
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(id_of(u"part")), &handle), ST_OK);
    ASSERT_EQ(handle->tpl_fetch_key(rssid_t(id_of(u"part")), 9, key.list(), nullptr), ST_OK);
    EXPECT_EQ(joined(key), "B-9|2.25");
    EXPECT_EQ(handle->tpl_fetch_key(rssid_t(id_of(u"part")), 7, key.list(), nullptr), SM_END_OF_SCAN);
    delete handle;
}

// Reading rows keeps no reference on any object's id: after scans of both extent kinds and a
// lookup by key, the rows' ids and those of the objects their interface values name hold none.
TEST_F(ClassTables, ReadingRowsKeepsNoIdReferences) {
    attach_sample();
    row_t pipes = pipe_row(), nozzles{{0, DT_INTEGER}, {2, DT_INTEGER}}, lines{{0, DT_INTEGER}, {1, DT_VARCHAR}};
    ASSERT_EQ(scan_all(id_of(u"pipe"), pipes).size(), 6u);
    ASSERT_EQ(scan_all(id_of(u"nozzle"), nozzles).size(), 8u);
    ASSERT_EQ(scan_all(id_of(u"line"), lines).size(), 3u);
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(id_of(u"valve")), &handle), ST_OK);
    row_t valve{{0, DT_INTEGER}, {3, DT_INTEGER}};
    ASSERT_EQ(handle->tpl_fetch_key(rssid_t(id_of(u"valve")), 203, valve.list(), nullptr), ST_OK);
    EXPECT_FALSE(valve[1].is_null()); // the valve's pipe, by its id
    delete handle;
    for (ZObjectId id = 0; id < 300; ++id)
        EXPECT_EQ(zpersist_id_references(mm().persist.get(), id), 0) << "object " << id;
}

TEST_F(ClassTables, WritesAreRefusedAndLocksSucceed) {
    attach_sample();
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(id_of(u"pipe")), &handle), ST_OK);
    row_t row{{0, DT_INTEGER}};
    tid_hdl_t tid(3, -1, -1, 100);
    EXPECT_EQ(handle->tpl_insert(row.list(), nullptr, &tid), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_update(&tid, row.list()), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_delete(&tid), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_sort(nullptr, nullptr), ST_NOTIMPL);
    EXPECT_EQ(handle->lock_table(3, 0), ST_OK);
    delete handle;
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(id_of(u"pipe")), 1, &scan), ST_OK);
    ASSERT_EQ(scan->tpl_scan_fetch(row.list(), nullptr), ST_OK);
    EXPECT_EQ(scan->tpl_scan_lck_demote_row(1), ST_OK);
    EXPECT_EQ(scan->tpl_scan_lck_unlock_row(), ST_OK);
    delete scan;
}

TEST_F(ClassTables, EmptyClassesMissingTablesAndBadColumns) {
    attach_text(R"({ "classes": [ { "name": "Empty", "members": [ { "name": "A", "type": "I4" } ] },
                                 { "name": "Full", "members": [ { "name": "A", "type": "I4" } ] } ],
                    "objects": [ { "id": 7, "class": "Full", "values": { "A": 1 } } ] })");
    row_t row{{0, DT_INTEGER}, {1, DT_INTEGER}};
    EXPECT_TRUE(scan_all(100, row).empty());

    tpl_scanhdl_t *scan = nullptr;
    EXPECT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(102), 0, &scan), SM_NO_TABLE);
    ASSERT_NE(scan, nullptr); // made, delivering no row
    EXPECT_EQ(scan->tpl_scan_fetch(row.list(), nullptr), SM_END_OF_SCAN);
    delete scan;

    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(101), 0, &scan), ST_OK);
    row_t beyond{{0, DT_INTEGER}, {2, DT_INTEGER}};
    EXPECT_EQ(scan->tpl_scan_fetch(beyond.list(), nullptr), E_FAIL);
    delete scan;
}
