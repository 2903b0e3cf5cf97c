// Timing of the SQL front end: the parse of a 10-table join with 30 predicates, from text to
// statement object, on a fresh engine heap each time (microseconds per statement). The tables
// are the catalog table systables under ten aliases, which the dictionary resolves from its
// built-in descriptors.
#include "engine/dict/ddm.h"
#include "engine/front/grammar/psr_lex.h"
#include "engine/front/psr.h"
#include "engine/runtime/heap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

// t0 .. t9 over systables: 9 join predicates and 21 more.
std::string join_text() {
    char buf[128];
    std::string sql = "select t0.id, t1.tbl, t9.owner from systables t0";
    for (int i = 1; i < 10; ++i) {
        std::snprintf(buf, sizeof buf, ", systables t%d", i);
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
        add((std::snprintf(buf, sizeof buf, "t%d.id = t%d.id", i, i + 1), buf));
    for (int i = 0; i < 10; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.tblpctfree > %d", i, i * 10), buf));
    for (int i = 0; i < 7; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.tbl like 'x%d%%'", i, i), buf));
    for (int i = 0; i < 4; ++i)
        add((std::snprintf(buf, sizeof buf, "t%d.segid between 1 and %d", i, 100 + i), buf));
    return sql;
}

void bm_parse_join10(benchmark::State &state) {
    hm_set_split(false);
    psr_init();
    status_t st;
    ddm_mgrinit(st);
    const std::string sql = join_text();
    for (auto _ : state) {
        hm_hdl_t heap(1);
        hm_hdl_t *prev = hm_set_hdl(&heap);
        psr_reset_strgtab();
        SQLCA ca;
        sqlca_init(&ca);
        std::int16_t n = 0;
        sql_cmd_t *stmt = psr_parse("davavo", sql.c_str(), &n, &ca);
        if (!stmt)
            state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(stmt);
        hm_set_hdl(prev);
    }
    state.SetLabel(std::to_string(sql.size()) + " characters");
}
BENCHMARK(bm_parse_join10)->Unit(benchmark::kMicrosecond);

} // namespace
