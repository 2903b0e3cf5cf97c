// Engine start-up and shutdown.
#include "odbc/rq/engine.h"

#include "engine/dict/auth.h"
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/remt.h"
#include "engine/dict/stat.h"
#include "engine/runtime/storage.h"
#include "engine/exec/xec_conn.h"
#include "engine/exec/xec_env.h"
#include "engine/front/parser/psr_env.h"
#include "engine/opt/cost.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/conntgt.h"
#include "engine/runtime/datepic.h"
#include "engine/runtime/dbg.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "odbc/rq/rq.h"
#include "odbc/ssm/ssm.h"

#include <cstring>
#include <string>


namespace {

// Starts the engine for the first connection and counts later connections in and out of one shared
// storage manager. engine_start hands over to engine_attach, which takes storage and, until a
// start has succeeded, runs the table of module steps through engine_init. engine_release gives a
// share back; the last one destroys the manager, but this flag stays true, so the next connection
// makes new storage and skips the chain. The fail step and the recorded step names serve the test
// functions at the end.
bool started = false;

// ---- The start chain ----

status_t step_errtxt(const char *) { return errtxt_register(2, "ZIZ", errmsg_lookup) == 0 ? ST_OK : ST_INTERNAL; }
status_t step_auth(const char *) {
    status_t st;
    auth_init(st);
    return st;
}
// The dictionary runs its catalog statements through the statement manager's requests.
status_t step_ssm(const char *) {
    status_t st = ssm_mgrinit();
    // The runner is installed only once the statement manager is up; after a failure the
    // dictionary keeps whatever runner it had.
    if (st == ST_OK)
        cat_set_runner(rq_runner());
    return st;
}
status_t step_psr(const char *) { return psr_init(); }
status_t step_cost(const char *) { return cost_init(); }
// The connection the executor's system functions read: the current connection handle; the
// positioned statements' cursors are the statement manager's.
class conn_view_t final : public xec_conn_t {
  public:
    // Looked up on each call, so the single conn_view object serves whichever connection is
    // current; null when there is none.
    const char *target() const override {
        cm_srv_t *handle = cm_current();
        return handle ? handle->target : nullptr;
    }
    status_t cursor_rowid(const char *user, const char *cursor, char *pass, char *rowid, SQLCA *ca) const override {
        return ssm_fetchtid_1(user, cursor, pass, rowid, ca);
    }
};
const conn_view_t conn_view;

status_t step_xec(const char *) {
    status_t st;
    xec_initenv(st);
    xec_set_conn(&conn_view);
    return st;
}
status_t step_remt(const char *target) { return remt_mgrinit(target); }
status_t step_ddm(const char *) {
    status_t st;
    ddm_mgrinit(st);
    return st;
}
status_t step_stat(const char *) {
    status_t st;
    stat_init(st);
    return st;
}

struct step_t {
    const char *name;
    status_t (*run)(const char *target);
};

// Array order is run order. An entry missing against ENGINE_STEPS would leave a null run pointer
// for engine_init to call.
const step_t steps[ENGINE_STEPS] = {
    {"errtxt", step_errtxt}, {"auth", step_auth}, {"ssm", step_ssm}, {"psr", step_psr},   {"cost", step_cost},
    {"xec", step_xec},       {"remt", step_remt}, {"ddm", step_ddm}, {"stat", step_stat},
};

int fail_step = -1;
status_t fail_code = ST_OK;
std::string steps_run;

// A connection's share of the storage manager: the first makes it, the others add themselves.
status_t take_storage(const char *database, const char *user, const char *password) {
    // With a manager already current, the database, user and password arguments are ignored and
    // only the user count grows.
    if (sm_hdl_t *sm = sm_current()) {
        sm->sm_add_user();
        return ST_OK;
    }
    sm_hdl_t *sm = nullptr;
    status_t st = sm_hdl_ctor(database, user, password, &sm);
    if (st != ST_OK) {
        delete sm;
        return st;
    }
    sm_set_current(sm);
    return ST_OK;
}

// The storage manager of a connection that goes: the last user shuts it down and destroys it.
status_t drop_storage() {
    sm_hdl_t *sm = sm_current();
    if (!sm)
        return ST_OK;
    if (sm->sm_drop_user() > 0)
        return ST_OK;
    status_t st = sm->sm_shutdown();
    if (st != ST_OK) {
        // With one user the count falls to 0, shutdown fails, and this puts it back to 1: the
        // manager stays current and a later release can try again.
        sm->sm_add_user(); // kept for its last user
        return st;
    }
    sm_set_current(nullptr);
    delete sm;
    return ST_OK;
}

} // namespace

bool engine_started() { return started; }

status_t engine_init(const char *target) {
    for (int i = 0; i < ENGINE_STEPS; ++i) {
        // Tested before the name is recorded: with n = 2 the list reads "errtxt auth" and "ssm" is
        // absent, while a step that fails by itself is listed.
        if (i == fail_step)
            return fail_code;
        steps_run += steps_run.empty() ? "" : " ";
        steps_run += steps[i].name;
        if (status_t st = steps[i].run(target))
            return st;
    }
    return ST_OK;
}

status_t engine_attach(const char *target, const char *user, const char *password) {
    if (!target || !*target)
        return ST_NO_DATABASE;
    if (cm_srv_t *handle = cm_current()) {
        std::memset(handle->user, 0, sizeof handle->user);
        // The copy stops one byte short of the zeroed field, so a long name is cut but still
        // terminated; a null user leaves it empty.
        if (user)
            std::strncpy(handle->user, user, sizeof handle->user - 1);
    }
    date_conf_init();
    char database[CONN_TARGET_MAX + 1];
    conn_target_dbname(target, database, sizeof database);
    elog_set_database(database);
    status_t st = take_storage(database, user, password);
    if (st != ST_OK)
        return st;
    if (!started) {
        hm_conf_init(target);
        if ((st = engine_init(target)) != ST_OK) {
            // Gives back the share just taken. The caller gets the chain's error, not the result
            // of this release.
            drop_storage();
            return st;
        }
    }
    return ST_OK;
}

status_t engine_start(const char *target, const char *user, const char *password) {
    // Both conditions matter: after the last disconnect started is still true but no manager
    // exists, so the call must go through engine_attach.
    if (started && sm_current()) {
        sm_current()->sm_add_user();
        return ST_OK;
    }
    read_dbg_flags();
    status_t st = engine_attach(target, user, password);
    if (st != ST_OK)
        return st;
    started = true;
    return ST_OK;
}

status_t engine_release() { return drop_storage(); }

// ---------------------------------------------------------------------------------------------
// Test support

const char *engine_step_name(int step) { return step >= 0 && step < ENGINE_STEPS ? steps[step].name : ""; }

void engine_fail_step(int n, status_t code) {
    fail_step = n;
    fail_code = code;
    steps_run.clear();
}

const char *engine_steps_run() { return steps_run.c_str(); }

void engine_reset() {
    started = false;
    if (&cat_runner() == rq_runner())
        cat_set_runner(nullptr);
    while (sm_hdl_t *sm = sm_current()) {
        // Cleared before the shutdown, whose result is ignored, so the loop ends even if that
        // fails. User counts are not consulted.
        sm_set_current(nullptr);
        sm->sm_shutdown();
        delete sm;
    }
    dbg_clear_flags();
    steps_run.clear();
}
