// Catalog statements: completion of the texts, statement ids, and the four forms of a run.
#include "engine/dict/tests/test_runner.h"

#include "engine/runtime/status.h"

#include <cstring>
#include <set>
#include <string>

namespace {

// The form a schema name takes inside a text: padded to 32 characters, then a dot. "davavo" gets
// 26 blanks. A name longer than 32 would make the blank count wrap around.
std::string completed(const char *name) { return std::string(name) + std::string(32 - std::strlen(name), ' ') + "."; }

// Fixture for the statement tables. The schema name has to be loaded before the four init calls,
// because they write it into the texts.
class CatalogStatements : public ::testing::Test {
  protected:
    void SetUp() override {
        std::strcpy(saved_, sys_schema());
        ASSERT_EQ(sys_schema_load(), 0);
        ddm_stmt_init();
        ddm_tmpl_init();
        stat_stmt_init();
        stat_tmpl_init();
    }
    void TearDown() override {
        // A test may have put another schema name in place, so the old one is restored first and
        // the statement texts are then completed from it again.
        std::strcpy(sys_schema(), saved_);
        ddm_stmt_init();
    }
    char saved_[DDM_NAME];
};

// Collects trace lines as "tag: text" while it lives. The list is static because the sink's
// function captures nothing and so cannot reach an object; each new object empties it, so only one
// should be in use at a time.
struct errors_t {
    static std::vector<std::string> &seen() {
        static std::vector<std::string> s;
        return s;
    }
    trace_sink_t old;
    errors_t() {
        seen().clear();
        old = trace_set_sink(
            {[](int, const char *tag, const char *text) { seen().push_back(std::string(tag) + ": " + text); },
             nullptr});
    }
    // Without this the sink would stay installed and keep collecting after the test.
    ~errors_t() { trace_set_sink(old); }
    bool has(const std::string &s) const {
        for (auto &e : seen())
            if (e == s)
                return true;
        return false;
    }
};

} // namespace

TEST_F(CatalogStatements, TheSchemaNameIsCompletedInThirtyTwoCharacters) {
    EXPECT_STREQ(sys_schema(), "davavo");
    std::string t = cat_stmt(1001).text;
    EXPECT_NE(t.find("from " + completed("davavo") + "systables where owner = :owner and tbl = :tbl"),
              std::string::npos)
        << t;
    EXPECT_EQ(t.find("SUP USER STRING"), std::string::npos);
}

TEST_F(CatalogStatements, EveryPlaceholderOfATextIsCompleted) {
    for (int n : {1072, 1073, 1075, 1083, 1088, 1091, 1099, 1102, 1104}) {
        std::string t = cat_stmt(n).text;
        EXPECT_EQ(t.find("SUP USER STRING"), std::string::npos) << n;
        EXPECT_GE(t.find(completed("davavo")), 0u);
        // First and last occurrence differ only if the schema was filled in at least twice, which
        // catches a completion that stops after the first placeholder.
        EXPECT_NE(t.find(completed("davavo")), t.rfind(completed("davavo"))) << n << " has two";
    }
    std::string s = stat_stmt(2011).text;
    EXPECT_EQ(s.find("SUP USER STRING"), std::string::npos);
    // A statistics template keeps its own fields after the completed schema.
    std::string t = stat_tmpl(2012).text;
    // The %s fields must survive, since they are formatted later, when the template is run.
    EXPECT_EQ(t.find("insert into " + completed("davavo") + "%s ( tblid,colid,%s)"), 0u) << t;
}

TEST_F(CatalogStatements, AnotherSchemaNameIsLeftAlignedInBlanks) {
    std::strcpy(sys_schema(), "cat");
    // Changing the name alone does not touch the texts; they are completed here. "cat" is followed
    // by 29 blanks, so the text keeps its length whatever the name.
    ddm_stmt_init();
    EXPECT_NE(std::string(cat_stmt(1115).text).find("from " + completed("cat") + "systables"), std::string::npos);
}

TEST_F(CatalogStatements, TablesRunInNumberOrderToTheirEndEntries) {
    EXPECT_EQ(cat_stmt(1001).num, 1001);
    EXPECT_EQ(cat_stmt(1115).num, 1115);
    // Steps from the last statement to the entry behind it. Number 0 and a null text mark the end,
    // so a statement added after 1115 has to go before that entry.
    EXPECT_EQ((&cat_stmt(1115) + 1)->num, 0);
    EXPECT_EQ((&cat_stmt(1115) + 1)->text, nullptr);
    EXPECT_EQ((&cat_tmpl(1003) + 1)->num, 0);
    EXPECT_EQ((&stat_stmt(2027) + 1)->num, 0);
    EXPECT_EQ((&stat_tmpl(2013) + 1)->num, 0);
    EXPECT_STREQ(cat_tmpl(1002).text, "create %s index %s on %s.%s (%s) ");
    EXPECT_NE(std::string(stat_stmt(2016).text).find("sysvarcharstat where"), std::string::npos);
    EXPECT_NE(std::string(stat_stmt(2027).text).find("sysbigintstat where"), std::string::npos);
}

TEST_F(CatalogStatements, IdsCarryNumberAndKindAndNeverCollide) {
    EXPECT_EQ(catstmt_number(&cat_stmt(1001).id), 1001);
    EXPECT_EQ(catstmt_number(&stat_stmt(2005).id), 2005);
    EXPECT_EQ(catstmt_number(&cat_tmpl(1001).id), 0) << "a template is of kind 1";
    EXPECT_TRUE(cat_tmpl(1001).is_template());
    EXPECT_FALSE(cat_stmt(1001).is_template());
    std::set<std::string> ids;
    auto add = [&](const catstmt_t &s) {
        // The 16 raw bytes of the id are the key. The explicit length matters, because an id may
        // contain zero bytes that would cut a plain string short.
        EXPECT_TRUE(ids.insert(std::string(reinterpret_cast<const char *>(&s.id), 16)).second) << s.num;
    };
    for (int n = CAT_FIRST; n <= CAT_LAST; ++n)
        add(cat_stmt(n));
    for (int n = CAT_FIRST; n <= CAT_TMPL_LAST; ++n)
        add(cat_tmpl(n));
    for (int n = STAT_FIRST; n <= STAT_LAST; ++n)
        add(stat_stmt(n));
    for (int n = STAT_FIRST; n <= STAT_TMPL_LAST; ++n)
        add(stat_tmpl(n));
    qre_uid_t generated;
    gen_uid(&generated);
    EXPECT_EQ(catstmt_number(&generated), 0) << "a generated id carries the process id";
}

TEST_F(CatalogStatements, ATemplateGetsAFreshIdForEveryRun) {
    catstmt_t &t = cat_tmpl(1002);
    t.renew();
    // A copy is needed: t refers to the table entry itself, whose id the second renew overwrites.
    qre_uid_t first = t.id;
    t.renew();
    EXPECT_FALSE(uid_same(first, t.id));
    EXPECT_EQ(t.num, 1002);
}

// ---------------------------------------------------------------------------------------------
// The forms of a run

class Forms : public dict_fixture {};

TEST_F(Forms, ACursorRunsUnderTheSchemaWithTheCounterRaisedUntilItCloses) {
    EXPECT_EQ(ssm_internal_depth, 0);
    {
        // The inputs and outputs are declared before the cursor, so they outlive it if it is
        // closed by its destructor.
        cat_vars_t in;
        in.in_text("davavo").in_text("pipe");
        std::int32_t id, segid, rssid;
        char c[6][2];
        cat_vars_t out;
        // Outputs are bound in the order of the selected columns: three integers, then six
        // one-character texts, each with room for its terminating zero.
        out.out_int(&id).out_int(&segid).out_int(&rssid);
        for (auto &x : c)
            out.out_text(x, 2);
        cat_cursor_t cur(cat_stmt(1001));
        ASSERT_EQ(cur.open(&in), ST_OK);
        EXPECT_EQ(ssm_internal_depth, 1);
        EXPECT_EQ(cur.fetch(out), ST_OK);
        EXPECT_EQ(id, 100);
        EXPECT_EQ(cur.fetch(out), ST_NODATA);
        EXPECT_EQ(cur.close("t"), ST_OK);
        EXPECT_EQ(ssm_internal_depth, 0);
    }
    // One open, two fetches and one close make four calls, and all of them, the close included,
    // must be made before the depth is lowered.
    ASSERT_EQ(runner->calls.size(), 4u);
    for (const auto &c : runner->calls) {
        EXPECT_EQ(c.user, "davavo");
        EXPECT_EQ(c.number, 1001);
        EXPECT_EQ(c.depth, 1);
    }
}

// No close is called here, so the destructor has to do it when the block ends; otherwise the depth
// would stay at 1.
TEST_F(Forms, ACursorLeftOpenIsClosedAndTheCounterLowered) {
    {
        cat_vars_t in;
        in.in_text("davavo").in_text("pipe");
        cat_cursor_t cur(cat_stmt(1001));
        ASSERT_EQ(cur.open(&in), ST_OK);
    }
    EXPECT_EQ(ssm_internal_depth, 0);
    EXPECT_EQ(runner->calls.back().op, "close");
}

TEST_F(Forms, FailuresOfOpenFetchAndClose) {
    errors_t errors;
    cat_vars_t in;
    in.in_text("davavo").in_text("pipe");
    std::int32_t id;
    cat_vars_t out;
    out.out_int(&id);
    // A failed open must lower the depth again by itself, as nothing is left to be closed.
    runner->fail_open[1115] = -20300;
    {
        cat_vars_t in1;
        in1.in_small(100, 4);
        cat_cursor_t cur(cat_stmt(1115));
        EXPECT_EQ(cur.open(&in1), -20300);
    }
    EXPECT_EQ(ssm_internal_depth, 0);
    // The 0 makes the first fetch fail. The cursor remains open after that and still has to be
    // closed.
    runner->fail_fetch[1115] = {0, -20400};
    runner->fail_close[1115] = -20500;
    {
        cat_vars_t in1;
        in1.in_small(100, 4);
        cat_cursor_t cur(cat_stmt(1115));
        runner->fail_open.clear();
        ASSERT_EQ(cur.open(&in1), ST_OK);
        EXPECT_EQ(cur.fetch(out), -20400);
        // A failing close is reported as -1 and not as the runner's -20500; the caller's tag goes
        // into the trace line.
        EXPECT_EQ(cur.close("tag"), -1);
        EXPECT_TRUE(errors.has("tag: ssm_close failed"));
    }
    EXPECT_EQ(ssm_internal_depth, 0);
}

TEST_F(Forms, ASelectAnswersItsRowOrNoData) {
    runner->add("sys_tbl_constrs", {"davavo", "pipe", "pk", "P", "pipe_pk"});
    cat_vars_t in;
    in.in_text("davavo").in_text("pipe").in_text("pk");
    char type[2], idx[DDM_NAME];
    cat_vars_t out;
    out.out_text(type, 2).out_text(idx, DDM_NAME);
    EXPECT_EQ(cat_select(cat_stmt(1092), &in, out), ST_OK);
    EXPECT_STREQ(idx, "pipe_pk");
    cat_vars_t none;
    none.in_text("davavo").in_text("pipe").in_text("other");
    EXPECT_EQ(cat_select(cat_stmt(1092), &none, out), ST_NODATA);
    // The depth was 1 during the run and is 0 afterwards, also when no row was found.
    EXPECT_EQ(runner->calls.back().depth, 1);
    EXPECT_EQ(ssm_internal_depth, 0);
}

TEST_F(Forms, StatementsThatWouldChangeTheCatalogAreRefusedByTheReadOnlyCatalog) {
    cat_vars_t in;
    in.in_text("davavo").in_text("pipe");
    // The refusal comes from the runner: the call is recorded, so the statement did pass through
    // the internal form at depth 1.
    EXPECT_EQ(cat_execute(cat_stmt(1007), &in), ST_NOTIMPL);
    EXPECT_EQ(runner->calls.back().op, "execute");
    EXPECT_EQ(runner->calls.back().depth, 1);
}

TEST_F(Forms, ATemplateIsFormattedAndRunsUnderItsUserWithAFreshId) {
    // Copied before the run, since the run renews the id in the template entry.
    qre_uid_t before = cat_tmpl(1003).id;
    std::int32_t work = 0;
    EXPECT_EQ(cat_prepexec(cat_tmpl(1003), "bob", &work, "i1", "bob", "t"), ST_NOTIMPL);
    EXPECT_EQ(runner->calls.back().text, "drop index i1 on bob.t ");
    EXPECT_EQ(runner->calls.back().user, "bob");
    EXPECT_FALSE(uid_same(before, cat_tmpl(1003).id));
    // This name alone is as long as the limit, so with the rest of the template the text cannot
    // fit and the run is refused instead of cut short.
    std::string longname(CAT_TEXT_MAX, 'x');
    EXPECT_EQ(cat_prepexec(cat_tmpl(1003), "bob", &work, longname.c_str(), "bob", "t"), ST_TEXT_LONG);
}

TEST_F(Forms, WithoutAStatementManagerEveryRunIsNotImplemented) {
    cat_set_runner(nullptr);
    cat_vars_t in;
    in.in_text("davavo").in_text("pipe");
    cat_cursor_t cur(cat_stmt(1001));
    EXPECT_EQ(cur.open(&in), ST_NOTIMPL);
    EXPECT_EQ(cat_isolation(), 0);
    EXPECT_EQ(cat_admin(9, nullptr), ST_NOTIMPL);
    // Put back so that the fixture does not end without its runner.
    cat_set_runner(runner);
}

// An internal run is recognised by its user and by the depth at which its scope was opened, and
// only the innermost scope counts.
TEST_F(Forms, InternalRunsAreTheEngineOwnOnlyForTheirUserAndDepth) {
    EXPECT_FALSE(cat_internal_for("davavo"));
    {
        cat_scope_t outer(sys_schema());
        EXPECT_TRUE(cat_internal_for("davavo"));
        EXPECT_FALSE(cat_internal_for("alice")) << "another user's statement meanwhile";
        {
            cat_scope_t inner("alice");
            EXPECT_TRUE(cat_internal_for("alice"));
            EXPECT_FALSE(cat_internal_for("davavo"));
        }
        // A statement raised the counter by itself, not through an internal run.
        ++ssm_internal_depth;
        EXPECT_FALSE(cat_internal_for("davavo"));
        --ssm_internal_depth;
        EXPECT_TRUE(cat_internal_for("davavo"));
    }
    EXPECT_EQ(ssm_internal_depth, 0);
}

TEST(CatVars, InputsAreCopiedAndBoundedOutputsWritten) {
    cat_vars_t v;
    v.in_text("a-very-long-name-that-is-longer-than-thirty-two-characters");
    // Text is cut to 32 characters, and the stored length of 33 includes the terminating zero.
    EXPECT_EQ(std::strlen(static_cast<const char *>(v[0].data)), 32u);
    EXPECT_EQ(v[0].len, 33);
    v.in_small(7, 2);
    EXPECT_EQ(v[1].host, HOST_SMALLINT);
    std::int16_t s;
    std::memcpy(&s, v[1].data, 2);
    EXPECT_EQ(s, 7);
    EXPECT_TRUE(v.ok());
    // Two columns are already in, so this many more must overflow. The calls themselves report
    // nothing; the caller has to ask ok() before using the object.
    for (int i = 0; i < CAT_VARS; ++i)
        v.in_int(i);
    EXPECT_FALSE(v.ok()) << "more than 16 columns";
    cat_vars_t big;
    // Five columns are few enough, so it is the space that runs out: each takes its declared 239,
    // at least 1195 bytes in all, although the text is one character.
    for (int i = 0; i < 5; ++i)
        big.in_text("x", 239);
    EXPECT_FALSE(big.ok()) << "more input than the object holds";
}
