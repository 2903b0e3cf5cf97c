// Connection and statement options, SQLTransact and the transaction workers.
#include "odbc/api/drv.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

#include <cstring>

namespace {

// The range is half open, so the number just past the last kept option is refused.
// drv_get_connect_option makes this test before it reads c->option(option).
bool is_conn_option(int option) { return option >= CONN_OPT_FIRST && option < CONN_OPT_FIRST + CONN_OPTIONS; }

// Writes exactly four bytes, whatever the width of the caller's variable. A null pointer writes
// nothing, and the byte copy puts no demand on the alignment of value.
void put32(SQLPOINTER value, std::int32_t v) {
    if (value)
        std::memcpy(value, &v, sizeof v);
}

// The options that are kept and answered but change nothing.
bool is_kept_only(int option) {
    // SQL_OPT_TRACE is kept as well but is not listed, because drv_set_connect_option first has to
    // check that its value is 0 or 1.
    switch (option) {
    case SQL_LOGIN_TIMEOUT:
    case SQL_OPT_TRACEFILE:
    case SQL_TRANSLATE_DLL:
    case SQL_TRANSLATE_OPTION:
    case SQL_CURRENT_QUALIFIER:
    case SQL_ODBC_CURSORS:
    case SQL_QUIET_MODE:
    case SQL_PACKET_SIZE: return true;
    default: return false;
    }
}

// The code is checked here before the walk, so a wrong one is recorded on the environment and is
// refused even when there are no connections. An environment without connections answers
// SQL_SUCCESS.
SQLRETURN env_transact(odbc_env_t *env, int type) {
    if (type != SQL_COMMIT && type != SQL_ROLLBACK)
        return set_error(env, OE_TXN_CODE);
    SQLRETURN rc = SQL_SUCCESS;
    for (odbc_dbc_t *c = env->head; c; c = c->next)
        rc = dbc_transact(c, type);
    return rc;
}

} // namespace

// Commit and rollback share one path: a rollback only marks the transaction first, and
// sess_endtrans then ends it either way. drv_set_connect_option comes here too, when autocommit is
// switched on in an open transaction.
SQLRETURN dbc_transact(odbc_dbc_t *c, int type) {
    if (int code = dbc_check(c, DC_TRANSACT))
        return refuse(c, code);
    if (type != SQL_COMMIT && type != SQL_ROLLBACK)
        return set_error(c, OE_TXN_CODE);
    // The mark has to be set before sess_endtrans, which would otherwise end the transaction as a
    // commit. If marking fails, the transaction is not ended here.
    if (type == SQL_ROLLBACK)
        if (int code = sess_markabort(c))
            return set_error(c, code);
    if (int code = sess_endtrans(c))
        return set_error(c, code);
    // The engine closed every cursor; each statement takes the end of its cursor.
    for (odbc_stmt_t *s = c->head; s; s = s->next) {
        if (int code = stmt_after(s, SC_TRANSACT, SQL_SUCCESS))
            return set_error(c, code);
        if (s->cursor_open)
            stmt_forget_cursor(s);
    }
    // Cleared only once the engine has ended the transaction. drv_set_connect_option reads this
    // flag to decide whether switching autocommit on needs a commit.
    c->txn_open = false;
    dbc_after(c, DC_TRANSACT, SQL_SUCCESS);
    return SQL_SUCCESS;
}

SQLRETURN drv_transact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type) {
    // The connection handle wins when both are given. One that does not resolve is an invalid
    // handle; the call does not fall back to the environment, which would end the transactions of
    // all its connections.
    if (hdbc) {
        odbc_dbc_t *c = handle_dbc(hdbc);
        return c ? dbc_transact(c, type) : SQL_INVALID_HANDLE;
    }
    odbc_env_t *env = handle_env(henv);
    return env ? env_transact(env, type) : SQL_INVALID_HANDLE;
}

SQLRETURN drv_set_connect_option(SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    int check = dbc_check(c, DC_SET_CONNECT_OPTION, option);
    // This check result is no refusal: the caller gets success with information, and the option's
    // value is not stored.
    if (check == CHECK_INFO_NOT_OPEN) {
        c->err = OE_NOT_OPEN;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (check)
        return refuse(c, check);
    // The range checks below use the full 64-bit value, not v, so 0x100000001 is refused as an
    // access mode although its low half is 1.
    const auto v = static_cast<std::int32_t>(value);
    switch (option) {
    case SQL_ACCESS_MODE:
        if (value > 1)
            return set_error(c, OE_ARGUMENT);
        c->option(option) = v;
        break;
    case SQL_AUTOCOMMIT:
        if (value > 1)
            return set_error(c, OE_ARGUMENT);
        // Going from 0 to 1 commits the open work while the option still reads 0. If the commit
        // answers SQL_ERROR, autocommit stays off and the transaction flag is left as dbc_transact
        // had it.
        if (value == 1 && c->option(option) == 0 && c->txn_open)
            if (SQLRETURN rc = dbc_transact(c, SQL_COMMIT); rc == SQL_ERROR)
                return rc;
        c->option(option) = v;
        break;
    case SQL_TXN_ISOLATION:
        // Each level is a single bit, so a combination such as 3 is refused. So is 0, which
        // drv_get_connect_option answers as no level set.
        if (value != 1 && value != 2 && value != 4 && value != 8 && value != 16)
            return set_error(c, OE_ARGUMENT);
        c->option(option) = v;
        break;
    case SQL_OPT_TRACE:
        if (value > 1)
            return set_error(c, OE_ARGUMENT);
        c->option(option) = v;
        return set_error(c, OE_NOT_SUPPORTED);
    default:
        if (is_kept_only(option)) {
            c->option(option) = v;
            return set_error(c, OE_NOT_SUPPORTED);
        }
        // A statement option for every statement of the connection. A statement that kept it
        // answers IM001 like every kept option, which is no refusal: the next one takes it too.
        if (!c->head)
            return set_error(c, OE_OPTION);
        for (odbc_stmt_t *s = c->head; s; s = s->next) {
            SQLRETURN rc = drv_set_stmt_option(s, option, value);
            if (rc != SQL_SUCCESS && s->err != OE_NOT_SUPPORTED) {
                // The connection reports its own code while the statement keeps the detailed one.
                // Statements earlier in the list keep the new value; nothing is taken back.
                c->err = OE_OPTION;
                return rc;
            }
        }
        return set_error(c, OE_NOT_SUPPORTED);
    }
    dbc_after(c, DC_SET_CONNECT_OPTION, SQL_SUCCESS, option);
    return SQL_SUCCESS;
}

SQLRETURN drv_get_connect_option(SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    int check = dbc_check(c, DC_GET_CONNECT_OPTION, option);
    if (check == CHECK_INFO_NOT_OPEN) {
        c->err = OE_NOT_OPEN;
        return SQL_SUCCESS_WITH_INFO;
    }
    if (check)
        return refuse(c, check);
    if (!is_conn_option(option))
        return set_error(c, OE_OPTION);
    switch (option) {
    case SQL_ACCESS_MODE:
    case SQL_AUTOCOMMIT: put32(value, c->option(option)); return SQL_SUCCESS;
    case SQL_TXN_ISOLATION:
        // Nothing is written to value here, as the setter never stores 0 for this option.
        if (c->option(option) == 0)
            return SQL_NO_DATA_FOUND;
        put32(value, c->option(option));
        return SQL_SUCCESS;
    case SQL_TRANSLATE_DLL: return set_error(c, OE_NOT_SUPPORTED);
    // The caller gets the stored value and the OE_NOT_SUPPORTED answer together, so the value is
    // valid despite the return code.
    default: put32(value, c->option(option)); return set_error(c, OE_NOT_SUPPORTED);
    }
}

SQLRETURN drv_set_stmt_option(SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_SET_STMT_OPTION, option))
        return refuse(s, code);
    // The option number is unsigned, so this one test is enough to keep the index into s->options
    // in range.
    if (option >= STMT_OPTIONS)
        return set_error(s, OE_OPTION);
    if ((option == SQL_NOSCAN || option == SQL_ASYNC_ENABLE) && value > 1)
        return set_error(s, OE_ARGUMENT);
    // Kept; only SQL_MAX_LENGTH (on the next fetch request) and SQL_QUERY_TIMEOUT (the longest
    // wait for another connection's transaction) act.
    s->options[option] = static_cast<std::int32_t>(value);
    // The value is already stored at this point. drv_set_connect_option therefore looks at s->err
    // to tell this answer from a real refusal.
    return set_error(s, OE_NOT_SUPPORTED);
}

SQLRETURN drv_get_stmt_option(SQLHSTMT hstmt, SQLUSMALLINT option, SQLPOINTER value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_GET_STMT_OPTION, option))
        return refuse(s, code);
    if (option < STMT_OPTIONS) {
        put32(value, s->options[option]);
        return set_error(s, OE_NOT_SUPPORTED);
    }
    if (option == SQL_GET_BOOKMARK || option == SQL_ROW_NUMBER)
        return set_error(s, OE_NOT_SUPPORTED);
    return set_error(s, OE_OPTION);
}
