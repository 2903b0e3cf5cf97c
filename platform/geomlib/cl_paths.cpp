// curvelib1: curves by parameter: ranges, points, pieces, meetings with a segment, projections
// onto a plane and arcs re-ended (curvelib1.h).
#include "platform/geomlib/cl_bspline.h"

#include <algorithm>
#include <vector>

using namespace geomlib;

namespace {

// An arc's end in the positive sense from its start.
double arc_end(const GArc &a) {
    // Full turns are added until the end is no longer below the start: start 5 and end 1 give 1 +
    // 2π, about 7.283. An end already above the start is returned as it is, even when it lies more
    // than a turn away.
    double end = a.endAngle;
    while (end < a.startAngle)
        end += two_pi;
    // Equal angles mean a whole turn, not an empty arc, so start 0 and end 0 give the range 0 to
    // 2π.
    return end == a.startAngle ? end + two_pi : end;
}

// Gives the parameter range of a curve and doubles as its validity check: point_of and piece_of
// call it first and then read the record without testing it again. The two outputs are written
// only when the result is CL_OK.
int range_of(const GeomRef &g, double *a, double *b) {
    if (!g.geometry)
        return CL_BAD_ARGUMENT;
    switch (g.kind) {
    case GTypeKind::GLine: {
        auto &l = *static_cast<const GLine *>(g.geometry);
        *a = l.startParam, *b = l.endParam;
        return CL_OK;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(g.geometry);
        // Each segment takes one unit of parameter, so 4 points give the range 0 to 3. Fewer than
        // two points leave no segment to walk along.
        if (!s.points || s.pointCount < 2)
            return CL_INVALID;
        *a = 0.0, *b = s.pointCount - 1.0;
        return CL_OK;
    }
    case GTypeKind::GEllipse: *a = 0.0, *b = two_pi; return CL_OK;
    case GTypeKind::GArc: {
        auto &arc = *static_cast<const GArc *>(g.geometry);
        *a = arc.startAngle, *b = arc_end(arc);
        return CL_OK;
    }
    case GTypeKind::GBspCurve: {
        auto *c = static_cast<const GBspCurve *>(g.geometry);
        // The knots may be indexed only after this test. The range runs from knot order - 1 to
        // knot poleCount: for order 4 and 7 poles, from knots[3] to knots[7].
        if (!bspcurve_usable(c))
            return CL_INVALID;
        *a = c->knots[c->order - 1], *b = c->knots[c->poleCount];
        return CL_OK;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(g.geometry);
        // Each member takes one unit of parameter whatever its own length or range, and member_at
        // turns that unit back into the member's own parameter.
        if (!s.members || !s.memberCount)
            return CL_INVALID;
        *a = 0.0, *b = s.memberCount;
        return CL_OK;
    }
    default: return CL_BAD_KIND;
    }
}

// Member i of a complex string and the member's own parameter of the string's parameter t.
int member_at(const GComplexString &s, double t, std::uint32_t *i, double *local) {
    // The index is held to the last member so that the end of the string still has an owner. With
    // 3 members, t = 3 gives member 2 with a fraction of 1, which is that member's end; t = 1.25
    // gives member 1, a quarter of the way along. The string must have at least one member, or
    // memberCount - 1 would wrap round; range_of has checked that before the calls made here.
    double f = std::floor(t);
    *i = f < 0 ? 0 : std::min<std::uint32_t>(s.memberCount - 1, static_cast<std::uint32_t>(f));
    double a, b;
    int code = range_of(s.members[*i], &a, &b);
    if (code == CL_OK)
        *local = a + (t - *i) * (b - a);
    return code;
}

int point_of(const GeomRef &g, double t, Point3d *p) {
    // The range is fetched only for the checks it makes; t is not clamped to it. A parameter
    // outside the range therefore extends a line, or the first or last segment of a line string,
    // in its own direction.
    double a, b;
    int code = range_of(g, &a, &b);
    if (code != CL_OK)
        return code;
    switch (g.kind) {
    case GTypeKind::GLine: {
        // The direction is brought to unit length, so a line's parameter is a distance from its
        // origin, however long the stored direction is.
        auto &l = *static_cast<const GLine *>(g.geometry);
        *p = l.origin + t * unit(l.direction);
        return CL_OK;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(g.geometry);
        // The segment index stops at pointCount - 2 so that i + 1 stays inside the array. With 4
        // points, t = 3 gives f = 2 and a fraction of 1, which lands on the last point.
        double f = std::clamp(std::floor(t), 0.0, s.pointCount - 2.0);
        auto i = static_cast<std::uint32_t>(f);
        *p = s.points[i] + (t - f) * (s.points[i + 1] - s.points[i]);
        return CL_OK;
    }
    case GTypeKind::GEllipse:
    // An arc is evaluated through its GEllipse part; its start and end angles play no role here.
    // Reading the untyped pointer as a GEllipse needs that part to sit at the very start of GArc.
    case GTypeKind::GArc: cl_ellipse_point(static_cast<const GEllipse *>(g.geometry), t, p, &code); return code;
    case GTypeKind::GBspCurve:
        curve_point_and_tangent(static_cast<const GBspCurve *>(g.geometry), t, p, nullptr);
        return CL_OK;
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(g.geometry);
        std::uint32_t i;
        double local;
        // A member may itself be a complex string, so the call goes down until it meets a simple
        // curve.
        code = member_at(s, t, &i, &local);
        return code == CL_OK ? point_of(s.members[i], local, p) : code;
    }
    default: return CL_BAD_KIND;
    }
}

// --- b-spline pieces --------------------------------------------------------------------------

struct Hcurve {
    // The x, y and z of each pole are already multiplied by its w. In that form knot insertion is
    // a plain linear blend of four numbers, also for a rational curve; bspline_piece divides by w
    // at the end.
    std::vector<Hpoint> poles;
    std::vector<double> knots;
    int order;
};

// Inserts u until it appears order - 1 times (Boehm).
void insert_to_degree(Hcurve &c, double u) {
    // p is the degree. Each round adds one knot and one pole and leaves the shape unchanged, so
    // the rule that knots = poles + order holds throughout.
    int p = c.order - 1;
    for (;;) {
        // Knots are compared exactly: a u that differs from a knot only by rounding counts as a
        // new value and gets its own p insertions.
        int s = static_cast<int>(std::count(c.knots.begin(), c.knots.end(), u));
        // With p equal knots the curve passes through a pole at u, which is what lets
        // bspline_piece cut the pole list there. A knot that is already repeated often enough
        // needs no work.
        if (s >= p)
            return;
        // k is the last index whose knot is not above u, so u falls between knots k and k + 1.
        auto k = static_cast<int>(std::upper_bound(c.knots.begin(), c.knots.end(), u) - c.knots.begin()) - 1;
        std::vector<Hpoint> q(c.poles.size() + 1);
        for (int i = 0; i <= k - p; ++i)
            q[i] = c.poles[i];
        // Only the poles whose influence reaches u are blended. For order 3, knots 0 0 0 1 1 1 and
        // u = 0.5, s is 0 and k is 2, so i runs over 1 and 2 with a = 0.5: the new poles are the
        // midpoints of the two legs. The second round has s = 1 and k = 3 and adds the midpoint of
        // those two, which is the curve point.
        for (int i = k - p + 1; i <= k - s; ++i) {
            double denom = c.knots[i + p] - c.knots[i];
            double a = denom > 0 ? (u - c.knots[i]) / denom : 0.0;
            const Hpoint &x = c.poles[i - 1], &y = c.poles[i];
            q[i] = {(1 - a) * x.x + a * y.x, (1 - a) * x.y + a * y.y, (1 - a) * x.z + a * y.z, (1 - a) * x.w + a * y.w};
        }
        // The remaining poles keep their values and move up by one place.
        for (std::size_t i = k - s + 1; i < q.size(); ++i)
            q[i] = c.poles[i - 1];
        c.poles = std::move(q);
        // Placing u just after index k keeps the knots in ascending order, which the binary
        // searches rely on.
        c.knots.insert(c.knots.begin() + k + 1, u);
    }
}

// Cuts out the piece from t0 to t1 without approximation: both ends become knots of multiplicity p
// in a working copy, the poles between them are taken, and the ends are closed with order equal
// knots. The source curve is left as it is.
int bspline_piece(const GBspCurve &c, double t0, double t1, GeomRef *out) {
    Hcurve h{{}, std::vector<double>(c.knots, c.knots + c.knotCount), c.order};
    curve_hpoints(&c, h.poles);
    insert_to_degree(h, t0);
    insert_to_degree(h, t1);
    int p = c.order - 1;
    // The last knot equal to t0 and the first equal to t1 bound the piece. Cutting the order 3
    // curve on knots 0 0 0 1 1 1 from 0 to 0.5 gives the knots 0 0 0 0.5 0.5 1 1 1, so last0 = 2,
    // first1 = 3 and poles 0 to 2 are kept.
    auto last0 = static_cast<int>(std::upper_bound(h.knots.begin(), h.knots.end(), t0) - h.knots.begin()) - 1;
    auto first1 = static_cast<int>(std::lower_bound(h.knots.begin(), h.knots.end(), t1) - h.knots.begin());
    int from = last0 - p, to = first1 - 1;
    // A piece needs at least as many poles as its order, and both ends of the run must exist in
    // the pole list.
    if (from < 0 || to >= static_cast<int>(h.poles.size()) || to - from + 1 < c.order)
        return CL_DEGENERATE;
    std::vector<Point3d> poles;
    std::vector<double> weights, knots(static_cast<std::size_t>(c.order), t0);
    for (int i = from; i <= to; ++i) {
        const Hpoint &q = h.poles[static_cast<std::size_t>(i)];
        poles.push_back({q.x / q.w, q.y / q.w, q.z / q.w});
        weights.push_back(q.w);
    }
    // Only knots strictly between the ends are copied, since the ends are written order times
    // each. The piece thus keeps the parameter values of the source curve.
    for (int i = last0 + 1; i < first1; ++i)
        knots.push_back(h.knots[static_cast<std::size_t>(i)]);
    knots.insert(knots.end(), static_cast<std::size_t>(c.order), t1);
    GBspCurve piece;
    int code = CL_OK;
    // Weights are passed on only if the source had them, so a piece of a curve without weights is
    // built without them too.
    cl_bspcurve_from_poles(poles.data(), c.weights ? weights.data() : nullptr, knots.data(),
                           static_cast<std::uint32_t>(poles.size()), 0, c.order, 0, &piece, &code);
    return code == CL_OK ? put_record(piece, GTypeKind::GBspCurve, out) : code;
}

// Declared early because chain_piece and piece_of call each other: a member of a complex string is
// cut like any other curve.
int piece_of(const GeomRef &g, double t0, double t1, GeomRef *out);

// Cuts the first member from l0, the last up to l1, and takes the members between them over their
// whole range. For t0 = 0.5 and t1 = 2 the result is the second half of member 0 and all of member
// 1.
int chain_piece(const GComplexString &s, double t0, double t1, GeomRef *out) {
    std::uint32_t i0, i1;
    double l0, l1;
    int code = member_at(s, t0, &i0, &l0);
    if (code == CL_OK)
        code = member_at(s, t1, &i1, &l1);
    if (code != CL_OK)
        return code;
    // Without this step the last piece would have no length and piece_of would turn the whole
    // request down as CL_DEGENERATE. At the very end of the string member_at already gives the
    // last member, so nothing is moved back.
    if (i1 > i0 && t1 == static_cast<double>(i1)) { // ends at the start of member i1: the end of the one before
        --i1;
        double a;
        range_of(s.members[i1], &a, &l1);
    }
    // The count starts at zero and rises only after a piece is complete, so on failure cl_free
    // visits just the members that were really made.
    GComplexString r{new_array<GeomRef>(i1 - i0 + 1), 0, 1, 0};
    if (!r.members)
        return CL_NO_MEMORY;
    for (std::uint32_t i = i0; i <= i1 && code == CL_OK; ++i) {
        double a, b;
        range_of(s.members[i], &a, &b);
        code = piece_of(s.members[i], i == i0 ? l0 : a, i == i1 ? l1 : b, &r.members[r.memberCount]);
        if (code == CL_OK)
            ++r.memberCount;
    }
    // Closure is worked out afresh, because a piece of a closed string is usually open.
    if (code == CL_OK)
        cl_classify_closure(&r, &code);
    if (code != CL_OK) {
        // The release has its own status variable so that the caller gets the code of the step
        // that failed.
        int ignored;
        cl_free(&r, &ignored);
        return code;
    }
    return put_record(r, GTypeKind::GComplexString, out);
}

int piece_of(const GeomRef &g, double t0, double t1, GeomRef *out) {
    double a, b;
    int code = range_of(g, &a, &b);
    if (code != CL_OK)
        return code;
    // A request reaching past the curve is trimmed to it: on a range of 0 to 3, asking for -1 to 2
    // gives 0 to 2, while 4 to 5 becomes 3 to 3 and is refused below.
    t0 = std::clamp(t0, a, b), t1 = std::clamp(t1, a, b);
    // Written as a negation so that a NaN parameter is refused as well.
    if (!(t0 < t1))
        return CL_DEGENERATE;
    switch (g.kind) {
    case GTypeKind::GLine: {
        GLine l = *static_cast<const GLine *>(g.geometry);
        // Origin and direction stay, so a parameter names the same point on the piece as on the
        // source line.
        l.startParam = t0, l.endParam = t1;
        return make_block(l, GTypeKind::GLine, out) ? CL_OK : CL_NO_MEMORY;
    }
    case GTypeKind::GLineString: {
        auto &s = *static_cast<const GLineString *>(g.geometry);
        std::vector<Point3d> pts;
        Point3d p;
        point_of(g, t0, &p);
        pts.push_back(p);
        // Vertices strictly between the ends are kept, so a cut that falls on a vertex does not
        // store it twice. From 0.5 to 3 the result is the point at 0.5, vertices 1 and 2, and the
        // point at 3.
        for (std::uint32_t i = 0; i < s.pointCount; ++i)
            if (i > t0 && i < t1)
                pts.push_back(s.points[i]);
        point_of(g, t1, &p);
        pts.push_back(p);
        GLineString r{nullptr, 0, 1, s.planarityClass};
        if (!dup_array(pts.data(), pts.size(), &r.points))
            return CL_NO_MEMORY;
        r.pointCount = static_cast<std::uint32_t>(pts.size());
        // The closure class starts as 1 and becomes 2 when the first and last points coincide.
        if (la_points_equal(pts.front(), pts.back()))
            r.closureClass = 2;
        return put_record(r, GTypeKind::GLineString, out);
    }
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: {
        // A piece of an ellipse is returned as an arc, even when it covers the full turn. The
        // source's ellipse part is copied whole, so the angles keep their meaning.
        GArc arc{};
        static_cast<GEllipse &>(arc) = *static_cast<const GEllipse *>(g.geometry);
        arc.startAngle = t0, arc.endAngle = t1;
        return make_block(arc, GTypeKind::GArc, out) ? CL_OK : CL_NO_MEMORY;
    }
    case GTypeKind::GBspCurve: return bspline_piece(*static_cast<const GBspCurve *>(g.geometry), t0, t1, out);
    case GTypeKind::GComplexString: return chain_piece(*static_cast<const GComplexString *>(g.geometry), t0, t1, out);
    default: return CL_BAD_KIND;
    }
}

// --- meetings with a segment ------------------------------------------------------------------

// The parameter spans a curve is searched over: one per segment of a line string, per member
// piece of a complex string, per knot span (subdivided) of a b-spline, 32 for an ellipse.
void search_spans(const GeomRef &g, double a, double b, std::vector<std::pair<double, double>> &out) {
    // The search that follows finds one minimum per span, so a curve that can approach the segment
    // several times has to be divided finely enough to keep those approaches apart. A line needs a
    // single span.
    int pieces = 1;
    switch (g.kind) {
    case GTypeKind::GLineString: pieces = static_cast<int>(b - a); break;
    case GTypeKind::GEllipse:
    case GTypeKind::GArc: pieces = 32; break;
    case GTypeKind::GBspCurve: {
        auto &c = *static_cast<const GBspCurve *>(g.geometry);
        // Knot spans of no length are skipped. An order 4 curve with 7 poles has at most 4 spans
        // in its range, hence at most 32 search spans.
        for (std::uint32_t k = c.order - 1u; k < c.poleCount; ++k)
            if (c.knots[k + 1] > c.knots[k])
                for (int j = 0; j < 8; ++j) {
                    double w = (c.knots[k + 1] - c.knots[k]) / 8;
                    out.push_back({c.knots[k] + j * w, c.knots[k] + (j + 1) * w});
                }
        return;
    }
    case GTypeKind::GComplexString: {
        auto &s = *static_cast<const GComplexString *>(g.geometry);
        for (std::uint32_t i = 0; i < s.memberCount; ++i) {
            double ma, mb;
            // A member without a usable range adds no spans, and the search goes on with the
            // others.
            if (range_of(s.members[i], &ma, &mb) != CL_OK)
                continue;
            std::vector<std::pair<double, double>> local;
            search_spans(s.members[i], ma, mb, local);
            // Maps the member's parameter to the string's, the reverse of member_at: parameter 1
            // on member 2 with range 0 to 4 becomes 2 + 1/4 = 2.25.
            for (auto &[x, y] : local)
                out.push_back({i + (x - ma) / (mb - ma), i + (y - ma) / (mb - ma)});
        }
        return;
    }
    default: break;
    }
    for (int j = 0; j < pieces; ++j)
        out.push_back({a + j * (b - a) / pieces, a + (j + 1) * (b - a) / pieces});
}

struct Nearest {
    // The segment parameter is a distance from the segment's origin along its unit direction.
    double distance, segmentParam;
    Point3d curvePoint, segmentPoint;
};

Nearest nearest_on_segment(const GLine &s, const Point3d &p) {
    Point3d d = unit(s.direction);
    // The foot of the perpendicular is held within the segment, whose two parameters may come in
    // either order. For a segment along x from 0 to 10 and the point (12, 3, 0), t drops from 12
    // to 10 and the distance is √13, about 3.606.
    double t = std::clamp(dot(p - s.origin, d), std::min(s.startParam, s.endParam), std::max(s.startParam, s.endParam));
    Point3d q = s.origin + t * d;
    return {norm(p - q), t, p, q};
}

} // namespace

void cl_curve_param_range(const GeomRef *curve, double *start, double *end, int *status) {
    if (!curve || !start || !end)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, range_of(*curve, start, end));
}

void cl_curve_point_at(const GeomRef *curve, double param, Point3d *point, int *status) {
    if (!curve || !point)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, point_of(*curve, param, point));
}

void cl_sub_curve(const GeomRef *curve, double first, double second, GeomRef *out, int *status) {
    if (!curve || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    set_status(status, piece_of(*curve, first, second, out));
}

void cl_axis_segment(const Point3d *origin, const Vector3d *direction, const Point3d *low, const Point3d *high,
                     GLine *out, int *status) {
    if (!origin || !direction || !low || !high || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    Point3d d = unit(la_as_point(*direction));
    if (is_zero(d))
        return set_status(status, CL_DEGENERATE);
    Point3d corners[8];
    la_box_corners(*low, *high, corners);
    // The segment covers the box's extent along the axis plus one box diagonal at each end. For
    // the unit cube at the origin and the z axis, the extent 0 to 1 becomes about -1.732 to 2.732.
    double lo = INFINITY, hi = -INFINITY, margin = norm(*high - *low);
    for (const Point3d &c : corners) {
        double t = dot(c - *origin, d);
        lo = std::fmin(lo, t), hi = std::fmax(hi, t);
    }
    *out = GLine{*origin, d, lo - margin, hi + margin};
    // A box shrunk to a single point gives no extent and no margin; a length of 1 keeps the end
    // above the start.
    if (!(out->endParam > out->startParam))
        out->endParam = out->startParam + 1.0;
    set_status(status, CL_OK);
}

void cl_curve_segment_intersect(const GeomRef *curve, const GLine *segment, ClCurveHit *hits, std::uint32_t room,
                                std::uint32_t *count, double *min_distance, int *status) {
    // hits may be null when room is 0, which lets a caller ask only for the count and the least
    // distance.
    if (!curve || !segment || !count || !min_distance || (room && !hits))
        return set_status(status, CL_BAD_ARGUMENT);
    double a, b;
    int code = range_of(*curve, &a, &b);
    if (code != CL_OK)
        return set_status(status, code);
    Point3d low, high;
    cl_range_geom(curve, &low, &high, &code);
    if (code != CL_OK)
        return set_status(status, code);
    double size = norm(high - low) + std::fabs(segment->endParam - segment->startParam);
    // The tolerance grows with the size of the curve and segment, since rounding errors do too,
    // but does not fall below the plain length tolerance.
    double tolerance = la_length_tolerance * std::fmax(1.0, size);
    std::vector<std::pair<double, double>> spans;
    search_spans(*curve, a, b, spans);
    auto at = [&](double t) {
        Point3d p;
        point_of(*curve, t, &p);
        Nearest n = nearest_on_segment(*segment, p);
        return std::make_pair(n, t);
    };
    std::vector<std::pair<Nearest, double>> found;
    double least = INFINITY;
    for (auto [x, y] : spans) {
        // Golden-section search for the least distance within the span.
        const double g = 0.6180339887498949;
        // For a span of 0 to 1 the probes stand at 0.382 and 0.618. If the first is no farther
        // from the segment, the span becomes 0 to 0.618 and the old 0.382 serves as its upper
        // probe, so each step evaluates just one new point.
        double lo = x, hi = y, m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
        double f1 = at(m1).first.distance, f2 = at(m2).first.distance;
        // 80 steps shrink a span by a factor of about 2e-17, down to the precision of a double.
        for (int it = 0; it < 80 && hi - lo > 0; ++it) {
            if (f1 <= f2) {
                // The order matters: the upper probe must take over the old lower one before that
                // is computed anew.
                hi = m2, m2 = m1, f2 = f1, m1 = hi - g * (hi - lo), f1 = at(m1).first.distance;
            } else {
                lo = m1, m1 = m2, f1 = f2, m2 = lo + g * (hi - lo), f2 = at(m2).first.distance;
            }
        }
        auto best = at(0.5 * (lo + hi));
        // The search only closes in on a minimum at a span's end, so both ends are tested
        // directly. This catches a curve that touches the segment just where it starts or stops.
        for (double t : {x, y}) {
            auto end = at(t);
            if (end.first.distance < best.first.distance)
                best = end;
        }
        least = std::fmin(least, best.first.distance);
        if (best.first.distance <= tolerance)
            found.push_back(best);
    }
    std::sort(found.begin(), found.end(), [](const auto &l, const auto &r) { return l.second < r.second; });
    std::uint32_t n = 0;
    std::vector<Point3d> kept;
    for (auto &[near, t] : found) {
        // Neighbouring spans share an end, so a meeting there is found twice. Points closer than
        // 10 tolerances count as one meeting, and the sort above makes the lowest parameter the
        // one that is kept.
        if (std::any_of(kept.begin(), kept.end(),
                        [&](const Point3d &q) { return norm(q - near.curvePoint) <= 10 * tolerance; }))
            continue;
        kept.push_back(near.curvePoint);
        // Counting goes on when the array is full, so a count above room tells the caller how
        // large an array to bring.
        if (n < room)
            hits[n] = {t, near.segmentParam, near.curvePoint, near.segmentPoint};
        ++n;
    }
    *count = n;
    *min_distance = least;
    set_status(status, CL_OK);
}

void cl_project_to_plane(const GeomRef *curve, const Point3d *origin, const Vector3d *normal, GeomRef *out,
                         int *status) {
    if (!curve || !origin || !normal || !out)
        return set_status(status, CL_BAD_ARGUMENT);
    Point3d n = unit(la_as_point(*normal));
    if (is_zero(n))
        return set_status(status, CL_DEGENERATE);
    Transform3d t{};
    double along = dot(*origin, n);
    const double c[3] = {n.x, n.y, n.z};
    // Builds p - (p·n)n + (origin·n)n: the matrix removes the part along the normal and the shift
    // puts the plane's own height back. With normal z and a plane at height 5, (1, 2, 9) goes to
    // (1, 2, 0) and then to (1, 2, 5).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            t.m[i][j] = (i == j ? 1.0 : 0.0) - c[i] * c[j];
        t.t[i] = along * c[i];
    }
    t.scale = 1.0;
    cl_copy_transform_geom(curve, &t, out, status);
}

void cl_arc_end_at(GArc *arc, const Point3d *point, int *status) {
    if (!arc || !point)
        return set_status(status, CL_BAD_ARGUMENT);
    // Only a circular arc is accepted; an elliptical one gives CL_INVALID. The arc is changed
    // after every step has succeeded, and then only in its end angle.
    int circle = 0, code = CL_OK;
    cl_ellipse_is_circle(arc, &circle, &code);
    if (code == CL_OK && !circle)
        code = CL_INVALID;
    double angle = 0;
    if (code == CL_OK)
        cl_arc_angle(arc, point, &angle, &code);
    if (code == CL_OK)
        arc->endAngle = angle;
    set_status(status, code);
}
