// The dynamic index node's answers to the optimizer: whether the index over its temporary table
// can serve a key list, whether it is an index scan, and its turn into an index scan of that
// index, after which what the index scan no longer tests comes back as a restriction above it.
//
//   qt_didx_t::chkidx, chkmcidx     the index serves one key column, or a key list by its first
//   qt_didx_t::chk_idxscan          the node's index-scan information, when it is an index scan
//   qt_didx_t::setidx, setmcidx     the table-scan part becomes an index scan for the key columns
//   qt_didx_t::set_idxscan          the table-scan part becomes an index scan with key records
//   qt_didx_t::get_sortlist, isdistinct, ismcdistinct, get_rsts, is_singletpl, get_ttblno
//
// Key lists name output positions; the column at position p is the column reference that
// fldids holds at p, whose column number is the temporary table's field number (the keys are
// fields 0 .. k-1). setidx hands the table-scan part a copy of the node's own index description
// (the description of its table), as chkidx reports it.
#include "engine/dict/ddm.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"

#include <cstring>
#include <vector>

namespace {

constexpr int ROWID_COLUMN = 501;

etree_t *fldids_expr(qt_didx_t &n, qexpinfo_t *qe, int p) {
    pe_item_t *e = n.fldids ? n.fldids->at(p) : nullptr;
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

int fldids_count(const qt_didx_t &n) { return n.fldids ? n.fldids->count() : 0; }

// The column reference of output position p.
etree_t *key_column(qt_didx_t &n, qexpinfo_t *qe, int p, const char *tag) {
    if (p < 0 || p >= fldids_count(n)) {
        err_trace(MOD_OPT, tag, "no fldref for penum in  didx");
        return nullptr;
    }
    etree_t *x = fldids_expr(n, qe, p);
    if (!x)
        err_trace(MOD_OPT, tag, "2");
    return x;
}

int column_no(etree_t *ref) {
    fldinfo_t *f = ref ? ref->get_fld() : nullptr;
    return f ? f->colid.value() : -1;
}

// The first fldids position whose column reference has column number c; -1 when none.
int position_of(qt_didx_t &n, qexpinfo_t *qe, int c, const char *tag, const char *no_fld, const char *none) {
    for (int i = 0; i < fldids_count(n); ++i) {
        fldinfo_t *f = fldids_expr(n, qe, i) ? fldids_expr(n, qe, i)->get_fld() : nullptr;
        if (!f) {
            err_trace(MOD_OPT, tag, no_fld);
            continue;
        }
        if (f->colid.value() == c)
            return i;
    }
    err_trace(MOD_OPT, tag, none);
    return -1;
}

bool check(qt_didx_t &n, qexpinfo_t *qe, ptr_list_t *cols, bool several, std::uint8_t &desc, std::uint8_t &uniq,
           std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *idx, const char *tag) {
    if (!n.left)
        err_trace(MOD_OPT, tag, "1");
    const int count = cols ? cols->count() : 0;
    if ((several ? count < 1 : count != 1) || n.iscan == 1)
        return false;
    if (column_no(key_column(n, qe, numlist_at(cols, 0), tag)) != 0)
        return false;
    if (!n.didx || !idx) {
        err_trace(MOD_OPT, tag, "didx without idxinfo");
        return false;
    }
    if (idxinfo_copy(idx, n.didx) != ST_OK)
        return false;
    if (several &&
        ((idx->keycols && idx->nkeys > 0 && idx->keycols[0] == ROWID_COLUMN) || std::strcmp(idx->name, "TIDIDX") == 0))
        return false;
    dtype = width = -1;
    if (n.didx->keytype && n.didx->keywidth && n.didx->nkeys > 0) {
        dtype = n.didx->keytype[0];
        width = n.didx->keywidth[0];
    }
    if (idx->nkeys > 1) {
        idx->type[0] = 'D';
        idx->type[1] = '\0';
    }
    desc = idx->order[0] != 'A' && idx->order[0] != 'a';
    uniq = idx->type[0] == 'U' || idx->type[0] == 'u';
    rss_hdl_t *h = opt_rss_of(qe ? qe->table(n.tblno) : nullptr, tag);
    noorder = !(h && sm_query_flag(h, idx->method[0], 6));
    return true;
}

// The residual comparison now reads the node's output columns: its left operand, a column of
// the temporary table, becomes a reference to the output column that holds it.
void read_outputs(qt_didx_t &n, qexpinfo_t *qe, etree_t *cmp, const char *tag) {
    fldinfo_t *f = opt_left_column(cmp, tag);
    if (!f)
        return;
    const int p = position_of(n, qe, f->colid.value(), tag, "10-C", "10-D");
    if (p < 0)
        return;
    if (etree_t *ref = opt_get_pexpr(p))
        opt_replace_left(cmp, ref);
}

// The old key predicates, now tested above the node: a single comparison's left operand
// becomes the first key column's output; each comparison of an AND chain has its own
// translated, from the top: the right operands down the chain, then the last left one.
void rewrite_residual(qt_didx_t &n, qexpinfo_t *qe, etree_t *r, int first_key, const char *tag) {
    if (r->psr_nodetype() != ET_LOGOP) {
        if (!r->le()) {
            err_trace(MOD_OPT, tag, "11");
            return;
        }
        if (etree_t *ref = opt_get_pexpr(first_key))
            opt_replace_left(r, ref);
        return;
    }
    for (etree_t *node = r; node;) {
        read_outputs(n, qe, node->re(), tag);
        etree_t *l = node->le();
        if (l && l->psr_nodetype() == ET_LOGOP) {
            node = l;
            continue;
        }
        read_outputs(n, qe, l, tag);
        break;
    }
}

// A restriction over the node on predicate element predno; null after "No mem !".
qtree_t *restrict_over(qt_didx_t &n, int predno, const char *tag) {
    auto *targets = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    auto *r = targets ? new qt_restrict_t(tree_kids_t{nullptr, nullptr, opt_take_nodeid()},
                                          qt_base_t{nullptr, targets, nullptr}, predno)
                      : nullptr;
    if (!r) {
        opt_nomem(tag);
        return nullptr;
    }
    r->set_lchild(&n);
    return r;
}

void use_index(qt_didx_t &n, qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *desc, int nbind, bool several,
               qtree_t *&node, const char *tag) {
    node = &n;
    if (!n.left)
        err_trace(MOD_OPT, tag, "1");
    const int count = cols ? cols->count() : 0;
    if (several ? count < 1 : count != 1) {
        err_trace(MOD_OPT, tag, "3");
        return;
    }
    const int first = numlist_at(cols, 0);
    etree_t *c1 = key_column(n, qe, first, tag);
    if (!desc)
        return;
    if (keypred < 0) {
        desc->keyop = -1;
        desc->wholeidx = 1;
        desc->scanpos = 6;
    } else {
        etree_t *p = qe ? qe->expr(keypred) : nullptr;
        if (!p) {
            err_trace(MOD_OPT, tag, "6");
            return;
        }
        etree_t *chain = opt_copy_expr(c1, p);
        if (!chain)
            err_trace(MOD_OPT, tag, "7");
        for (int j = 1; chain && several && j < nbind; ++j) {
            etree_t *tail = chain;
            while (tail->next)
                tail = tail->next;
            for (int i = 1; i < count; ++i) {
                etree_t *ref = key_column(n, qe, numlist_at(cols, i), tag);
                fldinfo_t *f = ref ? ref->get_fld() : nullptr;
                if (!f) {
                    err_trace(MOD_OPT, tag, "8a");
                    continue;
                }
                if (!desc->keycols || f->colid.value() != desc->keycols[j])
                    continue;
                if (!(tail->next = opt_copy_expr(ref, p)))
                    err_trace(MOD_OPT, tag, "9");
                break;
            }
        }
        p->set_lchild(chain);
        desc->wholeidx = 0;
        const int code = p->get_relop();
        if (code < 0)
            err_trace(MOD_OPT, tag, "8");
        desc->keyop = code;
        if (opt_search_kind(code) >= 0)
            desc->scanpos = opt_search_kind(code);
        else
            err_trace(MOD_OPT, tag, "9");
    }
    int residual = -1;
    n.qt_tbl_t::set_iscan(qe, desc, keypred, residual);
    if (residual < 0)
        return;
    etree_t *r = qe ? qe->expr(residual) : nullptr;
    if (!r) {
        err_trace(MOD_OPT, tag, "10");
        return;
    }
    rewrite_residual(n, qe, r, first, tag);
    if (qtree_t *above = restrict_over(n, residual, tag))
        node = above;
}

} // namespace

bool qt_didx_t::chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                       int &dtype, int &width, idxinfo_t *x) {
    return check(*this, qe, cols, false, desc, uniq, noorder, dtype, width, x, "project::chkidx");
}

bool qt_didx_t::chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                         std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    return check(*this, qe, cols, true, desc, uniq, noorder, dtype, width, x, "didx::chkmcidx");
}

bool qt_didx_t::chk_idxscan(qexpinfo_t *qe, idxinfo_t *&x) {
    if (!qe || !qe->table(ttblno))
        err_trace(MOD_OPT, "tbl::chk_idxscan", "1");
    if (iscan == 0)
        return false;
    x = idx;
    return true;
}

void qt_didx_t::setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) {
    idxinfo_t own(on_heap);
    if (didx)
        idxinfo_copy(&own, didx);
    use_index(*this, qe, cols, keypred, &own, 1, false, node, "project::setidx");
    own.idx_free();
}

void qt_didx_t::setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys, qtree_t *&node) {
    use_index(*this, qe, cols, keypred, x, nkeys, true, node, "project::setmcidx");
}

status_t qt_didx_t::set_idxscan(qexpinfo_t *qe, ptr_list_t *cols, idxinfo_t *x, qtree_t *&node,
                                sql_predlist *&oldkeys) {
    static const char tag[] = "project::set_idxscan";
    node = this;
    if (!left)
        err_trace(MOD_OPT, tag, "1");
    opt_keys_through(qe, x, fldids, tag);
    qtree_t *unused = nullptr;
    sql_predlist *former = nullptr;
    if (status_t st = qt_tbl_t::set_idxscan(qe, cols, x, unused, former); st != ST_OK)
        return st;
    if (!former || former->count() == 0) {
        delete former;
        return ST_OK;
    }
    etree_t *all = nullptr;
    pl_iter_t it(*former);
    while (auto *p = static_cast<pred_item_t *>(it.next())) {
        if (!p->pred)
            continue;
        const int pos = position_of(*this, qe, p->colid, tag, "5", "6");
        if (etree_t *ref = pos >= 0 ? opt_get_pexpr(pos) : nullptr)
            opt_replace_left(p->pred, ref);
        all = all ? get_logop(all, 0, p->pred) : p->pred;
    }
    delete former;
    oldkeys = nullptr;
    const int predno = all ? addexpr(qe, all) : -1;
    if (predno < 0)
        return ST_OK;
    if (qtree_t *above = restrict_over(*this, predno, tag))
        node = above;
    return ST_OK;
}

void qt_didx_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {}
namespace {

// A probe finds rows of the child: distinct on what the child's rows are distinct on.
bool didx_distinct(qt_didx_t &n, qexpinfo_t *qe, ptr_list_t *cols, bool several) {
    std::vector<int> below;
    for (int i = 0; cols && i < cols->count(); ++i) {
        const int c = numlist_at(cols, i);
        pe_item_t *e = n.pelist && c >= 0 && c < n.pelist->count() ? n.pelist->at(c) : nullptr;
        etree_t *x = e ? (e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr) : nullptr;
        if (!x || x->psr_nodetype() != ET_PEXPR)
            return false;
        below.push_back(x->get_penum());
    }
    ptr_list_t *list = n.left && !below.empty() ? opt_numbers(below, "didx::isdistinct") : nullptr;
    const bool ok = list && opt_distinct(n.lq(), qe, list, several);
    opt_free_numbers(list);
    return ok;
}

} // namespace

bool qt_didx_t::isdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return didx_distinct(*this, qe, cols, false); }
bool qt_didx_t::ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return didx_distinct(*this, qe, cols, true); }
void qt_didx_t::get_rsts(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *&) {}
bool qt_didx_t::is_singletpl() { return left && lq()->is_singletpl(); }
int qt_didx_t::get_ttblno() { return -1; }
