// Parse-time operations of the tree classes.
#include "psr_fixture.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/values/number.h"

#include <cstring>

namespace {

// Adds to psr_test what these tests share: a grouping check that returns its class, and
// comparisons already tied to a subquery. holder_ plays the outer block that such a comparison is
// registered with, so no complete outer query has to be built.
class TreeOps : public psr_test {
  protected:
    // Returns the class and passes the status back through st. Both start at -1, so a value the
    // check did not set cannot pass for ST_OK or for one of the classes 0 to 2.
    int gexpr(etree_t *x, status_t &st) {
        int cls = -1;
        st = -1;
        x->is_gexpr(st, cls);
        return cls;
    }
    // A comparison marked as holding a subquery whose inner block has tree as its tree.
    et_relop_t *marked(etree_t *l, qtree_t *tree) {
        // The right operand stays null because the subquery takes its place; expr prints that gap
        // as three question marks.
        et_relop_t *c = cmp(l, 0, nullptr);
        c->marks[RM_SUBQ] = 1;
        qt_project_t *sub = query({{num(1)}, {table("s", 1, 1)}});
        // The inner tree is set by hand, so the rewrites under test can run without building the
        // inner block first.
        blk(sub)->tree = tree;
        // Registration ties the comparison to its join entry, which
        // ASubqueryJoinedTwiceIsCopiedTheSecondTime reads back through joinptr.
        holder_.add_to_jlist(c, NEST_EQ, QUANT_ANY, sub, 0);
        return c;
    }
    etree_t *plus(etree_t *l, etree_t *r) {
        return new et_arithop_t(tree_kids_t{l, r, psr_take_nodeid()}, et_value_t{}, 0);
    }
    psr_blk holder_{0};
};

// ----- grouping check

TEST_F(TreeOps, GroupingCheckOfSelectItems) {
    int t = table("t");
    sql_pelist *grp = psr_get_plist(col(t, "a", 1), nullptr);
    set_level(0, 0, grp);
    status_t st;
    // Three classes show up here: 1 for an expression with an aggregate, 2 for a grouping column
    // or a constant, and 0 for a column outside the grouping list.
    EXPECT_EQ(gexpr(plus(col(t, "a", 1), aggr(2, nullptr)), st), 1);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(gexpr(col(t, "a", 1), st), 2); // a grouping column
    EXPECT_EQ(gexpr(num(3), st), 2);
    EXPECT_EQ(gexpr(col(t, "b", 2), st), 0);
    // Column b alone was merely class 0; it becomes an error when it stands beside an aggregate.
    // The returned class is dropped because the status is what counts.
    gexpr(plus(col(t, "b", 2), aggr(2, nullptr)), st);
    EXPECT_EQ(st, -20023);
    EXPECT_EQ(last_error(), -20023);
}

TEST_F(TreeOps, AnAggregateInsideAnAggregateIsRefused) {
    int t = table("t");
    status_t st;
    gexpr(aggr(0, aggr(2, col(t, "a", 1))), st);
    EXPECT_EQ(st, -20023);
}

TEST_F(TreeOps, TheRowIdIsNeverAGroupingColumn) {
    int t = table("t");
    set_level(0, 0, psr_get_plist(col(t, "a", 1), nullptr));
    status_t st;
    EXPECT_EQ(gexpr(col(t, "rowid", 501), st), 0);
}

TEST_F(TreeOps, ColumnsOfEnclosingBlocks) {
    int t = table("t", 0, 0);
    // t stays in block 0 while checking continues from block 1, so references to t are now outer
    // references.
    set_block(1);
    status_t st;
    EXPECT_EQ(gexpr(col(t, "a", 1), st), 0); // the outer block does not group
    set_level(0, 2, nullptr);
    EXPECT_EQ(gexpr(col(t, "a", 1), st), 1); // read in the outer block's HAVING
    // Block 0 now groups by a, yet even a itself is refused here instead of getting class 2 as it
    // does within its own block.
    set_level(0, 0, psr_get_plist(col(t, "a", 1), nullptr));
    gexpr(col(t, "a", 1), st);
    EXPECT_EQ(st, ST_NOTIMPL); // a grouped enclosing block, grouping column or not
    EXPECT_EQ(last_error(), ST_NOTIMPL);
}

// ----- stacked restrictions

TEST_F(TreeOps, StackedRestrictionsMergeTopFirst) {
    int t = table("t");
    // Built from the bottom up: p1 sits on p2, p2 on p3, and p3 has no input. After the merge p1
    // has taken over p3's input, hence the null left.
    qt_restrict_t *p3 = psr_get_rnode(nullptr, cmp(col(t, "c", 3), 0, num(3)));
    qt_restrict_t *p2 = psr_get_rnode(p3, cmp(col(t, "b", 2), 0, num(2)));
    qt_restrict_t *p1 = psr_get_rnode(p2, cmp(col(t, "a", 1), 0, num(1)));
    // Read the numbers before merging: afterwards p1 names the combined condition, and p2 and p3
    // can no longer be reached from it.
    const int e1 = p1->predno, e2 = p2->predno, e3 = p3->predno;
    ASSERT_EQ(p1->psr_merge_restricts(), ST_OK);
    EXPECT_EQ(p1->left, nullptr);
    EXPECT_EQ(expr(p1->predno), "(((u.t.a) = (1))\n and ((u.t.b) = (2)))\n and ((u.t.c) = (3))");
    for (int e : {e1, e2, e3})
        EXPECT_EQ(exprs()->at(e)->shared, 1) << e;
}

// ----- the OR rewrite

TEST_F(TreeOps, AndOverAMarkedOrDistributes) {
    int t = table("t");
    qtree_t *sub = psr_get_tnode(table("s", 1, 1), -1);
    et_relop_t *m = marked(col(t, "x", 2), sub);
    // Operator 1 is OR and 0 is AND, so this is (a = 1 or M) and b = 2. The rewrite has to repeat
    // b = 2 on both sides of the new OR.
    etree_t *pred = logic(logic(cmp(col(t, "a", 1), 0, num(1)), 1, m), 0, cmp(col(t, "b", 2), 0, num(2)));
    // do_etr takes the root by reference because the top node changes from the AND to an OR.
    etree_t *root = pred;
    ASSERT_EQ(pred->do_etr(root), ST_OK);
    // The backslashes keep two question marks and a closing parenthesis from being read as a
    // trigraph.
    EXPECT_EQ(expr(root), "(((u.t.a) = (1))\n and ((u.t.b) = (2)))\n"
                          " or (((u.t.x) = (?\?\?))\n and ((u.t.b) = (2)))");
    // An unmarked OR stays as it is.
    etree_t *plain = logic(logic(cmp(col(t, "a", 1), 0, num(1)), 1, cmp(col(t, "a", 1), 0, num(2))), 0,
                           cmp(col(t, "b", 2), 0, num(2)));
    // The check is on the pointer: an unmarked OR must come back as the very same node, not as an
    // equal copy.
    etree_t *same = plain;
    ASSERT_EQ(plain->do_etr(same), ST_OK);
    EXPECT_EQ(same, plain);
}

TEST_F(TreeOps, RestrictionWithAMarkedOrBecomesAUnionOfTwoDistinctBranches) {
    int t = table("t");
    qtree_t *input = psr_get_pnode(psr_get_tnode(t, -1), 0, psr_get_plist(col(t, "a", 1), nullptr), -1, 0, nullptr, 0,
                                   0, 0);
    et_relop_t *m = marked(col(t, "x", 2), psr_get_tnode(table("s", 1, 1), -1));
    qt_restrict_t *r = psr_get_rnode(input, logic(cmp(col(t, "a", 1), 0, num(1)), 1, m));
    qtree_t *root = r;
    // The last argument 0 lets the rewrite go ahead; the next test passes 1 and gets a refusal.
    // root is replaced by the union on success.
    ASSERT_EQ(r->chg_logop_or(input, root, 0), ST_OK);
    ASSERT_NE(root, r);
    ASSERT_EQ(root->nodetype(), 7);
    auto *u = static_cast<qt_union_t *>(root);
    // The union is not asked to remove duplicates; distinctness is asked of the projection in each
    // branch.
    EXPECT_EQ(u->dupelim, 0);
    auto *lp = dynamic_cast<qt_project_t *>(u->lq());
    auto *rp = dynamic_cast<qt_project_t *>(u->rq());
    ASSERT_NE(lp, nullptr);
    ASSERT_NE(rp, nullptr);
    EXPECT_EQ(lp->attr.distinct, 1);
    EXPECT_EQ(rp->attr.distinct, 1);
    auto *lr = static_cast<qt_restrict_t *>(lp->left);
    auto *rr = static_cast<qt_restrict_t *>(rp->left);
    // The branch with the subquery comes out on the left although it was the right operand of the
    // OR.
    EXPECT_EQ(expr(lr->predno), "(u.t.x) = (?\?\?)");
    EXPECT_EQ(expr(rr->predno), "(u.t.a) = (1)");
    // Each branch reads its own copy of the input.
    EXPECT_NE(lr->left, input);
    EXPECT_NE(rr->left, input);
    EXPECT_NE(lr->left, rr->left);
    // The copy is a new node with the old id, so lists that name inputs by node id still match it.
    EXPECT_EQ(lr->left->id, input->id);
}

TEST_F(TreeOps, TheOrRewriteRefusedFailsAndAnUnmarkedOrIsKept) {
    int t = table("t");
    qtree_t *input = psr_get_tnode(t, -1);
    et_relop_t *m = marked(col(t, "x", 2), psr_get_tnode(table("s", 1, 1), -1));
    qt_restrict_t *r = psr_get_rnode(input, logic(cmp(col(t, "a", 1), 0, num(1)), 1, m));
    qtree_t *root = r;
    EXPECT_EQ(r->chg_logop_or(input, root, 1), ST_NOTIMPL);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
    qt_restrict_t *plain = psr_get_rnode(input,
                                         logic(cmp(col(t, "a", 1), 0, num(1)), 1, cmp(col(t, "a", 1), 0, num(2))));
    root = plain;
    // The same last argument is harmless here, since the refusal concerns an OR with a marked
    // operand.
    EXPECT_EQ(plain->chg_logop_or(input, root, 1), ST_OK);
    EXPECT_EQ(root, plain);
}

TEST_F(TreeOps, TheTwentySixthSubqueryBelowARestrictionIsJoinedButNotRecorded) {
    int t = table("t");
    qtree_t *input = psr_get_tnode(t, -1);
    etree_t *pred = nullptr;
    for (int i = 0; i < 26; ++i) {
        et_relop_t *m = marked(col(t, "x", 2), psr_get_tnode(t, -1));
        // The first comparison is the whole condition; the later ones are added by AND, giving a
        // chain of 26 marked comparisons.
        pred = pred ? logic(pred, 0, m) : m;
    }
    qt_restrict_t *r = psr_get_rnode(input, pred);
    // The slots after the first two start at 0, so finding -1 in the last slot at the end shows
    // that the terminator moved there as ids were added.
    std::int16_t outer[PSR_OUTER_IDS + 1] = {input->id, -1};
    std::int16_t layout[] = {-1, 0};
    trace_log log;
    r->psr_set_base(outer, layout, 0);
    EXPECT_TRUE(log.has_text("Max Outer crossed"));
    int joins = 0;
    // Each subquery joined puts another join node on the left spine, so walking down the left
    // inputs counts them all, the unrecorded one included.
    for (qtree_t *n = r->lq(); n && n->nodetype() == 5; n = n->lq())
        ++joins;
    EXPECT_EQ(joins, 26);
    EXPECT_EQ(outer[PSR_OUTER_IDS - 1] >= 0, true);
    EXPECT_EQ(outer[PSR_OUTER_IDS], -1);
}

TEST_F(TreeOps, ASubqueryJoinedTwiceIsCopiedTheSecondTime) {
    int t = table("t");
    qtree_t *sub = psr_get_tnode(table("s", 1, 1), -1);
    et_relop_t *m = marked(col(t, "x", 2), sub);
    auto *e = static_cast<psr_jentry_t *>(m->joinptr);
    qtree_t *input = psr_get_tnode(t, -1);
    std::int16_t outer[PSR_OUTER_IDS + 1] = {input->id, -1};
    // The first join uses the subquery's own tree and leaves one_shot at 0. The second join then
    // has to take a copy, or two parents would share one tree.
    m->psr_chg_base(outer, input, 0);
    EXPECT_EQ(input->rq(), sub);
    EXPECT_EQ(e->one_shot, 0);
    outer[1] = -1; // a second branch starts from the same base
    qtree_t *other = psr_get_tnode(t, -1);
    m->psr_chg_base(outer, other, 0);
    ASSERT_NE(other->rq(), nullptr);
    EXPECT_NE(other->rq(), sub);
    EXPECT_EQ(other->rq()->id, sub->id);
}

// ----- renumbering after a rearrangement

TEST_F(TreeOps, ProjectionReferencesFollowTheNewOrderOfTheInputs) {
    // The layout holds pairs of node id and column count, ended by -1: node 10 owns references 0
    // to 2 and node 20 owns 3 and 4. With 20 placed first, its columns become 0 and 1 and those of
    // node 10 become 2 to 4. Reference 4 is the second column of node 20, so it turns into 1.
    std::int16_t layout[] = {10, 3, 20, 2, -1, 0};
    std::int16_t order[] = {20, 10, -1};
    struct {
        int from, to;
    } cases[] = {{0, 2}, {2, 4}, {3, 0}, {4, 1}};
    for (auto c : cases) {
        et_pexpr_t *p = psr_get_pexpr(c.from);
        p->psr_chg_penum(order, layout, 0, false);
        EXPECT_EQ(p->penum, c.to) << c.from;
    }
}

TEST_F(TreeOps, RenumberingReportsWhatItCannotPlace) {
    std::int16_t layout[] = {10, 3, -1, 0};
    std::int16_t order[] = {20, -1};
    trace_log log;
    // The layout covers references 0 to 2, so 5 belongs to no node and keeps its number.
    et_pexpr_t *beyond = psr_get_pexpr(5);
    beyond->psr_chg_penum(order, layout, 0, false);
    EXPECT_TRUE(log.has_text("penode not found 1"));
    EXPECT_EQ(beyond->penum, 5);
    // Reference 1 does belong to node 10, but the new order lists only node 20, so the second
    // lookup fails instead of the first.
    et_pexpr_t *lost = psr_get_pexpr(1);
    lost->psr_chg_penum(order, layout, 0, false);
    EXPECT_TRUE(log.has_text("penode not found 2"));
    // Thirty pairs of one column each, with no -1 at the end. Reference 40 lies beyond them all,
    // so the search must stop at its own limit and not at a terminator.
    std::int16_t endless[60];
    for (int i = 0; i < 60; i += 2) {
        endless[i] = static_cast<std::int16_t>(i + 1);
        endless[i + 1] = 1;
    }
    et_pexpr_t *far = psr_get_pexpr(40);
    far->psr_chg_penum(order, endless, 0, false);
    EXPECT_TRUE(log.has_text("Arry index overflow 1"));
}

// ----- nested aggregates

TEST_F(TreeOps, MaxOfCountIsSplitIntoTwoProjections) {
    int t = table("t");
    // Function 0 is MAX and 2 is COUNT, so the item is max(count(x)), grouped by a.
    sql_pelist *items = psr_get_plist(aggr(0, aggr(2, col(t, "x", 2))), nullptr);
    qt_project_t *p = psr_get_pnode(psr_get_tnode(t, -1), 0, items, -1, 1, psr_get_plist(col(t, "a", 1), nullptr), 1, 0,
                                    0);
    qtree_t *root = p;
    ASSERT_EQ(p->psr_sep_aggrs(0, root), ST_OK);
    auto *top = dynamic_cast<qt_project_t *>(root);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->left, p);
    EXPECT_EQ(top->attr.aggr, 1);
    // The one-row check moves to the upper projection: the lower one gives a count for each group
    // and may yield many rows, while the MAX over them is a single value.
    EXPECT_EQ(top->attr.errmulti, 1);
    EXPECT_EQ(p->attr.errmulti, 0);
    EXPECT_EQ(expr(p->pelist->at(0)->penum), "count (u.t.x) ");
    EXPECT_EQ(expr(top->pelist->at(0)->penum), "max (PEXPR1) ");
}

TEST_F(TreeOps, NestedAggregatesOfACorrelatedBlockOrBesidePlainItemsAreRefused) {
    int t = table("t");
    // A fresh projection for each case, so the second does not depend on what the first call did
    // to its tree.
    auto make = [&](bool with_plain) {
        sql_pelist *items = psr_get_plist(aggr(0, aggr(2, col(t, "x", 2))), nullptr);
        if (with_plain)
            psr_append_pitem(items, col(t, "a", 1), nullptr);
        return psr_get_pnode(psr_get_tnode(t, -1), 0, items, -1, 1, nullptr, 0, 0, 0);
    };
    qt_project_t *p = make(false);
    qtree_t *root = p;
    // Both refusals return -20023, so the recorded error is what tells them apart: ST_NOTIMPL for
    // the correlated block, -20022 for the plain item beside the nested aggregate.
    EXPECT_EQ(p->psr_sep_aggrs(1, root), -20023);
    EXPECT_EQ(last_error(), ST_NOTIMPL);
    p = make(true);
    root = p;
    EXPECT_EQ(p->psr_sep_aggrs(0, root), -20023);
    EXPECT_EQ(last_error(), -20022);
}

// ----- aggregates and columns as projection references

TEST_F(TreeOps, ChgFldrefsReadsAColumnOnce) {
    int t = table("t");
    // Two separate nodes for the same column, so finding one list entry shows that columns are
    // matched by what they name and not by pointer.
    etree_t *x = plus(col(t, "a", 1), col(t, "a", 1));
    sql_pelist *list = psr_new_pelist();
    int counter = 0;
    etree_t *r = x;
    x->chg_fldrefs(list, counter, r);
    EXPECT_EQ(r, x);
    EXPECT_EQ(list->count(), 1);
    EXPECT_EQ(counter, 1);
    // Printed references count from 1, so both operands name entry 0 of the list.
    EXPECT_EQ(expr(x), "(PEXPR1) + (PEXPR1)");
}

TEST_F(TreeOps, ChgGrattrsMovesAggregatesAndColumnsKeepingTheOperandChain) {
    int t = table("t");
    et_fldref_t *a = col(t, "a", 1);
    et_fnop_t *c = aggr(2, nullptr);
    // The left side is a chain of two operands, the column and then the COUNT. Aggregates are
    // moved first, so COUNT gets number 0 and the column 1, while their places in the chain stay
    // as they were.
    a->next = c;
    et_relop_t *in = cmp(a, 6, num(1));
    sql_pelist *list = psr_new_pelist();
    int counter = 0;
    etree_t *r = in;
    in->chg_grattrs(list, counter, r);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(counter, 2);
    ASSERT_NE(in->le(), nullptr);
    EXPECT_EQ(in->le()->get_penum(), 1); // the column, after the COUNT in its chain
    ASSERT_NE(in->le()->next, nullptr);
    EXPECT_EQ(in->le()->next->get_penum(), 0);
    // The moved column must let go of its old successor, or it would still lead into the operand
    // chain it has left.
    EXPECT_EQ(a->next, nullptr);
}

// ----- check-constraint columns and unary minus

TEST_F(TreeOps, CheckColumnsAreCollectedOnceEach) {
    int t = table("t");
    // Column a occurs in both comparisons but must be listed once. The order is that of first
    // appearance, and the list, null at the start, is created by the call.
    etree_t *chk = logic(cmp(col(t, "a", 1), 3, col(t, "b", 2)), 0, cmp(col(t, "a", 1), 2, num(9)));
    sql_fldlist *cols = nullptr;
    chk->get_chkcols(cols);
    ASSERT_NE(cols, nullptr);
    ASSERT_EQ(cols->count(), 2);
    EXPECT_STREQ(cols->at(0)->colname, "a");
    EXPECT_STREQ(cols->at(1)->colname, "b");
    EXPECT_STREQ(cols->at(0)->tblname, "t");
}

TEST_F(TreeOps, NegatingANumericConstant) {
    auto *c = num(5);
    // Give the constant a real number_t, because negate has to change the stored value as well as
    // the text.
    c->value = new (on_heap) number_t("5", 2);
    status_t st = -1;
    et_const_t::negate(c, st);
    ASSERT_EQ(st, ST_OK);
    EXPECT_STREQ(c->text, "-5");
    char text[32] = {};
    ASSERT_EQ(c->value->data_to_host(text, 1, sizeof text), ST_OK);
    EXPECT_STREQ(text, "-5");
    et_const_t::negate(c, st);
    ASSERT_EQ(st, ST_OK);
    // Text and value part ways here: each call puts another minus in front of the text, while the
    // value simply returns to 5.
    EXPECT_STREQ(c->text, "--5");
    ASSERT_EQ(c->value->data_to_host(text, 1, sizeof text), ST_OK);
    EXPECT_STREQ(text, "5");
}

} // namespace
