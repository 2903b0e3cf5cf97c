// Timing of the SQL front end: the parse of a 10-table join with 30 predicates, from text to
// statement object, on a fresh engine heap each time (microseconds per statement). Names
// resolve over the parser tests' small catalog.
#include "engine/front/grammar/psr_lex.h"
#include "engine/front/psr.h"
#include "engine/runtime/heap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// t0 .. t9 over table t (a integer, b integer, c varchar(10)): 9 join predicates and 21 more.
std::string join_text() {
    char buf[128];
    std::string sql = "select t0.a, t1.b, t9.c from t t0";
    for (int i = 1; i < 10; ++i) {
        std::snprintf(buf, sizeof buf, ", t t%d", i);
        sql += buf;
    }
    sql += " where ";
    int n = 0;
    auto add = [&](const char *pred) {
        if (n++)
            sql += " and ";
        sql += pred;
    };
    for (int i = 0; i < 9; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.a = t%d.a", i, i + 1), buf));
    for (int i = 0; i < 10; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.b > %d", i, i * 10), buf));
    for (int i = 0; i < 7; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.c like 'x%d%%'", i, i), buf));
    for (int i = 0; i < 4; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.b between 1 and %d", i, 100 + i), buf));
    return sql;
}

void bm_parse_join10(benchmark::State &state) {
    hm_set_split(false);
    psr_init();
    const std::string sql = join_text();
    for (auto _ : state) {
        hm_hdl_t heap(1);
        hm_hdl_t *prev = hm_set_hdl(&heap);
        psr_reset_strgtab();
        SQLCA ca;
        sqlca_init(&ca);
        std::int16_t n = 0;
        sql_cmd_t *stmt = psr_parse("u1", sql.c_str(), &n, &ca);
        if (!stmt)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(stmt);
        hm_set_hdl(prev);
    }
    state.SetLabel(std::to_string(sql.size()) + " characters");
}
BENCHMARK(bm_parse_join10)->Unit(benchmark::kMicrosecond);

} // namespace
