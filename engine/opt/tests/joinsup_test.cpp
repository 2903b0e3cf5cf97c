// The join phase's tree work over hand-built joins of pipe (tag, length) and valve (tag, cv):
// exchanging the inputs, the join predicate records, computed operands moved below the join,
// the key components the predicates reach and the choice between joined pairs.
#include "opt_build.h"

#include <vector>

namespace {

class JoinSupport : public env_test {
  protected:
    void SetUp() override {
        env_test::SetUp();
        table("valve");
    }
    // pipe (tag, length) joined with valve (tag, cv): columns 0 to 3.
    qt_join_t *pipe_valve() { return join(proj_scan(0, {"tag", "length"}), proj_scan(1, {"tag", "cv"})); }
    // Appends a comparison to the join's predicate list; its element number.
    int add_jpred(qt_join_t *j, etree_t *pred) {
        const int n = add_expr(pred);
        if (!j->jpreds)
            j->jpreds = new (on_heap) sql_pelist(0);
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = n;
        e->entry = nullptr;
        e->name = nullptr;
        j->jpreds->add(e);
        return n;
    }
    // The column numbers a projection's outputs refer to.
    std::vector<int> refs_of(qtree_t *p) {
        std::vector<int> out;
        for (int i = 0; p->pelist && i < p->pelist->count(); ++i) {
            etree_t *x = qe.expr(p->pelist->at(i)->penum);
            out.push_back(x ? x->get_penum() : -2);
        }
        return out;
    }
    // The operands' column numbers and the code of element n.
    std::vector<int> cmp_of(int n) {
        etree_t *x = qe.expr(n);
        return {x->le()->get_penum(), x->get_relop(), x->re()->get_penum()};
    }
    static cost_qt_t *cost(int card, int cpu) {
        auto *c = new cost_qt_t;
        c->card = card;
        c->cpu = cpu;
        return c;
    }
};

} // namespace

// Exchanging the inputs keeps the meaning of a "<" between the inputs: the new left input's
// column comes first with the operator mirrored, and a projection restores the column order.
TEST_F(JoinSupport, ExchangingTheInputsKeepsEachPredicatesMeaning) {
    qt_join_t *j = pipe_valve();
    qtree_t *pipes = j->lq(), *valves = j->rq();
    const int p = add_jpred(j, rel(2, pexpr(1), pexpr(3))); // pipe.length < valve.cv
    qtree_t *out = nullptr;
    switch_lr(j, &qe, out);
    ASSERT_NE(out, static_cast<qtree_t *>(j));
    EXPECT_EQ(out->lq(), static_cast<qtree_t *>(j));
    EXPECT_EQ(j->lq(), valves);
    EXPECT_EQ(j->rq(), pipes);
    EXPECT_EQ(cmp_of(p), (std::vector<int>{1, 3, 3})); // valve.cv > pipe.length
    EXPECT_EQ(refs_of(out), (std::vector<int>{2, 3, 0, 1}));
}

TEST_F(JoinSupport, PredicateRecordsPutTheLeftInputFirst) {
    qt_join_t *j = pipe_valve();
    const int gt = add_jpred(j, rel(3, pexpr(3), pexpr(1))); // valve.cv > pipe.length
    add_jpred(j, rel(0, pexpr(0), pexpr(1)));                // one input only
    add_jpred(j, rel(8, pexpr(0), pexpr(2)));                // LIKE does not qualify
    const int eq = add_jpred(j, rel(0, pexpr(0), pexpr(2))); // pipe.tag = valve.tag
    opt_jpred_t recs[OPT_JPREDS];
    ASSERT_EQ(opt_get_jpreds(j, &qe, recs, 7, 9), 2);
    EXPECT_EQ(recs[0].code, 2);
    EXPECT_EQ(recs[0].lcol, 1);
    EXPECT_EQ(recs[0].rcol, 1);
    EXPECT_EQ(recs[0].elem->penum, gt);
    EXPECT_EQ(recs[0].v1, 7);
    EXPECT_EQ(recs[0].v2, 9);
    EXPECT_EQ(cmp_of(gt), (std::vector<int>{1, 2, 3})) << "stored back turned";
    EXPECT_EQ(recs[1].code, 0);
    EXPECT_EQ(recs[1].elem->penum, eq);
}

TEST_F(JoinSupport, ThirtyEqualitiesGiveTwentyFiveRecords) {
    qt_join_t *j = pipe_valve();
    for (int i = 0; i < 30; ++i)
        add_jpred(j, rel(0, pexpr(i % 2), pexpr(2 + i % 2)));
    opt_jpred_t recs[OPT_JPREDS];
    EXPECT_EQ(opt_get_jpreds(j, &qe, recs, 0, 0), OPT_JPREDS);
}

// pipe.length = valve.cv + valve.cv: the sum becomes a column of a projection over valve.
TEST_F(JoinSupport, AComputedRightOperandBecomesAColumnOfTheRightInput) {
    qt_join_t *j = pipe_valve();
    qtree_t *valves = j->rq();
    auto *sum = new et_arithop_t(tree_kids_t{pexpr(3), pexpr(3), ids++}, et_value_t{}, 0);
    const int p = add_jpred(j, rel(0, pexpr(1), sum));
    qtree_t *out = nullptr;
    EXPECT_EQ(push_down_jexpr(j, &qe, out), 1);
    EXPECT_EQ(out, static_cast<qtree_t *>(j));
    ASSERT_EQ(j->rq()->nodetype(), 4);
    EXPECT_EQ(j->rq()->lq(), valves);
    ASSERT_EQ(j->rq()->pelist->count(), 3);
    EXPECT_EQ(refs_of(j->rq()), (std::vector<int>{0, 1, -1}));
    etree_t *moved = qe.expr(j->rq()->pelist->at(2)->penum);
    EXPECT_EQ(moved->le()->get_penum(), 1) << "in the right input's numbering";
    EXPECT_EQ(cmp_of(p), (std::vector<int>{1, 0, 4}));
}

// pipe.length + pipe.length = valve.cv: a projection over pipe computes the sum, and one over
// the join keeps the join's old columns.
TEST_F(JoinSupport, AComputedLeftOperandMovesBelowAndTheColumnsStay) {
    qt_join_t *j = pipe_valve();
    auto *sum = new et_arithop_t(tree_kids_t{pexpr(1), pexpr(1), ids++}, et_value_t{}, 0);
    const int p = add_jpred(j, rel(0, sum, pexpr(3)));
    qtree_t *out = nullptr;
    EXPECT_EQ(push_down_jexpr(j, &qe, out), 1);
    ASSERT_NE(out, static_cast<qtree_t *>(j));
    EXPECT_EQ(out->lq(), static_cast<qtree_t *>(j));
    EXPECT_EQ(refs_of(out), (std::vector<int>{0, 1, 3, 4}));
    ASSERT_EQ(j->lq()->nodetype(), 4);
    EXPECT_EQ(refs_of(j->lq()), (std::vector<int>{0, 1, -1}));
    EXPECT_EQ(cmp_of(p), (std::vector<int>{2, 0, 4}));
}

TEST_F(JoinSupport, PlainOperandsStayWhereTheyAre) {
    qt_join_t *j = pipe_valve();
    add_jpred(j, rel(0, pexpr(0), pexpr(2)));
    qtree_t *out = nullptr;
    EXPECT_EQ(push_down_jexpr(j, &qe, out), 0);
    EXPECT_EQ(out, static_cast<qtree_t *>(j));
    EXPECT_EQ(j->rq()->pelist->count(), 2);
}

// An index on valve (pipe, cv, tag): predicates on cv reach two components, on tag alone one.
TEST_F(JoinSupport, KeyComponentsCountUpToTheFirstMissingOne) {
    qt_project_t *valves = proj_scan(1, {"pipe", "cv", "tag"});
    idxinfo_t *idx = index(1, "pipe", 3);
    status_t st;
    idx->idx_alloc(st, 3);
    ASSERT_EQ(st, ST_OK);
    idx->nkeys = 3;
    for (int k = 0; k < 3; ++k)
        idx->keycols[k] = static_cast<std::int16_t>(col(1, k == 0   ? "pipe"
                                                           : k == 1 ? "cv"
                                                                    : "tag")
                                                        ->get_fld()
                                                        ->colid.value());
    opt_subtree_t sub;
    sub.tree = valves;
    sub.first = 4;
    sub.last = 6;
    auto used = [&](std::vector<int> cols) {
        std::vector<opt_jpred_t> recs;
        for (int c : cols)
            recs.push_back(opt_jpred_t{0, 0, c, nullptr, 0, 0, 0});
        int n = 0;
        EXPECT_EQ(comp_ncomps_used(&qe, static_cast<int>(recs.size()), recs.data(), &sub, idx, 1, n), ST_OK);
        return n;
    };
    EXPECT_EQ(used({5}), 2);
    EXPECT_EQ(used({5, 6}), 3);
    EXPECT_EQ(used({6}), 1);
    EXPECT_EQ(used({4, 6}), 1) << "the first key column is not counted twice";
    idx->nkeys = 1;
    EXPECT_EQ(used({5, 6}), 1);
}

TEST_F(JoinSupport, TheFirstOfEquallyCheapPairsIsChosen) {
    opt_pair_t pairs[] = {{0, 1, cost(10, 500)}, {0, 2, cost(10, 500)}, {1, 2, cost(1000, 1)}};
    int chosen = -2;
    ASSERT_EQ(choose_cost_pair(pairs, 3, 100, chosen), ST_OK);
    EXPECT_EQ(chosen, 0);
    EXPECT_NE(pairs[0].cost, nullptr);
    EXPECT_EQ(pairs[1].cost, nullptr);
    EXPECT_EQ(pairs[2].cost, nullptr) << "at five times the cartesian cardinality it does not qualify";
    delete pairs[0].cost;
}

TEST_F(JoinSupport, ACheaperLaterPairWins) {
    opt_pair_t pairs[] = {{0, 1, cost(10, 900)}, {0, 2, cost(10, 100)}};
    int chosen = -2;
    ASSERT_EQ(choose_cost_pair(pairs, 2, 100, chosen), ST_OK);
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(pairs[0].cost, nullptr);
    delete pairs[1].cost;
}

TEST_F(JoinSupport, WithoutAQualifyingPairTheCartesianJoinIsChosen) {
    opt_pair_t pairs[] = {{0, 1, cost(500, 1)}, {0, 2, cost(800, 1)}};
    int chosen = -2;
    ASSERT_EQ(choose_cost_pair(pairs, 2, 100, chosen), ST_OK);
    EXPECT_EQ(chosen, -1);
    EXPECT_EQ(pairs[0].cost, nullptr);
    EXPECT_EQ(pairs[1].cost, nullptr);
}

TEST_F(JoinSupport, ACandidatesListsAreReleased) {
    opt_jcand_t cand;
    ASSERT_EQ(numlist_add(cand.lcols, 1), ST_OK);
    ASSERT_EQ(numlist_add(cand.preds, 0), ST_OK);
    opt_free_jcand(&cand);
    EXPECT_EQ(cand.lcols, nullptr);
    EXPECT_EQ(cand.rcols, nullptr);
    EXPECT_EQ(cand.preds, nullptr);
}
