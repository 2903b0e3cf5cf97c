// Timings of the VARCHAR value's comparison, LIKE, concatenation and host conversions (ns per
// operation; no assertions).
#include "engine/runtime/values/char.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// Two VARCHAR values: equal, different at the end, equal but for trailing blanks.
void bm_varchar_compare(benchmark::State &state) {
    static const char *const pairs[][2] = {
        {"Pipe P-1042 main header", "Pipe P-1042 main header"},
        {"Pipe P-1042 main header", "Pipe P-1042 main headex"},
        {"Pipe P-1042", "Pipe P-1042      "},
    };
    const auto &p = pairs[state.range(0)];
    char_t a(p[0], 0), b(p[1], 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(bm_varchar_compare)->Arg(0)->Arg(1)->Arg(2);

// A CHAR operand goes through its text in a work buffer.
void bm_varchar_compare_char(benchmark::State &state) {
    char_t a("Pipe P-1042", 0);
    fchar_t b(20, 0);
    b.set_char("Pipe P-1042", 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(a.compare(b));
}
BENCHMARK(bm_varchar_compare_char);

void bm_varchar_like(benchmark::State &state) {
    char_t text("Pipe P-1042 main header", 0), pattern("%P-10_2%head%", 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(text.match(pattern, nullptr));
}
BENCHMARK(bm_varchar_like);

// Concatenation (the add of two texts) through the arithmetic dispatcher into a VARCHAR(40).
void bm_varchar_add(benchmark::State &state) {
    char_t a("Pipe P-1042", 0), b(" main header", 0), result(40, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a.data_arith(AR_ADD, b, &result));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_varchar_add);

// VARCHAR text out to host buffers.
void bm_varchar_to_host(benchmark::State &state) {
    int host = static_cast<int>(state.range(0));
    char_t v(host == HOST_TEXT ? "Pipe P-1042 main header" : host == HOST_FLOAT ? "12345.678" : "123456", 0);
    alignas(8) std::uint8_t buf[64];
    for (auto _ : state) {
        benchmark::DoNotOptimize(v.data_to_host(buf, host, sizeof buf));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(bm_varchar_to_host)->Arg(HOST_TEXT)->Arg(HOST_INTEGER)->Arg(HOST_FLOAT)->Arg(HOST_NUMERIC);

// Host buffers into a VARCHAR(40).
void bm_varchar_from_host(benchmark::State &state) {
    int host = static_cast<int>(state.range(0));
    char_t v(40, 0);
    std::int32_t integer = 123456;
    double floating = 12345.678;
    const char *text = "Pipe P-1042 main header";
    const void *buf = host == HOST_TEXT      ? static_cast<const void *>(text)
                      : host == HOST_INTEGER ? static_cast<const void *>(&integer)
                                             : static_cast<const void *>(&floating);
    int len = host == HOST_TEXT ? 24 : host == HOST_INTEGER ? 4 : 8;
    for (auto _ : state)
        benchmark::DoNotOptimize(v.host_to_data(buf, host, len));
}
BENCHMARK(bm_varchar_from_host)->Arg(HOST_TEXT)->Arg(HOST_INTEGER)->Arg(HOST_FLOAT);

} // namespace
