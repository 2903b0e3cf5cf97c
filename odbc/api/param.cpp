// Parameters and data at execution: the bindings, the parameter walk that builds the input
// area before each execution, SQLPutData's pieces and the output parameters.
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"
#include "odbc/api/ctype.h"
#include "odbc/api/drv.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int PARAM_MAX = 500;
constexpr int NULL_PARAM_LENGTH = 5;
// SQLPutData's work buffer: 900 characters and a terminator, or a binary record.
constexpr int PUT_WORK = 4 + HOST_BINARY_MAX;

// The first check that fails decides the error, so a bad pair of types is reported before a bad
// precision or scale.
int bind_type_checks(int c_type, int sql_type, SQLULEN col_def, int scale) {
    if (int st = ctype_check_pair(c_type, sql_type))
        return st;
    if (int st = ctype_check_precision(sql_type, col_def))
        return st;
    return ctype_check_scale(sql_type, scale);
}

// Records binding b as parameter ipar (1..500); 0, -27 or -16.
int record(odbc_stmt_t *s, int ipar, const param_binding_t &b) {
    if (ipar < 1 || ipar > PARAM_MAX)
        return OE_PARAM_NUMBER;
    if (!s->params.grow_for(ipar))
        return OE_NOMEM;
    // The copy is made before the slot is touched, so a failed allocation leaves an earlier
    // binding of the same number in place.
    auto *copy = new (std::nothrow) param_binding_t(b);
    if (!copy)
        return OE_NOMEM;
    s->params.slots[static_cast<std::size_t>(ipar - 1)].reset(copy);
    // The mark only rises: binding 5 and then 2 leaves it at 5. Numbers skipped on the way stay
    // empty, and param_walk looks for such gaps.
    if (s->params.highest < ipar)
        s->params.highest = ipar;
    return 0;
}

// The length variable belongs to the application and is read anew on each call, so its content at
// execution counts, not the one at binding.
bool data_at_exec(const param_binding_t *b) { return b->len_ptr && *b->len_ptr == SQL_DATA_AT_EXEC; }

// A new input area of n entries with an indicator word each; null when memory fails.
SQLDA *input_area(int n) {
    // The data pointers stay null until place_param or drv_put_data fills them. The indicator
    // words exist from the start, so both can write through da->ind without a test.
    SQLDA *da = sqlda_alloc(n, 0);
    if (!da)
        return nullptr;
    da->n_used = static_cast<std::int16_t>(n);
    for (int i = 0; i < n; ++i) {
        da->data[i] = nullptr;
        da->ind[i] = static_cast<std::int16_t *>(global_calloc(1, sizeof(std::int16_t)));
        if (!da->ind[i]) {
            da_free(&da);
            return nullptr;
        }
    }
    return da;
}

// The host type and length the parameter's input entry gets; 0 or the check step's failure.
int prepare_param(param_binding_t *b, ctype_check_t *check) {
    // The conversion has to be held before b->conv is used below.
    if (int st = ctype_conv_hold(b->sql_type, &b->conv, &b->conv_epoch))
        return st;
    // No value exists yet for data at execution, so only the host type is set. The length follows
    // from the pieces that drv_put_data receives.
    if (data_at_exec(b))
        return ctype_host_of_sql(b->sql_type, &check->host_type);
    if (int st = b->conv->check_param({b->c_type, b->buf, b->len_ptr}, check))
        return st;
    // A null has no length of its own. The entry still gets a small fixed one, so that it has a
    // buffer, and its type comes from the SQL type alone.
    if (check->is_null) {
        check->length = NULL_PARAM_LENGTH;
        return ctype_host_of_sql(b->sql_type, &check->host_type);
    }
    return 0;
}

// An entry's data buffer of at least bytes (kept when it is big enough); false when memory
// fails.
bool entry_buffer(SQLDA *da, int i, std::size_t bytes) {
    // Repeated executions with values of similar size reuse the buffer. When it is too small, the
    // old content is dropped, not carried over. A request for 0 bytes becomes 1, and after a
    // failure data[i] is null, so no freed pointer stays in the area.
    if (da->data[i] && GlobalSize(GlobalHandle(da->data[i])) >= bytes)
        return true;
    global_free(da->data[i]);
    da->data[i] = global_alloc(bytes ? bytes : 1);
    return da->data[i] != nullptr;
}

// Places parameter i (1-based) in the input area.
int place_param(odbc_stmt_t *s, int i, param_binding_t *b) {
    SQLDA *da = s->in_da;
    const int e = i - 1;
    // A default parameter carries no value: the entry becomes text of length 0 without a data
    // buffer, and the conversion is skipped. param_copy_out later passes over such an entry
    // because its data pointer is null.
    if (b->len_ptr && *b->len_ptr == SQL_DEFAULT_PARAM) {
        da->len[e] = 0;
        da->type[e] = HOST_TEXT;
        global_free(da->data[e]);
        da->data[e] = nullptr;
        da->prec[e] = 0;
        da->scale[e] = 0;
        return 0;
    }
    ctype_check_t check;
    if (int st = prepare_param(b, &check))
        return set_error(s, st);
    // The outcome of the check is kept in the binding as well as in the input area.
    b->host_type = check.host_type;
    b->host_len = check.length;
    b->convert = check.convert;
    da->len[e] = static_cast<std::int16_t>(check.length);
    da->type[e] = static_cast<std::int16_t>(check.host_type);
    if (!entry_buffer(da, e, static_cast<std::size_t>(da->rows) * static_cast<std::size_t>(check.length)))
        return set_error(s, OE_NOMEM);
    // A pure output parameter gets its buffer, type and length but no input value, since the
    // application's buffer holds nothing to send yet. Input and input/output parameters are
    // converted whole, hence the offset 0, where drv_put_data passes the units already received.
    if (b->param_type != SQL_PARAM_OUTPUT) {
        int total = 0;
        bool is_null = false;
        if (int st = b->conv->c_to_host({b->c_type, b->buf, b->len_ptr}, check.length, 0, da->data[e], &total,
                                        &is_null))
            return set_error(s, st);
        *da->ind[e] = is_null ? -1 : 0;
    }
    da->prec[e] = static_cast<std::int16_t>(b->prec);
    da->scale[e] = static_cast<std::int16_t>(b->scale);
    return 0;
}

// The bytes of an entry's value after SQLPutData received total units of it.
int put_entry_length(int host_type, int total, int fixed) {
    // With 10 units received, text takes 11 bytes for its terminator, HOST_BINARY 14 with its four
    // extra bytes, and HOST_LVARBINARY just 10. Other types have a size that does not depend on
    // the pieces, so they use the length from the check.
    switch (host_type) {
    case HOST_TEXT:
    case HOST_LVARCHAR: return total + 1;
    case HOST_BINARY: return total + 4;
    case HOST_LVARBINARY: return total;
    default: return fixed;
    }
}

} // namespace

// Only the bindings the text's markers use are walked: a binding left from an earlier text (a
// parameter for data at execution among them) does not make a text without markers wait.
int param_walk(odbc_stmt_t *s) {
    if (s->params.highest == 0 || s->markers == 0)
        return SQL_SUCCESS; // no bindings: the engine reports missing parameters itself
    // With 3 bindings and 2 markers only the first two are walked. With 3 bindings and 5 markers,
    // gap is true at once and the call fails with OE_PARAM_COUNT.
    const int highest = std::min(s->params.highest, s->markers);
    bool gap = highest < s->markers;
    for (int i = 1; i <= highest && !gap; ++i)
        gap = !s->params.at(i);
    if (gap)
        return set_error(s, OE_PARAM_COUNT);
    // An area with too few entries is replaced as a whole; a larger one is kept and its surplus
    // entries are not filled.
    if (s->in_da && s->in_da->n_alloc < highest)
        da_free(&s->in_da);
    if (!s->in_da && !(s->in_da = input_area(highest)))
        return set_error(s, OE_NOMEM);
    // The walk can be resumed. Take three parameters with the second sent at execution: the first
    // call places 1 and stops with waiting_param 2. drv_put_data moves last_placed to 2, and the
    // next call goes on with 3. Without a piece for 2, the walk stops at 2 again.
    for (int i = s->last_placed + 1; i <= highest; ++i) {
        param_binding_t *b = s->params.at(i);
        if (data_at_exec(b)) {
            s->waiting_param = i;
            return SQL_NEED_DATA;
        }
        if (place_param(s, i, b) == SQL_ERROR)
            return SQL_ERROR;
        // Moved only after the entry is complete, so a parameter that failed is not counted as
        // placed.
        s->last_placed = i;
    }
    return SQL_SUCCESS;
}

// Brings the walk back to parameter 1. A last_placed left from an earlier execution would make
// param_walk skip the entries up to it and send their old values, and a leftover received count
// would make the next first piece look like a continuation.
void param_reset(odbc_stmt_t *s) {
    s->waiting_param = -1;
    s->last_placed = 0;
    for (auto &b : s->params.slots)
        if (b)
            b->received = 0;
}

int param_copy_out(odbc_stmt_t *s) {
    SQLDA *da = s->in_da;
    if (!da)
        return SQL_SUCCESS;
    // Both limits matter: the area may have fewer entries than there are bindings, since
    // param_walk sizes it by the markers.
    for (int i = 1; i <= s->params.highest && i <= da->n_alloc; ++i) {
        param_binding_t *b = s->params.at(i);
        // Passed over are input parameters, bindings with nowhere to put a result, and entries
        // without data, such as default parameters.
        if (!b || b->param_type == SQL_PARAM_INPUT || (!b->buf && !b->len_ptr) || !da->data[i - 1])
            continue;
        SQLLEN len = 0, next = 0;
        if (int st = ctype_conv_hold(b->sql_type, &b->conv, &b->conv_epoch))
            return set_error(s, st);
        int st = b->conv->host_to_c({da->type[i - 1], da->len[i - 1], *da->ind[i - 1], da->data[i - 1]},
                                    {b->c_type, b->buf, b->buf_max, 0}, &len, &next);
        // A value cut to fit the buffer does not fail the call: its length is still reported below
        // and the loop goes on with the next parameter.
        if (st != 0 && st != OE_TRUNCATED)
            return set_error(s, st);
        // This overwrites the variable that gave the input length. For an input/output parameter
        // the next execution reads what was written here, unless the application sets it again.
        if (b->len_ptr)
            *b->len_ptr = len;
    }
    return SQL_SUCCESS;
}

SQLRETURN drv_set_param(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT c_type, SQLSMALLINT sql_type, SQLULEN col_def,
                        SQLSMALLINT scale, SQLPOINTER value, SQLLEN *pcb_value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_SET_PARAM))
        return refuse(s, code);
    // One pointer is enough: a null value can be given by the length variable alone.
    if (!value && !pcb_value)
        return set_error(s, OE_ARGUMENT);
    if (int st = bind_type_checks(c_type, sql_type, col_def, scale))
        return set_error(s, st);
    if (ipar < 1 || ipar > PARAM_MAX)
        return set_error(s, OE_PARAM_NUMBER);
    if (int st = ctype_check_c(c_type))
        return set_error(s, st);
    param_binding_t b;
    b.param_type = SQL_PARAM_INPUT;
    b.c_type = c_type;
    b.sql_type = sql_type;
    b.prec = col_def;
    b.scale = scale;
    // Only the address is recorded. The application's buffer and length variable are read at
    // execution, so they must stay valid until then.
    b.buf = value;
    b.len_ptr = pcb_value;
    if (int st = record(s, ipar, b))
        return set_error(s, st);
    return SQL_SUCCESS;
}

SQLRETURN drv_bind_parameter(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT param_type, SQLSMALLINT c_type,
                             SQLSMALLINT sql_type, SQLULEN col_def, SQLSMALLINT scale, SQLPOINTER value,
                             SQLLEN value_max, SQLLEN *pcb_value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_BIND_PARAMETER))
        return refuse(s, code);
    // An output parameter may come without either pointer; param_copy_out then drops its result.
    if (!pcb_value && param_type != SQL_PARAM_OUTPUT && !value)
        return set_error(s, OE_ARGUMENT);
    // The length variable is read at binding already, so it must hold a defined value by now.
    // SQL_DEFAULT_PARAM in it skips the type checks, as no value will be converted.
    if (pcb_value && *pcb_value != SQL_DEFAULT_PARAM) {
        if (int st = bind_type_checks(c_type, sql_type, col_def, scale))
            return set_error(s, st);
        if (int st = ctype_check_c(c_type))
            return set_error(s, st);
        if (value_max < 0)
            return set_error(s, OE_LENGTH);
    }
    param_binding_t b;
    b.param_type = param_type;
    b.c_type = c_type;
    b.sql_type = sql_type;
    b.prec = col_def;
    b.scale = scale;
    b.buf = value;
    // The buffer's size matters for results only: param_copy_out hands it to the conversion as the
    // limit for what it writes.
    b.buf_max = value_max;
    b.len_ptr = pcb_value;
    // The parameter number is checked in record, after the types, so a call with both wrong
    // reports the types.
    if (int st = record(s, ipar, b))
        return set_error(s, st);
    return SQL_SUCCESS;
}

SQLRETURN drv_num_params(SQLHSTMT hstmt, SQLSMALLINT *pcpar) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_NUM_PARAMS))
        return refuse(s, code);
    if (!pcpar)
        return set_error(s, OE_GENERAL);
    *pcpar = static_cast<SQLSMALLINT>(s->markers);
    return SQL_SUCCESS;
}

SQLRETURN drv_describe_param(SQLHSTMT hstmt, SQLUSMALLINT ipar, SQLSMALLINT *sql_type, SQLULEN *col_def,
                             SQLSMALLINT *scale, SQLSMALLINT *nullable) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_DESCRIBE_PARAM))
        return refuse(s, code);
    // The engine is asked only when the statement has no input area yet; later calls answer from
    // the area that is there.
    if (!s->in_da && s->markers > 0) {
        if (!(s->in_da = input_area(s->markers)))
            return set_error(s, OE_NOMEM);
        int code = sess_describe_param(s, s->in_da);
        autocommit_end(s->dbc, SQL_COMMIT); // the description holds no transaction
        // Tested after autocommit_end, so the transaction is ended after a failed description too.
        // The area is freed then, otherwise the next call would find it and answer from entries
        // that were never described.
        if (code) {
            da_free(&s->in_da);
            return set_error(s, code);
        }
    }
    // Parameter 0 would give the index -1. A text without markers has no area and ends here as
    // well.
    if (ipar == 0 || !s->in_da || ipar > s->in_da->n_alloc)
        return set_error(s, OE_PARAM_NUMBER);
    const int e = ipar - 1;
    int sql = 0;
    if (int st = ctype_sql_of_host(s->in_da->type[e], &sql))
        return set_error(s, st);
    if (sql_type)
        *sql_type = static_cast<SQLSMALLINT>(sql);
    // A precision of zero or less is reported as 0, because the unsigned result cannot carry a
    // negative one.
    if (col_def)
        *col_def = static_cast<SQLULEN>(s->in_da->prec[e] > 0 ? s->in_da->prec[e] : 0);
    if (scale)
        *scale = s->in_da->scale[e];
    if (nullable)
        *nullable = s->in_da->nullable[e];
    return SQL_SUCCESS;
}

SQLRETURN drv_param_data(SQLHSTMT hstmt, SQLPOINTER *value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_PARAM_DATA))
        return refuse(s, code);
    // Goes on after the parameter that just received its pieces. Either another one waits for
    // data, or all are placed and the statement can run.
    SQLRETURN rc = static_cast<SQLRETURN>(param_walk(s));
    if (rc == SQL_NEED_DATA) {
        // The application gets back the pointer it bound, by which it can tell which parameter is
        // wanted.
        if (value)
            *value = s->params.at(s->waiting_param)->buf;
    } else if (rc == SQL_SUCCESS) {
        // The delayed execution continues the way it was begun, either directly from the kept text
        // or as a prepared statement.
        rc = s->last_exec == EXEC_DIRECT ? exec_direct_work(s, s->text, SQL_NTS, SC_EXEC_DIRECT) : drv_execute(s);
    }
    if (int code = stmt_after(s, SC_PARAM_DATA, rc))
        return set_error(s, code);
    dbc_after_stmt_work(s->dbc);
    return rc;
}

SQLRETURN drv_put_data(SQLHSTMT hstmt, SQLPOINTER value, SQLLEN cb_value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_PUT_DATA))
        return refuse(s, code);
    // Failures past the state check go through here, so that stmt_after learns of the error as
    // well as the caller.
    auto fail = [s](int code) {
        set_error(s, code);
        stmt_after(s, SC_PUT_DATA, SQL_ERROR);
        return SQL_ERROR;
    };
    // A piece of length 0 is taken as a null value, not as an empty string.
    if (cb_value == 0)
        cb_value = SQL_NULL_DATA;
    if (!value)
        return fail(OE_ARGUMENT);
    if (cb_value < 0 && cb_value != SQL_NULL_DATA && cb_value != SQL_NTS)
        return fail(OE_LENGTH);
    param_binding_t *b = s->params.at(s->waiting_param);
    SQLDA *da = s->in_da;
    if (!b || !da || s->waiting_param > da->n_alloc)
        return fail(OE_SEQUENCE);
    const int e = s->waiting_param - 1;
    // Runs once for each waiting parameter, at its first piece. The received count alone would not
    // do, since it is still 0 after a null piece. Moving last_placed is what lets param_walk go
    // past this parameter.
    if (b->received == 0 && s->last_placed != s->waiting_param) {
        s->last_placed = s->waiting_param;
        ctype_check_t check;
        if (int st = prepare_param(b, &check))
            return fail(st);
        b->host_type = check.host_type;
        da->type[e] = static_cast<std::int16_t>(check.host_type);
    }
    unsigned char work[PUT_WORK + 1] = {};
    // For a later piece, the value gathered so far moves to the work buffer, so that the
    // conversion can append to it. The old entry is freed because the longer value gets a new one
    // below.
    if (b->received > 0 && da->data[e]) {
        int have = da->len[e] < PUT_WORK ? da->len[e] : PUT_WORK;
        std::memcpy(work, da->data[e], static_cast<std::size_t>(have));
        global_free(da->data[e]);
        da->data[e] = nullptr;
    }
    // The piece carries its own length. The binding's length variable cannot serve, as it still
    // says SQL_DATA_AT_EXEC.
    ctype_in_t piece{b->c_type, value, &cb_value};
    ctype_check_t check;
    if (int st = ctype_conv_hold(b->sql_type, &b->conv, &b->conv_epoch))
        return fail(st);
    if (int st = b->conv->check_param(piece, &check))
        return fail(st);
    int total = 0;
    bool is_null = false;
    // The units already received are the offset for this piece, and total comes back as the new
    // sum. Text pieces of 4 and then 3 characters give totals of 4 and 7, and so entry lengths of
    // 5 and 8.
    if (int st = b->conv->c_to_host(piece, PUT_WORK, b->received, work, &total, &is_null))
        return fail(st);
    int length = is_null ? NULL_PARAM_LENGTH : put_entry_length(da->type[e], total, check.length);
    da->data[e] = global_alloc(static_cast<std::size_t>(da->rows) * static_cast<std::size_t>(length));
    if (!da->data[e])
        return fail(OE_NOMEM);
    // Never reads past the work buffer, even when the entry is longer.
    std::memcpy(da->data[e], work, static_cast<std::size_t>(length < PUT_WORK ? length : PUT_WORK));
    da->len[e] = static_cast<std::int16_t>(length);
    *da->ind[e] = is_null ? -1 : 0;
    da->prec[e] = static_cast<std::int16_t>(b->prec);
    da->scale[e] = static_cast<std::int16_t>(b->scale);
    // A null piece sets the count back to 0, so a piece sent after it starts the value anew.
    b->received = is_null ? 0 : total;
    stmt_after(s, SC_PUT_DATA, SQL_SUCCESS);
    return SQL_SUCCESS;
}
