// The B-spline surface reader of dgnconv3 and the iso-curve trimming (convbspsurf.h).
#include "xlate/conv/convbspsurf.h"

#include "xlate/conv/convframe.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Scales stored 32-bit integers to fractions: 1073741824 becomes 0.5, and the largest positive
// value stays just below 1.
constexpr double fraction_unit = 4.656612875245797e-10; // 2^-31
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

bool ok(int status) { return status == CL_OK; }

// The stored knots of one direction as doubles, those at 0 or 1 dropped.
std::vector<double> interior_knots(const std::int32_t *stored, int count) {
    std::vector<double> out;
    // The pointer is tested in the loop condition, so a null array gives an empty list whatever
    // the count. Repeated interior knots are all kept, because their multiplicity shapes the
    // surface.
    for (int i = 0; stored && i < count; ++i) {
        double k = stored[i] * fraction_unit;
        if (!conv_within_library_tolerance(k, 0.0) && !conv_within_library_tolerance(k, 1.0))
            out.push_back(k);
    }
    return out;
}

// The knot vector of order + poles values of a direction.
bool knot_vector(int order, int poles, const std::vector<double> &stored, int periodic, std::vector<double> *out) {
    // The vector has its full length before any knot is copied, and the copy is capped at that
    // length. With order 4, 6 poles and two stored knots, ten values go to conv_stored_knots: the
    // two knots in front and eight zeros, to be completed in place.
    out->assign(static_cast<std::size_t>(order + poles), 0.0);
    if (!stored.empty()) {
        std::copy_n(stored.begin(), std::min<std::size_t>(stored.size(), out->size()), out->begin());
        return conv_stored_knots(order, poles, periodic, out->data()) == 0;
    }
    return conv_uniform_knots(order, poles, periodic, out->data()) == 0;
}

// A one-member boundary record over a new line string (2D or 3D) of the points.
template <class S, class P>
bool boundary_of(const std::vector<P> &points, GTypeKind kind, GComplexString *out) {
    auto *s = static_cast<S *>(c2d_alloc(sizeof(S)));
    auto *pts = static_cast<P *>(c2d_alloc(points.size() * sizeof(P)));
    auto *member = static_cast<GeomRef *>(c2d_alloc(sizeof(GeomRef)));
    // Nothing is linked before all three blocks exist, so a failure leaves the output record as it
    // was. On success the blocks belong to that record.
    if (!s || !pts || !member) {
        c2d_free(s), c2d_free(pts), c2d_free(member);
        return false;
    }
    std::copy(points.begin(), points.end(), pts);
    s->points = pts;
    s->pointCount = static_cast<std::uint32_t>(points.size());
    s->closureClass = 2;
    *member = {s, kind};
    *out = GComplexString{member, 1, 2, 0};
    return true;
}

// Both boundary lists of the surface: each polygon in parameter space and evaluated on it.
bool add_boundaries(const BspSurfaceParts &parts, GBspSurface *s) {
    std::size_t n = parts.boundaries.size();
    if (!n)
        return true;
    s->paramBoundaries = static_cast<GComplexString *>(c2d_alloc(n * sizeof(GComplexString)));
    s->boundaries = static_cast<GComplexString *>(c2d_alloc(n * sizeof(GComplexString)));
    if (!s->paramBoundaries || !s->boundaries)
        return false;
    // The two counts double as the next free index, so they must be zero on entry. Each is raised
    // only once its boundary is complete; after a failure they therefore cover finished entries
    // only, and the caller frees the surface with what it holds.
    for (const std::vector<Point2d> &b : parts.boundaries) {
        std::vector<Point2d> flat = b;
        int kept = 0;
        conv_remove_repeated_points_2d(static_cast<int>(flat.size()), flat.data(), &kept);
        flat.resize(static_cast<std::size_t>(kept));
        std::vector<Point3d> model;
        for (const Point2d &uv : flat) {
            Point3d p;
            int status = CL_OK;
            cl_bspsurface_point(s, uv.x, uv.y, &p, &status);
            if (!ok(status))
                return false;
            model.push_back(p);
        }
        // Points that differ in (u, v) can meet in space, for example along an edge of the surface
        // that shrinks to one point. The model list is therefore thinned again and may end up
        // shorter than the parameter list.
        conv_remove_repeated_points(static_cast<int>(model.size()), model.data(), &kept);
        model.resize(static_cast<std::size_t>(kept));
        if (!boundary_of<GLineString2d>(flat, GTypeKind::GLineString2d, &s->paramBoundaries[s->paramBoundaryCount]))
            return false;
        ++s->paramBoundaryCount;
        if (!boundary_of<GLineString>(model, GTypeKind::GLineString, &s->boundaries[s->boundaryCount]))
            return false;
        ++s->boundaryCount;
    }
    return true;
}

// The poles of one column (fixed u index) or one row of the net, with their weights.
void line_of_net(const BspSurfaceParts &p, bool column, int index, std::vector<Point3d> *poles,
                 std::vector<double> *weights) {
    int n = column ? p.vPoles : p.uPoles;
    for (int k = 0; k < n; ++k) {
        // Pole (i, j) lies at j * uPoles + i. In a net of 4 by 3 poles, column 1 is at 1, 5 and 9,
        // and row 1 is at 4, 5, 6 and 7.
        std::size_t at = column ? static_cast<std::size_t>(k) * p.uPoles + index
                                : static_cast<std::size_t>(index) * p.uPoles + k;
        poles->push_back(p.poles[at]);
        if (p.rational)
            weights->push_back(p.weights[at]);
    }
}

} // namespace

// The net's size picks the result: one pole gives a point, a single row or column a curve,
// anything larger a surface. The output is cleared first, so it is defined on the early failures
// too.
int MakeBspSurfaceGeometry(const BspSurfaceParts &p, GeomRef *out) {
    *out = no_geometry;
    // These checks carry the indexing below: the pole list must cover the whole net, and a
    // rational net needs at least one weight for each pole.
    if (p.uOrder < 2 || p.vOrder < 2 || p.uPoles <= 0 || p.vPoles <= 0 ||
        p.poles.size() < static_cast<std::size_t>(p.uPoles) * p.vPoles ||
        (p.rational && p.weights.size() < p.poles.size()))
        return 0;
    if (p.uPoles == 1 && p.vPoles == 1) {
        GeomRef point;
        return MakePointOrLine(p.poles[0], p.poles[0], &point) ? (*out = point, 1) : 0;
    }
    if (p.uPoles == 1 || p.vPoles == 1) {
        // With a single u pole the net is one column that runs along v, so order, knots and the
        // closed and periodic flags must all come from v; with a single v pole they all come from
        // u.
        bool along_v = p.uPoles == 1;
        std::vector<Point3d> poles;
        std::vector<double> weights;
        line_of_net(p, along_v, 0, &poles, &weights);
        const std::vector<double> &knots = along_v ? p.vKnots : p.uKnots;
        return MakeBspCurveGeometry(
            along_v ? p.vOrder : p.uOrder, static_cast<int>(knots.size()), knots.empty() ? nullptr : knots.data(),
            static_cast<int>(poles.size()), poles.data(), p.rational ? weights.data() : nullptr,
            along_v ? p.closedV : p.closedU, p.rational, along_v ? p.periodicV : p.periodicU, out);
    }
    std::vector<Point3d> poles = p.poles;
    std::vector<double> weights = p.weights;
    int nu = p.uPoles, nv = p.vPoles;
    if (p.periodicU || p.periodicV) {
        int cu = 0, cv = 0;
        // The first call has no output arrays and only yields the sizes cu and cv; the second
        // fills arrays of that size. If either call answers 0, the poles go on as they were given.
        if (conv_close_pole_net(p.uOrder, p.vOrder, p.rational, nu, nv, p.periodicU, p.periodicV, p.poles.data(),
                                p.rational ? p.weights.data() : nullptr, &cu, &cv, nullptr, nullptr)) {
            std::vector<Point3d> closed(static_cast<std::size_t>(cu) * cv);
            std::vector<double> closed_weights(p.rational ? closed.size() : 0);
            if (conv_close_pole_net(p.uOrder, p.vOrder, p.rational, nu, nv, p.periodicU, p.periodicV, p.poles.data(),
                                    p.rational ? p.weights.data() : nullptr, &cu, &cv, closed.data(),
                                    p.rational ? closed_weights.data() : nullptr)) {
                // Poles, weights and both counts change together, only after the second call
                // succeeded, so they cannot disagree.
                poles.swap(closed);
                weights.swap(closed_weights);
                nu = cu, nv = cv;
            }
        }
    }
    std::vector<double> uk, vk;
    // This has to follow the closing of the net, because the knot vectors are sized by nu and nv,
    // which closing can change.
    if (!knot_vector(p.uOrder, nu, p.uKnots, p.periodicU, &uk) ||
        !knot_vector(p.vOrder, nv, p.vKnots, p.periodicV, &vk))
        return 0;
    GBspSurface s;
    int status = CL_OK;
    cl_bspsurface_from_poles(poles.data(), p.rational ? weights.data() : nullptr, uk.data(), vk.data(),
                             static_cast<std::uint32_t>(nu), static_cast<std::uint32_t>(nv), p.periodicU, p.uOrder,
                             p.vOrder, p.periodicV, 0, 0, &s, &status);
    if (!ok(status))
        return 0;
    int valid = 0;
    cl_valid(&s, 0, &valid, &status);
    // The block is requested before the checks, so that one branch can clean up after a bad
    // status, an invalid surface and a lack of memory alike.
    auto *block = static_cast<GBspSurface *>(c2d_alloc(sizeof(GBspSurface)));
    if (!ok(status) || !valid || !block) {
        c2d_free(block);
        cl_free(&s, &status);
        return 0;
    }
    // The closure classes are set before the copy, since the block takes the values s has at that
    // moment. From the copy on, the arrays s points to belong to the block; freeing s as well
    // would release them twice.
    if (p.closedU)
        s.uClosureClass = 3;
    if (p.closedV)
        s.vClosureClass = 3;
    *block = s;
    GeomRef made{block, GTypeKind::GBspSurface};
    // The boundaries are evaluated on the finished surface, so they come last. FreeGeometry then
    // releases the surface along with the boundaries already added.
    if (!add_boundaries(p, block)) {
        FreeGeometry(made);
        return 0;
    }
    *out = made;
    return 1;
}

// Flags and counts are read and checked first, then the poles are scaled and closed directions
// completed, and last come knots and boundaries. The result is built by MakeBspSurfaceGeometry
// from these values.
int UnpackBspSurface(const TelvElement *e, GeomRef *out) {
    *out = no_geometry;
    BspSurfaceParts p;
    auto uflags = telv_get<std::uint16_t>(e, TELV_BSP_FLAGS), vflags = telv_get<std::uint16_t>(e, TELV_BSP_V_FLAGS);
    // The low four bits hold the order less 2, so a stored 2 means order 4, a cubic. The rational
    // flag is taken from the u flags alone.
    p.uOrder = (uflags & 0xF) + 2, p.vOrder = (vflags & 0xF) + 2;
    p.closedU = (uflags & 0x80) ? 1 : 0, p.closedV = (vflags & 0x80) ? 1 : 0;
    p.rational = (uflags & 0x40) ? 1 : 0;
    int nu = telv_get<std::int16_t>(e, TELV_BSP_POLES), nv = telv_get<std::int16_t>(e, TELV_BSP_V_POLES);
    int ku = telv_get<std::int16_t>(e, TELV_BSP_KNOTS), kv = telv_get<std::int16_t>(e, TELV_BSP_V_KNOTS);
    const TelvComponents &c = e->lib.components;
    // Zero or negative pole counts must stop here: the counts size the vectors below, and poles[0]
    // is addressed without a further test.
    if (nu <= 0 || nv <= 0 || ku < 0 || kv < 0 || !c.poles || ((ku || kv) && !c.knots) || (p.rational && !c.weights))
        return 0;
    p.periodicU = p.closedU && ku == 0, p.periodicV = p.closedV && kv == 0;
    std::size_t n = static_cast<std::size_t>(nu) * nv;
    std::vector<Point3d> poles(n);
    // The points are written as a plain run of doubles from the first x on, which relies on
    // Point3d being three doubles without gaps.
    dgn_points_to_master(static_cast<int>(n), c.poles, nullptr, &poles[0].x);
    std::vector<double> weights;
    for (std::size_t i = 0; p.rational && i < n; ++i)
        weights.push_back(c.weights[i] * fraction_unit);
    auto pole = [&](int i, int j) { return static_cast<std::size_t>(j) * nu + i; };
    // A closed direction whose stored poles do not repeat their first column (row) gets it.
    bool append_u = p.closedU && (!la_points_equal(poles[0], poles[pole(nu - 1, 0)]) ||
                                  (p.rational && weights[0] != weights[pole(nu - 1, 0)]));
    int mu = nu + (append_u ? 1 : 0);
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < mu; ++i) {
            // Column nu exists only when a closing column is added, and it repeats column 0: four
            // poles in u become the columns 0, 1, 2, 3, 0.
            int from = i < nu ? i : 0;
            p.poles.push_back(poles[pole(from, j)]);
            if (p.rational)
                p.weights.push_back(weights[pole(from, j)]);
        }
    // This test reads p.poles, whose rows may already be one pole longer, so the last row starts
    // at (nv - 1) * mu and not at a multiple of nu.
    bool append_v = p.closedV && (!la_points_equal(p.poles[0], p.poles[static_cast<std::size_t>(nv - 1) * mu]) ||
                                  (p.rational && p.weights[0] != p.weights[static_cast<std::size_t>(nv - 1) * mu]));
    if (append_v) {
        // The first mu entries are row 0, and appending them in order makes the closing row. The
        // standard vector allows push_back of one of its own elements even when it has to grow.
        for (int i = 0; i < mu; ++i)
            p.poles.push_back(p.poles[static_cast<std::size_t>(i)]);
        for (int i = 0; p.rational && i < mu; ++i)
            p.weights.push_back(p.weights[static_cast<std::size_t>(i)]);
    }
    p.uPoles = mu, p.vPoles = nv + (append_v ? 1 : 0);
    p.uKnots = interior_knots(c.knots, ku);
    // Both directions share one array, with the v knots behind the u knots. The offset is the
    // stored count ku and not the size of p.uKnots, which is smaller once knots at 0 and 1 are
    // dropped.
    p.vKnots = interior_knots(c.knots ? c.knots + ku : nullptr, kv);
    bool regions = telv_get<std::uint16_t>(e, TELV_PROPERTIES) & TELV_PROP_HOLE;
    std::vector<std::vector<Point2d>> stored;
    for (std::int32_t b = 0; c.boundaries && b < c.boundaryCount; ++b) {
        const TelvBoundary *t = c.boundaries[b];
        if (!t || !t->pairs || t->count <= 0)
            continue; // counted by the header, not held by the file
        std::vector<Point2d> uv;
        for (int k = 0; k < t->count; ++k)
            uv.push_back({t->pairs[2 * k] * fraction_unit, t->pairs[2 * k + 1] * fraction_unit});
        int cls = 0, status = CL_OK;
        // The class is asked of the points as stored, before a closing point is added. Only class
        // 1 is kept, and a failed test skips that boundary without failing the surface.
        c2d_boundary_class(static_cast<std::uint32_t>(uv.size()), uv.data(), &cls, &status);
        if (!ok(status) || cls != 1)
            continue;
        if (uv.front().x != uv.back().x || uv.front().y != uv.back().y)
            uv.push_back(uv.front());
        stored.push_back(std::move(uv));
    }
    // Without the property bit the full parameter square goes in ahead of the stored polygons. It
    // depends on the header's count, so it is added even if every stored boundary was skipped.
    if (c.boundaryCount > 0 && !regions)
        p.boundaries.push_back({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    for (auto &b : stored)
        p.boundaries.push_back(std::move(b));
    return MakeBspSurfaceGeometry(p, out);
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGBspSurface(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    ConvLoadedCopy copy(call.element);
    GeomRef geometry = no_geometry;
    // Unpacking works on the loaded copy's element. The message number tells the failures apart:
    // 14 when there is no working copy, 8 when there is one but it could not be loaded or
    // unpacked.
    if (!copy.loaded() || !UnpackBspSurface(copy.work.get(), &geometry)) {
        conv_write_message(copy.work ? 8 : 14, call.type);
        return 0;
    }
    // A degenerate net has given a curve or a point here, which goes out by the shared path for
    // converted geometry.
    if (geometry.kind != GTypeKind::GBspSurface)
        return conv_hand_out_converted(call, geometry);
    GType *record = nullptr;
    // The transform is applied to the geometry before the record is made from it. Until the record
    // exists this function owns the geometry, so a failure of either step has to free it.
    if ((call.transform && !TransformSurfaceGeometry(geometry, call.transform)) ||
        !conv_make_record(geometry.kind, geometry.geometry, call.element, &record)) {
        FreeGeometry(geometry);
        conv_write_message(5, call.type);
        return 0;
    }
    return conv_hand_out(call, record);
}

namespace {

// The line value is the position along the iso-line, 0 at its start and 1 at its end; sorting and
// cutting go by it.
struct Crossing {
    double line, boundary;
    int index;
};

} // namespace

// The iso-line is intersected with each boundary in parameter space, the crossings become sorted
// cuts, and a walk from 0 to 1 switches between outside and inside at each cut. Pieces found
// inside are cut from the curve and handed to the caller, who owns them and the array.
int TrimIsoCurve(const GComplexString &iso, int direction, double t, int boundary_count,
                 const GComplexString *param_boundaries, const GComplexString *model_boundaries, int outer,
                 int *item_count, GeomRef **items) {
    *item_count = 0;
    *items = nullptr;
    // The range test is written in the positive and then negated so that a NaN, which fails both
    // comparisons, is refused too.
    if ((direction != 0 && direction != 1) || !(t >= 0.0 && t <= 1.0) || !iso.members || !iso.memberCount)
        return 0;
    std::vector<GeomRef> pieces;
    // Pieces collected so far are owned here until hand_out succeeds, so an exit after the first
    // piece must go through this. The outputs still hold 0 and null then.
    auto fail = [&]() {
        for (const GeomRef &g : pieces)
            FreeGeometry(g);
        return 0;
    };
    auto hand_out = [&]() {
        // A curve wholly outside the region is a success with a count of 0 and a null array, so
        // callers must look at the count before the array.
        if (pieces.empty())
            return 1;
        auto *array = static_cast<GeomRef *>(c2d_alloc(pieces.size() * sizeof(GeomRef)));
        if (!array)
            return fail();
        std::copy(pieces.begin(), pieces.end(), array);
        *item_count = static_cast<int>(pieces.size());
        *items = array;
        return 1;
    };
    auto copy_whole = [&]() {
        for (std::uint32_t i = 0; i < iso.memberCount; ++i) {
            GeomRef copy;
            if (!CopyGeometry(iso.members[i], &copy))
                return fail();
            pieces.push_back(copy);
        }
        return hand_out();
    };
    if (boundary_count <= 0 || !param_boundaries)
        return copy_whole();
    if (!model_boundaries)
        return 0;
    // The line spans the whole parameter square: direction 0 with t = 0.25 runs from (0.25, 0) to
    // (0.25, 1).
    Point2d a = direction == 0 ? Point2d{t, 0} : Point2d{0, t}, b = direction == 0 ? Point2d{t, 1} : Point2d{1, t};
    std::vector<Crossing> crossings;
    crossings.reserve(50);
    std::vector<C2dHit> hits(64);
    for (int i = 0; i < boundary_count; ++i) {
        std::uint32_t n = 0;
        int status = CL_OK;
        c2d_boundary_line_intersect(&param_boundaries[i], &a, &b, hits.data(), static_cast<std::uint32_t>(hits.size()),
                                    &n, &status);
        // A count above the room offered means that hits were left out, so the array grows to that
        // count and the boundary is intersected again. The larger array serves the following
        // boundaries as well.
        if (ok(status) && n > hits.size()) {
            hits.resize(n);
            c2d_boundary_line_intersect(&param_boundaries[i], &a, &b, hits.data(), n, &n, &status);
        }
        if (!ok(status))
            continue;
        for (std::uint32_t k = 0; k < n; ++k)
            crossings.push_back({hits[k].lineParam, hits[k].boundaryParam, i});
    }
    auto at = [](double x, double y) { return conv_within_library_tolerance(x, y); };
    // Two crossings at the two ends, in either order, cut nothing off. The line u = 0.25 against
    // the full square as sole boundary is such a case.
    if (crossings.empty() || (crossings.size() == 2 && ((at(crossings[0].line, 0) && at(crossings[1].line, 1)) ||
                                                        (at(crossings[0].line, 1) && at(crossings[1].line, 0)))))
        return copy_whole();
    std::sort(crossings.begin(), crossings.end(), [](const Crossing &l, const Crossing &r) { return l.line < r.line; });
    // Every cut flips the inside state, so crossings that coincide within the tolerance must count
    // once: 0.3, 0.3, 0.7 becomes 0.3, 0.7. Comparing with the last cut alone is enough because
    // the crossings are sorted.
    std::vector<double> cuts;
    for (const Crossing &c : crossings)
        if (cuts.empty() || !at(cuts.back(), c.line))
            cuts.push_back(c.line);
    // The state at the start; a crossing at the start itself does not change it.
    int inside = 0, status = CL_OK;
    // A negative outer index is raised to 0 first, since the cast to unsigned would make it a huge
    // one.
    c2d_point_in_region(&a, param_boundaries, static_cast<std::uint32_t>(std::max(outer, 0)),
                        static_cast<std::uint32_t>(boundary_count), 2 * la_tolerance(), &inside, &status);
    if (!ok(status))
        return fail();
    if (at(cuts.front(), 0.0))
        cuts.erase(cuts.begin());
    // The iso-curve's parameter of an iso-line parameter.
    GeomRef curve = iso.members[0];
    double lo = 0, hi = 1;
    cl_curve_param_range(&curve, &lo, &hi, &status);
    if (!ok(status))
        return fail();
    // Cuts are fractions of the iso-line, while the curve has its own range. With a range of 2 to
    // 6, the cut 0.25 becomes parameter 3.
    auto param = [&](double s) { return lo + s * (hi - lo); };
    double from = 0.0;
    // The end of the line closes the last interval. If the last crossing already lies at 1, that
    // interval has no length within the tolerance and the test below drops it.
    cuts.push_back(1.0);
    // With cuts at 0.3 and 0.7, a start outside gives the one piece 0.3 to 0.7; a start inside
    // gives 0 to 0.3 and 0.7 to 1.
    for (double to : cuts) {
        if (inside && to > from && !at(to, from)) {
            GeomRef piece;
            cl_sub_curve(&curve, param(from), param(to), &piece, &status);
            if (!ok(status))
                return fail();
            pieces.push_back(piece);
        }
        inside = !inside;
        from = to;
    }
    return hand_out();
}
