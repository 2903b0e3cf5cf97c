// The restriction node over rows given by the test: three-valued rejection, the early end of an
// ordered input, row locks of rejected rows by isolation level, and the OR-rewrite test.
#include "plan_build.h"

namespace {

using cells = std::vector<std::optional<std::string>>;

// Fixture for restriction tests: source makes the rows, over puts a predicate on them, and run
// collects column 0 of the rows that pass. The counters of the source node show how much was read
// and which locks were released.
class Restrict : public xec_test {
  protected:
    void SetUp() override {
        xec_test::SetUp();
        // The context is built here and not as a plain member because the heap it allocates from
        // is set up by the base class.
        c_.emplace(); // on the test's heap
    }
    // A restriction of a one-column integer source by pred (built over the source's column 0).
    std::vector<std::string> run(qt_restrict_t *r, status_t *failed = nullptr) {
        std::vector<std::string> out;
        EXPECT_EQ(r->init(&c_->qe), ST_OK);
        EXPECT_EQ(r->set_params(0, &c_->qe, nullptr), ST_OK);
        for (;;) {
            std::uint8_t row = 0;
            status_t st = r->execute(&c_->qe, row);
            if (st != ST_OK) {
                // An error ends the run like the end of input does. Rows accepted before it stay
                // in the result, and only a caller that passes failed can tell the two apart.
                if (failed)
                    *failed = st;
                break;
            }
            if (!row)
                break;
            out.push_back(text_of(r->get_peval(&c_->qe, 0)));
        }
        return out;
    }
    qt_restrict_t *over(qtree_t *child, etree_t *pred) {
        // The predicate is handed to the context, and the node gets the index under which it was
        // stored.
        return new qt_restrict_t(tree_kids_t{child, nullptr, 7}, qt_base_t{}, c_->add_expr(pred));
    }
    static rows_node_t *source(std::vector<int> values, int kind = 3) {
        std::vector<cells> rows;
        // INT32_MIN serves as the mark for NULL, so it cannot be used as an ordinary test value.
        for (int v : values)
            rows.push_back({v == INT32_MIN ? std::nullopt : std::optional<std::string>(std::to_string(v))});
        return new rows_node_t({DT_INTEGER}, rows, kind);
    }
    std::optional<xec_ctx> c_;
};

constexpr int NUL = INT32_MIN;

} // namespace

TEST_F(Restrict, UnknownAndOuterJoinValuesRejectLikeFalse) {
    // Against the constant 3, the 1 differs and passes, the 3 is false and the NULL is unknown;
    // both of the latter are rejected.
    EXPECT_EQ(run(over(source({1, NUL, 3}), rel(1, pex(0), k_int(3)))), std::vector<std::string>{"1"});
    EXPECT_EQ(run(over(source({1, NUL, 3}), rel(0, pex(0), k_int(1), false, true))), std::vector<std::string>{"1"});
}

// Column number 0 does not set off the early end: the 6 fails the test for less than 5, yet the 2
// and 4 behind it are still read and delivered.
TEST_F(Restrict, ASortColumnNumberedZeroReadsEveryRow) {
    rows_node_t *ordered = source({1, 3, 6, 2, 4});
    ordered->sortcol = 0;
    auto *r = over(ordered, rel(2, pex(0), k_int(5)));
    EXPECT_EQ(run(r), (std::vector<std::string>{"1", "3", "2", "4"}));
    EXPECT_EQ(ordered->executes, 5);
}

TEST_F(Restrict, EarlyEndOnASecondSortColumn) {
    // The rows are out of order on purpose. The 2 would pass the predicate, so its absence proves
    // that reading stopped at the 6. The output shows the 9 of column 0, not the sort column.
    std::vector<cells> rows = {{"9", "1"}, {"9", "3"}, {"9", "6"}, {"9", "2"}};
    auto *src = new rows_node_t({DT_INTEGER, DT_INTEGER}, rows);
    src->sortcol = 1;
    auto *r = over(src, rel(2, pex(1), k_int(5)));
    EXPECT_EQ(run(r), (std::vector<std::string>{"9", "9"}));
    EXPECT_EQ(src->executes, 3); // the row with 6 ends it; the row with 2 is never read

    auto *desc = new rows_node_t({DT_INTEGER, DT_INTEGER}, {{"9", "8"}, {"9", "6"}, {"9", "4"}, {"9", "7"}});
    desc->sortcol = 1;
    // For a descending input the end works the other way round: with greater than 5, the 4 ends
    // the scan and the 7 after it is not read.
    desc->sortdir = 1;
    EXPECT_EQ(run(over(desc, rel(3, pex(1), k_int(5)))), (std::vector<std::string>{"9", "9"}));
    EXPECT_EQ(desc->executes, 3);
}

TEST_F(Restrict, RejectedRowsOfAProjectionOverAScanReleaseTheirLocks) {
    xec_env_t *env = xec_curr_env();
    struct {
        int level;
        int unlocks, demotes;
    } cases[] = {{0, 0, 0}, {1, 0, 0}, {2, 2, 0}, {3, 0, 2}};
    for (auto &c : cases) {
        env->isolation = c.level;
        // The release depends on the shape below the restriction: a node of kind 4 whose left
        // child is of kind 0. Both kinds have to be set for the counters to move.
        rows_node_t *project = source({1, 2, 3}, 4);
        project->left = source({}, 0); // a table scan below
        EXPECT_EQ(run(over(project, rel(0, pex(0), k_int(2)))), std::vector<std::string>{"2"});
        EXPECT_EQ(project->unlocks, c.unlocks) << c.level;
        EXPECT_EQ(project->demotes, c.demotes) << c.level;
    }
    env->isolation = 2;
    rows_node_t *plain = source({1, 2, 3});
    run(over(plain, rel(0, pex(0), k_int(2))));
    EXPECT_EQ(plain->unlocks, 0); // not a projection over a scan
    env->isolation = 0;
}

TEST_F(Restrict, AFailingPredicateIsTheAnswerAfterTheRelease) {
    xec_env_t *env = xec_curr_env();
    env->isolation = 2;
    rows_node_t *project = source({1, 2}, 4);
    project->left = source({}, 0);
    status_t failed = ST_OK;
    // Dividing the first row's 1 by 0 fails. That row's lock is still released, which gives one
    // unlock, and the second row is not reached.
    run(over(project, rel(0, ar(3, pex(0), k_int(0)), k_int(1))), &failed);
    EXPECT_EQ(failed, -20236); // division by zero, not the release's status
    EXPECT_EQ(project->unlocks, 1);
    env->isolation = 0;
}

TEST_F(Restrict, EqualityPredicatesForTheOrRewrite) {
    xec_ctx c;
    c.add_table("t");
    auto col = [](const char *name, int colid) {
        col_def_t d;
        d.name = name;
        d.colid = colid;
        return fref(d);
    };
    auto *child = source({});
    auto *rst = new qt_restrict_t(tree_kids_t{child, nullptr, 8}, qt_base_t{}, 0);
    auto eq = [&](const char *n, int v) { return rel(0, col(n, 1), k_int(v)); };
    // A predicate qualifies when its parts are equalities or IN lists against constants, joined by
    // AND within each branch of an OR. Nested ORs and a plain AND chain qualify too. A branch that
    // is one lone equality, a greater-than, or a comparison of two columns makes the answer false.
    struct {
        etree_t *pred;
        bool eqpred;
    } cases[] = {
        {or_(and_(eq("a", 1), rel(6, col("b", 2), chain({k_int(2), k_int(3)}))), and_(eq("a", 4), eq("b", 5))), true},
        {or_(eq("a", 1), eq("a", 2)), false},
        {or_(and_(eq("a", 1), rel(3, col("b", 2), k_int(2))), and_(eq("a", 4), eq("b", 5))), false},
        {or_(or_(and_(eq("a", 1), eq("b", 2)), and_(eq("a", 3), eq("b", 4))), and_(eq("a", 5), eq("b", 6))), true},
        {and_(eq("a", 1), and_(eq("b", 2), eq("c", 3))), true},
        {and_(eq("a", 1), rel(0, col("b", 2), col("c", 3))), false}, // a column is no constant
    };
    for (auto &t : cases)
        EXPECT_EQ(t.pred->is_eqpred(&c.qe, child, rst), t.eqpred);
}
