// Driver information: SQLGetInfo's answers and SQLGetTypeInfo's query of the catalog's type
// table.
#include "engine/runtime/conntgt.h"
#include "odbc/api/connattr.h"
#include "odbc/api/drv.h"
#include "odbc/api/sqlstate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Answers questions about the driver and its SQL dialect. An information request passes the
// handle, state and length checks, then goes to a switch for answers taken from the connection,
// then to the conversion range, and last to a table of fixed answers; two small writers put the
// result and its length into the caller's buffers. A type request instead builds a catalog query,
// narrowed to one type name when a single type is asked for, and runs it on the caller's statement
// like a directly executed text, so its answer is a result set and not a buffer.
enum answer_kind : int { TEXT, SHORT, WORD32 };

// One fixed answer. The kind decides which member counts: TEXT rows use text and leave number 0,
// the other two use number and leave text null. A row given the wrong kind would hand a null text
// to strlen.
struct info_row {
    int type;
    answer_kind kind;
    long number;
    const char *text;
};

// Adjacent literals join into one string, so each piece must end in a blank to keep the words
// apart. It is sent as the SQL_KEYWORDS answer.
const char *const keywords =
    " bigint, binary call, cast, colgroup, compress, database, datapages, dba, default, "
    "definition, exclusive, file, hash, identified, indexpages, int, link, lock, log, long, "
    "lvarbinary, lvarchar, minus, mode, modify, money, nocompress, nowait, number, pctfree, raw, "
    "real, references, rename, resource, rowid, rownum, share, size, space, statistics, "
    "storage_attributes, storage_manager, store_in_kavora, synonym, sysdate, systime, "
    "systimestamp, tinyint, uid, varbinary, abs, add_months, ascii, chartorowid, chr, concat, "
    "dayofmonth, dayofweek, dayofyear, db_name, decode, greatest, initcap, instr, last_day, "
    "least, length, locate, lpad, ltrim, months_between, next_day, nvl, object_id, prefix, "
    "quarter, rowidtochar, rpad, rtrim, substr, suffix, suser_name, sysdate, systime, "
    "systimestamp, to_char, to_date, to_number, to_time, to_timestamp, uid, user_name, week ";

// The fixed answers; the answers that depend on the connection are computed below.
constexpr info_row info_table[] = {
    {SQL_ACTIVE_CONNECTIONS, SHORT, 10, nullptr},
    {SQL_ACTIVE_STATEMENTS, SHORT, 0, nullptr},
    {SQL_DRIVER_NAME, TEXT, 0, "KVODBC.DLL"},
    {SQL_FETCH_DIRECTION, WORD32, 1, nullptr},
    {SQL_ODBC_API_CONFORMANCE, SHORT, 1, nullptr},
    {SQL_ROW_UPDATES, TEXT, 0, "Y"},
    {SQL_ODBC_SAG_CLI_CONFORMANCE, SHORT, 1, nullptr},
    {SQL_SEARCH_PATTERN_ESCAPE, TEXT, 0, "\\"},
    {SQL_ODBC_SQL_CONFORMANCE, SHORT, 2, nullptr},
    {SQL_DBMS_NAME, TEXT, 0, "Kavora/SQL"},
    {SQL_DBMS_VER, TEXT, 0, "04.01.0000"},
    {SQL_ACCESSIBLE_TABLES, TEXT, 0, "N"},
    {SQL_ACCESSIBLE_PROCEDURES, TEXT, 0, "Y"},
    {SQL_PROCEDURES, TEXT, 0, "Y"},
    {SQL_CONCAT_NULL_BEHAVIOR, SHORT, 0, nullptr},
    {SQL_CURSOR_COMMIT_BEHAVIOR, SHORT, 1, nullptr},
    {SQL_CURSOR_ROLLBACK_BEHAVIOR, SHORT, 1, nullptr},
    {SQL_DATA_SOURCE_READ_ONLY, TEXT, 0, "N"},
    {SQL_DEFAULT_TXN_ISOLATION, WORD32, 16, nullptr},
    {SQL_EXPRESSIONS_IN_ORDERBY, TEXT, 0, "Y"},
    {SQL_IDENTIFIER_CASE, SHORT, 2, nullptr},
    {SQL_IDENTIFIER_QUOTE_CHAR, TEXT, 0, " "},
    {SQL_MAX_COLUMN_NAME_LEN, SHORT, 32, nullptr},
    {SQL_MAX_CURSOR_NAME_LEN, SHORT, 32, nullptr},
    {SQL_MAX_OWNER_NAME_LEN, SHORT, 32, nullptr},
    {SQL_MAX_PROCEDURE_NAME_LEN, SHORT, 32, nullptr},
    {SQL_MAX_QUALIFIER_NAME_LEN, SHORT, 0, nullptr},
    {SQL_MAX_TABLE_NAME_LEN, SHORT, 32, nullptr},
    {SQL_MULT_RESULT_SETS, TEXT, 0, "N"},
    {SQL_MULTIPLE_ACTIVE_TXN, TEXT, 0, "Y"},
    {SQL_OUTER_JOINS, TEXT, 0, "Y"},
    {SQL_OWNER_TERM, TEXT, 0, "owner"},
    {SQL_PROCEDURE_TERM, TEXT, 0, "procedure"},
    {SQL_QUALIFIER_NAME_SEPARATOR, TEXT, 0, "."},
    {SQL_QUALIFIER_TERM, TEXT, 0, "database"},
    {SQL_SCROLL_CONCURRENCY, WORD32, 0, nullptr},
    {SQL_SCROLL_OPTIONS, WORD32, 0, nullptr},
    {SQL_TABLE_TERM, TEXT, 0, "table"},
    {SQL_TXN_CAPABLE, SHORT, 2, nullptr},
    {SQL_CONVERT_FUNCTIONS, WORD32, 0, nullptr},
    {SQL_NUMERIC_FUNCTIONS, WORD32, 1, nullptr},
    {SQL_STRING_FUNCTIONS, WORD32, 9224, nullptr},
    {SQL_SYSTEM_FUNCTIONS, WORD32, 1, nullptr},
    {SQL_TIMEDATE_FUNCTIONS, WORD32, 7676, nullptr},
    {SQL_TXN_ISOLATION_OPTION, WORD32, 28, nullptr},
    {SQL_ODBC_SQL_OPT_IEF, TEXT, 0, "Y"},
    {SQL_CORRELATION_NAME, SHORT, 1, nullptr},
    {SQL_NON_NULLABLE_COLUMNS, SHORT, 1, nullptr},
    {SQL_DRIVER_ODBC_VER, TEXT, 0, "02.10"},
    {SQL_LOCK_TYPES, WORD32, 0, nullptr},
    {SQL_POS_OPERATIONS, WORD32, 0, nullptr},
    {SQL_POSITIONED_STATEMENTS, WORD32, 7, nullptr},
    {SQL_GETDATA_EXTENSIONS, WORD32, 0, nullptr},
    {SQL_BOOKMARK_PERSISTENCE, WORD32, 0, nullptr},
    {SQL_STATIC_SENSITIVITY, WORD32, 0, nullptr},
    {SQL_FILE_USAGE, SHORT, 0, nullptr},
    {SQL_NULL_COLLATION, SHORT, 1, nullptr},
    {SQL_ALTER_TABLE, WORD32, 1, nullptr},
    {SQL_COLUMN_ALIAS, TEXT, 0, "Y"},
    {SQL_GROUP_BY, SHORT, 2, nullptr},
    {SQL_KEYWORDS, TEXT, 0, keywords},
    {SQL_ORDER_BY_COLUMNS_IN_SELECT, TEXT, 0, "N"},
    {SQL_OWNER_USAGE, WORD32, 31, nullptr},
    {SQL_QUALIFIER_USAGE, WORD32, 0, nullptr},
    {SQL_QUOTED_IDENTIFIER_CASE, SHORT, 3, nullptr},
    {SQL_SPECIAL_CHARACTERS, TEXT, 0, "_"},
    {SQL_SUBQUERIES, WORD32, 15, nullptr},
    {SQL_UNION, SHORT, 3, nullptr},
    {SQL_MAX_COLUMNS_IN_GROUP_BY, SHORT, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_INDEX, SHORT, 10, nullptr},
    {SQL_MAX_COLUMNS_IN_ORDER_BY, SHORT, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_SELECT, SHORT, 0, nullptr},
    {SQL_MAX_COLUMNS_IN_TABLE, SHORT, 500, nullptr},
    {SQL_MAX_INDEX_SIZE, WORD32, 900, nullptr},
    {SQL_MAX_ROW_SIZE_INCLUDES_LONG, TEXT, 0, "Y"},
    {SQL_MAX_ROW_SIZE, WORD32, 2048, nullptr},
    {SQL_MAX_STATEMENT_LEN, WORD32, 5120, nullptr},
    {SQL_MAX_TABLES_IN_SELECT, SHORT, 15, nullptr},
    {SQL_MAX_USER_NAME_LEN, SHORT, 33, nullptr},
    {SQL_MAX_CHAR_LITERAL_LEN, WORD32, 901, nullptr},
    {SQL_TIMEDATE_ADD_INTERVALS, WORD32, 0, nullptr},
    {SQL_TIMEDATE_DIFF_INTERVALS, WORD32, 0, nullptr},
    {SQL_NEED_LONG_DATA_LEN, TEXT, 0, "N"},
    {SQL_MAX_BINARY_LITERAL_LEN, WORD32, 901, nullptr},
    {SQL_LIKE_ESCAPE_CLAUSE, TEXT, 0, "Y"},
    {SQL_QUALIFIER_LOCATION, SHORT, 1, nullptr},
    {65002, WORD32, 113, nullptr}, // outer-join capabilities
};

// Scans in table order and returns the first match; null means the type has no fixed answer, which
// drv_get_info turns into OE_INFO_TYPE.
const info_row *info_find(int type) {
    for (const info_row &row : info_table)
        if (row.type == type)
            return &row;
    return nullptr;
}

// A text answer: at most value_max - 1 characters and a terminator; the length reported is the
// text's full length.
void put_text(const char *text, SQLPOINTER value, SQLSMALLINT value_max, SQLSMALLINT *pcb, SQLSMALLINT reported) {
    // With no buffer, or one of length zero, nothing is copied, but the length below is still
    // reported, so a caller can ask for the size first.
    if (value && value_max > 0) {
        std::size_t n = std::strlen(text);
        // Leaves room for the terminator: "Kavora/SQL" has 10 characters, so a value_max of 5
        // copies "Kavo" and puts the terminator in the fifth byte.
        if (n > static_cast<std::size_t>(value_max - 1))
            n = static_cast<std::size_t>(value_max - 1);
        std::memcpy(value, text, n);
        static_cast<char *>(value)[n] = 0;
    }
    // The length comes from the caller and is not measured here, because the data source name
    // reports the characters copied while the other texts report a length that ignores the buffer.
    if (pcb)
        *pcb = reported;
}

// The type T alone sets how many bytes are written and reported, so callers cast to the exact
// width the answer must have. The buffer has to hold that many bytes, as no length is passed in.
template <class T>
void put_number(T number, SQLPOINTER value, SQLSMALLINT *pcb) {
    // Copied bytewise because the application's buffer need not be aligned for T.
    if (value)
        std::memcpy(value, &number, sizeof number);
    if (pcb)
        *pcb = sizeof number;
}

std::string connection_text(odbc_dbc_t *c, int type) {
    // Zero-filled, so the text is empty if a target function writes nothing.
    char out[128] = {};
    switch (type) {
    // The attributes are made on the first connect; until then the pointer is null and the name is
    // empty.
    case SQL_DATA_SOURCE_NAME: return c->attrs[CA_DSN] ? c->attrs[CA_DSN]->value() : "";
    case SQL_SERVER_NAME: conn_target_host(c->target, out, sizeof out); return out;
    case SQL_DATABASE_NAME: conn_target_dbname(c->target, out, sizeof out); return out;
    default: return c->user; // SQL_USER_NAME
    }
}

// The type-name table of SQLGetTypeInfo, in search order.
const struct {
    const char *name;
    int sql;
} type_names[] = {{"varchar", 12},
                  {"character", 1},
                  {"integer", 4},
                  {"bigint", -5},
                  {"smallint", 5},
                  {"float", 8},
                  {"real", 7},
                  {"date", 9},
                  {"time", 10},
                  {"timestamp", 11},
                  {"numeric", 2},
                  {"decimal", 3},
                  {"double precision", 8},
                  {"float", 6},
                  {"bit", -7},
                  {"binary", -2},
                  {"varbinary", -3},
                  {"lvarbinary", -4},
                  {"lvarchar", -1},
                  {"tinyint", -6}};

// The text ends after the table name with a blank and has no condition, so drv_get_type_info can
// run it as it is or append one. The scale columns are worked out from the type name: numeric and
// decimal range from 0 to 32, money is fixed at 2 and timestamp at 3.
const char *const type_info_query =
    "select typename TYPE_NAME, datatype DATA_TYPE, \ttypeprecision 'PRECISION', \tliteralprefix "
    "LITERAL_PREFIX, literalsuffix LITERAL_SUFFIX, \tcreateparams CREATE_PARAMS, \tnullable "
    "NULLABLE, \tcasesensitive CASE_SENSITIVE, \tsearchable SEARCHABLE, \tunsignedattr "
    "UNSIGNED_ATTRIBUTE, \todbcmoney 'MONEY', \tautoincr AUTO_INCREMENT, \tlocaltypename "
    "LOCAL_TYPE_NAME ,\tconvert('smallint',decode(typename,'numeric',0,\t\t\t\t\t  'money',2,"
    "\t\t\t\t\t  'decimal',0,\t\t\t\t\t  'timestamp',3)) MINIMUM_SCALE,\tconvert('smallint',"
    "decode(typename,'numeric',32,\t\t\t\t\t  'money',2,\t\t\t\t\t  'decimal',32,\t\t\t\t\t  "
    "'timestamp',3)) MAXIMUM_SCALE\tfrom davavo.sysdatatypes ";

} // namespace

SQLRETURN drv_get_info(SQLHDBC hdbc, SQLUSMALLINT info_type, SQLPOINTER value, SQLSMALLINT value_max,
                       SQLSMALLINT *pcb_value) {
    odbc_dbc_t *c = handle_dbc(hdbc);
    if (!c)
        return SQL_INVALID_HANDLE;
    if (int code = dbc_check(c, DC_GET_INFO, info_type))
        return refuse(c, code);
    // Applies to every information type, including the numeric ones, which do not use the length
    // otherwise.
    if (value_max < 0)
        return set_error(c, OE_LENGTH);
    // These answers depend on the connection or report their length in their own way, so they are
    // settled before the fixed table is searched.
    switch (info_type) {
    case SQL_DRIVER_HDBC:
        put_number(static_cast<SQLHDBC>(c), value, pcb_value); // handles are pointer-sized
        return SQL_SUCCESS;
    case SQL_DRIVER_HENV: put_number(static_cast<SQLHENV>(c->env), value, pcb_value); return SQL_SUCCESS;
    // Here value is input as well: it holds the statement handle being asked about. A handle is
    // the record's own address, so the buffer already contains the answer and is left unchanged.
    case SQL_DRIVER_HSTMT: {
        // Stays null when no buffer is given, which the next test refuses.
        SQLHSTMT given = nullptr;
        if (value)
            std::memcpy(&given, value, sizeof given);
        // Searches this connection's own list, so a live statement of another connection is
        // refused too. The code is stored directly because set_error would answer SQL_ERROR
        // instead of SQL_INVALID_HANDLE.
        if (!given || !dbc_owns_stmt(c, given)) {
            c->err = OE_ARGUMENT;
            return SQL_INVALID_HANDLE;
        }
        if (pcb_value)
            *pcb_value = sizeof given;
        return SQL_SUCCESS;
    }
    case SQL_DRIVER_VER:
        // The length is taken from the version pattern, which has 10 characters just like the
        // version text; a version of another length would need both changed.
        put_text("04.01.0000", value, value_max, pcb_value, static_cast<SQLSMALLINT>(std::strlen("##.##.####")));
        return SQL_SUCCESS;
    case SQL_DATA_SOURCE_NAME: {
        std::string text = connection_text(c, info_type);
        // Counts what put_text will really copy: a 7-character name with a value_max of 5 reports
        // 4, and a null buffer reports 0.
        std::size_t copied = value && value_max > 0 ? std::min(text.size(), static_cast<std::size_t>(value_max - 1))
                                                    : 0;
        put_text(text.c_str(), value, value_max, pcb_value, static_cast<SQLSMALLINT>(copied));
        return SQL_SUCCESS;
    }
    case SQL_SERVER_NAME:
    case SQL_DATABASE_NAME:
    case SQL_USER_NAME: {
        std::string text = connection_text(c, info_type);
        // Reports the full length even when the copy is cut, so a 7-character name with a
        // value_max of 5 still reports 7.
        put_text(text.c_str(), value, value_max, pcb_value, static_cast<SQLSMALLINT>(text.size()));
        return SQL_SUCCESS;
    }
    default: break;
    }
    // Relies on the conversion types being numbered without a gap between these two. Each is a bit
    // mask of target types, and 0 says that none is offered, in line with the 0 for
    // SQL_CONVERT_FUNCTIONS in the table.
    if (info_type >= SQL_CONVERT_BIGINT && info_type <= SQL_CONVERT_LONGVARBINARY) {
        put_number(SQLUINTEGER{0}, value, pcb_value);
        return SQL_SUCCESS;
    }
    const info_row *row = info_find(info_type);
    if (!row)
        return set_error(c, OE_INFO_TYPE);
    switch (row->kind) {
    case TEXT:
        put_text(row->text, value, value_max, pcb_value, static_cast<SQLSMALLINT>(std::strlen(row->text)));
        break;
    // Narrowed to 16 bits, so a SHORT row's number has to fit; the largest in the table is 500.
    case SHORT: put_number(static_cast<SQLUSMALLINT>(row->number), value, pcb_value); break;
    case WORD32: put_number(static_cast<SQLUINTEGER>(row->number), value, pcb_value); break;
    }
    return SQL_SUCCESS;
}

// Runs the type table's query on the caller's statement; the rows are then fetched like those of
// any other query.
SQLRETURN drv_get_type_info(SQLHSTMT hstmt, SQLSMALLINT sql_type) {
    odbc_stmt_t *s = handle_stmt(hstmt);
    if (!s)
        return SQL_INVALID_HANDLE;
    if (int code = stmt_check(s, SC_CATALOG))
        return refuse(s, code);
    std::string text = type_info_query;
    if (sql_type != SQL_ALL_TYPES) {
        const char *name = nullptr;
        // The first match wins, so order matters where a code is listed twice: 8 finds "float"
        // before "double precision". Code 6 gives "float" as well.
        for (const auto &t : type_names)
            if (t.sql == sql_type) {
                name = t.name;
                break;
            }
        // A code with no name is refused before the statement's areas are freed, so they survive
        // the error.
        if (!name)
            return set_error(s, OE_SQL_TYPE);
        char quoted[40], where[80];
        // The name comes from the table above and never from the application, so it needs no
        // escaping. The longest, "double precision", makes 20 characters here and 38 in the whole
        // condition, well within both arrays.
        std::snprintf(quoted, sizeof quoted, " '%s' ", name);
        std::snprintf(where, sizeof where, " %s typename = %s", "WHERE", quoted);
        text += where;
    }
    // Descriptors left from the statement's earlier use are released before the new query runs,
    // and only once nothing above can refuse the request.
    da_free(&s->in_da);
    da_free(&s->out_da);
    // SQL_NTS has the length taken from the terminator. The result of the execution is returned
    // unchanged, so its errors reach the application as they are.
    return exec_direct_work(s, text.c_str(), SQL_NTS, SC_CATALOG);
}
