// Execute, single-row select and describe.
#include "ssm_fixture.h"

namespace {

class ssm_request : public ssm_test {
  protected:
    // The statement compiled and executed once, then a new transaction.
    void warm(const qre_uid_t &U, const char *text) {
        ASSERT_EQ(execute(U, 0, text), ST_OK);
        commit();
        begin();
        rec_log.clear();
    }
};

constexpr const char *EXECUTE_TAIL =
    "is_query xec_validate_stmtexec xec_isauth set_params xec_init_rsshdls execute is_ddl "
    "xec_reset droporflush_ttbls is_proc xec_clear_rsshdls is_dml";

} // namespace

TEST_F(ssm_request, ExecuteOfACachedStatementInANewTransaction) {
    const qre_uid_t U = fresh();
    warm(U, "insert");
    ASSERT_EQ(execute(U, 0, "insert"), ST_OK);
    EXPECT_EQ(rec_ops(), std::string("xec_getlocks xec_reset ") + EXECUTE_TAIL);
    ASSERT_EQ(execute(U, 0, "insert"), ST_OK); // the same transaction: no locks again
    EXPECT_EQ(rec_ops(), std::string("xec_reset ") + EXECUTE_TAIL);
}

TEST_F(ssm_request, DynamicExecuteInItsPrepareTransaction) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 1, "insert ?"), ST_OK);
    rec_log.clear();
    ASSERT_EQ(execute(U, 1, nullptr), ST_OK);
    EXPECT_EQ(rec_ops(), std::string("clr_params xec_reset ") + EXECUTE_TAIL);
    commit();
    begin();
    EXPECT_EQ(execute(U, 1, nullptr), ST_NOT_PREPARED); // the segments went with the transaction
}

TEST_F(ssm_request, CompiledStatementIsNotReset) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(execute(U, 0, "insert"), ST_OK);
    EXPECT_EQ(rec_ops(), std::string("parse vm_view_substn optimize init ") + EXECUTE_TAIL);
}

TEST_F(ssm_request, ExecuteOfAQueryIsRefusedAndStaysCached) {
    const qre_uid_t U = fresh();
    EXPECT_EQ(execute(U, 0, "select"), ST_EXEC_SELECT);
    EXPECT_EQ(ca.sqlcode, ST_EXEC_SELECT);
    ASSERT_NE(ssm_pool_record(&U), nullptr);
    EXPECT_NE(ssm_pool_record(&U)->stmt, nullptr);
}

TEST_F(ssm_request, DefinitionStatementIsReleasedAfterItsExecute) {
    const qre_uid_t U = fresh();
    ASSERT_EQ(execute(U, 0, "create table t"), ST_OK);
    EXPECT_EQ(ssm_pool_record(&U)->stmt, nullptr);
    ASSERT_EQ(execute(U, 0, "create table t"), ST_OK);
    EXPECT_EQ(rec_compiles, 2);
}

TEST_F(ssm_request, ExecuteFailures) {
    const struct {
        const char *op;
        status_t code;
        status_t answer;
        status_t sqlcode;
        bool rollback_only;
    } cases[] = {
        {"execute", ST_COST_LIMIT, ST_COST_LIMIT, ST_COST_LIMIT, false},
        {"execute", -10303, -10303, 0, true},
        {"xec_validate_stmtexec", -20105, -20105, -20105, false},
        {"xec_isauth", -20121, -20121, -20121, false},
        {"set_params", -20014, -20014, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.op);
        rec_fail.clear();
        rec_fail[c.op] = c.code;
        const qre_uid_t U = fresh();
        EXPECT_EQ(execute(U, 0, "insert"), c.answer);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
        EXPECT_EQ(tm_current()->abort_only(), c.rollback_only);
        EXPECT_EQ(ca.sqlwarn[0] == 'W' && ca.sqlwarn[6] == 'W', c.rollback_only);
        tm_current()->abort_ur(&hdl);
        begin();
    }
}

TEST_F(ssm_request, SingleRowSelect) {
    const struct {
        const char *text;
        status_t answer;
        status_t sqlcode;
        int rows;
        std::int32_t value;
    } cases[] = {
        {"select 1", ST_OK, 0, 1, 1},
        {"select 2", ST_OK, ST_MANY_ROWS, 1, 1},
        {"select 0", ST_OK, ST_NODATA, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int_area_t out(1);
        const qre_uid_t U = fresh();
        EXPECT_EQ(ssm_select(user, &U, c.text, nullptr, out.area, &ca), c.answer);
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
        EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_CALL], c.rows);
        EXPECT_EQ(ca.sqlerrd[SQLCA_ROWS_DONE], c.rows);
        EXPECT_EQ(out.value(0), c.value);
    }
}

TEST_F(ssm_request, SelectCallOrderAndRefusals) {
    int_area_t out(1);
    const qre_uid_t U = fresh();
    ASSERT_EQ(ssm_select(user, &U, "select 1", nullptr, out.area, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "parse vm_view_substn optimize init is_query xec_isauth set_params alloc "
                         "xec_init_rsshdls execute getvals execute free xec_clear_rsshdls is_dml");
    EXPECT_EQ(ssm_select(user, &U, "insert", nullptr, out.area, &ca), ST_OK); // cached under U
    const qre_uid_t V = fresh();
    EXPECT_EQ(ssm_select(user, &V, "insert", nullptr, out.area, &ca), ST_NOT_SELECT);
    int_area_t none(0);
    const qre_uid_t W = fresh();
    EXPECT_EQ(ssm_select(user, &W, "select 1", nullptr, none.area, &ca), ST_ARRAY_SIZE);
    EXPECT_EQ(ca.sqlcode, ST_ARRAY_SIZE);
}

TEST_F(ssm_request, Describe) {
    int_area_t out(1);
    const qre_uid_t U = fresh();
    ASSERT_EQ(prepare(U, 0, "select"), ST_OK);
    rec_log.clear();
    EXPECT_EQ(ssm_describe(user, &U, 0, "select", out.area, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "is_query describe");
    // A prepared statement describes from the text it is sent with, also after the end of the
    // transaction of its prepare; a directly executed one needs its segments.
    const qre_uid_t P = fresh();
    rec_log.clear();
    EXPECT_EQ(ssm_describe(user, &P, 0, "select", out.area, &ca), ST_OK);
    EXPECT_EQ(rec_ops(), "parse vm_view_substn optimize init is_query describe");
    EXPECT_EQ(ssm_describe(user, &P, 1, "select", out.area, &ca), ST_CURSOR_CLOSED);
    const qre_uid_t V = fresh();
    ASSERT_EQ(prepare(V, 1, "insert"), ST_OK);
    EXPECT_EQ(ssm_describe(user, &V, 1, nullptr, out.area, &ca), ST_NOT_SELECT);
    EXPECT_EQ(ssm_describe_param(user, &V, 1, nullptr, out.area, &ca), ST_OK);
    const qre_uid_t W = fresh();
    ASSERT_EQ(prepare(W, 0, "call sqltables"), ST_OK);
    EXPECT_EQ(ssm_describe_param(user, &W, 0, "call sqltables", out.area, &ca), ST_NOTIMPL);
    EXPECT_EQ(ca.sqlcode, ST_NOTIMPL);
    // A CALL that is not compiled is not described.
    ssm_free_tree(const_cast<stmtinfo *>(ssm_pool_record(&W)));
    EXPECT_EQ(ssm_describe(user, &W, 0, "call sqltables", out.area, &ca), ST_NOT_PREPARED);
}

TEST_F(ssm_request, OutputParametersOnlyForCalls) {
    std::uint8_t flags[8] = {};
    std::int16_t count = -1;
    const qre_uid_t U = fresh();
    EXPECT_EQ(ssm_getioparams(user, &U, 0, "insert", flags, &count, &ca), ST_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ssm_getioparams(user, &U, 0, "call p", flags, &count, &ca), ST_NOT_PREPARED);
    ASSERT_EQ(execute(U, 0, "call p"), ST_OK);
    EXPECT_EQ(ssm_getioparams(user, &U, 0, "call p", flags, &count, &ca), ST_OK);
}

// The engine's own statements: no segments, the state of the statement decides.
TEST_F(ssm_request, InternalRuns) {
    const qre_uid_t U = fresh();
    {
        internal_scope_t internal;
        EXPECT_EQ(execute(U, 1, "insert"), ST_OK); // compiled for the run
        ASSERT_EQ(prepare(U, 1, "insert"), ST_OK);
        EXPECT_EQ(execute(U, 1, "insert"), ST_OK);
        const_cast<stmtinfo *>(ssm_pool_record(&U))->cur.state = SSM_PREPARING;
        EXPECT_EQ(execute(U, 1, "insert"), ST_NOT_PREPARED);
        const qre_uid_t S = fresh();
        EXPECT_EQ(execute(S, 0, "insert"), ST_OK);
        EXPECT_EQ(execute(S, 0, "insert"), ST_OK); // a static statement runs again from the cache
    }
    const qre_uid_t P = fresh();
    EXPECT_EQ(ssm_prepexec_internal(user, &P, 1, "insert", nullptr, &ca), ST_OK);
    EXPECT_EQ(ssm_internal_depth, 0);
    EXPECT_EQ(ssm_prepexec_internal(user, &P, 1, "bad", nullptr, &ca), ST_SYNTAX);
}
