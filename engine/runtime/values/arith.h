// The everyday arithmetic of two numeric values, computed where they are.
//
//   data_quick_arith   what data_arith gives for +, - and * of two non-NULL INTEGER-class
//                      values into an INTEGER result, or of a FLOAT value and a FLOAT or
//                      INTEGER one into a FLOAT result, without its dispatch; false (result
//                      untouched) for any other case
//   data_compute       data_arith's answer, those cases computed in place
//
// The classes are told by their type information (its address: a class told apart from its
// own is only sent the general way). Inline: the arithmetic nodes and SUM and AVG meet it per
// row.
#pragma once

#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/numval.h"

#include <cstdint>
#include <typeinfo>

namespace arith_detail {

// The sum, difference or product of two integer values into an INTEGER result, as the integer
// classes compute it: exact in 64 bits, refused (the result NULL) past +-2147483647.
inline status_t int_form(int op, std::int32_t a, std::int32_t b, integer_t &result) {
    constexpr std::int64_t bound = 2147483647;
    const std::int64_t r = op == AR_ADD   ? std::int64_t{a} + b
                           : op == AR_SUB ? std::int64_t{a} - b
                                          : std::int64_t{a} * b;
    if (r > bound || r < -bound)
        return null_result(&result, ST_OVERFLOW);
    return result.store(static_cast<std::int32_t>(r));
}

// Whether the floating classes add a and b without refusing the sum past the magnitude 1e37.
inline bool add_fits(double a, double b) {
    const double ma = a < 0 ? -a : a, mb = b < 0 ? -b : b;
    const bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
    return !(same_sign && FP_LIMIT - ma < mb);
}

// The same of a FLOAT value and a FLOAT or INTEGER one into a FLOAT result, as the floating
// classes compute it: binary, refused past the magnitude 1e37; a zero factor gives 0.
inline status_t double_form(int op, double a, double b, dbl_t &result) {
    const double ma = a < 0 ? -a : a, mb = b < 0 ? -b : b;
    const bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
    switch (op) {
    case AR_ADD:
        if (!add_fits(a, b))
            return null_result(&result, ST_OVERFLOW);
        return result.store(a + b);
    case AR_SUB:
        if (!same_sign && ma + mb > FP_LIMIT)
            return null_result(&result, ST_OVERFLOW);
        return result.store(a - b);
    default: // AR_MUL
        if (a == 0 || b == 0)
            return result.store(0.0);
        if (mb > FP_LIMIT / ma)
            return null_result(&result, ST_OVERFLOW);
        return result.store(a * b);
    }
}

} // namespace arith_detail

inline bool data_quick_arith(int op, const data_t &l, const data_t &r, data_t *result, status_t &st) {
    if (op < AR_ADD || op > AR_MUL || l.is_null() || r.is_null())
        return false;
    const std::type_info *t = &typeid(*result), *integer = &typeid(integer_t), *dbl = &typeid(dbl_t);
    std::int32_t a = 0, b = 0;
    if (t == integer && int_class_value(l, a) && int_class_value(r, b)) {
        st = arith_detail::int_form(op, a, b, *static_cast<integer_t *>(result));
        return true;
    }
    if (t != dbl || &typeid(l) != dbl)
        return false;
    const double x = static_cast<const dbl_t &>(l).value();
    const std::type_info *other = &typeid(r);
    if (other == dbl)
        st = arith_detail::double_form(op, x, static_cast<const dbl_t &>(r).value(), *static_cast<dbl_t *>(result));
    else if (other == integer)
        st = arith_detail::double_form(op, x, static_cast<const integer_t &>(r).value(), *static_cast<dbl_t *>(result));
    else
        return false;
    return true;
}

inline status_t data_compute(int op, const data_t &l, const data_t &r, data_t *result) {
    status_t st = ST_OK;
    return data_quick_arith(op, l, r, result, st) ? st : l.data_arith_dispatch(op, r, result);
}
