// linalg1: vectors, transforms, frames and boxes against hand-computed values; linalgw1's
// matrix of an XFORM.
#include "platform/geomlib/linalg1.h"
#include "platform/geomlib/linalgw1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Hand {
    double m[3][3];
    double t[3];
};

void expect_transform(const Transform3d &got, const Hand &want, double scale) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-14) << i << "," << j;
        EXPECT_NEAR(got.t[i], want.t[i], 1e-14) << i;
    }
    EXPECT_NEAR(got.scale, scale, 1e-14);
}

Point3d moved(const Transform3d &t, Point3d p) {
    la_transform_point(t, p);
    return p;
}

void expect_point(const Point3d &got, const Point3d &want) {
    EXPECT_NEAR(got.x, want.x, 1e-13);
    EXPECT_NEAR(got.y, want.y, 1e-13);
    EXPECT_NEAR(got.z, want.z, 1e-13);
}

} // namespace

TEST(Linalg, VectorTestsCompareWithTheOneTolerance) {
    struct Case {
        Vector3d a, b;
        bool zero_a, parallel, perpendicular;
    } cases[] = {
        {{1, 0, 0}, {2, 0, 0}, false, true, false},
        {{1, 0, 0}, {-3, 0, 0}, false, true, false}, // opposite vectors are parallel
        {{1, 0, 0}, {1, 1e-12, 0}, false, true, false},
        {{1, 0, 0}, {1, 1e-8, 0}, false, false, false},
        {{1, 0, 0}, {0, 5, 0}, false, false, true},
        {{1, 1, 0}, {1, -1, 7}, false, false, true},
        {{0, 0, 0}, {1, 0, 0}, true, false, false}, // a zero vector has no direction
        {{5e-11, 0, 0}, {1, 0, 0}, true, false, false},
        {{2e-10, 0, 0}, {1, 0, 0}, false, true, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(la_is_zero(c.a), c.zero_a);
        EXPECT_EQ(la_is_parallel(c.a, c.b), c.parallel);
        EXPECT_EQ(la_is_perpendicular(c.a, c.b), c.perpendicular);
        Direction3d da{c.a.x, c.a.y, c.a.z}, db{c.b.x, c.b.y, c.b.z};
        EXPECT_EQ(la_is_parallel(da, db), c.parallel);
        EXPECT_EQ(la_is_perpendicular(da, db), c.perpendicular);
    }
    EXPECT_TRUE(la_points_equal({1, 2, 3}, {1, 2, 3 + 5e-11}));
    EXPECT_FALSE(la_points_equal({1, 2, 3}, {1, 2, 3 + 2e-10}));
    EXPECT_EQ(la_tolerance(), 1e-10);
}

TEST(Linalg, VectorArithmetic) {
    Point3d p = la_point(1, 2, 3);
    Vector3d v = la_vector_between(p, la_point(4, 6, 3));
    EXPECT_DOUBLE_EQ(la_length(v), 5.0);
    expect_point(la_add(p, v), {4, 6, 3});
    expect_point(la_sub(p, v), {-2, -2, 3});
    la_add_in_place(p, v);
    expect_point(p, {4, 6, 3});
    Vector3d u = la_unit(v);
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    Vector3d c = la_cross(la_vector(1, 0, 0), la_vector(0, 1, 0));
    expect_point(la_as_point(c), {0, 0, 1});
    EXPECT_DOUBLE_EQ(la_dot(la_vector(1, 2, 3), la_vector(4, 5, 6)), 32.0);
    Direction3d zero = la_unit(la_direction(0, 0, 0));
    EXPECT_EQ(zero.x, 0.0);
}

TEST(Linalg, TransformsMatchHandComputedMatrices) {
    Transform3d t;
    EXPECT_EQ(la_rotation(pi / 2, la_direction(0, 0, 2), &t), CL_OK);
    expect_transform(t, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 0, 0}}, 1.0);
    // A third of a turn about the diagonal permutes the axes: x to y, y to z, z to x.
    EXPECT_EQ(la_rotation(2 * pi / 3, la_direction(1, 1, 1), &t), CL_OK);
    expect_transform(t, {{{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {0, 0, 0}}, 1.0);
    EXPECT_EQ(la_mirror(la_direction(3, 0, 0), la_point(2, 5, 7), &t), CL_OK);
    expect_transform(t, {{{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {4, 0, 0}}, 1.0);
    EXPECT_EQ(la_mirror(la_direction(1, 1, 0), la_point(0, 0, 0), &t), CL_OK);
    expect_transform(t, {{{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}}, {0, 0, 0}}, 1.0);
    expect_transform(la_scale(3), {{{3, 0, 0}, {0, 3, 0}, {0, 0, 3}}, {0, 0, 0}}, 3.0);
    expect_transform(la_scale(-2), {{{-2, 0, 0}, {0, -2, 0}, {0, 0, -2}}, {0, 0, 0}}, 2.0);
    expect_transform(la_translation(la_vector(1, -2, 3)), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, -2, 3}}, 1.0);
    expect_transform(la_identity(), {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}, 1.0);

    EXPECT_EQ(la_rotation(1.0, la_direction(0, 0, 0), &t), CL_DEGENERATE);
    EXPECT_EQ(la_mirror(la_direction(0, 0, 0), la_point(0, 0, 0), &t), CL_DEGENERATE);
    EXPECT_EQ(la_rotation(1.0, la_direction(0, 0, 1), nullptr), CL_BAD_ARGUMENT);
}

TEST(Linalg, CompositionAppliesTheFirstFirst) {
    Transform3d rot;
    ASSERT_EQ(la_rotation(pi / 2, la_direction(0, 0, 1), &rot), CL_OK);
    Transform3d move = la_translation(la_vector(1, 0, 0));
    Transform3d a = la_compose(move, rot); // move, then rotate
    expect_transform(a, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 0}}, 1.0);
    expect_point(moved(a, {1, 0, 0}), {0, 2, 0});
    Transform3d b = la_compose(rot, move); // rotate, then move
    expect_point(moved(b, {1, 0, 0}), {1, 1, 0});
    EXPECT_DOUBLE_EQ(la_compose(la_scale(2), la_scale(-3)).scale, 6.0);

    // The automation's rotation about a point: compose(compose(-P, rotation), +P).
    Point3d p{1, 1, 0};
    Transform3d about = la_compose(la_compose(la_translation(la_vector(-1, -1, 0)), rot),
                                   la_translation(la_as_vector(p)));
    expect_point(moved(about, {2, 1, 0}), {1, 2, 0});
    expect_point(moved(about, p), p);
}

TEST(Linalg, FrameToFrame) {
    Transform3d t;
    // (origin, x, y) onto ((1,2,3), y, -x): a quarter turn about z, then the move.
    EXPECT_EQ(la_frame_to_frame({0, 0, 0}, {2, 0, 0}, {1, 1, 0}, {1, 2, 3}, {0, 1, 0}, {-1, 0, 0}, &t), CL_OK);
    expect_transform(t, {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {1, 2, 3}}, 1.0);
    // The sphere's reference-direction change: rotation about the axis through P.
    Point3d p{5, 5, 5};
    EXPECT_EQ(la_frame_to_frame(p, {1, 0, 0}, {0, 1, 0}, p, {0, 1, 0}, {-1, 0, 0}, &t), CL_OK);
    expect_point(moved(t, {6, 5, 5}), {5, 6, 5});
    expect_point(moved(t, {5, 5, 9}), {5, 5, 9});

    EXPECT_EQ(la_frame_to_frame({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &t), CL_DEGENERATE);
    EXPECT_EQ(la_frame_to_frame({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, &t), CL_DEGENERATE);
    // The target frame too: a second direction that is zero or along the first.
    EXPECT_EQ(la_frame_to_frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, &t), CL_DEGENERATE);
    EXPECT_EQ(la_frame_to_frame({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, {-3, 0, 0}, &t), CL_DEGENERATE);
}

TEST(Linalg, MatrixAndOrigin) {
    Matrix3d m = la_matrix_from_axes(la_vector(0, 2, 0), la_vector(-2, 0, 0), la_vector(0, 0, 2));
    Transform3d t = la_from_matrix(m, {1, 1, 1});
    expect_transform(t, {{{0, -2, 0}, {2, 0, 0}, {0, 0, 2}}, {1, 1, 1}}, 2.0);
    expect_point(moved(t, {1, 0, 0}), {1, 3, 1});
    Vector3d v = la_transform_vector(t, la_vector(1, 0, 0));
    expect_point(la_as_point(v), {0, 2, 0});
}

TEST(Linalg, SimilarityTest) {
    Transform3d rot, mir;
    la_rotation(0.7, la_direction(1, 2, 3), &rot);
    la_mirror(la_direction(0, 1, 0), la_point(0, 0, 0), &mir);
    struct Case {
        Transform3d t;
        bool similar, mirrored;
        double factor;
    } cases[] = {
        {la_compose(rot, la_scale(2.5)), true, false, 2.5},
        {la_compose(mir, la_translation(la_vector(1, 2, 3))), true, true, 1.0},
        {la_scale(-1), true, true, 1.0},
        {la_from_matrix(la_matrix_from_axes(la_vector(2, 0, 0), la_vector(0, 1, 0), la_vector(0, 0, 1)), {0, 0, 0}),
         false, false, 0},
        {la_from_matrix(la_matrix_from_axes(la_vector(1, 0, 0), la_vector(1, 1, 0), la_vector(0, 0, 1)), {0, 0, 0}),
         false, false, 0},
    };
    for (const Case &c : cases) {
        double f = 0;
        bool m = false;
        EXPECT_EQ(la_is_similarity(c.t, &f, &m), c.similar);
        if (c.similar) {
            EXPECT_NEAR(f, c.factor, 1e-12);
            EXPECT_EQ(m, c.mirrored);
        }
    }
}

TEST(Linalg, BoxCornersInBinaryOrder) {
    Point3d c[8];
    la_box_corners({0, 1, 2}, {10, 11, 12}, c);
    const Point3d want[8] = {{0, 1, 2},  {10, 1, 2},  {0, 11, 2},  {10, 11, 2},
                             {0, 1, 12}, {10, 1, 12}, {0, 11, 12}, {10, 11, 12}};
    for (int i = 0; i < 8; ++i)
        expect_point(c[i], want[i]);
}

TEST(Linalg, RangeBoxes) {
    using box = std::vector<double>;
    auto of = [](const double *b) { return box(b, b + 6); };
    double empty[6], a[6] = {0, 0, 0, 2, 2, 2}, b[6] = {1, 1, 1, 3, 4, 5}, out[6];
    la_box_empty(empty);
    EXPECT_EQ(of(empty), (box{1e30, 1e30, 1e30, -1e30, -1e30, -1e30}));
    EXPECT_TRUE(la_box_is_empty(empty));
    EXPECT_FALSE(la_box_is_empty(a));
    la_box_union(empty, a, out);
    EXPECT_EQ(of(out), of(a));
    la_box_union(a, b, out);
    EXPECT_EQ(of(out), (box{0, 0, 0, 3, 4, 5}));
    la_box_intersection(a, b, out);
    EXPECT_EQ(of(out), (box{1, 1, 1, 2, 2, 2}));
    double far[6] = {5, 5, 5, 6, 6, 6};
    la_box_intersection(a, far, out);
    EXPECT_EQ(of(out), box(6, 0.0)); // apart: six zeros
    la_box_intersection(a, empty, out);
    EXPECT_EQ(of(out), box(6, 0.0));
    EXPECT_TRUE(la_box_overlaps(a, b));
    EXPECT_FALSE(la_box_overlaps(a, far));
    EXPECT_FALSE(la_box_overlaps(a, empty));
    double touching[6] = {2, 0, 0, 3, 1, 1};
    EXPECT_TRUE(la_box_overlaps(a, touching));
    EXPECT_TRUE(la_box_contains(a, {2.5, 1, 1}, 0.5));
    EXPECT_FALSE(la_box_contains(a, {2.5, 1, 1}, 0.4));
    EXPECT_TRUE(la_box_contains(a, {-0.5, 1, 1}, -0.5)); // the size of the tolerance counts
    la_box_of_points({3, -1, 2}, {1, 4, 0}, out);
    EXPECT_EQ(of(out), (box{1, -1, 0, 3, 4, 2}));
    la_box_around({1, 2, 3}, 0.5, out);
    EXPECT_EQ(of(out), (box{0.5, 1.5, 2.5, 1.5, 2.5, 3.5}));
    la_box_of_segment({3, 0, 0}, {0, 1, 0}, 1, out);
    EXPECT_EQ(of(out), (box{-1, -1, -1, 4, 2, 1}));
}

TEST(Linalg, TwoDimensionalForm) {
    Transform3d rot;
    la_rotation(pi / 2, la_direction(0, 0, 1), &rot);
    Transform2d t = la_transform_2d(la_compose(rot, la_translation(la_vector(1, 2, 3))));
    Point2d p = la_point2d(1, 0);
    la_transform_point_2d(t, p);
    EXPECT_NEAR(p.x, 1.0, 1e-15);
    EXPECT_NEAR(p.y, 3.0, 1e-15);
    Point2d v = la_transform_vector_2d(t, {0, 1});
    EXPECT_NEAR(v.x, -1.0, 1e-15);
    EXPECT_NEAR(v.y, 0.0, 1e-15);
    EXPECT_EQ(t.scale, 1.0);
}

namespace {

Matrix4d product_4x4(const Matrix4d &a, const Matrix4d &b) {
    Matrix4d c{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                c.m[i][j] += a.m[i][k] * b.m[k][j];
    return c;
}

} // namespace

TEST(Linalg, Inverse4x4UndoesTheMatrixInEitherElementOrder) {
    // A window mapping times a perspective projection, as the display servers build it.
    const Matrix4d m = {{{100, 0, -100, 0}, {0, -50, 50, 0}, {0, 0, 1, -0.75}, {0, 0, -1, 0}}};
    Matrix4d transposed{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            transposed.m[i][j] = m.m[j][i];
    for (const Matrix4d &a : {m, transposed}) {
        Matrix4d identity = product_4x4(a, la_inverse_4x4(a));
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(identity.m[i][j], i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
    }
    Matrix4d inverse = la_inverse_4x4(m), inverse_of_transposed = la_inverse_4x4(transposed);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(inverse.m[i][j], inverse_of_transposed.m[j][i], 1e-15);
}

TEST(Linalg, Inverse4x4OfASingularMatrixIsZero) {
    const Matrix4d flat = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}};
    const unsigned long before = la_test_inverses();
    Matrix4d inverse = la_inverse_4x4(flat);
    EXPECT_EQ(la_test_inverses(), before + 1);
    for (const auto &row : inverse.m)
        for (double v : row)
            EXPECT_EQ(v, 0.0);
}

TEST(Linalgw1, MatrixOfAnXformReadsItsFactorsRowByRow) {
    const XFORM xform{2, 3, 5, 7, 11, 13};
    const unsigned long before = lw_test_matrices();
    const Matrix4d m = lw_matrix_from_xform(xform);
    EXPECT_EQ(lw_test_matrices(), before + 1);
    // (x, y, z, 1) = (1, 10, 4, 1) goes to (2 + 30 + 11, 5 + 70 + 13, 4, 1).
    const double point[4] = {1, 10, 4, 1};
    const double expected[4] = {43, 88, 4, 1};
    for (int row = 0; row < 4; ++row) {
        double sum = 0;
        for (int column = 0; column < 4; ++column)
            sum += m.m[row][column] * point[column];
        EXPECT_EQ(sum, expected[row]) << row;
    }
}

TEST(Linalg, PlaneTransforms) {
    struct plane_case {
        const char *what;
        Transform3d t;
        Point3d from, to;
    };
    Transform3d mirror;
    ASSERT_EQ(la_line_mirror_2d({1, 1}, {0, 0}, &mirror), CL_OK);
    Transform3d shifted_mirror;
    ASSERT_EQ(la_line_mirror_2d({2, 0}, {0, 1}, &shifted_mirror), CL_OK);
    const plane_case cases[] = {
        {"translation", la_translation_2d(2, -3), {1, 1, 5}, {3, -2, 5}},
        {"rotation", la_rotation_2d(pi / 2), {1, 0, 5}, {0, 1, 5}},
        {"scale", la_scale_2d(2), {1, -1, 5}, {2, -2, 5}},
        {"mirror in y = x", mirror, {1, 0, 5}, {0, 1, 5}},
        {"mirror in y = 1", shifted_mirror, {3, 0, 5}, {3, 2, 5}},
    };
    for (const plane_case &c : cases) {
        Point3d p = c.from;
        la_transform_point(c.t, p);
        EXPECT_NEAR(p.x, c.to.x, 1e-12) << c.what;
        EXPECT_NEAR(p.y, c.to.y, 1e-12) << c.what;
        EXPECT_NEAR(p.z, c.to.z, 1e-12) << c.what;
    }
    Transform3d none;
    EXPECT_EQ(la_line_mirror_2d({0, 0}, {1, 1}, &none), CL_DEGENERATE);
    const double box[6] = {1, 2, 3, 4, 5, 6};
    double flat[4];
    la_box_2d(box, flat);
    EXPECT_EQ(std::vector<double>(flat, flat + 4), (std::vector<double>{1, 2, 4, 5}));
}
