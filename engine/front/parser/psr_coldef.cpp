// Column definitions of CREATE TABLE and CREATE VIEW, the keys that foreign keys refer to,
// and the front-end utilities that derive column definitions from a select list and compare
// field lists.
#include "engine/dict/catrun.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/front/parser/psr.h"
#include "engine/front/parser/psr_types.h"
#include "engine/runtime/heap.h"

#include <cstring>

namespace {

sql_fdef_t *copy_def(const sql_fdef_t &def) {
    auto *d = static_cast<sql_fdef_t *>(psr_alloc(sizeof(sql_fdef_t), 0));
    if (!d) {
        err_trace(MOD_PSR, "psr_get_fdeflist", "No mem !");
        return nullptr;
    }
    *d = def;
    // The assignment also copied the source's list node. It is reset so that the copy can join a
    // list without pointing to the source's neighbours.
    d->link = pl_node_t{};
    return d;
}

// The length word of a value: (largest host size - 1) for character types, precision and
// scale for exact numbers, else the largest host size.
std::int32_t size_word(const data_t *v) {
    // A character value with a largest host size of 21 gives 20 << 8 = 5120, leaving out the
    // terminator; a numeric of precision 10 and scale 2 gives 2562; a type with host size 4 gives
    // 1024.
    switch (v->type()) {
    case DT_VARCHAR:
    case DT_CHAR: return (v->data_max_hostsize() - 1) << 8;
    case DT_NUMERIC:
    case DT_MONEY: return (v->precision() << 8) | (v->scale() & 0xff);
    default: return v->data_max_hostsize() << 8;
    }
}

// The shared body of psr_get_coln_name and sql_get_coln_name. An expression without a value,
// or whose type has no name, is reported and answers -20000 with the definition untouched.
status_t coln_name(const char *tag, pe_entry_t *entry, sql_fdef_t *def, std::uint8_t copyname,
                   bool clear_notnull_for_cols) {
    etree_t *e = entry ? entry->expr : nullptr;
    data_t *v = e ? e->get_data() : nullptr;
    // f is set only for a column reference that has a value; for any other expression it stays
    // null, which later selects the branch that measures the value.
    fldinfo_t *f = v && e->is_col_ref() ? e->get_fld() : nullptr;
    char tyname[DDM_NAME] = "";
    if (v)
        data_get_typename(v->type(), tyname, DDM_NAME);
    if (!v || !tyname[0] || (e->is_col_ref() && !f)) {
        err_trace(MOD_PSR, tag, !v ? "no value" : "2");
        return ST_INTERNAL;
    }
    std::memcpy(def->tyname, tyname, sizeof tyname);
    if (f) {
        // A column reference takes the width and scale declared for the column, not the sizes of
        // its value. The packing is the same as in size_word.
        def->size = (f->width << 8) | (f->scale & 0xff);
        // Here the column's own not-null flag is taken over. Without the option the definition
        // keeps the flag it came with.
        if (clear_notnull_for_cols)
            def->notnull = f->notnull;
        if (copyname)
            ddm_name_copy(def->name, f->colname, DDM_NAME);
        return ST_OK;
    }
    def->size = size_word(v);
    // An expression has no column to inherit a constraint from, so its result is nullable in both
    // variants.
    def->notnull = 0;
    return ST_OK;
}

} // namespace

// Starts a list with a copy of the definition, so the caller may reuse its own. Null means that
// the copy or the list could not be allocated.
sql_fdeflist_t *psr_get_fdeflist(const sql_fdef_t &def) {
    sql_fdef_t *d = copy_def(def);
    auto *list = d ? new (on_heap) sql_fdeflist_t(0) : nullptr;
    if (list)
        list->add(d);
    return list;
}

void psr_append_fditem(status_t &st, sql_fdeflist_t *list, const sql_fdef_t &def, sql_fdeflist_t *&out) {
    // Set before any check, so the caller has its list back on failure too. The list is extended
    // in place and a refused definition leaves it unchanged.
    out = list;
    pl_iter_t it(*list);
    while (auto *d = static_cast<sql_fdef_t *>(it.next())) {
        if (std::strcmp(d->name, def.name) == 0) {
            st = ST_DUP_COLUMN;
            return;
        }
    }
    // The limit is 500 columns: with 499 in the list one more is taken, with 500 the next is
    // refused.
    if (list->count() >= 500) {
        st = ST_TOO_MANY_FIELDS;
        return;
    }
    sql_fdef_t *d = copy_def(def);
    if (!d) {
        st = ST_NOMEM;
        return;
    }
    list->add(d);
    st = ST_OK;
}

status_t psr_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t derive) {
    return coln_name("psr_get_coln_name", entry, def, derive, true);
}

void psr_set_flds(status_t &st, sql_fdeflist_t *list) {
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    if (!list) {
        err_trace(MOD_PSR, "psr_set_flds", "Null pointer!");
        st = ST_INTERNAL;
        return;
    }
    sql_pelist *selist = psr_cur_blk().selist;
    int count = selist ? selist->count() : 0;
    // Decided once before the loop, because the first append would make the list non-empty. An
    // empty list gets names and types from the query; a list written by the user keeps its names
    // and gets only types and flags.
    bool derive = list->count() == 0;
    for (int i = 0; i < count; ++i) {
        // The select item's own entry: a CHECK clause before the query has entries too.
        int penum = selist->at(i)->penum;
        auto *entry = static_cast<pe_entry_t *>(env->exprs ? env->exprs->nth(penum) : nullptr);
        sql_fdef_t def{};
        sql_fdef_t *target = derive ? &def : list->at(i);
        // When the list has no definition at this position the loop ends without an error, so
        // comparing the number of columns with the select list is not done here.
        if (!target)
            break;
        if ((st = psr_get_coln_name(entry, target, derive)) != ST_OK)
            return;
        // def lives for one turn of the loop; psr_append_fditem stores a copy and also refuses two
        // select items with the same name.
        if (derive) {
            sql_fdeflist_t *out;
            psr_append_fditem(st, list, def, out);
            if (st != ST_OK)
                return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Keys that foreign keys refer to

namespace {

// One key of a table as the catalog's key query answers it: its name and its column names.
struct keyrec_t {
    pl_node_t link;
    char name[DDM_NAME];
    ptr_list_t *cols; // fldinfo_t (operator new), ownership 2
};

void fld_release(void *item) { fldinfo_free(static_cast<fldinfo_t *>(item)); }

// The column lists go first because the key records hold the only pointers to them. The nodes of
// the outer list go last, since the iterator and free_items still need them.
void keys_free(ptr_list_t &keys) {
    pl_iter_t it(keys);
    while (auto *k = static_cast<keyrec_t *>(it.next())) {
        k->cols->free_items_obj(fld_release);
        k->cols->free_nodes();
        delete k->cols;
    }
    keys.free_items();
    keys.free_nodes();
}

// Reads the keys of a table: the primary key (flag "Y"), or the primary and unique keys.
status_t read_keys(const char *owner, const char *tbl, const char *flag, ptr_list_t &keys) {
    cat_vars_t in;
    // Owner, table and flag are each bound twice, and the order of the calls is the order of the
    // statement's inputs. The flag's size of 2 covers its letter and the terminator.
    in.in_text(owner).in_text(tbl).in_text(owner).in_text(tbl).in_text(flag, 2).in_text(flag, 2);
    char kname[DDM_NAME], cname[DDM_NAME];
    std::int32_t pos = 0;
    cat_vars_t out;
    out.out_text(kname, DDM_NAME).out_text(cname, DDM_NAME).out_int(&pos);
    cat_cursor_t cur(cat_stmt(1072));
    status_t st;
    if (!psr_cnst_open(cur, in, st))
        return st;
    keyrec_t *rec = nullptr;
    status_t fetched;
    while ((fetched = cur.fetch(out)) == ST_OK) {
        // A change of key name starts a new record, so the rows of one key must arrive together.
        // Rows (K1, A), (K1, B), (K2, C) give K1 with columns A and B, and K2 with C.
        if (!rec || std::strcmp(rec->name, kname) != 0) {
            rec = static_cast<keyrec_t *>(eng_new(sizeof(keyrec_t)));
            auto *cols = rec ? new ptr_list_t(1) : nullptr;
            auto *node = cols ? new pl_node_t : nullptr;
            // Each allocation is tried only if the one before it succeeded, so a null node stands
            // for a failure of any of the three.
            if (!node) {
                eng_delete(rec);
                delete cols;
                cur.close("psr_chkget_keyref");
                err_trace(MOD_PSR, "psr_chkget_keyref", "No mem !");
                return ST_NOMEM;
            }
            ddm_name_copy(rec->name, kname, DDM_NAME);
            rec->cols = cols;
            // The record joins the list before its columns are read, so if a later row fails the
            // caller's keys_free still finds it.
            keys.append(node, rec);
        }
        auto *f = static_cast<fldinfo_t *>(eng_new(sizeof(fldinfo_t)));
        auto *node = f ? new pl_node_t : nullptr;
        if (!node) {
            eng_delete(f);
            cur.close("psr_chkget_keyref");
            err_trace(MOD_PSR, "psr_chkget_keyref", "No mem !");
            return ST_NOMEM;
        }
        fldinfo_init(f);
        ddm_name_copy(f->colname, cname, DDM_NAME);
        rec->cols->append(node, f);
    }
    // The status that ended the loop is passed on, so that closing can tell the end of the rows
    // from a failed fetch.
    return psr_cnst_close(cur, fetched, "psr_chkget_keyref");
}

// The order of the columns counts: (A, B) and (B, A) are different keys.
bool same_colnames(const ptr_list_t *a, const ptr_list_t *b) {
    if (a->count() != b->count())
        return false;
    for (int i = 0; i < a->count(); ++i)
        if (std::strcmp(static_cast<fldinfo_t *>(a->nth(i))->colname, static_cast<fldinfo_t *>(b->nth(i))->colname) !=
            0)
            return false;
    return true;
}

} // namespace

void psr_chkget_keyref(status_t &st, ptr_list_t *refcols, const char *owner, const char *tbl, char *keyname) {
    auto *first = refcols ? static_cast<fldinfo_t *>(refcols->nth(0)) : nullptr;
    // A blank first column name means that the reference lists no columns. The query is then
    // limited to the primary key and its first record is taken; otherwise the listed columns must
    // equal those of one key exactly.
    const bool primary = !first || !first->colname[0];
    ptr_list_t keys(1);
    st = read_keys(owner, tbl, primary ? "Y" : "N", keys);
    if (st == ST_OK) {
        const keyrec_t *match = nullptr;
        pl_iter_t it(keys);
        while (auto *k = static_cast<const keyrec_t *>(it.next()))
            if (primary || same_colnames(k->cols, refcols)) {
                match = k;
                break;
            }
        if (!match) {
            st = ST_NO_KEY;
        } else {
            ddm_name_copy(keyname, match->name, DDM_NAME);
            int n = refcols->count() < match->cols->count() ? refcols->count() : match->cols->count();
            // Only a reference without columns needs its names filled in; in the other case they
            // were just found equal. The shorter list sets the bound, so with one descriptor and a
            // key of two columns only the first name is copied.
            for (int i = 0; primary && i < n; ++i)
                ddm_name_copy(static_cast<fldinfo_t *>(refcols->nth(i))->colname,
                              static_cast<fldinfo_t *>(match->cols->nth(i))->colname, DDM_NAME);
        }
    }
    // Reached after a failed read as well, which can leave some records behind. The key's name and
    // columns have been copied out by now, so nothing returned points into the freed list.
    keys_free(keys);
}

namespace {

// The key of the new table that a waiting foreign key means: for kind 4 the key over the same
// columns, for kind 0 the primary key.
sql_def2_t *waited_key(const altinfo_t &ref) {
    // Null means that the new table defines no key that fits, which the caller reports as
    // ST_KEYS_INCOMPAT.
    psr_env_t *env = psr_cur_env;
    if (!env->keycnstrs)
        return nullptr;
    pl_iter_t it(*env->keycnstrs);
    while (auto *k = static_cast<sql_def2_t *>(it.next())) {
        const altinfo_t &key = k->key->info;
        if (ref.kind == 4 ? same_colnames(key.keycols, ref.keycols) : key.kind == 0)
            return k;
    }
    return nullptr;
}

// Copies the key's columns into the waiting constraint's list position by position, adding
// descriptors where it has fewer.
status_t key_columns_into(const ptr_list_t *from, ptr_list_t *to) {
    for (int i = 0; i < from->count(); ++i) {
        auto *k = static_cast<const fldinfo_t *>(from->nth(i));
        auto *c = static_cast<fldinfo_t *>(to->nth(i));
        // Positions are visited in rising order, so a descriptor added here lands at position i.
        // The cast below requires that the waiting constraint's list was created as an
        // sql_fldlist.
        if (!c) {
            if (!(c = static_cast<fldinfo_t *>(psr_alloc(sizeof(fldinfo_t), 0))))
                return ST_NOMEM;
            fldinfo_init(c);
            static_cast<sql_fldlist *>(to)->add(c);
        }
        ddm_name_copy(c->colname, k->colname, DDM_NAME);
        ddm_name_copy(c->tyname, k->tyname, DDM_NAME);
        // Type, width and scale are copied with the name because check_referencing later compares
        // these descriptors with the referencing columns.
        c->width = k->width;
        c->scale = k->scale;
    }
    return ST_OK;
}

status_t add_referencing_name(sql_def2_t *key, const char *name) {
    auto *id = static_cast<id_item_t *>(psr_alloc(sizeof(id_item_t), 0));
    if (!id)
        return ST_NOMEM;
    ddm_name_copy(id->name, name, DDM_NAME);
    // The list of referencing names is created with the first name, so a key that nothing waits
    // for keeps a null list.
    if (!key->list && !(key->list = new (on_heap) sql_idlist(0)))
        return ST_NOMEM;
    static_cast<sql_idlist *>(key->list)->add(id);
    return ST_OK;
}

// The referencing table's own columns of the constraint match the key's, type and length.
status_t check_referencing(const altinfo_t &ref) {
    status_t st;
    ptr_list_t *cols = nullptr;
    psr_get_keycols(st, ref.refowner, ref.reftbl, ref.refkey, &cols);
    // A constraint without columns in the catalog is an internal error, not a mismatch of keys.
    if (st == ST_OK && (!cols || cols->count() == 0))
        st = ST_INTERNAL;
    if (st == ST_OK) {
        pl_iter_t it(*cols);
        while (auto *f = static_cast<fldinfo_t *>(it.next())) {
            // The key query is followed by a catalog lookup for each column, which completes the
            // descriptor before the types are compared.
            ddm_get_fldid(st, ref.refowner, ref.reftbl, nullptr, f);
            if (st != ST_OK)
                break;
        }
    }
    if (st == ST_OK)
        sql_cmp_fldlists(st, ref.keycols, cols, 1, 0);
    // sql_cmp_fldlists stops at the shorter list, so two columns against the first two of three
    // would pass there; the counts are compared to refuse that.
    if (st == ST_OK && cols->count() != ref.keycols->count())
        st = ST_KEYS_INCOMPAT;
    // Runs on the error paths too, since a list may have been returned before a later step failed.
    if (cols) {
        cols->free_items();
        cols->free_nodes();
        ptr_list_delete(cols);
    }
    return st;
}

} // namespace

// Settles the foreign keys that were waiting for this table. For each one the key is found, its
// columns are copied into the constraint, the constraint's name is noted at the key and the
// referencing table is checked. The first failure ends the work with its status.
void psr_get_reftbls(status_t &st, const char *owner, const char *tbl) {
    ptr_list_t *refs = nullptr;
    psr_get_refcns(st, owner, tbl, refs);
    if (st != ST_OK || !refs)
        return;
    pl_iter_t it(*refs);
    while (auto *c = static_cast<sql_cnstdef_t *>(it.next())) {
        altinfo_t &ref = c->info;
        if (ref.kind != 4 && ref.kind != 0) {
            err_trace(MOD_PSR, "psr_get_reftbls", "constraint kind");
            // An unexpected kind is traced and passed over; it does not fail the statement.
            continue;
        }
        sql_def2_t *key = waited_key(ref);
        if (!key) {
            st = ST_KEYS_INCOMPAT;
            return;
        }
        if ((st = key_columns_into(key->key->info.keycols, ref.keycols)) != ST_OK ||
            (st = add_referencing_name(key, ref.cnstname)) != ST_OK) {
            err_trace(MOD_PSR, "psr_get_reftbls", "No mem !");
            return;
        }
        // This has to follow key_columns_into: before that the constraint's descriptors lack the
        // key's types.
        if ((st = check_referencing(ref)) != ST_OK)
            return;
    }
    // The table's status is updated only after the loop has gone through all waiting constraints
    // without an error.
    ddm_updt_tblstatus(st, owner, tbl);
}

// ---------------------------------------------------------------------------------------------
// Front-end utilities

status_t sql_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t copyname) {
    // Unlike psr_get_coln_name, this leaves the not-null flag of a column reference as the
    // definition had it.
    return coln_name("sql_get_coln_name", entry, def, copyname, false);
}

void sql_set_flds(status_t &st, sql_fdeflist_t *defs, sql_pelist *pelist, int ncols) {
    st = ST_OK;
    if (!defs) {
        err_trace(MOD_PSR, "sql_set_flds", "Null pointer!");
        st = ST_INTERNAL;
        return;
    }
    if (ncols == 0)
        err_trace(MOD_PSR, "sql_set_flds", "empty pexprlist");
    // As in psr_set_flds, the choice is made before appending starts. Here the caller supplies the
    // number of columns.
    bool make = defs->count() == 0;
    for (int i = 0; i < ncols; ++i) {
        sql_fdef_t local{};
        sql_fdef_t *def = make ? &local : defs->at(i);
        if (!def) {
            err_trace(MOD_PSR, "sql_set_flds", "No mem !");
            continue;
        }
        pe_item_t *item = pelist ? pelist->at(i) : nullptr;
        // A definition that already has a type name is kept as it is, so only the untyped ones are
        // derived from the select list. A name is copied only when the list is being made.
        if (item && !def->tyname[0] && (st = sql_get_coln_name(item->entry, def, make ? 1 : 0)) != ST_OK)
            return;
        if (make) {
            sql_fdeflist_t *out;
            psr_append_fditem(st, defs, local, out);
            if (st != ST_OK)
                return;
        }
    }
}

void sql_cmp_fldlists(status_t &st, ptr_list_t *first, ptr_list_t *second, std::uint8_t type, std::uint8_t name) {
    st = ST_OK;
    // A missing list counts as no difference, so callers that require both lists must check for
    // that themselves.
    if (!first || !second)
        return;
    int n = first->count() < second->count() ? first->count() : second->count();
    for (int i = 0; i < n; ++i) {
        auto *a = static_cast<fldinfo_t *>(first->nth(i));
        auto *b = static_cast<fldinfo_t *>(second->nth(i));
        bool differ = false;
        // The name test takes precedence: with both switches set the types are not looked at, and
        // with neither no pair ever differs. The type test ignores the scale, so precision 10 with
        // scale 2 matches precision 10 with scale 0 if the type names agree.
        if (name)
            differ = std::strcmp(a->colname, b->colname) != 0;
        else if (type)
            differ = std::strcmp(a->tyname, b->tyname) != 0 || a->width != b->width;
        if (differ) {
            st = ST_KEYS_INCOMPAT;
            return;
        }
    }
}
