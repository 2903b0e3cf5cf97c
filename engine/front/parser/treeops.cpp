// Parse-time operations of the tree classes: the grouping check, the splicing of subquery
// trees into a restriction's input, the merging of stacked restrictions, the splitting of
// nested aggregates, the OR rewrite, the moving of aggregates and columns under a grouping
// projection, the columns of a check constraint and the negation of a numeric constant.
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/qblock.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/packdec.h"
#include "engine/runtime/values/data.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int ROWID_COL = 501;
constexpr int LAYOUT_PAIRS = 26; // pairs of a column layout and ids of a new order

// Grouping classes.
enum : int { GX_PLAIN = 0, GX_GROUPED = 1, GX_NONE = 2 };

status_t gexpr_error(status_t &st) {
    Psr_err(ST_AGGR_HERE);
    return st = ST_AGGR_HERE;
}

// Folds an answer into a class: 2 changes nothing, 0 and 1 may not meet.
void fold(status_t &st, int &cls, int answer) {
    if (answer == GX_NONE)
        return;
    if (cls == GX_NONE)
        cls = answer;
    else if (cls != answer)
        gexpr_error(st);
}

// The class of the operands and the next members of x, in that order.
void operands_class(etree_t *x, status_t &st, int &cls, bool with_next) {
    st = ST_OK;
    cls = GX_NONE;
    sql_tree_t *parts[] = {x->left, x->right, with_next ? x->next : nullptr};
    for (sql_tree_t *p : parts) {
        if (!p)
            continue;
        int c = GX_NONE;
        static_cast<etree_t *>(p)->is_gexpr(st, c);
        if (st != ST_OK)
            return;
        fold(st, cls, c);
        if (st != ST_OK)
            return;
    }
}

void fold_next(etree_t *x, status_t &st, int &cls) {
    if (!x->next || st != ST_OK)
        return;
    int c = GX_NONE;
    x->next->is_gexpr(st, c);
    if (st == ST_OK)
        fold(st, cls, c);
}

// The open query block numbered blkno, or null.
const psr_blkent_t *block_entry(int blkno) {
    psr_env_t *env = psr_cur_env;
    for (int i = env->level; i >= 0; --i)
        if (env->blks[i].blkno == blkno)
            return &env->blks[i];
    return nullptr;
}

// Makes the replacement of a node take over its next link.
void take_next(etree_t *node, etree_t *repl) {
    repl->next = node->next;
    node->next = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Grouping check

void etree_t::is_gexpr(status_t &st, int &cls) { operands_class(this, st, cls, true); }

void et_const_t::is_gexpr(status_t &st, int &cls) { etree_t::is_gexpr(st, cls); }
void et_param_t::is_gexpr(status_t &st, int &cls) { etree_t::is_gexpr(st, cls); }
void et_pexpr_t::is_gexpr(status_t &st, int &cls) { etree_t::is_gexpr(st, cls); }
void et_sfn_todate_t::is_gexpr(status_t &st, int &cls) { etree_t::is_gexpr(st, cls); }

void et_fnop_t::is_gexpr(status_t &st, int &cls) {
    int inner = GX_NONE;
    operands_class(this, st, inner, false);
    if (st != ST_OK)
        return;
    if (inner == GX_GROUPED) {
        gexpr_error(st); // an aggregate inside an aggregate
        return;
    }
    cls = GX_GROUPED;
    fold_next(this, st, cls);
}

void et_fldref_t::is_gexpr(status_t &st, int &cls) {
    int ops = GX_NONE;
    operands_class(this, st, ops, false);
    if (st != ST_OK)
        return;
    fldinfo_t *f = get_fld();
    int own = GX_PLAIN;
    if (f && f->colid.value() != ROWID_COL) {
        tblinfo_t *t = psr_tbl(f->tblno);
        const int cur = psr_cur_blk().blkno;
        if (t && t->blkno < cur) {
            const psr_blkent_t *lv = block_entry(t->blkno);
            if (lv && lv->clause == CL_WHERE) {
                own = GX_GROUPED;
            } else if (lv && lv->grplist) {
                Psr_err(ST_NOTIMPL);
                st = ST_NOTIMPL;
                return;
            }
        } else if (sql_pelist *grp = psr_cur_blk().grplist) {
            for (int i = 0; i < grp->count(); ++i) {
                etree_t *g = psr_expr(grp->at(i)->penum);
                fldinfo_t *gf = g && g->is_col_ref() ? g->get_fld() : nullptr;
                if (gf && gf->tblno == f->tblno && gf->colid == f->colid) {
                    own = ops;
                    break;
                }
            }
        }
    }
    if (own != GX_NONE && ops != GX_NONE && own != ops) {
        gexpr_error(st);
        return;
    }
    cls = own == GX_NONE ? ops : own;
    fold_next(this, st, cls);
}

// ---------------------------------------------------------------------------------------------
// Splicing subquery trees into a restriction's input

void qt_restrict_t::psr_set_base(std::int16_t *outer, std::int16_t *layout, int k) {
    etree_t *pred = psr_expr(predno);
    if (!pred)
        return;
    const bool below = pred->uses_penum_below(k);
    qtree_t *input = lq();
    pred->psr_chg_base(outer, input, k);
    set_lchild(input);
    pred->psr_chg_penum(outer, layout, k, below);
}

void et_relop_t::psr_chg_base(std::int16_t *outer, qtree_t *&input, int k) {
    etree_t::psr_chg_base(outer, input, k);
    if (marks[RM_SUBQ] != 1 || !joinptr)
        return;
    auto *e = static_cast<psr_jentry_t *>(joinptr);
    psr_blk *b = e->subq ? e->subq->psr_get_blkptr() : nullptr;
    qtree_t *t = b ? b->tree : nullptr;
    if (!t)
        return;
    int n = 0;
    while (n < PSR_OUTER_IDS && outer[n] >= 0 && outer[n] != t->id)
        ++n;
    if (n < PSR_OUTER_IDS && outer[n] == t->id)
        return;
    if (n < PSR_OUTER_IDS) {
        outer[n] = t->id;
        outer[n + 1] = -1;
    } else {
        err_trace(MOD_PSR, "relop::psr_chg_base", "Max Outer crossed");
    }
    qtree_t *use = e->one_shot ? t : t->psr_copy();
    e->one_shot = 0;
    if (k == 0) {
        input = psr_get_jnode(input, use, nullptr, 8, 2, nullptr, 0);
        return;
    }
    qtree_t *l = input->lq();
    l->set_rchild(psr_get_jnode(l->rq(), use, nullptr, 8, 2, nullptr, 0));
}

// The layout pairs (node id, column count) and the new order end at the first id below 0.
void et_pexpr_t::psr_chg_penum(std::int16_t *order, std::int16_t *layout, int k, bool below) {
    etree_t::psr_chg_penum(order, layout, k, below);
    if (k > 0 && penum < k)
        return; // a column of the outer part keeps its place
    int rem = penum + 1;
    int owner = -1;
    for (int i = 0;; ++i) {
        if (i >= LAYOUT_PAIRS) {
            err_trace(MOD_PSR, "pexpr::psr_chg_penum", "Arry index overflow 1");
            return;
        }
        if (layout[2 * i] < 0)
            break;
        if (rem <= layout[2 * i + 1]) {
            owner = layout[2 * i];
            break;
        }
        rem -= layout[2 * i + 1];
    }
    if (owner < 0) {
        err_trace(MOD_PSR, "pexpr::psr_chg_penum", "penode not found 1");
        return;
    }
    int before = 0;
    for (int i = 0;; ++i) {
        if (i >= LAYOUT_PAIRS) {
            err_trace(MOD_PSR, "pexpr::psr_chg_penum", "Arry index overflow 2");
            return;
        }
        if (order[i] < 0) {
            err_trace(MOD_PSR, "pexpr::psr_chg_penum", "penode not found 2");
            return;
        }
        if (order[i] == owner)
            break;
        int j = 0;
        while (j < LAYOUT_PAIRS && layout[2 * j] >= 0 && layout[2 * j] != order[i])
            ++j;
        if (j >= LAYOUT_PAIRS) {
            err_trace(MOD_PSR, "pexpr::psr_chg_penum", "Arry index overflow 3");
            return;
        }
        if (layout[2 * j] == order[i])
            before += layout[2 * j + 1];
    }
    penum = before + rem - 1;
}

// ---------------------------------------------------------------------------------------------
// Stacked restrictions

status_t qt_restrict_t::psr_merge_restricts() {
    while (left) {
        if (lq()->nodetype() != NODE_RESTRICT) {
            ERR_INVARIANT(MOD_PSR, "sql_qtree::psr_merge_restricts", "not a restriction");
            return ST_OK;
        }
        auto *below = static_cast<qt_restrict_t *>(left);
        psr_set_shared(predno);
        psr_set_shared(below->predno);
        status_t st;
        etree_t *a = nullptr;
        psr_get_logop(st, psr_expr(predno), 0, psr_expr(below->predno), a);
        if (st != ST_OK)
            return st;
        predno = psr_addexpr(a);
        set_lchild(below->left);
        if (!left)
            break;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Nested aggregates

namespace {

// Appends an element naming expression penum, making the list on first use.
bool add_elem(sql_pelist *&list, int penum, char *name) {
    if (!list && !(list = new (on_heap) sql_pelist(0))) {
        err_trace(MOD_PSR, "project::psr_sep_aggrs", "No mem !");
        return false;
    }
    auto *e = static_cast<pe_item_t *>(hm_alloc(sizeof(pe_item_t)));
    if (!e) {
        err_trace(MOD_PSR, "project::psr_sep_aggrs", "No mem !");
        return false;
    }
    e->penum = penum;
    e->name = name;
    list->add(e);
    return true;
}

bool nested_aggr(etree_t *x) {
    return x && x->psr_nodetype() == ET_FNOP && x->left && x->le()->psr_nodetype() == ET_FNOP;
}

} // namespace

status_t qt_project_t::psr_sep_aggrs(std::uint8_t mode, qtree_t *&root) {
    status_t st = qtree_t::psr_sep_aggrs(mode, root);
    root = this;
    if (st != ST_OK || !pelist)
        return st;
    bool any = false;
    for (int i = 0; !any && i < pelist->count(); ++i)
        any = nested_aggr(psr_expr(pelist->at(i)->penum));
    if (!any)
        return ST_OK;
    if (mode == 1) {
        Psr_err(ST_NOTIMPL);
        return ST_AGGR_HERE;
    }
    sql_pelist *outer = nullptr;
    for (int k = 0; k < pelist->count(); ++k) {
        pe_item_t *e = pelist->at(k);
        etree_t *x = psr_expr(e->penum);
        if (nested_aggr(x)) {
            etree_t *inner = x->le();
            x->set_lchild(psr_get_pexpr(k));
            inner->parent = nullptr;
            if (!add_elem(outer, e->penum, e->name)) // the outer aggregate moves up
                return ST_NOMEM;
            e->penum = psr_addexpr(inner);
        } else if (mode == 0) {
            Psr_err(ST_SELECT_NONGROUP);
            return ST_AGGR_HERE;
        } else {
            if (!add_elem(outer, psr_addexpr(psr_get_pexpr(k)), e->name))
                return ST_NOMEM;
        }
    }
    root = psr_get_pnode(this, attr.distinct, outer, -1, attr.aggr, nullptr, attr.errmulti, attr.errdups, 0);
    attr.errmulti = 0;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// The OR rewrite

status_t sql_et_logop_t::do_etr(etree_t *&root) {
    status_t st = etree_t::do_etr(root);
    root = this;
    if (st != ST_OK || op != 0)
        return st;
    etree_t *l = le();
    etree_t *r = re();
    if (!l || !r)
        return ST_OK;
    etree_t *n = nullptr;
    if (l->is_or() && l->has_subq_mark()) {
        // (A OR B) AND C becomes (A AND C') OR (B AND C)
        etree_t *a = l->le();
        set_lchild(l->re());
        psr_get_logop(st, a, 0, r->psr_copy(), n);
        if (st != ST_OK)
            return st;
        l->set_lchild(n);
        l->set_rchild(this);
        return l->do_etr(root);
    }
    if (r->is_or() && r->has_subq_mark()) {
        // C AND (A OR B) becomes (C AND A) OR (C' AND B)
        etree_t *b = r->re();
        set_rchild(r->le());
        psr_get_logop(st, l->psr_copy(), 0, b, n);
        if (st != ST_OK)
            return st;
        r->set_lchild(this);
        r->set_rchild(n);
        return r->do_etr(root);
    }
    return ST_OK;
}

namespace {

bool marked_or(etree_t *x) { return x && x->is_or() && x->has_subq_mark(); }

} // namespace

status_t qt_restrict_t::chg_logop_or(qtree_t *input, qtree_t *&root, std::uint8_t refuse) {
    root = this;
    etree_t *pred = psr_expr(predno);
    if (!pred)
        return ST_OK;
    etree_t *top = pred;
    status_t st = pred->do_etr(top);
    if (st != ST_OK)
        return st;
    if (top != pred) {
        top->parent = nullptr;
        psr_set_expr(predno, top);
    }
    if (!marked_or(top))
        return ST_OK;
    if (refuse) {
        Psr_err(ST_NOTIMPL);
        return ST_NOTIMPL;
    }
    etree_t *cur = top;
    etree_t *up = nullptr;
    for (;;) {
        if (marked_or(cur->le())) {
            up = cur;
            cur = cur->le();
        } else if (marked_or(cur->re())) {
            up = cur;
            cur = cur->re();
        } else {
            break;
        }
    }
    etree_t *m = nullptr;
    etree_t *other = nullptr;
    if (cur->le() && cur->le()->has_subq_mark()) {
        m = cur->le();
        other = cur->re();
    } else if (cur->re() && cur->re()->has_subq_mark()) {
        m = cur->re();
        other = cur->le();
    } else {
        ERR_INVARIANT(MOD_PSR, "restrict::chg_logop_or", "while loop");
        return ST_OK;
    }
    etree_t *rest = other;
    if (cur != top) {
        if (up->left == cur)
            up->set_lchild(other);
        else if (up->right == cur)
            up->set_rchild(other);
        else
            err_trace(MOD_PSR, "restrict::chg_logop_or", "tree_corrupted");
        rest = top;
    }
    m->parent = nullptr;
    if (rest)
        rest->parent = nullptr;
    set_lchild(input ? input->psr_copy() : nullptr);
    predno = psr_addexpr(rest);
    auto *mrst = static_cast<qt_restrict_t *>(psr_copy());
    if (!mrst)
        return ST_NOMEM;
    mrst->predno = psr_addexpr(m);
    const int n = input ? input->get_nexprs(nullptr) : 0;
    sql_pelist *cols = nullptr;
    for (int i = 0; i < n; ++i) {
        etree_t *p = psr_get_pexpr(i);
        cols = cols ? psr_append_pitem(cols, p, nullptr) : psr_get_plist(p, nullptr);
    }
    qt_project_t *pm = psr_get_pnode(nullptr, 1, cols, -1, 0, nullptr, 0, 0, 0);
    auto *pr = static_cast<qt_project_t *>(pm->psr_copy());
    pm->set_lchild(mrst);
    pr->set_lchild(this);
    qtree_t *u = nullptr;
    psr_get_union(st, pm, pr, 1, u);
    if (st != ST_OK)
        return st;
    root = u;
    qtree_t *again = u;
    st = u->chg_logop_or(input, again, refuse);
    root = again;
    return st;
}

// ---------------------------------------------------------------------------------------------
// Aggregates and columns as projection references

void qt_restrict_t::chg_grattrs(sql_pelist *list, int &counter) {
    etree_t *pred = psr_expr(predno);
    if (!pred)
        return;
    etree_t *r = pred;
    pred->chg_grattrs(list, counter, r);
    if (r != pred)
        psr_set_expr(predno, r);
}

void qt_restrict_t::chg_fldrefs(sql_pelist *list, int &counter) {
    etree_t *pred = psr_expr(predno);
    if (!pred)
        return;
    etree_t *r = pred;
    pred->chg_fldrefs(list, counter, r);
    if (r != pred)
        psr_set_expr(predno, r);
}

namespace {

// Appends node to list as a new element and answers the reference to the counter's column.
etree_t *move_to(sql_pelist *list, etree_t *node, int &counter) {
    psr_append_pitem(list, node, nullptr);
    etree_t *repl = psr_get_pexpr(counter++);
    take_next(node, repl);
    return repl;
}

} // namespace

void et_fnop_t::chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl) {
    if (next) {
        etree_t *old = next;
        etree_t *r = old;
        old->chg_grattrs(list, counter, r);
        if (r != old) {
            next = r;
            old->next = nullptr;
        }
    }
    repl = move_to(list, this, counter);
}

void et_fldref_t::chg_grattrs(sql_pelist *list, int &counter, etree_t *&repl) {
    etree_t::chg_grattrs(list, counter, repl);
    repl = move_to(list, this, counter);
}

void et_fldref_t::chg_fldrefs(sql_pelist *list, int &counter, etree_t *&repl) {
    etree_t::chg_fldrefs(list, counter, repl);
    fldinfo_t *f = get_fld();
    const int n = list->count();
    for (int p = 0; f && p < n; ++p) {
        etree_t *x = psr_expr(list->at(p)->penum);
        fldinfo_t *g = x && x->is_col_ref() ? x->get_fld() : nullptr;
        if (g && g->tblno == f->tblno && g->colid == f->colid) {
            repl = psr_get_pexpr(counter - n + p);
            take_next(this, repl);
            return;
        }
    }
    repl = move_to(list, this, counter);
}

// ---------------------------------------------------------------------------------------------
// Columns of a check constraint

void et_fldref_t::get_chkcols(sql_fldlist *&cols) {
    etree_t::get_chkcols(cols);
    fldinfo_t *f = get_fld();
    if (!f) {
        err_trace(MOD_PSR, "fldref::get_chkcols", "empty fldinfo ptr");
        return;
    }
    if (cols) {
        pl_iter_t it(*cols);
        while (auto *c = static_cast<fldinfo_t *>(it.next()))
            if (std::strcmp(c->colname, f->colname) == 0)
                return;
    }
    auto *n = static_cast<fldinfo_t *>(psr_alloc(sizeof(fldinfo_t), 0));
    if (!n) {
        err_trace(MOD_PSR, "fldref::get_chkcols", "No mem !");
        return;
    }
    fldinfo_init(n);
    ddm_name_copy(n->owner, f->owner, sizeof n->owner);
    ddm_name_copy(n->tblname, f->tblname, sizeof n->tblname);
    ddm_name_copy(n->colname, f->colname, sizeof n->colname);
    ddm_name_copy(n->tyname, f->tyname, sizeof n->tyname);
    if (!cols) {
        cols = new (on_heap) sql_fldlist(n, 2);
        if (!cols)
            err_trace(MOD_PSR, "fldref::get_chkcols", "No mem !");
        return;
    }
    cols->add(n);
}

// ---------------------------------------------------------------------------------------------
// Unary minus

void et_const_t::negate(et_const_t *node, status_t &st) {
    constexpr int NUMERIC_HOST = 2;
    constexpr int TEXT_HOST = 1;
    packdec_t num{};
    packdec_t minus_one{};
    packdec_t product{};
    if (!node->value) {
        st = ST_INCONSISTENT;
        return;
    }
    st = node->value->data_to_host(&num, NUMERIC_HOST, sizeof num);
    if (st != ST_OK)
        return;
    st = host_convert(TEXT_HOST, 2, "-1", nullptr, NUMERIC_HOST, sizeof minus_one, &minus_one);
    if (st != ST_OK)
        return;
    st = num_mul(&num, &minus_one, &product);
    if (st != ST_OK)
        return;
    st = node->value->host_to_data(&product, NUMERIC_HOST, sizeof product);
    if (st != ST_OK)
        return;
    const char *old = node->text ? node->text : "";
    std::size_t n = std::strlen(old) + 2;
    auto *t = static_cast<char *>(psr_alloc(n, 0));
    if (!t) {
        err_trace(MOD_PSR, "const::negate", "No mem !");
        st = ST_NOMEM;
        return;
    }
    std::snprintf(t, n, "-%s", old);
    node->text = t;
}
