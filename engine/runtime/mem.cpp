// The driver's entry point, global memory and the engine's zero-filling allocator.
#include "engine/runtime/mem.h"

#include "engine/runtime/heap.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {
// Most memory here comes zero-filled from GlobalAllocPtr: eng_new goes through global_calloc to
// global_alloc, and eng_delete hands a block back through global_free. The tagged operators of
// eng_obj_t use hm_alloc and hm_free instead. The rest is bounded string copying and thin wrappers
// over the C library.
HMODULE module_handle;
}

BOOL DllMain(HMODULE module, DWORD reason, void *) {
    if (reason == DLL_PROCESS_ATTACH)
        module_handle = module;
    return 1;
}

HMODULE drv_module_handle() { return module_handle; }

void *global_alloc(std::size_t bytes) { return GlobalAllocPtr(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes); }

void *global_calloc(std::size_t count, std::size_t size) {
    // Dividing first detects a product that would wrap to a small block; testing size for 0 keeps
    // the division valid.
    if (size != 0 && count > static_cast<std::size_t>(-1) / size)
        return nullptr;
    return global_alloc(count * size);
}

void global_free(void *block) { GlobalFreePtr(block); }

void *eng_new(std::size_t bytes) { return bytes ? global_calloc(bytes, 1) : nullptr; }

void eng_delete(void *block) {
    if (block)
        global_free(block);
}

// A block made with the tag must go back through hm_free; a plain delete expression would pick the
// untagged operator and reach GlobalFreePtr.
void *eng_obj_t::operator new(std::size_t bytes, on_heap_t) noexcept { return hm_alloc(bytes); }
void eng_obj_t::operator delete(void *block, on_heap_t) noexcept { hm_free(block); }

void str_lower(char *text) {
    for (; *text; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}

void str_fill_copy(char *to, const char *from, std::size_t size) {
    if (size == 0)
        return;
    const std::size_t n = str_bounded_copy(to, from, size);
    // n is at most size - 1, so the terminator is cleared too: "abc" into 8 bytes zeroes bytes 3
    // to 7.
    std::memset(to + n, 0, size - n);
}

std::size_t str_bounded_copy(char *to, const char *from, std::size_t size) {
    if (size == 0)
        return 0;
    if (!from || !from[0]) { // most names a request passes on are empty: no search for their end
        to[0] = 0;
        return 0;
    }
    const std::size_t n = strnlen(from, size - 1);
    if (n)
        std::memcpy(to, from, n);
    to[n] = 0;
    return n;
}

int ut_qsort(void *items, std::size_t count, std::size_t size, int (*compare)(const void *, const void *)) {
    std::qsort(items, count, size, compare);
    return 1;
}

int ut_fflush(std::FILE *stream) { return std::fflush(stream); }

int ut_return0(...) { return 0; }

void *get_user_id(void *, int *id) {
    if (id)
        *id = 0;
    return nullptr;
}
