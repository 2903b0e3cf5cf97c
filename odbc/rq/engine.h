// Engine start-up and shutdown: the first connection of the process starts the engine.
//
//   engine_start        called by every connection's request handle: attach, then once the
//                       module start chain
//   engine_attach       the storage manager for the connection's database
//   engine_init         the module start chain, in its fixed order; the first failure ends it
//   engine_started      whether a start has succeeded in this process
//   engine_release      a disconnect's release of the storage manager (the last user shuts it
//                       down and destroys it)
//
// The storage manager is shared by every connection: a connection that finds one adds itself
// as a user, a disconnect drops itself, and only the last disconnect shuts the manager down.
// The modules stay initialised once the chain has succeeded.
#pragma once

#include "engine/runtime/status.h"

constexpr int ST_NO_DATABASE = -20054;   // "Database not specified or improperly specified"
constexpr int ST_CONN_NOT_OPEN = -20053; // "Connection not opened"
constexpr int ST_NO_CONNECTION = -20221; // "No active connection"

status_t engine_start(const char *target, const char *user, const char *password);
status_t engine_attach(const char *target, const char *user, const char *password);
status_t engine_init(const char *target);
bool engine_started();

status_t engine_release();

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
