// The converter library core: lifecycle exports, entity-map dispatch, messages, font maps.
#include "xlate/conv/convcore.h"

#include "platform/dgnfile/dgnfile.h"
#include "platform/framework/localekit.h"
#include "xlate/common/xlatelog.h"
#include "xlate/common/xlateoptions.h"

#include <cstdarg>
#include <cstring>

namespace {

// The last name looked up successfully: names of up to 51 characters are cached.
constexpr std::size_t CACHE_CHARS = 52;

// One instance per library holds what the exports share. cachedName and cachedEntry belong
// together: the entry is valid only for that name and only while the binding it came from is kept,
// so whatever changes the binding also clears both.
struct ConverterState {
    HMODULE module = nullptr;
    HINSTANCE resources = nullptr;
    ConverterBinding *binding = nullptr;
    char cachedName[CACHE_CHARS] = {};
    ConverterEntry cachedEntry = nullptr;
    bool logging = false;
    int logFd = -1;
    FontMap readFonts{-1, 0, nullptr};
    FontMap writeFonts{-1, 0, nullptr};
    std::uint32_t elementIds = 0;
};

ConverterState state;

// The library's entry: loading and unloading start the element ids again.
__attribute__((constructor)) void library_attached() { state.elementIds = 0; }
__attribute__((destructor)) void library_detached() { state.elementIds = 0; }

void free_font_map(FontMap *map) {
    // rows may be null here, which delete[] accepts; the count of 0 set below makes later lookups
    // find nothing and a second call harmless.
    delete[] map->rows;
    *map = FontMap{-1, 0, nullptr};
}

void free_resources() {
    if (state.resources) {
        // Forgotten first, while the handle still names a loaded library.
        xlate_forget_resources(state.resources);
        FreeLibrary(state.resources);
    }
    state.resources = nullptr;
}

void clear_cache() {
    state.cachedName[0] = 0;
    // The null entry is what marks the cache as empty; DGNCONVProcessYourself tests it before it
    // compares names.
    state.cachedEntry = nullptr;
}

int lookup_font(const FontMap &map, const char *name, char *buffer) {
    if (!name || !buffer)
        return 0;
    // Keys are compared exactly, case included, and the first of several equal keys wins; without
    // a match the buffer stays as it was.
    for (std::int32_t i = 0; i < map.count; ++i)
        if (std::strcmp(map.rows[i].key, name) == 0) {
            conv_copy_name(buffer, map.rows[i].value, std::strlen(map.rows[i].value));
            return 1;
        }
    return 0;
}

} // namespace

CONV_EXPORT int DGNCONVInitializeGlobals(HMODULE module, ConverterBinding *binding, const char *config_path) {
    // A second initialisation without a reset releases what the first one took.
    free_resources();
    free_font_map(&state.readFonts);
    free_font_map(&state.writeFonts);
    state.module = module;
    state.resources = AttachLocaleResDLL(module, CONV_RESOURCES, 3, 0, 0);
    if (!state.resources) {
        // Without the resource library there are no message texts, so logging goes off.
        state.logFd = -1;
        state.logging = false;
    }
    state.binding = binding;
    clear_cache();
    conv_read_section(config_path, XLATE_ROW_READ_TEXT_FONTS, &state.readFonts);
    return conv_read_section(config_path, XLATE_ROW_WRITE_TEXT_FONTS, &state.writeFonts);
}

CONV_EXPORT int DGNCONVProcessYourself(void *input, void *transform, const char *name, int *count, void *array) {
    if (!name || !*name)
        return 0;
    ConverterEntry entry;
    if (state.cachedEntry && std::strcmp(name, state.cachedName) == 0) {
        entry = state.cachedEntry;
    } else {
        entry = state.binding ? xlate_find_entry(state.binding->entityMap, name) : nullptr;
        if (!entry) {
            conv_write_message(30, name);
            return 0;
        }
        // A name too long for the cache is looked up again next time.
        std::size_t length = std::strlen(name);
        // The terminator needs a place too: 51 characters and the zero fill all 52 bytes, while a
        // name of 52 leaves the previous cache entry standing.
        if (length < CACHE_CHARS) {
            std::memcpy(state.cachedName, name, length + 1);
            state.cachedEntry = entry;
        }
    }
    // The entry's own result is dropped, so 1 says that a converter ran, not that it converted
    // something.
    entry(input, transform, count, array);
    return 1;
}

CONV_EXPORT void DGNCONVResetGlobals() {
    xlate_flush_log();
    state.binding = nullptr;
    state.module = nullptr;
    free_resources();
    clear_cache();
    free_font_map(&state.readFonts);
    free_font_map(&state.writeFonts);
}

CONV_EXPORT int DGNCONVStartLogging(int fd) {
    state.logging = true;
    state.logFd = fd;
    return 1;
}

CONV_EXPORT int DGNCONVStopLogging() {
    // The log goes out before the descriptor is forgotten.
    xlate_flush_log();
    state.logging = false;
    state.logFd = -1;
    return 1;
}

int conv_write_message(int id, ...) {
    if (!state.logging)
        return 0;
    va_list args;
    va_start(args, id);
    int written = xlate_write_message(state.resources, state.logFd, id, args);
    va_end(args);
    return written;
}

int conv_read_font(const char *name, char *buffer) { return lookup_font(state.readFonts, name, buffer); }
int conv_write_font(const char *name, char *buffer) { return lookup_font(state.writeFonts, name, buffer); }

std::uint32_t conv_next_element_id() { return ++state.elementIds; }

double conv_master_scale() {
    double uors = dgn_input_uors();
    // With 1000 design units per master unit this gives 0.001; a zero or negative count falls back
    // to 1, which avoids the division.
    return uors > 0 ? 1.0 / uors : 1.0;
}
