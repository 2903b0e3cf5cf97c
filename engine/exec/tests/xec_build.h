// Test support of the executor: a split engine heap made current for each test, values of the
// engine's own classes, expression nodes built by hand, and evaluation helpers.
#pragma once

#include "engine/exec/expr.h"
#include "engine/exec/sfn.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

// Every block its own allocation, destroyed with the heap at the end of the test; an executor
// level over the test's SQLCA is current while the test runs.
class xec_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_heap_ = nullptr;
    bool split_ = false;
    xec_env_t *prev_env_ = nullptr;
    SQLCA ca_{};
};

// Values on the current heap.
data_t *v_int(int n);
data_t *v_small(int n);
data_t *v_null(dtype_id type, int length = 10);
data_t *v_text(const char *text, dtype_id type = DT_VARCHAR, int capacity = 30);
data_t *v_num(const char *text, int precision, int scale);
data_t *v_date(int year, int month, int day);

// Nodes; lists are chained through the list link.
et_const_t *k(data_t *value);
inline et_const_t *k_int(int n) { return k(v_int(n)); }
inline et_const_t *k_text(const char *t) { return k(v_text(t)); }
inline et_const_t *k_null(dtype_id type = DT_INTEGER) { return k(v_null(type)); }
etree_t *chain(std::initializer_list<etree_t *> nodes);
et_relop_t *rel(int op, etree_t *l, etree_t *r, bool nullcmp = false, bool outer = false);
sql_et_logop_t *and_(etree_t *l, etree_t *r);
sql_et_logop_t *or_(etree_t *l, etree_t *r);
et_arithop_t *ar(int op, etree_t *l, etree_t *r);
et_param_t *par(int pno);
et_pexpr_t *pex(int penum);
// A function call; the parser's lookup and result typing are done by calling init.
et_sfn_todate_t *fn(const char *name, std::initializer_list<etree_t *> args);
et_sfn_todate_t *fn_list(const char *name, etree_t *first);

struct col_def_t {
    const char *name = "c";
    const char *type = "integer";
    int width = 10;
    int scale = 0;
    int colid = 1;
    int tblno = 0;
    bool notnull = false;
};
et_fldref_t *fref(const col_def_t &def);

// A query expression with a table list and an expression list on the heap.
struct xec_ctx {
    xec_ctx();
    tblinfo_t *add_table(const char *name);
    int add_expr(etree_t *x);
    qexpinfo_t qe;
};

// The truth value of a predicate, or the status when its execute fails.
int truth(etree_t *e, qexpinfo_t *ctx = nullptr);
// The value's text as the engine writes it, or "NULL".
std::string text_of(const data_t *v);
