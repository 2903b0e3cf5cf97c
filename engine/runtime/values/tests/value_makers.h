// Test support: values of every class made from plain C++ values, and their texts.
//
//   I, S, TI, BI, R, F, N, M   values of the number classes (made with operator new)
//   V, C, BIT, D, TM           VARCHAR, CHAR, BIT, DATE and TIME values
//   null_of        a NULL value of a type
//   make_result    a NULL result value of a type, as a caller of data_arith makes it (through
//                  data_get_obj)
//   text_of        a value's text through its get_char ("NULL" for a NULL value)
//   num, num_text  a packed decimal from its text and back
//   host_buf_t     a host buffer of a host type made from a literal by host_convert
//   host_text      the contents of a host buffer as text
//   run_arith      data_arith into a result of the type data_result_type gives
#pragma once

#include "engine/runtime/datetime.h"
#include "engine/runtime/packdec.h"
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/bit.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"

#include <memory>
#include <string>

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
