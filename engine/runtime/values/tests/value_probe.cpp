#include "engine/runtime/values/tests/value_probe.h"

#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"

#include <cstring>

host_value_t::host_value_t(dtype_id type, int host, const void *buf, int size, int mode)
    : data_t(type, mode), host_(host), size_(size) {
    if (buf) {
        std::memcpy(buf_, buf, static_cast<std::size_t>(size));
        clear_null();
    }
}

status_t host_value_t::get(int host, void *buf, int len) const {
    return host_convert(host_, size_, buf_, " ", host, len, buf);
}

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
    return value_ptr(data_new<number_t>(1, n, static_cast<std::int16_t>(precision),
                                        static_cast<std::int16_t>(scale)));
}

value_ptr M(const char *text, int precision) {
    auto *m = data_new<money_t>(1, static_cast<std::int16_t>(precision), std::int16_t{2});
    m->set_char(text, static_cast<int>(std::strlen(text)) + 1);
    return value_ptr(m);
}

namespace {
value_ptr text_value(dtype_id type, const char *text) {
    return value_ptr(new host_value_t(type, HOST_TEXT, text,
                                      static_cast<int>(std::strlen(text)) + 1, 1));
}
} // namespace

value_ptr V(const char *text) { return text_value(DT_VARCHAR, text); }
value_ptr C(const char *text) { return text_value(DT_CHAR, text); }

value_ptr BIT(int v) {
    unsigned char b = static_cast<unsigned char>(v);
    return value_ptr(new host_value_t(DT_BIT, HOST_BIT, &b, 1, 1));
}

value_ptr D(int year, int month, int day) {
    date_rec_t d{static_cast<std::int16_t>(year), static_cast<std::uint8_t>(month),
                 static_cast<std::uint8_t>(day)};
    return value_ptr(new host_value_t(DT_DATE, HOST_DATE, &d, sizeof d, 1));
}

value_ptr TM(int hour, int minute, int second) {
    time_rec_t t{static_cast<std::uint8_t>(hour), static_cast<std::uint8_t>(minute),
                 static_cast<std::uint8_t>(second), 0, 0};
    return value_ptr(new host_value_t(DT_TIME, HOST_TIME, &t, sizeof t, 1));
}

value_ptr null_of(dtype_id type) {
    value_ptr v = make_result(type);
    v->set_null();
    return v;
}

value_ptr make_result(dtype_id type) {
    data_t *v;
    switch (type) {
    case DT_TINYINT: v = data_new<tiny_t>(1); break;
    case DT_SMALLINT: v = data_new<smallint_t>(1); break;
    case DT_INTEGER: v = data_new<integer_t>(1); break;
    case DT_BIGINT: v = data_new<bigint_t>(1); break;
    case DT_REAL: v = data_new<real_t>(1); break;
    case DT_FLOAT: v = data_new<dbl_t>(1); break;
    case DT_NUMERIC: v = data_new<number_t>(1, std::int16_t{0}, std::int16_t{0}); break;
    case DT_MONEY: v = data_new<money_t>(1, std::int16_t{0}, std::int16_t{2}); break;
    default: v = new host_value_t(type, HOST_TEXT, nullptr, 0, 1); break;
    }
    return value_ptr(v);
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
    host_convert(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, " ", HOST_NUMERIC,
                 sizeof n, &n);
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
    size = host == HOST_NUMERIC || host == HOST_MONEY ? 20 : host == HOST_BIGINT || host == HOST_FLOAT ? 8
           : host == HOST_INTEGER || host == HOST_REAL ? 4 : host == HOST_SMALLINT ? 2 : 1;
    host_convert(HOST_TEXT, static_cast<int>(std::strlen(literal)) + 1, literal, " ", host, size,
                 bytes);
}

std::string host_text(int host, const void *buf) {
    char text[128] = "";
    switch (host) {
    case HOST_TEXT: return static_cast<const char *>(buf);
    case HOST_NUMERIC: case HOST_MONEY: {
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
