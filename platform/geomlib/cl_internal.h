// Helpers shared by the files of curvelib1 and curvelib2d1: arrays on the library's blocks,
// dispatch of a geometry pointer on its kind code, boxes.
#pragma once

#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <type_traits>
#include <vector>

namespace geomlib {

// The code a status report gives: its own, or the test switch's (cl_status.cpp).
int reported(int code);

inline void set_status(int *status, int code) {
    if (status)
        *status = reported(code);
}

// count zeroed elements on one block; null for 0 (with ok still true) or when memory runs out.
template <class T>
T *new_array(std::size_t count) {
    return count ? static_cast<T *>(c2d_alloc(count * sizeof(T))) : nullptr;
}

// A copy of count elements into *out; false when memory runs out. A null or empty source
// gives null.
template <class T>
bool dup_array(const T *src, std::size_t count, T **out) {
    *out = nullptr;
    if (!src || !count)
        return true;
    T *a = new_array<T>(count);
    if (!a)
        return false;
    std::memcpy(static_cast<void *>(a), src, count * sizeof(T));
    *out = a;
    return true;
}

// Releases a block and clears the pointer that held it.
template <class T>
void drop(T *&block) {
    c2d_free(const_cast<void *>(static_cast<const void *>(block)));
    block = nullptr;
}

// Calls f with the record pointer of one of the sixteen 3D kinds; false for other codes.
template <class G, class F>
bool visit3d(GTypeKind kind, G *geometry, F &&f) {
    constexpr bool is_const = std::is_const_v<G>;
#define GEOMLIB_CASE(K)                                                                                                \
    case GTypeKind::K: f(static_cast<std::conditional_t<is_const, const K *, K *>>(geometry)); return true;
    switch (kind) {
        GEOMLIB_CASE(GPoint)
        GEOMLIB_CASE(GLine)
        GEOMLIB_CASE(GLineString)
        GEOMLIB_CASE(GComplexString)
        GEOMLIB_CASE(GEllipse)
        GEOMLIB_CASE(GArc)
        GEOMLIB_CASE(GPlane)
        GEOMLIB_CASE(GCone)
        GEOMLIB_CASE(GBspSurface)
        GEOMLIB_CASE(GBspCurve)
        GEOMLIB_CASE(GSphere)
        GEOMLIB_CASE(GTorus)
        GEOMLIB_CASE(GProjection)
        GEOMLIB_CASE(GRevolution)
        GEOMLIB_CASE(GRuled)
        GEOMLIB_CASE(GPolymesh)
    default: return false;
    }
}

// The same for the 2D kinds.
template <class G, class F>
bool visit2d(GTypeKind kind, G *geometry, F &&f) {
    constexpr bool is_const = std::is_const_v<G>;
    switch (kind) {
        GEOMLIB_CASE(GPoint2d)
        GEOMLIB_CASE(GLine2d)
        GEOMLIB_CASE(GLineString2d)
        GEOMLIB_CASE(GRectangle2d)
        GEOMLIB_CASE(GComplexString2d)
        GEOMLIB_CASE(GEllipse2d)
        GEOMLIB_CASE(GArc2d)
        GEOMLIB_CASE(GBspCurve2d)
    default: return false;
    }
}
#undef GEOMLIB_CASE

// A growing axis-aligned box; empty until the first point.
struct Box3 {
    Point3d low{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                std::numeric_limits<double>::infinity()};
    Point3d high{-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                 -std::numeric_limits<double>::infinity()};
    bool empty() const { return low.x > high.x; }
    void add(const Point3d &p) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z)};
    }
    void add(const Box3 &b) {
        if (!b.empty()) {
            add(b.low);
            add(b.high);
        }
    }
    // The box of a point moved by plus and minus ext in each coordinate.
    void add_around(const Point3d &c, const Point3d &ext) {
        add(Point3d{c.x - ext.x, c.y - ext.y, c.z - ext.z});
        add(Point3d{c.x + ext.x, c.y + ext.y, c.z + ext.z});
    }
};

// Vector helpers over the record form.
inline Point3d operator+(const Point3d &a, const Point3d &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3d operator-(const Point3d &a, const Point3d &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Point3d operator*(double s, const Point3d &a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(const Point3d &a, const Point3d &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Point3d cross(const Point3d &a, const Point3d &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double norm(const Point3d &a) { return std::sqrt(dot(a, a)); }
inline Point3d unit(const Point3d &a) {
    double l = norm(a);
    return l > 0.0 ? (1.0 / l) * a : a;
}
inline bool is_zero(const Point3d &a) { return norm(a) <= la_length_tolerance; }
inline Point3d apply(const Transform3d &t, Point3d p) {
    la_transform_point(t, p);
    return p;
}
inline Point3d apply_linear(const Transform3d &t, const Point3d &v) {
    return la_as_point(la_transform_vector(t, la_as_vector(v)));
}

inline Point2d operator+(const Point2d &a, const Point2d &b) { return {a.x + b.x, a.y + b.y}; }
inline Point2d operator-(const Point2d &a, const Point2d &b) { return {a.x - b.x, a.y - b.y}; }
inline Point2d operator*(double s, const Point2d &a) { return {s * a.x, s * a.y}; }
inline double dot(const Point2d &a, const Point2d &b) { return a.x * b.x + a.y * b.y; }
inline double norm(const Point2d &a) { return std::sqrt(dot(a, a)); }
inline Point2d perp(const Point2d &a) { return {-a.y, a.x}; }

constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2.0 * pi;

// Deep copies and releases of any geometry a GeomRef can carry (3D or 2D); used for the
// members of complex strings and boundaries, profiles and rails.
bool copy_any(const GeomRef &src, GeomRef *dst); // false when memory runs out
int free_any(GeomRef &ref);                      // releases parts and block; CL_ code

// Start and end point of a curve, and its closed test; false for a curve without points.
bool curve_ends(const GeomRef &ref, Point3d *start, Point3d *end);
// Points that fix a curve's place (ends, vertices, points of an ellipse and its centre,
// b-spline poles, members' points), appended to out: a CL_ code.
int curve_samples(const GeomRef &ref, std::vector<Point3d> &out);
bool curve_ends_2d(const GeomRef &ref, Point2d *start, Point2d *end);
bool curve_closed(const GeomRef &ref);

// A new block of K holding the value, as a GeomRef of the kind; false when memory runs out.
template <class K>
bool make_block(const K &value, GTypeKind kind, GeomRef *out) {
    auto *block = static_cast<K *>(c2d_alloc(sizeof(K)));
    if (!block)
        return false;
    *block = value;
    *out = {block, kind};
    return true;
}

// The record made in r (3D or 2D), into a new block for out; when there is no memory for the
// block, the record's parts go again.
template <class K>
int put_record(K &r, GTypeKind kind, GeomRef *out) {
    if (make_block(r, kind, out))
        return CL_OK;
    int ignored;
    if constexpr (requires { cl_free(&r, &ignored); })
        cl_free(&r, &ignored);
    else
        c2d_free(&r, &ignored);
    return CL_NO_MEMORY;
}

// The angles of an arc's reversed copy: 2 pi k - end and 2 pi k - start, so the difference
// stays and the new start lies in [0, 2 pi).
inline void reversed_arc_angles(double start, double end, double *new_start, double *new_end) {
    double turns = std::ceil(end / two_pi);
    *new_start = two_pi * turns - end;
    *new_end = two_pi * turns - start;
}

// A b-spline curve record (GBspCurve or GBspCurve2d) that runs the other way: poles and
// weights reversed, knots mirrored within the same domain. CL_INVALID for a curve without its
// parts, CL_NO_MEMORY (nothing made).
template <class C, class P>
int reversed_bspline(const C &c, C *out) {
    if (!c.poles || !c.knots || c.knotCount != c.poleCount + c.order)
        return CL_INVALID;
    C r = c;
    r.poles = new_array<P>(c.poleCount);
    r.weights = c.weights ? new_array<double>(c.poleCount) : nullptr;
    r.knots = new_array<double>(c.knotCount);
    if (!r.poles || !r.knots || (c.weights && !r.weights)) {
        drop(r.poles), drop(r.weights), drop(r.knots);
        return CL_NO_MEMORY;
    }
    double sum = c.knots[c.order - 1] + c.knots[c.poleCount];
    for (std::uint32_t i = 0; i < c.poleCount; ++i) {
        r.poles[i] = c.poles[c.poleCount - 1 - i];
        if (c.weights)
            r.weights[i] = c.weights[c.poleCount - 1 - i];
    }
    for (std::uint32_t i = 0; i < c.knotCount; ++i)
        r.knots[i] = sum - c.knots[c.knotCount - 1 - i];
    *out = r;
    return CL_OK;
}

// A line string record (GLineString or GLineString2d) with its points in reverse order.
template <class S, class P>
int reversed_linestring(const S &s, S *out) {
    if (s.pointCount && !s.points)
        return CL_INVALID;
    S r = s;
    r.points = new_array<P>(s.pointCount);
    if (s.pointCount && !r.points)
        return CL_NO_MEMORY;
    for (std::uint32_t i = 0; i < s.pointCount; ++i)
        r.points[i] = s.points[s.pointCount - 1 - i];
    *out = r;
    return CL_OK;
}

// A complex string record (3D or 2D) whose members, each reversed by `reverse`, run in
// reverse order; `release` frees a record's members when that fails.
template <class S, class Reverse, class Release>
int reversed_chain(const S &s, S *out, Reverse reverse, Release release) {
    if (!s.members || !s.memberCount)
        return CL_INVALID;
    S r = s;
    r.members = new_array<GeomRef>(s.memberCount);
    r.memberCount = 0;
    int code = r.members ? CL_OK : CL_NO_MEMORY;
    for (std::uint32_t i = 0; i < s.memberCount && code == CL_OK; ++i)
        if ((code = reverse(s.members[s.memberCount - 1 - i], &r.members[i])) == CL_OK)
            r.memberCount = i + 1;
    if (code != CL_OK) {
        release(&r);
        return code;
    }
    *out = r;
    return CL_OK;
}

// Boundary arrays of the bounded surfaces.
bool copy_boundaries(const GComplexString *src, std::uint32_t count, GComplexString **out);
int free_boundaries(GComplexString *&boundaries, std::uint32_t &count);

} // namespace geomlib
