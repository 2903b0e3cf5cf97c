// Small helpers shared by the number value classes (integers, BIGINT, REAL and FLOAT, NUMERIC
// and MONEY).
//
//   host_to        host_convert with the blank picture the number classes pass
//   sign_of        -1, 0 or 1 for a < b, a == b, a > b
//   within         lo <= x <= hi for a floating value; a value that is no number is not
//   null_result    marks a result NULL and answers the status
//   FP_LIMIT       the magnitude limit of floating arithmetic and decimal-to-REAL assignment
#pragma once

#include "engine/runtime/hostconv.h"
#include "engine/runtime/values/data.h"

constexpr double FP_LIMIT = 1e37;

inline status_t host_to(int src_host, int src_size, const void *src, int dst_host, void *dst,
                        int dst_size) {
    return host_convert(src_host, src_size, src, " ", dst_host, dst_size, dst);
}

template <class T> int sign_of(T a, T b) { return a < b ? -1 : a > b ? 1 : 0; }

inline bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }

inline status_t null_result(data_t *result, status_t st) {
    result->set_null();
    return st;
}
