// Test support: values of every class made from plain C++ values.
#include "engine/runtime/values/tests/value_makers.h"

#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/values/factory.h"

#include <cstring>

value_ptr I(std::int32_t v) { return value_ptr(data_new<integer_t>(1, v)); }
value_ptr S(std::int16_t v) { return value_ptr(data_new<smallint_t>(1, v)); }
value_ptr TI(std::int8_t v) { return value_ptr(data_new<tiny_t>(1, v)); }
value_ptr R(float v) { return value_ptr(data_new<real_t>(1, v)); }
value_ptr F(double v) { return value_ptr(data_new<dbl_t>(1, v)); }

value_ptr BI(std::int64_t v) {
    auto *b = data_new<bigint_t>(1);
    int64_pair_t p;
    p.from_int64(v);
    unsigned char host[8];
    p.to_host(host);
    b->set_bigint(host, sizeof host);
    return value_ptr(b);
}

value_ptr N(const char *text, int precision, int scale) {
    packdec_t n = num(text);
    return value_ptr(data_new<number_t>(1, n, static_cast<std::int16_t>(precision), static_cast<std::int16_t>(scale)));
}

value_ptr M(const char *text, int precision) {
    auto *m = data_new<money_t>(1, static_cast<std::int16_t>(precision), std::int16_t{2});
    m->set_char(text, static_cast<int>(std::strlen(text)) + 1);
    return value_ptr(m);
}

value_ptr V(const char *text) { return value_ptr(data_new<char_t>(1, text)); }
value_ptr C(const char *text) { return value_ptr(data_new<fchar_t>(1, text)); }

value_ptr BIT(int v) {
    auto *b = data_new<bit_t>(1);
    unsigned char byte = static_cast<unsigned char>(v);
    b->set_bit(&byte, 1);
    return value_ptr(b);
}

value_ptr D(int year, int month, int day) {
    date_rec_t d{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month), static_cast<std::uint8_t>(day)};
    auto *v = data_new<date_t>(1);
    v->set_date(&d, sizeof d);
    return value_ptr(v);
}

value_ptr TM(int hour, int minute, int second) {
    time_rec_t t{static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute), static_cast<std::uint8_t>(second),
                 0, 0};
    auto *v = data_new<tim_t>(1);
    v->set_time(&t, sizeof t);
    return value_ptr(v);
}

value_ptr null_of(dtype_id type) { return make_result(type); }

// Character and binary results have room for 128; NUMERIC and MONEY declare no precision.
value_ptr make_result(dtype_id type) {
    bool sized = type == DT_VARCHAR || type == DT_CHAR || type == DT_VARBINARY || type == DT_BINARY;
    value_ptr v(data_get_obj(type, sized ? 128 * 256 : 0, 1));
    v->set_null();
    return v;
}

std::string text_of(const data_t &value) {
    if (value.is_null())
        return "NULL";
    char text[128];
    if (value.get_char(text, sizeof text) != ST_OK)
        return "<error>";
    return text;
}

packdec_t num(const char *text) {
    packdec_t n{};
    host_convert(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, " ", HOST_NUMERIC, sizeof n, &n);
    return n;
}

std::string num_text(const packdec_t &n) {
    char text[128];
    host_convert(HOST_NUMERIC, sizeof n, &n, " ", HOST_TEXT, sizeof text, text);
    return text;
}

host_buf_t::host_buf_t(int host, const char *literal) {
    if (host == HOST_TEXT) {
        size = static_cast<int>(std::strlen(literal)) + 1;
        std::memcpy(bytes, literal, static_cast<std::size_t>(size));
        return;
    }
    size = host == HOST_NUMERIC || host == HOST_MONEY  ? 20
           : host == HOST_BIGINT || host == HOST_FLOAT ? 8
           : host == HOST_INTEGER || host == HOST_REAL ? 4
           : host == HOST_SMALLINT                     ? 2
                                                       : 1;
    host_convert(HOST_TEXT, static_cast<int>(std::strlen(literal)) + 1, literal, " ", host, size, bytes);
}

std::string host_text(int host, const void *buf) {
    char text[128] = "";
    switch (host) {
    case HOST_TEXT: return static_cast<const char *>(buf);
    case HOST_NUMERIC:
    case HOST_MONEY: {
        packdec_t n;
        std::memcpy(&n, buf, sizeof n);
        return num_text(n);
    }
    default:
        if (host_convert(host, 8, buf, " ", HOST_TEXT, sizeof text, text) != ST_OK)
            return "<error>";
        return text;
    }
}

arith_out_t run_arith(const data_t &left, int op, const data_t &right) {
    dtype_id type = left.data_result_type(op, right.type());
    value_ptr result = make_result(type == DT_NONE ? DT_INTEGER : type);
    result->host_to_data("99", HOST_TEXT, 3);
    status_t st = left.data_arith(op, right, result.get());
    return {st, type, text_of(*result)};
}
