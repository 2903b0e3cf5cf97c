// The projection node over rows given by the test: DISTINCT, grouping, the single-row check,
// description and copying into an output area, and INTO TEMP over the storage manager's
// temporary tables.
#include "plan_build.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/values/tests/test_values.h"
#include "engine/runtime/values/vstore.h"

#include <cstring>
#include <memory>

namespace {

using cells = std::vector<std::optional<std::string>>;

// Fixture for projection tests: node builds a projection in the plan p_ over a child, and run
// prepares and drains it into texts that a test compares whole, so row order and a closing error
// status are checked together.
class Project : public rows_test {
  protected:
    // With the default arguments the node is a plain projection. An empty grp means no grouping,
    // and aggregates then cover the whole input.
    qt_project_t *node(qtree_t *child, std::vector<etree_t *> exprs, qt_project_attr_t a = {},
                       std::vector<etree_t *> grp = {}) {
        return p_->project(child, exprs, a, grp);
    }
    // Every row (or the failing status), each as the texts of the node's columns.
    std::vector<std::string> run(qtree_t *n, bool init = true) {
        // Passing init as false drives a node that is already prepared, so a test can see what
        // xec_resetscans alone restores.
        if (init) {
            EXPECT_EQ(n->init(&p_->qe), ST_OK);
            EXPECT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
        }
        return node_rows(n, &p_->qe);
    }
    // Each cell is the text of an integer, and nullopt stands for NULL. The column count is given
    // apart from the rows because an empty row list has no width to take it from.
    static rows_node_t *ints(std::vector<cells> rows, int columns = 1) {
        return new rows_node_t(std::vector<dtype_id>(static_cast<std::size_t>(columns), DT_INTEGER), rows);
    }
};

using texts = std::vector<std::string>;

} // namespace

// The inputs have their repeats next to each other, as in 1 1 2 2 3, so a comparison with the row
// before is enough to find them.
TEST_F(Project, DistinctDropsConsecutiveRepeats) {
    qt_project_attr_t d;
    d.distinct = 1;
    EXPECT_EQ(run(node(ints({{"1"}, {"1"}, {"2"}, {"2"}, {"3"}}), {pex(0)}, d)), (texts{"1", "2", "3"}));
    // Two NULLs count as equal here: the second 1|NULL is dropped, while 1|2 differs in its second
    // column and stays.
    EXPECT_EQ(run(node(ints({{"1", std::nullopt}, {"1", std::nullopt}, {"1", "2"}}, 2), {pex(0), pex(1)}, d)),
              (texts{"1|NULL", "1|2"}));
    // With errdups a repeat is an error instead of a dropped row. The rows 1 and 2 have already
    // been delivered when the second 2 fails.
    d.errdups = 1;
    EXPECT_EQ(run(node(ints({{"1"}, {"2"}, {"2"}}), {pex(0)}, d)), (texts{"1", "2", "status -20015"}));
}

TEST_F(Project, AggregatesWithoutGroupsGiveOneRow) {
    // An empty input still gives one row, in which the count is 0 and the other aggregate is NULL.
    EXPECT_EQ(run(node(ints({}), {agg(2, nullptr), agg(3, pex(0))})), (texts{"0|NULL"}));
    // Two rows are counted, and (4 + 6) / 2 gives 5.
    EXPECT_EQ(run(node(ints({{"4"}, {"6"}}), {agg(2, nullptr), agg(4, pex(0))})), (texts{"2|5.000000"}));
}

// The COUNT(*) of an uncorrelated EXISTS stops at the first row and gives one row in all.
TEST_F(Project, AnExistsCountStopsAtTheFirstRow) {
    qt_project_attr_t first;
    first.first_row = 1;
    rows_node_t *src = ints({{"4"}, {"6"}, {"8"}});
    // Three rows are there to be counted, but the answer is 1 because reading ends after the 4.
    EXPECT_EQ(run(node(src, {agg(2, nullptr)}, first)), texts{"1"});
    EXPECT_EQ(src->executes, 1);
    // No row at all must still give a row holding 0, or the EXISTS above would have no value to
    // test.
    EXPECT_EQ(run(node(ints({}), {agg(2, nullptr)}, first)), texts{"0"});
}

// A group ends when a row with another key arrives, so rows of one key have to be adjacent. Here
// 10 + 20 closes as 30 over two rows when key 2 appears, and the end of the input closes the group
// of 5.
TEST_F(Project, GroupsCloseOnAChangedKey) {
    rows_node_t *src = ints({{"1", "10"}, {"1", "20"}, {"2", "5"}}, 2);
    EXPECT_EQ(run(node(src, {pex(0), agg(3, pex(1)), agg(2, nullptr)}, {}, {pex(0)})),
              (texts{"1|30.000000|2", "2|5.000000|1"}));
    EXPECT_EQ(src->executes, 3); // the row that opens group 2 is read once
    // With group keys an empty input gives no row, unlike the aggregates without groups, which
    // give one.
    EXPECT_EQ(run(node(ints({}, 2), {pex(0), agg(3, pex(1))}, {}, {pex(0)})), texts{});
}

TEST_F(Project, ASecondRowOfASingleRowQueryFails) {
    qt_project_attr_t one;
    one.errmulti = 1;
    // The first row goes out before the second is looked for, so a caller learns of the error only
    // by fetching again after the 7.
    EXPECT_EQ(run(node(ints({{"7"}, {"8"}}), {pex(0)}, one)), (texts{"7", "status -20015"}));
    // The failure also reaches the request's SQLCA, not just the returned status.
    EXPECT_EQ(ca_.sqlcode, -20015);
    qt_project_t *n = node(ints({{"7"}}), {pex(0)}, one);
    EXPECT_EQ(run(n), texts{"7"});
    n->xec_resetscans(&p_->qe);
    EXPECT_EQ(run(n, false), texts{"7"}); // a restart allows one row again
}

// Mode 2: one row for each value of the columns after the first, the rows sorted on those.
TEST_F(Project, ASecondRowOfTheSameCorrelationValuesFails) {
    qt_project_attr_t per;
    per.errmulti = 2;
    // Column 0 is the value and column 1 the correlation value. Only column 1 is compared with the
    // row before: 7|1 then 8|1 fails although the values differ, and 7|1 twice fails too instead
    // of being dropped as a repeat. A NULL value counts as a row like the others.
    struct {
        std::vector<cells> rows;
        texts out;
    } const cases[] = {
        {{}, {}},
        {{{"7", "1"}, {"8", "2"}, {std::nullopt, "3"}}, {"7|1", "8|2", "NULL|3"}},
        {{{"7", "1"}, {"8", "1"}}, {"7|1", "status -20015"}},
        {{{"7", "1"}, {"7", "1"}}, {"7|1", "status -20015"}},
        {{{"7", "1"}, {"8", "2"}, {"9", "2"}}, {"7|1", "8|2", "status -20015"}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(node(ints(c.rows, 2), {pex(0), pex(1)}, per)), c.out);
    // The same single row is read twice. If the correlation value 1 outlived the reset, the second
    // run would fail on its first row.
    qt_project_t *n = node(ints({{"7", "1"}}, 2), {pex(0), pex(1)}, per);
    EXPECT_EQ(run(n), texts{"7|1"});
    n->xec_resetscans(&p_->qe);
    EXPECT_EQ(run(n, false), texts{"7|1"}); // a restart compares from its first row again
}

namespace {

// Owns a SQLDA for the length of a scope, so it is freed even when an ASSERT leaves the test
// early.
struct area_t {
    explicit area_t(int n) : sqlda(sqlda_alloc(n, SQLDA_NAME_SLOT)) {}
    ~area_t() { sqlda_free(sqlda); }
    SQLDA *sqlda;
};

} // namespace

// Describing into too small an area is not an error status. The caller has to look at the sign of
// n_used: -5 means that five entries are needed, and a second call with an area of that size fills
// it.
TEST_F(Project, DescribeAskForAreaLargeEnough) {
    qt_project_t *n = node(ints({{"1", "2", "3", "4", "5"}}, 5), {pex(0), pex(1), pex(2), pex(3), pex(4)});
    ASSERT_EQ(n->init(&p_->qe), ST_OK);
    ASSERT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
    area_t small(3);
    EXPECT_EQ(n->describe(&p_->qe, small.sqlda), ST_OK);
    EXPECT_EQ(small.sqlda->n_used, -5);
    area_t fits(5);
    EXPECT_EQ(n->describe(&p_->qe, fits.sqlda), ST_OK);
    EXPECT_EQ(fits.sqlda->n_used, 5);
    EXPECT_EQ(fits.sqlda->type[0], HOST_INTEGER);
    EXPECT_EQ(fits.sqlda->len[0], 4);
}

TEST_F(Project, DescribeNamesLengthsAndAMissingValue) {
    qt_project_t *n = node(ints({}), {k(v_null(DT_BINARY, 1)), k_text("abc"), pex(0)});
    pl_iter_t it(*n->pelist);
    // The first next() passes the binary constant and the second gives the text constant, so the
    // name set here must come out in names[1].
    it.next();
    auto *second = static_cast<pe_item_t *>(it.next());
    second->name = const_cast<char *>("label");
    ASSERT_EQ(n->init(&p_->qe), ST_OK);
    area_t a(3);
    ASSERT_EQ(n->describe(&p_->qe, a.sqlda), ST_OK);
    EXPECT_EQ(a.sqlda->type[0], HOST_BINARY);
    EXPECT_EQ(a.sqlda->len[0], 8); // a largest host size of 5, rounded up to a multiple of 4
    EXPECT_STREQ(a.sqlda->names[1], "label");
    EXPECT_EQ(a.sqlda->nullable[1], 0);

    // The only column is a parameter and set_params has not run, so there is no value to describe.
    // The area has three entries, which rules out its size as the cause.
    qt_project_t *missing = node(ints({}), {par(0)});
    ASSERT_EQ(missing->init(&p_->qe), ST_OK);
    EXPECT_EQ(missing->describe(&p_->qe, a.sqlda), ST_MISSING_PARAMS);
}

// Copies one current row into host arrays. The row number given to xec_getvals picks the array
// element, so the same row is written to elements 0 and 1 in turn.
TEST_F(Project, GetvalsCutsLongTextsAndCountsColumns) {
    auto *src = new rows_node_t({DT_VARCHAR, DT_INTEGER}, {{"abcdefghijkl", std::nullopt}});
    qt_project_t *n = node(src, {pex(0), pex(1)});
    ASSERT_EQ(run(n).size(), 1u);
    // The run above left the node at its end. The reset and a single execute put it back on the
    // row, which is where xec_getvals takes its values from.
    n->xec_resetscans(&p_->qe);
    std::uint8_t row = 0;
    ASSERT_EQ(n->execute(&p_->qe, row), ST_OK);
    // Ten bytes hold nine characters and the terminator, so the twelve-character source text is
    // cut to abcdefghi.
    char text[2][10] = {};
    std::int32_t number[2] = {};
    std::int16_t ind0[2] = {}, ind1[2] = {};
    // The node has two columns. The second pass offers an area of one entry, to bring out the
    // warning about the differing column count.
    for (int entries : {2, 1}) {
        area_t a(entries);
        a.sqlda->type[0] = HOST_TEXT, a.sqlda->len[0] = sizeof text[0], a.sqlda->data[0] = text;
        a.sqlda->ind[0] = ind0;
        if (entries == 2)
            a.sqlda->type[1] = HOST_INTEGER, a.sqlda->len[1] = 4, a.sqlda->data[1] = number, a.sqlda->ind[1] = ind1;
        for (std::int16_t r : {0, 1}) {
            // The warning flags are blanked before each call so that a flag seen below was set by
            // that call and not by an earlier one.
            std::memset(ca_.sqlwarn, ' ', sizeof ca_.sqlwarn);
            ASSERT_EQ(n->xec_getvals(&p_->qe, r, a.sqlda), ST_OK);
            EXPECT_STREQ(text[r], "abcdefghi");
            EXPECT_EQ(ind0[r], 12); // the full length of the text that was cut
            EXPECT_EQ(ca_.sqlwarn[1], 'W');
            // The column count warning comes with array element 0 and not again with element 1,
            // while the warning for cut text comes with both.
            EXPECT_EQ(ca_.sqlwarn[3], entries == 1 && r == 0 ? 'W' : ' ') << entries << " " << r;
            if (entries == 2) {
                // The source integer is NULL, which the indicator reports as -1.
                EXPECT_EQ(ind1[r], -1);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------
// INTO TEMP

namespace {

// Adds projections that write their rows to a temporary table and then deliver them from it. The
// tests tell a new fill from a second reading by the source's count of executes.
class IntoTemp : public Project {
  protected:
    qt_project_t *into(rows_node_t *src, int kind, std::vector<etree_t *> exprs, std::vector<etree_t *> grp = {}) {
        qt_project_attr_t a;
        a.intotemp = 1;
        a.intokind = static_cast<std::uint8_t>(kind);
        // The table number is asked from the plan for each node, so that nodes of one test do not
        // name the same table.
        a.ttblno = p_->temp_table();
        return node(src, exprs, a, grp);
    }
};

} // namespace

// Under kind 1 the isolation level decides whether a table is made: at level 1 the rows pass
// straight through and the count of tables stays 0, at level 2 the same query fills one.
TEST_F(IntoTemp, RepeatableReadUsesATableOnlyAboveLevelOne) {
    xec_env_t *env = xec_curr_env();
    env->isolation = 1;
    EXPECT_EQ(run(into(ints({{"1"}, {"2"}}), 1, {pex(0)})), (texts{"1", "2"}));
    EXPECT_EQ(temp_tables(), 0);
    env->isolation = 2;
    rows_node_t *src = ints({{"1"}, {"2"}});
    qt_project_t *n = into(src, 1, {pex(0)});
    EXPECT_EQ(run(n), (texts{"1", "2"}));
    EXPECT_EQ(temp_tables(), 1);
    n->xec_resetscans(&p_->qe);
    EXPECT_EQ(run(n, false), (texts{"1", "2"})); // read again from the first row
    EXPECT_EQ(src->executes, 2);                 // without filling again
    // The environment is shared beyond this test, so the level is put back for whatever runs next.
    env->isolation = 0;
}

TEST_F(IntoTemp, SetIdxvalsEmptiesTheTableToBeFilledAgain) {
    rows_node_t *src = ints({{"1"}, {"2"}});
    qt_project_t *n = into(src, 0, {pex(0)});
    EXPECT_EQ(run(n), (texts{"1", "2"}));
    // A reset alone would read the filled table again. This call empties it first, so the source's
    // two rows are read a second time and its count reaches 4.
    ASSERT_EQ(n->xec_setidxvals(&p_->qe, nullptr), ST_OK);
    n->xec_resetscans(&p_->qe);
    EXPECT_EQ(run(n, false), (texts{"1", "2"}));
    EXPECT_EQ(src->executes, 4);
}

// The select list has one column but the table has three: the two group keys, then the sum. The
// first group gives 5 + 6 = 11, the second 1.
TEST_F(IntoTemp, GroupKeysComeFirstInTheTable) {
    qt_project_t *n = into(ints({{"1", "2", "5"}, {"1", "2", "6"}, {"3", "4", "1"}}, 3), 0, {agg(3, pex(2))},
                           {pex(0), pex(1)});
    EXPECT_EQ(run(n), (texts{"11.000000", "1.000000"}));
    tblinfo_t *d = p_->qe.table(static_cast<int>(n->attr.ttblno));
    auto *vals = static_cast<sql_vallist *>(d->val_list);
    ASSERT_EQ(vals->count(), 3);
    // Position 0 holds the first group key with its own type, and position 2 the sum, which is
    // numeric although its input is integer.
    EXPECT_EQ(static_cast<data_t *>(vals->at(0))->type(), DT_INTEGER);
    EXPECT_EQ(static_cast<data_t *>(vals->at(2))->type(), DT_NUMERIC);
    EXPECT_EQ(n->attr.fvl->count(), 3);
}

TEST_F(IntoTemp, ASecondRowOfASingleRowResultFailsTheFill) {
    qt_project_attr_t a;
    a.intotemp = 1;
    a.errmulti = 1;
    a.ttblno = p_->temp_table();
    // Filling reads the whole input before a row is delivered, so the status is the only answer.
    // Without the table the row 1 would come first.
    EXPECT_EQ(run(node(ints({{"1"}, {"2"}}), {pex(0)}, a)), texts{"status -20015"});
}

namespace {

// Field handles over in-memory stores in place of the storage layer's (which makes none), for
// the values the projection makes of long values; the stores live until the tests end.
status_t mem_fld_ctor(int, fld_hdl_t **out) {
    // Each handle keeps a bare pointer to its store. Holding the stores through unique_ptr keeps
    // their addresses fixed while the vector grows.
    static std::vector<std::unique_ptr<mem_fld_t::store_t>> stores;
    stores.push_back(std::make_unique<mem_fld_t::store_t>());
    *out = new mem_fld_t(stores.back().get());
    return ST_OK;
}

class IntoTempLong : public IntoTemp {
  protected:
    void SetUp() override {
        IntoTemp::SetUp();
        // Only the field handle constructor is replaced; the storage constructor in use is passed
        // on. The returned former pair is kept for TearDown.
        saved_ = data_set_storage({data_storage().rss_hdl_ctor, mem_fld_ctor});
    }
    void TearDown() override {
        data_set_storage(saved_);
        IntoTemp::TearDown();
    }
    data_storage_t saved_{};
};

// Every row (or the failing status) with each long value as its locator text.
std::vector<std::string> long_rows(qtree_t *n, qexpinfo_t *qe) {
    std::vector<std::string> out;
    // The limit of 100 rows makes a node that does not end fail the comparison instead of hanging
    // the test.
    for (int guard = 0; guard < 100; ++guard) {
        std::uint8_t row = 0;
        if (status_t st = n->execute(qe, row); st != ST_OK) {
            out.push_back("status " + std::to_string(st));
            break;
        }
        if (!row)
            break;
        std::string r;
        for (int i = 0; i < n->get_nexprs(qe); ++i) {
            const data_t *v = n->get_peval(qe, i);
            r += i ? "|" : "";
            // Only a long value that is present is asked for its locator. NULLs, absent values and
            // other types take the ordinary text.
            if (!v || v->is_null() || (v->type() != DT_LVARCHAR && v->type() != DT_LVARBINARY)) {
                r += text_of(v);
                continue;
            }
            // Room for 901 characters and the terminator.
            char locator[902] = {};
            EXPECT_EQ(v->get_long(locator, sizeof locator), ST_OK);
            r += locator;
        }
        out.push_back(r);
    }
    return out;
}

} // namespace

// The temporary table keeps each long value as the text of its handle and binds the value to
// that handle again as each row is read back, NULL staying NULL.
TEST_F(IntoTempLong, LongValuesAreKeptAsTheTextsOfTheirHandles) {
    auto *src = new rows_node_t({DT_INTEGER, DT_LVARCHAR, DT_LVARBINARY},
                                {{"1", "mem1", "mem7"}, {"2", std::nullopt, "mem8"}, {"3", "mem3", std::nullopt}});
    qt_project_t *n = into(src, 0, {pex(0), pex(1), pex(2)});
    ASSERT_EQ(n->init(&p_->qe), ST_OK);
    ASSERT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
    // This has to come after init and set_params and before the first row, since the rows are
    // bound to the handles made here.
    ASSERT_EQ(n->xec_init_rsshdls(&p_->qe), ST_OK); // the values' field handles
    const texts want{"1|lvarchar:mem1|lvarbinary:mem7", "2|NULL|lvarbinary:mem8", "3|lvarchar:mem3|NULL"};
    EXPECT_EQ(long_rows(n, &p_->qe), want);
    // The long-value row runs parallel to the field list: an ordinary column shares its value with
    // that list, while each long column has a VARCHAR of its own for the text of the handle.
    ASSERT_NE(n->attr.lvfvl, nullptr);
    ASSERT_EQ(n->attr.lvfvl->count(), 3);
    EXPECT_EQ(n->attr.lvfvl->item(0)->value, n->attr.fvl->item(0)->value); // shared
    EXPECT_EQ(n->attr.lvfvl->item(1)->value->type(), DT_VARCHAR);
    EXPECT_EQ(n->attr.lvfvl->item(2)->value->type(), DT_VARCHAR);
    EXPECT_EQ(temp_tables(), 1);
    n->xec_resetscans(&p_->qe);
    EXPECT_EQ(long_rows(n, &p_->qe), want); // read again from the table
    // Both readings together took three rows from the source, so the second came from the table.
    EXPECT_EQ(src->executes, 3);
    // Clearing the parameters also drops the long-value row, so its items must not be used
    // afterwards.
    n->clr_params(0, &p_->qe);
    EXPECT_EQ(n->attr.lvfvl, nullptr);
}

TEST_F(IntoTemp, ARowWithoutLongValuesHasNoLongValueRow) {
    qt_project_t *n = into(ints({{"1"}, {"2"}}), 0, {pex(0)});
    EXPECT_EQ(run(n), (texts{"1", "2"}));
    EXPECT_EQ(n->attr.lvfvl, nullptr);
}

// A handle whose text does not fit the 901 characters fails the fill.
TEST_F(IntoTempLong, AHandleTextTooLongFailsTheFill) {
    // The handle's text starts with the nine characters of lvarchar: as seen above, so 895 more
    // make 904, over the limit of 901.
    const std::string locator(895, 'm');
    qt_project_t *n = into(new rows_node_t({DT_LVARCHAR}, {{locator}}), 0, {pex(0)});
    ASSERT_EQ(n->init(&p_->qe), ST_OK);
    ASSERT_EQ(n->set_params(0, &p_->qe, nullptr), ST_OK);
    ASSERT_EQ(n->xec_init_rsshdls(&p_->qe), ST_OK);
    const std::vector<std::string> got = long_rows(n, &p_->qe);
    // The single entry shows that no row was delivered before the status.
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "status " + std::to_string(ST_OVERFLOW));
}

// The row-id projection notes at most 500 tables; a select list over more is refused.
TEST_F(Project, ColumnsOfMoreThanFiveHundredTablesAreRefused) {
    std::vector<etree_t *> cols;
    // Column t names table number t, so the tables have to be added in the same order as the
    // columns.
    for (int t = 0; t < 501; ++t) {
        p_->catalog_table(1, "t");
        col_def_t d;
        d.tblno = t;
        cols.push_back(fref(d));
    }
    qt_project_t *n = node(ints({}), cols);
    EXPECT_EQ(n->init(&p_->qe), ST_XEC_DEPTH);
    // Leaves the columns of tables 0 to 499, exactly the limit. They go into a second plan that
    // has 500 tables, because the first already has 501.
    cols.pop_back();
    plan_t fits;
    for (int t = 0; t < 500; ++t)
        fits.catalog_table(1, "t");
    qt_project_t *m = fits.project(ints({}), cols);
    EXPECT_EQ(m->init(&fits.qe), ST_OK);
    EXPECT_EQ(m->attr.grp_flag, 1);
}
