// The metadata back end: attach paths, the table catalog, the index list, the lookup and the
// member type mapping.
#include "engine/store/tests/store_test.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>

namespace {

// The classes stand in the reverse of their sorted order, so ids (given in document order) and
// positions (sorted by lower-case name) cannot be mistaken for each other. The class without
// members covers a table that has nothing but "oid".
const char *pipe_beam = R"({ "classes": [
    { "name": "Pipe", "members": [ { "name": "Tag", "type": "BSTR" }, { "name": "Len", "type": "R8" } ] },
    { "name": "beam", "members": [] } ],
  "objects": [] })";

// Keeps the order of mm.tables instead of sorting, so comparing the result checks the order as
// well as the names.
std::vector<std::string> catalog_names(const MetadataManager &mm) {
    std::vector<std::string> names;
    for (const auto &t : mm.tables)
        names.push_back(t.text);
    return names;
}

// Adds nothing of its own: the base sets the framework back before each test and releases the
// shared back end after it.
class Catalog : public attached {};

} // namespace

// Two numberings are told apart here: "Pipe" comes first in the document and gets id 100, yet its
// table stands at position 1, after "beam" with id 101. Two classes and eight system tables make
// the ten names.
TEST_F(Catalog, ClassesAreNumberedInMetadataOrderAndSortedWithTheSystemTables) {
    attach_text(pipe_beam);
    EXPECT_EQ(catalog_names(mm()),
              (std::vector<std::string>{"beam", "pipe", "syscalctable", "syscolumns", "sysdatatypes", "sysindexes",
                                        "syssynonyms", "systabauth", "systables", "systblspaces"}));
    int pos = -1;
    // ASSERT, because the lines after it index tables with the position; a failed lookup would
    // leave them with a position that is no match.
    ASSERT_EQ(mm().lookup(MM_TABLES, u"pipe", &pos), ST_OK);
    EXPECT_EQ(mm().tables[pos].id, 100);
    EXPECT_EQ(mm().tables[pos].column_count, 3); // oid, tag, len
    ASSERT_EQ(mm().lookup(MM_TABLES, u"beam", &pos), ST_OK);
    EXPECT_EQ(mm().tables[pos].id, 101);
    EXPECT_EQ(mm().tables[pos].column_count, 1); // a class without members has only "oid"
    // Column 0 is "oid", which comes from no member of the class, so its member pointer is null.
    EXPECT_FALSE(mm().tables[pos].columns[0].member);

    // The ids of the system tables have gaps (4, 6 and 7 do not occur) and do not follow the
    // sorted order, so an id cannot be used as a position or the other way round.
    struct {
        const char16_t *name;
        int id, columns;
    } system[] = {
        {u"systblspaces", 0, 2}, {u"systables", 1, 13},  {u"syscolumns", 2, 9},   {u"sysindexes", 3, 12},
        {u"systabauth", 5, 11},  {u"syssynonyms", 8, 7}, {u"syscalctable", 9, 1}, {u"sysdatatypes", 10, 13},
    };
    for (auto &s : system) {
        ASSERT_EQ(mm().lookup(MM_TABLES, s.name, &pos), ST_OK);
        EXPECT_EQ(mm().tables[pos].id, s.id);
        EXPECT_EQ(mm().tables[pos].column_count, s.columns);
        // A system table has no class behind it; the null cls is what tells it from a table made
        // for a class of the document.
        EXPECT_FALSE(mm().tables[pos].cls);
    }
}

// Five classes and eight system tables give thirteen names, sorted together: "valve" lands after
// the system tables, the other four before them.
TEST_F(Catalog, TheSampleHasItsFiveClassesInLowerCase) {
    attach_sample();
    EXPECT_EQ(catalog_names(mm()), (std::vector<std::string>{"equipment", "line", "nozzle", "pipe", "syscalctable",
                                                             "syscolumns", "sysdatatypes", "sysindexes", "syssynonyms",
                                                             "systabauth", "systables", "systblspaces", "valve"}));
    int pos = -1;
    ASSERT_EQ(mm().lookup(MM_TABLES, u"valve", &pos), ST_OK);
    EXPECT_EQ(mm().tables[pos].id, 101); // second class of the document
    EXPECT_EQ(mm().tables[pos].column_count, 12);
    // Column numbers equal their index, with no gaps: "oid" is 0 and the eleven members follow as
    // 1 to 11.
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(mm().tables[pos].columns[k].number, k);
}

// A class whose table the engine could not reach fails the attach, and the connection with it:
// names equal in lower case, a catalog table's name, too many members, a member named oid.
TEST_F(Catalog, ClassesWithoutAReachableTableFailTheAttach) {
    // Writes n members of which only the first has a chosen name; the others are m1, m2 and so on.
    // members(2, "OID") gives "OID" and "m1", so the name under test is the sole possible cause of
    // a failure.
    auto members = [](int n, const char *first) {
        std::string list = "[";
        for (int i = 0; i < n; ++i)
            list += std::string(i ? ", " : "") + "{ \"name\": \"" + (i ? "m" + std::to_string(i) : first) +
                    "\", \"type\": \"I4\" }";
        return list + "]";
    };
    auto one_class = [](const std::string &name, const std::string &list) {
        return "{ \"classes\": [ { \"name\": \"" + name + "\", \"members\": " + list + " } ] }";
    };
    // The cases come in pairs around each limit. 499 members and "oid" make 500 columns and
    // attach, 500 members do not. "oids" and "system" attach, so the whole name is compared, not
    // its beginning. "sysviews" is refused although the catalog does not list such a table: the
    // reserved names are more than the eight listed ones.
    const struct {
        std::string text;
        const char *failure; // null: attaches
    } cases[] = {
        {R"({ "classes": [ { "name": "Pipe", "members": [] }, { "name": "PIPE", "members": [] } ] })",
         "class \"PIPE\": its table name \"pipe\" is the one of class \"Pipe\""},
        {one_class("SysTables", "[]"), "class \"SysTables\": \"systables\" is the name of a table of the catalog"},
        {one_class("sysviews", "[]"), "class \"sysviews\": \"sysviews\" is the name of a table of the catalog"},
        {one_class("Wide", members(500, "m0")),
         "class \"Wide\" has 500 members: a table holds at most 499 besides \"oid\""},
        {one_class("Wide", members(499, "m0")), nullptr},
        {one_class("Pipe", members(2, "OID")), "class \"Pipe\": its member \"OID\" would be a second column \"oid\""},
        {one_class("Pipe", members(2, "oids")), nullptr},
        {one_class("system", "[]"), nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        zfw_run_application(parse_document(c.text).get());
        sm_hdl_t *made = nullptr;
        // Called directly, with a local manager, because connect() asserts success and most of
        // these cases have to fail.
        status_t st = sm_hdl_ctor(nullptr, nullptr, nullptr, &made);
        if (c.failure) {
            EXPECT_EQ(st, SM_E_ATTACH);
            EXPECT_STREQ(sm_attach_failure(), c.failure);
        } else {
            EXPECT_EQ(st, ST_OK);
            // A successful attach leaves an empty reason, even right after a case that failed: the
            // message of the case before must not linger.
            EXPECT_STREQ(sm_attach_failure(), "");
        }
        // Frees the manager in both outcomes; deleting a null pointer does nothing. The back end
        // has to go with it, or the next case would share this one's catalog instead of attaching
        // to its own document.
        delete made;
        EXPECT_EQ(MetadataManager::get(), nullptr);
    }
}

// A miss answers the insertion point negated: "q" belongs between "pipe" (1) and "syscalctable"
// (2) and gives -2, "zzz" belongs after all ten and gives -10. Position 0 is ambiguous, being the
// answer for "beam" found and for "aaa" missing, so a caller has to go by the status and not by
// the sign.
TEST_F(Catalog, LookupIgnoresCaseAndAnswersTheInsertionPoint) {
    attach_text(pipe_beam);
    struct {
        const char16_t *name;
        status_t st;
        int pos;
    } cases[] = {
        {u"SYSTABLES", ST_OK, 8},    {u"beam", ST_OK, 0},        {u"systblspaces", ST_OK, 9},
        {u"aaa", SM_END_OF_SCAN, 0}, {u"q", SM_END_OF_SCAN, -2}, {u"zzz", SM_END_OF_SCAN, -10},
        {u"", SM_END_OF_SCAN, 0},
    };
    for (auto &c : cases) {
        // 99 is none of the expected positions, so a lookup that leaves the position unwritten
        // shows up.
        int pos = 99;
        EXPECT_EQ(mm().lookup(MM_TABLES, c.name, &pos), c.st);
        EXPECT_EQ(pos, c.pos);
    }
}

// The list is ordered by the table an index belongs to, not by index id: position 0 holds id 1 and
// position 2 holds id 0.
TEST_F(Catalog, TheIndexListHoldsTheThreeCatalogIndexesByTable) {
    attach_text(pipe_beam);
    ASSERT_EQ(mm().index_count(), 3);
    EXPECT_EQ(mm().indexes[0].name_text, "syscolidx");
    EXPECT_EQ(mm().indexes[1].name_text, "sysidxidx");
    EXPECT_EQ(mm().indexes[2].name_text, "systblidx");
    EXPECT_EQ(mm().indexes[0].id, 1);
    EXPECT_EQ(mm().indexes[2].id, 0);
    int pos = -1;
    // The key of an index lookup is the table's name, not the index's: "SysIndexes" finds
    // "sysidxidx" at position 1, again without regard to case.
    ASSERT_EQ(mm().lookup(MM_INDEXES, u"SysIndexes", &pos), ST_OK);
    EXPECT_EQ(pos, 1);
    // Tables made for classes have no entry in the index list.
    EXPECT_EQ(mm().lookup(MM_INDEXES, u"pipe", &pos), SM_END_OF_SCAN);
}

TEST_F(Catalog, AttachKeepsTheFrameworkInterfacesUntilShutdown) {
    attach_sample();
    // The flags are state outside the manager: 4 while attached, and back to 0 once the shutdown
    // is done.
    EXPECT_EQ(HRGetLogErrFlags(), 4u);
    EXPECT_TRUE(mm().persist && mm().extents && mm().metadata);
    EXPECT_FALSE(mm().application); // the running application's document: not held
    // Releases the back end while the manager object lives on. TearDown shuts the same manager
    // down once more, so a repeated shutdown must do no harm.
    manager->sm_shutdown();
    EXPECT_EQ(MetadataManager::get(), nullptr);
    EXPECT_EQ(HRGetLogErrFlags(), 0u);
}

// ---- Attach paths ----

TEST_F(Catalog, WithoutAnApplicationTheDialogsDocumentIsOpenedByTheApplication) {
    // SetUp has reset the framework and cleared the document variables, so the dialog's answer is
    // what is left to name a document. It has to be set before connect(), which performs the
    // attach.
    win32_set_open_file_answer(sample_path().c_str());
    connect();
    // The same thirteen tables as when the sample is the active document.
    EXPECT_EQ(mm().table_count(), 13);
    EXPECT_TRUE(mm().application); // held until shutdown
}

TEST_F(Catalog, ACancelledDialogLeavesAnEmptyCatalogAndTheConnectionSucceeds) {
    win32_set_open_file_answer("");
    connect();
    // connect() returns nothing, and an ASSERT that fails inside it ends only connect() itself;
    // the test has to check for itself that there is a manager before it goes on.
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(mm().table_count(), 0);
    EXPECT_EQ(mm().index_count(), 0);
    row_t row{{0, DT_INTEGER}};
    // The system tables are absent too: a scan of "systables" can be opened but ends at once.
    // scan_all itself expects that end to be a regular one.
    EXPECT_TRUE(scan_all(SYS_TABLES, row).empty());
    // Asked directly, the attach does report that no application was found, while the connection
    // above succeeded. A successful connection therefore does not prove that there is a document.
    EXPECT_EQ(mm().attach(), CO_E_APPNOTFOUND);
}

// The loader's message goes with the failure, as the reason of the attach.
TEST_F(Catalog, ADocumentThatDoesNotLoadFailsTheAttachWithTheLoadersMessage) {
    zfw_set_active_document("/nonexistent/plant.vtd");
    EXPECT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager), SM_E_ATTACH);
    EXPECT_STREQ(sm_attach_failure(), "/nonexistent/plant.vtd: cannot read the file: No such file or directory");
    delete manager;
    // TearDown shuts down and deletes whatever manager is set, so the pointer must not outlive the
    // object.
    manager = nullptr;
    EXPECT_EQ(MetadataManager::get(), nullptr);

    // Without an application the open dialog's document is opened the same way.
    zfw_set_active_document(nullptr);
    unsetenv("VTD_ACTIVE_DOCUMENT");
    // The path exists and can be opened but is no regular file, so the loader refuses it on
    // another ground than the missing file above.
    win32_set_open_file_answer("/dev/null");
    EXPECT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &manager), SM_E_ATTACH);
    EXPECT_STREQ(sm_attach_failure(), "/dev/null: not a regular file");
    delete manager;
    manager = nullptr;
}

TEST_F(Catalog, AMissingSystemTableNameEndsTheBuild) {
    // Names for ids 0 and 1 alone: the next system table, "syscolumns" with id 2, finds no string.
    // The array is static and so outlives the call that hands it over.
    static const win32_string_resource partial[] = {{0, u"systblspaces"}, {1, u"systables"}};
    zfw_run_application(parse_document(pipe_beam).get());
    // Making and attaching are done apart here, so that the string table can be replaced between
    // the two.
    MetadataManager *made = MetadataManager::make();
    ASSERT_NE(made, nullptr);
    win32_set_string_table(drv_module_handle(), partial, 2);
    EXPECT_EQ(made->attach(), MM_E_NOSTRING);
    EXPECT_EQ(made->index_count(), 0); // the index list follows only a complete catalog
    // Puts the full string table back, as the replaced one would stay in force for later tests.
    // The checks after the replacement are EXPECTs so that a failure cannot skip this line.
    mm_register_strings();
}

TEST_F(Catalog, TheFirstManagerAttachesAndLaterOnesShareTheBackEnd) {
    attach_text(pipe_beam);
    MetadataManager *first = MetadataManager::get();
    sm_hdl_t *second = nullptr;
    ASSERT_EQ(sm_hdl_ctor(nullptr, nullptr, nullptr, &second), ST_OK);
    // The second manager gets the very same object, not a second catalog built from the same
    // document.
    EXPECT_EQ(MetadataManager::get(), first);
    delete second; // a manager that never shut down releases the back end as it goes
    // The back end is gone for the first manager too, which still exists: it is not counted per
    // manager. TearDown then shuts that first manager down with no back end left.
    EXPECT_EQ(MetadataManager::get(), nullptr);
}

// ---- Types and values ----

TEST(MemberTypes, SqlTypesAndWidths) {
    // The width is that of the column, not of the member's value: a DATE is an 8-byte double but
    // has width 4 as a timestamp, and both text types have 255. A type with no column form, here
    // VT_ERROR, answers a null name and -1, which differs from the valid width 0 of "varbinary".
    struct {
        VARTYPE vt;
        const char *type;
        int width;
    } cases[] = {
        {VT_I2, "smallint", 2},     {VT_BOOL, "smallint", 2},  {VT_I4, "integer", 4},     {VT_DISPATCH, "integer", 4},
        {VT_UNKNOWN, "integer", 4}, {VT_UI4, "integer", 4},    {VT_INT, "integer", 4},    {VT_R4, "real", 4},
        {VT_R8, "float", 8},        {VT_DATE, "timestamp", 4}, {VT_BSTR, "varchar", 255}, {VT_PTR, "varchar", 255},
        {VT_UI1, "tinyint", 1},     {VT_VOID, "varbinary", 0}, {VT_ERROR, nullptr, -1},
    };
    for (auto &c : cases) {
        EXPECT_STREQ(mm_sql_type(c.vt), c.type) << c.vt;
        EXPECT_EQ(mm_type_width(c.vt), c.width) << c.vt;
    }
}

TEST(MemberTypes, ValuesArriveInTheHostFormOfTheirType) {
    std::int16_t i2 = -7;
    // VARIANT_TRUE is -1, not 1, and the smallint column shows it unchanged.
    VARIANT_BOOL yes = VARIANT_TRUE;
    std::int32_t i4 = 123456;
    float r4 = 1.5f;
    double r8 = 0.1683;
    std::uint8_t ui1 = 200;
    // Above the largest signed 32-bit number: 3000000001 - 4294967296 = -1294967295, the value
    // expected below.
    std::uint32_t ui4 = 3000000001u;
    struct {
        VARTYPE vt;
        const void *p;
        dtype_id type;
        int host;
        double number;
    } cases[] = {
        {VT_I2, &i2, DT_SMALLINT, HOST_SMALLINT, -7},
        {VT_BOOL, &yes, DT_SMALLINT, HOST_SMALLINT, -1},
        {VT_I4, &i4, DT_INTEGER, HOST_INTEGER, 123456},
        {VT_INT, &i4, DT_INTEGER, HOST_INTEGER, 123456},
        {VT_UI4, &ui4, DT_INTEGER, HOST_INTEGER, -1294967295}, // the integer column keeps the bits
        {VT_R4, &r4, DT_REAL, HOST_REAL, 1.5},
        {VT_R8, &r8, DT_FLOAT, HOST_FLOAT, 0.1683},
        {VT_UI1, &ui1, DT_TINYINT, HOST_TINYINT, 200},
    };
    for (auto &c : cases) {
        // A new value starts as NULL, so is_null() being false at the end shows that setting it
        // cleared that state. The host field records which setter the value arrived through.
        tv_t v(c.type);
        ASSERT_EQ(mm_set_value(&v, c.vt, c.p, nullptr), ST_OK) << c.vt;
        EXPECT_EQ(v.host, c.host) << c.vt;
        EXPECT_DOUBLE_EQ(v.number, c.number) << c.vt;
        EXPECT_FALSE(v.is_null());
    }
}

TEST(MemberTypes, TextsNullsAndDates) {
    tv_t text(DT_VARCHAR);
    BSTR b = ole_alloc_narrow("Kühltechnik Süd");
    ASSERT_EQ(mm_set_value(&text, VT_BSTR, b, nullptr), ST_OK);
    EXPECT_EQ(text.text, "Kühltechnik Süd");
    EXPECT_EQ(text.host, HOST_TEXT);
    SysFreeString(b);
    ASSERT_EQ(mm_set_value(&text, VT_BSTR, nullptr, nullptr), ST_OK); // a null BSTR is empty
    EXPECT_EQ(text.text, "");
    // Half of a surrogate pair stands for no character, so the text cannot be converted; the
    // caller gets SM_NO_TEXT instead of a damaged text.
    OLECHAR lone[] = {0xD800, 0};
    BSTR bad = SysAllocString(lone);
    EXPECT_EQ(mm_set_value(&text, VT_BSTR, bad, nullptr), SM_NO_TEXT);
    SysFreeString(bad);
    // Unlike a BSTR, a VT_PTR text is already narrow and is passed as a plain char pointer.
    ASSERT_EQ(mm_set_value(&text, VT_PTR, "gate", nullptr), ST_OK);
    EXPECT_EQ(text.text, "gate");

    tv_t v(DT_VARBINARY);
    // Cleared first because a new value is NULL already, and the check below would then prove
    // nothing. The same goes for the integer further down.
    v.clear_null();
    ASSERT_EQ(mm_set_value(&v, VT_VOID, &v, nullptr), ST_OK);
    EXPECT_TRUE(v.is_null());

    VARIANT empty;
    VariantInit(&empty);
    tv_t n(DT_INTEGER);
    n.clear_null();
    ASSERT_EQ(mm_set_variant(&n, empty, nullptr), ST_OK);
    EXPECT_TRUE(n.is_null());

    // Day 0 is 30 December 1899. The fraction is the time of day and counts forward even for
    // negative dates: -1.25 is one day back, 29 December, at 0.25 of a day, 06:00, and not 18:00
    // on the 28th. 14.5 / 24 has no exact binary form and still has to give 14:30:00.
    struct {
        DATE date;
        int y, mo, d, h, mi, s;
    } dates[] = {
        {0.0, 1899, 12, 30, 0, 0, 0},    {2.0, 1900, 1, 1, 0, 0, 0},
        {45187.0, 2023, 9, 18, 0, 0, 0}, {43434.0 + 14.5 / 24, 2018, 11, 30, 14, 30, 0},
        {-1.25, 1899, 12, 29, 6, 0, 0},
    };
    for (auto &c : dates) {
        tv_t t(DT_TIMESTAMP);
        ASSERT_EQ(mm_set_value(&t, VT_DATE, &c.date, nullptr), ST_OK);
        EXPECT_EQ(t.host, HOST_TIMESTAMP);
        EXPECT_EQ(t.stamp.date.year, c.y) << c.date;
        EXPECT_EQ(t.stamp.date.month, c.mo) << c.date;
        EXPECT_EQ(t.stamp.date.day, c.d) << c.date;
        EXPECT_EQ(t.stamp.time.hour, c.h) << c.date;
        EXPECT_EQ(t.stamp.time.minute, c.mi) << c.date;
        EXPECT_EQ(t.stamp.time.second, c.s) << c.date;
    }
}

// Texts of every length and kind arrive as the converter gives them: ASCII ones (read without
// it) too, up to and past the short-text buffer, with zero characters and the last ASCII
// character, and texts with other characters anywhere.
TEST(MemberTypes, TextsOfEveryLengthArriveAsConverted) {
    // 299 ASCII characters and then one that is not: a reader that takes the text for ASCII finds
    // out only at the very end.
    std::u16string umlaut = u"K\u00fchl", tail(300, u'a');
    tail.back() = u'\u00e9';
    // Lengths 255, 256 and 257 lie on both sides of a buffer boundary. The text with a zero
    // character is built with an explicit length, since the literal alone would end at the zero.
    const std::u16string cases[] = {
        u"",
        u"x",
        u"Pipe 12",
        std::u16string(255, u'q'),
        std::u16string(256, u'r'),
        std::u16string(257, u's'),
        std::u16string(4000, u't'),
        std::u16string(u"a\0b", 3),
        std::u16string(1, u'\x7f'),
        umlaut,
        u"\u00c4rger",
        tail,
        std::u16string(256, u'\u4e2d'),
    };
    for (const std::u16string &c : cases) {
        // The length is passed along because SysAllocString would stop at the first zero
        // character.
        BSTR b = SysAllocStringLen(c.data(), static_cast<UINT>(c.size()));
        std::string expected;
        ASSERT_TRUE(ole_narrow(c.data(), c.size(), &expected));
        tv_t text(DT_VARCHAR);
        ASSERT_EQ(mm_set_value(&text, VT_BSTR, b, nullptr), ST_OK) << c.size();
        // Compared as std::string, so characters behind a zero count too.
        EXPECT_EQ(text.text, expected) << c.size();
        EXPECT_EQ(text.host, HOST_TEXT);
        SysFreeString(b);
    }
}

// The engine's own text values (VARCHAR and blank-padded CHAR, of several capacities) take a
// member text as their host form would give it: cut at a zero character and to the capacity,
// with NULL cleared, for ASCII texts and others.
TEST(MemberTypes, TextValuesTakeTextsAsTheirHostFormGivesThem) {
    const std::u16string texts[] = {
        u"",
        u"P777",
        std::u16string(u"a\0b", 3),
        std::u16string(1, u'\0'),
        u"exactly8",
        u"longer than eight",
        u"K\u00fchl",
        std::u16string(300, u'z'),
    };
    // The capacities cover none at all, one that "exactly8" just fills and longer texts exceed,
    // and one that holds even the 300 characters uncut.
    for (int capacity : {0, 8, 900})
        for (bool padded : {false, true})
            for (const std::u16string &t : texts) {
                BSTR b = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
                std::string narrow;
                ASSERT_TRUE(ole_narrow(t.data(), t.size(), &narrow));
                std::unique_ptr<char_t> got(padded ? new fchar_t(capacity, 1) : new char_t(capacity, 1));
                std::unique_ptr<char_t> want(padded ? new fchar_t(capacity, 1) : new char_t(capacity, 1));
                // The reference gets the whole narrow text, zero characters included; cutting it
                // is left to the value, and the direct path has to arrive at the same cut.
                ASSERT_EQ(want->host_to_data(narrow.c_str(), HOST_TEXT, static_cast<int>(narrow.size())), ST_OK);
                ASSERT_EQ(mm_set_value(got.get(), VT_BSTR, b, nullptr), ST_OK);
                const std::string where = std::to_string(capacity) + (padded ? " char " : " varchar ") + narrow;
                EXPECT_FALSE(got->is_null()) << where;
                // The null state of the text pointers is compared first, as the comparisons below
                // need a text on both sides.
                ASSERT_EQ(got->text() == nullptr, want->text() == nullptr) << where;
                if (want->text()) {
                    EXPECT_STREQ(got->text(), want->text()) << where;
                    // EXPECT_STREQ stops at the first zero character, so the length is compared
                    // separately.
                    EXPECT_EQ(got->length(), want->length()) << where;
                }
                SysFreeString(b);
            }
}

// One value that takes text after text, as a column of a scan does: each is read as a fresh
// value would take it, whatever the text before it left in the buffer (longer or shorter,
// ASCII or not, with a zero character, cut to the capacity, or none).
TEST(MemberTypes, AValueTakesEveryTextInTurnAsAFreshOneWould) {
    // The order matters: "ab" after "exactly8" would show "actly8" if the old rest stayed, and "x"
    // follows a text that was cut at a zero character.
    const std::u16string texts[] = {
        u"exactly8", u"ab", u"", u"K\u00fchl", u"longer than eight", std::u16string(u"a\0b", 3), u"x", u"c3",
    };
    for (bool padded : {false, true}) {
        // One value for the whole sequence, while check() makes a new reference value for each
        // text.
        std::unique_ptr<char_t> got(padded ? new fchar_t(8, 1) : new char_t(8, 1));
        // An ASSERT in here leaves only the lambda, so the loop below still frees its BSTR.
        auto check = [&](BSTR b) {
            std::string narrow;
            // SysStringLen gives 0 for a null BSTR, so the last call compares against an empty
            // text.
            ASSERT_TRUE(ole_narrow(b, SysStringLen(b), &narrow));
            std::unique_ptr<char_t> want(padded ? new fchar_t(8, 1) : new char_t(8, 1));
            ASSERT_EQ(want->host_to_data(narrow.c_str(), HOST_TEXT, static_cast<int>(narrow.size())), ST_OK);
            ASSERT_EQ(mm_set_value(got.get(), VT_BSTR, b, nullptr), ST_OK);
            const std::string where = (padded ? "char " : "varchar ") + narrow;
            EXPECT_FALSE(got->is_null()) << where;
            EXPECT_STREQ(got->text(), want->text()) << where;
            EXPECT_EQ(got->length(), want->length()) << where;
        };
        for (const std::u16string &t : texts) {
            BSTR b = SysAllocStringLen(t.data(), static_cast<UINT>(t.size()));
            check(b);
            SysFreeString(b);
        }
        check(nullptr); // no text: empty
    }
}

// Numbers of every member type arrive in the engine's own values of each numeric and text
// type as their host form converted by the value gives them: the value of the host form's own
// type too, which takes the number directly; a NULL value is one no longer.
TEST(MemberTypes, NumbersArriveInEveryValueAsTheirHostFormGivesThem) {
    // Chosen to fit some target types and overflow others: 70000 is too large for a smallint,
    // -12345 for a tinyint, 1e30 for an integer and 1e300 for a real.
    const std::int16_t i2 = -12345, no = 0;
    const std::int32_t i4 = 70000, small = 42;
    const std::uint32_t ui4 = 3000000001u;
    const float r4 = 2.5f, big = 1e30f;
    const double r8 = -0.1683, huge = 1e300;
    const struct {
        VARTYPE vt;
        const void *p;
        int host, size;
    } numbers[] = {
        {VT_I2, &i2, HOST_SMALLINT, 2},    {VT_BOOL, &no, HOST_SMALLINT, 2}, {VT_I4, &i4, HOST_INTEGER, 4},
        {VT_INT, &small, HOST_INTEGER, 4}, {VT_UI4, &ui4, HOST_INTEGER, 4},  {VT_R4, &r4, HOST_REAL, 4},
        {VT_R4, &big, HOST_REAL, 4},       {VT_R8, &r8, HOST_FLOAT, 8},      {VT_R8, &huge, HOST_FLOAT, 8},
    };
    for (dtype_id type : {DT_SMALLINT, DT_INTEGER, DT_REAL, DT_FLOAT, DT_TINYINT, DT_VARCHAR})
        for (const auto &n : numbers)
            for (bool null_first : {false, true}) {
                std::unique_ptr<data_t> got(data_get_obj(type, 40 << 8, 1)), want(data_get_obj(type, 40 << 8, 1));
                ASSERT_TRUE(got && want);
                // Both values start from the same state, so the null states compared below show
                // whether the direct path clears NULL as the conversion does.
                if (null_first)
                    got->set_null(), want->set_null();
                const std::string where = std::to_string(type) + " from " + std::to_string(n.vt) +
                                          (null_first ? " into NULL" : "");
                // The two statuses are compared with each other and not with ST_OK, because a
                // number that does not fit its target is part of the test.
                EXPECT_EQ(mm_set_value(got.get(), n.vt, n.p, nullptr), want->host_to_data(n.p, n.host, n.size))
                    << where;
                ASSERT_EQ(got->is_null(), want->is_null()) << where;
                // Zeroed, so that both are terminated strings even if the conversion to text
                // fails.
                char a[64] = {}, b[64] = {};
                EXPECT_EQ(got->data_to_host(a, HOST_TEXT, sizeof a), want->data_to_host(b, HOST_TEXT, sizeof b))
                    << where;
                EXPECT_STREQ(a, b) << where;
            }
}

// The ids of a class's objects, dense or sparse, in any order and with duplicates: members are
// found, every other id (0, negatives, between, past the largest) is not.
TEST(MemberTypes, ObjectIdSets) {
    // The dense ids run downwards from 300 without the multiples of 7, which gives holes to probe.
    // The sparse ones reach up to the largest 32-bit number and hold 5 twice.
    std::vector<ZObjectId> dense, sparse{2147483647, 5, 1000000, 5, 70000};
    for (ZObjectId id = 300; id >= 1; --id)
        if (id % 7 != 0)
            dense.push_back(id);
    // 63 and 64 lie on either side of a 64-bit word boundary, and 301 is just past the largest
    // dense id. The smallest 32-bit number is written as -2147483647 - 1 because 2147483648 does
    // not fit an int.
    struct {
        std::vector<ZObjectId> ids;
        std::vector<ZObjectId> absent;
    } cases[] = {
        {dense, {0, -1, 7, 14, 63, 294, 301, 100000, -2147483647 - 1}},
        {sparse, {0, -5, 4, 6, 69999, 2147483646}},
        {{}, {0, 1, -1}},
        {{63, 64, 1}, {0, 62, 65, 128}},
    };
    for (const auto &c : cases) {
        mm_id_set_t set;
        set.assign(c.ids);
        for (ZObjectId id : c.ids)
            EXPECT_TRUE(set.contains(id)) << id;
        for (ZObjectId id : c.absent)
            EXPECT_FALSE(set.contains(id)) << id;
    }
    // Goes from a large set to a small one: 1 belongs to the dense ids and must not survive the
    // second assign.
    mm_id_set_t set;
    set.assign(dense);
    set.assign({9, 10});
    EXPECT_FALSE(set.contains(1)); // assign replaces what was there
    EXPECT_TRUE(set.contains(10));
}

// Stepping through a set from an id on: each answer is the smallest member at or above it, in
// the bitmap (within a word, across words, past the end) and in the sorted list alike.
TEST(MemberTypes, ObjectIdSetsStepInOrder) {
    std::vector<ZObjectId> dense, sparse{2147483647, 5, 1000000, 5, 70000};
    for (ZObjectId id = 300; id >= 1; --id)
        if (id % 7 != 0)
            dense.push_back(id);
    for (const auto &ids : {dense, sparse, std::vector<ZObjectId>{}, std::vector<ZObjectId>{63, 64, 1, 200}}) {
        mm_id_set_t set;
        set.assign(ids);
        // The reference answer: sorted and without duplicates, so that lower_bound gives the
        // smallest member at or above an id.
        std::vector<ZObjectId> sorted = ids;
        std::sort(sorted.begin(), sorted.end());
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        for (ZObjectId from : {-2147483647 - 1,
                               -1,
                               0,
                               1,
                               6,
                               7,
                               62,
                               63,
                               64,
                               65,
                               127,
                               128,
                               199,
                               200,
                               201,
                               299,
                               300,
                               301,
                               69999,
                               70001,
                               2147483646,
                               2147483647}) {
            const auto at = std::lower_bound(sorted.begin(), sorted.end(), from);
            // No set here contains -5, so an answer that was never written is noticed.
            ZObjectId next = -5;
            EXPECT_EQ(set.next(from, &next), at != sorted.end()) << from;
            if (at != sorted.end()) {
                EXPECT_EQ(next, *at) << from;
            }
        }
        std::vector<ZObjectId> walked; // every member once, ascending
        ZObjectId id = 0;
        // The step is kept in a long because the sparse set ends with 2147483647: one more would
        // overflow a 32-bit id. As a long it becomes 2147483648, and the loop ends before the
        // cast.
        for (long from = -1; from <= 2147483647L && set.next(static_cast<ZObjectId>(from), &id); from = long{id} + 1)
            walked.push_back(id);
        EXPECT_EQ(walked, sorted);
    }
}

TEST(MemberTypes, KeyTexts) {
    tv_t name(DT_VARCHAR);
    name.host_to_data("SysTables", HOST_TEXT, 9);
    std::u16string text;
    ASSERT_EQ(mm_key_text(&name, &text), ST_OK);
    // The spelling is kept; ignoring case is the work of the lookup.
    EXPECT_EQ(text, u"SysTables");
    tv_t empty(DT_VARCHAR);
    // The string still holds "SysTables" from the call before, so a NULL key has to empty it and
    // not merely leave it alone.
    ASSERT_EQ(mm_key_text(&empty, &text), ST_OK); // NULL: no text
    EXPECT_EQ(text, u"");
    tv_t bad(DT_VARCHAR);
    // The bytes FF and FE do not occur in UTF-8, so the key cannot be converted.
    bad.host_to_data("\xff\xfe", HOST_TEXT, 2);
    EXPECT_EQ(mm_key_text(&bad, &text), SM_NO_TEXT);
}
