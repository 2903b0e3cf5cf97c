// Scanner of the SQL parser (see psr_lex.h).
//
// ZIZ_look matches one token by its rules, longest match first and the earlier rule on a tie;
// ZIZ_lex runs the rule's action. The rules, in order:
//   1 white space   2 "--" comment   3-21 the operators   22 b'bits'   23 x'hex'
//   24 integer   25 numeric   26 identifier   27 string literal   28 delimited identifier
//   29 "/*" comment   30 any other character (a byte of 0x80 and above fails the token)
#include "engine/front/parser/grammar/psr_lex.h"

#include "engine/front/parser/grammar/psr_kwtab.h"
#include "engine/front/parser/grammar/psr_rec.h"
#include "engine/runtime/mem.h"
#include "engine/runtime/numtext.h"

#include "psr_gram.hh"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

psr_lex_state_t lex;
psr_lex_save_t lex_static[2];
psr_lex_save_t *lex_slots[5];
psr_lex_save_t *lex_cur;

char strgtab[PSR_STRGTAB];
std::int32_t strgtab_fill;

// Where the keywords of each first byte and length lie, so that a word is compared with the
// one or two that could be it; a word longer than every keyword is none.
struct kw_index_t {
    int longest = 0;
    // The table's positions ordered by first byte, then length: those of the words of byte b
    // and length n are order[from[k]] .. order[from[k + 1] - 1], k = slot(b, n).
    std::vector<std::int16_t> order;
    std::vector<std::int16_t> from;

    int slot(unsigned char first, std::size_t n) const { return first * (longest + 1) + static_cast<int>(n); }
    int slot(const char *word) const { return slot(static_cast<unsigned char>(word[0]), std::strlen(word)); }
};

const kw_index_t &kw_index() {
    static const kw_index_t index = [] {
        kw_index_t x;
        int count = 0;
        for (; psr_kwtab[count].word; ++count)
            x.longest = std::max(x.longest, static_cast<int>(std::strlen(psr_kwtab[count].word)));
        x.from.assign(256 * static_cast<std::size_t>(x.longest + 1) + 1, 0);
        for (int k = 0; k < count; ++k)
            ++x.from[static_cast<std::size_t>(x.slot(psr_kwtab[k].word) + 1)];
        for (std::size_t k = 1; k < x.from.size(); ++k)
            x.from[k] = static_cast<std::int16_t>(x.from[k] + x.from[k - 1]);
        x.order.resize(static_cast<std::size_t>(count));
        std::vector<int> next(x.from.begin(), x.from.end());
        for (int k = 0; k < count; ++k)
            x.order[static_cast<std::size_t>(next[static_cast<std::size_t>(x.slot(psr_kwtab[k].word))]++)] =
                static_cast<std::int16_t>(k);
        return x;
    }();
    return index;
}

// Rule numbers.
enum {
    R_END = 0,
    R_BLANK = 1,
    R_DASHCOMMENT = 2,
    R_COMMA = 3,
    R_DOT,
    R_LPAREN,
    R_RPAREN,
    R_PLUS,
    R_CONCAT,
    R_SUB,
    R_STAR,
    R_DIVIDE,
    R_COLON,
    R_AT,
    R_OUTERMARK,
    R_EQ,
    R_NE,
    R_LT,
    R_GT,
    R_LE,
    R_GE,
    R_QMARK = 21,
    R_BITS = 22,
    R_HEX = 23,
    R_INTEGER = 24,
    R_NUMERIC = 25,
    R_IDENT = 26,
    R_STRING = 27,
    R_DELIM = 28,
    R_SLASHCOMMENT = 29,
    R_OTHER = 30,
};

const int op_codes[] = {
    T_COMMA, T_DOT,       T_LPAREN, T_RPAREN, T_PLUS, T_CONCAT, T_SUB, T_STAR, T_DIVIDE, T_COLON,
    T_AT,    T_OUTERMARK, T_EQ,     T_NE,     T_LT,   T_GT,     T_LE,  T_GE,   T_QMARK,
};

bool is_letter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Appends a character to the token text; a token that does not fit is marked overlong.
void tok_add(int c) {
    if (lex.leng < PSR_TOKMAX - 1)
        lex.text[lex.leng++] = static_cast<char>(c);
    else
        lex.overlong = 1;
}

void tok_end() { lex.text[lex.leng] = '\0'; }

// Reads the next character into the token; answers it.
int tok_read() {
    int c = psr_input();
    if (c != 0)
        tok_add(c);
    return c;
}

// Gives back the last n characters of the token.
void tok_unread(int n) {
    for (; n > 0 && lex.leng > 0; --n)
        psr_unput(static_cast<unsigned char>(lex.text[--lex.leng]));
}

int skip_while(bool (*cls)(int)) {
    int c;
    while ((c = psr_input()) != 0 && cls(c)) {
    }
    psr_unput(c);
    return R_BLANK;
}

bool ident_char(int c) { return is_letter(c) || is_digit(c) || c == '_'; }

// The word "with" in any mixture of cases, not followed by a letter, digit or underscore.
bool is_with(const char *p) {
    for (int k = 0; k < 4; ++k)
        if (std::tolower(static_cast<unsigned char>(p[k])) != "with"[k])
            return false;
    return !ident_char(static_cast<unsigned char>(p[4]));
}

// After the first digit or the point of a number: the rest of rules 24 and 25.
int look_number(bool point_seen) {
    int c;
    bool numeric = point_seen;
    while (is_digit(c = tok_read())) {
    }
    if (c == '.' && !point_seen) {
        numeric = true;
        while (is_digit(c = tok_read())) {
        }
    }
    if (c == 'e' || c == 'E') {
        int extra = 1;
        int d = tok_read();
        if (d == '+' || d == '-') {
            d = tok_read();
            ++extra;
        }
        if (is_digit(d)) {
            while (is_digit(c = tok_read())) {
            }
            numeric = true;
        } else {
            tok_unread(d != 0 ? extra + 1 : extra);
            c = 0;
        }
    }
    if (c != 0)
        tok_unread(1);
    return numeric ? R_NUMERIC : R_INTEGER;
}

// After "b'" or "x'": the digits and the closing quote of rules 22 and 23, or 0 when the
// text is no such literal (everything after the letter is given back).
int look_bits(bool hex) {
    int n = 0, c;
    while ((hex ? is_hex(c = tok_read()) : ((c = tok_read()) == '0' || c == '1')))
        ++n;
    if (c == '\'' && (hex || n > 0))
        return hex ? R_HEX : R_BITS;
    tok_unread(n + 1 + (c != 0 ? 1 : 0));
    return 0;
}

int look_ident() {
    if (lex.pb_top == 0) {
        // Nothing given back to read first: the rest of the word comes straight from the text,
        // and the character after it stays unread there. A word that would fill the token text
        // takes the reads below, which make it overlong as they do.
        const char *p = lex.in_pos;
        while (ident_char(static_cast<unsigned char>(*p)))
            ++p;
        const int n = static_cast<int>(p - lex.in_pos);
        if (n < PSR_TOKMAX - 1 - lex.leng) {
            std::memcpy(lex.text + lex.leng, lex.in_pos, static_cast<std::size_t>(n));
            lex.leng += n;
            lex.in_pos = p;
            lex.cur_char = static_cast<unsigned char>(*p);
            return R_IDENT;
        }
    }
    int c;
    while (ident_char(c = tok_read())) {
    }
    if (c != 0)
        tok_unread(1);
    return R_IDENT;
}

int look_token(int c) {
    tok_add(c);
    int d;
    switch (c) {
    case ',': return R_COMMA;
    case ')': return R_RPAREN;
    case '+': return R_PLUS;
    case '*': return R_STAR;
    case ':': return R_COLON;
    case '@': return R_AT;
    case '=': return R_EQ;
    case '?': return R_QMARK;
    case '\'': return R_STRING;
    case '"': return R_DELIM;
    case '.':
        if (is_digit(d = psr_input())) {
            tok_add(d);
            return look_number(true);
        }
        psr_unput(d);
        return R_DOT;
    case '(':
        if ((d = tok_read()) == '+') {
            int e = tok_read();
            if (e == ')')
                return R_OUTERMARK;
            tok_unread(e != 0 ? 2 : 1);
            return R_LPAREN;
        }
        tok_unread(d != 0 ? 1 : 0);
        return R_LPAREN;
    case '|':
        if ((d = tok_read()) == '|')
            return R_CONCAT;
        tok_unread(d != 0 ? 1 : 0);
        return R_OTHER;
    case '-':
        if ((d = psr_input()) == '-') {
            // The comment runs to the next newline or to the end of the text.
            while ((d = psr_input()) != 0 && d != '\n') {
            }
            return R_DASHCOMMENT;
        }
        psr_unput(d);
        return R_SUB;
    case '/':
        if ((d = tok_read()) == '*')
            return R_SLASHCOMMENT;
        tok_unread(d != 0 ? 1 : 0);
        return R_DIVIDE;
    case '!':
    case '^':
        if ((d = tok_read()) == '=')
            return R_NE;
        tok_unread(d != 0 ? 1 : 0);
        return R_OTHER;
    case '<':
        d = tok_read();
        if (d == '>')
            return R_NE;
        if (d == '=')
            return R_LE;
        tok_unread(d != 0 ? 1 : 0);
        return R_LT;
    case '>':
        if ((d = tok_read()) == '=')
            return R_GE;
        tok_unread(d != 0 ? 1 : 0);
        return R_GT;
    default: break;
    }
    if (is_digit(c))
        return look_number(false);
    if ((c == 'b' || c == 'x') && (d = psr_input()) != 0) {
        if (d == '\'') {
            tok_add(d);
            int r = look_bits(c == 'x');
            if (r)
                return r;
        } else {
            psr_unput(d);
        }
    }
    if (is_letter(c))
        return look_ident();
    return R_OTHER;
}

// Fails the token: the code is recorded and the parse stops at it.
int lex_fail(status_t code) {
    Psr_err(code);
    return PSR_YYerror;
}

// Appends a token to the saved text; a failure fails the token. Most statements save no text:
// the test stands here, in line.
bool save(const char *text, int length) {
    if (!lex_cur || lex_cur->saving != 1 || psr_do_saveinput(text, length) == ST_OK)
        return true;
    lex_fail(ST_TOOLONG);
    return false;
}

bool save_tok() { return save(lex.text, lex.leng); }

// The characters between the quotes of a string literal or a delimited identifier: a doubled
// quote stands for one. The closing quote must come before the end of the text and within
// limit characters; answers the count, or -1.
int read_quoted(char quote, char *out, int limit) {
    int n = 0;
    for (;;) {
        int c = psr_input();
        if (c == 0)
            return -1;
        if (c == quote) {
            int d = psr_input();
            if (d != quote) {
                psr_unput(d);
                return n;
            }
        }
        if (n >= limit)
            return -2;
        out[n++] = static_cast<char>(c);
    }
}

// A quoted text as it is written: the quotes around it and each quote inside doubled.
bool save_quoted(char quote, const char *body, int n) {
    char buf[2 * PSR_TOKMAX + 4];
    int k = 0;
    buf[k++] = quote;
    for (int i = 0; i < n; ++i) {
        if (body[i] == quote)
            buf[k++] = quote;
        buf[k++] = body[i];
    }
    buf[k++] = quote;
    buf[k] = '\0';
    return save(buf, k);
}

int act_string(psr_value_t *lval) {
    char body[PSR_TOKMAX];
    // The token text holds the opening quote, the characters and the closing quote.
    int n = read_quoted('\'', body, PSR_TOKMAX - 2);
    if (n == -2)
        return lex_fail(ST_TOKEN_LONG);
    if (n < 0)
        return lex_fail(ST_SYNTAX);
    lex.text[0] = '\'';
    std::memcpy(lex.text + 1, body, n);
    lex.text[n + 1] = '\'';
    lex.leng = n + 2;
    tok_end();
    if (!save_quoted('\'', body, n))
        return PSR_YYerror;
    body[n] = '\0';
    if (!(lval->str = add_to_strgtab(body, n + 1)))
        return lex_fail(ST_TOOLONG);
    return T_STRING;
}

int act_delimited(psr_value_t *lval) {
    char body[PSR_TOKMAX];
    int n = read_quoted('"', body, PSR_IDMAX);
    if (n == -2)
        return lex_fail(ST_IDENT_LONG);
    if (n < 0)
        return lex_fail(ST_SYNTAX);
    std::memcpy(lex.text, body, n);
    lex.leng = n;
    tok_end();
    if (!save_quoted('"', body, n))
        return PSR_YYerror;
    std::memcpy(lval->name, body, n);
    lval->name[n] = '\0';
    lex.delimited = 1;
    return T_IDENT;
}

int act_ident(psr_value_t *lval) {
    for (int i = 0; i < lex.leng; ++i) // letters, digits and underscores only: ASCII lowering
        if (lex.text[i] >= 'A' && lex.text[i] <= 'Z')
            lex.text[i] = static_cast<char>(lex.text[i] - 'A' + 'a');
    if (int code = psr_get_keyword(lex.text, lex.leng))
        return save_tok() ? code : PSR_YYerror;
    if (lex.leng > PSR_IDMAX)
        return lex_fail(ST_IDENT_LONG);
    std::memcpy(lval->name, lex.text, lex.leng + 1);
    if (!save_tok())
        return PSR_YYerror;
    lex.delimited = 0;
    return T_IDENT;
}

int act_integer(psr_value_t *lval) {
    const char *digits = lex.text;
    while (digits[0] == '0' && digits[1] != '\0')
        ++digits;
    if (!save(digits, static_cast<int>(std::strlen(digits))))
        return PSR_YYerror;
    if (lex.leng > 9) {
        if (!(lval->str = add_to_strgtab(lex.text, lex.leng + 1)))
            return lex_fail(ST_TOOLONG);
        return T_NUMLIT;
    }
    lval->num = str_to_long(lex.text);
    return T_INTEGER;
}

int act_literal(psr_value_t *lval, int code, const char *value, int n) {
    if (!save_tok())
        return PSR_YYerror;
    if (!(lval->str = add_to_strgtab(value, n + 1)))
        return lex_fail(ST_TOOLONG);
    return code;
}

int act_bits(psr_value_t *lval) {
    // The value is the prefix letter and the digits, without the quotes.
    char value[PSR_TOKMAX];
    int n = 0;
    for (int i = 0; i < lex.leng; ++i)
        if (lex.text[i] != '\'')
            value[n++] = lex.text[i];
    value[n] = '\0';
    return act_literal(lval, T_BITLIT, value, n);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Input

void psr_set_input(const char *text) {
    lex.in_start = lex.in_pos = text;
    lex.pb_top = 0;
    lex.leng = 0;
    lex.cur_char = 0;
    lex.text[0] = '\0';
    lex.tok_start = 0;
    lex.overlong = 0;
    lex.prev_char = '\n';
}

int psr_input() {
    int c;
    if (lex.pb_top > 0) {
        c = static_cast<unsigned char>(lex.pushback[--lex.pb_top]);
    } else {
        c = static_cast<unsigned char>(*lex.in_pos);
        if (c != 0)
            ++lex.in_pos;
    }
    if (c == '\n')
        ++lex.lineno;
    lex.cur_char = c;
    return c;
}

void psr_unput(int c) {
    // A pushed-back zero reads as the end again; pushing it is not needed.
    if (c == 0 && lex.pb_top == 0 && *lex.in_pos == '\0')
        return;
    if (lex.pb_top < PSR_TOKMAX)
        lex.pushback[lex.pb_top++] = static_cast<char>(c);
    else
        lex.overlong = 1; // more read ahead than a token can hold: the token fails
    if (c == '\n')
        --lex.lineno;
    lex.cur_char = c;
}

int psr_get_inpos() { return lex.tok_start < 0 ? 0 : lex.tok_start; }

int psr_get_keyword(const char *word, int length) {
    if (length <= 0 || length >= PSR_TOKMAX)
        return 0;
    // The word ends at its first zero byte, if it holds one within length. In line: the words
    // are short and a call would cost more than the comparison.
    const kw_index_t &index = kw_index();
    const auto most = static_cast<std::size_t>(std::min(length, index.longest + 1));
    std::size_t n = 0;
    while (n < most && word[n])
        ++n;
    if (n == 0 || n > static_cast<std::size_t>(index.longest))
        return 0;
    const int k = index.slot(static_cast<unsigned char>(word[0]), n);
    for (int i = index.from[k]; i < index.from[k + 1]; ++i) {
        const psr_kw_t &kw = psr_kwtab[index.order[i]];
        std::size_t j = 1;
        while (j < n && word[j] == kw.word[j])
            ++j;
        if (j == n)
            return kw.code;
    }
    return 0;
}

namespace {

// Blanks before a token, read straight from the text while nothing was given back: the token
// then starts after them, as it would after the blank rule's own match.
void skip_text_blanks() {
    if (lex.pb_top != 0)
        return;
    const char *p = lex.in_pos;
    for (; is_blank(static_cast<unsigned char>(*p)); ++p)
        if (*p == '\n')
            ++lex.lineno;
    lex.in_pos = p;
}

} // namespace

int ZIZ_look() {
    for (;;) {
        skip_text_blanks();
        lex.leng = 0;
        lex.overlong = 0;
        lex.tok_start = static_cast<std::int32_t>(lex.in_pos - lex.in_start) - lex.pb_top;
        int c = psr_input();
        int rule;
        if (c == 0) {
            rule = R_END;
        } else if (c & 0x80) {
            tok_add(c);
            rule = R_OTHER; // starts no rule: a byte no token may hold
        } else if (is_blank(c)) {
            rule = skip_while(is_blank);
        } else {
            rule = look_token(c);
        }
        tok_end();
        lex.prev_char = c;
        return rule;
    }
}

bool psr_skip_comment() {
    int c;
    while ((c = psr_input()) != 0) {
        if (c != '*')
            continue;
        int d = psr_input();
        if (d == '/')
            return true;
        psr_unput(d);
    }
    return false;
}

int ZIZ_lex(psr_value_t *lval) {
    for (;;) {
        int rule = ZIZ_look();
        if (lex.overlong)
            return lex_fail(ST_TOKEN_LONG);
        switch (rule) {
        case R_END: return 0;
        case R_BLANK:
        case R_DASHCOMMENT: continue;
        case R_SLASHCOMMENT:
            if (!psr_skip_comment())
                return lex_fail(ST_SYNTAX); // like a literal without its closing quote
            continue;
        case R_BITS:
        case R_HEX: return act_bits(lval);
        case R_INTEGER: return act_integer(lval);
        case R_NUMERIC: return act_literal(lval, T_NUMLIT, lex.text, lex.leng);
        case R_IDENT: return act_ident(lval);
        case R_STRING: return act_string(lval);
        case R_DELIM: return act_delimited(lval);
        case R_OTHER:
            if (lex.text[0] & 0x80)
                return lex_fail(ST_SYNTAX);
            return save_tok() ? static_cast<int>(static_cast<unsigned char>(lex.text[0])) : PSR_YYerror;
        default: return save_tok() ? op_codes[rule - R_COMMA] : PSR_YYerror;
        }
    }
}

const char *psr_lex_text() { return lex.text; }
bool psr_lex_delimited() { return lex.delimited != 0; }
const char *psr_lex_input() { return lex.in_start ? lex.in_start : ""; }

// ---------------------------------------------------------------------------------------------
// String table

char *add_to_strgtab(const char *text, int size) {
    if (size < 0 || strgtab_fill + size >= PSR_STRGTAB) {
        err_trace(MOD_PSR, "add_to_strgtab", "Stringtable overflow.");
        return nullptr;
    }
    char *copy = strgtab + strgtab_fill;
    std::memcpy(copy, text, size);
    strgtab_fill += size;
    return copy;
}

void psr_reset_strgtab() { strgtab_fill = 0; }
int psr_strgtab_fill() { return strgtab_fill; }

// ---------------------------------------------------------------------------------------------
// Saved statement text

void psr_setsave_input(psr_lex_save_t *slot) {
    slot->saving = 1;
    global_free(slot->save_buf);
    slot->save_len = 0;
    if (!(slot->save_buf = static_cast<char *>(global_alloc(PSR_SAVEMAX + 1))))
        err_trace(MOD_PSR, "psr_setsave_input", "sql_nomemerr");
}

void psr_stopsave_input(psr_lex_save_t *slot) {
    if (slot->save_buf)
        slot->save_buf[slot->save_len] = '\0';
    slot->saving = 0;
}

status_t psr_do_saveinput(const char *text, int length) {
    psr_lex_save_t *slot = lex_cur;
    if (!slot || slot->saving != 1)
        return ST_OK;
    if (!slot->save_buf)
        return ST_NOMEM;
    if (length + slot->save_len + 1 >= PSR_SAVEMAX) {
        err_trace(MOD_PSR, "psr_do_saveinput", "SQL_ERR_STMT_TOOLONG");
        return ST_TOOLONG;
    }
    std::memcpy(slot->save_buf + slot->save_len, text, length);
    slot->save_len += length;
    slot->save_buf[slot->save_len++] = ' ';
    slot->save_buf[slot->save_len] = '\0';
    return ST_OK;
}

void psr_norm_saveinput(char *text) {
    int out = 0;
    char quote = 0;
    for (int i = 0; text[i] != '\0' && out < PSR_SAVEMAX; ++i) {
        char c = text[i];
        if (quote) {
            text[out++] = c;
            if (c == quote)
                quote = 0; // a doubled quote closes and opens again
            continue;
        }
        if (c == '\'' || c == '"') {
            quote = c;
            text[out++] = c;
            continue;
        }
        bool word_start = out == 0 || text[out - 1] == ' ';
        if (word_start && is_with(text + i))
            break;
        if (is_blank(static_cast<unsigned char>(c))) {
            if (out > 0 && text[out - 1] != ' ')
                text[out++] = ' ';
            continue;
        }
        text[out++] = c;
    }
    text[out] = '\0';
}

int psr_get_saveinput(psr_lex_save_t *slot, char *buf) {
    if (slot->saving)
        psr_stopsave_input(slot);
    int n = 0;
    if (slot->save_buf) {
        psr_norm_saveinput(slot->save_buf);
        n = static_cast<int>(std::strlen(slot->save_buf));
        if (n > PSR_SAVEMAX)
            n = PSR_SAVEMAX;
        if (buf) {
            std::memcpy(buf, slot->save_buf, n);
            buf[n] = '\0';
        }
    }
    global_free(slot->save_buf);
    slot->save_buf = nullptr;
    slot->save_len = 0;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Nested parses

void psr_lex_saveinit() {
    lex_slots[0] = &lex_static[0];
    lex_slots[1] = &lex_static[1];
}

psr_lex_save_t *psr_lex_senv(int level) {
    if (level < 0 || level >= 5)
        return nullptr;
    if (!lex_slots[level] && !(lex_slots[level] = static_cast<psr_lex_save_t *>(eng_new(sizeof(psr_lex_save_t)))))
        return nullptr;
    psr_lex_save_t *slot = lex_slots[level];
    global_free(slot->save_buf);
    slot->st = lex; // the whole scanner state: the slot's other fields start empty
    slot->save_len = 0;
    slot->save_buf = nullptr;
    slot->saving = 0;
    lex_cur = slot;
    return slot;
}

void psr_lex_uenv(int level) {
    psr_lex_save_t *slot = level >= 0 && level < 5 ? lex_slots[level] : nullptr;
    if (lex_cur != slot)
        err_trace(MOD_PSR, "psr_uenv", "1");
    if (!slot)
        return;
    lex = slot->st;
    global_free(slot->save_buf);
    slot->save_buf = nullptr;
    slot->save_len = 0;
    slot->saving = 0;
    lex_cur = level > 0 ? lex_slots[level - 1] : nullptr;
}

psr_lex_save_t *psr_lex_current() { return lex_cur; }

void psr_lex_forget_token() {
    explicit_bzero(lex.text, sizeof lex.text);
    lex.leng = 0;
}
