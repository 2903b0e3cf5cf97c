// View manager.
#include "engine/front/viewmgr.h"

// Leaves node null while st is ST_OK, so status alone never promises a node.
void get_d_pnode(status_t &st, qt_project_t *&node) {
    err_trace(MOD_VM, "get_d_pnode", "not yet implemented");
    node = nullptr;
    st = ST_OK;
}
