// View manager: the substitution of stored views into a parsed statement.
//
//   vm_get_vwtree    reads and parses a view's stored text
//   vm_get_penode    a projection reference with a given node id
//   vm_bld_target    follows a data-change target through its views to the base table
//   vm_chk_opt       the WITH CHECK OPTION checker of a data-change target
//
// The statement forms (vm_get_qexpinfo, vm_view_substn) and the query-tree forms
// (vm_chk_n_bldtree, vm_conv_fldref, vm_alter_attrs, vm_get_fldlist, vm_get_fldinfo) are
// operations of the statement and tree classes.
#pragma once

#include "engine/front/model/qtree.h"

class et_pexpr_t;
class sql_cmd_t;
class sql_chkopt_t;

// Statement kinds of a view parse: 1 query, 2 INSERT, 3 UPDATE, 4 DELETE.
// Parses the text of view owner.name in a nested parse. On success stmt is the parsed
// statement (the caller's to release) and allowed says whether the view allows the kind.
// The status is the catalog's or the nested parse's.
void vm_get_vwtree(status_t &st, const char *owner, const char *name, int kind, std::uint8_t &allowed,
                   sql_cmd_t *&stmt);

// A reference to column col with node id id, or null ("No mem !").
et_pexpr_t *vm_get_penode(int col, int id);

// Appends to chain a copy of target and, while the chain's last record is a view, a copy of
// the first table of that view's query, checking that each view allows the statement kind.
// With levels, the target columns of levels[level] are mapped level by level onto the
// columns of the table below each view (at most 24 levels, -20024 beyond). -20078 when a
// view does not allow the kind or a target column is computed; -20097 when the chain
// reaches a remote table.
void vm_bld_target(status_t &st, int kind, std::int16_t &level, sql_fldlist **levels, const tblinfo_t *target,
                   dls_head_t *chain);

// The checker of the outermost view of chain declared WITH CHECK OPTION, or null: the view's
// query reads the rows being written from the temporary table "TEMP".
void vm_chk_opt(status_t &st, sql_chkopt_t *&checker, dls_head_t *chain);
