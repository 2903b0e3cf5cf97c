// Stand-in for the executor's scalar-function table until the executor provides it: the 58
// names with the typing half of their routines (their evaluation answers "not yet
// implemented"). The lookup is weak, so the executor's replaces it as soon as it is linked.
#include "engine/front/psr_types.h"

#include "engine/runtime/numtext.h"

#include <array>
#include <cstring>
#include <utility>

#define WEAK __attribute__((weak))

// ---------------------------------------------------------------------------------------------
// Scalar functions: names and typing

namespace {

// Result rules of the typing stand-in.
enum : int { R_FIXED, R_FIRST, R_CONVERT };

struct sfn_rule_t {
    int minargs, maxargs, rule;
    dtype_id type;
    int len;
};

const sfn_rule_t rules[] = {
    {1, 1, R_FIRST, DT_NONE, 900},        // abs
    {2, 2, R_FIXED, DT_DATE, 10},         // add_months
    {1, 1, R_FIXED, DT_SMALLINT, 6},      // ascii
    {1, 1, R_FIXED, DT_ROWID, 900},       // chartorowid
    {1, 1, R_FIXED, DT_CHAR, 1},          // chr
    {2, 2, R_FIXED, DT_VARCHAR, -1},      // concat
    {2, 3, R_CONVERT, DT_NONE, 0},        // convert
    {0, 0, R_FIXED, DT_CHAR, 33},         // database
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // dayofmonth
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // dayofweek
    {1, 2, R_FIXED, DT_INTEGER, 2},       // dayofyear
    {0, 0, R_FIXED, DT_CHAR, 30},         // db_name
    {3, 100, R_FIRST, DT_NONE, -1},       // decode (type of the first result)
    {2, 100, R_FIRST, DT_NONE, -1},       // greatest
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // hour
    {2, 2, R_FIRST, DT_NONE, -1},         // ifnull
    {1, 1, R_FIRST, DT_NONE, -1},         // initcap
    {2, 4, R_FIXED, DT_INTEGER, 10},      // instr
    {1, 1, R_FIXED, DT_DATE, 10},         // last_day
    {2, 100, R_FIRST, DT_NONE, -1},       // least
    {1, 1, R_FIXED, DT_SMALLINT, 2},      // length
    {2, 3, R_FIXED, DT_INTEGER, 10},      // locate
    {1, 1, R_FIRST, DT_NONE, -1},         // lower
    {2, 3, R_FIRST, DT_NONE, 900},        // lpad
    {2, 2, R_FIXED, DT_VARCHAR, -1},      // ltrim
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // minute
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // month
    {2, 2, R_FIXED, DT_SMALLINT, 6},      // months_between
    {2, 2, R_FIXED, DT_DATE, 10},         // next_day
    {1, 1, R_FIRST, DT_NONE, -1},         // nullvalue
    {2, 2, R_FIRST, DT_NONE, -1},         // nvl
    {1, 1, R_FIXED, DT_INTEGER, 901},     // object_id
    {3, 3, R_FIXED, DT_INTEGER, 10},      // odbcinfo
    {3, 3, R_FIXED, DT_VARCHAR, -1},      // prefix
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // quarter
    {1, 1, R_FIXED, DT_CHAR, 18},         // rowidtochar
    {2, 3, R_FIRST, DT_NONE, 900},        // rpad
    {2, 2, R_FIXED, DT_VARCHAR, -1},      // rtrim
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // second
    {2, 3, R_FIRST, DT_NONE, -1},         // substr
    {3, 3, R_FIXED, DT_VARCHAR, -1},      // suffix
    {0, 1, R_FIXED, DT_CHAR, 33},         // suser_name
    {0, 0, R_FIXED, DT_DATE, 900},        // sysdate
    {0, 0, R_FIXED, DT_TIME, 900},        // systime
    {0, 0, R_FIXED, DT_TIMESTAMP, 900},   // systimestamp
    {1, 2, R_FIRST, DT_NONE, -1},         // to_char
    {1, 2, R_FIXED, DT_DATE, 900},        // to_date
    {1, 1, R_FIXED, DT_NUMERIC, 38},      // to_number
    {1, 2, R_FIXED, DT_TIME, 8},          // to_time
    {1, 2, R_FIXED, DT_TIMESTAMP, 900},   // to_timestamp
    {3, 3, R_FIRST, DT_NONE, -1},         // translate
    {0, 0, R_FIXED, DT_INTEGER, 900},     // uid
    {1, 1, R_FIRST, DT_NONE, -1},         // upper
    {0, 0, R_FIXED, DT_VARCHAR, 33},      // user
    {0, 1, R_FIXED, DT_INTEGER, 900},     // user_id
    {0, 1, R_FIXED, DT_VARCHAR, 33},      // user_name
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // week
    {1, 2, R_FIXED, DT_SMALLINT, 2},      // year
};

const char *const sfn_names[] = {
    "abs", "add_months", "ascii", "chartorowid", "chr", "concat", "convert", "database",
    "dayofmonth", "dayofweek", "dayofyear", "db_name", "decode", "greatest", "hour", "ifnull",
    "initcap", "instr", "last_day", "least", "length", "locate", "lower", "lpad", "ltrim",
    "minute", "month", "months_between", "next_day", "nullvalue", "nvl", "object_id",
    "odbcinfo", "prefix", "quarter", "rowidtochar", "rpad", "rtrim", "second", "substr",
    "suffix", "suser_name", "sysdate", "systime", "systimestamp", "to_char", "to_date",
    "to_number", "to_time", "to_timestamp", "translate", "uid", "upper", "user", "user_id",
    "user_name", "week", "year",
};
constexpr int SFN_COUNT = sizeof sfn_names / sizeof sfn_names[0];
static_assert(SFN_COUNT == 58 && sizeof rules / sizeof rules[0] == 58);

// convert: the type named by the first argument's text, "name" or "name(length[,scale])".
status_t convert_type(const data_t *name, std::int32_t &type, std::int16_t &len) {
    char text[902] = {0};
    if (!name || (name->type() != DT_VARCHAR && name->type() != DT_CHAR))
        return ST_INCONSISTENT;
    if (name->data_to_host(text, 1, sizeof text) != ST_OK)
        return ST_INCONSISTENT;
    rtrim(text);
    int given = 0;
    if (char *paren = std::strchr(text, '(')) {
        if (!std::strchr(paren, ')'))
            return ST_INCONSISTENT;
        given = str_to_int(paren + 1);
        *paren = '\0';
    }
    for (char *p = text; *p; ++p)
        *p = static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    type = data_get_typeid(text);
    switch (type) {
    case DT_CHAR: case DT_VARCHAR: len = static_cast<std::int16_t>(given > 0 ? given : 30); break;
    case DT_NUMERIC: case DT_MONEY: len = static_cast<std::int16_t>(given > 0 ? given : 38); break;
    case DT_REAL: case DT_FLOAT: len = 38; break;
    case DT_ROWID: len = 18; break;
    case DT_TINYINT: len = 4; break;
    case DT_SMALLINT: len = 6; break;
    case DT_INTEGER: len = 11; break;
    case DT_BIGINT: len = 20; break;
    case DT_DATE: len = 10; break;
    case DT_TIME: len = 8; break;
    case DT_TIMESTAMP: len = 23; break;
    default: return ST_INCONSISTENT;
    }
    return ST_OK;
}

status_t check_by_rule(const sfn_rule_t &r, status_t &st, std::int32_t &type, std::int16_t &len,
                       int argc, data_t **argv) {
    st = ST_OK;
    if (argc < r.minargs)
        return st = -20018;
    if (argc > r.maxargs)
        return st = -20017;
    if (r.rule == R_CONVERT)
        return st = convert_type(argv[0], type, len);
    int first = argc > 0 ? argv[0]->data_max_hostsize() : 0;
    type = r.rule == R_FIRST ? (argc > 0 ? argv[0]->type() : DT_VARCHAR) : r.type;
    int l = r.len >= 0 ? r.len : first;
    if (r.rule == R_FIXED && r.len < 0 && argc > 1)
        l = first + argv[1]->data_max_hostsize(); // concat: both sizes
    len = static_cast<std::int16_t>(l > 900 ? 900 : l);
    return st;
}

template <int I> status_t check_fn(status_t &st, std::int32_t &type, std::int16_t &len, int argc,
                                   data_t **argv) {
    return check_by_rule(rules[I], st, type, len, argc, argv);
}

status_t eval_fn(status_t &st, data_t *, int, data_t **) {
    err_trace(MOD_XEC, "sfn", "not yet implemented");
    return st = ST_NOTIMPL;
}

template <std::size_t... I> constexpr auto make_table(std::index_sequence<I...>) {
    constexpr sfn_check_fn checks[] = {check_fn<static_cast<int>(I)>...};
    return std::array<sfn_entry_t, sizeof...(I)>{
        sfn_entry_t{sfn_names[I], checks[I], eval_fn}...};
}

const auto sfn_table = make_table(std::make_index_sequence<SFN_COUNT>{});

} // namespace

WEAK const sfn_entry_t *sfn_lookup(const char *name) {
    int low = 0, high = SFN_COUNT - 1;
    while (high >= low) {
        int mid = low + (high - low) / 2;
        int cmp = std::strcmp(name, sfn_table[mid].name);
        if (cmp == 0)
            return &sfn_table[mid];
        if (cmp < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}
