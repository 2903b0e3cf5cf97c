// Query blocks: the grammar's fill and the nested-predicate list.
#include "tree_build.h"

#include "engine/front/parser/qblock.h"

namespace {

// Checks how a query block takes over the clauses the grammar collected and how it records nested
// predicates. set_qspec stores the clause pointers and makes an outer-join list when none is
// given, so ownership of that list depends on the call. add_to_jlist appends an entry and links it
// with its comparison in both the list and the expression.
class Qblock : public heap_test {};

TEST_F(Qblock, StartsEmptyWithItsInternalByte) {
    psr_blk b(1);
    EXPECT_EQ(b.internal, 1);
    EXPECT_EQ(b.tree, nullptr);
    EXPECT_EQ(b.jlist, nullptr);
    EXPECT_EQ(b.outer_list, nullptr);
    EXPECT_EQ(b.ncorr, 0);
    EXPECT_EQ(b.has_aggr, 0);
    EXPECT_EQ(b.correlated, 0);
    EXPECT_EQ(psr_blk(0).internal, 0);
}

TEST_F(Qblock, SetQspecStoresTheClausesAndMakesAnOuterJoinList) {
    stmt_ctx c;
    auto *b = new psr_blk(0);
    sql_pelist *sel = c.elems({0, 1});
    auto *from = new (on_heap) psr_fromlist_t(0);
    qt_restrict_t *wh = restrict_(c, nullptr, 2);
    qt_restrict_t *hav = restrict_(c, nullptr, 3);
    sql_pelist *grp = c.elems({0});
    auto *ord = new (on_heap) sql_selist(0);
    qt_project_t *p = project(c, nullptr, sel);
    // The null fourth argument is the outer-join list, which makes the block create an empty one
    // of its own; the 1 after it is the outer mark.
    b->set_qspec(1, sel, from, nullptr, 1, wh, grp, hav, ord, p);
    EXPECT_EQ(b->distinct, 1);
    EXPECT_EQ(b->select_list, sel);
    EXPECT_EQ(b->from_list, from);
    ASSERT_NE(b->outer_list, nullptr);
    EXPECT_EQ(b->outer_list->count(), 0);
    EXPECT_EQ(b->outer, 1);
    EXPECT_EQ(b->where, wh);
    EXPECT_EQ(b->group_by, grp);
    EXPECT_EQ(b->having, hav);
    EXPECT_EQ(b->order_by, ord);
    EXPECT_EQ(b->proj, p);
    delete b; // releases the outer-join list it made (the leak checker watches)
}

TEST_F(Qblock, SetQspecKeepsAGivenOuterJoinList) {
    // The list lives on the stack, so a block that released it would corrupt memory.
    psr_ojlist_t given(0);
    psr_ojpair_t pair{};
    pair.outer = 0;
    pair.inner = 1;
    given.add(&pair);
    auto *b = new psr_blk(0);
    b->set_qspec(0, nullptr, nullptr, &given, 0, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(b->outer_list, &given);
    delete b; // not the block's to release
    // Reads the list after the block is gone: its one pair must still be there.
    EXPECT_EQ(given.count(), 1);
}

// The list does not exist until the first nested predicate is added, and entries keep the order of
// the calls. The last argument tells a predicate in HAVING (1) from one elsewhere (0).
TEST_F(Qblock, AddToJlistMakesTheListAndLinksTheComparison) {
    stmt_ctx c;
    psr_blk b(0);
    et_relop_t *in = relop(c, 0, col(c, 0, "x"), nullptr, 1);
    // An EXISTS predicate has no left operand, so its comparison is built with both sides null and
    // must still be linked.
    et_relop_t *ex = relop(c, 0, nullptr, nullptr);
    qt_project_t *s1 = project(c, nullptr, nullptr);
    qt_project_t *s2 = project(c, nullptr, nullptr);
    psr_jentry_t *e1 = b.add_to_jlist(in, NEST_EQ, QUANT_ANY, s1, 0);
    psr_jentry_t *e2 = b.add_to_jlist(ex, NEST_NOTEXISTS, QUANT_NONE, s2, 1);
    ASSERT_NE(b.jlist, nullptr);
    ASSERT_EQ(b.jlist->count(), 2);
    EXPECT_EQ(b.jlist->at(0), e1);
    EXPECT_EQ(b.jlist->at(1), e2);
    // The comparison points back to its entry, so the nested predicate can be reached from the
    // expression tree as well as from the list.
    EXPECT_EQ(in->joinptr, e1);
    EXPECT_EQ(ex->joinptr, e2);
    EXPECT_EQ(e1->kind, NEST_EQ);
    EXPECT_EQ(e1->quant, QUANT_ANY);
    EXPECT_EQ(e1->subq, s1);
    EXPECT_EQ(e1->in_having, 0);
    // Entries start as one-shot whatever their kind, quantifier or clause; add_to_jlist takes no
    // argument for it.
    EXPECT_EQ(e1->one_shot, 1);
    EXPECT_EQ(e2->kind, NEST_NOTEXISTS);
    EXPECT_EQ(e2->in_having, 1);
    EXPECT_EQ(e2->one_shot, 1);
}

} // namespace
