// Three-valued logic: the AND and OR tables and the comparison nodes.
#include "xec_build.h"

#include "engine/runtime/packdec.h"
#include "engine/runtime/sqlda.h"

#include <cmath>
#include <vector>

namespace {

enum { EQ, NE, LT, GT, LE, GE, IN, NOTIN, LIKE, NOTLIKE, BETWEEN, NOTBETWEEN };
constexpr int F = TV_FALSE, T = TV_TRUE, U = TV_UNKNOWN, O = TV_OJ;

TEST(Truth, AndOrTables) {
    const int and_rows[4][4] = {{F, F, F, F}, {F, T, U, O}, {F, U, U, U}, {F, O, U, O}};
    const int or_rows[4][4] = {{F, T, U, O}, {T, T, T, T}, {U, T, U, O}, {O, T, O, O}};
    for (int l = 0; l < 4; ++l)
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(tv_and(l, r), and_rows[l][r]) << l << " AND " << r;
            EXPECT_EQ(tv_or(l, r), or_rows[l][r]) << l << " OR " << r;
        }
    EXPECT_EQ(tv_and(7, T), U); // outside the four values: unknown
}

class Relop : public xec_test {};

TEST_F(Relop, ComparisonsAndNullTests) {
    const struct {
        etree_t *pred;
        int want;
    } cases[] = {
        {rel(EQ, k_int(1), k_int(1)), T},        {rel(NE, k_int(1), k_int(1)), F},
        {rel(LT, k_int(1), k_int(2)), T},        {rel(GT, k_int(1), k_int(2)), F},
        {rel(LE, k_int(2), k_int(2)), T},        {rel(GE, k_int(1), k_int(2)), F},
        {rel(EQ, k_null(), k_null()), U},       // NULL = NULL without the NULL flag
        {rel(EQ, k_null(), k_null(), true), T}, // x IS NULL on NULL
        {rel(EQ, k_int(3), k_null(), true), F}, // x IS NULL on 3
        {rel(NE, k_null(), k_null(), true), F}, // x IS NOT NULL on NULL
        {rel(NE, k_int(3), k_null(), true), T}, // x IS NOT NULL on 3
        {rel(LT, k_int(3), k_null()), U},        {rel(EQ, k_text("ab"), k_text("ab")), T},
        {rel(LT, k_text("ab"), k_text("b")), T},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truth(c.pred), c.want);
}

TEST_F(Relop, InLists) {
    const struct {
        etree_t *pred;
        int want;
    } cases[] = {
        {rel(IN, k_int(1), chain({k_int(1), k_null()})), T},
        {rel(NOTIN, k_int(1), chain({k_int(2), k_int(3)})), T},
        {rel(NOTIN, k_int(1), chain({k_int(2), k_null()})), U},
        {rel(IN, k_int(4), chain({k_int(2), k_int(3)})), F},
        {rel(IN, k_null(), chain({k_int(2)})), U},
        // A NULL element does not end the search: SQL's answer is true.
        {rel(IN, k_int(1), chain({k_int(2), k_null(), k_int(1)})), T},
        {rel(IN, k_int(1), chain({k_null(), k_int(1)})), T},
        {rel(NOTIN, k_int(1), chain({k_null(), k_int(1)})), F},
        {rel(IN, k_int(1), chain({k_null(), k_int(2)})), U},
    };
    for (const auto &c : cases)
        EXPECT_EQ(truth(c.pred), c.want);
}

TEST_F(Relop, BetweenAndLike) {
    const struct {
        etree_t *pred;
        int want;
    } cases[] = {
        {rel(BETWEEN, k_int(5), chain({k_int(6), k_null()})), F},
        {rel(BETWEEN, k_int(5), chain({k_int(4), k_null()})), U},
        {rel(BETWEEN, k_int(5), chain({k_int(4), k_int(5)})), T},
        {rel(NOTBETWEEN, k_int(5), chain({k_int(6), k_int(7)})), T},
        {rel(BETWEEN, k_int(5), chain({k_null(), k_int(4)})), F}, // NULL lower, 5 > 4
        {rel(BETWEEN, k_int(3), chain({k_null(), k_int(4)})), U},
        {rel(NOTBETWEEN, k_int(5), chain({k_null(), k_int(4)})), T},
        {rel(BETWEEN, k_null(), chain({k_int(1), k_int(9)})), U}, // a NULL tested value
        {rel(NOTBETWEEN, k_null(), chain({k_int(1), k_int(9)})), U},
        {rel(BETWEEN, k_int(5), chain({k_int(4), k_null()}), true), F}, // NULLs as values: 5 > NULL
        {rel(BETWEEN, k_null(), chain({k_null(), k_int(4)}), true), T},
        {rel(BETWEEN, k(v_small(5)), chain({k_int(4), k(v_num("5.5", 2, 1))})), T}, // mixed types
        {rel(BETWEEN, k(v_small(5)), chain({k(v_num("5.01", 3, 2)), k_int(9)})), F},
        {rel(LIKE, k_text("abc"), k_text("a%")), T},
        {rel(LIKE, k_text("abc"), k_text("A%")), F}, // case-sensitive
        {rel(NOTLIKE, k_text("abc"), k_text("_b_")), F},
        {rel(LIKE, k_text("abc"), chain({k_text("a%"), k_null(DT_VARCHAR)})), U}, // ESCAPE NULL
        {rel(NOTLIKE, k_text("abc"), chain({k_text("a%"), k_null(DT_VARCHAR)})), U},
        {rel(LIKE, k_text("a%c"), chain({k_text("a!%c"), k_text("!")})), T},
        {rel(LIKE, k_text("abc"), chain({k_text("a!%c"), k_text("!")})), F},
        {rel(LIKE, k_null(DT_VARCHAR), k_text("%")), U},
        {rel(LIKE, k_text("abc  "), k_text("abc")), T}, // trailing blanks of the text ignored
    };
    for (const auto &c : cases)
        EXPECT_EQ(truth(c.pred), c.want);
}

// The upper bound of BETWEEN is not evaluated when the lower test fails; IN elements after a
// match are not evaluated. A failing element shows whether it was reached.
TEST_F(Relop, LazyOperands) {
    auto failing = [] { return ar(AR_DIV, k_int(1), k_int(0)); };
    auto prepared = [](etree_t *e) {
        EXPECT_EQ(e->init(nullptr, nullptr), ST_OK);
        return e;
    };
    EXPECT_EQ(truth(prepared(rel(BETWEEN, k_int(5), chain({k_int(6), failing()})))), F);
    EXPECT_EQ(truth(prepared(rel(BETWEEN, k_int(5), chain({k_int(4), failing()})))), ST_DIVZERO);
    EXPECT_EQ(truth(prepared(rel(IN, k_int(1), chain({k_int(1), failing()})))), T);
    EXPECT_EQ(truth(prepared(rel(IN, k_int(1), chain({k_int(2), failing()})))), ST_DIVZERO);
    EXPECT_EQ(ca_.sqlcode, ST_DIVZERO);
}

TEST_F(Relop, OuterJoinPredicateAndRowValues) {
    EXPECT_EQ(truth(rel(EQ, k_int(1), k_int(2), false, true)), O);
    EXPECT_EQ(truth(rel(EQ, k_int(1), k_null(), false, true)), O);
    EXPECT_EQ(truth(rel(EQ, k_int(1), k_int(1), false, true)), T);
    EXPECT_EQ(truth(rel(BETWEEN, k_int(5), chain({k_int(6), k_int(9)}), false, true)), O);
    EXPECT_EQ(truth(rel(BETWEEN, k_int(5), chain({k_int(1), k_null()}), false, true)), O);
    EXPECT_EQ(truth(rel(BETWEEN, k_int(5), chain({k_int(1), k_int(9)}), false, true)), T);
    EXPECT_EQ(truth(rel(NOTBETWEEN, k_int(5), chain({k_int(1), k_int(9)}), false, true)), O);
    EXPECT_EQ(truth(rel(LT, k_text("b"), k_text("ab"), false, true)), O);
    EXPECT_EQ(truth(rel(LT, k_text("ab"), k_text("b"), false, true)), T);
    EXPECT_EQ(truth(rel(LIKE, k_text("abc"), k_text("b%"), false, true)), O);
    EXPECT_EQ(truth(rel(NOTLIKE, k_text("abc"), k_text("b%"), false, true)), T);
    // (1, 2) = (1, 2), (1, 2) = (1, 3), (1, NULL) = (1, 2)
    EXPECT_EQ(truth(rel(EQ, chain({k_int(1), k_int(2)}), chain({k_int(1), k_int(2)}))), T);
    EXPECT_EQ(truth(rel(EQ, chain({k_int(1), k_int(2)}), chain({k_int(1), k_int(3)}))), F);
    EXPECT_EQ(truth(rel(EQ, chain({k_int(1), k_null()}), chain({k_int(1), k_int(2)}))), U);
}

// A counter of executions in front of a constant value.
class counted_t : public et_const_t {
  public:
    counted_t(int t) : et_const_t(tree_kids_t{}, et_value_t{v_int(0), 0}, et_const_rec_t{}), t_(t) {}
    status_t execute(qexpinfo_t *, int &truth) override {
        ++runs;
        truth = t_;
        return ST_OK;
    }
    int runs = 0;

  private:
    int t_;
};

// A right operand that is not a predicate over values read as they are runs whatever the left
// one answered.
TEST_F(Relop, LogicalNodesEvaluateBothOperands) {
    auto *l = new counted_t(F), *r = new counted_t(T);
    EXPECT_EQ(truth(and_(l, r)), F);
    EXPECT_EQ(l->runs, 1);
    EXPECT_EQ(r->runs, 1); // no short-circuit
    EXPECT_EQ(truth(and_(new counted_t(O), new counted_t(U))), U);
    EXPECT_EQ(truth(or_(new counted_t(O), new counted_t(T))), T);
    EXPECT_EQ(truth(and_(new counted_t(T), new counted_t(O))), O);

    // A failing left operand ends the evaluation before the right one.
    auto *after = new counted_t(T);
    etree_t *bad = rel(EQ, ar(AR_DIV, k_int(1), k_int(0)), k_int(1));
    ASSERT_EQ(bad->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(truth(and_(bad, after)), ST_DIVZERO);
    EXPECT_EQ(after->runs, 0);
}

// AND and OR over comparisons of constants, which they may leave out once the left operand
// decides: every pair of the four truth values gives the tables' answer, also nested. A right
// operand that can fail (arithmetic, a LIKE escape) still runs when the left one decides.
TEST_F(Relop, LogicalNodesOverComparisonsOfConstants) {
    auto pred = [](int t) -> etree_t * {
        switch (t) {
        case F: return rel(LT, k_int(2), k_int(1));
        case T: return rel(BETWEEN, k_int(2), chain({k_int(1), k_int(3)}));
        case U: return rel(EQ, k_int(1), k_null());
        default: return rel(EQ, k_int(1), k_int(2), false, true); // an outer-join predicate: O
        }
    };
    for (int l : {F, T, U, O})
        for (int r : {F, T, U, O}) {
            EXPECT_EQ(truth(and_(pred(l), pred(r))), tv_and(l, r)) << l << " AND " << r;
            EXPECT_EQ(truth(or_(pred(l), pred(r))), tv_or(l, r)) << l << " OR " << r;
            for (int x : {F, T, U}) {
                EXPECT_EQ(truth(and_(pred(l), or_(pred(r), pred(x)))), tv_and(l, tv_or(r, x)));
                EXPECT_EQ(truth(or_(pred(l), and_(pred(r), pred(x)))), tv_or(l, tv_and(r, x)));
            }
        }
    EXPECT_EQ(truth(and_(pred(F), rel(IN, k_int(1), chain({k_int(2), k_null()})))), F);
    EXPECT_EQ(truth(or_(pred(T), rel(NOTLIKE, k_text("ab"), k_text("a%")))), T);

    auto divides_by_zero = [] {
        etree_t *e = rel(EQ, ar(AR_DIV, k_int(1), k_int(0)), k_int(1));
        EXPECT_EQ(e->init(nullptr, nullptr), ST_OK);
        return e;
    };
    EXPECT_EQ(truth(and_(pred(F), divides_by_zero())), ST_DIVZERO);
    EXPECT_EQ(truth(or_(pred(T), divides_by_zero())), ST_DIVZERO);
    EXPECT_EQ(truth(and_(pred(F), and_(pred(T), divides_by_zero()))), ST_DIVZERO);
    const int refused = truth(rel(LIKE, k_text("ab"), chain({k_text("a%"), k_text("!!")})));
    ASSERT_NE(refused, F);
    ASSERT_NE(refused, T);
    EXPECT_EQ(truth(and_(pred(F), rel(LIKE, k_text("ab"), chain({k_text("a%"), k_text("!!")})))), refused);
}

TEST_F(Relop, SetParamsChecksThatTheTypesMeet) {
    SQLDA *in = sqlda_alloc(2, 0);
    char text[] = "abc";
    std::int32_t n = 5;
    in->type[0] = HOST_TEXT, in->len[0] = sizeof text, in->data[0] = text;
    in->type[1] = HOST_INTEGER, in->len[1] = sizeof n, in->data[1] = &n;

    std::uint8_t bound = 0;
    etree_t *ok = rel(EQ, par(1), k_int(5));
    EXPECT_EQ(ok->set_params(0, nullptr, nullptr, in, bound), ST_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(truth(ok), T);

    etree_t *bad = rel(EQ, par(1), k(v_date(2000, 1, 1))); // an integer never meets a date
    EXPECT_EQ(bad->set_params(0, nullptr, nullptr, in, bound), ST_INCONSISTENT);
    EXPECT_EQ(ca_.sqlcode, ST_INCONSISTENT);

    etree_t *listed = rel(IN, k_int(5), chain({k_int(1), par(1)}));
    EXPECT_EQ(listed->set_params(0, nullptr, nullptr, in, bound), ST_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(truth(listed), T);

    etree_t *constant = rel(EQ, k_int(1), k_int(1)); // nothing bound: no check
    EXPECT_EQ(constant->set_params(0, nullptr, nullptr, in, bound), ST_OK);
    EXPECT_EQ(bound, 0);
    sqlda_free(in);
}

// A FLOAT operand against a NUMERIC one, row after row, with the NUMERIC a constant or a marker
// bound anew between executions: each answer follows the values of that moment.
TEST_F(Relop, FloatAgainstNumericFollowsEveryBinding) {
    SQLDA *in = sqlda_alloc(1, 0);
    ASSERT_NE(in, nullptr);
    packdec_t bound_value{};
    std::int16_t ind = 0;
    in->type[0] = HOST_NUMERIC, in->len[0] = sizeof bound_value, in->data[0] = &bound_value, in->ind[0] = &ind;
    data_t *column = v_null(DT_FLOAT, 8);
    etree_t *marker = rel(GT, k(column), par(0));
    etree_t *constant = rel(GT, k(column), k(v_num("98.5", 10, 1)));
    const struct {
        const char *bind; // null: the marker is bound to NULL; "": no new binding
        double value;     // the column's value of this row
        int marker_want;
        int constant_want;
    } steps[] = {
        {"98.5", 98.55, T, T}, {"", 98.4, F, F},        {"", 98.5, F, F},   {"98.6", 98.55, F, T},
        {"", 98.7, T, T},      {nullptr, 99, U, T},     {"50", 98.4, T, F}, {"-1e3", -999.5, T, F},
        {"98.5", 98.5, F, F},  {"", 98.50000001, T, T},
    };
    for (const auto &s : steps) {
        if (!s.bind || *s.bind) {
            ind = s.bind ? 0 : -1;
            if (s.bind) {
                ASSERT_EQ(v_num(s.bind, 10, 2)->get_numeric(&bound_value, sizeof bound_value), ST_OK);
            }
            std::uint8_t bound = 0;
            ASSERT_EQ(marker->set_params(0, nullptr, nullptr, in, bound), ST_OK);
        }
        ASSERT_EQ(column->host_to_data(&s.value, HOST_FLOAT, sizeof s.value), ST_OK);
        EXPECT_EQ(truth(marker), s.marker_want) << s.value << " against " << (s.bind ? s.bind : "NULL");
        EXPECT_EQ(truth(constant), s.constant_want) << s.value;
    }
    sqlda_free(in);
}

// A FLOAT operand against a constant of each type, row after row: the answer of each
// comparison is the comparison dispatcher's over the values of that row (the node keeps a
// numeric constant read as a double; the other types are compared as before).
TEST_F(Relop, FloatAgainstConstantsOfEveryType) {
    data_t *column = v_null(DT_FLOAT, 8);
    std::vector<data_t *> constants = {
        v_text("98", DT_TINYINT), v_text("98", DT_SMALLINT),  v_int(98),
        v_text("98.5", DT_REAL),  v_text("98.5", DT_FLOAT),   v_num("98.5", 10, 1),
        v_num("-98.25", 10, 2),   v_text("98.5", DT_MONEY),   v_text("98", DT_BIGINT),
        v_text("98.5"),           v_text("98.5", DT_CHAR, 4), v_text("abc"),
        v_null(DT_NUMERIC),
    };
    const double rows[] = {98.4, 98.5, 98.6, 98, -98.25, -1e30, 1e30, std::nan("")};
    for (data_t *c : constants) {
        std::vector<etree_t *> preds;
        for (int op = EQ; op <= GE; ++op)
            preds.push_back(rel(op, k(column), k(c)));
        for (int pass = 0; pass < 2; ++pass) // the second pass meets what the first one kept
            for (double x : rows) {
                ASSERT_EQ(column->host_to_data(&x, HOST_FLOAT, sizeof x), ST_OK);
                for (int op = EQ; op <= GE; ++op) {
                    const int order = column->compare(*c);
                    const bool answers[] = {order == 0, order != 0, order<0, order> 0, order <= 0, order >= 0};
                    const int want = c->is_null() ? U : answers[op] ? T : F;
                    EXPECT_EQ(truth(preds[op]), want) << x << " op " << op << " type " << c->type();
                }
            }
        column->set_null();
        for (etree_t *p : preds)
            EXPECT_EQ(truth(p), U);
    }
}

// Comparisons of one pair, and BETWEEN over one value, whose operands are read as they are: row
// after row (NULLs among them), each answer is the comparison dispatcher's over the values of
// that row, for the integer, FLOAT and text types against comparands of their own type and of
// others (which the node orders the general way).
TEST_F(Relop, ComparisonsReadInPlaceFollowEveryRow) {
    struct column_t {
        data_t *column;
        std::vector<data_t *> rows;
        std::vector<data_t *> comparands;
    };
    const column_t columns[] = {
        {v_null(DT_INTEGER),
         {v_int(-3), v_int(7), v_null(DT_INTEGER), v_int(2147483647), v_int(6)},
         {v_int(7), v_small(-3), v_text("7", DT_TINYINT), v_num("6.5", 3, 1), v_text("7", DT_FLOAT)}},
        {v_null(DT_SMALLINT),
         {v_small(5), v_small(-40), v_null(DT_SMALLINT), v_small(6)},
         {v_small(5), v_int(-40), v_num("5.01", 3, 2), v_int(6)}},
        {v_null(DT_VARCHAR, 30),
         {v_text("c3"), v_text("c3  "), v_text("c30"), v_text(""), v_null(DT_VARCHAR, 30), v_text("d"),
          v_text("c3                      "), v_text("c3-and-a-longer-text-9"), v_text("c4 "), v_text(" c3"),
          v_text("c"), v_text("c ")},
         {v_text("c3"), v_text("c3", DT_CHAR, 4), v_text("c"), v_text("c4"), v_text("c3 "), v_text("")}},
        {v_null(DT_CHAR, 5),
         {v_text("c3", DT_CHAR, 5), v_text("c30", DT_CHAR, 5), v_null(DT_CHAR, 5), v_text("", DT_CHAR, 5)},
         {v_text("c3"), v_text("c3", DT_CHAR, 4), v_text("c3   x"), v_text("")}},
        {v_null(DT_FLOAT, 8),
         {v_text("98.5", DT_FLOAT), v_text("-1e30", DT_FLOAT), v_null(DT_FLOAT, 8), v_text("99", DT_FLOAT)},
         {v_text("98.5", DT_FLOAT), v_int(98), v_num("98.5", 10, 1), v_text("99", DT_FLOAT)}},
    };
    for (const column_t &c : columns) {
        const int n = static_cast<int>(c.comparands.size());
        for (int i = 0; i < n; ++i) {
            data_t *lower = c.comparands[i], *upper = c.comparands[(i + 1) % n];
            std::vector<etree_t *> preds;
            for (int op = EQ; op <= GE; ++op)
                preds.push_back(rel(op, k(c.column), k(lower)));
            preds.push_back(rel(BETWEEN, k(c.column), chain({k(lower), k(upper)})));
            preds.push_back(rel(NOTBETWEEN, k(c.column), chain({k(lower), k(upper)})));
            for (int pass = 0; pass < 2; ++pass) // the first row judges each node; all rows follow
                for (data_t *row : c.rows) {
                    ASSERT_EQ(c.column->data_assign(*row), ST_OK);
                    const int order = c.column->compare(*lower), high = c.column->compare(*upper);
                    const bool answers[] = {order == 0, order != 0, order<0, order> 0,
                                            order <= 0, order >= 0, order >= 0 && high <= 0};
                    for (int op = EQ; op <= GE + 2; ++op) {
                        const bool yes = op == GE + 2 ? !answers[GE + 1] : answers[op];
                        const int want = row->is_null() ? U : yes ? T : F;
                        EXPECT_EQ(truth(preds[op]), want)
                            << text_of(row) << " op " << op << " " << text_of(lower) << " type " << lower->type();
                    }
                }
        }
    }
}

// A reference to a column below is read where its referenced value is: row after row, also
// when the column below remakes that value (of the same type or of another, which the reference
// then copies into its own type), each answer is the comparison dispatcher's over the row's
// value, for the six comparisons and BETWEEN.
TEST_F(Relop, ComparisonsReadInPlaceFollowTheReferencedValue) {
    et_pexpr_t *column = pex(0);
    column->value = v_null(DT_INTEGER);
    data_t *lower = v_int(5), *upper = v_int(9);
    std::vector<etree_t *> preds;
    for (int op = EQ; op <= GE; ++op)
        preds.push_back(rel(op, column, k(lower)));
    preds.push_back(rel(BETWEEN, column, chain({k(lower), k(upper)})));
    data_t *const rows[] = {v_int(5),  v_int(4),    v_small(5), v_small(9),          v_null(DT_INTEGER),
                            v_int(10), v_text("7"), v_int(9),   v_null(DT_SMALLINT), v_int(6)};
    for (data_t *row : rows) {
        column->refval = row;
        int order = 0, high = 0;
        if (!row->is_null()) {
            ASSERT_EQ(column->value->data_assign(*row), ST_OK);
            order = column->value->compare(*lower), high = column->value->compare(*upper);
        }
        const bool answers[] = {order == 0, order != 0, order<0, order> 0,
                                order <= 0, order >= 0, order >= 0 && high <= 0};
        for (std::size_t op = 0; op < preds.size(); ++op)
            EXPECT_EQ(truth(preds[op]), row->is_null() ? U
                                        : answers[op]  ? T
                                                       : F)
                << text_of(row) << " type " << row->type() << " op " << op;
        column->value->set_null();
    }
}

// LIKE and NOT LIKE without ESCAPE over texts read as they are: row after row (NULLs among
// them), each answer is the value's own match over that row, for the common patterns and others,
// VARCHAR and CHAR values and patterns.
TEST_F(Relop, LikeReadInPlaceFollowsEveryRow) {
    const struct {
        data_t *column;
        std::vector<data_t *> rows;
    } columns[] = {
        {v_null(DT_VARCHAR, 30),
         {v_text("P00077"), v_text("P7007"), v_null(DT_VARCHAR, 30), v_text(""), v_text("77"), v_text("7"),
          v_text("c3  "), v_text("x77x77"), v_text("P1234567890123456789012345678")}},
        {v_null(DT_CHAR, 8), {v_text("c3", DT_CHAR, 8), v_text("a77", DT_CHAR, 8), v_null(DT_CHAR, 8)}},
    };
    data_t *const patterns[] = {
        v_text("%77%"),    v_text("77%"), v_text("%7"),   v_text("_7%"),  v_text("%"),
        v_text(""),        v_text("c3"),  v_text("%c3%"), v_text("P%8_"), v_text("%77%", DT_CHAR, 4),
        v_null(DT_VARCHAR)};
    for (const auto &c : columns)
        for (data_t *pattern : patterns) {
            etree_t *like = rel(LIKE, k(c.column), k(pattern)), *unlike = rel(NOTLIKE, k(c.column), k(pattern));
            for (int pass = 0; pass < 2; ++pass) // the first row judges each node; all rows follow
                for (data_t *row : c.rows) {
                    ASSERT_EQ(c.column->data_assign(*row), ST_OK);
                    const bool unknown = row->is_null() || pattern->is_null();
                    const bool yes = !unknown && c.column->match(*pattern, nullptr) == 0;
                    EXPECT_EQ(truth(like), unknown ? U : yes ? T : F) << text_of(row) << " LIKE " << text_of(pattern);
                    EXPECT_EQ(truth(unlike), unknown ? U
                                             : yes   ? F
                                                     : T)
                        << text_of(row) << " NOT LIKE " << text_of(pattern);
                }
        }
}

TEST_F(Relop, EarlyTermination) {
    auto term = [](etree_t *e, std::uint8_t dir) {
        std::uint8_t t = 9;
        EXPECT_EQ(e->chk_terminate(nullptr, nullptr, 2, dir, t), ST_OK);
        return t;
    };
    EXPECT_EQ(term(rel(LT, pex(2), k_int(10)), 0), 1); // x < 10 ascending
    EXPECT_EQ(term(rel(GT, k_int(10), pex(2)), 0), 1); // 10 > x ascending
    EXPECT_EQ(term(rel(LT, pex(2), k_int(10)), 1), 0); // x < 10 descending
    EXPECT_EQ(term(rel(GE, pex(2), k_int(10)), 1), 1); // x >= 10 descending
    EXPECT_EQ(term(rel(LE, k_int(10), pex(2)), 1), 1); // 10 <= x descending
    EXPECT_EQ(term(rel(EQ, pex(2), k_int(10)), 0), 0); // not an ordering comparison
    EXPECT_EQ(term(rel(LT, pex(3), k_int(10)), 0), 0); // another element
    EXPECT_EQ(term(rel(LT, pex(2), pex(4)), 0), 0);    // not a constant
    EXPECT_EQ(term(and_(rel(EQ, pex(2), k_int(1)), rel(LT, pex(2), k_int(10))), 0), 1);
    EXPECT_EQ(term(or_(rel(LT, pex(2), k_int(10)), rel(LT, pex(2), k_int(10))), 0), 0);
}

// Markers take the type of the operand they meet; three markers described into two entries
// ask for three.
TEST_F(Relop, ParameterDescription) {
    auto record = [] {
        fldinfo_t rec;
        fldinfo_init(&rec);
        rec.width = -1;
        return rec;
    };
    SQLDA *out = sqlda_alloc(3, 0);
    fldinfo_t rec = record();
    etree_t *pred = rel(BETWEEN, k(v_num("1.5", 8, 2)), chain({par(0), par(1)}));
    EXPECT_EQ(pred->xec_describe_param(nullptr, out, nullptr, &rec), ST_OK);
    EXPECT_EQ(out->n_used, 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(out->type[i], HOST_NUMERIC);
        EXPECT_EQ(out->prec[i], 8);
        EXPECT_EQ(out->scale[i], 2);
        EXPECT_EQ(out->nullable[i], 2);
    }

    rec = record();
    EXPECT_EQ(rel(EQ, par(2), k_int(1))->xec_describe_param(nullptr, out, nullptr, &rec), ST_OK);
    EXPECT_EQ(out->type[2], HOST_INTEGER);
    EXPECT_EQ(out->n_used, 3);

    // Inside an arithmetic operand the marker takes the type of its own neighbour.
    rec = record();
    etree_t *sum = rel(EQ, k(v_num("1.5", 8, 2)), ar(AR_ADD, par(0), k_int(1)));
    EXPECT_EQ(sum->xec_describe_param(nullptr, out, nullptr, &rec), ST_OK);
    EXPECT_EQ(out->type[0], HOST_INTEGER);

    rec = record();
    EXPECT_EQ(rel(EQ, par(0), par(1))->xec_describe_param(nullptr, out, nullptr, &rec), ST_BAD_PARAM);
    rec = record();
    EXPECT_EQ(rel(BETWEEN, par(0), chain({par(1), par(2)}))->xec_describe_param(nullptr, out, nullptr, &rec),
              ST_BAD_PARAM);
    rec = record();
    etree_t *in_fn = rel(EQ, fn("nvl", {par(0), k_int(1)}), k_int(1));
    EXPECT_EQ(in_fn->xec_describe_param(nullptr, out, nullptr, &rec), ST_NOTIMPL);
    sqlda_free(out);

    SQLDA *small = sqlda_alloc(2, 0);
    etree_t *three = and_(rel(EQ, par(0), k_int(1)), and_(rel(EQ, par(1), k_int(1)), rel(EQ, par(2), k_int(1))));
    rec = record();
    EXPECT_EQ(three->xec_describe_param(nullptr, small, nullptr, &rec), ST_OK);
    EXPECT_EQ(small->n_used, -3);
    sqlda_free(small);
}

} // namespace
