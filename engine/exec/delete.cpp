// Delete statement execution, searched and positioned.
//
//   sql_delete_t::init                the checkers of the target's referenced keys and the key
//                                     columns they read, the index summaries
//   sql_delete_t::set_params, clr_params, xec_reset   through the query-expression holder
//   sql_delete_t::xec_describe_param  the markers of the query
//   sql_delete_t::execute             per row: no referencing row may remain, index entries
//                                     removed, the row deleted; the count into the SQLCA
//   sql_delete_t::xec_init_rsshdls, xec_clear_rsshdls   the handles of the target and the query
//   sql_delete_t::print, xec_release
#include "engine/dict/ddm.h"
#include "engine/exec/cnst.h"
#include "engine/exec/dml.h"
#include "engine/exec/idxmaint.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/print.h"
#include "engine/runtime/sqlda.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/values/fldl_val.h"

#include <vector>

namespace {

// Upper limit on the distinct key columns that build_checks collects, and so on the size of the
// stored value list.
constexpr int MAX_STORED = 500;

tblinfo_t *target_of(sql_delete_t &d) { return xec_chain_target(d.rows, "delete_t"); }

// Step 3 of init: the checkers, and one stored value per key column they read.
status_t build_checks(sql_delete_t &d, tblinfo_t &t) {
    ptr_list_t *keys = nullptr;
    // The key lists run parallel to the checkers: list i belongs to d.prm[i], here and in the
    // binding loop below.
    if (status_t st = d.cnst_bld_prmtree(keys); st != ST_OK)
        return st;
    std::vector<fldinfo_t> cols;
    status_t st = ST_OK;
    for (int i = 0; st == ST_OK && i < d.nprm; ++i) {
        pl_iter_t it(*xec_keylist_at(keys, i));
        while (auto *k = static_cast<const fldinfo_t *>(it.next())) {
            fldinfo_t f;
            // The break leaves only the inner loop; the outer loop then stops on its own test of
            // st, so control still reaches the release of the key lists.
            if ((st = xec_key_colid(t, *k, f)) != ST_OK)
                break;
            // Referenced keys may share columns, and one value per column is enough. Keys on
            // columns (1,2) and (2,3) give cols 1, 2, 3, so the row's column 2 is fetched once for
            // both checkers.
            bool seen = false;
            for (const fldinfo_t &c : cols)
                seen = seen || c.colid == f.colid;
            if (!seen && cols.size() < MAX_STORED)
                cols.push_back(f);
        }
    }
    if (st == ST_OK && !cols.empty()) {
        d.stored = new (on_heap) fldl_val_t(static_cast<int>(cols.size()), 0, 2);
        for (const fldinfo_t &f : cols) {
            // A failed list allocation leaves v null, so it takes the same error path as a failed
            // value; each failure in this loop is reported as ST_NOMEM.
            data_t *v = d.stored ? xec_col_value(f.tyname, f.width, f.scale, "delete::init") : nullptr;
            if (!v || (st = d.stored->fv_add_val(f.colid.value(), v, 0)) != ST_OK) {
                err_trace(MOD_XEC, "delete::init", "No mem !");
                st = ST_NOMEM;
                break;
            }
        }
    }
    // Each checker is handed the same list, d.stored, which remove_row refills from every row
    // before running the checkers. Binding once at init therefore serves the whole run.
    for (int i = 0; st == ST_OK && i < d.nprm; ++i)
        st = d.prm[i]->xec_set_paramptrs(xec_keylist_at(keys, i), nullptr, nullptr, d.stored);
    xec_free_keylists(keys);
    return st;
}

// Deletes one row, named by tid. The constraint flags come from the target record t, while the
// handles and indexes used are those of src, the query's own record of the same table. The first
// failing step returns at once, so a row that fails its checks keeps its index entries.
status_t remove_row(sql_delete_t &d, tblinfo_t &t, tblinfo_t &src, const tid_hdl_t *tid) {
    if (!tid)
        return Xec_err(ST_INTERNAL);
    // The fetch must come before the checks: it puts this row's key columns into d.stored, where
    // the checkers look for them. Without stored columns there is nothing to read.
    if (d.stored)
        if (status_t st = src.tplhdl->tpl_fetch(tid, 1, d.stored); st != ST_OK)
            return xec_store_code(st);
    if (t.has_pcnstrs == 'Y' || t.has_ucnstrs == 'Y')
        for (int i = 0; i < d.nprm; ++i)
            if (status_t st = d.prm[i]->xec_execute(XEC_REF_NONE); st != ST_OK)
                return Xec_err(st);
    if (xec_rss(&src) != ST_OK)
        err_trace(MOD_XEC, "delete::execute", "rss_hdl_ctor");
    // Index entries go while the row still exists. No value lists are passed, only the tid.
    if (d.nidx > 0 && xec_maintains_indexes(&src))
        if (status_t st = updtidx(&src, nullptr, nullptr, d.idx, d.nidx, tid, IDX_DELETE); st != ST_OK)
            return Xec_err(st);
    if (status_t st = src.tplhdl->tpl_delete(tid); st != ST_OK)
        return xec_store_code(st);
    return ST_OK;
}

} // namespace

void sql_delete_t::init(status_t &st, const qre_uid_t *id, SQLCA *ca) {
    xec_level_t level(ca, XEC_DELETE);
    if ((st = level.status()) != ST_OK)
        return;
    sql_cmd_t::init(st, id, ca);
    init_plan_cost(st, ca);
    if (st != ST_OK)
        return;
    tblinfo_t *t = target_of(*this);
    if (!t || !qexp) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    // st is assigned only when a constraint flag is set; otherwise it keeps the ST_OK tested
    // above. A failed build_checks leaves before the query is initialised.
    if ((t->has_pcnstrs == 'Y' || t->has_ucnstrs == 'Y') && (st = build_checks(*this, *t)) != ST_OK)
        return;
    if ((st = qexp->init()) != ST_OK)
        return;
    int tblno = -1;
    // The false leaves the created marks of temporary tables alone; execute, through
    // xec_open_source, is the caller that resets them.
    tblinfo_t *src = xec_row_source(qexp->rec, *t, tblno, false);
    if (!src) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    // The list is taken for src, the same record that remove_row later passes to updtidx, and
    // under the same xec_maintains_indexes test.
    if (xec_maintains_indexes(src) && (st = getidxlist(0, src, nullptr, IDX_DELETE, nidx, idx)) != ST_OK)
        st = Xec_err(st);
}

void sql_delete_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    xec_level_t level(ca, XEC_DELETE);
    if ((st = level.status()) != ST_OK)
        return;
    if (qexp && (st = qexp->set_params(dyn, in)) != ST_OK)
        st = Xec_err(st);
}

void sql_delete_t::clr_params(status_t &st, std::uint8_t dyn, SQLCA *ca) {
    xec_level_t level(ca, XEC_DELETE);
    // The status is ST_OK even if the level could not be entered; the clearing is then skipped
    // without an error.
    st = ST_OK;
    if (level.ok() && qexp)
        qexp->clr_params(dyn);
}

void sql_delete_t::xec_describe_param(status_t &st, SQLDA *out) {
    // Zeroed before the tree is walked, so a statement without a query tree reports no parameters
    // and ST_OK.
    out->n_used = 0;
    fldinfo_t scratch;
    fldinfo_init(&scratch);
    scratch.width = -1;
    qexpinfo_t *rec = qexp ? &qexp->rec : nullptr;
    st = rec && rec->root ? rec->root->xec_describe_param(rec, out, &scratch) : status_t(ST_OK);
}

void sql_delete_t::xec_reset(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_DELETE);
    st = ST_OK;
    if (level.ok() && qexp)
        qexp->xec_resetscans();
}

void sql_delete_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_DELETE);
    if ((st = level.status()) != ST_OK)
        return;
    // A null user is stored as an empty name, so the copy has a string to read in either case.
    ddm_name_copy(level.env()->user, user ? user : "", XEC_USER);
    tblinfo_t *t = target_of(*this);
    if (!t || !qexp) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    int tblno = -1;
    // This call also sets tblno, the position of the source in the query's table list, which
    // xec_each_row needs. On failure st already holds the code.
    tblinfo_t *src = xec_open_source(qexp->rec, *t, tblno, st, "delete::execute");
    if (!src)
        return;
    int count = 0;
    // remove_row runs for each row as the query yields it, and its status goes back to
    // xec_each_row.
    st = xec_each_row(*qexp, *t, tblno, count, [&](const tid_hdl_t *tid) { return remove_row(*this, *t, *src, tid); });
    // The count is published only after a run without error; a failed run leaves the SQLCA's row
    // count untouched here.
    if (st == ST_OK) {
        xec_end_count(ca, count, b == 1);
        xec_trace_count(count, "DELETED");
    }
}

void sql_delete_t::print() {
    elog_trace() << "DELETE COMMAND.\n";
    qexpinfo_t *rec = qexp ? &qexp->rec : nullptr;
    if (rec && rec->root) {
        rec->root->print(0, rec);
        elog_trace() << "\n";
    }
    // The table list is printed even when the query has no tree root.
    if (rec)
        sql_print_tbllist(elog_trace(), rec->tables);
}

void sql_delete_t::xec_release() {
    xec_free_values(stored);
    xec_free_idxlist(idx, nidx);
    // xec_free_checkers takes a single checker as well as an array; a delete has only the array,
    // so a null stands in for the first.
    xec_chkcnst_t *none = nullptr;
    xec_free_checkers(none, prm, nprm);
}
