// The date, time and timestamp records of DATE, TIME and TIMESTAMP values and host buffers,
// and the calendar: day numbers (Julian calendar up to 2 September 1752, Gregorian from
// 14 September 1752), weekdays, month arithmetic and times of day.
//
//   date_to_daynum       date record to day number (day 1 = 1 January 1900): 0 or -20229
//   date_from_daynum     day number to date record: 0 or -20229 outside -693596..2958464
//   date_weekday         0 Sunday .. 6 Saturday, or -20229
//   date_next_day        first later date on a named weekday
//   date_add_months      the date a signed number of months later, month ends kept
//   date_last_day        last day of the date's month
//   date_months_between  (year a x 12 + month a) - (year b x 12 + month b), days ignored
//   date_is_leap         the leap rule of the date check
//   date_month_length    days of a month in a year
//   date_day_of_year     1..366
//   date_day_name        SUNDAY .. SATURDAY of a weekday 0..6
//   time_to_ms           time record to milliseconds since midnight: 0 or -20233
//   time_from_ms         milliseconds since midnight to time record: 0 or -20233
#pragma once

#include <cstdint>

struct date_rec_t {
    std::int16_t year;
    std::uint8_t month; // 1..12
    std::uint8_t day;   // 1..31
};

struct time_rec_t {
    std::uint8_t hour;
    std::uint8_t minute;
    std::uint8_t second;
    std::uint8_t zero;
    std::uint16_t msec; // 0..999
};

// The host timestamp record: a date record, then a time record.
struct tstamp_rec_t {
    date_rec_t date;
    time_rec_t time;
};

static_assert(sizeof(date_rec_t) == 4);
static_assert(sizeof(time_rec_t) == 6);
static_assert(sizeof(tstamp_rec_t) == 10);

constexpr int DAYNUM_MIN = -693596; // 1 January 0001
constexpr int DAYNUM_MAX = 2958464; // 31 December 9999
constexpr int MS_PER_DAY = 86400000;

// A year is a leap year when divisible by 4, except the century years from 1800 on that are
// not divisible by 400 (1700 is a Julian leap year).
bool date_is_leap(int year);
// Days of month 1..12 in the year; 0 for any other month.
int date_month_length(int year, int month);

// For a valid date; February counts 29 days in leap years.
int date_day_of_year(const date_rec_t *date);
const char *date_day_name(int weekday);

// Answers -20229 and stores 0 when the date is not valid (year 1..9999, the month's days,
// 3..13 September 1752 left out).
int date_to_daynum(const date_rec_t *date, int *daynum);
// The exact inverse of date_to_daynum; the record is unchanged on failure.
int date_from_daynum(int daynum, date_rec_t *date);
// The day number modulo 7 counted upwards (0 Sunday), or -20229.
int date_weekday(const date_rec_t *date);
// The day name (SUNDAY .. SATURDAY, any case) is upper-cased in place; a date on that weekday
// moves a whole week. -20229 for another name or an invalid date.
int date_next_day(const date_rec_t *date, char *day_name, date_rec_t *out);
// A last day of February, or day 30 of a 30-day month, stays the last day of the target month;
// any other day is lowered to the target month's length. -20229 for an invalid date or a result
// year outside 1..9999; other results are not checked (a day of the 1752 gap can come out).
int date_add_months(const date_rec_t *date, int months, date_rec_t *out);
// -20229 for an invalid date.
int date_last_day(const date_rec_t *date, date_rec_t *out);
// Days play no part; -20052 when the difference does not fit 16 bits.
int date_months_between(const date_rec_t *a, const date_rec_t *b, std::int16_t *months);

// Hour 0..23, minute and second 0..59, milliseconds 0..999, else -20233.
int time_to_ms(const time_rec_t *time, int *ms);
// -20233 for a negative count or one that reaches the next day; the record is unchanged then.
int time_from_ms(int ms, time_rec_t *time);
