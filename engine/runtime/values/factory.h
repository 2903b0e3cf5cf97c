// The value factory and the type utilities: what the engine asks of a type without holding a
// value of it.
//
//   data_get_obj        a new value of a type, of a length and scale, with operator new or on
//                       the current heap
//   data_get_typeid     a type name of a statement or the catalog to its type
//   data_get_typename   a type's canonical name into a text buffer
//   data_get_hostid     a type's host buffer type
//   data_get_dataid     a host buffer type's type
//   data_varsize        whether values of a type have variable size
//   data_to_text        a value's text appended to a text buffer
//
// Reports go to err_trace under module 13 ("DTM").
#pragma once

#include "engine/runtime/values/data.h"

#include <cstdint>

// A new value of the type: storage from operator new (mode 1) when use_new is non-zero, else from
// the current engine heap (mode 2). The packed argument holds the length (a 16-bit number above
// the low 8 bits) and the scale (the low 8 bits); a negative one is reported ("1") and used as it
// is. The integer and floating types and BIGINT hold 0 and are not NULL; every other value is
// NULL: character and binary values of the length, NUMERIC of precision min(length, 32) and the
// scale, MONEY of precision min(length, 32) and scale 2, a row id of no table. The caller
// destroys it with delete. Null, after a report, for a type outside 0..18 ("illegal type") and
// when the storage cannot be had ("Memory allocation failed").
data_t *data_get_obj(dtype_id type, std::int32_t packed, std::uint8_t use_new);

// Exact, case-sensitive: "char" and "character", "int" and "integer", "numeric", "decimal" and
// "dec", "smallfloat" and "real", "float" and "double", and the canonical names; -1 for any other
// text (a null one too).
dtype_id data_get_typeid(const char *name);

// The canonical name and its terminator, or an empty text when they do not fit len; a type
// outside 0..18 leaves the buffer as it was (and so does a len below 1).
void data_get_typename(dtype_id type, char *text, int len);

// -1, after a report, for an id outside its range.
int data_get_hostid(dtype_id type);
dtype_id data_get_dataid(int host);

// Asks data_attr(0) of a value of the type (a prototype made once per process for the types with
// one, a value of the call's own for the others); LVARCHAR, LVARBINARY and BIT answer false,
// BINARY true, a type outside 0..18 true after a report.
bool data_varsize(dtype_id type);

// Appends the value's text to the terminated text in text[0..len) when the value converts and
// the whole of it fits with its terminator; otherwise the buffer stays as it was. The integer
// types are written as integers, the other numbers as a double with six decimals ("2.500000"), a
// row id not at all.
void data_to_text(const data_t &value, char *text, int len);
