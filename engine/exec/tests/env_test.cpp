// The executor environment: nested levels, their guard and their limit.
#include "engine/runtime/storage.h"
#include "engine/exec/hooks.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/runtime/uid.h"
#include "engine/txn/tm.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

SQLCA fresh_ca() {
    SQLCA ca;
    sqlca_init(&ca);
    return ca;
}

TEST(XecEnv, NestedLevelsReportIntoTheirOwnSqlca) {
    ASSERT_EQ(xec_curr_env(), nullptr);
    EXPECT_EQ(xec_depth(), -1);
    SQLCA outer = fresh_ca(), inner = fresh_ca();
    xec_env_t *p0 = nullptr, *p1 = nullptr;
    // Each push hands back the level that was current before it, null for the outermost one. The
    // same value must be given to xec_uenv to return to that level, so every push here has its own
    // variable.
    ASSERT_EQ(xec_senv(&p0, &outer), ST_OK);
    EXPECT_EQ(p0, nullptr);
    EXPECT_EQ(xec_depth(), 0);
    // Xec_err returns the code it is given and also writes it to the sqlcode of the current
    // level's SQLCA, so a caller can report and return in one expression.
    EXPECT_EQ(Xec_err(-5), -5);
    EXPECT_EQ(outer.sqlcode, -5);

    // A statement run from inside the request (a constraint check, a catalog query).
    ASSERT_EQ(xec_senv(&p1, &inner), ST_OK);
    EXPECT_EQ(xec_depth(), 1);
    EXPECT_EQ(xec_curr_env()->ca, &inner);
    EXPECT_EQ(Xec_err(-7), -7);
    EXPECT_EQ(inner.sqlcode, -7);
    EXPECT_EQ(outer.sqlcode, -5);
    // p1 holds the outer level, as it was current when the inner one was pushed. The pop makes it
    // current again and returns it.
    EXPECT_EQ(xec_uenv(p1), p1);

    EXPECT_EQ(xec_depth(), 0);
    EXPECT_EQ(xec_curr_env()->ca, &outer);
    EXPECT_EQ(Xec_err(0), 0);
    EXPECT_EQ(outer.sqlcode, 0);
    // The zero written after the pop went to the outer SQLCA alone; the inner one still holds its
    // -7 for whoever ran the nested statement.
    EXPECT_EQ(inner.sqlcode, -7);
    xec_uenv(p0);
    EXPECT_EQ(xec_curr_env(), nullptr);
    EXPECT_EQ(Xec_err(-9), -9); // no level: nothing to write into
}

TEST(XecEnv, PushResetsTheLevelButKeepsItsIndexSummaries) {
    SQLCA ca = fresh_ca();
    xec_env_t *prev = nullptr;
    ASSERT_EQ(xec_senv(&prev, &ca), ST_OK);
    xec_env_t *env = xec_curr_env();
    std::strcpy(env->user, "dba");
    env->kind = XEC_UPDATE;
    env->forupdt = 1;
    env->segbase = env;
    // Unlike the fields set above, this entry has to outlive the pop and the next push at the same
    // depth.
    env->idx[0].idxid = 5;
    xec_uenv(prev);

    // The counter runs on for the whole process, and earlier tests may have pushed at depth 0, so
    // only the difference of one is checked.
    std::int32_t before = xec_entries(0);
    ASSERT_EQ(xec_senv(&prev, &ca), ST_OK);
    EXPECT_EQ(xec_entries(0), before + 1);
    EXPECT_EQ(xec_curr_env(), env); // depth 0 again, the same block
    EXPECT_STREQ(env->user, "");
    EXPECT_EQ(env->kind, XEC_NONE);
    EXPECT_EQ(env->forupdt, 0);
    EXPECT_EQ(env->segbase, nullptr);
    EXPECT_EQ(env->idx[0].idxid, 5);
    EXPECT_EQ(env->idx[XEC_IDX_ENTRIES - 1].idxid, -1); // the static block's initial marks
    EXPECT_EQ(env->idx[XEC_IDX_ENTRIES - 1].colid, -1);
    // The block at depth 0 is used again by later pushes, so the entry gets its unused mark of -1
    // back.
    env->idx[0].idxid = -1;
    xec_uenv(prev);
}

TEST(XecEnv, GuardPopsOnEveryWayOut) {
    SQLCA ca = fresh_ca();
    auto run = [&](bool early) -> int {
        xec_env_t *prev = nullptr;
        if (xec_senv(&prev, &ca) != ST_OK)
            return -1;
        // The guard is made only after a successful push, so a refused push pops nothing.
        xec_env_guard_t guard(prev);
        if (early)
            return Xec_err(-3);
        return 0;
    };
    EXPECT_EQ(run(true), -3);
    EXPECT_EQ(xec_curr_env(), nullptr);
    EXPECT_EQ(run(false), 0);
    EXPECT_EQ(xec_curr_env(), nullptr);
}

// Five depths; a sixth push is refused instead of writing past the level table.
TEST(XecEnv, SixthLevelIsRefused) {
    // One slot more than the limit gives the refused push its own SQLCA, apart from those of the
    // levels in use.
    SQLCA cas[XEC_DEPTHS + 1];
    xec_env_t *prev[XEC_DEPTHS + 1] = {};
    xec_env_t *blocks[XEC_DEPTHS] = {};
    for (int i = 0; i < XEC_DEPTHS; ++i) {
        cas[i] = fresh_ca();
        ASSERT_EQ(xec_senv(&prev[i], &cas[i]), ST_OK) << i;
        blocks[i] = xec_curr_env();
    }
    cas[XEC_DEPTHS] = fresh_ca();
    // The refusal is written to the SQLCA passed in, while the current level and its SQLCA stay as
    // they were. Nothing was pushed, so the unwinding below starts at XEC_DEPTHS - 1.
    EXPECT_EQ(xec_senv(&prev[XEC_DEPTHS], &cas[XEC_DEPTHS]), ST_XEC_DEPTH);
    EXPECT_EQ(cas[XEC_DEPTHS].sqlcode, ST_XEC_DEPTH);
    EXPECT_EQ(xec_depth(), XEC_DEPTHS - 1);
    EXPECT_EQ(xec_curr_env(), blocks[XEC_DEPTHS - 1]);
    EXPECT_EQ(xec_curr_env()->ca, &cas[XEC_DEPTHS - 1]);
    for (int i = XEC_DEPTHS - 1; i >= 0; --i)
        xec_uenv(prev[i]);
    EXPECT_EQ(xec_curr_env(), nullptr);

    // The deeper blocks are kept for later nestings.
    for (int i = 0; i < XEC_DEPTHS; ++i) {
        ASSERT_EQ(xec_senv(&prev[i], &cas[i]), ST_OK);
        EXPECT_EQ(xec_curr_env(), blocks[i]);
    }
    for (int i = XEC_DEPTHS - 1; i >= 0; --i)
        xec_uenv(prev[i]);
}

std::vector<std::string> trace_lines;
void on_out(int, const char *text) { trace_lines.emplace_back(text); }

TEST(XecEnv, ExecutorTraceShowsDeepLevels) {
    // The switch has to be set before the pushes, because a level reads it as it is entered.
    setenv("VOZEVEZIZ", "NNNY", 1);
    trace_sink_t old = trace_set_sink(trace_sink_t{nullptr, on_out});
    trace_lines.clear();
    SQLCA ca = fresh_ca();
    xec_env_t *prev[3] = {};
    for (auto &p : prev)
        ASSERT_EQ(xec_senv(&p, &ca), ST_OK);
    for (int i = 2; i >= 0; --i)
        xec_uenv(prev[i]);
    // The former sink is put back before the checks, since a failing ASSERT leaves the test at
    // once and would keep on_out installed.
    trace_set_sink(old);
    unsetenv("VOZEVEZIZ");
    ASSERT_EQ(trace_lines.size(), 1u); // depth 2 only
    char want[96];
    // The counts depend on which tests ran earlier in the process, so the expected line is built
    // from the counters themselves; depth 0 is not part of it.
    std::snprintf(want, sizeof want, "xec rlevel 2, rstat { %d,%d,%d,%d }\n", xec_entries(1), xec_entries(2),
                  xec_entries(3), xec_entries(4));
    EXPECT_EQ(trace_lines[0], want);
}

// The row trace follows the switch as each level reads it: off without the letter, on with it,
// off again at the next level once the letter is gone (the inline test asks no level until a
// reading has found a letter).
TEST(XecEnv, RowTraceFollowsTheSwitchOfEachLevel) {
    const struct {
        const char *letters; // nullptr: the switch unset
        bool tracing;
    } steps[] = {{nullptr, false}, {"NNNN", false}, {"NNNY", true}, {"nnny", true}, {nullptr, false}, {"YYYN", false}};
    // The order of the steps matters: the unset step after "nnny" shows tracing going off again.
    // "YYYN" shows that the first three letters do not turn it on.
    SQLCA ca = fresh_ca();
    for (const auto &s : steps) {
        if (s.letters)
            setenv("VOZEVEZIZ", s.letters, 1);
        else
            unsetenv("VOZEVEZIZ");
        xec_env_t *prev = nullptr;
        ASSERT_EQ(xec_senv(&prev, &ca), ST_OK);
        const bool tracing = xec_tracing();
        xec_uenv(prev);
        EXPECT_EQ(tracing, s.tracing) << (s.letters ? s.letters : "unset");
    }
    unsetenv("VOZEVEZIZ");
}

// A storage transaction that only reports its isolation level.
class level_trans_t : public sm_trans_t {
  public:
    // Apart from the isolation level, the calls answer 0 and do nothing, so the transaction
    // manager's own logic runs without storage.
    status_t tr_begin(const char *, int, int, const qre_uid_t *) override { return 0; }
    status_t tr_commit() override { return 0; }
    status_t tr_abort() override { return 0; }
    status_t tr_stmt_begin(int) override { return 0; }
    status_t tr_stmt_undo() override { return 0; }
    status_t tr_set_isolation(int level, int) override {
        isolation = level;
        return 0;
    }
    int tr_get_isolation() override { return isolation; }
    status_t tr_stmt_stamp(int *, int) override { return 0; }
    void tr_hook(int *) override {}
    int isolation = 0;
};

class XecTm : public ::testing::Test {
  protected:
    void SetUp() override { prev_ = tm_set_current(&tm_); }
    // This runs before tm_ is destroyed, so the current manager never points to a dead object.
    void TearDown() override { tm_set_current(prev_); }
    tm_t tm_{static_cast<sm_trans_t *>(new level_trans_t)};
    tm_t *prev_ = nullptr;
};

TEST_F(XecTm, LevelKeepsTheIsolationOfItsPush) {
    SQLCA ca = fresh_ca();
    ASSERT_EQ(tm_.tm_set_isolation(2), 0);
    xec_env_t *p0 = nullptr, *p1 = nullptr;
    ASSERT_EQ(xec_senv(&p0, &ca), ST_OK);
    xec_env_t *outer = xec_curr_env();
    EXPECT_EQ(outer->isolation, 2);
    ASSERT_EQ(tm_.tm_set_isolation(3), 0);
    // The level took its isolation as a value when pushed: it stays 2 after the manager moves to
    // 3, and only the next push sees 3.
    EXPECT_EQ(outer->isolation, 2);
    ASSERT_EQ(xec_senv(&p1, &ca), ST_OK);
    EXPECT_EQ(xec_curr_env()->isolation, 3);
    xec_uenv(p1);
    xec_uenv(p0);
}

// A rolled-back CREATE TABLE renews the dictionary version; a committed one does not.
TEST_F(XecTm, TableCleanupRenewsTheDictionaryVersionOnRollback) {
    status_t st = -1;
    xec_initenv(st);
    EXPECT_EQ(st, ST_OK);
    xec_reg_ttblcleanup(); // no transaction: reported, nothing else
    tmhdl_t hdl{};

    ASSERT_EQ(tm_.tm_begin("dba", 0, 0, &hdl), 0);
    xec_reg_ttblcleanup();
    // A copy is needed because proc_uid2 returns a pointer, and the value behind it is what a
    // rollback changes.
    qre_uid_t before = *proc_uid2();
    ASSERT_EQ(tm_.commit_ur(&hdl), 0);
    EXPECT_EQ(std::memcmp(&before, proc_uid2(), sizeof before), 0);

    ASSERT_EQ(tm_.tm_begin("dba", 0, 0, &hdl), 0);
    // The cleanup is registered anew for the second transaction. The copy taken earlier still
    // serves for comparison, as the commit left the version unchanged.
    xec_reg_ttblcleanup();
    ASSERT_EQ(tm_.abort_ur(&hdl), 0);
    EXPECT_FALSE(uid_same(before, *proc_uid2()));
}

class counting_hook_t : public cm_hook_t {
  public:
    status_t before_rq(int request) override { return request == 3 ? -30001 : 0; }
    status_t after_rq(int, status_t answer) override { return answer; }
    status_t poll() override { return ++polls == 2 ? -30001 : 0; }
    int polls = 0;
};

TEST(CmHook, AnswersZeroUntilAHookIsInstalled) {
    EXPECT_EQ(cm_hook_before_rq(3), 0);
    // With no hook the answer -5 is dropped and 0 comes back; the same kind of call below returns
    // -5 because the hook passes it on.
    EXPECT_EQ(cm_hook_after_rq(3, -5), 0);
    EXPECT_EQ(cm_hook_poll(), 0);
    counting_hook_t h;
    cm_hook = &h;
    EXPECT_EQ(cm_hook_before_rq(3), -30001);
    EXPECT_EQ(cm_hook_before_rq(1), 0);
    EXPECT_EQ(cm_hook_after_rq(1, -5), -5);
    EXPECT_EQ(cm_hook_poll(), 0);
    // The hook counts its polls and refuses just the second: the first call gives 0, this one
    // -30001.
    EXPECT_EQ(cm_hook_poll(), -30001);
    // The hook lives on this test's stack, so the global pointer must be cleared before the test
    // returns.
    cm_hook = nullptr;
}

} // namespace
