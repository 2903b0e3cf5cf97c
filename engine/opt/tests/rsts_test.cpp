// Phases 1 and 2 over statements the parser builds from SQL text over the sample document: a
// compound restriction breaks up into a chain, and each restriction moves into the join input
// that supplies its columns, into the join's predicate list when it reads both, or stays where
// it is; over a union it goes into both branches.
#include "opt_build.h"

namespace {

using Restrictions = plan_test;

constexpr unsigned PHASE1 = 1u << 1, PHASE2 = 1u << 2, PHASE5 = 1u << 5;
// The join, sort, aggregate and projection phases, which reshape the joins pinned here.
constexpr unsigned LATER = 1u << 7 | 1u << 8 | 1u << 9 | 1u << 11;

} // namespace

TEST_F(Restrictions, ACompoundRestrictionBreaksUpIntoAChain) {
    const char *q = "select tag from pipe where tag = 'x' and segmentcount = 2 and length > 1";
    EXPECT_EQ(count(plan(q, PHASE5), "RESTRICT"), 3);
    EXPECT_EQ(count(plan(q, PHASE1 | PHASE5), "RESTRICT"), 1);
    // Over one table nothing moves between the chain's links: merging makes them one again.
    EXPECT_EQ(count(plan(q), "RESTRICT"), 1);
}

// Over one table nothing moves: the restrictions stay over the table's projections.
TEST_F(Restrictions, OverOneTableNothingMoves) {
    const char *q = "select tag from pipe where length > 1";
    EXPECT_EQ(plan(q), plan(q, PHASE2));
}

TEST_F(Restrictions, IntoTheJoinInputThatSuppliesTheColumns) {
    struct {
        const char *text;
        const char *shape;
    } cases[] = {
        {"select p.tag from pipe p, valve v where p.length > 5",
         "PROJECT\n PROJECT\n  JOIN\n   RESTRICT\n    PROJECT\n     davavo.p\n   PROJECT\n    davavo.v\n"},
        {"select p.tag from pipe p, valve v where v.cv > 50",
         "PROJECT\n PROJECT\n  JOIN\n   PROJECT\n    davavo.p\n   RESTRICT\n    PROJECT\n     davavo.v\n"},
        {"select p.tag from pipe p, valve v where v.pipe = p.oid",
         "PROJECT\n PROJECT\n  JOIN\n   PROJECT\n    davavo.p\n   PROJECT\n    davavo.v\n"},
        {"select p.tag from pipe p, valve v where v.pipe = p.oid and p.length > 5 and v.cv > 50",
         "PROJECT\n PROJECT\n  JOIN\n   RESTRICT\n    PROJECT\n     davavo.p\n   RESTRICT\n    PROJECT\n     davavo.v\n"},
    };
    for (auto &c : cases)
        EXPECT_EQ(shape(plan(c.text, LATER)), c.shape) << c.text;
}

// The right input's restriction reads the right input's columns from 0.
TEST_F(Restrictions, ARestrictionOnTheRightInputIsRenumbered) {
    const std::string p = plan("select p.tag, v.tag from pipe p, valve v where v.cv > 50");
    EXPECT_NE(p.find("(PEXPR2) > (50)"), std::string::npos) << p;
}

// A restriction that reads only the null-supplying input of an outer join stays above it; the
// join condition becomes the join's predicate.
TEST_F(Restrictions, TheNullSupplyingSideOfAnOuterJoinIsNotRestrictedBelowTheJoin) {
    const std::string p = plan("select p.tag from pipe p, outer nozzle n where p.fromnozzle = n.oid and n.rating > 100",
                               LATER);
    EXPECT_EQ(shape(p),
              "PROJECT\n RESTRICT\n  PROJECT\n   OUTER JOIN\n    PROJECT\n     davavo.p\n    PROJECT\n     davavo.n\n");
    EXPECT_EQ(count(p, "> (100)"), 1);
}

// The ON clause of a LEFT OUTER JOIN stays that join's: a condition on the preserved side alone
// joins the join's predicates, one on the null-supplying side alone goes below that input, and
// a WHERE condition on the null-supplying side stays above the join, also when it reads both.
TEST_F(Restrictions, OnConditionsStayWithTheirOuterJoin) {
    struct {
        const char *text;
        const char *shape;
    } cases[] = {
        {"select v.tag from valve v left outer join pipe p on v.pipe = p.oid and v.cv > 50",
         "PROJECT\n PROJECT\n  OUTER JOIN\n   PROJECT\n    davavo.v\n   PROJECT\n    davavo.p\n"},
        {"select v.tag from valve v left outer join pipe p on v.pipe = p.oid and p.length > 5",
         "PROJECT\n PROJECT\n  OUTER JOIN\n   PROJECT\n    davavo.v\n   RESTRICT\n    PROJECT\n     davavo.p\n"},
        {"select v.tag from valve v left outer join pipe p on v.pipe = p.oid where p.length > 5",
         "PROJECT\n RESTRICT\n  PROJECT\n   OUTER JOIN\n    PROJECT\n     davavo.v\n    PROJECT\n     davavo.p\n"},
        {"select v.tag from valve v left outer join pipe p on v.pipe = p.oid where v.position < p.length",
         "PROJECT\n RESTRICT\n  PROJECT\n   OUTER JOIN\n    PROJECT\n     davavo.v\n    PROJECT\n     davavo.p\n"},
        {"select v.tag from valve v left outer join pipe p on v.pipe = p.oid where v.cv > 50",
         "PROJECT\n PROJECT\n  OUTER JOIN\n   RESTRICT\n    PROJECT\n     davavo.v\n   PROJECT\n    davavo.p\n"},
    };
    for (auto &c : cases) {
        const std::string p = plan(c.text, LATER);
        EXPECT_EQ(shape(p), c.shape) << c.text << "\n" << p;
    }
}

// A condition on an aggregate stays above the aggregating projection.
TEST_F(Restrictions, AConditionOnAnAggregateStays) {
    const char *q = "select e.kind, count(*) from equipment e, nozzle n where n.equipment = e.oid group by e.kind "
                    "having count(*) > 1";
    const std::string p = plan(q);
    EXPECT_EQ(count(p, "RESTRICT"), 1);
    EXPECT_NE(p.find("RESTRICT"), std::string::npos);
    EXPECT_LT(p.find("RESTRICT"), p.find("JOIN"));
}

// Over a union the restriction goes into both branches, the right one over a copy.
TEST_F(Restrictions, OverAUnionIntoBothBranches) {
    opt_env_t *saved = nullptr;
    opt_senv(saved, &ca);
    table("pipe");
    table("valve");
    qt_project_t *l = proj_scan(0, {"tag"}), *r = proj_scan(1, {"tag"});
    const int pred = add_expr(rel(0, pexpr(0), text("x")));
    qt_restrict_t *top = restrict_(union_(proj(l, {add_expr(pexpr(0))}), proj(r, {add_expr(pexpr(0))})), pred);
    qtree_t *node = top;
    int del = 0;
    EXPECT_TRUE(top->mv_rsts(&qe, node, del));
    EXPECT_EQ(del, 0);
    ASSERT_EQ(node->nodetype(), 7);
    ASSERT_EQ(node->lq()->nodetype(), 3);
    ASSERT_EQ(node->rq()->nodetype(), 3);
    EXPECT_NE(static_cast<qt_restrict_t *>(node->lq())->predno, static_cast<qt_restrict_t *>(node->rq())->predno);
    opt_uenv(saved);
}
