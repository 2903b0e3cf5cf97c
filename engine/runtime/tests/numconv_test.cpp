// Packed decimal conversions against their oracle.
#include "packdec_cases.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks conversions between packed decimals and host types in both directions. Many expected
// values come from text: from_text reads a number, with the terminator counted in its length, and
// text_of writes one back into a buffer of a given size. Where integer and float sources are
// swept, the record is compared as hex with the one its decimal text gives, so the two paths must
// agree in form and not just in value. Text reading is itself checked against a generated table,
// and the other tests lean on it.
int from_text(const char *text, packdec_t *num) {
    return num_from_host(HOST_TEXT, static_cast<int>(std::strlen(text)) + 1, text, num);
}

// EXPECT is used because ASSERT needs a void function; after a failure the caller still gets a
// record, so the message names the text.
packdec_t num(const char *text) {
    packdec_t n{};
    EXPECT_EQ(from_text(text, &n), 0) << text;
    return n;
}

// The text of a number in a target of exactly `size` bytes (ASan sees a write past it).
std::string text_of(const packdec_t &n, int size, int want_status = 0) {
    std::vector<char> area(static_cast<std::size_t>(size));
    EXPECT_EQ(num_to_host(&n, HOST_TEXT, size, area.data()), want_status);
    return want_status ? "" : std::string(area.data());
}

} // namespace

// Text read into packed decimals and written back, against the generated table.
TEST(PackedConversion, TextMatchesOracle) {
    // Failures are counted and only the first 19 printed, so a broad break does not flood the log;
    // the final check still fails on the total.
    int failed = 0;
    for (int i = 0; i < packdec_case_count; ++i) {
        const packdec_case &c = packdec_cases[i];
        std::string op = c.op;
        if (op == "from_text") {
            packdec_t n{};
            int st = from_text(c.a, &n);
            if ((st != c.status || (st == 0 && pd_hex(n) != pd_hex(c.result))) && ++failed < 20)
                ADD_FAILURE() << c.a << ": " << st << " " << pd_hex(n) << " want " << c.status << " " << c.result;
        } else if (op == "to_text") {
            packdec_t n = pd_from_hex(c.a);
            std::string t = text_of(n, 200);
            if (t != c.result && ++failed < 20)
                ADD_FAILURE() << c.a << ": " << t << " want " << c.result;
        }
    }
    EXPECT_EQ(failed, 0);
}

TEST(PackedConversion, RefusedTexts) {
    for (const char *t : {"1.2.3", "12a", "1E", "", "   ", "1 2", "--1", "1e+", "+-"}) {
        packdec_t n{};
        EXPECT_EQ(from_text(t, &n), ST_NUM_STRING) << '"' << t << '"';
    }
}

TEST(PackedConversion, SourceTextIsBoundedAndUnchanged) {
    char text[] = "12.5   ";
    packdec_t n{};
    // The length ends the text: the four bytes hold no terminator, and the blanks after them must
    // be neither needed nor overwritten.
    ASSERT_EQ(num_from_host(HOST_TEXT, 4, text, &n), 0); // "12.5" without its terminator
    EXPECT_EQ(text_of(n, 20), "12.5");
    EXPECT_STREQ(text, "12.5   ");
}

// A long exponent does not wrap into a small one.
TEST(PackedConversion, LongExponentIsOverflow) {
    packdec_t n{};
    // The exponent is 2^32 + 1, which 32 bits would turn into 1, reading the text as 10.
    EXPECT_EQ(from_text("1E4294967297", &n), ST_OVERFLOW);
    EXPECT_EQ(from_text("1E-99999999999999", &n), ST_OVERFLOW);
}

TEST(PackedConversion, TextTargets) {
    // The size counts the terminator: 10 bytes leave nine characters, so 123456789012.5 becomes
    // 1.234E+11, its digits cut and not rounded. With 8 bytes the answer is seven asterisks, with
    // 1 just the terminator, and the status is 0 in these cases too.
    struct {
        const char *value;
        int size;
        const char *text;
    } cases[] = {
        {"12.50", 20, "12.5"},
        {"100", 20, "100"},
        {"-0.05", 20, "-0.05"},
        {"0", 2, "0"},
        {"123456789012.5", 10, "1.234E+11"},
        {"123456789012.5", 8, "*******"},
        {"123456789012.5", 1, ""},
        {"-123456789012.5", 10, "-1.23E+11"},
        {"1.23456789012345", 9, "1.234567"}, // units digit first: no exponent part
        {"0.000012345678901", 12, "1.23456E-05"},
        {"1E125", 12, "1.0000E+125"}, // three exponent digits stay within the target
        {"1E125", 9, "1.0E+125"},
        {"12", 3, "12"}, // the text without its trailing zeros decides
        {"-12", 4, "-12"},
    };
    for (auto &c : cases) {
        packdec_t n = num(c.value);
        EXPECT_EQ(text_of(n, c.size), c.text) << c.value << " in " << c.size;
    }
}

TEST(PackedConversion, NumberTargets) {
    std::int16_t s = 0;
    std::int32_t i = 0;
    float f = 0;
    double d = 0;
    packdec_t n = num("70000");
    EXPECT_EQ(num_to_host(&n, HOST_SMALLINT, 2, &s), ST_OVERFLOW); // no wrapped 4464
    n = num("-32768");
    // The lowest SMALLINT has no positive counterpart, so a range check on the magnitude alone
    // would refuse it.
    EXPECT_EQ(num_to_host(&n, HOST_SMALLINT, 2, &s), 0);
    EXPECT_EQ(s, -32768);
    // The fraction is dropped towards zero, so -12.9 gives -12 and not -13.
    n = num("12.9");
    EXPECT_EQ(num_to_host(&n, HOST_INTEGER, 4, &i), 0);
    EXPECT_EQ(i, 12);
    n = num("-12.9");
    EXPECT_EQ(num_to_host(&n, HOST_INTEGER, 4, &i), 0);
    EXPECT_EQ(i, -12);
    n = num("2147483648");
    EXPECT_EQ(num_to_host(&n, HOST_INTEGER, 4, &i), ST_OVERFLOW);
    n = num("1e37");
    EXPECT_EQ(num_to_host(&n, HOST_REAL, 4, &f), 0);
    EXPECT_FLOAT_EQ(f, 1e37f);
    // A float could hold 2e37, but the REAL range ends below it, so the limit comes from the
    // conversion and not from the type.
    n = num("2e37");
    EXPECT_EQ(num_to_host(&n, HOST_REAL, 4, &f), ST_OVERFLOW);
    n = num("-0.1");
    EXPECT_EQ(num_to_host(&n, HOST_FLOAT, 8, &d), 0);
    EXPECT_EQ(d, -0.1);
    EXPECT_EQ(num_to_host(&n, HOST_DATE, 4, &i), ST_INCONSISTENT);
    // The record still holds -0.1, which is 0 as an integer, so the status comes from the size of
    // 2 alone.
    EXPECT_EQ(num_to_host(&n, HOST_INTEGER, 2, &i), ST_OVERFLOW); // target too small
}

TEST(PackedConversion, Int64Reading) {
    std::int64_t v = 0;
    // The fraction goes before the range is judged, and the magnitude 2^63 is allowed only with a
    // minus sign.
    packdec_t n = num("-9223372036854775808.7");
    ASSERT_EQ(num_to_int64(&n, &v), 0);
    EXPECT_EQ(v, INT64_MIN);
    n = num("9223372036854775808");
    EXPECT_EQ(num_to_int64(&n, &v), ST_OVERFLOW);
    n = num("0.99");
    ASSERT_EQ(num_to_int64(&n, &v), 0);
    EXPECT_EQ(v, 0);
}

TEST(PackedConversion, MalformedRecords) {
    double d = 0;
    packdec_t bad{};
    EXPECT_EQ(num_to_host(&bad, HOST_FLOAT, 8, &d), ST_OVERFLOW); // length 0
    // A good record is spoiled in its exponent only, so that field alone causes the status.
    bad = num("-1");
    bad.expo = 0x7F;
    EXPECT_EQ(num_to_host(&bad, HOST_FLOAT, 8, &d), ST_OVERFLOW);
}

TEST(PackedConversion, NumberSources) {
    // The bytes stand in memory order, low byte first: 00 80 is 0x8000, the lowest SMALLINT, and
    // FF as TINYINT is -1 because the type is signed.
    struct {
        int type;
        std::vector<unsigned char> bytes;
        const char *text;
    } cases[] = {
        {HOST_SMALLINT, {0x00, 0x80}, "-32768"},
        {HOST_TINYINT, {0xFF}, "-1"},
        {HOST_BIT, {1}, "1"},
        {HOST_INTEGER, {0xFF, 0xFF, 0xFF, 0x7F}, "2147483647"},
    };
    for (auto &c : cases) {
        packdec_t n{};
        ASSERT_EQ(num_from_host(c.type, static_cast<int>(c.bytes.size()), c.bytes.data(), &n), 0);
        EXPECT_EQ(text_of(n, 40), c.text);
    }
    // The text of a float is read, whatever the target will be.
    double d = -0.00123456789012346;
    packdec_t n{};
    ASSERT_EQ(num_from_host(HOST_FLOAT, 8, &d, &n), 0);
    EXPECT_EQ(text_of(n, 40), "-0.00123456789012346");
    d = 1.234567890123456e100;
    ASSERT_EQ(num_from_host(HOST_FLOAT, 8, &d, &n), 0);
    EXPECT_EQ(text_of(n, 12), "1.2345E+100");
    // Widened to double, 0.1f is about 0.10000000149; the REAL source must be turned into text at
    // its own precision to give 0.1.
    float f = 0.1f;
    ASSERT_EQ(num_from_host(HOST_REAL, 4, &f, &n), 0);
    EXPECT_EQ(text_of(n, 40), "0.1");
    d = __builtin_inf();
    EXPECT_EQ(num_from_host(HOST_FLOAT, 8, &d, &n), ST_TEXT_RANGE);
    // A bigint keeps all its digits.
    int64_pair_t big;
    // 2^62 - 1 is the largest value from_int64 takes here; its 19 digits are more than a double
    // carries.
    ASSERT_EQ(big.from_int64(4611686018427387903), 0);
    unsigned char host[8];
    big.to_host(host);
    ASSERT_EQ(num_from_host(HOST_BIGINT, 8, host, &n), 0);
    EXPECT_EQ(text_of(n, 40), "4611686018427387903");
    date_rec_t date{2001, 3, 5};
    EXPECT_EQ(num_from_host(HOST_DATE, 4, &date, &n), ST_INCONSISTENT);
}

// Integer sources give the record their decimal text gives, at the edges of every width (a
// BIGINT's pair holds magnitudes below 2^62).
TEST(PackedConversion, IntegerSourcesMatchTheirText) {
    const std::int64_t values[] = {0,
                                   1,
                                   -1,
                                   9,
                                   10,
                                   99,
                                   100,
                                   -100,
                                   101,
                                   12345,
                                   -12345,
                                   32767,
                                   -32768,
                                   2147483647,
                                   -2147483647,
                                   INT32_MIN,
                                   1000000000,
                                   999999999999LL,
                                   -7000000000LL,
                                   4611686018427387903LL,
                                   -4611686018427387903LL};
    for (std::int64_t v : values) {
        const std::string text = std::to_string(v);
        // The text path gives the expected record; values such as 100 also check that trailing
        // zeros are treated alike on both paths.
        const packdec_t want = num(text.c_str());
        packdec_t got{};
        int64_pair_t pair;
        ASSERT_EQ(pair.from_int64(v), 0) << v;
        char host[8];
        pair.to_host(host);
        ASSERT_EQ(num_from_host(HOST_BIGINT, sizeof host, host, &got), 0) << v;
        EXPECT_EQ(pd_hex(got), pd_hex(want)) << "bigint " << v;
        // Narrower types join only when the value fits, so 1 runs through all five types and
        // -7000000000 through BIGINT alone.
        if (v >= INT32_MIN && v <= INT32_MAX) {
            const auto i = static_cast<std::int32_t>(v);
            ASSERT_EQ(num_from_host(HOST_INTEGER, sizeof i, &i, &got), 0) << v;
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "integer " << v;
        }
        if (v >= INT16_MIN && v <= INT16_MAX) {
            const auto s = static_cast<std::int16_t>(v);
            ASSERT_EQ(num_from_host(HOST_SMALLINT, sizeof s, &s, &got), 0) << v;
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "smallint " << v;
        }
        if (v >= INT8_MIN && v <= INT8_MAX) {
            const auto t = static_cast<std::int8_t>(v);
            ASSERT_EQ(num_from_host(HOST_TINYINT, sizeof t, &t, &got), 0) << v;
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "tinyint " << v;
        }
        if (v == 0 || v == 1) {
            const auto b = static_cast<std::uint8_t>(v);
            ASSERT_EQ(num_from_host(HOST_BIT, sizeof b, &b, &got), 0) << v;
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "bit " << v;
        }
    }
}

TEST(PackedConversion, Int64MatchesItsText) {
    for (std::int64_t v :
         {std::int64_t{0}, std::int64_t{-5}, std::int64_t{1234567890123456789}, INT64_MAX, INT64_MIN}) {
        packdec_t got{};
        // This path takes the full 64-bit range, unlike the pair; INT64_MIN is the hard case, as
        // its magnitude does not fit a signed 64-bit integer.
        ASSERT_EQ(num_from_int64(v, &got), 0) << v;
        EXPECT_EQ(pd_hex(got), pd_hex(num(std::to_string(v).c_str()))) << v;
    }
}

// REAL and FLOAT sources give the record their text gives, in the plain range and past it.
TEST(PackedConversion, FloatSourcesMatchTheirText) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  1.0,
                                  -1.0,
                                  0.5,
                                  0.05,
                                  123.45,
                                  -123.45,
                                  1500,
                                  1e14,
                                  1e15,
                                  9.99999999999999e14,
                                  999999999999999.5,
                                  1e16,
                                  1.5e17,
                                  1e-14,
                                  1e-15,
                                  1e-16,
                                  1.234567890123456e-15,
                                  0.1,
                                  0.3,
                                  2.0 / 3,
                                  -7.25,
                                  1e300,
                                  -1e-300,
                                  5e-324,
                                  123456789012345678.0};
    // A fixed seed gives the same numbers on each run, so a failure can be repeated. The unsigned
    // product wraps by rule, which the generator relies on.
    std::uint64_t seed = 12345;
    for (int i = 0; i < 2000; ++i) { // spread over the magnitudes, both signs
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The top 53 bits divided by 2^53 give a fraction from 0 to below 1 without rounding.
        const double mantissa = static_cast<double>(seed >> 11) / 9007199254740992.0;
        const int exponent = static_cast<int>((seed >> 3) % 41) - 20;
        values.push_back((seed & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
    }
    for (int i = 0; i < 4000; ++i) { // short decimals k / 10^s, up to 17 digits, both signs
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int digits = static_cast<int>((seed >> 5) % 17) + 1, places = static_cast<int>((seed >> 13) % 18);
        // k starts with up to 18 digits, and the loop cuts it down to the wanted count: for 3
        // digits it divides 15 times.
        std::int64_t k = static_cast<std::int64_t>((seed >> 20) % 1000000000000000000ULL);
        for (int cut = 18; cut > digits; --cut)
            k /= 10;
        // Nines make rounding carry through several digits: 12345 becomes 12999.
        if (seed & 2)
            k = k / 1000 * 1000 + 999; // runs of nines near the end
        values.push_back((seed & 1 ? -1.0 : 1.0) * static_cast<double>(k) / std::pow(10.0, places));
    }
    for (double v : {999999999999999.0, 99999999999999.9, 0.999999999999999, 9.99999999999999, 1e-15, 123456789.012345})
        values.push_back(v);
    for (double v : values) {
        char text[64];
        packdec_t want{}, got{};
        // The text is the reference here: the direct path must give the status and record that
        // reading this text gives, even where that is a refusal.
        ASSERT_EQ(float_to_text(v, sizeof text, text), 0) << v;
        int st = from_text(text, &want); // the text's answer: a record, or -20052 past the range
        ASSERT_EQ(num_from_host(HOST_FLOAT, sizeof v, &v, &got), st) << text;
        if (st == 0) {
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "float " << text;
        }
        const auto r = static_cast<float>(v);
        // Outside these limits a value is tested as FLOAT only; zero passes, as it is exempt from
        // the lower one.
        if (std::fabs(v) > 1e37 || (v != 0 && std::fabs(v) < 1e-37))
            continue;
        ASSERT_EQ(real_to_text(r, sizeof text, text), 0) << r;
        st = from_text(text, &want);
        ASSERT_EQ(num_from_host(HOST_REAL, sizeof r, &r, &got), st) << text;
        if (st == 0) {
            EXPECT_EQ(pd_hex(got), pd_hex(want)) << "real " << text;
        }
    }
}
