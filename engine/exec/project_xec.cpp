// Projection node, row production: one execute delivers the next result row. The work is
// layered in phases that call each other from the top down:
//
//   qt_project_t::execute      at most one row (a scalar subquery), result-row trace
//   qt_project_t::xec_p1       DISTINCT: drops a row equal to the one returned before
//   qt_project_t::xec_p2       INTO TEMP: fills the temporary table once, then reads it back;
//                              publishes the row ids that projection elements carry
//   qt_project_t::xec_p3       aggregates, per GROUP BY group or over every row
//   qt_project_t::xec_p4       the GROUP BY key values of the row
//   qt_project_t::xec_p5       the next row of the child
//   qt_project_t::xec_compute  the projection of the current child row
//
// DISTINCT and GROUP BY compare each row only with the one before it: the plan delivers the
// rows ordered on what they compare.
#include "engine/exec/expr.h"
#include "engine/exec/project.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <span>
#include <vector>

namespace {

constexpr int ST_MULTIPLE_ROWS = -20015; // "Subquery returns multiple rows"

// The first-fetch state: the start flag, or the re-read flag of the temporary table that an
// aliased INTO TEMP descriptor stands for.
std::uint8_t *first_state(qt_project_t &p) {
    tblinfo_t *d = p.attr.intotemp ? project_ttbl(p) : nullptr;
    if (d && d->shares)
        return &d->shares->reread;
    return p.flag;
}

bool first_fetch(qt_project_t &p) {
    std::uint8_t *s = first_state(p);
    return !s || *s == 1;
}

void clear_first(qt_project_t &p) {
    if (std::uint8_t *s = first_state(p))
        *s = 0;
}

data_t *value_at(vec_list *list, int i) {
    auto *vals = static_cast<sql_vallist *>(list);
    return vals && i < vals->count() ? static_cast<data_t *>(vals->at(i)) : nullptr;
}

// Copies the values of exprs into the vector, made first when missing.
status_t copy_into(vec_list *&list, std::span<etree_t *const> exprs) {
    if (!list) {
        auto *vals = new (on_heap) sql_vallist(static_cast<int>(exprs.size()), 0);
        if (!vals)
            return Xec_err(ST_NOMEM);
        for (etree_t *x : exprs)
            vals->add(x && x->get_data() ? x->get_data()->data_dup(false) : nullptr);
        list = vals;
    }
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        data_t *to = value_at(list, static_cast<int>(i));
        const data_t *from = exprs[i] ? exprs[i]->get_data() : nullptr;
        if (!to || !from)
            continue;
        if (status_t st = to->data_assign(*from); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

bool same_values(vec_list *list, std::span<etree_t *const> exprs) {
    for (std::size_t i = 0; i < exprs.size(); ++i) {
        const data_t *saved = value_at(list, static_cast<int>(i));
        const data_t *v = exprs[i] ? exprs[i]->get_data() : nullptr;
        if (saved && v && v->compare(*saved) != 0)
            return false;
    }
    return true;
}

// The single-row check of a row after the first of a fetch: in mode 1 any such row is an
// error; in mode 2 (a correlated subquery, its rows sorted on the correlation columns that
// follow the first) only a row with the correlation values of the row before it.
status_t check_one_row(qt_project_t &p, qexpinfo_t *ctx, bool first) {
    if (p.attr.errmulti != 2)
        return first ? status_t(ST_OK) : Xec_err(ST_MULTIPLE_ROWS);
    const std::vector<etree_t *> exprs = project_exprs(p, ctx);
    bool same = !first && p.attr.aggr_vals;
    for (std::size_t i = 1; same && i < exprs.size(); ++i) {
        const data_t *saved = value_at(p.attr.aggr_vals, static_cast<int>(i));
        const data_t *v = exprs[i] ? exprs[i]->get_data() : nullptr;
        same = saved && v && v->compare(*saved) == 0;
    }
    return same ? Xec_err(ST_MULTIPLE_ROWS) : copy_into(p.attr.aggr_vals, exprs);
}

status_t save_keys(qt_project_t &p) {
    for (int i = 0; i < p.attr.nvals; ++i) {
        data_t *saved = value_at(p.attr.vals1, i), *cur = value_at(p.attr.vals2, i);
        if (saved && cur)
            if (status_t st = saved->data_assign(*cur); st != ST_OK)
                return Xec_err(st);
    }
    return ST_OK;
}

status_t copy_key(data_t *cur, const data_t *v) {
    if (!cur || !v)
        return ST_OK;
    status_t st = cur->data_assign(*v);
    if (st != ST_OK) {
        err_trace(MOD_XEC, "project::xec_p4", "group-by key");
        return Xec_err(st);
    }
    return ST_OK;
}

// Whether the GROUP BY keys of the child's row equal the saved ones (vals1). The keys are read
// in place where they can be (xec_operand_value) and go into the current keys (vals2) only when
// they differ or when keep asks for them: a group's start saves them from there.
status_t compare_group_keys(qt_project_t &p, qexpinfo_t *ctx, bool keep, bool &same) {
    status_t st = ST_OK;
    qt_project_attr_t &a = p.attr;
    if (!a.vals2 || !a.vals1) {
        const std::vector<etree_t *> keys = project_keys(p, ctx);
        if (!a.vals2 && (st = copy_into(a.vals2, keys)) != ST_OK)
            return st;
        if (!a.vals1 && (st = copy_into(a.vals1, keys)) != ST_OK)
            return st;
    }
    constexpr int HELD = 16; // the keys' values held for their copy, without a vector per row
    const data_t *held[HELD];
    pl_iter_t it(*a.grplist);
    int i = 0;
    for (; auto *e = static_cast<pe_item_t *>(it.next()); ++i) {
        etree_t *x = xec_elem_expr(ctx, e);
        const data_t *v = nullptr;
        if (x && (st = xec_operand_value(ctx, x, v)) != ST_OK)
            return st;
        if (i >= HELD) { // past the held ones: copied at once, compared from the copy
            if ((st = copy_key(value_at(a.vals2, i), v)) != ST_OK)
                return st;
            v = value_at(a.vals2, i);
        } else {
            held[i] = v;
        }
        const data_t *saved = value_at(a.vals1, i);
        if (same && saved && v && value_at(a.vals2, i) && v->compare(*saved) != 0)
            same = false;
    }
    if (same && !keep)
        return ST_OK;
    for (int k = 0; k < i && k < HELD; ++k)
        if ((st = copy_key(value_at(a.vals2, k), held[k])) != ST_OK)
            return st;
    return ST_OK;
}

// The next row of the child and, with GROUP BY, whether its keys equal the saved ones. Inline,
// the keys apart: without GROUP BY it is the child's row, per row.
inline status_t next_keyed_row(qt_project_t &p, qexpinfo_t *ctx, std::uint8_t &row, bool keep, bool &same) {
    same = true;
    status_t st = p.xec_p5(ctx, row);
    if (!p.attr.grplist || st != ST_OK || !row)
        return st;
    return compare_group_keys(p, ctx, keep, same);
}

// The row id of table n from the value of an entry that denotes it.
status_t publish_rowid(qexpinfo_t *ctx, etree_t *x, int n) {
    tid_hdl_t *tid = n >= 0 ? ctx->tids[n] : nullptr;
    const data_t *v = x ? x->get_data() : nullptr;
    if (!tid || !v)
        return ST_OK;
    if (v->is_null()) {
        tblinfo_t *t = ctx->table(n);
        if (t && t->null_tid)
            tid->copy(*t->null_tid);
        else
            tid->set(0, 0, 0, 0);
        return ST_OK;
    }
    status_t st = v->get_tid(tid);
    return st == ST_OK ? st : Xec_err(st);
}

// computed: the row's compute has just run. A row-id column of the table it alone publishes
// then holds that table's current row id, which publishing would only copy back: it is skipped.
status_t publish_rowids(qt_project_t &p, qexpinfo_t *ctx, bool computed) {
    if (!p.attr.nodelist || !ctx || !ctx->tids)
        return ST_OK;
    if (p.steps.built) {
        if (!(computed ? p.steps.publishes_computed : p.steps.publishes))
            return ST_OK;
        for (int i = 0; i < p.steps.count; ++i)
            if (const auto &e = p.steps.step[i]; e.publishes >= 0 && !(computed && e.own_rowid))
                if (status_t st = publish_rowid(ctx, e.expr, e.publishes); st != ST_OK)
                    return st;
        return ST_OK;
    }
    pl_iter_t it(*p.pelist), tables(*p.attr.nodelist); // in step, without a walk per element
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        const auto *number = static_cast<const std::int16_t *>(tables.next());
        if (status_t st = publish_rowid(ctx, xec_elem_expr(ctx, e), number ? *number : -1); st != ST_OK)
            return st;
    }
    return ST_OK;
}

bool temp_table_used(qt_project_t &p) {
    if (!p.attr.intotemp)
        return false;
    const xec_env_t *env = xec_curr_env();
    const int level = env ? env->isolation : 0;
    return p.attr.intokind != 1 || (level != 0 && level != 1);
}

status_t create_temp(qt_project_t &p, tblinfo_t *d) {
    if (status_t st = xec_temp_space(d); st != ST_OK)
        return Xec_err(st);
    if (status_t st = xec_rss(d); st != ST_OK)
        return Xec_err(st);
    xec_temp_name(d->tblname);
    status_t st = d->rsshdl->tpl_add_table(rssid_t(d->tsid), 0, 1, p.attr.fl, d->tblname, 0, &d->tblid, nullptr,
                                           nullptr, 0);
    if (st != ST_OK)
        return Xec_err(st);
    d->rt_tblid = static_cast<std::int16_t>(d->tblid.value());
    d->created = 1;
    p.attr.b1 = 1;
    return ST_OK;
}

status_t temp_handles(tblinfo_t *d) {
    status_t st = xec_tpl(d);
    if (st == ST_OK)
        st = xec_tid(d->rsshdl, d->cur_tid);
    if (st == ST_OK)
        st = xec_tid(d->rsshdl, d->null_tid);
    return st == ST_OK ? st : Xec_err(st);
}

status_t fill_temp(qt_project_t &p, qexpinfo_t *ctx, tblinfo_t *d) {
    int rows = 0;
    for (;;) {
        std::uint8_t row = 0;
        status_t st = p.xec_p3(ctx, row);
        if (st != ST_OK)
            return Xec_err(st);
        if (!row)
            break;
        if (p.attr.errmulti && !p.attr.distinct && (st = check_one_row(p, ctx, ++rows == 1)) != ST_OK)
            return st;
        if ((st = project_longs_to_texts(p)) != ST_OK)
            return st;
        fldl_val_t *out = p.attr.lvfvl ? p.attr.lvfvl : p.attr.fvl;
        if ((st = d->tplhdl->tpl_insert(out, d->null_tid, d->cur_tid)) != ST_OK)
            return Xec_err(st);
    }
    p.attr.b1 = 0;
    return ST_OK;
}

status_t open_temp_scan(tblinfo_t *d) {
    delete d->scanhdl;
    d->scanhdl = nullptr;
    status_t st = d->rsshdl->tpl_scanhdl_ctor(d->segid, d->tblid, 0, &d->scanhdl);
    if (st == ST_OK && !d->scanhdl)
        st = ST_NOMEM;
    return st == ST_OK ? st : Xec_err(st);
}

status_t read_temp(qt_project_t &p, qexpinfo_t *ctx, std::uint8_t &row) {
    tblinfo_t *d = project_ttbl_in_use(p);
    const bool first = first_fetch(p);
    status_t st = xec_ttbl_space(d);
    if (st != ST_OK)
        return st;
    if (!d->created && (st = create_temp(p, d)) != ST_OK)
        return st;
    if ((st = temp_handles(d)) != ST_OK)
        return st;
    if (p.attr.b1 && (st = fill_temp(p, ctx, d)) != ST_OK)
        return st;
    if (first || !d->scanhdl) {
        if ((st = open_temp_scan(d)) != ST_OK)
            return st;
        clear_first(p);
    }
    st = d->scanhdl->tpl_scan_fetch(p.attr.lvfvl ? p.attr.lvfvl : p.attr.fvl, d->cur_tid);
    if (st == SM_END_OF_SCAN)
        return ST_OK;
    if (st != ST_OK)
        return Xec_err(st);
    if ((st = project_texts_to_longs(p)) != ST_OK)
        return st;
    if ((st = publish_rowids(p, ctx, false)) != ST_OK)
        return st;
    if (ctx && ctx->tids && ctx->tids[p.attr.ttblno])
        ctx->tids[p.attr.ttblno]->copy(*d->cur_tid);
    row = 1;
    return ST_OK;
}

status_t fetch_records(qt_project_t &p, qexpinfo_t *ctx) {
    const xec_env_t *env = xec_curr_env();
    for (qt_grp_t *g = p.attr.grp_array; g && g->fvl; ++g) {
        tblinfo_t *t = ctx->table(g->tblno);
        if (!t)
            continue;
        const bool change = env &&
                            (env->forupdt || (g->tblno == 0 && (env->kind == XEC_UPDATE || env->kind == XEC_DELETE)));
        if (status_t st = xec_rss(t); st != ST_OK)
            return Xec_err(st);
        auto *tpl = static_cast<tpl_hdl_t *>(g->tplhdl);
        if (!tpl) {
            status_t st = t->rsshdl->tpl_hdl_ctor(t->segid, rssid_t(t->rt_tblid), &tpl);
            if (st == ST_OK && !tpl)
                st = SM_NO_TABLE;
            if (st != ST_OK)
                return Xec_err(st);
            g->tplhdl = tpl;
        }
        tid_hdl_t *tid = ctx->tids ? ctx->tids[g->tblno] : nullptr;
        if (tid && !(t->null_tid && tid->equal(*t->null_tid))) {
            if (status_t st = tpl->tpl_fetch(tid, change ? 1 : 0, g->fvl); st != ST_OK)
                return Xec_err(st);
            continue;
        }
        for (int i = 0; i < g->fvl->count(); ++i) // no current row, as on the outer side of a join
            if (data_t *v = g->fvl->item(i)->value)
                v->set_null();
    }
    return ST_OK;
}

// A column that a table-scan child cannot fill twice: its further records take the values of
// the record the scan fills.
status_t copy_repeated(qt_project_t &p) {
    qt_grp_t *g = p.attr.grp_array;
    if (!g || !g->fvl)
        return ST_OK;
    const int scanned = static_cast<qt_tbl_t *>(p.lq())->tblno;
    const fldl_val_t *source = nullptr;
    for (qt_grp_t *r = g; r->fvl; ++r)
        if (r->tblno == scanned) {
            source = r->fvl;
            break;
        }
    if (!source)
        source = g->fvl;
    for (qt_grp_t *r = g; r->fvl; ++r) {
        if (r->fvl == source || r->tblno != scanned)
            continue;
        for (int i = 0; i < r->fvl->count(); ++i) {
            const fv_item_t *to = r->fvl->item(i);
            for (int j = 0; j < source->count(); ++j)
                if (source->item(j)->fv_field == to->fv_field && to->value && source->item(j)->value)
                    if (status_t st = to->value->data_assign(*source->item(j)->value); st != ST_OK)
                        return Xec_err(st);
        }
    }
    return ST_OK;
}

// The value of a row-id column: the current row id of its table.
status_t set_rowid_column(qexpinfo_t *ctx, etree_t *x, int tblno) {
    if (!x->get_data() || !ctx->tids[tblno])
        return ST_OK;
    if (status_t st = x->get_data()->set_tid(ctx->tids[tblno]); st != ST_OK) {
        err_trace(MOD_XEC, "project::xec_compute", "row id");
        return Xec_err(st);
    }
    return ST_OK;
}

// xec_compute before init built the steps: the entries and row-id columns resolved per row.
// Apart, so that the built steps' path keeps a small frame.
[[gnu::noinline]] status_t compute_unbuilt(qt_project_t &p, qexpinfo_t *ctx) {
    qt_project_attr_t &attr = p.attr;
    if (attr.grp_flag) {
        status_t st = p.lq()->nodetype() == NODE_TBL ? copy_repeated(p) : fetch_records(p, ctx);
        if (st != ST_OK)
            return st;
    }
    pl_iter_t it(*p.pelist);
    while (auto *e = static_cast<pe_item_t *>(it.next())) {
        etree_t *x = xec_elem_expr(ctx, e);
        if (!x || (attr.grp_flag && x->is_col_ref()))
            continue;
        int truth = TV_TRUE;
        if (status_t st = x->execute(ctx, truth); st != ST_OK)
            return st;
    }
    if (!attr.b3 || !ctx || !ctx->tids)
        return ST_OK;
    pl_iter_t rows(*p.pelist);
    while (auto *e = static_cast<pe_item_t *>(rows.next())) {
        etree_t *x = xec_elem_expr(ctx, e);
        fldinfo_t *f = x && x->is_col_ref() ? x->get_fld() : nullptr;
        if (f && f->colid.value() == XEC_ROWID_COLUMN)
            if (status_t st = set_rowid_column(ctx, x, f->tblno); st != ST_OK)
                return st;
    }
    return ST_OK;
}

// xec_p5's row whatever the node: the start flag cleared, the child's row, the trace's print.
[[gnu::noinline]] status_t child_row(qt_project_t &p, qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    clear_first(p);
    if (!p.left) {
        ERR_INVARIANT(MOD_XEC, "project::xec_p5", "child node empty !");
        return ST_OK;
    }
    status_t st = p.lq()->execute(ctx, row);
    if (st == ST_OK && row && xec_tracing())
        p.lq()->print_tuple(ctx);
    return st;
}

// A projection with no DISTINCT, INTO TEMP, aggregates or single-row check: its phases reduce
// to the child's row, the compute and the row ids, which execute then runs directly.
bool plain(const qt_project_t &p) {
    const qt_project_attr_t &a = p.attr;
    return !a.distinct && !a.intotemp && !a.aggr && !a.grplist && !a.errmulti;
}

} // namespace

status_t qt_project_t::execute(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (plain(*this) && left) {
        if (steps.passes && !xec_tracing()) { // the child's row as it is
            clear_first(*this);
            return lq()->execute(ctx, row);
        }
        status_t st = xec_p5(ctx, row);
        if (st == ST_OK && row)
            st = xec_compute(ctx);
        if (st == ST_OK && row)
            st = publish_rowids(*this, ctx, true);
        if (st == ST_OK && row && ctx && ctx->root == this && xec_tracing())
            print_tuple(ctx);
        return st;
    }
    const bool first = first_fetch(*this);
    status_t st = xec_p1(ctx, row);
    if (st == ST_OK && attr.errmulti && row && (st = check_one_row(*this, ctx, first)) != ST_OK)
        return st;
    if (st == ST_OK && row && ctx && ctx->root == this && xec_tracing())
        print_tuple(ctx);
    return st;
}

status_t qt_project_t::xec_p1(qexpinfo_t *ctx, std::uint8_t &row) {
    if (!attr.distinct || (attr.aggr && !attr.grplist))
        return xec_p2(ctx, row);
    etree_t *stepped[qt_project_steps_t::STEPS]; // the expressions without a vector per row
    std::vector<etree_t *> listed;
    std::span<etree_t *const> exprs;
    if (steps.built) {
        for (int i = 0; i < steps.count; ++i)
            stepped[i] = steps.step[i].expr;
        exprs = {stepped, static_cast<std::size_t>(steps.count)};
    } else {
        listed = project_exprs(*this, ctx);
        exprs = listed;
    }
    if (first_fetch(*this)) {
        status_t st = xec_p2(ctx, row);
        if (st != ST_OK || !row)
            return st;
        return copy_into(attr.aggr_vals, exprs);
    }
    for (;;) {
        status_t st = xec_p2(ctx, row);
        if (st == SM_END_OF_SCAN) {
            row = 0;
            return ST_OK;
        }
        if (st != ST_OK || !row)
            return st;
        if (!attr.aggr_vals || !same_values(attr.aggr_vals, exprs))
            return copy_into(attr.aggr_vals, exprs);
        if (attr.errdups)
            return Xec_err(ST_MULTIPLE_ROWS);
        row = 0;
    }
}

status_t qt_project_t::xec_p2(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (temp_table_used(*this) && project_ttbl_in_use(*this))
        return read_temp(*this, ctx, row);
    status_t st = xec_p3(ctx, row);
    if (st == ST_OK && row) // an aggregate's compute may lie a row behind: its row ids go out
        st = publish_rowids(*this, ctx, !attr.aggr);
    return st;
}

status_t qt_project_t::xec_p3(qexpinfo_t *ctx, std::uint8_t &row) {
    row = 0;
    if (!attr.aggr) {
        status_t st = xec_p4(ctx, row);
        return st == ST_OK && row ? xec_compute(ctx) : st;
    }
    const bool first = first_fetch(*this);
    aggr_reset(ctx);
    if (attr.grplist) {
        if (attr.b2) {
            attr.b2 = 0; // the row read last opens this group
        } else {
            status_t st = xec_p4(ctx, row);
            if (st != ST_OK || !row)
                return st;
        }
        if (status_t st = save_keys(*this); st != ST_OK)
            return st;
        for (;;) {
            if (status_t st = xec_compute(ctx); st != ST_OK)
                return st;
            std::uint8_t more = 0;
            bool same = true;
            if (status_t st = next_keyed_row(*this, ctx, more, false, same); st != ST_OK)
                return st;
            if (!more)
                break;
            if (!same) {
                attr.b2 = 1;
                break;
            }
        }
    } else {
        if (attr.first_row && !first)
            return ST_OK; // the one row went out; the rows left are not read
        bool any = false;
        for (;;) {
            std::uint8_t more = 0;
            if (status_t st = xec_p4(ctx, more); st != ST_OK)
                return st;
            if (!more)
                break;
            any = true;
            if (status_t st = xec_compute(ctx); st != ST_OK)
                return st;
            if (attr.first_row)
                break;
        }
        if (!any) { // one row of the empty aggregates, only on the first fetch
            row = first ? 1 : 0;
            return ST_OK;
        }
    }
    row = 1;
    return project_each(*this, ctx, [ctx](etree_t *x) { return x ? x->aggr_final(ctx) : status_t(ST_OK); });
}

status_t qt_project_t::xec_p4(qexpinfo_t *ctx, std::uint8_t &row) {
    bool same = false;
    return next_keyed_row(*this, ctx, row, true, same);
}

status_t qt_project_t::xec_p5(qexpinfo_t *ctx, std::uint8_t &row) {
    // Most rows: no INTO TEMP (the start flag is the node's own), a child, and the trace letters
    // read and off (they do not change during a fetch): the child's execute ends this one.
    if (!attr.intotemp && left && xec_untraced_now()) {
        row = 0;
        if (flag)
            *flag = 0;
        return lq()->execute(ctx, row);
    }
    return child_row(*this, ctx, row);
}

status_t qt_project_t::xec_finish(qexpinfo_t *ctx) {
    status_t st = xec_compute(ctx);
    return st == ST_OK ? publish_rowids(*this, ctx, true) : st;
}

status_t qt_project_t::xec_compute(qexpinfo_t *ctx) {
    if (!left) {
        ERR_INVARIANT(MOD_XEC, "project::xec_compute", "child node empty !");
        return ST_OK;
    }
    if (!steps.built)
        return compute_unbuilt(*this, ctx);
    if (steps.records) {
        status_t st = steps.records == 1 ? copy_repeated(*this) : fetch_records(*this, ctx);
        if (st != ST_OK)
            return st;
    }
    return compute_steps(ctx);
}

// xec_compute's entries and row-id columns as init resolved them.
status_t qt_project_t::compute_steps(qexpinfo_t *ctx) {
    for (int k = 0; k < steps.nruns; ++k) {
        int truth = TV_TRUE;
        if (status_t st = steps.step[steps.runs[k]].expr->execute(ctx, truth); st != ST_OK)
            return st;
    }
    if (!attr.b3 || !ctx || !ctx->tids)
        return ST_OK;
    const int set = xec_tracing() ? steps.nrowids : steps.nread; // the trace prints every column
    for (int k = 0; k < set; ++k) {
        const auto &e = steps.step[steps.rowids[k]];
        if (status_t st = set_rowid_column(ctx, e.expr, e.rowid_of); st != ST_OK)
            return st;
    }
    return ST_OK;
}
