// The driver's entry point and the engine's zero-filling memory.
//
//   DllMain          keeps the module handle of the driver
//   global_alloc     zero-filled movable global memory, locked for its life
//   global_free      releases a global block; ignores memory it did not make
//   eng_new          the engine's raw zero-filling allocator (null for 0 bytes)
//   eng_obj_t        base of engine classes: class-level operator new and delete over
//                    eng_new (noexcept: a failed new answers null) and over the current heap
#pragma once

#include "platform/win32/win32.h"

#include <cstddef>
#include <cstdio>

BOOL DllMain(HMODULE module, DWORD reason, void *reserved);
HMODULE drv_module_handle();

void *global_alloc(std::size_t bytes);
void *global_calloc(std::size_t count, std::size_t size);
void global_free(void *block);

void *eng_new(std::size_t bytes);
void eng_delete(void *block);

// Tag for allocation on the current engine heap (allocation mode 2).
struct on_heap_t {};
inline constexpr on_heap_t on_heap{};

struct eng_obj_t {
    static void *operator new(std::size_t bytes) noexcept { return eng_new(bytes); }
    static void *operator new[](std::size_t bytes) noexcept { return eng_new(bytes); }
    static void operator delete(void *block) noexcept { eng_delete(block); }
    static void operator delete[](void *block) noexcept { eng_delete(block); }
    static void *operator new(std::size_t bytes, on_heap_t) noexcept;
    static void operator delete(void *block, on_heap_t) noexcept;
    static void *operator new(std::size_t, void *place) noexcept { return place; }
    static void operator delete(void *, void *) noexcept {}
};

// Small wrappers over the C library.
void str_lower(char *text);
// Copies at most size - 1 characters of from (null: the empty text) into the size bytes of to
// and fills the rest with zeros.
void str_fill_copy(char *to, const char *from, std::size_t size);
// Copies at most size - 1 characters of from (null: the empty text) and a terminator into to;
// the bytes after the terminator are left as they are. Answers the characters copied.
std::size_t str_bounded_copy(char *to, const char *from, std::size_t size);
int ut_qsort(void *items, std::size_t count, std::size_t size, int (*compare)(const void *, const void *));
int ut_fflush(std::FILE *stream);
int ut_return0(...);
// Every connection runs as user 0.
void *get_user_id(void *ignored, int *id);
