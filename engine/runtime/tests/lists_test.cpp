// The engine's containers.
#include "engine/runtime/heap.h"
#include "engine/runtime/lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Exercises the pointer list, the linked list of embedded nodes, the sorted vector lists and the
// object cache. Helpers walk a container with its iterator and return plain vectors, so a test
// compares whole contents and order at once. In a pointer list the nodes and the items are given
// back by separate calls, items first, since the nodes hold the item pointers. Tests that draw on
// a heap make it current with hm_set_hdl before the first allocation and clear it at the end, as
// that setting outlives the test.
std::vector<int> items_of(const ptr_list_t &list) {
    std::vector<int> out;
    pl_iter_t it(list);
    while (void *p = it.next())
        out.push_back(*static_cast<int *>(p));
    return out;
}

// A node made here comes from operator new, so it is freed with delete or free_nodes, not with
// free_nodes_hm.
pl_node_t *node() { return new pl_node_t; }

} // namespace

TEST(PtrList, AppendNthRemove) {
    int v[4] = {10, 11, 12, 13};
    ptr_list_t list(1);
    EXPECT_EQ(list.ownership(), PL_OWN_NEW);
    EXPECT_EQ(ptr_list_t(3).ownership(), PL_OWN_NONE);
    EXPECT_EQ(items_of(list), std::vector<int>{});
    for (int &x : v)
        list.append(node(), &x);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(items_of(list), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(list.nth(0), &v[0]);
    EXPECT_EQ(list.nth(3), &v[3]);
    EXPECT_EQ(list.nth(4), nullptr); // at the count
    EXPECT_EQ(list.nth(-1), nullptr);

    // remove unlinks the node but leaves its memory to the caller, so its address is taken before
    // the call; afterwards the list no longer leads to it.
    pl_node_t *head = list.head();
    list.remove(&v[0]);
    delete head;
    pl_node_t *tail = list.tail();
    list.remove(&v[3]);
    delete tail;
    int absent = 0;
    // Items are matched by address; one that is not in the list changes nothing.
    list.remove(&absent);
    EXPECT_EQ(items_of(list), (std::vector<int>{11, 12}));
    list.free_nodes();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.nth(0), nullptr);
}

TEST(PtrList, SetFirstAndReset) {
    int a = 1, b = 2;
    ptr_list_t list(3);
    list.append(node(), &a);
    pl_node_t *old = list.head();
    pl_node_t *n = node();
    // The new node takes the old head's place, and the old one is the caller's to delete.
    list.set_first(n, &b);
    EXPECT_EQ(items_of(list), std::vector<int>{2});
    delete old;
    list.free_nodes();
}

TEST(PtrList, TruncateFrom) {
    int v[5] = {0, 1, 2, 3, 4};
    ptr_list_t list(1);
    for (int &x : v)
        list.append(node(), &x);
    list.truncate_from(&v[3]);
    EXPECT_EQ(items_of(list), (std::vector<int>{0, 1, 2}));
    // Appending after the cut shows that the tail was moved back to the node of item 2 and not
    // left on a cut one.
    list.append(node(), &v[4]);
    EXPECT_EQ(items_of(list), (std::vector<int>{0, 1, 2, 4}));
    list.truncate_from(&v[0]); // the head: everything goes
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.tail(), nullptr);
}

TEST(PtrList, ItemOwnership) {
    // Operator-new items freed by the list.
    ptr_list_t owned(1);
    for (int i = 0; i < 3; ++i)
        owned.append(node(), eng_new(sizeof(int)));
    owned.free_items();
    owned.free_nodes();

    // Heap items, and a list object on the heap, freed with hm_free.
    bool split = hm_split();
    // The split setting reaches beyond this test; its former value is kept and put back so that
    // later tests are not affected.
    hm_set_split(true);
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    auto *list = new (on_heap) ptr_list_t(2);
    // Items and nodes below come from hm_alloc, so the ownership must say heap and the nodes need
    // free_nodes_hm.
    list->set_ownership(PL_OWN_HEAP);
    for (int i = 0; i < 3; ++i) {
        auto *n = static_cast<pl_node_t *>(hm_alloc(sizeof(pl_node_t)));
        list->append(n, hm_alloc(8));
    }
    list->free_items();
    list->free_nodes_hm();
    ptr_list_delete(list);
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    // Three items, three nodes and the list object itself.
    EXPECT_EQ(s.frees, 7u);
    hm_set_hdl(nullptr);
    hm_set_split(split);

    // Deep items: the buffer in the item's third word goes first.
    struct deep_item {
        void *a, *b, *buffer;
    };
    ptr_list_t deep(1);
    auto *item = static_cast<deep_item *>(eng_new(sizeof(deep_item)));
    item->buffer = eng_new(32);
    deep.append(node(), item);
    deep.free_items_deep();
    deep.free_nodes();

    // Not owned: items untouched.
    int keep = 5;
    ptr_list_t borrowed(3);
    borrowed.append(node(), &keep);
    borrowed.free_items();
    EXPECT_EQ(keep, 5);
    borrowed.free_nodes();

    auto *on_new = new ptr_list_t(1);
    ptr_list_delete(on_new);
    ptr_list_delete_global(new ptr_list_t(1));
}

// Descriptions that own a block give it back before they go; by ownership 1 only the item
// goes, by ownership 0 nothing.
TEST(PtrList, ObjectItemsReleaseTheirBlockFirst) {
    struct desc_t {
        int id;
        void *block;
    };
    // Static, so that the lambda can reach it without a capture; hence the clear before each use.
    static std::vector<int> released;
    released.clear();
    auto release = [](void *item) {
        auto *d = static_cast<desc_t *>(item);
        released.push_back(d->id);
        eng_delete(d->block);
        d->block = nullptr;
    };
    ptr_list_t owned(1);
    for (int i = 1; i <= 3; ++i) {
        auto *d = static_cast<desc_t *>(eng_new(sizeof(desc_t)));
        d->id = i;
        // The second item has no block; its release is still called, as the record 1, 2, 3 shows.
        d->block = i == 2 ? nullptr : eng_new(16);
        owned.append(node(), d);
    }
    owned.free_items_obj(release);
    owned.free_nodes();
    EXPECT_EQ(released, (std::vector<int>{1, 2, 3}));

    released.clear();
    bool split = hm_split();
    hm_set_split(true);
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    ptr_list_t on_heap_items(1);
    on_heap_items.set_ownership(PL_OWN_HEAP);
    // The item's fields are never set: with heap ownership the item is freed without a call to
    // release, which would read them.
    on_heap_items.append(node(), hm_alloc(sizeof(desc_t)));
    on_heap_items.free_items_obj(release);
    on_heap_items.free_nodes();
    EXPECT_TRUE(released.empty());
    hm_stat_t s{};
    hm_hdl_t_stat(&heap, &s);
    EXPECT_EQ(s.frees, 1u);
    hm_set_hdl(nullptr);
    hm_set_split(split);

    desc_t kept{7, nullptr};
    ptr_list_t borrowed(3);
    borrowed.append(node(), &kept);
    borrowed.free_items_obj(release);
    borrowed.free_nodes();
    EXPECT_TRUE(released.empty());
}

namespace {
struct owner_t {
    // The list links the node, but iterators and pops answer its owner pointer. A copy of an
    // owner_t would still name the original as owner.
    dls_node_t node{nullptr, nullptr, this};
    int value;
    explicit owner_t(int v) : value(v) {}
};

std::vector<int> forward(dls_head_t *head) {
    std::vector<int> out;
    dls_iter_t it(head);
    while (void *o = it.next())
        out.push_back(static_cast<owner_t *>(o)->value);
    return out;
}

// Walks from the tail with next2, so comparing it with forward checks the links in both
// directions.
std::vector<int> backward(dls_head_t *head) {
    std::vector<int> out;
    dls_iter_t it(head);
    while (void *o = it.next2())
        out.push_back(static_cast<owner_t *>(o)->value);
    return out;
}
} // namespace

TEST(DlsList, InsertAppendPopUnlink) {
    dls_head_t head;
    dls_init(&head);
    EXPECT_EQ(dls_pop(&head), nullptr);
    EXPECT_EQ(dls_last(&head), nullptr);
    owner_t a(1), b(2), c(3), d(4);
    dls_append(&head, &a.node); // tail
    dls_append(&head, &b.node);
    // dls_insert puts a node right after the one given, so passing the head makes it first. The
    // order goes 1 2, then 3 1 2, then 3 1 4 2.
    dls_insert(&head, &c.node);   // head
    dls_insert(&a.node, &d.node); // after a
    EXPECT_EQ(forward(&head), (std::vector<int>{3, 1, 4, 2}));
    EXPECT_EQ(backward(&head), (std::vector<int>{2, 4, 1, 3}));
    EXPECT_EQ(dls_count(&head), 4);
    EXPECT_EQ(dls_nth(&head, 2), &d);
    EXPECT_EQ(dls_nth(&head, 4), nullptr);
    EXPECT_EQ(dls_last(&head), &b);
    EXPECT_EQ(dls_unlink(&d.node), &d);
    EXPECT_EQ(dls_pop(&head), &c);
    EXPECT_EQ(dls_pop_last(&head), &b);
    EXPECT_EQ(forward(&head), std::vector<int>{1});
}

TEST(DlsList, CountOpenAsksTheCallersTest) {
    dls_head_t head;
    dls_init(&head);
    auto even = [](const void *o) { return static_cast<const owner_t *>(o)->value % 2 == 0; };
    EXPECT_EQ(dls_count_open(&head, even), 0);
    owner_t a(1), b(2), c(4), d(5);
    for (owner_t *o : {&a, &b, &c, &d})
        dls_append(&head, &o->node);
    EXPECT_EQ(dls_count_open(&head, even), 2);
    EXPECT_EQ(dls_count(&head), 4);
}

TEST(DlsList, IteratorRemove) {
    dls_head_t head;
    dls_init(&head);
    owner_t v[4] = {owner_t(0), owner_t(1), owner_t(2), owner_t(3)};
    for (auto &o : v) {
        o.node.owner = &o;
        dls_append(&head, &o.node);
    }
    dls_iter_t it(&head);
    while (void *o = it.next()) {
        if (static_cast<owner_t *>(o)->value % 2 == 0) {
            // remove takes out the entry that next has just answered, and the walk goes on from
            // there; 0 leaves at the head and 2 in the middle.
            EXPECT_EQ(it.remove(), o);
        }
    }
    EXPECT_EQ(forward(&head), (std::vector<int>{1, 3}));
}

namespace {
std::vector<int> fldnos(const vec_list &list) {
    std::vector<int> out;
    vl_iter_t it(list);
    while (void *p = it.next())
        out.push_back(static_cast<fld_item_t *>(p)->fldno);
    return out;
}
} // namespace

TEST(VecList, SortedFieldList) {
    fld_list_t list(8, 1);
    EXPECT_EQ(list.flags(), VL_SORTED | VL_NEW);
    for (int n : {3, 1, 2})
        ASSERT_EQ(list.fl_add_fld(n, 4, 1, 10, 0), ST_OK);
    EXPECT_EQ(fldnos(list), (std::vector<int>{1, 2, 3}));
    // Field 2 is in the list and not last, so it is refused; a repeat is let in only when it
    // equals the last entry.
    EXPECT_EQ(list.fl_add_fld(2, 4, 1, 10, 0), VL_DUPLICATE);
    EXPECT_EQ(fldnos(list), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(list.fl_add_fld(3, 8, 1, 10, 0), ST_OK); // equal to the last: appended
    EXPECT_EQ(fldnos(list), (std::vector<int>{1, 2, 3, 3}));
    auto *item = static_cast<fld_item_t *>(list[3]);
    EXPECT_EQ(item->len, 8);
    EXPECT_EQ(list[4], nullptr);
    std::int16_t a, b;
    // Answers the first item's field number 1 and length 4.
    list.vl_first_pair(&a, &b);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 4);
}

TEST(VecList, FullListAnswersAStatus) {
    fld_list_t list(2, 3);
    EXPECT_EQ(list.flags(), VL_STATIC);
    EXPECT_EQ(list.fl_add_fld(1, 0, 0, 0, 0), ST_OK);
    EXPECT_EQ(list.fl_add_fld(2, 0, 0, 0, 0), ST_OK);
    EXPECT_EQ(list.fl_add_fld(3, 0, 0, 0, 0), VL_FULL);
    EXPECT_EQ(list.count(), 2);
}

TEST(VecList, ConstructorModes) {
    // Mode 1 gives 5, which is VL_SORTED with VL_NEW; mode 3 gives 8, which is VL_STATIC.
    struct {
        int mode;
        int flags;
    } sorted[] = {{1, 5}, {2, 2}, {3, 8}};
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    for (auto &c : sorted)
        EXPECT_EQ(fld_list_t(4, c.mode).flags(), c.flags) << c.mode;
    EXPECT_EQ(fld_list_t(4, 0, 2).flags(), 2);
    EXPECT_EQ(keydesc_t(4, 0, 3).flags(), 9);
    EXPECT_EQ(keydesc_t(4, 0, 1).flags(), 5);
    EXPECT_EQ(keydesc_t(4, 0, 1).kind(), 'B');
    EXPECT_EQ(keydesc_t(4, 'H', 7, 1).kind(), 'H');
    hm_set_hdl(nullptr);
}

TEST(VecList, UnsortedAppendsAndAssignmentCopies) {
    // Declared before the lists, so that it is destroyed after them.
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    fld_list_t unsorted(4, 0, 2);
    for (int n : {3, 1, 3})
        unsorted.fl_add_fld(n, 0, 0, 0, 0);
    EXPECT_EQ(fldnos(unsorted), (std::vector<int>{3, 1, 3}));
    fld_list_t copy(1, 1);
    // The target takes over the capacity and the unsorted order, though it was built sorted and
    // with room for one.
    copy = unsorted;
    EXPECT_EQ(copy.capacity(), 4);
    EXPECT_EQ(fldnos(copy), (std::vector<int>{3, 1, 3}));
    hm_set_hdl(nullptr);
}

TEST(VecList, KeyDescription) {
    keydesc_t keys(4, 'B', 1, 1);
    keys.kd_add_key(5, 1, 2, 3, 7);
    keys.kd_add_key(2, 0, 0, 0, 1);
    auto *k = static_cast<key_item_t *>(keys[1]);
    EXPECT_EQ(k->colno, 5);
    EXPECT_EQ(k->order, 3); // cut to two bits
    EXPECT_EQ(keys.kd_add_key(2, 0, 0, 0, 0), VL_DUPLICATE);
    EXPECT_EQ(keys.kd_add_key(5, 0, 0, 0, 0), ST_OK); // equal to the last: appended
}

TEST(VecList, DeleteByFlags) {
    // The constructor mode must match how the object was made, 1 for plain new and 2 for on_heap,
    // because vl_delete picks the way to free by the flags.
    vl_delete(new fld_list_t(4, 1));
    hm_hdl_t heap(hm_hdl_t::HM_TREE);
    hm_set_hdl(&heap);
    vl_delete(new (on_heap) fld_list_t(4, 2));
    hm_set_hdl(nullptr);
}

namespace {
std::vector<std::string> freed;
// Only records the text: the cached objects are arrays on the stack.
void free_cb(void *o) { freed.emplace_back(static_cast<const char *>(o)); }
// Hashing the first character alone puts x1, x2 and x3, or K and K2, under one hash value.
std::uint16_t hash_cb(const void *o) { return static_cast<std::uint16_t>(*static_cast<const char *>(o)); }
// Non-zero means equal, the opposite of strcmp.
int cmp_cb(const void *a, const void *b) {
    return std::string(static_cast<const char *>(a)) == static_cast<const char *>(b);
}
} // namespace

TEST(Cache, EvictsTheLeastRecentlyUsed) {
    freed.clear();
    gc_t cache(2, 2, free_cb, hash_cb, cmp_cb);
    char A[] = "A", B[] = "B", C[] = "C";
    cache.gc_insert(A);
    cache.gc_insert(B);
    // The search makes A the most recently used, so the next insertion evicts B.
    EXPECT_EQ(cache.gc_search("A"), A);
    cache.gc_insert(C);
    EXPECT_EQ(freed, std::vector<std::string>{"B"});
    EXPECT_EQ(cache.gc_search("A"), A);
    EXPECT_EQ(cache.gc_search("C"), C);
    EXPECT_EQ(cache.gc_search("B"), nullptr);
    cache.gc_flush();
    EXPECT_EQ(freed, (std::vector<std::string>{"B", "C", "A"})); // most recent first
    EXPECT_EQ(cache.gc_search("A"), nullptr);
    cache.gc_insert(B); // usable after a flush
    EXPECT_EQ(cache.gc_search("B"), B);
}

// Entries whose objects the keep routine holds are passed over; with every entry kept the
// insertion stores nothing.
TEST(Cache, KeptEntriesAreNeverReused) {
    freed.clear();
    gc_t cache(2, 2, free_cb, hash_cb, cmp_cb);
    cache.gc_set_keep([](const void *o) { return *static_cast<const char *>(o) == 'K'; });
    char K[] = "K", B[] = "B", C[] = "C", D[] = "D";
    EXPECT_TRUE(cache.gc_insert(K));
    EXPECT_TRUE(cache.gc_insert(B));
    EXPECT_TRUE(cache.gc_insert(C)); // K is the least recent but kept: B goes
    EXPECT_EQ(freed, std::vector<std::string>{"B"});
    EXPECT_EQ(cache.gc_search("K"), K);
    EXPECT_EQ(cache.gc_search("C"), C);
    // K2 also begins with K, so after this insertion the keep routine holds both entries and D
    // finds no place.
    char K2[] = "K2";
    EXPECT_TRUE(cache.gc_insert(K2)); // K was used last, C goes
    EXPECT_EQ(freed, (std::vector<std::string>{"B", "C"}));
    EXPECT_FALSE(cache.gc_insert(D));
    EXPECT_EQ(freed.size(), 2u);
    EXPECT_EQ(cache.gc_search("D"), nullptr);
    EXPECT_EQ(cache.gc_search("K"), K);
    EXPECT_EQ(cache.gc_search("K2"), K2);
}

TEST(Cache, SameBucketKeepsEveryEntry) {
    freed.clear();
    gc_t cache(3, 1, free_cb, hash_cb, cmp_cb);
    char x[] = "x1", y[] = "x2", z[] = "x3";
    cache.gc_insert(x);
    cache.gc_insert(y);
    cache.gc_insert(z);
    EXPECT_EQ(cache.gc_search("x1"), x);
    EXPECT_EQ(cache.gc_search("x2"), y);
    EXPECT_EQ(cache.gc_search("x3"), z);
    EXPECT_TRUE(freed.empty());
}

// An object whose key changed is found under the new key only, and counts as used last.
TEST(Cache, RekeyedEntryMovesToItsNewBucket) {
    freed.clear();
    gc_t cache(2, 4, free_cb, hash_cb, cmp_cb);
    char A[] = "A", B[] = "B", C[] = "C";
    cache.gc_insert(A);
    cache.gc_insert(B);
    // The key changes in place before the call, so gc_rekey gets the object and cannot look it up
    // by its old key.
    A[0] = 'Z';
    EXPECT_TRUE(cache.gc_rekey(A));
    cache.gc_insert(C); // B, not the rekeyed A, is the least recent
    EXPECT_EQ(freed, std::vector<std::string>{"B"});
    EXPECT_EQ(cache.gc_search("A"), nullptr);
    EXPECT_EQ(cache.gc_search("Z"), A);
    char other[] = "Q";
    EXPECT_FALSE(cache.gc_rekey(other));
}

TEST(TextUtilities, ClockText) {
    std::string t = ctime_text(0);
    // Length and newline hold in each time zone; the date may not, as second 0 falls in 1969 west
    // of Greenwich.
    EXPECT_EQ(t.size(), 25u) << t; // "Thu Jan  1 00:00:00 1970\n" in the local zone
    EXPECT_EQ(t.back(), '\n');
}
