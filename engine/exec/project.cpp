// Projection node, preparation and description: the node that turns its child's rows into the
// rows of a select list (aggregates per group, DISTINCT, at most one row, INTO TEMP) and
// through which a query's result is described and copied into the output area. Its row
// production is in project_xec.cpp.
//
//   qt_project_t::init                expressions, the columns its table-scan child fills, the
//                                     row-id tables, INTO TEMP and GROUP BY preparation
//   qt_project_t::set_params          parameters of the expressions; the value vectors
//   qt_project_t::clr_params          releases what set_params made
//   qt_project_t::xec_resetscans      restarts the node (and the temporary table's reading)
//   qt_project_t::xec_setidxvals      empties the temporary table so that it is filled again
//   qt_project_t::describe            the result columns into an output area
//   qt_project_t::xec_describe_param  the parameters of the select list
//   qt_project_t::xec_getvals         the current row into row r of an output area
//   qt_project_t::xec_get_tplhdl, scan_demote_rowlock, scan_unlock_row   passed to the child
//   qt_project_t::xec_init_rsshdls, xec_clear_rsshdls   the values' and the temporary table's
//                                     storage handles
//   qt_project_t::aggr_reset          aggr_reset of every projection expression
//
// Per-table records (grp_array): when projection entries are plain columns of base tables, one
// record per table holds (column, value) pairs that a fetch by row id fills, the first one
// given to a table-scan child to fill directly. A column named twice goes into a further
// record of the same table, filled from the first (a scan fills a column once per row).
#include "engine/exec/project.h"

#include "engine/dict/ddm.h"
#include "engine/exec/expr.h"
#include "engine/exec/hooks.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int BINARY_HOST = 12;
constexpr int MAX_ROWID_TABLES = 500;

// Calls f with the expression of each entry of list, in order, without a vector: init walks its
// lists this way once per compiled statement.
template <class F>
void each_element(qexpinfo_t *ctx, sql_pelist *list, F f) {
    if (!list)
        return;
    pl_iter_t it(*list);
    while (auto *e = static_cast<pe_item_t *>(it.next()))
        f(xec_elem_expr(ctx, e));
}

std::vector<etree_t *> elements(qexpinfo_t *ctx, sql_pelist *list) {
    std::vector<etree_t *> out;
    if (list)
        out.reserve(static_cast<std::size_t>(list->count()));
    each_element(ctx, list, [&](etree_t *x) { out.push_back(x); });
    return out;
}

bool text_type(const data_t *v) { return v->type() == DT_VARCHAR || v->type() == DT_CHAR; }

// A vector of duplicates of the values of exprs (none for a missing value).
sql_vallist *duplicates(const std::vector<etree_t *> &exprs) {
    auto *list = new (on_heap) sql_vallist(static_cast<int>(exprs.size()), 0);
    if (!list) {
        err_trace(MOD_XEC, "project::xec_set_params", "No mem !");
        return nullptr;
    }
    for (etree_t *x : exprs) {
        data_t *v = x && x->get_data() ? x->get_data()->data_dup(false) : nullptr;
        if (!v)
            err_trace(MOD_XEC, "project::xec_set_params", "no value");
        list->add(v);
    }
    return list;
}

void free_values(vec_list *&list) {
    if (!list)
        return;
    auto *vals = static_cast<sql_vallist *>(list);
    for (int i = 0; i < vals->count(); ++i)
        delete static_cast<data_t *>(vals->at(i));
    vl_delete(list);
    list = nullptr;
}

// A column planned into record number `record` of the projection's records.
struct planned_column_t {
    int record;
    int column;
    data_t *value;
};

} // namespace

tblinfo_t *project_ttbl(qt_project_t &p) { return static_cast<tblinfo_t *>(p.attr.w1); }

tblinfo_t *project_ttbl_in_use(qt_project_t &p) {
    tblinfo_t *d = project_ttbl(p);
    return d && d->shares ? d->shares : d;
}

int project_count(qt_project_t &p) { return p.pelist ? p.pelist->count() : 0; }

std::vector<etree_t *> project_exprs(qt_project_t &p, qexpinfo_t *ctx) { return elements(ctx, p.pelist); }

std::vector<etree_t *> project_keys(qt_project_t &p, qexpinfo_t *ctx) { return elements(ctx, p.attr.grplist); }

namespace {

// One record per noted table, in the order the entries name them; a column already in a
// table's record goes to a further record of that table.
status_t build_records(qt_project_t &p, qexpinfo_t *ctx) {
    const std::size_t n = static_cast<std::size_t>(project_count(p));
    scratch_t<planned_column_t, 16> planned_room(n);
    scratch_t<int, 16> record_room(n), noted_room(n);
    planned_column_t *planned = planned_room.data();
    int *record_table = record_room.data(), *noted = noted_room.data();
    int nplanned = 0, nrecords = 0, nnoted = 0;
    auto holds = [&](int record, int column) {
        for (int k = 0; k < nplanned; ++k)
            if (planned[k].record == record && planned[k].column == column)
                return true;
        return false;
    };
    bool any = false;
    bool too_many = false;
    const int ntables = ctx && ctx->tables ? dls_count(ctx->tables) : 0;
    each_element(ctx, p.pelist, [&](etree_t *x) {
        if (too_many || !x || !x->is_col_ref())
            return;
        int j = 0;
        for (; j < ntables; ++j) {
            tblinfo_t *t = ctx->table(j);
            if (t && !t->view && x->is_tblfld(j))
                break;
        }
        if (j >= ntables)
            return;
        any = true;
        bool seen = false;
        for (int k = 0; k < nnoted; ++k)
            seen = seen || noted[k] == j;
        if (!seen) {
            if (nnoted >= MAX_ROWID_TABLES) {
                too_many = true;
                return;
            }
            noted[nnoted++] = j;
        }
        fldinfo_t *f = x->get_fld();
        const int column = f ? f->colid.value() : -1;
        if (column == XEC_ROWID_COLUMN) {
            p.attr.b3 = 1;
            return;
        }
        data_t *v = xec_column_value(x);
        if (!v)
            return;
        int r = 0;
        while (r < nrecords && (record_table[r] != j || holds(r, column)))
            ++r;
        if (r == nrecords)
            record_table[nrecords++] = j;
        planned[nplanned++] = planned_column_t{r, column, v};
    });
    if (too_many) {
        err_trace(MOD_XEC, "project::xec_init", "too many tables");
        return Xec_err(ST_XEC_DEPTH);
    }
    if (!any)
        return ST_OK;
    p.attr.grp_flag = 1;
    auto *array = static_cast<qt_grp_t *>(hm_alloc(sizeof(qt_grp_t) * static_cast<std::size_t>(nrecords + 1)));
    if (!array)
        return Xec_err(ST_NOMEM);
    for (int r = 0; r < nrecords; ++r) {
        int count = 0;
        for (int k = 0; k < nplanned; ++k)
            count += planned[k].record == r;
        auto *list = new (on_heap) fldl_val_t(count, 0, 2);
        if (!list)
            return Xec_err(ST_NOMEM);
        for (int k = 0; k < nplanned; ++k)
            if (planned[k].record == r)
                if (status_t st = list->fv_add_val(planned[k].column, planned[k].value, 0); st != ST_OK)
                    return Xec_err(st);
        array[r] = qt_grp_t{record_table[r], nullptr, list};
    }
    array[nrecords] = qt_grp_t{-1, nullptr, nullptr};
    p.attr.grp_array = array;
    return ST_OK;
}

// The record a table-scan child fills: the first one of the scanned table.
qt_grp_t *scanned_record(qt_project_t &p) {
    qt_grp_t *g = p.attr.grp_array;
    if (!g || !g->fvl)
        return nullptr;
    auto *scan = static_cast<qt_tbl_t *>(p.lq());
    for (qt_grp_t *r = g; r->fvl; ++r)
        if (r->tblno == scan->tblno)
            return r;
    return g;
}

status_t build_rowid_tables(qt_project_t &p, qexpinfo_t *ctx) {
    ptr_list_t *list = nullptr;
    bool some = false, failed = false;
    each_element(ctx, p.pelist, [&](etree_t *x) {
        if (failed)
            return;
        int n = x ? x->tid_tblnum(ctx, p.lq()) : -1;
        some = some || n >= 0;
        failed = numlist_add(list, static_cast<std::int16_t>(n)) != ST_OK;
    });
    if (!some && list) {
        list->free_nodes_hm();
        hm_free(list);
        list = nullptr;
    }
    p.attr.nodelist = list;
    return ST_OK;
}

void prepare_into_temp(qt_project_t &p, qexpinfo_t *ctx) {
    tblinfo_t *d = ctx ? ctx->table(p.attr.ttblno) : nullptr;
    p.attr.w1 = d;
    if (!d) {
        ERR_INVARIANT(MOD_XEC, "project::xec_init", "no temporary table entry");
        return;
    }
    if (!d->proj_list && !d->val_list) {
        d->proj_list = new (on_heap) sql_vallist(project_count(p) > 0 ? project_count(p) : 1, 0);
        if (!d->proj_list)
            err_trace(MOD_XEC, "project::xec_init", "No mem !");
    }
    p.attr.b1 = 1;
}

bool is_long(const data_t *v) { return v && (v->type() == DT_LVARCHAR || v->type() == DT_LVARBINARY); }

// The long-value row owns the texts that stand for long values: its values that are not the
// row buffer's.
void free_long_row(const fldl_val_t *row, fldl_val_t *lv) {
    if (!lv)
        return;
    for (int i = 0; i < lv->count(); ++i)
        if (!row || i >= row->count() || lv->item(i)->value != row->item(i)->value)
            delete lv->item(i)->value;
    vl_delete(lv);
}

// The temporary table keeps a long value as the text of its handle: the long-value row is the
// row buffer with each long value replaced by a character value of 901 characters.
status_t build_long_row(qt_project_t &p) {
    const fldl_val_t *row = p.attr.fvl;
    bool any = false;
    for (int i = 0; row && i < row->count(); ++i)
        any = any || is_long(row->item(i)->value);
    if (!any)
        return ST_OK;
    auto *lv = new (on_heap) fldl_val_t(row->count(), 0, 2);
    if (!lv)
        return Xec_err(ST_NOMEM);
    for (int i = 0; i < row->count(); ++i) {
        const fv_item_t *it = row->item(i);
        data_t *v = it->value;
        if (is_long(v) && !(v = data_get_obj(DT_VARCHAR, 901 * 256, 1))) {
            free_long_row(p.attr.fvl, lv);
            return Xec_err(ST_NOMEM);
        }
        lv->fv_add_val(it->fv_field, v, 0);
    }
    p.attr.lvfvl = lv;
    return ST_OK;
}

status_t build_temp_row(qt_project_t &p, qexpinfo_t *ctx, const std::vector<etree_t *> &exprs) {
    tblinfo_t *d = project_ttbl(p);
    if (!d)
        return ST_OK;
    auto *saved = static_cast<sql_vallist *>(p.attr.vals1);
    const int nkeys = p.attr.grplist && saved ? saved->count() : 0;
    const int ntables = ctx && ctx->tables ? dls_count(ctx->tables) : 0;
    if (!d->val_list) {
        const int n = (exprs.empty() ? ntables : static_cast<int>(exprs.size())) + nkeys;
        auto *vals = new (on_heap) sql_vallist(n > 0 ? n : 1, 0);
        if (!vals)
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < nkeys; ++i) {
            auto *v = static_cast<data_t *>(saved->at(i));
            vals->add(v ? v->data_dup(false) : nullptr);
        }
        if (exprs.empty()) {
            for (int i = 0; i < ntables; ++i)
                vals->add(data_get_obj(DT_ROWID, 0, 0));
        } else {
            for (etree_t *x : exprs)
                vals->add(x && x->get_data() ? x->get_data()->data_dup(false) : nullptr);
        }
        d->val_list = vals;
    }
    if (!p.attr.fvl) {
        auto *row = new (on_heap) fldl_val_t(nkeys + static_cast<int>(exprs.size()), 0, 2);
        if (!row)
            return Xec_err(ST_NOMEM);
        int k = 0;
        for (int i = 0; i < nkeys; ++i)
            row->fv_add_val(k++, static_cast<data_t *>(saved->at(i)), 0);
        for (etree_t *x : exprs)
            row->fv_add_val(k++, x ? x->get_data() : nullptr, 0);
        p.attr.fvl = row;
    }
    if (!p.attr.fl) {
        auto *defs = new (on_heap) fld_list_t(p.attr.fvl->count(), 0, 2);
        if (!defs)
            return Xec_err(ST_NOMEM);
        for (int i = 0; i < p.attr.fvl->count(); ++i) {
            const fv_item_t *it = p.attr.fvl->item(i);
            const data_t *v = it->value;
            if (!v)
                continue;
            const int len = v->data_max_hostsize() - (text_type(v) ? 1 : 0);
            defs->fl_add_fld(it->fv_field, len, v->type(), v->precision(), v->scale());
        }
        p.attr.fl = defs;
    }
    if (!p.attr.lvfvl)
        return build_long_row(p);
    return ST_OK;
}


// Whether a row of p takes no compute and no publishing once its child delivered it.
void note_passes(qt_project_t &p) {
    const qt_project_steps_t &s = p.steps;
    p.steps.passes = s.records == 0 && s.nruns == 0 && (s.nread == 0 || !p.attr.b3) && !s.publishes_computed;
}

// The per-row work that init's records and lists leave to each row (see xec_compute,
// publish_rowids and xec_getvals, which follow it once it is built).
void build_steps(qt_project_t &p, qexpinfo_t *ctx) {
    qt_project_steps_t &s = p.steps;
    s.count = s.nruns = s.nrowids = 0;
    s.built = false;
    if (project_count(p) > qt_project_steps_t::STEPS)
        return;
    // The row-id table numbers run beside the entries; there may be fewer of them.
    std::optional<pl_iter_t> numbers;
    if (p.attr.nodelist)
        numbers.emplace(*p.attr.nodelist);
    each_element(ctx, p.pelist, [&](etree_t *x) {
        const auto *number = numbers ? static_cast<const std::int16_t *>(numbers->next()) : nullptr;
        fldinfo_t *f = p.attr.b3 && x && x->is_col_ref() ? x->get_fld() : nullptr;
        qt_project_steps_t::step_t &e = s.step[s.count++];
        e.expr = x;
        e.rowid_of = f && f->colid.value() == XEC_ROWID_COLUMN ? static_cast<std::int16_t>(f->tblno) : -1;
        e.publishes = x && number ? *number : -1;
        if (x && !(p.attr.grp_flag && x->is_col_ref()))
            s.runs[s.nruns++] = static_cast<std::int8_t>(s.count - 1);
        if (e.rowid_of >= 0)
            s.rowids[s.nrowids++] = static_cast<std::int8_t>(s.count - 1);
    });
    s.records = 0;
    if (p.attr.grp_flag && p.left && p.lq()->nodetype() != NODE_TBL) {
        s.records = 2;
    } else if (qt_grp_t *source = p.attr.grp_flag && p.left ? scanned_record(p) : nullptr) {
        const int scanned = static_cast<qt_tbl_t *>(p.lq())->tblno;
        for (qt_grp_t *r = p.attr.grp_array; r->fvl; ++r)
            if (r->tblno == scanned && r->fvl != source->fvl && r->fvl->count() > 0)
                s.records = 1;
    }
    s.publishes = s.publishes_computed = false;
    for (int i = 0; i < s.count; ++i) {
        qt_project_steps_t::step_t &e = s.step[i];
        e.own_rowid = e.rowid_of >= 0 && e.rowid_of == e.publishes;
        for (int j = 0; j < s.count && e.own_rowid; ++j)
            if (j != i && s.step[j].publishes == e.publishes)
                e.own_rowid = 0;
        s.publishes = s.publishes || e.publishes >= 0;
        s.publishes_computed = s.publishes_computed || (e.publishes >= 0 && !e.own_rowid);
    }
    s.nread = s.nrowids;
    note_passes(p);
    s.built = true;
}

// Whether e, with the operands and list successors below it, may read output column k of the
// node below: a reference to it, or any node but a constant, a marker, a reference to another
// column, arithmetic and an aggregate (whose reads are their operands').
bool may_read(etree_t *e, int k) {
    for (; e; e = e->next) {
        switch (e->psr_nodetype()) {
        case ET_CONST:
        case ET_PARAM: break;
        case ET_PEXPR:
            if (e->get_penum() == k)
                return true;
            break;
        case ET_ARITHOP:
        case ET_FNOP:
            if ((e->left && may_read(e->le(), k)) || (e->right && may_read(e->re(), k)))
                return true;
            break;
        default: return true;
        }
    }
    return false;
}

// Who reads the output columns of a node: the projection above it, through its entries and
// keys, or the join above it, through its own keys and predicates and then through whoever
// reads the join, the node's columns starting at first among the join's.
struct column_readers_t {
    qexpinfo_t *ctx;
    qt_project_t *project;
    qt_join_t *join;
    int first;
    const column_readers_t *above; // who reads the join
};

bool reads_column(const column_readers_t &r, int i) {
    if (r.project) {
        const qt_project_t &p = *r.project;
        bool used = false;
        for (int j = 0; j < p.steps.count && !used; ++j)
            used = may_read(p.steps.step[j].expr, i);
        if (!used)
            each_element(r.ctx, p.attr.grplist, [&](etree_t *x) { used = used || may_read(x, i); });
        return used;
    }
    const int k = r.first + i;
    return xec_join_reads(*r.join, r.ctx, may_read, k) || reads_column(*r.above, k);
}

// A plain projection child (no DISTINCT, INTO TEMP, aggregates or single-row check) serves only
// the node above it with its values. Its row-id columns that no reader reads, and that its own
// publishing does not read, are left unset: their rows never reach anyone. The scan's row id
// that they would copy is published all the same. The first nread of the child's row-id steps
// stay those that are set.
void skip_unread_rowids_of(qt_project_t &c, const column_readers_t &readers) {
    if (!c.steps.built || c.attr.distinct || c.attr.intotemp || c.attr.aggr || c.attr.grplist || c.attr.errmulti)
        return;
    qt_project_steps_t &s = c.steps;
    int read = 0;
    for (int k = 0; k < s.nrowids; ++k) {
        const int i = s.rowids[k];
        const qt_project_steps_t::step_t &e = s.step[i];
        if ((e.publishes >= 0 && !e.own_rowid) || reads_column(readers, i))
            std::swap(s.rowids[read++], s.rowids[k]);
    }
    s.nread = static_cast<std::int16_t>(read);
    note_passes(c);
}

// Below a join, whose columns are its left child's and then its right child's.
void skip_unread_rowids_below(qt_join_t &j, const column_readers_t &above) {
    for (const int side : {0, 1}) {
        qtree_t *child = side ? (j.right ? j.rq() : nullptr) : (j.left ? j.lq() : nullptr);
        const column_readers_t readers{above.ctx, nullptr, &j, side ? j.nlflds : 0, &above};
        if (child && child->nodetype() == NODE_PROJECT)
            skip_unread_rowids_of(*static_cast<qt_project_t *>(child), readers);
        else if (child && child->nodetype() == NODE_JOIN)
            skip_unread_rowids_below(*static_cast<qt_join_t *>(child), readers);
    }
}

// The row-id columns that nothing reads below p: of its projection child, or of the projections
// under its join child (and the joins below that).
void skip_unread_rowids(qt_project_t &p, qexpinfo_t *ctx) {
    if (!p.steps.built || !p.left)
        return;
    const column_readers_t readers{ctx, &p, nullptr, 0, nullptr};
    if (p.lq()->nodetype() == NODE_PROJECT)
        skip_unread_rowids_of(*static_cast<qt_project_t *>(p.lq()), readers);
    else if (p.lq()->nodetype() == NODE_JOIN)
        skip_unread_rowids_below(*static_cast<qt_join_t *>(p.lq()), readers);
}

// A text into a text column as the value's own conversion puts it, without its dispatch: cut
// to the column's room, with its terminator.
void put_text(const char_t &v, char *at, int len) {
    if (len <= 0)
        return;
    const std::size_t n = std::min(v.text() ? v.length() : 0, static_cast<std::size_t>(len - 1));
    if (n)
        std::memcpy(at, v.text(), n);
    at[n] = 0;
}

// The value of entry i's expression x into row r of the output area.
status_t put_value(etree_t *x, int i, int r, SQLDA *out, SQLCA *ca) {
    data_t *v = x ? x->get_data() : nullptr;
    std::int16_t *ind = out->ind && out->ind[i] ? out->ind[i] + r : nullptr;
    if (!v || v->is_null()) {
        if (ind)
            *ind = -1;
        return ST_OK;
    }
    if (ind)
        *ind = 0;
    const int len = out->len[i];
    char *at = static_cast<char *>(out->data[i]) + static_cast<std::ptrdiff_t>(r) * len;
    const bool text = text_type(v);
    if (text && out->type[i] == HOST_TEXT)
        put_text(static_cast<const char_t &>(*v), at, len);
    else if (status_t st = v->data_to_host(at, out->type[i], len); st != ST_OK)
        return Xec_err(st);
    if (ssm_internal_depth == 0 && text && v->data_hostsize() > len) {
        if (ind)
            *ind = static_cast<std::int16_t>(v->data_hostsize() - 1);
        if (ca)
            ca->sqlwarn[0] = ca->sqlwarn[1] = 'W';
    }
    return ST_OK;
}

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

} // namespace

status_t qt_project_t::init(qexpinfo_t *ctx) {
    steps.built = false;
    if (!left)
        err_trace(MOD_XEC, "project::xec_init", "child node empty !");
    if (status_t st = qtree_t::init(ctx); st != ST_OK)
        return st;
    each_element(ctx, pelist, [&](etree_t *x) {
        if (!x)
            ERR_INVARIANT(MOD_XEC, "project::xec_init", "no projection entry");
        else if (x->init(ctx, lq()) != ST_OK)
            err_trace(MOD_XEC, "project::xec_init", "expression init");
    });
    attr.grp_flag = attr.b3 = 0;
    if (status_t st = build_records(*this, ctx); st != ST_OK)
        return st;
    if (left && lq()->nodetype() == NODE_TBL) {
        qt_grp_t *r = attr.grp_flag ? scanned_record(*this) : nullptr;
        if (status_t st = static_cast<qt_tbl_t *>(lq())->xec_registerflds(r ? r->fvl : nullptr); st != ST_OK)
            return st;
    }
    build_rowid_tables(*this, ctx);
    if (attr.intotemp)
        prepare_into_temp(*this, ctx);
    each_element(ctx, attr.grplist, [&](etree_t *x) {
        if (!x)
            ERR_INVARIANT(MOD_XEC, "project::xec_init", "no group-by entry");
        else if (x->init(ctx, lq()) != ST_OK)
            err_trace(MOD_XEC, "project::xec_init", "group-by init");
    });
    attr.nvals = attr.grplist ? attr.grplist->count() : 0;
    attr.b2 = 0;
    if (tblinfo_t *d = attr.intotemp ? project_ttbl(*this) : nullptr; d && d->proj_list) {
        pl_iter_t it(*pelist);
        auto *entries = static_cast<sql_vallist *>(d->proj_list);
        while (auto *e = static_cast<pe_item_t *>(it.next()))
            if (entries->count() < entries->capacity())
                entries->add(e->entry);
    }
    build_steps(*this, ctx);
    skip_unread_rowids(*this, ctx);
    return ST_OK;
}

status_t qt_project_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, SQLDA *in) {
    if (status_t st = qtree_t::set_params(mode, ctx, in); st != ST_OK)
        return st;
    if (!attr.grp_flag)
        if (status_t st = project_each(*this, ctx,
                                       [&](etree_t *x) {
                                           std::uint8_t bound = 0;
                                           return x ? x->set_params(mode, ctx, lq(), in, bound) : status_t(ST_OK);
                                       });
            st != ST_OK)
            return st;
    if (attr.grplist) {
        const std::vector<etree_t *> keys = project_keys(*this, ctx);
        for (etree_t *x : keys) {
            std::uint8_t bound = 0;
            if (x && x->set_params(mode, ctx, lq(), in, bound) != ST_OK)
                err_trace(MOD_XEC, "project::xec_set_params", "group-by parameters");
        }
        if (!attr.vals1) {
            attr.vals1 = duplicates(keys);
            attr.vals2 = duplicates(keys);
        }
    }
    if (attr.intotemp)
        if (status_t st = build_temp_row(*this, ctx, project_exprs(*this, ctx)); st != ST_OK)
            return st;
    if (attr.distinct && !attr.aggr_vals)
        attr.aggr_vals = duplicates(project_exprs(*this, ctx));
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// The long-value row

status_t project_longs_to_texts(qt_project_t &p) {
    const fldl_val_t *row = p.attr.fvl, *lv = p.attr.lvfvl;
    for (int i = 0; lv && row && i < lv->count() && i < row->count(); ++i) {
        const data_t *from = row->item(i)->value;
        data_t *text = lv->item(i)->value;
        if (text == from || !text)
            continue;
        if (!from || from->is_null()) {
            text->set_null();
            continue;
        }
        char locator[902];
        status_t st = from->get_long(locator, sizeof locator);
        if (st == ST_OK)
            st = text->host_to_data(locator, HOST_TEXT, static_cast<int>(std::strlen(locator)) + 1);
        if (st != ST_OK) {
            err_trace(MOD_XEC, "project::xec_execute", "hdl to char_t");
            return Xec_err(st);
        }
    }
    return ST_OK;
}

status_t project_texts_to_longs(qt_project_t &p) {
    const fldl_val_t *row = p.attr.fvl, *lv = p.attr.lvfvl;
    for (int i = 0; lv && row && i < lv->count() && i < row->count(); ++i) {
        data_t *to = row->item(i)->value;
        const data_t *text = lv->item(i)->value;
        if (text == to || !to || !text)
            continue;
        if (text->is_null()) {
            to->set_null();
            continue;
        }
        char locator[902];
        status_t st = text->get_char(locator, sizeof locator);
        if (st == ST_OK)
            st = to->set_long(locator, static_cast<int>(std::strlen(locator)) + 1);
        if (st != ST_OK) {
            err_trace(MOD_XEC, "project::xec_execute", "hdl to char_t");
            return Xec_err(st);
        }
        to->clear_null();
    }
    return ST_OK;
}

bool qt_project_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx) {
    qtree_t::clr_params(mode, ctx);
    if (!attr.grp_flag)
        project_each(*this, ctx, [&](etree_t *x) {
            if (x)
                x->clr_params(mode, ctx, lq());
            return status_t(ST_OK);
        });
    if (attr.grplist) {
        free_values(attr.vals1);
        free_values(attr.vals2);
    }
    if (attr.intotemp) {
        if (tblinfo_t *d = project_ttbl(*this))
            free_values(d->val_list);
        free_long_row(attr.fvl, attr.lvfvl);
        attr.lvfvl = nullptr;
        vl_delete(attr.fvl);
        attr.fvl = nullptr;
        vl_delete(attr.fl);
        attr.fl = nullptr;
    }
    if (attr.distinct || attr.errmulti == 2)
        free_values(attr.aggr_vals);
    return true;
}

void qt_project_t::xec_resetscans(qexpinfo_t *ctx) {
    if (attr.intotemp) {
        if (tblinfo_t *d = project_ttbl_in_use(*this))
            d->reread = 1;
        if (flag)
            *flag = 1;
    }
    qtree_t::xec_resetscans(ctx);
}

status_t qt_project_t::xec_setidxvals(qexpinfo_t *ctx, fldl_val_t *keys) {
    if (status_t st = qtree_t::xec_setidxvals(ctx, keys); st != ST_OK)
        return st;
    tblinfo_t *d = attr.intotemp ? project_ttbl_in_use(*this) : nullptr;
    if (!d || !d->created)
        return ST_OK;
    status_t st = xec_tpl(d);
    tid_hdl_t *tid = nullptr;
    if (st == ST_OK)
        st = xec_tid(d->rsshdl, tid);
    tpl_scanhdl_t *scan = nullptr;
    if (st == ST_OK)
        st = d->rsshdl->tpl_scanhdl_ctor(d->segid, d->tblid, 0, &scan);
    if (st == ST_OK && !scan)
        st = ST_NOMEM;
    while (st == ST_OK) {
        if ((st = scan->tpl_scan_fetch(nullptr, tid)) != ST_OK)
            break;
        if ((st = cm_hook_poll()) != ST_OK)
            break;
        st = d->tplhdl->tpl_delete(tid);
    }
    delete scan;
    delete tid;
    if (st == SM_END_OF_SCAN)
        st = ST_OK;
    if (st != ST_OK)
        return Xec_err(st);
    attr.b1 = 1;
    return ST_OK;
}

// Every execution of a statement describes its columns: the entries are walked twice rather
// than copied into a vector.
status_t qt_project_t::describe(qexpinfo_t *ctx, SQLDA *out) {
    int n = 0;
    each_element(ctx, pelist, [&](etree_t *) { ++n; });
    std::optional<pl_iter_t> it;
    if (pelist)
        it.emplace(*pelist);
    for (int i = 0; i < n; ++i) {
        auto *e = static_cast<pe_item_t *>(it->next());
        etree_t *x = xec_elem_expr(ctx, e);
        data_t *v = x ? x->get_data() : nullptr;
        if (!v)
            return Xec_err(ST_MISSING_PARAMS);
        if (out->n_alloc <= i) {
            out->n_used = static_cast<std::int16_t>(-n);
            return ST_OK;
        }
        out->nullable[i] = static_cast<std::int16_t>(x->get_nullability(ctx, lq()));
        out->type[i] = static_cast<std::int16_t>(data_get_hostid(v->type()));
        int len = v->data_max_hostsize();
        if (out->type[i] == BINARY_HOST)
            len = (len + 3) / 4 * 4;
        out->len[i] = static_cast<std::int16_t>(len);
        out->prec[i] = v->precision();
        out->scale[i] = v->scale();
        if (out->name_len > 0 && out->names && out->names[i]) {
            char *name = out->names[i];
            name[0] = '\0';
            if (e && e->name && static_cast<int>(std::strlen(e->name)) + 1 < out->name_len)
                xec_append(name, out->name_len, e->name);
            else
                x->describe(name, out->name_len, ctx, lq());
        }
    }
    out->n_used = static_cast<std::int16_t>(n);
    return ST_OK;
}

status_t qt_project_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, fldinfo_t *rec) {
    for (etree_t *x : project_exprs(*this, ctx))
        if (status_t st = x ? x->xec_describe_param(ctx, out, lq(), rec) : status_t(ST_OK); st != ST_OK)
            return st;
    return qtree_t::xec_describe_param(ctx, out, rec);
}

status_t qt_project_t::xec_getvals(qexpinfo_t *ctx, std::int16_t r, SQLDA *out) {
    const int n = project_count(*this);
    xec_env_t *env = xec_curr_env();
    SQLCA *ca = env ? env->ca : nullptr;
    if (steps.built) {
        const int m = std::min(static_cast<int>(steps.count), static_cast<int>(out->n_alloc));
        for (int i = 0; i < m; ++i)
            if (status_t st = put_value(steps.step[i].expr, i, r, out, ca); st != ST_OK)
                return st;
    } else if (pelist) {
        pl_iter_t it(*pelist); // every row: the values without a vector of their expressions
        for (int i = 0; i < n && i < out->n_alloc; ++i)
            if (status_t st = put_value(xec_elem_expr(ctx, static_cast<pe_item_t *>(it.next())), i, r, out, ca);
                st != ST_OK)
                return st;
    }
    if (r == 0 && n != out->n_alloc && ca)
        ca->sqlwarn[0] = ca->sqlwarn[3] = 'W';
    return ST_OK;
}

status_t qt_project_t::xec_get_tplhdl(qexpinfo_t *ctx, tpl_hdl_t *&hdl) {
    hdl = nullptr;
    if (!left) {
        ERR_INVARIANT(MOD_XEC, "project::xec_get_tplhdl", "child node empty !");
        return ST_OK;
    }
    return lq()->xec_get_tplhdl(ctx, hdl);
}

status_t qt_project_t::scan_demote_rowlock(int mode) {
    if (!left) {
        ERR_INVARIANT(MOD_XEC, "project_t::scan_demote_rowlock", "child node empty !");
        return ST_OK;
    }
    return lq()->scan_demote_rowlock(mode);
}

status_t qt_project_t::scan_unlock_row() {
    if (!left) {
        ERR_INVARIANT(MOD_XEC, "project_t::scan_unlock_row", "child node empty !");
        return ST_OK;
    }
    return lq()->scan_unlock_row();
}

namespace {

status_t values_handles(vec_list *list, bool init) {
    auto *vals = static_cast<sql_vallist *>(list);
    for (int i = 0; vals && i < vals->count(); ++i)
        if (auto *v = static_cast<data_t *>(vals->at(i)))
            if (status_t st = init ? v->xec_init_rsshdls() : v->xec_clear_rsshdls(); st != ST_OK)
                return st;
    return ST_OK;
}

status_t expr_handles(etree_t *x, qexpinfo_t *ctx, bool init) {
    return !x ? status_t(ST_OK) : init ? x->xec_init_rsshdls(ctx) : x->xec_clear_rsshdls(ctx);
}

status_t exprs_handles(const std::vector<etree_t *> &exprs, qexpinfo_t *ctx, bool init) {
    for (etree_t *x : exprs)
        if (status_t st = expr_handles(x, ctx, init); st != ST_OK)
            return st;
    return ST_OK;
}

status_t entries_handles(qt_project_t &p, qexpinfo_t *ctx, bool init) {
    return project_each(p, ctx, [&](etree_t *x) { return expr_handles(x, ctx, init); });
}

} // namespace

status_t qt_project_t::xec_init_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_init_rsshdls(ctx);
    if (st == ST_OK)
        st = entries_handles(*this, ctx, true);
    if (st == ST_OK)
        st = values_handles(attr.vals1, true);
    if (st == ST_OK)
        st = values_handles(attr.vals2, true);
    if (st == ST_OK)
        st = exprs_handles(project_keys(*this, ctx), ctx, true);
    if (st == ST_OK)
        st = values_handles(attr.aggr_vals, true);
    return st;
}

status_t qt_project_t::xec_clear_rsshdls(qexpinfo_t *ctx) {
    status_t st = qtree_t::xec_clear_rsshdls(ctx);
    if (st == ST_OK)
        st = values_handles(attr.aggr_vals, false);
    if (st == ST_OK)
        st = values_handles(attr.vals1, false);
    if (st == ST_OK)
        st = values_handles(attr.vals2, false);
    if (st == ST_OK)
        st = exprs_handles(project_keys(*this, ctx), ctx, false);
    if (st == ST_OK)
        st = entries_handles(*this, ctx, false);
    for (qt_grp_t *g = attr.grp_array; g && g->fvl; ++g) {
        delete static_cast<tpl_hdl_t *>(g->tplhdl);
        g->tplhdl = nullptr;
    }
    if (tblinfo_t *d = attr.intotemp ? project_ttbl_in_use(*this) : nullptr) {
        drop(d->rsshdl);
        drop(d->tplhdl);
        drop(d->cur_tid);
        drop(d->null_tid);
        drop(d->saved_tid);
        drop(d->scanhdl);
    }
    return st;
}

void qt_project_t::aggr_reset(qexpinfo_t *ctx) {
    project_each(*this, ctx, [&](etree_t *x) {
        if (x)
            x->aggr_reset(ctx);
        return status_t(ST_OK);
    });
}
