// The objects behind the stand-in's handles, shared by its source files (not part of gdi.h's
// interface).
//
//   gdi_object      base of everything a handle names; stock objects are never deleted
//   gdi_bitmap      a 32-bit bitmap: size, pixels, the context or window it is in
//   gdi_pen, gdi_brush, gdi_font   the logical objects, counted while contexts hold them
//   gdi_dc_state    what SaveDC keeps of a context
//   gdi_dc          a device context: its bitmap, window, state, saved states and call log
//   gdi_handles     the table of live handles, the windows, the lock over every object
//   gdi_handle      the handle of an object, null for null
//   gdi_call_scope  one call: the lock held throughout and its entry in a call log
//   gdi_to_device, gdi_to_logical, gdi_ordered_rect, gdi_device_rect   coordinates
//   gdi_inside, gdi_pixel_at, gdi_colour_of   a bitmap's pixels and colours
//   gdi_draw_line, gdi_draw_polygons   the rasteriser (gdi_draw.cpp)
//
// A handle is no address: it names a slot of the table and the slot's generation, which goes
// up when the slot's object ends, so a handle is never valid again once its object ended. A
// slot whose generation would wrap is retired. An object is found only through the table,
// under the lock, so a stale or foreign handle is refused instead of followed.
#pragma once

#include "platform/gdi/gdi.h"

#include <concepts>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <type_traits>
#include <unordered_map>
#include <vector>

struct gdi_object {
    virtual ~gdi_object() = default;
    virtual DWORD type() const = 0;
    bool stock = false;
    void *handle = nullptr; // set by the table
};

// The handle that names object (its own type, as the calls hand it out), or null.
template <class T>
T *gdi_handle(T *object) {
    return object ? static_cast<T *>(object->handle) : nullptr;
}

// Pens, brushes and fonts: uses counts the contexts that select the object and the states
// SaveDC keeps with it; an object in use is not deleted.
struct gdi_drawing_object : gdi_object {
    int uses = 0;
};

struct gdi_bitmap final : gdi_object {
    DWORD type() const override { return OBJ_BITMAP; }
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> bits; // rows from the top, 0x00RRGGBB
    gdi_dc *selected_in = nullptr;   // never set for the stock bitmap
    HWND shown_in = nullptr;         // the window whose client area it is
};

struct gdi_pen final : gdi_drawing_object {
    DWORD type() const override { return OBJ_PEN; }
    LOGPEN logical{};
};

struct gdi_brush final : gdi_drawing_object {
    DWORD type() const override { return OBJ_BRUSH; }
    LOGBRUSH logical{};
};

struct gdi_font final : gdi_drawing_object {
    DWORD type() const override { return OBJ_FONT; }
    LOGFONTA logical{};
};

struct gdi_dc_state {
    gdi_pen *pen = nullptr;
    gdi_brush *brush = nullptr;
    gdi_font *font = nullptr;
    COLORREF bk_colour = RGB(255, 255, 255);
    COLORREF text_colour = RGB(0, 0, 0);
    int bk_mode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int fill_mode = ALTERNATE;
    int stretch_mode = BLACKONWHITE;
    DWORD mapper_flags = 0;
    UINT text_align = TA_LEFT | TA_TOP | TA_NOUPDATECP;
    int char_extra = 0;
    int justify_extra = 0;
    int justify_breaks = 0;
    int map_mode = MM_TEXT;
    POINT window_org{};
    POINT viewport_org{};
    SIZE window_ext{1, 1};
    SIZE viewport_ext{1, 1};
    POINT brush_org{};
    POINT position{}; // the current position, logical
};

using gdi_call_log_entries = std::deque<gdi_call>;

struct gdi_dc final : gdi_object {
    DWORD type() const override { return window ? OBJ_DC : OBJ_MEMDC; }
    gdi_bitmap *bitmap = nullptr; // never null: the stock bitmap when nothing else
    HWND window = nullptr;        // set for a context that GetDC gave
    gdi_dc_state state;
    std::vector<gdi_dc_state> saved; // SaveDC's levels, the oldest first
    gdi_call_log_entries log;
};

// A window's client area (gdi_set_window_bitmap) and the contexts GetDC gave out for it.
struct gdi_window {
    gdi_bitmap *bitmap = nullptr;
    int contexts = 0;
    gdi_call_log_entries released_log; // the calls of its released contexts
};

class gdi_handles {
  public:
    static gdi_handles &instance();
    std::mutex &lock() { return lock_; }

    // The live object of kind T that handle names (stock objects too), or null; the caller
    // holds the lock.
    template <class T>
    T *find(const void *handle) const {
        const slot *named = slot_of(handle);
        return named ? dynamic_cast<T *>(named->object.get()) : nullptr;
    }
    // Takes the object into the table, gives it its handle and answers it (the object).
    template <class T>
    T *add(std::unique_ptr<T> object) {
        T *added = object.get();
        take(std::move(object));
        return added;
    }
    // Takes the object out of the table and hands it over; its handle is never valid again.
    std::unique_ptr<gdi_object> remove(const void *handle);

    gdi_bitmap *stock_bitmap() { return stock_bitmap_; }
    // GetStockObject's object, or null.
    gdi_object *stock(int index) const;
    // A new context's state: the default objects selected.
    gdi_dc_state default_state() const;

    gdi_call_log_entries &unnamed_log() { return unnamed_log_; }
    std::unordered_map<HWND, gdi_window> &windows() { return windows_; }

  private:
    gdi_handles();

    struct slot {
        std::unique_ptr<gdi_object> object; // null while free
        std::uint32_t generation = 1;
    };
    const slot *slot_of(const void *handle) const;
    void take(std::unique_ptr<gdi_object> object);

    std::mutex lock_;
    std::vector<slot> slots_;
    std::vector<std::uint32_t> free_; // the indexes of free slots
    gdi_bitmap *stock_bitmap_ = nullptr;
    gdi_object *stock_[DEFAULT_GUI_FONT + 1] = {};
    gdi_call_log_entries unnamed_log_;
    std::unordered_map<HWND, gdi_window> windows_;
};

// A value as the call log keeps it.
inline std::intptr_t gdi_log_value(std::integral auto value) { return static_cast<std::intptr_t>(value); }
inline std::intptr_t gdi_log_value(const void *pointer) { return reinterpret_cast<std::intptr_t>(pointer); }
template <class Result, class... Parameters>
std::intptr_t gdi_log_value(Result (*function)(Parameters...)) {
    return reinterpret_cast<std::intptr_t>(function);
}

// One call of the stand-in. It takes the lock for the whole call, finds the context the call
// names and enters the call with its arguments in that context's log, or in the log of calls
// that name no live context.
class gdi_call_scope {
  public:
    template <class... Args>
    gdi_call_scope(std::string_view name, HDC dc, Args... args)
        : handles_(gdi_handles::instance()), guard_(handles_.lock()), dc_(handles_.find<gdi_dc>(dc)),
          call_(enter(name, dc_ ? dc_->log : handles_.unnamed_log())) {
        call_.args.reserve(sizeof...(args));
        (call_.args.push_back(gdi_log_value(args)), ...);
    }
    gdi_call_scope(const gdi_call_scope &) = delete;
    gdi_call_scope &operator=(const gdi_call_scope &) = delete;

    gdi_handles &handles() { return handles_; }
    gdi_dc *dc() const { return dc_; } // the live context named, or null
    gdi_call &call() { return call_; }
    void log(std::intptr_t value) { call_.args.push_back(value); }
    void log_points(const POINT *points, std::size_t count);
    void log_rect(const RECT *rect); // four values, nothing for null
    void log_text(LPCSTR text, std::size_t count);

  private:
    static gdi_call &enter(std::string_view name, gdi_call_log_entries &log);

    gdi_handles &handles_;
    std::lock_guard<std::mutex> guard_;
    gdi_dc *dc_;
    gdi_call &call_;
};

// What a call answers when it refuses: the value given, with the last-error value.
template <class Result>
Result gdi_refuse(Result answer, DWORD error = ERROR_INVALID_HANDLE) {
    SetLastError(error);
    return answer;
}

// Logical to device coordinates and back, through the state's mapping; results beyond the
// range of a LONG are held at its ends.
POINT gdi_to_device(const gdi_dc_state &state, std::int64_t x, std::int64_t y);
POINT gdi_to_logical(const gdi_dc_state &state, std::int64_t x, std::int64_t y);

// The rectangle with corners a and b, its left above its right and its top above its bottom;
// a logical rectangle so in device coordinates.
RECT gdi_ordered_rect(POINT a, POINT b);
RECT gdi_device_rect(const gdi_dc_state &state, const RECT &rect);

inline bool gdi_inside(const gdi_bitmap &b, std::int64_t x, std::int64_t y) {
    return x >= 0 && y >= 0 && x < b.width && y < b.height;
}
// The pixel at (x, y), which lies inside the bitmap.
inline std::uint32_t &gdi_pixel_at(gdi_bitmap &b, std::int64_t x, std::int64_t y) {
    return b.bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(b.width) + static_cast<std::size_t>(x)];
}

// A bitmap pixel as a COLORREF: the same exchange of red and blue as gdi_pixel_of.
constexpr COLORREF gdi_colour_of(std::uint32_t pixel) { return gdi_pixel_of(pixel); }

// A line in device coordinates with the context's pen and raster operation, its last pixel
// left out.
void gdi_draw_line(gdi_dc &dc, POINT from, POINT to);
// Closed polygons in device coordinates: filled with the brush by the fill mode, then
// outlined with the pen.
void gdi_draw_polygons(gdi_dc &dc, const POINT *points, const int *counts, int polygons);
