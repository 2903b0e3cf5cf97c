// CopyFileA of the Win32 stand-in.
#include "platform/win32/win32.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The process's private directory of temporary files, removed at exit.
const test_dir &temp_dir() {
    static const test_dir dir("files_test-");
    return dir;
}

std::string temp(const std::string &name) { return temp_dir().file(name); }

std::string contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CopyFile : public ::testing::Test {
  protected:
    void SetUp() override {
        std::ofstream(source_, std::ios::binary) << std::string(200000, 'x') << "end";
        std::ofstream(target_, std::ios::binary) << "older and longer than nothing";
    }
    void TearDown() override {
        for (const std::string &p : {source_, target_, link_})
            std::remove(p.c_str());
    }
    std::string source_ = temp("source"), target_ = temp("target"), link_ = temp("link");
};

} // namespace

TEST_F(CopyFile, ReplacesTheTargetWithTheSourcesBytes) {
    ASSERT_EQ(CopyFileA(source_.c_str(), target_.c_str(), FALSE), TRUE);
    EXPECT_EQ(contents(target_), contents(source_));
    std::remove(target_.c_str());
    ASSERT_EQ(CopyFileA(source_.c_str(), target_.c_str(), TRUE), TRUE); // a new target
    EXPECT_EQ(contents(target_).size(), 200003u);
}

TEST_F(CopyFile, RefusesWhatItCannotOrMustNotCopy) {
    struct Case {
        std::string from, to;
        BOOL fail_if_exists;
        DWORD error;
    } cases[] = {
        {temp("missing"), target_, FALSE, static_cast<DWORD>(ERROR_FILE_NOT_FOUND)},
        {source_, target_, TRUE, ERROR_FILE_EXISTS},
        {source_, source_, FALSE, ERROR_SHARING_VIOLATION},
        {source_, "/no/such/directory/file", FALSE, static_cast<DWORD>(ERROR_ACCESS_DENIED)},
        {temp_dir().path().string(), target_, FALSE, static_cast<DWORD>(ERROR_ACCESS_DENIED)}, // a directory
    };
    for (const Case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(CopyFileA(c.from.c_str(), c.to.c_str(), c.fail_if_exists), FALSE) << c.from << " " << c.to;
        EXPECT_EQ(GetLastError(), c.error) << c.from << " " << c.to;
    }
    EXPECT_EQ(CopyFileA(nullptr, target_.c_str(), FALSE), FALSE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // The same file under another name is refused too, and neither name loses a byte.
    ASSERT_EQ(symlink(source_.c_str(), link_.c_str()), 0);
    EXPECT_EQ(CopyFileA(source_.c_str(), link_.c_str(), FALSE), FALSE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(contents(source_).size(), 200003u);
    EXPECT_EQ(contents(target_), "older and longer than nothing");
}
