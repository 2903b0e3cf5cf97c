// Date and time pictures: dates and times written as text under a picture and read from it.
#include "engine/runtime/datepic.h"

#include "engine/runtime/conf.h"
#include "engine/runtime/status.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// ---- date style ----

int style = -1;

const char *default_date_picture() {
    static const char *const pictures[3] = {"MM/DD/YYYY", "DD/MM/YYYY", "YYYY/MM/DD"};
    return pictures[date_style()];
}

// ---- picture elements ----

struct form_t {
    const char *text;
    pic_elem elem;
};

// Every written form an element is recognised in, longest first so that "MONTH" wins over
// "MON" and "Y,YYY" over "Y".
constexpr form_t forms[] = {
    {"SYYYY", PIC_SYEAR},
    {"syyyy", PIC_SYEAR},
    {"SSSSS", PIC_SECONDS_OF_DAY},
    {"sssss", PIC_SECONDS_OF_DAY},
    {"MONTH", PIC_MONTH_NAME},
    {"Month", PIC_MONTH_NAME},
    {"month", PIC_MONTH_NAME},
    {"Y,YYY", PIC_YEAR_COMMA},
    {"y,yyy", PIC_YEAR_COMMA},
    {"A.D.", PIC_ERA_POINTS},
    {"a.d.", PIC_ERA_POINTS},
    {"B.C.", PIC_ERA_POINTS},
    {"b.c.", PIC_ERA_POINTS},
    {"A.M.", PIC_MERIDIAN_POINTS},
    {"a.m.", PIC_MERIDIAN_POINTS},
    {"P.M.", PIC_MERIDIAN_POINTS},
    {"p.m.", PIC_MERIDIAN_POINTS},
    {"HH24", PIC_HOUR},
    {"hh24", PIC_HOUR},
    {"HH12", PIC_HOUR12},
    {"hh12", PIC_HOUR12},
    {"YYYY", PIC_YEAR4},
    {"yyyy", PIC_YEAR4},
    {"SCC", PIC_SCENTURY},
    {"scc", PIC_SCENTURY},
    {"DAY", PIC_DAY_NAME},
    {"Day", PIC_DAY_NAME},
    {"day", PIC_DAY_NAME},
    {"DDD", PIC_DAY_OF_YEAR},
    {"ddd", PIC_DAY_OF_YEAR},
    {"MON", PIC_MONTH_ABBREV},
    {"Mon", PIC_MONTH_ABBREV},
    {"mon", PIC_MONTH_ABBREV},
    {"MLS", PIC_MSEC},
    {"mls", PIC_MSEC},
    {"YYY", PIC_YEAR3},
    {"yyy", PIC_YEAR3},
    {"AD", PIC_ERA},
    {"ad", PIC_ERA},
    {"BC", PIC_ERA},
    {"bc", PIC_ERA},
    {"AM", PIC_MERIDIAN},
    {"am", PIC_MERIDIAN},
    {"PM", PIC_MERIDIAN},
    {"pm", PIC_MERIDIAN},
    {"CC", PIC_CENTURY},
    {"cc", PIC_CENTURY},
    {"DD", PIC_DAY},
    {"dd", PIC_DAY},
    {"DY", PIC_DAY_ABBREV},
    {"Dy", PIC_DAY_ABBREV},
    {"dy", PIC_DAY_ABBREV},
    {"MM", PIC_MONTH},
    {"mm", PIC_MONTH},
    {"MI", PIC_MINUTE},
    {"mi", PIC_MINUTE},
    {"TH", PIC_ORDINAL},
    {"Th", PIC_ORDINAL},
    {"th", PIC_ORDINAL},
    {"WW", PIC_WEEK_OF_YEAR},
    {"ww", PIC_WEEK_OF_YEAR},
    {"YY", PIC_YEAR2},
    {"yy", PIC_YEAR2},
    {"HH", PIC_HOUR},
    {"hh", PIC_HOUR},
    {"SS", PIC_SECOND},
    {"ss", PIC_SECOND},
    {"D", PIC_WEEKDAY},
    {"d", PIC_WEEKDAY},
    {"J", PIC_JULIAN},
    {"j", PIC_JULIAN},
    {"Q", PIC_QUARTER},
    {"q", PIC_QUARTER},
    {"W", PIC_WEEK_OF_MONTH},
    {"w", PIC_WEEK_OF_MONTH},
    {"Y", PIC_YEAR1},
    {"y", PIC_YEAR1},
};

// The element written at p, or PIC_LITERAL with length 0.
pic_elem element_at(const char *p, int *length) {
    for (const form_t &f : forms) {
        if (f.text[0] != *p)
            continue;
        std::size_t n = std::strlen(f.text);
        if (std::strncmp(p, f.text, n) == 0) {
            *length = static_cast<int>(n);
            return f.elem;
        }
    }
    *length = 0;
    return PIC_LITERAL;
}

// A letter that begins some written form without completing one ("H", "A" alone).
bool element_letter(char c) {
    for (const form_t &f : forms)
        if (f.text[0] == c)
            return true;
    return false;
}

int quoted_length(const char *p) {
    const char *close = std::strchr(p + 1, '"');
    return close ? static_cast<int>(close - p) + 1 : static_cast<int>(std::strlen(p));
}

bool is_date_elem(pic_elem e) { return e >= PIC_ERA && e <= PIC_YEAR_COMMA; }

// ---- writing ----

enum letter_case { LOWER, CAPITAL, UPPER };

letter_case case_of(const char *form) {
    if (std::islower(static_cast<unsigned char>(form[0])))
        return LOWER;
    return std::islower(static_cast<unsigned char>(form[1])) ? CAPITAL : UPPER;
}

void set_case(char *text, letter_case lc) {
    for (int i = 0; text[i]; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        bool upper = lc == UPPER || (lc == CAPITAL && i == 0);
        text[i] = static_cast<char>(upper ? std::toupper(c) : std::tolower(c));
    }
}

constexpr const char *month_names[12] = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",   "MAY",      "JUNE",
                                         "JULY",    "AUGUST",   "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};

// What a picture is written for: a date (with its day number and weekday) or a time.
struct subject_t {
    const date_rec_t *date = nullptr;
    int daynum = 0;
    int weekday = 0;
    const time_rec_t *time = nullptr;
};

// The ordinal suffix of the last character written so far (c1) and the one before it (c2).
void ordinal(const char *area, int used, char *out) {
    char c1 = used >= 1 ? area[used - 1] : 0;
    char c2 = used >= 2 ? area[used - 2] : 0;
    const char *s = "TH";
    if (c2 && c2 != '1') {
        if (c1 == '1')
            s = "ST";
        else if (c1 == '2')
            s = "ND";
        else if (c1 == '3')
            s = "RD";
    }
    std::strcpy(out, s);
}

void date_text(pic_elem e, const char *form, const subject_t &s, const char *area, int used, char *out) {
    const date_rec_t &d = *s.date;
    int y = d.year;
    switch (e) {
    case PIC_ERA: std::strcpy(out, "AD"); break;
    case PIC_ERA_POINTS: std::strcpy(out, "A.D."); break;
    case PIC_CENTURY: std::sprintf(out, "%02d", y / 100 + 1); break;
    case PIC_SCENTURY: std::sprintf(out, " %02d", y / 100 + 1); break;
    case PIC_WEEKDAY: std::sprintf(out, "%1d", s.weekday + 1); break;
    case PIC_DAY_NAME: std::sprintf(out, "%-9.9s", date_day_name(s.weekday)); break;
    case PIC_DAY: std::sprintf(out, "%02d", d.day); break;
    case PIC_DAY_OF_YEAR: std::sprintf(out, "%03d", date_day_of_year(&d)); break;
    case PIC_DAY_ABBREV: std::sprintf(out, "%3.3s", date_day_name(s.weekday)); break;
    case PIC_JULIAN: std::sprintf(out, "%08d", s.daynum); break;
    case PIC_MONTH: std::sprintf(out, "%02d", d.month); break;
    case PIC_MONTH_ABBREV: std::sprintf(out, "%-3.3s", month_names[d.month - 1]); break;
    case PIC_MONTH_NAME: std::sprintf(out, "%-9.9s", month_names[d.month - 1]); break;
    case PIC_QUARTER: std::sprintf(out, "%1d", (d.month - 1) / 3 + 1); break;
    case PIC_SYEAR: std::sprintf(out, " %04d", y); break;
    case PIC_ORDINAL: ordinal(area, used, out); break;
    case PIC_WEEK_OF_MONTH: std::sprintf(out, "%1d", (d.day - 1) / 7 + 1); break;
    case PIC_WEEK_OF_YEAR: std::sprintf(out, "%02d", (date_day_of_year(&d) - 1) / 7 + 1); break;
    case PIC_YEAR1: std::sprintf(out, "%1d", y % 10); break;
    case PIC_YEAR2: std::sprintf(out, "%02d", y % 100); break;
    case PIC_YEAR3: std::sprintf(out, "%03d", y % 1000); break;
    case PIC_YEAR4: std::sprintf(out, "%04d", y); break;
    case PIC_YEAR_COMMA:
        if (y > 999)
            std::sprintf(out, "%1d,%03d", y / 1000, y % 1000);
        else
            std::sprintf(out, "%05d", y);
        break;
    default: *out = 0; break;
    }
    if (e == PIC_DAY_NAME || e == PIC_DAY_ABBREV || e == PIC_MONTH_ABBREV || e == PIC_MONTH_NAME || e == PIC_ORDINAL)
        set_case(out, case_of(form));
}

void time_text(pic_elem e, const char *form, const time_rec_t &t, char *out) {
    bool am = t.hour >= 1 && t.hour <= 11;
    switch (e) {
    case PIC_MERIDIAN: std::strcpy(out, am ? "AM" : "PM"); break;
    case PIC_MERIDIAN_POINTS: std::strcpy(out, am ? "A.M." : "P.M."); break;
    case PIC_HOUR: std::sprintf(out, "%02d", t.hour); break;
    case PIC_HOUR12: std::sprintf(out, "%02d", t.hour < 12 ? t.hour : t.hour - 12); break;
    case PIC_MINUTE: std::sprintf(out, "%02d", t.minute); break;
    case PIC_SECOND: std::sprintf(out, "%02d", t.second); break;
    case PIC_SECONDS_OF_DAY: std::sprintf(out, "%05d", t.hour * 3600 + t.minute * 60 + t.second); break;
    case PIC_MSEC: std::sprintf(out, "%03d", t.msec); break;
    default: *out = 0; return;
    }
    if ((e == PIC_MERIDIAN || e == PIC_MERIDIAN_POINTS) && case_of(form) == LOWER)
        set_case(out, LOWER);
}

// The characters a literal writes: all but the double quote, two apostrophes as one. Counts
// them only when out is null.
int literal_text(const char *p, int length, char *out) {
    int n = 0;
    for (int i = 0; i < length; ++i) {
        if (p[i] == '"')
            continue;
        if (p[i] == '\'' && i + 1 < length && p[i + 1] == '\'')
            ++i;
        if (out)
            out[n] = p[i];
        ++n;
    }
    return n;
}

// The date of a subject with its day number and weekday; -20229 for an invalid date.
int set_date(subject_t &s, const date_rec_t *date) {
    s.date = date;
    if (int st = date_to_daynum(date, &s.daynum))
        return st;
    s.weekday = (s.daynum % 7 + 7) % 7;
    return ST_OK;
}

// Writes the picture element by element into an area of at least 2 characters.
void write_picture(const subject_t &s, const char *picture, int size, char *area) {
    int used = 0;
    area[0] = 0;
    for (const char *p = picture; *p && used + 1 < size;) {
        int length = 0;
        pic_elem e = pic_token(p, &length);
        char text[32] = "";
        int n = 0;
        if (e == PIC_LITERAL)
            n = literal_text(p, length, nullptr);
        else if (is_date_elem(e) && s.date)
            date_text(e, p, s, area, used, text);
        else if (!is_date_elem(e) && s.time)
            time_text(e, p, *s.time, text);
        if (e != PIC_LITERAL)
            n = static_cast<int>(std::strlen(text));
        if (n > 0 && used + n + 1 <= size) {
            if (e == PIC_LITERAL)
                literal_text(p, length, area + used);
            else
                std::memcpy(area + used, text, static_cast<std::size_t>(n));
            // Day 01 followed by the ordinal suffix writes " 1ST".
            if (e == PIC_ORDINAL && used >= 2 && area[used - 2] == '0')
                area[used - 2] = ' ';
            used += n;
            area[used] = 0;
        }
        p += length;
    }
}

// ---- reading ----

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

const char *skip_blanks(const char *p) {
    while (is_blank(*p))
        ++p;
    return p;
}

struct field_t {
    const char *p;
    int n;
};

bool all_digits(field_t f, int max_digits) {
    if (f.n < 1 || f.n > max_digits)
        return false;
    for (int i = 0; i < f.n; ++i)
        if (!is_digit(f.p[i]))
            return false;
    return true;
}

// The leading number of a field, as str_to_int reads it (a word reads as 0).
int leading_number(field_t f) {
    int i = 0;
    bool negative = false;
    if (i < f.n && (f.p[i] == '+' || f.p[i] == '-'))
        negative = f.p[i++] == '-';
    long value = 0;
    for (; i < f.n && is_digit(f.p[i]) && value < 100000; ++i)
        value = value * 10 + (f.p[i] - '0');
    return static_cast<int>(negative ? -value : value);
}

// A month word: its last three letters, lower-cased.
int month_word(field_t f) {
    if (f.n < 3)
        return ST_DATE_STRING;
    char low[4];
    for (int i = 0; i < 3; ++i)
        low[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(f.p[f.n - 3 + i])));
    low[3] = 0;
    return month_from_abbrev(low);
}

bool is_word(field_t f) { return f.n > 0 && is_alpha(f.p[0]); }

// A month field: a word where the order allows one, else one or two digits.
int month_field(field_t f, bool word_allowed, int *month) {
    if (word_allowed && is_word(f)) {
        int m = month_word(f);
        if (m < 0)
            return m;
        *month = m;
        return ST_OK;
    }
    if (!all_digits(f, 2))
        return ST_DATE_STRING;
    *month = leading_number(f);
    return ST_OK;
}

// The date text of a reader: fields, order and digit counts (-20230); the values unchecked.
int parse_date(const char *text, int *year, int *month, int *day) {
    const char *p = skip_blanks(text);
    const char *end = p;
    while (*end && !is_blank(*end))
        ++end;
    const char *s1 = p;
    while (s1 < end && *s1 != '/' && *s1 != '-')
        ++s1;
    const char *s2 = s1 < end ? s1 + 1 : end;
    while (s2 < end && *s2 != '/' && *s2 != '-')
        ++s2;
    if (s2 >= end)
        return ST_DATE_STRING;
    field_t f1{p, static_cast<int>(s1 - p)};
    field_t f2{s1 + 1, static_cast<int>(s2 - s1 - 1)};
    field_t f3{s2 + 1, static_cast<int>(end - s2 - 1)};

    if (leading_number(f1) >= 100) { // year first
        if (!all_digits(f1, 4) || !all_digits(f3, 2))
            return ST_DATE_STRING;
        if (int st = month_field(f2, true, month))
            return st;
        *year = leading_number(f1);
        *day = leading_number(f3);
        return ST_OK;
    }
    field_t day_f = f2, month_f = f1;
    // A month word second, or the "uk" style, puts the day first: the style's own text reads
    // back as it was written.
    if (is_word(f2) || date_style() == 1) {
        day_f = f1;
        month_f = f2;
    }
    if (!all_digits(day_f, 2) || !all_digits(f3, 4))
        return ST_DATE_STRING;
    if (int st = month_field(month_f, month_f.p == f2.p, month))
        return st;
    *day = leading_number(day_f);
    *year = leading_number(f3);
    if (*year < 100)
        *year += 1900;
    return ST_OK;
}

// "h:m:s" with one or two digits each, then optionally "." or ":" and one to three digits of
// milliseconds, then only blanks.
int parse_time(const char *text, time_rec_t *time) {
    const char *p = skip_blanks(text);
    int part[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        if (i > 0) {
            bool sep = *p == ':' || (i == 3 && *p == '.');
            if (!sep) {
                if (i == 3)
                    break;
                return ST_TIME_STRING;
            }
            ++p;
        }
        int digits = 0;
        for (; is_digit(*p) && digits < 4; ++p, ++digits)
            part[i] = part[i] * 10 + (*p - '0');
        if (digits < 1 || digits > (i == 3 ? 3 : 2))
            return ST_TIME_STRING;
    }
    if (*skip_blanks(p))
        return ST_TIME_STRING;
    if (part[0] > 23 || part[1] > 59 || part[2] > 59)
        return ST_TIME_VALUE;
    *time = {static_cast<std::uint8_t>(part[0]), static_cast<std::uint8_t>(part[1]), static_cast<std::uint8_t>(part[2]),
             0, static_cast<std::uint16_t>(part[3])};
    return ST_OK;
}

// The text after the first blank that follows the leading blanks, when non-blanks follow it.
const char *after_date(const char *text) {
    const char *p = skip_blanks(text);
    while (*p && !is_blank(*p))
        ++p;
    if (!*p)
        return nullptr;
    const char *rest = skip_blanks(p);
    return *rest ? rest : nullptr;
}

} // namespace

int date_style() {
    if (style < 0)
        date_conf_init();
    return style;
}

void date_conf_init() {
    unsigned char value = 0;
    style = conf_get_item("", 34, 1, &value) == 0 && value <= 2 ? value : 0;
}

pic_elem pic_token(const char *picture, int *length) {
    pic_elem e = element_at(picture, length);
    if (*length > 0)
        return e;
    if (*picture == '"') {
        *length = quoted_length(picture);
        return PIC_LITERAL;
    }
    if (element_letter(*picture)) {
        *length = 1;
        return PIC_LITERAL;
    }
    // Plain literal text runs on over quoted literals and incomplete element letters.
    const char *p = picture + 1;
    while (*p) {
        int n = 0;
        element_at(p, &n);
        if (n > 0)
            break;
        p += *p == '"' ? quoted_length(p) : 1;
    }
    *length = static_cast<int>(p - picture);
    return PIC_LITERAL;
}

int date_to_text(const date_rec_t *date, const char *picture, int size, char *area) {
    if (!picture || !*picture)
        picture = default_date_picture();
    if (size >= 1)
        area[0] = 0;
    if (size < 2)
        return ST_OK;
    subject_t s;
    if (int st = set_date(s, date))
        return st;
    write_picture(s, picture, size, area);
    return ST_OK;
}

int time_to_text(const time_rec_t *time, const char *picture, int size, char *area) {
    if (!picture || !*picture)
        picture = "HH24:MI:SS:MLS";
    if (size >= 1)
        area[0] = 0;
    if (size < 2)
        return ST_OK;
    int ms = 0;
    if (int st = time_to_ms(time, &ms))
        return st;
    subject_t s;
    s.time = time;
    write_picture(s, picture, size, area);
    return ST_OK;
}

int timestamp_to_text(const tstamp_rec_t *stamp, int size, char *area) {
    int n = 0;
    if (int st = date_to_daynum(&stamp->date, &n))
        return st;
    if (int st = time_to_ms(&stamp->time, &n))
        return st;
    if (int st = date_to_text(&stamp->date, "yyyy-mm-dd", size, area))
        return st;
    int used = size >= 1 ? static_cast<int>(std::strlen(area)) : 0;
    if (used + 4 > size) // no room for a blank and the first time element
        return ST_OK;
    area[used++] = ' ';
    area[used] = 0;
    return time_to_text(&stamp->time, "HH24:MI:SS:MLS", size - used, area + used);
}

int stamp_to_text(const tstamp_rec_t *stamp, const char *picture, int size, char *area) {
    if (!picture || !*picture)
        return timestamp_to_text(stamp, size, area);
    subject_t s;
    if (int st = set_date(s, &stamp->date))
        return st;
    int ms = 0;
    if (int st = time_to_ms(&stamp->time, &ms))
        return st;
    s.time = &stamp->time;
    if (size >= 1)
        area[0] = 0;
    if (size >= 2)
        write_picture(s, picture, size, area);
    return ST_OK;
}

int text_to_date(const char *text, date_rec_t *date) {
    int y = 0, m = 0, d = 0;
    if (int st = parse_date(text, &y, &m, &d))
        return st;
    date_rec_t r{static_cast<std::int16_t>(y), static_cast<std::uint8_t>(m), static_cast<std::uint8_t>(d)};
    int n = 0;
    if (int st = date_to_daynum(&r, &n))
        return st;
    *date = r;
    return ST_OK;
}

int text_to_time(const char *text, time_rec_t *time) {
    const char *t = after_date(text);
    if (!t) {
        int y, m, d;
        if (parse_date(text, &y, &m, &d) == ST_OK) {
            *time = {0, 0, 0, 0, 0}; // a date alone: midnight
            return ST_OK;
        }
        t = text;
    }
    return parse_time(t, time);
}

int text_to_timestamp(const char *text, tstamp_rec_t *stamp) {
    tstamp_rec_t r{};
    if (int st = text_to_date(text, &r.date))
        return st;
    if (const char *t = after_date(text))
        if (int st = parse_time(t, &r.time))
            return st;
    *stamp = r;
    return ST_OK;
}

int month_from_abbrev(const char *abbrev) {
    static const char *const months[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                           "jul", "aug", "sep", "oct", "nov", "dec"};
    for (int i = 0; i < 12; ++i)
        if (std::strncmp(abbrev, months[i], 3) == 0)
            return i + 1;
    return ST_DATE_STRING;
}
