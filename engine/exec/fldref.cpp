// Column reference at run time. Its value is put in place by the scans, by a fetch by row id or,
// for a column of an executor-kept temporary table, by the projection that fills the table.
//
//   et_fldref_t::init               the default; checks the column's table entry
//   et_fldref_t::set_params         makes the value object once: a copy of the temporary
//                                   table's column value, else a value of the declared type
//   et_fldref_t::execute            nothing to do ("Should not be called")
//   et_fldref_t::clr_params         releases the copy made for a temporary table's column
//   et_fldref_t::get_nullability    from the column's NOT NULL flag
//   et_fldref_t::describe           the column name, or its temporary table's heading
//   et_fldref_t::get_describe_info  the value's type, precision and scale
//
// A temporary table's entry keeps its column values and its projection entries in pointer
// lists (sql_vallist) indexed by column number.
#include "engine/exec/expr.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/values/factory.h"

#include <string>

namespace {

constexpr int ROWID_COLUMN = 501;

tblinfo_t *table_of(qexpinfo_t *ctx, const fldinfo_t *f) { return ctx && f ? ctx->table(f->tblno) : nullptr; }

bool temp_column(const tblinfo_t *t) { return t && t->temp && t->val_list; }

void *list_at(vec_list *list, int index) {
    return list && index >= 0 && index < list->count() ? static_cast<sql_vallist *>(list)->at(index) : nullptr;
}

// An index scan that answers MAX from its index (the optimizer's aggregate rewrite leaves the
// single-row indicator 0 or 1 and the aggregate kind 0, MAX, in the index record).
bool reads_index_max(qexpinfo_t *ctx, qtree_t *node, const tblinfo_t *t) {
    idxinfo_t *idx = nullptr;
    return node && t && node->nodetype() == NODE_TBL && node->is_iscan(ctx, t->tblid, idx) && idx && idx->single != 2 &&
           idx->w3 == 0;
}

} // namespace

status_t et_fldref_t::init(qexpinfo_t *ctx, qtree_t *node) {
    if (status_t st = etree_t::init(ctx, node); st != ST_OK)
        return st;
    if (!table_of(ctx, get_fld()))
        err_trace(MOD_XEC, "fldref::init", "no table entry"); // an expression outside a statement
    return ST_OK;
}

status_t et_fldref_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    status_t st = etree_t::set_params(mode, ctx, node, in, bound);
    bound = 1;
    if (st != ST_OK || value)
        return st;
    fldinfo_t *f = get_fld();
    if (!f)
        return ST_OK;
    tblinfo_t *t = table_of(ctx, f);
    if (temp_column(t)) {
        auto *column = static_cast<data_t *>(list_at(t->val_list, f->colid.value()));
        value = column ? column->data_dup(false) : nullptr;
        if (!value)
            err_trace(MOD_XEC, "fref::set_params", "No mem !");
        return ST_OK;
    }
    dtype_id type = f->colid.value() == ROWID_COLUMN ? DT_ROWID : data_get_typeid(f->tyname);
    if (type >= 0)
        value = xec_new_value(type, f->width, f->scale, "fref::set_params");
    return ST_OK;
}

status_t et_fldref_t::execute(qexpinfo_t *, int &) {
    // The column's value is already in place (the scans and set_params put it there).
    err_trace(MOD_XEC, "fldref::execute", "Should not be called");
    return ST_OK;
}

bool et_fldref_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool released = false;
    if (value && temp_column(table_of(ctx, get_fld()))) {
        xec_release_value(value);
        released = true;
    }
    return etree_t::clr_params(mode, ctx, node) || released;
}

int et_fldref_t::get_nullability(qexpinfo_t *, qtree_t *) {
    fldinfo_t *f = get_fld();
    return f && f->notnull ? 0 : 1;
}

status_t et_fldref_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    fldinfo_t *f = get_fld();
    if (!f)
        return ST_OK;
    tblinfo_t *t = table_of(ctx, f);
    if (t && t->temp && t->proj_list) {
        auto *entry = static_cast<pe_entry_t *>(list_at(t->proj_list, f->colid.value()));
        return entry && entry->expr ? entry->expr->describe(buf, size, ctx, node) : status_t(ST_OK);
    }
    if (reads_index_max(ctx, node, t))
        xec_append(buf, size, ("max(" + std::string(f->colname) + ")").c_str());
    else
        xec_append(buf, size, f->colname);
    return ST_OK;
}

status_t et_fldref_t::get_describe_info(qexpinfo_t *, qtree_t *, fldinfo_t *rec) {
    return xec_describe_value(value, rec);
}
