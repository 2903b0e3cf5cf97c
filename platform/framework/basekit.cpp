// basekit stand-in: the creation-failure report, the logging flags and the block chains.
#include "platform/framework/basekit.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <utility>

namespace {

// The values kept for tests: the last ones, so that a host that never clears them stays small.
constexpr std::size_t kept_values = 1024;

struct log_flags {
    std::mutex mutex;
    DWORD current = 0;
    std::vector<DWORD> set;
};

log_flags &flags_state() {
    static auto *state = new log_flags; // never destroyed
    return *state;
}

// The reports since a test last took them; the oldest are dropped past this size.
constexpr std::size_t kept_report_bytes = 64 * 1024;

struct fatal_reports {
    std::mutex mutex;
    std::string text;
};

fatal_reports &reports_state() {
    static auto *state = new fatal_reports; // never destroyed
    return *state;
}

} // namespace

int RCfatalerr(CLSID clsid, int, HRESULT hr, const char *module, int line) {
    char report[512];
    std::snprintf(report, sizeof report, "RCfatalerr: creating %s failed with 0x%08X (%s, line %d)\n",
                  com_guid_text(clsid).c_str(), static_cast<unsigned>(hr), module ? module : "?", line);
    OutputDebugStringA(report);
    fatal_reports &s = reports_state();
    std::lock_guard lock(s.mutex);
    if (s.text.size() > kept_report_bytes)
        s.text.erase(0, s.text.size() - kept_report_bytes / 2);
    s.text += report;
    return 0;
}

std::string zbase_take_fatal_reports() {
    fatal_reports &s = reports_state();
    std::lock_guard lock(s.mutex);
    return std::exchange(s.text, {});
}

void HRSetLogErrFlags(DWORD flags) {
    log_flags &s = flags_state();
    std::lock_guard lock(s.mutex);
    s.current = flags;
    if (s.set.size() == kept_values)
        s.set.erase(s.set.begin());
    s.set.push_back(flags);
}

DWORD HRGetLogErrFlags() {
    log_flags &s = flags_state();
    std::lock_guard lock(s.mutex);
    return s.current;
}

std::vector<DWORD> zbase_log_flags_set() {
    log_flags &s = flags_state();
    std::lock_guard lock(s.mutex);
    return s.set;
}

void zbase_clear_log_flags() {
    log_flags &s = flags_state();
    std::lock_guard lock(s.mutex);
    s.set.clear();
}

namespace {

std::atomic<LONG> plex_blocks{0};

} // namespace

ZPlex *ZPlex::Create(ZPlex *&head, UINT count, UINT size) {
    std::size_t items = std::size_t(count) * size; // cannot overflow: two 32-bit factors
    void *block = ::operator new(sizeof(ZPlex) + items, std::align_val_t(alignof(ZPlex)), std::nothrow);
    if (!block)
        return nullptr;
    ZPlex *made = new (block) ZPlex{head};
    head = made;
    ++plex_blocks;
    return made;
}

void ZPlex::FreeDataChain() {
    ZPlex *block = this;
    while (block) {
        ZPlex *next = block->next;
        block->~ZPlex();
        ::operator delete(block, std::align_val_t(alignof(ZPlex)));
        --plex_blocks;
        block = next;
    }
}

LONG zbase_plex_blocks() { return plex_blocks; }
