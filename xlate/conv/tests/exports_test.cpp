// dgnconv3 and dgnconv loaded as a translator server loads them, driven through their five
// exports over entity maps of this test's entry points.
#include "xlate/conv/convcore.h"
#include "xlate/conv/tests/log_pipe.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using InitializeFn = int (*)(HMODULE, ConverterBinding *, const char *);
using ProcessFn = int (*)(void *, void *, const char *, int *, void *);
using ResetFn = void (*)();
using StartFn = int (*)(int);
using StopFn = int (*)();
using ProbeFn = std::uint32_t (*)();
using FontFn = int (*)(const char *, char *);

// A loaded converter library and its exports.
struct Converter {
    // A failed load leaves module null, and a missing export leaves its pointer null. Neither is
    // reported here, so a test asserts loaded() before it calls through the pointers.
    explicit Converter(const char *path) : module(LoadLibraryA(path)) {
        initialize = reinterpret_cast<InitializeFn>(GetProcAddress(module, "DGNCONVInitializeGlobals"));
        process = reinterpret_cast<ProcessFn>(GetProcAddress(module, "DGNCONVProcessYourself"));
        reset = reinterpret_cast<ResetFn>(GetProcAddress(module, "DGNCONVResetGlobals"));
        start = reinterpret_cast<StartFn>(GetProcAddress(module, "DGNCONVStartLogging"));
        stop = reinterpret_cast<StopFn>(GetProcAddress(module, "DGNCONVStopLogging"));
    }
    ~Converter() {
        if (module) {
            // The exports are code inside the library, so they have to be called before
            // FreeLibrary unmaps it.
            stop();
            reset();
            FreeLibrary(module);
        }
    }
    bool loaded() const { return module && initialize && process && reset && start && stop; }

    HMODULE module;
    InitializeFn initialize;
    ProcessFn process;
    ResetFn reset;
    StartFn start;
    StopFn stop;
};

// Builds an entity map and the binding that points at its rows. The binding holds a bare pointer,
// so the Map must outlive the library's use of it, and a copy would still point at the rows of the
// original.
struct Map {
    explicit Map(std::vector<std::pair<const char *, ConverterEntry>> named) {
        for (auto [name, entry] : named) {
            rows.push_back({});
            // A name longer than the field is cut and still ends with a zero.
            std::snprintf(rows.back().name, sizeof rows.back().name, "%s", name);
            rows.back().entry = entry;
        }
        rows.push_back({});
        // A row named NULL, without an entry point, ends the map. The library is given no row
        // count from the vector, so this row must come last.
        std::snprintf(rows.back().name, sizeof rows.back().name, "NULL");
        // Set after the last push_back, because a growing vector moves its rows and would leave
        // the pointer stale.
        binding = ConverterBinding{0, nullptr, rows.data()};
    }
    std::vector<EntityMapEntry> rows;
    ConverterBinding binding;
};

// The test entry points count their calls and say which they are through the count.
int calls = 0;
// Hands the input back through the array, so a test can see that both pointers arrive unchanged.
// second_entry leaves the array alone and differs by its count of 2.
int first_entry(void *input, void *, int *count, void *array) {
    ++calls;
    *count = 1;
    *static_cast<void **>(array) = input;
    return 1;
}
int second_entry(void *, void *, int *count, void *) {
    ++calls;
    *count = 2;
    return 1;
}


class ConverterLibraries : public ::testing::TestWithParam<const char *> {};

} // namespace

TEST_P(ConverterLibraries, DispatchLooksARepeatedNameUpOnce) {
    Converter c(GetParam());
    ASSERT_TRUE(c.loaded());
    Map map({{"TELV_LINE", &first_entry}, {"TELV_ARC", &second_entry}});
    c.initialize(c.module, &map.binding, nullptr);
    int element = 7, count = 0;
    void *out = nullptr;
    // The counter is shared by the tests in this program, so it starts again here.
    calls = 0;
    EXPECT_EQ(c.process(&element, nullptr, "TELV_LINE", &count, &out), 1);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(out, &element);
    // The row changes; the name found last keeps the entry point it was found with.
    map.rows[0].entry = &second_entry;
    // A count of 1 shows that first_entry was called, although the row now names second_entry.
    EXPECT_EQ(c.process(&element, nullptr, "TELV_LINE", &count, &out), 1);
    EXPECT_EQ(count, 1);
    // Another name is looked up, and then the first one again.
    EXPECT_EQ(c.process(&element, nullptr, "TELV_ARC", &count, &out), 1);
    EXPECT_EQ(count, 2);
    // Looking up TELV_ARC replaced the remembered name, so TELV_LINE is searched again and finds
    // the changed row: the count is 2.
    EXPECT_EQ(c.process(&element, nullptr, "TELV_LINE", &count, &out), 1);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(calls, 4);
    // Names compare by case; an empty name calls nothing.
    count = -1;
    EXPECT_EQ(c.process(&element, nullptr, "telv_line", &count, &out), 0);
    // Both calls return 0 and leave count at -1, so a caller cannot rely on count being set after
    // a failure.
    EXPECT_EQ(c.process(&element, nullptr, "", &count, &out), 0);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(calls, 4);
}

TEST_P(ConverterLibraries, UnknownNamesWriteMessage30OnlyWhileLogging) {
    Converter c(GetParam());
    ASSERT_TRUE(c.loaded());
    Map only_null({});
    LogPipe log;
    c.initialize(c.module, &only_null.binding, nullptr);
    int count = -1;
    void *out = nullptr;
    EXPECT_EQ(c.process(nullptr, nullptr, "TELV_LINE", &count, &out), 0);
    // The closing row can be found by its name but has no entry point, so asking for NULL fails
    // like an unknown name.
    EXPECT_EQ(c.process(nullptr, nullptr, "NULL", &count, &out), 0);
    EXPECT_EQ(log.drain(), "");
    EXPECT_EQ(c.start(log.writer()), 1);
    EXPECT_EQ(c.process(nullptr, nullptr, "TELV_LINE", &count, &out), 0);
    EXPECT_EQ(c.process(nullptr, nullptr, "NULL", &count, &out), 0);
    EXPECT_EQ(c.process(nullptr, nullptr, "", &count, &out), 0);
    // Three calls but two messages: the empty name fails silently even while logging.
    EXPECT_EQ(log.drain(), "Error: No converter for TELV_LINE in the entity map\n"
                           "Error: No converter for NULL in the entity map\n");
    EXPECT_EQ(count, -1);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(c.stop(), 1);
    EXPECT_EQ(c.process(nullptr, nullptr, "TELV_LINE", &count, &out), 0);
    EXPECT_EQ(log.drain(), "");
    // An unknown name in a map with rows, and a known name without an entry point.
    Map map({{"TELV_LINE", &first_entry}, {"TELV_ARC", nullptr}});
    // The library is reset before it is initialized with another map. Logging was stopped above,
    // so it is started again afterwards.
    c.reset();
    c.initialize(c.module, &map.binding, nullptr);
    c.start(log.writer());
    EXPECT_EQ(c.process(nullptr, nullptr, "TELV_CONE", &count, &out), 0);
    // TELV_ARC has a row, but a null entry point is reported in the same words as a missing name.
    EXPECT_EQ(c.process(nullptr, nullptr, "TELV_ARC", &count, &out), 0);
    EXPECT_EQ(log.drain(), "Error: No converter for TELV_CONE in the entity map\n"
                           "Error: No converter for TELV_ARC in the entity map\n");
}

TEST_P(ConverterLibraries, InitializationAnswersWhetherTheWriteFontsWereRead) {
    const test_dir dir("dgnconv_test-");
    std::string ini = dir.file("dgnconv_test.ini");
    Converter c(GetParam());
    ASSERT_TRUE(c.loaded());
    Map map({});
    std::ofstream(ini) << "[Read Text Fonts]\nArial=1\n";
    // The file has a section of read fonts alone, which is not enough for a result of 1.
    EXPECT_EQ(c.initialize(c.module, &map.binding, ini.c_str()), 0);
    c.reset();
    // The temporary stream truncates the file and closes it at the end of the statement, so the
    // new text is complete before it is read.
    std::ofstream(ini) << "[Write Text Fonts]\nArial=1\n";
    EXPECT_EQ(c.initialize(c.module, &map.binding, ini.c_str()), 1);
    c.reset();
    EXPECT_EQ(c.initialize(c.module, &map.binding, "/nonexistent/x.ini"), 0);
}

INSTANTIATE_TEST_SUITE_P(BothBuilds, ConverterLibraries, ::testing::Values(DGNCONV3_LIBRARY, DGNCONV_LIBRARY),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // The name comes from the index, because a library path contains
                             // characters that a test name may not have.
                             return std::string(info.index == 0 ? "dgnconv3" : "dgnconv");
                         });

TEST(ConverterInstances, TheTwoLibrariesKeepTheirOwnState) {
    Converter three(DGNCONV3_LIBRARY), two(DGNCONV_LIBRARY);
    ASSERT_TRUE(three.loaded());
    ASSERT_TRUE(two.loaded());
    ASSERT_NE(three.module, two.module);
    Map first({{"TELV_LINE", &first_entry}}), second({{"TELV_LINE", &second_entry}});
    // Both libraries get the same entity name with different entry points, so a shared map or a
    // shared remembered name would show in the counts below.
    three.initialize(three.module, &first.binding, nullptr);
    two.initialize(two.module, &second.binding, nullptr);
    int count = 0;
    void *out = nullptr;
    three.process(nullptr, nullptr, "TELV_LINE", &count, &out);
    EXPECT_EQ(count, 1);
    two.process(nullptr, nullptr, "TELV_LINE", &count, &out);
    EXPECT_EQ(count, 2);
    LogPipe log;
    two.start(log.writer());
    // TELV_ARC is unknown to this library and would be reported if the logging started in the
    // other one applied here too.
    three.process(nullptr, nullptr, "TELV_ARC", &count, &out); // three does not log
    EXPECT_EQ(log.drain(), "");
}

TEST(ConverterInstances, ElementIdsStartAtOneAfterALoadAndRiseAcrossAReset) {
    std::vector<std::uint32_t> ids;
    for (int load = 0; load < 2; ++load) {
        // Declared inside the loop, so the library is unloaded at the end of each round. The
        // second round must start again at 1; a library that stayed loaded would continue with 4.
        Converter probe(DGNCONV_PROBE_LIBRARY);
        ASSERT_TRUE(probe.loaded());
        auto next = reinterpret_cast<ProbeFn>(GetProcAddress(probe.module, "ConvProbeNextElementId"));
        ASSERT_NE(next, nullptr);
        Map map({});
        probe.initialize(probe.module, &map.binding, nullptr);
        ids.push_back(next());
        ids.push_back(next());
        probe.reset();
        probe.initialize(probe.module, &map.binding, nullptr);
        // The reset in between does not restart the numbering, so this identifier is 3.
        ids.push_back(next());
    }
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{1, 2, 3, 1, 2, 3}));
}

TEST(ConverterInstances, FontSectionsAreTrimmedCutAndSkipLinesWithoutEquals) {
    const test_dir dir("dgnconv_fonts-");
    std::string ini = dir.file("dgnconv_fonts.ini");
    // Longer than the 99 characters that are kept of a key; the lookup below uses the first 99.
    std::string key(120, 'k');
    std::ofstream(ini) << "[Read Text Fonts]\n   Times   =   2   \nno equals\n"
                       << key << "=cut\n"
                       << "[Write Text Fonts]\nCourier New = 3\n";
    Converter probe(DGNCONV_PROBE_LIBRARY);
    ASSERT_TRUE(probe.loaded());
    auto read_font = reinterpret_cast<FontFn>(GetProcAddress(probe.module, "ConvProbeReadFont"));
    auto write_font = reinterpret_cast<FontFn>(GetProcAddress(probe.module, "ConvProbeWriteFont"));
    ASSERT_TRUE(read_font && write_font);
    Map map({});
    EXPECT_EQ(probe.initialize(probe.module, &map.binding, ini.c_str()), 1);
    char value[100];
    ASSERT_EQ(read_font("Times", value), 1);
    EXPECT_STREQ(value, "2");
    // The line without an equals sign is skipped, and the lines after it are still read.
    EXPECT_EQ(read_font("no equals", value), 0);
    ASSERT_EQ(read_font(key.substr(0, 99).c_str(), value), 1);
    EXPECT_STREQ(value, "cut");
    ASSERT_EQ(write_font("Courier New", value), 1);
    EXPECT_STREQ(value, "3");
    probe.reset();
    // The reset drops the fonts, so a name found before is no longer known.
    EXPECT_EQ(read_font("Times", value), 0);
}
