// Trace switches, the indentation of prints, the size accounting and the node counter of the tree
// classes.
#include "engine/front/model/ftrace.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

namespace {
int sz_depth = 0;
std::int16_t psr_nodecnt = 0;

constexpr std::size_t CONF_TEXT = 256; // the area conf_get_item fills for vz_letter

// The switch as the outermost vz_hold_t of the thread read it on the first demand. A hold is
// the thread's own: another thread reads the switch itself. One record of plain data, so that
// a demand finds the thread's copy in one step: the text is kept up to the area's size, which
// is all that a switch can be read by (a longer one is no switch).
struct held_switch_t {
    int depth = 0;
    bool read = false;
    std::size_t size = 0;      // the switch's whole length
    char text[CONF_TEXT] = {}; // its first CONF_TEXT - 1 characters
};
thread_local held_switch_t held;

// The thread's held switch, read on the first demand; null outside every hold.
const held_switch_t *held_switch() {
    held_switch_t &h = held;
    if (h.depth == 0)
        return nullptr;
    if (!h.read) {
        const char *v = std::getenv("VOZEVEZIZ");
        h.size = v ? std::strlen(v) : 0;
        const std::size_t kept = h.size < CONF_TEXT ? h.size : CONF_TEXT - 1;
        if (kept)
            std::memcpy(h.text, v, kept);
        h.text[kept] = 0;
        h.read = true;
    }
    return &h;
}
} // namespace

std::int16_t *psr_nodecnt_cur = nullptr;

std::int16_t psr_take_nodeid() {
    if (psr_nodecnt_cur)
        return (*psr_nodecnt_cur)++;
    return psr_nodecnt++;
}

vz_hold_t::vz_hold_t() : held_(&held) {
    auto &h = *static_cast<held_switch_t *>(held_);
    if (h.depth++ == 0)
        h.read = false;
}

vz_hold_t::~vz_hold_t() { --static_cast<held_switch_t *>(held_)->depth; }

const char *vz_held() {
    const held_switch_t *h = held_switch();
    return h ? h->text : nullptr;
}

bool vz_letter(int n) {
    if (const held_switch_t *h = held_switch()) // a text too long for the area is no switch, as conf_get_item answers
        return n >= 1 && h->size < CONF_TEXT && static_cast<int>(h->size) >= n &&
               (h->text[n - 1] == 'Y' || h->text[n - 1] == 'y');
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
