// stylehelp3d's module state and the pattern its classes are built on (not part of the
// module's interface).
//
//   style_module              the module's two counters (objects and locks)
//   style_object<Derived, V>  ZAutoObject (geom/autokit/autoobject.h) counted in this module
#pragma once

#include "geom/autokit/autoobject.h"
#include "styles/style_interfaces.h"

com_module_counters &style_module();

template <class Derived, auto_variant V>
using style_object = ZAutoObject<Derived, V, &style_module>;
