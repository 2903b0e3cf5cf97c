// The ODBC call states: the checks of a call in the state of its handle and the moves after it.
#include "odbc/api/state.h"

#include "odbc/api/sqlstate.h"

namespace {

// The statement pre-checks: one letter per state S1..S12. '.' allowed, 'F' S1010, 'C' 24000,
// 'K' by the last execution kind (SQLExecute), 'N' -28 when the cursor name is empty, 'O' by the
// option (Get/SetStmtOption).
struct pre_row {
    stmt_call call;
    char states[13];
};

constexpr pre_row pre_table[] = {
    {SC_BIND_COL, ".......FFFFF"},        {SC_SET_PARAM, ".......FFFFF"},       {SC_BIND_PARAMETER, ".......FFFFF"},
    {SC_FREE_STMT, ".......FFFFF"},       {SC_COL_ATTRIBUTES, "FC.C...FFFFF"},  {SC_DESCRIBE_COL, "FC.C...FFFFF"},
    {SC_NUM_RESULT_COLS, "F......FFFFF"}, {SC_DESCRIBE_PARAM, "F......FFFFF"},  {SC_NUM_PARAMS, "F......FFFFF"},
    {SC_PREPARE, "....CCCFFFFF"},         {SC_CATALOG, "....CCCFFFFF"},         {SC_EXEC_DIRECT, "....CCCFF.FF"},
    {SC_EXECUTE, "F...KKKFF.FF"},         {SC_FETCH, "FFFC..FFFFFF"},           {SC_GET_DATA, "FFFCC..FFFFF"},
    {SC_ROW_COUNT, "FFF....FFFFF"},       {SC_SET_CURSOR_NAME, "...CCCCFFFFF"}, {SC_GET_CURSOR_NAME, "NNNN...FFFFF"},
    {SC_PARAM_DATA, "FFFFFFF.F.FF"},      {SC_PUT_DATA, "FFFFFFFF..FF"},        {SC_GET_STMT_OPTION, "OOOOOO.FFFFF"},
    {SC_SET_STMT_OPTION, ".OOOOOOOOOOO"}, {SC_CANCEL, "............"},          {SC_ERROR, "............"},
};
// Row c is call c's: a check reads its row without a search (the calls after SC_ERROR have none).
constexpr int PRE_ROWS = static_cast<int>(sizeof pre_table / sizeof pre_table[0]);
constexpr bool rows_in_call_order() {
    for (int c = 0; c < PRE_ROWS; ++c)
        if (pre_table[c].call != c)
            return false;
    return PRE_ROWS == SC_ERROR + 1;
}
static_assert(rows_in_call_order(), "the pre-check rows follow the calls' order");

// Options that only a statement without a result may change (cursor type, concurrency,
// simulate cursor, bookmarks).
bool is_cursor_option(int option) { return option == 6 || option == 7 || option == 10 || option == 12; }

int get_option_check(const odbc_stmt_t *s, int option) {
    if (s->state <= S5)
        return option == 13 || option == 14 ? OE_SEQUENCE : 0;
    return option == 13 ? OE_INVALID_NOW : 0; // S6
}

int set_option_check(const odbc_stmt_t *s, int option) {
    if (s->state == S2 || s->state == S3)
        return is_cursor_option(option) ? OE_INVALID_NOW : 0;
    if (s->state <= S7)
        return is_cursor_option(option) ? OE_CURSOR_STATE : 0;
    if (s->last_exec == EXEC_DIRECT)
        return OE_SEQUENCE;
    if (!is_cursor_option(option))
        return OE_SEQUENCE;
    return s->last_exec == EXEC_PREPARED ? OE_INVALID_NOW : 0;
}

// The state a statement goes back to when its execution is undone: S1 after SQLExecDirect, the
// prepared state after SQLExecute; -1 when it has not run.
int undone_state(const odbc_stmt_t *s) {
    if (s->last_exec == EXEC_DIRECT)
        return S1;
    if (s->last_exec == EXEC_PREPARED)
        return prepared_state(s);
    return -1;
}

void go(odbc_stmt_t *s, int state) {
    if (state >= 0)
        s->state = state;
}

bool ok(int rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

int after_prepare(odbc_stmt_t *s, int rc) {
    if (s->state == S1 || s->state == S4) {
        if (ok(rc))
            go(s, prepared_state(s));
        else if (rc == SQL_ERROR && s->state == S4)
            go(s, S1);
    } else if (s->state == S2 || s->state == S3) {
        // A new text of the other class moves between S2 and S3, so that its result can be
        // fetched after SQLExecute.
        if (ok(rc))
            go(s, prepared_state(s));
        else if (rc == SQL_ERROR && s->err != OE_ARGUMENT && s->err != OE_LENGTH)
            go(s, S1);
    }
    return 0;
}

int after_exec_direct(odbc_stmt_t *s, int rc) {
    if (s->state >= S1 && s->state <= S4) {
        if (ok(rc))
            go(s, result_state(s));
        else if (rc == SQL_ERROR && s->state >= S2)
            go(s, S1);
    }
    if (rc == SQL_NEED_DATA)
        go(s, S8);
    return 0;
}

int after_execute(odbc_stmt_t *s, int rc) {
    switch (s->state) {
    case S2:
    case S3:
        if (ok(rc))
            go(s, s->state == S2 ? S4 : S5);
        else if (rc == SQL_NEED_DATA)
            go(s, S8);
        return 0;
    case S4:
        if (s->last_exec == EXEC_DIRECT)
            return OE_SEQUENCE; // the statement has already run
        if (s->last_exec != EXEC_PREPARED)
            return 0;
        if (rc == SQL_ERROR)
            go(s, S2);
        else if (ok(rc) && !is_select_or_call(s))
            go(s, S4);
        else if (rc == SQL_NEED_DATA)
            go(s, S8);
        return 0;
    default: return 0;
    }
}

int after_param_data(odbc_stmt_t *s, int rc) {
    if (s->state != S8 && s->state != S10)
        return 0;
    if (rc == SQL_NEED_DATA)
        go(s, S9);
    else if (ok(rc) && s->state == S10)
        go(s, result_state(s));
    else if (rc == SQL_ERROR)
        go(s, undone_state(s));
    return 0;
}

int after_put_data(odbc_stmt_t *s, int rc) {
    if (s->state != S9 && s->state != S10)
        return 0;
    if (rc == SQL_ERROR)
        go(s, undone_state(s));
    else if (ok(rc) && s->state == S9)
        go(s, S10);
    return 0;
}

int after_catalog(odbc_stmt_t *s, int rc) {
    if (s->state == S6 || s->state == S7)
        return OE_CURSOR_STATE;
    if (s->state >= S1 && s->state <= S4) {
        if (ok(rc))
            go(s, S5);
        else if (rc == SQL_ERROR && s->state >= S2)
            go(s, S1);
    }
    return 0;
}

// SQLFreeStmt(SQL_CLOSE), and the first half of SQLCancel.
void close_cursor_state(odbc_stmt_t *s) {
    bool prepared = s->last_exec == EXEC_PREPARED;
    if (s->state == S4)
        go(s, prepared ? S2 : S1);
    else if (s->state >= S5 && s->state <= S7)
        go(s, prepared ? S3 : S1);
}

int after_cancel(odbc_stmt_t *s) {
    if (s->state >= S4 && s->state <= S7)
        close_cursor_state(s);
    else if (s->state >= S8 && s->state <= S10)
        go(s, undone_state(s));
    else if (s->state >= S11)
        go(s, S12);
    return 0;
}

// Commit and rollback close the cursor; a statement run by SQLExecute stays prepared, in the
// prepared state of its class so that it can run and be fetched again.
int after_transact(odbc_stmt_t *s) {
    if (s->state >= S8)
        return OE_SEQUENCE;
    if (s->state >= S1)
        go(s, undone_state(s));
    return 0;
}

} // namespace

int stmt_check(const odbc_stmt_t *s, stmt_call call, int option) {
    if (s->state < S1 || s->state > S12)
        return SQL_INVALID_HANDLE;
    // A statement waiting for data at execution may be closed or freed as it may be cancelled:
    // an application must always be able to end a statement and its transaction.
    if (call == SC_FREE_STMT && (option == SQL_CLOSE || option == SQL_DROP) && s->state >= S8 && s->state <= S10)
        return 0;
    if (call < 0 || call >= PRE_ROWS)
        return 0;
    switch (pre_table[call].states[s->state - 1]) {
    case 'F': return OE_SEQUENCE;
    case 'C': return OE_CURSOR_STATE;
    case 'K': return s->last_exec == EXEC_PREPARED ? OE_CURSOR_STATE : OE_SEQUENCE;
    case 'N': return s->cursor[0] ? 0 : OE_NO_CURSOR_NAME;
    case 'O': return call == SC_GET_STMT_OPTION ? get_option_check(s, option) : set_option_check(s, option);
    default: return 0;
    }
}

int stmt_after(odbc_stmt_t *s, stmt_call call, int rc) {
    switch (call) {
    case SC_PREPARE: return after_prepare(s, rc);
    case SC_EXEC_DIRECT: return after_exec_direct(s, rc);
    case SC_EXECUTE: return after_execute(s, rc);
    case SC_FETCH:
        if ((s->state == S5 || s->state == S6) && (ok(rc) || rc == SQL_NO_DATA_FOUND))
            go(s, S6);
        return 0;
    case SC_CLOSE: close_cursor_state(s); return 0;
    case SC_PARAM_DATA: return after_param_data(s, rc);
    case SC_PUT_DATA: return after_put_data(s, rc);
    case SC_CATALOG: return after_catalog(s, rc);
    case SC_CANCEL: return after_cancel(s);
    case SC_TRANSACT: return after_transact(s);
    default: return 0;
    }
}

int dbc_check(const odbc_dbc_t *c, dbc_call call, int option) {
    if (c->state < C2 || c->state > C6)
        return SQL_INVALID_HANDLE;
    const int st = c->state;
    switch (call) {
    case DC_CONNECT: return st == C2 ? 0 : OE_IN_USE;
    case DC_BROWSE_CONNECT: return st <= C3 ? 0 : OE_IN_USE;
    case DC_DISCONNECT: return st == C2 ? OE_NOT_OPEN : st == C6 ? OE_TXN_STATE : 0;
    case DC_ALLOC_STMT:
    case DC_TRANSACT: return st <= C3 ? OE_NOT_OPEN : 0;
    case DC_FREE_CONNECT: return st == C2 ? 0 : OE_SEQUENCE;
    case DC_GET_INFO: return st <= C3 && !(st == C2 && option == SQL_DRIVER_ODBC_VER) ? OE_NOT_OPEN : 0;
    case DC_GET_CONNECT_OPTION:
        if (st == C3)
            return OE_SEQUENCE;
        if (st == C2 && option != SQL_ACCESS_MODE && option != SQL_AUTOCOMMIT && option >= CONN_OPT_FIRST &&
            option < CONN_OPT_FIRST + CONN_OPTIONS && c->options[option - CONN_OPT_FIRST] == 0)
            return CHECK_INFO_NOT_OPEN;
        return 0;
    case DC_SET_CONNECT_OPTION: {
        if (st == C3)
            return OE_SEQUENCE;
        bool known = option >= CONN_OPT_FIRST && option < CONN_OPT_FIRST + CONN_OPTIONS;
        if (st == C2)
            return option == SQL_TRANSLATE_DLL || option == SQL_TRANSLATE_OPTION ||
                           (known && c->options[option - CONN_OPT_FIRST] != 0)
                       ? CHECK_INFO_NOT_OPEN
                       : 0;
        if (option == SQL_ODBC_CURSORS)
            return OE_IN_USE;
        if (st == C6 && option == SQL_TXN_ISOLATION && c->options[SQL_AUTOCOMMIT - CONN_OPT_FIRST] == 0)
            return OE_INVALID_NOW;
        return 0;
    }
    default: return 0;
    }
}

int dbc_after(odbc_dbc_t *c, dbc_call call, int rc, int) {
    switch (call) {
    case DC_CONNECT:
        if (ok(rc))
            c->state = C4;
        return 0;
    case DC_BROWSE_CONNECT:
        if (rc == SQL_NEED_DATA)
            c->state = C3;
        else if (ok(rc))
            c->state = C4;
        else if (rc == SQL_ERROR && c->state == C3)
            c->state = C2;
        return 0;
    case DC_DISCONNECT:
        if (ok(rc))
            c->state = C2;
        return 0;
    case DC_ALLOC_STMT:
        if (ok(rc) && c->state >= C4)
            c->state = C5;
        return 0;
    case DC_LAST_STMT_DROPPED:
        if (c->state == C5 || c->state == C6)
            c->state = C4;
        return 0;
    case DC_SET_CONNECT_OPTION:
        if (ok(rc) && c->state == C6)
            c->state = C5;
        return 0;
    case DC_TRANSACT:
        if (rc != SQL_ERROR && c->state >= C4)
            c->state = C5;
        return 0;
    default: return 0;
    }
}

void dbc_after_stmt_work(odbc_dbc_t *c) {
    if (c->state == C5 && c->options[SQL_AUTOCOMMIT - CONN_OPT_FIRST] == 0 && c->txn_open)
        c->state = C6;
}
