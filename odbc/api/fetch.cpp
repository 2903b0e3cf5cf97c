// Result description and fetch: SQLNumResultCols, SQLDescribeCol, SQLColAttributes,
// SQLBindCol, SQLFetch (rows arrive in batches of up to 1000 bytes), SQLGetData, SQLRowCount.
#include "engine/runtime/hostconv.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/sqlda.h"
#include "odbc/api/ctype.h"
#include "odbc/api/ctype_impl.h"
#include "odbc/api/drv.h"
#include "odbc/api/sesscall.h"
#include "odbc/api/sqlstate.h"

#include <cstring>
#include <new>

namespace {

constexpr int DESCRIBE_ENTRIES = 20;
constexpr int DESCRIBE_NAME = 32;
constexpr int COLUMN_MAX = 500;

int columns(const odbc_stmt_t *s) {
    return s->out_da ? (s->out_da->n_used < 0 ? -s->out_da->n_used : s->out_da->n_used) : 0;
}

// Describes when there is no output area yet; SQL_ERROR when the describe failed.
// A description asked for outside an execution holds no transaction under autocommit.
SQLRETURN ensure_described(odbc_stmt_t *s) {
    if (s->out_da)
        return SQL_SUCCESS;
    const auto rc = static_cast<SQLRETURN>(describe_results(s));
    autocommit_end(s->dbc, SQL_COMMIT);
    return rc;
}

// The name of column i (0-based), up to its slot's end.
const char *column_name(const SQLDA *da, int i, std::size_t *len) {
    const char *name = da->names ? da->names[i] : "";
    *len = strnlen(name, static_cast<std::size_t>(da->name_len > 0 ? da->name_len : 0));
    return name;
}

// Copies a text into out (out_max bytes): whole when shorter, else cut with a terminator.
// Answers whether it was cut (a missing buffer counts as cut).
bool copy_text(const char *text, std::size_t len, void *out, SQLSMALLINT out_max) {
    if (!out || out_max <= 0)
        return true;
    auto *o = static_cast<char *>(out);
    if (len < static_cast<std::size_t>(out_max)) {
        std::memcpy(o, text, len);
        o[len] = 0;
        return false;
    }
    std::memcpy(o, text, static_cast<std::size_t>(out_max - 1));
    o[out_max - 1] = 0;
    return true;
}

SQLRETURN posted(odbc_stmt_t *s, stmt_call call, SQLRETURN rc) {
    if (int code = stmt_after(s, call, rc))
        return set_error(s, code);
    return rc;
}

// A host number that the binding's C type holds as it is, or sign-widened (the converter would
// do no more; both sizes stay 0 for any other pair), or a host text into characters.
void resolve_native(col_binding_t *b, int host, int sql) {
    const int c = ctype_detail::effective_c(b->c_type, sql);
    const bool c_long = c == SQL_C_LONG || c == SQL_C_SLONG;
    const bool c_short = c == SQL_C_SHORT || c == SQL_C_SSHORT;
    int from = 0;
    switch (host) {
    case HOST_INTEGER: from = c_long ? 4 : 0; break;
    case HOST_SMALLINT: from = c_long || c_short ? 2 : 0; break;
    case HOST_REAL: from = c == SQL_C_FLOAT ? 4 : 0; break;
    case HOST_FLOAT: from = c == SQL_C_DOUBLE ? 8 : 0; break;
    default: break;
    }
    b->native_host = from;
    b->native_c = from ? ctype_detail::c_size(c) : 0;
    b->text_to_char = host == HOST_TEXT && c == SQL_C_CHAR;
    b->integer_to_char = (host == HOST_INTEGER || host == HOST_SMALLINT) && c == SQL_C_CHAR;
}

// A value of the pair resolve_native found into its binding.
void put_native(col_binding_t *b, const unsigned char *data, int indicator) {
    if (b->len_ptr)
        *b->len_ptr = indicator < 0 ? SQL_NULL_DATA : b->native_c;
    b->read_to_end = true;
    if (indicator < 0 || !b->buf)
        return;
    if (b->native_c == b->native_host) {
        std::memcpy(b->buf, data, static_cast<std::size_t>(b->native_c));
        return;
    }
    std::int16_t v;
    std::memcpy(&v, data, sizeof v);
    const std::int32_t wide = v;
    std::memcpy(b->buf, &wide, sizeof wide);
}

// A host text into a character buffer from its beginning, in one pass when it fits whole with
// its terminator (as the converter would put it). False when the converter must put it.
bool put_whole_text(col_binding_t *b, const unsigned char *data, int len, int indicator) {
    if (indicator < 0 || b->offset != 0 || !b->buf || b->buf_len <= 0)
        return false;
    const std::size_t room = static_cast<std::size_t>(len) < static_cast<std::size_t>(b->buf_len)
                                 ? static_cast<std::size_t>(len)
                                 : static_cast<std::size_t>(b->buf_len);
    const auto *end = static_cast<const unsigned char *>(std::memchr(data, 0, room));
    if (!end)
        return false;
    const auto text_len = static_cast<SQLLEN>(end - data);
    std::memcpy(b->buf, data, static_cast<std::size_t>(text_len) + 1);
    if (b->len_ptr)
        *b->len_ptr = text_len;
    b->offset = text_len;
    b->read_to_end = true;
    return true;
}

// A value through its binding's converter, from the binding's offset on. Out of line: the
// values put in place (put_native, put_whole_text, put_integer_text) need none of its frame.
[[gnu::noinline]] int put_converted(col_binding_t *b, const ctype_host_t &value) {
    SQLLEN out_len = 0, next = b->offset;
    int st = b->conv->host_to_c(value, {b->c_type, b->buf, b->buf_len, b->offset}, &out_len, &next);
    if (st == 0 || st == OE_TRUNCATED) {
        if (b->len_ptr)
            *b->len_ptr = out_len;
        b->offset = next;
        b->read_to_end = st == 0;
    }
    return st;
}

// A host integer into a character buffer as its decimal text with its terminator, as the
// converter puts it when the text fits. False when the converter must put it (a NULL, a record
// too short, no room).
bool put_integer_text(col_binding_t *b, const unsigned char *data, int host, int len, int indicator) {
    const int size = host == HOST_INTEGER ? 4 : 2;
    if (indicator < 0 || !b->buf || len < size)
        return false;
    std::int32_t v = 0;
    if (host == HOST_INTEGER) {
        std::memcpy(&v, data, sizeof v);
    } else {
        std::int16_t s;
        std::memcpy(&s, data, sizeof s);
        v = s;
    }
    char text[16];
    const int n = int_text(v, text, sizeof text);
    if (n < 0 || n >= b->buf_len)
        return false;
    std::memcpy(b->buf, text, static_cast<std::size_t>(n) + 1);
    if (b->len_ptr)
        *b->len_ptr = n;
    b->read_to_end = true;
    return true;
}

// One column value of the current batch row into a binding. 0, -2 or the failure's code (-20114
// for a NULL without an indicator to tell it). The
// converter is looked up once per binding and entry layout (forget_converters).
constexpr int ST_NULL_NO_INDICATOR = -20114; // 22002

int convert_column(odbc_stmt_t *s, int col, int row, col_binding_t *b) {
    SQLDA *da = s->out_da;
    const int e = col - 1;
    if (!b->conv || b->conv_epoch != ctype_registry_epoch()) {
        int sql = 0;
        if (int st = ctype_sql_of_host(da->type[e], &sql))
            return st;
        if (int st = ctype_conv_hold(sql, &b->conv, &b->conv_epoch))
            return st;
        resolve_native(b, da->type[e], sql);
    }
    const int len = da->len[e];
    const auto *data = static_cast<const unsigned char *>(da->data[e]) +
                       static_cast<std::size_t>(row) * static_cast<std::size_t>(len);
    int indicator = da->ind[e] ? da->ind[e][row] : 0;
    if (indicator < 0 && b->len_ptr == &s->spare_len)
        return ST_NULL_NO_INDICATOR; // nowhere to say the value is NULL
    if (b->native_host != 0 && len >= b->native_host) {
        put_native(b, data, indicator);
        return 0;
    }
    if (b->text_to_char && put_whole_text(b, data, len, indicator))
        return 0;
    if (b->integer_to_char && put_integer_text(b, data, da->type[e], len, indicator))
        return 0;
    return put_converted(b, {da->type[e], len, indicator, data});
}

// A new row: every SQLGetData column starts again at its value's beginning, in any column
// order from the first; the records are kept for the next row's reads.
void restart_reads(odbc_stmt_t *s) {
    for (auto &b : s->gets.slots)
        if (b)
            b->offset = 0, b->read_to_end = false;
    s->gets.highest = 0;
}

void forget_converters(odbc_stmt_t *s) {
    for (auto *bindings : {&s->cols, &s->gets})
        for (auto &b : bindings->slots)
            if (b)
                b->conv = nullptr;
}

// A fetch request for the next batch. 0 with rows held, 100 at the end, or SQL_ERROR.
int refill(odbc_stmt_t *s) {
    SQLDA *da = s->out_da;
    const int n = s->rows_per_fetch;
    const int max_length = s->options[SQL_MAX_LENGTH];
    for (int i = 0; i < da->n_used; ++i) {
        if (max_length > 0 && da->len[i] > max_length)
            da->len[i] = static_cast<std::int16_t>(max_length);
        std::memset(da->data[i], 0,
                    static_cast<std::size_t>(n) * static_cast<std::size_t>(da->len[i] > 0 ? da->len[i] : 1));
    }
    da->n_alloc = da->n_used;
    da->rows = static_cast<std::int16_t>(n);
    ++s->fetch_requests;
    int code = sess_fetch(s);
    if (code == SQL_NO_DATA_FOUND)
        s->end_of_data = true;
    else if (code != 0)
        s->err = code;
    int fetched = s->ca.sqlerrd[3];
    if ((code == 0 || fetched != 0) && fetched > 0) {
        s->rows_held = fetched;
        s->current_row = 0;
        s->batch_fresh = true;
        return 0;
    }
    if (code != 0 && code != SQL_NO_DATA_FOUND)
        return SQL_ERROR;
    return SQL_NO_DATA_FOUND;
}

// Under autocommit a cursor that has answered the end of its rows has done its work: it is
// closed in the engine at once and its transaction ends when no other cursor of the
// connection is open. The statement stays as the application sees it, after its last row.
void cursor_done(odbc_stmt_t *s) {
    if (!s->cursor_open || !s->dbc->option(SQL_AUTOCOMMIT))
        return;
    if (sess_close(s) == 0)
        s->cursor_open = false;
    if (!s->cursor_open)
        autocommit_end(s->dbc, SQL_COMMIT);
}

} // namespace

int describe_results(odbc_stmt_t *s) {
    if (s->out_da || !is_select_or_call(s))
        return SQL_SUCCESS;
    int entries = DESCRIBE_ENTRIES;
    for (int round = 0; round < 2; ++round) {
        SQLDA *da = sqlda_alloc(entries, DESCRIBE_NAME);
        if (!da)
            return set_error(s, OE_NOMEM);
        for (int i = 0; i < entries; ++i)
            da->data[i] = nullptr, da->ind[i] = nullptr;
        if (int code = sess_describe(s, da)) {
            da_free(&da);
            return set_error(s, code);
        }
        if (da->n_used >= 0) {
            s->out_da = da;
            forget_converters(s); // the columns may have other types than before
            return SQL_SUCCESS;
        }
        entries = -da->n_used;
        da_free(&da);
    }
    return set_error(s, ST_INTERNAL);
}

SQLRETURN drv_num_result_cols(SQLHSTMT hstmt, SQLSMALLINT *pccol) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_NUM_RESULT_COLS))
        return refuse(s, code);
    if (ensure_described(s) == SQL_ERROR)
        return SQL_ERROR;
    if (!s->out_da) {
        if (pccol)
            *pccol = 0;
        return SQL_SUCCESS;
    }
    if (pccol)
        *pccol = static_cast<SQLSMALLINT>(columns(s));
    return posted(s, SC_NUM_RESULT_COLS, SQL_SUCCESS);
}

SQLRETURN drv_describe_col(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLCHAR *name, SQLSMALLINT name_max,
                           SQLSMALLINT *name_len, SQLSMALLINT *sql_type, SQLULEN *col_def, SQLSMALLINT *scale,
                           SQLSMALLINT *nullable) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_DESCRIBE_COL))
        return refuse(s, code);
    if (ensure_described(s) == SQL_ERROR)
        return SQL_ERROR;
    if (icol == 0 || icol > columns(s))
        return set_error(s, OE_COLUMN);
    if (name_max < 0)
        return set_error(s, OE_LENGTH);
    const SQLDA *da = s->out_da;
    const int e = icol - 1;
    std::size_t len = 0;
    const char *text = column_name(da, e, &len);
    bool cut = copy_text(text, len, name, name_max);
    if (cut)
        s->err = OE_TRUNCATED;
    if (name_len)
        *name_len = static_cast<SQLSMALLINT>(len);
    int sql = 0;
    if (int st = ctype_sql_of_host(da->type[e], &sql))
        return set_error(s, st);
    if (sql_type)
        *sql_type = static_cast<SQLSMALLINT>(sql);
    if (col_def)
        *col_def = static_cast<SQLULEN>(ctype_col_def(sql, da->len[e]));
    if (scale)
        *scale = static_cast<SQLSMALLINT>(ctype_col_scale(sql));
    if (nullable)
        *nullable = SQL_NULLABLE_UNKNOWN;
    return posted(s, SC_DESCRIBE_COL, cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
}

SQLRETURN drv_col_attributes(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLUSMALLINT desc_type, SQLPOINTER desc,
                             SQLSMALLINT desc_max, SQLSMALLINT *pcb_desc, SQLLEN *pf_desc) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_COL_ATTRIBUTES))
        return refuse(s, code);
    if (ensure_described(s) == SQL_ERROR)
        return SQL_ERROR;
    if (desc_type != SQL_COLUMN_COUNT && (icol == 0 || icol > columns(s)))
        return set_error(s, OE_COLUMN);
    if ((desc_type == SQL_COLUMN_NAME || desc_type == SQL_COLUMN_TYPE_NAME) && desc_max <= 0)
        return set_error(s, OE_LENGTH);
    if (desc_type > SQL_COLUMN_LABEL)
        return set_error(s, OE_DESC_TYPE);
    if (desc_type == SQL_COLUMN_COUNT) {
        if (pf_desc)
            *pf_desc = columns(s);
        return posted(s, SC_COL_ATTRIBUTES, SQL_SUCCESS);
    }
    const SQLDA *da = s->out_da;
    const int e = icol - 1;
    const int host = da->type[e], len = da->len[e];
    int sql = 0;
    int mapped = ctype_sql_of_host(host, &sql);
    bool cut = false;
    SQLLEN number = 0;
    switch (desc_type) {
    case SQL_COLUMN_NAME:
    case SQL_COLUMN_LABEL: {
        std::size_t n = 0;
        const char *text = column_name(da, e, &n);
        cut = copy_text(text, n, desc, desc_max);
        if (pcb_desc)
            *pcb_desc = static_cast<SQLSMALLINT>(desc && desc_max > 0 ? std::strlen(static_cast<char *>(desc)) : 0);
        if (cut)
            s->err = OE_TRUNCATED;
        return posted(s, SC_COL_ATTRIBUTES, cut ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
    }
    case SQL_COLUMN_TYPE_NAME: {
        if (pcb_desc)
            *pcb_desc = 0;
        const char *text = ctype_type_name(sql);
        if (desc && desc_max > 0) {
            copy_text(text, std::strlen(text), desc, desc_max);
            if (pcb_desc)
                *pcb_desc = static_cast<SQLSMALLINT>(std::strlen(text));
        }
        return posted(s, SC_COL_ATTRIBUTES, SQL_SUCCESS);
    }
    case SQL_COLUMN_TABLE_NAME:
    case SQL_COLUMN_OWNER_NAME:
    case SQL_COLUMN_QUALIFIER_NAME:
        if (desc && desc_max > 0)
            static_cast<char *>(desc)[0] = 0;
        if (pcb_desc)
            *pcb_desc = 0;
        return posted(s, SC_COL_ATTRIBUTES, SQL_SUCCESS);
    case SQL_COLUMN_TYPE: number = sql; break;
    case SQL_COLUMN_LENGTH: number = ctype_col_length(sql, len); break;
    case SQL_COLUMN_PRECISION: number = ctype_col_precision(sql, len); break;
    case SQL_COLUMN_SCALE: number = ctype_col_scale(sql); break;
    case SQL_COLUMN_DISPLAY_SIZE: number = ctype_display_size(host, len); break;
    case SQL_COLUMN_NULLABLE: number = SQL_NULLABLE_UNKNOWN; break;
    case SQL_COLUMN_UNSIGNED:
        number = host == HOST_TEXT || host == HOST_DATE || host == HOST_TIME || host == HOST_TIMESTAMP;
        break;
    case SQL_COLUMN_MONEY: number = host == HOST_MONEY; break;
    case SQL_COLUMN_UPDATABLE: number = SQL_ATTR_READWRITE_UNKNOWN; break;
    case SQL_COLUMN_AUTO_INCREMENT: number = 0; break;
    case SQL_COLUMN_CASE_SENSITIVE: number = host == HOST_TEXT; break;
    case SQL_COLUMN_SEARCHABLE: number = host == HOST_TEXT ? SQL_SEARCHABLE : SQL_ALL_EXCEPT_LIKE; break;
    default: break;
    }
    if (mapped != 0 && desc_type >= SQL_COLUMN_TYPE && desc_type <= SQL_COLUMN_DISPLAY_SIZE)
        return set_error(s, mapped);
    if (pf_desc)
        *pf_desc = number;
    return posted(s, SC_COL_ATTRIBUTES, SQL_SUCCESS);
}

SQLRETURN drv_bind_col(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                       SQLLEN *pcb_value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_BIND_COL))
        return refuse(s, code);
    if (icol == 0)
        return set_error(s, OE_NOT_CAPABLE);
    if (icol > COLUMN_MAX)
        return set_error(s, OE_COLUMN);
    if (int st = ctype_check_c(c_type))
        return set_error(s, st);
    if (value_max < 0)
        return set_error(s, OE_LENGTH);
    if (!value) {
        if (icol <= static_cast<int>(s->cols.slots.size()))
            s->cols.slots[icol - 1].reset();
        if (icol == s->cols.highest)
            --s->cols.highest;
        return SQL_SUCCESS;
    }
    if (!s->cols.grow_for(icol))
        return set_error(s, OE_NOMEM);
    auto *b = new (std::nothrow) col_binding_t;
    if (!b)
        return set_error(s, OE_NOMEM);
    b->role = 0;
    b->c_type = c_type;
    b->buf = value;
    b->buf_len = value_max;
    b->len_ptr = pcb_value ? pcb_value : &s->spare_len;
    s->cols.slots[icol - 1].reset(b);
    if (s->cols.highest < icol)
        s->cols.highest = icol;
    if (icol <= static_cast<int>(s->gets.slots.size()))
        s->gets.slots[icol - 1].reset();
    return SQL_SUCCESS;
}

SQLRETURN drv_fetch(SQLHSTMT hstmt) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_FETCH))
        return refuse(s, code);
    if (s->current_row == 0 && s->end_of_data && !s->batch_fresh)
        return posted(s, SC_FETCH, SQL_NO_DATA_FOUND);
    if (!s->out_da)
        return set_error(s, OE_CURSOR_STATE);
    if (s->cols.highest > columns(s))
        return set_error(s, OE_COLUMN);
    restart_reads(s);
    if (s->current_row == s->rows_per_fetch)
        s->current_row = 0;
    // A row that failed its conversion is handed out again by the next call, the batch's
    // first one too: a new request would lose the rows of this batch.
    bool have_row = (s->current_row != 0 || s->batch_fresh) && s->current_row < s->rows_held;
    if (!have_row) {
        // Past the rows of the batch: another request, unless the last one ended the data.
        int rc = s->end_of_data ? SQL_NO_DATA_FOUND : refill(s);
        if (rc == SQL_ERROR)
            return SQL_ERROR;
        if (rc == SQL_NO_DATA_FOUND) {
            s->current_row = 0;
            s->end_of_data = true;
            // The result's description stays until the statement closes: its transaction
            // may be over, and the columns are still asked for.
            cursor_done(s);
            return posted(s, SC_FETCH, SQL_NO_DATA_FOUND);
        }
    }
    bool truncated = false;
    for (int col = 1; col <= s->cols.highest; ++col) {
        col_binding_t *b = s->cols.at(col);
        if (!b)
            continue;
        b->offset = 0;
        int st = convert_column(s, col, s->current_row, b);
        if (st == OE_TRUNCATED) {
            s->err = OE_TRUNCATED;
            truncated = true;
        } else if (st != 0) {
            return set_error(s, st);
        }
    }
    ++s->current_row;
    s->batch_fresh = false;
    return posted(s, SC_FETCH, truncated ? SQL_SUCCESS_WITH_INFO : SQL_SUCCESS);
}

SQLRETURN drv_get_data(SQLHSTMT hstmt, SQLUSMALLINT icol, SQLSMALLINT c_type, SQLPOINTER value, SQLLEN value_max,
                       SQLLEN *pcb_value) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_GET_DATA))
        return refuse(s, code);
    s->err = 0;
    if (s->current_row == 0 && s->end_of_data)
        return set_error(s, OE_CURSOR_STATE); // after the last row
    if (icol == 0 || icol > columns(s) || icol <= s->cols.highest || icol < s->gets.highest)
        return set_error(s, OE_COLUMN);
    if (value_max < 0)
        return set_error(s, OE_LENGTH);
    if (!value)
        return set_error(s, OE_ARGUMENT);
    if (int st = ctype_check_c(c_type))
        return set_error(s, st);
    if (s->current_row == 0)
        return set_error(s, OE_CURSOR_STATE); // no row handed out
    col_binding_t *b = s->gets.at(icol);
    if (!b || b->c_type != c_type) {
        if (!s->gets.grow_for(icol) || !(b = new (std::nothrow) col_binding_t))
            return set_error(s, OE_NOMEM);
        b->role = 1;
        b->c_type = c_type;
        s->gets.slots[icol - 1].reset(b);
    }
    if (s->gets.highest < icol)
        s->gets.highest = icol;
    if (b->read_to_end)
        return posted(s, SC_GET_DATA, SQL_NO_DATA_FOUND);
    b->buf = value;
    b->buf_len = value_max;
    b->len_ptr = pcb_value ? pcb_value : &s->spare_len;
    int st = convert_column(s, icol, s->current_row - 1, b);
    if (st == OE_TRUNCATED) {
        s->err = OE_TRUNCATED;
        return posted(s, SC_GET_DATA, SQL_SUCCESS_WITH_INFO);
    }
    if (st != 0)
        return set_error(s, st);
    return posted(s, SC_GET_DATA, SQL_SUCCESS);
}

SQLRETURN drv_row_count(SQLHSTMT hstmt, SQLLEN *pcrow) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_ROW_COUNT))
        return refuse(s, code);
    if (pcrow)
        *pcrow = s->cls == CLS_SELECT ? -1 : s->row_count;
    return posted(s, SC_ROW_COUNT, SQL_SUCCESS);
}
