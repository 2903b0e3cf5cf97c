// The engine's trace switches, read from the letters of VOZEVEZIZ (configuration item 3).
//
//   dbg_trace ... dbg_heap_stats   the ten switches
//   read_dbg_flags                 sets the switches the configuration names
//   dbg_clear_flags                turns every switch off
#pragma once

constexpr int ENGINE_DEBUG_FLAGS = 10;
extern bool dbg_trace;        // 0: trace texts of the statement manager, parser, executor
extern bool dbg_treesize;     // 1: tree sizes printed with trees
extern bool dbg_internal;     // 2: tracing also during the engine's own statements
extern bool dbg_exec;         // 3: executor levels, projection phases, joins
extern bool dbg_opt;          // 4: optimizer tree prints
extern bool dbg_remote;       // 5: remote tables
extern bool dbg_print_detail; // 6: detail of the tree prints
extern bool dbg_ssm_mem;      // 7: statement memory statistics
extern bool dbg_heap_items;   // 8: heap item prints of statement heaps
extern bool dbg_heap_stats;   // 9: heap manager statistics

// Letter i of VOZEVEZIZ ('Y' or 'y') switches flag i on; nothing when the variable is unset.
void read_dbg_flags();
void dbg_clear_flags();
