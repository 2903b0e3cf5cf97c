// curvelib2d1: blocks, the 2D kind records and their operations (curvelib2d1.h). Their
// archive exchange lives with curvelib1's in cl_archive.cpp.
#include "platform/geomlib/cl_bspline.h"

#include <new>
#include <vector>

using namespace geomlib;

void *c2d_alloc(std::size_t bytes) {
    if (!bytes)
        return nullptr;
    // With nothrow, a shortage of memory comes back as null, which the copies below turn into a
    // status word instead of an exception.
    void *block = ::operator new(bytes, std::nothrow);
    if (block)
        std::memset(block, 0, bytes);
    return block;
}

void c2d_free(void *block) { ::operator delete(block); }

bool c2d_is_2d_kind(GTypeKind kind) { return c2d_record_size(kind) != 0; }

// Nothing is read through the null pointer: visit2d picks the record type for the kind and sizeof
// needs only that type. A kind that visit2d does not know leaves the size at 0, which is what
// c2d_is_2d_kind tests.
std::size_t c2d_record_size(GTypeKind kind) {
    std::size_t size = 0;
    visit2d(kind, static_cast<void *>(nullptr), [&](auto *rec) { size = sizeof(*rec); });
    return size;
}

// --- copies and releases -------------------------------------------------------------------

namespace {

template <class K>
void zero(K *rec) {
    std::memset(static_cast<void *>(rec), 0, sizeof(K));
}

// Releases the heap parts of a record but not its own block. Kinds with a two-argument c2d_free
// overload go through it; the others own no arrays, so CL_OK is the whole result.
template <class K>
int free_parts2d(K *rec) {
    int st = CL_OK;
    if constexpr (requires(int *s) { c2d_free(rec, s); })
        c2d_free(rec, &st);
    return st;
}

// Parts go first, since their pointers live inside the block that drop then releases. The block is
// released even when the parts reported an error or the kind is unknown; only the returned code
// tells. An empty reference gives CL_OK.
int free_any2d(GeomRef &ref) {
    int code = CL_OK;
    if (ref.geometry && !visit2d(ref.kind, ref.geometry, [&](auto *rec) { code = free_parts2d(rec); }))
        code = CL_BAD_KIND;
    drop(ref.geometry);
    return code;
}

// Copies a record into a new block. Kinds that own arrays use their c2d_copy overload; for the
// rest plain assignment is already a deep copy. Ownership of the block passes to *out only on
// success.
template <class K>
bool copy_block2d(const K *src, void **out) {
    auto *dst = static_cast<K *>(c2d_alloc(sizeof(K)));
    if (!dst)
        return false;
    int st = CL_OK;
    if constexpr (requires(int *s) { c2d_copy(src, dst, s); })
        c2d_copy(src, dst, &st);
    else
        *dst = *src;
    // The c2d_copy overloads write their destination only on success, so after a failure the new
    // record holds no arrays and releasing the bare block is enough.
    if (st != CL_OK) {
        c2d_free(dst);
        return false;
    }
    *out = dst;
    return true;
}

// An empty source copies to an empty reference of the same kind. An unknown kind or a failed copy
// returns false and leaves *dst as it was, which lets the complex string copy count finished
// members exactly.
bool copy_any2d(const GeomRef &src, GeomRef *dst) {
    GeomRef r{nullptr, src.kind};
    bool ok = true;
    if (src.geometry && !visit2d(src.kind, src.geometry, [&](const auto *rec) { ok = copy_block2d(rec, &r.geometry); }))
        ok = false;
    if (ok)
        *dst = r;
    return ok;
}

// Last step of the releases below: after an error the whole record is zeroed, scalars included,
// while a successful release clears only the arrays and their counts.
template <class K>
void finish_free2d(K *rec, int code, int *status) {
    if (code != CL_OK)
        zero(rec);
    set_status(status, code);
}

} // namespace

// Builds the copy in a temporary so that *dst changes only once the points are duplicated. What
// *dst held before is overwritten without being released, so the caller must have freed it.
void c2d_copy(const GLineString2d *src, GLineString2d *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GLineString2d tmp = *src;
    if (!dup_array(src->points, src->pointCount, &tmp.points))
        return set_status(status, CL_NO_MEMORY);
    // Keeps the rule that a null array goes with a count of 0; otherwise the later c2d_free would
    // report the copy as CL_INVALID.
    if (!tmp.points)
        tmp.pointCount = 0;
    *dst = tmp;
    set_status(status, CL_OK);
}

void c2d_free(GLineString2d *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // A count without an array marks a damaged record. The test must come before the pointer is
    // dropped and the count cleared.
    int code = rec->pointCount && !rec->points ? CL_INVALID : CL_OK;
    drop(rec->points);
    rec->pointCount = 0;
    finish_free2d(rec, code, status);
}

// Deep copy, member by member, through copy_any2d, so nested complex strings recurse back into
// this function.
void c2d_copy(const GComplexString2d *src, GComplexString2d *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GComplexString2d tmp = *src;
    // The temporary starts with the source's pointer; clearing it keeps the cleanup path from
    // releasing the source's members.
    tmp.members = nullptr;
    tmp.memberCount = 0;
    bool ok = true;
    if (src->members && src->memberCount) {
        tmp.members = new_array<GeomRef>(src->memberCount);
        ok = tmp.members != nullptr;
        // memberCount grows only after a member is complete. If the copy of member 2 fails, the
        // count stands at 2 and the cleanup releases members 0 and 1 only.
        for (std::uint32_t i = 0; ok && i < src->memberCount; ++i)
            if ((ok = copy_any2d(src->members[i], &tmp.members[i])))
                tmp.memberCount = i + 1;
    }
    if (!ok) {
        int ignored;
        c2d_free(&tmp, &ignored);
        return set_status(status, CL_NO_MEMORY);
    }
    *dst = tmp;
    set_status(status, CL_OK);
}

// Releases the members' parts and blocks before the array that refers to them. One bad member
// makes the result CL_INVALID, but the loop goes on so that the remaining members are still
// released.
void c2d_free(GComplexString2d *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    int code = rec->memberCount && !rec->members ? CL_INVALID : CL_OK;
    for (std::uint32_t i = 0; rec->members && i < rec->memberCount; ++i)
        if (free_any2d(rec->members[i]) != CL_OK)
            code = CL_INVALID;
    drop(rec->members);
    rec->memberCount = 0;
    finish_free2d(rec, code, status);
}

void c2d_copy(const GBspCurve2d *src, GBspCurve2d *dst, int *status) {
    if (!src || !dst)
        return set_status(status, CL_BAD_ARGUMENT);
    GBspCurve2d tmp = *src;
    // Cleared before the first duplication, because a failure drops all three pointers and must
    // not reach arrays that still belong to the source.
    tmp.poles = nullptr, tmp.weights = nullptr, tmp.knots = nullptr;
    if (!dup_array(src->poles, src->poleCount, &tmp.poles) || !dup_array(src->weights, src->poleCount, &tmp.weights) ||
        !dup_array(src->knots, src->knotCount, &tmp.knots)) {
        drop(tmp.poles), drop(tmp.weights), drop(tmp.knots);
        return set_status(status, CL_NO_MEMORY);
    }
    *dst = tmp;
    set_status(status, CL_OK);
}

void c2d_free(GBspCurve2d *rec, int *status) {
    if (!rec)
        return set_status(status, CL_BAD_ARGUMENT);
    // Missing weights are no error, as a non-rational curve has none; missing poles or knots with
    // a nonzero count are.
    int code = (rec->poleCount && !rec->poles) || (rec->knotCount && !rec->knots) ? CL_INVALID : CL_OK;
    drop(rec->poles), drop(rec->weights), drop(rec->knots);
    rec->poleCount = rec->knotCount = 0;
    finish_free2d(rec, code, status);
}

void c2d_copy_geom(const GeomRef *src, GeomRef *dst, int *status) {
    if (!src || !dst || !src->geometry)
        return set_status(status, CL_BAD_ARGUMENT);
    // Tested before copying, because a failed copy is reported as CL_NO_MEMORY whatever its cause.
    if (!c2d_is_2d_kind(src->kind))
        return set_status(status, CL_BAD_KIND);
    set_status(status, copy_any2d(*src, dst) ? CL_OK : CL_NO_MEMORY);
}

void c2d_free_geom(GeomRef *ref, int *status) {
    if (!ref)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, free_any2d(*ref));
}

// --- geometry ------------------------------------------------------------------------------

namespace {

constexpr double tol = la_length_tolerance;

// A zero vector comes back unchanged instead of being divided by 0, so line_at on a zero direction
// yields the origin for each parameter.
Point2d unit2(const Point2d &a) {
    double l = norm(a);
    return l > 0.0 ? (1.0 / l) * a : a;
}

// The sign of the sense decides the side of the minor axis, and with it the running direction.
// Major axis (2, 0), ratio 0.5 and sense -1 give (0, -1), so growing t runs clockwise.
Point2d minor_of(const GEllipse2d &e) { return (e.axisRatio * e.sense) * perp(e.majorAxis); }

Point2d ellipse_at(const GEllipse2d &e, double t) {
    return e.center + std::cos(t) * e.majorAxis + std::sin(t) * minor_of(e);
}

// Equal start and end angles count as the full ellipse, not as an empty arc. A sweep of a full
// turn or more, in either direction, is full too.
bool arc_whole(const GArc2d &a) {
    double sweep = std::fabs(a.endAngle - a.startAngle);
    return sweep <= tol || sweep >= two_pi - tol;
}

// Because the direction is normalised here, line parameters are lengths measured from the origin.
Point2d line_at(const GLine2d &l, double p) { return l.origin + p * unit2(l.direction); }

// Evaluates in homogeneous form: stored poles are plain points, so each is multiplied by its
// weight first and the sum is divided by the resulting weight. Callers check bsp_usable
// beforehand, since poles and knots are read without a test.
Point2d bsp_at(const GBspCurve2d &c, double u) {
    std::vector<Hpoint> h(c.poleCount);
    for (std::uint32_t i = 0; i < c.poleCount; ++i) {
        double w = c.weights ? c.weights[i] : 1.0;
        h[i] = {w * c.poles[i].x, w * c.poles[i].y, 0.0, w};
    }
    Hpoint a = eval_h(h.data(), c.knots, c.poleCount, c.order, u, nullptr);
    return {a.x / a.w, a.y / a.w};
}

bool bsp_usable(const GBspCurve2d &c) { return c.poles && knots_valid(c.knots, c.knotCount, c.poleCount, c.order); }

} // namespace

// Gives the two ends in running order. Points and rectangles have no ends and return false. On
// false the outputs may or may not have been written, so callers must look at the result first.
bool geomlib::curve_ends_2d(const GeomRef &ref, Point2d *s, Point2d *e) {
    if (!ref.geometry)
        return false;
    switch (ref.kind) {
    case GTypeKind::GLine2d: {
        auto &l = *static_cast<const GLine2d *>(ref.geometry);
        *s = line_at(l, l.startParam), *e = line_at(l, l.endParam);
        return norm(l.direction) > tol;
    }
    case GTypeKind::GLineString2d: {
        auto &l = *static_cast<const GLineString2d *>(ref.geometry);
        if (!l.points || !l.pointCount)
            return false;
        *s = l.points[0], *e = l.points[l.pointCount - 1];
        return true;
    }
    // A full ellipse starts and ends at parameter 0, the tip of its major axis.
    case GTypeKind::GEllipse2d: *s = *e = ellipse_at(*static_cast<const GEllipse2d *>(ref.geometry), 0.0); return true;
    case GTypeKind::GArc2d: {
        auto &a = *static_cast<const GArc2d *>(ref.geometry);
        *s = ellipse_at(a, a.startAngle), *e = ellipse_at(a, a.endAngle);
        return true;
    }
    case GTypeKind::GBspCurve2d: {
        auto &c = *static_cast<const GBspCurve2d *>(ref.geometry);
        // The curve's domain runs from knots[order - 1] to knots[poleCount]; with order 4 and 6
        // poles that is knots[3] to knots[6]. The validity test has to precede these index reads.
        if (!bsp_usable(c))
            return false;
        *s = bsp_at(c, c.knots[c.order - 1]), *e = bsp_at(c, c.knots[c.poleCount]);
        return true;
    }
    case GTypeKind::GComplexString2d: {
        auto &c = *static_cast<const GComplexString2d *>(ref.geometry);
        Point2d ignored;
        // Only the outer members matter here; gaps between neighbours are checked in valid2d. A
        // nested string resolves through the recursion.
        return c.members && c.memberCount && curve_ends_2d(c.members[0], s, &ignored) &&
               curve_ends_2d(c.members[c.memberCount - 1], &ignored, e);
    }
    default: return false;
    }
}

namespace {

bool ends2d(const GeomRef &ref, Point2d *s, Point2d *e) { return curve_ends_2d(ref, s, e); }

bool finite2(const Point2d &p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool ellipse_ok(const GEllipse2d &e) {
    return finite2(e.center) && norm(e.majorAxis) > tol && e.axisRatio > 0.0 && e.axisRatio <= 1.0 &&
           (e.sense == 1 || e.sense == -1);
}

bool valid2d(const GeomRef &ref) {
    if (!ref.geometry)
        return false;
    const void *g = ref.geometry;
    switch (ref.kind) {
    case GTypeKind::GPoint2d: return finite2(static_cast<const GPoint2d *>(g)->position);
    case GTypeKind::GLine2d: {
        auto &l = *static_cast<const GLine2d *>(g);
        // Parameters must increase, so a line running backwards is invalid even though
        // curve_ends_2d can evaluate it.
        return norm(l.direction) > tol && l.endParam - l.startParam > tol;
    }
    case GTypeKind::GLineString2d: {
        auto &l = *static_cast<const GLineString2d *>(g);
        return l.points && l.pointCount >= 2;
    }
    case GTypeKind::GRectangle2d: {
        auto &r = *static_cast<const GRectangle2d *>(g);
        // Height may be negative, because transform2d flips its sign under a mirror; width must
        // stay positive.
        return norm(r.xDirection) > tol && r.width > tol && std::fabs(r.height) > tol;
    }
    case GTypeKind::GEllipse2d: return ellipse_ok(*static_cast<const GEllipse2d *>(g));
    case GTypeKind::GArc2d: {
        auto &a = *static_cast<const GArc2d *>(g);
        return ellipse_ok(a) && std::isfinite(a.startAngle) && std::isfinite(a.endAngle);
    }
    case GTypeKind::GBspCurve2d: {
        auto &c = *static_cast<const GBspCurve2d *>(g);
        // Written as a negated comparison so that a NaN weight fails as well as a zero or negative
        // one.
        for (std::uint32_t i = 0; c.weights && i < c.poleCount; ++i)
            if (!(c.weights[i] > 0.0))
                return false;
        return bsp_usable(c);
    }
    case GTypeKind::GComplexString2d: {
        auto &c = *static_cast<const GComplexString2d *>(g);
        if (!c.members || !c.memberCount)
            return false;
        // Members are validated before the joints are measured, so the end points below come from
        // usable curves.
        for (std::uint32_t i = 0; i < c.memberCount; ++i)
            if (c.members[i].kind == GTypeKind::GRectangle2d || !valid2d(c.members[i]))
                return false;
        for (std::uint32_t i = 1; i < c.memberCount; ++i) {
            Point2d a0, a1, b0, b1;
            ends2d(c.members[i - 1], &a0, &a1);
            ends2d(c.members[i], &b0, &b1);
            // The permitted gap grows with the distance from the origin, where coordinates carry
            // larger rounding errors: at distance 1000 it is 1000 times tol, and within distance 1
            // it is tol itself.
            if (norm(b0 - a1) > tol * std::fmax(1.0, std::fmax(norm(a1), norm(b0))))
                return false;
        }
        return true;
    }
    default: return false;
    }
}

// Principal axes of the image of a 2D ellipse; a parameter s becomes s - *shift.
int map_ellipse2d(GEllipse2d &e, const Transform2d &t, double *shift) {
    Point2d p = la_transform_vector_2d(t, e.majorAxis), q = la_transform_vector_2d(t, minor_of(e));
    double pp = dot(p, p), qq = dot(q, q), pq = dot(p, q), t0 = 0.0;
    // For a circular image 2pq and pp - qq are both only rounding noise and atan2 would return a
    // random angle; t0 then stays 0 and parameters keep their values.
    if (std::fabs(2 * pq) > tol * (pp + qq) || std::fabs(pp - qq) > tol * (pp + qq))
        t0 = 0.5 * std::atan2(2 * pq, pp - qq);
    // The angle t0 maximises the length of cos t * p + sin t * q, so major is the longer axis.
    // With p = (1, 0) and q = (0, 2), t0 is pi/2, major (0, 2), minor (-1, 0) and the ratio 0.5.
    Point2d major = std::cos(t0) * p + std::sin(t0) * q;
    Point2d minor = -std::sin(t0) * p + std::cos(t0) * q;
    double turn = major.x * minor.y - major.y * minor.x;
    // An image squashed to a line or a point is refused before anything in e is changed.
    if (norm(major) <= tol || std::fabs(turn) <= tol * tol)
        return CL_DEGENERATE;
    la_transform_point_2d(t, e.center);
    e.majorAxis = major;
    e.axisRatio = std::fmin(1.0, norm(minor) / norm(major));
    e.sense = turn > 0 ? 1 : -1;
    *shift = t0;
    return CL_OK;
}

// Compares the squared lengths a and b of the matrix columns and their dot product c: equal
// lengths at right angles mean rotation, mirror and uniform scale only. Tolerances are relative to
// f2, so very small and very large scales are judged alike. A negative determinant means a mirror.
bool similarity2d(const Transform2d &t, double *factor, bool *mirrored) {
    double a = t.m[0][0] * t.m[0][0] + t.m[1][0] * t.m[1][0];
    double b = t.m[0][1] * t.m[0][1] + t.m[1][1] * t.m[1][1];
    double c = t.m[0][0] * t.m[0][1] + t.m[1][0] * t.m[1][1];
    double f2 = 0.5 * (a + b);
    if (!(f2 > 0.0) || std::fabs(a - b) > tol * f2 || std::fabs(c) > tol * f2)
        return false;
    *factor = std::sqrt(f2);
    *mirrored = t.m[0][0] * t.m[1][1] - t.m[0][1] * t.m[1][0] < 0.0;
    return true;
}

// Maps the record in place and returns a status code. Kinds that cannot represent a general affine
// image, such as rectangles, refuse the transform instead of approximating it.
int transform2d(GeomRef &ref, const Transform2d &t) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    void *g = ref.geometry;
    auto points = [&](Point2d *p, std::size_t n) {
        for (std::size_t i = 0; p && i < n; ++i)
            la_transform_point_2d(t, p[i]);
    };
    switch (ref.kind) {
    case GTypeKind::GPoint2d: la_transform_point_2d(t, static_cast<GPoint2d *>(g)->position); return CL_OK;
    case GTypeKind::GLine2d: {
        auto &l = *static_cast<GLine2d *>(g);
        Point2d d = la_transform_vector_2d(t, l.direction);
        if (norm(l.direction) <= tol || norm(d) <= tol)
            return CL_DEGENERATE;
        // Parameters are lengths along the unit direction, so they scale by the stretch of the
        // unit vector, not of the stored one. Direction (2, 0) under a scale of 3 becomes (6, 0),
        // but an end parameter of 5 becomes 15. It must be computed before l.direction is
        // replaced.
        double stretch = norm(la_transform_vector_2d(t, unit2(l.direction)));
        la_transform_point_2d(t, l.origin);
        l.direction = d;
        l.startParam *= stretch;
        l.endParam *= stretch;
        return CL_OK;
    }
    case GTypeKind::GLineString2d: {
        auto &l = *static_cast<GLineString2d *>(g);
        points(l.points, l.pointCount);
        return CL_OK;
    }
    case GTypeKind::GRectangle2d: {
        auto &r = *static_cast<GRectangle2d *>(g);
        double s;
        bool mirrored;
        if (!similarity2d(t, &s, &mirrored))
            return CL_NOT_SIMILAR;
        la_transform_point_2d(t, r.origin);
        // Dividing by s keeps the stored length of the x direction; the scale goes into width and
        // height.
        r.xDirection = (1.0 / s) * la_transform_vector_2d(t, r.xDirection);
        r.width *= s;
        r.height *= mirrored ? -s : s; // the image's y runs against x turned counterclockwise
        return CL_OK;
    }
    case GTypeKind::GComplexString2d: {
        auto &c = *static_cast<GComplexString2d *>(g);
        for (std::uint32_t i = 0; c.members && i < c.memberCount; ++i) {
            int code = transform2d(c.members[i], t);
            if (code != CL_OK)
                return code;
        }
        return CL_OK;
    }
    case GTypeKind::GEllipse2d: {
        double shift;
        return map_ellipse2d(*static_cast<GEllipse2d *>(g), t, &shift);
    }
    case GTypeKind::GArc2d: {
        auto &a = *static_cast<GArc2d *>(g);
        double shift = 0.0;
        int code = map_ellipse2d(a, t, &shift);
        // The ellipse's parameters now count from the new major axis, so both angles move by the
        // same shift and the sweep is unchanged.
        if (code == CL_OK)
            a.startAngle -= shift, a.endAngle -= shift;
        return code;
    }
    case GTypeKind::GBspCurve2d: {
        auto &c = *static_cast<GBspCurve2d *>(g);
        // Mapping the poles maps the curve exactly, as b-splines are affine invariant; weights and
        // knots stay.
        points(c.poles, c.poleCount);
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

struct Box2 {
    // Starts inside out, so the first point added sets both corners. fmin and fmax ignore NaN, so
    // a box given only NaN coordinates still counts as empty.
    Point2d low{INFINITY, INFINITY}, high{-INFINITY, -INFINITY};
    void add(const Point2d &p) {
        low = {std::fmin(low.x, p.x), std::fmin(low.y, p.y)};
        high = {std::fmax(high.x, p.x), std::fmax(high.y, p.y)};
    }
    bool empty() const { return low.x > high.x; }
};

// Whether angle t lies on the sweep, in whichever direction it runs. The double fmod brings the
// offset into one positive turn: t = -pi/2, start pi and sweep pi give an offset of -3pi/2, which
// becomes pi/2 and lies inside.
bool in_sweep(double t, double start, double sweep) {
    double from = sweep >= 0 ? t - start : start - t;
    return std::fmod(std::fmod(from, two_pi) + two_pi, two_pi) <= std::fabs(sweep);
}

// Adds to the box instead of resetting it, which lets the members of a complex string accumulate
// into one box through recursion.
int range2d(const GeomRef &ref, Box2 &box) {
    if (!ref.geometry)
        return CL_BAD_ARGUMENT;
    const void *g = ref.geometry;
    auto add_points = [&](const Point2d *p, std::size_t n) {
        for (std::size_t i = 0; p && i < n; ++i)
            box.add(p[i]);
        return p && n ? CL_OK : CL_INVALID;
    };
    switch (ref.kind) {
    case GTypeKind::GPoint2d: box.add(static_cast<const GPoint2d *>(g)->position); return CL_OK;
    case GTypeKind::GLine2d: {
        Point2d a, b;
        if (!ends2d(ref, &a, &b))
            return CL_INVALID;
        box.add(a), box.add(b);
        return CL_OK;
    }
    case GTypeKind::GLineString2d: {
        auto &l = *static_cast<const GLineString2d *>(g);
        return add_points(l.points, l.pointCount);
    }
    case GTypeKind::GRectangle2d: {
        auto &r = *static_cast<const GRectangle2d *>(g);
        Point2d x = unit2(r.xDirection), y = perp(x);
        for (double w : {0.0, r.width})
            for (double h : {0.0, r.height})
                box.add(r.origin + w * x + h * y);
        return CL_OK;
    }
    case GTypeKind::GComplexString2d: {
        auto &c = *static_cast<const GComplexString2d *>(g);
        if (!c.members || !c.memberCount)
            return CL_INVALID;
        for (std::uint32_t i = 0; i < c.memberCount; ++i) {
            int code = range2d(c.members[i], box);
            if (code != CL_OK)
                return code;
        }
        return CL_OK;
    }
    case GTypeKind::GEllipse2d:
    case GTypeKind::GArc2d: {
        auto &e = *static_cast<const GEllipse2d *>(g);
        Point2d a = e.majorAxis, b = minor_of(e);
        // The kind is tested first because the cast to GArc2d holds only for an arc record; the
        // later cast is reached only for arcs too.
        bool whole = ref.kind == GTypeKind::GEllipse2d || arc_whole(static_cast<const GArc2d &>(e));
        if (whole) {
            // Half extents of a full ellipse: a.x cos t + b.x sin t peaks at sqrt(a.x^2 + b.x^2).
            // Axes (3, 0) and (0, 2) give 3 and 2.
            Point2d ext{std::sqrt(a.x * a.x + b.x * b.x), std::sqrt(a.y * a.y + b.y * b.y)};
            box.add(e.center - ext), box.add(e.center + ext);
            return CL_OK;
        }
        auto &arc = static_cast<const GArc2d &>(e);
        double sweep = arc.endAngle - arc.startAngle;
        box.add(ellipse_at(e, arc.startAngle)), box.add(ellipse_at(e, arc.endAngle));
        // An arc's box comes from its two ends plus those extremes it really passes. x peaks at
        // atan2(b.x, a.x) and is lowest half a turn on; y likewise.
        for (double t0 : {std::atan2(b.x, a.x), std::atan2(b.y, a.y)})
            for (double t : {t0, t0 + pi})
                if (in_sweep(t, arc.startAngle, sweep))
                    box.add(ellipse_at(e, t));
        return CL_OK;
    }
    case GTypeKind::GBspCurve2d: {
        auto &c = *static_cast<const GBspCurve2d *>(g);
        // A b-spline with positive weights stays inside the hull of its poles, so this box
        // encloses the curve but may be larger than it.
        return add_points(c.poles, c.poleCount);
    }
    default: return CL_BAD_KIND;
    }
}

} // namespace

// An invalid geometry is an answer of 0 with CL_OK, and so is an empty reference of a 2D kind;
// error statuses are for bad arguments and foreign kinds.
void c2d_valid_geom(const GeomRef *ref, int *answer, int *status) {
    if (!ref || !answer)
        return set_status(status, CL_BAD_ARGUMENT);
    if (!c2d_is_2d_kind(ref->kind))
        return set_status(status, CL_BAD_KIND);
    *answer = valid2d(*ref) ? 1 : 0;
    set_status(status, CL_OK);
}

void c2d_transform_geom(GeomRef *ref, const Transform2d *t, int *status) {
    if (!ref || !t)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, transform2d(*ref, *t));
}

void c2d_range_geom(const GeomRef *ref, Point2d *low, Point2d *high, int *status) {
    if (!ref || !low || !high)
        return set_status(status, CL_BAD_ARGUMENT);
    Box2 box;
    int code = range2d(*ref, box);
    // Catches point arrays whose coordinates were unusable and never set the box. The corners are
    // written only on CL_OK.
    if (code == CL_OK && box.empty())
        code = CL_INVALID;
    if (code == CL_OK)
        *low = box.low, *high = box.high;
    set_status(status, code);
}

double c2d_ellipse_angle(double major_radius, double axis_ratio, double angle, int direction, int *status) {
    if (direction != 0 && direction != 1) {
        set_status(status, CL_BAD_ARGUMENT);
        return angle;
    }
    // The negated comparisons also reject NaN. On an error the angle is returned unchanged.
    if (!(major_radius >= tol) || !(axis_ratio > 0.0) || axis_ratio > 1.0 || !std::isfinite(angle)) {
        set_status(status, CL_DEGENERATE);
        return angle;
    }
    // A polar angle p and a parameter t of the same point: tan p = ratio * tan t, in one quadrant.
    double r = direction == 1 ? std::atan2(std::sin(angle), axis_ratio * std::cos(angle))
                              : std::atan2(axis_ratio * std::sin(angle), std::cos(angle));
    set_status(status, CL_OK);
    // atan2 answers within one turn, so the turns of the input are added back. An angle of 2 pi
    // gives r near 0 and returns as 2 pi. With ratio 0.5, polar pi/4 becomes about 1.107.
    return r + two_pi * std::round((angle - r) / two_pi);
}
