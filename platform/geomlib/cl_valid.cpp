// curvelib1: validity tests of the kind records (the rules are in curvelib1.h).
#include "platform/geomlib/cl_bspline.h"

using namespace geomlib;

namespace {

bool finite(const Point3d &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool frame_ok(const Point3d &a, const Point3d &b) {
    return finite(a) && finite(b) && la_is_perpendicular(la_as_vector(a), la_as_vector(b));
}

bool weights_ok(const double *w, std::size_t n) {
    for (std::size_t i = 0; w && i < n; ++i)
        if (!(w[i] > 0.0) || !std::isfinite(w[i]))
            return false;
    return true;
}

bool ellipse_ok(const GEllipse &e) {
    return finite(e.center) && !is_zero(e.majorAxis) && frame_ok(e.normal, e.majorAxis) && e.axisRatio > 0.0 &&
           e.axisRatio <= 1.0;
}

bool curve_ok(const GeomRef &ref);

bool complex_ok(const GComplexString &s) {
    if (!s.members || !s.memberCount)
        return false;
    for (std::uint32_t i = 0; i < s.memberCount; ++i)
        if (!curve_ok(s.members[i]))
            return false;
    // Each member starts where the one before ends (tolerance scaled to the coordinates).
    for (std::uint32_t i = 1; i < s.memberCount; ++i) {
        Point3d a0, a1, b0, b1;
        curve_ends(s.members[i - 1], &a0, &a1);
        curve_ends(s.members[i], &b0, &b1);
        double scale = std::fmax(1.0, std::fmax(norm(a1), norm(b0)));
        if (norm(b0 - a1) > la_length_tolerance * scale)
            return false;
    }
    return true;
}

bool curve_ok(const GeomRef &ref) {
    if (!ref.geometry)
        return false;
    switch (ref.kind) {
    case GTypeKind::GLine: {
        auto &l = *static_cast<const GLine *>(ref.geometry);
        return finite(l.origin) && finite(l.direction) && !is_zero(l.direction) && std::isfinite(l.startParam) &&
               l.endParam - l.startParam > la_length_tolerance;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(ref.geometry);
        return s.points && s.pointCount >= 2;
    }
    case GTypeKind::GEllipse: return ellipse_ok(*static_cast<const GEllipse *>(ref.geometry));
    case GTypeKind::GArc: {
        auto &a = *static_cast<const GArc *>(ref.geometry);
        return ellipse_ok(a) && std::isfinite(a.startAngle) && std::isfinite(a.endAngle);
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(ref.geometry);
        return bspcurve_usable(c) && weights_ok(c->weights, c->poleCount);
    }
    case GTypeKind::GComplexString: return complex_ok(*static_cast<const GComplexString *>(ref.geometry));
    default: return false;
    }
}

bool boundaries_ok(const GComplexString *b, std::uint32_t count) {
    if (count && !b)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        GeomRef ref{const_cast<GComplexString *>(&b[i]), GTypeKind::GComplexString};
        if (!complex_ok(b[i]) || !curve_closed(ref))
            return false;
    }
    return true;
}

template <class K>
bool bounds_ok(const K &s) {
    if (!boundaries_ok(s.boundaries, s.boundaryCount) || s.boundsMode > 3)
        return false;
    if (s.boundsMode == 2 && !s.boundaryCount)
        return false;
    if (s.boundsMode == 2 || s.boundsMode == 3)
        return s.uMax - s.uMin >= la_length_tolerance && s.vMax - s.vMin >= la_length_tolerance;
    return true;
}

void answer(bool ok, int *out, int *status) {
    if (!out)
        return set_status(status, CL_BAD_ARGUMENT);
    *out = ok ? 1 : 0;
    set_status(status, CL_OK);
}

template <class K>
bool has(const K *rec, int *status) {
    if (!rec)
        set_status(status, CL_BAD_ARGUMENT);
    return rec != nullptr;
}

} // namespace

void cl_valid(const GPoint *rec, int *out, int *status) {
    if (has(rec, status))
        answer(finite(rec->position), out, status);
}

void cl_valid(const GLine *rec, int *out, int *status) {
    if (has(rec, status))
        answer(curve_ok({const_cast<GLine *>(rec), GTypeKind::GLine}), out, status);
}

void cl_valid(const GLineString *rec, int *out, int *status) {
    if (has(rec, status))
        answer(curve_ok({const_cast<GLineString *>(rec), GTypeKind::GLineString}), out, status);
}

void cl_valid(const GComplexString *rec, int *out, int *status) {
    if (has(rec, status))
        answer(complex_ok(*rec), out, status);
}

void cl_valid(const GEllipse *rec, int *out, int *status) {
    if (has(rec, status))
        answer(ellipse_ok(*rec), out, status);
}

void cl_valid(const GArc *rec, int *out, int *status) {
    if (has(rec, status))
        answer(curve_ok({const_cast<GArc *>(rec), GTypeKind::GArc}), out, status);
}

void cl_valid(const GBspCurve *rec, int *out, int *status) {
    if (has(rec, status))
        answer(curve_ok({const_cast<GBspCurve *>(rec), GTypeKind::GBspCurve}), out, status);
}

void cl_valid(const GPlane *rec, int check, int *out, int *status) {
    if (has(rec, status))
        answer(finite(rec->origin) && frame_ok(rec->normal, rec->refDirection) && (!check || bounds_ok(*rec)), out,
               status);
}

void cl_valid(const GCone *rec, int check, int *out, int *status) {
    if (!has(rec, status))
        return;
    double s = rec->sinHalfAngle, c = rec->cosHalfAngle;
    bool unit_angle = std::fabs(s * s + c * c - 1.0) <= 1.0e-9;
    answer(ellipse_ok(rec->base) && unit_angle && std::fabs(c) > la_length_tolerance && (!check || bounds_ok(*rec)),
           out, status);
}

void cl_valid(const GSphere *rec, int check, int *out, int *status) {
    if (has(rec, status))
        answer(finite(rec->center) && rec->radius > la_length_tolerance && frame_ok(rec->axis, rec->refDirection) &&
                   (!check || bounds_ok(*rec)),
               out, status);
}

void cl_valid(const GTorus *rec, int check, int *out, int *status) {
    if (has(rec, status))
        answer(finite(rec->center) && rec->radius1 > la_length_tolerance && rec->radius2 > la_length_tolerance &&
                   frame_ok(rec->axis, rec->refDirection) && (!check || bounds_ok(*rec)),
               out, status);
}

void cl_valid(const GBspSurface *rec, int check, int *out, int *status) {
    if (!has(rec, status))
        return;
    bool ok = bspsurface_usable(rec) && weights_ok(rec->weights, std::size_t(rec->uPoleCount) * rec->vPoleCount);
    if (ok && check) {
        ok = bounds_ok(*rec) && (!rec->paramBoundaryCount || rec->paramBoundaries);
        for (std::uint32_t i = 0; ok && i < rec->paramBoundaryCount; ++i)
            ok = rec->paramBoundaries[i].members && rec->paramBoundaries[i].memberCount;
    }
    answer(ok, out, status);
}

void cl_valid(const GProjection *rec, int *out, int *status) {
    if (has(rec, status))
        answer(rec->profile && curve_ok(*rec->profile) && finite(rec->direction) && !is_zero(rec->direction), out,
               status);
}

void cl_valid(const GRevolution *rec, int *out, int *status) {
    if (has(rec, status))
        answer(rec->profile && curve_ok(*rec->profile) && finite(rec->axisOrigin) && !is_zero(rec->axisDirection) &&
                   std::isfinite(rec->sweepAngle),
               out, status);
}

void cl_valid(const GRuled *rec, int *out, int *status) {
    if (has(rec, status))
        answer(rec->curve1 && rec->curve2 && curve_ok(*rec->curve1) && curve_ok(*rec->curve2), out, status);
}

void cl_valid(const GPolymesh *rec, int *out, int *status) {
    if (!has(rec, status))
        return;
    bool ok = rec->vertices && rec->vertexCount >= 3 && rec->indices && rec->faceCount >= 1 &&
              rec->verticesPerFace >= 3;
    std::size_t n = ok ? std::size_t(rec->faceCount) * rec->verticesPerFace : 0;
    for (std::size_t i = 0; ok && i < n; ++i)
        ok = rec->indices[i] < rec->vertexCount;
    answer(ok, out, status);
}
