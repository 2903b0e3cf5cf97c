// Constraint checks of the statements that change rows (cnst.h).
//
//   qt_restrict_t, et_pexpr_t, et_fldref_t ::cnst_replace_pexpr   the check predicate's column
//                           references become parameter markers
//   xec_chkcnst_t::xec_set_paramptrs, xec_execute     the check clauses over a row's values
//   xec_refcnst_t::xec_set_paramptrs, xec_execute     one-row lookups in the other table
//   insert_t, update_t, delete_t ::cnst_bld_*         the checkers of a statement's target
//   xec_get_const           constants of column defaults
#include "engine/exec/cnst.h"

#include "engine/exec/dml.h"

#include "engine/dict/catrun.h"
#include "engine/dict/catstmt.h"
#include "engine/dict/ddm.h"
#include "engine/exec/expr.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/fldl_val.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Rejects changed rows that break a check or referential constraint. The builders turn what the
// dictionary holds on a target table into checker objects: one check checker whose predicate takes
// its columns as numbered markers, and an array of referential checkers that each run a lookup.
// For a row, xec_set_paramptrs must run first, since it stores borrowed pointers to the row's
// values, and xec_execute then converts those values into the input SQLDA and gives ST_OK or
// ST_CONSTRAINT. Marker number, column list entry and SQLDA entry are matched by position alone,
// so their order must stay in step. The release functions null the pointers and counts they are
// given.
constexpr int CHK_TEXT = 10000;

tree_kids_t no_kids() { return tree_kids_t{}; }

// The value object of column colid in a field-value list, or null.
data_t *value_of(const fldl_val_t *list, int colid) {
    // The first match wins. A null result covers both a column that is not in the list and one
    // whose value pointer is null; callers cannot tell the two apart.
    for (int i = 0; list && i < list->count(); ++i)
        if (list->item(i)->fv_field == colid)
            return list->item(i)->value;
    return nullptr;
}

// The column a projected-expression reference stands for: followed through the projections
// below source down to the base column's reference.
const fldinfo_t *base_column(qexpinfo_t *ctx, qtree_t *source, int penum) {
    // get_expr also reports the node that owns the expression. When that expression is itself a
    // projected reference, the search goes on in the owner's left input with the new position,
    // until a real column turns up. Computed expressions end the search with null, and the limit
    // of 64 levels stops a walk that would not end.
    qtree_t *node = source;
    int col = penum;
    for (int depth = 0; node && depth < 64; ++depth) {
        qtree_t *owner = nullptr;
        etree_t *e = node->get_expr(ctx, col, owner);
        if (auto *f = dynamic_cast<et_fldref_t *>(e))
            return f->flds ? f->flds->at(0) : nullptr;
        auto *p = dynamic_cast<et_pexpr_t *>(e);
        if (!p || !owner)
            return nullptr;
        node = owner->lq();
        col = p->penum;
    }
    return nullptr;
}

// Each input entry from its value: -1 for a missing or NULL one, else the host form.
status_t fill_inputs(SQLDA *in, data_t *const *vals, int n, bool &any) {
    // any tells whether at least one entry was not NULL. For the values (NULL, 5) the indicators
    // become -1 and 0 and any is true; for (NULL, NULL) it stays false. A null SQLDA leaves
    // nothing to do and counts as success.
    any = false;
    for (int i = 0; in && i < n; ++i) {
        const data_t *v = vals ? vals[i] : nullptr;
        // The data buffer is not written for a NULL, so it may still hold the previous row's
        // value; the indicator has to be consulted before the data.
        if (!v || v->is_null()) {
            *in->ind[i] = -1;
            continue;
        }
        if (status_t st = v->data_to_host(in->data[i], in->type[i], in->len[i]); st != ST_OK)
            return st;
        *in->ind[i] = 0;
        any = true;
    }
    return ST_OK;
}

data_t **new_vals(int n) {
    // At least one slot is requested even for n = 0, so a null result means that memory ran out
    // and not that there are no parameters. The slots are not initialised; the callers fill each
    // one.
    auto **v = static_cast<data_t **>(hm_alloc(sizeof(data_t *) * (n > 0 ? n : 1)));
    if (!v)
        err_trace(MOD_XEC, "xec_set_paramptrs", "No mem !");
    return v;
}

// The texts that stand for defaults computed at each execution: their value is not the text.
bool computed_default(const char *text) {
    // The comparison is exact and case-sensitive: "sysdate" is recognised, while "SYSDATE" would
    // go on to be converted as an ordinary literal.
    for (const char *word : {"cur_user", "sysdate", "systime", "systimestamp", "uid"})
        if (std::strcmp(text, word) == 0)
            return true;
    return false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Column references to markers

et_param_t *cnst_get_paramref(int number, int second) {
    // Both numbers are narrowed to 16 bits, so they must fit that range.
    return new et_param_t(no_kids(), et_value_t{},
                          et_param_rec_t{static_cast<std::int16_t>(number), static_cast<std::int16_t>(second)});
}

status_t qt_restrict_t::cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&pred) {
    // The predicate is reached through its entry in the expression table, so a replaced root has
    // to be written back there as well as returned in pred. No entry or no expression is a success
    // with pred null.
    pe_entry_t *entry = ctx ? ctx->entry(predno) : nullptr;
    pred = entry ? entry->expr : nullptr;
    if (!pred)
        return ST_OK;
    etree_t *repl = pred;
    if (status_t st = pred->cnst_replace_pexpr(ctx, counter, cols, repl, lq()); st != ST_OK)
        err_trace(MOD_XEC, "restrict::cnst_replace_pexpr", "failed");
    if (repl != pred) {
        // The children are detached before the release, so that freeing the old root cannot reach
        // subtrees through it.
        pred->left = pred->right = nullptr;
        sql_tree_t::release(pred);
        entry->expr = repl;
    }
    pred = repl;
    return ST_OK;
}

status_t et_pexpr_t::cnst_replace_pexpr(qexpinfo_t *ctx, int &counter, sql_fldlist *&cols, etree_t *&repl,
                                        qtree_t *source) {
    repl = this;
    // The copied description comes from the base column, not from the projection, because the
    // row's values are later looked up by the base column's id.
    const fldinfo_t *f = base_column(ctx, source, penum);
    if (!f || !cols) {
        err_trace(MOD_XEC, "pexpr::cnst_replace_pexpr", "no base column");
        return ST_INTERNAL;
    }
    auto *copy = static_cast<fldinfo_t *>(hm_alloc(sizeof(fldinfo_t)));
    et_param_t *marker = cnst_get_paramref(counter, 0);
    // Both allocations are tested before cols or counter changes, so running out of memory leaves
    // the column list and the numbering in step.
    if (!copy || !marker) {
        hm_free(copy);
        sql_tree_t::release(marker);
        err_trace(MOD_XEC, "pexpr::cnst_replace_pexpr", "No mem !");
        return ST_NOMEM;
    }
    fldinfo_init(copy);
    fldinfo_copy(copy, f);
    // The copy must not keep a pointer to the block of the column it was taken from.
    copy->block = nullptr;
    // Every replaced reference adds one list entry and uses one number, even when a column
    // repeats. For a predicate on A, A and B with counter at k, the markers are k, k+1 and k+2 and
    // the list grows by A, A, B. xec_set_paramptrs depends on this order.
    cols->add(copy);
    ++counter;
    // The marker is only handed back; this node is not released here, so the caller has to swap
    // the pointer and dispose of the old node, as the restrict version does for the root.
    repl = marker;
    return ST_OK;
}

status_t et_fldref_t::cnst_replace_pexpr(qexpinfo_t *, int &, sql_fldlist *&, etree_t *&repl, qtree_t *) {
    err_trace(MOD_XEC, "fldref::cnst_replace_pexpr", "a column reference in a check predicate");
    repl = this;
    return ST_OK;
}

// ---------------------------------------------------------------------------------------------
// The check checker

status_t xec_chkcnst_t::xec_set_paramptrs(sql_fldlist *list, fldl_val_t *newrow, fldl_val_t *storedcols) {
    if (!qe || !qe->root)
        return ST_INTERNAL;
    // The predicate's tree is initialised again for each row, before its parameters are set.
    if (status_t st = qe->root->init(qe); st != ST_OK)
        return st;
    // The array is made on the first row and reused for later ones.
    if (!vals && !(vals = new_vals(nparams)))
        return ST_NOMEM;
    pl_iter_t it(*list);
    for (int i = 0; i < nparams; ++i) {
        auto *f = static_cast<const fldinfo_t *>(it.next());
        data_t *v = f ? value_of(newrow, f->colid.value()) : nullptr;
        // The new row takes precedence and the stored row supplies the columns a statement did not
        // set. If an update sets A only, a check on A and B reads A from newrow and B from
        // storedcols. A column found in neither stays null and is passed as NULL. The pointers are
        // borrowed, so both lists must live until xec_execute is done.
        vals[i] = v ? v : f ? value_of(storedcols, f->colid.value()) : nullptr;
    }
    return ST_OK;
}

status_t xec_chkcnst_t::xec_execute() {
    bool any = false;
    // The SQLDA has to be filled before set_params hands it to the predicate.
    if (status_t st = fill_inputs(in, vals, nparams, any); st != ST_OK)
        return st;
    if (!pred)
        return ST_INTERNAL;
    std::uint8_t bound = 0;
    if (status_t st = pred->set_params(1, qe, nullptr, in, bound); st != ST_OK)
        return st;
    int truth = TV_UNKNOWN;
    if (status_t st = pred->execute(qe, truth); st != ST_OK)
        return st;
    return truth == TV_TRUE ? status_t(ST_OK) : status_t(ST_CONSTRAINT);
}

// ---------------------------------------------------------------------------------------------
// The referential checker

status_t xec_refcnst_t::xec_set_paramptrs(ptr_list_t *keycols, sql_fldlist *assigned, fldl_val_t *newrow,
                                          fldl_val_t *storedcols) {
    // The number of key columns is taken from the lookup's SQLDA, so keycols must list this
    // table's columns in the order of the lookup's inputs.
    const int n = in ? in->n_alloc : 0;
    if (!vals && !(vals = new_vals(n)))
        return ST_NOMEM;
    pl_iter_t it(*keycols);
    for (int i = 0; i < n; ++i) {
        auto *key = static_cast<const fldinfo_t *>(it.next());
        vals[i] = nullptr;
        if (!key)
            continue;
        // Assigned columns are matched to the key by name, and the whole list is scanned, so the
        // last match would win. With no assigned list, every key value comes from the stored row.
        const fldinfo_t *set = nullptr;
        if (assigned) {
            pl_iter_t ai(*assigned);
            while (auto *f = static_cast<const fldinfo_t *>(ai.next()))
                if (std::strcmp(f->colname, key->colname) == 0)
                    set = f;
        }
        // Unlike the check checker, an assigned column does not fall back to the stored value: a
        // missing new value must count as NULL, not as the old key. For a key (A, B) where only B
        // is assigned, A is read from storedcols and B from newrow.
        vals[i] = set ? value_of(newrow, set->colid.value()) : value_of(storedcols, key->colid.value());
    }
    return ST_OK;
}

status_t xec_refcnst_t::xec_execute(int kind) {
    const int n = in ? in->n_alloc : 0;
    bool any = false;
    if (status_t st = fill_inputs(in, vals, n, any); st != ST_OK)
        return st;
    if (!any)
        return ST_OK; // a key of only NULLs constrains nothing
    // Tested only after the NULL shortcut, so a key made up of NULLs succeeds without a usable
    // lookup statement.
    if (!text || !stmtid || !out)
        return ST_INTERNAL;
    cat_vars_t inputs;
    for (int i = 0; i < n; ++i)
        inputs.in_host(in->type[i], in->len[i], in->data[i], *in->ind[i] == -1);
    // The fetched number is never read; the result variable is there because the lookup selects a
    // column, and only whether a row arrives matters.
    std::int32_t one = 0, ind = 0;
    cat_vars_t result;
    result.out_int(&one, &ind);
    if (!inputs.ok())
        return ST_TEXT_LONG;
    cat_scope_t scope(sys_schema());
    cat_runner_t &runner = cat_runner();
    SQLCA ca;
    sqlca_init(&ca);
    status_t st = ST_OK;
    runner.open(st, sys_schema(), stmtid, 0, text, &inputs, &ca);
    // The runner can report failure in the status or in the SQLCA, so a negative sqlcode is folded
    // into st after each of open and fetch.
    if (st == ST_OK && ca.sqlcode < 0)
        st = ca.sqlcode;
    if (st != ST_OK)
        return st;
    // Cleared again so that the sqlcode tested below belongs to the fetch and not to the open.
    sqlca_init(&ca);
    runner.fetch(st, sys_schema(), stmtid, 0, text, result, &ca);
    if (st == ST_OK && ca.sqlcode < 0)
        st = ca.sqlcode;
    // Must be worked out before the close, while ca and st still describe the fetch.
    const bool found = st == ST_OK && ca.sqlcode != ST_NODATA;
    status_t closed = ST_OK;
    SQLCA cca;
    sqlca_init(&cca);
    // The close runs even when the fetch failed, so that the cursor does not stay open for the
    // next row. It has its own status and SQLCA, which keeps it from overwriting the fetch's
    // error; that error is returned in preference to a failed close.
    runner.close(closed, sys_schema(), stmtid, 0, text, &cca);
    if (st != ST_OK)
        return st;
    if (closed != ST_OK) {
        err_trace(MOD_XEC, "xec_execute", "close failed");
        return -1;
    }
    // The same lookup serves both directions: with XEC_REF_EXISTS a row must be found, with any
    // other kind none may be found.
    const bool holds = kind == XEC_REF_EXISTS ? found : !found;
    return holds ? status_t(ST_OK) : status_t(ST_CONSTRAINT);
}

// ---------------------------------------------------------------------------------------------
// Constants of column defaults

etree_t *xec_get_const(const char *text, int type, status_t &st) {
    st = ST_OK;
    et_const_rec_t rec;
    data_t *value = nullptr;
    if (!text) {
        rec.null = 1;
    } else {
        const std::size_t n = std::strlen(text) + 1;
        if ((rec.text = static_cast<char *>(hm_alloc(n))))
            std::memcpy(rec.text, text, n);
        else
            err_trace(MOD_XEC, "xec_get_const", "No mem !");
        switch (type) {
        case DT_VARCHAR:
        case DT_CHAR:
        case DT_VARBINARY:
        case DT_SMALLINT:
        case DT_INTEGER:
        case DT_REAL:
        case DT_FLOAT:
        case DT_NUMERIC:
        case DT_MONEY:
        case DT_DATE:
        case DT_TIME:
        case DT_TIMESTAMP: {
            const int len = static_cast<int>(n - 1);
            // The width is the text's length, at least 1 so that an empty text still gets a valid
            // size, or a fixed 32 for the two decimal types. It is packed above the low byte:
            // "abc" as DT_CHAR gives 3 * 256 = 768, and a DT_NUMERIC gives 32 * 256 + 16 = 8208.
            const int width = type == DT_NUMERIC || type == DT_MONEY ? 32 : len > 0 ? len : 1;
            value = data_get_obj(static_cast<dtype_id>(type), (width << 8) | (type == DT_NUMERIC ? 16 : 0), 0);
            if (!value)
                err_trace(MOD_XEC, "xec_get_const", "No mem !");
            else if (!computed_default(text))
                st = value->host_to_data(text, HOST_TEXT, len + 1);
            break;
        }
        default: break; // no value class of its own
        }
    }
    auto *node = new et_const_t(no_kids(), et_value_t{value, 0}, rec);
    // Until the node exists nothing else owns the value object, so it is deleted here.
    if (!node) {
        delete value;
        err_trace(MOD_XEC, "xec_get_const", "No mem !");
    }
    return node;
}

// ---------------------------------------------------------------------------------------------
// Builders

namespace {

// The statement and the side of the constraint it touches: the FRN kinds check this table's
// foreign keys, the PRM kinds the keys other tables refer to.
enum refside : int { INS_FRN, UPD_FRN, UPD_PRM, DEL_PRM };

// The dictionary's two lists for the lookup kind; both null when an update finds none.
status_t constraint_lists(refside kind, const tblinfo_t &t, const ptr_list_t *assigned, ptr_list_t *&mine,
                          ptr_list_t *&other) {
    // The two lists run parallel: the i-th record of mine and the i-th of other describe the two
    // sides of one constraint. Only the update kinds pass the assigned columns, which narrow the
    // constraints to those the update can affect.
    status_t st = ST_OK;
    mine = other = nullptr;
    switch (kind) {
    case INS_FRN: ddm_get_insfrncnstrs(st, t.owner, t.tblname, &mine, &other); break;
    case UPD_FRN: ddm_get_updfrncnstrs(st, t.owner, t.tblname, assigned, &mine, &other); break;
    case UPD_PRM: ddm_get_updprmcnstrs(st, t.owner, t.tblname, assigned, &mine, &other); break;
    case DEL_PRM: ddm_get_delprmcnstrs(st, t.owner, t.tblname, &mine, &other); break;
    }
    return st;
}

// The referential checkers of the target: one per pair of constraint records; mine (this
// table's key columns) is handed back through keys.
status_t build_refs(refside kind, const tblinfo_t &t, const ptr_list_t *assigned, std::int16_t &count,
                    xec_refcnst_t **&refs, ptr_list_t *&keys) {
    count = 0;
    refs = nullptr;
    keys = nullptr;
    ptr_list_t *mine = nullptr, *other = nullptr;
    if (status_t st = constraint_lists(kind, t, assigned, mine, other); st != ST_OK)
        return st;
    // For an update, missing lists just mean there is nothing to check, and the caller gets no
    // checkers and a null keys. An insert or delete is expected to come here only when constraints
    // exist, so there it is reported as a broken invariant.
    if (!mine || !other) {
        xec_free_keylists(mine);
        xec_free_keylists(other);
        if (kind == INS_FRN || kind == DEL_PRM)
            ERR_INVARIANT(MOD_XEC, "cnst_bld", "constraint lists missing");
        return ST_OK;
    }
    const int n = mine->count();
    if (other->count() != n)
        err_trace(MOD_XEC, "cnst_bld", "the two sides differ in count");
    status_t st = ST_OK;
    if (n > 0 && !(refs = static_cast<xec_refcnst_t **>(hm_alloc(sizeof(xec_refcnst_t *) * n)))) {
        err_trace(MOD_XEC, "cnst_bld", "No mem !");
        st = ST_NOMEM;
    }
    pl_iter_t mi(*mine), oi(*other);
    for (int i = 0; st == ST_OK && i < n; ++i) {
        auto *mc = static_cast<const sql_cnstdef_t *>(mi.next());
        auto *oc = static_cast<const sql_cnstdef_t *>(oi.next());
        const altinfo_t *m = mc ? &mc->info : nullptr, *o = oc ? &oc->info : nullptr;
        if (!m || !o || !o->keycols)
            break;
        if (m->keycols && m->keycols->count() != o->keycols->count())
            err_trace(MOD_XEC, "cnst_bld", "the two keys differ in length");
        // The lookup is built from the other side's owner, table and key columns, while the values
        // come from this side's key at run time.
        refs[i] = new xec_refcnst_t(0, 0, o->refowner, o->reftbl, o->keycols, st);
        if (!refs[i]) {
            st = ST_NOMEM;
            break;
        }
        // Counted even if the constructor set a failing st, because the object exists and must be
        // deleted. The array is not zeroed, so count has to be exactly the number of filled slots
        // for the cleanup below.
        ++count;
    }
    xec_free_keylists(other);
    pl_iter_t ki(*mine);
    // The key columns need their column ids, since xec_set_paramptrs finds stored values by id.
    // After a failure the loops only run out without further lookups.
    while (auto *mc = static_cast<sql_cnstdef_t *>(ki.next())) {
        if (!mc->info.keycols || st != ST_OK)
            continue;
        pl_iter_t ci(*mc->info.keycols);
        while (auto *k = static_cast<fldinfo_t *>(ci.next()))
            if (st == ST_OK)
                ddm_get_fldid(st, t.owner, t.tblname, t.dblink, k);
    }
    if (st != ST_OK) {
        // xec_free_checkers takes a check checker by reference as well; there is none here, so it
        // gets a null one.
        xec_chkcnst_t *none = nullptr;
        xec_free_checkers(none, refs, count);
        xec_free_keylists(mine);
        return st;
    }
    // Ownership of mine passes to the caller, which releases it with xec_free_keylists.
    keys = mine;
    return ST_OK;
}

// "select 1 from "owner"."table" where " followed by the clauses.
status_t build_check(const tblinfo_t &t, const char *user, const ptr_list_t *assigned, xec_chkcnst_t *&chk,
                     sql_fldlist *&cols) {
    chk = nullptr;
    cols = nullptr;
    // Room for a name whose every character is doubled by quoting, plus the two quotes and the
    // terminator.
    char qowner[2 * DDM_NAME + 3], qtbl[2 * DDM_NAME + 3];
    if (!ddm_quoted(qowner, sizeof qowner, t.owner) || !ddm_quoted(qtbl, sizeof qtbl, t.tblname))
        return ST_TBL_NOTFOUND;
    std::vector<char> buffer(CHK_TEXT, '\0');
    char *text = buffer.data();
    int len = std::snprintf(text, CHK_TEXT, "select 1 from %s.%s where ", qowner, qtbl);
    status_t st = ST_OK;
    // The clause is written straight after the prefix, so only the rest of the buffer is offered.
    // CHK_TEXT must stay within 16 bits because the room is passed as an int16.
    const auto room = static_cast<std::int16_t>(CHK_TEXT - len);
    if (assigned)
        ddm_get_updchkclause(st, t.owner, t.tblname, text + len, assigned, room);
    else
        ddm_get_inschkclause(st, t.owner, t.tblname, text + len, room);
    if (st != ST_OK)
        return st;
    // No clause was appended. For an update this means no check concerns the assigned columns, and
    // chk and cols stay null; for an insert it is an error, so that builder is meant only for
    // tables with check clauses.
    if (text[len] == '\0')
        return assigned ? status_t(ST_OK) : status_t(ST_INTERNAL);
    if (!(cols = new (on_heap) sql_fldlist(0)))
        return ST_NOMEM;
    chk = new xec_chkcnst_t(0, text, user, cols, st);
    if (!chk)
        st = ST_NOMEM;
    if (st != ST_OK) {
        delete chk;
        chk = nullptr;
        hm_free(cols);
        cols = nullptr;
        return st;
    }
    // The checker and the caller's cols now name the same list. The link is made only on success;
    // on the failure path cols is released separately.
    chk->cols = cols;
    return ST_OK;
}

const ptr_list_t *assigned_columns(sql_update_t &u) {
    // Each block slot is read as a field list pointer, and the one at lastblk holds the columns
    // the update assigns. An index outside 0 to UPDATE_BLOCKS - 1 yields null.
    auto **levels = reinterpret_cast<sql_fldlist **>(u.blocks);
    return u.lastblk >= 0 && u.lastblk < UPDATE_BLOCKS ? levels[u.lastblk] : nullptr;
}

} // namespace

status_t sql_insert_t::cnst_bld_chktree(sql_fldlist *&list) { return build_check(tbl, user, nullptr, chk, list); }

status_t sql_insert_t::cnst_bld_frntree(ptr_list_t *&keys) {
    return build_refs(INS_FRN, tbl, nullptr, nfrn, frn, keys);
}

status_t sql_update_t::cnst_bld_chktree(sql_fldlist *&list) {
    const ptr_list_t *assigned = assigned_columns(*this);
    // The target is the last entry of rows. Without a target or an assigned list no checker is
    // built, and that is a success.
    tblinfo_t *t = rows ? static_cast<tblinfo_t *>(dls_last(rows)) : nullptr;
    return t && assigned ? build_check(*t, user, assigned, chk, list) : status_t(ST_OK);
}

status_t sql_update_t::cnst_bld_frntree(ptr_list_t *&keys) {
    tblinfo_t *t = rows ? static_cast<tblinfo_t *>(dls_last(rows)) : nullptr;
    return t ? build_refs(UPD_FRN, *t, assigned_columns(*this), nfrn, frn, keys) : status_t(ST_OK);
}

status_t sql_update_t::cnst_bld_prmtree(ptr_list_t *&keys) {
    tblinfo_t *t = rows ? static_cast<tblinfo_t *>(dls_last(rows)) : nullptr;
    return t ? build_refs(UPD_PRM, *t, assigned_columns(*this), nprm, prm, keys) : status_t(ST_OK);
}

status_t sql_delete_t::cnst_bld_prmtree(ptr_list_t *&keys) {
    tblinfo_t *t = rows ? static_cast<tblinfo_t *>(dls_last(rows)) : nullptr;
    return t ? build_refs(DEL_PRM, *t, nullptr, nprm, prm, keys) : status_t(ST_OK);
}

// ---------------------------------------------------------------------------------------------
// Lists and releases

ptr_list_t *xec_keylist_at(ptr_list_t *cnstrs, int i) {
    // The returned list still belongs to the constraint record, so it must not be used after
    // xec_free_keylists.
    auto *c = cnstrs ? static_cast<sql_cnstdef_t *>(cnstrs->nth(i)) : nullptr;
    return c ? c->info.keycols : nullptr;
}

void xec_free_keylists(ptr_list_t *&cnstrs) {
    ddm_free_cnstrlist(cnstrs);
    cnstrs = nullptr;
}

status_t xec_key_colid(const tblinfo_t &tbl, const fldinfo_t &key, fldinfo_t &out) {
    // Only the name is taken from key; the id is looked up afresh in tbl, so out is right even
    // when key describes a column of another table.
    fldinfo_init(&out);
    ddm_name_copy(out.colname, key.colname, sizeof out.colname);
    status_t st;
    ddm_get_fldid(st, tbl.owner, tbl.tblname, tbl.dblink, &out);
    return st;
}

void xec_free_values(fldl_val_t *&list) {
    for (int i = 0; list && i < list->count(); ++i) {
        // A checker whose vals were set from this list is left with dangling pointers, so
        // xec_set_paramptrs must run again before its next xec_execute.
        delete list->item(i)->value;
        list->item(i)->value = nullptr;
    }
    if (list)
        vl_delete(list);
    list = nullptr;
}

void xec_free_idxlist(xec_envent_t *&sums, std::int16_t &count) {
    // The array is raw heap memory freed without destructors, so each value has to be deleted by
    // hand first.
    for (int i = 0; sums && i < count; ++i)
        delete sums[i].value;
    hm_free(sums);
    sums = nullptr;
    count = 0;
}

void xec_free_checkers(xec_chkcnst_t *&chk, xec_refcnst_t **&refs, std::int16_t &count) {
    delete chk;
    chk = nullptr;
    // Only the first count slots are touched, which lets build_refs use this on a partly filled
    // array. Nulling everything makes a second call harmless.
    for (int i = 0; refs && i < count; ++i)
        delete refs[i];
    hm_free(refs);
    refs = nullptr;
    count = 0;
}
