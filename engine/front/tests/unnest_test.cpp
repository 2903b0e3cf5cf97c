// Subquery unnesting: each rewrite's tree before and after, with the rewrites that keep SQL's
// three-valued results (ALL over an empty or NULL-holding subquery, NOT IN with a NULL
// operand, correlation values a COUNT subquery's condition rejects).
#include "psr_fixture.h"

namespace {

class Unnest : public psr_test {
  protected:
    void SetUp() override {
        psr_test::SetUp();
        t = table("t");
        s = table("s", 1, 1);
    }
    qtree_t *build(qtree_t *q) {
        qtree_t *root = nullptr;
        st = -1;
        q->psr_build_tree(st, nullptr, 1, root);
        return root;
    }
    // SELECT a FROM t WHERE <where or pred>, with the nested predicate pred attached.
    qt_project_t *outer_with(et_relop_t *pred, int kind, int quant, qtree_t *sub, etree_t *where = nullptr) {
        qt_project_t *q = query({{col(t, "a", 1)}, {t}, where ? where : pred});
        entry = blk(q)->add_to_jlist(pred, kind, quant, sub, 0);
        return q;
    }
    // SELECT y FROM s [WHERE where], y declared NOT NULL when asked.
    qt_project_t *sub_y(bool notnull = false, etree_t *where = nullptr) {
        return query({{col(s, "y", 1, notnull)}, {s}, where});
    }
    et_relop_t *x_cmp(int op) { return cmp(col(t, "x", 2), op, nullptr); }

    int t = 0, s = 0;
    status_t st = 0;
    psr_jentry_t *entry = nullptr;
};

TEST_F(Unnest, InBecomesAJoinWithTheDistinctSubqueryResult) {
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(0), NEST_EQ, QUANT_ANY, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(blk(sub)->nest_kind, 1); // N
    EXPECT_EQ(entry->pred->quant, QUANT_NONE);
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"PROJECT [",               // the block's projection
                             "PROJECT [", "distinct (", // outer rows, once each
                             "RESTRICT", "JOIN", "u.t.a", "u.t.x", "u.t.rowid", "INTO TEMP", "distinct (", "SORT [",
                             "u.s.y", "SORT BY", "(PEXPR2) = (PEXPR4)"}));
}

TEST_F(Unnest, PlainComparisonWithASubqueryChecksForOneRow) {
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(0), NEST_EQ, QUANT_NONE, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(plan(root), {"JOIN", "INTO TEMP", "ERR-ON-MULTI", "u.s.y", "(PEXPR2) = (PEXPR4)"}));
}

TEST_F(Unnest, GreaterThanAllOfAnAggregateIsASingleValue) {
    qt_project_t *sub = query({{aggr(0, col(s, "y", 1))}, {s}});
    qtree_t *root = build(outer_with(x_cmp(3), NEST_GT, QUANT_ALL, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(blk(sub)->nest_kind, 0); // A
    EXPECT_TRUE(in_order(plan(root), {"JOIN", "INTO TEMP", "ERR-ON-MULTI", "max (PEXPR1)", "(PEXPR2) > (PEXPR4)"}));
}

TEST_F(Unnest, GreaterThanAnyTakesTheMinimum) {
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(3), NEST_GT, QUANT_ANY, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(blk(sub)->nest_kind, 0);
    EXPECT_TRUE(in_order(plan(root), {"JOIN", "min (PEXPR1)", "(PEXPR2) > (PEXPR4)"}));
}

// x op ALL (S) is NOT EXISTS of the rows of S that keep it from being true: x op' y, or a
// NULL on either side. An empty S then gives true, a NULL in S no longer counts as passing.
struct all_case {
    int kind;
    const char *pushed; // the condition of the outer join of the COUNT subquery
};

class UnnestAll : public Unnest, public ::testing::WithParamInterface<all_case> {};

TEST_P(UnnestAll, BecomesNotExistsOfTheFailingRows) {
    const all_case &c = GetParam();
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(c.kind), c.kind, QUANT_ALL, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(entry->kind, NEST_NOTEXISTS);
    EXPECT_EQ(blk(sub)->nest_kind, 3); // JA
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"OUTER OJPRED EXISTS JOIN", "distinct (", "u.t.x", c.pushed, "u.s.y", "u.s.rowid",
                             "count (PEXPR3)", "GROUP BY", "((0) = (PEXPR4))"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnnestAll,
                         ::testing::Values(all_case{NEST_EQ, "(((PEXPR1) <> (PEXPR2) ( OJ PRED ))\n"},
                                           all_case{NEST_NE, "(((PEXPR1) = (PEXPR2) ( OJ PRED ))\n"},
                                           all_case{NEST_LT, "(((PEXPR1) >= (PEXPR2) ( OJ PRED ))\n"},
                                           all_case{NEST_GT, "(((PEXPR1) <= (PEXPR2) ( OJ PRED ))\n"},
                                           all_case{NEST_LE, "(((PEXPR1) > (PEXPR2) ( OJ PRED ))\n"},
                                           all_case{NEST_GE, "(((PEXPR1) < (PEXPR2) ( OJ PRED ))\n"}));

TEST_F(Unnest, AllOverANullableColumnTestsBothSidesForNull) {
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(2), NEST_LT, QUANT_ALL, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(plan(root), {"(((PEXPR1) >= (PEXPR2) ( OJ PRED ))", "or ((PEXPR1) = (null) ( OJ PRED )))",
                                      "or ((PEXPR2) = (null) ( OJ PRED ))"}));
}

TEST_F(Unnest, NotInOverANotNullColumnStillRejectsANullOperand) {
    qt_project_t *sub = sub_y(true);
    qtree_t *root = build(outer_with(x_cmp(1), NEST_NE, QUANT_ALL, sub));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    // x = y or x is null: a NULL x meets every row of a non-empty S.
    EXPECT_TRUE(in_order(p, {"((PEXPR1) = (PEXPR2) ( OJ PRED ))\n", " or ((PEXPR1) = (null) ( OJ PRED ))\n"}));
    EXPECT_EQ(p.find("(PEXPR2) = (null) ( OJ PRED )"), std::string::npos); // y is never NULL
    // The NULL correlation value meets its own count: the outer rows meet their counts on an
    // equality that takes NULL as a value.
    EXPECT_TRUE(in_order(p, {"((0) = (PEXPR4))", "and ((PEXPR2) = (PEXPR5))"})) << p;
    psr_blk *in = blk(sub);
    ASSERT_EQ(in->ncorr, 1);
    ASSERT_NE(in->corr[0].pred, nullptr);
    EXPECT_EQ(in->corr[0].pred->marks[RM_NULLCMP], 1);
}

TEST_F(Unnest, NotEqualAnyBecomesExistsOfADifferentRow) {
    qt_project_t *sub = sub_y();
    qtree_t *root = build(outer_with(x_cmp(1), NEST_NE, QUANT_ANY, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(entry->kind, NEST_EXISTS);
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"OUTER OJPRED EXISTS JOIN", "(PEXPR1) <> (PEXPR2) ( OJ PRED )", "((0) < (PEXPR4))"}));
}

TEST_F(Unnest, AllOverAGroupedAggregateIsRefused) {
    qt_project_t *sub = query({{aggr(0, col(s, "y", 1))}, {s}, nullptr, {col(s, "z", 2)}});
    build(outer_with(x_cmp(2), NEST_LT, QUANT_ALL, sub));
    EXPECT_EQ(st, ST_NOTIMPL);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
}

TEST_F(Unnest, CorrelatedExistsCountsOverAnOuterJoinOfTheCorrelationValues) {
    qt_project_t *sub = sub_y(false, cmp(col(s, "a", 2), 0, col(t, "a", 1)));
    qtree_t *root = build(outer_with(cmp(nullptr, 0, nullptr), NEST_EXISTS, QUANT_NONE, sub));
    ASSERT_EQ(st, ST_OK);
    psr_blk *in = blk(sub);
    EXPECT_EQ(in->nest_kind, 3);
    EXPECT_EQ(in->correlated, 1);
    ASSERT_EQ(in->ncorr, 1);
    EXPECT_STREQ(in->corr[0].fld.colname, "a");
    EXPECT_EQ(in->corr[0].fld.tblno, t);
    std::string p = plan(root);
    EXPECT_TRUE(
        in_order(p, {"OUTER OJPRED EXISTS JOIN", "distinct (", "SORT", "u.t.a", "(PEXPR2) = (PEXPR1) ( OJ PRED )",
                     "u.s.a", "u.s.rowid", "count (PEXPR3)", "GROUP BY", "((0) < (PEXPR3))", "((PEXPR1) = (PEXPR4))"}));
    // s.a = t.a is unknown for a NULL t.a, whose count is then 0 and fails EXISTS: that NULL
    // need not meet its own group, and the outer rows meet their counts on the equality alone.
    EXPECT_EQ(p.find("= (null)"), std::string::npos);
    ASSERT_NE(in->corr[0].pred, nullptr);
    EXPECT_EQ(in->corr[0].pred->marks[RM_NULLCMP], 0);
    // A JA block yields one row per correlation value: no one-row check over all of them.
    EXPECT_EQ(p.find("ERR-ON-MULTI"), std::string::npos);
    // The block's private copy of t is a new table entry.
    EXPECT_EQ(table_count() > 2, true);
}

// NOT EXISTS is true for that NULL, and an EXISTS whose condition lets a NULL t.a through may
// count rows for it: in both the NULL meets its own group.
TEST_F(Unnest, ANullCorrelationValueMeetsItsGroupWhereItsCountMatters) {
    struct {
        int kind;
        bool rejecting;
    } const cases[] = {{NEST_NOTEXISTS, true}, {NEST_EXISTS, false}, {NEST_NOTEXISTS, false}};
    for (const auto &c : cases) {
        etree_t *eq = cmp(col(s, "a", 2), 0, col(t, "a", 1));
        etree_t *where = c.rejecting ? eq : logic(eq, 1, cmp(col(t, "b", 3), 3, num(5)));
        qt_project_t *sub = sub_y(false, where);
        qtree_t *root = build(outer_with(cmp(nullptr, 0, nullptr), c.kind, QUANT_NONE, sub));
        ASSERT_EQ(st, ST_OK);
        std::string p = plan(root);
        psr_blk *in = blk(sub);
        ASSERT_GE(in->ncorr, 1);
        ASSERT_STREQ(in->corr[0].fld.colname, "a");
        ASSERT_NE(in->corr[0].pred, nullptr);
        EXPECT_EQ(in->corr[0].pred->marks[RM_NULLCMP], 1) << c.kind << " " << c.rejecting << "\n" << p;
        EXPECT_EQ(p.find("= (null)"), std::string::npos) << p;
    }
}

TEST_F(Unnest, NotExistsKeepsTheRowsAnOuterOnlyFilterRejects) {
    etree_t *where = logic(cmp(col(s, "a", 2), 0, col(t, "a", 1)), 0, cmp(col(t, "b", 3), 3, num(5)));
    qt_project_t *sub = sub_y(false, where);
    qtree_t *root = build(outer_with(cmp(nullptr, 0, nullptr), NEST_NOTEXISTS, QUANT_NONE, sub));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    // t.b > 5 is part of the outer join's condition, not a filter over it.
    EXPECT_TRUE(in_order(p, {"OUTER OJPRED EXISTS JOIN", "u.t.a", "u.t.b", "((PEXPR3) = (PEXPR1) ( OJ PRED ))",
                             "and ((PEXPR2) > (5) ( OJ PRED ))", "u.s.a", "count ("}));
    std::size_t inner = p.find("OUTER OJPRED EXISTS JOIN");
    EXPECT_EQ(p.find("RESTRICT", inner), std::string::npos);
}

TEST_F(Unnest, CorrelatedInIsAJoinOnTheCorrelationColumns) {
    qt_project_t *sub = sub_y(false, cmp(col(s, "a", 2), 0, col(t, "a", 1)));
    qtree_t *root = build(outer_with(x_cmp(0), NEST_EQ, QUANT_ANY, sub));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(blk(sub)->nest_kind, 2); // J
    std::string p = plan(root);
    // The inner block delivers y with the correlation column, distinct; no outer join.
    EXPECT_TRUE(in_order(p, {"JOIN", "distinct (", "SORT", "RESTRICT", "JOIN", "u.t.a", "u.s.y", "(PEXPR2) = (PEXPR3)",
                             "((PEXPR2) = (PEXPR4))\n", "and ((PEXPR1) = (PEXPR5))"}));
    EXPECT_EQ(p.find("OUTER"), std::string::npos);
}

TEST_F(Unnest, CorrelatedSubqueryInHavingIsRefused) {
    qt_project_t *sub = sub_y(false, cmp(col(s, "a", 2), 0, col(t, "a", 1)));
    et_relop_t *c = x_cmp(0);
    qt_project_t *q = query({{col(t, "a", 1)}, {t}, nullptr, {col(t, "a", 1)}, c});
    blk(q)->add_to_jlist(c, NEST_EQ, QUANT_ANY, sub, 1);
    build(q);
    EXPECT_EQ(st, ST_NOTIMPL);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
}

TEST_F(Unnest, UncorrelatedSubqueryInHavingJoinsAfterTheGrouping) {
    qt_project_t *sub = query({{aggr(0, col(s, "y", 1))}, {s}});
    et_relop_t *c = cmp(aggr(2, nullptr), 3, nullptr);
    qt_project_t *q = query({{col(t, "a", 1)}, {t}, nullptr, {col(t, "a", 1)}, c});
    blk(q)->add_to_jlist(c, NEST_GT, QUANT_NONE, sub, 1);
    qtree_t *root = build(q);
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(plan(root), {"RESTRICT", "JOIN", "GROUP BY", "max (PEXPR1)", "(PEXPR2) > (PEXPR3)"}));
}

TEST_F(Unnest, OrWithASubqueryBecomesAUnionOfTwoBranches) {
    qt_project_t *sub = sub_y();
    et_relop_t *in = x_cmp(0);
    qtree_t *root = build(outer_with(in, NEST_EQ, QUANT_ANY, sub, logic(cmp(col(t, "a", 1), 0, num(1)), 1, in)));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"distinct (", "SORT [", "UNION [", "distinct (", "RESTRICT", "JOIN", "u.t.a", "u.s.y",
                             "(PEXPR2) = (PEXPR4)", "distinct (", "RESTRICT", "u.t.a", "(PEXPR1) = (1)", "SORT BY"}));
}

TEST_F(Unnest, ThreeLevelsUnnestTheInnermostFirst) {
    int r = table("r", 2, 2);
    qt_project_t *innermost = query({{col(r, "z", 1)}, {r}});
    et_relop_t *mid_in = cmp(col(s, "y", 1), 0, nullptr);
    qt_project_t *mid = query({{col(s, "y", 1)}, {s}, mid_in});
    blk(mid)->add_to_jlist(mid_in, NEST_EQ, QUANT_ANY, innermost, 0);
    qtree_t *root = build(outer_with(x_cmp(0), NEST_EQ, QUANT_ANY, mid));
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(blk(innermost)->nest_kind, 1);
    EXPECT_EQ(blk(mid)->nest_kind, 1);
    EXPECT_TRUE(in_order(plan(root),
                         {"JOIN", "u.t.x", "JOIN", "u.s.y", "u.r.z", "(PEXPR1) = (PEXPR3)", "(PEXPR2) = (PEXPR4)"}));
}

TEST_F(Unnest, MoreThanTwentyFourNestedPredicatesAreRefused) {
    etree_t *where = nullptr;
    qt_project_t *q = query({{col(t, "a", 1)}, {t}});
    for (int i = 0; i < 25; ++i) {
        et_relop_t *c = x_cmp(0);
        blk(q)->add_to_jlist(c, NEST_EQ, QUANT_ANY, sub_y(), 0);
        where = where ? logic(where, 0, c) : c;
    }
    blk(q)->where = psr_get_rnode(nullptr, where);
    build(q);
    EXPECT_EQ(st, ST_NOTIMPL);
}

} // namespace
