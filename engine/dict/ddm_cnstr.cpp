// Catalog writers of constraints: the rows of the five constraint tables, one catalog statement
// a row, and a key constraint's index made and dropped through SQL templates.
#include "engine/dict/ddm.h"

#include "engine/dict/catrun.h"
#include "engine/dict/sqllist.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int CHK_PIECE = DDM_PIECE;     // characters of one stored check-text piece
constexpr int QUOTED = 2 * DDM_NAME + 3; // a name as a delimited identifier

// Binds owner first and table second, so the numbered statement must take its parameters in that
// order. The status of the execution goes back unchanged.
status_t by_table(int number, const char *owner, const char *tblname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname);
    return cat_execute(cat_stmt(number), &in);
}

status_t by_cnstr(int number, const char *owner, const char *tblname, const char *cnstname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname);
    return cat_execute(cat_stmt(number), &in);
}

// Maps kinds 0 to 3 to their catalog letters; a kind outside that range gives an empty string.
// store_item relies on this when it passes -1 for a referenced key whose type is not known yet.
const char *cnstr_type(std::int32_t kind) {
    static const char *const types[] = {"P", "U", "F", "C"};
    return kind >= 0 && kind < 4 ? types[kind] : "";
}

// The column names of a list, each delimited, joined with "," into out; false when the list
// does not fit.
bool join_columns(char *out, std::size_t size, const ptr_list_t *cols) {
    // at counts the characters already in out, without the terminator. A null list leaves out
    // empty and counts as success.
    std::size_t at = 0;
    out[0] = '\0';
    if (!cols)
        return true;
    pl_iter_t it(*cols);
    while (auto *f = static_cast<const fldinfo_t *>(it.next())) {
        char q[QUOTED];
        if (!ddm_quoted(q, sizeof q, f->colname))
            return false;
        // The comma is counted from the second name on. If the quoted names take 3 characters
        // each, the first pass adds 3 and the second 4, so at ends at 7 and out needs at least 8
        // bytes, the last for the terminator.
        const std::size_t n = std::strlen(q) + (at ? 1 : 0);
        if (at + n >= size)
            return false;
        std::snprintf(out + at, size - at, "%s%s", at ? "," : "", q);
        at += n;
    }
    return true;
}

// The rows of one constraint item: its renamed references, its row, its referenced key and
// check text, its columns.
status_t store_item(const char *owner, const char *tblname, const altinfo_t &a, int placeholder) {
    status_t st;
    // References recorded under the earlier names are moved to this constraint's name before its
    // own rows are written; the first failure ends the item.
    if (a.earlier) {
        pl_iter_t it(*a.earlier);
        while (auto *e = static_cast<const id_item_t *>(it.next())) {
            ddm_updt_refcnstr(st, owner, tblname, a.cnstname, e->name);
            if (st != ST_OK)
                return st;
        }
    }
    ddm_ins_tblcnstr(st, owner, tblname, a.cnstname, a.kind, a.idxname);
    if (st != ST_OK)
        return st;
    // Kind 2 is the foreign key, the F of cnstr_type.
    if (a.kind == 2) {
        ddm_ins_refcnstr(st, owner, tblname, &a);
        if (st != ST_OK)
            return st;
        // A non-zero placeholder argument suppresses the rows for the referenced table, even when
        // reftblid is -1.
        if (placeholder == 0 && a.reftblid == -1) {
            // The referenced table comes later: its key is written now, a primary key when the
            // foreign key names no columns, else a key of those columns without a type.
            auto *first = a.refcols ? static_cast<const fldinfo_t *>(a.refcols->nth(0)) : nullptr;
            // A list whose first column has an empty name counts as naming no columns, just like a
            // missing list.
            const bool named = first && first->colname[0];
            // Kind 0 is stored as P, kind -1 as an empty type. A reference to T(x, y) gives a row
            // with the empty type and then x and y as key columns 0 and 1; a reference to plain T
            // gives one P row without columns.
            ddm_ins_tblcnstr(st, a.refowner, a.reftbl, a.refkey, named ? -1 : 0, a.idxname);
            if (st != ST_OK)
                return st;
            if (named) {
                pl_iter_t it(*a.refcols);
                std::int32_t pos = 0;
                while (auto *f = static_cast<const fldinfo_t *>(it.next())) {
                    ddm_ins_keycol(st, a.refowner, a.reftbl, a.refkey, f, pos++);
                    if (st != ST_OK)
                        return st;
                }
            }
        }
    }
    if (a.kind == 3) {
        ddm_ins_chkclause(st, owner, tblname, &a);
        if (st != ST_OK)
            return st;
    }
    if (!a.keycols)
        return ST_OK;
    pl_iter_t it(*a.keycols);
    // Positions start at 0 and follow list order; a check column is stored without one.
    std::int32_t pos = 0;
    while (auto *f = static_cast<const fldinfo_t *>(it.next())) {
        if (a.kind == 3)
            ddm_ins_chkcol(st, owner, tblname, &a, f);
        else
            ddm_ins_keycol(st, owner, tblname, a.cnstname, f, pos++);
        if (st != ST_OK)
            return st;
    }
    return ST_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Row writers

void ddm_ins_tblcnstr(status_t &st, const char *owner, const char *tblname, const char *cnstname, std::int32_t kind,
                      const char *idxname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname).in_text(cnstr_type(kind), 2).in_text(idxname);
    st = cat_execute(cat_stmt(1070), &in);
}

void ddm_ins_keycol(status_t &st, const char *owner, const char *tblname, const char *cnstname, const fldinfo_t *col,
                    std::int32_t pos) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname).in_text(col->colname).in_int(pos);
    st = cat_execute(cat_stmt(1067), &in);
}

void ddm_ins_refcnstr(status_t &st, const char *owner, const char *tblname, const altinfo_t *item) {
    // Owner, table and constraint name identify the referencing side; the referenced owner, table
    // and key follow.
    cat_vars_t in;
    in.in_text(owner)
        .in_text(tblname)
        .in_text(item->cnstname)
        .in_text(item->refowner)
        .in_text(item->reftbl)
        .in_text(item->refkey)
        .in_text("D", 2);
    st = cat_execute(cat_stmt(1068), &in);
}

// Cuts the check text into pieces of CHK_PIECE characters, one row each, numbered from 0 so that
// the text can be put together again in order. A text of CHK_PIECE + 10 characters gives piece 0
// at full length and piece 1 with 10. A null or empty text writes no row and leaves ST_OK. A
// failing insert ends the loop with the earlier pieces already executed.
void ddm_ins_chkclause(status_t &st, const char *owner, const char *tblname, const altinfo_t *item) {
    st = ST_OK;
    const char *text = item->chktext ? item->chktext : "";
    const std::size_t n = std::strlen(text);
    for (std::size_t at = 0, seq = 0; at < n && st == ST_OK; at += CHK_PIECE, ++seq) {
        char piece[CHK_PIECE + 1];
        const std::size_t len = n - at < CHK_PIECE ? n - at : CHK_PIECE;
        std::memcpy(piece, text + at, len);
        piece[len] = '\0';
        cat_vars_t in;
        in.in_text(owner)
            .in_text(tblname)
            .in_text(item->cnstname)
            .in_int(static_cast<std::int32_t>(seq))
            .in_text(piece, CHK_PIECE + 1);
        st = cat_execute(cat_stmt(1069), &in);
    }
}

void ddm_ins_chkcol(status_t &st, const char *owner, const char *tblname, const altinfo_t *item, const fldinfo_t *col) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(item->cnstname).in_text(col->colname);
    st = cat_execute(cat_stmt(1066), &in);
}

// The new name is bound ahead of owner and table, unlike the order of this function's parameters.
void ddm_updt_refcnstr(status_t &st, const char *owner, const char *tblname, const char *newname, const char *oldname) {
    cat_vars_t in;
    in.in_text(newname).in_text(owner).in_text(tblname).in_text(oldname);
    st = cat_execute(cat_stmt(1077), &in);
}

// ---------------------------------------------------------------------------------------------
// Deletes

void ddm_del_refcnstrs(status_t &st, const char *owner, const char *tblname) { st = by_table(1078, owner, tblname); }

void ddm_del_keycols(status_t &st, const char *owner, const char *tblname) { st = by_table(1079, owner, tblname); }

void ddm_del_tblcnstrs(status_t &st, const char *owner, const char *tblname) { st = by_table(1080, owner, tblname); }

void ddm_del_chkcnstrs(status_t &st, const char *owner, const char *tblname) { st = by_table(1081, owner, tblname); }

void ddm_del_chkcols(status_t &st, const char *owner, const char *tblname) { st = by_table(1082, owner, tblname); }

// Two statements are needed; the second runs only after the first succeeded, so on failure st is
// the status of the one that stopped.
void ddm_del_refkeys(status_t &st, const char *owner, const char *tblname) {
    st = by_table(1083, owner, tblname);
    if (st == ST_OK)
        st = by_table(1084, owner, tblname);
}

// This and the next four functions each run one statement for a single constraint, so removing a
// whole constraint takes several of them.
void ddm_del_cnstr_ref(status_t &st, const char *owner, const char *tblname, const char *cnstname) {
    st = by_cnstr(1093, owner, tblname, cnstname);
}

void ddm_del_cnstr_keycols(status_t &st, const char *owner, const char *tblname, const char *cnstname) {
    st = by_cnstr(1094, owner, tblname, cnstname);
}

void ddm_del_cnstr_row(status_t &st, const char *owner, const char *tblname, const char *cnstname) {
    st = by_cnstr(1095, owner, tblname, cnstname);
}

void ddm_del_cnstr_chk(status_t &st, const char *owner, const char *tblname, const char *cnstname) {
    st = by_cnstr(1096, owner, tblname, cnstname);
}

void ddm_del_cnstr_chkcols(status_t &st, const char *owner, const char *tblname, const char *cnstname) {
    st = by_cnstr(1097, owner, tblname, cnstname);
}

// ---------------------------------------------------------------------------------------------
// All constraints of a table

void ddm_ins_cnstrs(status_t &st, const char *owner, const char *tblname, const ptr_list_t *items, int placeholder) {
    // Old constraint and key-column rows go first, so that storing a list again does not add to
    // them. The deletes for reference and check rows are not called here.
    ddm_del_tblcnstrs(st, owner, tblname);
    if (st == ST_OK)
        ddm_del_keycols(st, owner, tblname);
    // A null list is valid: the deletes above are then the whole work.
    if (st != ST_OK || !items)
        return;
    pl_iter_t it(*items);
    // Items are stored in list order, and the first failure stops the loop with the rows of
    // earlier items already written.
    while (auto *rec = static_cast<const sql_cnstdef_t *>(it.next()))
        if ((st = store_item(owner, tblname, rec->info, placeholder)) != ST_OK)
            return;
}

// ---------------------------------------------------------------------------------------------
// Constraint indexes

void ddm_crt_cnstidx(status_t &st, const char *idxname, const char *owner, const char *tblname, const ptr_list_t *cols,
                     int unique, SQLCA *ca) {
    // Pairs with cat_uenv below, which needs the value left in previous: once this call has
    // succeeded, no return may come between the two.
    xec_env_t *previous = nullptr;
    if ((st = cat_senv(&previous, ca)) != ST_OK)
        return;
    char qidx[QUOTED], qowner[QUOTED], qtbl[QUOTED], list[CAT_TEXT_MAX];
    // An overlong name or column list sets ST_TEXT_LONG in place of returning, so that control
    // still reaches cat_uenv.
    if (!ddm_quoted(qidx, sizeof qidx, idxname) || !ddm_quoted(qowner, sizeof qowner, owner) ||
        !ddm_quoted(qtbl, sizeof qtbl, tblname) || !join_columns(list, sizeof list, cols)) {
        st = ST_TEXT_LONG;
    } else {
        std::int32_t work = 0;
        st = cat_prepexec(cat_tmpl(1002), owner, &work, unique ? "unique" : "", qidx, qowner, qtbl, list);
    }
    cat_uenv(previous);
}

void ddm_drop_cnstidx(status_t &st, const char *owner, const char *tblname, const char *idxname) {
    char qidx[QUOTED], qowner[QUOTED], qtbl[QUOTED];
    if (!ddm_quoted(qidx, sizeof qidx, idxname) || !ddm_quoted(qowner, sizeof qowner, owner) ||
        !ddm_quoted(qtbl, sizeof qtbl, tblname)) {
        st = ST_TEXT_LONG;
        return;
    }
    std::int32_t work = 0;
    st = cat_prepexec(cat_tmpl(1003), owner, &work, qidx, qowner, qtbl);
    // The caches are reset whatever the statement returned, because records kept for this table
    // could still describe the dropped index.
    ddm_reset_caches();
}
