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

#include "engine/front/cmd.h"

#include <cstdint>

struct SQLDA;

struct xec_param_t {
    std::int32_t w[2];
    std::uint8_t flags; // bit 0: set by the checker
    std::uint8_t pad[3];
};

class xec_refcnst_t : public xec_cnst_t {
  public:
    // keycols: the key columns by name (fldinfo_t), in key order. The query names the owner,
    // the table and every column as a delimited identifier, so no name can change what it does.
    xec_refcnst_t(int unused1, int unused2, const char *owner, const char *tblname,
                  ptr_list_t *keycols, status_t &st);

    std::int32_t w = 0;        // left to the creator
    char *text = nullptr;      // the check query
    qre_uid_t *stmtid = nullptr;
    SQLDA *in = nullptr;       // one entry per key column
    SQLDA *out = nullptr;      // one integer
    xec_param_t **params = nullptr;
};

class xec_chkcnst_t : public xec_cnst_t {
  public:
    // text: "select 1 from owner.table where " and the check conditions (the creator's), parsed
    // for the user; flds: the columns of the table. A text that does not parse answers the
    // parser's code ("Parser failed" in the trace log).
    xec_chkcnst_t(int unused, const char *text, const char *user, sql_fldlist *flds,
                  status_t &st);

    qexpinfo_t *qe = nullptr;  // of the parsed check query
    etree_t *pred = nullptr;   // the condition, columns replaced by parameters
    std::int16_t nparams = 0;
    SQLDA *in = nullptr;
    xec_param_t **params = nullptr;
};
