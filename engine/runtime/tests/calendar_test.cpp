// The calendar: day numbers against Julian day numbers, weekdays and month arithmetic.
#include "engine/runtime/datetime.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

date_rec_t date(int y, int m, int d) {
    return {static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

bool same(const date_rec_t &a, const date_rec_t &b) { return a.year == b.year && a.month == b.month && a.day == b.day; }

::testing::AssertionResult is_date(const date_rec_t &got, int y, int m, int d) {
    if (same(got, date(y, m, d)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got.year << "-" << int(got.month) << "-" << int(got.day) << " want " << y
                                         << "-" << m << "-" << d;
}

// Richards' conversion of a Julian day number to a calendar date (Julian calendar before
// 14 September 1752, Gregorian from it), written independently of the engine's count.
date_rec_t from_julian_day(long j) {
    bool gregorian = j >= 2361222; // 14 September 1752
    long f = j + 1401;
    if (gregorian)
        f += (((4 * j + 274277) / 146097) * 3) / 4 - 38;
    long e = 4 * f + 3;
    long g = (e % 1461) / 4;
    long h = 5 * g + 2;
    long day = (h % 153) / 5 + 1;
    long month = ((h / 153 + 2) % 12) + 1;
    long year = e / 1461 - 4716 + (12 + 2 - month) / 12;
    return date(static_cast<int>(year), static_cast<int>(month), static_cast<int>(day));
}

constexpr long julian_day_of_day0 = 2415020; // 31 December 1899

} // namespace

// Every day of the valid range against the Julian day number formula: the conversion both
// ways and the weekday.
TEST(Calendar, EveryDayMatchesJulianDayNumbers) {
    int failures = 0;
    for (int n = DAYNUM_MIN; n <= DAYNUM_MAX; ++n) {
        long j = n + julian_day_of_day0;
        date_rec_t want = from_julian_day(j);
        date_rec_t got{};
        int back = 0;
        bool ok = date_from_daynum(n, &got) == 0 && same(got, want) && date_to_daynum(&want, &back) == 0 && back == n &&
                  date_weekday(&want) == (j + 1) % 7;
        if (!ok && ++failures < 10)
            ADD_FAILURE() << "day " << n << ": " << got.year << "-" << int(got.month) << "-" << int(got.day);
    }
    EXPECT_EQ(failures, 0);
}

// Dates, day numbers and weekdays (0 Sunday) from Python's datetime:
//   (d - date(1899, 12, 31)).days, d.isoweekday() % 7
TEST(Calendar, DayNumbersFromPythonDatetime) {
    struct {
        int y, m, d, daynum, weekday;
    } cases[] = {
        {1752, 9, 14, -53798, 4},  {1753, 1, 1, -53689, 1},   {1800, 2, 28, -36465, 5},   {1800, 3, 1, -36464, 6},
        {1900, 3, 1, 60, 4},       {2000, 2, 29, 36584, 2},   {2085, 10, 14, 67858, 0},   {2348, 3, 2, 163690, 2},
        {3553, 12, 4, 604084, 5},  {4612, 9, 23, 990804, 3},  {4686, 2, 19, 1017616, 5},  {5869, 12, 26, 1450008, 0},
        {7099, 9, 25, 1899164, 1}, {7839, 6, 24, 2169350, 1}, {8905, 11, 13, 2558841, 5}, {9205, 4, 11, 2668198, 1},
        {9240, 5, 20, 2681021, 0}, {9681, 7, 11, 2842145, 5}, {9999, 12, 31, 2958464, 5},
    };
    for (auto &c : cases) {
        date_rec_t d = date(c.y, c.m, c.d);
        int n = 0;
        ASSERT_EQ(date_to_daynum(&d, &n), 0);
        EXPECT_EQ(n, c.daynum) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(date_weekday(&d), c.weekday);
    }
}

TEST(Calendar, KnownDays) {
    struct {
        int y, m, d, n;
    } cases[] = {
        {1900, 1, 1, 1},      {1899, 12, 31, 0},     {1970, 1, 1, 25568},   {2000, 3, 1, 36585},
        {1752, 9, 2, -53799}, {1752, 9, 14, -53798}, {1, 1, 1, DAYNUM_MIN}, {9999, 12, 31, DAYNUM_MAX},
    };
    for (auto &c : cases) {
        date_rec_t d = date(c.y, c.m, c.d), back{};
        int n = 0;
        ASSERT_EQ(date_to_daynum(&d, &n), 0);
        EXPECT_EQ(n, c.n);
        ASSERT_EQ(date_from_daynum(c.n, &back), 0);
        EXPECT_TRUE(is_date(back, c.y, c.m, c.d));
    }
    date_rec_t wed = date(1752, 9, 2), thu = date(1752, 9, 14);
    EXPECT_EQ(date_weekday(&wed), 3);
    EXPECT_EQ(date_weekday(&thu), 4);
}

TEST(Calendar, InvalidDates) {
    date_rec_t bad[] = {date(1752, 9, 5),  date(1752, 9, 3),  date(1752, 9, 13), date(1900, 2, 29),
                        date(2001, 2, 29), date(2001, 4, 31), date(2001, 13, 1), date(2001, 0, 1),
                        date(2001, 1, 0),  date(0, 1, 1),     date(10000, 1, 1), date(-5, 1, 1)};
    for (auto &d : bad) {
        int n = 99;
        EXPECT_EQ(date_to_daynum(&d, &n), ST_DATE_VALUE) << d.year << "-" << int(d.month);
        EXPECT_EQ(n, 0);
        EXPECT_EQ(date_weekday(&d), ST_DATE_VALUE);
    }
    date_rec_t out = date(1, 2, 3);
    EXPECT_EQ(date_from_daynum(DAYNUM_MIN - 1, &out), ST_DATE_VALUE);
    EXPECT_EQ(date_from_daynum(DAYNUM_MAX + 1, &out), ST_DATE_VALUE);
    EXPECT_TRUE(is_date(out, 1, 2, 3));
}

TEST(Calendar, LeapYearsInBothCalendars) {
    struct {
        int year;
        bool leap;
    } cases[] = {
        {4, true},     {100, true},   {1500, true}, {1700, true}, {1752, true},  {1753, false},
        {1800, false}, {1900, false}, {2000, true}, {2004, true}, {2100, false}, {2400, true},
    };
    for (auto &c : cases) {
        EXPECT_EQ(date_is_leap(c.year), c.leap) << c.year;
        date_rec_t feb29 = date(c.year, 2, 29);
        int n = 0;
        EXPECT_EQ(date_to_daynum(&feb29, &n), c.leap ? 0 : ST_DATE_VALUE) << c.year;
    }
}

TEST(Calendar, AddMonths) {
    struct {
        date_rec_t from;
        int months;
        int status;
        date_rec_t to;
    } cases[] = {
        {date(2001, 1, 31), 1, 0, date(2001, 2, 28)},
        {date(2001, 2, 28), 1, 0, date(2001, 3, 31)}, // last of February stays last
        {date(2000, 2, 28), 1, 0, date(2000, 3, 28)}, // not the last in a leap year
        {date(2000, 2, 29), 12, 0, date(2001, 2, 28)},
        {date(2001, 4, 30), -2, 0, date(2001, 2, 28)},
        {date(2001, 4, 30), 1, 0, date(2001, 5, 31)}, // day 30 of a 30-day month stays last
        {date(2001, 3, 30), 1, 0, date(2001, 4, 30)},
        {date(2001, 3, 15), -15, 0, date(1999, 12, 15)},
        {date(2001, 12, 15), 1, 0, date(2002, 1, 15)},
        {date(2001, 1, 15), -1, 0, date(2000, 12, 15)},
        {date(2001, 1, 15), -12, 0, date(2000, 1, 15)},
        {date(2001, 1, 15), 24, 0, date(2003, 1, 15)},
        {date(1752, 8, 5), 1, 0, date(1752, 9, 5)}, // the gap is not checked
        {date(9999, 12, 1), 1, ST_DATE_VALUE, {}},
        {date(1, 1, 1), -1, ST_DATE_VALUE, {}},
        {date(2001, 1, 1), 2000000000, ST_DATE_VALUE, {}}, // no wrapped 16-bit year
        {date(2001, 2, 30), 1, ST_DATE_VALUE, {}},
    };
    for (auto &c : cases) {
        date_rec_t out{};
        ASSERT_EQ(date_add_months(&c.from, c.months, &out), c.status)
            << c.from.year << "-" << int(c.from.month) << "-" << int(c.from.day) << " " << c.months;
        if (c.status == 0) {
            EXPECT_TRUE(is_date(out, c.to.year, c.to.month, c.to.day));
        }
    }
}

TEST(Calendar, LastDayAndMonthsBetween) {
    struct {
        date_rec_t d;
        int last;
    } cases[] = {
        {date(2001, 2, 3), 28}, {date(2000, 2, 3), 29},  {date(1700, 2, 1), 29},
        {date(1900, 2, 1), 28}, {date(2001, 6, 30), 30}, {date(2001, 12, 1), 31},
    };
    for (auto &c : cases) {
        date_rec_t out{};
        ASSERT_EQ(date_last_day(&c.d, &out), 0);
        EXPECT_TRUE(is_date(out, c.d.year, c.d.month, c.last));
    }
    date_rec_t bad = date(2001, 13, 1), out{};
    EXPECT_EQ(date_last_day(&bad, &out), ST_DATE_VALUE);

    std::int16_t m = 0;
    date_rec_t a = date(2001, 3, 1), b = date(2001, 1, 31);
    ASSERT_EQ(date_months_between(&a, &b, &m), 0);
    EXPECT_EQ(m, 2);
    ASSERT_EQ(date_months_between(&b, &a, &m), 0);
    EXPECT_EQ(m, -2);
    date_rec_t first = date(1, 1, 1), last = date(9999, 12, 31);
    EXPECT_EQ(date_months_between(&last, &first, &m), ST_OVERFLOW); // 119987 months
}

TEST(Calendar, NextDay) {
    char name[] = "monday";
    date_rec_t from = date(2001, 3, 5), out{}; // a Monday
    ASSERT_EQ(date_next_day(&from, name, &out), 0);
    EXPECT_STREQ(name, "MONDAY"); // upper-cased in place
    EXPECT_TRUE(is_date(out, 2001, 3, 12));
    char sunday[] = "Sunday";
    ASSERT_EQ(date_next_day(&from, sunday, &out), 0);
    EXPECT_TRUE(is_date(out, 2001, 3, 11));
    char tuesday[] = "TUESDAY";
    ASSERT_EQ(date_next_day(&from, tuesday, &out), 0);
    EXPECT_TRUE(is_date(out, 2001, 3, 6));
    char abbrev[] = "MON";
    EXPECT_EQ(date_next_day(&from, abbrev, &out), ST_DATE_VALUE);
    char friday[] = "friday";
    date_rec_t gap = date(1752, 9, 2); // Wednesday; the Friday after it is 15 September
    ASSERT_EQ(date_next_day(&gap, friday, &out), 0);
    EXPECT_TRUE(is_date(out, 1752, 9, 15));
    date_rec_t end = date(9999, 12, 31);
    EXPECT_EQ(date_next_day(&end, friday, &out), ST_DATE_VALUE);
}

TEST(Calendar, TimeOfDay) {
    for (int ms = 0; ms < MS_PER_DAY; ms += 997) {
        time_rec_t t{};
        ASSERT_EQ(time_from_ms(ms, &t), 0);
        int back = -1;
        ASSERT_EQ(time_to_ms(&t, &back), 0);
        ASSERT_EQ(back, ms);
    }
    time_rec_t t{23, 59, 59, 0, 999};
    int ms = 0;
    ASSERT_EQ(time_to_ms(&t, &ms), 0);
    EXPECT_EQ(ms, MS_PER_DAY - 1);
    time_rec_t bad[] = {{24, 0, 0, 0, 0}, {0, 60, 0, 0, 0}, {0, 0, 60, 0, 0}, {0, 0, 0, 0, 1000}};
    for (auto &b : bad)
        EXPECT_EQ(time_to_ms(&b, &ms), ST_TIME_VALUE);
    time_rec_t keep{1, 2, 3, 0, 4};
    EXPECT_EQ(time_from_ms(-1, &keep), ST_TIME_VALUE);
    EXPECT_EQ(time_from_ms(MS_PER_DAY, &keep), ST_TIME_VALUE);
    EXPECT_EQ(keep.hour, 1);
}
