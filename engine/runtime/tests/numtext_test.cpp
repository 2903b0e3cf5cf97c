// The number readers and the REAL and FLOAT text writers.
#include "engine/runtime/mem.h"
#include "engine/runtime/numtext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

TEST(NumberReaders, Integers) {
    struct {
        const char *text;
        int value;
    } cases[] = {
        {"  -42abc", -42},
        {"+", 0},
        {"abc", 0},
        {"17", 17},
        {"\t+8 9", 8},
        {"", 0},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"4294967297", 1}, // wraps without a check
    };
    for (auto &c : cases) {
        EXPECT_EQ(str_to_int(c.text), c.value) << c.text;
        EXPECT_EQ(str_to_long(c.text), c.value) << c.text;
    }
}

TEST(NumberReaders, Doubles) {
    struct {
        const char *text;
        double value;
    } cases[] = {
        {"1.5e3", 1500}, {"2E-2", 0.02}, {"1.5x", 1.5}, {"  -0.25", -0.25},
        {".5", 0.5},     {"7.", 7},      {"1.5e", 1.5}, {"1.5e+", 1.5},
        {"-", 0},        {"e5", 0},      {"0.1", 0.1},  {"123456789012345678901234567890", 1.2345678901234568e29},
    };
    for (auto &c : cases)
        EXPECT_DOUBLE_EQ(str_to_double(c.text), c.value) << c.text;
}

namespace {
struct text_case {
    double value;
    int area;
    int status;
    const char *text;
};

std::string write(bool real, const text_case &c) {
    char area[64];
    std::memset(area, '#', sizeof area);
    int st = real ? real_to_text(static_cast<float>(c.value), c.area, area) : float_to_text(c.value, c.area, area);
    EXPECT_EQ(st, c.status) << c.value << " in " << c.area;
    if (st == -2)
        return c.text;
    EXPECT_LT(std::strlen(area), static_cast<std::size_t>(c.area)) << c.value;
    EXPECT_EQ(area[c.area], '#') << "wrote past the area for " << c.value;
    return area;
}
} // namespace

TEST(NumberWriters, Real) {
    const text_case cases[] = {
        {1234567.0, 20, 0, "1234567"}, {12345678.0, 20, 0, "1.234568E+7"},
        {0.5, 20, 0, "0.5"},           {0.05, 20, 0, "0.05"},
        {-0.5, 20, 0, "-0.5"},         {0, 20, 0, "0"},
        {1e-10, 20, 0, "1E-10"},       {-2.5e20, 20, 0, "-2.5E+20"},
        {0.1, 20, 0, "0.1"},           {100, 20, 0, "100"},
        {9999999.5, 20, 0, "1E+7"},    {3.4e38, 20, 0, "3.4E+38"},
        {12345678.0, 4, -2, ""},       {0.123456, 5, -1, "0.12"},
        {1234.5, 5, -1, "1234"},       {12345678.0, 8, -1, "1.23E+7"},
    };
    for (auto &c : cases)
        EXPECT_EQ(write(true, c), c.text) << c.value;
}

TEST(NumberWriters, Float) {
    const text_case cases[] = {
        {2.0 / 3.0, 40, 0, "0.666666666666667"},
        {1e20, 40, 0, "1E+20"},
        {1.0, 40, 0, "1"},
        {-123.25, 40, 0, "-123.25"},
        {1e-300, 40, 0, "1E-300"},
        {1.7976931348623157e308, 40, 0, "1.79769313486232E+308"},
        {0.1, 40, 0, "0.1"},
        {123456789012345.0, 40, 0, "123456789012345"},
        {1234567890123456.0, 40, 0, "1.23456789012346E+15"},
        {2.0 / 3.0, 6, -1, "0.666"},
    };
    for (auto &c : cases)
        EXPECT_EQ(write(false, c), c.text) << c.value;
}

TEST(NumberWriters, NotANumberHasNoText) {
    char area[32];
    EXPECT_EQ(float_to_text(__builtin_nan(""), sizeof area, area), -2);
    EXPECT_EQ(float_to_text(__builtin_inf(), sizeof area, area), -2);
}

TEST(CLibraryWrappers, LowerAndUser) {
    char text[] = "AbC-Z";
    str_lower(text);
    EXPECT_STREQ(text, "abc-z");
    int id = 7;
    EXPECT_EQ(get_user_id(nullptr, &id), nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(ut_return0(1, "x"), 0);
}

TEST(EngineMemory, ZeroFilledAndFreesOnlyItsOwnBlocks) {
    EXPECT_EQ(eng_new(0), nullptr);
    auto *p = static_cast<unsigned char *>(eng_new(64));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ(p[i], 0);
    eng_delete(p);
    int local = 0;
    global_free(&local); // not a global block: ignored
    global_free(nullptr);
    void *foreign = std::malloc(16);
    global_free(foreign); // ignored, still ours to free
    std::free(foreign);
}

namespace {
struct widget : eng_obj_t {
    int a;
    double b;
};
} // namespace

TEST(EngineMemory, ClassOperatorNewZeroFillsAndAligns) {
    auto *w = new widget;
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->a, 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(w) % 16, 0u);
    delete w;
}

TEST(DriverEntry, KeepsTheModuleHandle) {
    HMODULE m = win32_module_of(reinterpret_cast<const void *>(&DllMain));
    EXPECT_EQ(DllMain(m, DLL_PROCESS_ATTACH, nullptr), 1);
    EXPECT_EQ(drv_module_handle(), m);
    EXPECT_EQ(DllMain(nullptr, DLL_PROCESS_DETACH, nullptr), 1);
    EXPECT_EQ(drv_module_handle(), m);
}

// The printf-free writers give printf's own text, value for value.
TEST(NumberWriters, SameTextAsPrintf) {
    const double doubles[] = {
        0.0,
        -0.0,
        1.0,
        -1.0,
        0.5,
        9.5,
        0.05,
        2.5e-5,
        99999999.5,
        9999999.95,
        0.125,
        1e15,
        9.9999999999999995e22,
        123456789012345678.0,
        1.0000000000000002,
        0.1,
        1.0 / 3,
        -2.0 / 3,
        1e100,
        1e-100,
        5e-324,
        2.2250738585072014e-308,
        1.7976931348623157e308,
        -1.7976931348623157e308,
        4.35,
        0.000123456785,
        1234567.85,
        3.4028234663852886e38,
        1.1754943508222875e-38,
        9.999999949999999e-99,
        1e21,
        1e22,
        1e23,
    };
    for (int precision : {0, 1, 6, 7, 15, 16, 20}) {
        for (double v : doubles) {
            char want[64], got[64];
            const int n = std::snprintf(want, sizeof want, "%.*e", precision, v);
            EXPECT_EQ(sci_text(v, precision, got, sizeof got), n) << want;
            EXPECT_STREQ(got, want) << precision;
        }
    }
    const std::int64_t ints[] = {0,
                                 1,
                                 -1,
                                 9,
                                 10,
                                 -10,
                                 2147483647,
                                 -2147483648LL,
                                 4294967296LL,
                                 INT64_MAX,
                                 INT64_MIN,
                                 INT64_MIN + 1,
                                 999999999999999999LL};
    for (std::int64_t v : ints) {
        char want[32], got[32];
        const int n = std::snprintf(want, sizeof want, "%lld", static_cast<long long>(v));
        EXPECT_EQ(int_text(v, got, sizeof got), n) << want;
        EXPECT_STREQ(got, want);
    }
}

// A text that does not fit, terminator included, is no text.
TEST(NumberWriters, TooSmallAnAreaGivesNoText) {
    char area[8] = "xxxxxxx";
    EXPECT_EQ(int_text(-1234567, area, 8), -1);
    EXPECT_STREQ(area, "");
    EXPECT_EQ(int_text(-123456, area, 8), 7);
    EXPECT_STREQ(area, "-123456");
    EXPECT_EQ(sci_text(1.5, 2, area, 8), -1); // "1.50e+00" is 8 characters
    EXPECT_STREQ(area, "");
    EXPECT_EQ(sci_text(1.5, 1, area, 8), 7);
    EXPECT_STREQ(area, "1.5e+00");
}
