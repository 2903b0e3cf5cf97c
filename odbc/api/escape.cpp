// The ODBC escape clauses of a statement text, rewritten in place, and the text's class.
#include "odbc/api/escape.h"

#include "odbc/api/handles.h"
#include "odbc/api/sqlstate.h"

#include <strings.h>

#include <cctype>
#include <cstring>

namespace {

enum token : int { TK_OPEN = 3, TK_CLOSE = 4, TK_END = 6, TK_VENDOR_OPEN = 8, TK_VENDOR_CLOSE = 9 };

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The kinds of date and time escape, by the literal their body must hold.
enum literal_kind : int { LIT_DATE, LIT_TIME, LIT_TIMESTAMP };

// Reads n digits at *p into *value.
bool digits(const char *&p, const char *end, int n, int *value) {
    *value = 0;
    for (int i = 0; i < n; ++i, ++p) {
        if (p >= end || *p < '0' || *p > '9')
            return false;
        *value = *value * 10 + (*p - '0');
    }
    return true;
}

bool separator(const char *&p, const char *end, char c) { return p < end && *p++ == c; }

// "yyyy-mm-dd" of a day that exists.
bool date_ok(const char *&p, const char *end) {
    int y, m, d;
    if (!digits(p, end, 4, &y) || !separator(p, end, '-') || !digits(p, end, 2, &m) || !separator(p, end, '-') ||
        !digits(p, end, 2, &d))
        return false;
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return y >= 1 && m >= 1 && m <= 12 && d >= 1 && d <= month_days[m - 1] + (m == 2 && leap);
}

// "hh:mm:ss" of a time of day.
bool time_ok(const char *&p, const char *end) {
    int h, m, s;
    return digits(p, end, 2, &h) && separator(p, end, ':') && digits(p, end, 2, &m) && separator(p, end, ':') &&
           digits(p, end, 2, &s) && h <= 23 && m <= 59 && s <= 59;
}

// The body of a {d}, {t} or {ts} literal holds a date, a time, or a date, a blank, a time and
// an optional fraction of up to nine digits.
bool literal_ok(literal_kind kind, const char *p, const char *end) {
    bool ok = kind == LIT_TIME ? time_ok(p, end) : date_ok(p, end);
    if (ok && kind == LIT_TIMESTAMP) {
        ok = separator(p, end, ' ') && time_ok(p, end);
        if (ok && p < end && *p == '.') {
            const char *fraction = ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            ok = p > fraction && p - fraction <= 9;
        }
    }
    return ok && p == end;
}

struct scanner_t {
    char *text;
    int length;
    int pos = 0;
    int markers = 0;
    bool unterminated = false; // a quote runs to the end: the parser reports it

    bool at(int p, const char *word) const {
        int n = static_cast<int>(std::strlen(word));
        return p + n <= length && std::memcmp(text + p, word, static_cast<std::size_t>(n)) == 0;
    }
    void skip_space(int *p) const {
        while (*p < length && is_space(text[*p]))
            ++*p;
    }
    // The word at *p, compared after lower-casing exactly its own number of characters.
    bool take_word(int *p, const char *word) const {
        skip_space(p);
        int n = static_cast<int>(std::strlen(word));
        if (*p + n > length)
            return false;
        for (int i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[*p + i])) != word[i])
                return false;
        *p += n;
        return true;
    }
    // Past the quote that closes the one at p; -1 when it is not closed.
    int past_quote(int p) const {
        const char q = text[p];
        for (int i = p + 1; i < length; ++i)
            if (text[i] == q)
                return i + 1;
        return -1;
    }
    // "vendor(microsoft),product(odbc)" after "--(*": the position after its ')' or -1.
    int vendor_end(int p) const {
        const char *parts[] = {"vendor", "(", "microsoft", ")", ",", "product", "(", "odbc", ")"};
        for (const char *part : parts)
            if (!take_word(&p, part))
                return -1;
        return p;
    }

    // Quotes, markers, braces and the first characters of "*)--" and "--(*": any other
    // character is passed over at once.
    static bool may_start_token(char c) {
        return c == '"' || c == '\'' || c == '?' || c == '{' || c == '}' || c == '*' || c == '-';
    }

    // The next token from pos: its kind and [*start, pos) its extent.
    int next(int *start) {
        while (pos < length) {
            char c = text[pos];
            if (!may_start_token(c)) {
                ++pos;
                continue;
            }
            if (c == '"' || c == '\'') {
                int end = past_quote(pos);
                if (end < 0) {
                    unterminated = true;
                    pos = length;
                    break;
                }
                pos = end;
                continue;
            }
            *start = pos;
            if (c == '?') {
                ++markers, ++pos;
            } else if (c == '{') {
                return ++pos, TK_OPEN;
            } else if (c == '}') {
                return ++pos, TK_CLOSE;
            } else if (at(pos, "*)--")) {
                return pos += 4, TK_VENDOR_CLOSE;
            } else if (at(pos, "--(*")) {
                int end = vendor_end(pos + 4);
                if (end < 0)
                    return OE_ESCAPE;
                return pos = end, TK_VENDOR_OPEN;
            } else {
                ++pos;
            }
        }
        *start = pos;
        return TK_END;
    }

    void blank(int from, int to) { std::memset(text + from, ' ', static_cast<std::size_t>(to - from)); }

    // The escape keyword after an opener; blanks what the engine must not see. 0, -21, or
    // -55 for a date or time literal of an impossible or malformed value.
    int keyword() {
        int p = pos;
        for (;;) {
            skip_space(&p);
            if (p < length && (text[p] == '\'' || text[p] == '"')) {
                int end = past_quote(p);
                if (end < 0)
                    return OE_ESCAPE;
                p = end;
                continue;
            }
            break;
        }
        if (p >= length)
            return OE_ESCAPE;
        auto letter = [&](int i, char lower) {
            return p + i < length && std::tolower(static_cast<unsigned char>(text[p + i])) == lower;
        };
        auto space = [&](int i) { return p + i < length && is_space(text[p + i]); };
        int blanked = 0;      // letters of the keyword to blank
        bool literal = false; // a quoted literal must follow
        literal_kind kind = LIT_DATE;
        int kept = 0; // letters of a keyword left in the text
        if (take_word_at(p, "call") && space(4)) {
            kept = 4;
        } else if (take_word_at(p, "escape") && space(6)) {
            kept = 6;
        } else if (letter(0, 't') && letter(1, 's') && space(2)) {
            blanked = 2, literal = true, kind = LIT_TIMESTAMP;
        } else if (letter(0, 't') && space(1) && p + 2 < length) {
            blanked = 1, literal = true, kind = LIT_TIME;
        } else if (letter(0, 'd') && space(1)) {
            blanked = 1, literal = true;
        } else if (letter(0, 'f') && letter(1, 'n') && space(2)) {
            blanked = 2;
        } else if (letter(0, 'o') && letter(1, 'j') && space(2)) {
            blanked = 2;
        } else {
            return OE_ESCAPE;
        }
        blank(p, p + blanked);
        pos = p + blanked + kept;
        if (literal) {
            const char *q = static_cast<const char *>(
                std::memchr(text + pos, '\'', static_cast<std::size_t>(length - pos)));
            const char *close = q ? static_cast<const char *>(
                                        std::memchr(q + 1, '\'', static_cast<std::size_t>(text + length - q - 1)))
                                  : nullptr;
            if (!close)
                return OE_ESCAPE;
            if (!literal_ok(kind, q + 1, close))
                return OE_DATETIME;
        }
        return 0;
    }

    bool take_word_at(int p, const char *word) const {
        int n = static_cast<int>(std::strlen(word));
        if (p + n > length)
            return false;
        for (int i = 0; i < n; ++i)
            if (std::tolower(static_cast<unsigned char>(text[p + i])) != word[i])
                return false;
        return true;
    }
};

} // namespace

int esc_rewrite(char *text, int length, int *markers) {
    scanner_t s{text, length};
    int braces = 0, vendors = 0;
    for (;;) {
        int start = 0;
        int tk = s.next(&start);
        switch (tk) {
        case TK_END:
            if ((braces || vendors) && !s.unterminated)
                return OE_ESCAPE;
            *markers = s.markers;
            return 0;
        case TK_CLOSE:
        case TK_VENDOR_CLOSE: {
            int &open = tk == TK_CLOSE ? braces : vendors;
            if (open == 0)
                return OE_ESCAPE;
            --open;
            s.blank(start, s.pos);
            break;
        }
        case TK_OPEN:
        case TK_VENDOR_OPEN:
            s.blank(start, s.pos);
            if (int st = s.keyword())
                return st;
            ++(tk == TK_OPEN ? braces : vendors);
            break;
        default: return tk; // a scanner failure
        }
    }
}

namespace {

bool is_word_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$'; }

// The keyword at *p as a whole word (any case); *p moves past it.
bool take_keyword(const char **p, const char *word) {
    const std::size_t n = std::strlen(word);
    if (strncasecmp(*p, word, n) != 0 || is_word_char((*p)[n]))
        return false;
    *p += n;
    return true;
}

const char *skip_blanks(const char *p) {
    while (*p && is_space(*p))
        ++p;
    return p;
}

} // namespace

// COMMIT and ROLLBACK are the ODBC layer's own only as the whole text, with or without WORK;
// any other text beginning with them is the parser's to judge.
int stmt_classify(const char *text) {
    const char *p = text;
    while (*p && (is_space(*p) || *p == '(' || *p == '{'))
        ++p;
    if (take_keyword(&p, "select"))
        return CLS_SELECT;
    if (take_keyword(&p, "call"))
        return CLS_CALL;
    const char *start = skip_blanks(text);
    for (int cls : {CLS_COMMIT, CLS_ROLLBACK}) {
        p = start;
        if (!take_keyword(&p, cls == CLS_COMMIT ? "commit" : "rollback"))
            continue;
        p = skip_blanks(p);
        if (take_keyword(&p, "work"))
            p = skip_blanks(p);
        return *p ? CLS_OTHER : cls;
    }
    return CLS_OTHER;
}
