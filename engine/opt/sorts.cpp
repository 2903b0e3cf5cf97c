// The sort phase and the operations that describe and request orders: the order a subtree
// delivers, whether an index can deliver the order of given columns, whether rows are distinct
// on them, and the turn of a table into an index scan that delivers the order.
//
//   get_sortlist            the order a subtree delivers (a sort's keys, an ordered index scan)
//   chkidx, chkmcidx        an index can deliver the order of one column (of several)
//   isdistinct, ismcdistinct   the rows are distinct on the columns
//   opt_distinct            the same asked of any node, through the output lists of sorts
//   setidx, setmcidx        the table below becomes an index scan delivering the order
//   isidxfld, ismcidxfld    the expression is a table column that leads an index (or the row id)
//   qt_sort_t::opt_sorts    phase 8: a sort whose order the input delivers, or an index can
//                           deliver at no greater cost, goes
//
// Orders are single-column here: a table reports only the first key column of its index.
#include "engine/dict/ddm.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int ROWID_COLUMN = 501;
constexpr int OID_COLUMN = 0; // a class table's object id, which its row id carries
constexpr int ORDERED = 6;    // capability kind: the index returns rows in key order

std::vector<int> items(const ptr_list_t *list) {
    std::vector<int> out;
    for (int i = 0; list && i < list->count(); ++i)
        out.push_back(numlist_at(list, i));
    return out;
}

// The expression of element i of an output list.
etree_t *output(qexpinfo_t *qe, sql_pelist *out, int i) {
    pe_item_t *e = out && i >= 0 && i < out->count() ? out->at(i) : nullptr;
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

// The child column output column i plainly refers to, or -1.
int plain(qexpinfo_t *qe, sql_pelist *out, int i) {
    etree_t *x = output(qe, out, i);
    return x && x->psr_nodetype() == ET_PEXPR ? x->get_penum() : -1;
}

// The columns translated through an output list into the child's columns; false when one is
// not a plain reference.
bool translate(qexpinfo_t *qe, sql_pelist *out, const ptr_list_t *cols, ptr_list_t *&below, const char *tag) {
    std::vector<int> child;
    for (int c : items(cols)) {
        const int k = plain(qe, out, c);
        if (k < 0)
            return false;
        child.push_back(k);
    }
    below = opt_numbers(child, tag);
    return below != nullptr;
}

bool is_desc(const idxinfo_t &x) { return x.order[0] != 'A' && x.order[0] != 'a'; }
bool is_unique(const idxinfo_t &x) { return x.type[0] == 'U' || x.type[0] == 'u'; }
bool is_tididx(const idxinfo_t &x) { return std::strcmp(x.name, "TIDIDX") == 0; }

qt_tbl_t *table_child(qtree_t *n) {
    return n->left && n->lq()->nodetype() == NODE_TBL ? static_cast<qt_tbl_t *>(n->lq()) : nullptr;
}

// Whether tbl, as a scan of idx's table, can still deliver idx's order: it is not an index scan,
// or one over the same index.
bool scan_allows(qexpinfo_t *qe, qt_tbl_t *tbl, const idxinfo_t &x) {
    idxinfo_t *used = nullptr;
    return !tbl->is_iscan(qe, x.idxid[0], used) || !used || used->idxid[1] == x.idxid[1];
}

// The index checks of a projection over a table: the first column leads an index whose
// summaries the dictionary gives; the answers of chkidx and chkmcidx.
bool check_over_table(qt_project_t &p, qt_tbl_t *tbl, qexpinfo_t *qe, const ptr_list_t *cols, bool several,
                      std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder, int &dtype, int &width,
                      idxinfo_t *x, const char *tag) {
    etree_t *first = output(qe, p.pelist, numlist_at(cols, 0));
    if (!first || !x)
        return false;
    if (!(several ? first->ismcidxfld(qe, tbl, x) : first->isidxfld(qe, tbl, x)))
        return false;
    if (several && is_tididx(*x)) {
        // A class table's object id: a lookup of one row by its id (no order, no summaries).
        if (x->keycols[0] != OID_COLUMN || !scan_allows(qe, tbl, *x))
            return false;
        desc = 0, uniq = 1, noorder = 1;
        dtype = DT_INTEGER, width = 4;
        return true;
    }
    tblinfo_t *t = qe ? qe->table(tbl->tblno) : nullptr;
    opt_env_t *env = opt_env();
    if (!t || !env)
        return false;
    status_t st;
    int count = 0;
    ddm_get_idxdesc(st, t->owner, t->tblname, t->dblink, env->idxsum, OPT_IDXSUMS, count);
    if (st != ST_OK || count <= 0)
        return false;
    dtype = width = -1;
    for (int i = 0; i < count && i < OPT_IDXSUMS; ++i) {
        const ddm_idxsum_t &s = env->idxsum[i];
        if (s.idxid != x->idxid[1].value())
            continue;
        if (dtype < 0 && (!several || s.keypos == 0)) {
            dtype = s.dtype;
            width = s.width;
        }
        if (several && x->prefix && x->keytype && x->keywidth && s.keypos >= 0 && s.keypos < x->nkeys) {
            x->keytype[s.keypos] = s.dtype;
            x->keywidth[s.keypos] = s.width;
        }
    }
    rss_hdl_t *h = opt_rss_of(t, tag);
    if (!scan_allows(qe, tbl, *x))
        return false;
    desc = is_desc(*x);
    uniq = is_unique(*x);
    noorder = !(h && sm_query_flag(h, x->method[0], ORDERED));
    return true;
}

bool project_check(qt_project_t &p, qexpinfo_t *qe, ptr_list_t *cols, bool several, std::uint8_t &desc,
                   std::uint8_t &uniq, std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    const int n = cols ? cols->count() : 0;
    if (several ? n < 1 : n != 1)
        return false;
    const char *tag = several ? "project::chkmcidx" : "project::chkidx";
    if (qt_tbl_t *tbl = table_child(&p))
        return check_over_table(p, tbl, qe, cols, several, desc, uniq, noorder, dtype, width, x, tag);
    if (!p.left)
        return false;
    ptr_list_t *below = nullptr;
    if (!translate(qe, p.pelist, cols, below, tag))
        return false;
    const bool ok = several ? p.lq()->chkmcidx(qe, below, desc, uniq, noorder, dtype, width, x)
                            : p.lq()->chkidx(qe, below, desc, uniq, noorder, dtype, width, x);
    opt_free_numbers(below);
    return ok;
}

// Whether a grouping projection's output columns cols hold every one of its grouping keys:
// one row per group, so its rows are distinct on them.
bool groups_named(qt_project_t &p, qexpinfo_t *qe, const std::vector<int> &asked) {
    if (!p.attr.aggr || !p.attr.grplist || p.attr.grplist->count() == 0)
        return false;
    for (int g = 0; g < p.attr.grplist->count(); ++g) {
        etree_t *key = output(qe, p.attr.grplist, g);
        if (!key || key->psr_nodetype() != ET_PEXPR)
            return false;
        const bool named = std::any_of(asked.begin(), asked.end(),
                                       [&](int c) { return plain(qe, p.pelist, c) == key->get_penum(); });
        if (!named)
            return false;
    }
    return true;
}

// Whether output column c of a projection over tbl names each row once: the table's row id, or
// the object id of a class table (a document's object ids are unique). A scan delivers a row
// once, whatever its access path.
bool names_one_row(qexpinfo_t *qe, qt_tbl_t *tbl, sql_pelist *out, int c) {
    etree_t *x = output(qe, out, c);
    fldinfo_t *f = x && x->is_col_ref() ? x->get_fld() : nullptr;
    if (!f)
        return false;
    if (f->colid.value() == ROWID_COLUMN)
        return true;
    tblinfo_t *t = qe ? qe->table(tbl->tblno) : nullptr;
    return f->colid.value() == OID_COLUMN && t && !t->temp && sm_keyed_by_oid(t->tblid);
}

bool project_distinct(qt_project_t &p, qexpinfo_t *qe, ptr_list_t *cols, bool several) {
    if (p.attr.errmulti == 1)
        return true;
    const std::vector<int> asked = items(cols);
    // The executor drops a DISTINCT projection's repeated rows as they follow each other, so
    // only over a sort are its rows distinct.
    if (p.attr.distinct && p.left && p.lq()->nodetype() == NODE_SORT) {
        bool all = true;
        for (int i = 0; all && i < p.get_nexprs(qe); ++i)
            all = std::find(asked.begin(), asked.end(), i) != asked.end();
        if (all)
            return true;
    }
    if (asked.empty() || !p.left)
        return false;
    if (groups_named(p, qe, asked))
        return true;
    qt_tbl_t *tbl = table_child(&p);
    if (!tbl) {
        ptr_list_t *below = nullptr;
        if (!translate(qe, p.pelist, cols, below, "project::isdistinct"))
            return false;
        const bool ok = opt_distinct(p.lq(), qe, below, several);
        opt_free_numbers(below);
        return ok;
    }
    if (std::any_of(asked.begin(), asked.end(), [&](int c) { return names_one_row(qe, tbl, p.pelist, c); }))
        return true;
    etree_t *first = output(qe, p.pelist, asked[0]);
    idxinfo_t x(on_heap);
    bool ok = first && (several ? first->ismcidxfld(qe, tbl, &x) : first->isidxfld(qe, tbl, &x)) &&
              scan_allows(qe, tbl, x) && is_unique(x);
    // A unique index of several columns is unique only on all of them.
    if (ok && x.nkeys > 1)
        ok = false;
    x.idx_free();
    return ok;
}

// The input columns of a join key's chain, each a plain reference to a column from first up to
// (not including) end of the join's numbering, relative to first; false for any other chain.
bool key_columns(qexpinfo_t *qe, int key, int first, int end, std::vector<int> &out) {
    for (etree_t *x = key >= 0 && qe ? qe->expr(key) : nullptr; x; x = x->next) {
        if (x->psr_nodetype() != ET_PEXPR || x->get_penum() < first || x->get_penum() >= end)
            return false;
        out.push_back(x->get_penum() - first);
    }
    return !out.empty();
}

bool distinct_cols(qtree_t *in, qexpinfo_t *qe, const std::vector<int> &cols, bool several) {
    ptr_list_t *list = opt_numbers(cols, "join::isdistinct");
    const bool ok = list && opt_distinct(in, qe, list, several);
    opt_free_numbers(list);
    return ok;
}

// An equality join of an input distinct on its key columns meets each row of the other input
// at most once: its rows are distinct on columns of that other input that are distinct there.
bool keyed_once(qt_join_t &j, qexpinfo_t *qe, const std::vector<int> &lc, const std::vector<int> &rc, bool several) {
    if (j.jtype != CMP_EQ)
        return false;
    const int l = j.lq()->get_nexprs(qe), r = j.rq()->get_nexprs(qe);
    std::vector<int> lk, rk;
    if (!key_columns(qe, j.lkey_penum, 0, l, lk) || !key_columns(qe, j.rkey_penum, l, l + r, rk))
        return false;
    if (!rc.empty() && distinct_cols(j.lq(), qe, lk, true) && distinct_cols(j.rq(), qe, rc, several))
        return true;
    return !lc.empty() && distinct_cols(j.rq(), qe, rk, true) && distinct_cols(j.lq(), qe, lc, several);
}

bool join_distinct(qt_join_t &j, qexpinfo_t *qe, ptr_list_t *cols, bool several) {
    if (j.outer || j.outer_condn || j.ojpred_exists || !j.left || !j.right)
        return false;
    const int l = j.lq()->get_nexprs(qe);
    std::vector<int> lc, rc;
    for (int c : items(cols))
        (c < l ? lc : rc).push_back(c < l ? c : c - l);
    // An input of one row at most (an uncorrelated scalar subquery, a lookup of one key) lets each
    // row of the other one through once at most.
    if (!rc.empty() && j.lq()->is_singletpl() && distinct_cols(j.rq(), qe, rc, several))
        return true;
    if (!lc.empty() && j.rq()->is_singletpl() && distinct_cols(j.lq(), qe, lc, several))
        return true;
    if (j.lkey_penum < 0 || j.rkey_penum < 0)
        return false;
    if (j.lq()->is_singletpl() && j.rq()->is_singletpl())
        return true;
    if (keyed_once(j, qe, lc, rc, several))
        return true;
    if (lc.empty() || rc.empty())
        return false;
    if (!distinct_cols(j.lq(), qe, lc, several) || !distinct_cols(j.rq(), qe, rc, several))
        return false;
    const std::vector<int> asked = items(cols);
    auto has = [&](int c) { return std::find(asked.begin(), asked.end(), c) != asked.end(); };
    if (j.jtype == 8) {
        for (int c = 0; c < l + j.rq()->get_nexprs(qe); ++c)
            if (!has(c))
                return false;
        return true;
    }
    for (int key : {j.lkey_penum, j.rkey_penum})
        for (etree_t *x = qe ? qe->expr(key) : nullptr; x; x = x->next)
            if (x->psr_nodetype() != ET_PEXPR || !has(x->get_penum()))
                return false;
    return true;
}

// The old key predicates the table gave up, now a restriction above the projection: each
// comparison reads the projection's output column with its column id.
qtree_t *old_keys_above(qt_project_t &p, qexpinfo_t *qe, int element, int ordering_col, const char *tag) {
    etree_t *r = qe ? qe->expr(element) : nullptr;
    if (!r)
        return &p;
    auto rewrite = [&](etree_t *cmp) {
        fldinfo_t *f = opt_left_column(cmp, tag);
        if (!f)
            return;
        int at = -1;
        for (int i = 0; at < 0 && i < p.get_nexprs(qe); ++i) {
            etree_t *x = output(qe, p.pelist, i);
            fldinfo_t *g = x ? x->get_fld() : nullptr;
            if (g && g->colid == f->colid)
                at = i;
        }
        if (at < 0) {
            err_trace(MOD_OPT, tag, "10-C");
            return;
        }
        etree_t *ref = opt_get_pexpr(at);
        if (!ref) {
            err_trace(MOD_OPT, tag, "10-D");
            return;
        }
        opt_replace_left(cmp, ref);
    };
    if (r->psr_nodetype() == ET_LOGOP) {
        std::vector<etree_t *> stack{r};
        while (!stack.empty()) {
            etree_t *x = stack.back();
            stack.pop_back();
            if (x->psr_nodetype() == ET_LOGOP) {
                for (etree_t *c : {x->le(), x->re()})
                    if (c)
                        stack.push_back(c);
            } else {
                rewrite(x);
            }
        }
    } else if (etree_t *ref = r->le() ? opt_get_pexpr(ordering_col) : nullptr) {
        opt_replace_left(r, ref);
    }
    qt_restrict_t *above = opt_get_rnode(&p, element);
    return above ? static_cast<qtree_t *>(above) : &p;
}

// A projection over a table makes the table an index scan of x for the order of cols, with the
// key predicate element keypred (or none), of nkeys key columns.
void project_use_index(qt_project_t &p, qt_tbl_t *tbl, qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x,
                       int nkeys, qtree_t *&node, const char *tag) {
    const int first = numlist_at(cols, 0);
    etree_t *col = output(qe, p.pelist, first);
    if (!col)
        return;
    if (keypred < 0) {
        x->keyop = -1;
        x->wholeidx = 1;
        x->scanpos = 6;
    } else {
        etree_t *cmp = qe ? qe->expr(keypred) : nullptr;
        if (!cmp || cmp->psr_nodetype() != ET_RELOP)
            return;
        etree_t *row = opt_copy_expr(col, cmp);
        for (int k = 1; row && k < nkeys && x->keycols; ++k) {
            etree_t *tail = row;
            while (tail->next)
                tail = tail->next;
            for (int i = 0; i < cols->count(); ++i) {
                etree_t *e = output(qe, p.pelist, numlist_at(cols, i));
                fldinfo_t *f = e ? e->get_fld() : nullptr;
                if (f && f->colid.value() == x->keycols[k]) {
                    tail->next = opt_copy_expr(e, cmp);
                    break;
                }
            }
        }
        if (!row)
            return;
        opt_replace_left(cmp, row);
        x->wholeidx = 0;
        x->keyop = cmp->get_relop();
        x->scanpos = opt_search_kind(x->keyop);
        x->nused = static_cast<std::int16_t>(nkeys);
    }
    int old = -1;
    tbl->set_iscan(qe, x, keypred, old);
    if (old >= 0)
        node = old_keys_above(p, qe, old, first, tag);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lists of numbers, operand replacement

void opt_replace_left(etree_t *cmp, etree_t *with) {
    if (etree_t *old = cmp->le()) {
        if (!with->next)
            with->next = old->next;
        old->next = nullptr;
        opt_free_expr(old);
    }
    cmp->set_lchild(with);
}

fldinfo_t *opt_left_column(etree_t *cmp, const char *tag) {
    etree_t *l = cmp ? cmp->le() : nullptr;
    if (!l || l->psr_nodetype() != ET_FLDREF) {
        err_trace(MOD_OPT, tag, "10-A");
        return nullptr;
    }
    fldinfo_t *f = l->get_fld();
    if (!f)
        err_trace(MOD_OPT, tag, "10-B");
    return f;
}

rss_hdl_t *opt_rss_of(tblinfo_t *t, const char *tag) {
    if (t && !t->rsshdl && (rss_hdl_ctor(sm_current(), t->context, &t->rsshdl) != ST_OK || !t->rsshdl))
        err_trace(MOD_OPT, tag, "rss_hdl_ctor");
    return t ? t->rsshdl : nullptr;
}

int opt_search_kind(int code) {
    static const int kinds[] = {0, 5, 4, 1, 3, 2, 8};
    return code >= 0 && code <= 6 ? kinds[code] : -1;
}

ptr_list_t *opt_numbers(const std::vector<int> &values, const char *tag) {
    ptr_list_t *list = opt_mem_ok() ? numlist_new() : nullptr;
    for (int v : values)
        if (!list || numlist_add(list, static_cast<std::int16_t>(v)) != ST_OK) {
            opt_free_numbers(list);
            list = nullptr;
            break;
        }
    if (!list)
        opt_nomem(tag);
    return list;
}


// ---------------------------------------------------------------------------------------------
// isidxfld, ismcidxfld

// The column leads an index of the table node (or is the row id): x is filled for an
// order-only scan of that index.
static bool column_index(et_fldref_t &ref, qexpinfo_t *qe, qtree_t *node, idxinfo_t *x, bool several) {
    fldinfo_t *f = ref.get_fld();
    if (!f || !x || !node || node->nodetype() != NODE_TBL)
        return false;
    auto *tbl = static_cast<qt_tbl_t *>(node);
    tblinfo_t *t = qe ? qe->table(tbl->tblno) : nullptr;
    if (!t || f->tblno != tbl->tblno)
        return false;
    if (f->colid.value() == ROWID_COLUMN) {
        status_t st;
        x->idx_alloc(st, 1);
        if (!x->keycols)
            return false;
        std::strcpy(x->name, "TIDIDX");
        std::strcpy(x->type, "U");
        std::strcpy(x->order, "A");
        std::strcpy(x->compress, "N");
        std::strcpy(x->method, "H");
        x->nkeys = 1;
        x->keycols[0] = ROWID_COLUMN;
        x->keypos[0] = 0;
        x->scanpos = 0;
        x->preds = nullptr;
        x->segid = t->segid;
        x->idxid[0] = t->tblid;
        x->tblno = tbl->tblno;
        if (several)
            x->prefix = 0;
        return true;
    }
    if (t->temp)
        return false;
    if (several && f->colid.value() == OID_COLUMN && sm_keyed_by_oid(t->tblid)) {
        // The row-id pseudo index keyed by the object id, as a restriction's equality gets it:
        // a join probes it with the outer row's value.
        status_t st;
        x->idx_alloc(st, 1);
        if (!x->keycols || !x->keypos || !x->keytype || !x->keywidth)
            return false;
        std::strcpy(x->name, "TIDIDX");
        std::strcpy(x->type, "U");
        std::strcpy(x->order, "A");
        std::strcpy(x->compress, "N");
        std::strcpy(x->method, "H");
        x->nkeys = 1;
        x->keycols[0] = OID_COLUMN;
        x->keypos[0] = 0;
        x->keytype[0] = DT_INTEGER;
        x->keywidth[0] = 4;
        x->scanpos = 0;
        x->fixedkey = 1;
        x->preds = nullptr;
        x->segid = t->segid;
        x->idxid[0] = t->tblid;
        x->tblno = tbl->tblno;
        x->prefix = 0;
        return true;
    }
    status_t st;
    ddm_opt_getallidx(st, t->owner, t->tblname, t->dblink, f->colname, x);
    if (st != ST_OK || !x->keypos || x->nkeys < 1 || x->keypos[0] != 0)
        return false;
    x->segid = t->segid;
    x->idxid[0] = t->tblid;
    x->scanpos = 6;
    x->wholeidx = 1;
    x->keyop = -1;
    x->keycols[0] = static_cast<std::int16_t>(f->colid.value());
    x->preds = nullptr;
    x->tblno = tbl->tblno;
    return true;
}

bool et_fldref_t::isidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *x) {
    return column_index(*this, qe, node, x, false);
}

bool et_fldref_t::ismcidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *x) {
    return column_index(*this, qe, node, x, true);
}

// A reference answers for the expression it refers to, at the node that produces it.
static etree_t *referred(et_pexpr_t &ref, qexpinfo_t *qe, qtree_t *node, qtree_t *&at) {
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(qe, ref.get_penum(), owner) : nullptr;
    at = owner && owner->left ? owner->lq() : nullptr;
    return at ? x : nullptr;
}

bool et_pexpr_t::isidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *x) {
    qtree_t *at = nullptr;
    etree_t *e = referred(*this, qe, node, at);
    return e && e->isidxfld(qe, at, x);
}

bool et_pexpr_t::ismcidxfld(qexpinfo_t *qe, qtree_t *node, idxinfo_t *x) {
    qtree_t *at = nullptr;
    etree_t *e = referred(*this, qe, node, at);
    return e && e->ismcidxfld(qe, at, x);
}

// ---------------------------------------------------------------------------------------------
// get_sortlist

void qt_tbl_t::get_sortlist(qexpinfo_t *qe, ptr_list_t *, ptr_list_t *dirs, ptr_list_t *tblnos, ptr_list_t *colids) {
    if (iscan != 1 || !idx || !idx->keycols || idx->nkeys < 1 || is_tididx(*idx))
        return;
    tblinfo_t *t = qe ? qe->table(tblno) : nullptr;
    if (!t || t->temp)
        return;
    rss_hdl_t *h = opt_rss_of(t, "tbl::get_sortlist");
    if (!h || !sm_query_flag(h, idx->method[0], ORDERED))
        return;
    numlist_add(tblnos, static_cast<std::int16_t>(idx->tblno));
    numlist_add(colids, idx->keycols[0]);
    numlist_add(dirs, static_cast<std::int16_t>(is_desc(*idx) ? 1 : 0));
}

void qt_sort_t::get_sortlist(qexpinfo_t *, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *, ptr_list_t *) {
    for (int i = 0; attr.sortlist && i < attr.sortlist->count(); ++i) {
        se_item_t *k = attr.sortlist->at(i);
        if (!k->bynum) {
            err_trace(MOD_OPT, "sort::get_sortlist", "not by position");
            return;
        }
        numlist_add(cols, static_cast<std::int16_t>(k->num));
        numlist_add(dirs, static_cast<std::int16_t>(k->desc ? 1 : 0));
    }
}

void qt_project_t::get_sortlist(qexpinfo_t *qe, ptr_list_t *cols, ptr_list_t *dirs, ptr_list_t *, ptr_list_t *) {
    if (!left)
        return;
    ptr_list_t *c = numlist_new(), *d = numlist_new(), *t = numlist_new(), *k = numlist_new();
    lq()->get_sortlist(qe, c, d, t, k);
    const int n = get_nexprs(qe);
    if (t && t->count() > 0) {
        for (int i = 0; i < t->count() && i < k->count(); ++i) {
            int at = -1;
            for (int o = 0; at < 0 && o < n; ++o) {
                etree_t *x = output(qe, pelist, o);
                fldinfo_t *f = x && x->is_tblfld(numlist_at(t, i)) ? x->get_fld() : nullptr;
                if (f && f->colid.value() == numlist_at(k, i))
                    at = o;
            }
            if (at < 0)
                break;
            numlist_add(cols, static_cast<std::int16_t>(at));
            numlist_add(dirs, numlist_at(d, i));
        }
    } else {
        for (int i = 0; c && i < c->count(); ++i) {
            int at = -1;
            for (int o = 0; at < 0 && o < n; ++o)
                if (plain(qe, pelist, o) == numlist_at(c, i))
                    at = o;
            if (at < 0)
                break;
            numlist_add(cols, static_cast<std::int16_t>(at));
            numlist_add(dirs, numlist_at(d, i));
        }
    }
    for (ptr_list_t *l : {c, d, t, k})
        opt_free_numbers(l);
}

void qt_union_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {}
void qt_remtbl_t::get_sortlist(qexpinfo_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *, ptr_list_t *) {}

// ---------------------------------------------------------------------------------------------
// chkidx, chkmcidx

bool qt_project_t::chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                          std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    return project_check(*this, qe, cols, false, desc, uniq, noorder, dtype, width, x);
}

bool qt_project_t::chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                            std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    return project_check(*this, qe, cols, true, desc, uniq, noorder, dtype, width, x);
}

static bool join_check(qt_join_t &j, qexpinfo_t *qe, ptr_list_t *cols, bool several, std::uint8_t &desc,
                       std::uint8_t &uniq, std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    if (!j.left || !j.right)
        return false;
    if (several && (j.outer || j.jtype == 8))
        return false;
    const int l = j.lq()->get_nexprs(qe);
    for (int c : items(cols))
        if (c >= l)
            return false;
    const bool ok = several ? j.lq()->chkmcidx(qe, cols, desc, uniq, noorder, dtype, width, x)
                            : j.lq()->chkidx(qe, cols, desc, uniq, noorder, dtype, width, x);
    if (ok)
        uniq = 0;
    return ok;
}

bool qt_join_t::chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                       int &dtype, int &width, idxinfo_t *x) {
    return join_check(*this, qe, cols, false, desc, uniq, noorder, dtype, width, x);
}

bool qt_join_t::chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                         std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    return join_check(*this, qe, cols, true, desc, uniq, noorder, dtype, width, x);
}

// A sort delivers an index's order when its keys are the columns (a prefix of them for several)
// and the child answers the index in the keys' direction.
static bool sort_check(qt_sort_t &s, qexpinfo_t *qe, ptr_list_t *cols, bool several, std::uint8_t &desc,
                       std::uint8_t &uniq, std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    const std::vector<int> asked = items(cols);
    sql_selist *keys = s.attr.sortlist;
    const int nkeys = keys ? keys->count() : 0;
    if (!s.left || asked.empty() || (!several && (asked.size() != 1 || nkeys != 1)))
        return false;
    int compared = 0;
    for (; compared < nkeys && compared < static_cast<int>(asked.size()); ++compared) {
        se_item_t *k = keys->at(compared);
        if (!k->bynum || k->num != asked[static_cast<std::size_t>(compared)])
            return false;
    }
    if (compared == 0)
        return false;
    ptr_list_t *below = nullptr;
    if (!translate(qe, s.pelist, cols, below, "sort::chkidx"))
        return false;
    const bool ok = several ? s.lq()->chkmcidx(qe, below, desc, uniq, noorder, dtype, width, x)
                            : s.lq()->chkidx(qe, below, desc, uniq, noorder, dtype, width, x);
    opt_free_numbers(below);
    return ok && !noorder && desc == (keys->at(compared - 1)->desc ? 1 : 0);
}

bool qt_sort_t::chkidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq, std::uint8_t &noorder,
                       int &dtype, int &width, idxinfo_t *x) {
    return sort_check(*this, qe, cols, false, desc, uniq, noorder, dtype, width, x);
}

bool qt_sort_t::chkmcidx(qexpinfo_t *qe, ptr_list_t *cols, std::uint8_t &desc, std::uint8_t &uniq,
                         std::uint8_t &noorder, int &dtype, int &width, idxinfo_t *x) {
    return sort_check(*this, qe, cols, true, desc, uniq, noorder, dtype, width, x);
}

bool qt_union_t::chkidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &, int &, int &,
                        idxinfo_t *) {
    return false;
}

bool qt_union_t::chkmcidx(qexpinfo_t *, ptr_list_t *, std::uint8_t &, std::uint8_t &, std::uint8_t &, int &, int &,
                          idxinfo_t *) {
    return false;
}

// ---------------------------------------------------------------------------------------------
// isdistinct, ismcdistinct

bool qt_project_t::isdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return project_distinct(*this, qe, cols, false); }
bool qt_project_t::ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return project_distinct(*this, qe, cols, true); }
bool qt_join_t::isdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return join_distinct(*this, qe, cols, false); }
bool qt_join_t::ismcdistinct(qexpinfo_t *qe, ptr_list_t *cols) { return join_distinct(*this, qe, cols, true); }
bool qt_union_t::isdistinct(qexpinfo_t *, ptr_list_t *) { return false; }
bool qt_union_t::ismcdistinct(qexpinfo_t *, ptr_list_t *) { return false; }

bool opt_distinct(qtree_t *in, qexpinfo_t *qe, ptr_list_t *cols, bool several) {
    if (!in)
        return false;
    const int kind = in->nodetype();
    if (kind == NODE_SORT || kind == NODE_RESTRICT) {
        // A sort names its child's columns through its output list; a restriction passes them on.
        if (!in->left)
            return false;
        if (kind == NODE_RESTRICT)
            return opt_distinct(in->lq(), qe, cols, several);
        ptr_list_t *below = nullptr;
        if (!translate(qe, in->pelist, cols, below, "sort::isdistinct"))
            return false;
        const bool ok = opt_distinct(in->lq(), qe, below, several);
        opt_free_numbers(below);
        return ok;
    }
    return several ? in->ismcdistinct(qe, cols) : in->isdistinct(qe, cols);
}

namespace {
constexpr int QUANT_NONE = 2; // a join key's quantifier when NULLs meet nothing
} // namespace

bool opt_outer_once(qt_join_t *j, qexpinfo_t *qe, const std::vector<int> &cols, bool met_once) {
    const bool inner_nulls = j && (j->quant == QUANT_INNER_NULLS_MEET || j->quant == QUANT_INNER_NULLS_ONCE);
    if (!j || !(j->outer || j->ojpred_exists) || !j->left || !j->right || j->jtype != CMP_EQ ||
        (j->quant != QUANT_NONE && (met_once || !inner_nulls)) || cols.empty())
        return false;
    const int l = j->lq()->get_nexprs(qe), r = j->rq()->get_nexprs(qe);
    std::vector<int> rk;
    if (met_once && (!key_columns(qe, j->rkey_penum, l, l + r, rk) || !distinct_cols(j->rq(), qe, rk, true)))
        return false;
    return std::all_of(cols.begin(), cols.end(), [l](int c) { return c >= 0 && c < l; }) &&
           distinct_cols(j->lq(), qe, cols, true);
}

// ---------------------------------------------------------------------------------------------
// setidx, setmcidx

// Over a table: the table becomes the index scan. Over any other node: the columns are
// translated and the call goes on to the child.
static void project_set(qt_project_t &p, qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *given, int nkeys,
                        qtree_t *&node, const char *tag) {
    node = &p;
    if (!p.left || !cols || cols->count() < 1)
        return;
    if (qt_tbl_t *tbl = table_child(&p)) {
        if (given) {
            project_use_index(p, tbl, qe, cols, keypred, given, nkeys, node, tag);
            return;
        }
        idxinfo_t x(on_heap);
        etree_t *col = output(qe, p.pelist, numlist_at(cols, 0));
        if (col && col->isidxfld(qe, tbl, &x))
            project_use_index(p, tbl, qe, cols, keypred, &x, 1, node, tag);
        x.idx_free();
        return;
    }
    ptr_list_t *below = nullptr;
    if (!translate(qe, p.pelist, cols, below, tag))
        return;
    qtree_t *r = p.lq();
    given ? p.lq()->setmcidx(qe, below, keypred, given, nkeys, r) : p.lq()->setidx(qe, below, keypred, r);
    if (r != p.lq())
        p.set_lchild(r);
    opt_free_numbers(below);
}

void qt_project_t::setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) {
    project_set(*this, qe, cols, keypred, nullptr, 1, node, "project::setidx");
}

void qt_project_t::setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys, qtree_t *&node) {
    project_set(*this, qe, cols, keypred, x, nkeys, node, "project::setmcidx");
}

static void join_set(qt_join_t &j, qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys,
                     qtree_t *&node) {
    node = &j;
    if (!j.left)
        return;
    const int l = j.right ? j.lq()->get_nexprs(qe) : 0;
    for (int c : items(cols))
        if (c >= l) {
            err_trace(MOD_OPT, "join::setidx", "a column of the right input");
            return;
        }
    qtree_t *r = j.lq();
    x ? j.lq()->setmcidx(qe, cols, keypred, x, nkeys, r) : j.lq()->setidx(qe, cols, keypred, r);
    if (r != j.lq())
        j.set_lchild(r);
}

void qt_join_t::setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) {
    join_set(*this, qe, cols, keypred, nullptr, 1, node);
}

void qt_join_t::setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys, qtree_t *&node) {
    join_set(*this, qe, cols, keypred, x, nkeys, node);
}

static void sort_set(qt_sort_t &s, qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys,
                     qtree_t *&node) {
    node = &s;
    ptr_list_t *below = nullptr;
    if (!s.left || !translate(qe, s.pelist, cols, below, "sort::setidx"))
        return;
    qtree_t *r = s.lq();
    x ? s.lq()->setmcidx(qe, below, keypred, x, nkeys, r) : s.lq()->setidx(qe, below, keypred, r);
    if (r != s.lq())
        s.set_lchild(r);
    opt_free_numbers(below);
}

void qt_sort_t::setidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, qtree_t *&node) {
    sort_set(*this, qe, cols, keypred, nullptr, 1, node);
}

void qt_sort_t::setmcidx(qexpinfo_t *qe, ptr_list_t *cols, int keypred, idxinfo_t *x, int nkeys, qtree_t *&node) {
    sort_set(*this, qe, cols, keypred, x, nkeys, node);
}

// ---------------------------------------------------------------------------------------------
// Phase 8

namespace {

// Sorting against reading the child through the index x: the index wins unless the sort is
// strictly cheaper; the row-id pseudo index at once.
bool index_wins(qt_sort_t &s, qexpinfo_t *qe, idxinfo_t *x, status_t &st) {
    if (is_tididx(*x))
        return true;
    cost_qt_t *sorting = nullptr, *indexed = nullptr;
    opt_scanord_t order;
    s.eval_treecost(st, qe, 0, nullptr, nullptr, sorting, &order);
    if (st == ST_OK)
        s.lq()->eval_treecost(st, qe, 2, x, x->preds, indexed, &order);
    bool wins = false;
    if (st == ST_OK && sorting && indexed) {
        std::int16_t cmp = -1;
        indexed->cost_cmp(st, sorting, cmp);
        wins = st == ST_OK && cmp == 1;
    }
    delete sorting;
    delete indexed;
    return wins;
}

// Whether the child's reported order satisfies the sort's keys; map gives the child column of
// each output position (the keys are output positions). The order may satisfy only leading keys
// when the child's rows are distinct on their columns: no two rows then meet on the later keys.
bool order_satisfies(qt_sort_t &s, qexpinfo_t *qe, const std::vector<int> &map, const ptr_list_t *cols,
                     const ptr_list_t *dirs) {
    sql_selist *keys = s.attr.sortlist;
    if (!keys || keys->count() == 0 || !cols || cols->count() == 0)
        return false;
    std::vector<int> leading;
    for (int i = 0; i < keys->count(); ++i) {
        se_item_t *k = keys->at(i);
        if (i >= cols->count() || !k->bynum || k->num < 0 || k->num >= static_cast<int>(map.size()) ||
            numlist_at(cols, i) != map[static_cast<std::size_t>(k->num)])
            break;
        const int d = numlist_at(dirs, i);
        if ((d == 1 && !k->desc) || (d == 0 && k->desc))
            break;
        leading.push_back(numlist_at(cols, i));
    }
    if (static_cast<int>(leading.size()) == keys->count())
        return true;
    if (leading.empty())
        return false;
    ptr_list_t *list = opt_numbers(leading, "sort::opt_sorts");
    const bool distinct = list && opt_distinct(s.lq(), qe, list, true);
    opt_free_numbers(list);
    return distinct;
}

} // namespace

status_t qt_sort_t::opt_sorts(qexpinfo_t *qe, qtree_t *&node) {
    if (status_t st = qtree_t::opt_sorts(qe, node); st != ST_OK)
        return st;
    node = this;
    if (!left || !attr.sortlist || attr.sortlist->count() == 0 || !pelist || pelist->count() == 0)
        return ST_OK;
    // Every output column must refer to a child column; map[i] is the one column i refers to.
    const int n = pelist ? pelist->count() : 0;
    std::vector<int> map;
    bool identity = true;
    for (int i = 0; i < n; ++i) {
        const int k = plain(qe, pelist, i);
        if (k < 0)
            return ST_OK;
        map.push_back(k);
        identity = identity && k == i && n == lq()->get_nexprs(qe);
    }
    ptr_list_t *cols = numlist_new(), *dirs = numlist_new(), *tblnos = numlist_new(), *colids = numlist_new();
    lq()->get_sortlist(qe, cols, dirs, tblnos, colids);
    bool satisfied = order_satisfies(*this, qe, map, cols, dirs);
    for (ptr_list_t *l : {cols, dirs, tblnos, colids})
        opt_free_numbers(l);
    status_t st = ST_OK;
    if (!satisfied) {
        std::vector<int> positions;
        for (int i = 0; i < attr.sortlist->count(); ++i) {
            se_item_t *k = attr.sortlist->at(i);
            if (k->bynum && k->num >= 0 && k->num < n)
                positions.push_back(map[static_cast<std::size_t>(k->num)]);
        }
        ptr_list_t *keys = opt_numbers(positions, "sort::opt_sorts");
        idxinfo_t x(on_heap);
        std::uint8_t desc = 0, uniq = 0, noorder = 0;
        int dtype = -1, width = -1;
        if (keys && lq()->chkidx(qe, keys, desc, uniq, noorder, dtype, width, &x) && !noorder && !is_tididx(x) &&
            index_wins(*this, qe, &x, st) && desc == (attr.sortlist->at(0)->desc ? 1 : 0)) {
            qtree_t *r = lq();
            lq()->setidx(qe, keys, -1, r);
            if (r != lq())
                set_lchild(r);
            satisfied = true;
        }
        x.idx_free();
        opt_free_numbers(keys);
    }
    if (st != ST_OK || !satisfied)
        return st;
    qtree_t *child = lq();
    if (identity) {
        left = nullptr;
        child->parent = nullptr;
        node = child;
        return ST_OK;
    }
    auto *out = opt_mem_ok() ? new (on_heap) sql_pelist(0) : nullptr;
    if (!out) {
        opt_nomem("sort::opt_sorts");
        return ST_NOMEM;
    }
    for (int k : map)
        if (!opt_add_item(out, addexpr(qe, opt_get_pexpr(k)), "sort::opt_sorts"))
            return ST_NOMEM;
    left = nullptr;
    child->parent = nullptr;
    qt_project_t *p = get_pnode(child, 0, out, -1, 0, nullptr, 0, 0);
    if (!p)
        return ST_NOMEM;
    node = p;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// getidxflds, rm_subpred

namespace {


// The comparison code with its sides exchanged; -1 for the codes that cannot be turned.
int turned(int op) {
    static const int codes[] = {0, 1, 3, 2, 5, 4, 0, 1, 8, 9};
    return op >= 0 && op <= CMP_NOTLIKE ? codes[op] : -1;
}

bool numeric(const etree_t *x) {
    const data_t *v = x ? x->get_data() : nullptr;
    if (!v)
        return false;
    switch (v->type()) {
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_REAL:
    case DT_FLOAT:
    case DT_NUMERIC:
    case DT_MONEY: return true;
    default: return false;
    }
}

void append_record(sql_idxlist *&list, idxinfo_t *x) {
    auto *node = new pl_node_t;
    if (!list)
        list = new sql_idxlist(0);
    if (!node || !list) {
        delete node;
        opt_nomem("getidxflds");
        x->idx_free();
        delete x;
        return;
    }
    list->append(node, x);
}

// Moves every record of from to the end of to.
void take_records(sql_idxlist *&to, sql_idxlist *&from) {
    if (!from)
        return;
    std::vector<idxinfo_t *> recs;
    pl_iter_t it(*from);
    while (auto *x = static_cast<idxinfo_t *>(it.next()))
        recs.push_back(x);
    from->free_nodes();
    delete from;
    from = nullptr;
    for (idxinfo_t *x : recs)
        append_record(to, x);
}

} // namespace

void opt_free_idxlist(sql_idxlist *&list) {
    if (!list)
        return;
    std::vector<idxinfo_t *> recs;
    pl_iter_t it(*list);
    while (auto *x = static_cast<idxinfo_t *>(it.next()))
        recs.push_back(x);
    list->free_nodes();
    for (idxinfo_t *x : recs) {
        delete x->preds;
        x->preds = nullptr;
        x->idx_free();
        delete x;
    }
    delete list;
    list = nullptr;
}

void sql_et_logop_t::getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) {
    if (op == 1)
        return;
    if (op != 0) {
        etree_t::getidxflds(qe, node, list);
        return;
    }
    sql_idxlist *l = nullptr, *r = nullptr;
    if (left)
        le()->getidxflds(qe, node, l);
    if (right)
        re()->getidxflds(qe, node, r);
    take_records(list, l);
    take_records(list, r);
}

void et_pexpr_t::getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) {
    qtree_t *owner = nullptr;
    etree_t *x = node ? node->get_expr(qe, get_penum(), owner) : nullptr;
    if (x && owner && owner->left)
        x->getidxflds(qe, owner->lq(), list);
}

// A comparison of an index column with a value: its index record, the comparison turned so
// that the column comes first.
void et_relop_t::getidxflds(qexpinfo_t *qe, qtree_t *node, sql_idxlist *&list) {
    if (!left || !right)
        return;
    auto *x = new idxinfo_t;
    if (!x) {
        opt_nomem("getidxflds");
        return;
    }
    x->rflag = op == CMP_EQ ? 0 : -1;
    bool ok = le()->isidxfld(qe, node, x) && re()->is_cexpr(qe, node);
    if (!ok && re()->isidxfld(qe, node, x) && le()->is_cexpr(qe, node) && op <= CMP_NOTLIKE) {
        swap_children();
        op = op == CMP_IN ? CMP_EQ : op == CMP_NOTIN ? CMP_NE : turned(op);
        ok = true;
    }
    if (ok && x->keycols && x->keycols[0] == ROWID_COLUMN && op != CMP_EQ)
        ok = false;
    if (!ok || op > CMP_NOTLIKE) {
        x->idx_free();
        delete x;
        return;
    }
    x->wholeidx = 0;
    x->scanpos = opt_search_kind(op);
    if (op == CMP_IN || op == CMP_NOTIN) {
        if (re()->next) {
            x->scanpos = 6;
            x->wholeidx = 1;
        } else {
            op = op == CMP_IN ? CMP_EQ : CMP_NE;
            x->scanpos = opt_search_kind(op);
        }
    } else if (op == CMP_LIKE || op == CMP_NOTLIKE) {
        if (numeric(le())) {
            op = op == CMP_LIKE ? CMP_EQ : CMP_NE;
            x->scanpos = opt_search_kind(op);
        } else {
            x->scanpos = 6;
            x->wholeidx = 1;
        }
    }
    x->keyop = op;
    x->scanflag = marks[1];
    auto *preds = opt_mem_ok() ? new (on_heap) sql_predlist(0) : nullptr;
    auto *p = preds ? static_cast<pred_item_t *>(hm_alloc(sizeof(pred_item_t))) : nullptr;
    if (!p) {
        delete preds;
        x->idx_free();
        delete x;
        opt_nomem("getidxflds");
        return;
    }
    preds->set_ownership(PL_OWN_HEAP);
    fldinfo_t *f = le()->get_fld();
    p->op = op;
    p->colid = f ? static_cast<std::int16_t>(f->colid.value()) : std::int16_t(-1);
    p->pred = this;
    preds->add(p);
    x->preds = preds;
    append_record(list, x);
}

// The comparisons of an AND chain other than the record's first key predicate go.
void et_relop_t::rm_subpred(idxinfo_t *x, etree_t *&out) {
    pred_item_t *first = x && x->preds && x->preds->count() > 0 ? x->preds->at(0) : nullptr;
    out = first && first->pred == this ? static_cast<etree_t *>(this) : nullptr;
}

void sql_et_logop_t::rm_subpred(idxinfo_t *x, etree_t *&out) {
    out = this;
    if (op != 0) {
        err_trace(MOD_OPT, "sql_et_logop_t::rm_subpred", "not an AND");
        return;
    }
    etree_t *l = le(), *lr = l;
    if (l)
        l->rm_subpred(x, lr);
    if (l && !lr) {
        out = re();
        return;
    }
    if (lr != l) {
        left = nullptr;
        set_lchild(lr);
        opt_free_expr(l);
        return;
    }
    etree_t *r = re(), *rr = r;
    if (r)
        r->rm_subpred(x, rr);
    if (r && !rr)
        out = l;
}

void etree_t::rm_subpred(idxinfo_t *x, etree_t *&out) {
    out = this;
    for (sql_tree_t **child : {&left, &right}) {
        if (!*child)
            continue;
        auto *c = static_cast<etree_t *>(*child);
        etree_t *r = c;
        c->rm_subpred(x, r);
        if (r != c && r)
            child == &left ? take_left(r) : take_right(r);
    }
}
