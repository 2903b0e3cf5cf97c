// Test support: a split engine heap made current for each test, a statement context with a
// table list and an expression list, node builders and capture of standard output.
#pragma once

#include "engine/front/model/cmd_ddl.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"

#include "probe_value.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>

// Every block its own allocation, so the address sanitizer sees what a release frees.
class heap_test : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    hm_stat_t stat() const;

    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
    bool split_ = false;
    int live_ = 0;
};

// A statement's query expression with its table list and expression list on the heap.
struct stmt_ctx {
    stmt_ctx();
    tblinfo_t *add_table(const char *owner, const char *name, const char *alias);
    // Appends an expression entry and answers its number.
    int add_expr(etree_t *x, bool shared = false);
    // A projection list of elements naming the given expression numbers.
    sql_pelist *elems(std::initializer_list<int> penums, const char *name = nullptr);
    std::int16_t next_id() { return ids++; }

    qexpinfo_t qe;
    std::int16_t ids = 1;
};

// Node builders; every node takes the context's next id.
qt_tbl_t *tbl(stmt_ctx &c, int tblno);
qt_restrict_t *restrict_(stmt_ctx &c, qtree_t *child, int predno);
qt_project_t *project(stmt_ctx &c, qtree_t *child, sql_pelist *list, const qt_project_attr_t &attr = {});
qt_join_t *join(stmt_ctx &c, qtree_t *l, qtree_t *r, const qt_join_rec_t &rec = {});
et_fldref_t *col(stmt_ctx &c, int tblno, const char *name, int colid = 1);
et_const_t *cnst(stmt_ctx &c, int v);
et_const_t *null_cnst(stmt_ctx &c);
et_param_t *param(stmt_ctx &c, int pno, int ino = 0);
et_pexpr_t *pexpr(stmt_ctx &c, int penum);
et_relop_t *relop(stmt_ctx &c, int op, etree_t *l, etree_t *r, int quant = 2);
sql_et_logop_t *logop(stmt_ctx &c, int op, etree_t *l, etree_t *r);
et_arithop_t *arith(stmt_ctx &c, int op, etree_t *l, etree_t *r);
et_fnop_t *fnop(stmt_ctx &c, int fn, etree_t *arg, int distinct = 0);

// Collects what is written to the engine's trace log while it lives.
class capture_out {
  public:
    capture_out();
    ~capture_out();
    std::string text() const { return buf_.str(); }

  private:
    std::ostringstream buf_;
    std::streambuf *old_;
};

// Sets VOZEVEZIZ while it lives.
class trace_switch {
  public:
    explicit trace_switch(const char *letters);
    ~trace_switch();
};
