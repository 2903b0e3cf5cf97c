// System and catalog information functions: the connection's database, the executing user
// and user ids, a table's identifier, and odbcinfo, the ODBC description of an engine type
// name that the catalog query of SQLColumns asks per column.
//
//   database, db_name   the connect target (xec_conn.h); db_name at most 30 characters
//   user, uid, user_id  the current executor level's user; every user's id is 0
//   user_name, suser_name   the name of the user with an id
//   object_id           a table's identifier plus one, NULL for a table that is not there
//   odbcinfo            data type, length, precision, radix or scale of a type name
#include "engine/dict/ddm.h"
#include "engine/exec/expr.h"
#include "engine/exec/sfn/routines.h"
#include "engine/exec/xec_conn.h"
#include "engine/exec/xec_env.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

const char *database_name() { return xec_conn_target(); }

// The user on whose behalf the running statement executes; "" between requests.
const char *current_user() {
    const xec_env_t *env = xec_curr_env();
    return env ? env->user : "";
}

// get_user_id's answer for a name: the id, -20004 when it answers -1.
status_t user_id_of(const char *name, std::int32_t &id) {
    int answer = -1;
    get_user_id(const_cast<char *>(name), &answer);
    if (answer == -1)
        return ST_USER_NOTFOUND;
    id = answer;
    return ST_OK;
}

constexpr int OBJECT_TEXT = 64; // object_id reads at most 64 characters
constexpr int PART_MAX = DDM_NAME - 1;

constexpr int NAME_TEXT = 32; // type names are read up to 32 characters
constexpr int ITEM_TEXT = 31; // items up to 31

// The item an odbcinfo call selects by its first letter; 0 for none.
char item_letter(const char *item) {
    char c = item[0];
    return c == 'd' || c == 'l' || c == 'p' || c == 'r' || c == 's' ? c : 0;
}

constexpr int NUM = INT_MIN;      // the number argument
constexpr int NUM2 = INT_MIN + 1; // the number argument plus 2
constexpr int NONE = INT_MIN + 2; // no value: NULL

struct odbc_row_t {
    int d, l, p, r, s;
};

enum odbc_type_t {
    O_BIGINT,
    O_BINARY,
    O_BIT,
    O_CHAR,
    O_DATE,
    O_DECIMAL,
    O_DOUBLE,
    O_FLOAT,
    O_INTEGER,
    O_LVARBINARY,
    O_LVARCHAR,
    O_MONEY,
    O_NUMERIC,
    O_REAL,
    O_SMALLINT,
    O_TIME,
    O_TIMESTAMP,
    O_TINYINT,
    O_VARBINARY,
    O_VARCHAR,
    O_UNKNOWN
};

constexpr odbc_row_t odbc_rows[] = {
    {-5, 20, 20, 10, 0},        // bigint
    {-2, NUM, NUM, NONE, NONE}, // binary
    {-7, 1, 1, 10, 0},          // bit
    {1, NUM, NUM, NONE, NONE},  // char
    {9, 6, 10, NONE, NONE},     // date
    {3, NUM2, NUM, 10, NUM},    // decimal
    {8, 8, 15, NONE, NONE},     // double
    {6, 8, 15, 10, NONE},       // float
    {4, 4, 10, 10, 0},          // integer
    {-4, 900, 900, NONE, NONE}, // lvarbinary
    {-1, 900, 900, NONE, NONE}, // lvarchar
    {2, NUM2, NUM, 10, 2},      // money
    {2, NUM2, NUM, 10, NUM},    // numeric
    {7, 4, 7, 10, NONE},        // real
    {5, 2, 5, 10, 0},           // smallint
    {10, 6, 8, NONE, NONE},     // time
    {11, 16, 23, NONE, 3},      // timestamp
    {-6, 1, 3, 10, 0},          // tinyint
    {-3, NUM, NUM, NONE, NONE}, // varbinary
    {12, NUM, NUM, NONE, NONE}, // varchar
};

// By the first letter, and where names share one by one further letter; the name buffer is
// zero-filled past its text, so looking beyond a short name reads terminators.
odbc_type_t odbc_type(const char *name) {
    switch (name[0]) {
    case 'b': return name[2] == 'g' ? O_BIGINT : name[2] == 'n' ? O_BINARY : O_BIT;
    case 'c': return O_CHAR;
    case 'd': return name[1] == 'a' ? O_DATE : name[1] == 'e' ? O_DECIMAL : O_DOUBLE;
    case 'f': return O_FLOAT;
    case 'i': return O_INTEGER;
    case 'l': return name[4] == 'b' ? O_LVARBINARY : O_LVARCHAR;
    case 'm': return O_MONEY;
    case 'n': return O_NUMERIC;
    case 'r': return O_REAL;
    case 's': return O_SMALLINT;
    case 't': return name[4] == 's' ? O_TIMESTAMP : name[4] == 'i' ? O_TINYINT : O_TIME;
    case 'v': return name[3] == 'b' ? O_VARBINARY : O_VARCHAR;
    default: return O_UNKNOWN;
    }
}

int odbc_cell(const odbc_row_t &row, char item) {
    switch (item) {
    case 'd': return row.d;
    case 'l': return row.l;
    case 'p': return row.p;
    case 'r': return row.r;
    default: return row.s;
    }
}

// An argument's text cut to at most limit characters, zero-filled past its end.
status_t read_cut(const data_t *value, char (&buf)[SFN_BUF], int limit) {
    status_t st = sfn_text(value, buf, sizeof buf);
    buf[limit] = '\0';
    const std::size_t n = std::strlen(buf);
    std::memset(buf + n, 0, sizeof buf - n);
    return st;
}

SFN_CHECK(no_argument) {
    (void)argv, (void)type, (void)len;
    return st = sfn_count(argc, 0, 0);
}

SFN_CHECK(optional_id) {
    (void)type, (void)len;
    if ((st = sfn_count(argc, 0, 1)) != ST_OK)
        return st;
    return st = argc == 1 && !argv[0]->data_can_convert(DT_INTEGER) ? ST_INCONSISTENT : ST_OK;
}

} // namespace

SFN_CHECK(sfn_chk_database) {
    if (no_argument(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_CHAR, 33);
}

SFN_CHECK(sfn_chk_db_name) {
    if (no_argument(st, type, len, argc, argv) != ST_OK)
        return st;
    int n = static_cast<int>(std::strlen(database_name()));
    return sfn_set(st, type, len, DT_CHAR, std::min(n, 30));
}

SFN_CHECK(sfn_chk_user) {
    if (no_argument(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_VARCHAR, 33);
}

SFN_CHECK(sfn_chk_uid) {
    if (no_argument(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_INTEGER, 900);
}

SFN_CHECK(sfn_chk_user_id) {
    if ((st = sfn_count(argc, 0, 1)) != ST_OK)
        return st;
    if (argc == 1 && !sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_INTEGER, 900);
}

SFN_CHECK(sfn_chk_user_name) {
    if (optional_id(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_VARCHAR, 33);
}

SFN_CHECK(sfn_chk_suser_name) {
    if (optional_id(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_CHAR, 33);
}

SFN_CHECK(sfn_chk_object_id) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_INTEGER, 901);
}

// odbcinfo (type name, number, item): the item must be a constant whose first letter chooses a
// smallint (d, r, s) or an integer (l, p) result.
SFN_CHECK(sfn_chk_odbcinfo) {
    if ((st = sfn_count(argc, 3, 3)) != ST_OK)
        return st;
    if (argv[0]->type() != DT_VARCHAR || argv[1]->type() != DT_INTEGER || !sfn_is_char(argv[2]))
        return st = ST_INCONSISTENT;
    char item[SFN_BUF];
    if (argv[2]->is_null() || read_cut(argv[2], item, ITEM_TEXT) != ST_OK)
        return st = ST_BAD_ARGS;
    switch (item_letter(item)) {
    case 'd':
    case 'r':
    case 's': return sfn_set(st, type, len, DT_SMALLINT, 2);
    case 'l':
    case 'p': return sfn_set(st, type, len, DT_INTEGER, 10);
    default: return st = ST_BAD_ARGS;
    }
}

SFN_EVAL(sfn_odbcinfo) {
    (void)argc;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st = ST_BAD_ARGS;
    char name[SFN_BUF], item[SFN_BUF];
    if ((st = read_cut(argv[0], name, NAME_TEXT)) != ST_OK || (st = read_cut(argv[2], item, ITEM_TEXT)) != ST_OK)
        return st;
    char which = item_letter(item);
    odbc_type_t t = odbc_type(name);
    if (!which || t == O_UNKNOWN)
        return st = ST_BAD_ARGS;
    int cell = odbc_cell(odbc_rows[t], which);
    if (cell == NONE)
        return st = ST_OK;
    std::int64_t value = cell;
    if (cell == NUM || cell == NUM2) {
        std::int32_t number = 0;
        if ((st = sfn_int(argv[1], number)) != ST_OK)
            return st;
        value = cell == NUM ? number : std::int64_t{number} + 2;
        if (value > INT_MAX)
            return st = ST_OVERFLOW;
    }
    return st = sfn_put_int(result, static_cast<std::int32_t>(value));
}

// database and db_name: the connect target as text; db_name's shorter result cuts it.
SFN_EVAL(sfn_database) {
    (void)argv;
    if ((st = sfn_count(argc, 0, 0)) != ST_OK)
        return st;
    const char *name = database_name();
    return st = sfn_put_text(result, name, static_cast<int>(std::strlen(name)) + 1);
}

SFN_EVAL(sfn_user) {
    (void)argc, (void)argv;
    const char *name = current_user();
    return st = sfn_put_text(result, name, static_cast<int>(std::strlen(name)) + 1);
}

SFN_EVAL(sfn_uid) {
    (void)argc, (void)argv;
    std::int32_t id = 0;
    if ((st = user_id_of(current_user(), id)) != ST_OK)
        return st;
    return st = sfn_put_int(result, id);
}

// The id of a named user, or of the current one; a NULL name gives NULL.
SFN_EVAL(sfn_user_id) {
    char name[SFN_BUF];
    std::strcpy(name, current_user());
    if (argc == 1) {
        if (argv[0]->is_null())
            return st = ST_OK;
        if (sfn_text(argv[0], name, sizeof name) != ST_OK)
            return st = ST_BAD_ARGS;
    }
    std::int32_t id = 0;
    if ((st = user_id_of(name, id)) != ST_OK)
        return st;
    return st = sfn_put_int(result, id);
}

// user_name and suser_name: every user has the id 0, so 0 (and no argument) names the current
// user and any other id no user: NULL. A NULL id gives NULL.
SFN_EVAL(sfn_user_name) {
    std::int32_t id = 0;
    st = ST_OK;
    if (argc == 1 && (argv[0]->is_null() || (st = sfn_int(argv[0], id)) != ST_OK))
        return st;
    if (id != 0)
        return st;
    const char *name = current_user();
    return st = sfn_put_text(result, name, static_cast<int>(std::strlen(name)) + 1);
}

// "owner.table", or a table of the current user; a name that names no table, a part longer
// than 32 characters or a NULL argument gives NULL.
SFN_EVAL(sfn_object_id) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null())
        return st;
    char text[SFN_BUF];
    if ((st = read_cut(argv[0], text, OBJECT_TEXT)) != ST_OK)
        return st;
    const char *dot = std::strchr(text, '.');
    const char *owner = dot ? text : current_user();
    const char *table = dot ? dot + 1 : text;
    const std::size_t owner_len = dot ? static_cast<std::size_t>(dot - text) : std::strlen(owner);
    if (owner_len > PART_MAX || std::strlen(table) > PART_MAX)
        return st;
    tblinfo_t t;
    tblinfo_init(&t);
    std::memcpy(t.owner, owner, owner_len);
    t.owner[owner_len] = '\0';
    ddm_name_copy(t.tblname, table, sizeof t.tblname);
    status_t found = ST_OK;
    ddm_get_tblid(found, t.owner, &t, 0);
    const int id = t.tblid.value();
    tblinfo_free(&t);
    if (found != ST_OK)
        return st;
    return st = sfn_put_int(result, id + 1);
}
