// Stand-ins for the dictionary manager's lookups: every name is unknown. They are weak, so a
// test can put a catalog of its own in their place.
#include "engine/dict/ddm.h"

#include <cstring>

// Answers dictionary lookups without a catalog: the table, column, link and procedure lookups
// trace the call and return a failure status, while the system-table test and the status update
// report success. View texts are the exception, since they come from a hook that
// ddm_set_qspec_hook installs. A caller asks ddm_get_qspec_len for a length first, then hands
// ddm_get_qspec a buffer; each of the two calls the hook afresh through view_text.
__attribute__((weak)) void ddm_get_tblid(status_t &st, const char *, tblinfo_t *, int) {
    err_trace(MOD_DDM, "ddm_get_tblid", "not yet implemented");
    st = ST_TBL_NOTFOUND;
}

__attribute__((weak)) status_t sqlproc_ctor(const char *, const char *, bproc_t **out) {
    *out = nullptr;
    err_trace(MOD_DDM, "sqlproc_ctor", "not yet implemented");
    return ST_PROC_NOTFOUND;
}

// Both outputs are cleared besides the failing status, so a caller that loops up to count or tests
// cols finds nothing to touch.
__attribute__((weak)) void ddm_get_flds(status_t &st, const char *, const char *, dblink_t *, ddm_col_t ***cols,
                  int *count) {
    err_trace(MOD_DDM, "ddm_get_flds", "not yet implemented");
    *cols = nullptr;
    *count = 0;
    st = ST_TBL_NOTFOUND;
}

// The column record is left untouched; st alone tells the caller that it holds no answer.
__attribute__((weak)) void ddm_get_fldid(status_t &st, const char *, const char *, dblink_t *, fldinfo_t *) {
    err_trace(MOD_DDM, "ddm_get_fldid", "not yet implemented");
    st = ST_COL_NOTFOUND;
}

__attribute__((weak)) void ddm_get_syninfo(status_t &st, tblinfo_t *) {
    err_trace(MOD_DDM, "ddm_get_syninfo", "not yet implemented");
    st = ST_TBL_NOTFOUND;
}

__attribute__((weak)) void ddm_search_pubsyn(status_t &st, tblinfo_t *) {
    err_trace(MOD_DDM, "ddm_search_pubsyn", "not yet implemented");
    st = ST_TBL_NOTFOUND;
}

__attribute__((weak)) void ddm_get_dblink(status_t &st, const char *, const char *, dblink_t *) {
    err_trace(MOD_DDM, "ddm_get_dblink", "not yet implemented");
    st = ST_LINK_NOTFOUND;
}

__attribute__((weak)) void ddm_get_userlink(status_t &st, const char *, const char *, dblink_t *) {
    err_trace(MOD_DDM, "ddm_get_userlink", "not yet implemented");
    st = ST_LINK_NOTFOUND;
}

__attribute__((weak)) void ddm_get_publink(status_t &st, const char *, dblink_t *) {
    err_trace(MOD_DDM, "ddm_get_publink", "not yet implemented");
    st = ST_LINK_NOTFOUND;
}

// Succeeds with flag 0, so every table counts as an ordinary one.
__attribute__((weak)) void ddm_is_systbl(status_t &st, const char *, const char *, std::uint8_t *flag) {
    *flag = 0;
    st = ST_OK;
}

__attribute__((weak)) void ddm_get_procinfo(status_t &st, const char *, char *, ptr_list_t **cols, int *results) {
    err_trace(MOD_DDM, "ddm_get_procinfo", "not yet implemented");
    *cols = nullptr;
    *results = 0;
    st = ST_PROC_NOTFOUND;
}

__attribute__((weak)) void psr_get_keycols(status_t &st, const char *, const char *, const char *, ptr_list_t **list) {
    err_trace(MOD_DDM, "psr_get_keycols", "not yet implemented");
    *list = nullptr;
    st = -20000;
}

// Reports success although nothing is stored, so a statement that updates the status can carry on.
__attribute__((weak)) void ddm_updt_tblstatus(status_t &st, const char *, const char *) {
    err_trace(MOD_DDM, "ddm_updt_tblstatus", "not yet implemented");
    st = ST_OK;
}

// ----- view texts: the ones a test supplies

namespace {
ddm_qspec_hook_t qspec_hook = nullptr;

// The hook is not called with a null owner or name; those, like an absent hook, give null, which
// both callers turn into ST_TBL_NOTFOUND.
const char *view_text(const char *owner, const char *name) {
    return qspec_hook && owner && name ? qspec_hook(owner, name) : nullptr;
}
} // namespace

// Passing null puts back the initial state, in which no view has a text.
void ddm_set_qspec_hook(ddm_qspec_hook_t hook) { qspec_hook = hook; }

__attribute__((weak)) void ddm_get_qspec_len(status_t &st, const char *owner, const char *name,
                                             int &len) {
    constexpr int PIECE = 240;
    const char *text = view_text(owner, name);
    len = 0;
    if (!text) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    int n = static_cast<int>(std::strlen(text));
    // Rounds up to whole pieces, with one piece as the minimum: 0 and 1 give 240, 240 stays 240,
    // 241 gives 480. The terminator is not counted, so a text of exactly 240 characters needs a
    // buffer of at least len + 1 bytes.
    len = n == 0 ? PIECE : (n + PIECE - 1) / PIECE * PIECE;
    st = ST_OK;
}

__attribute__((weak)) void ddm_get_qspec(status_t &st, const char *owner, const char *name,
                                         char *buf, int size) {
    const char *text = view_text(owner, name);
    if (size > 0)
        buf[0] = 0;
    // The text must fit with its terminator; otherwise nothing is cut, and the buffer keeps the
    // empty string set above.
    if (!text || static_cast<int>(std::strlen(text)) >= size) {
        st = ST_TBL_NOTFOUND;
        return;
    }
    std::memcpy(buf, text, std::strlen(text) + 1);
    st = ST_OK;
}
