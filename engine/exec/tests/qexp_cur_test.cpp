// The positioned holder of a positioned UPDATE or DELETE: the row id of the named cursor's
// current row, asked through the registered connection, becomes its tree's one parameter.
#include "compiled.h"

#include "engine/exec/xec_conn.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int ST_NOT_ON_ROW = -20099;

// A connection whose cursor "cur1" stands on one row; the table asked for is recorded.
class one_cursor_t final : public xec_conn_t {
  public:
    const char *target() const override { return nullptr; }
    status_t cursor_rowid(const char *, const char *cursor, char *pass, char *rowid, SQLCA *ca) const override {
        asked = pass ? pass : "";
        if (std::strcmp(cursor, "cur1") != 0) {
            ca->sqlcode = ST_NOT_ON_ROW;
            return ST_NOT_ON_ROW;
        }
        std::snprintf(rowid, 19, "%s", current.c_str());
        return ST_OK;
    }
    std::string current;
    mutable std::string asked;
};

class PositionedHolder : public CompiledSample {
  protected:
    void SetUp() override {
        CompiledSample::SetUp();
        xec_set_conn(&conn_);
    }
    void TearDown() override {
        xec_set_conn(nullptr);
        CompiledSample::TearDown();
    }
    one_cursor_t conn_;
};

} // namespace

TEST_F(PositionedHolder, ReadsTheRowTheCursorStandsOn) {
    fetched_t id = run("select rowid from pipe where tag = 'CWS-0101-03'");
    ASSERT_EQ(id.rows.size(), 1u);
    ASSERT_TRUE(id.rows[0][0].text);
    conn_.current = id.rows[0][0].str;
    sql_select_t *s = compile("select tag from pipe where rowid = ?");
    ASSERT_NE(s, nullptr);
    status_t st = ST_OK;
    qre_uid_t uid{};
    s->init(st, &uid, &ca_);
    ASSERT_EQ(st, ST_OK);
    s->xec_init_rsshdls(st);
    ASSERT_EQ(st, ST_OK);
    for (const char *name : {"cur1", "cur2"}) {
        auto *holder = new qexp_cur_t(s->qe, name); // the heap releases it with the statement
        char table[20] = "pipe";
        std::uint8_t row = 9;
        sqlca_init(&ca_);
        const status_t answer = holder->execute(row, table);
        EXPECT_EQ(conn_.asked, "pipe");
        EXPECT_EQ(holder->rec.onerow, 1);
        if (std::strcmp(name, "cur1") == 0) {
            ASSERT_EQ(answer, ST_OK);
            EXPECT_EQ(row, 1);
            EXPECT_EQ(text_of(holder->get_peval(0)), "CWS-0101-03");
        } else {
            EXPECT_EQ(answer, ST_NOT_ON_ROW);
            EXPECT_EQ(ca_.sqlcode, ST_NOT_ON_ROW);
            EXPECT_EQ(row, 0);
        }
    }
    s->xec_clear_rsshdls(st);
}
