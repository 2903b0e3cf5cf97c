// curvelib1: reversed copies and transformed copies of geometry (curvelib1.h).
#include "platform/geomlib/cl_internal.h"

#include <vector>

using namespace geomlib;

namespace {

int reverse_any(const GeomRef &src, GeomRef *dst);

int reverse_line(const GLine &l, GeomRef *dst) {
    // Same origin, the direction turned round: the old end parameter becomes the new start.
    GLine r{l.origin, -1.0 * l.direction, -l.endParam, -l.startParam};
    return make_block(r, GTypeKind::GLine, dst) ? CL_OK : CL_NO_MEMORY;
}

int reverse_linestring(const GLineString &s, GeomRef *dst) {
    GLineString r;
    int code = reversed_linestring<GLineString, Point3d>(s, &r);
    return code == CL_OK ? put_record(r, GTypeKind::GLineString, dst) : code;
}

// The reversed normal turns the minor axis round, so the point at t is the old point at -t.
int reverse_ellipse(const GEllipse &e, GeomRef *dst) {
    GEllipse r = e;
    r.normal = -1.0 * e.normal;
    return make_block(r, GTypeKind::GEllipse, dst) ? CL_OK : CL_NO_MEMORY;
}

int reverse_arc(const GArc &a, GeomRef *dst) {
    GArc r = a;
    r.normal = -1.0 * a.normal;
    reversed_arc_angles(a.startAngle, a.endAngle, &r.startAngle, &r.endAngle);
    return make_block(r, GTypeKind::GArc, dst) ? CL_OK : CL_NO_MEMORY;
}

int reverse_bspcurve(const GBspCurve &c, GeomRef *dst) {
    GBspCurve r;
    int code = reversed_bspline<GBspCurve, Point3d>(c, &r);
    return code == CL_OK ? put_record(r, GTypeKind::GBspCurve, dst) : code;
}

int reverse_complex(const GComplexString &s, GeomRef *dst) {
    GComplexString r;
    int code = reversed_chain(s, &r, reverse_any, [](GComplexString *c) {
        int ignored;
        cl_free(c, &ignored);
    });
    return code == CL_OK ? put_record(r, GTypeKind::GComplexString, dst) : code;
}

int reverse_any(const GeomRef &src, GeomRef *dst) {
    if (!src.geometry)
        return CL_BAD_ARGUMENT;
    switch (src.kind) {
    case GTypeKind::GLine: return reverse_line(*static_cast<const GLine *>(src.geometry), dst);
    case GTypeKind::GLineString: return reverse_linestring(*static_cast<const GLineString *>(src.geometry), dst);
    case GTypeKind::GEllipse: return reverse_ellipse(*static_cast<const GEllipse *>(src.geometry), dst);
    case GTypeKind::GArc: return reverse_arc(*static_cast<const GArc *>(src.geometry), dst);
    case GTypeKind::GBspCurve: return reverse_bspcurve(*static_cast<const GBspCurve *>(src.geometry), dst);
    case GTypeKind::GComplexString: return reverse_complex(*static_cast<const GComplexString *>(src.geometry), dst);
    default: return CL_BAD_KIND;
    }
}

// True, and the point, when the transform carries the whole curve onto one point.
bool collapses(const GeomRef &ref, const Transform3d &t, Point3d *at) {
    std::vector<Point3d> points;
    if (curve_samples(ref, points) != CL_OK || points.empty())
        return false;
    Point3d first = apply(t, points[0]);
    for (const Point3d &p : points)
        if (!la_points_equal(apply(t, p), first))
            return false;
    *at = first;
    return true;
}

} // namespace

void cl_reverse_copy(const GeomRef *src, GeomRef *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GeomRef made{nullptr, src->kind};
    int code = reverse_any(*src, &made);
    if (code == CL_OK)
        *dst = made;
    set_status(status, code);
}

void cl_copy_transform_geom(const GeomRef *src, const Transform3d *t, GeomRef *dst, int *status) {
    if (!src || !src->geometry || !t || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    Point3d at;
    if (src->kind != GTypeKind::GPoint && cl_is_curve_kind(src->kind) && collapses(*src, *t, &at)) {
        GeomRef point{nullptr, GTypeKind::GPoint};
        if (!make_block(GPoint{at}, GTypeKind::GPoint, &point))
            return set_status(status, CL_NO_MEMORY);
        *dst = point;
        return set_status(status, CL_OK);
    }
    GeomRef copy{nullptr, src->kind};
    if (!visit3d(src->kind, src->geometry, [](const auto *) {}))
        return set_status(status, CL_BAD_KIND);
    if (!copy_any(*src, &copy))
        return set_status(status, CL_NO_MEMORY);
    int code = CL_OK;
    cl_transform_geom(&copy, t, &code);
    if (code != CL_OK) {
        free_any(copy);
        return set_status(status, code);
    }
    *dst = copy;
    set_status(status, CL_OK);
}
