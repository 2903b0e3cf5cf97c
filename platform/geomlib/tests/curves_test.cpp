// Curve evaluation, lengths against closed forms, classification and the ellipse angle
// conversion.
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"
#include "platform/geomlib/tests/expect.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

// Gauss-Kummer: perimeter = pi (a + b) sum_n binom(1/2, n)^2 h^n, h = ((a - b) / (a + b))^2.
double kummer_perimeter(double a, double b) {
    double h = (a - b) * (a - b) / ((a + b) * (a + b)), sum = 0.0, coef = 1.0, hn = 1.0;
    for (int n = 0; n < 2000; ++n) {
        sum += coef * coef * hn;
        coef *= (0.5 - n) / (n + 1);
        hn *= h;
        if (coef * coef * hn < 1e-18)
            break;
    }
    return pi * (a + b) * sum;
}

double length_of(GeomRef ref) {
    double l = -1;
    int st = -1;
    cl_length(&ref, &l, &st);
    EXPECT_EQ(st, CL_OK);
    return l;
}

GArc arc(double major, double ratio, double start, double end) {
    GArc a;
    cl_init(&a);
    a.majorAxis = {major, 0, 0};
    a.axisRatio = ratio;
    a.startAngle = start;
    a.endAngle = end;
    return a;
}

} // namespace

TEST(Curves, EllipseAndArcLengthsMatchClosedForms) {
    struct Case {
        double major, ratio, start, end, want;
    } cases[] = {
        {3, 1.0, 0, 2 * pi, 6 * pi}, // circle
        {3, 1.0, 0.5, 2.0, 4.5},     // circular arc: radius times sweep
        {3, 1.0, 2.0, 0.5, 4.5},     // the other way round
        {2, 0.5, 0, 2 * pi, kummer_perimeter(2, 1)},
        {5, 0.1, 0, 2 * pi, kummer_perimeter(5, 0.5)},
        {2, 0.5, 0, pi / 2, kummer_perimeter(2, 1) / 4}, // a quadrant
        {2, 0.5, pi / 2, pi, kummer_perimeter(2, 1) / 4},
        {2, 0.5, -pi / 2, pi / 2, kummer_perimeter(2, 1) / 2},
        {2, 0.5, 1.0, 1.0, kummer_perimeter(2, 1)},      // sweep 0: the whole ellipse
        {2, 0.5, 0, 4 * pi, 2 * kummer_perimeter(2, 1)}, // two turns
        {1, 1e-12, 0, 2 * pi, 4.0},                      // flattened: twice the diameter
    };
    for (const Case &c : cases) {
        GArc a = arc(c.major, c.ratio, c.start, c.end);
        EXPECT_NEAR(length_of({&a, GTypeKind::GArc}), c.want, 1e-11 * c.want) << c.major << " " << c.ratio;
    }
    GEllipse e = arc(2, 0.5, 0, 0);
    EXPECT_NEAR(length_of({&e, GTypeKind::GEllipse}), kummer_perimeter(2, 1), 1e-12);
}

TEST(Curves, OtherLengths) {
    GeomRef line = sample_line({0, 0, 0}, {3, 4, 0});
    GeomRef ls = sample_linestring({{0, 0, 0}, {3, 4, 0}, {3, 4, 2}});
    EXPECT_DOUBLE_EQ(length_of(line), 5.0);
    EXPECT_DOUBLE_EQ(length_of(ls), 7.0);
    GeomRef cs = make_sample(GTypeKind::GComplexString); // 1 + quarter circle + 4
    EXPECT_NEAR(length_of(cs), 1 + pi / 2 + 4, 1e-12);

    // A straight cubic with evenly spaced poles, and the rational semicircle of radius 1.
    std::vector<Point3d> straight{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    std::vector<Point3d> half{{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 1, 0}, {-1, 0, 0}};
    std::vector<double> w{1, std::sqrt(0.5), 1, std::sqrt(0.5), 1}, k{0, 0, 0, 0.5, 0.5, 1, 1, 1};
    GBspCurve a{}, b{};
    int st;
    cl_bspcurve_from_poles(straight.data(), nullptr, nullptr, 4, 0, 4, 0, &a, &st);
    cl_bspcurve_from_poles(half.data(), w.data(), k.data(), 5, 0, 3, 0, &b, &st);
    EXPECT_NEAR(length_of({&a, GTypeKind::GBspCurve}), 3 * std::sqrt(3.0), 1e-12);
    EXPECT_NEAR(length_of({&b, GTypeKind::GBspCurve}), pi, 1e-12);

    GeomRef plane = make_sample(GTypeKind::GPlane);
    double l;
    cl_length(&plane, &l, &st);
    EXPECT_EQ(st, CL_BAD_KIND);
    for (GeomRef *r : {&line, &ls, &cs, &plane})
        cl_free_geom(r, &st);
    cl_free(&a, &st);
    cl_free(&b, &st);
}

TEST(Curves, Evaluation) {
    int st = -1;
    GLine l{{1, 1, 1}, {0, 0, 2}, -1.0, 3.0};
    Point3d s, e, p;
    cl_line_end_points(&l, &s, &e, &st);
    expect_near(s, {1, 1, 0});
    expect_near(e, {1, 1, 4});
    double span;
    cl_line_span(&l, &span, &st);
    EXPECT_EQ(span, 4.0);
    cl_line_point(&l, 0.5, &p, &st);
    expect_near(p, {1, 1, 1.5});

    GLine made;
    Point3d a{1, 2, 3}, b{4, 6, 3};
    cl_line_from_points(&a, &b, &made, &st);
    EXPECT_EQ(st, CL_OK);
    expect_near(made.origin, a);
    expect_near(made.direction, {0.6, 0.8, 0});
    EXPECT_EQ(made.endParam, 5.0);
    cl_line_from_points(&a, &a, &made, &st);
    EXPECT_EQ(st, CL_DEGENERATE);

    GEllipse el{{1, 2, 3}, {0, 0, 1}, {2, 0, 0}, 0.5};
    cl_ellipse_point(&el, pi / 2, &p, &st);
    expect_near(p, {1, 3, 3});
    Vector3d minor;
    cl_ellipse_minor_axis(&el, &minor, &st);
    expect_near(la_as_point(minor), {0, 1, 0});
    double t;
    Point3d q{1 + 2 * std::cos(2.5), 2 + std::sin(2.5), 7}; // off the plane: projected
    cl_ellipse_param(&el, &q, &t, &st);
    EXPECT_NEAR(t, 2.5, 1e-12);
    q = {1 + 2 * std::cos(-1.0), 2 + std::sin(-1.0), 3};
    cl_ellipse_param(&el, &q, &t, &st);
    EXPECT_NEAR(t, 2 * pi - 1.0, 1e-12);

    GArc ar = arc(2, 1.0, 5.0, 7.0);
    q = {2 * std::cos(0.5), 2 * std::sin(0.5), 0};
    cl_arc_angle(&ar, &q, &t, &st);
    EXPECT_NEAR(t, 0.5 + 2 * pi, 1e-12); // within [start, start + 2 pi)
    cl_arc_point(&ar, t, &p, &st);
    expect_near(p, q);
}

TEST(Curves, ClosedTestsAndEnds) {
    GArc half = arc(1, 1, 0, pi), zero = arc(1, 1, 1, 1), full = arc(1, 1, 0, 2 * pi);
    GEllipse e = arc(1, 0.5, 0, 0);
    GeomRef square = sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}});
    GeomRef open = sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    GeomRef line = sample_line({0, 0, 0}, {1, 0, 0});
    std::vector<Point3d> loop{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    GBspCurve c{};
    int st;
    cl_bspcurve_from_poles(loop.data(), nullptr, nullptr, 4, 0, 3, 0, &c, &st);
    struct Case {
        GeomRef ref;
        int closed;
    } cases[] = {
        {{&half, GTypeKind::GArc}, 0},
        {{&zero, GTypeKind::GArc}, 1},
        {{&full, GTypeKind::GArc}, 1},
        {{&e, GTypeKind::GEllipse}, 1},
        {square, 1},
        {open, 0},
        {line, 0},
        {{&c, GTypeKind::GBspCurve}, 1},
    };
    for (const Case &k : cases) {
        int answer = -1;
        cl_is_closed(&k.ref, &answer, &st);
        EXPECT_EQ(st, CL_OK);
        EXPECT_EQ(answer, k.closed) << int(k.ref.kind);
    }
    int answer = -1;
    cl_is_closed(static_cast<GLineString *>(square.geometry), &answer, &st);
    EXPECT_EQ(answer, 1);
    Point3d s, en;
    cl_end_points(&cases[0].ref, &s, &en, &st);
    expect_near(s, {1, 0, 0});
    expect_near(en, {-1, 0, 0});
    for (GeomRef *r : {&square, &open, &line})
        cl_free_geom(r, &st);
    cl_free(&c, &st);
}

TEST(Curves, ClosureAndPlanarityClasses) {
    struct Case {
        const char *name;
        std::vector<GeomRef> members;
        int closure, planarity;
    };
    std::vector<Case> cases;
    cases.push_back({"closed square", {sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}})}, 2, 1});
    cases.push_back({"collinear", {sample_linestring({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}})}, 1, 2});
    cases.push_back({"one point", {sample_linestring({{1, 1, 1}, {1, 1, 1}})}, 2, 3});
    cases.push_back({"not planar", {sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}})}, 1, 4});
    cases.push_back({"ellipse", {sample_ellipse({0, 0, 0}, {1, 0, 0}, 0.5)}, 3, 1});
    cases.push_back({"whole arc", {sample_arc({0, 0, 0}, {1, 0, 0}, 0, 2 * pi)}, 3, 1});
    cases.push_back({"open arc", {sample_arc({0, 0, 0}, {1, 0, 0}, 0, 1)}, 1, 1});
    cases.push_back({"chain",
                     {sample_line({0, 0, 0}, {2, 0, 0}), sample_arc({2, 1, 0}, {0, -1, 0}, 0, pi),
                      sample_line({2, 2, 0}, {0, 0, 0})},
                     2,
                     1});
    cases.push_back({"line", {sample_line({0, 0, 0}, {2, 0, 0})}, 1, 2});
    for (Case &c : cases) {
        GComplexString list = sample_chain(c.members);
        EXPECT_EQ(list.closureClass, c.closure) << c.name;
        EXPECT_EQ(list.planarityClass, c.planarity) << c.name;
        int st;
        cl_free(&list, &st);
    }
    GComplexString empty{};
    int st = 0;
    cl_classify_closure(&empty, &st);
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
}

TEST(Curves, PlaneNormalFollowsTheCurves) {
    struct Case {
        std::vector<GeomRef> members;
        int status;
        Point3d normal;
    };
    std::vector<Case> cases;
    cases.push_back({{sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}})}, CL_OK, {0, 0, 1}});
    cases.push_back({{sample_linestring({{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 0, 0}})}, CL_OK, {0, 0, -1}});
    cases.push_back({{sample_linestring({{0, 0, 5}, {0, 2, 5}, {0, 2, 7}})}, CL_OK, {1, 0, 0}});
    cases.push_back({{sample_line({0, 0, 0}, {1, 0, 0})}, CL_NOT_PLANAR, {}});
    cases.push_back({{sample_linestring({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}})}, CL_NOT_PLANAR, {}});
    GeomRef down = sample_ellipse({0, 0, 0}, {1, 0, 0}, 1);
    static_cast<GEllipse *>(down.geometry)->normal = {0, 0, -3};
    cases.push_back({{down}, CL_OK, {0, 0, -1}});
    for (Case &c : cases) {
        GComplexString list = sample_chain(c.members);
        Vector3d n{};
        int st = -1;
        cl_plane_normal(&list, &n, &st);
        EXPECT_EQ(st, c.status);
        if (st == CL_OK)
            expect_near(la_as_point(n), c.normal);
        cl_free(&list, &st);
    }
}

TEST(Curves, BoundaryFromPoints) {
    std::vector<Point3d> open{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}}, closed{{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 0, 0}};
    for (auto *pts : {&open, &closed}) {
        GComplexString *b = nullptr;
        std::uint32_t n = 0;
        int st = -1;
        cl_boundary_from_points(std::uint32_t(pts->size()), pts->data(), &b, &n, &st);
        ASSERT_EQ(st, CL_OK);
        ASSERT_EQ(n, 1u);
        ASSERT_EQ(b[0].memberCount, 1u);
        auto *ls = static_cast<GLineString *>(b[0].members[0].geometry);
        EXPECT_EQ(ls->pointCount, 4u);
        expect_near(ls->points[3], {0, 0, 0});
        EXPECT_EQ(b[0].closureClass, 2);
        EXPECT_EQ(b[0].planarityClass, 1);
        cl_free_boundaries(&b, &n, &st);
        EXPECT_EQ(b, nullptr);
        EXPECT_EQ(n, 0u);
    }
    GComplexString *b = nullptr;
    std::uint32_t n = 0;
    int st = -1;
    cl_boundary_from_points(2, open.data(), &b, &n, &st);
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
}

TEST(Curves, ConeApex) {
    GCone c;
    cl_init(&c);
    c.base.majorAxis = {2, 0, 0};
    c.sinHalfAngle = std::sin(0.3);
    c.cosHalfAngle = std::cos(0.3);
    Point3d apex;
    int st = -1;
    cl_cone_apex(&c, &apex, &st);
    ASSERT_EQ(st, CL_OK);
    expect_near(apex, {0, 0, -2 / std::tan(0.3)});
    c.sinHalfAngle = -c.sinHalfAngle, c.cosHalfAngle = -c.cosHalfAngle; // the other sense
    cl_cone_apex(&c, &apex, &st);
    expect_near(apex, {0, 0, -2 / std::tan(0.3)});
    c.sinHalfAngle = std::sin(-0.3), c.cosHalfAngle = std::cos(-0.3); // narrowing along the normal
    cl_cone_apex(&c, &apex, &st);
    expect_near(apex, {0, 0, 2 / std::tan(0.3)});
    c.sinHalfAngle = 0, c.cosHalfAngle = 1;
    cl_cone_apex(&c, &apex, &st);
    EXPECT_EQ(st, CL_DEGENERATE);
}

TEST(Curves, EllipseAngleConversion) {
    struct Case {
        double ratio, angle, stored;
    } cases[] = {
        {1.0, 1.234, 1.234},           // a circle keeps its angles
        {0.5, pi / 4, std::atan(2.0)}, // tan(polar) = ratio tan(parameter)
        {0.5, pi / 2, pi / 2},
        {0.5, pi, pi},
        {0.5, 2 * pi, 2 * pi}, // a whole turn stays whole
        {0.5, -pi / 4, -std::atan(2.0)},
        {0.5, 2 * pi + pi / 4, 2 * pi + std::atan(2.0)},
        {0.25, 3 * pi / 4, pi - std::atan(4.0)},
    };
    for (const Case &c : cases) {
        int st = -1;
        double stored = c2d_ellipse_angle(2.0, c.ratio, c.angle, 1, &st);
        EXPECT_EQ(st, CL_OK);
        EXPECT_NEAR(stored, c.stored, 1e-12) << c.angle;
        EXPECT_NEAR(c2d_ellipse_angle(2.0, c.ratio, stored, 0, &st), c.angle, 1e-12);
    }
    int st = 0;
    c2d_ellipse_angle(0.0, 0.5, 1.0, 1, &st);
    EXPECT_EQ(st, CL_DEGENERATE);
    c2d_ellipse_angle(1.0, 1.5, 1.0, 1, &st);
    EXPECT_EQ(st, CL_DEGENERATE);
    c2d_ellipse_angle(1.0, 0.5, 1.0, 2, &st);
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
    // The stored parameter puts the point at the polar angle the script sees.
    GEllipse e{{0, 0, 0}, {0, 0, 1}, {2, 0, 0}, 0.5};
    double t = c2d_ellipse_angle(2.0, 0.5, 0.9, 1, &st);
    Point3d p;
    cl_ellipse_point(&e, t, &p, &st);
    EXPECT_NEAR(std::atan2(p.y, p.x), 0.9, 1e-12);
}
