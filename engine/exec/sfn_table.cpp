// The scalar function table, its lookup and the helpers every function routine uses.
#include "engine/exec/expr.h"
#include "engine/exec/sfn.h"

#include "platform/win32/win32.h"

#include <cstring>

// Sorted in strictly ascending byte order ("_" sorts before the letters). ifnull and nvl share
// their routines.
const sfn_entry_t sfn_table[SFN_COUNT] = {
    {"abs", sfn_chk_abs, sfn_eval_later},
    {"add_months", sfn_chk_add_months, sfn_eval_later},
    {"ascii", sfn_chk_ascii, sfn_eval_later},
    {"chartorowid", sfn_chk_chartorowid, sfn_eval_later},
    {"chr", sfn_chk_chr, sfn_eval_later},
    {"concat", sfn_chk_concat, sfn_eval_later},
    {"convert", sfn_chk_convert, sfn_convert},
    {"database", sfn_chk_database, sfn_eval_later},
    {"dayofmonth", sfn_chk_datepart, sfn_eval_later},
    {"dayofweek", sfn_chk_datepart, sfn_eval_later},
    {"dayofyear", sfn_chk_dayofyear, sfn_eval_later},
    {"db_name", sfn_chk_db_name, sfn_eval_later},
    {"decode", sfn_chk_decode, sfn_decode},
    {"greatest", sfn_chk_greatest, sfn_eval_later},
    {"hour", sfn_chk_timepart, sfn_eval_later},
    {"ifnull", sfn_chk_ifnull, sfn_eval_later},
    {"initcap", sfn_chk_case, sfn_eval_later},
    {"instr", sfn_chk_instr, sfn_eval_later},
    {"last_day", sfn_chk_last_day, sfn_eval_later},
    {"least", sfn_chk_greatest, sfn_eval_later},
    {"length", sfn_chk_length, sfn_eval_later},
    {"locate", sfn_chk_locate, sfn_eval_later},
    {"lower", sfn_chk_case, sfn_eval_later},
    {"lpad", sfn_chk_pad, sfn_eval_later},
    {"ltrim", sfn_chk_trim, sfn_eval_later},
    {"minute", sfn_chk_timepart, sfn_eval_later},
    {"month", sfn_chk_datepart, sfn_eval_later},
    {"months_between", sfn_chk_months_between, sfn_eval_later},
    {"next_day", sfn_chk_next_day, sfn_eval_later},
    {"nullvalue", sfn_chk_nullvalue, sfn_eval_later},
    {"nvl", sfn_chk_ifnull, sfn_eval_later},
    {"object_id", sfn_chk_object_id, sfn_eval_later},
    {"odbcinfo", sfn_chk_odbcinfo, sfn_odbcinfo},
    {"prefix", sfn_chk_prefix, sfn_eval_later},
    {"quarter", sfn_chk_datepart, sfn_eval_later},
    {"rowidtochar", sfn_chk_rowidtochar, sfn_eval_later},
    {"rpad", sfn_chk_pad, sfn_eval_later},
    {"rtrim", sfn_chk_trim, sfn_rtrim},
    {"second", sfn_chk_timepart, sfn_eval_later},
    {"substr", sfn_chk_substr, sfn_eval_later},
    {"suffix", sfn_chk_prefix, sfn_eval_later},
    {"suser_name", sfn_chk_suser_name, sfn_eval_later},
    {"sysdate", sfn_chk_sysdate, sfn_eval_later},
    {"systime", sfn_chk_systime, sfn_eval_later},
    {"systimestamp", sfn_chk_systimestamp, sfn_eval_later},
    {"to_char", sfn_chk_to_char, sfn_eval_later},
    {"to_date", sfn_chk_to_date, sfn_eval_later},
    {"to_number", sfn_chk_to_number, sfn_eval_later},
    {"to_time", sfn_chk_to_time, sfn_eval_later},
    {"to_timestamp", sfn_chk_to_timestamp, sfn_eval_later},
    {"translate", sfn_chk_translate, sfn_eval_later},
    {"uid", sfn_chk_uid, sfn_eval_later},
    {"upper", sfn_chk_case, sfn_eval_later},
    {"user", sfn_chk_user, sfn_eval_later},
    {"user_id", sfn_chk_user_id, sfn_eval_later},
    {"user_name", sfn_chk_user_name, sfn_eval_later},
    {"week", sfn_chk_datepart, sfn_eval_later},
    {"year", sfn_chk_datepart, sfn_eval_later},
};

const sfn_entry_t *sfn_lookup(const char *name) {
    if (!name)
        return nullptr;
    int low = 0, high = SFN_COUNT - 1;
    while (low <= high) {
        int mid = low + (high - low) / 2;
        int c = lstrcmpA(name, sfn_table[mid].name);
        if (c == 0)
            return &sfn_table[mid];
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
    if (argc < min)
        return ST_TOO_FEW;
    if (argc > max)
        return ST_TOO_MANY;
    return ST_OK;
}

bool sfn_is_char(const data_t *value) {
    return value && (value->type() == DT_VARCHAR || value->type() == DT_CHAR);
}

status_t sfn_set(status_t &st, std::int32_t &type, std::int16_t &len, dtype_id result,
                 int length) {
    type = result;
    len = static_cast<std::int16_t>(length);
    return st = ST_OK;
}

status_t sfn_text(const data_t *value, char *buf, int size) {
    std::memset(buf, 0, static_cast<std::size_t>(size));
    status_t st = value->data_to_host(buf, HOST_TEXT, size);
    buf[size - 1] = '\0';
    return st;
}

status_t sfn_int(const data_t *value, std::int32_t &out) {
    out = 0;
    return value->data_to_host(&out, HOST_INTEGER, sizeof out);
}

status_t sfn_put_text(data_t *result, const char *text, int length) {
    return result->host_to_data(text, HOST_TEXT, length);
}

status_t sfn_put_int(data_t *result, std::int32_t value) {
    return result->host_to_data(&value, HOST_INTEGER, sizeof value);
}

status_t sfn_eval_later(status_t &st, data_t *, int, data_t **) {
    err_trace(MOD_XEC, "sfn::evaluate", "not yet implemented");
    return st = ST_NOTIMPL;
}
