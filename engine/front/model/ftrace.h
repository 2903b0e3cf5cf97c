// Trace switches and output helpers of the tree and statement classes.
//
//   vz_letter            whether letter n (1-based) of the trace switch VOZEVEZIZ is "Y" or "y"
//   vz_tracing           vz_letter and no internal statement running (ssm_internal_depth 0)
//   indent               INDENT(n): n times "|" and three blanks
//   sz_enter, sz_leave   nesting depth of the size accounting and its trace line
//   psr_take_nodeid      the next node id of the parse environment's node counter
#pragma once

#include "engine/runtime/status.h"

#include <cstdint>
#include <ostream>

bool vz_letter(int n);
bool vz_tracing(int n);

void indent(std::ostream &out, int n);

// Every sz raises the depth on entry; sz_leave lowers it and, when the second letter of the
// trace switch asks for it, prints INDENT(depth), the tag, the total, " (", own and ")\n".
void sz_enter();
void sz_leave(const char *tag, std::int32_t total, std::int32_t own);

// Answers the parse environment's node counter and increments it; outside a parse, a
// process-wide counter. The parser points psr_nodecnt_cur at the counter of the environment it
// makes current (null: none).
extern std::int16_t *psr_nodecnt_cur;
std::int16_t psr_take_nodeid();
