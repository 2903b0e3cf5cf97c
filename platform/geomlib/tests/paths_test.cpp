// Curves by parameter (pieces, meetings with a segment, projections, arcs re-ended), surface
// iso-curves and decompositions, and the parameter-region operations of the 2D library,
// against closed forms and hand-computed points.
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"
#include "platform/geomlib/tests/expect.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// Frees a geometry block at the end of a test.
struct Owned {
    GeomRef g{nullptr, GTypeKind(0)};
    Owned() = default;
    explicit Owned(GeomRef r) : g(r) {}
    Owned(const Owned &) = delete;
    ~Owned() {
        int st;
        if (g.geometry)
            cl_free_geom(&g, &st);
    }
    template <class T>
    T &as() const {
        return *static_cast<T *>(g.geometry);
    }
};

Point3d at(const GeomRef &g, double t) {
    Point3d p{};
    int st = CL_OK;
    cl_curve_point_at(&g, t, &p, &st);
    EXPECT_EQ(st, CL_OK);
    return p;
}

// A 3 x 4 rational net over the unit square with a bump, order 3 in u, 2 in v.
GBspSurface bumped_surface() {
    std::vector<Point3d> poles;
    std::vector<double> weights;
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 3; ++i) {
            poles.push_back({i * 0.5, j / 3.0, (i == 1 && j > 0 && j < 3) ? 1.0 : 0.0});
            weights.push_back(i == 1 ? 0.5 : 1.0);
        }
    GBspSurface s;
    int st = CL_OK;
    cl_bspsurface_from_poles(poles.data(), weights.data(), nullptr, nullptr, 3, 4, 0, 3, 2, 0, 0, 0, &s, &st);
    EXPECT_EQ(st, CL_OK);
    return s;
}

} // namespace

TEST(SurfaceIsoCurves, AgreeWithSurfaceEvaluationInBothDirections) {
    GBspSurface s = bumped_surface();
    for (int direction : {0, 1})
        for (double t : {0.0, 0.3, 2.0 / 3, 1.0}) {
            GComplexString list{};
            int st = CL_OK;
            cl_bspsurface_iso_curves(&s, direction, t, &list, &st);
            ASSERT_EQ(st, CL_OK);
            ASSERT_EQ(list.memberCount, 1u);
            ASSERT_EQ(list.members[0].kind, GTypeKind::GBspCurve);
            auto &c = *static_cast<const GBspCurve *>(list.members[0].geometry);
            EXPECT_NE(c.weights, nullptr);
            for (double w : {0.0, 0.25, 0.5, 0.9, 1.0}) {
                Point3d on_curve, on_surface;
                cl_bspcurve_point(&c, w, &on_curve, &st);
                if (direction == 0)
                    cl_bspsurface_point(&s, t, w, &on_surface, &st);
                else
                    cl_bspsurface_point(&s, w, t, &on_surface, &st);
                expect_near(on_curve, on_surface, 1e-12);
            }
            cl_free(&list, &st);
        }
    int st;
    GComplexString list{};
    cl_bspsurface_iso_curves(&s, 2, 0.5, &list, &st);
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
    cl_free(&s, &st);
}

TEST(SurfaceIsoCurves, PeriodicDirectionsAreMadeAndRunOnClosedCurves) {
    // A ring of four poles along u, closed for order 3 by repeating the first two.
    std::vector<Point3d> poles;
    const Point3d ring[6] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {0, 1, 0}};
    for (int j = 0; j < 2; ++j)
        for (const Point3d &p : ring)
            poles.push_back({p.x, p.y, double(j)});
    GBspSurface s;
    int st = CL_OK;
    cl_bspsurface_from_poles(poles.data(), nullptr, nullptr, nullptr, 6, 2, 1, 3, 2, 0, 0, 0, &s, &st);
    ASSERT_EQ(st, CL_OK);
    EXPECT_EQ(s.uClosureClass, 3);
    EXPECT_EQ(s.vClosureClass, 0);
    int valid = 0;
    cl_valid(&s, 0, &valid, &st);
    EXPECT_EQ(valid, 1);
    Point3d a, b;
    cl_bspsurface_point(&s, 0.0, 0.5, &a, &st);
    cl_bspsurface_point(&s, 1.0, 0.5, &b, &st);
    expect_near(a, b, 1e-12); // the u direction closes
    GComplexString list{};
    cl_bspsurface_iso_curves(&s, 1, 0.5, &list, &st);
    ASSERT_EQ(st, CL_OK);
    auto &c = *static_cast<const GBspCurve *>(list.members[0].geometry);
    EXPECT_EQ(c.periodicFlag, 1);
    cl_free(&list, &st);
    cl_free(&s, &st);
}

TEST(CurvePieces, SubCurvesKeepTheirPoints) {
    Owned polyline(sample_linestring({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}));
    Owned arc(sample_arc({0, 0, 0}, {2, 0, 0}, 0.0, pi));
    Owned circle(sample_ellipse({0, 0, 0}, {1, 0, 0}, 1.0));
    GBspCurve curve;
    int st = CL_OK;
    const Point3d poles[5] = {{0, 0, 0}, {1, 2, 0}, {2, -1, 1}, {3, 2, 0}, {4, 0, 0}};
    const double weights[5] = {1, 0.7, 1.3, 0.9, 1};
    cl_bspcurve_from_poles(poles, weights, nullptr, 5, 0, 4, 0, &curve, &st);
    ASSERT_EQ(st, CL_OK);
    auto *block = static_cast<GBspCurve *>(c2d_alloc(sizeof(GBspCurve)));
    *block = curve;
    Owned spline(GeomRef{block, GTypeKind::GBspCurve});
    struct Case {
        const Owned *curve;
        double t0, t1;
        GTypeKind kind;
    } cases[] = {
        {&polyline, 0.5, 2.25, GTypeKind::GLineString}, {&arc, 0.3, 2.0, GTypeKind::GArc},
        {&circle, 1.0, 5.5, GTypeKind::GArc},           {&spline, 0.2, 0.85, GTypeKind::GBspCurve},
        {&spline, 0.0, 0.4, GTypeKind::GBspCurve},
    };
    for (const Case &c : cases) {
        Owned piece;
        cl_sub_curve(&c.curve->g, c.t0, c.t1, &piece.g, &st);
        ASSERT_EQ(st, CL_OK);
        EXPECT_EQ(piece.g.kind, c.kind);
        double a, b;
        cl_curve_param_range(&piece.g, &a, &b, &st);
        for (double f : {0.0, 0.3, 0.5, 1.0}) {
            // The same place on both: the piece's parameters run over a scaled copy of the span
            // only for line strings, whose vertices are renumbered.
            double t = c.t0 + f * (c.t1 - c.t0);
            Point3d want = at(c.curve->g, t);
            if (c.kind != GTypeKind::GLineString)
                expect_near(at(piece.g, a + f * (b - a)), want, 1e-9);
            else if (f == 0.0 || f == 1.0)
                expect_near(at(piece.g, f == 0.0 ? a : b), want, 1e-12);
        }
    }
    // A line string piece holds the vertices between its ends: (1,0) (2,0) (2,2) (1.5,2).
    Owned piece;
    cl_sub_curve(&polyline.g, 0.5, 2.25, &piece.g, &st);
    auto &s = piece.as<GLineString>();
    ASSERT_EQ(s.pointCount, 4u);
    expect_near(s.points[1], {2, 0, 0});
    expect_near(s.points[3], {1.5, 2, 0});
    Owned none;
    cl_sub_curve(&arc.g, 1.0, 1.0, &none.g, &st);
    EXPECT_EQ(st, CL_DEGENERATE);
}

TEST(CurvePieces, ComplexStringsArePiecedMemberByMember) {
    GComplexString chain = sample_chain(
        {sample_line({0, 0, 0}, {2, 0, 0}), sample_line({2, 0, 0}, {2, 2, 0}), sample_line({2, 2, 0}, {0, 0, 0})});
    GeomRef whole{&chain, GTypeKind::GComplexString};
    double a, b;
    int st = CL_OK;
    cl_curve_param_range(&whole, &a, &b, &st);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 3.0);
    expect_near(at(whole, 1.5), {2, 1, 0});
    Owned piece;
    cl_sub_curve(&whole, 0.5, 2.0, &piece.g, &st);
    ASSERT_EQ(st, CL_OK);
    auto &p = piece.as<GComplexString>();
    ASSERT_EQ(p.memberCount, 2u); // ends where the third member starts
    Point3d s, e;
    cl_end_points(&piece.g, &s, &e, &st);
    expect_near(s, {1, 0, 0});
    expect_near(e, {2, 2, 0});
    cl_free(&chain, &st);
}

TEST(CurveMeetings, SegmentsMeetCurvesWhereTheClosedFormsSay) {
    // The x axis from -3 to 3 against a circle of radius 2: at angles 0 and pi.
    Owned circle(sample_ellipse({0, 0, 0}, {2, 0, 0}, 1.0));
    GLine axis{{-3, 0, 0}, {1, 0, 0}, 0.0, 6.0};
    ClCurveHit hits[4];
    std::uint32_t n = 0;
    double least = -1;
    int st = CL_OK;
    cl_curve_segment_intersect(&circle.g, &axis, hits, 4, &n, &least, &st);
    ASSERT_EQ(st, CL_OK);
    ASSERT_EQ(n, 2u);
    EXPECT_NEAR(hits[0].curveParam, 0.0, 1e-9);
    EXPECT_NEAR(hits[0].segmentParam, 5.0, 1e-9);
    EXPECT_NEAR(hits[1].curveParam, pi, 1e-9);
    expect_near(hits[1].curvePoint, {-2, 0, 0}, 1e-9);
    EXPECT_LE(least, 1e-9);
    // A line string crossing it once, at (1, 0, 0) on its second segment.
    Owned zigzag(sample_linestring({{0, 2, 0}, {0, 1, 0}, {2, -1, 0}}));
    cl_curve_segment_intersect(&zigzag.g, &axis, hits, 4, &n, &least, &st);
    ASSERT_EQ(n, 1u);
    EXPECT_NEAR(hits[0].curveParam, 1.5, 1e-9);
    expect_near(hits[0].segmentPoint, {1, 0, 0}, 1e-9);
    // Apart: no hit, and the distance between them.
    Owned above(sample_line({0, 1, 0}, {1, 1, 0}));
    cl_curve_segment_intersect(&above.g, &axis, hits, 4, &n, &least, &st);
    EXPECT_EQ(n, 0u);
    EXPECT_NEAR(least, 1.0, 1e-9);
}

TEST(CurveMeetings, AxisSegmentsProjectionsAndArcEnds) {
    GLine seg;
    int st = CL_OK;
    Point3d origin{0, 0, 0}, low{1, 1, 2}, high{2, 3, 5};
    Vector3d up{0, 0, 2};
    cl_axis_segment(&origin, &up, &low, &high, &seg, &st);
    ASSERT_EQ(st, CL_OK);
    double diagonal = std::sqrt(1 + 4 + 9);
    EXPECT_NEAR(seg.startParam, 2 - diagonal, 1e-12);
    EXPECT_NEAR(seg.endParam, 5 + diagonal, 1e-12);
    Vector3d zero{0, 0, 0};
    cl_axis_segment(&origin, &zero, &low, &high, &seg, &st);
    EXPECT_EQ(st, CL_DEGENERATE);

    Owned slanted(sample_line({0, 0, 1}, {1, 1, 4}));
    Owned flat, dot;
    Point3d on{0, 0, -1};
    Vector3d normal{0, 0, 3};
    cl_project_to_plane(&slanted.g, &on, &normal, &flat.g, &st);
    ASSERT_EQ(st, CL_OK);
    Point3d s, e;
    cl_end_points(&flat.g, &s, &e, &st);
    expect_near(s, {0, 0, -1});
    expect_near(e, {1, 1, -1});
    Owned vertical(sample_line({1, 1, 0}, {1, 1, 5}));
    cl_project_to_plane(&vertical.g, &on, &normal, &dot.g, &st);
    EXPECT_EQ(dot.g.kind, GTypeKind::GPoint);

    Owned arc(sample_arc({0, 0, 0}, {1, 0, 0}, 0.0, pi / 2));
    Point3d target{-3, 0, 0};
    cl_arc_end_at(&arc.as<GArc>(), &target, &st);
    ASSERT_EQ(st, CL_OK);
    EXPECT_NEAR(arc.as<GArc>().endAngle, pi, 1e-12);
    arc.as<GArc>().axisRatio = 0.5;
    cl_arc_end_at(&arc.as<GArc>(), &target, &st);
    EXPECT_EQ(st, CL_INVALID);
}

namespace {

// The items of a decomposition, released at the end.
struct Decomposed {
    GeomRef *items = nullptr;
    std::uint32_t count = 0;
    int status = -1;
    explicit Decomposed(GeomRef surface) { cl_decompose_surface(&surface, &items, &count, &status); }
    ~Decomposed() {
        int st;
        for (std::uint32_t i = 0; i < count; ++i)
            cl_free_geom(&items[i], &st);
        c2d_free(items);
    }
    template <class T>
    const T &as(std::uint32_t i) const {
        return *static_cast<const T *>(items[i].geometry);
    }
};

GRevolution revolution(GeomRef *profile, double sweep = 2 * pi) {
    return GRevolution{{0, 0, 0}, {0, 0, 1}, sweep, profile, 0, 0, 0};
}

bool valid(const GeomRef &g) {
    int answer = 0, st = CL_OK;
    switch (g.kind) {
    case GTypeKind::GPlane: cl_valid(static_cast<const GPlane *>(g.geometry), 1, &answer, &st); break;
    case GTypeKind::GCone: cl_valid(static_cast<const GCone *>(g.geometry), 1, &answer, &st); break;
    case GTypeKind::GSphere: cl_valid(static_cast<const GSphere *>(g.geometry), 1, &answer, &st); break;
    case GTypeKind::GTorus: cl_valid(static_cast<const GTorus *>(g.geometry), 1, &answer, &st); break;
    default: break;
    }
    return answer == 1;
}

} // namespace

TEST(SurfaceDecomposition, ProjectionsIntoPlanesAndCylinders) {
    Owned path(sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}));
    GProjection along{{0, 0, 3}, &path.g, 1, 0, 0};
    Decomposed planes({&along, GTypeKind::GProjection});
    ASSERT_EQ(planes.status, CL_OK);
    ASSERT_EQ(planes.count, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(planes.items[i].kind, GTypeKind::GPlane);
        EXPECT_TRUE(valid(planes.items[i]));
        EXPECT_NEAR(std::fabs(planes.as<GPlane>(i).normal.z), 0.0, 1e-12); // walls stand upright
    }
    Owned circle(sample_ellipse({1, 2, 3}, {2, 0, 0}, 1.0));
    GProjection tube{{0, 0, -4}, &circle.g, 1, 0, 0};
    Decomposed cylinder({&tube, GTypeKind::GProjection});
    ASSERT_EQ(cylinder.count, 1u);
    ASSERT_EQ(cylinder.items[0].kind, GTypeKind::GCone);
    auto &c = cylinder.as<GCone>(0);
    EXPECT_EQ(c.sinHalfAngle, 0.0);
    EXPECT_NEAR(c.vMax, 4.0, 1e-12);
    EXPECT_NEAR(c.base.normal.z, -1.0, 1e-12);
    EXPECT_TRUE(valid(cylinder.items[0]));
    GProjection sideways{{1, 0, 0}, &circle.g, 1, 0, 0};
    Decomposed refused({&sideways, GTypeKind::GProjection});
    EXPECT_EQ(refused.status, CL_NOT_SUPPORTED);
}

TEST(SurfaceDecomposition, RevolutionsIntoConesRingsSpheresAndTori) {
    struct Case {
        GeomRef profile;
        GTypeKind kind;
        int status;
    } cases[] = {
        {sample_line({2, 0, 0}, {2, 0, 5}), GTypeKind::GCone, CL_OK},  // cylinder
        {sample_line({1, 0, 1}, {3, 0, 1}), GTypeKind::GPlane, CL_OK}, // ring
        {sample_line({0, 0, 4}, {2, 0, 0}), GTypeKind::GCone, CL_OK},  // cone with its apex on the axis
        {sample_arc({0, 0, 0}, {3, 0, 0}, -pi / 2, pi / 2), GTypeKind::GSphere, CL_OK},
        {sample_arc({5, 0, 0}, {1, 0, 0}, 0, pi), GTypeKind::GTorus, CL_OK},
        {sample_line({1, 0, 0}, {1, 1, 1}), GTypeKind(0), CL_NOT_SUPPORTED}, // skew: a hyperboloid
    };
    // The arcs stand in the xz plane, which holds the axis.
    for (int i : {3, 4}) {
        auto &a = *static_cast<GArc *>(cases[i].profile.geometry);
        a.normal = {0, -1, 0};
    }
    for (Case &c : cases) {
        Owned profile(c.profile);
        GRevolution r = revolution(&profile.g);
        Decomposed d({&r, GTypeKind::GRevolution});
        ASSERT_EQ(d.status, c.status);
        if (c.status != CL_OK)
            continue;
        ASSERT_EQ(d.count, 1u);
        EXPECT_EQ(d.items[0].kind, c.kind);
        EXPECT_TRUE(valid(d.items[0])) << static_cast<int>(c.kind);
    }
    Owned ring(sample_line({1, 0, 1}, {3, 0, 1}));
    GRevolution r = revolution(&ring.g);
    Decomposed d({&r, GTypeKind::GRevolution});
    EXPECT_EQ(d.as<GPlane>(0).boundaryCount, 2u);
    Owned disc(sample_line({0, 0, 1}, {3, 0, 1}));
    GRevolution rd = revolution(&disc.g);
    Decomposed dd({&rd, GTypeKind::GRevolution});
    EXPECT_EQ(dd.as<GPlane>(0).boundaryCount, 1u);
    Owned tube(sample_arc({5, 0, 0}, {1, 0, 0}, 0, pi));
    static_cast<GArc *>(tube.g.geometry)->normal = {0, -1, 0};
    GRevolution rt = revolution(&tube.g, pi);
    Decomposed dt({&rt, GTypeKind::GRevolution});
    EXPECT_EQ(dt.as<GTorus>(0).radius1, 5.0);
    EXPECT_EQ(dt.as<GTorus>(0).radius2, 1.0);
    EXPECT_EQ(dt.as<GTorus>(0).uMax, pi);
}

namespace {

// A boundary of one 2D line string member through the points.
struct Boundary2d {
    GComplexString b{};
    GLineString2d s{};
    GeomRef member{};
    std::vector<Point2d> pts;
    explicit Boundary2d(std::vector<Point2d> points) : pts(std::move(points)) {
        s.points = pts.data();
        s.pointCount = static_cast<std::uint32_t>(pts.size());
        member = {&s, GTypeKind::GLineString2d};
        b = {&member, 1, 2, 0};
    }
};

} // namespace

TEST(ParameterRegions, ClassesCrossingsAndPointTests) {
    struct Class {
        std::vector<Point2d> points;
        int want;
    } classes[] = {
        {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1}, {{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 1},
        {{{0, 0}, {1, 0}, {2, 0}}, 2},         {{{0, 0}, {1, 0}}, 2},
        {{{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 3}, // a bow tie
    };
    for (const Class &c : classes) {
        int cls = 0, st = CL_OK;
        c2d_boundary_class(static_cast<std::uint32_t>(c.points.size()), c.points.data(), &cls, &st);
        EXPECT_EQ(st, CL_OK);
        EXPECT_EQ(cls, c.want) << c.points.size();
    }

    Boundary2d square({{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}});
    Boundary2d hole({{0.25, 0.25}, {0.75, 0.25}, {0.75, 0.75}, {0.25, 0.75}, {0.25, 0.25}});
    C2dHit hits[8];
    std::uint32_t n = 0;
    int st = CL_OK;
    Point2d a{0.5, 0}, b{0.5, 1};
    c2d_boundary_line_intersect(&square.b, &a, &b, hits, 8, &n, &st);
    ASSERT_EQ(n, 2u);
    std::vector<double> params{hits[0].lineParam, hits[1].lineParam};
    std::sort(params.begin(), params.end());
    EXPECT_NEAR(params[0], 0.0, 1e-12);
    EXPECT_NEAR(params[1], 1.0, 1e-12);
    c2d_boundary_line_intersect(&hole.b, &a, &b, hits, 8, &n, &st);
    ASSERT_EQ(n, 2u);
    // Along an edge of the square, and through a corner of the hole only: no crossing.
    Point2d e0{0, 0}, e1{0, 1};
    c2d_boundary_line_intersect(&square.b, &e0, &e1, hits, 8, &n, &st);
    EXPECT_EQ(n, 0u);
    Boundary2d diamond({{0.5, 0.2}, {0.7, 0.5}, {0.5, 0.8}, {0.3, 0.5}});
    Point2d t0{0, 0.2}, t1{1, 0.2};
    c2d_boundary_line_intersect(&diamond.b, &t0, &t1, hits, 8, &n, &st);
    EXPECT_EQ(n, 0u);
    Point2d m0{0, 0.5}, m1{1, 0.5}; // through two corners from side to side: two crossings
    c2d_boundary_line_intersect(&diamond.b, &m0, &m1, hits, 8, &n, &st);
    ASSERT_EQ(n, 2u);

    GComplexString region[2] = {square.b, hole.b};
    struct Probe {
        Point2d p;
        int inside;
    } probes[] = {{{0.1, 0.1}, 1}, {{0.5, 0.5}, 0}, {{1.5, 0.5}, 0}, {{0.5, 0.25}, 1}, {{1.0 + 1e-12, 0.5}, 1}};
    for (const Probe &p : probes) {
        int inside = -1;
        c2d_point_in_region(&p.p, region, 0, 2, 1e-9, &inside, &st);
        EXPECT_EQ(inside, p.inside) << p.p.x << " " << p.p.y;
    }
    int inside = -1;
    Point2d centre{0.5, 0.5};
    c2d_point_in_region(&centre, region, 1, 2, 1e-9, &inside, &st); // from the hole on
    EXPECT_EQ(inside, 1);
}
