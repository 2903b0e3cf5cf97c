// Plan costs of every node kind and evaluation mode against values worked out by hand from
// the formulas, the expression costs, and the comparisons of plans.
//
// Figures used throughout (the default cost parameters):
//   pipe (tblno 0)      200 rows, 50 pages        table scan CPU 20000, I/O 200*5+100*50+60 = 6060
//   valve (tblno 1)     1000 rows, 100 pages      table scan CPU 100000, I/O 5000+10000+60 = 15060
//   equipment (tblno 2) 1 row, 1 page             table scan CPU 100, I/O 5+100+60 = 165
//   a projection adds 100 CPU; every total is I/O + trunc(CPU / 10).
#include "opt_build.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Gives the tests three tables with fixed statistics and short helpers that build plan trees over
// them, so that expected costs can be worked out by hand. Tables are addressed by position, in the
// order SetUp creates them: 0 pipe, 1 valve, 2 equipment, and 3 for a table that a test adds
// itself. Reordering them, or changing a row or page count, shifts the expected figures in the
// tests below.
class CostModel : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        table("pipe");
        table("valve");
        table("equipment");
        // The tables must exist before this point, because the statistics are keyed by the table
        // id that qe.table(n) returns.
        stats(qe.table(0)->tblid.value(), 200, 50);
        stats(qe.table(1)->tblid.value(), 1000, 100, 40, 2048);
        stats(qe.table(2)->tblid.value(), 1, 1);
        // segmentcount of pipe: 10, 20, ..., 100
        row_t h{std::to_string(qe.table(0)->tblid.value()),
                std::to_string(col(0, "segmentcount")->get_fld()->colid.value())};
        // The row starts with the table id and column id, followed by ten ascending values. For
        // the constant 35 the values 10, 20 and 30 lie below it and 40 above, which is where the 3
        // whole steps in the histogram cases come from.
        for (int v = 10; v <= 100; v += 10)
            h.push_back(std::to_string(v));
        runner->add("sysintstat", h);
    }

  public:
    // A restriction over pipe's projection with a predicate made of pipe's columns.
    qtree_t *restricted(etree_t *pred) { return restrict_(proj_scan(0, {"tag"}), add_expr(pred)); }

    // Pipe's projection over a table that reads the index on tag (with a key predicate when
    // keypred is an element).
    qt_project_t *pipe_by_tag(int keypred = -1) {
        // The index goes on the table node, the projection's left input, and not on the
        // projection. A keypred of -1 means a scan without key predicate, which reads all 200
        // entries; with "tag = x" it drops to 100.
        qt_project_t *p = proj_scan(0, {"tag"});
        int old = -1;
        p->lq()->set_iscan(&qe, index(0, "tag", 1), keypred, old);
        return p;
    }

    // Wraps child in a dynamic index node with one key. The key count enters the expected I/O:
    // over valve, kind 0 adds 1 x 100 x 1000 for the key and a second CPU pass of 100000, while
    // kind 1 adds neither.
    qt_didx_t *didx(qtree_t *child, int kind) {
        auto *d = new (on_heap) idxinfo_t(on_heap);
        d->nkeys = 1;
        auto *n = new qt_didx_t(tree_kids_t{child, nullptr, ids++}, qt_base_t{}, 7, nullptr, nullptr, d);
        n->b1 = static_cast<std::uint8_t>(kind);
        return n;
    }
};

// Expected figures for the whole tree, inputs included. The cases fill this by position, so the
// order cpu, io, card, total must stay as it is.
struct expect_t {
    std::int32_t cpu, io, card, total;
};

struct case_t {
    const char *name;
    // 0 costs the nodes with the scan and join methods set in them; 1 disregards those methods,
    // taking table scans and nested loops; 2 tries the index handed back by build; another value
    // yields zero cost.
    int mode;
    expect_t want;
    // Builds the tree; may set the trial index and its key predicates for mode 2.
    std::function<qtree_t *(CostModel &, idxinfo_t *&, sql_predlist *&)> build;
};

} // namespace

TEST_F(CostModel, PlanCostsOfEveryNodeKindAndMode) {
    using C = CostModel;
    // Each expected row adds a node's own work to that of its inputs. For "col = constant": CPU
    // 20100 from the projection + 100 = 20200, I/O stays 6060, 0.5 x 200 = 100 rows, total 6060 +
    // 2020 = 8080.
    const case_t cases[] = {
        {"projection over a table scan", 0, {20100, 6060, 200, 8070},
         [](C &c, auto &, auto &) { return c.proj_scan(0, {"tag", "diameter"}); }},
        {"the same in mode 1", 1, {20100, 6060, 200, 8070},
         [](C &c, auto &, auto &) { return c.proj_scan(0, {"tag"}); }},
        {"an unknown mode costs nothing", 3, {0, 0, 0, 0},
         [](C &c, auto &, auto &) { return c.proj_scan(0, {"tag"}); }},
        {"INTO TEMP: 200 rows x 10 + 100", 0, {20100, 8160, 200, 10170},
         [](C &c, auto &, auto &) {
             qt_project_attr_t a;
             // Writing the result to a temporary table adds 200 x 10 + 100 = 2100 I/O to the
             // scan's 6060, giving 8160; CPU and row count stay those of the plain projection.
             a.intotemp = 1;
             a.ttblno = 5;
             int e = c.add_expr(c.col(0, "tag"));
             return c.proj(c.scan(0), {e}, a);
         }},
        {"a larger table", 0, {100100, 15060, 1000, 25070},
         [](C &c, auto &, auto &) { return c.proj_scan(1, {"tag"}); }},
        // Restriction without predicate: CPU 200 x 100 on top of its input.
        {"restriction without predicate", 0, {40100, 6060, 200, 10070},
         [](C &c, auto &, auto &) { return c.restrict_(c.proj_scan(0, {"tag"}), -1); }},
        // "=" without a histogram: 0.5; CPU 0 x 200 + 100.
        {"restriction col = constant", 0, {20200, 6060, 100, 8080},
         [](C &c, auto &, auto &) { return c.restricted(c.rel(0, c.col(0, "tag"), c.text("x"))); }},
        // The histogram: (3 + 1/3) x 0.1 of 200 rows.
        {"restriction col < 35 by the histogram", 0, {20200, 6060, 66, 8080},
         [](C &c, auto &, auto &) {
             // Relation code 2 is "<". The fraction 0.333 of 200 rows is 66.67, truncated to 66.
             return c.restricted(c.rel(2, c.col(0, "segmentcount"), c.num(35)));
         }},
        {"constant first: 35 > col is col < 35", 0, {20200, 6060, 66, 8080},
         [](C &c, auto &, auto &) {
             // Relation code 3 is ">". With the constant on the left the comparison has to be
             // mirrored before the histogram is used; without that it would estimate the rows
             // above 35 instead of the 66 below.
             return c.restricted(c.rel(3, c.num(35), c.col(0, "segmentcount")));
         }},
        // AND: 0.5 x 0.5; the logical operator's CPU 50 per row, + 100.
        {"AND of two comparisons", 0, {30200, 6060, 50, 9080},
         [](C &c, auto &, auto &) {
             // CPU is 20100 + 200 x 50 + 100 = 30200. The comparisons themselves add nothing per
             // row; the logical operator does.
             return c.restricted(c.logop(0, c.rel(0, c.col(0, "tag"), c.text("x")),
                                         c.rel(0, c.col(0, "fluid"), c.text("y"))));
         }},
        {"OR of two comparisons", 0, {30200, 6060, 150, 9080},
         [](C &c, auto &, auto &) {
             // OR removes the overlap: 0.5 + 0.5 - 0.25 = 0.75, so 150 of 200 rows.
             return c.restricted(c.logop(1, c.rel(0, c.col(0, "tag"), c.text("x")),
                                         c.rel(0, c.col(0, "fluid"), c.text("y"))));
         }},
        {"NOT of a comparison", 0, {30200, 6060, 100, 9080},
         [](C &c, auto &, auto &) {
             // NOT has a single operand, hence the null right side; its selectivity is 1 - 0.5.
             return c.restricted(c.logop(2, c.rel(0, c.col(0, "tag"), c.text("x")), nullptr));
         }},
        {"two columns compare at 0.33", 0, {20200, 6060, 66, 8080},
         [](C &c, auto &, auto &) {
             // The histogram on segmentcount plays no part here, since there is no constant to
             // look up: 0.33 x 200 = 66 rows.
             return c.restricted(c.rel(0, c.col(0, "segmentcount"), c.col(0, "specid")));
         }},
        // Sort: CPU 200 x 100, I/O 1 key x 200 x 100 + 200 x 10 + 100.
        {"sort by the formula", 0, {40100, 28160, 200, 32170},
         [](C &c, auto &, auto &) {
             return c.sort(c.proj_scan(0, {"tag"}), {0}, {c.add_expr(c.pexpr(0))});
         }},
        // Index scan without keys, nleaf 3 by default: rows 200 x 2, entries 200 x 2 + 3 x 2,
        // overhead 300.
        {"index scan of the table node", 0, {20100, 1106, 200, 3116},
         [](C &c, auto &, auto &) { return c.pipe_by_tag(); }},
        {"sort on the index's leading column costs nothing", 0, {20100, 1106, 200, 3116},
         [](C &c, auto &, auto &) {
             // The index already delivers rows in tag order, so the sort passes its input's
             // figures through unchanged.
             return c.sort(c.pipe_by_tag(), {0}, {c.add_expr(c.pexpr(0))});
         }},
        {"the same sort in mode 1", 1, {40100, 28160, 200, 32170},
         [](C &c, auto &, auto &) {
             // Mode 1 disregards the index scan on the table node: the I/O is built on the table
             // scan's 6060, not the index's 1106, and with no order to rely on the sort is charged
             // in full.
             return c.sort(c.pipe_by_tag(), {0}, {c.add_expr(c.pexpr(0))});
         }},
        // With a key value: 0.5 of 200 rows (+ 0.5), entries 100 x 2 + 6, rows 100 x 2.
        {"index scan with a key predicate", 0, {10100, 706, 100, 1716},
         [](C &c, auto &, auto &) {
             // I/O is 206 for entries + 200 for rows + 300 overhead = 706; CPU is 100 x 100 + 100
             // for the projection.
             return c.pipe_by_tag(c.add_expr(c.rel(0, c.col(0, "tag"), c.text("x"))));
         }},
        {"mode 2: the trial index with its key predicate", 2, {10100, 706, 100, 1716},
         [](C &c, idxinfo_t *&idx, sql_predlist *&preds) {
             // The table node itself has no index scan set. The index and predicates passed to
             // treecost must give the same figures as the case above, where they are stored in the
             // node.
             idx = c.index(0, "tag", 1);
             preds = c.keypreds(c.add_expr(c.rel(0, c.col(0, "tag"), c.text("x"))));
             return c.proj_scan(0, {"tag"});
         }},
        // Row-id index: overhead 10; with a key one row: (2 + 2) x 1 + 2.
        {"row id with a key value", 2, {200, 16, 1, 36},
         [](C &c, idxinfo_t *&idx, sql_predlist *&preds) {
             // One row costs 6 I/O plus the overhead of 10, so 16, and CPU is 100 for the row +
             // 100 for the projection.
             idx = c.index(0, "rowid", 1);
             preds = c.keypreds(c.add_expr(c.rel(0, c.col(0, "rowid"), c.num(5))));
             return c.proj_scan(0, {"tag"});
         }},
        {"row id without key values", 2, {20100, 812, 200, 2822},
         [](C &c, idxinfo_t *&idx, auto &) {
             // All 200 rows are fetched through the row id: (2 + 2) x 200 + 2 + 10 = 812 I/O.
             idx = c.index(0, "rowid", 1);
             return c.proj_scan(0, {"tag"});
         }},
        // Nested loop: CPU 1000 x 5 + 199 x 100100, I/O 15060 x 199, then both inputs.
        {"nested loop join", 0, {20045100, 3018060, 1000, 5022570},
         [](C &c, auto &, auto &) {
             // The factor is 199 and not 200 because the inner input's first run is already in the
             // sum of both inputs. The join yields the larger input's row count, max(200, 1000).
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}), 0, 0,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        {"merge join", 0, {125200, 21120, 1000, 33640},
         [](C &c, auto &, auto &) {
             // The merge join reads each input once, so its own share is 1000 x 5 = 5000 CPU and
             // no I/O: 20100 + 100100 + 5000 = 125200.
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}), 0, 1,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        {"augmented nested loop: 150 I/O per outer row", 0, {125200, 51120, 1000, 63640},
         [](C &c, auto &, auto &) {
             // 200 outer rows x 150 = 30000 I/O on top of the inputs' 21120; CPU equals the merge
             // join's.
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}), 0, 2,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        {"mode 1 costs every join as a nested loop", 1, {20045100, 3018060, 1000, 5022570},
         [](C &c, auto &, auto &) {
             // The node asks for method 2, yet the figures must equal those of the nested loop
             // case.
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}), 0, 2,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        // Code 8: 200 x 1000 rows; CPU (100100 + 5000) x 200 - 100100.
        {"cross product", 0, {21040100, 3018060, 200000, 5122070},
         [](C &c, auto &, auto &) {
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}));
         }},
        {"an outer input of one row adds only the join overhead", 0, {105300, 15225, 1000, 25755},
         [](C &c, auto &, auto &) {
             // Equipment has one row, so the inner input is repeated 1 - 1 = 0 times: CPU 200 +
             // 100100 + 5000, I/O 165 + 15060.
             return c.join(c.proj_scan(2, {"tag"}), c.proj_scan(1, {"tag"}), 0, 0,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        // Mode 2 reaches the input that reads the index's table: valve by its index.
        {"mode 2 through a join to its right input", 2, {125200, 10366, 1000, 22886},
         [](C &c, idxinfo_t *&idx, auto &) {
             // Valve by index costs 2000 for rows + 2006 for entries + 300 = 4306 I/O, while pipe
             // keeps its table scan: 6060 + 4306 = 10366. The index must therefore not be applied
             // to the left input.
             idx = c.index(1, "tag", 3);
             return c.join(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"}), 0, 1,
                           c.add_expr(c.pexpr(0)), c.add_expr(c.pexpr(1)));
         }},
        {"union", 0, {120200, 21120, 1200, 33140},
         [](C &c, auto &, auto &) { return c.union_(c.proj_scan(0, {"tag"}), c.proj_scan(1, {"tag"})); }},
        // Dynamic index over valve: CPU 1000 x 100 (twice when built by key), I/O 1000 x 10 + 100
        // and 1 key x 100 x 1000.
        {"dynamic index", 0, {300100, 125160, 1000, 155170},
         [](C &c, auto &, auto &) { return c.didx(c.proj_scan(1, {"tag"}), 0); }},
        {"dynamic index of build kind 1", 0, {200100, 25160, 1000, 45170},
         [](C &c, auto &, auto &) { return c.didx(c.proj_scan(1, {"tag"}), 1); }},
        {"remote table", 0, {100, 0, 0, 10},
         [](C &c, auto &, auto &) {
             // The remote node contributes no cost or rows of its own; the 100 CPU belong to the
             // projection above it.
             auto *r = new qt_remtbl_t(tree_kids_t{nullptr, nullptr, c.ids++}, qt_base_t{},
                                       qt_remote_t{"select a from t", "t", nullptr});
             return c.proj(r, {});
         }},
    };
    for (const case_t &k : cases) {
        // Reset for each case, so that an index or predicate list set by a mode 2 builder does not
        // leak into the next one. The builder must run before treecost, since it fills both
        // through references.
        idxinfo_t *idx = nullptr;
        sql_predlist *preds = nullptr;
        qtree_t *root = k.build(*this, idx, preds);
        std::unique_ptr<cost_qt_t> c(treecost(root, k.mode, idx, preds));
        // An unknown mode still returns a cost object, with zero rows.
        if (k.mode == 3) {
            EXPECT_EQ(c->card, 0) << k.name;
            continue;
        }
        ASSERT_NE(c, nullptr) << k.name;
        EXPECT_EQ(c->cpu, k.want.cpu) << k.name;
        EXPECT_EQ(c->io, k.want.io) << k.name;
        EXPECT_EQ(c->card, k.want.card) << k.name;
        EXPECT_EQ(c->cost, k.want.total) << k.name;
    }
}

TEST_F(CostModel, TheTableNodeWritesItsTotalIntoTheCallersObject) {
    qt_tbl_t *t = scan(0);
    cost_qt_t mine;
    // The cost is passed as a reference to a pointer. Here it already points to an object, which
    // the table node fills in place; a null pointer must stay null, unlike the join below, which
    // returns an object of its own.
    cost_qt_t *c = &mine;
    status_t st;
    t->get_treecost(st, &qe, c);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(mine.cost, 8060); // 6060 + 20000 / 10
    EXPECT_EQ(mine.card, 200);
    cost_qt_t *none = nullptr;
    t->get_treecost(st, &qe, none); // nothing to write into
    EXPECT_EQ(none, nullptr);
}

TEST_F(CostModel, PlanCostRunsInItsOwnEnvironmentAndAdvancesTheCounter) {
    qt_join_t *j = join(proj_scan(0, {"tag"}), proj_scan(1, {"tag"}), 0, 0, add_expr(pexpr(0)), add_expr(pexpr(1)));
    // A join on top of a join, to show that the counter moves once for each join in the tree, not
    // once per call.
    qt_join_t *top = join(j, proj_scan(2, {"tag"}), 0, 1, add_expr(pexpr(0)), add_expr(pexpr(2)));
    const int before = qe.nodecnt;
    status_t st;
    cost_qt_t *c = nullptr;
    top->get_treecost(st, &qe, c);
    ASSERT_EQ(st, ST_OK);
    ASSERT_NE(c, nullptr);
    // The pointer went in as null, so the object came from the call and the caller has to delete
    // it.
    delete c;
    EXPECT_EQ(qe.nodecnt, before + 2) << "one trial comparison per join";
    // The environment set for costing must be gone afterwards, so that a later call does not find
    // this one's state.
    EXPECT_EQ(opt_env(), nullptr);
}

TEST_F(CostModel, AJoinInputWithoutCostCountsAsNoRows) {
    // The intersection stands for an input that yields no cost. The same node is used in both
    // trees below, so it has to outlive both calls.
    auto *inter = new qt_inter_t(tree_kids_t{proj_scan(0, {"tag"}), proj_scan(1, {"tag"}), ids++}, qt_base_t{}, 0);
    std::unique_ptr<cost_qt_t> u(treecost(union_(inter, proj_scan(0, {"tag"}))));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->card, 0) << "a union with an input without cost adds nothing";
    std::unique_ptr<cost_qt_t> j(treecost(join(proj_scan(0, {"tag"}), inter)));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->card, 0);
    // 20100 is pipe's projection alone. With zero rows on the right, the 200 outer rows add
    // neither repetitions nor join overhead.
    EXPECT_EQ(j->cpu, 20100) << "the left input's cost only, no repetitions of nothing";
    // The inputs are detached first, so the destructor finds no children to deal with.
    inter->left = inter->right = nullptr;
    delete inter;
}

TEST_F(CostModel, IsLtblAnswersForEveryTableOfTheSubtree) {
    // Both tables sit two levels or more below the projection, so the answer has to come from
    // walking down through the join to either side.
    qt_project_t *p = proj(join(proj_scan(0, {"tag"}), proj_scan(1, {"tag"})), {});
    EXPECT_TRUE(p->is_ltbl(&qe, qe.table(0)->tblid));
    EXPECT_TRUE(p->is_ltbl(&qe, qe.table(1)->tblid));
    EXPECT_FALSE(p->is_ltbl(&qe, qe.table(2)->tblid));
}

TEST_F(CostModel, StorageAnswersOutsideZeroToOneAreNoSelectivity) {
    // An index handle that answers 30.0 for its key selectivity.
    struct wild_idx_t : idx_hdl_t {
        void ix_set_options(int) override {}
        status_t ix_insert(const fldl_val_t *, const tid_hdl_t *) override { return ST_NOTIMPL; }
        status_t ix_append(const fldl_val_t *, const tid_hdl_t *) override { return ST_NOTIMPL; }
        status_t ix_delete(const fldl_val_t *, const tid_hdl_t *) override { return ST_NOTIMPL; }
        status_t ix_getcostinfo(int, double *) override { return ST_NOTIMPL; }
        // This is the one call that succeeds, and its answer lies far outside 0 to 1. Taken at
        // face value it would give 200 x 30 = 6000 rows from a table of 200.
        status_t ix_getkeysel(const fldl_val_t *, int, double *s) override {
            *s = 30.0;
            return ST_OK;
        }
        status_t ix_getnentries(int *) override { return ST_NOTIMPL; }
    };
    idxinfo_t *idx = index(0, "tag", 1);
    // The handle has to be attached before treecost runs, so that the key selectivity is asked of
    // it first and the statistics serve as the fallback.
    idx->idxhdl = new wild_idx_t;
    sql_predlist *preds = keypreds(add_expr(rel(0, col(0, "tag"), text("x"))));
    std::unique_ptr<cost_qt_t> c(treecost(proj_scan(0, {"tag"}), 2, idx, preds));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->card, 100) << "the statistics decide: 0.5 of 200 rows";
    idx->idx_free();
}

TEST_F(CostModel, ComparingPlans) {
    cost_qt_t a, b;
    a.io = 1000;
    a.cpu = 500; // 1050
    b.io = 1040;
    b.cpu = 100; // 1050
    status_t st;
    std::int16_t r = 0;
    // The result is 1 when the receiver costs no more than the argument and -1 when the argument
    // is strictly cheaper. A tie therefore favours the receiver whichever way round the call is
    // made.
    a.cost_cmp(st, &b, r);
    EXPECT_EQ(r, 1) << "equal totals";
    b.cost_cmp(st, &a, r);
    EXPECT_EQ(r, 1);
    b.io = 1039;
    a.cost_cmp(st, &b, r);
    EXPECT_EQ(r, -1) << "the other plan is strictly cheaper";
    // The comparison also stores both totals in the objects: 1000 + 500 / 10 and 1039 + 100 / 10.
    EXPECT_EQ(a.cost, 1050);
    EXPECT_EQ(b.cost, 1049);
    std::int32_t total = 0;
    cost_qt_t c;
    c.io = 7;
    c.cpu = 19;
    c.cost_getcpuio(st, total);
    // 7 + 19 / 10 = 7 + 1; rounding the CPU share would give 9.
    EXPECT_EQ(total, 8) << "truncated toward zero";
}

TEST_F(CostModel, CrossProductsStopAtTheEndOfTheRange) {
    stats(table("nozzle")->tblid.value(), 100000, 1000);
    // The lower join already overflows: 100000 x 100000 is 10^10, above 2147483647. The upper join
    // then multiplies the capped value again, so the limit must hold for an input that already
    // sits at it, without wrapping to a negative number.
    qtree_t *root = join(join(proj_scan(3, {"mark"}), proj_scan(3, {"mark"})), proj_scan(3, {"mark"}));
    std::unique_ptr<cost_qt_t> c(treecost(root));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->card, INT32_MAX);
    EXPECT_EQ(c->cpu, INT32_MAX);
}

// An augmented join charges each outer row one index probe; a row-id lookup probe costs what
// one row of its inner input costs (rounded up), and a merge join only its own work.
TEST_F(CostModel, AugmentedJoinsChargeTheirProbes) {
    // Expected figures are the join's own work, without its inputs. CPU starts at 5 per result
    // row, max(outer, inner). In the second row a probe costs 20200 / 200 = 101 CPU and 812 / 200
    // = 4.06, rounded up to 5 I/O, each times 100 outer rows. The fourth row has an empty inner
    // input, which must not lead to a division by zero, and the last shows that a merge join
    // disregards the row-id flag.
    struct {
        int method;
        bool rowid;
        int outer, inner, inner_cpu, inner_io; // cardinalities and the inner input's figures
        int cpu, io;
    } cases[] = {
        {2, false, 100, 200, 20200, 812, 200 * 5, 100 * 150},
        {2, true, 100, 200, 20200, 812, 1000 + 100 * 101, 100 * 5},
        {2, true, 100, 1, 100, 16, 500 + 100 * 100, 100 * 16},
        {2, true, 1, 0, 0, 0, 5, 0},
        {1, true, 100, 200, 20200, 812, 1000, 0},
    };
    for (const auto &c : cases) {
        cost_qt_t l, r;
        l.card = c.outer;
        r.card = c.inner, r.cpu = c.inner_cpu, r.io = c.inner_io;
        opt_jrec_t rec;
        rec.jtype = 0, rec.method = c.method, rec.rowid = c.rowid ? 1 : 0;
        cost_qt_join_t j;
        // Starts as an error, so the check for ST_OK proves that the call sets the status.
        status_t st = ST_NOMEM;
        j.cost_joineval(st, &l, &r, &rec);
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(j.card, std::max(c.outer, c.inner)) << c.method << " " << c.rowid << " " << c.inner;
        EXPECT_EQ(j.cpu, c.cpu) << c.method << " " << c.rowid << " " << c.inner;
        EXPECT_EQ(j.io, c.io) << c.method << " " << c.rowid << " " << c.inner;
    }
}

// ---------------------------------------------------------------------------------------------
// Expression costs

TEST_F(CostModel, ColumnsOfOneTableChargeItsRowsOnce) {
    // The list remembers which tables have been charged and is shared by all the calls here. That
    // is why the second column of pipe comes out free.
    ptr_list_t list(0);
    ptr_list_t *charged = &list;
    status_t st;
    cost_et_t *a = nullptr, *b = nullptr;
    col(0, "tag")->eval_fldcost(st, &qe, charged, a);
    ASSERT_EQ(st, ST_OK);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->cpu, 200 * 50);
    // Integer division: 6000 / 1024 = 5, so 10 I/O.
    EXPECT_EQ(a->io, 2 * (200 * 30 / 1024));
    col(0, "diameter")->eval_fldcost(st, &qe, charged, b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->cpu, 0);
    EXPECT_EQ(b->io, 0);
    EXPECT_EQ(charged->count(), 1);
    delete a;
    delete b;
    // A table whose record size is 0 charges no I/O for its columns.
    stats(table("nozzle")->tblid.value(), 10, 1, 0, 1024);
    cost_et_t *c = nullptr;
    col(3, "mark")->eval_fldcost(st, &qe, charged, c);
    ASSERT_NE(c, nullptr);
    // Nozzle is not in the list yet, so its 10 rows are charged at 50 each although pipe was
    // charged before.
    EXPECT_EQ(c->cpu, 500);
    EXPECT_EQ(c->io, 0);
    delete c;
    opt_charged_free(list);
}

TEST_F(CostModel, LogicalCombinationsOfSelectivities) {
    // Operator 0 is AND (product), 1 is OR (sum less product), 2 is NOT (1 - left). The last row
    // shows that 1.0 is neutral for AND.
    struct {
        int op;
        double l, r, sel;
    } cases[] = {
        {0, 0.5, 0.5, 0.25},
        {1, 0.5, 0.5, 0.75},
        {2, 0.2, 0.0, 0.8},
        {0, 0.1, 1.0, 0.1},
    };
    for (auto k : cases) {
        cost_et_t l, r;
        l.sel = k.l;
        l.cpu = 10;
        r.sel = k.r;
        r.cpu = 20;
        cost_et_logop_t c;
        status_t st;
        sql_et_logop_t *node = logop(k.op, nullptr, nullptr);
        // NOT gets no right operand, so its CPU is 10 + 50 = 60, against 10 + 20 + 50 = 80 for the
        // other two.
        c.cost_eval(st, node, &l, k.op == 2 ? nullptr : &r);
        EXPECT_DOUBLE_EQ(c.sel, k.sel) << k.op;
        EXPECT_EQ(c.cpu, (k.op == 2 ? 10 : 30) + 50);
    }
    cost_et_logop_t missing;
    cost_et_t l;
    status_t st;
    // With one side missing the result stays at the neutral 1.0, which filters out no rows, and
    // the operator's own 50 CPU are not charged either.
    missing.cost_eval(st, logop(0, nullptr, nullptr), &l, nullptr);
    EXPECT_DOUBLE_EQ(missing.sel, 1.0) << "AND with a missing operand";
    EXPECT_EQ(missing.cpu, 0);
}
