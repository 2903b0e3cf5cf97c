// The transaction manager over a scripted storage transaction.
#include "engine/txn/tm.h"

#include "engine/runtime/storage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A storage transaction whose answers a test scripts.
class script_trans_t : public sm_trans_t {
  public:
    status_t begin_st = 0, commit_st = 0, abort_st = 0, undo_st = 0;
    int isolation = 0;
    std::vector<std::string> calls;

    status_t tr_begin(const char *, int, int, const qre_uid_t *) override { return log("begin", begin_st); }
    status_t tr_commit() override { return log("commit", commit_st); }
    status_t tr_abort() override { return log("abort", abort_st); }
    status_t tr_stmt_begin(int) override { return log("stmt_begin", 0); }
    status_t tr_stmt_undo() override { return log("stmt_undo", undo_st); }
    status_t tr_set_isolation(int level, int) override {
        isolation = level;
        return 0;
    }
    int tr_get_isolation() override { return isolation; }
    status_t tr_stmt_stamp(int *, int) override { return 0; }
    void tr_hook(int *) override {}

  private:
    status_t log(const char *what, status_t st) {
        calls.emplace_back(what);
        return st;
    }
};

// What the clean-up routines of manager 3 were called with, in order.
std::vector<std::string> ran;

void routine0(void *data, int length) {
    ran.push_back("r0:" + std::string(static_cast<char *>(data), static_cast<std::size_t>(length)));
}
void routine1(void *data, int length) {
    ran.push_back("r1:" + std::string(static_cast<char *>(data), static_cast<std::size_t>(length)));
}
const tm_routine_t routines[] = {routine0, routine1};

class TmTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ran.clear();
        tm.register_epv(3, 2, routines);
    }

    status_t begin() { return tm.tm_begin("dba", 0, 1, &hdl); }
    status_t act(int routine, const std::string &data, int flags, int manager = 3) {
        return tm.register_act(manager, routine, data.data(), static_cast<int>(data.size()), flags);
    }

    script_trans_t *storage = new script_trans_t;
    tm_t tm{static_cast<sm_trans_t *>(storage)};
    tmhdl_t hdl{};
};

bool zero_id(const qre_uid_t &id) {
    static const qre_uid_t zero{};
    return std::memcmp(&id, &zero, sizeof id) == 0;
}

TEST_F(TmTest, BeginCommitAbortAndTheirStateErrors) {
    EXPECT_EQ(tm.commit_ur(&hdl), ST_TM_STATE);
    EXPECT_EQ(tm.abort_ur(&hdl), ST_TM_STATE);
    EXPECT_EQ(tm.tm_mark_abort(), ST_TM_STATE);

    ASSERT_EQ(begin(), 0);
    EXPECT_TRUE(tm.is_open());
    EXPECT_TRUE(uid_same(hdl.transid, *tm.tm_curr_transid()));
    EXPECT_FALSE(zero_id(hdl.nextid));
    EXPECT_FALSE(uid_same(hdl.nextid, hdl.transid));
    EXPECT_EQ(begin(), ST_TM_STATE);

    hdl.flags = 7;
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_FALSE(tm.is_open());
    EXPECT_TRUE(zero_id(hdl.transid));
    EXPECT_EQ(hdl.flags, 0);
    EXPECT_EQ(std::memcmp(&tm.saved_handle(), &hdl, sizeof hdl), 0);
    EXPECT_EQ(tm.commit_ur(&hdl), ST_TM_STATE);

    ASSERT_EQ(begin(), 0);
    hdl.flags = 7;
    ASSERT_EQ(tm.abort_ur(&hdl), 0);
    EXPECT_TRUE(zero_id(hdl.transid));
    EXPECT_EQ(hdl.flags, 7); // an abort leaves the flags and the saved handle
    EXPECT_EQ(storage->calls, (std::vector<std::string>{"begin", "commit", "begin", "abort"}));
}

TEST_F(TmTest, CommitRunsOnlyCommitActionsAbortOnlyAbortActions) {
    ASSERT_EQ(begin(), 0);
    ASSERT_EQ(act(0, "undo", TM_ABORT), 0);
    ASSERT_EQ(act(1, "keep", TM_COMMIT), 0);
    ASSERT_EQ(act(0, "both", TM_ABORT | TM_COMMIT), 0);
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"r1:keep", "r0:both"}));

    ran.clear();
    ASSERT_EQ(begin(), 0);
    ASSERT_EQ(act(0, "undo", TM_ABORT), 0);
    ASSERT_EQ(act(1, "keep", TM_COMMIT), 0);
    ASSERT_EQ(tm.abort_ur(&hdl), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"r0:undo"}));

    // The actions went with their transaction.
    ran.clear();
    ASSERT_EQ(begin(), 0);
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(TmTest, RollbackOnlyCommitRollsBackAndAnswers20302) {
    ASSERT_EQ(begin(), 0);
    ASSERT_EQ(act(0, "undo", TM_ABORT), 0);
    ASSERT_EQ(act(1, "keep", TM_COMMIT), 0);
    ASSERT_EQ(tm.tm_mark_abort(), 0);
    EXPECT_EQ(tm.commit_ur(&hdl), ST_TM_ROLLEDBACK);
    EXPECT_EQ(ran, (std::vector<std::string>{"r0:undo"}));
    EXPECT_EQ(storage->calls.back(), "abort");
    EXPECT_FALSE(tm.is_open());
    EXPECT_EQ(tm.commit_ur(&hdl), ST_TM_STATE);

    // A new begin clears the mark.
    ASSERT_EQ(begin(), 0);
    EXPECT_FALSE(tm.abort_only());
    EXPECT_EQ(tm.commit_ur(&hdl), 0);
}

TEST_F(TmTest, FailedStatementUndoMarksTheTransaction) {
    ASSERT_EQ(begin(), 0);
    EXPECT_EQ(tm.tm_stmt_undo(), 0);
    EXPECT_FALSE(tm.abort_only());
    storage->undo_st = -5;
    EXPECT_EQ(tm.tm_stmt_undo(), -5);
    EXPECT_TRUE(tm.abort_only());
    EXPECT_EQ(tm.commit_ur(&hdl), ST_TM_ROLLEDBACK);
}

TEST_F(TmTest, StorageFailures) {
    // A failed begin leaves no transaction open; the next begin works.
    storage->begin_st = -7;
    EXPECT_EQ(begin(), -7);
    EXPECT_FALSE(tm.is_open());
    storage->begin_st = 0;
    ASSERT_EQ(begin(), 0);

    // A failed commit keeps the transaction open with its actions already run and discarded.
    ASSERT_EQ(act(1, "keep", TM_COMMIT), 0);
    storage->commit_st = -8;
    EXPECT_EQ(tm.commit_ur(&hdl), -8);
    EXPECT_TRUE(tm.is_open());
    EXPECT_EQ(ran, (std::vector<std::string>{"r1:keep"}));
    storage->commit_st = 0;
    ran.clear();
    EXPECT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_TRUE(ran.empty());
}

// Two actions of 300 bytes do not share a segment (311 in use leaves 201, the second needs
// 309); a small third one still fits the first segment and runs before the second.
TEST_F(TmTest, SegmentsFillInOrderAndRunFirstSegmentFirst) {
    ASSERT_EQ(begin(), 0);
    std::string a(300, 'a'), b(300, 'b'), c(192, 'c'), d(1, 'd');
    ASSERT_EQ(act(0, a, TM_COMMIT), 0);
    ASSERT_EQ(act(0, b, TM_COMMIT), 0);
    ASSERT_EQ(act(1, c, TM_COMMIT), 0); // 311 + 201 = 512: exactly full
    ASSERT_EQ(act(1, d, TM_COMMIT), 0); // the first is full: a third segment
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_EQ(ran[0], "r0:" + a);
    EXPECT_EQ(ran[1], "r1:" + c);
    EXPECT_EQ(ran[2], "r0:" + b);
    EXPECT_EQ(ran[3], "r1:" + d);
}

TEST_F(TmTest, ActionLimitsAndChecks) {
    EXPECT_EQ(act(0, "x", TM_COMMIT), ST_TM_STATE); // nothing begun
    ASSERT_EQ(begin(), 0);
    EXPECT_EQ(act(0, std::string(TMCL_MAX_DATA, 'x'), TM_COMMIT), 0);
    EXPECT_EQ(act(0, std::string(TMCL_MAX_DATA + 1, 'y'), TM_COMMIT), ST_BAD_ARGS);
    // Recorded although unknown, then skipped by the clean-up.
    EXPECT_EQ(act(0, "m", TM_COMMIT, 30), 0);
    EXPECT_EQ(act(5, "r", TM_COMMIT), 0);
    EXPECT_EQ(act(0, "f", TM_COMMIT | 4), 0); // a stray flag bit is reported, the action kept
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], "r0:" + std::string(TMCL_MAX_DATA, 'x'));
    EXPECT_EQ(ran[1], "r0:f");
}

TEST_F(TmTest, ReRegistrationReplacesTheTable) {
    const tm_routine_t swapped[] = {routine1};
    tm.register_epv(3, 1, swapped);
    tm.register_epv(40, 1, swapped); // unknown manager: refused
    ASSERT_EQ(begin(), 0);
    ASSERT_EQ(act(0, "z", TM_COMMIT), 0);
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_EQ(ran, (std::vector<std::string>{"r1:z"}));
}

TEST_F(TmTest, AttachAndIsolation) {
    qre_uid_t other{};
    EXPECT_EQ(tm.tm_attach(other, 0), 0);
    EXPECT_EQ(tm.tm_attach(other, 1), ST_TM_OTHER);
    ASSERT_EQ(begin(), 0);
    EXPECT_EQ(tm.tm_attach(hdl.transid, 1), 0);
    gen_uid(&other);
    EXPECT_EQ(tm.tm_attach(other, 2), ST_TM_OTHER);
    EXPECT_EQ(tm.tm_set_isolation(3), 0);
    EXPECT_EQ(tm.tm_get_isolation(), 3);
    qre_uid_t old = hdl.transid;
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_EQ(tm.tm_attach(old, 1), ST_TM_OTHER);
}

TEST_F(TmTest, DataSegments) {
    qre_uid_t owner;
    gen_uid(&owner);
    tds_hdl_t h(&tm, owner);
    void *data = nullptr;
    EXPECT_EQ(h.tds_malloc(1, 16, &data), ST_TDS_NOMEM); // no transaction record
    EXPECT_EQ(h.tds_bind(1, &data), ST_TDS_NONE);

    ASSERT_EQ(begin(), 0);
    EXPECT_EQ(h.tds_malloc(1, TDS_DATA + 1, &data), ST_BAD_ARGS);
    ASSERT_EQ(h.tds_malloc(1, TDS_DATA, &data), 0);
    auto *first = static_cast<unsigned char *>(data);
    for (int i = 0; i < TDS_DATA; ++i)
        ASSERT_EQ(first[i], 0);
    first[0] = 42;

    void *second = nullptr;
    ASSERT_EQ(h.tds_malloc(1, 8, &second), 0); // the same owner and key: a second segment
    EXPECT_NE(second, data);
    tds_hdl_t again(&tm, owner);
    void *bound = nullptr;
    ASSERT_EQ(again.tds_bind(1, &bound), 0);
    EXPECT_EQ(bound, data); // the older one
    EXPECT_EQ(again.tds_bind(2, &bound), ST_TDS_NONE);

    again.tds_release(); // frees the first segment at once
    ASSERT_EQ(again.tds_bind(1, &bound), 0);
    EXPECT_EQ(bound, second);

    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    ASSERT_EQ(begin(), 0);
    EXPECT_EQ(h.tds_bind(1, &bound), ST_TDS_NONE);
    h.tds_release(); // its segment went with the transaction: nothing to free twice
    EXPECT_EQ(h.seg, nullptr);
    ASSERT_EQ(tm.abort_ur(&hdl), 0);
}

// Owners come and go inside one open transaction, as statements do under an open cursor:
// what an ended owner made goes with it, each owner finds its own segments, and the count of
// segments stays that of the owners still alive.
TEST_F(TmTest, SegmentsGoWithTheirOwner) {
    ASSERT_EQ(begin(), 0);
    qre_uid_t kept;
    gen_uid(&kept);
    tds_hdl_t outer(&tm, kept);
    void *data = nullptr;
    ASSERT_EQ(outer.tds_malloc(2, 64, &data), 0);
    static_cast<unsigned char *>(data)[0] = 7;
    for (int i = 0; i < 5000; ++i) {
        qre_uid_t owner;
        gen_uid(&owner);
        for (int key : {1, 2, 3}) {
            tds_hdl_t h(&tm, owner);
            ASSERT_EQ(h.tds_malloc(key, 32, &data), 0);
            static_cast<unsigned char *>(data)[0] = static_cast<unsigned char>(key);
        }
        for (int key : {3, 1, 2}) {
            tds_hdl_t h(&tm, owner);
            ASSERT_EQ(h.tds_bind(key, &data), 0);
            ASSERT_EQ(static_cast<unsigned char *>(data)[0], key);
        }
        ASSERT_EQ(tm.tds_count(), 4u);
        tm.tds_free_owner(owner);
        ASSERT_EQ(tm.tds_count(), 1u);
        tds_hdl_t gone(&tm, owner);
        ASSERT_EQ(gone.tds_bind(1, &data), ST_TDS_NONE);
    }
    tds_hdl_t again(&tm, kept);
    ASSERT_EQ(again.tds_bind(2, &data), 0);
    EXPECT_EQ(static_cast<unsigned char *>(data)[0], 7);
    tm.tds_free_owner(kept);
    tm.tds_free_owner(kept); // nothing left: nothing to free
    EXPECT_EQ(tm.tds_count(), 0u);
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_EQ(tm.tds_count(), 0u);
}

// A cursor binds the same segments at every fetch: binds again and again, over more owners
// than are kept at hand, find each owner's own segment, and a released one is gone at once
// while the others stay bound.
TEST_F(TmTest, RepeatedBindsFollowReleases) {
    ASSERT_EQ(begin(), 0);
    std::vector<qre_uid_t> owners(6);
    void *data = nullptr;
    for (std::size_t i = 0; i < owners.size(); ++i) {
        gen_uid(&owners[i]);
        tds_hdl_t h(&tm, owners[i]);
        ASSERT_EQ(h.tds_malloc(1, 8, &data), 0);
        static_cast<unsigned char *>(data)[0] = static_cast<unsigned char>(i);
    }
    auto bound_of = [&](std::size_t i) {
        tds_hdl_t h(&tm, owners[i]);
        return h.tds_bind(1, &data) == ST_OK ? static_cast<unsigned char *>(data)[0] : -1;
    };
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < owners.size(); ++i)
            ASSERT_EQ(bound_of(i), static_cast<int>(i));

    tds_hdl_t gone(&tm, owners[2]);
    ASSERT_EQ(gone.tds_bind(1, &data), 0);
    gone.tds_release();
    EXPECT_EQ(bound_of(2), -1);
    for (std::size_t i : {0u, 1u, 3u, 4u, 5u})
        EXPECT_EQ(bound_of(i), static_cast<int>(i));

    tds_hdl_t made(&tm, owners[2]);
    ASSERT_EQ(made.tds_malloc(1, 8, &data), 0);
    static_cast<unsigned char *>(data)[0] = 42;
    EXPECT_EQ(bound_of(2), 42);
    ASSERT_EQ(tm.commit_ur(&hdl), 0);
    EXPECT_EQ(bound_of(2), -1); // the segments went with the transaction
}

TEST(TmCurrent, SetAndRestore) {
    tm_t mine(static_cast<sm_hdl_t *>(nullptr));
    tm_t *before = tm_set_current(&mine);
    EXPECT_EQ(tm_current(), &mine);
    tmhdl_t hdl{};
    EXPECT_EQ(mine.tm_begin("u", 0, 0, &hdl), 0); // the storage layer's transaction object
    EXPECT_EQ(mine.commit_ur(&hdl), 0);
    EXPECT_EQ(tm_set_current(before), &mine);
}

} // namespace
