// The private directory of a test (test_dir.h): where it is made, what it names and writes,
// when it goes away.
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Points TMPDIR at a value for the object's life.
class tmpdir_set {
  public:
    explicit tmpdir_set(const std::string &value) {
        if (const char *old = std::getenv("TMPDIR"))
            old_ = old;
        setenv("TMPDIR", value.c_str(), 1);
    }
    ~tmpdir_set() {
        if (old_)
            setenv("TMPDIR", old_->c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

  private:
    std::optional<std::string> old_;
};

} // namespace

TEST(TestDir, IsAFreshDirectoryUnderTmpdirNamedByItsPrefix) {
    const test_dir outer("outer-");
    const tmpdir_set tmpdir(outer.path().string());
    const test_dir a("case-"), b("case-");
    for (const test_dir *d : {&a, &b}) {
        EXPECT_TRUE(fs::is_directory(d->path()));
        EXPECT_EQ(d->path().parent_path(), outer.path());
        const std::string name = d->path().filename().string();
        ASSERT_EQ(name.size(), 11u) << name;
        EXPECT_EQ(name.substr(0, 5), "case-") << name;
        EXPECT_TRUE(fs::is_empty(d->path()));
        // Only its maker may enter it.
        EXPECT_EQ(fs::status(d->path()).permissions(), fs::perms::owner_all);
    }
    EXPECT_NE(a.path(), b.path());
}

TEST(TestDir, NamesAndWritesFilesInsideItself) {
    const test_dir dir;
    EXPECT_EQ(dir.file("a.txt"), (dir.path() / "a.txt").string());
    EXPECT_FALSE(fs::exists(dir.file("a.txt"))); // naming makes nothing
    const struct {
        std::string name, text;
    } cases[] = {
        {"plain.txt", "one line\n"},
        {"empty", ""},
        {"bytes.bin", std::string("a\0b\r\n\xff", 6)},
        {"lib/deeper/qre_erro", "20024 Sorry\n"}, // its folders are made
    };
    for (const auto &c : cases) {
        const std::string path = dir.write(c.name, c.text);
        EXPECT_EQ(path, dir.file(c.name));
        EXPECT_EQ(contents(path), c.text) << c.name;
    }
    dir.write("plain.txt", "shorter");
    EXPECT_EQ(contents(dir.file("plain.txt")), "shorter"); // replaced, not appended to
}

TEST(TestDir, GoesAwayWithEverythingInItButNothingElse) {
    const test_dir outer("outer-");
    const std::string kept = outer.write("elsewhere/kept.txt", "kept");
    fs::path made;
    {
        const tmpdir_set tmpdir(outer.path().string());
        const test_dir dir("gone-");
        made = dir.path();
        dir.write("a/b/c.txt", "x");
        fs::create_directory_symlink(outer.path() / "elsewhere", made / "link"); // the link goes, not its target
    }
    EXPECT_FALSE(fs::exists(made));
    EXPECT_EQ(contents(kept), "kept");
}

TEST(TestDir, AKeptDirectoryStays) {
    fs::path made;
    {
        test_dir dir("kept-");
        made = dir.path();
        dir.write("picture.png", "png");
        dir.keep();
    }
    EXPECT_EQ(contents((made / "picture.png").string()), "png");
    fs::remove_all(made);
}

// A forked child that ends its copy of the object leaves the directory to the parent.
TEST(TestDir, OnlyTheMakingProcessRemovesIt) {
    auto dir = std::make_unique<test_dir>("forked-");
    dir->write("file", "x");
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dir.reset();
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const fs::path made = dir->path();
    EXPECT_TRUE(fs::exists(made / "file"));
    dir.reset();
    EXPECT_FALSE(fs::exists(made));
}

TEST(TestDir, ADirectoryThatCannotBeMadeIsAnError) {
    const test_dir outer("outer-");
    std::ofstream(outer.file("plain")) << "not a directory";
    {
        const tmpdir_set tmpdir(outer.file("plain"));
        EXPECT_THROW(test_dir(), std::system_error);
    }
    {
        const tmpdir_set tmpdir(outer.path().string());
        EXPECT_THROW(test_dir("missing/case-"), std::system_error);
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(outer.path()), {}), 1); // only "plain"
}
