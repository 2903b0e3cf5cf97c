// Our stand-in for the few kernel32 calls the system makes: movable global memory, module
// handles, the tick count and the lstr* text helpers. Written for this system; it mimics the
// calling conventions of those calls, not their implementation.
#pragma once

#include <cstddef>
#include <cstdint>

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using SIZE_T = std::size_t;
using LPVOID = void *;
using LPCVOID = const void *;
using LPSTR = char *;
using LPCSTR = const char *;

struct win32_global_block; // opaque
using HGLOBAL = win32_global_block *;

struct win32_module; // opaque
using HMODULE = win32_module *;
using HINSTANCE = HMODULE;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;

// Global memory. Blocks are aligned to 16 bytes. GlobalHandle answers null for any address
// that GlobalLock did not hand out, so freeing foreign memory through it is refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID locked);
HGLOBAL GlobalFree(HGLOBAL mem); // null on success, the handle when it was refused
SIZE_T GlobalSize(HGLOBAL mem);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the real counter.
DWORD GetTickCount();

// Module handle of the shared object (or program) that contains the address.
HMODULE win32_module_of(const void *address);
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);

LPSTR lstrcpyA(LPSTR to, LPCSTR from);
LPSTR lstrcatA(LPSTR to, LPCSTR from);
int lstrlenA(LPCSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);
