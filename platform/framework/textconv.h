// Our stand-in for the framework's text conversion library textconv.
//
//   TCAllocBstrFromAnsi   a new BSTR holding 8-bit text of the ANSI code page
#pragma once

#include "platform/com/oleauto.h"

// A null text gives a null BSTR; otherwise a BSTR of the text's characters, converted by
// MultiByteToWideChar from the ANSI code page (UTF-8 here). E_POINTER for a null out,
// E_OUTOFMEMORY.
HRESULT TCAllocBstrFromAnsi(const char *text, BSTR *out);
