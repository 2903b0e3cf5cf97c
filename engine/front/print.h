// Tree printing: the plan print and the debug dump of every node class are their print and
// dump operations (print.cpp); these are the list prints that go with them.
//
//   sql_print_tbllist     "Table list :" and one line per table-list entry
//   sql_print_shortlist   the 16-bit numbers of a list, each followed by " ", then "\n"
#pragma once

#include "engine/runtime/lists.h"

#include <ostream>

void sql_print_tbllist(std::ostream &out, dls_head_t *tables);
void sql_print_shortlist(std::ostream &out, const ptr_list_t *list);
