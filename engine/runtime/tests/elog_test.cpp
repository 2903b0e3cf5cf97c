// The engine's logs: where they are opened and how.
#include "engine/runtime/elog.h"

#include "engine/runtime/status.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string contents(const std::filesystem::path &file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Both logs with their file and a way to write a line to each.
struct log_case {
    const char *file;
    std::function<void(const char *)> write;
} const logs[] = {
    {"sql.log",
     [](const char *line) {
         elog_tracef("%s\n", line);
         elog_trace().flush();
     }},
    {"sqlerr.log", [](const char *line) { elog_errorf("%s\n", line); }},
};

// Points both logs at a fresh directory for the object's lifetime.
class log_dir {
  public:
    log_dir() {
        env_.set("QRESQLOUT", dir_.path().string());
        env_.set("QRESQLERR", dir_.path().string());
        elog_reset();
    }
    ~log_dir() { elog_reset(); }
    const std::filesystem::path &path() const { return dir_.path(); }

  private:
    clean_env env_;
    scratch_dir dir_;
};

} // namespace

TEST(Logs, ANewLogIsReadableByItsOwnerOnly) {
    for (const auto &c : logs) {
        SCOPED_TRACE(c.file);
        log_dir dir;
        c.write("first");
        struct stat st {};
        ASSERT_EQ(::lstat((dir.path() / c.file).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(contents(dir.path() / c.file), "first\n");
    }
}

TEST(Logs, AnExistingLogIsAppendedTo) {
    for (const auto &c : logs) {
        SCOPED_TRACE(c.file);
        log_dir dir;
        std::ofstream(dir.path() / c.file) << "before\n";
        c.write("after");
        EXPECT_EQ(contents(dir.path() / c.file), "before\nafter\n");
    }
}

// A symbolic link planted where a log would be is not written through, whether its target
// exists or not; what is written is dropped.
TEST(Logs, ASymbolicLinkInPlaceOfALogIsNotFollowed) {
    for (bool target_exists : {true, false})
        for (const auto &c : logs) {
            SCOPED_TRACE(std::string(c.file) + (target_exists ? " existing target" : " no target"));
            log_dir dir;
            const auto target = dir.path() / "target";
            if (target_exists)
                std::ofstream(target) << "kept\n";
            ASSERT_EQ(::symlink(target.c_str(), (dir.path() / c.file).c_str()), 0) << std::strerror(errno);
            c.write("planted");
            EXPECT_EQ(std::filesystem::exists(target), target_exists);
            if (target_exists) {
                EXPECT_EQ(contents(target), "kept\n");
            }
            EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / c.file));
        }
}

// A debug build stops at a broken invariant and names it in the error log, never on the host's
// standard error. The death tests fork, so the child writes into the parent's log directory.
TEST(Logs, ABrokenInvariantStopsADebugBuildAndIsLogged) {
#ifdef NDEBUG
    GTEST_SKIP() << "a release build only traces";
#else
    GTEST_FLAG_SET(death_test_style, "fast");
    log_dir dir;
    EXPECT_DEATH(ERR_INVARIANT(MOD_XEC, "tbl::execute", "no table entry"), "");
    EXPECT_DEATH(err_invariant_abort(MOD_NONE, nullptr, nullptr), "");
    EXPECT_EQ(contents(dir.path() / "sqlerr.log"), "invariant: tbl::execute: no table entry\ninvariant: : \n");
#endif
}
