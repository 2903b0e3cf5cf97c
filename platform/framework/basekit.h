// Our stand-in for the framework's general utilities basekit.
//
//   HRSetLogErrFlags   sets the framework's error-logging flags
//   HRGetLogErrFlags   reads them back (for tests; the stand-in logs nothing by them)
#pragma once

#include "platform/framework/interfaces.h"

void HRSetLogErrFlags(DWORD flags);
DWORD HRGetLogErrFlags();
