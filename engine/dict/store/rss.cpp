/*
 * Makes the record storage handle and answers questions about index methods. The table, scan and
 * index factories trace a message, null the output and still answer ST_OK, so a caller must test
 * the pointer and not just the status; of the handles, only row ids are really made.
 * rss_get_idxmethods writes its answer as bytes, and sm_query_flag and sm_query_list hand it a
 * zeroed ten-byte buffer and turn the bytes into a bool or a list of ints.
 */
#include "engine/dict/store/storage.h"

#include <algorithm>
#include <cstring>

namespace {

// The record storage handle. Tables, scans and indexes come from the document back end;
// until one is attached no storage id has an implementation.
class rss_impl_t : public rss_hdl_t {
  public:
    status_t tpl_hdl_ctor(void *, rssid_t, tpl_hdl_t **out) override {
        *out = nullptr;
        err_trace(MOD_TPL, "tpl_hdl_ctor", "not yet implemented");
        return ST_OK;
    }
    status_t tpl_scanhdl_ctor(void *, rssid_t, int, tpl_scanhdl_t **out) override {
        *out = nullptr;
        err_trace(MOD_TPL, "tpl_scanhdl_ctor", "not yet implemented");
        return ST_OK;
    }
    status_t idx_hdl_ctor(void *, rssid_t, int, int, idx_hdl_t **out) override {
        *out = nullptr;
        err_trace(MOD_INDEX, "idx_hdl_ctor", "not yet implemented");
        return ST_OK;
    }
    status_t ix_scanhdl_ctor(void *, rssid_t, int, int, int, fldl_val_t *, ix_scanhdl_t **out) override {
        *out = nullptr;
        err_trace(MOD_INDEX, "ix_scanhdl_ctor", "not yet implemented");
        return ST_OK;
    }
    status_t tid_hdl_ctor(tid_hdl_t **out) override {
        *out = new tid_hdl_t;
        return *out ? status_t(ST_OK) : status_t(SM_E_OUTOFMEMORY);
    }
    status_t rss_get_idxmethods(const int *kind, const char *method, int *length,
                                unsigned char *buffer, int *count) override;
};

status_t rss_impl_t::rss_get_idxmethods(const int *kind, const char *method, int *length,
                                        unsigned char *buffer, int *count) {
    // The leading 0 doubles as the whole one-byte answer for methods other than 'B'.
    static const unsigned char btree_kinds[] = {0, 1, 2, 3, 4, 6, 7};
    const bool btree = method && *method == 'B';
    // Copies at most *length bytes but reports the full n: with room for 4 of the 7 kinds, 4 are
    // written and *count is 7. Readers must bound their loop by both.
    auto answer = [&](const unsigned char *bytes, int n) {
        int fit = std::min(n, *length);
        std::memcpy(buffer, bytes, static_cast<std::size_t>(fit));
        *count = n;
    };
    auto flag = [&](bool on) {
        unsigned char bytes[4] = {static_cast<unsigned char>(on), 0, 0, 0};
        answer(bytes, 4);
    };
    // An unknown kind leaves buffer and count untouched and still answers ST_OK, so sm_query_flag
    // reads false from its zeroed buffer.
    switch (*kind) {
    case 2:
        if (btree)
            answer(btree_kinds, sizeof btree_kinds);
        else
            answer(btree_kinds, 1);
        break;
    case 5: case 7: case 8: flag(true); break;
    case 6: flag(btree); break;
    case 0: case 1: case 3: case 4: flag(false); break;
    default: break;
    }
    return ST_OK;
}

} // namespace

status_t rss_hdl_ctor(sm_hdl_t *, int, rss_hdl_t **out) {
    *out = new rss_impl_t;
    return ST_OK;
}

bool sm_query_flag(rss_hdl_t *rss, char method, int kind) {
    unsigned char buffer[10] = {};
    int length = sizeof buffer, count = 0;
    const char *letter = kind > 1 ? &method : nullptr;
    if (rss->rss_get_idxmethods(&kind, letter, &length, buffer, &count) != ST_OK)
        return false;
    // Kind 2 answers a list that starts with 0, so its count is tested instead of its first byte.
    return kind == 2 ? count >= 1 : buffer[0] == 1;
}

// The caller's list needs room for 7 ints when method is 'B'.
void sm_query_list(rss_hdl_t *rss, char method, int kind, int *count, int *list) {
    unsigned char buffer[10] = {};
    int length = sizeof buffer, n = 0;
    const char *letter = kind > 1 ? &method : nullptr;
    *count = 0;
    if (kind != 2 || rss->rss_get_idxmethods(&kind, letter, &length, buffer, &n) != ST_OK)
        return;
    *count = n;
    for (int i = 0; i < n && i < length; ++i)
        list[i] = buffer[i];
}

status_t fld_hdl_ctor(int, fld_hdl_t **out) {
    *out = nullptr;
    err_trace(MOD_TPL, "fld_hdl_ctor", "not yet implemented");
    return ST_NOTIMPL;
}
