// Six query shapes through unixODBC (libodbc) with bound columns, from libZorODBC.so over the
// generated document of the executor's tests and from the SQLite ODBC driver over an SQLite copy
// of the same objects, at 20,000 and 100,000 objects, in one run under one driver manager
// (odbc_pair.h). Each shape runs on the two drivers in turn, the first alternating from round to
// round; the main prints each shape's median times and their ratio (ours / SQLite), then a
// summary of every size.
//
//   scan     the six columns of every Item
//   filter   the same, where qty < 100 (about 9% of the objects)
//   group    grp and count(*), grouped by grp
//   order    the six columns, ordered by val
//   join     pipes (as many as the items) with their nozzles (half as many) on the nozzle's oid
//   lookup   one prepared select of an Item by its oid, executed 1,000 times with other ids
//
// A document stays open in the process for good, so each size runs in a child process of its own.
// Arguments, for profiling: odbc_bench [shape [objects]] runs only that shape (and size).
#include "items_sqlite.h"
#include "odbc_pair.h"
#include "pipes.h"

#include "engine/exec/tests/items.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *COLUMNS = "select num, grp, cat, val, qty, label from item";
constexpr int LOOKUPS = 1000;

// The bound columns of an Item row.
struct item_row_t {
    SQLINTEGER num = 0, grp = 0, qty = 0;
    SQLDOUBLE val = 0;
    SQLCHAR cat[33], label[33];
    SQLLEN ind[6];

    void bind(SQLHSTMT st) {
        SQLBindCol(st, 1, SQL_C_LONG, &num, 0, &ind[0]);
        SQLBindCol(st, 2, SQL_C_LONG, &grp, 0, &ind[1]);
        SQLBindCol(st, 3, SQL_C_CHAR, cat, sizeof cat, &ind[2]);
        SQLBindCol(st, 4, SQL_C_DOUBLE, &val, 0, &ind[3]);
        SQLBindCol(st, 5, SQL_C_LONG, &qty, 0, &ind[4]);
        SQLBindCol(st, 6, SQL_C_CHAR, label, sizeof label, &ind[5]);
    }
};

volatile long sink; // keeps the fetched values alive

long items_of(SQLHDBC dbc, const std::string &query) {
    item_row_t r;
    return odbc_pair_t::run(
        dbc, query.c_str(), [&](SQLHSTMT st) { r.bind(st); }, [&] { sink = r.num + r.grp + r.qty + long(r.val); });
}

long groups_of(SQLHDBC dbc) {
    SQLINTEGER grp = 0, count = 0;
    SQLLEN ind[2];
    return odbc_pair_t::run(
        dbc, "select grp, count(*) from item group by grp",
        [&](SQLHSTMT st) {
            SQLBindCol(st, 1, SQL_C_LONG, &grp, 0, &ind[0]);
            SQLBindCol(st, 2, SQL_C_LONG, &count, 0, &ind[1]);
        },
        [&] { sink = grp + count; });
}

// LOOKUPS executions of one prepared lookup by oid; the rows fetched, or -1 after a failure.
long looked_up(SQLHDBC dbc, int objects) {
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return -1;
    const std::string query = std::string(COLUMNS) + " where oid = ?";
    SQLINTEGER id = 0;
    item_row_t r;
    long rows = -1;
    if (SQL_SUCCEEDED(SQLPrepare(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(query.c_str())), SQL_NTS)) &&
        SQL_SUCCEEDED(SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_LONG, SQL_INTEGER, 0, 0, &id, 0, nullptr))) {
        r.bind(st);
        rows = 0;
        for (int k = 0; k < LOOKUPS && rows >= 0; ++k) {
            id = 1 + static_cast<SQLINTEGER>((7919L * k) % objects);
            if (!SQL_SUCCEEDED(SQLExecute(st))) {
                rows = -1;
                break;
            }
            SQLRETURN rc;
            while (SQL_SUCCEEDED(rc = SQLFetch(st))) {
                sink = r.num;
                ++rows;
            }
            if (rc != SQL_NO_DATA)
                rows = -1;
            SQLFreeStmt(st, SQL_CLOSE);
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    return rows;
}

struct shape_t {
    const char *name;
    long expected; // rows of one run
    long (*run)(SQLHDBC dbc, int objects);
};

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Rounds of one shape on both drivers: at least three, more while they take under four seconds
// in all, and one only when a round alone takes longer. Writes "shape ours theirs" to out.
bool time_shape(const shape_t &s, odbc_pair_t &pair, int objects, FILE *out) {
    std::vector<double> times[2];
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 9; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int side = (round + k) % 2;
            const auto t = std::chrono::steady_clock::now();
            const long rows = s.run(side ? pair.sqlite : pair.ours, objects);
            times[side].push_back(seconds_since(t));
            if (rows != s.expected) {
                std::printf("%7d %-7s %s gave %ld rows, not %ld\n", objects, s.name, side ? "SQLite ODBC" : "ZorODBC",
                            rows, s.expected);
                return false;
            }
        }
        const double spent = seconds_since(start);
        if (spent > 4.0 && (round >= 2 || spent > 4.0 * (round + 1) / 3))
            break;
    }
    const double ours = median(times[0]), theirs = median(times[1]);
    std::printf("%7d %-7s ZorODBC %10.3f ms  SQLite ODBC %9.3f ms  ratio %7.2f  (%zu rounds)\n", objects, s.name,
                ours * 1e3, theirs * 1e3, ours / theirs, times[0].size());
    std::fflush(stdout);
    std::fprintf(out, "%s %.9f %.9f\n", s.name, ours, theirs);
    return true;
}

// Every shape at one size; the child's exit status.
int run_size(const std::vector<item_t> &all, int objects, const char *only, FILE *out) {
    const std::vector<item_t> items(all.begin(), all.begin() + objects);
    const pipes_t join{objects, objects / 2, objects + 1};
    odbc_pair_t pair(document_of(items, pipes_t::classes(), join.objects()),
                     [&](sqlite3 *db) { return write_items(db, items) && join.fill(db); });
    if (!pair.ours || !pair.sqlite) {
        std::printf("%7d: %s\n", objects, pair.ours ? "no SQLite ODBC connection" : "no ZorODBC connection");
        return 1;
    }
    const long filtered = std::count_if(items.begin(), items.end(),
                                        [](const item_t &it) { return it.qty && *it.qty < 100; });
    std::vector<int> groups;
    for (const item_t &it : items)
        groups.push_back(it.grp ? *it.grp : -1);
    std::sort(groups.begin(), groups.end());
    const long grouped = std::unique(groups.begin(), groups.end()) - groups.begin();
    const shape_t shapes[] = {
        {"scan", objects, [](SQLHDBC dbc, int) { return items_of(dbc, COLUMNS); }},
        {"filter", filtered, [](SQLHDBC dbc, int) { return items_of(dbc, std::string(COLUMNS) + " where qty < 100"); }},
        {"group", grouped, [](SQLHDBC dbc, int) { return groups_of(dbc); }},
        {"order", objects, [](SQLHDBC dbc, int) { return items_of(dbc, std::string(COLUMNS) + " order by val"); }},
        {"join", objects, [](SQLHDBC dbc, int) { return pipes_joined(dbc, PIPES_JOIN); }},
        {"lookup", LOOKUPS, looked_up},
    };
    bool ok = true;
    for (const shape_t &s : shapes)
        if (!only || std::strcmp(only, s.name) == 0)
            ok = time_shape(s, pair, objects, out) && ok;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    const char *only = argc > 1 ? argv[1] : nullptr;
    const int size = argc > 2 ? std::atoi(argv[2]) : 0;
    if (size < 0 || size > OBJECTS)
        return 2;
    const std::vector<item_t> all = generated_items();
    std::string summary;
    bool ok = true;
    for (int objects : {20000, 100000}) {
        if (size && objects != size)
            continue;
        int fds[2];
        if (pipe(fds) != 0)
            return 1;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            FILE *out = fdopen(fds[1], "w");
            const int status = run_size(all, objects, only, out);
            std::fclose(out);
            std::fflush(stdout);
            _exit(status);
        }
        close(fds[1]);
        FILE *in = fdopen(fds[0], "r");
        char name[16];
        double ours, theirs;
        while (std::fscanf(in, "%15s %lf %lf", name, &ours, &theirs) == 3) {
            char line[128];
            std::snprintf(line, sizeof line, "| %7d | %-7s | %10.3f | %10.3f | %7.2f |\n", objects, name, ours * 1e3,
                          theirs * 1e3, ours / theirs);
            summary += line;
        }
        std::fclose(in);
        int status = 0;
        ok = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && ok;
    }
    std::printf(
        "\n|    rows | shape   | ZorODBC ms | SQLite  ms |   ratio |\n|---------|---------|------------|------------|---------|\n%s",
        summary.c_str());
    return ok ? 0 : 1;
}
