// Expression nodes: the constant-expression test, sizes of operand lists, the small answers and
// what the destructors release.
#include "tree_build.h"

#include <cstring>

namespace {

// Builds small expression trees by hand in a stmt_ctx and questions the nodes directly, with no
// statement text parsed. The helpers take the context first and return nodes; operands hang on
// left and right, further list members on next, and many answers depend on a walk along these
// links. Releases are judged by differences: stat() is read before and after a delete, and
// probe_int_t::live counts the value objects still alive. The order matters there, since a
// baseline must be read after the setup and before the delete.
class Etree : public heap_test {};

// A column makes the whole operation non-constant on either side, so both operands have to be
// asked. A parameter counts as constant although its value is not known yet.
TEST_F(Etree, IsCexpr) {
    stmt_ctx c;
    struct {
        const char *what;
        etree_t *x;
        bool constant;
    } cases[] = {
        {"literal", cnst(c, 5), true},
        {"parameter", param(c, 1), true},
        {"parameter + literal", arith(c, 0, param(c, 1), cnst(c, 5)), true},
        {"column", col(c, 0, "a"), false},
        {"column + literal", arith(c, 0, col(c, 0, "a"), cnst(c, 5)), false},
        {"literal + column", arith(c, 0, cnst(c, 5), col(c, 0, "a")), false},
        {"NULL", null_cnst(c), true},
    };
    for (auto &k : cases)
        EXPECT_EQ(k.x->is_cexpr(&c.qe, nullptr), k.constant) << k.what;
}

TEST_F(Etree, IsCexprAsksTheNextExpressions) {
    stmt_ctx c;
    et_const_t *head = cnst(c, 1);
    head->next = cnst(c, 2);
    EXPECT_TRUE(head->is_cexpr(&c.qe, nullptr));
    // The head is still the literal 1, so the answer can turn false only if the walk reaches the
    // third list member.
    head->next->next = col(c, 0, "a");
    EXPECT_FALSE(head->is_cexpr(&c.qe, nullptr));
}

TEST_F(Etree, IsCexprOfProjectedExpressionFollowsTheReference) {
    stmt_ctx c;
    // The numbers kept in k and f go into the project's output list, and pexpr counts positions in
    // that list: 0 leads to the constant operation, 1 to the column.
    int k = c.add_expr(arith(c, 2, cnst(c, 2), cnst(c, 3)));
    int f = c.add_expr(col(c, 0, "a"));
    qt_project_t *p = project(c, tbl(c, 0), c.elems({k, f}));
    EXPECT_TRUE(pexpr(c, 0)->is_cexpr(&c.qe, p));
    EXPECT_FALSE(pexpr(c, 1)->is_cexpr(&c.qe, p));

    trace_log log;
    EXPECT_FALSE(pexpr(c, 2)->is_cexpr(&c.qe, p)); // no such output column
    EXPECT_TRUE(log.has("sql_et_pexpr_t::is_cexpr"));
}

TEST_F(Etree, SizeOfListHeadCountsTheWholeList) {
    stmt_ctx c;
    et_const_t *a = cnst(c, 1), *b = cnst(c, 22), *d = cnst(c, 333);
    a->next = b;
    b->next = d;
    // A constant counts its node, its text with the terminator, and 4 for the value. The texts 1,
    // 22 and 333 need 2, 3 and 4 bytes, so the list comes to three nodes plus 9 + 12 = 21.
    auto one = [](et_const_t *x) {
        return static_cast<std::int32_t>(sizeof(et_const_t) + std::strlen(x->text) + 1 + 4);
    };
    std::int32_t total = 0;
    a->sz(total);
    EXPECT_EQ(total, one(a) + one(b) + one(d));
    // The last member has no next, so its size is its own alone; sz works on a running total,
    // which therefore starts at zero again.
    std::int32_t last = 0;
    d->sz(last);
    EXPECT_EQ(last, one(d));
}

TEST_F(Etree, SizeOfColumnReferenceCountsItsDescriptors) {
    stmt_ctx c;
    et_fldref_t *f = col(c, 0, "a");
    // The col helper already gave the node one descriptor; this second one makes the factor 2 in
    // the expected size.
    auto *g = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    f->flds->add(g);
    std::int32_t total = 0;
    f->sz(total);
    EXPECT_EQ(total, static_cast<std::int32_t>(sizeof(et_fldref_t) + 2 * sizeof(fldinfo_t)));
}

TEST_F(Etree, SizeOfOperatorIncludesOperands) {
    stmt_ctx c;
    et_relop_t *r = relop(c, 0, param(c, 0), null_cnst(c));
    std::int32_t total = 0;
    r->sz(total);
    // The parameter adds just its node. The NULL constant has no text to count but still adds 4
    // for its value.
    EXPECT_EQ(total, static_cast<std::int32_t>(sizeof(et_relop_t) + sizeof(et_param_t) + sizeof(et_const_t) + 4));
}

TEST_F(Etree, SizeOfEveryExpressionKindAlone) {
    stmt_ctx c;
    static const sfn_entry_t fn{"f", nullptr, nullptr};
    using sz_t = std::int32_t;
    // Operands left null add nothing, so each row shows the kind's own share. The constant 12 has
    // 3 bytes of text and 4 for the value, the NULL constant only the 4.
    struct {
        etree_t *x;
        sz_t size;
    } cases[] = {
        {col(c, 0, "a"), sizeof(et_fldref_t) + sizeof(fldinfo_t)},
        {cnst(c, 12), sizeof(et_const_t) + 3 + 4},
        {null_cnst(c), sizeof(et_const_t) + 4},
        {param(c, 0), sizeof(et_param_t)},
        {pexpr(c, 0), sizeof(et_pexpr_t)},
        {logop(c, 0, nullptr, nullptr), sizeof(sql_et_logop_t)},
        {relop(c, 0, nullptr, nullptr), sizeof(et_relop_t)},
        {arith(c, 0, nullptr, nullptr), sizeof(et_arithop_t)},
        {fnop(c, 2, nullptr), sizeof(et_fnop_t)},
        {new et_sfn_todate_t(tree_kids_t{}, et_value_t{}, &fn), sizeof(et_sfn_todate_t)},
    };
    for (auto &k : cases) {
        sz_t total = 0;
        k.x->sz(total);
        EXPECT_EQ(total, k.size) << k.x->psr_nodetype();
    }
    // The plain base class adds no node size of its own, unlike the derived kinds above.
    etree_t base(tree_kids_t{}, et_value_t{probe_int_t::make(1), 0});
    sz_t total = 0;
    base.sz(total);
    EXPECT_EQ(total, 4); // the value's largest host size
}

TEST_F(Etree, SmallAnswers) {
    stmt_ctx c;
    sql_et_logop_t *a = logop(c, 0, nullptr, nullptr);
    sql_et_logop_t *o = logop(c, 1, nullptr, nullptr);
    // Kind 2 is neither "and" nor "or", so a caller must not take a false is_and() to mean "or".
    sql_et_logop_t *n = logop(c, 2, nullptr, nullptr);
    et_relop_t *r = relop(c, 4, nullptr, nullptr);
    // Nodes that are no comparison answer -1, because 0 is a valid comparison kind.
    EXPECT_EQ(a->get_relop(), -1);
    EXPECT_EQ(r->get_relop(), 4);
    EXPECT_TRUE(a->is_and());
    EXPECT_FALSE(a->is_or());
    EXPECT_TRUE(o->is_or());
    EXPECT_FALSE(n->is_and());
    EXPECT_FALSE(n->is_or());
    EXPECT_EQ(a->get_exprtype(), 0);
    EXPECT_EQ(r->get_exprtype(), 0);
    EXPECT_EQ(cnst(c, 1)->get_exprtype(), 1);
    et_fldref_t *f = col(c, 3, "a");
    EXPECT_TRUE(f->is_col_ref());
    EXPECT_FALSE(cnst(c, 1)->is_col_ref());
    EXPECT_EQ(f->get_fld(), f->flds->at(0));
    EXPECT_EQ(cnst(c, 1)->get_fld(), nullptr);
    EXPECT_TRUE(fnop(c, 2, nullptr)->is_aggr());
    EXPECT_FALSE(f->is_aggr());
    et_pexpr_t *p = pexpr(c, 4);
    EXPECT_EQ(p->get_penum(), 4);
    p->set_penum(6);
    EXPECT_EQ(p->get_penum(), 6);
    EXPECT_EQ(f->get_penum(), -1);
    // The new table number has to reach the descriptor as well as the node's own answer, which is
    // why both are read back.
    f->set_tblnum(7);
    EXPECT_TRUE(f->is_tblfld(7));
    EXPECT_EQ(f->get_fld()->tblno, 7);
}

// The bound is strict: the tree holds number 3, so asking below 3 says no and below 4 says yes.
// The reference sits under an operator, so the operands are searched too.
TEST_F(Etree, UsesPenumBelow) {
    stmt_ctx c;
    etree_t *x = arith(c, 0, pexpr(c, 3), cnst(c, 1));
    EXPECT_FALSE(x->uses_penum_below(0));
    EXPECT_FALSE(x->uses_penum_below(3));
    EXPECT_TRUE(x->uses_penum_below(4));
}

TEST_F(Etree, SubqueryMarkOfAComparisonAndItsOperands) {
    stmt_ctx c;
    et_relop_t *r = relop(c, 0, col(c, 0, "a"), cnst(c, 1));
    sql_et_logop_t *l = logop(c, 1, cnst(c, 1), r);
    EXPECT_FALSE(l->has_subq_mark());
    // The mark is set on the right operand only, yet the enclosing node must report it.
    r->marks[RM_SUBQ] = 1;
    EXPECT_TRUE(l->has_subq_mark());
}

TEST_F(Etree, AggregateDeletesEachOwnedValueOnce) {
    stmt_ctx c;
    et_fnop_attr_t a;
    a.fn = 3;
    a.prev = probe_int_t::make(1);
    a.sum = probe_int_t::make(2);
    a.cnt = probe_int_t::make(3);
    a.quot = probe_int_t::make(4);
    auto *f = new et_fnop_t(tree_kids_t{nullptr, nullptr, 1}, et_value_t{probe_int_t::make(5), 0}, a);
    // Read once all five values exist: four in the attributes and one as the node's own value. The
    // drop by 5 then shows that none was left behind.
    int live = probe_int_t::live;
    delete f;
    EXPECT_EQ(probe_int_t::live, live - 5);
}

TEST_F(Etree, DestructorsReleaseOwnBlocksAndChildMemoryOnly) {
    stmt_ctx c;
    et_const_t *l = cnst(c, 1);
    // Deleting the parent releases the child, so the text's address has to be saved while the
    // child can still be read.
    char *ltext = l->text;
    et_const_t *next = cnst(c, 2);
    et_relop_t *r = relop(c, 0, l, col(c, 0, "a"));
    r->next = next;
    r->value = probe_int_t::make(9);
    // Three probe values belong to this tree: the 9 just set and those of the two constants. Only
    // the 9 goes, since the other nodes' memory is released without their own values.
    int live = probe_int_t::live;
    hm_stat_t before = stat();
    delete r;
    // the value, the two children, the next expression and the node
    EXPECT_EQ(stat().frees - before.frees, 5u);
    EXPECT_EQ(probe_int_t::live, live - 1);
    EXPECT_EQ(ltext[0], '1'); // the child's own text is not the node's

    // Deleted directly, each node does release what it holds: 2 blocks for the column and 3 for
    // the constant make 5.
    et_fldref_t *f = col(c, 0, "a");
    et_const_t *k = cnst(c, 3);
    before = stat();
    delete f; // its list object and itself
    delete k; // its text, its value and itself
    EXPECT_EQ(stat().frees - before.frees, 5u);
}

TEST_F(Etree, ReplacementChildOfConstantRewrite) {
    // Stands in for a child that asks to be replaced, so that the test sees the parent's share of
    // the work: taking the new child into the same slot and setting its parent link.
    struct marker_t : et_const_t {
        using et_const_t::et_const_t;
        status_t cnst_replace_pexpr(qexpinfo_t *, int &counter, sql_fldlist *&, etree_t *&repl, qtree_t *) override {
            repl = with;
            ++counter;
            return ST_OK;
        }
        etree_t *with = nullptr;
    };
    stmt_ctx c;
    auto *old = new marker_t(tree_kids_t{nullptr, nullptr, 1}, et_value_t{}, et_const_rec_t{});
    etree_t *with = param(c, 0);
    old->with = with;
    et_arithop_t *a = arith(c, 0, old, cnst(c, 2));
    int counter = 0;
    sql_fldlist *cols = nullptr;
    etree_t *repl = nullptr;
    EXPECT_EQ(a->cnst_replace_pexpr(&c.qe, counter, cols, repl, nullptr), ST_OK);
    // The operator itself stays, so it hands back its own address; a replacement concerns only the
    // operand.
    EXPECT_EQ(repl, a);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(a->left, with); // the old child is released
    EXPECT_EQ(a->left->parent, a);
}

// Counts the calls in a static member shared by every instance, so a test has to set it to zero
// first.
struct counting_t : probe_int_t {
    using probe_int_t::probe_int_t;
    status_t xec_init_rsshdls() override {
        ++opened;
        return ST_OK;
    }
    static inline int opened = 0;
};

TEST_F(Etree, StorageHandleWalkCoversTheNextExpressions) {
    stmt_ctx c;
    et_const_t *head = cnst(c, 1);
    head->next = cnst(c, 2);
    head->next->value = new (on_heap) counting_t(2, 2);
    head->value = new (on_heap) counting_t(1, 2);
    etree_t *x = arith(c, 0, head, nullptr);
    counting_t::opened = 0;
    EXPECT_EQ(x->xec_init_rsshdls(&c.qe), ST_OK);
    // One call for the head's value and one for its next, although only the head is an operand of
    // the operator.
    EXPECT_EQ(counting_t::opened, 2);
}

} // namespace
