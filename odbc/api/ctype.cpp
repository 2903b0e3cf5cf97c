// C types and SQL types at the ODBC boundary: the converter registry, the mapping between host
// and SQL types, the column attributes by type and the checks of a parameter binding.
#include "odbc/api/ctype.h"

#include "odbc/api/ctype_impl.h"

using namespace ctype_detail;

namespace {

bool is_char_sql(int s) { return s == SQL_CHAR || s == SQL_VARCHAR || s == SQL_LONGVARCHAR; }

constexpr int REGISTRY_TYPES[] = {SQL_CHAR,    SQL_VARCHAR,   SQL_DECIMAL,     SQL_NUMERIC,      SQL_SMALLINT,
                                  SQL_INTEGER, SQL_REAL,      SQL_FLOAT,       SQL_DOUBLE,       SQL_DATE,
                                  SQL_TIME,    SQL_TIMESTAMP, SQL_LONGVARCHAR, SQL_BIT,          SQL_TINYINT,
                                  SQL_BIGINT,  SQL_BINARY,    SQL_VARBINARY,   SQL_LONGVARBINARY};
constexpr int REGISTRY_SIZE = sizeof REGISTRY_TYPES / sizeof REGISTRY_TYPES[0];

ctype_conv_t *registry[REGISTRY_SIZE];
bool registry_made = false;
unsigned registry_epoch = 1; // moves at each clear

ctype_conv_t *make_conv(int sql) {
    switch (sql) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR: return new char_conv_t(sql);
    case SQL_DECIMAL:
    case SQL_NUMERIC: return new number_conv_t(sql, HOST_NUMERIC, 20);
    case SQL_SMALLINT: return new number_conv_t(sql, HOST_SMALLINT, 2);
    case SQL_INTEGER: return new number_conv_t(sql, HOST_INTEGER, 4);
    case SQL_REAL: return new number_conv_t(sql, HOST_REAL, 4);
    case SQL_FLOAT:
    case SQL_DOUBLE: return new number_conv_t(sql, HOST_FLOAT, 8);
    case SQL_BIT: return new number_conv_t(sql, HOST_BIT, 1);
    case SQL_TINYINT: return new number_conv_t(sql, HOST_TINYINT, 1);
    case SQL_BIGINT: return new number_conv_t(sql, HOST_BIGINT, 8);
    case SQL_DATE:
    case SQL_TIME:
    case SQL_TIMESTAMP: return new datetime_conv_t(sql);
    default: return new binary_conv_t(sql);
    }
}

int make_registry() {
    for (int i = 0; i < REGISTRY_SIZE; ++i) {
        registry[i] = make_conv(REGISTRY_TYPES[i]);
        if (!registry[i]) {
            ctype_registry_clear();
            return ST_NOMEM;
        }
    }
    registry_made = true;
    return 0;
}

} // namespace

int ctype_conv_lookup(int sql_type, const ctype_conv_t **conv) {
    if (!registry_made)
        if (int st = make_registry())
            return st;
    for (ctype_conv_t *c : registry)
        if (c->sql_type() == sql_type)
            return *conv = c, 0;
    return ST_INCONSISTENT;
}

int ctype_conv_hold(int sql_type, const ctype_conv_t **conv, unsigned *epoch) {
    if (*conv && *epoch == registry_epoch)
        return 0;
    *conv = nullptr;
    if (int st = ctype_conv_lookup(sql_type, conv))
        return st;
    *epoch = registry_epoch;
    return 0;
}

unsigned ctype_registry_epoch() { return registry_epoch; }

void ctype_registry_clear() {
    for (ctype_conv_t *&c : registry) {
        delete c;
        c = nullptr;
    }
    registry_made = false;
    ++registry_epoch;
}

// ---- type mapping and attributes ----

int ctype_sql_of_host(int host_type, int *sql_type) {
    switch (host_type) {
    case HOST_TEXT: *sql_type = SQL_CHAR; return 0;
    case HOST_NUMERIC:
    case HOST_MONEY: *sql_type = SQL_NUMERIC; return 0;
    case HOST_SMALLINT: *sql_type = SQL_SMALLINT; return 0;
    case HOST_INTEGER: *sql_type = SQL_INTEGER; return 0;
    case HOST_REAL: *sql_type = SQL_REAL; return 0;
    case HOST_FLOAT: *sql_type = SQL_FLOAT; return 0;
    case HOST_DATE: *sql_type = SQL_DATE; return 0;
    case HOST_TIME: *sql_type = SQL_TIME; return 0;
    case HOST_TIMESTAMP: *sql_type = SQL_TIMESTAMP; return 0;
    case HOST_TINYINT: *sql_type = SQL_TINYINT; return 0;
    case HOST_BINARY: *sql_type = SQL_BINARY; return 0;
    case HOST_BIT: *sql_type = SQL_BIT; return 0;
    case HOST_LVARCHAR: *sql_type = SQL_LONGVARCHAR; return 0;
    case HOST_LVARBINARY: *sql_type = SQL_LONGVARBINARY; return 0;
    case HOST_BIGINT: *sql_type = SQL_BIGINT; return 0;
    default: return ST_INCONSISTENT;
    }
}

int ctype_host_of_sql(int sql_type, int *host_type) {
    switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR: *host_type = HOST_TEXT; return 0;
    case SQL_NUMERIC:
    case SQL_DECIMAL: *host_type = HOST_NUMERIC; return 0;
    case SQL_INTEGER: *host_type = HOST_INTEGER; return 0;
    case SQL_SMALLINT: *host_type = HOST_SMALLINT; return 0;
    case SQL_FLOAT:
    case SQL_DOUBLE: *host_type = HOST_FLOAT; return 0;
    case SQL_REAL: *host_type = HOST_REAL; return 0;
    case SQL_DATE: *host_type = HOST_DATE; return 0;
    case SQL_TIME: *host_type = HOST_TIME; return 0;
    case SQL_TIMESTAMP: *host_type = HOST_TIMESTAMP; return 0;
    case SQL_BIT: *host_type = HOST_BIT; return 0;
    case SQL_TINYINT: *host_type = HOST_TINYINT; return 0;
    case SQL_BIGINT: *host_type = HOST_BIGINT; return 0;
    case SQL_LONGVARBINARY: *host_type = HOST_LVARBINARY; return 0;
    case SQL_VARBINARY:
    case SQL_BINARY: *host_type = HOST_BINARY; return 0;
    case SQL_LONGVARCHAR: *host_type = HOST_LVARCHAR; return 0;
    default: return ST_INCONSISTENT;
    }
}

const char *ctype_type_name(int sql_type) {
    switch (sql_type) {
    case SQL_CHAR: return "CHAR";
    case SQL_NUMERIC:
    case SQL_DECIMAL: return "NUMERIC";
    case SQL_INTEGER: return "INTEGER";
    case SQL_SMALLINT: return "SMALLINT";
    case SQL_FLOAT:
    case SQL_DOUBLE: return "FLOAT";
    case SQL_REAL: return "REAL";
    case SQL_DATE: return "DATE";
    case SQL_TIME: return "TIME";
    case SQL_TIMESTAMP: return "TIMESTAMP";
    case SQL_VARCHAR: return "VARCHAR";
    case SQL_BIT: return "BIT";
    case SQL_TINYINT: return "TINYINT";
    case SQL_BIGINT: return "BIGINT";
    case SQL_LONGVARBINARY: return "LVARBINARY";
    case SQL_VARBINARY: return "VARBINARY";
    case SQL_BINARY: return "BINARY";
    case SQL_LONGVARCHAR: return "LVARCHAR";
    default: return "    ";
    }
}

int ctype_col_def(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR: return entry_len - 1;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return 32;
    case SQL_INTEGER:
    case SQL_DATE: return 10;
    case SQL_SMALLINT: return 5;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 15;
    case SQL_REAL: return 7;
    case SQL_TIME: return 8;
    case SQL_TIMESTAMP: return 23;
    default: return 0;
    }
}

int ctype_col_scale(int sql_type) {
    return sql_type == SQL_NUMERIC || sql_type == SQL_DECIMAL ? 4 : sql_type == SQL_TIMESTAMP ? 3 : 0;
}

int ctype_col_length(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY: return entry_len;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return 34;
    case SQL_INTEGER:
    case SQL_REAL: return 4;
    case SQL_SMALLINT: return 2;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 8;
    case SQL_DATE:
    case SQL_TIME: return 6;
    case SQL_TIMESTAMP: return 16;
    case SQL_BIT:
    case SQL_TINYINT: return 1;
    case SQL_BIGINT: return 20;
    default: return 900; // the long types
    }
}

int ctype_col_precision(int sql_type, int entry_len) {
    switch (sql_type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY: return entry_len;
    case SQL_NUMERIC:
    case SQL_DECIMAL: return 32;
    case SQL_INTEGER:
    case SQL_DATE: return 10;
    case SQL_SMALLINT: return 5;
    case SQL_FLOAT:
    case SQL_DOUBLE: return 15;
    case SQL_REAL: return 7;
    case SQL_TIME: return 8;
    case SQL_TIMESTAMP: return 23;
    case SQL_BIT: return 1;
    case SQL_TINYINT: return 3;
    case SQL_BIGINT: return 20;
    default: return 900;
    }
}

int ctype_display_size(int host_type, int entry_len) {
    switch (host_type) {
    case HOST_TEXT: return entry_len;
    case HOST_NUMERIC:
    case HOST_MONEY: return entry_len + 2;
    case HOST_SMALLINT: return 6;
    case HOST_INTEGER: return 11;
    case HOST_REAL: return 13;
    case HOST_FLOAT: return 22;
    case HOST_DATE: return 10;
    case HOST_TIME: return 8;
    case HOST_TIMESTAMP: return 30;
    case HOST_TINYINT: return 4;
    case HOST_BINARY: return 2 * entry_len;
    case HOST_BIT: return 1;
    case HOST_LVARCHAR: return 900;
    case HOST_LVARBINARY: return 1800;
    case HOST_BIGINT: return 20;
    default: return ST_INCONSISTENT;
    }
}

int ctype_check_c(int c_type) {
    return c_type == SQL_C_CHAR || c_type == SQL_C_BINARY || c_type == SQL_C_DEFAULT || is_numeric_c(c_type) ||
                   is_datetime_c(c_type)
               ? 0
               : OE_C_TYPE;
}

int ctype_check_pair(int c_type, int sql_type) {
    if (sql_type < SQL_BIT || sql_type > SQL_VARCHAR || sql_type == 0)
        return ST_INCONSISTENT;
    if (ctype_check_c(c_type) != 0)
        return ST_INCONSISTENT;
    if (is_char_sql(sql_type))
        return 0;
    bool general = c_type == SQL_C_CHAR || c_type == SQL_C_DEFAULT || c_type == SQL_C_BINARY;
    switch (sql_type) {
    case SQL_DATE: return general || c_type == SQL_C_DATE || c_type == SQL_C_TIMESTAMP ? 0 : OE_RESTRICTED;
    case SQL_TIME: return general || c_type == SQL_C_TIME || c_type == SQL_C_TIMESTAMP ? 0 : OE_RESTRICTED;
    case SQL_TIMESTAMP: return general || is_datetime_c(c_type) ? 0 : OE_RESTRICTED;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return general ? 0 : OE_RESTRICTED;
    default: return is_datetime_c(c_type) ? OE_RESTRICTED : 0;
    }
}

int ctype_check_precision(int sql_type, SQLULEN precision) {
    return sql_type == SQL_TIMESTAMP && (precision < 16 || precision > 23) ? OE_PRECISION : 0;
}

int ctype_check_scale(int sql_type, int scale) {
    if (sql_type == SQL_TIMESTAMP && (scale < 0 || scale > 3))
        return OE_SCALE;
    if (sql_type == SQL_BIT && scale != 0)
        return OE_SCALE;
    return 0;
}
