// Test support for the parser: the dictionary over the sample document with a small catalog of
// the tests' own beside it (catalog rows of the dictionary's test runner), a parse on a fresh
// engine heap as user "u1", the SQLCA it leaves, and a text dump of the statement it builds
// (the plan print of its tree, its own parts, its expression list and its table list).
//
// The catalog of owner "u1" (besides the document's tables of owner "davavo"):
//   t (a integer not null, b integer, c varchar(10))      u (a integer, b integer, d numeric(8,2))
//   v (e integer, f character(5), g float)                w (a integer, h date)
//   emp (empno integer not null, ename varchar(20), sal numeric(10,2), mgr integer,
//        deptno integer)                                  dept (deptno integer not null,
//                                                                dname varchar(14))
//   vw: a view (x integer, y varchar(10)) of "select a, c from t"
//   bad: a table of status "N" (z integer)                u2.o (x integer)
//   synonyms syn -> t, rsyn -> scott.r@lnk; the database link lnk
//   procedure p1 (an integer, an optional varchar(5))
//   keys dept_pk (dept: deptno), emp_pk (emp: empno), emp_uk (emp: ename, mgr); foreign keys
//   w_fk and w_fk2 of w (a) wait for the tables newt (its key over k) and newp (its primary
//   key); a foreign key refers to emp_uk; the index t_idx of t (a)
#pragma once

#include "tree_build.h"

#include "engine/dict/tests/test_runner.h"
#include "engine/front/parser/psr.h"

#include <string>
#include <vector>

class psr_test : public dict_fixture {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Parses text; the statement or null, with the SQLCA and the parameter count kept.
    sql_cmd_t *parse(const std::string &text);
    // "error <code> at <offset>" after a failure, else the statement's dump.
    std::string outcome(const std::string &text);

    SQLCA ca{};
    std::int16_t nparams = -1;
    // The catalog's constraint tables and their rows (a fixture may go without them).
    bool constraint_catalog = true;
    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
    bool split_ = false;
};

// Runs on every catalog statement while set: a nested parse started from inside an action.
extern void (*psr_catalog_hook)();
// The catalog updates of the tables that waited for a created table, since the test began.
extern int psr_tblstatus_calls;

// The dump of a parsed statement.
std::string psr_dump(sql_cmd_t *stmt);

// One token of the scanner: its code and its value ("name", "text" or the number).
struct psr_token_t {
    int code;
    std::string value;
};
// Scans a text inside a pushed parser level, as a parse would; stops at the end or at the
// error token (code 256).
std::vector<psr_token_t> psr_scan(const std::string &text, SQLCA *ca);
