// The core of the converter libraries dgnconv3 and dgnconv: the lifecycle exports, dispatch
// through the entity map, the message log, the font maps and the element-id counter. Both
// libraries link it in, so each instance keeps its own state.
//
//   (ConverterBinding, EntityMapEntry, ConverterEntry: xlate/common/xlatebinding.h)
//   DGNCONVInitializeGlobals, DGNCONVProcessYourself, DGNCONVResetGlobals,
//   DGNCONVStartLogging, DGNCONVStopLogging            the five exports
//   conv_write_message           a numbered message to the log
//   conv_read_font, conv_write_font   the two font maps
//   conv_next_element_id         the next record's element id
//   conv_master_scale            master units per design unit of the input
#pragma once

#include "platform/win32/win32.h"
#include "xlate/common/xlatebinding.h"
#include "xlate/common/xlatenames.h"

#include <cstddef>
#include <cstdint>

#define CONV_EXPORT extern "C" __attribute__((visibility("default")))

// The message resource library beside the converter libraries.
constexpr const char *CONV_RESOURCES = "dgnconv.drx";

// Attaches dgnconv.drx beside the module, keeps the binding, clears the name cache and reads
// both font maps from the configuration file. 1 when "Write Text Fonts" was read, else 0.
CONV_EXPORT int DGNCONVInitializeGlobals(HMODULE module, ConverterBinding *binding, const char *config_path);
// Calls the entry point the entity map gives for the name (the last name found is looked up
// only once). 1 when one was found and called, 0 otherwise (message 30 for a name without one).
CONV_EXPORT int DGNCONVProcessYourself(void *input, void *transform, const char *name, int *count, void *array);
// Writes out the log, releases the resource library and the font maps and forgets the binding;
// the element-id counter keeps counting.
CONV_EXPORT void DGNCONVResetGlobals();
// Messages go to the C runtime file descriptor from now on; 1.
CONV_EXPORT int DGNCONVStartLogging(int fd);
// The log written out, then logging off, descriptor -1; 1.
CONV_EXPORT int DGNCONVStopLogging();

// Writes message `id` formatted with the arguments when logging is on and the resource
// library is attached: 1 when written, else 0.
int conv_write_message(int id, ...);
// The value the "Read Text Fonts" (or "Write Text Fonts") map gives for the name, copied into
// the caller's buffer of at least 100 characters: 1, or 0 when the name is not a key or an
// argument is null.
int conv_read_font(const char *name, char *buffer);
int conv_write_font(const char *name, char *buffer);
// The counter plus one; the first id of a library instance is 1.
std::uint32_t conv_next_element_id();

// Master units per design unit of the input (1 without input).
double conv_master_scale();
