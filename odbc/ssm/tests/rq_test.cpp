// The request layer: the entry-point table, the handlers and their preparation.
#include "ssm_fixture.h"

#include "engine/runtime/tests/log_capture.h"
#include "odbc/rq/engine.h"
#include "odbc/rq/rq.h"
#include "odbc/session/session.h"

#include <cstdio>
#include <cstring>

namespace {

class rq_test : public engine_test {
  protected:
    void SetUp() override {
        engine_test::SetUp();
        conn = connect();
        ASSERT_NE(conn, nullptr);
        handle = conn->rq;
        tm = get_curtmhdl(sess);
    }
    // An SQL request through the connection's handle with the session's transaction handle.
    status_t sql(int request, rq_desc_t *d, SQLDA *one = nullptr, SQLDA *two = nullptr, void *spare = nullptr) {
        handle->sqlexec(request, tm, d->stmtuid, "", d->dynamic, d->text, one, two, spare, &ca);
        return ca.sqlcode;
    }
    status_t trans(int request) {
        handle->tmexec(request, tm, &ca);
        return ca.sqlcode;
    }

    sql_conn_t *conn = nullptr;
    cm_mrg_t *handle = nullptr;
    tmhdl_t *tm = nullptr;
};

std::vector<std::string> errors;
void on_err(int, const char *tag, const char *text) { errors.push_back(std::string(tag) + ": " + text); }

} // namespace

TEST(rq_tables, EntryPointsInRequestOrder) {
    for (int r = 0; r < RQ_COUNT; ++r) {
        EXPECT_EQ(epv[r].request, r);
        const rq_handler_t want = r <= 9 ? sql_fn : (r == 16 || r == 17) ? adm_fn : tm_fn;
        EXPECT_EQ(epv[r].handler, want) << r;
    }
    EXPECT_EQ(epv[RQ_COUNT].handler, nullptr);
    EXPECT_EQ(rq_init_table[10].kind, 0);
    EXPECT_EQ(rq_init_table[13].storage, 0);
    EXPECT_EQ(rq_init_table[18].attach, 0);
}

TEST_F(rq_test, SqlRequestsNeedTheCurrentTransaction) {
    rq_desc_t *d = statement("select 1", 0);
    EXPECT_EQ(sql(RQ_PREPARE, d), ST_TM_OTHER); // no transaction begun on the handle
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    EXPECT_EQ(sql(RQ_PREPARE, d), ST_OK);
    EXPECT_EQ(trans(RQ_BEGIN), ST_TRANS_BUSY);
    EXPECT_STREQ(ca.sqlerrmc, "Invalid transaction state");
}

// A commit with the id of a transaction that is no longer current answers 0 and commits
// nothing.
TEST_F(rq_test, CommitOfAnEndedTransactionIsForgiven) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    tmhdl_t stale = *tm;
    ASSERT_EQ(trans(RQ_COMMIT), ST_OK);
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    const qre_uid_t open = *tm_current()->tm_curr_transid();
    handle->tmexec(RQ_COMMIT, &stale, &ca);
    EXPECT_EQ(ca.sqlcode, ST_OK);
    EXPECT_TRUE(tm_current()->is_open());
    EXPECT_TRUE(uid_same(*tm_current()->tm_curr_transid(), open));
}

TEST_F(rq_test, CommitClosesEveryCursor) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    rq_desc_t *d = statement("select 3", 0);
    ASSERT_EQ(sql(RQ_OPEN, d), ST_OK);
    EXPECT_EQ(ssm_curtbl()->count(), 1);
    ASSERT_EQ(trans(RQ_COMMIT), ST_OK);
    EXPECT_EQ(ssm_curtbl()->count(), 0);
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    int_area_t out(1);
    EXPECT_EQ(sql(RQ_FETCH, d, out.area), ST_CURSOR_CLOSED);
}

TEST_F(rq_test, StorageAdministrationIsNotProvided) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    for (int r : {RQ_STG_ADMIN0, RQ_STG_ADMIN2, RQ_STG_ADMIN1}) {
        EXPECT_EQ(trans(r), ST_NOTIMPL) << r;
        EXPECT_STREQ(ca.sqlerrmc, "Sorry, operation not implemented yet");
    }
    std::int32_t data[ADM_DATA_WORDS] = {}, result[ADM_RESULT_WORDS] = {};
    EXPECT_EQ(handle->admexec(RQ_ADMIN, data, nullptr, result), ST_OK); // the caller learns nothing
    EXPECT_EQ(stg_admin(3, nullptr), ST_NOTIMPL);
}

TEST_F(rq_test, FailedExecuteSetsTheCode) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    rec_fail["execute"] = -20016;
    rq_desc_t *d = statement("insert", 0);
    EXPECT_EQ(sql(RQ_EXECUTE, d), -20016);
    EXPECT_EQ(ca.sqlcode, -20016);
}

TEST_F(rq_test, HooksBeforeAndAfter) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    rq_desc_t *d = statement("select 1", 0);
    request_log_t log;
    log.before = -30001;
    ca.sqlcode = 77;
    EXPECT_EQ(sql_fn(RQ_PREPARE, nullptr, &ca), -30001); // ended before anything else
    EXPECT_EQ(ca.sqlcode, 77);
    log.before = 0;
    log.after = -30002;
    EXPECT_EQ(sql(RQ_PREPARE, d), -30002);
    EXPECT_EQ(rec_compiles, 1); // the request ran; the hook replaced its answer
}

TEST_F(rq_test, UnknownRequestsAreReported) {
    errors.clear();
    trace_sink_t previous = trace_set_sink({on_err, nullptr});
    rq_desc_t *d = statement("select 1", 0);
    EXPECT_EQ(sql(RQ_BEGIN, d), ST_OK);
    EXPECT_EQ(trans(RQ_PREPARE), ST_OK);
    std::int32_t data[ADM_DATA_WORDS] = {};
    handle->admexec(RQ_COMMIT, data, nullptr, nullptr);
    trace_set_sink(previous);
    EXPECT_EQ(errors, (std::vector<std::string>{"cm_mrg_t::sqlexec: bad msg type", "cm_mrg_t::tmexec: bad msg type",
                                                "rq_hdl_t::admexec: bad msg type"}));
}

TEST_F(rq_test, RequestsWithoutAUserAreRefused) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    static_cast<cm_srv_t *>(handle)->user[0] = '\0';
    rq_desc_t *d = statement("select 1", 0);
    EXPECT_EQ(sql(RQ_PREPARE, d), 1);
    EXPECT_EQ(rec_compiles, 0);
}

TEST_F(rq_test, GetDataRequest) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    rq_desc_t *d = statement("", 0);
    char buffer[16];
    std::int16_t length = sizeof buffer;
    rq_getdata_t g{0, &length, buffer, sizeof buffer, "integer:1"};
    log_capture_t log;
    EXPECT_EQ(sql(RQ_GETDATA, d, nullptr, nullptr, &g), ST_OK); // not a long value: nothing read
    EXPECT_EQ(log.trace(), "called epv for getdata\n");
    rq_getdata_t lv{0, &length, buffer, sizeof buffer, "lvarchar:7"};
    EXPECT_EQ(sql(RQ_GETDATA, d, nullptr, nullptr, &lv), ST_NOTIMPL); // no long-data handles here
}

// The handle's request block is reused: each request's handler sees exactly the text it was
// sent (a shorter text after a longer one, a text over the limit cut to it).
TEST_F(rq_test, EachRequestSeesOnlyItsOwnText) {
    ASSERT_EQ(trans(RQ_BEGIN), ST_OK);
    const std::string longer = "select 3 " + std::string(9000, 'x');
    const std::string over = "select 1 " + std::string(RQ_TEXT_MAX, 'y');
    const std::vector<std::string> sent = {longer, "select 2", "", over, "select 4"};
    const std::vector<std::string> want = {longer, "select 2", "", over.substr(0, RQ_TEXT_MAX), "select 4"};
    for (std::size_t i = 0; i < sent.size(); ++i) {
        rec_live.clear();
        sql(RQ_PREPARE, statement(sent[i].c_str(), 0));
        if (want[i].empty()) {
            EXPECT_TRUE(rec_live.empty()) << i; // no statement: nothing compiled
            continue;
        }
        ASSERT_EQ(rec_live.size(), 1u) << i;
        EXPECT_EQ(rec_live.begin()->second, want[i]) << i;
    }
}
