// Trace switches, the indentation of prints, the size accounting and the node counter of the tree
// classes.
#include "engine/front/model/ftrace.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"

#include <cstring>
#include <ostream>

namespace {
int sz_depth = 0;
std::int16_t psr_nodecnt = 0;
} // namespace

std::int16_t *psr_nodecnt_cur = nullptr;

std::int16_t psr_take_nodeid() {
    if (psr_nodecnt_cur)
        return (*psr_nodecnt_cur)++;
    return psr_nodecnt++;
}

bool vz_letter(int n) {
    char text[256];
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
