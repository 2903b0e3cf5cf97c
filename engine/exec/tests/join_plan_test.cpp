// Joins in plans built by hand as the optimizer leaves them, against SQLite: the nested loop,
// the merge join over sorted inputs and the augmented nested loop over a dynamic index give the
// same rows, over the sample document and over the generated one, and no temporary table is
// left behind, also when a row fails half-way through the fetch.
#include "compiled.h"
#include "oracle.h"

#include "engine/store/temp.h"
#include "platform/framework/tests/fw_test.h"

#include <fstream>
#include <functional>

using json = nlohmann::json;

namespace {

// The two inputs of a join over tables: the outer and inner projections and their columns.
struct inputs_t {
    std::function<qtree_t *(plan_t &)> outer, inner;
    int nouter, ninner; // columns
    int okey, ikey;     // key column of each input
};

// A join of the inputs by method: 0 nested loop, 1 merge join (both inputs sorted on their
// keys), 2 augmented nested loop (the inner input under a dynamic index on its key).
qtree_t *joined(plan_t &p, const inputs_t &in, int op, int method, bool outer) {
    qtree_t *l = in.outer(p), *r = in.inner(p);
    if (method == 1) {
        l = p.sort(l, in.nouter, {{in.okey, false}});
        r = p.sort(r, in.ninner, {{in.ikey, false}});
    } else if (method == 2) {
        static const int mirrored[] = {0, 1, 3, 2, 5, 4};
        r = p.didx(r, in.ninner, {in.ikey}, mirrored[op]);
    }
    join_spec_t s;
    s.jtype = op, s.method = method, s.outer = outer;
    s.lkeys = {in.okey}, s.rkeys = {in.nouter + in.ikey};
    s.lsorted = s.rsorted = method == 1;
    return p.all(p.join(l, r, s), in.nouter + in.ninner);
}

class JoinPlans : public doc_test {
  protected:
    int temp_tables() { return manager_->sm_temp_store()->count(); }
    void check(const inputs_t &in, int op, int method, bool outer, const std::string &sql, oracle_t &oracle) {
        SCOPED_TRACE("method " + std::to_string(method) + ": " + sql);
        plan_t p;
        sqlca_init(&ca_);
        fetched_t f = run_select(p.select(joined(p, in, op, method, outer)), ca_);
        EXPECT_GT(f.rows.size(), 0u);
        expect_same(f, oracle.query(sql), false, sql);
        EXPECT_EQ(temp_tables(), 0);
    }
};

class JoinPlansOverTheSample : public JoinPlans {
  protected:
    static void SetUpTestSuite() {
        std::ifstream in(sample_path());
        oracle_ = new oracle_t(json::parse(in));
    }
    static void TearDownTestSuite() { delete oracle_; }
    void SetUp() override {
        doc_test::SetUp();
        attach_sample();
    }
    static oracle_t *oracle_;
};

oracle_t *JoinPlansOverTheSample::oracle_ = nullptr;

} // namespace

TEST_F(JoinPlansOverTheSample, EveryMethodGivesTheRowsOfSQLite) {
    const doc_table_t pipe = doc_table("pipe"), nozzle = doc_table("nozzle");
    const inputs_t pipes_nozzles{[&](plan_t &p) {
                                     return p.scan(p.table(pipe), pipe, {"Tag", "FromNozzle"});
                                 },
                                 [&](plan_t &p) {
                                     return p.scan(p.table(nozzle), nozzle, {"oid", "Mark"});
                                 },
                                 2,
                                 2,
                                 1,
                                 0};
    const inputs_t sizes{[&](plan_t &p) {
                             return p.scan(p.table(nozzle), nozzle, {"oid", "NominalSize"});
                         },
                         [&](plan_t &p) {
                             return p.scan(p.table(nozzle), nozzle, {"oid", "NominalSize"});
                         },
                         2,
                         2,
                         1,
                         1};
    struct {
        const inputs_t &in;
        int op;
        bool outer;
        const char *sql;
    } cases[] = {
        {pipes_nozzles, 0, false,
         "SELECT p.Tag, p.FromNozzle, n.oid, n.Mark FROM pipe p, nozzle n WHERE p.FromNozzle = n.oid"},
        {pipes_nozzles, 0, true,
         "SELECT p.Tag, p.FromNozzle, n.oid, n.Mark FROM pipe p LEFT JOIN nozzle n ON p.FromNozzle = n.oid"},
        {sizes, 2, false,
         "SELECT x.oid, x.NominalSize, y.oid, y.NominalSize FROM nozzle x, nozzle y WHERE x.NominalSize < y.NominalSize"},
        {sizes, 3, true,
         "SELECT x.oid, x.NominalSize, y.oid, y.NominalSize FROM nozzle x LEFT JOIN nozzle y "
         "ON x.NominalSize > y.NominalSize"},
    };
    for (auto &c : cases)
        for (int method : {0, 1, 2})
            if (method != 1 || c.op == 0)
                check(c.in, c.op, method, c.outer, c.sql, *oracle_);
}

TEST_F(JoinPlansOverTheSample, ATemporaryTableGoesAlsoWhenARowFails) {
    const doc_table_t pipe = doc_table("pipe"), nozzle = doc_table("nozzle");
    for (int method : {0, 1, 2}) {
        SCOPED_TRACE("method " + std::to_string(method));
        plan_t p;
        const inputs_t in{[&](plan_t &q) {
                              return q.scan(q.table(pipe), pipe, {"Length", "FromNozzle"});
                          },
                          [&](plan_t &q) {
                              return q.scan(q.table(nozzle), nozzle, {"oid", "Mark"});
                          },
                          2,
                          2,
                          1,
                          0};
        qtree_t *l = in.outer(p), *r = in.inner(p);
        if (method == 1) {
            l = p.sort(l, 2, {{1, false}});
            r = p.sort(r, 2, {{0, false}});
        } else if (method == 2) {
            r = p.didx(r, 2, {0}, 0);
        }
        join_spec_t s;
        s.jtype = 0, s.method = method, s.lkeys = {1}, s.rkeys = {2}, s.lsorted = s.rsorted = method == 1;
        // 1 / (length - 6) fails at the pipe of length 6 (its nozzle exists).
        qt_project_t *top = p.project(p.join(l, r, s),
                                      {p.ref(3), ar(3, k(v_num("1", 5, 0)), ar(1, p.ref(0), k(v_num("6", 5, 0))))});
        sqlca_init(&ca_);
        fetched_t f = run_select(p.select(top), ca_);
        EXPECT_EQ(f.status, ST_DIVZERO);
        EXPECT_EQ(f.rows.size(), 1u);
        EXPECT_EQ(temp_tables(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// The generated document

namespace {

class JoinPlansOverItems : public JoinPlans {
  protected:
    static void SetUpTestSuite() { load_generated(document_, oracle_); }
    static void TearDownTestSuite() { free_generated(document_, oracle_); }
    void SetUp() override {
        doc_test::SetUp();
        attach_document(document_->get());
    }
    static com_ptr<IUnknown> *document_;
    static oracle_t *oracle_;
};

com_ptr<IUnknown> *JoinPlansOverItems::document_ = nullptr;
oracle_t *JoinPlansOverItems::oracle_ = nullptr;

} // namespace

// 100,000 by 100,000 rows: the merge join and the augmented nested loop read each input once.
TEST_F(JoinPlansOverItems, AnEquiJoinOfTheWholeDocument) {
    const doc_table_t item = doc_table("item");
    const inputs_t in{[&](plan_t &p) {
                          return p.scan(p.table(item), item, {"Num", "Cat"});
                      },
                      [&](plan_t &p) {
                          return p.scan(p.table(item), item, {"Num", "Qty"});
                      },
                      2,
                      2,
                      0,
                      1};
    const char *sql = "SELECT a.Num, a.Cat, b.Num, b.Qty FROM item a, item b WHERE a.Num = b.Qty";
    for (int method : {1, 2})
        check(in, 0, method, false, sql, *oracle_);
}
