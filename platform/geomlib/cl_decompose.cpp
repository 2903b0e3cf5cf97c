// curvelib1: projections and revolutions decomposed into planes, cones, spheres and tori for
// assembly (the table is in curvelib1.h).
#include "platform/geomlib/cl_internal.h"

#include <algorithm>
#include <vector>

using namespace geomlib;

namespace {

// Replaces a swept surface by simple bounded surfaces that cover it. cl_decompose_surface picks
// project or revolve by the surface's kind, and both read the profile curve to decide which pieces
// fit. The add_ helpers build a record and hand it to a shared Items, which owns the pieces until
// the whole run has succeeded and the caller's array has been filled. Profiles without an exact
// match are refused with CL_NOT_SUPPORTED rather than approximated.
bool small(double v) { return std::fabs(v) <= 1.0e-9; }

// A unit direction perpendicular to the unit vector a.
Point3d perpendicular(const Point3d &a) {
    // The cross product must stay well away from zero. Below 0.9 the x axis is far enough from a
    // (length over 0.43); otherwise a.y is at most about 0.44 and the y axis serves.
    Point3d other = std::fabs(a.x) < 0.9 ? Point3d{1, 0, 0} : Point3d{0, 1, 0};
    return unit(cross(a, other));
}

// Owns the geometry behind its list, so an early return releases the pieces made so far. Pass it
// by reference: a copy would release the same blocks again.
struct Items {
    std::vector<GeomRef> list;
    ~Items() {
        for (GeomRef &g : list)
            free_any(g);
    }
    // The record's parts pass to the new block, or are released by put_record on failure, so the
    // caller must not free the record in either case.
    template <class K>
    bool add(K &record, GTypeKind kind) {
        GeomRef g{nullptr, kind};
        if (put_record(record, kind, &g) != CL_OK)
            return false;
        list.push_back(g);
        return true;
    }
};

// A plane through the quadrilateral a, b, c, d (closed by a).
bool add_quad_plane(const Point3d &a, const Point3d &b, const Point3d &c, const Point3d &d, Items &items) {
    // When a, b and d span no area the cross product is zero; unit returns a zero vector
    // unchanged, and the test below catches it.
    Point3d n = unit(cross(b - a, d - a));
    if (is_zero(n))
        return false;
    GPlane plane;
    cl_init(&plane);
    plane.origin = a;
    plane.normal = n;
    plane.refDirection = unit(b - a);
    const Point3d corners[4] = {a, b, c, d};
    int code = CL_OK;
    cl_boundary_from_points(4, corners, &plane.boundaries, &plane.boundaryCount, &code);
    return code == CL_OK && items.add(plane, GTypeKind::GPlane);
}

// A one-member boundary of a circle.
bool circle_boundary(const Point3d &centre, const Point3d &normal, const Point3d &ref, double radius,
                     GComplexString *b) {
    // The radius is carried as the length of the major axis, so ref must be a unit vector.
    GEllipse e{centre, normal, radius * ref, 1.0};
    *b = GComplexString{new_array<GeomRef>(1), 0, 3, 1};
    if (!b->members)
        return false;
    if (!make_block(e, GTypeKind::GEllipse, &b->members[0]))
        return false;
    // Counted once the member exists, so a failed boundary never claims one.
    b->memberCount = 1;
    return true;
}

// A cone (or cylinder) whose base circle lies at base with radius r0, running along n for a
// height h to radius r1.
bool add_cone(const Point3d &base, const Point3d &n, const Point3d &ref, double r0, double h, double r1, double sweep,
              Items &items) {
    GCone cone;
    cl_init(&cone);
    cone.base = GEllipse{base, n, r0 * ref, 1.0};
    // Callers pass h above zero, so the slant can't be zero. Equal radii give sine 0 and cosine 1,
    // a cylinder; a narrowing cone gets a negative sine.
    double slant = std::hypot(r1 - r0, h);
    cone.sinHalfAngle = (r1 - r0) / slant;
    cone.cosHalfAngle = h / slant;
    cone.boundsMode = 3;
    // v ends at the height h along the axis, not at the slant length.
    cone.uMin = 0, cone.uMax = sweep, cone.vMin = 0, cone.vMax = h;
    return items.add(cone, GTypeKind::GCone);
}

int project(const GProjection &p, Items &items) {
    const GeomRef &profile = *p.profile;
    const Point3d &d = p.direction;
    if (is_zero(d))
        return CL_DEGENERATE;
    switch (profile.kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString: {
        std::vector<Point3d> pts;
        if (profile.kind == GTypeKind::GLine) {
            Point3d a, b;
            if (!curve_ends(profile, &a, &b))
                return CL_INVALID;
            pts = {a, b};
        } else {
            auto &s = *static_cast<const GLineString *>(profile.geometry);
            pts.assign(s.points, s.points + s.pointCount);
        }
        // One plane per segment, with repeated points skipped: four points whose middle two
        // coincide give two planes. Writing i + 1 keeps an empty list from wrapping the unsigned
        // size.
        for (std::size_t i = 0; i + 1 < pts.size(); ++i)
            if (!la_points_equal(pts[i], pts[i + 1]) &&
                !add_quad_plane(pts[i], pts[i + 1], pts[i + 1] + d, pts[i] + d, items))
                return CL_DEGENERATE;
        return items.list.empty() ? CL_DEGENERATE : CL_OK;
    }
    case GTypeKind::GArc: {
        // An arc closed by nature (sweep 0 or a whole turn) is its whole ellipse.
        auto &a = *static_cast<const GArc *>(profile.geometry);
        double sweep = std::fabs(a.endAngle - a.startAngle);
        if (sweep != 0 && sweep < two_pi - la_length_tolerance)
            return CL_NOT_SUPPORTED;
        [[fallthrough]];
    }
    case GTypeKind::GEllipse: {
        auto &e = *static_cast<const GEllipse *>(profile.geometry);
        int circle = 0, code = CL_OK;
        cl_ellipse_is_circle(&e, &circle, &code);
        Point3d n = unit(e.normal);
        // The cross product of the two unit vectors is the sine of their angle, so an oblique
        // sweep of a circle, which is no right cylinder, is refused.
        if (code != CL_OK || !circle || !small(norm(cross(n, unit(d)))))
            return CL_NOT_SUPPORTED;
        // add_cone runs along n for a positive height, so n has to point the way of d.
        if (dot(n, d) < 0)
            n = -1.0 * n;
        return add_cone(e.center, n, unit(e.majorAxis), norm(e.majorAxis), norm(d), norm(e.majorAxis), two_pi, items)
                   ? CL_OK
                   : CL_NO_MEMORY;
    }
    default: return CL_NOT_SUPPORTED;
    }
}

int revolve(const GRevolution &r, Items &items) {
    const GeomRef &profile = *r.profile;
    Point3d axis = unit(r.axisDirection), o = r.axisOrigin;
    if (is_zero(axis))
        return CL_DEGENERATE;
    double sweep = std::fabs(r.sweepAngle);
    // height and radial split a point about the axis. With the z axis through the origin, (3, 4,
    // 2) has height 2 and radial (3, 4, 0), 5 from the axis.
    auto height = [&](const Point3d &p) { return dot(p - o, axis); };
    auto radial = [&](const Point3d &p) { return p - o - height(p) * axis; };
    if (profile.kind == GTypeKind::GLine) {
        Point3d a, b;
        if (!curve_ends(profile, &a, &b))
            return CL_INVALID;
        double size = std::fmax(1.0, norm(b - a));
        // The triple product vanishes when line and axis share a plane, parallel lines included.
        // Dividing by size keeps long lines from failing on rounding.
        if (!small(dot(cross(b - a, axis), a - o) / size))
            return CL_NOT_SUPPORTED; // skew to the axis: no cone
        double ha = height(a), hb = height(b), ra = norm(radial(a)), rb = norm(radial(b));
        Point3d ref = !is_zero(radial(a))   ? unit(radial(a))
                      : !is_zero(radial(b)) ? unit(radial(b))
                                            : perpendicular(axis);
        bool made;
        if (small((ha - hb) / size)) {
            // A flat ring about the axis, a disc when the line reaches it.
            GPlane plane;
            cl_init(&plane);
            plane.origin = o + ha * axis;
            plane.normal = axis;
            plane.refDirection = ref;
            double outer = std::fmax(ra, rb), inner = std::fmin(ra, rb);
            // Room for the outer circle and a possible hole, in that order; boundaryCount follows
            // the circles actually made. Radii 5 and 2 give two boundaries, 5 and 0 just one.
            plane.boundaries = new_array<GComplexString>(2);
            made = plane.boundaries && circle_boundary(plane.origin, axis, ref, outer, &plane.boundaries[0]);
            plane.boundaryCount = made ? 1 : 0;
            if (made && inner > la_length_tolerance) {
                made = circle_boundary(plane.origin, axis, ref, inner, &plane.boundaries[1]);
                plane.boundaryCount = made ? 2 : 1;
            }
            // The plane has not reached items yet, so its parts are released here.
            if (!made) {
                int ignored;
                cl_free(&plane, &ignored);
                return CL_NO_MEMORY;
            }
            made = items.add(plane, GTypeKind::GPlane);
        } else {
            // The base is the wider end, the cone runs toward the other.
            bool a_base = ra >= rb;
            // Radius 1 at height 0 and 3 at height 4: the base is at 4, n is the reversed axis,
            // and the cone narrows from 3 to 1 over height 4.
            double h0 = a_base ? ha : hb, h1 = a_base ? hb : ha;
            Point3d n = h1 > h0 ? axis : -1.0 * axis;
            made = add_cone(o + h0 * axis, n, ref, a_base ? ra : rb, std::fabs(h1 - h0), a_base ? rb : ra, sweep,
                            items);
        }
        return made ? CL_OK : CL_NO_MEMORY;
    }
    if (profile.kind == GTypeKind::GArc) {
        auto &arc = *static_cast<const GArc *>(profile.geometry);
        int circle = 0, code = CL_OK;
        cl_ellipse_is_circle(&arc, &circle, &code);
        Point3d n = unit(arc.normal);
        double radius = norm(arc.majorAxis), size = std::fmax(1.0, radius);
        // The arc's plane must contain the axis: its normal is perpendicular to the axis, and the
        // centre's offset from o has no part along that normal.
        if (code != CL_OK || !circle || !small(dot(n, axis)) || !small(dot(n, arc.center - o) / size))
            return CL_NOT_SUPPORTED;
        Point3d s, e;
        curve_ends(profile, &s, &e);
        Point3d centre_radial = radial(arc.center);
        if (small(norm(centre_radial) / size)) {
            GSphere sphere;
            cl_init(&sphere);
            sphere.center = arc.center;
            sphere.axis = axis;
            // A start on the axis has no radial direction, so another perpendicular stands in.
            sphere.refDirection = !is_zero(radial(s)) ? unit(radial(s)) : perpendicular(axis);
            sphere.radius = radius;
            sphere.boundsMode = 3;
            sphere.uMin = 0, sphere.uMax = sweep;
            // Adding o cancels the one height subtracts, leaving the height above the centre. At
            // radius 2, a point 1 above gives asin(0.5), pi/6. The clamp keeps rounding from
            // pushing asin out of its domain.
            double l0 = std::asin(std::clamp(height(s - sphere.center + o) / radius, -1.0, 1.0));
            double l1 = std::asin(std::clamp(height(e - sphere.center + o) / radius, -1.0, 1.0));
            sphere.vMin = std::fmin(l0, l1), sphere.vMax = std::fmax(l0, l1);
            return items.add(sphere, GTypeKind::GSphere) ? CL_OK : CL_NO_MEMORY;
        }
        GTorus torus;
        cl_init(&torus);
        torus.center = o + height(arc.center) * axis;
        torus.axis = axis;
        torus.refDirection = unit(centre_radial);
        torus.radius1 = norm(centre_radial);
        torus.radius2 = radius;
        torus.boundsMode = 3;
        torus.uMin = 0, torus.uMax = sweep;
        // Angle around the tube: 0 points away from the axis, pi/2 along it.
        auto tube_angle = [&](const Point3d &p) {
            Point3d q = p - arc.center;
            return std::atan2(dot(q, axis), dot(q, torus.refDirection));
        };
        torus.vMin = tube_angle(s), torus.vMax = tube_angle(e);
        // atan2 jumps at pi, so an end at or below the start moves up a turn: 3pi/4 to -3pi/4
        // becomes 3pi/4 to 5pi/4, and equal angles become a whole turn.
        if (torus.vMax <= torus.vMin)
            torus.vMax += two_pi;
        return items.add(torus, GTypeKind::GTorus) ? CL_OK : CL_NO_MEMORY;
    }
    return CL_NOT_SUPPORTED;
}

} // namespace

// On success the caller owns both the array and the geometry in it. On failure items and count
// stay untouched.
void cl_decompose_surface(const GeomRef *surface, GeomRef **items, std::uint32_t *count, int *status) {
    if (!surface || !surface->geometry || !items || !count)
        return set_status(status, CL_BAD_ARGUMENT);
    Items made;
    int code = CL_NOT_SUPPORTED;
    if (surface->kind == GTypeKind::GProjection) {
        auto &p = *static_cast<const GProjection *>(surface->geometry);
        code = p.profile && p.profile->geometry ? project(p, made) : CL_INVALID;
    } else if (surface->kind == GTypeKind::GRevolution) {
        auto &r = *static_cast<const GRevolution *>(surface->geometry);
        code = r.profile && r.profile->geometry ? revolve(r, made) : CL_INVALID;
    }
    if (code != CL_OK)
        return set_status(status, code);
    // CL_OK implies at least one piece, so null here means memory ran out, not an empty list.
    GeomRef *out = new_array<GeomRef>(made.list.size());
    if (!out)
        return set_status(status, CL_NO_MEMORY);
    std::copy(made.list.begin(), made.list.end(), out);
    *count = static_cast<std::uint32_t>(made.list.size());
    // The blocks now belong to the output array; without this the destructor of made would free
    // them under the caller.
    made.list.clear();
    *items = out;
    set_status(status, CL_OK);
}
