// Connection attributes and the connect-string parser.
#include "odbc/api/connattr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Owns one set of attributes for the length of a test: the constructor fills the array, the
// destructor frees it. There are six attributes and a seventh slot that stays null, which is what
// ends the loops of the form "attrs[i]; ++i" below.
struct attrs_t {
    conn_attr_t *a[7] = {};
    attrs_t() { EXPECT_EQ(conn_attrs_make(a), 0); }
    ~attrs_t() { conn_attrs_free(a); }
    conn_attr_t *operator[](int i) const { return a[i]; }
};

} // namespace

TEST(ConnAttr, SixAttributesInTableOrder) {
    attrs_t attrs;
    const char *names[] = {"DSN", "HOST", "UID", "PWD", "DATABASE", "CALLER"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_STREQ(attrs[i]->name(), names[i]);
        EXPECT_FALSE(attrs[i]->is_set());
    }
    EXPECT_EQ(attrs[6], nullptr);
    int st = 0;
    // The index after the last attribute makes nothing: the answer is null and the reason is
    // stored in st.
    EXPECT_EQ(conn_attr_make(6, &st), nullptr);
    EXPECT_EQ(st, -20008);
}

TEST(ConnAttr, ValuesAreCutTo32AndEmptyOnesAreSet) {
    attrs_t attrs;
    std::string long_value(40, 'v');
    // The length -3 is SQL_NTS: the text runs to its terminating zero. Of the 40 characters 32 are
    // kept, without an error.
    attrs[CA_UID]->set_value(long_value.c_str(), -3);
    EXPECT_EQ(std::string(attrs[CA_UID]->value()), std::string(32, 'v'));
    attrs[CA_PWD]->set_value("", -3);
    EXPECT_TRUE(attrs[CA_PWD]->is_set());
    // An explicit length wins over the terminating zero: 4 of the 8 characters are taken.
    attrs[CA_HOST]->set_value("hostname", 4);
    EXPECT_STREQ(attrs[CA_HOST]->value(), "host");
    attrs[CA_PWD]->set_value("secret", -3);
    // Wiping is not the same as setting an empty value: both read as "", but only the empty value
    // set above leaves is_set() true.
    attrs[CA_PWD]->wipe();
    EXPECT_FALSE(attrs[CA_PWD]->is_set());
    EXPECT_STREQ(attrs[CA_PWD]->value(), "");
}

TEST(ConnAttr, TheTargetIsBuiltFromDsnHostAndDatabase) {
    attrs_t attrs;
    attrs[CA_DSN]->set_value("plant", -3);
    attrs[CA_HOST]->set_value("localhost", -3);
    attrs[CA_UID]->set_value("someone", -3);
    attrs[CA_DATABASE]->set_value("plantdb", -3);
    // The target starts out filled, and the expected text shows that its old content is replaced,
    // not extended. The user is set too but adds nothing: only host and database follow the
    // prefix, each after a colon.
    char target[101] = "plant";
    for (int i = 0; attrs[i]; ++i)
        ASSERT_EQ(attrs[i]->append_to_target(target, 100), 0) << i;
    EXPECT_STREQ(target, "kavora:T:localhost:plantdb");
}

TEST(ConnAttr, ATargetThatWouldOverflowIsRefused) {
    attrs_t attrs;
    attrs[CA_HOST]->set_value(std::string(32, 'h').c_str(), -3);
    // The size passed is one less than the array, which leaves room for the terminating zero. A
    // refused append leaves the target as it was.
    char target[40] = "kavora:T";
    EXPECT_EQ(attrs[CA_HOST]->append_to_target(target, 39), -19); // 8 + 1 + 32 > 39
    EXPECT_STREQ(target, "kavora:T");
    char tiny[4] = "";
    EXPECT_EQ(attrs[CA_DSN]->append_to_target(tiny, 3), -19);
}

TEST(ConnAttr, PairsBrowseRequestsAndOutput) {
    attrs_t attrs;
    conn_pair_t pairs[2] = {{"UID", "me"}, {"uid", "other"}};
    EXPECT_TRUE(attrs[CA_UID]->match_pairs(pairs, 2));
    EXPECT_STREQ(attrs[CA_UID]->value(), "me"); // keys compare case-sensitively
    EXPECT_FALSE(attrs[CA_PWD]->match_pairs(pairs, 2));

    char out[64] = "";
    bool missing = false;
    // Adds up the characters of the requests: 6 for DSN, 7 for HOST, 6 for PWD, 11 for DATABASE
    // and 9 for CALLER give 39. UID has a value by now and is not asked for.
    int running = 0;
    for (int i = 0; attrs[i]; ++i)
        ASSERT_EQ(attrs[i]->browse_request(out, 63, &missing, &running), 0);
    EXPECT_STREQ(out, "DSN=?;HOST=?;PWD=?;DATABASE=?;CALLER=?;");
    EXPECT_TRUE(missing);
    EXPECT_EQ(running, 39);

    char small[12] = "";
    missing = false;
    EXPECT_EQ(attrs[CA_DSN]->browse_request(small, 11, &missing, &running), 0);
    // Requests go in whole or not at all: "DSN=?;" takes 6 of the 11 characters, and the 7 of
    // "HOST=?;" no longer fit.
    EXPECT_EQ(attrs[CA_HOST]->browse_request(small, 11, &missing, &running), -2);
    EXPECT_STREQ(small, "DSN=?;");

    char pairs_out[20] = "";
    EXPECT_EQ(attrs[CA_UID]->append_pair(pairs_out, 19), 0);
    // CALLER has no value and still gives its pair, without a closing semicolon. That makes 14
    // characters, so "DATABASE=" cannot fit in 19.
    EXPECT_EQ(attrs[CA_CALLER]->append_pair(pairs_out, 19), 0);
    EXPECT_STREQ(pairs_out, "UID=me;CALLER=");
    EXPECT_EQ(attrs[CA_DATABASE]->append_pair(pairs_out, 19), -2);
    EXPECT_STREQ(pairs_out, "UID=me;CALLER=");
}

TEST(ConnStrParse, PairsAndTheirLimits) {
    conn_pair_t pairs[6];
    bool cut = false;
    // Blanks and tabs before a key are skipped, and the answer is the number of pairs.
    ASSERT_EQ(conn_str_parse("  DSN=plant;UID=me; \tPWD=x", -3, pairs, &cut), 3);
    EXPECT_STREQ(pairs[0].key, "DSN");
    EXPECT_STREQ(pairs[0].value, "plant");
    EXPECT_STREQ(pairs[2].key, "PWD");
    EXPECT_STREQ(pairs[2].value, "x");
    EXPECT_FALSE(cut);

    // Six pairs fill the array and a seventh is refused. A piece without "=" is refused when it
    // comes first, but dropped after a valid pair. An empty value still makes a pair.
    const struct {
        const char *text;
        int answer;
    } cases[] = {
        {"", -20003},
        {" \t ", -20003},
        {"novalue", -4},
        {"A=1;B=2;C=3;D=4;E=5;F=6", 6},
        {"A=1;B=2;C=3;D=4;E=5;F=6;G=7", -4},
        {"A=1;trailing", 1},
        {"DSN=", 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(conn_str_parse(c.text, -3, pairs, &cut), c.answer) << c.text;
    // The 9 characters given end right after "plant".
    ASSERT_EQ(conn_str_parse("DSN=plantXXXX", 9, pairs, &cut), 1);
    EXPECT_STREQ(pairs[0].value, "plant");
}

TEST(ConnStrParse, OverLongKeysAndValuesAreCutInsideTheirSlots) {
    std::string text = std::string(100, 'K') + "=" + std::string(500, 'V') + ";DSN=" + std::string(33, 'd');
    conn_pair_t pairs[6];
    bool cut = false;
    // Cutting is no error: both pairs are answered and only the flag tells. The second pair
    // arriving intact shows that the long first one did not run into its slot.
    ASSERT_EQ(conn_str_parse(text.c_str(), -3, pairs, &cut), 2);
    EXPECT_TRUE(cut);
    EXPECT_EQ(std::string(pairs[0].key), std::string(15, 'K'));
    EXPECT_EQ(std::string(pairs[0].value), std::string(32, 'V'));
    EXPECT_EQ(std::string(pairs[1].value), std::string(32, 'd'));
}
