// Deep copies of trees, lists and query blocks: equal to their sources and independent of
// them (with every heap block its own allocation, releasing one leaves the other intact).
#include "psr_fixture.h"

#include "engine/front/model/ftrace.h"

#include <cstring>

namespace {

// Copies parser trees, expressions and query blocks with psr_copy and compares the results by
// pointer, by number and by printed form. Nodes refer to expressions through numbers in a table
// that source and copy share, so a copied output list must get new numbers while restriction
// predicates keep theirs. The fixture releases one of two trees by hand and the other is then
// printed, which would expose a node or output expression they still had in common.
class Copy : public psr_test {
  protected:
    // Releases a tree node by node, with its output-list expressions.
    void destroy_expr(etree_t *x) {
        if (!x)
            return;
        destroy_expr(x->le());
        destroy_expr(x->re());
        destroy_expr(x->next);
        // The operands and the rest of the chain are gone by now, so the links are cleared before
        // the delete to keep the node from reaching them again.
        x->left = x->right = nullptr;
        x->next = nullptr;
        delete x;
    }
    void destroy(qtree_t *q) {
        if (!q)
            return;
        destroy(q->lq());
        destroy(q->rq());
        q->left = q->right = nullptr;
        // An output entry holds only a number; the expression itself sits in the shared table. Its
        // slot is set to null after the release so that no stale pointer stays behind. Restriction
        // predicates are not released here, because a copy of the tree uses the same ones.
        for (int i = 0; q->pelist && i < q->pelist->count(); ++i) {
            pe_entry_t *e = exprs()->at(q->pelist->at(i)->penum);
            destroy_expr(e->expr);
            e->expr = nullptr;
        }
        delete q;
    }
    // SELECT a, b FROM t WHERE a = 1 ORDER BY b, built.
    qtree_t *built() {
        int t = table("t");
        qt_project_t *q = query({{col(t, "a", 1), col(t, "b", 2)}, {t}, cmp(col(t, "a", 1), 0, num(1))});
        status_t st;
        qtree_t *root = nullptr;
        q->psr_build_tree(st, keys({{0, psr_addexpr(col(t, "b", 2))}}), 1, root);
        return root;
    }
};

TEST_F(Copy, ACopiedTreePrintsAsItsSourceAndOutlivesIt) {
    qtree_t *src = built();
    std::string before = plan(src);
    const int src_sort = static_cast<qt_sort_t *>(src->left)->attr.ttblno;
    qtree_t *copy = src->psr_copy();
    ASSERT_NE(copy, nullptr);
    // Same shape and node ids; only the sort writes into a temporary table of its own.
    const int copy_sort = static_cast<qt_sort_t *>(copy->left)->attr.ttblno;
    EXPECT_NE(copy_sort, src_sort);
    std::string expected = before;
    // The bracket is part of the search text so that table 1 cannot match the start of table 12.
    // If the text were missing, replace would throw on the failed find and the test could not pass
    // unnoticed.
    std::string from = "IN TEMP" + std::to_string(src_sort) + "(";
    expected.replace(expected.find(from), from.size(), "IN TEMP" + std::to_string(copy_sort) + "(");
    EXPECT_EQ(plan(copy), expected);
    EXPECT_EQ(copy->id, src->id);
    destroy(src);
    EXPECT_EQ(plan(copy), expected);
}

TEST_F(Copy, TheSourceOutlivesItsCopy) {
    qtree_t *src = built();
    std::string before = plan(src);
    // The opposite order to the test above: the copy goes first, and the source must still print
    // as before.
    destroy(src->psr_copy());
    EXPECT_EQ(plan(src), before);
}

TEST_F(Copy, RestrictionsShareTheirPredicateOutputListsDoNot) {
    int t = table("t");
    qt_restrict_t *r = psr_get_rnode(psr_get_tnode(t, -1), cmp(col(t, "a", 1), 0, num(1)));
    qt_project_t *p = psr_get_pnode(r, 0, psr_get_plist(col(t, "a", 1), "alias"), -1, 0, nullptr, 0, 0, 0);
    const int before = exprs()->count();
    auto *c = static_cast<qt_project_t *>(p->psr_copy());
    // Exactly one expression is added, for the single output entry. The restriction adds none,
    // since its copy keeps the predicate number.
    ASSERT_NE(c, nullptr);
    auto *cr = static_cast<qt_restrict_t *>(c->left);
    EXPECT_EQ(cr->predno, r->predno);
    EXPECT_NE(c->pelist->at(0)->penum, p->pelist->at(0)->penum);
    EXPECT_EQ(exprs()->count(), before + 1);
    EXPECT_EQ(expr(c->pelist->at(0)->penum), "u.t.a");
    EXPECT_STREQ(c->pelist->at(0)->name, "alias");
    EXPECT_NE(c->pelist->at(0)->name, p->pelist->at(0)->name);
}

TEST_F(Copy, AnOperandChainIsCopiedMemberByMember) {
    int t = table("t");
    et_fldref_t *a = col(t, "a", 1);
    // The left operand is a chain of a and b linked through next, so a copy that followed only the
    // child pointers would lose b.
    a->next = col(t, "b", 2);
    et_relop_t *in = cmp(a, 6, nullptr);
    in->quant = QUANT_ANY;
    in->marks[RM_SUBQ] = 1;
    auto *c = static_cast<et_relop_t *>(in->psr_copy());
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->le(), nullptr);
    EXPECT_NE(c->le(), a);
    ASSERT_NE(c->le()->next, nullptr);
    EXPECT_NE(c->le()->next, a->next);
    EXPECT_EQ(expr(c), expr(in));
    EXPECT_EQ(c->quant, QUANT_ANY);
    EXPECT_EQ(c->marks[RM_SUBQ], 1);
    EXPECT_EQ(c->id, in->id);
}

TEST_F(Copy, ExpressionNodesOfEveryKind) {
    int t = table("t");
    etree_t *x = logic(
        cmp(aggr(3, col(t, "a", 1)), 3, num(7)), 1,
        cmp(new et_param_t(tree_kids_t{nullptr, nullptr, psr_take_nodeid()}, et_value_t{}, et_param_rec_t{2, 3}), 0,
            psr_get_pexpr(4)));
    etree_t *c = x->psr_copy();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(expr(c), expr(x));
    destroy_expr(x);
    // Compared with fixed text because x is already released. The printed expression number is one
    // higher than the index, so psr_get_pexpr(4) appears as PEXPR5.
    EXPECT_EQ(expr(c), "((sum (u.t.a) ) > (7))\n or ((PARAM2:PARAM3) = (PEXPR5))");
}

TEST_F(Copy, ADynamicIndexCopiesAsAScanOfTheSameTable) {
    auto *d = new qt_didx_t(tree_kids_t{nullptr, nullptr, 7}, qt_base_t{}, 3, nullptr, nullptr, nullptr);
    qtree_t *c = d->psr_copy();
    ASSERT_NE(c, nullptr);
    // The copy is a plain table node: the table number 3 and the id 7 are kept, but the index part
    // is not.
    EXPECT_EQ(c->nodetype(), 0);
    EXPECT_EQ(static_cast<qt_tbl_t *>(c)->tblno, 3);
    EXPECT_EQ(c->id, 7);
}

TEST_F(Copy, ACopiedSortHasATemporaryTableOfItsOwn) {
    int t = table("t");
    qt_sort_t *s = nullptr;
    status_t st;
    psr_get_snode(st, psr_get_tnode(t, -1), nullptr, keys({{1, 0, 1}}), s);
    const int tables = table_count();
    auto *c = static_cast<qt_sort_t *>(s->psr_copy());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(table_count(), tables + 1);
    // Table numbers start at 0, so the count before the copy is the number of the next table: with
    // 4 tables present, the copy gets number 4 and the count becomes 5.
    EXPECT_EQ(c->attr.ttblno, tables);
    ASSERT_NE(c->attr.sortlist, nullptr);
    EXPECT_NE(c->attr.sortlist, s->attr.sortlist);
    EXPECT_EQ(c->attr.sortlist->at(0)->desc, 1);
}

TEST_F(Copy, AnIntersectionHasNoCopy) {
    int t = table("t");
    qtree_t *in = nullptr;
    status_t st;
    psr_get_inter(st, psr_get_tnode(t, -1), psr_get_tnode(t, -1), in);
    qt_project_t *p = psr_get_pnode(in, 0, psr_new_pelist(), -1, 0, nullptr, 0, 0, 0);
    trace_log log;
    qtree_t *c = p->psr_copy();
    ASSERT_NE(c, nullptr);
    // The projection is copied although its child could not be, so a non-null result does not
    // prove that the whole tree was copied. The trace entry is the other sign of it.
    EXPECT_EQ(c->left, nullptr);
    EXPECT_TRUE(log.has("qtree::psr_copy"));
}

TEST_F(Copy, AJoinKeepsItsConditionAndOuterFlags) {
    int t = table("t");
    qt_join_t *j = psr_get_jnode(psr_get_tnode(t, -1), psr_get_tnode(t, -1), col(t, "a", 1), 0, 1, nullptr, 1);
    j->jpreds = psr_get_plist(cmp(col(t, "a", 1), 0, num(1)), nullptr);
    // Both fields are set to nonzero values so that their reset to 0 in the copy is visible. Type,
    // quantifier and outer flag are carried over.
    j->method = 2;
    j->lhs_sorted = 1;
    auto *c = static_cast<qt_join_t *>(j->psr_copy());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->jtype, 0);
    EXPECT_EQ(c->quant, 1);
    EXPECT_EQ(c->outer, 1);
    EXPECT_EQ(c->lkey_penum, j->lkey_penum);
    EXPECT_EQ(c->method, 0);
    EXPECT_EQ(c->lhs_sorted, 0);
    ASSERT_NE(c->jpreds, nullptr);
    EXPECT_NE(c->jpreds, j->jpreds);
    // The list is new, but its entries keep their predicate numbers, unlike the entries of an
    // output list.
    EXPECT_EQ(c->jpreds->at(0)->penum, j->jpreds->at(0)->penum);
}

TEST_F(Copy, AQueryBlockCopiesItsListsNestedPredicatesAndCorrelations) {
    int t = table("t");
    int s = table("s", 1, 1);
    qt_project_t *sub = query({{col(s, "y", 1)}, {s}});
    et_relop_t *in = cmp(col(t, "x", 2), 0, nullptr);
    qt_project_t *q = query({{col(t, "a", 1)}, {t}, in});
    psr_blk *b = blk(q);
    b->add_to_jlist(in, NEST_EQ, QUANT_ANY, sub, 0);
    // ncorr must match the number of records in corr, which is filled by hand here with a single
    // one.
    b->ncorr = 1;
    b->corr = static_cast<psr_corr_t *>(hm_alloc(sizeof(psr_corr_t)));
    fldinfo_init(&b->corr[0].fld);
    std::strcpy(b->corr[0].fld.colname, "k");
    b->correlated = 1;
    auto *cq = static_cast<qt_project_t *>(q->psr_copy());
    ASSERT_NE(cq, nullptr);
    psr_blk *cb = cq->psr_get_blkptr();
    ASSERT_NE(cb, nullptr);
    EXPECT_NE(cb, b);
    // The block points back to its projection, and in the copy that must be the copied one, or
    // work on the copy would end up in the source tree.
    EXPECT_EQ(cb->proj, cq);
    EXPECT_EQ(cb->correlated, 1);
    ASSERT_NE(cb->select_list, nullptr);
    EXPECT_NE(cb->select_list->at(0)->penum, b->select_list->at(0)->penum);
    ASSERT_NE(cb->jlist, nullptr);
    psr_jentry_t *e = cb->jlist->at(0);
    EXPECT_NE(e, b->jlist->at(0));
    // The copied predicate has to point to the copied entry; a link taken over as it was would
    // lead back into the source's list.
    EXPECT_EQ(e->pred->joinptr, e);
    EXPECT_NE(e->subq, sub);
    EXPECT_NE(e->subq->psr_get_blkptr(), blk(sub));
    EXPECT_EQ(cb->from_list->at(0)->tblno, t);
    EXPECT_NE(cb->where, b->where);
    EXPECT_EQ(cb->where->predno, b->where->predno);
    ASSERT_EQ(cb->ncorr, 1);
    EXPECT_STREQ(cb->corr[0].fld.colname, "k");
    EXPECT_NE(cb->corr, b->corr);
    ASSERT_NE(cb->outer_list, nullptr);
    EXPECT_NE(cb->outer_list, b->outer_list);
}

} // namespace
