// Expression typing and the small builders around it: arithmetic, aggregates, comparisons,
// scalar functions, CAST, the grouping checks, column definitions and field-list comparison.
#include "psr_harness.h"

#include "engine/front/parser/psr_types.h"
#include "engine/runtime/values/char.h"

#include <cstring>

namespace {

// A parse level of its own, with a current query block, for calling the builders directly.
class Expr : public psr_test {
  protected:
    // The order matters: the base fixture comes first, then the parse level is opened, and only
    // after the reset is there a current block whose clause can be set.
    void SetUp() override {
        psr_test::SetUp();
        psr_senv(st, saved, &ca);
        ASSERT_EQ(st, ST_OK);
        psr_reset_env();
        psr_cur_blk().clause = CL_WHERE;
    }
    void TearDown() override {
        // The parse level is closed before the base fixture is taken down, the reverse of SetUp.
        psr_uenv(saved);
        psr_test::TearDown();
    }
    // A column of the descriptor's own type (no table behind it).
    etree_t *column(const char *type, int width, int scale) {
        fldinfo_t f;
        fldinfo_init(&f);
        std::strcpy(f.colname, "x");
        std::strcpy(f.tyname, type);
        f.width = width;
        f.scale = scale;
        et_fldref_t *node = nullptr;
        // The last flag is 1 here and the node carries a value; a test further down passes 0 and
        // gets a node without one.
        psr_get_fref(st, &f, 0, 0, 0, 1, node);
        return node;
    }
    etree_t *constant(const char *text, int type) {
        etree_t *node = nullptr;
        psr_get_const(st, text, type, node);
        return node;
    }
    data_t *arith(etree_t *l, int op, etree_t *r) {
        etree_t *node = nullptr;
        psr_get_arithop(st, l, op, r, 1, node);
        // Null stands for two cases, no node at all or a node without a value; st tells whether
        // the builder reported an error.
        return node ? node->get_data() : nullptr;
    }
    data_t *aggregate(int fn, etree_t *operand) {
        etree_t *node = nullptr;
        psr_get_fnop(st, fn, 0, operand, 1, node);
        return node ? node->get_data() : nullptr;
    }
    // Shared by all helpers and handed to the builders by reference, so it has to be checked
    // before the next call replaces it.
    status_t st;
    psr_env_t *saved = nullptr;
};

TEST_F(Expr, CharacterLengthsAddUpTo900) {
    data_t *v = arith(column("varchar", 299, 0), AR_ADD, column("varchar", 399, 0));
    ASSERT_EQ(st, ST_OK);
    ASSERT_NE(v, nullptr);
    // Each operand counts one more than its width: 300 + 400 = 700. The host size is one larger
    // than the length, hence the - 1.
    EXPECT_EQ(v->data_max_hostsize() - 1, 700);
    v = arith(column("varchar", 499, 0), AR_ADD, column("varchar", 499, 0));
    ASSERT_NE(v, nullptr);
    // 500 + 500 would be 1000, so the result is cut to the limit of 900.
    EXPECT_EQ(v->data_max_hostsize() - 1, 900);
}

TEST_F(Expr, NumericScalesAndIntegerDigits) {
    // A product adds the scales, 2 + 3 = 5, as long as the integer digits leave room within 32. In
    // the second row these are 20 + 5 = 25, so the scale of 15 shrinks to 7. Sums and differences
    // take the larger scale of the two operands.
    struct {
        int lp, ls, op, rp, rs, scale;
    } cases[] = {
        {10, 2, AR_MUL, 8, 3, 5},   // 13 integer digits
        {30, 10, AR_MUL, 10, 5, 7}, // 25 integer digits leave 7 of 32
        {10, 2, AR_ADD, 8, 3, 3},   {10, 2, AR_SUB, 8, 6, 6}, {10, 2, AR_DIV, 8, 3, 8},
    };
    for (const auto &c : cases) {
        data_t *v = arith(column("numeric", c.lp, c.ls), c.op, column("numeric", c.rp, c.rs));
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->type(), DT_NUMERIC);
        EXPECT_EQ(v->precision(), 32);
        EXPECT_EQ(v->scale(), c.scale) << c.lp << "," << c.ls << " op " << c.op;
    }
}

TEST_F(Expr, ArithmeticOverInconsistentTypesFails) {
    EXPECT_EQ(arith(column("integer", 4, 0), AR_ADD, column("varbinary", 4, 0)), nullptr);
    EXPECT_EQ(st, ST_INCONSISTENT);
    // The error has to arrive in both places, the status of the call and the code in ca.
    EXPECT_EQ(ca.sqlcode, ST_INCONSISTENT);
}

// The result type depends on both the function code and the operand: code 3 keeps money but widens
// real to float and refuses character, code 4 turns integer into numeric, and code 2 gives an
// integer without an operand.
TEST_F(Expr, AggregateTypes) {
    EXPECT_EQ(aggregate(3, column("money", 10, 2))->type(), DT_MONEY);
    EXPECT_EQ(aggregate(4, column("integer", 4, 0))->type(), DT_NUMERIC);
    EXPECT_EQ(aggregate(3, column("real", 4, 0))->type(), DT_FLOAT);
    EXPECT_EQ(aggregate(2, nullptr)->type(), DT_INTEGER);
    EXPECT_EQ(aggregate(0, column("varchar", 12, 0))->type(), DT_VARCHAR);
    EXPECT_EQ(aggregate(3, column("character", 5, 0)), nullptr);
    EXPECT_EQ(st, ST_INCONSISTENT);
}

TEST_F(Expr, InListItemsMustConvertToTheLeftOperand) {
    etree_t *node = nullptr;
    etree_t *list = constant("1", 6);
    // The items of an IN list are chained through next, and the builder is given only the first
    // one.
    list->next = constant("2", 6);
    psr_get_relop(st, column("integer", 4, 0), 6, list, 1, 0, 0, node);
    EXPECT_EQ(st, ST_OK);
    list = constant("1", 6);
    list->next = constant("b01", 2);
    psr_get_relop(st, column("date", 4, 0), 6, list, 1, 0, 0, node);
    EXPECT_EQ(st, ST_INCONSISTENT);
    // A refused list must leave node null, so a caller cannot go on with a comparison that was not
    // built.
    EXPECT_EQ(node, nullptr);
}

TEST_F(Expr, ScalarFunctionTakesAtMost100Arguments) {
    auto args = [this](int n) {
        etree_t *first = nullptr, *last = nullptr;
        for (int i = 0; i < n; ++i) {
            // The first constant becomes the head of the chain and later ones are hung on the
            // tail; for n = 0 the result is null.
            etree_t *c = constant("7", 6);
            (first ? last->next : first) = c;
            last = c;
        }
        return first;
    };
    etree_t *node = nullptr;
    get_sfnop(st, "greatest", args(100), 1, node);
    EXPECT_EQ(st, ST_OK);
    ASSERT_NE(node, nullptr);
    EXPECT_NE(node->get_data(), nullptr);
    // One argument past the limit is refused with a status of its own, while exactly 100 still
    // gave a typed node.
    get_sfnop(st, "greatest", args(101), 1, node);
    EXPECT_EQ(st, ST_TOO_MANY_VALUES);
    // The name has to arrive in lower case: with a capital letter it is not recognized, although
    // the argument count is fine.
    get_sfnop(st, "Greatest", args(2), 1, node);
    EXPECT_EQ(st, ST_SYNTAX);
}

TEST_F(Expr, NullConstantHasNoValue) {
    // A null text, not a special type, marks the NULL constant; the node exists, but its
    // get_data() is null.
    etree_t *c = constant(nullptr, 6);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->get_data(), nullptr);
    EXPECT_EQ(static_cast<et_const_t *>(c)->null, 1);
    // An integer out of range still makes its node; the status says why.
    EXPECT_NE(constant("99999999999", 6), nullptr);
    // A node that is not null is therefore no proof of success; callers have to look at the status
    // as well.
    EXPECT_EQ(st, ST_OVERFLOW);
}

TEST_F(Expr, ReservedWords) {
    EXPECT_TRUE(psr_is_reserved("whenever"));
    EXPECT_TRUE(psr_is_reserved("upper"));
    EXPECT_FALSE(psr_is_reserved("width"));
}

// CAST names its type as the first argument of convert, and keeps the scale of numeric(p,s).
class Cast : public psr_test {};

TEST_F(Cast, NumericScaleSurvives) {
    auto *s = static_cast<sql_select_t *>(parse("select cast(d as numeric(8,2)) from u"));
    ASSERT_NE(s, nullptr) << ca.sqlcode;
    // The select list counts from 0, so this is the expression of the cast itself.
    etree_t *e = static_cast<pe_entry_t *>(s->qe.pelist->nth(0))->expr;
    ASSERT_NE(e, nullptr);
    data_t *v = e->get_data();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->type(), DT_NUMERIC);
    EXPECT_EQ(v->scale(), 2);
    // The left operand is the type constant, whose text keeps both precision and scale.
    ASSERT_NE(e->le(), nullptr);
    EXPECT_STREQ(static_cast<et_const_t *>(e->le())->text, "numeric(8,2)");
}

// Column definitions and field lists.
class Coldefs : public Expr {};

TEST_F(Coldefs, AtMost500ColumnsAndNoDuplicates) {
    sql_fdef_t d{};
    std::strcpy(d.name, "c0");
    // The list starts with c0 and the loop adds c1 to c499, which fills it to exactly 500.
    sql_fdeflist_t *list = psr_get_fdeflist(d), *out = nullptr;
    for (int i = 1; i < 500; ++i) {
        std::snprintf(d.name, sizeof d.name, "c%d", i);
        psr_append_fditem(st, list, d, out);
        ASSERT_EQ(st, ST_OK) << i;
    }
    std::strcpy(d.name, "c500");
    psr_append_fditem(st, list, d, out);
    EXPECT_EQ(st, ST_TOO_MANY_FIELDS);
    // The list is already full, yet c7 is reported as a duplicate: the search for an equal name
    // takes precedence over the limit.
    std::strcpy(d.name, "c7");
    psr_append_fditem(st, list, d, out);
    EXPECT_EQ(st, ST_DUP_COLUMN);
    // Neither refused column was added to the list.
    EXPECT_EQ(list->count(), 500);
    EXPECT_EQ(ca.sqlcode, 0); // the callers record these codes
}

TEST_F(Coldefs, ColumnNameFromAnExpression) {
    pe_entry_t col{}, sum{};
    col.expr = column("character", 10, 0);
    std::strcpy(col.expr->get_fld()->colname, "name");
    sql_fdef_t d{};
    // Set beforehand in both definitions to show the difference: a plain column leaves the mark as
    // it is, a computed expression clears it.
    d.notnull = 1;
    sql_get_coln_name(&col, &d, 1);
    EXPECT_STREQ(d.name, "name");
    EXPECT_STREQ(d.tyname, "character");
    // The width is stored shifted left by eight bits: 10 becomes 2560, with the low eight bits
    // zero.
    EXPECT_EQ(d.size, 10 << 8);
    EXPECT_EQ(d.notnull, 1);
    sum.expr = nullptr;
    etree_t *node = nullptr;
    psr_get_arithop(st, constant("1", 6), AR_ADD, constant("2", 6), 1, node);
    sum.expr = node;
    sql_fdef_t e{};
    e.notnull = 1;
    sql_get_coln_name(&sum, &e, 1);
    EXPECT_EQ(e.notnull, 0);
    // A computed expression has no column width, so the size comes from the host size of its
    // value, shifted in the same way.
    EXPECT_EQ(e.size, node->get_data()->data_max_hostsize() << 8);
    EXPECT_STREQ(e.name, "");
}

// An expression without a value gives no column definition, and no list is no list: both are
// errors the callers stop at, the definition untouched.
TEST_F(Coldefs, AnExpressionWithoutAValueOrNoListIsAnError) {
    fldinfo_t f;
    fldinfo_init(&f);
    std::strcpy(f.colname, "x");
    et_fldref_t *node = nullptr;
    psr_get_fref(st, &f, 0, 0, 0, 0, node); // not resolved: no value
    // The node itself must exist, so that the errors below come from the missing value and not
    // from a missing expression.
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->get_data(), nullptr);
    pe_entry_t entry{};
    entry.expr = node;
    sql_fdef_t d{};
    // Recognizable contents, so that a partial write by one of the two failing calls would show.
    std::strcpy(d.tyname, "kept");
    d.size = 7;
    EXPECT_EQ(psr_get_coln_name(&entry, &d, 1), ST_INTERNAL);
    EXPECT_EQ(sql_get_coln_name(&entry, &d, 1), ST_INTERNAL);
    EXPECT_STREQ(d.tyname, "kept");
    EXPECT_EQ(d.size, 7);
    psr_set_flds(st, nullptr);
    EXPECT_EQ(st, ST_INTERNAL);
    sql_set_flds(st, nullptr, nullptr, 1);
    EXPECT_EQ(st, ST_INTERNAL);
}

TEST_F(Coldefs, FieldListsCompareOverTheCommonPrefix) {
    // All fields get the same type and width, so the lists can differ only in names and in length.
    auto list = [](std::initializer_list<const char *> names) {
        auto *l = new (on_heap) sql_fldlist(0);
        for (const char *n : names) {
            auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
            fldinfo_init(f);
            std::strcpy(f->colname, n);
            std::strcpy(f->tyname, "integer");
            f->width = 4;
            l->add(f);
        }
        return l;
    };
    // Only a and b are compared; the extra c of the longer list does not count.
    sql_cmp_fldlists(st, list({"a", "b"}), list({"a", "b", "c"}), 0, 1);
    EXPECT_EQ(st, ST_OK);
    sql_cmp_fldlists(st, list({"a", "x"}), list({"a", "b"}), 0, 1);
    EXPECT_EQ(st, ST_KEYS_INCOMPAT);
    // The same lists pass once the last argument is 0: it decides whether the names have to agree.
    sql_cmp_fldlists(st, list({"a", "x"}), list({"a", "b"}), 0, 0);
    EXPECT_EQ(st, ST_OK);
    sql_cmp_fldlists(st, list({"a"}), list({"z"}), 1, 0);
    EXPECT_EQ(st, ST_OK);
}

} // namespace
