// Statement manager: execute, select and describe.
//
//   ssm_find               find-or-compile, shared with the cursor requests
//   ssm_execute            request 1
//   ssm_getioparams        the output parameters of an executed CALL
//   ssm_select             request 7
//   ssm_describe, ssm_describe_param   requests 3 and 4
//   ssm_execute_internal, ssm_prepexec_internal   the engine's own statements
#include "odbc/ssm/ssm_impl.h"

#include "engine/exec/xec_env.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/dbg.h"

#include <cstring>

namespace {

// Raises the internal counter for one of the engine's own statements.
class internal_run_t {
  public:
    // Internal runs can nest, so this is a count and not a flag: ssm_internal() stays true until
    // the outermost run ends. Copying is barred because a copy's destructor would lower the count
    // a second time.
    internal_run_t() { ++ssm_internal_depth; }
    ~internal_run_t() { --ssm_internal_depth; }
    internal_run_t(const internal_run_t &) = delete;
    internal_run_t &operator=(const internal_run_t &) = delete;
};

// The state checks of a record found in an internal run.
status_t internal_state_check(const ssm_find_t &f, const stmtinfo *rec) {
    // Internal runs keep the cursor state in the record itself. Outside them it lives in the
    // transaction's SSM_CURSEG segment, which the requests check before they call ssm_find.
    const std::int32_t state = rec->cur.state;
    switch (f.req) {
    case SSM_RQ_EXECUTE: // a prepared dynamic statement; a static one compiles on its own
        return f.D && state != SSM_PREPARED ? Ssm_err(f.ca, ST_NOT_PREPARED) : status_t(ST_OK);
    case SSM_RQ_DESCRIBE:
    // A describe only needs the prepare to have finished, so a statement whose cursor is open
    // passes as well.
    case SSM_RQ_DESCRIBE_PARAM: return f.D && state == SSM_PREPARING ? Ssm_err(f.ca, ST_NOT_PREPARED) : status_t(ST_OK);
    case SSM_RQ_OPEN:
        // A dynamic statement opens from SSM_PREPARED alone, so one that is already open gets
        // ST_NOT_PREPARED here. ST_CURSOR_OPEN is the answer for a static one, which may open from
        // any other state.
        if (f.D && state != SSM_PREPARED)
            return Ssm_err(f.ca, ST_NOT_PREPARED);
        return !f.D && state == SSM_OPEN ? Ssm_err(f.ca, ST_CURSOR_OPEN) : status_t(ST_OK);
    case SSM_RQ_SELECT: break;
    }
    return ST_OK;
}

// These requests need locks, a catalog version check and a reset before a cached tree is used
// again; the two describes need none of them.
bool runs_statement(ssm_req_t req) { return req == SSM_RQ_EXECUTE || req == SSM_RQ_SELECT || req == SSM_RQ_OPEN; }

// The text a compilation takes: the kept text of a dynamic request outside internal runs.
status_t compile_text(const ssm_find_t &f, const char **text) {
    *text = f.text;
    if (!f.D || ssm_internal() || !f.stmtseg)
        return ST_OK;
    // ssm_prepare sets kept when the text fits in the segment beside its header. The compilation
    // then takes the text that was prepared, whatever text the present request carries.
    if (f.stmtseg->kept) {
        *text = ssm_stmtseg_text(f.stmtseg);
        return ST_OK;
    }
    char buffer[SSM_KEPT_TEXT + 2];
    status_t st = ssm_unsave_stmt(f.stmtseg->locator, buffer);
    f.ca->sqlcode = st;
    return st;
}

void print_ids(const stmtinfo *rec) {
    const qre_uid_t now = ssm_curr_transid();
    uid_print(&rec->transid, "Transaction ID in the tree =");
    uid_print(&now, "Current transaction ID     =");
}

// The state of a cursor segment, -1 when there is none.
std::int32_t curseg_state(const qre_uid_t *U) {
    // Segments belong to the current transaction, so -1 is also the answer once the transaction of
    // the prepare has ended.
    ssm_seg_t seg(U, SSM_CURSEG);
    return seg.bind() ? static_cast<ssm_curseg_t *>(seg.data())->state : -1;
}

} // namespace

// Works in three stages: look for a cached record, drop it if the transaction or the catalog has
// moved on, then either compile anew or reset what was found. A dropped record sets rec to null,
// and that alone sends the request to the compilation.
status_t ssm_find(const ssm_find_t &f, stmtinfo **out, bool *cached) {
    *out = nullptr;
    *cached = false;
    const bool internal = ssm_internal();
    stmtinfo *rec = nullptr;
    status_t st;
    // The cursor table is searched by the request's own U, before the cache is searched by f.key.
    // An entry whose statement has been freed counts as a miss.
    if ((f.req == SSM_RQ_DESCRIBE || f.req == SSM_RQ_DESCRIBE_PARAM) && ssm_curtbl())
        if (ssm_curtbl()->find(*f.U, &rec) != ST_OK || !rec->stmt)
            rec = nullptr;
    // With create 0 this is a pure lookup: a miss returns -1 and leaves the SQLCA alone, so it can
    // be treated as "not cached" and not as an error.
    if (!rec && ssm_get_tree(f.user, f.key, f.D, f.text, 0, &rec, f.ca) != ST_OK)
        rec = nullptr;
    if (rec) {
        if (internal && (st = internal_state_check(f, rec)) != ST_OK)
            return st;
        const bool other_trans = !uid_same(rec->transid, ssm_curr_transid());
        // A dynamic tree serves only the transaction noted in its transid. One from another
        // transaction is freed here and compiled again below. Static records survive and take
        // their locks again instead.
        if (f.D && f.req != SSM_RQ_SELECT && other_trans) {
            ssm_free_tree(rec);
            rec = nullptr;
        } else if (f.D && !rec->ran && (f.req == SSM_RQ_EXECUTE || f.req == SSM_RQ_OPEN)) {
            hm_cur_guard_t heap_guard;
            hm_set_hdl(rec->param_heap);
            if (rec->nparams != 0) {
                // The old parameters are cleared with the param heap current. A failure goes to
                // err_hook only and does not stop the request.
                rec->stmt->clr_params(st, f.D, f.ca);
                if (st != ST_OK)
                    err_hook(st, "clr_params");
            }
            hmh_hdl_free(rec->param_heap);
        }
    }
    if (rec && runs_statement(f.req)) {
        // Dynamic records of another transaction are already gone for execute and open, so what
        // arrives here is a static statement or a select being reused. It has to take its locks in
        // the current transaction before it runs.
        if (!uid_same(rec->transid, ssm_curr_transid())) {
            if (f.req == SSM_RQ_OPEN && ssm_tracing())
                print_ids(rec);
            hm_cur_guard_t heap_guard;
            hm_set_hdl(rec->param_heap);
            rec->stmt->xec_getlocks(st, f.ca);
            if (st != ST_OK)
                return ssm_lock_failure(st, f.ca);
        }
        // On a version mismatch the tree has been freed by this call, so rec is dropped and the
        // statement is compiled against the current catalog.
        if (ssm_check_dict_version(rec))
            rec = nullptr;
        else if (dbg_treesize)
            ssm_trace("SSM: Using cached tree : size = %ld", 0);
    }
    if (!rec) {
        // Only execute and select may compile a CALL on the spot. A describe or an open that finds
        // no tree for one reports it as not prepared.
        if (f.req != SSM_RQ_EXECUTE && f.req != SSM_RQ_SELECT && ssm_first_word_is(f.text, "call"))
            return Ssm_err(f.ca, ST_NOT_PREPARED);
        const char *text = nullptr;
        if ((st = compile_text(f, &text)) != ST_OK)
            return st;
        const std::uint8_t dynamic = f.req == SSM_RQ_SELECT ? 0 : f.D;
        // A freshly compiled record goes out with *cached still false and skips the reset below,
        // which is meant for trees that may have run before.
        if ((st = ssm_get_tree(f.user, f.key, dynamic, text, 1, &rec, f.ca)) != ST_OK)
            return st;
        *out = rec;
        return ST_OK;
    }
    // Describes skip the reset because their record may belong to an open cursor, whose position
    // must not be disturbed.
    if (runs_statement(f.req)) {
        hm_cur_guard_t heap_guard;
        hm_set_hdl(rec->param_heap);
        rec->stmt->xec_reset(st, f.ca);
        if (st != ST_OK)
            return st;
    }
    *cached = true;
    *out = rec;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Request 1

status_t ssm_execute(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_execute (%.100s)", text);
    ssm_iso_guard_t iso;
    // The stamp has to come before the level is raised, since ssm_stamp_isolation does nothing
    // above level 1. A request at level 1, for example, is stamped at 1, runs at 2, and the guard
    // puts 1 back on every return.
    const int level = ssm_stamp_isolation(nullptr);
    if (level == 0 || level == 1)
        iso.set(2, level);

    qre_uid_t key = *U;
    ssm_seg_t stmtseg(U, SSM_STMTSEG);
    ssm_stmtseg_t *seg = nullptr;
    if (!ssm_internal() && D) {
        // Outside internal runs a dynamic statement is cached under the key that ssm_prepare
        // generated, not under U. The statement segment is the link between the two, so without it
        // the tree cannot be found.
        if (curseg_state(U) != SSM_PREPARED || !stmtseg.bind())
            return Ssm_err(ca, ST_NOT_PREPARED);
        seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
        key = seg->key;
    }
    stmtinfo *rec = nullptr;
    bool cached = false;
    status_t st = ssm_find({SSM_RQ_EXECUTE, user, U, D, text, &key, seg, ca}, &rec, &cached);
    if (st != ST_OK)
        return st;
    // Running the statement can compile others. While busy is above zero, stmtcache_keep stops the
    // cache from evicting this record to make room for them.
    ssm_busy_t busy(rec);
    sql_cmd_t *s = rec->stmt;
    if (s->is_query())
        return Ssm_err(ca, ST_EXEC_SELECT);
    s->xec_validate_stmtexec(st);
    if (st != ST_OK) {
        ca->sqlcode = st;
        return st;
    }
    // The cache finds a record by key alone, without regard to the user, so authorization is
    // checked on each run and not just at the prepare.
    if (!s->xec_isauth(user, ca))
        return ca->sqlcode;
    hm_cur_guard_t heap_guard;
    hm_set_hdl(rec->param_heap);
    s->set_params(st, D, in, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: set_params returned %ld", st);
        return st;
    }
    s->xec_init_rsshdls(st);
    if (st != ST_OK) {
        ssm_trace("SSM: init_rsshdls returned %ld", st);
        return st;
    }
    // The outcome of the run is kept apart in x, because the cleanup below must go on after a
    // failed run and reuses st.
    status_t x;
    s->execute(x, user, ca);
    // Renewing the catalog version after successful DDL makes the stamps of the cached trees
    // stale, so ssm_check_dict_version frees them when they are next run.
    if (x == ST_OK && s->is_ddl())
        proc_uid2_renew();
    s->xec_reset(st, ca);
    if (st != ST_OK) {
        status_t ignored;
        s->xec_clear_rsshdls(ignored);
        return st;
    }
    // The cleanup writes to an SQLCA of its own, so that it cannot overwrite the result of the run
    // in ca.
    SQLCA own;
    sqlca_init(&own);
    s->droporflush_ttbls(st, &own);
    if (st != ST_OK) {
        ssm_trace("SSM: xec_droporflush_ttbls returned %ld", st);
        return st;
    }
    // A procedure call with result columns keeps its rsshdls beyond this request; for other
    // statements they are cleared now.
    if (!ssm_proc_has_results(s)) {
        s->xec_clear_rsshdls(st);
        if (st != ST_OK) {
            ssm_trace("SSM: xec_clear_rsshdls returned %ld", st);
            return st;
        }
    }
    // Later requests compare this id with the current transaction to decide whether the tree can
    // still be used.
    rec->transid = ssm_curr_transid();
    // Only DML trees stay cached after a run. The free also destroys the heap that s points into,
    // so s must not be used past this point.
    if (!s->is_dml()) {
        busy.hold(nullptr);
        ssm_free_tree(rec);
    }
    if (x == ST_COST_LIMIT)
        Ssm_err(ca, x);
    return ssm_lock_failure(x, ca);
}

status_t ssm_getioparams(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, std::uint8_t *outflags,
                         std::int16_t *count, SQLCA *ca) {
    // For other statements the answer is zero parameters, and ca is left exactly as the caller had
    // it.
    if (!ssm_first_word_is(text, "call")) {
        *count = 0;
        return ST_OK;
    }
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_getioparams (%.100s)", text);
    const bool internal = ssm_internal();
    qre_uid_t key = *U;
    bool have_key = true;
    if (D && !internal) {
        ssm_seg_t stmtseg(U, SSM_STMTSEG);
        // A missing segment is not reported here: have_key stays false, the lookup is skipped, and
        // the request ends in ST_NOT_PREPARED below.
        if ((have_key = stmtseg.bind()))
            key = static_cast<ssm_stmtseg_t *>(stmtseg.data())->key;
    }
    stmtinfo *rec = nullptr;
    // Never compiles, because output values exist only in a statement that has already run.
    if (have_key && ssm_get_tree(user, &key, D, text, 0, &rec, ca) != ST_OK)
        rec = nullptr;
    if (rec && D) {
        if (internal && rec->cur.state != SSM_PREPARED)
            return Ssm_err(ca, ST_NOT_PREPARED);
        // ssm_execute stamps the record with its transaction, so the output parameters of a
        // dynamic call can be read only before that transaction ends.
        if (!uid_same(rec->transid, ssm_curr_transid())) {
            err_trace(MOD_SSM, "ssm_getioparams", "ssm_getioparams");
            ssm_free_tree(rec);
            rec = nullptr;
        }
    }
    if (!rec)
        return Ssm_err(ca, ST_NOT_PREPARED);
    int n = 0;
    status_t st;
    rec->stmt->xec_getioparams(st, outflags, n);
    *count = static_cast<std::int16_t>(n);
    return st;
}

// ---------------------------------------------------------------------------------------------
// Request 7

status_t ssm_select(const char *user, const qre_uid_t *U, const char *text, SQLDA *in, SQLDA *out, SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_select (%.100s)", text);
    ssm_stamp_isolation(nullptr);
    stmtinfo *rec = nullptr;
    bool cached = false;
    // A select is looked up as static under U itself and needs no segment.
    status_t st = ssm_find({SSM_RQ_SELECT, user, U, 0, text, U, nullptr, ca}, &rec, &cached);
    if (st != ST_OK)
        return st;
    ssm_busy_t busy(rec);
    sql_cmd_t *s = rec->stmt;
    if (!s->is_query())
        return Ssm_err(ca, ST_NOT_SELECT);
    if (!s->xec_isauth(user, ca))
        return ca->sqlcode;
    hm_cur_guard_t heap_guard;
    hm_set_hdl(rec->param_heap);
    s->set_params(st, rec->dynamic, in, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: set_params failed (err = %ld)", st);
        return st;
    }
    s->alloc(st, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: xec_alloc failed (err = %ld)", st);
        return st;
    }
    rec->transid = ssm_curr_transid();
    SQLCA own;
    // Undoes alloc. It reports into its own SQLCA so that the code already in ca survives the
    // cleanup.
    auto free_own = [&] {
        sqlca_init(&own);
        status_t fs;
        s->free(fs, &own);
        return fs;
    };
    // This check comes after alloc, so the statement has to be freed before returning.
    if (!out || out->rows < 1) {
        free_own();
        return Ssm_err(ca, ST_ARRAY_SIZE);
    }
    s->xec_init_rsshdls(st);
    if (st != ST_OK) {
        ssm_trace("SSM: init_rsshdls returned %ld", st);
        return st;
    }
    // For failures after alloc and the handle setup: a lock failure is marked in ca first, then
    // both are undone. The original status is returned, not that of the cleanup.
    auto fail = [&](status_t failure) {
        ssm_lock_failure(failure, ca);
        free_own();
        status_t ignored;
        s->xec_clear_rsshdls(ignored);
        return failure;
    };
    s->execute(st, user, ca);
    if (st != ST_OK) {
        if (st == ST_COST_LIMIT)
            Ssm_err(ca, st);
        return fail(st);
    }
    bool row = false;
    status_t last = st;
    // No row is signalled by ST_NODATA in ca->sqlcode, not by the returned status, so both have to
    // be looked at.
    if (ca->sqlcode == 0) {
        s->getvals(st, out, 0, ca);
        if (st != ST_OK)
            return fail(st);
        row = true;
        if (ca->sqlcode == 0) {
            // A second execute looks for a second row. With one matching row it leaves ST_NODATA,
            // which is turned back into 0; with two or more it leaves 0, which becomes
            // ST_MANY_ROWS. In both cases the first row is already in out.
            s->execute(last, user, ca);
            if (last == ST_OK && ca->sqlcode == 0)
                ca->sqlcode = ST_MANY_ROWS;
            else if (last == ST_OK && ca->sqlcode == ST_NODATA)
                ca->sqlcode = 0;
        }
    }
    const status_t fs = free_own();
    status_t cs;
    s->xec_clear_rsshdls(cs);
    if (!s->is_dml()) {
        busy.hold(nullptr);
        ssm_free_tree(rec);
    }
    // The cleanup has run by now, so the statuses can be ranked: a failed run comes first, then
    // the handles, then the free. ST_NODATA is not a failure.
    if (last != ST_OK && last != ST_NODATA)
        return last;
    if (cs != ST_OK) {
        ssm_trace("SSM: clear_rsshdls returned %ld", cs);
        return cs;
    }
    if (fs != ST_OK)
        return Ssm_err(ca, fs);
    if (row)
        ca->sqlerrd[SQLCA_ROWS_CALL] = ca->sqlerrd[SQLCA_ROWS_DONE] = 1;
    return last;
}

// ---------------------------------------------------------------------------------------------
// Requests 3 and 4

namespace {

// The segment checks and the key of the describe requests. A prepared statement (D = 0) needs
// no segment: the request carries its text, so it describes after a commit that ended the
// transaction of its prepare (and took its segments) as well as before.
status_t describe_key(const qre_uid_t *U, std::uint8_t D, SQLCA *ca, qre_uid_t *key, ssm_stmtseg_t **seg,
                      ssm_seg_t &stmtseg) {
    *key = *U;
    *seg = nullptr;
    if (ssm_internal() || !D)
        return ST_OK;
    const std::int32_t state = curseg_state(U);
    if (state < 0)
        return Ssm_err(ca, ST_CURSOR_CLOSED);
    // The caller owns stmtseg, so the handle behind *seg lives on while ssm_find reads the kept
    // text through it.
    if (state == SSM_PREPARING || !stmtseg.bind())
        return Ssm_err(ca, ST_NOT_PREPARED);
    *seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
    *key = (*seg)->key;
    return ST_OK;
}

// Finds the statement of a describe request and runs one describe operation on it while it is
// busy, so that the cache cannot evict it meanwhile.
template <class Op>
status_t describe_run(ssm_req_t request, const char *user, const qre_uid_t *U, std::uint8_t D, const char *text,
                      SQLCA *ca, Op op) {
    qre_uid_t key;
    ssm_stmtseg_t *seg;
    ssm_seg_t stmtseg(U, SSM_STMTSEG);
    status_t st = describe_key(U, D, ca, &key, &seg, stmtseg);
    if (st != ST_OK)
        return st;
    stmtinfo *rec = nullptr;
    bool cached = false;
    if ((st = ssm_find({request, user, U, D, text, &key, seg, ca}, &rec, &cached)) != ST_OK)
        return st;
    ssm_busy_t busy(rec);
    return op(rec->stmt);
}

} // namespace

status_t ssm_describe(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *out, SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_describe (%.100s)", text);
    return describe_run(SSM_RQ_DESCRIBE, user, U, D, text, ca, [&](sql_cmd_t *s) {
        // Procedure calls are let through along with queries, since they can have result columns
        // to describe.
        if (!s->is_query() && !s->is_proc())
            return Ssm_err(ca, ST_NOT_SELECT);
        status_t st = ST_OK;
        s->describe(st, out, ca);
        return st;
    });
}

status_t ssm_describe_param(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *out,
                            SQLCA *ca) {
    sqlca_init(ca);
    ssm_trace_text("SSM: ssm_describe_param (%.100s)", text);
    return describe_run(SSM_RQ_DESCRIBE_PARAM, user, U, D, text, ca, [&](sql_cmd_t *s) {
        if (s->is_proc())
            return Ssm_err(ca, ST_NOTIMPL);
        status_t st = ST_OK;
        s->xec_describe_param(st, out);
        return st;
    });
}

// ---------------------------------------------------------------------------------------------
// The engine's own statements

status_t ssm_execute_internal(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in,
                              SQLCA *ca) {
    // The counter covers the whole request, so ssm_execute consults no segments and looks the tree
    // up under U itself.
    internal_run_t run;
    return ssm_execute(user, U, D, text, in, ca);
}

status_t ssm_prepexec_internal(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in,
                               SQLCA *ca) {
    status_t st;
    {
        // The inner block ends the internal run before Xec_err is called, so the error is raised
        // at the caller's depth. Between the two calls the statement is found again through the
        // cache, where ssm_prepare left it under U as SSM_PREPARED.
        internal_run_t run;
        st = ssm_prepare(user, U, D, text, ca);
        if (st == ST_OK)
            st = ssm_execute(user, U, D, text, in, ca);
    }
    return st == ST_OK ? st : Xec_err(st);
}
