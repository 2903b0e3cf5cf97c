// Test support of the optimizer: the sample document with the catalog runner and the
// statistics caches, a split engine heap, a statement context over real tables, node and
// expression builders, and the trace switch.
#pragma once

#include "engine/dict/stat.h"
#include "engine/dict/tests/test_runner.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/tests/log_capture.h"

#include <initializer_list>
#include <vector>
#include <string>

class opt_test : public dict_fixture {
  protected:
    void SetUp() override;
    void TearDown() override;

  public:
    // A table entry of davavo.name, looked up in the dictionary and numbered in list order.
    tblinfo_t *table(const char *name);
    // Figures of the table's statistics row.
    void stats(int tblid, int card, int npages, int recsz = 30, int pagesz = 1024);
    int add_expr(etree_t *x);
    sql_pelist *elems(std::initializer_list<int> penums);

    // Nodes; each takes the next node id.
    qt_tbl_t *scan(int tblno);
    qt_project_t *proj(qtree_t *child, std::initializer_list<int> penums, const qt_project_attr_t &attr = {});
    qt_restrict_t *restrict_(qtree_t *child, int predno);
    qt_join_t *join(qtree_t *l, qtree_t *r, int jtype = 8, int method = 0, int lkey = -1, int rkey = -1);
    qt_sort_t *sort(qtree_t *child, std::initializer_list<int> positions, std::initializer_list<int> penums);
    qt_union_t *union_(qtree_t *l, qtree_t *r);
    // A projection over a scan of table tblno listing the given columns.
    qt_project_t *proj_scan(int tblno, std::initializer_list<const char *> columns);

    // A column of a table entry with its id and type from the dictionary.
    et_fldref_t *col(int tblno, const char *name);
    et_const_t *num(int n);
    et_const_t *text(const char *t);
    et_pexpr_t *pexpr(int penum);
    et_relop_t *rel(int op, etree_t *l, etree_t *r);
    sql_et_logop_t *logop(int op, etree_t *l, etree_t *r);
    // An index record for a table entry: one key column, unique, B-tree, index id idxid.
    idxinfo_t *index(int tblno, const char *column, int idxid);
    // A key predicate list holding the comparison of element penum.
    sql_predlist *keypreds(int penum);

    // The plan cost of a subtree in a mode (null when none was delivered).
    cost_qt_t *treecost(qtree_t *root, int mode = 0, idxinfo_t *idx = nullptr, sql_predlist *preds = nullptr,
                        status_t *status = nullptr);

    qexpinfo_t qe;
    SQLCA ca{};
    std::int16_t ids = 1;

  private:
    hm_hdl_t *heap_ = nullptr;
    hm_hdl_t *prev_ = nullptr;
    bool split_ = false;
};

// An optimizer environment current while the test runs, over the table entry of pipe.
class env_test : public opt_test {
  protected:
    void SetUp() override;
    void TearDown() override;
    opt_env_t *saved_ = nullptr;
};

// Statements parsed from SQL text over the sample document, optimized and printed.
class plan_test : public opt_test {
  protected:
    void SetUp() override;

  public:
    // The statement of text optimized with the phases of mask off (null when it does not parse).
    sql_cmd_t *optimized(const char *text, unsigned off = 0);
    // The plan of text optimized with the phases of mask off, without node ids and costs.
    std::string plan(const char *text, unsigned off = 0);
    static int count(const std::string &text, const std::string &piece);
    // Whether the pieces stand in plan in this order.
    static bool in_order(const std::string &plan, const std::vector<std::string> &pieces);
    // The lines of a plan print that hold a node word, without the indentation bars: its shape.
    static std::string shape(const std::string &plan);
};

// A plan case: its SQL text, the pieces of the plan print its rewrite makes, in their order, and
// the phase without which they are not all there.
struct plan_case_t {
    const char *what;
    const char *text;
    std::vector<std::string> pieces;
    int phase;
};

// Collects the engine's trace and error logs while it lives.
class capture_t {
  public:
    std::string text() const { return log_.trace(); }
    std::string errors() const { return log_.errors(); }

  private:
    log_capture_t log_;
};

// Sets VOZEVEZIZ while it lives.
class vz_switch {
  public:
    explicit vz_switch(const char *letters);
    ~vz_switch();
};

// Collects the err_trace reports while it lives.
class trace_log {
  public:
    trace_log();
    ~trace_log();
    bool has(const std::string &tag, const std::string &text_part = "") const;
    static std::string all;

  private:
    trace_sink_t old_;
};
