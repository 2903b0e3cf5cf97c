// The SQL value base class: its dispatchers and the type tables.
#include "engine/runtime/values/data.h"

#include "engine/runtime/heap.h"
#include "engine/runtime/values/arith.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/numval.h"

#include <array>

namespace {

// Decides which pairs of SQL value types may meet and sends each operation to the virtual method
// that handles the pair. A dispatcher checks the types against the tables, then settles NULL where
// the operation has a rule for it, then switches on the other operand's type or the host kind; the
// receiver's own type is resolved by the virtual call. The fast paths skip those checks only for
// pairs that would pass them. The base methods answer for the operations that a derived class does
// not override, mostly with ST_INCONSISTENT. Both tables are indexed by the numeric type codes, so
// their order must follow those codes.
constexpr int DTM = MOD_DTM;

// Conversion matrix: row = receiver type, column = other type.
constexpr const char *conversion_rows[DT_COUNT] = {
    //  0123456789012345678
    "YYYYYYYYYYYYYYYYYYY", // 0 varchar
    "YYYYYYYYYYYYYYYYYYY", // 1 char
    "YYY............Y.YY", // 2 varbinary
    "YY.Y...............", // 3 rowid
    "YY..YYYYYYY.....YY.", // 4 tinyint
    "YY..YYYYYYY.....YY.", // 5 smallint
    "YY..YYYYYYY.....YY.", // 6 integer
    "YY..YYYYYYY.....Y..", // 7 real
    "YY..YYYYYYY.....Y..", // 8 float
    "YY..YYYYYYY.....Y..", // 9 numeric
    "YY..YYYYYYY.....Y..", // 10 money
    "YY.........Y.Y.....", // 11 date
    "YY..........YY.....", // 12 time
    "YY.........Y.Y.....", // 13 timestamp
    "YYY.YYYYYYYYYYY.YYY", // 14 lvarchar
    "YYY............Y..Y", // 15 lvarbinary
    "YY..YYYYYYY.....Y..", // 16 bigint
    "YYY.YYY........Y.YY", // 17 bit
    "YYY............Y.YY", // 18 binary
};

// Rank of a number type for arithmetic results; 0 for other types.
constexpr int number_rank(dtype_id t) {
    // The rank is also the index into rank_type, so the two must change together. Types of equal
    // rank share one result type: TINYINT with SMALLINT gives INTEGER, REAL with REAL gives FLOAT.
    switch (t) {
    case DT_TINYINT:
    case DT_SMALLINT:
    case DT_INTEGER: return 1;
    case DT_BIGINT: return 2;
    case DT_REAL:
    case DT_FLOAT: return 3;
    case DT_NUMERIC: return 4;
    case DT_MONEY: return 5;
    default: return 0;
    }
}

// Slot 0 belongs to the types that are not numbers; result_rule reads the array only when both
// ranks are nonzero.
constexpr dtype_id rank_type[] = {DT_NONE, DT_INTEGER, DT_BIGINT, DT_FLOAT, DT_NUMERIC, DT_MONEY};

constexpr bool is_char(dtype_id t) { return t == DT_VARCHAR || t == DT_CHAR; }
constexpr bool is_datetime(dtype_id t) { return t == DT_DATE || t == DT_TIME || t == DT_TIMESTAMP; }
// BIGINT is left out, so the date rules have to name it where they accept it: DATE + BIGINT gives
// DATE, while BIGINT + DATE has no result type.
constexpr bool is_small_int(dtype_id t) { return t == DT_TINYINT || t == DT_SMALLINT || t == DT_INTEGER; }

// One entry of the result-type table, by the table's four rules.
constexpr dtype_id result_rule(dtype_id a, int op, dtype_id b) {
    // Two numbers are settled completely in this block, so the rules further down only see pairs
    // with at least one operand that is not a number.
    int ra = number_rank(a), rb = number_rank(b);
    if (ra && rb) {
        int r = ra > rb ? ra : rb;
        // Ranks 1 and 2 are the integer types, whose quotient may have a fraction: INTEGER /
        // BIGINT has r = 2 and gives NUMERIC, while INTEGER / FLOAT has r = 3 and stays FLOAT.
        if (op == AR_DIV && r <= 2)
            return DT_NUMERIC;
        return rank_type[r];
    }
    // The right operand decides the type of a concatenation: VARCHAR + CHAR gives CHAR, CHAR +
    // VARCHAR gives VARCHAR.
    if (op == AR_ADD && is_char(a) && is_char(b))
        return b;
    if (op == AR_ADD || op == AR_SUB) {
        if (is_datetime(a) && (is_small_int(b) || b == DT_NUMERIC || b == DT_BIGINT))
            return a;
        if ((b == DT_DATE || b == DT_TIME) && is_small_int(a))
            return DT_DATE;
        if ((b == DT_DATE || b == DT_TIME) && (a == DT_NUMERIC || a == DT_MONEY))
            return a;
    }
    if (op == AR_SUB) {
        // Differences of two date or time values are INTEGER, but not for every mix: DATE -
        // TIMESTAMP is allowed, whereas TIMESTAMP - DATE and DATE - TIME fall through to DT_NONE.
        bool d = (a == DT_DATE && (b == DT_DATE || b == DT_TIMESTAMP)) ||
                 (a == DT_TIME && (b == DT_TIME || b == DT_TIMESTAMP)) ||
                 (a == DT_TIMESTAMP && (b == DT_TIME || b == DT_TIMESTAMP));
        if (d)
            return DT_INTEGER;
    }
    return DT_NONE;
}

using result_table_t = std::array<std::array<std::array<dtype_id, 4>, DT_COUNT>, DT_COUNT>;

constexpr result_table_t make_result_table() {
    result_table_t t{};
    // Each cell is written, those without a rule with DT_NONE, so the zero fill above never shows
    // through as a type. The innermost index is the arithmetic code, which must therefore stay
    // within 0 to 3.
    for (int a = 0; a < DT_COUNT; ++a)
        for (int b = 0; b < DT_COUNT; ++b)
            for (int op = 0; op < 4; ++op)
                t[a][b][op] = result_rule(a, op, b);
    return t;
}

// Built at compile time, so a lookup needs no start-up step and also works during the
// initialization of other static objects.
constexpr result_table_t result_table = make_result_table();

// Must be asked before a type code is used as an index; neither table lookup has a bounds check of
// its own.
bool valid_type(dtype_id t) { return t >= 0 && t < DT_COUNT; }

} // namespace

bool dtype_can_convert(dtype_id receiver, dtype_id other) {
    // The range tests come first because && stops there, before an invalid code can index the
    // matrix. The relation is not symmetric: LVARCHAR receives INTEGER, but INTEGER does not
    // receive LVARCHAR, so swapping the arguments can change the answer.
    return valid_type(receiver) && valid_type(other) && conversion_rows[receiver][other] == 'Y';
}

dtype_id dtype_result_type(dtype_id receiver, int op, dtype_id other) {
    if (!valid_type(receiver) || !valid_type(other) || op < 0 || op > 3)
        return DT_NONE;
    // The receiver is the left operand, and the order matters: DATE - INTEGER gives DATE through
    // the receiver's type, which the swapped pair reaches by another rule or not at all.
    return result_table[receiver][other][op];
}

dtype_id host_to_dtype(int host) {
    static const dtype_id map[] = {DT_NONE,   DT_CHAR, DT_NUMERIC,  DT_SMALLINT,   DT_INTEGER,   DT_REAL,
                                   DT_FLOAT,  DT_DATE, DT_MONEY,    DT_TIME,       DT_TIMESTAMP, DT_TINYINT,
                                   DT_BINARY, DT_BIT,  DT_LVARCHAR, DT_LVARBINARY, DT_BIGINT};
    // The host code is the position in the map, so entries may only be appended, with the limit 16
    // raised alongside. Code 0 and codes outside the range give DT_NONE, which host_check reports
    // as a wrong type.
    return host >= 1 && host <= 16 ? map[host] : DT_NONE;
}

// A value starts as NULL, and the mode records where its storage came from, which operator delete
// later reads to choose how to release it. An unknown mode is traced and sets no storage flag, so
// deleting such a value runs its destructor but frees no block.
data_t::data_t(dtype_id type, int mode) : dtype_(type), flags_(DF_NULL) {
    switch (mode) {
    case 0:
    case 3: flags_ |= DF_OWNED; break;
    case 1: flags_ |= DF_NEW; break;
    case 2: flags_ |= DF_HEAP; break;
    default: err_trace(DTM, "data_t_C 1", " allocation not allowed"); break;
    }
}

// Being noexcept, it may return null when the heap is exhausted; the new expression then skips the
// constructor and yields null, which the caller has to test.
void *data_t::operator new(std::size_t bytes, on_heap_t) noexcept { return hm_alloc(bytes); }
// The counterpart of the tagged new: the language calls it only when a constructor throws after
// that allocation. Ordinary deletion goes through the destroying form below.
void data_t::operator delete(void *block, on_heap_t) noexcept { hm_free(block); }

void data_t::operator delete(data_t *value, std::destroying_delete_t) noexcept {
    // Copied before the destructor runs, because the object may not be read afterwards. A
    // destroying delete must call the destructor itself; that call is virtual, so a derived value
    // can release its own buffer first. With neither DF_HEAP nor DF_NEW set, the block stays with
    // whoever provided it.
    std::uint16_t flags = value->flags_;
    value->~data_t();
    if (flags & DF_HEAP)
        hm_free(value);
    else if (flags & DF_NEW)
        eng_delete(value);
}

// ----- base answers

#define DATA_CMP_DEFAULT(name)                                                                                         \
    int data_t::name(const data_t &) const { return 1; }
// The default answer 1 reads as "receiver is greater" and leaves no trace, so a class must
// override the comparison for each type that its matrix row admits.
DATA_CMP_DEFAULT(cmp_varchar)
DATA_CMP_DEFAULT(cmp_char)
DATA_CMP_DEFAULT(cmp_varbinary)
DATA_CMP_DEFAULT(cmp_date)
DATA_CMP_DEFAULT(cmp_time)
DATA_CMP_DEFAULT(cmp_timestamp)
DATA_CMP_DEFAULT(cmp_integer)
DATA_CMP_DEFAULT(cmp_tinyint)
DATA_CMP_DEFAULT(cmp_smallint)
DATA_CMP_DEFAULT(cmp_real)
DATA_CMP_DEFAULT(cmp_float)
DATA_CMP_DEFAULT(cmp_numeric)
DATA_CMP_DEFAULT(cmp_money)
DATA_CMP_DEFAULT(cmp_rowid)
DATA_CMP_DEFAULT(cmp_bigint)
DATA_CMP_DEFAULT(cmp_binary)
DATA_CMP_DEFAULT(cmp_bit)
#undef DATA_CMP_DEFAULT

int data_t::match(const data_t &, const data_t *) const {
    // The -1 differs from both a match and a mismatch, so a caller that tests only for nonzero
    // would take it for a match.
    err_trace(DTM, "match", "not supplied");
    return -1;
}

std::int16_t data_t::data_hostsize() const {
    err_trace(DTM, "data_hostsize", "not supplied");
    return -1;
}

std::int16_t data_t::data_max_hostsize() const {
    err_trace(DTM, "data_max_hostsize", "not supplied");
    return -1;
}

#define DATA_GET_DEFAULT(name)                                                                                         \
    status_t data_t::name(void *, int) const { return ST_INCONSISTENT; }
#define DATA_SET_DEFAULT(name)                                                                                         \
    status_t data_t::name(const void *, int) { return ST_INCONSISTENT; }
// The defaults touch neither the buffer nor the value: after ST_INCONSISTENT a host buffer keeps
// its old bytes and the value keeps its NULL state.
DATA_GET_DEFAULT(get_char)
DATA_GET_DEFAULT(get_numeric)
DATA_GET_DEFAULT(get_tinyint)
DATA_GET_DEFAULT(get_smallint)
DATA_GET_DEFAULT(get_integer)
DATA_GET_DEFAULT(get_real)
DATA_GET_DEFAULT(get_double)
DATA_GET_DEFAULT(get_date)
DATA_GET_DEFAULT(get_money)
DATA_GET_DEFAULT(get_time)
DATA_GET_DEFAULT(get_timestamp)
DATA_GET_DEFAULT(get_long)
DATA_GET_DEFAULT(get_binary)
DATA_GET_DEFAULT(get_bit)
DATA_GET_DEFAULT(get_bigint)
DATA_SET_DEFAULT(set_char)
DATA_SET_DEFAULT(set_numeric)
DATA_SET_DEFAULT(set_tinyint)
DATA_SET_DEFAULT(set_smallint)
DATA_SET_DEFAULT(set_integer)
DATA_SET_DEFAULT(set_real)
DATA_SET_DEFAULT(set_double)
DATA_SET_DEFAULT(set_date)
DATA_SET_DEFAULT(set_money)
DATA_SET_DEFAULT(set_time)
DATA_SET_DEFAULT(set_timestamp)
DATA_SET_DEFAULT(set_long)
DATA_SET_DEFAULT(set_binary)
DATA_SET_DEFAULT(set_bit)
DATA_SET_DEFAULT(set_bigint)
#undef DATA_GET_DEFAULT
#undef DATA_SET_DEFAULT

status_t data_t::get_tid(tid_hdl_t *) const { return ST_OK; }
status_t data_t::set_tid(const tid_hdl_t *) { return ST_OK; }

// The result is left as it was, so it must not be read after this status.
status_t data_t::add(const data_t &, data_t *) const { return ST_INCONSISTENT; }
status_t data_t::subtract(const data_t &, data_t *) const { return ST_INCONSISTENT; }
status_t data_t::multiply(const data_t &, data_t *) const { return ST_INCONSISTENT; }
status_t data_t::divide(const data_t &, data_t *) const { return ST_INCONSISTENT; }

bool data_t::data_attr(int) const {
    err_trace(DTM, "data_varsize", "not supplied");
    return false;
}

data_t *data_t::data_dup(bool) const {
    err_trace(DTM, "data_dup", "not supplied");
    // Null here means that the class supplies no copy, so a caller must test the pointer before
    // using it.
    return nullptr;
}

#define DATA_ASSIGN_DEFAULT(name)                                                                                      \
    status_t data_t::name(const data_t &) { return ST_INCONSISTENT; }
// A refused assignment leaves the receiver's content and NULL flag unchanged.
DATA_ASSIGN_DEFAULT(assign_varchar)
DATA_ASSIGN_DEFAULT(assign_char)
DATA_ASSIGN_DEFAULT(assign_smallint)
DATA_ASSIGN_DEFAULT(assign_integer)
DATA_ASSIGN_DEFAULT(assign_tinyint)
DATA_ASSIGN_DEFAULT(assign_real)
DATA_ASSIGN_DEFAULT(assign_float)
DATA_ASSIGN_DEFAULT(assign_numeric)
DATA_ASSIGN_DEFAULT(assign_money)
DATA_ASSIGN_DEFAULT(assign_date)
DATA_ASSIGN_DEFAULT(assign_time)
DATA_ASSIGN_DEFAULT(assign_timestamp)
DATA_ASSIGN_DEFAULT(assign_rowid)
DATA_ASSIGN_DEFAULT(assign_bigint)
DATA_ASSIGN_DEFAULT(assign_varbinary)
DATA_ASSIGN_DEFAULT(assign_lvarchar)
DATA_ASSIGN_DEFAULT(assign_lvarbinary)
DATA_ASSIGN_DEFAULT(assign_bit)
DATA_ASSIGN_DEFAULT(assign_binary)
#undef DATA_ASSIGN_DEFAULT

status_t data_t::xec_init_rsshdls() { return ST_OK; }
status_t data_t::xec_clear_rsshdls() { return ST_OK; }

// ----- dispatchers

bool data_t::data_can_convert(dtype_id other) const { return dtype_can_convert(dtype_, other); }

dtype_id data_t::data_result_type(int op, dtype_id other) const { return dtype_result_type(dtype_, op, other); }

int data_t::compare(const data_t &other) const {
    dtype_id t = other.type();
    // Two non-NULL values of one everyday type always meet: their comparison without the tests.
    if (t == dtype_ && !is_null() && !other.is_null())
        switch (t) {
        case DT_INTEGER: return cmp_integer(other);
        case DT_SMALLINT: return cmp_smallint(other);
        case DT_FLOAT: return cmp_float(other);
        case DT_VARCHAR: return cmp_varchar(other);
        case DT_CHAR: return cmp_char(other);
        default: break;
        }
    // A text against a text of the other character type: both always meet.
    if (t == DT_CHAR && dtype_ == DT_VARCHAR && !is_null() && !other.is_null())
        return cmp_char(other);
    if (!valid_type(t)) {
        err_trace(DTM, "compare", "wrong type");
        return 1;
    }
    // The type test comes before the NULL test, so a NULL of a type that cannot be converted still
    // gives ST_INCONSISTENT. That status shares the int result with the ordering, so callers must
    // check for it before reading the sign.
    if (!data_can_convert(t))
        return ST_INCONSISTENT;
    // NULL equals NULL and sorts before everything else: NULL against 5 gives -1, 5 against NULL
    // gives 1. The cmp methods called below therefore never receive a NULL operand from here.
    if (is_null() || other.is_null())
        return is_null() && other.is_null() ? 0 : is_null() ? -1 : 1;
    // Second half of a double dispatch: the switch picks the method by the other's type, and the
    // virtual call picks the implementation by the receiver's.
    switch (t) {
    case DT_VARCHAR: return cmp_varchar(other);
    case DT_CHAR: return cmp_char(other);
    case DT_VARBINARY: return cmp_varbinary(other);
    case DT_ROWID: return cmp_rowid(other);
    case DT_TINYINT: return cmp_tinyint(other);
    case DT_SMALLINT: return cmp_smallint(other);
    case DT_INTEGER: return cmp_integer(other);
    case DT_REAL: return cmp_real(other);
    case DT_FLOAT: return cmp_float(other);
    case DT_NUMERIC: return cmp_numeric(other);
    case DT_MONEY: return cmp_money(other);
    case DT_DATE: return cmp_date(other);
    case DT_TIME: return cmp_time(other);
    case DT_TIMESTAMP: return cmp_timestamp(other);
    case DT_BIGINT: return cmp_bigint(other);
    case DT_BIT: return cmp_bit(other);
    case DT_BINARY: return cmp_binary(other);
    default: // the long types have no comparison
        err_trace(DTM, "compare", "wrong type");
        return 1;
    }
}

namespace {

// The check both host dispatchers make first: 1 (traced under both names) for a host type
// that is not one, -20008 for one the value does not convert to, else 0.
status_t host_check(const data_t &v, int host, const char *routine, const char *caller) {
    dtype_id t = host_to_dtype(host);
    if (t == DT_NONE) {
        err_trace(DTM, routine, "wrong type");
        err_trace(DTM, caller, "wrong type");
        return 1;
    }
    // The value is the receiver in this lookup for both directions of transfer. Reading an INTEGER
    // into an LVARCHAR host buffer is thus refused, since the INTEGER row lacks that column,
    // although LVARCHAR would accept an INTEGER.
    return v.data_can_convert(t) ? ST_OK : ST_INCONSISTENT;
}

// Whether a host buffer of the kind is the value's own kind, as the store delivers and the
// result rows ask for most: always convertible, so not checked.
bool own_host_kind(int host, int dtype) {
    // False does not mean refusal, only that host_check has to decide. A kind may be added here
    // only if the matrix allows its pair, because the check is then skipped.
    switch (host) {
    case HOST_TEXT: return dtype == DT_VARCHAR || dtype == DT_CHAR;
    case HOST_SMALLINT: return dtype == DT_SMALLINT;
    case HOST_INTEGER: return dtype == DT_INTEGER;
    case HOST_REAL: return dtype == DT_REAL;
    case HOST_FLOAT: return dtype == DT_FLOAT;
    default: return false;
    }
}

} // namespace

status_t data_t::data_to_host(void *buf, int host, int len) const {
    // NULL is not tested on this path, so it must be handled by the caller or by the get method.
    if (!own_host_kind(host, dtype_))
        if (status_t st = host_check(*this, host, "to_host", "data_t::data_to_host"))
            return st;
    switch (host) {
    case HOST_TEXT: return get_char(buf, len);
    case HOST_NUMERIC:
    // MONEY shares the numeric transfer in both directions; neither dispatcher calls get_money or
    // set_money.
    case HOST_MONEY: return get_numeric(buf, len);
    case HOST_SMALLINT: return get_smallint(buf, len);
    case HOST_INTEGER: return get_integer(buf, len);
    case HOST_REAL: return get_real(buf, len);
    case HOST_FLOAT: return get_double(buf, len);
    case HOST_DATE: return get_date(buf, len);
    case HOST_TIME: return get_time(buf, len);
    case HOST_TIMESTAMP: return get_timestamp(buf, len);
    case HOST_TINYINT: return get_tinyint(buf, len);
    case HOST_BINARY: return get_binary(buf, len);
    case HOST_BIT: return get_bit(buf, len);
    case HOST_LVARCHAR:
    case HOST_LVARBINARY: return get_long(buf, len);
    // The default is reached only by BIGINT, since host_check has already turned away codes that
    // are not host types.
    default: return get_bigint(buf, len); // HOST_BIGINT
    }
}

status_t data_t::host_to_data(const void *buf, int host, int len) {
    if (!own_host_kind(host, dtype_))
        if (status_t st = host_check(*this, host, "data_t::host_to_data", "data_t::host_to_data"))
            return st;
    // The set operation itself clears NULL (or, for an empty row-id text, sets it).
    switch (host) {
    case HOST_TEXT: return set_char(buf, len);
    case HOST_NUMERIC:
    case HOST_MONEY: return set_numeric(buf, len);
    case HOST_SMALLINT: return set_smallint(buf, len);
    case HOST_INTEGER: return set_integer(buf, len);
    case HOST_REAL: return set_real(buf, len);
    case HOST_FLOAT: return set_double(buf, len);
    case HOST_DATE: return set_date(buf, len);
    case HOST_TIME: return set_time(buf, len);
    case HOST_TIMESTAMP: return set_timestamp(buf, len);
    case HOST_TINYINT: return set_tinyint(buf, len);
    case HOST_BINARY: return set_binary(buf, len);
    case HOST_BIT: return set_bit(buf, len);
    case HOST_LVARCHAR:
    case HOST_LVARBINARY: return set_long(buf, len);
    default: return set_bigint(buf, len);
    }
}

status_t data_t::data_arith(int op, const data_t &other, data_t *result) const {
    // The pairs of the everyday expressions go straight to their arithmetic; division and
    // every other pair take the dispatch below.
    if (status_t st = ST_OK; data_quick_arith(op, *this, other, result, st))
        return st;
    return data_arith_dispatch(op, other, result);
}

status_t data_t::data_arith_dispatch(int op, const data_t &other, data_t *result) const {
    // Types are checked before NULL, so a pair without a result type is an error even when an
    // operand is NULL. The type of the result object is not compared with the table's answer;
    // choosing a suitable one is up to the caller.
    if (op < 0 || op > 3 || data_result_type(op, other.type()) == DT_NONE)
        return ST_INCONSISTENT;
    if (is_null() || other.is_null()) {
        result->set_null();
        return ST_OK;
    }
    switch (op) {
    case AR_ADD: return add(other, result);
    case AR_SUB: return subtract(other, result);
    case AR_MUL: return multiply(other, result);
    // Division can be the default because the range test above leaves no other code.
    default: return divide(other, result);
    }
}

status_t data_t::data_assign(const data_t &src) {
    dtype_id t = src.type();
    // A non-NULL value of the receiver's own everyday type always converts: assigned without
    // the tests.
    if (t == dtype_ && !src.is_null())
        switch (t) {
        case DT_INTEGER: return assign_integer(src);
        case DT_SMALLINT: return assign_smallint(src);
        case DT_FLOAT: return assign_float(src);
        case DT_VARCHAR: return assign_varchar(src);
        default: break;
        }
    if (!valid_type(t)) {
        err_trace(DTM, "assign", "wrong type");
        return 1;
    }
    // As in compare, a type that cannot be converted is refused even when the source is NULL, and
    // the receiver then keeps its old value.
    if (!data_can_convert(t))
        return ST_INCONSISTENT;
    if (src.is_null()) {
        set_null();
        return ST_OK;
    }
    // The receiver's NULL flag is not cleared here, so each assign method must clear it when it
    // stores a value.
    switch (t) {
    case DT_VARCHAR: return assign_varchar(src);
    case DT_CHAR: return assign_char(src);
    case DT_VARBINARY: return assign_varbinary(src);
    case DT_ROWID: return assign_rowid(src);
    case DT_TINYINT: return assign_tinyint(src);
    case DT_SMALLINT: return assign_smallint(src);
    case DT_INTEGER: return assign_integer(src);
    case DT_REAL: return assign_real(src);
    case DT_FLOAT: return assign_float(src);
    case DT_NUMERIC: return assign_numeric(src);
    case DT_MONEY: return assign_money(src);
    case DT_DATE: return assign_date(src);
    case DT_TIME: return assign_time(src);
    case DT_TIMESTAMP: return assign_timestamp(src);
    case DT_LVARCHAR: return assign_lvarchar(src);
    case DT_LVARBINARY: return assign_lvarbinary(src);
    case DT_BIGINT: return assign_bigint(src);
    case DT_BIT: return assign_bit(src);
    // Only BINARY is left: the range test has excluded invalid codes, and every other type has its
    // case above.
    default: return assign_binary(src);
    }
}

void fp_check_begin() {}
std::uint8_t fp_check_status() { return 0; }
void fp_check_end() {}
