// The value-based Add methods of the surface collections (autoadd.h).
#include "geom/auto/autoadd.h"

#include "geom/auto/autoarray.h"
#include "geom/auto/autocollection.h"
#include "platform/geomlib/curvelib2d1.h"

#include <cmath>
#include <numbers>

namespace {

// The collections' kinds (the index of auto_kinds).
constexpr int planes = 7, cones = 8, bspsurfaces = 9, spheres = 10, tori = 11, projections = 12, revolutions = 13,
              ruled_surfaces = 14;

// A yes/no argument as the records keep it.
std::uint8_t yes_no(LONG flag) { return flag ? 1 : 0; }

Vector3d times(const Vector3d &v, double factor) { return {v.x * factor, v.y * factor, v.z * factor}; }

// The in-place free of a record the Add filled, when fill is set.
template <class R, class P>
int free_filled(R &record, const P *fill) {
    int status = CL_OK;
    if (fill)
        cl_free(&record, &status);
    return status;
}

} // namespace

HRESULT add_plane(IUnknown *container, LONG count, SAFEARRAY *values, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (count < 9 || count % 3 != 0 || !add_one_dimension(values))
        return E_INVALIDARG;
    std::int64_t n = count / 3;
    add_buffer<Point3d> points;
    HRESULT hr = add_read_points(values, n, &points);
    if (FAILED(hr))
        return hr;
    const Point3d *p = points.get();
    Vector3d ref = la_vector_between(p[0], p[1]);
    if (la_is_zero(ref))
        return E_INVALIDARG;
    Vector3d w = la_vector_between(p[1], p[2]);
    if (la_is_zero(w) || la_is_parallel(w, la_unit(ref)))
        return E_INVALIDARG;
    Vector3d normal = la_cross(la_unit(ref), la_unit(w));
    if (la_is_zero(normal))
        return E_INVALIDARG;
    GPlane plane{};
    plane.origin = p[0];
    plane.normal = la_as_point(normal);
    plane.refDirection = la_as_point(ref);
    int status = CL_OK;
    cl_boundary_from_points(std::uint32_t(n), p, &plane.boundaries, &plane.boundaryCount, &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = collection_add(container, planes, &plane, no_insert, 291, out);
    // The boundaries are the Add's: the graphic keeps a copy.
    return add_finish(hr, free_filled(plane, plane.boundaries), out);
}

namespace {

// Boundary i of a cone: a curve list whose one member is a copy of the ellipse.
HRESULT cone_boundary(GCone &cone, std::uint32_t i, const GEllipse &ellipse) {
    GComplexString &boundary = cone.boundaries[i];
    boundary.members = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    if (!boundary.members)
        return E_OUTOFMEMORY;
    cone.boundaryCount = i + 1;
    GeomRef source{const_cast<GEllipse *>(&ellipse), GTypeKind::GEllipse};
    int status = CL_OK;
    cl_copy_geom(&source, &boundary.members[0], &status);
    if (status != CL_OK)
        return E_FAIL;
    boundary.memberCount = 1;
    return S_OK;
}

// The top of a cone: the base with its normal reversed, moved by height along the base's
// normal and, when the cone is no cylinder, scaled about its centre to the cone's width there.
HRESULT cone_top(GCone &cone, double half_angle, double height) {
    GEllipse top = cone.base;
    top.normal = la_as_point(times(la_as_vector(top.normal), -1.0));
    HRESULT hr = cone_boundary(cone, 1, top);
    if (FAILED(hr))
        return hr;
    GeomRef &member = cone.boundaries[1].members[0];
    Vector3d rise = times(la_unit(la_as_vector(cone.base.normal)), height);
    Transform3d move = la_translation(rise);
    int status = CL_OK;
    cl_curve_transform(&member, &move, &status);
    if (status != CL_OK || half_angle == 0.0)
        return auto_library(status);
    Point3d apex{};
    cl_cone_apex(&cone, &apex, &status);
    if (status != CL_OK)
        return E_FAIL;
    double d = la_length(la_vector_between(cone.base.center, apex));
    if (half_angle < 0 && height >= d)
        return E_INVALIDARG;
    double s = half_angle > 0 ? (d + height) / d : (d - height) / d;
    Point3d center = la_add(cone.base.center, rise);
    Vector3d to_center = la_as_vector(center);
    Transform3d scale = la_compose(la_compose(la_translation(times(to_center, -1.0)), la_scale(s)),
                                   la_translation(to_center));
    cl_curve_transform(&member, &scale, &status);
    return auto_library(status);
}

} // namespace

HRESULT add_cone(IUnknown *container, IUnknown *base, double half_angle, double height, LONG boundary, LONG sense,
                 const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    constexpr double quarter = std::numbers::pi / 2;
    if (height < 0 || half_angle <= -quarter || half_angle >= quarter || (half_angle >= 0 && height <= 0))
        return E_INVALIDARG;
    if (!base)
        return E_INVALIDARG;
    GCone cone{};
    com_ptr<IZEllipseGeometry> ellipse;
    HRESULT hr = base->QueryInterface(IID_IZEllipseGeometry, ellipse.put_void());
    if (FAILED(hr) || FAILED(hr = ellipse->GetRecord(&cone.base)))
        return hr;
    cone.sinHalfAngle = std::sin(half_angle);
    cone.cosHalfAngle = std::cos(half_angle);
    if (sense == 0) {
        cone.sinHalfAngle = -cone.sinHalfAngle;
        cone.cosHalfAngle = -cone.cosHalfAngle;
    }
    if (cone.cosHalfAngle == 0.0)
        return E_INVALIDARG;
    cone.boundsMode = 1;
    cone.boundaryFlag = yes_no(boundary);
    std::uint32_t count = half_angle < 0 && height == 0 ? 1 : 2;
    cone.boundaries = static_cast<GComplexString *>(c2d_alloc(count * sizeof(GComplexString)));
    if (!cone.boundaries)
        return E_OUTOFMEMORY;
    hr = cone_boundary(cone, 0, cone.base);
    if (SUCCEEDED(hr) && count == 2)
        hr = cone_top(cone, half_angle, height);
    for (std::uint32_t i = 0; SUCCEEDED(hr) && i < count; ++i)
        hr = auto_classify(&cone.boundaries[i]);
    if (SUCCEEDED(hr))
        hr = collection_add(container, cones, &cone, no_insert, 387, out);
    // The boundaries are the Add's: the graphic keeps a copy.
    return add_finish(hr, free_filled(cone, cone.boundaries), out);
}

HRESULT add_sphere(IUnknown *container, const Point3d &center, const Point3d &ref_direction, const Point3d &axis,
                   double radius, LONG boundary, LONG count, SAFEARRAY *values, const VARIANT *no_insert,
                   IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (count != 0 && !add_one_dimension(values))
        return E_INVALIDARG;
    if (values)
        return E_NOTIMPL;
    GSphere sphere{};
    sphere.center = center;
    sphere.refDirection = ref_direction;
    sphere.axis = axis;
    sphere.radius = radius;
    sphere.boundaryFlag = yes_no(boundary);
    if (!la_is_perpendicular(la_as_vector(ref_direction), la_unit(la_as_vector(axis))))
        return E_INVALIDARG;
    return collection_add(container, spheres, &sphere, no_insert, 283, out);
}

HRESULT add_torus(IUnknown *container, const Point3d &center, const Point3d &axis, const Point3d &ref_direction,
                  double radius1, double radius2, LONG reserved, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (reserved != 0)
        return E_NOTIMPL;
    GTorus torus{};
    torus.center = center;
    torus.axis = axis;
    torus.refDirection = ref_direction;
    torus.radius1 = radius1;
    torus.radius2 = radius2;
    return collection_add(container, tori, &torus, no_insert, 273, out);
}

HRESULT add_ruled(IUnknown *container, IUnknown *first, IUnknown *second, LONG surface, const VARIANT *no_insert,
                  IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    GRuled ruled{};
    provided_geometry first_provided, second_provided;
    HRESULT hr = auto_take_curve(first, &first_provided, &ruled.curve1);
    if (SUCCEEDED(hr))
        hr = auto_library(first_provided.release()); // the first curve's at once
    if (SUCCEEDED(hr))
        hr = auto_take_curve(second, &second_provided, &ruled.curve2);
    if (SUCCEEDED(hr)) {
        ruled.surfaceCode = 1;
        ruled.surfaceFlag = yes_no(surface);
        hr = collection_add(container, ruled_surfaces, &ruled, no_insert, 317, out);
    }
    int freed = second_provided.release();
    if (SUCCEEDED(hr) && freed != CL_OK)
        hr = E_FAIL;
    return add_finish(hr, free_filled(ruled, ruled.curve1), out);
}

HRESULT add_projection(IUnknown *container, IUnknown *profile, const Vector3d &direction, double length, LONG surface,
                       const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (length == 0)
        return E_INVALIDARG;
    GProjection projection{};
    provided_geometry provided;
    HRESULT hr = auto_take_curve(profile, &provided, &projection.profile);
    Vector3d along = times(la_unit(direction), length);
    if (SUCCEEDED(hr) && la_is_zero(along))
        hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
        projection.direction = la_as_point(along);
        projection.surfaceCode = 1;
        projection.surfaceFlag = yes_no(surface);
        projection.profileNormalFlag = auto_profile_normal_flag(projection.profile, along, true);
        hr = collection_add(container, projections, &projection, no_insert, 304, out);
    }
    int freed = provided.release();
    if (SUCCEEDED(hr) && freed != CL_OK)
        hr = E_FAIL;
    return add_finish(hr, free_filled(projection, projection.profile), out);
}

HRESULT add_revolution(IUnknown *container, IUnknown *profile, const Point3d &axis, const Point3d &point, double sweep,
                       LONG surface, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    GRevolution revolution{};
    provided_geometry provided;
    HRESULT hr = auto_take_curve(profile, &provided, &revolution.profile);
    if (SUCCEEDED(hr) && la_is_zero(la_as_vector(axis)))
        hr = E_INVALIDARG;
    if (SUCCEEDED(hr)) {
        revolution.axisDirection = axis;
        revolution.axisOrigin = point;
        revolution.sweepAngle = sweep;
        revolution.surfaceCode = 1;
        revolution.surfaceFlag = yes_no(surface);
        revolution.profileNormalFlag = auto_profile_normal_flag(revolution.profile, la_as_vector(axis), false);
        hr = collection_add(container, revolutions, &revolution, no_insert, 312, out);
    }
    int freed = provided.release();
    if (SUCCEEDED(hr) && freed != CL_OK)
        hr = E_FAIL;
    return add_finish(hr, free_filled(revolution, revolution.profile), out);
}

namespace {

// The in-place free of a b-spline surface record the library filled.
int free_bspsurface(GBspSurface &surface) { return free_filled(surface, surface.poles); }

} // namespace

HRESULT add_bspsurface(IUnknown *container, LONG u_count, LONG v_count, SAFEARRAY *poles, SAFEARRAY *weights,
                       LONG u_order, LONG v_order, SAFEARRAY *u_knots, SAFEARRAY *v_knots, const VARIANT *no_insert,
                       IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::int64_t n = std::int64_t(u_count) * v_count;
    if (u_count < 1 || v_count < 1 || u_order < 1 || v_order < 1 || n < 4 || !add_one_dimension(poles) ||
        (weights && !add_one_dimension(weights)) || (!u_knots != !v_knots) ||
        (u_knots && (!add_one_dimension(u_knots) || !add_one_dimension(v_knots))))
        return E_INVALIDARG;
    add_buffer<Point3d> pole_values;
    add_buffer<double> weight_values, u_knot_values, v_knot_values;
    HRESULT hr = add_read_points(poles, n, &pole_values);
    if (SUCCEEDED(hr) && weights)
        hr = add_read_doubles(weights, n, &weight_values);
    if (SUCCEEDED(hr) && u_knots)
        hr = add_read_doubles(u_knots, std::int64_t(u_count) + u_order, &u_knot_values);
    if (SUCCEEDED(hr) && v_knots)
        hr = add_read_doubles(v_knots, std::int64_t(v_count) + v_order, &v_knot_values);
    if (FAILED(hr))
        return hr;
    GBspSurface surface{};
    int status = CL_OK;
    cl_bspsurface_from_poles(pole_values.get(), weight_values.get(), u_knot_values.get(), v_knot_values.get(),
                             std::uint32_t(u_count), std::uint32_t(v_count), 0, u_order, v_order, 0, 0, 0, &surface,
                             &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = collection_add(container, bspsurfaces, &surface, no_insert, 338, out);
    return add_finish(hr, free_bspsurface(surface), out);
}

HRESULT add_bspsurface_through_rows(IUnknown *container, LONG rows, SAFEARRAY *counts, SAFEARRAY *points,
                                    const LONG values[4], const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (rows < 2 || !add_one_dimension(counts))
        return E_INVALIDARG;
    HRESULT hr = auto_array_holds(counts, VT_I4, rows);
    if (FAILED(hr))
        return hr;
    add_buffer<LONG> row_counts(rows);
    if (!row_counts)
        return E_OUTOFMEMORY;
    if (FAILED(hr = auto_read_longs(counts, rows, row_counts.get())))
        return hr;
    std::int64_t sum = 0;
    for (LONG i = 0; i < rows; ++i) {
        if (row_counts.get()[i] < 1)
            return E_INVALIDARG;
        sum += row_counts.get()[i];
    }
    if (sum < 4 || !add_one_dimension(points))
        return E_INVALIDARG;
    add_buffer<Point3d> point_values;
    if (FAILED(hr = add_read_points(points, sum, &point_values)))
        return hr;
    GBspSurface surface{};
    int status = CL_OK;
    // The counts were checked positive: the library reads them as unsigned.
    cl_bspsurface_through_rows(std::uint32_t(rows), reinterpret_cast<const std::uint32_t *>(row_counts.get()),
                               point_values.get(), values[0], values[1], values[2], values[3], &surface, &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = collection_add(container, bspsurfaces, &surface, no_insert, 472, out);
    return add_finish(hr, free_bspsurface(surface), out);
}
