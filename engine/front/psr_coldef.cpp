// Column definitions of CREATE TABLE and CREATE VIEW, and the front-end utilities that derive
// column definitions from a select list and compare field lists.
//
// Not here: psr_chkget_keyref (it runs the catalog's key query through the statement
// manager's cursor calls) and psr_get_reftbls (it reads the referencing constraints through
// psr_get_refcns); both come with the definition statements.
#include "engine/front/grammar/psr_rec.h"
#include "engine/front/psr.h"
#include "engine/front/psr_types.h"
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
    d->link = pl_node_t{};
    return d;
}

// The length word of a value: (largest host size - 1) for character types, precision and
// scale for exact numbers, else the largest host size.
std::int32_t size_word(const data_t *v) {
    switch (v->type()) {
    case DT_VARCHAR:
    case DT_CHAR:
        return (v->data_max_hostsize() - 1) << 8;
    case DT_NUMERIC:
    case DT_MONEY:
        return (v->precision() << 8) | (v->scale() & 0xff);
    default:
        return v->data_max_hostsize() << 8;
    }
}

// The shared body of psr_get_coln_name and sql_get_coln_name.
void coln_name(const char *tag, pe_entry_t *entry, sql_fdef_t *def, std::uint8_t copyname,
               bool clear_notnull_for_cols) {
    etree_t *e = entry ? entry->expr : nullptr;
    data_t *v = e ? e->get_data() : nullptr;
    if (!v) {
        err_trace(MOD_PSR, tag, "no value");
        return;
    }
    data_get_typename(v->type(), def->tyname, DDM_NAME);
    if (!def->tyname[0])
        err_trace(MOD_PSR, tag, "2");
    if (e->is_col_ref()) {
        fldinfo_t *f = e->get_fld();
        if (!f)
            return;
        def->size = (f->width << 8) | (f->scale & 0xff);
        if (clear_notnull_for_cols)
            def->notnull = f->notnull;
        if (copyname)
            ddm_name_copy(def->name, f->colname, DDM_NAME);
        return;
    }
    def->size = size_word(v);
    def->notnull = 0;
}

} // namespace

sql_fdeflist_t *psr_get_fdeflist(const sql_fdef_t &def) {
    sql_fdef_t *d = copy_def(def);
    auto *list = d ? new (on_heap) sql_fdeflist_t(0) : nullptr;
    if (list)
        list->add(d);
    return list;
}

void psr_append_fditem(status_t &st, sql_fdeflist_t *list, const sql_fdef_t &def,
                       sql_fdeflist_t *&out) {
    out = list;
    pl_iter_t it(*list);
    while (auto *d = static_cast<sql_fdef_t *>(it.next())) {
        if (std::strcmp(d->name, def.name) == 0) {
            st = ST_DUP_COLUMN;
            return;
        }
    }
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

void psr_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t derive) {
    coln_name("psr_get_coln_name", entry, def, derive, true);
}

void psr_set_flds(status_t &st, sql_fdeflist_t *list) {
    psr_env_t *env = psr_cur_env;
    st = ST_OK;
    sql_pelist *selist = psr_cur_blk().selist;
    int count = selist ? selist->count() : 0;
    bool derive = list->count() == 0;
    for (int i = 0; i < count; ++i) {
        pe_entry_t *entry = static_cast<pe_entry_t *>(env->exprs ? env->exprs->nth(i) : nullptr);
        sql_fdef_t def{};
        sql_fdef_t *target = derive ? &def : list->at(i);
        if (!target)
            break;
        psr_get_coln_name(entry, target, derive);
        if (derive) {
            sql_fdeflist_t *out;
            psr_append_fditem(st, list, def, out);
            if (st != ST_OK)
                return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Front-end utilities

void sql_get_coln_name(pe_entry_t *entry, sql_fdef_t *def, std::uint8_t copyname) {
    coln_name("sql_get_coln_name", entry, def, copyname, false);
}

void sql_set_flds(status_t &st, sql_fdeflist_t *defs, sql_pelist *pelist, int ncols) {
    st = ST_OK;
    if (ncols == 0)
        err_trace(MOD_PSR, "sql_set_flds", "empty pexprlist");
    bool make = defs->count() == 0;
    for (int i = 0; i < ncols; ++i) {
        sql_fdef_t local{};
        sql_fdef_t *def = make ? &local : defs->at(i);
        if (!def) {
            err_trace(MOD_PSR, "sql_set_flds", "No mem !");
            continue;
        }
        pe_item_t *item = pelist ? pelist->at(i) : nullptr;
        if (item && !def->tyname[0])
            sql_get_coln_name(item->entry, def, make ? 1 : 0);
        if (make) {
            sql_fdeflist_t *out;
            psr_append_fditem(st, defs, local, out);
            if (st != ST_OK)
                return;
        }
    }
}

void sql_cmp_fldlists(status_t &st, ptr_list_t *first, ptr_list_t *second, std::uint8_t type,
                      std::uint8_t name) {
    st = ST_OK;
    if (!first || !second)
        return;
    int n = first->count() < second->count() ? first->count() : second->count();
    for (int i = 0; i < n; ++i) {
        auto *a = static_cast<fldinfo_t *>(first->nth(i));
        auto *b = static_cast<fldinfo_t *>(second->nth(i));
        bool differ = false;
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
