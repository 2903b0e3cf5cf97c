// What the executor's expression nodes share.
//
//   TV_FALSE .. TV_OJ   truth values; consumers accept a row only on TV_TRUE
//   tv_and, tv_or       the three-valued AND and OR over the four truth values
//   xec_append          appends a heading piece when it fits with its terminator
//   xec_filled          whether a describe lookup gave a neighbouring operand's type
//   xec_describe_value  a value's type name, precision and scale into a describe record
//   xec_new_value       a new value on the current heap ("No mem !" traced)
//   xec_release_value   deletes a node's value object and clears the pointer
//   xec_execute_chain   evaluates an operand list for its values
//   xec_value_as_is     an operand's value when reading it runs nothing
//   xec_folds_later     whether it is arithmetic of constants that has not run yet
//   xec_operand_value   an operand's value, a column reference's read in place
#pragma once

#include "engine/dict/ddm_types.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/values/data.h"

#include <typeinfo>

constexpr int ST_ARRAY_SIZE = -20044;   // "Array size too high"
constexpr int ST_BAD_PARAM = -20127;    // "Bad parameter specification for the statement"
constexpr int ST_LIKE_ESCAPE = -20130;  // "Invalid escape character" (22019)
constexpr int ST_LIKE_PATTERN = -20131; // "Invalid escape sequence" (22025)

enum : int { TV_FALSE = 0, TV_TRUE = 1, TV_UNKNOWN = 2, TV_OJ = 3 };

// A truth value outside 0..3 counts as unknown. Inline: every row of a predicate meets them.
namespace tv_detail {
// Row: left operand, column: right operand.
inline constexpr int and_table[16] = {0, 0, 0, 0, 0, 1, 2, 3, 0, 2, 2, 2, 0, 3, 2, 3};
inline constexpr int or_table[16] = {0, 1, 2, 3, 1, 1, 1, 1, 2, 1, 2, 3, 3, 1, 3, 3};
constexpr int valid(int truth) { return truth >= TV_FALSE && truth <= TV_OJ ? truth : TV_UNKNOWN; }
} // namespace tv_detail
constexpr int tv_and(int left, int right) {
    return tv_detail::and_table[tv_detail::valid(left) * 4 + tv_detail::valid(right)];
}
constexpr int tv_or(int left, int right) {
    return tv_detail::or_table[tv_detail::valid(left) * 4 + tv_detail::valid(right)];
}

void xec_append(char *buf, int size, const char *piece);

// The lookup answered 0 and set a precision (a parameter marker's record keeps -1).
bool xec_filled(status_t st, const fldinfo_t *rec);
status_t xec_describe_value(const data_t *value, fldinfo_t *rec);

// A value of the type with (length, scale), as the value factory packs them.
data_t *xec_new_value(dtype_id type, int length, int scale, const char *tag);
void xec_release_value(data_t *&value);

// Executes every expression of the list that starts at first (its list links); the first
// failure is answered.
status_t xec_execute_chain(qexpinfo_t *ctx, etree_t *first);
// The child value that a reference to an output column below reads in place (the value its
// execute would copy over, of its own type); null for any other node. The node's type is told
// by its type information, without a call per row; a reference whose type information is another
// copy of it is not read in place.
inline const data_t *xec_value_in_place(etree_t *e) {
    if (!e || &typeid(*e) != &typeid(et_pexpr_t))
        return nullptr;
    const auto *p = static_cast<const et_pexpr_t *>(e);
    return p->value && p->refval && p->refval->type() == p->value->type() ? p->refval : nullptr;
}

// The value an operand has without running anything: a reference to an output column below
// read in place, the value of a constant or a parameter marker (their execute does nothing), or
// the result of arithmetic of constants once computed (et_arithop_t::folded); null for any
// other operand and for one without a value. Inline: the predicates read their operands
// through it per row.
inline const data_t *xec_value_as_is(etree_t *e) {
    const std::type_info *kind = &typeid(*e);
    if (kind == &typeid(et_pexpr_t)) {
        const auto *p = static_cast<const et_pexpr_t *>(e);
        return p->value && p->refval && p->refval->type() == p->value->type() ? p->refval : nullptr;
    }
    if (kind == &typeid(et_arithop_t))
        return static_cast<const et_arithop_t *>(e)->folded ? e->value : nullptr;
    return kind == &typeid(et_const_t) || kind == &typeid(et_param_t) ? e->value : nullptr;
}

// Whether the operand is arithmetic of constants (or of such arithmetic) not yet computed: its
// value is read as it is once its first execute has made it.
bool xec_folds_later(etree_t *e);

// The value of an operand that only its parent node reads: what xec_value_as_is gives, which an
// execute would only repeat (a reference's copy holds the same value, of the same type); any
// other operand is executed for its own value (null when it has none). Inline: every operand of
// a predicate or an aggregate comes through it per row.
inline status_t xec_operand_value(qexpinfo_t *ctx, etree_t *e, const data_t *&v) {
    if ((v = xec_value_as_is(e)))
        return ST_OK;
    int truth = TV_UNKNOWN;
    status_t st = e->execute(ctx, truth);
    v = e->value;
    return st;
}
