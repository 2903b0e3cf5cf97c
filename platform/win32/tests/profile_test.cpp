// Private-profile files, resource libraries and _write.
#include "platform/win32/win32.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

// A temporary file with the given text in a private directory, removed at the end of the test.
class TempFile {
  public:
    TempFile(const std::string &name, const std::string &text) : path_(dir_.write(name, text)) {}
    const char *path() const { return path_.c_str(); }

  private:
    test_dir dir_{"profile_test-"};
    std::string path_;
};

const char *const ini_text = "; translator settings\r\n"
                             "[Options]\r\n"
                             "Dlls = dgnconv3\r\n"
                             "Seed File=\"seed_3d.dgn\"\r\n"
                             "Read Default Units= 65 feet\r\n"
                             "Negative=-4\r\n"
                             "\r\n"
                             "[ read text fonts ]\n"
                             "  Arial = 1  \n"
                             "no equals here\n"
                             "; a comment\n"
                             "7=Courier\n";

std::string list_of(const char *buffer, DWORD chars) { return std::string(buffer, chars); }

} // namespace

TEST(PrivateProfile, SectionIsTheLinesWithZerosAndAFinalZero) {
    TempFile ini("profile.ini", ini_text);
    char buffer[256];
    DWORD n = GetPrivateProfileSectionA("READ TEXT FONTS", buffer, sizeof buffer, ini.path());
    std::string expected("  Arial = 1  \0no equals here\0"
                         "7=Courier\0",
                         39);
    EXPECT_EQ(n, expected.size());
    EXPECT_EQ(list_of(buffer, n), expected);
    EXPECT_EQ(buffer[n], 0);

    EXPECT_EQ(GetPrivateProfileSectionA("Missing", buffer, sizeof buffer, ini.path()), 0u);
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(buffer[1], 0);
    EXPECT_EQ(GetPrivateProfileSectionA("Options", buffer, sizeof buffer, "/nonexistent/x.ini"), 0u);
}

TEST(PrivateProfile, SectionThatDoesNotFitIsCutAndEndsWithTwoZeros) {
    TempFile ini("profile.ini", ini_text);
    char buffer[20];
    std::memset(buffer, 'x', sizeof buffer);
    DWORD n = GetPrivateProfileSectionA("read text fonts", buffer, sizeof buffer, ini.path());
    EXPECT_EQ(n, sizeof buffer - 2);
    EXPECT_EQ(list_of(buffer, 14), std::string("  Arial = 1  \0", 14));
    EXPECT_EQ(buffer[18], 0);
    EXPECT_EQ(buffer[19], 0);
    // A first line that alone fills the buffer.
    char small[8];
    EXPECT_EQ(GetPrivateProfileSectionA("read text fonts", small, sizeof small, ini.path()), 6u);
    EXPECT_EQ(std::string(small), "  Aria");
    EXPECT_EQ(small[6], 0);
    EXPECT_EQ(small[7], 0);
}

TEST(PrivateProfile, StringsTrimQuotesDefaultsAndTruncate) {
    TempFile ini("profile.ini", ini_text);
    char buffer[64];
    EXPECT_EQ(GetPrivateProfileStringA("options", "dlls", "", buffer, sizeof buffer, ini.path()), 8u);
    EXPECT_STREQ(buffer, "dgnconv3");
    GetPrivateProfileStringA("Options", "Seed File", "", buffer, sizeof buffer, ini.path());
    EXPECT_STREQ(buffer, "seed_3d.dgn");
    EXPECT_EQ(GetPrivateProfileStringA("Options", "Missing", "dflt  ", buffer, sizeof buffer, ini.path()), 4u);
    EXPECT_STREQ(buffer, "dflt");
    GetPrivateProfileStringA("Options", "Missing", nullptr, buffer, sizeof buffer, ini.path());
    EXPECT_STREQ(buffer, "");
    char four[4];
    EXPECT_EQ(GetPrivateProfileStringA("Options", "Dlls", "", four, sizeof four, ini.path()), 3u);
    EXPECT_STREQ(four, "dgn");

    DWORD n = GetPrivateProfileStringA("Options", nullptr, "", buffer, sizeof buffer, ini.path());
    EXPECT_EQ(list_of(buffer, n + 1), std::string("Dlls\0Seed File\0Read Default Units\0Negative\0\0", n + 1));
    n = GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, ini.path());
    EXPECT_EQ(list_of(buffer, n + 1), std::string("Options\0read text fonts\0\0", n + 1));
}

TEST(PrivateProfile, IntegersReadLeadingDigits) {
    TempFile ini("profile.ini", ini_text);
    EXPECT_EQ(GetPrivateProfileIntA("Options", "Read Default Units", 0, ini.path()), 65u);
    EXPECT_EQ(GetPrivateProfileIntA("Options", "Dlls", 5, ini.path()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Options", "Negative", 5, ini.path()), 0u);
    EXPECT_EQ(GetPrivateProfileIntA("Options", "Missing", 12, ini.path()), 12u);
    EXPECT_EQ(GetPrivateProfileIntA("Nothing", "Missing", 3, "/nonexistent/x.ini"), 3u);
}

TEST(ResourceLibrary, TextFileOfStringsLoadsAndFrees) {
    TempFile drx("messages.drx", "4\tConverted %1$S to %2$d\\n\n"
                                 "not a resource line\n"
                                 "30\tNo converter for %S\\tend\\\\\r\n"
                                 "\tno id\n");
    HMODULE module = LoadLibraryExA(drx.path(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    char buffer[64];
    EXPECT_EQ(LoadStringA(module, 4, buffer, sizeof buffer), 23);
    EXPECT_STREQ(buffer, "Converted %1$S to %2$d\n");
    LoadStringA(module, 30, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "No converter for %S\tend\\");
    WCHAR wide[8];
    EXPECT_EQ(LoadStringW(module, 30, wide, 8), 7);
    EXPECT_EQ(std::u16string(wide), u"No conv");
    char four[4];
    EXPECT_EQ(LoadStringA(module, 4, four, sizeof four), 3);
    EXPECT_STREQ(four, "Con");
    EXPECT_EQ(LoadStringA(module, 5, buffer, sizeof buffer), 0);
    EXPECT_EQ(FreeLibrary(module), TRUE);
    EXPECT_EQ(LoadStringA(module, 4, buffer, sizeof buffer), 0);
    EXPECT_EQ(FreeLibrary(module), FALSE);
    EXPECT_EQ(LoadLibraryExA("/nonexistent/x.drx", nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
}

TEST(ResourceLibrary, CutsWholeCharactersOnly) {
    TempFile drx("wide.drx", "1\tab\xc3\xa9\n"); // "abé"
    HMODULE module = LoadLibraryExA(drx.path(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    char buffer[4];
    EXPECT_EQ(LoadStringA(module, 1, buffer, sizeof buffer), 2);
    EXPECT_STREQ(buffer, "ab");
    char whole[5];
    EXPECT_EQ(LoadStringA(module, 1, whole, sizeof whole), 4);
    FreeLibrary(module);
}

TEST(CRuntimeWrite, WritesToAPipeAndFailsOnAClosedOne) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_EQ(_write(fds[1], "abc", 3), 3);
    char got[4] = {};
    EXPECT_EQ(read(fds[0], got, 3), 3);
    EXPECT_STREQ(got, "abc");
    close(fds[0]);
    EXPECT_EQ(_write(fds[1], "abc", 3), -1); // no SIGPIPE ends the test
    close(fds[1]);
    EXPECT_EQ(_write(-1, "abc", 3), -1);
}
