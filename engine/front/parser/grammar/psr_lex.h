// Scanner of the SQL parser: token stream, keyword table, string table, saved statement text
// and the save slots of nested parses.
//
//   psr_set_input        starts scanning a statement text
//   psr_input, psr_unput  one character in, one character pushed back
//   psr_get_inpos        offset in the text of the start of the last token
//   psr_get_keyword      token code of a lower-case keyword, 0 for none
//   ZIZ_look             matches the next token, answering its rule number (0 at the end)
//   ZIZ_lex              the parser's scanner: token code and semantic value
//   psr_skip_comment     consumes the rest of a "/*" comment; false when it is not closed
//   add_to_strgtab, psr_reset_strgtab   the string table of literal texts
//   psr_setsave_input, psr_stopsave_input, psr_do_saveinput, psr_norm_saveinput,
//   psr_get_saveinput    the saved statement text of a view or check clause
//   psr_lex_saveinit, psr_lex_senv, psr_lex_uenv   scanner state across nested parses
//   psr_lex_text, psr_lex_delimited, psr_lex_input   the last token, whether it was a
//                        delimited identifier, the statement text
//
// Failures of a token (an identifier of more than 32 characters, a literal over its limit or
// without its closing quote, a "/*" comment without its end, a byte of 0x80 and above outside
// literals and delimited identifiers, a full string table or saved text) record their code with
// Psr_err, and the scanner answers the error token, which stops the parse there.
#pragma once

#include "engine/front/parser/grammar/psr_value.h"
#include "engine/runtime/status.h"

#include <cstdint>

constexpr int PSR_TOKMAX = 910;    // token text and push-back stack
constexpr int PSR_IDMAX = 32;      // identifier length
constexpr int PSR_STRGTAB = 15000; // string table bytes
constexpr int PSR_SAVEMAX = 10000; // saved statement text

constexpr int ST_TOOLONG = -20091;    // "Query statement too long."
constexpr int ST_TOKEN_LONG = -20132; // "Input string too long, limit 910"
constexpr int ST_IDENT_LONG = -20133; // "Identifier too long, limit 32"

// Scanner state of the parse in progress; copied into a save slot by a nested parse.
struct psr_lex_state_t {
    const char *in_start;
    const char *in_pos;
    char pushback[PSR_TOKMAX];
    std::int32_t pb_top;
    int cur_char;
    std::int32_t lineno;
    char text[PSR_TOKMAX + 2]; // room for a literal's closing quote and the terminator
    std::int32_t leng;
    std::uint8_t overlong; // the token did not fit the token text
    int prev_char;
    std::int32_t tok_start; // offset of the last token in the text
    std::uint8_t delimited; // the last identifier was delimited
};

// One nesting level's slot: the suspended parse's scanner state and this level's saved text.
struct psr_lex_save_t {
    psr_lex_state_t st;
    std::int32_t save_len;
    char *save_buf; // PSR_SAVEMAX + 1 bytes, global allocator
    std::uint8_t saving;
};

void psr_set_input(const char *text);
int psr_input();
void psr_unput(int c);
int psr_get_inpos();
int psr_get_keyword(const char *word, int length);
int ZIZ_look();
int ZIZ_lex(psr_value_t *lval);
bool psr_skip_comment();

// The copy's address, or null when the table is full ("Stringtable overflow." to err_trace).
char *add_to_strgtab(const char *text, int size);
void psr_reset_strgtab();
int psr_strgtab_fill();

void psr_setsave_input(psr_lex_save_t *slot);
void psr_stopsave_input(psr_lex_save_t *slot);
// Appends a token and a blank to the saved text of the current slot while it is saving;
// -20091 when the text would reach 10,000 characters (nothing is appended).
status_t psr_do_saveinput(const char *text, int length);
// Collapses white space outside quotes and ends the text before a word "with" outside quotes.
void psr_norm_saveinput(char *text);
// Stops the saving, normalises, copies at most 10,000 characters and a terminator into buf
// (none with a null buf), releases the slot's text and answers the length copied.
int psr_get_saveinput(psr_lex_save_t *slot, char *buf);

void psr_lex_saveinit();
psr_lex_save_t *psr_lex_senv(int level);
void psr_lex_uenv(int level);
psr_lex_save_t *psr_lex_current();

const char *psr_lex_text();
const char *psr_lex_input();
bool psr_lex_delimited();
// Wipes the text of the last token (a password) from the scanner's buffers.
void psr_lex_forget_token();
