// The engine's containers: pointer lists, double lists, vector lists, field and key lists and
// the cache.
#include "engine/runtime/lists.h"

#include "engine/runtime/heap.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>

// ---------------------------------------------------------------------------------------------
// ptr_list_t

void ptr_list_t::set_first(pl_node_t *node, void *item) {
    // Starts the ring afresh: a lone node is its own successor, and nodes linked before are
    // dropped without being freed. Keeping just the tail gives both ends in one step, as the head
    // is tail_->next.
    node->item = item;
    node->next = node;
    tail_ = node;
    count_ = 1;
}

void ptr_list_t::append(pl_node_t *node, void *item) {
    if (!tail_) {
        set_first(node, item);
        return;
    }
    node->item = item;
    // The new node must take over the link to the head before the old tail's link is overwritten.
    node->next = tail_->next;
    tail_->next = node;
    tail_ = node;
    ++count_;
}

void ptr_list_t::remove(void *item) {
    if (!tail_)
        return;
    // Starting at the tail gives the head a predecessor too, so removing the first node needs no
    // special case.
    pl_node_t *prev = tail_;
    // The ring has no null end, so the count bounds the walk. The first match alone is unlinked;
    // its node and item stay with the caller.
    for (int i = 0; i < count_; ++i) {
        pl_node_t *n = prev->next;
        if (n->item == item) {
            if (count_ == 1) {
                tail_ = nullptr;
            } else {
                prev->next = n->next;
                if (n == tail_)
                    tail_ = prev;
            }
            --count_;
            return;
        }
        prev = n;
    }
}

void ptr_list_t::truncate_from(void *item) {
    if (!tail_)
        return;
    pl_node_t *prev = tail_;
    int i = 0;
    // Stops with prev just before the first node holding item; i is that node's index, or count_
    // when the item is absent and the list stays as it is.
    for (; i < count_ && prev->next->item != item; ++i)
        prev = prev->next;
    if (i == count_)
        return;
    // Saved before the deletions, since the old tail that leads to the head is among the deleted
    // nodes. With five items and a match at index 2, three nodes go and index 1 becomes the tail,
    // linked back to this head.
    pl_node_t *head = tail_->next;
    pl_node_t *n = prev->next;
    int removed = count_ - i;
    for (int k = 0; k < removed; ++k) {
        pl_node_t *next = n->next;
        // Deletes nodes but not their items, so the nodes must come from the matching operator
        // new.
        delete n;
        n = next;
    }
    count_ -= removed;
    if (count_ == 0) {
        tail_ = nullptr;
    } else {
        prev->next = head;
        tail_ = prev;
    }
}

void ptr_list_t::free_nodes() {
    for (int i = 0; i < count_; ++i) {
        pl_node_t *head = tail_->next;
        // Unlinks the head before deleting it. In the last round head is the tail itself, and
        // tail_ is not read again before reset. Items are untouched: free them first, as the
        // routines that free items walk these nodes.
        tail_->next = head->next;
        delete head;
    }
    reset();
}

void ptr_list_t::free_nodes_hm() {
    for (int i = 0; i < count_; ++i) {
        pl_node_t *head = tail_->next;
        tail_->next = head->next;
        hm_free(head);
    }
    reset();
}

void ptr_list_t::free_item(void *item) const {
    // With PL_OWN_NONE the item is left alone. Items are known by address alone, so no destructor
    // runs here.
    if (owner_ == PL_OWN_HEAP)
        hm_free(item);
    else if (owner_ == PL_OWN_NEW)
        eng_delete(item);
}

void ptr_list_t::free_items() {
    // The nodes stay linked and keep the freed addresses, so the list must be reset or its nodes
    // freed before items are read again. A null item would end this walk early.
    pl_iter_t it(*this);
    while (void *item = it.next())
        free_item(item);
}

void ptr_list_t::free_items_deep() {
    pl_iter_t it(*this);
    while (void *item = it.next()) {
        // The item is read as an array of pointers whose third slot is its buffer, so it must be
        // at least three pointers long. The slot is read before the item goes, and the buffer is
        // released whatever the ownership.
        void *buffer = static_cast<void **>(item)[2];
        eng_delete(buffer);
        free_item(item);
    }
}

void ptr_list_t::free_items_obj(void (*release)(void *item)) {
    pl_iter_t it(*this);
    while (void *item = it.next()) {
        if (owner_ == PL_OWN_NEW && release)
            release(item);
        free_item(item);
    }
}

void ptr_list_t::free_items_hm() {
    pl_iter_t it(*this);
    // Ignores the ownership mark: the items must all be engine heap blocks.
    while (void *item = it.next())
        hm_free(item);
}

void ptr_list_delete(ptr_list_t *list) {
    if (!list)
        return;
    // The same mark that governs the items decides here for the list object. Nodes and items are
    // not released, so they have to be dealt with beforehand.
    if (list->ownership() == PL_OWN_NEW)
        delete list;
    else if (list->ownership() == PL_OWN_HEAP)
        hm_free(list);
}

void ptr_list_delete_global(ptr_list_t *list) {
    if (list && list->ownership() == PL_OWN_NEW)
        global_free(list);
}

// ---------------------------------------------------------------------------------------------
// dls_ lists

void dls_init(dls_head_t *head) { head->next = head->prev = head; }
void dls_nop() {}

void dls_insert(dls_node_t *position, dls_node_t *node) {
    // Reported but still linked. The owner matters because pops and iterators answer it, and a
    // null there reads as an empty list or the end.
    if (!node->owner)
        err_trace(MOD_DSL, "dls_insert", "object ptr is null");
    node->prev = position;
    node->next = position->next;
    // The old successor is reached through position->next, so this must precede the next
    // assignment. With the header as position the node becomes the first.
    position->next->prev = node;
    position->next = node;
}

void dls_append(dls_node_t *position, dls_node_t *node) {
    if (!node->owner)
        err_trace(MOD_DSL, "dls_append", "object ptr is null");
    // With the header as position the node becomes the last, as the header's prev is the tail.
    node->next = position;
    node->prev = position->prev;
    position->prev->next = node;
    position->prev = node;
}

void *dls_unlink(dls_node_t *node) {
    node->prev->next = node->next;
    node->next->prev = node->prev;
    // A node outside any list has null links, so unlinking it a second time would dereference
    // null.
    node->next = node->prev = nullptr;
    return node->owner;
}

bool dls_empty(const dls_head_t *head) { return head->next == head; }
void *dls_pop(dls_head_t *head) { return dls_empty(head) ? nullptr : dls_unlink(head->next); }
void *dls_pop_last(dls_head_t *head) { return dls_empty(head) ? nullptr : dls_unlink(head->prev); }

int dls_count(const dls_head_t *head) {
    int n = 0;
    for (const dls_node_t *p = head->next; p != head; p = p->next)
        ++n;
    return n;
}

int dls_count_open(const dls_head_t *head, bool (*open)(const void *owner)) {
    int n = 0;
    for (const dls_node_t *p = head->next; p != head; p = p->next)
        if (open(p->owner))
            ++n;
    return n;
}

void *dls_last(const dls_head_t *head) { return dls_empty(head) ? nullptr : head->prev->owner; }

void *dls_nth(const dls_head_t *head, int index) {
    const dls_node_t *p = head->next;
    for (; p != head && index > 0; p = p->next)
        --index;
    // An index past the end stops at the header, and a negative one skips the loop and fails the
    // zero test; both answer null.
    return p != head && index == 0 ? p->owner : nullptr;
}

void *dls_iter_t::remove() {
    if (cur_ == end_)
        return nullptr;
    dls_node_t *node = cur_;
    // Read before dls_unlink clears the links. Stepping back lets the following next() reach the
    // node after the removed one; in a tail-to-head walk with next2() it would pass over a node.
    cur_ = node->prev;
    return dls_unlink(node);
}

// ---------------------------------------------------------------------------------------------
// vec_list

vec_list::vec_list(int item_size, int capacity, int flags, int)
    : flags_(static_cast<std::uint16_t>(flags)), capacity_(static_cast<std::uint16_t>(capacity)), count_(0),
      item_size_(static_cast<std::uint16_t>(item_size)), items_(nullptr) {
    // alloc_items reads flags_, which the initialisers have already set. When there is no array,
    // for zero capacity or failed memory, vl_add_item answers VL_FULL.
    items_ = alloc_items(capacity * item_size);
}

vec_list::~vec_list() { release_items(); }

char *vec_list::alloc_items(int bytes) const {
    if (bytes <= 0)
        return nullptr;
    void *p = (flags_ & VL_ON_HEAP) ? hm_alloc(static_cast<std::size_t>(bytes))
                                    : eng_new(static_cast<std::size_t>(bytes));
    return static_cast<char *>(p);
}

void vec_list::release_items() {
    if (items_) {
        if (flags_ & VL_ON_HEAP)
            hm_free(items_);
        else
            eng_delete(items_);
    }
    // Cleared so that a later release, by assignment or the destructor, finds nothing to free.
    items_ = nullptr;
}

vec_list &vec_list::operator=(const vec_list &other) {
    if (this == &other)
        return *this;
    // flags_ is not copied from other: the old array is freed and the new one made by this list's
    // own kind of memory.
    release_items();
    capacity_ = other.capacity_;
    count_ = other.count_;
    item_size_ = other.item_size_;
    if (other.items_) {
        items_ = alloc_items(capacity_ * item_size_);
        if (items_)
            std::memcpy(items_, other.items_, static_cast<std::size_t>(count_) * item_size_);
        else
            count_ = 0;
    }
    return *this;
}

int vec_list::vl_compare(const void *, const void *) const {
    // A sorted class must override this. The constant -1 ranks the last item below any new one, so
    // vl_add_item would simply append.
    err_trace(MOD_DSL, "vl_compare", "not redefined in derived class");
    return -1;
}

status_t vec_list::vl_add_item(const void *item) {
    if (count_ >= capacity_ || !items_) {
        char text[64];
        std::snprintf(text, sizeof text, "can't add any more items %d >= %d\n", count_, capacity_);
        err_trace(MOD_DSL, "vl_add_item", text);
        return VL_FULL;
    }
    int at = count_;
    // Items arriving in ascending order cost one comparison and go to the end; the search runs
    // just when the last item is greater than the new one.
    if ((flags_ & VL_SORTED) && count_ > 0 && vl_compare(items_ + (count_ - 1) * item_size_, item) > 0) {
        for (at = 0; at < count_; ++at) {
            int c = vl_compare(items_ + at * item_size_, item);
            if (c == 0)
                return VL_DUPLICATE;
            if (c > 0)
                break;
        }
        // Overlapping ranges need memmove, and the capacity test above ensures room for the shift.
        // Adding 7 to 2, 5, 9 stops at index 2, moves 9 to index 3 and writes 7 at 2.
        std::memmove(items_ + (at + 1) * item_size_, items_ + at * item_size_,
                     static_cast<std::size_t>(count_ - at) * item_size_);
    }
    std::memcpy(items_ + at * item_size_, item, item_size_);
    ++count_;
    return ST_OK;
}

void *vec_list::bad_index() {
    err_trace(MOD_DSL, "vl:operator[]", "invalid index");
    return nullptr;
}

void vec_list::vl_first_pair(std::int16_t *a, std::int16_t *b) const {
    if (count_ == 0) {
        *a = -1, *b = 0;
        return;
    }
    // Needs items of at least four bytes; for a fld_item_t the pair is fldno and len.
    std::memcpy(a, items_, sizeof *a);
    std::memcpy(b, items_ + sizeof *a, sizeof *b);
}

// Being noexcept, a null answer makes the new expression skip the constructor and yield null.
void *vec_list::operator new(std::size_t bytes, on_heap_t) noexcept { return hm_alloc(bytes); }
void vec_list::operator delete(void *block, on_heap_t) noexcept { hm_free(block); }

void vl_delete(vec_list *list) {
    if (!list)
        return;
    if (list->flags() & VL_ON_HEAP) {
        // Run by hand because hm_free returns just the memory. It must come first: the destructor
        // frees the item array and still reads flags_. A list with neither VL_ON_HEAP nor VL_NEW
        // is left to its owner.
        list->~vec_list();
        hm_free(list);
    } else if (list->flags() & VL_NEW) {
        delete list;
    }
}

namespace {
std::uint16_t flags_by_mode(const char *tag, int mode, std::initializer_list<std::pair<int, int>> table,
                            std::uint16_t keep) {
    for (auto [m, f] : table)
        if (m == mode)
            return static_cast<std::uint16_t>(f);
    // An unknown mode is reported and the flags given at construction stay in force.
    err_trace(MOD_DSL, tag, "bad mode");
    return keep;
}
} // namespace

fld_list_t::fld_list_t(int capacity, int mode)
    : vec_list(sizeof(fld_item_t), capacity, mode == 2 ? VL_ON_HEAP : 0, mode) {
    // Mode 1 gives VL_SORTED + VL_NEW (5), mode 2 VL_ON_HEAP, mode 3 VL_STATIC. The heap bit must
    // match what the base constructor received, since the item array is already allocated and will
    // be freed by that bit.
    set_flags(flags_by_mode("fld_list_t_C", mode, {{1, 5}, {2, 2}, {3, 8}}, flags()));
}

fld_list_t::fld_list_t(int capacity, int, int mode) : vec_list(sizeof(fld_item_t), capacity, VL_ON_HEAP, mode) {
    set_flags(flags_by_mode("fld_list_t_C", mode, {{2, 2}}, flags()));
}

int fld_list_t::vl_compare(const void *a, const void *b) const {
    // Both 16-bit numbers widen to int, so the difference cannot overflow.
    return static_cast<const fld_item_t *>(a)->fldno - static_cast<const fld_item_t *>(b)->fldno;
}

status_t fld_list_t::fl_add_fld(int fldno, int len, int type, int prec, int scale, int flag, int value) {
    fld_item_t item{};
    // Narrowed to 16 bits, like len, prec and scale, while flag keeps 8; the caller must stay
    // within those ranges.
    item.fldno = static_cast<std::int16_t>(fldno);
    item.len = static_cast<std::int16_t>(len);
    item.type = type;
    item.flag = static_cast<std::uint8_t>(flag);
    item.value = value;
    item.prec = static_cast<std::int16_t>(prec);
    item.scale = static_cast<std::int16_t>(scale);
    return vl_add_item(&item);
}

keydesc_t::keydesc_t(int capacity, int value, int mode) : keydesc_t(capacity, 'B', value, mode) {}

keydesc_t::keydesc_t(int capacity, char kind, int value, int mode)
    : vec_list(sizeof(key_item_t), capacity, 0, mode), value_(static_cast<std::uint8_t>(value)), kind_(kind) {
    // Mode 3 gives VL_SORTED + VL_STATIC (9), which vl_delete does not free; mode 1 gives
    // VL_SORTED + VL_NEW (5). Neither has the heap bit, in agreement with the 0 passed to the
    // base.
    set_flags(flags_by_mode("keydesc_t:ctor", mode, {{3, 9}, {1, 5}}, flags()));
}

int keydesc_t::vl_compare(const void *a, const void *b) const {
    return static_cast<int>(static_cast<const key_item_t *>(a)->colno) -
           static_cast<int>(static_cast<const key_item_t *>(b)->colno);
}

status_t keydesc_t::kd_add_key(int colno, int v1, int v2, int v3, int order) {
    key_item_t item{};
    item.colno = static_cast<std::uint16_t>(colno);
    // Keeps the two low bits: 6 is stored as 2.
    item.order = static_cast<std::uint8_t>(order & 3);
    item.v1 = static_cast<std::int16_t>(v1);
    item.v2 = static_cast<std::int16_t>(v2);
    item.v3 = v3;
    return vl_add_item(&item);
}

// ---------------------------------------------------------------------------------------------
// gc_t

gc_t::gc_t(int entries, int buckets, gc_free_fn free_fn, gc_hash_fn hash_fn, gc_compare_fn compare_fn)
    : nentries_(static_cast<std::uint16_t>(entries)), nbuckets_(static_cast<std::uint16_t>(buckets)), table_(nullptr),
      buckets_(nullptr), free_fn_(free_fn), hash_fn_(hash_fn), compare_fn_(compare_fn) {
    // Done before the early returns, so that gc_insert and gc_flush find a proper empty ring in a
    // cache without tables.
    dls_init(&lru_);
    if (nentries_ == 0 || nbuckets_ == 0)
        return;
    table_ = static_cast<gc_entry_t *>(eng_new(sizeof(gc_entry_t) * nentries_));
    buckets_ = static_cast<dls_head_t *>(eng_new(sizeof(dls_head_t) * nbuckets_));
    if (!table_ || !buckets_) {
        err_trace(MOD_CACHE, "gc_t", "No mem !");
        // One of the two allocations may have succeeded. Both pointers end up null, which valid()
        // and gc_search test.
        eng_delete(table_), eng_delete(buckets_);
        table_ = nullptr, buckets_ = nullptr;
        return;
    }
    for (int b = 0; b < nbuckets_; ++b)
        dls_init(&buckets_[b]);
    for (int i = 0; i < nentries_; ++i) {
        gc_entry_t &e = table_[i];
        // Each entry sits in two rings through two embedded nodes; the owner pointers lead from
        // either node back to the entry. It starts in the LRU ring and in no bucket.
        e.lru.owner = &e;
        e.hash.owner = &e;
        e.hash_value = -1;
        dls_append(&lru_, &e.lru);
    }
}

gc_t::~gc_t() {
    // Cached objects are not handed to free_fn_ here; gc_flush does that and has to run earlier if
    // they are to be released.
    eng_delete(table_);
    eng_delete(buckets_);
}

bool gc_t::gc_insert(void *object) {
    gc_entry_t *e = nullptr;
    // Walks from the least recently used end. An empty entry is taken without asking the keep
    // routine.
    for (dls_node_t *n = lru_.prev; n != &lru_; n = n->prev) {
        auto *c = static_cast<gc_entry_t *>(n->owner);
        if (!c->object || !keep_fn_ || !keep_fn_(c->object)) {
            e = c;
            break;
        }
    }
    if (!e) {
        err_trace(MOD_CACHE, "gc_insert", table_ ? "every entry kept" : "Invalid null pointer");
        return false;
    }
    dls_unlink(&e->lru);
    if (e->object) {
        // Only an entry with an object is in a bucket, so the test on object also guards this
        // unlink.
        dls_unlink(&e->hash);
        free_fn_(e->object);
    }
    std::uint16_t h = hash_fn_(object);
    e->object = object;
    e->hash_value = h;
    e->compare = compare_fn_;
    // No equal object is looked for: with two in one bucket, gc_search answers the one nearer the
    // front. A caller wanting unique keys searches first.
    dls_append(&buckets_[bucket_of(h)], &e->hash);
    dls_insert(&lru_, &e->lru);
    return true;
}

void *gc_t::gc_search(const void *probe) {
    if (!buckets_)
        return nullptr;
    // The probe goes through the same hash routine as the cached objects, so it must be readable
    // by both the hash and the compare routine.
    dls_head_t *bucket = &buckets_[bucket_of(hash_fn_(probe))];
    dls_iter_t it(bucket);
    while (auto *e = static_cast<gc_entry_t *>(it.next())) {
        if (!e->object) { // a flushed entry leaves its bucket: one still in it is a fault
            err_trace(MOD_CACHE, "gc_search", "invalid null pointer!");
            continue;
        }
        if (e->compare && e->compare(e->object, probe) == 1) {
            // Moves the entry to the recent end, so a hit delays its eviction. The bucket order
            // does not change.
            dls_unlink(&e->lru);
            dls_insert(&lru_, &e->lru);
            return e->object;
        }
    }
    return nullptr;
}

// The object is looked for from the most recently used entry on: an object whose key changes is
// one just used (a compiled statement taken by the next request of its text).
bool gc_t::gc_rekey(const void *object) {
    for (dls_node_t *n = lru_.next; n != &lru_; n = n->next) {
        gc_entry_t &e = *static_cast<gc_entry_t *>(n->owner);
        if (e.object != object)
            continue;
        // Call this after the key has changed. The old hash is not needed, because the node's own
        // links take it out of its former bucket; until then a search by the new key may look in
        // the wrong one.
        const std::uint16_t h = hash_fn_(object);
        dls_unlink(&e.hash);
        dls_append(&buckets_[bucket_of(h)], &e.hash);
        e.hash_value = h;
        dls_unlink(&e.lru);
        dls_insert(&lru_, &e.lru);
        return true;
    }
    return false;
}

void gc_t::gc_flush() {
    dls_iter_t it(&lru_);
    while (auto *e = static_cast<gc_entry_t *>(it.next())) {
        if (!e->object)
            continue;
        // Takes the entry out of its bucket only. It stays in the LRU ring, which keeps this walk
        // intact and the entry ready for gc_insert. The keep routine is not consulted.
        dls_unlink(&e->hash);
        free_fn_(e->object);
        e->object = nullptr;
        e->hash_value = -1;
        e->compare = nullptr;
    }
}

const char *ctime_text(std::time_t value) {
    // Shared by all calls: the text lasts until the next one, so copy it to keep it. If the time
    // cannot be converted, the previous text is answered, or an empty one at first.
    static char buffer[64];
    static const char *const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (!localtime_r(&value, &tm))
        return buffer;
    // The day is padded to three columns and the line ends in a newline, as in "Thu Jan  1
    // 00:00:00 1970"; tm_year counts from 1900.
    std::snprintf(buffer, sizeof buffer, "%.3s %.3s%3d %.2d:%.2d:%.2d %d\n", days[tm.tm_wday], months[tm.tm_mon],
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, tm.tm_year + 1900);
    return buffer;
}
