// The converters of the SQL types and what their inbound (ctype_in.cpp) and outbound
// (ctype_out.cpp) conversions share; the registry and the type tables are in ctype.cpp.
//
//   is_numeric_c, is_datetime_c, c_size, default_c, effective_c   facts of the C types
//   driver_status     the host conversion's codes as the driver's own
//   binary_count      the bytes of a host binary record's value
//   char_conv_t, number_conv_t, datetime_conv_t, binary_conv_t   the converters
#pragma once

#include "engine/runtime/datetime.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/status.h"
#include "odbc/api/ctype.h"
#include "odbc/api/sqlstate.h"

#include <cstdint>
#include <cstring>

namespace ctype_detail {

constexpr int TEXT_MAX = 900;                     // characters of a text parameter, all pieces together
constexpr int BINARY_ENTRY = 4 + HOST_BINARY_MAX; // a binary host record: count word and bytes
constexpr int TIMESTAMP_TEXT_MIN = 19;            // "YYYY-MM-DD HH:MI:SS"

template <class T>
T load(const void *p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class T>
void store(void *p, T v) {
    std::memcpy(p, &v, sizeof v);
}

inline bool is_numeric_c(int c) {
    switch (c) {
    case SQL_C_LONG:
    case SQL_C_SHORT:
    case SQL_C_FLOAT:
    case SQL_C_DOUBLE:
    case SQL_C_TINYINT:
    case SQL_C_BIT:
    case SQL_C_SSHORT:
    case SQL_C_SLONG:
    case SQL_C_USHORT:
    case SQL_C_ULONG:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT: return true;
    default: return false;
    }
}

inline bool is_datetime_c(int c) { return c == SQL_C_DATE || c == SQL_C_TIME || c == SQL_C_TIMESTAMP; }

// Bytes of a fixed-size C type; 0 for CHAR and BINARY.
inline int c_size(int c) {
    switch (c) {
    case SQL_C_LONG:
    case SQL_C_SLONG:
    case SQL_C_ULONG:
    case SQL_C_FLOAT: return 4;
    case SQL_C_SHORT:
    case SQL_C_SSHORT:
    case SQL_C_USHORT: return 2;
    case SQL_C_DOUBLE: return 8;
    case SQL_C_TINYINT:
    case SQL_C_STINYINT:
    case SQL_C_UTINYINT:
    case SQL_C_BIT: return 1;
    case SQL_C_DATE: return sizeof(DATE_STRUCT);
    case SQL_C_TIME: return sizeof(TIME_STRUCT);
    case SQL_C_TIMESTAMP: return sizeof(TIMESTAMP_STRUCT);
    default: return 0;
    }
}

// The C type that SQL_C_DEFAULT stands for with a SQL type.
inline int default_c(int sql) {
    switch (sql) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
    case SQL_BIGINT: return SQL_C_CHAR;
    case SQL_INTEGER: return SQL_C_LONG;
    case SQL_SMALLINT: return SQL_C_SHORT;
    case SQL_REAL: return SQL_C_FLOAT;
    case SQL_FLOAT:
    case SQL_DOUBLE: return SQL_C_DOUBLE;
    case SQL_TINYINT: return SQL_C_TINYINT;
    case SQL_BIT: return SQL_C_BIT;
    case SQL_DATE: return SQL_C_DATE;
    case SQL_TIME: return SQL_C_TIME;
    case SQL_TIMESTAMP: return SQL_C_TIMESTAMP;
    default: return SQL_C_BINARY;
    }
}

inline int effective_c(int c, int sql) { return c == SQL_C_DEFAULT ? default_c(sql) : c; }

// The host conversion's codes as the driver's own.
inline int driver_status(int st) {
    if (st == ST_OK)
        return 0;
    if (st == ST_OVERFLOW || st == ST_TEXT_RANGE)
        return OE_RANGE;
    if (st == ST_TEXT_CUT)
        return OE_TRUNCATED;
    return ST_INCONSISTENT;
}

// Bytes of a host binary record's value, bounded by the entry.
inline int binary_count(const void *data, int length) {
    if (length < 4)
        return 0;
    auto n = load<std::int32_t>(data);
    return n < 0 ? 0 : n > length - 4 ? length - 4 : n;
}

// CHAR, VARCHAR and LONG VARCHAR: host text.
class char_conv_t : public ctype_conv_t {
  public:
    explicit char_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }
    int check_param(const ctype_in_t &in, ctype_check_t *out) const override;
    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override;
    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const override;

  private:
    int sql_;
};

// The exact and approximate numbers, BIGINT, TINYINT and BIT.
class number_conv_t : public ctype_conv_t {
  public:
    number_conv_t(int sql, int host, int size) : sql_(sql), host_(host), size_(size) {}
    int sql_type() const override { return sql_; }
    int check_param(const ctype_in_t &in, ctype_check_t *out) const override;
    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override;
    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const override;

  private:
    bool is_native(int c) const;
    bool fits_description(const ctype_host_t &in) const;

    // Bytes of a host value of a numeric type.
    static int value_bytes(int host);

    int sql_, host_, size_;
};

// DATE, TIME and TIMESTAMP.
class datetime_conv_t : public ctype_conv_t {
  public:
    explicit datetime_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }
    int check_param(const ctype_in_t &in, ctype_check_t *out) const override;
    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override;
    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const override;

  private:
    int host() const { return sql_ == SQL_DATE ? HOST_DATE : sql_ == SQL_TIME ? HOST_TIME : HOST_TIMESTAMP; }
    int record_size() const {
        return sql_ == SQL_DATE ? sizeof(date_rec_t) : sql_ == SQL_TIME ? sizeof(time_rec_t) : sizeof(tstamp_rec_t);
    }
    static int picture_text(int host, const void *rec, int size, const char *picture, const ctype_out_t &out,
                            SQLLEN *len_out);
    static int date_to_c(const date_rec_t &d, int c, const ctype_out_t &out, SQLLEN *len_out);
    static int time_to_c(const time_rec_t &t, int c, const ctype_out_t &out, SQLLEN *len_out);
    static int timestamp_to_c(const tstamp_rec_t &s, int c, const ctype_out_t &out, SQLLEN *len_out);

    int sql_;
};

// BINARY, VARBINARY (host binary records) and LONG VARBINARY.
class binary_conv_t : public ctype_conv_t {
  public:
    explicit binary_conv_t(int sql) : sql_(sql) {}
    int sql_type() const override { return sql_; }
    int check_param(const ctype_in_t &in, ctype_check_t *out) const override;
    int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                  bool *is_null) const override;
    int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out, SQLLEN *next) const override;

  private:
    int sql_;
};

} // namespace ctype_detail
