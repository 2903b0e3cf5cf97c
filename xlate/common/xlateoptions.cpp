// The translators' option table and section reading.
#include "xlate/common/xlateoptions.h"

#include "platform/win32/win32.h"

namespace {
// Sixteen numbers of a 4 by 4 identity matrix, with the ones at places 1, 6, 11 and 16.
constexpr const char *identity = "1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 0.0 1.0";
}

// The XLATE_ROW_ constants address these rows by position, so a row put in or moved must be
// matched there.
const XlateOption XlateOptionTable[XLATE_OPTION_ROWS] = {
    {"Options", "Dlls", "", 0},
    {"Entity Map", nullptr, "", 0},
    {"Options", "Seed File", "", 0},
    {"Options", "Enable Logging", "", 0},
    {"Read Linestyles", nullptr, "", 0},
    {"Write Linestyles", nullptr, "", 0},
    {"Read Default View", "Transformation", identity, 0},
    {"Write Default View", "Transformation", identity, 0},
    {"Read Default View", "Type", "Transformation Matrix", 0},
    {"Write Default View", "Type", "Transformation Matrix", 0},
    {"Read Default View", "Name", "Top", 0},
    {"Write Default View", "Name", "Top", 0},
    {"Read Default View", "Reference Point", "0.0 0.0 0.0", 0},
    {"Write Default View", "Reference Point", "0.0 0.0 0.0", 0},
    {"Read Default View", "Normal", "0.0 0.0 1.0", 0},
    {"Write Default View", "Normal", "0.0 0.0 1.0", 0},
    {"Read Default View", "Projection Vector", "", 0},
    {"Write Default View", "Projection Vector", "", 0},
    {"Options", "Read Default Units", "", 0},
    {"Read Text Fonts", nullptr, "", 0},
    {"Write Text Fonts", nullptr, "", 0},
    {"Option Forms", "Dll", "", 0},
    {"Option Forms", "Import Entry Point", "", 0},
    {"Option Forms", "Export Entry Point", "", 0},
};

// The room doubles from 2560 up to 41943040 bytes, fifteen tries in all. A list that fills even
// the last one gives an empty string, the same answer as a missing section.
std::string xlate_read_section(const char *section, const char *file) {
    // A list cut to fit answers size - 2; twice the room is tried until it fits.
    for (DWORD size = 2560; size <= (1u << 26); size *= 2) {
        std::string buffer(size, '\0');
        DWORD got = GetPrivateProfileSectionA(section, buffer.data(), size, file);
        if (got == 0)
            return {};
        if (got < size - 2) {
            // The count leaves out the list's final zero, and the extra byte keeps it, so a walk
            // over the entries finds its empty end mark. The lines "a=1" and "b=2" count 8 and
            // keep 9 bytes.
            buffer.resize(got + 1);
            return buffer;
        }
    }
    return {};
}
