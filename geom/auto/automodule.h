// shapeauto3d's module state and the pattern its classes are built on (not part of the
// module's interface).
//
//   auto_module                  the module's two counters (objects and locks)
//   auto_report_failed_creation  reports a failed creation through RCfatalerr
//   auto_object<Derived, V>      ZAutoObject counted in this module
#pragma once

#include "geom/autokit/autoobject.h"

com_module_counters &auto_module();
// RCfatalerr with the class identifier, 1, the HRESULT, the source module and line; a debugger
// break when the report asks for one.
void auto_report_failed_creation(REFCLSID clsid, HRESULT hr, const char *module, int line);

template <class Derived, auto_variant V>
using auto_object = ZAutoObject<Derived, V, &auto_module>;
