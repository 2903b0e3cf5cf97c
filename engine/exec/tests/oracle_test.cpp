// Hand-built plans against SQLite on the sample document: every plan has the shape the
// optimizer gives a query (a projection of the table's columns over the table scan,
// restrictions over it, a sort wherever rows must arrive ordered, DISTINCT aggregates over rows
// ordered on their argument) and is run through the select statement's operations, fetching row
// by row into a descriptor area. The compiled statements of e2e_test.cpp ask the same of the
// parser's and the optimizer's trees.
#include "oracle.h"

#include "platform/framework/tests/fw_test.h"

#include <fstream>
#include <functional>

using json = nlohmann::json;

namespace {

// A query: the SQL for SQLite and the plan that computes it.
struct query_t {
    const char *sql;
    bool ordered;
    std::function<qtree_t *(plan_t &)> plan;
};

// A grouped projection with keys (child positions) and outputs; the rows reach it ordered on
// the keys (and then on the DISTINCT argument) through a sort of the child's n columns.
qt_project_t *grouped(plan_t &p, qtree_t *child, int n, std::vector<int> keys, std::vector<etree_t *> outputs,
                      int distinct_arg = -1) {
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

class HandBuiltPlans : public doc_test {
  protected:
    static void SetUpTestSuite() {
        std::ifstream in(sample_path());
        doc_ = new json(json::parse(in));
        oracle_ = new oracle_t(*doc_);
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

json *HandBuiltPlans::doc_ = nullptr;
oracle_t *HandBuiltPlans::oracle_ = nullptr;

TEST_F(HandBuiltPlans, SelectStatements) {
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
        {"SELECT COUNT(*), SUM(Rating), AVG(Rating), MIN(Mark), MAX(Facing) FROM nozzle WHERE Rating >= 300", false,
         [&](plan_t &p) {
             qt_project_t *s = p.scan(p.table(nozzle), nozzle, {"Rating", "Mark", "Facing"});
             qt_restrict_t *w = p.where(s, rel(5, p.ref(0), k_int(300)));
             return p.project(
                 w, {agg(2, nullptr), agg(3, p.ref(0)), agg(4, p.ref(0)), agg(1, p.ref(1)), agg(0, p.ref(2))});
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

TEST_F(HandBuiltPlans, EveryDistinctAggregate) {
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

// An AND that the optimizer marked to read its right operand first over a left operand that
// is not free of effects is answered as written: the left operand's division by zero is
// reported, though the right operand rejects every row.
TEST_F(HandBuiltPlans, AnAndReadRightFirstKeepsAnOperandThatMayFailInItsPlace) {
    const doc_table_t pipe = doc_table("pipe");
    plan_t p;
    qt_project_t *s = p.scan(p.table(pipe), pipe, {"Tag", "SegmentCount"});
    sql_et_logop_t *both = and_(rel(3, ar(3, p.ref(1), k_int(0)), k_int(0)), rel(0, p.ref(0), k_text("nothing")));
    both->right_first = 1;
    sqlca_init(&ca_);
    const fetched_t f = run_select(p.select(p.project(p.where(s, both), {p.ref(0)})), ca_);
    EXPECT_EQ(f.status, ST_DIVZERO);
    EXPECT_TRUE(f.rows.empty());
}
