// Test support of the optimizer: the sample document, statistics and hand-built plans.
#include "opt_build.h"

#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr.h"
#include "engine/runtime/values/factory.h"

#include <cstdlib>
#include <cstring>
#include <regex>

// Everything set here is process-wide state that outlives the test object, so whatever is saved or
// switched on needs its counterpart in TearDown. The new heap has to be current before the first
// hm_alloc below.
void opt_test::SetUp() {
    dict_fixture::SetUp();
    split_ = hm_split();
    hm_set_split(true);
    heap_ = new hm_hdl_t(1);
    prev_ = hm_set_hdl(heap_);
    status_t st;
    stat_init(st);
    cost_reset_params();
    opt_skip_phases(0);
    opt_fail_allocs_after(-1);
    sqlca_init(&ca);
    qe.tables = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    dls_init(qe.tables);
    qe.pelist = new (on_heap) sql_pexprlist(0);
    qe.root = nullptr;
    // Builder nodes count up from 1 in ids while this counter starts at 1000, so the two ranges
    // stay apart as long as a test builds fewer than 1000 nodes.
    qe.nodecnt = 1000;
}

// Table entries are freed first, while the test heap is still current. The previous handle is put
// back before the heap is deleted, so the current handle never points at a deleted heap.
void opt_test::TearDown() {
    // The handles the cost model kept in the table entries are the entries' own.
    dls_iter_t it(qe.tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next()))
        tblinfo_free(t);
    // Repeated from SetUp so that a test which stopped halfway leaves no failing allocations or
    // skipped phases to the next one.
    opt_fail_allocs_after(-1);
    opt_skip_phases(0);
    cost_reset_params();
    stat_shutdown();
    hm_set_hdl(prev_);
    delete heap_;
    hm_set_split(split_);
    unsetenv("VOZEVEZIZ");
    ssm_internal_depth = 0;
    dict_fixture::TearDown();
}

// A failed lookup only records a test failure. The entry is appended all the same, so the numbers
// of later tables do not shift.
tblinfo_t *opt_test::table(const char *name) {
    auto *t = static_cast<tblinfo_t *>(hm_alloc(sizeof(tblinfo_t)));
    tblinfo_init(t);
    std::strcpy(t->owner, "davavo");
    std::strcpy(t->tblname, name);
    std::strcpy(t->alias, name);
    status_t st;
    ddm_get_tblid(st, "davavo", t, 0);
    EXPECT_EQ(st, ST_OK) << name;
    // The count is taken before the append, so the first table gets 0 and the second 1. The order
    // of table() calls therefore fixes the tblno that scan, col and index expect.
    t->tblno = static_cast<std::int16_t>(dls_count(qe.tables));
    t->link.owner = t;
    dls_append(qe.tables, &t->link);
    return t;
}

void opt_test::stats(int tblid, int card, int npages, int recsz, int pagesz) {
    runner->add("systblstat", {std::to_string(tblid), std::to_string(card), std::to_string(npages),
                               std::to_string(recsz), std::to_string(pagesz)});
}

// The element number is the position in qe.pelist, counted from 0, and stays valid because the
// builders only append.
int opt_test::add_expr(etree_t *x) {
    auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    e->expr = x;
    qe.pelist->add(e);
    return qe.pelist->count() - 1;
}

sql_pelist *opt_test::elems(std::initializer_list<int> penums) {
    auto *list = new (on_heap) sql_pelist(0);
    for (int n : penums) {
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = n;
        list->add(e);
    }
    return list;
}

namespace {
// The counter is taken by reference and the old value is used. Children are built before their
// parent's kids call runs, so a child has a lower id than its parent.
tree_kids_t kids(std::int16_t &ids, sql_tree_t *l = nullptr, sql_tree_t *r = nullptr) {
    return tree_kids_t{l, r, ids++};
}
} // namespace

qt_tbl_t *opt_test::scan(int tblno) { return new qt_tbl_t(kids(ids), qt_base_t{}, tblno); }

qt_project_t *opt_test::proj(qtree_t *child, std::initializer_list<int> penums, const qt_project_attr_t &attr) {
    return new qt_project_t(kids(ids, child), qt_base_t{nullptr, elems(penums), nullptr}, attr);
}

qt_restrict_t *opt_test::restrict_(qtree_t *child, int predno) {
    return new qt_restrict_t(kids(ids, child), qt_base_t{}, predno);
}

qt_join_t *opt_test::join(qtree_t *l, qtree_t *r, int jtype, int method, int lkey, int rkey) {
    qt_join_rec_t rec;
    rec.jtype = jtype;
    rec.lkey_penum = lkey;
    rec.rkey_penum = rkey;
    auto *j = new qt_join_t(kids(ids, l, r), qt_base_t{}, rec);
    j->method = method;
    return j;
}

// The keys are given as numbers (bynum 1), while penums names the elements the sort node puts out.
qt_sort_t *opt_test::sort(qtree_t *child, std::initializer_list<int> positions, std::initializer_list<int> penums) {
    qt_sort_attr_t a;
    a.ttblno = -1;
    a.sortlist = new (on_heap) sql_selist(0);
    for (int p : positions) {
        auto *k = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        k->bynum = 1;
        k->num = p;
        a.sortlist->add(k);
    }
    return new qt_sort_t(kids(ids, child), qt_base_t{nullptr, elems(penums), nullptr}, a);
}

qt_union_t *opt_test::union_(qtree_t *l, qtree_t *r) { return new qt_union_t(kids(ids, l, r), qt_base_t{}, 0, 1); }

// Each column gets a fresh element, even when it was listed before. When two calls are arguments
// of one join, C++ leaves open which runs first, so take element numbers from the pelist rather
// than assume them.
qt_project_t *opt_test::proj_scan(int tblno, std::initializer_list<const char *> columns) {
    auto *list = new (on_heap) sql_pelist(0);
    for (const char *c : columns) {
        auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        e->penum = add_expr(col(tblno, c));
        list->add(e);
    }
    return new qt_project_t(kids(ids, scan(tblno)), qt_base_t{nullptr, list, nullptr}, qt_project_attr_t{});
}

et_fldref_t *opt_test::col(int tblno, const char *name) {
    tblinfo_t *t = qe.table(tblno);
    auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    fldinfo_init(f);
    std::strcpy(f->colname, name);
    // Stays in force for rowid, since only a dictionary match below overwrites the type.
    std::strcpy(f->tyname, "integer");
    f->tblno = tblno;
    ddm_col_t **cols;
    int n = 0;
    status_t st;
    ddm_get_flds(st, "davavo", t ? t->tblname : "", nullptr, cols, n);
    bool found = false;
    for (int i = 0; i < n; ++i)
        if (strcasecmp(cols[i]->name, name) == 0) {
            f->colid = rssid_t(cols[i]->colid);
            ddm_name_copy(f->tyname, cols[i]->tyname, DDM_NAME);
            f->width = cols[i]->width;
            found = true;
        }
    // Reached when the dictionary listed no such column. This comparison is case-sensitive, unlike
    // the one in the loop.
    if (!found && std::strcmp(name, "rowid") == 0) {
        f->colid = rssid_t(501);
        found = true;
    }
    EXPECT_TRUE(found) << name;
    auto *flds = new (on_heap) sql_fldlist(f, 0);
    return new et_fldref_t(kids(ids), et_value_t{}, flds);
}

et_const_t *opt_test::num(int n) {
    data_t *v = data_get_obj(DT_INTEGER, 0, 0);
    std::int32_t x = n;
    EXPECT_EQ(v->host_to_data(&x, HOST_INTEGER, sizeof x), ST_OK);
    // The longest value, -2147483648, needs 11 characters and the terminator, so 16 bytes are
    // enough.
    char t[16];
    std::snprintf(t, sizeof t, "%d", n);
    auto *txt = static_cast<char *>(hm_alloc(std::strlen(t) + 1));
    std::strcpy(txt, t);
    return new et_const_t(kids(ids), et_value_t{v, 0}, et_const_rec_t{txt, 0});
}

et_const_t *opt_test::text(const char *t) {
    data_t *v = data_get_obj(DT_VARCHAR, 40 * 256, 0);
    // The length includes the terminator: "P-1" is passed as 4 bytes.
    EXPECT_EQ(v->host_to_data(t, HOST_TEXT, static_cast<int>(std::strlen(t)) + 1), ST_OK);
    return new et_const_t(kids(ids), et_value_t{v, 0}, et_const_rec_t{nullptr, 0});
}

et_pexpr_t *opt_test::pexpr(int penum) {
    return new et_pexpr_t(kids(ids), et_value_t{}, et_pexpr_rec_t{penum, nullptr, nullptr});
}

// Codes the join tests use: 0 is =, 2 is <, 3 is > and 8 is LIKE. Exchanging the operands turns 2
// into 3 and back.
et_relop_t *opt_test::rel(int op, etree_t *l, etree_t *r) {
    et_relop_rec_t rec;
    rec.op = op;
    return new et_relop_t(kids(ids, l, r), et_value_t{}, rec);
}

sql_et_logop_t *opt_test::logop(int op, etree_t *l, etree_t *r) {
    return new sql_et_logop_t(kids(ids, l, r), et_value_t{}, op);
}

// The record is not attached to the table entry; the caller hands it on. There is room for one
// key, so a test with more calls idx_alloc again and fills keycols itself.
idxinfo_t *opt_test::index(int tblno, const char *column, int idxid) {
    tblinfo_t *t = qe.table(tblno);
    auto *idx = new (on_heap) idxinfo_t(on_heap);
    status_t st;
    idx->idx_alloc(st, 1);
    idx->nkeys = 1;
    et_fldref_t *c = col(tblno, column);
    idx->keycols[0] = static_cast<std::int16_t>(c->get_fld()->colid.value());
    idx->keypos[0] = 0;
    std::strcpy(idx->name, std::strcmp(column, "rowid") == 0 ? "TIDIDX" : "test_idx");
    std::strcpy(idx->type, "U");
    std::strcpy(idx->order, "A");
    std::strcpy(idx->method, "B");
    idx->idxid[0] = t ? t->tblid : rssid_t(0);
    idx->idxid[1] = rssid_t(idxid);
    idx->tblno = tblno;
    return idx;
}

// Element penum has to be a comparison, because its operator code is copied into the list item.
sql_predlist *opt_test::keypreds(int penum) {
    auto *list = new (on_heap) sql_predlist(0);
    list->set_ownership(PL_OWN_HEAP);
    auto *p = static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t)));
    p->pred = qe.expr(penum);
    p->op = p->pred->get_relop();
    list->add(p);
    return list;
}

cost_qt_t *opt_test::treecost(qtree_t *root, int mode, idxinfo_t *idx, sql_predlist *preds, status_t *status) {
    opt_env_t *saved = nullptr;
    opt_senv(saved, &ca);
    // The node counter goes into the temporary environment and comes back afterwards, so repeated
    // calls on one qe continue the numbering.
    opt_env()->nodecnt = qe.nodecnt;
    status_t st;
    cost_qt_t *c = nullptr;
    opt_scanord_t order;
    root->eval_treecost(st, &qe, mode, idx, preds, c, &order);
    qe.nodecnt = opt_env()->nodecnt;
    opt_uenv(saved);
    // A caller that passes status checks it itself, which lets a test expect a failure; otherwise
    // anything but ST_OK fails the test.
    if (status)
        *status = st;
    else
        EXPECT_EQ(st, ST_OK);
    return c;
}

void env_test::SetUp() {
    opt_test::SetUp();
    opt_senv(saved_, &ca);
    table("pipe");
}

// The environment is put back while the heap still exists, since the base TearDown deletes it.
void env_test::TearDown() {
    opt_uenv(saved_);
    opt_test::TearDown();
}

void plan_test::SetUp() {
    opt_test::SetUp();
    psr_reset_strgtab();
}

// Parsing reports into its own SQLCA, so ca holds only what the optimizer leaves there.
sql_cmd_t *plan_test::optimized(const char *text, unsigned off) {
    std::int16_t nparams = -1;
    SQLCA pca;
    sqlca_init(&pca);
    sql_cmd_t *stmt = psr_parse("davavo", text, &nparams, &pca);
    EXPECT_NE(stmt, nullptr) << text << ": " << pca.sqlcode;
    if (!stmt)
        return nullptr;
    // The mask replaces the current one, with bit n for phase n: 1u << 2 turns phase 2 off.
    unsigned old = opt_skip_phases(off);
    status_t st;
    {
        capture_t quiet;
        stmt->optimize(st, &ca);
    }
    opt_skip_phases(old);
    EXPECT_EQ(st, ST_OK) << text;
    return stmt;
}

std::string plan_test::plan(const char *text, unsigned off) {
    sql_cmd_t *stmt = optimized(text, off);
    if (!stmt)
        return "";
    // Starts after the optimization, so that only the print is collected.
    capture_t out;
    qexpinfo_t *qe = stmt->vm_get_qexpinfo();
    qe->root->print(0, qe);
    // Node ids depend on how many nodes were made before; "[1017]" becomes "[]" so that plans
    // compare equal.
    return std::regex_replace(out.text(), std::regex(R"(\[[0-9]+\])"), "[]");
}

// Each search starts behind the previous match, so a piece listed twice must occur twice. An empty
// list gives true.
bool plan_test::in_order(const std::string &plan, const std::vector<std::string> &pieces) {
    std::size_t at = 0;
    for (const std::string &p : pieces) {
        at = plan.find(p, at);
        if (at == std::string::npos)
            return false;
        at += p.size();
    }
    return true;
}

// Advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
int plan_test::count(const std::string &text, const std::string &piece) {
    int n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

std::string plan_test::shape(const std::string &plan) {
    std::string out;
    // Only bars and blanks may precede the node word, so a word further along a line does not
    // count.
    std::regex node(R"(^[|\s]*((?:OUTER )?(?:OJPRED EXISTS )?JOIN|RESTRICT|PROJECT|SORT|UNION|davavo\.\w+))");
    std::size_t start = 0;
    while (start < plan.size()) {
        std::size_t end = plan.find('\n', start);
        const std::string line = plan.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch m;
        if (std::regex_search(line, m, node)) {
            // Four characters of indentation make one level: a word at column 8 has depth 2 and is
            // written after two blanks.
            const std::size_t depth = line.find_first_not_of("| ") / 4;
            out += std::string(depth, ' ') + m[1].str() + "\n";
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

vz_switch::vz_switch(const char *letters) { setenv("VOZEVEZIZ", letters, 1); }
// Removes the variable rather than restoring an earlier value, so two switches must not overlap.
vz_switch::~vz_switch() { unsetenv("VOZEVEZIZ"); }

// Static because the sink is a plain function without access to the object. Only one trace_log can
// therefore collect at a time, and the text remains until the next one is constructed.
std::string trace_log::all;

trace_log::trace_log() {
    all.clear();
    old_ = trace_set_sink(
        {[](int, const char *tag, const char *text) { all += std::string(tag) + ": " + (text ? text : "") + "\n"; },
         nullptr});
}

trace_log::~trace_log() { trace_set_sink(old_); }

// The part has to follow the tag directly, as the start of the reported text.
bool trace_log::has(const std::string &tag, const std::string &text_part) const {
    return all.find(tag + ": " + text_part) != std::string::npos;
}
