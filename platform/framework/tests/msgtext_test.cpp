// Numbered messages: formatting from a resource library, and finding the library beside its module.
#include "platform/framework/localekit.h"
#include "platform/framework/msgtext.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

// A record is a number, a tab, the text and a newline. The doubled backslash in message 1 puts a
// backslash and an n into the file, and formatting turns the pair into a real newline, so message
// 1 formats with one at its end and message 2 without.
const char *const messages = "1\tProcessed MSTN entity type %1$S to %2$d GType entities\\n\n"
                             "2\tPlain %S and %d\n"
                             "3\tNo arguments\n"
                             "4\tWrites %n through its argument\n"
                             "5\t%2$s before %1$s\n";

// The resource file, written in a private directory and named by the way there from the folder
// of this test program, which the library's name is taken from.
class Messages : public ::testing::Test {
  protected:
    void SetUp() override {
        char self[4096];
        DWORD n = GetModuleFileNameA(win32_module_of(reinterpret_cast<const void *>(&dummy)), self, sizeof self);
        ASSERT_GT(n, 0u);
        std::filesystem::path folder = std::filesystem::canonical(std::string(self, n)).parent_path();
        std::string file = dir_.write("msgtext_test.drx", messages);
        name_ = std::filesystem::relative(file, folder).string();
        resources_ = AttachLocaleResDLL(win32_module_of(reinterpret_cast<const void *>(&dummy)), name_.c_str(), 3, 0,
                                        0);
        ASSERT_NE(resources_, nullptr);
    }
    void TearDown() override { FreeLibrary(resources_); }
    // Gives win32_module_of an address inside this program to find the module by; nothing calls
    // it.
    static void dummy() {}

    // The arguments reach the formatter as a va_list, so a caller must pass the types the message
    // names: for message 1 a char string, then an int. The result code stays in last_, and the
    // text is copied into the returned string before the GUserText goes.
    std::string format(UINT id, ...) {
        va_list args;
        va_start(args, id);
        GUserText text;
        last_ = text.FormatStringWithVargs(resources_, id, args);
        va_end(args);
        return static_cast<const char *>(text);
    }

    test_dir dir_{"msgtext_test-"};
    std::string name_;
    HINSTANCE resources_ = nullptr;
    BOOL last_ = FALSE;
};

} // namespace

TEST_F(Messages, PositionalAndPlainArgumentsWithEightBitS) {
    EXPECT_EQ(format(1, "TELV_LINE", 3), "Processed MSTN entity type TELV_LINE to 3 GType entities\n");
    EXPECT_TRUE(last_);
    EXPECT_EQ(format(2, "GLine", -7), "Plain GLine and -7");
    EXPECT_EQ(format(3), "No arguments");
    EXPECT_EQ(format(5, "first", "second"), "second before first");
}

// Two different refusals give the same empty text and FALSE: number 9 is not in the file, and
// message 4 holds %n. The untouched target shows that the conversion did not run.
TEST_F(Messages, MissingMessagesAndWritingConversionsAreRefused) {
    EXPECT_EQ(format(9), "");
    EXPECT_FALSE(last_);
    int target = 0;
    EXPECT_EQ(format(4, &target), "");
    EXPECT_FALSE(last_);
    EXPECT_EQ(target, 0);
    va_list none{};
    GUserText text;
    EXPECT_FALSE(text.FormatStringWithVargs(nullptr, 1, none));
}

TEST_F(Messages, ALibraryThatIsNotBesideTheModuleIsNotAttached) {
    EXPECT_EQ(AttachLocaleResDLL(win32_module_of(reinterpret_cast<const void *>(&dummy)), "missing.drx", 3, 0, 0),
              nullptr);
    // The name is the one SetUp attached with success, so it is the null module that makes this
    // fail.
    EXPECT_EQ(AttachLocaleResDLL(nullptr, name_.c_str(), 3, 0, 0), nullptr);
}

// In message 1, %1$S and %2$d stand in order and become %s and %d. Message 5 asks for the second
// argument first, so its positions stay.
TEST_F(Messages, AFormatLoadedOnceFormatsLikeTheMessage) {
    struct Case {
        UINT id;
        const char *format; // as LoadFormat gives it: positions in order are dropped
    } cases[] = {{1, "Processed MSTN entity type %s to %d GType entities\n"},
                 {2, "Plain %s and %d"},
                 {3, "No arguments"},
                 {5, "%2$s before %1$s"}};
    for (const Case &c : cases) {
        std::string format;
        ASSERT_TRUE(GUserText::LoadFormat(resources_, c.id, &format)) << c.id;
        EXPECT_EQ(format, c.format) << c.id;
    }
    std::string format;
    EXPECT_FALSE(GUserText::LoadFormat(resources_, 4, &format));
    EXPECT_FALSE(GUserText::LoadFormat(resources_, 9, &format));
}
