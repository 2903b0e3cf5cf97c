// Aggregates driven as the projection drives them: reset, one execute per row, final.
#include "plan_build.h"

#include <cstring>

namespace {

// Builds aggregate nodes by hand, feeds them one row at a time and compares the result text, type,
// status codes and warning flags. Nearly all tests keep one order of calls: init once, aggr_reset
// for each group, execute for each row, then aggr_final, after which the node's value holds the
// result. A row is made by overwriting the value the argument node already holds, so the node tree
// stays the same from row to row. The helper over runs this for a single group and leaves the
// result type in type_, while warnings gather in ca_.
enum { MAX = 0, MIN = 1, COUNT = 2, SUM = 3, AVG = 4 };

class Aggregates : public xec_test {
  protected:
    // The result over the values (nullopt: NULL) of an argument of the type.
    std::string over(int fn, bool distinct, dtype_id type, std::vector<std::optional<const char *>> values) {
        // DT_NONE marks COUNT(*). It still gets an integer constant, because the row loop below
        // writes into arg even when the aggregate has no argument.
        data_t *first = type == DT_INTEGER || type == DT_NONE ? v_int(0)
                        : type == DT_SMALLINT                 ? v_small(0)
                                                              : v_null(type, 20);
        et_const_t *arg = k(first);
        et_fnop_t *f = agg(fn, fn == COUNT && type == DT_NONE ? nullptr : arg, distinct);
        EXPECT_EQ(f->init(nullptr, nullptr), ST_OK);
        f->aggr_reset(nullptr);
        // Each row replaces the value inside the same constant, so the aggregate has to read its
        // argument anew at every execute. The text length passed on includes the terminating zero.
        for (auto &v : values) {
            if (!v)
                arg->value->set_null();
            else
                EXPECT_EQ(arg->value->host_to_data(*v, HOST_TEXT, static_cast<int>(std::strlen(*v)) + 1), ST_OK);
            // Execute must report TV_TRUE for a NULL row too: leaving a value out is not a false
            // condition.
            int truth = -1;
            EXPECT_EQ(f->execute(nullptr, truth), ST_OK);
            EXPECT_EQ(truth, TV_TRUE);
        }
        EXPECT_EQ(f->aggr_final(nullptr), ST_OK);
        // A node without a value object is recorded as DT_NONE, so the type from an earlier call
        // cannot linger.
        type_ = f->value ? f->value->type() : DT_NONE;
        return text_of(f->value);
    }
    // Both flags are needed: sqlwarn[0] says that some warning is set, sqlwarn[2] that NULLs were
    // left out of an aggregate. over does not clear them, so a warning lasts into later calls of
    // the same test.
    bool warned() const { return ca_.sqlwarn[0] == 'W' && ca_.sqlwarn[2] == 'W'; }
    dtype_id type_ = DT_NONE;
};

} // namespace

TEST_F(Aggregates, ResultsOverGroups) {
    using v = std::vector<std::optional<const char *>>;
    // DISTINCT relies on equal values arriving next to each other, and a skipped NULL does not
    // part them: 1, 1, 2, NULL, 2 counts as 2. AVG divides by the values that are not NULL, so 1,
    // NULL, 2, 4 gives 7 / 3 = 2.333333. On a tie MAX and MIN keep the value that came first,
    // which is why "pear  " before "pear" comes back with its blanks.
    struct {
        int fn;
        bool distinct;
        dtype_id type;
        v values;
        const char *result;
    } cases[] = {
        {COUNT, false, DT_NONE, {}, "0"},
        {COUNT, false, DT_NONE, {"1", std::nullopt, "2"}, "3"}, // COUNT(*) counts NULL rows
        {COUNT, false, DT_INTEGER, {std::nullopt, std::nullopt}, "0"},
        {SUM, false, DT_INTEGER, {}, "NULL"},
        {SUM, false, DT_INTEGER, {std::nullopt}, "NULL"},
        {AVG, false, DT_INTEGER, {std::nullopt}, "NULL"},
        {SUM, false, DT_INTEGER, {"1", "2", "3"}, "6.000000"},
        {AVG, false, DT_INTEGER, {"1", "2"}, "1.500000"},
        {COUNT, true, DT_INTEGER, {"1", "1", "2", std::nullopt, "2"}, "2"},
        {SUM, true, DT_INTEGER, {"1", "1", "2", "2", "5"}, "8.000000"},
        {AVG, true, DT_INTEGER, {"2", "2", "4"}, "3.000000"},
        {COUNT, true, DT_INTEGER, {"1", "2", "1"}, "3"}, // only neighbours are compared
        {MAX, false, DT_INTEGER, {"3", std::nullopt, "5"}, "5"},
        {MAX, true, DT_INTEGER, {"3", "3", "1"}, "3"},
        {MIN, false, DT_INTEGER, {std::nullopt}, "NULL"},
        {MIN, false, DT_INTEGER, {"4", "-2", "9"}, "-2"},
        // integer sums past 32 bits, signs mixed, NULLs between
        {SUM, false, DT_INTEGER, {"2147483647", "2147483647", "2147483647"}, "6442450941.000000"},
        {SUM, false, DT_INTEGER, {"-2147483647", std::nullopt, "-2147483647", "5"}, "-4294967289.000000"},
        {SUM, false, DT_INTEGER, {"7", "-7"}, "0.000000"},
        {SUM, false, DT_INTEGER, {std::nullopt, "-3"}, "-3.000000"},
        {AVG, false, DT_INTEGER, {"2147483647", "2147483647", "1"}, "1431655765.000000"},
        {AVG, false, DT_INTEGER, {"1", std::nullopt, "2", "4"}, "2.333333"},
        {SUM, false, DT_SMALLINT, {"32767", "32767", "-1"}, "65533.000000"},
        {SUM, true, DT_INTEGER, {"2000000000", "2000000000", "2000000000", "-1"}, "1999999999.000000"},
        {MAX, false, DT_FLOAT, {"2.5", "-1", std::nullopt, "10.25", "3"}, "10.250000"},
        {MIN, false, DT_FLOAT, {std::nullopt, "2.5", "-1", "10.25"}, "-1.000000"},
        {MIN, false, DT_SMALLINT, {"7", "-32768", "3"}, "-32768"},
        {MAX, false, DT_SMALLINT, {"7", "-32768", "32767", "3"}, "32767"},
        {SUM, false, DT_FLOAT, {"1.5", std::nullopt, "2.25", "-1"}, "2.750000"},
        {AVG, false, DT_FLOAT, {"1", "2", std::nullopt, "4.5"}, "2.500000"},
        {SUM, false, DT_FLOAT, {"-6e36", "-3e36", "9e36"}, "0.000000"}, // within 1e37 at every step
        {MAX, false, DT_VARCHAR, {"pear", "apple", "quince"}, "quince"},
        {MIN, false, DT_VARCHAR, {"pear", "apple", std::nullopt}, "apple"},
        // texts past 16 characters against short ones; trailing blanks never matter
        {MAX, false, DT_VARCHAR, {"seventeen-chars-a", "b", "seventeen-chars-b", "apple"}, "seventeen-chars-b"},
        {MIN, false, DT_VARCHAR, {"seventeen-chars-b", "seventeen-chars-a", "t"}, "seventeen-chars-a"},
        {MAX, false, DT_VARCHAR, {"pear  ", "pear", "apple"}, "pear  "},
        {MIN, false, DT_VARCHAR, {"pear", "pear  ", std::nullopt}, "pear"},
    };
    for (auto &c : cases)
        EXPECT_EQ(over(c.fn, c.distinct, c.type, c.values), c.result) << c.fn << " " << c.distinct;
}

// One node over several groups, as GROUP BY drives it: nothing of a group reaches the next.
TEST_F(Aggregates, EachGroupStartsAfresh) {
    for (int fn : {SUM, AVG, COUNT}) {
        et_const_t *arg = k(v_int(0));
        et_fnop_t *f = agg(fn, arg);
        ASSERT_EQ(f->init(nullptr, nullptr), ST_OK);
        // The empty group follows one that has a value, so a sum left over from it would show as 5
        // instead of NULL. The first group's sum, 4000000000, is past 32 bits.
        const std::vector<std::vector<int>> groups = {{2000000000, 2000000000}, {5}, {}, {-1, -2}};
        // One line per function in the order SUM, AVG, COUNT, and one column per group. The enum
        // values do not follow this order, hence the mapping where the result is compared.
        const char *want[][4] = {{"4000000000.000000", "5.000000", "NULL", "-3.000000"},
                                 {"2000000000.000000", "5.000000", "NULL", "-1.500000"},
                                 {"2", "1", "0", "2"}};
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Only the reset separates the groups; init is not repeated.
            f->aggr_reset(nullptr);
            for (int n : groups[g]) {
                ASSERT_EQ(arg->value->host_to_data(&n, HOST_INTEGER, sizeof n), ST_OK);
                int truth = -1;
                ASSERT_EQ(f->execute(nullptr, truth), ST_OK);
            }
            ASSERT_EQ(f->aggr_final(nullptr), ST_OK);
            EXPECT_EQ(text_of(f->value), want[fn == SUM ? 0 : fn == AVG ? 1 : 2][g]) << fn << " group " << g;
        }
    }
}

// An aggregate of a reference to an output column below takes the value below at each row,
// NULLs left out with the warning; also when the reference's copy has another type than the
// value below.
TEST_F(Aggregates, OverAReferenceTakeTheValueBelowAtEachRow) {
    xec_ctx c;
    c.add_table("t");
    et_fldref_t *n = fref({"n", "integer", 10, 0, 1, 0, false});
    std::uint8_t bound = 0;
    ASSERT_EQ(n->set_params(0, &c.qe, nullptr, nullptr, bound), ST_OK);
    // The projection's output list has a single entry, the expression number of n. The aggregate's
    // argument pex(0) refers to that output column and not to n itself.
    auto *list = new (on_heap) sql_pelist(0);
    auto *item = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
    item->penum = c.add_expr(n);
    list->add(item);
    qtree_t *scan = new qt_tbl_t(tree_kids_t{}, qt_base_t{}, 0);
    auto *proj = new qt_project_t(tree_kids_t{scan, nullptr, 0}, qt_base_t{nullptr, list, nullptr},
                                  qt_project_attr_t{});
    // Marks a NULL row within a plain int list; no real row uses this value.
    constexpr int NO = INT32_MIN;
    // Five values remain without the NULLs: 4 - 1 + 9 + 4 + 2 = 18, and 18 / 5 = 3.6. The two 4s
    // are not neighbours, so DISTINCT keeps both and gives the same count and sum.
    const std::vector<int> rows = {4, NO, -1, 9, 4, NO, 2};
    const struct {
        int fn;
        bool distinct;
        const char *want;
    } cases[] = {
        {SUM, false, "18.000000"}, {AVG, false, "3.600000"}, {COUNT, false, "5"},      {MIN, false, "-1"},
        {MAX, false, "9"},         {COUNT, true, "5"},       {SUM, true, "18.000000"},
    };
    for (bool converted : {false, true})
        for (const auto &c0 : cases) {
            // The reference and the aggregate are made anew for each case, while n and the
            // projection are shared by all of them.
            et_pexpr_t *arg = pex(0);
            et_fnop_t *f = agg(c0.fn, arg, c0.distinct);
            ASSERT_EQ(f->init(&c.qe, proj), ST_OK);
            ASSERT_NE(arg->value, nullptr);
            if (converted) { // a copy of another type: the value below is converted into it
                // This has to come after init, which provides the copy being replaced. The old
                // value is released first because the pointer to it is then overwritten.
                xec_release_value(arg->value);
                arg->value = v_small(0);
            }
            f->aggr_reset(&c.qe);
            // Without clearing, the warning of an earlier case would satisfy the check at the end
            // of this one.
            ca_ = SQLCA{};
            // Rows are written to n, below the projection, and never to arg->value. A result can
            // only be right if execute fetches the value below each time.
            for (int row : rows) {
                if (row == NO)
                    n->value->set_null();
                else
                    ASSERT_EQ(n->value->host_to_data(&row, HOST_INTEGER, sizeof row), ST_OK);
                int truth = -1;
                ASSERT_EQ(f->execute(&c.qe, truth), ST_OK);
            }
            ASSERT_EQ(f->aggr_final(&c.qe), ST_OK);
            EXPECT_EQ(text_of(f->value), c0.want)
                << c0.fn << (c0.distinct ? " distinct" : "") << (converted ? ", converted" : "");
            EXPECT_TRUE(warned()) << c0.fn << (c0.distinct ? " distinct" : "") << (converted ? ", converted" : "");
        }
}

// The integers of a NUMERIC sum are held back in 64 bits; a value that the held sum cannot take
// folds the held sum in first and is then held alone, so the sum stays exact. The held sum is
// set near its limit by hand: reaching it by rows would take some four billion of them.
TEST_F(Aggregates, IntegerSumsPastSixtyFourBitsStayExact) {
    et_const_t *arg = k(v_int(1));
    et_fnop_t *f = agg(SUM, arg);
    ASSERT_EQ(f->init(nullptr, nullptr), ST_OK);
    f->aggr_reset(nullptr);
    int truth = -1;
    ASSERT_EQ(f->execute(nullptr, truth), ST_OK); // the group's first value
    // This is set after the first execute because the group's first value, 1, is counted apart
    // from isum, as the expected total shows. Adding INT32_MAX here would give INT64_MAX + 1, one
    // too many.
    f->attr.isum = INT64_MAX - INT32_MAX + 1;     // the next INT32_MAX does not fit
    const std::int32_t big = INT32_MAX;
    ASSERT_EQ(arg->value->host_to_data(&big, HOST_INTEGER, sizeof big), ST_OK);
    // The first of these rows forces the fold and is then held alone; the second is added to it in
    // the ordinary way.
    for (int row = 0; row < 2; ++row)
        ASSERT_EQ(f->execute(nullptr, truth), ST_OK);
    ASSERT_EQ(f->aggr_final(nullptr), ST_OK);
    char text[64] = {};
    ASSERT_EQ(f->value->get_char(text, sizeof text), ST_OK);
    EXPECT_STREQ(text, "9223372039002259456"); // 1 + (2^63 - 2^31 + 1) + 2 (2^31 - 1) = 2^63 + 2^31
}

// A FLOAT sum refuses the step that takes it past the magnitude 1e37, as the FLOAT arithmetic
// does: the row's execute fails and the sum is NULL.
TEST_F(Aggregates, FloatSumsStopAtTheMagnitudeLimit) {
    for (int fn : {SUM, AVG}) {
        et_const_t *arg = k(v_null(DT_FLOAT, 20));
        et_fnop_t *f = agg(fn, arg);
        ASSERT_EQ(f->init(nullptr, nullptr), ST_OK);
        f->aggr_reset(nullptr);
        // The running sum goes 6e36, 9e36, 1.1e37, so only the third row is refused. AVG fails
        // there too, although the average of about 3.7e36 would be within the limit: the check is
        // on the sum.
        const double rows[] = {6e36, 3e36, 2e36};
        const status_t want[] = {ST_OK, ST_OK, ST_OVERFLOW};
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(arg->value->host_to_data(&rows[i], HOST_FLOAT, sizeof rows[i]), ST_OK);
            int truth = -1;
            EXPECT_EQ(f->execute(nullptr, truth), want[i]) << fn << " row " << i;
        }
        // The failure was already reported by execute, so the final step still succeeds and only
        // leaves NULL behind.
        EXPECT_EQ(f->aggr_final(nullptr), ST_OK);
        EXPECT_EQ(text_of(f->value), "NULL") << fn;
    }
}

TEST_F(Aggregates, NullsLeftOutRaiseTheWarning) {
    // The group without NULLs has to come first, since the warning flags are not cleared between
    // the two calls. The second group shows that COUNT warns as well, though its result is 0 and
    // not NULL.
    over(SUM, false, DT_INTEGER, {"1", "2"});
    EXPECT_FALSE(warned());
    over(COUNT, false, DT_INTEGER, {std::nullopt});
    EXPECT_TRUE(warned());
}

TEST_F(Aggregates, SumTypesFollowTheArgument) {
    struct {
        dtype_id arg;
        dtype_id sum;
    } cases[] = {
        {DT_SMALLINT, DT_NUMERIC}, {DT_INTEGER, DT_NUMERIC}, {DT_TINYINT, DT_NUMERIC}, {DT_REAL, DT_FLOAT},
        {DT_FLOAT, DT_FLOAT},      {DT_MONEY, DT_MONEY},     {DT_NUMERIC, DT_NUMERIC},
    };
    for (auto &c : cases) {
        for (int fn : {SUM, AVG}) {
            std::string r = over(fn, false, c.arg, {"2", "4"});
            EXPECT_EQ(type_, c.sum) << c.arg << " " << fn;
            // Only the first digit is compared because the number of decimals depends on the
            // result type: 2 + 4 gives 6, and the average is 3.
            EXPECT_EQ(r.substr(0, 1), fn == SUM ? "6" : "3") << c.arg << " " << r;
        }
    }
}

TEST_F(Aggregates, SumOfADateIsRefused) {
    for (int fn : {SUM, AVG}) {
        et_fnop_t *f = agg(fn, k(v_date(2024, 1, 2)));
        // The refusal comes from init, before any row, and is reported both as the return status
        // and in sqlcode.
        EXPECT_EQ(f->init(nullptr, nullptr), ST_INCONSISTENT);
        EXPECT_EQ(ca_.sqlcode, ST_INCONSISTENT);
    }
}

TEST_F(Aggregates, HeadingsAndNullability) {
    col_def_t d;
    d.name = "qty";
    et_fldref_t *qty = fref(d);
    // d is changed only once qty has been made from it; the cases expect qty to keep its own name
    // and to stay nullable.
    d.notnull = true;
    d.name = "id";
    et_fldref_t *id = fref(d);
    // COUNT is never NULL whatever its argument, MAX follows the column's NOT NULL, and SUM and
    // AVG over nullable arguments can be NULL.
    struct {
        et_fnop_t *f;
        const char *heading;
        int nullable;
    } cases[] = {
        {agg(COUNT, nullptr), "count(*)", 0},
        {agg(SUM, qty), "sum(qty)", 1},
        {agg(MAX, id), "max(id)", 0},
        {agg(COUNT, fref(col_def_t{}), true), "count(c)", 0},
        {agg(AVG, ar(0, fref(col_def_t{}), k_int(1))), "avg(c+1)", 1},
    };
    for (auto &c : cases) {
        char buf[40] = {};
        EXPECT_EQ(c.f->describe(buf, sizeof buf, nullptr, nullptr), ST_OK);
        EXPECT_STREQ(buf, c.heading);
        EXPECT_EQ(c.f->get_nullability(nullptr, nullptr), c.nullable) << c.heading;
    }
    // Six bytes would hold "sum(q" and the terminator, yet no part of the argument's name is
    // written.
    char small[6] = {};
    agg(SUM, qty)->describe(small, sizeof small, nullptr, nullptr);
    EXPECT_STREQ(small, "sum("); // the argument does not fit: the heading ends there
}

TEST_F(Aggregates, TheDistinctArgumentIsFound) {
    et_const_t *x = k_int(1);
    etree_t *place = nullptr;
    agg(SUM, x, true)->get_distexpr(place);
    EXPECT_EQ(place, x);
    // Cleared again so that the answer of the DISTINCT case cannot pass for this one; without
    // DISTINCT the place is left null.
    place = nullptr;
    agg(SUM, k_int(1))->get_distexpr(place);
    EXPECT_EQ(place, nullptr);
}

TEST_F(Aggregates, ClearingParametersDropsTheValuesToBeMadeAgain) {
    et_param_t *p = par(0);
    et_fnop_t *f = agg(SUM, p);
    EXPECT_EQ(f->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(f->value, nullptr); // the parameter's type is not known yet
    SQLDA *in = sqlda_alloc(1, 0);
    std::int32_t n = 5;
    in->n_used = 1;
    in->type[0] = HOST_INTEGER;
    in->len[0] = 4;
    // The descriptor holds only a pointer to n, so n has to live until set_params has read it.
    // HOST_INTEGER is what settles the parameter's type, and with it the NUMERIC sum.
    in->data[0] = &n;
    std::uint8_t bound = 0;
    ASSERT_EQ(f->set_params(0, nullptr, nullptr, in, bound), ST_OK);
    ASSERT_NE(f->value, nullptr);
    EXPECT_EQ(f->value->type(), DT_NUMERIC);
    EXPECT_TRUE(f->clr_params(0, nullptr, nullptr));
    EXPECT_EQ(f->value, nullptr);
    // The running sum must go along with the result, as the next binding may bring another type.
    EXPECT_EQ(f->attr.sum, nullptr);
    sqlda_free(in);
}
