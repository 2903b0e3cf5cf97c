// The scalar function table, its lookup and the helpers every function routine uses.
#include "engine/exec/expr.h"
#include "engine/exec/sfn/routines.h"

#include "platform/win32/win32.h"

#include <cstring>

// Sorted in strictly ascending byte order ("_" sorts before the letters). ifnull and nvl share
// their routines.
const sfn_entry_t sfn_table[SFN_COUNT] = {
    {"abs", sfn_chk_abs, sfn_abs},
    {"add_months", sfn_chk_add_months, sfn_add_months},
    {"ascii", sfn_chk_ascii, sfn_ascii},
    {"chartorowid", sfn_chk_chartorowid, sfn_chartorowid},
    {"chr", sfn_chk_chr, sfn_chr},
    {"concat", sfn_chk_concat, sfn_concat},
    {"convert", sfn_chk_convert, sfn_convert},
    {"database", sfn_chk_database, sfn_database},
    {"dayofmonth", sfn_chk_datepart, sfn_dayofmonth},
    {"dayofweek", sfn_chk_datepart, sfn_dayofweek},
    {"dayofyear", sfn_chk_dayofyear, sfn_dayofyear},
    {"db_name", sfn_chk_db_name, sfn_database},
    {"decode", sfn_chk_decode, sfn_decode},
    {"greatest", sfn_chk_greatest, sfn_greatest},
    {"hour", sfn_chk_timepart, sfn_hour},
    {"ifnull", sfn_chk_ifnull, sfn_ifnull},
    {"initcap", sfn_chk_case, sfn_initcap},
    {"instr", sfn_chk_instr, sfn_instr},
    {"last_day", sfn_chk_last_day, sfn_last_day},
    {"least", sfn_chk_greatest, sfn_least},
    {"length", sfn_chk_length, sfn_length},
    {"locate", sfn_chk_locate, sfn_locate},
    {"lower", sfn_chk_case, sfn_lower},
    {"lpad", sfn_chk_pad, sfn_lpad},
    {"ltrim", sfn_chk_trim, sfn_ltrim},
    {"minute", sfn_chk_timepart, sfn_minute},
    {"month", sfn_chk_datepart, sfn_month},
    {"months_between", sfn_chk_months_between, sfn_months_between},
    {"next_day", sfn_chk_next_day, sfn_next_day},
    {"nullvalue", sfn_chk_nullvalue, sfn_nullvalue},
    {"nvl", sfn_chk_ifnull, sfn_ifnull},
    {"object_id", sfn_chk_object_id, sfn_object_id},
    {"odbcinfo", sfn_chk_odbcinfo, sfn_odbcinfo},
    {"prefix", sfn_chk_prefix, sfn_prefix},
    {"quarter", sfn_chk_datepart, sfn_quarter},
    {"rowidtochar", sfn_chk_rowidtochar, sfn_rowidtochar},
    {"rpad", sfn_chk_pad, sfn_rpad},
    {"rtrim", sfn_chk_trim, sfn_rtrim},
    {"second", sfn_chk_timepart, sfn_second},
    {"substr", sfn_chk_substr, sfn_substr},
    {"suffix", sfn_chk_prefix, sfn_suffix},
    {"suser_name", sfn_chk_suser_name, sfn_user_name},
    {"sysdate", sfn_chk_sysdate, sfn_sysdate},
    {"systime", sfn_chk_systime, sfn_systime},
    {"systimestamp", sfn_chk_systimestamp, sfn_systimestamp},
    {"to_char", sfn_chk_to_char, sfn_to_char},
    {"to_date", sfn_chk_to_date, sfn_to_date},
    {"to_number", sfn_chk_to_number, sfn_to_number},
    {"to_time", sfn_chk_to_time, sfn_to_time},
    {"to_timestamp", sfn_chk_to_timestamp, sfn_to_timestamp},
    {"translate", sfn_chk_translate, sfn_translate},
    {"uid", sfn_chk_uid, sfn_uid},
    {"upper", sfn_chk_case, sfn_upper},
    {"user", sfn_chk_user, sfn_user},
    {"user_id", sfn_chk_user_id, sfn_user_id},
    {"user_name", sfn_chk_user_name, sfn_user_name},
    {"week", sfn_chk_datepart, sfn_week},
    {"year", sfn_chk_datepart, sfn_year},
};

// Binary search over sfn_table, so an entry placed out of order can be missed, or can hide others
// from the search. A null or absent name gives a null pointer. A hit points into the static table
// itself, so the caller must not free it.
const sfn_entry_t *sfn_lookup(const char *name) {
    if (!name)
        return nullptr;
    int low = 0, high = SFN_COUNT - 1;
    while (low <= high) {
        // With low 0 and high 57, mid is 28, the next_day entry; nvl sorts after it, so low
        // becomes 29.
        int mid = low + (high - low) / 2;
        int c = lstrcmpA(name, sfn_table[mid].name);
        if (c == 0)
            return &sfn_table[mid];
        // mid has already been compared and is left out of both halves, so the range shrinks on
        // each pass and the loop ends even for an unknown name.
        if (c < 0)
            high = mid - 1;
        else
            low = mid + 1;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Helpers

status_t sfn_count(int argc, int min, int max) {
    // Both bounds are inclusive: with min 2 and max 3, one argument gives ST_TOO_FEW, four give
    // ST_TOO_MANY. Equal bounds demand an exact count.
    if (argc < min)
        return ST_TOO_FEW;
    if (argc > max)
        return ST_TOO_MANY;
    return ST_OK;
}

// Judges by type alone, so a character value that is currently NULL still passes; a null pointer
// does not.
bool sfn_is_char(const data_t *value) { return value && (value->type() == DT_VARCHAR || value->type() == DT_CHAR); }

status_t sfn_set(status_t &st, std::int32_t &type, std::int16_t &len, dtype_id result, int length) {
    type = result;
    // The length must fit 16 signed bits: 40000 would become -25536, and sfn_result_value answers
    // a negative length with ST_INCONSISTENT.
    len = static_cast<std::int16_t>(length);
    return st = ST_OK;
}

// Only the terminator is written ahead: a conversion writes its own, and the buffer's last
// byte is made one in case it did not.
status_t sfn_text(const data_t *value, char *buf, int size) {
    // size must be at least 1, because the first and the last byte are written whatever the
    // conversion does.
    buf[0] = '\0';
    status_t st = value->data_to_host(buf, HOST_TEXT, size);
    buf[size - 1] = '\0';
    return st;
}

// False has two meanings, which the caller tells apart by st: ST_OK means the argument is NULL and
// buf was left untouched, anything else is the conversion's failure.
bool sfn_arg_text(status_t &st, const data_t *value, char *buf, int size) {
    st = ST_OK;
    if (value->is_null())
        return false;
    return (st = sfn_text(value, buf, size)) == ST_OK;
}

status_t sfn_int(const data_t *value, std::int32_t &out) {
    // Zeroed first so the caller never reads an unset number; a 0 counts as the value only when
    // the status is ST_OK.
    out = 0;
    return value->data_to_host(&out, HOST_INTEGER, sizeof out);
}

status_t sfn_small(const data_t *value, std::int16_t &out) {
    out = 0;
    return value->data_to_host(&out, HOST_SMALLINT, sizeof out);
}

// The execute method sets the result to NULL before the function runs, so a routine that stores
// nothing leaves NULL as its answer.
status_t sfn_put_text(data_t *result, const char *text, int length) {
    return result->host_to_data(text, HOST_TEXT, length);
}

status_t sfn_put_int(data_t *result, std::int32_t value) {
    // The address is that of the by-value parameter, which is valid only until this call returns.
    return result->host_to_data(&value, HOST_INTEGER, sizeof value);
}

status_t sfn_put_small(data_t *result, std::int16_t value) {
    return result->host_to_data(&value, HOST_SMALLINT, sizeof value);
}
