// What a translator server hands its converter libraries: the converter entry points, the
// entity map that names them, and the binding of the loaded libraries; and the one lookup of an
// entity map, which the converters' dispatch and the writers both use.
//
//   ConverterEntry, EntityMapEntry, ConverterBinding   the shapes handed over
//   xlate_find_entry                                   the entry point a map gives for a name
#pragma once

#include "platform/win32/win32.h"
#include "xlate/common/xlatenames.h"

#include <cstdint>

// Every converter entry point: the input (a TelvElement for reading, a GType record for
// writing), the reader's transformation (16 doubles, row order, or null) or the writer's
// placement (a Transform3d), out count, out array (GType** of new records, or TelvElement**
// of new buffers, in an array of new[]). 1 when it produced its output, else 0.
using ConverterEntry = int (*)(void *input, void *transform, int *count, void *array);

struct EntityMapEntry {
    char name[CONV_NAME_CHARS]; // an element type name or a record class name; "NULL" ends the map
    ConverterEntry entry;
};

constexpr int CONV_MAX_LIBRARIES = 10;

// Owned by the server while the library is initialised; the library keeps the pointer.
struct ConverterBinding {
    std::int32_t libraryCount;
    HMODULE *libraries; // up to CONV_MAX_LIBRARIES
    EntityMapEntry *entityMap;
};

// The entry of the map's row named `name`: rows in order up to the row named "NULL", whose
// entry is null, so a map of that row alone is not read past. Null for a null map or name, or
// a name not found.
ConverterEntry xlate_find_entry(const EntityMapEntry *map, const char *name);
