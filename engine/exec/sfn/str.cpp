// String extraction and search functions. Positions count from 1; start positions, counts,
// occurrences and codes are read as smallints.
//
//   concat      two texts joined, at most 901 characters
//   substr      a part by start and count (a negative start counts from the end)
//   length      the characters of the value's text
//   instr, locate   the position of a pattern
//   prefix, suffix  the text up to or after a delimiter
//   ascii, chr      a first byte's code, a code's character
#include "engine/exec/expr.h"
#include "engine/exec/sfn/routines.h"

#include <cctype>
#include <cstring>
#include <string_view>

namespace {

bool is(const data_t *v, dtype_id t) { return v->type() == t; }

constexpr int JOINED = 901; // characters concat may join

// length and ascii: one character argument, a smallint result of the length given.
status_t one_text_small(status_t &st, std::int32_t &type, std::int16_t &len, int argc, data_t **argv, int length) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_SMALLINT, length);
}

// A position argument of instr, locate, prefix and suffix: NULL or below 1 is -20068.
status_t position(const data_t *v, int &out) {
    std::int16_t n = 0;
    if (v->is_null())
        return ST_BAD_ARGS;
    if (status_t st = sfn_small(v, n); st != ST_OK)
        return st;
    if (n < 1)
        return ST_BAD_ARGS;
    out = n;
    return ST_OK;
}

// A constant start or count of substr, or none when the argument is not known yet.
bool known_int(const data_t *v, std::int32_t &out) { return !v->is_null() && sfn_int(v, out) == ST_OK; }

// prefix and suffix: the string from the position on (rest) and the first delimiter in it (at;
// null for none, and for a NULL or empty delimiter, of which only the first character counts).
// False, the result NULL, for a NULL string or one shorter than the position, and on failure.
bool delimited(status_t &st, data_t **argv, char (&text)[SFN_BUF], char *&rest, char *&at) {
    st = ST_OK;
    if (argv[0]->is_null())
        return false;
    int from = 0;
    if ((st = position(argv[1], from)) != ST_OK)
        return false;
    char delim[2] = "";
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK ||
        (!argv[2]->is_null() && (st = sfn_text(argv[2], delim, sizeof delim)) != ST_OK))
        return false;
    if (std::strlen(text) < static_cast<std::size_t>(from - 1))
        return false;
    rest = text + from - 1;
    at = delim[0] ? std::strchr(rest, delim[0]) : nullptr;
    return true;
}

} // namespace

SFN_CHECK(sfn_chk_concat) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !sfn_is_char(argv[1]))
        return st = ST_INCONSISTENT;
    int a = argv[0]->data_max_hostsize(), b = argv[1]->data_max_hostsize();
    if (a < 0 || b < 0)
        return st = ST_OVERFLOW;
    if (a >= 902 || b >= 902)
        return st = ST_ARRAY_SIZE;
    return sfn_set(st, type, len, DT_VARCHAR, a + b >= 902 ? 900 : a + b);
}

// The length from the constant start and count, counted as the evaluation counts them.
SFN_CHECK(sfn_chk_substr) {
    if ((st = sfn_count(argc, 2, 3)) != ST_OK)
        return st;
    dtype_id t = argv[0]->type();
    if ((t != DT_VARCHAR && t != DT_CHAR && t != DT_ROWID) || !argv[1]->data_can_convert(DT_SMALLINT) ||
        (argc == 3 && !argv[2]->data_can_convert(DT_SMALLINT)))
        return st = ST_INCONSISTENT;
    int whole = argv[0]->data_max_hostsize();
    dtype_id result = t == DT_VARCHAR ? DT_VARCHAR : DT_CHAR;
    std::int32_t s = 0;
    if (!known_int(argv[1], s))
        return sfn_set(st, type, len, result, whole);
    if (s < -whole)
        s = -whole;
    if (s < 0) {
        s += whole;
    } else {
        if (s > whole)
            s = whole;
        if (s > 0)
            s -= 1;
    }
    int rest = whole - s;
    std::int32_t n = 0;
    if (argc == 3 && known_int(argv[2], n) && rest >= n)
        rest = n;
    return sfn_set(st, type, len, result, rest);
}

SFN_CHECK(sfn_chk_length) { return one_text_small(st, type, len, argc, argv, 2); }

SFN_CHECK(sfn_chk_instr) {
    if ((st = sfn_count(argc, 2, 4)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !sfn_is_char(argv[1]))
        return st = ST_INCONSISTENT;
    for (int i = 2; i < argc; ++i)
        if (!is(argv[i], DT_INTEGER))
            return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_INTEGER, 10);
}

SFN_CHECK(sfn_chk_locate) {
    if ((st = sfn_count(argc, 2, 3)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !sfn_is_char(argv[1]) || (argc == 3 && !argv[2]->data_can_convert(DT_SMALLINT)))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_INTEGER, 10);
}

// prefix and suffix
SFN_CHECK(sfn_chk_prefix) {
    if ((st = sfn_count(argc, 3, 3)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !argv[1]->data_can_convert(DT_SMALLINT) || !sfn_is_char(argv[2]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_VARCHAR, argv[0]->data_max_hostsize());
}

SFN_CHECK(sfn_chk_ascii) { return one_text_small(st, type, len, argc, argv, 6); }

SFN_CHECK(sfn_chk_chr) {
    (void)argv;
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    return sfn_set(st, type, len, DT_CHAR, 1);
}

// ---------------------------------------------------------------------------------------------
// Evaluation

// At most 901 characters are joined: a varchar argument gives up trailing blanks of the second
// text to stay within them, two char arguments do not.
SFN_EVAL(sfn_concat) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    char joined[2 * SFN_BUF];
    char *y = joined + SFN_BUF;
    if ((st = sfn_text(argv[0], joined, SFN_BUF)) != ST_OK || (st = sfn_text(argv[1], y, SFN_BUF)) != ST_OK)
        return st;
    const std::size_t n = std::strlen(joined);
    std::size_t m = std::strlen(y);
    if (n + m > JOINED) {
        if (is(argv[0], DT_CHAR) && is(argv[1], DT_CHAR))
            return st = ST_ARRAY_SIZE;
        while (n + m > JOINED && y[m - 1] == ' ')
            --m;
        if (n + m > JOINED)
            return st = ST_ARRAY_SIZE;
    }
    std::memmove(joined + n, y, m);
    joined[n + m] = '\0';
    return st = sfn_put_text(result, joined, static_cast<int>(n + m) + 1);
}

// A start of 0 or 1 is the first character; a start outside the text, or a count below 1, is
// NULL.
SFN_EVAL(sfn_substr) {
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null() || (argc == 3 && argv[2]->is_null()))
        return st;
    char text[SFN_BUF];
    std::int16_t start = 0, count = 0;
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK || (st = sfn_small(argv[1], start)) != ST_OK ||
        (argc == 3 && (st = sfn_small(argv[2], count)) != ST_OK))
        return st;
    const int d = static_cast<int>(std::strlen(text));
    int s = start;
    if (s < -d || s > d)
        return st;
    if (s < 0)
        s += d;
    else if (s > 0)
        --s;
    int n = d - s;
    if (argc == 3) {
        if (count < 1)
            return st;
        n = std::min<int>(count, n);
    }
    text[s + n] = '\0';
    return st = sfn_put_text(result, text + s, n + 1);
}

SFN_EVAL(sfn_length) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null())
        return st;
    return st = sfn_put_small(result, static_cast<std::int16_t>(argv[0]->data_hostsize() - 1));
}

// Occurrences never overlap; an empty pattern is never found.
SFN_EVAL(sfn_instr) {
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    int start = 1, wanted = 1;
    if ((argc >= 3 && (st = position(argv[2], start)) != ST_OK) ||
        (argc == 4 && (st = position(argv[3], wanted)) != ST_OK))
        return st;
    char text[SFN_BUF], pattern[SFN_BUF];
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK ||
        (st = sfn_text(argv[1], pattern, sizeof pattern)) != ST_OK)
        return st;
    const std::string_view s(text), p(pattern);
    int found = 0, seen = 0;
    for (std::size_t at = static_cast<std::size_t>(start - 1); !p.empty() && at < s.size();) {
        if (at + p.size() > s.size() || s.compare(at, p.size(), p) != 0) {
            ++at;
            continue;
        }
        if (++seen == wanted) {
            found = static_cast<int>(at) + 1;
            break;
        }
        at += p.size();
    }
    return st = sfn_put_small(result, static_cast<std::int16_t>(found));
}

// The first occurrence from the start on; an empty pattern is found at the start.
SFN_EVAL(sfn_locate) {
    st = ST_OK;
    if (argv[0]->is_null() || argv[1]->is_null())
        return st;
    int start = 1;
    if (argc == 3 && (st = position(argv[2], start)) != ST_OK)
        return st;
    char pattern[SFN_BUF + 1], text[SFN_BUF + 1];
    if ((st = sfn_text(argv[0], pattern, sizeof pattern)) != ST_OK ||
        (st = sfn_text(argv[1], text, sizeof text)) != ST_OK)
        return st;
    const std::string_view s(text), p(pattern);
    const std::size_t from = static_cast<std::size_t>(start - 1);
    std::size_t at = s.size() < p.size() || s.size() - p.size() < from ? std::string_view::npos : s.find(p, from);
    return st = sfn_put_int(result, at == std::string_view::npos ? 0 : static_cast<std::int32_t>(at) + 1);
}

// The text from the position up to the first delimiter after it, or to the end.
SFN_EVAL(sfn_prefix) {
    (void)argc;
    char text[SFN_BUF];
    char *rest = nullptr, *at = nullptr;
    if (!delimited(st, argv, text, rest, at))
        return st;
    if (at)
        *at = '\0';
    return st = sfn_put_text(result, rest, static_cast<int>(std::strlen(rest)) + 1);
}

// The text after the first delimiter from the position on; NULL when nothing follows one.
SFN_EVAL(sfn_suffix) {
    (void)argc;
    char text[SFN_BUF];
    char *rest = nullptr, *at = nullptr;
    if (!delimited(st, argv, text, rest, at) || !at || !at[1])
        return st;
    return st = sfn_put_text(result, at + 1, static_cast<int>(std::strlen(at + 1)) + 1);
}

// The first byte as a signed 8-bit number; 0 for an empty text.
SFN_EVAL(sfn_ascii) {
    (void)argc;
    char text[SFN_BUF];
    if (!sfn_arg_text(st, argv[0], text, sizeof text))
        return st;
    return st = sfn_put_small(result, static_cast<signed char>(text[0]));
}

// A letter, digit, punctuation character or blank by the C library's classes; any other code
// is a blank.
SFN_EVAL(sfn_chr) {
    (void)argc;
    st = ST_OK;
    if (argv[0]->is_null())
        return st;
    std::int16_t code = 0;
    if ((st = sfn_small(argv[0], code)) != ST_OK)
        return st;
    const bool shown = code >= 0 && code <= 255 &&
                       (std::isupper(code) || std::islower(code) || std::isdigit(code) || std::ispunct(code) ||
                        std::isblank(code));
    const char text[2] = {shown ? static_cast<char>(code) : ' ', '\0'};
    return st = sfn_put_text(result, text, sizeof text);
}
