// The ODBC handles: environment, connection and statement records, whose addresses are the
// handle values, with their ownership lists and error slots.
//
//   odbc_env_t, odbc_dbc_t, odbc_stmt_t   the three records and their states
//   col_binding_t, param_binding_t        a statement's bound columns and parameters
//   handle_env, handle_dbc, handle_stmt   a handle value to its live record, or null
//   env_alloc, dbc_alloc, stmt_alloc      a new registered record (null when memory fails)
//   env_free, dbc_free, stmt_free         unregister and free a record
//   dbc_append_stmt, dbc_unlink_stmt      the connection's statement list
//   env_append_dbc, env_unlink_dbc        the environment's connection list
//   set_error                             store a native code in a handle's error slot
//
// Handle values are checked against the set of live records before anything is read through
// them, so a freed or foreign handle answers SQL_INVALID_HANDLE like an unallocated one.
#pragma once

#include "engine/runtime/status.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/uid.h"
#include "odbc/api/odbc_sql.h"

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct sql_session_t;
struct sql_conn_t;
struct rq_desc_t;
struct SQLDA;
class conn_attr_t;
class ctype_conv_t;

enum env_state : int { E0 = 0, E1 = 1, E2 = 2 };
enum dbc_state : int { C0 = 0, C1, C2, C3, C4, C5, C6 };
enum stmt_state : int { S0 = 0, S1, S2, S3, S4, S5, S6, S7, S8, S9, S10, S11, S12 };

// Statement classes of the text (after the escape rewrite).
enum stmt_class : int { CLS_OTHER = 0, CLS_SELECT = 1, CLS_CALL = 2, CLS_COMMIT = 3, CLS_ROLLBACK = 4 };

// How the statement ran last.
enum exec_kind : int { EXEC_NONE = -1, EXEC_DIRECT = 11, EXEC_PREPARED = 12 };

constexpr int CONN_OPTIONS = 12; // options 101..112
constexpr int CONN_OPT_FIRST = 101;
constexpr int STMT_OPTIONS = 13; // options 0..12
constexpr int STMT_TEXT_MAX = 10000;
constexpr int CURSOR_NAME_MAX = 31;
constexpr int CONN_ATTRS = 6;

struct odbc_dbc_t;
struct odbc_stmt_t;

struct odbc_env_t : eng_obj_t {
    sql_session_t *session = nullptr;
    odbc_dbc_t *head = nullptr, *iter = nullptr, *tail = nullptr;
    std::int32_t err = 0;
    int conn_counter = 0;
    int state = E0;
};

struct odbc_dbc_t : eng_obj_t {
    odbc_dbc_t *next = nullptr;
    char target[101] = {};   // the data source name while a connect is prepared, then the target
    char sess_name[33] = {}; // "conn%d"
    char user[33] = {};      // as sent at connect (lower case)
    odbc_stmt_t *head = nullptr, *iter = nullptr, *tail = nullptr;
    std::int32_t options[CONN_OPTIONS] = {};
    std::int32_t err = 0;
    // What a failed connect tells of itself (the loader's message of a document that cannot be
    // opened); SQLError adds it to the message of err while err is still detail_code.
    std::int32_t detail_code = 0;
    std::string detail;
    SQLCA ca{};
    odbc_env_t *env = nullptr;
    sql_conn_t *slot = nullptr; // the session slot while connected
    int state = C0;
    conn_attr_t *attrs[CONN_ATTRS + 1] = {}; // made on the first connect, ended by null
    bool txn_open = false;
    int cursor_counter = 0;
    std::thread::id driver; // the thread of the connection's latest statement request

    std::int32_t &option(int number) { return options[number - CONN_OPT_FIRST]; }
};

// One column bound by SQLBindCol (role 0) or read by SQLGetData (role 1).
struct col_binding_t {
    int role = 0;
    int c_type = 0;
    void *buf = nullptr;
    SQLLEN buf_len = 0;
    SQLLEN *len_ptr = nullptr; // the statement's spare target when the application gives none
    SQLLEN offset = 0;
    bool read_to_end = false;
    const ctype_conv_t *conv = nullptr;
    unsigned conv_epoch = 0; // the converter registry's epoch conv is of
    // With conv: a host number the C type holds as it is or sign-widened, by their sizes (the
    // converter runs when they are 0).
    int native_host = 0;
    int native_c = 0;
    bool text_to_char = false;    // with conv: a host text into SQL_C_CHAR
    bool integer_to_char = false; // with conv: a host INTEGER or SMALLINT into SQL_C_CHAR
};

struct param_binding_t {
    int param_type = SQL_PARAM_INPUT; // 1 input, 2 input and output, 4 output
    int c_type = 0;
    int sql_type = 0;
    SQLULEN prec = 0;
    int scale = 0;
    void *buf = nullptr;
    SQLLEN buf_max = 0;
    SQLLEN *len_ptr = nullptr;
    int host_type = -1; // from the converter's check step
    int host_len = -1;
    bool convert = false;
    int received = 0; // bytes received through SQLPutData
    const ctype_conv_t *conv = nullptr;
    unsigned conv_epoch = 0; // the converter registry's epoch conv is of
};

// Bindings indexed by number - 1; the array grows to the next multiple of 10 above the highest
// number asked for.
template <class T>
struct binding_array_t {
    std::vector<std::unique_ptr<T>> slots;
    int highest = 0;

    T *at(int number) const {
        return number >= 1 && number <= static_cast<int>(slots.size()) ? slots[number - 1].get() : nullptr;
    }
    // False when memory fails.
    bool grow_for(int number);
    void clear() { slots.clear(), highest = 0; }
};

struct odbc_stmt_t : eng_obj_t {
    // Every member but the text has its initial value: the record's memory is not zero-filled,
    // and of the text only the terminator is written.
    static void *operator new(std::size_t bytes) noexcept;
    static void operator delete(void *block) noexcept { eng_delete(block); }
    odbc_stmt_t() { text[0] = 0; }

    odbc_stmt_t *next = nullptr;
    qre_uid_t uid{};
    char text[STMT_TEXT_MAX + 1];
    rq_desc_t *desc = nullptr;
    SQLDA *out_da = nullptr; // result columns
    SQLDA *in_da = nullptr;  // parameters
    SQLCA ca{};
    binding_array_t<col_binding_t> cols;
    binding_array_t<col_binding_t> gets;
    binding_array_t<param_binding_t> params;
    int waiting_param = -1; // index of the parameter waiting for data at execution
    int last_placed = 0;    // parameters already placed in the input area
    int markers = 0;
    int cls = CLS_OTHER;
    bool end_of_data = false;
    bool cursor_open = false;
    char cursor[CURSOR_NAME_MAX + 1] = {};
    std::int32_t options[STMT_OPTIONS] = {};
    int rows_per_fetch = 1;
    int rows_held = 1;
    int current_row = 0;
    bool batch_fresh = false; // the batch's first row is held and was not handed out yet
    std::int32_t err = 0;
    SQLLEN spare_len = 0;
    int last_exec = EXEC_NONE;
    odbc_dbc_t *dbc = nullptr;
    int state = S0;
    long row_count = -1;    // rows processed by the last execute request
    int fetch_requests = 0; // fetch requests sent for this statement (the batches)
};

odbc_env_t *handle_env(SQLHENV h);
odbc_dbc_t *handle_dbc(SQLHDBC h);
odbc_stmt_t *handle_stmt(SQLHSTMT h);

odbc_env_t *env_alloc();
odbc_dbc_t *dbc_alloc();
odbc_stmt_t *stmt_alloc();
void env_free(odbc_env_t *env);
void dbc_free(odbc_dbc_t *dbc);
void stmt_free(odbc_stmt_t *stmt);

void env_append_dbc(odbc_env_t *env, odbc_dbc_t *dbc);
bool env_unlink_dbc(odbc_env_t *env, odbc_dbc_t *dbc); // false when it is not in the list
void dbc_append_stmt(odbc_dbc_t *dbc, odbc_stmt_t *stmt);
void dbc_unlink_stmt(odbc_dbc_t *dbc, odbc_stmt_t *stmt);
bool dbc_owns_stmt(const odbc_dbc_t *dbc, const void *stmt);

// Stores code in the slot (overwriting what was there) and answers SQL_ERROR.
template <class H>
SQLRETURN set_error(H *handle, int code) {
    handle->err = code;
    return SQL_ERROR;
}
