// SELECT statements over the sample document, end to end through the session layer and the
// request numbers: the real parser, the dictionary's catalog statements run by the statement
// manager, the optimizer and the executor.
#include "ssm_fixture.h"

#include "odbc/rq/rq.h"
#include "odbc/sess.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class e2e_test : public engine_test {
  protected:
    void SetUp() override {
        recording = false;
        engine_test::SetUp();
        SQLCA own;
        conn = sess->connect("kavora:T:localhost:plant", "p", "davavo", nullptr, &own);
        ASSERT_NE(conn, nullptr) << own.sqlcode;
    }

    sql_conn_t *conn = nullptr;
};

} // namespace

TEST_F(e2e_test, Explore) {
    rq_desc_t *d = statement("select tag, length from pipe", 1);
    EXPECT_EQ(sess->prepare(conn, d, &ca), ST_OK) << ca.sqlerrmc;
    SQLDA *out = sqlda_alloc(20, 32);
    EXPECT_EQ(sess->describe(conn, d, out, &ca), ST_OK) << ca.sqlerrmc;
    EXPECT_EQ(out->n_used, 2);
    sqlda_free(out);
}
