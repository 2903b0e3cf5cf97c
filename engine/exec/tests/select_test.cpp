// The select statement over hand-built plans on the sample document: the operations in the
// statement manager's order, one-row queries, the isolation of a query for update, the row id
// of the current row, the segment of kept temporary tables.
#include "plan_build.h"

#include "engine/store/temp.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/txn/tm.h"

#include <cstring>

namespace {

class Select : public doc_test {
  protected:
    void SetUp() override {
        doc_test::SetUp();
        attach_sample();
        pipe_ = doc_table("pipe");
    }
    // SELECT Tag, Diameter FROM pipe
    sql_select_t *tags(plan_t &p) {
        // The table is entered in the plan first, because the scan is built with the number that
        // p.table returns.
        int t = p.table(pipe_);
        qt_project_t *scan = p.scan(t, pipe_, {"Tag", "Diameter"});
        return p.select(p.all(scan, 2));
    }
    doc_table_t pipe_;
};

// A NULL cell comes out as the word NULL, so a comparison cannot tell it from a cell that holds
// that text. There is no check here that a row has a column col.
std::vector<std::string> texts(const fetched_t &f, std::size_t col = 0) {
    std::vector<std::string> out;
    for (const out_row_t &r : f.rows)
        out.push_back(r[col].null ? "NULL" : r[col].str);
    return out;
}

} // namespace

TEST_F(Select, FetchesEveryRowOfAFullScan) {
    plan_t p;
    fetched_t f = run_select(tags(p), ca_);
    ASSERT_EQ(f.status, ST_OK) << ca_.sqlcode;
    EXPECT_EQ(texts(f), (std::vector<std::string>{"CWS-0101-01", "CWS-0101-02", "CWS-0101-03", "CWR-0102-01",
                                                  "CWR-0102-02", "DR-0103-01"}));
    EXPECT_EQ(f.names, (std::vector<std::string>{"Tag", "Diameter"}));
    // Stops the test when rows are missing, because the next line indexes row 5.
    ASSERT_EQ(f.rows.size(), 6u);
    EXPECT_EQ(f.rows[5][1], out_cell_t::of(0.0603));
}

TEST_F(Select, WhereAndOrderBy) {
    plan_t p;
    int t = p.table(pipe_);
    qt_project_t *scan = p.scan(t, pipe_, {"Tag", "Diameter", "Length"});
    // WHERE Diameter > 0.1 ORDER BY Diameter DESC, Tag
    qt_restrict_t *w = p.where(scan, rel(3, p.ref(1), k(v_num("0.1", 5, 2))));
    // Each pair is a column number, counted from zero, and whether that column sorts descending.
    // Diameter leads and Tag settles rows of equal diameter.
    qt_sort_t *s = p.sort(w, 3, {{1, true}, {0, false}});
    fetched_t f = run_select(p.select(p.all(s, 3)), ca_);
    ASSERT_EQ(f.status, ST_OK) << ca_.sqlcode;
    // DR-0103-01 is gone, since its diameter of 0.0603 is not above 0.1.
    EXPECT_EQ(texts(f),
              (std::vector<std::string>{"CWR-0102-01", "CWR-0102-02", "CWS-0101-01", "CWS-0101-02", "CWS-0101-03"}));
}

// ---------------------------------------------------------------------------------------------
// Statement operations over rows given by the test

namespace {

// A storage transaction that keeps the isolation level it is given.
class levels_t final : public sm_trans_t {
  public:
    status_t tr_begin(const char *, int, int, const qre_uid_t *) override { return ST_OK; }
    status_t tr_commit() override { return ST_OK; }
    status_t tr_abort() override { return ST_OK; }
    status_t tr_stmt_begin(int) override { return ST_OK; }
    status_t tr_stmt_undo() override { return ST_OK; }
    // Keeps the level for tr_get_isolation and ignores the second argument.
    status_t tr_set_isolation(int level, int) override {
        level_ = level;
        return ST_OK;
    }
    int tr_get_isolation() override { return level_; }
    status_t tr_stmt_stamp(int *, int) override { return ST_OK; }
    void tr_hook(int *) override {}

  private:
    int level_ = 0;
};

// Records the isolation level of the transaction at each execute; fails when told to.
class probe_node_t : public rows_node_t {
  public:
    using rows_node_t::rows_node_t;
    // The level is noted and the run counted before a failure is returned, so a failing execute
    // still leaves its trace. Runs after the eighth are counted but their level is not kept. A
    // current transaction manager must be set, as the level is read through it.
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override {
        if (runs < 8)
            levels[runs] = tm_current()->tm_get_isolation();
        ++runs;
        return fail ? fail : rows_node_t::execute(ctx, row);
    }
    int levels[8] = {};
    int runs = 0;
    status_t fail = ST_OK;
};

// Fixture for statements whose rows come from probe nodes, so the attached document is empty. Each
// test gets its own transaction manager, made current for its duration, and one plan.
class Statement : public doc_test {
  protected:
    void SetUp() override {
        doc_test::SetUp();
        attach_text(R"({ "classes": [], "objects": [] })");
        trans_ = new levels_t;
        tm_ = new tm_t(trans_);
        // The manager that was current is remembered so that TearDown can put it back.
        previous_tm_ = tm_set_current(tm_);
        tmhdl_t hdl{};
        ASSERT_EQ(tm_->tm_begin("dba", 0, 0, &hdl), ST_OK);
        p_.emplace();
    }
    void TearDown() override {
        // Goes before the delete, so that the current manager is at no time a deleted one.
        tm_set_current(previous_tm_);
        delete tm_;
        doc_test::TearDown();
    }
    // SELECT over a source of integers.
    sql_select_t *over(probe_node_t *src) { return p_->select(p_->all(src, 1)); }
    // Each value becomes a row of one integer column, handed over as text: {1, 2} gives the rows
    // "1" and "2".
    static probe_node_t *ints(std::vector<int> values) {
        std::vector<std::vector<std::optional<std::string>>> rows;
        for (int v : values)
            rows.push_back({std::to_string(v)});
        return new probe_node_t(std::vector<dtype_id>{DT_INTEGER}, rows);
    }
    status_t execute(sql_select_t *s) {
        status_t st = ST_OK;
        // Cleared so that a code left by an earlier execute is not taken for the result of this
        // one.
        ca_.sqlcode = 0;
        s->execute(st, "dba", &ca_);
        return st;
    }
    // Brings a statement to the point where it can be executed: init, then a binding with no
    // parameters. Flags such as onerow and forupdt are set before this call. A failed ASSERT here
    // leaves only this helper, not the calling test.
    void prepare(sql_select_t *s) {
        status_t st = ST_OK;
        qre_uid_t id{};
        s->init(st, &id, &ca_);
        ASSERT_EQ(st, ST_OK);
        s->set_params(st, 0, nullptr, &ca_);
        ASSERT_EQ(st, ST_OK);
    }
    levels_t *trans_ = nullptr;
    tm_t *tm_ = nullptr;
    tm_t *previous_tm_ = nullptr;
    std::optional<plan_t> p_;
};

} // namespace

TEST_F(Statement, AOneRowQueryDeliversOneRowPerBinding) {
    probe_node_t *src = ints({1, 2});
    sql_select_t *s = over(src);
    s->qe.onerow = 1;
    prepare(s);
    EXPECT_EQ(execute(s), ST_OK);
    EXPECT_EQ(ca_.sqlcode, 0);
    // The source still holds a second row, yet the statement reports the end of data.
    EXPECT_EQ(execute(s), ST_OK);
    EXPECT_EQ(ca_.sqlcode, ST_NODATA);
    EXPECT_EQ(src->runs, 1); // the second execute did not run the tree
    status_t st = ST_OK;
    // A new binding makes the statement ready to deliver again: the tree runs a second time and
    // sqlcode goes back to 0.
    s->set_params(st, 0, nullptr, &ca_);
    EXPECT_EQ(execute(s), ST_OK);
    EXPECT_EQ(ca_.sqlcode, 0);
    EXPECT_EQ(src->runs, 2);
}

TEST_F(Statement, AQueryForUpdateRunsAtLevelTwoAndPutsTheLevelBack) {
    // Level before the execute, whether the query is for update, whether the source fails, and the
    // level the source must see. Levels 0 and 1 are raised to 2, level 3 is not lowered, and a
    // plain query runs at the level it finds.
    struct {
        int level;
        bool forupdate;
        bool fails;
        int inside;
    } cases[] = {
        {0, true, false, 2},
        {1, true, true, 2},
        {0, false, false, 0},
        {3, true, false, 3},
    };
    for (auto &c : cases) {
        tm_->tm_set_isolation(c.level);
        probe_node_t *src = ints({1});
        src->fail = c.fails ? -20001 : ST_OK;
        sql_select_t *s = over(src);
        s->qe.forupdt = c.forupdate ? 1 : 0;
        prepare(s);
        EXPECT_EQ(execute(s), c.fails ? -20001 : ST_OK);
        ASSERT_EQ(src->runs, 1);
        EXPECT_EQ(src->levels[0], c.inside) << c.level;
        // The level is back as soon as execute returns, also when the source failed.
        EXPECT_EQ(tm_->tm_get_isolation(), c.level);
        if (c.fails) {
            EXPECT_EQ(ca_.sqlcode, -20001);
        }
    }
}

TEST_F(Statement, EndOfDataIsSqlcode100) {
    sql_select_t *s = over(ints({}));
    prepare(s);
    // The end of data is no failure: the status stays ST_OK and only sqlcode tells.
    EXPECT_EQ(execute(s), ST_OK);
    EXPECT_EQ(ca_.sqlcode, ST_NODATA);
    EXPECT_EQ(s->currow, 0);
}

TEST_F(Statement, TheRowIdOfTheCurrentRowOfANamedTable) {
    // The plan's tables are numbered in the order they are added: pipe is 0, the view v is 1 and
    // its base b is 2. The row ids in tids follow the same numbers.
    tblinfo_t *t = p_->qe.table(p_->catalog_table(5, "pipe"));
    std::strcpy(t->owner, "dba");
    tblinfo_t *view = p_->qe.table(p_->catalog_table(6, "v"));
    std::strcpy(view->owner, "dba");
    view->view = 1;
    tblinfo_t *base = p_->qe.table(p_->catalog_table(7, "b"));
    base->origin = view; // the table that view v reads
    sql_select_t *s = over(ints({1}));
    prepare(s);
    status_t st = ST_OK;
    // Comes before the row ids are touched; xec_clear_rsshdls is its counterpart at the end.
    s->xec_init_rsshdls(st);
    ASSERT_EQ(st, ST_OK);
    s->qe.tids[0]->set(1, 4, 0, 0);
    s->qe.tids[2]->set(2, 9, 0, 0);
    SQLDA *in = sqlda_alloc(1, 0), *out = sqlda_alloc(1, 0);
    char name[40] = {}, text[20] = {};
    in->data[0] = name, in->len[0] = sizeof name, in->type[0] = HOST_TEXT;
    out->data[0] = text, out->len[0] = sizeof text, out->type[0] = HOST_TEXT;
    // Answers the row id as text, or the status as text when the call fails, so both outcomes can
    // be compared as strings. The text and the ca are cleared first to keep one call from showing
    // the result of another.
    auto fetchtid = [&](const char *n) {
        std::strcpy(name, n);
        text[0] = '\0';
        sqlca_init(&ca_);
        s->xec_fetchtid(st, "dba", in, out, &ca_);
        return st == ST_OK ? std::string(text) : std::to_string(st);
    };
    // The row ids are already set, but without an execute there is no current row to answer for.
    EXPECT_EQ(fetchtid("PIPE"), "-20099"); // no row yet
    EXPECT_EQ(ca_.sqlcode, -20099);
    ASSERT_EQ(execute(s), ST_OK);
    EXPECT_EQ(fetchtid("PIPE"), "1,4,0,0");
    EXPECT_EQ(ca_.sqlerrd[3], 1);
    // The table name is matched without regard to case, also behind an owner.
    EXPECT_EQ(fetchtid("dba.Pipe"), "1,4,0,0");
    EXPECT_EQ(fetchtid("DBA.pipe"), "-20099"); // the owner is compared as given
    EXPECT_EQ(fetchtid("v"), "2,9,0,0");       // a view answers its base table's row
    EXPECT_EQ(fetchtid("nothing"), "-20099");
    s->xec_clear_rsshdls(st);
    sqlda_free(in);
    sqlda_free(out);
}

TEST_F(Statement, KeptTemporaryTablesLiveInTheSegment) {
    probe_node_t *src = ints({1});
    sql_select_t *s = over(src);
    tblinfo_t *kept = p_->qe.table(p_->temp_table());
    kept->keepseg = 1;
    tblinfo_t *plain = p_->qe.table(p_->temp_table());
    plain->created = 1;
    // Marked as in use, so that alloc has something to reset.
    plain->filled = 1;
    prepare(s);
    // Only the kept table takes room in the segment; the plain one adds nothing.
    EXPECT_EQ(s->qe.segsz, static_cast<std::int16_t>(sizeof(tblinfo_t)));
    status_t st = ST_OK;
    s->alloc(st, &ca_);
    ASSERT_EQ(st, ST_OK);
    EXPECT_EQ(plain->created, 0);
    ASSERT_NE(kept->segcopy, nullptr);
    auto *copy = static_cast<tblinfo_t *>(kept->segcopy);
    EXPECT_EQ(copy->segflag, 1);
    // The copy in the segment does not itself point to a copy.
    EXPECT_EQ(copy->segcopy, nullptr);
    // Cleared by hand to show that xec_refetch finds the same copy again.
    kept->segcopy = nullptr;
    s->xec_refetch(st, &ca_);
    EXPECT_EQ(kept->segcopy, copy); // bound again
    s->free(st, &ca_);
    EXPECT_EQ(st, ST_OK);
    // A second handle for the same statement id looks for the segment after free and must find
    // none.
    tds_hdl_t seg(tm_, s->stmtuid);
    void *data = nullptr;
    EXPECT_EQ(seg.tds_bind(0, &data), ST_TDS_NONE); // released
}

TEST_F(Statement, MoreKeptTablesThanASegmentHoldsAreRefused) {
    sql_select_t *s = over(ints({1}));
    // Two are already too many. The refusal comes from init, so prepare, which asserts success,
    // cannot be used here.
    for (int i = 0; i < 2; ++i)
        p_->qe.table(p_->temp_table())->keepseg = 1;
    status_t st = ST_OK;
    qre_uid_t id{};
    s->init(st, &id, &ca_);
    EXPECT_EQ(st, ST_BAD_ARGS);
}

TEST_F(Statement, LocksAndTheDefaultOperations) {
    const doc_table_t dummy{"systables", 1, {"id"}, {"integer"}};
    p_->table(dummy);
    p_->temp_table();
    sql_select_t *s = over(ints({1}));
    prepare(s);
    // Starts as a failure, so that ST_OK below proves the call has set it.
    status_t st = -1;
    s->xec_getlocks(st, &ca_);
    EXPECT_EQ(st, ST_OK);
    EXPECT_NE(p_->qe.table(0)->tplhdl, nullptr);
    EXPECT_EQ(p_->qe.table(1)->tplhdl, nullptr); // temporary tables are not locked
    s->droporflush_ttbls(st, &ca_);
    EXPECT_EQ(st, ST_OK);
    s->xec_clear_rsshdls(st);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(p_->qe.table(0)->tplhdl, nullptr);
}

TEST_F(Statement, ASharedTemporaryTableIsDroppedOnce) {
    rss_hdl_t *rss = nullptr;
    ASSERT_EQ(rss_hdl_ctor(manager_, 0, &rss), ST_OK);
    tblinfo_t *owner = p_->qe.table(p_->temp_table());
    tblinfo_t *sharer = p_->qe.table(p_->temp_table());
    // Creates a real temporary table and writes its id into owner, from where the sharer copies
    // it.
    ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, nullptr, "TEMPSHARED", 0, &owner->tblid, nullptr, nullptr, 0),
              ST_OK);
    owner->created = 1;
    sharer->tblid = owner->tblid;
    sharer->created = 1;
    sharer->shares = owner;
    delete rss;
    auto *d = new sql_delete_t("dba", p_->qe, std::uint8_t{0});
    d->qexp = new qexp_t(p_->qe);
    // Two plan entries, but one table in the store.
    EXPECT_EQ(manager_->sm_temp_store()->count(), 1);
    status_t st = -1;
    d->droporflush_ttbls(st, &ca_);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(manager_->sm_temp_store()->count(), 0);
    EXPECT_EQ(owner->created, 0);
    EXPECT_EQ(sharer->created, 1); // left alone
    // The sharer is still marked as created; a second call must not try to drop the table through
    // it.
    d->droporflush_ttbls(st, &ca_);
    EXPECT_EQ(st, ST_OK);
    delete owner->rsshdl;
    // Keeps the plan from holding a pointer to the deleted handle.
    owner->rsshdl = nullptr;
}

TEST_F(Statement, PrintBodyShowsTheCurrentRowIds) {
    p_->catalog_table(1, "a");
    p_->catalog_table(2, "b");
    sql_select_t *s = over(ints({1}));
    status_t st = ST_OK;
    s->xec_init_rsshdls(st);
    s->qe.tids[0]->set(1, 2, 3, 4);
    // Capture starts after the setup, so the trace holds what print_body writes.
    log_capture_t log;
    s->print_body();
    // A table whose row id was not set shows as zeros, and a blank follows each id.
    EXPECT_EQ(log.trace(), "1,2,3,4 0,0,0,0 \n");
    s->xec_clear_rsshdls(st);
}
