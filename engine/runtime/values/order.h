// The order of two everyday numeric values, read where they are.
//
//   data_quick_order   what compare answers for two non-NULL values of the exact integer types
//                      (TINYINT, SMALLINT, INTEGER, in any pairing) or of FLOAT, without its
//                      dispatch; false (c untouched) for any other pair
//
// Every value of these types is of its class, so the type alone tells the cast; the integer
// classes compare each other's values exactly. Inline: the predicates and MAX and MIN meet it
// per row.
#pragma once

#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"

// The value of a TINYINT, SMALLINT or INTEGER value; false for the other types.
inline bool data_exact_int(const data_t &v, std::int32_t &out) {
    switch (v.type()) {
    case DT_INTEGER: out = static_cast<const integer_t &>(v).value(); return true;
    case DT_SMALLINT: out = static_cast<const smallint_t &>(v).value(); return true;
    case DT_TINYINT: out = static_cast<const tiny_t &>(v).value(); return true;
    default: return false;
    }
}

inline bool data_quick_order(const data_t &l, const data_t &r, int &c) {
    if (l.is_null() || r.is_null())
        return false;
    if (l.type() == DT_FLOAT && r.type() == DT_FLOAT) {
        c = float_order(static_cast<const dbl_t &>(l).value(), static_cast<const dbl_t &>(r).value());
        return true;
    }
    std::int32_t a = 0, b = 0;
    if (!data_exact_int(l, a) || !data_exact_int(r, b))
        return false;
    c = (a > b) - (a < b);
    return true;
}
