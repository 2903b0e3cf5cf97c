// Numbered messages of the converter libraries and the translator servers: formatted by msgtext
// from a resource library and written to the log descriptor the host supplied.
//
//   xlate_write_message   one message
#pragma once

#include "platform/win32/win32.h"

#include <cstdarg>

// Formats message `id` of the resource library with the arguments and writes the text, without
// its terminator, to the descriptor with _write: 1, or 0 without resources or descriptor or when
// the library has no such message.
int xlate_write_message(HINSTANCE resources, int fd, int id, va_list args);
