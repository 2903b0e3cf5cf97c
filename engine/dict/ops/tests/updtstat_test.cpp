// UPDATE STATISTICS as a statement: nested inside the engine's own work it does nothing; of one
// table it finds the table's segment and runs the statistics of that table; of all tables it
// goes over the catalog.
#include "engine/dict/tests/test_runner.h"

#include "engine/front/model/cmd_ddl.h"
#include "engine/runtime/tests/log_capture.h"

namespace {

using UpdateStatistics = dict_fixture;

constexpr int PIPE = 100;

TEST_F(UpdateStatistics, NestedItDoesNothing) {
    sql_updtstat_t all;
    SQLCA ca;
    sqlca_init(&ca);
    status_t st = -1;
    ++ssm_internal_depth;
    all.execute(st, "davavo", &ca);
    --ssm_internal_depth;
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(runner->runs(), 0);
}

TEST_F(UpdateStatistics, OfOneTableAndOfAll) {
    runner->add("sysindexes", {"1", "0", "pipe_tag", "davavo", "pipe", "davavo", "tag", "U", "A", "N", "B", "0"});
    SQLCA ca;
    sqlca_init(&ca);
    status_t st;
    {
        log_capture_t log;
        sql_updtstat_t one("pipe", "davavo", 0, rssid_t(PIPE), rssid_t(-1));
        one.execute(st, "davavo", &ca);
    }
    EXPECT_EQ(st, ST_NOTIMPL) << "the read-only catalog refuses the table's figures";
    EXPECT_EQ(ca.sqlcode, ST_NOTIMPL);
    EXPECT_EQ(ssm_internal_depth, 0);
    bool named = false;
    for (const auto &c : runner->calls)
        if (c.number == 2001 && c.op == "select")
            named = c.params == std::vector<cell_t>{std::to_string(PIPE), "0"};
    EXPECT_TRUE(named) << "the table id with the table's own segment";
    EXPECT_EQ(runner->runs(2002), 1);

    runner->forget();
    sql_updtstat_t syn("psyn", "davavo", "pipe", "davavo", 2, rssid_t(PIPE), rssid_t(-1));
    {
        log_capture_t log;
        syn.execute(st, "davavo", &ca);
    }
    EXPECT_EQ(st, ST_NOTIMPL) << "a synonym's statement runs over its target";

    runner->forget();
    sql_updtstat_t gone("nosuch", "davavo", 0, rssid_t(4242), rssid_t(-1));
    gone.execute(st, "davavo", &ca);
    EXPECT_EQ(st, ST_TBL_NOTFOUND);
    EXPECT_EQ(runner->runs(2001), 0);
}

} // namespace
