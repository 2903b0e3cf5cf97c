// Test support: the generated packed decimal cases and record helpers.
#pragma once

#include "engine/runtime/packdec.h"

#include <cstring>
#include <string>

struct packdec_case {
    const char *op;
    const char *a;
    const char *b;
    int precision;
    int scale;
    int status;
    const char *result;
};

extern const packdec_case packdec_cases[];
extern const int packdec_case_count;

inline packdec_t pd_from_hex(const char *hex) {
    packdec_t r{};
    auto *p = reinterpret_cast<unsigned char *>(&r);
    for (int i = 0; i < 20 && hex[2 * i]; ++i)
        p[i] = static_cast<unsigned char>(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
    return r;
}

// The 19 bytes that belong to the number (the spare byte is never read).
inline std::string pd_hex(const packdec_t &r) {
    static const char digits[] = "0123456789abcdef";
    const auto *p = reinterpret_cast<const unsigned char *>(&r);
    std::string s;
    for (int i = 0; i < 19; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 15];
    }
    return s;
}

inline std::string pd_hex(const char *hex) { return std::string(hex).substr(0, 38); }
