// The ODBC call states: the checks that may refuse a call in the state of its handle, and the
// transitions after the call's work.
//
//   stmt_call, dbc_call    the calls that the tables name
//   stmt_check             the statement pre-check: 0, or the native code that refuses
//   stmt_after             the statement post-transition on the work's answer
//   dbc_check              the connection pre-check: 0, CHECK_INFO_NOT_OPEN, or a native code
//   dbc_after              the connection post-transition
//   dbc_after_stmt_work    the C5 to C6 step after a statement ran with autocommit off
//   result_state, prepared_state   S5 or S4, and S3 or S2, by the statement's class
//
// A refusal of the post step replaces the work's answer: the caller stores the code and answers
// SQL_ERROR.
#pragma once

#include "odbc/api/handles.h"

enum stmt_call : int {
    SC_BIND_COL,
    SC_SET_PARAM,
    SC_BIND_PARAMETER,
    SC_FREE_STMT,
    SC_COL_ATTRIBUTES,
    SC_DESCRIBE_COL,
    SC_NUM_RESULT_COLS,
    SC_DESCRIBE_PARAM,
    SC_NUM_PARAMS,
    SC_PREPARE,
    SC_CATALOG,
    SC_EXEC_DIRECT,
    SC_EXECUTE,
    SC_FETCH,
    SC_GET_DATA,
    SC_ROW_COUNT,
    SC_SET_CURSOR_NAME,
    SC_GET_CURSOR_NAME,
    SC_PARAM_DATA,
    SC_PUT_DATA,
    SC_GET_STMT_OPTION,
    SC_SET_STMT_OPTION,
    SC_CANCEL,
    SC_ERROR,
    SC_CLOSE,
    SC_DROP,
    SC_TRANSACT, // transitions only: SQLFreeStmt options 0 and 1, SQLTransact
};

enum dbc_call : int {
    DC_CONNECT,
    DC_BROWSE_CONNECT,
    DC_DISCONNECT,
    DC_ALLOC_STMT,
    DC_FREE_CONNECT,
    DC_GET_CONNECT_OPTION,
    DC_SET_CONNECT_OPTION,
    DC_GET_INFO,
    DC_TRANSACT,
    DC_ERROR,
    DC_LAST_STMT_DROPPED, // transition only
};

// The pre-check's answer for a connection option asked before connecting: -8 is stored and the
// call answers SQL_SUCCESS_WITH_INFO without doing anything.
constexpr int CHECK_INFO_NOT_OPEN = 1;

inline bool is_select_or_call(const odbc_stmt_t *s) { return s->cls == CLS_SELECT || s->cls == CLS_CALL; }
inline int result_state(const odbc_stmt_t *s) { return is_select_or_call(s) ? S5 : S4; }
inline int prepared_state(const odbc_stmt_t *s) { return is_select_or_call(s) ? S3 : S2; }

// option: the SQLFreeStmt option, the statement option of Get/SetStmtOption; else unused.
int stmt_check(const odbc_stmt_t *s, stmt_call call, int option = 0);
// rc: the work's answer. Answers 0, or the code of a refusal.
int stmt_after(odbc_stmt_t *s, stmt_call call, int rc);

// option: the option of Get/SetConnectOption, the information type of SQLGetInfo.
int dbc_check(const odbc_dbc_t *c, dbc_call call, int option = 0);
// rc: the work's answer; option as for dbc_check. Answers 0, or the code of a refusal.
int dbc_after(odbc_dbc_t *c, dbc_call call, int rc, int option = 0);
void dbc_after_stmt_work(odbc_dbc_t *c);
