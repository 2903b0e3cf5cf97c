// Timings of the number values through the value dispatchers: compare, add and host
// conversion (to text and back) of INTEGER, FLOAT and NUMERIC values (ns per operation; no
// assertions).
#include "engine/runtime/packdec.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

// Times single operations on INTEGER, FLOAT and NUMERIC values by running four shared loops over
// different operands. Each bm_ function builds its values and passes them to compare, add, to_text
// or from_text, which take data_t references so that one loop serves every type;
// bm_integer_to_integer has a loop of its own. NUMERIC operands start as text, which number()
// converts to a packdec_t. All of this setup happens before the loop starts and stays out of the
// timing.
packdec_t number(const char *text) {
    packdec_t n{};
    // The length counts the terminating zero: "12345.5" is passed as 8 bytes.
    host_convert(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, " ", HOST_NUMERIC, sizeof n, &n);
    return n;
}

// Callers pass temporaries, which live until this call returns and so outlast the loop.
void compare(benchmark::State &state, const data_t &a, const data_t &b) {
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}

void add(benchmark::State &state, const data_t &a, const data_t &b, data_t &result) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data_arith(AR_ADD, b, &result));
        // Makes the compiler treat the stored result as read, so the write cannot be dropped from
        // the loop.
        benchmark::ClobberMemory();
    }
}

void to_text(benchmark::State &state, const data_t &v) {
    char text[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data_to_host(text, HOST_TEXT, sizeof text));
        benchmark::ClobberMemory();
    }
}

void from_text(benchmark::State &state, data_t &v, const char *text) {
    // Measured once outside the loop, terminating zero included: "-123456789" gives 11.
    int len = static_cast<int>(std::strlen(text)) + 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.host_to_data(text, HOST_TEXT, len));
        benchmark::ClobberMemory();
    }
}

void bm_integer_compare(benchmark::State &s) { compare(s, integer_t(123456, 0), integer_t(-98765, 0)); }
void bm_integer_add(benchmark::State &s) {
    integer_t r(0);
    add(s, integer_t(123456, 0), integer_t(-98765, 0), r);
}
void bm_integer_to_text(benchmark::State &s) { to_text(s, integer_t(-123456789, 0)); }
void bm_integer_from_text(benchmark::State &s) {
    integer_t v(0);
    from_text(s, v, "-123456789");
}
void bm_integer_to_integer(benchmark::State &s) {
    integer_t v(-123456789, 0);
    std::int32_t out;
    for (auto _ : s) {
        benchmark::DoNotOptimize(v.data_to_host(&out, HOST_INTEGER, sizeof out));
        benchmark::ClobberMemory();
    }
}

void bm_float_compare(benchmark::State &s) { compare(s, dbl_t(1234.5678, 0), dbl_t(-0.001, 0)); }
void bm_float_add(benchmark::State &s) {
    dbl_t r(0);
    add(s, dbl_t(1234.5678, 0), dbl_t(-0.001, 0), r);
}
void bm_float_to_text(benchmark::State &s) { to_text(s, dbl_t(-1234.5678901234, 0)); }
void bm_float_from_text(benchmark::State &s) {
    dbl_t v(0);
    from_text(s, v, "-1234.5678901234");
}

void bm_numeric_compare(benchmark::State &s) {
    compare(s, number_t(number("12345678901234.56789"), 0), number_t(number("-987.654321"), 0));
}
// The operands have 5 and 6 decimals, and the exact sum, 12345678900246.913569, has 20 digits,
// more than a double can hold.
void bm_numeric_add(benchmark::State &s) {
    number_t r(0, 0, 0);
    add(s, number_t(number("12345678901234.56789"), 0), number_t(number("-987.654321"), 0), r);
}
void bm_numeric_to_text(benchmark::State &s) { to_text(s, number_t(number("-12345.6789012"), 0)); }
void bm_numeric_from_text(benchmark::State &s) {
    number_t v(0, 0, 0);
    from_text(s, v, "-12345.6789012");
}

// Mixed operands go through the other value's get operation.
void bm_integer_compare_numeric(benchmark::State &s) {
    // The whole parts are equal, so only the fraction .5 decides the order.
    compare(s, integer_t(12345, 0), number_t(number("12345.5"), 0));
}
// The FLOAT result can hold the sum 12345.5 exactly.
void bm_integer_add_float(benchmark::State &s) {
    dbl_t r(0);
    add(s, integer_t(12345, 0), dbl_t(0.5, 0), r);
}

} // namespace

// Only functions registered here are run, so a new bm_ function needs its own line.
BENCHMARK(bm_integer_compare);
BENCHMARK(bm_integer_add);
BENCHMARK(bm_integer_to_text);
BENCHMARK(bm_integer_from_text);
BENCHMARK(bm_integer_to_integer);
BENCHMARK(bm_float_compare);
BENCHMARK(bm_float_add);
BENCHMARK(bm_float_to_text);
BENCHMARK(bm_float_from_text);
BENCHMARK(bm_numeric_compare);
BENCHMARK(bm_numeric_add);
BENCHMARK(bm_numeric_to_text);
BENCHMARK(bm_numeric_from_text);
BENCHMARK(bm_integer_compare_numeric);
BENCHMARK(bm_integer_add_float);
