// The date, time and timestamp value classes.
#include "engine/runtime/values/dtvalue.h"

#include "engine/runtime/datepic.h"
#include "engine/runtime/datetime.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/tests/test_env.h"
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int HOUR = 3600000;

// Turns a calendar date into the day number the classes store. A bad date is reported but does not
// stop the test. The casts narrow silently, so the year must fit 16 bits and month and day 8 bits.
int day_of(int y, int m, int d) {
    date_rec_t r{static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    int n = 0;
    EXPECT_EQ(date_to_daynum(&r, &n), 0) << y << "-" << m << "-" << d;
    return n;
}

// Milliseconds since midnight, with no range check: ms_of(13, 5, 9, 250) is 47109250.
int ms_of(int h, int m, int s, int ms) { return ((h * 60 + m) * 60 + s) * 1000 + ms; }

// The size is both the buffer's real length and the length told to get_char. The buffer is zero
// filled, so shorter text is always terminated, and the string is copied out before the vector
// goes away.
std::string text_of(const data_t &v, int size = 64) {
    std::vector<char> t(static_cast<std::size_t>(size), 0);
    EXPECT_EQ(v.get_char(t.data(), size), 0);
    return t.data();
}

// Comparison results are checked by sign only, so a class may return any positive or negative
// number.
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Sets the date style for the lifetime of the object.
class date_style_env {
  public:
    // A null value sets no variable, which leaves the default style. The style is read by
    // date_conf_init, so the variable must be set before that call, and setting it alone would
    // change nothing.
    explicit date_style_env(const char *value) : env_(std::make_unique<clean_env>()) {
        if (value)
            env_->set("QRE_DFLT_DATE", value);
        date_conf_init();
    }
    // Members are destroyed only after this body has run. Without the explicit reset,
    // date_conf_init would read the test's variable once more and the style would leak into later
    // tests.
    ~date_style_env() {
        env_.reset(); // the variables as they were, then the style read again
        date_conf_init();
    }

  private:
    // Held by pointer so that the destructor can end it early.
    std::unique_ptr<clean_env> env_;
};

} // namespace

// ----- DATE

TEST(Date, DayNumbersAndCalendarRecords) {
    // The calendar drops 3 to 13 September 1752, so the 2nd and the 14th are valid and the 10th is
    // not. 1900 is no leap year under the later rule, while 2000 is, being divisible by 400.
    struct {
        int y, m, d;
        int status;
    } cases[] = {
        {1900, 1, 1, 0},
        {2000, 1, 1, 0},
        {1752, 9, 2, 0},
        {1752, 9, 14, 0},
        {2000, 2, 29, 0},
        {1700, 2, 29, 0}, // a Julian leap year
        {1752, 9, 10, ST_DATE_VALUE},
        {1900, 2, 29, ST_DATE_VALUE},
        {1996, 13, 1, ST_DATE_VALUE},
        {0, 1, 1, ST_DATE_VALUE},
    };
    for (auto &c : cases) {
        // With one argument the constructor takes only the mode and the value is NULL; with two,
        // the first is the day number. A refused record must leave this value NULL.
        date_t v(0);
        date_rec_t r{static_cast<std::int16_t>(c.y), static_cast<std::uint8_t>(c.m), static_cast<std::uint8_t>(c.d)};
        EXPECT_EQ(v.host_to_data(&r, HOST_DATE, 4), c.status) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(v.is_null(), c.status != 0);
        if (c.status)
            continue;
        date_rec_t back{};
        EXPECT_EQ(v.data_to_host(&back, HOST_DATE, 4), 0);
        EXPECT_EQ(back.day, c.d);
    }
    std::int32_t n = 0;
    // Fixed points for the day count, on which day_of also relies. Day 1 is 1 January 1900; the
    // hundred years to 2000 add 36500 days and 24 leap days, 1904 to 1996, which gives 36525.
    EXPECT_EQ(date_t(day_of(1900, 1, 1), 0).get_integer(&n, 4), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(date_t(day_of(2000, 1, 1), 0).get_integer(&n, 4), 0);
    EXPECT_EQ(n, 36525);
    date_rec_t r{};
    // The constructor stores any count unchecked; the range is tested when the day is turned into
    // a record.
    EXPECT_EQ(date_t(DAYNUM_MAX + 1, 0).get_date(&r, 4), ST_DATE_VALUE);
    // A buffer one byte short of the 4-byte record is refused, not filled in part.
    EXPECT_EQ(date_t(1, 0).get_date(&r, 3), ST_OVERFLOW);
    tstamp_rec_t stamp{};
    EXPECT_EQ(date_t(1, 0).data_to_host(&stamp, HOST_TIMESTAMP, 10), 0);
    EXPECT_EQ(stamp.date.year, 1900);
    EXPECT_EQ(stamp.time.hour, 0);
    EXPECT_EQ(date_t(1, 0).get_timestamp(&stamp, 8), ST_OVERFLOW);
}

TEST(Date, Arithmetic) {
    // Adding this largest 32-bit integer to any positive day number overflows, which is the last
    // case below.
    integer_t one(1, 0), big(2147483647, 0);
    smallint_t minus(std::int16_t{-1}, 0);
    number_t n2("2", 0);
    bigint_t b3(3, 0);
    struct {
        int day;
        int op;
        const data_t *other;
        int status;
        int want;
    } cases[] = {
        {day_of(1995, 1, 31), AR_ADD, &one, 0, day_of(1995, 2, 1)},
        {day_of(1752, 9, 2), AR_ADD, &one, 0, day_of(1752, 9, 14)},
        {day_of(1996, 3, 1), AR_ADD, &minus, 0, day_of(1996, 2, 29)},
        {day_of(1996, 3, 1), AR_SUB, &n2, 0, day_of(1996, 2, 28)},
        {day_of(1996, 3, 1), AR_ADD, &b3, 0, day_of(1996, 3, 4)},
        {day_of(1996, 3, 1), AR_ADD, &big, ST_OVERFLOW, 0}, // past 32 bits
    };
    for (auto &c : cases) {
        // The result starts NULL, so a success must clear that flag and an overflow must leave it
        // set. Day numbers are consecutive across the 1752 gap, which is why 2 September plus 1 is
        // 14 September.
        date_t d(c.day, 0), r(0);
        // The caller has to supply a result object of the type the table names, so that type is
        // confirmed before the call.
        ASSERT_EQ(d.data_result_type(c.op, c.other->type()), DT_DATE);
        EXPECT_EQ(d.data_arith(c.op, *c.other, &r), c.status);
        EXPECT_EQ(r.is_null(), c.status != 0);
        if (c.status == 0) {
            EXPECT_EQ(r.daynum(), c.want);
        }
    }
}

TEST(Date, Differences) {
    date_t later(day_of(1996, 3, 1), 0), earlier(day_of(1995, 3, 1), 0);
    // Its 23:00 must not count: the difference is taken between day numbers. It is 366 and not 365
    // because 29 February 1996 lies in between.
    timestamp_t stamp(day_of(1995, 3, 1), 23 * HOUR, 0);
    struct {
        const data_t *other;
        int want;
    } cases[] = {{&earlier, 366}, {&later, 0}, {&stamp, 366}};
    for (auto &c : cases) {
        ASSERT_EQ(later.data_result_type(AR_SUB, c.other->type()), DT_INTEGER);
        integer_t r(0);
        EXPECT_EQ(later.data_arith(AR_SUB, *c.other, &r), 0);
        EXPECT_FALSE(r.is_null());
        EXPECT_EQ(text_of(r), std::to_string(c.want));
    }
}

TEST(Date, Comparisons) {
    date_t day(day_of(1996, 3, 1), 0);
    date_t before(day_of(1996, 2, 29), 0);
    // The time of day is ignored when a DATE is the receiver, so this equals the day itself.
    timestamp_t afternoon(day_of(1996, 3, 1), 15 * HOUR, 0), next(day_of(1996, 3, 2), 0, 0);
    char_t same("03/01/1996", 0), iso("1996/03/02", 0), named("01-Mar-1996", 0), bad("soon", 0),
        impossible("02/30/1996", 0);
    struct {
        const data_t *other;
        int want;
    } cases[] = {
        {&before, 1},
        {&day, 0},
        {&afternoon, 0},
        {&next, -1},
        {&same, 0},
        {&iso, -1},
        {&named, 0},
        {&bad, ST_DATE_STRING},
        {&impossible, ST_DATE_VALUE},
    };
    for (auto &c : cases) {
        int r = day.compare(*c.other);
        // Statuses lie below -1 and are compared exactly, so a failed conversion cannot pass for
        // "less than". Ordinary results are reduced to their sign.
        EXPECT_EQ(c.want < -1 ? r : sign(r), c.want);
    }
    EXPECT_EQ(day.match(same, nullptr), 0);
    EXPECT_EQ(day.match(iso, nullptr), -1);
    integer_t i(1, 0);
    EXPECT_EQ(day.compare(i), ST_INCONSISTENT);
}

TEST(Date, TextInTheDateStyles) {
    struct {
        const char *style;
        const char *want;
    } cases[] = {
        {nullptr, "03/01/1996"},
        {"uk", "01/03/1996"},
        {"iso", "1996/03/01"},
    };
    for (auto &c : cases) {
        // Scoped to one pass, so each style is undone before the next is set. The text must be
        // read back within the same scope: 01/03/1996 is 1 March in the uk style but 3 January in
        // the default one.
        date_style_env env(c.style);
        date_t day(day_of(1996, 3, 1), 0);
        EXPECT_EQ(text_of(day), c.want);
        date_t back(0);
        EXPECT_EQ(back.set_char(c.want, 11), 0);
        EXPECT_EQ(back.daynum(), day.daynum()); // the style's own text reads back
    }
}

TEST(Date, TextAndAssignments) {
    // The text constructor has no status to return, so unreadable text and a null pointer both
    // show up as a NULL value. The cast gives the null pointer the type of the text argument.
    date_t from_text("1996/03/01", 0), from_bad("31/31/1996", 0), from_null(static_cast<const char *>(nullptr), 0);
    EXPECT_EQ(from_text.daynum(), day_of(1996, 3, 1));
    EXPECT_TRUE(from_bad.is_null());
    EXPECT_TRUE(from_null.is_null());

    date_t v(day_of(2000, 1, 1), 0);
    // A failed set_char keeps the old value. A failed data_assign, the garbage case below, makes
    // the receiver NULL instead.
    EXPECT_EQ(v.set_char("02/30/1996", 11), ST_DATE_VALUE);
    EXPECT_EQ(v.daynum(), day_of(2000, 1, 1)); // unchanged

    timestamp_t stamp(day_of(1996, 3, 1), 13 * HOUR, 0);
    char_t text("02/29/1996", 0), garbage("x", 0);
    date_t other(day_of(1990, 5, 5), 0);
    struct {
        const data_t *src;
        int status;
        bool null;
        int want;
    } cases[] = {
        {&stamp, 0, false, day_of(1996, 3, 1)},
        {&text, 0, false, day_of(1996, 2, 29)},
        {&other, 0, false, day_of(1990, 5, 5)},
        {&garbage, ST_DATE_STRING, true, 0},
    };
    for (auto &c : cases) {
        date_t d(day_of(2000, 1, 1), 0);
        EXPECT_EQ(d.data_assign(*c.src), c.status);
        EXPECT_EQ(d.is_null(), c.null);
        if (!c.null) {
            EXPECT_EQ(d.daynum(), c.want);
        }
    }
    // A TIME has no date to give, so the type test refuses it.
    tim_t t(0, 0);
    date_t d(1, 0);
    EXPECT_EQ(d.data_assign(t), ST_INCONSISTENT);
}

TEST(Date, CopiesPrintSizes) {
    date_t v(day_of(1996, 3, 1), 0), null_v(0), bad(DAYNUM_MAX + 5, 0);
    // data_dup hands back a new object that the caller must delete, and a NULL source gives a NULL
    // copy.
    std::unique_ptr<data_t> c1(v.data_dup(true)), c2(null_v.data_dup(true));
    EXPECT_EQ(c1->compare(v), 0);
    EXPECT_TRUE(c2->is_null());
    // The capture has to exist before the prints. DATE and NULL are printed with no separator, so
    // the three texts run together in the trace.
    log_capture_t log;
    v.print();
    bad.print();
    null_v.print();
    EXPECT_EQ(log.trace(), "03/01/1996BAD-DATENULL");
    EXPECT_EQ(v.data_hostsize(), 4);
    EXPECT_EQ(v.data_max_hostsize(), 4);
    EXPECT_EQ(v.precision(), 10);
    EXPECT_FALSE(v.data_attr(0));
}

// ----- TIME

TEST(Time, Arithmetic) {
    // Numbers added to a TIME are milliseconds, so 1000 is one second.
    integer_t one(1, 0), second(1000, 0), minus(-1, 0);
    tim_t eleven(ms_of(11, 0, 0, 0), 0);
    struct {
        // A TIME result must stay within one day: 23:59:59:999 plus 1 is 86400000, already too
        // large. A difference is an INTEGER and has no such limit, so 10:00 minus 11:00 is simply
        // -3600000.
        int ms;
        int op;
        const data_t *other;
        dtype_id result;
        int status;
        int want;
    } cases[] = {
        {ms_of(23, 59, 59, 999), AR_ADD, &one, DT_TIME, ST_TIME_VALUE, 0}, // no wrap at midnight
        {0, AR_SUB, &one, DT_TIME, ST_TIME_VALUE, 0},
        {0, AR_ADD, &minus, DT_TIME, ST_TIME_VALUE, 0},
        {ms_of(12, 0, 0, 0), AR_ADD, &second, DT_TIME, 0, ms_of(12, 0, 1, 0)},
        {ms_of(12, 0, 0, 0), AR_SUB, &second, DT_TIME, 0, ms_of(11, 59, 59, 0)},
        {ms_of(12, 0, 0, 0), AR_SUB, &eleven, DT_INTEGER, 0, 3600000},
        {ms_of(10, 0, 0, 0), AR_SUB, &eleven, DT_INTEGER, 0, -3600000},
        {MS_PER_DAY + 5, AR_ADD, &one, DT_TIME, ST_TIME_VALUE, 0}, // an invalid stored count
    };
    for (auto &c : cases) {
        tim_t t(c.ms, 0);
        ASSERT_EQ(t.data_result_type(c.op, c.other->type()), c.result);
        if (c.result == DT_TIME) {
            // Starts as the value 5, so a NULL afterwards was set by the failed operation.
            tim_t r(5, 0);
            EXPECT_EQ(t.data_arith(c.op, *c.other, &r), c.status) << c.ms;
            EXPECT_EQ(r.is_null(), c.status != 0);
            if (c.status == 0) {
                EXPECT_EQ(r.msecs(), c.want);
            }
        } else {
            integer_t r(5, 0);
            EXPECT_EQ(t.data_arith(c.op, *c.other, &r), c.status);
            EXPECT_EQ(text_of(r), std::to_string(c.want));
        }
    }
}

// TIME minus TIMESTAMP: the times of day.
TEST(Time, DifferenceWithATimestamp) {
    // Noon minus 11:30 is 30 minutes, 30 * 60 * 1000 = 1800000; the timestamp's date plays no
    // part.
    tim_t t(ms_of(12, 0, 0, 0), 0);
    timestamp_t stamp(day_of(1996, 3, 1), ms_of(11, 30, 0, 0), 0);
    ASSERT_EQ(t.data_result_type(AR_SUB, DT_TIMESTAMP), DT_INTEGER);
    integer_t r(0);
    EXPECT_EQ(t.data_arith(AR_SUB, stamp, &r), 0);
    EXPECT_EQ(text_of(r), "1800000");
}

TEST(Time, TextAndComparisons) {
    // The digits after the last separator are a count of milliseconds, not a decimal fraction: .25
    // means 25, not 250.
    struct {
        const char *text;
        int status;
        int want;
    } texts[] = {
        {"13:05:09:250", 0, ms_of(13, 5, 9, 250)},
        {"13:05:09.25", 0, ms_of(13, 5, 9, 25)},
        {"1:2:3", 0, ms_of(1, 2, 3, 0)},
        {"03/01/1996", 0, 0}, // a date alone: midnight
        {"03/01/1996 08:00:00", 0, ms_of(8, 0, 0, 0)},
        {"25:00:00", ST_TIME_VALUE, -1},
        {"abc", ST_TIME_STRING, -1},
    };
    for (auto &c : texts) {
        // Starts at -1, a count no valid text can produce, so the failing cases prove that the old
        // value was kept.
        tim_t t(-1, 0);
        EXPECT_EQ(t.set_char(c.text, static_cast<int>(std::strlen(c.text)) + 1), c.status) << c.text;
        EXPECT_EQ(t.msecs(), c.want) << c.text;
    }
    tim_t t(ms_of(13, 5, 9, 250), 0);
    EXPECT_EQ(text_of(t), "13:05:09:250");
    // The type pair is refused before the buffer is touched, so a null buffer does no harm here.
    EXPECT_EQ(tim_t(0, 0).data_to_host(nullptr, HOST_DATE, 4), ST_INCONSISTENT);

    tim_t noon(ms_of(12, 0, 0, 0), 0), later(ms_of(12, 0, 0, 1), 0);
    // Its date is irrelevant: a TIME compares only with the time of day, so noon in 1990 equals
    // noon.
    timestamp_t stamp(day_of(1990, 1, 1), ms_of(12, 0, 0, 0), 0);
    char_t text("12:00:00", 0), bad("noon", 0);
    struct {
        const data_t *other;
        int want;
    } cases[] = {
        {&later, -1}, {&noon, 0}, {&stamp, 0}, {&text, 0}, {&bad, ST_TIME_STRING},
    };
    for (auto &c : cases) {
        int r = noon.compare(*c.other);
        EXPECT_EQ(c.want < -1 ? r : sign(r), c.want);
    }
    EXPECT_EQ(noon.match(text, nullptr), 0);
}

TEST(Time, AssignmentsCopiesSizes) {
    char_t text("08:30:00", 0), bad("x", 0);
    tim_t other(ms_of(1, 0, 0, 0), 0);
    struct {
        const data_t *src;
        int status;
        bool null;
        int want;
    } cases[] = {
        {&text, 0, false, ms_of(8, 30, 0, 0)},
        {&other, 0, false, ms_of(1, 0, 0, 0)},
        {&bad, ST_TIME_STRING, true, 0},
    };
    for (auto &c : cases) {
        // A non-NULL start shows that the bad text turned the receiver NULL, while set_char above
        // left its value as it was.
        tim_t t(5, 0);
        EXPECT_EQ(t.data_assign(*c.src), c.status);
        EXPECT_EQ(t.is_null(), c.null);
        if (!c.null) {
            EXPECT_EQ(t.msecs(), c.want);
        }
    }
    // The constructor takes a negative count without complaint; print is where it shows, as
    // BAD-TIME.
    tim_t t(ms_of(1, 2, 3, 4), 0), bad_t(-1, 0);
    std::unique_ptr<data_t> copy(t.data_dup(true));
    EXPECT_EQ(copy->compare(t), 0);
    log_capture_t log;
    t.print();
    bad_t.print();
    EXPECT_EQ(log.trace(), "01:02:03:004BAD-TIME");
    EXPECT_EQ(t.data_hostsize(), 6);
    EXPECT_EQ(t.data_max_hostsize(), 6);
    // Eight characters cover hh:mm:ss only, while the text form with milliseconds is twelve long.
    EXPECT_EQ(t.precision(), 8);
    EXPECT_FALSE(t.data_attr(0));
}

// ----- TIMESTAMP

TEST(Timestamp, TextForms) {
    timestamp_t v(day_of(1996, 3, 1), ms_of(13, 5, 9, 250), 0);
    EXPECT_EQ(text_of(v), "03/01/1996 13:05:09:250");
    EXPECT_EQ(text_of(timestamp_t(day_of(1996, 3, 1), 0, 0)), "03/01/1996 00:00:00:000");
    // A short buffer gets what fits, never more.
    struct {
        int size;
        const char *want;
    } cases[] = {{24, "03/01/1996 13:05:09:250"},
                 {23, "03/01/1996 13:05:09:"},
                 {14, "03/01/1996 13"},
                 {13, "03/01/1996"},
                 {11, "03/01/1996"}};
    for (auto &c : cases) {
        // The buffer is larger than the size passed in and filled with a marker, so a write just
        // past that size is caught below.
        std::vector<char> buf(40, '#');
        EXPECT_EQ(v.get_char(buf.data(), c.size), 0) << c.size;
        EXPECT_STREQ(buf.data(), c.want) << c.size;
        EXPECT_EQ(buf[static_cast<std::size_t>(c.size)], '#');
    }
}

TEST(Timestamp, SetFromText) {
    struct {
        const char *text;
        int status;
        int day;
        int ms;
    } cases[] = {
        {"03/01/1996 13:05:09:250", 0, day_of(1996, 3, 1), ms_of(13, 5, 9, 250)},
        {"  1996/03/01   08:00:00.5  ", 0, day_of(1996, 3, 1), ms_of(8, 0, 0, 5)},
        {"03/01/1996", 0, day_of(1996, 3, 1), 0}, // a date alone: midnight
        {"03/01/1996   ", 0, day_of(1996, 3, 1), 0},
        {"02/30/1996 10:00:00", ST_DATE_VALUE, 7, 9}, // unchanged
        {"03/01/1996 25:00:00", ST_TIME_VALUE, 7, 9}, // unchanged: no half-set value
        {"03/01/1996 soon", ST_TIME_STRING, 7, 9},
    };
    for (auto &c : cases) {
        // Day 7 and millisecond 9 are recognisable leftovers. With a good date and a bad time both
        // must survive, so neither part may be stored until both have been read.
        timestamp_t v(7, 9, 0);
        EXPECT_EQ(v.set_char(c.text, static_cast<int>(std::strlen(c.text)) + 1), c.status) << c.text;
        EXPECT_EQ(v.date_part().daynum(), c.day) << c.text;
        EXPECT_EQ(v.time_part().msecs(), c.ms) << c.text;
    }
    timestamp_t fresh(0);
    EXPECT_TRUE(fresh.is_null());
    EXPECT_EQ(fresh.set_char("03/01/1996", 11), 0);
    EXPECT_FALSE(fresh.is_null());
    // A time without a date is not accepted, although a date without a time is.
    timestamp_t parsed("03/01/1996 13:00:00", 0), bad_text("13:00:00", 0);
    EXPECT_FALSE(parsed.is_null());
    EXPECT_EQ(parsed.time_part().msecs(), 13 * HOUR);
    EXPECT_TRUE(bad_text.is_null()); // NULL exactly when the date part is
}

TEST(Timestamp, HostRecords) {
    timestamp_t v(day_of(1996, 3, 1), ms_of(13, 5, 9, 250), 0);
    EXPECT_EQ(v.data_hostsize(), 10); // the real record size
    EXPECT_EQ(v.data_max_hostsize(), 10);
    // Two bytes more than the record needs, all set to a marker: byte 0 shows whether a refused
    // call wrote something, byte 10 whether a good one wrote too much.
    std::vector<std::uint8_t> buf(12, 0xee);
    EXPECT_EQ(v.get_timestamp(buf.data(), 8), ST_OVERFLOW);
    EXPECT_EQ(buf[0], 0xee); // nothing written
    EXPECT_EQ(v.data_to_host(buf.data(), HOST_TIMESTAMP, v.data_hostsize()), 0);
    tstamp_rec_t rec;
    // Copied into a real record because the byte buffer is not guaranteed to have the record's
    // type or alignment.
    std::memcpy(&rec, buf.data(), sizeof rec);
    EXPECT_EQ(rec.date.year, 1996);
    EXPECT_EQ(rec.time.msec, 250);
    EXPECT_EQ(buf[10], 0xee);
    date_rec_t d{};
    EXPECT_EQ(v.data_to_host(&d, HOST_DATE, 4), 0);
    EXPECT_EQ(d.day, 1);
    time_rec_t t{};
    EXPECT_EQ(v.get_time(&t, 6), 0);
    EXPECT_EQ(t.hour, 13);

    // Only the hour is wrong, so a setter that stored the date first would be caught by the day
    // check below.
    tstamp_rec_t bad = rec;
    bad.time.hour = 30;
    timestamp_t w(7, 9, 0);
    EXPECT_EQ(w.host_to_data(&bad, HOST_TIMESTAMP, 10), ST_TIME_VALUE);
    EXPECT_EQ(w.date_part().daynum(), 7); // unchanged: no half-set value
    EXPECT_EQ(w.host_to_data(&rec, HOST_TIMESTAMP, 9), ST_OVERFLOW);
    EXPECT_EQ(w.host_to_data(&rec, HOST_TIMESTAMP, 10), 0);
    EXPECT_EQ(w.compare(v), 0);
    // A date record carries no time, so the result is that day at midnight.
    timestamp_t from_date(0);
    EXPECT_EQ(from_date.host_to_data(&d, HOST_DATE, 4), 0);
    EXPECT_FALSE(from_date.is_null());
    EXPECT_EQ(from_date.time_part().msecs(), 0);
}

TEST(Timestamp, Comparisons) {
    int day = day_of(1996, 3, 1);
    timestamp_t v(day, 13 * HOUR, 0);
    // The date is compared first: the next day at midnight is later than 13:00 today, even though
    // its time of day is smaller.
    timestamp_t earlier_time(day, 12 * HOUR, 0), next_day_early(day + 1, 0, 0), same(day, 13 * HOUR, 0);
    date_t same_day(day, 0), next_day(day + 1, 0);
    char_t text("03/01/1996 13:00:00", 0), date_only("03/01/1996", 0);
    struct {
        const data_t *other;
        int want;
    } cases[] = {
        {&earlier_time, 1}, {&next_day_early, -1},
        {&same, 0},         {&same_day, 1}, // a TIMESTAMP sorts after a DATE of its day
        {&next_day, -1},    {&text, 0},
        {&date_only, 1},
    };
    for (auto &c : cases)
        EXPECT_EQ(sign(v.compare(*c.other)), c.want);
    // The receiver decides how precise the comparison is, so swapping the operands does not just
    // flip the sign: one way gives 1, the other 0.
    EXPECT_EQ(same_day.compare(v), 0); // while the DATE compares equal
    EXPECT_EQ(v.match(text, nullptr), 0);
    tim_t t(0, 0);
    EXPECT_EQ(v.compare(t), ST_INCONSISTENT);
}

TEST(Timestamp, Arithmetic) {
    int day = day_of(1996, 1, 1);
    // An integer added to a TIMESTAMP counts milliseconds in the time part; for a DATE it counts
    // days.
    integer_t hour(HOUR, 0), one(1, 0);
    timestamp_t late(day, 23 * HOUR, 0), noon(day, 12 * HOUR, 0);
    timestamp_t next_early(day + 1, HOUR, 0), next_late(day + 1, 23 * HOUR, 0);
    tim_t eleven(11 * HOUR, 0);

    timestamp_t r(0);
    // 23:00 plus one hour is 24:00, outside the day, so the sum fails and the result becomes NULL.
    EXPECT_EQ(late.data_arith(AR_ADD, hour, &r), ST_TIME_VALUE); // no carry into the date
    EXPECT_TRUE(r.is_null());
    // The same result object is used again, so this success also has to clear the NULL left by the
    // failure.
    EXPECT_EQ(noon.data_arith(AR_ADD, hour, &r), 0);
    EXPECT_FALSE(r.is_null());
    EXPECT_EQ(r.date_part().daynum(), day);
    EXPECT_EQ(r.time_part().msecs(), 13 * HOUR);
    EXPECT_EQ(noon.data_arith(AR_SUB, hour, &r), 0);
    EXPECT_EQ(r.time_part().msecs(), 11 * HOUR);
    timestamp_t midnight(day, 0, 0);
    EXPECT_EQ(midnight.data_arith(AR_SUB, one, &r), ST_TIME_VALUE);

    // Two timestamps differ by their day numbers alone: from 23:00 to 01:00 the next day is two
    // hours but counts as 1, and so do the 35 hours from noon to the next 23:00. With a TIME on
    // the right the unit becomes milliseconds.
    struct {
        const timestamp_t *a;
        const data_t *b;
        const char *want;
    } diffs[] = {
        {&next_early, &late, "1"},
        {&next_late, &noon, "1"},
        {&noon, &next_late, "-1"},
        {&noon, &eleven, "3600000"}, // TIMESTAMP minus TIME: the times of day
    };
    for (auto &d : diffs) {
        ASSERT_EQ(d.a->data_result_type(AR_SUB, d.b->type()), DT_INTEGER);
        integer_t n(0);
        EXPECT_EQ(d.a->data_arith(AR_SUB, *d.b, &n), 0);
        EXPECT_EQ(text_of(n), d.want);
    }
}

TEST(Timestamp, AssignmentsCopiesPrint) {
    int day = day_of(1996, 3, 1);
    timestamp_t src(day, 13 * HOUR, 0);
    date_t date(day + 1, 0);
    char_t text("1996/03/01 13:05:09.250", 0), bad("x", 0);
    struct {
        const data_t *src;
        int status;
        bool null;
        int day;
        int ms;
    } cases[] = {
        {&src, 0, false, day, 13 * HOUR},
        {&date, 0, false, day + 1, 9}, // the time is kept
        {&text, 0, false, day, ms_of(13, 5, 9, 250)},
        {&bad, ST_DATE_STRING, true, 7, 9},
    };
    for (auto &c : cases) {
        // The bad text marks the value NULL but leaves both parts alone, so 7 and 9 can still be
        // read. A DATE source replaces only the day, and the 9 stays.
        timestamp_t v(7, 9, 0);
        EXPECT_EQ(v.data_assign(*c.src), c.status);
        EXPECT_EQ(v.is_null(), c.null);
        EXPECT_EQ(v.date_part().daynum(), c.day);
        EXPECT_EQ(v.time_part().msecs(), c.ms);
    }
    timestamp_t null_v(0);
    std::unique_ptr<data_t> c1(src.data_dup(true)), c2(null_v.data_dup(true));
    EXPECT_FALSE(c1->is_null());
    EXPECT_EQ(c1->compare(src), 0);
    EXPECT_TRUE(c2->is_null());
    timestamp_t bad_ts(DAYNUM_MAX + 3, 0, 0);
    log_capture_t log;
    src.print();
    bad_ts.print();
    // Each TIMESTAMP print ends with a newline, unlike those of DATE and TIME.
    EXPECT_EQ(log.trace(), "03/01/1996 13:00:00:000\nBAD-TIMESTAMP\n");
    // Ten characters of date, a blank and eight of time; milliseconds are not counted.
    EXPECT_EQ(src.precision(), 19);
    EXPECT_EQ(src.scale(), 0);
    EXPECT_FALSE(src.data_attr(0));
}
