// Engine configuration: defaults, the environment and the configuration files.
#include "engine/runtime/conf.h"

#include "engine/runtime/status.h"
#include "engine/runtime/tests/log_capture.h"
#include "test_env.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string text_item(int item, const char *context = "") {
    char area[256] = {};
    int st = conf_get_item(context, item, sizeof area, area);
    return st == 0 ? std::string(area) : "<" + std::to_string(st) + ">";
}

int int_item(int item) {
    std::int32_t v = 12345;
    int st = conf_get_item("", item, sizeof v, &v);
    return st == 0 ? v : st * 1000;
}

} // namespace

TEST(Configuration, DefaultsWithNoEnvironment) {
    clean_env env;
    struct {
        int item;
        const char *text;
    } texts[] = {
        {0, "/VOVE/bin/sql_be"},
        {1, "/VOVE/bin/gtwy"},
        {2, "SQL SERVER"},
        {3, ""},
        {6, "/VOVE/help_isql"},
        {28, "/VOVE/bin/"},
        {29, "/VOVE/lib/"},
        {30, "/VOVE/include/"},
        {31, "/VOVE/"},
        {32, "davavo"},
        {33, "/VOVE/lib/qre_erro"},
        {35, "<-1>"},
        {-1, "<-1>"},
    };
    for (auto &t : texts)
        EXPECT_EQ(text_item(t.item), t.text) << t.item;
    for (int item : {7, 8, 9, 10, 11, 12, 13, 14})
        EXPECT_EQ(int_item(item), -1000) << item; // not available
    struct {
        int item, value;
    } ints[] = {{17, 3}, {18, 0}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1}, {25, 80}, {26, 24}, {27, 1}};
    for (auto &i : ints)
        EXPECT_EQ(int_item(i.item), i.value) << i.item;
}

TEST(Configuration, DirectoriesFromTheEnvironment) {
    clean_env env;
    env.set("QREROOT", "/opt//eng/");
    env.set("QREBIN_DIR", "/b//in");
    env.set("QRELIB_DIR", "/l");
    env.set("QREINC_DIR", "/i/");
    env.set("QRETMP_DIR", "/t");
    env.set("HELPDIRENV", "/h/");
    EXPECT_EQ(text_item(0), "/b/in/sql_be");
    EXPECT_EQ(text_item(1), "/b/in/gtwy");
    EXPECT_EQ(text_item(6), "/h/help_isql");
    EXPECT_EQ(text_item(28), "/b/in/");
    EXPECT_EQ(text_item(29), "/l/");
    EXPECT_EQ(text_item(30), "/i/");
    EXPECT_EQ(text_item(31), "/t/");
    EXPECT_EQ(text_item(33), "/opt/eng/lib/qre_erro"); // always under the root
    EXPECT_STREQ(conf_root_dir(), "/opt/eng/");
}

TEST(Configuration, RootWithTrailingSeparator) {
    clean_env env;
    env.set("QREROOT", "/r/");
    EXPECT_EQ(text_item(29), "/r/lib/");
    env.set("QREROOT", "");
    EXPECT_EQ(text_item(29), "/VOVE/lib/"); // empty counts as unset
}

TEST(Configuration, LogsAndDataDirectories) {
    clean_env env;
    env.set("QRESQLOUT", "/out/");
    env.set("QRESQLERR", "/err");
    EXPECT_EQ(text_item(4, "db1"), "/out/sql.log");
    EXPECT_EQ(text_item(5, "db1"), "/err/sqlerr.log");
    env.set("QRESQLOUT", "");
    EXPECT_EQ(text_item(4, "db1"), "/VOVE/db1.dbs/sql.log");
    env.set("QREDATADIR", "/data//x");
    EXPECT_EQ(text_item(4, "db1"), "/data/x/sql.log");
    EXPECT_STREQ(conf_data_dir("db1"), "/data/x/");
}

TEST(Configuration, DatabaseNameLookup) {
    clean_env env;
    EXPECT_STREQ(conf_db_name("given"), "given");
    {
        log_capture_t log;
        EXPECT_EQ(conf_db_name(""), nullptr);
        EXPECT_EQ(log.errors(), "Please specify database name\nExit Called\n");
    }
    env.set("DB_NAME", "fromdb");
    EXPECT_STREQ(conf_db_name(nullptr), "fromdb");
    env.set("QREDBSEG", "fromseg");
    EXPECT_STREQ(conf_db_name(nullptr), "fromseg");
    EXPECT_STREQ(conf_db_dir(""), "/VOVE/fromseg.dbs/");
}

TEST(Configuration, PointerItems) {
    clean_env env;
    const char *p = nullptr;
    EXPECT_EQ(conf_get_item("", 15, sizeof p, &p), -1);
    ASSERT_EQ(conf_get_item("plant", 15, sizeof p, &p), 0);
    EXPECT_STREQ(p, "/VOVE/plant.dbs/");
    const char *context = "ctx";
    ASSERT_EQ(conf_get_item(context, 16, sizeof p, &p), 0);
    EXPECT_EQ(p, context);
    EXPECT_EQ(conf_get_item(context, 16, 4, &p), ST_CONF_AREA);
}

TEST(Configuration, AreaTooSmall) {
    clean_env env;
    std::string trace(30, 'Y');
    env.set("VOZEVEZIZ", trace);
    char area[40];
    EXPECT_EQ(conf_get_item("", 3, 30, area), ST_CONF_AREA);
    EXPECT_EQ(conf_get_item("", 3, 31, area), 0);
    EXPECT_EQ(conf_get_item("", 32, 6, area), ST_CONF_AREA);
    EXPECT_EQ(conf_get_item("", 32, 7, area), 0);
    EXPECT_EQ(conf_get_item("", 17, 3, area), ST_CONF_AREA);
    EXPECT_EQ(conf_get_item("", 10, 2, area), -1); // absent before too small
    EXPECT_EQ(conf_get_item("", 34, 0, area), ST_CONF_AREA);
}

TEST(Configuration, OverlongPathsAreNotAvailable) {
    clean_env env;
    env.set("QREROOT", "/" + std::string(250, 'r'));
    char area[512];
    EXPECT_EQ(conf_get_item("", 29, sizeof area, area), -1);
}

TEST(Configuration, DateStyle) {
    clean_env env;
    struct {
        const char *value;
        int style;
    } cases[] = {
        {"UK", 1}, {"uk", 1}, {"Uk-ish", 1}, {"ISO8601", 2}, {"iso", 2}, {"is", 0}, {"US", 0}, {"", 0},
    };
    for (auto &c : cases) {
        env.set("QRE_DFLT_DATE", c.value);
        unsigned char style = 9;
        ASSERT_EQ(conf_get_item("", 34, 1, &style), 0);
        EXPECT_EQ(style, c.style) << c.value;
    }
}

TEST(Configuration, CostFileOnlyWhenTuning) {
    clean_env env;
    for (const char *v : {"no", "N", ""}) {
        env.set("TUNE_COSTS", v);
        EXPECT_EQ(text_item(11), "<-1>") << v;
    }
    for (const char *v : {"yes", "Y"}) {
        env.set("TUNE_COSTS", v);
        EXPECT_EQ(text_item(11), "/VOVE/lib/qre_cost_conf") << v;
    }
}

TEST(Configuration, TuningParametersAreReadWithPercentD) {
    clean_env env;
    conf_param_set("CACHED_STATEMENTS", "120");
    conf_param_set("COST_LIMIT", "junk");
    conf_param_set("SQL_BE", "backend");
    EXPECT_EQ(int_item(7), 120);
    EXPECT_EQ(int_item(10), -1000);
    EXPECT_EQ(text_item(0), "/VOVE/bin/backend");
    EXPECT_EQ(conf_param("NO_SUCH"), nullptr);
    conf_reset();
    EXPECT_EQ(int_item(7), -1000);
}

TEST(Configuration, SqlConfFile) {
    clean_env env;
    scratch_dir dir;
    env.set("QREROOT", dir.path().string());
    dir.write("lib/sql_conf",
              "ISQL_HISTORY = 300\n"
              "ISQL_CMD_LINES = 0\n"
              "ISQL_AUTOCOMMIT = Y\n"
              "ISQL_PAUSE = on\n" // only exact "Y" or "ON" is yes
              "ISQL_TIME = ON extra\n"
              "ISQL_REPORT=Y\n" // one word: ignored
              "ISQL_LINESIZE = 132\n"
              "ISQL_LINESIZE = 100\n" // the last line wins
              "ISQL_PAGESIZE = x\n"
              "ISQL_ECHO = N\n"
              "ESQL_DEFAULT_ISOLATION = 1\n");
    struct {
        int item, value;
    } cases[] = {
        {20, 50}, {21, 10}, {19, 0}, {22, 0}, {23, 0}, {24, 1}, {25, 100}, {26, 0}, {27, 0}, {17, 3}, {18, 0},
    };
    for (auto &c : cases)
        EXPECT_EQ(int_item(c.item), c.value) << c.item;
    dir.write("lib/sql_conf", "ISQL_HISTORY = 250\n");
    EXPECT_EQ(int_item(20), 250); // read again on every query
}

TEST(Configuration, NormalisePath) {
    char p[] = "//a///b/c//";
    conf_norm_path(p);
    EXPECT_STREQ(p, "/a/b/c/");
}

// The three clock records read at once.
struct clock_reading_t {
    date_rec_t d{};
    time_rec_t t{};
    tstamp_rec_t s{};
    void read() {
        ASSERT_EQ(sys_date(&d), 0);
        ASSERT_EQ(sys_time(&t), 0);
        ASSERT_EQ(sys_timestamp(&s), 0);
    }
};

TEST(Configuration, ClockRecords) {
    clock_reading_t c;
    c.read();
    EXPECT_GE(c.d.year, 2020);
    EXPECT_GE(c.d.month, 1);
    EXPECT_LE(c.d.month, 12);
    EXPECT_LT(c.t.hour, 24);
    EXPECT_EQ(c.t.msec, 0);
    EXPECT_EQ(c.s.date.year, c.d.year);
}

TEST(Configuration, FixedClock) {
    const tstamp_rec_t now{{2001, 3, 5}, {10, 20, 30, 0, 0}};
    sys_clock_fix(&now);
    clock_reading_t c;
    c.read();
    EXPECT_EQ(c.d.year, 2001);
    EXPECT_EQ(c.d.day, 5);
    EXPECT_EQ(c.t.minute, 20);
    EXPECT_EQ(c.s.time.second, 30);
    EXPECT_EQ(c.s.date.month, 3);
    sys_clock_fix(nullptr);
    c.read();
    EXPECT_GE(c.d.year, 2020); // the local clock again
}
