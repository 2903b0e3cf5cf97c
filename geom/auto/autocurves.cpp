// The value-based Add methods of the point and curve collections (autoadd.h).
#include "geom/auto/autoadd.h"

#include "geom/auto/autoarray.h"
#include "geom/auto/autocollection.h"
#include "platform/geomlib/curvelib2d1.h"

#include <algorithm>

namespace {

// The collections' kinds (the index of auto_kinds).
constexpr int points = 0, lines = 1, line_strings = 2, ellipses = 3, arcs = 4, bspcurves = 5, complex_strings = 6;

// The in-place free of a b-spline curve record the library filled.
int free_bspcurve(GBspCurve &curve) {
    int status = CL_OK;
    // A record without poles has nothing to free and counts as a success.
    if (curve.poles)
        cl_free(&curve, &status);
    return status;
}

// The library's validity test: E_FAIL when it cannot tell, E_INVALIDARG for an invalid record.
template <class R>
HRESULT check_valid(const R &record) {
    // Two results are kept apart: status says whether the test ran, valid what it found. Callers
    // run this before collection_add, so no graphic is created from an invalid record.
    int valid = 0, status = CL_OK;
    cl_valid(&record, &valid, &status);
    if (status != CL_OK)
        return E_FAIL;
    return valid ? S_OK : E_INVALIDARG;
}

} // namespace

HRESULT add_point(IUnknown *container, const Point3d &position, const VARIANT *no_insert, IDispatch **out) {
    GPoint point{position};
    // A null out needs no test here, since collection_add refuses it before creating anything. The
    // number is the source line that a failed creation is reported with.
    return collection_add(container, points, &point, no_insert, 252, out);
}

HRESULT add_line(IUnknown *container, const Point3d &start, const Point3d &end, const VARIANT *no_insert,
                 IDispatch **out) {
    // Tested here as well as in collection_add, because the steps before that call can fail and
    // must leave *out null.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    GLine line{};
    int status = CL_OK;
    cl_line_from_points(&start, &end, &line, &status);
    if (status != CL_OK)
        return E_FAIL;
    return collection_add(container, lines, &line, no_insert, 257, out);
}

HRESULT add_line_by_direction(IUnknown *container, const Point3d &origin, const Point3d &direction, double end,
                              const VARIANT *no_insert, IDispatch **out) {
    // The range is fixed to start at 0 and run to end, measured from origin along direction.
    GLine line{origin, direction, 0.0, end};
    return collection_add(container, lines, &line, no_insert, 339, out);
}

HRESULT add_line_string(IUnknown *container, LONG count, SAFEARRAY *values, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!add_point_count(count) || !add_one_dimension(values))
        return E_INVALIDARG;
    // count is a number of coordinates, three to a point: 12 values make 4 points.
    std::uint32_t n = std::uint32_t(count / 3);
    // The array is checked against n before the allocation, so a large count with a short array
    // fails without reserving the points.
    HRESULT hr = auto_array_holds_points(values, n);
    if (FAILED(hr))
        return hr;
    GLineString string{};
    int status = CL_OK;
    cl_linestring_alloc(n, &string, &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = auto_read_points(values, n, string.points);
    if (SUCCEEDED(hr)) {
        // Classification works on complex strings, so the line string is wrapped as the only
        // member of a temporary one and the resulting classes are copied back. The wrapper lives
        // on the stack and shares string's points; it must not be freed, as string alone owns
        // them.
        GLineString copy = string;
        GeomRef member{&copy, GTypeKind::GLineString};
        GComplexString list{&member, 1, 0, 0};
        hr = auto_classify(&list);
        string.closureClass = list.closureClass;
        string.planarityClass = list.planarityClass;
    }
    if (SUCCEEDED(hr))
        hr = collection_add(container, line_strings, &string, no_insert, 289, out);
    // Reached on success and failure alike once the points are allocated. collection_add has
    // copied the record by then, so the graphic does not depend on them.
    cl_free(&string, &status);
    return add_finish(hr, status, out);
}

HRESULT add_ellipse(IUnknown *container, const GEllipse &ellipse, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    HRESULT hr = check_valid(ellipse);
    if (FAILED(hr))
        return hr;
    return collection_add(container, ellipses, &ellipse, no_insert, 274, out);
}

HRESULT add_arc(IUnknown *container, const GEllipse &ellipse, double start, double sweep, const VARIANT *no_insert,
                IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    GArc arc{};
    // The ellipse part must be in place first, since the end angle below is computed from the
    // arc's own major axis and ratio.
    static_cast<GEllipse &>(arc) = ellipse;
    arc.startAngle = start;
    int status = CL_OK;
    // The record stores an end angle, not a sweep: start 0.5 with sweep 1.0 passes 1.5 to the
    // library, and its answer becomes endAngle.
    arc.endAngle = c2d_ellipse_angle(la_length(la_as_vector(arc.majorAxis)), arc.axisRatio, start + sweep, 1, &status);
    if (status != CL_OK)
        return E_FAIL;
    HRESULT hr = check_valid(arc);
    if (FAILED(hr))
        return hr;
    return collection_add(container, arcs, &arc, no_insert, 336, out);
}

HRESULT add_bspcurve(IUnknown *container, LONG order, LONG count, SAFEARRAY *poles, SAFEARRAY *weights,
                     SAFEARRAY *knots, const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Weights and knots are optional; null skips both the check here and the reading below.
    if (!add_point_count(count) || !add_one_dimension(poles) || (weights && !add_one_dimension(weights)) ||
        (knots && !add_one_dimension(knots)))
        return E_INVALIDARG;
    std::int64_t n = count / 3;
    // A curve needs at least as many poles as its order: 12 coordinates give 4 poles, so order 5
    // is refused. 255 is the ceiling however many poles there are.
    if (order < 1 || order > std::min<std::int64_t>(n, 255))
        return E_INVALIDARG;
    add_buffer<Point3d> pole_values;
    add_buffer<double> weight_values, knot_values;
    HRESULT hr = add_read_points(poles, n, &pole_values);
    if (SUCCEEDED(hr) && weights)
        hr = add_read_doubles(weights, n, &weight_values);
    if (SUCCEEDED(hr) && knots)
        hr = add_read_doubles(knots, order + n, &knot_values);
    if (FAILED(hr))
        return hr;
    GBspCurve curve{};
    int status = CL_OK;
    cl_bspcurve_from_poles(pole_values.get(), weight_values.get(), knot_values.get(), std::uint32_t(n), 0, order, 0,
                           &curve, &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = collection_add(container, bspcurves, &curve, no_insert, 316, out);
    // The library allocated the curve's arrays, so they are freed whether or not the graphic was
    // added, and add_finish gets both outcomes.
    return add_finish(hr, free_bspcurve(curve), out);
}

HRESULT add_bspcurve_through_points(IUnknown *container, LONG order, LONG count, SAFEARRAY *points,
                                    const Vector3d &start_tangent, const Vector3d &end_tangent, LONG mode,
                                    const VARIANT *no_insert, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // A zero vector means that no tangent is given at that end.
    bool start_given = !la_is_zero(start_tangent);
    bool end_given = !la_is_zero(end_tangent);
    if (!add_point_count(count) || !add_one_dimension(points))
        return E_INVALIDARG;
    std::int64_t n = count / 3;
    // Each given tangent is one more condition on the curve and raises the highest order by one: 2
    // points with both tangents allow order 4, without tangents only order 2.
    if (order < 1 || order > std::min<std::int64_t>(n + start_given + end_given, 255))
        return E_INVALIDARG;
    add_buffer<Point3d> values;
    HRESULT hr = add_read_points(points, n, &values);
    if (FAILED(hr))
        return hr;
    GBspCurve curve{};
    int status = CL_OK;
    cl_bspcurve_interpolate(values.get(), std::uint32_t(n), order, std::uint8_t(start_given), std::uint8_t(end_given),
                            mode, start_tangent, end_tangent, &curve, &status);
    if (status != CL_OK)
        return E_FAIL;
    hr = collection_add(container, bspcurves, &curve, no_insert, 453, out);
    return add_finish(hr, free_bspcurve(curve), out);
}

namespace {

// Member i of a complex string from the graphic: its curve, closed only when it is the one
// member, moved to start where member i - 1 ends.
HRESULT add_member(IUnknown *graphic, LONG count, GComplexString &string, std::uint32_t i) {
    if (!graphic)
        return E_INVALIDARG;
    provided_geometry curve;
    HRESULT hr = curve.take(graphic);
    if (FAILED(hr))
        return hr;
    int closed = 0, status = CL_OK;
    cl_is_closed(&curve.ref(), &closed, &status);
    if (status != CL_OK)
        return E_FAIL;
    // A closed curve has no free end to continue from, so it is accepted only when count is 1.
    if (closed && count > 1)
        return E_INVALIDARG;
    // The string gets its own copy, so the move below leaves the source graphic's curve untouched
    // and the provided one can be released at the end.
    cl_copy_geom(&curve.ref(), &string.members[i], &status);
    if (status != CL_OK)
        return E_FAIL;
    // Raised as soon as the copy exists and before the move, so that if the move fails the
    // caller's cl_free still covers this member.
    string.memberCount = i + 1;
    if (i > 0) {
        Point3d before_start, before_end, start, end;
        cl_end_points(&string.members[i - 1], &before_start, &before_end, &status);
        if (status == CL_OK)
            cl_end_points(&string.members[i], &start, &end, &status);
        if (status != CL_OK)
            return E_FAIL;
        // The shift runs from this member's start to the previous member's end: a curve starting
        // at (2,1,0) after one ending at (5,0,0) moves by (3,-1,0). The previous member has
        // already been moved itself, so members must be added in order.
        Transform3d move = la_translation(la_vector_between(start, before_end));
        cl_curve_transform(&string.members[i], &move, &status);
        if (status != CL_OK)
            return E_FAIL;
    }
    return auto_library(curve.release());
}

} // namespace

HRESULT add_complex_string(IUnknown *container, LONG count, SAFEARRAY *members, const VARIANT *no_insert,
                           IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (count < 1 || !add_one_dimension(members))
        return E_INVALIDARG;
    // Room for the members the array can hand out: reading past them fails anyway.
    std::int64_t room = std::max<std::int64_t>(1, std::min<std::int64_t>(count, auto_leading_count(members)));
    GComplexString string{};
    string.members = static_cast<GeomRef *>(c2d_alloc(std::size_t(room) * sizeof(GeomRef)));
    if (!string.members)
        return E_OUTOFMEMORY;
    HRESULT hr = S_OK;
    // memberCount grows only as members are copied, so after a failure it tells cl_free how many
    // slots are filled; the rest of the block is never initialized.
    for (LONG i = 0; SUCCEEDED(hr) && i < count; ++i) {
        com_ptr<IUnknown> graphic;
        // The room test keeps add_member from writing past the block: with room 3, i = 3 ends the
        // loop with DISP_E_BADINDEX.
        hr = i < room ? auto_read_interface(members, i, graphic.put()) : DISP_E_BADINDEX;
        if (SUCCEEDED(hr))
            hr = add_member(graphic.get(), count, string, std::uint32_t(i));
    }
    // Classified only once all members are joined, since closure and planarity depend on the whole
    // chain.
    if (SUCCEEDED(hr))
        hr = auto_classify(&string);
    if (SUCCEEDED(hr))
        hr = collection_add(container, complex_strings, &string, no_insert, 305, out);
    int status = CL_OK;
    cl_free(&string, &status);
    return add_finish(hr, status, out);
}
