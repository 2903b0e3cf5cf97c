// Golden texts of the plan print, print_tuple, the debug dump and the list prints.
#include "tree_build.h"

#include "engine/front/model/ftrace.h"
#include "engine/front/model/print.h"
#include "engine/opt/cost.h"
#include "engine/runtime/elog.h"

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

namespace {

// Prints hand-built plan and expression trees and compares the captured text character by
// character, so spacing, bars and line breaks are all part of the expectation. Each fixture test
// gets a new context with table 0 (u.emp, alias e) and table 1 (dept, without owner or alias); col
// and tbl refer to tables by these numbers, while the plan nodes refer to expressions by the
// numbers add_expr returns. The tests at the end need no context: they change the environment
// variable VOZEVEZIZ and check when a hold sees the change.
class Print : public heap_test {
  protected:
    // Two tables: u.emp with alias e, and dept.
    void SetUp() override {
        // The base setup runs first and its teardown last, so the context lives wholly between the
        // two.
        heap_test::SetUp();
        c = new stmt_ctx;
        c->add_table("u", "emp", "e");
        c->add_table("", "dept", "");
    }
    void TearDown() override {
        delete c;
        heap_test::TearDown();
    }
    std::string print(sql_tree_t *node, int level = 0) {
        // A capture per call keeps the text of earlier prints out of the result.
        capture_out cap;
        node->print(level, &c->qe);
        return cap.text();
    }
    stmt_ctx *c = nullptr;
};

TEST_F(Print, MergeJoinWithSortedInputsAndKeyComparison) {
    int name = c->add_expr(col(*c, 0, "name"));
    int lkey = c->add_expr(col(*c, 0, "dno"));
    int rkey = c->add_expr(col(*c, 1, "dno"));
    qt_join_rec_t rec;
    rec.jtype = 0;
    // The two keys are expression numbers; with no predicate list given, the comparison line is
    // put together from them and the join type, here "=".
    rec.lkey_penum = lkey;
    rec.rkey_penum = rkey;
    qt_project_t *p = project(*c, nullptr, c->elems({name}));
    qt_tbl_t *l = tbl(*c, 0), *r = tbl(*c, 1);
    qt_join_t *j = join(*c, l, r, rec);
    p->set_lchild(j);
    // Fixed ids replace those the context handed out, so the expected text does not depend on the
    // order in which the nodes were made.
    p->id = 1, j->id = 2, l->id = 3, r->id = 4;
    j->method = 1;
    j->lhs_sorted = 1;
    j->rhs_sorted = 1;
    // Set for the right input only. The left one keeps the defaults, which print as ASC and DUPS
    // beside the DESC and DISTINCT of the right.
    j->rhs_desc = 1;
    j->rhs_distinct = 1;
    EXPECT_EQ(print(p), "PROJECT [1] (\n"
                        "|   JOIN [2][MERGE-JOIN]\n"
                        "|   |   [LHS-SORTED-ASC-DUPS RHS-SORTED-DESC-DISTINCT  ](\n"
                        "|   |   u.e [3](\n"
                        "|   |   |   TABLE SCAN\n"
                        "|   |   )\n"
                        "|   ,\n"
                        "|   |   (u.e.dno) = (dept.dno)\n"
                        "|   ,\n"
                        "|   |   dept [4](\n"
                        "|   |   |   TABLE SCAN\n"
                        "|   |   )\n"
                        "|   )\n"
                        ", u.e.name\n"
                        ")");
}

TEST_F(Print, OuterJoinWithoutConditionPrintsItsPredicates) {
    int p1 = c->add_expr(relop(*c, 0, col(*c, 0, "dno"), col(*c, 1, "dno")));
    et_relop_t *oj = relop(*c, 2, col(*c, 0, "sal"), cnst(*c, 100));
    // The mark belongs to this one comparison, so the words OJ PRED follow the second predicate
    // and not the first.
    oj->marks[RM_OJPRED] = 1;
    int p2 = c->add_expr(oj);
    qt_join_rec_t rec;
    // Type 8 has no comparison of its own, so the line between the inputs comes from jpreds,
    // joined by "and".
    rec.jtype = 8;
    rec.jpreds = c->elems({p1, p2});
    // These flags reach separate places of the heading: outer and ojpred_exists give the words
    // before JOIN, outer_condn the suffix after the method.
    rec.outer = 1;
    rec.outer_condn = 1;
    rec.ojpred_exists = 1;
    qt_tbl_t *l = tbl(*c, 0), *r = tbl(*c, 1);
    qt_join_t *j = join(*c, l, r, rec);
    j->id = 5, l->id = 3, r->id = 4;
    EXPECT_EQ(print(j), "OUTER OJPRED EXISTS JOIN [5][NESTED_LOOP-JOIN]-OUTER_CONDN(\n"
                        "|   u.e [3](\n"
                        "|   |   TABLE SCAN\n"
                        "|   )\n"
                        ",\n"
                        "|   (u.e.dno) = (dept.dno) and (u.e.sal) < (100) ( OJ PRED )\n"
                        "\n"
                        ",\n"
                        "|   dept [4](\n"
                        "|   |   TABLE SCAN\n"
                        "|   )\n"
                        ")");
}

TEST_F(Print, JoinConditionForms) {
    int k = c->add_expr(col(*c, 0, "a"));
    et_fldref_t *b = col(*c, 1, "b");
    // The right key is a list of two columns linked by next, and it prints as "dept.b, dept.c"
    // inside one pair of brackets.
    b->next = col(*c, 1, "c");
    int k2 = c->add_expr(b);
    // A quant of 1 prints "any" and 0 prints "all". Types 6 and 7 need no keys. A key number of -1
    // prints as "(?]", and type 8 prints no condition line although both keys are given.
    struct {
        int jtype, quant, method, lkey, rkey;
        const char *condition; // the line between the two inputs
    } cases[] = {
        {6, 2, 2, -1, -1, "|    exists \n,\n"},
        {7, 2, 0, -1, -1, "|    not exists \n,\n"},
        {3, 1, 0, k, k2, "|   (u.e.a) >  any (dept.b, dept.c)\n,\n"},
        {4, 0, 0, -1, k2, "|   (?] <=  all (dept.b, dept.c)\n,\n"},
        {8, 2, 0, k, k2, ""},
    };
    // Indexed by the join's method, so the order of the words matters.
    static const char *const words[] = {"NESTED_LOOP-JOIN", "MERGE-JOIN", "AUG_NESTED_LOOP-JOIN"};
    for (auto &t : cases) {
        qt_join_rec_t rec;
        rec.jtype = t.jtype;
        rec.quant = t.quant;
        rec.lkey_penum = t.lkey;
        rec.rkey_penum = t.rkey;
        // Both inputs are null, and each prints as the placeholder (DBTBL).
        qt_join_t *j = join(*c, nullptr, nullptr, rec);
        j->method = t.method;
        std::string expect = std::string("JOIN [") + std::to_string(j->id) + "][" + words[t.method] +
                             "](\n|   (DBTBL)\n,\n" + t.condition + "|   (DBTBL)\n)";
        EXPECT_EQ(print(j), expect) << t.jtype;
    }
}

TEST_F(Print, ProjectIntoTempPrintsOneTidLinePerTable) {
    // The third table is marked to be skipped, so only e and dept get a TID line.
    c->add_table("u", "tmp", "")->skip = 1;
    qt_project_attr_t a;
    a.intotemp = 1;
    a.intokind = 1;
    a.ttblno = 3;
    a.errmulti = 1;
    a.distinct = 1;
    a.errdups = 1;
    // With a null output list the TID lines take the place of columns. The table is made as an
    // argument, before the project, and so has id 1 against the project's 2.
    qt_project_t *p = project(*c, tbl(*c, 0), nullptr, a);
    EXPECT_EQ(print(p), "PROJECT [2] [ INTO TEMP3 IN RR/PH ] ERR-ON-MULTI distinct ERR-ON-DUPS (\n"
                        "|   u.e [1](\n"
                        "|   |   TABLE SCAN\n"
                        "|   )\n"
                        ", e.TID\n"
                        ", dept.TID\n"
                        ")");
}

TEST_F(Print, ProjectIntoTempWithColumnsOrGroupingPrintsNoTidLines) {
    int x = c->add_expr(col(*c, 1, "dno"));
    qt_project_attr_t a;
    a.intotemp = 1;
    a.ttblno = 4;
    // Set without distinct, so ERR-ON-DUPS must stay out of the text. The intokind left at its
    // default likewise drops the "IN RR/PH" seen in the test above.
    a.errdups = 1; // shown only with distinct
    a.grplist = c->elems({x});
    qt_project_t *p = project(*c, nullptr, c->elems({x}), a);
    p->id = 1;
    // At level 1 the heading has no bar of its own, while every later line is moved in by one.
    EXPECT_EQ(print(p, 1), "PROJECT [1] [ INTO TEMP4 ] (\n"
                           "|   |   (DBTBL)\n"
                           "|   , dept.dno\n"
                           "|   |   GROUP BY (\n"
                           "|   |   , dept.dno\n"
                           "|   |   )\n"
                           "|   )");
}

TEST_F(Print, AggregatesConstantsAndOperators) {
    struct {
        etree_t *x;
        const char *text;
    } cases[] = {
        {fnop(*c, 2, nullptr), "count (*) "},
        {fnop(*c, 0, col(*c, 0, "sal"), 1), "max (distinct u.e.sal) "},
        {fnop(*c, 3, nullptr), "sum (?\?\?) "},
        {null_cnst(*c), "null"},
        {param(*c, 2, 3), "PARAM2:PARAM3"},
        {param(*c, 0), "PARAM0"},
        {pexpr(*c, 0), "PEXPR1"},
        {arith(*c, 3, cnst(*c, 6), nullptr), "(6) / (?\?\?)"},
        {logop(*c, 2, relop(*c, 8, col(*c, 1, "n"), cnst(*c, 1)), nullptr), "((dept.n) like (1))\n|    not (?\?\?)"},
        {relop(*c, 11, col(*c, 0, "a"), nullptr), "(u.e.a) not between (?\?\?)"},
    };
    for (auto &k : cases) {
        capture_out cap;
        // Level 1 shows only in the "not" case, the one text with a line break: its second line
        // starts with a bar.
        k.x->print(1, &c->qe);
        EXPECT_EQ(cap.text(), k.text);
    }
}

TEST_F(Print, ScalarFunctionAndInList) {
    static const sfn_entry_t fn{"to_date", nullptr, nullptr};
    et_const_t *a = cnst(*c, 1);
    // Arguments form a chain through next and print with a comma and no space between them; the
    // value list of "in" below is chained the same way.
    a->next = cnst(*c, 2);
    auto *f = new et_sfn_todate_t(tree_kids_t{a, nullptr, 9}, et_value_t{}, &fn);
    EXPECT_EQ(print(f), "to_date (1,2)");
    et_const_t *v = cnst(*c, 3);
    v->next = null_cnst(*c);
    EXPECT_EQ(print(relop(*c, 6, col(*c, 1, "x"), v)), "(dept.x) in (3,null)");
}

TEST_F(Print, RestrictionSortAndSetOperations) {
    int pred = c->add_expr(relop(*c, 5, col(*c, 0, "sal"), cnst(*c, 10)));
    qt_tbl_t *t = tbl(*c, 0);
    qt_restrict_t *r = restrict_(*c, t, pred);
    t->id = 3, r->id = 4;
    EXPECT_EQ(print(r), "RESTRICT [4] (\n"
                        "|   u.e [3](\n"
                        "|   |   TABLE SCAN\n"
                        "|   )\n"
                        ",\n"
                        "|   (u.e.sal) >= (10)\n"
                        ")");
    // Two gaps at once: a null input prints as (DBTBL), and 99, which names no expression, prints
    // as "(?]" where the predicate would stand.
    qt_restrict_t *r2 = restrict_(*c, nullptr, 99);
    r2->id = 5;
    EXPECT_EQ(print(r2), "RESTRICT [5] (\n|   (DBTBL)\n,\n|   (?]\n)");

    qt_sort_attr_t sa;
    sa.ttblno = 2;
    sa.sortlist = new (on_heap) sql_selist(0);
    auto *s1 = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
    // With bynum set, num is an output position and 0 prints as PEXPR1. Without it, as in the
    // second item, num is an expression number and the expression itself is printed.
    s1->bynum = 1;
    s1->num = 0;
    s1->desc = 1;
    auto *s2 = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
    // Only num is filled in here, so the expected text relies on bynum and desc reading as zero in
    // the fresh block.
    s2->num = pred;
    sa.sortlist->add(s1);
    sa.sortlist->add(s2);
    auto *s = new qt_sort_t(tree_kids_t{nullptr, nullptr, 7}, qt_base_t{nullptr, c->elems({pred}), nullptr}, sa);
    EXPECT_EQ(print(s), "SORT [7] IN TEMP2(\n"
                        "|   (DBTBL)\n"
                        "SORT BY (\n"
                        "|   , PEXPR1 DESC\n"
                        "|   , (u.e.sal) >= (10)\n"
                        "),\n"
                        ", (u.e.sal) >= (10)\n"
                        ")");

    qt_tbl_t *ut = tbl(*c, 1);
    ut->id = 6;
    // The right input stays null, so a real table and the placeholder print side by side in one
    // text.
    auto *u = new qt_union_t(tree_kids_t{ut, nullptr, 8}, qt_base_t{}, 0, 1);
    EXPECT_EQ(print(u), "UNION [8](\n|   dept [6](\n|   |   TABLE SCAN\n|   )\n,\n|   (DBTBL)\n)");
    auto *i = new qt_inter_t(tree_kids_t{nullptr, nullptr, 9}, qt_base_t{}, 0);
    EXPECT_EQ(print(i), "INTERSECTION [9](\n|   (DBTBL)\n,\n|   (DBTBL)\n)");
    auto *m = new qt_minus_t(tree_kids_t{nullptr, nullptr, 10}, qt_base_t{}, 0);
    EXPECT_EQ(print(m), "SET-MINUS [10](\n|   (DBTBL)\n,\n|   (DBTBL)\n)");
    delete i;
    delete m;
}

TEST_F(Print, IndexScanAndMissingTable) {
    qt_tbl_t *t = tbl(*c, 1);
    t->id = 1;
    t->iscan = 1;
    t->idx = new (on_heap) idxinfo_t(on_heap);
    std::strcpy(t->idx->name, "deptidx");
    // With no predicates the scan position is printed after the index name, 7 as LAST.
    t->idx->scanpos = 7;
    EXPECT_EQ(print(t), "dept [1](\n|   INDEX SCAN OF (\n|   |   deptidx,LAST\n|   )\n)");
    // Once there are predicates they take the place of the position: LAST is gone although scanpos
    // is still 7.
    t->idx->preds = new (on_heap) sql_predlist(1);
    for (int v : {1, 2}) {
        auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
        p->pred = relop(*c, 0, col(*c, 1, "dno"), cnst(*c, v));
        t->idx->preds->add(p);
    }
    EXPECT_EQ(print(t), "dept [1](\n"
                        "|   INDEX SCAN OF (\n"
                        "|   |   deptidx,\n"
                        "|   |   |   (dept.dno) = (1)\n"
                        "|   |   |   (dept.dno) = (2)\n"
                        "|   )\n"
                        ")");
    // The context has no table 5, so the number is printed in place of a name and the print goes
    // on.
    qt_tbl_t *missing = tbl(*c, 5);
    missing->id = 8;
    EXPECT_EQ(print(missing), "(DBTBL (5) [8](\n|   TABLE SCAN\n)");
}

TEST_F(Print, DynamicIndexScan) {
    // The third table, number 2, which the two columns below refer to and whose name the heading
    // shows.
    c->add_table("", "TEMP2", "");
    int x = c->add_expr(col(*c, 2, "1", 1));
    int y = c->add_expr(col(*c, 2, "2", 2));
    auto *keys = new (on_heap) sql_keylist(0);
    auto *k = static_cast<ke_item_t *>(hm_alloc(sizeof(ke_item_t)));
    // Key positions count from zero and print one higher, so 1 becomes "PEXPRs 2".
    k->pos = 1;
    keys->add(k);
    qt_tbl_t *child = tbl(*c, 1);
    child->id = 5;
    // The outputs are x and y but the field list is y, x, 99: the ids print in list order as
    // FLDID2, FLDID1, and the number 99, which has no expression, adds nothing.
    auto *d = new qt_didx_t(tree_kids_t{child, nullptr, 6}, qt_base_t{nullptr, c->elems({x, y}), nullptr}, 2, keys,
                            c->elems({y, x, 99}), nullptr);
    d->iscan = 1;
    d->idx = new (on_heap) idxinfo_t(on_heap);
    // Position 6 prints as FIRST, here after the child instead of beside an index name.
    d->idx->scanpos = 6;
    trace_log log;
    EXPECT_EQ(print(d), "INDEX SCAN OF DYN. INDEX ON TEMP2 [6]\n"
                        "|   [DYN. IDX ON PEXPRs 2 ]\n"
                        "|   [ Pexprs TEMP2.1, TEMP2.2 ]\n"
                        "|   [ Fldids FLDID2, FLDID1 ](\n"
                        "|   dept [5](\n"
                        "|   |   TABLE SCAN\n"
                        "|   )\n"
                        ",FIRST\n"
                        ")");
    EXPECT_TRUE(log.has("didx print"));
    // No table belongs to 7, so the heading falls back to the number. Only the start of the text
    // is compared, as the rest stays the same.
    d->ttblno = 7;
    const std::string head = "INDEX SCAN OF DYN. INDEX ON(DIDX TEMPTBL (7) [6]\n|   [DYN.";
    EXPECT_EQ(print(d).substr(0, head.size()), head);
}

TEST_F(Print, RemoteTableScan) {
    // A remote scan has no child plan; the statement text sent along prints in the child's place,
    // one level deeper.
    auto *r = new qt_remtbl_t(tree_kids_t{nullptr, nullptr, 3}, qt_base_t{},
                              qt_remote_t{"select * from t", "far.t", nullptr});
    EXPECT_EQ(print(r, 1), "far.t[3] REMOTE TABLE SCAN(\n|   |   select * from t\n|   )");
}

// A table scan whose cost the optimizer has evaluated.
struct costed_tbl_t : qt_tbl_t {
    using qt_tbl_t::qt_tbl_t;
    // Fills the caller's record with fixed figures, so the cost line can be tested without running
    // the optimizer.
    void get_treecost(status_t &st, qexpinfo_t *, cost_qt_t *&cost) override {
        cost->cost = 8060;
        cost->card = 200;
        st = ST_OK;
    }
};

TEST_F(Print, CostsOnlyWithTheSeventhTraceLetterOutsideInternalStatements) {
    auto *t = new costed_tbl_t(tree_kids_t{nullptr, nullptr, 2}, qt_base_t{}, 1);
    const std::string plain = "dept [2](\n|   TABLE SCAN\n)";
    const std::string costed = "dept [2](\n|   TABLE SCAN\n|   { cost: 8060; cardinality: 200}\n)";
    EXPECT_EQ(print(t), plain);
    {
        // Only the seventh letter is on, which is enough to show the cost. The counter-case below
        // has the first six on and the seventh off, and shows none.
        trace_switch sw("NNNNNNY");
        EXPECT_EQ(print(t), costed);
        // A depth above zero hides the cost even with the letter on. The counter is global, so it
        // is set back to 0 before the next print.
        ssm_internal_depth = 1;
        EXPECT_EQ(print(t), plain);
        ssm_internal_depth = 0;
    }
    {
        trace_switch sw("YYYYYYn");
        EXPECT_EQ(print(t), plain);
    }
    t->iscan = 1;
    t->idx = new (on_heap) idxinfo_t(on_heap);
    std::strcpy(t->idx->name, "i");
    // Lower-case letters switch on as well. In an index scan the cost stands between the heading
    // and its opening bracket, not after the scan line.
    trace_switch sw("yyyyyyy");
    EXPECT_EQ(print(t), "dept [2](\n|   INDEX SCAN OF \n|   { cost: 8060; cardinality: 200}(\n"
                        "|   |   i\n|   )\n)");
}

TEST_F(Print, PrintTuple) {
    int a = c->add_expr(cnst(*c, 5));
    et_const_t *n = null_cnst(*c);
    int b = c->add_expr(n);
    int none = c->add_expr(param(*c, 0)); // no value object: skipped
    // The output a is listed twice and prints twice. The parameter has no value object and leaves
    // no gap, which gives "5 NULL 5", whereas the NULL constant does print.
    qt_project_t *p = project(*c, nullptr, c->elems({a, b, none, a}));
    trace_log log;
    capture_out cap;
    p->print_tuple(&c->qe);
    // The id 12 is padded on the left, so MINUS is followed by three spaces.
    auto *m = new qt_minus_t(tree_kids_t{nullptr, nullptr, 12}, qt_base_t{nullptr, c->elems({a}), nullptr}, 0);
    m->print_tuple(&c->qe);
    EXPECT_EQ(cap.text(), "PROJECT " + std::to_string(p->id) + " : <5 NULL 5 >\nMINUS   12 : <5 >\n");
    EXPECT_TRUE(log.has("print_tuple"));
    delete m;
}

TEST_F(Print, DumpShowsShapeIdsAndValues) {
    et_const_t *k = cnst(*c, 5);
    // The second constant is chained to the first, so the dump puts a comma line between them. It
    // carries N, the letter of a node that is neither a left nor a right operand.
    k->next = cnst(*c, 6);
    et_relop_t *r = relop(*c, 0, col(*c, 0, "a"), k);
    r->kind = 3;
    qt_join_t *j = join(*c, tbl(*c, 0), tbl(*c, 1));
    capture_out cap;
    // For a join the title gets a line of its own. A plain qtree_t, dumped last, shows its title
    // inside the brackets instead, as Q[X].
    j->dump(0, "Pred");
    r->dump(1, nullptr);
    // This node is the last the context numbers, so its id is c->ids - 1; the base object below
    // brings its own id, 40.
    logop(*c, 1, nullptr, nullptr)->dump(0, "After converting ORs to ANDs");
    qtree_t base(tree_kids_t{nullptr, nullptr, 40}, qt_base_t{});
    base.dump(2, nullptr);
    base.dump(0, "X");
    EXPECT_EQ(cap.text(), "Pred\n"
                          "Q[JOIN]\tN[" +
                              std::to_string(j->id) +
                              "]\n"
                              "|   Q[TABLE]\tL[" +
                              std::to_string(j->left->id) +
                              "]\n"
                              "|   Q[TABLE]\tR[" +
                              std::to_string(j->right->id) +
                              "]\n"
                              "|   E[RELOP] 3\tno data\tN[" +
                              std::to_string(r->id) +
                              "]\n"
                              "|   |   E[FIELD] 0\tno data\tL[" +
                              std::to_string(r->left->id) +
                              "]\n"
                              "|   |   E[CONST] 0\t5\tR[" +
                              std::to_string(k->id) +
                              "]\n"
                              "|   |   ,\n"
                              "|   |   E[CONST] 0\t6\tN[" +
                              std::to_string(k->next->id) +
                              "]\n"
                              "After converting ORs to ANDs\n"
                              "E[OR] 0\tno data\tN[" +
                              std::to_string(c->ids - 1) +
                              "]\n"
                              "|   |   Qtree\tN[40]\n"
                              "Q[X]\tN[40]\n");
}

TEST_F(Print, TableListAndShortList) {
    c->qe.table(1)->remote = 1;
    // Level and block number print as the leading pair, here [1,2]. Table 1 keeps 0,0 and, having
    // no owner, prints as USER.dept; no comma follows the last table.
    c->qe.table(0)->level = 1;
    c->qe.table(0)->blkno = 2;
    capture_out cap;
    sql_print_tbllist(elog_trace(), c->qe.tables);
    ptr_list_t *list = nullptr;
    // Added out of order on purpose: the print keeps the order of adding.
    for (int n : {3, 1, 2})
        numlist_add(list, static_cast<std::int16_t>(n));
    sql_print_shortlist(elog_trace(), list);
    EXPECT_EQ(cap.text(), "Table list :\n"
                          "[1,2] u.emp [alias = e]  (tblno = 0)   not remtbl ,\n"
                          "[0,0] USER.dept [alias = ]  (tblno = 1)   remtbl\n"
                          "3 1 2 \n");
}

TEST_F(Print, SelectStatementPrint) {
    // A copy of the context's state, so that setting root does not change the context itself.
    qexpinfo_t q = c->qe;
    q.root = tbl(*c, 1);
    q.root->id = 1;
    auto *s = new sql_select_t("me", q);
    capture_out cap;
    s->print();
    EXPECT_EQ(cap.text(), "SELECT COMMAND.\n"
                          "dept [1](\n|   TABLE SCAN\n)\n"
                          "Table list :\n"
                          "[0,0] u.emp [alias = e]  (tblno = 0)   not remtbl ,\n"
                          "[0,0] USER.dept [alias = ]  (tblno = 1)   not remtbl\n");
    // A second capture of its own, so the base command's text is compared without the output
    // above.
    capture_out cap2;
    sql_cmd_t base;
    base.print();
    EXPECT_EQ(cap2.text(), "SQL COMMAND.\n");
}

} // namespace

// Outside a hold the trace switch is read at every call; within one, as the first reading within
// the outermost hold found it, whatever the environment says meanwhile.
TEST(TraceSwitch, AHoldKeepsTheSwitchAsItsFirstReadingFoundIt) {
    // Letters past the end of the text count as off: "y" turns on just the first. The null entry
    // means that the variable is not set at all, which a hold reports as an empty text.
    const struct {
        const char *at_start, *meanwhile;
        bool want[5];        // letters 1 to 5 within the hold
        const char *outside; // letters 1 to 5 after it, "Y" or "N" each
    } cases[] = {
        {"NNNNY", "YYYYY", {false, false, false, false, true}, "YYYYY"},
        {"y", "N", {true, false, false, false, false}, "NNNNN"},
        {"", "NY", {false, false, false, false, false}, "NYNNN"},
        {nullptr, "Y", {false, false, false, false, false}, "YNNNN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.at_start ? c.at_start : "(unset)");
        // setenv needs a real string, so the null case removes the variable instead.
        if (c.at_start)
            setenv("VOZEVEZIZ", c.at_start, 1);
        else
            unsetenv("VOZEVEZIZ");
        EXPECT_EQ(vz_held(), nullptr);
        {
            vz_hold_t hold;
            // This reading has to come before the setenv below: the first reading within a hold
            // fixes what the hold keeps.
            EXPECT_STREQ(vz_held(), c.at_start ? c.at_start : "");
            setenv("VOZEVEZIZ", c.meanwhile, 1);
            vz_hold_t inner; // an inner hold reads nothing anew
            EXPECT_STREQ(vz_held(), c.at_start ? c.at_start : "");
            for (int n = 1; n <= 5; ++n)
                EXPECT_EQ(vz_letter(n), c.want[n - 1]) << "letter " << n;
        }
        // Both holds have ended with the block, so nothing is kept and the letters below come from
        // the changed environment.
        EXPECT_EQ(vz_held(), nullptr);
        for (int n = 1; n <= 5; ++n)
            EXPECT_EQ(vz_letter(n), c.outside[n - 1] == 'Y') << "letter " << n;
    }
    // The environment belongs to the whole process, so the variable is removed for the tests that
    // follow.
    unsetenv("VOZEVEZIZ");
}

// A switch longer than the configuration area is no switch, held or not.
TEST(TraceSwitch, ATooLongSwitchIsNoSwitch) {
    // Every letter is a Y, so a text cut to fit would still turn letter 1 on; the false answers
    // show that it is ignored as a whole.
    const std::string text(300, 'Y');
    setenv("VOZEVEZIZ", text.c_str(), 1);
    EXPECT_FALSE(vz_letter(1));
    {
        vz_hold_t hold;
        EXPECT_FALSE(vz_letter(1));
    }
    unsetenv("VOZEVEZIZ");
}

// A hold is its thread's own: another thread reads the switch as the environment has it.
TEST(TraceSwitch, AHoldIsItsThreadsOwn) {
    setenv("VOZEVEZIZ", "Y", 1);
    vz_hold_t hold;
    // Fixes the hold's reading at Y before the environment changes to N.
    ASSERT_TRUE(vz_letter(1));
    setenv("VOZEVEZIZ", "N", 1);
    // Both results start out opposite to what is expected, so they pass only if the thread has
    // really set them.
    bool other = true;
    const char *other_held = "";
    std::thread t([&] {
        other = vz_letter(1);
        other_held = vz_held();
    });
    // The results are written by the other thread and may be read only after the join.
    t.join();
    EXPECT_FALSE(other);
    EXPECT_EQ(other_held, nullptr);
    // Still on here while the environment says N, so the other thread's reading did not disturb
    // this hold.
    EXPECT_TRUE(vz_letter(1));
    unsetenv("VOZEVEZIZ");
}
