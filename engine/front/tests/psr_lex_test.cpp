// The scanner: keyword table, tokens, limits, the saved statement text, the string table and
// the scanner's state across a nested parse.
#include "psr_harness.h"

#include "engine/front/parser/grammar/psr_kwtab.h"
#include "engine/front/parser/grammar/psr_lex.h"

#include "psr_gram.hh"

#include <cstring>
#include <set>
#include <string>

namespace {

// Checks the scanner from single keyword lookups up to whole texts turned into token lists, and
// steps ZIZ_lex token by token where the state between tokens matters. Token and limit cases go
// through scan(), which clears the SQLCA first, so each case sees only its own error. Saved-text
// tests go through saved(), which pushes a parser level, turns saving on, scans to the end and
// pops the level again. The string table outlives a single scan, so SetUp empties it before each
// test.
class Lex : public heap_test {
  protected:
    void SetUp() override {
        heap_test::SetUp();
        psr_reset_strgtab();
        sqlca_init(&ca);
    }
    std::vector<psr_token_t> scan(const std::string &text) {
        sqlca_init(&ca);
        capture_out quiet;
        return psr_scan(text, &ca);
    }
    // Scans text with saving on from its start; answers the saved text as psr_get_saveinput
    // gives it.
    std::string saved(const std::string &text, int *length = nullptr) {
        status_t st;
        psr_env_t *prev = nullptr;
        psr_senv(st, prev, &ca);
        // Saving goes on before the text is set, so the first token is already part of the saved
        // text.
        psr_setsave_input(psr_lex_current());
        psr_set_input(text.c_str());
        psr_value_t v{};
        // The error token has the positive code 256, so the return value alone would not end the
        // loop after a failure; the SQLCA test does. This method does not clear ca, so an error
        // left by an earlier call would stop the scan after one token.
        while (ZIZ_lex(&v) > 0 && ca.sqlcode == 0) {
        }
        char buf[PSR_SAVEMAX + 1];
        // The text is copied out while the pushed level is still current, since psr_lex_current()
        // is asked for the scanner again here.
        int n = psr_get_saveinput(psr_lex_current(), buf);
        if (length)
            *length = n;
        psr_uenv(prev);
        return buf;
    }
    SQLCA ca{};
};

// Flattens tokens to "code:value " so that two lists compare as one string and a mismatch prints
// whole. An empty value drops the colon, so an empty string literal and a token without a value
// differ only by their codes.
std::string show(const std::vector<psr_token_t> &tokens) {
    std::string out;
    for (const auto &t : tokens)
        out += std::to_string(t.code) + (t.value.empty() ? "" : ":" + t.value) + " ";
    return out;
}

TEST(Keywords, TableIsSortedAndComplete) {
    int n = 0;
    std::set<int> codes;
    for (; psr_kwtab[n].word; ++n) {
        codes.insert(psr_kwtab[n].code);
        if (n > 0) {
            // Strictly less, so a word listed twice fails as well as one out of order.
            EXPECT_LT(std::strcmp(psr_kwtab[n - 1].word, psr_kwtab[n].word), 0) << psr_kwtab[n].word;
        }
        EXPECT_EQ(psr_get_keyword(psr_kwtab[n].word, static_cast<int>(std::strlen(psr_kwtab[n].word))),
                  psr_kwtab[n].code);
    }
    EXPECT_EQ(n, 144);
    // Four fewer codes than words: some keywords are synonyms that share a code.
    EXPECT_EQ(codes.size(), 140u);
    EXPECT_EQ(psr_get_keyword("select", 6), T_SELECT);
    EXPECT_EQ(psr_get_keyword("SELECT", 6), 0);
    EXPECT_EQ(psr_get_keyword("selects", 7), 0);
    EXPECT_EQ(psr_get_keyword("sel", 3), 0);
    EXPECT_EQ(psr_get_keyword("intersect", 9), 408);
    EXPECT_EQ(psr_get_keyword("work", 4), 421);
    // Only the first length bytes are the word: a keyword's prefix is one only when the table holds it.
    EXPECT_EQ(psr_get_keyword("selection", 6), T_SELECT);
    EXPECT_EQ(psr_get_keyword("workers", 4), 421);
    EXPECT_EQ(psr_get_keyword("select", 0), 0);
    // A zero byte ends the word; a word longer than every keyword is none.
    EXPECT_EQ(psr_get_keyword("as\0x", 4), T_AS);
    EXPECT_EQ(psr_get_keyword("\0as", 3), 0);
    EXPECT_EQ(psr_get_keyword(std::string(40, 's').c_str(), 40), 0);
    // Tries every proper prefix of every keyword and finds the expected code by a plain walk over
    // the table, independent of the lookup under test. A prefix that is itself a keyword must give
    // that keyword's code, any other must give 0.
    for (int k = 0; psr_kwtab[k].word; ++k)
        for (int len = 1; psr_kwtab[k].word[len]; ++len) {
            const int code = psr_get_keyword(psr_kwtab[k].word, len);
            const std::string prefix(psr_kwtab[k].word, len);
            int expected = 0;
            for (int j = 0; psr_kwtab[j].word; ++j)
                if (prefix == psr_kwtab[j].word)
                    expected = psr_kwtab[j].code;
            EXPECT_EQ(code, expected) << prefix;
        }
}

struct lex_case {
    const char *text;
    std::vector<psr_token_t> tokens;
};

class LexCases : public Lex, public ::testing::WithParamInterface<lex_case> {};

TEST_P(LexCases, Tokens) {
    const lex_case &c = GetParam();
    EXPECT_EQ(show(scan(c.text)), show(c.tokens)) << c.text;
    EXPECT_EQ(ca.sqlcode, 0) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Scanner, LexCases,
    ::testing::Values(
        lex_case{"SELECT A FROM T", {{T_SELECT, ""}, {T_IDENT, "a"}, {T_FROM, ""}, {T_IDENT, "t"}}},
        lex_case{"select a from t", {{T_SELECT, ""}, {T_IDENT, "a"}, {T_FROM, ""}, {T_IDENT, "t"}}},
        lex_case{"<> != ^= < > <= >= =",
                 {{T_NE, ""}, {T_NE, ""}, {T_NE, ""}, {T_LT, ""}, {T_GT, ""}, {T_LE, ""}, {T_GE, ""}, {T_EQ, ""}}},
        lex_case{"a(+)", {{T_IDENT, "a"}, {T_OUTERMARK, ""}}},
        lex_case{"a( +)", {{T_IDENT, "a"}, {T_LPAREN, ""}, {T_PLUS, ""}, {T_RPAREN, ""}}},
        lex_case{"(+x", {{T_LPAREN, ""}, {T_PLUS, ""}, {T_IDENT, "x"}}}, lex_case{"007", {{T_INTEGER, "7"}}},
        lex_case{"123456789", {{T_INTEGER, "123456789"}}}, lex_case{"1234567890", {{T_NUMLIT, "1234567890"}}},
        lex_case{"0000000012", {{T_NUMLIT, "0000000012"}}},
        lex_case{"1. .5 1e5 1E+5 2.5e-3",
                 {{T_NUMLIT, "1."}, {T_NUMLIT, ".5"}, {T_NUMLIT, "1e5"}, {T_NUMLIT, "1E+5"}, {T_NUMLIT, "2.5e-3"}}},
        lex_case{"1e", {{T_INTEGER, "1"}, {T_IDENT, "e"}}},
        lex_case{"1e+", {{T_INTEGER, "1"}, {T_IDENT, "e"}, {T_PLUS, ""}}},
        lex_case{"1.5e-x", {{T_NUMLIT, "1.5"}, {T_IDENT, "e"}, {T_SUB, ""}, {T_IDENT, "x"}}},
        lex_case{"'it''s'", {{T_STRING, "it's"}}}, lex_case{"''", {{T_STRING, ""}}},
        lex_case{"\"Select\" \"a\"\"b\"", {{T_IDENT, "Select"}, {T_IDENT, "a\"b"}}},
        lex_case{"b'0101' x'0aF' x''", {{T_BITLIT, "b0101"}, {T_BITLIT, "x0aF"}, {T_BITLIT, "x"}}},
        lex_case{"b''", {{T_IDENT, "b"}, {T_STRING, ""}}}, lex_case{"B'01'", {{T_IDENT, "b"}, {T_STRING, "01"}}},
        lex_case{"b'012'", {{T_IDENT, "b"}, {T_STRING, "012"}}}, lex_case{"a;", {{T_IDENT, "a"}, {';', ""}}},
        lex_case{"a -- note\nb", {{T_IDENT, "a"}, {T_IDENT, "b"}}},
        lex_case{"a -- a trailing comment", {{T_IDENT, "a"}}},
        lex_case{"\t select\r\n a( \n+) ",
                 {{T_SELECT, ""}, {T_IDENT, "a"}, {T_LPAREN, ""}, {T_PLUS, ""}, {T_RPAREN, ""}}},
        lex_case{"a /* one ** two */ b /*/ c */", {{T_IDENT, "a"}, {T_IDENT, "b"}}},
        lex_case{"a||b|c", {{T_IDENT, "a"}, {T_CONCAT, ""}, {T_IDENT, "b"}, {'|', ""}, {T_IDENT, "c"}}},
        lex_case{"? :p @ , . * / + -",
                 {{T_QMARK, ""},
                  {T_COLON, ""},
                  {T_IDENT, "p"},
                  {T_AT, ""},
                  {T_COMMA, ""},
                  {T_DOT, ""},
                  {T_STAR, ""},
                  {T_DIVIDE, ""},
                  {T_PLUS, ""},
                  {T_SUB, ""}}},
        lex_case{"_a", {{'_', ""}, {T_IDENT, "a"}}},
        lex_case{"a2_b c$", {{T_IDENT, "a2_b"}, {T_IDENT, "c"}, {'$', ""}}}));

// Steps ZIZ_lex directly because the flag describes the latest token only and must be read before
// the next call; a token list from scan() carries no flag. The plain name x after the quoted one
// shows that the flag is cleared again.
TEST_F(Lex, DelimitedIdentifierIsNeverAKeywordAndSetsTheFlag) {
    status_t st;
    psr_env_t *prev = nullptr;
    psr_senv(st, prev, &ca);
    psr_set_input("\"select\" x");
    psr_value_t v{};
    EXPECT_EQ(ZIZ_lex(&v), T_IDENT);
    EXPECT_STREQ(v.name, "select");
    EXPECT_TRUE(psr_lex_delimited());
    EXPECT_EQ(ZIZ_lex(&v), T_IDENT);
    EXPECT_FALSE(psr_lex_delimited());
    psr_uenv(prev);
}

// Tokens over their limits, texts that end inside a token or a comment, and bytes of 0x80 and
// above outside quotes fail the statement at the token.
struct limit_case {
    std::string text;
    int code; // 0: scans without failure
    // Zero-based byte offset of the failing token, compared with sqlerrd[4] only when a failure is
    // expected.
    int offset;
};

class LexLimits : public Lex, public ::testing::WithParamInterface<limit_case> {};

TEST_P(LexLimits, FailOrPass) {
    const limit_case &c = GetParam();
    auto tokens = scan(c.text);
    EXPECT_EQ(ca.sqlcode, c.code);
    if (c.code) {
        // Stops here on an empty list, because back() on an empty vector is undefined.
        ASSERT_FALSE(tokens.empty());
        EXPECT_EQ(tokens.back().code, 256);
        EXPECT_EQ(ca.sqlerrd[4], c.offset);
    }
}

// Names hold 32 characters, quoted or not, and the 33rd gives -20133. A much longer token fails
// earlier with -20132: a name of 909 characters does so when more text follows, but gives -20133
// at the very end of the text. A string of 908 characters passes and one of 909 does not. Comments
// have no such limit, as the 5000-character one shows. An unterminated string or comment is
// reported at its opening: in "a \t\r\n  = 'unterminated" the quote is byte 9, counting each
// control character as one.
INSTANTIATE_TEST_SUITE_P(
    Scanner, LexLimits,
    ::testing::Values(
        limit_case{"a " + std::string(32, 'x'), 0, 0}, limit_case{"a " + std::string(33, 'x') + " = 1", -20133, 2},
        limit_case{"a " + std::string(908, 'i') + " b", -20133, 2},
        limit_case{"a " + std::string(909, 'i') + " b", -20132, 2}, limit_case{"a " + std::string(909, 'i'), -20133, 2},
        limit_case{"a " + std::string(910, 'i') + " b", -20132, 2},
        limit_case{"(+" + std::string(908, 'i') + " b", -20133, 2},
        limit_case{"\"" + std::string(32, 'X') + "\"", 0, 0},
        limit_case{"a \"" + std::string(33, 'X') + "\" b", -20133, 2},
        limit_case{"'" + std::string(908, 's') + "'", 0, 0},
        limit_case{"x '" + std::string(909, 's') + "' y", -20132, 2}, limit_case{"a = 'unterminated", -20003, 4},
        limit_case{"a = \"unterminated", -20003, 4}, limit_case{"a \t\r\n  = 'unterminated", -20003, 9},
        limit_case{"a(  'unterminated", -20003, 4}, limit_case{std::string(909, '7'), 0, 0},
        limit_case{"1 " + std::string(910, '7'), -20132, 2}, limit_case{"a -- " + std::string(5000, 'c') + "\nb", 0, 0},
        limit_case{"a /* unterminated", -20003, 2}, limit_case{"a /* unterminated *", -20003, 2},
        limit_case{"a\xe9z", -20003, 1}, limit_case{"select tag from \xffpipe", -20003, 16},
        limit_case{"'caf\xc3\xa9' \"\xc3\xa9t\xc3\xa9\"", 0, 0}));

TEST_F(Lex, StringTableHoldsAtMost14999Bytes) {
    std::string big(14998, 'q');
    // The 14998 characters and their zero byte fill the table exactly, so even the single byte
    // added next is refused with null.
    EXPECT_NE(add_to_strgtab(big.c_str(), 14999), nullptr);
    EXPECT_EQ(add_to_strgtab("", 1), nullptr);
    psr_reset_strgtab();
    // One byte less than before leaves a single free byte, too few for the scanned string 'ab'.
    // The scan must report the full table as -20091 rather than hand out a null value.
    EXPECT_NE(add_to_strgtab(big.c_str(), 14998), nullptr);
    auto tokens = scan("'ab'");
    EXPECT_EQ(ca.sqlcode, -20091);
    psr_reset_strgtab();
    EXPECT_EQ(psr_strgtab_fill(), 0);
}

// The saved text is rebuilt from tokens: names and keywords in lower case, one blank after each
// token, comments gone, and numbers such as 007 written as 7. Quoted parts keep their case, inner
// blanks and doubled quotes. The keyword WITH ends the saved text, but the quoted name "with" does
// not.
TEST_F(Lex, SavedTextKeepsQuotesAndDroppedZeros) {
    EXPECT_EQ(saved("SELECT A FROM T WHERE B <> 'X'"), saved("select a from t where b <> 'X'"));
    EXPECT_EQ(saved("SELECT Width, 'it''s', \"Mixed\"\"Q\" FROM t WHERE x = 007 -- c"),
              "select width , 'it''s' , \"Mixed\"\"Q\" from t where x = 7 ");
    EXPECT_EQ(saved("select a from t where b = 'a  with\tb'"), "select a from t where b = 'a  with\tb' ");
    EXPECT_EQ(saved("select a from t WITH check option"), "select a from t ");
    EXPECT_EQ(saved("select 000, b'01', 1.5e3 from \"with\""), "select 0 , b'01' , 1.5e3 from \"with\" ");
}

TEST_F(Lex, SavedTextWithinItsLimit) {
    // Each "a" saves as two characters: 4999 of them and "x" fill 9,999 characters.
    std::string text;
    for (int i = 0; i < 4999; ++i)
        text += "a ";
    int n = 0;
    EXPECT_EQ(saved(text).size(), 9998u);
    EXPECT_EQ(ca.sqlcode, 0);
    // "bb" and its blank would bring 9,998 characters to 10,001, which is over the limit. This
    // call comes last because the error stays in ca.
    saved(text + "bb", &n);
    EXPECT_EQ(ca.sqlcode, -20091);
}

// Runs of blanks, tabs and newlines become one blank, leading ones vanish and a trailing one
// stays. The cut at WITH ignores case but needs a whole word outside quotes, so "width", "without"
// and 'with' survive.
TEST(NormSaveInput, CollapsesAndCutsOnlyAtTheWordWith) {
    struct {
        const char *in, *out;
    } cases[] = {
        {"select  a\t\n from t ", "select a from t "},
        {"select width from t with check option", "select width from t "},
        {"select a from t With", "select a from t "},
        {"select 'with' from t", "select 'with' from t"},
        {"select \"With\" , without from t", "select \"With\" , without from t"},
        {"with", ""},
        {"  lead", "lead"},
    };
    for (const auto &c : cases) {
        // The text is changed in place, so each literal is first copied into a writable buffer.
        char buf[256];
        std::strcpy(buf, c.in);
        psr_norm_saveinput(buf);
        EXPECT_STREQ(buf, c.out) << c.in;
    }
}

// Scans the same text twice, once straight through and once with another scan in the middle, and
// expects the same token codes.
TEST_F(Lex, NestedScanLeavesTheOuterScannerWhereItWas) {
    const char *outer = "select a, 'x' from t where b = 1";
    auto plain = scan(outer);
    status_t st;
    psr_env_t *prev = nullptr;
    psr_senv(st, prev, &ca);
    psr_set_input(outer);
    std::vector<psr_token_t> got;
    psr_value_t v{};
    // Stops after "select a ,", so the string 'x' and the rest are still unread when the nested
    // level starts with strings and operators of its own.
    for (int i = 0; i < 3; ++i)
        got.push_back({ZIZ_lex(&v), ""});
    // A nested level scans a text of its own.
    psr_env_t *inner_prev = nullptr;
    // Each level keeps its own saved pointer, and the levels must be popped in reverse order:
    // inner_prev first, then prev.
    psr_senv(st, inner_prev, &ca);
    EXPECT_EQ(psr_env_level, 1);
    psr_set_input("update u set z = 'q' where y <> 2");
    while (ZIZ_lex(&v) > 0) {
    }
    psr_uenv(inner_prev);
    EXPECT_EQ(psr_env_level, 0);
    int code;
    while ((code = ZIZ_lex(&v)) > 0)
        got.push_back({code, ""});
    psr_uenv(prev);
    // Must hold before the loop, which indexes plain by the positions of got.
    ASSERT_EQ(got.size(), plain.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].code, plain[i].code) << i;
}

} // namespace
