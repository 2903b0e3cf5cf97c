#include "odbc/api/ctype.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"
#include "odbc/api/sqlstate.h"

#include <cstring>
#include <string>

namespace {

constexpr int TEXT_MAX = 900;       // characters of a text parameter, all pieces together
constexpr int BINARY_ENTRY = 4 + HOST_BINARY_MAX; // a binary host record: count word and bytes
constexpr int TIMESTAMP_TEXT_MIN = 19; // "YYYY-MM-DD HH:MI:SS"

template <class T> T load(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T> void store(void *p, T v) { std::memcpy(p, &v, sizeof v); }

// ---- C types ----

bool is_numeric_c(int c) {
    switch (c) {
    case SQL_C_LONG: case SQL_C_SHORT: case SQL_C_FLOAT: case SQL_C_DOUBLE: case SQL_C_TINYINT:
    case SQL_C_BIT: case SQL_C_SSHORT: case SQL_C_SLONG: case SQL_C_USHORT: case SQL_C_ULONG:
    case SQL_C_STINYINT: case SQL_C_UTINYINT: return true;
    default: return false;
    }
}

bool is_datetime_c(int c) { return c == SQL_C_DATE || c == SQL_C_TIME || c == SQL_C_TIMESTAMP; }

// Bytes of a fixed-size C type; 0 for CHAR and BINARY.
int c_size(int c) {
    switch (c) {
    case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: case SQL_C_FLOAT: return 4;
    case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return 2;
    case SQL_C_DOUBLE: return 8;
    case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_BIT: return 1;
    case SQL_C_DATE: return sizeof(DATE_STRUCT);
    case SQL_C_TIME: return sizeof(TIME_STRUCT);
    case SQL_C_TIMESTAMP: return sizeof(TIMESTAMP_STRUCT);
    default: return 0;
    }
}

bool is_char_sql(int s) { return s == SQL_CHAR || s == SQL_VARCHAR || s == SQL_LONGVARCHAR; }

// The C type that SQL_C_DEFAULT stands for with a SQL type.
int default_c(int sql) {
    switch (sql) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: case SQL_NUMERIC: case SQL_DECIMAL:
    case SQL_BIGINT: return SQL_C_CHAR;
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT: return SQL_C_SHORT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT: case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_TINYINT: return SQL_C_TINYINT;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_DATE: return SQL_C_DATE;
    case SQL_TIME: return SQL_C_TIME;
    case SQL_TIMESTAMP: return SQL_C_TIMESTAMP;
    default: return SQL_C_BINARY;
    }
}

int effective_c(int c, int sql) { return c == SQL_C_DEFAULT ? default_c(sql) : c; }

// The host conversion's codes as the driver's own.
int driver_status(int st) {
    if (st == ST_OK)
        return 0;
    if (st == ST_OVERFLOW || st == ST_TEXT_RANGE)
        return OE_RANGE;
    if (st == ST_TEXT_CUT)
        return OE_TRUNCATED;
    return ST_INCONSISTENT;
}

// ---- values on their way in ----

// The length rules of an input value: NULL, or its length in bytes. 0, or -19 for a negative
// length that means nothing.
int input_length(const ctype_in_t &in, SQLLEN *len, bool *is_null) {
    *is_null = false;
    *len = 0;
    const char *text = static_cast<const char *>(in.buf);
    if (in.len_ptr) {
        SQLLEN v = *in.len_ptr;
        if (v == SQL_NULL_DATA || (v == SQL_NTS && !text) || !in.buf) {
            *is_null = true;
            return 0;
        }
        if (v == SQL_NTS) {
            *len = static_cast<SQLLEN>(std::strlen(text));
            return 0;
        }
        if (v < 0)
            return OE_LENGTH;
        *len = c_size(in.c_type) ? c_size(in.c_type) : v;
        return 0;
    }
    if (!in.buf) {
        *is_null = true;
        return 0;
    }
    *len = c_size(in.c_type) ? c_size(in.c_type) : static_cast<SQLLEN>(std::strlen(text));
    return 0;
}

// A value in a host buffer: type and bytes.
struct host_val_t {
    int type = 0;
    std::string bytes;
    int size() const { return static_cast<int>(bytes.size()); }
};

template <class T> void put(host_val_t *v, int type, T value) {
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
    case SQL_C_LONG: case SQL_C_SLONG: put(v, HOST_INTEGER, load<std::int32_t>(buf)); return 0;
    case SQL_C_ULONG: {
        int64_pair_t pair;
        pair.from_int64(load<std::uint32_t>(buf));
        char host[8];
        pair.to_host(host);
        v->type = HOST_BIGINT;
        v->bytes.assign(host, sizeof host);
        return 0;
    }
    case SQL_C_SHORT: case SQL_C_SSHORT: put(v, HOST_SMALLINT, load<std::int16_t>(buf)); return 0;
    case SQL_C_USHORT: put(v, HOST_INTEGER, std::int32_t{load<std::uint16_t>(buf)}); return 0;
    case SQL_C_TINYINT: case SQL_C_STINYINT: put(v, HOST_TINYINT, load<std::int8_t>(buf)); return 0;
    case SQL_C_UTINYINT: put(v, HOST_SMALLINT, std::int16_t{load<std::uint8_t>(buf)}); return 0;
    case SQL_C_FLOAT: put(v, HOST_REAL, load<float>(buf)); return 0;
    case SQL_C_DOUBLE: put(v, HOST_FLOAT, load<double>(buf)); return 0;
    case SQL_C_BIT: put(v, HOST_BIT, load<std::uint8_t>(buf)); return 0;
    case SQL_C_BINARY: {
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
        put(v, HOST_TIME, time_rec_t{static_cast<std::uint8_t>(t.hour), static_cast<std::uint8_t>(t.minute),
                                     static_cast<std::uint8_t>(t.second), 0, 0});
        return 0;
    }
    case SQL_C_TIMESTAMP: {
        auto s = load<TIMESTAMP_STRUCT>(buf);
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

// ---- values on their way out ----

// The rest of a text from the read offset: whole with a terminator when it is shorter than the
// buffer (0), else buf_len - 1 characters and a terminator (-2).
int put_text_piece(const char *text, SQLLEN text_len, const ctype_out_t &out, SQLLEN *len_out,
                   SQLLEN *next) {
    SQLLEN from = out.offset < text_len ? out.offset : text_len;
    SQLLEN rest = text_len - from;
    *len_out = rest;
    if (out.buf && rest < out.buf_len) {
        std::memcpy(out.buf, text + from, static_cast<std::size_t>(rest));
        static_cast<char *>(out.buf)[rest] = 0;
        *next = text_len;
        return 0;
    }
    *next = from;
    if (!out.buf || out.buf_len <= 0)
        return OE_TRUNCATED;
    SQLLEN n = out.buf_len - 1;
    std::memcpy(out.buf, text + from, static_cast<std::size_t>(n));
    static_cast<char *>(out.buf)[n] = 0;
    *next = from + n;
    return OE_TRUNCATED;
}

// A whole text, or -53 when the buffer cannot hold it with its terminator.
int put_text_whole(const char *text, const ctype_out_t &out, SQLLEN *len_out) {
    auto n = static_cast<SQLLEN>(std::strlen(text));
    if (!out.buf || n >= out.buf_len)
        return OE_RANGE;
    std::memcpy(out.buf, text, static_cast<std::size_t>(n) + 1);
    *len_out = n;
    return 0;
}

// The host value's own bytes into a C BINARY buffer that must hold them all.
int put_bytes(const void *data, int n, const ctype_out_t &out, SQLLEN *len_out) {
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
    case SQL_C_LONG: case SQL_C_SLONG: host = HOST_INTEGER; break;
    case SQL_C_SHORT: case SQL_C_SSHORT: host = HOST_SMALLINT; break;
    case SQL_C_TINYINT: case SQL_C_STINYINT: host = HOST_TINYINT; break;
    case SQL_C_FLOAT: host = HOST_REAL; break;
    case SQL_C_DOUBLE: host = HOST_FLOAT; break;
    case SQL_C_BIT: host = HOST_BIT; break;
    case SQL_C_ULONG: case SQL_C_USHORT: case SQL_C_UTINYINT: {
        char wide[8];
        if (int st = host_convert(src_type, src_size, src, nullptr, HOST_BIGINT, sizeof wide, wide))
            return driver_status(st);
        int64_pair_t pair;
        pair.from_host(wide);
        std::int64_t v = pair.to_int64();
        std::int64_t max = c == SQL_C_ULONG ? 0xFFFFFFFFLL : c == SQL_C_USHORT ? 0xFFFF : 0xFF;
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
    char out[8];
    if (int st = host_convert(src_type, src_size, src, nullptr, host, size, out))
        return driver_status(st);
    std::memcpy(buf, out, static_cast<std::size_t>(size));
    *len_out = size;
    return 0;
}

void put_date(const date_rec_t &d, void *buf) {
    store(buf, DATE_STRUCT{d.year, d.month, d.day});
}

void put_time(const time_rec_t &t, void *buf) {
    store(buf, TIME_STRUCT{t.hour, t.minute, t.second});
}

// The fraction of an ODBC timestamp counts billionths of a second.
void put_timestamp(const date_rec_t &d, const time_rec_t &t, void *buf) {
    store(buf, TIMESTAMP_STRUCT{d.year, d.month, d.day, t.hour, t.minute, t.second,
                                static_cast<SQLUINTEGER>(t.msec) * 1000000u});
}

// Bytes of a host binary record's value, bounded by the entry.
int binary_count(const void *data, int length) {
    if (length < 4)
        return 0;
    auto n = load<std::int32_t>(data);
    return n < 0 ? 0 : n > length - 4 ? length - 4 : n;
}

// Bytes from the read offset into a C BINARY buffer: all that remain when they fit (0), else
// the buffer full (-2).
int put_binary_piece(const unsigned char *bytes, SQLLEN count, const ctype_out_t &out,
                     SQLLEN *len_out, SQLLEN *next) {
    SQLLEN from = out.offset < count ? out.offset : count;
    SQLLEN rest = count - from;
    *len_out = rest;
    if (rest <= out.buf_len && (out.buf || rest == 0)) {
        if (rest)
            std::memcpy(out.buf, bytes + from, static_cast<std::size_t>(rest));
        *next = count;
        return 0;
    }
    *next = from;
    if (!out.buf || out.buf_len <= 0)
        return OE_TRUNCATED;
    std::memcpy(out.buf, bytes + from, static_cast<std::size_t>(out.buf_len));
    *next = from + out.buf_len;
    return OE_TRUNCATED;
}

// Bytes from the read offset as hexadecimal text, two characters a byte, with a terminator.
int put_hex_piece(const unsigned char *bytes, SQLLEN count, const ctype_out_t &out,
                  SQLLEN *len_out, SQLLEN *next) {
    static const char hex[] = "0123456789ABCDEF";
    SQLLEN from = out.offset < count ? out.offset : count;
    SQLLEN rest = count - from;
    *len_out = 2 * rest;
    *next = from;
    if (!out.buf || out.buf_len <= 0)
        return rest ? OE_TRUNCATED : 0;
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

// ---- the converters ----

// CHAR, VARCHAR and LONG VARCHAR: host text.
class char_conv_t : public ctype_conv_t {
  public:
    explicit char_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }

    int check_param(const ctype_in_t &in, ctype_check_t *out) const override {
        int c = effective_c(in.c_type, sql_);
        SQLLEN len = 0;
        if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
            return st;
        out->host_type = HOST_TEXT;
        out->convert = c != SQL_C_CHAR;
        SQLLEN text = 0;
        switch (c) {
        case SQL_C_CHAR: text = len; break;
        case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: text = 11; break;
        case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: text = 6; break;
        case SQL_C_FLOAT: text = 13; break;
        case SQL_C_DOUBLE: text = 22; break;
        case SQL_C_DATE: text = 10; break;
        case SQL_C_TIME: text = 8; break;
        case SQL_C_TIMESTAMP: text = 30; break;
        case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: text = 4; break;
        case SQL_C_BIT: text = 1; break;
        case SQL_C_BINARY: text = 2 * len; break;
        default: return ST_INCONSISTENT;
        }
        if (text > TEXT_MAX)
            return OE_TRUNCATED;
        out->length = static_cast<int>(text) + 1;
        return 0;
    }

    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override {
        int c = effective_c(in.c_type, sql_);
        SQLLEN len = 0;
        if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
            return st;
        if (*is_null)
            return 0;
        std::string piece;
        if (c == SQL_C_CHAR) {
            piece.assign(static_cast<const char *>(in.buf),
                         strnlen(static_cast<const char *>(in.buf), static_cast<std::size_t>(len)));
        } else {
            host_val_t v;
            if (int st = c_as_host(c, in.buf, len, &v))
                return st;
            char text[2 * HOST_BINARY_MAX + 2];
            if (int st = host_convert(v.type, v.size(), v.bytes.data(), nullptr, HOST_TEXT,
                                      sizeof text, text))
                return driver_status(st);
            piece = text;
        }
        std::size_t end = static_cast<std::size_t>(offset) + piece.size();
        if (offset < 0 || end > TEXT_MAX || end + 1 > static_cast<std::size_t>(capacity))
            return OE_TRUNCATED;
        std::memcpy(static_cast<char *>(target) + offset, piece.data(), piece.size());
        static_cast<char *>(target)[end] = 0;
        *total = static_cast<int>(end);
        return 0;
    }

    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out,
                  SQLLEN *next) const override {
        if (in.indicator < 0)
            return *len_out = SQL_NULL_DATA, 0;
        const char *text = static_cast<const char *>(in.data);
        auto text_len = static_cast<SQLLEN>(strnlen(text, static_cast<std::size_t>(in.length > 0 ? in.length : 0)));
        int c = effective_c(out.c_type, SQL_CHAR);
        *next = out.offset;
        if (c == SQL_C_CHAR)
            return put_text_piece(text, text_len, out, len_out, next);
        std::string t(text, static_cast<std::size_t>(text_len));
        if (c == SQL_C_BIT) {
            rtrim(t.data());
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
            tstamp_rec_t s{};
            int st = c == SQL_C_DATE   ? host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_DATE, sizeof s.date, &s.date)
                     : c == SQL_C_TIME ? host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_TIME, sizeof s.time, &s.time)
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
            if (int st = host_convert(HOST_TEXT, src_size, t.c_str(), nullptr, HOST_BINARY,
                                      sizeof record, record))
                return driver_status(st);
            return put_binary_piece(record + 4, binary_count(record, sizeof record), out, len_out, next);
        }
        return ST_INCONSISTENT;
    }

  private:
    int sql_;
};

// The exact and approximate numbers, BIGINT, TINYINT and BIT.
class number_conv_t : public ctype_conv_t {
  public:
    number_conv_t(int sql, int host, int size) : sql_(sql), host_(host), size_(size) {}
    int sql_type() const override { return sql_; }

    int check_param(const ctype_in_t &in, ctype_check_t *out) const override {
        int c = effective_c(in.c_type, sql_);
        if (is_datetime_c(c))
            return OE_RESTRICTED;
        bool narrow = sql_ == SQL_SMALLINT || sql_ == SQL_BIT;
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

    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override {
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

    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out,
                  SQLLEN *next) const override {
        *next = out.offset;
        if (in.indicator < 0)
            return *len_out = SQL_NULL_DATA, 0;
        int c = effective_c(out.c_type, sql_);
        if (is_datetime_c(c))
            return OE_RESTRICTED;
        if (c == SQL_C_CHAR) {
            char text[64];
            if (int st = host_convert(in.host_type, in.length, in.data, nullptr, HOST_TEXT, sizeof text, text))
                return driver_status(st);
            return put_text_whole(text, out, len_out);
        }
        if (c == SQL_C_BINARY)
            return put_bytes(in.data, value_bytes(in.host_type), out, len_out);
        return put_number(in.host_type, in.length, in.data, c, out.buf, len_out);
    }

  private:
    bool is_native(int c) const {
        switch (sql_) {
        case SQL_INTEGER: return c == SQL_C_LONG || c == SQL_C_SLONG || c == SQL_C_ULONG;
        case SQL_SMALLINT: return c == SQL_C_SHORT || c == SQL_C_SSHORT;
        case SQL_REAL: return c == SQL_C_FLOAT;
        case SQL_FLOAT: case SQL_DOUBLE: return c == SQL_C_DOUBLE;
        case SQL_TINYINT: return c == SQL_C_TINYINT || c == SQL_C_STINYINT || c == SQL_C_UTINYINT;
        case SQL_BIT: return c == SQL_C_BIT;
        default: return false;
        }
    }

    // Bytes of a host value of a numeric type.
    static int value_bytes(int host) {
        switch (host) {
        case HOST_INTEGER: case HOST_REAL: return 4;
        case HOST_SMALLINT: return 2;
        case HOST_TINYINT: case HOST_BIT: return 1;
        case HOST_FLOAT: case HOST_BIGINT: return 8;
        default: return 20; // numeric and money
        }
    }

    int sql_, host_, size_;
};

// DATE, TIME and TIMESTAMP.
class datetime_conv_t : public ctype_conv_t {
  public:
    explicit datetime_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }

    int check_param(const ctype_in_t &in, ctype_check_t *out) const override {
        int c = effective_c(in.c_type, sql_);
        if (is_numeric_c(c) || (sql_ == SQL_DATE && c == SQL_C_TIME) || (sql_ == SQL_TIME && c == SQL_C_DATE))
            return OE_RESTRICTED;
        if (c != SQL_C_CHAR && c != SQL_C_BINARY && !is_datetime_c(c))
            return ST_INCONSISTENT;
        SQLLEN len = 0;
        if (int st = input_length({c, in.buf, in.len_ptr}, &len, &out->is_null))
            return st;
        out->host_type = host();
        out->length = record_size();
        out->convert = true;
        return 0;
    }

    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override {
        int c = effective_c(in.c_type, sql_);
        SQLLEN len = 0;
        if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
            return st;
        if (*is_null)
            return 0;
        if (offset > 0)
            return OE_RANGE;
        if (capacity < record_size())
            return OE_RANGE;
        *total = record_size();
        if (c == SQL_C_BINARY) { // the host record's own bytes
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

    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out,
                  SQLLEN *next) const override {
        *next = out.offset;
        if (in.indicator < 0)
            return *len_out = SQL_NULL_DATA, 0;
        if (in.length < record_size())
            return ST_INCONSISTENT;
        int c = effective_c(out.c_type, sql_);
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

  private:
    int host() const { return sql_ == SQL_DATE ? HOST_DATE : sql_ == SQL_TIME ? HOST_TIME : HOST_TIMESTAMP; }
    int record_size() const {
        return sql_ == SQL_DATE ? sizeof(date_rec_t) : sql_ == SQL_TIME ? sizeof(time_rec_t) : sizeof(tstamp_rec_t);
    }

    static int picture_text(int host, const void *rec, int size, const char *picture,
                            const ctype_out_t &out, SQLLEN *len_out) {
        char text[40];
        if (int st = host_convert(host, size, rec, picture, HOST_TEXT, sizeof text, text))
            return driver_status(st);
        return put_text_whole(text, out, len_out);
    }

    static int date_to_c(const date_rec_t &d, int c, const ctype_out_t &out, SQLLEN *len_out) {
        switch (c) {
        case SQL_C_CHAR:
            if (out.buf_len < 11)
                return OE_RANGE;
            return picture_text(HOST_DATE, &d, sizeof d, "yyyy-mm-dd", out, len_out);
        case SQL_C_DATE: put_date(d, out.buf); return *len_out = sizeof(DATE_STRUCT), 0;
        case SQL_C_TIMESTAMP: put_timestamp(d, time_rec_t{}, out.buf); return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
        default: return OE_RESTRICTED;
        }
    }

    static int time_to_c(const time_rec_t &t, int c, const ctype_out_t &out, SQLLEN *len_out) {
        switch (c) {
        case SQL_C_CHAR:
            if (out.buf_len < 9)
                return OE_RANGE;
            return picture_text(HOST_TIME, &t, sizeof t, "hh24:mi:ss", out, len_out);
        case SQL_C_TIME: put_time(t, out.buf); return *len_out = sizeof(TIME_STRUCT), 0;
        case SQL_C_TIMESTAMP: {
            time_rec_t whole = t;
            whole.msec = 0;
            put_timestamp(date_rec_t{1994, 8, 13}, whole, out.buf);
            return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
        }
        default: return OE_RESTRICTED;
        }
    }

    static int timestamp_to_c(const tstamp_rec_t &s, int c, const ctype_out_t &out, SQLLEN *len_out) {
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
            if (n < out.buf_len) {
                std::memcpy(out.buf, text, static_cast<std::size_t>(n) + 1);
                return 0;
            }
            std::memcpy(out.buf, text, TIMESTAMP_TEXT_MIN);
            static_cast<char *>(out.buf)[TIMESTAMP_TEXT_MIN] = 0;
            return OE_TRUNCATED;
        }
        case SQL_C_DATE: put_date(s.date, out.buf); *len_out = sizeof(DATE_STRUCT); return OE_TRUNCATED;
        case SQL_C_TIME: put_time(s.time, out.buf); *len_out = sizeof(TIME_STRUCT); return OE_TRUNCATED;
        case SQL_C_TIMESTAMP: put_timestamp(s.date, s.time, out.buf); return *len_out = sizeof(TIMESTAMP_STRUCT), 0;
        default: return OE_RESTRICTED;
        }
    }

    int sql_;
};

// BINARY, VARBINARY (host binary records) and LONG VARBINARY.
class binary_conv_t : public ctype_conv_t {
  public:
    explicit binary_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }

    int check_param(const ctype_in_t &in, ctype_check_t *out) const override {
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
        out->length = is_long ? static_cast<int>(c == SQL_C_CHAR ? (len + 1) / 2 : len) : BINARY_ENTRY;
        out->convert = c != SQL_C_BINARY;
        return 0;
    }

    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override {
        int c = effective_c(in.c_type, sql_);
        SQLLEN len = 0;
        if (int st = input_length({c, in.buf, in.len_ptr}, &len, is_null))
            return st;
        if (*is_null)
            return 0;
        bool is_long = sql_ == SQL_LONGVARBINARY;
        int head = is_long ? 0 : 4;
        if (c == SQL_C_CHAR) {
            if (offset > 0)
                return OE_RANGE;
            std::string text(static_cast<const char *>(in.buf), static_cast<std::size_t>(len));
            unsigned char record[BINARY_ENTRY];
            if (int st = host_convert(HOST_TEXT, static_cast<int>(text.size()) + 1, text.c_str(),
                                      nullptr, HOST_BINARY, sizeof record, record))
                return driver_status(st);
            int n = binary_count(record, sizeof record);
            if (head + n > capacity)
                return OE_TRUNCATED;
            std::memcpy(static_cast<char *>(target) + head, record + 4, static_cast<std::size_t>(n));
            if (!is_long)
                store(target, static_cast<std::int32_t>(n));
            *total = n;
            return 0;
        }
        SQLLEN end = offset + len;
        if (offset < 0 || head + end > capacity || (!is_long && end > HOST_BINARY_MAX))
            return OE_TRUNCATED;
        std::memcpy(static_cast<char *>(target) + head + offset, in.buf, static_cast<std::size_t>(len));
        if (!is_long)
            store(target, static_cast<std::int32_t>(end));
        *total = static_cast<int>(end);
        return 0;
    }

    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out,
                  SQLLEN *next) const override {
        *next = out.offset;
        if (in.indicator < 0)
            return *len_out = SQL_NULL_DATA, 0;
        int c = effective_c(out.c_type, sql_);
        bool record = in.host_type != HOST_LVARBINARY;
        const auto *bytes = static_cast<const unsigned char *>(in.data) + (record ? 4 : 0);
        SQLLEN count = record ? binary_count(in.data, in.length) : in.length;
        if (c == SQL_C_BINARY)
            return put_binary_piece(bytes, count, out, len_out, next);
        if (c == SQL_C_CHAR)
            return put_hex_piece(bytes, count, out, len_out, next);
        return OE_RESTRICTED;
    }

  private:
    int sql_;
};

// ---- the registry ----

constexpr int REGISTRY_TYPES[] = {SQL_CHAR, SQL_VARCHAR, SQL_DECIMAL, SQL_NUMERIC, SQL_SMALLINT,
                                  SQL_INTEGER, SQL_REAL, SQL_FLOAT, SQL_DOUBLE, SQL_DATE,
                                  SQL_TIME, SQL_TIMESTAMP, SQL_LONGVARCHAR, SQL_BIT, SQL_TINYINT,
                                  SQL_BIGINT, SQL_BINARY, SQL_VARBINARY, SQL_LONGVARBINARY};
constexpr int REGISTRY_SIZE = sizeof REGISTRY_TYPES / sizeof REGISTRY_TYPES[0];

ctype_conv_t *registry[REGISTRY_SIZE];
bool registry_made = false;

ctype_conv_t *make_conv(int sql) {
    switch (sql) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_LONGVARCHAR: return new char_conv_t(sql);
    case SQL_DECIMAL: case SQL_NUMERIC: return new number_conv_t(sql, HOST_NUMERIC, 20);
    case SQL_SMALLINT: return new number_conv_t(sql, HOST_SMALLINT, 2);
    case SQL_INTEGER: return new number_conv_t(sql, HOST_INTEGER, 4);
    case SQL_REAL: return new number_conv_t(sql, HOST_REAL, 4);
    case SQL_FLOAT: case SQL_DOUBLE: return new number_conv_t(sql, HOST_FLOAT, 8);
    case SQL_BIT: return new number_conv_t(sql, HOST_BIT, 1);
    case SQL_TINYINT: return new number_conv_t(sql, HOST_TINYINT, 1);
    case SQL_BIGINT: return new number_conv_t(sql, HOST_BIGINT, 8);
    case SQL_DATE: case SQL_TIME: case SQL_TIMESTAMP: return new datetime_conv_t(sql);
    default: return new binary_conv_t(sql);
    }
}

int make_registry() {
    for (int i = 0; i < REGISTRY_SIZE; ++i) {
        registry[i] = make_conv(REGISTRY_TYPES[i]);
        if (!registry[i]) {
            ctype_registry_clear();
            return ST_NOMEM;
        }
    }
    registry_made = true;
    return 0;
}

} // namespace

int ctype_conv_lookup(int sql_type, const ctype_conv_t **conv) {
    if (!registry_made)
        if (int st = make_registry())
            return st;
    for (ctype_conv_t *c : registry)
        if (c->sql_type() == sql_type)
            return *conv = c, 0;
    return ST_INCONSISTENT;
}

void ctype_registry_clear() {
    for (ctype_conv_t *&c : registry) {
        delete c;
        c = nullptr;
    }
    registry_made = false;
}

// ---- type mapping and attributes ----

int ctype_sql_of_host(int host_type, int *sql_type) {
    switch (host_type) {
    case HOST_TEXT: *sql_type = SQL_CHAR; return 0;
    case HOST_NUMERIC: case HOST_MONEY: *sql_type = SQL_NUMERIC; return 0;
    case HOST_SMALLINT: *sql_type = SQL_SMALLINT; return 0;
    case HOST_INTEGER: *sql_type = SQL_INTEGER; return 0;
    case HOST_REAL: *sql_type = SQL_REAL; return 0;
    case HOST_FLOAT: *sql_type = SQL_FLOAT; return 0;
    case HOST_DATE: *sql_type = SQL_DATE; return 0;
    case HOST_TIME: *sql_type = SQL_TIME; return 0;
    case HOST_TIMESTAMP: *sql_type = SQL_TIMESTAMP; return 0;
    case HOST_TINYINT: *sql_type = SQL_TINYINT; return 0;
    case HOST_BINARY: *sql_type = SQL_BINARY; return 0;
    case HOST_BIT: *sql_type = SQL_BIT; return 0;
    case HOST_LVARCHAR: *sql_type = SQL_LONGVARCHAR; return 0;
    case HOST_LVARBINARY: *sql_type = SQL_LONGVARBINARY; return 0;
    case HOST_BIGINT: *sql_type = SQL_BIGINT; return 0;
    default: return ST_INCONSISTENT;
    }
}

int ctype_host_of_sql(int sql_type, int *host_type) {
    switch (sql_type) {
    case SQL_CHAR: case SQL_VARCHAR: *host_type = HOST_TEXT; return 0;
    case SQL_NUMERIC: case SQL_DECIMAL: *host_type = HOST_NUMERIC; return 0;
    case SQL_INTEGER: *host_type = HOST_INTEGER; return 0;
    case SQL_SMALLINT: *host_type = HOST_SMALLINT; return 0;
    case SQL_FLOAT: case SQL_DOUBLE: *host_type = HOST_FLOAT; return 0;
    case SQL_REAL: *host_type = HOST_REAL; return 0;
    case SQL_DATE: *host_type = HOST_DATE; return 0;
    case SQL_TIME: *host_type = HOST_TIME; return 0;
    case SQL_TIMESTAMP: *host_type = HOST_TIMESTAMP; return 0;
    case SQL_BIT: *host_type = HOST_BIT; return 0;
    case SQL_TINYINT: *host_type = HOST_TINYINT; return 0;
    case SQL_BIGINT: *host_type = HOST_BIGINT; return 0;
    case SQL_LONGVARBINARY: *host_type = HOST_LVARBINARY; return 0;
    case SQL_VARBINARY: case SQL_BINARY: *host_type = HOST_BINARY; return 0;
    case SQL_LONGVARCHAR: *host_type = HOST_LVARCHAR; return 0;
    default: return ST_INCONSISTENT;
    }
}

const char *ctype_type_name(int sql_type) {
    switch (sql_type) {
    case SQL_CHAR: return "CHAR";
    case SQL_NUMERIC: case SQL_DECIMAL: return "NUMERIC";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT: case SQL_DOUBLE: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_DATE: return "DATE";
    case SQL_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_BIT: return "BIT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIGINT: return "BIGINT";
    case SQL_LONGVARBINARY: return "LVARBINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_BINARY: return "BINARY";
    case SQL_LONGVARCHAR: return "LVARCHAR";
    default: return "    ";
    }
}

int ctype_col_def(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR: return entry_len - 1;
    case SQL_NUMERIC: case SQL_DECIMAL: return 32;
    case SQL_INTEGER: case SQL_DATE: return 10;
    case SQL_SMALLINT: return 5;
    case SQL_FLOAT: case SQL_DOUBLE: return 15;
    case SQL_REAL: return 7;
    case SQL_TIME: return 8;
    case SQL_TIMESTAMP: return 23;
    default: return 0;
    }
}

int ctype_col_scale(int sql_type) {
    return sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL ? 4 : sql_type == SQL_TIMESTAMP ? 3 : 0;
}

int ctype_col_length(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_BINARY: case SQL_VARBINARY: return entry_len;
    case SQL_NUMERIC: case SQL_DECIMAL: return 34;
    case SQL_INTEGER: case SQL_REAL: return 4;
    case SQL_SMALLINT: return 2;
    case SQL_FLOAT: case SQL_DOUBLE: return 8;
    case SQL_DATE: case SQL_TIME: return 6;
    case SQL_TIMESTAMP: return 16;
    case SQL_BIT: case SQL_TINYINT: return 1;
    case SQL_BIGINT: return 20;
    default: return 900; // the long types
    }
}

int ctype_col_precision(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR: case SQL_VARCHAR: case SQL_BINARY: case SQL_VARBINARY: return entry_len;
    case SQL_NUMERIC: case SQL_DECIMAL: return 32;
    case SQL_INTEGER: case SQL_DATE: return 10;
    case SQL_SMALLINT: return 5;
    case SQL_FLOAT: case SQL_DOUBLE: return 15;
    case SQL_REAL: return 7;
    case SQL_TIME: return 8;
    case SQL_TIMESTAMP: return 23;
    case SQL_BIT: return 1;
    case SQL_TINYINT: return 3;
    case SQL_BIGINT: return 20;
    default: return 900;
    }
}

int ctype_display_size(int host_type, int entry_len) {
    switch (host_type) {
    case HOST_TEXT: return entry_len;
    case HOST_NUMERIC: case HOST_MONEY: return entry_len + 2;
    case HOST_SMALLINT: return 6;
    case HOST_INTEGER: return 11;
    case HOST_REAL: return 13;
    case HOST_FLOAT: return 22;
    case HOST_DATE: return 10;
    case HOST_TIME: return 8;
    case HOST_TIMESTAMP: return 30;
    case HOST_TINYINT: return 4;
    case HOST_BINARY: return 2 * entry_len;
    case HOST_BIT: return 1;
    case HOST_LVARCHAR: return 900;
    case HOST_LVARBINARY: return 1800;
    case HOST_BIGINT: return 20;
    default: return ST_INCONSISTENT;
    }
}

int ctype_check_c(int c_type) {
    return c_type == SQL_C_CHAR || c_type == SQL_C_BINARY || c_type == SQL_C_DEFAULT ||
                   is_numeric_c(c_type) || is_datetime_c(c_type)
               ? 0
               : OE_C_TYPE;
}

int ctype_check_pair(int c_type, int sql_type) {
    if (sql_type < SQL_BIT || sql_type > SQL_VARCHAR || sql_type == 0)
        return ST_INCONSISTENT;
    if (ctype_check_c(c_type) != 0)
        return ST_INCONSISTENT;
    if (is_char_sql(sql_type))
        return 0;
    bool general = c_type == SQL_C_CHAR || c_type == SQL_C_DEFAULT || c_type == SQL_C_BINARY;
    switch (sql_type) {
    case SQL_DATE: return general || c_type == SQL_C_DATE || c_type == SQL_C_TIMESTAMP ? 0 : OE_RESTRICTED;
    case SQL_TIME: return general || c_type == SQL_C_TIME || c_type == SQL_C_TIMESTAMP ? 0 : OE_RESTRICTED;
    case SQL_TIMESTAMP: return general || is_datetime_c(c_type) ? 0 : OE_RESTRICTED;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return general ? 0 : OE_RESTRICTED;
    default: return is_datetime_c(c_type) ? OE_RESTRICTED : 0;
    }
}

int ctype_check_precision(int sql_type, SQLULEN precision) {
    return sql_type == SQL_TIMESTAMP && (precision < 16 || precision > 23) ? OE_PRECISION : 0;
}

int ctype_check_scale(int sql_type, int scale) {
    if (sql_type == SQL_TIMESTAMP && (scale < 0 || scale > 3))
        return OE_SCALE;
    if (sql_type == SQL_BIT && scale != 0)
        return OE_SCALE;
    return 0;
}
