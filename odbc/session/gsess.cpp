// The process-wide session of the remote-table gateway: the session operations on one session
// made on first use, and the gateway they make for the dictionary's remote tables.
#include "odbc/session/session.h"

#include "engine/dict/remt.h"

namespace {

// Keeps one session for the whole process and passes remote-table calls on to it. Most functions
// fetch the session through gsess(), which makes it on first use, and then call the session's
// method of the same purpose. When no session can be made, those that return a status put ST_NOMEM
// in the SQLCA, while the others answer null or false. The gateway object at the end holds no
// state and forwards the dictionary's calls to these functions. gsess_reset drops the session, and
// the next call that needs one makes a new one.
sql_session_t *process_session = nullptr;

} // namespace

// A failed creation leaves the pointer null, so the next call tries again instead of remembering
// the failure. The caller borrows the session and must not keep the pointer past gsess_reset.
sql_session_t *gsess() {
    if (!process_session && sql_session_new(&process_session) != ST_OK)
        process_session = nullptr;
    return process_session;
}

namespace {

// Writes the code and returns it as well, so that callers can use it as the other arm of a
// conditional. The SQLCA must not be null.
status_t no_session(SQLCA *ca) {
    ca->sqlcode = ST_NOMEM;
    return ST_NOMEM;
}

} // namespace

// A null answer without a session comes with ST_NOMEM in the SQLCA; otherwise the answer is
// whatever attach gives.
sql_conn_t *gsess_connect(const char *target, const char *user, const char *password, std::int32_t value, SQLCA *ca) {
    sql_session_t *s = gsess();
    if (!s) {
        no_session(ca);
        return nullptr;
    }
    return s->attach(target, user, password, value, ca);
}

// Builds the descriptor from the slot alone and neither needs nor creates the session.
status_t gsess_newdesc(sql_conn_t *slot, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic, const char *text,
                       SQLCA *ca) {
    return rq_desc_init(slot, desc, stmtuid, dynamic, text, ca);
}

status_t gsess_setcurr(sql_conn_t *slot, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->setcurr(slot, ca) : no_session(ca);
}

// There is no SQLCA here, so a caller cannot tell a session that could not be made from one that
// has no current connection. Asking can itself create the session.
sql_conn_t *gsess_getcurr() {
    sql_session_t *s = gsess();
    return s ? s->getcurr() : nullptr;
}

// Passes a null slot to setconn and reports only whether that succeeded. If the session could not
// be made the answer is false and the SQLCA is left untouched.
bool gsess_chkdefault(SQLCA *ca) {
    sql_session_t *s = gsess();
    return s && s->setconn(nullptr, ca) == ST_OK;
}

// Works on the slot and descriptor directly, without going through the session.
status_t gsess_declare(sql_conn_t *slot, rq_desc_t *desc, SQLDA *area, SQLCA *ca) {
    return qre_sqldeclare(slot, desc, area, ca);
}

status_t gsess_prepare(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->prepare(slot, desc, ca) : no_session(ca);
}

status_t gsess_open(sql_conn_t *slot, rq_desc_t *desc, SQLDA *in, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->open(slot, desc, in, ca) : no_session(ca);
}

status_t gsess_describe(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->describe(slot, desc, out, ca) : no_session(ca);
}

status_t gsess_fetch(sql_conn_t *slot, rq_desc_t *desc, SQLDA *out, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->fetch(slot, desc, out, ca) : no_session(ca);
}

status_t gsess_close(sql_conn_t *slot, rq_desc_t *desc, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->close(slot, desc, ca) : no_session(ca);
}

// Takes no slot: the call works through the transaction handle, as do the mark-abort and end calls
// below.
status_t gsess_begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->begin(isolation, tmhdl, ca) : no_session(ca);
}

status_t gsess_markabort(tmhdl_t *tmhdl, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->markabort(tmhdl, ca) : no_session(ca);
}

status_t gsess_endtrans(tmhdl_t *tmhdl, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->endtrans(tmhdl, ca) : no_session(ca);
}

status_t gsess_setisolation(int level, SQLCA *ca) {
    sql_session_t *s = gsess();
    return s ? s->setisolation(level, ca) : no_session(ca);
}

// Does nothing and, unlike its neighbours, does not bring a session into being.
void gsess_nop() {}

void gsess_reset() {
    sql_session_delete(process_session);
    // Without this the next gsess() would hand out the deleted session instead of making a new
    // one.
    process_session = nullptr;
}

namespace {

// The remote tables' calls, each on the process-wide session.
class gsess_gateway_t final : public remt_gateway_t {
  public:
    sql_conn_t *connect(const char *target, const char *user, const char *password, std::int32_t value,
                        SQLCA *ca) override {
        return gsess_connect(target, user, password, value, ca);
    }
    status_t newdesc(sql_conn_t *db, rq_desc_t **desc, qre_uid_t *stmtuid, std::uint8_t dynamic, const char *text,
                     SQLCA *ca) override {
        return gsess_newdesc(db, desc, stmtuid, dynamic, text, ca);
    }
    // Goes straight to the descriptor's own release function, so descriptors can be freed without
    // a session.
    void freedesc(rq_desc_t *desc) override { rq_desc_free(desc); }
    status_t prepare(sql_conn_t *db, rq_desc_t *desc, SQLCA *ca) override { return gsess_prepare(db, desc, ca); }
    status_t declare(sql_conn_t *db, rq_desc_t *desc, SQLDA *area, SQLCA *ca) override {
        return gsess_declare(db, desc, area, ca);
    }
    status_t open(sql_conn_t *db, rq_desc_t *desc, SQLDA *in, SQLCA *ca) override {
        return gsess_open(db, desc, in, ca);
    }
    status_t describe(sql_conn_t *db, rq_desc_t *desc, SQLDA *out, SQLCA *ca) override {
        return gsess_describe(db, desc, out, ca);
    }
    status_t fetch(sql_conn_t *db, rq_desc_t *desc, SQLDA *out, SQLCA *ca) override {
        return gsess_fetch(db, desc, out, ca);
    }
    status_t close(sql_conn_t *db, rq_desc_t *desc, SQLCA *ca) override { return gsess_close(db, desc, ca); }
    status_t begin(int isolation, tmhdl_t *tmhdl, SQLCA *ca) override { return gsess_begin(isolation, tmhdl, ca); }
    status_t markabort(tmhdl_t *tmhdl, SQLCA *ca) override { return gsess_markabort(tmhdl, ca); }
    status_t endtrans(tmhdl_t *tmhdl, SQLCA *ca) override { return gsess_endtrans(tmhdl, ca); }
    // A null slot or one not marked used gives null, so the handle of a slot out of use is not
    // handed out.
    tmhdl_t *conn_tmhdl(sql_conn_t *db) override { return db && db->used ? db->tmhdl : nullptr; }
    sql_conn_t *getcurr() override { return gsess_getcurr(); }
    status_t setcurr(sql_conn_t *db, SQLCA *ca) override { return gsess_setcurr(db, ca); }
    void nop() override { gsess_nop(); }
};

// One static object is enough, because the state lives in process_session.
gsess_gateway_t gateway;

} // namespace

// The gateway has static storage: callers borrow it and must not delete it. Getting it does not
// create the session.
remt_gateway_t *gsess_gateway() { return &gateway; }
