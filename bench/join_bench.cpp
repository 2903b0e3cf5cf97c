// A two-table equi-join through unixODBC with bound columns: 20,000 pipes, each naming one of
// 10,000 nozzles, joined on the nozzle's object id, from libZorODBC.so over a document of the
// two classes and from the SQLite ODBC driver over an SQLite copy, in one run under one driver
// manager (odbc_pair.h). The main prints the times and their ratios after the runs.
//
//   bm_join_zorodbc          the join from our driver as the optimizer plans it (the nozzles read
//                            through a dynamic index on their object id)
//   bm_join_zorodbc_nested   the same join written so that no predicate can key it: the nested
//                            loop over both tables
//   bm_join_sqlite           the same join from the SQLite ODBC driver
#include "odbc_pair.h"
#include "pipes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int PIPES = 20000, NOZZLES = 10000;
constexpr pipes_t JOIN{PIPES, NOZZLES, 1};
// The same rows; a comparison of a difference with 0 keys no join.
constexpr const char *NESTED = "select p.tag, n.mark from pipe p, nozzle n where p.fromnozzle - n.oid = 0";

odbc_pair_t &sources() {
    static odbc_pair_t s(R"({ "classes": [ )" + pipes_t::classes() + R"( ], "objects": [ )" + JOIN.objects() + " ] }",
                         [](sqlite3 *db) { return JOIN.fill(db); });
    return s;
}

std::map<std::string, double> seconds; // per benchmark function, the time of one join

void bm_join(benchmark::State &state, SQLHDBC dbc, const char *query) {
    if (!dbc) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        if (pipes_joined(dbc, query) != PIPES) {
            state.SkipWithError("the join did not deliver a row per pipe");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * PIPES);
}

class ratio_reporter_t : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &r : runs)
            if (!r.error_occurred && r.iterations > 0)
                seconds[r.run_name.function_name] = r.GetAdjustedRealTime() / 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
};

void bm_join_zorodbc(benchmark::State &state) { bm_join(state, sources().ours, PIPES_JOIN); }
void bm_join_zorodbc_nested(benchmark::State &state) { bm_join(state, sources().ours, NESTED); }
void bm_join_sqlite(benchmark::State &state) { bm_join(state, sources().sqlite, PIPES_JOIN); }

} // namespace

BENCHMARK(bm_join_zorodbc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bm_join_zorodbc_nested)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(bm_join_sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    ratio_reporter_t reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = seconds.find("bm_join_zorodbc"), nested = seconds.find("bm_join_zorodbc_nested"),
               theirs = seconds.find("bm_join_sqlite");
    if (ours != seconds.end() && theirs != seconds.end() && theirs->second > 0)
        std::printf("join of %d by %d rows: ZorODBC %.6f s, SQLite ODBC %.6f s, ratio %.1f\n", PIPES, NOZZLES,
                    ours->second, theirs->second, ours->second / theirs->second);
    if (ours != seconds.end() && nested != seconds.end() && ours->second > 0)
        std::printf("nested loop %.3f s, %.0f times the planned join\n", nested->second, nested->second / ours->second);
    benchmark::Shutdown();
    return 0;
}
