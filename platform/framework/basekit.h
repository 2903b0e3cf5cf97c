// Our stand-in for the framework's general utilities basekit.
//
//   HRSetLogErrFlags   sets the framework's error-logging flags
//   HRGetLogErrFlags   reads them back (for tests; the stand-in logs nothing by them)
//   zbase_log_flags_set, zbase_clear_log_flags   the values set since a test cleared them
//   RCfatalerr         reports a failed creation of a framework object
//   zbase_take_fatal_reports   the reports since the last call (for tests)
//   ZPlex              a chain of blocks of equal-sized items (the pools of node lists)
//   zbase_plex_blocks  how many blocks are alive (for tests)
#pragma once

#include "platform/framework/interfaces.h"

#include <cstddef>
#include <string>
#include <vector>

// Sends the report (class identifier, the HRESULT, source module and line; severity is not
// read) to the debugger's output, keeps it for tests, and answers 0: the stand-in never asks
// its caller to stop in a debugger.
int RCfatalerr(CLSID clsid, int severity, HRESULT hr, const char *module, int line);
// The reports made since the last call, one line each, and forgets them (at most 64 KiB kept).
std::string zbase_take_fatal_reports();

void HRSetLogErrFlags(DWORD flags);
DWORD HRGetLogErrFlags();
// The values HRSetLogErrFlags was given since the last zbase_clear_log_flags (or the start),
// in order; the last 1024 of them.
std::vector<DWORD> zbase_log_flags_set();
void zbase_clear_log_flags();

// One block of a chain; its items follow the header, aligned for any type.
struct alignas(std::max_align_t) ZPlex {
    ZPlex *next;

    void *data() { return this + 1; }
    // A new block of count items of size bytes each, linked in front of head (which then
    // names it); null, and the chain unchanged, when memory runs out.
    static ZPlex *Create(ZPlex *&head, UINT count, UINT size);
    // Frees this block and every block after it.
    void FreeDataChain();
};

LONG zbase_plex_blocks();
