// Trace switches, the indentation of prints, the size accounting and the node counter of the tree
// classes.
#include "engine/front/model/ftrace.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>

namespace {
int sz_depth = 0;
std::int16_t psr_nodecnt = 0;

// The switch as the outermost vz_hold_t of the thread read it on the first demand; its memory
// stays for the next one. A hold is the thread's own: another thread reads the switch itself.
thread_local int hold_depth = 0;
thread_local bool held_read = false;
thread_local std::string held;
constexpr std::size_t CONF_TEXT = 256; // the area conf_get_item fills for vz_letter
} // namespace

std::int16_t *psr_nodecnt_cur = nullptr;

std::int16_t psr_take_nodeid() {
    if (psr_nodecnt_cur)
        return (*psr_nodecnt_cur)++;
    return psr_nodecnt++;
}

vz_hold_t::vz_hold_t() {
    if (hold_depth++ == 0)
        held_read = false;
}

vz_hold_t::~vz_hold_t() { --hold_depth; }

const char *vz_held() {
    if (hold_depth == 0)
        return nullptr;
    if (!held_read) {
        const char *v = std::getenv("VOZEVEZIZ");
        held.assign(v ? v : "");
        held_read = true;
    }
    return held.c_str();
}

bool vz_letter(int n) {
    if (vz_held()) // a text too long for the area is no switch, as conf_get_item answers
        return n >= 1 && held.size() < CONF_TEXT && static_cast<int>(held.size()) >= n &&
               (held[n - 1] == 'Y' || held[n - 1] == 'y');
    char text[CONF_TEXT];
    if (n < 1 || conf_get_item("", 3, sizeof text, text) != 0)
        return false;
    if (static_cast<int>(std::strlen(text)) < n)
        return false;
    return text[n - 1] == 'Y' || text[n - 1] == 'y';
}

bool vz_tracing(int n) { return ssm_internal_depth == 0 && vz_letter(n); }

void indent(std::ostream &out, int n) {
    for (int i = 0; i < n; ++i)
        out << "|   ";
}

void sz_enter() { ++sz_depth; }

void sz_leave(const char *tag, std::int32_t total, std::int32_t own) {
    --sz_depth;
    if (!vz_tracing(2))
        return;
    indent(elog_trace(), sz_depth);
    elog_trace() << tag << total << " (" << own << ")\n";
}
