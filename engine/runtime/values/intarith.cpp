// The arithmetic of TINYINT, SMALLINT and INTEGER values.
//
//   int_arith   this value op other into a result value of the type the result-type table
//               chose, stored through the result's own set operation
//
// By the other operand's type:
//   TINYINT, SMALLINT, INTEGER   exact 32-bit add, subtract, multiply (the result must lie
//                                within +-2147483647, else -20052); divide in decimal
//   REAL, FLOAT                  binary, with the limit 1e37; INTEGER divides in decimal, the
//                                narrower types in binary (a zero divisor: -20236, the result
//                                untouched)
//   BIGINT                       the 64-bit pair arithmetic; divide in decimal
//   NUMERIC, MONEY, DATE, TIME   decimal (DATE and TIME have no decimal form: -20008)
//   DATE (TINYINT add only)      days: the date's day number plus this value, into the DATE
//                                result's set_integer
// A failure makes the result NULL, except the binary zero divisor.
#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/numval.h"

#include <cmath>

namespace {

constexpr std::int64_t INT_BOUND = 2147483647;

status_t set_or_null(data_t *result, status_t st) {
    if (st != ST_OK)
        result->set_null();
    return st;
}

status_t int_by_int(int op, std::int32_t a, const data_t &other, data_t *result) {
    std::int32_t b;
    if (status_t st = other.get_integer(&b, sizeof b))
        return null_result(result, st);
    std::int64_t r = op == AR_ADD ? std::int64_t{a} + b : op == AR_SUB ? std::int64_t{a} - b : std::int64_t{a} * b;
    if (r > INT_BOUND || r < -INT_BOUND)
        return null_result(result, ST_OVERFLOW);
    auto v = static_cast<std::int32_t>(r);
    return set_or_null(result, result->set_integer(&v, sizeof v));
}

// A sum or difference is refused when its magnitude would pass 1e37 (tested only when the
// operands' signs can make it grow), a product when |b| > 1e37 / |a|.
status_t int_by_double(int op, double a, const data_t &other, data_t *result) {
    double b;
    if (status_t st = other.get_double(&b, sizeof b))
        return null_result(result, st);
    bool same_sign = (a > 0 && b > 0) || (a < 0 && b < 0);
    double r;
    switch (op) {
    case AR_ADD:
        if (same_sign && FP_LIMIT - std::fabs(a) < std::fabs(b))
            return null_result(result, ST_OVERFLOW);
        r = a + b;
        break;
    case AR_SUB:
        if (!same_sign && FP_LIMIT - std::fabs(a) < std::fabs(b))
            return null_result(result, ST_OVERFLOW);
        r = a - b;
        break;
    case AR_MUL:
        if (a != 0 && b != 0 && std::fabs(b) > FP_LIMIT / std::fabs(a))
            return null_result(result, ST_OVERFLOW);
        r = a == 0 || b == 0 ? 0.0 : a * b;
        break;
    default:
        if (b == 0)
            return ST_DIVZERO;
        r = a / b;
        if (!std::isfinite(r))
            return null_result(result, ST_OVERFLOW);
        break;
    }
    return set_or_null(result, result->set_double(&r, sizeof r));
}

} // namespace

status_t int_arith(dtype_id kind, int op, std::int32_t a, const data_t &self, const data_t &other, data_t *result) {
    if (self.is_null() || other.is_null())
        return null_result(result, ST_OK);
    if (dtype_result_type(kind, op, other.type()) == DT_NONE)
        return ST_INCONSISTENT;
    switch (other.type()) {
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER:
        if (op == AR_DIV)
            return num_value_arith(op, self, other, result);
        return int_by_int(op, a, other, result);
    case DT_REAL:
    case DT_FLOAT:
        if (op == AR_DIV && kind == DT_INTEGER)
            return num_value_arith(op, self, other, result);
        return int_by_double(op, a, other, result);
    case DT_DATE:
        // TINYINT + DATE moves the date by days. The rest goes the decimal way, where dates and
        // times have no form (-20008): a number minus a day number, or plus milliseconds, is no
        // date.
        if (kind == DT_TINYINT && op == AR_ADD)
            return int_by_int(op, a, other, result);
        return num_value_arith(op, self, other, result);
    case DT_BIGINT: {
        if (op == AR_DIV)
            return num_value_arith(op, self, other, result);
        int64_pair_t x;
        x.from_int(a);
        return pair_arith(op, x, other, result);
    }
    default: return num_value_arith(op, self, other, result);
    }
}
