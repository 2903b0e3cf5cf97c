// Our stand-in for the few Win32 calls the system makes. Written for this system; it mimics
// the calling conventions of those calls, not their implementation.
//
//   GlobalAlloc, GlobalLock, GlobalUnlock, GlobalHandle, GlobalFree, GlobalSize   global memory
//   GlobalAllocPtr, GlobalFreePtr   the same by the block's address
//   GetTickCount                    milliseconds, wrapping at 2^32
//   GetLastError, SetLastError      the calling thread's last-error value
//   IsBadReadPtr, IsBadWritePtr     whether memory can be read or written
//   win32_module_of, GetModuleHandleA, GetModuleFileNameA   module handles and their files
//   LoadLibraryA, GetProcAddress, FreeLibrary   loading a shared library and binding its exports
//   LoadLibraryExA, LoadStringA     a resource library (a text file of strings) and reading it
//   GetPrivateProfileSectionA, GetPrivateProfileStringA, GetPrivateProfileIntA   INI files
//   _write                          the C runtime's write to a file descriptor
//   wcstombs                        the C runtime's wide to multibyte text in the C locale
//   CopyFileA                       a file copied to another
//   RegOpenKeyExA, RegCreateKeyExA, RegQueryValueExA, RegSetValueExA, RegCloseKey   the registry
//   win32_registry_file             the file that holds the registry
//   lstrcpyA, lstrcatA, lstrlenA, lstrcmpA   text helpers
//   MultiByteToWideChar, WideCharToMultiByte  UTF-8 to UTF-16 and back (every code page)
//   win32_set_string_table, LoadStringW      a module's string table and reading it
//   GetOpenFileNameW, CommDlgExtendedError   the open-file dialog, answered without UI
//   win32_set_open_file_answer, win32_set_open_file_listener   the dialog's test and launch hooks
//   DialogBoxParamA, EndDialog      a modal dialog, answered without UI as one that could not be shown
//   GetDlgItemTextA, SetDlgItemTextA, SendDlgItemMessageA   a dialog's controls
//   win32_set_dialog_script, win32_dialog_type, win32_dialog_press   tests playing the person
//   MessageBoxA, win32_set_message_box_hook   a message box, logged and confirmed
//   LoadCursorA, SetCursor, GetCursor        the mouse cursor (no screen: only remembered)
//   CreateWindowExA, DestroyWindow, IsWindow  windows that exist only as handles
//   GetWindowRect, GetClientRect, SetFocus, GetFocus   their rectangles and the keyboard focus
//   GetKeyState, win32_set_key_state         the keyboard's state, as a test sets it
//   SetCursorPos, GetCursorPos               the mouse position (no screen: only remembered)
//   PostMessageA, win32_take_posted_messages messages posted to windows, for tests to read
//   GetEnvironmentVariableA                  an environment variable, its name in any case
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using BOOL = int;
#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
using UINT = unsigned int;
using DWORD = std::uint32_t;
using SIZE_T = std::size_t;
using LPVOID = void *;
using LPCVOID = const void *;
using LPSTR = char *;
using LPCSTR = const char *;
using WORD = std::uint16_t;
using LONG = std::int32_t;
using LPARAM = std::intptr_t;
using WPARAM = std::uintptr_t;
using LRESULT = std::intptr_t;
using INT_PTR = std::intptr_t;
// WCHAR is 16-bit as on Windows (wchar_t is 32-bit here): the same unit as OLECHAR and BSTR.
using WCHAR = char16_t;
using LPWSTR = WCHAR *;
using LPCWSTR = const WCHAR *;

struct win32_window; // opaque: a dialog being scripted, or a window that is only a handle
using HWND = win32_window *;

struct win32_global_block; // opaque
using HGLOBAL = win32_global_block *;

struct win32_module; // opaque
using HMODULE = win32_module *;
using HINSTANCE = HMODULE;

struct win32_registry_key; // opaque
using HKEY = win32_registry_key *;
using REGSAM = DWORD;
using BYTE = std::uint8_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

constexpr DWORD DLL_PROCESS_DETACH = 0;
constexpr DWORD DLL_PROCESS_ATTACH = 1;
constexpr DWORD DLL_THREAD_ATTACH = 2;
constexpr DWORD DLL_THREAD_DETACH = 3;

// Global memory. Blocks are aligned to 16 bytes. GlobalHandle answers null for any address
// that GlobalLock did not hand out, so freeing foreign memory through it is refused.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
LPVOID GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalHandle(LPCVOID locked);
HGLOBAL GlobalFree(HGLOBAL mem); // null on success, the handle when it was refused
SIZE_T GlobalSize(HGLOBAL mem);
// windowsx.h's pair, each in one call: a block allocated and locked, answering its address; and
// the block at such an address unlocked and freed (FALSE for an address it did not answer).
LPVOID GlobalAllocPtr(UINT flags, SIZE_T bytes);
BOOL GlobalFreePtr(LPCVOID locked);

// Milliseconds since an arbitrary start, wrapping at 2^32 like the real counter.
DWORD GetTickCount();

// The calling thread's last-error value, 0 at the thread's start. A call that documents it
// sets it when it fails; no call clears it on success.
DWORD GetLastError();
void SetLastError(DWORD code);
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BUSY = 170;
constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

// TRUE when any of the bytes cannot be read (or written): null, or not mapped with that
// access. The probe asks the kernel, so it never faults; the write probe writes the bytes'
// own values back. Memory that is mapped but no longer the caller's (freed, say) cannot be
// told apart from good memory, as on Windows.
BOOL IsBadReadPtr(const void *address, std::uintptr_t bytes);
BOOL IsBadWritePtr(void *address, std::uintptr_t bytes);

// Module handle of the shared object (or program) that contains the address.
HMODULE win32_module_of(const void *address);
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD size);
// Only the null name is known: the handle of the program itself. Any other name answers null.
HMODULE GetModuleHandleA(LPCSTR name);

// Loads a shared library with its own symbol scope (dlopen, RTLD_NOW | RTLD_LOCAL), as a
// Windows module sees no other module's names; loading it again counts one more load. The
// handle is the library's base address, the same that win32_module_of gives. Null when it
// cannot be loaded.
HMODULE LoadLibraryA(LPCSTR path);
// One load less; the library is unloaded when none is left. FALSE for a module that
// LoadLibraryA did not load.
BOOL FreeLibrary(HMODULE module);
// An exported symbol of the module itself: like a Windows export table, a name that only a
// library the module depends on defines is not found (null).
using FARPROC = void (*)();
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// With LOAD_LIBRARY_AS_DATAFILE the file is a resource library: a text file of string
// resources, one "id<TAB>text" a line (the text runs to the line's end, a "\n" or "\t" in it
// stands for a line feed or a tab, "\\" for a backslash; lines that do not start with a number
// and a tab are skipped). Its strings answer LoadStringW and LoadStringA, and FreeLibrary
// releases it. Null when the file cannot be read. Without the flag the call is LoadLibraryA.
constexpr DWORD LOAD_LIBRARY_AS_DATAFILE = 0x00000002;
HMODULE LoadLibraryExA(LPCSTR path, void *file, DWORD flags);

// The registry. It is kept in one text file, named by the environment variable
// OMBRIX_REGISTRY, else "ombrix.reg" beside the platform libraries. Keys are paths of names
// separated by backslashes, compared without regard to the case of ASCII letters, under the
// three roots below; a key exists when it or a key below it was created. Values are text
// (REG_SZ) only; the empty or null name is the key's default value. Every call reads the
// file afresh, and every change rewrites it under a lock, so several processes (a build
// registering classes, tests reading them) share it safely.
constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_FILE_NOT_FOUND = 2;
constexpr LONG ERROR_ACCESS_DENIED = 5;
constexpr LONG ERROR_INVALID_HANDLE = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 87;
constexpr LONG ERROR_MORE_DATA = 234;

constexpr DWORD REG_SZ = 1;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
constexpr REGSAM KEY_READ = 0x20019;
constexpr REGSAM KEY_WRITE = 0x20006;
constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
constexpr DWORD REG_CREATED_NEW_KEY = 1;
constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(std::uintptr_t(0x80000000));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(std::uintptr_t(0x80000001));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(std::uintptr_t(0x80000002));

// ERROR_FILE_NOT_FOUND when the key does not exist. options and access are not looked at.
LONG RegOpenKeyExA(HKEY key, LPCSTR subkey, DWORD options, REGSAM access, HKEY *out);
// Opens the key, creating it (and the keys above it) when it does not exist; disposition,
// when given, tells which. ERROR_ACCESS_DENIED when the file cannot be written.
LONG RegCreateKeyExA(HKEY key, LPCSTR subkey, DWORD reserved, LPSTR key_class, DWORD options, REGSAM access,
                     void *security, HKEY *out, DWORD *disposition);
// The value's text with its terminating zero in data, whose size in bytes *size gives; with
// data null only the size needed is written; ERROR_MORE_DATA (and the size needed) when data
// is too small; ERROR_FILE_NOT_FOUND when the key has no such value.
LONG RegQueryValueExA(HKEY key, LPCSTR name, DWORD *reserved, DWORD *type, BYTE *data, DWORD *size);
// Sets a text value (type REG_SZ; size counts the bytes, a terminating zero included or not).
// ERROR_INVALID_PARAMETER for any other type.
LONG RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE *data, DWORD size);
LONG RegCloseKey(HKEY key);

// The path of the registry file in use now.
std::string win32_registry_file();

LPSTR lstrcpyA(LPSTR to, LPCSTR from);
LPSTR lstrcatA(LPSTR to, LPCSTR from);
int lstrlenA(LPCSTR text);
int lstrcmpA(LPCSTR a, LPCSTR b);

// Code pages. The process code page (CP_ACP) is UTF-8 here, so both names convert between
// UTF-8 and UTF-16. A length of -1 means "up to and including the terminating zero". With a
// zero output size the calls answer the size needed; otherwise the units written, or 0 when
// the output is too small. Invalid input is replaced (U+FFFD) unless the ERR flag is given,
// which makes it answer 0 instead.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_UTF8 = 65001;
constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
constexpr DWORD WC_ERR_INVALID_CHARS = 0x80;
int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int size);
int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int size, LPCSTR default_char,
                        BOOL *used_default);

// String tables. A Windows module carries its strings as resources; here a module hands its
// table over in code, once, before anyone reads it. The table is not copied: it must live as
// long as the module is used. A later call for the same module replaces the table.
struct win32_string_resource {
    UINT id;
    LPCWSTR text;
};
void win32_set_string_table(HMODULE module, const win32_string_resource *table, SIZE_T count);

// Copies string `id` of the module's table into buffer (at most size - 1 characters and a
// terminating zero) and answers the characters copied; 0 when the module has no such string or
// buffer or size is missing.
int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int size);
// The same string in UTF-8: at most size - 1 bytes (never a partial character) and a
// terminating zero; answers the bytes copied.
int LoadStringA(HINSTANCE module, UINT id, LPSTR buffer, int size);

// Private-profile (INI) files: "[section]" lines, "key=value" lines below them, and comment
// lines beginning with ";". Section and key names are compared without regard to the case of
// ASCII letters; names and values are read with the blanks around them removed. Every call
// reads the file afresh; a file that cannot be read has no sections.
//
// The lines of a section, each as it stands in the file (comments and empty lines left out),
// each followed by a zero and the whole list by one more zero. Answers the characters copied,
// the final zero not counted; when the list does not fit, it is cut so that it still ends with
// two zeros and the answer is size - 2. A missing section gives an empty list and 0.
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR file);
// The value of the key (a value enclosed in matching quotes loses them), else the default
// (null: empty) without its trailing blanks; at most size - 1 characters and a zero; answers
// the characters copied. With a null key: the section's key names, with a null section: the
// file's section names, as a zero-separated list ended by two zeros (cut as above, answering
// size - 2).
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR default_value, LPSTR buffer, DWORD size, LPCSTR file);
// The key's value read as a decimal integer (leading digits with an optional sign; what
// follows them is ignored; no digits read as 0); a negative value answers 0. The default when
// the key is missing.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int default_value, LPCSTR file);

// The C runtime's _write: writes count bytes to the descriptor and answers the bytes written,
// or -1 on an error (a bad descriptor, a closed pipe).
int _write(int fd, const void *buffer, unsigned int count);

// The C runtime's wcstombs as Windows has it in the C locale, over 16-bit text: codes 0 to 255
// become the bytes of the same value (glibc's C locale fails above 127), a larger code fails.
// Converts up to the terminating 0, which is written only when size leaves room for it, and
// at most size bytes: the bytes written without the terminator, or (size_t)-1 when a code
// cannot be converted. A null output answers the bytes needed.
std::size_t wcstombs(char *out, const WCHAR *text, std::size_t size);

// Copies the file's bytes to the target, replacing it unless fail_if_exists (a new target gets
// the source's permission bits). FALSE with the last error: ERROR_INVALID_PARAMETER for a null
// path, ERROR_FILE_NOT_FOUND for a missing source, ERROR_FILE_EXISTS, ERROR_SHARING_VIOLATION
// for a target that is the source itself (the same file under any name), ERROR_ACCESS_DENIED
// when the source is no regular file or either cannot be opened, ERROR_READ_FAULT or
// ERROR_WRITE_FAULT.
constexpr DWORD ERROR_SHARING_VIOLATION = 32;
constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_WRITE_FAULT = 29;
constexpr DWORD ERROR_READ_FAULT = 30;
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL fail_if_exists);

// The C runtime's _wremove: removes the file the UTF-16 path names; 0, or -1.
int _wremove(LPCWSTR path);

// The debugger's output: the text goes to the hook a test set; without one it is dropped, as
// with no debugger attached (the host's standard streams are never written).
void OutputDebugStringA(LPCSTR text);
using win32_debug_output_hook = void (*)(LPCSTR text);
void win32_set_debug_output_hook(win32_debug_output_hook hook);

// The open-file dialog.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_NONETWORKBUTTON = 0x00020000;

constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter; // pairs of zero-terminated texts, ended by an empty one
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;
    LPWSTR lpstrFile;      // in: initial name; out: the chosen path
    DWORD nMaxFile;        // characters in lpstrFile, terminator included
    LPWSTR lpstrFileTitle; // out, when given: the chosen file's name without folders
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;    // out: where the file name starts in lpstrFile
    WORD nFileExtension; // out: where the extension starts (0 when there is none)
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
};

// No dialog is shown. The answer is the path set by win32_set_open_file_answer or else the
// environment variable VTD_OPEN_DOCUMENT (UTF-8); an unset or empty answer is the person
// cancelling: FALSE with CommDlgExtendedError() 0. A path is written to lpstrFile and the
// answer is TRUE; a path longer than nMaxFile - 1 answers FALSE with FNERR_BUFFERTOOSMALL and
// the needed size in lpstrFile[0]. A missing structure or buffer answers FALSE with
// CDERR_INITIALIZATION. The filter, title and flags change nothing.
BOOL GetOpenFileNameW(OPENFILENAMEW *dialog);
// The failure code of the last dialog call on this thread; 0 after a cancel or a success.
DWORD CommDlgExtendedError();

// Test hook: the dialog's answer from now on ("" cancels); null goes back to the environment.
void win32_set_open_file_answer(const char *path);

// Called after every dialog that answered a path, with that path (the hook by which choosing a
// document launches the application that opens it). One listener; null removes it.
using win32_open_file_listener = void (*)(LPCWSTR path);
void win32_set_open_file_listener(win32_open_file_listener listener);

// Dialogs. No dialog is ever shown: without a script DialogBoxParamA answers -1 at once (a
// dialog that could not be created), and its procedure is never called. A test installs a
// script to play the person: the stand-in then makes the dialog, sends the procedure
// WM_INITDIALOG with init_param, and calls the script, which reads and types into the controls
// and presses buttons (each press is a WM_COMMAND with the button's id). The answer is the value
// given to EndDialog, or -1 when the script returns without the dialog having ended. Controls
// exist from the first time they are named; their texts start empty.
using DLGPROC = INT_PTR (*)(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

INT_PTR DialogBoxParamA(HINSTANCE module, LPCSTR template_name, HWND owner, DLGPROC procedure, LPARAM init_param);
// FALSE for a window that is no dialog in progress.
BOOL EndDialog(HWND dialog, INT_PTR result);
// At most size - 1 characters and a terminator; answers the characters copied.
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
// Only EM_LIMITTEXT (wparam: the most characters a person can type; 0 no limit) is known;
// other messages answer 0.
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM lparam);

// The person's part, for the tests. The script sees the dialog's template name.
using win32_dialog_script = void (*)(HWND dialog, LPCSTR template_name, void *context);
// Null goes back to dialogs that cannot be shown.
void win32_set_dialog_script(win32_dialog_script script, void *context);
// Types into a control as a person would: the text is cut to the control's limit.
void win32_dialog_type(HWND dialog, int id, LPCSTR text);
// Presses a button: WM_COMMAND with the id; answers what the procedure answered.
INT_PTR win32_dialog_press(HWND dialog, int id);

// Message boxes. The text and caption go to standard error, and the box is confirmed with its
// default button (IDOK for MB_OK and MB_OKCANCEL, IDYES for MB_YESNO). A hook, when installed,
// sees every box and gives the answer; an answer of 0 keeps the default.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr int IDYES = 6;
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
using win32_message_box_hook = int (*)(LPCSTR text, LPCSTR caption, UINT type);
void win32_set_message_box_hook(win32_message_box_hook hook);

// The mouse cursor. There is no screen; the cursor set last is only remembered. Standard cursors
// are named by their numbers (IDC_WAIT); LoadCursorA answers one handle per name.
struct win32_cursor; // opaque
using HCURSOR = win32_cursor *;
inline LPCSTR const IDC_ARROW = reinterpret_cast<LPCSTR>(std::uintptr_t(32512));
inline LPCSTR const IDC_WAIT = reinterpret_cast<LPCSTR>(std::uintptr_t(32514));
HCURSOR LoadCursorA(HINSTANCE module, LPCSTR name);
// Answers the cursor it replaces.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();

// Windows. Nothing is shown: a window made by CreateWindowExA is a handle that IsWindow knows
// until DestroyWindow (FALSE for a handle it does not know). Class, title, styles, place and
// size are not looked at.
struct win32_menu; // opaque
using HMENU = win32_menu *;
HWND CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR title, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);

struct POINT {
    LONG x, y;
};
using LPPOINT = POINT *;
struct RECT {
    LONG left, top, right, bottom;
};
using LPRECT = RECT *;

// Window messages that commands handle, and the answers of WM_MOUSEACTIVATE.
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_SETFOCUS = 0x0007;
constexpr UINT WM_KILLFOCUS = 0x0008;
constexpr UINT WM_SETCURSOR = 0x0020;
constexpr UINT WM_MOUSEACTIVATE = 0x0021;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_MOUSEMOVE = 0x0200;
constexpr UINT WM_LBUTTONDOWN = 0x0201;
constexpr UINT WM_LBUTTONUP = 0x0202;
constexpr UINT WM_LBUTTONDBLCLK = 0x0203;
constexpr UINT WM_RBUTTONDOWN = 0x0204;
constexpr UINT WM_RBUTTONUP = 0x0205;
constexpr UINT WM_RBUTTONDBLCLK = 0x0206;
constexpr UINT HTCLIENT = 1;
constexpr LONG MA_ACTIVATE = 1;
constexpr LONG MA_NOACTIVATE = 3;

// A window's rectangle on the screen is the place and size given to CreateWindowExA; its
// client area starts at (0, 0) with the same size. FALSE for an unknown window or a null rect.
BOOL GetWindowRect(HWND window, RECT *rect);
BOOL GetClientRect(HWND window, RECT *rect);
// The window with the keyboard focus (null: none); SetFocus answers the one it replaces, and
// null without change for a window it does not know (null itself takes the focus away).
HWND SetFocus(HWND window);
HWND GetFocus();
// The high bit is set while the key is down (a test presses it); the low bit is never set.
constexpr int VK_SHIFT = 0x10;
constexpr int VK_ESCAPE = 0x1B;
std::int16_t GetKeyState(int key);
void win32_set_key_state(int key, bool down);
BOOL SetCursorPos(int x, int y);
BOOL GetCursorPos(POINT *point);
// Nothing is delivered: the message is kept for win32_take_posted_messages. FALSE for an
// unknown window.
BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
struct win32_posted_message {
    HWND window;
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
};
// The messages posted since the last call, in order.
std::vector<win32_posted_message> win32_take_posted_messages();

// The environment variable name, found without regard to the case of ASCII letters (an exact
// match first): when its value and terminator fit in size bytes they are copied and the answer
// is the value's length; else the answer is the size needed, terminator included, and buffer
// is left alone. 0 when the variable is not set (or name is null), with the last error
// ERROR_ENVVAR_NOT_FOUND.
constexpr DWORD ERROR_ENVVAR_NOT_FOUND = 203;
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
