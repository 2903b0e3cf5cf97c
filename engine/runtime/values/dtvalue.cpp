// The date, time and timestamp value classes.
#include "engine/runtime/values/dtvalue.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/numtext.h"

#include <cstring>

namespace {

// Implements DATE as a 32-bit day number, TIME as a 32-bit millisecond count, and TIMESTAMP as one
// of each held as parts. Host input becomes a calendar record, then a count, and output runs the
// same path backwards, with two small form types letting one set of templates serve both counts.
// Arithmetic works on the counts in 64 bits and delivers through the result's own setters, marking
// the result NULL on failure. A timestamp delegates to its parts, and its NULL flag is cleared
// once its date part holds a value.
constexpr int DTM = MOD_DTM;

// Compares instead of returning a difference: 2000000000 against -2000000000 differs by
// 4000000000, which would turn negative when narrowed to int.
int order(long long a, long long b) { return a > b ? 1 : a < b ? -1 : 0; }

// DATE and TIME store a count that becomes a calendar record at their edges: a day number
// and a date record, milliseconds and a time record. The routines below serve both through
// one of these forms.
struct day_form {
    using rec_t = date_rec_t;
    // Tells host_convert what kind of record it is handed, so it must stay in step with rec_t.
    static constexpr int host = HOST_DATE;
    static int to_count(const rec_t *rec, int *n) { return date_to_daynum(rec, n); }
    static int from_count(int n, rec_t *rec) { return date_from_daynum(n, rec); }
    // The virtual call lets the other value do its own conversion, so texts and timestamps need no
    // separate code here.
    static status_t read(const data_t &v, rec_t *rec) { return v.get_date(rec, sizeof *rec); }
};

struct ms_form {
    using rec_t = time_rec_t;
    static constexpr int host = HOST_TIME;
    static int to_count(const rec_t *rec, int *n) { return time_to_ms(rec, n); }
    static int from_count(int n, rec_t *rec) { return time_from_ms(n, rec); }
    // Asks for the time alone, so a timestamp operand contributes its time of day and its date is
    // ignored.
    static status_t read(const data_t &v, rec_t *rec) { return v.get_time(rec, sizeof *rec); }
};

// The other value's date (day_form) or time (ms_form) reading as a count.
template <class F>
status_t count_of(const data_t &other, int *n) {
    typename F::rec_t rec{};
    if (status_t st = F::read(other, &rec))
        return st;
    return F::to_count(&rec, n);
}

// The count against the other's reading: -1, 0, 1, or the reading's failure status.
template <class F>
int cmp_count(std::int32_t n, const data_t &other) {
    int theirs = 0;
    // A failed reading comes back through the comparison result. The status is nonzero, so an
    // operand that can't be read never counts as equal.
    if (status_t st = count_of<F>(other, &theirs))
        return st;
    return order(n, theirs);
}

// The count's record converted into a host buffer of another form (text, a timestamp).
template <class F>
status_t count_to_host(std::int32_t n, int host, void *buf, int len) {
    typename F::rec_t rec{};
    if (status_t st = F::from_count(n, &rec))
        return st;
    return host_convert(F::host, sizeof rec, &rec, "", host, len, buf);
}

// The count's record into a buffer of len bytes; -20052 when it is shorter than the record.
template <class F>
status_t count_to_rec(std::int32_t n, void *buf, int len) {
    typename F::rec_t rec{};
    // Checked before any conversion, and the record is built locally, so a failure leaves the
    // caller's buffer untouched.
    if (len < static_cast<int>(sizeof rec))
        return ST_OVERFLOW;
    if (status_t st = F::from_count(n, &rec))
        return st;
    // Copied bytewise because the buffer need not be aligned for the record; a timestamp passes an
    // address in the middle of its own buffer.
    std::memcpy(buf, &rec, sizeof rec);
    return ST_OK;
}

// A record in a buffer of len bytes as a count; -20052 when it is shorter than the record.
template <class F>
status_t rec_to_count(const void *buf, int len, int *n) {
    typename F::rec_t rec{};
    if (len < static_cast<int>(sizeof rec))
        return ST_OVERFLOW;
    std::memcpy(&rec, buf, sizeof rec);
    return F::to_count(&rec, n);
}

// A text as a count, through the record.
template <class F>
status_t text_to_count(const void *buf, int len, int *n) {
    typename F::rec_t rec{};
    // host_convert fills a full-size local record, so the length test in rec_to_count can't fail
    // on this path.
    if (status_t st = host_convert(HOST_TEXT, len, buf, "", F::host, sizeof rec, &rec))
        return st;
    return rec_to_count<F>(&rec, sizeof rec, n);
}

std::int32_t integer_of(const void *buf) {
    std::int32_t v;
    std::memcpy(&v, buf, sizeof v);
    return v;
}

// A longer buffer is accepted, but only its first four bytes are written.
status_t put_integer(std::int32_t v, void *buf, int len) {
    if (len < static_cast<int>(sizeof v))
        return ST_OVERFLOW;
    std::memcpy(buf, &v, sizeof v);
    return ST_OK;
}

// A 32-bit result through the result's set_integer; a failure makes the result NULL.
status_t integer_result(long long v, data_t *result) {
    status_t st = ST_OVERFLOW;
    // The range is tested while the value is still 64 bits wide. Day 2147483647 plus 1 arrives as
    // 2147483648, fails the test and gives ST_OVERFLOW with a NULL result.
    if (v >= INT32_MIN && v <= INT32_MAX) {
        auto n = static_cast<std::int32_t>(v);
        // The result's type decides what the number means: a DATE stores it as a day number, while
        // an integer result keeps it as a plain count.
        st = result->set_integer(&n, sizeof n);
    }
    if (st != ST_OK) {
        result->set_null();
        return st;
    }
    result->clear_null();
    return ST_OK;
}

// A copy of a DATE or TIME value holding the count (operator new when use_new, else the
// current heap), NULL when self is.
template <class T>
data_t *dup_count(const T &self, std::int32_t n, bool use_new, const char *tag) {
    int mode = use_new ? 1 : 2;
    // data_new appends the mode as the last constructor argument, so the first form builds a NULL
    // value and the second one holding n. The class's operator new is noexcept and yields null
    // when storage runs out, which the test below relies on.
    data_t *copy = self.is_null() ? data_new<T>(mode) : data_new<T>(mode, n);
    if (!copy)
        err_trace(DTM, tag, "no mem");
    return copy;
}

// The source's text (in an area of N characters) read back by self's set_char; a failure
// makes self NULL.
template <int N>
status_t assign_text(data_t &self, const data_t &src) {
    char text[N];
    status_t st = src.get_char(text, sizeof text);
    // Passes the size of the whole area, not the length of the text in it.
    if (st == ST_OK)
        st = self.set_char(text, sizeof text);
    if (st != ST_OK)
        self.set_null();
    return st;
}

// size must not exceed the 32 characters of the local area. A value that can't be converted prints
// the bad marker instead of failing.
void print_text(const data_t &value, int size, const char *bad) {
    char text[32];
    if (value.is_null())
        elog_trace() << ("NULL");
    else
        elog_trace() << (value.get_char(text, size) == ST_OK ? text : bad);
}

} // namespace

// ----- DATE

date_t::date_t(int mode) : data_t(DT_DATE, mode) {}

// Values are born NULL, so a constructor that is given a count has to clear the flag itself.
date_t::date_t(std::int32_t day, int mode) : data_t(DT_DATE, mode), day_(day) { clear_null(); }

// A constructor can't return a status, so a null or unreadable text shows only as a value that is
// still NULL. The length passed on includes the terminator.
date_t::date_t(const char *text, int mode) : data_t(DT_DATE, mode) {
    if (text)
        set_char(text, static_cast<int>(std::strlen(text)) + 1);
}

// The day is stored without a range check; a number outside the calendar is noticed only when it
// is turned into a record.
status_t date_t::store_day(std::int32_t day) {
    day_ = day;
    clear_null();
    return ST_OK;
}

// Serves texts and timestamps alike, since the operand is asked for its date through a virtual
// call.
int date_t::cmp_varchar(const data_t &other) const { return cmp_count<day_form>(day_, other); }

int date_t::cmp_char(const data_t &other) const { return cmp_varchar(other); }
int date_t::cmp_timestamp(const data_t &other) const { return cmp_varchar(other); }
// The cast relies on the caller having checked that the other value is a DATE, as the compare
// dispatcher does with its type test.
int date_t::cmp_date(const data_t &other) const { return order(day_, static_cast<const date_t &>(other).day_); }

// LIKE on a date is plain equality: there are no wildcards and the escape is ignored.
int date_t::match(const data_t &pattern, const data_t *) const { return compare(pattern) == 0 ? 0 : -1; }

status_t date_t::get_char(void *buf, int len) const { return count_to_host<day_form>(day_, HOST_TEXT, buf, len); }

// Hands out the raw day number, which is also how day_arith reads a DATE operand.
status_t date_t::get_integer(void *buf, int len) const { return put_integer(day_, buf, len); }

status_t date_t::get_date(void *buf, int len) const { return count_to_rec<day_form>(day_, buf, len); }

status_t date_t::get_timestamp(void *buf, int len) const {
    return count_to_host<day_form>(day_, HOST_TIMESTAMP, buf, len);
}

status_t date_t::set_char(const void *buf, int len) {
    int day = 0;
    if (status_t st = text_to_count<day_form>(buf, len, &day))
        return st;
    return store_day(day);
}

status_t date_t::set_integer(const void *buf, int len) {
    if (len < 4)
        return ST_OVERFLOW;
    return store_day(integer_of(buf));
}

status_t date_t::set_date(const void *buf, int len) {
    int day = 0;
    if (status_t st = rec_to_count<day_form>(buf, len, &day))
        return st;
    return store_day(day);
}

// A timestamp buffer begins with its date record, so reading just the front of it is enough.
status_t date_t::set_timestamp(const void *buf, int len) { return set_date(buf, len); }

// Shared by add and subtract, with sign 1 or -1. A timestamp is asked for its date, any other
// operand for an integer, which is a day number for a DATE and a number of days otherwise. Day 100
// minus a DATE of day 93 gives 100 + -1 * 93 = 7.
status_t date_t::day_arith(const data_t &other, data_t *result, int sign) const {
    int days = 0;
    status_t st = other.type() == DT_TIMESTAMP ? count_of<day_form>(other, &days)
                                               : other.get_integer(&days, sizeof days);
    if (st != ST_OK) {
        result->set_null();
        return st;
    }
    return integer_result(static_cast<long long>(day_) + sign * static_cast<long long>(days), result);
}

status_t date_t::add(const data_t &other, data_t *result) const { return day_arith(other, result, 1); }
status_t date_t::subtract(const data_t &other, data_t *result) const { return day_arith(other, result, -1); }

bool date_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "date_t::data_attr", "wrong attribute");
    return false;
}

data_t *date_t::data_dup(bool use_new) const { return dup_count(*this, day_, use_new, "date_t::data_dup"); }

void date_t::print() const { print_text(*this, 20, "BAD-DATE"); }

status_t date_t::assign_varchar(const data_t &src) { return assign_text<30>(*this, src); }
status_t date_t::assign_char(const data_t &src) { return assign_text<30>(*this, src); }
status_t date_t::assign_timestamp(const data_t &src) { return assign_text<30>(*this, src); }
status_t date_t::assign_date(const data_t &src) { return store_day(static_cast<const date_t &>(src).day_); }

// ----- TIME

tim_t::tim_t(int mode) : data_t(DT_TIME, mode) {}

tim_t::tim_t(std::int32_t ms, int mode) : data_t(DT_TIME, mode), ms_(ms) { clear_null(); }

tim_t::tim_t(const char *text, int mode) : data_t(DT_TIME, mode) {
    if (text)
        set_char(text, static_cast<int>(std::strlen(text)) + 1);
}

// Accepts any 32-bit count, including one outside a day, which is why shifted tests the stored
// count before using it.
status_t tim_t::store_ms(std::int32_t ms) {
    ms_ = ms;
    clear_null();
    return ST_OK;
}

int tim_t::cmp_varchar(const data_t &other) const { return cmp_count<ms_form>(ms_, other); }

int tim_t::cmp_char(const data_t &other) const { return cmp_varchar(other); }
int tim_t::cmp_timestamp(const data_t &other) const { return cmp_varchar(other); }
int tim_t::cmp_time(const data_t &other) const { return order(ms_, static_cast<const tim_t &>(other).ms_); }

int tim_t::match(const data_t &pattern, const data_t *) const { return compare(pattern) == 0 ? 0 : -1; }

status_t tim_t::get_char(void *buf, int len) const { return count_to_host<ms_form>(ms_, HOST_TEXT, buf, len); }

status_t tim_t::get_integer(void *buf, int len) const { return put_integer(ms_, buf, len); }

status_t tim_t::get_time(void *buf, int len) const { return count_to_rec<ms_form>(ms_, buf, len); }

status_t tim_t::set_char(const void *buf, int len) {
    int ms = 0;
    if (status_t st = text_to_count<ms_form>(buf, len, &ms))
        return st;
    return store_ms(ms);
}

status_t tim_t::set_integer(const void *buf, int len) {
    if (len < 4)
        return ST_OVERFLOW;
    return store_ms(integer_of(buf));
}

status_t tim_t::set_time(const void *buf, int len) {
    int ms = 0;
    if (status_t st = rec_to_count<ms_form>(buf, len, &ms))
        return st;
    return store_ms(ms);
}

// Moves the time by delta without wrapping at midnight: 1000 ms shifted by -2000 gives -1000 and
// fails with ST_TIME_VALUE. The result is written with set_time, so a TIMESTAMP result keeps its
// date and changes only its time.
status_t tim_t::shifted(long long delta, data_t *result) const {
    time_rec_t rec{};
    status_t st = time_from_ms(ms_, &rec); // the stored count must be a time of day
    long long ms = ms_ + delta;
    // The limits are tested in 64 bits before the cast to int, so a large delta can't be cut down
    // to a valid-looking time.
    if (st == ST_OK)
        st = ms < 0 || ms >= MS_PER_DAY ? ST_TIME_VALUE : time_from_ms(static_cast<int>(ms), &rec);
    if (st == ST_OK)
        st = result->set_time(&rec, sizeof rec);
    if (st != ST_OK) {
        result->set_null();
        return st;
    }
    result->clear_null();
    return ST_OK;
}

// The operand is read as a number of milliseconds, and the result must be of a type that accepts
// set_time.
status_t tim_t::add(const data_t &other, data_t *result) const {
    std::int32_t ms = 0;
    if (status_t st = other.get_integer(&ms, sizeof ms)) {
        result->set_null();
        return st;
    }
    return shifted(ms, result);
}

status_t tim_t::subtract(const data_t &other, data_t *result) const {
    // Time minus time is a signed number of milliseconds, not a time of day, so it goes out as an
    // integer and may be negative.
    if (other.type() == DT_TIME)
        return integer_result(static_cast<long long>(ms_) - static_cast<const tim_t &>(other).ms_, result);
    std::int32_t ms = 0;
    status_t st = other.type() == DT_TIMESTAMP ? count_of<ms_form>(other, &ms) : other.get_integer(&ms, sizeof ms);
    if (st != ST_OK) {
        result->set_null();
        return st;
    }
    if (other.type() == DT_TIMESTAMP)
        return integer_result(static_cast<long long>(ms_) - ms, result);
    // Widened before the negation because -2147483648 has no positive counterpart in 32 bits.
    return shifted(-static_cast<long long>(ms), result);
}

bool tim_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "tim_t::data_attr", "wrong attribute");
    return false;
}

data_t *tim_t::data_dup(bool use_new) const { return dup_count(*this, ms_, use_new, "tim_t::data_dup"); }

void tim_t::print() const { print_text(*this, 20, "BAD-TIME"); }

status_t tim_t::assign_varchar(const data_t &src) { return assign_text<20>(*this, src); }
status_t tim_t::assign_char(const data_t &src) { return assign_text<20>(*this, src); }
status_t tim_t::assign_time(const data_t &src) { return store_ms(static_cast<const tim_t &>(src).ms_); }

// ----- TIMESTAMP

timestamp_t::timestamp_t(int mode) : data_t(DT_TIMESTAMP, mode) {}

// The parts use mode 0 because they live inside the timestamp and must not be freed on their own.
timestamp_t::timestamp_t(std::int32_t day, std::int32_t ms, int mode)
    : data_t(DT_TIMESTAMP, mode), date_(day, 0), time_(ms, 0) {
    clear_null();
}

// Both parts get the whole text, and each picks out what it reads. Only the date part decides
// whether the timestamp stops being NULL.
timestamp_t::timestamp_t(const char *text, int mode) : data_t(DT_TIMESTAMP, mode), date_(text, 0), time_(text, 0) {
    follow_date();
}

// Only ever clears NULL, never sets it. A timestamp given just a time therefore stays NULL until a
// date arrives, and callers may return this status directly because it is always ST_OK.
status_t timestamp_t::follow_date() {
    if (!date_.is_null())
        clear_null();
    return ST_OK;
}

// The date decides and the time is consulted only on a tie. A failure status from the date reading
// is nonzero, so it also ends the comparison here.
int timestamp_t::cmp_varchar(const data_t &other) const {
    int r = date_.cmp_varchar(other);
    return r ? r : time_.cmp_varchar(other);
}

int timestamp_t::cmp_char(const data_t &other) const {
    int r = date_.cmp_char(other);
    return r ? r : time_.cmp_char(other);
}

int timestamp_t::cmp_date(const data_t &other) const {
    int r = date_.cmp_date(other);
    return r ? r : time_.cmp_date(other);
}

int timestamp_t::cmp_timestamp(const data_t &other) const {
    int r = date_.cmp_timestamp(other);
    return r ? r : time_.cmp_timestamp(other);
}

int timestamp_t::match(const data_t &pattern, const data_t *) const { return compare(pattern) == 0 ? 0 : -1; }

status_t timestamp_t::get_char(void *buf, int len) const {
    if (status_t st = date_.get_char(buf, len))
        return st;
    auto *out = static_cast<char *>(buf);
    int used = static_cast<int>(std::strlen(out));
    // With a 10-character date, a buffer of 13 returns the date alone as a success. A buffer of 14
    // takes the blank and leaves 3 bytes for the time.
    if (used + 4 > len) // no room for the blank and the first time element
        return ST_OK;
    out[used++] = ' ';
    // Keeps the text terminated at the blank before the time is written after it.
    out[used] = 0;
    return time_.get_char(out + used, len - used);
}

status_t timestamp_t::get_date(void *buf, int len) const { return date_.get_date(buf, len); }
status_t timestamp_t::get_time(void *buf, int len) const { return time_.get_time(buf, len); }

// Lays the date record first and the time record directly after it, the order set_timestamp reads
// back.
status_t timestamp_t::get_timestamp(void *buf, int len) const {
    if (len < static_cast<int>(sizeof(tstamp_rec_t)))
        return ST_OVERFLOW;
    auto *out = static_cast<std::uint8_t *>(buf);
    if (status_t st = date_.get_date(out, sizeof(date_rec_t)))
        return st;
    return time_.get_time(out + sizeof(date_rec_t), sizeof(time_rec_t));
}

// Both parts are read into new values first and taken over only when both succeed.
status_t timestamp_t::set_char(const void *buf, int len) {
    text_arg_t arg(buf, len);
    const char *text = arg.get();
    // The 0 is the allocation mode, not a day number; the value starts out NULL.
    date_t day(0);
    if (status_t st = day.set_char(text, static_cast<int>(std::strlen(text)) + 1))
        return st;
    const char *p = text;
    // Finds the time by skipping leading blanks, one word taken as the date, and the blanks behind
    // it. The date must therefore contain no blanks itself.
    while (*p == ' ')
        ++p;
    while (*p && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    // A text with only a date means midnight.
    if (!*p)
        p = "00:00:00:000";
    tim_t clock(0);
    if (status_t st = clock.set_char(p, static_cast<int>(std::strlen(p)) + 1))
        return st;
    date_.assign_date(day);
    time_.assign_time(clock);
    return follow_date();
}

// Replaces the date and leaves the time part as it was.
status_t timestamp_t::set_date(const void *buf, int len) {
    if (status_t st = date_.set_date(buf, len))
        return st;
    return follow_date();
}

status_t timestamp_t::set_time(const void *buf, int len) {
    if (status_t st = time_.set_time(buf, len))
        return st;
    return follow_date();
}

status_t timestamp_t::set_timestamp(const void *buf, int len) {
    if (len < static_cast<int>(sizeof(tstamp_rec_t)))
        return ST_OVERFLOW;
    const auto *in = static_cast<const std::uint8_t *>(buf);
    date_t day(0);
    tim_t clock(0);
    // As in set_char, both records are converted before either part is changed, so a bad time
    // can't leave a new date beside the old time.
    if (status_t st = day.set_date(in, sizeof(date_rec_t)))
        return st;
    if (status_t st = clock.set_time(in + sizeof(date_rec_t), sizeof(time_rec_t)))
        return st;
    date_.assign_date(day);
    time_.assign_time(clock);
    return follow_date();
}

status_t timestamp_t::add(const data_t &other, data_t *result) const {
    // The copy must come first: the time part then overwrites only the time in result, and the
    // date has to be there already. A sum that passes midnight fails and does not move the date.
    result->assign_timestamp(*this);
    return time_.add(other, result);
}

// The result type is looked at first, then the operand. A TIMESTAMP result is this value with its
// time moved back. Otherwise a timestamp operand gives whole days with the times ignored, so day
// 10 at 01:00 minus day 9 at 23:00 is 1; a TIME operand gives milliseconds between the times of
// day; anything else is taken from the date.
status_t timestamp_t::subtract(const data_t &other, data_t *result) const {
    if (result->type() == DT_TIMESTAMP) {
        result->assign_timestamp(*this);
        return time_.subtract(other, result);
    }
    if (other.type() == DT_TIMESTAMP)
        return date_.subtract(static_cast<const timestamp_t &>(other).date_, result);
    if (other.type() == DT_TIME)
        return time_.subtract(other, result);
    return date_.subtract(other, result);
}

bool timestamp_t::data_attr(int attribute) const {
    if (attribute != 0)
        err_trace(DTM, "timestamp_t::data_attr", "wrong attribute");
    return false;
}

data_t *timestamp_t::data_dup(bool use_new) const {
    auto *copy = data_new<timestamp_t>(use_new ? 1 : 2);
    if (!copy) {
        err_trace(DTM, "timestamp_t::data_dup", "no mem");
        return nullptr;
    }
    if (!is_null()) {
        // Goes through the dispatcher because a time part can still be NULL in a timestamp that is
        // not; calling assign_time directly would mark the copied part as set.
        copy->date_.data_assign(date_);
        copy->time_.data_assign(time_);
        copy->clear_null();
    }
    return copy;
}

void timestamp_t::print() const {
    print_text(*this, 30, "BAD-TIMESTAMP");
    elog_trace() << '\n';
}

// set_char ends by following the date part.
status_t timestamp_t::assign_varchar(const data_t &src) { return assign_text<25>(*this, src); }
status_t timestamp_t::assign_char(const data_t &src) { return assign_text<25>(*this, src); }

// Only the date part changes; a time already held is kept.
status_t timestamp_t::assign_date(const data_t &src) {
    date_.assign_date(src);
    return follow_date();
}

status_t timestamp_t::assign_timestamp(const data_t &src) {
    const auto &from = static_cast<const timestamp_t &>(src);
    date_.data_assign(from.date_);
    time_.data_assign(from.time_);
    return follow_date();
}
