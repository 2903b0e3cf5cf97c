// Storage ids and row ids.
//
//   rssid_t     the storage id of a table: its catalog id (0..99 catalog, 100 + n class n)
//   tid_hdl_t   a row id: four numbers, written "%d,%d,%d,%d"
//
// Header-only, so that the value classes below the storage layer hold row ids without it.
#pragma once

#include "engine/runtime/mem.h"
#include "engine/runtime/status.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

constexpr int ST_TID_TEXT = 122; // row-id text too short or not four numbers

struct rssid_t {
    std::uint16_t id = 0;

    constexpr rssid_t() = default;
    constexpr explicit rssid_t(int value) : id(static_cast<std::uint16_t>(value)) {}
    constexpr int value() const { return id; }
    friend constexpr bool operator==(rssid_t a, rssid_t b) { return a.id == b.id; }
};

class tid_hdl_t : public eng_obj_t {
  public:
    tid_hdl_t() = default;
    tid_hdl_t(int a, int b, int c, int d) { set(a, b, c, d); }
    virtual ~tid_hdl_t() = default;

    // Part by part, as set stores them: a copy right after a set reads what the set stored.
    void copy(const tid_hdl_t &other) { set(other.parts_[0], other.parts_[1], other.parts_[2], other.parts_[3]); }
    bool equal(const tid_hdl_t &other) const { return std::memcmp(parts_, other.parts_, sizeof parts_) == 0; }
    bool not_equal(const tid_hdl_t &other) const { return !equal(other); }

    // Writes the text form; 122 (and nothing written) when it and its terminator do not fit.
    status_t tid_to_char(char *buffer, std::int16_t length) const {
        char text[64];
        int n = std::snprintf(text, sizeof text, "%d,%d,%d,%d", parts_[0], parts_[1], parts_[2], parts_[3]);
        if (!buffer || n + 1 > length) {
            err_trace(MOD_TPL, "tid_to_char", "hlen is too small");
            return ST_TID_TEXT;
        }
        std::memcpy(buffer, text, static_cast<std::size_t>(n) + 1);
        return ST_OK;
    }
    // Reads four numbers from at most length characters; 122 unless all four are there.
    status_t tid_from_char(const char *text, int length) {
        if (!text || length <= 0)
            return ST_TID_TEXT;
        char copy[64];
        std::size_t n = std::min(static_cast<std::size_t>(length), sizeof copy - 1);
        n = strnlen(text, n);
        std::memcpy(copy, text, n);
        copy[n] = 0;
        int a, b, c, d;
        if (std::sscanf(copy, "%d,%d,%d,%d", &a, &b, &c, &d) != 4)
            return ST_TID_TEXT;
        set(a, b, c, d);
        return ST_OK;
    }

    void set(int a, int b, int c, int d) {
        const std::int32_t parts[4] = {static_cast<std::int16_t>(a), b, c, d};
        std::memcpy(parts_, parts, sizeof parts_);
    }
    int part(int i) const { return parts_[i >= 0 && i < 3 ? i : 3]; }

  private:
    std::int32_t parts_[4] = {}; // the first a signed 16-bit value in a 32-bit slot
};
