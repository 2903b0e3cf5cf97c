// The session layer: sessions, connection slots, request descriptors and the requests.
#include "odbc/session/session.h"

#include "engine/dict/remt.h"
#include "engine/runtime/conntgt.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/sqlda.h"
#include "odbc/rq/engine.h"
#include "odbc/rq/rq.h"
#include "odbc/ssm/ssm.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr int ST_DESC_NOMEM = -20001;

int no_texts(int, int, char *) { return 1; } // the codes -40000..-49999 have no texts

status_t set_code(SQLCA *ca, status_t code) {
    ca->sqlcode = code;
    return code;
}

tmhdl_t *new_tmhdl() { return static_cast<tmhdl_t *>(eng_new(sizeof(tmhdl_t))); }

// A handle is idle exactly when its whole transid is zero bytes. request, begin and release_slot
// go by this test to decide whether to begin a transaction, wipe the handle or roll back.
bool no_transaction(const tmhdl_t &h) {
    static const qre_uid_t zero{};
    return std::memcmp(&h.transid, &zero, sizeof zero) == 0;
}

// Makes the handle idle and drops the rollback-only mark but leaves isolation alone: a handle at
// level 2 begins its next transaction at level 2 again.
void reset_transaction(tmhdl_t *h) {
    h->transid = qre_uid_t{};
    h->flags = 0;
}

// The release of one connection slot of a disconnect; the outcome is the SQLCA's code.
void sm_release(sql_session_t *session, sql_conn_t *slot, SQLCA *ca) {
    if (!slot) {
        ca->sqlcode = ST_CONN_NOT_OPEN;
        return;
    }
    sqlca_init(ca);
    bool found = false;
    for (int i = 0; session && i < SESS_SLOTS; ++i)
        found = found || (&session->slots[i] == slot && slot->used);
    if (!found) {
        ca->sqlcode = ST_NO_CONNECTION;
        return;
    }
    if (status_t st = engine_release())
        ca->sqlcode = st;
}

} // namespace

// The remote tables reach the gateway's session through the session layer's calls, from the
// first session on.
status_t sql_session_new(sql_session_t **out) {
    remt_set_gateway(gsess_gateway());
    *out = static_cast<sql_session_t *>(eng_new(sizeof(sql_session_t)));
    // No constructor runs on the session, so the free slots and the null curr, last, curtm and
    // own_tm all rest on eng_new's zero-filled memory.
    if (!*out)
        return ST_NOMEM;
    errtxt_register(4, "FE", no_texts);
    return ST_OK;
}

void sql_session_delete(sql_session_t *session) {
    if (!session)
        return;
    SQLCA ca;
    session->disconnect(SESS_DISC_ALL, nullptr, &ca);
    eng_delete(session->own_tm);
    eng_delete(session);
}

// Answers curtm when it is set and otherwise falls back on own_tm, which is made at the first need
// and kept until sql_session_delete. After a disconnect has nulled curtm, the same own_tm comes
// back with the level it had, not a fresh handle.
tmhdl_t *get_curtmhdl(sql_session_t *session) {
    if (session->curtm)
        return session->curtm;
    if (!session->own_tm && !(session->own_tm = new_tmhdl())) {
        err_trace(MOD_COMM, "get_curtmhdl", "No memory");
        return nullptr;
    }
    return session->curtm = session->own_tm;
}

// ---------------------------------------------------------------------------------------------
// Connections

sql_conn_t *sql_session_t::attach(const char *target, const char *user, const char *password, std::int32_t value,
                                  SQLCA *ca) {
    sqlca_init(ca);
    char database[SESS_NAME + 1];
    conn_target_dbname(target, database, sizeof database);
    sql_conn_t *slot = nullptr;
    for (auto &s : slots)
        if (!s.used) {
            slot = &s;
            break;
        }
    if (!slot) {
        set_code(ca, ST_TOO_MANY_CONNECTIONS);
        return nullptr;
    }
    // Both are saved because the new slot becomes current before its request handle is started;
    // each failure below puts back what has been overwritten up to that point. last is not touched
    // here, so getcurr and tm_request stay with the earlier slot until setcurr runs.
    sql_conn_t *const previous = curr;
    tmhdl_t *const previous_tm = curtm;
    slot->used = 1;
    curr = slot;
    str_fill_copy(slot->target, target, sizeof slot->target);
    slot->name[0] = '\0';
    slot->tmhdl = new_tmhdl();
    if (!slot->tmhdl) {
        slot->used = 0;
        curr = previous;
        set_code(ca, ST_NOMEM);
        return nullptr;
    }
    curtm = slot->tmhdl;
    status_t st = ST_OK;
    slot->rq = new cm_mrg_t(target, user, password, epv, st);
    if (!slot->rq)
        st = ST_NOMEM;
    if (st != ST_OK) {
        // The slot goes back as it was, and nothing current is left pointing into it.
        delete slot->rq;
        slot->rq = nullptr;
        eng_delete(slot->tmhdl);
        slot->tmhdl = nullptr;
        slot->used = 0;
        curr = previous;
        curtm = previous_tm;
        set_code(ca, st);
        return nullptr;
    }
    slot->attach = value;
    str_fill_copy(slot->dbname, database, sizeof slot->dbname);
    return slot;
}

sql_conn_t *sql_session_t::connect_target(const char *target, const char *user, const char *password, int refused,
                                          SQLCA *ca) {
    sqlca_init(ca);
    if (refused) {
        set_code(ca, ST_NOTIMPL);
        return nullptr;
    }
    sql_conn_t *slot = attach(target, user, password, 1, ca);
    // attach has already set curr and curtm; setcurr adds last, through which tm_request finds the
    // request handle.
    if (slot)
        setcurr(slot, ca);
    return slot;
}

sql_conn_t *sql_session_t::connect(const char *target, const char *name, const char *user, const char *password,
                                   SQLCA *ca) {
    sqlca_init(ca);
    bool dflt = false;
    // Without a target DB_NAME supplies it, and the slot is marked dflt so that setconn with a
    // null name, chkconn and SESS_DISC_DEFAULT can find it later.
    if (!target || !*target) {
        target = std::getenv("DB_NAME");
        if (!target || !*target) {
            set_code(ca, ST_NO_TARGET);
            return nullptr;
        }
        dflt = true;
    }
    // Without a name the target's database name serves. Two unnamed connects to a database sales
    // would both be called sales, so the second is refused as a duplicate unless it brings a name
    // of its own.
    char conn_name[SESS_NAME + 1];
    if (name && *name)
        str_fill_copy(conn_name, name, sizeof conn_name);
    else
        conn_target_dbname(target, conn_name, sizeof conn_name);
    // Checked before a slot is taken, so a duplicate leaves nothing to undo.
    for (const auto &s : slots)
        if (s.used && std::strcmp(s.name, conn_name) == 0) {
            set_code(ca, ST_DUP_CONN_NAME);
            return nullptr;
        }
    sql_conn_t *slot = connect_target(target, user, password, 0, ca);
    if (!slot)
        return nullptr;
    slot->dflt = dflt ? 1 : 0;
    str_fill_copy(slot->name, conn_name, sizeof slot->name);
    return slot;
}

// A name selects the slot in use that bears it; a null name selects the first one whose target
// came from DB_NAME. last moves together with curr, so transaction requests follow the selection.
status_t sql_session_t::setconn(const char *name, SQLCA *ca) {
    sqlca_init(ca);
    for (auto &s : slots) {
        if (!s.used || (name ? std::strcmp(s.name, name) != 0 : !s.dflt))
            continue;
        if (!s.tmhdl)
            return set_code(ca, ST_BAD_ATTACH);
        curr = last = &s;
        curtm = s.tmhdl;
        return ST_OK;
    }
    return set_code(ca, ST_BAD_CONN_NAME);
}

status_t sql_session_t::setcurr(sql_conn_t *slot, SQLCA *ca) {
    sqlca_init(ca);
    for (auto &s : slots)
        if (&s == slot) {
            curr = last = slot;
            if (slot->tmhdl)
                curtm = slot->tmhdl;
            return ST_OK;
        }
    return set_code(ca, ST_NO_CONNECTION);
}

// With no current slot this searches the process-wide session, not this one, for a connection made
// from DB_NAME and makes it current there. In another session ST_OK can therefore come back with
// curr still null, which is why request tests curr again when need_current is set.
status_t sql_session_t::chkconn(SQLCA *ca) {
    sqlca_init(ca);
    if (curr)
        return ST_OK;
    if (sql_session_t *g = gsess()) {
        for (auto &s : g->slots)
            if (s.used && s.dflt) {
                g->curr = g->last = &s;
                g->curtm = s.tmhdl;
                return ST_OK;
            }
    }
    return set_code(ca, ST_NO_CONNECTION);
}

// The slot's transaction ends with it; its request handle is destroyed (the engine's current
// connection handle never points at a destroyed one).
void sql_session_t::release_slot(sql_conn_t *slot) {
    // The rollback goes through the slot's own rq and not through tm_request, which would use
    // last, possibly another connection. Its outcome is dropped, as the slot is freed regardless.
    if (slot->tmhdl && !no_transaction(*slot->tmhdl) && slot->rq) {
        SQLCA rb;
        sqlca_init(&rb);
        slot->rq->tmexec(RQ_ROLLBACK, slot->tmhdl, &rb);
    }
    // Cleared before the handle is freed, so that curtm is not left pointing at it. last is
    // handled the same way below, while curr is left to disconnect.
    if (curtm == slot->tmhdl)
        curtm = nullptr;
    eng_delete(slot->tmhdl);
    slot->tmhdl = nullptr;
    delete slot->rq;
    slot->rq = nullptr;
    slot->used = 0;
    slot->name[0] = '\0';
    slot->dflt = 0;
    if (last == slot)
        last = nullptr;
}

status_t sql_session_t::disconnect(int kind, const char *name, SQLCA *ca) {
    sqlca_init(ca);
    SQLCA release;
    if (kind == SESS_DISC_ALL) {
        for (auto &s : slots) {
            if (!s.used)
                continue;
            // The slots go one at a time: if the third one's release fails, the first two are
            // already gone and the call ends with ST_BAD_ATTACH.
            sm_release(this, &s, &release);
            if (release.sqlcode != 0)
                return set_code(ca, ST_BAD_ATTACH);
            release_slot(&s);
        }
        curr = last = nullptr;
        curtm = nullptr;
        return ST_OK;
    }
    sql_conn_t *slot = nullptr;
    for (auto &s : slots) {
        if (!s.used)
            continue;
        if ((kind == SESS_DISC_NAME && name && std::strcmp(s.name, name) == 0) ||
            (kind == SESS_DISC_DEFAULT && s.dflt) || (kind == SESS_DISC_CURRENT && &s == curr)) {
            slot = &s;
            break;
        }
    }
    if (!slot)
        return set_code(ca, ST_BAD_CONN_NAME);
    sm_release(this, slot, &release);
    if (release.sqlcode != 0)
        return set_code(ca, ST_BAD_ATTACH);
    const bool was_current = slot == curr;
    release_slot(slot);
    // When the current connection goes, the default one takes its place if it is still open.
    // Otherwise setconn fails, that failure is dropped and the session has no current connection.
    if (was_current) {
        curr = nullptr;
        curtm = nullptr;
        SQLCA ignored;
        setconn(nullptr, &ignored);
    }
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Descriptors

rq_desc_t *rq_desc_alloc() { return static_cast<rq_desc_t *>(eng_new(sizeof(rq_desc_t))); }

void rq_desc_free(rq_desc_t *desc) {
    if (!desc)
        return;
    sqlda_free(desc->declared);
    eng_delete(desc);
}

status_t rq_desc_init(sql_conn_t *, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic, const char *text,
                      SQLCA *ca) {
    sqlca_init(ca);
    if (!*desc && !(*desc = rq_desc_alloc()))
        return set_code(ca, ST_DESC_NOMEM);
    rq_desc_t *d = *desc;
    std::memset(d->cursor, 0, sizeof d->cursor);
    if (!stmtuid || !text)
        return set_code(ca, ST_BAD_ARGS);
    // The id and text are kept as pointers, so both must outlive every request made with the
    // descriptor. A reused descriptor keeps its earlier declared copy and rows.
    d->stmtuid = stmtuid;
    d->dynamic = dynamic;
    d->text = text;
    return ST_OK;
}

bool sql_conn_in_transaction(const sql_conn_t *slot) {
    return slot && slot->used && slot->tmhdl && !no_transaction(*slot->tmhdl);
}

void sess_stmt_end(const qre_uid_t *stmtuid) {
    if (!stmtuid)
        return;
    if (tm_t *tm = tm_current())
        tm->tds_free_owner(*stmtuid);
    ssm_stmt_end(stmtuid);
}

status_t qre_sqldeclare(sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, SQLCA *ca) {
    sqlca_init(ca);
    if (!slot)
        return set_code(ca, ST_CONN_NOT_OPEN);
    if (sqlda_check(area) != 0)
        return set_code(ca, ST_BAD_SQLDA);
    if (!desc || !desc->stmtuid || !desc->text)
        return set_code(ca, ST_BAD_ARGS);
    if (!area)
        return ST_OK;
    if (!desc->declared && !(desc->declared = sqlda_alloc(area->n_alloc, 0)))
        return set_code(ca, ST_DESC_NOMEM);
    SQLDA *d = desc->declared;
    if (d->n_alloc != area->n_alloc) {
        // A later declaration of another size is the caller's: the first one stays in force.
        err_trace(MOD_COMM, "qre_sqldeclare", "task data garbled");
        return ST_OK;
    }
    // All allocated entries are copied, not just the n_used ones. data and ind are copied as
    // pointers, so the caller's buffers must live as long as an open may fall back on this copy.
    for (int i = 0; i < area->n_alloc; ++i) {
        d->data[i] = area->data[i];
        d->ind[i] = area->ind[i];
        d->type[i] = area->type[i];
        d->len[i] = area->len[i];
    }
    d->n_used = area->n_used;
    d->rows = area->rows;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// Statement requests

status_t sql_session_t::request(int rq, sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, bool text, bool need_current,
                                SQLCA *ca) {
    sqlca_init(ca);
    if (!slot || !slot->used || !slot->rq)
        return set_code(ca, ST_CONN_NOT_OPEN);
    // The request runs in its own connection's transaction, whichever was current before (a
    // request of another connection refused in between changes nothing of this one's).
    if (slot->tmhdl) {
        curr = last = slot;
        curtm = slot->tmhdl;
    }
    if (!curr)
        if (status_t st = chkconn(ca))
            return st;
    if (need_current && !curr)
        return set_code(ca, ST_NO_CONNECTION);
    // A describe fills an area whose entries have no buffers yet; the others read or fill
    // the buffers of every entry.
    const bool fills = rq == RQ_DESCRIBE || rq == RQ_DESCRIBE_PARAM;
    if (fills ? area && (area->n_alloc <= 0 || !area->type || !area->len) : sqlda_check(area) != 0)
        return set_code(ca, ST_BAD_SQLDA);
    tmhdl_t *tm = get_curtmhdl(this);
    if (!tm)
        return set_code(ca, ST_TM_NOHANDLE);
    // The level is passed by value and so survives begin's wiping of the same handle. begin
    // reaches the engine through last, which was set to this slot above if the slot has a handle.
    if (no_transaction(*tm))
        if (status_t st = begin(tm->isolation, tm, ca))
            return st;
    if (!desc || !desc->stmtuid || !desc->text)
        return set_code(ca, ST_BAD_ARGS);
    const bool named = rq <= RQ_DESCRIBE_PARAM;
    slot->rq->sqlexec(rq, tm, desc->stmtuid, named ? desc->cursor : "", desc->dynamic, text ? desc->text : nullptr,
                      area, nullptr, nullptr, ca);
    // Copied whatever the code is, so after a failed execute or fetch rows holds the counts of
    // that call and not of the one before.
    if (rq == RQ_EXECUTE || rq == RQ_FETCH)
        std::memcpy(desc->rows, ca->sqlerrd, sizeof desc->rows);
    return ca->sqlcode;
}

status_t sql_session_t::prepare(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca) {
    return request(RQ_PREPARE, slot, desc, nullptr, true, false, ca);
}

status_t sql_session_t::execute(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca) {
    return request(RQ_EXECUTE, slot, desc, in, desc && !desc->dynamic, false, ca);
}

// A prepared statement opened without an input area uses the copy stored by qre_sqldeclare; a
// directly executed one passes the null on and sends no text.
status_t sql_session_t::open(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca) {
    const bool stat = desc && !desc->dynamic;
    if (!in && stat)
        in = desc->declared;
    return request(RQ_OPEN, slot, desc, in, stat, false, ca);
}

status_t sql_session_t::describe(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca) {
    return request(RQ_DESCRIBE, slot, desc, out, true, false, ca);
}

status_t sql_session_t::describe_param(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca) {
    return request(RQ_DESCRIBE_PARAM, slot, desc, out, true, false, ca);
}

status_t sql_session_t::fetch(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca) {
    return request(RQ_FETCH, slot, desc, out, false, true, ca);
}

status_t sql_session_t::close(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca) {
    return request(RQ_CLOSE, slot, desc, nullptr, false, true, ca);
}

// ---------------------------------------------------------------------------------------------
// Transactions

status_t sql_session_t::tm_request(int rq, tmhdl_t *tmhdl, SQLCA *ca) {
    // The request goes through the handle of last, not of curr. A begin is allowed without a
    // current slot; the other requests need one.
    if (!last || !last->used || !last->rq)
        return set_code(ca, ST_NO_SLOT);
    if (rq != RQ_BEGIN && !curr)
        return set_code(ca, ST_NO_CONNECTION);
    sqlca_init(&this->ca);
    last->rq->tmexec(rq, tmhdl, &this->ca);
    *ca = this->ca;
    return ca->sqlcode;
}

status_t sql_session_t::begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca) {
    sqlca_init(ca);
    if (!tmhdl)
        return set_code(ca, ST_TM_NOHANDLE);
    // An idle handle is wiped, an old rollback-only mark included, and then given its level. A
    // handle with an open transaction keeps its fields and the begin is still sent, unless it is
    // marked.
    if (no_transaction(*tmhdl)) {
        std::memset(static_cast<void *>(tmhdl), 0, sizeof *tmhdl);
        tmhdl->isolation = isolation;
    } else if (tmhdl->flags & TMHDL_ABORT) {
        return set_code(ca, ST_TM_ABORTONLY);
    }
    return tm_request(RQ_BEGIN, tmhdl, ca);
}

status_t sql_session_t::markabort(tmhdl_t *tmhdl, SQLCA *ca) {
    sqlca_init(ca);
    if (!tmhdl)
        return set_code(ca, ST_TM_NOHANDLE);
    // The mark is set before the request, so endtrans rolls back later even if this request fails.
    tmhdl->flags |= TMHDL_ABORT;
    return tm_request(RQ_MARKABORT, tmhdl, ca);
}

status_t sql_session_t::endtrans(tmhdl_t *tmhdl, SQLCA *ca) {
    sqlca_init(ca);
    if (!tmhdl)
        return set_code(ca, ST_TM_NOHANDLE);
    const int rq = tmhdl->flags & TMHDL_ABORT ? RQ_ROLLBACK : RQ_COMMIT;
    const status_t st = tm_request(rq, tmhdl, ca);
    // ST_TM_ENDED and ST_TM_ABORTONLY count as an ended transaction: for an answer of 11199 the
    // handle is reset and the caller sees 0. With any other code the handle keeps its transid, so
    // the transaction still counts as open and a further endtrans can be tried.
    if (st == ST_OK || st == ST_TM_ENDED || st == ST_TM_ABORTONLY) {
        reset_transaction(tmhdl);
        ca->sqlcode = 0;
        return ST_OK;
    }
    return st;
}

status_t sql_session_t::setisolation(int level, SQLCA *ca) {
    sqlca_init(ca);
    if (level < 0 || level > 3)
        return set_code(ca, ST_TM_LEVEL);
    tmhdl_t *tm = get_curtmhdl(this);
    if (!tm)
        return set_code(ca, ST_NOMEM);
    // Only the handle changes. The level is handed over when request next begins a transaction on
    // it, so this call does not alter one that is already open.
    tm->isolation = level;
    return ST_OK;
}

status_t sql_session_t::setcurtmhdl(tmhdl_t *tmhdl) {
    if (!tmhdl)
        return -1;
    // Holds until the next statement request, which sets curtm back to its slot's own handle. The
    // session does not take ownership of the handle given here.
    curtm = tmhdl;
    return ST_OK;
}
