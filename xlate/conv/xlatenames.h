// The class names of record kinds, which entity maps of writers are keyed by; compiled into the
// converter libraries and the translator servers alike.
//
//   xlate_kind_class_name   "GLine" and the like for a kind in a record format
#pragma once

#include "platform/geomlib/curvelib1.h"

// The class name of the kind in the record format (0x100 the 2D records, 0x200 the 3D
// records); "" for another format or a kind the format does not name. A static text.
const char *xlate_kind_class_name(int format, GTypeKind kind);
