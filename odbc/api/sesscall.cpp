// The ODBC layer's calls into the session layer, each under the wait cursor but the fetch.
#include "odbc/api/sesscall.h"

#include "engine/runtime/sqlda.h"
#include "odbc/api/drv.h"
#include "odbc/api/sqlstate.h"
#include "odbc/session/session.h"

#include <algorithm>
#include <cstring>
#include <deque>

namespace {

// The engine has one transaction for all connections of the process. The connection that holds
// it, and the connections whose threads wait for it, oldest first, each woken alone when its
// turn comes; read and changed under the driver's lock only.
struct waiter_t {
    odbc_dbc_t *dbc;
    std::condition_variable_any wake;
};

odbc_dbc_t *txn_owner = nullptr;

std::deque<waiter_t *> &txn_waiters() {
    static auto *waiters = new std::deque<waiter_t *>; // never destroyed, like the lock
    return *waiters;
}

using clock_type = std::chrono::steady_clock;

// A connection that takes the transaction has it for a short slice: its next statements of the
// slice go on without passing the transaction to a waiter at every end, which would cost a
// switch of threads a statement.
constexpr auto TURN_SLICE = std::chrono::milliseconds(1);
constexpr int TURN_WAIT_SECONDS = 5; // a statement without a query timeout waits this long
const odbc_dbc_t *slice_holder = nullptr;
clock_type::time_point slice_end;

bool may_go(const odbc_dbc_t *c) {
    if (txn_owner)
        return txn_owner == c;
    if (txn_waiters().empty())
        return true;
    if (slice_holder && clock_type::now() < slice_end)
        return slice_holder == c;
    return txn_waiters().front()->dbc == c;
}

void wake_first() {
    if (!txn_owner && !txn_waiters().empty() && !(slice_holder && clock_type::now() < slice_end))
        txn_waiters().front()->wake.notify_one();
}

// Before a statement request of s's connection: 0 when it may run, or -50 when another
// connection holds the transaction. The holder driven by another thread is waited for (in
// turn with other waiters, up to the statement's query timeout or a few seconds); a holder of
// this very thread never is, since the wait could only end by this thread's next call.
int take_turn(odbc_stmt_t *s) {
    odbc_dbc_t *c = s->dbc;
    c->driver = std::this_thread::get_id();
    if (may_go(c))
        return 0;
    if (txn_owner && txn_owner->driver == c->driver)
        return OE_TXN_STATE;
    const int seconds = s->options[SQL_QUERY_TIMEOUT] > 0 ? s->options[SQL_QUERY_TIMEOUT] : TURN_WAIT_SECONDS;
    const auto deadline = clock_type::now() + std::chrono::seconds(seconds);
    waiter_t me{c, {}};
    auto &waiters = txn_waiters();
    waiters.push_back(&me);
    // Woken when the transaction ends; a slice ends by itself, so the wait looks again then.
    bool ready = false;
    while (!ready && clock_type::now() < deadline)
        ready = drv_wait_until(me.wake, std::min(deadline, clock_type::now() + TURN_SLICE), [c] { return may_go(c); });
    waiters.erase(std::find(waiters.begin(), waiters.end(), &me));
    if (!ready)
        wake_first(); // the next waiter may be first now
    return ready ? 0 : OE_TXN_STATE;
}

// After a request of c: whether it holds the transaction now (a new holder starts its slice);
// a transaction that has ended lets the first waiter go.
void note_turn(odbc_dbc_t *c) {
    if (sql_conn_in_transaction(c->slot)) {
        if (txn_owner != c && (slice_holder != c || clock_type::now() >= slice_end)) {
            slice_holder = c;
            slice_end = clock_type::now() + TURN_SLICE;
        }
        txn_owner = c;
    } else if (txn_owner == c) {
        txn_owner = nullptr;
    }
    wake_first();
}

// A statement request in its connection's turn.
template <class Request>
int in_turn(odbc_stmt_t *s, Request request) {
    if (int code = take_turn(s)) {
        sqlca_init(&s->ca);
        s->ca.sqlcode = code;
        return code;
    }
    int code = request();
    note_turn(s->dbc);
    return code;
}

// A request of a connection's own cursor: never held back (its connection holds the
// transaction, or the cursor is gone anyway).
template <class Request>
int noted(odbc_stmt_t *s, Request request) {
    s->dbc->driver = std::this_thread::get_id();
    int code = request();
    note_turn(s->dbc);
    return code;
}

} // namespace

wait_cursor_t::wait_cursor_t() : previous_(SetCursor(LoadCursorA(nullptr, IDC_WAIT))) {}
wait_cursor_t::~wait_cursor_t() { SetCursor(previous_); }

int sess_new(sql_session_t **out) { return sql_session_new(out); }
void sess_delete(sql_session_t *session) { sql_session_delete(session); }

bool sess_in_transaction(const odbc_dbc_t *c) { return sql_conn_in_transaction(c->slot); }

void sess_forget(const odbc_dbc_t *c) {
    if (slice_holder == c)
        slice_holder = nullptr;
    if (txn_owner == c) {
        txn_owner = nullptr;
        wake_first();
    }
}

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
    note_turn(c);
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

int sess_setisolation(odbc_dbc_t *c, int level, SQLCA *ca) { return c->env->session->setisolation(level, ca); }

int sess_prepare(odbc_stmt_t *s, bool direct) {
    wait_cursor_t wait;
    sql_conn_t *slot = s->dbc->slot;
    if (int code = rq_desc_init(slot, &s->desc, &s->uid, direct ? 1 : 0, s->text, &s->ca))
        return code;
    return in_turn(s, [&] { return s->dbc->env->session->prepare(slot, s->desc, &s->ca); });
}

int sess_execute(odbc_stmt_t *s) {
    wait_cursor_t wait;
    return in_turn(s, [&] { return s->dbc->env->session->execute(s->dbc->slot, s->desc, s->in_da, &s->ca); });
}

int sess_open(odbc_stmt_t *s) {
    wait_cursor_t wait;
    if (s->desc)
        std::memcpy(s->desc->cursor, s->cursor, sizeof s->cursor);
    return in_turn(s, [&] { return s->dbc->env->session->open(s->dbc->slot, s->desc, s->in_da, &s->ca); });
}

int sess_close(odbc_stmt_t *s) {
    wait_cursor_t wait;
    return noted(s, [&] { return s->dbc->env->session->close(s->dbc->slot, s->desc, &s->ca); });
}

int sess_describe(odbc_stmt_t *s, SQLDA *area) {
    wait_cursor_t wait;
    return in_turn(s, [&] { return s->dbc->env->session->describe(s->dbc->slot, s->desc, area, &s->ca); });
}

int sess_describe_param(odbc_stmt_t *s, SQLDA *area) {
    wait_cursor_t wait;
    return in_turn(s, [&] { return s->dbc->env->session->describe_param(s->dbc->slot, s->desc, area, &s->ca); });
}

int sess_fetch(odbc_stmt_t *s) {
    return noted(s, [&] { return s->dbc->env->session->fetch(s->dbc->slot, s->desc, s->out_da, &s->ca); });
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
    int code = session->endtrans(get_curtmhdl(session), &c->ca);
    note_turn(c);
    return code;
}
