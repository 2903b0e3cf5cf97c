// The engine's containers.
//
//   ptr_list_t   circular singly linked list of item pointers over caller-made nodes
//   dls_*        circular doubly linked lists whose nodes name their owner object
//   vec_list     fixed-capacity array of fixed-size items, optionally sorted by vl_compare
//   fld_list_t   vec_list of field descriptions, sorted by field number
//   keydesc_t    vec_list of key column descriptions
//   gc_t         least-recently-used cache over a hash table
//   ctime_text   clock-time text of a time value
//   scratch_t    room for n items for the length of a call: on the stack when they are few
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

// ---------------------------------------------------------------------------------------------
// ptr_list_t

struct pl_node_t : eng_obj_t {
    pl_node_t *next;
    void *item;
};

// Ownership of a list's items (and of a list object itself).
enum pl_owner : std::int16_t { PL_OWN_NONE = 0, PL_OWN_HEAP = 1, PL_OWN_NEW = 2 };

class ptr_list_t : public eng_obj_t {
  public:
    explicit ptr_list_t(int mode) : tail_(nullptr), count_(0), owner_(mode == 3 ? PL_OWN_NONE : PL_OWN_NEW) {}

    void reset() { tail_ = nullptr, count_ = 0; }
    void set_first(pl_node_t *node, void *item);
    void append(pl_node_t *node, void *item);
    int count() const { return count_; }
    // Inline: the compile of every statement asks for items by index many times over.
    void *nth(int index) const {
        if (!tail_ || index < 0 || index >= count_)
            return nullptr;
        pl_node_t *n = tail_->next;
        while (index-- > 0)
            n = n->next;
        return n->item;
    }
    void remove(void *item);
    void truncate_from(void *item);
    void free_nodes();
    void free_nodes_hm();
    void free_items();
    void free_items_deep();
    // A list of descriptions that may own a block: with ownership 2 release lets each item
    // give its block back before the item is deleted; with ownership 1 the item goes with
    // hm_free; otherwise nothing.
    void free_items_obj(void (*release)(void *item));
    void free_items_hm();

    std::int16_t ownership() const { return owner_; }
    void set_ownership(std::int16_t owner) { owner_ = owner; }
    pl_node_t *tail() const { return tail_; }
    pl_node_t *head() const { return tail_ ? tail_->next : nullptr; }

  private:
    void free_item(void *item) const;

    pl_node_t *tail_;
    std::int32_t count_;
    std::int16_t owner_;
};

// Walks a list head to tail: next() answers each item, then null.
class pl_iter_t {
  public:
    explicit pl_iter_t(const ptr_list_t &list) : list_(list), cur_(nullptr), done_(!list.tail()) {}
    // Walked on every row by the executor's node lists: inline.
    void *next() {
        if (done_)
            return nullptr;
        cur_ = cur_ ? cur_->next : list_.head();
        if (cur_ == list_.tail())
            done_ = true;
        return cur_->item;
    }

  private:
    const ptr_list_t &list_;
    pl_node_t *cur_;
    bool done_;
};

// Frees a list object by its ownership (2 operator delete, 1 hm_free, otherwise nothing).
void ptr_list_delete(ptr_list_t *list);
// Frees a list object made with the engine's operator new through the global-memory release.
void ptr_list_delete_global(ptr_list_t *list);

// ---------------------------------------------------------------------------------------------
// dls_ lists

struct dls_node_t {
    dls_node_t *next;
    dls_node_t *prev;
    void *owner;
};
using dls_head_t = dls_node_t; // a header: owner unused, links point to itself when empty

void dls_init(dls_head_t *head);
void dls_nop();
void dls_insert(dls_node_t *position, dls_node_t *node); // right after position
void dls_append(dls_node_t *position, dls_node_t *node); // right before position
void *dls_pop(dls_head_t *head);
void *dls_pop_last(dls_head_t *head);
void *dls_unlink(dls_node_t *node);
bool dls_empty(const dls_head_t *head);
int dls_count(const dls_head_t *head);
void *dls_last(const dls_head_t *head);
void *dls_nth(const dls_head_t *head, int index);
// The number of items whose owner passes the caller's test of being open (for a statement's
// table list: a table of the outermost block that is no temporary table).
int dls_count_open(const dls_head_t *head, bool (*open)(const void *owner));

class dls_iter_t {
  public:
    explicit dls_iter_t(dls_head_t *head) : end_(head), cur_(head) {}
    // Inline: the compile of a statement walks its table lists and heap items step by step.
    void *next() { // head to tail
        cur_ = cur_->next;
        return cur_ == end_ ? nullptr : cur_->owner;
    }
    void *next2() { // tail to head
        cur_ = cur_->prev;
        return cur_ == end_ ? nullptr : cur_->owner;
    }
    void *remove(); // unlinks the current node, steps back, answers its owner

  private:
    dls_head_t *end_;
    dls_node_t *cur_;
};

// ---------------------------------------------------------------------------------------------
// vec_list

constexpr int VL_DUPLICATE = -10920; // a sorted list already holds an equal item
constexpr int VL_FULL = -10921;      // the list holds as many items as its capacity

enum vl_flags : std::uint16_t {
    VL_SORTED = 1,
    VL_ON_HEAP = 2, // item array and object on the engine heap
    VL_NEW = 4,     // object from operator new
    VL_STATIC = 8,
};

class vec_list : public eng_obj_t {
  public:
    vec_list(int item_size, int capacity, int flags, int mode);
    vec_list(const vec_list &) = delete;
    virtual ~vec_list();
    vec_list &operator=(const vec_list &other);

    virtual int vl_compare(const void *a, const void *b) const;

    status_t vl_add_item(const void *item);
    // Asked on every row by the executor's value lists: inline, the fault report out of line.
    void *operator[](int index) const {
        if (index < 0 || index >= count_) [[unlikely]]
            return bad_index();
        return items_ + index * item_size_;
    }
    int count() const { return count_; }
    int capacity() const { return capacity_; }
    int item_size() const { return item_size_; }
    std::uint16_t flags() const { return flags_; }
    // The first item read as two 16-bit values; -1 and 0 when empty.
    void vl_first_pair(std::int16_t *a, std::int16_t *b) const;

    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void *operator new(std::size_t bytes, on_heap_t) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }
    static void operator delete(void *block, on_heap_t) noexcept;

  protected:
    void set_flags(std::uint16_t flags) { flags_ = flags; }
    void reset_items() { count_ = 0; }
    char *items() const { return items_; }

  private:
    char *alloc_items(int bytes) const;
    void release_items();
    static void *bad_index(); // reports the index, answers null

    std::uint16_t flags_;
    std::uint16_t capacity_;
    std::uint16_t count_;
    std::uint16_t item_size_;
    char *items_;
};

// Frees a list object by its flags (on the heap, from operator new, or not at all).
void vl_delete(vec_list *list);

class vl_iter_t {
  public:
    explicit vl_iter_t(const vec_list &list) : list_(list) { reset(); }
    void reset() { left_ = list_.count(), index_ = 0; }
    void *next() { return left_-- > 0 ? list_[index_++] : nullptr; }

  private:
    const vec_list &list_;
    int left_ = 0;
    int index_ = 0;
};

struct fld_item_t {
    std::int16_t fldno;
    std::int16_t len;
    std::int32_t type;
    std::uint8_t flag;
    std::int32_t value;
    std::int16_t prec;
    std::int16_t scale;
};

class fld_list_t : public vec_list {
  public:
    fld_list_t(int capacity, int mode);              // sorted
    fld_list_t(int capacity, int ignored, int mode); // unsorted, on the heap
    int vl_compare(const void *a, const void *b) const override;
    status_t fl_add_fld(int fldno, int len, int type, int prec, int scale, int flag = 0, int value = 0);
};

struct key_item_t {
    std::uint16_t colno;
    std::uint8_t order; // 2 bits
    std::int16_t v1;
    std::int16_t v2;
    std::int32_t v3;
};

class keydesc_t : public vec_list {
  public:
    keydesc_t(int capacity, int value, int mode);
    keydesc_t(int capacity, char kind, int value, int mode);
    int vl_compare(const void *a, const void *b) const override;
    status_t kd_add_key(int colno, int v1, int v2, int v3, int order);
    char kind() const { return kind_; }
    std::uint8_t value() const { return value_; }

  private:
    std::uint8_t value_;
    char kind_;
};

// ---------------------------------------------------------------------------------------------
// gc_t: a cache of a fixed number of objects, evicting the least recently used.

using gc_free_fn = void (*)(void *object);
using gc_hash_fn = std::uint16_t (*)(const void *object);
using gc_compare_fn = int (*)(const void *cached, const void *probe); // 1 on a match
using gc_keep_fn = bool (*)(const void *object);                      // true: the entry must not be reused

struct gc_entry_t {
    dls_node_t lru;
    dls_node_t hash;
    std::int32_t hash_value; // -1 when empty
    gc_compare_fn compare;
    void *object;
};

class gc_t : public eng_obj_t {
  public:
    gc_t(int entries, int buckets, gc_free_fn free_fn, gc_hash_fn hash_fn, gc_compare_fn compare_fn);
    gc_t(const gc_t &) = delete;
    gc_t &operator=(const gc_t &) = delete;
    ~gc_t();

    // Takes the least recently used entry whose object the keep routine (when set) does not
    // keep, hands that object to the free routine and stores the new one as the most recently
    // used. False, storing nothing, when every entry is kept.
    bool gc_insert(void *object);
    void *gc_search(const void *probe);
    // Files a cached object again under its hash, as the most recently used: its key changed.
    // False when the cache does not hold it.
    bool gc_rekey(const void *object);
    void gc_set_keep(gc_keep_fn keep) { keep_fn_ = keep; }
    void gc_flush();
    int entries() const { return nentries_; }
    bool valid() const { return table_ && buckets_; }

  private:
    int bucket_of(std::uint16_t hash) const { return hash % nbuckets_; }

    std::uint16_t nentries_;
    std::uint16_t nbuckets_;
    dls_head_t lru_;
    gc_entry_t *table_;
    dls_head_t *buckets_;
    gc_free_fn free_fn_;
    gc_hash_fn hash_fn_;
    gc_compare_fn compare_fn_;
    gc_keep_fn keep_fn_ = nullptr;
};

const char *ctime_text(std::time_t value);

// ---------------------------------------------------------------------------------------------
// scratch_t

// Room for n items of T for the length of a call: in the object for up to N of them (the usual
// statement's few tables or columns), so that the compile of a statement takes no allocation
// for them; in a vector for more. The items are not initialised.
template <class T, std::size_t N>
class scratch_t {
  public:
    explicit scratch_t(std::size_t n) {
        if (n > N)
            more_.resize(n);
    }
    scratch_t(const scratch_t &) = delete;
    scratch_t &operator=(const scratch_t &) = delete;
    T *data() { return more_.empty() ? local_ : more_.data(); }

  private:
    T local_[N];
    std::vector<T> more_;
};
