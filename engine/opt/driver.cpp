// The optimizer driver: its environment, the twelve phases in their order with the trace
// prints between them, and the statements' optimize.
#include "engine/front/model/cmd.h"
#include "engine/front/model/cmd_ddl.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qtree.h"
#include "engine/opt/opt.h"
#include "engine/runtime/elog.h"

#include <ostream>

namespace {

// The environment of the innermost run. opt_senv hands the previous one to its caller and opt_uenv
// puts it back, so a run started within another gets its own record and leaves the outer one
// intact.
opt_env_t *current = nullptr;
// Bit n set switches phase n off: a mask of 136 (8 + 128) skips phases 3 and 7. The mask stays in
// force for later runs until opt_skip_phases changes it.
unsigned skipped = 0;
int allocs_left = -1; // negative: no limit

bool phase_on(int phase) { return !(skipped & (1u << phase)); }

// The driver's view of one run: the record, its environment and the first failure.
struct run_t {
    qexpinfo_t *qe;
    opt_env_t *env;
    status_t st;

    // A failed builder allocation ends the run after the phase that made it.
    bool failed() {
        // The environment's status is taken over only while st is still ST_OK, so a status that a
        // phase returned itself is not overwritten by a later one.
        if (st == ST_OK && env->st != ST_OK)
            st = env->st;
        return st != ST_OK;
    }
    // Puts a new root in place of the old one, freeing the old node's memory when asked.
    void replace_root(qtree_t *root, bool free_old) {
        qtree_t *old = qe->root;
        // Phases start with root set to the present root, so one that changes nothing lands here
        // and nothing is freed.
        if (root == old || !root)
            return;
        if (free_old) {
            // The old node's children may now hang under the new root. Cutting the links first
            // keeps the release from reaching them.
            old->left = old->right = nullptr;
            sql_tree_t::release(old);
        }
        // The new root may have been a lower node whose parent link still names the old root.
        root->parent = nullptr;
        qe->root = root;
    }
};

void phases(run_t &r, int kind) {
    qexpinfo_t *qe = r.qe;
    opt_print_tree(qe, "Original Tree");
    if (phase_on(1)) {
        // Each call may expose another compound restriction, so it repeats until brk_rsts answers
        // false. The status test ends the loop when a builder fails.
        while (qe->root->brk_rsts(qe) && r.env->st == ST_OK) {
        }
        if (r.failed())
            return;
        opt_print_tree(qe, "After breaking up the compound restrictions");
    }
    if (phase_on(2)) {
        qtree_t *root = qe->root;
        int del = 0;
        if (qe->root->mv_rsts(qe, root, del)) {
            r.replace_root(root, del == 1);
            opt_print_tree(qe, "After moving the restrictions down");
        }
        if (r.failed())
            return;
    }
    // With a single table there is nothing to join, so phases 3 and 7 are passed over. A missing
    // table list does not count as one table, and both phases then run.
    const bool one_table = qe->tables && dls_count(qe->tables) == 1;
    if (!one_table && phase_on(3)) {
        qe->root->equi_joins(qe);
        if (r.failed())
            return;
        opt_print_tree(qe, "After optimizing the equi-joins");
    }
    if (qe->remote == 1 && phase_on(4)) {
        std::uint8_t shipped = 0;
        char linkname[DDM_NAME] = {};
        opt_remrec_t rec;
        const status_t shipped_st = qe->root->opt_rep_remtbl(qe, shipped, linkname, &rec);
        // This phase returns its status instead of recording it, so it is copied into the
        // environment, where failed() looks. An error already recorded there is kept.
        if (shipped_st != ST_OK && opt_env() && opt_env()->st == ST_OK)
            opt_env()->st = shipped_st;
        if (r.failed())
            return;
        opt_print_tree(qe, "After optimizing the remote accesses");
    }
    if (phase_on(5)) {
        for (;;) {
            qtree_t *root = qe->root;
            int del = 0;
            if (!qe->root->mrg_rsts(qe, root, del))
                break;
            // The root is installed before the next round because each round starts from qe->root.
            // A final call that merges nothing answers false and leaves the tree as it is.
            r.replace_root(root, del == 1);
            if (r.env->st != ST_OK)
                break;
        }
        if (r.failed())
            return;
        opt_print_tree(qe, "After merging the restrictions");
    }
    // Phases 6 to 8 answer a status; each may deliver a new root.
    struct rooted_t {
        int phase;
        bool free_old;
        const char *caption;
        status_t (qtree_t::*op)(qexpinfo_t *, qtree_t *&);
    };
    // Phase 7 leaves the replaced root unreleased, while 6 and 8 have it freed once the new root
    // is in place.
    const rooted_t rooted[] = {
        {6, true, "After using indexes to eval restrictions", &qtree_t::opt_idx_for_restricts},
        {7, false, "After converting loop joins to merge joins", &qtree_t::opt_joins},
        {8, true, "After optimizing the sorting", &qtree_t::opt_sorts},
    };
    for (const rooted_t &p : rooted) {
        if (!phase_on(p.phase) || (p.phase == 7 && one_table))
            continue;
        qtree_t *root = qe->root;
        r.st = (qe->root->*p.op)(qe, root);
        // On failure the root the phase delivered is not installed; qe keeps the one it had.
        if (r.st != ST_OK)
            return;
        r.replace_root(root, p.free_old);
        if (r.failed())
            return;
        opt_print_tree(qe, p.caption);
    }
    if (phase_on(9)) {
        qe->root->idxaggr(qe);
        if (r.failed())
            return;
        opt_print_tree(qe, "After optimizing the aggregations");
    }
    if (phase_on(10)) {
        // kind tells the statement: 0 create table, 1 select or check option, 2 insert, 3 update,
        // 4 delete. The values come from the optimize methods below and must stay in step with
        // what rm_ttbl expects.
        qe->onerow = qe->root->rm_ttbl(qe, kind);
        opt_rm_spine_ttbls(qe, kind);
        if (r.failed())
            return;
        opt_print_tree(qe, "After removing the temp tables");
    }
    if (phase_on(11)) {
        // rm_proj may deliver a root and a position map to its caller. At the top no node above
        // needs either, so the root is ignored and the map freed, nodes before list.
        qtree_t *unused = qe->root;
        ptr_list_t *map = nullptr;
        qe->root->rm_proj(qe, unused, map, 1);
        if (map) {
            map->free_nodes_hm();
            ptr_list_delete(map);
        }
        opt_one_row_groups(qe);
        if (r.failed())
            return;
        opt_print_tree(qe, "After removing the redundant projections");
    }
    if (phase_on(12)) {
        qe->root->chg_tblscan(qe);
        if (r.failed())
            return;
        opt_print_tree(qe, "After converting table scans into index scans");
    }
    // Over the plan made, whose shape tells where the executor reads an AND apart.
    const bool ordered = opt_order_operands(qe);
    // failed() comes first so that an error raised while ordering the operands reaches r.st even
    // when no order was changed.
    if (!r.failed() && ordered)
        opt_print_tree(qe, "After choosing the operands read first");
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Environment

opt_env_t *opt_env() { return current; }

void opt_senv(opt_env_t *&saved, SQLCA *ca) {
    // Saved before the allocation is tried, so the caller can pass it to opt_uenv after a failure
    // too.
    saved = current;
    current = opt_mem_ok() ? new opt_env_t : nullptr;
    if (!current) {
        err_trace(MOD_OPT, "opt_senv", "No mem !");
        return;
    }
    current->ca = ca;
}

void opt_uenv(opt_env_t *saved) {
    delete current;
    current = saved;
}

status_t Opt_err(status_t code) {
    // sqlcode takes the latest error, while the environment keeps the first. The code is returned
    // unchanged so that a caller can report and return in one statement.
    if (current && current->ca)
        current->ca->sqlcode = code;
    if (current && current->st == ST_OK)
        current->st = code;
    return code;
}

std::int16_t opt_take_nodeid() {
    if (!current) {
        err_trace(MOD_OPT, "opt_take_nodeid", "no optimizer environment");
        return 0;
    }
    // Hands out the present count and then advances it: at 12 the new node gets 12 and the next
    // one 13.
    return static_cast<std::int16_t>(current->nodecnt++);
}

void opt_error(const char *tag, const char *text, status_t code) {
    // Unlike Opt_err, this leaves the SQLCA alone; the error reaches the statement through the
    // status opt_driver delivers.
    err_trace(MOD_OPT, tag, text);
    if (current && current->st == ST_OK)
        current->st = code;
}

void opt_nomem(const char *tag) { opt_error(tag, "No mem !", ST_NOMEM); }

bool opt_mem_ok() {
    // Each call made under a limit uses up one permit. After opt_fail_allocs_after(2) two calls
    // succeed and the following ones fail until a new limit is set; a negative value lifts it.
    if (allocs_left < 0)
        return true;
    if (allocs_left == 0)
        return false;
    --allocs_left;
    return true;
}

unsigned opt_skip_phases(unsigned mask) {
    // The previous mask is returned so that the caller can restore it.
    unsigned old = skipped;
    skipped = mask;
    return old;
}

void opt_fail_allocs_after(int n) { allocs_left = n; }

// ---------------------------------------------------------------------------------------------
// Driver

void opt_print_tree(qexpinfo_t *qe, const char *caption) {
    if (!vz_tracing(5) || !qe || !qe->root)
        return;
    elog_trace() << "[" << caption << "]" << '\n';
    qe->root->print(0, qe);
    elog_trace() << '\n';
}

void opt_driver(qexpinfo_t *qe, status_t &st, SQLCA *ca, int kind) {
    st = ST_OK;
    if (!qe || !qe->root)
        return;
    opt_env_t *saved = nullptr;
    opt_senv(saved, ca);
    if (!current) {
        // Even without a new environment the caller's must be put back, since opt_senv has already
        // replaced current with null.
        opt_uenv(saved);
        st = ST_NOMEM;
        return;
    }
    // Node ids continue from the count the record already holds, and the advanced count is stored
    // back afterwards, so nodes added by a later run do not reuse them.
    current->nodecnt = qe->nodecnt;
    run_t r{qe, current, ST_OK};
    phases(r, kind);
    qe->nodecnt = current->nodecnt;
    opt_uenv(saved);
    // r.st is a copy and outlives the environment. r.failed() must not be called after opt_uenv,
    // because r.env is then deleted.
    st = r.st;
}

// ---------------------------------------------------------------------------------------------
// The statements' optimize

namespace {

// The plan's total cost and cardinality into the statement; skipped for the engine's own
// statements, and its failures are not reported.
void plan_cost(sql_cmd_t *cmd, qexpinfo_t *qe) {
    if (ssm_internal_depth != 0 || !qe || !qe->root)
        return;
    status_t st;
    cost_qt_t *cost = nullptr;
    qe->root->get_treecost(st, qe, cost);
    if (!cost)
        return;
    std::int32_t total = 0;
    cost->cost_getcpuio(st, total);
    cmd->cost.set_cost(total);
    cmd->cost.set_card(cost->card);
    delete cost;
}

// The engine's own statements, run at a nonzero depth, answer to a different trace letter than the
// user's.
bool chkopt_traced() { return ssm_internal_depth == 0 ? vz_letter(1) : vz_letter(3); }

// The check option's query as a select; the trace shows the tree before and after.
status_t optimize_chkopt(sql_chkopt_t *chk, SQLCA *ca) {
    if (!chk)
        return ST_OK;
    const bool traced = chkopt_traced();
    if (traced)
        chk->print();
    status_t st;
    opt_driver(&chk->qe, st, ca, 1);
    if (st != ST_OK)
        return st;
    if (traced) {
        elog_trace() << "After Optimization:\n";
        chk->print();
    }
    return ST_OK;
}

} // namespace

void sql_crtbl_t::optimize(status_t &st, SQLCA *ca) {
    st = ST_OK;
    // A table created without a query has no plan to optimize or cost.
    if (!qe.root)
        return;
    opt_driver(&qe, st, ca, 0);
    plan_cost(this, &qe);
}

void sql_select_t::optimize(status_t &st, SQLCA *ca) {
    opt_driver(&qe, st, ca, 1);
    plan_cost(this, &qe);
}

void sql_delete_t::optimize(status_t &st, SQLCA *ca) {
    st = ST_OK;
    qexpinfo_t *rec = qexp ? qexp->get_qexpinfo() : nullptr;
    if (!rec)
        return;
    rec->modread = 1;
    opt_driver(rec, st, ca, 4);
    plan_cost(this, rec);
}

void sql_insert_t::optimize(status_t &st, SQLCA *ca) {
    st = ST_OK;
    // An insert from a value list has no plan of its own, but its check option is still optimized
    // below.
    const bool query = !vals && qe.root;
    if (query) {
        // Becomes 1 when the query reads the table being filled, as in INSERT INTO t SELECT ...
        // FROM t. It is settled before the driver runs. The table list is circular, with qe.tables
        // as its head and not an entry.
        qe.modread = 0;
        if (qe.tables)
            for (dls_node_t *n = qe.tables->next; n != qe.tables; n = n->next)
                if (static_cast<tblinfo_t *>(n->owner)->tblid == tbl.tblid)
                    qe.modread = 1;
        opt_driver(&qe, st, ca, 2);
        if (st != ST_OK)
            return;
    }
    if ((st = optimize_chkopt(chkopt, ca)) != ST_OK)
        return;
    if (query)
        plan_cost(this, &qe);
    st = ST_OK;
}

void sql_update_t::optimize(status_t &st, SQLCA *ca) {
    st = ST_OK;
    qexpinfo_t *rec = qexp ? qexp->get_qexpinfo() : nullptr;
    if (!rec)
        return;
    rec->updt = 1;
    opt_driver(rec, st, ca, 3);
    if (st != ST_OK)
        return;
    // Each subquery has its own record and gets a complete run with its own environment. The first
    // failure ends the statement before the check option and the cost are reached.
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *q = static_cast<subq_item_t *>(it.next())) {
            opt_driver(&q->qe, st, ca, 3);
            if (st != ST_OK)
                return;
        }
    }
    if ((st = optimize_chkopt(chkopt, ca)) != ST_OK)
        return;
    plan_cost(this, rec);
    st = ST_OK;
}
