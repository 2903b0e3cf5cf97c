// The translators' message log: formatted into one buffer per process and written out in one
// piece when flushed, when full, before another descriptor's message and at the process's end.
#include "tests/support/test_dir.h"
#include "xlate/common/xlatelog.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

int write_message(HINSTANCE resources, int fd, int id, ...) {
    va_list args;
    va_start(args, id);
    int written = xlate_write_message(resources, fd, id, args);
    va_end(args);
    return written;
}

// A private directory with a resource library of three messages, and a pipe the log writes to.
class Log : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string resources = dir_.write("log.drx",
                                           "1\tRead %1$S, %2$d records\\n\n2\tStopped\\n\n3\tLine %d\\n\n"
                                           "4\t%2$s before %1$s, %3$5.1f\n5\t%s at 100%% of %d\n6\tWrites %n\n");
        resources_ = LoadLibraryExA(resources.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(resources_, nullptr);
        ASSERT_EQ(pipe(a_), 0);
        ASSERT_EQ(pipe(b_), 0);
        for (int fd : {a_[0], b_[0]})
            fcntl(fd, F_SETFL, O_NONBLOCK);
        // A pipe of the size of two buffers, so that a full buffer's write never blocks.
        fcntl(a_[1], F_SETPIPE_SZ, static_cast<int>(2 * XLATE_LOG_BUFFER));
    }
    void TearDown() override {
        xlate_flush_log();
        if (resources_)
            FreeLibrary(resources_);
        for (int fd : {a_[0], a_[1], b_[0], b_[1]})
            close(fd);
    }
    static std::string drain(int fd) {
        std::string got;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            got.append(buffer, static_cast<std::size_t>(n));
        return got;
    }

    test_dir dir_{"xlatelog-"};
    HINSTANCE resources_ = nullptr;
    int a_[2] = {-1, -1}, b_[2] = {-1, -1};
};

TEST_F(Log, MessagesWaitForTheFlushAndComeOutInOrder) {
    EXPECT_EQ(write_message(resources_, a_[1], 1, "TELV_LINE", 2), 1);
    EXPECT_EQ(write_message(resources_, a_[1], 2), 1);
    EXPECT_EQ(drain(a_[0]), "");
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), "Read TELV_LINE, 2 records\nStopped\n");
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), "");
}

TEST_F(Log, EveryFormatComesOutAsTheCLibraryWritesIt) {
    EXPECT_EQ(write_message(resources_, a_[1], 1, "TELV_ARC", -12), 1);
    EXPECT_EQ(write_message(resources_, a_[1], 4, "first", "second", 2.25), 1);
    EXPECT_EQ(write_message(resources_, a_[1], 5, static_cast<const char *>(nullptr), 2147483647), 1);
    EXPECT_EQ(write_message(resources_, a_[1], 5, "", -2147483647 - 1), 1);
    int target = 0;
    EXPECT_EQ(write_message(resources_, a_[1], 6, &target), 0);
    EXPECT_EQ(write_message(resources_, a_[1], 6, &target), 0); // refused again, not remembered as written
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), "Read TELV_ARC, -12 records\nsecond before first,   2.2"
                            "(null) at 100% of 2147483647 at 100% of -2147483648");
    EXPECT_EQ(target, 0);
}

// A message that repeats its format's last arguments is given the last text; any argument
// changed, whatever its place, gives its own.
TEST_F(Log, RepeatedArgumentsGiveTheSameTextAndChangedOnesTheirOwn) {
    struct Case {
        const char *type;
        int count;
        const char *text;
    } cases[] = {
        {"TELV_LINE", 1, "Read TELV_LINE, 1 records\n"},
        {"TELV_LINE", 1, "Read TELV_LINE, 1 records\n"},
        {"TELV_LINE", 2, "Read TELV_LINE, 2 records\n"},
        {"TELV_LIN", 2, "Read TELV_LIN, 2 records\n"},
        {"TELV_LINES", 2, "Read TELV_LINES, 2 records\n"},
        {nullptr, 2, "Read (null), 2 records\n"},
        {"", 2, "Read , 2 records\n"},
        {"", -2, "Read , -2 records\n"},
        {"TELV_LINE", 1, "Read TELV_LINE, 1 records\n"},
    };
    std::string expected;
    char name[16];
    for (const Case &c : cases) {
        // One buffer, its text changed in place: the text is compared, not the pointer.
        const char *type = c.type ? std::strcpy(name, c.type) : nullptr;
        EXPECT_EQ(write_message(resources_, a_[1], 1, type, c.count), 1);
        EXPECT_EQ(write_message(resources_, a_[1], 3, c.count), 1); // another format between
        expected += c.text + std::string("Line ") + std::to_string(c.count) + "\n";
    }
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), expected);
}

TEST_F(Log, NothingIsKeptWithoutResourcesDescriptorOrMessage) {
    EXPECT_EQ(write_message(nullptr, a_[1], 2), 0);
    EXPECT_EQ(write_message(resources_, -1, 2), 0);
    EXPECT_EQ(write_message(resources_, a_[1], 99), 0);
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), "");
}

TEST_F(Log, AnotherDescriptorsMessageWritesOutTheFirstOnes) {
    write_message(resources_, a_[1], 3, 1);
    write_message(resources_, b_[1], 3, 2);
    EXPECT_EQ(drain(a_[0]), "Line 1\n");
    EXPECT_EQ(drain(b_[0]), "");
    xlate_flush_log();
    EXPECT_EQ(drain(b_[0]), "Line 2\n");
}

TEST_F(Log, AFullBufferIsWrittenOutWholeMessagesAndAll) {
    std::string want;
    int i = 0;
    while (want.size() < XLATE_LOG_BUFFER) {
        write_message(resources_, a_[1], 3, i);
        want += "Line " + std::to_string(i++) + "\n";
    }
    EXPECT_EQ(drain(a_[0]), want);
    write_message(resources_, a_[1], 2);
    EXPECT_EQ(drain(a_[0]), "");
}

TEST_F(Log, TheProcessEndWritesWhatIsLeft) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        write_message(resources_, a_[1], 2);
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(drain(a_[0]), "Stopped\n");
}

TEST_F(Log, AForgottenLibrarysFormatsGiveWayToTheNextLibrarys) {
    write_message(resources_, a_[1], 2);
    xlate_forget_resources(resources_);
    FreeLibrary(resources_);
    std::string next = dir_.write("next.drx", "2\tHalted\\n\n");
    // A library loaded next often gets the handle the freed one had.
    resources_ = LoadLibraryExA(next.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources_, nullptr);
    write_message(resources_, a_[1], 2);
    EXPECT_EQ(write_message(resources_, a_[1], 3, 1), 0);
    xlate_flush_log();
    EXPECT_EQ(drain(a_[0]), "Stopped\nHalted\n");
}

} // namespace
