// Allocating and freeing the handles, disconnecting, cancelling and SQLError.
#include "engine/runtime/sqlda.h"
#include "odbc/api/connattr.h"
#include "odbc/api/ctype.h"
#include "odbc/api/drv.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

// Builds and takes down the chain of environment, connection and statement handles, each child
// linked into its parent's list. Most entry points resolve the handle, ask dbc_check or stmt_check
// whether the call fits the current state, do the work, then let dbc_after or stmt_after move the
// state. Free, cancel and disconnect all reach stmt_close, which ends the cursor and, when
// dropping, the statement itself. Failures leave a code in the handle's err, which drv_error later
// turns into a report. Teardown runs from the bottom up: statements, connection, environment.
void da_free(SQLDA **area) {
    SQLDA *a = *area;
    if (!a)
        return;
    for (int i = 0; i < a->n_alloc; ++i) {
        global_free(a->data[i]); // ignores what is no global block, a null pointer too
        global_free(a->ind[i]);
    }
    sqlda_free(a);
    *area = nullptr;
}

SQLRETURN drv_alloc_env(SQLHENV *phenv) {
    if (!phenv)
        return SQL_ERROR;
    *phenv = SQL_NULL_HENV;
    odbc_env_t *env = env_alloc();
    if (!env)
        return SQL_ERROR;
    // The caller's handle is already null here, so a failed session leaves nothing behind once env
    // is freed.
    if (sess_new(&env->session) != 0 || !env->session) {
        env_free(env);
        return SQL_ERROR;
    }
    env->state = E1;
    *phenv = env;
    return SQL_SUCCESS;
}

SQLRETURN drv_alloc_connect(SQLHENV henv, SQLHDBC *phdbc) {
    odbc_env_t *env = handle_env(henv);
    if (!env)
        return SQL_INVALID_HANDLE;
    if (!phdbc)
        return set_error(env, OE_ARGUMENT);
    *phdbc = SQL_NULL_HDBC;
    odbc_dbc_t *c = dbc_alloc();
    if (!c)
        return set_error(env, OE_NOMEM);
    sqlca_init(&c->ca);
    c->option(SQL_AUTOCOMMIT) = 1;
    c->state = C2;
    c->env = env;
    env_append_dbc(env, c);
    // E2 stands as long as a connection is listed; drv_free_connect goes back to E1 with the last
    // one, and drv_free_env refuses until then.
    env->state = E2;
    *phdbc = c;
    return SQL_SUCCESS;
}

SQLRETURN drv_alloc_stmt(SQLHDBC hdbc, SQLHSTMT *phstmt) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_ALLOC_STMT))
        return refuse(c, code);
    if (!phstmt)
        return set_error(c, OE_ARGUMENT);
    *phstmt = SQL_NULL_HSTMT;
    odbc_stmt_t *s = stmt_alloc();
    if (!s)
        return set_error(c, OE_NOMEM);
    sqlca_init(&s->ca);
    s->state = S1;
    s->dbc = c;
    dbc_append_stmt(c, s);
    dbc_after(c, DC_ALLOC_STMT, SQL_SUCCESS);
    *phstmt = s;
    return SQL_SUCCESS;
}

namespace {

// The fetch buffer as a fresh statement has it.
void reset_fetch(odbc_stmt_t *s) {
    s->rows_held = 1;
    s->current_row = 0;
    s->batch_fresh = false;
    s->rows_per_fetch = 1;
    s->end_of_data = false;
}

void drop(odbc_stmt_t *s) {
    s->cols.clear();
    s->params.clear();
    sess_desc_free(s);
    s->text[0] = 0;
    // The connection is taken out of s first, because it is still needed after the unlinking and s
    // is freed at the end.
    odbc_dbc_t *c = s->dbc;
    dbc_unlink_stmt(c, s);
    if (!c->head)
        dbc_after(c, DC_LAST_STMT_DROPPED, SQL_SUCCESS);
    stmt_free(s);
}

} // namespace

// Unlike stmt_close, this neither calls the engine nor ends a transaction nor moves the
// statement's state; it only drops the local traces of the cursor. A prepared statement keeps its
// areas and merely loses its row position.
void stmt_forget_cursor(odbc_stmt_t *s) {
    s->cursor_open = false;
    if (s->last_exec == EXEC_PREPARED) {
        s->current_row = 0;
        s->batch_fresh = false;
        return;
    }
    da_free(&s->out_da);
    da_free(&s->in_da);
    s->gets.clear();
    reset_fetch(s);
}

// The statement's work ends with its close, a statement waiting for data at execution
// included; the cursor is gone even when the engine's close fails.
SQLRETURN stmt_close(odbc_stmt_t *s, bool dropping) {
    SQLRETURN rc = SQL_SUCCESS;
    if (s->cursor_open) {
        if (int code = sess_close(s))
            rc = set_error(s, code);
        s->cursor_open = false;
    }
    // The transaction is ended even after a failed close, but the first error wins: this one is
    // recorded only if the close went well. It is copied from the connection because the caller
    // looks at the statement.
    if (autocommit_end(s->dbc, SQL_COMMIT) == SQL_ERROR && rc == SQL_SUCCESS)
        rc = set_error(s, s->dbc->err);
    // A drop takes the other branch for a prepared statement too, since its areas must be released
    // before the statement goes.
    if (!dropping && s->last_exec == EXEC_PREPARED) {
        s->current_row = 0; // the prepared statement and its areas stay
        s->batch_fresh = false;
    } else {
        da_free(&s->out_da);
        da_free(&s->in_da);
        s->gets.clear();
        if (!dropping)
            reset_fetch(s);
    }
    // After drop the statement no longer exists, so nothing but rc may be used from here on.
    if (dropping)
        drop(s);
    else
        stmt_after(s, SC_CLOSE, rc);
    return rc;
}

SQLRETURN drv_free_stmt(SQLHSTMT hstmt, SQLUSMALLINT option) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // The option is unsigned, so one upper bound is enough; the default branch below is left with
    // SQL_CLOSE and SQL_DROP.
    if (option > SQL_RESET_PARAMS)
        return set_error(s, OE_OPTION);
    if (int code = stmt_check(s, SC_FREE_STMT, option))
        return refuse(s, code);
    switch (option) {
    case SQL_UNBIND:
        s->cols.clear();
        s->gets.clear();
        return SQL_SUCCESS;
    case SQL_RESET_PARAMS:
        s->params.clear();
        param_reset(s);
        return SQL_SUCCESS;
    default:
        // The range test relies on S8, S9 and S10 being consecutive. The cancel transition must
        // come before stmt_close applies its own.
        if (s->state >= S8 && s->state <= S10) { // need data: cancelled first
            param_reset(s);
            stmt_after(s, SC_CANCEL, SQL_SUCCESS);
        }
        // A dropped statement is gone whatever its close answered: no handle is left to report
        // on, and a failure would send the driver manager to another handle's diagnostics.
        if (option == SQL_DROP) {
            stmt_close(s, true);
            return SQL_SUCCESS;
        }
        return stmt_close(s, false);
    }
}

SQLRETURN drv_cancel(SQLHSTMT hstmt) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_CANCEL))
        return refuse(s, code);
    // The state moves first because drv_free_stmt checks it again for SQL_CLOSE. Cancelling
    // therefore also closes an open cursor and ends the autocommit transaction.
    stmt_after(s, SC_CANCEL, SQL_SUCCESS);
    return drv_free_stmt(hstmt, SQL_CLOSE);
}

SQLRETURN drv_disconnect(SQLHDBC hdbc) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_DISCONNECT))
        return refuse(c, code);
    conn_attrs_free(c->attrs);
    SQLRETURN rc = SQL_SUCCESS;
    // The loop ends because each dropping close unlinks the head, so the next statement takes its
    // place.
    while (c->head) {
        if (stmt_close(c->head, true) != SQL_SUCCESS) {
            // The statement and its own error are gone by now, so the connection carries a general
            // code and the disconnect goes on.
            c->err = -75; // "Error while freeing stmt"
            rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    if (!c->env->session)
        return set_error(c, OE_GENERAL);
    // A browse connect that is still asking (C3) holds no session slot yet.
    int code = c->state == C3 ? 0 : sess_disconnect(c);
    // This runs before code is examined, so the registry is cleared even when the disconnect
    // failed, provided the session has no other use.
    if (!sess_in_use(c->env->session))
        ctype_registry_clear();
    if (code != 0)
        return set_error(c, OE_DISCONNECT);
    dbc_after(c, DC_DISCONNECT, SQL_SUCCESS);
    return rc;
}

SQLRETURN drv_free_connect(SQLHDBC hdbc) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_FREE_CONNECT))
        return refuse(c, code);
    odbc_env_t *env = c->env;
    // The unlinking is tested last because it changes the list. A connection its environment does
    // not list is reported as invalid and not freed.
    if (!env || env->state < E2 || !env_unlink_dbc(env, c)) {
        c->err = OE_GENERAL;
        return SQL_INVALID_HANDLE;
    }
    env->state = env->head ? E2 : E1;
    // After a disconnect the slots are already null, and deleting null does nothing, so the second
    // call does no harm.
    conn_attrs_free(c->attrs);
    sess_forget(c);
    dbc_free(c);
    return SQL_SUCCESS;
}

SQLRETURN drv_free_env(SQLHENV henv) {
    odbc_env_t *env = handle_env(henv);
    if (!env)
        return SQL_INVALID_HANDLE;
    if (env->state == E2 || env->head)
        return set_error(env, OE_SEQUENCE);
    sess_delete(env->session);
    env_free(env);
    return SQL_SUCCESS;
}

SQLRETURN drv_error(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *msg,
                    SQLSMALLINT msg_max, SQLSMALLINT *msg_len) {
    std::int32_t *slot = nullptr;
    std::string *detail = nullptr;
    // The most specific handle given decides alone. If hstmt is given but invalid, hdbc and henv
    // are not tried and the answer is SQL_INVALID_HANDLE.
    if (hstmt) {
        if (odbc_stmt_t *s = handle_stmt(hstmt))
            slot = &s->err;
    } else if (hdbc) {
        if (odbc_dbc_t *c = handle_dbc(hdbc)) {
            slot = &c->err;
            // The detail text belongs to one error code; once a different error has replaced it,
            // the old text must not be reported with it.
            detail = c->err == c->detail_code ? &c->detail : nullptr;
        }
    } else if (henv) {
        if (odbc_env_t *env = handle_env(henv))
            slot = &env->err;
    }
    if (!slot)
        return SQL_INVALID_HANDLE;
    return static_cast<SQLRETURN>(sqlstate_report(slot, reinterpret_cast<char *>(state), native,
                                                  reinterpret_cast<char *>(msg), msg_max, msg_len, detail));
}
