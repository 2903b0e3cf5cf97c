// The dynamic index node over rows given by the test, through the storage manager's temporary
// tables: one build serves every probe, key values that come before the index, NULL keys, a
// key that is not the first column, an empty child, and the temporary table's life through
// handles, parameters and a build that fails half-way.
#include "plan_build.h"


namespace {

using cells = std::vector<std::optional<std::string>>;
using texts = std::vector<std::string>;

// Delivers its rows, then fails at row fail_at (counted from 0) with -20015.
class failing_node_t : public rows_node_t {
  public:
    failing_node_t(std::vector<cells> rows, std::size_t fail_at)
        : rows_node_t({DT_INTEGER, DT_VARCHAR}, std::move(rows)), fail_at_(fail_at) {}
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override {
        if (flag && *flag == 1)
            next = 0;
        if (next == fail_at_) {
            row = 0;
            return -20015;
        }
        return rows_node_t::execute(ctx, row);
    }

  private:
    std::size_t fail_at_;
};

class Didx : public rows_test {
  protected:
    void start(qtree_t *n) {
        ASSERT_EQ(n->init(&p_->qe), ST_OK);
        ASSERT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
    }
    texts rows(qtree_t *n) { return node_rows(n, &p_->qe); }
    // Positions the node on one key value, then reads what it answers.
    texts probe(qt_didx_t *d, data_t *key) {
        fldl_val_t keys(1, 0, 2);
        keys.fv_add_val(0, key, 0);
        d->xec_resetscans(&p_->qe);
        EXPECT_EQ(d->xec_setidxvals(&p_->qe, &keys), ST_OK);
        return rows(d);
    }
};

const std::vector<cells> sample = {{"2", "b"}, {std::nullopt, "n"}, {"1", "a"}, {"2", "c"}, {"7", "g"}};

} // namespace

// The child runs once; every outer row is answered by a probe of the index.
TEST_F(Didx, OneBuildServesEveryOuterRow) {
    rows_node_t *inner = source(sample);
    join_spec_t s;
    s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = 2;
    qt_join_t *j = p_->join(source({{"1", "x"}, {"2", "y"}, {"3", "z"}, {"2", "w"}, {std::nullopt, "v"}}),
                            p_->didx(inner, 2, {0}, 0), s);
    start(j);
    EXPECT_EQ(rows(j), (texts{"1|x|1|a", "2|y|2|b", "2|y|2|c", "2|w|2|b", "2|w|2|c"}));
    EXPECT_EQ(inner->executes, 5);
    EXPECT_EQ(temp_tables(), 1);
    EXPECT_EQ(j->xec_clear_rsshdls(&p_->qe), ST_OK);
    EXPECT_EQ(temp_tables(), 0);
}

// Values given before the first execute are kept and used by the first probe.
TEST_F(Didx, KeyValuesBeforeTheIndexExists) {
    qt_didx_t *d = p_->didx(source(sample), 2, {0}, 0);
    start(d);
    fldl_val_t keys(1, 0, 2);
    keys.fv_add_val(0, v_int(2), 0);
    ASSERT_EQ(d->xec_setidxvals(&p_->qe, &keys), ST_OK);
    EXPECT_EQ(temp_tables(), 0);
    EXPECT_EQ(rows(d), (texts{"2|b", "2|c"}));
    EXPECT_EQ(probe(d, v_int(7)), texts{"7|g"});
    EXPECT_EQ(probe(d, v_int(5)), texts{});
}

// A NULL probe finds nothing, and a stored NULL key is never delivered, also by a range.
TEST_F(Didx, NullKeysAreNeverDelivered) {
    struct {
        int op;
        data_t *key;
        texts rows;
    } cases[] = {
        {0, v_null(DT_INTEGER), {}},
        {2, v_int(5), {"2|b", "1|a", "2|c"}}, // table key < probe
        {4, v_int(2), {"2|b", "1|a", "2|c"}},
        {3, v_null(DT_INTEGER), {}},
    };
    for (auto &c : cases) {
        p_.emplace();
        qt_didx_t *d = p_->didx(source(sample), 2, {0}, c.op);
        start(d);
        texts got = probe(d, c.key);
        std::sort(got.begin(), got.end());
        std::sort(c.rows.begin(), c.rows.end());
        EXPECT_EQ(got, c.rows) << "comparison " << c.op;
        EXPECT_EQ(d->xec_clear_rsshdls(&p_->qe), ST_OK);
    }
}

// A key that is not the child's first column is the table's field 0 and the index's first key;
// the index is named after the table.
TEST_F(Didx, AKeyInAnotherColumn) {
    qt_didx_t *d = p_->didx(source(sample), 2, {1}, 0);
    start(d);
    EXPECT_EQ(probe(d, v_text("c")), texts{"2|c"});
    tblinfo_t *t = p_->qe.table(d->ttblno);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::string(d->idx->name), "DIDX" + std::string(t->tblname + 4));
    EXPECT_EQ(std::string(d->didx->name), d->idx->name);
}

TEST_F(Didx, AnEmptyChildAnswersNoRowToEveryProbe) {
    qt_didx_t *d = p_->didx(source({}), 2, {0}, 0);
    start(d);
    EXPECT_EQ(probe(d, v_int(1)), texts{});
    EXPECT_EQ(temp_tables(), 1);
    EXPECT_EQ(probe(d, v_int(2)), texts{});
}

// The table goes with the handles and with a new binding; a build that failed half-way leaves
// its table only until the next build.
TEST_F(Didx, TheTemporaryTableLivesAsLongAsTheRun) {
    qt_didx_t *d = p_->didx(source(sample), 2, {0}, 0);
    start(d);
    EXPECT_EQ(probe(d, v_int(1)), texts{"1|a"});
    EXPECT_EQ(temp_tables(), 1);
    d->clr_params(0, &p_->qe);
    EXPECT_EQ(temp_tables(), 0);
    ASSERT_EQ(d->set_params(0, &p_->qe, nullptr), ST_OK);
    EXPECT_EQ(probe(d, v_int(2)), (texts{"2|b", "2|c"}));
    EXPECT_EQ(d->xec_clear_rsshdls(&p_->qe), ST_OK);
    EXPECT_EQ(temp_tables(), 0);

    p_.emplace();
    auto *failing = new failing_node_t(sample, 3);
    qt_didx_t *f = p_->didx(failing, 2, {0}, 0);
    start(f);
    EXPECT_EQ(probe(f, v_int(1)), texts{"status -20015"});
    EXPECT_EQ(temp_tables(), 1);
    EXPECT_EQ(probe(f, v_int(1)), texts{"status -20015"});
    EXPECT_EQ(temp_tables(), 1); // the first build's table was dropped
    EXPECT_EQ(f->xec_clear_rsshdls(&p_->qe), ST_OK);
    EXPECT_EQ(temp_tables(), 0);
}

// Probe after probe on one node, each read to its end or only to its first row: every probe
// answers its own key's rows, whatever the probe before it found (many, none, a NULL key).
TEST_F(Didx, EachProbeAnswersItsOwnKey) {
    const std::vector<cells> rows_with_duplicates = {{"2", "b"}, {std::nullopt, "n"}, {"1", "a"},
                                                     {"2", "c"}, {"7", "g"},          {"2", "d"}};
    struct {
        data_t *key;
        texts rows;
        bool whole;
    } cases[] = {
        {v_int(2), {"2|b", "2|c", "2|d"}, true},
        {v_int(5), {}, true},
        {v_null(DT_INTEGER), {}, true},
        {v_int(1), {"1|a"}, true},
        {v_int(2), {"2|b"}, false},
        {v_int(7), {"7|g"}, true},
        {v_null(DT_INTEGER), {}, true},
        {v_int(2), {"2|b", "2|c", "2|d"}, true},
        {v_int(8), {}, true},
        {v_int(1), {"1|a"}, false},
        {v_int(2), {"2|b", "2|c", "2|d"}, true},
    };
    rows_node_t *inner = source(rows_with_duplicates);
    qt_didx_t *d = p_->didx(inner, 2, {0}, 0);
    start(d);
    int step = 0;
    for (auto &c : cases) {
        fldl_val_t keys(1, 0, 2);
        keys.fv_add_val(0, c.key, 0);
        d->xec_resetscans(&p_->qe);
        ASSERT_EQ(d->xec_setidxvals(&p_->qe, &keys), ST_OK);
        EXPECT_EQ(node_rows(d, &p_->qe, c.whole ? 100 : 1), c.rows) << "probe " << step++;
    }
    EXPECT_EQ(inner->executes, 6);
    EXPECT_EQ(temp_tables(), 1);
    EXPECT_EQ(d->xec_clear_rsshdls(&p_->qe), ST_OK);
    EXPECT_EQ(temp_tables(), 0);
}

// A join run, its handles released and run again (as a statement executed twice), or bound
// anew, answers the same rows: outer rows with many matches, none, and NULL keys.
TEST_F(Didx, AJoinRunAgainAnswersTheSameRows) {
    const texts expected = {"2|x|2|b", "2|x|2|c", "1|y|1|a", "2|w|2|b", "2|w|2|c", "7|u|7|g"};
    rows_node_t *inner = source(sample);
    join_spec_t s;
    s.jtype = 0, s.lkeys = {0}, s.rkeys = {2}, s.method = 2;
    rows_node_t *outer = source({{"2", "x"}, {"3", "z"}, {"1", "y"}, {std::nullopt, "v"}, {"2", "w"}, {"7", "u"}});
    qt_join_t *j = p_->join(outer, p_->didx(inner, 2, {0}, 0), s);
    start(j);
    for (int run = 0; run < 3; ++run) {
        EXPECT_EQ(rows(j), expected) << "run " << run;
        EXPECT_EQ(temp_tables(), 1);
        if (run == 0) {
            EXPECT_EQ(j->xec_clear_rsshdls(&p_->qe), ST_OK);
            EXPECT_EQ(temp_tables(), 0);
            ASSERT_EQ(j->xec_init_rsshdls(&p_->qe), ST_OK);
        } else {
            j->clr_params(0, &p_->qe);
            EXPECT_EQ(temp_tables(), 0);
            ASSERT_EQ(j->set_params(0, &p_->qe, nullptr), ST_OK);
        }
        j->xec_resetscans(&p_->qe);
    }
    EXPECT_EQ(j->xec_clear_rsshdls(&p_->qe), ST_OK);
    EXPECT_EQ(temp_tables(), 0);
}
