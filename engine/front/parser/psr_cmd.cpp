// Statement builders: the statement objects of the parsed statements, over the query tree and
// the environment's table and expression lists.
#include "engine/dict/ddm.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/psr_types.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"

#include <cstring>

namespace {

// The query-expression record every statement over a query takes.
qexpinfo_t query_record(qtree_t *tree) {
    // Each field is read from the current environment at the moment of the call, so the tables,
    // the expression list and the node count must already be complete when a builder asks for the
    // record. The record takes over the environment's expression list itself and not a copy of its
    // entries.
    psr_env_t *env = psr_cur_env;
    qexpinfo_t qe;
    qe.nodecnt = env->nodecnt;
    qe.root = tree;
    qe.tables = env->tables;
    qe.pelist = env->exprs;
    qe.view = env->view;
    qe.remote = env->remote;
    qe.updt = 0;
    return qe;
}

// The bound is fixed at DDM_NAME, so the target must be a name buffer of at least that size.
void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

// A null list traces nothing. The separator goes before each item but the first, so no comma
// trails the last name.
void print_names(const ptr_list_t *list, bool cols) {
    if (!list)
        return;
    pl_iter_t it(*list);
    bool first = true;
    while (void *item = it.next()) {
        elog_tracef("%s%s", first ? "" : ", ", cols ? static_cast<fldinfo_t *>(item)->colname : "");
        first = false;
    }
}

// Traces the definition only; it changes neither list, and either one may be null.
void print_definition(sql_fdeflist_t *cols, ptr_list_t *cnstrs) {
    if (cols) {
        pl_iter_t it(*cols);
        while (auto *d = static_cast<sql_fdef_t *>(it.next())) {
            // The size word packs two numbers: the part above the low byte is the length or
            // precision, the low byte the scale. A word of 2562 is (10 << 8) | 2 and prints as
            // (10, 2); 5120 prints as (20, 0).
            elog_tracef("%s\t%s (%d, %d)", d->name, d->tyname, d->size >> 8, d->size & 0xff);
            if (d->notnull)
                elog_tracef(" not null");
            if (d->unique)
                elog_tracef(" unique");
            switch (d->dkind) {
            case 0: break;
            case 1: elog_tracef(" default \"%s\"", d->dflt ? d->dflt : ""); break;
            case 2: elog_tracef(" default user"); break;
            case 3: elog_tracef(" default null"); break;
            default: elog_tracef(" default ???"); break;
            }
            elog_tracef("\n");
        }
    }
    if (cnstrs) {
        pl_iter_t it(*cnstrs);
        while (auto *c = static_cast<sql_cnstdef_t *>(it.next())) {
            const altinfo_t &a = c->info;
            elog_tracef("%s ", a.cnstname);
            // Kinds 0 and 1 differ only in their keyword and share a branch. A foreign key, kind
            // 2, may name just the table it refers to, so its referenced columns are traced only
            // when there are some.
            switch (a.kind) {
            case 0:
            case 1:
                elog_tracef(" %s (", a.kind == 0 ? "PRIMARY KEY" : "UNIQUE");
                print_names(a.keycols, true);
                elog_tracef("),\n\n");
                break;
            case 2:
                elog_tracef("FOREIGN KEY (");
                print_names(a.keycols, true);
                elog_tracef(") \nreferences %s.%s", a.refowner, a.reftbl);
                if (a.refcols && a.refcols->count()) {
                    elog_tracef("( ");
                    print_names(a.refcols, true);
                    elog_tracef(") ");
                }
                elog_tracef("\n\n");
                break;
            case 3: elog_tracef("check (%s),\n\n", a.chktext ? a.chktext : ""); break;
            default: elog_tracef("\n"); break;
            }
        }
    }
    elog_tracef(")\n");
}

} // namespace

sql_select_t *psr_get_select_cmd(qtree_t *tree) { return new sql_select_t(psr_cur_env->user, query_record(tree)); }

sql_insert_t *psr_get_insert_cmd(tblinfo_t *tbl, sql_fldlist *cols, qtree_t *tree, std::uint8_t b) {
    psr_env_t *env = psr_cur_env;
    qexpinfo_t qe;
    sql_pexprlist *vals = env->exprs;
    // The expressions have two roles. With a query they are its own expression list and travel
    // inside qe, so vals is cleared to keep them from being taken as inserted values as well.
    // Without one they are the values themselves.
    if (tree) {
        qe = query_record(tree);
        qe.nodecnt = 0;
        vals = nullptr;
    }
    return new sql_insert_t(env->user, *tbl, cols, vals, qe, b);
}

sql_delete_t *psr_get_delete_cmd(qtree_t *tree, std::uint8_t b) {
    return new sql_delete_t(psr_cur_env->user, query_record(tree), b);
}

sql_delete_t *psr_get_cdelete_cmd(const char *cursor, qtree_t *tree) {
    // The type of the third argument selects the constructor: a cursor name here, the byte in the
    // builder above.
    return new sql_delete_t(psr_cur_env->user, query_record(tree), cursor);
}

namespace {
// The record of an UPDATE: the subqueries of its SET list take the statement's remote byte.
qexpinfo_t update_record(qtree_t *tree, ptr_list_t *subqs) {
    psr_env_t *env = psr_cur_env;
    // The subquery items are changed in place, so the list that the caller then passes to the
    // statement already carries the remote byte. A null list means that the SET list has no
    // subqueries.
    if (subqs) {
        pl_iter_t it(*subqs);
        while (auto *s = static_cast<subq_item_t *>(it.next()))
            s->qe.remote = env->remote;
    }
    qexpinfo_t qe = query_record(tree);
    // query_record copies the environment's remote byte, so it is cleared afterwards: in an UPDATE
    // the byte stands in the subqueries' records and the statement's own record holds 0.
    qe.remote = 0;
    return qe;
}
} // namespace

sql_update_t *psr_get_update_cmd(qtree_t *tree, ptr_list_t *setlist, std::uint8_t b, ptr_list_t *subqs) {
    qexpinfo_t qe = update_record(tree, subqs);
    return new sql_update_t(psr_cur_env->user, qe, setlist, b, subqs);
}

sql_update_t *psr_get_cupdate_cmd(const char *cursor, qtree_t *tree, ptr_list_t *setlist, ptr_list_t *subqs) {
    qexpinfo_t qe = update_record(tree, subqs);
    return new sql_update_t(psr_cur_env->user, qe, setlist, subqs, cursor);
}

sql_proc_t *psr_get_proc_cmd(const char *owner, const char *name, const char *third, ptr_list_t *outlist, int results) {
    // The call's arguments do not come in as a parameter; they are the expressions gathered in the
    // environment so far.
    return new sql_proc_t(owner, name, third, psr_cur_env->exprs, outlist, results);
}

void psr_get_crtbl_cmd(status_t &st, const char *name, sql_fdeflist_t *cols, std::int16_t v1, std::int16_t v2,
                       qtree_t *tree, ptr_list_t *cnstrs, ptr_list_t *defs2, std::uint8_t b, const char *segname,
                       const char *name5, sql_crtbl_t *&stmt) {
    // The outcome goes out through st and stmt together: stmt is cleared first, so a refused
    // definition leaves it null beside the error status.
    psr_env_t *env = psr_cur_env;
    stmt = nullptr;
    print_definition(cols, cnstrs);
    char text[PSR_SAVEMAX + 1] = "";
    int len = 0;
    // Without savetext the statement gets an empty text and length 0.
    if (env->savetext) {
        len = psr_get_savedtext(text);
        // The longest text accepted is PSR_SAVEMAX - 1 characters; the check precedes the drop
        // below, so the dropped keyword counts towards the limit.
        if (len > PSR_SAVEMAX - 1) {
            Psr_err(ST_TOOLONG);
            st = ST_TOOLONG;
            return;
        }
        // The keyword of a clause after the query, saved with it.
        len = len > env->save_drop ? len - env->save_drop : 0;
        // With 120 characters saved and 12 to drop, len is 108 and the text ends there. A drop as
        // long as the text or longer gives length 0, so the index cannot be negative.
        text[len] = '\0';
    }
    qexpinfo_t qe = query_record(tree);
    // The CREATE TABLE grammar's two bytes of the environment: the table is a catalog table,
    // and a column's constraints were being read. The statement keeps them; its execution
    // reads neither.
    stmt = new sql_crtbl_t(env->owner, env->stmt_owner, name, cols, v1, v2, len, text, qe, cnstrs, defs2, b,
                           env->systbl, env->colflag, segname, name5);
    st = stmt ? status_t(ST_OK) : status_t(ST_NOMEM);
}

sql_crview_t *psr_get_crview_cmd(const char *name, sql_fdeflist_t *cols, qtree_t *tree) {
    psr_env_t *env = psr_cur_env;
    char text[PSR_SAVEMAX + 1] = "";
    int len = psr_get_savedtext(text);
    qexpinfo_t qe;
    qe.root = tree;
    qe.tables = env->tables;
    qe.pelist = env->exprs;
    sql_idlist *names = nullptr;
    // The view's column names are optional: with a null or empty list names stays null, which
    // tells the statement that none were written.
    if (cols && cols->count()) {
        names = new (on_heap) sql_idlist(0);
        pl_iter_t ci(*cols);
        while (auto *d = static_cast<sql_fdef_t *>(ci.next())) {
            auto *id = static_cast<id_item_t *>(psr_alloc(sizeof(id_item_t), 0));
            if (!id || !names)
                break;
            name_copy(id->name, d->name);
            names->add(id);
        }
    }
    auto *stmt = new sql_crview_t(env->owner, env->stmt_owner, name, names, qe, env->chkopt, text, len);
    // The constructor takes only the names, so the full definitions are attached afterwards.
    if (stmt)
        stmt->defs = cols;
    return stmt;
}

sql_drtbl_t *psr_get_drtbl_cmd(const tblinfo_t &tbl) { return new sql_drtbl_t(psr_cur_env->user, tbl); }

sql_drview_t *psr_get_drview_cmd(const tblinfo_t &tbl) { return new sql_drview_t(psr_cur_env->user, tbl); }

sql_rename_t *psr_get_rename_cmd(const char *oldname, const char *newname, std::int32_t v) {
    psr_env_t *env = psr_cur_env;
    return new sql_rename_t(env->owner, env->stmt_owner, oldname, newname, v);
}

void psr_get_updtstat_cmd(status_t &st, int form, const char *tblname, sql_updtstat_t *&stmt) {
    psr_env_t *env = psr_cur_env;
    stmt = nullptr;
    st = ST_OK;
    // Form 0 names no table and needs no lookup; any other form has its table checked first.
    if (form == 0) {
        stmt = new sql_updtstat_t();
    } else {
        tblinfo_t t;
        tblinfo_init(&t);
        name_copy(t.tblname, tblname);
        name_copy(t.owner, env->stmt_owner);
        psr_chk_tbl(st, &t, 0, 0);
        // Whatever the lookup failed with, the caller sees ST_TBL_NOTFOUND.
        if (st != ST_OK) {
            Psr_err(ST_TBL_NOTFOUND);
            st = ST_TBL_NOTFOUND;
            return;
        }
        // psr_chk_tbl works on t in place, so t may come back with another table name than the one
        // written. Then the statement takes both pairs of names and the number 2; otherwise the
        // written name is enough, with 1 for a view and 0 for a table.
        if (std::strcmp(t.tblname, tblname) != 0)
            stmt = new sql_updtstat_t(tblname, env->stmt_owner, t.tblname, t.owner, 2, t.tblid, rssid_t(-1));
        else
            stmt = new sql_updtstat_t(tblname, env->stmt_owner, t.view ? 1 : 0, t.tblid, rssid_t(-1));
    }
    if (!stmt)
        st = ST_NOMEM;
}

// Matches the call's arguments with the procedure's parameters by position. The parameter list and
// proc go back to the caller even when a later check fails, since nothing here releases the list.
void psr_chk_procedure(status_t &st, const char *name, const char *user, ptr_list_t *&params, int &proc) {
    psr_env_t *env = psr_cur_env;
    char owner[DDM_NAME];
    name_copy(owner, user);
    params = nullptr;
    ddm_get_procinfo(st, name, owner, &params, &proc);
    if (st != ST_OK)
        return;
    int nargs = env->exprs ? env->exprs->count() : 0;
    int nparams = params ? params->count() : 0;
    // Too many arguments are refused at once. Too few are left to the loop, which accepts a gap
    // where the parameter is nullable.
    if ((nparams == 0 && nargs > 0) || nparams < nargs) {
        st = ST_BAD_ARGUMENTS;
        return;
    }
    if (!params)
        return;
    // Arguments have their own counter because a parameter of mode 4 takes none. With modes 2, 4,
    // 2 the first and third parameters get arguments 0 and 1.
    int next = 0;
    pl_iter_t it(*params);
    for (int i = 0; i < nparams; ++i) {
        auto *p = static_cast<ddm_proccol_t *>(it.next());
        int mode = p->coltype;
        if (mode == 1) {
            st = ST_BAD_PROC_ARGS;
            return;
        }
        if (mode == 4)
            continue;
        // An unknown mode is only traced; the parameter is then checked as if its mode were 2.
        if (mode != 2 && mode != 3)
            err_trace(MOD_PSR, "psr_chk_procedure", "parameter mode");
        etree_t *arg = next < nargs ? psr_expr(next++) : nullptr;
        // Once the arguments run out arg is null for each remaining parameter, so the call passes
        // only if those that take an argument are all nullable.
        if (!arg) {
            if (p->nullable)
                continue;
            elog_errorf("Returning inval proc 1 \n");
            st = ST_BAD_PROC_ARGS;
            return;
        }
        int kind = arg->psr_nodetype();
        // A node of kind 7 is accepted for modes 2 and 3 without a type check. Other kinds go on
        // to the value checks, which mode 3 does not allow.
        if (kind == 7)
            continue;
        if (kind != 6)
            err_trace(MOD_PSR, "psr_chk_procedure", "argument kind");
        if (mode == 3) {
            elog_errorf("Inval proc 2\n");
            st = ST_BAD_PROC_ARGS;
            return;
        }
        data_t *value = arg->get_data();
        dtype_id ptype = data_get_typeid(p->tyname);
        // With no value, or a type name that has no type number, there is nothing to compare and
        // the argument is accepted as it is.
        if (!value || ptype < 0)
            continue;
        if (!value->data_can_convert(ptype)) {
            st = ST_INCONSISTENT;
            return;
        }
        if ((value->type() == DT_VARCHAR || value->type() == DT_CHAR) && value->data_hostsize() - 1 > p->length) {
            // A character constant longer than the parameter is cut to its length.
            char buf[PSR_TOKMAX + 2];
            // The extra byte is for the terminator. For a parameter of length 10 and a constant of
            // 14 characters, host size 15, the test above sees 14 > 10 and n is 11: ten characters
            // stay and buf[10] ends them. The buffer's size caps n for longer parameters.
            int n = p->length + 1 < static_cast<int>(sizeof buf) ? p->length + 1 : sizeof buf;
            // Status -2 is let through like ST_OK; the conversion back then sets st anew.
            if ((st = value->data_to_host(buf, 1, n)) != ST_OK && st != -2)
                return;
            buf[n - 1] = '\0';
            // The shortened text is written back into the expression's own value, so the parsed
            // call itself changes.
            if ((st = value->host_to_data(buf, 1, n)) != ST_OK)
                return;
        }
    }
    st = ST_OK;
}

int psr_get_savedtext(char *buf) {
    psr_env_t *env = psr_cur_env;
    // Without an environment or a lexer slot the answer is 0 and buf is not touched, so a caller
    // that uses the text must have set it to an empty string beforehand.
    return env && env->lex_slot ? psr_get_saveinput(env->lex_slot, buf) : 0;
}

void psr_ok_stub(status_t &st, const char *) { st = ST_OK; }

// One SET item of UPDATE: a column assigned twice is refused, the column must exist in the
// target table.
void psr_add_to_updtlist(status_t &st, ptr_list_t *setlist, upd_item_t *item, tblinfo_t *target) {
    st = ST_OK;
    pl_iter_t it(*setlist);
    while (auto *u = static_cast<upd_item_t *>(it.next())) {
        if (std::strcmp(u->fld->colname, item->fld->colname) == 0) {
            Psr_err(ST_DUP_COLUMN);
            st = ST_DUP_COLUMN;
            return;
        }
    }
    // The column is looked up in the target table alone, so any qualifier held in the descriptor
    // is cleared before the catalog call.
    item->fld->owner[0] = '\0';
    item->fld->tblname[0] = '\0';
    ddm_get_fldid(st, target->owner, target->tblname, target->dblink, item->fld);
    if (st != ST_OK) {
        Psr_err(ST_COL_NOTFOUND);
        st = ST_COL_NOTFOUND;
        return;
    }
    // The item is linked through its own node, so this needs no allocation, but the item must not
    // be on another list through that node. It is added only after both checks, so a refused item
    // leaves the SET list as it was.
    setlist->append(&item->link, item);
}
