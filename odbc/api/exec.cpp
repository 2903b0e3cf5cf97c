// Statement preparation and execution: SQLPrepare, SQLExecDirect, SQLExecute, the prepare and
// execution cores, the fetch buffer layout and the cursor names.
#include "engine/runtime/sqlda.h"
#include "odbc/api/drv.h"
#include "odbc/api/escape.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

constexpr int FETCH_BATCH_BYTES = 1000;

// A text whose given length runs past a zero character would lose what follows it: refused as
// a syntax error (zeros only up to the end are the terminator counted in).
bool zero_inside(const char *text, int length) {
    const char *zero = static_cast<const char *>(std::memchr(text, 0, static_cast<std::size_t>(length)));
    if (!zero)
        return false;
    for (const char *p = zero; p < text + length; ++p)
        if (*p)
            return true;
    return false;
}

// The application's text into the statement's buffer, rewritten; 0, -20003, -21 or -55.
int take_text(odbc_stmt_t *s, const char *text, int length) {
    if (zero_inside(text, length))
        return OE_SYNTAX;
    std::memmove(s->text, text, static_cast<std::size_t>(length));
    s->text[length] = 0;
    return esc_rewrite(s->text, length, &s->markers);
}

int isolation_level(int option) {
    return option == SQL_TXN_REPEATABLE_READ ? 2 : option == SQL_TXN_SERIALIZABLE ? 3 : 0;
}

// Prepares the rewritten text through the session layer; 0 or the failure's code.
int prepare_core(odbc_stmt_t *s, bool direct) {
    odbc_dbc_t *c = s->dbc;
    if (int code = sess_setconn(c, &s->ca))
        return code;
    s->cls = stmt_classify(s->text);
    if (s->cls == CLS_COMMIT || s->cls == CLS_ROLLBACK)
        return 0;
    sess_uid_end(s);
    gen_uid(&s->uid);
    if (int code = sess_setisolation(c, isolation_level(c->option(SQL_TXN_ISOLATION)), &s->ca))
        return code;
    if (int code = sess_prepare(s, direct))
        return code;
    // A name the application set (SQLSetCursorName) is kept; only an unnamed cursor gets one.
    if (!s->cursor[0]) {
        std::memcpy(s->cursor, "cur", 3);
        *std::to_chars(s->cursor + 3, s->cursor + sizeof s->cursor - 1, c->cursor_counter++).ptr = '\0';
    }
    return 0;
}

// Rows per fetch request: as many as fit in 1000 bytes, at least one; a data buffer of that
// many rows and an indicator word a row for every column. 0 or -16.
int layout_fetch_buffer(odbc_stmt_t *s) {
    SQLDA *da = s->out_da;
    int row = 0;
    for (int i = 0; i < da->n_used; ++i)
        row += da->len[i] > 0 ? da->len[i] : 0;
    int n = row == 0 || row >= FETCH_BATCH_BYTES ? 1 : FETCH_BATCH_BYTES / row;
    for (int i = 0; i < da->n_used; ++i) {
        std::size_t bytes = static_cast<std::size_t>(n) * static_cast<std::size_t>(da->len[i] > 0 ? da->len[i] : 1);
        da->data[i] = global_alloc(bytes);
        da->ind[i] = static_cast<std::int16_t *>(global_calloc(static_cast<std::size_t>(n), sizeof(std::int16_t)));
        if (!da->data[i] || !da->ind[i])
            return OE_NOMEM;
    }
    da->rows = static_cast<std::int16_t>(n);
    s->rows_per_fetch = n;
    return 0;
}

bool buffers_laid_out(const SQLDA *da) { return da->n_used > 0 && da->data[0]; }

bool autocommit(const odbc_dbc_t *c) { return c->options[SQL_AUTOCOMMIT - CONN_OPT_FIRST] != 0; }

// After a post-transition of a call that runs a statement: the connection's C5 to C6 step.
SQLRETURN after_work(odbc_stmt_t *s, stmt_call call, SQLRETURN rc) {
    if (int code = stmt_after(s, call, rc))
        rc = set_error(s, code);
    dbc_after_stmt_work(s->dbc);
    return rc;
}

// A statement that failed before its cursor opened leaves no transaction behind under
// autocommit, as a failed statement without a cursor does (a call excepted). Answers -1.
SQLRETURN rolled_back(odbc_stmt_t *s) {
    if (s->cls != CLS_CALL)
        autocommit_end(s->dbc, SQL_ROLLBACK);
    return SQL_ERROR;
}

} // namespace

// A statement's work ends when it has run, when its cursor answers the end of its rows or
// closes, or when it fails: only then, and only when no other cursor of the connection is still
// open (a commit closes every cursor), may its transaction end, which lets the other
// connections of the process go on. The end is the driver's own, not the application's: the
// statements keep their states.
SQLRETURN autocommit_end(odbc_dbc_t *c, int type) {
    if (!autocommit(c) || !sess_in_transaction(c))
        return SQL_SUCCESS;
    for (const odbc_stmt_t *o = c->head; o; o = o->next)
        if (o->cursor_open)
            return SQL_SUCCESS;
    if (type == SQL_ROLLBACK)
        if (int code = sess_markabort(c))
            return set_error(c, code);
    if (int code = sess_endtrans(c))
        return set_error(c, code);
    c->txn_open = false;
    return SQL_SUCCESS;
}

int exec_core(odbc_stmt_t *s, bool current) {
    odbc_dbc_t *c = s->dbc;
    if (s->cls == CLS_COMMIT || s->cls == CLS_ROLLBACK) {
        if (dbc_transact(c, s->cls == CLS_COMMIT ? SQL_COMMIT : SQL_ROLLBACK) == SQL_ERROR) {
            s->ca.sqlcode = c->ca.sqlcode;
            return set_error(s, c->ca.sqlcode ? c->ca.sqlcode : c->err);
        }
        return SQL_SUCCESS;
    }
    if (int code = current ? 0 : sess_setconn(c, &s->ca))
        return set_error(s, code);
    s->end_of_data = false;
    if (s->last_exec == EXEC_PREPARED && s->cursor_open) {
        if (int code = sess_close(s))
            return set_error(s, code);
        s->cursor_open = false;
        if (autocommit_end(c, SQL_COMMIT) == SQL_ERROR)
            return set_error(s, c->err);
    }
    if (s->cls != CLS_SELECT) {
        int code = sess_execute(s);
        s->row_count = s->ca.sqlerrd[2];
        // A failed statement was undone alone: the connection's other cursors stay open.
        bool ends = autocommit(c) && s->cls != CLS_CALL;
        if (code != 0 && code != SQL_NO_DATA_FOUND) {
            set_error(s, code);
            if (ends)
                autocommit_end(c, SQL_ROLLBACK);
            return SQL_ERROR;
        }
        if (!autocommit(c))
            c->txn_open = true;
        else if (ends && autocommit_end(c, SQL_COMMIT) == SQL_ERROR)
            return set_error(s, c->err);
    }
    if (s->cls != CLS_SELECT && s->cls != CLS_CALL)
        return SQL_SUCCESS;
    s->cursor_open = false;
    if (!s->out_da && describe_results(s) == SQL_ERROR) {
        // A marker in the select list takes its type from its value: the open sets the
        // values, then the result is described.
        if (s->err != ST_MISSING_PARAMS || !s->in_da)
            return SQL_ERROR;
        if (int code = sess_open(s))
            return set_error(s, code);
        s->cursor_open = true;
        if (describe_results(s) == SQL_ERROR || !s->out_da) {
            const std::int32_t code = s->out_da ? s->err : ST_MISSING_PARAMS;
            sess_close(s);
            s->cursor_open = false;
            return set_error(s, code);
        }
    }
    if (!s->out_da)
        return SQL_SUCCESS;
    if (!buffers_laid_out(s->out_da))
        if (int code = layout_fetch_buffer(s))
            return set_error(s, code);
    if (!s->cursor_open) {
        if (int code = sess_open(s))
            return set_error(s, code);
        s->cursor_open = true;
    }
    s->rows_held = 0;
    s->current_row = 0;
    s->batch_fresh = false;
    return SQL_SUCCESS;
}

SQLRETURN drv_prepare(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    s->err = 0;
    if (int code = stmt_check(s, SC_PREPARE))
        return refuse(s, code);
    da_free(&s->in_da);
    da_free(&s->out_da);
    int code = 0;
    if (cb == SQL_NTS && text)
        cb = static_cast<SQLINTEGER>(std::strlen(reinterpret_cast<const char *>(text)));
    if (!text)
        code = OE_ARGUMENT;
    else if (cb > STMT_TEXT_MAX || cb < 0)
        code = OE_LENGTH;
    else if ((code = take_text(s, reinterpret_cast<const char *>(text), cb)) == 0)
        code = prepare_core(s, false);
    if (code != 0) {
        s->err = code;
        rolled_back(s);
        return after_work(s, SC_PREPARE, SQL_ERROR);
    }
    // Under autocommit a prepared statement holds no transaction until it runs.
    if (autocommit_end(s->dbc, SQL_COMMIT) == SQL_ERROR)
        return after_work(s, SC_PREPARE, set_error(s, s->dbc->err));
    return after_work(s, SC_PREPARE, SQL_SUCCESS);
}

SQLRETURN exec_direct_work(odbc_stmt_t *s, const char *text, SQLINTEGER cb, stmt_call post) {
    if (!text || (cb < 0 && cb != SQL_NTS))
        return set_error(s, OE_ARGUMENT);
    if (cb == SQL_NTS)
        cb = static_cast<SQLINTEGER>(std::strlen(text));
    if (cb > STMT_TEXT_MAX)
        return set_error(s, OE_TEXT_TOO_LONG);
    if (int code = take_text(s, text, cb))
        return set_error(s, code);
    if (int code = prepare_core(s, true)) {
        set_error(s, code);
        return rolled_back(s);
    }
    int walk = param_walk(s);
    if (walk == SQL_ERROR)
        return after_work(s, post, SQL_ERROR);
    if (walk == SQL_NEED_DATA) {
        s->last_exec = EXEC_DIRECT; // SQLParamData runs the statement again from its text
        return after_work(s, post, SQL_NEED_DATA);
    }
    // The prepare just made the connection current, and the walk of the parameters runs no
    // request: the execution needs no second setconn.
    int rc = exec_core(s, true);
    param_reset(s);
    if (rc == SQL_ERROR) {
        da_free(&s->in_da);
        if (s->cls == CLS_SELECT)
            rolled_back(s);
        return after_work(s, post, SQL_ERROR);
    }
    if (param_copy_out(s) == SQL_ERROR)
        rc = SQL_ERROR;
    da_free(&s->in_da);
    SQLRETURN answer = after_work(s, post, static_cast<SQLRETURN>(rc));
    s->last_exec = EXEC_DIRECT;
    return answer;
}

SQLRETURN drv_exec_direct(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_EXEC_DIRECT))
        return refuse(s, code);
    // A new text: the areas of a text prepared before describe another statement.
    da_free(&s->in_da);
    da_free(&s->out_da);
    return exec_direct_work(s, reinterpret_cast<const char *>(text), cb, SC_EXEC_DIRECT);
}

SQLRETURN drv_execute(SQLHSTMT hstmt) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    // The state is checked before the parameters are walked, so that a statement that cannot
    // run does not ask for data at execution either.
    if (int code = stmt_check(s, SC_EXECUTE))
        return refuse(s, code);
    int walk = param_walk(s);
    if (walk == SQL_ERROR)
        return SQL_ERROR;
    if (walk != SQL_NEED_DATA) {
        int rc = exec_core(s, false);
        param_reset(s);
        if (rc == SQL_ERROR)
            return s->cls == CLS_SELECT ? rolled_back(s) : SQL_ERROR;
        if (param_copy_out(s) == SQL_ERROR)
            return SQL_ERROR;
    }
    SQLRETURN answer = after_work(s, SC_EXECUTE, static_cast<SQLRETURN>(walk));
    s->last_exec = EXEC_PREPARED;
    return answer;
}

SQLRETURN drv_set_cursor_name(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_SET_CURSOR_NAME))
        return refuse(s, code);
    if (cb == 0)
        return set_error(s, OE_ARGUMENT);
    if (cb < 0 && cb != SQL_NTS)
        return set_error(s, OE_LENGTH);
    const char *text = reinterpret_cast<const char *>(name);
    std::size_t n = !text ? 0 : cb == SQL_NTS ? std::strlen(text) : strnlen(text, static_cast<std::size_t>(cb));
    if (!text || n > 32)
        return set_error(s, OE_CURSOR_NAME);
    char kept[CURSOR_NAME_MAX + 1];
    std::size_t k = n > CURSOR_NAME_MAX ? CURSOR_NAME_MAX : n;
    std::memcpy(kept, text, k);
    kept[k] = 0;
    for (const odbc_stmt_t *o = s->dbc->head; o; o = o->next)
        if (std::strcmp(o->cursor, kept) == 0)
            return set_error(s, OE_CURSOR_NAME);
    std::memcpy(s->cursor, kept, k + 1);
    return SQL_SUCCESS;
}

SQLRETURN drv_get_cursor_name(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb_max, SQLSMALLINT *pcb) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_GET_CURSOR_NAME))
        return refuse(s, code);
    if (!name)
        return set_error(s, OE_GENERAL);
    if (cb_max < 0)
        return set_error(s, OE_LENGTH);
    if (!s->cursor[0])
        return set_error(s, OE_NO_CURSOR_NAME);
    auto full = static_cast<SQLSMALLINT>(std::strlen(s->cursor));
    if (pcb)
        *pcb = full;
    char *out = reinterpret_cast<char *>(name);
    if (full < cb_max) {
        std::memcpy(out, s->cursor, static_cast<std::size_t>(full) + 1);
        return SQL_SUCCESS;
    }
    if (cb_max > 0) {
        std::memcpy(out, s->cursor, static_cast<std::size_t>(cb_max - 1));
        out[cb_max - 1] = 0;
    }
    s->err = OE_TRUNCATED;
    return SQL_SUCCESS_WITH_INFO;
}
