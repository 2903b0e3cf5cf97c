// Query-tree nodes: table-number walk, output counts, sizes, kinds, projection set-up and what
// each destructor releases.
#include "tree_build.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>
#include <ostream>

namespace {

// Tests of single query nodes, using the heap_test fixture unchanged. The destruction tests
// compare its heap statistics, or the number of live probe values, before and after a delete; most
// other nodes are simply left to the test heap. Nodes of the two set operations qt_inter_t and
// qt_minus_t come from the global allocator and need an explicit delete.
class Qtree : public heap_test {};

constexpr std::int32_t one = 1; // the share every query node adds for itself

TEST_F(Qtree, GetTblnosWalksLeftThenRight) {
    stmt_ctx c;
    // The table numbers run against the tree order, 2 on the left and 0 on the right, so a walk
    // that sorted them or went right first would fail.
    qtree_t *root = join(c, tbl(c, 2), restrict_(c, tbl(c, 0), 0));
    std::int16_t nos[8] = {};
    int count = 0;
    status_t st = -1;
    root->get_tblnos(st, nos, count);
    EXPECT_EQ(st, ST_OK);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(nos[0], 2);
    EXPECT_EQ(nos[1], 0);
}

TEST_F(Qtree, GetTblnosCountsDynamicIndexAndAppendsAtCount) {
    stmt_ctx c;
    auto *didx = new qt_didx_t(tree_kids_t{nullptr, nullptr, 9}, qt_base_t{}, 4, nullptr, nullptr, nullptr);
    qtree_t *root = join(c, tbl(c, 1), didx);
    // The walk appends from nos[count] onwards: the 7 at index 0 must survive, then come table 1
    // and the dynamic index's own table 4.
    std::int16_t nos[8] = {7};
    int count = 1; // one entry already there
    status_t st = -1;
    root->get_tblnos(st, nos, count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(nos[0], 7);
    EXPECT_EQ(nos[1], 1);
    EXPECT_EQ(nos[2], 4);
}

TEST_F(Qtree, GetNexprs) {
    stmt_ctx c;
    int x = c.add_expr(cnst(c, 1));
    // The same expression is listed three times, so the count is of list entries and not of
    // distinct expressions. The join adds its children, 3 + 2 = 5.
    auto *left = project(c, tbl(c, 0), c.elems({x, x, x}));
    auto *right = project(c, tbl(c, 1), c.elems({x, x}));
    qt_join_t *j = join(c, left, right);
    EXPECT_EQ(j->get_nexprs(&c.qe), 5);
    EXPECT_EQ(restrict_(c, right, 0)->get_nexprs(&c.qe), 2);
    EXPECT_EQ(restrict_(c, nullptr, 0)->get_nexprs(&c.qe), 0);
    EXPECT_EQ(tbl(c, 0)->get_nexprs(&c.qe), 0);
    qt_sort_attr_t sa;
    // The sort has a list of its own with one entry, and that decides the count even though its
    // child projects three.
    auto *sort = new qt_sort_t(tree_kids_t{left, nullptr, 30}, qt_base_t{nullptr, c.elems({x}), nullptr}, sa);
    EXPECT_EQ(sort->get_nexprs(&c.qe), 1);
}

TEST_F(Qtree, SizeCountsOnePerQueryNodeBeyondObjectSizes) {
    stmt_ctx c;
    int x = c.add_expr(cnst(c, 1));
    qt_project_t *p = project(c, restrict_(c, tbl(c, 0), x), c.elems({x}, "abc"));
    // The total starts at 5 to show that sz adds to it and does not reset it. Expression x is used
    // by both the restriction and the projection but adds nothing itself.
    std::int32_t total = 5; // sz adds to what the caller has
    p->sz(total);
    std::int32_t objects = sizeof(qt_project_t) + sizeof(qt_restrict_t) + sizeof(qt_tbl_t);
    std::int32_t elements = sizeof(pe_item_t) + 4; // "abc" and its terminator
    EXPECT_EQ(total, 5 + objects + elements + 3 * one);
}

TEST_F(Qtree, SizeOfEveryNodeKindAlone) {
    stmt_ctx c;
    // The expected sizes cover the node and its list elements but not the list objects. The
    // dynamic index, for example, has one entry in its own list and two in the second, which gives
    // three pe_item_t plus one key element.
    qt_sort_attr_t sa;
    sa.sortlist = new (on_heap) sql_selist(0);
    sa.sortlist->add(static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t))));
    auto *keys = new (on_heap) sql_keylist(0);
    keys->add(static_cast<ke_item_t *>(hm_alloc(sizeof(ke_item_t))));
    using sz_t = std::int32_t;
    struct {
        qtree_t *node;
        sz_t size;
    } cases[] = {
        {tbl(c, 0), sizeof(qt_tbl_t)},
        {new qt_remtbl_t(tree_kids_t{}, qt_base_t{}, qt_remote_t{"select 1", "r", nullptr}), sizeof(qt_remtbl_t)},
        {new qt_didx_t(tree_kids_t{}, qt_base_t{nullptr, c.elems({0}), nullptr}, 3, keys, c.elems({0, 1}), nullptr),
         sizeof(qt_didx_t) + 3 * sizeof(pe_item_t) + sizeof(ke_item_t)},
        {restrict_(c, nullptr, 0), sizeof(qt_restrict_t)},
        {project(c, nullptr, c.elems({0, 1})), sizeof(qt_project_t) + 2 * sizeof(pe_item_t)},
        {join(c, nullptr, nullptr), sizeof(qt_join_t)},
        {new qt_union_t(tree_kids_t{}, qt_base_t{}, 0, 1), sizeof(qt_union_t)},
        {new qt_sort_t(tree_kids_t{}, qt_base_t{}, sa), sizeof(qt_sort_t) + sizeof(se_item_t)},
    };
    for (auto &k : cases) {
        sz_t total = 0;
        k.node->sz(total);
        EXPECT_EQ(total, k.size + one) << k.node->nodetype();
    }
    // These two stay out of the table above because they have to be deleted by hand.
    auto *i = new qt_inter_t(tree_kids_t{}, qt_base_t{}, 0);
    auto *m = new qt_minus_t(tree_kids_t{}, qt_base_t{}, 0);
    sz_t ti = 0, tm = 0;
    i->sz(ti);
    m->sz(tm);
    EXPECT_EQ(ti, static_cast<sz_t>(sizeof(qt_inter_t)) + one);
    EXPECT_EQ(tm, static_cast<sz_t>(sizeof(qt_minus_t)) + one);
    delete i;
    delete m;
}

TEST_F(Qtree, GetTblnosThroughEveryInnerKind) {
    stmt_ctx c;
    qt_sort_attr_t sa;
    qt_tbl_t *t3 = tbl(c, 3);
    qt_project_t *p = project(c, t3, nullptr);
    auto *s = new qt_sort_t(tree_kids_t{p, nullptr, 20}, qt_base_t{}, sa);
    qt_restrict_t *r = restrict_(c, tbl(c, 1), 0);
    auto *d = new qt_didx_t(tree_kids_t{}, qt_base_t{}, 4, nullptr, nullptr, nullptr);
    auto *i = new qt_inter_t(tree_kids_t{r, d, 21}, qt_base_t{}, 0);
    // Left to right this tree reads: sort over projection over table 3, then restriction over
    // table 1, then the dynamic index on table 4. The inner nodes only pass the walk on.
    auto *u = new qt_union_t(tree_kids_t{s, i, 22}, qt_base_t{}, 0, 1);
    std::int16_t nos[8];
    int count = 0;
    status_t st = -1;
    u->get_tblnos(st, nos, count);
    EXPECT_EQ(st, ST_OK);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(nos[0], 3);
    EXPECT_EQ(nos[1], 1);
    EXPECT_EQ(nos[2], 4);
    // i is the one node here from the global allocator. Deleting it also releases r and d, and u
    // still points to i, so the tree must not be walked after this.
    delete i;
}

TEST_F(Qtree, SizeOfBaseNodeIsOneAndBaseTreeAddsNothing) {
    stmt_ctx c;
    // The base node sits on the stack and adds just its share of one, without an object size. The
    // table below it adds its own size and another one.
    qtree_t base(tree_kids_t{tbl(c, 0), nullptr, 1}, qt_base_t{});
    std::int32_t total = 0;
    base.sz(total);
    EXPECT_EQ(total, one + static_cast<std::int32_t>(sizeof(qt_tbl_t)) + one);
    base.left = nullptr; // the child belongs to the heap

    trace_log log;
    sql_tree_t *t = tbl(c, 0);
    std::int32_t none = 0;
    // The qualified name bypasses virtual dispatch, so the base version runs on a table node: it
    // adds nothing and leaves a trace entry.
    t->sql_tree_t::sz(none);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(log.has("sql_tree_t::get_size"));
}

TEST_F(Qtree, SizeTracePrintsNestedLinesFirst) {
    stmt_ctx c;
    qt_tbl_t *t = tbl(c, 0);
    std::string out;
    {
        // The text is copied out before the capture and the switch end with this block, so the
        // comparison below runs with normal output.
        trace_switch sw("NY");
        capture_out cap;
        std::int32_t total = 0;
        t->sz(total);
        out = cap.text();
    }
    // Each line shows the running total, then in brackets what that level added. The base part
    // prints first with 1 (1), and the table's line follows with 1 plus its size, because the
    // nested call finishes before the outer line is written.
    std::string expect = "|   qtree_t::sz 1 (1)\nqt_tbl_t::sz " + std::to_string(1 + sizeof(qt_tbl_t)) + " (" +
                         std::to_string(sizeof(qt_tbl_t)) + ")\n";
    EXPECT_EQ(out, expect);
}

TEST_F(Qtree, SizeTraceIsOffInsideInternalStatements) {
    stmt_ctx c;
    qt_tbl_t *t = tbl(c, 0);
    trace_switch sw("NY");
    capture_out cap;
    ssm_internal_depth = 1;
    std::int32_t total = 0;
    t->sz(total);
    // The depth is a global, so it goes back to 0 before the check; left at 1, it would keep the
    // size trace off in later tests.
    ssm_internal_depth = 0;
    EXPECT_EQ(cap.text(), "");
}

TEST_F(Qtree, NodeTypes) {
    stmt_ctx c;
    qt_project_attr_t pa;
    qt_sort_attr_t sa;
    // The position of each entry equals its expected kind, and the loop that deletes entries 6 and
    // 8 depends on that order.
    struct {
        qtree_t *node;
        int kind;
    } cases[] = {
        {tbl(c, 0), 0},
        {new qt_remtbl_t(tree_kids_t{}, qt_base_t{}, qt_remote_t{}), 1},
        {new qt_didx_t(tree_kids_t{}, qt_base_t{}, 3, nullptr, nullptr, nullptr), 2},
        {restrict_(c, nullptr, 0), 3},
        {project(c, nullptr, nullptr, pa), 4},
        {join(c, nullptr, nullptr), 5},
        {new qt_inter_t(tree_kids_t{}, qt_base_t{}, 0), 6},
        {new qt_union_t(tree_kids_t{}, qt_base_t{}, 0, 1), 7},
        {new qt_minus_t(tree_kids_t{}, qt_base_t{}, 0), 8},
        {new qt_sort_t(tree_kids_t{}, qt_base_t{}, sa), 9},
    };
    for (auto &k : cases) {
        EXPECT_EQ(k.node->nodetype(), k.kind);
        EXPECT_EQ(k.node->get_exprtype(), 2);
    }
    for (int i : {6, 8})
        delete cases[i].node; // the two set operations come from the global allocator

    trace_log log;
    qtree_t base(tree_kids_t{}, qt_base_t{});
    // A plain qtree_t has no kind of its own: it answers -1 and logs the call.
    EXPECT_EQ(base.nodetype(), -1);
    EXPECT_TRUE(log.has("qtree::nodetype"));
}

TEST_F(Qtree, ConstructorsLinkChildrenToTheirParent) {
    stmt_ctx c;
    qt_tbl_t *l = tbl(c, 0), *r = tbl(c, 1);
    qt_join_t *j = join(c, l, r);
    EXPECT_EQ(l->parent, j);
    EXPECT_EQ(r->parent, j);
    EXPECT_EQ(j->parent, nullptr);
    EXPECT_EQ(j->method, 0);
    // One sum stands for four separate checks that the sort flags start at zero.
    EXPECT_EQ(j->lhs_sorted + j->rhs_sorted + j->lhs_desc + j->rhs_desc, 0);
    // The first and the thirtieth key slots are probed as samples of the array's initial -1.
    EXPECT_EQ(l->keype[0], -1);
    EXPECT_EQ(l->keype[29], -1);
    EXPECT_EQ(l->nslots, -1);
    EXPECT_EQ(l->opened, -1);
    EXPECT_EQ(j->set_lchild(nullptr), nullptr);
    EXPECT_EQ(j->left, nullptr);
}

TEST_F(Qtree, ProjectWithNegativeTempTableHasNoIntoTemp) {
    stmt_ctx c;
    qt_project_attr_t a;
    a.intotemp = 1;
    a.intokind = 1;
    // A negative table number overrides both requests above: intotemp and intokind end up 0.
    // distinct is not affected and is copied into distinct2.
    a.ttblno = -1;
    a.distinct = 1;
    qt_project_t *p = project(c, nullptr, nullptr, a);
    EXPECT_EQ(p->attr.intotemp, 0);
    EXPECT_EQ(p->attr.intokind, 0);
    EXPECT_EQ(p->attr.distinct2, 1);
}

TEST_F(Qtree, SetProjectReinitialises) {
    stmt_ctx c;
    qt_project_attr_t a;
    // These fields are made non-zero on purpose, so the zeros checked later must come from
    // set_project and not from construction.
    a.b1 = a.b2 = a.b3 = 1;
    a.nvals = 4;
    a.grp_flag = 1;
    qt_project_t *p = project(c, nullptr, nullptr, a);
    p->flag = static_cast<std::uint8_t *>(hm_alloc(1));
    qt_tbl_t *child = tbl(c, 0);
    sql_pelist *list = c.elems({0});
    sql_pelist *grp = c.elems({1});
    // Takes one node number just before the call. Finding id + 1 on the node afterwards proves
    // that set_project draws a fresh number instead of keeping the old one.
    std::int16_t id = psr_take_nodeid();

    // Table number -3 is stored as given, but being negative it switches intotemp off and also
    // cancels the final 1, which asks for intokind.
    p->set_project(child, 1, list, -3, 1, grp, 1, 1, 1);
    EXPECT_EQ(p->left, child);
    EXPECT_EQ(child->parent, p);
    EXPECT_EQ(p->pelist, list);
    EXPECT_EQ(p->attr.grplist, grp);
    EXPECT_EQ(p->attr.distinct, 1);
    EXPECT_EQ(p->attr.distinct2, 1);
    EXPECT_EQ(p->attr.intotemp, 0);
    EXPECT_EQ(p->attr.intokind, 0);
    EXPECT_EQ(p->attr.ttblno, -3);
    EXPECT_EQ(p->attr.aggr, 1);
    EXPECT_EQ(p->attr.errmulti, 1);
    EXPECT_EQ(p->attr.errdups, 1);
    EXPECT_EQ(p->flag, nullptr);
    EXPECT_EQ(p->attr.b1 + p->attr.b2 + p->attr.b3 + p->attr.grp_flag, 0);
    EXPECT_EQ(p->attr.nvals, 0);
    EXPECT_EQ(p->id, id + 1);

    // With table number 2 the same final 1 takes effect. distinct returns to 0, so a reused
    // projection can have distinct and distinct2 disagreeing.
    p->set_project(child, 0, list, 2, 0, nullptr, 0, 0, 1);
    EXPECT_EQ(p->attr.intotemp, 1);
    EXPECT_EQ(p->attr.intokind, 1);
    EXPECT_EQ(p->attr.distinct, 0);
    EXPECT_EQ(p->attr.distinct2, 1); // the mirror is only ever set
}

TEST_F(Qtree, ClrTtblKeepsNumberAndKind) {
    stmt_ctx c;
    qt_project_attr_t a;
    a.intotemp = 1;
    a.intokind = 1;
    a.ttblno = 6;
    qt_project_t *p = project(c, nullptr, nullptr, a);
    // Only the intotemp mark is cleared; the table number and kind can still be read afterwards.
    p->clr_ttbl();
    EXPECT_EQ(p->attr.intotemp, 0);
    EXPECT_EQ(p->attr.intokind, 1);
    EXPECT_EQ(p->attr.ttblno, 6);
    tbl(c, 0)->clr_ttbl(); // other nodes do nothing
}

TEST_F(Qtree, GetTlistCollectsProducedTables) {
    stmt_ctx c;
    c.add_table("u", "a", "");
    c.add_table("u", "b", "")->skip = 1;
    c.add_table("u", "c", "")->temp = 1;
    c.add_table("u", "d", "");
    qt_project_attr_t a;
    a.intotemp = 1;
    a.ttblno = 5;
    // The projection writes table 5 and the scans read tables 0 to 3. Table 1 is marked skip and
    // table 2 temp, so the list becomes 5, 0, 3, with the parent ahead of its children.
    qtree_t *root = project(c, join(c, join(c, tbl(c, 0), tbl(c, 1)), join(c, tbl(c, 2), tbl(c, 3))), nullptr, a);
    ptr_list_t *list = nullptr;
    status_t st = -1;
    root->get_tlist(st, &c.qe, root, list, 1);
    EXPECT_EQ(st, ST_OK);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(numlist_at(list, 0), 5);
    EXPECT_EQ(numlist_at(list, 1), 0);
    EXPECT_EQ(numlist_at(list, 2), 3);

    // With a last argument of 0 nothing is collected and the list pointer stays null, so a caller
    // must be ready for a null list.
    ptr_list_t *none = nullptr;
    root->get_tlist(st, &c.qe, root, none, 0);
    EXPECT_EQ(none, nullptr);
}

TEST_F(Qtree, GetBlkptr) {
    stmt_ctx c;
    // Only the address matters here. It is compared and not read through, so any distinct pointer
    // would do as the block.
    auto *blk = reinterpret_cast<psr_blk *>(&c);
    auto *p = new qt_project_t(tree_kids_t{}, qt_base_t{nullptr, nullptr, blk}, qt_project_attr_t{});
    EXPECT_EQ(p->psr_get_blkptr(), blk);
    trace_log log;
    EXPECT_EQ(tbl(c, 0)->psr_get_blkptr(), nullptr);
    EXPECT_TRUE(log.has("qtree::psr_get_blkptr"));
}

TEST_F(Qtree, StorageHandleWalkStopsAtFirstFailure) {
    // A table node that counts its calls and fails on initialisation with -7, a value that can be
    // recognised when it comes back through the parent.
    struct failing_t : qt_tbl_t {
        using qt_tbl_t::qt_tbl_t;
        status_t xec_init_rsshdls(qexpinfo_t *) override {
            ++calls;
            return -7;
        }
        status_t xec_clear_rsshdls(qexpinfo_t *) override {
            ++calls;
            return ST_OK;
        }
        int calls = 0;
    };
    stmt_ctx c;
    auto *l = new failing_t(tree_kids_t{}, qt_base_t{}, 0);
    auto *r = new failing_t(tree_kids_t{}, qt_base_t{}, 1);
    auto *j = new qtree_t(tree_kids_t{l, r, 3}, qt_base_t{});
    EXPECT_EQ(j->xec_init_rsshdls(&c.qe), -7);
    EXPECT_EQ(l->calls, 1);
    // The left child's failure ends the walk, so the right child must not have been touched.
    // Clearing succeeds on the left and therefore reaches the right, raising its count to 1.
    EXPECT_EQ(r->calls, 0);
    EXPECT_EQ(j->xec_clear_rsshdls(&c.qe), ST_OK);
    EXPECT_EQ(r->calls, 1);
    auto *empty = new qtree_t(tree_kids_t{}, qt_base_t{});
    // Without children there is nothing to fail, and the walk reports ST_OK.
    EXPECT_EQ(empty->xec_init_rsshdls(&c.qe), ST_OK);
}

TEST_F(Qtree, ColumnLookupsOfJoinAndProjection) {
    stmt_ctx c;
    int a = c.add_expr(cnst(c, 10));
    int b = c.add_expr(cnst(c, 20));
    qt_project_t *l = project(c, nullptr, c.elems({a}));
    qt_project_t *r = project(c, nullptr, c.elems({a, b}));
    qt_join_t *j = join(c, l, r);
    qtree_t *owner = nullptr;
    // Join columns are numbered from zero across both children, left first. The left list has one
    // entry, so index 2 becomes index 1 on the right, which is b, and owner names the child that
    // supplied it. In the same way index 1 below is the right child's a, with value 10.
    EXPECT_EQ(j->get_expr(&c.qe, 2, owner), c.qe.expr(b));
    EXPECT_EQ(owner, r);
    auto *v = static_cast<probe_int_t *>(j->get_peval(&c.qe, 1));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->v_, 10);
    EXPECT_EQ(r->get_peval(&c.qe, 2), nullptr); // one past the list
}

// ----- destruction

TEST_F(Qtree, JoinReleasesItsListsButNotItsChildrensLists) {
    stmt_ctx c;
    // Kept in a variable so that the list can still be read after the join and the child that used
    // it are gone.
    sql_pelist *left_list = c.elems({0, 1});
    qt_project_t *left = project(c, nullptr, left_list);
    qt_join_rec_t rec;
    rec.jpreds = c.elems({2});
    rec.saved_vals = new (on_heap) sql_vallist(2, 2);
    rec.saved_vals->add(probe_int_t::make(1));
    rec.saved_vals->add(probe_int_t::make(2));
    rec.cur_vals = new (on_heap) sql_vallist(2, 2);
    qt_join_t *j = join(c, left, tbl(c, 0), rec);
    // live_ is the fixture's starting count, so this confirms that exactly the two saved values
    // exist before the release is measured.
    ASSERT_EQ(probe_int_t::live, live_ + 2);

    hm_stat_t before = stat();
    delete j;
    hm_stat_t after = stat();
    EXPECT_EQ(probe_int_t::live, live_); // the saved values went with the join
    // jpreds, cur_vals, the two values and saved_vals, the two children, the join itself
    EXPECT_EQ(after.frees - before.frees, 8u);
    // A parent releases its children's memory but not what they point to, which is why the left
    // projection's list can still be read here.
    EXPECT_EQ(left_list->count(), 2); // the child's list is intact
}

TEST_F(Qtree, IndexScanReleasesItsIndexDescription) {
    stmt_ctx c;
    qt_tbl_t *t = tbl(c, 0);
    // The node releases its index description only when iscan is set; the test with iscan left
    // alone shows the opposite case.
    t->iscan = 1;
    t->combo = hm_alloc(16);
    t->idx = new (on_heap) idxinfo_t(on_heap);
    t->idx->keyvals = new (on_heap) fldl_val_t(2, 0, 2);
    // A last argument of 0 hands over the value itself, while 1 makes the list store its own copy.
    // After the two calls below, the originals 4 and 5 still belong to the test.
    t->idx->keyvals->fv_add_val(0, probe_int_t::make(3), 0);
    t->idx->covvals = new (on_heap) fldl_val_t(2, 0, 2);
    t->idx->covvals->fv_add_val(1, probe_int_t::make(4), 1); // a list owning a copy
    t->idx->covvals->fv_add_val(2, probe_int_t::make(5), 1);
    t->idx->keyblock = hm_alloc(8); // no predicate list: the key block goes
    // Five probe values from this test are alive at this point: 3, 4 and 5, plus the copies of 4
    // and 5. Three go with the node, and the originals 4 and 5 remain.
    int live = probe_int_t::live;
    delete t;
    EXPECT_EQ(probe_int_t::live, live - 3); // the key value and the two owned copies
}

TEST_F(Qtree, IndexScanWithPredicateListReleasesTheList) {
    stmt_ctx c;
    qt_tbl_t *t = tbl(c, 0);
    t->iscan = 1;
    t->idx = new (on_heap) idxinfo_t(on_heap);
    t->idx->preds = new (on_heap) sql_predlist(1);
    // This ownership mode makes the list release its elements as well, so the element must come
    // from the same heap, as it does below.
    t->idx->preds->set_ownership(PL_OWN_HEAP);
    auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
    t->idx->preds->add(p);
    delete t; // the sanitizer sees a wrong release of the list or its element
}

TEST_F(Qtree, TableScanWithoutIndexOwnsNothing) {
    stmt_ctx c;
    qt_tbl_t *t = tbl(c, 0);
    t->idx = new (on_heap) idxinfo_t(on_heap); // no index scan: not released by the node
    idxinfo_t *keep = t->idx;
    delete t;
    // Reading a field after the delete shows that the index description outlived the node.
    EXPECT_EQ(keep->single, 2);
}

TEST_F(Qtree, ProjectionReleasesValueVectorsAndGroupingArray) {
    stmt_ctx c;
    qt_project_attr_t a;
    // The value vectors in this test take the probe values over directly, so no copies are
    // involved until the field lists further down.
    auto *aggr = new (on_heap) sql_vallist(1, 2);
    aggr->add(probe_int_t::make(1));
    auto *v1 = new (on_heap) sql_vallist(2, 2);
    auto *v2 = new (on_heap) sql_vallist(2, 2);
    for (int i = 0; i < 2; ++i) {
        v1->add(probe_int_t::make(i));
        v2->add(probe_int_t::make(i));
    }
    a.aggr_vals = aggr;
    a.vals1 = v1;
    a.vals2 = v2;
    a.nvals = 2;
    a.fvl = new (on_heap) fldl_val_t(2, 0, 2);
    probe_int_t *shared = probe_int_t::make(7);
    a.fvl->fv_add_val(0, shared, 1); // owns a copy; the original is not the node's
    a.fl = new (on_heap) fld_list_t(2, 2);
    a.grplist = c.elems({0});
    a.nodelist = new (on_heap) ptr_list_t(0);
    a.grp_flag = 1;
    a.grp_array = static_cast<qt_grp_t *>(hm_alloc(3 * sizeof(qt_grp_t)));
    // Each group entry gets a field list that copies its value; the two originals made inside the
    // loop stay outside the node's ownership.
    for (int i = 0; i < 2; ++i) {
        a.grp_array[i].fvl = new (on_heap) fldl_val_t(1, 0, 2);
        a.grp_array[i].fvl->fv_add_val(0, probe_int_t::make(9), 1);
    }
    qt_project_t *p = project(c, nullptr, c.elems({0}), a);
    // Counted after all setup, so the originals are included and the expected drop of eight covers
    // just what the node owns.
    int live = probe_int_t::live;
    delete p;
    EXPECT_EQ(probe_int_t::live, live - 8); // 1 + 2 + 2 values, 1 + 2 owned copies
    // The original is still readable after the delete: the node released its copy and not the
    // value passed in.
    EXPECT_EQ(shared->v_, 7);
}

TEST_F(Qtree, SortReleasesSortElements) {
    stmt_ctx c;
    qt_sort_attr_t a;
    a.sortlist = new (on_heap) sql_selist(0);
    for (int i = 0; i < 3; ++i)
        a.sortlist->add(static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t))));
    a.fvlist = new (on_heap) fldl_val_t(2, 0, 2);
    a.fldlist = new (on_heap) fld_list_t(2, 2);
    a.tidtbls = hm_alloc(8);
    auto *s = new qt_sort_t(tree_kids_t{}, qt_base_t{}, a);
    hm_stat_t before = stat();
    // The ten releases add up as 3 elements + 1 list + 2 field lists + 2 arrays + 1 block + 1
    // node. A field added to the sort that owns memory would change this sum.
    delete s;
    // three elements, the list, the two field lists and their arrays, the block, the node
    EXPECT_EQ(stat().frees - before.frees, 10u);
}

TEST_F(Qtree, RemoteTableCopiesItsRecord) {
    dblink_t link;
    dblink_init(&link);
    std::strcpy(link.linkname, "far");
    const char *text = "select a from t";
    char name[40];
    std::memset(name, 'n', sizeof name);
    // All 40 bytes were filled with 'n', so the terminator makes a 39-character name. The node
    // keeps the first 35 characters, which shows that longer names are cut and still terminated.
    name[39] = '\0';
    auto *r = new qt_remtbl_t(tree_kids_t{}, qt_base_t{}, qt_remote_t{text, name, &link});
    ASSERT_NE(r->text, nullptr);
    // The pointer must differ while the text is equal, which proves that the node holds a copy and
    // does not depend on the caller's string.
    EXPECT_NE(r->text, text);
    EXPECT_STREQ(r->text, text);
    EXPECT_EQ(std::strlen(r->rname), 35u);
    ASSERT_NE(r->link, nullptr);
    EXPECT_STREQ(r->link->linkname, "far");
    delete r;
}

TEST_F(Qtree, SetOperationNodesLiveOnTheGlobalAllocator) {
    stmt_ctx c;
    auto *inter = new qt_inter_t(tree_kids_t{tbl(c, 0), tbl(c, 1), 3}, qt_base_t{}, 1);
    auto *minus = new qt_minus_t(tree_kids_t{tbl(c, 2), nullptr, 4}, qt_base_t{}, 0);
    auto *u = new qt_union_t(tree_kids_t{inter, minus, 5}, qt_base_t{}, 0, 1);
    hm_stat_t before = stat();
    // One heap release also means that the three tables under the intersection and the minus stay
    // allocated: a delete reaches the direct children's memory and goes no deeper.
    delete u;                                   // releases the children's memory each to its own allocator
    EXPECT_EQ(stat().frees - before.frees, 1u); // only the union itself came from the heap
}

TEST_F(Qtree, IntersectionOwnsItsChildrensMemoryOnly) {
    stmt_ctx c;
    qt_tbl_t *l = tbl(c, 0);
    auto *inter = new qt_inter_t(tree_kids_t{l, nullptr, 3}, qt_base_t{}, 1);
    hm_stat_t before = stat();
    delete inter;
    // The intersection's own memory is not in these statistics because it belongs to the global
    // allocator, so the single release counted is the table.
    EXPECT_EQ(stat().frees - before.frees, 1u); // the child
}

} // namespace
