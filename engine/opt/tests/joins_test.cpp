// The join order and join methods, the sort, aggregate and projection phases as the plan print
// and the optimized tree show them, over statements parsed from SQL text over the sample
// document and its catalog: each case names what its phase makes and checks that it is not
// there without the phase.
#include "opt_build.h"

#include "engine/front/model/nodekind.h"

#include <functional>
#include <vector>

namespace {

constexpr unsigned off(int phase) { return 1u << phase; }

// Every node of the tree below n, depth first.
void each_node(qtree_t *n, const std::function<void(qtree_t *)> &visit) {
    if (!n)
        return;
    visit(n);
    each_node(n->left ? n->lq() : nullptr, visit);
    each_node(n->right ? n->rq() : nullptr, visit);
}

class Plans : public plan_test {
  protected:
    // The nodes of kind of the optimized statement.
    std::vector<qtree_t *> nodes(const char *text, int kind, unsigned mask = 0) {
        std::vector<qtree_t *> out;
        sql_cmd_t *stmt = optimized(text, mask);
        if (stmt)
            each_node(stmt->vm_get_qexpinfo()->root, [&](qtree_t *n) {
                if (n->nodetype() == kind)
                    out.push_back(n);
            });
        return out;
    }
    std::vector<qt_join_t *> joins(const char *text, unsigned mask = 0) {
        std::vector<qt_join_t *> out;
        for (qtree_t *n : nodes(text, 5, mask))
            out.push_back(static_cast<qt_join_t *>(n));
        return out;
    }
};

} // namespace

TEST_F(Plans, EachRewriteShowsInThePlan) {
    const plan_case_t cases[] = {
        {"a merge join of the sorted, distinct values of an IN list with the sorted pipes",
         "select tag from pipe where length in (select cv from valve)",
         {"MERGE-JOIN", "LHS-SORTED-ASC-DUPS RHS-SORTED-ASC-DISTINCT", "SORT", "davavo.pipe", "PROJECT [] distinct",
          "SORT"},
         7},
        {"the sorted, distinct values of an IN list look the pipes up by object id",
         "select tag from pipe where oid in (select pipe from valve)",
         {"AUG_NESTED_LOOP-JOIN", "LHS-SORTED-ASC-DISTINCT", "PROJECT [] distinct", "davavo.valve",
          "(PEXPR1) = (PEXPR3)", "davavo.pipe", "TIDIDX,", "(davavo.pipe.oid) = ()"},
         7},
        {"an augmented nested loop over a dynamic index on the inner input's key",
         "select p.tag, v.tag from pipe p, valve v where v.pipe = p.segmentcount",
         {"AUG_NESTED_LOOP-JOIN", "davavo.p", "(PEXPR2) = (PEXPR5)", "INDEX SCAN OF DYN. INDEX ON",
          "[DYN. IDX ON PEXPRs 2 ]", "davavo.v", "= (  0)"},
         7},
        {"a restricted class table is sorted for a merge join rather than looked up by object id",
         "select count(*) from pipe p where p.fromnozzle = (select n.oid from nozzle n where n.oid = p.fromnozzle "
         "and n.rating > 150)",
         {"MERGE-JOIN", "SORT", "RESTRICT", "davavo.n", "TABLE SCAN", "(PEXPR2) > (150)"},
         7},
        {"each valve looks its pipe up by object id",
         "select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid",
         {"AUG_NESTED_LOOP-JOIN", "davavo.v", "davavo.p", "TIDIDX,", "(davavo.p.oid) = ()"},
         7},
        {"the catalog's index gives the outer input its order, the inner one's index keys the join",
         "select a.tbl, b.col from davavo.systables a, davavo.syscolumns b where a.tbl = b.tbl",
         {"AUG_NESTED_LOOP-JOIN", "LHS-SORTED-ASC", "systblidx,FIRST", "syscolidx,\n", "(davavo.b.tbl) = ()"},
         7},
        {"the distinct values of an IN subquery, the outer input of its join, are read once: they keep no table",
         "select tag from pipe where oid in (select pipe from valve)",
         {"AUG_NESTED_LOOP-JOIN", "[LHS-SORTED-ASC-DISTINCT  ](\n|   |   PROJECT [] distinct (", "davavo.pipe"},
         10},
        {"a projection that only passes its columns on goes",
         "select p.tag, v.tag from pipe p, valve v where p.tag = v.tag",
         {"PROJECT [] (\n|   JOIN"},
         11},
        {"a projection of some columns of a join under COUNT(*) goes: the join's rows are counted as they come",
         "select count(*) from valve v, pipe p where v.pipe = p.oid",
         {"|   PROJECT [] (\n|   |   JOIN", "count (*)"},
         11},
        {"an EXISTS count by object id, one row per valve pipe, is a NULL test of the pipe's key: its row id goes",
         "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.length > 5)",
         {"PROJECT [] (\n|   |   |   RESTRICT [] (\n|   |   |   |   OUTER OJPRED EXISTS JOIN",
          ", davavo.p.length\n|   |   |   |   |   )\n", ") <> (null)\n", ", 1\n"},
         11},
        {"so is the count of a NOT EXISTS",
         "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe)",
         {"PROJECT [] (\n|   |   |   RESTRICT [] (\n|   |   |   |   OUTER OJPRED EXISTS JOIN", ") = (null)\n", ", 0\n"},
         11},
        {"the valves that look their pipes up keep no row id, which nothing reads",
         "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe)",
         {"OUTER OJPRED EXISTS JOIN", "|   |   |   |   |   PROJECT [] (", ", davavo.v.pipe\n|   |   |   |   |   )\n"},
         11},
        {"nor do they when they stay sorted for the groups above",
         "select v.tag, count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe) "
         "group by v.tag",
         {"OUTER OJPRED EXISTS JOIN", "SORT [] IN TEMP",
          ", davavo.v.pipe\n|   |   |   |   |   |   |   )\n|   |   |   |   |   |   SORT BY"},
         11},
        {"a NOT IN count over many valves per pipe is 0 on the one NULL-extended row of a pipe that met none: a "
         "NULL test of the valve's row id, which NULL keys that meet every pipe leave a value",
         "select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)",
         {"|   |   PROJECT [] (\n|   |   |   RESTRICT [] (\n|   |   |   |   OUTER OJPRED EXISTS JOIN",
          ", davavo.valve.rowid\n", "(PEXPR3) = (null)\n", ", 0\n"},
         11},
        {"so is a NOT EXISTS count over many pipes per nozzle, of the pipe's key: the row id goes",
         "select count(*) from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)",
         {"|   |   PROJECT [] (\n|   |   |   RESTRICT [] (\n|   |   |   |   OUTER OJPRED EXISTS JOIN",
          ", davavo.p.fromnozzle\n|   |   |   |   |   |   )\n", "(PEXPR2) = (null)\n", ", 0\n"},
         11},
        {"a nozzle that met none is not looked up again by its object id to be counted: the count reads its value",
         "select count(*) from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)",
         {"|   |   , 0\n|   |   , PEXPR1\n|   |   , PEXPR1\n|   |   )\n|   , count (*)"},
         11},
        {"the row ids that the rows of an IN subquery carried, and that nothing reads, are gone",
         "select count(*) from pipe where oid in (select pipe from valve where tag = 'XV-1001')",
         {", davavo.valve.pipe\n|   |   |   |   |   |   |   , davavo.valve.tag\n|   |   |   |   |   |   |   )\n",
          ", davavo.pipe.oid\n|   |   |   )\n"},
         11},
        {"they keep a column that an aggregate reads",
         "select count(*), max(v.cv) from valve v where not exists (select * from pipe p where p.oid = v.pipe)",
         {"OUTER OJPRED EXISTS JOIN", ", davavo.v.cv\n|   |   |   |   |   , davavo.v.pipe\n|   |   |   |   |   )\n",
          "max ("},
         11},
    };
    for (const plan_case_t &c : cases) {
        const std::string on = plan(c.text);
        EXPECT_TRUE(in_order(on, c.pieces)) << c.what << "\n" << on;
        EXPECT_FALSE(in_order(plan(c.text, off(c.phase)), c.pieces)) << c.what << " without phase " << c.phase;
    }
}

// An equality join gets a hash index, a range join an ordered one, and "<>" none: it stays a
// nested loop.
TEST_F(Plans, TheDynamicIndexFollowsTheComparison) {
    struct {
        const char *text;
        int method;
        int kind; // the dynamic index's method letter, 0 for none
    } cases[] = {
        {"select p.tag, v.tag from pipe p, valve v where v.pipe = p.segmentcount", 2, 'H'},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe < p.oid", 2, 'B'},
        {"select p.tag, v.tag from pipe p, valve v where v.pipe <> p.oid", 0, 0},
    };
    for (auto &c : cases) {
        const std::vector<qt_join_t *> js = joins(c.text);
        ASSERT_EQ(js.size(), 1u) << c.text;
        EXPECT_EQ(js[0]->method, c.method) << c.text;
        qtree_t *inner = js[0]->rq();
        if (c.kind) {
            ASSERT_EQ(inner->nodetype(), 2) << c.text;
            EXPECT_EQ(static_cast<qt_didx_t *>(inner)->idxkind, c.kind) << c.text;
        } else {
            EXPECT_NE(inner->nodetype(), 2) << c.text;
        }
    }
}

// An equality join's dynamic index is keyed on every equality between a column of each input,
// and those equalities leave the predicate list for the key; other comparisons stay predicates
// and key nothing further.
TEST_F(Plans, TheDynamicIndexKeysEveryEquality) {
    struct {
        const char *text;
        int keys;  // key columns of the dynamic index
        int preds; // predicates left to the join
    } cases[] = {
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter", 1, 0},
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter and a.length = b.length", 2, 0},
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter and a.length = b.length "
         "and a.tag = b.tag",
         3, 0},
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter and a.length < b.length", 1, 1},
        {"select a.tag, b.tag from pipe a, pipe b where a.diameter = b.diameter and a.length = b.diameter", 1, 1},
        {"select a.tag, b.tag from pipe a, pipe b where a.length < b.length and a.diameter < b.diameter", 1, 1},
    };
    for (auto &c : cases) {
        const std::vector<qt_join_t *> js = joins(c.text);
        ASSERT_EQ(js.size(), 1u) << c.text;
        EXPECT_EQ(js[0]->method, 2) << c.text;
        ASSERT_EQ(js[0]->rq()->nodetype(), 2) << c.text << "\n" << plan(c.text);
        auto *d = static_cast<qt_didx_t *>(js[0]->rq());
        ASSERT_NE(d->keylist, nullptr) << c.text;
        EXPECT_EQ(d->keylist->count(), c.keys) << c.text << "\n" << plan(c.text);
        EXPECT_EQ(js[0]->jpreds ? js[0]->jpreds->count() : 0, c.preds) << c.text << "\n" << plan(c.text);
    }
}

// A stored table's index on the inner side keys the join by the comparison, also an outer
// join's: no dynamic index is built over that input.
TEST_F(Plans, AStoredIndexKeysTheInnerSide) {
    const struct {
        const char *text;
        const char *key;
    } cases[] = {
        {"select a.tbl, b.col from davavo.systables a, davavo.syscolumns b where b.tbl = a.tbl", "(davavo.b.tbl) = ()"},
        {"select a.tbl, b.col from davavo.systables a, davavo.syscolumns b where b.tbl > a.tbl", "(davavo.b.tbl) > ()"},
        {"select a.tbl, b.col from davavo.systables a, outer davavo.syscolumns b where b.tbl = a.tbl",
         "(davavo.b.tbl) = ()"},
    };
    for (const auto &c : cases) {
        const std::string p = plan(c.text);
        EXPECT_TRUE(in_order(p, {"AUG_NESTED_LOOP-JOIN", "davavo.a", "davavo.b", "syscolidx,\n", c.key}))
            << c.text << "\n"
            << p;
        EXPECT_EQ(count(p, "DYN. INDEX"), 0) << c.text << "\n" << p;
        const std::vector<qt_join_t *> js = joins(c.text);
        ASSERT_EQ(js.size(), 1u) << c.text;
        EXPECT_EQ(js[0]->method, 2) << c.text;
    }
}

// Three tables, the nozzles the smallest after their restriction, only the pipes and valves
// related: no pair exists after the nozzles, so the pipes come in as a product, the valves
// through their predicate.
TEST_F(Plans, ThreeTablesJoinSmallestFirstThenThroughPredicates) {
    const char *q = "select p.tag from pipe p, valve v, nozzle n where v.pipe = p.oid and n.rating = 150";
    const std::string p = plan(q);
    EXPECT_TRUE(
        in_order(p, {"AUG_NESTED_LOOP-JOIN", "NESTED_LOOP-JOIN", "davavo.n", "davavo.p", "DYN. INDEX", "davavo.v"}))
        << p;
    EXPECT_TRUE(in_order(plan(q, off(7)), {"davavo.p", "davavo.v", "davavo.n"}));
}

// A chain of twelve tables: the ten joins of the top form the chain, the two lowest tables are
// joined as an input of their own; every join gets a key.
TEST_F(Plans, AChainOfTwelveIsOptimizedInPieces) {
    std::string text = "select t1.tag from pipe t1";
    for (int i = 2; i <= 12; ++i)
        text += ", pipe t" + std::to_string(i);
    text += " where t1.oid = t2.oid";
    for (int i = 3; i <= 12; ++i)
        text += " and t" + std::to_string(i - 1) + ".oid = t" + std::to_string(i) + ".oid";
    const std::vector<qt_join_t *> js = joins(text.c_str());
    ASSERT_EQ(js.size(), 11u);
    for (qt_join_t *j : js)
        EXPECT_EQ(j->method, 2);
    // The lowest join still joins t1 and t2 with each other.
    const std::string p = plan(text.c_str());
    const std::size_t t1 = p.find("davavo.t1 ["), t2 = p.find("davavo.t2 [");
    ASSERT_NE(t1, std::string::npos);
    ASSERT_NE(t2, std::string::npos);
    for (int i = 3; i <= 12; ++i)
        EXPECT_GT(p.find("davavo.t" + std::to_string(i) + " ["), std::max(t1, t2)) << i << "\n" << p;
    for (qt_join_t *j : joins(text.c_str(), off(7)))
        EXPECT_EQ(j->method, 0);
}

// A join without a predicate stays a join without key.
TEST_F(Plans, AJoinWithoutPredicateHasNoKey) {
    const std::vector<qt_join_t *> js = joins("select p.tag from pipe p, valve v");
    ASSERT_EQ(js.size(), 1u);
    EXPECT_EQ(js[0]->jtype, 8);
    EXPECT_EQ(js[0]->method, 0);
}

// The index delivers one ascending column: a descending order, two columns and the row id
// keep their sort.
TEST_F(Plans, SortsTheIndexCannotDeliverStay) {
    const char *const texts[] = {
        "select tbl from davavo.systables order by tbl desc",
        "select tbl, owner from davavo.systables order by tbl, owner",
        "select tag from pipe order by rowid",
    };
    for (const char *t : texts)
        EXPECT_EQ(count(plan(t), "SORT ["), 1) << t << "\n" << plan(t);
    EXPECT_EQ(count(plan("select tbl from davavo.systables order by tbl"), "SORT ["), 0);
    EXPECT_EQ(count(plan("select tbl from davavo.systables order by tbl", off(8)), "SORT ["), 1);
}

// The rows of a table scan are distinct on the row id: its DISTINCT goes.
TEST_F(Plans, DistinctOnTheRowIdGoes) {
    const char *q = "select distinct rowid from pipe";
    EXPECT_EQ(count(plan(q), "distinct"), 0) << plan(q);
    EXPECT_EQ(count(plan(q, off(11)), "distinct"), 1);
}

// A DISTINCT whose input is not sorted removes only repeated rows that follow each other: it
// does not make the projection above distinct.
TEST_F(Plans, ADistinctOverUnsortedRowsGuaranteesNothing) {
    const char *q = "select mark from nozzle intersect select mark from nozzle where rating > 150";
    EXPECT_EQ(count(plan(q, off(11)), "PROJECT [] distinct (\n|   SORT"), 1);
    EXPECT_EQ(count(plan(q), "PROJECT [] distinct (\n|   SORT"), 1) << plan(q);
}

// ---------------------------------------------------------------------------------------------
// Aggregates through index ends, on a storage whose indexes answer for their ends

namespace {

bool ends_yes(rss_hdl_t *, char) { return true; }

class IndexEnds : public Plans {
  protected:
    void SetUp() override {
        Plans::SetUp();
        old_ = opt_set_ends_query(ends_yes);
    }
    void TearDown() override {
        opt_set_ends_query(old_);
        Plans::TearDown();
    }
    opt_ends_query_t old_ = nullptr;
};

} // namespace

TEST_F(IndexEnds, MinAndMaxReadTheIndexEnds) {
    const std::string one = plan("select max(tbl) from davavo.systables");
    EXPECT_TRUE(in_order(one, {"PROJECT", "davavo.systables", "INDEX SCAN OF (", "systblidx,LAST", "max ("})) << one;
    EXPECT_EQ(count(one, "TABLE SCAN"), 0) << one;
    const std::string two = plan("select min(tbl), max(tbl) from davavo.systables");
    EXPECT_TRUE(in_order(two, {"JOIN", "systblidx,FIRST", "min (", "systblidx,LAST", "max ("})) << two;
    EXPECT_EQ(count(plan("select max(tbl) from davavo.systables", off(9)), "LAST"), 0);
}

TEST_F(IndexEnds, OtherAggregatesAndGroupsAreLeftAlone) {
    const char *const texts[] = {
        "select count(*) from davavo.systables",
        "select max(tbl) from davavo.systables group by owner",
        "select max(owner) from davavo.systables",
        "select max(tbl) from davavo.systables where owner = 'davavo'",
    };
    for (const char *t : texts) {
        const std::string p = plan(t);
        EXPECT_EQ(count(p, "LAST") + count(p, "FIRST,"), 0) << t << "\n" << p;
    }
}

// The storage of this system answers that its indexes give no ends: the table is scanned.
TEST_F(Plans, WithoutIndexEndsTheAggregateScans) {
    const std::string p = plan("select max(tbl) from davavo.systables");
    EXPECT_EQ(count(p, "LAST"), 0) << p;
}

// ---------------------------------------------------------------------------------------------
// The index records of an AND of comparisons, and the removal of the other comparisons

namespace {

class IndexFields : public env_test {
  protected:
    void SetUp() override {
        env_test::SetUp();
        tblno_ = table("systables")->tblno;
        tbl_ = scan(tblno_);
    }
    std::vector<idxinfo_t *> records(etree_t *x) {
        sql_idxlist *list = nullptr;
        x->getidxflds(&qe, tbl_, list);
        std::vector<idxinfo_t *> out;
        if (list) {
            pl_iter_t it(*list);
            while (auto *r = static_cast<idxinfo_t *>(it.next()))
                out.push_back(r);
        }
        lists_.push_back(list);
        return out;
    }
    void TearDown() override {
        for (sql_idxlist *&l : lists_)
            opt_free_idxlist(l);
        env_test::TearDown();
    }
    int tblno_ = 0;
    qt_tbl_t *tbl_ = nullptr;
    std::vector<sql_idxlist *> lists_;
};

} // namespace

TEST_F(IndexFields, EachComparisonOfAnIndexColumnGivesARecord) {
    // A value first is turned round: 'p' < tbl is tbl > 'p'.
    et_relop_t *turned = rel(2, text("p"), col(tblno_, "tbl"));
    std::vector<idxinfo_t *> r = records(turned);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->keyop, 3);
    EXPECT_EQ(r[0]->scanpos, 1);
    EXPECT_EQ(turned->op, 3);
    EXPECT_EQ(turned->le()->psr_nodetype(), 5);
    // An IN of one value is an equality; of two, a scan for order.
    et_relop_t *one = rel(6, col(tblno_, "tbl"), text("a"));
    r = records(one);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->scanpos, 0);
    EXPECT_EQ(one->op, 0);
    etree_t *two_values = text("a");
    two_values->next = text("b");
    r = records(rel(6, col(tblno_, "tbl"), two_values));
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]->scanpos, 6);
    EXPECT_EQ(r[0]->wholeidx, 1);
    // An AND gives both sides' records, an OR none, a column without index none.
    EXPECT_EQ(records(logop(0, rel(0, col(tblno_, "tbl"), text("a")), rel(3, col(tblno_, "tbl"), text("b")))).size(),
              2u);
    EXPECT_EQ(records(logop(1, rel(0, col(tblno_, "tbl"), text("a")), rel(3, col(tblno_, "tbl"), text("b")))).size(),
              0u);
    EXPECT_EQ(records(rel(0, col(tblno_, "owner"), text("a"))).size(), 0u);
}

TEST_F(IndexFields, TheOtherComparisonsOfTheAndGo) {
    et_relop_t *first = rel(0, col(tblno_, "tbl"), text("a")), *other = rel(3, col(tblno_, "tbl"), text("b"));
    etree_t *both = logop(0, other, first);
    std::vector<idxinfo_t *> r = records(first);
    ASSERT_EQ(r.size(), 1u);
    etree_t *out = nullptr;
    both->rm_subpred(r[0], out);
    EXPECT_EQ(out, first);
}

// A correlated EXISTS through a nullable column that its condition compares joins the outer
// rows to their counts on the plain equality (a key); when the condition lets a NULL through,
// and for NOT EXISTS, a NULL still meets its own count: the key's equality takes NULL as a
// value, and a merge join serves it (the count join looks the pipes up by object id). With the
// projection phase each valve looks its pipe up instead, NULL or not.
TEST_F(Plans, AnExistsThroughANullableColumnIsKeyedWhenItsConditionRejectsNull) {
    const std::string keyed = plan(
        "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.length > 5)");
    EXPECT_EQ(count(keyed, "= (null) ( OJ PRED )"), 0) << keyed;
    EXPECT_EQ(count(keyed, "[NESTED_LOOP-JOIN]"), 0) << keyed;
    const std::string kept = plan(
        "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe or v.pipe is null)");
    EXPECT_GT(count(kept, "= (null) ( OJ PRED )"), 0) << kept;
    const std::string not_exists = plan(
        "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe)");
    EXPECT_EQ(count(not_exists, "= (null) ( OJ PRED )"), 0) << not_exists;
    EXPECT_EQ(count(not_exists, "[NESTED_LOOP-JOIN]"), 0) << not_exists;
    EXPECT_EQ(count(not_exists, "[MERGE-JOIN]"), 0) << not_exists;
    EXPECT_TRUE(in_order(not_exists, {"[AUG_NESTED_LOOP-JOIN]", "TIDIDX,"})) << not_exists;
    // Without it the outer rows meet their counts in a merge join; the count join looks each pipe up.
    const std::string joined_back = plan(
        "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe)", off(11));
    EXPECT_EQ(count(joined_back, "[MERGE-JOIN]"), 1) << joined_back;
    EXPECT_TRUE(in_order(joined_back, {"[MERGE-JOIN]", "[AUG_NESTED_LOOP-JOIN]", "TIDIDX,"})) << joined_back;
    const std::string by_tag = plan("select count(*) from valve v where not exists "
                                    "(select * from pipe p where p.oid = v.pipe and p.tag like 'P2%')");
    EXPECT_EQ(count(by_tag, "[NESTED_LOOP-JOIN]"), 0) << by_tag;
}

// A row id that the select list reads stays, and so does one below a plain select or a DISTINCT:
// rows that a cursor positions on (the sort under a DISTINCT puts back the row id of the row it
// hands up, which WHERE CURRENT OF reads).
TEST_F(Plans, RowIdsThatMayBeReadStay) {
    for (const char *text :
         {"select tag, rowid from valve where tag = 'XV-1001'",
          "select p.tag, v.tag from pipe p, valve v where v.pipe = p.oid", "select distinct cv from valve"}) {
        const std::string unread = plan(text), kept = plan(text, off(11));
        EXPECT_GT(count(kept, "rowid"), 0) << kept;
        EXPECT_EQ(count(unread, "rowid"), count(kept, "rowid")) << unread;
    }
}

// A count join that may meet an outer row more than once keeps its grouping: many pipes start
// at one nozzle.
TEST_F(Plans, TheCountOfAnExistsThatMeetsManyRowsKeepsItsGroups) {
    const std::string p = plan(
        "select count(*) from nozzle n where exists (select * from pipe p where p.fromnozzle = n.oid)");
    EXPECT_EQ(count(p, "GROUP BY"), 1) << p;
    EXPECT_EQ(count(p, "(null)"), 0) << p;
}

// EXISTS and NOT EXISTS through an object id: the count join looks the class table up once per
// distinct correlation value instead of sorting it for a merge join; with the projection phase
// each valve of one scan looks its pipe up, with no sort and no join back.
TEST_F(Plans, TheCountJoinOfAnExistsByObjectIdLooksTheObjectsUp) {
    for (const char *text :
         {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.fromnozzle < 9)",
          "select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
          "and p.tag like 'P2%')",
          "select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe and p.length > 5)"}) {
        const std::string p = plan(text, off(11));
        EXPECT_TRUE(in_order(p, {"OUTER OJPRED EXISTS JOIN [][AUG_NESTED_LOOP-JOIN]", "SORT", "davavo.v", "davavo.p",
                                 "TIDIDX,", "(davavo.p.oid) = ()"}))
            << p;
        EXPECT_EQ(count(p, "TABLE SCAN"), 2) << p; // the valves twice, the pipes not at all
        EXPECT_EQ(count(p, "[NESTED_LOOP-JOIN]"), 0) << p;
        const std::string once = plan(text);
        EXPECT_TRUE(in_order(once, {"OUTER OJPRED EXISTS JOIN [][AUG_NESTED_LOOP-JOIN]", "davavo.v", "TABLE SCAN",
                                    "davavo.p", "TIDIDX,", "(davavo.p.oid) = ()"}))
            << once;
        EXPECT_EQ(count(once, "TABLE SCAN"), 1) << once;
        EXPECT_EQ(count(once, "SORT"), 0) << once;
        EXPECT_EQ(count(once, "-JOIN]"), 1) << once;
    }
}

// The outer rows that a count of 0 lets through are looked up again by object id only for columns
// other than the object id: counting them reads the tested values themselves.
TEST_F(Plans, TheObjectsThatMetNoneAreLookedUpForTheirOtherColumnsOnly) {
    for (const char *text :
         {"select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)",
          "select count(*) from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)"}) {
        const std::string counted = plan(text);
        EXPECT_EQ(count(counted, "TIDIDX,"), 0) << counted;
        EXPECT_EQ(count(counted, "-JOIN]"), 1) << counted;
        const std::string kept = plan(text, off(11));
        EXPECT_EQ(count(kept, "TIDIDX,"), 1) << kept;
    }
    const std::string marks = plan(
        "select mark from nozzle n where not exists (select * from pipe p where p.fromnozzle = n.oid)");
    EXPECT_EQ(count(marks, "TIDIDX,"), 1) << marks;
}

// NOT IN over a subquery column that may be NULL, of a column that is never NULL: the inner
// rows with a NULL meet every outer value, which a merge join on the plain equality serves.
TEST_F(Plans, NotInOfANonNullColumnIsAMergeJoin) {
    for (const char *text :
         {"select count(*) from pipe where oid not in (select pipe from valve)",
          "select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)",
          "select count(*) from nozzle where oid not in (select fromnozzle from pipe "
          "where tag like 'P1%')"}) {
        const std::string p = plan(text);
        EXPECT_EQ(count(p, "[NESTED_LOOP-JOIN]"), 0) << p;
        EXPECT_GT(count(p, "[MERGE-JOIN]"), 0) << p;
    }
}

// The conditions of an unnested subquery that read its own block alone filter its rows below
// the outer join, before they are sorted or looked up; the correlation comparison keys the join
// and a condition that reads the outer row stays among its predicates.
TEST_F(Plans, TheInnerConditionsOfAnUnnestedSubqueryFilterBelowTheOuterJoin) {
    const struct {
        const char *text;
        const char *inner;
    } cases[] = {
        {"select count(*) from nozzle where oid not in (select fromnozzle from pipe where tag like 'P1%')",
         "like (P1%)"},
        {"select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)", "<> (null)"},
        {"select count(*) from pipe p where not exists (select * from valve v where v.pipe = p.oid and v.cv > 50)",
         "> (50)"},
    };
    for (const auto &c : cases) {
        const std::string p = plan(c.text);
        EXPECT_TRUE(in_order(p, {"OUTER OJPRED EXISTS JOIN", "RESTRICT", c.inner})) << p;
        EXPECT_EQ(count(p, std::string(c.inner) + " ( OJ PRED )"), 0) << p;
        const std::string kept = plan(c.text, off(7));
        EXPECT_GT(count(kept, std::string(c.inner) + " ( OJ PRED )"), 0) << kept;
    }
    const std::string both = plan("select count(*) from pipe p where not exists (select * from valve v "
                                  "where v.pipe = p.oid and (v.cv > 5 or p.length > 5))");
    EXPECT_GT(count(both, "( OJ PRED )"), 0) << both;
    // Each pipe looked up by its object id: the condition is checked on the row found.
    const std::string looked_up = plan("select count(*) from valve v where not exists (select * from pipe p "
                                       "where p.oid = v.pipe and p.tag like 'P2%')");
    EXPECT_TRUE(
        in_order(looked_up, {"OUTER OJPRED EXISTS JOIN [][AUG_NESTED_LOOP-JOIN]", "like (P2%) ( OJ PRED )", "TIDIDX,"}))
        << looked_up;
}

// A class table restricted on another column and looked up by its object id stays the inner
// side, read one row per outer row, rather than the outer one with a dynamic index over the
// other table.
TEST_F(Plans, ARestrictedClassTableLookedUpByObjectIdStaysInside) {
    const std::string p = plan("select count(*) from valve v, pipe p where v.pipe = p.oid and p.length > 5");
    EXPECT_TRUE(
        in_order(p, {"[AUG_NESTED_LOOP-JOIN]", "davavo.v", "TABLE SCAN", "davavo.p", "TIDIDX,", "(davavo.p.oid) = ()"}))
        << p;
    EXPECT_EQ(count(p, "DYN. INDEX"), 0) << p;
}


// An input with one row per key value (the groups of an EXISTS count) meets each row of the
// other input of an equality join at most once, so the DISTINCT projection over their join goes;
// over a join whose key side repeats its values, and over a sort of a join's columns, it stays.
TEST_F(Plans, ADistinctProjectionOverAJoinOfOneRowPerKeyGoes) {
    const struct {
        const char *text;
        int distinct; // DISTINCT projections left
    } cases[] = {
        // An EXISTS by object id keeps none: each outer row looks its object up, and the distinct
        // correlation values go with their join back.
        {"select count(*) from valve v where exists (select * from pipe p where p.oid = v.pipe "
         "and p.fromnozzle < 1000000)",
         0},
        {"select count(*) from valve v where not exists (select * from pipe p where p.oid = v.pipe "
         "and p.tag like 'CWS%')",
         0},
        {"select tag from pipe q where exists (select * from nozzle n where n.oid = q.fromnozzle and n.rating > 150)",
         0},
        {"select distinct p.oid, p.tag from valve v, pipe p where v.pipe = p.oid", 1},
        {"select distinct e.oid, e.tag from nozzle n, equipment e where n.equipment = e.oid", 1},
        {"select distinct n.equipment, e.tag from nozzle n, equipment e where n.equipment = e.oid", 1},
        // The object ids of NOT IN's outer rows are distinct, and so are the nozzles that each look
        // their one equipment up.
        {"select count(*) from pipe where oid not in (select pipe from valve where pipe is not null)", 0},
        {"select distinct n.oid, n.mark from nozzle n, equipment e where n.equipment = e.oid", 0},
        // One row of an uncorrelated scalar subquery meets each pipe once.
        {"select count(*) from pipe where length > (select avg(length) from pipe)", 0},
    };
    auto distinct = [&](const char *text, unsigned mask) {
        int n = 0;
        for (qtree_t *p : nodes(text, NODE_PROJECT, mask))
            n += static_cast<qt_project_t *>(p)->attr.distinct ? 1 : 0;
        return n;
    };
    for (const auto &c : cases) {
        EXPECT_EQ(distinct(c.text, 0), c.distinct) << c.text;
        EXPECT_GE(distinct(c.text, off(11)), c.distinct) << c.text;
    }
    EXPECT_EQ(distinct(cases[0].text, off(11)), 2);
}


// Rows ordered on a sort's leading keys and distinct on them are in the order of all its keys:
// the sort goes. Rows that repeat the leading keys keep it.
TEST_F(Plans, ASortOverRowsDistinctOnItsLeadingKeysGoes) {
    const struct {
        const char *text;
        std::size_t sorts; // sorts left
    } cases[] = {
        {"select v.pipe, count(*) from valve v group by v.pipe order by 1, 2", 1},
        {"select n.equipment, count(*) from nozzle n group by n.equipment order by 1, 2 desc", 1},
        {"select n.equipment, n.rating, count(*) from nozzle n group by n.equipment, n.rating order by 1, 3", 2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nodes(c.text, NODE_SORT).size(), c.sorts) << c.text;
        EXPECT_EQ(nodes(c.text, NODE_SORT, off(8)).size(), 2u) << c.text;
    }
}
