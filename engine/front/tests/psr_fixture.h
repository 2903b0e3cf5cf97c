// Test support for the parse-time operations: a parser environment for each test on a split
// engine heap, the statement's tables, column references, query blocks built as the grammar
// builds them, and the plan print of a tree against the environment's lists.
#pragma once

#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"

#include "tree_build.h"

#include <initializer_list>
#include <string>

class psr_test : public heap_test {
  protected:
    // The statement kind (1 SELECT, 2 INSERT, 3 UPDATE, 4 DELETE) and view bytes.
    void set_kind(int kind);
    void set_view(bool refs_view, bool view_text);
    // The clause code and GROUP BY list of an open block, and the current block number.
    void set_level(int blockno, int clause, sql_pelist *group_by);
    void set_block(int blockno);
    // The last code recorded with Psr_err.
    int last_error();
    int table_count();
    sql_pexprlist *exprs();
    void SetUp() override;
    void TearDown() override;

    // A table of the statement at a nesting level and block number; answers its number.
    int table(const char *name, int level = 0, int blkno = 0, const char *owner = "u");
    // A column reference to table tblno's column colid, named, nullable unless notnull.
    et_fldref_t *col(int tblno, const char *name, int colid, bool notnull = false);
    et_const_t *num(int v);
    et_relop_t *cmp(etree_t *l, int op, etree_t *r);
    etree_t *logic(etree_t *l, int op, etree_t *r);
    et_fnop_t *aggr(int fn, etree_t *arg);

    // A query block with its projection, as the grammar leaves it: select items, FROM
    // tables, an optional WHERE predicate, GROUP BY expressions and HAVING predicate.
    struct spec_t {
        std::initializer_list<etree_t *> select;
        std::initializer_list<int> from;
        etree_t *where = nullptr;
        std::initializer_list<etree_t *> group_by = {};
        etree_t *having = nullptr;
        std::uint8_t distinct = 0;
    };
    qt_project_t *query(const spec_t &s);
    psr_blk *blk(qt_project_t *p) { return p->psr_get_blkptr(); }
    // An ORDER BY list of (by-position, number, descending) keys.
    sql_selist *keys(std::initializer_list<std::initializer_list<int>> ks);

    // The environment's expression and table lists as a query expression.
    qexpinfo_t *ctx();
    // The plan print of a tree.
    std::string plan(qtree_t *root);
    // The expression numbered n, printed.
    std::string expr(int n);
    std::string expr(etree_t *x);

    qexpinfo_t qe_;
    SQLCA ca_;
    psr_env_t *saved_ = nullptr;
};

// The text with every node id "[n]" written "[]".
std::string ids_out(const std::string &text);

// Whether text contains every piece, in order.
::testing::AssertionResult in_order(const std::string &text, std::initializer_list<const char *> pieces);
