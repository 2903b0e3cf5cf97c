// Stand-in for the dictionary's procedure description until the dictionary provides it: no
// procedure is known. It is weak, so the dictionary's replaces it as soon as it is linked.
#include "engine/front/psr_ddm.h"

__attribute__((weak)) void ddm_get_procinfo(status_t &st, const char *, char *,
                                            ptr_list_t **cols, int *results) {
    err_trace(MOD_DDM, "ddm_get_procinfo", "not yet implemented");
    *cols = nullptr;
    *results = 0;
    st = ST_PROC_NOTFOUND;
}

