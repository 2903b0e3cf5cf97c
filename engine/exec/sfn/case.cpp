// Case, padding, trimming and translation functions, byte by byte in the C library's locale.
//
//   lower, upper, initcap   letter case (initcap: the first character of the whole text)
//   lpad, rpad              pad with a text, or cut, to a length
//   ltrim, rtrim            drop the leading or trailing characters of a set
//   translate               map characters by their place in a second text
#include "engine/exec/sfn/routines.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace {

dtype_id char_result(const data_t *first) { return first->type() == DT_VARCHAR ? DT_VARCHAR : DT_CHAR; }

enum letter_case_t { LOWER, UPPER, INITIAL };

status_t set_case(status_t &st, data_t *result, const data_t *value, letter_case_t mode) {
    char text[SFN_BUF];
    if (!sfn_arg_text(st, value, text, sizeof text))
        return st;
    std::size_t n = 0;
    for (; text[n]; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        const bool up = mode == UPPER || (mode == INITIAL && n == 0);
        text[n] = static_cast<char>(up ? std::toupper(c) : std::tolower(c));
    }
    return st = sfn_put_text(result, text, static_cast<int>(n) + 1);
}

// lpad and rpad: the text cut or padded to n characters, the fill before (left) or after it.
// A NULL length counts as 0, one above 900 as 900; a negative length gives NULL. A missing,
// NULL or empty pad fills with blanks; a longer pad repeats from the fill's start.
status_t pad(status_t &st, data_t *result, int argc, data_t **argv, bool left) {
    st = ST_OK;
    if (argv[0]->is_null())
        return st;
    char text[SFN_BUF], with[SFN_BUF] = " ";
    std::int32_t n = 0;
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK ||
        (!argv[1]->is_null() && (st = sfn_int(argv[1], n)) != ST_OK))
        return st;
    if (argc == 3 && !argv[2]->is_null() && (st = sfn_text(argv[2], with, sizeof with)) != ST_OK)
        return st;
    if (n < 0)
        return st;
    n = std::min(n, SFN_TEXT_MAX);
    if (!with[0])
        std::strcpy(with, " ");
    const int t = static_cast<int>(std::strlen(text));
    char out[SFN_BUF] = {};
    if (t >= n) {
        std::memcpy(out, text, static_cast<std::size_t>(n));
    } else {
        const int fill = n - t, w = static_cast<int>(std::strlen(with));
        char *f = left ? out : out + t;
        for (int i = 0; i < fill; ++i)
            f[i] = with[i % w];
        std::memcpy(left ? out + fill : out, text, static_cast<std::size_t>(t));
    }
    return st = sfn_put_text(result, out, n + 1);
}

// ltrim and rtrim: both arguments are read before either is tested for NULL.
status_t trim(status_t &st, data_t *result, data_t **argv, bool left) {
    char text[SFN_BUF], set[SFN_BUF];
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK)
        return st;
    if ((st = sfn_text(argv[1], set, sizeof set)) != ST_OK)
        return st;
    if (argv[0]->is_null())
        return st = ST_OK;
    if (argv[1]->is_null())
        return st = result->data_assign(*argv[0]);
    const std::size_t n = std::strlen(text);
    const std::size_t first = left ? std::strspn(text, set) : 0;
    std::size_t kept = n;
    while (!left && kept > 0 && std::strchr(set, text[kept - 1]))
        --kept;
    if (first == n || kept == 0)
        return st = ST_OK; // nothing left: NULL
    if (!left && kept == n)
        return st = result->data_assign(*argv[0]);
    text[kept] = '\0';
    return st = sfn_put_text(result, text + first, static_cast<int>(kept - first) + 1);
}

} // namespace

// lower, upper, initcap: the argument's own character type.
SFN_CHECK(sfn_chk_case) {
    if ((st = sfn_count(argc, 1, 1)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, argv[0]->type(), argv[0]->data_max_hostsize());
}

// lpad and rpad: the length argument, when known, is the result length (at most 900).
SFN_CHECK(sfn_chk_pad) {
    if ((st = sfn_count(argc, 2, 3)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || argv[1]->type() != DT_INTEGER || (argc == 3 && !sfn_is_char(argv[2])))
        return st = ST_INCONSISTENT;
    std::int32_t n = 900;
    if (!argv[1]->is_null() && (st = sfn_int(argv[1], n)) != ST_OK)
        return st;
    return sfn_set(st, type, len, char_result(argv[0]), n >= 900 ? 900 : n);
}

// ltrim and rtrim
SFN_CHECK(sfn_chk_trim) {
    if ((st = sfn_count(argc, 2, 2)) != ST_OK)
        return st;
    if (!sfn_is_char(argv[0]) || !sfn_is_char(argv[1]))
        return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, DT_VARCHAR, argv[0]->data_max_hostsize());
}

SFN_CHECK(sfn_chk_translate) {
    if ((st = sfn_count(argc, 3, 3)) != ST_OK)
        return st;
    for (int i = 0; i < 3; ++i)
        if (!sfn_is_char(argv[i]))
            return st = ST_INCONSISTENT;
    return sfn_set(st, type, len, char_result(argv[0]), argv[0]->data_max_hostsize());
}

// ---------------------------------------------------------------------------------------------
// Evaluation

SFN_EVAL(sfn_lower) {
    (void)argc;
    return set_case(st, result, argv[0], LOWER);
}

SFN_EVAL(sfn_upper) {
    (void)argc;
    return set_case(st, result, argv[0], UPPER);
}

// Only the first character of the whole text is raised; every later one is lowered.
SFN_EVAL(sfn_initcap) {
    (void)argc;
    return set_case(st, result, argv[0], INITIAL);
}

SFN_EVAL(sfn_lpad) { return pad(st, result, argc, argv, true); }
SFN_EVAL(sfn_rpad) { return pad(st, result, argc, argv, false); }

// Nothing left is NULL; a NULL set keeps the text as it is.
SFN_EVAL(sfn_ltrim) {
    (void)argc;
    return trim(st, result, argv, true);
}

// Nothing left is NULL; nothing dropped, or a NULL set, keeps the first argument as it is.
SFN_EVAL(sfn_rtrim) {
    (void)argc;
    return trim(st, result, argv, false);
}

// Each character found in from (at its first place there) becomes the character at that place
// in to, when to reaches so far; characters are never removed.
SFN_EVAL(sfn_translate) {
    (void)argc;
    char text[SFN_BUF], from[SFN_BUF], to[SFN_BUF];
    if ((st = sfn_text(argv[0], text, sizeof text)) != ST_OK || (st = sfn_text(argv[1], from, sizeof from)) != ST_OK ||
        (st = sfn_text(argv[2], to, sizeof to)) != ST_OK)
        return st;
    if (argv[0]->is_null())
        return st = ST_OK;
    if (argv[1]->is_null() || argv[2]->is_null())
        return st = result->data_assign(*argv[0]);
    const std::size_t covered = std::strlen(to);
    std::size_t n = 0;
    for (; text[n]; ++n)
        if (const char *at = std::strchr(from, text[n]); at && static_cast<std::size_t>(at - from) < covered)
            text[n] = to[at - from];
    return st = sfn_put_text(result, text, static_cast<int>(n) + 1);
}
