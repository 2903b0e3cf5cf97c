// Timings of the executor over a document class table of 100,000 objects: compiled select
// statements run through their operations and fetched row by row into a descriptor area
// (rows per second of the table read). A full scan, a filter that keeps 10% of the rows, a
// GROUP BY over a sort, an ORDER BY, and a scan that applies upper, substr and dayofyear to
// every row.
#include "engine/exec/sfn.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "platform/framework/vtd.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The expected row counts below follow from this number. It should stay a multiple of 10, so that
// each value of Grp has exactly a tenth of the rows.
constexpr int object_count = 100000;

std::string document_text() {
    std::string text = R"({ "classes": [ { "name": "Item", "members": [
        { "name": "Num", "type": "I4", "required": true }, { "name": "Grp", "type": "I4" },
        { "name": "Val", "type": "R8" }, { "name": "Cat", "type": "BSTR" },
        { "name": "Made", "type": "DATE" } ] } ],
      "objects": [)";
    // A fixed seed gives the same Val sequence in every run, so timings compare like with like.
    // The unsigned arithmetic wraps at 32 bits by definition.
    std::uint32_t seed = 7;
    for (int i = 1; i <= object_count; ++i) {
        seed = seed * 1103515245u + 12345u;
        text += i > 1 ? ",\n" : "\n";
        // Num is the object's number, Grp runs through 0 to 9, and Val lies between 0.00 and
        // 999.99. Object 1 gets Grp 1, Val 970.77, Cat "c1" and Made "2011-02-11". Months stay
        // within 01 to 09 and days within 10 to 19, so every date is valid.
        text += R"({ "id": )" + std::to_string(i) + R"(, "class": "Item", "values": { "Num": )" + std::to_string(i) +
                R"(, "Grp": )" + std::to_string(i % 10) + R"(, "Val": )" +
                std::to_string((seed >> 8) % 100000 / 100.0) + R"(, "Cat": "c)" + std::to_string(i % 37) +
                R"(", "Made": "20)" + std::to_string(10 + i % 15) + "-0" + std::to_string(1 + i % 9) + "-1" +
                std::to_string(i % 10) + R"(" } })";
    }
    return text + "] }";
}

// The storage manager over the generated document, made once for every run.
struct attached_store {
    attached_store() {
        com_ptr<IUnknown> document;
        std::string message;
        // On a parse failure manager stays null, which bm_query takes as the sign to skip the
        // benchmark.
        if (FAILED(zfw_parse_document(document_text(), "bench.vtd", document.put(), &message)))
            return;
        zfw_run_application(document.get());
        sm_hdl_ctor(nullptr, nullptr, nullptr, &manager);
        sm_set_current(manager);
    }
    sm_hdl_t *manager = nullptr;
};

attached_store &store() {
    // Built on first use and never destroyed, so the store outlives every benchmark and no
    // teardown runs at exit.
    static attached_store *s = new attached_store;
    return *s;
}

// Column numbers of the class table (0 is the object id).
enum { NUM = 1, GRP = 2, VAL = 3, CAT = 4, MADE = 5 };
constexpr int item_table = 100; // the first class of the document

// A statement's query expression and the node builders, on the heap current at construction.
struct plan_t {
    // The heap must be set before a plan_t is constructed, since the lists come from hm_alloc. The
    // class table is added first and so gets table number 0, the number both scans name.
    plan_t() {
        qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
        dls_init(qe.tables);
        qe.pelist = new (on_heap) sql_pexprlist(0);
        table(item_table, false);
    }
    tblinfo_t *table(int id, bool temp) {
        auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
        tblinfo_init(t);
        std::strcpy(t->owner, "dba");
        std::strcpy(t->tblname, temp ? "TEMP" : "item");
        t->tblid = rssid_t(id);
        t->temp = temp ? 1 : 0;
        // The number is the count before the append, so it equals the table's position in the
        // list. A sort's temporary table added after the class table gets 1.
        t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
        t->link.owner = t;
        dls_append(qe.tables, &t->link);
        return t;
    }
    // Adds an expression to the query's shared list and answers its index. Nodes such as a
    // restriction or an element list hold that index, not the tree itself.
    int expr(etree_t *x) {
        auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
        e->expr = x;
        qe.pelist->add(e);
        return qe.pelist->count() - 1;
    }
    sql_pelist *elements(const std::vector<etree_t *> &exprs) {
        auto *list = new (on_heap) sql_pelist(0);
        for (etree_t *x : exprs) {
            auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
            e->penum = expr(x);
            list->add(e);
        }
        return list;
    }
    // Every node takes the next id, so ids are unique within one plan.
    tree_kids_t kids(sql_tree_t *l = nullptr) { return tree_kids_t{l, nullptr, ids++}; }
    etree_t *column(int colid, const char *type) {
        auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
        fldinfo_init(f);
        std::strcpy(f->colname, "c");
        std::strcpy(f->tyname, type);
        f->width = 8;
        f->colid = rssid_t(colid);
        auto *x = new et_fldref_t(kids(), et_value_t{}, new (on_heap) sql_fldlist(f, 0));
        xec_column_value(x);
        return x;
    }
    etree_t *ref(int i) { return new et_pexpr_t(kids(), et_value_t{}, et_pexpr_rec_t{i, nullptr, nullptr}); }
    etree_t *integer(int n) {
        data_t *v = data_get_obj(DT_INTEGER, 0, 0);
        std::int32_t x = n;
        // The value is handed over in host form, as four bytes of a 32-bit integer.
        v->host_to_data(&x, HOST_INTEGER, 4);
        return new et_const_t(kids(), et_value_t{v, 0}, et_const_rec_t{nullptr, 0});
    }
    etree_t *text(const char *t) {
        const int n = static_cast<int>(std::strlen(t));
        data_t *v = data_get_obj(DT_CHAR, n << 8, 0);
        // The length passed includes the terminating zero, while the type's own length n leaves it
        // out.
        v->host_to_data(t, HOST_TEXT, n + 1);
        return new et_const_t(kids(), et_value_t{v, 0}, et_const_rec_t{nullptr, 0});
    }
    // A function call over arguments chained through their list links.
    etree_t *call(const char *name, const std::vector<etree_t *> &args) {
        // The first argument becomes the call's left child and the rest hang from it through next.
        // An argument node can therefore belong to one call only, which is why callers make a new
        // ref for each use.
        for (std::size_t i = 1; i < args.size(); ++i)
            args[i - 1]->next = args[i];
        // One node class serves for all the functions called here; sfn_lookup picks the function
        // by name.
        return new et_sfn_todate_t(kids(args.empty() ? nullptr : args[0]), et_value_t{}, sfn_lookup(name));
    }
    // The projection of Cat and Made over the table scan.
    qtree_t *text_scan() {
        auto *t = new qt_tbl_t(kids(), qt_base_t{}, 0);
        return new qt_project_t(
            kids(t), qt_base_t{nullptr, elements({column(CAT, "varchar"), column(MADE, "timestamp")}), nullptr},
            qt_project_attr_t{});
    }
    // The projection of Num, Grp and Val over the table scan.
    qtree_t *scan() {
        auto *t = new qt_tbl_t(kids(), qt_base_t{}, 0);
        return new qt_project_t(
            kids(t),
            qt_base_t{nullptr, elements({column(NUM, "integer"), column(GRP, "integer"), column(VAL, "float")}),
                      nullptr},
            qt_project_attr_t{});
    }
    qtree_t *where(qtree_t *child, etree_t *pred) { return new qt_restrict_t(kids(child), qt_base_t{}, expr(pred)); }
    qtree_t *project(qtree_t *child, const std::vector<etree_t *> &exprs, const std::vector<etree_t *> &grp = {}) {
        qt_project_attr_t a;
        // A single aggregate among the expressions marks the whole projection as aggregating.
        for (etree_t *x : exprs)
            a.aggr = a.aggr || x->is_aggr();
        if (!grp.empty())
            a.grplist = elements(grp);
        return new qt_project_t(kids(child), qt_base_t{nullptr, elements(exprs), nullptr}, a);
    }
    qtree_t *sort(qtree_t *child, int n, int key, bool desc) {
        std::vector<etree_t *> outs;
        // The sort passes on all n columns of its child in their old order, so the numbers used
        // above it are the same as below it.
        for (int i = 0; i < n; ++i)
            outs.push_back(ref(i));
        qt_sort_attr_t a;
        // Each sort gets a temporary table of its own, registered with the query here.
        a.ttblno = table(0, true)->tblno;
        a.sortlist = new (on_heap) sql_selist(0);
        auto *e = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        e->bynum = 1;
        e->num = key;
        e->desc = desc ? 1 : 0;
        a.sortlist->add(e);
        return new qt_sort_t(kids(child), qt_base_t{nullptr, elements(outs), nullptr}, a);
    }
    etree_t *aggregate(int fn, etree_t *arg) {
        et_fnop_attr_t a;
        a.fn = fn;
        return new et_fnop_t(kids(arg), et_value_t{}, a);
    }
    qexpinfo_t qe;
    std::int16_t ids = 1;
};

// Runs the statement through its operations and fetches every row; answers the rows fetched.
long run(sql_select_t *s, SQLCA &ca) {
    status_t st = ST_OK;
    qre_uid_t id{};
    s->init(st, &id, &ca);
    s->set_params(st, 0, nullptr, &ca);
    s->alloc(st, &ca);
    s->xec_init_rsshdls(st);
    // The area has eight entries, matching the value, text and indicator arrays below. A statement
    // with more output columns needs all of them enlarged together.
    SQLDA *area = sqlda_alloc(8, SQLDA_NAME_SLOT);
    s->describe(st, area, &ca);
    const int n = area->n_used;
    double values[8] = {};
    char texts[8][64] = {};
    std::int16_t inds[8] = {};
    for (int i = 0; i < n; ++i) {
        // Describe has filled in the column types. Text is fetched as text of up to 64 bytes and
        // everything else as an 8-byte double, so integers and floats share one buffer.
        const bool text = area->type[i] == HOST_TEXT;
        area->type[i] = text ? HOST_TEXT : HOST_FLOAT;
        area->len[i] = text ? sizeof texts[i] : 8;
        area->data[i] = text ? static_cast<void *>(texts[i]) : &values[i];
        area->ind[i] = &inds[i];
    }
    area->n_alloc = static_cast<std::int16_t>(n);
    long rows = 0;
    for (;;) {
        // The code is cleared before each row, so that one left by an earlier call cannot end the
        // loop.
        ca.sqlcode = 0;
        s->execute(st, "dba", &ca);
        // An error also ends the loop without a message. It shows up as a wrong row count in
        // bm_query.
        if (st != ST_OK || ca.sqlcode == ST_NODATA)
            break;
        s->getvals(st, area, 0, &ca);
        ++rows;
    }
    // Keeps the compiler from dropping the fetches, whose results are not otherwise read.
    benchmark::DoNotOptimize(values);
    benchmark::DoNotOptimize(texts);
    sqlda_free(area);
    s->xec_clear_rsshdls(st);
    s->free(st, &ca);
    return rows;
}

// shape builds the query tree on the plan it is given, and expected is the number of rows the
// statement must return.
template <class F>
void bm_query(benchmark::State &state, F shape, long expected) {
    if (!store().manager) {
        state.SkipWithError("no document");
        return;
    }
    SQLCA ca{};
    sqlca_init(&ca);
    // The environment found here is put back by xec_uenv after the last iteration.
    xec_env_t *previous = nullptr;
    xec_senv(&previous, &ca);
    for (auto _ : state) {
        // Building the plan and deleting the heap stay outside the timing. What is measured is run
        // as a whole: init, describe, fetching and free.
        state.PauseTiming();
        auto *heap = new hm_hdl_t(1);
        // The new heap must be current before the plan and the statement are built, as their nodes
        // are allocated from it. The old one is made current again before this one is deleted.
        hm_hdl_t *old = hm_set_hdl(heap);
        plan_t p;
        p.qe.root = shape(p);
        auto *s = new sql_select_t("dba", p.qe);
        state.ResumeTiming();
        long rows = run(s, ca);
        state.PauseTiming();
        if (rows != expected)
            state.SkipWithError("unexpected row count");
        hm_set_hdl(old);
        delete heap;
        state.ResumeTiming();
    }
    xec_uenv(previous);
    // Counts the table rows read and not the rows returned, so the filter and the grouping compare
    // directly with the full scan.
    state.SetItemsProcessed(state.iterations() * object_count);
}

void bm_full_scan(benchmark::State &state) {
    bm_query(
        state,
        [](plan_t &p) {
            // The columns of the scan are numbered from 0 in the order listed there: 0 is Num, 1
            // is Grp and 2 is Val.
            return p.project(p.scan(), {p.ref(0), p.ref(2)});
        },
        object_count);
}

void bm_filter_ten_percent(benchmark::State &state) {
    bm_query(
        state,
        [](plan_t &p) {
            // Grp equals i % 10, so the value 3 keeps 10,000 of the 100,000 rows.
            etree_t *grp_is_3 = new et_relop_t(p.kids(), et_value_t{}, et_relop_rec_t{});
            grp_is_3->set_lchild(p.ref(1));
            grp_is_3->set_rchild(p.integer(3));
            return p.project(p.where(p.scan(), grp_is_3), {p.ref(0), p.ref(2)});
        },
        object_count / 10);
}

void bm_group_by(benchmark::State &state) {
    bm_query(
        state,
        [](plan_t &p) {
            // The rows are sorted on column 1, Grp, which brings each group together for the
            // projection above. Grp has ten values, hence ten rows.
            qtree_t *sorted = p.sort(p.scan(), 3, 1, false);
            return p.project(sorted, {p.ref(1), p.aggregate(2, nullptr), p.aggregate(3, p.ref(2))}, {p.ref(1)});
        },
        10);
}

void bm_order_by(benchmark::State &state) {
    bm_query(
        state,
        [](plan_t &p) {
            // Sorts on column 2, Val, in descending order. No row is dropped, so the count stays
            // that of the table.
            return p.project(p.sort(p.scan(), 3, 2, true), {p.ref(0), p.ref(2)});
        },
        object_count);
}

// upper(cat), substr(cat, 2, 2), dayofyear(convert('date', made)) of every row.
void bm_scalar_functions(benchmark::State &state) {
    bm_query(
        state,
        [](plan_t &p) {
            // Over text_scan column 0 is Cat and column 1 is Made. The convert call is itself the
            // argument of dayofyear, so each row goes through four function calls in all.
            etree_t *day = p.call("dayofyear", {p.call("convert", {p.text("date"), p.ref(1)})});
            return p.project(p.text_scan(), {p.call("upper", {p.ref(0)}),
                                             p.call("substr", {p.ref(0), p.integer(2), p.integer(2)}), day});
        },
        object_count);
}

BENCHMARK(bm_full_scan)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_filter_ten_percent)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_group_by)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_order_by)->Unit(benchmark::kMillisecond);
BENCHMARK(bm_scalar_functions)->Unit(benchmark::kMillisecond);

} // namespace
