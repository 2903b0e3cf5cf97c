// CREATE VIEW and DROP VIEW: the view's rows of systables, syscolumns, sysviews and systabauth.
#include "engine/dict/auth.h"
#include "engine/dict/ddm.h"
#include "engine/dict/ops/ddl.h"
#include "engine/dict/ops/tblcat.h"
#include "engine/front/model/cmd_ddl.h"

#include <algorithm>
#include <cstring>

namespace {

// Creates and drops views by changing their catalog rows through numbered catalog statements. Both
// execute methods open a ddl_frame_t, run their worker only if the frame is ok, and pass the
// worker's status through frame.fail. Creation picks an id and checks the name before the first
// write, then stores the table row, the columns, the text and last the owner's privileges,
// stopping at the first error.
constexpr std::int32_t FIRST_VIEW_ID = 30001;

const char *owner_of(const sql_crview_t &s) { return s.names[0]; }
const char *creator_of(const sql_crview_t &s) { return s.names[1]; }
const char *view_of(const sql_crview_t &s) { return s.names[2]; }

// One above the highest view id of the catalog; the first view gets 30001.
status_t next_view_id(std::int32_t &id) {
    std::int32_t max = 0, ind = -1;
    cat_vars_t out;
    out.out_int(&max, &ind);
    status_t st = cat_select(cat_stmt(1051), nullptr, out);
    // Without a view yet, the query gives either no row or a null maximum, seen as a negative
    // indicator. Both mean the first id; other errors go back to the caller.
    if (st == ST_NODATA || (st == ST_OK && ind < 0)) {
        id = FIRST_VIEW_ID;
        return ST_OK;
    }
    id = max + 1;
    return st;
}


// The view's columns (typed by the parser from the query) numbered 0, 1, ... in list order.
void number_columns(sql_crview_t &s) {
    if (!s.defs)
        return;
    pl_iter_t it(*s.defs);
    for (std::int16_t i = 0; auto *d = static_cast<sql_fdef_t *>(it.next()); ++i)
        d->colno = i;
}

// The text in pieces of 239 characters numbered from 0; at least one piece.
status_t view_text(const sql_crview_t &s) {
    const char *text = s.text ? s.text : "";
    const int len = static_cast<int>(std::strlen(text));
    int seq = 0, at = 0;
    // Testing at the end gives an empty text its one row. A text of 500 characters makes pieces of
    // 239, 239 and 22, and one of exactly 478 makes two, with no empty third.
    do {
        char piece[DDM_PIECE + 1] = {};
        const int n = std::min(DDM_PIECE, len - at);
        std::memcpy(piece, text + at, static_cast<std::size_t>(std::max(n, 0)));
        cat_vars_t in;
        in.in_text(view_of(s)).in_text(owner_of(s)).in_text(owner_of(s)).in_int(seq++).in_text(piece, DDM_PIECE + 1);
        if (status_t st = cat_execute(cat_stmt(1047), &in); st != ST_OK)
            return st;
        at += n;
    } while (at < len);
    return ST_OK;
}

// The owner's privileges: over one table what the base table's owner gave the view's owner
// (ins, del, upd, sel, ref), over several tables select alone.
status_t owner_privileges(const sql_crview_t &s) {
    char perms[AUTH_CODES];
    std::fill(perms, perms + AUTH_CODES, ' ');
    const int ntables = s.qe.tables ? dls_count(s.qe.tables) : 0;
    if (ntables == 1) {
        dls_iter_t tables(s.qe.tables);
        const auto *base = static_cast<const tblinfo_t *>(tables.next());
        char given[AUTH_CODES];
        status_t st;
        auth_tba_grseluser(st, owner_of(s), base->owner, base->tblname, base->owner, given);
        // If the lookup fails, the marks stay blank and the row is still written. Index and alter
        // are never copied.
        if (st == ST_OK)
            for (int code : {AUTH_INSERT, AUTH_DELETE, AUTH_UPDATE, AUTH_SELECT, AUTH_REFERENCES})
                perms[code] = given[code];
    } else {
        perms[AUTH_SELECT] = 'y';
    }
    cat_vars_t in;
    for (char c : perms) {
        const char text[2] = {c, '\0'};
        in.in_text(text, 2);
    }
    in.in_text(owner_of(s)).in_text(view_of(s)).in_text(owner_of(s)).in_text(sys_schema());
    return cat_execute(cat_stmt(1028), &in);
}

status_t create_view(sql_crview_t &s) {
    std::int32_t id = 0;
    status_t st;
    if ((st = next_view_id(id)) != ST_OK || (st = ddl_name_free(owner_of(s), view_of(s))) != ST_OK)
        return st;
    xec_tblrow_t row{creator_of(s), owner_of(s), view_of(s), id, s.chk == 1 ? "C" : "V", 0, 0, 'N', 'N',
                     'N',           'N',         ' ',        0};
    if ((st = xec_put_systables(row)) != ST_OK)
        return st;
    number_columns(s);
    if ((st = xec_put_syscolns(owner_of(s), view_of(s), s.defs)) == ST_OK)
        st = view_text(s);
    // Inside the engine's own work no systabauth row is written.
    if (st != ST_OK || ssm_internal_depth > 0)
        return st;
    // Whatever the insert's own status was, the caller gets -1.
    if (owner_privileges(s) != ST_OK) {
        err_trace(MOD_XEC, "crview::execute", "systabauth insert failed");
        return -1;
    }
    return ST_OK;
}

status_t drop_view(sql_drview_t &s) {
    tblinfo_t t;
    status_t st = ddl_lookup(t, s.tbl);
    // A table found under this name is reported as not found, so DROP VIEW cannot remove it.
    if (st == ST_OK && !t.view)
        st = ST_TBL_NOTFOUND;
    if (st == ST_OK) {
        cat_vars_t in;
        in.in_text(t.owner).in_text(t.tblname);
        st = cat_execute(cat_stmt(1048), &in);
    }
    if (st == ST_OK)
        st = xec_dr_upd_dict(t.owner, t.tblname, &t);
    // Reached after success and failure alike, so the descriptor is released on every path.
    tblinfo_free(&t);
    return st;
}

} // namespace

void sql_crview_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(create_view(*this)) : frame.status();
}

void sql_drview_t::execute(status_t &st, const char *, SQLCA *ca) {
    ddl_frame_t frame(ca);
    st = frame.ok() ? frame.fail(drop_view(*this)) : frame.status();
}
