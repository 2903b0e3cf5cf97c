// curvelib1: range boxes of the kind records (the meanings are in curvelib1.h).
#include "platform/geomlib/cl_internal.h"

using namespace geomlib;

namespace {

// Declared early because boundaries and profiles are themselves references whose boxes come from
// range_any.
int range_any(const GeomRef &ref, Box3 &box);

// With the major axis perpendicular to the normal, the cross product has the major axis's length,
// and the ratio scales it. Major axis (2, 0, 0), normal z and ratio 0.5 give (0, 1, 0).
Point3d minor_of(const GEllipse &e) { return e.axisRatio * cross(unit(e.normal), e.majorAxis); }

// Along one coordinate the curve moves as a·cos t + b·sin t, whose largest value is √(a² + b²):
// components 3 and 4 reach 5 on either side of the centre.
void add_ellipse(const Point3d &c, const Point3d &a, const Point3d &b, Box3 &box) {
    box.add_around(
        c, {std::sqrt(a.x * a.x + b.x * b.x), std::sqrt(a.y * a.y + b.y * b.y), std::sqrt(a.z * a.z + b.z * b.z)});
}

// Measures the angle from the start in the direction of the sweep and wraps it to one turn. The
// second fmod is needed because the first keeps the sign of its argument. For start 5, sweep 2 and
// t = 0.5, the difference -4.5 wraps to about 1.783, which lies within the sweep.
bool within_sweep(double t, double start, double sweep) {
    double from = sweep >= 0 ? t - start : start - t;
    double m = std::fmod(std::fmod(from, two_pi) + two_pi, two_pi);
    return m <= std::fabs(sweep);
}

// Ends of the arc and the extremes of each coordinate that the sweep passes.
void add_arc(const GArc &arc, Box3 &box) {
    Point3d a = arc.majorAxis, b = minor_of(arc);
    double sweep = arc.endAngle - arc.startAngle;
    // An arc whose angles are practically equal is taken as the whole ellipse, as is one of a full
    // turn or more.
    if (std::fabs(sweep) <= la_length_tolerance || std::fabs(sweep) >= two_pi)
        return add_ellipse(arc.center, a, b, box);
    auto at = [&](double t) { return arc.center + std::cos(t) * a + std::sin(t) * b; };
    box.add(at(arc.startAngle));
    box.add(at(arc.endAngle));
    const double ai[3] = {a.x, a.y, a.z}, bi[3] = {b.x, b.y, b.z};
    for (int i = 0; i < 3; ++i) {
        // atan2 gives the angle where this coordinate is largest, and half a turn later it is
        // smallest. Either point counts only if the arc passes it; otherwise the arc's ends bound
        // that coordinate.
        double t0 = std::atan2(bi[i], ai[i]);
        for (double t : {t0, t0 + pi})
            if (within_sweep(t, arc.startAngle, sweep))
                box.add(at(t));
    }
}

void add_points(const Point3d *p, std::size_t n, Box3 &box) {
    for (std::size_t i = 0; p && i < n; ++i)
        box.add(p[i]);
}

int add_boundaries(const GComplexString *b, std::uint32_t n, Box3 &box) {
    for (std::uint32_t i = 0; b && i < n; ++i) {
        // The cast is there only because GeomRef holds a pointer to non-const; the boundary is
        // just read.
        int code = range_any({const_cast<GComplexString *>(&b[i]), GTypeKind::GComplexString}, box);
        if (code != CL_OK)
            return code;
    }
    return CL_OK;
}

void add_plane_rectangle(const GPlane &p, Box3 &box) {
    // The in-plane axes are the unit reference direction and its cross product with the normal,
    // and the limits are distances along them.
    Point3d x = unit(p.refDirection), y = cross(unit(p.normal), x);
    for (double u : {p.uMin, p.uMax})
        for (double v : {p.vMin, p.vMax})
            box.add(p.origin + u * x + v * y);
}

int add_cone_band(const GCone &c, Box3 &box) {
    // The tangent below divides by this cosine, and the scale factor divides by the base radius,
    // so neither may be zero.
    if (c.cosHalfAngle == 0.0)
        return CL_INVALID;
    double r = norm(c.base.majorAxis), tan = c.sinHalfAngle / c.cosHalfAngle;
    if (r <= 0.0)
        return CL_INVALID;
    Point3d n = unit(c.base.normal), a = c.base.majorAxis, b = minor_of(c.base);
    // The wall between the two end ellipses is made of straight lines, so their boxes enclose it.
    // With r = 2, tangent 0.5 and v = 4, k = 1 + 4 · 0.5 / 2 = 2 and the radius there is 4.
    for (double v : {c.vMin, c.vMax}) {
        double k = 1.0 + v * tan / r;
        add_ellipse(c.base.center + v * n, k * a, k * b, box);
    }
    return CL_OK;
}

// Box of a circle of radius r about c in the plane of unit normal n.
void add_circle(const Point3d &c, const Point3d &n, double r, Box3 &box) {
    // A circle reaches r·√(1 - n²) along each coordinate: nothing along its own normal, the full
    // radius across it. Rounding can push 1 - n² just below zero, hence the fmax.
    box.add_around(c, {r * std::sqrt(std::fmax(0.0, 1 - n.x * n.x)), r * std::sqrt(std::fmax(0.0, 1 - n.y * n.y)),
                       r * std::sqrt(std::fmax(0.0, 1 - n.z * n.z))});
}

// Encloses a full turn of the profile's box, not the exact surface, so the result may be larger
// than the surface but does not cut it off.
int add_revolution(const GRevolution &r, Box3 &box) {
    if (!r.profile || is_zero(r.axisDirection))
        return CL_INVALID;
    Box3 profile;
    int code = range_any(*r.profile, profile);
    if (code != CL_OK)
        return code;
    Point3d a = unit(r.axisDirection), corners[8];
    la_box_corners(profile.low, profile.high, corners);
    double hmin = INFINITY, hmax = -INFINITY, rmax = 0.0;
    // Height along the axis and distance from it both reach their greatest values at corners of
    // the box, so eight points are enough.
    for (const Point3d &p : corners) {
        double h = dot(p - r.axisOrigin, a);
        hmin = std::fmin(hmin, h), hmax = std::fmax(hmax, h);
        rmax = std::fmax(rmax, norm(p - r.axisOrigin - h * a));
    }
    add_circle(r.axisOrigin + hmin * a, a, rmax, box);
    add_circle(r.axisOrigin + hmax * a, a, rmax, box);
    return CL_OK;
}

void add_torus(const GTorus &t, Box3 &box) {
    Point3d a = unit(t.axis);
    // For an axis along z this gives radius1 + radius2 across and radius2 along the axis. For a
    // tilted axis the sum is somewhat larger than the torus itself.
    auto ext = [&](double ai) {
        return (t.radius1 + t.radius2) * std::sqrt(std::fmax(0.0, 1 - ai * ai)) + t.radius2 * std::fabs(ai);
    };
    box.add_around(t.center, {ext(a.x), ext(a.y), ext(a.z)});
}

int range_any(const GeomRef &ref, Box3 &box) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    const void *g = ref.geometry;
    switch (ref.kind) {
    case GTypeKind::GPoint: box.add(static_cast<const GPoint *>(g)->position); return CL_OK;
    case GTypeKind::GLine: {
        Point3d a, b;
        // Only the two ends matter for a line, since the box of a straight piece is that of its
        // ends.
        if (!curve_ends(ref, &a, &b))
            return CL_INVALID;
        box.add(a), box.add(b);
        return CL_OK;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(g);
        if (!s.points || !s.pointCount)
            return CL_INVALID;
        add_points(s.points, s.pointCount, box);
        return CL_OK;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(g);
        if (!s.members || !s.memberCount)
            return CL_INVALID;
        for (std::uint32_t i = 0; i < s.memberCount; ++i) {
            int code = range_any(s.members[i], box);
            if (code != CL_OK)
                return code;
        }
        return CL_OK;
    }
    case GTypeKind::GEllipse: {
        auto &e = *static_cast<const GEllipse *>(g);
        add_ellipse(e.center, e.majorAxis, minor_of(e), box);
        return CL_OK;
    }
    case GTypeKind::GArc: add_arc(*static_cast<const GArc *>(g), box); return CL_OK;
    case GTypeKind::GBspCurve: {
        auto &c = *static_cast<const GBspCurve *>(g);
        // With positive weights the curve stays inside the hull of its poles. Their box therefore
        // encloses the curve but is often larger than it.
        if (!c.poles || !c.poleCount)
            return CL_INVALID;
        add_points(c.poles, c.poleCount, box);
        return CL_OK;
    }
    case GTypeKind::GPlane: {
        auto &p = *static_cast<const GPlane *>(g);
        // Boundaries, when present, define the extent, and the parameter limits are then ignored.
        if (p.boundaries && p.boundaryCount)
            return add_boundaries(p.boundaries, p.boundaryCount, box);
        add_plane_rectangle(p, box);
        return CL_OK;
    }
    case GTypeKind::GCone: {
        auto &c = *static_cast<const GCone *>(g);
        if (c.boundaries && c.boundaryCount)
            return add_boundaries(c.boundaries, c.boundaryCount, box);
        return add_cone_band(c, box);
    }
    case GTypeKind::GSphere: {
        auto &s = *static_cast<const GSphere *>(g);
        // Boundaries do not shrink this box: it covers the whole sphere.
        box.add_around(s.center, {s.radius, s.radius, s.radius});
        return CL_OK;
    }
    case GTypeKind::GTorus: add_torus(*static_cast<const GTorus *>(g), box); return CL_OK;
    case GTypeKind::GBspSurface: {
        auto &s = *static_cast<const GBspSurface *>(g);
        if (!s.poles || !s.uPoleCount || !s.vPoleCount)
            return CL_INVALID;
        // The count is widened before multiplying so that the product is not formed in 32 bits.
        add_points(s.poles, std::size_t(s.uPoleCount) * s.vPoleCount, box);
        return CL_OK;
    }
    case GTypeKind::GProjection: {
        auto &p = *static_cast<const GProjection *>(g);
        if (!p.profile)
            return CL_INVALID;
        Box3 profile;
        int code = range_any(*p.profile, profile);
        if (code != CL_OK)
            return code;
        box.add(profile);
        // Shifting a box keeps its low and high corners as corners, so adding those two covers the
        // swept end.
        box.add(profile.low + p.direction);
        box.add(profile.high + p.direction);
        return CL_OK;
    }
    case GTypeKind::GRevolution: return add_revolution(*static_cast<const GRevolution *>(g), box);
    case GTypeKind::GRuled: {
        auto &r = *static_cast<const GRuled *>(g);
        if (!r.curve1 || !r.curve2)
            return CL_INVALID;
        // The straight rulings between the curves stay inside the box of both curves.
        int code = range_any(*r.curve1, box);
        return code != CL_OK ? code : range_any(*r.curve2, box);
    }
    case GTypeKind::GPolymesh: {
        auto &m = *static_cast<const GPolymesh *>(g);
        if (!m.vertices || !m.vertexCount)
            return CL_INVALID;
        add_points(m.vertices, m.vertexCount, box);
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

} // namespace

void cl_range_geom(const GeomRef *ref, Point3d *low, Point3d *high, int *status) {
    if (!ref || !low || !high)
        return set_status(status, CL_BAD_ARGUMENT);
    // The box is gathered locally because a failure can leave it half filled; low and high are
    // written only for a complete, non-empty box.
    Box3 box;
    int code = range_any(*ref, box);
    if (code == CL_OK && box.empty())
        code = CL_INVALID;
    if (code == CL_OK) {
        *low = box.low;
        *high = box.high;
    }
    set_status(status, code);
}

void cl_curve_range(const GeomRef *ref, Point3d *low, Point3d *high, int *status) {
    // A null reference passes this test on purpose and is answered by cl_range_geom with
    // CL_BAD_ARGUMENT.
    if (ref && !cl_is_curve_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    cl_range_geom(ref, low, high, status);
}

void cl_surface_range(const GeomRef *ref, Point3d *low, Point3d *high, int *status) {
    if (ref && !cl_is_surface_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    cl_range_geom(ref, low, high, status);
}
