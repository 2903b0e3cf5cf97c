// Our stand-in for the framework's general utilities basekit.
//
//   HRSetLogErrFlags   sets the framework's error-logging flags
//   HRGetLogErrFlags   reads them back (for tests; the stand-in logs nothing by them)
//   RCfatalerr         reports a failed creation of a framework object
#pragma once

#include "platform/framework/interfaces.h"

// Writes the report (class identifier, the HRESULT, source module and line; severity is not
// read) to standard error and answers 0: the stand-in never asks its caller to stop in a
// debugger.
int RCfatalerr(CLSID clsid, int severity, HRESULT hr, const char *module, int line);

void HRSetLogErrFlags(DWORD flags);
DWORD HRGetLogErrFlags();
