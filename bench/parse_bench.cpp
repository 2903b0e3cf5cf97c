// Timing of the SQL front end: the parse of a 10-table join with 30 predicates, and of a CREATE
// TABLE of 50 columns with constraints, from text to statement object, on a fresh engine heap
// each time (microseconds per statement). The tables are the catalog table systables under ten
// aliases, which the dictionary resolves from its built-in descriptors; the new table is named
// like a catalog table of the system schema, whose definition asks no catalog (the benchmark
// runs without one).
#include "engine/dict/ddm.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"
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

// 50 columns of every kind of type, defaults, NOT NULL, a primary key, two unique keys, check
// clauses and a foreign key to the table's own key.
std::string create_text() {
    static const char *const types[] = {"integer", "varchar(20)", "numeric(10, 2)", "date",
                                        "char(8)", "smallint",    "float",          "timestamp"};
    char buf[160];
    std::string sql = "create table systest (c1 integer not null primary key";
    for (int i = 2; i <= 50; ++i) {
        const char *type = types[i % 8];
        std::snprintf(buf, sizeof buf, ", c%d %s", i, type);
        sql += buf;
        const bool number = i % 8 == 0 || i % 8 == 2 || i % 8 == 5 || i % 8 == 6;
        if (i % 5 == 0)
            sql += " not null";
        if (i % 3 == 0 && number)
            sql += " default 7";
        if (i % 8 == 1)
            sql += (std::snprintf(buf, sizeof buf, " check (c%d <> 'x')", i), buf);
    }
    sql += ", unique (c5, c10), constraint u2 unique (c15), foreign key (c40, c10) references "
           "systest (c5, c10), check (c2 > 0 or c6 between 1 and 9))";
    return sql;
}

// Parses a text on a fresh heap per iteration.
void parse_loop(benchmark::State &state, const std::string &sql) {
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

void start() {
    hm_set_split(false);
    psr_init();
    status_t st;
    ddm_mgrinit(st);
}

void bm_parse_join10(benchmark::State &state) {
    start();
    parse_loop(state, join_text());
}
BENCHMARK(bm_parse_join10)->Unit(benchmark::kMicrosecond);

void bm_parse_create50(benchmark::State &state) {
    start();
    parse_loop(state, create_text());
}
BENCHMARK(bm_parse_create50)->Unit(benchmark::kMicrosecond);

} // namespace
