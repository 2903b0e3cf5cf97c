// The parser's semantic value: one per value-stack entry, written by the scanner for the
// lookahead token and by the rule actions for the rule being reduced.
//
//   psr_value_t   a name of 32 characters and a terminator, a pointer of one of the kinds
//                 the actions build, a 32-bit number, or a data-type descriptor
//   psr_dtype_t   the data type written in CAST (and later in column definitions)
#pragma once

#include <cstdint>

class etree_t;
class qtree_t;
class qt_restrict_t;
class sql_pelist;
class sql_selist;
class ptr_list_t;
struct fldinfo_t;

constexpr int PSR_NAME = 33;

struct psr_dtype_t {
    char name[PSR_NAME]; // "character", "varchar", "numeric", ...
    std::int32_t size;   // length x 256, or precision x 256 + scale
};

union psr_value_t {
    char name[PSR_NAME];
    char *str; // a text in the string table
    std::int32_t num;
    etree_t *et;
    qtree_t *qt;
    qt_restrict_t *rst;
    sql_pelist *pel;
    sql_selist *sel;
    ptr_list_t *list;
    fldinfo_t *fld;
    void *ptr;
    psr_dtype_t dtype;
};
