// The built-in catalog procedures: the procedure object a CALL drives and the registry that
// makes one by name.
//
//   proc_col_t     one parameter or result column as describe_col reports it
//   bproc_t        the procedure object: its description, its parameters, its result rows
//   sqlproc_ctor   (ddm.h) a new object of sqlproc, sqlprocedurecols, sqltables or sqlcolumns
//
// A CALL makes the object, then set_params, open, fetch until the SQLCA's code is 100, close,
// and deletes it; the fetch position and what a procedure reads on its first fetch persist
// between the fetches of one call. Parameters come in pairs (a text, its length): qualifier,
// owner, name and, for sqlprocedurecols and sqlcolumns, a column name or pattern. Patterns
// follow LIKE with '\' as the escape character.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <cstdint>

struct SQLDA;

constexpr int PROC_ROWS = 3; // the SQLCA's sqlerrd slot of the rows one fetch filled

// Column kinds of describe_col.
enum : int { PROC_IN = 2, PROC_RESULT = 4 };

struct proc_col_t {
    const char *name;
    int kind;           // PROC_IN or PROC_RESULT
    int type;           // ODBC data type: 12 varchar, 5 smallint, 4 integer
    const char *tyname; // "varchar", "smallint", "integer"
    std::int32_t precision;
    std::int32_t length;
    int scale;
    int radix;
    int nullable;
    const char *remarks;
};

class bproc_t : public eng_obj_t {
  public:
    virtual ~bproc_t() {}
    virtual void describe_proc(status_t &st, int &inputs, int &outputs, int &results, const char *&remarks) = 0;
    // Column k from 1; 100 past the last one.
    virtual void describe_col(status_t &st, int k, proc_col_t &col) = 0;
    // The input area must hold exactly the procedure's inputs: fewer -20018, more -20017; a
    // length that is not its text's -20068. Each failure also goes into the SQLCA.
    virtual void set_params(status_t &st, const char *user, const SQLDA *in, SQLCA *ca) = 0;
    // Back to the first row.
    virtual void open(status_t &st) = 0;
    // Up to out->rows rows from the current position into out, each value in the host type of
    // its entry; the count goes to the SQLCA's sqlerrd[PROC_ROWS], and the code is 100 once
    // fewer rows than room were filled.
    virtual void fetch(status_t &st, SQLDA *out, SQLCA *ca) = 0;
    virtual void close(status_t &st) = 0;
};
