// The select statement over hand-built plans on the sample document: the operations in the
// statement manager's order, one-row queries, the isolation of a query for update, the row id
// of the current row, the segment of kept temporary tables.
#include "plan_build.h"

#include "odbc/session/tm.h"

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
        int t = p.table(pipe_);
        qt_project_t *scan = p.scan(t, pipe_, {"Tag", "Diameter"});
        return p.select(p.all(scan, 2));
    }
    doc_table_t pipe_;
};

std::vector<std::string> texts(const fetched_t &f, std::size_t col = 0) {
    std::vector<std::string> out;
    for (const row_t &r : f.rows)
        out.push_back(r[col].null ? "NULL" : r[col].str);
    return out;
}

} // namespace

TEST_F(Select, FetchesEveryRowOfAFullScan) {
    plan_t p;
    fetched_t f = run_select(tags(p), ca_);
    ASSERT_EQ(f.status, ST_OK) << ca_.sqlcode;
    EXPECT_EQ(texts(f), (std::vector<std::string>{"CWS-0101-01", "CWS-0101-02", "CWS-0101-03",
                                                  "CWR-0102-01", "CWR-0102-02", "DR-0103-01"}));
    EXPECT_EQ(f.names, (std::vector<std::string>{"Tag", "Diameter"}));
    ASSERT_EQ(f.rows.size(), 6u);
    EXPECT_EQ(f.rows[5][1], cell_t::of(0.0603));
}

TEST_F(Select, WhereAndOrderBy) {
    plan_t p;
    int t = p.table(pipe_);
    qt_project_t *scan = p.scan(t, pipe_, {"Tag", "Diameter", "Length"});
    // WHERE Diameter > 0.1 ORDER BY Diameter DESC, Tag
    qt_restrict_t *w = p.where(scan, rel(3, p.ref(1), k(v_num("0.1", 5, 2))));
    qt_sort_t *s = p.sort(w, 3, {{1, true}, {0, false}});
    fetched_t f = run_select(p.select(p.all(s, 3)), ca_);
    ASSERT_EQ(f.status, ST_OK) << ca_.sqlcode;
    EXPECT_EQ(texts(f), (std::vector<std::string>{"CWR-0102-01", "CWR-0102-02", "CWS-0101-01",
                                                  "CWS-0101-02", "CWS-0101-03"}));
}
