// The geometry building helpers: points and lines, line strings, ellipses and arcs, b-splines,
// complex strings and their members, planes, curve tests, copies and transformations.
#include "xlate/conv/tests/conv_test.h"

#include "xlate/conv/convgeom.h"

#include "platform/geomlib/tests/samples.h"
#include "platform/geomlib/tests/expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180;

// A geometry freed at the end of the scope.
struct Made {
    // Starts with a null geometry, so a builder that refuses its input still leaves the destructor
    // a defined value to pass to FreeGeometry. Several tests below rely on this when they check a
    // failed call and let the scope end.
    GeomRef g{nullptr, GTypeKind(0)};
    Made() = default;
    explicit Made(GeomRef r) : g(r) {}
    // Two holders of one pointer would free it twice, so copy construction is deleted. Hand a
    // geometry on by copying g and then clearing it here.
    Made(const Made &) = delete;
    ~Made() { FreeGeometry(g); }
    // An unchecked cast: the type asked for must match g.kind, so tests assert the kind first
    // wherever the builder can choose between several.
    template <class K>
    K &as() {
        return *static_cast<K *>(g.geometry);
    }
};

// The caller owns the result and must free it. Coinciding ends give a point instead of a line,
// which one test below uses on purpose. The check is EXPECT because a fatal assertion cannot
// return from a function with a result.
GeomRef line(Point3d a, Point3d b) {
    GeomRef g;
    EXPECT_EQ(MakePointOrLine(a, b, &g), 1);
    return g;
}

// Matrices here are stored row by row, with the translation in the fourth element of each row,
// that is at indexes 3, 7 and 11.
const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

} // namespace

TEST(Building, PointsLinesAndLineStrings) {
    Made point;
    // The ends differ by 1e-12 in z, which counts as the same place, so a point comes back.
    ASSERT_EQ(MakePointOrLine({1, 2, 3}, {1, 2, 3 + 1e-12}, &point.g), 1);
    EXPECT_EQ(point.g.kind, GTypeKind::GPoint);
    expect_near(point.as<GPoint>().position, {1, 2, 3});

    struct Case {
        std::vector<Point3d> points;
        GTypeKind kind;
        // In these rows closure 2 goes with coinciding first and last points and 1 with an open
        // row. Planarity is 1 for the bent row and 2 for points on one line; the row that leaves
        // its plane, further down, gets 4.
        int closure, planarity; // line strings only
    } cases[] = {
        {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, GTypeKind::GPoint, 0, 0}, // five equal points
        {{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}, GTypeKind::GLine, 0, 0},
        {{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}, GTypeKind::GLineString, 2, 2}, // first and last coincide
        {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, GTypeKind::GLineString, 1, 1},
    };
    for (Case &c : cases) {
        Made made;
        // The builder picks the kind after dropping repeated neighbours: five equal points leave
        // one and make a point, while 0, 0, 1 along x leaves two and makes a line. The row 0, 1, 0
        // has no equal neighbours, so it stays a line string.
        ASSERT_EQ(MakeLineStringGeometry(int(c.points.size()), c.points.data(), &made.g), 1);
        EXPECT_EQ(made.g.kind, c.kind);
        // Points and lines have other bodies behind the pointer, so the two class fields may be
        // read for line strings alone.
        if (c.kind == GTypeKind::GLineString) {
            EXPECT_EQ(made.as<GLineString>().closureClass, c.closure);
            EXPECT_EQ(made.as<GLineString>().planarityClass, c.planarity);
        }
    }
    std::vector<Point3d> space{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, row{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    Made skew, straight, none;
    ASSERT_EQ(MakeLineStringGeometry(4, space.data(), &skew.g), 1);
    EXPECT_EQ(skew.as<GLineString>().planarityClass, 4);
    ASSERT_EQ(MakeLineStringGeometry(3, row.data(), &straight.g), 1);
    EXPECT_EQ(straight.as<GLineString>().planarityClass, 2);
    // A count of zero is refused even though the array pointer is good, and the result must stay
    // null.
    EXPECT_EQ(MakeLineStringGeometry(0, space.data(), &none.g), 0);
    EXPECT_EQ(none.g.geometry, nullptr);
}

TEST(Building, EllipsesAndArcs) {
    struct Case {
        Vector3d a, b;
        double start, sweep;
        GTypeKind kind;
        // Wanted angles lie within one turn: 350 plus 20 degrees ends at 10, and a start of -30
        // becomes 330. A negative sweep flips the normal instead, so 0 with -90 is expected as 0
        // to 90 about -z.
        double want_start, want_end; // arcs, radians
        double normal_z;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 0, 1, GTypeKind::GPoint, 0, 0, 0},
        {{2, 0, 0}, {0, 0, 0}, 0, 1, GTypeKind::GLine, 0, 0, 0}, // zero minor axis
        {{0, 0, 0}, {0, 3, 0}, 0, 1, GTypeKind::GLine, 0, 0, 0},
        {{2, 0, 0}, {0, 1, 0}, 0, 2 * pi, GTypeKind::GEllipse, 0, 0, 1},
        {{2, 0, 0}, {0, 1, 0}, 1, -2 * pi + 1e-11, GTypeKind::GEllipse, 0, 0, 1}, // a full turn within tolerance
        {{2, 0, 0}, {0, 1, 0}, 350 * degree, 20 * degree, GTypeKind::GArc, 350 * degree, 10 * degree, 1},
        {{2, 0, 0}, {0, 1, 0}, 0, -90 * degree, GTypeKind::GArc, 0, 90 * degree, -1},
        {{2, 0, 0}, {0, 1, 0}, -30 * degree, 60 * degree, GTypeKind::GArc, 330 * degree, 30 * degree, 1},
    };
    for (const Case &c : cases) {
        Made made;
        ASSERT_EQ(MakeEllipseOrArc({1, 1, 1}, c.a, c.b, c.start, c.sweep, &made.g), 1);
        // Fatal, because the checks that follow cast the geometry according to the wanted kind.
        ASSERT_EQ(made.g.kind, c.kind) << c.start << " " << c.sweep;
        if (c.kind == GTypeKind::GLine) {
            // With one zero axis the ellipse flattens to a line through the centre along the other
            // axis. For the axis (2, 0, 0) about (1, 1, 1) it runs from (-1, 1, 1) to (3, 1, 1).
            Vector3d along = la_is_zero(c.a) ? c.b : c.a;
            expect_near(conv_start_of(made.g), la_sub({1, 1, 1}, along));
            expect_near(conv_end_of(made.g), la_add({1, 1, 1}, along));
        }
        if (c.kind == GTypeKind::GArc) {
            EXPECT_NEAR(made.as<GArc>().startAngle, c.want_start, 1e-12);
            EXPECT_NEAR(made.as<GArc>().endAngle, c.want_end, 1e-12);
        }
        if (c.kind == GTypeKind::GArc || c.kind == GTypeKind::GEllipse) {
            // Arcs are read through the ellipse type too, which works as long as normal sits at
            // the same place in both bodies. The nearly full negative turn keeps +1: once it
            // counts as a whole ellipse, the sign of the sweep no longer flips the normal.
            EXPECT_EQ(made.as<GEllipse>().normal.z, c.normal_z);
        }
    }
    // A longer secondary axis becomes the major one; the arc keeps its end points.
    Made tall;
    ASSERT_EQ(MakeEllipseOrArc({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, 0, pi / 2, &tall.g), 1);
    ASSERT_EQ(tall.g.kind, GTypeKind::GArc);
    // The ratio is minor over major, here 1 / 2, so it shows that the axes were exchanged. Without
    // a matching shift of the angles, the end points checked next would move.
    EXPECT_NEAR(tall.as<GArc>().axisRatio, 0.5, 1e-15);
    expect_near(conv_start_of(tall.g), {1, 0, 0});
    expect_near(conv_end_of(tall.g), {0, 2, 0});
}

TEST(Building, BsplineCurves) {
    std::vector<Point3d> poles{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    Made few, single, point, open, ring, stored;
    // The first argument is the order. Order 5 needs at least five poles and there are four, so
    // nothing is built.
    EXPECT_EQ(MakeBspCurveGeometry(5, 0, nullptr, 4, poles.data(), nullptr, 0, 0, 0, &few.g), 0);
    EXPECT_EQ(MakeBspCurveGeometry(2, 0, nullptr, 1, poles.data(), nullptr, 0, 0, 0, &single.g), 0);
    EXPECT_EQ(MakeBspCurveGeometry(2, 0, nullptr, 0, poles.data(), nullptr, 0, 0, 0, &single.g), 0);
    // Order 1 with a single pole is the one short row that is accepted, and it gives a point
    // rather than a curve.
    ASSERT_EQ(MakeBspCurveGeometry(1, 0, nullptr, 1, poles.data(), nullptr, 0, 0, 0, &point.g), 1);
    EXPECT_EQ(point.g.kind, GTypeKind::GPoint);
    ASSERT_EQ(MakeBspCurveGeometry(3, 0, nullptr, 4, poles.data(), nullptr, 0, 0, 0, &open.g), 1);
    EXPECT_EQ(open.g.kind, GTypeKind::GBspCurve);
    // Without stored knots the open curve still starts on its first pole and ends on its last.
    expect_near(conv_start_of(open.g), {0, 0, 0});
    expect_near(conv_end_of(open.g), {0, 1, 0});
    // A closed curve without knots is made periodic: the row is closed and the ends meet.
    ASSERT_EQ(MakeBspCurveGeometry(3, 0, nullptr, 4, poles.data(), nullptr, 1, 0, 1, &ring.g), 1);
    EXPECT_EQ(ring.as<GBspCurve>().periodicFlag, 1);
    // Closing the curve adds poles to the four passed in, so code that walks the poles must use
    // poleCount and not the count it supplied.
    EXPECT_GT(ring.as<GBspCurve>().poleCount, 4u);
    expect_near(conv_start_of(ring.g), conv_end_of(ring.g), 1e-12);
    EXPECT_EQ(IsClosedCurve(ring.g), 1);
    // Stored interior knots are kept; weights make it rational.
    const double interior[] = {0.25};
    const double weights[] = {1, 2, 2, 1};
    ASSERT_EQ(MakeBspCurveGeometry(3, 1, interior, 4, poles.data(), weights, 0, 1, 0, &stored.g), 1);
    EXPECT_EQ(stored.as<GBspCurve>().periodicFlag, 0);
    // Order 3 and 4 poles make 7 knots: three at the start, one interior and three at the end. The
    // stored interior value therefore lands at index 3.
    EXPECT_EQ(stored.as<GBspCurve>().knots[3], 0.25);
    EXPECT_NE(stored.as<GBspCurve>().weights, nullptr);
}

TEST(Members, ChainsOrientAndBridge) {
    const double t = 0.01;
    // Three segments, the middle one backwards, touching within the tolerance.
    GeomRef members[3] = {line({0, 0, 0}, {1, 0, 0}), line({1, 1, 0}, {1.005, 0, 0}), line({1, 1, 0}, {0, 1, 0})};
    // This check accepts a joint within the tolerance, while building the complex string below
    // refuses the same members with the same tolerance. Success here does not promise success
    // there.
    EXPECT_EQ(CheckChainConnected(3, members, 0, t), 1);
    // Reversing a member replaces the reference in the array with new geometry, so comparing
    // pointers shows whether a failed call had already changed something.
    GeomRef original_middle = members[1];
    Made chain;
    ASSERT_EQ(MakeComplexStringGeometry(3, members, 0, t, &chain.g), 0); // 1.005 is no exact joint
    EXPECT_EQ(members[1].geometry, original_middle.geometry);            // untouched on failure
    // The failed call took over nothing, so the three lines are still freed here.
    for (GeomRef &m : members)
        FreeGeometry(m);

    GeomRef exact[3] = {line({0, 0, 0}, {1, 0, 0}), line({1, 1, 0}, {1, 0, 0}), line({1, 1, 0}, {0, 1, 0})};
    ASSERT_EQ(MakeComplexStringGeometry(3, exact, 0, t, &chain.g), 1);
    auto &cs = chain.as<GComplexString>();
    // The record now points into an array on the stack. No fatal assertion may be added before the
    // heap array is put in its place, or the early return would make the destructor free stack
    // memory.
    EXPECT_EQ(cs.members, exact); // the record took the caller's array
    EXPECT_EQ(cs.memberCount, 3u);
    EXPECT_EQ(cs.closureClass, 1);
    expect_near(conv_start_of(cs.members[1]), {1, 0, 0}); // the backwards member was reversed
    expect_near(conv_start_of(chain.g), {0, 0, 0});
    expect_near(conv_end_of(chain.g), {0, 1, 0});
    // The record owns a c2d_alloc array: give it one before it is freed.
    auto *owned = static_cast<GeomRef *>(c2d_alloc(3 * sizeof(GeomRef)));
    // The references are copied, not the geometries, so the lines now belong to the record through
    // the new array and exact must not be freed.
    std::copy(exact, exact + 3, owned);
    cs.members = owned;

    // Members apart: no chain; the gaps get lines.
    GeomRef apart[2] = {line({0, 0, 0}, {1, 0, 0}), line({3, 0, 0}, {4, 0, 0})};
    EXPECT_EQ(CheckChainConnected(2, apart, 0, t), 0);
    Made refused;
    EXPECT_EQ(MakeComplexStringGeometry(2, apart, 0, t, &refused.g), 0);
    int n = 0;
    GeomRef *bridged = nullptr;
    // The argument after the tolerance asks for 2D lines and the next one for a closing line. The
    // gap of 2 is far beyond 0.01, so two members grow to four.
    ASSERT_EQ(BridgeMemberGaps(2, apart, t, 0, 1, &n, &bridged), 1);
    ASSERT_EQ(n, 4); // first, gap line, second, closing line
    EXPECT_EQ(bridged[0].geometry, apart[0].geometry);
    EXPECT_EQ(bridged[2].geometry, apart[1].geometry);
    expect_near(conv_start_of(bridged[1]), {1, 0, 0}); // the closest pair: first's end, second's start
    expect_near(conv_end_of(bridged[1]), {3, 0, 0});
    expect_near(conv_start_of(bridged[3]), {4, 0, 0}); // closed back to the chain's start
    expect_near(conv_end_of(bridged[3]), {0, 0, 0});
    // The new array borrows the members from apart and owns just the added lines. Entries 0 and 2
    // are left alone because apart is freed at the end of the test.
    FreeGeometry(bridged[1]);
    FreeGeometry(bridged[3]);
    c2d_free(bridged);
    // One member: nothing to bridge.
    EXPECT_EQ(BridgeMemberGaps(1, apart, t, 0, 1, &n, &bridged), 0);
    // With nothing to do, the call must hand back null and not leave the caller an array from an
    // earlier call.
    EXPECT_EQ(bridged, nullptr);
    for (GeomRef &m : apart)
        FreeGeometry(m);
}

TEST(Members, BridgesAttachAtTheFreeEnd) {
    const double t = 0.1;
    // The first two meet at their starts; the third touches at its end; the fourth is apart and
    // a line goes to its nearer end (its start on a tie).
    GeomRef members[4] = {line({1, 0, 0}, {0, 0, 0}), line({1, 0, 0}, {2, 0, 0}), line({3, 0, 0}, {2.05, 0, 0}),
                          line({5, 1, 0}, {5, -1, 0})};
    int n = 0;
    GeomRef *bridged = nullptr;
    ASSERT_EQ(BridgeMemberGaps(4, members, t, 0, 0, &n, &bridged), 1);
    // Four members and one gap line. The first three touch, so the line stands at index 3 and the
    // fourth member moves to index 4.
    ASSERT_EQ(n, 5);
    EXPECT_EQ(bridged[3].kind, GTypeKind::GLine);
    expect_near(conv_start_of(bridged[3]), {3, 0, 0});
    expect_near(conv_end_of(bridged[3]), {5, 1, 0});
    EXPECT_EQ(bridged[4].geometry, members[3].geometry);
    FreeGeometry(bridged[3]);
    c2d_free(bridged);
    // The same in 2D: the lines are 2D lines.
    Made flat0, flat1;
    // Without a matrix but with the flat argument set, this makes a separate 2D copy, so the 3D
    // member still has to be freed.
    ASSERT_EQ(TransformGeometryItem(members[0], nullptr, 1, &flat0.g), 1);
    ASSERT_EQ(TransformGeometryItem(members[3], nullptr, 1, &flat1.g), 1);
    // The holders keep ownership of both flat lines; this array lends them to the call. Afterwards
    // just the added line and the returned array need freeing.
    GeomRef flat[2] = {flat0.g, flat1.g};
    ASSERT_EQ(BridgeMemberGaps(2, flat, t, 1, 0, &n, &bridged), 1);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(bridged[1].kind, GTypeKind::GLine2d);
    FreeGeometry(bridged[1]);
    c2d_free(bridged);
    for (GeomRef &m : members)
        FreeGeometry(m);
}

TEST(Members, OrientTwoAndFlatChains) {
    const double t = 0.01;
    GeomRef two[2] = {line({0, 0, 0}, {1, 0, 0}), line({2, 0, 0}, {1, 0, 0})};
    // Orienting puts a new, reversed line into the array. Without this saved reference the
    // original could no longer be reached to be freed.
    GeomRef kept = two[1];
    int changed = 0;
    ASSERT_EQ(OrientMembers(2, two, 0, t, &changed), 1);
    EXPECT_EQ(changed, 1);
    expect_near(conv_start_of(two[1]), {1, 0, 0});
    FreeGeometry(kept); // the original stays the caller's
    FreeGeometry(two[0]);
    FreeGeometry(two[1]);

    // A flat complex string of 2D members.
    Made a, b, chain;
    // These 3D lines are just sources for the flat copies and are freed as soon as the copies
    // exist. The second runs towards (1, 0, 0), so it has to be reversed in the chain.
    GeomRef l1 = line({0, 0, 0}, {1, 0, 0}), l2 = line({1, 1, 0}, {1, 0, 0});
    ASSERT_EQ(TransformGeometryItem(l1, nullptr, 1, &a.g), 1);
    ASSERT_EQ(TransformGeometryItem(l2, nullptr, 1, &b.g), 1);
    FreeGeometry(l1);
    FreeGeometry(l2);
    // The record takes over this array and frees it, so it comes from c2d_alloc and not from the
    // stack.
    auto *flat = static_cast<GeomRef *>(c2d_alloc(2 * sizeof(GeomRef)));
    flat[0] = a.g, flat[1] = b.g;
    // Ownership has moved to the array. If these holders kept their pointers, their destructors
    // would free the members a second time after the chain had freed them.
    a.g = b.g = GeomRef{nullptr, GTypeKind(0)};
    ASSERT_EQ(MakeComplexStringGeometry(2, flat, 1, t, &chain.g), 1);
    EXPECT_EQ(chain.g.kind, GTypeKind::GComplexString2d);
    Point2d s, e;
    int st = -1;
    c2d_end_points(&chain.g, &s, &e, &st);
    ASSERT_EQ(st, CL_OK);
    // The chain ends at (1, 1) because the flat second member was turned round; in its stored
    // direction it would end at (1, 0).
    EXPECT_NEAR(e.x, 1, 1e-12);
    EXPECT_NEAR(e.y, 1, 1e-12);
}

TEST(Curves, EndsClosureNormalsDirections) {
    // A two-member loop: both free ends are the first member's start.
    auto *loop = static_cast<GeomRef *>(c2d_alloc(2 * sizeof(GeomRef)));
    loop[0] = line({0, 0, 0}, {1, 0, 0});
    GeomRef arc;
    // Centre 0.5 and radius 0.5 with half a turn from angle 0 lead from (1, 0, 0) back to the
    // origin, which closes the loop with the line.
    ASSERT_EQ(MakeEllipseOrArc({0.5, 0, 0}, {0.5, 0, 0}, {0, 0.5, 0}, 0, pi, &arc), 1);
    loop[1] = arc;
    Made ring(GeomRef{c2d_alloc(sizeof(GComplexString)), GTypeKind::GComplexString});
    // Filled by hand so that closureClass starts at 0, which stands for not yet worked out. The
    // record owns the array and both members through it.
    ring.as<GComplexString>() = GComplexString{loop, 2, 0, 0};
    Point3d s, e;
    ASSERT_EQ(GetCurveEndPoints(ring.g, &s, &e), 1);
    expect_near(s, {0, 0, 0});
    expect_near(e, {0, 0, 0});
    EXPECT_EQ(IsClosedCurve(ring.g), 1);
    EXPECT_EQ(ring.as<GComplexString>().closureClass, 0); // computed, then reset
    // A class that is already set is believed without measuring: 1 makes IsClosedCurve answer no
    // for the same loop. CurveEndsMeet ignores the class and compares the end points.
    ring.as<GComplexString>().closureClass = 1;
    EXPECT_EQ(IsClosedCurve(ring.g), 0);
    EXPECT_EQ(CurveEndsMeet(ring.g, 1e-9), 1);

    Made ellipse;
    ASSERT_EQ(MakeEllipseOrArc({1, 1, 1}, {2, 0, 0}, {0, 1, 0}, 0, 2 * pi, &ellipse.g), 1);
    ASSERT_EQ(GetCurveEndPoints(ellipse.g, &s, &e), 1);
    // A full ellipse starts and ends at the centre plus the major axis: 1 + 2 = 3 in x. The two
    // ends are the same, so even a tolerance of 0 is met.
    expect_near(s, {3, 1, 1});
    expect_near(e, {3, 1, 1});
    EXPECT_EQ(CurveEndsMeet(ellipse.g, 0), 1);
    Vector3d n, d;
    ASSERT_EQ(GetCurveNormal(ellipse.g, &n), 1);
    EXPECT_EQ(n.z, 1);
    ASSERT_EQ(GetCurveDirection(ellipse.g, &d), 1);
    // For an ellipse the direction is the major axis at its full length, not a unit vector. The
    // segment of length 2 below gives (0, 0, 1), so callers must not expect one length for both
    // kinds.
    EXPECT_EQ(d.x, 2);

    std::vector<Point3d> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    Made closed;
    ASSERT_EQ(MakeLineStringGeometry(5, square.data(), &closed.g), 1);
    EXPECT_EQ(IsClosedCurve(closed.g), 1);
    ASSERT_EQ(GetCurveNormal(closed.g, &n), 1);
    // The square runs counterclockwise seen from +z, so its normal points up.
    EXPECT_NEAR(n.z, 1, 1e-12);
    ASSERT_EQ(GetCurveDirection(closed.g, &d), 1);
    expect_near(la_as_point(d), {1, 0, 0});
    Made segment(line({0, 0, 0}, {0, 0, 2}));
    // A straight segment lies in many planes, so no normal can be given, although it does have a
    // direction.
    EXPECT_EQ(GetCurveNormal(segment.g, &n), 0);
    ASSERT_EQ(GetCurveDirection(segment.g, &d), 1);
    expect_near(la_as_point(d), {0, 0, 1});
    EXPECT_EQ(IsClosedCurve(segment.g), 0);
    // The segment is 2 long: its ends are apart for a tolerance of 1 and meet for 3. IsClosedCurve
    // takes no tolerance and says no either way.
    EXPECT_EQ(CurveEndsMeet(segment.g, 1.0), 0);
    EXPECT_EQ(CurveEndsMeet(segment.g, 3.0), 1);
    Made whole;
    ASSERT_EQ(MakeEllipseOrArc({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, pi, &whole.g), 1);
    EXPECT_EQ(IsClosedCurve(whole.g), 0);
    // The kind stays an arc, so the answer has to come from the angles, which now cover a full
    // turn.
    whole.as<GArc>().endAngle = 2 * pi;
    EXPECT_EQ(IsClosedCurve(whole.g), 1);
}

TEST(Planes, FromClosedItemsOnly) {
    std::vector<Point3d> open_points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Made open, plane;
    ASSERT_EQ(MakeLineStringGeometry(3, open_points.data(), &open.g), 1);
    EXPECT_EQ(MakePlaneGeometry(1, &open.g, 0, &plane.g), 0); // no closed boundary
    EXPECT_EQ(plane.g.geometry, nullptr);

    std::vector<Point3d> square{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
    Made outline, hole;
    ASSERT_EQ(MakeLineStringGeometry(5, square.data(), &outline.g), 1);
    ASSERT_EQ(MakeEllipseOrArc({1, 1, 0}, {0.5, 0, 0}, {0, 0.5, 0}, 0, 2 * pi, &hole.g), 1);
    // The items stay with their holders. The open line string in the middle is passed over without
    // failing the call, which leaves two boundaries.
    GeomRef items[3] = {outline.g, open.g, hole.g};
    ASSERT_EQ(MakePlaneGeometry(3, items, 7, &plane.g), 1);
    auto &p = plane.as<GPlane>();
    EXPECT_EQ(p.boundaryCount, 2u);
    EXPECT_EQ(p.surfaceFlag, 7);
    // The plane takes its frame from the outline: its first corner is the origin, and the
    // reference direction matches its first edge at full length 2.
    expect_near(p.origin, {0, 0, 0});
    EXPECT_NEAR(p.normal.z, 1, 1e-12);
    expect_near(p.refDirection, {2, 0, 0});
    // The plane and the outline are each freed by their own holder, so they must not share
    // geometry.
    EXPECT_NE(p.boundaries[0].members[0].geometry, outline.g.geometry); // copies
}

TEST(Copies, CopiesBodiesAndTransformations) {
    Made null_copy;
    // Copying an empty reference counts as success and gives an empty result, so a return of 1
    // does not prove that there is a geometry.
    EXPECT_EQ(CopyGeometry(GeomRef{nullptr, GTypeKind::GLine}, &null_copy.g), 1);
    EXPECT_EQ(null_copy.g.geometry, nullptr);
    Made surface(make_sample(GTypeKind::GBspSurface)), surface_copy;
    EXPECT_EQ(CopyGeometry(surface.g, &surface_copy.g), 0);
    Made chain(make_sample(GTypeKind::GComplexString)), chain_copy;
    ASSERT_EQ(CopyGeometry(chain.g, &chain_copy.g), 1);
    // A full copy has its own member array and can be freed on its own, unlike the body copy made
    // next.
    EXPECT_NE(chain_copy.as<GComplexString>().members, chain.as<GComplexString>().members);

    // Receives a body in place, so it must be aligned and large enough for the record. It has no
    // holder, because the copied body shares its members with chain and freeing both would free
    // them twice.
    alignas(8) unsigned char buffer[96] = {};
    GeomRef target{buffer, GTypeKind(0)};
    ASSERT_EQ(CopyCurveBody(chain.g, &target), 1);
    EXPECT_EQ(target.kind, GTypeKind::GComplexString);
    EXPECT_EQ(static_cast<GComplexString *>(target.geometry)->members, chain.as<GComplexString>().members);
    EXPECT_EQ(CopyCurveBody(surface.g, &target), 0);

    // A point without a transformation keeps its coordinates; with one it moves.
    Made point(line({4, 5, 6}, {4, 5, 6})), same, moved, flat;
    ASSERT_EQ(TransformGeometryItem(point.g, nullptr, 0, &same.g), 1);
    expect_near(same.as<GPoint>().position, {4, 5, 6});
    // Even without a matrix the result is a new geometry, so the source and the result are both
    // freed.
    EXPECT_NE(same.g.geometry, point.g.geometry);
    // The 10 stands in the fourth place of the first row and so moves x: 4 + 10 = 14.
    double shift[16] = {1, 0, 0, 10, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ASSERT_EQ(TransformGeometryItem(point.g, shift, 0, &moved.g), 1);
    expect_near(moved.as<GPoint>().position, {14, 5, 6});
    ASSERT_EQ(TransformGeometryItem(point.g, shift, 1, &flat.g), 1);
    EXPECT_EQ(flat.g.kind, GTypeKind::GPoint2d);
    // A vertical line through a matrix that drops z is a point; flat kinds are kind + 100.
    double drop_z[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    Made vertical(line({1, 2, 0}, {1, 2, 9})), collapsed, arc2d;
    ASSERT_EQ(TransformGeometryItem(vertical.g, drop_z, 0, &collapsed.g), 1);
    // Both ends land on (1, 2, 0), so the builder's rule for coinciding ends applies after the
    // transformation as well.
    EXPECT_EQ(collapsed.g.kind, GTypeKind::GPoint);
    Made arc;
    ASSERT_EQ(MakeEllipseOrArc({0, 0, 3}, {2, 0, 0}, {0, 1, 0}, 0, 1, &arc.g), 1);
    ASSERT_EQ(TransformGeometryItem(arc.g, drop_z, 1, &arc2d.g), 1);
    EXPECT_EQ(arc2d.g.kind, GTypeKind::GArc2d);
    Made refused_flat;
    EXPECT_EQ(TransformGeometryItem(surface.g, nullptr, 1, &refused_flat.g), 0);
    // The last row is not 0, 0, 0, 1, so the divisor depends on z; for the arc at z = 3 it would
    // be 4. Such matrices are refused for curves and, further down, for surfaces.
    double projective[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1};
    Made refused;
    EXPECT_EQ(TransformGeometryItem(arc.g, projective, 0, &refused.g), 0);

    // Surfaces in place; other kinds count as done; no transformation is a failure.
    Made plane(make_sample(GTypeKind::GPlane));
    // Read beforehand because the surface is changed in place and its old origin is lost.
    double z0 = plane.as<GPlane>().origin.z;
    double up[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1};
    ASSERT_EQ(TransformSurfaceGeometry(plane.g, up), 1);
    EXPECT_NEAR(plane.as<GPlane>().origin.z, z0 + 2, 1e-12);
    EXPECT_EQ(TransformSurfaceGeometry(vertical.g, identity), 1);
    EXPECT_EQ(TransformSurfaceGeometry(plane.g, nullptr), 0);
    EXPECT_EQ(TransformSurfaceGeometry(plane.g, projective), 0);
}
