// Select statements against SQLite on the same data: the sample document and a generated one of
// 100,000 objects, each loaded into SQLite by the test from the document's JSON. Every plan has
// the shape the optimizer gives a query (a projection of the table's columns over the table
// scan, restrictions over it, a sort wherever rows must arrive ordered) and is run through the
// select statement's operations, fetching row by row into a descriptor area. No compared text
// ends in a blank (the engine ignores trailing blanks, SQLite does not) and LIKE is
// case-sensitive on both sides.
#include "plan_build.h"

#include "platform/framework/tests/fw_test.h"

#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using json = nlohmann::json;

std::string sql_type(const std::string &vt) {
    if (vt == "BSTR" || vt == "PTR")
        return "TEXT";
    if (vt == "R4" || vt == "R8")
        return "REAL";
    return "INTEGER";
}

// An SQLite copy of a document: one table per class, column oid and one per member.
class oracle_t {
  public:
    explicit oracle_t(const json &doc) {
        EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        exec("PRAGMA case_sensitive_like=ON");
        exec("BEGIN");
        for (const json &c : doc["classes"]) {
            std::string name = c["name"];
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
    }
    ~oracle_t() { sqlite3_close(db_); }

    std::vector<row_t> query(const std::string &sql) {
        sqlite3_stmt *st = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(db_);
        std::vector<row_t> rows;
        while (st && sqlite3_step(st) == SQLITE_ROW) {
            row_t r;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_NULL: r.push_back(cell_t{}); break;
                case SQLITE_TEXT:
                    r.push_back(cell_t::of(std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)))));
                    break;
                default: r.push_back(cell_t::of(sqlite3_column_double(st, i))); break;
                }
            }
            rows.push_back(std::move(r));
        }
        sqlite3_finalize(st);
        return rows;
    }

  private:
    void exec(const std::string &sql) {
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    void insert(const json &o) {
        auto &[table, members] = classes_[o["class"]];
        std::string sql = "INSERT INTO " + table + " VALUES (?";
        for (std::size_t i = 0; i < members.size(); ++i)
            sql += ", ?";
        sql += ")";
        sqlite3_stmt *&st = inserts_[table];
        if (!st) {
            EXPECT_EQ(sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr), SQLITE_OK);
        }
        sqlite3_reset(st);
        sqlite3_bind_int64(st, 1, o["id"].get<std::int64_t>());
        const json &values = o.contains("values") ? o["values"] : json::object();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const int at = static_cast<int>(i) + 2;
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

    sqlite3 *db_ = nullptr;
    std::map<std::string, std::pair<std::string, std::vector<std::string>>> classes_;
    std::map<std::string, sqlite3_stmt *> inserts_;

  public:
    void load_items(const std::vector<struct item_t> &items);
    void finalize() {
        for (auto &[name, st] : inserts_)
            sqlite3_finalize(st);
        inserts_.clear();
    }
};

std::vector<row_t> sorted(std::vector<row_t> rows) {
    auto text = [](const row_t &r) {
        std::ostringstream out;
        for (const cell_t &c : r)
            out << c << "|";
        return out.str();
    };
    std::sort(rows.begin(), rows.end(), [&](const row_t &a, const row_t &b) { return text(a) < text(b); });
    return rows;
}

void expect_same(const fetched_t &engine, const std::vector<row_t> &oracle, bool ordered,
                 const std::string &what) {
    ASSERT_EQ(engine.status, ST_OK) << what;
    const std::vector<row_t> a = ordered ? engine.rows : sorted(engine.rows);
    const std::vector<row_t> b = ordered ? oracle : sorted(oracle);
    ASSERT_EQ(a.size(), b.size()) << what << "\nengine:\n" << show(a).substr(0, 2000) << "oracle:\n" << show(b).substr(0, 2000);
    for (std::size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE(a[i] == b[i]) << what << " row " << i << "\nengine: " << show({a[i]}) << "oracle: " << show({b[i]});
}

// A query: the SQL for SQLite and the plan that computes it.
struct query_t {
    const char *sql;
    bool ordered;
    std::function<qtree_t *(plan_t &)> plan;
};

// A grouped projection with keys (child positions) and outputs; the rows reach it ordered on
// the keys (and then on the DISTINCT argument) through a sort of the child's n columns.
qt_project_t *grouped(plan_t &p, qtree_t *child, int n, std::vector<int> keys,
                      std::vector<etree_t *> outputs, int distinct_arg = -1) {
    std::vector<std::pair<int, bool>> order;
    for (int k : keys)
        order.push_back({k, false});
    if (distinct_arg >= 0)
        order.push_back({distinct_arg, false});
    qt_sort_t *s = p.sort(child, n, order);
    std::vector<etree_t *> grp;
    for (int k : keys)
        grp.push_back(p.ref(k));
    return p.project(s, outputs, {}, grp);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The sample document

class SampleOracle : public doc_test {
  protected:
    static void SetUpTestSuite() {
        std::ifstream in(sample_path());
        doc_ = new json(json::parse(in));
        oracle_ = new oracle_t(*doc_);
        oracle_->finalize();
    }
    static void TearDownTestSuite() {
        delete oracle_;
        delete doc_;
    }
    void SetUp() override {
        doc_test::SetUp();
        attach_sample();
    }
    void check(const query_t &q) {
        plan_t p;
        sqlca_init(&ca_);
        fetched_t f = run_select(p.select(q.plan(p)), ca_);
        EXPECT_GT(f.rows.size(), 0u) << q.sql;
        expect_same(f, oracle_->query(q.sql), q.ordered, q.sql);
    }
    static json *doc_;
    static oracle_t *oracle_;
};

json *SampleOracle::doc_ = nullptr;
oracle_t *SampleOracle::oracle_ = nullptr;

TEST_F(SampleOracle, SelectStatements) {
    const doc_table_t pipe = doc_table("pipe"), valve = doc_table("valve"), nozzle = doc_table("nozzle"),
                      equipment = doc_table("equipment");
    const query_t queries[] = {
        {"SELECT Tag, Length FROM pipe WHERE Length > 10 ORDER BY Length DESC", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(pipe), pipe, {"Tag", "Length"});
             qt_restrict_t *w = p.where(s, rel(3, p.ref(1), k_int(10)));
             return p.all(p.sort(w, 2, {{1, true}}), 2);
         }},
        {"SELECT Schedule, COUNT(*), COUNT(Length), SUM(Length), AVG(Length), MIN(Length), MAX(Length) "
         "FROM pipe GROUP BY Schedule ORDER BY Schedule",
         true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(pipe), pipe, {"Schedule", "Length"});
             return grouped(p, s, 2, {0},
                            {p.ref(0), agg(2, nullptr), agg(2, p.ref(1)), agg(3, p.ref(1)), agg(4, p.ref(1)),
                             agg(1, p.ref(1)), agg(0, p.ref(1))});
         }},
        {"SELECT Line, SUM(SegmentCount) FROM pipe GROUP BY Line HAVING SUM(SegmentCount) > 4", false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(pipe), pipe, {"Line", "SegmentCount"});
             qt_project_t *g = grouped(p, s, 2, {0}, {p.ref(0), agg(3, p.ref(1))});
             return p.all(p.where(g, rel(3, p.ref(1), k_int(4))), 2);
         }},
        {"SELECT DISTINCT Schedule FROM pipe ORDER BY Schedule", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(pipe), pipe, {"Schedule"});
             qt_project_attr_t d;
             d.distinct = 1;
             return p.all(p.sort(s, 1, {{0, false}}), 1, d);
         }},
        {"SELECT ValveType, COUNT(DISTINCT Size), COUNT(Cv) FROM valve GROUP BY ValveType", false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(valve), valve, {"ValveType", "Size", "Cv"});
             return grouped(p, s, 3, {0}, {p.ref(0), agg(2, p.ref(1), true), agg(2, p.ref(2))}, 1);
         }},
        {"SELECT Tag FROM valve WHERE Tag LIKE 'XV%' ORDER BY Tag DESC", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(valve), valve, {"Tag"});
             qt_restrict_t *w = p.where(s, rel(8, p.ref(0), k_text("XV%")));
             return p.all(p.sort(w, 1, {{0, true}}), 1);
         }},
        {"SELECT Equipment, Mark, Rating FROM nozzle ORDER BY Equipment DESC, Mark ASC", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(nozzle), nozzle, {"Equipment", "Mark", "Rating"});
             return p.all(p.sort(s, 3, {{0, true}, {1, false}}), 3);
         }},
        {"SELECT COUNT(*), SUM(Rating), AVG(Rating), MIN(Mark), MAX(Facing) FROM nozzle WHERE Rating >= 300",
         false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(nozzle), nozzle, {"Rating", "Mark", "Facing"});
             qt_restrict_t *w = p.where(s, rel(5, p.ref(0), k_int(300)));
             return p.project(w, {agg(2, nullptr), agg(3, p.ref(0)), agg(4, p.ref(0)), agg(1, p.ref(1)),
                                  agg(0, p.ref(2))});
         }},
        {"SELECT Tag FROM pipe WHERE FromNozzle IS NULL OR Length < 5", false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(pipe), pipe, {"Tag", "FromNozzle", "Length"});
             etree_t *isnull = rel(0, p.ref(1), k_null(DT_INTEGER), true);
             return p.project(p.where(s, or_(isnull, rel(2, p.ref(2), k_int(5)))), {p.ref(0)});
         }},
        {"SELECT Kind, COUNT(*), MAX(Weight), SUM(NozzleCount) FROM equipment WHERE NozzleCount BETWEEN 2 AND 3 "
         "GROUP BY Kind ORDER BY 2 DESC, Kind",
         true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(equipment), equipment, {"Kind", "Weight", "NozzleCount"});
             qt_restrict_t *w = p.where(s, rel(10, p.ref(2), chain({k_int(2), k_int(3)})));
             qt_project_t *g = grouped(p, w, 3, {0}, {p.ref(0), agg(2, nullptr), agg(0, p.ref(1)), agg(3, p.ref(2))});
             return p.all(p.sort(g, 4, {{1, true}, {0, false}}), 4);
         }},
        {"SELECT COUNT(*), COUNT(Orientation), SUM(Orientation) FROM nozzle WHERE Mark = 'N9'", false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(nozzle), nozzle, {"Mark", "Orientation"});
             qt_restrict_t *w = p.where(s, rel(0, p.ref(0), k_text("N9")));
             return p.project(w, {agg(2, nullptr), agg(2, p.ref(1)), agg(3, p.ref(1))});
         }},
    };
    for (const query_t &q : queries)
        check(q);
}

TEST_F(SampleOracle, EveryDistinctAggregate) {
    const doc_table_t valve = doc_table("valve");
    const char *names[] = {"MAX", "MIN", "COUNT", "SUM", "AVG"};
    for (int fn = 0; fn <= 4; ++fn) {
        const std::string sql = std::string("SELECT ValveType, ") + names[fn] +
                                "(DISTINCT Size) FROM valve GROUP BY ValveType ORDER BY ValveType";
        check({sql.c_str(), true, [&](plan_t &p) {
                   qt_project_t *s = p.scan(p.table(valve), valve, {"ValveType", "Size"});
                   return grouped(p, s, 2, {0}, {p.ref(0), agg(fn, p.ref(1), true)}, 1);
               }});
    }
}

// ---------------------------------------------------------------------------------------------
// A generated document of 100,000 objects

namespace {

constexpr int OBJECTS = 100000;

// One object of the generated class Item; a member without a value is absent.
struct item_t {
    int num;
    std::optional<int> grp, qty;
    std::optional<std::string> cat, label;
    std::optional<double> val;
};

std::vector<item_t> generated_items() {
    std::vector<item_t> items;
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFF;
    };
    for (int i = 1; i <= OBJECTS; ++i) {
        item_t it{i, {}, {}, {}, {}, {}};
        if (next() % 17 != 0)
            it.grp = static_cast<int>(next() % 50);
        if (next() % 23 != 0)
            it.cat = "c" + std::to_string(next() % 20);
        if (next() % 13 != 0)
            it.val = (next() % 10000) / 100.0;
        if (next() % 11 != 0)
            it.qty = static_cast<int>(next() % 1000);
        if (i % 7 == 0)
            it.label = "L" + std::to_string(next() % 300);
        items.push_back(it);
    }
    return items;
}

std::string document_of(const std::vector<item_t> &items) {
    std::ostringstream out;
    out << R"({ "classes": [ { "name": "Item", "members": [)"
        << R"({ "name": "Num", "type": "I4", "required": true }, { "name": "Grp", "type": "I4" },)"
        << R"({ "name": "Cat", "type": "BSTR" }, { "name": "Val", "type": "R8" },)"
        << R"({ "name": "Qty", "type": "I2" }, { "name": "Label", "type": "BSTR", "dynamic": true } ] } ],)"
        << R"( "objects": [)";
    out.precision(17);
    for (const item_t &it : items) {
        out << (it.num > 1 ? "," : "") << R"({ "id": )" << it.num << R"(, "class": "Item", "values": { "Num": )" << it.num;
        if (it.grp)
            out << R"(, "Grp": )" << *it.grp;
        if (it.cat)
            out << R"(, "Cat": ")" << *it.cat << '"';
        if (it.val)
            out << R"(, "Val": )" << *it.val;
        if (it.qty)
            out << R"(, "Qty": )" << *it.qty;
        if (it.label)
            out << R"(, "Label": ")" << *it.label << '"';
        out << " } }";
    }
    out << "] }";
    return out.str();
}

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

json classes_of_items() {
    return json::parse(R"({ "classes": [ { "name": "Item", "members": [
        { "name": "Num", "type": "I4" }, { "name": "Grp", "type": "I4" }, { "name": "Cat", "type": "BSTR" },
        { "name": "Val", "type": "R8" }, { "name": "Qty", "type": "I2" }, { "name": "Label", "type": "BSTR" } ] } ],
      "objects": [] })");
}

} // namespace

class LargeOracle : public doc_test {
  protected:
    static void SetUpTestSuite() {
        const std::vector<item_t> items = generated_items();
        document_ = new com_ptr<IUnknown>;
        std::string message;
        ASSERT_EQ(zfw_parse_document(document_of(items), "generated.vtd", document_->put(), &message), S_OK)
            << message;
        oracle_ = new oracle_t(classes_of_items());
        oracle_->load_items(items);
    }
    static void TearDownTestSuite() {
        delete oracle_;
        delete document_;
    }
    void SetUp() override {
        doc_test::SetUp();
        attach_document(document_->get());
        item_ = doc_table("item");
    }
    void check(const query_t &q) {
        plan_t p;
        sqlca_init(&ca_);
        fetched_t f = run_select(p.select(q.plan(p)), ca_);
        EXPECT_GT(f.rows.size(), 0u) << q.sql;
        expect_same(f, oracle_->query(q.sql), q.ordered, q.sql);
    }
    static com_ptr<IUnknown> *document_;
    static oracle_t *oracle_;
    doc_table_t item_;
};

com_ptr<IUnknown> *LargeOracle::document_ = nullptr;
oracle_t *LargeOracle::oracle_ = nullptr;

// One test, so that the document is made once: every query reads all 100,000 rows.
TEST_F(LargeOracle, SelectStatements) {
    const query_t queries[] = {
        {"SELECT COUNT(*), COUNT(Grp), SUM(Val), AVG(Qty), MIN(Val), MAX(Qty), MIN(Cat), MAX(Label) FROM item",
         false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Grp", "Val", "Qty", "Cat", "Label"});
             return p.project(s, {agg(2, nullptr), agg(2, p.ref(0)), agg(3, p.ref(1)), agg(4, p.ref(2)),
                                  agg(1, p.ref(1)), agg(0, p.ref(2)), agg(1, p.ref(3)), agg(0, p.ref(4))});
         }},
        {"SELECT Grp, COUNT(*), SUM(Val), AVG(Val), MIN(Qty), MAX(Qty) FROM item WHERE Qty < 100 "
         "GROUP BY Grp HAVING COUNT(*) > 180 ORDER BY Grp",
         true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Grp", "Val", "Qty"});
             qt_restrict_t *w = p.where(s, rel(2, p.ref(2), k_int(100)));
             qt_project_t *g = grouped(p, w, 3, {0},
                                       {p.ref(0), agg(2, nullptr), agg(3, p.ref(1)), agg(4, p.ref(1)),
                                        agg(1, p.ref(2)), agg(0, p.ref(2))});
             return p.all(p.where(g, rel(3, p.ref(1), k_int(180))), 6);
         }},
        {"SELECT DISTINCT Cat, Grp FROM item WHERE Num < 5000 ORDER BY Cat, Grp", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Cat", "Grp", "Num"});
             qt_restrict_t *w = p.where(s, rel(2, p.ref(2), k_int(5000)));
             qt_project_t *two = p.project(w, {p.ref(0), p.ref(1)});
             qt_project_attr_t d;
             d.distinct = 1;
             return p.all(p.sort(two, 2, {{0, false}, {1, false}}), 2, d);
         }},
        {"SELECT Num, Cat, Val FROM item WHERE Val BETWEEN 10 AND 20 ORDER BY Cat DESC, Val ASC, Num DESC",
         true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Num", "Cat", "Val"});
             qt_restrict_t *w = p.where(s, rel(10, p.ref(2), chain({k_int(10), k_int(20)})));
             return p.all(p.sort(w, 3, {{1, true}, {2, false}, {0, true}}), 3);
         }},
        {"SELECT Cat, COUNT(DISTINCT Grp) FROM item GROUP BY Cat ORDER BY Cat", true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Cat", "Grp"});
             return grouped(p, s, 2, {0}, {p.ref(0), agg(2, p.ref(1), true)}, 1);
         }},
        {"SELECT Grp, SUM(DISTINCT Qty), AVG(DISTINCT Qty) FROM item WHERE Grp < 5 AND Label LIKE 'L1%' "
         "GROUP BY Grp ORDER BY Grp",
         true,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(item_), item_, {"Grp", "Qty", "Label"});
             qt_restrict_t *w =
                 p.where(s, and_(rel(2, p.ref(0), k_int(5)), rel(8, p.ref(2), k_text("L1%"))));
             qt_sort_t *sorted = p.sort(w, 3, {{0, false}, {1, false}});
             return p.project(sorted, {p.ref(0), agg(3, p.ref(1), true), agg(4, p.ref(1), true)}, {},
                              {p.ref(0)});
         }},
    };
    for (const query_t &q : queries)
        check(q);
}
