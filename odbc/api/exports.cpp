// The driver's ODBC 2 entry points: each forwards to its worker (drv.h) under the driver's
// lock. These and the login dialog's procedure are the only symbols the driver library exports.
#include "engine/front/model/ftrace.h"
#include "odbc/api/drv.h"

#include <mutex>

// Applications call drivers from several threads, but the engine serves one request at a time
// and keeps its state (handles, sessions, caches, the transaction) process-wide: every export
// runs under this one lock. Recursive, because the login dialog's procedure is called from
// inside SQLDriverConnect on the same thread. Never destroyed: a host may call the driver from
// its own exit handlers.
std::recursive_mutex &driver_mutex() {
    // Only the pointer is static, so no destructor runs at exit. The language makes this first
    // initialization thread-safe, so two exports entering at once still get the same mutex.
    static auto *mutex = new std::recursive_mutex;
    return *mutex;
}

// The caller holds the lock once (a worker under an export): the wait releases it.
bool drv_wait_until(std::condition_variable_any &wake, std::chrono::steady_clock::time_point deadline,
                    const std::function<bool()> &ready) {
    // Adopts the level the caller already holds instead of locking again. A second level would
    // survive the wait's single unlock, and no other thread could then enter the driver to make
    // ready come true. For the same reason a caller holding the lock twice, as under the nested
    // dialog procedure, must not wait here.
    std::unique_lock<std::recursive_mutex> lock(driver_mutex(), std::adopt_lock);
    // ready runs with the lock held, before the first sleep and after each wake, so spurious wakes
    // are harmless. False means the deadline passed with the condition still unmet.
    bool answer = wake.wait_until(lock, deadline, ready);
    // Without this, the destructor would unlock a level that the guard in locked() unlocks again.
    lock.release(); // the export's guard unlocks it
    return answer;
}

namespace {

// The worker's answer, given while the driver's lock is held. The engine's trace switch is read
// at most once for the call, whatever requests it makes.
template <class Worker, class... Args>
auto locked(Worker worker, Args... args) {
    // Declared before the trace hold so that it is destroyed after it: the hold begins and ends
    // under the lock.
    std::lock_guard<std::recursive_mutex> lock(driver_mutex());
    vz_hold_t trace;
    // Arguments are copied by value, but the pointers among them still lead to the application's
    // buffers, which the worker fills before the lock is given up. The return type follows the
    // worker's, which lets the dialog procedure share this template.
    return worker(args...);
}

} // namespace

extern "C" {

SQLRETURN SQL_API SQLAllocEnv(SQLHENV *phenv) { return locked(drv_alloc_env, phenv); }

SQLRETURN SQL_API SQLAllocConnect(SQLHENV henv, SQLHDBC *phdbc) { return locked(drv_alloc_connect, henv, phdbc); }

SQLRETURN SQL_API SQLAllocStmt(SQLHDBC hdbc, SQLHSTMT *phstmt) { return locked(drv_alloc_stmt, hdbc, phstmt); }

SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT hstmt, SQLUSMALLINT option) { return locked(drv_free_stmt, hstmt, option); }

SQLRETURN SQL_API SQLFreeConnect(SQLHDBC hdbc) { return locked(drv_free_connect, hdbc); }

SQLRETURN SQL_API SQLFreeEnv(SQLHENV henv) { return locked(drv_free_env, henv); }

SQLRETURN SQL_API SQLDisconnect(SQLHDBC hdbc) { return locked(drv_disconnect, hdbc); }

// Takes the same lock as the rest, so a cancel from another thread starts only when the running
// call returns or gives up the lock in drv_wait_until.
SQLRETURN SQL_API SQLCancel(SQLHSTMT hstmt) { return locked(drv_cancel, hstmt); }

SQLRETURN SQL_API SQLError(SQLHENV henv, SQLHDBC hdbc, SQLHSTMT hstmt, SQLCHAR *state, SQLINTEGER *native, SQLCHAR *msg,
                           SQLSMALLINT msg_max, SQLSMALLINT *msg_len) {
    return locked(drv_error, henv, hdbc, hstmt, state, native, msg, msg_max, msg_len);
}

SQLRETURN SQL_API SQLConnect(SQLHDBC hdbc, SQLCHAR *dsn, SQLSMALLINT cb_dsn, SQLCHAR *uid, SQLSMALLINT cb_uid,
                             SQLCHAR *auth, SQLSMALLINT cb_auth) {
    return locked(drv_connect, hdbc, dsn, cb_dsn, uid, cb_uid, auth, cb_auth);
}

SQLRETURN SQL_API SQLDriverConnect(SQLHDBC hdbc, SQLHWND hwnd, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out,
                                   SQLSMALLINT cb_out_max, SQLSMALLINT *pcb_out, SQLUSMALLINT completion) {
    return locked(drv_driver_connect, hdbc, hwnd, in, cb_in, out, cb_out_max, pcb_out, completion);
}

SQLRETURN SQL_API SQLBrowseConnect(SQLHDBC hdbc, SQLCHAR *in, SQLSMALLINT cb_in, SQLCHAR *out, SQLSMALLINT cb_out_max,
                                   SQLSMALLINT *pcb_out) {
    return locked(drv_browse_connect, hdbc, in, cb_in, out, cb_out_max, pcb_out);
}

// C linkage keeps the name unmangled, and the attribute exports it even from a build that hides
// symbols by default.
__attribute__((visibility("default"))) INT_PTR FDriverConnectProc(HWND dialog, UINT message, WPARAM wparam,
                                                                  LPARAM lparam) {
    return locked(drv_dialog_proc, dialog, message, wparam, lparam);
}

SQLRETURN SQL_API SQLPrepare(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb) {
    return locked(drv_prepare, hstmt, text, cb);
}

SQLRETURN SQL_API SQLExecute(SQLHSTMT hstmt) { return locked(drv_execute, hstmt); }

SQLRETURN SQL_API SQLExecDirect(SQLHSTMT hstmt, SQLCHAR *text, SQLINTEGER cb) {
    return locked(drv_exec_direct, hstmt, text, cb);
}

SQLRETURN SQL_API SQLSetCursorName(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb) {
    return locked(drv_set_cursor_name, hstmt, name, cb);
}

SQLRETURN SQL_API SQLGetCursorName(SQLHSTMT hstmt, SQLCHAR *name, SQLSMALLINT cb_max, SQLSMALLINT *pcb) {
    return locked(drv_get_cursor_name, hstmt, name, cb_max, pcb);
}

SQLRETURN SQL_API SQLSetParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT c_type, SQLSMALLINT sql_type,
                              SQLULEN col_def, SQLSMALLINT scale, SQLPOINTER value, SQLLEN *pcb_value) {
    return locked(drv_set_param, hstmt, ipar, c_type, sql_type, col_def, scale, value, pcb_value);
}

SQLRETURN SQL_API SQLBindParameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT param_type, SQLSMALLINT c_type,
                                   SQLSMALLINT sql_type, SQLULEN col_def, SQLSMALLINT scale, SQLPOINTER value,
                                   SQLLEN value_max, SQLLEN *pcb_value) {
    return locked(drv_bind_parameter, hstmt, ipar, param_type, c_type, sql_type, col_def, scale, value, value_max,
                  pcb_value);
}

SQLRETURN SQL_API SQLNumParams(SQLHSTMT hstmt, SQLSMALLINT *pcpar) { return locked(drv_num_params, hstmt, pcpar); }

SQLRETURN SQL_API SQLDescribeParam(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT *sql_type, SQLULEN *col_def,
                                   SQLSMALLINT *scale, SQLSMALLINT *nullable) {
    return locked(drv_describe_param, hstmt, ipar, sql_type, col_def, scale, nullable);
}

SQLRETURN SQL_API SQLParamData(SQLHSTMT hstmt, SQLPOINTER *value) { return locked(drv_param_data, hstmt, value); }

// The lock covers one call, not the SQLParamData and SQLPutData sequence: other threads' requests
// may run between the pieces, so progress has to be kept with the statement.
SQLRETURN SQL_API SQLPutData(SQLHSTMT hstmt, SQLPOINTER value, SQLLEN cb) {
    return locked(drv_put_data, hstmt, value, cb);
}

// The first question about columns may send a describe request and, under autocommit, end its
// transaction. A statement without a result set answers 0 columns.
SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT hstmt, SQLSMALLINT *pccol) {
    return locked(drv_num_result_cols, hstmt, pccol);
}

// A name needs room for its terminator: CUSTOMER with name_max 8 is stored as CUSTOME, name_len
// still says 8, and the call answers SQL_SUCCESS_WITH_INFO. A null name buffer counts as cut too.
SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR *name, SQLSMALLINT name_max,
                                 SQLSMALLINT *name_len, SQLSMALLINT *sql_type, SQLULEN *col_def, SQLSMALLINT *scale,
                                 SQLSMALLINT *nullable) {
    return locked(drv_describe_col, hstmt, icol, name, name_max, name_len, sql_type, col_def, scale, nullable);
}

// SQL_COLUMN_COUNT ignores icol. For a name or label pcb_desc tells the length stored, not the
// full one as in SQLDescribeCol: 7 for CUSTOMER in 8 bytes.
SQLRETURN SQL_API SQLColAttributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT desc_type, SQLPOINTER desc,
                                   SQLSMALLINT desc_max, SQLSMALLINT *pcb_desc, SQLLEN *pf_desc) {
    return locked(drv_col_attributes, hstmt, icol, desc_type, desc, desc_max, pcb_desc, pf_desc);
}

// Only records the addresses; SQLFetch writes through them later, so they must stay valid until
// the column is rebound or unbound with a null value. With a null pcb_value, a NULL in the column
// makes the fetch fail, as there is nowhere to report it.
SQLRETURN SQL_API SQLBindCol(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                             SQLLEN *pcb_value) {
    return locked(drv_bind_col, hstmt, icol, c_type, value, value_max, pcb_value);
}

// Hands out one row of the held batch and asks the engine for more only when it is used up. With
// 10 rows per fetch and 14 in all, calls 1 and 11 send requests; if the second one also reports
// the end, call 15 answers SQL_NO_DATA_FOUND without another. The row position advances after all
// bound columns convert, so a failed row is offered again.
SQLRETURN SQL_API SQLFetch(SQLHSTMT hstmt) { return locked(drv_fetch, hstmt); }

// Reads the row last fetched, in columns above the highest bound one and in ascending order: with
// 1 and 2 bound, reading 5 and then 4 is refused. Repeating a column continues where the last
// piece ended, then answers SQL_NO_DATA_FOUND.
SQLRETURN SQL_API SQLGetData(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                             SQLLEN *pcb_value) {
    return locked(drv_get_data, hstmt, icol, c_type, value, value_max, pcb_value);
}

// A select answers -1, since its rows arrive in batches and are not counted ahead.
SQLRETURN SQL_API SQLRowCount(SQLHSTMT hstmt, SQLLEN *pcrow) { return locked(drv_row_count, hstmt, pcrow); }

SQLRETURN SQL_API SQLGetInfo(SQLHDBC hdbc, SQLUSMALLINT info_type, SQLPOINTER value, SQLSMALLINT value_max,
                             SQLSMALLINT *pcb_value) {
    return locked(drv_get_info, hdbc, info_type, value, value_max, pcb_value);
}

SQLRETURN SQL_API SQLGetTypeInfo(SQLHSTMT hstmt, SQLSMALLINT sql_type) {
    return locked(drv_get_type_info, hstmt, sql_type);
}

// SQL_AUTOCOMMIT is consulted again when a cursor reaches its end, so the value at that moment
// decides whether the cursor is closed at once.
SQLRETURN SQL_API SQLSetConnectOption(SQLHDBC hdbc, SQLUSMALLINT option, SQLULEN value) {
    return locked(drv_set_connect_option, hdbc, option, value);
}

SQLRETURN SQL_API SQLGetConnectOption(SQLHDBC hdbc, SQLUSMALLINT option, SQLPOINTER value) {
    return locked(drv_get_connect_option, hdbc, option, value);
}

// SQL_MAX_LENGTH is applied before each batch request and only shortens columns: after a limit of
// 100, a limit of 200 does not widen them until the result is described anew.
SQLRETURN SQL_API SQLSetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT option, SQLULEN value) {
    return locked(drv_set_stmt_option, hstmt, option, value);
}

SQLRETURN SQL_API SQLGetStmtOption(SQLHSTMT hstmt, SQLUSMALLINT option, SQLPOINTER value) {
    return locked(drv_get_stmt_option, hstmt, option, value);
}

SQLRETURN SQL_API SQLTransact(SQLHENV henv, SQLHDBC hdbc, SQLUSMALLINT type) {
    return locked(drv_transact, henv, hdbc, type);
}

// Lengths go on exactly as given, here and in the other catalog calls, so a special length such as
// SQL_NTS is left to the worker.
SQLRETURN SQL_API SQLTables(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                            SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *types,
                            SQLSMALLINT cb_types) {
    return locked(drv_tables, hstmt, qualifier, cb_qualifier, owner, cb_owner, name, cb_name, types, cb_types);
}

SQLRETURN SQL_API SQLColumns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                             SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column,
                             SQLSMALLINT cb_column) {
    return locked(drv_columns, hstmt, qualifier, cb_qualifier, owner, cb_owner, name, cb_name, column, cb_column);
}

SQLRETURN SQL_API SQLStatistics(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                                SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLUSMALLINT unique,
                                SQLUSMALLINT accuracy) {
    return locked(drv_statistics, hstmt, qualifier, cb_qualifier, owner, cb_owner, name, cb_name, unique, accuracy);
}

SQLRETURN SQL_API SQLSpecialColumns(SQLHSTMT hstmt, SQLUSMALLINT col_type, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier,
                                    SQLCHAR *owner, SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name,
                                    SQLUSMALLINT scope, SQLUSMALLINT nullable) {
    return locked(drv_special_columns, hstmt, col_type, qualifier, cb_qualifier, owner, cb_owner, name, cb_name, scope,
                  nullable);
}

SQLRETURN SQL_API SQLProcedures(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                                SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name) {
    return locked(drv_procedures, hstmt, qualifier, cb_qualifier, owner, cb_owner, name, cb_name);
}

SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT hstmt, SQLCHAR *qualifier, SQLSMALLINT cb_qualifier, SQLCHAR *owner,
                                      SQLSMALLINT cb_owner, SQLCHAR *name, SQLSMALLINT cb_name, SQLCHAR *column,
                                      SQLSMALLINT cb_column) {
    return locked(drv_procedure_columns, hstmt, qualifier, cb_qualifier, owner, cb_owner, name, cb_name, column,
                  cb_column);
}

} // extern "C"
