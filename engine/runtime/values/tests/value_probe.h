// Test support for the number value classes.
//
//   host_value_t   a value of any type (a VARCHAR, a DATE, ...) that holds one host buffer and
//                  answers every get operation through host_convert; it stands for the classes
//                  of the other value types
//   I, S, TI, BI, R, F, N, M   values of the number classes (made with operator new)
//   V, C, BIT, D, TM           host values of the types VARCHAR, CHAR, BIT, DATE, TIME
//   null_of        a NULL value of a type
//   make_result    a NULL result value of a type, as a caller of data_arith makes it
//   text_of        a value's text through its get_char ("NULL" for a NULL value)
//   num, num_text  a packed decimal from its text and back
//   host_buf_t     a host buffer of a host type made from a literal by host_convert
//   host_text      the contents of a host buffer as text
//   run_arith      data_arith into a result of the type data_result_type gives
//
// Includes float.h: no <cmath> in the files that include this one.
#pragma once

#include "engine/runtime/datetime.h"
#include "engine/runtime/packdec.h"
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"

#include <memory>
#include <string>

class host_value_t : public data_t {
  public:
    // A NULL value when buf is null.
    host_value_t(dtype_id type, int host, const void *buf, int size, int mode);

    status_t get_char(void *buf, int len) const override { return get(HOST_TEXT, buf, len); }
    status_t get_numeric(void *buf, int len) const override { return get(HOST_NUMERIC, buf, len); }
    status_t get_tinyint(void *buf, int len) const override { return get(HOST_TINYINT, buf, len); }
    status_t get_smallint(void *buf, int len) const override { return get(HOST_SMALLINT, buf, len); }
    status_t get_integer(void *buf, int len) const override { return get(HOST_INTEGER, buf, len); }
    status_t get_real(void *buf, int len) const override { return get(HOST_REAL, buf, len); }
    status_t get_double(void *buf, int len) const override { return get(HOST_FLOAT, buf, len); }
    status_t get_date(void *buf, int len) const override { return get(HOST_DATE, buf, len); }
    status_t get_time(void *buf, int len) const override { return get(HOST_TIME, buf, len); }
    status_t get_bit(void *buf, int len) const override { return get(HOST_BIT, buf, len); }
    status_t get_bigint(void *buf, int len) const override { return get(HOST_BIGINT, buf, len); }

    void print() const override {}
    std::int16_t precision() const override { return 0; }
    std::int16_t scale() const override { return 0; }

  private:
    status_t get(int host, void *buf, int len) const;

    int host_;
    int size_;
    unsigned char buf_[1024] = {};
};

using value_ptr = std::unique_ptr<data_t>;

value_ptr I(std::int32_t v);
value_ptr S(std::int16_t v);
value_ptr TI(std::int8_t v);
value_ptr BI(std::int64_t v);
value_ptr R(float v);
value_ptr F(double v);
value_ptr N(const char *text, int precision = 0, int scale = 0);
value_ptr M(const char *text, int precision = 0);
value_ptr V(const char *text);
value_ptr C(const char *text);
value_ptr BIT(int v);
value_ptr D(int year, int month, int day);
value_ptr TM(int hour, int minute, int second);
value_ptr null_of(dtype_id type);
value_ptr make_result(dtype_id type);

std::string text_of(const data_t &value);

struct host_buf_t {
    host_buf_t(int host, const char *literal);
    unsigned char bytes[64] = {};
    int size = 0;
};
std::string host_text(int host, const void *buf);

// The outcome of left op right: the status, the result's type and its text (or "NULL"). The
// result starts as the number 99 where its type can hold it, so "99" means untouched.
struct arith_out_t {
    status_t status;
    dtype_id type;
    std::string text;
};
arith_out_t run_arith(const data_t &left, int op, const data_t &right);
packdec_t num(const char *text);
std::string num_text(const packdec_t &n);
