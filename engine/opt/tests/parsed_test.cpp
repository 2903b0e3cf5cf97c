// The optimizer over statements the parser builds from SQL text over the sample document.
#include "opt_build.h"

#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"

#include <memory>
#include <regex>

namespace {

class Parsed : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        psr_reset_strgtab();
    }

  public:
    sql_cmd_t *parse(const char *text) {
        std::int16_t nparams = -1;
        SQLCA pca;
        sqlca_init(&pca);
        sql_cmd_t *stmt = psr_parse("davavo", text, &nparams, &pca);
        EXPECT_NE(stmt, nullptr) << text << ": " << pca.sqlcode;
        return stmt;
    }
    // The statement optimized; its plan cost in cost and cardinality.
    status_t optimize(sql_cmd_t *stmt, std::string *trace = nullptr) {
        status_t st;
        capture_t out;
        stmt->optimize(st, &ca);
        if (trace)
            *trace = out.text();
        return st;
    }
    static int count(const std::string &text, const std::string &piece) {
        int n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
            ++n;
        return n;
    }
    // A plan print without its node ids.
    static std::string ids_out_plan(const std::string &text) {
        return std::regex_replace(text, std::regex(R"(\[[0-9]+\])"), "[]");
    }
    std::string plan(sql_cmd_t *stmt) {
        capture_t out;
        qexpinfo_t *qe = stmt->vm_get_qexpinfo();
        qe->root->print(0, qe);
        return out.text();
    }
};

} // namespace

// pipe has no statistics row: 200 rows, 50 pages. Its scan costs CPU 20000 and I/O 6060; each
// of the parser's three projections adds 100 CPU, and the middle one, which only passes the
// columns on, goes.
TEST_F(Parsed, ASelectOverOneTable) {
    sql_cmd_t *stmt = parse("select tag from pipe");
    ASSERT_NE(stmt, nullptr);
    ASSERT_EQ(count(plan(stmt), "PROJECT"), 3);
    vz_switch sw("NNNNY");
    std::string trace;
    EXPECT_EQ(optimize(stmt, &trace), ST_OK);
    EXPECT_EQ(stmt->cost.cost, 6060 + 20200 / 10);
    EXPECT_EQ(stmt->cost.card, 200);
    EXPECT_EQ(count(trace, "\n["), 8) << "one table: no join captions, no change, no remote table";
    EXPECT_EQ(trace.rfind("[Original Tree]\n", 0), 0u);
    EXPECT_NE(trace.find("[After converting table scans into index scans]\n"), std::string::npos);
}

// The restriction "tag = constant" passes half of the rows (no histogram for the column).
TEST_F(Parsed, ARestrictionByAConstant) {
    sql_cmd_t *stmt = parse("select tag from pipe where tag = 'P-1'");
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(optimize(stmt), ST_OK);
    EXPECT_EQ(stmt->cost.card, 100);
}

// The parser joins the two tables without a condition and restricts the product; moving the
// restrictions down makes the restriction the join's predicate:
//   each input: CPU 20100, I/O 6060, 200 rows;
//   the product: 40000 rows, CPU (20100 + 200 x 5) x 200 - 20100 + both inputs = 4240100,
//     I/O 6060 x 199 + both inputs = 1218060;
//   a projection (+100) and the top projection (+100): CPU 4240300, total 1218060 + 424030;
//   the projection phase removes the first of them: 1218060 + 424020.
// With the restriction left above the product (phase 2 off): the restriction of two columns
// passes 0.33 of the rows, +100 CPU. With the join phase on, that is the join's key.
TEST_F(Parsed, AJoinOfTwoTables) {
    sql_cmd_t *stmt = parse("select pipe.tag, valve.tag from pipe, valve where pipe.tag = valve.tag");
    ASSERT_NE(stmt, nullptr);
    vz_switch sw("NNNNY");
    std::string trace;
    EXPECT_EQ(optimize(stmt, &trace), ST_OK);
    // The join reads the valves through a dynamic index on their tag, and the projection that
    // only reorders the join's columns goes (its 100 CPU with it).
    EXPECT_EQ(stmt->cost.card, 200);
    EXPECT_EQ(stmt->cost.cost, 72350);
    EXPECT_EQ(count(trace, "\n["), 11);
    EXPECT_NE(trace.find("[After moving the restrictions down]\n"), std::string::npos);
    EXPECT_NE(trace.find("[After optimizing the equi-joins]\n"), std::string::npos);
    EXPECT_NE(trace.find("[After converting loop joins to merge joins]\n"), std::string::npos);
    // Every other phase passes through here: each single one off leaves the same plan. Without
    // the join phase the join is a nested loop over the whole product; without the projection
    // phase the reordering projection stays.
    const std::string all_on = plan(stmt);
    for (int phase = 1; phase <= 12; ++phase) {
        sql_cmd_t *again = parse("select pipe.tag, valve.tag from pipe, valve where pipe.tag = valve.tag");
        unsigned old = opt_skip_phases(1u << phase);
        EXPECT_EQ(optimize(again), ST_OK);
        opt_skip_phases(old);
        if (phase == 2) {
            EXPECT_EQ(count(plan(again), "RESTRICT"), 1);
            EXPECT_EQ(again->cost.card, 13200);
            EXPECT_EQ(again->cost.cost, 1218060 + 424030);
            continue;
        }
        if (phase == 7) {
            EXPECT_EQ(count(plan(again), "NESTED_LOOP-JOIN"), 1);
            EXPECT_EQ(again->cost.card, 40000);
            EXPECT_EQ(again->cost.cost, 1218060 + 424020);
            continue;
        }
        if (phase == 11) {
            EXPECT_EQ(count(plan(again), "PROJECT"), count(all_on, "PROJECT") + 1);
            EXPECT_EQ(again->cost.cost, 72360);
            continue;
        }
        EXPECT_EQ(ids_out_plan(plan(again)), ids_out_plan(all_on)) << "phase " << phase;
        EXPECT_EQ(again->cost.cost, stmt->cost.cost);
    }
}

// Two join predicates whose candidates rank the same (each an unindexed valve column against the
// pipe's object id, a lookup per valve): the first candidate keys the join, and the join prints
// its key first. The candidates follow the predicate records, which run from the text's last
// condition to its first, so the key is the valve column of the last condition, whichever it is.
TEST_F(Parsed, TheFirstOfTiedJoinCandidatesIsChosen) {
    const struct {
        const char *text, *key;
    } cases[] = {
        {"select valve.tag from valve, pipe where valve.position = pipe.oid and valve.actuatorcount = pipe.oid",
         "actuatorcount"},
        {"select valve.tag from valve, pipe where valve.actuatorcount = pipe.oid and valve.position = pipe.oid",
         "position"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        sql_cmd_t *stmt = parse(c.text);
        ASSERT_NE(stmt, nullptr);
        ASSERT_EQ(optimize(stmt), ST_OK);
        const std::string text = plan(stmt);
        // The valve side's columns in order (tag, then the two of the conditions), then the
        // join's predicates, its key first.
        std::smatch m;
        ASSERT_TRUE(std::regex_search(
            text, m,
            std::regex(R"(davavo\.valve\.tag\n\|   \|   , davavo\.valve\.(\w+)\n\|   \|   , davavo\.valve\.(\w+))")))
            << text;
        const std::string second = m[1], third = m[2];
        ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(\(PEXPR([0-9]+)\) = \(PEXPR[0-9]+\))"))) << text;
        EXPECT_EQ(m[1] == "2" ? second : m[1] == "3" ? third : std::string(), c.key) << text;
    }
}
