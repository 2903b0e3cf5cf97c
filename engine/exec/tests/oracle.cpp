// The SQLite oracle of the executor's tests.
#include "oracle.h"

#include <algorithm>
#include <sstream>

using json = nlohmann::json;

namespace {

// Picks the declared column type: BSTR and PTR give TEXT, R4 and R8 give REAL, and every other
// type name, I2 and I4 included, falls through to INTEGER.
std::string sql_type(const std::string &vt) {
    if (vt == "BSTR" || vt == "PTR")
        return "TEXT";
    if (vt == "R4" || vt == "R8")
        return "REAL";
    return "INTEGER";
}

} // namespace

// Creates the tables first and then inserts the objects, all inside one transaction, since
// insert() looks up the table and member order that the class loop records in classes_.
oracle_t::oracle_t(const json &doc) {
    EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
    exec("PRAGMA case_sensitive_like=ON");
    exec("BEGIN");
    for (const json &c : doc["classes"]) {
        std::string name = c["name"];
        // The table gets the lower-case name, while classes_ stays keyed by the document's own
        // spelling, which is what an object's "class" holds.
        std::transform(name.begin(), name.end(), name.begin(), ::tolower);
        std::string ddl = "CREATE TABLE " + name + " (oid INTEGER";
        std::vector<std::string> members;
        for (const json &m : c["members"]) {
            ddl += ", \"" + m["name"].get<std::string>() + "\" " + sql_type(m["type"]);
            members.push_back(m["name"]);
        }
        exec(ddl + ")");
        classes_[c["name"]] = {name, members};
    }
    for (const json &o : doc["objects"])
        insert(o);
    exec("COMMIT");
    // SQLite refuses to close a connection that still has unfinalized statements, so the cached
    // inserts end here; clearing the map keeps the dead handles from being used again.
    for (auto &[name, st] : inserts_)
        sqlite3_finalize(st);
    inserts_.clear();
}

oracle_t::~oracle_t() { sqlite3_close(db_); }

// If the prepare fails, st stays null: the failure is recorded, the loop is skipped and the result
// is empty.
std::vector<out_row_t> oracle_t::query(const std::string &sql) {
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
    std::vector<out_row_t> rows;
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        out_row_t r;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_NULL: r.push_back(out_cell_t{}); break;
            case SQLITE_TEXT:
                r.push_back(out_cell_t::of(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)))));
                break;
            // Integers and reals both become doubles, so 7 and 7.0 give the same cell.
            default: r.push_back(out_cell_t::of(sqlite3_column_double(st, i))); break;
            }
        }
        rows.push_back(std::move(r));
    }
    sqlite3_finalize(st);
    return rows;
}

void oracle_t::exec(const std::string &sql) {
    char *error = nullptr;
    EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

void oracle_t::insert(const json &o) {
    auto &[table, members] = classes_[o["class"]];
    // A reference to the map slot, null on first use, so the prepare below fills the cache and
    // later objects of the class reuse the statement.
    sqlite3_stmt *&st = inserts_[table];
    if (!st) {
        std::string sql = "INSERT INTO " + table + " VALUES (?";
        for (std::size_t i = 0; i < members.size(); ++i)
            sql += ", ?";
        EXPECT_EQ(sqlite3_prepare_v2(db_, (sql + ")").c_str(), -1, &st, nullptr), SQLITE_OK);
    }
    // A stepped statement must be reset before it can be bound again. Old bindings survive the
    // reset, so the loop binds every member, NULL included.
    sqlite3_reset(st);
    sqlite3_bind_int64(st, 1, o["id"].get<std::int64_t>());
    const json &values = o.contains("values") ? o["values"] : json::object();
    for (std::size_t i = 0; i < members.size(); ++i) {
        // SQLite counts parameters from 1 and the first is the oid, so member 0 binds to parameter
        // 2.
        const int at = static_cast<int>(i) + 2;
        // A member left out and a member set to null both store NULL.
        if (!values.contains(members[i]) || values[members[i]].is_null())
            sqlite3_bind_null(st, at);
        else if (const json &v = values[members[i]]; v.is_string())
            sqlite3_bind_text(st, at, v.get<std::string>().c_str(), -1, SQLITE_TRANSIENT);
        else if (v.is_boolean())
            sqlite3_bind_int(st, at, v.get<bool>() ? -1 : 0);
        else if (v.is_number_integer())
            sqlite3_bind_int64(st, at, v.get<std::int64_t>());
        else
            sqlite3_bind_double(st, at, v.get<double>());
    }
    EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
}

// Needs the seven-column item table that classes_of_items() describes: oid plus six members. The
// item's num fills both oid and Num, and empty optionals become NULL.
void oracle_t::load_items(const std::vector<item_t> &items) {
    exec("BEGIN");
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db_, "INSERT INTO item VALUES (?, ?, ?, ?, ?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
    for (const item_t &it : items) {
        sqlite3_reset(st);
        sqlite3_bind_int(st, 1, it.num);
        sqlite3_bind_int(st, 2, it.num);
        it.grp ? sqlite3_bind_int(st, 3, *it.grp) : sqlite3_bind_null(st, 3);
        it.cat ? sqlite3_bind_text(st, 4, it.cat->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 4);
        it.val ? sqlite3_bind_double(st, 5, *it.val) : sqlite3_bind_null(st, 5);
        it.qty ? sqlite3_bind_int(st, 6, *it.qty) : sqlite3_bind_null(st, 6);
        it.label ? sqlite3_bind_text(st, 7, it.label->c_str(), -1, SQLITE_TRANSIENT) : sqlite3_bind_null(st, 7);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
    }
    sqlite3_finalize(st);
    exec("COMMIT");
}

// Sorts by each row's printed text, not by value, which is enough to line up two equal sets. The
// index in the key breaks ties and finds the row to move.
std::vector<out_row_t> sorted(std::vector<out_row_t> rows) {
    auto text = [](const out_row_t &r) {
        std::ostringstream out;
        for (const out_cell_t &c : r)
            out << c << "|";
        return out.str();
    };
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(text(rows[i]), i);
    std::sort(keys.begin(), keys.end());
    std::vector<out_row_t> out;
    out.reserve(rows.size());
    for (const auto &k : keys)
        out.push_back(std::move(rows[k.second]));
    return out;
}

// Unordered rows are sorted on both sides with duplicates kept, so a row returned twice must also
// appear twice in the oracle. A failed ASSERT leaves only this function; the calling test goes on.
void expect_same(const fetched_t &engine, const std::vector<out_row_t> &oracle, bool ordered, const std::string &what) {
    ASSERT_EQ(engine.status, ST_OK) << what;
    const std::vector<out_row_t> a = ordered ? engine.rows : sorted(engine.rows);
    const std::vector<out_row_t> b = ordered ? oracle : sorted(oracle);
    ASSERT_EQ(a.size(), b.size()) << what << "\nengine:\n"
                                  << show(a).substr(0, 2000) << "oracle:\n"
                                  << show(b).substr(0, 2000);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(a[i] == b[i]) << what << " row " << i << "\nengine: " << show({a[i]}) << "oracle: " << show({b[i]});
}

// The member order must match the bind order in load_items(), whose INSERT names no columns. With
// no objects, the constructor only creates the empty table.
json classes_of_items() {
    return json::parse(R"({ "classes": [ { "name": "Item", "members": [
        { "name": "Num", "type": "I4" }, { "name": "Grp", "type": "I4" }, { "name": "Cat", "type": "BSTR" },
        { "name": "Val", "type": "R8" }, { "name": "Qty", "type": "I2" }, { "name": "Label", "type": "BSTR" } ] } ],
      "objects": [] })");
}
