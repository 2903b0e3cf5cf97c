// Test support: GeomArchive over memory, and a field-by-field comparison of archived geometry.
#pragma once

#include "platform/geomlib/curvelib1.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

// Every put is one scalar; the archive keeps each with its size, so two recordings can be
// compared field by field with a tolerance on the doubles.
class MemoryArchive : public GeomArchive {
  public:
    struct Item {
        std::size_t size;
        unsigned char bytes[8];
    };
    std::vector<Item> items;
    std::size_t next = 0;
    std::size_t fail_after = SIZE_MAX; // the put or get of that index fails

    int put(const void *bytes, std::size_t count) override {
        if (items.size() >= fail_after || count > 8)
            return -1;
        Item it{count, {}};
        std::memcpy(it.bytes, bytes, count);
        items.push_back(it);
        return 0;
    }
    int get(void *bytes, std::size_t count) override {
        if (next >= items.size() || next >= fail_after || items[next].size != count)
            return -1;
        std::memcpy(bytes, items[next++].bytes, count);
        return 0;
    }
};

// True when both recordings hold the same fields: doubles within tol, the rest exactly.
inline bool same_fields(const MemoryArchive &a, const MemoryArchive &b, double tol) {
    if (a.items.size() != b.items.size())
        return false;
    for (std::size_t i = 0; i < a.items.size(); ++i) {
        const auto &x = a.items[i], &y = b.items[i];
        if (x.size != y.size)
            return false;
        if (x.size == 8) {
            double u, v;
            std::memcpy(&u, x.bytes, 8);
            std::memcpy(&v, y.bytes, 8);
            if (!(std::abs(u - v) <= tol * (1.0 + std::abs(u))))
                return false;
        } else if (std::memcmp(x.bytes, y.bytes, x.size) != 0) {
            return false;
        }
    }
    return true;
}
