// Operand nodes: column references, constants, parameters and projection references.
#include "xec_build.h"

#include "engine/runtime/sqlda.h"

#include <cstring>
#include <optional>
#include <string>

namespace {

class Operand : public xec_test {
  protected:
    fldinfo_t record() {
        fldinfo_t rec;
        fldinfo_init(&rec);
        rec.width = -1;
        return rec;
    }
    std::string heading(etree_t *e, qexpinfo_t *ctx = nullptr, qtree_t *node = nullptr) {
        char buf[128] = {};
        EXPECT_EQ(e->describe(buf, sizeof buf, ctx, node), ST_OK);
        return buf;
    }
    status_t bind(etree_t *e, SQLDA *in, qexpinfo_t *ctx = nullptr) {
        std::uint8_t bound = 0;
        return e->set_params(0, ctx, nullptr, in, bound);
    }
    int set_int(data_t *v, int n) {
        std::int32_t x = n;
        return v->host_to_data(&x, HOST_INTEGER, sizeof x);
    }
};

TEST_F(Operand, ColumnReferenceOfAStoredTable) {
    xec_ctx c;
    c.add_table("t");
    et_fldref_t *a = fref({"a", "integer", 10, 0, 1, 0, true});
    et_fldref_t *b = fref({"b", "char", 8, 0, 2, 0, false});
    et_fldref_t *id = fref({"rowid", "rowid", 0, 0, 501, 0, false});
    for (et_fldref_t *f : {a, b, id}) {
        EXPECT_EQ(f->init(&c.qe, nullptr), ST_OK);
        std::uint8_t bound = 0;
        EXPECT_EQ(f->set_params(0, &c.qe, nullptr, nullptr, bound), ST_OK);
        EXPECT_EQ(bound, 1);
        ASSERT_NE(f->value, nullptr);
    }
    EXPECT_EQ(a->value->type(), DT_INTEGER);
    EXPECT_EQ(b->value->type(), DT_CHAR);
    EXPECT_EQ(b->value->data_max_hostsize(), 9);
    EXPECT_EQ(id->value->type(), DT_ROWID);
    EXPECT_EQ(id->tid_tblnum(&c.qe, nullptr), 0);
    EXPECT_EQ(a->tid_tblnum(&c.qe, nullptr), -1);

    // The scan puts the row's value in place; the node itself computes nothing.
    data_t *before = a->value;
    ASSERT_EQ(set_int(a->value, 7), ST_OK);
    int t = 42;
    EXPECT_EQ(a->execute(&c.qe, t), ST_OK);
    EXPECT_EQ(t, 42);
    EXPECT_EQ(truth(rel(3, a, k_int(5))), TV_TRUE);
    std::uint8_t bound = 0;
    EXPECT_EQ(a->set_params(0, &c.qe, nullptr, nullptr, bound), ST_OK);
    EXPECT_EQ(a->value, before);                    // made once
    EXPECT_FALSE(a->clr_params(0, &c.qe, nullptr)); // a stored table's value stays

    EXPECT_EQ(a->get_nullability(&c.qe, nullptr), 0);
    EXPECT_EQ(b->get_nullability(&c.qe, nullptr), 1);
    EXPECT_EQ(heading(a, &c.qe), "a");
    fldinfo_t rec = record();
    EXPECT_EQ(b->get_describe_info(&c.qe, nullptr, &rec), ST_OK);
    EXPECT_STREQ(rec.tyname, "character");
    EXPECT_EQ(rec.width, 8);
}

TEST_F(Operand, ColumnOfATemporaryTable) {
    xec_ctx c;
    tblinfo_t *t = c.add_table("TEMP1");
    t->temp = 1;
    auto *vals = new (on_heap) sql_vallist(4, 2);
    auto *projs = new (on_heap) sql_vallist(4, 2);
    data_t *col0 = v_int(11);
    ASSERT_EQ(vals->add(col0), ST_OK);
    auto *entry = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    c.add_table("t1");
    entry->expr = ar(AR_ADD, fref({"x", "integer", 10, 0, 1, 1}), k_int(1));
    ASSERT_EQ(projs->add(entry), ST_OK);
    t->val_list = vals;
    t->proj_list = projs;

    et_fldref_t *f = fref({"c0", "integer", 10, 0, 0, 0, false});
    std::uint8_t bound = 0;
    EXPECT_EQ(f->set_params(0, &c.qe, nullptr, nullptr, bound), ST_OK);
    ASSERT_NE(f->value, nullptr);
    EXPECT_NE(f->value, col0); // a copy of the table's value
    EXPECT_EQ(text_of(f->value), "11");
    EXPECT_EQ(heading(f, &c.qe), "x+1"); // the heading of the column's projection
    EXPECT_TRUE(f->clr_params(0, &c.qe, nullptr));
    EXPECT_EQ(f->value, nullptr);
}

TEST_F(Operand, Constants) {
    et_const_t *n = k_int(42);
    EXPECT_EQ(truth(n), TV_TRUE);
    EXPECT_EQ(truth(k_null()), TV_TRUE);
    EXPECT_EQ(heading(n), "42");
    EXPECT_EQ(n->get_nullability(nullptr, nullptr), 0);
    fldinfo_t rec = record();
    EXPECT_EQ(k(v_num("12.5", 6, 2))->get_describe_info(nullptr, nullptr, &rec), ST_OK);
    EXPECT_STREQ(rec.tyname, "numeric");
    EXPECT_EQ(rec.width, 6);
    EXPECT_EQ(rec.scale, 2);
}

TEST_F(Operand, ParameterMarkers) {
    SQLDA *in = sqlda_alloc(2, 0);
    ASSERT_NE(in, nullptr);
    char text[16] = "abc";
    std::int32_t n = 9;
    std::int16_t ind = 0;
    in->type[0] = HOST_TEXT, in->len[0] = 4, in->data[0] = text, in->ind[0] = &ind;
    in->type[1] = HOST_INTEGER, in->len[1] = sizeof n, in->data[1] = &n;

    et_param_t *p0 = par(0), *p1 = par(1);
    EXPECT_EQ(bind(p0, in), ST_OK);
    ASSERT_NE(p0->value, nullptr);
    EXPECT_EQ(p0->value->type(), DT_VARCHAR);
    EXPECT_EQ(text_of(p0->value), "abc");
    EXPECT_EQ(p0->ino, 0);
    EXPECT_EQ(bind(p1, in), ST_OK);
    EXPECT_EQ(text_of(p1->value), "9");
    EXPECT_EQ(p1->ino, -1);

    // Indicator -1: NULL.
    ind = -1;
    EXPECT_EQ(bind(p0, in), ST_OK);
    EXPECT_TRUE(p0->value->is_null());

    // A longer text gets a new, larger value; a new integer reuses the value.
    ind = 0;
    data_t *small = p0->value;
    std::strcpy(text, "abcdefghij");
    in->len[0] = 11;
    EXPECT_EQ(bind(p0, in), ST_OK);
    EXPECT_GE(p0->value->data_max_hostsize(), 11);
    EXPECT_EQ(text_of(p0->value), "abcdefghij");
    (void)small;
    data_t *number = p1->value;
    n = -4;
    EXPECT_EQ(bind(p1, in), ST_OK);
    EXPECT_EQ(p1->value, number);
    EXPECT_EQ(text_of(p1->value), "-4");

    EXPECT_EQ(bind(par(2), in), ST_MISSING_PARAMS);
    EXPECT_EQ(ca_.sqlcode, ST_MISSING_PARAMS);
    EXPECT_EQ(bind(par(0), nullptr), ST_MISSING_PARAMS);

    EXPECT_EQ(truth(p1), TV_TRUE);
    EXPECT_EQ(p1->get_nullability(nullptr, nullptr), 2);
    fldinfo_t rec = record();
    EXPECT_EQ(p1->get_describe_info(nullptr, nullptr, &rec), ST_OK);
    EXPECT_EQ(rec.width, -1);
    EXPECT_TRUE(p1->clr_params(0, nullptr, nullptr));
    EXPECT_EQ(p1->value, nullptr);
    EXPECT_FALSE(p1->clr_params(0, nullptr, nullptr));
    sqlda_free(in);
}

TEST_F(Operand, Arithmetic) {
    const struct {
        et_arithop_t *node;
        int want;
    } cases[] = {
        {ar(AR_ADD, k_int(3), k_int(4)), 7},
        {ar(AR_SUB, k_int(3), k_int(4)), -1},
        {ar(AR_MUL, k_int(6), k_int(7)), 42},
        {ar(AR_DIV, k_int(42), k_int(6)), 7}, // a numeric result
        {ar(AR_MUL, ar(AR_ADD, k_int(1), k_int(2)), k_int(5)), 15},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.node->init(nullptr, nullptr), ST_OK);
        EXPECT_EQ(truth(c.node), TV_TRUE);
        ASSERT_NE(c.node->value, nullptr);
        EXPECT_EQ(c.node->value->compare(*v_int(c.want)), 0) << c.want;
    }
    et_arithop_t *with_null = ar(AR_ADD, k_int(3), k_null());
    ASSERT_EQ(with_null->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(truth(with_null), TV_UNKNOWN); // not an error
    EXPECT_TRUE(with_null->value->is_null());
    et_arithop_t *zero = ar(AR_DIV, k_int(1), k_int(0));
    ASSERT_EQ(zero->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(truth(zero), ST_DIVZERO);
    EXPECT_EQ(ca_.sqlcode, ST_DIVZERO);

    et_arithop_t *bad = ar(AR_ADD, k_int(1), k(v_date(2000, 1, 1)));
    if (v_int(1)->data_result_type(AR_ADD, DT_DATE) < 0) {
        EXPECT_EQ(bad->init(nullptr, nullptr), ST_INCONSISTENT);
        EXPECT_EQ(ca_.sqlcode, ST_INCONSISTENT);
    }
    EXPECT_EQ(heading(ar(AR_MUL, k_int(2), k_int(3))), "2*3");
}

TEST_F(Operand, ArithmeticResultShapes) {
    // Numeric results: length 32; the product of two numerics with 2 integer digits and scale
    // 20 keeps 4 integer digits and scale 28; a division gets scale 8.
    et_arithop_t *mul = ar(AR_MUL, k(v_num("1.5", 22, 20)), k(v_num("2.5", 22, 20)));
    ASSERT_EQ(mul->init(nullptr, nullptr), ST_OK);
    ASSERT_NE(mul->value, nullptr);
    EXPECT_EQ(mul->value->type(), DT_NUMERIC);
    EXPECT_EQ(mul->value->precision(), 32);
    EXPECT_EQ(mul->value->scale(), 28);
    et_arithop_t *div = ar(AR_DIV, k(v_num("1", 10, 2)), k(v_num("3", 10, 2)));
    ASSERT_EQ(div->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(div->value->precision(), 32);
    EXPECT_EQ(div->value->scale(), 8);
    et_arithop_t *add = ar(AR_ADD, k(v_num("1", 10, 2)), k(v_num("3", 6, 4)));
    ASSERT_EQ(add->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(add->value->scale(), 4);

    // Two character operands: the sum of their largest host sizes, at most 900.
    data_t *a = v_text("12", DT_VARCHAR, 500), *b = v_text("3", DT_VARCHAR, 600);
    if (a->data_result_type(AR_ADD, DT_VARCHAR) >= 0 && a->data_result_type(AR_ADD, DT_VARCHAR) <= DT_CHAR) {
        et_arithop_t *texts = ar(AR_ADD, k(a), k(b));
        ASSERT_EQ(texts->init(nullptr, nullptr), ST_OK);
        EXPECT_EQ(texts->value->data_max_hostsize(), 901);
    }
}

// Arithmetic of constants (a negative literal is -1 times the number) is computed at its first
// execute and read as it is from then on, until init, set_params or clr_params; arithmetic that
// reads a marker is computed every time, and an error is raised again at every execute.
TEST_F(Operand, ArithmeticOfConstantsIsComputedOnce) {
    const struct {
        et_arithop_t *node;
        data_t *want; // null: NULL
        int truth;
    } cases[] = {
        {ar(AR_MUL, k_int(-1), k(v_num("1.5", 10, 1))), v_num("-1.5", 10, 1), TV_TRUE},
        {ar(AR_ADD, ar(AR_MUL, k_int(2), k_int(3)), k_int(1)), v_int(7), TV_TRUE},
        {ar(AR_ADD, k_int(3), k_null()), nullptr, TV_UNKNOWN},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(c.node->init(nullptr, nullptr), ST_OK);
        EXPECT_EQ(xec_value_as_is(c.node), nullptr); // not computed yet
        EXPECT_TRUE(xec_folds_later(c.node));
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(truth(c.node), c.truth) << round;
            ASSERT_EQ(xec_value_as_is(c.node), c.node->value);
            EXPECT_FALSE(xec_folds_later(c.node));
            if (c.want)
                EXPECT_EQ(c.node->value->compare(*c.want), 0);
            else
                EXPECT_TRUE(c.node->value->is_null());
        }
        ASSERT_EQ(c.node->init(nullptr, nullptr), ST_OK);
        EXPECT_EQ(xec_value_as_is(c.node), nullptr); // computed again after an init
        EXPECT_EQ(truth(c.node), c.truth);
        c.node->clr_params(0, nullptr, nullptr);
        EXPECT_EQ(xec_value_as_is(c.node), nullptr);
    }

    et_arithop_t *zero = ar(AR_DIV, k_int(1), k_int(0));
    ASSERT_EQ(zero->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(truth(zero), ST_DIVZERO);
    EXPECT_EQ(truth(zero), ST_DIVZERO); // not kept as computed
    EXPECT_EQ(xec_value_as_is(zero), nullptr);

    SQLDA *in = sqlda_alloc(1, 0);
    std::int32_t n = 5;
    in->type[0] = HOST_INTEGER, in->len[0] = sizeof n, in->data[0] = &n;
    et_arithop_t *sum = ar(AR_ADD, par(0), k_int(2));
    ASSERT_EQ(sum->init(nullptr, nullptr), ST_OK);
    ASSERT_EQ(bind(sum, in), ST_OK);
    EXPECT_FALSE(xec_folds_later(sum));
    EXPECT_EQ(truth(sum), TV_TRUE);
    EXPECT_EQ(xec_value_as_is(sum), nullptr); // a marker's value may change between executions
    n = 6;
    ASSERT_EQ(bind(sum, in), ST_OK);
    EXPECT_EQ(truth(sum), TV_TRUE);
    EXPECT_EQ(text_of(sum->value), "8");
    sqlda_free(in);
}

TEST_F(Operand, ArithmeticOverMarkers) {
    SQLDA *in = sqlda_alloc(1, 0);
    std::int32_t n = 5;
    in->type[0] = HOST_INTEGER, in->len[0] = sizeof n, in->data[0] = &n;
    et_arithop_t *sum = ar(AR_ADD, par(0), k_int(2));
    ASSERT_EQ(sum->init(nullptr, nullptr), ST_OK);
    EXPECT_EQ(sum->value, nullptr); // the marker's type is not known yet
    std::uint8_t bound = 0;
    ASSERT_EQ(sum->set_params(0, nullptr, nullptr, in, bound), ST_OK);
    EXPECT_EQ(bound, 1);
    ASSERT_NE(sum->value, nullptr);
    EXPECT_EQ(truth(sum), TV_TRUE);
    EXPECT_EQ(text_of(sum->value), "7");
    EXPECT_TRUE(sum->clr_params(0, nullptr, nullptr)); // re-made with the next binding's types
    EXPECT_EQ(sum->value, nullptr);
    EXPECT_EQ(sum->get_nullability(nullptr, nullptr), 0); // neither operand answers "nullable"
    sqlda_free(in);
}

// A projection over a table: column 0 is a, column 1 is b + 1 named "total".
class Pexpr : public Operand {
  protected:
    void SetUp() override {
        Operand::SetUp();
        c.emplace();
        c->add_table("t");
        a = fref({"a", "integer", 10, 0, 1, 0, true});
        b = fref({"b", "integer", 10, 0, 2, 0, false});
        id = fref({"rowid", "rowid", 0, 0, 501, 0, false});
        std::uint8_t bound = 0;
        for (et_fldref_t *f : {a, b, id})
            ASSERT_EQ(f->set_params(0, &c->qe, nullptr, nullptr, bound), ST_OK);
        sum = ar(AR_ADD, b, k_int(1));
        ASSERT_EQ(sum->init(&c->qe, nullptr), ST_OK);
        int e0 = c->add_expr(a), e1 = c->add_expr(sum), e2 = c->add_expr(id);
        auto *list = new (on_heap) sql_pelist(0);
        for (int e : {e0, e1, e2}) {
            auto *item = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
            item->penum = e;
            if (e == e1) {
                item->name = static_cast<char *>(hm_alloc(8));
                std::strcpy(item->name, "total");
            }
            list->add(item);
        }
        qtree_t *scan = new qt_tbl_t(tree_kids_t{}, qt_base_t{}, 0);
        proj = new qt_project_t(tree_kids_t{scan, nullptr, 0}, qt_base_t{nullptr, list, nullptr}, qt_project_attr_t{});
    }

    std::optional<xec_ctx> c; // made once the test's heap is current
    et_fldref_t *a = nullptr, *b = nullptr, *id = nullptr;
    et_arithop_t *sum = nullptr;
    qt_project_t *proj = nullptr;
};

TEST_F(Pexpr, ReferencesFollowTheInputNode) {
    et_pexpr_t *p0 = pex(0), *p1 = pex(1);
    ASSERT_EQ(p0->init(&c->qe, proj), ST_OK);
    ASSERT_EQ(p1->init(&c->qe, proj), ST_OK);
    EXPECT_EQ(p0->ref, a);
    EXPECT_EQ(p0->refval, a->value);
    ASSERT_NE(p0->value, nullptr);
    EXPECT_NE(p0->value, a->value); // a copy

    ASSERT_EQ(set_int(a->value, 7), ST_OK);
    ASSERT_EQ(set_int(b->value, 4), ST_OK);
    ASSERT_EQ(truth(sum), TV_TRUE);
    EXPECT_EQ(truth(p0), TV_TRUE);
    EXPECT_EQ(text_of(p0->value), "7");
    EXPECT_EQ(truth(p1), TV_TRUE);
    EXPECT_EQ(text_of(p1->value), "5");
    a->value->set_null();
    EXPECT_EQ(truth(p0), TV_TRUE);
    EXPECT_TRUE(p0->value->is_null()); // the assignment carries NULL

    EXPECT_EQ(p0->get_nullability(&c->qe, proj), 0);
    EXPECT_EQ(p1->get_nullability(&c->qe, proj), 1);
    EXPECT_EQ(heading(p1, &c->qe, proj), "total");
    EXPECT_EQ(heading(p0, &c->qe, proj), "a");
    EXPECT_EQ(pex(2)->tid_tblnum(&c->qe, proj), 0);
    EXPECT_EQ(p0->tid_tblnum(&c->qe, proj), -1);
    fldinfo_t rec = record();
    EXPECT_EQ(p0->get_describe_info(&c->qe, proj, &rec), ST_OK);
    EXPECT_STREQ(rec.tyname, "integer");
}

TEST_F(Pexpr, ClearDropsTheCopyWhenTheChildLostItsValue) {
    et_pexpr_t *p1 = pex(1);
    ASSERT_EQ(p1->init(&c->qe, proj), ST_OK);
    EXPECT_FALSE(p1->clr_params(0, &c->qe, proj));
    ASSERT_NE(p1->value, nullptr);
    xec_release_value(sum->value); // the child re-creates its values
    EXPECT_TRUE(p1->clr_params(0, &c->qe, proj));
    EXPECT_EQ(p1->value, nullptr);
    ASSERT_EQ(sum->init(&c->qe, nullptr), ST_OK);
    std::uint8_t bound = 0;
    ASSERT_EQ(p1->set_params(0, &c->qe, proj, nullptr, bound), ST_OK);
    EXPECT_EQ(bound, 1);
    EXPECT_EQ(p1->refval, sum->value);
    ASSERT_NE(p1->value, nullptr);
}

// A comparison of references to output columns judges the values below as they stand at each
// execute: the answers over constants, NULLs, the NULL flag and the outer-join mark included.
// A reference whose copy has another type than the value below compares its converted copy.
TEST_F(Pexpr, ComparisonsOfReferencesJudgeTheValuesBelow) {
    constexpr int EQ = 0, NE = 1, LT = 2, GT = 3, LE = 4, GE = 5, NO = INT32_MIN;
    constexpr int F = TV_FALSE, T = TV_TRUE, U = TV_UNKNOWN, O = TV_OJ;
    const struct {
        int op, l, r; // NO: NULL
        bool nullcmp, outer;
        int want;
    } cases[] = {
        {EQ, 7, 7, false, false, T},  {EQ, 7, 8, false, false, F},  {NE, 7, 8, false, false, T},
        {NE, 8, 8, false, false, F},  {LT, 7, 8, false, false, T},  {LT, 8, 8, false, false, F},
        {GT, 9, 8, false, false, T},  {GT, 7, 8, false, false, F},  {LE, 8, 8, false, false, T},
        {LE, 9, 8, false, false, F},  {GE, 8, 8, false, false, T},  {GE, -7, 8, false, false, F},
        {EQ, NO, 7, false, false, U}, {LT, 7, NO, false, false, U}, {EQ, NO, NO, false, false, U},
        {EQ, NO, NO, true, false, T}, {NE, 7, NO, true, false, T},  {EQ, 7, NO, true, false, F},
        {EQ, 7, 8, false, true, O},   {EQ, NO, 8, false, true, O},  {EQ, 7, 7, false, true, T},
    };
    auto set = [this](data_t *v, int n) {
        if (n == NO)
            v->set_null();
        else
            ASSERT_EQ(set_int(v, n), ST_OK);
    };
    for (bool converted : {false, true})
        for (const auto &c0 : cases) {
            et_pexpr_t *l = pex(0), *r = pex(1);
            et_relop_t *pred = rel(c0.op, l, r, c0.nullcmp, c0.outer);
            ASSERT_EQ(pred->init(&c->qe, proj), ST_OK);
            ASSERT_NE(l->value, nullptr);
            if (converted) { // a copy of another type: the referenced value is converted into it
                xec_release_value(l->value);
                l->value = v_small(0);
            }
            // Other values first, so that an answer of the earlier values would show.
            set(a->value, 100);
            set(b->value, -100);
            ASSERT_EQ(truth(sum), TV_TRUE);
            ASSERT_EQ(truth(pred, &c->qe), c0.outer                                    ? O
                                           : c0.op == NE || c0.op == GT || c0.op == GE ? T
                                                                                       : F)
                << "op " << c0.op << ", " << c0.l << " against " << c0.r << (converted ? ", converted" : "");
            set(a->value, c0.l);
            set(b->value, c0.r == NO ? NO : c0.r - 1); // the second column is b + 1
            int t = 0;
            ASSERT_EQ(sum->execute(nullptr, t), ST_OK);
            EXPECT_EQ(truth(pred, &c->qe), c0.want)
                << "op " << c0.op << ", " << c0.l << " against " << c0.r << (converted ? ", converted" : "");
        }
}

// Arithmetic over references to output columns computes with the values below as they stand
// at each execute, NULL included, also when a reference's copy has another type.
TEST_F(Pexpr, ArithmeticOverReferencesTakesTheValuesBelow) {
    constexpr int NO = INT32_MIN;
    const struct {
        int a, b;
        const char *twice_plus_one, *product; // a * 2 + 1, a * (b + 1)
    } cases[] = {
        {3, 4, "7", "15"}, {-4, 0, "-7", "-4"}, {NO, 4, "NULL", "NULL"}, {5, NO, "11", "NULL"}, {0, -1, "1", "0"},
    };
    for (bool converted : {false, true}) {
        et_pexpr_t *l = pex(0);
        et_arithop_t *twice = ar(AR_ADD, ar(AR_MUL, l, k_int(2)), k_int(1));
        et_arithop_t *product = ar(AR_MUL, pex(0), pex(1));
        ASSERT_EQ(twice->init(&c->qe, proj), ST_OK);
        ASSERT_EQ(product->init(&c->qe, proj), ST_OK);
        if (converted) { // a copy of another type: the referenced value is converted into it
            xec_release_value(l->value);
            l->value = v_small(0);
        }
        for (const auto &c0 : cases) {
            if (c0.a == NO)
                a->value->set_null();
            else
                ASSERT_EQ(set_int(a->value, c0.a), ST_OK);
            if (c0.b == NO)
                b->value->set_null();
            else
                ASSERT_EQ(set_int(b->value, c0.b), ST_OK);
            int t = 0;
            ASSERT_EQ(sum->execute(nullptr, t), ST_OK);
            EXPECT_EQ(truth(twice, &c->qe), c0.a == NO ? TV_UNKNOWN : TV_TRUE);
            EXPECT_EQ(text_of(twice->value), c0.twice_plus_one) << c0.a << (converted ? ", converted" : "");
            EXPECT_EQ(truth(product, &c->qe), c0.a == NO || c0.b == NO ? TV_UNKNOWN : TV_TRUE);
            EXPECT_EQ(text_of(product->value), c0.product) << c0.a << " * (" << c0.b << " + 1)";
        }
    }
}

// LIKE and NOT LIKE of a referenced text column judge the value below at each execute: NULL on
// either side is unknown, and an outer-join predicate answers its mark for what is not true.
TEST_F(Pexpr, LikeOfAReferenceJudgesTheValueBelow) {
    constexpr int LIKE = 8, NOTLIKE = 9;
    constexpr int F = TV_FALSE, T = TV_TRUE, U = TV_UNKNOWN, O = TV_OJ;
    et_fldref_t *name = fref({"name", "varchar", 20, 0, 3, 0, false});
    std::uint8_t bound = 0;
    ASSERT_EQ(name->set_params(0, &c->qe, nullptr, nullptr, bound), ST_OK);
    auto *list = new (on_heap) sql_pelist(0);
    auto *item = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
    item->penum = c->add_expr(name);
    list->add(item);
    qtree_t *scan = new qt_tbl_t(tree_kids_t{}, qt_base_t{}, 0);
    auto *names = new qt_project_t(tree_kids_t{scan, nullptr, 0}, qt_base_t{nullptr, list, nullptr},
                                   qt_project_attr_t{});
    const struct {
        int op;
        const char *text, *pattern; // null: NULL
        bool outer;
        int want;
    } cases[] = {
        {LIKE, "P-777", "%77%", false, T},    {LIKE, "P-707", "%77%", false, F},    {LIKE, "c1x", "c1%", false, T},
        {LIKE, "xc1", "c1%", false, F},       {LIKE, "L23", "L2_", false, T},       {LIKE, "L234", "L2_", false, F},
        {NOTLIKE, "P-707", "%77%", false, T}, {NOTLIKE, "P-777", "%77%", false, F}, {LIKE, nullptr, "%", false, U},
        {NOTLIKE, nullptr, "%", false, U},    {LIKE, "abc", nullptr, false, U},     {LIKE, "abc", "b%", true, O},
        {LIKE, "abc", "a%", true, T},         {NOTLIKE, nullptr, "a%", true, O},
    };
    for (const auto &c0 : cases) {
        et_relop_t *pred = rel(c0.op, pex(0), c0.pattern ? k_text(c0.pattern) : k_null(DT_VARCHAR), false, c0.outer);
        ASSERT_EQ(pred->init(&c->qe, names), ST_OK);
        for (const char *text : {"zzz", c0.text}) { // another text first, so that a stale answer would show
            if (text) {
                ASSERT_EQ(name->value->host_to_data(text, HOST_TEXT, static_cast<int>(std::strlen(text))), ST_OK);
            } else {
                name->value->set_null();
            }
            if (text == c0.text) {
                EXPECT_EQ(truth(pred, &c->qe), c0.want)
                    << (c0.text ? c0.text : "NULL") << " against " << (c0.pattern ? c0.pattern : "NULL");
            }
        }
    }
}

TEST_F(Pexpr, FunctionOverAColumn) {
    et_sfn_todate_t *f = fn("decode", {pex(0), k_int(7), k_text("seven"), k_text("other")});
    ASSERT_EQ(f->init(&c->qe, proj), ST_OK);
    ASSERT_NE(f->value, nullptr);
    ASSERT_EQ(set_int(a->value, 7), ST_OK);
    int t = 0;
    ASSERT_EQ(f->execute(&c->qe, t), ST_OK);
    EXPECT_EQ(text_of(f->value), "seven");
    ASSERT_EQ(set_int(a->value, 8), ST_OK);
    ASSERT_EQ(f->execute(&c->qe, t), ST_OK);
    EXPECT_EQ(text_of(f->value), "other");
}

} // namespace

// The null tests of the subquery rewrites compare a reference with a NULL constant that has no
// value object, under the NULL flag: a NULL meets it as equal, any other value orders above it,
// and the outer-join mark turns what does not hold into TV_OJ; the values below are judged as
// they stand at each execute, a converted copy's too.
TEST_F(Pexpr, NullTestsOfReferencesAgainstTheNullWithoutValue) {
    constexpr int EQ = 0, NE = 1, LT = 2, GT = 3, LE = 4, GE = 5;
    constexpr int F = TV_FALSE, T = TV_TRUE;
    const struct {
        int op, if_null, if_seven;
    } cases[] = {{EQ, T, F}, {NE, F, T}, {LT, F, F}, {GT, F, T}, {LE, T, F}, {GE, T, T}};
    for (bool outer : {false, true})
        for (bool converted : {false, true})
            for (const auto &c0 : cases) {
                et_const_rec_t rec;
                rec.null = 1;
                et_pexpr_t *l = pex(0);
                et_relop_t *pred = rel(c0.op, l, new et_const_t(tree_kids_t{}, et_value_t{}, rec), true, outer);
                ASSERT_EQ(pred->init(&c->qe, proj), ST_OK);
                ASSERT_NE(l->value, nullptr);
                if (converted) {
                    xec_release_value(l->value);
                    l->value = v_small(0);
                }
                auto want = [&](int t) { return outer && t != T ? TV_OJ : t; };
                const std::string at = "op " + std::to_string(c0.op) + (outer ? ", outer" : "") +
                                       (converted ? ", converted" : "");
                for (int round = 0; round < 2; ++round) { // judged at the first row, read again after
                    ASSERT_EQ(set_int(a->value, 7), ST_OK);
                    EXPECT_EQ(truth(pred, &c->qe), want(c0.if_seven)) << at;
                    a->value->set_null();
                    EXPECT_EQ(truth(pred, &c->qe), want(c0.if_null)) << at;
                }
            }
}
