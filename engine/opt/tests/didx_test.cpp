// The dynamic index node's answers to the optimizer: whether its index serves a key list, its
// index-scan state, and its turn into an index scan with or without a key predicate, whose
// former key predicates come back as a restriction over the node, rewritten to read its
// output columns.
#include "opt_build.h"

#include <cstring>

namespace {

class DidxChecks : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        table("pipe");
        opt_senv(saved_, &ca);
        opt_env()->nodecnt = 700;
    }
    void TearDown() override {
        opt_uenv(saved_);
        opt_test::TearDown();
    }

  public:
    // A temporary table entry of the statement.
    int temp_table() {
        auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
        tblinfo_init(t);
        std::strcpy(t->owner, "davavo");
        std::strcpy(t->tblname, "TEMP1");
        t->temp = 1;
        t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
        t->link.owner = t;
        dls_append(qe.tables, &t->link);
        return t->tblno;
    }
    // A reference to column colid of table tblno.
    et_fldref_t *field(int tblno, int colid) {
        et_fldref_t *f = col(0, "tag");
        f->get_fld()->tblno = tblno;
        f->get_fld()->colid = rssid_t(colid);
        return f;
    }
    // A dynamic index over a projection of three pipe columns, keyed on output positions keys
    // (their fields 0 .. k-1, the others following), with method letter kind.
    qt_didx_t *didx(std::initializer_list<int> keys, char kind) {
        const int ttblno = temp_table();
        qt_project_t *child = proj_scan(0, {"tag", "length", "diameter"});
        std::vector<int> fields(3, -1);
        int k = 0;
        for (int p : keys)
            fields[static_cast<std::size_t>(p)] = k++;
        for (int &f : fields)
            if (f < 0)
                f = k++;
        auto *refs = new (on_heap) sql_pelist(0);
        auto *targets = new (on_heap) sql_pelist(0);
        for (int i = 0; i < 3; ++i) {
            for (auto [list, x] :
                 {std::pair{refs, static_cast<etree_t *>(field(ttblno, fields[static_cast<std::size_t>(i)]))},
                  std::pair{targets, static_cast<etree_t *>(pexpr(i))}}) {
                auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
                e->penum = add_expr(x);
                list->add(e);
            }
        }
        auto *keylist = new (on_heap) sql_keylist(0);
        for (int p : keys) {
            auto *e = static_cast<ke_item_t *>(hm_alloc(sizeof(ke_item_t)));
            e->bypos = 1;
            e->pos = static_cast<std::int16_t>(p);
            keylist->add(e);
        }
        auto *x = new (on_heap) idxinfo_t(on_heap);
        status_t st;
        x->idx_alloc(st, static_cast<int>(keys.size()));
        x->nkeys = static_cast<std::int16_t>(keys.size());
        for (int i = 0; i < x->nkeys; ++i) {
            x->keycols[i] = x->keypos[i] = static_cast<std::int16_t>(i);
            x->keytype[i] = 6;
            x->keywidth[i] = 4 + i;
        }
        std::strcpy(x->type, "U");
        std::strcpy(x->order, "A");
        x->method[0] = kind;
        x->tblno = ttblno;
        auto *d = new qt_didx_t(tree_kids_t{child, nullptr, ids++}, qt_base_t{nullptr, targets, nullptr}, ttblno,
                                keylist, refs, x);
        d->idxkind = static_cast<std::uint8_t>(kind);
        return d;
    }
    static ptr_list_t *positions(std::initializer_list<int> list) {
        ptr_list_t *cols = numlist_new();
        for (int p : list)
            numlist_add(cols, static_cast<std::int16_t>(p));
        return cols;
    }
    // A key predicate: the key column (filled by the node) op a probe constant.
    int keypred(int op) { return add_expr(rel(op, nullptr, num(0))); }

    struct answer_t {
        bool serves;
        std::uint8_t desc = 9, uniq = 9, noorder = 9;
        int dtype = 0, width = 0;
    };
    answer_t check(qt_didx_t *d, std::initializer_list<int> cols, bool several, idxinfo_t *copy) {
        answer_t a{};
        a.serves = several ? d->chkmcidx(&qe, positions(cols), a.desc, a.uniq, a.noorder, a.dtype, a.width, copy)
                           : d->chkidx(&qe, positions(cols), a.desc, a.uniq, a.noorder, a.dtype, a.width, copy);
        return a;
    }

    opt_env_t *saved_ = nullptr;
};

} // namespace

TEST_F(DidxChecks, WhichKeyListsTheIndexServes) {
    struct {
        std::initializer_list<int> keys;
        std::initializer_list<int> cols;
        bool several, serves;
    } cases[] = {
        {{1}, {1}, false, true},        {{1}, {0}, false, false},     // position 0 is not the index's first key
        {{1, 2}, {1, 2}, false, false},                               // chkidx takes one column only
        {{1, 2}, {1, 2}, true, true},   {{1, 2}, {1, 0}, true, true}, // chkmcidx looks at the first column only
        {{1, 2}, {2, 1}, true, false},
    };
    for (auto &c : cases) {
        idxinfo_t copy(on_heap);
        EXPECT_EQ(check(didx(c.keys, 'H'), c.cols, c.several, &copy).serves, c.serves);
        copy.idx_free();
    }
}

TEST_F(DidxChecks, TheAnswersComeFromTheIndexDescription) {
    for (char kind : {'H', 'B'})
        for (bool two : {false, true}) {
            idxinfo_t copy(on_heap);
            qt_didx_t *d = two ? didx({0, 2}, kind) : didx({0}, kind);
            const answer_t a = check(d, {0}, true, &copy);
            ASSERT_TRUE(a.serves);
            EXPECT_EQ(a.desc, 0);
            EXPECT_EQ(a.uniq, two ? 0 : 1) << "more than one key column is never unique";
            EXPECT_EQ(copy.type[0], two ? 'D' : 'U');
            EXPECT_EQ(a.noorder, kind == 'H' ? 1 : 0);
            EXPECT_EQ(a.dtype, 6);
            EXPECT_EQ(a.width, 4);
            copy.idx_free();
        }
}

TEST_F(DidxChecks, AnIndexScanNodeIsNoCandidateAndReportsItsScan) {
    qt_didx_t *d = didx({0}, 'H');
    idxinfo_t *none = reinterpret_cast<idxinfo_t *>(0x1);
    EXPECT_FALSE(d->chk_idxscan(&qe, none));
    EXPECT_EQ(none, reinterpret_cast<idxinfo_t *>(0x1)); // untouched
    idxinfo_t copy(on_heap);
    ASSERT_TRUE(check(d, {0}, true, &copy).serves);
    qtree_t *node = nullptr;
    d->setmcidx(&qe, positions({0}), -1, &copy, 1, node);
    EXPECT_EQ(node, d);
    idxinfo_t *scan = nullptr;
    EXPECT_TRUE(d->chk_idxscan(&qe, scan));
    EXPECT_EQ(scan, d->idx);
    idxinfo_t again(on_heap);
    EXPECT_FALSE(check(d, {0}, false, &again).serves);
    EXPECT_FALSE(check(d, {0}, true, &again).serves);
    copy.idx_free();
    again.idx_free();
}

// Without a key predicate the scan reads the whole index; with one its comparison gives the
// search kind. A node that was no index scan is its own replacement.
TEST_F(DidxChecks, TheSearchKindOfTheKeyPredicate) {
    struct {
        int op;
        int keyop, scanpos, wholeidx;
    } cases[] = {
        {-1, -1, 6, 1}, {0, 0, 0, 0}, {1, 1, 5, 0}, {2, 2, 4, 0}, {3, 3, 1, 0}, {4, 4, 3, 0}, {5, 5, 2, 0},
    };
    for (bool several : {false, true})
        for (auto &c : cases) {
            qt_didx_t *d = didx({0}, 'B');
            const int pred = c.op < 0 ? -1 : keypred(c.op);
            qtree_t *node = nullptr;
            idxinfo_t copy(on_heap);
            if (several) {
                ASSERT_TRUE(check(d, {0}, true, &copy).serves);
                d->setmcidx(&qe, positions({0}), pred, &copy, 1, node);
            } else {
                d->setidx(&qe, positions({0}), pred, node);
            }
            EXPECT_EQ(node, d);
            ASSERT_TRUE(d->iscan && d->idx) << c.op;
            EXPECT_EQ(d->idx->keyop, c.keyop) << c.op;
            EXPECT_EQ(d->idx->scanpos, c.scanpos) << c.op;
            EXPECT_EQ(d->idx->wholeidx, c.wholeidx) << c.op;
            if (pred >= 0) { // the key column became the predicate's left operand
                etree_t *l = qe.expr(pred)->le();
                ASSERT_NE(l, nullptr);
                EXPECT_EQ(l->get_fld()->colid.value(), 0);
            }
            copy.idx_free();
        }
}

// Two bound key columns: the second key column's reference follows the first in the chain.
TEST_F(DidxChecks, SeveralKeyColumnsBoundByOnePredicate) {
    qt_didx_t *d = didx({0, 2}, 'B');
    idxinfo_t copy(on_heap);
    ASSERT_TRUE(check(d, {0, 2}, true, &copy).serves);
    const int pred = keypred(0);
    qtree_t *node = nullptr;
    d->setmcidx(&qe, positions({0, 2}), pred, &copy, 2, node);
    etree_t *l = qe.expr(pred)->le();
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->next, nullptr);
    EXPECT_EQ(l->get_fld()->colid.value(), 0);
    EXPECT_EQ(l->next->get_fld()->colid.value(), 1);
    copy.idx_free();
}

// A node that already scans with key predicates hands them back: over the node they read its
// output columns, every comparison of an AND chain of three, from the top.
TEST_F(DidxChecks, FormerKeyPredicatesComeBackAsARestriction) {
    qt_didx_t *d = didx({0, 1, 2}, 'B');
    idxinfo_t copy(on_heap);
    ASSERT_TRUE(check(d, {0}, true, &copy).serves);
    qtree_t *node = nullptr;
    d->setmcidx(&qe, positions({0}), keypred(0), &copy, 1, node);
    ASSERT_EQ(node, d);
    // Three former key predicates on the table's fields 2, 1 and 0 (output positions 2, 1, 0).
    for (int colid : {1, 2}) {
        auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
        p->op = 0;
        p->colid = static_cast<std::int16_t>(colid);
        p->pred = rel(0, field(d->ttblno, colid), num(colid));
        add_expr(p->pred);
        d->idx->preds->add(p);
    }
    etree_t *a = d->idx->preds->at(0)->pred, *b = d->idx->preds->at(1)->pred, *c = d->idx->preds->at(2)->pred;
    idxinfo_t next(on_heap);
    idxinfo_copy(&next, d->didx);
    d->setmcidx(&qe, positions({0}), keypred(2), &next, 1, node);
    ASSERT_NE(node, d);
    ASSERT_EQ(node->nodetype(), 3);
    EXPECT_EQ(node->lq(), d);
    EXPECT_EQ(d->parent, node);
    etree_t *residual = qe.expr(static_cast<qt_restrict_t *>(node)->predno);
    ASSERT_NE(residual, nullptr);
    std::vector<int> refs;
    for (etree_t *x : {a, b, c}) {
        ASSERT_EQ(x->le()->psr_nodetype(), 8);
        refs.push_back(x->le()->get_penum());
    }
    EXPECT_EQ(refs, (std::vector<int>{0, 1, 2}));
    EXPECT_LT(c->le()->id, b->le()->id);
    EXPECT_LT(b->le()->id, a->le()->id);
    copy.idx_free();
    next.idx_free();
}

// set_idxscan rewrites the given key records through the node's column references; with no
// former key records the node stands in its own place.
TEST_F(DidxChecks, IndexScanWithGivenKeyRecords) {
    qt_didx_t *d = didx({0}, 'B');
    idxinfo_t x(on_heap);
    idxinfo_copy(&x, d->didx);
    x.preds = new (on_heap) sql_predlist(0);
    x.preds->set_ownership(PL_OWN_HEAP);
    auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
    p->op = 2;
    p->colid = 0;
    p->pred = rel(2, pexpr(0), num(5));
    x.preds->add(p);
    qtree_t *node = nullptr;
    sql_predlist *former = nullptr;
    EXPECT_EQ(d->set_idxscan(&qe, nullptr, &x, node, former), ST_OK);
    EXPECT_EQ(node, d);
    ASSERT_TRUE(p->pred->le()->is_col_ref());
    EXPECT_EQ(p->pred->le()->get_fld()->colid.value(), 0);
    EXPECT_EQ(p->pred->le()->get_fld()->tblno, d->ttblno);
    x.idx_free();
}

TEST_F(DidxChecks, NeitherOrderedNorDistinctNorASourceOfRestrictions) {
    qt_didx_t *d = didx({0}, 'B');
    ptr_list_t *cols = numlist_new(), *dirs = numlist_new();
    d->get_sortlist(&qe, cols, dirs, nullptr, nullptr);
    EXPECT_EQ(cols->count(), 0);
    EXPECT_FALSE(d->isdistinct(&qe, positions({0})));
    EXPECT_FALSE(d->ismcdistinct(&qe, positions({0})));
    EXPECT_EQ(d->get_ttblno(), -1);
    EXPECT_EQ(d->nodetype(), 2);
    EXPECT_EQ(d->is_singletpl(), d->lq()->is_singletpl());
}
