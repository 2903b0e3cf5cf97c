// The grammar's actions of the definition and administrative statements (see psr_act.h):
// CREATE TABLE and CREATE VIEW, GRANT and REVOKE, indexes, synonyms, database links, ALTER
// TABLE, table spaces and the log, LOCK TABLE, RENAME and UPDATE STATISTICS.
#include "engine/front/model/nodekind.h"
#include "engine/front/parser/grammar/psr_act.h"

#include "engine/dict/ddm.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr_types.h"
#include "engine/runtime/conntgt.h"
#include "engine/runtime/heap.h"

#include "psr_gram.hh"

#include <cstdio>
#include <cstring>

namespace {

// The actions share their state through this environment: one leaves a name, column or list there
// and a later one picks it up, so results depend on the grammar calling them in order. psr_cur_env
// is dereferenced untested and must be set before any action runs.
psr_env_t &env() { return *psr_cur_env; }

// The bound is DDM_NAME, so the target needs that much room. File paths call ddm_name_copy
// directly with the size of their own buffer.
void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// Turns a status into the bool that the actions return. act_fail yields false, which is why
// "condition || act_fail(code)" serves as the failure exit throughout.
bool ok(status_t st) { return st == ST_OK || act_fail(st); }

bool nomem() { return act_fail(ST_NOMEM); }

// A name being defined: a reserved word is refused.
bool new_name(const char *name) { return !psr_is_reserved(name) || act_fail(ST_KEYWORD_NAME); }

// A one-column list naming a column.
sql_fldlist *one_column(const char *name) {
    // act_name_list takes the list by reference and opens a new one when it is null.
    ptr_list_t *list = nullptr;
    return act_name_list(list, name) ? static_cast<sql_fldlist *>(list) : nullptr;
}

// The column being defined must have a data type for a constraint that needs one.
bool typed_column() { return env().coldef.tyname[0] || act_fail(ST_INCONSISTENT); }

// Appends a column definition to the statement's list.
bool add_column(const sql_fdef_t &def) {
    psr_env_t &e = env();
    // The first column creates the list and returns here, because the append below needs an
    // existing list.
    if (!e.coldefs)
        return (e.coldefs = psr_get_fdeflist(def)) != nullptr || nomem();
    status_t st;
    sql_fdeflist_t *out;
    psr_append_fditem(st, e.coldefs, def, out);
    return ok(st);
}

// The constraint of the working table; its code is recorded.
bool constraint(int kind, ptr_list_t *cols, ptr_list_t *refcols, const char *chktext) {
    psr_env_t &e = env();
    status_t st;
    // The other table's names may still be there from an earlier REFERENCES, so they are passed on
    // for a foreign key only and are null for the other kinds.
    add_constraint(st, kind, cols, refcols, chktext, kind == CNST_FOREIGN ? e.other_owner : nullptr,
                   kind == CNST_FOREIGN ? e.other_tbl : nullptr);
    return ok(st);
}

// Copies n bytes and adds the zero byte, so the source need not be terminated. On null the caller
// reports the error.
char *heap_text(const char *text, int n) {
    auto *t = static_cast<char *>(psr_alloc(static_cast<std::size_t>(n) + 1, 0));
    if (t) {
        std::memcpy(t, text, static_cast<std::size_t>(n));
        t[n] = '\0';
    }
    return t;
}

// A value of the column's type: the test a default must pass.
bool assign_default(const data_t &value) {
    const sql_fdef_t &d = env().coldef;
    dtype_id type = data_get_typeid(d.tyname);
    // A negative type id gives no object, so an unknown type name ends in ST_INCONSISTENT like a
    // value that cannot be assigned.
    data_t *col = type >= 0 ? data_get_obj(type, d.size, 0) : nullptr;
    bool assigned = col && col->data_assign(value) == ST_OK;
    // A null value only tests whether the types go together; it leaves dflt untouched.
    if (assigned && !value.is_null()) {
        char text[PSR_TOKMAX + 1] = "";
        // The text is taken from the column's object and not from the value, so the default is
        // kept as the column's type writes it after conversion.
        data_to_text(*col, text, sizeof text);
        env().coldef.dflt = heap_text(text, static_cast<int>(std::strlen(text)));
        assigned = env().coldef.dflt != nullptr;
    }
    delete col;
    return assigned || act_fail(ST_INCONSISTENT);
}

// Null comes back both for a null list and for lack of memory. Callers test the input list first
// to tell the two apart.
sql_idlist *names_of(const ptr_list_t *cols) {
    if (!cols)
        return nullptr;
    auto *ids = new (on_heap) sql_idlist(0);
    if (!ids)
        return nullptr;
    pl_iter_t it(*cols);
    while (auto *f = static_cast<const fldinfo_t *>(it.next())) {
        auto *id = static_cast<id_item_t *>(psr_alloc(sizeof(id_item_t), 0));
        if (!id)
            return nullptr;
        name_copy(id->name, f->colname);
        ids->add(id);
    }
    return ids;
}

// The first name creates the list, so callers can start from a null pointer. On failure the error
// is already reported.
bool add_id(sql_idlist *&list, const char *name) {
    auto *id = static_cast<id_item_t *>(psr_alloc(sizeof(id_item_t), 0));
    if (!id || (!list && !(list = new (on_heap) sql_idlist(0))))
        return nomem();
    name_copy(id->name, name);
    list->add(id);
    return true;
}

// The column list of a query as written (c names) against its select list.
bool column_count(int c, qtree_t *q, bool computed, status_t missing) {
    // With c = 2 and three selected columns the result is ST_FEWER_COLUMNS; with c = 3 and two it
    // is ST_MORE_COLUMNS. With no names written the query has to supply them, so a computed column
    // fails with the caller's own code.
    sql_pelist *sel = q->psr_getpelist();
    int s = sel ? sel->count() : 0;
    if (c == 0)
        return !computed || act_fail(missing);
    if (c < s)
        return act_fail(ST_FEWER_COLUMNS);
    return c == s || act_fail(ST_MORE_COLUMNS);
}

// Accepts absolute paths only. strnlen stops at DDM_PATH, so a name that would leave no room for
// its zero byte gives n equal to DDM_PATH and is refused, as is an empty one.
bool file_name_ok(const char *file) {
    std::size_t n = strnlen(file, DDM_PATH);
    return (n >= 1 && n < DDM_PATH && file[0] == '/') || act_fail(ST_SYNTAX);
}

// Both 1 and 256000 pass, 0 and 256001 do not. As the callers refuse a file together with a size
// of 1 or more, -1 is the only size that can go with a file name.
bool size_ok(int size) { return size == -1 || (size >= 1 && size <= 256000) || act_fail(ST_BAD_SIZE); }

tblinfo_t named_table(const char *owner, const char *name) {
    tblinfo_t t;
    tblinfo_init(&t);
    name_copy(t.owner, owner);
    name_copy(t.tblname, name);
    return t;
}

// Whether a table, view or synonym of the owner and name exists.
bool table_exists(const char *owner, const char *name) {
    // Any status but ST_OK counts as absent. act_create_table_check makes its own lookup because
    // it must tell "not found" from other errors.
    tblinfo_t t = named_table(owner, name);
    status_t st;
    psr_chk_tbl(st, &t, 0, 0);
    return st == ST_OK;
}

// Last step of the statement actions. A null command is reported as lack of memory, so the result
// of a psr_get_... call can be passed in directly.
bool store(sql_cmd_t *stmt) {
    env().stmt = stmt;
    return stmt != nullptr || nomem();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CREATE TABLE

void act_new_table_name(const char *owner) { name_copy(env().stmt_owner, owner ? owner : env().user); }

// Needs act_new_table_name first, which sets stmt_owner. The owner and name are kept in new_owner
// and new_table for the rest of the statement.
bool act_create_table_check(const char *name) {
    psr_env_t &e = env();
    if (!new_name(name))
        return false;
    name_copy(e.new_owner, e.stmt_owner);
    name_copy(e.new_table, name);
    status_t st;
    ddm_is_systbl(st, e.new_owner, name, e.systbl);
    // A system table skips both the lock and the test for an existing table.
    if (!e.systbl) {
        // The lock is requested before the lookup, so that the answer is obtained with it already
        // held.
        psr_get_tbllock(st);
        if (!ok(st))
            return false;
        tblinfo_t t = named_table(e.new_owner, name);
        psr_chk_tbl(st, &t, 0, 0);
        if (st == ST_OK)
            return act_fail(ST_EXISTS);
        // Only "not found" clears the way; any other error of the lookup ends the statement.
        if (st != ST_TBL_NOTFOUND)
            return act_fail(st);
    }
    // The column and constraint actions that follow add to these lists and flags, so leftovers of
    // an earlier statement would end up in this table.
    e.colflag = 0;
    e.savetext = 0;
    e.cnstrs = e.keycnstrs = nullptr;
    e.coldefs = nullptr;
    return true;
}

bool act_column_name(const char *name) { return new_name(name); }

void act_column_defined(const char *name, const psr_dtype_t &type) {
    sql_fdef_t &d = env().coldef;
    // Clears the constraint flags and default of the column before, which would otherwise carry
    // over to this one.
    d = sql_fdef_t{};
    name_copy(d.name, name);
    name_copy(d.tyname, type.name);
    d.size = type.size;
    env().colflag = 1;
}

// The column joins the list only at its end, because the constraint and default actions change
// coldef in place until then.
bool act_column_end() {
    env().colflag = 0;
    return add_column(env().coldef);
}

// A null name empties the field, so that an unnamed constraint does not inherit the name of the
// one before.
void act_constraint_name(const char *name) { name_copy(env().cnstname, name ? name : ""); }

// Form 0 is NOT NULL alone, 1 adds UNIQUE and any other value a primary key. Only the last two
// need a data type, since a column list followed by a query may leave types out.
bool act_not_null(int form) {
    sql_fdef_t &d = env().coldef;
    if (form != 0 && !typed_column())
        return false;
    // One such clause is allowed for each column: form 0 followed by form 2 fails here, because
    // the first has already set notnull.
    if (d.notnull)
        return act_fail(ST_DUP_CONSTRAINT);
    d.notnull = 1;
    if (form == 0)
        return true;
    d.unique = form == 1 ? 1 : 0;
    sql_fldlist *col = one_column(d.name);
    return col && constraint(form == 1 ? CNST_UNIQUE : CNST_PRIMARY, col, nullptr, nullptr);
}

// Relies on act_referenced_table having stored the other table's owner and name, which
// constraint() reads from the environment. A column already marked NOT NULL is refused.
bool act_column_references(ptr_list_t *refcols) {
    const sql_fdef_t &d = env().coldef;
    if (!typed_column())
        return false;
    if (d.notnull)
        return act_fail(ST_DUP_CONSTRAINT);
    sql_fldlist *col = one_column(d.name);
    return col && constraint(CNST_FOREIGN, col, refcols, nullptr);
}

bool act_default_literal(etree_t *literal) {
    if (!typed_column())
        return false;
    // A null literal and a tree that holds no data both leave v null and are refused.
    data_t *v = literal ? literal->get_data() : nullptr;
    if (!v)
        return act_fail(ST_INCONSISTENT);
    if (!assign_default(*v))
        return false;
    // Set only after the value has passed, so a refused default does not mark the column.
    env().coldef.dkind = DDM_DFLT_LITERAL;
    return true;
}

// The value of such a default is not known while parsing. A null of the matching type is therefore
// assigned to the column to test the types: DDM_DFLT_SYSDATE, for example, tries a DT_DATE null.
// No text is stored, so dkind alone carries the default.
bool act_default_kind(int kind) {
    if (!typed_column())
        return false;
    static const struct {
        int kind;
        dtype_id type;
    } kinds[] = {{DDM_DFLT_USER, DT_VARCHAR},
                 {DDM_DFLT_SYSDATE, DT_DATE},
                 {DDM_DFLT_SYSTIME, DT_TIME},
                 {DDM_DFLT_SYSTIMESTAMP, DT_TIMESTAMP},
                 {DDM_DFLT_UID, DT_INTEGER}};
    // A kind that is not in the table passes without a type test and is just recorded below.
    for (const auto &k : kinds) {
        if (k.kind != kind)
            continue;
        data_t *v = data_get_obj(k.type, PSR_NAME << 8, 0);
        if (!v)
            return nomem();
        v->set_null();
        bool assigned = assign_default(*v);
        delete v;
        if (!assigned)
            return false;
    }
    env().coldef.dkind = kind;
    return true;
}

// An owner that is not written stays empty here and is not replaced by the user.
void act_referenced_table(const char *owner, const char *name) {
    name_copy(env().other_owner, owner ? owner : "");
    name_copy(env().other_tbl, name);
}

bool act_table_key(int kind, ptr_list_t *cols) { return constraint(kind, cols, nullptr, nullptr); }

bool act_table_foreign_key(ptr_list_t *cols, ptr_list_t *refcols) {
    return constraint(CNST_FOREIGN, cols, refcols, nullptr);
}

// From here the input is saved, so that act_check can keep the condition as text. Without a
// current slot nothing is started.
bool act_check_start() {
    act_clause(CL_CHECK);
    if (psr_lex_save_t *slot = psr_lex_current())
        psr_setsave_input(slot);
    return true;
}

bool act_check(qt_restrict_t *cond) {
    char text[PSR_SAVEMAX + 1];
    int n = psr_get_savedtext(text);
    // Ends the CL_CHECK clause that act_check_start began.
    act_clause(CL_SELECT);
    etree_t *pred = cond ? psr_expr(cond->predno) : nullptr;
    sql_fldlist *cols = nullptr;
    if (pred)
        pred->get_chkcols(cols);
    // The condition must name at least one column: CHECK (1 = 1) is refused. A missing condition
    // or predicate also ends here, because cols then stays null.
    if (!cols || cols->count() == 0)
        return act_fail(ST_COL_NOTFOUND);
    // The saved text sits in a local buffer, so the constraint gets a heap copy that outlives this
    // call.
    char *chktext = heap_text(text, n);
    return (chktext || nomem()) && constraint(CNST_CHECK, cols, nullptr, chktext);
}

bool act_column_group(const char *name, ptr_list_t *cols) {
    status_t st;
    psr_add_colgroup(st, name, cols);
    return ok(st);
}

bool act_column_types_check(int written) {
    psr_env_t &e = env();
    // With no column list the columns must come from a query. The empty list makes count() return
    // 0 in act_create_table, which then takes the query's own names.
    if (!written) {
        e.savetext = 1;
        return (e.coldefs = new (on_heap) sql_fdeflist_t(0)) != nullptr || nomem();
    }
    if (!e.coldefs)
        return act_fail(ST_NOTIMPL);
    // A single column without a type makes the query mandatory: (a integer, b) sets savetext
    // because of b.
    pl_iter_t it(*e.coldefs);
    while (auto *d = static_cast<const sql_fdef_t *>(it.next()))
        if (!d->tyname[0])
            e.savetext = 1;
    return true;
}

bool act_tablespace(const char *name, int &id) {
    tsinfo_t &ts = env().ts;
    ts = tsinfo_t{};
    name_copy(ts.owner, env().user);
    name_copy(ts.name, name ? name : "system");
    // Set to -1 before the lookup so that a negative id afterwards shows that none was filled in.
    // That is an error only for a space named in the statement, not for the default "system".
    ts.id = -1;
    status_t st;
    psr_get_tblspace(st, ts);
    if (st != ST_OK)
        return act_fail(ST_NO_TBLSPACE);
    if (name && ts.id < 0)
        return act_fail(ST_TS_NOFILES);
    id = ts.id;
    return true;
}

// The range is 0 to 99. The value is handed out even when it is refused, so the caller must go by
// the result.
bool act_pctfree(int value, int &out) {
    out = value;
    return (value >= 0 && value <= 99) || act_fail(ST_BAD_PCTFREE);
}

bool act_as_start() {
    // act_create_table reads this flag as "a query is required".
    env().savetext = 1;
    if (psr_lex_save_t *slot = psr_lex_current())
        psr_setsave_input(slot);
    return true;
}

// save_drop is the length of the word plus the zero byte that sizeof counts: 16 for the 15
// characters of storage_manager, 19 for the 18 of storage_attributes. After any other token it
// stays as it was.
void act_as_end(int lookahead) {
    // The token after the query was read to end it and saved with it; it is no part of it.
    if (lookahead == T_STORAGE_MANAGER)
        env().save_drop = sizeof "storage_manager";
    else if (lookahead == T_STORAGE_ATTRIBUTES)
        env().save_drop = sizeof "storage_attributes";
    if (psr_lex_save_t *slot = psr_lex_current())
        psr_stopsave_input(slot);
}

bool act_create_table(const char *name, int tsid, int pctfree, int storein, qtree_t *q, const char *manager,
                      const char *attributes) {
    psr_env_t &e = env();
    qtree_t *tree = nullptr;
    // Set by AS or by a column without a type. When it is clear, the query is not looked at and
    // the command gets a null tree.
    if (e.savetext) {
        if (!q || q->get_exprtype() != 2)
            return act_fail(ST_SYNTAX);
        sql_pelist *sel = q->psr_getpelist();
        // Any one of these three makes the written column names compulsory, because the query then
        // cannot name all its columns itself.
        bool computed = psr_chkif_qs_has_exprs() || q->nodetype() != NODE_PROJECT || psr_chkif_exprs(sel);
        if (!column_count(e.coldefs->count(), q, computed, ST_TABLE_COLLIST))
            return false;
        status_t st;
        // The column definitions are handed over before the query tree is built; act_create_view
        // keeps the same order.
        psr_set_flds(st, e.coldefs);
        if (!ok(st))
            return false;
        e.blkkind = 0;
        if (!act_query_tree(q, tree))
            return false;
    }
    status_t st = ST_OK;
    // A system table skips this call, and st keeps its initial ST_OK for the test below.
    if (!e.systbl)
        psr_get_reftbls(st, e.stmt_owner, name);
    if (!ok(st))
        return false;
    sql_crtbl_t *stmt = nullptr;
    psr_get_crtbl_cmd(st, name, e.coldefs, static_cast<std::int16_t>(tsid), static_cast<std::int16_t>(pctfree), tree,
                      e.cnstrs, e.keycnstrs, static_cast<std::uint8_t>(storein), manager, attributes, stmt);
    return ok(st) && store(stmt);
}

// ---------------------------------------------------------------------------------------------
// CREATE VIEW

bool act_view_name(const char *name) { return new_name(name); }

bool act_view_column(ptr_list_t *&list, const char *name) {
    if (!new_name(name))
        return false;
    // Only the name is filled in; a view column is written without type or size.
    sql_fdef_t def{};
    name_copy(def.name, name);
    if (!list)
        return (list = psr_get_fdeflist(def)) != nullptr || nomem();
    status_t st;
    sql_fdeflist_t *out;
    psr_append_fditem(st, static_cast<sql_fdeflist_t *>(list), def, out);
    return ok(st);
}

void act_view_save_start() {
    if (psr_lex_save_t *slot = psr_lex_current())
        psr_setsave_input(slot);
}

// The count is checked as soon as the query has been read, and saving of its text stops only when
// that succeeds.
bool act_view_query(qtree_t *q, ptr_list_t *cols) {
    if (!q || q->get_exprtype() != 2)
        return act_fail(ST_SYNTAX);
    if (!column_count(cols ? cols->count() : 0, q, psr_chkif_qs_has_exprs(), ST_VIEW_COLLIST))
        return false;
    if (psr_lex_save_t *slot = psr_lex_current())
        psr_stopsave_input(slot);
    return true;
}

bool act_create_view(const char *name, ptr_list_t *cols, qtree_t *q, int chkopt) {
    psr_env_t &e = env();
    e.chkopt = static_cast<std::uint8_t>(chkopt);
    auto *defs = static_cast<sql_fdeflist_t *>(cols);
    // A view without column names gets an empty list, so the calls below need no null case.
    if (!defs && !(defs = new (on_heap) sql_fdeflist_t(0)))
        return nomem();
    status_t st;
    psr_set_flds(st, defs);
    qtree_t *tree = nullptr;
    if (!ok(st) || !act_query_tree(q, tree))
        return false;
    sql_crview_t *stmt = psr_get_crview_cmd(name, defs, tree);
    if (!store(stmt))
        return false;
    // The check option needs a view that rows can be inserted through. ins_ok is therefore read
    // only after psr_view_opflags has gone over the stored query.
    if (!chkopt)
        return true;
    if (!ok(psr_view_opflags(&stmt->qe)))
        return false;
    return e.ins_ok || act_fail(ST_NOT_INSERTABLE);
}

// ---------------------------------------------------------------------------------------------
// GRANT and REVOKE

void act_privilege(int priv, ptr_list_t *cols) {
    psr_env_t &e = env();
    // priv is used directly as an index, so it must be one of the PRIV_ codes.
    e.priv.privs[priv] = 1;
    // Only UPDATE and REFERENCES keep a column list, in slots 0 and 1 of privcols; act_grant_table
    // reads them by these positions.
    if (priv == PRIV_UPDATE)
        e.privcols[0] = cols;
    else if (priv == PRIV_REFERENCES)
        e.privcols[1] = cols;
}

bool act_grant_table(int revoke) {
    psr_env_t &e = env();
    status_t st;
    // The table is resolved first, because the column check below works on the result.
    psr_chk_tbl(st, &e.tbl, 1, 0);
    if (!ok(st))
        return false;
    if (ptr_list_t *upd = e.privcols[0]) {
        psr_chk_flds(st, &e.tbl, static_cast<sql_fldlist *>(upd));
        if (!ok(st))
            return false;
    }
    // REFERENCES can be revoked for the whole table but not for single columns.
    if (revoke && e.privcols[1])
        return act_fail(ST_NOTIMPL);
    if ((e.privcols[0] && !(e.priv.updcols = names_of(e.privcols[0]))) ||
        (e.privcols[1] && !(e.priv.refcols = names_of(e.privcols[1]))))
        return nomem();
    return true;
}

// With b given, c must be given too and the name becomes a@b@c, cut to PSR_NAME bytes with its
// zero byte. The target needs room for PSR_NAME and DDM_NAME alike.
bool act_user_name(const char *a, const char *b, const char *c, char *out) {
    if (b)
        std::snprintf(out, PSR_NAME, "%s@%s@%s", a, b, c);
    else
        name_copy(out, a);
    status_t st;
    psr_ok_stub(st, out);
    return st == ST_OK || act_fail(ST_USER_NOTFOUND);
}

bool act_grantee(const char *name) {
    psr_env_t &e = env();
    // Each grantee overwrites the one before: after "TO a, b" the field holds b, while the list
    // holds both.
    name_copy(e.stmt_owner, name);
    return add_id(e.priv.grantees, name);
}

bool act_grant_stmt(int grantopt, int revoke) {
    psr_env_t &e = env();
    e.priv.grantopt = static_cast<std::uint8_t>(grantopt);
    // Copied only now, so that the record gets the table as act_grant_table's check left it.
    tblinfo_copy(&e.priv.tbl, &e.tbl);
    name_copy(e.priv.name, e.user);
    if (revoke)
        return store(new sql_revoke_t(e.priv));
    return store(new sql_grant_t(e.priv));
}

// Each call sets its own flag and clears none, so one statement can name both authorities.
void act_authority(int dba) {
    if (dba)
        env().dbauth.dba = 1;
    else
        env().dbauth.resource = 1;
}

bool act_authority_user(const char *name) { return add_id(env().dbauth.users, name); }

bool act_grant_authority(int revoke) {
    psr_env_t &e = env();
    name_copy(e.dbauth.grantor, e.user);
    if (revoke)
        return store(new sql_revokedb_t(e.dbauth));
    return store(new sql_grantdb_t(e.dbauth));
}

// ---------------------------------------------------------------------------------------------
// DROP

bool act_drop_table(int view) {
    psr_env_t &e = env();
    status_t st;
    // Only dropping a table asks for the table lock, and it does so before the table is looked up.
    if (!view) {
        psr_get_tbllock(st);
        if (!ok(st))
            return false;
    }
    psr_addtbl(st, &e.tbl, 1, 0);
    if (!ok(st))
        return false;
    // The cast gives both branches of the conditional one common pointer type.
    return store(view ? static_cast<sql_cmd_t *>(psr_get_drview_cmd(e.tbl)) : psr_get_drtbl_cmd(e.tbl));
}

bool act_drop_synonym(int pub, const char *name) {
    return store(psr_get_drsyn_cmd(name, static_cast<std::uint8_t>(pub)));
}

bool act_drop_link(int pub, const char *name) {
    psr_env_t &e = env();
    status_t st;
    // A public link is looked up under the owner "public", a private one under the current user.
    // act_link_check makes the same lookup and expects the opposite answer.
    psr_chk_dblink(st, pub ? "public" : e.user, name, static_cast<std::uint8_t>(pub));
    if (st != ST_OK)
        return act_fail(ST_LINK_NOTFOUND);
    return store(psr_get_drdblink_cmd(name, static_cast<std::uint8_t>(pub)));
}

// ---------------------------------------------------------------------------------------------
// Indexes

void act_index_name(const char *owner, const char *name) {
    idxdesc_t &idx = env().idx;
    // Clears what an earlier index left, so that the checks see only the owner and name set here.
    idx = idxdesc_t{};
    name_copy(idx.idxowner, owner ? owner : env().user);
    name_copy(idx.idxname, name);
}

// The drop check runs on the bare owner and name. The descriptor is loaded after it, and
// act_drop_index then compares its table.
bool act_drop_index_check() {
    status_t st;
    psr_chk_idxdrop(st, env().idx);
    if (!ok(st))
        return false;
    psr_get_idxinfo(st, env().idx);
    return ok(st);
}

bool act_drop_index(int named) {
    psr_env_t &e = env();
    idxdesc_t &idx = e.idx;
    status_t st;
    tblinfo_t t;
    // When the statement names no table, t goes on in this initial state.
    tblinfo_init(&t);
    if (named) {
        psr_chk_tbl(st, &e.tbl, 1, 0);
        if (!ok(st))
            return false;
        // The table written must be the index's own: naming T2 for an index on T1 gives
        // ST_NO_INDEX. Owners are compared too, as the same table name can exist under both.
        if (!same(idx.tblname, e.tbl.tblname) || !same(idx.tblowner, e.tbl.owner))
            return act_fail(ST_NO_INDEX);
        tblinfo_copy(&t, &e.tbl);
    }
    sql_drindex_t *stmt = nullptr;
    psr_get_dridx(st, idx, t, stmt);
    return ok(st) && store(stmt);
}

void act_index_start(int unique, int hash) {
    idxdesc_t &idx = env().idx;
    // This also empties the key columns and their order. It has to run before
    // act_index_name_check, whose owner and name it would wipe out.
    idx = idxdesc_t{};
    idx.unique = static_cast<std::uint8_t>(unique);
    idx.method = hash ? 'H' : 'B';
}

bool act_index_name_check(const char *name) {
    idxdesc_t &idx = env().idx;
    name_copy(idx.idxowner, env().user);
    name_copy(idx.idxname, name);
    if (!new_name(name))
        return false;
    status_t st;
    psr_get_idxinfo(st, idx);
    // A lookup that succeeds means the name is taken; every other status lets the statement go on.
    if (st == ST_OK)
        return act_fail(ST_DUP_INDEX);
    return true;
}

bool act_index_table_check() {
    status_t st;
    psr_chk_tbl(st, &env().tbl, 1, 0);
    return ok(st);
}

// keycols and order run in parallel, the nth order entry belonging to the nth column, so both must
// grow in the same call.
bool act_index_column(const char *name, int desc) {
    idxdesc_t &idx = env().idx;
    if (!act_name_list(idx.keycols, name))
        return false;
    return numlist_add(idx.order, static_cast<std::int16_t>(desc)) == ST_OK || nomem();
}

// Runs once the whole column list has been read, against the table that act_index_table_check
// resolved.
bool act_index_columns_check() {
    status_t st;
    psr_chk_flds(st, &env().tbl, static_cast<sql_fldlist *>(env().idx.keycols));
    return ok(st);
}

bool act_create_index(int nocompress, int pctfree) {
    idxdesc_t &idx = env().idx;
    idx.compress = static_cast<std::uint8_t>(nocompress);
    idx.pctfree = static_cast<std::int16_t>(pctfree);
    return store(psr_get_cridx(idx, env().tbl));
}

// ---------------------------------------------------------------------------------------------
// Synonyms and database links

void act_object_owner(const char *owner) { name_copy(env().owner, owner ? owner : env().user); }

bool act_synonym_check(int pub, const char *name) {
    psr_env_t &e = env();
    if (!new_name(name))
        return false;
    status_t st;
    // Public synonyms have a search of their own and are looked up with an empty owner. A private
    // one shares its names with the owner's tables and views, so it is tested against those, using
    // the owner set by act_object_owner.
    if (pub) {
        tblinfo_t t = named_table("", name);
        ddm_search_pubsyn(st, &t);
        return st != ST_OK || act_fail(ST_EXISTS);
    }
    return !table_exists(e.owner, name) || act_fail(ST_EXISTS);
}

bool act_synonym_target() {
    psr_env_t &e = env();
    // A link read earlier turns the target into a remote table. This must happen before the check
    // below, which works on the completed description.
    if (e.pending_link[0]) {
        name_copy(e.tbl.linkname, e.pending_link);
        e.tbl.remote = 1;
    }
    // Emptied once used, so that the link does not stick to the next table.
    e.pending_link[0] = '\0';
    status_t st;
    psr_chk_tbl(st, &e.tbl, 1, 1);
    return ok(st);
}

bool act_create_synonym(int pub, const char *name) {
    return store(psr_get_crsyn_cmd(name, static_cast<std::uint8_t>(pub)));
}

bool act_link_check(int pub, const char *name) {
    psr_env_t &e = env();
    if (!new_name(name))
        return false;
    status_t st;
    psr_chk_dblink(st, pub ? "public" : e.user, name, static_cast<std::uint8_t>(pub));
    return st != ST_OK || act_fail(ST_LINK_EXISTS);
}

void act_connect(const char *user, const char *password) {
    psr_env_t &e = env();
    name_copy(e.link.ruser, user);
    name_copy(e.link.rpasswd, password ? password : "");
    // The pointer is tested, not the text, so an empty password still counts as given.
    e.identified = password ? 1 : 0;
    // The scanner's copy of the password token goes now; the environment's goes when the
    // parse ends.
    if (password)
        psr_lex_forget_token();
}

bool act_create_link(int pub, const char *name, const char *connect) {
    psr_env_t &e = env();
    // Without a password the connect string must name a target whose type is recognized; with one,
    // the type is not looked at here.
    if (!e.identified && conn_target_dbtype(connect) == 0)
        return act_fail(ST_LINK_TARGET);
    return store(psr_get_crdblink_cmd(name, static_cast<std::uint8_t>(pub), connect));
}

// ---------------------------------------------------------------------------------------------
// ALTER TABLE

bool act_alter_table_check() {
    status_t st;
    psr_get_tbllock(st);
    if (!ok(st))
        return false;
    psr_chk_tbl(st, &env().tbl, 1, 0);
    if (!ok(st))
        return false;
    // add_column appends to whatever list it finds, so the altered columns must start from none.
    env().coldefs = nullptr;
    return true;
}

// nullable is negative when not written, 0 for NULL and positive for NOT NULL. A column needs a
// type or a null clause: NOT NULL alone passes, a bare name gives ST_NO_COLSPEC.
bool act_alter_column(const char *name, const psr_dtype_t &type, int nullable) {
    sql_fdef_t def{};
    name_copy(def.name, name);
    name_copy(def.tyname, type.name);
    def.size = type.size;
    if (nullable < 0 && !type.name[0])
        return act_fail(ST_NO_COLSPEC);
    def.notnull = nullable > 0 ? 1 : 0;
    return add_column(def);
}

bool act_alter_columns(int kind) {
    psr_env_t &e = env();
    status_t st;
    // The columns are checked against the table as a whole list, and the command is built only if
    // they pass.
    psr_chk_altcols(st, e.tbl.owner, e.tbl.tblname, e.coldefs, kind);
    return ok(st) && store(psr_get_alttbl(e.tbl, e.coldefs, kind, nullptr));
}

bool act_alter_constraint(int kind, const char *name) {
    psr_env_t &e = env();
    altinfo_t item;
    altinfo_init(&item);
    name_copy(item.cnstname, name);
    status_t st;
    psr_chk_altcnstr(st, e.tbl.owner, e.tbl.tblname, name, item, 1);
    // A constraint change passes the item and no columns; act_alter_columns does the reverse.
    return ok(st) && store(psr_get_alttbl(e.tbl, nullptr, kind, &item));
}

// ---------------------------------------------------------------------------------------------
// Table spaces and the log

bool act_create_tablespace(const char *name) {
    psr_env_t &e = env();
    if (!new_name(name))
        return false;
    tsinfo_t &ts = e.ts;
    ts = tsinfo_t{};
    name_copy(ts.owner, e.user);
    name_copy(ts.name, name);
    ts.id = -1;
    status_t st;
    psr_get_tblspace(st, ts);
    // Success means the name is taken. The new space has no file yet, and act_tablespace refuses
    // it by name with ST_TS_NOFILES for as long as its id is negative.
    if (st == ST_OK)
        return act_fail(ST_DUP_TBLSPACE);
    return store(new sql_stgreq6_t(e.user, ts));
}

bool act_alter_tablespace(const char *name, const char *file, int size) {
    psr_env_t &e = env();
    if (!size_ok(size))
        return false;
    // Either a file or a size may be given, not both: with a size the file name is made up below.
    if (file && size >= 1)
        return act_fail(ST_SYNTAX);
    tsinfo_t &ts = e.ts;
    ts = tsinfo_t{};
    name_copy(ts.owner, e.user);
    name_copy(ts.name, name);
    ts.size = size;
    ts.id = -1;
    status_t st;
    if (file) {
        ddm_name_copy(ts.file, file, sizeof ts.file);
    } else {
        // Marks that the name was generated and not written in the statement.
        ts.nofile = 1;
        psr_name_tsfile(st, name, ts.file, size);
        if (!ok(st))
            return false;
    }
    // A written name is checked itself and not its copy in ts.file, so that the length limit sees
    // all of it.
    if (!file_name_ok(file ? file : ts.file))
        return false;
    psr_add_tsfile(st, ts);
    return ok(st) && store(new sql_stgreq7_t(e.user, ts));
}

// Works like act_alter_tablespace, with a written file or a generated name, but passes on just the
// path because the log has no descriptor here.
bool act_alter_log_space(const char *file, int size) {
    if (!size_ok(size))
        return false;
    if (file && size >= 1)
        return act_fail(ST_SYNTAX);
    char named[DDM_PATH] = "";
    status_t st;
    if (file) {
        ddm_name_copy(named, file, sizeof named);
    } else {
        psr_name_logfile(st, named, size);
        if (!ok(st))
            return false;
    }
    if (!file_name_ok(file ? file : named))
        return false;
    psr_add_logfile(st, named);
    return ok(st) && store(new sql_stgreq8_t(env().user, named));
}

// ---------------------------------------------------------------------------------------------
// LOCK TABLE, RENAME, UPDATE STATISTICS

bool act_lock_add() {
    status_t st;
    // The table is only added here. Its check waits for act_lock_table, because it depends on
    // nowait.
    psr_addtbl(st, &env().tbl, 0, 0);
    return ok(st);
}

bool act_lock_table(int mode, int nowait) {
    psr_env_t &e = env();
    dls_iter_t it(e.tables);
    // All tables are checked before the request is built, so one that fails refuses the whole
    // statement.
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        status_t st;
        psr_chk_tbl(st, t, nowait ? 0 : 1, 0);
        if (!ok(st))
            return false;
    }
    sql_lkreq_t req{};
    name_copy(req.user, e.user);
    req.tables = e.tables;
    req.mode = mode;
    req.nowait = nowait;
    return store(new sql_lktbl_t(req));
}

// Falls back to the owner in the environment and not to the user, so act_object_owner has to run
// first.
void act_statement_owner(const char *owner) { name_copy(env().stmt_owner, owner ? owner : env().owner); }

void act_other_owner(const char *owner) { name_copy(env().other_owner, owner ? owner : ""); }

bool act_rename(const char *oldname, const char *newname) {
    psr_env_t &e = env();
    // A rename cannot move a table to another owner: A.T to B.U is refused, while A.T to U or to
    // A.U goes on.
    if (e.other_owner[0] && !same(e.other_owner, e.stmt_owner))
        return act_fail(ST_BAD_USER);
    if (!new_name(newname))
        return false;
    if (table_exists(e.stmt_owner, newname))
        return act_fail(ST_EXISTS);
    // Filled in by the check below, so the constraint flags, status and view flag can be read only
    // after it succeeds.
    tblinfo_t old = named_table(e.stmt_owner, oldname);
    status_t st;
    psr_chk_tbl(st, &old, 0, 0);
    if (!ok(st))
        return false;
    // A single 'Y' among the four constraint flags is enough to refuse the rename.
    for (char flag : {old.has_pcnstrs, old.has_fcnstrs, old.has_ccnstrs, old.has_ucnstrs})
        if (flag == 'Y')
            return act_fail(ST_NOTIMPL);
    if (old.tbl_status == 'N')
        return act_fail(ST_NOTIMPL);
    return store(psr_get_rename_cmd(old.tblname, newname, old.view));
}

bool act_update_statistics(const char *name) {
    status_t st;
    sql_updtstat_t *stmt = nullptr;
    // A null name is allowed; the flag in front tells the two forms of the statement apart.
    psr_get_updtstat_cmd(st, name ? 1 : 0, name, stmt);
    return ok(st) && store(stmt);
}
