// Dictionary routines whose bodies are not built yet. Each reports "not yet implemented" to
// err_trace and answers -20024; the issue that builds a routine removes its entry from here.
// They are weak, so that a test may answer for them from a catalog of its own.
#include "engine/dict/ddm.h"

// Constraint metadata.
__attribute__((weak)) void psr_get_keycols(status_t &st, const char *, const char *, const char *,
                                           ptr_list_t **cols) {
    err_trace(MOD_DDM, "psr_get_keycols", "not yet implemented");
    *cols = nullptr;
    st = ST_NOTIMPL;
}

__attribute__((weak)) void ddm_updt_tblstatus(status_t &st, const char *, const char *) {
    err_trace(MOD_DDM, "ddm_updt_tblstatus", "not yet implemented");
    st = ST_NOTIMPL;
}
