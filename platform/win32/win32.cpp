#include "platform/win32/win32.h"

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <unordered_set>

// A global block is a 16-byte header followed by the caller's bytes.
struct win32_global_block {
    std::size_t bytes;
    std::uint32_t locks;
    std::uint32_t magic;
};
static_assert(sizeof(win32_global_block) == 16);

namespace {

constexpr std::uint32_t global_magic = 0x474d454d; // "GMEM"

std::mutex &global_mutex() {
    static std::mutex m;
    return m;
}

std::unordered_set<const win32_global_block *> &global_live() {
    static auto *live = new std::unordered_set<const win32_global_block *>; // never destroyed
    return *live;
}

bool global_is_live(const win32_global_block *b) {
    std::lock_guard lock(global_mutex());
    return global_live().count(b) != 0;
}

} // namespace

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
    void *raw = (flags & GMEM_ZEROINIT) ? std::calloc(1, sizeof(win32_global_block) + bytes)
                                        : std::malloc(sizeof(win32_global_block) + bytes);
    if (!raw)
        return nullptr;
    auto *b = static_cast<win32_global_block *>(raw);
    b->bytes = bytes;
    b->locks = 0;
    b->magic = global_magic;
    std::lock_guard lock(global_mutex());
    global_live().insert(b);
    return b;
}

LPVOID GlobalLock(HGLOBAL mem) {
    if (!mem || !global_is_live(mem))
        return nullptr;
    ++mem->locks;
    return mem + 1;
}

BOOL GlobalUnlock(HGLOBAL mem) {
    if (!mem || !global_is_live(mem) || mem->locks == 0)
        return 0;
    return --mem->locks != 0;
}

HGLOBAL GlobalHandle(LPCVOID locked) {
    if (!locked)
        return nullptr;
    // Address arithmetic only: a foreign pointer is never read through.
    auto candidate = reinterpret_cast<const win32_global_block *>(
        reinterpret_cast<std::uintptr_t>(locked) - sizeof(win32_global_block));
    return global_is_live(candidate) ? const_cast<HGLOBAL>(candidate) : nullptr;
}

HGLOBAL GlobalFree(HGLOBAL mem) {
    if (!mem)
        return nullptr;
    {
        std::lock_guard lock(global_mutex());
        if (global_live().erase(mem) == 0)
            return mem;
    }
    mem->magic = 0;
    std::free(mem);
    return nullptr;
}

SIZE_T GlobalSize(HGLOBAL mem) { return mem && global_is_live(mem) ? mem->bytes : 0; }

DWORD GetTickCount() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<DWORD>(static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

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
