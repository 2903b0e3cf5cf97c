// Date and time pictures: dates and times written as text under a picture, and read from text
// by the readers' own field rules (the readers take no picture).
//
//   date_style          the default date style: 0 "MM/DD/YYYY", 1 "DD/MM/YYYY", 2 "YYYY/MM/DD"
//   date_conf_init      read the date style from the configuration (engine start)
//   pic_token           the picture element that starts a picture text, and its length
//   date_to_text        a date under a picture: 0 or -20229
//   time_to_text        a time under a picture: 0 or -20233
//   timestamp_to_text   "yyyy-mm-dd HH24:MI:SS:MLS" within the area: 0, -20229 or -20233
//   stamp_to_text       a timestamp under one picture of date and time elements
//   text_to_date        "m/d/y", "d-mon-y", "y/m/d" (day first under style 1): 0, -20229, -20230
//   text_to_time        "h:m:s[.ms]" after the date, or alone: 0, -20233, -20234
//   text_to_timestamp   a date and an optional time: the codes of both
//   month_from_abbrev   "jan" .. "dec" -> 1..12, else -20230
#pragma once

#include "engine/runtime/datetime.h"

// The style is configuration item 34 ("QRE_DFLT_DATE"), read on first use and again by each
// date_conf_init.
int date_style();
void date_conf_init();

enum pic_elem : int {
    PIC_LITERAL, // any text that is no element, quoted literals included
    PIC_ERA,
    PIC_ERA_POINTS,
    PIC_CENTURY,
    PIC_SCENTURY,
    PIC_WEEKDAY,
    PIC_DAY_NAME,
    PIC_DAY,
    PIC_DAY_OF_YEAR,
    PIC_DAY_ABBREV,
    PIC_JULIAN,
    PIC_MONTH,
    PIC_MONTH_ABBREV,
    PIC_MONTH_NAME,
    PIC_QUARTER,
    PIC_SYEAR,
    PIC_ORDINAL,
    PIC_WEEK_OF_MONTH,
    PIC_WEEK_OF_YEAR,
    PIC_YEAR1,
    PIC_YEAR2,
    PIC_YEAR3,
    PIC_YEAR4,
    PIC_YEAR_COMMA,
    PIC_MERIDIAN,
    PIC_MERIDIAN_POINTS,
    PIC_HOUR,
    PIC_HOUR12,
    PIC_MINUTE,
    PIC_SECOND,
    PIC_SECONDS_OF_DAY,
    PIC_MSEC,
};

// The element that starts the picture (never empty) and its length in characters.
pic_elem pic_token(const char *picture, int *length);

// Writing: a null or empty picture means the default one (the date style's, or
// "HH24:MI:SS:MLS"). An element is appended only when it and the terminator still fit; one that
// does not is skipped and the next is tried, so text is cut at element boundaries. Elements of
// the other kind write nothing. An area of fewer than 2 characters gets the empty text (if it
// has room for the terminator) and 0, without a check of the value.
int date_to_text(const date_rec_t *date, const char *picture, int size, char *area);
int time_to_text(const time_rec_t *time, const char *picture, int size, char *area);
// Both parts are checked first; the text is cut at element boundaries to fit the area.
int timestamp_to_text(const tstamp_rec_t *stamp, int size, char *area);
// Both parts are checked first (-20229, -20233); then the picture is written as date_to_text
// writes it, its date and its time elements alike. A null or empty picture writes the text of
// timestamp_to_text.
int stamp_to_text(const tstamp_rec_t *stamp, const char *picture, int size, char *area);

// Reading; the output is unchanged on failure.
int text_to_date(const char *text, date_rec_t *date);
int text_to_time(const char *text, time_rec_t *time);
int text_to_timestamp(const char *text, tstamp_rec_t *stamp);

int month_from_abbrev(const char *abbrev);
