// The value factory and the type utilities.
#include "engine/runtime/values/factory.h"

#include "engine/runtime/values/bigint.h"
#include "engine/runtime/values/binary.h"
#include "engine/runtime/values/bit.h"
#include "engine/runtime/values/char.h"
#include "engine/runtime/values/dtvalue.h"
#include "engine/runtime/values/float.h"
#include "engine/runtime/values/integer.h"
#include "engine/runtime/values/long.h"
#include "engine/runtime/values/number.h"
#include "engine/runtime/values/rowid.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Answers questions about value types and turns a type number into a new value object, a name, a
// host buffer type or a text. Two tables drive the lookups: one is indexed by the type number, the
// other is searched by name. The switches in make_value, data_varsize and data_to_text cover what
// differs per class, so a new type has to be entered in the tables and in these switches alike.
// Callers check a type number before it reaches an index or make_value. Nothing here changes
// between calls except the prototypes, which are built on first use.
constexpr int DTM = MOD_DTM;

// Guards every index into type_info; DT_NONE is -1 and so fails the lower bound.
bool valid_type(dtype_id t) { return t >= 0 && t < DT_COUNT; }

// By dtype_id: the canonical name and the host type.
constexpr struct {
    // The entries must stand in dtype_id order, because the type number is the index. The array is
    // sized by DT_COUNT, so an entry left out would compile as a null name, which
    // data_get_typename would hand to strlen.
    const char *name;
    int host;
} type_info[DT_COUNT] = {
    {"varchar", HOST_TEXT},      {"character", HOST_TEXT},
    {"varbinary", HOST_BINARY},  {"rowid", HOST_TEXT},
    {"tinyint", HOST_TINYINT},   {"smallint", HOST_SMALLINT},
    {"integer", HOST_INTEGER},   {"real", HOST_REAL},
    {"float", HOST_FLOAT},       {"numeric", HOST_NUMERIC},
    {"money", HOST_MONEY},       {"date", HOST_DATE},
    {"time", HOST_TIME},         {"timestamp", HOST_TIMESTAMP},
    {"lvarchar", HOST_LVARCHAR}, {"lvarbinary", HOST_LVARBINARY},
    {"bigint", HOST_BIGINT},     {"bit", HOST_BIT},
    {"binary", HOST_BINARY},
};

// The names a statement or the catalog may give a type.
constexpr struct {
    // Several names may lead to one type, but each name appears once. Every canonical name of
    // type_info is here too, so the text from data_get_typename can be turned back into its type
    // by data_get_typeid.
    const char *name;
    dtype_id type;
} type_names[] = {
    {"char", DT_CHAR},
    {"character", DT_CHAR},
    {"varchar", DT_VARCHAR},
    {"tinyint", DT_TINYINT},
    {"smallint", DT_SMALLINT},
    {"bigint", DT_BIGINT},
    {"int", DT_INTEGER},
    {"integer", DT_INTEGER},
    {"numeric", DT_NUMERIC},
    {"decimal", DT_NUMERIC},
    {"dec", DT_NUMERIC},
    {"money", DT_MONEY},
    {"date", DT_DATE},
    {"timestamp", DT_TIMESTAMP},
    {"time", DT_TIME},
    {"smallfloat", DT_REAL},
    {"real", DT_REAL},
    {"float", DT_FLOAT},
    {"double", DT_FLOAT},
    {"varbinary", DT_VARBINARY},
    {"rowid", DT_ROWID},
    {"lvarchar", DT_LVARCHAR},
    {"lvarbinary", DT_LVARBINARY},
    {"bit", DT_BIT},
    {"binary", DT_BINARY},
};

// The value of the type in the mode's storage (1 operator new, 2 the current heap).
data_t *make_value(dtype_id type, int length, int scale, int mode) {
    // Only NUMERIC and MONEY use the capped precision: a length of 40 gives 32, a length of 10
    // stays 10. Character and binary values take the length as it is.
    std::int16_t digits = static_cast<std::int16_t>(std::min(length, 32));
    switch (type) {
    case DT_VARCHAR: return data_new<char_t>(mode, length);
    case DT_CHAR: return data_new<fchar_t>(mode, length);
    case DT_VARBINARY: return data_new<varbinary_t>(mode, length);
    case DT_ROWID: return data_new<data_tid_t>(mode, 0);
    // The zeros here and below carry an exact type so that they pick the constructor that takes a
    // value, which leaves the object not NULL. A class given only the mode, such as date_t, starts
    // out NULL.
    case DT_TINYINT: return data_new<tiny_t>(mode, std::int8_t{0});
    case DT_SMALLINT: return data_new<smallint_t>(mode, std::int16_t{0});
    case DT_INTEGER: return data_new<integer_t>(mode, std::int32_t{0});
    case DT_REAL: return data_new<real_t>(mode, 0.0f);
    case DT_FLOAT: return data_new<dbl_t>(mode, 0.0);
    case DT_NUMERIC: return data_new<number_t>(mode, digits, static_cast<std::int16_t>(scale));
    case DT_MONEY: return data_new<money_t>(mode, digits, std::int16_t{2});
    case DT_DATE: return data_new<date_t>(mode);
    case DT_TIME: return data_new<tim_t>(mode);
    case DT_TIMESTAMP: return data_new<timestamp_t>(mode);
    case DT_LVARCHAR: return data_new<lvc_t>(mode);
    case DT_LVARBINARY: return data_new<lvb_t>(mode);
    case DT_BIGINT: return data_new<bigint_t>(mode, std::int32_t{0});
    case DT_BIT: return data_new<bit_t>(mode);
    // The default stands for DT_BINARY alone only because data_get_obj has already turned away
    // types outside the range.
    default: return data_new<binary_t>(mode, length); // DT_BINARY
    }
}

// The process-wide prototype of a type, made on first use, destroyed at exit.
template <class T, class... Args>
const data_t &prototype(Args... args) {
    // Each combination of T and argument types has its own static, so the arguments count only on
    // the first call. Mode 3 marks static storage, and the object must not be deleted.
    static T value(args..., 3);
    return value;
}

} // namespace

// Unpacks the length and scale, then lets make_value choose the class. NUMERIC(10,2) arrives as 10
// * 256 + 2 = 2562, which gives length 10 and scale 2.
data_t *data_get_obj(dtype_id type, std::int32_t packed, std::uint8_t use_new) {
    // Only a report: the call goes on with the number as it is, unlike the type check below, which
    // ends it.
    if (packed < 0)
        err_trace(DTM, "data_get_obj", "1");
    if (!valid_type(type)) {
        err_trace(DTM, "data_get_obj", "illegal type");
        return nullptr;
    }
    int length = static_cast<std::int16_t>(packed >> 8);
    int scale = packed & 0xFF;
    data_t *value = make_value(type, length, scale, use_new ? 1 : 2);
    if (!value)
        err_trace(DTM, "data_get_obj", "Memory allocation failed");
    return value;
}

dtype_id data_get_typeid(const char *name) {
    if (!name)
        return DT_NONE;
    for (const auto &n : type_names)
        if (std::strcmp(name, n.name) == 0)
            return n.type;
    return DT_NONE;
}

void data_get_typename(dtype_id type, char *text, int len) {
    if (!valid_type(type) || !text || len < 1)
        return;
    const char *name = type_info[type].name;
    std::size_t n = std::strlen(name);
    // The terminator counts: "date" needs a len of 5, and with 4 the buffer gets the empty text
    // rather than a cut name.
    if (n + 1 > static_cast<std::size_t>(len))
        n = 0;
    std::memcpy(text, name, n);
    text[n] = 0;
}

int data_get_hostid(dtype_id type) {
    if (!valid_type(type)) {
        err_trace(DTM, "data_get_hostid", "wrong type");
        return -1;
    }
    return type_info[type].host;
}

// Not a full inverse of data_get_hostid. Character, rowid and binary share a host type with
// varchar or varbinary and do not occur in the map, so they never come back from here.
dtype_id data_get_dataid(int host) {
    // Indexed by the host type number itself. Slot 0 only fills the place below the first valid
    // number, and the bounds test must be kept in step with the 17 entries.
    static const dtype_id map[] = {DT_NONE,      DT_VARCHAR, DT_NUMERIC,  DT_SMALLINT,   DT_INTEGER,   DT_REAL,
                                   DT_FLOAT,     DT_DATE,    DT_MONEY,    DT_TIME,       DT_TIMESTAMP, DT_TINYINT,
                                   DT_VARBINARY, DT_BIT,     DT_LVARCHAR, DT_LVARBINARY, DT_BIGINT};
    if (host < 1 || host > 16) {
        err_trace(DTM, "data_get_dataid", "wrong type");
        return DT_NONE;
    }
    return map[host];
}

bool data_varsize(dtype_id type) {
    switch (type) {
    case DT_VARCHAR: return prototype<char_t>().data_attr(0);
    case DT_CHAR: return prototype<fchar_t>(0).data_attr(0);
    case DT_VARBINARY: return prototype<varbinary_t>(0).data_attr(0);
    case DT_TINYINT: return prototype<tiny_t>().data_attr(0);
    case DT_SMALLINT: return prototype<smallint_t>().data_attr(0);
    case DT_INTEGER: return prototype<integer_t>().data_attr(0);
    case DT_REAL: return prototype<real_t>().data_attr(0);
    case DT_FLOAT: return prototype<dbl_t>().data_attr(0);
    case DT_BIGINT: return prototype<bigint_t>().data_attr(0);
    // From here on a temporary in mode 0 answers and is destroyed at the end of the statement, so
    // no prototype remains.
    case DT_ROWID: return data_tid_t(0, 0).data_attr(0);
    case DT_NUMERIC: return number_t(0, 0, 0).data_attr(0);
    case DT_MONEY: return money_t(0, 2, 0).data_attr(0);
    case DT_DATE: return date_t(0).data_attr(0);
    case DT_TIME: return tim_t(0).data_attr(0);
    case DT_TIMESTAMP: return timestamp_t(0).data_attr(0);
    case DT_LVARCHAR:
    case DT_LVARBINARY:
    case DT_BIT: return false;
    case DT_BINARY: return true;
    default: err_trace(DTM, "data_varsize", "wrong type"); return true;
    }
}

void data_to_text(const data_t &value, char *text, int len) {
    // The conversion is offered fewer bytes than the zeroed work area has, so a text that fills
    // all 901 is still followed by a zero for strnlen to find.
    constexpr int TEXT_LEN = 901;
    char work[904] = {};
    status_t st;
    switch (value.type()) {
    case DT_VARCHAR:
    case DT_CHAR:
    case DT_VARBINARY:
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP:
    case DT_BIT:
    case DT_BINARY: st = value.data_to_host(work, HOST_TEXT, TEXT_LEN); break;
    case DT_LVARCHAR:
    case DT_LVARBINARY: st = value.data_to_host(work, data_get_hostid(value.type()), TEXT_LEN); break;
    case DT_TINYINT:
    case DT_SMALLINT: {
        std::int16_t n = 0;
        st = value.data_to_host(&n, HOST_SMALLINT, sizeof n);
        std::snprintf(work, sizeof work, "%d", n);
        break;
    }
    case DT_INTEGER: {
        std::int32_t n = 0;
        st = value.data_to_host(&n, HOST_INTEGER, sizeof n);
        std::snprintf(work, sizeof work, "%d", n);
        break;
    }
    case DT_REAL:
    case DT_FLOAT:
    case DT_NUMERIC:
    case DT_MONEY:
    case DT_BIGINT: {
        double x = 0;
        st = value.data_to_host(&x, HOST_FLOAT, sizeof x);
        std::snprintf(work, sizeof work, "%lf", x);
        break;
    }
    default: return; // a row id has no text here
    }
    if (st != ST_OK || !text || len < 1)
        return;
    // A buffer with no terminator within len yields have == len, and the size test below then
    // rejects the append.
    std::size_t have = strnlen(text, static_cast<std::size_t>(len));
    std::size_t add = strnlen(work, sizeof work - 1);
    // With len 10, "ab" in the buffer and "2.500000" to add, 2 + 8 + 1 = 11 is too long, so
    // nothing is written, not even a part.
    if (have + add + 1 > static_cast<std::size_t>(len))
        return;
    std::memcpy(text + have, work, add);
    text[have + add] = 0;
}
