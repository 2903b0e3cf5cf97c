// The parser over the table of statements in psr_cases.txt, and the behaviours a table does
// not show: nesting of parses and of query blocks, limits, parameter numbering, precedence.
#include "psr_harness.h"

#include "engine/front/parser/grammar/psr_lex.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

struct golden_case {
    std::string sql;
    std::string expected;
};

std::string cases_path() {
    const char *root = std::getenv("ZOR_SOURCE_DIR");
    return std::string(root ? root : ".") + "/engine/front/tests/psr_cases.txt";
}

// The file's header comments and its cases.
void read_cases(std::string &header, std::vector<golden_case> &cases) {
    std::ifstream in(cases_path());
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("== ", 0) == 0)
            cases.push_back({line.substr(3), ""});
        else if (cases.empty())
            header += line + "\n";
        else
            cases.back().expected += line + "\n";
    }
}

class Cases : public psr_test {};

TEST_F(Cases, EveryStatementOfTheTable) {
    std::string header;
    std::vector<golden_case> cases;
    read_cases(header, cases);
    ASSERT_GT(cases.size(), 100u);
    bool update = std::getenv("PSR_GOLDEN") != nullptr;
    std::ostringstream rewritten;
    rewritten << header;
    for (const auto &c : cases) {
        psr_reset_strgtab();
        std::string got = outcome(c.sql) + "\n";
        if (update)
            rewritten << "== " << c.sql << "\n" << got;
        else
            EXPECT_EQ(got, c.expected) << c.sql;
        EXPECT_EQ(psr_env_level, -1) << c.sql;
    }
    if (update)
        std::ofstream(cases_path()) << rewritten.str();
}

class Parse : public psr_test {};

TEST_F(Parse, EmptyTextAnswersNullWithoutTouchingTheSQLCA) {
    ca.sqlcode = 7;
    EXPECT_EQ(psr_parse("u1", "", &nparams, &ca), nullptr);
    EXPECT_EQ(psr_parse("u1", nullptr, &nparams, &ca), nullptr);
    EXPECT_EQ(ca.sqlcode, 7);
    EXPECT_EQ(psr_env_level, -1);
}

void collect_params(etree_t *e, std::set<int> &numbers) {
    if (!e)
        return;
    if (e->psr_nodetype() == 7)
        numbers.insert(static_cast<et_param_t *>(e)->pno);
    collect_params(e->le(), numbers);
    collect_params(e->re(), numbers);
    collect_params(e->next, numbers);
}

TEST_F(Parse, ParametersAreNumberedInTextOrder) {
    sql_cmd_t *stmt = parse("select a from t where a = ? and b = :x and c = ? indicator ?");
    ASSERT_NE(stmt, nullptr);
    EXPECT_EQ(nparams, 3);
    auto *s = static_cast<sql_select_t *>(stmt);
    std::set<int> numbers;
    pl_iter_t it(*s->qe.pelist);
    while (auto *e = static_cast<pe_entry_t *>(it.next()))
        collect_params(e->expr, numbers);
    EXPECT_EQ(numbers, (std::set<int>{0, 1, 2}));
}

TEST_F(Parse, NodeIdsAndExpressionNumbersRestartWithEveryParse) {
    sql_cmd_t *a = parse("select a, b from t where a = 1");
    ASSERT_NE(a, nullptr);
    std::string first = psr_dump(a);
    sql_cmd_t *b = parse("select a, b from t where a = 1");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(psr_dump(b), first);
}

// Subqueries nest to 24 levels below the statement's query; the 25th is refused.
TEST_F(Parse, QueryBlocksNestTo24Levels) {
    auto nested = [](int depth) {
        std::string sql = "select a from t where a in ";
        for (int i = 0; i < depth - 1; ++i)
            sql += "(select a from t where a in ";
        sql += "(select a from u)";
        sql += std::string(depth - 1, ')');
        return sql;
    };
    EXPECT_NE(parse(nested(24)), nullptr) << ca.sqlcode;
    EXPECT_EQ(parse(nested(25)), nullptr);
    EXPECT_EQ(ca.sqlcode, -20024);
    EXPECT_EQ(psr_env_level, -1);
}

TEST_F(Parse, AStatementHoldsAt250Tables) {
    auto from = [](int n) {
        std::string sql = "select t0.a from t t0";
        for (int i = 1; i < n; ++i)
            sql += ", t t" + std::to_string(i);
        return sql;
    };
    EXPECT_NE(parse(from(250)), nullptr) << ca.sqlcode;
    EXPECT_EQ(parse(from(251)), nullptr);
    EXPECT_EQ(ca.sqlcode, -20026);
}

TEST_F(Parse, DeepExpressionsGrowTheStacks) {
    std::string sql = "select a from t where a = ";
    sql += std::string(2000, '(') + "1" + std::string(2000, ')');
    EXPECT_NE(parse(sql), nullptr) << ca.sqlcode;
    std::string minus = "select a from t where a = ";
    for (int i = 0; i < 600; ++i)
        minus += "- ";
    EXPECT_NE(parse(minus + "1"), nullptr) << ca.sqlcode;
}

TEST_F(Parse, TooDeepNestingOfParenthesesIsRefusedNotACrash) {
    std::string sql = "select a from t where a = " + std::string(200000, '(') + "1";
    EXPECT_EQ(parse(sql), nullptr);
    EXPECT_EQ(ca.sqlcode, -20003);
    EXPECT_STREQ(ca.sqlerrmc, "yacc stack overflow");
}

TEST_F(Parse, SyntaxErrorMessageAndOffset) {
    EXPECT_EQ(parse("select a fromm t"), nullptr);
    EXPECT_EQ(ca.sqlcode, -20003);
    EXPECT_STREQ(ca.sqlerrmc, "syntax error");
    EXPECT_EQ(ca.sqlerrml, 12);
    EXPECT_EQ(ca.sqlerrd[4], 15);
}

// The set operators share one level and group from the left.
TEST_F(Parse, SetOperatorsAreLeftAssociativeOnOneLevel) {
    // INTERSECT and MINUS become nested predicates of their left SELECT, distributed over a
    // UNION input, so the grouping shows in the built tree: "UNION" where a union is, then
    // the tables in scan order, each run of one table's name once.
    auto shape = [this](const std::string &sql) {
        std::string dump = outcome(sql);
        EXPECT_EQ(dump.rfind("SELECT", 0), 0u) << sql << "\n" << dump;
        std::string plan = dump.substr(0, dump.find("Expressions :"));
        std::string out, last;
        std::istringstream lines(plan);
        for (std::string line; std::getline(lines, line);) {
            std::string word;
            if (line.find("UNION [") != std::string::npos)
                word = "UNION";
            else if (auto at = line.find("u1."); at != std::string::npos && line.find(" [", at) != std::string::npos)
                word = line.substr(at + 3, line.find(' ', at) - at - 3);
            if (word.empty() || word == last)
                continue;
            out += (out.empty() ? "" : " ") + word;
            last = word;
        }
        return out;
    };
    // (t UNION u) MINUS v: both union inputs lose the rows of v.
    EXPECT_EQ(shape("select a from t union select b from u minus select e from v"), "UNION t v u v");
    // (t MINUS u) UNION v.
    EXPECT_EQ(shape("select a from t minus select b from u union select e from v"), "UNION t u v");
    // (t INTERSECT u) UNION v.
    EXPECT_EQ(shape("select a from t intersect select b from u union select e from v"), "UNION t u v");
    // (t UNION u) INTERSECT v.
    EXPECT_EQ(shape("select a from t union select b from u intersect select e from v"), "UNION t v u v");
    EXPECT_EQ(shape("select a from t union (select b from u intersect select e from v)"), "UNION t u v");
}

// A parse started from inside an action (the dictionary runs a statement of its own while the
// outer statement resolves a table) leaves the outer parse as it was.
TEST_F(Parse, NestedParseFromAnActionLeavesTheOuterParseIntact) {
    const char *outer = "select a, c from t where a = 1 and b in (select b from u) order by 2";
    std::string plain = outcome(outer);
    ASSERT_EQ(plain.rfind("SELECT", 0), 0u) << plain;

    static int nested_runs;
    static int nested_levels;
    static std::string nested_dump;
    nested_runs = 0;
    psr_catalog_hook = [] {
        if (nested_runs++ > 0)
            return;
        psr_catalog_hook = nullptr;
        SQLCA inner{};
        sqlca_init(&inner);
        std::int16_t n = 0;
        nested_levels = psr_env_level;
        sql_cmd_t *s = psr_parse("u2", "select x from o where x = 'strings of a nested parse'", &n, &inner);
        nested_dump = s ? psr_dump(s) : "error " + std::to_string(inner.sqlcode);
        EXPECT_EQ(psr_env_level, nested_levels);
    };
    ddm_reset_caches(); // so that the outer parse runs catalog statements again
    std::string again = outcome(outer);
    psr_catalog_hook = nullptr;
    EXPECT_EQ(nested_runs, 1);
    EXPECT_EQ(nested_levels, 0);
    EXPECT_EQ(nested_dump.rfind("SELECT", 0), 0u) << nested_dump;
    EXPECT_EQ(again, plain);
}

TEST_F(Parse, FailingNestedParseLeavesTheOuterParseIntact) {
    const char *outer = "select a from t where b = 2";
    std::string plain = outcome(outer);
    static int fired;
    fired = 0;
    psr_catalog_hook = [] {
        psr_catalog_hook = nullptr;
        SQLCA inner{};
        sqlca_init(&inner);
        EXPECT_EQ(psr_parse("u1", "select nothing from nowhere", nullptr, &inner), nullptr);
        EXPECT_EQ(inner.sqlcode, -20005);
        ++fired;
    };
    ddm_reset_caches();
    EXPECT_EQ(outcome(outer), plain);
    EXPECT_EQ(fired, 1);
    psr_catalog_hook = nullptr;
}

TEST_F(Parse, NestingBeyondFiveLevelsIsRefused) {
    static bool fired[8];
    static std::vector<int> codes;
    for (bool &f : fired)
        f = false;
    codes.clear();
    // Every level starts one parse at the next level, on its first table lookup.
    psr_catalog_hook = [] {
        int level = psr_env_level;
        if (level < 0 || level > 5 || fired[level])
            return;
        fired[level] = true;
        SQLCA inner{};
        sqlca_init(&inner);
        sql_cmd_t *s = psr_parse("u1", "select a from t", nullptr, &inner);
        codes.push_back(s ? 0 : inner.sqlcode);
    };
    EXPECT_NE(parse("select a from t"), nullptr);
    psr_catalog_hook = nullptr;
    // Levels 1 to 4 parse; a parse at level 5 has no environment and fails with its code.
    EXPECT_EQ(codes, (std::vector<int>{-20000, 0, 0, 0, 0}));
    EXPECT_EQ(psr_env_level, -1);
}

TEST_F(Parse, LevelIsBackAtMinusOneAfterEveryKindOfFailure) {
    const char *failing[] = {
        "select a from t where",
        "select a from nosuch",
        "select z from t",
        "select 'open from t",
        "delete from t where",
        "update t set a = max(b)",
        "insert into t (a) values (1, 2)",
        "call nosuch()",
        "select a from t union select a, b from u",
    };
    for (const char *sql : failing) {
        EXPECT_EQ(parse(sql), nullptr) << sql;
        EXPECT_NE(ca.sqlcode, 0) << sql;
        EXPECT_EQ(psr_env_level, -1) << sql;
        EXPECT_EQ(psr_cur_env, nullptr) << sql;
    }
}

} // namespace

namespace {

class ParseChk : public psr_test {
  protected:
    std::uint8_t allowed_for(const char *text, int kind, status_t *status = nullptr) {
        status_t st;
        std::uint8_t allowed = 9;
        sql_cmd_t *stmt = nullptr;
        sqlca_init(&ca);
        psr_parse_chk(st, "u1", text, &nparams, &ca, kind, allowed, stmt);
        if (status)
            *status = st;
        EXPECT_EQ(psr_env_level, -1);
        return stmt ? allowed : 99;
    }
};

TEST_F(ParseChk, ReadIsAlwaysAllowed) { EXPECT_EQ(allowed_for("select distinct t.a from t, u where t.b = u.b", 1), 1); }

TEST_F(ParseChk, DeleteNeedsOneTableWithoutDistinctGroupingOrAggregates) {
    EXPECT_EQ(allowed_for("select a, b from t where a > 1", 4), 1);
    EXPECT_EQ(allowed_for("select distinct a from t", 4), 0);
    EXPECT_EQ(allowed_for("select a from t group by a", 4), 0);
    EXPECT_EQ(allowed_for("select count(*) from t", 4), 0);
    EXPECT_EQ(allowed_for("select t.a from t, u", 4), 0);
    EXPECT_EQ(allowed_for("select a from t where a in (select a from u)", 4), 1);
}

// Insert needs every NOT NULL column of the one base table among the view's columns; update
// and insert need plain columns only.
TEST_F(ParseChk, InsertAndUpdateThroughTheViewColumns) {
    EXPECT_EQ(allowed_for("select a, b from t", 2), 1);
    EXPECT_EQ(allowed_for("select b, c from t", 2), 0);
    EXPECT_EQ(allowed_for("select b, c from t", 3), 1);
    EXPECT_EQ(allowed_for("select a + 1, b from t", 3), 0);
    EXPECT_EQ(allowed_for("select a + 1, b from t", 2), 0);
    EXPECT_EQ(allowed_for("select t.a from t, u", 2), 0);
}

TEST_F(ParseChk, AFailingViewTextGivesNoStatementAndStatusZero) {
    status_t st = 5;
    EXPECT_EQ(allowed_for("select nothing from t", 4, &st), 99);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(ca.sqlcode, ST_COL_NOTFOUND);
}

} // namespace

namespace {

class Marks : public psr_test {};

// IS NULL compares with NULL as a value: the comparison carries the NULL-comparison mark.
TEST_F(Marks, IsNullComparisonsCarryTheNullCompareMark) {
    auto *s = static_cast<sql_select_t *>(parse("select a from t where c is null and b = 1"));
    ASSERT_NE(s, nullptr);
    std::vector<std::uint8_t> marks;
    pl_iter_t it(*s->qe.pelist);
    while (auto *e = static_cast<pe_entry_t *>(it.next())) {
        etree_t *x = e->expr;
        if (x && x->psr_nodetype() == 0) {
            marks.push_back(static_cast<et_relop_t *>(x->le())->marks[RM_NULLCMP]);
            marks.push_back(static_cast<et_relop_t *>(x->re())->marks[RM_NULLCMP]);
        }
    }
    EXPECT_EQ(marks, (std::vector<std::uint8_t>{1, 0}));
}

} // namespace
