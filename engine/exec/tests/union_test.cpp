// The union node over rows given by the test: the left rows, then the right ones, no duplicate
// removed; the branches' column counts and types checked before any row; a restart.
#include "plan_build.h"

namespace {

using cells = std::vector<std::optional<std::string>>;
using texts = std::vector<std::string>;

class Union : public xec_test {
  protected:
    void SetUp() override {
        xec_test::SetUp();
        p_.emplace();
    }
    rows_node_t *source(std::vector<cells> rows, std::vector<dtype_id> types = {DT_INTEGER, DT_VARCHAR}) {
        return new rows_node_t(std::move(types), std::move(rows));
    }
    qt_union_t *union_of(qtree_t *l, qtree_t *r, int n = 2) {
        std::vector<int> penums;
        for (int i = 0; i < n; ++i)
            penums.push_back(p_->expr(pex(i)));
        auto *list = new (on_heap) sql_pelist(0);
        for (int e : penums) {
            auto *item = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
            item->penum = e;
            list->add(item);
        }
        return new qt_union_t(tree_kids_t{l, r, 7}, qt_base_t{nullptr, list, nullptr}, 0, 0);
    }
    status_t start(qtree_t *n) {
        EXPECT_EQ(n->init(&p_->qe), ST_OK);
        return n->set_params(0, &p_->qe, nullptr);
    }
    texts rows(qtree_t *n) { return node_rows(n, &p_->qe); }
    std::optional<plan_t> p_;
};

} // namespace

TEST_F(Union, TheLeftRowsThenTheRightOnes) {
    struct {
        std::vector<cells> l, r;
        texts rows;
    } cases[] = {
        {{{"1", "a"}, {"2", std::nullopt}}, {{"3", "c"}}, {"1|a", "2|NULL", "3|c"}},
        {{}, {{"3", "c"}, {"4", "d"}}, {"3|c", "4|d"}},
        {{{"1", "a"}}, {}, {"1|a"}},
        {{}, {}, {}},
        {{{"1", "a"}}, {{"1", "a"}}, {"1|a", "1|a"}}, // no duplicate is removed
    };
    for (auto &c : cases) {
        qt_union_t *u = union_of(source(c.l), source(c.r));
        ASSERT_EQ(start(u), ST_OK);
        EXPECT_EQ(rows(u), c.rows);
        EXPECT_EQ(rows(u), texts{}); // and none after the end
    }
}

TEST_F(Union, AResetReadsTheLeftBranchAgain) {
    qt_union_t *u = union_of(source({{"1", "a"}}), source({{"2", "b"}, {"3", "c"}}));
    ASSERT_EQ(start(u), ST_OK);
    std::uint8_t row = 0;
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(u->execute(&p_->qe, row), ST_OK);
    EXPECT_EQ(text_of(u->get_peval(&p_->qe, 0)), "2");
    u->xec_resetscans(&p_->qe);
    EXPECT_EQ(rows(u), (texts{"1|a", "2|b", "3|c"}));
}

// Branches whose column counts differ, or whose types the conversion matrix does not let meet,
// fail the binding with -20008.
TEST_F(Union, BranchesThatCannotMeetFailTheBinding) {
    struct {
        qtree_t *l, *r;
        status_t st;
    } cases[] = {
        {source({}), source({}, {DT_INTEGER}), ST_INCONSISTENT},
        {source({}, {DT_INTEGER, DT_DATE}), source({}, {DT_INTEGER, DT_INTEGER}), ST_INCONSISTENT},
        {source({}, {DT_INTEGER, DT_VARCHAR}), source({}, {DT_SMALLINT, DT_INTEGER}), ST_OK},
    };
    for (auto &c : cases) {
        sqlca_init(&ca_);
        EXPECT_EQ(start(union_of(c.l, c.r)), c.st);
        EXPECT_EQ(ca_.sqlcode, c.st);
    }
}
