// View manager: the substitution of stored views into a parsed statement.
//
//   get_d_pnode      the projection of the constant 0 put over a table none of whose columns
//                    the query uses (the caller makes the table leaf its input)
//
// The statement forms (vm_get_qexpinfo, vm_view_substn) and the query-tree forms
// (vm_chk_n_bldtree, vm_conv_fldref, vm_alter_attrs, vm_get_fldlist, vm_get_fldinfo) are
// operations of the statement and tree classes.
#pragma once

#include "engine/front/qtree.h"

// A projection without input, not distinct, without temporary table, whose only item is the
// integer constant 0.
void get_d_pnode(status_t &st, qt_project_t *&node);
