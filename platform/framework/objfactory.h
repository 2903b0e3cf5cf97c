// Our stand-in for the framework's object creation library objfactory.
//
//   ZCoCreateInstance   a new object of a class, through the class's server
//   zfw_refuse_class    makes creations of one class fail (for tests)
#pragma once

#include "platform/framework/interfaces.h"

// A new object of clsid: the framework's own classes are made here: the style classes
// (CLSID_ZStyle3d, CLSID_ZViewStyle and the default style classes, interfaces.h) and the
// standard semantics (owner.h), standing alone (CLASS_E_NOAGGREGATION with an outer object),
// the copy service (CLSID_ZCopyOperation, standing alone), the relationship host (relnet.h) and
// the standard owner (owner.h), which may be aggregated
// (then only IUnknown may be asked for: E_NOINTERFACE). Any other class through CoCreateInstance (platform/com/com.h)
// with its answer. The last argument (callers pass 1) is not used.
HRESULT ZCoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out, int reserved);

// From now on ZCoCreateInstance answers REGDB_E_CLASSNOTREG for clsid (refuse), or makes it
// again (!refuse); for tests of what a failed creation leaves.
void zfw_refuse_class(REFCLSID clsid, bool refuse);
