// Dialogs, message boxes, the cursor and windows of the win32 stand-in: nothing is ever shown.
// A dialog answers as one that could not be created unless a test script plays the person; a
// message box is written to standard error and confirmed; a window is only a handle with its
// rectangle, and the focus, the keys, the mouse position and posted messages are only kept.
#include "platform/win32/win32.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct win32_window {
    struct control {
        std::string text;
        std::size_t limit = 0; // 0: no limit
    };

    DLGPROC procedure = nullptr;
    std::map<int, control> controls;
    bool ended = false;
    INT_PTR result = -1;
    RECT rect{}; // on the screen
};

struct win32_cursor {};

namespace {

std::mutex &hook_mutex() {
    static auto *m = new std::mutex; // never destroyed
    return *m;
}

win32_dialog_script dialog_script = nullptr;
void *dialog_context = nullptr;
win32_message_box_hook box_hook = nullptr;

// Dialogs now running (a script may run one inside another).
thread_local std::set<HWND> open_dialogs;

bool is_open(HWND dialog) { return dialog && open_dialogs.count(dialog) != 0; }

win32_cursor standard_cursors[2]; // arrow, wait
HCURSOR current_cursor = &standard_cursors[0];

} // namespace

void win32_set_dialog_script(win32_dialog_script script, void *context) {
    std::lock_guard lock(hook_mutex());
    dialog_script = script;
    dialog_context = context;
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR template_name, HWND, DLGPROC procedure, LPARAM init_param) {
    win32_dialog_script script;
    void *context;
    {
        std::lock_guard lock(hook_mutex());
        script = dialog_script;
        context = dialog_context;
    }
    if (!script || !procedure)
        return -1;
    win32_window dialog;
    dialog.procedure = procedure;
    open_dialogs.insert(&dialog);
    procedure(&dialog, WM_INITDIALOG, 0, init_param);
    if (!dialog.ended)
        script(&dialog, template_name, context);
    open_dialogs.erase(&dialog);
    return dialog.ended ? dialog.result : -1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    if (!is_open(dialog))
        return FALSE;
    dialog->ended = true;
    dialog->result = result;
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    if (!is_open(dialog) || !text || size <= 0)
        return 0;
    const std::string &t = dialog->controls[id].text;
    std::size_t n = t.size() < static_cast<std::size_t>(size - 1) ? t.size() : static_cast<std::size_t>(size - 1);
    std::memcpy(text, t.data(), n);
    text[n] = 0;
    return static_cast<UINT>(n);
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    if (!is_open(dialog))
        return FALSE;
    dialog->controls[id].text = text ? text : "";
    return TRUE;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wparam, LPARAM) {
    if (!is_open(dialog) || message != EM_LIMITTEXT)
        return 0;
    dialog->controls[id].limit = wparam;
    return 1;
}

void win32_dialog_type(HWND dialog, int id, LPCSTR text) {
    if (!is_open(dialog))
        return;
    auto &c = dialog->controls[id];
    c.text = text ? text : "";
    if (c.limit && c.text.size() > c.limit)
        c.text.resize(c.limit);
}

INT_PTR win32_dialog_press(HWND dialog, int id) {
    if (!is_open(dialog) || dialog->ended)
        return 0;
    return dialog->procedure(dialog, WM_COMMAND, static_cast<WPARAM>(id), 0);
}

void win32_set_message_box_hook(win32_message_box_hook hook) {
    std::lock_guard lock(hook_mutex());
    box_hook = hook;
}

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    win32_message_box_hook hook;
    {
        std::lock_guard lock(hook_mutex());
        hook = box_hook;
    }
    int answer = hook ? hook(text, caption, type) : 0;
    if (answer != 0)
        return answer;
    return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    if (name == IDC_ARROW)
        return &standard_cursors[0];
    if (name == IDC_WAIT)
        return &standard_cursors[1];
    return nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = current_cursor;
    current_cursor = cursor;
    return previous;
}

HCURSOR GetCursor() { return current_cursor; }

namespace {

std::mutex &window_mutex() {
    static auto *m = new std::mutex; // never destroyed
    return *m;
}

std::set<HWND> &windows() {
    static auto *made = new std::set<HWND>; // never destroyed
    return *made;
}

// Guarded by window_mutex.
HWND focus_window = nullptr;
std::set<int> keys_down;
POINT cursor_position{};
std::vector<win32_posted_message> posted;

bool known(HWND window) { return is_open(window) || windows().count(window) != 0; }

} // namespace

HWND CreateWindowExA(DWORD, LPCSTR, LPCSTR, DWORD, int x, int y, int width, int height, HWND, HMENU, HINSTANCE,
                     LPVOID) {
    auto *window = new (std::nothrow) win32_window;
    if (!window)
        return nullptr;
    window->rect = {x, y, x + width, y + height};
    std::lock_guard lock(window_mutex());
    windows().insert(window);
    return window;
}

BOOL DestroyWindow(HWND window) {
    {
        std::lock_guard lock(window_mutex());
        if (windows().erase(window) == 0)
            return FALSE;
        if (focus_window == window)
            focus_window = nullptr;
    }
    delete window;
    return TRUE;
}

BOOL IsWindow(HWND window) {
    if (is_open(window))
        return TRUE;
    std::lock_guard lock(window_mutex());
    return windows().count(window) != 0;
}

BOOL GetWindowRect(HWND window, RECT *rect) {
    std::lock_guard lock(window_mutex());
    if (!rect || !known(window))
        return FALSE;
    *rect = window->rect;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT *rect) {
    std::lock_guard lock(window_mutex());
    if (!rect || !known(window))
        return FALSE;
    *rect = {0, 0, window->rect.right - window->rect.left, window->rect.bottom - window->rect.top};
    return TRUE;
}

HWND SetFocus(HWND window) {
    std::lock_guard lock(window_mutex());
    if (window && !known(window))
        return nullptr;
    return std::exchange(focus_window, window);
}

HWND GetFocus() {
    std::lock_guard lock(window_mutex());
    return focus_window;
}

std::int16_t GetKeyState(int key) {
    std::lock_guard lock(window_mutex());
    return keys_down.count(key) ? std::int16_t(-0x8000) : std::int16_t(0);
}

void win32_set_key_state(int key, bool down) {
    std::lock_guard lock(window_mutex());
    if (down)
        keys_down.insert(key);
    else
        keys_down.erase(key);
}

BOOL SetCursorPos(int x, int y) {
    std::lock_guard lock(window_mutex());
    cursor_position = {x, y};
    return TRUE;
}

BOOL GetCursorPos(POINT *point) {
    if (!point)
        return FALSE;
    std::lock_guard lock(window_mutex());
    *point = cursor_position;
    return TRUE;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    std::lock_guard lock(window_mutex());
    if (!known(window))
        return FALSE;
    posted.push_back({window, message, wparam, lparam});
    return TRUE;
}

std::vector<win32_posted_message> win32_take_posted_messages() {
    std::lock_guard lock(window_mutex());
    return std::exchange(posted, {});
}
