// Test support for the parse-time operations: parser environments, tables and query blocks.
#include "engine/runtime/elog.h"
#include "psr_fixture.h"

#include <cctype>
#include <cstring>

// Builds the tables, expressions and query blocks of a statement by direct calls to the parser's
// operations, and prints them back as text for comparison. SetUp opens a parser environment, and
// the builders work on the one psr_cur_env points to, so they are usable only until TearDown gives
// it up. Tables come first, because table answers the number that col and query take. The plan and
// expr prints read the environment's lists through ctx. The environment records its error codes in
// ca_, where last_error finds them.
void psr_test::SetUp() {
    heap_test::SetUp();
    sqlca_init(&ca_);
    status_t st;
    psr_senv(st, saved_, &ca_);
    ASSERT_EQ(st, ST_OK);
    psr_reset_env();
    psr_set_user("u");
    psr_cur_env->blkkind = PSR_SELECT;
}

void psr_test::TearDown() {
    psr_uenv(saved_);
    heap_test::TearDown();
}

void psr_test::set_kind(int kind) { psr_cur_env->blkkind = kind; }

void psr_test::set_view(bool refs, bool text) {
    psr_cur_env->view = refs ? 1 : 0;
    psr_cur_env->chkmode = text ? 1 : 0;
}

void psr_test::set_level(int b, int clause, sql_pelist *grp) {
    psr_blkent_t &e = psr_cur_env->blks[b];
    // The entry carries its own index as its block number. The current level stays where it was;
    // set_block moves it.
    e.blkno = b;
    e.clause = clause;
    e.grplist = grp;
}

void psr_test::set_block(int b) {
    psr_cur_env->level = b;
    psr_cur_env->blks[b].blkno = b;
}

int psr_test::last_error() { return ca_.sqlcode; }

int psr_test::table_count() { return dls_count(psr_cur_env->tables); }

sql_pexprlist *psr_test::exprs() { return psr_cur_env->exprs; }

int psr_test::table(const char *name, int level, int blkno, const char *owner) {
    tblinfo_t rec;
    tblinfo_t *t = &rec;
    tblinfo_init(t);
    std::strcpy(t->owner, owner);
    std::strcpy(t->tblname, name);
    std::strcpy(t->alias, name);
    t->level = static_cast<std::int16_t>(level);
    t->blkno = static_cast<std::int16_t>(blkno);
    status_t st;
    psr_addtbl(st, t, 0, 1);
    EXPECT_EQ(st, ST_OK);
    // The new table is last in the list, so its number is the count less one: 0 for the first
    // table, 1 for the second. EXPECT_EQ does not end the test, so a number comes back after a
    // failed add too.
    return table_count() - 1;
}

et_fldref_t *psr_test::col(int tblno, const char *name, int colid, bool notnull) {
    fldinfo_t f;
    fldinfo_init(&f);
    std::strcpy(f.colname, name);
    std::strcpy(f.tyname, "integer");
    tblinfo_t *t = psr_tbl(tblno);
    // With no table under this number, owner and table name stay as fldinfo_init set them.
    if (t) {
        std::strcpy(f.owner, t->owner);
        std::strcpy(f.tblname, t->tblname);
    }
    f.tblno = tblno;
    f.colid = rssid_t(colid);
    f.notnull = notnull ? 1 : 0;
    status_t st;
    et_fldref_t *x = nullptr;
    psr_get_fref(st, &f, 0, 0, 0, 1, x);
    return x;
}

et_const_t *psr_test::num(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", v);
    status_t st;
    etree_t *c = nullptr;
    psr_get_const(st, text, 6, c);
    return static_cast<et_const_t *>(c);
}

et_relop_t *psr_test::cmp(etree_t *l, int op, etree_t *r) {
    status_t st;
    etree_t *x = nullptr;
    psr_get_relop(st, l, op, r, 0, 0, 0, x);
    return static_cast<et_relop_t *>(x);
}

etree_t *psr_test::logic(etree_t *l, int op, etree_t *r) {
    status_t st;
    etree_t *x = nullptr;
    psr_get_logop(st, l, op, r, x);
    return x;
}

et_fnop_t *psr_test::aggr(int fn, etree_t *arg) {
    status_t st;
    etree_t *x = nullptr;
    psr_get_fnop(st, fn, 0, arg, 0, x);
    return static_cast<et_fnop_t *>(x);
}

qt_project_t *psr_test::query(const spec_t &s) {
    sql_pelist *sel = nullptr;
    // The first item makes the list and later ones are appended, so an empty select leaves sel
    // null. The GROUP BY list below is built the same way.
    for (etree_t *x : s.select)
        sel = sel ? psr_append_pitem(sel, x, nullptr) : psr_get_plist(x, nullptr);
    auto *from = new (on_heap) psr_fromlist_t(0);
    for (int t : s.from) {
        auto *item = static_cast<psr_fromitem_t *>(hm_alloc(sizeof(psr_fromitem_t)));
        item->tblno = static_cast<std::int16_t>(t);
        from->add(item);
    }
    sql_pelist *grp = nullptr;
    for (etree_t *x : s.group_by)
        grp = grp ? psr_append_pitem(grp, x, nullptr) : psr_get_plist(x, nullptr);
    qt_restrict_t *wh = s.where ? psr_get_rnode(nullptr, s.where) : nullptr;
    qt_restrict_t *hv = s.having ? psr_get_rnode(nullptr, s.having) : nullptr;
    qt_project_t *p = psr_get_pnode(nullptr, s.distinct, sel, -1, 0, grp, 0, 0, 0);
    psr_blk *b = psr_new_blk();
    // The block takes the projection here, so p has to exist first; p->blk below adds the link
    // back. Both hold the same select and GROUP BY lists, not copies.
    b->set_qspec(s.distinct, sel, from, nullptr, 0, wh, grp, hv, nullptr, p);
    // Only the top node of each item is tested; a type 3 node deeper in an expression does not set
    // has_aggr.
    for (etree_t *x : s.select)
        if (x && x->psr_nodetype() == 3)
            b->has_aggr = 1;
    p->blk = b;
    return p;
}

sql_selist *psr_test::keys(std::initializer_list<std::initializer_list<int>> ks) {
    auto *list = new (on_heap) sql_selist(0);
    for (auto k : ks) {
        auto *e = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        // A key needs at least two values, since both are read without a check. {1, 2, 1} gives
        // bynum 1, num 2, desc 1; {0, 3} leaves desc 0.
        auto it = k.begin();
        e->bynum = static_cast<std::uint8_t>(*it++);
        e->num = *it++;
        e->desc = it != k.end() ? static_cast<std::uint8_t>(*it) : 0;
        list->add(e);
    }
    return list;
}

qexpinfo_t *psr_test::ctx() {
    // The list pointers are read again on each call, because a table or expression added since the
    // last print may have changed them.
    qe_.tables = psr_cur_env->tables;
    qe_.pelist = psr_cur_env->exprs;
    return &qe_;
}

std::string psr_test::plan(qtree_t *root) {
    capture_out out;
    if (root)
        root->print(0, ctx());
    else
        elog_trace() << "(null)";
    return out.text();
}

std::string psr_test::expr(int n) { return expr(psr_expr(n)); }

std::string psr_test::expr(etree_t *x) {
    capture_out out;
    if (x)
        x->print(0, ctx());
    else
        elog_trace() << "(null)";
    return out.text();
}

::testing::AssertionResult in_order(const std::string &text, std::initializer_list<const char *> pieces) {
    std::size_t at = 0;
    for (const char *p : pieces) {
        std::size_t f = text.find(p, at);
        if (f == std::string::npos)
            return ::testing::AssertionFailure() << "\"" << p << "\" missing after offset " << at << " in:\n" << text;
        // The search goes on behind the match, so pieces cannot overlap. In "a b a" the pieces
        // "a", "a" match at 0 and 4, while "b", "a", "b" fails on the last.
        at = f + std::strlen(p);
    }
    return ::testing::AssertionSuccess();
}

std::string ids_out(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            std::size_t j = i + 1;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j])))
                ++j;
            // At least one digit and a closing bracket are required: "x[12] y[a]" becomes "x[]
            // y[a]". Setting i to the bracket lets the loop's increment step past it.
            if (j > i + 1 && j < text.size() && text[j] == ']') {
                out += "[]";
                i = j;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
