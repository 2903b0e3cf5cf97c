// C types and SQL types at the ODBC boundary: the mapping between the engine's host types and
// ODBC SQL types, the column attributes by type, the checks of a parameter binding, and the
// converters between application buffers and host buffers.
//
//   ctype_sql_of_host, ctype_host_of_sql   host type to SQL type (results) and back (parameters)
//   ctype_type_name                        SQL_COLUMN_TYPE_NAME of a SQL type
//   ctype_col_def, ctype_col_scale         SQLDescribeCol's column size and scale
//   ctype_col_length, ctype_col_precision, ctype_display_size   SQLColAttributes answers
//   ctype_check_c                          a valid C type: 0, else -56
//   ctype_check_pair                       whether a parameter may bind a C type to a SQL type
//   ctype_check_precision, ctype_check_scale   timestamp precision and scale, bit scale
//   ctype_conv_t                           the converter of one SQL type
//   ctype_conv_lookup, ctype_registry_clear   the process-wide converter registry
//   ctype_conv_hold, ctype_registry_epoch     a converter held from call to call
//
// The value conversions go through the engine's host conversion (host_convert); its codes are
// answered as the driver's own: a value that does not fit is -53 (22003), a REAL or FLOAT text
// cut short -2 (01004), any other failure -20008.
#pragma once

#include "engine/runtime/mem.h"
#include "odbc/api/odbc_sql.h"

int ctype_sql_of_host(int host_type, int *sql_type); // 0 or -20008
int ctype_host_of_sql(int sql_type, int *host_type); // 0 or -20008
const char *ctype_type_name(int sql_type);           // "    " for a type without a name

int ctype_col_def(int sql_type, int entry_len);
int ctype_col_scale(int sql_type);
int ctype_col_length(int sql_type, int entry_len);
int ctype_col_precision(int sql_type, int entry_len);
int ctype_display_size(int host_type, int entry_len); // -20008 for an unknown host type

int ctype_check_c(int c_type);
// 0; -25 for a pair the SQL type refuses; -20008 for a SQL type outside -7..12 or 0, or a C
// type no SQL type lists.
int ctype_check_pair(int c_type, int sql_type);
int ctype_check_precision(int sql_type, SQLULEN precision); // 0 or -59
int ctype_check_scale(int sql_type, int scale);             // 0 or -60

// What the check step finds for a parameter: the input area's host type and byte length, and
// whether the C value must be converted (false: its bytes are copied).
struct ctype_check_t {
    int host_type = 0;
    int length = 0;
    bool convert = false;
    bool is_null = false;
};

// An application value on its way in: C type, buffer and length-or-indicator pointer.
struct ctype_in_t {
    int c_type;
    const void *buf;
    const SQLLEN *len_ptr;
};

// An engine value on its way out: the SQLDA entry's host type and length, the row's indicator
// (negative: NULL) and data.
struct ctype_host_t {
    int host_type;
    int length;
    int indicator;
    const void *data;
};

// An application buffer to fill, from a read offset into the value (pieces of SQLGetData).
struct ctype_out_t {
    int c_type;
    void *buf;
    SQLLEN buf_len;
    SQLLEN offset;
};

// The converter of one SQL type. Stateless: read offsets live in the caller's binding.
class ctype_conv_t : public eng_obj_t {
  public:
    virtual ~ctype_conv_t() = default;

    // The check step of a parameter. 0, -25, -2 (a text form above 900 bytes), -20008.
    virtual int check_param(const ctype_in_t &in, ctype_check_t *out) const = 0;
    // Writes the value as the SQL type's host type (of check.host_type) into target, which
    // holds capacity bytes, at offset (pieces of SQLPutData append to text and binary). *total
    // receives the value's length after this piece; *is_null whether it is NULL (target
    // untouched). 0, -2, -53, -20008, -19 for a negative length.
    virtual int c_to_host(const ctype_in_t &in, int capacity, int offset, void *target, int *total,
                          bool *is_null) const = 0;
    // Converts a host value into the application's buffer. *len_out receives the length for
    // the length pointer (-1 for NULL), *next_offset the offset of the next piece. 0 (the
    // value is now read to its end), -2 (more remains), -25, -53, -20008.
    virtual int host_to_c(const ctype_host_t &in, const ctype_out_t &out, SQLLEN *len_out,
                          SQLLEN *next_offset) const = 0;
    virtual int sql_type() const = 0;
};

// The converter of a SQL type, making the registry's 19 converters on first use. 0, -20008 for
// a type without one, -20001 when memory fails.
int ctype_conv_lookup(int sql_type, const ctype_conv_t **conv);
// Clearing the registry frees its converters (the last session of an environment ends), while
// statements of other environments may hold them: a holder keeps the registry's epoch with its
// converter and looks it up again once the epoch moved. 0 or the lookup's code.
int ctype_conv_hold(int sql_type, const ctype_conv_t **conv, unsigned *epoch);
unsigned ctype_registry_epoch();
void ctype_registry_clear();
