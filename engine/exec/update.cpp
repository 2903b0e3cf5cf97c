// Update statement execution, searched and positioned.
//
//   sql_update_t::init                checkers over the assigned columns, the new values, the
//                                     stored columns the checks read, the changed indexes
//   sql_update_t::set_params          binds the markers of the SET list, query and subqueries
//   sql_update_t::clr_params          releases them
//   sql_update_t::xec_describe_param  a SET marker takes the type of its column
//   sql_update_t::xec_reset           rewinds the query, the subqueries and the check option
//   sql_update_t::execute             per row: new values, checks, index entries moved, the row
//                                     written, foreign keys; the count into the SQLCA
//   sql_update_t::print, xec_release
#include "engine/dict/ddm.h"
#include "engine/exec/cnst.h"
#include "engine/exec/dml.h"
#include "engine/exec/expr.h"
#include "engine/exec/idxmaint.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/print.h"
#include "engine/runtime/sqlda.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>
#include <vector>

namespace {

// Where an assigned column's new value comes from: no value at all, an expression tree held by the
// item, the query's own expression list, or a column of a subquery.
enum : std::int32_t { SET_NULL = 0, SET_EXPR = 1, SET_PEXPR = 2, SET_SUBQ = 3 };
constexpr int MAX_STORED = 500;

// The field lists are kept one per block and lastblk picks the one in force. An index outside 0 to
// UPDATE_BLOCKS - 1 gives null, which init rejects, so the later steps can use the list without
// testing it.
sql_fldlist *assigned(sql_update_t &u) {
    auto **levels = reinterpret_cast<sql_fldlist **>(u.blocks);
    return u.lastblk >= 0 && u.lastblk < UPDATE_BLOCKS ? levels[u.lastblk] : nullptr;
}

tblinfo_t *target_of(sql_update_t &u) { return xec_chain_target(u.rows, "update_t"); }

qexpinfo_t *subquery(sql_update_t &u, int n) {
    auto *s = u.subqs ? static_cast<subq_item_t *>(u.subqs->nth(n)) : nullptr;
    return s ? &s->qe : nullptr;
}

// Runs f over the subqueries in list order and stops at the first status that is not ST_OK. A
// statement without subqueries counts as success.
template <class F>
status_t each_subquery(sql_update_t &u, F f) {
    if (!u.subqs)
        return ST_OK;
    pl_iter_t it(*u.subqs);
    while (auto *s = static_cast<subq_item_t *>(it.next()))
        if (status_t st = f(s->qe); st != ST_OK)
            return st;
    return ST_OK;
}

// The columns the checks read that the statement does not assign (referenced keys always: those
// checks test the row's old key).
struct stored_cols_t {
    std::vector<fldinfo_t> cols;
    // Keeps one entry per column id, so a column read by several checks is fetched once; the first
    // description added stays.
    void add(const fldinfo_t &f) {
        for (const fldinfo_t &c : cols)
            if (c.colid == f.colid)
                return;
        if (cols.size() < MAX_STORED)
            cols.push_back(f);
    }
};

bool is_assigned(sql_fldlist *set, const fldinfo_t &f) {
    pl_iter_t it(*set);
    while (auto *a = static_cast<const fldinfo_t *>(it.next()))
        if (a->colid == f.colid)
            return true;
    return false;
}

// Adds the columns of the key lists to out, each first resolved to a column of t. With a set list,
// assigned columns are left out because their new values are in vallist; with a null set nothing
// is left out. For a key (a, b) and SET a = 1, the first form adds b, the second a and b.
status_t collect_keys(const tblinfo_t &t, ptr_list_t *keys, sql_fldlist *set, stored_cols_t &out) {
    for (int i = 0; keys && i < keys->count(); ++i) {
        ptr_list_t *cols = xec_keylist_at(keys, i);
        pl_iter_t it(*cols);
        while (auto *k = static_cast<const fldinfo_t *>(it.next())) {
            fldinfo_t f;
            if (status_t st = xec_key_colid(t, *k, f); st != ST_OK)
                return st;
            if (!set || !is_assigned(set, f))
                out.add(f);
        }
    }
    return ST_OK;
}

// Makes an empty value object per column, which change_row fills from the current row. Null means
// either that there are no columns or that an allocation or insertion failed; build_checks tells
// the two apart by looking at cols first.
fldl_val_t *stored_values(const stored_cols_t &s) {
    if (s.cols.empty())
        return nullptr;
    auto *list = new (on_heap) fldl_val_t(static_cast<int>(s.cols.size()), 0, 2);
    for (const fldinfo_t &f : s.cols) {
        data_t *v = list ? xec_col_value(f.tyname, f.width, f.scale, "update::init") : nullptr;
        if (!v || list->fv_add_val(f.colid.value(), v, 0) != ST_OK)
            return nullptr;
    }
    return list;
}

// The value item i delivers for the current row.
data_t *item_value(sql_update_t &u, int i, int pexpr) {
    const upd_item_t *item = u.items[i];
    switch (item->kind) {
    case SET_EXPR: return item->expr ? item->expr->get_data() : nullptr;
    // The index here is the item's rank among the SET_PEXPR items, not its place in the SET list.
    case SET_PEXPR: return u.qexp->get_peval(pexpr);
    case SET_SUBQ: {
        qexpinfo_t *q = subquery(u, item->subqno);
        return q && q->root ? q->root->get_peval(q, item->penum) : nullptr;
    }
    default: return nullptr;
    }
}

// Computes the new values into newv, whose objects vallist also holds, so the checks and the write
// see them without a further copy. The stored row stays untouched until change_row writes it.
status_t new_values(sql_update_t &u, qexpinfo_t &rec) {
    // Advances only past SET_PEXPR items. For the kinds SET_EXPR, SET_PEXPR, SET_NULL, SET_PEXPR,
    // the second item reads expression 0 and the fourth reads expression 1.
    int pexpr = 0;
    for (int i = 0; i < u.nval; ++i) {
        const upd_item_t *item = u.items[i];
        if (item->kind == SET_EXPR && item->expr) {
            int truth = 0;
            if (status_t st = item->expr->execute(&rec, truth); st != ST_OK)
                return Xec_err(st);
        }
        const data_t *v = item->kind == SET_NULL ? nullptr : item_value(u, i, pexpr);
        if (item->kind == SET_PEXPR)
            ++pexpr;
        // A source that delivers no value object is treated as NULL. The NOT NULL test has to be
        // made here for each row, because the result of an expression or subquery is not known at
        // init.
        if (!v || v->is_null()) {
            if (item->fld->notnull)
                return Xec_err(ST_NULL_MANDATORY);
            u.newv[i]->set_null();
            continue;
        }
        if (status_t st = u.newv[i]->data_assign(*v); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

// Step 3 of execute: each SET subquery yields exactly one row.
status_t run_subqueries(sql_update_t &u) {
    // A second execute is the only way to learn that a subquery has more than one row. No row is
    // an error too, not a NULL. The subqueries run once per statement, and item_value then reads
    // their columns for each updated row without running them again.
    return each_subquery(u, [](qexpinfo_t &q) {
        if (!q.root)
            return status_t(ST_OK);
        std::uint8_t row = 0;
        if (status_t st = q.root->execute(&q, row); st != ST_OK)
            return Xec_err(st);
        if (!row)
            return Xec_err(ST_SUBQ_NONE);
        std::uint8_t again = 0;
        if (status_t st = q.root->execute(&q, again); st != ST_OK)
            return Xec_err(st);
        return again ? Xec_err(ST_SUBQ_MULTI) : status_t(ST_OK);
    });
}

// Takes one row through the checks, the index maintenance and the write, in that order. new_values
// must have run for the same row, since the checks and the write read vallist.
status_t change_row(sql_update_t &u, tblinfo_t &src, const tid_hdl_t *tid) {
    if (!tid)
        return Xec_err(ST_INTERNAL);
    // The checkers were bound to these value objects at init, so refilling them here is what moves
    // the checks on to the current row. It must come before the first check.
    if (u.stored)
        if (status_t st = src.tplhdl->tpl_fetch(tid, 1, u.stored); st != ST_OK)
            return Xec_err(st);
    tblinfo_t *target = target_of(u);
    if (target->has_ccnstrs == 'Y' && u.chk)
        if (status_t st = u.chk->xec_execute(); st != ST_OK)
            return Xec_err(st);
    // These checkers were bound without a list of assigned columns, so they test the key as it
    // stands in the row before the update.
    if (target->has_pcnstrs == 'Y' || target->has_ucnstrs == 'Y')
        for (int i = 0; i < u.nprm; ++i)
            if (status_t st = u.prm[i]->xec_execute(XEC_REF_NONE); st != ST_OK)
                return Xec_err(st);
    // The storage layer undoes no statement, so the foreign keys are checked before anything of
    // the row is written rather than after.
    if (target->has_fcnstrs == 'Y')
        for (int i = 0; i < u.nfrn; ++i)
            if (status_t st = u.frn[i]->xec_execute(XEC_REF_EXISTS); st != ST_OK)
                return Xec_err(st);
    // The check option is reset even when its execute fails, so that it does not stay positioned
    // on this row. If both calls fail, the status of execute is the one reported.
    if (u.chkopt) {
        status_t st = u.chkopt->execute(tid, u.vallist);
        status_t reset = u.chkopt->xec_reset();
        if ((st = st != ST_OK ? st : reset) != ST_OK)
            return xec_store_code(st);
    }
    if (xec_rss(&src) != ST_OK)
        err_trace(MOD_XEC, "update::execute", "rss_hdl_ctor");
    // The row under tid still has its old column values at this point, while newv has the new
    // ones. Indexes are touched only if init found some affected by the assigned columns.
    if (u.nidx > 0 && xec_maintains_indexes(&src))
        if (status_t st = updtidx(&src, assigned(u), u.newv, u.idx, u.nidx, tid, IDX_UPDATE); st != ST_OK)
            return Xec_err(st);
    // The row is written last, so a row that fails one of the checks above is left as it was.
    if (status_t st = src.tplhdl->tpl_update(tid, u.vallist); st != ST_OK)
        return Xec_err(st);
    return ST_OK;
}

// Steps 3 to 8 of init.
status_t build_checks(sql_update_t &u, tblinfo_t &t) {
    // Builds the checkers, gathers the stored columns they read, then binds their parameters. A
    // table flag is turned to 'N' when no checker came out of it, which lets change_row skip that
    // group for every row.
    sql_fldlist *set = assigned(u);
    ptr_list_t *fkeys = nullptr, *pkeys = nullptr;
    stored_cols_t stored;
    status_t st = ST_OK;
    if (t.has_ccnstrs == 'Y') {
        sql_fldlist *cols = nullptr;
        if ((st = u.cnst_bld_chktree(cols)) != ST_OK)
            return st;
        if (!u.chk)
            t.has_ccnstrs = 'N';
        else {
            // The check conditions take assigned columns from the new values, so only the
            // remaining ones have to be fetched from the row.
            pl_iter_t it(*cols);
            while (auto *f = static_cast<const fldinfo_t *>(it.next()))
                if (!is_assigned(set, *f))
                    stored.add(*f);
        }
    }
    if (t.has_fcnstrs == 'Y') {
        if ((st = u.cnst_bld_frntree(fkeys)) != ST_OK)
            return st;
        if (u.nfrn == 0)
            t.has_fcnstrs = 'N';
    }
    if ((t.has_pcnstrs == 'Y' || t.has_ucnstrs == 'Y') && (st = u.cnst_bld_prmtree(pkeys)) == ST_OK && u.nprm == 0)
        t.has_pcnstrs = t.has_ucnstrs = 'N';
    // Foreign keys are tested with the values the row will have, so their assigned columns are
    // skipped. The referenced keys in the next call pass a null set, because the old value is
    // needed even for a column that is being assigned.
    if (st == ST_OK)
        st = collect_keys(t, fkeys, set, stored);
    if (st == ST_OK)
        st = collect_keys(t, pkeys, nullptr, stored);
    // Made once the three sources of columns have been gathered, as the list is sized from their
    // total. A null result with columns present can only be a failure.
    if (st == ST_OK && !stored.cols.empty() && !(u.stored = stored_values(stored)))
        st = ST_NOMEM;
    // Binding has to wait until stored exists, because the parameters are pointed at value objects
    // in vallist and stored.
    if (st == ST_OK && u.chk)
        st = u.chk->xec_set_paramptrs(u.chk->cols, u.vallist, u.stored);
    // Checker i is paired with key list i, so both must keep the order in which they were built.
    for (int i = 0; st == ST_OK && i < u.nfrn; ++i)
        st = u.frn[i]->xec_set_paramptrs(xec_keylist_at(fkeys, i), set, u.vallist, u.stored);
    for (int i = 0; st == ST_OK && i < u.nprm; ++i)
        st = u.prm[i]->xec_set_paramptrs(xec_keylist_at(pkeys, i), nullptr, u.vallist, u.stored);
    // The key lists serve only to collect columns and bind parameters; the checkers do not need
    // them during execution.
    xec_free_keylists(fkeys);
    xec_free_keylists(pkeys);
    return st;
}

// Step 6 of init: the items by position with a value object each.
status_t make_values(sql_update_t &u, qexpinfo_t &rec) {
    // Turns the SET list into arrays indexed by position, so that the work per row needs no list
    // walk.
    const int n = u.setlist ? u.setlist->count() : 0;
    u.nval = n;
    // At least one slot is requested, so an empty SET list does not lead to an allocation of zero
    // bytes.
    u.items = static_cast<upd_item_t **>(hm_alloc(sizeof(upd_item_t *) * (n > 0 ? n : 1)));
    u.newv = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * (n > 0 ? n : 1)));
    u.vallist = new (on_heap) fldl_val_t(n > 0 ? n : 1, 0, 2);
    if (!u.items || !u.newv || !u.vallist) {
        err_trace(MOD_XEC, "update::init", "No mem !");
        return ST_NOMEM;
    }
    pl_iter_t it(*u.setlist);
    for (int i = 0; i < n; ++i) {
        auto *item = static_cast<upd_item_t *>(it.next());
        u.items[i] = item;
        if (item->kind == SET_EXPR && item->expr)
            if (status_t st = item->expr->init(&rec, nullptr); st != ST_OK)
                return st;
        // A literal NULL for a NOT NULL column is refused here, before any row is read. Values
        // known only at run time are tested in new_values.
        if (item->kind == SET_NULL && item->fld->notnull)
            return ST_NULL_MANDATORY;
        data_t *v = xec_col_value(item->fld->tyname, item->fld->width, item->fld->scale, "update::init");
        if (!v)
            return ST_NOMEM;
        // One object is reachable in two ways: by position through newv, where new_values writes
        // it, and by column id through vallist, where the checks and the row write read it.
        u.newv[i] = v;
        if (status_t st = u.vallist->fv_add_val(item->fld->colid.value(), v, 0); st != ST_OK)
            return st;
    }
    return ST_OK;
}

} // namespace

// Prepares the statement for repeated execution. Later calls rely on the arrays, checkers and
// index list made here, so it must succeed before set_params and execute.
void sql_update_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    xec_level_t level(ca, XEC_UPDATE);
    if ((st = level.status()) != ST_OK)
        return;
    init_plan_cost(st, ca);
    if (st != ST_OK)
        return;
    sql_cmd_t::init(st, id, ca);
    tblinfo_t *t = target_of(*this);
    if (!qexp || !t || !setlist || !assigned(*this)) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    qexpinfo_t &rec = qexp->rec;
    int tblno = -1;
    tblinfo_t *src = xec_row_source(rec, *t, tblno, false);
    // The chain stops at the first failure and its order matters: make_values creates vallist,
    // which build_checks then binds the checkers to.
    if ((st = each_subquery(*this, [](qexpinfo_t &q) { return q.root ? q.root->init(&q) : status_t(ST_OK); })) !=
            ST_OK ||
        (st = qexp->init()) != ST_OK || (st = make_values(*this, rec)) != ST_OK ||
        (st = build_checks(*this, *t)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    // Only indexes affected by the assigned columns are collected; execute hands the same list to
    // the environment and to change_row.
    if (src && xec_maintains_indexes(src) &&
        (st = getidxlist(0, src, assigned(*this), IDX_UPDATE, nidx, idx)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (chkopt && (st = chkopt->xec_init()) != ST_OK)
        st = Xec_err(st);
}

// Binds in the order SET expressions, query, subqueries, check option, and stops at the first
// error. Only SET_EXPR items are bound directly; the other expressions are reached through the
// query or subquery they belong to.
void sql_update_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    xec_level_t level(ca, XEC_UPDATE);
    if ((st = level.status()) != ST_OK)
        return;
    qexpinfo_t *rec = qexp ? &qexp->rec : nullptr;
    for (int i = 0; items && i < nval; ++i) {
        std::uint8_t bound = 0;
        if (items[i]->kind == SET_EXPR && items[i]->expr &&
            (st = items[i]->expr->set_params(dyn, rec, nullptr, in, bound)) != ST_OK) {
            st = Xec_err(st);
            return;
        }
    }
    if ((qexp && (st = qexp->set_params(dyn, in)) != ST_OK) || (st = each_subquery(*this, [&](qexpinfo_t &q) {
                                                                    return q.root ? q.root->set_params(dyn, &q, in)
                                                                                  : status_t(ST_OK);
                                                                })) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (chkopt && (st = chkopt->set_params(dyn, in)) != ST_OK)
        st = Xec_err(st);
}

// Clearing reports no errors: st stays ST_OK even when the executor level could not be entered, in
// which case nothing is released.
void sql_update_t::clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) {
    xec_level_t level(ca, XEC_UPDATE);
    st = ST_OK;
    if (!level.ok() || !qexp)
        return;
    for (int i = 0; items && i < nval; ++i)
        if (items[i]->kind == SET_EXPR && items[i]->expr)
            items[i]->expr->clr_params(dyn, &qexp->rec, nullptr);
    qexp->clr_params(dyn);
    if (chkopt)
        chkopt->clr_params(dyn);
    each_subquery(*this, [&](qexpinfo_t &q) {
        if (q.root)
            q.root->clr_params(dyn, &q);
        return status_t(ST_OK);
    });
}

void sql_update_t::xec_describe_param(status_t &st, SQLDA *out) {
    st = ST_OK;
    out->n_used = 0;
    fldinfo_t none;
    fldinfo_init(&none);
    // A width of -1 tells the expressions below that no column type is expected of a marker.
    none.width = -1;
    if ((st = each_subquery(*this, [&](qexpinfo_t &q) {
             return q.root ? q.root->xec_describe_param(&q, out, &none) : status_t(ST_OK);
         })) != ST_OK)
        return;
    qexpinfo_t *rec = qexp ? &qexp->rec : nullptr;
    if (setlist) {
        pl_iter_t it(*setlist);
        while (auto *item = static_cast<upd_item_t *>(it.next())) {
            // An item set to NULL has no expression and so no marker to describe.
            if (item->kind == SET_NULL || !item->fld)
                continue;
            fldinfo_t expected;
            fldinfo_init(&expected);
            // In SET c = ? the marker is described with the type of column c. If no expected type
            // can be derived, the width goes back to -1.
            if (!xec_expected_type(*item->fld, expected))
                expected.width = -1;
            if (item->kind == SET_SUBQ) {
                expected.width = -1;
                qexpinfo_t *q = subquery(*this, item->subqno);
                if (q && q->root && (st = q->root->xec_describe_param(q, out, &expected)) != ST_OK)
                    return;
            } else if (item->expr && (st = item->expr->xec_describe_param(rec, out, nullptr, &expected)) != ST_OK) {
                return;
            }
        }
    }
    if (b == 0 && rec && rec->root)
        st = rec->root->xec_describe_param(rec, out, &none);
}

// Rewinds the statement so that it can be executed again without another init. Rewinding the scans
// gives no status, so only the level and the check option are tested.
void sql_update_t::xec_reset(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_UPDATE);
    st = ST_OK;
    if (!level.ok())
        return;
    if (qexp)
        qexp->xec_resetscans();
    each_subquery(*this, [](qexpinfo_t &q) {
        if (q.root)
            q.root->xec_resetscans(&q);
        return status_t(ST_OK);
    });
    if (chkopt && (st = chkopt->xec_reset()) != ST_OK)
        st = Xec_err(st);
}

// Runs the subqueries once, then computes and writes the new values row by row. The number of rows
// reaches the SQLCA only if the whole run succeeds.
void sql_update_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_UPDATE);
    if ((st = level.status()) != ST_OK)
        return;
    xec_env_t *env = level.env();
    // A null user is stored as an empty name. The list of changed indexes is published in the
    // environment of this level before the row source is opened.
    ddm_name_copy(env->user, user ? user : "", XEC_USER);
    env->chgidx = idx;
    env->nchgidx = nidx;
    tblinfo_t *t = target_of(*this);
    if (!t || !qexp || !items) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    int tblno = -1;
    tblinfo_t *src = xec_open_source(qexp->rec, *t, tblno, st, "update::execute");
    if (!src || (st = run_subqueries(*this)) != ST_OK)
        return;
    int count = 0;
    // The new values must be complete before change_row starts, and an error in computing them
    // leaves the row unchanged.
    st = xec_each_row(*qexp, *t, tblno, count, [&](const tid_hdl_t *tid) {
        status_t s = new_values(*this, qexp->rec);
        return s == ST_OK ? change_row(*this, *src, tid) : s;
    });
    if (st == ST_OK) {
        xec_end_count(ca, count, b == 1);
        xec_trace_count(count, "UPDATED");
    }
}

void sql_update_t::print() {
    elog_trace() << "UPDATE COMMAND.\n";
    // Raised before printing, so the first such item shows as PEXPR1, although new_values counts
    // the same items from 0.
    int pexpr = 0;
    if (setlist) {
        pl_iter_t it(*setlist);
        while (auto *item = static_cast<upd_item_t *>(it.next())) {
            elog_trace() << (item->fld ? item->fld->colname : "") << " = ";
            switch (item->kind) {
            case SET_NULL: elog_trace() << "NULL"; break;
            case SET_EXPR:
                if (item->expr)
                    item->expr->print(0, qexp ? &qexp->rec : nullptr);
                break;
            case SET_PEXPR: elog_trace() << "PEXPR" << ++pexpr; break;
            case SET_SUBQ: elog_trace() << "(TREEID" << item->subqno << ", PENUM" << item->penum << ")"; break;
            default: elog_trace() << "???"; break;
            }
            elog_trace() << "\n";
        }
    }
    qexpinfo_t *rec = qexp ? &qexp->rec : nullptr;
    if (rec && rec->root) {
        elog_trace() << "WHERE\n";
        rec->root->print(0, rec);
        elog_trace() << "\n";
    }
    if (subqs && subqs->count() > 0) {
        elog_trace() << "\nQTREELIST :\n(\n";
        // Puts the comma in front of each subquery but the first, as the walk does not tell which
        // one is last.
        bool first = true;
        each_subquery(*this, [&](qexpinfo_t &q) {
            if (!first)
                elog_trace() << "\n,\n";
            first = false;
            if (q.root)
                q.root->print(0, &q);
            return status_t(ST_OK);
        });
        elog_trace() << ")\n";
    }
    if (rec)
        sql_print_tbllist(elog_trace(), rec->tables);
}

// Releases what init built. Both arrays are set to null so that the tests on items in set_params,
// clr_params and execute find nothing left to use.
void sql_update_t::xec_release() {
    hm_free(items);
    hm_free(newv); // the values themselves belong to vallist
    items = nullptr, newv = nullptr;
    xec_free_values(stored);
    xec_free_idxlist(idx, nidx);
    xec_free_checkers(chk, frn, nfrn);
    // The helper takes a check tree along with an array of key checkers. chk went with the foreign
    // keys in the call above, so the referenced keys are passed with a null tree.
    xec_chkcnst_t *none = nullptr;
    xec_free_checkers(none, prm, nprm);
}
