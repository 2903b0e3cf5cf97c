// curvelib1: curve evaluation, lengths, end points, closure and planarity classification,
// plane normals, boundaries from points (curvelib1.h).
#include "platform/geomlib/cl_bspline.h"

#include <vector>

using namespace geomlib;

// --- lines and ellipses --------------------------------------------------------------------

namespace {

Point3d line_at(const GLine &l, double p) { return l.origin + p * unit(l.direction); }

Point3d minor_axis(const GEllipse &e) { return e.axisRatio * cross(unit(e.normal), e.majorAxis); }

Point3d ellipse_at(const GEllipse &e, double t) {
    return e.center + std::cos(t) * e.majorAxis + std::sin(t) * minor_axis(e);
}

// Parameter in [0, 2 pi) of the projection of p; false for a degenerate ellipse.
bool ellipse_param_of(const GEllipse &e, const Point3d &p, double *t) {
    Point3d a = e.majorAxis, b = minor_axis(e);
    double aa = dot(a, a), bb = dot(b, b);
    if (aa <= 0.0 || bb <= 0.0)
        return false;
    Point3d d = p - e.center;
    double r = std::atan2(dot(d, b) / bb, dot(d, a) / aa);
    *t = r < 0.0 ? r + two_pi : r;
    return true;
}

constexpr double angle_tolerance = la_length_tolerance;

// An arc whose sweep is 0 or at least a full turn is the whole ellipse.
bool arc_is_whole(const GArc &a) {
    double sweep = std::fabs(a.endAngle - a.startAngle);
    return sweep <= angle_tolerance || sweep >= two_pi - angle_tolerance;
}

bool ellipse_usable(const GEllipse &e) { return !is_zero(e.normal) && !is_zero(e.majorAxis) && e.axisRatio > 0.0; }

// Length of the ellipse arc between parameters t1 and t2: a |E(pi/2 - t1) - E(pi/2 - t2)|.
double ellipse_arc_length(const GEllipse &e, double t1, double t2) {
    double a = norm(e.majorAxis);
    double k = std::sqrt(std::fmax(0.0, 1.0 - e.axisRatio * e.axisRatio));
    return a * std::fabs(std::ellint_2(k, pi / 2 - t1) - std::ellint_2(k, pi / 2 - t2));
}

double ellipse_perimeter(const GEllipse &e) {
    double k = std::sqrt(std::fmax(0.0, 1.0 - e.axisRatio * e.axisRatio));
    return 4.0 * norm(e.majorAxis) * std::comp_ellint_2(k);
}

// 16-point Gauss-Legendre on [-1, 1].
constexpr double gauss_x[8] = {0.0950125098376374, 0.2816035507792589, 0.4580167776572274, 0.6178762444026438,
                               0.7554044083550030, 0.8656312023878318, 0.9445750230732326, 0.9894009349916499};
constexpr double gauss_w[8] = {0.1894506104550685, 0.1826034150449236, 0.1691565193950025, 0.1495959888165767,
                               0.1246289712555339, 0.0951585116824928, 0.0622535239386479, 0.0271524594117541};

double bspcurve_length(const GBspCurve &c) {
    std::vector<Hpoint> h;
    curve_hpoints(&c, h);
    auto speed = [&](double u) {
        Hpoint d;
        Hpoint a = eval_h(h.data(), c.knots, c.poleCount, c.order, u, &d);
        Point3d pt{a.x / a.w, a.y / a.w, a.z / a.w};
        return norm({(d.x - d.w * pt.x) / a.w, (d.y - d.w * pt.y) / a.w, (d.z - d.w * pt.z) / a.w});
    };
    constexpr int pieces = 8; // per knot span
    double total = 0.0;
    for (std::uint32_t k = c.order - 1; k < c.poleCount; ++k) {
        double a = c.knots[k], b = c.knots[k + 1];
        if (!(b > a))
            continue;
        for (int s = 0; s < pieces; ++s) {
            double lo = a + (b - a) * s / pieces, hi = a + (b - a) * (s + 1) / pieces;
            double mid = 0.5 * (lo + hi), half = 0.5 * (hi - lo);
            for (int i = 0; i < 8; ++i)
                total += half * gauss_w[i] * (speed(mid - half * gauss_x[i]) + speed(mid + half * gauss_x[i]));
        }
    }
    return total;
}

} // namespace

void cl_line_from_points(const Point3d *a, const Point3d *b, GLine *out, int *status) {
    if (!a || !b || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    Point3d d = *b - *a;
    if (is_zero(d))
        return set_status(status, CL_DEGENERATE);
    *out = {*a, unit(d), 0.0, norm(d)};
    set_status(status, CL_OK);
}

void cl_line_end_points(const GLine *line, Point3d *start, Point3d *end, int *status) {
    if (!line || is_zero(line->direction))
        return set_status(status, CL_BAD_ARGUMENT);
    if (start)
        *start = line_at(*line, line->startParam);
    if (end)
        *end = line_at(*line, line->endParam);
    set_status(status, CL_OK);
}

void cl_line_span(const GLine *line, double *span, int *status) {
    if (!line || !span)
        return set_status(status, CL_BAD_ARGUMENT);
    *span = line->endParam - line->startParam;
    set_status(status, CL_OK);
}

void cl_line_point(const GLine *line, double param, Point3d *point, int *status) {
    if (!line || !point || is_zero(line->direction))
        return set_status(status, CL_BAD_ARGUMENT);
    *point = line_at(*line, param);
    set_status(status, CL_OK);
}

void cl_ellipse_point(const GEllipse *e, double param, Point3d *point, int *status) {
    if (!e || !point || !ellipse_usable(*e))
        return set_status(status, CL_BAD_ARGUMENT);
    *point = ellipse_at(*e, param);
    set_status(status, CL_OK);
}

void cl_ellipse_minor_axis(const GEllipse *e, Vector3d *minor, int *status) {
    if (!e || !minor || is_zero(e->normal))
        return set_status(status, CL_BAD_ARGUMENT);
    *minor = la_as_vector(minor_axis(*e));
    set_status(status, CL_OK);
}

void cl_ellipse_param(const GEllipse *e, const Point3d *point, double *param, int *status) {
    if (!e || !point || !param || !ellipse_usable(*e))
        return set_status(status, CL_BAD_ARGUMENT);
    if (!ellipse_param_of(*e, *point, param))
        return set_status(status, CL_DEGENERATE);
    set_status(status, CL_OK);
}

void cl_arc_point(const GArc *arc, double angle, Point3d *point, int *status) {
    cl_ellipse_point(arc, angle, point, status);
}

void cl_arc_angle(const GArc *arc, const Point3d *point, double *angle, int *status) {
    double t;
    int st = CL_OK;
    cl_ellipse_param(arc, point, &t, &st);
    if (st != CL_OK)
        return set_status(status, st);
    *angle = arc->startAngle + std::fmod(std::fmod(t - arc->startAngle, two_pi) + two_pi, two_pi);
    set_status(status, CL_OK);
}

void cl_cone_apex(const GCone *cone, Point3d *apex, int *status) {
    if (!cone || !apex || !ellipse_usable(cone->base) || cone->cosHalfAngle == 0.0)
        return set_status(status, CL_BAD_ARGUMENT);
    if (std::fabs(cone->sinHalfAngle) <= la_length_tolerance)
        return set_status(status, CL_DEGENERATE);
    // The radius grows by tan(half angle) per unit along the normal and reaches 0 at h.
    double h = -norm(cone->base.majorAxis) * cone->cosHalfAngle / cone->sinHalfAngle;
    *apex = cone->base.center + h * unit(cone->base.normal);
    set_status(status, CL_OK);
}

// --- curves on a GeomRef -------------------------------------------------------------------

namespace {

// Start and end of a curve; false for a curve without points or of another kind.
bool ends_of(const GeomRef &ref, Point3d *start, Point3d *end) {
    bool ok = false;
    if (!ref.geometry)
        return false;
    switch (ref.kind) {
    case GTypeKind::GLine: {
        auto &l = *static_cast<const GLine *>(ref.geometry);
        ok = !is_zero(l.direction);
        if (ok)
            *start = line_at(l, l.startParam), *end = line_at(l, l.endParam);
        break;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(ref.geometry);
        ok = s.points && s.pointCount;
        if (ok)
            *start = s.points[0], *end = s.points[s.pointCount - 1];
        break;
    }
    case GTypeKind::GEllipse: {
        auto &e = *static_cast<const GEllipse *>(ref.geometry);
        ok = ellipse_usable(e);
        if (ok)
            *start = *end = ellipse_at(e, 0.0);
        break;
    }
    case GTypeKind::GArc: {
        auto &a = *static_cast<const GArc *>(ref.geometry);
        ok = ellipse_usable(a);
        if (ok)
            *start = ellipse_at(a, a.startAngle), *end = ellipse_at(a, a.endAngle);
        break;
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(ref.geometry);
        ok = bspcurve_usable(c);
        if (ok) {
            curve_point_and_tangent(c, c->knots[c->order - 1], start, nullptr);
            curve_point_and_tangent(c, c->knots[c->poleCount], end, nullptr);
        }
        break;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(ref.geometry);
        Point3d ignored;
        ok = s.members && s.memberCount && ends_of(s.members[0], start, &ignored) &&
             ends_of(s.members[s.memberCount - 1], &ignored, end);
        break;
    }
    default: break;
    }
    return ok;
}

int length_of(const GeomRef &ref, double *out) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    switch (ref.kind) {
    case GTypeKind::GLine: {
        auto &l = *static_cast<const GLine *>(ref.geometry);
        *out = std::fabs(l.endParam - l.startParam);
        return CL_OK;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(ref.geometry);
        if (s.pointCount && !s.points)
            return CL_INVALID;
        double total = 0.0;
        for (std::uint32_t i = 1; i < s.pointCount; ++i)
            total += norm(s.points[i] - s.points[i - 1]);
        *out = total;
        return CL_OK;
    }
    case GTypeKind::GEllipse: {
        auto &e = *static_cast<const GEllipse *>(ref.geometry);
        if (!ellipse_usable(e))
            return CL_INVALID;
        *out = ellipse_perimeter(e);
        return CL_OK;
    }
    case GTypeKind::GArc: {
        auto &a = *static_cast<const GArc *>(ref.geometry);
        if (!ellipse_usable(a))
            return CL_INVALID;
        bool whole_turns = std::fabs(a.endAngle - a.startAngle) <= angle_tolerance;
        *out = whole_turns ? ellipse_perimeter(a) : ellipse_arc_length(a, a.startAngle, a.endAngle);
        return CL_OK;
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(ref.geometry);
        if (!bspcurve_usable(c))
            return CL_INVALID;
        *out = bspcurve_length(*c);
        return CL_OK;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(ref.geometry);
        if (s.memberCount && !s.members)
            return CL_INVALID;
        double total = 0.0;
        for (std::uint32_t i = 0; i < s.memberCount; ++i) {
            double one;
            int code = length_of(s.members[i], &one);
            if (code != CL_OK)
                return code;
            total += one;
        }
        *out = total;
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

bool closed_of(const GeomRef &ref) {
    switch (ref.kind) {
    case GTypeKind::GEllipse: return true;
    case GTypeKind::GArc: return arc_is_whole(*static_cast<const GArc *>(ref.geometry));
    case GTypeKind::GLineString:
        if (static_cast<const GLineString *>(ref.geometry)->pointCount < 3)
            return false;
        break;
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(ref.geometry);
        if (s.memberCount == 1)
            return closed_of(s.members[0]);
        break;
    }
    case GTypeKind::GLine: return false;
    default: break;
    }
    Point3d a, b;
    return ends_of(ref, &a, &b) && la_points_equal(a, b);
}

} // namespace

void cl_length(const GeomRef *ref, double *length, int *status) {
    if (!ref || !length)
        return set_status(status, CL_BAD_ARGUMENT);
    if (!cl_is_curve_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    double l = 0.0;
    int code = length_of(*ref, &l);
    if (code == CL_OK)
        *length = l;
    set_status(status, code);
}

void cl_end_points(const GeomRef *ref, Point3d *start, Point3d *end, int *status) {
    if (!ref || !ref->geometry)
        return set_status(status, CL_BAD_ARGUMENT);
    if (!cl_is_curve_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    Point3d a, b;
    if (!ends_of(*ref, &a, &b))
        return set_status(status, CL_INVALID);
    if (start)
        *start = a;
    if (end)
        *end = b;
    set_status(status, CL_OK);
}

void cl_is_closed(const GeomRef *ref, int *answer, int *status) {
    if (!ref || !ref->geometry || !answer)
        return set_status(status, CL_BAD_ARGUMENT);
    if (!cl_is_curve_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    Point3d a, b;
    if (!ends_of(*ref, &a, &b))
        return set_status(status, CL_INVALID);
    *answer = closed_of(*ref) ? 1 : 0;
    set_status(status, CL_OK);
}

void cl_is_closed(const GLineString *rec, int *answer, int *status) {
    GeomRef ref{const_cast<GLineString *>(rec), GTypeKind::GLineString};
    cl_is_closed(&ref, answer, status);
}

// --- classification ------------------------------------------------------------------------

namespace {

// Points that fix the plane of a curve (for b-splines the poles, whose plane is the curve's).
int sample_points(const GeomRef &ref, std::vector<Point3d> &out) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    switch (ref.kind) {
    case GTypeKind::GLine:
    case GTypeKind::GLineString: {
        Point3d a, b;
        if (ref.kind == GTypeKind::GLine) {
            if (!ends_of(ref, &a, &b))
                return CL_INVALID;
            out.push_back(a);
            out.push_back(b);
            return CL_OK;
        }
        auto &s = *static_cast<const GLineString *>(ref.geometry);
        if (!s.points || !s.pointCount)
            return CL_INVALID;
        out.insert(out.end(), s.points, s.points + s.pointCount);
        return CL_OK;
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: {
        auto &e = *static_cast<const GEllipse *>(ref.geometry);
        if (!ellipse_usable(e))
            return CL_INVALID;
        double t0 = 0.0, sweep = two_pi;
        if (ref.kind == GTypeKind::GArc) {
            auto &a = static_cast<const GArc &>(e);
            t0 = a.startAngle;
            sweep = arc_is_whole(a) ? two_pi : a.endAngle - a.startAngle;
        }
        for (int i = 0; i < 4; ++i)
            out.push_back(ellipse_at(e, t0 + sweep * i / 4));
        out.push_back(e.center);
        return CL_OK;
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(ref.geometry);
        if (!bspcurve_usable(c))
            return CL_INVALID;
        out.insert(out.end(), c->poles, c->poles + c->poleCount);
        return CL_OK;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(ref.geometry);
        if (!s.members || !s.memberCount)
            return CL_INVALID;
        for (std::uint32_t i = 0; i < s.memberCount; ++i) {
            int code = sample_points(s.members[i], out);
            if (code != CL_OK)
                return code;
        }
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

enum Planarity { PLANAR = 1, COLLINEAR = 2, SINGLE_POINT = 3, NOT_PLANAR = 4 };

// The planarity class of points, and the unit normal of their plane when planar.
int planarity_of(const std::vector<Point3d> &pts, Point3d *normal) {
    Box3 box;
    for (const Point3d &p : pts)
        box.add(p);
    double tol = la_length_tolerance * std::fmax(1.0, norm(box.high - box.low));
    const Point3d &p0 = pts[0];
    auto farthest = [&](auto distance) {
        std::size_t best = 0;
        double d = -1.0;
        for (std::size_t i = 0; i < pts.size(); ++i)
            if (distance(pts[i]) > d)
                d = distance(pts[i]), best = i;
        return std::pair{best, d};
    };
    auto [i1, d1] = farthest([&](const Point3d &p) { return norm(p - p0); });
    if (d1 <= tol)
        return SINGLE_POINT;
    Point3d axis = unit(pts[i1] - p0);
    auto [i2, d2] = farthest([&](const Point3d &p) { return norm(cross(p - p0, axis)); });
    if (d2 <= tol)
        return COLLINEAR;
    Point3d n = unit(cross(pts[i1] - p0, pts[i2] - p0));
    for (const Point3d &p : pts)
        if (std::fabs(dot(p - p0, n)) > tol)
            return NOT_PLANAR;
    if (normal)
        *normal = n;
    return PLANAR;
}

int list_samples(const GComplexString *list, std::vector<Point3d> &pts) {
    if (!list || !list->members || !list->memberCount)
        return CL_BAD_ARGUMENT;
    for (std::uint32_t i = 0; i < list->memberCount; ++i) {
        if (!cl_is_curve_kind(list->members[i].kind))
            return CL_BAD_KIND;
        int code = sample_points(list->members[i], pts);
        if (code != CL_OK)
            return code;
    }
    return CL_OK;
}

} // namespace

void cl_classify_closure(GComplexString *list, int *status) {
    if (!list || !list->members || !list->memberCount)
        return set_status(status, CL_BAD_ARGUMENT);
    GeomRef whole{list, GTypeKind::GComplexString};
    Point3d a, b;
    for (std::uint32_t i = 0; i < list->memberCount; ++i)
        if (!cl_is_curve_kind(list->members[i].kind))
            return set_status(status, CL_BAD_KIND);
    if (!ends_of(whole, &a, &b))
        return set_status(status, CL_INVALID);
    const GeomRef &first = list->members[0];
    bool conic = list->memberCount == 1 &&
                 (first.kind == GTypeKind::GEllipse ||
                  (first.kind == GTypeKind::GArc && arc_is_whole(*static_cast<const GArc *>(first.geometry))));
    list->closureClass = conic ? 3 : la_points_equal(a, b) ? 2 : 1;
    set_status(status, CL_OK);
}

void cl_classify_planarity(GComplexString *list, int *status) {
    std::vector<Point3d> pts;
    int code = list_samples(list, pts);
    if (code != CL_OK)
        return set_status(status, code);
    list->planarityClass = std::uint8_t(planarity_of(pts, nullptr));
    set_status(status, CL_OK);
}

void cl_plane_normal(const GComplexString *list, Vector3d *normal, int *status) {
    std::vector<Point3d> pts;
    int code = list_samples(list, pts);
    if (code == CL_OK && !normal)
        code = CL_BAD_ARGUMENT;
    if (code != CL_OK)
        return set_status(status, code);
    Point3d n;
    if (planarity_of(pts, &n) != PLANAR)
        return set_status(status, CL_NOT_PLANAR);
    const GeomRef &first = list->members[0];
    if (list->memberCount == 1 && (first.kind == GTypeKind::GEllipse || first.kind == GTypeKind::GArc)) {
        n = unit(static_cast<const GEllipse *>(first.geometry)->normal);
    } else {
        // Orient by the area vector of the points taken in order (Newell).
        Point3d area{0, 0, 0};
        for (std::size_t i = 0; i < pts.size(); ++i)
            area = area + cross(pts[i] - pts[0], pts[(i + 1) % pts.size()] - pts[0]);
        double side = dot(area, n);
        if (side < 0.0 || (side == 0.0 && (n.x + n.y + n.z) < 0.0))
            n = -1.0 * n;
    }
    *normal = la_as_vector(n);
    set_status(status, CL_OK);
}

void cl_boundary_from_points(std::uint32_t count, const Point3d *points, GComplexString **boundaries,
                             std::uint32_t *boundary_count, int *status) {
    if (!points || !boundaries || !boundary_count || count < 3)
        return set_status(status, CL_BAD_ARGUMENT);
    bool close = !la_points_equal(points[0], points[count - 1]);
    auto *ring = new_array<GComplexString>(1);
    auto *member = new_array<GeomRef>(1);
    auto *line = static_cast<GLineString *>(c2d_alloc(sizeof(GLineString)));
    Point3d *pts = new_array<Point3d>(count + close);
    if (!ring || !member || !line || !pts) {
        c2d_free(ring), c2d_free(member), c2d_free(line), c2d_free(pts);
        return set_status(status, CL_NO_MEMORY);
    }
    std::memcpy(pts, points, count * sizeof(Point3d));
    if (close)
        pts[count] = points[0];
    *line = {pts, count + close, 0, 0};
    member[0] = {line, GTypeKind::GLineString};
    *ring = {member, 1, 0, 0};
    int code = CL_OK;
    cl_classify_closure(ring, &code);
    if (code == CL_OK)
        cl_classify_planarity(ring, &code);
    line->closureClass = ring->closureClass;
    line->planarityClass = ring->planarityClass;
    *boundaries = ring;
    *boundary_count = 1;
    set_status(status, code);
}

void cl_free_boundaries(GComplexString **boundaries, std::uint32_t *boundary_count, int *status) {
    if (!boundaries || !boundary_count)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, free_boundaries(*boundaries, *boundary_count));
}

void cl_linestring_shape_class(const GLineString *rec, int *shape_class, int *status) {
    if (!rec || !shape_class || !rec->points || !rec->pointCount)
        return set_status(status, CL_BAD_ARGUMENT);
    std::vector<Point3d> pts(rec->points, rec->points + rec->pointCount);
    switch (planarity_of(pts, nullptr)) {
    case SINGLE_POINT: *shape_class = 1; break;
    case COLLINEAR: *shape_class = 2; break;
    case PLANAR: *shape_class = 3; break;
    default: *shape_class = 4; break;
    }
    set_status(status, CL_OK);
}

void cl_bspsurface_is_planar(const GBspSurface *rec, int *answer, int *status) {
    if (!answer || !bspsurface_usable(rec))
        return set_status(status, CL_BAD_ARGUMENT);
    std::vector<Point3d> pts(rec->poles, rec->poles + std::size_t(rec->uPoleCount) * rec->vPoleCount);
    *answer = planarity_of(pts, nullptr) == PLANAR ? 1 : 0;
    set_status(status, CL_OK);
}

void cl_ellipse_is_circle(const GEllipse *rec, int *answer, int *status) {
    if (!rec || !answer)
        return set_status(status, CL_BAD_ARGUMENT);
    *answer = std::fabs(rec->axisRatio - 1.0) <= la_length_tolerance ? 1 : 0;
    set_status(status, CL_OK);
}

// Shared with the validity tests.
namespace geomlib {
bool curve_ends(const GeomRef &ref, Point3d *start, Point3d *end) { return ends_of(ref, start, end); }
int curve_samples(const GeomRef &ref, std::vector<Point3d> &out) { return sample_points(ref, out); }
bool curve_closed(const GeomRef &ref) { return closed_of(ref); }
} // namespace geomlib
