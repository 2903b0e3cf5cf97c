// Test support: heaps, statement contexts, node builders and output capture.
#include "engine/runtime/elog.h"
#include "tree_build.h"

#include <cstdlib>
#include <cstring>
#include <ostream>

void heap_test::SetUp() {
    // Save the split setting before switching it on, so that TearDown puts back what was there
    // instead of assuming it was off.
    split_ = hm_split();
    hm_set_split(true);
    heap_ = new hm_hdl_t(1);
    prev_ = hm_set_hdl(heap_);
    // Baseline of the live probe count as it stood before the test, for comparisons made later in
    // the same test.
    live_ = probe_int_t::live;
}

void heap_test::TearDown() {
    // Make the previous heap current again before deleting this one, or the current handle would
    // point at a deleted heap.
    hm_set_hdl(prev_);
    delete heap_;
    hm_set_split(split_);
}

hm_stat_t heap_test::stat() const {
    hm_stat_t s{};
    hm_hdl_t_stat(heap_, &s);
    return s;
}

stmt_ctx::stmt_ctx() {
    // Both lists come from the current heap, so build a context after heap_test::SetUp has run. As
    // a plain fixture member it would be constructed before SetUp.
    qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    dls_init(qe.tables);
    qe.pelist = new (on_heap) sql_pexprlist(0);
}

tblinfo_t *stmt_ctx::add_table(const char *owner, const char *name, const char *alias) {
    auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
    tblinfo_init(t);
    std::strcpy(t->owner, owner);
    std::strcpy(t->tblname, name);
    std::strcpy(t->alias, alias);
    // Count before appending: the first table gets number 0, the second 1, so a table's number is
    // its position in the list.
    t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
    t->link.owner = t;
    dls_append(qe.tables, &t->link);
    return t;
}

int stmt_ctx::add_expr(etree_t *x, bool shared) {
    auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    e->expr = x;
    e->shared = shared ? 1 : 0;
    qe.pelist->add(e);
    // The entry just added is the last one, so with one entry in the list the answer is 0.
    return qe.pelist->count() - 1;
}

sql_pelist *stmt_ctx::elems(std::initializer_list<int> penums, const char *name) {
    auto *list = new (on_heap) sql_pelist(0);
    for (int n : penums) {
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = n;
        if (name) {
            // Each element gets its own copy of the name, terminating zero included, so no two
            // elements point at the same string.
            e->name = static_cast<char *>(hm_alloc(std::strlen(name) + 1));
            std::strcpy(e->name, name);
        }
        list->add(e);
    }
    return list;
}

namespace {
// The id is taken when the parent is made, after its children exist. With a fresh context, a
// comparison of two constants gives the constants 1 and 2 and the comparison 3.
tree_kids_t kids(stmt_ctx &c, sql_tree_t *l = nullptr, sql_tree_t *r = nullptr) {
    return tree_kids_t{l, r, c.next_id()};
}
} // namespace

qt_tbl_t *tbl(stmt_ctx &c, int tblno) { return new qt_tbl_t(kids(c), qt_base_t{}, tblno); }

qt_restrict_t *restrict_(stmt_ctx &c, qtree_t *child, int predno) {
    return new qt_restrict_t(kids(c, child), qt_base_t{}, predno);
}

qt_project_t *project(stmt_ctx &c, qtree_t *child, sql_pelist *list, const qt_project_attr_t &attr) {
    return new qt_project_t(kids(c, child), qt_base_t{nullptr, list, nullptr}, attr);
}

qt_join_t *join(stmt_ctx &c, qtree_t *l, qtree_t *r, const qt_join_rec_t &rec) {
    return new qt_join_t(kids(c, l, r), qt_base_t{}, rec);
}

et_fldref_t *col(stmt_ctx &c, int tblno, const char *name, int colid) {
    auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    fldinfo_init(f);
    std::strcpy(f->colname, name);
    std::strcpy(f->tyname, "integer");
    f->tblno = tblno;
    f->colid = rssid_t(colid);
    auto *flds = new (on_heap) sql_fldlist(f, 0);
    return new et_fldref_t(kids(c), et_value_t{}, flds);
}

et_const_t *cnst(stmt_ctx &c, int v) {
    // Wide enough for any 32-bit int: -2147483648 takes 11 characters and the terminating zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    auto *t = static_cast<char *>(hm_alloc(std::strlen(text) + 1));
    std::strcpy(t, text);
    return new et_const_t(kids(c), et_value_t{probe_int_t::make(v), 0}, et_const_rec_t{t, 0});
}

et_const_t *null_cnst(stmt_ctx &c) {
    // A null constant still carries a probe value, made by make_null, but it has no text and its
    // record ends in 1 where cnst puts 0.
    return new et_const_t(kids(c), et_value_t{probe_int_t::make_null(), 0}, et_const_rec_t{nullptr, 1});
}

et_param_t *param(stmt_ctx &c, int pno, int ino) {
    // The casts are required, because brace initialisation refuses to narrow an int to 16 bits.
    return new et_param_t(kids(c), et_value_t{},
                          et_param_rec_t{static_cast<std::int16_t>(pno), static_cast<std::int16_t>(ino)});
}

et_pexpr_t *pexpr(stmt_ctx &c, int penum) {
    return new et_pexpr_t(kids(c), et_value_t{}, et_pexpr_rec_t{penum, nullptr, nullptr});
}

et_relop_t *relop(stmt_ctx &c, int op, etree_t *l, etree_t *r, int quant) {
    et_relop_rec_t rec;
    rec.op = op;
    rec.quant = quant;
    return new et_relop_t(kids(c, l, r), et_value_t{}, rec);
}

sql_et_logop_t *logop(stmt_ctx &c, int op, etree_t *l, etree_t *r) {
    return new sql_et_logop_t(kids(c, l, r), et_value_t{}, op);
}

et_arithop_t *arith(stmt_ctx &c, int op, etree_t *l, etree_t *r) {
    return new et_arithop_t(kids(c, l, r), et_value_t{}, op);
}

et_fnop_t *fnop(stmt_ctx &c, int fn, etree_t *arg, int distinct) {
    et_fnop_attr_t a;
    a.fn = fn;
    a.distinct = static_cast<std::uint8_t>(distinct);
    return new et_fnop_t(kids(c, arg), et_value_t{}, a);
}

// rdbuf installs the new buffer and returns the old one. buf_ is declared before old_, so it is
// already constructed when this initialiser uses it.
capture_out::capture_out() : old_(elog_trace().rdbuf(buf_.rdbuf())) {}
// The destructor body runs before buf_ is destroyed, so the log does not keep a pointer to a dead
// buffer.
capture_out::~capture_out() { elog_trace().rdbuf(old_); }

trace_switch::trace_switch(const char *letters) { setenv("VOZEVEZIZ", letters, 1); }
trace_switch::~trace_switch() { unsetenv("VOZEVEZIZ"); }
