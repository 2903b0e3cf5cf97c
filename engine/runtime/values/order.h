// The order of two values of one everyday numeric type, read where they are.
//
//   data_same_order   what compare answers for two non-NULL values of one type among INTEGER,
//                     SMALLINT and FLOAT, without its dispatch; false (c untouched) for any
//                     other pair
//
// Every value of these types is of its class, so the type alone tells the cast. Inline: the
// predicates and MAX and MIN meet it per row.
#pragma once

#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"

inline bool data_same_order(const data_t &l, const data_t &r, int &c) {
    if (l.type() != r.type() || l.is_null() || r.is_null())
        return false;
    switch (l.type()) {
    case DT_INTEGER: {
        const std::int32_t a = static_cast<const integer_t &>(l).value(), b = static_cast<const integer_t &>(r).value();
        c = (a > b) - (a < b);
        return true;
    }
    case DT_SMALLINT: {
        const int a = static_cast<const smallint_t &>(l).value(), b = static_cast<const smallint_t &>(r).value();
        c = (a > b) - (a < b);
        return true;
    }
    case DT_FLOAT:
        c = float_order(static_cast<const dbl_t &>(l).value(), static_cast<const dbl_t &>(r).value());
        return true;
    default: return false;
    }
}
