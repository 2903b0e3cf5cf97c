// The pipes and nozzles of the join benchmarks (pipes.h).
#include "pipes.h"

#include "odbc_pair.h"

#include <sstream>

namespace {

// A letter and a number ("N7"), without operator+ (which g++ 12 at -O3 warns about wrongly).
std::string tagged(char letter, int number) { return std::string(1, letter).append(std::to_string(number)); }

// What each joined row reads, so that no read is left out.
volatile int joined_sink;

} // namespace

// Both entries come without enclosing brackets, separated by a comma inside the first literal, so
// the caller places them in an array.
std::string pipes_t::classes() {
    return R"({ "name": "Nozzle", "members": [ { "name": "Mark", "type": "BSTR" } ] },)"
           R"( { "name": "Pipe", "members": [ { "name": "Tag", "type": "BSTR" }, { "name": "FromNozzle", "type": "I4" } ] })";
}

// Ids run without a gap: nozzles from first_id, then pipes. With first_id 100 and 10 nozzles, pipe
// 3 gets id 113 and names nozzle 100 + 21 mod 10 = 101. At least one nozzle is required, since
// every pipe entry starts with a comma and nozzle_of() divides by the count.
std::string pipes_t::objects() const {
    std::ostringstream out;
    for (int i = 0; i < nozzles; ++i)
        out << (i ? "," : "") << R"({ "id": )" << first_id + i << R"(, "class": "Nozzle", "values": { "Mark": "N)" << i
            << R"(" } })";
    for (int i = 0; i < pipes; ++i)
        out << R"(,{ "id": )" << first_id + nozzles + i << R"(, "class": "Pipe", "values": { "Tag": "P)" << i
            << R"(", "FromNozzle": )" << nozzle_of(i) << " } }";
    return out.str();
}

// Uses the same id formulas as objects(), so both copies hold the same rows and join alike; a
// change to one must be made in the other.
bool pipes_t::fill(sqlite3 *db, bool keyed) const {
    const std::string oid = keyed ? "oid INTEGER PRIMARY KEY" : "oid INTEGER";
    const std::string tables = "CREATE TABLE nozzle (" + oid + ", mark TEXT); CREATE TABLE pipe (" + oid +
                               ", tag TEXT, fromnozzle INTEGER)";
    if (sqlite3_exec(db, tables.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    sqlite3_stmt *n = nullptr, *p = nullptr;
    // The inserts can be prepared only now, because SQLite resolves the table names while
    // compiling a statement.
    sqlite3_prepare_v2(db, "INSERT INTO nozzle VALUES (?, ?)", -1, &n, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO pipe VALUES (?, ?, ?)", -1, &p, nullptr);
    for (int i = 0; i < nozzles; ++i) {
        const std::string mark = tagged('N', i);
        // A statement that has been stepped must be reset before SQLite accepts new bindings; on
        // the first pass this does nothing.
        sqlite3_reset(n);
        sqlite3_bind_int(n, 1, first_id + i);
        // SQLITE_TRANSIENT makes SQLite copy the text, as mark is destroyed at the end of each
        // pass.
        sqlite3_bind_text(n, 2, mark.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(n);
    }
    for (int i = 0; i < pipes; ++i) {
        const std::string tag = tagged('P', i);
        sqlite3_reset(p);
        sqlite3_bind_int(p, 1, first_id + nozzles + i);
        sqlite3_bind_text(p, 2, tag.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(p, 3, nozzle_of(i));
        sqlite3_step(p);
    }
    sqlite3_finalize(n);
    sqlite3_finalize(p);
    return true;
}

long pipes_joined(SQLHDBC dbc, const char *query) {
    SQLCHAR tag[33], mark[33];
    SQLLEN ind[2];
    return odbc_pair_t::run(
        dbc, query,
        [&](SQLHSTMT st) {
            // The query must return the tag first and the mark second. Each buffer holds 32
            // characters and a terminator, and lives in this frame, so the bindings must not be
            // used after run() returns.
            SQLBindCol(st, 1, SQL_C_CHAR, tag, sizeof tag, &ind[0]);
            SQLBindCol(st, 2, SQL_C_CHAR, mark, sizeof mark, &ind[1]);
        },
        [&] { joined_sink = tag[0] + mark[0]; });
}
