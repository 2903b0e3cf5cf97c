// Statement texts with their passwords masked (see psr_mask.h).
#include "engine/front/parser/grammar/psr_mask.h"

#include <cctype>
#include <cstring>

namespace {

bool word_char(unsigned char c) { return std::isalnum(c) || c == '_'; }

bool is_word(const char *p, std::size_t n, const char *word) {
    if (n != std::strlen(word))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != word[i])
            return false;
    return true;
}

// The end of the quoted text that starts at p (its closing quote included, a doubled quote
// standing for one), or the end of the text.
const char *quoted_end(const char *p) {
    const char quote = *p++;
    for (; *p; ++p)
        if (*p == quote) {
            if (p[1] != quote)
                return p + 1;
            ++p;
        }
    return p;
}

// Calls each(start, length, kind) for the tokens of a text: kind 'w' a word, 'q' a quoted text,
// 'o' anything else.
template <class Each>
void tokens(const char *text, Each each) {
    const char *p = text;
    while (*p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c == '-' && p[1] == '-') {
            while (*p && *p != '\n')
                ++p;
        } else if (c == '/' && p[1] == '*') {
            const char *end = std::strstr(p + 2, "*/");
            p = end ? end + 2 : p + std::strlen(p);
        } else if (c == '\'' || c == '"') {
            const char *end = quoted_end(p);
            each(p, static_cast<std::size_t>(end - p), 'q');
            p = end;
        } else if (word_char(c)) {
            const char *start = p;
            while (word_char(static_cast<unsigned char>(*p)))
                ++p;
            each(start, static_cast<std::size_t>(p - start), 'w');
        } else if (std::isspace(c) || c >= 0x80) {
            ++p; // a byte that fails the scanner's token: what follows is read all the same
        } else {
            each(p++, 1, 'o');
        }
    }
}

// Calls found(start, length) for every password of the text: the token after IDENTIFIED BY,
// whatever it is (a mistyped one is a password all the same).
template <class Found>
void secrets(const char *text, Found found) {
    int state = 0; // 1: after IDENTIFIED, 2: after IDENTIFIED BY
    tokens(text, [&](const char *p, std::size_t n, char kind) {
        if (state == 2)
            found(p, n);
        if (kind == 'w' && is_word(p, n, "identified"))
            state = 1;
        else if (state == 1 && kind == 'w' && is_word(p, n, "by"))
            state = 2;
        else
            state = 0;
    });
}

// Whether "identified" stands anywhere in the text, in any case: a text without it holds no
// password, and most texts are told so by this one pass.
bool holds_identified(const char *text) {
    constexpr char word[] = "identified";
    for (const char *p = text; *p; ++p) {
        if ((*p | 0x20) != 'i')
            continue;
        std::size_t k = 1;
        while (k < sizeof word - 1 && std::tolower(static_cast<unsigned char>(p[k])) == word[k])
            ++k;
        if (k == sizeof word - 1)
            return true;
    }
    return false;
}

} // namespace

bool psr_has_secret(const char *text) {
    bool any = false;
    if (text && holds_identified(text))
        secrets(text, [&](const char *, std::size_t) { any = true; });
    return any;
}

std::string psr_mask_secret(const char *text) {
    if (!text)
        return {};
    std::string out;
    const char *done = text;
    secrets(text, [&](const char *p, std::size_t n) {
        out.append(done, static_cast<std::size_t>(p - done));
        out += "*****";
        done = p + n;
    });
    out += done;
    return out;
}
