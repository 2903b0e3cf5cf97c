// The handle and call-state tables as one table of cases over the driver's exports: each case
// brings a handle into a state, makes one call, and checks the answer, the SQLSTATE left in the
// handle's slot and the state afterwards.
#include "odbc/api/tests/fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The plain statement with a result set. The data must hold at least two pipes, because the
// SQLFetch S6 case reads a second row and expects SQL_SUCCESS.
constexpr const char *SELECT = "select oid from davavo.pipe";
// The statement with one marker, used by the starts S8 to S10, where the value of the parameter is
// supplied during execution.
constexpr const char *SELECT_PARAM = "select oid from davavo.pipe where tag = ?";

// The handles of one case.
struct handles_t {
    // Held by pointer because each start chooses how the connection is made, and freed after the
    // destructor's body has run.
    std::unique_ptr<conn_t> conn;
    SQLHSTMT stmt = nullptr;
    // SQLBindParameter keeps the addresses of this length and of token, and the driver reads the
    // length only when the statement runs. Both must therefore live as long as the case, and not
    // in the function that binds them.
    SQLLEN at_exec = SQL_DATA_AT_EXEC;
    char token[4] = "tag";
    SQLHDBC extra = nullptr; // a second connection that a case allocated

    handles_t() = default;
    // A copy would free extra twice, and the bound addresses would still point into the first
    // object.
    handles_t(const handles_t &) = delete;
    handles_t &operator=(const handles_t &) = delete;
    ~handles_t() {
        // Runs before the members are destroyed, so the second connection is gone by the time conn
        // gives up the environment they share.
        if (extra)
            SQLFreeConnect(extra);
    }
};

// Which handle a case is about. It selects the start function, and also whose state and whose
// error slot are checked after the call.
enum kind_t { ENV, DBC, STMT };

// Where a case starts. Statement states carry how the statement ran: d after SQLExecDirect,
// p after SQLPrepare and SQLExecute; COMMIT is the statement that runs without a result. S7, S11
// and S12 are never entered by the driver, and C6 and S4 of a statement other than COMMIT not
// over an engine whose data is read-only: their cases set the state word (x).
enum start_t {
    // The digits in a name are the state, but the value of the enumerator is not: S1 is 7 here,
    // and S4d, S4p and S4x all mean state 4. The expected end state of a case is therefore a plain
    // number.
    E1,
    E2,
    C2,
    C3,
    C4,
    C5,
    C6,
    S1,
    S2,
    S3,
    S4d,
    S4p,
    S4x,
    S5d,
    S5p,
    S6d,
    S6p,
    S7x,
    S8d,
    S9d,
    S10d,
    S11x,
    S12x,
};

// Changes the state word alone. All else in the record stays as the calls before it left it, so
// S7x still has its open result and S11x is a new statement without a text.
void forced(handles_t &h, int state) { handle_stmt(h.stmt)->state = state; }

// Brings a statement of a fresh connection into the start state.
void start_stmt(handles_t &h, start_t from) {
    // Each step on the way is asserted. A failed ASSERT only leaves this function, so the caller
    // has to ask for a fatal failure before it makes the call of the case.
    h.conn = std::make_unique<conn_t>();
    ASSERT_EQ(SQLAllocStmt(h.conn->dbc, &h.stmt), SQL_SUCCESS);
    auto exec = [&](const char *t) { return SQLExecDirect(h.stmt, (SQLCHAR *)t, SQL_NTS); };
    auto prepare = [&](const char *t) { return SQLPrepare(h.stmt, (SQLCHAR *)t, SQL_NTS); };
    // Binds parameter 1 with the data-at-execution length and runs the statement, which stops with
    // SQL_NEED_DATA in S8. A failed ASSERT leaves only the lambda; S9d and S10d would go on to
    // SQLParamData, but the failure stays recorded.
    auto at_exec = [&] {
        ASSERT_EQ(SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, h.token, 0, &h.at_exec),
                  SQL_SUCCESS);
        ASSERT_EQ(exec(SELECT_PARAM), SQL_NEED_DATA);
    };
    switch (from) {
    case S1: break;
    // COMMIT has no result columns, so preparing it leads to S2, where a SELECT leads to S3.
    case S2: ASSERT_EQ(prepare("COMMIT"), SQL_SUCCESS); break;
    case S3: ASSERT_EQ(prepare(SELECT), SQL_SUCCESS); break;
    case S4d: ASSERT_EQ(exec("COMMIT"), SQL_SUCCESS); break;
    case S4p:
        ASSERT_EQ(prepare("COMMIT"), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(h.stmt), SQL_SUCCESS);
        break;
    case S4x: // run by SQLExecDirect: a statement that is not COMMIT stays in S4
        ASSERT_EQ(prepare(SELECT), SQL_SUCCESS);
        forced(h, 4);
        // Forcing the state is not enough: SQLExecute in S4 looks at how the statement last ran.
        // After SQLExecute it succeeds, as the S4p case shows; after SQLExecDirect it answers
        // S1010.
        handle_stmt(h.stmt)->last_exec = EXEC_DIRECT;
        break;
    case S5d: ASSERT_EQ(exec(SELECT), SQL_SUCCESS); break;
    case S5p:
        ASSERT_EQ(prepare(SELECT), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(h.stmt), SQL_SUCCESS);
        break;
    case S6d:
        ASSERT_EQ(exec(SELECT), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h.stmt), SQL_SUCCESS);
        break;
    case S6p:
        ASSERT_EQ(prepare(SELECT), SQL_SUCCESS);
        ASSERT_EQ(SQLExecute(h.stmt), SQL_SUCCESS);
        ASSERT_EQ(SQLFetch(h.stmt), SQL_SUCCESS);
        break;
    case S7x:
        ASSERT_EQ(exec(SELECT), SQL_SUCCESS);
        forced(h, 7);
        break;
    case S8d: at_exec(); break;
    case S9d: {
        at_exec();
        SQLPOINTER which = nullptr;
        // SQLParamData names the parameter that wants its value and moves the statement from S8 to
        // S9; only then is SQLPutData allowed.
        ASSERT_EQ(SQLParamData(h.stmt, &which), SQL_NEED_DATA);
        break;
    }
    case S10d: {
        at_exec();
        SQLPOINTER which = nullptr;
        ASSERT_EQ(SQLParamData(h.stmt, &which), SQL_NEED_DATA);
        // The first piece of the value moves the statement to S10. The value is not closed yet:
        // the next SQLParamData does that and runs the statement.
        ASSERT_EQ(SQLPutData(h.stmt, (SQLPOINTER) "CWS-0101-01", SQL_NTS), SQL_SUCCESS);
        break;
    }
    case S11x: forced(h, 11); break;
    case S12x: forced(h, 12); break;
    // Reached only if a row pairs STMT with an environment or connection state.
    default: FAIL() << "no statement state";
    }
}

void start_dbc(handles_t &h, start_t from) {
    // C2 and C3 need a connection handle that is not connected yet. The other starts begin
    // connected, which is already C4 and needs no further step.
    h.conn = std::make_unique<conn_t>(from == C2 || from == C3 ? nullptr : "ZorTest");
    switch (from) {
    case C3: {
        SQLCHAR out[200];
        SQLSMALLINT len = 0;
        // An empty connection string leaves everything to be asked for, so the browse stops with
        // SQL_NEED_DATA, and that is C3.
        ASSERT_EQ(SQLBrowseConnect(h.conn->dbc, (SQLCHAR *)"", SQL_NTS, out, sizeof out, &len), SQL_NEED_DATA);
        // Reading the slot empties it. Left in place, this 01S00 would be taken for the outcome of
        // the case's own call, for example in SQLDisconnect C3, which expects an empty slot.
        diag_dbc(h.conn->dbc); // the empty string's 01S00
        break;
    }
    // Nothing but an allocated statement separates C5 from C4; dropping it leads back to 4, as one
    // of the cases checks.
    case C5: ASSERT_EQ(SQLAllocStmt(h.conn->dbc, &h.stmt), SQL_SUCCESS); break;
    case C6: {
        // A transaction left open by a statement that changed data.
        ASSERT_EQ(SQLAllocStmt(h.conn->dbc, &h.stmt), SQL_SUCCESS);
        // Autocommit off, the open transaction and state 6 belong together and are set together,
        // so that the record is consistent when the call of the case examines it. The statement
        // allocated before makes the fall back to 5 after a commit a true state.
        odbc_dbc_t *c = h.conn->rec();
        c->option(SQL_AUTOCOMMIT) = 0;
        c->txn_open = true;
        c->state = 6;
        break;
    }
    default: break;
    }
}

// ASSERT needs a function that returns void, so the start functions give no result and report
// through the test's failure state.
void start(handles_t &h, kind_t kind, start_t from) {
    if (kind == STMT)
        return start_stmt(h, from);
    if (kind == DBC)
        return start_dbc(h, from);
    // An environment with an unconnected connection is E2. E1 is reached by freeing that
    // connection again.
    h.conn = std::make_unique<conn_t>(nullptr);
    if (from == E1) {
        ASSERT_EQ(SQLFreeConnect(h.conn->dbc), SQL_SUCCESS);
        // Cleared so that nothing later uses the freed handle as this connection's.
        h.conn->dbc = nullptr;
    }
}

int state_of(const handles_t &h, kind_t kind) {
    if (kind == ENV)
        return handle_env(h.conn->env) ? handle_env(h.conn->env)->state : -1;
    if (kind == DBC)
        return h.conn->state();
    return handle_stmt(h.stmt) ? handle_stmt(h.stmt)->state : -1;
}

// What SQLError reports for the case's handle: the SQLSTATE, or "" when the slot is empty.
std::string slot_state(const handles_t &h, kind_t kind) {
    diag_t d = kind == ENV ? diag_of(h.conn->env) : kind == DBC ? diag_dbc(h.conn->dbc) : diag_stmt(h.stmt);
    return d.rc == SQL_NO_DATA_FOUND ? "" : d.state;
}

using call_t = std::function<SQLRETURN(handles_t &)>;

SQLRETURN exec_select(handles_t &h) { return SQLExecDirect(h.stmt, (SQLCHAR *)SELECT, SQL_NTS); }
SQLRETURN prepare_select(handles_t &h) { return SQLPrepare(h.stmt, (SQLCHAR *)SELECT, SQL_NTS); }
// The select list and the table are missing, which is a syntax error: SQLSTATE 37000.
SQLRETURN prepare_bad(handles_t &h) { return SQLPrepare(h.stmt, (SQLCHAR *)"select from", SQL_NTS); }
SQLRETURN execute(handles_t &h) { return SQLExecute(h.stmt); }
SQLRETURN fetch(handles_t &h) { return SQLFetch(h.stmt); }
SQLRETURN close(handles_t &h) { return SQLFreeStmt(h.stmt, SQL_CLOSE); }
SQLRETURN drop(handles_t &h) { return SQLFreeStmt(h.stmt, SQL_DROP); }
SQLRETURN cancel(handles_t &h) { return SQLCancel(h.stmt); }
// Names the connection and no environment, so only this connection's transaction is ended.
// env_commit does the reverse and covers the connections of the environment.
SQLRETURN commit(handles_t &h) { return SQLTransact(nullptr, h.conn->dbc, SQL_COMMIT); }
SQLRETURN get_data(handles_t &h) {
    SQLINTEGER v;
    // A fixed-size C type needs no buffer length, hence the 0. Without an indicator a NULL could
    // not be reported, which does no harm here since the column fetched is the oid.
    return SQLGetData(h.stmt, 1, SQL_C_SLONG, &v, 0, nullptr);
}
SQLRETURN describe(handles_t &h) {
    SQLCHAR name[40];
    SQLSMALLINT type;
    return SQLDescribeCol(h.stmt, 1, name, sizeof name, nullptr, &type, nullptr, nullptr, nullptr);
}
SQLRETURN num_cols(handles_t &h) {
    SQLSMALLINT n;
    return SQLNumResultCols(h.stmt, &n);
}
SQLRETURN num_params(handles_t &h) {
    SQLSMALLINT n;
    return SQLNumParams(h.stmt, &n);
}
SQLRETURN row_count(handles_t &h) {
    SQLLEN n;
    return SQLRowCount(h.stmt, &n);
}
SQLRETURN bind_col(handles_t &h) {
    // Static because the driver keeps the address after this function has returned, and a later
    // fetch would write through it.
    static SQLINTEGER v;
    return SQLBindCol(h.stmt, 1, SQL_C_SLONG, &v, 0, nullptr);
}
SQLRETURN set_cursor(handles_t &h) { return SQLSetCursorName(h.stmt, (SQLCHAR *)"mine", SQL_NTS); }
SQLRETURN get_cursor(handles_t &h) {
    SQLCHAR name[40];
    SQLSMALLINT len;
    return SQLGetCursorName(h.stmt, name, sizeof name, &len);
}
SQLRETURN param_data(handles_t &h) {
    SQLPOINTER which = nullptr;
    return SQLParamData(h.stmt, &which);
}
SQLRETURN put_data(handles_t &h) { return SQLPutData(h.stmt, (SQLPOINTER) "CWS-0101-01", SQL_NTS); }
// Binds the option number into a call, so that the table can list options as data. The lambda
// captures by value, since it runs long after this function has returned. The three makers below
// work the same way.
call_t get_stmt_option(int option) {
    return [option](handles_t &h) {
        SQLINTEGER v;
        return SQLGetStmtOption(h.stmt, static_cast<SQLUSMALLINT>(option), &v);
    };
}
call_t set_stmt_option(int option) {
    // The value is always 0, which is enough for the cases here: each expects a refusal, whatever
    // the value.
    return [option](handles_t &h) { return SQLSetStmtOption(h.stmt, static_cast<SQLUSMALLINT>(option), 0); };
}
call_t get_info(int type) {
    return [type](handles_t &h) {
        char text[40];
        SQLSMALLINT len;
        return SQLGetInfo(h.conn->dbc, static_cast<SQLUSMALLINT>(type), text, sizeof text, &len);
    };
}
call_t set_conn_option(int option, SQLULEN value) {
    return [option, value](handles_t &h) {
        return SQLSetConnectOption(h.conn->dbc, static_cast<SQLUSMALLINT>(option), value);
    };
}
SQLRETURN connect(handles_t &h) {
    return SQLConnect(h.conn->dbc, (SQLCHAR *)"ZorTest", SQL_NTS, nullptr, 0, nullptr, 0);
}
SQLRETURN driver_connect(handles_t &h) {
    // No window and no prompting: the string alone must be enough, and the completed string is not
    // asked for.
    return SQLDriverConnect(h.conn->dbc, nullptr, (SQLCHAR *)"DSN=ZorTest", SQL_NTS, nullptr, 0, nullptr,
                            SQL_DRIVER_NOPROMPT);
}
SQLRETURN browse(handles_t &h) {
    SQLCHAR out[200];
    SQLSMALLINT len;
    // Names a data source, so the browse has what it needs and completes from C3 to C4.
    return SQLBrowseConnect(h.conn->dbc, (SQLCHAR *)"DSN=ZorTest", SQL_NTS, out, sizeof out, &len);
}
SQLRETURN browse_empty(handles_t &h) {
    SQLCHAR out[200];
    SQLSMALLINT len;
    // Not an empty string but one without a data source: the driver asks for more and goes from C2
    // to C3. Unlike the empty string in start_dbc, it leaves nothing in the slot.
    return SQLBrowseConnect(h.conn->dbc, (SQLCHAR *)"HOST=localhost", SQL_NTS, out, sizeof out, &len);
}
SQLRETURN disconnect(handles_t &h) { return SQLDisconnect(h.conn->dbc); }
SQLRETURN alloc_stmt(handles_t &h) {
    SQLHSTMT s = nullptr;
    // The new handle is not kept, because the case looks only at the connection, which goes from
    // C4 to C5.
    return SQLAllocStmt(h.conn->dbc, &s);
}
SQLRETURN free_connect(handles_t &h) {
    SQLRETURN rc = SQLFreeConnect(h.conn->dbc);
    // Only a successful free clears the handle. When the call is refused, as in C4, the connection
    // is still alive and has to be ended with conn.
    if (rc == SQL_SUCCESS)
        h.conn->dbc = nullptr;
    return rc;
}
// Keeps the new connection in extra, so that the destructor of handles_t can free it before the
// environment goes.
SQLRETURN alloc_connect(handles_t &h) { return SQLAllocConnect(h.conn->env, &h.extra); }
SQLRETURN free_env(handles_t &h) {
    SQLRETURN rc = SQLFreeEnv(h.conn->env);
    // Cleared so that the freed environment is not used again; state_of then finds no record and
    // answers -1, which is FREED.
    if (rc == SQL_SUCCESS)
        h.conn->env = nullptr;
    return rc;
}
SQLRETURN env_commit(handles_t &h) { return SQLTransact(h.conn->env, nullptr, SQL_COMMIT); }

// Must equal the -1 that state_of answers for a handle without a record.
constexpr int FREED = -1;

struct case_t {
    const char *name;
    kind_t kind;
    start_t from;
    call_t call;
    SQLRETURN rc;
    // Null is allowed only together with FREED, where the slot is not read; anywhere else it would
    // reach a string comparison.
    const char *sqlstate; // "" for an empty slot
    int to;
};

// One row is one independent case. "SQLPutData S9 failing", for example, starts a statement at
// S9d, sends a piece with the length -7, and expects SQL_ERROR, S1090 in the statement's slot and
// state 1 afterwards. Rows that differ only in d and p show where the way a statement ran matters:
// closing S6 leads to 1 after SQLExecDirect and back to the prepared state 3 after SQLExecute.
const case_t cases[] = {
    // Environment.
    {"SQLAllocConnect E1", ENV, E1, alloc_connect, SQL_SUCCESS, "", 2},
    {"SQLAllocConnect E2", ENV, E2, alloc_connect, SQL_SUCCESS, "", 2},
    {"SQLFreeEnv E1", ENV, E1, free_env, SQL_SUCCESS, nullptr, FREED},
    {"SQLFreeEnv E2", ENV, E2, free_env, SQL_ERROR, "S1010", 2},
    {"SQLTransact on E1", ENV, E1, env_commit, SQL_SUCCESS, "", 1},

    // Connection.
    {"SQLConnect C2", DBC, C2, connect, SQL_SUCCESS, "", 4},
    {"SQLConnect C4", DBC, C4, connect, SQL_ERROR, "08002", 4},
    {"SQLDriverConnect C5", DBC, C5, driver_connect, SQL_ERROR, "08002", 5},
    {"SQLBrowseConnect C2 asks", DBC, C2, browse_empty, SQL_NEED_DATA, "", 3},
    {"SQLBrowseConnect C3 completes", DBC, C3, browse, SQL_SUCCESS, "", 4},
    {"SQLBrowseConnect C4", DBC, C4, browse, SQL_ERROR, "08002", 4},
    {"SQLDisconnect C2", DBC, C2, disconnect, SQL_ERROR, "08003", 2},
    {"SQLDisconnect C3", DBC, C3, disconnect, SQL_SUCCESS, "", 2},
    {"SQLDisconnect C5", DBC, C5, disconnect, SQL_SUCCESS, "", 2},
    {"SQLDisconnect C6", DBC, C6, disconnect, SQL_ERROR, "25000", 6},
    {"SQLAllocStmt C2", DBC, C2, alloc_stmt, SQL_ERROR, "08003", 2},
    {"SQLAllocStmt C3", DBC, C3, alloc_stmt, SQL_ERROR, "08003", 3},
    {"SQLAllocStmt C4", DBC, C4, alloc_stmt, SQL_SUCCESS, "", 5},
    {"last statement dropped C5", DBC, C5, [](handles_t &h) { return SQLFreeStmt(h.stmt, SQL_DROP); }, SQL_SUCCESS, "",
     4},
    {"SQLFreeConnect C2", DBC, C2, free_connect, SQL_SUCCESS, nullptr, FREED},
    {"SQLFreeConnect C4", DBC, C4, free_connect, SQL_ERROR, "S1010", 4},
    {"SQLGetInfo C2 driver ODBC version", DBC, C2, get_info(SQL_DRIVER_ODBC_VER), SQL_SUCCESS, "", 2},
    {"SQLGetInfo C2 other", DBC, C2, get_info(SQL_DBMS_NAME), SQL_ERROR, "08003", 2},
    {"SQLGetInfo C3", DBC, C3, get_info(SQL_DRIVER_ODBC_VER), SQL_ERROR, "08003", 3},
    {"SQLSetConnectOption C2 autocommit starts at 1", DBC, C2, set_conn_option(SQL_AUTOCOMMIT, 0),
     SQL_SUCCESS_WITH_INFO, "08003", 2},
    {"SQLSetConnectOption C2 access mode", DBC, C2, set_conn_option(SQL_ACCESS_MODE, 1), SQL_SUCCESS, "", 2},
    {"SQLSetConnectOption C2 translate DLL", DBC, C2, set_conn_option(SQL_TRANSLATE_DLL, 0), SQL_SUCCESS_WITH_INFO,
     "08003", 2},
    {"SQLSetConnectOption C3", DBC, C3, set_conn_option(SQL_ACCESS_MODE, 1), SQL_ERROR, "S1010", 3},
    {"SQLSetConnectOption C4 ODBC cursors", DBC, C4, set_conn_option(SQL_ODBC_CURSORS, 0), SQL_ERROR, "08002", 4},
    {"SQLSetConnectOption C6 isolation", DBC, C6, set_conn_option(SQL_TXN_ISOLATION, SQL_TXN_SERIALIZABLE), SQL_ERROR,
     "S1011", 6},
    {"SQLSetConnectOption C6 access mode", DBC, C6, set_conn_option(SQL_ACCESS_MODE, 0), SQL_SUCCESS, "", 5},
    {"SQLGetConnectOption C3", DBC, C3,
     [](handles_t &h) {
         SQLINTEGER v;
         return SQLGetConnectOption(h.conn->dbc, SQL_AUTOCOMMIT, &v);
     },
     SQL_ERROR, "S1010", 3},
    {"SQLGetConnectOption C2 unset option", DBC, C2,
     [](handles_t &h) {
         SQLINTEGER v;
         // An option that was never set has no value to give before the connection is made: the
         // answer is a success with 08003 as information, and not an error.
         return SQLGetConnectOption(h.conn->dbc, SQL_PACKET_SIZE, &v);
     },
     SQL_SUCCESS_WITH_INFO, "08003", 2},
    {"SQLTransact C2", DBC, C2, commit, SQL_ERROR, "08003", 2},
    {"SQLTransact C4", DBC, C4, commit, SQL_SUCCESS, "", 5},
    {"SQLTransact C6", DBC, C6, commit, SQL_SUCCESS, "", 5},

    // Statement pre-checks: S1010 and 24000.
    {"SQLBindCol S8", STMT, S8d, bind_col, SQL_ERROR, "S1010", 8},
    {"SQLBindCol S6", STMT, S6d, bind_col, SQL_SUCCESS, "", 6},
    {"SQLFreeStmt unbind S11", STMT, S11x, [](handles_t &h) { return SQLFreeStmt(h.stmt, SQL_UNBIND); }, SQL_ERROR,
     "S1010", 11},
    {"SQLFreeStmt option 4", STMT, S5d, [](handles_t &h) { return SQLFreeStmt(h.stmt, 4); }, SQL_ERROR, "S1092", 5},
    {"SQLDescribeCol S1", STMT, S1, describe, SQL_ERROR, "S1010", 1},
    {"SQLDescribeCol S2", STMT, S2, describe, SQL_ERROR, "24000", 2},
    {"SQLDescribeCol S3", STMT, S3, describe, SQL_SUCCESS, "", 3},
    {"SQLDescribeCol S4", STMT, S4d, describe, SQL_ERROR, "24000", 4},
    {"SQLNumResultCols S1", STMT, S1, num_cols, SQL_ERROR, "S1010", 1},
    {"SQLNumResultCols S3", STMT, S3, num_cols, SQL_SUCCESS, "", 3},
    {"SQLNumParams S9", STMT, S9d, num_params, SQL_ERROR, "S1010", 9},
    {"SQLPrepare S5", STMT, S5d, prepare_select, SQL_ERROR, "24000", 5},
    {"SQLPrepare S8", STMT, S8d, prepare_select, SQL_ERROR, "S1010", 8},
    {"SQLExecDirect S6", STMT, S6d, exec_select, SQL_ERROR, "24000", 6},
    {"SQLExecDirect S9", STMT, S9d, exec_select, SQL_ERROR, "S1010", 9},
    {"SQLExecute S1", STMT, S1, execute, SQL_ERROR, "S1010", 1},
    {"SQLExecute S1 with data at execution", STMT, S1,
     [](handles_t &h) {
         // Binding does not prepare anything: the statement is still in S1, and SQLExecute must
         // refuse with S1010 before it looks for data at execution.
         SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, h.token, 0, &h.at_exec);
         return SQLExecute(h.stmt);
     },
     SQL_ERROR, "S1010", 1},
    {"SQLExecute S3 with data at execution", STMT, S3,
     [](handles_t &h) {
         // Replaces the text prepared by the start, which has no marker, by one that has. The
         // statement stays in S3, and the execution then stops in S8 for the value.
         SQLPrepare(h.stmt, (SQLCHAR *)"select oid from davavo.pipe where tag = ?", SQL_NTS);
         SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, h.token, 0, &h.at_exec);
         return SQLExecute(h.stmt);
     },
     SQL_NEED_DATA, "", 8},
    {"SQLExecute S3 of a text without markers beside data at execution", STMT, S3,
     [](handles_t &h) {
         // The binding has no marker to serve in the text prepared by the start, so nothing is
         // asked for and the statement runs straight to S5.
         SQLBindParameter(h.stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, 20, 0, h.token, 0, &h.at_exec);
         return SQLExecute(h.stmt);
     },
     SQL_SUCCESS, "", 5},
    {"SQLExecute S5 after SQLExecute", STMT, S5p, execute, SQL_ERROR, "24000", 5},
    {"SQLExecute S5 after SQLExecDirect", STMT, S5d, execute, SQL_ERROR, "S1010", 5},
    {"SQLFetch S3", STMT, S3, fetch, SQL_ERROR, "S1010", 3},
    {"SQLFetch S4", STMT, S4d, fetch, SQL_ERROR, "24000", 4},
    {"SQLFetch S7", STMT, S7x, fetch, SQL_ERROR, "S1010", 7},
    {"SQLGetData S3", STMT, S3, get_data, SQL_ERROR, "S1010", 3},
    {"SQLGetData S5", STMT, S5d, get_data, SQL_ERROR, "24000", 5},
    {"SQLGetData S6", STMT, S6d, get_data, SQL_SUCCESS, "", 6},
    {"SQLRowCount S3", STMT, S3, row_count, SQL_ERROR, "S1010", 3},
    {"SQLRowCount S4", STMT, S4d, row_count, SQL_SUCCESS, "", 4},
    {"SQLSetCursorName S5", STMT, S5d, set_cursor, SQL_ERROR, "24000", 5},
    {"SQLSetCursorName S3", STMT, S3, set_cursor, SQL_SUCCESS, "", 3},
    {"SQLGetCursorName S1 without a name", STMT, S1, get_cursor, SQL_ERROR, "S1015", 1},
    {"SQLGetCursorName S3", STMT, S3, get_cursor, SQL_SUCCESS, "", 3},
    {"SQLGetCursorName S12", STMT, S12x, get_cursor, SQL_ERROR, "S1010", 12},
    {"SQLParamData S5", STMT, S5d, param_data, SQL_ERROR, "S1010", 5},
    {"SQLParamData S9", STMT, S9d, param_data, SQL_ERROR, "S1010", 9},
    {"SQLPutData S8", STMT, S8d, put_data, SQL_ERROR, "S1010", 8},
    {"SQLGetStmtOption S5 option 14", STMT, S5d, get_stmt_option(14), SQL_ERROR, "S1010", 5},
    {"SQLGetStmtOption S6 option 13", STMT, S6d, get_stmt_option(13), SQL_ERROR, "S1011", 6},
    {"SQLGetStmtOption S6 option 14", STMT, S6d, get_stmt_option(14), SQL_ERROR, "IM001", 6},
    {"SQLGetStmtOption S8", STMT, S8d, get_stmt_option(0), SQL_ERROR, "S1010", 8},
    {"SQLSetStmtOption S3 cursor type", STMT, S3, set_stmt_option(SQL_CURSOR_TYPE), SQL_ERROR, "S1011", 3},
    {"SQLSetStmtOption S5 cursor type", STMT, S5d, set_stmt_option(SQL_CURSOR_TYPE), SQL_ERROR, "24000", 5},
    {"SQLSetStmtOption S5 max length", STMT, S5d, set_stmt_option(SQL_MAX_LENGTH), SQL_ERROR, "IM001", 5},
    {"SQLSetStmtOption S8 after SQLExecDirect", STMT, S8d, set_stmt_option(SQL_MAX_LENGTH), SQL_ERROR, "S1010", 8},
    {"SQLCancel S12 then closes as SQLFreeStmt", STMT, S12x, cancel, SQL_ERROR, "S1010", 12},

    // Statement transitions.
    {"SQLPrepare S1", STMT, S1, prepare_select, SQL_SUCCESS, "", 3},
    {"SQLPrepare S3 failing", STMT, S3, prepare_bad, SQL_ERROR, "37000", 1},
    {"SQLPrepare S4", STMT, S4d, prepare_select, SQL_SUCCESS, "", 3},
    {"SQLPrepare S4 failing", STMT, S4d, prepare_bad, SQL_ERROR, "37000", 1},
    {"SQLExecDirect S1", STMT, S1, exec_select, SQL_SUCCESS, "", 5},
    {"SQLExecDirect S3 failing", STMT, S3,
     [](handles_t &h) { return SQLExecDirect(h.stmt, (SQLCHAR *)"select from", SQL_NTS); }, SQL_ERROR, "37000", 3},
    {"SQLExecDirect S4 COMMIT", STMT, S4d,
     [](handles_t &h) { return SQLExecDirect(h.stmt, (SQLCHAR *)"COMMIT", SQL_NTS); }, SQL_SUCCESS, "", 4},
    {"SQLExecute S2", STMT, S2, execute, SQL_SUCCESS, "", 4},
    {"SQLExecute S3", STMT, S3, execute, SQL_SUCCESS, "", 5},
    {"SQLExecute S4 after SQLExecute", STMT, S4p, execute, SQL_SUCCESS, "", 4},
    {"SQLExecute S4 after SQLExecDirect", STMT, S4x, execute, SQL_ERROR, "S1010", 4},
    {"SQLFetch S5", STMT, S5d, fetch, SQL_SUCCESS, "", 6},
    {"SQLFetch S6", STMT, S6p, fetch, SQL_SUCCESS, "", 6},
    {"SQLFreeStmt close S4 after SQLExecDirect", STMT, S4d, close, SQL_SUCCESS, "", 1},
    {"SQLFreeStmt close S4 after SQLExecute", STMT, S4p, close, SQL_SUCCESS, "", 2},
    {"SQLFreeStmt close S6 after SQLExecDirect", STMT, S6d, close, SQL_SUCCESS, "", 1},
    {"SQLFreeStmt close S6 after SQLExecute", STMT, S6p, close, SQL_SUCCESS, "", 3},
    {"SQLFreeStmt drop S6", STMT, S6d, drop, SQL_SUCCESS, nullptr, FREED},
    {"SQLFreeStmt close S8 cancels the need for data", STMT, S8d, close, SQL_SUCCESS, "", 1},
    {"SQLFreeStmt close S9 cancels the need for data", STMT, S9d, close, SQL_SUCCESS, "", 1},
    {"SQLFreeStmt drop S10", STMT, S10d, drop, SQL_SUCCESS, nullptr, FREED},
    {"SQLParamData S8", STMT, S8d, param_data, SQL_NEED_DATA, "", 9},
    {"SQLPutData S9", STMT, S9d, put_data, SQL_SUCCESS, "", 10},
    {"SQLPutData S10", STMT, S10d, put_data, SQL_SUCCESS, "", 10},
    {"SQLPutData S9 failing", STMT, S9d, [](handles_t &h) { return SQLPutData(h.stmt, (SQLPOINTER) "x", -7); },
     SQL_ERROR, "S1090", 1},
    {"SQLParamData S10 runs the statement", STMT, S10d, param_data, SQL_SUCCESS, "", 5},
    {"SQLCancel S5 after SQLExecute", STMT, S5p, cancel, SQL_SUCCESS, "", 3},
    {"SQLCancel S6 after SQLExecDirect", STMT, S6d, cancel, SQL_SUCCESS, "", 1},
    {"SQLCancel S9 after SQLExecDirect", STMT, S9d, cancel, SQL_SUCCESS, "", 1},
    {"SQLCancel S11", STMT, S11x, cancel, SQL_ERROR, "S1010", 12},
    {"SQLTransact S6 after SQLExecDirect", STMT, S6d, commit, SQL_SUCCESS, "", 1},
    {"SQLTransact S5 after SQLExecute", STMT, S5p, commit, SQL_SUCCESS, "", 3},
    {"SQLTransact S4 after SQLExecute", STMT, S4p, commit, SQL_SUCCESS, "", 2},
    {"SQLTransact S8 is refused on the connection", STMT, S8d, commit, SQL_ERROR, "", 8},
    {"SQLGetTypeInfo S6", STMT, S6d, [](handles_t &h) { return SQLGetTypeInfo(h.stmt, SQL_ALL_TYPES); }, SQL_ERROR,
     "24000", 6},
    {"SQLError S10", STMT, S10d, [](handles_t &h) { return static_cast<SQLRETURN>(diag_stmt(h.stmt).rc); },
     SQL_NO_DATA_FOUND, "", 10},
};

} // namespace

TEST(CallStates, EveryCaseOfTheTables) {
    for (const case_t &c : cases) {
        SCOPED_TRACE(c.name);
        // New handles for each case: no state, option or error passes from one row to the next, so
        // rows can be added or moved freely.
        handles_t h;
        start(h, c.kind, c.from);
        // A failed ASSERT in a start function has only left that function. Without this check the
        // call would be made on a handle in the wrong state, or on none.
        if (::testing::Test::HasFatalFailure())
            return;
        EXPECT_EQ(c.call(h), c.rc);
        // A freed handle has no slot to ask, so only its absence is checked.
        if (c.to == FREED) {
            EXPECT_EQ(state_of(h, c.kind), FREED);
        } else {
            EXPECT_EQ(slot_state(h, c.kind), c.sqlstate);
            EXPECT_EQ(state_of(h, c.kind), c.to);
        }
        // Applies to the forced states 11 and 12, and to SQLCancel, which moves 11 to 12. The
        // record is looked up first because a dropped statement has none.
        if (c.kind == STMT && handle_stmt(h.stmt) && handle_stmt(h.stmt)->state >= 11)
            handle_stmt(h.stmt)->state = 1; // so that the connection can end
    }
}

// Handles that are no live records answer SQL_INVALID_HANDLE and nothing is written.
TEST(CallStates, NullAndFreedHandlesAreInvalid) {
    SQLHENV env = nullptr;
    ASSERT_EQ(SQLAllocEnv(&env), SQL_SUCCESS);
    SQLHDBC dbc = nullptr;
    ASSERT_EQ(SQLAllocConnect(env, &dbc), SQL_SUCCESS);
    ASSERT_EQ(SQLFreeConnect(dbc), SQL_SUCCESS);
    SQLHSTMT stmt = nullptr;
    // dbc still holds the value of the freed connection, so this checks a stale handle, where the
    // calls further down check null ones. stmt must stay null.
    EXPECT_EQ(SQLAllocStmt(dbc, &stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(stmt, nullptr);
    EXPECT_EQ(SQLAllocConnect(nullptr, &dbc), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLError(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFetch(env), SQL_INVALID_HANDLE); // an environment is no statement
    // SQL_ERROR and not SQL_INVALID_HANDLE: the call takes no handle, it only lacks the place for
    // its result.
    EXPECT_EQ(SQLAllocEnv(nullptr), SQL_ERROR);
    ASSERT_EQ(SQLFreeEnv(env), SQL_SUCCESS);
    // SQLFreeEnv takes the handle by value, so env still holds the old one and the second free
    // must recognise it as dead.
    EXPECT_EQ(SQLFreeEnv(env), SQL_INVALID_HANDLE);
}

// A handle passed call after call is recognised without the table; freeing it makes it invalid
// at once, and a handle of another kind is never taken for it.
TEST(CallStates, AHandleUsedJustBeforeItsFreeIsInvalid) {
    conn_t c;
    SQLHSTMT stmt = nullptr;
    ASSERT_EQ(SQLAllocStmt(c.dbc, &stmt), SQL_SUCCESS);
    // Makes this statement the handle used last, with its record still alive, so that the calls
    // that follow meet whatever the driver remembers of it.
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_SUCCESS);
    EXPECT_EQ(SQLFetch(c.dbc), SQL_INVALID_HANDLE); // a connection is no statement
    ASSERT_EQ(SQLFreeStmt(stmt, SQL_DROP), SQL_SUCCESS);
    // Tried with two different calls, since the freed handle must be refused both by a fetch and
    // by SQLFreeStmt itself.
    EXPECT_EQ(SQLFetch(stmt), SQL_INVALID_HANDLE);
    EXPECT_EQ(SQLFreeStmt(stmt, SQL_CLOSE), SQL_INVALID_HANDLE);
}
