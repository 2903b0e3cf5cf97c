// Insert statement execution: INSERT ... VALUES (one row per execution) and INSERT ... SELECT.
//
//   sql_insert_t::init                the defaults of left-out columns, the row's values, the
//                                     checkers, the index summaries, the check option
//   sql_insert_t::set_params          binds the markers of the source
//   sql_insert_t::clr_params          releases them
//   sql_insert_t::xec_describe_param  each marker takes the type of the column it is assigned to
//   sql_insert_t::xec_reset           rewinds the source query and the check option
//   sql_insert_t::execute             per row: values, checks, the row written, index entries,
//                                     foreign keys; the count into the SQLCA
//   sql_insert_t::print, xec_release
//
// The defaults appended to the column list keep their constants in the statement's own
// expression array, so a query source needs no extra projected column.
#include "engine/exec/cnst.h"
#include "engine/exec/dml.h"
#include "engine/exec/expr.h"
#include "engine/exec/idxmaint.h"
#include "engine/exec/sfn.h"
#include "engine/exec/xec_node.h"
#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/print.h"
#include "engine/runtime/sqlda.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

sql_fldlist *column_list(sql_insert_t &s) {
    return s.cols[s.lastcol >= 0 && s.lastcol < INSERT_COLLISTS ? s.lastcol : 0];
}

int total_columns(sql_insert_t &s) { return static_cast<int>(s.nval); }

bool null_constant(const etree_t *e) {
    const auto *c = dynamic_cast<const et_const_t *>(e);
    return c && c->null;
}

// The text that stands for a computed default kind; null for the others.
const char *default_text(std::int32_t kind) {
    switch (kind) {
    case DDM_DFLT_USER: return "cur_user";
    case DDM_DFLT_SYSDATE: return "sysdate";
    case DDM_DFLT_SYSTIME: return "systime";
    case DDM_DFLT_SYSTIMESTAMP: return "systimestamp";
    case DDM_DFLT_UID: return "uid";
    default: return nullptr;
    }
}

constexpr std::int32_t DFLT_NULL = 3;

// What init keeps of a catalog column (the dictionary's answer lives only until its next call).
struct catcol_t {
    char name[DDM_NAME];
    char tyname[DDM_NAME];
    std::int32_t width, scale;
    std::uint8_t notnull;
    std::int16_t colid;
    std::int32_t dkind;
    std::string dflt;
    bool literal;
};

status_t read_columns(const tblinfo_t &t, std::vector<catcol_t> &out) {
    ddm_col_t **cols = nullptr;
    int n = 0;
    status_t st;
    ddm_get_flds(st, t.owner, t.tblname, t.dblink, cols, n);
    if (st != ST_OK)
        return st;
    for (int i = 0; i < n; ++i) {
        const ddm_col_t &c = *cols[i];
        catcol_t k{};
        ddm_name_copy(k.name, c.name, sizeof k.name);
        ddm_name_copy(k.tyname, c.tyname, sizeof k.tyname);
        k.width = c.width, k.scale = c.scale, k.notnull = c.notnull, k.colid = c.colid;
        k.dkind = c.dkind;
        k.literal = c.dflt != nullptr;
        if (c.dflt)
            k.dflt = c.dflt;
        out.push_back(std::move(k));
    }
    return ST_OK;
}

int position_of(sql_fldlist *cols, std::int16_t colid) {
    pl_iter_t it(*cols);
    for (int i = 0; auto *f = static_cast<const fldinfo_t *>(it.next()); ++i)
        if (f->colid.value() == static_cast<std::uint16_t>(colid))
            return i;
    return -1;
}

fldinfo_t *appended_column(const catcol_t &c) {
    auto *f = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    if (!f)
        return nullptr;
    fldinfo_init(f);
    ddm_name_copy(f->colname, c.name, sizeof f->colname);
    ddm_name_copy(f->tyname, c.tyname, sizeof f->tyname);
    f->width = c.width;
    f->scale = c.scale;
    f->notnull = c.notnull;
    f->colid = rssid_t(c.colid);
    return f;
}

// Step 3 of init: every catalog column either named, defaulted (appended) or NULL.
status_t complete_columns(sql_insert_t &s, const std::vector<catcol_t> &catalog, std::vector<etree_t *> &defaults,
                          std::vector<std::int32_t> &kinds) {
    sql_fldlist *cols = column_list(s);
    for (const catcol_t &c : catalog) {
        const int pos = position_of(cols, c.colid);
        bool receives_null = false;
        if (pos >= 0) {
            receives_null = s.vals && null_constant(s.vals->at(pos)->expr);
        } else if (c.dkind == DDM_DFLT_NONE || c.dkind == DFLT_NULL) {
            receives_null = true;
        } else {
            const char *text = c.dkind == DDM_DFLT_LITERAL ? c.dflt.c_str() : default_text(c.dkind);
            if (!text) {
                err_trace(MOD_XEC, "insert::init", "unknown default kind");
                receives_null = true;
            } else {
                status_t st = ST_OK;
                etree_t *node = xec_get_const(text, data_get_typeid(c.tyname), st);
                fldinfo_t *f = appended_column(c);
                if (!node || !f) {
                    sql_tree_t::release(node);
                    hm_free(f);
                    return Xec_err(ST_NOMEM);
                }
                if (st != ST_OK) {
                    sql_tree_t::release(node);
                    hm_free(f);
                    return Xec_err(st);
                }
                cols->add(f);
                defaults.push_back(node);
                kinds.push_back(c.dkind);
                s.special |= c.dkind != DDM_DFLT_LITERAL;
            }
        }
        if (receives_null && c.notnull)
            return Xec_err(ST_NULL_MANDATORY);
    }
    return ST_OK;
}

// Step 6: the row's value objects, by position and by field id.
status_t make_row(sql_insert_t &s) {
    sql_fldlist *cols = column_list(s);
    const int n = total_columns(s);
    s.rowv = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * (n > 0 ? n : 1)));
    s.vallist = new (on_heap) fldl_val_t(n > 0 ? n : 1, 0, 2);
    if (!s.rowv || !s.vallist) {
        err_trace(MOD_XEC, "insert::init", "No mem !");
        return Xec_err(ST_NOMEM);
    }
    pl_iter_t it(*cols);
    for (int i = 0; auto *f = static_cast<const fldinfo_t *>(it.next()); ++i) {
        data_t *v = xec_col_value(f->tyname, f->width, f->scale, "insert::init");
        if (!v)
            return Xec_err(ST_NOMEM);
        s.rowv[i] = v;
        if (status_t st = s.vallist->fv_add_val(f->colid.value(), v, 0); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

// The value of column i of the current row: the VALUES expression or the default's constant,
// or the source query's column.
data_t *source_value(sql_insert_t &s, int i) {
    if (s.exprs[i])
        return s.exprs[i]->get_data();
    return s.qe.root ? s.qe.root->get_peval(&s.qe, i) : nullptr;
}

// Step 3 of execute: the computed defaults, every appended column of each kind.
status_t refresh_defaults(sql_insert_t &s, const char *user) {
    for (int i = s.ngiven; i < total_columns(s); ++i) {
        data_t *v = s.exprs[i] ? s.exprs[i]->get_data() : nullptr;
        if (!v)
            continue;
        status_t st = ST_OK;
        switch (s.dkinds[i]) {
        case DDM_DFLT_USER: st = v->host_to_data(user, HOST_TEXT, static_cast<int>(std::strlen(user)) + 1); break;
        case DDM_DFLT_SYSDATE: {
            date_rec_t d{};
            st = sys_date(&d) == -1 ? status_t(ST_NO_CLOCK) : v->host_to_data(&d, HOST_DATE, sizeof d);
            break;
        }
        case DDM_DFLT_SYSTIME: {
            time_rec_t t{};
            st = sys_time(&t) == -1 ? status_t(ST_NO_CLOCK) : v->host_to_data(&t, HOST_TIME, sizeof t);
            break;
        }
        case DDM_DFLT_SYSTIMESTAMP: {
            tstamp_rec_t t{};
            st = sys_timestamp(&t) == -1 ? status_t(ST_NO_CLOCK) : v->host_to_data(&t, HOST_TIMESTAMP, sizeof t);
            break;
        }
        case DDM_DFLT_UID: {
            int id = -1;
            get_user_id(nullptr, &id);
            std::int32_t n = id;
            st = id == -1 ? status_t(ST_USER_NOTFOUND) : v->host_to_data(&n, HOST_INTEGER, sizeof n);
            break;
        }
        default: break;
        }
        if (st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

// Step 5b: the row's values from the source; -20016 for a NULL in a NOT NULL column.
status_t move_values(sql_insert_t &s) {
    pl_iter_t it(*column_list(s));
    for (int i = 0; auto *f = static_cast<const fldinfo_t *>(it.next()); ++i) {
        const data_t *v = source_value(s, i);
        if (!v || v->is_null()) {
            if (f->notnull)
                return Xec_err(ST_NULL_MANDATORY);
            s.rowv[i]->set_null();
            continue;
        }
        if (status_t st = s.rowv[i]->data_assign(*v); st != ST_OK)
            return Xec_err(st);
    }
    return ST_OK;
}

// The storage layer undoes no statement: a row whose foreign key fails goes again (its index
// entries first), so that the row that broke the constraint is not left behind.
void take_back(sql_insert_t &s, const tid_hdl_t *tid) {
    if (s.nidx > 0 && xec_maintains_indexes(&s.tbl))
        updtidx(&s.tbl, nullptr, nullptr, s.idx, s.nidx, tid, IDX_DELETE);
    if (s.tbl.tplhdl->tpl_delete(tid) != ST_OK)
        err_trace(MOD_XEC, "insert::execute", "the row could not be taken back");
}

// One row of the loop after its values are in place.
status_t write_row(sql_insert_t &s, tid_hdl_t *tid) {
    if (s.tbl.has_ccnstrs == 'Y' && s.chk)
        if (status_t st = s.chk->xec_execute(); st != ST_OK)
            return Xec_err(st);
    if (s.chkopt) {
        status_t st = s.chkopt->execute(s.tbl.null_tid, s.vallist);
        status_t reset = s.chkopt->xec_reset();
        if (st == ST_OK)
            st = reset;
        if (st != ST_OK)
            return xec_store_code(st);
    }
    if (status_t st = s.tbl.tplhdl->tpl_insert(s.vallist, s.tbl.null_tid, tid); st != ST_OK)
        return xec_store_code(st);
    if (xec_rss(&s.tbl) != ST_OK)
        err_trace(MOD_XEC, "insert::execute", "rss_hdl_ctor");
    if (s.nidx > 0 && xec_maintains_indexes(&s.tbl))
        if (status_t st = updtidx(&s.tbl, column_list(s), s.rowv, s.idx, s.nidx, tid, IDX_INSERT); st != ST_OK)
            return Xec_err(st);
    if (s.tbl.has_fcnstrs == 'Y')
        for (int i = 0; i < s.nfrn; ++i)
            if (status_t st = s.frn[i]->xec_execute(XEC_REF_EXISTS); st != ST_OK) {
                take_back(s, tid);
                return Xec_err(st);
            }
    return ST_OK;
}

} // namespace

void sql_insert_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    xec_level_t level(ca, XEC_INSERT);
    if ((st = level.status()) != ST_OK)
        return;
    init_plan_cost(st, ca);
    if (st != ST_OK)
        return;
    sql_cmd_t::init(st, id, ca);
    special = 0;
    sql_fldlist *cols = column_list(*this);
    if (!cols) {
        err_trace(MOD_XEC, "insert::init", "no column list");
        st = Xec_err(ST_INTERNAL);
        return;
    }
    ngiven = static_cast<std::int16_t>(cols->count());
    std::vector<catcol_t> catalog;
    if ((st = read_columns(tbl, catalog)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    std::vector<etree_t *> defaults;
    std::vector<std::int32_t> kinds;
    st = complete_columns(*this, catalog, defaults, kinds);
    nval = cols->count();
    const int n = total_columns(*this);
    exprs = static_cast<etree_t **>(hm_alloc(sizeof(etree_t *) * (n > 0 ? n : 1)));
    dkinds = static_cast<std::int32_t *>(hm_alloc(sizeof(std::int32_t) * (n > 0 ? n : 1)));
    if (!exprs || !dkinds) {
        for (etree_t *d : defaults)
            sql_tree_t::release(d);
        err_trace(MOD_XEC, "insert::init", "No mem !");
        st = Xec_err(ST_NOMEM);
        return;
    }
    for (int i = 0; i < ngiven; ++i)
        exprs[i] = vals ? vals->at(i)->expr : nullptr;
    for (std::size_t d = 0; d < defaults.size(); ++d) {
        exprs[ngiven + static_cast<int>(d)] = defaults[d];
        dkinds[ngiven + static_cast<int>(d)] = kinds[d];
    }
    if (st != ST_OK)
        return;
    if (tbl.has_ccnstrs == 'Y') {
        sql_fldlist *chkcols = nullptr;
        if ((st = cnst_bld_chktree(chkcols)) != ST_OK) {
            st = Xec_err(st);
            return;
        }
        if (!chk) {
            st = Xec_err(ST_INTERNAL);
            return;
        }
    }
    ptr_list_t *keys = nullptr;
    if (tbl.has_fcnstrs == 'Y' && (st = cnst_bld_frntree(keys)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if ((st = make_row(*this)) != ST_OK) {
        xec_free_keylists(keys);
        return;
    }
    if (chk && (st = chk->xec_set_paramptrs(chk->cols, vallist, nullptr)) != ST_OK) {
        xec_free_keylists(keys);
        st = Xec_err(st);
        return;
    }
    for (int i = 0; i < nfrn && st == ST_OK; ++i)
        st = frn[i]->xec_set_paramptrs(xec_keylist_at(keys, i), cols, vallist, nullptr);
    xec_free_keylists(keys);
    if (st != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (vals) {
        for (int i = 0; i < ngiven && st == ST_OK; ++i)
            if (exprs[i])
                st = exprs[i]->init(&qe, nullptr);
    } else if (qe.root) {
        st = qe.root->init(&qe);
    }
    if (st != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (xec_maintains_indexes(&tbl) && (st = getidxlist(0, &tbl, cols, IDX_INSERT, nidx, idx)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    if (chkopt && (st = chkopt->xec_init()) != ST_OK)
        st = Xec_err(st);
}

void sql_insert_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    xec_level_t level(ca, XEC_INSERT);
    if ((st = level.status()) != ST_OK)
        return;
    if (!vals && qe.root && (st = qe.root->set_params(dyn, &qe, in)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    for (int i = 0; vals && exprs && i < ngiven; ++i) {
        std::uint8_t bound = 0;
        if (exprs[i] && (st = exprs[i]->set_params(dyn, &qe, nullptr, in, bound)) != ST_OK) {
            st = Xec_err(st);
            return;
        }
    }
    if (chkopt && (st = chkopt->set_params(dyn, in)) != ST_OK)
        st = Xec_err(st);
}

void sql_insert_t::clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) {
    xec_level_t level(ca, XEC_INSERT);
    st = ST_OK;
    if (!level.ok())
        return;
    if (!vals && qe.root)
        qe.root->clr_params(dyn, &qe);
    for (int i = 0; vals && exprs && i < ngiven; ++i)
        if (exprs[i])
            exprs[i]->clr_params(dyn, &qe, nullptr);
    if (chkopt)
        chkopt->clr_params(dyn);
}

void sql_insert_t::xec_describe_param(status_t &st, SQLDA *out) {
    st = ST_OK;
    out->n_used = 0;
    fldinfo_t scratch;
    fldinfo_init(&scratch);
    if (!vals) {
        scratch.width = -1;
        if (qe.root)
            st = qe.root->xec_describe_param(&qe, out, &scratch);
        return;
    }
    sql_fldlist *cols = column_list(*this);
    pl_iter_t ci(*cols);
    pl_iter_t vi(*vals);
    for (int i = 0; i < vals->count(); ++i) {
        auto *col = static_cast<const fldinfo_t *>(ci.next());
        auto *item = static_cast<pe_entry_t *>(vi.next());
        if (!col || !item || !item->expr)
            continue;
        fldinfo_init(&scratch);
        if (!xec_expected_type(*col, scratch))
            scratch.width = -1;
        if ((st = item->expr->xec_describe_param(&qe, out, nullptr, &scratch)) != ST_OK)
            return;
    }
}

void sql_insert_t::xec_reset(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_INSERT);
    st = ST_OK;
    if (!level.ok())
        return;
    if (!vals && qe.root)
        qe.root->xec_resetscans(&qe);
    if (chkopt && (st = chkopt->xec_reset()) != ST_OK)
        st = Xec_err(st);
}

void sql_insert_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_INSERT);
    if ((st = level.status()) != ST_OK)
        return;
    ddm_name_copy(level.env()->user, user ? user : "", XEC_USER);
    if (!vals && qe.tables) {
        dls_iter_t it(qe.tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next()))
            if (t->temp)
                t->created = 0;
    }
    if (special && (st = refresh_defaults(*this, level.env()->user)) != ST_OK)
        return;
    if (xec_rss(&tbl) != ST_OK)
        err_trace(MOD_XEC, "insert::execute", "rss_hdl_ctor");
    if ((st = xec_tpl(&tbl)) != ST_OK || (st = xec_tid(tbl.rsshdl, tbl.null_tid)) != ST_OK) {
        st = Xec_err(st);
        return;
    }
    tid_hdl_t *made = nullptr;
    if (xec_tid(tbl.rsshdl, made) != ST_OK)
        err_trace(MOD_XEC, "insert::execute", "tid_hdl_ctor");
    std::unique_ptr<tid_hdl_t> tid(made);
    if (!tid) {
        st = Xec_err(ST_NOMEM);
        return;
    }
    int count = 0;
    st = ST_OK;
    for (;;) {
        if (!vals) {
            std::uint8_t row = 0;
            if ((st = qe.root ? qe.root->execute(&qe, row) : status_t(ST_OK)) != ST_OK || !row)
                break;
        } else {
            for (int i = 0; i < ngiven; ++i) {
                int truth = 0;
                if (exprs[i] && (st = exprs[i]->execute(&qe, truth)) != ST_OK) {
                    st = Xec_err(st);
                    return;
                }
            }
        }
        if ((st = move_values(*this)) != ST_OK || (st = write_row(*this, tid.get())) != ST_OK)
            return;
        ++count;
        if (vals || qe.onerow)
            break;
    }
    if (ca)
        ca->sqlerrd[2] = count;
    if (st == ST_OK) {
        xec_end_count(ca, count, false);
        xec_trace_count(count, "INSERTED");
        return;
    }
    st = Xec_err(st);
}

void sql_insert_t::print() {
    elog_trace() << "INSERT INTO " << tbl.tblname << "\n";
    if (!vals && qe.root) {
        qe.root->print(0, &qe);
        elog_trace() << "\n";
        sql_print_tbllist(elog_trace(), qe.tables);
    }
    elog_trace() << "\n";
}

void sql_insert_t::xec_release() {
    for (int i = ngiven; exprs && i < total_columns(*this); ++i)
        sql_tree_t::release(exprs[i]);
    hm_free(exprs);
    hm_free(dkinds);
    hm_free(rowv); // the values themselves belong to vallist
    exprs = nullptr, dkinds = nullptr, rowv = nullptr;
    xec_free_idxlist(idx, nidx);
    xec_free_checkers(chk, frn, nfrn);
}
