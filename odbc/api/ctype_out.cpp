// Values on their way out: a result column's host value converted into the application's
// buffer, in pieces from a read offset, by each converter's host_to_c.
#include "odbc/api/ctype_impl.h"

#include "engine/runtime/int64.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/packdec.h"

#include <string>

namespace ctype_detail {

namespace {

// The rest of a text from the read offset: whole with a terminator when it is shorter than the
// buffer (0), else buf_len - 1 characters and a terminator (-2).
int put_text_piece(const char *text, SQLLEN text_len, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) {
    // An offset past the end is treated as the end. A text of 100 characters read with a buffer of
    // 41 gives 40, 40 and 20 characters; *len_out reports 100, 60 and 20, what remained before
    // each call, and only the last call returns 0.
    SQLLEN from = out.offset < text_len ? out.offset : text_len;
    SQLLEN rest = text_len - from;
    *len_out = rest;
    // The comparison is strict because the terminator needs a byte: 40 characters do not fit a
    // buffer of 40.
    if (out.buf && rest < out.buf_len) {
        std::memcpy(out.buf, text + from, static_cast<std::size_t>(rest));
        static_cast<char *>(out.buf)[rest] = 0;
        *next = text_len;
        return 0;
    }
    *next = from;
    // With no room the call only reports the length, and *next stays where reading began, so
    // nothing is lost. An empty rest is answered with -2 here as well, as there is no place for
    // its terminator.
    if (!out.buf || out.buf_len <= 0)
        return OE_TRUNCATED;
    // The rest is at least buf_len characters long here, so the copy stays inside the text.
    SQLLEN n = out.buf_len - 1;
    std::memcpy(out.buf, text + from, static_cast<std::size_t>(n));
    static_cast<char *>(out.buf)[n] = 0;
    *next = from + n;
    return OE_TRUNCATED;
}

// A whole text, or -53 when the buffer cannot hold it with its terminator.
int put_text_whole(const char *text, const ctype_out_t &out, SQLLEN *len_out) {
    auto n = static_cast<SQLLEN>(std::strlen(text));
    // A number or date cut short would read as another value, so it is refused instead of being
    // delivered in part. On refusal neither the buffer nor *len_out is changed.
    if (!out.buf || n >= out.buf_len)
        return OE_RANGE;
    std::memcpy(out.buf, text, static_cast<std::size_t>(n) + 1);
    *len_out = n;
    return 0;
}

// The host value's own bytes into a C BINARY buffer that must hold them all.
int put_bytes(const void *data, int n, const ctype_out_t &out, SQLLEN *len_out) {
    // There is no terminator, so a buffer of exactly n bytes is enough.
    if (!out.buf || out.buf_len < n)
        return OE_RANGE;
    std::memcpy(out.buf, data, static_cast<std::size_t>(n));
    *len_out = n;
    return 0;
}

// A host value into a numeric C type. Unsigned C types go through the next wider signed host
// type and a range check.
int put_number(int src_type, int src_size, const void *src, int c, void *buf, SQLLEN *len_out) {
    int host = 0, size = c_size(c);
    switch (c) {
    case SQL_C_LONG:
    case SQL_C_SLONG: host = HOST_INTEGER; break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT: host = HOST_SMALLINT; break;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: host = HOST_TINYINT; break;
    case SQL_C_FLOAT: host = HOST_REAL; break;
    case SQL_C_DOUBLE: host = HOST_FLOAT; break;
    case SQL_C_BIT: host = HOST_BIT; break;
    case SQL_C_ULONG:
    case SQL_C_USHORT:
    case SQL_C_UTINYINT: {
        char wide[8];
        // Eight signed bytes hold the whole range of each of the three unsigned types, so a
        // negative or too large value arrives intact and can be told apart below.
        if (int st = host_convert(src_type, src_size, src, nullptr, HOST_BIGINT, sizeof wide, wide))
            return driver_status(st);
        int64_pair_t pair;
        pair.from_host(wide);
        std::int64_t v = pair.to_int64();
        std::int64_t max = c == SQL_C_ULONG ? 0xFFFFFFFFLL : c == SQL_C_USHORT ? 0xFFFF : 0xFF;
        // For SQL_C_UTINYINT 255 passes and 256 is refused; -1 is refused for all three types
        // instead of wrapping to their largest value.
        if (v < 0 || v > max)
            return OE_RANGE;
        if (c == SQL_C_ULONG)
            store(buf, static_cast<std::uint32_t>(v));
        else if (c == SQL_C_USHORT)
            store(buf, static_cast<std::uint16_t>(v));
        else
            store(buf, static_cast<std::uint8_t>(v));
        *len_out = size;
        return 0;
    }
    default: return ST_INCONSISTENT;
    }
    // The conversion writes to a local buffer first, so a failure leaves the application's buffer
    // untouched. Passing size as the capacity ties the result to the width of the C type.
    char out[8];
    if (int st = host_convert(src_type, src_size, src, nullptr, host, size, out))
        return driver_status(st);
    std::memcpy(buf, out, static_cast<std::size_t>(size));
    *len_out = size;
    return 0;
}

// The fields are widened one by one, since the host record keeps month and day in bytes. The store
// goes through memcpy, so the application's buffer need not be aligned.
void put_date(const date_rec_t &d, void *buf) { store(buf, DATE_STRUCT{d.year, d.month, d.day}); }

// TIME_STRUCT has no fraction, so the milliseconds are dropped here without a warning.
void put_time(const time_rec_t &t, void *buf) { store(buf, TIME_STRUCT{t.hour, t.minute, t.second}); }

// The fraction of an ODBC timestamp counts billionths of a second.
void put_timestamp(const date_rec_t &d, const time_rec_t &t, void *buf) {
    // 123 milliseconds become 123000000; this is the inverse of the division in c_as_host.
    store(buf, TIMESTAMP_STRUCT{d.year, d.month, d.day, t.hour, t.minute, t.second,
                                static_cast<SQLUINTEGER>(t.msec) * 1000000u});
}


// Bytes from the read offset into a C BINARY buffer: all that remain when they fit (0), else
// the buffer full (-2).
int put_binary_piece(const unsigned char *bytes, SQLLEN count, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) {
    // 600 bytes read with a buffer of 256 come as 256, 256 and 88, with *len_out at 600, 344 and
    // 88. As in put_text_piece, an offset past the end leaves an empty rest.
    SQLLEN from = out.offset < count ? out.offset : count;
    SQLLEN rest = count - from;
    *len_out = rest;
    // No terminator is added, so a rest that fills the buffer exactly still counts as complete. An
    // empty rest succeeds even without a buffer.
    if (rest <= out.buf_len && (out.buf || rest == 0)) {
        // memcpy must not be given a null pointer, even for zero bytes.
        if (rest)
            std::memcpy(out.buf, bytes + from, static_cast<std::size_t>(rest));
        *next = count;
        return 0;
    }
    *next = from;
    // A call without room asks for the length only and leaves the read position alone.
    if (!out.buf || out.buf_len <= 0)
        return OE_TRUNCATED;
    std::memcpy(out.buf, bytes + from, static_cast<std::size_t>(out.buf_len));
    *next = from + out.buf_len;
    return OE_TRUNCATED;
}

// Bytes from the read offset as hexadecimal text, two characters a byte, with a terminator.
int put_hex_piece(const unsigned char *bytes, SQLLEN count, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) {
    static const char hex[] = "0123456789ABCDEF";
    // The offset counts bytes of the value, not characters of the text, while *len_out counts
    // characters: with 10 bytes left it reports 20.
    SQLLEN from = out.offset < count ? out.offset : count;
    SQLLEN rest = count - from;
    *len_out = 2 * rest;
    *next = from;
    if (!out.buf || out.buf_len <= 0)
        return rest ? OE_TRUNCATED : 0;
    // Only whole bytes are written, so that a pair of digits is never split between two calls. A
    // buffer of 10 takes 4 bytes as 8 characters and the terminator, and its last byte stays
    // unused.
    SQLLEN fit = (out.buf_len - 1) / 2;
    SQLLEN n = rest < fit ? rest : fit;
    char *text = static_cast<char *>(out.buf);
    for (SQLLEN i = 0; i < n; ++i) {
        text[2 * i] = hex[bytes[from + i] >> 4];
        text[2 * i + 1] = hex[bytes[from + i] & 15];
    }
    text[2 * n] = 0;
    *next = from + n;
    return n < rest ? OE_TRUNCATED : 0;
}

} // namespace

// Only CHAR and BINARY are read in pieces and move *next. The other C types convert the whole text
// on each call, ignore the offset and leave *next as it came.
int char_conv_t::host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const {
    if (in.indicator < 0)
        return *len_out = SQL_NULL_DATA, 0;
    const char *text = static_cast<const char *>(in.data);
    // The text ends at its NUL or, when it fills the entry without one, at the entry's length; a
    // negative length counts as an empty text.
    auto text_len = static_cast<SQLLEN>(strnlen(text, static_cast<std::size_t>(in.length > 0 ? in.length : 0)));
    int c = effective_c(out.c_type, SQL_CHAR);
    *next = out.offset;
    if (c == SQL_C_CHAR)
        return put_text_piece(text, text_len, out, len_out, next);
    // The column's text may lack a terminator, which the conversions below rely on, and rtrim
    // needs a copy that it may change.
    std::string t(text, static_cast<std::size_t>(text_len));
    if (c == SQL_C_BIT) {
        rtrim(t.data());
        // rtrim shortens the characters in place without the string knowing, so its size has to be
        // brought back to the terminator before the comparisons; otherwise they would see the old
        // length.
        t.resize(std::strlen(t.c_str()));
        if (t != "0" && t != "1")
            return OE_RANGE;
        store(out.buf, static_cast<std::uint8_t>(t[0] - '0'));
        return *len_out = 1, 0;
    }
    int src_size = static_cast<int>(t.size()) + 1;
    if (is_numeric_c(c))
        return put_number(HOST_TEXT, src_size, t.c_str(), c, out.buf, len_out);
    if (is_datetime_c(c)) {
        // One timestamp record serves all three types: the conversion fills only the part that the
        // C type needs, and the same test below picks that part for the output.
        tstamp_rec_t s{};
        int st = c == SQL_C_DATE
                     ? host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_DATE, sizeof s.date, &s.date)
                 : c == SQL_C_TIME
                     ? host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_TIME, sizeof s.time, &s.time)
                     : host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_TIMESTAMP, sizeof s, &s);
        if (st)
            return driver_status(st);
        if (c == SQL_C_DATE)
            put_date(s.date, out.buf);
        else if (c == SQL_C_TIME)
            put_time(s.time, out.buf);
        else
            put_timestamp(s.date, s.time, out.buf);
        return *len_out = c_size(c), 0;
    }
    if (c == SQL_C_BINARY) {
        unsigned char record[BINARY_ENTRY];
        if (int st = host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_BINARY, sizeof record, record))
            return driver_status(st);
        // The text is decoded in full on each call and the piece is then cut from the result, so
        // the offset counts decoded bytes and not characters of the column.
        return put_binary_piece(record + 4, binary_count(record, sizeof record), out, len_out, next);
    }
    return ST_INCONSISTENT;
}

int number_conv_t::host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const {
    *next = out.offset;
    if (in.indicator < 0)
        return *len_out = SQL_NULL_DATA, 0;
    // Checked before the C type is looked at, so a value beyond the described precision is refused
    // in each form, text and raw bytes included.
    if (!fits_description(in))
        return OE_RANGE;
    int c = effective_c(out.c_type, sql_);
    if (is_datetime_c(c))
        return OE_RESTRICTED;
    if (c == SQL_C_CHAR) {
        char text[64];
        if (int st = host_convert(in.host_type, in.length, in.data, nullptr, HOST_TEXT, sizeof text, text))
            return driver_status(st);
        return put_text_whole(text, out, len_out);
    }
    // The byte count follows the host type that the column really has, which need not be the usual
    // one for sql_.
    if (c == SQL_C_BINARY)
        return put_bytes(in.data, value_bytes(in.host_type), out, len_out);
    return put_number(in.host_type, in.length, in.data, c, out.buf, len_out);
}

// A column of exact numbers is described with the precision and scale of ctype_col_def and
// ctype_col_scale: a value with more integer digits than they leave is refused, never sent.
bool number_conv_t::fits_description(const ctype_host_t &in) const {
    // Other SQL types, and columns that arrive in another host type, have no packed record to
    // count digits in and pass unchecked.
    if ((sql_ != SQL_NUMERIC && sql_ != SQL_DECIMAL) || (in.host_type != HOST_NUMERIC && in.host_type != HOST_MONEY))
        return true;
    std::int16_t int_digits = 0, frac_digits = 0;
    if (num_digits(static_cast<const packdec_t *>(in.data), &int_digits, &frac_digits) != 0)
        return true; // not a record the digits can be read from: the conversion says what it is
    // Were the described precision 15 and the scale 4, a value with 11 integer digits would pass
    // and one with 12 be refused. Surplus digits after the point do not matter here.
    return int_digits <= ctype_col_def(sql_, 0) - ctype_col_scale(sql_);
}

int number_conv_t::value_bytes(int host) {
    switch (host) {
    case HOST_INTEGER:
    case HOST_REAL: return 4;
    case HOST_SMALLINT: return 2;
    case HOST_TINYINT:
    case HOST_BIT: return 1;
    case HOST_FLOAT:
    case HOST_BIGINT: return 8;
    default: return 20; // numeric and money
    }
}

int datetime_conv_t::host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const {
    *next = out.offset;
    if (in.indicator < 0)
        return *len_out = SQL_NULL_DATA, 0;
    // The loads below read a full record whatever the entry says, so a shorter entry has to be
    // turned away first.
    if (in.length < record_size())
        return ST_INCONSISTENT;
    int c = effective_c(out.c_type, sql_);
    // Gives the same record bytes that c_to_host accepts for SQL_C_BINARY, so a value read this
    // way can be bound again as a parameter of the same SQL type.
    if (c == SQL_C_BINARY)
        return put_bytes(in.data, record_size(), out, len_out);
    if (is_numeric_c(c))
        return OE_RESTRICTED;
    switch (sql_) {
    case SQL_DATE: return date_to_c(load<date_rec_t>(in.data), c, out, len_out);
    case SQL_TIME: return time_to_c(load<time_rec_t>(in.data), c, out, len_out);
    default: return timestamp_to_c(load<tstamp_rec_t>(in.data), c, out, len_out);
    }
}

int datetime_conv_t::picture_text(int host, const void *rec, int size, const char *picture, const ctype_out_t &out,
                                  SQLLEN *len_out) {
    char text[40];
    if (int st = host_convert(host, size, rec, picture, HOST_TEXT, sizeof text, text))
        return driver_status(st);
    return put_text_whole(text, out, len_out);
}

int datetime_conv_t::date_to_c(const date_rec_t &d, int c, const ctype_out_t &out, SQLLEN *len_out) {
    switch (c) {
    case SQL_C_CHAR:
        // Ten characters and the terminator; for a time the limit is 9. A buffer that is too small
        // is refused before anything is converted.
        if (out.buf_len < 11)
            return OE_RANGE;
        return picture_text(HOST_DATE, &d, sizeof d, "yyyy-mm-dd", out, len_out);
    case SQL_C_DATE: put_date(d, out.buf); return *len_out = sizeof(DATE_STRUCT), 0;
    // A date becomes the midnight that starts it, since the empty time record is all zeros.
    case SQL_C_TIMESTAMP: put_timestamp(d, time_rec_t{}, out.buf); return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
    default: return OE_RESTRICTED;
    }
}

int datetime_conv_t::time_to_c(const time_rec_t &t, int c, const ctype_out_t &out, SQLLEN *len_out) {
    switch (c) {
    case SQL_C_CHAR:
        if (out.buf_len < 9)
            return OE_RANGE;
        return picture_text(HOST_TIME, &t, sizeof t, "hh24:mi:ss", out, len_out);
    case SQL_C_TIME: put_time(t, out.buf); return *len_out = sizeof(TIME_STRUCT), 0;
    case SQL_C_TIMESTAMP: {
        // The milliseconds are cleared on a copy, so 14:30:05.250 arrives with fraction 0. The
        // date is a fixed one, unlike on the way in, where a time bound to a TIMESTAMP gets a date
        // of zeros.
        time_rec_t whole = t;
        whole.msec = 0;
        put_timestamp(date_rec_t{1994, 8, 13}, whole, out.buf);
        return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
    }
    default: return OE_RESTRICTED;
    }
}

int datetime_conv_t::timestamp_to_c(const tstamp_rec_t &s, int c, const ctype_out_t &out, SQLLEN *len_out) {
    switch (c) {
    case SQL_C_CHAR: {
        // "YYYY-MM-DD HH24:MI:SS:MLS"; a buffer too small for it takes the date and the time
        // to the second.
        if (!out.buf || out.buf_len < TIMESTAMP_TEXT_MIN + 1)
            return OE_RANGE;
        char text[40];
        if (int st = host_convert(HOST_TIMESTAMP, sizeof s, &s, nullptr, HOST_TEXT, sizeof text, text))
            return driver_status(st);
        auto n = static_cast<SQLLEN>(std::strlen(text));
        *len_out = n;
        // The full form has 23 characters and needs a buffer of 24; one of 20 to 23 gets the first
        // 19 and -2. *len_out reports the full length in both cases, and as *next does not move,
        // the rest cannot be fetched as a further piece.
        if (n < out.buf_len) {
            std::memcpy(out.buf, text, static_cast<std::size_t>(n) + 1);
            return 0;
        }
        std::memcpy(out.buf, text, TIMESTAMP_TEXT_MIN);
        static_cast<char *>(out.buf)[TIMESTAMP_TEXT_MIN] = 0;
        return OE_TRUNCATED;
    }
    case SQL_C_DATE:
        // The answer is -2 even at midnight: it says that the time part was left out, not that
        // another piece waits. The SQL_C_TIME case does the same for the lost date.
        put_date(s.date, out.buf);
        *len_out = sizeof(DATE_STRUCT);
        return OE_TRUNCATED;
    case SQL_C_TIME:
        put_time(s.time, out.buf);
        *len_out = sizeof(TIME_STRUCT);
        return OE_TRUNCATED;
    case SQL_C_TIMESTAMP: put_timestamp(s.date, s.time, out.buf); return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
    default: return OE_RESTRICTED;
    }
}

int binary_conv_t::host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const {
    *next = out.offset;
    if (in.indicator < 0)
        return *len_out = SQL_NULL_DATA, 0;
    int c = effective_c(out.c_type, sql_);
    // The column's host type decides the layout, not sql_: a record starts with a four-byte count,
    // while a HOST_LVARBINARY value is bare bytes whose number is the entry's length.
    bool record = in.host_type != HOST_LVARBINARY;
    const auto *bytes = static_cast<const unsigned char *>(in.data) + (record ? 4 : 0);
    // The stored count is capped by the entry: a count of 50 in an entry of 14 bytes yields 10, so
    // reading never passes the end of the entry.
    SQLLEN count = record ? binary_count(in.data, in.length) : in.length;
    if (c == SQL_C_BINARY)
        return put_binary_piece(bytes, count, out, len_out, next);
    // Both forms keep the offset in bytes of the value, so a caller may change between BINARY and
    // CHAR from one piece to the next and go on at the same byte.
    if (c == SQL_C_CHAR)
        return put_hex_piece(bytes, count, out, len_out, next);
    return OE_RESTRICTED;
}

} // namespace ctype_detail
