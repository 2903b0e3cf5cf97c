// Statement base and data-manipulation statements: construction, release, size accounting,
// the base answers of the interface, the plan-cost step of init and the statement prints.
#include "engine/front/model/cmd.h"

#include "engine/dict/ddm.h"
#include "engine/dict/sqlproc.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/print.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>
#include <ostream>

namespace {

void name_copy(char *to, const char *from, std::size_t size) { ddm_name_copy(to, from, size); }

// Releases a query-expression record's tree, table list and expression list, and its
// executor block.
void free_qexp_parts(qexpinfo_t &qe) {
    sql_tree_t::release(qe.root);
    hm_free(qe.tables);
    hm_free(qe.pelist);
    eng_delete(qe.tids);
}

dls_head_t *new_rowlist() {
    auto *h = static_cast<dls_head_t *>(hm_alloc(sizeof(dls_head_t)));
    if (h)
        dls_init(h);
    return h;
}

void free_values_of(fldl_val_t *list) {
    if (!list)
        return;
    for (int i = 0; i < list->count(); ++i) {
        fv_item_t *it = list->item(i);
        delete it->value;
        it->value = nullptr;
    }
    vl_delete(list);
}

std::int32_t vallist_hostsizes(fldl_val_t *list) {
    std::int32_t n = 0;
    for (int i = 0; list && i < list->count(); ++i)
        if (data_t *v = list->item(i)->value)
            n += v->data_max_hostsize();
    return n;
}

std::int32_t exprlist_size(ptr_list_t *list) {
    std::int32_t n = 0;
    if (!list)
        return 0;
    pl_iter_t it(*list);
    while (auto *e = static_cast<pe_entry_t *>(it.next())) {
        n += sizeof(pe_entry_t);
        if (!e->shared && e->expr)
            e->expr->sz(n);
    }
    return n;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// sql_cmd_t

void *sql_cmd_t::operator new(std::size_t bytes) noexcept { return hm_alloc(bytes); }
void sql_cmd_t::operator delete(void *block) noexcept { hm_free(block); }

std::uint8_t sql_cmd_t::get_flag_a() { return flag_a; }
std::uint8_t sql_cmd_t::set_flag_a(std::uint8_t f) { return flag_a = f; }
std::uint8_t sql_cmd_t::get_flag_b() { return flag_b; }
std::uint8_t sql_cmd_t::set_flag_b(std::uint8_t f) { return flag_b = f; }

void sql_cmd_t::print() {
    elog_trace() << "SQL COMMAND.\n";
    elog_trace().flush();
}

void sql_cmd_t::print_body() {}
void sql_cmd_t::sz(std::int32_t &total) { total = 0; }
bool sql_cmd_t::is_query() { return false; }
bool sql_cmd_t::is_proc() { return false; }
bool sql_cmd_t::is_dml() { return false; }

qexpinfo_t *sql_cmd_t::vm_get_qexpinfo() {
    err_trace(MOD_VM, "sql_cmd_t::vm_get_qexpinfo", "no query expression");
    return nullptr;
}

void sql_cmd_t::vm_view_substn(status_t &st) { st = ST_OK; }
void sql_cmd_t::optimize(status_t &st, SQLCA *) { st = ST_OK; }
void sql_cmd_t::xec_getlocks(status_t &st, SQLCA *) { st = ST_OK; }
bool sql_cmd_t::is_ddl() { return false; }

void sql_cmd_t::describe(status_t &st, SQLDA *, SQLCA *) {
    err_trace(MOD_XEC, "sql_cmd_t::describe", "no result");
    st = -1;
}

void sql_cmd_t::xec_describe_param(status_t &st, SQLDA *) {
    err_trace(MOD_XEC, "sql_cmd_t::xec_describe_param", "no parameters");
    st = -1;
}

void sql_cmd_t::xec_reset(status_t &st, SQLCA *) { st = ST_OK; }

void sql_cmd_t::execute(status_t &st, const char *, SQLCA *) {
    // A command without a run of its own has nothing to do; the trace marks the call.
    err_trace(MOD_XEC, "sql_cmd_t::execute", "nothing to run");
    st = ST_OK;
}

void sql_cmd_t::getvals(status_t &st, SQLDA *, int, SQLCA *) {
    err_trace(MOD_XEC, "sql_cmd_t::getvals", "no values");
    st = -1;
}

void sql_cmd_t::fetch_row(status_t &st, const char *user, SQLDA *out, int row, SQLCA *ca, bool *in_getvals) {
    *in_getvals = false;
    execute(st, user, ca);
    if (st != ST_OK || (ca && ca->sqlcode != 0))
        return;
    *in_getvals = true;
    getvals(st, out, row, ca);
}

void sql_cmd_t::set_params(status_t &st, std::uint8_t, SQLDA *, SQLCA *) { st = ST_OK; }

void sql_cmd_t::init(status_t &st, const qre_uid_t *id, SQLCA *) {
    if (id)
        stmtuid = *id;
    st = ST_OK;
}

void sql_cmd_t::alloc(status_t &st, SQLCA *) { st = ST_OK; }
void sql_cmd_t::xec_refetch(status_t &st, SQLCA *) { st = ST_OK; }
void sql_cmd_t::free(status_t &st, SQLCA *) { st = ST_OK; }
void sql_cmd_t::clr_params(status_t &st, std::uint8_t, SQLCA *) { st = ST_OK; }

bool sql_cmd_t::xec_isauth(const char *, SQLCA *) {
    err_trace(MOD_AUTH, "sql_cmd_t::xec_isauth", "no authorization check");
    return false;
}

void sql_cmd_t::droporflush_ttbls(status_t &st, SQLCA *ca) {
    if (ca)
        ca->sqlcode = 0;
    st = ST_OK;
}

void sql_cmd_t::xec_fetchtid(status_t &st, const char *, SQLDA *, SQLDA *, SQLCA *) { st = ST_OK; }

void sql_cmd_t::xec_getioparams(status_t &st, std::uint8_t *, int &) {
    err_trace(MOD_XEC, "sql_cmd_t::xec_getioparams", "1");
    st = ST_OK;
}

void sql_cmd_t::xec_init_rsshdls(status_t &st) { st = ST_OK; }
void sql_cmd_t::xec_clear_rsshdls(status_t &st) { st = ST_OK; }

// ---------------------------------------------------------------------------------------------
// sql_select_t

sql_select_t::sql_select_t(const char *u, const qexpinfo_t &q) : qe(q) { name_copy(user, u, sizeof user); }

sql_select_t::~sql_select_t() { free_qexp_parts(qe); }

void sql_select_t::print() {
    elog_trace() << "SELECT COMMAND.\n";
    if (qe.root)
        qe.root->print(0, &qe);
    elog_trace() << "\n";
    sql_print_tbllist(elog_trace(), qe.tables);
}

void sql_select_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0;
    qe.sz(local);
    local += sizeof(sql_select_t);
    total += local;
    sz_leave("select_t::sz ", local, sizeof(sql_select_t));
}

bool sql_select_t::is_query() { return true; }
bool sql_select_t::is_dml() { return true; }
qexpinfo_t *sql_select_t::vm_get_qexpinfo() { return &qe; }

// ---------------------------------------------------------------------------------------------
// sql_insert_t

sql_insert_t::sql_insert_t(const char *u, const tblinfo_t &t, sql_fldlist *c, sql_pexprlist *v, const qexpinfo_t &q,
                           std::uint8_t b)
    : vals(v), qe(q), b(b) {
    name_copy(user, u, sizeof user);
    tblinfo_copy(&tbl, &t);
    cols[0] = c;
    rows = new_rowlist();
}

sql_insert_t::~sql_insert_t() {
    xec_release();
    for (int i = 0; i <= lastcol && i < INSERT_COLLISTS; ++i)
        hm_free(cols[i]);
    if (vals) {
        hm_free(vals);
    } else {
        sql_tree_t::release(qe.root);
        hm_free(qe.tables);
        hm_free(rows);
        hm_free(qe.pelist);
        eng_delete(qe.tids);
    }
    hm_free(block);
    free_values_of(vallist);
    for (int i = 0; chks && i < nchk; ++i)
        hm_free(chks[i].block);
    hm_free(chks);
    hm_free(chkopt);
    tblinfo_free(&tbl);
}

void sql_insert_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = sizeof(sql_insert_t), own = sizeof(sql_insert_t);
    sql_fldlist *c = cols[lastcol >= 0 && lastcol < INSERT_COLLISTS ? lastcol : 0];
    if (c) {
        local += c->count() * static_cast<std::int32_t>(sizeof(fldinfo_t));
        own += c->count() * static_cast<std::int32_t>(sizeof(fldinfo_t));
    }
    if (vals)
        local += exprlist_size(vals);
    else
        qe.sz(local);
    local += vallist_hostsizes(vallist);
    local += nchk * static_cast<std::int32_t>(sizeof(xec_chk_t));
    if (chkopt)
        chkopt->sz(local);
    total += local;
    sz_leave("insert_t::sz ", local, own);
}

bool sql_insert_t::is_dml() { return true; }
qexpinfo_t *sql_insert_t::vm_get_qexpinfo() { return &qe; }


// ---------------------------------------------------------------------------------------------
// sql_update_t

void sql_update_t::build(const char *u, qexpinfo_t &q, const char *cursor) {
    name_copy(user, u, sizeof user);
    q.updt = 1;
    qexp = cursor ? static_cast<qexp_t *>(new qexp_cur_t(q, cursor)) : new qexp_dml_t(q);
    rows = new_rowlist();
}

sql_update_t::sql_update_t(const char *u, qexpinfo_t &q, ptr_list_t *set, std::uint8_t b, ptr_list_t *subqs)
    : b(b), setlist(set), subqs(subqs) {
    build(u, q, nullptr);
}

sql_update_t::sql_update_t(const char *u, qexpinfo_t &q, ptr_list_t *set, ptr_list_t *subqs, const char *cursor)
    : b(0), setlist(set), subqs(subqs) {
    build(u, q, cursor);
}

sql_update_t::~sql_update_t() {
    xec_release();
    hm_free(setlist);
    // A SET subquery shares the statement's table and expression lists: only its tree and its
    // row ids are its own.
    const dls_head_t *tables = qexp ? qexp->rec.tables : nullptr;
    const sql_pexprlist *exprs = qexp ? qexp->rec.pelist : nullptr;
    if (subqs) {
        pl_node_t *n = subqs->head();
        for (int i = 0, c = subqs->count(); i < c; ++i) {
            pl_node_t *next = n->next;
            auto *s = static_cast<subq_item_t *>(n->item);
            if (s->qe.tables == tables)
                s->qe.tables = nullptr;
            if (s->qe.pelist == exprs)
                s->qe.pelist = nullptr;
            free_qexp_parts(s->qe);
            hm_free(s);
            n = next;
        }
    }
    delete qexp;
    hm_free(rows);
    hm_free(subqs);
    for (int i = 0; i <= lastblk && i < UPDATE_BLOCKS; ++i)
        hm_free(blocks[i]);
    hm_free(block);
    free_values_of(vallist);
    for (int i = 0; chks && i < nchk; ++i)
        delete chks[i].obj;
    hm_free(chks);
    hm_free(chkopt);
}

void sql_update_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = sizeof(sql_update_t);
    if (setlist) {
        pl_iter_t it(*setlist);
        while (auto *s = static_cast<upd_item_t *>(it.next())) {
            local += sizeof(upd_item_t);
            if (s->kind == 1 && s->expr)
                s->expr->sz(local);
            if (s->value)
                local += s->value->data_max_hostsize();
        }
    }
    if (qexp)
        qexp->sz(local);
    if (subqs)
        local += subqs->count() * static_cast<std::int32_t>(sizeof(qexpinfo_t));
    local += vallist_hostsizes(vallist);
    local += nchk * static_cast<std::int32_t>(sizeof(xec_updchk_t));
    if (chkopt)
        chkopt->sz(local);
    total += local;
    sz_leave("update_t::sz ", local, sizeof(sql_update_t));
}

bool sql_update_t::is_dml() { return true; }
qexpinfo_t *sql_update_t::vm_get_qexpinfo() { return qexp ? qexp->get_qexpinfo() : nullptr; }


// ---------------------------------------------------------------------------------------------
// sql_delete_t

sql_delete_t::sql_delete_t(const char *u, const qexpinfo_t &q, std::uint8_t b) : b(b) {
    name_copy(user, u, sizeof user);
    qexp = new qexp_dml_t(q);
    rows = new_rowlist();
}

sql_delete_t::sql_delete_t(const char *u, const qexpinfo_t &q, const char *cursor) : b(0) {
    name_copy(user, u, sizeof user);
    qexp = new qexp_cur_t(q, cursor);
    rows = new_rowlist();
}

sql_delete_t::~sql_delete_t() {
    xec_release();
    delete qexp;
    for (int i = 0; chks && i < nchk; ++i)
        hm_free(chks[i].block);
    hm_free(chks);
}

void sql_delete_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0;
    if (qexp)
        qexp->sz(local);
    local += sizeof(sql_delete_t) + nchk * static_cast<std::int32_t>(sizeof(xec_chk_t));
    total += local;
    sz_leave("delete_t::sz ", local, sizeof(sql_delete_t));
}

bool sql_delete_t::is_dml() { return true; }
qexpinfo_t *sql_delete_t::vm_get_qexpinfo() { return qexp ? qexp->get_qexpinfo() : nullptr; }


// ---------------------------------------------------------------------------------------------
// sql_proc_t

sql_proc_t::sql_proc_t(const char *o, const char *n, const char *t, ptr_list_t *l1, ptr_list_t *l2, int results)
    : list1(l1), list2(l2), hasargs(results > 0 ? 1 : 0) {
    name_copy(owner, o, sizeof owner);
    name_copy(name, n, sizeof name);
    name_copy(third, t, sizeof third);
    if (sqlproc_ctor(owner, name, &proc) != ST_OK)
        err_trace(MOD_XEC, "sql_proc_t_ctor", "no such procedure");
}

sql_proc_t::~sql_proc_t() {
    delete proc;
    hm_free(xblock1);
    hm_free(xblock2);
    hm_free(list1);
    hm_free(list2);
}

bool sql_proc_t::is_proc() { return true; }
bool sql_proc_t::is_dml() { return true; }

void sql_proc_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) { sql_cmd_t::init(st, id, ca); }

// ---------------------------------------------------------------------------------------------
// sql_chkopt_t

sql_chkopt_t::sql_chkopt_t(const qexpinfo_t &q, std::int32_t tmpidx, const char *o, const char *t, dblink_t *link,
                           std::int16_t s1, std::int16_t s2)
    : qe(q), tmpidx(tmpidx), link(link), s1(s1), s2(s2) {
    name_copy(owner, o, sizeof owner);
    name_copy(tblname, t, sizeof tblname);
    tblinfo_t tbl;
    tblinfo_init(&tbl);
    name_copy(tbl.owner, owner, sizeof tbl.owner);
    name_copy(tbl.tblname, tblname, sizeof tbl.tblname);
    status_t st;
    ddm_get_tblid(st, owner, &tbl, 0);
    if (st != ST_OK)
        err_trace(MOD_XEC, "sql_chkopt_t::ctor", "table lookup failed");
    if (!tbl.rsshdl && (rss_hdl_ctor(nullptr, tbl.context, &tbl.rsshdl) != ST_OK || !tbl.rsshdl))
        err_trace(MOD_XEC, "rss_hdl_ctor", "no record storage handle");
    if (tbl.rsshdl && (tbl.rsshdl->tid_hdl_ctor(&tid) != ST_OK || !tid))
        err_trace(MOD_XEC, "tid_hdl_ctor", "no row id");
    // The handles of the lookup are the checker's only for making its row id.
    tblinfo_free(&tbl);
}

void *sql_chkopt_t::operator new(std::size_t bytes) noexcept { return hm_alloc(bytes); }
void sql_chkopt_t::operator delete(void *block) noexcept { hm_free(block); }

void sql_chkopt_t::sz(std::int32_t &total) {
    sz_enter();
    std::int32_t local = 0;
    qe.sz(local);
    local += sizeof(sql_chkopt_t);
    total += local;
    sz_leave("chkopt_t::sz ", local, sizeof(sql_chkopt_t));
}

void sql_chkopt_t::print() {
    elog_trace() << "CHKOPT TREE.\n";
    if (qe.root)
        qe.root->print(0, &qe);
    elog_trace() << "\n";
    sql_print_tbllist(elog_trace(), qe.tables);
}

bool sql_chkopt_t::xec_isauth(const char *) { return true; }
