// Statement classes: the plan-cost record and the cost limit, constructors, destructors, sizes
// and the base answers.
#include "tree_build.h"

#include "engine/front/model/ftrace.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>

namespace {

// Builds statement objects by hand from small trees, lists and descriptors, then compares their
// answers, reported sizes and releases with worked-out values. The cost limit is state shared
// between tests: it is read once and kept, so a test sets the parameter, drops the kept value and
// only then checks a cost. The fixture undoes both steps after each test, so no limit leaks into
// the next one. Parts given to a statement are mostly released by its destructor, so sizes and
// fields are read before the delete.
class Cmd : public heap_test {
  protected:
    void TearDown() override {
        // Removing the parameter is not enough, because a limit already read stays in force until
        // cost_limit_forget drops it. Without both steps a later test could run under a limit of
        // 1000 left from here.
        conf_param_set("COST_LIMIT", nullptr);
        cost_limit_forget();
        heap_test::TearDown();
    }
};

// ----- plan cost and the cost limit

TEST(CostInfo, SettersRefuseNegativeValues) {
    sql_costinfo_t ci;
    EXPECT_EQ(ci.set_cost(7), ST_OK);
    // A refused value returns -1 and leaves the stored one alone, so the 7 survives the -5. Zero
    // is accepted, which puts the boundary between -1 and 0.
    EXPECT_EQ(ci.set_cost(-5), -1);
    EXPECT_EQ(ci.cost, 7);
    EXPECT_EQ(ci.set_cost(0), ST_OK);
    EXPECT_EQ(ci.cost, 0);
    EXPECT_EQ(ci.set_card(-1), -1);
    EXPECT_EQ(ci.set_aux(-1), -1);
    EXPECT_EQ(ci.set_card(3), ST_OK);
    EXPECT_EQ(ci.set_aux(4), ST_OK);
    // This word is written directly. The array passed to get needs room for four words, which
    // arrive in the order cost, card, aux, w4: here 0, 3, 4, 9.
    ci.w4 = 9;
    std::int32_t out[4] = {};
    EXPECT_EQ(ci.get(out), ST_OK);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 3);
    EXPECT_EQ(out[2], 4);
    EXPECT_EQ(out[3], 9);
}

TEST_F(Cmd, CostLimitOf1000) {
    conf_param_set("COST_LIMIT", "1000");
    cost_limit_forget();
    sql_costinfo_t ci;
    struct {
        std::int32_t cost;
        int expect;
    } cases[] = {{0, ST_OK}, {999, ST_OK}, {1000, ST_OK}, {1001, ST_COST_LIMIT}, {50000, ST_COST_LIMIT}};
    // The limit itself is still allowed: 1000 passes and 1001 is the first cost refused. One
    // record serves for all the cases, so a check must depend on the cost stored now and not on an
    // earlier answer.
    for (auto &k : cases) {
        ci.set_cost(k.cost);
        EXPECT_EQ(ci.chk_cost_limit(), k.expect) << k.cost;
    }
}

TEST_F(Cmd, CostLimitAbsentOrZeroNeverRefuses) {
    // The cast gives all the elements one type; a bare nullptr beside string literals would stop
    // the list type from being deduced. Null stands for an absent parameter, while zero, a
    // negative number and text that is no number all have to mean no limit as well.
    for (const char *limit : {static_cast<const char *>(nullptr), "0", "-3", "x"}) {
        conf_param_set("COST_LIMIT", limit);
        cost_limit_forget();
        sql_costinfo_t ci;
        // This is the largest 32-bit signed cost, so a limit wrongly taken from one of these
        // settings would very likely show as a refusal.
        ci.set_cost(0x7fffffff);
        EXPECT_EQ(ci.chk_cost_limit(), ST_OK) << (limit ? limit : "absent");
    }
}

TEST_F(Cmd, CostLimitIsReadOnce) {
    conf_param_set("COST_LIMIT", "1000");
    cost_limit_forget();
    sql_costinfo_t ci;
    ci.set_cost(1001);
    EXPECT_EQ(ci.chk_cost_limit(), ST_COST_LIMIT);
    // There is deliberately no cost_limit_forget here. A cost of 1001 would pass under 5000, so
    // the repeated refusal proves that the 1000 read first is still used, and removing the
    // parameter does not change that either.
    conf_param_set("COST_LIMIT", "5000");
    EXPECT_EQ(ci.chk_cost_limit(), ST_COST_LIMIT);
    conf_param_set("COST_LIMIT", nullptr);
    EXPECT_EQ(ci.chk_cost_limit(), ST_COST_LIMIT);
}

TEST_F(Cmd, SelectInitChecksTheLimitOutsideInternalStatements) {
    conf_param_set("COST_LIMIT", "1000");
    cost_limit_forget();
    stmt_ctx c;
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    auto *s = new sql_select_t("me", q);
    // One above the limit, so init has to refuse, yet the checks below expect the id and the SQLCA
    // words to be filled in all the same. A caller can therefore read the cost that led to the
    // refusal.
    s->cost.set_cost(1001);
    s->cost.set_card(7);
    qre_uid_t id{};
    id.tick = 42;
    SQLCA ca;
    sqlca_init(&ca);
    status_t st;
    s->init(st, &id, &ca);
    EXPECT_EQ(st, ST_COST_LIMIT);
    EXPECT_EQ(s->stmtuid.tick, 42u);
    EXPECT_EQ(ca.sqlerrd[4], 1001);
    EXPECT_EQ(ca.sqlerrd[5], 7);
    // The third word is the size of the heap that holds the statement's trees.
    auto size = static_cast<std::int32_t>(stat().total);
    EXPECT_GT(size, 0);
    EXPECT_EQ(ca.sqlerrd[6], size);
    // init writes the heap total into the cost record too, replacing whatever aux held, so the
    // record and the third SQLCA word agree.
    EXPECT_EQ(s->cost.aux, size);

    // The same statement is initialised again with a cost exactly at the limit; an earlier refusal
    // must not stick to the object or to the status.
    s->cost.set_cost(1000);
    s->init(st, &id, &ca);
    EXPECT_EQ(st, ST_OK);

    s->cost.set_cost(1001);
    // Cleared by hand so that the last check can tell whether init wrote the heap size again.
    s->cost.aux = 0;
    // With a nonzero depth the statement counts as internal: the cost of 1001 is not refused, aux
    // stays 0 and a null SQLCA is accepted.
    ssm_internal_depth = 1;
    s->init(st, &id, nullptr);
    // The depth lives outside this test, so it must return to 0 at once; otherwise later
    // statements would skip the limit check.
    ssm_internal_depth = 0;
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(s->cost.aux, 0);
}

// ----- base answers

TEST_F(Cmd, BaseAnswers) {
    sql_cmd_t b;
    // Starts at a value that none of the expected answers uses, so a call that forgot to set the
    // status would be noticed.
    status_t st = 5;
    EXPECT_EQ(b.set_flag_a(3), 3);
    EXPECT_EQ(b.get_flag_a(), 3);
    EXPECT_EQ(b.set_flag_b(4), 4);
    EXPECT_EQ(b.get_flag_b(), 4);
    // The base sz overwrites the total instead of adding to it: 99 becomes 0. Starting from 0
    // would hide the difference.
    std::int32_t total = 99;
    b.sz(total);
    EXPECT_EQ(total, 0);
    EXPECT_FALSE(b.is_query() || b.is_proc() || b.is_dml() || b.is_ddl());
    trace_log log;
    EXPECT_EQ(b.vm_get_qexpinfo(), nullptr);
    b.describe(st, nullptr, nullptr);
    EXPECT_EQ(st, -1);
    b.xec_describe_param(st, nullptr);
    EXPECT_EQ(st, -1);
    b.getvals(st, nullptr, 0, nullptr);
    EXPECT_EQ(st, -1);
    b.execute(st, "me", nullptr);
    EXPECT_EQ(st, ST_OK);
    EXPECT_FALSE(b.xec_isauth("me", nullptr));
    int count = 0;
    b.xec_getioparams(st, nullptr, count);
    EXPECT_EQ(st, ST_OK);
    // The statuses above differ, with -1 from describe, xec_describe_param and getvals but ST_OK
    // from execute and xec_getioparams. What the seven calls share is that each leaves its own
    // name in the trace, which is how a base answer reached by mistake can be recognised.
    for (const char *tag :
         {"sql_cmd_t::vm_get_qexpinfo", "sql_cmd_t::describe", "sql_cmd_t::xec_describe_param", "sql_cmd_t::getvals",
          "sql_cmd_t::execute", "sql_cmd_t::xec_isauth", "sql_cmd_t::xec_getioparams"})
        EXPECT_TRUE(log.has(tag)) << tag;
    SQLCA ca;
    sqlca_init(&ca);
    ca.sqlcode = -9;
    b.droporflush_ttbls(st, &ca);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(st, ST_OK);
    // Set again because the previous call left ST_OK, which would hide an optimize that never
    // touched the status.
    st = 5;
    b.optimize(st, nullptr);
    EXPECT_EQ(st, ST_OK);
}

TEST_F(Cmd, StatementKinds) {
    stmt_ctx c;
    tblinfo_t t;
    tblinfo_init(&t);
    idxdesc_t idx{};
    sql_privreq_t priv{};
    tblinfo_init(&priv.tbl);
    trace_log log;
    // The four answers are not exclusive: a select is both query and dml, and a procedure call is
    // both proc and dml. Nor must one of them be true: sql_stgreq6_t, grant, rename and statistics
    // answer false to all four, although sql_stgreq7_t and sql_stgreq8_t are ddl.
    struct {
        sql_cmd_t *cmd;
        bool query, proc, dml, ddl;
    } cases[] = {
        {new sql_select_t("u", c.qe), true, false, true, false},
        {new sql_insert_t("u", t, nullptr, nullptr, c.qe, 0), false, false, true, false},
        {new sql_update_t("u", c.qe, nullptr, std::uint8_t(1), nullptr), false, false, true, false},
        {new sql_delete_t("u", c.qe, std::uint8_t(1)), false, false, true, false},
        {new sql_proc_t("u", "sqltables", "", nullptr, nullptr, 2), false, true, true, false},
        {new sql_alttbl_t("t", t, 0, nullptr, altinfo_t{}), false, false, false, true},
        {new sql_crindex_t(idx), false, false, false, true},
        {new sql_drindex_t(idx), false, false, false, true},
        {new sql_drtbl_t("t", t), false, false, false, true},
        {new sql_drview_t("v", t), false, false, false, true},
        {new sql_stgreq7_t("s", tsinfo_t{}), false, false, false, true},
        {new sql_stgreq8_t("s", "/log"), false, false, false, true},
        {new sql_stgreq6_t("s", tsinfo_t{}), false, false, false, false},
        {new sql_grant_t(priv), false, false, false, false},
        {new sql_rename_t("a", "b", "c", "d", 0), false, false, false, false},
        {new sql_updtstat_t(), false, false, false, false},
    };
    for (auto &k : cases) {
        EXPECT_EQ(k.cmd->is_query(), k.query);
        EXPECT_EQ(k.cmd->is_proc(), k.proc);
        EXPECT_EQ(k.cmd->is_dml(), k.dml);
        EXPECT_EQ(k.cmd->is_ddl(), k.ddl);
    }
    EXPECT_FALSE(log.has("sql_proc_t_ctor")); // sqltables is built in
}

// ----- constructors, destructors and sizes

TEST_F(Cmd, SelectCopiesAndReleasesItsRecord) {
    stmt_ctx c;
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    q.tids = static_cast<tid_hdl_t **>(eng_new(2 * sizeof(tid_hdl_t *)));
    q.w0 = 5;
    auto *s = new sql_select_t("someone", q);
    EXPECT_STREQ(s->user, "someone");
    EXPECT_EQ(s->qe.root, q.root);
    EXPECT_EQ(s->qe.w0, 0); // the first two words are not assigned
    EXPECT_EQ(s->vm_get_qexpinfo(), &s->qe);
    std::int32_t total = 0;
    s->sz(total);
    std::int32_t expect = sizeof(sql_select_t) + sizeof(qt_tbl_t) + 1;
    EXPECT_EQ(total, expect);
    delete s; // the tree, the two lists and the executor block
}

TEST_F(Cmd, QexpinfoSizeSkipsSharedExpressions) {
    stmt_ctx c;
    c.add_table("u", "a", "");
    c.add_table("u", "b", "");
    etree_t *x = cnst(c, 1);
    c.add_expr(x);
    c.add_expr(x, true);
    std::int32_t total = 0;
    c.qe.sz(total);
    std::int32_t xs = 0;
    x->sz(xs);
    // Both entries are counted, but the expression itself only once, because the second entry was
    // added as shared. Counting it per entry would give 2 * xs.
    EXPECT_EQ(total, 2 * static_cast<std::int32_t>(sizeof(tblinfo_t) + 1) +
                         2 * static_cast<std::int32_t>(sizeof(pe_entry_t)) + xs);
}

TEST_F(Cmd, QexpinfoAssignmentKeepsTheFirstTwoWords) {
    qexpinfo_t a, b;
    a.w0 = 1, a.w1 = 2, a.nodecnt = 3, a.onerow = 1;
    b.w0 = 7, b.w1 = 8;
    // Assignment leaves w0 and w1 of the target alone, so b keeps 7 and 8 while taking nodecnt 3
    // and onerow 1 from a. The same rule explains why the select above shows w0 as 0 although its
    // source held 5.
    b = a;
    EXPECT_EQ(b.w0, 7);
    EXPECT_EQ(b.w1, 8);
    EXPECT_EQ(b.nodecnt, 3);
    EXPECT_EQ(b.onerow, 1);
    // Self-assignment must leave the record usable and its first word unchanged.
    b = b;
    EXPECT_EQ(b.w0, 7);
}

TEST_F(Cmd, InsertFromValuesAndFromQuery) {
    stmt_ctx c;
    tblinfo_t t;
    tblinfo_init(&t);
    std::strcpy(t.tblname, "emp");
    t.rsshdl = nullptr;
    auto *cols = new (on_heap) sql_fldlist(0);
    cols->add(static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t))));
    auto *vals = new (on_heap) sql_pexprlist(0);
    auto *e = static_cast<pe_entry_t *>(hm_alloc(sizeof(pe_entry_t)));
    e->expr = cnst(c, 3);
    vals->add(e);

    auto *ins = new sql_insert_t("me", t, cols, vals, c.qe, 1);
    EXPECT_STREQ(ins->tbl.tblname, "emp");
    EXPECT_EQ(ins->cols[0], cols);
    ASSERT_NE(ins->rows, nullptr);
    EXPECT_TRUE(dls_empty(ins->rows));
    ins->vallist = new (on_heap) fldl_val_t(2, 0, 2);
    ins->vallist->fv_add_val(0, probe_int_t::make(4), 0);
    ins->nchk = 2;
    ins->chks = static_cast<xec_chk_t *>(hm_alloc(2 * sizeof(xec_chk_t)));
    ins->chks[1].block = hm_alloc(4);
    std::int32_t total = 0;
    ins->sz(total);
    std::int32_t xs = 0;
    e->expr->sz(xs);
    EXPECT_EQ(total, static_cast<std::int32_t>(sizeof(sql_insert_t) + sizeof(fldinfo_t) + sizeof(pe_entry_t) + 4 +
                                               2 * sizeof(xec_chk_t)) +
                         xs);
    // Read just before the delete, so the drop by one can only come from the probe value placed in
    // vallist. It shows that the destructor reaches the values inside the list and not just the
    // list.
    int live = probe_int_t::live;
    delete ins;
    EXPECT_EQ(probe_int_t::live, live - 1);

    // The second form takes its rows from a query, so the column and value lists are null and the
    // size is the statement plus what the query record reports for itself.
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    auto *sel = new sql_insert_t("me", t, nullptr, nullptr, q, 0);
    std::int32_t qsize = 0;
    sel->qe.sz(qsize);
    total = 0;
    sel->sz(total);
    EXPECT_EQ(total, static_cast<std::int32_t>(sizeof(sql_insert_t)) + qsize);
    delete sel; // the query's tree and lists and the row-list header
}

TEST_F(Cmd, SearchedAndPositionedUpdate) {
    stmt_ctx c;
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    // The overload decides the form: a std::uint8_t in fourth place makes a searched update, while
    // the positioned one further down ends in a cursor name. Without the cast the literal 1 would
    // be an int and would need a conversion.
    auto *u = new sql_update_t("me", q, nullptr, std::uint8_t(1), nullptr);
    // The constructor marks the caller's own record as well as the one inside the holder, so q is
    // changed by the call. The delete statement further down leaves its argument at 0.
    EXPECT_EQ(q.updt, 1);
    ASSERT_NE(u->qexp, nullptr);
    EXPECT_EQ(u->qexp->get_qexpinfo()->updt, 1);
    EXPECT_NE(dynamic_cast<qexp_dml_t *>(u->qexp), nullptr);
    // An update keeps its query record inside the holder object, and vm_get_qexpinfo passes on the
    // holder's pointer instead of one to a field of the statement.
    EXPECT_EQ(u->vm_get_qexpinfo(), u->qexp->get_qexpinfo());
    EXPECT_EQ(u->b, 1);

    char cursor[40];
    // The first 32 characters contain no terminator, so the kept name is compared by length and
    // not as a string. A short name such as "cur1" below keeps its terminator and can be compared
    // as text.
    std::memset(cursor, 'c', 32);
    std::strcpy(cursor + 32, "tail");
    qexpinfo_t q2 = c.qe;
    auto *p = new sql_update_t("me", q2, nullptr, nullptr, cursor);
    auto *holder = dynamic_cast<qexp_cur_t *>(p->qexp);
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(std::memcmp(holder->curname, cursor, 32), 0);
    EXPECT_EQ(p->b, 0);
    EXPECT_EQ(holder->w3, 0);

    qexpinfo_t empty;
    auto *shortname = new qexp_cur_t(empty, "cur1");
    EXPECT_STREQ(shortname->curname, "cur1");
    delete shortname;
}

// Counts destructor runs. The override works only because the base destructor is virtual, so
// deleting through an xec_cnst_t pointer is counted too. The counter is static and shared by all
// instances, hence the reset just before the delete under test.
struct probe_check_t : xec_cnst_t {
    ~probe_check_t() override { ++gone; }
    static inline int gone = 0;
};

TEST_F(Cmd, UpdateReleasesItsPartsOnce) {
    stmt_ctx c;
    auto *set = new (on_heap) ptr_list_t(0);
    auto *item = static_cast<upd_item_t *>(hm_alloc(sizeof(upd_item_t)));
    item->kind = 1;
    item->expr = cnst(c, 2);
    item->value = probe_int_t::make(3);
    set->append(&item->link, item);
    auto *subqs = new (on_heap) ptr_list_t(0);
    for (int i = 0; i < 2; ++i) {
        auto *s = static_cast<subq_item_t *>(hm_alloc(sizeof(subq_item_t)));
        // hm_alloc returns raw memory, so the query record inside the item has to be constructed
        // in place before its root is assigned.
        new (&s->qe) qexpinfo_t;
        s->qe.root = tbl(c, i);
        subqs->append(&s->link, s);
    }
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    auto *u = new sql_update_t("me", q, set, std::uint8_t(0), subqs);
    u->nchk = 2;
    u->chks = static_cast<xec_updchk_t *>(hm_alloc(2 * sizeof(xec_updchk_t)));
    u->chks[0].obj = new probe_check_t;
    u->chks[1].obj = new probe_check_t;
    // Goes with two filled blocks, 0 and 1, so it is the index of the last block and not their
    // count.
    u->lastblk = 1;
    u->blocks[0] = hm_alloc(4);
    u->blocks[1] = hm_alloc(4);

    std::int32_t total = 0;
    u->sz(total);
    std::int32_t xs = 0, hs = 0;
    item->expr->sz(xs);
    u->qexp->sz(hs);
    // Each subquery counts only as a bare sizeof(qexpinfo_t); the table nodes hung under their
    // roots are not in the sum. The assigned expression and the holder add their own sizes, xs and
    // hs.
    EXPECT_EQ(total, static_cast<std::int32_t>(sizeof(sql_update_t) + sizeof(upd_item_t) + 4 + 2 * sizeof(qexpinfo_t) +
                                               2 * sizeof(xec_updchk_t)) +
                         xs + hs);
    probe_check_t::gone = 0;
    delete u; // a second release of the row-list header would be a double free
    EXPECT_EQ(probe_check_t::gone, 2);
}

TEST_F(Cmd, DeleteBothForms) {
    stmt_ctx c;
    qexpinfo_t q = c.qe;
    q.root = tbl(c, 0);
    auto *d = new sql_delete_t("me", q, std::uint8_t(1));
    EXPECT_EQ(q.updt, 0);
    EXPECT_NE(dynamic_cast<qexp_dml_t *>(d->qexp), nullptr);
    d->nchk = 1;
    d->chks = static_cast<xec_chk_t *>(hm_alloc(sizeof(xec_chk_t)));
    d->chks[0].block = hm_alloc(8);
    std::int32_t total = 0, hs = 0;
    d->sz(total);
    d->qexp->sz(hs);
    // Only the check record is counted; the 8 bytes behind its block pointer are left out of the
    // size.
    EXPECT_EQ(total, hs + static_cast<std::int32_t>(sizeof(sql_delete_t) + sizeof(xec_chk_t)));
    delete d;

    qexpinfo_t empty;
    auto *p = new sql_delete_t("me", empty, "cur");
    EXPECT_STREQ(dynamic_cast<qexp_cur_t *>(p->qexp)->curname, "cur");
    delete p;
}

TEST_F(Cmd, ProcedureCall) {
    auto *l1 = new (on_heap) ptr_list_t(0);
    trace_log log;
    auto *p = new sql_proc_t("sys", "sqlproc", "third", l1, nullptr, 0);
    EXPECT_STREQ(p->owner, "sys");
    EXPECT_STREQ(p->name, "sqlproc");
    EXPECT_STREQ(p->third, "third");
    EXPECT_EQ(p->hasargs, 0);
    EXPECT_FALSE(p->has_results());
    EXPECT_NE(p->proc, nullptr); // the statement owns the procedure object
    EXPECT_FALSE(log.has("sql_proc_t_ctor"));
    p->xblock1 = hm_alloc(4);
    delete p;

    // A name that is not built in: the statement is made without a procedure object.
    auto *q = new sql_proc_t("sys", "noproc", "third", nullptr, nullptr, 1);
    EXPECT_EQ(q->proc, nullptr);
    EXPECT_TRUE(q->has_results());
    EXPECT_TRUE(log.has("sql_proc_t_ctor"));
    // Deleting must also work for a statement whose proc is null, since an unknown name does not
    // prevent its construction.
    delete q;
}

TEST_F(Cmd, CheckOptionCheckerIsMadeEvenWhenTheLookupFails) {
    stmt_ctx c;
    trace_log log;
    auto *k = new sql_chkopt_t(c.qe, 2, "owner", "base", nullptr, 3, 4);
    EXPECT_TRUE(log.has("sql_chkopt_t::ctor"));
    EXPECT_STREQ(k->owner, "owner");
    EXPECT_STREQ(k->tblname, "base");
    // The failed lookup leaves -1 here, while the names, tmpidx and the row id are still filled
    // in. A non-null checker therefore does not mean that the table was found.
    EXPECT_EQ(k->rssid, -1);
    EXPECT_EQ(k->tmpidx, 2);
    ASSERT_NE(k->tid, nullptr); // from the storage handle made for it
    // Overrides the base answer, which is false: the checker lets any user through.
    EXPECT_TRUE(k->xec_isauth("anyone"));
    std::int32_t total = 0, qs = 0;
    k->sz(total);
    k->qe.sz(qs);
    EXPECT_EQ(total, qs + static_cast<std::int32_t>(sizeof(sql_chkopt_t)));
    delete k->tid; // the executor's; the checker itself releases no field
    delete k;
}

TEST_F(Cmd, CreateTableNamesAndText) {
    stmt_ctx c;
    const char *text = "create table t (a int) extra";
    auto *t = new sql_crtbl_t("first", "second", "third", nullptr, 1, 2, 22, text, c.qe, nullptr, nullptr, 0, 0, 0,
                              nullptr, nullptr);
    // The first two arguments are stored in swapped order, so names[0] is the second one. The
    // view, synonym and drop-synonym statements below do the same.
    EXPECT_STREQ(t->names[0], "second");
    EXPECT_STREQ(t->names[1], "first");
    EXPECT_STREQ(t->names[2], "third");
    // A null segment name turns into "default", whereas a null fifth name turns into an empty
    // string.
    EXPECT_STREQ(t->segname, "default");
    EXPECT_STREQ(t->name5, "");
    // The length argument of 22 ends the copy right after the closing bracket, so " extra" is
    // dropped.
    EXPECT_STREQ(t->text, "create table t (a int)");
    EXPECT_EQ(t->vm_get_qexpinfo(), &t->qe);
    // Starts at 5 to show that this statement reports 0 by overwriting the total, and not by
    // leaving it alone.
    std::int32_t total = 5;
    t->sz(total);
    EXPECT_EQ(total, 0);
    delete t;

    auto *named = new sql_crtbl_t("a", "b", "c", nullptr, 0, 0, 0, nullptr, c.qe, nullptr, nullptr, 0, 0, 0, "seg1",
                                  "fifth");
    EXPECT_STREQ(named->segname, "seg1");
    EXPECT_STREQ(named->name5, "fifth");
    EXPECT_STREQ(named->text, "");
    delete named;
}

TEST_F(Cmd, CreateTableReleasesItsDefinitions) {
    stmt_ctx c;
    auto *cols = new (on_heap) sql_fdeflist_t(0);
    for (int i = 0; i < 2; ++i) {
        auto *f = static_cast<sql_fdef_t *>(hm_alloc(sizeof(sql_fdef_t)));
        f->dflt = static_cast<char *>(hm_alloc(4));
        cols->add(f);
    }
    auto *cnstrs = new (on_heap) ptr_list_t(0);
    auto *cd = static_cast<sql_cnstdef_t *>(hm_alloc(sizeof(sql_cnstdef_t)));
    auto *keys = new (on_heap) sql_fldlist(0);
    keys->add(static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t))));
    cd->info.keycols = keys;
    cd->info.chktext = static_cast<char *>(hm_alloc(8));
    cnstrs->append(&cd->link, cd);
    auto *defs2 = new (on_heap) ptr_list_t(0);
    auto *d2 = static_cast<sql_def2_t *>(hm_alloc(sizeof(sql_def2_t)));
    d2->list = new (on_heap) ptr_list_t(0);
    d2->list->set_ownership(PL_OWN_HEAP);
    defs2->append(&d2->link, d2);
    auto *t = new sql_crtbl_t("a", "b", "c", cols, 0, 0, 3, "abc", c.qe, cnstrs, defs2, 0, 0, 0, nullptr, nullptr);
    // Taken after the constructor, so anything freed while the statement was being built stays out
    // of the count. The frees then add up as 5 for the columns, 10 with the constraints, 13 with
    // the second definition list, 14 with the text and 15 with the statement.
    hm_stat_t before = stat();
    delete t;
    // 2 x (default, definition), column list; key column, its list, check text, definition,
    // constraint list; inner list, element, list; statement text; the statement
    EXPECT_EQ(stat().frees - before.frees, 15u);
}

TEST_F(Cmd, CreateViewKeepsExactlyTheGivenText) {
    stmt_ctx c;
    auto *cols = new (on_heap) sql_idlist(0);
    auto *id = static_cast<id_item_t *>(hm_alloc(sizeof(id_item_t)));
    std::strcpy(id->name, "x");
    cols->add(id);
    // The first 15 characters end at the t, so both semicolons fall away; textlen keeps the given
    // 15.
    auto *v = new sql_crview_t("n1", "n2", "n3", cols, c.qe, 1, "select 1 from t;;", 15);
    EXPECT_STREQ(v->text, "select 1 from t");
    EXPECT_EQ(v->textlen, 15);
    EXPECT_STREQ(v->names[0], "n2");
    EXPECT_EQ(v->vm_get_qexpinfo(), &v->qe);
    delete v;
}

TEST_F(Cmd, UpdateStatisticsForms) {
    sql_updtstat_t all;
    EXPECT_EQ(all.form, 0);
    EXPECT_EQ(all.ids[0].value(), 0);
    EXPECT_EQ(all.ids[1], rssid_t(-1));
    EXPECT_STREQ(all.names[3], "");
    // Each constructor sets its own form number; here the names that were not given stay empty
    // instead of undefined.
    sql_updtstat_t one("o", "t", 5, rssid_t(3), rssid_t(4));
    EXPECT_EQ(one.form, 1);
    EXPECT_STREQ(one.names[1], "t");
    EXPECT_STREQ(one.names[2], "");
    EXPECT_EQ(one.v, 5);
    sql_updtstat_t four("a", "b", "c", "d", 6, rssid_t(1), rssid_t(2));
    EXPECT_STREQ(four.names[3], "d");
    EXPECT_EQ(four.ids[1].value(), 2);
}

TEST_F(Cmd, SynonymsLinksAndNames) {
    // The last name is kept only when the argument before it is nonzero: with 0 it is stored as an
    // empty string, with 2 as "six".
    sql_crsyn_t none("s1", "s2", "s3", "s4", "s5", 1, 0, "six");
    EXPECT_STREQ(none.names[0], "s2");
    EXPECT_STREQ(none.names[1], "s1");
    EXPECT_STREQ(none.name5, "s5");
    EXPECT_STREQ(none.name6, "");
    sql_crsyn_t with("s1", "s2", "s3", "s4", "s5", 1, 2, "six");
    EXPECT_STREQ(with.name6, "six");
    sql_drsyn_t dr("a", "b", 1);
    EXPECT_STREQ(dr.names[0], "b");
    char longname[60];
    // 59 characters go in and 32 are kept; strlen stopping there also shows that the shortened
    // name is terminated. The connect string is cut in the same way, from 150 to 100.
    std::memset(longname, 'x', sizeof longname);
    longname[59] = '\0';
    sql_drdblink_t link(longname, "b", 1);
    EXPECT_EQ(std::strlen(link.names[0]), 32u);
    std::string conn(150, 'c');
    sql_crdblink_t cl("a", "b", "c", "d", conn.c_str(), 1);
    EXPECT_EQ(std::strlen(cl.conn), 100u);
    EXPECT_EQ(cl.pub, 1);
}

TEST_F(Cmd, LinkPasswordIsWipedWithItsStatement) {
    // The statement is built in local storage so that its bytes can still be examined once its
    // destructor has run. A plain byte array has no suitable alignment of its own, hence the
    // alignas, and ::new selects the global placement form.
    alignas(sql_crdblink_t) unsigned char place[sizeof(sql_crdblink_t)];
    auto *link = ::new (place) sql_crdblink_t("l", "u", "scott", "tiger", "kavora:a:b:c", 0);
    const char *password = link->names[3];
    EXPECT_STREQ(password, "tiger");
    link->~sql_crdblink_t();
    // Compares the whole field and not a string, because clearing only the first byte would
    // already make it look empty.
    EXPECT_EQ(std::string(password, sizeof link->names[3]), std::string(sizeof link->names[3], '\0'));
}

TEST_F(Cmd, CatalogStatementsReleaseTheirTableDescriptors) {
    tblinfo_t t;
    tblinfo_init(&t);
    // The statement's descriptor copy holds these same two pointers and deletes what they point
    // to. After that t is left with dangling pointers and must be neither used nor released.
    rss_hdl_ctor(nullptr, 0, &t.rsshdl);
    t.cur_tid = new tid_hdl_t;
    auto *d = new sql_drtbl_t("t", t);
    delete d; // deletes the handle and the row id through the descriptor copy
}

} // namespace
