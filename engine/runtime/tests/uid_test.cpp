// Unique ids.
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/uid.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

// Checks that ids grow strictly, carry the current process id even after a fork, renew in place
// and print in a fixed form. The loop makes ids far faster than a millisecond clock advances, so
// it relies on gen_uid stepping past its last tick.
TEST(UniqueIds, StrictlyIncreasingWithTheProcessId) {
    qre_uid_t prev{};
    gen_uid(&prev);
    for (int i = 0; i < 100000; ++i) {
        qre_uid_t id;
        // Filled with ones so that the check of rest proves gen_uid clears those bytes.
        std::memset(&id, 0xff, sizeof id);
        ASSERT_EQ(gen_uid(&id), 0);
        ASSERT_GT(id.tick, prev.tick);
        ASSERT_EQ(id.pid, static_cast<std::uint16_t>(getpid()));
        for (auto b : id.rest)
            ASSERT_EQ(b, 0);
        prev = id;
    }
}

// The process id is remembered, so a child of fork must not take its parent's.
TEST(UniqueIds, AChildOfForkHasItsOwnProcessId) {
    qre_uid_t parent{};
    gen_uid(&parent);
    ASSERT_EQ(parent.pid, static_cast<std::uint16_t>(getpid()));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qre_uid_t id{};
        gen_uid(&id);
        // _exit keeps the child from running the test program's own exit work; its verdict travels
        // in the exit status.
        _exit(id.pid == static_cast<std::uint16_t>(getpid()) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    qre_uid_t again{};
    gen_uid(&again);
    EXPECT_EQ(again.pid, static_cast<std::uint16_t>(getpid()));
}

TEST(UniqueIds, ProcessWideIdsRenew) {
    // A copy is needed, because proc_uid2 points at the very object that the renewal overwrites.
    qre_uid_t before = *proc_uid2();
    proc_uid2_renew();
    EXPECT_FALSE(uid_same(before, *proc_uid2()));
    qre_uid_t one = *proc_uid1();
    proc_uid1_renew();
    EXPECT_GT(proc_uid1()->tick, one.tick);
    qre_uid_t mine{};
    uid_renew(&mine);
    EXPECT_GT(mine.tick, proc_uid1()->tick);
}

TEST(UniqueIds, Print) {
    qre_uid_t id{};
    id.tick = 0xabc;
    id.pid = 0x12;
    log_capture_t log;
    uid_print(&id, "stmt ");
    uid_print(&id, nullptr);
    EXPECT_EQ(log.trace(), "stmt [00000abc.0012,0:00000000]\n[00000abc.0012,0:00000000]\n");
}
