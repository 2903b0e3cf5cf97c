// Stand-in for the built-in catalog procedures: no procedure of any name is known yet.
#include "engine/dict/ddm.h"

status_t sqlproc_ctor(const char *, const char *, bproc_t **out) {
    *out = nullptr;
    err_trace(MOD_DDM, "sqlproc_ctor", "not yet implemented");
    return ST_PROC_NOTFOUND;
}
