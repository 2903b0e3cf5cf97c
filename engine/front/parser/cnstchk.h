// The constraint checkers that INSERT, UPDATE and DELETE make once per statement: each compiles
// a small query of its own whose parameters the executor points at the row's values before each
// check (xec_set_paramptrs, the executor's).
//
//   xec_param_t     a parameter record: three words, bit 0 of the flag byte set
//   xec_refcnst_t   a referential constraint: "select 1 from owner.table where k0 = :param0
//                   and ..." over the key columns, with its input and output descriptor areas
//   xec_chkcnst_t   the check constraints of a table: the parsed check query, its condition with
//                   the columns replaced by parameters, and their input descriptor area
//
// Everything a checker holds lives on the current engine heap (the statement's); an allocation
// that fails is reported ("No mem !") and leaves its pointer null, and the checker uses no null
// buffer. A constructor answers its status through its last argument.
#pragma once

#include "engine/front/model/cmd.h"

#include <cstdint>

struct SQLDA;

struct xec_param_t {
    std::int32_t w[2];
    std::uint8_t flags; // bit 0: set by the checker
    std::uint8_t pad[3];
};

class fldl_val_t;
class data_t;

enum : int { XEC_REF_NONE = 0, XEC_REF_EXISTS = 1 };

class xec_refcnst_t : public xec_cnst_t {
  public:
    // keycols: the key columns by name (fldinfo_t), in key order. The query names the owner,
    // the table and every column as a delimited identifier, so no name can change what it does.
    xec_refcnst_t(int unused1, int unused2, const char *owner, const char *tblname, ptr_list_t *keycols, status_t &st);
    ~xec_refcnst_t() override;

    // The executor's. Parameter i reads key column i of this table's side (keycols, by name):
    // the new row's value when assigned names the column, else the stored columns' value under
    // the column's id, else NULL.
    status_t xec_set_paramptrs(ptr_list_t *keycols, sql_fldlist *assigned, fldl_val_t *newrow, fldl_val_t *stored);
    // XEC_REF_EXISTS: the referenced row must exist; XEC_REF_NONE: no referencing row may.
    // -20116 when it does not hold; a key of only NULLs constrains nothing.
    status_t xec_execute(int kind);

    std::int32_t w = 0;   // left to the creator
    char *text = nullptr; // the check query
    qre_uid_t *stmtid = nullptr;
    SQLDA *in = nullptr;  // one entry per key column
    SQLDA *out = nullptr; // one integer
    xec_param_t **params = nullptr;
    data_t **vals = nullptr; // the executor's: the value each parameter reads, or null
};

class xec_chkcnst_t : public xec_cnst_t {
  public:
    // text: "select 1 from owner.table where " and the check conditions (the creator's), parsed
    // for the user; flds: the columns of the table. A text that does not parse answers the
    // parser's code ("Parser failed" in the trace log).
    xec_chkcnst_t(int unused, const char *text, const char *user, sql_fldlist *flds, status_t &st);
    ~xec_chkcnst_t() override;

    // The executor's. Initialises the check query and points parameter i at the value of
    // column i of cols: the new row's, else the stored columns', else NULL.
    status_t xec_set_paramptrs(sql_fldlist *cols, fldl_val_t *newrow, fldl_val_t *stored);
    // 0 when the condition is true for the bound values; -20116 when false or unknown.
    status_t xec_execute();

    qexpinfo_t *qe = nullptr; // of the parsed check query
    etree_t *pred = nullptr;  // the condition, columns replaced by parameters
    std::int16_t nparams = 0;
    SQLDA *in = nullptr;
    xec_param_t **params = nullptr;
    sql_fldlist *cols = nullptr; // the executor's: the column of each parameter
    data_t **vals = nullptr;     // the executor's: the value each parameter reads, or null
    sql_cmd_t *stmt = nullptr;   // the parsed check query, which owns qe
};
