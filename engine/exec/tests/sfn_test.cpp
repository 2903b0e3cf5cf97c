// The scalar function table and the functions that are evaluated.
#include "xec_build.h"

#include <cstring>
#include <vector>

namespace {

// Strict less-than between neighbours proves two things at once: the names are in byte order and
// no name occurs twice. A new entry therefore has to go in at its sorted place, not at the end.
TEST(SfnTable, SortedAndFoundByExactName) {
    for (int i = 1; i < SFN_COUNT; ++i)
        EXPECT_LT(std::strcmp(sfn_table[i - 1].name, sfn_table[i].name), 0) << sfn_table[i].name;
    for (const sfn_entry_t &e : sfn_table) {
        // Comparing addresses shows that lookup hands back the table's own entry, so callers can
        // compare or keep the pointer.
        EXPECT_EQ(sfn_lookup(e.name), &e) << e.name;
        // Both routines must be present in each entry, because the helpers below call check
        // through the pointer without testing it first.
        ASSERT_NE(e.check, nullptr);
        ASSERT_NE(e.evaluate, nullptr);
    }
    // These two names are the first and last of the table, the ends where a search with a wrong
    // bound would miss.
    EXPECT_STREQ(sfn_lookup("abs")->name, "abs");
    EXPECT_STREQ(sfn_lookup("year")->name, "year");
    // The misses cover different ways to fail: other letter case, an empty name, "a" sorting
    // before the first entry, "yeas" and "zzz" sorting after the last, and "to_", which is only
    // the beginning of several real names.
    for (const char *absent : {"ABS", "Year", "", "yeas", "zzz", "a", "to_"})
        EXPECT_EQ(sfn_lookup(absent), nullptr) << absent;
    // A null name is a plain miss, so lookup has to test for it before comparing strings.
    EXPECT_EQ(sfn_lookup(nullptr), nullptr);
}

// The two names are synonyms, which is checked by comparing the function pointers. Giving either
// one a routine of its own breaks this test even if the results stay equal.
TEST(SfnTable, IfnullAndNvlShareTheirRoutines) {
    const sfn_entry_t *a = sfn_lookup("ifnull"), *b = sfn_lookup("nvl");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->check, b->check);
    EXPECT_EQ(a->evaluate, b->evaluate);
}

// Fixture with two routes to a function. check runs only the preparation half, straight from the
// table and on bare values (the v_ helpers), while call takes a node built over argument nodes
// (the k_ helpers) through init and then execute.
class Sfn : public xec_test {
  protected:
    // The check routine of name over the values.
    status_t check(const char *name, std::vector<data_t *> args, int *type = nullptr, int *len = nullptr) {
        const sfn_entry_t *e = sfn_lookup(name);
        EXPECT_NE(e, nullptr) << name;
        // Type and length start at -1, so a check routine that returns ST_OK without setting them
        // fails the comparisons in ResultTypesAndLengths.
        std::int32_t t = -1;
        std::int16_t l = -1;
        status_t st = ST_OK;
        // The status comes back twice, through the reference st and as the return value. The next
        // line requires both to agree, so a routine may not set one and forget the other.
        status_t answer = e->check(st, t, l, static_cast<int>(args.size()), args.data());
        EXPECT_EQ(answer, st) << name;
        if (type)
            *type = t;
        if (len)
            *len = l;
        return answer;
    }

    // A call node over constants, initialised (the result typed) and executed.
    status_t call(et_sfn_todate_t *node, std::string *text = nullptr) {
        // A node that fails init is not executed. The caller's text then keeps its old content, so
        // it is only meaningful after ST_OK.
        if (status_t st = node->init(nullptr, nullptr); st != ST_OK)
            return st;
        int t = -1;
        status_t st = node->execute(nullptr, t);
        // The text is taken from the node's own value, which holds the result of the execution. A
        // null result reads as "NULL" in the tests below.
        if (text)
            *text = text_of(node->value);
        return st;
    }
};

// The count rule comes before any type test: -20018 with one value too few, -20017 with one
// too many.
TEST_F(Sfn, ArgumentCounts) {
    // Smallest and largest argument count for each function. The rows are looked up by name, so
    // their order does not matter to the test.
    const struct {
        const char *name;
        int min, max;
    } counts[] = {
        {"abs", 1, 1},          {"add_months", 2, 2},   {"ascii", 1, 1},     {"chartorowid", 1, 1},
        {"chr", 1, 1},          {"concat", 2, 2},       {"convert", 2, 3},   {"database", 0, 0},
        {"dayofmonth", 1, 2},   {"dayofweek", 1, 2},    {"dayofyear", 1, 2}, {"db_name", 0, 0},
        {"decode", 3, 100},     {"greatest", 2, 100},   {"hour", 1, 2},      {"ifnull", 2, 2},
        {"initcap", 1, 1},      {"instr", 2, 4},        {"last_day", 1, 1},  {"least", 2, 100},
        {"length", 1, 1},       {"locate", 2, 3},       {"lower", 1, 1},     {"lpad", 2, 3},
        {"ltrim", 2, 2},        {"minute", 1, 2},       {"month", 1, 2},     {"months_between", 2, 2},
        {"next_day", 2, 2},     {"nullvalue", 1, 1},    {"nvl", 2, 2},       {"object_id", 1, 1},
        {"odbcinfo", 3, 3},     {"prefix", 3, 3},       {"quarter", 1, 2},   {"rowidtochar", 1, 1},
        {"rpad", 2, 3},         {"rtrim", 2, 2},        {"second", 1, 2},    {"substr", 2, 3},
        {"suffix", 3, 3},       {"suser_name", 0, 1},   {"sysdate", 0, 0},   {"systime", 0, 0},
        {"systimestamp", 0, 0}, {"to_char", 1, 2},      {"to_date", 1, 2},   {"to_number", 1, 1},
        {"to_time", 1, 2},      {"to_timestamp", 1, 2}, {"translate", 3, 3}, {"uid", 0, 0},
        {"upper", 1, 1},        {"user", 0, 0},         {"user_id", 0, 1},   {"user_name", 0, 1},
        {"week", 1, 2},         {"year", 1, 2},
    };
    // Ties the list to the table: adding a function without adding its row here stops the test.
    ASSERT_EQ(std::size(counts), static_cast<std::size_t>(SFN_COUNT));
    std::vector<data_t *> values;
    // The bound is inclusive, giving SFN_MAX_ARGS + 1 values. decode, greatest and least accept
    // 100, so their too-many case needs 101 values to slice from.
    for (int i = 0; i <= SFN_MAX_ARGS; ++i)
        values.push_back(v_int(i));
    for (const auto &c : counts) {
        // Integers are passed whatever the function expects. rtrim refuses an integer as its
        // second argument with ST_INCONSISTENT, yet three integers must give ST_TOO_MANY, which
        // shows that the count is tested first.
        std::vector<data_t *> many(values.begin(), values.begin() + c.max + 1);
        EXPECT_EQ(check(c.name, many), ST_TOO_MANY) << c.name;
        // A function that accepts zero arguments has no too-few case, and min - 1 would put the
        // end of the slice before its start. With a minimum of 1 the slice is empty, so check runs
        // with a count of 0.
        if (c.min > 0) {
            std::vector<data_t *> few(values.begin(), values.begin() + c.min - 1);
            EXPECT_EQ(check(c.name, few), ST_TOO_FEW) << c.name;
        }
    }
}

// Repeats the upper limit through a real node, where the arguments are a linked list that init has
// to count, rather than an array with a given size.
TEST_F(Sfn, HundredAndOneArgumentsAtTheNode) {
    std::vector<etree_t *> args;
    etree_t *first = nullptr, *last = nullptr;
    for (int i = 0; i < 101; ++i) {
        // Appends to the list: the first node becomes the head, and each later one hangs on the
        // next pointer of the node before it.
        etree_t *e = k_int(i);
        (last ? last->next : first) = e;
        last = e;
    }
    EXPECT_EQ(fn_list("greatest", first)->init(nullptr, nullptr), ST_TOO_MANY);
    // One fewer is accepted.
    first = first->next;
    // The same nodes serve again without the head, so this list holds the constants 1 to 100.
    et_sfn_todate_t *ok = fn_list("greatest", first);
    EXPECT_EQ(ok->init(nullptr, nullptr), ST_OK);
    ASSERT_NE(ok->value, nullptr);
    EXPECT_EQ(ok->value->type(), DT_INTEGER);
}

// Wrong kinds of argument are told apart from wrong contents. For odbcinfo a CHAR type name or a
// smallint number is ST_INCONSISTENT, while an unknown or null item name is ST_BAD_ARGS.
TEST_F(Sfn, TypeRules) {
    // Type names for convert are matched by exact case and need their closing parenthesis:
    // "Numeric(5)" and "varchar(5" are refused, while "numeric(12)" passes in the next test. For
    // concat, a single 901-long operand already exceeds the 900 limit.
    const struct {
        const char *name;
        std::vector<data_t *> args;
        status_t want;
    } cases[] = {
        {"year", {v_date(2020, 5, 6), v_text("ignored")}, ST_OK}, // a second value is accepted
        {"year", {v_text("2020")}, ST_INCONSISTENT},
        {"hour", {v_date(2020, 5, 6)}, ST_INCONSISTENT},
        {"lpad", {v_text("abc"), v_num("5.0", 5, 1)}, ST_INCONSISTENT}, // the length must be integer
        {"lpad", {v_text("abc"), v_small(5)}, ST_INCONSISTENT},
        {"odbcinfo", {v_text("char", DT_CHAR), v_int(0), v_text("d")}, ST_INCONSISTENT},
        {"odbcinfo", {v_text("char"), v_small(0), v_text("d")}, ST_INCONSISTENT},
        {"odbcinfo", {v_text("char"), v_int(0), v_text("width")}, ST_BAD_ARGS},
        {"odbcinfo", {v_text("char"), v_int(0), v_null(DT_VARCHAR)}, ST_BAD_ARGS},
        {"rtrim", {v_text("abc"), v_int(1)}, ST_INCONSISTENT},
        {"decode", {v_int(1), v_date(2020, 1, 1), v_text("a")}, ST_INCONSISTENT},
        {"convert", {v_text("char(10)"), v_null(DT_VARBINARY)}, ST_INCONSISTENT},
        {"convert", {v_text("Numeric(5)"), v_int(1)}, ST_INCONSISTENT},
        {"convert", {v_text("varchar(5"), v_int(1)}, ST_INCONSISTENT},
        {"convert", {v_text("bit"), v_int(1)}, ST_INCONSISTENT},
        {"convert", {v_text("blob"), v_int(1)}, ST_INCONSISTENT},
        {"concat", {v_text("a", DT_VARCHAR, 901), v_text("b")}, ST_ARRAY_SIZE},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check(c.name, c.args), c.want) << c.name;
}

TEST_F(Sfn, ResultTypesAndLengths) {
    // Expected lengths follow a rule per function. decode takes its longest result plus one: 4 and
    // 9 give 10. ifnull takes the longer operand as it is: 5 and 8 give 8. substr of a 9-long text
    // from position 3 gives 9 + 1 - 2 = 8, but an explicit count of 2 gives 2. convert falls back
    // to 30 when a char length is absent or not a number.
    const struct {
        const char *name;
        std::vector<data_t *> args;
        int type, len;
    } cases[] = {
        {"lpad", {v_text("abc", DT_CHAR), v_int(10)}, DT_CHAR, 10},
        {"lpad", {v_text("abc"), v_null(DT_INTEGER)}, DT_VARCHAR, 900}, // a column: unknown
        {"rpad", {v_text("abc"), v_int(2000)}, DT_VARCHAR, 900},
        {"rtrim", {v_text("abc", DT_CHAR, 12), v_text(" ")}, DT_VARCHAR, 13},
        {"decode", {v_int(1), v_int(1), v_text("a", DT_VARCHAR, 4), v_text("zz", DT_VARCHAR, 9)}, DT_VARCHAR, 10},
        {"ifnull", {v_text("a", DT_VARCHAR, 5), v_text("b", DT_VARCHAR, 8)}, DT_VARCHAR, 8},
        {"convert", {v_text("char(10)"), v_int(123)}, DT_CHAR, 10},
        {"convert", {v_text("char"), v_int(1)}, DT_CHAR, 30},
        {"convert", {v_text("char(abc)"), v_int(1)}, DT_CHAR, 30},
        {"convert", {v_text("numeric(12)"), v_int(1)}, DT_NUMERIC, 12},
        {"convert", {v_text("numeric(10,2)"), v_int(1)}, DT_NUMERIC, 10},
        {"convert", {v_text("rowid"), v_int(1)}, DT_ROWID, 18},
        {"convert", {v_text("smallint"), v_int(1)}, DT_SMALLINT, 6},
        {"convert", {v_text("date"), v_text("1999-01-02")}, DT_DATE, 75},
        {"convert", {v_text("date"), v_text("1999-01-02"), v_text("p")}, DT_DATE, 10},
        {"convert", {v_text("char(5000)"), v_int(1)}, DT_CHAR, 900}, // capped at 900
        {"odbcinfo", {v_text("char"), v_int(0), v_text("datatype")}, DT_SMALLINT, 2},
        {"odbcinfo", {v_text("char"), v_int(0), v_text("length")}, DT_INTEGER, 10},
        {"substr", {v_text("abcdef", DT_VARCHAR, 9), v_int(3)}, DT_VARCHAR, 8},
        {"substr", {v_text("abcdef", DT_CHAR, 9), v_int(3), v_int(2)}, DT_CHAR, 2},
        {"substr", {v_text("abcdef", DT_CHAR, 9), v_null(DT_INTEGER)}, DT_CHAR, 10},
        {"concat", {v_text("a", DT_VARCHAR, 400), v_text("b", DT_VARCHAR, 500)}, DT_VARCHAR, 900},
        {"abs", {v_small(-3)}, DT_INTEGER, 900},
    };
    for (const auto &c : cases) {
        int type = -1, len = -1;
        // ASSERT ends the test at the first refusal, since type and length mean nothing after an
        // error.
        ASSERT_EQ(check(c.name, c.args, &type, &len), ST_OK) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(len, c.len) << c.name;
    }
}

TEST_F(Sfn, Decode) {
    // After the first value come pairs of search and result, then an optional default. With 2, 1,
    // "a", 2, "b" the second pair matches and gives "b". A null does not match a null, so that row
    // falls to its default "d". A matching pair whose result is null gives NULL, not the default.
    // The last row checks that a result longer than the compared text is returned whole.
    const struct {
        et_sfn_todate_t *node;
        const char *want;
    } cases[] = {
        {fn("decode", {k_int(0), k_int(1), k_text("")}), "NULL"},
        {fn("decode", {k_int(2), k_int(1), k_text("a"), k_int(2), k_text("b")}), "b"},
        {fn("decode", {k_int(3), k_int(1), k_text("a"), k_text("z")}), "z"},
        {fn("decode", {k_null(), k_null(), k_text("n"), k_text("d")}), "d"},
        {fn("decode", {k_null(), k_int(1), k_text("a")}), "NULL"},
        {fn("decode", {k_int(1), k_int(1), k_null(DT_VARCHAR), k_text("d")}), "NULL"},
        {fn("decode", {k_text("double"), k_text("double"), k_text("double precision"), k_text("double")}),
         "double precision"},
    };
    for (const auto &c : cases) {
        std::string got;
        EXPECT_EQ(call(c.node, &got), ST_OK);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(Sfn, Rtrim) {
    // The second argument is a set of characters, not a suffix: "abcxyx" with "xy" loses x, y and
    // x in turn and leaves "abc". When nothing remains the result is NULL rather than an empty
    // text. A null set leaves the text unchanged, but a null text gives NULL.
    const struct {
        et_sfn_todate_t *node;
        const char *want;
    } cases[] = {
        {fn("rtrim", {k_text("abc  "), k_text(" ")}), "abc"},
        {fn("rtrim", {k_text("abc"), k_text(" ")}), "abc"},
        {fn("rtrim", {k_text("abcxyx"), k_text("xy")}), "abc"},
        {fn("rtrim", {k_text("xxx"), k_text("x")}), "NULL"},
        {fn("rtrim", {k_text(""), k_text("x")}), "NULL"},
        {fn("rtrim", {k_text("abc"), k_null(DT_VARCHAR)}), "abc"},
        {fn("rtrim", {k_null(DT_VARCHAR), k_text("x")}), "NULL"},
        {fn("rtrim", {k_text("ab c"), k_text("")}), "ab c"},
    };
    for (const auto &c : cases) {
        std::string got;
        EXPECT_EQ(call(c.node, &got), ST_OK);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(Sfn, Convert) {
    std::string got;
    et_sfn_todate_t *c10 = fn("convert", {k_text("char(10)"), k_int(123)});
    EXPECT_EQ(call(c10, &got), ST_OK);
    EXPECT_EQ(c10->value->type(), DT_CHAR);
    // Only the digits are compared, so the test does not depend on whether the CHAR(10) value is
    // padded with blanks.
    EXPECT_EQ(got.substr(0, 3), "123");

    et_sfn_todate_t *small = fn("convert", {k_text("smallint"), k_text("42")});
    EXPECT_EQ(call(small, &got), ST_OK);
    EXPECT_EQ(small->value->type(), DT_SMALLINT);
    EXPECT_EQ(got, "42");

    EXPECT_EQ(call(fn("convert", {k_text("integer"), k_null()}), &got), ST_OK);
    EXPECT_EQ(got, "NULL");
    // rowid and bigint are accepted as target names, yet an integer converted to them evaluates to
    // NULL with ST_OK. The text "x1" for an integer is different: it is an error, ST_NUM_STRING.
    EXPECT_EQ(call(fn("convert", {k_text("rowid"), k_int(5)}), &got), ST_OK);
    EXPECT_EQ(got, "NULL");
    EXPECT_EQ(call(fn("convert", {k_text("bigint"), k_int(5)}), &got), ST_OK);
    EXPECT_EQ(got, "NULL");
    EXPECT_EQ(call(fn("convert", {k_text("integer"), k_text("x1")})), ST_NUM_STRING);

    // The catalog query's smallint flag: decode inside convert.
    for (const char *flag : {"Y", "N", "?"}) {
        // call initialises and executes only the outer node, so convert has to carry both steps
        // down to the nested decode. The flag "?" matches neither pair and there is no default, so
        // decode yields NULL and convert passes it on.
        et_sfn_todate_t *node = fn("convert", {k_text("smallint"), fn("decode", {k_text(flag), k_text("Y"), k_int(1),
                                                                                 k_text("N"), k_int(0)})});
        EXPECT_EQ(call(node, &got), ST_OK);
        EXPECT_EQ(got, flag[0] == 'Y' ? "1" : flag[0] == 'N' ? "0" : "NULL");
    }
}

// A character length above 900 would overflow the conversion's 902-byte work buffer.
TEST_F(Sfn, ConvertCapsCharacterLengths) {
    // Exactly 900 characters, the longest text the cap still allows, so a cap even one too low
    // would lose the last character.
    std::string long_text(900, 'q');
    et_sfn_todate_t *node = fn("convert", {k_text("varchar(5000)"), k(v_text(long_text.c_str(), DT_VARCHAR, 900))});
    std::string got;
    EXPECT_EQ(call(node, &got), ST_OK);
    // The host size is the capped length plus one: 900 + 1, where the requested length would have
    // given 5001.
    EXPECT_EQ(node->value->data_max_hostsize(), 901);
    EXPECT_EQ(got, long_text);
}

TEST_F(Sfn, Odbcinfo) {
    // The number argument acts as the declared length or precision and only matters for some
    // types: varchar 30 has length 30 and numeric 10 has length 10 + 2 = 12, while money keeps
    // scale 2 whatever is passed. An item that does not apply to a type, such as the radix of a
    // date, is NULL with ST_OK. The datatype values agree with the ODBC type codes, such as 4 for
    // integer and -5 for bigint.
    const struct {
        const char *type;
        int number;
        const char *item;
        const char *want;
    } cases[] = {
        {"varchar", 30, "length", "30"},  {"integer", 0, "datatype", "4"},     {"numeric", 10, "length", "12"},
        {"money", 10, "scale", "2"},      {"date", 0, "radix", "NULL"},        {"timestamp", 0, "scale", "3"},
        {"bigint", 0, "datatype", "-5"},  {"binary", 8, "length", "8"},        {"bit", 0, "datatype", "-7"},
        {"int", 0, "precision", "10"},    {"character", 5, "precision", "5"},  {"decimal", 7, "scale", "7"},
        {"double", 0, "datatype", "8"},   {"lvarbinary", 0, "datatype", "-4"}, {"lvarchar", 0, "length", "900"},
        {"tinyint", 0, "precision", "3"}, {"time", 0, "precision", "8"},       {"varbinary", 4, "datatype", "-3"},
        {"real", 0, "scale", "NULL"},     {"smallint", 0, "radix", "10"},
    };
    for (const auto &c : cases) {
        std::string got;
        EXPECT_EQ(call(fn("odbcinfo", {k_text(c.type), k_int(c.number), k_text(c.item)}), &got), ST_OK)
            << c.type << " " << c.item;
        EXPECT_EQ(got, c.want) << c.type << " " << c.item;
    }
    // An unknown type name is an error, unlike an item that merely does not apply. The code must
    // also reach sqlcode, not just the return value.
    EXPECT_EQ(call(fn("odbcinfo", {k_text("xml"), k_int(0), k_text("datatype")})), ST_BAD_ARGS);
    EXPECT_EQ(ca_.sqlcode, ST_BAD_ARGS);
    EXPECT_EQ(call(fn("odbcinfo", {k_text("char"), k_int(0), k_text("width")})), ST_BAD_ARGS);
    EXPECT_EQ(call(fn("odbcinfo", {k_null(DT_VARCHAR), k_int(0), k_text("d")})), ST_BAD_ARGS);
    EXPECT_EQ(call(fn("odbcinfo", {k_text("char"), k_null(), k_text("d")})), ST_BAD_ARGS);
}

TEST_F(Sfn, EveryBodyEvaluates) {
    std::string got;
    EXPECT_EQ(call(fn("upper", {k_text("abc")}), &got), ST_OK);
    EXPECT_EQ(got, "ABC");
    EXPECT_EQ(call(fn("instr", {k_text("abc"), k_text("a"), k_int(0)})), ST_BAD_ARGS);
    EXPECT_EQ(ca_.sqlcode, ST_BAD_ARGS); // an evaluation error is the request's code
}

// A check routine reads the values of constants only (and of bound markers): a column's value
// object holds no row at preparation, and a number made for it is 0, not NULL.
TEST_F(Sfn, ChecksReadOnlyConstants) {
    // Builds a column reference and plants a value in it, so the node carries a readable, non-null
    // value without being a constant. A check routine that looked at the value alone would be
    // fooled.
    auto column = [](data_t *v) {
        et_fldref_t *f = fref({});
        f->value = v;
        return f;
    };
    // If the column's 0 were read as the pad length, the result length would be 0 instead of the
    // 900 used for an unknown one.
    et_sfn_todate_t *pad = fn("lpad", {k_text("abc"), column(v_int(0))});
    ASSERT_EQ(pad->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(pad->value->data_max_hostsize(), 901); // not known: 900
    // The check has to treat the column as unknown without marking its value object null, because
    // that object belongs to the argument node and is read again at execution.
    EXPECT_FALSE(pad->le()->next->value->is_null()); // the column's value is as it was
    // Reading the 3 would shorten the result to 6 + 1 - 2 = 5, a host size of 6. Leaving it unread
    // keeps the full 7, and the host size adds one more.
    et_sfn_todate_t *part = fn("substr", {k(v_text("abcdef", DT_CHAR, 6)), column(v_int(3))});
    ASSERT_EQ(part->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(part->value->data_max_hostsize(), 8); // the first's size, 7
    EXPECT_EQ(fn("convert", {column(v_text("integer")), k_int(1)})->init(nullptr, nullptr),
              ST_INCONSISTENT); // the type name must be a constant
    // A negative constant length is a negative result length, refused at preparation.
    EXPECT_EQ(fn("lpad", {k_text("abc"), k_int(-1)})->init(nullptr, nullptr), ST_INCONSISTENT);
}

TEST_F(Sfn, HeadingAndDescribeOfMarkers) {
    et_sfn_todate_t *node = fn("rtrim", {k_text("ab"), k_text("x")});
    char buf[64] = {};
    // describe runs on a node that has not been initialised, so the heading must come from the
    // argument nodes and not from the result value.
    EXPECT_EQ(node->describe(buf, sizeof buf, nullptr, nullptr), ST_OK);
    EXPECT_STREQ(buf, "rtrim(ab,x)");
    // Seven bytes hold "rtrim(" and its terminator exactly. The next piece does not fit, and the
    // shortened heading is still reported as ST_OK.
    char small[7] = {};
    EXPECT_EQ(node->describe(small, sizeof small, nullptr, nullptr), ST_OK);
    EXPECT_STREQ(small, "rtrim("); // pieces that do not fit are left out
    EXPECT_EQ(node->get_nullability(nullptr, nullptr), 2);
}

} // namespace
