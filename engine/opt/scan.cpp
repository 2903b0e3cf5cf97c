// Index-scan state of the table nodes: set_iscan and the single-row question is_singletpl.
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"


// ---------------------------------------------------------------------------------------------
// set_iscan

namespace {

// The key predicate list of one comparison: the element's comparison, the column of its left
// operand and its operator code.
sql_predlist *one_keypred(qexpinfo_t *qe, int keypred) {
    etree_t *cmp = qe ? qe->expr(keypred) : nullptr;
    if (!cmp) {
        err_trace(MOD_OPT, "tbl::set_iscan", "no key predicate");
        return nullptr;
    }
    auto *list = opt_mem_ok() ? new (on_heap) sql_predlist(0) : nullptr;
    auto *p = opt_mem_ok() ? static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t))) : nullptr;
    if (!list || !p) {
        delete list;
        hm_free(p);
        opt_nomem("tbl::set_iscan");
        return nullptr;
    }
    list->set_ownership(PL_OWN_HEAP);
    fldinfo_t *f = cmp->le() ? cmp->le()->get_fld() : nullptr;
    p->op = cmp->get_relop();
    p->colid = f ? static_cast<std::int16_t>(f->colid.value()) : std::int16_t(-1);
    p->pred = cmp;
    list->add(p);
    return list;
}

// The old key predicates joined by AND into one new element; its number, or -1.
int keypreds_element(qexpinfo_t *qe, sql_predlist *preds) {
    etree_t *all = nullptr;
    pl_iter_t it(*preds);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (!p->pred)
            continue;
        all = all ? get_logop(all, 0, p->pred) : p->pred;
        if (!all)
            return -1;
    }
    return all ? addexpr(qe, all) : -1;
}

} // namespace

void opt_keys_through(qexpinfo_t *qe, idxinfo_t *x, sql_pelist *out, const char *tag) {
    if (!x || !x->preds)
        return;
    pl_iter_t it(*x->preds);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (!p->pred)
            continue;
        etree_t *root = p->pred;
        p->pred->subst_pexprs(qe, out, root);
        if (root != p->pred)
            err_trace(MOD_OPT, tag, "key predicate replaced");
    }
}

idxinfo_t *opt_scan_record(const idxinfo_t *rec, const char *tag) {
    auto *copy = opt_mem_ok() ? new (on_heap) idxinfo_t(on_heap) : nullptr;
    if (!copy || idxinfo_copy(copy, rec) != ST_OK) {
        delete copy;
        opt_nomem(tag);
        return nullptr;
    }
    copy->preds = nullptr;
    copy->keyvals = copy->covvals = copy->colvals = nullptr;
    copy->keyblock = nullptr;
    copy->scanhdl = nullptr;
    return copy;
}

// The table becomes an index scan of a heap copy of the record. The copy owns a key predicate
// list of its own (the caller's record and its lists stay the caller's).
void qt_tbl_t::set_iscan(qexpinfo_t *qe, idxinfo_t *rec, int keypred, int &oldkey) {
    if (!rec || rec->tblno != tblno)
        return;
    oldkey = -1;
    if (iscan == 1 && idx) {
        if (!(idx->idxid[1] == rec->idxid[1]))
            elog_errorf("%s idxid mismatch tnid %d inid %d \n", "tbl::set_iscan", idx->idxid[1].value(),
                        rec->idxid[1].value());
        if (idx->preds && idx->preds->count() > 0) {
            if (keypred < 0)
                return;
            oldkey = keypreds_element(qe, idx->preds);
        }
        drop_iscan();
    }
    sql_predlist *preds = nullptr;
    if (keypred >= 0 && !(preds = one_keypred(qe, keypred)))
        return;
    idxinfo_t *copy = opt_scan_record(rec, "tbl::set_iscan");
    if (!copy) {
        delete preds;
        return;
    }
    copy->preds = preds;
    idx = copy;
    iscan = 1;
    optbyte = 1;
    keype[0] = keypred;
}

// The dynamic index is a scan of its own index over its temporary table; a record for the
// tables below goes to its input.
void qt_didx_t::set_iscan(qexpinfo_t *qe, idxinfo_t *rec, int keypred, int &oldkey) {
    qtree_t::set_iscan(qe, rec, keypred, oldkey);
}

void qt_remtbl_t::set_iscan(qexpinfo_t *, idxinfo_t *, int, int &) {
    err_trace(MOD_OPT, "remtbl::set_iscan", "not a stored table");
}

void qt_project_t::set_iscan(qexpinfo_t *qe, idxinfo_t *rec, int keypred, int &oldkey) {
    opt_keys_through(qe, rec, pelist, "project::set_iscan");
    qtree_t::set_iscan(qe, rec, keypred, oldkey);
}

// ---------------------------------------------------------------------------------------------
// is_singletpl

// An index scan for "=" on every key column of a unique index yields at most one row.
bool qt_tbl_t::is_singletpl() {
    if (iscan != 1 || !idx || idx->wholeidx || idx->keyop != 0)
        return false;
    if (idx->type[0] != 'U' && idx->type[0] != 'u')
        return false;
    if (!idx->preds || idx->preds->count() == 0)
        return false;
    auto *p = idx->preds->at(0);
    int row = 0;
    for (etree_t *x = p && p->pred ? p->pred->le() : nullptr; x; x = x->next)
        ++row;
    return row >= idx->nkeys;
}
