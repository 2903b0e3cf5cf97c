// Aggregate node: MAX, MIN, COUNT, SUM and AVG over the rows of one group, with or without
// DISTINCT. The projection node drives it: aggr_reset before a group, execute per row,
// aggr_final after the group; the node's value then holds the result.
//
//   et_fnop_t::init, set_params    the result and working values, once the argument is typed
//   et_fnop_t::aggr_reset          an empty group: COUNT 0, the others NULL
//   et_fnop_t::execute             accumulates the current row
//   et_fnop_t::aggr_final          SUM and AVG from the running sum
//   et_fnop_t::get_distexpr        the argument of a DISTINCT aggregate
//   et_fnop_t::get_nullability     COUNT never NULL, the others as their argument
//   et_fnop_t::describe            "max(x)", "count(*)", ...
//   et_fnop_t::clr_params          drops the values when the argument's type may change
//
// DISTINCT compares each value with the one before it: the plan orders the rows of a group on
// the argument. NULL values are left out and reported by warning flags 0 and 2. Integer values
// of a NUMERIC sum are added in 64 bits per row and folded into the running sum per group, and
// the count that AVG divides by is set once per group; COUNT of a projection element reads the
// element's NULL flag where it is.
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/etree.h"
#include "engine/front/model/nodekind.h"
#include "engine/runtime/numconv.h"
#include "engine/runtime/values/arith.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/order.h"

#include <cstring>
#include <typeinfo>

namespace {

enum : int { AG_MAX = 0, AG_MIN = 1, AG_COUNT = 2, AG_SUM = 3, AG_AVG = 4 };

const char *const headings[] = {"max(", "min(", "count(", "sum(", "avg("};

dtype_id sum_type(dtype_id arg) {
    switch (arg) {
    case DT_REAL:
    case DT_FLOAT: return DT_FLOAT;
    case DT_MONEY: return DT_MONEY;
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_BIGINT:
    case DT_NUMERIC: return DT_NUMERIC;
    default: return DT_NONE;
    }
}

status_t set_int(data_t *v, std::int32_t n) {
    if (v->type() == DT_INTEGER) // the count values are integers: stored without the dispatch
        return static_cast<integer_t *>(v)->store(n);
    return v->host_to_data(&n, HOST_INTEGER, sizeof n);
}

// Adds the integers held back in isum to the NUMERIC running sum. Integer sums are exact in
// decimal, so one addition of their total gives the record that one addition per value gives.
status_t fold_isum(et_fnop_attr_t &a) {
    if (a.isum == 0)
        return ST_OK;
    packdec_t held, total;
    num_from_int64(a.isum, &held);
    a.isum = 0;
    auto *sum = static_cast<number_t *>(a.sum);
    if (int st = num_add(&sum->value(), &held, &total); st != ST_OK) {
        sum->set_null();
        return Xec_err(st);
    }
    return sum->set_packed(&total);
}

void null_out(data_t *v) {
    if (v)
        v->set_null();
}

// The values of the aggregate that are still missing; the argument's value gives the types.
status_t make_values(et_fnop_t &f) {
    et_fnop_attr_t &a = f.attr;
    const data_t *arg = f.le() ? f.le()->get_data() : nullptr;
    const char *tag = "fnop::init";
    if (a.fn == AG_COUNT) {
        if (!f.value)
            f.value = xec_new_value(DT_INTEGER, 4, 0, tag);
        if (a.distinct && arg && !a.prev)
            a.prev = xec_new_value(arg->type(), 900, 8, tag);
        null_out(a.prev);
        return ST_OK;
    }
    if (!arg)
        return ST_OK;
    if (a.fn == AG_MAX || a.fn == AG_MIN) {
        if (!f.value && !(f.value = arg->data_dup(false)))
            err_trace(MOD_XEC, tag, "No mem !");
        return ST_OK;
    }
    const dtype_id result = sum_type(arg->type());
    if (result == DT_NONE)
        return Xec_err(ST_INCONSISTENT);
    if (!f.value)
        f.value = xec_new_value(result, 32, 8, tag);
    if (a.distinct && !a.prev)
        a.prev = xec_new_value(arg->type(), 32, 8, tag);
    if (!a.sum) {
        dtype_id acc = arg->data_result_type(AR_ADD, result);
        a.sum = acc == DT_NONE ? nullptr : xec_new_value(acc, 32, 8, tag);
    }
    if (a.fn == AG_AVG) {
        if (!a.cnt)
            a.cnt = xec_new_value(DT_INTEGER, 4, 0, tag);
        if (!a.quot && a.sum) {
            dtype_id q = a.sum->data_result_type(AR_DIV, DT_INTEGER);
            a.quot = q == DT_NONE ? nullptr : xec_new_value(q, 32, 8, tag);
        }
    }
    for (data_t *v : {a.prev, a.sum, a.cnt, a.quot})
        null_out(v);
    return ST_OK;
}

status_t checked(status_t st) { return st == ST_OK ? st : Xec_err(st); }

status_t assign(data_t *to, const data_t &from) { return to ? checked(to->data_assign(from)) : status_t(ST_OK); }

status_t accumulate(et_fnop_t &f, const data_t &v) {
    et_fnop_attr_t &a = f.attr;
    data_t *r = f.value;
    switch (a.fn) {
    case AG_MAX: return r->is_null() || data_order(*r, v) < 0 ? assign(r, v) : status_t(ST_OK);
    case AG_MIN: return r->is_null() || data_order(*r, v) > 0 ? assign(r, v) : status_t(ST_OK);
    case AG_COUNT: return checked(set_int(r, a.count));
    default: break;
    }
    if (!a.sum)
        return Xec_err(ST_INCONSISTENT);
    if (r->is_null()) { // the group's first value
        status_t st = assign(r, v);
        if (st == ST_OK)
            st = assign(a.sum, v);
        if (st == ST_OK && a.fn == AG_AVG && a.quot)
            st = assign(a.quot, v);
        return st;
    }
    // A NUMERIC running sum of integers: the values are added in 64 bits and folded in at the
    // end of the group (or when 64 bits no longer hold them).
    std::int32_t n;
    if (a.sum->type() == DT_NUMERIC && !a.sum->is_null() && int_class_value(v, n)) {
        // The 64-bit sum takes the value only when it holds it: on overflow the builtin leaves
        // the wrapped sum, so the held values are folded in first, then n is held alone.
        if (std::int64_t held = 0; !__builtin_add_overflow(a.isum, n, &held)) {
            a.isum = held;
            return ST_OK;
        }
        if (status_t st = fold_isum(a); st != ST_OK)
            return st;
        a.isum = n;
        return ST_OK;
    }
    if (status_t st = fold_isum(a); st != ST_OK)
        return st;
    return checked(data_compute(AR_ADD, *a.sum, v, a.sum));
}

// COUNT without DISTINCT of a projection element asks only whether the element is NULL: its
// value is read where it is, without the copy the reference's execute makes. None otherwise.
const data_t *counted_element(et_fnop_t &f) {
    if (f.attr.fn != AG_COUNT || f.attr.distinct || &typeid(*f.le()) != &typeid(et_pexpr_t) || !f.le()->value)
        return nullptr;
    return static_cast<et_pexpr_t *>(f.le())->refval;
}

// A NULL argument of an aggregate: the statement's warning that NULLs were left out.
[[gnu::noinline]] void warn_null_left_out() {
    if (xec_env_t *env = xec_curr_env(); env && env->ca)
        env->ca->sqlwarn[0] = env->ca->sqlwarn[2] = 'W';
}

// The step of most rows of an aggregate without DISTINCT, whose value is made, in line: COUNT(*)
// and COUNT of a projection element into an INTEGER count (a NULL one only warns); MAX and MIN of a
// value read as it is (xec_value_as_is) that data_quick_order finds not to replace the group's
// value (texts: short ones, so that the step calls nothing); SUM and AVG of an integer read so
// into the 64-bit sum held back while it holds, or of a FLOAT into a FLOAT sum that stays within
// the magnitude limit. False for every other row, which accumulate_row then takes the whole way,
// as before.
[[gnu::always_inline]] inline bool step_in_line(et_fnop_t &f) {
    et_fnop_attr_t &a = f.attr;
    data_t *r = f.value;
    if (a.fn == AG_COUNT) {
        const data_t *v = f.left ? counted_element(f) : nullptr;
        if (r->type() != DT_INTEGER || (f.left && !v))
            return false;
        if (f.left && v->is_null()) {
            warn_null_left_out();
            return true;
        }
        ++a.count;
        a.first = 0;
        static_cast<integer_t *>(r)->store(a.count);
        return true;
    }
    if (!f.left || r->is_null())
        return false;
    const data_t *v = xec_value_as_is(f.le());
    if (!v || v->is_null())
        return false;
    if (a.fn == AG_MAX || a.fn == AG_MIN) {
        int c = 0;
        const bool text = order_detail::is_text(v->type());
        if (!(text ? data_short_text_order(*r, *v, c) : data_quick_order(*r, *v, c)) ||
            (a.fn == AG_MAX ? c < 0 : c > 0))
            return false;
    } else if (!a.sum || a.sum->is_null()) {
        return false;
    } else if (std::int32_t n = 0; a.sum->type() == DT_NUMERIC && int_class_value(*v, n)) {
        std::int64_t held = 0;
        if (__builtin_add_overflow(a.isum, n, &held))
            return false;
        a.isum = held;
    } else if (&typeid(*a.sum) == &typeid(dbl_t) && &typeid(*v) == &typeid(dbl_t)) { // as data_compute tells them
        auto &sum = static_cast<dbl_t &>(*a.sum);
        const double x = sum.value(), y = static_cast<const dbl_t &>(*v).value();
        if (!arith_detail::add_fits(x, y))
            return false;
        sum.store(x + y);
    } else {
        return false;
    }
    ++a.count;
    a.first = 0;
    return true;
}

// execute's step for a row: the argument's value, the NULL warning, the DISTINCT test against
// the value before, then the accumulation. Out of line: a count's rows take no frame of it.
[[gnu::noinline]] status_t accumulate_row(et_fnop_t &f, qexpinfo_t *ctx) {
    et_fnop_attr_t &a = f.attr;
    if (!f.value) {
        ERR_INVARIANT(MOD_XEC, "fnop::execute", "no value");
        return ST_OK;
    }
    if (!f.left) { // COUNT(*)
        ++a.count;
        a.first = 0;
        return checked(set_int(f.value, a.count));
    }
    const data_t *v = counted_element(f);
    if (!v)
        if (status_t st = xec_operand_value(ctx, f.le(), v); st != ST_OK)
            return st;
    if (!v) {
        ERR_INVARIANT(MOD_XEC, "fnop::execute", "no argument value");
        return ST_OK;
    }
    if (v->is_null()) {
        warn_null_left_out();
        return ST_OK;
    }
    if (a.distinct && a.fn >= AG_COUNT && a.prev) {
        if (!a.first && v->compare(*a.prev) == 0)
            return ST_OK;
        if (status_t st = assign(a.prev, *v); st != ST_OK)
            return st;
    }
    ++a.count;
    status_t st = accumulate(f, *v);
    a.first = 0;
    return st;
}

// Appends a piece when it fits with its terminator; false when it does not.
bool append(char *buf, int size, const char *piece) {
    const std::size_t have = strnlen(buf, static_cast<std::size_t>(size));
    if (have + std::strlen(piece) + 1 > static_cast<std::size_t>(size))
        return false;
    xec_append(buf, size, piece);
    return true;
}

// Appends an operand's heading; false when it did not fit (the heading then stays as it was).
bool append_heading(etree_t *e, char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    const std::size_t have = strnlen(buf, static_cast<std::size_t>(size));
    e->describe(buf, size, ctx, node);
    return strnlen(buf, static_cast<std::size_t>(size)) > have;
}

} // namespace

status_t et_fnop_t::init(qexpinfo_t *ctx, qtree_t *node) {
    if (status_t st = etree_t::init(ctx, node); st != ST_OK)
        return st;
    return make_values(*this);
}

status_t et_fnop_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    status_t st = etree_t::set_params(mode, ctx, node, in, bound);
    if (st != ST_OK || !bound)
        return st;
    return make_values(*this);
}

void et_fnop_t::aggr_reset(qexpinfo_t *ctx) {
    etree_t::aggr_reset(ctx);
    if (value) {
        if (attr.fn == AG_COUNT)
            checked(set_int(value, 0));
        else
            value->set_null();
    }
    attr.first = 1;
    attr.count = 0;
    attr.isum = 0;
    for (data_t *v : {attr.prev, attr.sum, attr.cnt, attr.quot})
        null_out(v);
}

status_t et_fnop_t::execute(qexpinfo_t *ctx, int &truth) {
    truth = TV_TRUE;
    if (!attr.distinct && value && step_in_line(*this))
        return ST_OK;
    return accumulate_row(*this, ctx);
}

status_t et_fnop_t::aggr_final(qexpinfo_t *) {
    if (!value || (attr.fn != AG_SUM && attr.fn != AG_AVG))
        return ST_OK;
    if (attr.sum && attr.sum->type() == DT_NUMERIC && !attr.sum->is_null())
        if (status_t st = fold_isum(attr); st != ST_OK)
            return st;
    if (!attr.sum || attr.sum->is_null()) {
        value->set_null();
        return ST_OK;
    }
    if (attr.fn == AG_SUM)
        return assign(value, *attr.sum);
    if (!attr.quot || !attr.cnt)
        return Xec_err(ST_INCONSISTENT);
    if (status_t st = checked(set_int(attr.cnt, attr.count)); st != ST_OK) // the group's count, once
        return st;
    if (status_t st = checked(attr.sum->data_arith(AR_DIV, *attr.cnt, attr.quot)); st != ST_OK)
        return st;
    return assign(value, *attr.quot);
}

void et_fnop_t::get_distexpr(etree_t *&place) {
    etree_t::get_distexpr(place);
    if (!attr.distinct)
        return;
    if (place)
        err_trace(MOD_XEC, "fnop::get_distexpr", "second DISTINCT aggregate");
    place = le();
}

int et_fnop_t::get_nullability(qexpinfo_t *ctx, qtree_t *node) {
    if (attr.fn == AG_COUNT)
        return 0;
    for (etree_t *e : {le(), re()})
        if (e && e->get_nullability(ctx, node) == 1)
            return 1;
    return 0;
}

status_t et_fnop_t::describe(char *buf, int size, qexpinfo_t *ctx, qtree_t *node) {
    if (!buf || size <= 0 || attr.fn < AG_MAX || attr.fn > AG_AVG)
        return ST_OK;
    if (!append(buf, size, headings[attr.fn]))
        return ST_OK;
    if (left ? !append_heading(le(), buf, size, ctx, node) : !append(buf, size, "*"))
        return ST_OK;
    if (right && (!append(buf, size, ",") || !append_heading(re(), buf, size, ctx, node)))
        return ST_OK;
    append(buf, size, ")");
    return ST_OK;
}

bool et_fnop_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool any = false;
    if (left && le()->clr_params(mode, ctx, node)) {
        xec_release_value(value);
        for (data_t **v : {&attr.prev, &attr.sum, &attr.cnt, &attr.quot})
            xec_release_value(*v);
        any = true;
    }
    if (next && next->clr_params(mode, ctx, node))
        any = true;
    return any;
}
