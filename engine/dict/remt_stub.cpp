// Stand-in for the remote-table manager: no table is reachable behind a database link.
#include "engine/dict/remt.h"

#include "engine/runtime/status.h"

status_t rem_get_flds(const char *, const char *, const dblink_t *, int, int &count) {
    err_trace(MOD_DDM, "rem_get_flds", "not yet implemented");
    count = 0;
    return ST_NOTIMPL;
}
