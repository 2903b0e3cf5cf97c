// Engine configuration: the items read from the environment, the configuration files and their
// defaults.
#include "engine/runtime/conf.h"

#include "engine/runtime/elog.h"
#include "engine/runtime/numtext.h"
#include "engine/runtime/status.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

const char *const param_names[] = {"SYS_FILE_SPACE",       "CACHE_PAGES",         "OPEN_CURSORS",
                                   "SYNCH_LOGGING",        "LOCK_ENTRIES",        "NO_OF_ILCKS_PER_TABLE",
                                   "NO_OF_ILCKS_PER_PAGE", "ACTIVE_TRANSACTIONS", "CHECKPOINT_INTERVAL",
                                   "MAX_TRANS_TIME",       "CACHED_STATEMENTS",   "SQL_SERVERS",
                                   "LCK_WAIT_TIME",        "ROW_LOCKING",         "COST_LIMIT",
                                   "LOGARCHIVE",           "DEST_ARCHIVE",        "SQL_BE"};
constexpr int param_count = sizeof param_names / sizeof param_names[0];
std::string param_values[param_count];
bool param_set[param_count];

std::string root_dir, tmp_dir, data_dir, db_dir;
bool root_known, tmp_known;

const char *env(const char *name) {
    const char *v = std::getenv(name);
    return v && *v ? v : nullptr;
}

std::string collapsed(std::string path) {
    std::string out;
    for (char c : path)
        if (!(c == CONF_SEP && !out.empty() && out.back() == CONF_SEP))
            out += c;
    return out;
}

std::string with_sep(const char *dir) { return collapsed(std::string(dir) + CONF_SEP); }

std::string bin_dir() {
    const char *bin = env("QREBIN_DIR");
    return bin ? with_sep(bin) : collapsed(std::string(conf_root_dir()) + "bin" + CONF_SEP);
}

std::string sub_dir(const char *var, const char *name) {
    const char *dir = env(var);
    return dir ? with_sep(dir) : collapsed(std::string(conf_root_dir()) + name + CONF_SEP);
}

std::string log_path(const char *var, const char *context, const char *file) {
    const char *dir = env(var);
    std::string base = dir ? dir : conf_db_dir(context);
    return collapsed(base + CONF_SEP + file);
}

int param_int(const char *name) {
    const char *v = conf_param(name);
    int n = -1;
    if (v && std::sscanf(v, "%d", &n) != 1)
        n = -1;
    return n;
}

// The value of a sql_conf key, or an empty string when the file or the key is absent.
bool sql_conf_value(const char *key, std::string &value) {
    std::string name = collapsed(std::string(conf_root_dir()) + CONF_SEP + "lib" + CONF_SEP + "sql_conf");
    FILE *f = std::fopen(name.c_str(), "r");
    if (!f)
        return false;
    bool found = false;
    char line[258];
    while (std::fgets(line, sizeof line, f)) {
        char *words[3];
        int n = 0;
        for (char *w = std::strtok(line, " \t\r\n"); w && n < 3; w = std::strtok(nullptr, " \t\r\n"))
            words[n++] = w;
        if (n == 3 && std::strcmp(words[1], "=") == 0 && std::strcmp(words[0], key) == 0) {
            value = words[2];
            found = true;
        }
    }
    std::fclose(f);
    return found;
}

bool yes(const std::string &v) { return v == "Y" || v == "ON"; }

// Items 19..27: the file's answer, or the default when the file or the line is absent.
int sql_conf_item(int item) {
    static const char *const keys[] = {"ISQL_AUTOCOMMIT", "ISQL_HISTORY",  "ISQL_CMD_LINES", "ISQL_PAUSE", "ISQL_TIME",
                                       "ISQL_REPORT",     "ISQL_LINESIZE", "ISQL_PAGESIZE",  "ISQL_ECHO"};
    static const int defaults[] = {1, 1, 1, 1, 1, 1, 80, 24, 1};
    std::string v;
    if (!sql_conf_value(keys[item - 19], v))
        return defaults[item - 19];
    int n = str_to_int(v.c_str());
    switch (item) {
    case 19: return yes(v) ? 0 : 1;
    case 20: return n >= 1 && n <= 250 ? n : 50;
    case 21: return n < 1 ? 10 : n;
    case 22: return yes(v) ? 1 : 0;
    case 23: return yes(v) ? 0 : 1;
    case 24: return yes(v) ? 0 : 1;
    case 25: return n;
    case 26: return n;
    default: return yes(v) ? 1 : 0; // 27
    }
}

int date_style() {
    const char *v = env("QRE_DFLT_DATE");
    if (!v)
        return 0;
    char low[4] = {};
    for (int i = 0; i < 3 && v[i]; ++i)
        low[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(v[i])));
    if (std::strncmp(low, "uk", 2) == 0)
        return 1;
    if (std::strncmp(low, "iso", 3) == 0)
        return 2;
    return 0;
}

int put_text(const std::string &text, int length, void *area) {
    if (text.size() > static_cast<std::size_t>(CONF_PATH_MAX))
        return -1;
    if (length < static_cast<int>(text.size()) + 1)
        return ST_CONF_AREA;
    std::memcpy(area, text.c_str(), text.size() + 1);
    return 0;
}

int put_int(int value, int length, void *area) {
    if (length < static_cast<int>(sizeof(std::int32_t)))
        return ST_CONF_AREA;
    std::int32_t v = value;
    std::memcpy(area, &v, sizeof v);
    return 0;
}

int put_param(int value, int length, void *area) { return value == -1 ? -1 : put_int(value, length, area); }

int put_ptr(const void *value, int length, void *area) {
    if (length < static_cast<int>(sizeof value))
        return ST_CONF_AREA;
    std::memcpy(area, &value, sizeof value);
    return 0;
}

} // namespace

void conf_norm_path(char *path) {
    char *out = path;
    for (const char *in = path; *in; ++in)
        if (!(*in == CONF_SEP && out > path && out[-1] == CONF_SEP))
            *out++ = *in;
    *out = 0;
}

const char *conf_root_dir() {
    if (!root_known) {
        const char *root = env("QREROOT");
        root_dir = with_sep(root ? root : "/VOVE");
        root_known = true;
    }
    return root_dir.c_str();
}

const char *conf_tmp_dir() {
    if (!tmp_known) {
        const char *tmp = env("QRETMP_DIR");
        tmp_dir = tmp ? with_sep(tmp) : conf_root_dir();
        tmp_known = true;
    }
    return tmp_dir.c_str();
}

const char *conf_data_dir(const char *db_name) {
    const char *dir = env("QREDATADIR");
    if (dir)
        data_dir = with_sep(dir);
    else
        data_dir = std::string(conf_root_dir()) + (db_name ? db_name : "") + ".dbs" + CONF_SEP;
    return data_dir.c_str();
}

const char *conf_db_dir(const char *context) {
    const char *name = context && *context ? context : conf_db_name(nullptr);
    db_dir = conf_data_dir(name);
    return db_dir.c_str();
}

const char *conf_db_name(const char *name) {
    if (name && *name)
        return name;
    if (const char *seg = env("QREDBSEG"))
        return seg;
    if (const char *db = env("DB_NAME"))
        return db;
    elog_errorf("Please specify database name\n");
    elog_errorf("Exit Called\n");
    return nullptr;
}

const char *conf_param(const char *name) {
    for (int i = 0; i < param_count; ++i)
        if (std::strcmp(param_names[i], name) == 0)
            return param_set[i] ? param_values[i].c_str() : nullptr;
    return nullptr;
}

void conf_param_set(const char *name, const char *value) {
    for (int i = 0; i < param_count; ++i)
        if (std::strcmp(param_names[i], name) == 0) {
            param_set[i] = value != nullptr;
            param_values[i] = value ? value : "";
            return;
        }
}

void conf_reset() {
    root_known = tmp_known = false;
    for (int i = 0; i < param_count; ++i)
        param_set[i] = false;
}

int conf_get_item(const char *context, int item, int length, void *area) {
    if (!context)
        context = "";
    switch (item) {
    case 0: {
        const char *be = conf_param("SQL_BE");
        return put_text(bin_dir() + (be ? be : "sql_be"), length, area);
    }
    case 1: return put_text(bin_dir() + "gtwy", length, area);
    case 2: return put_text("SQL SERVER", length, area);
    case 3: {
        const char *v = std::getenv("VOZEVEZIZ");
        std::string s = v ? v : "";
        if (length < static_cast<int>(s.size()) + 1)
            return ST_CONF_AREA;
        std::memcpy(area, s.c_str(), s.size() + 1);
        return 0;
    }
    case 4: return put_text(log_path("QRESQLOUT", context, "sql.log"), length, area);
    case 5: return put_text(log_path("QRESQLERR", context, "sqlerr.log"), length, area);
    case 6: {
        const char *help = env("HELPDIRENV");
        std::string base = help ? help : conf_root_dir();
        return put_text(collapsed(base + CONF_SEP + "help_isql"), length, area);
    }
    case 7: return put_param(param_int("CACHED_STATEMENTS"), length, area);
    case 8: return put_param(param_int("OPEN_CURSORS"), length, area);
    case 9: return put_param(param_int("SQL_SERVERS"), length, area);
    case 10: return put_param(param_int("COST_LIMIT"), length, area);
    case 11: {
        const char *tune = std::getenv("TUNE_COSTS");
        if (!tune || (tune[0] != 'y' && tune[0] != 'Y'))
            return -1;
        return put_text(collapsed(std::string(conf_root_dir()) + CONF_SEP + "lib" + CONF_SEP + "qre_cost_conf"), length,
                        area);
    }
    case 12: return put_param(param_int("MAX_TRANS_TIME"), length, area);
    case 13: return put_param(param_int("HM_TREE_SIZE"), length, area);
    case 14: return put_param(param_int("HM_PARAM_SIZE"), length, area);
    case 15: {
        const char *name = *context ? context : nullptr;
        if (!name && !env("QREDATADIR") && !env("QREDBSEG") && !env("DB_NAME"))
            return -1;
        return put_ptr(conf_db_dir(context), length, area);
    }
    case 16: return put_ptr(context, length, area);
    case 17: return put_int(3, length, area);
    case 18: return put_int(0, length, area);
    case 19:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 25:
    case 26:
    case 27: return put_int(sql_conf_item(item), length, area);
    case 28: return put_text(bin_dir(), length, area);
    case 29: return put_text(sub_dir("QRELIB_DIR", "lib"), length, area);
    case 30: return put_text(sub_dir("QREINC_DIR", "include"), length, area);
    case 31: return put_text(conf_tmp_dir(), length, area);
    case 32: return put_text("davavo", length, area);
    case 33: return put_text(collapsed(std::string(conf_root_dir()) + "lib" + CONF_SEP) + "qre_erro", length, area);
    case 34:
        if (length < 1)
            return ST_CONF_AREA;
        *static_cast<unsigned char *>(area) = static_cast<unsigned char>(date_style());
        return 0;
    default: return -1;
    }
}

namespace {
bool clock_fixed = false;
tstamp_rec_t fixed_now{};

bool local_now(std::tm &tm) {
    std::time_t now = std::time(nullptr);
    return now != static_cast<std::time_t>(-1) && localtime_r(&now, &tm);
}
} // namespace

void sys_clock_fix(const tstamp_rec_t *now) {
    clock_fixed = now != nullptr;
    if (now)
        fixed_now = *now;
}

int sys_date(date_rec_t *date) {
    if (clock_fixed) {
        *date = fixed_now.date;
        return 0;
    }
    std::tm tm{};
    if (!local_now(tm))
        return -1;
    date->year = static_cast<std::int16_t>(tm.tm_year + 1900);
    date->month = static_cast<std::uint8_t>(tm.tm_mon + 1);
    date->day = static_cast<std::uint8_t>(tm.tm_mday);
    return 0;
}

int sys_time(time_rec_t *time) {
    if (clock_fixed) {
        *time = fixed_now.time;
        return 0;
    }
    std::tm tm{};
    if (!local_now(tm))
        return -1;
    *time = {static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min),
             static_cast<std::uint8_t>(tm.tm_sec), 0, 0};
    return 0;
}

int sys_timestamp(tstamp_rec_t *stamp) {
    if (sys_date(&stamp->date) != 0 || sys_time(&stamp->time) != 0)
        return -1;
    return 0;
}
