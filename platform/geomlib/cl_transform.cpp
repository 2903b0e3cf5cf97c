// curvelib1: kind records mapped in place through a Transform3d (the rules are in curvelib1.h).
#include "platform/geomlib/cl_internal.h"

using namespace geomlib;

namespace {

int transform_any(GeomRef &ref, const Transform3d &t);

void transform_points(Point3d *pts, std::size_t n, const Transform3d &t) {
    for (std::size_t i = 0; pts && i < n; ++i)
        la_transform_point(t, pts[i]);
}

// The image of an ellipse: the principal axes of the images of its conjugate semi-diameters.
// A parameter s of the old ellipse becomes s - *shift on the new one.
int map_ellipse(GEllipse &e, const Transform3d &t, double *shift) {
    Point3d a = e.majorAxis, b = e.axisRatio * cross(unit(e.normal), e.majorAxis);
    Point3d p = apply_linear(t, a), q = apply_linear(t, b);
    double pp = dot(p, p), qq = dot(q, q), pq = dot(p, q);
    double t0 = 0.0;
    // A circle that stays a circle keeps its axes: only a real eccentricity turns them.
    if (std::fabs(2 * pq) > la_length_tolerance * (pp + qq) || std::fabs(pp - qq) > la_length_tolerance * (pp + qq))
        t0 = 0.5 * std::atan2(2 * pq, pp - qq);
    Point3d major = std::cos(t0) * p + std::sin(t0) * q;
    Point3d minor = -std::sin(t0) * p + std::cos(t0) * q;
    Point3d n = cross(major, minor);
    if (is_zero(major) || is_zero(n))
        return CL_DEGENERATE;
    e.center = apply(t, e.center);
    e.majorAxis = major;
    e.normal = unit(n);
    e.axisRatio = std::fmin(1.0, norm(minor) / norm(major));
    *shift = t0;
    return CL_OK;
}

// Frame directions follow the rotation or mirror only: their length is kept.
Point3d map_direction(const Transform3d &t, const Point3d &d, double factor) {
    return (1.0 / factor) * apply_linear(t, d);
}

int transform_boundaries(GComplexString *b, std::uint32_t n, const Transform3d &t) {
    int code = CL_OK;
    for (std::uint32_t i = 0; b && i < n && code == CL_OK; ++i)
        cl_transform(&b[i], &t, &code);
    return code;
}

bool similarity(const Transform3d &t, double *factor, bool *mirrored, int *status) {
    if (la_is_similarity(t, factor, mirrored))
        return true;
    set_status(status, CL_NOT_SIMILAR);
    return false;
}

template <class K>
bool args(K *rec, const Transform3d *t, int *status) {
    if (rec && t)
        return true;
    set_status(status, CL_BAD_ARGUMENT);
    return false;
}

void mirror_range(double &lo, double &hi) {
    double a = -hi, b = -lo;
    lo = a;
    hi = b;
}

} // namespace

void cl_transform(GPoint *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    la_transform_point(*t, rec->position);
    set_status(status, CL_OK);
}

void cl_transform(GLine *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    Point3d d = apply_linear(*t, rec->direction);
    if (is_zero(rec->direction) || is_zero(d))
        return set_status(status, CL_DEGENERATE);
    double stretch = norm(apply_linear(*t, unit(rec->direction)));
    rec->origin = apply(*t, rec->origin);
    rec->direction = d;
    rec->startParam *= stretch;
    rec->endParam *= stretch;
    set_status(status, CL_OK);
}

void cl_transform(GLineString *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    transform_points(rec->points, rec->pointCount, *t);
    set_status(status, CL_OK);
}

void cl_transform(GComplexString *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    int code = CL_OK;
    for (std::uint32_t i = 0; rec->members && i < rec->memberCount && code == CL_OK; ++i)
        code = transform_any(rec->members[i], *t);
    set_status(status, code);
}

void cl_transform(GEllipse *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    double shift;
    set_status(status, map_ellipse(*rec, *t, &shift));
}

void cl_transform(GArc *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    double shift = 0.0;
    int code = map_ellipse(*rec, *t, &shift);
    if (code == CL_OK) {
        rec->startAngle -= shift;
        rec->endAngle -= shift;
    }
    set_status(status, code);
}

void cl_transform(GBspCurve *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    transform_points(rec->poles, rec->poleCount, *t);
    set_status(status, CL_OK);
}

void cl_transform(GPlane *rec, const Transform3d *t, int *status) {
    double s;
    bool mirrored;
    if (!args(rec, t, status) || !similarity(*t, &s, &mirrored, status))
        return;
    // u runs along the reference direction, v along normal x reference: keep both.
    Point3d x = rec->refDirection, y = cross(unit(rec->normal), unit(rec->refDirection));
    rec->origin = apply(*t, rec->origin);
    rec->refDirection = map_direction(*t, x, s);
    rec->normal = norm(rec->normal) * unit(cross(apply_linear(*t, unit(x)), apply_linear(*t, y)));
    rec->uMin *= s, rec->vMin *= s, rec->uMax *= s, rec->vMax *= s;
    set_status(status, transform_boundaries(rec->boundaries, rec->boundaryCount, *t));
}

void cl_transform(GCone *rec, const Transform3d *t, int *status) {
    double s, shift;
    bool mirrored;
    if (!args(rec, t, status) || !similarity(*t, &s, &mirrored, status))
        return;
    int code = map_ellipse(rec->base, *t, &shift);
    if (code != CL_OK)
        return set_status(status, code);
    rec->uMin -= shift, rec->uMax -= shift;
    rec->vMin *= s, rec->vMax *= s;
    if (mirrored) {
        // The new normal is the mirrored one reversed: heights change sign, so does the angle.
        rec->sinHalfAngle = -rec->sinHalfAngle;
        mirror_range(rec->vMin, rec->vMax);
    }
    set_status(status, transform_boundaries(rec->boundaries, rec->boundaryCount, *t));
}

void cl_transform(GSphere *rec, const Transform3d *t, int *status) {
    double s;
    bool mirrored;
    if (!args(rec, t, status) || !similarity(*t, &s, &mirrored, status))
        return;
    rec->center = apply(*t, rec->center);
    rec->refDirection = map_direction(*t, rec->refDirection, s);
    rec->axis = map_direction(*t, rec->axis, s);
    rec->radius *= s;
    if (mirrored) // longitude now turns the other way about the axis
        mirror_range(rec->uMin, rec->uMax);
    set_status(status, transform_boundaries(rec->boundaries, rec->boundaryCount, *t));
}

void cl_transform(GTorus *rec, const Transform3d *t, int *status) {
    double s;
    bool mirrored;
    if (!args(rec, t, status) || !similarity(*t, &s, &mirrored, status))
        return;
    rec->center = apply(*t, rec->center);
    rec->axis = map_direction(*t, rec->axis, s);
    rec->refDirection = map_direction(*t, rec->refDirection, s);
    rec->radius1 *= s;
    rec->radius2 *= s;
    if (mirrored)
        mirror_range(rec->uMin, rec->uMax);
    set_status(status, transform_boundaries(rec->boundaries, rec->boundaryCount, *t));
}

void cl_transform(GBspSurface *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    transform_points(rec->poles, std::size_t(rec->uPoleCount) * rec->vPoleCount, *t);
    set_status(status, transform_boundaries(rec->boundaries, rec->boundaryCount, *t));
}

void cl_transform(GProjection *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    rec->direction = apply_linear(*t, rec->direction);
    int code = rec->profile ? transform_any(*rec->profile, *t) : CL_OK;
    if (code == CL_OK && rec->profile) {
        // An affine map may turn the direction against the profile's plane: test again.
        GComplexString list{rec->profile, 1, 0, 0};
        Vector3d n;
        int st = CL_OK;
        cl_plane_normal(&list, &n, &st);
        rec->profileNormalFlag = st == CL_OK && la_is_parallel(la_as_vector(rec->direction), n) ? 1 : 0;
    }
    set_status(status, code);
}

void cl_transform(GRevolution *rec, const Transform3d *t, int *status) {
    double s;
    bool mirrored;
    if (!args(rec, t, status) || !similarity(*t, &s, &mirrored, status))
        return;
    rec->axisOrigin = apply(*t, rec->axisOrigin);
    rec->axisDirection = map_direction(*t, rec->axisDirection, s);
    if (mirrored)
        rec->sweepAngle = -rec->sweepAngle;
    set_status(status, rec->profile ? transform_any(*rec->profile, *t) : CL_OK);
}

void cl_transform(GRuled *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    int code = rec->curve1 ? transform_any(*rec->curve1, *t) : CL_OK;
    if (code == CL_OK && rec->curve2)
        code = transform_any(*rec->curve2, *t);
    if (code == CL_OK && rec->surface)
        cl_transform(rec->surface, t, &code);
    set_status(status, code);
}

void cl_transform(GPolymesh *rec, const Transform3d *t, int *status) {
    if (!args(rec, t, status))
        return;
    transform_points(rec->vertices, rec->vertexCount, *t);
    set_status(status, CL_OK);
}

namespace {

int transform_any(GeomRef &ref, const Transform3d &t) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    int code = CL_BAD_KIND;
    visit3d(ref.kind, ref.geometry, [&](auto *rec) { cl_transform(rec, &t, &code); });
    return code;
}

} // namespace

void cl_transform_geom(GeomRef *ref, const Transform3d *t, int *status) {
    if (!ref || !t)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, transform_any(*ref, *t));
}

void cl_curve_transform(GeomRef *ref, const Transform3d *t, int *status) {
    if (ref && !cl_is_curve_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    cl_transform_geom(ref, t, status);
}

void cl_surface_transform(GeomRef *ref, const Transform3d *t, int *status) {
    if (ref && !cl_is_surface_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    cl_transform_geom(ref, t, status);
}
