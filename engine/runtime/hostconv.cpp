// Host-type conversions between the engine's host buffers of every type.
#include "engine/runtime/hostconv.h"

#include "engine/runtime/datepic.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"

#include <cmath>
#include <cstring>

namespace {

// Copying instead of casting the pointer lets a record sit at any address, aligned or not. It
// reads sizeof(T) bytes without knowing the buffer's size, so the caller must already have made
// sure that many are there.
template <class T>
T load(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The counterpart of load for unaligned targets; the converters compare dst_size with the width of
// T before they get here.
template <class T>
void store(void *p, T v) {
    std::memcpy(p, &v, sizeof v);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The range test relies on HOST_TEXT being the lowest and HOST_BIGINT the highest type code
// handled here, with the two long types lying between them.
bool is_long_or_unknown(int type) {
    return type < HOST_TEXT || type > HOST_BIGINT || type == HOST_LVARCHAR || type == HOST_LVARBINARY;
}

// The bytes a source of the type must hold to be read at all: its record, or a binary record's
// count word. Text is read up to its size.
int source_record_size(int type) {
    switch (type) {
    case HOST_NUMERIC:
    case HOST_MONEY: return 20;
    case HOST_SMALLINT: return 2;
    case HOST_INTEGER:
    case HOST_REAL:
    case HOST_DATE:
    // For a binary record this covers only the count word; whether the counted bytes really fit is
    // tested later, in binary_text and to_binary.
    case HOST_BINARY: return 4;
    case HOST_FLOAT:
    case HOST_BIGINT: return 8;
    case HOST_TIME: return 6;
    case HOST_TIMESTAMP: return 10;
    case HOST_TINYINT:
    case HOST_BIT: return 1;
    // Zero lets a text of any length through, an empty one included, while a negative size still
    // fails the test in host_convert.
    default: return 0;
    }
}

// ---- a source read as a number ----

// An exact integer, or a floating value for the floating sources.
struct value_t {
    // Tells which of the two values below holds the result: i when true, d when false.
    bool exact = true;
    std::int64_t i = 0;
    double d = 0;
};

// A checked integer text, exactly: -20052 when it leaves 64 bits.
int read_int_text(const char *p, std::int64_t *value) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
        ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        ++p;
    std::int64_t v = 0; // accumulated negative so that INT64_MIN is reachable
    // "-12" goes 0, -1, -12 and is finished; "12" takes the same path and is negated afterwards.
    // The loop stops silently at the first character that is no digit, so the text must have been
    // checked beforehand.
    for (; is_digit(*p); ++p)
        if (__builtin_mul_overflow(v, 10, &v) || __builtin_sub_overflow(v, *p - '0', &v))
            return ST_OVERFLOW;
    // 9223372036854775808 without a sign still accumulates as INT64_MIN, and only this negation
    // finds that it has no positive counterpart.
    if (!negative && __builtin_sub_overflow(std::int64_t{0}, v, &v))
        return ST_OVERFLOW;
    *value = v;
    return ST_OK;
}

// Reads the source for a number target: integer targets read text as an integer (and numbers
// by their integer part), floating targets read text as a real number.
int read_value(int type, int size, const void *src, bool integer_target, value_t *v) {
    switch (type) {
    case HOST_TEXT: {
        text_arg_t arg(src, size);
        char *t = rtrim(arg.get());
        if (integer_target) {
            if (int st = int_text_check(t))
                return st;
            return read_int_text(t, &v->i);
        }
        if (int st = real_text_check(t))
            return st;
        v->exact = false;
        v->d = str_to_double(t);
        return ST_OK;
    }
    case HOST_NUMERIC:
    case HOST_MONEY: {
        packdec_t num = load<packdec_t>(src);
        if (integer_target)
            return num_to_int64(&num, &v->i);
        // For a floating target the decimal goes through its 8-byte float form, even when the
        // target is a REAL; to_floating narrows it afterwards.
        v->exact = false;
        return num_to_host(&num, HOST_FLOAT, sizeof v->d, &v->d);
    }
    case HOST_SMALLINT: v->i = load<std::int16_t>(src); return ST_OK;
    case HOST_INTEGER: v->i = load<std::int32_t>(src); return ST_OK;
    case HOST_TINYINT: v->i = load<std::int8_t>(src); return ST_OK;
    case HOST_BIT: v->i = load<std::uint8_t>(src); return ST_OK;
    // The floating sources stay floating even when integer_target is set; to_integer does the
    // truncation itself.
    case HOST_REAL: v->exact = false, v->d = load<float>(src); return ST_OK;
    case HOST_FLOAT: v->exact = false, v->d = load<double>(src); return ST_OK;
    case HOST_BIGINT: {
        int64_pair_t p;
        p.from_host(src);
        v->i = p.to_int64();
        return ST_OK;
    }
    // Dates, times, timestamps and binary records end here, which is why none of them converts to
    // an integer or floating target.
    default: return ST_INCONSISTENT;
    }
}

// ---- integer targets: smallint, integer, tinyint, bit, bigint ----

int to_integer(int src_type, int src_size, const void *src, int dst_type, int dst_size, void *dst) {
    value_t v;
    if (int st = read_value(src_type, src_size, src, true, &v))
        return st;
    std::int64_t n = v.i;
    if (!v.exact) {
        // Truncated towards zero; a value that is no number, or past 64 bits, does not fit.
        double t = std::trunc(v.d);
        // Written as a negated "inside" test because a NaN fails both comparisons and is therefore
        // refused too. The bounds lie just within 2^63, about 9.22e18, so the cast below is always
        // defined.
        if (!(t > -9.2e18 && t < 9.2e18))
            return ST_OVERFLOW;
        n = static_cast<std::int64_t>(t);
    }
    switch (dst_type) {
    case HOST_SMALLINT:
        // A target buffer that is too short and a number out of range give the same status: 40000
        // is refused here but passes for HOST_INTEGER.
        if (dst_size < 2 || n < INT16_MIN || n > INT16_MAX)
            return ST_OVERFLOW;
        store(dst, static_cast<std::int16_t>(n));
        return ST_OK;
    case HOST_INTEGER:
        if (dst_size < 4 || n < INT32_MIN || n > INT32_MAX)
            return ST_OVERFLOW;
        store(dst, static_cast<std::int32_t>(n));
        return ST_OK;
    case HOST_TINYINT:
        if (dst_size < 1 || n < INT8_MIN || n > INT8_MAX)
            return ST_OVERFLOW;
        store(dst, static_cast<std::int8_t>(n));
        return ST_OK;
    case HOST_BIT:
        // A bit takes just 0 and 1 and does not turn other numbers into 1. Truncation has already
        // happened, so a floating 0.7 is stored as 0, while 2 is refused.
        if (dst_size < 1 || (n != 0 && n != 1))
            return ST_OVERFLOW;
        store(dst, static_cast<std::uint8_t>(n));
        return ST_OK;
    default: { // HOST_BIGINT
        int64_pair_t p;
        if (dst_size < 8 || p.from_int64(n) != ST_OK)
            return ST_OVERFLOW;
        return p.to_host(dst);
    }
    }
}

// ---- floating targets ----

int to_floating(int src_type, int src_size, const void *src, int dst_type, int dst_size, void *dst) {
    int width = dst_type == HOST_FLOAT ? 8 : 4;
    // Equal types are copied byte for byte, so a REAL beyond the 1e37 limit below, an infinity or
    // a NaN arrives unchanged.
    if (src_type == dst_type) {
        if (dst_size < width)
            return ST_OVERFLOW;
        std::memcpy(dst, src, static_cast<std::size_t>(width));
        return ST_OK;
    }
    value_t v;
    if (int st = read_value(src_type, src_size, src, false, &v))
        return st;
    // Integers beyond 2^53 may be rounded to the nearest double here.
    double d = v.exact ? static_cast<double>(v.i) : v.d;
    // Tested after the source has been read, so a malformed text reports its own status even when
    // the target is too short as well.
    if (dst_size < width)
        return ST_OVERFLOW;
    if (dst_type == HOST_FLOAT) {
        // Only text is tested for infinity; an infinite REAL source is passed on to a FLOAT target
        // as it is.
        if (src_type == HOST_TEXT && !std::isfinite(d)) // "1e999"
            return ST_OVERFLOW;
        store(dst, d);
        return ST_OK;
    }
    // The limit is well below the largest float, about 3.4e38, so the narrowing cannot overflow.
    // Infinities are refused, but a NaN fails both comparisons and is stored as a NaN.
    if (d > 1e37 || d < -1e37)
        return ST_OVERFLOW;
    store(dst, static_cast<float>(d));
    return ST_OK;
}

// ---- text target ----

int put_text(const char *text, int dst_size, char *dst) {
    // All or nothing: the terminator counts towards the size, and on ST_OVERFLOW nothing has been
    // written, so integer_text can still fill the buffer with stars.
    std::size_t n = std::strlen(text);
    if (n + 1 > static_cast<std::size_t>(dst_size))
        return ST_OVERFLOW;
    std::memcpy(dst, text, n + 1);
    return ST_OK;
}

// An integer as text, or stars (at most 18) when it does not fit.
int integer_text(std::int64_t v, int dst_size, char *dst) {
    // Room for the longest case, INT64_MIN with its 19 digits, sign and terminator.
    char text[24];
    int_text(v, text, sizeof text);
    if (put_text(text, dst_size, dst) == ST_OK)
        return ST_OK;
    // 12345 into 4 bytes becomes "***", and the status is still ST_OK, so a caller has to look at
    // the text to notice. dst_size must be at least 1, which to_text ensures; at exactly 1 the
    // result is an empty string.
    int stars = dst_size - 1 < 18 ? dst_size - 1 : 18;
    std::memset(dst, '*', static_cast<std::size_t>(stars));
    dst[stars] = 0;
    return ST_OK;
}

// Exactly two digits after the point, when the text has a point and room for them.
void money_cents(char *text, int dst_size) {
    // Text with an exponent or made of stars has no plain cents to adjust and is left alone.
    if (std::strpbrk(text, "eE*"))
        return;
    char *point = std::strchr(text, '.');
    // Needs the point, two digits and the terminator to fit: "12.5" has its point at offset 2, so
    // at least 6 bytes are required to make "12.50". With less room the text stays as it was.
    if (!point || (point - text) + 3 + 1 > dst_size)
        return;
    if (!point[1])
        point[1] = '0';
    if (!point[2])
        point[2] = '0';
    // Further digits are cut off, not rounded: "12.999" ends as "12.99".
    point[3] = 0;
}

// Writes two lowercase hex digits per byte, high half first, without a prefix.
int binary_text(int src_size, const void *src, int dst_size, char *dst) {
    std::int32_t count = load<std::int32_t>(src);
    // The count comes from the record itself, so it is held against the buffer size before any
    // byte is read through it.
    if (count < 0 || count > src_size - 4)
        return ST_OVERFLOW;
    const auto *bytes = static_cast<const std::uint8_t *>(src) + 4;
    static const char hex[] = "0123456789abcdef";
    int used = 0;
    // Output that does not fit is cut and still reported as ST_OK, possibly in the middle of a
    // byte: the bytes ab cd into a 4-byte buffer give "abc". Both tests keep one byte back for the
    // terminator.
    for (int i = 0; i < count && used + 1 < dst_size; ++i) {
        dst[used++] = hex[bytes[i] >> 4];
        if (used + 1 < dst_size)
            dst[used++] = hex[bytes[i] & 15];
    }
    dst[used] = 0;
    return ST_OK;
}

// Translates the results of real_to_text and float_to_text: -2 and -1 become their own statuses,
// and anything else counts as success.
int float_text_status(int st) { return st == -2 ? ST_TEXT_RANGE : st == -1 ? ST_TEXT_CUT : 0; }

int to_text(int src_type, int src_size, const void *src, const char *picture, int dst_size, char *dst) {
    // The branches below rely on having at least one byte for the terminator.
    if (dst_size < 1)
        return ST_OVERFLOW;
    switch (src_type) {
    case HOST_TEXT: {
        const char *s = static_cast<const char *>(src);
        // The source need not be terminated, so the search for its end stops at src_size. Text too
        // long for the target is cut without an error, and memmove allows the two buffers to
        // overlap.
        std::size_t n = src_size > 0 ? strnlen(s, static_cast<std::size_t>(src_size)) : 0;
        if (n > static_cast<std::size_t>(dst_size - 1))
            n = static_cast<std::size_t>(dst_size - 1);
        std::memmove(dst, s, n);
        dst[n] = 0;
        return ST_OK;
    }
    case HOST_NUMERIC:
    case HOST_MONEY: {
        packdec_t num = load<packdec_t>(src);
        if (int st = num_to_host(&num, HOST_TEXT, dst_size, dst))
            return st;
        if (src_type == HOST_MONEY)
            money_cents(dst, dst_size);
        return ST_OK;
    }
    case HOST_SMALLINT: return integer_text(load<std::int16_t>(src), dst_size, dst);
    case HOST_INTEGER: return integer_text(load<std::int32_t>(src), dst_size, dst);
    case HOST_TINYINT: return integer_text(load<std::int8_t>(src), dst_size, dst);
    case HOST_BIGINT: {
        int64_pair_t p;
        p.from_host(src);
        return integer_text(p.to_int64(), dst_size, dst);
    }
    case HOST_REAL: return float_text_status(real_to_text(load<float>(src), dst_size, dst));
    case HOST_FLOAT: return float_text_status(float_to_text(load<double>(src), dst_size, dst));
    case HOST_DATE: {
        date_rec_t d = load<date_rec_t>(src);
        return date_to_text(&d, picture, dst_size, dst);
    }
    case HOST_TIME: {
        time_rec_t t = load<time_rec_t>(src);
        return time_to_text(&t, picture, dst_size, dst);
    }
    case HOST_TIMESTAMP: {
        tstamp_rec_t s = load<tstamp_rec_t>(src);
        // The picture applies to dates and times only; a timestamp is formatted without it.
        return timestamp_to_text(&s, dst_size, dst);
    }
    case HOST_BINARY: return binary_text(src_size, src, dst_size, dst);
    case HOST_BIT:
        dst[0] = 0;
        // With room for the terminator alone the result is an empty string and ST_OK. From 2 bytes
        // on, put_text cannot fail, so its status is not looked at. Any nonzero byte reads as "1".
        if (dst_size >= 2)
            put_text(load<std::uint8_t>(src) ? "1" : "0", dst_size, dst);
        return ST_OK;
    default: return ST_INCONSISTENT;
    }
}

// ---- numeric and money targets ----

int to_numeric(int src_type, int src_size, const void *src, int dst_size, void *dst) {
    // These types are turned away before the size test, so they report ST_INCONSISTENT even when
    // the target is too short.
    if (src_type == HOST_DATE || src_type == HOST_TIME || src_type == HOST_TIMESTAMP || src_type == HOST_BINARY)
        return ST_INCONSISTENT;
    if (dst_size < static_cast<int>(sizeof(packdec_t)))
        return ST_OVERFLOW;
    // Converting into a local first leaves the target untouched when num_from_host fails.
    packdec_t num;
    if (int st = num_from_host(src_type, src_size, src, &num))
        return st;
    std::memcpy(dst, &num, sizeof num);
    return ST_OK;
}

// ---- binary target ----

int hex_value(char c) {
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Digits of `bits` bits each (1 or 4), filling the bytes from the last one backwards, into a
// binary record of dst_size bytes.
int fill_binary(const char *digits, int count, int bits, int dst_size, void *dst) {
    // Every digit is checked before anything is written, so a bad one leaves the target as it was
    // and the second loop can use the values unchecked.
    for (int i = 0; i < count; ++i) {
        int v = bits == 1 ? (digits[i] == '0' || digits[i] == '1' ? digits[i] - '0' : -1) : hex_value(digits[i]);
        if (v < 0)
            return ST_INCONSISTENT;
    }
    int per_byte = 8 / bits;
    // Rounded up, so an incomplete leading group still gets its own byte: 3 hex digits take 2
    // bytes, and 9 bits take 2 as well. No digits at all give a record with count 0.
    int bytes = (count + per_byte - 1) / per_byte;
    if (bytes > HOST_BINARY_MAX || dst_size < 4 + bytes)
        return ST_OVERFLOW;
    auto *out = static_cast<std::uint8_t *>(dst) + 4;
    // Needed because the digits are or-ed into place below.
    std::memset(out, 0, static_cast<std::size_t>(bytes));
    for (int i = 0; i < count; ++i) {
        int from_end = count - 1 - i; // digit position counted from the last digit
        int v = bits == 1 ? digits[i] - '0' : hex_value(digits[i]);
        // Hex "abc" gives the bytes 0a bc: c goes to the low half of the last byte, b to its high
        // half, and a to the low half of the byte before. Filling from the end puts the padding
        // zeros in front, so the bits "101" give 05.
        out[bytes - 1 - from_end / per_byte] |= static_cast<std::uint8_t>(v << (from_end % per_byte * bits));
    }
    store(dst, static_cast<std::int32_t>(bytes));
    return ST_OK;
}

int to_binary(int src_type, int src_size, const void *src, int dst_size, void *dst) {
    if (src_type == HOST_TEXT) {
        text_arg_t arg(src, src_size);
        char *t = rtrim(arg.get());
        // Text is taken as hex digits without a prefix once rtrim has run; anything hex_value does
        // not know makes the whole conversion fail.
        return fill_binary(t, static_cast<int>(std::strlen(t)), 4, dst_size, dst);
    }
    if (src_type != HOST_BINARY)
        return ST_INCONSISTENT;
    std::int32_t count = load<std::int32_t>(src);
    if (count < 0 || count > src_size - 4 || dst_size < 4)
        return ST_OVERFLOW;
    // A binary source that is too long is cut to the target and reported as ST_OK, whereas
    // fill_binary refuses digits that do not fit. The stored count is the shortened one, so the
    // target stays a consistent record.
    int n = dst_size - 4 < count ? dst_size - 4 : count;
    std::memmove(static_cast<char *>(dst) + 4, static_cast<const char *>(src) + 4, static_cast<std::size_t>(n));
    store(dst, static_cast<std::int32_t>(n));
    return ST_OK;
}

// ---- date, time and timestamp targets ----

int to_date(int src_type, int src_size, const void *src, int dst_size, void *dst) {
    date_rec_t d;
    if (src_type == HOST_TEXT) {
        text_arg_t arg(src, src_size);
        if (int st = text_to_date(arg.get(), &d))
            return st;
    } else if (src_type == HOST_DATE || src_type == HOST_TIMESTAMP) {
        d = load<date_rec_t>(src); // a timestamp record starts with its date
    } else {
        // A time carries no date, so it is refused along with the numeric and binary types.
        return ST_INCONSISTENT;
    }
    // As in the time and timestamp conversions, the target is written only after the source has
    // been read and the size found sufficient.
    if (dst_size < static_cast<int>(sizeof d))
        return ST_OVERFLOW;
    store(dst, d);
    return ST_OK;
}

int to_time(int src_type, int src_size, const void *src, int dst_size, void *dst) {
    time_rec_t t;
    if (src_type == HOST_TEXT) {
        text_arg_t arg(src, src_size);
        if (int st = text_to_time(arg.get(), &t))
            return st;
    } else if (src_type == HOST_TIME) {
        t = load<time_rec_t>(src);
    } else if (src_type == HOST_TIMESTAMP) {
        // The whole timestamp record is copied and only its time part kept; a plain date has none
        // and falls to the refusal below.
        t = load<tstamp_rec_t>(src).time;
    } else {
        return ST_INCONSISTENT;
    }
    if (dst_size < static_cast<int>(sizeof t))
        return ST_OVERFLOW;
    store(dst, t);
    return ST_OK;
}

int to_timestamp(int src_type, int src_size, const void *src, int dst_size, void *dst) {
    // Zeroed at the start because a date source fills in only the date and leaves the time at
    // midnight.
    tstamp_rec_t s{};
    if (src_type == HOST_TEXT) {
        text_arg_t arg(src, src_size);
        if (int st = text_to_timestamp(arg.get(), &s))
            return st;
    } else if (src_type == HOST_DATE) {
        s.date = load<date_rec_t>(src); // at 00:00:00.000
    } else if (src_type == HOST_TIMESTAMP) {
        s = load<tstamp_rec_t>(src);
    } else {
        return ST_INCONSISTENT;
    }
    if (dst_size < static_cast<int>(sizeof s))
        return ST_OVERFLOW;
    store(dst, s);
    return ST_OK;
}

// ---- comparison ----

template <class T>
int sign_of(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

// Gives NaN a fixed place in the order: equal to another NaN and greater than every number,
// infinity included. With sign_of alone a NaN would compare equal to everything.
int compare_floating(double a, double b) {
    bool na = std::isnan(a), nb = std::isnan(b);
    if (na || nb)
        return na == nb ? 0 : na ? 1 : -1;
    return sign_of(a, b);
}

// The common prefix as unsigned bytes, then the longer is the greater.
int compare_bytes(const void *a, int la, const void *b, int lb) {
    int n = la < lb ? la : lb;
    int c = n > 0 ? std::memcmp(a, b, static_cast<std::size_t>(n)) : 0;
    // memcmp promises only the sign of its result, so it is reduced to -1 or 1.
    if (c != 0)
        return c < 0 ? -1 : 1;
    return sign_of(la, lb);
}

// Forces the count into what the buffer can hold, so a comparison never reads past it: a count of
// 100 in a 10-byte record is taken as 6, and a negative one as 0. The converters refuse such
// records instead.
int binary_length(int size, const void *record) {
    if (size < 4)
        return 0;
    std::int32_t n = load<std::int32_t>(record);
    return n < 0 ? 0 : n > size - 4 ? size - 4 : n;
}

int compare_dates(const date_rec_t &a, const date_rec_t &b) {
    if (a.year != b.year)
        return sign_of(a.year, b.year);
    if (a.month != b.month)
        return sign_of(a.month, b.month);
    return sign_of(a.day, b.day);
}

int compare_times(const time_rec_t &a, const time_rec_t &b) {
    // Both times become seconds, so one comparison covers three fields: 10:59:59 is 39599 and
    // 11:00:00 is 39600. Milliseconds decide only between equal seconds.
    int ka = (a.hour * 60 + a.minute) * 60 + a.second, kb = (b.hour * 60 + b.minute) * 60 + b.second;
    return ka != kb ? sign_of(ka, kb) : sign_of(a.msec, b.msec);
}

} // namespace

// Checks the types first and then the source size, so the converters may load the source's fixed
// record without testing it again. Each converter tests the target size itself, because what it
// needs depends on the target type.
int host_convert(int src_type, int src_size, const void *src, const char *picture, int dst_type, int dst_size,
                 void *dst) {
    if (is_long_or_unknown(src_type) || is_long_or_unknown(dst_type))
        return ST_INCONSISTENT;
    if (src_size < source_record_size(src_type))
        return ST_OVERFLOW;
    switch (dst_type) {
    case HOST_TEXT: return to_text(src_type, src_size, src, picture, dst_size, static_cast<char *>(dst));
    case HOST_NUMERIC:
    case HOST_MONEY: return to_numeric(src_type, src_size, src, dst_size, dst);
    case HOST_SMALLINT:
    case HOST_INTEGER:
    case HOST_TINYINT:
    case HOST_BIT:
    case HOST_BIGINT: return to_integer(src_type, src_size, src, dst_type, dst_size, dst);
    case HOST_REAL:
    case HOST_FLOAT: return to_floating(src_type, src_size, src, dst_type, dst_size, dst);
    case HOST_BINARY: return to_binary(src_type, src_size, src, dst_size, dst);
    case HOST_DATE: return to_date(src_type, src_size, src, dst_size, dst);
    case HOST_TIME: return to_time(src_type, src_size, src, dst_size, dst);
    // Only HOST_TIMESTAMP is left at this point, since the other codes were handled above or
    // turned away by the range test.
    default: return to_timestamp(src_type, src_size, src, dst_size, dst);
    }
}

// Both values must be of the same type. The sizes matter only for text and binary; for the other
// types the caller must supply complete records, as nothing here checks them. An unhandled type
// returns -1 and leaves *result unset.
int host_compare(int type, int size_a, const void *a, int size_b, const void *b, std::int16_t *result) {
    int r = 0;
    switch (type) {
    case HOST_TEXT: {
        // A text ends at its terminator or at its size, whichever comes first. Trailing blanks are
        // not trimmed, so "a" sorts before "a ".
        auto la = size_a > 0 ? strnlen(static_cast<const char *>(a), size_a) : 0;
        auto lb = size_b > 0 ? strnlen(static_cast<const char *>(b), size_b) : 0;
        r = compare_bytes(a, static_cast<int>(la), b, static_cast<int>(lb));
        break;
    }
    case HOST_NUMERIC:
    case HOST_MONEY: {
        packdec_t x = load<packdec_t>(a), y = load<packdec_t>(b);
        num_compare(&x, &y, &r);
        break;
    }
    case HOST_SMALLINT: r = sign_of(load<std::int16_t>(a), load<std::int16_t>(b)); break;
    case HOST_INTEGER: r = sign_of(load<std::int32_t>(a), load<std::int32_t>(b)); break;
    case HOST_TINYINT:
    case HOST_BIT: r = sign_of(load<std::int8_t>(a), load<std::int8_t>(b)); break;
    case HOST_REAL: r = compare_floating(load<float>(a), load<float>(b)); break;
    case HOST_FLOAT: r = compare_floating(load<double>(a), load<double>(b)); break;
    case HOST_DATE: r = compare_dates(load<date_rec_t>(a), load<date_rec_t>(b)); break;
    case HOST_TIME: r = compare_times(load<time_rec_t>(a), load<time_rec_t>(b)); break;
    case HOST_TIMESTAMP: {
        auto x = load<tstamp_rec_t>(a), y = load<tstamp_rec_t>(b);
        r = compare_dates(x.date, y.date);
        if (r == 0)
            r = compare_times(x.time, y.time);
        break;
    }
    case HOST_BINARY: {
        const char *pa = static_cast<const char *>(a) + 4, *pb = static_cast<const char *>(b) + 4;
        int la = binary_length(size_a, a), lb = binary_length(size_b, b);
        // The byte 02 therefore sorts before the two bytes 01 00, although its first byte is
        // greater.
        r = la != lb ? sign_of(la, lb) : compare_bytes(pa, la, pb, lb); // length first
        break;
    }
    case HOST_BIGINT: {
        int64_pair_t x, y;
        x.from_host(a);
        y.from_host(b);
        r = x.compare(y.high, y.low);
        break;
    }
    default: return -1;
    }
    *result = static_cast<std::int16_t>(r);
    return ST_OK;
}

// A lowercase b in front always means bits, so hex digits that begin with b need the x prefix:
// "b1" gives the byte 01, "xb1" the byte b1. An uppercase B is an ordinary hex digit, and an
// uppercase X is refused as no digit.
int bin_literal(int length, const char *text, int dst_size, void *dst) {
    if (length > 0 && text[0] == 'b')
        return fill_binary(text + 1, length - 1, 1, dst_size, dst);
    if (length > 0 && text[0] == 'x')
        return fill_binary(text + 1, length - 1, 4, dst_size, dst);
    // A negative length counts as empty and gives a record with count 0, provided the target can
    // hold the count word.
    return fill_binary(text, length < 0 ? 0 : length, 4, dst_size, dst);
}
