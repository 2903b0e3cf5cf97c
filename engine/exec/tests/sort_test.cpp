// The sort node over rows given by the test, through the storage manager's temporary tables:
// key order and direction, restarts with and without dropping the table, emptying for a
// refill, row ids carried by output columns, and a table record kept by the environment.
#include "plan_build.h"

#include "engine/runtime/values/rowid.h"

namespace {

using cells = std::vector<std::optional<std::string>>;
using texts = std::vector<std::string>;

class Sort : public rows_test {
  protected:
    texts run(qtree_t *n, bool init = true) {
        if (init) {
            EXPECT_EQ(n->init(&p_->qe), ST_OK);
            EXPECT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
        }
        return node_rows(n, &p_->qe);
    }
};

const std::vector<cells> sample = {{"2", "b"}, {"1", "z"}, {"2", "a"}, {std::nullopt, "n"}, {"1", "y"}};

} // namespace

TEST_F(Sort, NoRowsAndOneRow) {
    EXPECT_EQ(run(p_->sort(source({}), 2, {{0, false}})), texts{});
    EXPECT_EQ(run(p_->sort(source({{"5", "e"}}), 2, {{0, false}})), texts{"5|e"});
}

TEST_F(Sort, KeysInOrderAndDirection) {
    struct {
        std::vector<std::pair<int, bool>> keys;
        texts rows;
    } cases[] = {
        {{{0, false}, {1, false}}, {"NULL|n", "1|y", "1|z", "2|a", "2|b"}},
        {{{0, true}, {1, false}}, {"2|a", "2|b", "1|y", "1|z", "NULL|n"}},
        {{{1, false}}, {"2|a", "2|b", "NULL|n", "1|y", "1|z"}}, // the second column is field 0
        {{{1, true}}, {"1|z", "1|y", "NULL|n", "2|b", "2|a"}},
        {{{0, false}}, {"NULL|n", "1|z", "1|y", "2|b", "2|a"}}, // equal keys keep their order
    };
    for (auto &c : cases)
        EXPECT_EQ(run(p_->sort(source(sample), 2, c.keys)), c.rows);
}

TEST_F(Sort, ARestartReadsTheStoredRowsAndAResetRunsTheChildAgain) {
    rows_node_t *src = source(sample);
    qt_sort_t *s = p_->sort(src, 2, {{0, false}, {1, false}});
    const texts sorted = {"NULL|n", "1|y", "1|z", "2|a", "2|b"};
    EXPECT_EQ(run(s), sorted);
    EXPECT_EQ(temp_tables(), 1);
    *s->flag = 1; // a parent that restarts the node without resetting it
    EXPECT_EQ(run(s, false), sorted);
    EXPECT_EQ(src->executes, 5);
    s->xec_resetscans(&p_->qe);
    EXPECT_EQ(temp_tables(), 0); // dropped
    s->xec_resetscans(&p_->qe);  // a second reset finds nothing to drop
    EXPECT_EQ(run(s, false), sorted);
    EXPECT_EQ(src->executes, 10);
    EXPECT_EQ(temp_tables(), 1);
}

TEST_F(Sort, SetIdxvalsEmptiesTheTableForARefill) {
    rows_node_t *src = source({{"3", "c"}, {"1", "a"}});
    qt_sort_t *s = p_->sort(src, 2, {{0, false}});
    EXPECT_EQ(run(s), (texts{"1|a", "3|c"}));
    ASSERT_EQ(s->xec_setidxvals(&p_->qe, nullptr), ST_OK);
    EXPECT_EQ(s->attr.refill, 1);
    *src->flag = 1; // the child starts again, as a repositioned input does
    EXPECT_EQ(run(s, false), (texts{"1|a", "3|c"}));
    EXPECT_EQ(src->executes, 4);
    EXPECT_EQ(temp_tables(), 1);
}

// The node's table record stands for one that the select keeps in its segment: the scan opens
// once per start, and the kept record follows the start.
TEST_F(Sort, ARecordKeptByTheEnvironmentIsReadOnce) {
    qt_sort_t *s = p_->sort(source(sample), 2, {{0, false}, {1, false}});
    tblinfo_t *entry = p_->qe.table(s->attr.ttblno);
    tblinfo_t kept;
    tblinfo_init(&kept);
    kept.temp = 1;
    kept.reread = 1;
    entry->keepseg = 1;
    entry->segcopy = &kept;
    EXPECT_EQ(run(s), (texts{"NULL|n", "1|y", "1|z", "2|a", "2|b"}));
    EXPECT_EQ(kept.reread, 0);
    EXPECT_EQ(kept.filled, 1);
    EXPECT_EQ(entry->filled, 0); // the node's own record is not the one in use
    s->xec_clear_rsshdls(&p_->qe);
    s->xec_resetscans(&p_->qe);
    EXPECT_EQ(temp_tables(), 0);
}

namespace {

// A source whose column 0 is the row id of table 0 (a column reference to column 501) and whose
// column 1 is an integer key.
class rowid_source_t : public qtree_t {
  public:
    explicit rowid_source_t(int rows) : qtree_t(tree_kids_t{nullptr, nullptr, 77}, qt_base_t{}), rows_(rows) {
        col_def_t d;
        d.name = "rowid";
        d.type = "rowid";
        d.colid = 501;
        d.tblno = 0;
        col_ = fref(d);
        col_->value = data_get_obj(DT_ROWID, 0, 0);
        key_ = k_int(0);
    }
    int get_nexprs(qexpinfo_t *) override { return 2; }
    etree_t *get_expr(qexpinfo_t *, int col, qtree_t *&owner) override {
        owner = this;
        return col == 0 ? static_cast<etree_t *>(col_) : col == 1 ? key_ : nullptr;
    }
    data_t *get_peval(qexpinfo_t *, int col) override {
        return col == 0 ? col_->value : col == 1 ? key_->value : nullptr;
    }
    int nodetype() override { return 3; }
    status_t execute(qexpinfo_t *, std::uint8_t &row) override {
        if (*flag == 1)
            next_ = 0, *flag = 0;
        row = next_ < rows_;
        if (row) { // descending keys, so that the sort reverses the rows
            const int n = rows_ - next_++;
            tid_hdl_t tid(1, n, 0, 0);
            col_->value->set_tid(&tid);
            std::int32_t key = n;
            key_->value->host_to_data(&key, HOST_INTEGER, 4);
        }
        return ST_OK;
    }

  private:
    et_fldref_t *col_;
    et_const_t *key_;
    int rows_, next_ = 0;
};

} // namespace

TEST_F(Sort, RowIdsOfOutputColumnsAreRestoredForEveryRow) {
    p_->catalog_table(1, "base"); // table 0, whose row ids the column carries
    qt_sort_t *s = p_->sort(new rowid_source_t(3), 2, {{1, false}});
    tid_hdl_t base, temp;
    tid_hdl_t *tids[2] = {&base, &temp};
    p_->qe.tids = tids;
    ASSERT_EQ(s->init(&p_->qe), ST_OK);
    ASSERT_EQ(s->set_params(0, &p_->qe, nullptr), ST_OK);
    std::vector<int> rows;
    for (std::uint8_t row = 1; row;) {
        ASSERT_EQ(s->execute(&p_->qe, row), ST_OK);
        if (row) {
            rows.push_back(base.part(1));
            EXPECT_EQ(temp.part(0), p_->qe.table(1)->tblid.value()); // the sorted table's row id
        }
    }
    EXPECT_EQ(rows, (std::vector<int>{1, 2, 3}));
    p_->qe.tids = nullptr;
}
