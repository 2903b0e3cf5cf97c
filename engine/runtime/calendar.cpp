// The calendar: day numbers of dates, weekdays, month arithmetic and times of day.
#include "engine/runtime/datetime.h"

#include "engine/runtime/status.h"

#include <cctype>
#include <cstring>

namespace {

constexpr int days_before[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr const char *day_names[7] = {"SUNDAY", "MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY"};

constexpr int gregorian_first = -53798; // 14 September 1752
constexpr int gap_days = 11;            // 3..13 September 1752

bool is_gregorian(int y, int m, int d) { return y > 1752 || (y == 1752 && (m > 9 || (m == 9 && d >= 14))); }

int day_of_year0(int y, int m, int d) { return days_before[m - 1] + (m > 2 && date_is_leap(y) ? 1 : 0) + d - 1; }

// Day number of 1 January of a year: Julian count from year 1 up to 1752, Gregorian count in
// 400-, 100- and 4-year cycles from 1600 after it.
int year_start(int y) {
    if (y <= 1752)
        return DAYNUM_MIN + 365 * (y - 1) + (y - 1) / 4;
    int k = y - 1600;
    return 365 * k + (k + 3) / 4 - (k + 99) / 100 + (k + 399) / 400 - 109572;
}

bool valid(const date_rec_t &d) {
    if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1)
        return false;
    if (d.day > date_month_length(d.year, d.month))
        return false;
    return !(d.year == 1752 && d.month == 9 && d.day >= 3 && d.day <= 13);
}

int daynum_of(const date_rec_t &d) {
    int n = year_start(d.year) + day_of_year0(d.year, d.month, d.day);
    return is_gregorian(d.year, d.month, d.day) ? n - gap_days * (d.year == 1752) : n;
}

} // namespace

bool date_is_leap(int year) { return year % 4 == 0 && !(year >= 1800 && year % 100 == 0 && year % 400 != 0); }

int date_month_length(int year, int month) {
    if (month < 1 || month > 12)
        return 0;
    if (month == 2)
        return date_is_leap(year) ? 29 : 28;
    return days_before[month] - days_before[month - 1];
}

int date_day_of_year(const date_rec_t *date) { return day_of_year0(date->year, date->month, date->day) + 1; }

const char *date_day_name(int weekday) { return day_names[weekday]; }

int date_to_daynum(const date_rec_t *date, int *daynum) {
    if (!valid(*date)) {
        *daynum = 0;
        return ST_DATE_VALUE;
    }
    *daynum = daynum_of(*date);
    return ST_OK;
}

int date_from_daynum(int daynum, date_rec_t *date) {
    if (daynum < DAYNUM_MIN || daynum > DAYNUM_MAX)
        return ST_DATE_VALUE;
    // An estimate from the mean year, then corrected by whole years.
    int y = 1 + static_cast<int>((static_cast<long long>(daynum - DAYNUM_MIN) * 400) / 146097);
    while (y < 9999 && year_start(y + 1) <= daynum)
        ++y;
    while (y > 1 && year_start(y) > daynum)
        --y;
    int doy0 = daynum - year_start(y);
    if (y == 1752 && daynum >= gregorian_first)
        doy0 += gap_days;
    int m = 1;
    while (m < 12 && day_of_year0(y, m + 1, 1) <= doy0)
        ++m;
    date->year = static_cast<std::int16_t>(y);
    date->month = static_cast<std::uint8_t>(m);
    date->day = static_cast<std::uint8_t>(doy0 - day_of_year0(y, m, 1) + 1);
    return ST_OK;
}

int date_weekday(const date_rec_t *date) {
    int n = 0;
    if (int st = date_to_daynum(date, &n))
        return st;
    return (n % 7 + 7) % 7;
}

int date_next_day(const date_rec_t *date, char *day_name, date_rec_t *out) {
    for (char *p = day_name; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    int target = 0;
    while (target < 7 && std::strcmp(day_name, day_names[target]) != 0)
        ++target;
    if (target == 7)
        return ST_DATE_VALUE;
    int n = 0;
    if (int st = date_to_daynum(date, &n))
        return st;
    int w = (n % 7 + 7) % 7;
    int step = target == w ? 7 : target < w ? target - w + 7 : target - w;
    return date_from_daynum(n + step, out);
}

int date_add_months(const date_rec_t *date, int months, date_rec_t *out) {
    if (!valid(*date))
        return ST_DATE_VALUE;
    int y = date->year + months / 12;
    int m = date->month + months % 12;
    if (m > 12) {
        ++y;
        m -= 12;
    } else if (m <= 0) {
        --y;
        m += 12;
    }
    if (y < 1 || y > 9999)
        return ST_DATE_VALUE;
    int d = date->day;
    bool month_end = (date->month == 2 && d == date_month_length(date->year, 2)) ||
                     (d == 30 && date_month_length(date->year, date->month) == 30);
    int length = date_month_length(y, m);
    if (month_end || d > length)
        d = length;
    *out = {static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    return ST_OK;
}

int date_last_day(const date_rec_t *date, date_rec_t *out) {
    if (!valid(*date))
        return ST_DATE_VALUE;
    *out = *date;
    out->day = static_cast<std::uint8_t>(date_month_length(date->year, date->month));
    return ST_OK;
}

int date_months_between(const date_rec_t *a, const date_rec_t *b, std::int16_t *months) {
    int n = (a->year * 12 + a->month) - (b->year * 12 + b->month);
    if (n < INT16_MIN || n > INT16_MAX)
        return ST_OVERFLOW;
    *months = static_cast<std::int16_t>(n);
    return ST_OK;
}

int time_to_ms(const time_rec_t *time, int *ms) {
    if (time->hour > 23 || time->minute > 59 || time->second > 59 || time->msec > 999)
        return ST_TIME_VALUE;
    *ms = ((time->hour * 60 + time->minute) * 60 + time->second) * 1000 + time->msec;
    return ST_OK;
}

int time_from_ms(int ms, time_rec_t *time) {
    if (ms < 0 || ms >= MS_PER_DAY)
        return ST_TIME_VALUE;
    int s = ms / 1000;
    *time = {static_cast<std::uint8_t>(s / 3600), static_cast<std::uint8_t>(s / 60 % 60),
             static_cast<std::uint8_t>(s % 60), 0, static_cast<std::uint16_t>(ms % 1000)};
    return ST_OK;
}
