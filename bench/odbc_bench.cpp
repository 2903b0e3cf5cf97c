// Fetching a document table of 100,000 rows through unixODBC (libodbc) with bound columns, rows
// per second: from libZorODBC.so over the generated document of the executor's tests, and from
// the SQLite ODBC driver over an SQLite copy of the same objects, in one run under one driver
// manager. Both drivers are registered in a private configuration in a scratch directory.
//
//   bm_fetch_zorodbc   select of the six columns of Item from our driver
//   bm_fetch_sqlite    the same select from the SQLite ODBC driver
#include "engine/exec/tests/items.h"

#include <benchmark/benchmark.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char *QUERY = "select num, grp, cat, val, qty, label from item";

void write_file(const fs::path &path, const std::string &text) { std::ofstream(path) << text; }

// The SQLite copy: one table of the Item members, NULL where the object has no value.
bool write_sqlite(const fs::path &path, const std::vector<item_t> &items) {
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "CREATE TABLE item (num INTEGER, grp INTEGER, cat TEXT, val REAL, qty INTEGER, label TEXT);"
                     "BEGIN", nullptr, nullptr, nullptr);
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
    bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The scratch directory with the document, the SQLite file and the private configuration; one
// environment and a connection to each data source, made once for every run.
struct sources_t {
    sources_t() {
        char pattern[] = "/tmp/zor-odbc-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return;
        dir = pattern;
        const std::vector<item_t> items = generated_items();
        write_file(dir / "items.vtd", document_of(items));
        if (!write_sqlite(dir / "items.db", items))
            return;
        write_file(dir / "odbcinst.ini", "[ZorODBC]\nDriver = " ZOR_DRIVER_PATH "\n"
                                         "[SQLite3]\nDriver = " ZOR_SQLITE_DRIVER_PATH "\n");
        write_file(dir / "odbc.ini", "[items]\nDriver = ZorODBC\nHost = localhost\nDatabase = items\nUser ID = davavo\n"
                                     "[items_sqlite]\nDriver = SQLite3\nDatabase = " + (dir / "items.db").string() + "\n");
        setenv("ODBCSYSINI", dir.c_str(), 1);
        setenv("ODBCINI", (dir / "odbc.ini").c_str(), 1);
        setenv("VTD_ACTIVE_DOCUMENT", (dir / "items.vtd").c_str(), 1);
        setenv("QREROOT", ZOR_QREROOT, 1);
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        ours = connect("items");
        sqlite = connect("items_sqlite");
    }
    ~sources_t() {
        for (SQLHDBC dbc : {ours, sqlite})
            if (dbc) {
                SQLDisconnect(dbc);
                SQLFreeHandle(SQL_HANDLE_DBC, dbc);
            }
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
        if (!dir.empty())
            fs::remove_all(dir);
    }
    SQLHDBC connect(const char *dsn) {
        SQLHDBC dbc = nullptr;
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLCHAR *name = reinterpret_cast<SQLCHAR *>(const_cast<char *>(dsn));
        if (SQL_SUCCEEDED(SQLConnect(dbc, name, SQL_NTS, nullptr, 0, nullptr, 0)))
            return dbc;
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        return nullptr;
    }

    fs::path dir;
    SQLHENV env = nullptr;
    SQLHDBC ours = nullptr, sqlite = nullptr;
};

sources_t &sources() {
    static sources_t s;
    return s;
}

// One run of the query with every column bound; the rows fetched, or -1 after a failure.
long fetch_all(SQLHDBC dbc) {
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return -1;
    SQLINTEGER num = 0, grp = 0, qty = 0;
    SQLDOUBLE val = 0;
    SQLCHAR cat[33], label[33];
    SQLLEN ind[6];
    long rows = -1;
    if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(QUERY)), SQL_NTS))) {
        SQLBindCol(st, 1, SQL_C_LONG, &num, 0, &ind[0]);
        SQLBindCol(st, 2, SQL_C_LONG, &grp, 0, &ind[1]);
        SQLBindCol(st, 3, SQL_C_CHAR, cat, sizeof cat, &ind[2]);
        SQLBindCol(st, 4, SQL_C_DOUBLE, &val, 0, &ind[3]);
        SQLBindCol(st, 5, SQL_C_LONG, &qty, 0, &ind[4]);
        SQLBindCol(st, 6, SQL_C_CHAR, label, sizeof label, &ind[5]);
        SQLRETURN rc;
        for (rows = 0; SQL_SUCCEEDED(rc = SQLFetch(st)); ++rows)
            benchmark::DoNotOptimize(num + grp + qty + val);
        if (rc != SQL_NO_DATA)
            rows = -1;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    return rows;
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
