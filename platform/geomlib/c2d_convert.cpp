// curvelib2d1: 2D lines from points, end points, reversed copies and closure of 2D curves, and
// the 2D records made from 3D geometry (curvelib2d1.h).
#include "platform/geomlib/cl_internal.h"

using namespace geomlib;

namespace {

// One tolerance serves for lengths and distances, for the cosine in sense_of and for the sweep in
// radians in c2d_closure_class. Changing it moves all of these limits together.
constexpr double tol = la_length_tolerance;

bool same2(const Point2d &a, const Point2d &b) { return norm(a - b) <= tol; }
// Dropping z projects along the z axis, so points that differ only in height become the same
// point.
Point2d xy(const Point3d &p) { return {p.x, p.y}; }

// Makes a new record that runs the other way and leaves the source as it was. Kinds of fixed size
// are copied and adjusted; those with arrays go through a helper whose error code is passed on
// before a record is made.
int reverse2d(const GeomRef &src, GeomRef *dst) {
    if (!src.geometry)
        return CL_BAD_ARGUMENT;
    switch (src.kind) {
    case GTypeKind::GLine2d: {
        auto &l = *static_cast<const GLine2d *>(src.geometry);
        // The origin stays and the range is negated and swapped, so the point at t is now found at
        // -t. A line over 0..5 becomes one over -5..0 in the opposite direction, which starts at
        // the old end.
        GLine2d r{l.origin, -1.0 * l.direction, -l.endParam, -l.startParam};
        return make_block(r, src.kind, dst) ? CL_OK : CL_NO_MEMORY;
    }
    case GTypeKind::GLineString2d: {
        GLineString2d r;
        int code = reversed_linestring<GLineString2d, Point2d>(*static_cast<const GLineString2d *>(src.geometry), &r);
        return code == CL_OK ? put_record(r, src.kind, dst) : code;
    }
    case GTypeKind::GEllipse2d: {
        // A full ellipse has no range to swap, so turning its sense is enough.
        GEllipse2d r = *static_cast<const GEllipse2d *>(src.geometry);
        r.sense = -r.sense;
        return make_block(r, src.kind, dst) ? CL_OK : CL_NO_MEMORY;
    }
    case GTypeKind::GArc2d: {
        auto &a = *static_cast<const GArc2d *>(src.geometry);
        GArc2d r = a;
        r.sense = -a.sense;
        // Angles and sense must change together, or the arc would cover a different piece of its
        // ellipse. The old angles are read from the source, not from the copy being written.
        reversed_arc_angles(a.startAngle, a.endAngle, &r.startAngle, &r.endAngle);
        return make_block(r, src.kind, dst) ? CL_OK : CL_NO_MEMORY;
    }
    case GTypeKind::GBspCurve2d: {
        GBspCurve2d r;
        int code = reversed_bspline<GBspCurve2d, Point2d>(*static_cast<const GBspCurve2d *>(src.geometry), &r);
        return code == CL_OK ? put_record(r, src.kind, dst) : code;
    }
    case GTypeKind::GComplexString2d: {
        GComplexString2d r;
        // The function hands itself over for the members, so a chain inside a chain is reversed by
        // the same rules. The lambda tells the helper how to free a chain; it exists because
        // c2d_free wants somewhere to put a status, which is not used here.
        int code = reversed_chain(*static_cast<const GComplexString2d *>(src.geometry), &r, reverse2d,
                                  [](GComplexString2d *c) {
                                      int ignored;
                                      c2d_free(c, &ignored);
                                  });
        return code == CL_OK ? put_record(r, src.kind, dst) : code;
    }
    default: return CL_BAD_KIND;
    }
}

// The sizes c2d_new_record takes for a 3D geometry.
void sizes_of(const GeomRef &src, std::uint32_t *count, std::uint32_t *knots, int *rational) {
    *count = *knots = 0;
    *rational = 0;
    // Kinds without arrays keep the zeros. A B-spline with 4 poles, 8 knots and no weights gives
    // 4, 8 and 0.
    if (src.kind == GTypeKind::GLineString) {
        *count = static_cast<const GLineString *>(src.geometry)->pointCount;
    } else if (src.kind == GTypeKind::GBspCurve) {
        // Rational is judged by the weights array and not by the record's flag, so the 2D record
        // gets a weights array exactly when fill2d has weights to copy.
        auto *c = static_cast<const GBspCurve *>(src.geometry);
        *count = c->poleCount;
        *knots = c->knotCount;
        *rational = c->weights ? 1 : 0;
    } else if (src.kind == GTypeKind::GComplexString) {
        *count = static_cast<const GComplexString *>(src.geometry)->memberCount;
    }
}

// The sense of a 3D ellipse seen from +z: 1 or -1, 0 when its plane is not parallel to xy.
int sense_of(const GEllipse &e) {
    // The normal need not have unit length: (0, 0, -2) becomes (0, 0, -1) and gives -1, while (1,
    // 0, 1) has a z of about 0.71 and gives 0.
    Point3d n = unit(e.normal);
    if (std::fabs(std::fabs(n.z) - 1.0) > tol)
        return 0;
    return n.z > 0 ? 1 : -1;
}

// Projects a 3D geometry into a 2D record that already exists, with its arrays made to the right
// sizes. It allocates only the members of a complex string. After an error the record may be
// partly filled and remains the caller's.
int fill2d(const GeomRef &src, GeomRef &dst) {
    // A 2D kind is numbered 100 above its 3D counterpart, and the casts below depend on this
    // check. A missing geometry is a bad argument; two geometries whose kinds do not pair are
    // invalid.
    if (!src.geometry || !dst.geometry || std::uint8_t(dst.kind) != std::uint8_t(src.kind) + 100)
        return src.geometry && dst.geometry ? CL_INVALID : CL_BAD_ARGUMENT;
    switch (src.kind) {
    case GTypeKind::GPoint:
        static_cast<GPoint2d *>(dst.geometry)->position = xy(static_cast<const GPoint *>(src.geometry)->position);
        return CL_OK;
    case GTypeKind::GLine: {
        Point3d a, b;
        // The line is rebuilt from its projected ends, because its length changes with the
        // projection: from (0, 0, 0) to (3, 4, 12) it is 13 long in space and 5 in the plane. A
        // line parallel to z shrinks to a point and comes back as CL_DEGENERATE.
        if (!curve_ends(src, &a, &b))
            return CL_INVALID;
        Point2d p = xy(a), q = xy(b);
        int code = CL_OK;
        c2d_line_from_points(&p, &q, static_cast<GLine2d *>(dst.geometry), &code);
        return code;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(src.geometry);
        auto &d = *static_cast<GLineString2d *>(dst.geometry);
        // The counts must agree before anything is copied. An empty string may do without its
        // arrays.
        if (d.pointCount != s.pointCount || (s.pointCount && (!s.points || !d.points)))
            return CL_INVALID;
        for (std::uint32_t i = 0; i < s.pointCount; ++i)
            d.points[i] = xy(s.points[i]);
        // The classes are carried over from the 3D record, not worked out again from the projected
        // points.
        d.closureClass = s.closureClass;
        d.shapeClass = s.planarityClass;
        return CL_OK;
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: {
        // An arc is read as the ellipse it is built on, and its two angles are added at the end. A
        // plane that is not parallel to xy is refused, as the axis ratio would no longer hold
        // after projection.
        auto &e = *static_cast<const GEllipse *>(src.geometry);
        int sense = sense_of(e);
        if (!sense)
            return CL_NOT_PLANAR;
        auto &d = *static_cast<GEllipse2d *>(dst.geometry);
        d.center = xy(e.center);
        d.majorAxis = xy(e.majorAxis);
        d.axisRatio = e.axisRatio;
        // The 2D record has no normal, so the side the normal pointed to survives only as the
        // sense.
        d.sense = sense;
        if (src.kind == GTypeKind::GArc) {
            auto &a = static_cast<const GArc &>(e);
            auto &d2 = static_cast<GArc2d &>(d);
            d2.startAngle = a.startAngle;
            d2.endAngle = a.endAngle;
        }
        return CL_OK;
    }
    case GTypeKind::GBspCurve: {
        auto &c = *static_cast<const GBspCurve *>(src.geometry);
        auto &d = *static_cast<GBspCurve2d *>(dst.geometry);
        // Poles and knots are required on both sides, even with a count of zero, but a weights
        // array in the target only when the source has one.
        if (d.poleCount != c.poleCount || d.knotCount != c.knotCount || !c.poles || !c.knots || !d.poles || !d.knots ||
            (c.weights && !d.weights))
            return CL_INVALID;
        for (std::uint32_t i = 0; i < c.poleCount; ++i) {
            // Projecting the poles projects the whole curve, so knots, weights and order carry
            // over unchanged.
            d.poles[i] = xy(c.poles[i]);
            if (c.weights)
                d.weights[i] = c.weights[i];
        }
        std::memcpy(d.knots, c.knots, c.knotCount * sizeof(double));
        d.curveTolerance = c.curveTolerance;
        d.rationalFlag = c.rationalFlag;
        d.order = c.order;
        d.closureClass = c.closureClass;
        d.planarityClass = c.planarityClass;
        return CL_OK;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(src.geometry);
        auto &d = *static_cast<GComplexString2d *>(dst.geometry);
        // The member array must exist already, and its slots should be empty: a new record is
        // written over each without freeing what was there.
        if (d.memberCount != s.memberCount || !s.members || !d.members)
            return CL_INVALID;
        for (std::uint32_t i = 0; i < s.memberCount; ++i) {
            std::uint32_t count, knots;
            int rational, code = CL_OK;
            const GeomRef &m = s.members[i];
            // This must come before sizes_of, which reads through the pointer unchecked.
            if (!m.geometry)
                return CL_INVALID;
            sizes_of(m, &count, &knots, &rational);
            // The member is created directly in its slot before it is filled, so the parent owns
            // it even if filling fails. A nested complex string gets its own member array here and
            // is filled by the recursion.
            c2d_new_record(GTypeKind(std::uint8_t(m.kind) + 100), count, knots, rational, &d.members[i], &code);
            if (code == CL_OK)
                code = fill2d(m, d.members[i]);
            if (code != CL_OK)
                return code; // the members made so far go with the record
        }
        d.closureClass = s.closureClass;
        d.planarityClass = s.planarityClass;
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

} // namespace

// The direction gets unit length and the range runs from 0 to the distance, so the parameter is a
// length. From (1, 1) to (4, 5) the difference is (3, 4), the direction (0.6, 0.8) and the range
// 0..5.
void c2d_line_from_points(const Point2d *a, const Point2d *b, GLine2d *out, int *status) {
    if (!a || !b || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    Point2d d = *b - *a;
    double l = norm(d);
    // Points this close give no usable direction. Returning before the division also leaves the
    // output untouched.
    if (l <= tol)
        return set_status(status, CL_DEGENERATE);
    *out = {*a, (1.0 / l) * d, 0.0, l};
    set_status(status, CL_OK);
}

void c2d_end_points(const GeomRef *ref, Point2d *start, Point2d *end, int *status) {
    if (!ref || !ref->geometry)
        return set_status(status, CL_BAD_ARGUMENT);
    // Sorting out the kinds first separates a kind that has no ends, CL_BAD_KIND, from a curve
    // whose ends cannot be worked out, CL_INVALID.
    switch (ref->kind) {
    case GTypeKind::GLine2d:
    case GTypeKind::GLineString2d:
    case GTypeKind::GComplexString2d:
    case GTypeKind::GEllipse2d:
    case GTypeKind::GArc2d:
    case GTypeKind::GBspCurve2d: break;
    default: return set_status(status, CL_BAD_KIND);
    }
    Point2d a, b;
    if (!curve_ends_2d(*ref, &a, &b))
        return set_status(status, CL_INVALID);
    // Either output may be null when only one end is wanted. Both are written only once the ends
    // are known.
    if (start)
        *start = a;
    if (end)
        *end = b;
    set_status(status, CL_OK);
}

void c2d_is_counterclockwise(const GeomRef *ref, int *answer, int *status) {
    if (!ref || !ref->geometry || !answer)
        return set_status(status, CL_BAD_ARGUMENT);
    // Only these two kinds carry a sense, and the arc is read below through its ellipse part. A
    // negative sense answers 0; zero or more answers 1.
    if (ref->kind != GTypeKind::GEllipse2d && ref->kind != GTypeKind::GArc2d)
        return set_status(status, CL_BAD_KIND);
    *answer = static_cast<const GEllipse2d *>(ref->geometry)->sense < 0 ? 0 : 1;
    set_status(status, CL_OK);
}

// Goes round from the origin, along the width first and then the height, counterclockwise when
// both are positive. With origin (1, 1), direction (2, 0), width 4 and height 3 the corners are
// (1, 1), (5, 1), (5, 4) and (1, 4).
void c2d_rectangle_corners(const GRectangle2d *rect, Point2d corners[4], int *status) {
    if (!rect || !corners)
        return set_status(status, CL_BAD_ARGUMENT);
    double l = norm(rect->xDirection);
    if (l <= tol)
        return set_status(status, CL_DEGENERATE);
    // Only the direction of xDirection counts, not its length. The second axis is the first turned
    // a quarter counterclockwise.
    Point2d x = (1.0 / l) * rect->xDirection, y{-x.y, x.x};
    corners[0] = rect->origin;
    corners[1] = rect->origin + rect->width * x;
    corners[2] = corners[1] + rect->height * y;
    corners[3] = rect->origin + rect->height * y;
    set_status(status, CL_OK);
}

void c2d_reverse_copy(const GeomRef *src, GeomRef *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    // The copy is built aside, so after an error the target is as it was. On success the caller
    // owns the new record; whatever the target held before is not freed here.
    GeomRef made{nullptr, src->kind};
    int code = reverse2d(*src, &made);
    if (code == CL_OK)
        *dst = made;
    set_status(status, code);
}

// Sets 3 for a single full ellipse or arc, 2 for a chain whose ends meet and 1 for an open one.
// Only the chain's own record is written, not those of its members.
void c2d_closure_class(GComplexString2d *list, int *status) {
    if (!list || !list->members || !list->memberCount)
        return set_status(status, CL_BAD_ARGUMENT);
    // This wraps the list for curve_ends_2d without copying it, so it must not be freed.
    GeomRef whole{list, GTypeKind::GComplexString2d};
    Point2d a, b;
    if (!curve_ends_2d(whole, &a, &b))
        return set_status(status, CL_INVALID);
    const GeomRef &first = list->members[0];
    bool conic = false;
    if (list->memberCount == 1 && first.kind == GTypeKind::GEllipse2d) {
        conic = true;
    } else if (list->memberCount == 1 && first.kind == GTypeKind::GArc2d) {
        auto &arc = *static_cast<const GArc2d *>(first.geometry);
        double sweep = std::fabs(arc.endAngle - arc.startAngle);
        // Equal angles count as a full turn, as does a sweep of two pi or more. A half turn from 0
        // to pi is neither, so its end points decide.
        conic = sweep <= tol || sweep >= two_pi - tol;
    }
    // The full conic is tested first, since its ends meet too and it would otherwise be classed as
    // 2.
    list->closureClass = conic ? 3 : same2(a, b) ? 2 : 1;
    set_status(status, CL_OK);
}

// Makes an empty record with arrays of the given sizes. The count stands for points, poles or
// members according to the kind, knots and rational matter only to a B-spline, and the other kinds
// ignore all three.
void c2d_new_record(GTypeKind kind, std::uint32_t count, std::uint32_t knot_count, int rational, GeomRef *out,
                    int *status) {
    if (!out)
        return set_status(status, CL_BAD_ARGUMENT);
    std::size_t size = c2d_record_size(kind);
    // A size of zero marks a kind that has no 2D record. Rectangles are refused by name.
    if (!size || kind == GTypeKind::GRectangle2d)
        return set_status(status, CL_BAD_KIND);
    GeomRef made{c2d_alloc(size), kind};
    bool ok = made.geometry != nullptr;
    if (ok && kind == GTypeKind::GLineString2d) {
        auto *s = static_cast<GLineString2d *>(made.geometry);
        s->points = new_array<Point2d>(count);
        // The count is set only once the array exists, so the clean-up after a failure does not
        // find a count without its points.
        s->pointCount = s->points ? count : 0;
        ok = !count || s->points;
    } else if (ok && kind == GTypeKind::GBspCurve2d) {
        auto *c = static_cast<GBspCurve2d *>(made.geometry);
        c->poles = new_array<Point2d>(count);
        c->knots = new_array<double>(knot_count);
        c->weights = rational ? new_array<double>(count) : nullptr;
        c->poleCount = count;
        c->knotCount = knot_count;
        c->rationalFlag = rational ? 1 : 0;
        // A null array is a failure only when something was to be stored in it, so zero sizes
        // succeed.
        ok = (!count || c->poles) && (!knot_count || c->knots) && (!rational || !count || c->weights);
    } else if (ok && kind == GTypeKind::GComplexString2d) {
        auto *s = static_cast<GComplexString2d *>(made.geometry);
        s->members = new_array<GeomRef>(count);
        s->memberCount = s->members ? count : 0;
        ok = !count || s->members;
    }
    if (!ok) {
        int ignored;
        // Freeing through the general function returns the arrays already obtained along with the
        // record. The geometry is null here if the record itself could not be allocated.
        c2d_free_geom(&made, &ignored);
        return set_status(status, CL_NO_MEMORY);
    }
    *out = made;
    set_status(status, CL_OK);
}

// The target must come from c2d_new_record, with the matching 2D kind and the same counts as the
// source; for a B-spline with weights it must also have been made as rational.
void c2d_from_3d(const GeomRef *src, GeomRef *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, fill2d(*src, *dst));
}
