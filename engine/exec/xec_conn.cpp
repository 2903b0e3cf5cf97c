// The executor's view of the current connection (xec_conn.h).
#include "engine/exec/xec_conn.h"

namespace {
constexpr int ST_CURSOR_CLOSED = -20040; // "Cursor not opened"
const xec_conn_t *registered = nullptr;

status_t no_cursor(SQLCA *ca) {
    if (ca)
        ca->sqlcode = ST_CURSOR_CLOSED;
    return ST_CURSOR_CLOSED;
}
} // namespace

status_t xec_conn_t::cursor_rowid(const char *, const char *, char *, char *, SQLCA *ca) const { return no_cursor(ca); }

void xec_set_conn(const xec_conn_t *conn) { registered = conn; }

const char *xec_conn_target() {
    const char *t = registered ? registered->target() : nullptr;
    return t ? t : "";
}

status_t xec_cursor_rowid(const char *user, const char *cursor, char *pass, char *rowid, SQLCA *ca) {
    return registered ? registered->cursor_rowid(user, cursor, pass, rowid, ca) : no_cursor(ca);
}
