// Test support of the executor: heaps, values and expression nodes built by hand.
#include "xec_build.h"

#include "engine/runtime/datetime.h"

#include <cstring>

// The split flag and the current heap are saved before they are replaced, and the flag is set
// before the heap is constructed. xec_senv comes last, once the SQLCA it is given has been
// initialized. A fixture that builds nodes in its own SetUp must call this one first, or they land
// on the previous heap.
void xec_test::SetUp() {
    split_ = hm_split();
    hm_set_split(true);
    heap_ = new hm_hdl_t(1);
    prev_heap_ = hm_set_hdl(heap_);
    sqlca_init(&ca_);
    ASSERT_EQ(xec_senv(&prev_env_, &ca_), ST_OK);
}

// Undoes SetUp in reverse order: the previous heap becomes current before the test's heap is
// deleted, so the current heap is not one already destroyed.
void xec_test::TearDown() {
    xec_uenv(prev_env_);
    hm_set_hdl(prev_heap_);
    delete heap_;
    hm_set_split(split_);
}

// ---------------------------------------------------------------------------------------------
// Values

namespace {

// Uses EXPECT because a gtest ASSERT compiles only in functions that return void; the failure is
// recorded and the pointer is returned as it is.
data_t *made(data_t *v) {
    EXPECT_NE(v, nullptr);
    return v;
}

// The id counter is static and runs on from test to test, so a test must not rely on a particular
// node id.
tree_kids_t kids(sql_tree_t *l = nullptr, sql_tree_t *r = nullptr) {
    static std::int16_t ids = 1;
    return tree_kids_t{l, r, ids++};
}

} // namespace

data_t *v_int(int n) {
    data_t *v = made(data_get_obj(DT_INTEGER, 0, 0));
    std::int32_t x = n;
    EXPECT_EQ(v->host_to_data(&x, HOST_INTEGER, sizeof x), ST_OK);
    return v;
}

data_t *v_small(int n) {
    data_t *v = made(data_get_obj(DT_SMALLINT, 0, 0));
    std::int32_t x = n;
    EXPECT_EQ(v->host_to_data(&x, HOST_INTEGER, sizeof x), ST_OK);
    return v;
}

// The length sits above the low byte of the size argument: 10 becomes 2560.
data_t *v_null(dtype_id type, int length) {
    data_t *v = made(data_get_obj(type, length * 256, 0));
    v->set_null();
    return v;
}

// The length handed over includes the terminating zero, so "abc" is passed as 4 bytes.
data_t *v_text(const char *text, dtype_id type, int capacity) {
    data_t *v = made(data_get_obj(type, capacity * 256, 0));
    EXPECT_EQ(v->host_to_data(text, HOST_TEXT, static_cast<int>(std::strlen(text)) + 1), ST_OK);
    return v;
}

// Precision and scale share one integer: 10 and 2 give 10 * 256 + 2 = 2562. The scale must stay
// below 256 or it would spill into the precision.
data_t *v_num(const char *text, int precision, int scale) {
    data_t *v = made(data_get_obj(DT_NUMERIC, precision * 256 + scale, 0));
    EXPECT_EQ(v->host_to_data(text, HOST_TEXT, static_cast<int>(std::strlen(text)) + 1), ST_OK);
    return v;
}

data_t *v_date(int year, int month, int day) {
    data_t *v = made(data_get_obj(DT_DATE, 0, 0));
    date_rec_t d{};
    d.year = static_cast<std::int16_t>(year);
    d.month = static_cast<std::uint8_t>(month);
    d.day = static_cast<std::uint8_t>(day);
    EXPECT_EQ(v->host_to_data(&d, HOST_DATE, sizeof d), ST_OK);
    return v;
}

// ---------------------------------------------------------------------------------------------
// Nodes

et_const_t *k(data_t *value) {
    // The null flag is read once, when the node is built; setting the value to null afterwards
    // does not change it.
    return new et_const_t(kids(), et_value_t{value, 0}, et_const_rec_t{nullptr, value->is_null()});
}

// Links the nodes in argument order and returns the head, or null for an empty list. A node can be
// in one chain only, since its next pointer is overwritten.
etree_t *chain(std::initializer_list<etree_t *> nodes) {
    etree_t *first = nullptr, *last = nullptr;
    for (etree_t *n : nodes) {
        if (last)
            last->next = n;
        else
            first = n;
        last = n;
    }
    return first;
}

et_relop_t *rel(int op, etree_t *l, etree_t *r, bool nullcmp, bool outer) {
    et_relop_rec_t rec;
    rec.op = op;
    rec.marks[RM_NULLCMP] = nullcmp;
    rec.marks[RM_OJPRED] = outer;
    return new et_relop_t(kids(l, r), et_value_t{}, rec);
}

sql_et_logop_t *and_(etree_t *l, etree_t *r) { return new sql_et_logop_t(kids(l, r), et_value_t{}, 0); }
sql_et_logop_t *or_(etree_t *l, etree_t *r) { return new sql_et_logop_t(kids(l, r), et_value_t{}, 1); }

et_arithop_t *ar(int op, etree_t *l, etree_t *r) { return new et_arithop_t(kids(l, r), et_value_t{}, op); }

et_param_t *par(int pno) {
    return new et_param_t(kids(), et_value_t{}, et_param_rec_t{static_cast<std::int16_t>(pno), 0});
}

et_pexpr_t *pex(int penum) { return new et_pexpr_t(kids(), et_value_t{}, et_pexpr_rec_t{penum, nullptr, nullptr}); }

// The head of the argument chain becomes the left child; the other arguments are reached through
// its next links.
et_sfn_todate_t *fn_list(const char *name, etree_t *first) {
    const sfn_entry_t *e = sfn_lookup(name);
    EXPECT_NE(e, nullptr) << name;
    return new et_sfn_todate_t(kids(first), et_value_t{}, e);
}

et_sfn_todate_t *fn(const char *name, std::initializer_list<etree_t *> args) { return fn_list(name, chain(args)); }

// The record comes from hm_alloc, which runs no constructor, so fldinfo_init must precede the
// assignments. The name and type must fit their arrays, as strcpy checks no length.
et_fldref_t *fref(const col_def_t &s) {
    auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    fldinfo_init(f);
    std::strcpy(f->colname, s.name);
    std::strcpy(f->tyname, s.type);
    f->width = s.width;
    f->scale = s.scale;
    f->colid = rssid_t(s.colid);
    f->tblno = s.tblno;
    f->notnull = s.notnull;
    return new et_fldref_t(kids(), et_value_t{}, new (on_heap) sql_fldlist(f, 0));
}

// ---------------------------------------------------------------------------------------------
// Context and evaluation

xec_ctx::xec_ctx() {
    // Both lists come from the current heap, so a context must be built after SetUp and not used
    // after TearDown.
    qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    dls_init(qe.tables);
    qe.pelist = new (on_heap) sql_pexprlist(0);
}

tblinfo_t *xec_ctx::add_table(const char *name) {
    auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
    tblinfo_init(t);
    std::strcpy(t->tblname, name);
    // The number is the count before the append, so tables are numbered 0, 1, 2 in the order they
    // are added.
    t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
    t->link.owner = t;
    dls_append(qe.tables, &t->link);
    return t;
}

int xec_ctx::add_expr(etree_t *x) {
    auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    e->expr = x;
    qe.pelist->add(e);
    return qe.pelist->count() - 1;
}

// Starts from -1, so an execute that succeeds without writing a truth value can be told from one
// that wrote 0 or 1.
int truth(etree_t *e, qexpinfo_t *ctx) {
    int t = -1;
    status_t st = e->execute(ctx, t);
    return st == ST_OK ? t : static_cast<int>(st);
}

// A null pointer, a null value and a text that reads NULL all give the same string.
std::string text_of(const data_t *v) {
    if (!v || v->is_null())
        return "NULL";
    char buf[SFN_BUF] = {};
    data_to_text(*v, buf, sizeof buf);
    return buf;
}
