// Numbered messages of the converter libraries and the translator servers: formatted by msgtext
// from a resource library and written to the log descriptor the host supplied, through one
// buffer per process (every module of a process writes through this shared library), so that
// many messages cost one write and keep the order they were written in.
//
//   xlate_write_message   one message, into the buffer
//   xlate_flush_log       what the buffer holds, written out
//   xlate_forget_resources   the formats kept of a resource library, before it is freed
//
// The buffer is written out when it holds XLATE_LOG_BUFFER bytes, before a message to another
// descriptor, at xlate_flush_log (the servers and libraries call it when logging stops and
// when a file is closed) and when the process ends.
#pragma once

#include "platform/win32/win32.h"

#include <cstdarg>
#include <cstddef>

constexpr std::size_t XLATE_LOG_BUFFER = 64 * 1024;

// Formats message `id` of the resource library with the arguments and adds the text, without
// its terminator, to the buffer of the descriptor: 1, or 0 without resources or descriptor or
// when the library has no such message. Each message's format is loaded from the library once.
int xlate_write_message(HINSTANCE resources, int fd, int id, va_list args);
// Writes what the buffer holds to its descriptor with _write, one call while the descriptor
// takes it all; the buffer is empty afterwards, whatever the descriptor answered.
void xlate_flush_log();
// Forgets the formats loaded from the resource library; its owner calls it before it frees the
// library, whose handle a later library may get.
void xlate_forget_resources(HINSTANCE resources);
