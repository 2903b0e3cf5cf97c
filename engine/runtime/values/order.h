// The order of two everyday numeric values, read where they are.
//
//   data_quick_order   what compare answers for two non-NULL values of the exact integer types
//                      (TINYINT, SMALLINT, INTEGER, in any pairing), of FLOAT, or of the
//                      character types (VARCHAR, CHAR, in any pairing), without its dispatch;
//                      false (c untouched) for any other pair
//   data_short_text_order  data_quick_order of two short texts, without the library's call
//   data_order         compare's answer, those pairs ordered in place
//   data_quick_types   whether data_quick_order orders values of two types
//
// Every value of these types is of its class, so the type alone tells the cast; the integer
// classes compare each other's values exactly, the character classes by text_order, as their
// comparisons do for texts that a buffer holds (CHAR reads another value's text up to 901
// characters: longer ones are left to compare). Both always inline: the predicates and MAX and
// MIN meet them per row, several times in one comparison node.
#pragma once

#include "engine/runtime/values/char.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"

namespace order_detail {
constexpr std::size_t TEXT_READ = 901; // what a CHAR comparison reads of the other text
inline bool is_text(dtype_id t) { return t == DT_VARCHAR || t == DT_CHAR; }
// The types int_class_value reads.
inline bool is_integer(dtype_id t) { return t == DT_INTEGER || t == DT_SMALLINT || t == DT_TINYINT; }
} // namespace order_detail

// Whether data_quick_order orders non-NULL values of these types (texts up to its length).
inline bool data_quick_types(dtype_id l, dtype_id r) {
    using namespace order_detail;
    return (is_integer(l) && is_integer(r)) || (l == DT_FLOAT && r == DT_FLOAT) || (is_text(l) && is_text(r));
}

[[gnu::always_inline]] inline bool data_quick_order(const data_t &l, const data_t &r, int &c) {
    if (l.is_null() || r.is_null())
        return false;
    if (std::int32_t a = 0, b = 0; int_class_value(l, a)) {
        if (!int_class_value(r, b))
            return false;
        c = (a > b) - (a < b);
        return true;
    }
    if (l.type() == DT_FLOAT && r.type() == DT_FLOAT) {
        c = float_order(static_cast<const dbl_t &>(l).value(), static_cast<const dbl_t &>(r).value());
        return true;
    }
    if (!order_detail::is_text(l.type()) || !order_detail::is_text(r.type()))
        return false;
    const auto &a = static_cast<const char_t &>(l), &b = static_cast<const char_t &>(r);
    if (!a.text() || !b.text() || a.length() > order_detail::TEXT_READ || b.length() > order_detail::TEXT_READ)
        return false;
    c = text_order(a.text(), a.length(), b.text(), b.length());
    return true;
}

// data_quick_order of two non-NULL texts (VARCHAR or CHAR) of at most 16 characters, in line
// and byte by byte, without the library's comparison that longer ones take; false (c
// untouched) for any other pair.
[[gnu::always_inline]] inline bool data_short_text_order(const data_t &l, const data_t &r, int &c) {
    constexpr std::size_t SHORT = 16;
    if (l.is_null() || r.is_null() || !order_detail::is_text(l.type()) || !order_detail::is_text(r.type()))
        return false;
    const auto &a = static_cast<const char_t &>(l), &b = static_cast<const char_t &>(r);
    if (!a.text() || !b.text() || a.length() > SHORT || b.length() > SHORT)
        return false;
    c = text_order(a.text(), a.length(), b.text(), b.length());
    return true;
}

[[gnu::always_inline]] inline int data_order(const data_t &l, const data_t &r) {
    int c = 0;
    return data_quick_order(l, r, c) ? c : l.compare(r);
}
