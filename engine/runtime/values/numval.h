// Small helpers shared by the number value classes (integers, BIGINT, REAL and FLOAT, NUMERIC
// and MONEY).
//
//   host_to        host_convert with the blank picture the number classes pass
//   sign_of        -1, 0 or 1 for a < b, a == b, a > b
//   within         lo <= x <= hi for a floating value; a value that is no number is not
//   null_result    marks a result NULL and answers the status
//   load           a host buffer read as a T when it holds one
//   fixed_attr     data_attr of a type of fixed size
//   dup_value      data_dup of a value that its constructor makes again
//   print_value    print of a value's number
//   FP_LIMIT       the magnitude limit of floating arithmetic and decimal-to-REAL assignment
#pragma once

#include "engine/runtime/elog.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/values/data.h"

#include <cstring>
#include <ostream>

constexpr double FP_LIMIT = 1e37;

inline status_t host_to(int src_host, int src_size, const void *src, int dst_host, void *dst, int dst_size) {
    return host_convert(src_host, src_size, src, " ", dst_host, dst_size, dst);
}

template <class T>
int sign_of(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

inline bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }

inline status_t null_result(data_t *result, status_t st) {
    result->set_null();
    return st;
}

// A host buffer of len bytes read as a T; false, nothing read, when it is shorter than a T.
template <class T>
bool load(const void *p, int len, T *v) {
    if (len < static_cast<int>(sizeof(T)))
        return false;
    std::memcpy(v, p, sizeof(T));
    return true;
}

// The number types have fixed size: false; any attribute but 0 is traced under tag.
inline bool fixed_attr(int attribute, const char *tag) {
    if (attribute != 0)
        err_trace(MOD_DTM, tag, "wrong attribute");
    return false;
}

// A copy of self made by T's constructor from args (and the mode: operator new when use_new,
// else the current heap), NULL when self is; null when memory runs out.
template <class T, class... Args>
data_t *dup_value(const data_t &self, bool use_new, Args &&...args) {
    T *copy = data_new<T>(use_new ? 1 : 2, static_cast<Args &&>(args)...);
    if (copy && self.is_null())
        copy->set_null();
    return copy;
}

// The number as operator<< writes it, or "NULL", to standard output.
template <class T>
void print_value(const data_t &self, const T &number) {
    if (self.is_null())
        elog_trace() << "NULL";
    else
        elog_trace() << number;
}
