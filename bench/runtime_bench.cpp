// Timings of the engine runtime's number and calendar kernels (ns per call; no assertions).
#include "engine/runtime/datetime.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/packdec.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

// The length passed on includes the terminating zero: "-987.6543210987654321" has 21 characters
// and goes in as 22.
packdec_t number(const char *text) {
    packdec_t n{};
    num_from_host(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, &n);
    return n;
}

void bm_num_add(benchmark::State &state) {
    // The operands have opposite signs and 14 against 16 decimals, so the sum must line up the
    // decimal points and subtract magnitudes. They are converted before the loop to keep parsing
    // out of the timing.
    packdec_t a = number("12345678901234.56789012345678"), b = number("-987.6543210987654321");
    packdec_t r;
    for (auto _ : state) {
        num_add(&a, &b, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(bm_num_add);

void bm_num_mul(benchmark::State &state) {
    // Operands of 28 and 19 significant digits, whose exact product needs 47, 30 of them decimals.
    packdec_t a = number("12345678901234.56789012345678"), b = number("-987.6543210987654321");
    packdec_t r;
    for (auto _ : state) {
        num_mul(&a, &b, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(bm_num_mul);

void bm_num_div(benchmark::State &state) {
    // The divisor is not zero, so a real quotient is computed, about -12.5 billion.
    packdec_t a = number("12345678901234.56789012345678"), b = number("-987.6543210987654321");
    packdec_t r;
    for (auto _ : state) {
        num_div(&a, &b, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(bm_num_div);

void bm_text_to_numeric(benchmark::State &state) {
    const char text[] = "-12345.6789012";
    packdec_t r;
    for (auto _ : state) {
        // sizeof text is 15, the 14 characters and the terminator, the same convention as in
        // number().
        host_convert(HOST_TEXT, sizeof text, text, " ", HOST_NUMERIC, sizeof r, &r);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(bm_text_to_numeric);

void bm_numeric_to_text(benchmark::State &state) {
    packdec_t n = number("-12345.6789012");
    char text[40];
    for (auto _ : state) {
        host_convert(HOST_NUMERIC, sizeof n, &n, " ", HOST_TEXT, sizeof text, text);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(bm_numeric_to_text);

// Dates spread over the whole range, both calendars included.
std::vector<date_rec_t> sample_dates() {
    std::vector<date_rec_t> dates;
    // A step of 7919 days is nearly 22 years, so successive dates differ in year and usually in
    // month and day. The last sample can fall short of DAYNUM_MAX by up to 7918 days.
    for (int n = DAYNUM_MIN; n <= DAYNUM_MAX; n += 7919) {
        date_rec_t d;
        date_from_daynum(n, &d);
        dates.push_back(d);
    }
    return dates;
}

void bm_date_to_daynum(benchmark::State &state) {
    // The dates are built before the loop, so that only the conversion back to a day number is
    // timed, with little more than an index step.
    std::vector<date_rec_t> dates = sample_dates();
    std::size_t i = 0;
    int n = 0;
    for (auto _ : state) {
        date_to_daynum(&dates[i], &n);
        benchmark::DoNotOptimize(n);
        // Wraps by comparison rather than by a remainder, which would add a division to each timed
        // pass.
        i = i + 1 == dates.size() ? 0 : i + 1;
    }
}
BENCHMARK(bm_date_to_daynum);

void bm_date_from_daynum(benchmark::State &state) {
    int n = DAYNUM_MIN;
    date_rec_t d;
    for (auto _ : state) {
        date_from_daynum(n, &d);
        benchmark::DoNotOptimize(d);
        // Walks the same day numbers as sample_dates() without a table, and returns to DAYNUM_MIN
        // before a step would pass DAYNUM_MAX, so each n stays in range.
        n = n + 7919 > DAYNUM_MAX ? DAYNUM_MIN : n + 7919;
    }
}
BENCHMARK(bm_date_from_daynum);

} // namespace
