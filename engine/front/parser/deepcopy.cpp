// Deep copies of the query trees, expression trees, their lists and the query blocks, for the
// parse-time rewrites that need an independent second tree.
//
// A copy keeps the node ids of its source. A restriction's copy refers to the same predicate
// element as its source; every output-list entry of a copied node refers to a new element
// holding a copy of the expression. Everything a copy holds is its own, so that releasing the
// source leaves the copy intact and the reverse.
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/data.h"

#include <cstring>

namespace {

void no_mem(const char *tag) { err_trace(MOD_PSR, tag, "No mem !"); }

template <class T>
T *copy_of(sql_tree_t *node) {
    return node ? static_cast<T *>(node->psr_copy()) : nullptr;
}

data_t *dup_value(const data_t *v) { return v ? v->data_dup(false) : nullptr; }

// The common part of an expression copy: both children, the id, the value and the kind.
tree_kids_t ekids(etree_t *src) {
    return tree_kids_t{copy_of<sql_tree_t>(src->left), copy_of<sql_tree_t>(src->right), src->id};
}

et_value_t evalue(etree_t *src) { return et_value_t{dup_value(src->value), src->kind}; }

// Finishes an expression copy: the copy of the source's next chain, or the allocation report.
template <class T>
T *finish(T *copy, etree_t *src, const char *tag) {
    if (!copy) {
        no_mem(tag);
        return nullptr;
    }
    copy->next = src->next ? src->next->psr_copy() : nullptr;
    return copy;
}

// The common part of a query-node copy. The block is copied once the new node exists.
tree_kids_t qkids(qtree_t *src) {
    return tree_kids_t{copy_of<sql_tree_t>(src->left), copy_of<sql_tree_t>(src->right), src->id};
}

qt_base_t qbase(qtree_t *src) {
    qt_base_t b;
    if (src->flag) {
        b.flag = static_cast<std::uint8_t *>(hm_alloc(1));
        if (b.flag)
            *b.flag = *src->flag;
        else
            no_mem("qtree::psr_copy");
    }
    b.pelist = sql_pelist::psr_copy(src->pelist);
    return b;
}

template <class T>
T *finish_q(T *copy, qtree_t *src, const char *tag) {
    if (!copy) {
        no_mem(tag);
        return nullptr;
    }
    // Only a projection owns its block; any other node's copy gets a block without owner.
    qtree_t *q = copy;
    copy->blk = src->blk ? src->blk->psr_copy(dynamic_cast<qt_project_t *>(q)) : nullptr;
    return copy;
}

char *heap_text(const char *text, const char *tag) {
    if (!text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    auto *t = static_cast<char *>(hm_alloc(n));
    if (t)
        std::memcpy(t, text, n);
    else
        no_mem(tag);
    return t;
}

// A vector list of value pointers with a duplicate of every value.
vec_list *copy_values(const vec_list *src, const char *tag) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_vallist(src->capacity(), 2);
    if (!copy) {
        no_mem(tag);
        return nullptr;
    }
    for (int i = 0; i < src->count(); ++i) {
        auto *v = *static_cast<data_t **>((*src)[i]);
        copy->add(dup_value(v));
    }
    return copy;
}

// A new list naming the same elements (no expression is copied).
sql_pelist *same_elements(const sql_pelist *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_pelist(0);
    if (!copy) {
        no_mem("join::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        auto *n = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        if (!n) {
            no_mem("join::psr_copy");
            break;
        }
        n->penum = e->penum;
        n->entry = e->entry;
        copy->add(n);
    }
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Lists

sql_pelist *sql_pelist::psr_copy(const sql_pelist *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_pelist(0);
    if (!copy) {
        no_mem("sql_pelist::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        auto *n = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
        if (!n) {
            no_mem("sql_pelist::psr_copy");
            return copy;
        }
        etree_t *x = psr_expr(e->penum);
        n->penum = psr_addexpr(x ? x->psr_copy() : nullptr);
        n->name = heap_text(e->name, "sql_pelist::psr_copy");
        copy->add(n);
    }
    return copy;
}

sql_selist *sql_selist::psr_copy(const sql_selist *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_selist(0);
    if (!copy) {
        no_mem("sql_selist::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<se_item_t *>(it.next())) {
        auto *n = static_cast<se_item_t *>(hm_alloc(sizeof(se_item_t)));
        if (!n) {
            no_mem("sql_selist::psr_copy");
            return copy;
        }
        n->bynum = e->bynum;
        n->num = e->num;
        n->desc = e->desc;
        copy->add(n);
    }
    return copy;
}

sql_fldlist *sql_fldlist::psr_copy(const sql_fldlist *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_fldlist(2);
    if (!copy) {
        no_mem("sql_fldlist::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *f = static_cast<fldinfo_t *>(it.next())) {
        auto *n = static_cast<fldinfo_t *>(psr_alloc(sizeof(fldinfo_t), 0));
        if (!n) {
            no_mem("sql_fldlist::psr_copy");
            return copy;
        }
        fldinfo_init(n);
        fldinfo_copy(n, f);
        n->block = nullptr; // the key-column block stays with its own descriptor
        copy->add(n);
    }
    return copy;
}

sql_idlist *sql_idlist::psr_copy(const sql_idlist *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) sql_idlist(0);
    if (!copy) {
        no_mem("sql_idlist::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<id_item_t *>(it.next())) {
        auto *n = static_cast<id_item_t *>(psr_alloc(sizeof(id_item_t), 0));
        if (!n) {
            no_mem("sql_idlist::psr_copy");
            return copy;
        }
        std::memcpy(n->name, e->name, sizeof n->name);
        copy->add(n);
    }
    return copy;
}

sql_vallist *sql_vallist::psr_copy(const sql_vallist *src) {
    return static_cast<sql_vallist *>(copy_values(src, "sql_vallist::psr_copy"));
}

// ---------------------------------------------------------------------------------------------
// Query nodes

qtree_t *qt_tbl_t::psr_copy() {
    // A dynamic index copies as a plain scan of the same table; the optimizer's fields start
    // fresh.
    return finish_q(new qt_tbl_t(qkids(this), qbase(this), tblno), this, "tbl::psr_copy");
}

qtree_t *qt_remtbl_t::psr_copy() {
    qt_remote_t rec{text, rname, link};
    auto *copy = new qt_remtbl_t(qkids(this), qbase(this), rec);
    if (copy && nparams > 0 &&
        (copy->params = static_cast<std::int16_t *>(
             hm_alloc(sizeof(std::int16_t) * static_cast<std::size_t>(nparams))))) {
        std::memcpy(copy->params, params, sizeof(std::int16_t) * static_cast<std::size_t>(nparams));
        copy->nparams = nparams;
    }
    return finish_q(copy, this, "remtbl::psr_copy");
}

qtree_t *qt_restrict_t::psr_copy() {
    // The predicate element is shared with the source.
    return finish_q(new qt_restrict_t(qkids(this), qbase(this), predno), this, "restrict::psr_copy");
}

qtree_t *qt_union_t::psr_copy() {
    return finish_q(new qt_union_t(qkids(this), qbase(this), w, dupelim), this, "union::psr_copy");
}

qtree_t *qt_sort_t::psr_copy() {
    qt_sort_attr_t a;
    a.refill = attr.refill;
    a.sortlist = sql_selist::psr_copy(attr.sortlist);
    int ttbl = -1;
    status_t st;
    psr_add_tmptbl(st, 0, ttbl);
    if (st != ST_OK)
        err_trace(MOD_PSR, "sort::psr_copy", "psr_addttbl failed");
    a.ttblno = ttbl;
    return finish_q(new qt_sort_t(qkids(this), qbase(this), a), this, "sort::psr_copy");
}

qtree_t *qt_join_t::psr_copy() {
    qt_join_rec_t r;
    r.jtype = jtype;
    r.quant = quant;
    r.lkey_penum = lkey_penum;
    r.rkey_penum = rkey_penum;
    // The predicates are shared; the list object is the copy's own.
    r.jpreds = same_elements(jpreds);
    r.outer = outer;
    r.outer_condn = outer_condn;
    r.ojpred_exists = ojpred_exists;
    return finish_q(new qt_join_t(qkids(this), qbase(this), r), this, "join::psr_copy");
}

qtree_t *qt_project_t::psr_copy() {
    qt_project_attr_t a;
    a.distinct = attr.distinct;
    a.errmulti = attr.errmulti;
    a.errdups = attr.errdups;
    a.distinct2 = attr.distinct2;
    a.intotemp = attr.intotemp;
    a.intokind = attr.intokind;
    a.ttblno = attr.intotemp ? attr.ttblno : -1;
    a.aggr = attr.aggr;
    a.first_row = attr.first_row;
    a.nvals = attr.nvals;
    a.grplist = sql_pelist::psr_copy(attr.grplist);
    a.aggr_vals = copy_values(attr.aggr_vals, "project::psr_copy");
    a.vals1 = copy_values(attr.vals1, "project::psr_copy");
    a.vals2 = copy_values(attr.vals2, "project::psr_copy");
    auto *copy = finish_q(new qt_project_t(qkids(this), qbase(this), a), this, "project::psr_copy");
    if (!copy)
        return nullptr;
    // Keep the table numbers of a copy over a table scan in step with that scan.
    if (copy->left && copy->lq()->nodetype() == NODE_TBL && copy->pelist) {
        int tblno = static_cast<qt_tbl_t *>(copy->left)->tblno;
        pl_iter_t it(*copy->pelist);
        while (auto *e = static_cast<pe_item_t *>(it.next()))
            if (etree_t *x = psr_expr(e->penum))
                x->set_tblnum(tblno);
    }
    return copy;
}

// INTERSECT and MINUS keep the base form, which has no copy: do_qtr removes them before
// anything copies a tree.

// ---------------------------------------------------------------------------------------------
// Expression nodes

etree_t *et_fldref_t::psr_copy() {
    return finish(new et_fldref_t(ekids(this), evalue(this), sql_fldlist::psr_copy(flds)), this, "fldref::psr_copy");
}

etree_t *et_const_t::psr_copy() {
    // The text is copied so that each constant can release its own.
    et_const_rec_t r{heap_text(text, "const::psr_copy"), null};
    return finish(new et_const_t(ekids(this), evalue(this), r), this, "const::psr_copy");
}

etree_t *et_param_t::psr_copy() {
    return finish(new et_param_t(ekids(this), evalue(this), et_param_rec_t{pno, ino}), this, "param::psr_copy");
}

etree_t *et_pexpr_t::psr_copy() {
    et_pexpr_rec_t r{penum, copy_of<etree_t>(ref), dup_value(refval)};
    return finish(new et_pexpr_t(ekids(this), evalue(this), r), this, "pexpr::psr_copy");
}

etree_t *sql_et_logop_t::psr_copy() {
    return finish(new sql_et_logop_t(ekids(this), evalue(this), op), this, "logop::psr_copy");
}

etree_t *et_relop_t::psr_copy() {
    et_relop_rec_t r;
    r.op = op;
    r.quant = quant;
    std::memcpy(r.marks, marks, sizeof r.marks);
    r.joinptr = joinptr;
    r.on_tbl = on_tbl;
    return finish(new et_relop_t(ekids(this), evalue(this), r), this, "relop::psr_copy");
}

etree_t *et_arithop_t::psr_copy() {
    return finish(new et_arithop_t(ekids(this), evalue(this), op), this, "arithop::psr_copy");
}

etree_t *et_fnop_t::psr_copy() {
    et_fnop_attr_t a = attr;
    a.prev = dup_value(attr.prev);
    a.sum = dup_value(attr.sum);
    a.cnt = dup_value(attr.cnt);
    a.quot = dup_value(attr.quot);
    return finish(new et_fnop_t(ekids(this), evalue(this), a), this, "fnop::psr_copy");
}

etree_t *et_sfn_todate_t::psr_copy() {
    return finish(new et_sfn_todate_t(ekids(this), evalue(this), fn), this, "sfn::psr_copy");
}

// ---------------------------------------------------------------------------------------------
// Query blocks

psr_joinlist_t *psr_joinlist_t::psr_copy(const psr_joinlist_t *src) {
    if (!src)
        return nullptr;
    auto *copy = new psr_joinlist_t;
    if (!copy) {
        no_mem("psr_joinlist_t::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<psr_jentry_t *>(it.next())) {
        auto *n = static_cast<psr_jentry_t *>(eng_new(sizeof(psr_jentry_t)));
        if (!n) {
            no_mem("psr_joinlist_t::psr_copy");
            break;
        }
        n->pred = copy_of<et_relop_t>(e->pred);
        if (n->pred)
            n->pred->psr_set_joinptr(n);
        n->kind = e->kind;
        n->quant = e->quant;
        n->subq = copy_of<qtree_t>(e->subq);
        n->in_having = e->in_having;
        n->one_shot = e->one_shot;
        copy->add(n);
    }
    return copy;
}

namespace {

// The block's tree fields: a field that is the block's own projection becomes the new owner,
// any other tree is copied.
qtree_t *block_tree(qtree_t *t, const psr_blk *src, qt_project_t *owner) {
    if (t && t == src->proj)
        return owner;
    return copy_of<qtree_t>(t);
}

psr_fromlist_t *copy_from_list(const psr_fromlist_t *src) {
    if (!src)
        return nullptr;
    auto *copy = new (on_heap) psr_fromlist_t(0);
    if (!copy) {
        no_mem("psr_blk::psr_copy");
        return nullptr;
    }
    pl_iter_t it(*src);
    while (auto *e = static_cast<psr_fromitem_t *>(it.next())) {
        auto *n = static_cast<psr_fromitem_t *>(hm_alloc(sizeof(psr_fromitem_t)));
        if (!n) {
            no_mem("psr_blk::psr_copy");
            break;
        }
        n->tblno = e->tblno;
        n->subtree = copy_of<qtree_t>(e->subtree);
        copy->add(n);
    }
    return copy;
}

} // namespace

psr_blk *psr_blk::psr_copy(qt_project_t *owner) const {
    psr_blk *b = psr_new_blk(); // deleted with the parse
    if (!b) {
        no_mem("psr_blk::psr_copy");
        return nullptr;
    }
    b->internal = internal;
    b->tree = block_tree(tree, this, owner);
    b->aggr_list = sql_pelist::psr_copy(aggr_list);
    b->base_cols = sql_pelist::psr_copy(base_cols);
    b->rowid_list = sql_pelist::psr_copy(rowid_list);
    b->select_list = sql_pelist::psr_copy(select_list);
    b->group_by = sql_pelist::psr_copy(group_by);
    b->order_by = sql_selist::psr_copy(order_by);
    b->from_list = copy_from_list(from_list);
    b->copy_outer_list(outer_list);
    b->copy_table_inputs(table_inputs, this, owner);
    b->where = static_cast<qt_restrict_t *>(block_tree(where, this, owner));
    b->having = static_cast<qt_restrict_t *>(block_tree(having, this, owner));
    b->jlist = psr_joinlist_t::psr_copy(jlist);
    b->copy_corr(corr, ncorr);
    b->top = top;
    b->distinct = distinct;
    b->outer = outer;
    b->has_aggr = has_aggr;
    b->correlated = correlated;
    b->outer_ref = outer_ref;
    b->nest_kind = nest_kind;
    b->proj = owner;
    return b;
}

void psr_blk::copy_outer_list(const psr_ojlist_t *src) {
    if (!src)
        return;
    outer_list = new psr_ojlist_t(2);
    if (!outer_list) {
        no_mem("psr_blk::psr_copy");
        return;
    }
    own_outer_ = true;
    pl_iter_t it(*src);
    while (auto *e = static_cast<psr_ojpair_t *>(it.next())) {
        auto *n = static_cast<psr_ojpair_t *>(eng_new(sizeof(psr_ojpair_t)));
        if (!n) {
            no_mem("psr_blk::psr_copy");
            return;
        }
        n->outer = e->outer;
        n->inner = e->inner;
        outer_list->add(n);
    }
}

void psr_blk::copy_table_inputs(const psr_tblinputs_t *src, const psr_blk *from, qt_project_t *owner) {
    if (!src)
        return;
    pl_iter_t it(*src);
    while (auto *e = static_cast<psr_tblinput_t *>(it.next()))
        if (!add_table_input(e->tblno, block_tree(e->proj, from, owner)))
            return;
}

void psr_blk::copy_corr(const psr_corr_t *src, int n) {
    if (!src || n <= 0)
        return;
    corr = static_cast<psr_corr_t *>(psr_alloc(sizeof(psr_corr_t) * n, 0));
    if (!corr) {
        no_mem("psr_blk::psr_copy");
        return;
    }
    for (int i = 0; i < n; ++i) {
        fldinfo_init(&corr[i].fld);
        fldinfo_copy(&corr[i].fld, &src[i].fld);
        corr[i].fld.block = nullptr;
        corr[i].pred = copy_of<et_relop_t>(src[i].pred);
        corr[i].rejects_null = src[i].rejects_null;
    }
    ncorr = n;
}
