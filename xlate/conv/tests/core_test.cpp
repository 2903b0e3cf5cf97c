// The converter core: font sections, font lookups, the message log and the name cache, on the
// core linked into this test (its state is this program's).
#include "xlate/conv/tests/conv_test.h"
#include "xlate/common/xlateoptions.h"

#include <fcntl.h>

#include <fstream>

namespace {

HMODULE this_module() {
    static int anchor;
    return win32_module_of(&anchor);
}

class TempIni {
  public:
    explicit TempIni(const std::string &text) : path_(dgn_temp("fonts.ini")) { std::ofstream(path_) << text; }
    ~TempIni() { std::remove(path_.c_str()); }
    const char *path() const { return path_.c_str(); }

  private:
    std::string path_;
};


class ConverterCore : public ::testing::Test {
  protected:
    void TearDown() override {
        DGNCONVStopLogging();
        DGNCONVResetGlobals();
    }
};

std::string font(int (*lookup)(const char *, char *), const char *name) {
    char buffer[100];
    return lookup(name, buffer) ? buffer : "(none)";
}

} // namespace

TEST_F(ConverterCore, FontSectionsTrimCutAndSkip) {
    std::string long_key(120, 'k');
    TempIni ini("[Read Text Fonts]\n"
                "  Arial  =  1  \n"
                "no equals here\n"
                "7=Courier New\n" +
                long_key +
                "=long\n"
                "Arial=second wins never\n"
                "[Write Text Fonts]\n"
                "Courier New=3\n");
    EXPECT_EQ(DGNCONVInitializeGlobals(this_module(), nullptr, ini.path()), 1);
    EXPECT_EQ(font(conv_read_font, "Arial"), "1");
    EXPECT_EQ(font(conv_read_font, "7"), "Courier New");
    EXPECT_EQ(font(conv_read_font, "no equals here"), "(none)");
    EXPECT_EQ(font(conv_read_font, long_key.substr(0, 99).c_str()), "long");
    EXPECT_EQ(font(conv_read_font, long_key.c_str()), "(none)");
    EXPECT_EQ(font(conv_read_font, "arial"), "(none)"); // case counts
    EXPECT_EQ(font(conv_write_font, "Courier New"), "3");
    EXPECT_EQ(font(conv_write_font, "Arial"), "(none)");
    char buffer[100];
    EXPECT_EQ(conv_read_font(nullptr, buffer), 0);
    EXPECT_EQ(conv_read_font("Arial", nullptr), 0);

    DGNCONVResetGlobals();
    EXPECT_EQ(font(conv_read_font, "Arial"), "(none)");
    TempIni read_only("[Read Text Fonts]\nA=B\n");
    EXPECT_EQ(DGNCONVInitializeGlobals(this_module(), nullptr, read_only.path()), 0); // no write fonts
    EXPECT_EQ(font(conv_read_font, "A"), "B");
}

TEST_F(ConverterCore, ASecondInitializationReleasesWhatTheFirstTook) {
    // The sanitizer's leak check at the end of the program sees maps or resources left behind.
    TempIni ini("[Read Text Fonts]\nA=1\n[Write Text Fonts]\nB=2\n");
    EXPECT_EQ(DGNCONVInitializeGlobals(this_module(), nullptr, ini.path()), 1);
    EXPECT_EQ(DGNCONVInitializeGlobals(this_module(), nullptr, ini.path()), 1);
    EXPECT_EQ(font(conv_write_font, "B"), "2");
}

TEST_F(ConverterCore, SectionsGrowPastAHundredRowsAndOtherRowsAreRefused) {
    std::string text = "[Read Text Fonts]\n";
    for (int i = 0; i < 250; ++i)
        text += std::to_string(i) + "=" + std::to_string(i * 2) + "\n";
    TempIni ini(text);
    FontMap map{};
    ASSERT_EQ(conv_read_section(ini.path(), XLATE_ROW_READ_TEXT_FONTS, &map), 1);
    EXPECT_EQ(map.row, XLATE_ROW_READ_TEXT_FONTS);
    EXPECT_EQ(map.count, 250);
    EXPECT_STREQ(map.rows[249].value, "498");
    delete[] map.rows;

    // Only rows that name a whole section; a missing section reads nothing.
    FontMap untouched{7, 7, nullptr};
    EXPECT_EQ(conv_read_section(ini.path(), XLATE_ROW_SEED_FILE, &untouched), 0);
    EXPECT_EQ(untouched.count, 7);
    EXPECT_EQ(conv_read_section(ini.path(), XLATE_ROW_READ_TEXT_FONTS, nullptr), 0);
    EXPECT_EQ(conv_read_section(ini.path(), XLATE_ROW_WRITE_TEXT_FONTS, &untouched), 0);
    EXPECT_EQ(untouched.row, -1);
    EXPECT_EQ(untouched.count, 0);
    EXPECT_EQ(conv_read_section(ini.path(), 99, &untouched), 0);
}

TEST_F(ConverterCore, MessagesReachTheLogOnlyWhileLoggingWithResources) {
    LogPipe log;
    EXPECT_EQ(conv_write_message(30, "TELV_LINE"), 0); // no resources yet
    DGNCONVInitializeGlobals(this_module(), nullptr, nullptr);
    EXPECT_EQ(conv_write_message(30, "TELV_LINE"), 0); // logging off
    EXPECT_EQ(DGNCONVStartLogging(log.writer()), 1);
    EXPECT_EQ(conv_write_message(4, "TELV_LINE", 2, "GLine"), 1);
    EXPECT_EQ(conv_write_message(30, "TELV_ARC"), 1);
    EXPECT_EQ(conv_write_message(999), 0); // no such message
    EXPECT_EQ(log.drain(), "Converted TELV_LINE to 2 GLine\nError: No converter for TELV_ARC in the entity map\n");
    EXPECT_EQ(DGNCONVStopLogging(), 1);
    EXPECT_EQ(conv_write_message(30, "TELV_ARC"), 0);
    EXPECT_EQ(log.drain(), "");

    // Without its resource library the library never writes, logging or not.
    DGNCONVResetGlobals();
    DGNCONVInitializeGlobals(nullptr, nullptr, nullptr);
    DGNCONVStartLogging(log.writer());
    EXPECT_EQ(conv_write_message(30, "TELV_ARC"), 0);
    EXPECT_EQ(log.drain(), "");
}

namespace {

int calls_a = 0, calls_b = 0;
int entry_a(void *, void *, int *count, void *) {
    ++calls_a;
    *count = 1;
    return 1;
}
int entry_b(void *, void *, int *count, void *) {
    ++calls_b;
    *count = 2;
    return 0; // the result is not examined
}

} // namespace

TEST_F(ConverterCore, ANameTooLongForTheCacheIsLookedUpEachTime) {
    std::string long_name = "GC_" + std::string(60, 'x');
    ConvEntityMap map({{long_name, &entry_a}, {"TELV_LINE", &entry_a}});
    DGNCONVInitializeGlobals(nullptr, map.binding(), nullptr);
    int count = 0;
    calls_a = calls_b = 0;
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, "TELV_LINE", &count, nullptr), 1);
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, long_name.c_str(), &count, nullptr), 1);
    EXPECT_EQ(calls_a, 2);
    // The long name was not cached (the 52-byte cache still holds TELV_LINE): a changed row is
    // found for it, while TELV_LINE keeps its cached entry point.
    map.row(0).entry = &entry_b;
    map.row(1).entry = &entry_b;
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, long_name.c_str(), &count, nullptr), 1);
    EXPECT_EQ(calls_b, 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, "TELV_LINE", &count, nullptr), 1);
    EXPECT_EQ(calls_a, 3);
    // A name of 51 characters is the longest that is cached.
    std::string longest(51, 'y');
    ConvEntityMap second({{longest, &entry_a}});
    DGNCONVInitializeGlobals(nullptr, second.binding(), nullptr);
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, longest.c_str(), &count, nullptr), 1);
    second.row(0).entry = &entry_b;
    EXPECT_EQ(DGNCONVProcessYourself(nullptr, nullptr, longest.c_str(), &count, nullptr), 1);
    EXPECT_EQ(calls_a, 5);
}
