// Test support for query trees: a storage manager attached to a document, a row source whose
// rows the test gives, plans built by hand in the shapes the optimizer leaves (a projection of
// plain columns over each table scan, the other nodes above it reading through references to
// their child's output columns), and a select statement driven through its operations with
// every row fetched into a descriptor area.
#pragma once

#include "xec_build.h"

#include "engine/front/model/cmd.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/fldl_val.h"
#include "platform/com/com.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A cell of a result row: NULL, a number or a text.
struct out_cell_t {
    bool null = true;
    bool text = false;
    double num = 0;
    std::string str;

    static out_cell_t of(double n) { return out_cell_t{false, false, n, {}}; }
    static out_cell_t of(const std::string &s) { return out_cell_t{false, true, 0, s}; }
    bool operator==(const out_cell_t &o) const;
};
using out_row_t = std::vector<out_cell_t>;
std::string show(const std::vector<out_row_t> &rows);
std::ostream &operator<<(std::ostream &out, const out_cell_t &c);

// The fixture with a storage manager (the process's current one) over a document.
class doc_test : public xec_test {
  protected:
    void TearDown() override;
    void attach_text(const std::string &json);
    // A document parsed before (zfw_parse_document), run by a new application.
    void attach_document(IUnknown *document);
    void attach_sample();

    sm_hdl_t *manager_ = nullptr;
};

// The table of a document class: its storage id and its columns (column 0 is "oid").
struct doc_table_t {
    std::string name;
    int tblid = -1;
    std::vector<std::string> columns;
    std::vector<std::string> types; // SQL type names
    int column(const std::string &name) const;
};
// The class table of the attached document, by its name in lower case.
doc_table_t doc_table(const std::string &lower_name);

// A node that delivers the rows the test gives: integers, or texts where the column type is
// varchar; a long column (lvarchar, lvarbinary) has a field handle over a store of its own,
// and its cell is the handle's locator. Its output columns are value objects held by constant
// nodes.
class rows_node_t : public qtree_t {
  public:
    rows_node_t(std::vector<dtype_id> types, std::vector<std::vector<std::optional<std::string>>> rows, int kind = 3);

    int get_nexprs(qexpinfo_t *) override { return static_cast<int>(s_->cols.size()); }
    etree_t *get_expr(qexpinfo_t *, int col, qtree_t *&owner) override;
    data_t *get_peval(qexpinfo_t *, int col) override;
    status_t execute(qexpinfo_t *ctx, std::uint8_t &row) override;
    int nodetype() override { return kind_; }
    void get_sortlist(qexpinfo_t *, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *, ptr_list_t *) override;
    status_t scan_unlock_row() override;
    status_t scan_demote_rowlock(int mode) override;
    void print_tuple(qexpinfo_t *) override {}

    int executes = 0; // execute calls that delivered a row
    int unlocks = 0;
    int demotes = 0;
    int sortcol = -1; // what get_sortlist reports
    std::uint8_t sortdir = 0;
    std::size_t next = 0;

  private:
    // Nodes live on the engine heap, which releases them without running their destructors:
    // what needs one is kept by a registry that lives as long as the process.
    struct state_t {
        std::vector<et_const_t *> cols;
        std::vector<std::vector<std::optional<std::string>>> rows;
        std::vector<std::shared_ptr<void>> longs; // the long columns' values and their stores
    };
    state_t *s_;
    int kind_;
};

// Executes n until it ends, at most limit rows: each row as the texts of its columns joined by
// '|', and a failing status as "status N" after the rows before it.
std::vector<std::string> node_rows(qtree_t *n, qexpinfo_t *qe, int limit = 100);

// A plan under construction: the statement's table and expression lists and the node
// builders. Column references get value objects as the front end's checks give them.
struct plan_t {
    plan_t();

    // A table-list entry for a document class or a catalog table.
    int table(const doc_table_t &t);
    int catalog_table(int id, const char *name);
    int temp_table();
    int expr(etree_t *x);

    et_fldref_t *column(int tblno, const doc_table_t &t, const std::string &name);
    // The projection of the named columns over a table scan (an index scan with idx).
    qt_project_t *scan(int tblno, const doc_table_t &t, const std::vector<std::string> &cols, idxinfo_t *idx = nullptr,
                       qt_tbl_t **scan_node = nullptr);
    // A reference to output column i of the node whose expressions are read.
    et_pexpr_t *ref(int i);
    qt_restrict_t *where(qtree_t *child, etree_t *pred);
    // A projection of exprs over child; grp: the GROUP BY keys.
    qt_project_t *project(qtree_t *child, const std::vector<etree_t *> &exprs, const qt_project_attr_t &attr = {},
                          const std::vector<etree_t *> &grp = {});
    // A sort of child's n output columns by (position, descending) keys.
    qt_sort_t *sort(qtree_t *child, int n, const std::vector<std::pair<int, bool>> &keys);
    // A projection of every output column of child (n of them).
    qt_project_t *all(qtree_t *child, int n, const qt_project_attr_t &attr = {});
    // A join of l and r (see join_spec_t).
    qt_join_t *join(qtree_t *l, qtree_t *r, const struct join_spec_t &spec);
    // A dynamic index over child's n columns keyed on the child positions keys, its index scan
    // keyed by the probe comparison op (table column op probe), set up as the optimizer does:
    // chkmcidx, then setmcidx with a key predicate of one probe constant per key.
    qt_didx_t *didx(qtree_t *child, int n, const std::vector<int> &keys, int op);
    sql_select_t *select(qtree_t *root);

    qexpinfo_t qe;
};

// The fixture of tests over rows they give: an empty document and a plan to build into.
class rows_test : public doc_test {
  protected:
    void SetUp() override;
    // A row source of an integer and a text column.
    static rows_node_t *source(std::vector<std::vector<std::optional<std::string>>> rows);
    // The storage manager's temporary tables.
    int temp_tables();

    std::optional<plan_t> p_;
};

// What a hand-built join compares: key chains of references to the join's own columns (left
// input's columns first), predicates over the join's columns, the join method and the order
// and outer-join bytes as the optimizer leaves them.
struct join_spec_t {
    int jtype = 8;
    int method = 0;
    std::vector<int> lkeys, rkeys;
    std::vector<etree_t *> preds;
    bool outer = false, outer_condn = false;
    bool lsorted = false, rsorted = false, desc = false, ldistinct = false, rdistinct = false;
};

// An aggregate node: 0 MAX, 1 MIN, 2 COUNT, 3 SUM, 4 AVG; arg null for COUNT(*).
et_fnop_t *agg(int fn, etree_t *arg, bool distinct = false);

// Runs a select statement through its operations as the statement manager does: init,
// set_params, alloc, handles, describe, then execute and getvals row by row, then the handles
// and free. Numbers are fetched as doubles, texts as texts. The status of the first failing
// operation ends the run and is kept in status.
struct fetched_t {
    status_t status = ST_OK;
    std::vector<out_row_t> rows;
    std::vector<std::string> names;
};
// Rows executed on behalf of user.
fetched_t run_select(sql_select_t *s, SQLCA &ca, SQLDA *params = nullptr, const char *user = "dba");
