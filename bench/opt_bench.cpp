// Timings of the optimizer: optimize() of a SELECT over a left-deep chain of 2 to 12 tables
// joined by equality (microseconds per statement): the phases (the covering-scan phase left
// out) and the plan cost. The trees are built by hand; the catalog answers as this system's
// does, without statistics tables, so every table takes the default figures (read once, then
// from the caches).
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/stat.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

namespace {

// Every catalog statement fails as one over a table that the storage layer does not present.
class no_catalog_t final : public cat_runner_t {
    static void refuse(status_t &st, SQLCA *ca) {
        st = ST_TBL_NOTFOUND;
        ca->sqlcode = st;
    }

  public:
    void open(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t *,
              SQLCA *ca) override {
        refuse(st, ca);
    }
    void fetch(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t &,
               SQLCA *ca) override {
        refuse(st, ca);
    }
    void close(status_t &st, const char *, const qre_uid_t *, int, const char *, SQLCA *ca) override {
        st = ST_OK;
        ca->sqlcode = 0;
    }
    void select(status_t &st, const char *, const qre_uid_t *, const char *, const cat_vars_t *, const cat_vars_t &,
                SQLCA *ca) override {
        refuse(st, ca);
    }
    void execute(status_t &st, const char *, const qre_uid_t *, int, const char *, const cat_vars_t *,
                 SQLCA *ca) override {
        refuse(st, ca);
    }
    void prepare(status_t &st, const char *, const qre_uid_t *, int, const char *, SQLCA *ca) override {
        refuse(st, ca);
    }
    void prepexec(status_t &st, const char *, const qre_uid_t *, int, const char *, std::int32_t *,
                  SQLCA *ca) override {
        refuse(st, ca);
    }
    int isolation() override { return 0; }
    qre_uid_t transid() override { return {}; }
    status_t admin(int, void *) override { return ST_NOTIMPL; }
};

// A statement over n tables t0 .. t(n-1): each scanned under a projection of its column c, the
// projections joined left-deep, each join comparing the new table's column with the first's.
struct chain_t {
    explicit chain_t(int n) {
        heap = new hm_hdl_t(1);
        prev = hm_set_hdl(heap);
        qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
        dls_init(qe.tables);
        qe.pelist = new (on_heap) sql_pexprlist(0);
        qtree_t *root = nullptr;
        int width = 0; // output columns of the tree so far
        for (int i = 0; i < n; ++i) {
            qtree_t *p = project(add_table(i));
            if (!root) {
                root = p;
            } else {
                qt_join_rec_t rec;
                rec.jtype = 0;
                rec.lkey_penum = expr(pexpr(0));
                rec.rkey_penum = expr(pexpr(width));
                root = new qt_join_t(tree_kids_t{root, p, id++}, qt_base_t{}, rec);
            }
            ++width;
        }
        qe.root = root;
        stmt = new sql_select_t("bench", qe);
    }
    ~chain_t() {
        dls_iter_t it(qe.tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next()))
            tblinfo_free(t);
        hm_set_hdl(prev);
        delete heap;
    }

    int add_table(int i) {
        auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
        tblinfo_init(t);
        std::strcpy(t->owner, "bench");
        std::snprintf(t->tblname, sizeof t->tblname, "t%d", i);
        std::strcpy(t->alias, t->tblname);
        t->tblid = rssid_t(100 + i);
        t->tblno = static_cast<std::int16_t>(i);
        t->link.owner = t;
        dls_append(qe.tables, &t->link);
        return i;
    }
    int expr(etree_t *x) {
        auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
        e->expr = x;
        qe.pelist->add(e);
        return qe.pelist->count() - 1;
    }
    et_pexpr_t *pexpr(int n) {
        return new et_pexpr_t(tree_kids_t{nullptr, nullptr, id++}, et_value_t{}, et_pexpr_rec_t{n, nullptr, nullptr});
    }
    qtree_t *project(int tblno) {
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        fldinfo_init(f);
        std::strcpy(f->colname, "c");
        std::strcpy(f->tyname, "integer");
        f->width = 4;
        f->tblno = tblno;
        f->colid = rssid_t(1);
        auto *col = new et_fldref_t(tree_kids_t{nullptr, nullptr, id++}, et_value_t{}, new (on_heap) sql_fldlist(f, 0));
        auto *list = new (on_heap) sql_pelist(0);
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = expr(col);
        list->add(e);
        auto *scan = new qt_tbl_t(tree_kids_t{nullptr, nullptr, id++}, qt_base_t{}, tblno);
        return new qt_project_t(tree_kids_t{scan, nullptr, id++}, qt_base_t{nullptr, list, nullptr},
                                qt_project_attr_t{});
    }

    hm_hdl_t *heap;
    hm_hdl_t *prev;
    qexpinfo_t qe;
    sql_select_t *stmt;
    std::int16_t id = 1;
};

void BM_OptimizeJoinChain(benchmark::State &state) {
    no_catalog_t runner;
    cat_runner_t *old = cat_set_runner(&runner);
    status_t st;
    stat_init(st);
    chain_t chain(static_cast<int>(state.range(0)));
    SQLCA ca{};
    // The covering-scan phase asks the dictionary for the tables' indexes, which this catalog
    // does not know: a failed lookup would fail the statement, so that phase is left out.
    const unsigned skipped = opt_skip_phases(1u << 12);
    for (auto _ : state) {
        chain.stmt->optimize(st, &ca);
        benchmark::DoNotOptimize(chain.stmt->cost.cost);
    }
    opt_skip_phases(skipped);
    if (st != ST_OK || chain.stmt->cost.cost <= 0)
        state.SkipWithError("the plan was not costed");
    state.counters["plan cost"] = chain.stmt->cost.cost;
    state.SetLabel(std::to_string(state.range(0)) + " tables");
    stat_shutdown();
    cat_set_runner(old);
}

} // namespace

BENCHMARK(BM_OptimizeJoinChain)->DenseRange(2, 12)->Unit(benchmark::kMicrosecond);
