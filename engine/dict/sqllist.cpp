// Statement lists and the index description of a scan: the list records, the number lists,
// the predicate and index lists and the index description's key arrays.
#include "engine/dict/sqllist.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>

ptr_list_t *numlist_new() {
    auto *list = new (on_heap) ptr_list_t(0);
    if (!list) {
        err_trace(MOD_PSR, "numlist_new", "No mem !");
        return nullptr;
    }
    list->set_ownership(PL_OWN_NONE); // items live inside the nodes
    return list;
}

status_t numlist_add(ptr_list_t *&list, std::int16_t num) {
    // A list made here reaches the caller through the reference, and stays there, empty, if the
    // element's block then cannot be had.
    if (!list && !(list = numlist_new()))
        return ST_NOMEM;
    auto *it = static_cast<num_item_t *>(hm_alloc(sizeof(num_item_t)));
    if (!it) {
        err_trace(MOD_PSR, "numlist_add", "No mem !");
        return ST_NOMEM;
    }
    it->num = num;
    // Link and number share one block; the item pointer leads straight to num, which is why
    // numlist_at can read it as a 16-bit number.
    list->append(&it->link, &it->num);
    return ST_OK;
}

// A null list and an index without an item both give -1, so a stored -1 cannot be told from a
// missing one.
std::int16_t numlist_at(const ptr_list_t *list, int index) {
    const void *item = list ? list->nth(index) : nullptr;
    return item ? *static_cast<const std::int16_t *>(item) : std::int16_t(-1);
}

// ----- sql_predlist

sql_predlist::~sql_predlist() {
    // An element is its own node: read the link before the element goes.
    pl_node_t *n = head();
    for (int i = 0, c = count(); i < c; ++i) {
        pl_node_t *next = n->next;
        if (ownership() != PL_OWN_NONE)
            hm_free(n->item);
        else
            eng_delete(n->item);
        n = next;
    }
    // The elements are gone, so the base class must not find them when its destructor runs.
    reset();
}

void *sql_predlist::operator new(std::size_t bytes, on_heap_t) noexcept { return hm_alloc(bytes); }
void sql_predlist::operator delete(void *block, on_heap_t) noexcept { hm_free(block); }

// A destroying delete receives the object still alive, so it must call the destructor itself.
// Ownership is read first, since the list cannot be asked afterwards. Only ownership 1 returns the
// list to the engine heap, while its elements go there for any non-zero value.
void sql_predlist::operator delete(sql_predlist *list, std::destroying_delete_t) noexcept {
    const bool heap = list->ownership() == PL_OWN_HEAP;
    list->~sql_predlist();
    if (heap)
        hm_free(list);
    else
        eng_delete(list);
}

// ----- sql_idxlist

void sql_idxlist::clear() {
    pl_iter_t it(*this);
    while (auto *idx = static_cast<idxinfo_t *>(it.next())) {
        delete idx->preds;
        idx->preds = nullptr;
        // idxinfo_t has no destructor that releases its key arrays or index handle, so this has to
        // come before the delete.
        idx->idx_free();
        delete idx;
    }
    reset();
}

// ----- sql_vallist

sql_vallist::sql_vallist(int capacity, int mode) : vec_list(sizeof(void *), capacity, VL_ON_HEAP, mode) {
    set_flags(VL_ON_HEAP);
}

// ----- idxinfo_t

idxinfo_t::idxinfo_t()
    : heap(0), idxhdl(nullptr), keycols(nullptr), keypos(nullptr), keytype(nullptr), keywidth(nullptr) {
    rflag = tblno = 0;
    reset();
}

idxinfo_t::idxinfo_t(on_heap_t) : idxinfo_t() { heap = 1; }

// Overwrites the pointers without releasing anything; a record that owns arrays or a handle needs
// idx_free first.
void idxinfo_t::reset() {
    rflag = tblno = 0;
    owner[0] = name[0] = '\0';
    std::memset(type, 0, sizeof type);
    std::memset(order, 0, sizeof order);
    std::memset(compress, 0, sizeof compress);
    std::memset(method, 0, sizeof method);
    segid = 0;
    idxid[0] = rssid_t(0);
    idxid[1] = rssid_t(-1);
    rt_idxid = 0;
    scanpos = 0;
    idxhdl = nullptr;
    scanhdl = nullptr;
    keyvals = covvals = colvals = nullptr;
    nullcmp = wholeidx = 0;
    preds = nullptr;
    keyblock = nullptr;
    keyop = w3 = 0;
    nused = 0;
    scanflag = multicol = 0;
    keycols = keypos = nullptr;
    keytype = keywidth = nullptr;
    nkeys = 0;
    single = 2;
    fixedkey = prefix = 0;
}

namespace {
template <class T>
T *key_array(std::uint8_t heap, int n) {
    // For n = 3 this is 6 bytes for the 16-bit arrays and 12 for the 32-bit ones.
    std::size_t bytes = sizeof(T) * static_cast<std::size_t>(n);
    void *p = heap ? hm_alloc(bytes) : eng_new(bytes);
    if (!p)
        err_trace(MOD_OPT, "idxinfo_t::idx_alloc", "No mem !");
    return static_cast<T *>(p);
}
} // namespace

// The old arrays go first, and their pointers are all overwritten at once. Since st is ST_OK even
// when an array is null, a caller has to look at the pointers themselves.
void idxinfo_t::idx_alloc(status_t &st, int n) {
    idx_release();
    keycols = key_array<std::int16_t>(heap, n);
    keypos = key_array<std::int16_t>(heap, n);
    keytype = key_array<std::int32_t>(heap, n);
    keywidth = key_array<std::int32_t>(heap, n);
    st = ST_OK;
}

// The heap flag must be the one the arrays were allocated under. The pointers still hold the old
// addresses afterwards, so they must be replaced or cleared before the next release, as idx_alloc
// and idx_free do.
status_t idxinfo_t::idx_release() {
    void *arrays[] = {keycols, keypos, keytype, keywidth};
    for (void *a : arrays) {
        if (!a)
            continue;
        if (heap)
            hm_free(a);
        else
            eng_delete(a);
    }
    return ST_OK;
}

// Leaves all five pointers null, so calling it again releases nothing twice.
void idxinfo_t::idx_free() {
    idx_release();
    keycols = keypos = nullptr;
    keytype = keywidth = nullptr;
    delete idxhdl;
    idxhdl = nullptr;
}

void *idxinfo_t::operator new(std::size_t bytes, on_heap_t) noexcept { return hm_alloc(bytes); }
void idxinfo_t::operator delete(void *block, on_heap_t) noexcept { hm_free(block); }

void idxinfo_t::operator delete(idxinfo_t *idx, std::destroying_delete_t) noexcept {
    // Read before the destructor ends the record's life; it selects the allocator that gets the
    // block back.
    const bool heap = idx->heap;
    idx->~idxinfo_t();
    if (heap)
        hm_free(idx);
    else
        eng_delete(idx);
}
