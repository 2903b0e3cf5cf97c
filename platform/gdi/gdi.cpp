// The gdi stand-in (gdi.h): the handle table, device contexts, logical objects, the call logs,
// windows' client areas and the PNG form of a bitmap.
#include "platform/gdi/gdi_objects.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <new>

// Simulates the GDI drawing API in memory, with one process-wide table that owns the objects and
// hands out handles naming its slots. A public call typically opens a gdi_call_scope, which
// records the call and gives access to the table and the live context, then looks its handles up
// by type and either changes the objects or refuses. Pens, brushes and fonts count their uses in
// live and saved context states, while bitmaps remember the context or window that has them, and
// DeleteObject reads both to keep objects in use alive. A window has contexts only after
// gdi_set_window_bitmap gives it a bitmap; GetDC then draws on that bitmap until ReleaseDC, which
// moves the context's log to the window.
gdi_handles &gdi_handles::instance() {
    static gdi_handles handles;
    return handles;
}

namespace {

// The stock mark makes DeleteObject answer TRUE without removing the object, and lets
// select_bitmap put the same bitmap in several contexts at once.
template <class T>
std::unique_ptr<T> stock_object() {
    auto made = std::make_unique<T>();
    made->stock = true;
    return made;
}

gdi_brush *stock_brush(gdi_handles &handles, UINT style, COLORREF colour) {
    auto brush = stock_object<gdi_brush>();
    brush->logical = {style, colour, 0};
    return handles.add(std::move(brush));
}

gdi_pen *stock_pen(gdi_handles &handles, int style, COLORREF colour) {
    auto pen = stock_object<gdi_pen>();
    pen->logical = {static_cast<UINT>(style), {0, 0}, colour};
    return handles.add(std::move(pen));
}

} // namespace

// Stock objects go through add like any others, so they have ordinary handles that SelectObject
// and GetObjectA find in the usual way. The 1 by 1 bitmap is what a new memory context draws on
// until another is selected.
gdi_handles::gdi_handles() {
    auto bitmap = stock_object<gdi_bitmap>();
    bitmap->width = 1;
    bitmap->height = 1;
    bitmap->bits.assign(1, 0);
    stock_bitmap_ = add(std::move(bitmap));

    stock_[WHITE_BRUSH] = stock_brush(*this, BS_SOLID, RGB(255, 255, 255));
    stock_[LTGRAY_BRUSH] = stock_brush(*this, BS_SOLID, RGB(192, 192, 192));
    stock_[GRAY_BRUSH] = stock_brush(*this, BS_SOLID, RGB(128, 128, 128));
    stock_[DKGRAY_BRUSH] = stock_brush(*this, BS_SOLID, RGB(64, 64, 64));
    stock_[BLACK_BRUSH] = stock_brush(*this, BS_SOLID, RGB(0, 0, 0));
    stock_[NULL_BRUSH] = stock_brush(*this, BS_NULL, 0);
    stock_[WHITE_PEN] = stock_pen(*this, PS_SOLID, RGB(255, 255, 255));
    stock_[BLACK_PEN] = stock_pen(*this, PS_SOLID, RGB(0, 0, 0));
    stock_[NULL_PEN] = stock_pen(*this, PS_NULL, 0);
    for (int index : {OEM_FIXED_FONT, ANSI_FIXED_FONT, ANSI_VAR_FONT, SYSTEM_FONT, DEVICE_DEFAULT_FONT,
                      SYSTEM_FIXED_FONT, DEFAULT_GUI_FONT})
        stock_[index] = add(stock_object<gdi_font>());
}

// A handle: the slot's generation in the high half, its index + 1 in the low half.
static_assert(sizeof(std::uintptr_t) >= 8, "a handle holds a 32-bit generation and a 32-bit index");

// Finds the slot a handle names, or null when the slot is empty or has since been given to another
// object. For example, 0x200000003 names index 2 and matches only while that slot's generation is
// 2.
const gdi_handles::slot *gdi_handles::slot_of(const void *handle) const {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // A null handle has a low half of 0, so the subtraction wraps to the largest 64-bit value and
    // the range check below turns it away.
    const std::uint64_t index = (value & 0xFFFFFFFFu) - 1;
    if (index >= slots_.size())
        return nullptr;
    const slot &named = slots_[index];
    return named.object && named.generation == value >> 32 ? &named : nullptr;
}

// Puts the object in a freed slot if there is one, else in a new slot at the end, and writes the
// handle into the object. Index 4 with generation 1 gives 0x100000005; the added 1 keeps the low
// half from being 0, so no object gets a null handle.
void gdi_handles::take(std::unique_ptr<gdi_object> object) {
    std::uint32_t index;
    if (free_.empty()) {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        index = free_.back();
        free_.pop_back();
    }
    slot &taken = slots_[index];
    object->handle = reinterpret_cast<void *>(std::uintptr_t(taken.generation) << 32 | (std::uintptr_t(index) + 1));
    taken.object = std::move(object);
}

// Empties the slot and passes ownership to the caller, who can thus destroy the object after
// giving back the lock. Raising the generation makes the old handle stale at once, even before the
// slot is reused.
std::unique_ptr<gdi_object> gdi_handles::remove(const void *handle) {
    const slot *named = slot_of(handle);
    if (!named)
        return nullptr;
    const auto index = static_cast<std::uint32_t>(named - slots_.data());
    slot &freed = slots_[index];
    std::unique_ptr<gdi_object> object = std::move(freed.object);
    if (++freed.generation != 0) // a wrapped generation would name old handles again
        free_.push_back(index);
    return object;
}

gdi_object *gdi_handles::stock(int index) const {
    return index >= 0 && index <= DEFAULT_GUI_FONT ? stock_[index] : nullptr;
}

// The pen, brush and font a new context starts with. The uses are not counted here; make_dc does
// that once the state belongs to a context.
gdi_dc_state gdi_handles::default_state() const {
    gdi_dc_state state;
    state.pen = static_cast<gdi_pen *>(stock_[BLACK_PEN]);
    state.brush = static_cast<gdi_brush *>(stock_[WHITE_BRUSH]);
    state.font = static_cast<gdi_font *>(stock_[SYSTEM_FONT]);
    return state;
}

// ---- The call log ----

gdi_call &gdi_call_scope::enter(std::string_view name, gdi_call_log_entries &log) {
    // Dropping the oldest entry first keeps the log at no more than gdi_call_log_limit entries.
    // The returned reference is to the new last entry, which the log_ methods go on filling.
    if (log.size() >= gdi_call_log_limit)
        log.pop_front();
    log.push_back({name, {}, {}});
    return log.back();
}

// Appends each point as x then y, so three points add six arguments. A null array adds nothing,
// whatever the count.
void gdi_call_scope::log_points(const POINT *points, std::size_t count) {
    if (!points)
        return;
    call_.args.reserve(call_.args.size() + 2 * count);
    for (std::size_t i = 0; i < count; ++i) {
        call_.args.push_back(points[i].x);
        call_.args.push_back(points[i].y);
    }
}

void gdi_call_scope::log_rect(const RECT *rect) {
    if (!rect)
        return;
    for (LONG value : {rect->left, rect->top, rect->right, rect->bottom})
        call_.args.push_back(value);
}

void gdi_call_scope::log_text(LPCSTR text, std::size_t count) {
    if (text)
        call_.text.assign(text, count);
}

// Copies the log under the lock, so the caller can read it while other calls go on logging. A null
// context asks for the calls logged under no context; a handle that names no live context gives an
// empty list.
std::vector<gdi_call> gdi_call_log(HDC dc) {
    gdi_handles &handles = gdi_handles::instance();
    std::lock_guard lock(handles.lock());
    if (!dc)
        return {handles.unnamed_log().begin(), handles.unnamed_log().end()};
    gdi_dc *live = handles.find<gdi_dc>(dc);
    return live ? std::vector<gdi_call>(live->log.begin(), live->log.end()) : std::vector<gdi_call>{};
}

// Holds only the calls of contexts already released: ReleaseDC moves them here, so those of a
// context still in use are found through gdi_call_log instead.
std::vector<gdi_call> gdi_window_call_log(HWND window) {
    gdi_handles &handles = gdi_handles::instance();
    std::lock_guard lock(handles.lock());
    auto it = handles.windows().find(window);
    if (it == handles.windows().end())
        return {};
    return {it->second.released_log.begin(), it->second.released_log.end()};
}

void gdi_clear_call_log(HDC dc) {
    gdi_handles &handles = gdi_handles::instance();
    std::lock_guard lock(handles.lock());
    if (!dc)
        handles.unnamed_log().clear();
    else if (gdi_dc *live = handles.find<gdi_dc>(dc))
        live->log.clear();
}

// ---- Device contexts ----

namespace {

std::mutex listener_lock;
gdi_delete_dc_listener delete_dc_listener = nullptr;

// Counts how many live or saved states refer to an object. DeleteObject refuses while the count is
// above 0, so each hold of 1 needs a matching -1 later.
void hold(gdi_drawing_object *object, int by) {
    if (object)
        object->uses += by;
}

// The context's bitmap is not part of this state: it is tracked through selected_in, and SaveDC
// and RestoreDC leave it alone.
void hold_state(const gdi_dc_state &state, int by) {
    hold(state.pen, by);
    hold(state.brush, by);
    hold(state.font, by);
}

// A new context over bitmap, its handle, or null when memory runs out; under the lock.
gdi_dc *make_dc(gdi_handles &handles, gdi_bitmap *bitmap, HWND window) {
    auto made = std::unique_ptr<gdi_dc>(new (std::nothrow) gdi_dc);
    if (!made)
        return gdi_refuse<gdi_dc *>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    made->bitmap = bitmap;
    made->window = window;
    made->state = handles.default_state();
    hold_state(made->state, 1);
    return gdi_handle(handles.add(std::move(made)));
}

// Takes a live context out of the table, letting go of what it holds; under the lock.
std::unique_ptr<gdi_object> end_dc(gdi_handles &handles, gdi_dc *dc) {
    // Each saved level took its own hold in SaveDC, so all of them are let go along with the live
    // state; otherwise their objects could not be deleted any more.
    hold_state(dc->state, -1);
    for (const gdi_dc_state &saved : dc->saved)
        hold_state(saved, -1);
    // Only a bitmap that select_bitmap marked names this context. The stock bitmap and a window's
    // bitmap do not, and are left as they are.
    if (dc->bitmap->selected_in == dc)
        dc->bitmap->selected_in = nullptr;
    return handles.remove(dc->handle);
}

// Tells the listener of an ended context; its handle names nothing any more.
void tell_listener(HDC dc) {
    // The pointer is copied under its own lock and called after that lock is given back, so a
    // listener may itself call gdi_set_delete_dc_listener without deadlock.
    gdi_delete_dc_listener listener;
    {
        std::lock_guard lock(listener_lock);
        listener = delete_dc_listener;
    }
    if (listener)
        listener(dc);
}

} // namespace

HDC CreateCompatibleDC(HDC dc) {
    gdi_call_scope call("CreateCompatibleDC", dc, dc);
    // A null handle is accepted and simply asks for a new context, while a handle that names no
    // live context is refused.
    if (dc && !call.dc())
        return gdi_refuse<HDC>(nullptr);
    return make_dc(call.handles(), call.handles().stock_bitmap(), nullptr);
}

BOOL DeleteDC(HDC dc) {
    // Declared outside the inner block so that the context is destroyed, and the listener told,
    // only after the call scope has ended.
    std::unique_ptr<gdi_object> ended;
    {
        gdi_call_scope call("DeleteDC", dc, dc);
        // A window's context must end through ReleaseDC, which keeps the window's count of
        // contexts and its log right.
        if (!call.dc() || call.dc()->window)
            return gdi_refuse(FALSE);
        ended = end_dc(call.handles(), call.dc());
    }
    tell_listener(dc);
    return TRUE;
}

HDC GetDC(HWND window) {
    gdi_call_scope call("GetDC", nullptr, window);
    auto it = call.handles().windows().find(window);
    if (!window || it == call.handles().windows().end())
        return gdi_refuse<HDC>(nullptr);
    // Contexts of one window share its bitmap, so what is drawn through one shows in the others.
    // The count raised below stops gdi_set_window_bitmap from changing the bitmap under them.
    HDC made = make_dc(call.handles(), it->second.bitmap, window);
    if (made)
        ++it->second.contexts;
    return made;
}

int ReleaseDC(HWND window, HDC dc) {
    std::unique_ptr<gdi_object> ended;
    {
        gdi_call_scope call("ReleaseDC", dc, window, dc);
        if (!call.dc() || !window || call.dc()->window != window)
            return 0;
        // The entry is sure to exist: a window with a live context has a count above 0, and
        // gdi_set_window_bitmap does not erase it in that case.
        gdi_window &shown = call.handles().windows()[window];
        --shown.contexts;
        // The context's log ends with the context, so its entries move to the window first. The
        // limit covers all released contexts of the window together, the oldest calls going first.
        for (gdi_call &logged : call.dc()->log) {
            if (shown.released_log.size() >= gdi_call_log_limit)
                shown.released_log.pop_front();
            shown.released_log.push_back(std::move(logged));
        }
        ended = end_dc(call.handles(), call.dc());
    }
    tell_listener(dc);
    return 1;
}

// Answers the new depth, so the first save gives 1, the level that RestoreDC takes to come back to
// it. The copied state holds its objects separately, which keeps them from being deleted while
// they are only saved.
int SaveDC(HDC dc) {
    gdi_call_scope call("SaveDC", dc, dc);
    if (!call.dc())
        return gdi_refuse(0);
    gdi_dc &live = *call.dc();
    live.saved.push_back(live.state);
    hold_state(live.state, 1);
    return static_cast<int>(live.saved.size());
}

BOOL RestoreDC(HDC dc, int level) {
    gdi_call_scope call("RestoreDC", dc, dc, level);
    if (!call.dc())
        return gdi_refuse(FALSE);
    gdi_dc &live = *call.dc();
    const long long count = static_cast<long long>(live.saved.size());
    // A negative level counts back from the newest save: with 3 saved, -1 means level 3 and -3
    // means level 1, while -4 gives 0 and is refused. The 64-bit sum cannot overflow, even for the
    // smallest int.
    const long long target = level < 0 ? count + 1 + level : level;
    if (level == 0 || target < 1 || target > count)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    hold_state(live.state, -1);
    // The restored level's hold passes to the live state, so its count does not change; only the
    // levels above it are let go. With 3 saved and level 2, the state comes from entry 1, entry 2
    // is released and one level remains.
    live.state = live.saved[static_cast<std::size_t>(target - 1)];
    for (std::size_t i = static_cast<std::size_t>(target); i < live.saved.size(); ++i)
        hold_state(live.saved[i], -1);
    live.saved.resize(static_cast<std::size_t>(target - 1));
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    gdi_call_scope call("GetDeviceCaps", dc, dc, index);
    if (!call.dc())
        return gdi_refuse(0);
    const gdi_bitmap &bitmap = *call.dc()->bitmap;
    // An inch is 254 tenths of a millimetre, hence the factors 254 and 10. The product is 64-bit
    // to avoid overflow, and the result is rounded down; at 96 pixels per inch, 960 pixels would
    // give 254.
    auto millimetres = [](int pixels) { return static_cast<int>(pixels * 254LL / (gdi_pixels_per_inch * 10LL)); };
    switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZSIZE: return millimetres(bitmap.width);
    case VERTSIZE: return millimetres(bitmap.height);
    case HORZRES: return bitmap.width;
    case VERTRES: return bitmap.height;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case ASPECTX: return 36;
    case ASPECTY: return 36;
    // The diagonal of a 36 by 36 pixel aspect: the square root of 2592 is about 50.9, rounded to
    // 51.
    case ASPECTXY: return 51;
    case LOGPIXELSX: return gdi_pixels_per_inch;
    case LOGPIXELSY: return gdi_pixels_per_inch;
    default: return 0;
    }
}

BOOL GetDCOrgEx(HDC dc, LPPOINT origin) {
    gdi_call_scope call("GetDCOrgEx", dc, dc, origin);
    if (!call.dc())
        return gdi_refuse(FALSE);
    if (!origin)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    *origin = {0, 0};
    return TRUE;
}

// ---- Objects ----

namespace {

// Completes the creating functions: a null object means that make_object ran out of memory, and
// becomes a refusal with that error instead of an exception.
template <class T>
T *made(gdi_handles &handles, std::unique_ptr<T> object) {
    return object ? gdi_handle(handles.add(std::move(object))) : gdi_refuse<T *>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
}

template <class T>
std::unique_ptr<T> make_object() {
    return std::unique_ptr<T>(new (std::nothrow) T);
}

HPEN make_pen(gdi_handles &handles, const LOGPEN &logical) {
    // The style is unsigned here, so a negative one from CreatePen becomes a very large number and
    // is refused by the same test.
    if (logical.lopnStyle > static_cast<UINT>(PS_INSIDEFRAME))
        return gdi_refuse<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    auto pen = make_object<gdi_pen>();
    if (pen)
        pen->logical = logical;
    return made(handles, std::move(pen));
}

// Stores the description unchecked; callers that take a style or hatch from outside check it
// first.
HBRUSH make_brush(gdi_handles &handles, const LOGBRUSH &logical) {
    auto brush = make_object<gdi_brush>();
    if (brush)
        brush->logical = logical;
    return made(handles, std::move(brush));
}

bool is_hatch(UINT style) { return style <= static_cast<UINT>(HS_DIAGCROSS); }

} // namespace

HPEN CreatePen(int style, int width, COLORREF colour) {
    gdi_call_scope call("CreatePen", nullptr, style, width, colour);
    return make_pen(call.handles(), {static_cast<UINT>(style), {width, 0}, colour});
}

HPEN CreatePenIndirect(const LOGPEN *pen) {
    gdi_call_scope call("CreatePenIndirect", nullptr);
    // Checked before the fields are logged, since logging them reads through the pointer; a null
    // pen therefore leaves a call without arguments.
    if (!pen)
        return gdi_refuse<HPEN>(nullptr, ERROR_INVALID_PARAMETER);
    call.log(pen->lopnStyle);
    call.log(pen->lopnWidth.x);
    call.log(pen->lopnColor);
    return make_pen(call.handles(), *pen);
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    gdi_call_scope call("CreateSolidBrush", nullptr, colour);
    return make_brush(call.handles(), {BS_SOLID, colour, 0});
}

HBRUSH CreateHatchBrush(int style, COLORREF colour) {
    gdi_call_scope call("CreateHatchBrush", nullptr, style, colour);
    if (!is_hatch(static_cast<UINT>(style)))
        return gdi_refuse<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    return make_brush(call.handles(), {BS_HATCHED, colour, static_cast<DWORD>(style)});
}

HBRUSH CreateBrushIndirect(const LOGBRUSH *brush) {
    gdi_call_scope call("CreateBrushIndirect", nullptr);
    if (!brush)
        return gdi_refuse<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    call.log(brush->lbStyle);
    call.log(brush->lbColor);
    call.log(brush->lbHatch);
    switch (brush->lbStyle) {
    // Fields that the style does not use are stored as 0, so GetObjectA answers the same
    // description whatever the caller left in them.
    case BS_SOLID: return make_brush(call.handles(), {BS_SOLID, brush->lbColor, 0});
    case BS_NULL: return make_brush(call.handles(), {BS_NULL, 0, 0});
    case BS_HATCHED:
        if (is_hatch(brush->lbHatch))
            return make_brush(call.handles(), *brush);
        break;
    }
    return gdi_refuse<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    gdi_call_scope call("CreatePatternBrush", nullptr, bitmap);
    if (!call.handles().find<gdi_bitmap>(bitmap))
        return gdi_refuse<HBRUSH>(nullptr);
    // The brush takes no hold on the bitmap, which can therefore be deleted while the brush lives
    // on.
    return make_brush(call.handles(), {BS_PATTERN, 0, 0});
}

HBRUSH CreateDIBPatternBrush(HGLOBAL dib, UINT usage) {
    gdi_call_scope call("CreateDIBPatternBrush", nullptr, dib, usage);
    if (!dib)
        return gdi_refuse<HBRUSH>(nullptr, ERROR_INVALID_PARAMETER);
    return make_brush(call.handles(), {BS_DIBPATTERN, usage, 0});
}

HFONT CreateFontIndirectA(const LOGFONTA *font) {
    gdi_call_scope call("CreateFontIndirectA", nullptr);
    if (!font)
        return gdi_refuse<HFONT>(nullptr, ERROR_INVALID_PARAMETER);
    for (LONG value : {font->lfHeight, font->lfWidth, font->lfEscapement, font->lfOrientation, font->lfWeight})
        call.log(value);
    // The face name may fill its whole array without a closing zero, so the length is bounded by
    // LF_FACESIZE.
    call.log_text(font->lfFaceName, strnlen(font->lfFaceName, LF_FACESIZE));
    auto made_font = make_object<gdi_font>();
    if (made_font)
        made_font->logical = *font;
    return made(call.handles(), std::move(made_font));
}

namespace {

// Both kinds of bitmap creation end here. The context must be live, but its own bitmap does not
// matter: the result is always 32 bits per pixel and starts with every pixel 0.
HBITMAP make_bitmap(gdi_call_scope &call, int width, int height) {
    if (!call.dc())
        return gdi_refuse<HBITMAP>(nullptr);
    // Must come before the size test, whose casts would turn a negative side into a huge unsigned
    // number. The product is then taken in 64 bits, since two large ints can overflow 32.
    if (width <= 0 || height <= 0)
        return gdi_refuse<HBITMAP>(nullptr, ERROR_INVALID_PARAMETER);
    if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > gdi_max_pixels)
        return gdi_refuse<HBITMAP>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    try {
        auto bitmap = std::make_unique<gdi_bitmap>();
        bitmap->width = width;
        bitmap->height = height;
        bitmap->bits.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return gdi_handle(call.handles().add(std::move(bitmap)));
    } catch (const std::bad_alloc &) {
        return gdi_refuse<HBITMAP>(nullptr, ERROR_NOT_ENOUGH_MEMORY);
    }
}

} // namespace

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    gdi_call_scope call("CreateCompatibleBitmap", dc, dc, width, height);
    return make_bitmap(call, width, height);
}

HBITMAP CreateDiscardableBitmap(HDC dc, int width, int height) {
    gdi_call_scope call("CreateDiscardableBitmap", dc, dc, width, height);
    return make_bitmap(call, width, height);
}

HGDIOBJ GetStockObject(int index) {
    gdi_call_scope call("GetStockObject", nullptr, index);
    gdi_object *object = call.handles().stock(index);
    return object ? gdi_handle(object) : gdi_refuse<HGDIOBJ>(nullptr, ERROR_INVALID_PARAMETER);
}

namespace {

// Puts object in the state's slot of its kind and answers the one it replaces.
template <class T>
HGDIOBJ replace(T *&slot, T *object) {
    T *previous = slot;
    // Holding the new object before letting go of the old one leaves the count unchanged when both
    // are the same.
    hold(object, 1);
    hold(previous, -1);
    slot = object;
    return gdi_handle(previous);
}

// Swaps a memory context's bitmap. A window's context keeps the window's bitmap, and a bitmap
// shown in a window cannot be selected, so both are refused.
HGDIOBJ select_bitmap(gdi_dc &dc, gdi_bitmap *bitmap) {
    gdi_bitmap *previous = dc.bitmap;
    if (dc.window || bitmap->shown_in)
        return gdi_refuse<HGDIOBJ>(nullptr);
    // Without this early answer, selecting the bitmap already in place would be refused below, as
    // its selected_in names this very context.
    if (bitmap == previous)
        return gdi_handle(previous);
    // A bitmap belongs to one memory context at a time. The stock bitmap is exempt and never
    // marked, because each new memory context starts with it.
    if (!bitmap->stock) {
        if (bitmap->selected_in)
            return gdi_refuse<HGDIOBJ>(nullptr);
        bitmap->selected_in = &dc;
    }
    if (previous->selected_in == &dc)
        previous->selected_in = nullptr;
    dc.bitmap = bitmap;
    return gdi_handle(previous);
}

} // namespace

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    gdi_call_scope call("SelectObject", dc, dc, object);
    gdi_handles &handles = call.handles();
    if (!call.dc())
        return gdi_refuse<HGDIOBJ>(nullptr);
    gdi_dc_state &state = call.dc()->state;
    // The lookups by type decide which slot the object goes to, since the handle itself does not
    // tell its kind. A context's handle matches none of them and is refused at the end.
    if (gdi_pen *pen = handles.find<gdi_pen>(object))
        return replace(state.pen, pen);
    if (gdi_brush *brush = handles.find<gdi_brush>(object))
        return replace(state.brush, brush);
    if (gdi_font *font = handles.find<gdi_font>(object))
        return replace(state.font, font);
    if (gdi_bitmap *bitmap = handles.find<gdi_bitmap>(object))
        return select_bitmap(*call.dc(), bitmap);
    return gdi_refuse<HGDIOBJ>(nullptr);
}

BOOL DeleteObject(HGDIOBJ object) {
    std::unique_ptr<gdi_object> ended; // freed after the lock is given back
    gdi_call_scope call("DeleteObject", nullptr, object);
    gdi_handles &handles = call.handles();
    gdi_object *live = handles.find<gdi_object>(object);
    // Contexts hold pens, brushes, fonts and perhaps a place in a window's count, which only
    // DeleteDC and ReleaseDC let go of properly.
    if (!live || live->type() == OBJ_MEMDC || live->type() == OBJ_DC)
        return gdi_refuse(FALSE);
    if (live->stock)
        return TRUE;
    // Contexts and windows keep plain pointers to their bitmap, so removing one in use would leave
    // them dangling. Pens, brushes and fonts are guarded by their use count for the same reason,
    // saved states included.
    if (auto *bitmap = dynamic_cast<gdi_bitmap *>(live); bitmap && (bitmap->selected_in || bitmap->shown_in))
        return FALSE;
    if (auto *drawing = dynamic_cast<gdi_drawing_object *>(live); drawing && drawing->uses > 0)
        return FALSE;
    ended = handles.remove(object);
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
    gdi_call_scope call("GetObjectType", nullptr, object);
    gdi_object *live = call.handles().find<gdi_object>(object);
    return live ? live->type() : gdi_refuse<DWORD>(0);
}

namespace {

// A null buffer asks for the full size and ignores bytes. Otherwise at most bytes are copied and
// the number copied is answered: a 16-byte description with room for 8 gives its first 8 bytes and
// 8.
int copy_out(const void *from, int size, int bytes, LPVOID buffer) {
    if (!buffer)
        return size;
    if (bytes <= 0)
        return 0;
    int count = std::min(size, bytes);
    std::memcpy(buffer, from, static_cast<std::size_t>(count));
    return count;
}

} // namespace

int GetObjectA(HGDIOBJ object, int bytes, LPVOID buffer) {
    gdi_call_scope call("GetObjectA", nullptr, object, bytes, buffer);
    gdi_handles &handles = call.handles();
    if (auto *pen = handles.find<gdi_pen>(object))
        return copy_out(&pen->logical, sizeof pen->logical, bytes, buffer);
    if (auto *brush = handles.find<gdi_brush>(object))
        return copy_out(&brush->logical, sizeof brush->logical, bytes, buffer);
    if (auto *font = handles.find<gdi_font>(object))
        return copy_out(&font->logical, sizeof font->logical, bytes, buffer);
    if (auto *bitmap = handles.find<gdi_bitmap>(object)) {
        // Each pixel takes 4 bytes, so a bitmap 10 wide reports rows of 40 bytes. The pixel
        // pointer stays null; gdi_surface_of gives access to the pixels.
        const BITMAP description{0, bitmap->width, bitmap->height, bitmap->width * 4, 1, 32, nullptr};
        return copy_out(&description, sizeof description, bytes, buffer);
    }
    return gdi_refuse(0);
}

BOOL UnrealizeObject(HGDIOBJ object) {
    gdi_call_scope call("UnrealizeObject", nullptr, object);
    return call.handles().find<gdi_brush>(object) ? TRUE : gdi_refuse(FALSE);
}

// ---- For tests ----

bool gdi_surface_of(HDC dc, gdi_surface *out) {
    // The answer points into the bitmap's own pixels, not a copy, and the lock is given back on
    // return. It must not be used once the bitmap is deleted.
    gdi_handles &handles = gdi_handles::instance();
    std::lock_guard lock(handles.lock());
    gdi_dc *live = handles.find<gdi_dc>(dc);
    if (!live || !out)
        return false;
    *out = {live->bitmap->width, live->bitmap->height, live->bitmap->bits.data()};
    return true;
}

BOOL gdi_save_png(HDC dc, const char *path) {
    if (!path)
        return FALSE;
    // The pixels are copied under the lock and the file is written after it is given back, so slow
    // disk work does not hold up other calls.
    std::vector<std::uint8_t> rgb;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.format = PNG_FORMAT_RGB;
    {
        gdi_handles &handles = gdi_handles::instance();
        std::lock_guard lock(handles.lock());
        gdi_dc *live = handles.find<gdi_dc>(dc);
        if (!live)
            return gdi_refuse(FALSE);
        const gdi_bitmap &bitmap = *live->bitmap;
        image.width = static_cast<png_uint_32>(bitmap.width);
        image.height = static_cast<png_uint_32>(bitmap.height);
        rgb.reserve(bitmap.bits.size() * 3);
        for (std::uint32_t pixel : bitmap.bits) {
            // A pixel holds red, green and blue from bit 16 down, and its top byte is dropped:
            // 0x00112233 becomes the bytes 0x11, 0x22, 0x33.
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
            rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
            rgb.push_back(static_cast<std::uint8_t>(pixel));
        }
    }
    // A row stride of 0 lets libpng take rows as tightly packed, which matches the 3 bytes per
    // pixel laid down above.
    BOOL written = png_image_write_to_file(&image, path, 0, rgb.data(), 0, nullptr) ? TRUE : FALSE;
    png_image_free(&image);
    return written;
}

BOOL gdi_set_window_bitmap(HWND window, HBITMAP bitmap) {
    gdi_handles &handles = gdi_handles::instance();
    std::lock_guard lock(handles.lock());
    auto &windows = handles.windows();
    auto it = windows.find(window);
    gdi_bitmap *live = handles.find<gdi_bitmap>(bitmap);
    // Live contexts point at the present bitmap, so it cannot be replaced or taken away until they
    // are all released.
    if (!window || (it != windows.end() && it->second.contexts > 0))
        return gdi_refuse(FALSE);
    // A null bitmap passes and only takes the window's bitmap away, but a non-null handle that
    // names no bitmap is refused. Giving a window the bitmap it already shows is allowed.
    if (bitmap && (!live || live->stock || live->selected_in || (live->shown_in && live->shown_in != window)))
        return gdi_refuse(FALSE);
    if (it != windows.end()) {
        // The old link is cleared before the new one is set; the other way round, giving the same
        // bitmap again would leave it unmarked. Erasing the entry also drops the window's log of
        // released contexts.
        it->second.bitmap->shown_in = nullptr;
        windows.erase(it);
    }
    if (live) {
        live->shown_in = window;
        windows[window].bitmap = live;
    }
    return TRUE;
}

void gdi_set_delete_dc_listener(gdi_delete_dc_listener listener) {
    std::lock_guard lock(listener_lock);
    delete_dc_listener = listener;
}
