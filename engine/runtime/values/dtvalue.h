// The date, time and timestamp value classes.
//
//   date_t        DATE: a day number (day 1 = 1 January 1900, datetime.h)
//   tim_t         TIME: milliseconds since midnight
//   timestamp_t   TIMESTAMP: a date part and a time part, each with its own NULL flag
//
// Comparison and arithmetic work on the stored numbers; validity is checked only where a number
// becomes a calendar record (text, host buffers, a time result). Days move freely across months
// and years; time arithmetic stops at the ends of the day (-20233), also in a timestamp, whose
// time never carries into its date. Texts use the default pictures: the date style's date,
// "HH24:MI:SS:MLS", and for a timestamp the date text, a blank and the time text.
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

class date_t : public data_t {
  public:
    explicit date_t(int mode);
    // The day number stored unchecked; not NULL.
    date_t(std::int32_t day, int mode);
    // The text read as a date; any failure leaves the value NULL.
    date_t(const char *text, int mode);

    // The other's date reading as a day number against this one: -1, 0, 1, or the reading's
    // failure status.
    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_date(const data_t &other) const override;
    // The timestamp's date alone: a DATE equals a TIMESTAMP of its day at any time.
    int cmp_timestamp(const data_t &other) const override;
    // 0 exactly when this value compares equal to the pattern value.
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 4; }

    status_t get_char(void *buf, int len) const override;
    // The day number itself.
    status_t get_integer(void *buf, int len) const override;
    status_t get_date(void *buf, int len) const override;
    status_t get_timestamp(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    // The day number, unchecked.
    status_t set_integer(const void *buf, int len) override;
    status_t set_date(const void *buf, int len) override;
    // The timestamp record's date.
    status_t set_timestamp(const void *buf, int len) override;

    // Days: the other's integer reading (a TIMESTAMP's date, in a difference) added or taken
    // off, through the result's set_integer. A failure makes the result NULL.
    status_t add(const data_t &other, data_t *result) const override;
    status_t subtract(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    // The source's text read back as a date (a timestamp's time after its blank is ignored);
    // a failure makes this value NULL.
    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_date(const data_t &src) override;
    status_t assign_timestamp(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 4; }
    std::int16_t precision() const override { return 10; }
    std::int16_t scale() const override { return 0; }

    std::int32_t daynum() const { return day_; }

  private:
    status_t store_day(std::int32_t day);
    status_t day_arith(const data_t &other, data_t *result, int sign) const;

    std::int32_t day_ = 0;
};

class tim_t : public data_t {
  public:
    explicit tim_t(int mode);
    // The count stored unchecked; not NULL.
    tim_t(std::int32_t ms, int mode);
    // The text read as a time (a date alone is midnight); any failure leaves the value NULL.
    tim_t(const char *text, int mode);

    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_time(const data_t &other) const override;
    // The timestamp's time of day alone.
    int cmp_timestamp(const data_t &other) const override;
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 6; }

    status_t get_char(void *buf, int len) const override;
    // The millisecond count itself.
    status_t get_integer(void *buf, int len) const override;
    status_t get_time(void *buf, int len) const override;

    status_t set_char(const void *buf, int len) override;
    status_t set_integer(const void *buf, int len) override;
    status_t set_time(const void *buf, int len) override;

    // Milliseconds (the other's integer reading) added, into the result's set_time; leaving the
    // day answers -20233. A failure makes the result NULL.
    status_t add(const data_t &other, data_t *result) const override;
    // A TIME or TIMESTAMP other gives the difference of the times of day in milliseconds
    // through the result's set_integer; any other takes milliseconds off as add does.
    status_t subtract(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_time(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 6; }
    std::int16_t precision() const override { return 8; }
    std::int16_t scale() const override { return 0; }

    std::int32_t msecs() const { return ms_; }

  private:
    status_t store_ms(std::int32_t ms);
    // this time of day moved by delta milliseconds into the result's set_time.
    status_t shifted(long long delta, data_t *result) const;

    std::int32_t ms_ = 0;
};

class timestamp_t : public data_t {
  public:
    explicit timestamp_t(int mode);
    timestamp_t(std::int32_t day, std::int32_t ms, int mode);
    // Both parts read from the text; NULL exactly when the date part is.
    timestamp_t(const char *text, int mode);

    // The date part's comparison, then on equal dates the time part's: against a DATE the
    // time part answers 1, so a TIMESTAMP sorts after a DATE of its day.
    int cmp_varchar(const data_t &other) const override;
    int cmp_char(const data_t &other) const override;
    int cmp_date(const data_t &other) const override;
    int cmp_timestamp(const data_t &other) const override;
    int match(const data_t &pattern, const data_t *escape) const override;
    std::int16_t data_hostsize() const override { return 10; }

    // The date text, a blank and the time text, cut at element boundaries to fit len.
    status_t get_char(void *buf, int len) const override;
    status_t get_date(void *buf, int len) const override;
    status_t get_time(void *buf, int len) const override;
    // -20052, nothing written, for len below 10.
    status_t get_timestamp(void *buf, int len) const override;

    // A date, then optionally blanks and a time (none: midnight). Either part failing leaves
    // the whole value as it was.
    status_t set_char(const void *buf, int len) override;
    status_t set_date(const void *buf, int len) override;
    status_t set_time(const void *buf, int len) override;
    status_t set_timestamp(const void *buf, int len) override;

    // The result gets this timestamp with its time of day moved (no carry into the date).
    status_t add(const data_t &other, data_t *result) const override;
    // Into a TIMESTAMP result: the time of day moved back. Otherwise days between the dates for
    // a TIMESTAMP other, milliseconds between the times of day for a TIME other, and days taken
    // off for any other.
    status_t subtract(const data_t &other, data_t *result) const override;

    bool data_attr(int attribute) const override;
    data_t *data_dup(bool use_new) const override;
    void print() const override;

    status_t assign_varchar(const data_t &src) override;
    status_t assign_char(const data_t &src) override;
    status_t assign_date(const data_t &src) override;
    status_t assign_timestamp(const data_t &src) override;

    std::int16_t data_max_hostsize() const override { return 10; }
    std::int16_t precision() const override { return 19; }
    std::int16_t scale() const override { return 0; }

    const date_t &date_part() const { return date_; }
    const tim_t &time_part() const { return time_; }

  private:
    // The NULL flag follows the date part: cleared when it is not NULL.
    status_t follow_date();

    date_t date_{0}; // the parts belong to the timestamp
    tim_t time_{0};
};
