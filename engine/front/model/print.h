// Tree printing: the plan print and the debug dump of every node class are their print and
// dump operations (print.cpp); these are the list prints that go with them.
//
//   sql_print_tbllist     "Table list :" and one line per table-list entry
//   sql_print_shortlist   the 16-bit numbers of a list, each followed by " ", then "\n"
//   cost_print_figures    a node's plan cost and cardinality for the plan print, from the
//                         optimizer's cost evaluation (engine/opt/treecost.cpp gives it)
#pragma once

#include "engine/runtime/lists.h"

#include <cstdint>
#include <ostream>

class qtree_t;
struct qexpinfo_t;

void sql_print_tbllist(std::ostream &out, dls_head_t *tables);
void sql_print_shortlist(std::ostream &out, const ptr_list_t *list);

// The node's get_treecost with a fresh cost object, or (fresh false) with none so that the
// node makes its own; false when no object came back. The object is released.
bool cost_print_figures(qtree_t *node, qexpinfo_t *ctx, bool fresh, std::int32_t &cost, std::int32_t &card);
