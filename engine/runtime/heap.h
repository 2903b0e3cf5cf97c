// Engine heaps: per-statement memory that is thrown away as a whole.
//
//   phm_alloc, phm_free   primitive heap: first-fit extents of large zero-filled blocks
//   hm_hdl_t              a heap handle; copies share the heap, the last one destroys it
//   hmh_alloc             pointer-bump allocation of a zero-filled, 16-byte aligned block
//   hmh_itm_free          marks a block free (its space returns at the next reset)
//   hmh_hdl_free          resets the whole heap, zero-filling it
//   hm_alloc, hm_free     the same on the process-wide current heap
//   hm_set_hdl            makes a heap current, answering the previous one
//   hm_cur_guard_t        scope object that makes the remembered heap current again
//
// In split mode (the sanitizer build's default) every block is its own allocation and a free
// really frees it, so the address sanitizer sees use after free and double frees.
#pragma once

#include "engine/runtime/lists.h"
#include "engine/runtime/status.h"

#include <cstddef>
#include <cstdint>

struct hm_data_t;

struct heap_item_t {
    dls_node_t node; // owner is the item itself
    char *start;
    char *next_free;
    std::uint32_t free_bytes;
    std::uint32_t total;
};

struct hm_stat_t {
    std::uint32_t total;
    std::uint32_t freed;
    std::uint32_t items;
    std::uint32_t allocs;
    std::uint32_t frees;
    std::uint32_t free_bytes;
};

class hm_hdl_t {
  public:
    enum { HM_PARAM = 0, HM_TREE = 1 };

    hm_hdl_t(int tree, int kind = 0);
    hm_hdl_t(const hm_hdl_t &other);
    hm_hdl_t &operator=(const hm_hdl_t &) = delete;
    ~hm_hdl_t();

    bool valid() const { return data_ != nullptr; }
    hm_data_t *data() const { return data_; }

    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void operator delete(void *block) noexcept { eng_delete(block); }
    // A new handle placed inside an existing heap's first item; its release does nothing.
    static void *operator new(std::size_t bytes, hm_hdl_t &existing) noexcept;
    static void operator delete(void *, hm_hdl_t &) noexcept {}

  private:
    hm_data_t *data_;
};

void *hmh_alloc(hm_hdl_t *heap, std::size_t size);
void hmh_itm_free(hm_hdl_t *heap, void *block);
void hmh_hdl_free(hm_hdl_t *heap);
void hm_hdl_t_stat(const hm_hdl_t *heap, hm_stat_t *stat);
void hm_print_items(const hm_hdl_t *heap);

void *hm_alloc(std::size_t size);
void hm_free(void *block);
hm_hdl_t *hm_get_hdl();
hm_hdl_t *hm_set_hdl(hm_hdl_t *heap);
status_t hm_conf_init(const char *context);

// Remembers the current heap; makes it current again on every way out of the scope.
class hm_cur_guard_t {
  public:
    hm_cur_guard_t() : saved_(hm_get_hdl()) {}
    hm_cur_guard_t(const hm_cur_guard_t &) = delete;
    hm_cur_guard_t &operator=(const hm_cur_guard_t &) = delete;
    ~hm_cur_guard_t() { hm_set_hdl(saved_); }

  private:
    hm_hdl_t *saved_;
};

// Runtime process block.
struct rt_process_t {
    char module[8];           // "QREUTIL"
    hm_hdl_t *current;        // current heap
    std::int32_t stats;       // heap statistics switch
    std::int32_t dfree_check; // double-free check switch
    std::int32_t param_chunk; // chunk size of parameter heaps
    std::int32_t tree_chunk;  // chunk size of tree heaps
};
rt_process_t &rt_process();

// Heaps made from now on give every block its own allocation (split) or carve items (not).
void hm_set_split(bool split);
bool hm_split();

void *phm_alloc(std::size_t size);
void phm_free(void *address, std::size_t size);

struct phm_stat_t {
    int entries; // entries in use (the high mark)
    int single_merges;
    int double_merges;
    int os_blocks;
    std::size_t free_total;
    int empty_entries;
};
phm_stat_t phm_stat();

constexpr std::size_t PHM_BLOCK = 51200; // operating-system block size
constexpr int PHM_ENTRIES = 1024;        // free-table entries
