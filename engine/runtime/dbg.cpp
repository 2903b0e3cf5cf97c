// The engine's trace switches.
#include "engine/runtime/dbg.h"

#include "engine/runtime/conf.h"

bool dbg_trace = false;
bool dbg_treesize = false;
bool dbg_internal = false;
bool dbg_exec = false;
bool dbg_opt = false;
bool dbg_remote = false;
bool dbg_print_detail = false;
bool dbg_ssm_mem = false;
bool dbg_heap_items = false;
bool dbg_heap_stats = false;

namespace {

bool *const flags[ENGINE_DEBUG_FLAGS] = {
    &dbg_trace,  &dbg_treesize,     &dbg_internal, &dbg_exec,       &dbg_opt,
    &dbg_remote, &dbg_print_detail, &dbg_ssm_mem,  &dbg_heap_items, &dbg_heap_stats,
};

} // namespace

void read_dbg_flags() {
    char text[31] = {};
    if (conf_get_item("", 3, sizeof text, text) != 0)
        return;
    for (int i = 0; i < ENGINE_DEBUG_FLAGS && text[i]; ++i)
        if (text[i] == 'Y' || text[i] == 'y')
            *flags[i] = true;
}

void dbg_clear_flags() {
    for (bool *flag : flags)
        *flag = false;
}
