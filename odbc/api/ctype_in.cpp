// Values on their way in: an application's parameter value checked and converted into the
// host form of its SQL type, by each converter's check_param and c_to_host.
#include "odbc/api/ctype_impl.h"

#include "engine/runtime/int64.h"

#include <string>

namespace ctype_detail {

namespace {

// The length rules of an input value: NULL, or its length in bytes. 0, or -19 for a negative
// length that means nothing.
int input_length(const ctype_in_t &in, SQLLEN *len, bool *is_null) {
    *is_null = false;
    *len = 0;
    const char *text = static_cast<const char *>(in.buf);
    if (in.len_ptr) {
        SQLLEN v = *in.len_ptr;
        // A missing buffer makes the value NULL whatever length is given, so the code below may
        // read through the pointer. This test has to come before the one for negative lengths,
        // because SQL_NULL_DATA (-1) is itself negative.
        if (v == SQL_NULL_DATA || (v == SQL_NTS && !text) || !in.buf) {
            *is_null = true;
            return 0;
        }
        if (v == SQL_NTS) {
            *len = static_cast<SQLLEN>(std::strlen(text));
            return 0;
        }
        // SQL_NULL_DATA and SQL_NTS are already answered, so a negative length left here,
        // SQL_DATA_AT_EXEC (-2) among them, is refused. For a fixed-size C type a length that
        // passes is then ignored: SQL_C_LONG with a length of 10 still counts 4 bytes.
        if (v < 0)
            return OE_LENGTH;
        *len = c_size(in.c_type) ? c_size(in.c_type) : v;
        return 0;
    }
    // Without a length pointer the value of a fixed-size type has that size, while text and binary
    // values end at their first zero byte.
    if (!in.buf) {
        *is_null = true;
        return 0;
    }
    *len = c_size(in.c_type) ? c_size(in.c_type) : static_cast<SQLLEN>(std::strlen(text));
    return 0;
}

// A value in a host buffer: type and bytes.
struct host_val_t {
    // The bytes form a complete host value, so size() counts a text's terminator and a binary
    // record's count word: the text "12" has size 3, three binary bytes have size 7.
    int type = 0;
    std::string bytes;
    int size() const { return static_cast<int>(bytes.size()); }
};

// The width comes from the deduced T and not from the type code, so a caller must pass exactly the
// C++ type that the host type stands for. That is why SQL_C_USHORT is widened to std::int32_t
// before it is stored as HOST_INTEGER: two bytes would make a short value.
template <class T>
void put(host_val_t *v, int type, T value) {
    v->type = type;
    v->bytes.resize(sizeof value);
    std::memcpy(v->bytes.data(), &value, sizeof value);
}

// The C value (of C type c, len bytes) as the host type that matches its C type. Unsigned C
// types take the next wider signed host type, so that every value keeps its sign.
int c_as_host(int c, const void *buf, SQLLEN len, host_val_t *v) {
    switch (c) {
    case SQL_C_CHAR:
        v->type = HOST_TEXT;
        v->bytes.assign(static_cast<const char *>(buf), static_cast<std::size_t>(len));
        v->bytes.push_back(0);
        return 0;
    case SQL_C_LONG:
    case SQL_C_SLONG: put(v, HOST_INTEGER, load<std::int32_t>(buf)); return 0;
    // 4294967295 would read as -1 in a HOST_INTEGER, so the value goes into the eight-byte
    // HOST_BIGINT, whose layout int64_pair_t writes.
    case SQL_C_ULONG: {
        int64_pair_t pair;
        pair.from_int64(load<std::uint32_t>(buf));
        char host[8];
        pair.to_host(host);
        v->type = HOST_BIGINT;
        v->bytes.assign(host, sizeof host);
        return 0;
    }
    case SQL_C_SHORT:
    case SQL_C_SSHORT: put(v, HOST_SMALLINT, load<std::int16_t>(buf)); return 0;
    case SQL_C_USHORT: put(v, HOST_INTEGER, std::int32_t{load<std::uint16_t>(buf)}); return 0;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT: put(v, HOST_TINYINT, load<std::int8_t>(buf)); return 0;
    // 200 would turn into -56 in a signed byte, hence the SMALLINT.
    case SQL_C_UTINYINT: put(v, HOST_SMALLINT, std::int16_t{load<std::uint8_t>(buf)}); return 0;
    case SQL_C_FLOAT: put(v, HOST_REAL, load<float>(buf)); return 0;
    case SQL_C_DOUBLE: put(v, HOST_FLOAT, load<double>(buf)); return 0;
    case SQL_C_BIT: put(v, HOST_BIT, load<std::uint8_t>(buf)); return 0;
    case SQL_C_BINARY: {
        // The bound keeps the count word and the bytes together within BINARY_ENTRY, the form that
        // binary_count reads back.
        if (len > HOST_BINARY_MAX)
            return OE_RANGE;
        v->type = HOST_BINARY;
        auto count = static_cast<std::int32_t>(len);
        v->bytes.assign(reinterpret_cast<const char *>(&count), 4);
        v->bytes.append(static_cast<const char *>(buf), static_cast<std::size_t>(len));
        return 0;
    }
    case SQL_C_DATE: {
        auto d = load<DATE_STRUCT>(buf);
        put(v, HOST_DATE, date_rec_t{d.year, static_cast<std::uint8_t>(d.month), static_cast<std::uint8_t>(d.day)});
        return 0;
    }
    case SQL_C_TIME: {
        auto t = load<TIME_STRUCT>(buf);
        put(v, HOST_TIME,
            time_rec_t{static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                       static_cast<std::uint8_t>(t.second), 0, 0});
        return 0;
    }
    case SQL_C_TIMESTAMP: {
        auto s = load<TIMESTAMP_STRUCT>(buf);
        // The ODBC fraction counts billionths of a second and the host record milliseconds:
        // 123456789 becomes 123, and the finer digits are dropped without an error.
        tstamp_rec_t r{{s.year, static_cast<std::uint8_t>(s.month), static_cast<std::uint8_t>(s.day)},
                       {static_cast<std::uint8_t>(s.hour), static_cast<std::uint8_t>(s.minute),
                        static_cast<std::uint8_t>(s.second), 0,
                        static_cast<std::uint16_t>(s.fraction / 1000000 % 1000)}};
        put(v, HOST_TIMESTAMP, r);
        return 0;
    }
    default: return ST_INCONSISTENT;
    }
}

} // namespace

// Sizes the input area for the longest text that the C type can give, plus the terminator. Only
// CHAR and BINARY depend on the value's actual length, and a NULL counts there as length 0, so a
// NULL CHAR parameter gets length 1.
int char_conv_t::check_param(const ctype_in_t &in, ctype_check_t *out) const {
    int c = effective_c(in.c_type, sql_);
    SQLLEN len = 0;
    // The resolved C type has to go in: c_size answers 0 for SQL_C_DEFAULT, which would put a
    // fixed-size value under the rules for text.
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
        return st;
    out->host_type = HOST_TEXT;
    out->convert = c != SQL_C_CHAR;
    SQLLEN text = 0;
    switch (c) {
    case SQL_C_CHAR: text = len; break;
    // Eleven characters hold -2147483648, sign included; in the same way the short types need 6
    // for -32768 and the tiny ones 4 for -128.
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG: text = 11; break;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT: text = 6; break;
    case SQL_C_FLOAT: text = 13; break;
    case SQL_C_DOUBLE: text = 22; break;
    case SQL_C_DATE: text = 10; break;
    case SQL_C_TIME: text = 8; break;
    case SQL_C_TIMESTAMP: text = 30; break;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT: text = 4; break;
    case SQL_C_BIT: text = 1; break;
    // Each byte becomes two characters, so 450 bytes just reach TEXT_MAX and 451 are refused
    // below.
    case SQL_C_BINARY: text = 2 * len; break;
    default: return ST_INCONSISTENT;
    }
    if (text > TEXT_MAX)
        return OE_RIGHT_TRUNCATION;
    out->length = static_cast<int>(text) + 1;
    return 0;
}

// Appends one piece of text at offset and ends it with a NUL, so target holds a complete host text
// after each successful call. The piece is built and measured first; on an error target stays as
// it was.
int char_conv_t::c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                           bool *is_null) const {
    int c = effective_c(in.c_type, sql_);
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
        return st;
    if (*is_null)
        return 0;
    std::string piece;
    if (c == SQL_C_CHAR) {
        // The engine's texts end at a NUL: one inside the given length would cut the value, so
        // it is refused (NULs only up to the end are the terminator counted in).
        const char *text = static_cast<const char *>(in.buf);
        // The search is bounded by len because the application's buffer need not be terminated.
        // "abc" given with two NULs and length 5 passes as 3 characters, while a, b, NUL, c with
        // length 4 is refused.
        const std::size_t n = strnlen(text, static_cast<std::size_t>(len));
        for (std::size_t i = n; i < static_cast<std::size_t>(len); ++i)
            if (text[i])
                return OE_TEXT_NUL;
        piece.assign(text, n);
    } else {
        host_val_t v;
        if (int st = c_as_host(c, in.buf, len, &v))
            return st;
        // Room for the largest binary value at two characters a byte, and for the terminator.
        char text[2 * HOST_BINARY_MAX + 2];
        if (int st = host_convert(v.type, v.size(), v.bytes.data(), nullptr, HOST_TEXT, sizeof text, text))
            return driver_status(st);
        piece = text;
    }
    // The limit holds for all pieces together: 20 characters at offset 890 would end at 910 and
    // are refused. The capacity must also hold the terminator, hence end + 1.
    std::size_t end = static_cast<std::size_t>(offset) + piece.size();
    if (offset < 0 || end > TEXT_MAX || end + 1 > static_cast<std::size_t>(capacity))
        return OE_RIGHT_TRUNCATION;
    std::memcpy(static_cast<char *>(target) + offset, piece.data(), piece.size());
    // The total leaves this NUL out, so a caller that passes it back as the next offset overwrites
    // the terminator and the pieces join without a gap.
    static_cast<char *>(target)[end] = 0;
    *total = static_cast<int>(end);
    return 0;
}

int number_conv_t::check_param(const ctype_in_t &in, ctype_check_t *out) const {
    int c = effective_c(in.c_type, sql_);
    // A date or time type is a known pair that numbers refuse (-25); C types that are unknown here
    // fall to the -20008 further down. Both are decided before the value is looked at, so even a
    // NULL with a wrong type is refused.
    if (is_datetime_c(c))
        return OE_RESTRICTED;
    bool narrow = sql_ == SQL_SMALLINT || sql_ == SQL_BIT;
    // These four would pass the general numeric test below, so SMALLINT and BIT have to turn them
    // away first. SQL_C_LONG, SQL_C_TINYINT and SQL_C_USHORT are still accepted.
    if (narrow && (c == SQL_C_UTINYINT || c == SQL_C_STINYINT || c == SQL_C_ULONG || c == SQL_C_SLONG))
        return ST_INCONSISTENT;
    if (c != SQL_C_CHAR && c != SQL_C_BINARY && !is_numeric_c(c))
        return ST_INCONSISTENT;
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
        return st;
    out->host_type = host_;
    out->length = size_;
    out->convert = !is_native(c);
    return 0;
}

// Converts in two steps: c_as_host gives the value the host type of its C type, then host_convert
// brings it to the column's host type and finds what does not fit. A LONG of 70000 does not fit a
// two-byte host type, and its overflow is answered as OE_RANGE.
int number_conv_t::c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                             bool *is_null) const {
    int c = effective_c(in.c_type, sql_);
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
        return st;
    if (*is_null)
        return 0;
    if (offset > 0)
        return OE_RANGE; // a number comes in one piece
    host_val_t v;
    if (int st = c_as_host(c, in.buf, len, &v))
        return st;
    if (int st = host_convert(v.type, v.size(), v.bytes.data(), nullptr, host_, capacity, target))
        return driver_status(st);
    *total = size_;
    return 0;
}

// Expects the resolved C type, so that SQL_C_DEFAULT counts as native where default_c gives the
// matching type. NUMERIC, DECIMAL and BIGINT have no case and are therefore always converted.
bool number_conv_t::is_native(int c) const {
    switch (sql_) {
    case SQL_INTEGER: return c == SQL_C_LONG || c == SQL_C_SLONG || c == SQL_C_ULONG;
    case SQL_SMALLINT: return c == SQL_C_SHORT || c == SQL_C_SSHORT;
    case SQL_REAL: return c == SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return c == SQL_C_DOUBLE;
    case SQL_TINYINT: return c == SQL_C_TINYINT || c == SQL_C_STINYINT || c == SQL_C_UTINYINT;
    case SQL_BIT: return c == SQL_C_BIT;
    default: return false;
    }
}

int datetime_conv_t::check_param(const ctype_in_t &in, ctype_check_t *out) const {
    int c = effective_c(in.c_type, sql_);
    // DATE and TIME refuse each other, having no part in common; a TIMESTAMP column takes all
    // three structures, and a timestamp value may go to any of the three columns.
    if (is_numeric_c(c) || (sql_ == SQL_DATE && c == SQL_C_TIME) || (sql_ == SQL_TIME && c == SQL_C_DATE))
        return OE_RESTRICTED;
    if (c != SQL_C_CHAR && c != SQL_C_BINARY && !is_datetime_c(c))
        return ST_INCONSISTENT;
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
        return st;
    out->host_type = host();
    out->length = record_size();
    // Even the matching structure needs converting: ODBC keeps month, day and hour in 16-bit
    // fields, the host records in single bytes.
    out->convert = true;
    return 0;
}

int datetime_conv_t::c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                               bool *is_null) const {
    int c = effective_c(in.c_type, sql_);
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
        return st;
    if (*is_null)
        return 0;
    if (offset > 0)
        return OE_RANGE;
    // The BINARY and TIME branches below write to target without host_convert's own capacity
    // argument, so the room is checked here for all of them.
    if (capacity < record_size())
        return OE_RANGE;
    *total = record_size();
    if (c == SQL_C_BINARY) { // the host record's own bytes
        // Raw bytes are accepted only at the exact record size, since a shorter value would leave
        // fields of the record unset.
        if (len != record_size())
            return OE_RANGE;
        std::memcpy(target, in.buf, static_cast<std::size_t>(len));
        return 0;
    }
    host_val_t v;
    if (int st = c_as_host(c, in.buf, len, &v))
        return st;
    if (c == SQL_C_TIME && sql_ == SQL_TIMESTAMP) { // no date: year, month and day 0
        tstamp_rec_t s{};
        s.time = load<time_rec_t>(v.bytes.data());
        store(target, s);
        return 0;
    }
    return driver_status(host_convert(v.type, v.size(), v.bytes.data(), nullptr, host(), capacity, target));
}

int binary_conv_t::check_param(const ctype_in_t &in, ctype_check_t *out) const {
    int c = effective_c(in.c_type, sql_);
    if (is_numeric_c(c) || is_datetime_c(c))
        return OE_RESTRICTED;
    if (c != SQL_C_CHAR && c != SQL_C_BINARY)
        return ST_INCONSISTENT;
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
        return st;
    bool is_long = sql_ == SQL_LONGVARBINARY;
    out->host_type = is_long ? HOST_LVARBINARY : HOST_BINARY;
    // BINARY and VARBINARY reserve the full record whatever the value's length. LONG VARBINARY
    // takes the actual length, and for text half of it rounded up: 5 characters reserve 3 bytes.
    out->length = is_long ? static_cast<int>(c == SQL_C_CHAR ? (len + 1) / 2 : len) : BINARY_ENTRY;
    out->convert = c != SQL_C_BINARY;
    return 0;
}

int binary_conv_t::c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                             bool *is_null) const {
    int c = effective_c(in.c_type, sql_);
    SQLLEN len = 0;
    if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
        return st;
    if (*is_null)
        return 0;
    bool is_long = sql_ == SQL_LONGVARBINARY;
    // A binary record starts with its count word; LONG VARBINARY has none, and its length is known
    // only through *total.
    int head = is_long ? 0 : 4;
    if (c == SQL_C_CHAR) {
        if (offset > 0)
            return OE_RANGE;
        // The copy supplies the terminator that the conversion is given to read and that the
        // application's text may lack.
        std::string text(static_cast<const char *>(in.buf), static_cast<std::size_t>(len));
        unsigned char record[BINARY_ENTRY];
        // Text for LONG VARBINARY is decoded through the same record, so it too yields at most
        // HOST_BINARY_MAX bytes; the count word is then left behind when the bytes are copied.
        if (int st = host_convert(HOST_TEXT, static_cast<int>(text.size()) + 1, text.c_str(), nullptr, HOST_BINARY,
                                  sizeof record, record))
            return driver_status(st);
        int n = binary_count(record, sizeof record);
        if (head + n > capacity)
            return OE_RIGHT_TRUNCATION;
        std::memcpy(static_cast<char *>(target) + head, record + 4, static_cast<std::size_t>(n));
        if (!is_long)
            store(target, static_cast<std::int32_t>(n));
        *total = n;
        return 0;
    }
    SQLLEN end = offset + len;
    // The count word takes room in target but does not count towards HOST_BINARY_MAX, so the two
    // limits are tested separately, and before a byte is written.
    if (offset < 0 || head + end > capacity || (!is_long && end > HOST_BINARY_MAX))
        return OE_RIGHT_TRUNCATION;
    std::memcpy(static_cast<char *>(target) + head + offset, in.buf, static_cast<std::size_t>(len));
    // The count is rewritten with each piece to cover all bytes so far: a piece of 100 followed by
    // one of 50 leaves 150.
    if (!is_long)
        store(target, static_cast<std::int32_t>(end));
    *total = static_cast<int>(end);
    return 0;
}

} // namespace ctype_detail
