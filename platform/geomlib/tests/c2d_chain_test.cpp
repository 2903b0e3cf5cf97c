// curvelib2d1's chaining verdict over end-point records.
#include "platform/geomlib/curvelib2d1.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct chain_case {
    const char *what;
    std::vector<C2dEndPoints> records;
    int verdict, closed;
};

TEST(C2dChain, VerdictAndClosure) {
    const chain_case cases[] = {
        {"one curve", {{{0, 0}, {1, 0}}}, 1, 0},
        {"one closed curve", {{{0, 0}, {0, 0}}}, 1, 1},
        {"two in order", {{{0, 0}, {1, 0}}, {{1, 0}, {1, 1}}}, 1, 0},
        {"second reversed", {{{0, 0}, {1, 0}}, {{1, 1}, {1, 0}}}, 1, 0},
        {"joined at the start", {{{1, 0}, {2, 0}}, {{0, 0}, {1, 0}}}, 1, 0},
        {"triangle", {{{0, 0}, {1, 0}}, {{0, 1}, {0, 0}}, {{1, 0}, {0, 1}}}, 1, 1},
        {"gap", {{{0, 0}, {1, 0}}, {{1.5, 0}, {2, 0}}}, 0, 0},
        {"a branch", {{{0, 0}, {1, 0}}, {{1, 0}, {2, 0}}, {{1, 0}, {1, 1}}}, 0, 0},
    };
    for (const chain_case &c : cases) {
        int n = static_cast<int>(c.records.size());
        std::vector<int> order(n, -1), at_head(n, -1), used(n, -1), closed(n, -1);
        int verdict = -1, error = -1;
        c2d_chain_curves(n, c.records.data(), &verdict, order.data(), at_head.data(), used.data(), closed.data(),
                         &error);
        EXPECT_EQ(error, CL_OK) << c.what;
        EXPECT_EQ(verdict, c.verdict) << c.what;
        EXPECT_EQ(closed[0], c.closed) << c.what;
    }
}

TEST(C2dChain, RecordsWhereTheyJoin) {
    std::vector<C2dEndPoints> records = {{{1, 0}, {2, 0}}, {{2, 0}, {3, 0}}, {{0, 0}, {1, 0}}};
    int order[3], at_head[3], used[3], closed[3], verdict = 0, error = -1;
    c2d_chain_curves(3, records.data(), &verdict, order, at_head, used, closed, &error);
    ASSERT_EQ(verdict, 1);
    EXPECT_EQ(order[1], 1);
    EXPECT_EQ(at_head[1], 0);
    EXPECT_EQ(order[2], 2);
    EXPECT_EQ(at_head[2], 1);
    EXPECT_EQ(used[0] + used[1] + used[2], 3);
}

TEST(C2dChain, RefusesNoRecords) {
    int order[1], at_head[1], used[1], closed[1], verdict = 7, error = -1;
    c2d_chain_curves(0, nullptr, &verdict, order, at_head, used, closed, &error);
    EXPECT_EQ(error, CL_BAD_ARGUMENT);
    EXPECT_EQ(verdict, 7);
}

} // namespace

TEST(C2dShapes, OrientationAndRectangleCorners) {
    GEllipse2d e{{0, 0}, {2, 0}, 0.5, 1};
    GArc2d a{};
    a.majorAxis = {1, 0};
    a.axisRatio = 1;
    a.sense = -1;
    int answer = -1, status = CL_OK;
    GeomRef ellipse{&e, GTypeKind::GEllipse2d}, arc{&a, GTypeKind::GArc2d};
    c2d_is_counterclockwise(&ellipse, &answer, &status);
    EXPECT_EQ(status, CL_OK);
    EXPECT_EQ(answer, 1);
    c2d_is_counterclockwise(&arc, &answer, &status);
    EXPECT_EQ(answer, 0);
    GLine2d l{};
    GeomRef line{&l, GTypeKind::GLine2d};
    c2d_is_counterclockwise(&line, &answer, &status);
    EXPECT_EQ(status, CL_BAD_KIND);

    GRectangle2d r{{1, 1}, {0, 2}, 3, 1}; // x along +y: y along -x
    Point2d c[4];
    c2d_rectangle_corners(&r, c, &status);
    ASSERT_EQ(status, CL_OK);
    const Point2d want[4] = {{1, 1}, {1, 4}, {0, 4}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c[i].x, want[i].x, 1e-12) << i;
        EXPECT_NEAR(c[i].y, want[i].y, 1e-12) << i;
    }
    GRectangle2d none{{0, 0}, {0, 0}, 1, 1};
    c2d_rectangle_corners(&none, c, &status);
    EXPECT_EQ(status, CL_DEGENERATE);
    EXPECT_TRUE(la_points_equal_2d({1, 2}, {1, 2 + la_tolerance() / 2}));
    EXPECT_FALSE(la_points_equal_2d({1, 2}, {1, 2 + 2 * la_tolerance()}));
}
