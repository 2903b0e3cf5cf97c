// The character value classes: comparison, LIKE, conversions and assignment.
#include "engine/runtime/values/char.h"

#include "engine/runtime/datetime.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/int64.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/values/binary.h"
#include "engine/runtime/values/bit.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/rowid.h"
#include "engine/runtime/values/tests/test_values.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <functional>
#include <memory>
#include <random>
#include <string>

namespace {

// Without a capacity the value is exactly as long as the text, so a CHAR gets no padding; with a
// larger one set_char pads it, as "ab%" in CHAR(5) becomes "ab%  ". A null text stores nothing,
// which leaves the new value null and ready for a store under test.
std::unique_ptr<char_t> text_value(dtype_id type, const char *text, int capacity = -1) {
    int cap = capacity >= 0 ? capacity : text ? static_cast<int>(std::strlen(text)) : 0;
    std::unique_ptr<char_t> v(type == DT_CHAR ? new fchar_t(cap, 1) : new char_t(cap, 1));
    if (text)
        v->set_char(text, static_cast<int>(std::strlen(text)) + 1);
    return v;
}

// The buffer is larger than the longest text that the tests read through it, so a shorter result
// comes from the value and not from this helper.
std::string text_of(const data_t &v) {
    char t[1024] = {};
    v.get_char(t, sizeof t);
    return t;
}

// Reduces a comparison to -1, 0 or 1, because the tables state only the order.
int sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The LIKE rules as a plain recursive walk, exponential but fine for short strings.
bool like_reference(const char *t, const char *p, int e) {
    // Once the pattern is used up, the text may still have blanks but nothing else: "abc  "
    // matches "abc". The reverse doesn't hold, since blanks in the pattern are compared like other
    // characters.
    if (!*p) {
        while (*t == ' ')
            ++t;
        return !*t;
    }
    // This test comes before the wildcards so that a wildcard can be its own escape: with '%' as
    // escape, "a%%" matches "a%". An escape of -1 equals no unsigned char and so turns escaping
    // off. An escape at the end of the pattern has no character to protect and fails.
    if (static_cast<unsigned char>(*p) == e)
        return p[1] && *t == p[1] && like_reference(t + 1, p + 2, e);
    if (*p == '%') {
        // True when nothing but further % signs follows, in which case the rest of the text
        // matches whatever it is, even if it is empty.
        auto rest_all_runs = [&] {
            for (const char *q = p + 1; *q; ++q)
                if (*q != '%')
                    return false;
            return true;
        };
        if (!*t)
            return rest_all_runs();
        // Tries each place in the text where the next pattern character could start; p[1] is
        // compared with wildcards and the escape as well, since they may match a different
        // character. The end of the text is not tried, so "% " needs a real blank: "ab" fails and
        // "ab " matches.
        for (const char *k = t; *k; ++k)
            if ((*k == p[1] || p[1] == '_' || p[1] == '%' || static_cast<unsigned char>(p[1]) == e) &&
                like_reference(k, p + 1, e))
                return true;
        // Reached when no starting place worked. It is also the ordinary success of a pattern
        // ending in %, because p[1] is then the terminator and equals no character of the text.
        return rest_all_runs();
    }
    // An underscore takes exactly one character, so it fails at the end of the text. The literal
    // case below needs no such test: *p is not zero there, and a finished text can't equal it.
    if (*p == '_')
        return *t && like_reference(t + 1, p + 1, e);
    return *p == *t && like_reference(t + 1, p + 1, e);
}

} // namespace

// ----- comparisons

TEST(CharCompare, TextsOfBothCharacterTypes) {
    // The shorter text is compared as if it were continued with blanks. "ab" against "ab\t" sets a
    // blank (32) against a tab (9), so the longer text sorts first. Characters compare as unsigned
    // bytes, which puts \xe9 after z.
    struct {
        dtype_id ta;
        const char *a;
        dtype_id tb;
        const char *b;
        int capb;
        int want;
    } cases[] = {
        {DT_VARCHAR, "abc", DT_VARCHAR, "abc  ", -1, 0}, {DT_VARCHAR, "abc  ", DT_VARCHAR, "abc", -1, 0},
        {DT_VARCHAR, "abc", DT_CHAR, "abc", 8, 0},       {DT_CHAR, "abc", DT_VARCHAR, "abc", -1, 0},
        {DT_VARCHAR, "abc", DT_VARCHAR, "abd", -1, -1},  {DT_VARCHAR, "ab", DT_VARCHAR, "abc", -1, -1},
        {DT_VARCHAR, "abc", DT_VARCHAR, "ab", -1, 1},    {DT_VARCHAR, "abc x", DT_VARCHAR, "abc", -1, 1},
        {DT_VARCHAR, "", DT_VARCHAR, "   ", -1, 0},      {DT_VARCHAR, "A", DT_VARCHAR, "a", -1, -1},
        {DT_VARCHAR, "\xe9", DT_VARCHAR, "z", -1, 1},    {DT_CHAR, "ab", DT_CHAR, "abc", 6, -1},
        {DT_VARCHAR, "ab\t", DT_VARCHAR, "ab", -1, -1}, // only blanks are ignored; a tab is below them
        {DT_VARCHAR, "ab", DT_CHAR, "ab\x01", 6, 1},
    };
    for (auto &c : cases) {
        auto a = text_value(c.ta, c.a), b = text_value(c.tb, c.b, c.capb);
        EXPECT_EQ(sign(a->compare(*b)), c.want) << "'" << c.a << "' vs '" << c.b << "'";
    }
}

TEST(CharCompare, AbsentTextSortsLast) {
    // Clearing the null flag without a store gives a value that is not null and yet has no text.
    // It sorts after a present text, even the empty one, and two such values are equal.
    char_t none(1), empty(0, 1);
    empty.set_char("", 1);
    none.clear_null();
    EXPECT_EQ(none.cmp_varchar(empty), 1);
    EXPECT_EQ(empty.cmp_varchar(none), -1);
    EXPECT_EQ(none.cmp_varchar(none), 0);
}

// A CHAR operand is compared by its text as its get_char gives it: an absent text reads as
// empty, a text past 901 characters as its first 901.
TEST(CharCompare, CharOperandAsItsText) {
    // The cut applies only to the CHAR side. A VARCHAR of 1000 characters against a CHAR of 901 is
    // greater, but a VARCHAR of 901 against a CHAR of 1000 is equal, because the CHAR reads as its
    // first 901.
    const std::string long_a(1000, 'a'), cut_a(901, 'a');
    fchar_t absent(nullptr, 1);
    absent.clear_null();
    struct text_case {
        const char *left;
        const char *right; // null: the absent CHAR above
        int want;
    };
    const text_case texts[] = {
        {"", nullptr, 0},
        {"   ", nullptr, 0},
        {"a", nullptr, 1},
        {"P777", "P777", 0},
        {"P777", "P77", 1},
        {"P77", "P777", -1},
        {"P777 ", "P777", 0},
        {"P777", "P777  ", 0},
        {"P7", "P8", -1},
        {"\xe9", "z", 1},
        {"ab\t", "ab", -1},
        {long_a.c_str(), cut_a.c_str(), 1},
        {cut_a.c_str(), long_a.c_str(), 0},
    };
    for (const auto &c : texts) {
        char_t left(c.left, 1);
        fchar_t right(c.right, 1);
        // The null pointer in the table selects the shared absent value in place of the one just
        // built from c.right.
        const data_t &other = c.right ? static_cast<const data_t &>(right) : absent;
        EXPECT_EQ(sign(left.cmp_char(other)), c.want) << "'" << c.left << "' vs '" << (c.right ? c.right : "(absent)");
        EXPECT_EQ(sign(left.compare(other)), c.want) << "'" << c.left << "'";
    }
    char_t none(1);
    none.clear_null();
    fchar_t p777("P777", 1);
    EXPECT_EQ(none.cmp_char(p777), 1);
    // Not 0 as between two VARCHARs without a text: the absent CHAR reads as the empty text, which
    // is a present one, and the left side without a text sorts after it.
    EXPECT_EQ(none.cmp_char(absent), 1);
}

// Against any other type the other class decides, with the sign reversed.
TEST(CharCompare, OtherClassDecidesForNumbers) {
    // In the second row the integer class compares 100 with the text's 12 and answers "greater";
    // reversed, the text is less. Compared as characters, "12" would come after "100".
    struct {
        const char *text;
        dtype_id type;
        const char *number;
        int want;
    } cases
        [] =
            {
                {"12", DT_INTEGER, "12", 0},
                {"12", DT_INTEGER, "100", -1}, // by value, not by text
                {" 7 ", DT_SMALLINT, "7", 0},
                {"-3", DT_TINYINT, "2", -1},
                {"1e2", DT_FLOAT, "100", 0},
                {"2.50", DT_NUMERIC, "2.5", 0},
                {"3", DT_MONEY, "2.99", 1},
                {"9000000000", DT_BIGINT, "9000000001", -1},
                {"0.5", DT_REAL, "0.25", 1},
                {"abc", DT_INTEGER, "5", 1}, // the integer's failed reading (-1) comes back as "after"
            };
    for (auto &c : cases) {
        auto t = text_value(DT_VARCHAR, c.text);
        auto n = val(c.type, c.number);
        EXPECT_EQ(sign(t->compare(*n)), c.want) << c.text << " vs " << c.number;
    }
}

TEST(CharCompare, DatesTimesBinaryAndBit) {
    date_t day(35124, 0); // 1 March 1996
    tim_t noon(12 * 3600000, 0);
    // The same day as above at 13:00. A text with only the date stands for midnight and so sorts
    // before it.
    timestamp_t stamp(35124, 13 * 3600000, 0);
    // Compared as bytes read from the text's hex digits: "ff" is one byte against two and
    // therefore less, although its byte is the larger. The bit value below is matched by "01" in
    // the same way.
    varbinary_t bytes("0a0b", 4, 0);
    bit_t one(0);
    std::uint8_t b = 1;
    one.set_bit(&b, 1);
    struct {
        const char *text;
        const data_t *other;
        int want;
    } cases[] = {
        {"03/01/1996", &day, 0},
        {"02/29/1996", &day, -1},
        {"1996/03/02", &day, 1},
        {"12:00:00", &noon, 0},
        {"11:59:59.999", &noon, -1},
        {"03/01/1996", &stamp, -1}, // the time part reads the text as midnight
        {"03/01/1996 13:00:00", &stamp, 0},
        {"0a0b", &bytes, 0},
        {"0a0c", &bytes, 1},
        {"ff", &bytes, -1}, // length first
        {"01", &one, 0},
        {"00", &one, -1},
    };
    for (auto &c : cases) {
        auto t = text_value(DT_VARCHAR, c.text);
        EXPECT_EQ(sign(t->compare(*c.other)), c.want) << c.text;
    }
    // A text that is no date: the date's -20230 comes back as "after".
    EXPECT_EQ(text_value(DT_VARCHAR, "soon")->compare(day), 1);
}

TEST(CharCompare, BinaryOperandsAsRecords) {
    binary_t two(2, 0);
    // Four digits and the terminator. They fill BINARY(2) completely, so no padding enters the
    // comparison, and "000000" is greater only because it has three bytes.
    two.set_char("0a0b", 5);
    struct {
        const char *text;
        int want;
    } cases[] = {{"0a0b", 0}, {"0a0a", -1}, {"ff", -1}, {"000000", 1}};
    for (auto &c : cases)
        EXPECT_EQ(sign(text_value(DT_VARCHAR, c.text)->cmp_binary(two)), c.want) << c.text;
}

// ----- LIKE

TEST(CharLike, PatternRules) {
    // Trailing blanks are forgiven in the text but not in the pattern: "abc  " matches "abc",
    // while "abc" doesn't match "abc ". Where the escape column is -1, a backslash or exclamation
    // mark would be an ordinary character.
    struct {
        const char *text;
        const char *pattern;
        int escape;
        bool want;
    } cases[] = {
        {"100%", "100\\%", '\\', true}, {"1000", "100\\%", '\\', false}, {"", "%", -1, true},
        {"", "%%", -1, true},           {"abc", "%%", -1, true},         {"a", "a%", -1, true},
        {"", "_", -1, false},           {"abc  ", "abc", -1, true},      {"abc", "abc ", -1, false},
        {"abc  ", "a_c", -1, true},     {"abc", "a\\", '\\', false},     {"a\\", "a\\\\", '\\', true},
        {"abc", "%c", -1, true},        {"abc", "%b", -1, false},        {"abcabc", "%bc%bc", -1, true},
        {"abc", "_%_%_", -1, true},     {"ab", "_%_%_", -1, false},      {"ABC", "abc", -1, false},
        {"a_c", "a!_c", '!', true},     {"abc", "a!_c", '!', false},     {"a%", "a%%", '%', true},
        {"ab", "a%%", '%', false},      {"xyz", "", -1, false},          {"   ", "", -1, true},
        {"ab ", "%", -1, true},         {"a  b", "a%b", -1, true},       {"aXb", "a%b%", -1, true},
        {"", "%_", -1, false},          {"", "% ", -1, false},           {"ab", "% ", -1, false},
        {"ab ", "% ", -1, true},        {"P2xy", "P2%", -1, true},       {"P", "P2%", -1, false},
        {"a77b", "%77%", -1, true},     {"7a7", "%77%", -1, false},      {"ab", "%%ab%%", -1, true},
    };
    for (auto &c : cases)
        EXPECT_EQ(like_match(c.text, c.pattern, c.escape), c.want) << "'" << c.text << "' LIKE '" << c.pattern << "'";
}

namespace {

// A random text of up to max characters of the letters, blank and wildcards of the LIKE tests.
std::string like_word(std::mt19937 &rng, int max) {
    // A small alphabet makes random texts and patterns match often enough to exercise both
    // answers. The sizeof less one below leaves out the terminator, which would otherwise end a
    // word early.
    static const char alphabet[] = "ab %_!";
    // The length runs from 0 to max inclusive, so empty texts and empty patterns occur as well.
    std::string s(rng() % (max + 1), ' ');
    for (char &ch : s)
        ch = alphabet[rng() % (sizeof alphabet - 1)];
    return s;
}

} // namespace

// Random short texts and patterns against the rules as a recursive walk.
TEST(CharLike, AgreesWithTheRecursiveRules) {
    // The fixed seed gives the same sequence of words in each run, so a failing pair can be
    // produced again.
    std::mt19937 rng(12345);
    auto word = [&](int max) { return like_word(rng, max); };
    for (int i = 0; i < 10000; ++i) {
        std::string t = word(7), p = word(6);
        for (char &ch : t) // the text holds no wildcard characters of its own
            if (ch == '%' || ch == '_')
                ch = 'a';
        // The parity of i picks the escape and i % 4 picks the length, so the four combinations
        // come round in turn: 0 and 1 are short without and with an escape, 2 and 3 long.
        int e = i % 2 ? '!' : -1;
        if (i % 4 >= 2) { // a pattern of more than 63 tokens takes the other state set
            // The same 64 letters go in front of both sides. They match one to one, so the
            // expected answer is that of the short pair, and the exponential reference walk has
            // little more to do.
            t = std::string(64, 'b') + t;
            p = std::string(64, 'b') + p;
        }
        ASSERT_EQ(like_match(t.c_str(), p.c_str(), e), like_reference(t.c_str(), p.c_str(), e))
            << "'" << t << "' LIKE '" << p << "' escape " << e;
    }
}

// One pattern against many texts in a row, then the next; the same pattern text with another
// escape, and a pattern buffer rewritten in place, are new patterns.
TEST(CharLike, RepeatedPatternsAgreeWithTheRules) {
    std::mt19937 rng(54321);
    auto word = [&](int max) { return like_word(rng, max); };
    for (int i = 0; i < 400; ++i) {
        std::string p = word(8);
        if (i % 5 == 4) // past the patterns of one word of states
            p = std::string(70, 'a') + p;
        // Large enough for the longest pattern, 70 + 8 characters and the terminator, so snprintf
        // doesn't cut it.
        char buffer[160];
        std::snprintf(buffer, sizeof buffer, "%s", p.c_str());
        // The middle round changes the escape and the last returns to the first one. Anything
        // like_match might keep from an earlier call has to be told apart by the escape as well as
        // by the pattern.
        for (int e : {-1, int{'!'}, -1}) {
            for (int k = 0; k < 12; ++k) {
                std::string t = word(9);
                for (char &ch : t)
                    if (ch == '%' || ch == '_')
                        ch = 'a';
                if (i % 5 == 4)
                    t = std::string(70, 'a') + t;
                ASSERT_EQ(like_match(t.c_str(), buffer, e), like_reference(t.c_str(), buffer, e))
                    << "'" << t << "' LIKE '" << buffer << "' escape " << e;
            }
            // The address stays the same while the content changes. A pattern "ab" is matched as
            // "ab", then as "%b" with the escape '!', then as "ab" again. An empty pattern has no
            // first character to change and stays empty.
            if (buffer[0]) // the same buffer, another pattern
                buffer[0] = buffer[0] == 'a' ? '%' : 'a';
        }
    }
    // Neighbouring rows differ in one thing at a time. "%7!7%" without an escape looks for the
    // three characters 7!7; with '!' it looks for 77, so "P7!7" stops matching and "P77" starts
    // to. With '#' as escape the '!' in "a!_b" is a literal and the underscore a wildcard again.
    const struct {
        const char *text;
        const char *pattern;
        int escape;
        bool want;
    } steps[] = {
        {"P777", "%77%", -1, true},    {"P177", "%77%", -1, true},  {"P707", "%77%", -1, false},
        {"P77", "%77", -1, true},      {"P770", "%77", -1, false},  {"P7!7", "%7!7%", -1, true},
        {"P7!7", "%7!7%", '!', false}, {"P77", "%7!7%", '!', true}, {"P77", "%7!7%", -1, false},
        {"a_b", "a!_b", '!', true},    {"axb", "a!_b", '!', false}, {"axb", "a!_b", '#', false},
        {"a!xb", "a!_b", '#', true},
    };
    for (const auto &c : steps)
        EXPECT_EQ(like_match(c.text, c.pattern, c.escape), c.want)
            << "'" << c.text << "' LIKE '" << c.pattern << "' escape " << c.escape;
}

// Many runs against a long text that almost matches: plain backtracking would not finish.
TEST(CharLike, NoExponentialBacktracking) {
    // The text has no b, so the first pattern fails only after its last character, and
    // backtracking would try each way of placing 30 runs in 5000 letters. The doubled pattern does
    // the same with 60 runs. The last one needs just 62 characters and matches.
    std::string text(5000, 'a'), pattern;
    for (int i = 0; i < 30; ++i)
        pattern += "%a";
    EXPECT_FALSE(like_match(text.c_str(), (pattern + "b").c_str(), -1));
    EXPECT_TRUE(like_match(text.c_str(), (pattern + "%").c_str(), -1));
    EXPECT_FALSE(like_match(text.c_str(), (pattern + pattern + "b").c_str(), -1));
    EXPECT_TRUE(like_match(text.c_str(), (pattern + pattern + "__").c_str(), -1));
}

TEST(CharLike, MatchOfValues) {
    auto text = text_value(DT_VARCHAR, "100%"), pattern = text_value(DT_VARCHAR, "100!%");
    // Only the first character of the escape value counts, so "!x" escapes with '!'. An empty
    // escape value means no escape at all.
    auto bang = text_value(DT_VARCHAR, "!x"), empty = text_value(DT_VARCHAR, "");
    EXPECT_EQ(text->match(*pattern, bang.get()), 0);
    EXPECT_EQ(text_value(DT_VARCHAR, "1000")->match(*pattern, bang.get()), -1);
    EXPECT_EQ(text->match(*pattern, empty.get()), -1); // no escape: "!" is a plain character
    EXPECT_EQ(text->match(*text_value(DT_VARCHAR, "100%"), nullptr), 0);
    // The pattern asks for two blanks after the %, so "abc" fails and "abc  " matches.
    auto padded = text_value(DT_CHAR, "ab%", 5); // "ab%  ": its blanks are significant
    EXPECT_EQ(text_value(DT_VARCHAR, "abc")->match(*padded, nullptr), -1);
    EXPECT_EQ(text_value(DT_VARCHAR, "abc  ")->match(*padded, nullptr), 0);
    integer_t five(5, 0);
    EXPECT_EQ(text_value(DT_VARCHAR, "5")->match(five, nullptr), -1); // a pattern is a text
    // A null pattern, like one of a number type, gives the answer for no match, -1, and not a
    // separate error.
    char_t null_pattern(3, 0);
    EXPECT_EQ(text->match(null_pattern, nullptr), -1);
    // Values that are not null but have no text match each other and nothing else tried here,
    // whichever side the missing text is on.
    char_t none(0), none2(0);
    none.clear_null(), none2.clear_null();
    EXPECT_EQ(none.match(none2, nullptr), 0);
    EXPECT_EQ(none.match(*pattern, nullptr), -1);
    EXPECT_EQ(text->match(none, nullptr), -1);
}

// ----- host buffers

TEST(CharGet, TextIntoHostTypes) {
    // The number is read from the whole text, with blanks around it allowed, and then checked
    // against the range of the target. A text that is no number is reported as ST_NUM_STRING,
    // apart from the ST_OVERFLOW of one that doesn't fit.
    struct {
        const char *text;
        int host;
        int status;
        std::int64_t want;
    } cases[] = {
        {"42", HOST_INTEGER, 0, 42},
        {" -42 ", HOST_INTEGER, 0, -42},
        {"abc", HOST_INTEGER, ST_NUM_STRING, 0},
        {"70000", HOST_SMALLINT, ST_OVERFLOW, 0},
        {"-32768", HOST_SMALLINT, 0, -32768},
        {"-5", HOST_TINYINT, 0, -5},
        {"300", HOST_TINYINT, ST_OVERFLOW, 0}, // range-checked, not its low byte 44
        {"1", HOST_BIT, 0, 1},
        {"0", HOST_BIT, 0, 0},
        {"2", HOST_BIT, ST_OVERFLOW, 0},
        {"-1", HOST_BIT, ST_OVERFLOW, 0},
        {"9000000000", HOST_BIGINT, 0, 9000000000LL},
    };
    for (auto &c : cases) {
        auto v = text_value(DT_VARCHAR, c.text);
        std::uint8_t buf[16] = {};
        ASSERT_EQ(v->data_to_host(buf, c.host, sizeof buf), c.status) << c.text;
        // After a failure only the status is tested; nothing is said about the content of the
        // buffer.
        if (c.status)
            continue;
        std::int64_t got = 0;
        switch (c.host) {
        case HOST_INTEGER: got = *reinterpret_cast<std::int32_t *>(buf); break;
        case HOST_SMALLINT: got = *reinterpret_cast<std::int16_t *>(buf); break;
        // The cast to a signed byte is needed because buf is unsigned: the stored -5 would
        // otherwise read as 251.
        case HOST_TINYINT: got = static_cast<std::int8_t>(buf[0]); break;
        case HOST_BIT: got = buf[0]; break;
        // A BIGINT is read through int64_pair_t, which knows the layout of the host form; the
        // bytes aren't taken as a plain 64-bit integer.
        default: {
            int64_pair_t p;
            p.from_host(buf);
            got = p.to_int64();
        }
        }
        EXPECT_EQ(got, c.want) << c.text;
    }
}

TEST(CharGet, TextIntoRecordsAndNumbers) {
    auto d = text_value(DT_VARCHAR, "03/01/1996");
    date_rec_t date{};
    // The lengths are those of the host records: 4 bytes for a date, 6 for a time, 10 for a
    // timestamp. One byte less than the date needs is refused and not filled in part.
    EXPECT_EQ(d->get_date(&date, 4), 0);
    EXPECT_EQ(date.year, 1996);
    EXPECT_EQ(date.month, 3);
    EXPECT_EQ(d->get_date(&date, 3), ST_OVERFLOW); // the record does not fit
    tstamp_rec_t stamp{};
    EXPECT_EQ(text_value(DT_VARCHAR, "1996/03/01 13:05:09.250")->get_timestamp(&stamp, 10), 0);
    EXPECT_EQ(stamp.time.msec, 250);
    EXPECT_EQ(text_value(DT_VARCHAR, "1996/03/01 13:05:09.250")->get_timestamp(&stamp, 8), ST_OVERFLOW);
    time_rec_t t{};
    EXPECT_EQ(text_value(DT_VARCHAR, "25:00:00")->get_time(&t, 6), ST_TIME_VALUE);
    std::uint8_t rec[8] = {};
    EXPECT_EQ(text_value(DT_VARCHAR, "5a0")->get_binary(rec, sizeof rec), 0);
    // The count comes first and is 2, since the odd digit of "5a0" makes a byte of its own: 05,
    // then a0 from offset 4.
    EXPECT_EQ(rec[0], 2);
    EXPECT_EQ(rec[4], 0x05);
    EXPECT_EQ(rec[5], 0xa0);
    EXPECT_EQ(text_value(DT_VARCHAR, "xyz")->get_binary(rec, sizeof rec), ST_INCONSISTENT);
    float r = 0;
    // 2e38 is below the largest IEEE single, about 3.4e38, and is still refused, so the range
    // accepted for REAL is narrower than that of the C++ float.
    EXPECT_EQ(text_value(DT_VARCHAR, "2e38")->get_real(&r, 4), ST_OVERFLOW);
    double f = 0;
    EXPECT_EQ(text_value(DT_VARCHAR, "2.5")->get_double(&f, 8), 0);
    EXPECT_EQ(f, 2.5);
    packdec_t num{};
    // CHAR(8) holds "12.5" and four blanks, which must not make the number invalid. Converting it
    // back to text checks the packed form without depending on its layout.
    EXPECT_EQ(text_value(DT_CHAR, "12.5", 8)->get_numeric(&num, 20), 0); // trailing pad ignored
    char text[8];
    EXPECT_EQ(num_to_host(&num, HOST_TEXT, sizeof text, text), 0);
    EXPECT_STREQ(text, "12.5");
}

TEST(CharGet, TextIsCutToTheBuffer) {
    auto v = text_value(DT_VARCHAR, "abcdef");
    char buf[8];
    // The filler shows how far get_char writes: three characters and a terminator for length 4,
    // leaving buf[4] as it was.
    std::memset(buf, '#', sizeof buf);
    EXPECT_EQ(v->get_char(buf, 4), 0);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(buf[4], '#');
    // Reading a null value as text succeeds and gives an empty text, so a caller can't tell it
    // from an empty value without asking is_null.
    char_t null_value(5, 0);
    EXPECT_EQ(null_value.get_char(buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
}

// Each host form into VARCHAR(capacity) and CHAR(capacity).
TEST(CharSet, HostFormsAsText) {
    std::int32_t i12345 = 12345, i5 = 5;
    std::int16_t s = -300;
    std::int8_t tiny = -5;
    std::uint8_t bit1 = 1, bit0 = 0;
    float r = 1.5f;
    double f = 0.25;
    date_rec_t date{1996, 3, 1};
    time_rec_t time{13, 5, 9, 0, 250};
    tstamp_rec_t stamp{date, time};
    std::uint8_t bin[6] = {2, 0, 0, 0, 0x05, 0xa0};
    std::uint8_t big[8];
    int64_pair_t p;
    // The 8-byte host form is produced by int64_pair_t, so the test doesn't assume how the two
    // halves are arranged.
    p.from_int64(9000000000LL);
    p.to_host(big);
    packdec_t num{};
    num_from_host(HOST_TEXT, 6, "-12.5", &num);
    // A number too wide for the value is shown as stars with status 0: 12345 into three characters
    // gives "***". A bit is stricter, as it needs a capacity of 2 for its one digit. A timestamp
    // record is written year first, 1996-03-01, while assigning a timestamp value writes
    // 03/01/1996.
    struct {
        int host;
        const void *buf;
        int len;
        int capacity;
        int status;
        const char *varchar;
    } cases[] = {
        {HOST_INTEGER, &i12345, 4, 10, 0, "12345"},
        {HOST_INTEGER, &i12345, 4, 5, 0, "12345"}, // the whole capacity is used
        {HOST_INTEGER, &i12345, 4, 3, 0, "***"},
        {HOST_INTEGER, &i5, 4, 1, 0, "5"},
        {HOST_INTEGER, &i5, 2, 4, ST_OVERFLOW, ""}, // the buffer does not hold an integer
        {HOST_SMALLINT, &s, 2, 6, 0, "-300"},
        {HOST_TINYINT, &tiny, 1, 6, 0, "-5"},
        {HOST_REAL, &r, 4, 6, 0, "1.5"},
        {HOST_FLOAT, &f, 8, 6, 0, "0.25"},
        {HOST_NUMERIC, &num, 20, 6, 0, "-12.5"},
        {HOST_DATE, &date, 4, 12, 0, "03/01/1996"},
        {HOST_TIME, &time, 6, 12, 0, "13:05:09:250"},
        {HOST_TIMESTAMP, &stamp, 10, 30, 0, "1996-03-01 13:05:09:250"},
        {HOST_BINARY, bin, 6, 8, 0, "05a0"},
        {HOST_BIGINT, big, 8, 12, 0, "9000000000"},
        {HOST_BIT, &bit1, 1, 2, 0, "1"},
        {HOST_BIT, &bit0, 1, 2, 0, "0"},
        {HOST_BIT, &bit1, 1, 1, ST_OVERFLOW, ""},
    };
    for (auto &c : cases) {
        for (dtype_id type : {DT_VARCHAR, DT_CHAR}) {
            // A new value that has not been stored into is null, so a refused host buffer must
            // leave it null and a successful one must clear the flag.
            auto v = text_value(type, nullptr, c.capacity);
            ASSERT_EQ(v->host_to_data(c.buf, c.host, c.len), c.status) << c.varchar << " " << type;
            EXPECT_EQ(v->is_null(), c.status != 0);
            if (c.status)
                continue;
            std::string want = c.varchar;
            // A CHAR holds the same text filled with blanks to its capacity: "5" in CHAR(1) has no
            // padding, "1.5" in CHAR(6) has three blanks.
            if (type == DT_CHAR)
                want.resize(static_cast<std::size_t>(c.capacity), ' ');
            EXPECT_EQ(text_of(*v), want) << type;
        }
    }
}

TEST(CharSet, FailureLeavesTheValue) {
    auto v = text_value(DT_CHAR, "old", 5);
    // Month 13 and hour 24 are found out before anything is written, so both failures leave the
    // old text with its padding.
    date_rec_t bad{1996, 13, 1};
    time_rec_t late{24, 0, 0, 0, 0};
    EXPECT_EQ(v->set_date(&bad, 4), ST_DATE_VALUE);
    EXPECT_EQ(v->set_time(&late, 6), ST_TIME_VALUE);
    EXPECT_EQ(text_of(*v), "old  ");
    auto cut = text_value(DT_VARCHAR, nullptr, 3);
    EXPECT_EQ(cut->set_char("abcdef", 7), 0);
    EXPECT_EQ(text_of(*cut), "abc");
    // The length is a limit and not a promise of a terminator: with 2, both characters are stored
    // and the rest of the literal is not read.
    EXPECT_EQ(cut->set_char("xyz123", 2), 0); // the caller's length bounds the text
    EXPECT_EQ(text_of(*cut), "xy");
}

// ----- assignments

TEST(CharAssign, FromEveryOtherType) {
    // The sources cover the types that a character value accepts from outside its own family; the
    // table below gives the text each one produces.
    integer_t i12345(12345, 0);
    smallint_t s7(std::int16_t{-7}, 0);
    tiny_t t3(std::int8_t{3}, 0);
    auto big = val(DT_BIGINT, "9000000000");
    number_t n5("5", 0), nbig("12345678901", 0);
    money_t money("2.5", 0);
    real_t r(1.5f, 0);
    dbl_t f(0.125, 0);
    // One day past the largest day number, so the date can't be turned into text and its own
    // status has to come through the assignment.
    date_t day(35124, 0), no_day(DAYNUM_MAX + 1, 0);
    // 13 hours, 5 minutes and 9250 milliseconds, which reads as 13:05:09:250 with a colon before
    // the milliseconds.
    tim_t time(13 * 3600000 + 5 * 60000 + 9250, 0);
    timestamp_t stamp(35124, 13 * 3600000 + 5 * 60000 + 9250, 0);
    varbinary_t bytes("05a0", 4, 0);
    binary_t fixed(3, 0);
    // One byte into BINARY(3), so the text of the source includes the padding: ff0000.
    fixed.set_char("ff", 3);
    bit_t one(0);
    std::uint8_t b1 = 1;
    one.set_bit(&b1, 1);
    tid_hdl_t tid(1, 2, 3, 4);
    // The text of the row consists of the four numbers of the tid; the 7 given here doesn't appear
    // in it.
    data_tid_t row(&tid, 7, 0);
    // Types differ in what they do when the text is too long. An INTEGER is cut, 12345 to "123",
    // where set_integer would have stored stars; a NUMERIC is refused with ST_OVERFLOW and the
    // receiver keeps its text. A bit needs room for two characters, although its text is one.
    struct {
        const data_t *src;
        int capacity;
        int status;
        const char *want;
    } cases[] = {
        {&i12345, 10, 0, "12345"},
        {&i12345, 3, 0, "123"}, // an integer loses its last digits
        {&s7, 5, 0, "-7"},
        {&t3, 5, 0, "3"},
        {big.get(), 12, 0, "9000000000"},
        {&n5, 1, 0, "5"},
        {&nbig, 5, ST_OVERFLOW, "old"}, // stars: too wide
        {&nbig, 11, 0, "12345678901"},
        {&money, 8, 0, "2.5"},
        {&r, 5, 0, "1.5"},
        {&f, 5, 0, "0.125"},
        {&day, 12, 0, "03/01/1996"},
        {&time, 12, 0, "13:05:09:250"},
        {&stamp, 30, 0, "03/01/1996 13:05:09:250"},
        {&bytes, 8, 0, "05a0"},
        {&fixed, 8, 0, "ff0000"},
        {&one, 1, ST_OVERFLOW, "old"},
        {&one, 2, 0, "1"},
        {&row, 10, 0, "1,2,3,4"},
        {&no_day, 12, ST_DATE_VALUE, "old"}, // the source's failure is answered
    };
    for (auto &c : cases) {
        for (dtype_id type : {DT_VARCHAR, DT_CHAR}) {
            auto v = text_value(type, "old", c.capacity);
            ASSERT_EQ(v->data_assign(*c.src), c.status) << c.want << " " << type;
            // For a failed row the expected text is the old one as the receiver could hold it:
            // "old" in a capacity of 1 is "o", and in CHAR(5) it is "old  ". The substr covers the
            // VARCHAR case, the resize the CHAR case.
            std::string want = c.want;
            if (type == DT_CHAR)
                want.resize(static_cast<std::size_t>(c.capacity), ' ');
            EXPECT_EQ(text_of(*v), want.substr(0, static_cast<std::size_t>(c.capacity))) << type;
        }
    }
}

TEST(CharAssign, CharacterSources) {
    std::string long_text(1000, 'x');
    // At most 900 characters pass from one character value to another: a source of 1000 arrives as
    // 900 even though the receiver has room for 1000.
    struct {
        dtype_id src_type;
        std::string text;
        int capacity;
        std::size_t want_length;
    } cases[] = {
        {DT_VARCHAR, "ab", 5, 2},           {DT_CHAR, "ab", 5, 2},           {DT_VARCHAR, "abcdef", 3, 3},
        {DT_VARCHAR, long_text, 1000, 900}, {DT_CHAR, long_text, 1000, 900},
    };
    for (auto &c : cases) {
        auto src = text_value(c.src_type, c.text.c_str());
        auto v = text_value(DT_VARCHAR, nullptr, c.capacity);
        EXPECT_EQ(v->data_assign(*src), 0);
        EXPECT_EQ(text_of(*v).size(), c.want_length);
        // A CHAR receiver is filled to its capacity whatever the source gave, so the long rows end
        // in 100 blanks after the 900 characters.
        auto f = text_value(DT_CHAR, nullptr, c.capacity);
        EXPECT_EQ(f->data_assign(*src), 0);
        EXPECT_EQ(std::strlen(f->text()), static_cast<std::size_t>(c.capacity)); // padded
    }
    auto v = text_value(DT_VARCHAR, "old");
    // A null source succeeds and makes the receiver null, unlike the CHAR without a buffer further
    // down, which makes it empty and not null.
    char_t null_src(3, 0);
    EXPECT_EQ(v->data_assign(null_src), 0);
    EXPECT_TRUE(v->is_null());
    // A CHAR without a buffer gives the empty text; a CHAR assigned to itself keeps its text.
    fchar_t absent(nullptr, 1);
    absent.clear_null();
    auto w = text_value(DT_VARCHAR, "old");
    EXPECT_EQ(w->data_assign(absent), 0);
    EXPECT_FALSE(w->is_null());
    EXPECT_EQ(text_of(*w), "");
    // Source and receiver share one buffer here, so the store must not clear or pad the text
    // before it has been read.
    auto self = text_value(DT_CHAR, "ab ", 4);
    EXPECT_EQ(self->data_assign(*self), 0);
    EXPECT_STREQ(self->text(), "ab  ");
}

// ----- concatenation, copies, sizes

TEST(CharValue, Concatenation) {
    // In these rows the result has the type of the right operand: VARCHAR + CHAR is a CHAR and
    // gets padded, CHAR + VARCHAR is not. A result too long for the receiver is cut without an
    // error, "abcdef" and "xyz" into 7 giving "abcdefx".
    struct {
        dtype_id ta;
        const char *a;
        dtype_id tb;
        const char *b;
        dtype_id tr;
        int cap;
        const char *want;
    } cases[] = {
        {DT_VARCHAR, "abcdef", DT_VARCHAR, "xyz", DT_VARCHAR, 7, "abcdefx"},
        {DT_VARCHAR, "ab", DT_CHAR, "cd", DT_CHAR, 6, "abcd  "},
        {DT_CHAR, "ab", DT_VARCHAR, "cd", DT_VARCHAR, 10, "abcd"},
        {DT_VARCHAR, "", DT_VARCHAR, "", DT_VARCHAR, 3, ""},
    };
    for (auto &c : cases) {
        auto a = text_value(c.ta, c.a), b = text_value(c.tb, c.b);
        ASSERT_EQ(a->data_result_type(AR_ADD, b->type()), c.tr);
        auto r = text_value(c.tr, nullptr, c.cap);
        EXPECT_EQ(a->data_arith(AR_ADD, *b, r.get()), 0);
        EXPECT_FALSE(r->is_null());
        EXPECT_EQ(text_of(*r), c.want);
    }
    // The result starts with a text, so its null flag after the addition comes from the null
    // operand. The status is still 0; only an operation other than addition is refused.
    auto a = text_value(DT_VARCHAR, "a"), r = text_value(DT_VARCHAR, "zz");
    char_t null_b(3, 0);
    EXPECT_EQ(a->data_arith(AR_ADD, null_b, r.get()), 0);
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(a->data_arith(AR_SUB, *a, r.get()), ST_INCONSISTENT);
}

TEST(CharValue, CopiesAreVarchar) {
    // The copy changes type but not content: the two padding blanks become ordinary characters of
    // a VARCHAR with the same capacity of 4.
    auto c = text_value(DT_CHAR, "ab", 4);
    std::unique_ptr<data_t> copy(c->data_dup(true));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->type(), DT_VARCHAR);
    EXPECT_EQ(copy->precision(), 4);
    EXPECT_EQ(text_of(*copy), "ab  ");
    fchar_t null_char(4, 1);
    std::unique_ptr<data_t> null_copy(null_char.data_dup(true));
    EXPECT_TRUE(null_copy->is_null());

    // data_dup(false) takes its memory from the current heap, so one must be set before the call;
    // data_dup(true) above worked without any. The copy is deleted and the statistics read while
    // this local heap still exists.
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    data_t *on_heap = c->data_dup(false);
    ASSERT_TRUE(on_heap);
    EXPECT_TRUE(on_heap->is_heap());
    EXPECT_EQ(text_of(*on_heap), "ab  ");
    delete on_heap; // the text and the object go back to the heap
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.frees, 2u);
    hm_set_hdl(nullptr);
    // Without a current heap the copy fails by returning a null pointer, so callers have to check
    // the result.
    EXPECT_EQ(c->data_dup(false), nullptr); // no current heap
}

TEST(CharValue, SizesAndAttributes) {
    auto v = text_value(DT_VARCHAR, "ab", 10);
    auto f = text_value(DT_CHAR, "ab", 5);
    // A host text needs its terminator: "ab" takes 3 bytes, and a CHAR(5) takes 6 because its
    // padding counts. The maximum uses the capacity in place of the length, 10 + 1.
    EXPECT_EQ(v->data_hostsize(), 3);
    EXPECT_EQ(f->data_hostsize(), 6);
    EXPECT_EQ(v->data_max_hostsize(), 11);
    EXPECT_EQ(f->precision(), 5);
    EXPECT_EQ(f->scale(), 0);
    EXPECT_TRUE(v->data_attr(0));
    EXPECT_FALSE(f->data_attr(0));
    EXPECT_FALSE(v->data_attr(1));
    char_t from_text("hello", 0);
    EXPECT_FALSE(from_text.is_null());
    EXPECT_EQ(from_text.capacity(), 5);
    fchar_t char_text("hi", 0);
    EXPECT_EQ(char_text.type(), DT_CHAR);
    EXPECT_EQ(text_of(char_text), "hi");
    // The cast gives the argument the type of a text, which selects the constructor taking one. A
    // null text makes a null value with no buffer, whereas "hello" sets the capacity to its own
    // length.
    char_t none(static_cast<const char *>(nullptr), 0);
    EXPECT_TRUE(none.is_null());
    EXPECT_EQ(none.text(), nullptr);
}

// Every store keeps the length of the text it leaves: comparisons, copies and host sizes read
// it instead of measuring the text, so it must follow each store, longer or shorter.
TEST(CharValue, KeepsTheLengthOfEveryStore) {
    for (dtype_id type : {DT_VARCHAR, DT_CHAR}) {
        // One value goes through all the steps in order, so each store lands on what the one
        // before it left. Going from "abcd" to "ab" would show a length that stayed at 4, and the
        // empty text follows a full one of six characters.
        auto v = text_value(type, nullptr, 6);
        const std::int32_t number = -42;
        const std::uint8_t bit = 1;
        auto longer = text_value(DT_VARCHAR, "abcdefgh"), shorter = text_value(DT_CHAR, "xy", 2);
        struct {
            const char *what;
            std::function<status_t()> store;
            const char *want; // the VARCHAR text; a CHAR pads it to the capacity
        } steps[] = {
            {"text", [&] { return v->set_char("abcd", 5); }, "abcd"},
            {"shorter text", [&] { return v->set_char("ab", 3); }, "ab"},
            {"text cut by its buffer", [&] { return v->set_char("wxyz", 2); }, "wx"},
            {"text cut by the capacity", [&] { return v->set_char("abcdefgh", 9); }, "abcdef"},
            {"empty text", [&] { return v->set_char("", 1); }, ""},
            {"number", [&] { return v->set_integer(&number, sizeof number); }, "-42"},
            {"bit", [&] { return v->set_bit(&bit, 1); }, "1"},
            {"longer VARCHAR", [&] { return v->data_assign(*longer); }, "abcdef"},
            {"shorter CHAR", [&] { return v->data_assign(*shorter); }, "xy"},
        };
        for (auto &s : steps) {
            ASSERT_EQ(s.store(), 0) << s.what;
            std::string want = s.want;
            if (type == DT_CHAR)
                want.resize(6, ' ');
            // The kept length is checked against the text itself, and then through the operations
            // that rely on it, in both directions of a comparison.
            EXPECT_EQ(v->length(), std::strlen(v->text())) << s.what;
            EXPECT_EQ(text_of(*v), want) << s.what;
            EXPECT_EQ(v->data_hostsize(), static_cast<std::int16_t>(want.size() + 1)) << s.what;
            auto same = text_value(DT_VARCHAR, want.c_str(), 6);
            EXPECT_EQ(v->compare(*same), 0) << s.what;
            EXPECT_EQ(same->compare(*v), 0) << s.what;
            // The longer text differs only by a z past the end, so a kept length that is too
            // large, or one that is ignored, would show in the order. For a CHAR the z comes after
            // the padding, in position 7.
            auto more = text_value(DT_VARCHAR, (want + "z").c_str(), 7);
            EXPECT_LT(v->compare(*more), 0) << s.what;
            std::unique_ptr<data_t> copy(v->data_dup(true));
            ASSERT_TRUE(copy);
            EXPECT_EQ(static_cast<char_t &>(*copy).length(), v->length()) << s.what;
            EXPECT_EQ(copy->compare(*v), 0) << s.what;
            // The receiver starts with ten characters, more than any step stores, so an old tail
            // or an old length would be visible after the assignment.
            auto into = text_value(DT_VARCHAR, "0123456789", 10);
            ASSERT_EQ(into->data_assign(*v), 0) << s.what;
            EXPECT_EQ(text_of(*into), want) << s.what;
            EXPECT_EQ(into->length(), want.size()) << s.what;
        }
    }
}

// A text of UTF-16 units goes straight into a VARCHAR only when the value holds it and every unit
// is an ASCII character other than NUL; otherwise nothing of the value changes. Every length up
// to past the longest group, with each kind of unit that is not so at each place.
TEST(CharValue, StoresAsciiUnitsOrNothing) {
    // Chosen to catch a check that looks at half a unit: 0x017F has a low byte that is valid
    // ASCII, and 0x7F00 has one in the high byte. 0x0080 is the first value past the range, and
    // 0x0000 would end the text early.
    const char16_t refused[] = {0x0000, 0x0080, 0x00FF, 0x0100, 0x017F, 0x7F00, 0xD800, 0xFFFF};
    for (std::size_t n = 0; n <= 19; ++n)
        for (int spare : {-1, 0, 3}) {
            if (static_cast<int>(n) + spare < 0)
                continue;
            const int capacity = static_cast<int>(n) + spare;
            std::u16string units;
            for (std::size_t i = 0; i < n; ++i) // both ends of the range among the others
                units += static_cast<char16_t>(i % 3 == 0 ? 0x01 : i % 3 == 1 ? 0x7F : 'a' + i);
            std::string narrow(units.begin(), units.end());
            const std::string where = std::to_string(n) + " units into " + std::to_string(capacity);
            auto v = text_value(DT_VARCHAR, nullptr, capacity);
            // The value is filled beforehand, so a refused store that had already written some
            // units would show among the z characters.
            ASSERT_EQ(v->set_char("zzzzzzzzzzzzzzzzzzzzzz", capacity + 1), 0);
            const std::string old = text_of(*v);
            EXPECT_EQ(v->store_ascii(units.data(), n), spare >= 0) << where;
            EXPECT_EQ(text_of(*v), spare >= 0 ? narrow : old) << where;
            EXPECT_EQ(v->length(), std::strlen(v->text())) << where;
            EXPECT_FALSE(v->is_null()) << where;
            if (spare < 0)
                continue;
            // The bad unit moves through each position, because a store that works in groups must
            // not have changed the value when a later group turns out to be invalid.
            for (std::size_t at = 0; at < n; ++at)
                for (char16_t bad : refused) {
                    std::u16string wrong = units;
                    wrong[at] = bad;
                    auto w = text_value(DT_VARCHAR, nullptr, capacity);
                    // Starting from null checks the flag too: a refused store must not clear it,
                    // and the length must still read 0.
                    w->set_null();
                    EXPECT_FALSE(w->store_ascii(wrong.data(), n))
                        << where << ", " << static_cast<int>(bad) << " at " << at;
                    EXPECT_TRUE(w->is_null()) << where << ", " << static_cast<int>(bad) << " at " << at;
                    EXPECT_EQ(w->length(), 0u) << where;
                }
        }
    // Four ASCII units would fit into CHAR(8), yet the call declines on account of the type, so
    // the caller must be ready to take the other route.
    auto padded = text_value(DT_CHAR, nullptr, 8);
    EXPECT_FALSE(padded->store_ascii(u"abcd", 4)); // a CHAR pads: store_text's
}
