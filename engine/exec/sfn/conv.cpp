// Conversion functions: text read as a date, time, timestamp, number or row id, any value
// written as text (to_char), and convert, which converts a value to a type named by a text
// such as 'char(10)' or 'smallint'.
//
//   to_date, to_time, to_timestamp   text through host_convert; the picture is not read
//   to_char         by the value's type; dates and times under a picture
//   to_number, chartorowid, rowidtochar   text into and out of the value classes
//   convert         the value through host_convert into the result's host form
#include "engine/exec/sfn/routines.h"

#include "engine/runtime/datepic.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/values/factory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int CONVERT_BUF = 902;

SFN_CHECK(text_picture) {
    (void)type, (void)len;
    if ((st = sfn_count(argc, 1, 2)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || (argc == 2 && !sfn_is_char(argv[1])))
        return st = ST_INCONSISTENT;
    return st = ST_OK;
}

// The widest date and time, whose text under any picture is the longest that picture writes:
// every element has a fixed width but the century, which reaches three digits in 9999.
constexpr tstamp_rec_t WIDEST{{9999, 12, 31}, {23, 59, 59, 0, 999}};

// The pictures to_char uses when none is given; a timestamp's writes its minutes at MI.
constexpr const char *TIME_PICTURE = "HH:MI:SS";
constexpr const char *STAMP_PICTURE = "mm/dd/yy HH:MI:SS";

// The text of a date, time or timestamp under a picture (empty: the default of its type), at
// most size - 1 characters.
status_t date_text(dtype_id type, const tstamp_rec_t &v, const char *picture, char *text, int size) {
    switch (type) {
    case DT_DATE: return host_convert(HOST_DATE, sizeof v.date, &v.date, picture, HOST_TEXT, size, text);
    case DT_TIME:
        return host_convert(HOST_TIME, sizeof v.time, &v.time, *picture ? picture : TIME_PICTURE, HOST_TEXT, size,
                            text);
    default: return stamp_to_text(&v, *picture ? picture : STAMP_PICTURE, size, text);
    }
}

// How long the text of a date, time or timestamp under the picture can be (at most 900).
int picture_length(dtype_id type, const char *picture) {
    char text[SFN_BUF];
    if (date_text(type, WIDEST, picture, text, sizeof text) != ST_OK)
        return SFN_TEXT_MAX;
    return static_cast<int>(std::strlen(text));
}

// to_char's result length by the type of its value. A date or time is as long as its picture
// writes it; a picture not known at preparation may write 75 characters.
status_t to_char_length(int argc, data_t **argv, int &length) {
    const dtype_id type = argv[0]->type();
    switch (type) {
    case DT_VARCHAR:
    case DT_CHAR: length = argv[0]->data_max_hostsize(); break;
    case DT_ROWID: length = 18; break;
    case DT_SMALLINT: length = 6; break;
    case DT_INTEGER: length = 10; break;
    case DT_REAL:
    case DT_FLOAT:
    case DT_NUMERIC:
    case DT_MONEY: length = 38; break;
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP: {
        char picture[SFN_BUF] = "";
        if (argc == 2 && argv[1]->is_null()) {
            length = 75;
            break;
        }
        if (argc == 2)
            if (status_t st = sfn_text(argv[1], picture, sizeof picture); st != ST_OK)
                return st;
        length = picture_length(type, picture);
        break;
    }
    default: length = 900; break; // varbinary, tinyint and the types after timestamp
    }
    return ST_OK;
}

// A number written right-aligned in a field of width characters (written: what snprintf
// answered) becomes stars when it did not fit.
void fit_field(char *text, int written, int width) {
    if (written > width) {
        std::memset(text, '*', static_cast<std::size_t>(width));
        text[width] = '\0';
    }
}

// The text of a value under to_char's rules; empty and NULL for the types it passes over.
status_t to_char_text(const data_t *value, const char *picture, int width, char *text, bool &null) {
    const dtype_id type = value->type();
    null = false;
    switch (type) {
    case DT_VARCHAR:
    case DT_CHAR: return sfn_text(value, text, SFN_BUF);
    case DT_SMALLINT:
    case DT_INTEGER: {
        std::int32_t n = 0;
        if (status_t st = sfn_int(value, n); st != ST_OK)
            return st;
        fit_field(text, std::snprintf(text, SFN_BUF, "%*ld", width, static_cast<long>(n)), width);
        return ST_OK;
    }
    case DT_REAL:
    case DT_FLOAT: {
        double d = 0;
        if (status_t st = value->data_to_host(&d, HOST_FLOAT, sizeof d); st != ST_OK)
            return st;
        fit_field(text, std::snprintf(text, SFN_BUF, "%*lf", width, d), width);
        return ST_OK;
    }
    case DT_NUMERIC:
    case DT_MONEY: {
        constexpr int PACKED = 20; // a packed decimal
        alignas(8) char host[PACKED] = {};
        if (status_t st = value->data_to_host(host, HOST_NUMERIC, PACKED); st != ST_OK)
            return st;
        return host_convert(type == DT_MONEY ? HOST_MONEY : HOST_NUMERIC, PACKED, host, " ", HOST_TEXT, SFN_BUF, text);
    }
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP: {
        tstamp_rec_t v{};
        status_t st = type == DT_DATE   ? value->data_to_host(&v.date, HOST_DATE, sizeof v.date)
                      : type == DT_TIME ? value->data_to_host(&v.time, HOST_TIME, sizeof v.time)
                                        : value->data_to_host(&v, HOST_TIMESTAMP, sizeof v);
        return st != ST_OK ? st : date_text(type, v, picture, text, SFN_BUF);
    }
    default: // rowid, varbinary, tinyint and the types after timestamp
        null = true;
        return ST_OK;
    }
}

// to_date, to_time and to_timestamp: the text through host_convert into the host form; a NULL
// picture gives NULL, any other picture is not read.
status_t from_text(status_t &st, data_t *result, int argc, data_t **argv, int host, int size) {
    st = ST_OK;
    if (argv[0]->is_null() || (argc == 2 && argv[1]->is_null()))
        return st;
    char text[SFN_BUF];
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK)
        return st;
    alignas(8) char record[sizeof(tstamp_rec_t)] = {};
    const int length = static_cast<int>(std::strlen(text)) + 1;
    if ((st = host_convert(HOST_TEXT, length, text, "", host, size, record)) != ST_OK)
        return st;
    return st = result->host_to_data(record, host, size);
}

// The argument's text stored into the result, where its value class reads it.
status_t text_into(status_t &st, data_t *result, const data_t *value) {
    char text[SFN_BUF];
    if (!sfn_arg_text(st, value, text, sizeof text))
        return st;
    return st = sfn_put_text(result, text, static_cast<int>(std::strlen(text)) + 1);
}

// The type a convert type name names, and the length it gives; -20008 for a name it refuses.
status_t convert_target(const char *name, int argc, dtype_id &type, int &length) {
    std::string_view text(name);
    std::size_t open = text.find('(');
    int given = 0;
    if (open != std::string_view::npos) {
        std::string_view base = text.substr(0, open);
        if (base == "char" || base == "character" || base == "CHAR" || base == "CHARACTER")
            type = DT_CHAR;
        else if (base == "varchar" || base == "VARCHAR")
            type = DT_VARCHAR;
        else if (base == "numeric" || base == "NUMERIC")
            type = DT_NUMERIC;
        else if (base == "money" || base == "MONEY")
            type = DT_MONEY;
        else
            return ST_INCONSISTENT;
        if (text.find(')', open) == std::string_view::npos)
            return ST_INCONSISTENT;
        given = str_to_int(name + open + 1);
    } else if ((type = data_get_typeid(name)) < 0) {
        return ST_INCONSISTENT;
    }
    switch (type) {
    case DT_CHAR:
    case DT_VARCHAR: length = given ? std::min(given, SFN_TEXT_MAX) : 30; break;
    case DT_NUMERIC:
    case DT_MONEY: length = given ? given : 38; break;
    case DT_REAL:
    case DT_FLOAT: length = 38; break;
    case DT_ROWID: length = 18; break;
    case DT_TINYINT: length = 4; break;
    case DT_SMALLINT: length = 6; break;
    case DT_INTEGER: length = 10; break;
    case DT_DATE: length = argc == 2 ? 75 : 10; break;
    case DT_TIME: length = argc == 2 ? 75 : 8; break;
    case DT_TIMESTAMP: length = 23; break;
    case DT_BIGINT: length = 20; break;
    default: return ST_INCONSISTENT; // varbinary, the long types, bit, binary
    }
    return ST_OK;
}

bool convertible_source(dtype_id t) {
    return t == DT_VARCHAR || t == DT_CHAR || (t >= DT_ROWID && t <= DT_TIMESTAMP) || t == DT_BIGINT;
}

// The host form a type travels in through convert; 0 for the types it passes over.
int convert_host(dtype_id t) {
    switch (t) {
    case DT_VARCHAR:
    case DT_CHAR: return HOST_TEXT;
    case DT_TINYINT: return HOST_TINYINT;
    case DT_SMALLINT: return HOST_SMALLINT;
    case DT_INTEGER: return HOST_INTEGER;
    case DT_REAL: return HOST_REAL;
    case DT_FLOAT: return HOST_FLOAT;
    case DT_NUMERIC: return HOST_NUMERIC;
    case DT_MONEY: return HOST_MONEY;
    case DT_DATE: return HOST_DATE;
    case DT_TIME: return HOST_TIME;
    case DT_TIMESTAMP: return HOST_TIMESTAMP;
    default: return 0;
    }
}

int buffer_length(const data_t *v) { return std::clamp<int>(v->data_max_hostsize(), 0, CONVERT_BUF); }

} // namespace

SFN_CHECK(sfn_chk_to_date) {
    if (text_picture(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_DATE, 900);
}

SFN_CHECK(sfn_chk_to_time) {
    if (text_picture(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_TIME, 8);
}

SFN_CHECK(sfn_chk_to_timestamp) {
    if (text_picture(st, type, len, argc, argv) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_TIMESTAMP, 900);
}

SFN_CHECK(sfn_chk_to_char) {
    if ((st = sfn_count(argc, 1, 2)) != ST_OK)
        return st;
    if (argc == 2 && !sfn_is_char(argv[1]))
        return st = ST_INCONSISTENT;
    int length = 0;
    if ((st = to_char_length(argc, argv, length)) != ST_OK)
        return st;
    return sfn_set(st, type, len, argv[0]->type() == DT_VARCHAR ? DT_VARCHAR : DT_CHAR, length);
}

SFN_CHECK(sfn_chk_to_number) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_NUMERIC, 38);
}

SFN_CHECK(sfn_chk_chartorowid) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_ROWID, 900);
}

SFN_CHECK(sfn_chk_rowidtochar) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (argv[0]->type() != DT_ROWID)
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_CHAR, 18);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

SFN_EVAL(sfn_to_date) { return from_text(st, result, argc, argv, HOST_DATE, sizeof(date_rec_t)); }
SFN_EVAL(sfn_to_time) { return from_text(st, result, argc, argv, HOST_TIME, sizeof(time_rec_t)); }
SFN_EVAL(sfn_to_timestamp) { return from_text(st, result, argc, argv, HOST_TIMESTAMP, sizeof(tstamp_rec_t)); }

// The text is cut to the result's length when it is stored; numbers are right-aligned in it.
SFN_EVAL(sfn_to_char) {
    st = ST_OK;
    if (argv[0]->is_null() || (argc == 2 && argv[1]->is_null()))
        return st;
    char picture[SFN_BUF] = "";
    if (argc == 2 && (st = sfn_text(argv[1], picture, sizeof picture)) != ST_OK)
        return st;
    char text[SFN_BUF];
    bool null = false;
    const int width = result->data_max_hostsize() - 1;
    if ((st = to_char_text(argv[0], picture, width, text, null)) != ST_OK || null)
        return st;
    return st = sfn_put_text(result, text, SFN_BUF);
}

SFN_EVAL(sfn_to_number) {
    (void)argc;
    return text_into(st, result, argv[0]);
}

SFN_EVAL(sfn_chartorowid) {
    (void)argc;
    return text_into(st, result, argv[0]);
}

SFN_EVAL(sfn_rowidtochar) {
    (void)argc;
    return text_into(st, result, argv[0]);
}

// ---------------------------------------------------------------------------------------------
// convert

// The type name must be known at preparation (a constant); a character length is capped at
// the longest character value so that the evaluation's work buffers hold every result.
SFN_CHECK(sfn_chk_convert) {
    if ((st = sfn_count(argc, 2, 3)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !convertible_source(argv[1]->type()) || argv[0]->is_null())
        return st = ST_INCONSISTENT;
    char name[CONVERT_BUF];
    if ((st = sfn_text(argv[0], name, sizeof name)) != ST_OK)
        return st;
    dtype_id target = DT_NONE;
    int length = 0;
    if ((st = convert_target(name, argc, target, length)) != ST_OK)
        return st;
    return sfn_set(st, type, len, target, length);
}

// The value through host_convert into the result's host form; rowid and bigint on either side
// give NULL. The type name and the picture are not read here.
SFN_EVAL(sfn_convert) {
    (void)argc;
    const data_t *value = argv[1];
    st = ST_OK;
    if (value->is_null())
        return st;
    int dst_host = convert_host(result->type());
    int src_host = convert_host(value->type());
    if (!dst_host || !src_host)
        return st;
    alignas(8) char src[CONVERT_BUF] = {};
    alignas(8) char dst[CONVERT_BUF] = {};
    int read_host = src_host == HOST_MONEY ? HOST_NUMERIC : src_host;
    if ((st = value->data_to_host(src, read_host, sizeof src)) != ST_OK)
        return st;
    int dst_len = buffer_length(result);
    if ((st = host_convert(src_host, buffer_length(value), src, "", dst_host, dst_len, dst)) != ST_OK)
        return st;
    return st = result->host_to_data(dst, dst_host, dst_len);
}
