// Stand-ins for the dictionary manager's lookups: every name is unknown.
#include "engine/dict/ddm.h"

void ddm_get_tblid(status_t &st, const char *, tblinfo_t *, int) {
    err_trace(MOD_DDM, "ddm_get_tblid", "not yet implemented");
    st = ST_TBL_NOTFOUND;
}

status_t sqlproc_ctor(const char *, const char *, bproc_t **out) {
    *out = nullptr;
    err_trace(MOD_DDM, "sqlproc_ctor", "not yet implemented");
    return ST_PROC_NOTFOUND;
}
