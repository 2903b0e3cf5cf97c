// Handles of the point, line, line string, arc, ellipse and b-spline curve (gtypehandles.h).
#include "geom/types/gtypehandles.h"

#include <cmath>

namespace {

// Angles here are in radians. These two constants serve only the wraparound in arc_middle_angle.
constexpr double two_pi = 6.283185307179586;
constexpr double pi = 3.141592653589793;
constexpr double ellipse_handle_param = 0.7853981633974483; // pi / 4

// Library calls report through a status variable. A step that needs an earlier result runs only
// while this still holds, so one last test covers the whole chain.
bool ok(int status) { return status == CL_OK; }

// The next provider's answer (the point passes it on).
HRESULT forward_get(const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags, DWORD *type) {
    return env.next ? env.next->GetHandle(index, point, flags, type) : E_INVALIDARG;
}
HRESULT forward_move(const gtype_handle_env &env, LONG index, const Point3d &point) {
    return env.next ? env.next->MoveHandle(index, &point) : E_INVALIDARG;
}
// S_OK whatever the next provider answers (every kind but the point).
HRESULT pass_get(const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags, DWORD *type) {
    if (!env.next)
        return E_INVALIDARG;
    env.next->GetHandle(index, point, flags, type);
    return S_OK;
}
HRESULT pass_move(const gtype_handle_env &env, LONG index, const Point3d &point) {
    if (!env.next)
        return E_INVALIDARG;
    env.next->MoveHandle(index, &point);
    return S_OK;
}

// Reads the interface identifier through env.iid, so that pointer must be set whenever a caller
// asks for a type.
HRESULT handle_type(const gtype_handle_env &env, DWORD *type) {
    return ZDetermineIIDHandleType(env.controlling, *env.iid, type);
}

// Run first by every kind but the point, so a call that stops early leaves 0 in *type rather than
// the caller's old value. A null pointer means the type was not asked for.
void clear(DWORD *type) {
    if (type)
        *type = 0;
}

// The point halfway along the line's parameter span.
bool line_midpoint(const GLine &line, Point3d *mid) {
    double span = 0;
    int status = CL_OK;
    cl_line_span(&line, &span, &status);
    // The half span is added to startParam because the parameter need not begin at 0: a start of 2
    // and a span of 6 give parameter 5. If either call fails, *mid must not be used.
    if (ok(status))
        cl_line_point(&line, line.startParam + span * 0.5, mid, &status);
    return ok(status);
}

// The midpoint of the segment from a to b, through the line the library makes of it.
bool segment_midpoint(const Point3d &a, const Point3d &b, Point3d *mid) {
    GLine line{};
    int status = CL_OK;
    cl_line_from_points(&a, &b, &line, &status);
    return ok(status) && line_midpoint(line, mid);
}

// The plain mean of the two angles is right only while the end is not below the start. When the
// arc runs through angle zero, the mean lies on the opposite side, so half a turn is added and a
// result above a full turn is folded back. In degrees, start 350 and end 30 have the mean 190;
// adding 180 gives 370, which folds to 10.
double arc_middle_angle(const GArc &arc) {
    double m = arc.startAngle + (arc.endAngle - arc.startAngle) * 0.5;
    if (arc.endAngle < arc.startAngle)
        m += pi;
    if (m > two_pi)
        m -= two_pi;
    return m;
}

// The arc's point of handle 1, 2 or 3.
bool arc_handle_point(const GArc &arc, LONG index, Point3d *at) {
    // Callers pass 1 to 3 only. The centre, handle 0, has no angle and must be dealt with before
    // coming here.
    double angle = index == 1 ? arc.startAngle : index == 2 ? arc.endAngle : arc_middle_angle(arc);
    int status = CL_OK;
    cl_arc_point(&arc, angle, at, &status);
    return ok(status);
}

// Ends flags: 1 for the first handle (also when it is the last), 2 for the last, else other.
DWORD end_flags(LONG index, LONG count) {
    return index == 0 ? ZHANDLE_START : index == count - 1 ? ZHANDLE_END : ZHANDLE_OTHER;
}

Point3d plus(const Point3d &p, const Vector3d &v) { return la_add(p, v); }
Point3d minus(const Point3d &p, const Vector3d &v) { return la_sub(p, v); }

} // namespace

LONG gtype_handle_count(const GPoint &) { return 1; }
LONG gtype_handle_count(const GLine &) { return 3; }
// Points and segment midpoints alternate, so n points give n even handles and n - 1 odd ones: 3
// points have handles 0 to 4. With no points the result is -1, every index fails the range test,
// and the call goes to the next provider.
LONG gtype_handle_count(const GLineString &rec) { return 2 * static_cast<LONG>(rec.pointCount) - 1; }
LONG gtype_handle_count(const GArc &) { return 4; }
LONG gtype_handle_count(const GEllipse &) { return 6; }
// One handle per pole. With no poles the count is 0, so every index is passed on.
LONG gtype_handle_count(const GBspCurve &rec) { return static_cast<LONG>(rec.poleCount); }

// ---- point ----

HRESULT gtype_get_handle(const GPoint &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    if (index != 0)
        return forward_get(env, index, point, flags, type);
    if (point)
        *point = rec.position;
    // The point is already written by now. If the type lookup fails, its error is returned and
    // *flags stays as it was.
    HRESULT hr = S_OK;
    if (type && FAILED(hr = handle_type(env, type)))
        return hr;
    if (flags)
        *flags = ZHANDLE_POINT;
    return hr;
}

HRESULT gtype_move_handle(GPoint &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    if (index != 0)
        return forward_move(env, index, point);
    rec.position = point;
    return S_OK;
}

// ---- line ----

HRESULT gtype_get_handle(const GLine &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    clear(type);
    Point3d start, end;
    int status = CL_OK;
    // The end points are computed before the index is examined, so a library failure here answers
    // E_FAIL even for an index that belongs to the next provider.
    cl_line_end_points(&rec, &start, &end, &status);
    if (!ok(status))
        return E_FAIL;
    if (index < 0 || index > 2)
        return pass_get(env, index, point, flags, type);
    if (index == 2) { // the midpoint asks for no handle type
        Point3d mid;
        if (!line_midpoint(rec, &mid))
            return E_FAIL;
        if (point)
            *point = mid;
        if (flags)
            *flags = ZHANDLE_MIDPOINT;
        return S_OK;
    }
    // Point and flags are written before the type lookup, whose result becomes the answer; a
    // failure there does not take them back.
    if (point)
        *point = index == 0 ? start : end;
    if (flags)
        *flags = index == 0 ? ZHANDLE_START : ZHANDLE_END;
    return type ? handle_type(env, type) : S_OK;
}

HRESULT gtype_move_handle(GLine &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    Point3d start, end;
    int status = CL_OK;
    cl_line_end_points(&rec, &start, &end, &status);
    if (!ok(status))
        return E_FAIL;
    if (index < 0 || index > 2)
        return pass_move(env, index, point);
    if (index == 0) {
        start = point;
    } else if (index == 1) {
        end = point;
    } else {
        Point3d mid;
        if (!line_midpoint(rec, &mid))
            return E_FAIL;
        // Both ends move by the same vector, which keeps length and direction. For a line from
        // (0,0,0) to (4,0,0), moving the midpoint to (2,3,0) gives the vector (0,3,0) and the ends
        // (0,3,0) and (4,3,0).
        Vector3d by = la_vector_between(mid, point);
        start = plus(start, by);
        end = plus(end, by);
    }
    // Built in a local record and copied over only on success, so a failure leaves the caller's
    // line as it was.
    GLine rebuilt{};
    cl_line_from_points(&start, &end, &rebuilt, &status);
    if (!ok(status))
        return E_FAIL;
    rec = rebuilt;
    return S_OK;
}

// ---- line string ----

HRESULT gtype_get_handle(const GLineString &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    clear(type);
    LONG count = gtype_handle_count(rec);
    if (index < 0 || index >= count)
        return pass_get(env, index, point, flags, type);
    if (!rec.points)
        return E_FAIL;
    // Handle 2i is point i, and handle 2i + 1 is the middle of the segment from point i to point i
    // + 1. The last handle is even, so i + 1 stays within the points for an odd index: with 3
    // points, handle 3 uses points 1 and 2.
    std::uint32_t i = static_cast<std::uint32_t>(index / 2);
    if (index % 2 == 0) {
        if (point)
            *point = rec.points[i];
        if (flags)
            *flags = end_flags(index, count);
    } else {
        Point3d mid;
        if (!segment_midpoint(rec.points[i], rec.points[i + 1], &mid))
            return E_FAIL;
        if (point)
            *point = mid;
        if (flags)
            *flags = ZHANDLE_MIDPOINT;
    }
    return type ? handle_type(env, type) : S_OK;
}

HRESULT gtype_move_handle(GLineString &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    LONG count = gtype_handle_count(rec);
    if (index < 0 || index >= count)
        return pass_move(env, index, point);
    if (!rec.points)
        return E_FAIL;
    std::uint32_t i = static_cast<std::uint32_t>(index / 2);
    if (index % 2 == 0) {
        rec.points[i] = point;
    } else {
        Point3d mid;
        if (!segment_midpoint(rec.points[i], rec.points[i + 1], &mid))
            return E_FAIL;
        // Dragging a midpoint shifts its whole segment. The neighbouring segments stretch to
        // follow because they share the moved points.
        Vector3d by = la_vector_between(mid, point);
        rec.points[i] = plus(rec.points[i], by);
        rec.points[i + 1] = plus(rec.points[i + 1], by);
    }
    rec.closureClass = 0; // to be classified again
    rec.planarityClass = 0;
    return S_OK;
}

// ---- arc ----

HRESULT gtype_get_handle(const GArc &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    clear(type);
    if (index < 0 || index > 3)
        return pass_get(env, index, point, flags, type);
    // In handle order; it must agree with the angles arc_handle_point picks for 1, 2 and 3.
    static constexpr DWORD arc_flags[4] = {ZHANDLE_CENTER, ZHANDLE_START, ZHANDLE_END, ZHANDLE_MIDPOINT};
    Point3d at = rec.center;
    // The centre comes straight from the record and needs no library call. For the others a
    // failure returns before point and flags are touched, with *type already cleared.
    if (index > 0 && !arc_handle_point(rec, index, &at))
        return S_OK;
    if (point)
        *point = at;
    if (flags)
        *flags = arc_flags[index];
    if (type)
        handle_type(env, type); // the arc answers S_OK regardless
    return S_OK;
}

HRESULT gtype_move_handle(GArc &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    if (index < 0 || index > 3)
        return pass_move(env, index, point);
    int status = CL_OK;
    double angle = 0;
    Point3d at;
    switch (index) {
    case 0: rec.center = point; break;
    case 1:
    case 2:
        // Only the angle belonging to the given point is stored. The point need not lie on the
        // arc, since centre and size are kept, and the handle may therefore end up elsewhere than
        // the point.
        cl_arc_angle(&rec, &point, &angle, &status);
        if (ok(status))
            (index == 1 ? rec.startAngle : rec.endAngle) = angle;
        break;
    case 3: // the whole arc moves
        // The centre shifts by the distance and direction from the present midpoint to the target.
        // The angles stay, so the arc keeps its shape.
        if (arc_handle_point(rec, 3, &at))
            rec.center = plus(rec.center, la_vector_between(at, point));
        break;
    }
    return S_OK;
}

// ---- ellipse ----

HRESULT gtype_get_handle(const GEllipse &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    clear(type);
    if (index < 0 || index > 5)
        return pass_get(env, index, point, flags, type);
    static constexpr DWORD ellipse_flags[6] = {ZHANDLE_CENTER, ZHANDLE_MAJOR_END, ZHANDLE_MINOR_END,
                                               ZHANDLE_OTHER,  ZHANDLE_OTHER,     ZHANDLE_OTHER};
    const Point3d &c = rec.center;
    Vector3d a = la_as_vector(rec.majorAxis), b{};
    int status = CL_OK;
    // The record holds no minor axis, so the library derives it. The centre handle skips this and
    // still answers when the derivation would fail; handles 1 and 3 depend on it although they use
    // only the major axis.
    if (index > 0)
        cl_ellipse_minor_axis(&rec, &b, &status);
    if (!ok(status))
        return S_OK;
    Point3d at = c;
    switch (index) {
    case 1: at = plus(c, a); break;
    case 2: at = plus(c, b); break;
    case 3: at = minus(c, a); break;
    case 4: at = minus(c, b); break;
    case 5:
        cl_ellipse_point(&rec, ellipse_handle_param, &at, &status);
        if (!ok(status))
            return S_OK;
        break;
    default: break;
    }
    if (point)
        *point = at;
    if (flags)
        *flags = ellipse_flags[index];
    if (type)
        handle_type(env, type); // the ellipse answers S_OK regardless
    return S_OK;
}

namespace {

// The axis from c along axis, given the length length: the point at that parameter on the
// line the library builds from c to c + axis, less c. False when the library fails.
bool axis_of_length(const Point3d &c, const Vector3d &axis, double length, Vector3d *out) {
    // The end point only sets the line's direction; length is then used as a parameter on that
    // line, so it relies on the parameter measuring distance from c.
    Point3d end = plus(c, axis), at;
    GLine line{};
    int status = CL_OK;
    cl_line_from_points(&c, &end, &line, &status);
    if (ok(status))
        cl_line_point(&line, length, &at, &status);
    if (!ok(status))
        return false;
    *out = la_vector_between(c, at);
    return true;
}

// Handle 5: both axes grow (or shrink) by the distance from the handle's point on the
// ellipse to the given point. False when nothing is to change.
bool stretch_axes(const GEllipse &rec, const Point3d &point, Vector3d *a, Vector3d *b) {
    const Point3d &c = rec.center;
    double t = 0;
    Point3d q;
    int status = CL_OK;
    // q is the point on the ellipse at the parameter the library finds for the given point. A
    // target equal to q would change nothing, and one at the centre is refused.
    cl_ellipse_param(&rec, &point, &t, &status);
    if (ok(status))
        cl_ellipse_point(&rec, t, &q, &status);
    if (!ok(status) || la_points_equal(point, q) || la_points_equal(point, c))
        return false;
    // Grows when the target is farther from the centre than q, and shrinks otherwise. With q at
    // distance 4 and the target at 5 on the same ray, d is 1, so axes of 4 and 2 become 5 and 3
    // and the ratio goes from 0.5 to 0.6.
    double s = la_length(la_vector_between(c, q)) < la_length(la_vector_between(c, point)) ? 1.0 : -1.0;
    double d = la_length(la_vector_between(point, q));
    // Both new axes are made before either is stored, so a failure on the second leaves the
    // caller's pair unchanged.
    Vector3d a2, b2;
    if (!axis_of_length(c, *a, la_length(*a) + s * d, &a2) || !axis_of_length(c, *b, la_length(*b) + s * d, &b2))
        return false;
    *a = a2;
    *b = b2;
    return true;
}

} // namespace

HRESULT gtype_move_handle(GEllipse &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    const Point3d c = rec.center;
    Vector3d a = la_as_vector(rec.majorAxis), b{};
    int status = CL_OK;
    // Needed for every handle that reshapes the ellipse: the axis not being dragged must keep its
    // length while the ratio is worked out anew.
    cl_ellipse_minor_axis(&rec, &b, &status);
    if (!ok(status))
        return S_OK; // nothing changes and nothing is passed on
    if (index < 0 || index > 5)
        return pass_move(env, index, point);
    switch (index) {
    case 0: rec.center = point; return S_OK;
    case 1: a = la_vector_between(c, point); break;
    case 2: b = la_vector_between(c, point); break;
    // Handles 3 and 4 sit at the centre minus an axis, so the vector runs from the point to the
    // centre. With the centre at the origin, moving handle 3 to (-5,0,0) gives the major axis
    // (5,0,0).
    case 3: a = la_vector_between(point, c); break;
    case 4: b = la_vector_between(point, c); break;
    case 5:
        if (!stretch_axes(rec, point, &a, &b))
            return S_OK;
        break;
    }
    if (la_is_zero(a))
        return S_OK; // no major axis to measure the ratio by
    rec.majorAxis = la_as_point(a);
    // Only the ratio and the normal carry the minor axis into the record. With axes of 4 and 2,
    // dragging the major end out to 8 keeps the minor at 2, and the ratio drops from 0.5 to 0.25.
    rec.axisRatio = la_length(b) / la_length(a);
    rec.normal = la_as_point(la_cross(a, b));
    return S_OK;
}

// ---- b-spline curve ----

HRESULT gtype_get_handle(const GBspCurve &rec, const gtype_handle_env &env, LONG index, Point3d *point, DWORD *flags,
                         DWORD *type) {
    clear(type);
    LONG count = gtype_handle_count(rec);
    if (index < 0 || index >= count)
        return pass_get(env, index, point, flags, type);
    if (!rec.poles)
        return E_FAIL;
    // A pole is a control point, so apart from the ends of a suitably knotted curve the handle
    // generally lies off the curve itself.
    if (point)
        *point = rec.poles[index];
    if (flags)
        *flags = end_flags(index, count);
    if (type)
        handle_type(env, type); // the b-spline curve answers S_OK regardless
    return S_OK;
}

HRESULT gtype_move_handle(GBspCurve &rec, const gtype_handle_env &env, LONG index, const Point3d &point) {
    LONG count = gtype_handle_count(rec);
    if (index < 0 || index >= count)
        return pass_move(env, index, point);
    if (!rec.poles)
        return E_FAIL;
    rec.poles[index] = point;
    // These values described the curve before the pole moved, so they are reset along with the
    // change. An index passed on to the next provider returns earlier and leaves them alone.
    rec.closureClass = 0;
    rec.planarityClass = 0;
    rec.curveTolerance = -1.0;
    return S_OK;
}
