// The order of two everyday numeric values, read where they are.
//
//   data_quick_order   what compare answers for two non-NULL values of the exact integer types
//                      (TINYINT, SMALLINT, INTEGER, in any pairing) or of FLOAT, without its
//                      dispatch; false (c untouched) for any other pair
//   data_order         compare's answer, those pairs ordered in place
//
// Every value of these types is of its class, so the type alone tells the cast; the integer
// classes compare each other's values exactly. Inline: the predicates and MAX and MIN meet it
// per row.
#pragma once

#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"

inline bool data_quick_order(const data_t &l, const data_t &r, int &c) {
    if (l.is_null() || r.is_null())
        return false;
    if (l.type() == DT_FLOAT && r.type() == DT_FLOAT) {
        c = float_order(static_cast<const dbl_t &>(l).value(), static_cast<const dbl_t &>(r).value());
        return true;
    }
    std::int32_t a = 0, b = 0;
    if (!int_class_value(l, a) || !int_class_value(r, b))
        return false;
    c = (a > b) - (a < b);
    return true;
}

inline int data_order(const data_t &l, const data_t &r) {
    int c = 0;
    return data_quick_order(l, r, c) ? c : l.compare(r);
}
