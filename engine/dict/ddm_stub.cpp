// Stand-ins for the dictionary manager's lookups: every name is unknown.
#include "engine/dict/ddm.h"

#include <cstring>

void ddm_get_tblid(status_t &st, const char *, tblinfo_t *, int) {
    err_trace(MOD_DDM, "ddm_get_tblid", "not yet implemented");
    st = ST_TBL_NOTFOUND;
}

status_t sqlproc_ctor(const char *, const char *, bproc_t **out) {
    *out = nullptr;
    err_trace(MOD_DDM, "sqlproc_ctor", "not yet implemented");
    return ST_PROC_NOTFOUND;
}

namespace {
ddm_qspec_hook_t qspec_hook = nullptr;

const char *view_text(const char *owner, const char *name) {
    return qspec_hook && owner && name ? qspec_hook(owner, name) : nullptr;
}
} // namespace

void ddm_set_qspec_hook(ddm_qspec_hook_t hook) { qspec_hook = hook; }

void ddm_get_qspec_len(status_t &st, const char *owner, const char *name, int &len) {
    constexpr int PIECE = 240;
    const char *text = view_text(owner, name);
    len = 0;
    if (!text) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    int n = static_cast<int>(std::strlen(text));
    len = (n + PIECE - 1) / PIECE * PIECE;
    if (len == 0)
        len = PIECE;
    st = ST_OK;
}

void ddm_get_qspec(status_t &st, const char *owner, const char *name, char *buf, int size) {
    const char *text = view_text(owner, name);
    if (size > 0)
        buf[0] = 0;
    if (!text || static_cast<int>(std::strlen(text)) >= size) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    std::memcpy(buf, text, std::strlen(text) + 1);
    st = ST_OK;
}
