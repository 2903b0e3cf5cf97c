/*
 * Turns a four-part id into decimal text such as "1,2,3,4" and back; both directions answer
 * ST_TID_TEXT on failure and leave their target unchanged.
 */
#include "engine/dict/store/tid.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

status_t tid_hdl_t::tid_to_char(char *buffer, std::int16_t length) const {
    char text[64];
    int n = std::snprintf(text, sizeof text, "%d,%d,%d,%d", part0_, part1_, part2_, part3_);
    // n leaves out the terminating zero: "1,2,3,4" has n = 7 and needs a length of 8.
    if (!buffer || n + 1 > length) {
        err_trace(MOD_TPL, "tid_to_char", "hlen is too small");
        return ST_TID_TEXT;
    }
    std::memcpy(buffer, text, static_cast<std::size_t>(n) + 1);
    return ST_OK;
}

status_t tid_hdl_t::tid_from_char(const char *text, int length) {
    if (!text || length <= 0)
        return ST_TID_TEXT;
    char copy[64];
    std::size_t n = std::min(static_cast<std::size_t>(length), sizeof copy - 1);
    // The text need not be zero-terminated within length.
    n = strnlen(text, n);
    std::memcpy(copy, text, n);
    copy[n] = 0;
    int a, b, c, d;
    if (std::sscanf(copy, "%d,%d,%d,%d", &a, &b, &c, &d) != 4)
        return ST_TID_TEXT;
    set(a, b, c, d);
    return ST_OK;
}
