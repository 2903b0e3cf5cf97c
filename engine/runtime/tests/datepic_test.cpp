// Date and time pictures, written and read.
#include "test_env.h"

#include "engine/runtime/datepic.h"
#include "engine/runtime/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

date_rec_t date(int y, int m, int d) {
    return {static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
}

time_rec_t time_of(int h, int mi, int s, int ms = 0) {
    return {static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(mi), static_cast<std::uint8_t>(s), 0,
            static_cast<std::uint16_t>(ms)};
}

// Written into an area of exactly `size` bytes, so that ASan sees any write past it.
std::string write_date(const date_rec_t &d, const char *picture, int size = 64, int status = 0) {
    std::vector<char> area(static_cast<std::size_t>(size) + (size == 0));
    EXPECT_EQ(date_to_text(&d, picture, size, area.data()), status) << picture;
    return size ? area.data() : "";
}

std::string write_time(const time_rec_t &t, const char *picture, int size = 64, int status = 0) {
    std::vector<char> area(static_cast<std::size_t>(size));
    EXPECT_EQ(time_to_text(&t, picture, size, area.data()), status) << picture;
    return area.data();
}

// Sets the date style for the lifetime of the object.
class date_style_env {
  public:
    explicit date_style_env(const char *value) {
        if (value)
            env_.set("QRE_DFLT_DATE", value);
        date_conf_init();
    }
    ~date_style_env() { date_conf_init(); }

  private:
    clean_env env_;
};

} // namespace

TEST(PictureTokens, Elements) {
    struct {
        const char *picture;
        pic_elem elem;
        int length;
    } cases[] = {
        {"MONTH", PIC_MONTH_NAME, 5},
        {"Mon", PIC_MONTH_ABBREV, 3},
        {"MM", PIC_MONTH, 2},
        {"MI", PIC_MINUTE, 2},
        {"MLS", PIC_MSEC, 3},
        {"DDD", PIC_DAY_OF_YEAR, 3},
        {"DDTH", PIC_DAY, 2},
        {"Day", PIC_DAY_NAME, 3},
        {"DAy", PIC_WEEKDAY, 1},
        {"Dy", PIC_DAY_ABBREV, 2},
        {"Y,YYY", PIC_YEAR_COMMA, 5},
        {"YYYYY", PIC_YEAR4, 4},
        {"Y,", PIC_YEAR1, 1},
        {"SCC", PIC_SCENTURY, 3},
        {"SYYYY", PIC_SYEAR, 5},
        {"SSSSS", PIC_SECONDS_OF_DAY, 5},
        {"SS", PIC_SECOND, 2},
        {"HH24", PIC_HOUR, 4},
        {"HH12", PIC_HOUR12, 4},
        {"HH", PIC_HOUR, 2},
        {"A.M.", PIC_MERIDIAN_POINTS, 4},
        {"pm", PIC_MERIDIAN, 2},
        {"B.C.", PIC_ERA_POINTS, 4},
        {"ad", PIC_ERA, 2},
        {"th", PIC_ORDINAL, 2},
        {"J", PIC_JULIAN, 1},
        {"q", PIC_QUARTER, 1},
        {"ww", PIC_WEEK_OF_YEAR, 2},
        {"w", PIC_WEEK_OF_MONTH, 1},
        {"cc", PIC_CENTURY, 2},
        // literals: an incomplete element letter alone; other text runs to the next element
        {"H", PIC_LITERAL, 1},
        {"Hx", PIC_LITERAL, 1},
        {"A", PIC_LITERAL, 1},
        {"mM", PIC_LITERAL, 1},
        {"/DD", PIC_LITERAL, 1},
        {", DD", PIC_LITERAL, 2},
        {"\"at\" HH", PIC_LITERAL, 4},
        {"\"open", PIC_LITERAL, 5},
        {"-xA\"q\"k MM", PIC_LITERAL, 8},
        {"xH", PIC_LITERAL, 2},
    };
    for (auto &c : cases) {
        int length = -1;
        EXPECT_EQ(pic_token(c.picture, &length), c.elem) << c.picture;
        EXPECT_EQ(length, c.length) << c.picture;
    }
}

TEST(DatePictures, Elements) {
    const date_rec_t d = date(2001, 3, 5); // a Monday, day 64, day number 36954
    struct {
        const char *picture;
        const char *text;
    } cases[] = {
        {"DD-Mon-YYYY", "05-Mar-2001"},
        {"Day, DDTH Month", "Monday   ,  5TH March    "},
        {"DAY DY Dy dy day", "MONDAY    MON Mon mon monday   "},
        {"MONTH MON month mon", "MARCH     MAR march     mar"},
        {"DDD WW W D Q", "064 10 1 2 1"},
        {"J", "00036954"},
        {"CC SCC", "21  21"},
        {"Y YY YYY YYYY Y,YYY SYYYY", "1 01 001 2001 2,001  2001"},
        {"AD A.D. BC b.c.", "AD A.D. AD A.D."},
        {"\"Year\" YYYY", "Year 2001"},
        {"DD''MM", "05'03"},
        {"YYYY HH24:MI AM", "2001 : "}, // time elements write nothing in a date
        {"YYYY H MM", "2001 H 03"},
    };
    for (auto &c : cases)
        EXPECT_EQ(write_date(d, c.picture), c.text) << c.picture;
    EXPECT_EQ(write_date(date(2001, 3, 1), "DDD WW"), "060 09");
    EXPECT_EQ(write_date(date(2000, 12, 31), "DDD"), "366");
    EXPECT_EQ(write_date(date(999, 1, 1), "Y,YYY"), "00999");
}

TEST(DatePictures, OrdinalSuffix) {
    struct {
        int day;
        const char *picture;
        const char *text;
    } cases[] = {
        {1, "DDTH", " 1ST"},     {2, "DDth", " 2nd"},  {3, "DDTh", " 3Rd"},  {4, "DDTH", " 4TH"},  {11, "DDTH", "11TH"},
        {12, "DDTH", "12TH"},    {13, "DDTH", "13TH"}, {21, "DDTH", "21ST"}, {22, "DDTH", "22ND"}, {23, "DDTH", "23RD"},
        {30, "DDTH", "30TH"},    {5, "TH", "TH"}, // nothing written before it
        {5, "DTH", "2TH"},                        // one character only
        {5, "YYYYTH", "20 1ST"},                  // the "0" before the last digit becomes a blank
    };
    for (auto &c : cases)
        EXPECT_EQ(write_date(date(2001, 3, c.day), c.picture), c.text) << c.day << " " << c.picture;
}

TEST(TimePictures, Elements) {
    struct {
        time_rec_t t;
        const char *picture;
        const char *text;
    } cases[] = {
        {time_of(0, 30, 0), "HH12:MI PM", "00:30 PM"},
        {time_of(13, 5, 0), "HH12:MI PM", "01:05 PM"},
        {time_of(11, 5, 0), "HH12:MI AM", "11:05 AM"},
        {time_of(12, 0, 0), "HH12 A.M.", "00 P.M."},
        {time_of(9, 0, 0), "hh a.m. am", "09 a.m. am"},
        {time_of(13, 5, 9, 250), "HH24:MI:SS:MLS", "13:05:09:250"},
        {time_of(13, 5, 9, 250), "SSSSS", "47109"},
        {time_of(13, 5, 9, 250), "HH YYYY-MM", "13 -"}, // date elements write nothing
        {time_of(13, 5, 9, 250), "\"at\" HH", "at 13"},
    };
    for (auto &c : cases)
        EXPECT_EQ(write_time(c.t, c.picture), c.text) << c.picture;
}

TEST(DatePictures, CutAtElementBoundaries) {
    const date_rec_t d = date(2001, 3, 5);
    EXPECT_EQ(write_date(d, "DD-Mon-YYYY", 8), "05-Mar-");
    EXPECT_EQ(write_date(d, "DD-Mon-YYYY", 12), "05-Mar-2001");
    EXPECT_EQ(write_date(d, "YYYY-MM", 6), "2001-");
    EXPECT_EQ(write_date(d, "MONTH/DD", 6), "/05"); // an element that does not fit is skipped
    EXPECT_EQ(write_date(d, "\"a long literal\" DD", 6), " 05");
    EXPECT_EQ(write_date(d, "DD", 1), "");
    EXPECT_EQ(write_date(date(2001, 2, 30), "DD", 1), ""); // too small to be checked
    EXPECT_EQ(write_date(d, "DD", 0), "");
    EXPECT_EQ(write_time(time_of(13, 5, 9), "HH24:MI:SS", 6), "13:05");
}

TEST(DatePictures, InvalidValues) {
    write_date(date(2001, 2, 29), "DD", 20, ST_DATE_VALUE);
    write_date(date(1752, 9, 10), "", 20, ST_DATE_VALUE);
    write_time(time_of(24, 0, 0), "HH", 20, ST_TIME_VALUE);
    write_time(time_of(1, 0, 0, 1000), "", 20, ST_TIME_VALUE);
}

TEST(DatePictures, DefaultStyles) {
    const date_rec_t d = date(2001, 3, 5);
    struct {
        const char *style;
        const char *text;
    } cases[] = {
        {nullptr, "03/05/2001"}, {"us", "03/05/2001"},  {"uk", "05/03/2001"},
        {"UK", "05/03/2001"},    {"iso", "2001/03/05"}, {"ISO8601", "2001/03/05"},
    };
    for (auto &c : cases) {
        date_style_env style(c.style);
        EXPECT_EQ(write_date(d, ""), c.text) << (c.style ? c.style : "unset");
        EXPECT_EQ(write_date(d, nullptr), c.text);
    }
    EXPECT_EQ(write_time(time_of(13, 5, 9, 250), ""), "13:05:09:250");
    EXPECT_EQ(write_time(time_of(0, 0, 0), nullptr), "00:00:00:000");
}

// The default text of every style reads back as the same date; the "uk" style's day and month
// used to come back exchanged (or refused for days above 12).
TEST(DatePictures, DefaultTextReadsBackInEveryStyle) {
    for (const char *style : {"us", "uk", "iso"}) {
        date_style_env env(style);
        int failures = 0;
        for (int n = DAYNUM_MIN; n <= DAYNUM_MAX; n += 101) {
            date_rec_t d{}, back{};
            ASSERT_EQ(date_from_daynum(n, &d), 0);
            if (d.year < 100)
                continue;
            char text[16];
            ASSERT_EQ(date_to_text(&d, "", sizeof text, text), 0);
            bool ok = text_to_date(text, &back) == 0 && back.year == d.year && back.month == d.month &&
                      back.day == d.day;
            if (!ok && ++failures < 5)
                ADD_FAILURE() << style << ": " << text;
        }
        EXPECT_EQ(failures, 0) << style;
    }
}

TEST(DateReader, FieldRules) {
    date_style_env style("us");
    struct {
        const char *text;
        int status;
        int y, m, d;
    } cases[] = {
        {"12-JAN-95", 0, 1995, 1, 12},
        {"1995/01/12", 0, 1995, 1, 12},
        {"01/12/95", 0, 1995, 1, 12}, // month first
        {"13/01/95", ST_DATE_VALUE, 0, 0, 0},
        {"12-jan-1995", 0, 1995, 1, 12},
        {"1995-Jan-12", 0, 1995, 1, 12},
        {"12-xjan-95", 0, 1995, 1, 12}, // a month word counts by its last three letters
        {"12-JANUARY-95", ST_DATE_STRING, 0, 0, 0},
        {"  3/4/2001 10:00", 0, 2001, 3, 4},
        {"\t3-4-2001", 0, 2001, 3, 4},
        {"1/1/0", 0, 1900, 1, 1},
        {"123/1/1", 0, 123, 1, 1},
        {"2001", ST_DATE_STRING, 0, 0, 0},
        {"1/2", ST_DATE_STRING, 0, 0, 0},
        {"1/2/12345", ST_DATE_STRING, 0, 0, 0},
        {"1/2/3/4", ST_DATE_STRING, 0, 0, 0},
        {"001/2/3", ST_DATE_STRING, 0, 0, 0},
        {"a/b/c", ST_DATE_STRING, 0, 0, 0},
        {"JAN/12/95", ST_DATE_STRING, 0, 0, 0}, // a month word only second
        {"", ST_DATE_STRING, 0, 0, 0},
        {"2001/13/01", ST_DATE_VALUE, 0, 0, 0},
        {"2001/feb/30", ST_DATE_VALUE, 0, 0, 0},
        {"9/10/1752", ST_DATE_VALUE, 0, 0, 0},
        {"0/10/1999", ST_DATE_VALUE, 0, 0, 0},
    };
    for (auto &c : cases) {
        date_rec_t d = date(7, 7, 7);
        ASSERT_EQ(text_to_date(c.text, &d), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(d.year, c.y) << c.text;
            EXPECT_EQ(d.month, c.m) << c.text;
            EXPECT_EQ(d.day, c.d) << c.text;
        } else {
            EXPECT_EQ(d.year, 7) << c.text; // unchanged
        }
    }
}

TEST(DateReader, UkStyleReadsDayFirst) {
    date_style_env style("uk");
    date_rec_t d{};
    ASSERT_EQ(text_to_date("05/03/2001", &d), 0);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 5);
    ASSERT_EQ(text_to_date("25/12/2001", &d), 0); // refused as month 25 before
    EXPECT_EQ(d.month, 12);
    ASSERT_EQ(text_to_date("12-JAN-95", &d), 0);
    EXPECT_EQ(d.month, 1);
    ASSERT_EQ(text_to_date("2001/03/05", &d), 0);
    EXPECT_EQ(d.day, 5);
}

TEST(TimeReader, FieldRules) {
    struct {
        const char *text;
        int status;
        int h, mi, s, ms;
    } cases[] = {
        {"13:05:09", 0, 13, 5, 9, 0},
        {"13:05:09.250", 0, 13, 5, 9, 250},
        {"13:05:09:5", 0, 13, 5, 9, 5},
        {"1:2:3", 0, 1, 2, 3, 0},
        {"  13:05:09  ", 0, 13, 5, 9, 0},
        {"03/01/1996 13:05:09:250", 0, 13, 5, 9, 250},
        {"03/01/1996", 0, 0, 0, 0, 0}, // a date alone is midnight
        {"03/01/1996   ", 0, 0, 0, 0, 0},
        {"24:00:00", ST_TIME_VALUE, 0, 0, 0, 0},
        {"12:60:00", ST_TIME_VALUE, 0, 0, 0, 0},
        {"12:00:60", ST_TIME_VALUE, 0, 0, 0, 0},
        {"12:00", ST_TIME_STRING, 0, 0, 0, 0},
        {"12:00:00.1234", ST_TIME_STRING, 0, 0, 0, 0},
        {"123:00:00", ST_TIME_STRING, 0, 0, 0, 0},
        {"12:00:00.", ST_TIME_STRING, 0, 0, 0, 0},
        {"12:00:00 x", ST_TIME_STRING, 0, 0, 0, 0}, // the time is the text after the blank
        {"12:00:00x", ST_TIME_STRING, 0, 0, 0, 0},
        {"abc", ST_TIME_STRING, 0, 0, 0, 0},
        {"", ST_TIME_STRING, 0, 0, 0, 0},
    };
    for (auto &c : cases) {
        time_rec_t t = time_of(7, 7, 7, 7);
        ASSERT_EQ(text_to_time(c.text, &t), c.status) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(t.hour, c.h) << c.text;
            EXPECT_EQ(t.minute, c.mi) << c.text;
            EXPECT_EQ(t.second, c.s) << c.text;
            EXPECT_EQ(t.msec, c.ms) << c.text;
        } else {
            EXPECT_EQ(t.hour, 7) << c.text;
        }
    }
}

TEST(TimestampReader, DateAndTime) {
    struct {
        const char *text;
        int status;
        int y, h, ms;
    } cases[] = {
        {"1996-03-01 13:05:09:250", 0, 1996, 13, 250},
        {"1996-03-01 13:05:09.250", 0, 1996, 13, 250},
        {"1996-03-01", 0, 1996, 0, 0},
        {"1996-03-01  ", 0, 1996, 0, 0},
        {"1996-02-30 10:00:00", ST_DATE_VALUE, 0, 0, 0},
        {"1996-03-01 25:00:00", ST_TIME_VALUE, 0, 0, 0},
        {"1996-03-01 xx", ST_TIME_STRING, 0, 0, 0},
        {"13:05:09", ST_DATE_STRING, 0, 0, 0},
    };
    for (auto &c : cases) {
        tstamp_rec_t s{date(7, 7, 7), time_of(7, 7, 7)};
        ASSERT_EQ(text_to_timestamp(c.text, &s), c.status) << c.text;
        EXPECT_EQ(s.date.year, c.status ? 7 : c.y) << c.text;
        if (c.status == 0) {
            EXPECT_EQ(s.time.hour, c.h) << c.text;
            EXPECT_EQ(s.time.msec, c.ms) << c.text;
        }
    }
}

// The timestamp text is cut at element boundaries to the caller's length and never written
// past it.
TEST(TimestampWriter, WithinTheArea) {
    const tstamp_rec_t s{date(1996, 3, 1), time_of(13, 5, 9, 250)};
    const std::string full = "1996-03-01 13:05:09:250";
    for (int size = 0; size <= 30; ++size) {
        std::vector<char> area(static_cast<std::size_t>(size) + (size == 0));
        area[0] = 'x';
        ASSERT_EQ(timestamp_to_text(&s, size, area.data()), 0) << size;
        std::string text = size ? area.data() : "";
        EXPECT_LT(text.size(), static_cast<std::size_t>(size ? size : 1)) << size;
        if (size >= 24) {
            EXPECT_EQ(text, full);
        }
    }
    char area[32];
    ASSERT_EQ(timestamp_to_text(&s, 11, area), 0);
    EXPECT_STREQ(area, "1996-03-01");
    ASSERT_EQ(timestamp_to_text(&s, 17, area), 0);
    EXPECT_STREQ(area, "1996-03-01 13:05");
    const tstamp_rec_t bad_time{date(1996, 3, 1), time_of(13, 5, 60)};
    EXPECT_EQ(timestamp_to_text(&bad_time, 32, area), ST_TIME_VALUE);
    const tstamp_rec_t bad_date{date(1996, 2, 30), time_of(13, 5, 9)};
    EXPECT_EQ(timestamp_to_text(&bad_date, 32, area), ST_DATE_VALUE);
}

TEST(DateReader, MonthAbbreviations) {
    EXPECT_EQ(month_from_abbrev("jan"), 1);
    EXPECT_EQ(month_from_abbrev("dec"), 12);
    EXPECT_EQ(month_from_abbrev("JAN"), ST_DATE_STRING);
    EXPECT_EQ(month_from_abbrev("ja"), ST_DATE_STRING);
    EXPECT_EQ(month_from_abbrev("xyz"), ST_DATE_STRING);
}

// One picture writes the date and the time of a timestamp.
TEST(TimestampWriter, UnderAPicture) {
    const tstamp_rec_t s{date(2001, 3, 5), time_of(13, 5, 9, 250)};
    char area[64];
    ASSERT_EQ(stamp_to_text(&s, "mm/dd/yy HH:MI:SS", sizeof area, area), 0);
    EXPECT_STREQ(area, "03/05/01 13:05:09");
    ASSERT_EQ(stamp_to_text(&s, "DD-Mon-YYYY HH12 PM, MLS", sizeof area, area), 0);
    EXPECT_STREQ(area, "05-Mar-2001 01 PM, 250");
    ASSERT_EQ(stamp_to_text(&s, "", sizeof area, area), 0);
    EXPECT_STREQ(area, "2001-03-05 13:05:09:250");
    ASSERT_EQ(stamp_to_text(&s, "YYYY-MM-DD HH24", 12, area), 0);
    EXPECT_STREQ(area, "2001-03-05 "); // cut at an element boundary
    const tstamp_rec_t bad_time{date(2001, 3, 5), time_of(24, 0, 0)};
    EXPECT_EQ(stamp_to_text(&bad_time, "HH", sizeof area, area), ST_TIME_VALUE);
    const tstamp_rec_t bad_date{date(2001, 2, 29), time_of(1, 0, 0)};
    EXPECT_EQ(stamp_to_text(&bad_date, "HH", sizeof area, area), ST_DATE_VALUE);
}
