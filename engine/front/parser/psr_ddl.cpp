// Definition statements: the table constraints of CREATE TABLE and their names, the column
// references of CHECK clauses, the index, ALTER TABLE, synonym and database-link statements,
// and the table-space and log-file requests of the storage administration.
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/psr_types.h"
#include "engine/runtime/heap.h"

#include <cstdio>
#include <cstring>

namespace {

// Cuts at DDM_NAME bytes, the size of the catalog's name fields. A target buffer must be at least
// that large, because its real size is not passed.
void name_copy(char *to, const char *from) { ddm_name_copy(to, from, DDM_NAME); }

bool same(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// A lookup in the constraint tables of the catalog that found no such table: without them no
// constraint exists.
bool no_constraint_catalog(status_t st) { return st == ST_TBL_NOTFOUND; }

// Logs the failure under the caller's tag, stores the code in st and also returns it, so that
// callers returning a status can write `return nomem(...)`.
status_t nomem(status_t &st, const char *tag) {
    err_trace(MOD_PSR, tag, "No mem !");
    return st = ST_NOMEM;
}

// Both kinds make a key: their columns must be NOT NULL, foreign keys can refer to them, and they
// get an entry in env->keycnstrs.
bool is_key(int kind) { return kind == CNST_PRIMARY || kind == CNST_UNIQUE; }

// Returns null when the allocation fails. An empty name is valid and marks a column whose name is
// not known.
fldinfo_t *new_fld(const char *name) {
    auto *f = static_cast<fldinfo_t *>(psr_alloc(sizeof(fldinfo_t), 0));
    if (f) {
        fldinfo_init(f);
        name_copy(f->colname, name);
    }
    return f;
}

// The definition of a column of the table being created: among those defined so far, else the
// column whose constraints are being read.
const sql_fdef_t *column_def(const char *name) {
    psr_env_t *env = psr_cur_env;
    if (env->coldefs) {
        pl_iter_t it(*env->coldefs);
        while (auto *d = static_cast<const sql_fdef_t *>(it.next()))
            if (same(d->name, name))
                return d;
    }
    // The column being read is not in coldefs yet. This fallback lets a constraint written inside
    // a column definition refer to that same column, and colflag tells whether coldef currently
    // holds one.
    return env->colflag && same(env->coldef.name, name) ? &env->coldef : nullptr;
}

// The size packs two numbers, the width above the low byte and the scale in it. A size of 2562 (10
// * 256 + 2) gives width 10 and scale 2.
void type_from_def(fldinfo_t *f, const sql_fdef_t &d) {
    name_copy(f->tyname, d.tyname);
    f->width = d.size >> 8;
    f->scale = d.size & 0xff;
}

// Compares each name with those before it, so a list of a, b, a is caught at the third entry. The
// cost is quadratic in the number of columns.
bool names_twice(const ptr_list_t *cols) {
    pl_iter_t a(*cols);
    for (int i = 0; auto *f = static_cast<const fldinfo_t *>(a.next()); ++i)
        for (int k = 0; k < i; ++k)
            if (same(static_cast<const fldinfo_t *>(cols->nth(k))->colname, f->colname))
                return true;
    return false;
}

// The same column names in the same order.
bool same_names(const ptr_list_t *a, const ptr_list_t *b) {
    // A null list counts as empty, so null and empty are equal. When the counts agree and are
    // above zero, both lists exist and nth() can be called on them.
    int n = a ? a->count() : 0;
    if (n != (b ? b->count() : 0))
        return false;
    for (int i = 0; i < n; ++i)
        if (!same(static_cast<const fldinfo_t *>(a->nth(i))->colname,
                  static_cast<const fldinfo_t *>(b->nth(i))->colname))
            return false;
    return true;
}

// The first key of the statement's constraints that a self-reference means: with referenced
// columns the PRIMARY KEY or UNIQUE constraint over them, else the PRIMARY KEY.
const altinfo_t *self_key(const ptr_list_t *refcols, bool named) {
    psr_env_t *env = psr_cur_env;
    // The caller has to make sure that env->cnstrs is not null. Only constraints already added are
    // searched, so the key has to come before the self-reference in the statement.
    pl_iter_t it(*env->cnstrs);
    while (auto *c = static_cast<const sql_cnstdef_t *>(it.next())) {
        const altinfo_t &k = c->info;
        // With named columns the order matters too: a reference to (b, a) does not match a key
        // over (a, b). Without them the column lists are not compared and the kind alone decides.
        if (named ? is_key(k.kind) && same_names(k.keycols, refcols) : k.kind == CNST_PRIMARY)
            return &k;
    }
    return nullptr;
}

// Column names written into a list position by position, with their types.
void names_into(ptr_list_t *to, const ptr_list_t *from) {
    int n = to->count() < from->count() ? to->count() : from->count();
    for (int i = 0; i < n; ++i) {
        auto *t = static_cast<fldinfo_t *>(to->nth(i));
        auto *f = static_cast<const fldinfo_t *>(from->nth(i));
        name_copy(t->colname, f->colname);
        name_copy(t->tyname, f->tyname);
        t->width = f->width;
        t->scale = f->scale;
    }
}

// The referenced column list of a foreign key that names none: one descriptor per referencing
// column, without a name, of its type.
sql_fldlist *unnamed_refcols(const ptr_list_t *cols) {
    auto *list = new (on_heap) sql_fldlist(0);
    if (!list)
        return nullptr;
    pl_iter_t it(*cols);
    while (auto *c = static_cast<const fldinfo_t *>(it.next())) {
        // The empty name is a placeholder. For a self-reference names_into overwrites it later
        // with the column names of the primary key.
        fldinfo_t *f = new_fld("");
        if (!f)
            return nullptr;
        name_copy(f->tyname, c->tyname);
        f->width = c->width;
        f->scale = c->scale;
        list->add(f);
    }
    return list;
}

// Creates the list on first use, so a null list means that nothing has been added. The node is
// supplied by the caller, here always the link embedded in the record, so a record can be in only
// one list through that link.
bool append_to(ptr_list_t *&list, pl_node_t *node, void *item) {
    if (!list && !(list = new (on_heap) ptr_list_t(0)))
        return false;
    list->append(node, item);
    return true;
}

// Checks the referenced table and columns of a foreign key and finds its referenced key.
status_t foreign_key(status_t &st, altinfo_t &a, ptr_list_t *cols, ptr_list_t *&refcols) {
    psr_env_t *env = psr_cur_env;
    // The table being created is not in the catalog yet. A reference to it must be recognised by
    // name and resolved against the constraints of this statement instead.
    const bool self = same(a.refowner, env->new_owner) && same(a.reftbl, env->new_table);
    bool exists = false;
    // The id stays -1 for a self-reference and for a table that does not exist yet. Only a
    // successful catalog lookup replaces it.
    a.reftblid = -1;
    if (!self) {
        tblinfo_t t;
        tblinfo_init(&t);
        name_copy(t.owner, a.refowner);
        name_copy(t.tblname, a.reftbl);
        ddm_get_tblid(st, t.owner, &t, 0);
        // A table that is not found is no error here: the foreign key may be declared first and
        // gets a placeholder key at the end of this function. Other failures end the check.
        if (st == ST_OK) {
            exists = true;
            a.reftblid = t.tblid.value();
        } else if (st != ST_TBL_NOTFOUND) {
            return st;
        }
    }
    // Must be read before the next step fills refcols. Afterwards a list the statement gave and a
    // generated one could no longer be told apart.
    const bool named = refcols != nullptr;
    if (!refcols && !(refcols = unnamed_refcols(cols)))
        return nomem(st, "add_constraint");
    // Referencing and referenced columns pair up by position, so two columns cannot refer to
    // three. A generated list always passes, since it is built with one entry per referencing
    // column.
    if (refcols->count() != cols->count())
        return st = ST_COUNT_MISMATCH;
    if (exists) {
        // The referenced table exists, so its key comes from the catalog and its name goes into
        // a.refkey. The columns are then looked up one by one, which has to happen before
        // sql_cmp_fldlists compares them with the referencing columns.
        psr_chkget_keyref(st, refcols, a.refowner, a.reftbl, a.refkey);
        if (st != ST_OK)
            return st;
        pl_iter_t it(*refcols);
        while (auto *f = static_cast<fldinfo_t *>(it.next())) {
            ddm_get_fldid(st, a.refowner, a.reftbl, nullptr, f);
            if (st != ST_OK)
                return st;
        }
        sql_cmp_fldlists(st, cols, refcols, 1, 0);
        return st;
    }
    if (self) {
        pl_iter_t it(*refcols);
        // Named columns take their types from the definitions of this statement. Unnamed ones are
        // skipped and keep the types copied from the referencing columns until names_into replaces
        // them. A name without a definition raises no error here.
        while (auto *f = static_cast<fldinfo_t *>(it.next()))
            if (const sql_fdef_t *d = f->colname[0] ? column_def(f->colname) : nullptr)
                type_from_def(f, *d);
        // A key of this statement that the reference names: a reference that matches none
        // could never be satisfied.
        const altinfo_t *key = env->cnstrs ? self_key(refcols, named) : nullptr;
        if (!key)
            return st = ST_NO_KEY;
        name_copy(a.refkey, key->cnstname);
        a.refseq = key->seq;
        if (!named)
            names_into(refcols, key->keycols);
        return st = ST_OK;
    }
    // The referenced table does not exist yet: a numbered placeholder key stands for its key.
    std::int16_t n = 0;
    // The result n is one more than the number of rows the catalog has for this table, so the
    // placeholder number starts after them.
    psr_gen_constr(st, a.refowner, a.reftbl, n);
    if (st != ST_OK)
        return st;
    if (env->cnstrs) {
        pl_iter_t it(*env->cnstrs);
        // Earlier foreign keys of this statement to the same table are not in the catalog yet but
        // have used up numbers. With two catalog rows and one such key, n goes from 3 to 4 and the
        // name becomes dummycnstr004. The constraint being added is not in the list yet and so is
        // not counted.
        while (auto *c = static_cast<const sql_cnstdef_t *>(it.next()))
            if (c->info.kind == CNST_FOREIGN && same(c->info.refowner, a.refowner) && same(c->info.reftbl, a.reftbl))
                ++n;
    }
    std::snprintf(a.refkey, sizeof a.refkey, "dummycnstr%03d", n);
    return st = ST_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Table constraints

void add_constraint(status_t &st, int kind, ptr_list_t *cols, ptr_list_t *refcols, const char *chktext,
                    const char *refowner, const char *reftbl) {
    // Checks run from the columns through duplicate keys and the foreign reference to the name.
    // The constraint joins env->cnstrs only after all of them pass, so a rejected one is not seen
    // by later constraints. The caller learns the result from st alone.
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    if (cols) {
        pl_iter_t it(*cols);
        while (auto *f = static_cast<fldinfo_t *>(it.next())) {
            // The lookup also fills in the type, which foreign_key later needs to compare the
            // referencing columns or to describe unnamed referenced ones. It must therefore come
            // before that call.
            const sql_fdef_t *d = column_def(f->colname);
            if (!d) {
                st = ST_COL_NOTFOUND;
                return;
            }
            type_from_def(f, *d);
            // Key columns must be declared NOT NULL themselves; PRIMARY KEY does not imply it
            // here. Foreign key and CHECK columns may be nullable.
            if (is_key(kind) && !d->notnull) {
                st = ST_KEY_NULL;
                return;
            }
        }
        // A CHECK condition may mention a column several times, as in a > 0 AND a < 10, so only
        // the other kinds reject repeated names.
        if (kind != CNST_CHECK && names_twice(cols)) {
            st = ST_DUP_COLUMN;
            return;
        }
    }
    int count = env->cnstrs ? env->cnstrs->count() : 0;
    if (is_key(kind) && env->cnstrs) {
        pl_iter_t it(*env->cnstrs);
        while (auto *c = static_cast<const sql_cnstdef_t *>(it.next())) {
            const altinfo_t &k = c->info;
            // Two rules in one test: a table has at most one PRIMARY KEY, and no two keys cover
            // the same columns in the same order. UNIQUE (a, b) after PRIMARY KEY (a, b) fails,
            // while UNIQUE (b, a) passes.
            if ((kind == CNST_PRIMARY && k.kind == CNST_PRIMARY) || (is_key(k.kind) && same_names(k.keycols, cols))) {
                st = ST_DUP_CONSTRAINT;
                return;
            }
        }
    }
    auto *c = static_cast<sql_cnstdef_t *>(psr_alloc(sizeof(sql_cnstdef_t), 0));
    if (!c) {
        nomem(st, "add_constraint");
        return;
    }
    altinfo_t &a = c->info;
    altinfo_init(&a);
    a.kind = kind;
    if (kind == CNST_FOREIGN) {
        if (!reftbl || !reftbl[0]) {
            st = ST_TBL_NOTFOUND;
            return;
        }
        // A reference without an owner means a table of the current user. It has to be filled in
        // before foreign_key compares the owner with env->new_owner.
        name_copy(a.refowner, refowner && refowner[0] ? refowner : env->user);
        name_copy(a.reftbl, reftbl);
        if (foreign_key(st, a, cols, refcols) != ST_OK)
            return;
    }
    if (env->cnstname[0]) {
        // The prefix is reserved for the names generated below. Because of this, an explicit name
        // cannot collide with a generated one and the search only has to compare against names
        // already in the list.
        if (std::strncmp(env->cnstname, "sys_", 4) == 0) {
            st = ST_CNST_SYSNAME;
            return;
        }
        if (env->cnstrs) {
            pl_iter_t it(*env->cnstrs);
            while (auto *o = static_cast<const sql_cnstdef_t *>(it.next()))
                if (same(o->info.cnstname, env->cnstname)) {
                    st = ST_CNST_EXISTS;
                    return;
                }
        }
        name_copy(a.cnstname, env->cnstname);
    } else {
        // The number is the position among all constraints of the statement, named ones included.
        // If the first is named and the second is not, the second becomes sys_constraint002.
        std::snprintf(a.cnstname, sizeof a.cnstname, "sys_constraint%03d", count + 1);
    }
    // The pending name belongs to this constraint only. Left in place, it would be applied to the
    // next unnamed constraint, which would then fail as a duplicate.
    env->cnstname[0] = '\0';
    a.seq = count + 1;
    a.keycols = cols;
    a.refcols = refcols;
    // The text is stored by pointer, not copied, so it must live as long as the constraint record.
    a.chktext = const_cast<char *>(chktext);
    if (!append_to(env->cnstrs, &c->link, c)) {
        nomem(st, "add_constraint");
        return;
    }
    if (is_key(kind)) {
        // Keys are listed a second time in env->keycnstrs. The entry is a separate record with its
        // own link that points at the constraint, because c->link already ties the constraint into
        // env->cnstrs.
        auto *k = static_cast<sql_def2_t *>(psr_alloc(sizeof(sql_def2_t), 0));
        if (!k || !append_to(env->keycnstrs, &k->link, k)) {
            nomem(st, "add_constraint");
            return;
        }
        k->key = c;
    }
}

void psr_gen_constr(status_t &st, const char *refowner, const char *reftbl, std::int16_t &n) {
    // Set before the query so that n is 1 when the catalog has no constraint tables. The caller
    // then gets ST_OK and a usable number.
    n = 1;
    cat_vars_t in;
    in.in_text(refowner).in_text(reftbl);
    char rowid[48];
    cat_vars_t out;
    out.out_text(rowid, sizeof rowid);
    cat_cursor_t cur(cat_stmt(1074));
    if (!psr_cnst_open(cur, in, st))
        return;
    int rows = 0;
    status_t fetched;
    // Only the number of rows matters; the fetched row id is not used. With four rows n becomes 5.
    while ((fetched = cur.fetch(out)) == ST_OK)
        ++rows;
    if ((st = psr_cnst_close(cur, fetched, "psr_gen_constr")) == ST_OK)
        n = static_cast<std::int16_t>(rows + 1);
}

// Returns one record per constraint in list, each with its columns in keycols. The list stays null
// when there are no constraints or no constraint tables, and st is ST_OK in both cases.
void psr_get_refcns(status_t &st, const char *owner, const char *tblname, ptr_list_t *&list) {
    list = nullptr;
    cat_vars_t in;
    // The query takes the owner and table name three times, so the same pair is bound three times
    // in a row.
    for (int i = 0; i < 3; ++i)
        in.in_text(owner).in_text(tblname);
    char cname[DDM_NAME], type[2], col[DDM_NAME], rowner[DDM_NAME], rtbl[DDM_NAME], rcname[DDM_NAME];
    std::int32_t pos = 0, colind = 0, posind = 0;
    cat_vars_t out;
    out.out_text(cname, DDM_NAME)
        .out_text(type, 2)
        .out_text(col, DDM_NAME, &colind)
        .out_int(&pos, &posind)
        .out_text(rowner, DDM_NAME)
        .out_text(rtbl, DDM_NAME)
        .out_text(rcname, DDM_NAME);
    cat_cursor_t cur(cat_stmt(1075));
    if (!psr_cnst_open(cur, in, st))
        return;
    sql_cnstdef_t *rec = nullptr;
    status_t fetched;
    while ((fetched = cur.fetch(out)) == ST_OK) {
        // The query returns one row per constraint column, and a new record starts whenever the
        // name changes. This relies on the rows of one constraint arriving next to each other;
        // otherwise it would be split into several records.
        if (!rec || !same(rec->info.cnstname, cname)) {
            rec = static_cast<sql_cnstdef_t *>(psr_alloc(sizeof(sql_cnstdef_t), 0));
            auto *cols = rec ? new (on_heap) sql_fldlist(0) : nullptr;
            if (!cols || !append_to(list, &rec->link, rec)) {
                cur.close("psr_get_refcns");
                nomem(st, "psr_get_refcns");
                return;
            }
            altinfo_t &a = rec->info;
            altinfo_init(&a);
            name_copy(a.cnstname, cname);
            static const char kinds[] = "PUFC";
            // The kind is the position of the letter in the string: P gives 0, U 1, F 2 and C 3.
            // An empty or unknown letter gives 4.
            const char *at = type[0] ? std::strchr(kinds, type[0]) : nullptr;
            a.kind = at ? static_cast<std::int32_t>(at - kinds) : 4;
            name_copy(a.refowner, rowner);
            name_copy(a.reftbl, rtbl);
            name_copy(a.refkey, rcname);
            a.keycols = cols;
        }
        // A negative indicator means the column was NULL and the buffer holds no value from this
        // row. An empty name is stored instead, so the row still yields an entry.
        fldinfo_t *f = new_fld(colind < 0 ? "" : col);
        if (!f) {
            cur.close("psr_get_refcns");
            nomem(st, "psr_get_refcns");
            return;
        }
        static_cast<sql_fldlist *>(rec->info.keycols)->add(f);
    }
    st = psr_cnst_close(cur, fetched, "psr_get_refcns");
}

// Resolves a column name in a CHECK clause to a tree node. A qualifier, if given, must name the
// table being defined, since a CHECK cannot look at other tables. On failure node is null and st
// holds the reason.
void psr_get_chkcolref(status_t &st, const char *qowner, const char *qtbl, const char *owner, const char *tblname,
                       const char *colname, const sql_fdeflist_t *defs, const sql_fdef_t *cur, etree_t *&node) {
    node = nullptr;
    if ((qowner && qowner[0] && !same(qowner, owner)) || (qtbl && qtbl[0] && !same(qtbl, tblname))) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    if (!colname || !colname[0]) {
        st = ST_COL_NOTFOUND;
        return;
    }
    const sql_fdef_t *def = nullptr;
    int pos = 0;
    if (defs) {
        pl_iter_t it(*defs);
        while (auto *d = static_cast<const sql_fdef_t *>(it.next())) {
            if (same(d->name, colname)) {
                def = d;
                break;
            }
            // Counts the definitions passed over, so a match leaves its zero-based position. If
            // none matches, pos equals the number of definitions, which is the position the column
            // in cur will get: with three columns defined, it is 3.
            ++pos;
        }
    }
    if (!def && cur && same(cur->name, colname))
        def = cur;
    if (!def) {
        st = ST_COL_NOTFOUND;
        return;
    }
    fldinfo_t *f = new_fld(colname);
    auto *flds = f ? new (on_heap) sql_fldlist(f, 2) : nullptr;
    if (!flds) {
        nomem(st, "psr_get_chkcolref");
        return;
    }
    name_copy(f->owner, owner);
    name_copy(f->tblname, tblname);
    type_from_def(f, *def);
    f->tblno = 0;
    f->colid = rssid_t(static_cast<std::int16_t>(pos));
    dtype_id type = data_get_typeid(def->tyname);
    // A type name that data_get_typeid does not know gives a negative id. The node is then built
    // with a null value rather than rejected.
    data_t *value = type >= 0 ? data_get_obj(type, def->size, 0) : nullptr;
    node = new et_fldref_t(tree_kids_t{nullptr, nullptr, psr_take_nodeid()}, et_value_t{value, 0}, flds);
    st = node ? status_t(ST_OK) : nomem(st, "psr_get_chkcolref");
}

// ---------------------------------------------------------------------------------------------
// Indexes

sql_crindex_t *psr_get_cridx(idxdesc_t &idx, const tblinfo_t &tbl) {
    name_copy(idx.idxowner, psr_cur_env->user);
    name_copy(idx.tblname, tbl.tblname);
    name_copy(idx.tblowner, tbl.owner);
    idx.tblid = tbl.tblid;
    idx.segid = tbl.segid;
    idx.nkeys = static_cast<std::int16_t>(idx.keycols ? idx.keycols->count() : 0);
    auto *stmt = new sql_crindex_t(idx);
    if (!stmt)
        err_trace(MOD_PSR, "psr_get_cridx", "No mem !");
    return stmt;
}

void psr_get_dridx(status_t &st, idxdesc_t &idx, tblinfo_t &tbl, sql_drindex_t *&stmt) {
    psr_env_t *env = psr_cur_env;
    stmt = nullptr;
    // Cleared first so that a failure leaves no statement behind. psr_do_parse then treats the
    // parse as failed.
    env->stmt = nullptr;
    // The owner stays the one the statement named: the drop is checked against it.
    if (!idx.idxowner[0])
        name_copy(idx.idxowner, env->user);
    // A filled table name means the caller has already resolved tbl. Otherwise the table named in
    // the index description is looked up, and tbl is filled in for the caller as well.
    if (tbl.tblname[0]) {
        name_copy(idx.tblname, tbl.tblname);
    } else {
        name_copy(tbl.tblname, idx.tblname);
        name_copy(tbl.owner, idx.tblowner);
        ddm_get_tblid(st, tbl.owner, &tbl, 0);
        if (st != ST_OK) {
            Psr_err(st);
            return;
        }
    }
    idx.tblid = tbl.tblid;
    idx.segid = tbl.segid;
    stmt = new sql_drindex_t(idx);
    if (!stmt) {
        nomem(st, "psr_get_dridx");
        return;
    }
    env->stmt = stmt;
    st = ST_OK;
}

void psr_get_idxinfo(status_t &st, idxdesc_t &idx) { ddm_get_indexid(st, idx.idxowner, &idx); }

// Without constraint tables no constraint can depend on the index, so that status counts as
// permission to drop it.
void psr_chk_idxdrop(status_t &st, const idxdesc_t &idx) {
    ddm_chk_dropidxperms(st, idx.idxowner, idx.idxname);
    if (no_constraint_catalog(st))
        st = ST_OK;
}

// ---------------------------------------------------------------------------------------------
// ALTER TABLE

sql_alttbl_t *psr_get_alttbl(const tblinfo_t &tbl, sql_fdeflist_t *cols, int kind, const altinfo_t *item) {
    // Some forms of ALTER TABLE have no constraint item. An initialised empty one takes its place,
    // because the statement constructor is given an object rather than a pointer.
    altinfo_t none;
    altinfo_init(&none);
    auto *stmt = new sql_alttbl_t(psr_cur_env->user, tbl, kind, cols, item ? *item : none);
    if (!stmt)
        err_trace(MOD_PSR, "psr_get_alttbl", "No mem !");
    return stmt;
}

// With must_exist set, each column has to be in the table, as when changing it; otherwise none may
// be. The first column that breaks the rule ends the loop and its code stays in st.
void psr_chk_altcols(status_t &st, const char *owner, const char *tblname, const sql_fdeflist_t *cols, int must_exist) {
    st = ST_OK;
    if (!cols)
        return;
    pl_iter_t it(*cols);
    while (auto *d = static_cast<const sql_fdef_t *>(it.next())) {
        ddm_get_colstat(st, owner, tblname, d->name);
        if (st != ST_OK && st != ST_COL_NOTFOUND) {
            Psr_err(st);
            return;
        }
        if (!must_exist && st == ST_OK) {
            st = ST_DUP_COLUMN;
            return;
        }
        if (must_exist && st == ST_COL_NOTFOUND)
            return;
    }
    // Needed when new columns are added: the last successful check leaves ST_COL_NOTFOUND in st,
    // which is the wanted answer there and not an error.
    st = ST_OK;
}

void psr_chk_altcnstr(status_t &st, const char *owner, const char *tblname, const char *name, altinfo_t &item,
                      int must_exist) {
    std::uint8_t found = 0;
    ddm_chk_constraint(st, owner, tblname, name, &item, found);
    // Without constraint tables the constraint counts as not found. A request that needs it then
    // ends in ST_CNST_NOTFOUND, and one that adds it goes on.
    if (no_constraint_catalog(st)) {
        st = ST_OK;
        found = 0;
    }
    if (st != ST_OK)
        return;
    if (must_exist && !found) {
        st = ST_CNST_NOTFOUND;
        return;
    }
    if (!must_exist && found) {
        st = ST_CNST_EXISTS;
        return;
    }
    // Reached with a found constraint only when must_exist is set, since the other case has
    // already returned. Foreign keys may refer to a primary or unique key, so those kinds get one
    // more check, whose status goes to the caller.
    if (found && is_key(item.kind)) {
        ddm_chk_refrec(st, owner, tblname, name);
        if (no_constraint_catalog(st))
            st = ST_OK;
    }
}

// ---------------------------------------------------------------------------------------------
// Synonyms and database links

sql_crsyn_t *psr_get_crsyn_cmd(const char *name, std::uint8_t pub) {
    // The target table, its owner and its link are taken from env->tbl, so the table name of the
    // statement must have been parsed before this call.
    psr_env_t *env = psr_cur_env;
    const tblinfo_t &t = env->tbl;
    return new sql_crsyn_t(env->user, name, env->owner, t.tblname, t.owner, pub, t.remote, t.linkname);
}

sql_drsyn_t *psr_get_drsyn_cmd(const char *name, std::uint8_t pub) {
    return new sql_drsyn_t(psr_cur_env->user, name, pub);
}

// The remote user and password come from env->link. psr_do_parse wipes that password once parse()
// returns, so this has to run during the parse. A public link is filed under the owner name
// "public" instead of the user.
sql_crdblink_t *psr_get_crdblink_cmd(const char *name, std::uint8_t pub, const char *connect) {
    psr_env_t *env = psr_cur_env;
    return new sql_crdblink_t(name, pub ? "public" : env->user, env->link.ruser, env->link.rpasswd, connect, pub);
}

sql_drdblink_t *psr_get_drdblink_cmd(const char *name, std::uint8_t pub) {
    return new sql_drdblink_t(name, pub ? "public" : psr_cur_env->user, pub);
}

// ---------------------------------------------------------------------------------------------
// Storage administration

void psr_get_tblspace(status_t &st, tsinfo_t &ts) {
    ddm_tsreq_t req{};
    name_copy(req.user, psr_cur_env->user);
    req.ts = ts;
    st = cat_admin(9, &req);
    // The answer is copied back before the status is looked at, so ts changes even when the
    // request fails. The name test below works on the returned copy.
    ts = req.ts;
    // A storage layer without table spaces still has the two every table lives in.
    if (st == ST_NOTIMPL && (same(ts.name, "system") || same(ts.name, "temp"))) {
        ts.id = 0;
        st = ST_OK;
    }
}

void psr_name_tsfile(status_t &st, const char *tsname, char *file, std::int32_t size) {
    // The request is passed as a block of consecutive fields. The size is widened to pointer width
    // so that every field has the same size as the pointers beside it, and the field order is part
    // of the call.
    struct {
        const char *tsname;
        char *file;
        std::intptr_t size;
        std::intptr_t zero;
    } block{tsname, file, size, 0};
    st = cat_admin(4, &block);
}

void psr_name_logfile(status_t &st, char *file, std::int32_t size) {
    struct {
        char *file;
        std::intptr_t size;
        std::intptr_t zero;
    } block{file, size, 0};
    st = cat_admin(5, &block);
}

void psr_add_tsfile(status_t &st, tsinfo_t &ts) { st = cat_admin(10, &ts); }

void psr_add_logfile(status_t &st, const char *file) {
    char name[DDM_PATH];
    // cat_admin takes a writable pointer, so it gets a local copy of the constant name, cut to
    // DDM_PATH bytes.
    ddm_name_copy(name, file, sizeof name);
    st = cat_admin(11, name);
}

void psr_add_colgroup(status_t &st, const char *, ptr_list_t *) { st = ST_OK; }

// False has two meanings, and st tells them apart: ST_OK means there are no constraint tables and
// so no rows, another code means the open failed. In both cases callers just return, leaving the
// defaults they set beforehand.
bool psr_cnst_open(cat_cursor_t &cur, const cat_vars_t &in, status_t &st) {
    st = cur.open(&in);
    if (no_constraint_catalog(st)) {
        st = ST_OK;
        return false;
    }
    return st == ST_OK;
}

// Running out of rows is the normal end of a fetch loop and becomes ST_OK. An error from the close
// wins over the one from the fetch. The cursor is closed in every case.
status_t psr_cnst_close(cat_cursor_t &cur, status_t fetched, const char *tag) {
    status_t st = cur.close(tag);
    if (st != ST_OK)
        return st;
    return fetched == ST_NODATA ? status_t(ST_OK) : fetched;
}
