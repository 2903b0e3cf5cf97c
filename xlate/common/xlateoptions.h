// The translators' table of INI sections, keys and defaults, compiled into the converter
// libraries and the translator servers alike, and the reading of a whole section.
//
//   XlateOption, XlateOptionTable   the 24 rows
//   XLATE_ROW_...                   the rows that routines address by number
//   xlate_read_section              the lines of a section, however long
#pragma once

#include <string>

struct XlateOption {
    const char *section;
    const char *key; // null: the row stands for the whole section
    const char *defaultValue;
    int flag; // 0 in every row
};

constexpr int XLATE_OPTION_ROWS = 24;
extern const XlateOption XlateOptionTable[XLATE_OPTION_ROWS];

enum : int {
    XLATE_ROW_DLLS = 0,
    XLATE_ROW_ENTITY_MAP = 1,
    XLATE_ROW_SEED_FILE = 2,
    XLATE_ROW_READ_VIEW_TRANSFORMATION = 6,
    XLATE_ROW_READ_VIEW_TYPE = 8,
    XLATE_ROW_READ_VIEW_NAME = 10,
    XLATE_ROW_READ_VIEW_REFERENCE = 12,
    XLATE_ROW_READ_VIEW_NORMAL = 14,
    XLATE_ROW_READ_VIEW_PROJECTION = 16,
    XLATE_ROW_READ_DEFAULT_UNITS = 18,
    XLATE_ROW_READ_TEXT_FONTS = 19,
    XLATE_ROW_WRITE_TEXT_FONTS = 20,
};

// The lines of the section as GetPrivateProfileSectionA lists them (each followed by a zero,
// the list by one more); the buffer grows while the list fills it, so no line is cut. Empty
// for a missing or empty section.
std::string xlate_read_section(const char *section, const char *file);
