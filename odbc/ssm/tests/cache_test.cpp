// Compiling and caching statements.
#include "ssm_fixture.h"

#include "engine/runtime/dbg.h"
#include "engine/runtime/status.h"
#include "engine/runtime/tests/log_capture.h"
#include "odbc/rq/engine.h"

#include <cstring>
#include <vector>

namespace {

std::vector<std::string> traced;
void on_out(int, const char *text) { traced.emplace_back(text); }

class ssm_cache : public ssm_test {
  protected:
    status_t compile(const qre_uid_t &key, const char *text = "select 1") {
        stmtinfo *rec = nullptr;
        return ssm_get_tree(user, &key, 0, text, 1, &rec, &ca);
    }
    bool cached(const qre_uid_t &key) {
        const stmtinfo *rec = ssm_pool_record(&key);
        return rec && rec->stmt;
    }
};

} // namespace

TEST_F(ssm_cache, CompilesParseViewsOptimizeInitThenCaches) {
    const qre_uid_t key = fresh();
    stmtinfo *rec = nullptr;
    EXPECT_EQ(ssm_get_tree(user, &key, 0, "select 3", 0, &rec, &ca), -1);
    EXPECT_EQ(ssm_get_tree(user, &key, 0, "select 3", 1, &rec, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "parse vm_view_substn optimize init");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(std::memcmp(&rec->key, &key, sizeof key), 0);
    EXPECT_TRUE(uid_same(rec->stamp, *proc_uid2()));
    stmtinfo *again = nullptr;
    EXPECT_EQ(ssm_get_tree(user, &key, 0, "select 3", 1, &again, &ca), ST_OK);
    EXPECT_EQ(again, rec);
    EXPECT_EQ(rec_ops(), ""); // found: no operation of the statement runs
}

// A failure at any step leaves nothing behind: no record, no entry.
TEST_F(ssm_cache, FailedCompilationLeavesNothing) {
    const struct {
        const char *fail;
        const char *text;
        const char *ops;
    } cases[] = {
        {"", "bad text", "parse"},
        {"vm_view_substn", "select", "parse vm_view_substn"},
        {"optimize", "select", "parse vm_view_substn optimize"},
        {"init", "select", "parse vm_view_substn optimize init"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fail);
        rec_fail.clear();
        if (*c.fail)
            rec_fail[c.fail] = -20008;
        const qre_uid_t key = fresh();
        EXPECT_NE(compile(key, c.text), ST_OK);
        EXPECT_EQ(rec_ops(), c.ops);
        EXPECT_EQ(ssm_pool_record(&key), nullptr);
        EXPECT_EQ(ssm_records_in_use(), 0);
    }
}

TEST_F(ssm_cache, ConfiguredSizesHaveTheirLeastValues) {
    traced.clear();
    trace_sink_t previous = trace_set_sink({nullptr, on_out});
    restart("50", "3");
    trace_set_sink(previous);
    EXPECT_EQ(ssm_cached_statements, 100);
    EXPECT_EQ(ssm_open_cursors, 10);
    EXPECT_EQ(ssm_curtbl()->capacity(), 10);
    EXPECT_EQ(traced, (std::vector<std::string>{"Number of CACHED STATEMENTS too small - setting to 100",
                                                "Number of OPEN CURSORS too small - setting to 3"}));
    restart(nullptr, nullptr);
    EXPECT_EQ(ssm_cached_statements, 100);
    EXPECT_EQ(ssm_open_cursors, 10);
    restart("150", "12");
    EXPECT_EQ(ssm_cached_statements, 150);
    EXPECT_EQ(ssm_curtbl()->capacity(), 12);
}

// The cache holds CACHED_STATEMENTS statements and evicts the least recently used one; a
// lookup makes a statement the most recently used.
TEST_F(ssm_cache, EvictsTheLeastRecentlyUsed) {
    restart("120", nullptr);
    std::vector<qre_uid_t> keys;
    for (int i = 0; i < 120; ++i) {
        keys.push_back(fresh());
        ASSERT_EQ(compile(keys.back()), ST_OK);
    }
    EXPECT_EQ(ssm_records_in_use(), 120);
    for (const auto &k : keys)
        EXPECT_TRUE(cached(k));
    stmtinfo *rec = nullptr;
    ASSERT_EQ(ssm_get_tree(user, &keys[0], 0, "select 1", 0, &rec, &ca), ST_OK); // keys[1] is now last
    const qre_uid_t extra = fresh();
    ASSERT_EQ(compile(extra), ST_OK);
    EXPECT_EQ(ssm_records_in_use(), 120);
    EXPECT_TRUE(cached(keys[0]));
    EXPECT_FALSE(cached(keys[1]));
    EXPECT_TRUE(cached(keys[2]));
    EXPECT_TRUE(cached(extra));
    rec_compiles = 0;
    EXPECT_EQ(compile(keys[1]), ST_OK); // an evicted statement only costs a compilation
    EXPECT_EQ(rec_compiles, 1);
    EXPECT_FALSE(cached(keys[2]));
}

// A statement whose cursor is open is passed over by the eviction, and its record is not reused
// while the cursor lives.
TEST_F(ssm_cache, OpenCursorIsNeverEvicted) {
    const qre_uid_t held = fresh();
    ASSERT_EQ(prepare(held, 0, "select 12"), ST_OK);
    ASSERT_EQ(open(held, 0, "select 12"), ST_OK);
    const stmtinfo *rec = ssm_pool_record(&held);
    ASSERT_NE(rec, nullptr);
    const sql_cmd_t *stmt = rec->stmt;
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(compile(fresh()), ST_OK);
    EXPECT_EQ(ssm_pool_record(&held), rec);
    EXPECT_EQ(rec->stmt, stmt);
    int_area_t out(5);
    EXPECT_EQ(fetch(held, 0, out.area), ST_OK);
    EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_CALL], 5);
    EXPECT_EQ(close(held, 0), ST_OK);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(compile(fresh()), ST_OK);
    EXPECT_FALSE(cached(held)); // closed, it ages out like any other
}

// With every entry held by an open cursor there is no room: the compilation fails cleanly.
TEST_F(ssm_cache, NoRoomWhenEveryEntryHasACursor) {
    restart(nullptr, "101");
    for (int i = 0; i < 100; ++i) {
        const qre_uid_t key = fresh();
        ASSERT_EQ(open(key, 0, "select 2"), ST_OK) << i;
    }
    const qre_uid_t key = fresh();
    EXPECT_EQ(open(key, 0, "select 2"), ST_NOMEM);
    EXPECT_EQ(ca.sqlcode, ST_NOMEM);
    EXPECT_EQ(ssm_records_in_use(), 100);
    EXPECT_EQ(ssm_curtbl()->count(), 100);
}

TEST_F(ssm_cache, StaticPrepareCompilesAnewInTheSameRecord) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 0, "select"), ST_OK);
    const stmtinfo *first = ssm_pool_record(&U);
    const sql_cmd_t *stmt = first->stmt;
    ASSERT_EQ(prepare(U, 0, "select"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    EXPECT_EQ(ssm_pool_record(&U), first);
    EXPECT_NE(first->stmt, nullptr);
    EXPECT_EQ(rec_live.count(stmt), 1u);
    EXPECT_EQ(ssm_records_in_use(), 1);
}

TEST_F(ssm_cache, DynamicPrepareTakesANewKey) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "select"), ST_OK);
    ASSERT_EQ(prepare(U, 1, "select"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    EXPECT_EQ(ssm_records_in_use(), 2);
    EXPECT_EQ(ssm_pool_record(&U), nullptr); // under keys of the engine's own
}

TEST_F(ssm_cache, PrepareCallOrder) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 0, "select"), ST_OK);
    EXPECT_EQ(rec_ops(), "parse vm_view_substn optimize init xec_validate_stmtexec xec_isauth");
    const stmtinfo *rec = ssm_pool_record(&U);
    EXPECT_EQ(rec->cur.state, SSM_PREPARED);
    rec_fail["xec_isauth"] = -20121;
    EXPECT_EQ(prepare(U, 0, "select"), -20121);
    EXPECT_EQ(ca.sqlcode, -20121);
}

// The statement segment of a request in the current transaction, or null.
ssm_stmtseg_t *stmtseg(const qre_uid_t &U) {
    tds_hdl_t seg(tm_current(), U);
    void *data = nullptr;
    return seg.tds_bind(SSM_STMTSEG, &data) == ST_OK ? static_cast<ssm_stmtseg_t *>(data) : nullptr;
}

// The statement segment keeps texts of up to 450 characters.
TEST_F(ssm_cache, KeptTextsUpTo450Characters) {
    for (int length : {450, 451}) {
        SCOPED_TRACE(length);
        std::string text = "select " + std::string(static_cast<std::size_t>(length - 7), 'x');
        const qre_uid_t U = fresh();
        ASSERT_EQ(prepare(U, 1, text.c_str()), ST_OK);
        ssm_stmtseg_t *s = stmtseg(U);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kept, length == 450 ? 1 : 0);
        EXPECT_EQ(s->textlen, length + 1);
        if (s->kept) {
            EXPECT_EQ(ssm_stmtseg_text(s), text);
        }
        // A dynamic statement whose text was not kept cannot be compiled again from its segment.
        ssm_free_tree(const_cast<stmtinfo *>(ssm_pool_record(&s->key)));
        EXPECT_EQ(execute(U, 1, nullptr), length == 450 ? ST_EXEC_SELECT : -1);
    }
}

// A request whose statement has ended leaves its tree to the next prepare of the same text by
// the same user under the same catalog version; every other prepare compiles.
TEST_F(ssm_cache, EndedStatementsTreeServesTheSameText) {
    const qre_uid_t first = fresh();
    ASSERT_EQ(prepare(first, 1, "select 5"), ST_OK);
    ASSERT_EQ(prepare(fresh(), 1, "select 5"), ST_OK); // the first has not ended
    EXPECT_EQ(rec_compiles, 2);
    ssm_stmt_end(&first);
    const qre_uid_t second = fresh();
    ASSERT_EQ(prepare(second, 1, "select 5"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    EXPECT_EQ(ssm_records_in_use(), 2);
    ASSERT_EQ(open(second, 1, nullptr), ST_OK); // runs under its new key
    ASSERT_EQ(close(second, 1), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    ssm_stmt_end(&second);
    const struct {
        const char *user, *text;
        bool shared;
    } cases[] = {
        {"u1", "select 6", false}, // another text
        {"u2", "select 5", false}, // another user
        {"u1", "select 5", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.text);
        const int before = rec_compiles;
        const qre_uid_t U = fresh();
        ASSERT_EQ(ssm_prepare(c.user, &U, 1, c.text, &ca), ST_OK);
        EXPECT_EQ(rec_compiles - before, c.shared ? 0 : 1);
        ssm_stmt_end(&U);
    }
}

// Requests whose ids fall on the same slot of the owner search: the end of one leaves the
// other's tree to itself, and a tree that changed owners ends with its new owner.
TEST_F(ssm_cache, EndingARequestEndsOnlyItsOwnTrees) {
    const qre_uid_t a = fresh();
    qre_uid_t b = a, c = a;
    b.tick += 4096;
    c.pid = static_cast<std::uint16_t>(c.pid + 1);
    for (const qre_uid_t &U : {a, b, c})
        ASSERT_EQ(prepare(U, 1, "select 8"), ST_OK);
    EXPECT_EQ(rec_compiles, 3);
    ssm_stmt_end(&b);
    const qre_uid_t taker = fresh();
    ASSERT_EQ(prepare(taker, 1, "select 8"), ST_OK); // b's tree
    EXPECT_EQ(rec_compiles, 3);
    ASSERT_EQ(prepare(fresh(), 1, "select 8"), ST_OK); // a's and c's run on
    EXPECT_EQ(rec_compiles, 4);
    ssm_stmt_end(&b); // its tree is the taker's now
    ASSERT_EQ(prepare(fresh(), 1, "select 8"), ST_OK);
    EXPECT_EQ(rec_compiles, 5);
    ssm_stmt_end(&taker);
    ssm_stmt_end(&a);
    for (int shared = 0; shared < 2; ++shared)
        ASSERT_EQ(prepare(fresh(), 1, "select 8"), ST_OK); // the taker's and a's
    EXPECT_EQ(rec_compiles, 5);
    ASSERT_EQ(prepare(fresh(), 1, "select 8"), ST_OK); // c's still runs
    EXPECT_EQ(rec_compiles, 6);
}

TEST_F(ssm_cache, TreesNotSharedAfterADefinitionOrWithACursor) {
    const qre_uid_t q = fresh(), d = fresh();
    ASSERT_EQ(prepare(q, 1, "select 7"), ST_OK);
    ASSERT_EQ(open(q, 1, nullptr), ST_OK);
    ssm_stmt_end(&q); // its cursor is still open
    ASSERT_EQ(prepare(fresh(), 1, "select 7"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    ASSERT_EQ(close(q, 1), ST_OK);
    ASSERT_EQ(execute(d, 0, "create table"), ST_OK);
    ssm_stmt_end(&d);
    int before = rec_compiles;
    ASSERT_EQ(prepare(fresh(), 1, "select 7"), ST_OK); // the ended one is of the old catalog
    EXPECT_EQ(rec_compiles - before, 1);
    const qre_uid_t p = fresh();
    ASSERT_EQ(prepare(p, 0, "create table"), ST_OK);
    ssm_stmt_end(&p);
    before = rec_compiles;
    ASSERT_EQ(prepare(fresh(), 0, "create table"), ST_OK); // a definition is never shared
    EXPECT_EQ(rec_compiles - before, 1);
}

// A text that holds a password stays the caller's: the statement segment keeps none of it.
TEST_F(ssm_cache, TextWithAPasswordIsNotKept) {
    const std::string text = "create database link l9 connect to scott identified by tiger using 'kavora:a:b:c'";
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, text.c_str()), ST_OK);
    ssm_stmtseg_t *s = stmtseg(U);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kept, 0);
    EXPECT_STREQ(s->locator, "");
    ssm_free_tree(const_cast<stmtinfo *>(ssm_pool_record(&s->key)));
    EXPECT_EQ(execute(U, 1, nullptr), -1); // nothing to compile it from again
}

TEST(ssm_words, FirstWordIs) {
    const struct {
        const char *text;
        bool select;
    } cases[] = {
        {"select a from t", true}, {"  \t\n\rSeLeCt *", true}, {"selection", true}, {"selec", false}, {"", false},
        {nullptr, false},          {"(select 1)", false},      {"insert", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ssm_first_word_is(c.text, "select"), c.select) << (c.text ? c.text : "null");
    EXPECT_TRUE(ssm_first_word_is(" CALL sqltables", "call"));
}

// A definition statement renews the catalog version: every compiled statement is stale.
TEST_F(ssm_cache, DefinitionMakesCachedTreesStale) {
    const qre_uid_t q = fresh(), m = fresh(), d = fresh();
    ASSERT_EQ(execute(m, 0, "insert"), ST_OK);
    ASSERT_EQ(open(q, 0, "select 2"), ST_OK);
    ASSERT_EQ(close(q, 0), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
    ASSERT_EQ(execute(m, 0, "insert"), ST_OK);
    ASSERT_EQ(open(q, 0, "select 2"), ST_OK);
    ASSERT_EQ(close(q, 0), ST_OK);
    EXPECT_EQ(rec_compiles, 2); // both from the cache
    const qre_uid_t before = *proc_uid2();
    ASSERT_EQ(execute(d, 0, "create table"), ST_OK);
    EXPECT_FALSE(uid_same(before, *proc_uid2()));
    EXPECT_EQ(rec_compiles, 3);
    ASSERT_EQ(execute(m, 0, "insert"), ST_OK);
    ASSERT_EQ(open(q, 0, "select 2"), ST_OK);
    EXPECT_EQ(rec_compiles, 5);
    ASSERT_EQ(close(q, 0), ST_OK);
    ASSERT_EQ(execute(d, 0, "create table"), ST_OK); // compiled for each execution
    EXPECT_EQ(rec_compiles, 6);
}

// While dbg_trace is set, a compilation of a text that is being compiled already answers 1 and
// the 101st nested compilation -1; nested compilations themselves are no fault.
TEST_F(ssm_cache, NestedCompilationGuard) {
    EXPECT_EQ(compile(fresh(), "select nest select nest select 1"), ST_OK);
    EXPECT_EQ(rec_nested, (std::vector<status_t>{ST_OK, ST_OK}));
    EXPECT_EQ(ssm_records_in_use(), 3);
    dbg_trace = true;
    log_capture_t log;
    rec_nested.clear();
    EXPECT_EQ(compile(fresh(), "select self"), ST_OK);
    EXPECT_EQ(rec_nested, std::vector<status_t>{1});
    rec_nested.clear();
    std::string deep = "select 1";
    for (int i = 0; i < 100; ++i)
        deep = "select nest " + deep;
    EXPECT_EQ(compile(fresh(), deep.c_str()), ST_OK);
    const std::string err = log.trace();
    dbg_trace = false;
    ASSERT_EQ(rec_nested.size(), 100u);
    EXPECT_EQ(rec_nested.front(), -1); // the innermost, the 101st compilation, is refused
    EXPECT_EQ(rec_nested.back(), ST_OK);
    EXPECT_NE(err.find("ERROR: recursion\nselect self"), std::string::npos);
    EXPECT_NE(err.find("ERROR: too complex"), std::string::npos);
}
