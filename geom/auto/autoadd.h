// The value-based Add methods of the typed collections (not part of the module's interface):
// each checks a script's values, builds one record of its kind and takes the common road of
// the collections (collection_add), then frees the record parts it built.
//
//   add_point ... add_complex_string     points and curves (autocurves.cpp)
//   add_plane ... add_bspsurface_through_rows   surfaces (autosurfaces.cpp)
//   add_buffer                           a temporary buffer of an Add
//   add_read_points, add_read_doubles    a script's array into a buffer of the Add
//   add_finish                           the end of an Add
//
// Every Add takes the collection's container (null: none) first and ends with NoInsert (null:
// no such flag) and the out pointer, which receives the new graphic's IDispatch or null
// (E_POINTER when it is null). Checks answer E_INVALIDARG and a failing library operation
// E_FAIL, before anything is created; a free at the end that fails answers E_FAIL with null,
// although the graphic has been placed. Arrays are read as autoarray.h says. Counts, orders
// and pole products are checked in 64 bits: a count below 1 and a b-spline order below 1
// answer E_INVALIDARG, as does a curve order above its pole count or 255 (the record keeps a
// byte). A null graphic where a curve, base or member is expected answers E_INVALIDARG.
#pragma once

#include "geom/auto/autogeom.h"
#include "platform/com/oleauto.h"

#include <cstdint>
#include <memory>
#include <new>

HRESULT add_point(IUnknown *container, const Point3d &position, const VARIANT *no_insert, IDispatch **out);
HRESULT add_line(IUnknown *container, const Point3d &start, const Point3d &end, const VARIANT *no_insert,
                 IDispatch **out);
HRESULT add_line_by_direction(IUnknown *container, const Point3d &origin, const Point3d &direction, double end,
                              const VARIANT *no_insert, IDispatch **out);
// count doubles, three per point: at least 6 and a multiple of 3.
HRESULT add_line_string(IUnknown *container, LONG count, SAFEARRAY *values, const VARIANT *no_insert, IDispatch **out);
// The ellipse's values stay as given; an ellipse the library finds invalid is E_INVALIDARG.
HRESULT add_ellipse(IUnknown *container, const GEllipse &ellipse, const VARIANT *no_insert, IDispatch **out);
// The stored end angle is the conversion of start + sweep (curvelib2d1's c2d_ellipse_angle).
HRESULT add_arc(IUnknown *container, const GEllipse &ellipse, double start, double sweep, const VARIANT *no_insert,
                IDispatch **out);
// count doubles of poles; weights and knots may be null (order + count / 3 knots).
HRESULT add_bspcurve(IUnknown *container, LONG order, LONG count, SAFEARRAY *poles, SAFEARRAY *weights,
                     SAFEARRAY *knots, const VARIANT *no_insert, IDispatch **out);
// A zero tangent is not passed.
HRESULT add_bspcurve_through_points(IUnknown *container, LONG order, LONG count, SAFEARRAY *points,
                                    const Vector3d &start_tangent, const Vector3d &end_tangent, LONG mode,
                                    const VARIANT *no_insert, IDispatch **out);
// count graphics, each one curve; each member is moved to start where the one before ends.
HRESULT add_complex_string(IUnknown *container, LONG count, SAFEARRAY *members, const VARIANT *no_insert,
                           IDispatch **out);

// count doubles: at least three points; the first three fix the frame, all of them the boundary.
HRESULT add_plane(IUnknown *container, LONG count, SAFEARRAY *values, const VARIANT *no_insert, IDispatch **out);
// base answers IZEllipseGeometry; sense 0 negates the sine and cosine of the half angle.
HRESULT add_cone(IUnknown *container, IUnknown *base, double half_angle, double height, LONG boundary, LONG sense,
                 const VARIANT *no_insert, IDispatch **out);
// A boundary array is not supported: E_NOTIMPL for a non-null one.
HRESULT add_sphere(IUnknown *container, const Point3d &center, const Point3d &ref_direction, const Point3d &axis,
                   double radius, LONG boundary, LONG count, SAFEARRAY *values, const VARIANT *no_insert,
                   IDispatch **out);
// E_NOTIMPL for a reserved value that is not 0.
HRESULT add_torus(IUnknown *container, const Point3d &center, const Point3d &axis, const Point3d &ref_direction,
                  double radius1, double radius2, LONG reserved, const VARIANT *no_insert, IDispatch **out);
HRESULT add_ruled(IUnknown *container, IUnknown *first, IUnknown *second, LONG surface, const VARIANT *no_insert,
                  IDispatch **out);
HRESULT add_projection(IUnknown *container, IUnknown *profile, const Vector3d &direction, double length, LONG surface,
                       const VARIANT *no_insert, IDispatch **out);
HRESULT add_revolution(IUnknown *container, IUnknown *profile, const Point3d &axis, const Point3d &point, double sweep,
                       LONG surface, const VARIANT *no_insert, IDispatch **out);
HRESULT add_bspsurface(IUnknown *container, LONG u_count, LONG v_count, SAFEARRAY *poles, SAFEARRAY *weights,
                       LONG u_order, LONG v_order, SAFEARRAY *u_knots, SAFEARRAY *v_knots, const VARIANT *no_insert,
                       IDispatch **out);
// values: the u order, the v order, the parameter mode and a reserved value, passed unchanged.
HRESULT add_bspsurface_through_rows(IUnknown *container, LONG rows, SAFEARRAY *counts, SAFEARRAY *points,
                                    const LONG values[4], const VARIANT *no_insert, IDispatch **out);

// ---- What the Add methods share (autoadd.cpp) ----

// count elements, or none when memory runs out; none at all until it is made (an array the
// script did not give).
template <class T>
struct add_buffer {
    add_buffer() = default;
    explicit add_buffer(std::int64_t count) : data(new (std::nothrow) T[std::size_t(count)]) {}
    explicit operator bool() const { return data != nullptr; }
    T *get() const { return data.get(); }
    std::unique_ptr<T[]> data;
};

// Whether an array has one dimension (a null one has none).
inline bool add_one_dimension(SAFEARRAY *array) { return SafeArrayGetDim(array) == 1; }
// A count of doubles that makes at least two points, three doubles each.
inline bool add_point_count(LONG count) { return count >= 6 && count % 3 == 0; }
// n points (3 n doubles) or n doubles of a script's array, into a buffer of their own made
// when the array holds them.
HRESULT add_read_points(SAFEARRAY *array, std::int64_t n, add_buffer<Point3d> *out);
HRESULT add_read_doubles(SAFEARRAY *array, std::int64_t n, add_buffer<double> *out);

// The answer of an Add after it freed its record parts with free_status: E_FAIL when the free
// failed; on failure *out is released and null.
HRESULT add_finish(HRESULT hr, int free_status, IDispatch **out);
