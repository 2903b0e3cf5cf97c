// Statement manager: its trace switches and trace prints (the stages of a compilation, built
// trees, the memory of the compiled statements).
//
//   ssm_internal, ssm_tracing, ssm_trace, ssm_trace_text   trace switches and "SSM: " lines
//   ssm_print_stage, ssm_print_built      a statement after the parse or the optimization,
//                                        a built tree with its size
//   ssm_track_start, ssm_track_stop, ssm_track, ssm_untrack, ssm_print_tracked   the memory
//                                        statistics of the compiled statements (dbg_ssm_mem)
#include "odbc/ssm/ssm_impl.h"

#include "engine/front/parser/grammar/psr_mask.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/dbg.h"

#include <cstdio>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

stmtinfo **tracked = nullptr; // dbg_ssm_mem: the records compiled so far
int tracked_size = 0;

void print_mem_stats(const stmtinfo *rec) {
    elog_tracef("Memory Stats for Generic Caches  Heap Manager Handle\n");
    elog_tracef("====================================================\n");
    const hm_hdl_t *heaps[2] = {rec->tree_heap, rec->param_heap};
    for (const hm_hdl_t *h : heaps) {
        hm_stat_t s{};
        if (h)
            hm_hdl_t_stat(h, &s);
        elog_tracef("[%08x.%04x] %s chunks %u total %u wasted %u frees %u freed %u\n", rec->key.tick, rec->key.pid,
                    rec->dynamic ? "Dynamic" : "Static", s.items, s.total, s.free_bytes, s.frees, s.freed);
    }
}

void rule(char c, int n) { elog_tracef("%s\n", std::string(static_cast<std::size_t>(n), c).c_str()); }

} // namespace

void ssm_track_start(int records) {
    if (tracked)
        return;
    tracked = static_cast<stmtinfo **>(eng_new(sizeof(stmtinfo *) * static_cast<std::size_t>(records)));
    if (!tracked)
        err_trace(MOD_SSM, "ssm_mgrinit", "arr_alloc");
    tracked_size = tracked ? records : 0;
}

void ssm_track_stop() {
    eng_delete(tracked);
    tracked = nullptr;
    tracked_size = 0;
}

bool ssm_tracing() { return ssm_internal() ? dbg_internal : dbg_trace; }

void ssm_trace(const char *format, long value) {
    if (!ssm_tracing())
        return;
    char line[256];
    std::snprintf(line, sizeof line, format, value);
    trace_out(3, line);
}

void ssm_trace_text(const char *format, const char *text) {
    if (!ssm_tracing())
        return;
    char line[256];
    std::snprintf(line, sizeof line, format, psr_mask_secret(text).c_str());
    trace_out(3, line);
}

// The captioned print of a statement after the parse or the optimization.
void ssm_print_stage(const char *user, sql_cmd_t *stmt, const char *caption) {
    elog_tracef("Query node for %s (pid = %d)%s\n", user ? user : "", static_cast<int>(getpid()),
                ctime_text(std::time(nullptr)));
    rule('-', 79);
    elog_tracef("%s", caption);
    elog_trace().flush();
    const bool detail = dbg_print_detail;
    dbg_print_detail = false;
    stmt->print();
    dbg_print_detail = detail;
    if (dbg_treesize) {
        std::int32_t size = 0;
        stmt->sz(size);
        elog_tracef("\n TREE SIZE %ld\n", static_cast<long>(size));
    }
    elog_trace().flush();
}

void ssm_print_built(sql_cmd_t *stmt) {
    std::int32_t size = 0;
    stmt->sz(size);
    rule('-', 79);
    stmt->print();
    rule('-', 40);
    elog_tracef("\n TREE SIZE %ld\n", static_cast<long>(size));
    elog_trace().flush();
    ssm_trace("SSM: Built tree ; size = %ld", size);
}

void ssm_print_tracked() {
    for (int i = 0; tracked && i < tracked_size; ++i)
        if (tracked[i] && tracked[i]->stmt)
            print_mem_stats(tracked[i]);
}

void ssm_track(stmtinfo *rec) {
    elog_tracef("In Ssm_get_tree\n\n\n");
    for (int i = 0; tracked && i < tracked_size; ++i)
        if (!tracked[i]) {
            tracked[i] = rec;
            break;
        }
    ssm_print_tracked();
    if (dbg_heap_items) {
        hm_print_items(rec->param_heap);
        hm_print_items(rec->tree_heap);
    }
}

void ssm_untrack(const stmtinfo *rec) {
    if (!tracked)
        return;
    for (int i = 0; i < tracked_size; ++i)
        if (tracked[i] == rec)
            tracked[i] = nullptr;
}
