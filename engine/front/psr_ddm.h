// The dictionary's procedure description as the front end calls it for CALL; until the
// dictionary's procedure metadata exists, a weak stand-in (psr_standins.cpp) knows no
// procedure (-20122).
//
//   ddm_proccol_t      one parameter or result column of a procedure
//   ddm_get_procinfo   the procedure's columns, in order
#pragma once

#include "engine/dict/ddm.h"

struct ddm_proccol_t {
    pl_node_t link;
    char name[DDM_NAME];
    std::int32_t coltype; // 1 in, 2 out, 3 in-out, 4 result
    char tyname[DDM_NAME];
    std::int32_t length;
    std::uint8_t nullable;
};

// owner is in and out (33 characters); results is 1 when the procedure returns rows.
void ddm_get_procinfo(status_t &st, const char *name, char *owner, ptr_list_t **cols,
                      int *results);
