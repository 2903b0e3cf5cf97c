// Comparison node at run time: the six comparisons, IN, LIKE and BETWEEN with their negations,
// NULL tests and outer-join predicates, in three-valued logic.
//
//   et_relop_t::execute             the truth value of the comparison over the current values
//   et_relop_t::walk                execute's answer for the rows not read in place
//   et_relop_t::init                the default; the comparison is judged anew at the next row,
//                                   its FLOAT comparand read again
//   et_relop_t::set_params          binds the operands, then checks that their types can meet
//   et_relop_t::clr_params          the default over the operands
//   et_relop_t::xec_describe_param  describes markers from the other operand's type
//   et_relop_t::chk_terminate       whether an ordered scan may stop at the first failing row
//
// A numeric constant that a FLOAT value meets is read as a double once and kept in the node
// (float_of, float_value) until the next init, set_params or clr_params. One pair of operands (or
// BETWEEN over one value) read as they are, of types that data_quick_order orders, is answered
// from that order before anything else (read_in_place, judged at the first row after those or
// init), its values read where the judgement found them.
//
// A NULL constant that the front end made without a value object (the null tests of its
// subquery rewrites) stands for NULL under the NULL-comparison flag.
//
// Operands: left is the tested expression (or the first of a row-value list), right the
// comparand, the first IN element, the pattern or the lower bound; the IN elements, the
// pattern's escape and BETWEEN's upper bound follow right through the list link and are
// evaluated only when the search gets that far. IN and BETWEEN follow SQL's three-valued
// logic: x IN (..., NULL, ..., x) is true, and x BETWEEN NULL AND y false when x > y.
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/cmpop.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/values/order.h"

#include <typeinfo>

namespace {

int truth_of(bool b) { return b ? TV_TRUE : TV_FALSE; }

// Negation of a known truth value; unknown stays unknown.
int negate(int truth) { return truth == TV_TRUE ? TV_FALSE : truth == TV_FALSE ? TV_TRUE : truth; }

bool null_or_none(const data_t *v) { return !v || v->is_null(); }

// One of the six comparisons over a sign s in -1..1: bit s + 1 of the comparison's mask, which
// is TV_FALSE or TV_TRUE.
constexpr unsigned order_masks[] = {0b010, 0b101, 0b001, 0b100, 0b011, 0b110};

[[gnu::always_inline]] inline int sign_truth(int op, int s) { return static_cast<int>(order_masks[op] >> (s + 1) & 1); }

// One of the six comparisons over an order (negative, zero or positive).
int order_truth(int op, int c) { return sign_truth(op, (c > 0) - (c < 0)); }

// compare's -20008 for types that do not meet reads as "less".
int compare_truth(int op, const data_t &l, const data_t &r) { return order_truth(op, data_order(l, r)); }

// A FLOAT value compares with a number of these types through the number's get_double (a
// failed read compares as less), which gives the same double for a constant on every row.
bool read_as_double(dtype_id t) {
    switch (t) {
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_REAL:
    case DT_NUMERIC:
    case DT_MONEY:
    case DT_BIGINT: return true;
    default: return false;
    }
}

// Whether the comparand is the same on every row: a constant, or arithmetic of constants once
// computed (a negative literal is such).
bool fixed_comparand(etree_t *r) {
    const std::type_info *kind = &typeid(*r);
    return kind == &typeid(et_const_t) ||
           (kind == &typeid(et_arithop_t) && static_cast<const et_arithop_t *>(r)->folded);
}

// The order of a pair of values that data_quick_order declined, whose comparand r is a
// constant: a FLOAT value against a number is ordered with the number's double, read at the
// first row and kept in the node.
int constant_order(et_relop_t &node, const data_t &l, const data_t &r) {
    if (l.type() == DT_FLOAT && !l.is_null()) {
        const double x = static_cast<const dbl_t &>(l).value();
        if (&r == node.float_of)
            return float_order(x, node.float_value);
        double d = 0;
        if (!r.is_null() && read_as_double(r.type()) && l.data_can_convert(r.type()) &&
            r.get_double(&d, sizeof d) == ST_OK) {
            node.float_of = &r;
            node.float_value = d;
            return float_order(x, d);
        }
    }
    return l.compare(r);
}

// The order of a pair of values: in place where data_quick_order answers, else with a constant
// comparand (the node's right operand) as constant_order gives it, else compare's.
int pair_order(et_relop_t &node, const data_t &l, const data_t &r) {
    int c = 0;
    if (data_quick_order(l, r, c))
        return c;
    return fixed_comparand(node.re()) ? constant_order(node, l, r) : l.compare(r);
}

// One operand is a NULL constant made without a value object, the other has a value or is
// one too: under the NULL-comparison flag it stands for NULL.
bool null_literal(etree_t *l, etree_t *r) {
    auto literal = [](etree_t *e) {
        return !e->value && e->psr_nodetype() == ET_CONST && static_cast<et_const_t *>(e)->null;
    };
    return (l->value || literal(l)) && (r->value || literal(r));
}

// Evaluates a list successor for its value.
status_t eval(qexpinfo_t *ctx, etree_t *e) {
    int t = TV_UNKNOWN;
    return e->execute(ctx, t);
}

// A list element or bound compared with the tested value: unknown for a NULL one unless NULLs
// compare as values.
bool is_unknown(bool nullcmp, const data_t *v) { return !v || (!nullcmp && v->is_null()); }

// IN and NOT IN over the elements in list order, evaluated only until a match. A NULL element
// does not end the search: without a match the answer is unknown.
status_t in_list(qexpinfo_t *ctx, int op, bool nullcmp, const data_t &l, etree_t *first, int &current) {
    current = TV_FALSE;
    for (etree_t *e = first; e; e = e->next) {
        if (e != first) {
            if (status_t st = eval(ctx, e); st != ST_OK)
                return st;
        }
        if (is_unknown(nullcmp, e->value)) {
            current = TV_UNKNOWN;
            continue;
        }
        if (data_order(l, *e->value) == 0) {
            current = TV_TRUE;
            break;
        }
    }
    if (op == CMP_NOTIN)
        current = negate(current);
    return ST_OK;
}

// LIKE's escape is one character, and the pattern does not end in it unescaped: 0, -20130 or
// -20131.
status_t escape_check(const data_t &pattern, const data_t &escape) {
    char e[3] = {};
    if (escape.get_char(e, sizeof e) != ST_OK || !e[0] || e[1])
        return ST_LIKE_ESCAPE;
    char text[1024] = {}; // a text value holds at most 901 characters
    if (pattern.get_char(text, sizeof text) != ST_OK)
        return ST_OK; // the match tells what the pattern is
    for (const char *p = text; *p; ++p)
        if (*p == e[0] && !*++p)
            return ST_LIKE_PATTERN;
    return ST_OK;
}

status_t like(qexpinfo_t *ctx, int op, const data_t &l, etree_t *pattern, int &current) {
    const data_t *escape = nullptr;
    if (etree_t *e = pattern->next) {
        if (status_t st = eval(ctx, e); st != ST_OK)
            return st;
        if (null_or_none(e->value)) {
            current = TV_UNKNOWN;
            return ST_OK;
        }
        escape = e->value;
        if (status_t st = escape_check(*pattern->value, *escape); st != ST_OK)
            return Xec_err(st);
    }
    current = truth_of(l.match(*pattern->value, escape) == 0);
    if (op == CMP_NOTLIKE)
        current = negate(current);
    return ST_OK;
}

// lower <= l AND l <= upper; read_upper gives the upper bound only when the lower test is not
// false (no bound: unknown).
template <class upper_reader_t>
status_t between(int op, bool nullcmp, const data_t &l, const data_t *lower, upper_reader_t read_upper, int &current) {
    current = is_unknown(nullcmp, lower) ? TV_UNKNOWN : truth_of(data_order(l, *lower) >= 0);
    if (current != TV_FALSE) {
        int high = TV_UNKNOWN;
        const data_t *u = nullptr;
        if (status_t st = read_upper(u); st != ST_OK)
            return st;
        if (!is_unknown(nullcmp, u))
            high = truth_of(data_order(l, *u) <= 0);
        current = tv_and(current, high);
    }
    if (op == CMP_NOTBETWEEN)
        current = negate(current);
    return ST_OK;
}

// An upper bound read as it is (xec_value_as_is): the BETWEEN of every row of a scan, in line.
auto bound_as_is(const data_t *upper) {
    return [upper](const data_t *&u) {
        u = upper;
        return status_t(ST_OK);
    };
}

// The upper bound of BETWEEN, the lower one's list successor, evaluated for its value.
auto evaluated_bound(qexpinfo_t *ctx, etree_t *upper) {
    return [ctx, upper](const data_t *&u) {
        if (!upper) {
            err_trace(MOD_XEC, "relop::execute", "no upper bound");
            return status_t(ST_OK);
        }
        return xec_operand_value(ctx, upper, u);
    };
}

bool is_ref_to(etree_t *e, int penum) { return e->psr_nodetype() == ET_PEXPR && e->get_penum() == penum; }

// How a comparison judged to be read in place orders its values (et_relop_t::read_in_place):
// every operand an INTEGER; integers of the three exact types in any pairing; FLOATs; texts;
// a text matched with a text pattern by LIKE; a FLOAT against a numeric constant that
// constant_order reads as a double (float_of, float_value); or a value against the NULL
// constant without a value object under the NULL-comparison mark (a NULL test).
enum : std::int8_t {
    IP_NONE = 0,
    IP_INTEGER = 1,
    IP_INTEGERS = 2,
    IP_FLOAT = 3,
    IP_TEXT = 4,
    IP_LIKE = 5,
    IP_FLOAT_NUMBER = 6,
    IP_NULL_TEST = 7
};

// Where an operand read as it is (xec_value_as_is) keeps its value: a reference's referenced
// value, a constant's or a parameter marker's own; null for any other operand or one without a
// value. A reference is read in place only while the referenced value has its copy's type, and
// the copy keeps its type until init, set_params or clr_params, so the type judged here is the
// one each row checks.
data_t *const *value_place(etree_t *e) {
    if (!e || !xec_value_as_is(e))
        return nullptr;
    if (&typeid(*e) == &typeid(et_pexpr_t))
        return &static_cast<et_pexpr_t *>(e)->refval;
    return &e->value;
}

// The order that reads values of these types (judged as they are at the first row), or none.
std::int8_t in_place_kind(dtype_id l, dtype_id r) {
    if (!data_quick_types(l, r))
        return IP_NONE;
    if (l == DT_FLOAT)
        return IP_FLOAT;
    if (l == DT_VARCHAR || l == DT_CHAR)
        return IP_TEXT;
    return l == DT_INTEGER && r == DT_INTEGER ? IP_INTEGER : IP_INTEGERS;
}

// One of the six comparisons of a value read as it is with the NULL constant that has no value
// object, under the NULL-comparison mark (the null tests of the subquery rewrites): answered
// by the value's NULL flag alone.
std::int8_t judge_null_test(et_relop_t &n, etree_t *l, etree_t *r) {
    if (n.op > CMP_GE || l->next || r->next || r->value || r->psr_nodetype() != ET_CONST ||
        !static_cast<et_const_t *>(r)->null)
        return IP_NONE;
    n.in_place_at[0] = value_place(l);
    if (!n.in_place_at[0] || !*n.in_place_at[0])
        return IP_NONE;
    n.in_place_type[0] = (*n.in_place_at[0])->type();
    return IP_NULL_TEST;
}

// What et_relop_t::read_in_place records: one of the six comparisons over one pair, LIKE
// without ESCAPE, or BETWEEN over one tested value and two bounds, without the NULL-comparison
// mark, the operands read as they are with types that data_quick_order orders
// (LIKE: texts), and where their values are. Judged at the first row: a later row whose values
// are not so takes the full walk.
std::int8_t judge_in_place(et_relop_t &n) {
    if (!n.left || !n.right)
        return IP_NONE;
    etree_t *l = n.le(), *r = n.re();
    if (n.marks[RM_NULLCMP])
        return judge_null_test(n, l, r);
    const bool ranged = n.op == CMP_BETWEEN || n.op == CMP_NOTBETWEEN;
    const bool like = n.op == CMP_LIKE || n.op == CMP_NOTLIKE;
    if (l->next || !(n.op <= CMP_GE || like ? !r->next : ranged && r->next && !r->next->next))
        return IP_NONE;
    etree_t *operands[3] = {l, r, ranged ? r->next : nullptr};
    for (int i = 0; i < 3; ++i) {
        n.in_place_at[i] = value_place(operands[i]);
        if (operands[i] && !n.in_place_at[i])
            return IP_NONE;
        n.in_place_type[i] = n.in_place_at[i] ? (*n.in_place_at[i])->type() : dtype_id{DT_NONE};
    }
    const std::int8_t kind = in_place_kind(n.in_place_type[0], n.in_place_type[1]);
    if (kind == IP_NONE && n.op <= CMP_GE && n.in_place_type[0] == DT_FLOAT && read_as_double(n.in_place_type[1]) &&
        fixed_comparand(r))
        return IP_FLOAT_NUMBER;
    if (like)
        return kind == IP_TEXT ? IP_LIKE : IP_NONE;
    if (ranged && in_place_kind(n.in_place_type[0], n.in_place_type[2]) != kind)
        return IP_NONE;
    return kind;
}

// The number of a value of one of the exact integer types (int_class_value's, judged so).
[[gnu::always_inline]] inline std::int32_t int_of(const data_t &v) {
    switch (v.type()) {
    case DT_INTEGER: return static_cast<const integer_t &>(v).value();
    case DT_SMALLINT: return static_cast<const smallint_t &>(v).value();
    default: return static_cast<const tiny_t &>(v).value();
    }
}

// The order of two non-NULL values of the types their kind names, as -1, 0 or 1, as
// data_quick_order gives it; false (c untouched) for a text longer than the short ones
// (data_short_text_order).
template <int kind>
[[gnu::always_inline]] inline bool kind_order(const data_t &l, const data_t &r, int &c) {
    if constexpr (kind == IP_INTEGER) {
        const std::int32_t a = static_cast<const integer_t &>(l).value(), b = static_cast<const integer_t &>(r).value();
        c = (a > b) - (a < b);
        return true;
    } else if constexpr (kind == IP_FLOAT) {
        c = float_order(static_cast<const dbl_t &>(l).value(), static_cast<const dbl_t &>(r).value());
        return true;
    } else if constexpr (kind == IP_INTEGERS) {
        const std::int32_t a = int_of(l), b = int_of(r);
        c = (a > b) - (a < b);
        return true;
    } else {
        // Longer texts go the walk, which orders them with the library's comparison: the short
        // ones, ordered byte by byte, then take no frame for that call.
        int order = 0;
        if (!data_short_text_order(l, r, order))
            return false;
        c = (order > 0) - (order < 0); // a text order is any negative or positive number
        return true;
    }
}

// Whether two non-NULL texts are equal as text_order finds them, where that is told without
// ordering them (false, equal untouched, otherwise): texts of one length by their bytes; of two
// lengths, when the longer one does not end in a blank, not equal (only trailing blanks may make
// texts of two lengths equal). Texts that data_quick_order orders only: a CHAR's own comparison
// reads no more of a longer text.
[[gnu::always_inline]] inline bool text_equality(const data_t &l, const data_t &r, bool &equal) {
    const auto &a = static_cast<const char_t &>(l), &b = static_cast<const char_t &>(r);
    const char *x = a.text(), *y = b.text();
    const std::size_t la = a.length(), lb = b.length();
    if (!x || !y || la > order_detail::TEXT_READ || lb > order_detail::TEXT_READ)
        return false;
    if (la == lb)
        equal = text_order(x, la, y, lb) == 0;
    else if ((la > lb ? x[la - 1] : y[lb - 1]) != ' ')
        equal = false;
    else
        return false;
    return true;
}

// The operand's value where judged, when it is still of the judged type (NULL or not).
[[gnu::always_inline]] inline const data_t *judged_value(const et_relop_t &n, int i) {
    const data_t *v = *n.in_place_at[i];
    return v && v->type() == n.in_place_type[i] ? v : nullptr;
}

// A pair of which one value is NULL: unknown, as the walk answers it without the
// NULL-comparison mark.
[[gnu::always_inline]] inline bool null_pair(const data_t &l, const data_t &r, int &truth) {
    if (!l.is_null() && !r.is_null())
        return false;
    truth = TV_UNKNOWN;
    return true;
}

// LIKE without ESCAPE over a text and a text pattern: what their match answers, without the
// dispatch (unknown when one is NULL). False (truth untouched) for values not so.
[[gnu::always_inline]] inline bool like_in_place(const et_relop_t &n, int &truth) {
    const data_t *l = judged_value(n, 0), *r = judged_value(n, 1);
    if (!l || !r)
        return false;
    if (null_pair(*l, *r, truth))
        return true;
    const bool matches = static_cast<const char_t &>(*l).like(static_cast<const char_t &>(*r), -1);
    truth = truth_of(n.op == CMP_LIKE ? matches : !matches);
    return true;
}

// A FLOAT against a numeric constant, once constant_order has read the constant as a double:
// that double's order (unknown when one is NULL). False (truth untouched) before that and for
// values not so.
[[gnu::always_inline]] inline bool float_number_in_place(const et_relop_t &n, int &truth) {
    const data_t *l = judged_value(n, 0), *r = judged_value(n, 1);
    if (!l || !r)
        return false;
    if (null_pair(*l, *r, truth))
        return true;
    if (r != n.float_of)
        return false;
    const int c = float_order(static_cast<const dbl_t &>(*l).value(), n.float_value);
    truth = sign_truth(n.op, c);
    return true;
}

// One of the six comparisons or BETWEEN judged to be read in place, for values still of the
// judged types (unknown when the tested value, or a comparand of the six, is NULL); false
// (truth untouched) for anything else, which the full walk then answers as before.
template <int kind>
[[gnu::always_inline]] inline bool order_in_place(const et_relop_t &n, int &truth) {
    const data_t *l = judged_value(n, 0), *r = judged_value(n, 1);
    if (!l || !r)
        return false;
    const bool ranged = n.op > CMP_GE;
    if (l->is_null() || (!ranged && r->is_null())) { // BETWEEN judges a NULL bound in the walk
        truth = TV_UNKNOWN;
        return true;
    }
    if constexpr (kind == IP_TEXT) {
        // = and <> of texts: most pairs of two lengths are told apart by the longer one's end.
        if (bool equal = false; (n.op == CMP_EQ || n.op == CMP_NE) && !r->is_null() && text_equality(*l, *r, equal)) {
            truth = truth_of(equal == (n.op == CMP_EQ));
            return true;
        }
    }
    int c = 0;
    if (r->is_null() || !kind_order<kind>(*l, *r, c))
        return false;
    if (!ranged) {
        truth = sign_truth(n.op, c);
        return true;
    }
    const data_t *u = judged_value(n, 2);
    int high = 0;
    if (!u || u->is_null() || !kind_order<kind>(*l, *u, high))
        return false;
    const bool inside = c >= 0 && high <= 0;
    truth = truth_of(n.op == CMP_BETWEEN ? inside : !inside);
    return true;
}

// A NULL test judged to be read in place (judge_null_test): a NULL value meets the NULL constant
// as equal, any other value orders above it. False (truth untouched) for a value not so.
[[gnu::always_inline]] inline bool null_test_in_place(const et_relop_t &n, int &truth) {
    const data_t *l = judged_value(n, 0);
    if (!l)
        return false;
    truth = sign_truth(n.op, l->is_null() ? 0 : 1);
    return true;
}

// The truth of a comparison judged to be read in place, by its kind. Always inline: the first
// step of every row of most predicates.
template <int kind>
[[gnu::always_inline]] inline bool truth_in_place(const et_relop_t &n, int &truth) {
    if constexpr (kind == IP_LIKE)
        return like_in_place(n, truth);
    else if constexpr (kind == IP_FLOAT_NUMBER)
        return float_number_in_place(n, truth);
    else if constexpr (kind == IP_NULL_TEST)
        return null_test_in_place(n, truth);
    else
        return order_in_place<kind>(n, truth);
}

// A row of a comparison judged to be read in place of that kind; the full walk for a row whose
// values are not so. One small function for each kind, so that each row takes only its frame.
// An outer-join predicate that does not hold answers TV_OJ, as the walk does.
template <int kind>
[[gnu::noinline]] status_t answer_in_place(et_relop_t &n, qexpinfo_t *ctx, int &truth) {
    if (!truth_in_place<kind>(n, truth))
        return n.walk(ctx, truth);
    if (truth != TV_TRUE && n.marks[RM_OJPRED])
        truth = TV_OJ;
    return ST_OK;
}

} // namespace

status_t et_relop_t::execute(qexpinfo_t *ctx, int &truth) {
    switch (read_in_place) {
    case IP_INTEGER: return answer_in_place<IP_INTEGER>(*this, ctx, truth);
    case IP_INTEGERS: return answer_in_place<IP_INTEGERS>(*this, ctx, truth);
    case IP_FLOAT: return answer_in_place<IP_FLOAT>(*this, ctx, truth);
    case IP_TEXT: return answer_in_place<IP_TEXT>(*this, ctx, truth);
    case IP_LIKE: return answer_in_place<IP_LIKE>(*this, ctx, truth);
    case IP_FLOAT_NUMBER: return answer_in_place<IP_FLOAT_NUMBER>(*this, ctx, truth);
    case IP_NULL_TEST: return answer_in_place<IP_NULL_TEST>(*this, ctx, truth);
    default: return walk(ctx, truth);
    }
}

// Everything but the comparisons read in place: the judgement at the first row, then the walk
// over the operands. Out of line, so that the rows read in place take no frame of it.
[[gnu::noinline]] status_t et_relop_t::walk(qexpinfo_t *ctx, int &truth) {
    if (read_in_place < 0) {
        read_in_place = judge_in_place(*this);
        if (read_in_place > 0)
            return execute(ctx, truth);
        if (left && right && (xec_folds_later(le()) || xec_folds_later(re())))
            read_in_place = -1; // judged again at the next row, the arithmetic of constants made
    }
    if (!left || !right) {
        err_trace(MOD_XEC, "relop::execute", "missing operand");
        truth = TV_UNKNOWN;
        return ST_OK;
    }
    bool nullcmp = marks[RM_NULLCMP] != 0;
    const bool comparison = op >= CMP_EQ && op <= CMP_GE, like_only = (op == CMP_LIKE || op == CMP_NOTLIKE) && !nullcmp;
    if ((comparison || like_only) && !le()->next && !re()->next) {
        // One pair of values (a LIKE without ESCAPE), as most predicates are: what the walk
        // below gives for it.
        const data_t *lv = nullptr, *rv = nullptr;
        if (status_t st = xec_operand_value(ctx, le(), lv); st != ST_OK)
            return st;
        if (status_t st = xec_operand_value(ctx, re(), rv); st != ST_OK)
            return st;
        if (lv && rv) {
            int current = TV_UNKNOWN;
            if (nullcmp || (!lv->is_null() && !rv->is_null()))
                current = comparison ? order_truth(op, pair_order(*this, *lv, *rv))
                                     : truth_of(lv->match(*rv, nullptr) == 0);
            if (op == CMP_NOTLIKE)
                current = negate(current);
            truth = current == TV_TRUE || !marks[RM_OJPRED] ? current : TV_OJ;
            return ST_OK;
        }
    }
    if ((op == CMP_BETWEEN || op == CMP_NOTBETWEEN) && !le()->next) {
        // One tested value, as BETWEEN mostly has: what the walk below gives for it.
        const data_t *lv = nullptr, *lower = nullptr;
        if (status_t st = xec_operand_value(ctx, le(), lv); st != ST_OK)
            return st;
        if (status_t st = xec_operand_value(ctx, re(), lower); st != ST_OK)
            return st;
        if (lv && lower) {
            int current = TV_UNKNOWN;
            const data_t *upper = re()->next ? xec_value_as_is(re()->next) : nullptr;
            if (nullcmp || !lv->is_null()) {
                status_t st = upper ? between(op, nullcmp, *lv, lower, bound_as_is(upper), current)
                                    : between(op, nullcmp, *lv, lower, evaluated_bound(ctx, re()->next), current);
                if (st != ST_OK)
                    return st;
            }
            truth = (current == TV_FALSE || current == TV_UNKNOWN) && marks[RM_OJPRED] ? TV_OJ : current;
            return ST_OK;
        }
    }
    if (status_t st = eval(ctx, le()); st != ST_OK)
        return st;
    if (status_t st = eval(ctx, re()); st != ST_OK)
        return st;
    int running = TV_TRUE, current = TV_TRUE;
    for (etree_t *l = le(), *r = re(); l && r; l = l->next, r = r->next) {
        running = tv_and(running, current);
        if ((!l->value || !r->value) && !(comparison && nullcmp && null_literal(l, r))) {
            err_trace(MOD_XEC, "relop::execute", "operand without value");
            current = TV_UNKNOWN;
            continue;
        }
        if (!l->value || !r->value) { // NULL against a NULL constant that has no value object
            const bool lnull = !l->value || l->value->is_null(), rnull = !r->value || r->value->is_null();
            current = order_truth(op, lnull == rnull ? 0 : lnull ? -1 : 1);
            if (current == TV_FALSE)
                break;
            continue;
        }
        // IN and BETWEEN judge their NULL elements and bounds themselves.
        bool ranged = op == CMP_IN || op == CMP_NOTIN || op == CMP_BETWEEN || op == CMP_NOTBETWEEN;
        if (!nullcmp && (l->value->is_null() || (!ranged && r->value->is_null()))) {
            current = TV_UNKNOWN;
            if (op > CMP_GE)
                break; // the forms after the six comparisons take one pair only
            continue;
        }
        status_t st = ST_OK;
        if (comparison) {
            current = compare_truth(op, *l->value, *r->value);
            if (current == TV_FALSE)
                break;
            continue;
        }
        if (op == CMP_IN || op == CMP_NOTIN)
            st = in_list(ctx, op, nullcmp, *l->value, r, current);
        else if (op == CMP_LIKE || op == CMP_NOTLIKE)
            st = like(ctx, op, *l->value, r, current);
        else if (op == CMP_BETWEEN || op == CMP_NOTBETWEEN)
            st = between(op, nullcmp, *l->value, r->value, evaluated_bound(ctx, r->next), current);
        else
            current = TV_UNKNOWN;
        if (st != ST_OK)
            return st;
        break;
    }
    int result = tv_and(running, current);
    if ((result == TV_FALSE || result == TV_UNKNOWN) && marks[RM_OJPRED])
        result = TV_OJ;
    truth = result;
    return ST_OK;
}

status_t et_relop_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    std::uint8_t own = 0;
    float_of = nullptr;
    read_in_place = -1;
    status_t st = etree_t::set_params(mode, ctx, node, in, own);
    bound = 0;
    if (st != ST_OK || !own)
        return st;
    if (op >= CMP_EQ && op <= CMP_GE) {
        for (etree_t *l = le(), *r = re(); l && r && l->value && r->value; l = l->next, r = r->next)
            if (!l->value->data_can_convert(r->value->type()))
                return Xec_err(ST_INCONSISTENT);
    } else if (left && le()->value) {
        for (etree_t *e = re(); e; e = e->next)
            if (e->value && !le()->value->data_can_convert(e->value->type()))
                return Xec_err(ST_INCONSISTENT);
    }
    bound = 1;
    return ST_OK;
}

status_t et_relop_t::init(qexpinfo_t *ctx, qtree_t *node) {
    float_of = nullptr;
    read_in_place = -1;
    return etree_t::init(ctx, node);
}

bool et_relop_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    float_of = nullptr;
    read_in_place = -1;
    return etree_t::clr_params(mode, ctx, node);
}

status_t et_relop_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) {
    if (!left || !right)
        return ST_OK;
    bool ranged = op == CMP_BETWEEN || op == CMP_NOTBETWEEN;
    etree_t *upper = ranged ? re()->next : nullptr;
    if (xec_filled(le()->get_describe_info(ctx, node, rec), rec)) {
        status_t st = re()->xec_describe_param(ctx, out, node, rec);
        return st == ST_OK && upper ? upper->xec_describe_param(ctx, out, node, rec) : st;
    }
    if (xec_filled(re()->get_describe_info(ctx, node, rec), rec)) {
        status_t st = upper ? upper->xec_describe_param(ctx, out, node, rec) : status_t(ST_OK);
        return st == ST_OK ? le()->xec_describe_param(ctx, out, node, rec) : st;
    }
    if (ranged) {
        if (!upper || !xec_filled(upper->get_describe_info(ctx, node, rec), rec))
            return ST_BAD_PARAM;
        status_t st = re()->xec_describe_param(ctx, out, node, rec);
        return st == ST_OK ? le()->xec_describe_param(ctx, out, node, rec) : st;
    }
    re()->xec_describe_param(ctx, out, node, rec);
    rec->width = -1;
    return le()->xec_describe_param(ctx, out, node, rec);
}

status_t et_relop_t::chk_terminate(qexpinfo_t *ctx, qtree_t *node, int penum, std::uint8_t dir, std::uint8_t &term) {
    term = 0;
    if (op < CMP_LT || op > CMP_GE || !left || !right)
        return ST_OK;
    bool less = op == CMP_LT || op == CMP_LE;
    bool asc = dir == 0;
    if (is_ref_to(le(), penum) && re()->is_cexpr(ctx, node))
        term = less == asc;
    else if (is_ref_to(re(), penum) && le()->is_cexpr(ctx, node))
        term = less != asc;
    return ST_OK;
}
