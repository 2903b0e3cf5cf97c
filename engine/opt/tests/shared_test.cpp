// The operations the phases share: node kinds, expression copies and their rewrite through an
// output list, the index-scan state of a table node and the single-row question.
#include "opt_build.h"

#include "engine/runtime/values/factory.h"

#include <cstring>

namespace {

// Fixture for the tests below: tables pipe and valve are entries 0 and 1, the numbers that scan
// and col take, and an optimizer environment is current while a test runs.
class Shared : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        table("pipe");
        table("valve");
        // Puts the environment in place and keeps the previous one in saved_. TearDown hands that
        // back before the base class tears down, in reverse order of the set-up.
        opt_senv(saved_, &ca);
        // A known start for the counter that set_iscan numbers new nodes from; tests read it
        // before and after a call to see whether a node was made.
        opt_env()->nodecnt = 500;
    }
    void TearDown() override {
        opt_uenv(saved_);
        opt_test::TearDown();
    }

  public:
    // Trees are compared through this text, since a copy has other addresses and other ids than
    // its original.
    static std::string print(etree_t *x, qexpinfo_t *qe) {
        capture_t out;
        print_chain(x, 0, qe, ",");
        return out.text();
    }
    // All node ids of an expression, depth first (left, right, next).
    static void ids_of(etree_t *x, std::vector<int> &out) {
        // Siblings are walked by the loop and operands by recursion, so a node's whole operand
        // trees come before its next sibling.
        for (; x; x = x->next) {
            out.push_back(x->id);
            ids_of(x->le(), out);
            ids_of(x->re(), out);
        }
    }

    opt_env_t *saved_ = nullptr;
};

// Lives outside the tests so that its address stays valid; a copied function node must point to
// this same entry.
const sfn_entry_t upper_fn{"upper", nullptr, nullptr};

} // namespace

TEST_F(Shared, NodeKinds) {
    auto *d = new qt_didx_t(tree_kids_t{nullptr, nullptr, ids++}, qt_base_t{}, 3, nullptr, nullptr,
                            new (on_heap) idxinfo_t(on_heap));
    auto *r = new qt_remtbl_t(tree_kids_t{nullptr, nullptr, ids++}, qt_base_t{}, qt_remote_t{});
    auto *inter = new qt_inter_t(tree_kids_t{nullptr, nullptr, ids++}, qt_base_t{}, 0);
    // Apart from the table scan the nodes have no inputs, so the kind has to come from the node's
    // class and not from what lies below it.
    struct {
        qtree_t *node;
        int kind;
    } cases[] = {
        {scan(0), 0},
        {r, 1},
        {d, 2},
        {restrict_(nullptr, 0), 3},
        {proj(nullptr, {}), 4},
        {join(nullptr, nullptr), 5},
        {inter, 6},
        {union_(nullptr, nullptr), 7},
        {sort(nullptr, {}, {}), 9},
    };
    for (auto c : cases)
        EXPECT_EQ(c.node->nodetype(), c.kind);
    delete inter;
}

TEST_F(Shared, ACopyIsDeepAndNumberedFromTheCounter) {
    // (tag = 'x' AND segmentcount IN (1, 2)) OR upper(?1) <> max(diameter + 1) - pexpr 0
    etree_t *in_list = num(1);
    in_list->next = num(2);
    // Operator codes as used here: rel 0 is =, 1 is <> and 6 is IN; logop 0 is AND and 1 is OR.
    et_relop_t *eq = rel(0, col(0, "tag"), text("x"));
    // The mark and the quantifier are set so that a copy which dropped them would fail the checks
    // on ceq.
    eq->marks[RM_KEYPRED] = 1;
    eq->quant = 1;
    et_relop_t *in = rel(6, col(0, "segmentcount"), in_list);
    et_fnop_attr_t agg;
    agg.fn = 0;
    agg.sum = data_get_obj(DT_INTEGER, 0, 0);
    auto *mx = new et_fnop_t(
        tree_kids_t{new et_arithop_t(tree_kids_t{col(0, "diameter"), num(1), ids++}, et_value_t{}, 0), nullptr, ids++},
        et_value_t{data_get_obj(DT_INTEGER, 0, 0), 0}, agg);
    auto *fn = new et_sfn_todate_t(
        tree_kids_t{new et_param_t(tree_kids_t{nullptr, nullptr, ids++}, et_value_t{}, et_param_rec_t{1, 0}), nullptr,
                    ids++},
        et_value_t{}, &upper_fn);
    etree_t *rhs = new et_arithop_t(tree_kids_t{mx, pexpr(0), ids++}, et_value_t{}, 1);
    etree_t *x = logop(1, logop(0, eq, in), rel(1, fn, rhs));

    // Unlike the environment's counter this one is passed by the caller. The expression has 18
    // nodes, so the copy takes ids 40 to 57 and leaves the counter at 58.
    int counter = 40;
    etree_t *copy = x->get_copy(counter, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(print(copy, &qe), print(x, &qe));
    std::vector<int> old_ids, new_ids;
    ids_of(x, old_ids);
    ids_of(copy, new_ids);
    ASSERT_EQ(new_ids.size(), old_ids.size());
    EXPECT_EQ(counter, 40 + static_cast<int>(new_ids.size()));
    EXPECT_EQ(new_ids.front(), 40) << "the copied node first, then left, right and next";
    // Nothing is shared with the original.
    auto *ceq = static_cast<et_relop_t *>(copy->le()->le());
    EXPECT_EQ(ceq->marks[RM_KEYPRED], 1);
    EXPECT_EQ(ceq->quant, 1);
    EXPECT_NE(ceq->re()->value, eq->re()->value);
    // The column descriptor is duplicated too, while the column id in it stays the same.
    EXPECT_NE(ceq->le()->get_fld(), eq->le()->get_fld());
    EXPECT_EQ(ceq->le()->get_fld()->colid, eq->le()->get_fld()->colid);
    auto *cin = static_cast<et_relop_t *>(copy->le()->re());
    ASSERT_NE(cin->re()->next, nullptr) << "the value chain comes along";
    EXPECT_NE(cin->re()->next, in_list->next);
    auto *cmx = static_cast<et_fnop_t *>(copy->re()->re()->le());
    EXPECT_NE(cmx->attr.sum, agg.sum);
    EXPECT_EQ(static_cast<et_sfn_todate_t *>(copy->re()->le())->fn, &upper_fn);
    // Parent links must lead into the copy; one left pointing at the original would tie the two
    // trees together.
    EXPECT_EQ(copy->le()->parent, copy);
    opt_free_expr(copy);
}

TEST_F(Shared, ACopyThatCannotBeMadeIsNone) {
    etree_t *x = rel(0, col(0, "tag"), text("x"));
    int counter = 0;
    // The copy needs three nodes, so the third allocation fails when part of the tree already
    // exists. The answer must then be null, not a comparison that lacks an operand.
    opt_fail_allocs_after(2); // the comparison and its column, not the constant
    trace_log log;
    EXPECT_EQ(x->get_copy(counter, nullptr), nullptr);
    // Lifts the limit before the checks, which may allocate themselves.
    opt_fail_allocs_after(-1);
    EXPECT_TRUE(log.has("const::get_copy", "No mem !"));
    // The status matters besides the null result: qtree_t::get_treecost reads it after the
    // evaluation and drops the cost when it is not ST_OK.
    EXPECT_EQ(opt_env()->st, ST_NOMEM) << "the running driver fails with it";
}

TEST_F(Shared, SubstitutingAnOutputListReplacesItsReferences) {
    // Output list of a projection: tag, segmentcount + 1.
    int tag = add_expr(col(0, "tag"));
    int sum = add_expr(new et_arithop_t(tree_kids_t{col(0, "segmentcount"), num(1), ids++}, et_value_t{}, 0));
    // A reference counts positions in this list: pexpr 0 stands for tag and pexpr 1 for
    // segmentcount + 1.
    sql_pelist *out = elems({tag, sum});
    // pexpr 1 = 5 AND pexpr 0 IN ('a', pexpr 7): reference 7 lies beyond the list.
    etree_t *chain = text("a");
    chain->next = pexpr(7);
    etree_t *x = logop(0, rel(0, pexpr(1), num(5)), rel(6, pexpr(0), chain));
    // Taken now because the substitution changes x in place.
    const std::string before = print(x, &qe);
    // The last argument receives the new root when the root itself is a reference. Here the root
    // is an AND, so it must stay x.
    etree_t *root = x;
    x->subst_pexprs(&qe, out, root);
    EXPECT_EQ(root, x);
    const std::string after = print(x, &qe);
    EXPECT_NE(after, before);
    EXPECT_EQ(print(x->le()->le(), &qe), print(qe.expr(sum), &qe));
    // The element keeps its own expression; a shared node could not have both trees as its parent.
    EXPECT_NE(x->le()->le(), qe.expr(sum)) << "a copy";
    EXPECT_EQ(x->le()->le()->parent, x->le());
    EXPECT_EQ(print(x->re()->le(), &qe), print(qe.expr(tag), &qe));
    // The list has two elements, so reference 7 has no replacement and stays as it is, even inside
    // a value chain.
    EXPECT_EQ(x->re()->re()->next->get_penum(), 7);
    // A reference as the root is replaced; its next link goes with the copy.
    etree_t *lone = pexpr(0);
    lone->next = num(3);
    // Starts as the old root, the way subst_keypreds in treecost.cpp calls it before storing the
    // result back in the predicate item.
    etree_t *repl = lone;
    lone->subst_pexprs(&qe, out, repl);
    ASSERT_NE(repl, lone);
    EXPECT_TRUE(repl->is_col_ref());
    ASSERT_NE(repl->next, nullptr);
    EXPECT_EQ(repl->next->get_data()->compare(*num(3)->get_data()), 0);
}

// ---------------------------------------------------------------------------------------------
// Index-scan state of a table node

TEST_F(Shared, ATableBecomesAnIndexScanOfACopyOfTheRecord) {
    qt_tbl_t *t = scan(0);
    idxinfo_t *rec = index(0, "tag", 1);
    int key = add_expr(rel(0, col(0, "tag"), text("x")));
    // Any value but -1 would do: the call has to overwrite it to report that there were no earlier
    // key predicates.
    int old = 99;
    t->set_iscan(&qe, rec, key, old);
    EXPECT_EQ(old, -1);
    ASSERT_EQ(t->iscan, 1);
    ASSERT_NE(t->idx, nullptr);
    EXPECT_NE(t->idx, rec);
    EXPECT_EQ(t->keype[0], key);
    ASSERT_NE(t->idx->preds, nullptr);
    EXPECT_EQ(rec->preds, nullptr) << "the caller's record keeps its own lists";
    // The item points to the list element's expression itself, with the operator and the column id
    // taken from the comparison.
    pred_item_t *p = t->idx->preds->at(0);
    EXPECT_EQ(p->pred, qe.expr(key));
    EXPECT_EQ(p->op, 0);
    EXPECT_EQ(p->colid, col(0, "tag")->get_fld()->colid.value());
    idxinfo_t *found = nullptr;
    // The question is put to a projection and answered by the table below it; found is the table's
    // own record, not the caller's.
    EXPECT_TRUE(proj(t, {})->is_iscan(&qe, qe.table(0)->tblid, found));
    EXPECT_EQ(found, t->idx);
    EXPECT_FALSE(t->is_iscan(&qe, qe.table(1)->tblid, found));
    // A record of another table changes nothing.
    qt_tbl_t *v = scan(1);
    // The record belongs to table 0 and v scans table 1, so the node must not become an index
    // scan.
    v->set_iscan(&qe, rec, key, old);
    EXPECT_EQ(v->iscan, 0);
}

TEST_F(Shared, TheOldKeyPredicatesComeBackAsOneElement) {
    qt_tbl_t *t = scan(0);
    int k1 = add_expr(rel(0, col(0, "tag"), text("x")));
    int old = -1;
    t->set_iscan(&qe, index(0, "tag", 1), k1, old);
    // Without a new key predicate the scan is kept.
    t->set_iscan(&qe, index(0, "tag", 1), -1, old);
    EXPECT_EQ(t->keype[0], k1);
    EXPECT_EQ(old, -1);
    // With one, the table's key predicates come back ANDed as a new element.
    int k2 = add_expr(rel(2, col(0, "segmentcount"), num(3)));
    // Elements are numbered from 0, so the count before the call is the number the appended
    // element gets.
    const int count = qe.pelist->count();
    const int before = opt_env()->nodecnt;
    capture_t out;
    t->set_iscan(&qe, index(0, "segmentcount", 2), k2, old);
    // The change from index 1 to index 2 is reported, yet the switch goes through: key predicate
    // and index id are the new ones afterwards.
    EXPECT_EQ(out.errors(), "tbl::set_iscan idxid mismatch tnid 1 inid 2 \n");
    EXPECT_EQ(old, count);
    EXPECT_EQ(qe.expr(old), qe.expr(k1)) << "one predicate needs no AND";
    // An unchanged counter shows that no AND node was built.
    EXPECT_EQ(opt_env()->nodecnt, before);
    EXPECT_EQ(t->keype[0], k2);
    EXPECT_EQ(t->idx->idxid[1].value(), 2);
}

TEST_F(Shared, AnAndOfTwoOldKeyPredicates) {
    qt_tbl_t *t = scan(0);
    int k1 = add_expr(rel(0, col(0, "tag"), text("x")));
    int k2 = add_expr(rel(0, col(0, "fluid"), text("y")));
    int old = -1;
    t->set_iscan(&qe, index(0, "tag", 1), k1, old);
    // Each call brings one new key predicate, so the second is appended by hand to the table's own
    // list.
    auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
    p->pred = qe.expr(k2);
    t->idx->preds->add(p);
    const int before = opt_env()->nodecnt;
    t->set_iscan(&qe, index(0, "tag", 1), add_expr(rel(0, col(0, "tag"), text("z"))), old);
    etree_t *both = qe.expr(old);
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->is_and());
    // The AND takes the old predicates themselves as operands, not copies, in the order of the
    // list.
    EXPECT_EQ(both->le(), qe.expr(k1));
    EXPECT_EQ(both->re(), qe.expr(k2));
    EXPECT_EQ(both->id, before) << "numbered from the environment's counter";
}

TEST_F(Shared, AProjectionRewritesTheKeyPredicatesIntoItsInputsTerms) {
    qt_project_t *p = proj_scan(0, {"tag"});
    idxinfo_t *rec = index(0, "tag", 1);
    // The key predicate arrives inside the record, in terms of the projection's output, where
    // reference 0 is tag; hence the -1 for a predicate number in the call.
    rec->preds = keypreds(add_expr(rel(0, pexpr(0), text("x"))));
    int old = -1;
    p->set_iscan(&qe, rec, -1, old);
    // Read after the call, from the caller's record, since the rewrite is made in the record that
    // was passed.
    etree_t *cmp = rec->preds->at(0)->pred;
    EXPECT_TRUE(cmp->le()->is_col_ref()) << "the reference became the column";
    EXPECT_EQ(static_cast<qt_tbl_t *>(p->lq())->iscan, 1);
}

// A scan delivers at most one row when the index is unique, the key operator is = and a key
// predicate covers every key column; each row of the table breaks one condition or none.
TEST_F(Shared, SingleRowScans) {
    struct {
        const char *name;
        const char *type;
        int keyop;
        std::uint8_t order_only;
        bool pred;
        bool single;
    } cases[] = {
        {"unique, = on its key", "U", 0, 0, true, true}, {"lower-case unique code", "u", 0, 0, true, true},
        {"duplicates allowed", "D", 0, 0, true, false},  {"a range", "U", 2, 0, true, false},
        {"order only", "U", 0, 1, true, false},          {"no key predicate", "U", 0, 0, false, false},
    };
    for (auto c : cases) {
        qt_tbl_t *t = scan(0);
        idxinfo_t *rec = index(0, "tag", 1);
        std::strcpy(rec->type, c.type);
        // The predicate built below is = in every case, so the range case is decided by the
        // record's key operator alone.
        rec->keyop = c.keyop;
        rec->wholeidx = c.order_only;
        int old = -1;
        // With -1 and a record without predicates the scan has no key predicate at all, and even a
        // unique index can then deliver many rows.
        t->set_iscan(&qe, rec, c.pred ? add_expr(rel(0, col(0, "tag"), text("x"))) : -1, old);
        EXPECT_EQ(t->is_singletpl(), c.single) << c.name;
    }
    // Two key columns need a row of two columns on the left.
    qt_tbl_t *t = scan(0);
    idxinfo_t *rec = index(0, "tag", 1);
    status_t st;
    // Makes room for two key columns before the record claims to have two.
    rec->idx_alloc(st, 2);
    rec->nkeys = 2;
    int old = -1;
    // Kept so that the row can grow after set_iscan; the table refers to this very expression, so
    // the later change is seen.
    etree_t *row = col(0, "tag");
    t->set_iscan(&qe, rec, add_expr(rel(0, row, text("x"))), old);
    // One column of a two-column key is bound, so several entries may match.
    EXPECT_FALSE(t->is_singletpl());
    row->next = col(0, "fluid");
    EXPECT_TRUE(t->is_singletpl());
    // Projection and restriction add no rows and pass on their input's answer.
    EXPECT_TRUE(proj(restrict_(t, -1), {})->is_singletpl()) << "the generic rule";
    EXPECT_FALSE(join(t, scan(1))->is_singletpl());
    // Two inputs of one row each can still give two rows.
    EXPECT_FALSE(union_(t, t)->is_singletpl());
}
