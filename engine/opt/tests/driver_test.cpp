// The optimizer driver: the twelve phases in their order, the captioned tree prints, failures,
// the phase switch of the tests, the environment and the statements' optimize.
#include "opt_build.h"

#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

namespace {

// Runs opt_driver and the statements' optimize methods over small hand-built trees and checks
// which phases ran, in which order, and what was left in the query record. The trees often have a
// probe_t on top, which notes each phase in the shared list calls and then hands over to the
// ordinary projection; its fields let a test force a failure, a new root or a given answer. Tests
// compare phases_of with all_phases, less the phases their case leaves out, and the captured trace
// with all_captions. The list lives outside the fixture, so SetUp empties it, and a test with
// several runs clears it or uses a new label.
std::vector<std::string> calls;

// A projection that records every phase run on it and then behaves as a projection.
struct probe_t : qt_project_t {
    probe_t(qtree_t *child, std::int16_t id, const char *label)
        : qt_project_t(tree_kids_t{child, nullptr, id}, qt_base_t{}, qt_project_attr_t{}), label(label) {}

    // An entry looks like "root:brk_rsts"; phases_of relies on the colon to separate label and
    // phase.
    void log(const char *phase) { calls.push_back(label + ":" + phase); }

    bool brk_rsts(qexpinfo_t *qe) override {
        log("brk_rsts");
        // Uses up node numbers, so that a test can see whether the counter gets back into the
        // query record: with take_ids 4, a count of 70000 must end as 70004.
        for (int i = 0; i < take_ids; ++i)
            opt_take_nodeid();
        return qt_project_t::brk_rsts(qe);
    }
    bool mv_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) override {
        log("mv_rsts");
        bool changed = qt_project_t::mv_rsts(qe, node, del);
        // The projection's own work is done first; a forced root then overrides whatever node and
        // del it delivered.
        if (new_root) {
            node = new_root;
            del = 1;
            return true;
        }
        // Reports a change even when no restriction moved, which is what makes the driver print
        // the tree for this phase.
        return changed || mv_changes;
    }
    void equi_joins(qexpinfo_t *qe) override {
        log("equi_joins");
        // This phase returns no status, so a builder's lack of memory has to reach the driver by
        // another way. Allocation fails only around the one get_logop call and works again before
        // the projection's own code runs.
        if (fail_builder) {
            opt_fail_allocs_after(0);
            EXPECT_EQ(get_logop(nullptr, 0, nullptr), nullptr);
            opt_fail_allocs_after(-1);
        }
        qt_project_t::equi_joins(qe);
    }
    status_t opt_rep_remtbl(qexpinfo_t *qe, std::uint8_t &remote, char *name, opt_remrec_t *rec) override {
        log("opt_rep_remtbl");
        status_t st = qt_project_t::opt_rep_remtbl(qe, remote, name, rec);
        // A real failure of the projection goes first; the forced status is used only when the
        // phase succeeded.
        return st == ST_OK ? remote_status : st;
    }
    bool mrg_rsts(qexpinfo_t *qe, qtree_t *&node, int &del) override {
        log("mrg_rsts");
        return qt_project_t::mrg_rsts(qe, node, del);
    }
    status_t opt_idx_for_restricts(qexpinfo_t *qe, qtree_t *&node) override {
        log("opt_idx_for_restricts");
        status_t st = qt_project_t::opt_idx_for_restricts(qe, node);
        // Here the order is the reverse of the remote phase: a forced status hides the
        // projection's own.
        return phase6 != ST_OK ? phase6 : st;
    }
    status_t opt_joins(qexpinfo_t *qe, qtree_t *&node) override {
        log("opt_joins");
        return qt_project_t::opt_joins(qe, node);
    }
    status_t opt_sorts(qexpinfo_t *qe, qtree_t *&node) override {
        log("opt_sorts");
        return qt_project_t::opt_sorts(qe, node);
    }
    void idxaggr(qexpinfo_t *qe) override {
        log("idxaggr");
        qt_project_t::idxaggr(qe);
    }
    std::uint8_t rm_ttbl(qexpinfo_t *qe, int kind) override {
        log("rm_ttbl");
        last_kind = kind;
        qt_project_t::rm_ttbl(qe, kind);
        // The projection's own answer is dropped, so the test alone decides what the driver can
        // store in qe.onerow.
        return onerow;
    }
    void rm_proj(qexpinfo_t *qe, qtree_t *&node, ptr_list_t *&map, int allowed) override {
        log("rm_proj");
        qt_project_t::rm_proj(qe, node, map, allowed);
    }
    void chg_tblscan(qexpinfo_t *qe) override {
        log("chg_tblscan");
        qt_project_t::chg_tblscan(qe);
    }

    std::string label;
    int take_ids = 0;
    bool mv_changes = false;
    qtree_t *new_root = nullptr;
    bool fail_builder = false;
    status_t phase6 = ST_OK;
    status_t remote_status = ST_OK;
    std::uint8_t onerow = 0;
    // Stays -1 until the temporary-table phase has run on this node.
    int last_kind = -1;
};

// The position matters: phase n stands at index n - 1, and the test of the phase switch erases by
// that index. So opt_idx_for_restricts is phase 6 and rm_ttbl is phase 10.
const std::vector<std::string> all_phases = {
    "brk_rsts",  "mv_rsts",   "equi_joins", "opt_rep_remtbl", "mrg_rsts", "opt_idx_for_restricts",
    "opt_joins", "opt_sorts", "idxaggr",    "rm_ttbl",        "rm_proj",  "chg_tblscan"};

// Thirteen entries for twelve phases: index 0 is the tree before any phase, index n the tree after
// phase n.
const std::vector<std::string> all_captions = {
    "Original Tree",
    "After breaking up the compound restrictions",
    "After moving the restrictions down",
    "After optimizing the equi-joins",
    "After optimizing the remote accesses",
    "After merging the restrictions",
    "After using indexes to eval restrictions",
    "After converting loop joins to merge joins",
    "After optimizing the sorting",
    "After optimizing the aggregations",
    "After removing the temp tables",
    "After removing the redundant projections",
    "After converting table scans into index scans",
};

// Works on its own copy of the list, so the shared constants stay whole. A name that is not in the
// list is ignored.
std::vector<std::string> without(std::vector<std::string> v, std::initializer_list<const char *> drop) {
    for (const char *d : drop)
        std::erase(v, std::string(d));
    return v;
}

std::vector<std::string> phases_of(const std::string &label) {
    std::vector<std::string> out;
    // The colon belongs to the compared prefix, so a label that merely begins with the wanted one
    // does not match. The order of the calls is kept.
    for (const auto &c : calls)
        if (c.rfind(label + ":", 0) == 0)
            out.push_back(c.substr(label.size() + 1));
    return out;
}

// The caption lines of a trace: "[" caption "]" alone on a line.
std::vector<std::string> captions(const std::string &out) {
    std::vector<std::string> v;
    std::size_t at = 0;
    while (at < out.size()) {
        std::size_t end = out.find('\n', at);
        // A last line without a line end is still examined.
        if (end == std::string::npos)
            end = out.size();
        std::string line = out.substr(at, end - at);
        // The size test keeps out an empty pair of brackets.
        if (line.size() > 2 && line.front() == '[' && line.back() == ']')
            v.push_back(line.substr(1, line.size() - 2));
        at = end + 1;
    }
    return v;
}

class Driver : public opt_test {
  protected:
    void SetUp() override {
        opt_test::SetUp();
        calls.clear();
        // Two entries in the table list are enough for the join phases to run; a test of the
        // one-table rule has to take one out.
        table("pipe");
        table("valve");
    }

  public:
    // A probe root over a join of the two tables.
    probe_t *probe_root(const char *label = "root") {
        qtree_t *j = join(proj_scan(0, {"tag"}), proj_scan(1, {"tag"}));
        auto *p = new probe_t(j, ids++, label);
        qe.root = p;
        return p;
    }
    // The kind is handed through to the temporary-table phase; the status comes back through a
    // reference argument of the driver.
    status_t run(int kind = 1) {
        status_t st;
        opt_driver(&qe, st, &ca, kind);
        return st;
    }
};

} // namespace

TEST_F(Driver, TheTwelvePhasesRunInTheirOrder) {
    probe_t *p = probe_root();
    // Without this mark the remote-access phase would be left out and the list would be one short.
    qe.remote = 1;
    EXPECT_EQ(run(2), ST_OK);
    EXPECT_EQ(phases_of("root"), all_phases);
    EXPECT_EQ(p->last_kind, 2) << "the statement kind reaches the temporary-table phase";
    EXPECT_EQ(opt_env(), nullptr) << "the environment lives for one run";
}

TEST_F(Driver, OneTableSkipsTheJoinPhasesAndNoRemoteTableTheRemotePhase) {
    qe.root = new probe_t(proj_scan(0, {"tag"}), ids++, "root");
    tblinfo_t *valve = qe.table(1);
    // Leaves pipe as the only entry of the table list for this run; valve is appended again right
    // after it, before the results are compared.
    dls_unlink(&valve->link);
    EXPECT_EQ(run(), ST_OK);
    dls_append(qe.tables, &valve->link);
    EXPECT_EQ(phases_of("root"), without(all_phases, {"equi_joins", "opt_rep_remtbl", "opt_joins"}));
}

// A failure of the remote-access phase (a statement beyond its buffer) ends the optimization.
TEST_F(Driver, AFailedRemotePhaseFailsTheOptimization) {
    probe_t *p = probe_root();
    qe.remote = 1;
    p->remote_status = ST_OVERFLOW;
    EXPECT_EQ(run(), ST_OVERFLOW);
    EXPECT_EQ(phases_of("root"), (std::vector<std::string>{"brk_rsts", "mv_rsts", "equi_joins", "opt_rep_remtbl"}));
}

// The one-table rule counts the entries of the table list, temporary ones too.
TEST_F(Driver, ATemporaryEntryCountsAsATable) {
    qe.root = new probe_t(proj_scan(0, {"tag"}), ids++, "root");
    // Both entries stay in the list, so the join phases run although the tree scans one table
    // only.
    qe.table(1)->temp = 1;
    EXPECT_EQ(run(), ST_OK);
    EXPECT_EQ(phases_of("root"), without(all_phases, {"opt_rep_remtbl"}));
}

TEST_F(Driver, CaptionedTreesUnderTheFifthTraceLetter) {
    probe_t *p = probe_root();
    p->mv_changes = true;
    qe.remote = 1;
    capture_t tree;
    // Printed before the run and used as the expected text after every phase, which holds because
    // no phase alters this tree.
    p->print(0, &qe);
    const std::string printed = tree.text();
    {
        vz_switch sw("NNNNY");
        capture_t out;
        EXPECT_EQ(run(), ST_OK);
        std::string text = out.text();
        EXPECT_EQ(captions(text), all_captions);
        std::string expected;
        for (const auto &c : all_captions)
            expected += "[" + c + "]\n" + printed + "\n";
        EXPECT_EQ(text, expected) << "each caption, the tree and a line end";
    }
    p->mv_changes = false;
    qe.remote = 0;
    {
        // Small letters work like capitals. Phase 2 now reports no change and no table is remote,
        // so these two captions drop out while the others stay.
        vz_switch sw("nnnny");
        capture_t out;
        run();
        EXPECT_EQ(captions(out.text()), without(all_captions, {"After moving the restrictions down",
                                                               "After optimizing the remote accesses"}));
    }
    // The first four letters have no effect here, and a string with fewer than five letters counts
    // as off.
    for (const char *letters : {"YYYYN", "NNNN", ""}) {
        vz_switch sw(letters);
        capture_t out;
        run();
        EXPECT_EQ(out.text(), "") << letters;
    }
    {
        vz_switch sw("NNNNY");
        ssm_internal_depth = 1; // a catalog query inside a request
        capture_t out;
        run();
        ssm_internal_depth = 0;
        EXPECT_EQ(out.text(), "");
    }
}

TEST_F(Driver, AStatementWithoutTreeDoesNothing) {
    // The trace is switched on so that the empty output proves something: without a root not even
    // the original tree is printed.
    vz_switch sw("NNNNY");
    capture_t out;
    EXPECT_EQ(run(), ST_OK);
    EXPECT_EQ(out.text(), "");
    EXPECT_TRUE(calls.empty());
}

TEST_F(Driver, AFailingPhaseEndsTheRun) {
    probe_t *p = probe_root();
    p->phase6 = -20029;
    // Three numbers are taken in the first phase, before the failure in phase 6, so the record
    // must show 1003 and not the 1000 it began with.
    p->take_ids = 3;
    EXPECT_EQ(run(), -20029);
    EXPECT_EQ(phases_of("root"),
              std::vector<std::string>({"brk_rsts", "mv_rsts", "equi_joins", "mrg_rsts", "opt_idx_for_restricts"}));
    EXPECT_EQ(qe.nodecnt, 1003) << "the counter goes back to the record on the failing path too";
    EXPECT_EQ(opt_env(), nullptr);
}

TEST_F(Driver, ABuilderThatRunsOutOfMemoryFailsTheDriver) {
    probe_t *p = probe_root();
    p->fail_builder = true;
    trace_log log;
    EXPECT_EQ(run(), ST_NOMEM);
    EXPECT_TRUE(log.has("get_logop", "No mem !"));
    // The third phase is in the list because the probe notes a phase on entry, before its builder
    // fails.
    EXPECT_EQ(phases_of("root"), std::vector<std::string>(all_phases.begin(), all_phases.begin() + 3))
        << "no phase runs after the one whose builder failed";
}

TEST_F(Driver, NoEnvironmentNoRun) {
    probe_root();
    trace_log log;
    // Set only after the tree has been built, so the first allocation to fail is one made by the
    // driver. The limit is lifted again before the checks.
    opt_fail_allocs_after(0);
    EXPECT_EQ(run(), ST_NOMEM);
    opt_fail_allocs_after(-1);
    EXPECT_TRUE(log.has("opt_senv", "No mem !"));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(opt_env(), nullptr);
}

TEST_F(Driver, NewRootsReplaceTheOldOne) {
    probe_t *p = probe_root();
    qtree_t *below = p->lq();
    p->new_root = below;
    // Has no effect in this run, because the temporary-table phase is called on the new root and
    // not on this probe.
    p->onerow = 1;
    EXPECT_EQ(run(), ST_OK);
    EXPECT_EQ(qe.root, below) << "phase 2 delivered a new root";
    EXPECT_EQ(below->parent, nullptr);
    EXPECT_EQ(phases_of("root"), std::vector<std::string>({"brk_rsts", "mv_rsts"}))
        << "the later phases run on the new root";
    // The temporary-table phase's answer is kept in the record.
    qe.root = probe_root("second");
    static_cast<probe_t *>(qe.root)->onerow = 1;
    run();
    EXPECT_EQ(qe.onerow, 1);
}

TEST_F(Driver, TheEnvironmentCarriesTheNodeCounterAndNests) {
    probe_t *p = probe_root();
    p->take_ids = 4;
    // 70000 is 65536 + 4464, so a counter cut to 16 bits would come back as 4468. The expected
    // 70004 shows that the upper part is kept.
    qe.nodecnt = 70000; // the low 16 bits number the nodes
    opt_env_t *outer = nullptr;
    // Puts an environment in place before the driver runs and keeps the former one in outer for
    // opt_uenv.
    opt_senv(outer, &ca);
    opt_env_t *mine = opt_env();
    mine->nodecnt = 5;
    EXPECT_EQ(run(), ST_OK);
    EXPECT_EQ(qe.nodecnt, 70004);
    EXPECT_EQ(opt_env(), mine) << "a nested run restores the environment it found";
    // The nested run took four numbers from its own environment, so this one still hands out the 5
    // it was given.
    EXPECT_EQ(opt_take_nodeid(), 5);
    // The code is returned unchanged and also stored in the ca that was given to opt_senv.
    EXPECT_EQ(Opt_err(-20007), -20007);
    EXPECT_EQ(ca.sqlcode, -20007);
    opt_uenv(outer);
    EXPECT_EQ(opt_env(), outer);
}

// Every phase can be turned off on its own: with the phases that pass through, the tree that
// comes out is the one that comes out with every phase on.
TEST_F(Driver, TheTestSwitchTurnsSinglePhasesOff) {
    auto finished = [&] {
        capture_t out;
        qe.root->print(0, &qe);
        return out.text();
    };
    probe_t *p = probe_root();
    qe.remote = 1;
    // The run with every phase on comes first and gives the reference. The loop then optimizes the
    // same, already finished tree again, so the comparison also needs a repeated run to leave it
    // unchanged.
    run();
    const std::string all_on = finished();
    for (int phase = 1; phase <= 12; ++phase) {
        calls.clear();
        // Bit n stands for phase n, so bit 0 is not used. The former mask is returned and put back
        // below, before the checks.
        unsigned old = opt_skip_phases(1u << phase);
        vz_switch sw("NNNNY");
        capture_t out;
        EXPECT_EQ(run(), ST_OK);
        std::string captured = out.text();
        opt_skip_phases(old);
        std::vector<std::string> want = all_phases;
        want.erase(want.begin() + (phase - 1));
        EXPECT_EQ(phases_of("root"), want) << "phase " << phase;
        // Phase 2 changes nothing here, so a full run prints 12 of the 13 captions. Turning off
        // another phase removes its caption and leaves 11; turning off phase 2 removes nothing
        // more.
        EXPECT_EQ(captions(captured).size(), phase == 2 ? 12u : 11u) << "phase " << phase;
        EXPECT_EQ(finished(), all_on) << "phase " << phase;
    }
    p->onerow = 1;
    // Phase 10 is the one that would store the probe's answer of 1, so the 0 set next has to
    // survive the run.
    opt_skip_phases(1u << 10);
    qe.onerow = 0;
    run();
    EXPECT_EQ(qe.onerow, 0) << "a phase that is off stores nothing";
    opt_skip_phases(0);
}

// ---------------------------------------------------------------------------------------------
// The statements' optimize

TEST_F(Driver, ASelectKeepsItsPlanCostAlsoAfterAFailure) {
    qe.root = proj_scan(0, {"tag"});
    stats(qe.table(0)->tblid.value(), 200, 50);
    auto *sel = new sql_select_t("bob", qe);
    status_t st;
    sel->optimize(st, &ca);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(sel->cost.cost, 8070);
    EXPECT_EQ(sel->cost.card, 200);
    // An internal statement neither traces nor overwrites a plan cost.
    auto *inner = new sql_select_t("davavo", qe);
    ssm_internal_depth = 1;
    inner->optimize(st, &ca);
    ssm_internal_depth = 0;
    EXPECT_EQ(inner->cost.cost, 0);
    // A failing phase: the driver's status, and still the plan cost.
    probe_t *p = new probe_t(proj_scan(0, {"tag"}), ids++, "sel");
    p->phase6 = -20029;
    qe.root = p;
    auto *failing = new sql_select_t("bob", qe);
    failing->optimize(st, &ca);
    EXPECT_EQ(st, -20029);
    EXPECT_EQ(failing->cost.card, 200);
}

TEST_F(Driver, InsertMarksAQueryThatReadsItsTarget) {
    qe.root = proj_scan(1, {"tag"});
    status_t st;
    auto *ins = new sql_insert_t("bob", *qe.table(1), nullptr, nullptr, qe, 0);
    ins->optimize(st, &ca);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(ins->qe.modread, 1) << "the target is a table of the query";
    EXPECT_GT(ins->cost.cost, 0);
    tblinfo_t other;
    tblinfo_init(&other);
    std::strcpy(other.owner, "davavo");
    std::strcpy(other.tblname, "equipment");
    ddm_get_tblid(st, "davavo", &other, 0);
    // The id must have been found first; otherwise a modread of 0 would not show that a different
    // table was compared.
    ASSERT_EQ(st, ST_OK);
    auto *elsewhere = new sql_insert_t("bob", other, nullptr, nullptr, qe, 0);
    elsewhere->optimize(st, &ca);
    EXPECT_EQ(elsewhere->qe.modread, 0);
    tblinfo_free(&other);
}

// The same forced failure as for the select, with the opposite result: the insert leaves cost and
// card at 0, where the select still gets its plan cost.
TEST_F(Driver, InsertAndUpdateStopAtTheirFirstFailure) {
    probe_t *p = new probe_t(proj_scan(0, {"tag"}), ids++, "ins");
    p->phase6 = -20029;
    qe.root = p;
    status_t st;
    auto *ins = new sql_insert_t("bob", *qe.table(1), nullptr, nullptr, qe, 0);
    ins->optimize(st, &ca);
    EXPECT_EQ(st, -20029);
    EXPECT_EQ(ins->cost.cost, 0) << "no plan cost after a failed insert";
    EXPECT_EQ(ins->cost.card, 0);
}

TEST_F(Driver, DeleteAndUpdateOptimizeEveryQueryOfTheStatement) {
    qe.root = proj_scan(0, {"tag"});
    status_t st;
    auto *del = new sql_delete_t("bob", qe, std::uint8_t(0));
    del->optimize(st, &ca);
    EXPECT_EQ(st, ST_OK);
    EXPECT_EQ(del->qexp->get_qexpinfo()->modread, 1);
    EXPECT_EQ(del->cost.card, 200);

    auto *subqs = new (on_heap) ptr_list_t(0);
    for (const char *label : {"sub1", "sub2"}) {
        auto *q = static_cast<subq_item_t *>(hm_alloc(sizeof(subq_item_t)));
        // The item comes from hm_alloc as raw memory, so its query record has to be constructed in
        // place before its root can be set.
        new (&q->qe) qexpinfo_t(qe);
        q->qe.root = new probe_t(proj_scan(0, {"tag"}), ids++, label);
        subqs->append(&q->link, q);
    }
    qexpinfo_t stmt = qe;
    stmt.root = new probe_t(proj_scan(0, {"tag"}), ids++, "stmt");
    auto *upd = new sql_update_t("bob", stmt, nullptr, 0, subqs);
    upd->optimize(st, &ca);
    EXPECT_EQ(st, ST_OK);
    std::vector<std::string> order;
    // The first phase runs once for each query, so its entries alone give the order: the
    // statement's own query, then the subqueries as listed.
    for (const auto &c : calls)
        if (c.ends_with(":brk_rsts"))
            order.push_back(c.substr(0, c.find(':')));
    EXPECT_EQ(order, std::vector<std::string>({"stmt", "sub1", "sub2"}));
    EXPECT_EQ(upd->qexp->get_qexpinfo()->updt, 1);
    EXPECT_EQ(phases_of("sub2").size(), all_phases.size() - 1) << "kind 3, no remote phase";
}

TEST_F(Driver, TheCheckOptionQueryIsTracedAroundItsOptimization) {
    qexpinfo_t chkq = qe;
    chkq.root = new probe_t(proj_scan(0, {"tag"}), ids++, "chk");
    auto *chk = new sql_chkopt_t(chkq, 0, "davavo", "pipe", nullptr, 0, 0);
    // INSERT ... VALUES: only the check option's query is optimized.
    auto *ins = new sql_insert_t("bob", *qe.table(0), nullptr, new (on_heap) sql_pexprlist(0), qe, 0);
    ins->chkopt = chk;
    status_t st;
    // The letter that counts depends on the depth: the first for a user's statement, the third for
    // an internal one. So "YNN" prints nothing at depth 1, while "NNY" does.
    for (auto [letters, internal, traced] : {std::tuple{"Y", 0, true}, std::tuple{"N", 0, false},
                                             std::tuple{"NNY", 1, true}, std::tuple{"YNN", 1, false}}) {
        vz_switch sw(letters);
        ssm_internal_depth = internal;
        // The same probe is optimized in all four rounds, so without this the check on its first
        // phase could pass on an entry from an earlier round.
        calls.clear();
        capture_t out;
        ins->optimize(st, &ca);
        ssm_internal_depth = 0;
        std::string text = out.text();
        EXPECT_EQ(st, ST_OK);
        EXPECT_EQ(phases_of("chk").front(), "brk_rsts");
        const std::size_t after = text.find("After Optimization:\n");
        EXPECT_EQ(after != std::string::npos, traced) << letters << internal;
        if (traced) {
            // The tree has to be printed twice, once at the very start of the output and once
            // behind the "After Optimization:" line.
            EXPECT_EQ(text.find("CHKOPT TREE."), 0u);
            EXPECT_NE(text.find("CHKOPT TREE.", after), std::string::npos);
        }
    }
    EXPECT_EQ(ins->cost.cost, 0) << "the VALUES form has no plan cost";
    delete chk->tid;
}
