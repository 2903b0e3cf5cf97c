// Table and column resolution: which table a name means, the statement's table list, column
// lists against a table, and column references bound to one table of one query block.
#include "engine/dict/ddm.h"
#include "engine/runtime/storage.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/psr_types.h"
#include "engine/front/parser/qblock.h"
#include "engine/runtime/conf.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/values/rowid.h"
#include "engine/txn/tm.h"

#include <cstdio>
#include <cstring>

namespace {

// Binds the names in a statement to tables and columns. psr_addtbl checks a table, following
// synonyms and database links, and appends a copy to the environment's table list; its position
// there is its table number. Column references are then searched in that list from the inner query
// block outward, and the number, column id and type found are written into the field descriptor.
// The nesting level, current block and table list are shared through psr_cur_env, so tables must
// be entered before columns that use them are resolved. Other functions here fill column lists,
// expand an empty select list, lock the catalog and test for reserved words.
const char *const reserved_words[] = {
    "a",        "an",       "array",       "begin",      "bind",       "binding",  "cleanup",   "complex", "continue",
    "cvar",     "database", "declaration", "describe",   "descriptor", "double",   "end",       "exec",    "execute",
    "exit",     "explicit", "field",       "found",      "go",         "goto",     "immediate", "input",   "interface",
    "list",     "long",     "main",        "output",     "prepare",    "record",   "return",    "section", "service",
    "short",    "sql",      "sqlerror",    "sqlwarning", "start",      "stop",     "timeout",   "qre",     "type",
    "unsigned", "using",    "uuid",        "variables",  "version",    "whenever",
};

void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

// The code is taken by value, so record(st, st) can report a status that st already holds.
status_t record(status_t &st, status_t code) {
    Psr_err(code);
    return st = code;
}

// The system schema owner, configuration item 32.
void sys_owner(char *owner) {
    char buf[256] = "davavo";
    // The default is written again on failure or an empty setting, because the call may have
    // changed the buffer.
    if (conf_get_item("", 32, sizeof buf, buf) != 0 || !buf[0])
        std::strcpy(buf, "davavo");
    name_copy(owner, buf);
}

fldinfo_t *new_fld() {
    auto *f = static_cast<fldinfo_t *>(psr_alloc(sizeof(fldinfo_t), 0));
    if (f)
        fldinfo_init(f);
    else
        err_trace(MOD_PSR, "psr_get_fref", "No mem !");
    return f;
}

// Whether the written qualifiers of a column name this table.
bool qualifies(const fldinfo_t *fld, const tblinfo_t *t) {
    // A written table name is compared with the alias, not the real name: with FROM emp e, e.id
    // fits and emp.id does not. Tables without an alias work too, since psr_addtbl copies the
    // table name into it.
    if (fld->owner[0] && std::strcmp(fld->owner, t->owner) != 0)
        return false;
    return !fld->tblname[0] || std::strcmp(fld->tblname, t->alias) == 0;
}

// Looks a column up in one table: 0 found (the probe's type, width, scale, nullability and
// column id filled, and its owner and table name the table's), -20006 the table lacks it,
// another code a failure. The probe is the caller's own copy of the column's descriptor.
status_t lookup_column(const tblinfo_t *t, fldinfo_t *probe) {
    status_t st = ST_OK;
    // rowid is a pseudo column, so its descriptor is made up by psr_get_rowid_fld instead of being
    // looked up among the table's columns.
    if (std::strcmp(probe->colname, "rowid") == 0)
        psr_get_rowid_fld(st, t->owner, t->tblname, probe, 0, t->remote);
    else
        ddm_get_fldid(st, t->owner, t->tblname, t->dblink, probe);
    return st;
}

// Makes the value object that gives a column reference its type; an unknown type name gives null.
// The field's tblno must be set beforehand, because a rowid value is built from it.
data_t *column_value(const fldinfo_t *fld) {
    dtype_id type = data_get_typeid(fld->tyname);
    if (type < 0)
        return nullptr;
    if (type == DT_ROWID)
        return data_new<data_tid_t>(2, static_cast<int>(fld->tblno));
    // Same packing as for expressions: width 10 and scale 2 give 10 * 256 + 2 = 2562.
    return data_get_obj(type, (fld->width << 8) | (fld->scale & 0xff), 0);
}

// Wraps the field in a list of one, the form a reference node holds. The caller supplies the node
// number, so it decides when that number is drawn.
et_fldref_t *new_fldref(fldinfo_t *fld, data_t *value, std::int16_t id) {
    auto *flds = new (on_heap) sql_fldlist(fld, 0);
    if (!flds)
        return nullptr;
    return new et_fldref_t(tree_kids_t{nullptr, nullptr, id}, et_value_t{value, 0}, flds);
}

// The columns of a table, recorded on failure; -20007 for none.
status_t table_columns(status_t &st, const tblinfo_t *t, ddm_col_t **&cols, int &n) {
    cols = nullptr;
    n = 0;
    ddm_get_flds(st, t->owner, t->tblname, t->dblink, cols, n);
    // Both failures are recorded here, so callers simply return when the status is not ST_OK.
    if (st != ST_OK)
        return record(st, st);
    if (n == 0)
        return record(st, ST_NO_COLUMNS);
    return st;
}

// Writes the table's real name, not its alias. A caller whose field will be matched by qualifies
// must put the alias in afterwards, as psr_chk_projflds does.
void fill_from_column(fldinfo_t *f, const tblinfo_t *t, const ddm_col_t *c) {
    name_copy(f->owner, t->owner);
    name_copy(f->tblname, t->tblname);
    name_copy(f->colname, c->name);
    name_copy(f->tyname, c->tyname);
    f->width = c->width;
    f->scale = c->scale;
    f->notnull = c->notnull;
    f->tblno = t->tblno;
    f->colid = rssid_t(c->colid);
}

} // namespace

// A table number is a position in the list, which holds because psr_addtbl numbers by the current
// count and appends. Null means no parse is active or the number is negative.
tblinfo_t *psr_tbl(int tblno) {
    psr_env_t *env = psr_cur_env;
    if (!env || !env->tables || tblno < 0)
        return nullptr;
    return static_cast<tblinfo_t *>(dls_nth(env->tables, tblno));
}

// Enters a table in the statement's list. The caller's descriptor is changed as well: it receives
// the number and whatever the check filled in, while the list keeps its own copy.
void psr_addtbl(status_t &st, tblinfo_t *tbl, std::uint8_t check, std::uint8_t remote_ok) {
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    if (tbl->remote && remote_ok != 1) {
        record(st, ST_REMOTE_OP);
        return;
    }
    // The count before appending becomes the new table's number, so numbers run from 0 to 249.
    int n = dls_count(env->tables);
    if (n >= PSR_MAXTBLS) {
        record(st, ST_TOO_MANY_TABLES);
        return;
    }
    // A temporary table is named after its number, TEMP3 for number 3, which keeps the names
    // within a statement distinct. It is not looked up in the dictionary, even when check is set.
    if (tbl->temp) {
        std::snprintf(tbl->tblname, sizeof tbl->tblname, "TEMP%d", n);
        std::memcpy(tbl->alias, tbl->tblname, sizeof tbl->alias);
        tbl->temp_kind = 0;
    } else if (check) {
        psr_chk_tbl(st, tbl, 1, remote_ok);
        if (st != ST_OK) {
            record(st, st);
            return;
        }
    }
    // Cleared before the copy is taken, so the new entry starts without lists or pointers left
    // over in the caller's descriptor.
    tbl->proj_list = nullptr;
    tbl->val_list = nullptr;
    tbl->segcopy = nullptr;
    tbl->origin = nullptr;
    tbl->tblno = static_cast<std::int16_t>(n);
    auto *copy = static_cast<tblinfo_t *>(psr_alloc(sizeof(tblinfo_t), 0));
    if (!copy) {
        err_trace(MOD_PSR, "psr_addtbl", "No mem !");
        st = ST_NOMEM;
        return;
    }
    tblinfo_init(copy);
    tblinfo_copy(copy, tbl);
    // A link record without a link name does not count as a link, and the entry is treated as
    // having none.
    if (copy->dblink && !copy->linkname[0])
        copy->dblink = nullptr;
    // Column qualifiers are compared with the alias, so a table written without one has to answer
    // to its own name.
    if (!copy->alias[0])
        std::memcpy(copy->alias, copy->tblname, sizeof copy->alias);
    // Set after tblinfo_copy, so that the link refers to this entry and not to what was copied
    // over it.
    copy->link.owner = copy;
    dls_append(env->tables, &copy->link);
}

// Finds what a table name stands for: a table, a synonym to follow, or a table behind a database
// link. Failures are only returned in st; psr_addtbl does the recording.
void psr_chk_tbl(status_t &st, tblinfo_t *tbl, int lock, std::uint8_t remote_ok) {
    psr_env_t *env = psr_cur_env;
    if (!tbl->remote && !tbl->owner[0])
        name_copy(tbl->owner, env->user);
    // A synonym whose target is a synonym again is followed a bounded number of times.
    for (int hops = 0; hops < 16; ++hops) {
        // Tested again on each hop, because ddm_get_syninfo works on the same descriptor and may
        // leave a remote name in it.
        if (tbl->remote) {
            if (remote_ok != 1) {
                st = ST_REMOTE_OP;
                return;
            }
            dblink_t link;
            dblink_init(&link);
            ddm_get_dblink(st, env->user, tbl->linkname, &link);
            if (st != ST_OK)
                return;
            // The link record was read into a local variable, so it is copied to parser memory
            // before the descriptor points to it.
            auto *copy = static_cast<dblink_t *>(psr_alloc(sizeof(dblink_t), 0));
            if (!copy) {
                st = ST_NOMEM;
                return;
            }
            *copy = link;
            tbl->dblink = copy;
            env->remote = 1;
            // The owner of a remote table defaults to the link's remote user, not to the local
            // user as above. The remote table itself is not looked up here.
            if (!tbl->owner[0])
                name_copy(tbl->owner, link.ruser);
            st = ST_OK;
            return;
        }
        ddm_get_tblid(st, tbl->owner, tbl, lock);
        if (st == ST_OK) {
            tbl->rt_tblid = static_cast<std::int16_t>(tbl->tblid.value());
            return;
        }
        // Only "not found" leads on to the synonym lookup; other failures end the search with
        // their own code.
        if (st != ST_TBL_NOTFOUND)
            return;
        ddm_get_syninfo(st, tbl);
        if (st != ST_OK)
            return;
    }
    // Reached after 16 hops without a table, so synonyms that point at each other end as a missing
    // table instead of looping.
    st = ST_TBL_NOTFOUND;
}

// The catalog's lock before a definition statement: systables read at isolation level 0, then
// locked exclusively (mode 6). A storage layer without table locks answers -20024: no lock to
// take, the catalog being read-only.
void psr_get_tbllock(status_t &st) {
    psr_env_t *env = psr_cur_env;
    tm_t *tm = tm_current();
    // The isolation level is remembered here and put back right after the catalog lookup, whether
    // or not that succeeded, so the lock below is taken at the caller's level.
    const int level = tm ? tm->tm_get_isolation() : 0;
    if (tm) {
        if (status_t set = tm->tm_set_isolation(0); set != ST_OK) {
            record(st, set);
            return;
        }
        int stamp = 0;
        tm->tm_stmt_stamp(&stamp);
    }
    // The catalog table is described in a local descriptor and not entered in the statement's
    // list, so it takes no table number.
    tblinfo_t t;
    tblinfo_init(&t);
    sys_owner(t.owner);
    name_copy(t.tblname, "systables");
    name_copy(t.alias, "systables");
    t.level = static_cast<std::int16_t>(env->level);
    t.blkno = static_cast<std::int16_t>(psr_cur_blk().blkno);
    ddm_get_tblid(st, t.owner, &t, 0);
    if (tm) {
        const status_t restored = tm->tm_set_isolation(level);
        // An error from the lookup takes precedence over one from restoring the level.
        if (st == ST_OK)
            st = restored;
    }
    if (st != ST_OK) {
        tblinfo_free(&t);
        return;
    }
    if (!t.rsshdl && (rss_hdl_ctor(nullptr, t.context, &t.rsshdl) != ST_OK || !t.rsshdl))
        err_trace(MOD_PSR, "rss_hdl_ctor", "no handle");
    if (t.rsshdl && !t.tplhdl && t.rsshdl->tpl_hdl_ctor(t.context, t.tblid, &t.tplhdl) != ST_OK)
        err_trace(MOD_PSR, "tpl_hdl_ctor", "no handle");
    st = t.tplhdl ? t.tplhdl->lock_table(6, 0) : status_t(ST_OK);
    if (st == ST_NOTIMPL)
        st = ST_OK;
    tblinfo_free(&t);
}

// Completes a column list against one table. An empty list is filled with the table's columns in
// the order the dictionary returned them; otherwise the names given are looked up and their
// descriptors filled in.
void psr_chk_flds(status_t &st, tblinfo_t *tbl, sql_fldlist *flds) {
    st = ST_OK;
    if (!flds) {
        err_trace(MOD_PSR, "psr_chk_flds", "Null pointer!");
        st = ST_INTERNAL;
        return;
    }
    ddm_col_t **cols;
    int n;
    if (table_columns(st, tbl, cols, n) != ST_OK)
        return;
    if (flds->count() == 0) {
        for (int i = 0; i < n; ++i) {
            fldinfo_t *f = new_fld();
            if (!f) {
                st = ST_NOMEM;
                return;
            }
            fill_from_column(f, tbl, cols[i]);
            flds->add(f);
        }
        return;
    }
    // Names are compared exactly. The first unknown one ends the walk, with the fields before it
    // already filled.
    pl_iter_t it(*flds);
    while (auto *f = static_cast<fldinfo_t *>(it.next())) {
        int k = 0;
        while (k < n && std::strcmp(cols[k]->name, f->colname) != 0)
            ++k;
        if (k == n) {
            record(st, ST_COL_NOTFOUND);
            return;
        }
        fill_from_column(f, tbl, cols[k]);
    }
}

// Builds a column reference. With resolve 1 the table is searched for from the given block
// outward; otherwise the descriptor is taken as it stands and gets a value object only when type
// is 1.
void psr_get_fref(status_t &st, fldinfo_t *fld, int blkno, int level, std::uint8_t resolve, std::uint8_t type,
                  et_fldref_t *&node) {
    psr_env_t *env = psr_cur_env;
    // Drawn before the search, so a reference that cannot be resolved uses up a number too.
    std::int16_t id = psr_take_nodeid();
    node = nullptr;
    st = ST_OK;
    int match_tblno = -1, match_blk = -1;
    fldinfo_t found;
    fldinfo_init(&found);
    if (resolve == 1) {
        // These two name the block now open to the search. The walk relies on next2 giving inner
        // levels before outer ones: a table of a lower level moves the search there and fixes its
        // block. Starting at level 1, block 3, a table of level 1, block 2 is skipped, and one of
        // level 0, block 0 moves the search outward.
        int cur_level = level, cur_blk = blkno;
        dls_iter_t it(env->tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next2())) {
            if (t->temp || t->blkno > blkno)
                continue;
            if (t->level == cur_level) {
                if (t->blkno != cur_blk)
                    continue;
            } else if (t->level > cur_level) {
                continue;
            } else {
                cur_level = t->level;
                cur_blk = t->blkno;
            }
            // Once a match exists, reaching another block ends the search, so an inner column
            // hides an outer one of the same name.
            if (match_tblno >= 0 && t->blkno != match_blk)
                break;
            if (!qualifies(fld, t))
                continue;
            // The lookup overwrites the descriptor it is given, so a fresh copy is used per table
            // and the qualifiers stay as written for the next one.
            fldinfo_t probe;
            fldinfo_copy(&probe, fld);
            status_t lst = lookup_column(t, &probe);
            if (lst == ST_COL_NOTFOUND)
                continue;
            if (lst != ST_OK) {
                record(st, lst);
                return;
            }
            // A second match can only come from the same block, as with two tables in one FROM
            // that both have the column id.
            if (match_tblno >= 0) {
                record(st, ST_AMBIGUOUS);
                return;
            }
            match_tblno = t->tblno;
            match_blk = t->blkno;
            fldinfo_copy(&found, &probe);
        }
        if (match_tblno < 0) {
            record(st, ST_COL_NOTFOUND);
            return;
        }
    }
    fldinfo_t *copy = new_fld();
    if (!copy) {
        st = ST_NOMEM;
        return;
    }
    fldinfo_copy(copy, fld);
    data_t *value = nullptr;
    if (resolve == 1) {
        // The number goes in before column_value is called, since a rowid value is built from it.
        // Owner and table name stay as written; just the facts about the column are taken from the
        // match.
        copy->tblno = match_tblno;
        copy->colid = found.colid;
        std::memcpy(copy->tyname, found.tyname, sizeof copy->tyname);
        copy->width = found.width;
        copy->scale = found.scale;
        copy->notnull = found.notnull;
        value = column_value(copy);
    } else if (type == 1) {
        value = column_value(copy);
    }
    // The caller's descriptor gets the resolved facts too, not only the node.
    fldinfo_copy(fld, copy);
    node = new_fldref(copy, value, id);
    if (!node)
        st = ST_NOMEM;
}

void psr_get_rowid_fld(status_t &st, const char *owner, const char *tbl, fldinfo_t *fld, std::uint8_t skipchk,
                       std::uint8_t remote) {
    st = ST_OK;
    // Unless told to skip it, the table is first confirmed through a scratch descriptor; on
    // failure fld is left unchanged.
    if (!skipchk) {
        tblinfo_t t;
        tblinfo_init(&t);
        name_copy(t.owner, owner);
        name_copy(t.tblname, tbl);
        t.remote = remote;
        ddm_get_tblid(st, t.owner, &t, 1);
        tblinfo_free(&t);
        if (st != ST_OK)
            return;
    }
    name_copy(fld->owner, owner);
    name_copy(fld->tblname, tbl);
    name_copy(fld->colname, "rowid");
    name_copy(fld->tyname, "rowid");
    fld->width = 19;
    fld->scale = 0;
    fld->notnull = 1;
    // No real column lies behind rowid, so a reserved column id marks it. tblno is not set here;
    // the callers that resolve a reference do that.
    fld->colid = rssid_t(PSR_ROWID_COLID);
}

// Makes a rowid reference straight from a table number, without a name search. An unknown number
// or lack of memory gives null, and no node number is drawn then.
et_fldref_t *psr_gettidexpr(int tblno) {
    tblinfo_t *t = psr_tbl(tblno);
    fldinfo_t *f = new_fld();
    if (!t || !f)
        return nullptr;
    name_copy(f->owner, t->owner);
    name_copy(f->tblname, t->tblname);
    name_copy(f->colname, "rowid");
    name_copy(f->tyname, "rowid");
    f->notnull = 1;
    f->tblno = tblno;
    f->colid = rssid_t(PSR_ROWID_COLID);
    data_t *value = data_new<data_tid_t>(2, t->context);
    return new_fldref(f, value, psr_take_nodeid());
}

// Resolves the fields of a reference against the current table list, starting from the
// environment's level. The block argument is merely passed along the chain; the search does not
// use it.
void et_fldref_t::validate(status_t &st, std::uint8_t recurse, int block, std::uint8_t &complete) {
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    complete = 0;
    psr_blkent_t &cur = psr_cur_blk();
    pl_iter_t fi(*flds);
    while (auto *fld = static_cast<fldinfo_t *>(fi.next())) {
        int ref_level = -1, ref_blk = -1, match_blk = -1;
        tblinfo_t *match = nullptr;
        fldinfo_t found;
        fldinfo_init(&found);
        auto *first = static_cast<tblinfo_t *>(dls_nth(env->tables, 0));
        dls_iter_t it(env->tables);
        while (auto *t = static_cast<tblinfo_t *>(it.next2())) {
            if (t->temp || t->level > env->level)
                continue;
            // On each change of level the first table met fixes the block, and tables of sibling
            // blocks on that level are skipped.
            if (t->level != ref_level) {
                ref_level = t->level;
                ref_blk = t->blkno;
            } else if (t->blkno != ref_blk) {
                continue;
            }
            // In an UPDATE, table 0 is passed over, so a reference cannot bind to it here.
            if (env->blkkind == 3 && t == first)
                continue;
            if (match && t->blkno != match_blk)
                break;
            if (!qualifies(fld, t))
                continue;
            fldinfo_t probe;
            fldinfo_copy(&probe, fld);
            status_t lst = lookup_column(t, &probe);
            if (lst == ST_COL_NOTFOUND)
                continue;
            if (lst != ST_OK) {
                record(st, lst);
                return;
            }
            if (match) {
                record(st, ST_AMBIGUOUS);
                return;
            }
            match = t;
            match_blk = t->blkno;
            fldinfo_copy(&found, &probe);
        }
        if (!match) {
            record(st, ST_COL_NOTFOUND);
            return;
        }
        // Written into the node's own field, but the qualifiers remain as typed, so a later
        // validation can match them against aliases again.
        fld->tblno = match->tblno;
        fld->colid = found.colid;
        std::memcpy(fld->tyname, found.tyname, sizeof fld->tyname);
        fld->width = found.width;
        fld->scale = found.scale;
        fld->notnull = found.notnull;
        // A match outside the current block makes the query correlated: a column used in a level 1
        // subquery but found in a level 0 table sets outer_ref on the subquery's block.
        if ((match->level != env->level || match->blkno != cur.blkno) && cur.blk)
            cur.blk->outer_ref = 1;
    }
    if (fldinfo_t *f = get_fld()) {
        delete value;
        value = column_value(f);
    }
    complete = 1;
    // The operands that follow in a chain (function arguments, IN lists) are resolved too.
    if (recurse && next)
        next->validate(st, 1, block, complete);
}

// A select list with items has them validated in turn, stopping at the first that fails or is
// incomplete. An empty list stands for SELECT * and is filled with the columns of the block's
// tables, leaving out temporary ones.
void psr_chk_projflds(status_t &st, sql_pelist *selist, int blkno) {
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    if (!selist)
        return;
    if (selist->count() > 0) {
        pl_iter_t it(*selist);
        while (auto *item = static_cast<pe_item_t *>(it.next())) {
            etree_t *e = psr_expr(item->penum);
            if (!e)
                continue;
            std::uint8_t complete = 0;
            e->validate(st, 1, blkno, complete);
            if (st != ST_OK || !complete)
                return;
        }
        return;
    }
    dls_iter_t it(env->tables);
    while (auto *t = static_cast<tblinfo_t *>(it.next())) {
        if (t->blkno != blkno || t->temp)
            continue;
        ddm_col_t **cols;
        int n;
        if (table_columns(st, t, cols, n) != ST_OK)
            return;
        for (int i = 0; i < n; ++i) {
            fldinfo_t f;
            fldinfo_init(&f);
            fill_from_column(&f, t, cols[i]);
            // The real table name is replaced by the alias because a later validation compares
            // qualifiers with aliases; with FROM emp e, the name emp would no longer match.
            name_copy(f.tblname, t->alias);
            et_fldref_t *node = nullptr;
            // Resolve is 0 because table and column are already known; type 1 still asks for the
            // value object.
            psr_get_fref(st, &f, psr_cur_blk().blkno, env->level, 0, 1, node);
            if (st != ST_OK)
                return;
            psr_append_pitem(selist, node, nullptr);
        }
    }
}

void psr_add_tmptbl(status_t &st, std::uint8_t kind, int &tblno) {
    psr_env_t *env = psr_cur_env;
    tblinfo_t t;
    tblinfo_init(&t);
    sys_owner(t.owner);
    // A placeholder: psr_addtbl replaces name and alias with a numbered one.
    name_copy(t.tblname, "TEMP");
    name_copy(t.alias, "TEMP");
    t.level = static_cast<std::int16_t>(env->level);
    t.blkno = static_cast<std::int16_t>(psr_cur_blk().blkno);
    t.temp_kind = kind;
    t.temp = 1;
    t.view = 0;
    psr_addtbl(st, &t, 1, 1);
    // The new table is the last in the list, so its number is the count less one; -1 tells the
    // caller that none was added.
    tblno = st == ST_OK ? dls_count(env->tables) - 1 : -1;
}

// Only the status matters: the link record is read into a local variable and dropped. For a public
// link the user is not consulted, and a failure is returned without being recorded.
void psr_chk_dblink(status_t &st, const char *user, const char *link, std::uint8_t pub) {
    dblink_t rec;
    dblink_init(&rec);
    if (pub)
        ddm_get_publink(st, link, &rec);
    else
        ddm_get_userlink(st, user, link, &rec);
}

bool psr_is_reserved(const char *word) {
    // A delimited word is accepted as a name even if it is spelled like a reserved one.
    if (psr_lex_delimited())
        return false;
    for (const char *w : reserved_words)
        if (std::strcmp(word, w) == 0)
            return true;
    // Scalar function names count as reserved too, so adding a function to that table also takes
    // its name away from undelimited identifiers.
    return sfn_lookup(word) != nullptr;
}
