// The statement execution base: the plan cost counted into the SQLCA and its limit.
#include "xec_build.h"

#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/runtime/conf.h"

namespace {

class PlanCost : public xec_test {
  protected:
    void SetUp() override {
        xec_test::SetUp();
        conf_param_set("COST_LIMIT", "1000");
        cost_limit_forget();
    }
    void TearDown() override {
        conf_param_set("COST_LIMIT", nullptr);
        cost_limit_forget();
        xec_test::TearDown();
    }
    sql_select_t *select(int cost) {
        xec_ctx c;
        auto *s = new sql_select_t("dba", c.qe);
        s->cost.set_cost(cost);
        s->cost.set_card(3);
        return s;
    }
};

// The tree size is the size of the heap that holds the statement; a cost above COST_LIMIT is
// the request's error.
TEST_F(PlanCost, CountsIntoTheSqlcaAndRefusesACostAboveTheLimit) {
    sql_select_t *s = select(1001);
    qre_uid_t id{};
    status_t st = ST_OK;
    s->init(st, &id, &ca_);
    EXPECT_EQ(st, ST_COST_LIMIT);
    EXPECT_EQ(ca_.sqlcode, ST_COST_LIMIT);
    hm_stat_t heap{};
    hm_hdl_t_stat(heap_, &heap);
    EXPECT_EQ(ca_.sqlerrd[4], 1001);
    EXPECT_EQ(ca_.sqlerrd[5], 3);
    EXPECT_EQ(ca_.sqlerrd[6], static_cast<std::int32_t>(heap.total));

    sqlca_init(&ca_);
    s->cost.set_cost(1000);
    s->init(st, &id, &ca_);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(ca_.sqlcode, 0);
}

TEST_F(PlanCost, SkippedForTheEnginesOwnStatements) {
    sql_select_t *s = select(5000);
    qre_uid_t id{};
    status_t st = -1;
    ssm_internal_depth = 1;
    s->init(st, &id, &ca_);
    ssm_internal_depth = 0;
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(ca_.sqlerrd[4], 0);
    EXPECT_EQ(s->cost.aux, 0);
}

} // namespace
