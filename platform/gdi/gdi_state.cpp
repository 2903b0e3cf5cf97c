// The gdi stand-in's context state (gdi.h): colours, modes, text settings, the mapping from
// logical to device coordinates, the brush origin, the current position and what is visible.
#include "platform/gdi/gdi_objects.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Keeps the drawing state of a device context and converts points between logical and device
// coordinates. The API calls open a gdi_call_scope, which logs the call and gives access to the
// context, and then work on its state, mostly through helpers that take a pointer to a state
// member, so that one body serves several fields. A missing context is refused before the state is
// touched. The map mode, extents and origins set here feed gdi_to_device and gdi_to_logical, on
// which the visibility tests and the text drawing rest, so a change of mapping moves what later
// calls draw or test.
LONG clamp_long(double value) {
    // A zero target extent can lead to 0/0 in map_axis. NaN passes through std::clamp unchanged
    // and its cast to an integer is undefined, so it becomes 0 here.
    if (std::isnan(value))
        return 0;
    constexpr double low = std::numeric_limits<LONG>::min(), high = std::numeric_limits<LONG>::max();
    // Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp has to come before
    // the cast, because casting a double outside the range of LONG is undefined.
    return static_cast<LONG>(std::clamp(std::round(value), low, high));
}

// One axis: from = (value - origin) * to_extent / from_extent + to_origin.
LONG map_axis(std::int64_t value, LONG from_origin, LONG from_extent, LONG to_origin, LONG to_extent) {
    // Equal extents need no scaling, so the sum stays in 64-bit integers and no division takes
    // place. With origin 10 mapped to origin 0, the value 25 gives 15.
    if (from_extent == to_extent)
        return clamp_long(static_cast<double>(value - from_origin + to_origin));
    // The product is formed in double, where two large factors can't overflow as integers would.
    // With extents 100 to 50 and both origins 0, the value 30 gives 15.
    return clamp_long(static_cast<double>(value - from_origin) * to_extent / from_extent + to_origin);
}

// A setter of one value of the state: checks the context and the value, answers the previous.
template <class T, class Valid>
T set_value(gdi_call_scope &call, T gdi_dc_state::*field, T value, T refused, Valid valid) {
    // The context is checked before the value, so a call with both wrong is refused for its
    // context, with no error code named here.
    if (!call.dc())
        return gdi_refuse(refused);
    if (!valid(value))
        return gdi_refuse(refused, ERROR_INVALID_PARAMETER);
    // Read before the write, since the old value is the answer that lets a caller restore the
    // setting later.
    T previous = call.dc()->state.*field;
    call.dc()->state.*field = value;
    return previous;
}

template <class T>
T get_value(gdi_call_scope &call, T gdi_dc_state::*field, T refused) {
    // The refused value is the sole sign of a failed read in the result, so callers choose one
    // that stands apart from ordinary settings.
    return call.dc() ? call.dc()->state.*field : gdi_refuse(refused);
}

// Makes a check with both ends included. The limits are copied into the lambda, which therefore
// may outlive this call.
auto in_range(int low, int high) {
    return [low, high](int value) { return value >= low && value <= high; };
}
constexpr auto any = [](auto) { return true; };

} // namespace

// Goes from window to viewport: subtract the window origin, scale by viewport extent over window
// extent, add the viewport origin. The 64-bit arguments let callers pass sums that would not fit a
// LONG. The results are clamped, not wrapped.
POINT gdi_to_device(const gdi_dc_state &s, std::int64_t x, std::int64_t y) {
    return {map_axis(x, s.window_org.x, s.window_ext.cx, s.viewport_org.x, s.viewport_ext.cx),
            map_axis(y, s.window_org.y, s.window_ext.cy, s.viewport_org.y, s.viewport_ext.cy)};
}

// The same formula with window and viewport swapped. Because both directions round to whole units,
// a point taken there and back may come out changed when the extents differ: with window extent
// 100 and viewport extent 50, logical 31 gives device 16, which gives logical 32.
POINT gdi_to_logical(const gdi_dc_state &s, std::int64_t x, std::int64_t y) {
    return {map_axis(x, s.viewport_org.x, s.viewport_ext.cx, s.window_org.x, s.window_ext.cx),
            map_axis(y, s.viewport_org.y, s.viewport_ext.cy, s.window_org.y, s.window_ext.cy)};
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    gdi_call_scope call("SetBkColor", dc, dc, colour);
    return set_value(call, &gdi_dc_state::bk_colour, colour, CLR_INVALID, any);
}

COLORREF GetBkColor(HDC dc) {
    gdi_call_scope call("GetBkColor", dc, dc);
    return get_value(call, &gdi_dc_state::bk_colour, CLR_INVALID);
}

// The valid modes start at 1, so the answer 0 can't be mistaken for a previous mode. The other
// mode setters that use in_range rely on the same thing.
int SetBkMode(HDC dc, int mode) {
    gdi_call_scope call("SetBkMode", dc, dc, mode);
    return set_value(call, &gdi_dc_state::bk_mode, mode, 0, in_range(TRANSPARENT, OPAQUE));
}

int GetBkMode(HDC dc) {
    gdi_call_scope call("GetBkMode", dc, dc);
    return get_value(call, &gdi_dc_state::bk_mode, 0);
}

// The range covers the sixteen raster operations, 1 to 16, with no gaps between them.
int SetROP2(HDC dc, int mode) {
    gdi_call_scope call("SetROP2", dc, dc, mode);
    return set_value(call, &gdi_dc_state::rop2, mode, 0, in_range(R2_BLACK, R2_WHITE));
}

int SetPolyFillMode(HDC dc, int mode) {
    gdi_call_scope call("SetPolyFillMode", dc, dc, mode);
    return set_value(call, &gdi_dc_state::fill_mode, mode, 0, in_range(ALTERNATE, WINDING));
}

int GetPolyFillMode(HDC dc) {
    gdi_call_scope call("GetPolyFillMode", dc, dc);
    return get_value(call, &gdi_dc_state::fill_mode, 0);
}

int SetStretchBltMode(HDC dc, int mode) {
    gdi_call_scope call("SetStretchBltMode", dc, dc, mode);
    return set_value(call, &gdi_dc_state::stretch_mode, mode, 0, in_range(BLACKONWHITE, HALFTONE));
}

int GetStretchBltMode(HDC dc) {
    gdi_call_scope call("GetStretchBltMode", dc, dc);
    return get_value(call, &gdi_dc_state::stretch_mode, 0);
}

DWORD SetMapperFlags(HDC dc, DWORD flags) {
    gdi_call_scope call("SetMapperFlags", dc, dc, flags);
    return set_value(call, &gdi_dc_state::mapper_flags, flags, GDI_ERROR, any);
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    gdi_call_scope call("SetTextColor", dc, dc, colour);
    return set_value(call, &gdi_dc_state::text_colour, colour, CLR_INVALID, any);
}

COLORREF GetTextColor(HDC dc) {
    gdi_call_scope call("GetTextColor", dc, dc);
    return get_value(call, &gdi_dc_state::text_colour, CLR_INVALID);
}

UINT SetTextAlign(HDC dc, UINT align) {
    gdi_call_scope call("SetTextAlign", dc, dc, align);
    return set_value(call, &gdi_dc_state::text_align, align, GDI_ERROR, any);
}

UINT GetTextAlign(HDC dc) {
    gdi_call_scope call("GetTextAlign", dc, dc);
    return get_value(call, &gdi_dc_state::text_align, GDI_ERROR);
}

// Zero is an ordinary spacing and negative values are accepted too, so a refusal is marked by the
// lowest int instead of 0.
int SetTextCharacterExtra(HDC dc, int extra) {
    gdi_call_scope call("SetTextCharacterExtra", dc, dc, extra);
    return set_value(call, &gdi_dc_state::char_extra, extra, std::numeric_limits<int>::min(), any);
}

int GetTextCharacterExtra(HDC dc) {
    gdi_call_scope call("GetTextCharacterExtra", dc, dc);
    return get_value(call, &gdi_dc_state::char_extra, std::numeric_limits<int>::min());
}

// Two fields change together, which set_value can't do. Unlike the setters above, this one answers
// success and not the previous values, and it takes any pair of numbers.
BOOL SetTextJustification(HDC dc, int extra, int breaks) {
    gdi_call_scope call("SetTextJustification", dc, dc, extra, breaks);
    if (!call.dc())
        return gdi_refuse(FALSE);
    call.dc()->state.justify_extra = extra;
    call.dc()->state.justify_breaks = breaks;
    return TRUE;
}

// ---- Mapping ----

namespace {

// Only these two modes let a caller choose the extents. In the others SetMapMode fixes them.
bool scalable(const gdi_dc_state &s) { return s.map_mode == MM_ISOTROPIC || s.map_mode == MM_ANISOTROPIC; }

// MM_ISOTROPIC: the viewport extent shrinks on the axis where it is larger, so that a logical
// unit is as long on both axes; the signs stay.
void keep_isotropic(gdi_dc_state &s) {
    if (s.map_mode != MM_ISOTROPIC)
        return;
    // Device pixels per logical unit on each axis, without sign. The window extents are divisors,
    // which is why set_extent and scale_extent refuse zeros before they store anything.
    const double sx = std::abs(double(s.viewport_ext.cx) / s.window_ext.cx);
    const double sy = std::abs(double(s.viewport_ext.cy) / s.window_ext.cy);
    // With window 100 x 100 and viewport 200 x -50, sx is 2 and sy is 0.5, so cx becomes 50 while
    // cy stays -50. The shrunk extent replaces the requested one: a later change of the window
    // extent starts from 50, not from 200. Callers therefore get different results depending on
    // which extent they set first.
    if (sx > sy)
        s.viewport_ext.cx = clamp_long(std::copysign(sy * std::abs(double(s.window_ext.cx)), s.viewport_ext.cx));
    else if (sy > sx)
        s.viewport_ext.cy = clamp_long(std::copysign(sx * std::abs(double(s.window_ext.cy)), s.viewport_ext.cy));
}

// Logical units per inch of the fixed modes, 0 for the others.
int units_per_inch(int mode) {
    switch (mode) {
    case MM_LOMETRIC: return 254;
    case MM_HIMETRIC: return 2540;
    case MM_LOENGLISH: return 100;
    case MM_HIENGLISH: return 1000;
    case MM_TWIPS: return 1440;
    default: return 0;
    }
}

template <class T>
void write_previous(T *previous, const T &value) {
    // The previous value is optional for the caller, so null just skips it.
    if (previous)
        *previous = value;
}

BOOL set_extent(gdi_call_scope &call, SIZE gdi_dc_state::*field, int x, int y, LPSIZE previous) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    gdi_dc_state &s = call.dc()->state;
    // Written before the mode and the values are checked, so the caller gets the current extent
    // even when the call changes nothing or is refused.
    write_previous(previous, s.*field);
    // In a fixed mode the request counts as a success but leaves the extents alone, zeros
    // included, since this test comes before the one for zero.
    if (!scalable(s))
        return TRUE;
    if (x == 0 || y == 0)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    s.*field = {x, y};
    // Must follow the store, as it compares the new extent with the other one. Setting the window
    // extent can thus change the viewport extent as well.
    keep_isotropic(s);
    return TRUE;
}

BOOL scale_extent(gdi_call_scope &call, SIZE gdi_dc_state::*field, int x_num, int x_denom, int y_num, int y_denom,
                  LPSIZE previous) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    gdi_dc_state &s = call.dc()->state;
    write_previous(previous, s.*field);
    if (!scalable(s))
        return TRUE;
    if (x_denom == 0 || y_denom == 0)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    // Multiplies before dividing and drops the fraction: 100 scaled by 1/3 gives 33, and -100
    // gives -33. Doubles keep the product from overflowing.
    SIZE scaled{clamp_long(std::trunc(double((s.*field).cx) * x_num / x_denom)),
                clamp_long(std::trunc(double((s.*field).cy) * y_num / y_denom))};
    // A small extent can be cut to nothing, as 1 scaled by 1/2 is, and a zero numerator does the
    // same. Both axes are checked before the store, so a refusal leaves the old extent whole.
    if (scaled.cx == 0 || scaled.cy == 0)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    s.*field = scaled;
    keep_isotropic(s);
    return TRUE;
}

BOOL get_size(gdi_call_scope &call, SIZE gdi_dc_state::*field, LPSIZE out) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    // Here the pointer is where the answer goes, so unlike the previous value of a setter it may
    // not be null.
    if (!out)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    *out = call.dc()->state.*field;
    return TRUE;
}

// Sets (or, with offset, moves) a point of the state, the previous value written first.
BOOL set_point(gdi_call_scope &call, POINT gdi_dc_state::*field, int x, int y, LPPOINT previous, bool offset) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    POINT &point = call.dc()->state.*field;
    // point is a reference into the state, so this has to come before the assignment, which would
    // overwrite the old value.
    write_previous(previous, point);
    // The sum is made in double and clamped, so an origin moved past the range of LONG stops at
    // its end. Origins may change in every map mode, unlike extents.
    point = offset ? POINT{clamp_long(double(point.x) + x), clamp_long(double(point.y) + y)} : POINT{x, y};
    return TRUE;
}

BOOL get_point(gdi_call_scope &call, POINT gdi_dc_state::*field, LPPOINT out) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    if (!out)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    *out = call.dc()->state.*field;
    return TRUE;
}

using point_conversion = POINT (*)(const gdi_dc_state &, std::int64_t, std::int64_t);

BOOL convert_points(gdi_call_scope &call, LPPOINT points, int count, point_conversion convert) {
    if (!call.dc())
        return gdi_refuse(FALSE);
    // Zero points with a null array are a valid call that does nothing. A negative count has to be
    // refused before the cast to size_t below, which would turn it into a huge number.
    if (count < 0 || (count > 0 && !points))
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    // Logged before the loop, because the conversion overwrites the array in place and the input
    // values would be lost.
    call.log_points(points, static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        points[i] = convert(call.dc()->state, points[i].x, points[i].y);
    return TRUE;
}

} // namespace

int SetMapMode(HDC dc, int mode) {
    gdi_call_scope call("SetMapMode", dc, dc, mode);
    if (!call.dc())
        return gdi_refuse(0);
    if (mode < MM_TEXT || mode > MM_ANISOTROPIC)
        return gdi_refuse(0, ERROR_INVALID_PARAMETER);
    gdi_dc_state &s = call.dc()->state;
    const int previous = s.map_mode;
    s.map_mode = mode;
    if (mode == MM_TEXT) {
        // One logical unit is one pixel, with y growing downwards. The origins are left as they
        // were, here and in the other modes.
        s.window_ext = s.viewport_ext = {1, 1};
    } else if (int units = units_per_inch(mode)) {
        // The window holds one inch in logical units and the viewport the same inch in pixels. The
        // negative height makes y grow upwards: in MM_LOENGLISH, with origins at 0, logical y 100
        // lands gdi_pixels_per_inch pixels above the origin.
        s.window_ext = {units, units};
        s.viewport_ext = {gdi_pixels_per_inch, -gdi_pixels_per_inch};
    } else {
        // The two scalable modes start from the extents already in force. MM_ISOTROPIC evens them
        // out at once, while for MM_ANISOTROPIC the helper returns without a change.
        keep_isotropic(s);
    }
    return previous;
}

int GetMapMode(HDC dc) {
    gdi_call_scope call("GetMapMode", dc, dc);
    return get_value(call, &gdi_dc_state::map_mode, 0);
}

BOOL SetViewportExtEx(HDC dc, int x, int y, LPSIZE previous) {
    gdi_call_scope call("SetViewportExtEx", dc, dc, x, y, previous);
    return set_extent(call, &gdi_dc_state::viewport_ext, x, y, previous);
}

BOOL SetWindowExtEx(HDC dc, int x, int y, LPSIZE previous) {
    gdi_call_scope call("SetWindowExtEx", dc, dc, x, y, previous);
    return set_extent(call, &gdi_dc_state::window_ext, x, y, previous);
}

BOOL ScaleViewportExtEx(HDC dc, int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous) {
    gdi_call_scope call("ScaleViewportExtEx", dc, dc, x_num, x_denom, y_num, y_denom, previous);
    return scale_extent(call, &gdi_dc_state::viewport_ext, x_num, x_denom, y_num, y_denom, previous);
}

BOOL ScaleWindowExtEx(HDC dc, int x_num, int x_denom, int y_num, int y_denom, LPSIZE previous) {
    gdi_call_scope call("ScaleWindowExtEx", dc, dc, x_num, x_denom, y_num, y_denom, previous);
    return scale_extent(call, &gdi_dc_state::window_ext, x_num, x_denom, y_num, y_denom, previous);
}

BOOL GetViewportExtEx(HDC dc, LPSIZE extent) {
    gdi_call_scope call("GetViewportExtEx", dc, dc, extent);
    return get_size(call, &gdi_dc_state::viewport_ext, extent);
}

BOOL GetWindowExtEx(HDC dc, LPSIZE extent) {
    gdi_call_scope call("GetWindowExtEx", dc, dc, extent);
    return get_size(call, &gdi_dc_state::window_ext, extent);
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    gdi_call_scope call("SetViewportOrgEx", dc, dc, x, y, previous);
    return set_point(call, &gdi_dc_state::viewport_org, x, y, previous, false);
}

BOOL SetWindowOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    gdi_call_scope call("SetWindowOrgEx", dc, dc, x, y, previous);
    return set_point(call, &gdi_dc_state::window_org, x, y, previous, false);
}

BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    gdi_call_scope call("OffsetViewportOrgEx", dc, dc, dx, dy, previous);
    return set_point(call, &gdi_dc_state::viewport_org, dx, dy, previous, true);
}

BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, LPPOINT previous) {
    gdi_call_scope call("OffsetWindowOrgEx", dc, dc, dx, dy, previous);
    return set_point(call, &gdi_dc_state::window_org, dx, dy, previous, true);
}

BOOL GetViewportOrgEx(HDC dc, LPPOINT origin) {
    gdi_call_scope call("GetViewportOrgEx", dc, dc, origin);
    return get_point(call, &gdi_dc_state::viewport_org, origin);
}

BOOL GetWindowOrgEx(HDC dc, LPPOINT origin) {
    gdi_call_scope call("GetWindowOrgEx", dc, dc, origin);
    return get_point(call, &gdi_dc_state::window_org, origin);
}

BOOL DPtoLP(HDC dc, LPPOINT points, int count) {
    gdi_call_scope call("DPtoLP", dc, dc, count);
    return convert_points(call, points, count, gdi_to_logical);
}

BOOL LPtoDP(HDC dc, LPPOINT points, int count) {
    gdi_call_scope call("LPtoDP", dc, dc, count);
    return convert_points(call, points, count, gdi_to_device);
}

BOOL SetBrushOrgEx(HDC dc, int x, int y, LPPOINT previous) {
    gdi_call_scope call("SetBrushOrgEx", dc, dc, x, y, previous);
    return set_point(call, &gdi_dc_state::brush_org, x, y, previous, false);
}

BOOL GetBrushOrgEx(HDC dc, LPPOINT origin) {
    gdi_call_scope call("GetBrushOrgEx", dc, dc, origin);
    return get_point(call, &gdi_dc_state::brush_org, origin);
}

BOOL GetCurrentPositionEx(HDC dc, LPPOINT position) {
    gdi_call_scope call("GetCurrentPositionEx", dc, dc, position);
    return get_point(call, &gdi_dc_state::position, position);
}

// ---- What is visible ----

RECT gdi_ordered_rect(POINT a, POINT b) {
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// Two opposite corners are enough, but a negative extent swaps their order. The sorting keeps left
// <= right and top <= bottom, which the overlap tests and fills depend on.
RECT gdi_device_rect(const gdi_dc_state &state, const RECT &rect) {
    return gdi_ordered_rect(gdi_to_device(state, rect.left, rect.top), gdi_to_device(state, rect.right, rect.bottom));
}

int GetClipBox(HDC dc, LPRECT box) {
    gdi_call_scope call("GetClipBox", dc, dc, box);
    if (!call.dc())
        return gdi_refuse(ERROR);
    if (!box)
        return gdi_refuse(ERROR, ERROR_INVALID_PARAMETER);
    // The visible area is the whole bitmap, given in logical units. Its corners are sorted after
    // the conversion, so the box is in order even in a mode where y grows upwards.
    const gdi_dc &live = *call.dc();
    *box = gdi_ordered_rect(gdi_to_logical(live.state, 0, 0),
                            gdi_to_logical(live.state, live.bitmap->width, live.bitmap->height));
    return SIMPLEREGION;
}

BOOL PtVisible(HDC dc, int x, int y) {
    gdi_call_scope call("PtVisible", dc, dc, x, y);
    if (!call.dc())
        return gdi_refuse(FALSE);
    const gdi_dc &live = *call.dc();
    POINT p = gdi_to_device(live.state, x, y);
    // Right and bottom edges are outside: on a bitmap 100 wide, x 99 is visible and 100 is not.
    return p.x >= 0 && p.y >= 0 && p.x < live.bitmap->width && p.y < live.bitmap->height;
}

BOOL RectVisible(HDC dc, const RECT *rect) {
    gdi_call_scope call("RectVisible", dc, dc);
    call.log_rect(rect);
    if (!call.dc())
        return gdi_refuse(FALSE);
    if (!rect)
        return gdi_refuse(FALSE, ERROR_INVALID_PARAMETER);
    const gdi_dc &live = *call.dc();
    const RECT r = gdi_device_rect(live.state, *rect);
    // Two rectangles overlap when each begins before the other ends. One that ends exactly at 0 or
    // begins at the width only touches the bitmap and doesn't count. The last two tests turn away
    // rectangles that are empty once mapped to pixels.
    return r.left < live.bitmap->width && r.top < live.bitmap->height && r.right > 0 && r.bottom > 0 &&
           r.left < r.right && r.top < r.bottom;
}
