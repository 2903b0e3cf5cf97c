// ZGDIX, the GDI display object: the transform stack, GDI's calls with their coordinates mapped
// through the current transform, curves flattened into polygons, text in a derived font, and
// the view matrices.
#include "display/gdi/zgdix.h"

#include "platform/geomlib/linalgw1.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

namespace {

// Turns drawing calls in world coordinates into GDI calls on a stored device context. The
// interface is implemented by display_part, which works on the state of its ZGDIX through o_:
// points go through the current level of the transform stack, and arcs, ellipses and rounded
// corners are first flattened in world coordinates and then mapped point by point. The device font
// and the view matrices are derived from the current transform when first needed and then kept.
// Code that changes the transform must therefore drop both. A context has to be set before
// drawing, since a missing one is passed to GDI as null.
constexpr double pi = std::numbers::pi;

// A mapped coordinate as a device coordinate: truncated toward zero, held at the ends of the
// int range (NaN gives 0).
int device_coordinate(double value) {
    // Tested first, because std::clamp would let NaN through and converting NaN to int is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Both ends of the int range are exact in double, so the clamped value always fits: 1e10
    // becomes 2147483647.
    constexpr double low = std::numeric_limits<int>::min(), high = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, low, high));
}

// Flattens an elliptical arc into count points: the first at angle start, the last at
// start + sweep, by the recurrence v(i+1) = 2 cos(t) v(i) - v(i-1) on the offsets from the
// centre.
template <std::size_t N>
void flatten_arc(double cx, double cy, double rx, double ry, double start, double sweep, std::array<Point2d, N> &points,
                 std::size_t first = 0, std::size_t count = N) {
    // Points are one more than the steps between them: 5 points over a quarter turn are pi / 8
    // apart. A single point has no step, and the test avoids a division by zero.
    const double step = count >= 2 ? sweep / double(count - 1) : 0;
    const double twice_cos = 2 * std::cos(step);
    // Each new offset needs the two before it, so the recurrence is started with the point one
    // step ahead of the arc, which is not stored.
    double previous_x = rx * std::cos(start - step), previous_y = ry * std::sin(start - step);
    double x = rx * std::cos(start), y = ry * std::sin(start);
    for (std::size_t i = 0; i < count; ++i) {
        // The centre is added only to the stored point; inside the recurrence it would be
        // multiplied along with the offsets. The caller must keep first + count within N.
        points[first + i] = {cx + x, cy + y};
        const double next_x = twice_cos * x - previous_x, next_y = twice_cos * y - previous_y;
        previous_x = x, previous_y = y;
        x = next_x, y = next_y;
    }
}

// The centre and radii of an integer bounding rectangle: the centre in integer division, the
// radii exact halves.
struct integer_box {
    double cx, cy, rx, ry;
};
integer_box box_of(int left, int top, int right, int bottom) {
    // The sums and differences are taken in 64 bits, so edges near the ends of int do not
    // overflow. Edges 0 and 5 give the centre 2 and the radius 2.5; swapped edges give the same.
    return {double((std::int64_t(left) + right) / 2), double((std::int64_t(top) + bottom) / 2),
            std::abs(double(std::int64_t(right) - left)) / 2, std::abs(double(std::int64_t(bottom) - top)) / 2};
}

// Matrix4d (m[row][column]) as 16 doubles, column-major.
void write_column_major(const Matrix4d &matrix, double *out) {
    // The translation of x, in row 0 and column 3, lands in out[12].
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out[column * 4 + row] = matrix.m[row][column];
}

} // namespace

// Points for GDI: on the stack for the usual few, else on the heap; data() is null when the
// heap has no room (GDI then refuses the call).
class ZGDIX::point_buffer {
  public:
    explicit point_buffer(std::size_t count) : on_heap_(count > inline_count) {
        // The nothrow form keeps a failed allocation from throwing out of an interface method.
        if (on_heap_)
            heap_.reset(new (std::nothrow) POINT[count]);
    }
    // The pointer is into this object, so the buffer must outlive the GDI call that reads it.
    POINT *data() { return on_heap_ ? heap_.get() : points_.data(); }

  private:
    static constexpr std::size_t inline_count = 64;
    // Tells a failed allocation apart from the inline case: in both heap_ is null, but only the
    // inline case may fall back on points_.
    bool on_heap_;
    std::array<POINT, inline_count> points_{};
    std::unique_ptr<POINT[]> heap_;
};

ZGDIX::ZGDIX(IUnknown *outer) : display_(this) {
    // Inside an aggregate the outer object is the controlling unknown, otherwise this object is
    // its own.
    controlling_ = outer ? outer : static_cast<IUnknown *>(this);
    // Only level 0 needs a value here: a push fills each further level before it is read.
    stack_[0] = identity;
    // Goes up once here and down once in the destructor, so it counts the living objects.
    ++gdiview_module().objects;
}

// Touches neither the device context nor any GDI object: both are the caller's to end.
ZGDIX::~ZGDIX() { --gdiview_module().objects; }

// ---- Own operations ----

HRESULT ZGDIX::display_part::SetDeviceContext(HDC dc) {
    // The handle is neither checked nor owned. One that has already ended is noticed only when GDI
    // refuses the next call.
    o_->dc_ = dc;
    return S_OK;
}

HRESULT ZGDIX::display_part::GetDeviceContext(HDC *dc) {
    if (!dc)
        return E_POINTER;
    // Fails without writing to the caller's variable.
    if (!o_->dc_)
        return E_FAIL;
    *dc = o_->dc_;
    return S_OK;
}

HRESULT ZGDIX::display_part::ResetTransform() {
    // Replaces the current level only; the levels below keep their transforms for later pops.
    o_->current() = identity;
    drop_device_font();
    drop_view_matrices();
    return S_OK;
}

HRESULT ZGDIX::display_part::SetTransform(const XFORM *xform) {
    if (!xform)
        return E_POINTER;
    o_->current() = {xform->eM11, xform->eM12, xform->eM21, xform->eM22, xform->eDx, xform->eDy};
    drop_device_font();
    drop_view_matrices();
    return S_OK;
}

HRESULT ZGDIX::display_part::GetTransform(XFORM *xform) {
    if (!xform)
        return E_POINTER;
    // The levels hold doubles and an XFORM holds floats, so a composed transform may be rounded on
    // the way out.
    const transform &t = o_->current();
    *xform = {FLOAT(t.a), FLOAT(t.b), FLOAT(t.c), FLOAT(t.d), FLOAT(t.e), FLOAT(t.f)};
    return S_OK;
}

// The given transform is applied to a point first, then the current one.
HRESULT ZGDIX::display_part::MultiplyTransform(const XFORM *xform) {
    if (!xform)
        return E_POINTER;
    const transform t = o_->current();
    const double A = xform->eM11, B = xform->eM12, C = xform->eM21, D = xform->eM22, E = xform->eDx, F = xform->eDy;
    // Each field is a row of the current transform times a column of the given one. With a current
    // scale of 2 and offset 1 in x, a given offset of 5 yields e = 2 * 5 + 1 = 11.
    o_->current() = {t.a * A + t.b * C, t.a * B + t.b * D,       t.c * A + t.d * C,
                     t.c * B + t.d * D, t.a * E + t.b * F + t.e, t.c * E + t.d * F + t.f};
    drop_device_font();
    drop_view_matrices();
    return S_OK;
}

// The view matrices stay valid: the transform is the same.
HRESULT ZGDIX::display_part::PushTransform() {
    // The last valid index is levels - 1; a refused push leaves the level and the cached font as
    // they were.
    if (o_->level_ == levels - 1)
        return E_ABORT;
    // Copied before the level goes up, because current() follows level_ and would then name the
    // new, unfilled entry.
    const transform t = o_->current();
    ++o_->level_;
    o_->current() = t;
    drop_device_font();
    return S_OK;
}

HRESULT ZGDIX::display_part::PopTransform() {
    // Level 0 cannot be popped, so there is always a current transform.
    if (o_->level_ == 0)
        return E_ABORT;
    --o_->level_;
    drop_device_font();
    // The level below may hold another transform, so matrices made for the level just left cannot
    // be kept.
    drop_view_matrices();
    return S_OK;
}

// The matrix is made once per transform, the inverse once per matrix and only when asked for.
HRESULT ZGDIX::display_part::GetViewMatrices(double *toDevice, double *toWorld) {
    if (!toDevice)
        return E_POINTER;
    HRESULT status = S_OK;
    if (!o_->matrixValid_) {
        XFORM xform;
        // The matrix is built from the rounded floats of the XFORM, while map() uses the doubles
        // of the level.
        status = GetTransform(&xform);
        if (FAILED(status))
            return status;
        o_->matrix_ = lw_matrix_from_xform(xform);
        o_->matrixValid_ = true;
        // Without this, an inverse belonging to an earlier matrix could be handed out with the new
        // one.
        o_->inverseValid_ = false;
    }
    write_column_major(o_->matrix_, toDevice);
    if (toWorld) {
        if (!o_->inverseValid_) {
            o_->inverse_ = la_inverse_4x4(o_->matrix_);
            o_->inverseValid_ = true;
        }
        write_column_major(o_->inverse_, toWorld);
    }
    return status;
}

HRESULT ZGDIX::display_part::SetClientValue(int value) {
    // Kept for the caller alone; no drawing operation reads it.
    o_->clientValue_ = value;
    return S_OK;
}

HRESULT ZGDIX::display_part::GetClientValue(int *value) {
    if (!value)
        return E_POINTER;
    *value = o_->clientValue_;
    return S_OK;
}

// ---- Helpers ----

POINT ZGDIX::display_part::map(double x, double y) const {
    // Here b weighs y in x' and c weighs x in y', the reverse of GDI's use of eM12 and eM21, so
    // these fields cannot be given to a GDI world transform as they stand. The sum is made in
    // double and truncated once: with a = 2 and e = 1, an x of 4.6 gives 10.2 and then 10.
    const transform &t = o_->current();
    return {device_coordinate(t.a * x + t.b * y + t.e), device_coordinate(t.c * x + t.d * y + t.f)};
}

// Deleted while selected, the font would stay behind in the device context for good: the font
// it replaced goes back first.
void ZGDIX::display_part::drop_device_font() {
    // The old font goes back only into the context it came from: if another context has been set
    // since, the recorded font does not belong there.
    if (o_->deviceFont_ && o_->replacedFont_ && o_->deviceFontDc_ == o_->dc_)
        ::SelectObject(o_->dc_, o_->replacedFont_);
    DeleteObject(o_->deviceFont_);
    // A null deviceFont_ is the sign for derive_device_font to make a new one at the next text
    // call.
    o_->deviceFont_ = nullptr;
    o_->deviceFontDc_ = nullptr;
    o_->replacedFont_ = nullptr;
}

void ZGDIX::display_part::derive_device_font() {
    // Made at the first text call after a change and reused by those that follow; dropping the
    // font is what forces a new one.
    if (o_->deviceFont_)
        return;
    const transform &t = o_->current();
    // The length of the row (a, b): 3 and 4 scale the font by 5, and a pure rotation leaves its
    // size alone.
    const double scale = std::sqrt(t.a * t.a + t.b * t.b);
    LOGFONTA font{}; // stays zeroed, the built-in font, when the logical font cannot be read
    ::GetObjectA(o_->logicalFont_, sizeof font, &font);
    // A width of 0 stays 0, which lets GDI choose the width that suits the height. The sign of a
    // negative height is kept as well.
    font.lfWidth = device_coordinate(font.lfWidth * scale);
    font.lfHeight = device_coordinate(font.lfHeight * scale);
    // lfEscapement counts tenths of a degree, hence the conversion from radians and the factor 10.
    // With a = 0 and b = 1 the angle is 90 degrees, so 900 is added to the font's own value.
    font.lfEscapement = device_coordinate(std::atan2(t.b, t.a) * 57.29577951308232 * 10 + font.lfEscapement);
    o_->deviceFont_ = CreateFontIndirectA(&font);
    // The replaced font is remembered with its context, so that drop_device_font can put it back
    // before deleting this one.
    o_->replacedFont_ = ::SelectObject(o_->dc_, o_->deviceFont_);
    o_->deviceFontDc_ = o_->dc_;
}

// ---- Curves ----

BOOL ZGDIX::display_part::arc(double cx, double cy, double rx, double ry, double x_start, double y_start, double x_end,
                              double y_end) {
    // Both angles are seen from the centre in world coordinates, and their plain difference is the
    // sweep, which may be negative. In the box from 0 to 4, the ends (4, 2) and (0, 2) give the
    // angles 0 and pi, so 20 points lie pi / 19 apart.
    const double start = std::atan2(y_start - cy, x_start - cx), end = std::atan2(y_end - cy, x_end - cx);
    std::array<Point2d, 20> world;
    flatten_arc(cx, cy, rx, ry, start, end - start, world);
    std::array<POINT, 20> device;
    // Mapping the points instead of the box lets the curve follow rotation and shear.
    std::transform(world.begin(), world.end(), device.begin(), [this](const Point2d &p) { return map(p.x, p.y); });
    return ::Polyline(o_->dc_, device.data(), int(device.size()));
}

BOOL ZGDIX::display_part::ellipse(double cx, double cy, double rx, double ry) {
    std::array<Point2d, 40> world;
    // The fortieth point falls on the first again, so the outline has 39 sides.
    flatten_arc(cx, cy, rx, ry, 0, 2 * pi, world);
    std::array<POINT, 40> device;
    std::transform(world.begin(), world.end(), device.begin(), [this](const Point2d &p) { return map(p.x, p.y); });
    return ::Polygon(o_->dc_, device.data(), int(device.size()));
}

// The corner centres presume a world whose y grows upward (top above bottom).
BOOL ZGDIX::display_part::round_rect(double left, double top, double right, double bottom, double rx, double ry) {
    std::array<Point2d, 20> world;
    // The order matches the quarters, which start at 0, pi / 2, pi and 3 pi / 2. With left 0, top
    // 10, right 20, bottom 0 and radii of 2, the centres are (18, 8), (2, 8), (2, 2) and (18, 2),
    // and the first quarter runs from (20, 8) to (18, 10).
    const Point2d centres[4] = {
        {right - rx, top - ry}, {left + rx, top - ry}, {left + rx, bottom + ry}, {right - rx, bottom + ry}};
    // Each quarter writes five points, at 0, 5, 10 and 15, which fills the array. The straight
    // sides are drawn by Polygon joining one quarter's end to the next one's start.
    for (std::size_t quarter = 0; quarter < 4; ++quarter)
        flatten_arc(centres[quarter].x, centres[quarter].y, rx, ry, double(quarter) * pi / 2, pi / 2, world,
                    quarter * 5, 5);
    std::array<POINT, 20> device;
    std::transform(world.begin(), world.end(), device.begin(), [this](const Point2d &p) { return map(p.x, p.y); });
    return ::Polygon(o_->dc_, device.data(), int(device.size()));
}

BOOL ZGDIX::display_part::rectangle(double left, double top, double right, double bottom) {
    // Drawn as a polygon, since a rectangle that has been turned or sheared is no longer upright
    // as GDI's Rectangle requires.
    const POINT corners[4] = {map(left, top), map(right, top), map(right, bottom), map(left, bottom)};
    // The fill mode belongs to the caller's context, so the old one is put back after drawing; the
    // result is held until then.
    const int previous = ::SetPolyFillMode(o_->dc_, WINDING);
    const BOOL drawn = ::Polygon(o_->dc_, corners, 4);
    ::SetPolyFillMode(o_->dc_, previous);
    return drawn;
}

BOOL ZGDIX::display_part::rect_visible(double left, double top, double right, double bottom) {
    const POINT corners[4] = {map(left, top), map(right, top), map(right, bottom), map(left, bottom)};
    // GDI tests an upright rectangle, so the smallest one around the mapped corners is used. For a
    // turned rectangle it is larger than the shape, and the answer may be yes when only the space
    // beside the shape is visible.
    RECT bounds{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const POINT &p : corners) {
        bounds.left = std::min(bounds.left, p.x), bounds.right = std::max(bounds.right, p.x);
        bounds.top = std::min(bounds.top, p.y), bounds.bottom = std::max(bounds.bottom, p.y);
    }
    return ::RectVisible(o_->dc_, &bounds);
}

// By scale and translation alone: rotation and shear are not followed.
BOOL ZGDIX::display_part::chord(double left, double top, double right, double bottom, double x_start, double y_start,
                                double x_end, double y_end) {
    const transform &t = o_->current();
    // GDI's Chord takes an upright box, so x uses a and e alone, and y uses d and f: with a = 2
    // and e = 1, an x of 4 becomes 9.
    auto x = [&t](double value) { return device_coordinate(t.a * value + t.e); };
    auto y = [&t](double value) { return device_coordinate(t.d * value + t.f); };
    return ::Chord(o_->dc_, x(left), y(top), x(right), y(bottom), x(x_start), y(y_start), x(x_end), y(y_end));
}

BOOL ZGDIX::display_part::Arc(int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                              int y_end) {
    const integer_box box = box_of(left, top, right, bottom);
    return arc(box.cx, box.cy, box.rx, box.ry, x_start, y_start, x_end, y_end);
}

BOOL ZGDIX::display_part::Arc(double left, double top, double right, double bottom, double x_start, double y_start,
                              double x_end, double y_end) {
    // Halved in double, so edges 0 and 5 give the centre 2.5, where the integer slot gives 2.
    return arc((left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2, std::abs(bottom - top) / 2, x_start,
               y_start, x_end, y_end);
}

BOOL ZGDIX::display_part::Chord(int left, int top, int right, int bottom, int x_start, int y_start, int x_end,
                                int y_end) {
    return chord(left, top, right, bottom, x_start, y_start, x_end, y_end);
}

BOOL ZGDIX::display_part::Chord(double left, double top, double right, double bottom, double x_start, double y_start,
                                double x_end, double y_end) {
    return chord(left, top, right, bottom, x_start, y_start, x_end, y_end);
}

BOOL ZGDIX::display_part::Ellipse(int left, int top, int right, int bottom) {
    const integer_box box = box_of(left, top, right, bottom);
    return ellipse(box.cx, box.cy, box.rx, box.ry);
}

BOOL ZGDIX::display_part::Ellipse(double left, double top, double right, double bottom) {
    return ellipse((left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2, std::abs(bottom - top) / 2);
}

BOOL ZGDIX::display_part::RoundRect(int left, int top, int right, int bottom, int width, int height) {
    // Width and height span the whole corner ellipse, so half of each is a radius. This is integer
    // division: a width of 5 gives 2 here and 2.5 in the double slot.
    return round_rect(left, top, right, bottom, width / 2, height / 2);
}

BOOL ZGDIX::display_part::RoundRect(double left, double top, double right, double bottom, double width, double height) {
    return round_rect(left, top, right, bottom, width / 2, height / 2);
}

BOOL ZGDIX::display_part::Rectangle(int left, int top, int right, int bottom) {
    return rectangle(left, top, right, bottom);
}

BOOL ZGDIX::display_part::Rectangle(double left, double top, double right, double bottom) {
    return rectangle(left, top, right, bottom);
}

BOOL ZGDIX::display_part::RectVisible(const RECT *rect) {
    // A null rectangle is not read but passed on, so the answer for it is GDI's own.
    if (!rect)
        return ::RectVisible(o_->dc_, nullptr);
    return rect_visible(rect->left, rect->top, rect->right, rect->bottom);
}

BOOL ZGDIX::display_part::RectVisible(const double *rect) {
    if (!rect)
        return ::RectVisible(o_->dc_, nullptr);
    // The caller must supply four doubles, in the order left, top, right, bottom.
    return rect_visible(rect[0], rect[1], rect[2], rect[3]);
}

// ---- Mapped points ----

// GDI's call at the device point of (x, y), with the rest of its arguments.
template <class Gdi, class... Rest>
auto ZGDIX::display_part::at_device(Gdi gdi, double x, double y, Rest... rest) {
    // Integer coordinates convert to double without loss, so both overloads of a slot can share
    // this path. The remaining arguments reach GDI as given.
    const POINT p = map(x, y);
    return gdi(o_->dc_, p.x, p.y, rest...);
}

BOOL ZGDIX::display_part::ExtFloodFill(int x, int y, COLORREF colour, UINT type) {
    return at_device(::ExtFloodFill, x, y, colour, type);
}

BOOL ZGDIX::display_part::ExtFloodFill(double x, double y, COLORREF colour, UINT type) {
    return at_device(::ExtFloodFill, x, y, colour, type);
}

BOOL ZGDIX::display_part::FloodFill(int x, int y, COLORREF colour) { return at_device(::FloodFill, x, y, colour); }

BOOL ZGDIX::display_part::FloodFill(double x, double y, COLORREF colour) {
    return at_device(::FloodFill, x, y, colour);
}

BOOL ZGDIX::display_part::LineTo(int x, int y) { return at_device(::LineTo, x, y); }

BOOL ZGDIX::display_part::LineTo(double x, double y) { return at_device(::LineTo, x, y); }

// The previous position is written by GDI, so it comes back in device coordinates.
BOOL ZGDIX::display_part::MoveToEx(int x, int y, LPPOINT previous) { return at_device(::MoveToEx, x, y, previous); }

BOOL ZGDIX::display_part::MoveToEx(double x, double y, LPPOINT previous) {
    return at_device(::MoveToEx, x, y, previous);
}

BOOL ZGDIX::display_part::PtVisible(int x, int y) { return at_device(::PtVisible, x, y); }

BOOL ZGDIX::display_part::PtVisible(double x, double y) { return at_device(::PtVisible, x, y); }

COLORREF ZGDIX::display_part::SetPixel(int x, int y, COLORREF colour) { return at_device(::SetPixel, x, y, colour); }

COLORREF ZGDIX::display_part::SetPixel(double x, double y, COLORREF colour) {
    return at_device(::SetPixel, x, y, colour);
}

// ---- Point arrays ----

// The device points of count world points, point(i) giving the i-th; null when the heap has
// no room for them.
template <class Point>
POINT *ZGDIX::display_part::to_device(point_buffer &device, std::size_t count, Point point) const {
    POINT *out = device.data();
    // Without room nothing is mapped and null is returned, which the callers pass on together with
    // the unchanged count.
    if (out)
        for (std::size_t i = 0; i < count; ++i) {
            const auto [x, y] = point(i);
            out[i] = map(x, y);
        }
    return out;
}

// Malformed arguments (no arrays, no polygons, a negative count) go to GDI without points, and
// GDI refuses them.
template <class Point>
BOOL ZGDIX::display_part::poly_polygon(bool have_points, const int *counts, int polygons, Point point) {
    std::int64_t total = 0;
    bool malformed = !have_points || !counts || polygons < 1;
    // Stops at the first negative count, before the total could become a size. The total has 64
    // bits and cannot overflow, even with the largest counts for the largest number of polygons.
    for (int i = 0; !malformed && i < polygons; ++i) {
        malformed = counts[i] < 0;
        total += counts[i];
    }
    // A total beyond int is treated as malformed too, so no buffer of that size is asked for.
    if (malformed || total > std::numeric_limits<int>::max())
        return ::PolyPolygon(o_->dc_, nullptr, counts, polygons);
    point_buffer device(static_cast<std::size_t>(total));
    return ::PolyPolygon(o_->dc_, to_device(device, static_cast<std::size_t>(total), point), counts, polygons);
}

BOOL ZGDIX::display_part::PolyPolygon(const POINT *points, const int *counts, int polygons) {
    // The points are read one at a time while being mapped, so no second array of doubles is
    // needed.
    return poly_polygon(points != nullptr, counts, polygons, [points](std::size_t i) {
        return Point2d{double(points[i].x), double(points[i].y)};
    });
}

BOOL ZGDIX::display_part::PolyPolygon(const double *points, const int *counts, int polygons) {
    return poly_polygon(points != nullptr, counts, polygons, [points](std::size_t i) {
        // Pairs lie one after the other: point 2 is at elements 4 and 5.
        return Point2d{points[2 * i], points[2 * i + 1]};
    });
}

// Polygon or Polyline of GDI with the device points of count pairs of doubles.
BOOL ZGDIX::display_part::point_pairs(BOOL (*gdi)(HDC, const POINT *, int), const double *points, int count) {
    // The sign is tested before the cast below, which would turn -1 into a huge size. A count of 0
    // passes through, with a pointer that is not null.
    if (!points || count < 0)
        return gdi(o_->dc_, nullptr, count);
    point_buffer device(static_cast<std::size_t>(count));
    return gdi(o_->dc_,
               to_device(device, static_cast<std::size_t>(count),
                         [points](std::size_t i) {
                             return Point2d{points[2 * i], points[2 * i + 1]};
                         }),
               count);
}

BOOL ZGDIX::display_part::Polygon(const double *points, int count) { return point_pairs(::Polygon, points, count); }

BOOL ZGDIX::display_part::Polyline(const double *points, int count) { return point_pairs(::Polyline, points, count); }

// ---- Slots that draw nothing ----

BOOL ZGDIX::display_part::BitBlt(int, int, int, int, HDC, int, int, DWORD) { return 1; }
// The parameters have no names because none is read; the answer is the same for any input.
BOOL ZGDIX::display_part::BitBlt(double, double, double, double, HDC, double, double, DWORD) { return 1; }
BOOL ZGDIX::display_part::PatBlt(int, int, int, int, DWORD) { return 1; }
BOOL ZGDIX::display_part::PatBlt(double, double, double, double, DWORD) { return 1; }
BOOL ZGDIX::display_part::Pie(int, int, int, int, int, int, int, int) { return 1; }
BOOL ZGDIX::display_part::Pie(double, double, double, double, double, double, double, double) { return 1; }
BOOL ZGDIX::display_part::StretchBlt(int, int, int, int, HDC, int, int, int, int, DWORD) { return 1; }
BOOL ZGDIX::display_part::StretchBlt(double, double, double, double, HDC, double, double, double, double, DWORD) {
    return 1;
}
// Returns an int like GDI's function, which reports a number of scan lines; the 1 here does not
// depend on the height given.
int ZGDIX::display_part::StretchDIBits(int, int, int, int, int, int, int, int, const void *, const BITMAPINFO *, UINT,
                                       DWORD) {
    return 1;
}
int ZGDIX::display_part::StretchDIBits(double, double, double, double, int, int, int, int, const void *,
                                       const BITMAPINFO *, UINT, DWORD) {
    return 1;
}

// ---- The device context and objects ----

BOOL ZGDIX::display_part::DeleteDC() {
    const BOOL deleted = ::DeleteDC(o_->dc_);
    // The handle is forgotten even when GDI refuses to delete it; afterwards the slots call GDI
    // with null until a context is set again.
    o_->dc_ = nullptr;
    return deleted;
}

// A font becomes the logical font, which text derives its device font from; the device
// context's font stays. Other objects go to the device context.
HGDIOBJ ZGDIX::display_part::SelectObject(HGDIOBJ object) {
    // An object that is not a live font, null included, takes this path, and GDI decides about it.
    if (GetObjectType(object) != OBJ_FONT)
        return ::SelectObject(o_->dc_, object);
    // The derived font was made from the old logical font, so it goes, and the next text call
    // makes another.
    drop_device_font();
    HFONT previous = o_->logicalFont_;
    // Only the handle is kept, and it is read again whenever a device font is derived, so the
    // caller must keep the font alive while text is drawn with it.
    o_->logicalFont_ = static_cast<HFONT>(object);
    return previous;
}

// ---- Text ----

BOOL ZGDIX::display_part::text_out(double x, double y, LPCSTR text, int count) {
    const POINT p = map(x, y);
    // Must come before the output, as it selects the scaled and turned font into the context.
    derive_device_font();
    return ::TextOutA(o_->dc_, p.x, p.y, text, count);
}

// An opaque rectangle is filled here, through its mapped corners in the background colour, so
// that it turns with the transform.
BOOL ZGDIX::display_part::ext_text_out(double x, double y, UINT options, const RECT *rect, LPCSTR text, UINT count,
                                       const int *spacing) {
    const POINT p = map(x, y);
    derive_device_font();
    if ((options & ETO_OPAQUE) && rect) {
        const LOGBRUSH solid{BS_SOLID, ::GetBkColor(o_->dc_), 0};
        HBRUSH brush = CreateBrushIndirect(&solid);
        // The previous brush is put back before the new one is deleted, because GDI does not
        // delete an object that is still selected.
        HGDIOBJ previous = ::SelectObject(o_->dc_, brush);
        const POINT corners[4] = {map(rect->left, rect->top), map(rect->right, rect->top),
                                  map(rect->right, rect->bottom), map(rect->left, rect->bottom)};
        ::Polygon(o_->dc_, corners, 4);
        ::SelectObject(o_->dc_, previous);
        ::DeleteObject(brush);
        // Cleared so that GDI does not fill an upright rectangle as well; the other options stay
        // set.
        options &= ~ETO_OPAQUE;
    }
    return ::ExtTextOutA(o_->dc_, p.x, p.y, options, rect, text, count, spacing);
}

BOOL ZGDIX::display_part::ExtTextOutA(int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count,
                                      const int *spacing) {
    return ext_text_out(x, y, options, rect, text, count, spacing);
}

BOOL ZGDIX::display_part::ExtTextOutA(double x, double y, UINT options, const RECT *rect, LPCSTR text, UINT count,
                                      const int *spacing) {
    return ext_text_out(x, y, options, rect, text, count, spacing);
}

BOOL ZGDIX::display_part::TextOutA(int x, int y, LPCSTR text, int count) { return text_out(x, y, text, count); }

BOOL ZGDIX::display_part::TextOutA(double x, double y, LPCSTR text, int count) { return text_out(x, y, text, count); }

// ---- Forwarders ----

#define GDI_WITH_DC(...) (o_->dc_ __VA_OPT__(, ) __VA_ARGS__)
// Expands to nothing, because the slots of this kind are written out by hand above.
#define GDI_SLOT_own(result, name, parameters, arguments)
// The arguments come with their own parentheses, so setting them behind GDI_WITH_DC makes a macro
// call that puts the context in front. The comma appears only when there are arguments: () becomes
// (o_->dc_), and (n) becomes (o_->dc_, n).
#define GDI_SLOT_dc(result, name, parameters, arguments)                                                               \
    result ZGDIX::display_part::name parameters { return ::name GDI_WITH_DC arguments; }
// For calls that take no context, such as CreatePen: the arguments go to GDI as they are.
#define GDI_SLOT_plain(result, name, parameters, arguments)                                                            \
    result ZGDIX::display_part::name parameters { return ::name arguments; }
// The kind is pasted into the name and so picks one of the three macros above. They all have to be
// defined before the include below, which expands the list of slots.
#define GDI_SLOT(kind, result, name, parameters, arguments) GDI_SLOT_##kind(result, name, parameters, arguments)
#include "display/gdi/gdi_slots.h"
