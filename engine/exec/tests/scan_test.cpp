// Table scans and index scans: full scans and their restarts, row-id lookups, the lock rule, the
// catalog indexes with every search kind, and index scans of temporary tables with IN lists,
// BETWEEN ranges, NULL keys and single-row forms.
#include "plan_build.h"

#include "engine/store/metadata.h"
#include "engine/store/temp.h"
#include "engine/exec/xec_node.h"
#include "engine/runtime/tests/log_capture.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/rowid.h"

#include <cmath>

namespace {

const char *pipe_beam = R"({ "classes": [
    { "name": "Pipe", "members": [ { "name": "Tag", "type": "BSTR" }, { "name": "Len", "type": "R8" } ] },
    { "name": "beam", "members": [] },
    { "name": "Empty", "members": [ { "name": "X", "type": "I4" } ] } ],
  "objects": [ { "id": 1, "class": "Pipe", "values": { "Tag": "P-1", "Len": 2.5 } },
               { "id": 2, "class": "Pipe", "values": { "Tag": "P-2" } },
               { "id": 3, "class": "Pipe", "values": { "Tag": "P-3", "Len": 1 } } ] })";

using texts_t = std::vector<std::string>;

// Runs a tree to its end without a statement: each row as the texts of the root's output
// columns joined by "|".
texts_t drive(qtree_t *root, qexpinfo_t *ctx, bool init = true, SQLDA *in = nullptr) {
    if (init) {
        EXPECT_EQ(root->init(ctx), ST_OK);
        EXPECT_EQ(root->set_params(0, ctx, in), ST_OK);
    }
    return node_rows(root, ctx, 1000);
}

// An index record with one key column and the given key predicates.
struct key_t {
    int op;
    etree_t *pred;
};

idxinfo_t *index_record(int tblid, int index_id, int keycol, char order, int keyop, int kind,
                        const std::vector<etree_t *> &preds, int single = 2, int whole = 0) {
    auto *x = new (on_heap) idxinfo_t(on_heap);
    status_t st = ST_OK;
    x->idx_alloc(st, 1);
    x->keycols[0] = static_cast<std::int16_t>(keycol);
    x->nkeys = 1;
    x->order[0] = order;
    x->method[0] = 'B';
    x->type[0] = 'D';
    x->idxid[0] = rssid_t(tblid);
    x->idxid[1] = rssid_t(index_id);
    x->keyop = keyop;
    x->scanpos = kind;
    x->single = single;
    x->wholeidx = static_cast<std::uint8_t>(whole);
    if (!preds.empty()) {
        x->preds = new (on_heap) sql_predlist(0);
        x->preds->set_ownership(PL_OWN_HEAP);
        for (etree_t *p : preds) {
            auto *item = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
            item->op = keyop;
            item->colid = static_cast<std::int16_t>(keycol);
            item->pred = p;
            x->preds->add(item);
        }
    }
    return x;
}

class Scans : public doc_test {
  protected:
    void SetUp() override {
        doc_test::SetUp();
        attach_text(pipe_beam);
        pipe_ = doc_table("pipe");
    }
    doc_table_t pipe_;
};

} // namespace

TEST_F(Scans, FullScanDeliversEveryRowAndStartsAgainAfterAReset) {
    plan_t p;
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(p.table(pipe_), pipe_, {"Tag", "Len"}, nullptr, &scan);
    const texts_t all = {"P-1|2.500000", "P-2|NULL", "P-3|1.000000"};
    EXPECT_EQ(drive(proj, &p.qe), all);
    EXPECT_NE(p.qe.table(0)->scanhdl, nullptr);
    proj->xec_resetscans(&p.qe);
    EXPECT_EQ(p.qe.table(0)->scanhdl, nullptr); // the open scan went with the reset
    EXPECT_EQ(drive(proj, &p.qe, false), all);
    EXPECT_EQ(proj->xec_clear_rsshdls(&p.qe), ST_OK);
    EXPECT_EQ(p.qe.table(0)->rsshdl, nullptr);
    EXPECT_NE(p.qe.table(0)->cur_tid, nullptr); // the current row id stays
}

TEST_F(Scans, ResetBeforeTheFirstExecuteDeletesNothing) {
    plan_t p;
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(p.table(pipe_), pipe_, {"Tag"}, nullptr, &scan);
    ASSERT_EQ(proj->init(&p.qe), ST_OK);
    proj->xec_resetscans(&p.qe);
    EXPECT_EQ(*scan->flag, 1);
    EXPECT_EQ(drive(proj, &p.qe, false).size(), 3u);
}

TEST_F(Scans, EmptyTableLeavesTheRowIdAlone) {
    plan_t p;
    const doc_table_t empty = doc_table("empty");
    qt_project_t *proj = p.scan(p.table(empty), empty, {"X"});
    tid_hdl_t marker(7, 7, 7, 7);
    tid_hdl_t *tids[1] = {&marker};
    p.qe.tids = tids;
    EXPECT_EQ(drive(proj, &p.qe), texts_t{});
    EXPECT_TRUE(marker.equal(tid_hdl_t(7, 7, 7, 7)));
    p.qe.tids = nullptr;
}

// The table scan cannot open a table that no storage id names: the failure is the answer and
// the request's code, not a scan that runs on without a handle.
TEST_F(Scans, AMissingTableHandleEndsTheScanWithItsStatus) {
    plan_t p;
    doc_table_t ghost = pipe_;
    ghost.tblid = 4000; // a temporary table id that no table has
    qt_project_t *proj = p.scan(p.table(ghost), ghost, {"Tag"});
    EXPECT_EQ(drive(proj, &p.qe), texts_t{"status -20005"});
    EXPECT_EQ(ca_.sqlcode, SM_NO_TABLE);
}

TEST_F(Scans, RowsAreLockedForChangeUnderUpdateDeleteAndForUpdate) {
    tblinfo_t view{}, base{}, other{};
    tblinfo_init(&view), tblinfo_init(&base), tblinfo_init(&other);
    view.tblno = 0;
    base.tblno = 2;
    base.origin = &view; // the update's target is a view over base
    other.tblno = 1;
    xec_env_t *env = xec_curr_env();
    struct {
        int kind;
        int forupdt;
        const tblinfo_t *t;
        bool locks;
    } cases[] = {
        {XEC_UPDATE, 0, &base, true},  {XEC_UPDATE, 0, &view, true},  {XEC_UPDATE, 0, &other, false},
        {XEC_UPDATE, 1, &other, true}, {XEC_DELETE, 0, &other, true}, {XEC_SELECT, 0, &base, false},
        {XEC_SELECT, 1, &other, true}, {XEC_INSERT, 0, &view, false},
    };
    for (auto &c : cases) {
        env->kind = c.kind;
        env->forupdt = static_cast<std::uint8_t>(c.forupdt);
        EXPECT_EQ(xec_lock_rows(c.t), c.locks) << c.kind << " " << c.forupdt << " " << c.t->tblno;
    }
    env->kind = XEC_NONE;
    env->forupdt = 0;
}

TEST_F(Scans, RowIdLookupDeliversOneRow) {
    tid_hdl_t second; // the row id of the second object, from a full scan
    {
        plan_t p;
        qt_project_t *proj = p.scan(p.table(pipe_), pipe_, {"Tag"});
        ASSERT_EQ(proj->init(&p.qe), ST_OK);
        std::uint8_t row = 0;
        ASSERT_EQ(proj->execute(&p.qe, row), ST_OK);
        ASSERT_EQ(proj->execute(&p.qe, row), ST_OK);
        second.copy(*p.qe.table(0)->cur_tid);
        proj->xec_clear_rsshdls(&p.qe);
        delete p.qe.table(0)->cur_tid;
    }
    for (bool null_id : {false, true}) {
        plan_t p;
        const int t = p.table(pipe_);
        col_def_t def;
        def.name = "rowid";
        def.type = "rowid";
        def.colid = XEC_ROWID_COLUMN;
        def.tblno = t;
        et_fldref_t *col = fref(def);
        col->value = xec_column_value(col);
        data_t *id = data_get_obj(DT_ROWID, 0, 0);
        tid_hdl_t null_tid;
        id->set_tid(null_id ? &null_tid : &second);
        idxinfo_t *x = index_record(pipe_.tblid, 0, XEC_ROWID_COLUMN, 'A', 0, 0, {rel(0, col, k(id))});
        qt_project_t *proj = p.scan(t, pipe_, {"Tag"}, x);
        EXPECT_EQ(drive(proj, &p.qe), null_id ? texts_t{} : texts_t{"P-2"}) << null_id;
        proj->xec_clear_rsshdls(&p.qe);
        delete p.qe.table(0)->cur_tid;
    }
}

// ---------------------------------------------------------------------------------------------
// The catalog indexes

namespace {

class CatalogIndexScans : public Scans {
  protected:
    // The names that an index scan of systables on its "tbl" column delivers.
    texts_t names(int keyop, int kind, std::vector<etree_t *> values, int single = 2, int whole = 0) {
        plan_t p;
        doc_table_t systables{"systables", SYS_TABLES, {"id", "tbl"}, {"integer", "varchar"}};
        const int t = p.catalog_table(SYS_TABLES, "systables");
        std::vector<etree_t *> preds;
        if (!values.empty()) {
            et_fldref_t *key = p.column(t, systables, "tbl");
            etree_t *chain_head = values[0];
            for (std::size_t i = 1; i < values.size(); ++i)
                static_cast<etree_t *>(values[i - 1])->next = values[i];
            preds.push_back(rel(keyop == 10 ? 10 : keyop == 6 ? 6 : compare_of(kind), key, chain_head));
        }
        idxinfo_t *x = index_record(SYS_TABLES, 0, 1, 'A', keyop, kind, preds, single, whole);
        qt_project_t *proj = p.scan(t, systables, {"tbl"}, x);
        texts_t out = drive(proj, &p.qe);
        proj->xec_clear_rsshdls(&p.qe);
        delete p.qe.table(0)->cur_tid;
        return out;
    }
    static int compare_of(int kind) { // search kind back to the comparison that chose it
        switch (kind) {
        case 1: return 3;
        case 2: return 5;
        case 3: return 4;
        case 4: return 2;
        default: return 0;
        }
    }
};

const texts_t all_tables = {"beam",       "empty",       "pipe",       "syscalctable", "syscolumns",  "sysdatatypes",
                            "sysindexes", "syssynonyms", "systabauth", "systables",    "systblspaces"};

texts_t slice(std::size_t from, std::size_t to) { return texts_t(all_tables.begin() + from, all_tables.begin() + to); }

} // namespace

TEST_F(CatalogIndexScans, EverySearchKind) {
    struct {
        int keyop, kind;
        const char *key;
        texts_t rows;
    } cases[] = {
        {0, 0, "pipe", {"pipe"}},           {0, 0, "nothing", {}},
        {3, 1, "q", slice(3, 11)},          // > (the catalog index starts at the key's place)
        {5, 2, "sysindexes", slice(6, 11)}, // >=
        {4, 3, "sysindexes", slice(0, 7)},  // <=
        {2, 4, "pipe", slice(0, 2)},        // <
    };
    for (auto &c : cases)
        EXPECT_EQ(names(c.keyop, c.kind, {k_text(c.key)}), c.rows) << c.kind << " " << c.key;
    EXPECT_EQ(names(0, 6, {}, 2, 1), all_tables);              // every entry
    EXPECT_EQ(names(0, 7, {}, 2, 0), texts_t{"systblspaces"}); // the last entry
}

TEST_F(CatalogIndexScans, InListsAreTriedInIndexOrderOnce) {
    EXPECT_EQ(names(6, 0, {k_text("systables"), k_text("beam"), k_text("systables"), k_text("pipe")}),
              (texts_t{"beam", "pipe", "systables"}));
    // A list that the index method cannot search at once is stepped through in list order.
    EXPECT_EQ(names(6, 10, {k_text("systables"), k_text("beam")}), (texts_t{"systables", "beam"}));
}

TEST_F(CatalogIndexScans, InListElementsThatAreNullFindNothing) {
    EXPECT_EQ(names(6, 0, {k_null(DT_VARCHAR), k_text("pipe"), k_null(DT_VARCHAR), k_text("beam")}),
              (texts_t{"beam", "pipe"}));
    EXPECT_EQ(names(6, 0, {k_null(DT_VARCHAR)}), texts_t{});
}

TEST_F(CatalogIndexScans, BetweenEndsAtTheUpperBound) {
    EXPECT_EQ(names(10, 2, {k_text("empty"), k_text("sysindexes")}), slice(1, 7));
    EXPECT_EQ(names(10, 2, {k_text("pipe"), k_null(DT_VARCHAR)}), texts_t{});
}

TEST_F(CatalogIndexScans, AKeyBoundToNullFindsNothingUntilBoundAgain) {
    plan_t p;
    doc_table_t systables{"systables", SYS_TABLES, {"id", "tbl"}, {"integer", "varchar"}};
    const int t = p.catalog_table(SYS_TABLES, "systables");
    idxinfo_t *x = index_record(SYS_TABLES, 0, 1, 'A', 0, 0, {rel(0, p.column(t, systables, "tbl"), par(0))});
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(t, systables, {"tbl"}, x, &scan);
    SQLDA *in = sqlda_alloc(1, 0);
    char text[33] = "beam";
    std::int16_t ind = -1;
    in->n_used = 1;
    in->type[0] = HOST_TEXT;
    in->len[0] = sizeof text;
    in->data[0] = text;
    in->ind[0] = &ind;
    EXPECT_EQ(drive(proj, &p.qe, true, in), texts_t{});
    EXPECT_EQ(*scan->flag, 1); // still unopened
    ind = 0;
    ASSERT_EQ(proj->set_params(0, &p.qe, in), ST_OK);
    EXPECT_EQ(drive(proj, &p.qe, false), texts_t{"beam"});
    proj->xec_clear_rsshdls(&p.qe);
    delete p.qe.table(0)->cur_tid;
    sqlda_free(in);
}

// ---------------------------------------------------------------------------------------------
// Index scans of a temporary table

namespace {

// A temporary table of an integer key (column 0) and a text (column 1) with a "B" index on the
// key, ascending or descending.
class TempIndexScans : public Scans {
  protected:
    void make(const std::vector<std::pair<std::optional<int>, const char *>> &rows, bool descending = false) {
        fld_list_t cols(2, 3);
        cols.fl_add_fld(0, 4, DT_INTEGER, 0, 0);
        cols.fl_add_fld(1, 20, DT_VARCHAR, 0, 0);
        rss_hdl_t *rss = nullptr;
        ASSERT_EQ(rss_hdl_ctor(manager_, 0, &rss), ST_OK);
        rssid_t id;
        ASSERT_EQ(rss->tpl_add_table(rssid_t(0), 0, 1, &cols, "TEMPTEST01", 0, &id, nullptr, nullptr, 0), ST_OK);
        tpl_hdl_t *tpl = nullptr;
        ASSERT_EQ(rss->tpl_hdl_ctor(0, id, &tpl), ST_OK);
        for (auto &[key, text] : rows) {
            fldl_val_t values(2, 3);
            data_t *kv = key ? v_int(*key) : v_null(DT_INTEGER);
            data_t *tv = v_text(text);
            values.fv_add_val(0, kv, 0);
            values.fv_add_val(1, tv, 0);
            ASSERT_EQ(tpl->tpl_insert(&values, nullptr, nullptr), ST_OK);
        }
        keydesc_t keys(1, 'B', 1, 3);
        keys.kd_add_key(0, 4, 0, DT_INTEGER, descending ? 1 : 0);
        ASSERT_EQ(rss->create_index(rssid_t(0), id, &keys, nullptr, &index_), ST_OK);
        delete tpl;
        delete rss;
        tmp_ = doc_table_t{"tmp", id.value(), {"k", "t"}, {"integer", "varchar"}};
        order_ = descending ? 'D' : 'A';
    }
    // The rows an index scan with one key predicate delivers.
    texts_t rows(int cmp, int keyop, int kind, std::vector<etree_t *> values, int single = 2, bool nullcmp = false,
                 bool registered = true) {
        plan_t p;
        const int t = p.table(tmp_);
        for (std::size_t i = 1; i < values.size(); ++i)
            values[i - 1]->next = values[i];
        et_relop_t *pred = rel(cmp, p.column(t, tmp_, "k"), values.empty() ? nullptr : values[0], nullcmp);
        idxinfo_t *x = index_record(tmp_.tblid, index_, 0, order_, keyop, kind, {pred}, single);
        x->nullcmp = nullcmp ? 1 : 0;
        if (registered) {
            qt_project_t *proj = p.scan(t, tmp_, {"k", "t"}, x);
            texts_t out = drive(proj, &p.qe);
            proj->xec_clear_rsshdls(&p.qe);
            delete p.qe.table(0)->cur_tid;
            return out;
        }
        // No projection above: the scan registers its key columns itself.
        auto *scan = new qt_tbl_t(tree_kids_t{nullptr, nullptr, 9}, qt_base_t{}, t);
        scan->iscan = 1;
        scan->idx = x;
        EXPECT_EQ(scan->init(&p.qe), ST_OK);
        texts_t out;
        for (std::uint8_t row = 1; row && out.size() < 50;) {
            EXPECT_EQ(scan->execute(&p.qe, row), ST_OK);
            if (row)
                out.push_back(text_of(scan->regflds->item(0)->value));
        }
        scan->xec_clear_rsshdls(&p.qe);
        delete p.qe.table(0)->cur_tid;
        return out;
    }
    doc_table_t tmp_;
    std::int16_t index_ = 0;
    char order_ = 'A';
};

} // namespace

TEST_F(TempIndexScans, InListOnAnAscendingAndADescendingIndex) {
    for (bool descending : {false, true}) {
        make({{1, "a"}, {2, "b"}, {3, "c"}, {3, "c2"}, {4, "d"}}, descending);
        const texts_t want = descending ? texts_t{"3|c", "3|c2", "2|b", "1|a"} : texts_t{"1|a", "2|b", "3|c", "3|c2"};
        EXPECT_EQ(rows(6, 6, 0, {k_int(3), k_int(1), k_int(3), k_int(2)}), want) << descending;
    }
}

TEST_F(TempIndexScans, BetweenStopsAtTheFirstEntryAboveTheRange) {
    make({{10, "a"}, {20, "b"}, {25, "c"}, {30, "d"}, {40, "e"}});
    EXPECT_EQ(rows(10, 10, 2, {k_int(15), k_int(25)}), (texts_t{"20|b", "25|c"}));
    EXPECT_EQ(rows(10, 10, 2, {k_int(15), k_int(25)}, 2, false, false), (texts_t{"20", "25"}));
}

TEST_F(TempIndexScans, BetweenRangeStaysOverUntilOpenedAgain) {
    make({{10, "a"}, {20, "b"}, {30, "c"}});
    plan_t p;
    const int t = p.table(tmp_);
    et_relop_t *pred = rel(10, p.column(t, tmp_, "k"), chain({k_int(5), k_int(15)}));
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(t, tmp_, {"k"}, index_record(tmp_.tblid, index_, 0, 'A', 10, 2, {pred}), &scan);
    tid_hdl_t current;
    tid_hdl_t *tids[1] = {&current};
    p.qe.tids = tids;
    EXPECT_EQ(drive(proj, &p.qe), texts_t{"10"});
    EXPECT_TRUE(current.equal(*p.qe.table(0)->cur_tid)); // the entry above the range is current
    EXPECT_EQ(drive(proj, &p.qe, false), texts_t{});     // and the range stays over
    proj->xec_resetscans(&p.qe);
    EXPECT_EQ(drive(proj, &p.qe, false), texts_t{"10"});
    proj->xec_clear_rsshdls(&p.qe);
    delete p.qe.table(0)->cur_tid;
    p.qe.tids = nullptr;
}

// A scan that answers MAX from the end of an ascending index reads to its end: over a BETWEEN
// range it stops at the upper bound and delivers the last entry inside the range.
TEST_F(TempIndexScans, ReadingToTheEndKeepsToTheUpperBound) {
    make({{10, "a"}, {20, "b"}, {30, "c"}, {40, "d"}});
    EXPECT_EQ(rows(10, 10, 2, {k_int(10), k_int(25)}, 0), texts_t{"20|b"});
    // Nothing from the lower bound on: one row of the values the fields were left with.
    EXPECT_EQ(rows(10, 10, 2, {k_int(50), k_int(60)}, 0), texts_t{"NULL|NULL"});
    EXPECT_EQ(rows(10, 10, 2, {k_int(31), k_int(35)}, 0), texts_t{}); // only entries above the range
    EXPECT_EQ(rows(5, 0, 2, {k_int(15)}, 0), texts_t{"40|d"});        // >= without a range: the end
}

TEST_F(TempIndexScans, SingleRowFormsDeliverOneRowPerOpening) {
    make({{1, "a"}, {2, "b"}, {2, "b2"}});
    EXPECT_EQ(rows(0, 0, 0, {k_int(2)}, 1), texts_t{"2|b"});
    EXPECT_EQ(rows(0, 0, 0, {k_int(2)}, 2), (texts_t{"2|b", "2|b2"}));
}

TEST_F(TempIndexScans, NullKeysAreSkippedUnlessThePredicateComparesNulls) {
    make({{std::nullopt, "n1"}, {1, "a"}, {std::nullopt, "n2"}, {2, "b"}});
    EXPECT_EQ(rows(4, 0, 3, {k_int(5)}), (texts_t{"1|a", "2|b"}));              // <= keeps no NULL
    EXPECT_EQ(rows(4, 0, 3, {k_int(5)}, 2, false, false), (texts_t{"1", "2"})); // unregistered too
    EXPECT_EQ(rows(0, 0, 0, {k_null(DT_INTEGER)}, 2, true), (texts_t{"NULL|n1", "NULL|n2"}));
}

TEST_F(TempIndexScans, TwoInListsTryEveryCombination) {
    // A second key record on the same column: every pair is tried, the last list varying fastest.
    make({{1, "a"}, {2, "b"}, {3, "c"}});
    plan_t p;
    const int t = p.table(tmp_);
    et_relop_t *first = rel(6, p.column(t, tmp_, "k"), chain({k_int(2), k_int(1)}));
    et_relop_t *second = rel(6, p.column(t, tmp_, "k"), chain({k_int(3), k_int(1)}));
    idxinfo_t *x = index_record(tmp_.tblid, index_, 0, 'A', 6, 0, {first, second});
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(t, tmp_, {"t"}, x, &scan);
    // The index has one key column: the combinations (1,1) (1,3) (2,1) (2,3) search its first.
    EXPECT_EQ(drive(proj, &p.qe), (texts_t{"a", "a", "b", "b"}));
    proj->xec_clear_rsshdls(&p.qe);
    delete p.qe.table(0)->cur_tid;
}

TEST_F(TempIndexScans, SetIdxvalsCopiesNoMoreValuesThanSlots) {
    make({{1, "a"}});
    plan_t p;
    const int t = p.table(tmp_);
    et_relop_t *pred = rel(0, p.column(t, tmp_, "k"), chain({k_int(7), k_int(8)}));
    qt_tbl_t *scan = nullptr;
    p.scan(t, tmp_, {"k"}, index_record(tmp_.tblid, index_, 0, 'A', 0, 0, {pred}), &scan);
    ASSERT_EQ(scan->init(&p.qe), ST_OK);
    scan->scanmode = 4; // one slot per key record
    scan->nslots = 1;
    EXPECT_EQ(scan->setidxvals(&p.qe), ST_OK);
    EXPECT_EQ(text_of(scan->idx->keyvals->item(0)->value), "7");
}

// An augmented join keys the scan through a placeholder per outer row: after a restart the probe
// keys the next opening, a key of another numeric type only where it converts exactly, and NULL
// finds nothing.
TEST_F(TempIndexScans, EachProbeKeysTheNextOpening) {
    make({{1, "a"}, {2, "b"}, {2, "b2"}, {3, "c"}});
    plan_t p;
    const int t = p.table(tmp_);
    et_relop_t *pred = rel(0, p.column(t, tmp_, "k"), k_int(0));
    qt_tbl_t *scan = nullptr;
    qt_project_t *proj = p.scan(t, tmp_, {"t"}, index_record(tmp_.tblid, index_, 0, 'A', 0, 0, {pred}), &scan);
    ASSERT_EQ(proj->init(&p.qe), ST_OK);
    ASSERT_EQ(proj->set_params(0, &p.qe, nullptr), ST_OK);
    EXPECT_EQ(scan->direct_probe, 1);
    dbl_t two_and_half(2.5, 0), three(3.0, 0);
    const struct {
        data_t *key;
        texts_t rows;
    } cases[] = {
        {v_int(2), {"b", "b2"}}, {&three, {"c"}}, {&two_and_half, {}}, {v_null(DT_INTEGER), {}}, {v_int(1), {"a"}},
    };
    for (const auto &c : cases) {
        fldl_val_t probe(1, 3);
        probe.fv_add_val(0, c.key, 0);
        proj->xec_resetscans(&p.qe);
        ASSERT_EQ(proj->xec_setidxvals(&p.qe, &probe), ST_OK);
        EXPECT_EQ(drive(proj, &p.qe, false), c.rows) << text_of(c.key);
    }
    // An opening without a probe, and one after a new binding, keep the last probe's key.
    proj->xec_resetscans(&p.qe);
    EXPECT_EQ(drive(proj, &p.qe, false), texts_t{"a"});
    EXPECT_EQ(drive(proj, &p.qe), texts_t{"a"});
    proj->xec_clear_rsshdls(&p.qe);
    delete p.qe.table(0)->cur_tid;
}

TEST_F(TempIndexScans, MoreKeyPredicatesThanTheNodeHoldsAreRefused) {
    make({{1, "a"}});
    plan_t p;
    const int t = p.table(tmp_);
    std::vector<etree_t *> preds;
    for (int i = 0; i < 31; ++i)
        preds.push_back(rel(0, p.column(t, tmp_, "k"), k_int(i)));
    qt_tbl_t *scan = nullptr;
    p.scan(t, tmp_, {"k"}, index_record(tmp_.tblid, index_, 0, 'A', 0, 0, preds), &scan);
    EXPECT_EQ(scan->init(&p.qe), ST_BAD_ARGS);
}

// A scan fills each column once per row: a column named twice by the projection over it takes
// the value of the first.
TEST_F(Scans, AColumnNamedTwiceOverAScanHasItsValueTwice) {
    plan_t p;
    qt_project_t *proj = p.scan(p.table(pipe_), pipe_, {"Tag", "Len", "Tag"});
    EXPECT_EQ(drive(proj, &p.qe), (texts_t{"P-1|2.500000|P-1", "P-2|NULL|P-2", "P-3|1.000000|P-3"}));
    proj->xec_clear_rsshdls(&p.qe);
    delete p.qe.table(0)->cur_tid;
}

TEST_F(CatalogIndexScans, TheExecutorTraceShowsOpeningsAndFetches) {
    setenv("VOZEVEZIZ", "NNNY", 1);
    log_capture_t log;
    EXPECT_EQ(names(0, 0, {k_text("pipe")}), texts_t{"pipe"});
    const std::string out = log.trace();
    unsetenv("VOZEVEZIZ");
    EXPECT_NE(out.find("ix_scan_open "), std::string::npos) << out;
    EXPECT_NE(out.find(" ( vallist1 : \n    fv_field = 0, fv_tfield = 1 maxlen = 255, fv_negate = 0 \n"
                       "    data = pipe) \nixoper = 0\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Calling ix_scan_fetch "), std::string::npos);
    EXPECT_NE(out.find("ix_scan_fetch( vallist2 : \n"), std::string::npos);
}
