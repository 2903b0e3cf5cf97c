// Graphic handles: each kind's own set, the box corners of the others, and the next handle
// provider, which is held with a reference while it is chained.
#include "geom/types/tests/host.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double pi = 3.141592653589793;

// Pairs one object with its handle interface, both held as owning references, so make can return
// it by value. The helpers check each HRESULT with EXPECT, which lets a test go on after a failure
// with the helper's starting value.
struct graphic {
    com_ptr<IUnknown> object;
    com_ptr<IZGraphicOps> ops;
    GTypeKind kind;

    LONG count() {
        // The start value is not -1, because -1 is a real answer: an empty line string reports it
        // with S_OK.
        LONG n = -99;
        EXPECT_EQ(ops->GetHandleCount(&n), S_OK);
        return n;
    }
    Point3d point(LONG i) {
        Point3d p{};
        EXPECT_EQ(ops->GetHandle(i, &p, nullptr, nullptr), S_OK) << i;
        return p;
    }
    DWORD flags(LONG i) {
        DWORD f = 0;
        EXPECT_EQ(ops->GetHandle(i, nullptr, &f, nullptr), S_OK) << i;
        return f;
    }
    HRESULT move(LONG i, Point3d to) { return ops->MoveHandle(i, &to); }
    // Each call fetches a new copy, so a record taken before a move does not show that move; the
    // tests fetch again afterwards.
    geom_holder record() { return record_of(object.get(), kind); }
};

// Builds an object holding the given record, which may be a local of the test. A failed creation
// shows up in the set_record check as E_NOINTERFACE, since a null object has no geometry
// interface.
graphic make(GTypeKind kind, const void *record) {
    graphic g{create(gtype_ids_of(kind)->type_class), nullptr, kind};
    EXPECT_EQ(set_record(g.object.get(), kind, record), S_OK);
    g.ops = query<IZGraphicOps>(g.object.get(), IID_IZGraphicOps);
    return g;
}

void expect_point(const Point3d &p, const Point3d &q) {
    EXPECT_NEAR(p.x, q.x, 1e-12);
    EXPECT_NEAR(p.y, q.y, 1e-12);
    EXPECT_NEAR(p.z, q.z, 1e-12);
}

GArc arc_from(double start, double end) {
    GArc arc{};
    // cl_init has to run before the assignments, as it sets the fields the test leaves alone. With
    // the default axis ratio of 1 the major axis of length 2 gives a circle of radius 2 about the
    // origin.
    cl_init(&arc);
    arc.majorAxis = {2, 0, 0};
    arc.startAngle = start;
    arc.endAngle = end;
    return arc;
}

// Evaluates the arc with the library, so a test can name the expected angle instead of
// coordinates.
Point3d arc_point(const GArc &arc, double angle) {
    Point3d p;
    int st;
    cl_arc_point(&arc, angle, &p, &st);
    return p;
}

} // namespace

TEST(Handles, ALineStringHasVerticesAndSegmentMidpoints) {
    Point3d points[3] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    // Three vertices give 2 * 3 - 1 = 5 handles: vertices at the even indices, midpoints at the
    // odd ones. Both class fields start as 1 so that the zeros expected after the move prove a
    // change.
    GLineString three{points, 3, 1, 1};
    graphic g = make(GTypeKind::GLineString, &three);
    ASSERT_EQ(g.count(), 5);
    const DWORD flags[5] = {ZHANDLE_START, ZHANDLE_MIDPOINT, ZHANDLE_OTHER, ZHANDLE_MIDPOINT, ZHANDLE_END};
    for (LONG i = 0; i < 5; ++i)
        EXPECT_EQ(g.flags(i), flags[i]) << i;
    expect_point(g.point(1), {1, 0, 0});
    expect_point(g.point(3), {2, 1, 0});

    // Dragging a midpoint moves the segment's two vertices; the classes are to be made again.
    ASSERT_EQ(g.move(1, {1, 0, 1}), S_OK);
    geom_holder rec = g.record();
    auto *moved = static_cast<GLineString *>(rec.record());
    // The midpoint went from (1, 0, 0) to (1, 0, 1), an offset of (0, 0, 1). Vertices 0 and 1 take
    // that offset and vertex 2 stays.
    expect_point(moved->points[0], {0, 0, 1});
    expect_point(moved->points[1], {2, 0, 1});
    expect_point(moved->points[2], {2, 2, 0});
    EXPECT_EQ(moved->closureClass, 0);
    EXPECT_EQ(moved->planarityClass, 0);
}

TEST(Handles, ShortLineStrings) {
    Point3d one_point{5, 5, 5};
    GLineString one{&one_point, 1, 0, 0};
    // One vertex follows the same count, 2 * 1 - 1 = 1, so there is no midpoint.
    graphic single = make(GTypeKind::GLineString, &one);
    EXPECT_EQ(single.count(), 1);
    EXPECT_EQ(single.flags(0), ZHANDLE_START); // both first and last

    GLineString none{nullptr, 0, 0, 0};
    graphic empty = make(GTypeKind::GLineString, &none);
    // With no vertex the formula gives 2 * 0 - 1 = -1. Index 0 is then already past the object's
    // own handles and goes to the next provider.
    EXPECT_EQ(empty.count(), -1);
    com_ptr<handle_provider> next = com_ptr<handle_provider>::adopt(new handle_provider);
    empty.ops->SetNextHandleProvider(next.get());
    Point3d p;
    EXPECT_EQ(empty.ops->GetHandle(0, &p, nullptr, nullptr), S_OK); // passed on, answered S_OK
    EXPECT_EQ(empty.ops->MoveHandle(0, &p), S_OK);
    EXPECT_EQ(next->asked, (std::vector<LONG>{0}));
    EXPECT_EQ(next->moved, (std::vector<LONG>{0}));
}

TEST(Handles, TheArcsMiddleHandleWrapsAroundTheTurn) {
    // When the end is not after the start, a full turn is added to it before halving. The first
    // case gives (3pi/2 + 5pi/2) / 2 = 2pi, the second (pi/2 + 2pi) / 2 = 5pi/4, and the third
    // needs no turn: (0.25 + 2) / 2 = 1.125.
    struct {
        double start, end, middle;
    } cases[] = {{3 * pi / 2, pi / 2, 2 * pi}, {pi / 2, 0, 5 * pi / 4}, {0.25, 2.0, 1.125}};
    for (const auto &c : cases) {
        GArc arc = arc_from(c.start, c.end);
        graphic g = make(GTypeKind::GArc, &arc);
        ASSERT_EQ(g.count(), 4);
        expect_point(g.point(3), arc_point(arc, c.middle));
        EXPECT_EQ(g.flags(3), ZHANDLE_MIDPOINT);
        EXPECT_EQ(g.flags(0), ZHANDLE_CENTER);
        expect_point(g.point(1), arc_point(arc, c.start));
    }
}

TEST(Handles, MovingArcHandles) {
    GArc arc = arc_from(0.5, 2.0);
    graphic g = make(GTypeKind::GArc, &arc);
    // The target lies on the circle of radius 2 at a quarter turn, so only the start angle has to
    // change, from 0.5 to pi/2.
    ASSERT_EQ(g.move(1, {0, 2, 0}), S_OK); // start onto angle pi/2
    geom_holder rec = g.record();
    EXPECT_NEAR(static_cast<GArc *>(rec.record())->startAngle, pi / 2, 1e-12);
    // Read after the start was moved, because the middle of the sweep moved with it. Dragging this
    // handle by (1, 0, 0) carries the whole arc along, so the centre goes from the origin to (1,
    // 0, 0).
    Point3d middle = g.point(3);
    ASSERT_EQ(g.move(3, {middle.x + 1, middle.y, middle.z}), S_OK);
    geom_holder shifted = g.record();
    expect_point(static_cast<GArc *>(shifted.record())->center, {1, 0, 0});
    EXPECT_EQ(g.ops->MoveHandle(4, &middle), E_INVALIDARG); // no next provider
}

TEST(Handles, EllipseHandlesAndStretching) {
    GEllipse ellipse{};
    cl_init(&ellipse);
    ellipse.majorAxis = {2, 0, 0};
    // A major half axis of 2 and a ratio of 0.5 make the minor half axis 1, which puts the four
    // axis ends at x = 2, y = 1, x = -2 and y = -1.
    ellipse.axisRatio = 0.5;
    graphic g = make(GTypeKind::GEllipse, &ellipse);
    ASSERT_EQ(g.count(), 6);
    expect_point(g.point(1), {2, 0, 0});
    expect_point(g.point(2), {0, 1, 0});
    expect_point(g.point(3), {-2, 0, 0});
    expect_point(g.point(4), {0, -1, 0});
    EXPECT_EQ(g.flags(1), ZHANDLE_MAJOR_END);
    EXPECT_EQ(g.flags(2), ZHANDLE_MINOR_END);
    EXPECT_EQ(g.flags(5), ZHANDLE_OTHER);

    // Onto its own point handle 5 changes nothing.
    geom_holder before = g.record();
    Point3d own = g.point(5);
    ASSERT_EQ(g.ops->MoveHandle(5, &own), S_OK);
    geom_holder after = g.record();
    // The comparison runs with tolerance zero, so even a rounding error in the recomputed axes
    // would fail here.
    EXPECT_TRUE(same_geometry(before.get(), after.get()));

    // Handle 1 sets the major axis; the ratio and the normal follow.
    ASSERT_EQ(g.move(1, {4, 0, 0}), S_OK);
    geom_holder wider = g.record();
    auto *e = static_cast<GEllipse *>(wider.record());
    expect_point(e->majorAxis, {4, 0, 0});
    // The minor half axis keeps its length of 1 while the major one grows to 4, hence the ratio 1
    // / 4.
    EXPECT_NEAR(e->axisRatio, 0.25, 1e-12);
    EXPECT_GT(e->normal.z, 0);

    // Handle 5 pulled outwards lengthens both axes by the same distance.
    Point3d out = g.point(5);
    // The ellipse is centred on the origin, so the handle's own coordinates give the outward
    // direction. As a unit vector it makes the pull exactly one unit long.
    Vector3d radial = la_unit(la_vector(out.x, out.y, out.z));
    ASSERT_EQ(g.move(5, {out.x + radial.x, out.y + radial.y, out.z}), S_OK);
    geom_holder grown = g.record();
    auto *e2 = static_cast<GEllipse *>(grown.record());
    EXPECT_GT(la_length(la_as_vector(e2->majorAxis)), 4.0);
}

TEST(Handles, LineEndsMidpointAndOptionalOutputs) {
    // The line runs along x from parameter 0 to 4, so its handles are the start (0, 0, 0), the end
    // (4, 0, 0) and the midpoint (2, 0, 0).
    GLine line{{0, 0, 0}, {1, 0, 0}, 0, 4};
    graphic g = make(GTypeKind::GLine, &line);
    ASSERT_EQ(g.count(), 3);
    DWORD flags = 0, type = 99;
    EXPECT_EQ(g.ops->GetHandle(0, nullptr, &flags, &type), S_OK); // no point wanted
    EXPECT_EQ(flags, ZHANDLE_START);
    EXPECT_EQ(type, ZHANDLE_TYPE_GEOMETRY);
    // Set to 99 again so that the 0 expected for the midpoint proves that the call wrote it.
    type = 99;
    EXPECT_EQ(g.ops->GetHandle(2, nullptr, &flags, &type), S_OK);
    EXPECT_EQ(flags, ZHANDLE_MIDPOINT);
    EXPECT_EQ(type, 0u); // the midpoint has no handle type
    expect_point(g.point(2), {2, 0, 0});

    ASSERT_EQ(g.move(2, {2, 1, 0}), S_OK); // the whole line moves
    expect_point(g.point(0), {0, 1, 0});
    expect_point(g.point(1), {4, 1, 0});
    ASSERT_EQ(g.move(1, {0, 5, 0}), S_OK);
    expect_point(g.point(1), {0, 5, 0});
    EXPECT_EQ(g.ops->GetHandle(3, nullptr, nullptr, nullptr), E_INVALIDARG);
}

TEST(Handles, BsplinePolesAndPoints) {
    geom_holder curve = sample(GTypeKind::GBspCurve);
    graphic g = make(GTypeKind::GBspCurve, curve.record());
    auto *rec = static_cast<GBspCurve *>(curve.record());
    LONG m = g.count();
    // One handle for each pole; only the first and the last carry the end flags.
    ASSERT_EQ(m, LONG(rec->poleCount));
    EXPECT_EQ(g.flags(0), ZHANDLE_START);
    EXPECT_EQ(g.flags(m - 1), ZHANDLE_END);
    EXPECT_EQ(g.flags(1), ZHANDLE_OTHER);
    ASSERT_EQ(g.move(1, {9, 9, 9}), S_OK);
    geom_holder moved = g.record();
    auto *after = static_cast<GBspCurve *>(moved.record());
    expect_point(after->poles[1], {9, 9, 9});
    EXPECT_EQ(after->curveTolerance, -1.0);

    GPoint point{{1, 2, 3}};
    graphic p = make(GTypeKind::GPoint, &point);
    EXPECT_EQ(p.flags(0), ZHANDLE_POINT);
    ASSERT_EQ(p.move(0, {4, 5, 6}), S_OK);
    expect_point(p.point(0), {4, 5, 6});
}

TEST(Handles, BoxKindsOfferTheirCornersAndMoveNothing) {
    geom_holder plane = sample(GTypeKind::GPlane);
    graphic g = make(GTypeKind::GPlane, plane.record());
    ASSERT_EQ(g.count(), 8);
    for (LONG i = 0; i < 8; ++i)
        EXPECT_EQ(g.flags(i), ZHANDLE_OTHER);
    geom_holder before = g.record();
    // Indices 8 and 9 lie past the eight corners and no provider is chained, yet the move still
    // answers S_OK. The box kinds accept such an index, where an arc answers E_INVALIDARG.
    for (LONG i = 0; i < 10; ++i)
        EXPECT_EQ(g.move(i, {5, 5, 5}), S_OK) << i;
    geom_holder after = g.record();
    EXPECT_TRUE(same_geometry(before.get(), after.get()));
    // Corner 0 is the low corner of the range box and corner 7 the high one. The sample plane is
    // flat in z, so both have z = 0.
    expect_point(g.point(0), {0, 0, 0});
    expect_point(g.point(7), {1, 1, 0});
}

// The chained provider is held with a reference: the caller may let go of it.
TEST(Handles, TheNextProviderIsHeldWhileChainedAndAnswersPastTheOwnHandles) {
    geom_holder plane = sample(GTypeKind::GPlane);
    graphic g = make(GTypeKind::GPlane, plane.record());
    GLine l{{0, 0, 0}, {1, 0, 0}, 0, 1};
    graphic line = make(GTypeKind::GLine, &l);
    // A raw pointer that owns the first reference. The two chains add one each, making 3, and the
    // Release below leaves 2. Once the last chain lets go, the pointer must not be used.
    auto *next = new handle_provider;
    ASSERT_EQ(g.ops->SetNextHandleProvider(next), S_OK);
    ASSERT_EQ(line.ops->SetNextHandleProvider(next), S_OK);
    next->Release(); // the chains' references remain
    EXPECT_EQ(next->refs(), 2u);

    Point3d p{};
    DWORD flags = 0;
    EXPECT_EQ(g.ops->GetHandle(8, &p, &flags, nullptr), S_FALSE); // the provider's answer
    EXPECT_EQ(flags, 0x8000u);
    EXPECT_EQ(line.ops->GetHandle(3, &p, nullptr, nullptr), S_OK);
    // The provider gets the caller's index unchanged, not one counted from the end of the object's
    // own handles.
    EXPECT_EQ(next->asked, (std::vector<LONG>{8, 3}));

    ASSERT_EQ(g.ops->SetNextHandleProvider(nullptr), S_OK);
    EXPECT_EQ(next->refs(), 1u);
    EXPECT_EQ(g.ops->GetHandle(8, &p, nullptr, nullptr), E_INVALIDARG);
    ASSERT_EQ(line.ops->SetNextHandleProvider(nullptr), S_OK); // the last reference: it ends
    EXPECT_EQ(line.ops->GetHandle(3, &p, nullptr, nullptr), E_INVALIDARG);
}
