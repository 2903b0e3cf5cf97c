// Our stand-in for the framework's object creation library objfactory.
//
//   ZCoCreateInstance   a new object of a class, through the class's server
#pragma once

#include "platform/com/com.h"

// CoCreateInstance (platform/com/com.h) with its answer; the last argument (callers pass 1) is
// not used.
HRESULT ZCoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out,
                          int reserved);
