// The parser's error recorders, its allocator and two small code maps.
//
//   Psr_err          records a code and the offset of the last token in the parse's SQLCA
//   psr_yyerror      the parser's error callback: message text, then -20003
//   psr_alloc        zero-filled memory: the statement's engine heap, or the global allocator
//   sql_malloc       zero-filled global memory, "No mem !" to err_trace on failure
//   psr_neg_relop    the comparison code of the negated comparison
//   psr_set_quant    checks a quantifier or option code
//   parse            runs the automaton over the input set by psr_set_input: 0 accepted, 1 not
//   psr_yacc_saveinit, psr_yacc_senv, psr_yacc_uenv   the automaton's part of a nested parse
//
// The automaton keeps its stacks, lookahead and semantic values in the frame of its own run
// (a pure parser), so a nested parse started from an action is a plain recursive call; the
// yacc slots only follow the nesting levels.
#pragma once

#include "engine/runtime/status.h"

#include <cstddef>
#include <cstdint>

int parse();

void Psr_err(status_t code);
void psr_yyerror(const char *message);

void *psr_alloc(std::size_t size, int global);
void *sql_malloc(std::size_t size);

int psr_neg_relop(int op);
status_t psr_set_quant(status_t &st, int code, int &value);

struct psr_yacc_save_t {
    std::int32_t level;
};

status_t psr_yacc_saveinit(status_t &st);
psr_yacc_save_t *psr_yacc_senv(int level);
void psr_yacc_uenv(int level);
