// Engine start-up and shutdown: the first connection of the process starts the engine.
//
//   dbg_trace ... dbg_heap_stats   the ten trace switches, from VOZEVEZIZ
//   read_dbg_flags      sets the switches from configuration item 3
//   engine_start        called by every connection's request handle: attach, then once the
//                       module start chain
//   engine_attach       the storage manager for the connection's database
//   engine_init         the module start chain, in its fixed order; the first failure ends it
//   engine_started      whether a start has succeeded in this process
//   sm_release          a disconnect's release of the storage manager (the last user shuts it
//                       down and destroys it)
//
// The storage manager is shared by every connection: a connection that finds one adds itself
// as a user, a disconnect drops itself, and only the last disconnect shuts the manager down.
// The modules stay initialised once the chain has succeeded.
#pragma once

#include "engine/runtime/status.h"

struct sql_session_t;
struct sql_conn_t;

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

constexpr int ST_NO_DATABASE = -20054; // "Database not specified or improperly specified"
constexpr int ST_CONN_NOT_OPEN = -20053; // "Connection not opened"
constexpr int ST_NO_CONNECTION = -20221; // "No active connection"

// Letter i of VOZEVEZIZ ('Y' or 'y') switches flag i on; nothing when the variable is unset.
void read_dbg_flags();

status_t engine_start(const char *target, const char *user, const char *password);
status_t engine_attach(const char *target, const char *user, const char *password);
status_t engine_init(const char *target);
bool engine_started();

// The release of one connection slot of a disconnect; the outcome is the SQLCA's code.
void sm_release(sql_session_t *session, sql_conn_t *slot, SQLCA *ca);

// ---- Test support ----

// The steps of the start chain, in order: "errtxt", "auth", "ssm", "psr", "cost", "xec",
// "remt", "ddm", "stat".
constexpr int ENGINE_STEPS = 9;
const char *engine_step_name(int step);
// Makes step n of the chain answer code instead of running (n < 0: none); the steps that run
// are recorded, in order, in a list that engine_steps_run reads.
void engine_fail_step(int n, status_t code);
const char *engine_steps_run();
// Forgets the start (the next connection runs the chain again) and destroys the storage
// manager.
void engine_reset();
