// The kernel32, user32 and comdlg32 stand-in: global memory, modules, code pages, string
// tables, the open-file dialog.
#include "platform/win32/win32.h"

#include "platform/win32/resource.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZOR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) // clang names it only so
#define ZOR_ASAN 1
#endif
#endif
#if defined(ZOR_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#define ZOR_LSAN_IGNORE(address) __lsan_ignore_object(address)
#else
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)0)
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)0)
#define ZOR_LSAN_IGNORE(address) ((void)0)
#endif

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <new>

// A global block is a 16-byte header followed by the caller's bytes. Blocks of up to 32 KiB
// (header included) come from 64 KiB slabs of one size class each and are kept for reuse when
// freed, in a free list of the freeing thread; larger blocks are allocations of their own. A
// table of 64 KiB address units tells which units are slabs (and of which class) or large
// blocks, so that a handle is checked with two loads and a header read at an address that is
// ours, without a lock and without ever reading through a foreign pointer.
struct win32_global_block {
    std::size_t bytes; // while free: the next free block of its class
    std::uint32_t locks;
    std::atomic<std::uint32_t> magic;
};
static_assert(sizeof(win32_global_block) == 16);

namespace {

constexpr std::uint32_t global_magic = 0x474d454d; // "GMEM"
constexpr std::uint32_t global_freed = 0x46524545; // "FREE"

constexpr std::size_t unit_bits = 16, unit_bytes = std::size_t(1) << unit_bits; // 64 KiB
constexpr std::size_t address_bits = 47; // user addresses on x86-64 and AArch64 (4-level)
constexpr std::size_t leaf_bits = 16;
constexpr std::size_t root_entries = std::size_t(1) << (address_bits - unit_bits - leaf_bits);

// Size classes: 32 << c bytes, header included, c = 0 .. 10; a unit's table entry is c + 1 for
// a slab of class c, large_unit for the first unit of a large block, 0 for anything else.
constexpr int classes = 11;
constexpr std::uint8_t large_unit = 0xff;

std::size_t class_bytes(int c) { return std::size_t(32) << c; }

int class_of(std::size_t total) {
    if (total <= class_bytes(0))
        return 0;
    const int c = std::bit_width(total - 1) - 5; // the least c with 32 << c >= total
    return c < classes ? c : classes;            // classes: too large for a slab
}

// The unit table: a root of leaves of one byte per unit, each leaf made when first needed.
using unit_leaf = std::atomic<std::uint8_t>[std::size_t(1) << leaf_bits];
std::atomic<unit_leaf *> unit_root[root_entries];

std::atomic<std::uint8_t> *unit_entry(std::uintptr_t address, bool make) {
    const std::uintptr_t unit = address >> unit_bits;
    if (unit >> (address_bits - unit_bits))
        return nullptr;
    std::atomic<unit_leaf *> &slot = unit_root[unit >> leaf_bits];
    unit_leaf *leaf = slot.load(std::memory_order_acquire);
    if (!leaf && make) {
        auto *fresh = static_cast<unit_leaf *>(std::calloc(1, sizeof(unit_leaf))); // never freed
        if (!fresh)
            return nullptr;
        if (slot.compare_exchange_strong(leaf, fresh, std::memory_order_acq_rel))
            leaf = fresh;
        else
            std::free(fresh); // another thread made it first: leaf holds its leaf
    }
    return leaf ? &(*leaf)[unit & ((std::size_t(1) << leaf_bits) - 1)] : nullptr;
}

std::uint8_t unit_kind(std::uintptr_t address) {
    std::atomic<std::uint8_t> *e = unit_entry(address, false);
    return e ? e->load(std::memory_order_acquire) : 0;
}

// The caller's bytes are open to the address sanitizer only while the block is in use.
void open_bytes(win32_global_block *b, std::size_t bytes) {
    ASAN_UNPOISON_MEMORY_REGION(b + 1, bytes);
    (void)b, (void)bytes;
}
void close_bytes(win32_global_block *b, std::size_t bytes) {
    ASAN_POISON_MEMORY_REGION(b + 1, bytes);
    (void)b, (void)bytes;
}

// Free small blocks, per class. Each thread has its own lists; a thread that ends leaves its
// blocks to the shared lists, which a thread takes whole when its own list of a class is empty.
struct free_lists {
    win32_global_block *head[classes] = {};
};

struct shared_free_lists {
    std::mutex mutex;
    free_lists lists;
    std::atomic<unsigned> filled{0}; // bit c: the shared list of class c is not empty
};

shared_free_lists &shared_lists() {
    static auto *s = new shared_free_lists; // never destroyed: threads may end after exit
    return *s;
}

// Trivially destructible, so that reaching them takes one thread-local lookup and no check
// that they were made: every allocation and free reads them.
thread_local free_lists own_lists;

// Hands this thread's lists to the shared ones when the thread ends. It is made (and its end
// registered) the first time a list of the thread gets blocks: keep_lists() there.
struct lists_keeper {
    bool kept = false;
    ~lists_keeper() {
        shared_free_lists &s = shared_lists();
        std::lock_guard lock(s.mutex);
        for (int c = 0; c < classes; ++c) {
            win32_global_block *&head = own_lists.head[c];
            if (!head)
                continue;
            win32_global_block *last = head;
            while (last->bytes)
                last = reinterpret_cast<win32_global_block *>(last->bytes);
            last->bytes = reinterpret_cast<std::size_t>(s.lists.head[c]);
            s.lists.head[c] = head;
            head = nullptr;
            s.filled.fetch_or(1u << c, std::memory_order_relaxed);
        }
    }
};

thread_local lists_keeper keeper;

void keep_lists() { keeper.kept = true; }

// This thread's lists, looked up once by the caller: the compiler would repeat the lookup (a
// call into the dynamic linker) at each use of the list head.
free_lists &thread_lists() {
    free_lists *own = &own_lists;
    asm("" : "+r"(own));
    return *own;
}

win32_global_block *take_shared(int c) {
    shared_free_lists &s = shared_lists();
    if (!(s.filled.load(std::memory_order_relaxed) & (1u << c)))
        return nullptr;
    std::lock_guard lock(s.mutex);
    win32_global_block *list = s.lists.head[c];
    s.lists.head[c] = nullptr;
    s.filled.fetch_and(~(1u << c), std::memory_order_relaxed);
    if (list)
        keep_lists();
    return list;
}

// A fresh slab of class c: its first block for the caller, the others on this thread's list.
win32_global_block *new_slab(int c) {
    char *slab = static_cast<char *>(std::aligned_alloc(unit_bytes, unit_bytes));
    std::atomic<std::uint8_t> *entry = slab ? unit_entry(reinterpret_cast<std::uintptr_t>(slab), true) : nullptr;
    if (!entry) {
        std::free(slab);
        return nullptr;
    }
    // A slab lives for the process and holds only our free lists between its blocks' uses:
    // never a leak of its own.
    ZOR_LSAN_IGNORE(slab);
    const std::size_t size = class_bytes(c);
    for (std::size_t at = size; at < unit_bytes; at += size) {
        auto *b = new (slab + at) win32_global_block{};
        b->magic.store(global_freed, std::memory_order_relaxed);
        b->bytes = at + size < unit_bytes ? reinterpret_cast<std::size_t>(slab + at + size)
                                          : reinterpret_cast<std::size_t>(own_lists.head[c]);
        close_bytes(b, size - sizeof(win32_global_block));
    }
    if (size < unit_bytes) {
        own_lists.head[c] = reinterpret_cast<win32_global_block *>(slab + size);
        keep_lists();
    }
    entry->store(static_cast<std::uint8_t>(c + 1), std::memory_order_release);
    auto *first = new (slab) win32_global_block{};
    close_bytes(first, size - sizeof(win32_global_block));
    return first;
}

// The first block of class c when this thread's list of it is empty: from the shared list, or
// from a new slab. Out of line, so that the common case saves no registers for it.
[[gnu::noinline]] win32_global_block *first_block(int c, win32_global_block *&head) {
    head = take_shared(c);
    if (!head)
        return new_slab(c);
    win32_global_block *b = head;
    head = reinterpret_cast<win32_global_block *>(b->bytes);
    return b;
}

win32_global_block *small_block(int c) {
    win32_global_block *&head = thread_lists().head[c];
    if (!head)
        return first_block(c, head);
    win32_global_block *b = head;
    head = reinterpret_cast<win32_global_block *>(b->bytes);
    return b;
}

[[gnu::noinline]] win32_global_block *large_block(std::size_t total) {
    const std::size_t size = (total + unit_bytes - 1) & ~(unit_bytes - 1);
    if (size < total)
        return nullptr;
    void *raw = std::aligned_alloc(unit_bytes, size);
    std::atomic<std::uint8_t> *entry = raw ? unit_entry(reinterpret_cast<std::uintptr_t>(raw), true) : nullptr;
    if (!entry) {
        std::free(raw);
        return nullptr;
    }
    entry->store(large_unit, std::memory_order_release);
    auto *b = new (raw) win32_global_block{};
    close_bytes(b, size - sizeof(win32_global_block));
    return b;
}

// The block whose header is at address, when it is one we handed out and have not freed; kind
// gets its unit's table entry.
win32_global_block *live_block(std::uintptr_t address, std::uint8_t &kind) {
    kind = unit_kind(address);
    const std::uintptr_t offset = address & (unit_bytes - 1);
    if (kind == 0 || (kind == large_unit ? offset != 0 : (offset & (class_bytes(kind - 1) - 1)) != 0))
        return nullptr;
    auto *b = reinterpret_cast<win32_global_block *>(address);
    return b->magic.load(std::memory_order_relaxed) == global_magic ? b : nullptr;
}

win32_global_block *live_block(std::uintptr_t address) {
    std::uint8_t kind;
    return live_block(address, kind);
}

win32_global_block *new_block(UINT flags, SIZE_T bytes) {
    if (bytes > SIZE_MAX - sizeof(win32_global_block))
        return nullptr;
    const std::size_t total = sizeof(win32_global_block) + bytes;
    const int c = class_of(total);
    win32_global_block *b = c < classes ? small_block(c) : large_block(total);
    if (!b)
        return nullptr;
    b->bytes = bytes;
    b->locks = 0;
    open_bytes(b, bytes);
    if (flags & GMEM_ZEROINIT)
        std::memset(static_cast<void *>(b + 1), 0, bytes);
    b->magic.store(global_magic, std::memory_order_relaxed);
    return b;
}

// Frees a live block of the given unit kind; false when another thread freed it meanwhile.
// The rare ends of a free, out of line so that the common one saves no registers for them: a
// large block, and the first block of a list of this thread.
[[gnu::noinline]] bool free_large(win32_global_block *mem) {
    unit_entry(reinterpret_cast<std::uintptr_t>(mem), false)->store(0, std::memory_order_release);
    std::free(mem);
    return true;
}

[[gnu::noinline]] bool start_list(win32_global_block *mem, win32_global_block *&head) {
    keep_lists();
    mem->bytes = 0;
    head = mem;
    return true;
}

bool free_block(win32_global_block *mem, std::uint8_t kind) {
    std::uint32_t expected = global_magic;
    if (!mem->magic.compare_exchange_strong(expected, global_freed, std::memory_order_relaxed))
        return false;
    if (kind == large_unit)
        return free_large(mem);
    const int c = kind - 1;
    close_bytes(mem, class_bytes(c) - sizeof(win32_global_block));
    win32_global_block *&head = thread_lists().head[c];
    if (!head)
        return start_list(mem, head);
    mem->bytes = reinterpret_cast<std::size_t>(head);
    head = mem;
    return true;
}

std::mutex &global_mutex() {
    static std::mutex m;
    return m;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) { return new_block(flags, bytes); }

LPVOID GlobalLock(HGLOBAL mem) {
    if (!mem || !live_block(reinterpret_cast<std::uintptr_t>(mem)))
        return nullptr;
    ++mem->locks;
    return mem + 1;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    if (!mem || !live_block(reinterpret_cast<std::uintptr_t>(mem)) || mem->locks == 0)
        return 0;
    return --mem->locks != 0;
}

HGLOBAL GlobalHandle(LPCVOID locked) {
    const auto address = reinterpret_cast<std::uintptr_t>(locked);
    if (address < sizeof(win32_global_block))
        return nullptr;
    return live_block(address - sizeof(win32_global_block));
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    std::uint8_t kind;
    if (!mem || !live_block(reinterpret_cast<std::uintptr_t>(mem), kind))
        return mem;
    return free_block(mem, kind) ? nullptr : mem;
}

LPVOID GlobalAllocPtr(UINT flags, SIZE_T bytes) {
    win32_global_block *b = new_block(flags, bytes);
    if (!b)
        return nullptr;
    b->locks = 1;
    return b + 1;
}

BOOL GlobalFreePtr(LPCVOID locked) {
    const auto address = reinterpret_cast<std::uintptr_t>(locked);
    std::uint8_t kind;
    win32_global_block *b = address < sizeof(win32_global_block)
                                ? nullptr
                                : live_block(address - sizeof(win32_global_block), kind);
    return b && free_block(b, kind);
}

SIZE_T GlobalSize(HGLOBAL mem) { return mem && live_block(reinterpret_cast<std::uintptr_t>(mem)) ? mem->bytes : 0; }

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

namespace {
thread_local DWORD last_error = 0;
}

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD code) { last_error = code; }

HMODULE win32_module_of(const void *address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fbase)
        return nullptr;
    return static_cast<HMODULE>(info.dli_fbase);
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size) {
    if (!path || size == 0)
        return 0;
    Dl_info info{};
    const char *name = nullptr;
    if (module && dladdr(module, &info) && info.dli_fname)
        name = info.dli_fname;
    if (!name) {
        path[0] = 0;
        return 0;
    }
    std::size_t n = std::strlen(name);
    if (n >= size)
        n = size - 1;
    std::memcpy(path, name, n);
    path[n] = 0;
    return static_cast<DWORD>(n);
}

LPSTR lstrcpyA(LPSTR to, LPCSTR from) { return std::strcpy(to, from); }
LPSTR lstrcatA(LPSTR to, LPCSTR from) { return std::strcat(to, from); }
int lstrlenA(LPCSTR text) { return text ? static_cast<int>(std::strlen(text)) : 0; }
int lstrcmpA(LPCSTR a, LPCSTR b) { return std::strcmp(a ? a : "", b ? b : ""); }

HMODULE GetModuleHandleA(LPCSTR name) {
    if (name)
        return nullptr;
    // The program's entry point lies in the program's own image.
    return win32_module_of(reinterpret_cast<const void *>(getauxval(AT_ENTRY)));
}

// ---- Loading libraries ----

namespace {

// Libraries that LoadLibraryA loaded: their dlopen handles and loads, by base address.
struct loaded_library {
    void *handle;
    int loads;
};

std::map<HMODULE, loaded_library> &loaded_libraries() {
    static auto *map = new std::map<HMODULE, loaded_library>; // never destroyed
    return *map;
}

HMODULE base_of(void *handle) {
    link_map *map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return nullptr;
    return win32_module_of(map->l_ld);
}

} // namespace

HMODULE LoadLibraryA(LPCSTR path) {
    if (!path || !*path)
        return nullptr;
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    HMODULE module = base_of(handle);
    if (!module) {
        dlclose(handle);
        return nullptr;
    }
    std::lock_guard lock(global_mutex());
    auto [it, fresh] = loaded_libraries().try_emplace(module, loaded_library{handle, 0});
    ++it->second.loads;
    if (!fresh)
        dlclose(handle); // the first handle stands for every load
    return module;
}

BOOL FreeLibrary(HMODULE module) {
    if (win32_free_data_module(module))
        return 1;
    void *handle = nullptr;
    {
        std::lock_guard lock(global_mutex());
        auto found = loaded_libraries().find(module);
        if (found == loaded_libraries().end())
            return 0;
        if (--found->second.loads == 0) {
            handle = found->second.handle;
            loaded_libraries().erase(found);
        }
    }
    if (handle)
        dlclose(handle);
    return 1;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!module || !name)
        return nullptr;
    Dl_info info{};
    if (!dladdr(module, &info) || !info.dli_fname)
        return nullptr;
    // The program itself has no file name to open again; dlopen(null) stands for it.
    bool program = module == GetModuleHandleA(nullptr);
    void *handle = dlopen(program ? nullptr : info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void *symbol = dlsym(handle, name);
    dlclose(handle);
    if (!symbol || win32_module_of(symbol) != module)
        return nullptr; // found in another module
    return reinterpret_cast<FARPROC>(symbol);
}

// ---- Code pages: UTF-8 and UTF-16 ----

namespace {

constexpr char32_t replacement_char = 0xFFFD;

// Decodes one UTF-8 sequence at text[*at..end); answers the code point or -1 for an invalid
// sequence (overlong forms, surrogates and values past U+10FFFF included), moving *at past
// what it consumed (one byte for an invalid sequence).
long utf8_next(const unsigned char *text, std::size_t end, std::size_t *at) {
    unsigned char lead = text[(*at)++];
    if (lead < 0x80)
        return lead;
    int extra;
    char32_t cp, min;
    if ((lead & 0xE0) == 0xC0)
        extra = 1, cp = lead & 0x1F, min = 0x80;
    else if ((lead & 0xF0) == 0xE0)
        extra = 2, cp = lead & 0x0F, min = 0x800;
    else if ((lead & 0xF8) == 0xF0)
        extra = 3, cp = lead & 0x07, min = 0x10000;
    else
        return -1;
    std::size_t start = *at;
    for (int i = 0; i < extra; ++i) {
        if (start + i >= end || (text[start + i] & 0xC0) != 0x80)
            return -1;
        cp = (cp << 6) | (text[start + i] & 0x3F);
    }
    *at = start + extra;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return static_cast<long>(cp);
}

// Decodes one UTF-16 unit or surrogate pair; -1 for a lone surrogate.
long utf16_next(LPCWSTR text, std::size_t end, std::size_t *at) {
    char32_t unit = text[(*at)++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return static_cast<long>(unit);
    if (unit > 0xDBFF || *at >= end || text[*at] < 0xDC00 || text[*at] > 0xDFFF)
        return -1;
    char32_t low = text[(*at)++];
    return static_cast<long>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
}

bool known_code_page(UINT code_page) { return code_page == CP_ACP || code_page == CP_UTF8; }

} // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int size) {
    if (!known_code_page(code_page) || !text || length == 0 || size < 0 || (size > 0 && !out))
        return 0;
    std::size_t end = length < 0 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
    auto *bytes = reinterpret_cast<const unsigned char *>(text);
    std::size_t units = 0;
    for (std::size_t at = 0; at < end;) {
        long cp = utf8_next(bytes, end, &at);
        if (cp < 0) {
            if (flags & MB_ERR_INVALID_CHARS)
                return 0;
            cp = replacement_char;
        }
        std::size_t need = cp >= 0x10000 ? 2 : 1;
        if (size > 0) {
            if (units + need > static_cast<std::size_t>(size))
                return 0;
            if (need == 2) {
                out[units] = static_cast<WCHAR>(0xD800 + ((cp - 0x10000) >> 10));
                out[units + 1] = static_cast<WCHAR>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                out[units] = static_cast<WCHAR>(cp);
            }
        }
        units += need;
    }
    return static_cast<int>(units);
}

std::size_t wcstombs(char *out, const WCHAR *text, std::size_t size) {
    std::size_t n = 0;
    for (; text[n] && (!out || n < size); ++n) {
        if (text[n] > 0xFF)
            return static_cast<std::size_t>(-1);
        if (out)
            out[n] = static_cast<char>(text[n]);
    }
    if (out && n < size)
        out[n] = 0;
    return n;
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int size, LPCSTR,
                        BOOL *used_default) {
    if (used_default)
        *used_default = 0;
    if (!known_code_page(code_page) || !text || length == 0 || size < 0 || (size > 0 && !out))
        return 0;
    std::size_t end = static_cast<std::size_t>(length);
    if (length < 0) {
        end = 0;
        while (text[end])
            ++end;
        ++end;
    }
    std::size_t bytes = 0;
    for (std::size_t at = 0; at < end;) {
        long cp = utf16_next(text, end, &at);
        if (cp < 0) {
            if (flags & WC_ERR_INVALID_CHARS)
                return 0;
            cp = replacement_char;
        }
        unsigned char buf[4];
        std::size_t need;
        if (cp < 0x80) {
            buf[0] = static_cast<unsigned char>(cp), need = 1;
        } else if (cp < 0x800) {
            buf[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
            buf[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), need = 2;
        } else if (cp < 0x10000) {
            buf[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            buf[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), need = 3;
        } else {
            buf[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
            buf[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            buf[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            buf[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F)), need = 4;
        }
        if (size > 0) {
            if (bytes + need > static_cast<std::size_t>(size))
                return 0;
            std::memcpy(out + bytes, buf, need);
        }
        bytes += need;
    }
    return static_cast<int>(bytes);
}

// ---- String tables ----

namespace {

struct string_table {
    const win32_string_resource *entries;
    std::size_t count;
};

std::map<HMODULE, string_table> &string_tables() {
    static auto *tables = new std::map<HMODULE, string_table>; // never destroyed
    return *tables;
}

} // namespace

void win32_set_string_table(HMODULE module, const win32_string_resource *table, SIZE_T count) {
    std::lock_guard lock(global_mutex());
    string_tables()[module] = string_table{table, table ? count : 0};
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    LPCWSTR text = nullptr;
    {
        std::lock_guard lock(global_mutex());
        auto found = string_tables().find(module);
        if (found == string_tables().end())
            return 0;
        for (std::size_t i = 0; i < found->second.count; ++i)
            if (found->second.entries[i].id == id)
                text = found->second.entries[i].text;
    }
    if (!text)
        return 0;
    int n = 0;
    while (text[n] && n < size - 1) {
        buffer[n] = text[n];
        ++n;
    }
    buffer[n] = 0;
    return n;
}

// ---- The open-file dialog ----

namespace {

struct dialog_state {
    bool answer_set = false;
    std::string answer;
    win32_open_file_listener listener = nullptr;
};

dialog_state &dialog() {
    static auto *state = new dialog_state; // never destroyed
    return *state;
}

thread_local DWORD dialog_error = 0;

// The answer a person would give: the test hook's path, else the environment's.
std::string dialog_answer() {
    std::lock_guard lock(global_mutex());
    if (dialog().answer_set)
        return dialog().answer;
    const char *env = std::getenv("VTD_OPEN_DOCUMENT");
    return env ? env : "";
}

} // namespace

void win32_set_open_file_answer(const char *path) {
    std::lock_guard lock(global_mutex());
    dialog().answer_set = path != nullptr;
    dialog().answer = path ? path : "";
}

void win32_set_open_file_listener(win32_open_file_listener listener) {
    std::lock_guard lock(global_mutex());
    dialog().listener = listener;
}

DWORD CommDlgExtendedError() { return dialog_error; }

BOOL GetOpenFileNameW(OPENFILENAMEW *dialog_data) {
    dialog_error = 0;
    if (!dialog_data || !dialog_data->lpstrFile || dialog_data->nMaxFile == 0) {
        dialog_error = CDERR_INITIALIZATION;
        return 0;
    }
    std::string answer = dialog_answer();
    if (answer.empty())
        return 0; // cancelled
    int units = MultiByteToWideChar(CP_UTF8, 0, answer.c_str(), static_cast<int>(answer.size()), nullptr, 0);
    if (units <= 0 || static_cast<DWORD>(units) >= dialog_data->nMaxFile) {
        dialog_error = FNERR_BUFFERTOOSMALL;
        dialog_data->lpstrFile[0] = static_cast<WCHAR>(units + 1 > 0xFFFF ? 0xFFFF : units + 1);
        return 0;
    }
    LPWSTR file = dialog_data->lpstrFile;
    MultiByteToWideChar(CP_UTF8, 0, answer.c_str(), static_cast<int>(answer.size()), file, units);
    file[units] = 0;

    int name = units;
    while (name > 0 && file[name - 1] != u'/')
        --name;
    int dot = units;
    while (dot > name && file[dot - 1] != u'.')
        --dot;
    dialog_data->nFileOffset = static_cast<WORD>(name);
    dialog_data->nFileExtension = static_cast<WORD>(dot > name ? dot : 0);
    if (dialog_data->lpstrFileTitle && dialog_data->nMaxFileTitle > 0) {
        DWORD n = 0;
        for (; name + static_cast<int>(n) < units && n + 1 < dialog_data->nMaxFileTitle; ++n)
            dialog_data->lpstrFileTitle[n] = file[name + n];
        dialog_data->lpstrFileTitle[n] = 0;
    }

    win32_open_file_listener listener;
    {
        std::lock_guard lock(global_mutex());
        listener = dialog().listener;
    }
    if (listener)
        listener(file);
    return 1;
}

// ---- memory probes ----

namespace {

// Moves the bytes through a pipe: the kernel answers EFAULT where the process has no access,
// instead of faulting. Writing out tests reading; reading back into the same place tests
// writing (the values are the ones just read).
BOOL probe(const void *address, std::uintptr_t bytes, bool write_back) {
    if (!address)
        return 1;
    static std::mutex m;
    static int fds[2] = {-1, -1};
    std::lock_guard lock(m);
    if (fds[0] < 0 && pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return 1;
    constexpr std::uintptr_t chunk = 4096;
    char scratch[chunk];
    auto *p = static_cast<const char *>(address);
    for (std::uintptr_t done = 0; done < bytes;) {
        std::uintptr_t n = bytes - done < chunk ? bytes - done : chunk;
        if (write(fds[1], p + done, n) != static_cast<ssize_t>(n))
            return 1;
        char *into = write_back ? const_cast<char *>(p + done) : scratch;
        if (read(fds[0], into, n) != static_cast<ssize_t>(n)) {
            while (read(fds[0], scratch, chunk) > 0) // leave the pipe empty
                ;
            return 1;
        }
        done += n;
    }
    return 0;
}

} // namespace

BOOL IsBadReadPtr(const void *address, std::uintptr_t bytes) { return probe(address, bytes, false); }
BOOL IsBadWritePtr(void *address, std::uintptr_t bytes) { return probe(address, bytes, true); }

namespace {

// The value of name: an exact match, else the first whose name differs only in case.
const char *environment_value(LPCSTR name) {
    if (!name || !*name)
        return nullptr;
    if (const char *exact = std::getenv(name))
        return exact;
    std::size_t length = std::strlen(name);
    for (char **entry = environ; entry && *entry; ++entry)
        if (strncasecmp(*entry, name, length) == 0 && (*entry)[length] == '=')
            return *entry + length + 1;
    return nullptr;
}

} // namespace

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
    const char *value = environment_value(name);
    if (!value) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    std::size_t length = std::strlen(value);
    if (!buffer || length >= size)
        return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

// ---- The C runtime's _wremove and the debugger's output ----

int _wremove(LPCWSTR path) {
    if (!path)
        return -1;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, path, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return -1;
    std::string narrow(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, -1, narrow.data(), bytes, nullptr, nullptr);
    return std::remove(narrow.c_str()) == 0 ? 0 : -1;
}

namespace {

std::atomic<win32_debug_output_hook> debug_output_hook{nullptr};

} // namespace

void win32_set_debug_output_hook(win32_debug_output_hook hook) { debug_output_hook = hook; }

void OutputDebugStringA(LPCSTR text) {
    if (win32_debug_output_hook hook = debug_output_hook.load())
        hook(text ? text : "");
}
