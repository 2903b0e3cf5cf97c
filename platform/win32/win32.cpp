// The kernel32, user32 and comdlg32 stand-in: global memory, modules, code pages, string
// tables, the open-file dialog.
#include "platform/win32/win32.h"

#include "platform/win32/resource.h"

#include <dlfcn.h>
#include <link.h>
#include <fcntl.h>
#include <sys/auxv.h>
#include <strings.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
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

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out,
                        int size) {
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

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out,
                        int size, LPCSTR, BOOL *used_default) {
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
    int units = MultiByteToWideChar(CP_UTF8, 0, answer.c_str(), static_cast<int>(answer.size()),
                                    nullptr, 0);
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
