// Fetching a document table of 100,000 rows through unixODBC (libodbc) with bound columns, rows
// per second: from libZorODBC.so over the generated document of the executor's tests, and from
// the SQLite ODBC driver over an SQLite copy of the same objects, in one run under one driver
// manager (odbc_pair.h).
//
//   bm_fetch_zorodbc   select of the six columns of Item from our driver
//   bm_fetch_sqlite    the same select from the SQLite ODBC driver
#include "odbc_pair.h"

#include "engine/exec/tests/items.h"

#include <benchmark/benchmark.h>

namespace {

constexpr const char *QUERY = "select num, grp, cat, val, qty, label from item";

// The SQLite copy: one table of the Item members, NULL where the object has no value.
bool write_items(sqlite3 *db, const std::vector<item_t> &items) {
    if (sqlite3_exec(db, "CREATE TABLE item (num INTEGER, grp INTEGER, cat TEXT, val REAL, qty INTEGER, label TEXT)",
                     nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO item VALUES (?, ?, ?, ?, ?, ?)", -1, &st, nullptr);
    for (const item_t &it : items) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, it.num);
        it.grp ? sqlite3_bind_int(st, 2, *it.grp) : sqlite3_bind_null(st, 2);
        it.cat ? sqlite3_bind_text(st, 3, it.cat->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 3);
        it.val ? sqlite3_bind_double(st, 4, *it.val) : sqlite3_bind_null(st, 4);
        it.qty ? sqlite3_bind_int(st, 5, *it.qty) : sqlite3_bind_null(st, 5);
        it.label ? sqlite3_bind_text(st, 6, it.label->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 6);
        sqlite3_step(st);
    }
    sqlite3_finalize(st);
    return true;
}

odbc_pair_t &sources() {
    static const std::vector<item_t> items = generated_items();
    static odbc_pair_t s(document_of(items), [](sqlite3 *db) { return write_items(db, items); });
    return s;
}

// One run of the query with every column bound; the rows fetched, or -1 after a failure.
long fetch_all(SQLHDBC dbc) {
    SQLINTEGER num = 0, grp = 0, qty = 0;
    SQLDOUBLE val = 0;
    SQLCHAR cat[33], label[33];
    SQLLEN ind[6];
    return odbc_pair_t::run(
        dbc, QUERY,
        [&](SQLHSTMT st) {
            SQLBindCol(st, 1, SQL_C_LONG, &num, 0, &ind[0]);
            SQLBindCol(st, 2, SQL_C_LONG, &grp, 0, &ind[1]);
            SQLBindCol(st, 3, SQL_C_CHAR, cat, sizeof cat, &ind[2]);
            SQLBindCol(st, 4, SQL_C_DOUBLE, &val, 0, &ind[3]);
            SQLBindCol(st, 5, SQL_C_LONG, &qty, 0, &ind[4]);
            SQLBindCol(st, 6, SQL_C_CHAR, label, sizeof label, &ind[5]);
        },
        [&] { benchmark::DoNotOptimize(num + grp + qty + val); });
}

void bm_fetch(benchmark::State &state, SQLHDBC dbc) {
    if (!dbc) {
        state.SkipWithError("no connection");
        return;
    }
    for (auto _ : state) {
        if (fetch_all(dbc) != OBJECTS) {
            state.SkipWithError("the fetch did not deliver every row");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * OBJECTS);
}

void bm_fetch_zorodbc(benchmark::State &state) { bm_fetch(state, sources().ours); }
void bm_fetch_sqlite(benchmark::State &state) { bm_fetch(state, sources().sqlite); }

} // namespace

BENCHMARK(bm_fetch_zorodbc)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(bm_fetch_sqlite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
