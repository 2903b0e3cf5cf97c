// The dynamic index node's description of its index.
//
//   xec_didx_desc  a new index description for the node's key list (engine heap)
#pragma once

#include "engine/front/model/qtree.h"

// One key slot per key element, key k on field k; order "A" when the first key is ascending,
// else "D"; the table number ttblno, the key count, the multi-column flag for more than one key,
// the method letter idxkind and the uniqueness letter b1 ("D" when b1 is 0). Null after
// "No mem !".
idxinfo_t *xec_didx_desc(const qt_didx_t &n);
