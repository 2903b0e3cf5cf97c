// Dictionary routines whose bodies are not built yet. Each reports "not yet implemented" to
// err_trace and answers -20024; the issue that builds a routine removes its entry from here.
// They are weak, so that a test may answer for them from a catalog of its own.
#include "engine/dict/ddm.h"

// Constraint metadata.
__attribute__((weak)) void ddm_chk_refrec(status_t &st, const char *, const char *, const char *) {
    err_trace(MOD_DDM, "ddm_chk_refrec", "not yet implemented");
    st = ST_NOTIMPL;
}
