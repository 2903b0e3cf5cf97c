// Query-tree construction from query blocks: the shapes of FROM, WHERE, GROUP BY, HAVING,
// ORDER BY, DISTINCT, the statement kinds and the set operations, checked on the plan print.
#include "psr_fixture.h"

namespace {

// Fixture for checking how query blocks become a plan tree. Its helpers wrap the parser calls that
// return a node through an out parameter, so a test can build a tree in one expression. Most tests
// go through build() and read the printed plan. The set-operation rewrites call do_qtr directly
// and inspect the blocks and join lists it leaves behind.
class Build : public psr_test {
  protected:
    // st is set to -1 first, so a later ST_OK must have been written by psr_build_tree and cannot
    // be left over from an earlier helper. The order list is passed on as the same object, and it
    // may be rewritten: the DISTINCT test reads its keys again after the build.
    qtree_t *build(qtree_t *q, sql_selist *order = nullptr, int flag = 1) {
        qtree_t *root = nullptr;
        st = -1;
        q->psr_build_tree(st, order, flag, root);
        return root;
    }
    // all is 1 for UNION ALL and 0 for a union that removes duplicates. The static_cast makes no
    // run-time check, so it holds only while psr_get_union yields a qt_union_t; the two helpers
    // below depend on their calls in the same way.
    qt_union_t *unite(qtree_t *l, qtree_t *r, int all) {
        qtree_t *u = nullptr;
        psr_get_union(st, l, r, all, u);
        return static_cast<qt_union_t *>(u);
    }
    qt_inter_t *intersect(qtree_t *l, qtree_t *r) {
        qtree_t *n = nullptr;
        psr_get_inter(st, l, r, n);
        return static_cast<qt_inter_t *>(n);
    }
    qt_minus_t *minus(qtree_t *l, qtree_t *r) {
        qtree_t *n = nullptr;
        psr_get_minus(st, l, r, n);
        return static_cast<qt_minus_t *>(n);
    }
    // Turns an expression into the number that a sort key carries in its second place, for keys
    // that name an expression instead of a select position.
    int expr_key(etree_t *x) { return psr_addexpr(x); }
    status_t st = 0;
};

TEST_F(Build, SelectOfColumns) {
    int t = table("t");
    qtree_t *root = build(query({{col(t, "a", 1), col(t, "b", 2)}, {t}}));
    ASSERT_EQ(st, ST_OK);
    // ids_out leaves the brackets after each node name empty, so the whole text can be compared
    // without fixing node numbers. The innermost projection adds the row id to the two columns,
    // the middle one passes on all three, and the top one cuts back to the two selected items.
    EXPECT_EQ(ids_out(plan(root)), "PROJECT [] (\n"
                                   "|   PROJECT [] (\n"
                                   "|   |   PROJECT [] (\n"
                                   "|   |   |   u.t [](\n"
                                   "|   |   |   |   TABLE SCAN\n"
                                   "|   |   |   )\n"
                                   "|   |   , u.t.a\n"
                                   "|   |   , u.t.b\n"
                                   "|   |   , u.t.rowid\n"
                                   "|   |   )\n"
                                   "|   , PEXPR1\n"
                                   "|   , PEXPR2\n"
                                   "|   , PEXPR3\n"
                                   "|   )\n"
                                   ", PEXPR1\n"
                                   ", PEXPR2\n"
                                   ")");
}

TEST_F(Build, ThreeTablesJoinInFromOrder) {
    int t = table("t");
    int u = table("u");
    int v = table("v");
    // The predicate links t and u only, yet v is joined as well. Numbers follow first use: v.c is
    // PEXPR1 and t.a PEXPR2 from the select list, then u.b becomes PEXPR3 from WHERE, which is why
    // the restriction prints PEXPR2 = PEXPR3.
    qtree_t *root = build(query({{col(v, "c", 1), col(t, "a", 1)}, {t, u, v}, cmp(col(t, "a", 1), 0, col(u, "b", 1))}));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"RESTRICT", "JOIN", "JOIN", "u.t", "u.t.a", "u.t.rowid", "u.u", "u.u.b", "u.u.rowid",
                             "u.v", "u.v.c", "u.v.rowid", "(PEXPR2) = (PEXPR3)"}));
}

TEST_F(Build, DistinctWithOrderByKeysAllColumnsOnce) {
    int t = table("t");
    // The same key is given twice, and neither copy names a select position. The trailing 1 in the
    // query below asks for DISTINCT, so the sort has to cover both selected columns to bring equal
    // rows together.
    sql_selist *order = keys({{0, expr_key(col(t, "b", 2))}, {0, expr_key(col(t, "b", 2))}});
    qtree_t *root = build(query({{col(t, "a", 1), col(t, "b", 2)}, {t}, nullptr, {}, nullptr, 1}), order);
    ASSERT_EQ(st, ST_OK);
    // The key b comes first, column a follows; the repeated key is dropped.
    ASSERT_EQ(order->count(), 2);
    // Two keys go in and two come out, so the count alone would not reveal the change. num is the
    // zero-based select position: b is the second item and gives 1, a is the first and gives 0.
    EXPECT_EQ(order->at(0)->bynum, 1);
    EXPECT_EQ(order->at(0)->num, 1);
    EXPECT_EQ(order->at(1)->num, 0);
    // The sort runs on b, then a (PEXPR2, PEXPR1), while the final list is back in select order
    // (PEXPR1, PEXPR2).
    EXPECT_TRUE(in_order(plan(root), {"PROJECT [", "INTO TEMP", "distinct (", "SORT [", "PROJECT [", "SORT BY (",
                                      ", PEXPR2", ", PEXPR1", "),", ", PEXPR1\n, PEXPR2\n)"}));
}

TEST_F(Build, OrderByAColumnNotSelectedIsCarriedAndDropped) {
    int t = table("t");
    // Column c is missing from the select list, so the projection under the sort has to supply it
    // as PEXPR2. The third member, 1, makes the key print as DESC.
    sql_selist *order = keys({{0, expr_key(col(t, "c", 3)), 1}});
    qtree_t *root = build(query({{col(t, "a", 1)}, {t}}), order);
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    EXPECT_TRUE(
        in_order(p, {"SORT [", "PROJECT [", "PROJECT [", "u.t.a", "u.t.c", "SORT BY (", ", PEXPR2 DESC", "),"}));
    // The last ")\n, " closes the top node's child, so the tail from there is the top projection's
    // own list. If the pattern were missing, rfind would give npos and substr would throw
    // std::out_of_range.
    EXPECT_EQ(ids_out(p).substr(ids_out(p).rfind(")\n, ")), ")\n, PEXPR1\n)"); // c is dropped
}

TEST_F(Build, GroupedCountSortsOnTheGroupingColumn) {
    int t = table("t");
    // aggr(2, nullptr) prints as count (*). The grouping column is not selected, but it must still
    // be read and sorted, because the grouping projection above the sort works on PEXPR1 in that
    // order.
    qtree_t *root = build(query({{aggr(2, nullptr)}, {t}, nullptr, {col(t, "a", 1)}}));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(plan(root), {"PROJECT [", "PROJECT [", "SORT [", "u.t.a", "SORT BY (\n|   |   |   , PEXPR1\n",
                                      "count (*)", "GROUP BY (", ", PEXPR1"}));
}

TEST_F(Build, GroupByWithoutAggregatesComputesTheConstantOne) {
    int t = table("t");
    qtree_t *root = build(query({{num(5)}, {t}, nullptr, {col(t, "a", 1)}}));
    ASSERT_EQ(st, ST_OK);
    // With no aggregate in the select list, the grouping projection computes a plain 1 per group.
    // The selected 5 appears only after GROUP BY, in the list of a projection above it.
    EXPECT_TRUE(in_order(plan(root), {"SORT [", "),", ", 1\n", "GROUP BY (", ", 5\n)"}));
}

TEST_F(Build, HavingRestrictsTheGroups) {
    int t = table("t");
    // Operator 3 prints as >, as 0 prints as = elsewhere. The count is used by HAVING alone, yet
    // it needs a slot of its own: a is PEXPR1, so the count becomes PEXPR2.
    qtree_t *root = build(query({{col(t, "a", 1)}, {t}, nullptr, {col(t, "a", 1)}, cmp(aggr(2, nullptr), 3, num(1))}));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    // A parent prints before its child, so RESTRICT ahead of the grouping PROJECT means the filter
    // runs on finished groups.
    EXPECT_TRUE(in_order(p, {"RESTRICT", "PROJECT [", "SORT [", "u.t.a", "GROUP BY", "(PEXPR2) > (1)"}));
}

TEST_F(Build, AStatementWithOrderByRegistersTwoTemporaryTablesInsertNone) {
    for (int kind : {1, 2}) {
        SCOPED_TRACE(kind);
        // Each kind gets a fresh fixture state; the kind, the tables and the union are then set up
        // again, since those of the previous round belong to the state just torn down.
        TearDown();
        SetUp();
        set_kind(kind);
        int t = table("t");
        qt_union_t *u = unite(query({{col(t, "a", 1)}, {t}}), query({{col(t, "b", 2)}, {t}}), 1);
        // Read after the inputs exist and just before the build, so the difference counts only
        // tables that the build registers.
        int before = table_count();
        // This key names select position 1 and carries no expression number, unlike the {0, expr}
        // keys used above.
        qtree_t *root = build(u, keys({{1, 0}}));
        ASSERT_EQ(st, ST_OK);
        auto *top = dynamic_cast<qt_project_t *>(root);
        ASSERT_NE(top, nullptr);
        if (kind == 1) {
            // New tables take the current count as their number. If before were 1, the build would
            // hand out 1, 2 and 3, and the top projection would hold 3, which is before + 2.
            EXPECT_EQ(top->attr.ttblno, before + 2); // the sort's table, then two
            EXPECT_EQ(top->attr.intokind, 1);
        } else {
            EXPECT_EQ(top->attr.intotemp, 0);
        }
    }
}

TEST_F(Build, DeleteMaterialisesTheRowIds) {
    set_kind(4);
    int t = table("t");
    // The select list is empty, so the row id comes first as PEXPR1 and a, needed by the predicate
    // alone, becomes PEXPR2. The top list keeps just the row id.
    qtree_t *root = build(query({{}, {t}, cmp(col(t, "a", 1), 0, num(1))}));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(
        plan(root), {"PROJECT [", "INTO TEMP", "RESTRICT", "u.t.rowid", "u.t.a", "(PEXPR2) = (1)", ", PEXPR1\n)"}));
}

TEST_F(Build, UpdateMaterialisesTheItemsAndTheRowId) {
    set_kind(3);
    int t = table("t");
    // Here the new value comes first: b is PEXPR1, the row id PEXPR2, and a is read for the
    // predicate but left out of the top list. Swapping the first two would change what each output
    // position means.
    qtree_t *root = build(query({{col(t, "b", 2)}, {t}, cmp(col(t, "a", 1), 0, num(1))}));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(
        plan(root), {"PROJECT [", "INTO TEMP", "RESTRICT", "u.t.b", "u.t.rowid", "u.t.a", ", PEXPR1\n, PEXPR2\n)"}));
}

TEST_F(Build, InsertSelectOfOneColumnTwiceGoesThroughBaseColumns) {
    set_kind(2);
    int s = table("s");
    // Both items are the same column, so the top list prints PEXPR1 twice, not PEXPR1 and PEXPR2.
    qt_project_t *q = query({{col(s, "x", 1), col(s, "x", 1)}, {s}});
    qtree_t *root = build(q);
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    // The row ids are materialised first, then the column is read once above them.
    EXPECT_TRUE(in_order(
        p, {"PROJECT [", "PROJECT [", "PROJECT [", "INTO TEMP", "u.s.rowid", ", u.s.x", ", PEXPR1\n, PEXPR1\n)"}));
}

TEST_F(Build, WhereChainMergesIntoOneRestriction) {
    int t = table("t");
    qt_project_t *q = query({{col(t, "a", 1)}, {t}, cmp(col(t, "a", 1), 0, num(3))});
    psr_blk *b = blk(q);
    // Each psr_get_rnode call wraps the restriction passed to it, so the chain runs c, b, a from
    // the outside in. The merged predicate keeps that order, and since a was already numbered by
    // the select list, c and b become PEXPR2 and PEXPR3.
    b->where = psr_get_rnode(psr_get_rnode(b->where, cmp(col(t, "b", 2), 0, num(2))), cmp(col(t, "c", 3), 0, num(1)));
    qtree_t *root = build(q);
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    EXPECT_TRUE(in_order(p, {"RESTRICT", "(((PEXPR2) = (1))", "and ((PEXPR3) = (2)))", "and ((PEXPR1) = (3))"}));
    // The second search starts one past the first hit, so npos means a single RESTRICT. The check
    // above has already shown that there is at least one.
    EXPECT_EQ(p.find("RESTRICT", p.find("RESTRICT") + 1), std::string::npos);
}

TEST_F(Build, ExistsOverAnAggregatingSubqueryIsRefused) {
    int t = table("t");
    int s = table("s", 1, 1);
    qt_project_t *inner = query({{aggr(0, col(s, "y", 1))}, {s}});
    // EXISTS compares nothing, so both operands are null. The node is there for the join list
    // entry, which ties it to the subquery.
    et_relop_t *ex = cmp(nullptr, 0, nullptr);
    qt_project_t *outer = query({{col(t, "a", 1)}, {t}, ex});
    blk(outer)->add_to_jlist(ex, NEST_EXISTS, QUANT_NONE, inner, 0);
    build(outer);
    EXPECT_EQ(st, ST_NOTIMPL);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
}

TEST_F(Build, UnionWithOrderFlagSortsDistinctUnionAllOnlyProjects) {
    int t = table("t");
    int u = table("u", 0, 1);
    qtree_t *root = build(unite(query({{col(t, "a", 1)}, {t}}), query({{col(u, "b", 1)}, {u}}), 0));
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(plan(root), {"PROJECT [", "INTO TEMP", "distinct (", "SORT [", "UNION [", "u.t.a", "u.u.b",
                                      "SORT BY (", ", PEXPR1"}));
    TearDown();
    SetUp();
    t = table("t");
    u = table("u", 0, 1);
    root = build(unite(query({{col(t, "a", 1)}, {t}}), query({{col(u, "b", 1)}, {u}}), 1));
    ASSERT_EQ(st, ST_OK);
    std::string p = plan(root);
    // The exact line break and one level of indent pin the union directly under the top
    // projection, with no node in between.
    EXPECT_TRUE(in_order(p, {"PROJECT [", "INTO TEMP", "(\n|   UNION ["}));
    EXPECT_EQ(p.find("SORT"), std::string::npos);
    EXPECT_EQ(p.find("distinct"), std::string::npos);
}

TEST_F(Build, AUnionInsideAnotherUnionGetsItsOwnDistinctSort) {
    int t = table("t");
    qt_union_t *inner = unite(query({{col(t, "a", 1)}, {t}}), query({{col(t, "b", 2)}, {t}}), 0);
    qt_union_t *outer = unite(inner, query({{col(t, "c", 3)}, {t}}), 1);
    // The outer union keeps duplicates, so the inner one must remove its own first. If t.a and t.b
    // each give 1, the inner union passes on a single 1 before the rows of t.c are appended. Flag
    // 0 leaves the outer union as the first node printed.
    qtree_t *root = build(outer, nullptr, 0);
    ASSERT_EQ(st, ST_OK);
    EXPECT_TRUE(in_order(
        plan(root), {"UNION [", "PROJECT [", "distinct (", "SORT [", "UNION [", "u.t.a", "u.t.b", "SORT BY", "u.t.c"}));
}

TEST_F(Build, InOverAUnionSplitsIntoTwoComparisonsJoinedByOr) {
    int t = table("t");
    int s = table("s", 1, 1);
    int r = table("r", 1, 2);
    qt_union_t *sub = unite(query({{col(s, "y", 1)}, {s}}), query({{col(r, "z", 1)}, {r}}), 1);
    et_relop_t *in = cmp(col(t, "x", 1), 0, nullptr);
    qt_project_t *outer = query({{col(t, "a", 2)}, {t}, in});
    blk(outer)->add_to_jlist(in, NEST_EQ, QUANT_ANY, sub, 0);
    qtree_t *repl = outer;
    // do_qtr may replace the node it is called on and reports the result through repl, so repl
    // starts as the node itself. Here the outer select stays and only its predicate and join list
    // change.
    ASSERT_EQ(outer->do_qtr(repl), ST_OK);
    EXPECT_EQ(repl, outer);
    psr_joinlist_t *jl = blk(outer)->jlist;
    ASSERT_EQ(jl->count(), 2);
    EXPECT_EQ(jl->at(0)->subq->psr_get_blkptr()->from_list->at(0)->tblno, s);
    EXPECT_EQ(jl->at(1)->subq->psr_get_blkptr()->from_list->at(0)->tblno, r);
    // The second comparison is a new predicate, and it must point to its own join entry; sharing
    // the first one's would tie both comparisons to the same subquery.
    EXPECT_EQ(jl->at(1)->pred->joinptr, jl->at(1));
    EXPECT_EQ(expr(blk(outer)->where->predno), "((u.t.x) = (?\?\?))\n or ((u.t.x) = (?\?\?))");
}

TEST_F(Build, NotInOverAUnionSplitsIntoAnd) {
    int t = table("t");
    int s = table("s", 1, 1);
    qt_union_t *sub = unite(query({{col(s, "y", 1)}, {s}}), query({{col(s, "z", 2)}, {s}}), 0);
    et_relop_t *in = cmp(col(t, "x", 1), 1, nullptr);
    // The negated test sits under an AND, so the split has to replace it in place and leave the a
    // = 1 part alone. AND is required: with x = 5 and branches {5} and {6}, OR would accept x
    // because 5 differs from 6.
    qt_project_t *outer = query({{col(t, "a", 2)}, {t}, logic(in, 0, cmp(col(t, "a", 2), 0, num(1)))});
    blk(outer)->add_to_jlist(in, NEST_NE, QUANT_ALL, sub, 0);
    qtree_t *repl = outer;
    ASSERT_EQ(outer->do_qtr(repl), ST_OK);
    ASSERT_EQ(blk(outer)->jlist->count(), 2);
    EXPECT_TRUE(in_order(expr(blk(outer)->where->predno),
                         {"(((u.t.x) <> (?\?\?))", "and ((u.t.x) <> (?\?\?)))", "and ((u.t.a) = (1))"}));
}

TEST_F(Build, LessOrEqualAnyOverAUnionIsRefused) {
    int t = table("t");
    int s = table("s", 1, 1);
    qt_union_t *sub = unite(query({{col(s, "y", 1)}, {s}}), query({{col(s, "z", 2)}, {s}}), 0);
    et_relop_t *le = cmp(col(t, "x", 1), 4, nullptr);
    qt_project_t *outer = query({{col(t, "a", 2)}, {t}, le});
    blk(outer)->add_to_jlist(le, NEST_LE, QUANT_ANY, sub, 0);
    qtree_t *repl = outer;
    // Unlike = ANY and <> ALL above, <= ANY over a union is not split: do_qtr returns ST_NOTIMPL
    // and records the same code as the last error.
    EXPECT_EQ(outer->do_qtr(repl), ST_NOTIMPL);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
}

TEST_F(Build, IntersectOfGroupedAndPlainSelectsCorrelatesOnEveryItem) {
    int t = table("t");
    int u = table("u", 0, 1);
    qt_project_t *l = query({{col(t, "a", 1), aggr(2, nullptr)}, {t}, nullptr, {col(t, "a", 1)}});
    qt_project_t *r = query({{col(u, "b", 1), col(u, "c", 2)}, {u}});
    qtree_t *repl = nullptr;
    qt_inter_t *in = intersect(l, r);
    repl = in;
    ASSERT_EQ(in->do_qtr(repl), ST_OK);
    // The intersection node drops out and its left select becomes the result, with the right
    // select attached as an EXISTS subquery.
    EXPECT_EQ(repl, l);
    psr_blk *lb = blk(l);
    // INTERSECT yields a set, while EXISTS alone would let duplicate left rows through. The mark
    // is needed in both the block and the projection's attributes.
    EXPECT_EQ(lb->distinct, 1);
    EXPECT_EQ(l->attr.distinct, 1);
    ASSERT_NE(lb->jlist, nullptr);
    psr_jentry_t *e = lb->jlist->at(0);
    EXPECT_EQ(e->kind, NEST_EXISTS);
    EXPECT_EQ(e->quant, QUANT_NONE);
    EXPECT_EQ(e->in_having, 1); // the left block groups
    EXPECT_EQ(e->subq, r);
    ASSERT_NE(lb->having, nullptr);
    // The HAVING clause holds an expression number, and looking it up must give the very node that
    // the join entry points to.
    EXPECT_EQ(psr_expr(lb->having->predno), e->pred);
    EXPECT_EQ(blk(r)->correlated, 1);
    // The right block had no WHERE of its own. It now pairs the items by position, and these
    // references to the left block are what make it correlated. The left count (*) is printed as a
    // count over the row id of t.
    EXPECT_EQ(expr(blk(r)->where->predno), "((u.t.a) = (u.u.b))\n and ((count (u.t.rowid) ) = (u.u.c))");
}

TEST_F(Build, MinusOfAUnionBecomesTwoNotExistsOfTheLeftSelect) {
    int t = table("t");
    int u = table("u", 0, 1);
    int v = table("v", 0, 2);
    qt_project_t *a = query({{col(t, "a", 1)}, {t}});
    qt_union_t *bc = unite(query({{col(u, "b", 1)}, {u}}), query({{col(v, "c", 1)}, {v}}), 0);
    qt_minus_t *m = minus(a, bc);
    qtree_t *repl = m;
    ASSERT_EQ(m->do_qtr(repl), ST_OK);
    // Both the minus and the union disappear: a row must be absent from each branch. With a = {1,
    // 2, 3}, b = {1} and c = {2}, two NOT EXISTS tests leave 3.
    EXPECT_EQ(repl, a);
    psr_joinlist_t *jl = blk(a)->jlist;
    ASSERT_NE(jl, nullptr);
    ASSERT_EQ(jl->count(), 2);
    EXPECT_EQ(jl->at(0)->kind, NEST_NOTEXISTS);
    EXPECT_EQ(jl->at(1)->kind, NEST_NOTEXISTS);
    EXPECT_EQ(jl->at(0)->subq->psr_get_blkptr()->from_list->at(0)->tblno, u);
    EXPECT_EQ(jl->at(1)->subq->psr_get_blkptr()->from_list->at(0)->tblno, v);
    EXPECT_EQ(blk(a)->distinct, 1);
}

TEST_F(Build, IntersectWithAUnionOnTheRightDistributes) {
    int t = table("t");
    int u = table("u", 0, 1);
    int v = table("v", 0, 2);
    qt_project_t *a = query({{col(t, "a", 1)}, {t}});
    qt_union_t *bc = unite(query({{col(u, "b", 1)}, {u}}), query({{col(v, "c", 1)}, {v}}), 1);
    qt_inter_t *in = intersect(a, bc);
    qtree_t *repl = in;
    ASSERT_EQ(in->do_qtr(repl), ST_OK);
    ASSERT_EQ(repl, bc);
    // (A INTERSECT B) UNION (A' INTERSECT C): each branch is a SELECT of t with EXISTS.
    auto *lp = dynamic_cast<qt_project_t *>(bc->lq());
    auto *rp = dynamic_cast<qt_project_t *>(bc->rq());
    ASSERT_NE(lp, nullptr);
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(lp, a);
    // The second branch needs its own copy of the left select, because each block carries its own
    // join list and the two EXISTS subqueries differ.
    EXPECT_NE(rp, a);
    EXPECT_EQ(blk(rp)->from_list->at(0)->tblno, t);
    EXPECT_EQ(blk(lp)->jlist->at(0)->subq->psr_get_blkptr()->from_list->at(0)->tblno, u);
    EXPECT_EQ(blk(rp)->jlist->at(0)->subq->psr_get_blkptr()->from_list->at(0)->tblno, v);
}

TEST_F(Build, IntersectOverAJoinlessShapeIsRefused) {
    int t = table("t");
    qt_project_t *a = query({{col(t, "a", 1)}, {t}});
    // This projection is made directly with a null child and not through query(), and the
    // intersection answers it with ST_NOTIMPL.
    qt_project_t *plain = psr_get_pnode(nullptr, 0, psr_get_plist(col(t, "b", 2), nullptr), -1, 0, nullptr, 0, 0, 0);
    qt_inter_t *in = intersect(a, plain);
    qtree_t *repl = in;
    EXPECT_EQ(in->do_qtr(repl), ST_NOTIMPL);
}

TEST_F(Build, SelectIntoTempAddsASecondProjection) {
    int t = table("t");
    qt_project_t *q = query({{col(t, "a", 1)}, {t}});
    q->attr.intotemp = 1;
    qtree_t *root = q;
    int before = table_count();
    // set_shmem is called on its own here, with intotemp set by hand. q takes the next free table
    // number, and the added projection, which replaces root, takes the one after it.
    ASSERT_EQ(q->set_shmem(root), ST_OK);
    auto *top = dynamic_cast<qt_project_t *>(root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->left, q);
    EXPECT_EQ(q->attr.ttblno, before);
    EXPECT_EQ(top->attr.ttblno, before + 1);
    EXPECT_EQ(top->attr.distinct, 0);
}

} // namespace
