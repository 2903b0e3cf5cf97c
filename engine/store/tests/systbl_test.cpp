// The synthesised catalog tables: rows of each table, scans, row ids and fetch by row id.
#include "engine/store/tests/store_test.h"

#include <map>

namespace {

// The members differ in their flags: Tag is required, which makes its column not nullable, and
// Mass is dynamic, which leaves its column like that of a plain R8 member.
const char *pipe_beam = R"({ "classes": [
    { "name": "Pipe", "members": [ { "name": "Tag", "type": "BSTR", "required": true },
                                   { "name": "Len", "type": "R8" },
                                   { "name": "Mass", "type": "R8", "dynamic": true } ] },
    { "name": "beam", "members": [] } ],
  "objects": [] })";

// The column types of each system table: I integer, S smallint, T text.
const std::map<int, std::string> layouts = {
    {SYS_TBLSPACES, "IT"},         {SYS_TABLES, "ITTTTIITTTTTI"},    {SYS_COLUMNS, "ITTTTIITT"},
    {SYS_INDEXES, "IITTTTTTTTTI"}, {SYS_TABAUTH, "TTTTTTTTTTT"},     {SYS_SYNONYMS, "TTTTTST"},
    {SYS_CALCTABLE, "I"},          {SYS_DATATYPES, "TSITTTSSSSSST"},
};

// Builds one empty value per letter of the layout, with the column number as its position. at()
// throws for a table without a layout, so rows_of() looks the table up first.
row_t system_row(int table) {
    row_t row;
    const std::string &layout = layouts.at(table);
    for (std::size_t c = 0; c < layout.size(); ++c)
        row.add(static_cast<int>(c), layout[c] == 'T' ? DT_VARCHAR : layout[c] == 'S' ? DT_SMALLINT : DT_INTEGER);
    return row;
}

class SystemTables : public attached {
  protected:
    std::vector<std::string> rows_of(int table, std::vector<tid_hdl_t> *tids = nullptr) {
        // Tables without a layout, such as SYS_DBAUTH or 99, are read through one integer column.
        // That is enough to show that their scans deliver no row.
        row_t row = layouts.count(table) ? system_row(table) : row_t{{0, DT_INTEGER}};
        return scan_all(table, row, tids);
    }
};

} // namespace

TEST_F(SystemTables, TblspacesHasOneRow) {
    attach_text(pipe_beam);
    EXPECT_EQ(rows_of(SYS_TBLSPACES), (std::vector<std::string>{"0|system"}));
}

// The classes are tables (T), the engine's own catalog tables system tables (S).
TEST_F(SystemTables, TablesListsTheCatalogInNameOrder) {
    attach_text(pipe_beam);
    auto rows = rows_of(SYS_TABLES);
    // Two classes and eight catalog tables.
    ASSERT_EQ(rows.size(), 10u);
    // Ids follow the order of the document, from 100 for Pipe, while the rows follow the names.
    // That is why beam comes first with 101.
    EXPECT_EQ(rows[0], "101|beam|davavo|davavo|T|20|0|N|N|N|N|Y|0");
    EXPECT_EQ(rows[1], "100|pipe|davavo|davavo|T|20|0|N|N|N|N|Y|0");
    EXPECT_EQ(rows[2], "9|syscalctable|davavo|davavo|S|20|0|N|N|N|N|Y|0");
    EXPECT_EQ(rows[4], "10|sysdatatypes|davavo|davavo|S|20|0|N|N|N|N|Y|0");
    EXPECT_EQ(rows[8], "1|systables|davavo|davavo|S|20|0|N|N|N|N|Y|0");
    EXPECT_EQ(rows[9], "0|systblspaces|davavo|davavo|S|20|0|N|N|N|N|Y|0");
}

TEST_F(SystemTables, ColumnsOfClassesAndOfSystemTables) {
    attach_text(pipe_beam);
    auto rows = rows_of(SYS_COLUMNS);
    // The counts stand in table name order, so they also give the index of each table's first row:
    // beam 0, pipe 1 to 4, syscalctable 5, syscolumns from 6.
    ASSERT_EQ(rows.size(), 1u + 4u + 1u + 9u + 13u + 12u + 7u + 11u + 13u + 2u);
    // The fields used below are the position (0), column name (1), table (2), type name (4), width
    // (5) and nullability (7).
    EXPECT_EQ(rows[0], "0|oid|beam|davavo|integer|4|0|N|NULL");
    EXPECT_EQ(rows[1], "0|oid|pipe|davavo|integer|4|0|N|NULL");
    EXPECT_EQ(rows[2], "1|tag|pipe|davavo|varchar|255|0|N|NULL"); // required
    EXPECT_EQ(rows[3], "2|len|pipe|davavo|float|8|0|Y|NULL");
    EXPECT_EQ(rows[4], "3|mass|pipe|davavo|float|8|0|Y|NULL");
    EXPECT_EQ(rows[5], "0|id|syscalctable|davavo|integer|4|0|N|NULL");
    EXPECT_EQ(rows[6], "0|id|syscolumns|davavo|integer|4|0|N|NULL");
    // syscolumns starts at row 6, so its column at position 6 is row 12.
    EXPECT_EQ(rows[12], "6|scale|syscolumns|davavo|integer|4|0|Y|NULL");

    // systables' thirteen template columns in order, with their widths.
    std::vector<std::string> names;
    std::vector<std::string> widths;
    for (const auto &r : rows)
        if (r.find("|systables|") != std::string::npos) {
            std::vector<std::string> parts;
            std::size_t at = 0, bar;
            // Splits at the bars and drops what follows the last one. For
            // "0|id|systables|davavo|integer|4|0|N|NULL" the parts end at "N", with parts[1] "id"
            // and parts[5] "4".
            while ((bar = r.find('|', at)) != std::string::npos)
                parts.push_back(r.substr(at, bar - at)), at = bar + 1;
            names.push_back(parts[1]);
            widths.push_back(parts[5]);
        }
    EXPECT_EQ(names, (std::vector<std::string>{"id", "tbl", "creator", "owner", "tbltype", "tblpctfree", "segid",
                                               "has_pcnstrs", "has_fcnstrs", "has_ccnstrs", "has_ucnstrs", "tbl_status",
                                               "rssid"}));
    EXPECT_EQ(widths, (std::vector<std::string>{"4", "32", "32", "32", "1", "4", "4", "1", "1", "1", "1", "1", "4"}));
}

TEST_F(SystemTables, TheSamplesMembersInMemberOrderWithTheirTypes) {
    attach_sample();
    auto rows = rows_of(SYS_COLUMNS);
    std::vector<std::string> pipe;
    for (const auto &r : rows)
        if (r.find("|pipe|davavo|") != std::string::npos)
            pipe.push_back(r);
    // oid and sixteen members, so the index into pipe is also the column position.
    ASSERT_EQ(pipe.size(), 17u);
    EXPECT_EQ(pipe[1], "1|tag|pipe|davavo|varchar|255|0|N|NULL");
    EXPECT_EQ(pipe[2], "2|line|pipe|davavo|integer|4|0|Y|NULL");
    EXPECT_EQ(pipe[6], "6|schedule|pipe|davavo|varchar|255|0|Y|NULL");
    EXPECT_EQ(pipe[10], "10|insulated|pipe|davavo|smallint|2|0|Y|NULL");
    EXPECT_EQ(pipe[12], "12|reserved|pipe|davavo|varbinary|0|0|Y|NULL");
    EXPECT_EQ(pipe[16], "16|inspectioninterval|pipe|davavo|smallint|2|0|Y|NULL");
}

TEST_F(SystemTables, IndexesTabauthAndSynonyms) {
    attach_text(pipe_beam);
    // The rows come in index name order, which is not the order of their ids: 1, 2, 0.
    EXPECT_EQ(rows_of(SYS_INDEXES), (std::vector<std::string>{"1|0|syscolidx|davavo|syscolumns|davavo|tbl|U|A|Y|B|0",
                                                              "2|0|sysidxidx|davavo|sysindexes|davavo|tbl|U|A|Y|B|0",
                                                              "0|0|systblidx|davavo|systables|davavo|tbl|U|A|Y|B|0"}));
    auto auth = rows_of(SYS_TABAUTH);
    // One row for each table of the catalog, in the same name order, which puts pipe second.
    ASSERT_EQ(auth.size(), 10u);
    EXPECT_EQ(auth[1], "davavo|public|davavo|pipe| | | |y| | | ");
    // Tables with no rows and ids of no table scan as empty. They are not errors.
    EXPECT_TRUE(rows_of(SYS_SYNONYMS).empty());
    EXPECT_TRUE(rows_of(SYS_DBAUTH).empty());
    EXPECT_TRUE(rows_of(SYS_COLAUTH).empty());
    EXPECT_TRUE(rows_of(99).empty());
}

TEST_F(SystemTables, CalcTableAndDataTypes) {
    attach_text(pipe_beam);
    EXPECT_EQ(rows_of(SYS_CALCTABLE), (std::vector<std::string>{"0"}));
    auto types = rows_of(SYS_DATATYPES);
    ASSERT_EQ(types.size(), 21u);
    // By data type; the two rows of "float" serve SQL_FLOAT and SQL_DOUBLE.
    EXPECT_EQ(types[0], "bit|-7|1|NULL|NULL|NULL|1|0|2|0|0|0|NULL");
    EXPECT_EQ(types[7], "character|1|900|'|'|length|1|1|3|NULL|0|NULL|NULL");
    EXPECT_EQ(types[8], "money|2|32|NULL|NULL|NULL|1|0|2|0|1|0|NULL");
    EXPECT_EQ(types[9], "numeric|2|32|NULL|NULL|precision,scale|1|0|2|0|0|0|NULL");
    EXPECT_EQ(types[13], "float|6|15|NULL|NULL|NULL|1|0|2|0|0|0|NULL");
    EXPECT_EQ(types[15], "double precision|8|15|NULL|NULL|NULL|1|0|2|0|0|0|NULL");
    EXPECT_EQ(types[16], "float|8|15|NULL|NULL|NULL|1|0|2|0|0|0|NULL");
    EXPECT_EQ(types[19], "timestamp|11|23|'|'|NULL|1|0|2|NULL|0|NULL|NULL");
    EXPECT_EQ(types[20], "varchar|12|900|'|'|max length|1|1|3|NULL|0|NULL|NULL");
    // Below -7, the type number of the first row, so the first comparison holds.
    int previous = -99;
    for (const auto &r : types) {
        // The second field is the type number, and stoi stops at the bar behind it: "bit|-7|1"
        // gives -7. Equal neighbours are allowed, as rows 15 and 16 both have type 8.
        int type = std::stoi(r.substr(r.find('|') + 1));
        EXPECT_LE(previous, type) << r;
        previous = type;
    }

    // Their syscolumns rows, from the templates.
    std::vector<std::string> columns;
    for (const auto &r : rows_of(SYS_COLUMNS))
        if (r.find("|sysdatatypes|") != std::string::npos || r.find("|syscalctable|") != std::string::npos)
            columns.push_back(r);
    // One column of syscalctable and thirteen of sysdatatypes. The first takes index 0, so a
    // sysdatatypes column stands at its position plus one.
    ASSERT_EQ(columns.size(), 14u);
    EXPECT_EQ(columns[0], "0|id|syscalctable|davavo|integer|4|0|N|NULL");
    EXPECT_EQ(columns[1], "0|typename|sysdatatypes|davavo|varchar|32|0|N|NULL");
    EXPECT_EQ(columns[2], "1|datatype|sysdatatypes|davavo|smallint|2|0|N|NULL");
    EXPECT_EQ(columns[4], "3|literalprefix|sysdatatypes|davavo|varchar|32|0|Y|NULL");
    EXPECT_EQ(columns[13], "12|localtypename|sysdatatypes|davavo|varchar|32|0|Y|NULL");
}

// The table space row does not depend on the classes. The other tables checked here are empty, the
// engine's own entries included.
TEST_F(SystemTables, AnEmptyCatalogHasOnlyTheTableSpace) {
    win32_set_open_file_answer("");
    connect();
    EXPECT_TRUE(rows_of(SYS_TABLES).empty());
    EXPECT_TRUE(rows_of(SYS_COLUMNS).empty());
    EXPECT_TRUE(rows_of(SYS_INDEXES).empty());
    EXPECT_TRUE(rows_of(SYS_TABAUTH).empty());
    EXPECT_EQ(rows_of(SYS_TBLSPACES).size(), 1u);
}

TEST_F(SystemTables, AnExhaustedScanStaysExhausted) {
    attach_text(pipe_beam);
    tpl_scanhdl_t *scan = nullptr;
    ASSERT_EQ(rss->tpl_scanhdl_ctor(0, rssid_t(SYS_TBLSPACES), 0, &scan), ST_OK);
    row_t row = system_row(SYS_TBLSPACES);
    // The row id argument may be null when the caller does not want it.
    EXPECT_EQ(scan->tpl_scan_fetch(row.list(), nullptr), ST_OK);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scan->tpl_scan_fetch(row.list(), nullptr), SM_END_OF_SCAN);
    // Locks are answered with ST_OK even when the scan stands on no row.
    EXPECT_EQ(scan->tpl_scan_lck_demote_row(1), ST_OK);
    EXPECT_EQ(scan->tpl_scan_lck_unlock_row(), ST_OK);
    delete scan;
}

TEST_F(SystemTables, RowIdsFetchTheirRowsAgain) {
    attach_text(pipe_beam);
    for (int table : {SYS_TBLSPACES, SYS_TABLES, SYS_COLUMNS, SYS_INDEXES, SYS_TABAUTH, SYS_CALCTABLE, SYS_DATATYPES}) {
        std::vector<tid_hdl_t> tids;
        auto rows = rows_of(table, &tids);
        ASSERT_FALSE(rows.empty());
        tpl_hdl_t *handle = nullptr;
        // One handle serves the whole loop's seven tables, because part 0 of the row id chooses
        // the table and not the id the handle was opened with.
        ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(SYS_TABLES), &handle), ST_OK); // any system id
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(tids[i].part(0), table);
            EXPECT_EQ(tids[i].part(3), 0);
            if (table != SYS_COLUMNS) {
                EXPECT_EQ(tids[i].part(2), 0);
            }
            // A new row for each fetch, so a value left by the fetch before cannot make the
            // comparison succeed.
            row_t row = system_row(table);
            ASSERT_EQ(handle->tpl_fetch(&tids[i], 0, row.list()), ST_OK);
            EXPECT_EQ(joined(row), rows[i]);
        }
        delete handle;
    }
    // syscolumns rows carry the column position.
    std::vector<tid_hdl_t> tids;
    rows_of(SYS_COLUMNS, &tids);
    char text[32];
    // Row 3 follows beam's oid and pipe's oid and tag. Its id therefore reads table 2, pipe at
    // place 1, column position 2.
    ASSERT_EQ(tids[3].tid_to_char(text, sizeof text), ST_OK);
    EXPECT_STREQ(text, "2,1,2,0"); // pipe, column len
}

TEST_F(SystemTables, RowIdsOfNoRowAndRefusedWrites) {
    attach_text(pipe_beam);
    tpl_hdl_t *handle = nullptr;
    ASSERT_EQ(rss->tpl_hdl_ctor(0, rssid_t(SYS_TABLES), &handle), ST_OK);
    row_t row = system_row(SYS_TABLES);
    // Mostly the first number past the end: 10 tables, 4 columns of pipe, 3 indexes, 1 table
    // space, 1 row of syscalctable and 21 types. A negative row number is answered in the same
    // way.
    for (auto t : {tid_hdl_t(1, 10, 0, 0), tid_hdl_t(1, -1, 0, 0), tid_hdl_t(2, 1, 4, 0), tid_hdl_t(3, 3, 0, 0),
                   tid_hdl_t(0, 1, 0, 0), tid_hdl_t(8, 0, 0, 0), tid_hdl_t(9, 1, 0, 0), tid_hdl_t(10, 21, 0, 0)})
        EXPECT_EQ(handle->tpl_fetch(&t, 0, row.list()), SM_END_OF_SCAN);
    // This row exists, so the refusals below come from the calls and not from a bad row id.
    tid_hdl_t t(1, 0, 0, 0);
    EXPECT_EQ(handle->tpl_insert(row.list(), nullptr, &t), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_update(&t, row.list()), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_delete(&t), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_sort(nullptr, nullptr), ST_NOTIMPL);
    EXPECT_EQ(handle->lock_table(3, 0), ST_OK);
    // The figures start at -1 so that a call that writes nothing can be told from one that answers
    // 0. tpl_getcolsel reports ST_OK and leaves the figure alone, so its caller has to set a
    // default first.
    double cost = -1;
    int figure = -1;
    tpl_tblinfo_t info{};
    EXPECT_EQ(handle->tpl_getsortcost(10, nullptr, &cost), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_getcostinfo(0, &figure), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_gettblinfo(&info), ST_NOTIMPL);
    EXPECT_EQ(handle->tpl_getcolsel(1, nullptr, 0, &cost), ST_OK);
    EXPECT_EQ(cost, -1); // not written
    delete handle;
}
