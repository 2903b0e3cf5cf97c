// Phases 10 and 12: a projection whose temporary table the statement does not need writes none,
// and a table scan under a projection of indexed columns becomes a scan of that index.
//
//   qt_project_t::rm_ttbl      clears INTO TEMP where the statement kind allows; answers
//                              whether the input yields at most one row
//   opt_rm_spine_ttbls         clears the INTO TEMP of the projections over sorts that a select
//                              reads once
//   qt_project_t::chg_tblscan  a table scan whose projected columns one index holds reads the
//                              whole index instead
//   qt_tbl_t::get_cursor_stab  whether the storage keeps a cursor's row stable
//
// A dictionary failure while the index is looked up fails the optimization with its status; a
// table with more index columns than the optimizer's 100 summaries is such a failure.
#include "engine/dict/ddm.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"

#include <vector>

namespace {

constexpr int ROWID = 501;
constexpr int COLUMN_SLOTS = 501;
constexpr int SEARCH_EVERY = 6;

etree_t *element_expr(qexpinfo_t *qe, const pe_item_t *e) {
    if (!e)
        return nullptr;
    return e->entry ? e->entry->expr : qe ? qe->expr(e->penum) : nullptr;
}

// The distinct columns of tblno the output list names (the row id left out); false when an
// element is not a plain column of the table.
bool projected_columns(qexpinfo_t *qe, sql_pelist *out, int tblno, std::vector<int> &cols) {
    for (int i = 0; out && i < out->count(); ++i) {
        etree_t *x = element_expr(qe, out->at(i));
        if (!x) {
            ERR_INVARIANT(MOD_OPT, "project::chg_tblscan", "no projection element");
            return false;
        }
        fldinfo_t *f = x->is_tblfld(tblno) ? x->get_fld() : nullptr;
        if (!f)
            return false;
        const int c = f->colid.value();
        if (c == ROWID)
            continue;
        bool seen = false;
        for (int d : cols)
            seen = seen || d == c;
        if (seen)
            continue;
        if (static_cast<int>(cols.size()) >= COLUMN_SLOTS) {
            opt_error("project::chg_tblscan", "more than 501 columns", ST_INTERNAL);
            return false;
        }
        cols.push_back(c);
    }
    return true;
}

// The id of the first index of the summaries whose key columns include every column; -1.
int covering_index(const ddm_idxsum_t *sums, int count, const std::vector<int> &cols) {
    for (int i = 0; i < count;) {
        int n = 1;
        while (i + n < count && sums[i + n].idxid == sums[i].idxid)
            ++n;
        bool all = true;
        for (int c : cols) {
            bool in = false;
            for (int k = i; k < i + n; ++k)
                in = in || sums[k].colid == c;
            all = all && in;
        }
        if (all)
            return sums[i].idxid;
        i += n;
    }
    return -1;
}

// Whether a node of the tree below n scans temporary table tblno.
bool scans_table(qtree_t *n, int tblno) {
    if (!n)
        return false;
    if (n->nodetype() == NODE_TBL && static_cast<qt_tbl_t *>(n)->tblno == tblno)
        return true;
    return scans_table(n->left ? n->lq() : nullptr, tblno) || scans_table(n->right ? n->rq() : nullptr, tblno);
}

} // namespace

void opt_rm_spine_ttbls(qexpinfo_t *qe, int kind) {
    if (!qe || !qe->root || kind != 1 || qe->forupdt)
        return;
    // Down the left inputs from the root each node runs once per open: the outer input of a
    // join is read once, and a sort or a projection reads its input once. The table of a
    // projection over a sort there (the distinct values of an IN subquery) would only copy the
    // sort's: the sort has read its input whole before the first row comes out either way. A
    // single-row check keeps its table: the statement fails before it delivers a row.
    for (qtree_t *n = qe->root; n && n->left; n = n->lq()) {
        const int kindof = n->nodetype();
        if (kindof != NODE_PROJECT && kindof != NODE_RESTRICT && kindof != NODE_SORT && kindof != NODE_JOIN)
            return;
        auto *p = kindof == NODE_PROJECT && n != qe->root ? static_cast<qt_project_t *>(n) : nullptr;
        if (p && p->attr.intotemp && !p->attr.errmulti && !p->attr.errdups && p->lq()->nodetype() == NODE_SORT &&
            !scans_table(qe->root, p->attr.ttblno))
            p->clr_ttbl();
    }
}

bool qt_tbl_t::get_cursor_stab(qexpinfo_t *qe) {
    tblinfo_t *t = qe ? qe->table(tblno) : nullptr;
    if (!t) {
        ERR_INVARIANT(MOD_OPT, "tbl_t::get_cursor_stab", "no table entry");
        return false;
    }
    if (!t->rsshdl && (rss_hdl_ctor(sm_current(), t->context, &t->rsshdl) != ST_OK || !t->rsshdl)) {
        err_trace(MOD_OPT, "tbl_t::get_cursor_stab", "rss_hdl_ctor");
        return false;
    }
    return sm_query_flag(t->rsshdl, 'X', 0);
}

std::uint8_t qt_project_t::rm_ttbl(qexpinfo_t *qe, int kind) {
    if (!attr.intotemp && (kind == 1 || kind == 2) && left && lq()->nodetype() == NODE_PROJECT)
        return lq()->rm_ttbl(qe, kind);
    if (kind < 1 || kind > 4)
        return 0;
    if (!left)
        err_trace(MOD_OPT, "project::rm_ttbl", "no input");
    const bool single = left && lq()->is_singletpl();
    const bool drop = (kind == 4 && get_cursor_stab(qe)) || (kind == 3 && qe && !qe->updt) ||
                      (kind == 2 && qe && !qe->modread) || (kind == 1 && qe && !qe->forupdt) || (kind >= 2 && single);
    if (drop)
        clr_ttbl();
    return single ? 1 : 0;
}

void qt_project_t::chg_tblscan(qexpinfo_t *qe) {
    static const char tag[] = "project::chg_tblscan";
    qtree_t::chg_tblscan(qe);
    if (!left) {
        ERR_INVARIANT(MOD_OPT, tag, "no input");
        return;
    }
    if (lq()->nodetype() != NODE_TBL || !qe)
        return;
    auto *tbl = static_cast<qt_tbl_t *>(lq());
    tblinfo_t *t = qe->table(tbl->tblno);
    idxinfo_t *used = nullptr;
    if (!t || t->temp || tbl->is_iscan(qe, t->tblid, used))
        return;
    std::vector<int> cols;
    if (!projected_columns(qe, pelist, tbl->tblno, cols) || cols.empty())
        return;
    opt_env_t *env = opt_env();
    if (!env)
        return;
    status_t st;
    int count = 0;
    ddm_get_idxdesc(st, t->owner, t->tblname, t->dblink, env->idxsum, OPT_IDXSUMS, count);
    if (st != ST_OK) {
        Opt_err(st);
        return;
    }
    const int idxid = covering_index(env->idxsum, count, cols);
    if (idxid < 0)
        return;
    idxinfo_t rec(on_heap);
    ddm_opt_getidx(st, t->owner, t->tblname, t->dblink, idxid, &rec);
    if (st == ST_OK) {
        rec.rt_idxid = static_cast<std::int16_t>(t->tblid.value());
        rec.idxid[0] = t->tblid;
        rec.tblno = tbl->tblno;
        rec.preds = nullptr;
        rec.keyop = -1;
        rec.wholeidx = 1;
        rec.scanpos = SEARCH_EVERY;
        // No key expressions are built: without them (no covvals) the index scan reads each
        // entry's row by its row id into the columns the projection registered, so the scan
        // delivers the same columns as the key expressions would, in the index's order.
        int oldkey = -1;
        tbl->set_iscan(qe, &rec, -1, oldkey);
    }
    rec.idx_free();
}
