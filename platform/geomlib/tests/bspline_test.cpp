// B-spline evaluation and interpolation against tables computed offline with SciPy
// (gen_bspline_tables.py writes bspline_tables.inc).
#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/tests/expect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct CurveEvalCase {
    const char *name;
    int order;
    std::vector<double> knots;
    std::vector<Point3d> poles;
    std::vector<double> weights;
    std::vector<double> params;
    std::vector<Point3d> points;
};

struct Sample {
    double u, v;
    Point3d p;
};

struct SurfaceEvalCase {
    int u_order, v_order;
    std::vector<double> u_knots, v_knots;
    int u_count, v_count;
    std::vector<Point3d> poles;
    std::vector<double> weights;
    std::vector<Sample> samples;
};

struct InterpCase {
    const char *name;
    std::vector<Point3d> points;
    int order, mode;
    int has_start;
    std::vector<double> start;
    int has_end;
    std::vector<double> end;
    std::vector<double> knots;
    std::vector<Point3d> poles;
    std::vector<double> params;
    std::vector<Point3d> values;
};

struct RowsCase {
    int rows, cols;
    std::vector<Point3d> points;
    int u_order, v_order, mode;
    std::vector<double> u_knots, v_knots;
    std::vector<Point3d> poles;
    std::vector<Sample> samples;
};

#include "platform/geomlib/tests/bspline_tables.inc"

// Frees the record's arrays at the end of a test.
struct CurveHolder {
    GBspCurve c{};
    ~CurveHolder() {
        int st;
        cl_free(&c, &st);
    }
};
struct SurfaceHolder {
    GBspSurface s{};
    ~SurfaceHolder() {
        int st;
        cl_free(&s, &st);
    }
};

} // namespace

TEST(BsplineScipy, CurveEvaluation) {
    for (const CurveEvalCase &c : curve_eval_cases) {
        SCOPED_TRACE(c.name);
        CurveHolder h;
        int st = -1;
        cl_bspcurve_from_poles(c.poles.data(), c.weights.empty() ? nullptr : c.weights.data(), c.knots.data(),
                               std::uint32_t(c.poles.size()), 0, c.order, 0, &h.c, &st);
        ASSERT_EQ(st, CL_OK);
        EXPECT_EQ(h.c.rationalFlag, c.weights.empty() ? 0u : 1u);
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            Point3d p;
            cl_bspcurve_point(&h.c, c.params[i], &p, &st);
            ASSERT_EQ(st, CL_OK);
            expect_near(p, c.points[i], 1e-12);
        }
    }
}

TEST(BsplineScipy, SurfaceEvaluation) {
    const SurfaceEvalCase &c = surface_eval_case;
    SurfaceHolder h;
    int st = -1;
    cl_bspsurface_from_poles(c.poles.data(), c.weights.data(), c.u_knots.data(), c.v_knots.data(), c.u_count, c.v_count,
                             0, c.u_order, c.v_order, 0, 0, 0, &h.s, &st);
    ASSERT_EQ(st, CL_OK);
    for (const Sample &s : c.samples) {
        Point3d p;
        cl_bspsurface_point(&h.s, s.u, s.v, &p, &st);
        ASSERT_EQ(st, CL_OK);
        expect_near(p, s.p, 1e-12);
    }
}

TEST(BsplineScipy, CurveInterpolation) {
    for (const InterpCase &c : interp_cases) {
        SCOPED_TRACE(c.name);
        CurveHolder h;
        int st = -1;
        cl_bspcurve_interpolate(c.points.data(), std::uint32_t(c.points.size()), c.order, std::uint8_t(c.has_start),
                                std::uint8_t(c.has_end), c.mode, {c.start[0], c.start[1], c.start[2]},
                                {c.end[0], c.end[1], c.end[2]}, &h.c, &st);
        ASSERT_EQ(st, CL_OK);
        ASSERT_EQ(h.c.knotCount, c.knots.size());
        for (std::size_t i = 0; i < c.knots.size(); ++i)
            EXPECT_NEAR(h.c.knots[i], c.knots[i], 1e-14) << i;
        ASSERT_EQ(h.c.poleCount, c.poles.size());
        for (std::size_t i = 0; i < c.poles.size(); ++i)
            expect_near(h.c.poles[i], c.poles[i], 1e-10);
        for (std::size_t i = 0; i < c.params.size(); ++i) {
            Point3d p;
            cl_bspcurve_point(&h.c, c.params[i], &p, &st);
            expect_near(p, c.values[i], 1e-10);
        }
        GeomRef ref{&h.c, GTypeKind::GBspCurve};
        Point3d a, b;
        cl_end_points(&ref, &a, &b, &st);
        expect_near(a, c.points.front(), 1e-12);
        expect_near(b, c.points.back(), 1e-12);
    }
}

TEST(BsplineScipy, SurfaceThroughRows) {
    const RowsCase &c = rows_case;
    SurfaceHolder h;
    std::vector<std::uint32_t> counts(c.rows, c.cols);
    int st = -1;
    cl_bspsurface_through_rows(c.rows, counts.data(), c.points.data(), c.u_order, c.v_order, c.mode, 0, &h.s, &st);
    ASSERT_EQ(st, CL_OK);
    ASSERT_EQ(h.s.uKnotCount, c.u_knots.size());
    ASSERT_EQ(h.s.vKnotCount, c.v_knots.size());
    for (std::size_t i = 0; i < c.u_knots.size(); ++i)
        EXPECT_NEAR(h.s.uKnots[i], c.u_knots[i], 1e-14);
    for (std::size_t i = 0; i < c.v_knots.size(); ++i)
        EXPECT_NEAR(h.s.vKnots[i], c.v_knots[i], 1e-14);
    ASSERT_EQ(std::size_t(h.s.uPoleCount) * h.s.vPoleCount, c.poles.size());
    for (std::size_t i = 0; i < c.poles.size(); ++i)
        expect_near(h.s.poles[i], c.poles[i], 1e-10);
    for (const Sample &s : c.samples) {
        Point3d p;
        cl_bspsurface_point(&h.s, s.u, s.v, &p, &st);
        expect_near(p, s.p, 1e-10);
    }
}

TEST(Bspline, ConstructionChecks) {
    std::vector<Point3d> poles{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}};
    const double falling[] = {0, 0, 0, 0.6, 0.4, 1, 1};
    const double too_many[] = {0, 0, 0, 0.5, 0.5, 0.5, 0.5};
    const double bad_weight[] = {1, 0, 1, 1};
    struct Case {
        const double *weights, *knots;
        int order, periodic, status;
    } cases[] = {
        {nullptr, nullptr, 3, 0, CL_OK},
        {nullptr, nullptr, 4, 0, CL_OK},
        {nullptr, nullptr, 5, 0, CL_BAD_ARGUMENT}, // more order than poles
        {nullptr, nullptr, 1, 0, CL_BAD_ARGUMENT},
        {nullptr, nullptr, 3, 1, CL_OK}, // periodic: unclamped knots over the same domain
        {nullptr, falling, 3, 0, CL_INVALID},
        {nullptr, too_many, 3, 0, CL_INVALID},
        {bad_weight, nullptr, 3, 0, CL_INVALID},
    };
    for (const Case &c : cases) {
        CurveHolder h;
        int st = -1;
        cl_bspcurve_from_poles(poles.data(), c.weights, c.knots, 4, c.periodic, c.order, 0, &h.c, &st);
        EXPECT_EQ(st, c.status) << c.order;
        if (st == CL_OK) {
            EXPECT_EQ(h.c.knotCount, 4u + c.order);
            EXPECT_EQ(h.c.knots[c.periodic ? c.order - 1 : 0], 0.0);
            EXPECT_EQ(h.c.knots[c.periodic ? 4 : h.c.knotCount - 1], 1.0);
            EXPECT_EQ(h.c.periodicFlag, c.periodic);
            if (c.periodic) {
                EXPECT_LT(h.c.knots[0], 0.0);
            }
            EXPECT_EQ(h.c.weights, nullptr);
            EXPECT_EQ(h.c.curveTolerance, -1.0);
        }
    }
}

TEST(Bspline, InterpolationChecks) {
    std::vector<Point3d> repeated{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}};
    std::vector<Point3d> three{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}};
    struct Case {
        const std::vector<Point3d> *points;
        int order, mode;
        std::uint8_t start, end;
        Vector3d tangent;
        int status;
    } cases[] = {
        {&repeated, 3, CL_PARAM_CHORD, 0, 0, {1, 0, 0}, CL_DEGENERATE},
        {&three, 4, CL_PARAM_CHORD, 0, 0, {1, 0, 0}, CL_BAD_ARGUMENT}, // 3 points, order 4
        {&three, 4, CL_PARAM_CHORD, 1, 0, {1, 0, 0}, CL_OK},           // a tangent makes 4 unknowns
        {&three, 3, 7, 0, 0, {1, 0, 0}, CL_NOT_SUPPORTED},
        {&three, 3, CL_PARAM_CHORD, 1, 0, {0, 0, 0}, CL_DEGENERATE},
    };
    for (const Case &c : cases) {
        CurveHolder h;
        int st = -1;
        cl_bspcurve_interpolate(c.points->data(), std::uint32_t(c.points->size()), c.order, c.start, c.end, c.mode,
                                c.tangent, c.tangent, &h.c, &st);
        EXPECT_EQ(st, c.status);
    }
    std::vector<std::uint32_t> uneven{3, 2};
    std::vector<Point3d> pts{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    SurfaceHolder h;
    int st = -1;
    cl_bspsurface_through_rows(2, uneven.data(), pts.data(), 2, 2, 0, 0, &h.s, &st);
    EXPECT_EQ(st, CL_BAD_ARGUMENT);
}

TEST(BsplineCurves, EllipseAsRationalBsplineLiesOnTheEllipse) {
    GEllipse e{{1, 2, 3}, {0, 0, 1}, {0, 4, 0}, 0.5};
    GBspCurve c;
    int status = CL_OK;
    cl_ellipse_to_bspcurve(&e, &c, &status);
    ASSERT_EQ(status, CL_OK);
    EXPECT_EQ(c.poleCount, 9u);
    EXPECT_EQ(c.order, 3);
    EXPECT_EQ(c.closureClass, 2);
    for (int i = 0; i <= 16; ++i) {
        Point3d p;
        cl_bspcurve_point(&c, i / 16.0, &p, &status);
        ASSERT_EQ(status, CL_OK);
        double t;
        cl_ellipse_param(&e, &p, &t, &status);
        Point3d on;
        cl_ellipse_point(&e, t, &on, &status);
        expect_near(p, on, 1e-12);
    }
    Point3d start, quarter;
    cl_bspcurve_point(&c, 0.0, &start, &status);
    cl_bspcurve_point(&c, 0.25, &quarter, &status);
    expect_near(start, {1, 6, 3}, 1e-12); // parameter 0: centre + major axis
    Point3d want;
    cl_ellipse_point(&e, 3.14159265358979323846 / 2, &want, &status);
    expect_near(quarter, want, 1e-12);
    cl_free(&c, &status);
    GEllipse flat{{0, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1};
    cl_ellipse_to_bspcurve(&flat, &c, &status);
    EXPECT_EQ(status, CL_INVALID);
}
