// The scalar functions in compiled SELECT statements over the sample document: one table of
// cases per family, each an expression evaluated on one row of the equipment table.
#include "compiled.h"

#include "engine/exec/xec_conn.h"
#include "engine/runtime/conf.h"
#include "platform/framework/vtd.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// An expected value: the fetched text, "NULL", a number's shortest text, or "!" and the code
// of the failure (at preparation or at execution).
struct sql_case {
    // Placed as it stands into the select list, so it may be any expression the compiler takes for
    // one column.
    std::string expr;
    std::string want;
};

// Numbers are written with up to 15 significant digits and no trailing zeros: 5.0 gives "5" and
// 5.5 gives "5.5". Text is returned with its blanks, so the padding of char results is compared
// too.
std::string rendered(const out_cell_t &c) {
    if (c.null)
        return "NULL";
    if (c.text)
        return c.str;
    std::ostringstream out;
    out.precision(15);
    out << c.num;
    return out.str();
}

std::string error(status_t code) { return "!" + std::to_string(code); }
std::string blanks(std::size_t n) { return std::string(n, ' '); }

// The fixed connection target the system functions read.
class fixed_conn_t final : public xec_conn_t {
  public:
    // The pointer is good until text is next assigned, so a test changes the target only between
    // statements.
    const char *target() const override { return text.c_str(); }
    std::string text;
};

// Fixture that pins what the system functions depend on: the sample document, the clock and the
// connection target. With these fixed, sysdate or db_name() can be compared with constants.
class SfnSql : public compiled_test {
  protected:
    void SetUp() override {
        compiled_test::SetUp();
        attach_sample();
        // The clock and the connection are passed by address, and both objects are members of the
        // fixture. TearDown therefore takes them back before the fixture goes away.
        sys_clock_fix(&now_);
        xec_set_conn(&conn_);
    }
    void TearDown() override {
        xec_set_conn(nullptr);
        sys_clock_fix(nullptr);
        compiled_test::TearDown();
    }
    // Each case on the row of the equipment whose tag is given, on behalf of user.
    void expect_cases(const std::vector<sql_case> &cases, const char *tag = "P-101A", const char *user = "dba") {
        // Each case is a statement of its own, so a failing expression does not disturb the others
        // in the table.
        for (const sql_case &c : cases) {
            // Nothing is quoted or escaped here: the quotes inside an expression are SQL quotes,
            // and the tag must not contain one.
            const std::string text = "select " + c.expr + " from equipment where tag = '" + tag + "'";
            fetched_t f = attempt(text, user);
            // A failure is turned into "!" and its code and compared like a value. A case that
            // expects a value but fails thus reports the code it got. When sqlcode is set it must
            // agree with the status; zero is accepted.
            if (f.status != ST_OK) {
                EXPECT_EQ(error(f.status), c.want) << c.expr;
                if (ca_.sqlcode != 0) {
                    EXPECT_EQ(ca_.sqlcode, f.status) << c.expr;
                }
                continue;
            }
            // The tag must pick exactly one row. Otherwise the helper returns and the remaining
            // cases are not run, whereas a wrong value lets the loop go on.
            ASSERT_EQ(f.rows.size(), 1u) << c.expr;
            EXPECT_EQ(rendered(f.rows[0][0]), c.want) << c.expr;
        }
    }

    // 5 March 2001, 10:20:30, the same moment that D and TS spell out, so sysdate and systimestamp
    // can be checked against the same texts.
    const tstamp_rec_t now_{{2001, 3, 5}, {10, 20, 30, 0, 0}};
    fixed_conn_t conn_;
};

// text without its trailing characters of set; NULL when nothing is left.
out_cell_t trimmed_right(const std::string &text, const std::string &set) {
    // The model for rtrim: set is a collection of characters, not a suffix. With the text "P-101A"
    // and the set "A1" the last character outside the set is the 0, which leaves "P-10". An empty
    // text, or one made up of characters of the set, finds no such character and gives NULL.
    std::size_t end = text.find_last_not_of(set);
    return end == std::string::npos ? out_cell_t{} : out_cell_t::of(text.substr(0, end + 1));
}

// Two or more column arguments: every argument is resolved, as the catalog queries of the
// ODBC layer need.
TEST_F(SfnSql, ColumnArguments) {
    // The two rtrim calls take the same columns in opposite order, so a mix-up of the arguments
    // shows up in the result.
    fetched_t f = run("select coltype, width, odbcinfo(coltype, width, 'length'), "
                      "rtrim(coltype, col), rtrim(col, coltype), col from davavo.syscolumns");
    ASSERT_EQ(f.status, ST_OK);
    // Without enough rows the loop below would prove little.
    ASSERT_GT(f.rows.size(), 50u);
    // For these types the length does not depend on the width column; any other type that occurs
    // must answer its width. A smallint is 2 whatever its width says.
    const std::map<std::string, int> fixed = {{"float", 8},    {"integer", 4},    {"real", 4},
                                              {"smallint", 2}, {"timestamp", 16}, {"tinyint", 1}};
    for (const out_row_t &r : f.rows) {
        const std::string type = r[0].str, column = r[5].str;
        auto it = fixed.find(type);
        const double length = it != fixed.end() ? it->second : r[1].num;
        EXPECT_EQ(r[2], out_cell_t::of(length)) << show({r});
        EXPECT_EQ(r[3], trimmed_right(type, column)) << show({r});
        EXPECT_EQ(r[4], trimmed_right(column, type)) << show({r});
    }
    // Columns of a document table, in a condition as well; a NULL set keeps the text.
    f = run("select tag, fluid, rtrim(tag, fluid) from pipe");
    ASSERT_EQ(f.status, ST_OK);
    ASSERT_EQ(f.rows.size(), 6u);
    std::size_t kept = 0;
    for (const out_row_t &r : f.rows) {
        // The NULL set is handled here because trimmed_right has no notion of NULL: the tag must
        // then come back unchanged.
        EXPECT_EQ(r[2], r[1].null ? r[0] : trimmed_right(r[0].str, r[1].str)) << show({r});
        // Counts the rows whose fluid is left as it was when trimmed by the characters of the tag.
        // A NULL fluid is not counted, since a comparison with NULL does not select a row. The
        // query below states the same condition in SQL and must return that many rows.
        kept += !r[1].null && trimmed_right(r[1].str, r[0].str) == r[1];
    }
    f = run("select tag from pipe where rtrim(fluid, tag) = fluid");
    ASSERT_EQ(f.status, ST_OK);
    EXPECT_EQ(f.rows.size(), kept);
}


// A Monday, the date the clock is fixed at.
const std::string D = "to_date('03/05/2001')";
// The text has no fraction of a second, so it comes back with 000 at the end.
const std::string TS = "to_timestamp('2001-03-05 10:20:30')";

// Month arithmetic treats the end of a month specially. From 02/28/2001, a last day, one month on
// is 03/31/2001, not 03/28; from 01/31/2001 it is cut to 02/28/2001. months_between looks at year
// and month and ignores the day: 03/31 against 03/01 is 0, while 01/01/2001 against 12/31/2000 is
// 1. Its range is limited: the 97188 months from 1900 to 9999 are refused.
TEST_F(SfnSql, DateAndTimeFunctions) {
    // Weeks are counted in sevens from 1 January, not from a weekday: 12/31/2000 is day 366, and
    // (366 + 6) / 7 gives 53. The year 1752 is a leap year short of eleven days, hence 355.
    // next_day looks strictly after the date, so asking for Monday on a Monday gives the one a
    // week later; the name may be in either case and end in blanks, but not be shortened. The date
    // functions refuse a timestamp, and hour refuses a date.
    expect_cases({
        {"dayofmonth(" + D + ")", "5"},
        {"dayofweek(to_date('03/04/2001'))", "0"}, // Sunday
        {"dayofweek(to_date('03/10/2001'))", "6"}, // Saturday
        {"dayofweek(" + D + ")", "1"},
        {"month(" + D + ")", "3"},
        {"year(" + D + ")", "2001"},
        {"year(" + D + ", 'ignored')", "2001"},
        {"year(" + D + ", 7)", "2001"},
        {"quarter(to_date('03/31/2001'))", "1"},
        {"quarter(to_date('04/01/2001'))", "2"},
        {"quarter(to_date('12/31/2001'))", "4"},
        {"week(to_date('01/07/2001'))", "1"},
        {"week(to_date('01/08/2001'))", "2"},
        {"week(to_date('12/31/2000'))", "53"},
        {"dayofyear(to_date('12/31/2000'))", "366"},
        {"dayofyear(to_date('01/01/2001'))", "1"},
        {"dayofyear(to_date('12/31/1752'))", "355"}, // the year of the calendar change
        {"hour(" + TS + ")", "10"},
        {"minute(" + TS + ")", "20"},
        {"second(" + TS + ")", "30"},
        {"hour(to_time('23:59:58'), 'x')", "23"},
        {"hour(installed)", "0"},
        {"dayofweek(convert('date', installed))", "5"},
        {"add_months(" + D + ", 0)", "03/05/2001"},
        {"add_months(to_date('01/31/2001'), 1)", "02/28/2001"},
        {"add_months(to_date('01/31/2000'), 1)", "02/29/2000"},
        {"add_months(to_date('02/28/2001'), 1)", "03/31/2001"},
        {"add_months(to_date('04/30/2001'), -2)", "02/28/2001"},
        {"add_months(to_date('03/15/2001'), -15)", "12/15/1999"},
        {"add_months(" + D + ", '2')", "05/05/2001"},
        {"add_months(" + D + ", 120000)", error(ST_BAD_ARGS)}, // past the year 9999
        {"last_day(to_date('02/10/2000'))", "02/29/2000"},
        {"last_day(to_date('02/10/1900'))", "02/28/1900"},
        {"last_day(to_date('04/03/2001'))", "04/30/2001"},
        {"months_between(to_date('03/31/2001'), to_date('03/01/2001'))", "0"},
        {"months_between(to_date('01/01/2001'), to_date('12/31/2000'))", "1"},
        {"months_between(to_date('01/01/2000'), to_date('03/01/2001'))", "-14"},
        {"months_between(to_date('01/01/9999'), to_date('01/01/1900'))", error(ST_BAD_ARGS)},
        {"next_day(" + D + ", 'monday ')", "03/12/2001"},
        {"next_day(" + D + ", 'FRIDAY')", "03/09/2001"},
        {"next_day(" + D + ", 'Moonday')", error(ST_BAD_ARGS)},
        {"next_day(" + D + ", '   ')", error(ST_BAD_ARGS)},
        {"next_day(" + D + ", 'mon')", error(ST_BAD_ARGS)},
        {"sysdate", "03/05/2001"},
        {"systime", "10:20:30:000"},
        {"systimestamp", "03/05/2001 10:20:30:000"},
        {"dayofweek(sysdate)", "1"},
        // NULL in, NULL out.
        {"dayofmonth(nullvalue(" + D + "))", "NULL"},
        {"week(nullvalue(" + D + "))", "NULL"},
        {"dayofyear(nullvalue(" + D + "))", "NULL"},
        {"hour(nullvalue(" + TS + "))", "NULL"},
        {"add_months(nullvalue(" + D + "), 1)", "NULL"},
        {"add_months(" + D + ", nullvalue(1))", "NULL"},
        {"last_day(nullvalue(" + D + "))", "NULL"},
        {"months_between(" + D + ", nullvalue(" + D + "))", "NULL"},
        {"next_day(" + D + ", nullvalue('monday'))", "NULL"},
        // Argument rules.
        {"year('2001')", error(ST_INCONSISTENT)},
        {"year(" + TS + ")", error(ST_INCONSISTENT)},
        {"hour(" + D + ")", error(ST_INCONSISTENT)},
        {"year()", error(ST_TOO_FEW)},
        {"year(" + D + ", 1, 2)", error(ST_TOO_MANY)},
        {"add_months(" + D + ")", error(ST_TOO_FEW)},
        {"next_day(" + D + ", 1)", error(ST_INCONSISTENT)},
    });
    // A column that is NULL.
    expect_cases({{"year(convert('date', installed))", "NULL"}, {"minute(installed)", "NULL"}}, "E-301");
}

// A second argument that is otherwise ignored still counts when it is NULL: to_date('03/05/2001',
// 'anything') works, but with a NULL there the result is NULL. Texts that cannot be read and texts
// that read as an impossible value fail with different codes, as 'xx' and '02/30/2001' show for
// dates.
TEST_F(SfnSql, ConversionFunctions) {
    // The width of a to_char result depends on the type. A smallint is set right in 6 characters
    // and an integer in 10; -2147483647 needs 11, so ten asterisks appear instead. The decimal 1.5
    // is set left in 38 characters, a float right in 38 with six decimals. A literal such as 'ab'
    // counts one character more than it shows, which gives "ab ". Month names are filled up to
    // nine, so "MARCH" is followed by four blanks and then the blank of the picture.
    expect_cases({
        {D, "03/05/2001"},
        {"to_date('2001/03/05', 'anything')", "03/05/2001"},
        {"to_date('5-MAR-2001')", "03/05/2001"},
        {"to_date('03/05/2001', nullvalue('a'))", "NULL"},
        {"to_date(nullvalue('a'))", "NULL"},
        {"to_date('xx')", error(ST_DATE_STRING)},
        {"to_date('02/30/2001')", error(ST_DATE_VALUE)},
        {"to_time('10:20:30')", "10:20:30:000"},
        {"to_time('10:20:30', 'anything')", "10:20:30:000"},
        {"to_time('10:20:30', nullvalue('a'))", "NULL"},
        {"to_time('25:00:00')", error(ST_TIME_VALUE)},
        {"to_time('ab')", error(ST_TIME_STRING)},
        {TS, "03/05/2001 10:20:30:000"},
        {"to_timestamp('2001-03-05')", "03/05/2001 00:00:00:000"},
        {"to_timestamp('2001-03-05 10:20:30', nullvalue('a'))", "NULL"},
        {"to_date(5)", error(ST_INCONSISTENT)},
        // to_char by the value's type.
        {"to_char(convert('smallint', 12))", "    12"},
        {"to_char(convert('smallint', -32768))", "-32768"},
        {"to_char(12)", "        12"},
        {"to_char(12, 'ignored')", "        12"},
        {"to_char(convert('integer', -2147483647))", "**********"}, // eleven do not fit ten
        {"to_char(1.5)", "1.5" + blanks(35)},
        {"to_char(1.5, 'anything')", "1.5" + blanks(35)},
        {"to_char(convert('float', 2.25))", blanks(30) + "2.250000"},
        {"to_char(tag)", "P-101A"},
        {"to_char('ab', 'x')", "ab "},
        {"to_char(" + D + ")", "03/05/2001"},
        {"to_char(" + D + ", 'DD-Mon-YYYY')", "05-Mar-2001"},
        // Sized to what the picture writes at its widest (day and month names of nine).
        {"to_char(" + D + ", 'Day, DDTH Month')", "Monday   ,  5TH March    "},
        {"to_char(" + D + ", 'YYYY')", "2001"},
        {"to_char(to_time('10:20:30'))", "10:20:30"},
        {"to_char(to_time('13:05:00'), 'HH12:MI PM')", "01:05 PM"},
        {"to_char(" + TS + ")", "03/05/01 10:20:30"},
        {"to_char(" + TS + ", 'YYYY-MM-DD HH24:MI')", "2001-03-05 10:20"},
        {"to_char(" + TS + ", 'DD MONTH YYYY')", "05 MARCH     2001"},
        {"to_char(installed)", "04/12/19 00:00:00"},
        {"to_char(rowid)", "NULL"},
        {"to_char(convert('tinyint', 5))", "NULL"},
        {"to_char(nullvalue(1))", "NULL"},
        {"to_char(" + D + ", nullvalue('a'))", "NULL"},
        {"to_char(" + D + ", 5)", error(ST_INCONSISTENT)},
        {"to_number('12.5')", "12.5"},
        {"to_number(' -7')", "-7"},
        {"to_number('abc')", error(ST_NUM_STRING)},
        {"to_number(nullvalue('a'))", "NULL"},
        {"to_number(5)", error(ST_INCONSISTENT)},
        {"chartorowid('1,2,3,4')", "1,2,3,4"},
        {"rowidtochar(chartorowid('1,2,3,4'))", "1,2,3,4" + blanks(11)},
        {"chartorowid(nullvalue('a'))", "NULL"},
        {"rowidtochar('1,2,3,4')", error(ST_INCONSISTENT)},
        {"convert('char(10)', 123)", "123" + blanks(7)},
        {"convert('smallint', '42')", "42"},
        {"convert('varchar(3)', tag)", "P-1"},
        {"convert('integer', nullvalue(1))", "NULL"},
        {"convert('rowid', 5)", "NULL"},
        {"convert('Numeric(5)', 1)", error(ST_INCONSISTENT)},
        {"convert('varchar(5', 1)", error(ST_INCONSISTENT)},
        {"convert('integer', 'x1')", error(ST_NUM_STRING)},
    });
}

TEST_F(SfnSql, StringExtractionAndSearch) {
    // Both are 600 characters long but end differently: long_x in letters, long_tag in 594 blanks
    // after the six characters of the tag. Joined as long_x and long_tag they make 1200, and the
    // 300 cut off are blanks, so the result has 900. With lpad(tag, 600) in second place the cut
    // would take the tag itself, and the call fails.
    const std::string long_x = "rpad('x', 600)", long_tag = "rpad(tag, 600)";
    // Positions count from 1. substr takes 0 as 1, a negative start from the end, and gives NULL
    // when the start is outside the text. instr counts occurrences that do not overlap: the second
    // 'aa' in 'aaaa' is at 3, not 2. An empty pattern gives 0 in instr but the start position in
    // locate. prefix reads from a position up to the next delimiter, so position 3 of 'a.b.c'
    // gives "b"; one past the end gives an empty text, two past gives NULL. suffix gives what
    // follows that delimiter, or NULL when nothing does.
    expect_cases({
        {"concat('ab', 'cd')", "abcd"},
        {"concat(tag, '-x')", "P-101A-x"},
        {"concat('', '')", ""},
        {"concat(tag, nullvalue('a'))", "NULL"},
        {"concat(nullvalue('a'), tag)", "NULL"},
        // 901 characters at most: two char values do not give up their blanks, a varchar
        // second value gives up trailing blanks, but nothing else.
        {"concat(" + long_x + ", " + long_x + ")", error(ST_ARRAY_SIZE)},
        {"concat(" + long_tag + ", lpad(tag, 600))", error(ST_ARRAY_SIZE)},
        {"length(concat(" + long_x + ", " + long_tag + "))", "900"},
        {"concat(tag)", error(ST_TOO_FEW)},
        {"substr('abcdef', 0, 2)", "ab"},
        {"substr('abcdef', 1, 2)", "ab"},
        {"substr(tag, -2)", "1A"},
        {"substr('abcdef', -2)", "ef" + blanks(5)}, // -2 is no constant: the first's size
        {"substr(tag, 7)", "NULL"},
        {"substr(tag, -7)", "NULL"},
        {"substr(tag, 2, 0)", "NULL"},
        {"substr(tag, 3, 100)", "101A"},
        {"substr('abcdef', 3, 100)", "cdef "}, // a char result of the first's size
        {"substr(tag, nullvalue(1))", "NULL"},
        {"substr(tag, 1, nullvalue(1))", "NULL"},
        {"substr(tag, 40000)", error(ST_OVERFLOW)},
        {"substr(5, 1)", error(ST_INCONSISTENT)},
        {"substr(chartorowid('12,3,4,5'), 1, 2)", "12"},
        {"length('abc')", "3"},
        {"length(tag)", "6"},
        {"length('')", "0"},
        {"length(nullvalue('a'))", "NULL"},
        {"instr('abcabc', 'bc', 1, 2)", "5"},
        {"instr('abc', 'bcd')", "0"},
        {"instr('abc', 'c')", "3"},
        {"instr('aaaa', 'aa', 1, 2)", "3"},
        {"instr('abc', '')", "0"},
        {"instr('abc', 'a', 5)", "0"},
        {"instr('abcabc', 'a', 2)", "4"},
        {"instr('abc', 'a', 0)", error(ST_BAD_ARGS)},
        {"instr('abc', 'a', 1, 0)", error(ST_BAD_ARGS)},
        {"instr('abc', 'a', nullvalue(1))", error(ST_BAD_ARGS)},
        {"instr(nullvalue('a'), 'a')", "NULL"},
        {"instr('abc', 'b', 1.5)", error(ST_INCONSISTENT)},
        {"locate('c', 'abcabc', 4)", "6"},
        {"locate('x', 'abc')", "0"},
        {"locate('abcd', 'abc')", "0"},
        {"locate('', 'abc', 2)", "2"},
        {"locate('c', 'abc', 4)", "0"},
        {"locate('a', 'abc', 0)", error(ST_BAD_ARGS)},
        {"locate('a', 'abc', nullvalue(1))", error(ST_BAD_ARGS)},
        {"locate(nullvalue('a'), 'abc')", "NULL"},
        {"prefix('a.b.c', 3, '.')", "b"},
        {"prefix('a.b.c', 1, '.')", "a"},
        {"prefix('abc', 4, '.')", ""},
        {"prefix('abc', 5, '.')", "NULL"},
        {"prefix('a.b', 1, nullvalue('a'))", "a.b"}, // no delimiter
        {"prefix('abc', 0, '.')", error(ST_BAD_ARGS)},
        {"prefix('abc', nullvalue(1), '.')", error(ST_BAD_ARGS)},
        {"prefix(nullvalue('a'), 1, '.')", "NULL"},
        {"suffix('a.b.c', 1, '.')", "b.c"},
        {"suffix('abc.', 1, '.')", "NULL"},
        {"suffix('abc', 1, '.')", "NULL"},
        {"suffix('a.b', 1, nullvalue('a'))", "NULL"},
        {"suffix('abc', 0, '.')", error(ST_BAD_ARGS)},
        {"ascii('')", "0"},
        {"ascii('A')", "65"},
        {"ascii(nullvalue('a'))", "NULL"},
        {"chr(65)", "A"},
        {"chr(48)", "0"},
        {"chr(7)", " "},
        {"chr(300)", " "},
        {"chr(-1)", " "},
        {"chr(nullvalue(1))", "NULL"},
        {"chr(70000)", error(ST_OVERFLOW)},
    });
    // A byte above 127 is negative; the vendor's second letter is the first byte of a "ü".
    expect_cases({{"ascii(substr(vendor, 2))", "-61"}, {"length(description)", "NULL"}}, "E-301");
}

// The row P-101A has a nozzlecount of 2, so nozzlecount + 6 pads its six-character tag to 8 and
// adds exactly "xy". initcap raises the first letter of the text and lowers the rest, as "Hello
// world" shows. A pad length must be of type integer: 5.0 and a smallint 5 are both refused.
TEST_F(SfnSql, CasePaddingTrimmingTranslation) {
    // The pad is repeated and cut to fit: 'abc' to 8 with 'xy' needs five characters, "xyxyx". A
    // text longer than the length loses its end in lpad as well as in rpad, and a length above 900
    // is held at 900. A NULL length gives an empty text, a negative one NULL. Trimming takes a
    // NULL set as nothing to trim, but gives NULL when no character is left. translate pairs
    // characters by position: the first match wins, so 'aa' to 'xy' makes a into x, and characters
    // without a partner stay.
    expect_cases({
        {"upper(tag)", "P-101A"},
        {"lower(tag)", "p-101a"},
        {"initcap(lower(tag))", "P-101a"},
        {"initcap(description)", "Cooling water pump, duty"},
        {"initcap('hello WORLD')", "Hello world "}, // a char result of the first's size
        {"upper('abc')", "ABC "},
        {"lower(nullvalue('a'))", "NULL"},
        {"upper(5)", error(ST_INCONSISTENT)},
        {"lpad('abc', 6)", "   abc"},
        {"lpad('abc', 6, '*')", "***abc"},
        {"lpad('abc', 8, 'xy')", "xyxyxabc"},
        {"rpad('abc', 8, 'xy')", "abcxyxyx"},
        {"lpad('abcdef', 3)", "abc"},
        {"rpad('abcdef', 3)", "abc"},
        {"lpad('abc', 5, nullvalue('a'))", "  abc"},
        {"lpad(tag, nullvalue(1))", ""},
        {"length(lpad(tag, 2000))", "900"},
        {"lpad(tag, 10, '')", "    P-101A"}, // an empty pad pads with blanks
        {"rpad(tag, 8, '')", "P-101A  "},
        // A negative length from a column reaches evaluation: NULL.
        {"lpad(tag, convert('integer', 0 - nozzlecount))", "NULL"},
        {"rpad(tag, convert('integer', 0 - nozzlecount), 'xy')", "NULL"},
        {"lpad(tag, convert('integer', nozzlecount + 6), 'xy')", "xyP-101A"},
        {"lpad(nullvalue('a'), 3)", "NULL"},
        {"lpad('abc', -1)", "NULL"}, // -1 is no constant: known only at evaluation
        {"lpad('abc', 5.0)", error(ST_INCONSISTENT)},
        {"lpad('abc', convert('smallint', 5))", error(ST_INCONSISTENT)},
        {"ltrim('xxabc', 'x')", "abc"},
        {"ltrim('xxx', 'x')", "NULL"},
        {"ltrim('', 'x')", "NULL"},
        {"ltrim('abc', nullvalue('a'))", "abc"},
        {"ltrim(tag, 'P-')", "101A"},
        {"ltrim('abc', '')", "abc"},
        {"rtrim('abc  ', ' ')", "abc"},
        {"rtrim('abc', ' ')", "abc"},
        {"rtrim(tag, 'A1')", "P-10"},
        {"rtrim(nullvalue('a'), 'x')", "NULL"},
        {"translate('abc', 'abc', 'x')", "xbc "},
        {"translate('aba', 'aa', 'xy')", "xbx "},
        {"translate(tag, '01', 'ab')", "P-babA"},
        {"translate(tag, nullvalue('a'), 'x')", "P-101A"},
        {"translate(nullvalue('a'), 'a', 'x')", "NULL"},
    });
}

// NULL is not equal to NULL in decode: a NULL value with a NULL search falls through to the
// default "d". Without a default the result is NULL. greatest and least give NULL as soon as one
// argument is NULL; they do not skip it.
TEST_F(SfnSql, NullHandlingChoiceAndAbs) {
    // Char results of decode are as wide as the widest result, whichever is chosen. With 'pump'
    // and 'other' that is the five letters of 'other' and the extra character of a literal, so
    // "pump" comes back with two blanks. The tag compares greater or less as text: 'P-101A' is
    // below 'Q'.
    expect_cases({
        {"nvl(nullvalue(1), 5)", "5"},
        {"nvl(3, 5)", "3"},
        {"nvl(nullvalue(1), nullvalue(1))", "NULL"},
        {"ifnull(nullvalue(1), 5)", "5"},
        {"ifnull(3, 5)", "3"},
        {"ifnull(nullvalue(1), nullvalue(1))", "NULL"},
        {"nvl(tag, 'none')", "P-101A"},
        {"nvl(" + D + ", 'x')", "03/05/2001"},
        {"decode(0, 1, '')", "NULL"},
        {"decode(2, 1, 'a', 2, 'b')", "b "}, // a char result of the results' largest size
        {"decode(3, 1, 'a', 'z')", "z "},
        {"decode(nullvalue(1), nullvalue(1), 'n', 'd')", "d "},
        {"decode(nullvalue(1), 1, 'a')", "NULL"},
        {"decode(tag, 'P-101A', 'pump', 'other')", "pump  "},
        {"decode('double', 'double', 'double precision', 'double')", "double precision "},
        {"decode(1, 1)", error(ST_TOO_FEW)},
        {"greatest(1, 3, 2)", "3"},
        {"least(1, 3, 2)", "1"},
        {"greatest(1, nullvalue(1), 3)", "NULL"},
        {"least(nullvalue(1), 1)", "NULL"},
        {"greatest(tag, 'Q')", "Q"},
        {"least(tag, 'Q')", "P-101A"},
        {"greatest(" + D + ", to_date('01/01/2002'))", "01/01/2002"},
        {"greatest(1)", error(ST_TOO_FEW)},
        {"abs(-5)", "5"},
        {"abs(0)", "0"},
        {"abs(7)", "7"},
        {"abs(-5.5)", "5.5"},
        {"abs(convert('smallint', -3))", "3"},
        {"abs(nullvalue(1))", "NULL"},
        {"abs(0 - nozzlecount)", "2"},
        {"abs(" + D + ")", error(ST_INCONSISTENT)},
        {"nullvalue(tag)", "NULL"},
        {"nullvalue(5)", "NULL"},
    });
}

// odbcinfo refuses a literal type name as inconsistent, so the cases pass it through rtrim, whose
// result is accepted. For numeric the length is the width plus two: 10 gives 12. An unknown type
// or an unknown item name is a bad argument, while an item without meaning for the type, such as
// the radix of a date, is NULL.
TEST_F(SfnSql, SystemAndCatalogInformation) {
    conn_.text = "kavora:T:localhost:plant";
    const std::string target = conn_.text;
    // "database"() fills the target up to 33 characters, here with nine blanks after 24, while
    // db_name() returns it without filling. object_id looks up an unqualified name under the user
    // of the statement, so 'pipe' is found only when davavo asks.
    expect_cases({
        {"\"database\"()", target + blanks(33 - target.size())},
        {"db_name()", target},
        {"user", "dba"},
        {"uid", "0"},
        {"user_id()", "0"},
        {"user_id('anyone')", "0"},
        {"user_id(nullvalue('a'))", "NULL"},
        {"user_name()", "dba"},
        {"user_name(0)", "dba"},
        {"user_name(1)", "NULL"},
        {"suser_name()", "dba" + blanks(30)},
        {"suser_name(nullvalue(1))", "NULL"},
        {"object_id('davavo.pipe')", "101"},
        {"object_id('davavo.equipment')", "103"},
        {"object_id('pipe')", "NULL"}, // dba has no table of that name
        {"object_id('davavo.nosuch')", "NULL"},
        {"object_id(concat('davavo.', rpad('pipe', 40)))", "NULL"},
        {"object_id(nullvalue('a'))", "NULL"},
        {"odbcinfo(rtrim('numeric', ' '), 10, 'length')", "12"},
        {"odbcinfo(rtrim('money', ' '), 10, 'scale')", "2"},
        {"odbcinfo(rtrim('date', ' '), 0, 'radix')", "NULL"},
        {"odbcinfo(rtrim('xml', ' '), 0, 'datatype')", error(ST_BAD_ARGS)},
        {"odbcinfo(rtrim('char', ' '), 0, 'width')", error(ST_BAD_ARGS)},
        {"odbcinfo('char', 0, 'datatype')", error(ST_INCONSISTENT)},
        {"\"database\"(1)", error(ST_TOO_MANY)},
        {"user_name('x')", error(ST_NUM_STRING)}, // text converts to integer, 'x' does not
        {"user_name(" + D + ")", error(ST_INCONSISTENT)},
    });
    // The default owner is the user the statement runs for.
    expect_cases({{"object_id('pipe')", "101"}, {"user", "davavo"}}, "P-101A", "davavo");
    // db_name keeps 30 characters of a longer target.
    conn_.text = "kavora:T:localhost:abcdefghijklm";
    // Makes sure the target is really longer than 30. The last two letters must then be missing
    // from db_name(), and the length without trailing blanks is exactly 30.
    ASSERT_EQ(conn_.text.size(), 32u);
    expect_cases({{"db_name()", conn_.text.substr(0, 30)}, {"length(rtrim(db_name(), ' '))", "30"}});
}

// ---------------------------------------------------------------------------------------------
// The calendar functions against <chrono>, over every day of several years

namespace chr = std::chrono;

// A document of one object per day: the date, and a month count for add_months.
struct calendar_t {
    // Runs parallel to shifts: entry i of both belongs to the object with id i + 1, and the test
    // compares it with row i of the query.
    std::vector<chr::year_month_day> days;
    std::vector<int> shifts;
    std::string document;
};

// Builds the document as text and the expected values side by side, so that both come from the
// same loop.
calendar_t calendar() {
    calendar_t c;
    std::ostringstream out;
    out << R"({ "classes": [ { "name": "Day", "members": [ { "name": "Stamp", "type": "DATE" },)"
        << R"( { "name": "Shift", "type": "I4" } ] } ], "objects": [)";
    // Covers leap years and common years, among them 1900, which is divisible by 4 but has no 29
    // February, and 2000, which has one. Together they make 2557 days.
    for (int year : {1900, 1901, 1999, 2000, 2001, 2023, 2024}) {
        // The end is 1 January of the next year and is not included, so leap years need no case of
        // their own.
        for (chr::sys_days d = chr::sys_days{chr::year{year} / 1 / 1}; d < chr::sys_days{chr::year{year + 1} / 1 / 1};
             d += chr::days{1}) {
            const chr::year_month_day ymd{d};
            const int n = static_cast<int>(c.days.size());
            // Runs from -20 to 20 and starts over: day 0 gets -20, day 40 gets 20, day 41 gets -20
            // again. Shifts in both directions and across year ends are met this way.
            const int shift = n % 41 - 20;
            char stamp[16];
            std::snprintf(stamp, sizeof stamp, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                          static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
            // The comma goes before each object but the first, which keeps the list valid without
            // a trailing comma.
            out << (n ? "," : "") << R"({ "id": )" << n + 1 << R"(, "class": "Day", "values": { "Stamp": ")" << stamp
                << R"(", "Shift": )" << shift << " } }";
            c.days.push_back(ymd);
            c.shifts.push_back(shift);
        }
    }
    out << "] }";
    c.document = out.str();
    return c;
}

// Same form as the picture 'YYYY-MM-DD', so that to_char results can be compared as text.
std::string iso(chr::year_month_day d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return text;
}

// The conversion to a full date works out the day, 28 or 29 for February according to the year.
chr::year_month_day last_of(chr::year y, chr::month m) {
    return chr::year_month_day{chr::year_month_day_last{y, chr::month_day_last{m}}};
}

// A last day of its month stays the last day; any other day is cut to the target month.
chr::year_month_day months_later(chr::year_month_day d, int n) {
    // Adding months to a year and month carries into the year without touching a day: 2001-03 and
    // -15 give 1999-12.
    const chr::year_month ym = chr::year_month{d.year(), d.month()} + chr::months{n};
    const chr::year_month_day last = last_of(ym.year(), ym.month());
    // Two ways to the last day: 02/28/2001 plus one month is 03/31/2001 because it was a last day,
    // and 01/30/2001 plus one month is 02/28/2001 because there is no 30th. Without the first half
    // the result would be 03/28.
    if (d == last_of(d.year(), d.month()) || d.day() > last.day())
        return last;
    return chr::year_month_day{ym.year(), ym.month(), d.day()};
}

// Does without the sample document; the test attaches the generated one itself.
class SfnCalendar : public compiled_test {};

TEST_F(SfnCalendar, AgainstChrono) {
    const calendar_t c = calendar();
    com_ptr<IUnknown> document;
    std::string message;
    ASSERT_EQ(zfw_parse_document(c.document, "calendar.vtd", document.put(), &message), S_OK) << message;
    attach_document(document.get());
    // Gives the functions a date to work on, as they refuse a timestamp.
    const std::string d = "convert('date', stamp)";
    // The order of the select list is the order of the cells in want below. Computed dates go
    // through to_char and are compared as text. The day in 01/15/2000 has no influence on
    // months_between.
    fetched_t f = run("select dayofyear(" + d + "), week(" + d + "), quarter(" + d + "), dayofweek(" + d +
                      "), to_char(add_months(" + d + ", shift), 'YYYY-MM-DD'), to_char(last_day(" + d +
                      "), 'YYYY-MM-DD'), months_between(" + d + ", to_date('01/15/2000')), year(" + d + "), month(" +
                      d + "), dayofmonth(" + d + ") from day");
    ASSERT_EQ(f.status, ST_OK);
    // Needed before the loop indexes rows by day. The query has no ORDER BY, so the comparison
    // also relies on rows coming in the order of the objects.
    ASSERT_EQ(f.rows.size(), c.days.size());
    for (std::size_t i = 0; i < c.days.size(); ++i) {
        const chr::year_month_day day = c.days[i];
        const chr::sys_days sd{day};
        // The difference to 1 January is 0 on that day, hence the 1 added.
        const int doy = static_cast<int>((sd - chr::sys_days{day.year() / 1 / 1}).count()) + 1;
        // A chrono month converts only to unsigned, so it takes two steps to reach int.
        const int year = static_cast<int>(day.year()), month = static_cast<int>(static_cast<unsigned>(day.month()));
        // Days 1 to 7 give week 1 and day 8 gives week 2; months 1 to 3 give quarter 1 and month 4
        // gives 2. Weekdays count from Sunday as 0. For March 2001 the months since January 2000
        // are 12 + 3 - 1 = 14.
        const out_row_t want = {
            out_cell_t::of(doy),
            out_cell_t::of((doy + 6) / 7),
            out_cell_t::of((month + 2) / 3),
            out_cell_t::of(chr::weekday{sd}.c_encoding()),
            out_cell_t::of(iso(months_later(day, c.shifts[i]))),
            out_cell_t::of(iso(last_of(day.year(), day.month()))),
            out_cell_t::of((year - 2000) * 12 + month - 1),
            out_cell_t::of(year),
            out_cell_t::of(month),
            out_cell_t::of(static_cast<unsigned>(day.day())),
        };
        // Stops at the first day that differs, so one wrong rule does not print thousands of rows;
        // the message names the day and its shift.
        ASSERT_EQ(f.rows[i], want) << iso(day) << " shift " << c.shifts[i] << "\n" << show({f.rows[i]});
    }
}

} // namespace
