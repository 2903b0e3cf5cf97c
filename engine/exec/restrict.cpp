// Restriction node: delivers the rows of its child for which its predicate is true, ends an
// ordered scan early when the predicate can no longer become true, and releases or weakens the
// row lock of a rejected row under isolation levels 2 and 3.
//
//   qt_restrict_t::init                the predicate entry, the child's first sort column, and
//                                      whether the scan below reads the predicate's columns first
//   qt_restrict_t::execute             the next child row that satisfies the predicate
//   qt_restrict_t::set_params, clr_params, xec_describe_param   children, then the predicate
//   qt_restrict_t::xec_init_rsshdls, xec_clear_rsshdls          children, then the predicate
//   qt_restrict_t::scan_unlock_row, scan_demote_rowlock         passed to the child
//   sql_et_logop_t::is_eqpred          whether an OR of AND groups compares columns with
//                                      constants by = and IN only (the optimizer's OR rewrite)
#include "engine/front/model/cmpop.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/exec/expr.h"
#include "engine/exec/project.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <vector>

namespace {


etree_t *predicate(const qt_restrict_t &r) { return r.pentry ? r.pentry->expr : nullptr; }

// Whether the child is a projection over a table scan, whose rejected rows release_row frees.
bool over_table_scan(qt_restrict_t &r) {
    qtree_t *child = r.lq();
    return child && child->nodetype() == NODE_PROJECT && child->lq() && child->lq()->nodetype() == NODE_TBL;
}

// The isolation level under which a rejected row of a projection over a table scan gives up
// its lock (2) or keeps a weaker one (3); 0 when it keeps what it has.
int release_level(qt_restrict_t &r) {
    const xec_env_t *env = over_table_scan(r) ? xec_curr_env() : nullptr;
    const int level = env ? env->isolation : 0;
    return level == 2 || level == 3 ? level : 0;
}

status_t release_row(qt_restrict_t &r, int level) {
    if (level == 2)
        return r.scan_unlock_row();
    if (level == 3)
        return r.scan_demote_rowlock(2);
    return ST_OK;
}

bool is_logop(etree_t *e, int op) {
    return e && e->psr_nodetype() == ET_LOGOP && static_cast<sql_et_logop_t *>(e)->op == op;
}

// Whether the expression, followed through references to output columns of the nodes below,
// is a column of a table.
bool reaches_column(etree_t *e, qexpinfo_t *ctx, qtree_t *node) {
    for (int hops = 0; e && e->psr_nodetype() == ET_PEXPR && node && hops < 256; ++hops) {
        qtree_t *owner = nullptr;
        e = node->get_expr(ctx, e->get_penum(), owner);
        node = owner ? owner->lq() : nullptr;
    }
    return e && e->is_col_ref();
}

// A comparison of a column with a constant expression over the child by = or IN.
bool column_equals_constant(etree_t *e, qexpinfo_t *ctx, qtree_t *child) {
    if (!e || e->psr_nodetype() != ET_RELOP)
        return false;
    const int code = e->get_relop();
    return (code == CMP_EQ || code == CMP_IN) && e->le() && e->re() && reaches_column(e->le(), ctx, child) &&
           e->re()->is_cexpr(ctx, child);
}

// ---- Rows read in two parts


// Whether e (with the expressions chained to it) reads of a row only columns of the table scan
// tblno below the projection p, directly or as outputs of p that are those columns; their
// numbers are added to columns. Any other kind of expression answers false.
bool scan_columns(etree_t *e, qexpinfo_t *ctx, qt_project_t *p, int tblno, std::vector<int> &columns) {
    for (; e; e = e->next) {
        const int kind = e->psr_nodetype();
        if (kind == ET_CONST || kind == ET_PARAM)
            continue;
        if (kind == ET_FLDREF || kind == ET_PEXPR) {
            qtree_t *owner = nullptr;
            etree_t *c = kind == ET_PEXPR ? p->get_expr(ctx, e->get_penum(), owner) : e;
            fldinfo_t *f = c && c->is_col_ref() ? c->get_fld() : nullptr;
            if (!f || f->tblno != tblno || f->colid.value() == XEC_ROWID_COLUMN)
                return false;
            columns.push_back(f->colid.value());
            continue;
        }
        if (kind != ET_LOGOP && kind != ET_RELOP && kind != ET_ARITHOP)
            return false;
        if (!scan_columns(e->le(), ctx, p, tblno, columns) || !scan_columns(e->re(), ctx, p, tblno, columns))
            return false;
    }
    return true;
}

// A projection that only passes columns of its table scan on, row by row, each once (one record).
bool passes_columns(qt_project_t &p, qexpinfo_t *ctx) {
    const qt_project_attr_t &a = p.attr;
    if (a.distinct || a.aggr || a.grplist || a.intotemp || a.errmulti || !a.grp_flag || !a.grp_array ||
        !a.grp_array[0].fvl || a.grp_array[1].fvl)
        return false;
    for (etree_t *x : project_exprs(p, ctx))
        if (!x || !x->is_col_ref())
            return false;
    return true;
}

// An AND whose operands the scan may read apart: its first operand's columns first, the
// other operand's others only for a row that the first one accepts. Not below an ordered scan
// that may end early, whose test reads both operands' values on every rejected row.
bool reads_operands_apart(qt_restrict_t &r) {
    etree_t *pred = predicate(r);
    return r.sortcol <= 0 && is_logop(pred, 0) && pred->le() && pred->re() && !pred->le()->next && !pred->re()->next;
}

// The operand of an AND read apart that is read first: the left one, or the right one where
// the optimizer found it cheaper to read first.
etree_t *first_operand(etree_t *pred) {
    return static_cast<sql_et_logop_t *>(pred)->right_first ? pred->re() : pred->le();
}

// Over a full scan of a table whose rows are read in parts, below a projection that passes its
// columns on, the scan reads the predicate's columns (early) and the restriction the others
// (later) for the rows it accepts; the projection finishes only those rows, also when the
// predicate reads every column (later is then empty). For an AND read apart, early holds the
// columns of the operand read first and middle the other one's others. Not under the executor
// trace, which prints whole rows.
void split_reads(qt_restrict_t &r, qexpinfo_t *ctx) {
    for (fldl_val_t **list : {&r.early, &r.middle, &r.later}) {
        vl_delete(*list);
        *list = nullptr;
    }
    auto *p = r.left ? dynamic_cast<qt_project_t *>(r.lq()) : nullptr;
    auto *scan = p && p->left ? dynamic_cast<qt_tbl_t *>(p->lq()) : nullptr;
    if (!ctx || !scan || !predicate(r) || xec_tracing())
        return;
    fldl_val_t *all = scan->regflds;
    if ((scan->iscan && scan->idx) || !scan->tbl || scan->tbl->temp || !all || !sm_rows_in_parts(scan->tbl->tblid) ||
        !passes_columns(*p, ctx))
        return;
    std::vector<int> columns, first;
    if (!scan_columns(predicate(r), ctx, p, scan->tblno, columns) || columns.empty())
        return;
    if (!reads_operands_apart(r) || !scan_columns(first_operand(predicate(r)), ctx, p, scan->tblno, first) ||
        first.empty())
        first = columns;
    // The part that reads each column of the scan's list: 0 early, 1 middle, 2 later.
    auto part = [&](int column) {
        return std::count(first.begin(), first.end(), column)       ? 0
               : std::count(columns.begin(), columns.end(), column) ? 1
                                                                    : 2;
    };
    int sizes[3] = {};
    for (int i = 0; i < all->count(); ++i)
        ++sizes[part(all->item(i)->fv_field)];
    if (sizes[0] == 0)
        return;
    fldl_val_t **lists[3] = {&r.early, &r.middle, &r.later};
    for (int k = 0; k < 3; ++k)
        if (sizes[k] > 0 || k == 2) // later is there, empty when the predicate reads every column
            *lists[k] = new (on_heap) fldl_val_t(std::max(sizes[k], 1), 0, 2);
    bool made = r.early && r.later && (sizes[1] == 0 || r.middle);
    for (int i = 0; made && i < all->count(); ++i) {
        const fv_item_t *it = all->item(i);
        made = (*lists[part(it->fv_field)])->fv_add_val(it->fv_field, it->value, 0) == ST_OK;
    }
    if (!made) {
        for (fldl_val_t **list : lists) {
            vl_delete(*list);
            *list = nullptr;
        }
        return;
    }
    scan->regflds = r.early;
}

// The child's next row: with reads in parts, the scan's row of the predicate's first columns.
status_t next_row(qt_restrict_t &r, qexpinfo_t *ctx, std::uint8_t &row) {
    return r.later ? static_cast<qt_project_t *>(r.lq())->xec_p5(ctx, row) : r.lq()->execute(ctx, row);
}

tblinfo_t *scanned_table(qt_restrict_t &r) {
    return static_cast<qt_tbl_t *>(static_cast<qt_project_t *>(r.lq())->lq())->tbl;
}

// The columns of the part read second of an AND read apart.
status_t read_middle(qt_restrict_t &r) {
    tblinfo_t *t = scanned_table(r);
    status_t st = t->scanhdl ? t->scanhdl->tpl_scan_fetch_rest(r.middle) : status_t(SM_END_OF_SCAN);
    return st == ST_OK ? st : Xec_err(st);
}

// The truth of an AND read apart, as the AND answers it for a restriction: the operand read
// first, then the other one's columns and the other one itself. A row that the first one does
// not accept is rejected without them when the other one is free of effects: FALSE or unknown
// AND anything is not true. The right operand is read first only when both are free of
// effects, so that each is left out where it would be as written; else both parts are read
// and the AND is answered as written.
status_t truth_read_apart(qt_restrict_t &r, qexpinfo_t *ctx, int &truth) {
    auto *a = static_cast<sql_et_logop_t *>(predicate(r));
    const bool swapped = a->right_first;
    if (swapped && !(a->left_may_go() && a->right_may_go())) {
        status_t st = read_middle(r);
        return st == ST_OK ? a->execute(ctx, truth) : st;
    }
    etree_t *first = swapped ? a->re() : a->le(), *second = swapped ? a->le() : a->re();
    int one = TV_UNKNOWN, other = TV_UNKNOWN;
    if (status_t st = first->execute(ctx, one); st != ST_OK)
        return st;
    if (one != TV_TRUE && (swapped || a->right_may_go())) {
        truth = one;
        return ST_OK;
    }
    if (status_t st = read_middle(r); st != ST_OK)
        return st;
    if (status_t st = second->execute(ctx, other); st != ST_OK)
        return st;
    truth = tv_and(one, other); // the three-valued AND is the same either way round
    return ST_OK;
}

// The columns of an accepted row that the scan has not read yet, then the projection's values
// and row ids.
status_t read_later(qt_restrict_t &r, qexpinfo_t *ctx) {
    auto *p = static_cast<qt_project_t *>(r.lq());
    tblinfo_t *t = scanned_table(r);
    if (r.later->count() > 0) {
        status_t st = t->scanhdl ? t->scanhdl->tpl_scan_fetch_rest(r.later) : status_t(SM_END_OF_SCAN);
        if (st != ST_OK)
            return Xec_err(st);
    }
    return p->xec_finish(ctx);
}

} // namespace

status_t qt_restrict_t::init(qexpinfo_t *ctx) {
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    pentry = ctx ? ctx->entry(predno) : nullptr;
    if (!pentry || !pentry->expr)
        ERR_INVARIANT(MOD_XEC, "restrict::init", "no predicate");
    else if (pentry->expr->init(ctx, lq()) != ST_OK)
        err_trace(MOD_XEC, "restrict::init", "predicate init");
    sortcol = -1;
    sortdir = 0;
    if (left) {
        xec_sortlists_t lists;
        lq()->get_sortlist(ctx, lists.cols, lists.dirs, lists.tblnos, lists.colids);
        if (lists.cols && lists.cols->count() > 0) {
            sortcol = numlist_at(lists.cols, 0);
            sortdir = static_cast<std::uint8_t>(numlist_at(lists.dirs, 0) == 1 ? 1 : 0);
        }
    }
    split_reads(*this, ctx);
    return ST_OK;
}

status_t qt_restrict_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (!left) {
        ERR_INVARIANT(MOD_XEC, "restrict::execute", "no child");
        return ST_OK;
    }
    etree_t *pred = predicate(*this);
    // Neither the tree, the isolation level nor the trace switch changes during a fetch.
    const int releases = release_level(*this);
    const bool tracing = xec_tracing(), may_end = sortcol > 0 && pred;
    etree_t *whole = middle ? nullptr : pred; // an AND read apart is answered in its parts
    for (;;) {
        if (status_t st = next_row(*this, ctx, row); st != ST_OK || !row)
            return st;
        if (tracing)
            lq()->print(0, ctx);
        int truth = TV_UNKNOWN;
        status_t st = whole    ? whole->execute(ctx, truth)
                      : middle ? truth_read_apart(*this, ctx, truth)
                               : status_t(ST_OK);
        if (st == ST_OK && truth == TV_TRUE)
            return later ? read_later(*this, ctx) : status_t(ST_OK);
        row = 0;
        status_t released = releases ? release_row(*this, releases) : status_t(ST_OK);
        if (st != ST_OK)
            return st;
        if (released != ST_OK)
            return released;
        if (may_end) {
            std::uint8_t term = 0;
            if ((st = pred->chk_terminate(ctx, lq(), sortcol, sortdir, term)) != ST_OK)
                return st;
            if (term == 1)
                return ST_OK;
        }
    }
}

status_t qt_restrict_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    status_t st = qtree_t::set_params(mode, ctx, in);
    etree_t *pred = predicate(*this);
    if (st == ST_OK && pred) {
        std::uint8_t bound = 0;
        st = pred->set_params(mode, ctx, lq(), in, bound);
    }
    return st;
}

bool qt_restrict_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    qtree_t::clr_params(mode, ctx);
    if (etree_t *pred = predicate(*this))
        pred->clr_params(mode, ctx, lq());
    return true;
}

status_t qt_restrict_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    etree_t *pred = predicate(*this);
    status_t st = pred ? pred->xec_describe_param(ctx, out, lq(), rec) : status_t(ST_OK);
    return st == ST_OK ? qtree_t::xec_describe_param(ctx, out, rec) : st;
}

status_t qt_restrict_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_init_rsshdls(ctx);
    etree_t *pred = predicate(*this);
    return st == ST_OK && pred ? pred->xec_init_rsshdls(ctx) : st;
}

status_t qt_restrict_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_clear_rsshdls(ctx);
    etree_t *pred = predicate(*this);
    return st == ST_OK && pred ? pred->xec_clear_rsshdls(ctx) : st;
}

status_t qt_restrict_t::scan_unlock_row() { return left ? lq()->scan_unlock_row() : status_t(ST_OK); }

status_t qt_restrict_t::scan_demote_rowlock(int mode) {
    return left ? lq()->scan_demote_rowlock(mode) : status_t(ST_OK);
}

bool sql_et_logop_t::is_eqpred(qexpinfo_t *ctx, qtree_t *child, qt_restrict_t *rst) {
    etree_t *l = le(), *r = re();
    if (!l || !r)
        return false;
    if (op == 1)
        return is_logop(r, 0) && (is_logop(l, 0) || is_logop(l, 1)) && l->is_eqpred(ctx, child, rst) &&
               r->is_eqpred(ctx, child, rst);
    if (op != 0 || !column_equals_constant(l, ctx, child))
        return false;
    if (is_logop(r, 0))
        return r->is_eqpred(ctx, child, rst);
    return column_equals_constant(r, ctx, child);
}
