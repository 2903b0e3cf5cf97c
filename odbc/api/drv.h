// The driver's workers: one per ODBC export, each running the export's pre-check, work and
// post-transition on its handle, and the routines the workers share.
//
//   drv_alloc_env .. drv_error       handles, errors and cancel
//   drv_connect, drv_driver_connect, drv_browse_connect, drv_dialog_proc   connecting
//   drv_prepare, drv_execute, drv_exec_direct, drv_set_cursor_name, drv_get_cursor_name
//   drv_set_param, drv_bind_parameter, drv_num_params, drv_describe_param, drv_param_data,
//   drv_put_data                     parameters and data at execution
//   drv_num_result_cols, drv_describe_col, drv_col_attributes, drv_bind_col, drv_fetch,
//   drv_get_data, drv_row_count      results
//   drv_get_info, drv_get_type_info, drv_set_connect_option, drv_get_connect_option,
//   drv_set_stmt_option, drv_get_stmt_option, drv_transact   information, options, transactions
//   drv_tables, drv_columns, drv_statistics, drv_special_columns, drv_procedures,
//   drv_procedure_columns            the catalog functions
//   refuse                           the answer of a refused check
//   da_free                          frees a descriptor area with its buffers
//   stmt_close                       the close and drop work of SQLFreeStmt
//   stmt_forget_cursor               a cursor that the engine closed at transaction end
//   exec_direct_work                 SQLExecDirect's work, also for SQLGetTypeInfo
//   param_walk, param_reset, param_copy_out   the parameters of an execution
//   exec_core                        runs a prepared statement: execute or open
//   describe_results                 the output area of a select or call
//   dbc_transact                     the connection's transaction worker
//   autocommit_end                   the end of a statement's transaction under autocommit
//   driver_mutex                     the lock every export runs under
//   drv_wait_until                   a worker's wait for a change another thread makes
#pragma once

#include "odbc/api/handles.h"
#include "odbc/api/state.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

std::recursive_mutex &driver_mutex();
// Waits on wake, with the driver's lock released, until ready answers true (checked under the
// lock whenever wake is notified) or the deadline passes; answers ready's last answer.
bool drv_wait_until(std::condition_variable_any &wake, std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()> &ready);

SQLRETURN drv_alloc_env(SQLHENV *phenv);
SQLRETURN drv_alloc_connect(SQLHENV henv, SQLHDBC *phdbc);
SQLRETURN drv_alloc_stmt(SQLHDBC hdbc, SQLHSTMT *phstmt);
SQLRETURN drv_free_stmt(SQLHSTMT hstmt, SQLUSMALLINT option);
SQLRETURN drv_free_connect(SQLHDBC hdbc);
SQLRETURN drv_free_env(SQLHENV henv);
SQLRETURN drv_disconnect(SQLHDBC hdbc);
SQLRETURN drv_cancel(SQLHSTMT hstmt);
SQLRETURN drv_error(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *msg,
                    SQLSMALLINT msg_max, SQLSMALLINT *msg_len);

SQLRETURN drv_connect(SQLHDBC hdbc, SQLCHAR *dsn, SQLSMALLINT cb_dsn, SQLCHAR *uid, SQLSMALLINT cb_uid, SQLCHAR *auth,
                      SQLSMALLINT cb_auth);
SQLRETURN drv_driver_connect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out,
                             SQLSMALLINT cb_out_max, SQLSMALLINT *pcb_out, SQLUSMALLINT completion);
SQLRETURN drv_browse_connect(SQLHDBC hdbc, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out, SQLSMALLINT cb_out_max,
                             SQLSMALLINT *pcb_out);
INT_PTR drv_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);

SQLRETURN drv_prepare(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb);
SQLRETURN drv_execute(SQLHSTMT hstmt);
SQLRETURN drv_exec_direct(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb);
SQLRETURN drv_set_cursor_name(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb);
SQLRETURN drv_get_cursor_name(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb_max, SQLSMALLINT *pcb);

SQLRETURN drv_set_param(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN col_def,
                        SQLSMALLINT scale, SQLPOINTER value, SQLLEN *pcb_value);
SQLRETURN drv_bind_parameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT param_type, SQLSMALLINT c_type,
                             SQLSMALLINT sql_type, SQLULEN col_def, SQLSMALLINT scale, SQLPOINTER value,
                             SQLLEN value_max, SQLLEN *pcb_value);
SQLRETURN drv_num_params(SQLHSTMT hstmt, SQLSMALLINT *pcpar);
SQLRETURN drv_describe_param(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT *sql_type, SQLULEN *col_def,
                             SQLSMALLINT *scale, SQLSMALLINT *nullable);
SQLRETURN drv_param_data(SQLHSTMT hstmt, SQLPOINTER *value);
SQLRETURN drv_put_data(SQLHSTMT hstmt, SQLPOINTER value, SQLLEN cb_value);

SQLRETURN drv_num_result_cols(SQLHSTMT hstmt, SQLSMALLINT *pccol);
SQLRETURN drv_describe_col(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR *name, SQLSMALLINT name_max,
                           SQLSMALLINT *name_len, SQLSMALLINT *sql_type, SQLULEN *col_def, SQLSMALLINT *scale,
                           SQLSMALLINT *nullable);
SQLRETURN drv_col_attributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT desc_type, SQLPOINTER desc,
                             SQLSMALLINT desc_max, SQLSMALLINT *pcb_desc, SQLLEN *pf_desc);
SQLRETURN drv_bind_col(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                       SQLLEN *pcb_value);
SQLRETURN drv_fetch(SQLHSTMT hstmt);
SQLRETURN drv_get_data(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                       SQLLEN *pcb_value);
SQLRETURN drv_row_count(SQLHSTMT hstmt, SQLLEN *pcrow);

SQLRETURN drv_get_info(SQLHDBC hdbc, SQLUSMALLINT info_type, SQLPOINTER value, SQLSMALLINT value_max,
                       SQLSMALLINT *pcb_value);
SQLRETURN drv_get_type_info(SQLHSTMT hstmt, SQLSMALLINT sql_type);
SQLRETURN drv_set_connect_option(SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value);
SQLRETURN drv_get_connect_option(SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value);
SQLRETURN drv_set_stmt_option(SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value);
SQLRETURN drv_get_stmt_option(SQLHSTMT hstmt, SQLUSMALLINT option, SQLPOINTER value);
SQLRETURN drv_transact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type);

SQLRETURN drv_tables(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner, SQLSMALLINT cb_owner,
                     SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *types, SQLSMALLINT cb_types);
SQLRETURN drv_columns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                      SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column, SQLSMALLINT cb_column);
SQLRETURN drv_statistics(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                         SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLUSMALLINT unique,
                         SQLUSMALLINT accuracy);
SQLRETURN drv_special_columns(SQLHSTMT hstmt, SQLUSMALLINT col_type, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier,
                              SQLCHAR *owner, SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name,
                              SQLUSMALLINT scope, SQLUSMALLINT nullable);
SQLRETURN drv_procedures(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                         SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name);
SQLRETURN drv_procedure_columns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                                SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column,
                                SQLSMALLINT cb_column);

// A refused check: SQL_INVALID_HANDLE as it is, any other code stored and SQL_ERROR.
template <class H>
SQLRETURN refuse(H *handle, int code) {
    if (code == SQL_INVALID_HANDLE)
        return SQL_INVALID_HANDLE;
    return set_error(handle, code);
}

void da_free(SQLDA **area);
// SQLFreeStmt's SQL_CLOSE (drop false) or SQL_DROP work; answers 0, or -1 when the close request
// failed. A dropped statement is freed.
SQLRETURN stmt_close(odbc_stmt_t *s, bool drop);
void stmt_forget_cursor(odbc_stmt_t *s);
// post: the transition SQLExecDirect (SC_EXEC_DIRECT) or a catalog call (SC_CATALOG) takes.
SQLRETURN exec_direct_work(odbc_stmt_t *s, const char *text, SQLINTEGER cb, stmt_call post);
int param_walk(odbc_stmt_t *s);
void param_reset(odbc_stmt_t *s);
int param_copy_out(odbc_stmt_t *s);
// current: the connection is current already (its prepare came just before).
int exec_core(odbc_stmt_t *s, bool current);
int describe_results(odbc_stmt_t *s);
// SQL_COMMIT or SQL_ROLLBACK of the connection's transaction; answers like SQLTransact.
SQLRETURN dbc_transact(odbc_dbc_t *c, int type);
// With autocommit on and no cursor of the connection open any more: the transaction ends
// (type SQL_COMMIT or SQL_ROLLBACK) as by dbc_transact. Otherwise nothing; SQL_SUCCESS.
SQLRETURN autocommit_end(odbc_dbc_t *c, int type);
