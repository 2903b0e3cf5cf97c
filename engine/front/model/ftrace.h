// Trace switches and output helpers of the tree and statement classes.
//
//   vz_letter            whether letter n (1-based) of the trace switch VOZEVEZIZ is "Y" or "y"
//   vz_tracing           vz_letter and no internal statement running (ssm_internal_depth 0)
//   vz_hold_t            scope of one request or call: the switch is read once, on first demand
//   vz_held              the held switch's text, null outside every vz_hold_t
//   indent               INDENT(n): n times "|" and three blanks
//   sz_enter, sz_leave   nesting depth of the size accounting and its trace line
//   psr_take_nodeid      the next node id of the parse environment's node counter
#pragma once

#include "engine/runtime/status.h"

#include <cstdint>
#include <ostream>

bool vz_letter(int n);
bool vz_tracing(int n);

// Within the scope of one, every reading of the switch answers what the first reading within the
// outermost one found; outside, the switch is read anew at every call.
class vz_hold_t {
  public:
    vz_hold_t();
    ~vz_hold_t();
    vz_hold_t(const vz_hold_t &) = delete;
    vz_hold_t &operator=(const vz_hold_t &) = delete;

  private:
    void *held_; // the thread's held switch: the end of the hold finds it without a lookup
};
const char *vz_held();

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
