// Classes of everyday query shapes through unixODBC, from libZorODBC.so and from the SQLite ODBC
// driver over an SQLite copy of the same objects (odbc_pair.h), at 20,000 and 100,000 objects:
// the Items of the executor's tests, the pipes and nozzles of the join benchmarks (pipes.h),
// valves on the pipes and 1,000 pieces of equipment (in the SQLite copy, the object id of these
// is the row id, as in our class tables). Each query runs once on both drivers to
// compare the answers (row count and an order-free hash of the rows' values), then in rounds on
// the two in turn; the main prints each query's median times and their ratio (ours / SQLite),
// then every class's worst ratio and a summary line per size (median, 90th percentile, worst).
//
//   adhoc     300 texts of a lookup by object id, each with its own literal, run directly
//   cached    one such text run directly 300 times
//   connect   a new connection, one statement and the disconnection
//   others    one execution of the query (see queries())
//
// An execution of ours that takes over LIMIT seconds (SQLite's: THEIR_LIMIT) ends the child
// process; the query is reported as not finished (a query SQLite does not finish counts in no
// summary) and the run goes on with the next query in a new child. Each size
// runs in child processes of its own (a document stays open in a process for good).
// Arguments, for profiling: odbc_shapes [name-prefix [objects [runs]]] runs only the queries whose
// class or name starts with name-prefix; with runs, each of them runs that many times on our
// driver alone after the check.
#include "items_sqlite.h"
#include "odbc_pair.h"
#include "pipes.h"

#include "engine/exec/tests/items.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int LIMIT = 10;       // seconds of one execution of ours
constexpr int THEIR_LIMIT = 30; // ... of SQLite's
constexpr int TEXTS = 300;      // statements of the ad-hoc and cached classes
constexpr int EQUIPMENT = 1000;

// The valves and the equipment; valve j names pipe (13 j) mod the pipe count (none when j is a
// multiple of 10), an Item by its Num and a bore to match an Item's Grp.
struct plant_t {
    int objects;
    pipes_t pipes{objects, objects / 2, objects + 1};
    int valves = objects / 2;
    int first_pipe() const { return pipes.first_id + pipes.nozzles; }
    int first_valve() const { return first_pipe() + pipes.pipes; }
    int first_equip() const { return first_valve() + valves; }

    static std::string classes() {
        return pipes_t::classes() +
               R"(, { "name": "Valve", "members": [ { "name": "PipeRef", "type": "I4" }, { "name": "Kind", "type": "BSTR" },)"
               R"( { "name": "ItemNum", "type": "I4" }, { "name": "Bore", "type": "I4" } ] },)"
               R"( { "name": "Equip", "members": [ { "name": "Weight", "type": "R8" }, { "name": "Area", "type": "I4" } ] })";
    }
    bool has_pipe(int j) const { return j % 10 != 0; }
    int pipe_of(int j) const { return first_pipe() + (13 * j) % pipes.pipes; }
    int item_of(int j) const { return 1 + (31 * j) % objects; }
    std::string objects_text() const {
        std::ostringstream out;
        out << pipes.objects();
        for (int j = 0; j < valves; ++j) {
            out << R"(,{ "id": )" << first_valve() + j << R"(, "class": "Valve", "values": { )";
            if (has_pipe(j))
                out << R"("PipeRef": )" << pipe_of(j) << ", ";
            out << R"("Kind": "k)" << j % 7 << R"(", "ItemNum": )" << item_of(j) << R"(, "Bore": )" << j % 50 << " } }";
        }
        for (int j = 0; j < EQUIPMENT; ++j)
            out << R"(,{ "id": )" << first_equip() + j << R"(, "class": "Equip", "values": { "Weight": )"
                << (j * 37 % 1000) / 10.0 << R"(, "Area": )" << j * 11 % 500 << " } }";
        return out.str();
    }
    bool fill(sqlite3 *db) const {
        if (!pipes.fill(db, true) ||
            sqlite3_exec(
                db,
                "CREATE TABLE valve (oid INTEGER PRIMARY KEY, piperef INTEGER, kind TEXT, itemnum INTEGER, bore INTEGER);"
                "CREATE TABLE equip (oid INTEGER PRIMARY KEY, weight REAL, area INTEGER)",
                nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
        sqlite3_stmt *v = nullptr, *e = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO valve VALUES (?, ?, ?, ?, ?)", -1, &v, nullptr);
        sqlite3_prepare_v2(db, "INSERT INTO equip VALUES (?, ?, ?)", -1, &e, nullptr);
        for (int j = 0; j < valves; ++j) {
            const std::string kind = std::string(1, 'k').append(std::to_string(j % 7));
            sqlite3_reset(v);
            sqlite3_bind_int(v, 1, first_valve() + j);
            has_pipe(j) ? sqlite3_bind_int(v, 2, pipe_of(j)) : sqlite3_bind_null(v, 2);
            sqlite3_bind_text(v, 3, kind.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(v, 4, item_of(j));
            sqlite3_bind_int(v, 5, j % 50);
            sqlite3_step(v);
        }
        for (int j = 0; j < EQUIPMENT; ++j) {
            sqlite3_reset(e);
            sqlite3_bind_int(e, 1, first_equip() + j);
            sqlite3_bind_double(e, 2, (j * 37 % 1000) / 10.0);
            sqlite3_bind_int(e, 3, j * 11 % 500);
            sqlite3_step(e);
        }
        sqlite3_finalize(v);
        sqlite3_finalize(e);
        return true;
    }
};

// What one execution gave: rows, and the sum of the rows' hashes (-1 rows after a failure).
struct answer_t {
    long rows = -1;
    unsigned long long hash = 0;
    bool operator==(const answer_t &) const = default;
};

// A value's share of a row's hash: a number by its value to six places, a text by its bytes.
unsigned long long value_hash(const char *text, SQLLEN ind) {
    if (ind == SQL_NULL_DATA)
        return 0x9e3779b97f4a7c15ull;
    char *end = nullptr;
    const double d = std::strtod(text, &end);
    if (*text && end && *end == 0 && std::isfinite(d))
        return std::hash<long long>{}(std::llround(d * 1e6));
    return std::hash<std::string>{}(text);
}

constexpr int COLS = 4;

// One execution of query on dbc with every column (up to COLS) bound as text; the answer's hash
// only when check is set.
answer_t run_query(SQLHDBC dbc, const std::string &query, bool check) {
    answer_t a;
    SQLHSTMT st = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st)))
        return a;
    if (SQL_SUCCEEDED(SQLExecDirect(st, reinterpret_cast<SQLCHAR *>(const_cast<char *>(query.c_str())), SQL_NTS))) {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        char buf[COLS][64];
        SQLLEN ind[COLS];
        cols = std::min<SQLSMALLINT>(cols, COLS);
        for (SQLSMALLINT c = 0; c < cols; ++c)
            SQLBindCol(st, c + 1, SQL_C_CHAR, buf[c], sizeof buf[c], &ind[c]);
        SQLRETURN rc;
        for (a.rows = 0; SQL_SUCCEEDED(rc = SQLFetch(st)); ++a.rows)
            if (check) {
                unsigned long long h = 0;
                for (SQLSMALLINT c = 0; c < cols; ++c)
                    h = h * 1000003u ^ value_hash(buf[c], ind[c]);
                a.hash += h;
            }
        if (rc != SQL_NO_DATA)
            a.rows = -1;
    }
    SQLCHAR state[6], text[512];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    if (a.rows < 0 && SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_STMT, st, 1, state, &native, text, sizeof text, &len)))
        std::printf("        failed: %s %d %s\n", state, static_cast<int>(native), text);
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    SQLEndTran(SQL_HANDLE_DBC, dbc, SQL_COMMIT);
    return a;
}

// One query of a class: its text for us and, where SQLite spells it otherwise, for SQLite; or a
// runner of its own (the ad-hoc, cached and connect classes).
struct query_t {
    std::string cls, name, ours, theirs;
    std::function<answer_t(odbc_pair_t &, bool side, bool check)> run;
};

// Runs texts(k), k < TEXTS, each once on one connection; the answers summed.
answer_t run_texts(SQLHDBC dbc, const std::function<std::string(int)> &texts, bool check) {
    answer_t all{0, 0};
    for (int k = 0; k < TEXTS; ++k) {
        const answer_t a = run_query(dbc, texts(k), check);
        if (a.rows < 0)
            return a;
        all.rows += a.rows;
        all.hash += a.hash;
    }
    return all;
}

// A new connection, query and the disconnection.
answer_t run_connected(odbc_pair_t &pair, bool side, const std::string &query, bool check) {
    SQLHDBC dbc = pair.connect(side ? "theirs" : "ours");
    if (!dbc)
        return {};
    const answer_t a = run_query(dbc, query, check);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    return a;
}

std::vector<query_t> queries(const plant_t &pl) {
    const int n = pl.objects, p0 = pl.first_pipe(), z0 = pl.pipes.first_id;
    auto num = [](long v) { return std::to_string(v); };
    std::vector<query_t> q;
    auto add = [&](const char *cls, const char *name, std::string ours, std::string theirs = {}) {
        q.push_back({cls, name, std::move(ours), std::move(theirs), {}});
    };
    auto pipe_lookup = [p0, n](int k) {
        return "select tag, fromnozzle from pipe where oid = " + std::to_string(p0 + (7919L * k) % n);
    };
    auto item_lookup = [n](int k) {
        return "select num, cat from item where oid = " + std::to_string(1 + (7919L * k) % n);
    };
    auto texts = [](std::function<std::string(int)> f) {
        return [f](odbc_pair_t &pair, bool side, bool check) {
            return run_texts(side ? pair.sqlite : pair.ours, f, check);
        };
    };
    q.push_back({"adhoc", "pipe by oid", {}, {}, texts(pipe_lookup)});
    q.push_back({"adhoc", "item by oid", {}, {}, texts(item_lookup)});
    q.push_back({"cached", "pipe by oid", {}, {}, texts([pipe_lookup](int) { return pipe_lookup(5); })});
    q.push_back({"cached", "item by oid", {}, {}, texts([item_lookup](int) { return item_lookup(5); })});
    auto connected = [](std::string text) {
        return [text](odbc_pair_t &pair, bool side, bool check) { return run_connected(pair, side, text, check); };
    };
    q.push_back({"connect", "pipe by oid", {}, {}, connected(pipe_lookup(11))});
    q.push_back({"connect", "equip avg", {}, {}, connected("select avg(weight), sum(area) from equip")});
    q.push_back({"connect", "item count", {}, {}, connected("select count(*) from item where qty < 500")});

    add("point", "num =", "select num, cat, val from item where num = 777");
    add("point", "tag =", "select tag from pipe where tag = 'P777'");
    add("point", "oid range", "select num, val from item where oid between 500 and 600");
    add("point", "qty range", "select num from item where qty between 100 and 110");
    add("point", "pipe oid range",
        "select tag from pipe where oid >= " + num(p0 + 100) + " and oid < " + num(p0 + 200));

    add("selective", "qty < 50", "select num, val from item where qty < 50");
    add("selective", "cat and grp", "select num, cat from item where cat = 'c3' and grp < 5");
    add("selective", "fromnozzle <", "select tag from pipe where fromnozzle < " + num(z0 + n / 100));
    add("selective", "val > 98.5", "select num from item where val > 98.5");

    add("arith", "two sums", "select num * 2 + qty, val * 1.5 - grp from item");
    add("arith", "div where", "select qty * 3 - num, num - grp * 2 from item where qty > 500");
    add("arith", "sum of expr", "select sum(qty * 2 + 1), sum(val * val) from item");

    add("aggregate", "count", "select count(*), count(cat), count(label) from item");
    add("aggregate", "sum avg", "select sum(qty), avg(val) from item");
    add("aggregate", "min max", "select min(val), max(qty), min(cat), max(label) from item");
    add("aggregate", "count distinct", "select count(distinct cat) from item");
    add("aggregate", "equip", "select avg(weight), sum(area), min(weight), max(area) from equip");

    add("group", "by grp", "select grp, count(*), sum(qty) from item group by grp");
    add("group", "by cat", "select cat, count(*), avg(val) from item group by cat");
    add("group", "by label", "select label, count(*) from item group by label");
    add("group", "having", "select grp, max(val) from item group by grp having count(*) > 10");
    add("group", "by kind", "select kind, count(*) from valve group by kind");

    add("distinct", "grp", "select distinct grp from item");
    add("distinct", "cat grp", "select distinct cat, grp from item");
    add("distinct", "kind", "select distinct kind from valve");

    add("order", "by val", "select num, val from item order by val");
    add("order", "by cat num", "select num, cat from item order by cat, num");
    add("order", "by tag", "select tag from pipe order by tag");

    add("like", "cat prefix", "select num from item where cat like 'c1%'");
    add("like", "tag infix", "select tag from pipe where tag like '%77%'");
    add("like", "label one", "select num from item where label like 'L2_'");

    add("join oid", "pipe nozzle", PIPES_JOIN);
    add("join oid", "valve pipe", "select v.kind, p.tag from valve v, pipe p where v.piperef = p.oid");
    add("join oid", "valve pipe cnt",
        "select count(*) from valve v, pipe p where v.piperef = p.oid and p.fromnozzle < " + num(z0 + n / 10));
    add("join oid", "other class", "select count(*) from valve v, valve w where v.piperef = w.oid");

    add("join col", "valve item", "select i.num, v.kind from valve v, item i where v.itemnum = i.num");
    add("join col", "valve item grp", "select count(*) from valve v, item i where v.itemnum = i.num and i.grp = 3");
    add("join col", "two keys", "select count(*) from valve v, item i where v.itemnum = i.num and v.bore = i.grp");

    add("join3", "valve pipe nozzle",
        "select n.mark, p.tag, v.kind from valve v, pipe p, nozzle n where v.piperef = p.oid and p.fromnozzle = n.oid");
    add("join3", "valve pipe item",
        "select count(*) from valve v, pipe p, item i where v.piperef = p.oid and v.itemnum = i.num and i.qty < 100");

    add("outer", "pipe outer valve", "select p.tag, v.kind from pipe p, outer valve v where v.piperef = p.oid",
        "select p.tag, v.kind from pipe p left outer join valve v on v.piperef = p.oid");
    add("outer", "left join", "select n.mark, p.tag from nozzle n left outer join pipe p on p.fromnozzle = n.oid");

    add("in list", "grp in", "select num from item where grp in (1, 5, 9, 13)");
    add("in list", "cat not in", "select num from item where cat not in ('c1', 'c2', 'c3')");
    add("in list", "oid in",
        "select tag from pipe where oid in (" + num(p0 + 1) + ", " + num(p0 + 100) + ", " + num(p0 + 1000) + ")");

    add("in sub", "pipe in valves",
        "select count(*) from pipe where oid in (select piperef from valve where kind = 'k1')");
    add("in sub", "nozzle in pipes",
        "select count(*) from nozzle where oid in (select fromnozzle from pipe where tag like 'P1%')");
    add("in sub", "in join",
        "select count(*) from nozzle where oid in (select p.fromnozzle from pipe p, valve v where v.piperef = p.oid and v.kind = 'k2')");
    add("in sub", "correlated",
        "select count(*) from pipe p where p.fromnozzle in (select n.oid from nozzle n where n.oid = p.fromnozzle and n.mark like 'N1%')");

    add("not in sub", "nulls inside", "select count(*) from pipe where oid not in (select piperef from valve)");
    add("not in sub", "no nulls",
        "select count(*) from pipe where oid not in (select piperef from valve where piperef is not null)");
    add("not in sub", "nozzle",
        "select count(*) from nozzle where oid not in (select fromnozzle from pipe where tag like 'P1%')");
    add("not in sub", "correlated",
        "select count(*) from item i where i.grp not in (select v.bore from valve v where v.itemnum = i.num)");

    add("exists", "by oid",
        "select count(*) from valve v where exists (select * from pipe p where p.oid = v.piperef and p.fromnozzle < " +
            num(z0 + n / 4) + ")");
    add("exists", "by column",
        "select count(*) from nozzle n where exists (select * from pipe p where p.fromnozzle = n.oid and p.tag like 'P1%')");
    add("exists", "valves of kind",
        "select count(*) from pipe p where exists (select * from valve v where v.piperef = p.oid and v.kind = 'k3')");
    add("exists", "uncorrelated", "select count(*) from equip where exists (select * from valve where kind = 'k4')");

    add("not exists", "nozzle no pipe",
        "select count(*) from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)");
    add("not exists", "pipe no valve",
        "select count(*) from pipe p where not exists (select * from valve v where v.piperef = p.oid)");
    add("not exists", "by oid",
        "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.piperef and p.tag like 'P2%')");

    add("scalar", "qty > avg", "select count(*) from item where qty > (select avg(qty) from item)");
    add("scalar", "correlated",
        "select count(*) from pipe p where p.fromnozzle = (select n.oid from nozzle n where n.oid = p.fromnozzle and n.mark like 'N1%')");
    add("scalar", "max", "select num from item where val = (select max(val) from item)");

    add("union", "union", "select grp from item where qty < 100 union select bore from valve");
    add("union", "union all",
        "select num from item where qty < 100 union all select itemnum from valve where kind = 'k1'");
    add("union", "texts",
        "select tag from pipe where oid < " + num(p0 + 1000) + " union select mark from nozzle where oid < " +
            num(z0 + 1000));
    for (query_t &e : q)
        if (!e.run) {
            const std::string ours = e.ours, theirs = e.theirs.empty() ? e.ours : e.theirs;
            e.run = [ours, theirs](odbc_pair_t &pair, bool side, bool check) {
                return side ? run_query(pair.sqlite, theirs, check) : run_query(pair.ours, ours, check);
            };
        }
    return q;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// One execution under the side's time limit (the default action of SIGALRM ends the process),
// announced on out ("S index" for ours, "Q index" for SQLite).
answer_t limited(const query_t &q, odbc_pair_t &pair, bool side, bool check, int index, FILE *out) {
    std::fprintf(out, "%c %d 0 0\n", side ? 'Q' : 'S', index);
    std::fflush(out);
    alarm(side ? THEIR_LIMIT : LIMIT);
    const answer_t a = q.run(pair, side, check);
    alarm(0);
    return a;
}

// The check, then rounds on both drivers: at least three, more while they take under half a
// second in all; the checks' own times alone when one took over a second. Writes "T index ours
// theirs" to out, or "D index" when the answers differ.
void time_query(int index, const query_t &q, odbc_pair_t &pair, int objects, int runs, FILE *out) {
    auto t0 = std::chrono::steady_clock::now();
    const answer_t mine = limited(q, pair, false, true, index, out);
    const double first_ours = seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    const answer_t theirs = limited(q, pair, true, true, index, out);
    const double first_theirs = seconds_since(t0);
    if (!(mine == theirs) || mine.rows < 0) {
        std::printf("%7d %-10s %-18s answers differ: %ld rows (%llx) against %ld (%llx)\n", objects, q.cls.c_str(),
                    q.name.c_str(), mine.rows, mine.hash, theirs.rows, theirs.hash);
        std::fprintf(out, "D %d -1 -1\n", index);
        std::fflush(out);
        return;
    }
    std::vector<double> times[2];
    if (runs > 0) {
        for (int k = 0; k < runs; ++k)
            limited(q, pair, false, false, index, out);
        times[0] = {first_ours}, times[1] = {first_theirs};
    }
    if (first_ours > 1.0 || first_theirs > 1.0)
        times[0] = {first_ours}, times[1] = {first_theirs};
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 15 && times[0].empty(); ++round) {
        for (int k = 0; k < 2; ++k) {
            const bool side = (round + k) % 2;
            const auto t = std::chrono::steady_clock::now();
            limited(q, pair, side, false, index, out);
            times[side].push_back(seconds_since(t));
        }
        if (round >= 2 && seconds_since(start) > 0.5)
            break;
    }
    const double ours = median(times[0]), them = median(times[1]);
    std::printf("%7d %-10s %-18s ZorODBC %10.3f ms  SQLite %9.3f ms  ratio %7.2f\n", objects, q.cls.c_str(),
                q.name.c_str(), ours * 1e3, them * 1e3, ours / them);
    std::fflush(stdout);
    std::fprintf(out, "T %d %.9f %.9f\n", index, ours, them);
    std::fflush(out);
}

// The queries from index first on, in this process; each announced on out before it runs.
int run_from(const std::vector<item_t> &all, int objects, const char *only, int runs, int first, FILE *out) {
    const std::vector<item_t> items(all.begin(), all.begin() + objects);
    const plant_t plant{objects};
    odbc_pair_t pair(document_of(items, plant_t::classes(), plant.objects_text()),
                     [&](sqlite3 *db) { return write_items(db, items) && plant.fill(db); });
    if (!pair.ours || !pair.sqlite) {
        std::printf("%7d: %s\n", objects, pair.ours ? "no SQLite ODBC connection" : "no ZorODBC connection");
        return 1;
    }
    const std::vector<query_t> qs = queries(plant);
    for (int i = first; i < static_cast<int>(qs.size()); ++i) {
        if (only && qs[i].cls.rfind(only, 0) != 0 && qs[i].name.rfind(only, 0) != 0)
            continue;
        time_query(i, qs[i], pair, objects, runs, out);
    }
    return 0;
}

struct result_t {
    double ours = -1, theirs = -1; // ours < 0: not finished (theirs < 0 too: answers differ);
                                   // theirs < 0 alone: SQLite did not finish
};

// Every query at one size, restarting a child after a query that did not finish.
std::map<int, result_t> run_size(const std::vector<item_t> &all, int objects, const char *only, int runs) {
    std::map<int, result_t> results;
    int first = 0;
    for (;;) {
        int fds[2];
        if (pipe(fds) != 0)
            return results;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            close(fds[0]);
            FILE *out = fdopen(fds[1], "w");
            const int status = run_from(all, objects, only, runs, first, out);
            std::fclose(out);
            std::fflush(stdout);
            _exit(status);
        }
        close(fds[1]);
        FILE *in = fdopen(fds[0], "r");
        char kind, side = 0;
        int index = -1, running = -1;
        double ours, theirs;
        while (std::fscanf(in, " %c %d %lf %lf", &kind, &index, &ours, &theirs) == 4) {
            if (kind == 'S' || kind == 'Q') {
                running = index, side = kind;
                if (!results.count(index))
                    results[index] = {-1, 0};
            } else {
                running = -1;
                results[index] = kind == 'D' ? result_t{-1, -1} : result_t{ours, theirs};
            }
        }
        std::fclose(in);
        int status = 0;
        waitpid(child, &status, 0);
        if (running < 0)
            return results;
        if (side == 'Q') {
            results[running] = {0, -1};
            std::printf("%7d query %d: SQLite did not finish within %d s\n", objects, running, THEIR_LIMIT);
        } else {
            results[running] = {-1, 0};
            std::printf("%7d query %d did not finish within %d s\n", objects, running, LIMIT);
        }
        first = running + 1;
    }
}

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * (v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char **argv) {
    const char *only = argc > 1 ? argv[1] : nullptr;
    const int size = argc > 2 ? std::atoi(argv[2]) : 0;
    const int runs = argc > 3 ? std::atoi(argv[3]) : 0;
    if (size < 0 || size > OBJECTS)
        return 2;
    const std::vector<item_t> all = generated_items();
    const std::vector<query_t> qs = queries(plant_t{20000});
    std::string table = "\n|    rows | class      | query              | ZorODBC ms | SQLite  ms |   ratio |\n"
                        "|---------|------------|--------------------|------------|------------|---------|\n";
    std::string summary;
    bool ok = true;
    for (int objects : {20000, 100000}) {
        if (size && objects != size)
            continue;
        const std::map<int, result_t> results = run_size(all, objects, only, runs);
        std::vector<double> ratios;
        std::map<std::string, double> worst;
        std::vector<std::string> order;
        for (const auto &[i, r] : results) {
            char line[200];
            const query_t &q = qs[i];
            if (!worst.count(q.cls))
                order.push_back(q.cls);
            double &w = worst[q.cls];
            if (r.theirs < 0 && r.ours >= 0) {
                std::snprintf(line, sizeof line, "| %7d | %-10s | %-18s | %10s | %10s | %7s |\n", objects,
                              q.cls.c_str(), q.name.c_str(), "", "unfinished", "");
            } else if (r.ours < 0) {
                ok = false;
                std::snprintf(line, sizeof line, "| %7d | %-10s | %-18s | %10s | %10s | %7s |\n", objects,
                              q.cls.c_str(), q.name.c_str(), r.theirs < 0 ? "differs" : "unfinished", "", "");
                w = INFINITY;
                ratios.push_back(INFINITY);
            } else {
                const double ratio = r.ours / r.theirs;
                std::snprintf(line, sizeof line, "| %7d | %-10s | %-18s | %10.3f | %10.3f | %7.2f |\n", objects,
                              q.cls.c_str(), q.name.c_str(), r.ours * 1e3, r.theirs * 1e3, ratio);
                w = std::max(w, ratio);
                ratios.push_back(ratio);
            }
            table += line;
        }
        if (ratios.empty())
            continue;
        char line[200];
        summary += std::to_string(objects) + " objects, worst ratio of each class:";
        for (const std::string &c : order) {
            std::snprintf(line, sizeof line, " %s %.2f;", c.c_str(), worst[c]);
            summary += line;
        }
        std::snprintf(line, sizeof line, "\n%d objects, %zu queries: median %.2f, 90th percentile %.2f, worst %.2f\n",
                      objects, ratios.size(), percentile(ratios, 0.5), percentile(ratios, 0.9),
                      *std::max_element(ratios.begin(), ratios.end()));
        summary += line;
    }
    std::printf("%s\n%s", table.c_str(), summary.c_str());
    return ok ? 0 : 1;
}
