// The entity map's lookup (xlatebinding.h).
#include "xlate/common/xlatebinding.h"

#include <cstring>

// Compares names exactly, testing each row for the wanted name before the end mark, so "NULL"
// itself yields the end row's entry.
ConverterEntry xlate_find_entry(const EntityMapEntry *map, const char *name) {
    if (!map || !name)
        return nullptr;
    for (const EntityMapEntry *row = map;; ++row) {
        if (std::strcmp(row->name, name) == 0)
            return row->entry;
        if (std::strcmp(row->name, "NULL") == 0)
            return nullptr;
    }
}
