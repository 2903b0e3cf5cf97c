// Date and time functions: the parts of a date or time, month arithmetic, the next weekday,
// and the clock. The calendar itself is the runtime's (datetime.h).
//
//   dayofmonth, dayofweek, dayofyear, month, quarter, week, year   parts of a date
//   hour, minute, second        parts of a time or of a timestamp's time
//   add_months, last_day, months_between, next_day                 date arithmetic
//   sysdate, systime, systimestamp                                 the clock (conf.h)
//
// A part outside its range is -20052 (dayofyear: -20229); a failure of the date arithmetic is
// -20068 whatever the calendar answered; a clock that cannot be read is -20089.
#include "engine/exec/sfn/routines.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/datetime.h"

#include <cstring>

namespace {

bool is(const data_t *v, dtype_id t) { return v->type() == t; }
bool is_time(const data_t *v) { return is(v, DT_TIME) || is(v, DT_TIMESTAMP); }

status_t read_date(const data_t *v, date_rec_t &d) {
    d = {};
    return v->data_to_host(&d, HOST_DATE, sizeof d);
}

status_t put_date(data_t *result, const date_rec_t &d) { return result->host_to_data(&d, HOST_DATE, sizeof d); }

// The day of the year, 1 for 1 January; an invalid date answers the calendar's code.
status_t day_of_year(const date_rec_t &d, int &day) {
    const date_rec_t first{d.year, 1, 1};
    int n = 0, n1 = 0;
    if (status_t st = date_to_daynum(&d, &n))
        return st;
    if (status_t st = date_to_daynum(&first, &n1))
        return st;
    day = n - n1 + 1;
    return ST_OK;
}

// A part of a date; out of its range for an invalid date.
using date_part_fn = int (*)(const date_rec_t &d);

int day_part(const date_rec_t &d) { return d.day; }
int month_part(const date_rec_t &d) { return d.month; }
int year_part(const date_rec_t &d) { return d.year; }
int quarter_part(const date_rec_t &d) { return (d.month + 2) / 3; }
int weekday_part(const date_rec_t &d) { return date_weekday(&d); }
int week_part(const date_rec_t &d) {
    int day = 0;
    return day_of_year(d, day) == ST_OK ? (day + 6) / 7 : -1;
}

// The shape of the part functions: the count once more, NULL in NULL out, the part, its range
// (-20052 outside); the result is a smallint.
status_t date_part(status_t &st, data_t *result, int argc, data_t **argv, date_part_fn part, int low, int high) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK || argv[0]->is_null())
        return st;
    date_rec_t d;
    if ((st = read_date(argv[0], d)) != ST_OK)
        return st;
    const int p = part(d);
    if (p < low || p > high)
        return st = ST_OVERFLOW;
    return st = sfn_put_small(result, static_cast<std::int16_t>(p));
}

// The time of day of a time, or of a timestamp, whose value class converts only to the whole
// timestamp record.
status_t read_time(const data_t *v, time_rec_t &t) {
    if (!is(v, DT_TIMESTAMP)) {
        t = {};
        return v->data_to_host(&t, HOST_TIME, sizeof t);
    }
    tstamp_rec_t s{};
    status_t st = v->data_to_host(&s, HOST_TIMESTAMP, sizeof s);
    t = s.time;
    return st;
}

enum time_part_t { HOUR, MINUTE, SECOND };

status_t time_part(status_t &st, data_t *result, int argc, data_t **argv, time_part_t which) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK || argv[0]->is_null())
        return st;
    time_rec_t t;
    if ((st = read_time(argv[0], t)) != ST_OK)
        return st;
    const int p = which == HOUR ? t.hour : which == MINUTE ? t.minute : t.second;
    if (p > (which == HOUR ? 23 : 59))
        return st = ST_OVERFLOW;
    return st = sfn_put_small(result, static_cast<std::int16_t>(p));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Argument rules

// dayofmonth, dayofweek, month, quarter, week, year
SFN_CHECK(sfn_chk_datepart) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_SMALLINT, 2);
}

SFN_CHECK(sfn_chk_dayofyear) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_INTEGER, 2);
}

// hour, minute, second
SFN_CHECK(sfn_chk_timepart) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK)
        return st;
    if (!is_time(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_SMALLINT, 2);
}

SFN_CHECK(sfn_chk_add_months) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE) || !argv[1]->data_can_convert(DT_INTEGER))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_DATE, 10);
}

SFN_CHECK(sfn_chk_last_day) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_DATE, 10);
}

SFN_CHECK(sfn_chk_months_between) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE) || !is(argv[1], DT_DATE))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_SMALLINT, 6);
}

SFN_CHECK(sfn_chk_next_day) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (!is(argv[0], DT_DATE) || !sfn_is_char(argv[1]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_DATE, 10);
}

SFN_CHECK(sfn_chk_sysdate) {
    (void)argv;
    if ((st = sfn_count(argc, 0, 0)) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_DATE, 900);
}

SFN_CHECK(sfn_chk_systime) {
    (void)argv;
    if ((st = sfn_count(argc, 0, 0)) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_TIME, 900);
}

SFN_CHECK(sfn_chk_systimestamp) {
    (void)argv;
    if ((st = sfn_count(argc, 0, 0)) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_TIMESTAMP, 900);
}

// ---------------------------------------------------------------------------------------------
// Parts

SFN_EVAL(sfn_dayofmonth) { return date_part(st, result, argc, argv, day_part, 1, 31); }
SFN_EVAL(sfn_month) { return date_part(st, result, argc, argv, month_part, 1, 12); }
SFN_EVAL(sfn_year) { return date_part(st, result, argc, argv, year_part, 1, 9999); }
SFN_EVAL(sfn_quarter) { return date_part(st, result, argc, argv, quarter_part, 1, 4); }
// 0 Sunday .. 6 Saturday; the calendar's negative answer for an invalid date is out of range.
SFN_EVAL(sfn_dayofweek) { return date_part(st, result, argc, argv, weekday_part, 0, 7); }
SFN_EVAL(sfn_week) { return date_part(st, result, argc, argv, week_part, 0, 53); }

SFN_EVAL(sfn_dayofyear) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK || argv[0]->is_null())
        return st;
    date_rec_t d;
    int day = 0;
    if ((st = read_date(argv[0], d)) != ST_OK || (st = day_of_year(d, day)) != ST_OK)
        return st;
    if (day < 1 || day > 366)
        return st = ST_DATE_VALUE;
    return st = sfn_put_int(result, day);
}

SFN_EVAL(sfn_hour) { return time_part(st, result, argc, argv, HOUR); }
SFN_EVAL(sfn_minute) { return time_part(st, result, argc, argv, MINUTE); }
SFN_EVAL(sfn_second) { return time_part(st, result, argc, argv, SECOND); }

// ---------------------------------------------------------------------------------------------
// Date arithmetic

SFN_EVAL(sfn_add_months) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    date_rec_t d, moved;
    std::int32_t n = 0;
    if ((st = read_date(argv[0], d)) != ST_OK || (st = sfn_int(argv[1], n)) != ST_OK)
        return st;
    if (n == 0)
        return st = put_date(result, d);
    if (date_add_months(&d, n, &moved) != ST_OK)
        return st = ST_BAD_ARGS;
    return st = put_date(result, moved);
}

SFN_EVAL(sfn_last_day) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null())
        return st;
    date_rec_t d, last;
    if ((st = read_date(argv[0], d)) != ST_OK)
        return st;
    if (date_last_day(&d, &last) != ST_OK)
        return st = ST_BAD_ARGS;
    return st = put_date(result, last);
}

// 12 x (year of the first - year of the second) + the months' difference; days play no part.
SFN_EVAL(sfn_months_between) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    date_rec_t a, b;
    if ((st = read_date(argv[0], a)) != ST_OK || (st = read_date(argv[1], b)) != ST_OK)
        return st;
    std::int16_t months = 0;
    if (date_months_between(&a, &b, &months) != ST_OK)
        return st = ST_BAD_ARGS;
    return st = sfn_put_small(result, months);
}

// The weekday name loses its trailing blanks (never its first character) and is matched in any
// letter case.
SFN_EVAL(sfn_next_day) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    date_rec_t d, next;
    char name[SFN_BUF];
    if ((st = read_date(argv[0], d)) != ST_OK || (st = sfn_text(argv[1], name, sizeof name)) != ST_OK)
        return st;
    for (std::size_t n = std::strlen(name); n > 1 && name[n - 1] == ' '; --n)
        name[n - 1] = '\0';
    if (date_next_day(&d, name, &next) != ST_OK)
        return st = ST_BAD_ARGS;
    return st = put_date(result, next);
}

// ---------------------------------------------------------------------------------------------
// The clock

SFN_EVAL(sfn_sysdate) {
    (void)argc, (void)argv;
    date_rec_t d{};
    if (sys_date(&d) == -1)
        return st = ST_NO_CLOCK;
    return st = put_date(result, d);
}

SFN_EVAL(sfn_systime) {
    (void)argc, (void)argv;
    time_rec_t t{};
    if (sys_time(&t) == -1)
        return st = ST_NO_CLOCK;
    return st = result->host_to_data(&t, HOST_TIME, sizeof t);
}

SFN_EVAL(sfn_systimestamp) {
    (void)argc, (void)argv;
    tstamp_rec_t s{};
    if (sys_timestamp(&s) == -1)
        return st = ST_NO_CLOCK;
    return st = result->host_to_data(&s, HOST_TIMESTAMP, sizeof s);
}
