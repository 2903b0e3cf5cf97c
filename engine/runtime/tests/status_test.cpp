// Status lines, the error-text registry and the message file.
#include "engine/runtime/status.h"

#include "test_env.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises status codes from the printed line to the message text. Trace tests replace the trace
// sink with one that appends to the global trace_lines, so they can inspect what status_line and
// status_report wrote. Text tests register a provider in a numbered slot with errtxt_register and
// then ask errtxt_get for a code, which falls back to a generated text when the provider fails.
// The message-file tests use errmsg_lookup as that provider, over a file written in a scratch
// engine root.
std::vector<std::string> trace_lines;
void record_out(int, const char *text) { trace_lines.emplace_back(text); }

struct StatusLine : ::testing::Test {
    void SetUp() override {
        trace_lines.clear();
        // The previous sink is kept, because TearDown must put it back before later tests trace
        // anything.
        old = trace_set_sink({nullptr, record_out});
    }
    void TearDown() override { trace_set_sink(old); }
    trace_sink_t old;
};

} // namespace

TEST(StatusModule, NamesByHundreds) {
    // The sign is dropped and the code divided by 100: -1520 gives 15, PSR. The pair -2599 and
    // -2600 sits on a boundary, where 25 is COST and 26 is already QREUTIL.
    struct {
        int code;
        const char *name;
    } cases[] = {
        {0, "TPL"},         {-1520, "PSR"},      {-1799, "XEC"}, {-2599, "COST"},
        {-2600, "QREUTIL"}, {-20003, "QREUTIL"}, {100, "INDEX"}, {-10920, "QREUTIL"},
    };
    for (auto &c : cases)
        EXPECT_STREQ(status_module_name(c.code), c.name) << c.code;
}

TEST_F(StatusLine, ErrorAndStatusLinesNameTheModule) {
    status_t(-1520).status_line();
    status_t(100).status_line();
    status_t(0).status_line();
    // Three calls leave two lines, because code 0 writes nothing.
    ASSERT_EQ(trace_lines.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and whatever follows errno may vary.
    EXPECT_EQ(trace_lines[0].rfind(":\tERROR -  - PSR error 15 errno ", 0), 0u) << trace_lines[0];
    EXPECT_EQ(trace_lines[1].rfind(":\tSTATUS -  - INDEX error 1 errno ", 0), 0u) << trace_lines[1];
}

TEST_F(StatusLine, ReportAnswersItsText) {
    const char *text = "ssm_open failed";
    EXPECT_EQ(status_t(-20003).status_report(MOD_SSM, "tag", text), text);
    ASSERT_EQ(trace_lines.size(), 1u);
    // The line names QREUTIL although MOD_SSM was passed: the module comes from the code, 20003 /
    // 100 = 200.
    EXPECT_NE(trace_lines[0].find("QREUTIL error 200"), std::string::npos);
}

namespace {
int fixed_provider(int, int length, char *area) {
    // The text has 13 characters, so strncpy terminates it only when length is at least 14.
    std::strncpy(area, "from provider", static_cast<std::size_t>(length));
    return 0;
}
int failing_provider(int, int, char *) { return 1; }
} // namespace

TEST(ErrorTexts, RegistryChoosesTheSlotByTenThousands) {
    clean_env env;
    EXPECT_EQ(errtxt_register(-1, "X", fixed_provider), -1);
    EXPECT_EQ(errtxt_register(50, "X", fixed_provider), -1);
    ASSERT_EQ(errtxt_register(0, "Z", fixed_provider), 0);
    // Slot 4 serves -40010, since 40010 / 10000 = 4.
    ASSERT_EQ(errtxt_register(4, "FE", failing_provider), 0);
    char out[72] = "untouched";
    EXPECT_EQ(errtxt_get(5, 72, out), 0); // positive codes below 10000 are slot 0
    EXPECT_STREQ(out, "from provider");
    EXPECT_EQ(errtxt_get(-9999, 72, out), 0);
    // The buffer is refilled so that the next two calls can be seen to leave it alone when they
    // answer -1.
    std::strcpy(out, "untouched");
    EXPECT_EQ(errtxt_get(10000, 72, out), -1);  // no slot
    EXPECT_EQ(errtxt_get(-20003, 72, out), -1); // slot 2 empty
    EXPECT_STREQ(out, "untouched");
    // A failing provider is not a failure of errtxt_get, which writes its own text and answers 0.
    EXPECT_EQ(errtxt_get(-40010, 72, out), 0);
    EXPECT_STREQ(out, "Unknown error -40010");
}

TEST(ErrorTexts, CutToTheCallersLength) {
    clean_env env;
    errtxt_register(4, "FE", failing_provider);
    char out[8];
    std::memset(out, 'x', sizeof out);
    // Length 6 leaves room for five characters and the terminator. The untouched byte at index 6
    // shows that nothing was written past the length.
    ASSERT_EQ(errtxt_get(-40010, 6, out), 0);
    EXPECT_STREQ(out, "Unkno");
    EXPECT_EQ(out[6], 'x');
}

namespace {
struct MessageFile : ::testing::Test {
    void SetUp() override {
        env.set("QREROOT", dir.path().string());
        // Slot 2 takes the codes from -20000 to -29999, which covers the negative codes these
        // tests look up.
        errtxt_register(2, "ZIZ", errmsg_lookup);
    }
    void write(const std::string &text) { dir.write("lib/qre_erro", text); }
    std::string get(int code, int length = 72) {
        char out[128] = {};
        // This holds for unknown codes too, because the fallback text also counts as an answer.
        // The length passed must not exceed the 128 bytes of out.
        EXPECT_EQ(errtxt_get(code, length, out), 0);
        return out;
    }
    clean_env env;
    scratch_dir dir;
};
} // namespace

TEST_F(MessageFile, FindsTheLineOfEitherSign) {
    write("# engine messages\n\n20003\tSyntax error\n  -20005 \t Table/View/Synonym not found\n");
    EXPECT_EQ(get(-20003), "Syntax error");
    char out[72];
    ASSERT_EQ(errmsg_lookup(20003, 72, out), 0); // positive codes above 9999 have no slot
    EXPECT_STREQ(out, "Syntax error");
    EXPECT_EQ(get(-20005), "Table/View/Synonym not found");
    EXPECT_EQ(get(-20006), "Unknown error -20006");
}

TEST_F(MessageFile, TextMustBeShorterThanTheLength) {
    // With a length of 72, 71 characters and a terminator just fit. A text of 72 is not cut but
    // treated as not found, unlike the fallback text, which is cut.
    std::string text71(71, 'a'), text72(72, 'b');
    write("-20010 " + text71 + "\n-20011 " + text72 + "\n");
    EXPECT_EQ(get(-20010), text71);
    EXPECT_EQ(get(-20011), "Unknown error -20011");
}

TEST_F(MessageFile, AnEmptyMatchEndsTheSearch) {
    write("-20003\n-20003 Syntax error\n-20004  \n");
    EXPECT_EQ(get(-20003), "Unknown error -20003");
    EXPECT_EQ(get(-20004), "Unknown error -20004");
}

TEST_F(MessageFile, LastLineWithoutLineEndKeepsItsText) {
    write("-20003 Syntax error");
    EXPECT_EQ(get(-20003), "Syntax error");
}

TEST_F(MessageFile, NoDataAndSuccessHaveEmptyTexts) {
    write("0 zero\n");
    char out[8] = "x";
    EXPECT_EQ(errmsg_lookup(0, 8, out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(errmsg_lookup(100, 8, out), 0);
}

TEST_F(MessageFile, MissingFileIsTriedAgainLater) {
    // The first lookup finds no file, and that failure must not be remembered, or the line written
    // next would stay invisible.
    EXPECT_EQ(get(-20003), "Unknown error -20003");
    write("-20003 Syntax error\n");
    EXPECT_EQ(get(-20003), "Syntax error");
}

TEST(StatusBlock, InitResetsEveryField) {
    SQLCA ca;
    // The non-zero fill exposes any field that sqlca_init fails to set.
    std::memset(&ca, 0x5a, sizeof ca);
    sqlca_init(&ca);
    EXPECT_STREQ(ca.sqlcaid, "SQLCA");
    EXPECT_EQ(ca.sqlcabc, 0x5a5a5a5a); // left as it was
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(ca.sqlerrml, 0);
    EXPECT_EQ(ca.sqlerrmc[0], 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(ca.sqlerrp[i], 0);
        EXPECT_EQ(ca.sqlerrd[i], 0);
        EXPECT_EQ(ca.sqlwarn[i], ' ');
        EXPECT_EQ(ca.sqlext[i], 0);
    }
}
