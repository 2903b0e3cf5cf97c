// The SQLSTATE table and SQLError's report.
#include "odbc/api/sqlstate.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/status.h"
#include "engine/runtime/tests/test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Formats the full message text for a code, which the report tests use as their expected value.
// The row is dereferenced unchecked, so the code must have a row in the table: -8 does, while
// -20228, for which sqlstate_find answers null, must not be passed here.
std::string message_of(int code) {
    const sqlstate_entry_t *row = sqlstate_find(code);
    char out[256];
    sqlstate_message(*row, out, sizeof out);
    return out;
}

} // namespace

// Pins a few rows by index, so a row inserted or removed ahead of them shows up at once. The array
// has one element more than SQLSTATE_ROWS: the element at that index ends the table with a null
// sqlstate, and no loop over the rows may count it.
TEST(SqlstateTable, HoldsTheRowsInSearchOrderAndEnds) {
    EXPECT_EQ(sqlstate_table[0].code, 0);
    EXPECT_STREQ(sqlstate_table[60].sqlstate, "S1011");
    EXPECT_EQ(sqlstate_table[265].code, -15013);
    EXPECT_EQ(sqlstate_table[SQLSTATE_ROWS - 1].code, -51);
    EXPECT_EQ(sqlstate_table[SQLSTATE_ROWS].sqlstate, nullptr);
    std::set<int> repeated;
    for (int i = 0; i < SQLSTATE_ROWS; ++i) {
        EXPECT_EQ(std::strlen(sqlstate_table[i].sqlstate), 5u) << i;
        // sqlstate_find answers the first row of a code, so a row that is not its own search
        // result repeats an earlier one. The set counts codes rather than rows: a code with three
        // rows adds one to the 18.
        if (sqlstate_find(sqlstate_table[i].code) != &sqlstate_table[i])
            repeated.insert(sqlstate_table[i].code);
    }
    EXPECT_EQ(repeated.size(), 18u); // codes whose later rows are never reported
}

namespace {

struct doc_row_t {
    int code;
    std::string state, text;
};

// The documented table (sqlstate_rows.tsv): code, SQLSTATE and message, one row a line.
std::vector<doc_row_t> documented_rows() {
    // A file that can't be opened gives no lines and so an empty list; the caller's check of the
    // row count is what turns that into a failure.
    std::ifstream in(ZOR_TEST_SOURCE_DIR "/odbc/api/tests/sqlstate_rows.tsv");
    std::vector<doc_row_t> rows;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        // With no tab at all, a is npos and a + 1 wraps to 0, so the second search also finds
        // nothing and the line is reported as bad instead of being split.
        const std::size_t a = line.find('\t'), b = line.find('\t', a + 1);
        if (a == std::string::npos || b == std::string::npos) {
            ADD_FAILURE() << "bad row: " << line;
            continue;
        }
        // For a line "-8", tab, "08003", tab, "Connection not open", a is 2 and b is 8: the state
        // starts at 3 and has 8 - 2 - 1 = 5 characters. The text runs to the end of the line, so
        // trailing blanks count in the comparison. A code that is no number makes std::stoi throw.
        rows.push_back({std::stoi(line.substr(0, a)), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
    }
    return rows;
}

} // namespace

// Row for row the documented table, with these differences: -20052 answers 22003, -20114 (a
// NULL fetched without an indicator) 22002, the five rows of the escape and length checks follow
// the engine's rows, and the engine's codes that the table has no row for come last.
TEST(SqlstateTable, MatchesTheDocumentedRows) {
    // Walks two sequences at once: i counts table rows and at counts documented rows. They move in
    // step until the block of extra rows, which advances i alone, so from there on i is five ahead
    // of at.
    const std::vector<doc_row_t> doc = documented_rows();
    ASSERT_EQ(doc.size(), 261u);
    const struct {
        int code;
        const char *state, *text;
    } extra[] = {
        {-20125, "S1000", "Too many open cursors"},         {-20130, "22019", "Invalid escape character"},
        {-20131, "22025", "Invalid escape sequence"},       {-20132, "S1000", "Input string too long, limit 910"},
        {-20133, "S1000", "Identifier too long, limit 32"},
    };
    // Needed for the tail check further down: a code that the documentation has may not appear
    // again among the rows added at the end.
    std::set<int> documented;
    for (const doc_row_t &row : doc)
        documented.insert(row.code);
    std::size_t at = 0;
    for (int i = 0; i < SQLSTATE_ROWS && at < doc.size(); ++i) {
        const sqlstate_entry_t &row = sqlstate_table[i];
        // The block is recognised by its first code, wherever it stands. The five rows must follow
        // one another in the order of extra, since the inner loop takes them blindly one after the
        // other.
        if (row.code == -20125) { // the extra rows, in one block
            for (const auto &x : extra) {
                const sqlstate_entry_t &got = sqlstate_table[i++];
                EXPECT_EQ(got.code, x.code);
                EXPECT_STREQ(got.sqlstate, x.state) << x.code;
                EXPECT_STREQ(got.text, x.text) << x.code;
            }
            // The inner loop has already moved i to the row after the block, and the outer loop
            // adds one more. Without this step back that row would go unchecked and every later
            // comparison would be off by one.
            --i;
            continue;
        }
        ASSERT_LT(at, doc.size()) << i;
        const doc_row_t &want = doc[at++];
        EXPECT_EQ(row.code, want.code) << "row " << i;
        EXPECT_EQ(row.text, want.text) << "row " << i;
        // The two codes whose state differs from the document on purpose; their texts must still
        // match. For other codes the null pointer selects the documented state.
        const char *mended = want.code == -20052 ? "22003" : want.code == -20114 ? "22002" : nullptr;
        EXPECT_EQ(row.sqlstate, mended ? std::string(mended) : want.state) << "row " << i;
    }
    // The loop also ends when the table runs out, so this is what catches a table that is too
    // short to hold all the documented rows.
    EXPECT_EQ(at, doc.size());
    // 261 documented rows and 5 extra ones make 266, so the tail starts at index 266, right behind
    // the row with code -15013 that the first test pins at 265.
    const int tail = static_cast<int>(doc.size() + std::size(extra));
    EXPECT_GT(SQLSTATE_ROWS, tail);
    for (int i = tail; i < SQLSTATE_ROWS; ++i) {
        const sqlstate_entry_t &row = sqlstate_table[i];
        EXPECT_EQ(documented.count(row.code), 0u) << row.code;
        EXPECT_EQ(std::strlen(row.sqlstate), 5u) << row.code;
        EXPECT_STRNE(row.text, "") << row.code;
    }
    // Asks through the search as well: the mended state has to be in the row that is found, not
    // just in some row of that code.
    EXPECT_EQ(sqlstate_find(-20052)->sqlstate, std::string("22003"));
}

TEST(SqlstateTable, TheFirstRowOfACodeWins) {
    const struct {
        int code;
        const char *state, *text;
    } cases[] = {
        {-20005, "S0002", "Table/View/Synonym not found"},
        {-20016, "23000", "Null value supplied for a mandatory (not null) column"},
        {-30001, "S1000", "No Memory"},
        {-8, "08003", "Connection not open"},
        {-46, "08003", "Connection not open"},
        {-20096, "01S00", "Connect String not specified/incorrect."},
    };
    for (const auto &c : cases) {
        const sqlstate_entry_t *row = sqlstate_find(c.code);
        ASSERT_NE(row, nullptr) << c.code;
        EXPECT_STREQ(row->sqlstate, c.state) << c.code;
        EXPECT_STREQ(row->text, c.text) << c.code;
    }
    // Null is the answer for a code without a row. 100 is the "no data" return code and not an
    // error; -20228 is the code that the report test below uses as its unknown one.
    EXPECT_EQ(sqlstate_find(100), nullptr);
    EXPECT_EQ(sqlstate_find(-20228), nullptr);
}

// The texts are compared exactly, blanks included, such as the one that ends the message of -62.
// The size of the code does not decide the prefix: -61 and -62 go without the second bracketed
// part, while -75 has it, as -300 and -30001 do.
TEST(SqlstateTable, DriverCodesTakeTheShortPrefix) {
    EXPECT_EQ(message_of(-8), "[Kavora][ODBC Kavora Driver  4.1.0 ] -8 Connection not open");
    EXPECT_EQ(message_of(-62), "[Kavora][ODBC Kavora Driver  4.1.0 ] -62 Operation invalid at this time ");
    EXPECT_EQ(message_of(-75), "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -75 Error while freeing stmt");
    EXPECT_EQ(message_of(-61), "[Kavora][ODBC Kavora Driver  4.1.0 ] -61 Disconnect Error");
    EXPECT_EQ(message_of(-300), "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -300 User cancelled operation");
    EXPECT_EQ(message_of(-30001), "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -30001 No Memory");
}

namespace {

// What one call of sqlstate_report left behind. native and len start at values that none of the
// tested reports give, so a field the call did not write can be told from one it did.
struct report_t {
    int rc;
    std::int32_t slot;
    std::string state;
    std::int32_t native = 12345;
    std::string msg;
    std::int16_t len = -7;
};

// Reports code with a message buffer of msg_max bytes (canaries around it stay untouched).
report_t report(int code, int msg_max) {
    // The slot goes in by address because the call changes it: it holds the code on entry and 0
    // after a report. state starts as "xxxxx" for the same reason as the numbers: it shows whether
    // the call wrote it.
    report_t r{};
    r.slot = code;
    r.native = 12345;
    r.len = -7;
    char state[6] = "xxxxx";
    char buf[300];
    std::memset(buf, '#', sizeof buf);
    // Eight marked bytes lie before the message and the rest of the 300 after it, so msg_max may
    // be at most 292. The tests here stay at 200 or below.
    char *msg = buf + 8;
    r.rc = sqlstate_report(&r.slot, state, &r.native, msg, msg_max, &r.len);
    r.state = state;
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(buf[i], '#') << "written before the buffer";
    // A size of 0 or less gives no room at all, so then every byte from the start of the message
    // on has to keep its mark.
    int max = msg_max > 0 ? msg_max : 0;
    for (int i = 8 + max; i < static_cast<int>(sizeof buf); ++i)
        EXPECT_EQ(buf[i], '#') << "written past the buffer at " << i - 8;
    // The read is bounded by the buffer size, so a message left without its terminator gives a
    // string that is too long and fails the comparison, instead of a read beyond the area.
    r.msg = max > 0 ? std::string(msg, strnlen(msg, static_cast<std::size_t>(max))) : "";
    return r;
}

} // namespace

// The length reported is that of the text without its terminator. For an empty slot the answer is
// 100 with state "00000", and the empty msg proves that a terminator was written, since the buffer
// was full of marks before.
TEST(SqlstateReport, FoundCodesEmptyTheSlot) {
    report_t r = report(-8, 200);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.slot, 0);
    EXPECT_EQ(r.state, "08003");
    EXPECT_EQ(r.native, -8);
    EXPECT_EQ(r.msg, message_of(-8));
    EXPECT_EQ(r.len, static_cast<int>(message_of(-8).size()));

    report_t again = report(0, 200);
    EXPECT_EQ(again.rc, 100);
    EXPECT_EQ(again.state, "00000");
    EXPECT_EQ(again.msg, "");
    EXPECT_EQ(again.len, 0);
}

// msg_max counts the terminator. With 10 bytes 9 characters arrive; with exactly full bytes the
// last character is lost and the answer is 1; full + 1 is the first size that answers 0. The
// length is the full one in each case, so a caller can tell how much was cut. The slot is emptied
// even by a cut report, so the same error can't be read a second time.
TEST(SqlstateReport, ShortBuffersAreCutAndAnswerWithInfo) {
    const int full = static_cast<int>(message_of(-20005).size());
    const struct {
        int msg_max;
        int rc;
        std::size_t chars;
    } cases[] = {{10, 1, 9},
                 {1, 1, 0},
                 {0, 1, 0},
                 {-5, 1, 0},
                 {full, 1, static_cast<std::size_t>(full - 1)},
                 {full + 1, 0, static_cast<std::size_t>(full)}};
    for (const auto &c : cases) {
        report_t r = report(-20005, c.msg_max);
        EXPECT_EQ(r.rc, c.rc) << c.msg_max;
        EXPECT_EQ(r.state, "S0002") << c.msg_max;
        EXPECT_EQ(r.len, full) << c.msg_max;
        EXPECT_EQ(r.msg, message_of(-20005).substr(0, c.chars)) << c.msg_max;
        EXPECT_EQ(r.slot, 0);
    }
}

// A code without a row still reports under its own number, with S1000 and a general text. An empty
// slot given no message room leaves even the state untouched, hence the "xxxxx", though the answer
// is still 100.
TEST(SqlstateReport, UnknownCodesReportAsGeneralErrorsAndAnEmptySlotWritesOnlyWithABuffer) {
    report_t r = report(-20228, 100);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.slot, 0);
    EXPECT_EQ(r.state, "S1000");
    EXPECT_EQ(r.native, -20228);
    EXPECT_EQ(r.msg, "[Kavora][ODBC Kavora Driver  4.1.0 ][Kavora/SQL] -20228 General error");
    report_t empty = report(0, 0);
    EXPECT_EQ(empty.rc, 100);
    EXPECT_EQ(empty.state, "xxxxx");
    std::int32_t slot = -8;
    // Without a place for the state the call fails and must keep the slot: the next call on the
    // same slot still finds -8 and reports 08003.
    EXPECT_EQ(sqlstate_report(&slot, nullptr, nullptr, nullptr, 10, nullptr), -1);
    char state[6];
    // A null message pointer is not a cut message: the answer is 0 although a size of 10 is
    // passed, unlike a real buffer of size 0, which answers 1.
    EXPECT_EQ(sqlstate_report(&slot, state, nullptr, nullptr, 10, nullptr), 0); // length only
    EXPECT_STREQ(state, "08003");
}

TEST(SqlstateMessageFile, TheEngineFindsItsTextsUnderItsRoot) {
    clean_env env;
    scratch_dir root;
    root.write("lib/qre_erro", "");
    std::string path = (root.path() / "lib" / "qre_erro").string();
    // fopen creates no directories, so lib has to exist by now; that is why the file is first
    // written empty through the scratch directory.
    std::FILE *f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(sqlstate_write_erro(f), 0);
    // The texts may still sit in the stream's buffer; they must be on disk before errtxt_get reads
    // the file.
    std::fclose(f);
    env.set("QREROOT", root.path().string() + "/");
    // The registration is not held by any local object of the test, so it is made between two
    // resets, and the last one keeps this test's root from serving later tests.
    errtxt_reset();
    errtxt_register(2, "ZIZ", errmsg_lookup);
    char out[72];
    ASSERT_EQ(errtxt_get(-20005, sizeof out, out), 0);
    EXPECT_STREQ(out, "Table/View/Synonym not found");
    ASSERT_EQ(errtxt_get(-20001, sizeof out, out), 0);
    EXPECT_STREQ(out, "Memory allocation failure"); // the first row, not "Insufficient memory"
    ASSERT_EQ(errtxt_get(-20231, sizeof out, out), 0);
    EXPECT_STREQ(out, "Invalid number value "); // the text as it stands, blank included
    errtxt_reset();
}

// Every code the engine's modules answer (their named codes) has a row of its own: an SQLSTATE
// of five characters and a text, which SQLError reports under the code.
TEST(SqlstateTable, EveryEngineCodeHasItsDiagnostic) {
    const int codes[] = {
        // statement manager, session and request layers
        -20036,
        -20037,
        -20038,
        -20039,
        -20040,
        -20044,
        -20098,
        -20099,
        -20125,
        -20225,
        -20219,
        -20220,
        -20222,
        -20055,
        -20064,
        -11104,
        -11111,
        -50,
        -11109,
        -20001,
        // transaction manager
        -1,
        -11100,
        -11102,
        -11103,
        -20302,
        // authorization and the catalog
        -20005,
        -20121,
        -20056,
        -20057,
        -20105,
        -20115,
        -20118,
        -20119,
        -20120,
        // parser, executor and values
        -20003,
        -20006,
        -20010,
        -20014,
        -20024,
        -20052,
        -20086,
        -20087,
        -20091,
        -20102,
        -20103,
        -20104,
        -20116,
        -20117,
        -20124,
        -20130,
        -20131,
        -20132,
        -20133,
        -20229,
        -20231,
        -10400,
        // storage signals and the configuration
        -10002,
        -10101,
        -10920,
        -10921,
        -40001,
    };
    for (int code : codes) {
        SCOPED_TRACE(code);
        const sqlstate_entry_t *row = sqlstate_find(code);
        // Has to be fatal: the lines below dereference the row, and so does message_of.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(std::strlen(row->sqlstate), 5u);
        EXPECT_GT(std::strlen(row->text), 0u);
        report_t r = report(code, 200);
        // 0 also means the message was not cut, so no engine code may have a message of more than
        // 199 characters.
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(r.native, code);
        EXPECT_EQ(r.state, row->sqlstate);
        EXPECT_EQ(r.msg, message_of(code));
    }
    EXPECT_STREQ(sqlstate_find(-20121)->text, "No privileges for the operation");
    EXPECT_STREQ(sqlstate_find(-20056)->sqlstate, "42000");
}
