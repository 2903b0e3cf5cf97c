// The rewrites of the restriction, index and scan phases as the plan print shows them, over
// statements parsed from SQL text over the sample document and its catalog: each case names
// the pieces of the print, in their order, that its rewrite makes and the phase without which
// they are not there; then the cases where a rewrite must not happen, and the node builders.
#include "opt_build.h"

#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"

#include <cstring>
#include <vector>

namespace {

using Phases = plan_test;

constexpr unsigned off(int phase) { return 1u << phase; }

// The join, sort, aggregate and projection phases, which reshape the plans these cases pin.
constexpr unsigned later = off(7) | off(8) | off(9) | off(11);

} // namespace

TEST_F(Phases, EachRewriteShowsInThePlan) {
    const plan_case_t cases[] = {
        {"a restriction split and pushed to its table",
         "select p.tag from pipe p, valve v where v.pipe = p.oid and p.length > 5 and v.cv > 50",
         {"JOIN", "RESTRICT", "davavo.p", "(PEXPR3) > (5)", "(PEXPR5) = (PEXPR2)", "RESTRICT", "davavo.v",
          "(PEXPR2) > (50)"},
         1},
        {"the equi-join predicate found: a restriction copied to the other input",
         "select p.tag from pipe p, valve v where v.pipe = p.oid and p.oid = 3",
         {"JOIN", "RESTRICT", "davavo.p", "(PEXPR2) = (3)", "(PEXPR4) = (PEXPR2)", "RESTRICT", "davavo.v",
          "(PEXPR1) = (3)"},
         3},
        {"an OR of equalities on one column becomes IN",
         "select tag from pipe where tag = 'a' or tag = 'b'",
         {"RESTRICT", "(PEXPR1) in (a,b)"},
         6},
        {"an OR of tuples gains one IN per column",
         "select tag from pipe where (tag = 'a' and segmentcount = 1) or (tag = 'b' and segmentcount = 2)",
         {"((PEXPR1) in (a,b))", "((PEXPR2) in (1,2))", "((PEXPR1) = (a))", " or "},
         1},
        {"a repeated tuple once",
         "select tag from pipe where (tag = 'a' and segmentcount = 1) or (tag = 'a' and segmentcount = 1)",
         {"((PEXPR1) in (a))", "((PEXPR2) in (1))"},
         1},
        {"a constant folded to the right side", "select tag from pipe where 5 > length", {"(PEXPR2) < (5)"}, 6},
        {"the catalog index for equality",
         "select tbl from davavo.systables where tbl = 'pipe'",
         {"INDEX SCAN OF (", "systblidx,", "(davavo.systables.tbl) = (pipe)"},
         6},
        {"the catalog index for a range",
         "select tbl from davavo.systables where tbl > 'p'",
         {"INDEX SCAN OF (", "systblidx,", "(davavo.systables.tbl) > (p)"},
         6},
        {"the catalog index for IN",
         "select tbl from davavo.systables where tbl in ('pipe','valve')",
         {"INDEX SCAN OF (", "systblidx,", "(davavo.systables.tbl) in (pipe,valve)"},
         6},
        {"a row-id lookup",
         "select tag from pipe where rowid = ?",
         {"INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.rowid) = (PARAM0)"},
         6},
        {"a covering scan", "select tbl from davavo.systables", {"INDEX SCAN OF (", "systblidx,FIRST"}, 12},
    };
    for (const plan_case_t &c : cases) {
        const std::string on = plan(c.text, later);
        EXPECT_TRUE(in_order(on, c.pieces)) << c.what << "\n" << on;
        EXPECT_FALSE(in_order(plan(c.text, off(c.phase) | later), c.pieces)) << c.what << " without phase " << c.phase;
    }
}

// The row id's equality is the whole restriction: the lookup answers it, the restriction goes.
TEST_F(Phases, ARowIdLookupLeavesNoRestriction) {
    const std::string p = plan("select tag from pipe where rowid = ?");
    EXPECT_EQ(count(p, "RESTRICT"), 0) << p;
    EXPECT_EQ(count(p, "TABLE SCAN"), 0) << p;
}

// A class table's object id is its key, which its row id carries: an equality or an IN list of
// object ids is looked up by row id through the row-id pseudo index, a range of them (<, <=, >,
// >=, BETWEEN) is stepped through in it, and the restriction stays above it; comparisons that
// need a conversion, and other operators, scan the table.
TEST_F(Phases, ObjectIdKeysAreRowIdLookups) {
    const struct {
        const char *text;
        std::vector<std::string> pieces;
    } looked_up[] = {
        {"select tag from pipe where oid = ?",
         {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) = (PARAM0)", "(PEXPR2) = (PARAM0)"}},
        {"select tag from pipe where oid = 3", {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) = (3)"}},
        {"select tag from pipe where oid in (3, 1, 3)",
         {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) in (3,1,3)"}},
        {"select tag from pipe where oid = 3 and length > 1", {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,"}},
        {"select tag from pipe where oid > 3", {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) > (3)"}},
        {"select tag from pipe where oid between 3 and 7",
         {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) between (3,7)"}},
        {"select tag from pipe where oid >= ? and oid < ?",
         {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "(davavo.pipe.oid) < (PARAM1)", "(davavo.pipe.oid) >= (PARAM0)"}},
        {"select tag from pipe where 7 >= oid and length > 1", {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,"}},
        // An equality is looked up rather than ranged over.
        {"select tag from pipe where oid < 9 and oid = 3", {"RESTRICT", "INDEX SCAN OF (", "TIDIDX,", "= (3)"}},
    };
    for (const auto &c : looked_up) {
        const std::string p = plan(c.text);
        EXPECT_TRUE(in_order(p, c.pieces)) << c.text << "\n" << p;
        EXPECT_EQ(count(p, "TABLE SCAN"), 0) << c.text << "\n" << p;
        EXPECT_EQ(count(plan(c.text, off(6)), "TIDIDX"), 0) << c.text;
    }
    for (const char *text :
         {"select tag from pipe where oid = 3.5", "select tag from pipe where oid > 3.5",
          "select tag from pipe where oid = '3'", "select tag from pipe where oid in (3, 4.5)",
          "select tag from pipe where oid <> 3", "select tag from pipe where oid not between 3 and 7",
          "select tag from pipe where oid between 3 and 7.5",
          "select tbl from davavo.systables where tbl = 'pipe' and 0 = 1"}) {
        const std::string p = plan(text);
        EXPECT_EQ(count(p, "TIDIDX"), 0) << text << "\n" << p;
    }
}

// The storage's range and list searches do not answer the comparison alone: the restriction
// keeps what the key does not enforce.
TEST_F(Phases, WhatTheKeyDoesNotEnforceStaysInTheRestriction) {
    struct {
        const char *text;
        std::string key, kept;
    } cases[] = {
        // BETWEEN keyed by ">=": the upper bound stays.
        {"select tbl from davavo.systables where tbl between 'a' and 'p'", "(davavo.systables.tbl) between (a,p)",
         "(PEXPR1) between (a,p)"},
        // One IN of a converted OR keys the index; the OR keeps the pairing.
        {"select tbl from davavo.systables where (tbl = 'pipe' and owner = 'davavo') or "
         "(tbl = 'valve' and owner = 'x')",
         "(davavo.systables.tbl) in (pipe,valve)", " or "},
    };
    for (auto &c : cases) {
        const std::string p = plan(c.text);
        EXPECT_TRUE(in_order(p, {"RESTRICT", "INDEX SCAN OF (", c.key})) << c.text << "\n" << p;
        const std::size_t restriction = p.find("RESTRICT"), scan = p.find("INDEX SCAN OF");
        ASSERT_NE(restriction, std::string::npos) << p;
        EXPECT_NE(p.find(c.kept, p.find(")\n", scan)), std::string::npos) << c.text << "\n" << p;
    }
}

// Two restrictions directly above each other merge in one pass; with merging off the chain stays.
TEST_F(Phases, AChainOverOneTableMergesIntoOneRestriction) {
    const char *q = "select tag from pipe where tag = 'x' and segmentcount = 2 and length > 1";
    const std::string p = plan(q);
    EXPECT_EQ(count(p, "RESTRICT"), 1) << p;
    EXPECT_TRUE(in_order(p, {"(PEXPR1) = (x)", " and ", "(PEXPR2) = (2)", " and ", "(PEXPR3) > (1)"}) ||
                in_order(p, {"> (1)", "and", "= (2)", "and", "= (x)"}))
        << p;
    EXPECT_EQ(count(plan(q, off(5)), "RESTRICT"), 3);
}

// An OR whose disjuncts do not give every column exactly one value is left as it was: no IN
// lists, the same print as without phase 1.
TEST_F(Phases, AnOrThatIsNoListOfTuplesStaysAsItWas) {
    const char *const texts[] = {
        "select tag from pipe where (segmentcount = 3 and length = 4) or (segmentcount = 1 and segmentcount = 2) "
        "or (length = 5 and length = 6)",
        "select tag from pipe where (segmentcount = 3 and length = 4) or (segmentcount = 1)",
        "select tag from pipe where (segmentcount = 3 and length = 4) or (segmentcount = 1 and elevation = 2)",
        "select tag from pipe where (segmentcount = 3 and length > 4) or (segmentcount = 1 and length = 2)",
        "select tag from pipe where segmentcount = 1 or segmentcount = 3 or segmentcount = 5",
    };
    for (const char *t : texts) {
        const std::string p = plan(t, off(6));
        EXPECT_EQ(count(p, " in ("), 0) << t << "\n" << p;
        EXPECT_EQ(p, plan(t, off(1) | off(6))) << t;
    }
}

// Restrictions of the null-supplying input of an outer join stay above the join, none of them
// is copied to the preserved input, and without breaking up the conjunction is broken up where
// it would move over the join, so that the join takes only its condition.
TEST_F(Phases, TheNullSupplyingInputKeepsItsRestrictionsAbove) {
    const char *q = "select p.tag from pipe p, outer nozzle n where p.fromnozzle = n.oid and n.oid = 20";
    for (unsigned mask : {later, off(1) | later}) {
        const std::string p = plan(q, mask);
        EXPECT_EQ(shape(p), "PROJECT\n RESTRICT\n  PROJECT\n   OUTER JOIN\n    PROJECT\n     davavo.p\n    PROJECT\n"
                            "     davavo.n\n")
            << p;
        EXPECT_EQ(count(p, "= (20)"), 1) << p;
        EXPECT_EQ(count(p, " and "), 0) << p;
    }
}

// A restriction over the catalog's index column keeps the index scan's own record when it is
// already one (the covering scan comes after).
TEST_F(Phases, AnIndexScanOfAnotherIndexIsKept) {
    const std::string p = plan("select tbl from davavo.systables where tbl = 'pipe' and owner = 'davavo'");
    EXPECT_EQ(count(p, "INDEX SCAN OF ("), 1) << p;
}

// The AND of a restriction over a full scan of a class table reads first the operand that is
// cheaper to read first, where both can neither fail nor leave anything: a text costs more to
// read than a number, and the estimated share of the rows that the first one accepts weighs
// the other one's reads. The print shows it; over a shape whose operands the executor does not
// read apart (a second projection without phase 11, an index scan, the catalog) it is not there.
TEST_F(Phases, TheCheaperOperandOfAnAndIsReadFirst) {
    const struct {
        const char *text;
        bool right_first;
    } cases[] = {
        {"select tag, length from pipe where tag = 'x' and segmentcount < 3", true},
        {"select tag, length from pipe where segmentcount < 3 and tag = 'x'", false},
        {"select tag from pipe where tag is null and length between 1 and 3", true},
        {"select tag from pipe where tag like 'C%' and segmentcount in (1, 2)", true},
        {"select tag from pipe where tag = 'x' and segmentcount < ?", true},
        {"select tag from pipe where tag = ? and segmentcount = ?", true},
        {"select tag from pipe where tag = 'x' and tag <> 'y'", false}, // the same reads either way
        {"select tag from pipe where tag = 'x' and segmentcount = 1 and length = 2", true},
        // An operand that may fail keeps its place: arithmetic, LIKE with ESCAPE, a subquery.
        {"select tag from pipe where tag = 'x' and segmentcount / 0 < 3", false},
        {"select tag from pipe where tag like 'x!%' escape '!' and segmentcount < 3", false},
        {"select tag from pipe where segmentcount + 1 < 3 and tag = 'x'", false},
        {"select tag from pipe where tag = 'x' and segmentcount < (select max(nominalsize) from nozzle)", false},
        {"select tag from pipe where oid < 105 and segmentcount < 3", false}, // an object-id range
        {"select tbl from davavo.systables where owner = 'x' and tbl > 'p'", false},
    };
    for (const auto &c : cases) {
        const std::string p = plan(c.text);
        EXPECT_EQ(count(p, "( RIGHT FIRST )"), c.right_first ? 1 : 0) << c.text << "\n" << p;
        EXPECT_EQ(count(plan(c.text, off(11)), "( RIGHT FIRST )"), 0) << c.text;
    }
}

// ---------------------------------------------------------------------------------------------
// Node builders

class Builders : public env_test {
  protected:
    static std::vector<int> keys_of(sql_selist *keys) {
        std::vector<int> out;
        for (int i = 0; keys && i < keys->count(); ++i)
            out.push_back(keys->at(i)->num);
        return out;
    }
};

TEST_F(Builders, ElementsAddedInARowGetConsecutiveNumbers) {
    const int before = qe.pelist->count();
    EXPECT_EQ(addexpr(&qe, num(1)), before);
    EXPECT_EQ(addexpr(&qe, num(2)), before + 1);
    EXPECT_EQ(addexpr(&qe, nullptr), -1);
}

TEST_F(Builders, ASortKeysEachListedColumnOnce) {
    ptr_list_t *cols = numlist_new();
    for (int c : {2, 0, 2})
        ASSERT_EQ(numlist_add(cols, static_cast<std::int16_t>(c)), ST_OK);
    qt_sort_t *s = get_pesnode(&qe, cols, 3, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(keys_of(s->attr.sortlist), (std::vector<int>{2, 0}));
    EXPECT_EQ(s->pelist->count(), 3);
    cols->free_nodes_hm();
    hm_free(cols);
}

TEST_F(Builders, ADynamicIndexNumbersItsKeyColumnsFirst) {
    qt_project_t *child = proj_scan(0, {"tag", "length", "segmentcount"});
    ptr_list_t *cols = numlist_new();
    ASSERT_EQ(numlist_add(cols, 2), ST_OK);
    qt_didx_t *d = get_didxnode(&qe, child, cols, 3, 0, 0);
    ASSERT_NE(d, nullptr);
    std::vector<int> ids;
    ASSERT_NE(d->fldids, nullptr);
    for (int i = 0; i < d->fldids->count(); ++i) {
        etree_t *x = qe.expr(d->fldids->at(i)->penum);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(x->get_fld(), nullptr);
        ids.push_back(x->get_fld()->colid.value());
    }
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 0}));
    cols->free_nodes_hm();
    hm_free(cols);
}

// Table numbers run from 0 to 249: the 251st entry is refused and fails the optimization.
TEST_F(Builders, AFullTableListIsAnError) {
    int last = 0;
    while (last >= 0 && last < 249)
        last = opt_add_ttbl(&qe);
    ASSERT_EQ(last, 249);
    EXPECT_EQ(opt_env()->st, ST_OK);
    EXPECT_EQ(opt_add_ttbl(&qe), -1);
    EXPECT_NE(opt_env()->st, ST_OK);
}

// ---------------------------------------------------------------------------------------------
// Failures

// Every allocation of the optimizer failing in turn: the statement either optimizes or fails
// with -20001, never with status 0 over a half-built tree.
TEST_F(Phases, EachFailedAllocationFailsTheOptimization) {
    const char *const texts[] = {
        "select p.tag from pipe p, valve v where v.pipe = p.oid and p.oid = 3 and v.cv > 5",
        "select tag from pipe where (tag = 'a' and segmentcount = 1) or (tag = 'b' and segmentcount = 2)",
        "select tbl from davavo.systables where tbl in ('pipe', 'valve') and 'a' < tbl",
        "select p.tag from pipe p, outer nozzle n where p.fromnozzle = n.oid and n.rating > 1 and p.length < 9",
        "select tag, length from pipe where tag = 'x' and segmentcount < 3",
    };
    for (const char *text : texts) {
        bool succeeded = false;
        for (int n = 0; n < 400 && !succeeded; ++n) {
            psr_reset_strgtab();
            std::int16_t nparams = -1;
            SQLCA pca;
            sqlca_init(&pca);
            sql_cmd_t *stmt = psr_parse("davavo", text, &nparams, &pca);
            ASSERT_NE(stmt, nullptr) << text;
            status_t st;
            opt_fail_allocs_after(n);
            {
                capture_t quiet;
                stmt->optimize(st, &ca);
            }
            opt_fail_allocs_after(-1);
            ASSERT_TRUE(st == ST_OK || st == ST_NOMEM) << text << " failing from allocation " << n << ": " << st;
            succeeded = st == ST_OK;
        }
        EXPECT_TRUE(succeeded) << text;
    }
}

class Failures : public env_test {};

// More key predicates than the table node's 30 slots fail the optimization.
TEST_F(Failures, MoreThanThirtyKeyPredicatesAreAnError) {
    qt_tbl_t *t = scan(0);
    idxinfo_t *idx = index(0, "length", 1);
    idx->preds = new (on_heap) sql_predlist(0);
    idx->preds->set_ownership(PL_OWN_HEAP);
    for (int i = 0; i < 31; ++i) {
        auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
        p->op = 0;
        p->colid = idx->keycols[0];
        p->pred = rel(0, col(0, "length"), num(i));
        idx->preds->add(p);
    }
    qtree_t *node = t;
    sql_predlist *old = nullptr;
    EXPECT_EQ(t->set_idxscan(&qe, nullptr, idx, node, old), ST_INTERNAL);
    EXPECT_EQ(opt_env()->st, ST_INTERNAL);
}

// The covering-scan phase's dictionary failure is the optimization's failure, not only a code
// in the SQLCA.
TEST_F(Failures, AFailedIndexLookupOfTheCoveringScanFailsTheDriver) {
    tblinfo_t *t = qe.table(0);
    qe.root = proj_scan(0, {"tag"});
    std::strcpy(t->tblname, "nosuchtable");
    status_t st = ST_OK;
    {
        capture_t quiet;
        opt_driver(&qe, st, &ca, 1);
    }
    EXPECT_NE(st, ST_OK);
    EXPECT_EQ(ca.sqlcode, st);
}
