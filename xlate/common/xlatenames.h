// The names the converter libraries and the translator servers both compile in: names copied
// into the converters' 100-character rows, the font sections read as font maps, and the class
// names of record kinds, which entity maps of writers are keyed by.
//
//   CONV_NAME_CHARS           the characters of a row's name
//   FontMap, FontMapRow       a font section of the translator configuration
//   conv_read_section         a font section into a FontMap
//   conv_copy_name            a name into a row's 100 characters
//   xlate_kind_class_name     "GLine" and the like for a kind in a record format
#pragma once

#include "platform/geomlib/curvelib1.h"

#include <cstddef>
#include <cstdint>

constexpr int CONV_NAME_CHARS = 100;

struct FontMapRow {
    char key[CONV_NAME_CHARS];
    char value[CONV_NAME_CHARS];
};

struct FontMap {
    std::int32_t row; // the option-table row it was read from, -1 when nothing was read
    std::int32_t count;
    FontMapRow *rows; // new[]
};

// Reads the section of a whole-section row of the option table into the map: 1, or 0 for
// another row, a null map, a missing or empty section or no memory for the rows.
int conv_read_section(const char *config_path, int row, FontMap *out);
// Copies at most 99 characters of the name and the terminator.
void conv_copy_name(char *to, const char *from, std::size_t length);
// The class name of the kind in the record format (0x100 the 2D records, 0x200 the 3D
// records); "" for another format or a kind the format does not name. A static text.
const char *xlate_kind_class_name(int format, GTypeKind kind);
