// Index descriptions and the statement lists.
#include "tree_build.h"

#include "engine/runtime/values/fldl_val.h"

#include <cstring>

namespace {

// Checks who allocates and who releases in index descriptions, predicate lists and the other
// statement lists, and how the dictionary records are copied and freed. Blocks come either from
// the global allocator or from the engine heap, and only the latter shows up in stat(). A flag in
// the description or the list's ownership setting must match the origin of the blocks, so each
// test pairs the two deliberately.
class Lists : public heap_test {};

TEST_F(Lists, IndexDescriptionDefaults) {
    idxinfo_t g;
    EXPECT_EQ(g.heap, 0);
    EXPECT_EQ(g.idxid[0].value(), 0);
    EXPECT_EQ(g.idxid[1], rssid_t(-1));
    EXPECT_EQ(g.single, 2);
    EXPECT_EQ(g.nkeys, 0);
    EXPECT_EQ(g.preds, nullptr);
    EXPECT_STREQ(g.name, "");
    // The argument only sets the flag; this object itself lies on the stack. reset() restores the
    // defaults but keeps the flag, because the flag tells where the arrays come from.
    idxinfo_t h(on_heap);
    EXPECT_EQ(h.heap, 1);
    h.single = 0;
    h.scanpos = 6;
    h.reset();
    EXPECT_EQ(h.heap, 1);
    EXPECT_EQ(h.single, 2);
    EXPECT_EQ(h.scanpos, 0);
}

TEST_F(Lists, IdxAllocOnTheGlobalAllocatorAndIdxFree) {
    auto *idx = new idxinfo_t;
    // Starts from a value other than success, so that ST_OK has to come from the call.
    status_t st = -1;
    idx->idx_alloc(st, 3);
    EXPECT_EQ(st, ST_OK);
    ASSERT_NE(idx->keycols, nullptr);
    ASSERT_NE(idx->keypos, nullptr);
    ASSERT_NE(idx->keytype, nullptr);
    ASSERT_NE(idx->keywidth, nullptr);
    // Writes the last of the three entries, so arrays made too short would show under a memory
    // checker.
    idx->keycols[2] = 501;
    idx->keywidth[2] = 7;
    hm_stat_t before = stat();
    idx->idx_alloc(st, 5);                   // the old arrays are released first
    EXPECT_EQ(stat().allocs, before.allocs); // nothing came from the engine heap
    rss_hdl_t *rss = nullptr;
    // The index handle is made through a storage handle that is deleted straight away, so it has
    // to outlive its maker until idx_free() releases it and clears the pointer.
    ASSERT_EQ(rss_hdl_ctor(nullptr, 0, &rss), ST_OK);
    ASSERT_EQ(rss->idx_hdl_ctor(0, rssid_t(3), 0, 0, &idx->idxhdl), ST_OK); // a catalog index
    delete rss;
    ASSERT_NE(idx->idxhdl, nullptr);
    idx->idx_free();
    EXPECT_EQ(idx->keycols, nullptr);
    EXPECT_EQ(idx->keypos, nullptr);
    EXPECT_EQ(idx->keytype, nullptr);
    EXPECT_EQ(idx->keywidth, nullptr);
    EXPECT_EQ(idx->idxhdl, nullptr);
    delete idx; // back to the global allocator
}

TEST_F(Lists, IdxAllocOnTheEngineHeap) {
    auto *idx = new (on_heap) idxinfo_t(on_heap);
    status_t st;
    // Read after the description itself was allocated, so the difference of 4 is exactly its four
    // arrays.
    hm_stat_t before = stat();
    idx->idx_alloc(st, 2);
    EXPECT_EQ(stat().allocs - before.allocs, 4u);
    EXPECT_EQ(idx->idx_release(), ST_OK);
    EXPECT_NE(idx->keycols, nullptr); // the pointers keep their values
    EXPECT_EQ(stat().frees - before.frees, 4u);
    // After idx_release() the pointers are stale but not null. The delete adds only the
    // description's own block, 4 + 1 = 5, so the arrays are not released twice.
    delete idx;
    EXPECT_EQ(stat().frees - before.frees, 5u);
}

TEST_F(Lists, PredicateListReleasesElementsByOwnership) {
    auto *global = new sql_predlist(0);
    global->set_ownership(PL_OWN_NONE);
    for (int i = 0; i < 2; ++i)
        global->add(static_cast<pred_item_t *>(eng_new(sizeof(pred_item_t))));
    delete global; // elements and list through the global release; the leak checker sees a miss

    auto *heap = new (on_heap) sql_predlist(0);
    heap->set_ownership(PL_OWN_HEAP);
    heap->add(static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t))));
    hm_stat_t before = stat();
    delete heap;
    // One release for the element and one for the list object.
    EXPECT_EQ(stat().frees - before.frees, 2u);
}

TEST_F(Lists, IndexListClear) {
    sql_idxlist list;
    // The list links nodes that live on this stack frame, so it has to be emptied before they go
    // out of scope.
    pl_node_t nodes[2];
    for (auto &n : nodes) {
        auto *idx = new idxinfo_t;
        status_t st;
        idx->idx_alloc(st, 2);
        idx->preds = new sql_predlist(0);
        idx->preds->set_ownership(PL_OWN_NONE);
        idx->preds->add(static_cast<pred_item_t *>(eng_new(sizeof(pred_item_t))));
        list.append(&n, idx);
    }
    list.clear();
    EXPECT_EQ(list.count(), 0);
}

TEST_F(Lists, ValueListIsUnsortedOnTheHeap) {
    auto *v = new (on_heap) sql_vallist(3, 1);
    EXPECT_EQ(v->flags(), VL_ON_HEAP);
    int a = 0, b = 0;
    // b goes in before a and stays first: positions follow the order of adding.
    v->add(&b);
    v->add(&a);
    EXPECT_EQ(v->at(0), &b);
    EXPECT_EQ(v->at(1), &a);
    EXPECT_EQ(v->count(), 2);
    vl_delete(v);
}

TEST_F(Lists, FieldAndIdentifierListsOwnTheirElements) {
    auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    // The 3 is no element count: the list holds just the descriptor passed in.
    sql_fldlist flds(f, 3);
    EXPECT_EQ(flds.ownership(), PL_OWN_HEAP);
    EXPECT_EQ(flds.count(), 1);
    EXPECT_EQ(flds.at(0), f);
    sql_idlist ids(2);
    EXPECT_EQ(ids.ownership(), PL_OWN_HEAP);
    sql_pelist pes(3);
    EXPECT_EQ(pes.ownership(), PL_OWN_NONE);
}

TEST_F(Lists, NumberLists) {
    ptr_list_t *list = nullptr;
    // A null list is a valid argument and reads as empty; the first numlist_add() then creates the
    // list through the reference. A position past the end also gives -1, so a stored -1 could not
    // be told from a missing entry.
    EXPECT_EQ(numlist_at(list, 0), -1);
    for (std::int16_t n : {4, -2, 9})
        EXPECT_EQ(numlist_add(list, n), ST_OK);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(numlist_at(list, 1), -2);
    EXPECT_EQ(numlist_at(list, 3), -1);
}

TEST_F(Lists, DictionaryRecords) {
    tblinfo_t t;
    tblinfo_init(&t);
    EXPECT_EQ(t.rt_tblid, -1);
    EXPECT_EQ(t.tplhdl, nullptr);
    std::strcpy(t.owner, "o");
    t.view = 1;
    rss_hdl_ctor(nullptr, 0, &t.rsshdl);
    t.saved_tid = new tid_hdl_t;
    tblinfo_t u;
    // The copy is shallow, so t and u now share one handle. Only u is freed; freeing t as well
    // would release the handle twice.
    tblinfo_copy(&u, &t);
    EXPECT_STREQ(u.owner, "o");
    EXPECT_EQ(u.rsshdl, t.rsshdl); // the pointer, not the object
    tblinfo_free(&u);
    EXPECT_EQ(u.rsshdl, nullptr);
    EXPECT_EQ(u.saved_tid, nullptr);

    fldinfo_t f, g;
    fldinfo_init(&f);
    std::strcpy(f.colname, "c");
    f.width = 4;
    f.block = hm_alloc(8);
    fldinfo_copy(&g, &f);
    EXPECT_STREQ(g.colname, "c");
    EXPECT_EQ(g.width, 4);
    fldinfo_free(&f);
    EXPECT_EQ(f.block, nullptr);

    altinfo_t a, b;
    altinfo_init(&a);
    a.kind = 2;
    std::strcpy(a.reftbl, "r");
    altinfo_copy(&b, &a);
    EXPECT_EQ(b.kind, 2);
    EXPECT_STREQ(b.reftbl, "r");
}

} // namespace
