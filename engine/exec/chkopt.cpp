// WITH CHECK OPTION at run time: the row an INSERT or UPDATE through such a view is about to
// write goes alone into a temporary table that stands for the view's base table, and the view's
// query must still see it.
//
//   sql_chkopt_t::xec_init            the view's tree, the full row and the temporary columns
//   sql_chkopt_t::set_params, clr_params, xec_reset   the view query's markers and scans
//   sql_chkopt_t::execute             -20080 when the row would fall outside the view
//   sql_chkopt_t::droporflush_ttbls   (xec_getlocks and the handles: stmt_hdls.cpp)
//
// The temporary table is made at the first check after each binding and holds only the row
// being checked: it is removed again after the view's query ran.
#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/exec/cnst.h"
#include "engine/exec/dml.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/fldl_val.h"

#include <memory>

namespace {

constexpr int KIND_TEMP = 1;

// Runs under statement kind 1 and puts the level's kind back on every way out.
class select_kind_t {
  public:
    select_kind_t() : env_(xec_curr_env()) {
        if (env_) {
            saved_ = env_->kind;
            env_->kind = XEC_SELECT;
        }
    }
    ~select_kind_t() {
        if (env_)
            env_->kind = saved_;
    }
    select_kind_t(const select_kind_t &) = delete;
    select_kind_t &operator=(const select_kind_t &) = delete;

  private:
    xec_env_t *env_;
    std::int32_t saved_ = 0;
};

template <class F>
status_t each_table(qexpinfo_t &qe, F f) {
    if (!qe.tables)
        return ST_OK;
    dls_iter_t it(qe.tables);
    for (int i = 0; auto *t = static_cast<tblinfo_t *>(it.next()); ++i)
        if (status_t st = f(t, i); st != ST_OK)
            return st;
    return ST_OK;
}

bool no_row(const tid_hdl_t *tid) { return !tid || tid->equal(tid_hdl_t{}); }

template <class T>
void drop(T *&object) {
    delete object;
    object = nullptr;
}

// Every other entry that the view's query names the base table by reads the same table.
void share_table(qexpinfo_t &qe, tblinfo_t *temp) {
    each_table(qe, [&](tblinfo_t *t, int) {
        if (t != temp && t->temp && t->tblid.value() == 0 && !t->created) {
            t->shares = temp;
            t->segid = temp->segid;
            t->tblid = temp->tblid;
            t->rt_tblid = temp->rt_tblid;
            t->tsid = temp->tsid;
            drop(t->tplhdl);
        }
        return status_t(ST_OK);
    });
}

void unshare(qexpinfo_t &qe, tblinfo_t *temp) {
    each_table(qe, [&](tblinfo_t *t, int) {
        if (t->shares == temp) {
            t->shares = nullptr;
            t->tblid = rssid_t(0);
            t->rt_tblid = -1;
            drop(t->tplhdl);
            drop(t->scanhdl);
        }
        return status_t(ST_OK);
    });
}

} // namespace

status_t sql_chkopt_t::xec_init() {
    select_kind_t kind;
    if (qe.root)
        if (status_t st = qe.root->init(&qe); st != ST_OK)
            return st;
    ddm_col_t **cols = nullptr;
    int n = 0;
    status_t st;
    ddm_get_flds(st, owner, tblname, link, cols, n);
    if (st != ST_OK)
        return st;
    tblinfo_init(&base);
    if (!(fullrow = new (on_heap) fldl_val_t(n > 0 ? n : 1, 0, 2))) {
        err_trace(MOD_XEC, "chkopt::xec_init", "No mem !");
        return ST_NOMEM;
    }
    for (int i = 0; i < n; ++i) {
        data_t *v = xec_col_value(cols[i]->tyname, cols[i]->width, cols[i]->scale, "chkopt::xec_init");
        if (!v || (st = fullrow->fv_add_val(cols[i]->colid, v, 0)) != ST_OK)
            return v ? st : status_t(ST_NOMEM);
    }
    if (!(tmpcols = xec_ttbl_columns(fullrow, "chkopt::xec_init")))
        return ST_NOMEM;
    if (!qe.table(tmpidx)) {
        err_trace(MOD_XEC, "chkopt::xec_init", "no temporary entry");
        return ST_INTERNAL;
    }
    return ST_OK;
}

status_t sql_chkopt_t::set_params(std::uint8_t dyn, SQLDA *in) {
    select_kind_t kind;
    status_t st = qe.root ? qe.root->set_params(dyn, &qe, in) : status_t(ST_OK);
    // The next check makes the table afresh; the one of the last binding goes now.
    if (tblinfo_t *temp = qe.table(tmpidx); temp && created) {
        unshare(qe, temp);
        if (status_t dropped = xec_ttbl_drop(temp); st == ST_OK)
            st = dropped;
    }
    created = 0;
    return st;
}

status_t sql_chkopt_t::clr_params(std::uint8_t dyn) {
    select_kind_t kind;
    if (qe.root)
        qe.root->clr_params(dyn, &qe);
    return ST_OK;
}

status_t sql_chkopt_t::xec_reset() {
    select_kind_t kind;
    if (qe.root)
        qe.root->xec_resetscans(&qe);
    return ST_OK;
}

status_t sql_chkopt_t::execute(const tid_hdl_t *rowid, const fldl_val_t *newvals) {
    select_kind_t kind;
    tblinfo_t *temp = qe.table(tmpidx);
    if (!temp || !fullrow) {
        err_trace(MOD_XEC, "chkopt::execute", "no temporary entry");
        return ST_INTERNAL;
    }
    if (!created) {
        if (status_t st = xec_ttbl_create(temp, KIND_TEMP, tmpcols, nullptr, nullptr); st != ST_OK)
            return st;
        share_table(qe, temp);
        created = 1;
    }
    const fldl_val_t *row = newvals;
    if (!no_row(rowid)) {
        if (status_t st = xec_tpl(&base); st != ST_OK)
            return st;
        if (status_t st = base.tplhdl->tpl_fetch(rowid, 1, fullrow); st != ST_OK)
            return st;
        for (int i = 0; newvals && i < newvals->count(); ++i) {
            const fv_item_t *item = newvals->item(i);
            for (int j = 0; j < fullrow->count(); ++j)
                if (fullrow->item(j)->fv_field == item->fv_field && item->value)
                    if (status_t st = fullrow->item(j)->value->data_assign(*item->value); st != ST_OK)
                        return st;
        }
        row = fullrow;
    }
    tid_hdl_t *made = nullptr;
    if (status_t st = xec_tid(temp->rsshdl, made); st != ST_OK)
        return st;
    std::unique_ptr<tid_hdl_t> tid(made);
    if (status_t st = temp->tplhdl->tpl_insert(row, temp->null_tid, tid.get()); st != ST_OK)
        return st;
    qe.root->xec_resetscans(&qe);
    std::uint8_t produced = 0;
    status_t st = qe.root ? qe.root->execute(&qe, produced) : status_t(ST_OK);
    if (status_t removed = temp->tplhdl->tpl_delete(tid.get()); st == ST_OK)
        st = removed;
    if (st != ST_OK)
        return st;
    return produced ? status_t(ST_OK) : Xec_err(ST_VIEW_CHECK);
}

status_t sql_chkopt_t::droporflush_ttbls() {
    tblinfo_t *temp = qe.table(tmpidx);
    if (!temp || !created || temp->keepseg)
        return ST_OK;
    unshare(qe, temp);
    created = 0;
    return xec_ttbl_drop(temp);
}
