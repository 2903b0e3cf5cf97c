// The ODBC layer's calls into the session layer, each under the wait cursor but the fetch.
#include "odbc/api/sesscall.h"

#include "engine/runtime/sqlda.h"
#include "odbc/session/session.h"

#include <cstring>

wait_cursor_t::wait_cursor_t() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
wait_cursor_t::~wait_cursor_t() { SetCursor(previous_); }

int sess_new(sql_session_t **out) { return sql_session_new(out); }
void sess_delete(sql_session_t *session) { sql_session_delete(session); }

int sess_connect(odbc_dbc_t *c, const char *user, const char *password) {
    wait_cursor_t wait;
    sql_session_t *session = c->env->session;
    c->slot = session->connect(c->target, c->sess_name, user, password, &c->ca);
    if (!c->slot)
        return c->ca.sqlcode ? c->ca.sqlcode : ST_INTERNAL;
    return session->chkconn(&c->ca);
}

int sess_disconnect(odbc_dbc_t *c) {
    wait_cursor_t wait;
    int code = c->env->session->disconnect(SESS_DISC_NAME, c->sess_name, &c->ca);
    c->slot = nullptr;
    return code;
}

bool sess_in_use(sql_session_t *session) {
    for (const sql_conn_t &slot : session->slots)
        if (slot.used)
            return true;
    return false;
}

int sess_setconn(odbc_dbc_t *c, SQLCA *ca) {
    wait_cursor_t wait;
    return c->env->session->setconn(c->sess_name, ca);
}

int sess_setisolation(odbc_dbc_t *c, int level, SQLCA *ca) {
    return c->env->session->setisolation(level, ca);
}

int sess_prepare(odbc_stmt_t *s, bool direct) {
    wait_cursor_t wait;
    sql_conn_t *slot = s->dbc->slot;
    if (int code = rq_desc_init(slot, &s->desc, &s->uid, direct ? 1 : 0, s->text, &s->ca))
        return code;
    return s->dbc->env->session->prepare(slot, s->desc, &s->ca);
}

int sess_execute(odbc_stmt_t *s) {
    wait_cursor_t wait;
    return s->dbc->env->session->execute(s->dbc->slot, s->desc, s->in_da, &s->ca);
}

int sess_open(odbc_stmt_t *s) {
    wait_cursor_t wait;
    if (s->desc)
        std::memcpy(s->desc->cursor, s->cursor, sizeof s->cursor);
    return s->dbc->env->session->open(s->dbc->slot, s->desc, s->in_da, &s->ca);
}

int sess_close(odbc_stmt_t *s) {
    wait_cursor_t wait;
    return s->dbc->env->session->close(s->dbc->slot, s->desc, &s->ca);
}

int sess_describe(odbc_stmt_t *s, SQLDA *area) {
    wait_cursor_t wait;
    return s->dbc->env->session->describe(s->dbc->slot, s->desc, area, &s->ca);
}

int sess_describe_param(odbc_stmt_t *s, SQLDA *area) {
    wait_cursor_t wait;
    return s->dbc->env->session->describe_param(s->dbc->slot, s->desc, area, &s->ca);
}

int sess_fetch(odbc_stmt_t *s) {
    return s->dbc->env->session->fetch(s->dbc->slot, s->desc, s->out_da, &s->ca);
}

void sess_uid_end(odbc_stmt_t *s) {
    sess_stmt_end(&s->uid);
    s->uid = qre_uid_t{};
}

void sess_desc_free(odbc_stmt_t *s) {
    sess_uid_end(s);
    rq_desc_free(s->desc);
    s->desc = nullptr;
}

// The transaction requests go to the connection's own slot.
int sess_markabort(odbc_dbc_t *c) {
    wait_cursor_t wait;
    sql_session_t *session = c->env->session;
    if (int code = session->setconn(c->sess_name, &c->ca))
        return code;
    return session->markabort(get_curtmhdl(session), &c->ca);
}

int sess_endtrans(odbc_dbc_t *c) {
    wait_cursor_t wait;
    sql_session_t *session = c->env->session;
    if (int code = session->setconn(c->sess_name, &c->ca))
        return code;
    return session->endtrans(get_curtmhdl(session), &c->ca);
}
