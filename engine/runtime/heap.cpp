// Engine heaps: the primitive heap, heap handles and pointer-bump blocks, and the current heap.
#include "engine/runtime/heap.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <cstring>

namespace {

constexpr std::size_t ALIGN = 16;

std::size_t align_up(std::size_t n) { return (n + ALIGN - 1) & ~(ALIGN - 1); }
char *align_up(char *p) { return reinterpret_cast<char *>(align_up(reinterpret_cast<std::uintptr_t>(p))); }

#ifdef ZOR_HEAP_SPLIT_DEFAULT
bool split_default = true;
#else
bool split_default = false;
#endif

} // namespace

// The heap proper, shared by every handle of one heap.
struct hm_data_t {
    std::uint16_t refs;
    dls_head_t items;
    std::uint32_t chunk;
    std::uint32_t total;
    std::uint32_t freed;
    std::uint32_t nitems;
    std::uint32_t allocs;
    std::uint32_t frees;
    std::uint32_t free_bytes;
    heap_item_t *print_item; // scratch of hm_print_items
    std::uint32_t print_size;
    char *print_end;
    bool split;
    dls_head_t blocks;        // split mode: every live block
    std::uint32_t older_room; // more than the largest block any item but the newest holds
};

namespace {

// The first item's reserved area holds the heap record and room for one placed handle.
constexpr std::size_t ITEM_HEADER = (sizeof(heap_item_t) + ALIGN - 1) & ~(ALIGN - 1);
constexpr std::size_t FIRST_RESERVE = (sizeof(hm_data_t) + sizeof(hm_hdl_t) + ALIGN - 1) & ~(ALIGN - 1);
// Added to a request when it needs an item of its own: the header and an aligned length word.
constexpr std::size_t ITEM_OVERHEAD = ITEM_HEADER + ALIGN;

// A split-mode block: its list node, then the length word right before the caller's bytes.
struct split_block_t {
    dls_node_t node;
    std::uint32_t pad;
    std::uint32_t length;
};
static_assert(sizeof(split_block_t) % ALIGN == 0);

std::uint32_t &length_word(void *block) {
    return *reinterpret_cast<std::uint32_t *>(static_cast<char *>(block) - sizeof(std::uint32_t));
}

rt_process_t process = {"QREUTIL", nullptr, 0, 0, 256, 1024};

// ----- primitive heap

struct phm_entry_t {
    char *start;
    std::size_t size; // 0: empty entry
};

struct phm_state_t {
    phm_entry_t *table; // in the first block
    int count;
    int os_blocks;
    int single_merges;
    int double_merges;
} phm;

int phm_give_back(void *address, std::size_t size);

void phm_print(const char *block, std::size_t size) {
    phm_stat_t s = phm_stat();
    elog_tracef("\n\n");
    elog_tracef("P r i m i t i v e   H e a p  M a n a g e r   S t a t s\n\n");
    elog_tracef("High Mark  Single merges    Double merges   No:Of Big Chunks \n");
    elog_tracef("--------- ---------------  ---------------  ----------------- \n");
    elog_tracef("%7d   %11d   %11d   %10d \n", s.entries, s.single_merges, s.double_merges, s.os_blocks);
    elog_tracef(" Chunk Start Addr.  Chunk End Addr. Total free_mem  No:Of Free entries \n");
    elog_tracef(" -----------------  --------------- -------------- ------------------- \n");
    elog_tracef("%10p     %10p    %10zu      %10d\n", static_cast<const void *>(block),
                static_cast<const void *>(block + size), s.free_total, s.empty_entries);
    elog_trace().flush();
}

char *os_block(std::size_t size) {
    char *b = static_cast<char *>(global_alloc(size));
    if (b)
        ++phm.os_blocks;
    return b;
}

// Index (1-based) of a free entry slot, appending one when none is empty; 0 when full.
int phm_slot() {
    for (int i = 1; i <= phm.count; ++i)
        if (phm.table[i].size == 0)
            return i;
    if (phm.count + 1 >= PHM_ENTRIES)
        return 0;
    return ++phm.count;
}

void phm_trim() {
    while (phm.count > 0 && phm.table[phm.count].size == 0)
        --phm.count;
}

char *phm_carve(int i, std::size_t size) {
    char *p = phm.table[i].start;
    phm.table[i].start += size;
    phm.table[i].size -= size;
    phm_trim();
    return p;
}

// ----- items

heap_item_t *item_new(std::size_t total, std::size_t reserve) {
    total = std::max(total, ITEM_HEADER + reserve);
    auto *it = static_cast<heap_item_t *>(phm_alloc(total));
    if (!it) {
        err_trace(MOD_NONE, "heap_item_t_C", "No mem !");
        return nullptr;
    }
    it->node.owner = it;
    it->start = reinterpret_cast<char *>(it) + ITEM_HEADER + reserve;
    it->next_free = it->start;
    it->free_bytes = static_cast<std::uint32_t>(total - ITEM_HEADER - reserve);
    it->total = static_cast<std::uint32_t>(total);
    return it;
}

// Bytes a block of size takes at the item's next free byte (alignment included).
std::size_t item_need(const heap_item_t *it, std::size_t size) {
    char *data = align_up(it->next_free + sizeof(std::uint32_t));
    return static_cast<std::size_t>(data - it->next_free) + size;
}

// Out of line: the common path of hmh_alloc then saves no registers for it.
[[gnu::noinline]] void *split_alloc(hm_data_t *d, std::size_t size) {
    auto *b = static_cast<split_block_t *>(std::calloc(1, sizeof(split_block_t) + size));
    if (!b) {
        err_trace(MOD_NONE, "hmh_alloc", "No mem !");
        return nullptr;
    }
    b->node.owner = b;
    b->length = static_cast<std::uint32_t>(size + sizeof(std::uint32_t));
    dls_append(&d->blocks, &b->node);
    d->total += static_cast<std::uint32_t>(sizeof(split_block_t) + size);
    ++d->allocs;
    return b + 1;
}

void split_free_all(hm_data_t *d) {
    while (auto *b = static_cast<split_block_t *>(dls_pop(&d->blocks)))
        std::free(b);
}

} // namespace

rt_process_t &rt_process() { return process; }
void hm_set_split(bool split) { split_default = split; }
bool hm_split() { return split_default; }

void *phm_alloc(std::size_t size) {
    std::size_t rounded = ((size + PHM_BLOCK - 1) / PHM_BLOCK) * PHM_BLOCK;
    if (rounded == 0)
        rounded = PHM_BLOCK;
    if (!phm.table) {
        constexpr std::size_t table_bytes = sizeof(phm_entry_t) * PHM_ENTRIES;
        std::size_t first = std::max(rounded, ((table_bytes + size + PHM_BLOCK - 1) / PHM_BLOCK) * PHM_BLOCK);
        char *b = os_block(first);
        if (!b) {
            err_trace(MOD_NONE, "phm_alloc", "No mem !");
            return nullptr;
        }
        phm.table = reinterpret_cast<phm_entry_t *>(b);
        phm.table[1] = {b + table_bytes, first - table_bytes};
        phm.count = 1;
        if (process.stats)
            phm_print(b, first);
    }
    size = align_up(size);
    for (int i = 1; i <= phm.count; ++i)
        if (phm.table[i].size >= size)
            return phm_carve(i, size);

    char *b = os_block(rounded);
    if (!b) {
        err_trace(MOD_NONE, "phm_alloc", "No mem !");
        return nullptr;
    }
    int i = phm_slot();
    if (i == 0) {
        err_trace(MOD_NONE, "phm_alloc", "free table full"); // the block's rest is not kept
        return b;
    }
    phm.table[i] = {b, rounded};
    char *p = phm_carve(i, size);
    if (process.stats)
        phm_print(b, rounded);
    return p;
}

void phm_free(void *address, std::size_t size) {
    if (!address || !phm.table)
        return;
    std::memset(address, 0, align_up(size));
    phm_give_back(address, size);
}

namespace {

// Answers the entry that holds the extent now (0: none, the table is full).
int phm_give_back(void *address, std::size_t size) {
    size = align_up(size);
    char *a = static_cast<char *>(address);
    int lower = 0, upper = 0;
    for (int i = 1; i <= phm.count && !(lower && upper); ++i) {
        phm_entry_t &e = phm.table[i];
        if (e.size == 0)
            continue;
        if (e.start + e.size == a)
            lower = i;
        else if (e.start == a + size)
            upper = i;
    }
    if (lower && upper) {
        phm.table[lower].size += size + phm.table[upper].size;
        phm.table[upper].size = 0;
        phm_trim();
        ++phm.double_merges;
        return lower;
    }
    if (lower) {
        phm.table[lower].size += size;
        ++phm.single_merges;
        return lower;
    }
    if (upper) {
        phm.table[upper].start = a;
        phm.table[upper].size += size;
        ++phm.single_merges;
        return upper;
    }
    if (int i = phm_slot()) {
        phm.table[i] = {a, size};
        return i;
    }
    err_trace(MOD_NONE, "phm_free", "free table full"); // the extent is not reused
    return 0;
}

// Gives an item back, zero-filled as far as it was written (the primitive heap keeps its free
// extents zero-filled); answers the entry that holds it now. When the entry above holds the
// extent right after the item and the item below (still in use) ends right at it, no free
// extent can end at the item: the item joins the entry above as the table walk would have
// found, without the walk. An ending heap gives back its items newest first, and items made
// one after another lie one after another.
int item_free(heap_item_t *it, int above, const heap_item_t *below) {
    if (!phm.table)
        return 0;
    const std::size_t total = it->total;
    std::memset(static_cast<void *>(it), 0, static_cast<std::size_t>(it->next_free - reinterpret_cast<char *>(it)));
    char *a = reinterpret_cast<char *>(it);
    const std::size_t size = align_up(total);
    if (above > 0 && above <= phm.count && phm.table[above].size != 0 && phm.table[above].start == a + size && below &&
        reinterpret_cast<const char *>(below) + align_up(below->total) == a) {
        phm.table[above].start = a;
        phm.table[above].size += size;
        ++phm.single_merges;
        return above;
    }
    return phm_give_back(it, total);
}

} // namespace

phm_stat_t phm_stat() {
    phm_stat_t s{phm.count, phm.single_merges, phm.double_merges, phm.os_blocks, 0, 0};
    for (int i = 1; i <= phm.count; ++i) {
        s.free_total += phm.table[i].size;
        if (phm.table[i].size == 0)
            ++s.empty_entries;
    }
    return s;
}

// ----- engine heaps

hm_hdl_t::hm_hdl_t(int tree, int) : data_(nullptr) {
    std::uint32_t chunk = static_cast<std::uint32_t>(tree ? process.tree_chunk : process.param_chunk);
    heap_item_t *it = item_new(chunk, FIRST_RESERVE);
    if (!it) {
        err_trace(MOD_NONE, "hm_hdl_t__ct", "No mem !");
        return;
    }
    auto *d = new (reinterpret_cast<char *>(it) + ITEM_HEADER) hm_data_t{};
    dls_init(&d->items);
    dls_init(&d->blocks);
    dls_append(&d->items, &it->node);
    d->refs = 1;
    d->chunk = chunk;
    d->total = it->total;
    d->nitems = 1;
    d->free_bytes = it->free_bytes;
    d->split = split_default;
    data_ = d;
}

hm_hdl_t::hm_hdl_t(const hm_hdl_t &other) : data_(other.data_) {
    if (data_)
        ++data_->refs;
}

hm_hdl_t::~hm_hdl_t() {
    hm_data_t *d = data_;
    if (!d || --d->refs > 0)
        return;
    split_free_all(d);
    // Newest to oldest: the first item, which holds the heap record and maybe this handle, goes
    // last. Each item is taken off the list before the one above it is freed, so that it is
    // still in use then.
    auto *it = static_cast<heap_item_t *>(dls_pop_last(&d->items));
    int above = 0;
    while (it) {
        auto *below = static_cast<heap_item_t *>(dls_pop_last(&d->items));
        above = item_free(it, above, below);
        it = below;
    }
}

void *hm_hdl_t::operator new(std::size_t, hm_hdl_t &existing) noexcept {
    if (!existing.data_)
        return nullptr;
    auto *first = static_cast<heap_item_t *>(existing.data_->items.next->owner);
    return first->start - sizeof(hm_hdl_t);
}

namespace {

// Carves size bytes and their length word at the item's next free byte.
void *carve(hm_data_t *d, heap_item_t *it, std::size_t size) {
    std::size_t need = item_need(it, size);
    char *data = it->next_free + (need - size);
    it->next_free += need;
    it->free_bytes -= static_cast<std::uint32_t>(need);
    length_word(data) = static_cast<std::uint32_t>(size + sizeof(std::uint32_t));
    ++d->allocs;
    d->free_bytes -= static_cast<std::uint32_t>(size + sizeof(std::uint32_t));
    return data;
}

// The size of the largest block an item holds, plus one; 0 when it holds none. A block takes
// its length word and the alignment besides its bytes.
std::uint32_t fit_room(const heap_item_t *it) {
    const std::size_t need = item_need(it, 0);
    return it->free_bytes < need ? 0 : static_cast<std::uint32_t>(it->free_bytes - need + 1);
}

// A block that the newest item has no room for: from an older item, or from a new one. Out of
// line, so that the common case (a bump in the newest item) saves no registers for it.
[[gnu::noinline]] void *alloc_elsewhere(hm_data_t *d, heap_item_t *newest, std::size_t size) {
    // The older items are walked only when one of them may hold the block; a walk that finds
    // none learns exactly which blocks they hold.
    heap_item_t *it = nullptr;
    if (size < d->older_room) {
        std::uint32_t room = 0;
        dls_iter_t iter(&d->items);
        iter.next2();
        while (auto *cand = static_cast<heap_item_t *>(iter.next2())) {
            if (item_need(cand, size) <= cand->free_bytes) {
                it = cand;
                break;
            }
            room = std::max(room, fit_room(cand));
        }
        if (!it)
            d->older_room = room;
    }
    if (!it) {
        d->older_room = std::max(d->older_room, fit_room(newest));
        std::size_t total = d->chunk * ((size + ITEM_OVERHEAD + d->chunk - 1) / d->chunk);
        it = item_new(total, 0);
        if (!it)
            return nullptr;
        dls_append(&d->items, &it->node);
        d->total += it->total;
        ++d->nitems;
        d->free_bytes += it->free_bytes;
    }
    return carve(d, it, size);
}

} // namespace

void *hmh_alloc(hm_hdl_t *heap, std::size_t size) {
    if (!heap || !heap->data()) {
        err_trace(MOD_NONE, "hmh_alloc", "!this");
        return nullptr;
    }
    hm_data_t *d = heap->data();
    if (d->split)
        return split_alloc(d, size);
    // The newest item first: it is where the room usually is.
    auto *newest = static_cast<heap_item_t *>(d->items.prev->owner);
    if (item_need(newest, size) <= newest->free_bytes)
        return carve(d, newest, size);
    return alloc_elsewhere(d, newest, size);
}

void hmh_itm_free(hm_hdl_t *heap, void *block) {
    if (!heap || !heap->data()) {
        err_trace(MOD_NONE, "hmh_itm_free", "!this");
        return;
    }
    if (!block)
        return;
    hm_data_t *d = heap->data();
    std::uint32_t &len = length_word(block);
    if (process.dfree_check && len == 0) {
        trace_out(0, "Already freed once\n");
        trace_flush();
        return;
    }
    d->free_bytes += len;
    d->freed += len;
    ++d->frees;
    len = 0;
    if (d->split) {
        auto *b = reinterpret_cast<split_block_t *>(static_cast<char *>(block) - sizeof(split_block_t));
        dls_unlink(&b->node);
        std::free(b);
    }
}

void hmh_hdl_free(hm_hdl_t *heap) {
    if (!heap || !heap->data()) {
        err_trace(MOD_NONE, "hmh_hdl_free", "!this");
        return;
    }
    hm_data_t *d = heap->data();
    split_free_all(d);
    d->older_room = UINT32_MAX; // every item is empty again: the next walk measures them
    dls_iter_t iter(&d->items);
    while (auto *it = static_cast<heap_item_t *>(iter.next())) {
        std::size_t usable = static_cast<std::size_t>(reinterpret_cast<char *>(it) + it->total - it->start);
        std::memset(it->start, 0, usable);
        it->next_free = it->start;
        it->free_bytes = static_cast<std::uint32_t>(usable);
    }
}

void hm_hdl_t_stat(const hm_hdl_t *heap, hm_stat_t *stat) {
    if (!heap || !heap->data()) {
        err_trace(MOD_NONE, "hm_hdl_t_stat", "!this");
        return;
    }
    const hm_data_t *d = heap->data();
    *stat = {d->total, d->freed, d->nitems, d->allocs, d->frees, d->free_bytes};
}

void hm_print_items(const hm_hdl_t *heap) {
    if (!heap || !heap->data())
        return;
    hm_data_t *d = heap->data();
    elog_tracef("=================== Item stats==================\n\n");
    elog_tracef("Item id   Start Pointer    End pointer   Item Size  Free Sp\n\n");
    elog_tracef("-------   -------------    -----------   ---------  -------\n\n");
    int n = 0;
    dls_iter_t iter(&d->items);
    while (auto *it = static_cast<heap_item_t *>(iter.next())) {
        d->print_item = it;
        d->print_size = it->total;
        d->print_end = reinterpret_cast<char *>(it) + it->total;
        elog_tracef("%7d   %11p   %11p   %10u  %10u\n", ++n, static_cast<void *>(it), static_cast<void *>(d->print_end),
                    it->total, it->free_bytes);
    }
    elog_tracef("\n");
    elog_trace().flush();
}

void *hm_alloc(std::size_t size) {
    if (!process.current) {
        err_trace(MOD_NONE, "hm_alloc", "no current heap");
        return nullptr;
    }
    return hmh_alloc(process.current, size);
}

void hm_free(void *block) {
    if (!process.current) {
        err_trace(MOD_NONE, "hm_free", "no current heap");
        return;
    }
    hmh_itm_free(process.current, block);
}

hm_hdl_t *hm_get_hdl() { return process.current; }

hm_hdl_t *hm_set_hdl(hm_hdl_t *heap) {
    hm_hdl_t *old = process.current;
    process.current = heap;
    return old;
}

status_t hm_conf_init(const char *context) {
    std::int32_t v;
    if (conf_get_item(context, 13, sizeof v, &v) == 0 && v > 0)
        process.tree_chunk = v;
    if (conf_get_item(context, 14, sizeof v, &v) == 0 && v > 0)
        process.param_chunk = v;
    return ST_OK;
}
