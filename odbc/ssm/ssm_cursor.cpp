// Statement manager: cursors.
//
//   ssm_open, ssm_fetch, ssm_close     requests 2, 5, 6
//   ssm_fetchtid, ssm_fetchtid_1       the row id of a cursor's current row
//   ssm_retrv_iparams, ssm_free_iparams   input parameters from a cursor segment's image
//   ssm_getdata                        request 8
#include "odbc/ssm/ssm_impl.h"

#include "engine/dict/ddm.h"
#include "engine/exec/xec_env.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/long.h"
#include "engine/runtime/dbg.h"

#include <cstring>

namespace {

status_t save_iparams(SQLDA *, ssm_curseg_t *) { return ST_OK; }

// What a cursor's state answers a fetch or a close: a dynamic statement still being prepared is
// not prepared, any cursor but an open one closed.
status_t state_answer(std::int32_t state, std::uint8_t D, SQLCA *ca) {
    // The test depends on D. SSM_PREPARING with D set answers ST_NOT_PREPARED; the same state with
    // D zero falls through and answers ST_CURSOR_CLOSED, because it is not SSM_OPEN.
    if (D && state == SSM_PREPARING)
        return Ssm_err(ca, ST_NOT_PREPARED);
    return state == SSM_OPEN ? status_t(ST_OK) : Ssm_err(ca, ST_CURSOR_CLOSED);
}

// The segment checks that fetch and close share; the cursor segment stays bound in seg.
status_t cursor_checks(const qre_uid_t *U, std::uint8_t D, SQLCA *ca, ssm_seg_t &seg) {
    // An internal run returns here with seg still unbound, so a caller must not read a cursor
    // segment from it. The state is then tested on the record, in find_cursor.
    if (ssm_internal())
        return ST_OK;
    if (!seg.bind())
        return Ssm_err(ca, ST_CURSOR_CLOSED);
    const std::int32_t state = static_cast<ssm_curseg_t *>(seg.data())->state;
    // SSM_PREPARING skips this look-up because state_answer refuses it anyway. In any other state
    // a missing statement segment wins over the cursor's state: D set, SSM_PREPARED and no
    // statement segment gives ST_NOT_PREPARED, not ST_CURSOR_CLOSED.
    if (D && state != SSM_PREPARING) {
        ssm_seg_t stmtseg(U, SSM_STMTSEG);
        if (!stmtseg.bind())
            return Ssm_err(ca, ST_NOT_PREPARED);
    }
    return state_answer(state, D, ca);
}

// The cursor-table entry of U and the internal-run state checks.
status_t find_cursor(const qre_uid_t *U, std::uint8_t D, SQLCA *ca, stmtinfo **rec) {
    *rec = nullptr;
    const ssm_curtbl_t *table = ssm_curtbl();
    // No table, a failed look-up and a null record all give the same answer, so after ST_OK the
    // callers may use *rec without testing it.
    if (!table || table->find(*U, rec) != ST_OK || !*rec)
        return Ssm_err(ca, ST_CURSOR_CLOSED);
    // Outside an internal run the state lives in the segment and cursor_checks has already judged
    // it; in an internal run the record's copy is the one to ask.
    return ssm_internal() ? state_answer((*rec)->cur.state, D, ca) : status_t(ST_OK);
}

// What the last fetch outside an internal run found for its request: the cursor segment and the
// cursor-table record. While no segment has been freed and no cursor table has changed since,
// a fetch of the same request would bind the same segments and find the same record, so it
// takes them as they are; a freed segment or a changed table leaves them behind.
struct kept_cursor_t {
    qre_uid_t U{};
    std::uint8_t D = 0;
    // Compared as a pointer only: a fetch under another current tm does not match.
    const tm_t *tm = nullptr;
    // The values of tds_frees and of the table's change count when the entry was kept. They are
    // compared for equality, so a free or change that concerns some other cursor also ends the
    // match.
    std::uint64_t frees = 0;
    std::uint64_t changes = 0;
    // These are plain pointers with no guard behind them. They may be followed only after holds()
    // has said yes.
    ssm_curseg_t *cs = nullptr;
    stmtinfo *rec = nullptr;

    bool holds(const qre_uid_t &u, std::uint8_t d) const {
        // rec is null until a fetch has passed every check, so the initial entry matches nothing.
        // For example, an entry kept at frees 7 no longer holds once tds_frees is 8; that fetch
        // takes the full path and keeps a new entry with 8.
        return rec && frees == tds_frees && changes == ssm_curtbl_t::changes() && tm == tm_current() && D == d &&
               uid_same(U, u);
    }
};

// There is room for one request only, so fetches that alternate between two cursors replace each
// other's entry and take the full path each time.
kept_cursor_t kept_cursor;

// A fetch's segment checks, its area check and its cursor-table entry, in that order: the
// cursor segment in *cs (null in an internal run) and the record in *rec.
status_t fetch_cursor(const qre_uid_t *U, std::uint8_t D, const SQLDA *out, SQLCA *ca, ssm_curseg_t **cs,
                      stmtinfo **rec) {
    if (!ssm_internal() && kept_cursor.holds(*U, D)) {
        // Both segments and the entry are there, as they were: only the state may have moved.
        *cs = kept_cursor.cs;
        *rec = kept_cursor.rec;
        // The answers come in the same order as on the full path outside an internal run: state
        // first, then the area. A closed cursor with a bad area gives ST_CURSOR_CLOSED either way.
        if (status_t st = state_answer((*cs)->state, D, ca); st != ST_OK)
            return st;
        if (!out || out->rows < 1)
            return Ssm_err(ca, ST_ARRAY_SIZE);
        return ST_OK;
    }
    // ssm_fetch goes on using the pointer in *cs after this guard has left scope, and kept_cursor
    // holds it longer still. The end of the guard must therefore leave the segment in place.
    ssm_seg_t curseg(U, SSM_CURSEG);
    status_t st = cursor_checks(U, D, ca, curseg);
    if (st != ST_OK)
        return st;
    if (!out || out->rows < 1)
        return Ssm_err(ca, ST_ARRAY_SIZE);
    // In an internal run this is where the state is tested, so there a bad area is reported before
    // a closed cursor.
    if ((st = find_cursor(U, D, ca, rec)) != ST_OK)
        return st;
    *cs = static_cast<ssm_curseg_t *>(curseg.data());
    if (!ssm_internal())
        kept_cursor = {*U, D, tm_current(), tds_frees, ssm_curtbl_t::changes(), *cs, *rec};
    return ST_OK;
}

// The isolation level, snapshot and catalog version recorded at the open, set again for a
// fetch.
void restore_open_state(std::int32_t isolation, std::int32_t snapshot, const qre_uid_t &stamp, ssm_iso_guard_t &iso) {
    // Levels other than 0 and 1 leave everything as it is, the catalog stamp included.
    if (isolation != 0 && isolation != 1)
        return;
    // The level of the open is mostly the one in force: then there is nothing to set or restore.
    if (const int current = ssm_isolation(); current != isolation)
        iso.set(isolation, current);
    // tm_stmt_stamp takes its word by address: ssm_open passes 0 and keeps what comes back, while
    // here the kept word is passed in. A failure is only traced and the fetch goes on.
    int word = snapshot;
    if (tm_t *tm = tm_current())
        if (tm->tm_stmt_stamp(&word) != ST_OK)
            err_trace(MOD_SSM, "ssm_fetch", "status_not ok from set_snapshot!");
    ddm_set_stmtuid(stamp);
}

// Undoes an open whose cursor could not be registered: the statement is prepared again.
void undo_open(stmtinfo *rec, ssm_curseg_t *seg) {
    // The clean-up reports into its own SQLCA and its status is ignored, so the error that caused
    // the undo stays in the caller's ca.
    SQLCA own;
    sqlca_init(&own);
    status_t st;
    rec->stmt->free(st, &own);
    rec->stmt->xec_clear_rsshdls(st);
    // The state is held twice, in the record and in the segment, and both must go back together. A
    // null seg means there is no segment to correct, or that the caller is about to release it.
    rec->cur.state = SSM_PREPARED;
    if (seg)
        seg->state = SSM_PREPARED;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Request 2

status_t ssm_open(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLCA *ca,
                  const char *cursor) {
    sqlca_init(ca);
    if (ssm_tracing())
        uid_print(U, "Stmtuid in ssm_open=");
    ssm_trace_text("SSM: ssm_open (%.100s)", text);
    const bool internal = ssm_internal();
    ssm_seg_t curseg(U, SSM_CURSEG);
    // Not finding a segment is no error at this point: a static cursor has none until one is made
    // further down.
    if (!internal && curseg.bind() && static_cast<ssm_curseg_t *>(curseg.data())->state == SSM_OPEN)
        return Ssm_err(ca, ST_CURSOR_OPEN);
    const int level = ssm_isolation();
    // Stays 0 for a dynamic statement and for levels other than 0 and 1. The value is stored with
    // the cursor, and restore_open_state hands it back at each fetch.
    int snapshot = 0;
    if ((level == 0 || level == 1) && !D) {
        if (tm_t *tm = tm_current())
            tm->tm_stmt_stamp(&snapshot);
        ddm_set_stmtuid(*proc_uid2());
    }

    qre_uid_t key = *U;
    ssm_stmtseg_t *seg = nullptr;
    ssm_seg_t stmtseg(U, SSM_STMTSEG);
    if (!internal && D) {
        // No cursor segment counts as SSM_PREPARING, so opening a dynamic statement that has none
        // answers ST_NOT_PREPARED.
        const std::int32_t state = curseg.bind() ? static_cast<ssm_curseg_t *>(curseg.data())->state : SSM_PREPARING;
        if (state == SSM_PREPARING || !stmtseg.bind())
            return Ssm_err(ca, ST_NOT_PREPARED);
        seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
        // A dynamic statement is looked up under the key in its statement segment; a static one,
        // or one in an internal run, under U itself.
        key = seg->key;
    }
    stmtinfo *rec = nullptr;
    bool cached = false;
    status_t st = ssm_find({SSM_RQ_OPEN, user, U, D, text, &key, seg, ca}, &rec, &cached);
    if (st != ST_OK)
        return st;
    ssm_busy_t busy(rec);
    sql_cmd_t *s = rec->stmt;
    if (!s->is_query() && !s->is_proc())
        return Ssm_err(ca, ST_NOT_SELECT);
    // The check itself says only yes or no; the status returned is the one it left in ca.
    if (!s->xec_isauth(user, ca))
        return ca->sqlcode;
    hm_cur_guard_t heap_guard;
    hm_set_hdl(rec->param_heap);
    if (s->is_query()) {
        s->set_params(st, D, in, ca);
        if (st != ST_OK) {
            ssm_trace("SSM: set_params failed (err = %ld)", st);
            return st;
        }
    }
    s->xec_init_rsshdls(st);
    if (st != ST_OK) {
        ssm_trace("SSM: init_rsshdls returned %ld", st);
        return st;
    }
    s->alloc(st, ca);
    if (st != ST_OK) {
        ssm_trace("SSM: xec_alloc failed (err = %ld)", st);
        return st;
    }
    // From here on the statement holds what alloc set up, so each failure exit below goes through
    // undo_open, unlike the plain returns above. The transaction id lets ssm_fetchtid see later
    // whether the record still belongs to the running transaction.
    rec->transid = ssm_curr_transid();
    ssm_curseg_t *cs = nullptr;
    if (!internal) {
        if (!curseg.bind_or_make(SSM_CURSEG_SIZE, "ssm_open", st)) {
            undo_open(rec, nullptr);
            return Ssm_err(ca, st);
        }
        cs = static_cast<ssm_curseg_t *>(curseg.data());
        if (rec->nparams != 0 && (st = save_iparams(in, cs)) != ST_OK) {
            ssm_trace("SSM: save_iparams failed (err = %ld)", st);
            undo_open(rec, nullptr);
            curseg.release();
            return st;
        }
        cs->rows = 0;
        cs->state = SSM_OPEN;
        // Each open gets a fresh id, copied to the record below. ssm_fetchtid compares the two to
        // tell whether the record was positioned by this very open.
        gen_uid(&cs->cursor);
        cs->isolation = level;
        cs->snapshot = snapshot;
        cs->stamp = *proc_uid2();
        rec->cur.state = SSM_OPEN;
        rec->cur.id = cs->cursor;
        rec->cur.isolation = level;
        rec->cur.snapshot = snapshot;
        rec->cur.stamp = cs->stamp;
    } else {
        // Without a segment the record is the only place for the cursor's state and row count. The
        // snapshot comes from tm_cursor_stamp here, whatever the level.
        rec->cur.state = SSM_OPEN;
        rec->cur.rows = 0;
        rec->cur.isolation = level;
        int word = 0;
        if (tm_t *tm = tm_current())
            tm->tm_cursor_stamp(&word);
        rec->cur.snapshot = word;
        rec->cur.stamp = *proc_uid2();
    }
    // Registration comes last, when state and ids are complete, and a failure takes the open back.
    // A cursor without a name is registered under the empty string.
    st = ssm_curtbl() ? ssm_curtbl()->add(cursor ? cursor : "", rec, *U, D) : status_t(ST_CURTBL_FULL);
    if (st != ST_OK) {
        undo_open(rec, cs);
        ca->sqlcode = st;
        return st;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Request 5

status_t ssm_fetch(const char *user, const qre_uid_t *U, std::uint8_t D, const char *, SQLDA *out, SQLCA *ca) {
    sqlca_init(ca);
    ssm_curseg_t *cs = nullptr;
    stmtinfo *rec = nullptr;
    status_t st = fetch_cursor(U, D, out, ca, &cs, &rec);
    if (st != ST_OK)
        return st;
    ssm_busy_t busy(rec);
    sql_cmd_t *s = rec->stmt;
    // A record can outlast its statement; ssm_close allows for the same case.
    if (!s)
        return Ssm_err(ca, ST_CURSOR_CLOSED);
    const bool query = s->is_query();
    if (!query && !s->is_proc())
        return Ssm_err(ca, ST_NOT_SELECT);
    // Declared at function level so that the level set by restore_open_state lasts through the row
    // loop and not just through that call.
    ssm_iso_guard_t iso;
    if (cs)
        restore_open_state(cs->isolation, cs->snapshot, cs->stamp, iso);
    else
        restore_open_state(rec->cur.isolation, rec->cur.snapshot, rec->cur.stamp, iso);

    int r = 0;
    hm_cur_guard_t heap_guard;
    // A procedure delivers its values in one getvals call, and the row count is taken from what
    // that call left in sqlerrd.
    if (!query) {
        hm_set_hdl(rec->param_heap);
        s->getvals(st, out, 0, ca);
        ssm_lock_failure(st, ca);
        r = ca->sqlerrd[SQLCA_ROWS_CALL];
    } else {
        // in_getvals tells how far fetch_row came. Unset with an error, the row was not found and
        // the fetch fails; unset with ST_OK, the rows are used up; set, a row was reached and st
        // tells whether its values arrived. With out->rows 3 and two rows left, r goes 0, 1, 2,
        // the third call leaves the flag unset, and the fetch ends with r = 2.
        for (;;) {
            hm_set_hdl(rec->param_heap);
            bool in_getvals = false;
            s->fetch_row(st, user, out, r, ca, &in_getvals);
            if (st != ST_OK && !in_getvals) {
                ssm_lock_failure(st, ca);
                if (st == ST_COST_LIMIT)
                    Ssm_err(ca, st);
                ssm_trace("SSM: xec_execute failed (err = %ld)", st);
                return st;
            }
            if (!in_getvals)
                break; // the end of the rows
            if (st != ST_OK) {
                ssm_lock_failure(st, ca);
                break;
            }
            // r is also the index of the next row in the caller's area, so the loop must stop as
            // soon as it equals out->rows.
            if (++r >= out->rows)
                break;
        }
    }
    std::int32_t &rows = cs ? cs->rows : rec->cur.rows;
    // The running total grows only when the call ended with ST_OK or ST_NODATA. If two rows arrive
    // and the third fails otherwise, the total stays as it was.
    if ((st == ST_OK || st == ST_NODATA) && r > 0) {
        ca->sqlerrd[SQLCA_ROWS_CALL] = r;
        rows += r;
    }
    // ROWS_CALL counts this call, ROWS_DONE all counted rows since the open. The code saved next
    // is what ssm_fetchtid reads to decide whether the cursor stands on a row.
    ca->sqlerrd[SQLCA_ROWS_DONE] = rows;
    (cs ? cs->lastcode : rec->cur.lastcode) = ca->sqlcode;
    return st;
}

// ---------------------------------------------------------------------------------------------
// Request 6

status_t ssm_close(const char *, const qre_uid_t *U, std::uint8_t D, const char *, SQLCA *ca) {
    sqlca_init(ca);
    if (ssm_tracing())
        uid_print(U, "Stmtuid in ssm_close=");
    ssm_trace_text("SSM: ssm_close ()%s", "");
    ssm_seg_t curseg(U, SSM_CURSEG);
    status_t st = cursor_checks(U, D, ca, curseg);
    if (st != ST_OK)
        return st;
    stmtinfo *rec = nullptr;
    if ((st = find_cursor(U, D, ca, &rec)) != ST_OK)
        return st;
    sql_cmd_t *s = rec->stmt;
    if (!s) // its statement was released: nothing of it is left to close
        return ssm_curtbl()->remove(*U);
    ssm_busy_t busy(rec);
    if (!s->is_query() && !s->is_proc())
        return Ssm_err(ca, ST_NOT_SELECT);
    {
        hm_cur_guard_t heap_guard;
        hm_set_hdl(rec->param_heap);
        // Each step runs only if the one before succeeded. A failure returns with the cursor's
        // state and table entry untouched by this function. The inner scope also ends the heap
        // guard before ssm_free_tree can release the record whose heap was made current.
        s->xec_reset(st, ca);
        if (st == ST_OK)
            s->free(st, ca);
        if (st == ST_OK)
            s->droporflush_ttbls(st, ca);
        if (st != ST_OK)
            return st;
        s->xec_clear_rsshdls(st);
        if (st != ST_OK) {
            ssm_trace("SSM: clear_rsshdls returned %ld", st);
            return st;
        }
    }
    const bool internal = ssm_internal();
    // A dynamic cursor keeps its segment and goes back to prepared, so ssm_open accepts it again
    // without a new prepare. A static one gives its segment up, and the next open makes another.
    if (D && !internal) {
        static_cast<ssm_curseg_t *>(curseg.data())->state = SSM_PREPARED;
        rec->cur.state = SSM_PREPARED;
    } else if (!internal) {
        curseg.release();
    }
    // The entry goes before the statement may be released: a released statement takes the
    // cursors still registered for it with it.
    if ((st = ssm_curtbl()->remove(*U)) != ST_OK) {
        ca->sqlcode = st;
        return st;
    }
    if (!s->is_dml()) {
        // The busy guard must let go of the record first, or it would still refer to it at the end
        // of the function, after the tree is gone. Neither rec nor s may be used past this point.
        busy.hold(nullptr);
        ssm_free_tree(rec);
    } else if (internal) {
        rec->cur.state = SSM_PREPARED;
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Request 9

status_t ssm_fetchtid(const char *user, const qre_uid_t *U, std::uint8_t D, const char *text, SQLDA *in, SQLDA *out,
                      SQLCA *ca) {
    sqlca_init(ca);
    const bool internal = ssm_internal();
    ssm_seg_t curseg(U, SSM_CURSEG);
    ssm_curseg_t *cs = nullptr;
    qre_uid_t key = *U;
    ssm_stmtseg_t *seg = nullptr;
    ssm_seg_t stmtseg(U, SSM_STMTSEG);
    // In an internal run the matching tests wait until the tree is found, because the state is in
    // its record.
    if (!internal) {
        if (!curseg.bind())
            return Ssm_err(ca, ST_CURSOR_CLOSED);
        cs = static_cast<ssm_curseg_t *>(curseg.data());
        // Tested before the state, so a cursor whose last fetch left a nonzero code answers
        // ST_NOT_ON_ROW even if it is no longer open.
        if (cs->lastcode != 0)
            return Ssm_err(ca, ST_NOT_ON_ROW);
        if (D) {
            if (cs->state == SSM_PREPARING || !stmtseg.bind())
                return Ssm_err(ca, ST_NOT_PREPARED);
            seg = static_cast<ssm_stmtseg_t *>(stmtseg.data());
            key = seg->key;
        }
        if (cs->state != SSM_OPEN)
            return Ssm_err(ca, ST_CURSOR_CLOSED);
    }
    if (!out || out->rows < 1)
        return Ssm_err(ca, ST_ARRAY_SIZE);
    stmtinfo *rec = nullptr;
    status_t st;
    // Failing to get the tree is not final: rec stays null and the statement is compiled below.
    if (ssm_get_tree(user, &key, D, text, 0, &rec, ca) == ST_OK) {
        if (internal) {
            if (rec->cur.lastcode != 0)
                return Ssm_err(ca, ST_NOT_ON_ROW);
            if (D && rec->cur.state == SSM_PREPARING)
                return Ssm_err(ca, ST_NOT_PREPARED);
            if (rec->cur.state != SSM_OPEN)
                return Ssm_err(ca, ST_CURSOR_CLOSED);
        }
        // A dynamic tree from another transaction is dropped and compiled anew. A static one is
        // kept and only has its parameters bound again below.
        if (D && !uid_same(rec->transid, ssm_curr_transid())) {
            ssm_free_tree(rec);
            rec = nullptr;
        }
    } else {
        rec = nullptr;
    }
    if (!rec) {
        const char *source = text;
        if (D && !internal && seg) {
            if (!seg->kept) {
                char buffer[SSM_KEPT_TEXT + 2];
                st = ssm_unsave_stmt(seg->locator, buffer);
                ca->sqlcode = st;
                return st;
            }
            source = ssm_stmtseg_text(seg);
        }
        if ((st = ssm_compile_tree(user, &key, D, source, &rec, ca)) != ST_OK)
            return st;
    }
    ssm_busy_t busy(rec);
    sql_cmd_t *s = rec->stmt;
    if (!s->is_query())
        return Ssm_err(ca, ST_NOT_SELECT);
    // The tree can be used as it stands only if it belongs to this transaction, is open, and was
    // positioned by the same open as the segment. A record left by an earlier open carries another
    // id and fails the last test.
    const bool current = uid_same(rec->transid, ssm_curr_transid()) && rec->cur.state == SSM_OPEN &&
                         (internal || uid_same(rec->cur.id, cs->cursor));
    hm_cur_guard_t heap_guard;
    hm_set_hdl(rec->param_heap);
    if (!current) {
        if (internal)
            err_trace(MOD_SSM, "ssm_fetchtid", "ddm-stmt transids different !");
        SQLDA *rebuilt = nullptr;
        if (rec->nparams != 0 && cs && (st = ssm_retrv_iparams(&rebuilt, cs)) != ST_OK) {
            ssm_trace("SSM: retrv_params failed (err = %ld)", st);
            return st;
        }
        // Parameters rebuilt from the segment take precedence over the request's own.
        // ssm_free_iparams accepts the null of the other case, so it can run before the status is
        // looked at.
        s->set_params(st, D, rebuilt ? rebuilt : in, ca);
        ssm_free_iparams(rebuilt);
        if (st != ST_OK) {
            ssm_trace("SSM: set_params failed (err = %ld)", st);
            return st;
        }
        s->xec_refetch(st, ca);
        if (st != ST_OK) {
            ssm_trace("SSM: xec_bind failed (err = %ld)", st);
            return st;
        }
        // Marks the record as current, so that the next call for the same open and transaction
        // skips the rebinding.
        rec->transid = ssm_curr_transid();
        rec->cur.state = SSM_OPEN;
        if (!internal)
            rec->cur.id = cs->cursor;
    }
    // Set only after any rebinding, so set_params and xec_refetch run under the level in force and
    // just the row id fetch under that of the open.
    ssm_iso_guard_t iso;
    if (cs)
        restore_open_state(cs->isolation, cs->snapshot, cs->stamp, iso);
    else
        restore_open_state(rec->cur.isolation, rec->cur.snapshot, rec->cur.stamp, iso);
    s->xec_fetchtid(st, user, in, out, ca);
    return st;
}

status_t ssm_fetchtid_1(const char *user, const char *cursor, char *in, char *out, SQLCA *ca) {
    if (!ssm_curtbl()) {
        if (ca)
            ca->sqlcode = ST_CURSOR_CLOSED;
        return ST_CURSOR_CLOSED;
    }
    sql_cmd_t *stmt = nullptr;
    std::uint8_t dynamic = 0;
    qre_uid_t key{};
    status_t st = ssm_curtbl()->find_name(cursor, &stmt, &dynamic, &key);
    if (st != ST_OK) {
        if (xec_env_t *env = xec_curr_env(); env && env->ca)
            env->ca->sqlcode = st;
        return st;
    }
    // Either allocation can fail alone, so the failure path frees both, one of them possibly null.
    SQLDA *first = sqlda_alloc(1, 0), *second = sqlda_alloc(1, 0);
    if (!first || !second) {
        sqlda_free(first);
        sqlda_free(second);
        return ST_NOMEM;
    }
    // The areas point straight at the caller's buffers: in is described as 20 bytes long and out
    // as 19, and the caller must provide that much.
    first->data[0] = in, first->len[0] = 20, first->type[0] = 1;
    second->data[0] = out, second->len[0] = 19, second->type[0] = 1;
    // Under the request's Stmtuid, which owns the cursor's segments; for a static cursor that is
    // also the key the statement was compiled under.
    st = ssm_fetchtid(user, &key, dynamic, "", first, second, ca);
    // sqlda_free and not ssm_free_iparams, which would pass the caller's own buffers to
    // global_free.
    sqlda_free(first);
    sqlda_free(second);
    return st;
}

// ---------------------------------------------------------------------------------------------
// The parameter image

namespace {

// The image: a 16-bit count n, then 46 bytes on, n types, n lengths, n indicator-present
// words, the indicators, n data-present words and the data.
template <class T>
T read_at(const unsigned char *&p) {
    // Copied bytewise because a value can lie at any offset in the image; p moves on by the
    // value's size. Nothing is checked here, so the caller must make sure there is room.
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

// Rebuilds a parameter area from the segment's image. On success the caller owns it and releases
// it with ssm_free_iparams; on any failure *out stays null and what was built so far is freed.
status_t ssm_retrv_iparams(SQLDA **out, const ssm_curseg_t *seg) {
    err_trace(MOD_SSM, "ssm_retrv_iparams", "ssm_retrv_iparams");
    *out = nullptr;
    const unsigned char *p = seg->params;
    const unsigned char *end = seg->params + sizeof seg->params;
    const int n = read_at<std::int16_t>(p);
    // A count of zero or less also ends in ST_NOMEM, so ssm_fetchtid asks only when the statement
    // has parameters.
    SQLDA *area = n > 0 ? sqlda_alloc(n, 0) : nullptr;
    if (!area)
        return ST_NOMEM;
    p = seg->params + 2 + 46;
    auto room = [&](std::size_t bytes) { return p + bytes <= end; };
    // Twelve bytes per parameter: 2 for the type, 2 for the length, 4 for the indicator word and 4
    // for the data word. With n = 3 the types start at offset 48, the lengths at 54, the indicator
    // words at 60 and the indicators at 72.
    if (!room(static_cast<std::size_t>(n) * 12)) {
        ssm_free_iparams(area);
        return ST_NOMEM;
    }
    for (int i = 0; i < n; ++i)
        area->type[i] = read_at<std::int16_t>(p);
    for (int i = 0; i < n; ++i)
        area->len[i] = read_at<std::int16_t>(p);
    std::int32_t ind_present[512 / 4] = {};
    for (int i = 0; i < n; ++i)
        ind_present[i] = read_at<std::int32_t>(p);
    for (int i = 0; i < n; ++i) {
        if (!ind_present[i])
            continue;
        auto *ind = static_cast<std::int16_t *>(global_alloc(sizeof(std::int16_t)));
        // Freeing a half-built area relies on the slots not yet filled being null.
        if (!ind || !room(2)) {
            global_free(ind);
            ssm_free_iparams(area);
            return ST_NOMEM;
        }
        *ind = read_at<std::int16_t>(p);
        area->ind[i] = ind;
    }
    std::int32_t data_present[512 / 4] = {};
    // Room is checked again because the indicators come in between. With n = 3 and two indicators
    // present, the data words run from 76 to 88, past the 84 that the first check covered.
    if (!room(static_cast<std::size_t>(n) * 4)) {
        ssm_free_iparams(area);
        return ST_NOMEM;
    }
    for (int i = 0; i < n; ++i)
        data_present[i] = read_at<std::int32_t>(p);
    for (int i = 0; i < n; ++i) {
        // A parameter without data, or with a length of zero or less, keeps a null data pointer
        // and takes no bytes from the image.
        if (!data_present[i] || area->len[i] <= 0)
            continue;
        const auto bytes = static_cast<std::size_t>(area->len[i]);
        void *data = room(bytes) ? global_alloc(bytes) : nullptr;
        if (!data) {
            ssm_free_iparams(area);
            return ST_NOMEM;
        }
        std::memcpy(data, p, bytes);
        p += bytes;
        area->data[i] = data;
    }
    *out = area;
    return ST_OK;
}

void ssm_free_iparams(SQLDA *area) {
    if (!area)
        return;
    // Goes through every allocated slot and clears each pointer, so sqlda_free is not handed an
    // area that still points to freed memory.
    for (int i = 0; i < area->n_alloc; ++i) {
        global_free(area->data[i]);
        global_free(area->ind[i]);
        area->data[i] = nullptr;
        area->ind[i] = nullptr;
    }
    sqlda_free(area);
}

// ---------------------------------------------------------------------------------------------
// Request 8

status_t ssm_getdata(const char *locator, std::int16_t offset, void *buffer, std::int16_t size, std::int16_t *length) {
    if (!locator)
        return ST_BAD_ARGS;
    const char *colon = std::strchr(locator, ':');
    // The type name is whatever precedes the first colon, or the whole locator if there is none:
    // "abc:12" gives "abc".
    std::string type(locator, colon ? static_cast<std::size_t>(colon - locator) : std::strlen(locator));
    const dtype_id id = data_get_typeid(type.c_str());
    data_t *value = id >= 0 ? data_get_obj(id, 0, 1) : nullptr;
    if (!value)
        return ST_INCONSISTENT;
    status_t st = value->xec_init_rsshdls();
    // Only the two long types read data. For any other type the buffer and *length stay untouched
    // and the status is that of the initialisation.
    if (st == ST_OK && (id == DT_LVARCHAR || id == DT_LVARBINARY)) {
        // The length passed includes the terminating zero.
        st = value->set_long(locator, static_cast<int>(std::strlen(locator)) + 1);
        if (st == ST_OK) {
            // Collected in a local because length may be null. It is handed over even when
            // data_to_host fails.
            std::int16_t piece = 0;
            st = id == DT_LVARCHAR
                     ? static_cast<lvc_t *>(value)->data_to_host(HOST_TEXT, buffer, size, offset, &piece)
                     : static_cast<lvb_t *>(value)->data_to_host(HOST_BINARY, buffer, size, offset, &piece);
            if (length)
                *length = piece;
        }
    }
    // The value object belongs to this function, so success and failure both come through here;
    // the result of the clearing does not change st.
    value->xec_clear_rsshdls();
    delete value;
    return st;
}
