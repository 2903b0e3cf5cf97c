// linalg1: points, vectors, transforms and boxes (see linalg1.h).
#include "platform/geomlib/linalg1.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// The templates in this block serve Vector3d and Direction3d alike; they need only members x, y
// and z, in that order for the braced returns.
template <class V>
double length_of(const V &v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Only an exactly zero vector is passed through unchanged; a tiny one is still normalised. Code
// that must reject near-zero vectors tests zero_of first.
template <class V>
V unit_of(const V &v) {
    double l = length_of(v);
    if (l == 0.0)
        return v;
    return {v.x / l, v.y / l, v.z / l};
}

template <class V>
V cross_of(const V &a, const V &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

template <class V>
double dot_of(const V &a, const V &b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

template <class V>
bool zero_of(const V &v) {
    return length_of(v) <= la_length_tolerance;
}

// For unit vectors the cross product's length is the sine of the angle between them, so the
// tolerance acts as an angle and the original lengths do not matter. Opposite directions count as
// parallel. A zero vector is neither parallel nor perpendicular to anything.
template <class V>
bool parallel_of(const V &a, const V &b) {
    if (zero_of(a) || zero_of(b))
        return false;
    return length_of(cross_of(unit_of(a), unit_of(b))) <= la_length_tolerance;
}

template <class V>
bool perpendicular_of(const V &a, const V &b) {
    if (zero_of(a) || zero_of(b))
        return false;
    return std::fabs(dot_of(unit_of(a), unit_of(b))) <= la_length_tolerance;
}

// The scale is stored as given and not checked against the matrix, so the caller must pass the
// factor that fits m.
Transform3d from_parts(const double m[3][3], const double t[3], double scale) {
    Transform3d r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = m[i][j];
        r.t[i] = t[i];
    }
    r.scale = scale;
    return r;
}

// The sign shows whether the matrix mirrors, and the size is its volume factor, whose cube root
// serves as the scale below.
double determinant(const double m[3][3]) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The orthonormal axes of a frame, as matrix columns; false when the frame is degenerate.
bool frame_axes(const Direction3d &x, const Direction3d &second, double axes[3][3]) {
    // Without this test the cross product below would be zero or mostly rounding noise, and the
    // axes meaningless.
    if (la_is_zero(x) || la_is_zero(second) || la_is_parallel(x, second))
        return false;
    Direction3d ex = la_unit(x);
    // The second vector only has to span the xy plane with x; it need not be perpendicular. With x
    // = (1, 0, 0) and second = (1, 1, 0), ez is (0, 0, 1) and ey is (0, 1, 0). ey needs no
    // normalising, being the product of two perpendicular unit vectors.
    Direction3d ez = la_unit(la_cross(ex, second));
    Direction3d ey = la_cross(ez, ex);
    const Direction3d cols[3] = {ex, ey, ez};
    for (int j = 0; j < 3; ++j) {
        axes[0][j] = cols[j].x;
        axes[1][j] = cols[j].y;
        axes[2][j] = cols[j].z;
    }
    return true;
}

} // namespace

// Equal means at a distance within the length tolerance, so the relation is not transitive: a may
// equal b and b equal c while a and c differ.
bool la_points_equal(const Point3d &a, const Point3d &b) { return la_is_zero(la_vector_between(a, b)); }
bool la_points_equal_2d(const Point2d &a, const Point2d &b) {
    return la_points_equal(la_point(a.x, a.y, 0), la_point(b.x, b.y, 0));
}

double la_length(const Vector3d &v) { return length_of(v); }
double la_length(const Direction3d &v) { return length_of(v); }
Vector3d la_unit(const Vector3d &v) { return unit_of(v); }
Direction3d la_unit(const Direction3d &v) { return unit_of(v); }
Vector3d la_cross(const Vector3d &a, const Vector3d &b) { return cross_of(a, b); }
Direction3d la_cross(const Direction3d &a, const Direction3d &b) { return cross_of(a, b); }
double la_dot(const Vector3d &a, const Vector3d &b) { return dot_of(a, b); }
double la_dot(const Direction3d &a, const Direction3d &b) { return dot_of(a, b); }
bool la_is_zero(const Vector3d &v) { return zero_of(v); }
bool la_is_zero(const Direction3d &v) { return zero_of(v); }
bool la_is_parallel(const Vector3d &a, const Vector3d &b) { return parallel_of(a, b); }
bool la_is_parallel(const Direction3d &a, const Direction3d &b) { return parallel_of(a, b); }
bool la_is_perpendicular(const Vector3d &a, const Vector3d &b) { return perpendicular_of(a, b); }
bool la_is_perpendicular(const Direction3d &a, const Direction3d &b) { return perpendicular_of(a, b); }

Transform3d la_identity() {
    const double m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const double t[3] = {0, 0, 0};
    return from_parts(m, t, 1.0);
}

Transform3d la_translation(const Vector3d &by) {
    Transform3d r = la_identity();
    r.t[0] = by.x;
    r.t[1] = by.y;
    r.t[2] = by.z;
    return r;
}

// A negative factor also reflects through the origin; the stored scale stays positive, as the
// matrix carries the sign.
Transform3d la_scale(double factor) {
    const double m[3][3] = {{factor, 0, 0}, {0, factor, 0}, {0, 0, factor}};
    const double t[3] = {0, 0, 0};
    return from_parts(m, t, std::fabs(factor));
}

// Rotation about an axis through the origin, with the angle in radians and counterclockwise when
// seen from the axis tip. The axis may have any length above the tolerance.
int la_rotation(double angle, const Direction3d &axis, Transform3d *out) {
    if (!out)
        return CL_BAD_ARGUMENT;
    if (la_is_zero(axis))
        return CL_DEGENERATE;
    Direction3d u = la_unit(axis);
    double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
    // Rodrigues' formula written out. For axis (0, 0, 1) and angle pi/2, c is 0 and s and k are 1,
    // so (1, 0, 0) goes to (0, 1, 0).
    const double m[3][3] = {
        {c + u.x * u.x * k, u.x * u.y * k - u.z * s, u.x * u.z * k + u.y * s},
        {u.y * u.x * k + u.z * s, c + u.y * u.y * k, u.y * u.z * k - u.x * s},
        {u.z * u.x * k - u.y * s, u.z * u.y * k + u.x * s, c + u.z * u.z * k},
    };
    const double t[3] = {0, 0, 0};
    *out = from_parts(m, t, 1.0);
    return CL_OK;
}

// Mirrors in the plane through point whose normal is direction. With normal (1, 0, 0) and point
// (2, 0, 0), x becomes 4 - x, so 5 goes to -1.
int la_mirror(const Direction3d &direction, const Point3d &point, Transform3d *out) {
    if (!out)
        return CL_BAD_ARGUMENT;
    if (la_is_zero(direction))
        return CL_DEGENERATE;
    Direction3d n = la_unit(direction);
    const double u[3] = {n.x, n.y, n.z};
    const double p[3] = {point.x, point.y, point.z};
    double m[3][3], t[3];
    double pn = p[0] * u[0] + p[1] * u[1] + p[2] * u[2];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = (i == j ? 1.0 : 0.0) - 2.0 * u[i] * u[j];
        t[i] = 2.0 * pn * u[i]; // p' = p - 2((p - P).n) n
    }
    *out = from_parts(m, t, 1.0);
    return CL_OK;
}

// The result applies first, then second, so the matrix product is second times first. Scaling by 2
// and then moving by 1 takes 3 to 7; swapped arguments give 8.
Transform3d la_compose(const Transform3d &first, const Transform3d &second) {
    double m[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                m[i][j] += second.m[i][k] * first.m[k][j];
        }
        // The first translation passes through the second matrix before the second translation is
        // added.
        t[i] = second.t[i];
        for (int k = 0; k < 3; ++k)
            t[i] += second.m[i][k] * first.t[k];
    }
    return from_parts(m, t, first.scale * second.scale);
}

// Builds the rigid motion that lays one frame on another. Both frames are made orthonormal and
// right-handed by frame_axes, so the result neither scales nor mirrors.
int la_frame_to_frame(const Point3d &from_origin, const Direction3d &from_x, const Direction3d &from_second,
                      const Point3d &to_origin, const Direction3d &to_x, const Direction3d &to_second,
                      Transform3d *out) {
    if (!out)
        return CL_BAD_ARGUMENT;
    double a[3][3], b[3][3];
    if (!frame_axes(from_x, from_second, a) || !frame_axes(to_x, to_second, b))
        return CL_DEGENERATE;
    // m = b a^T carries each axis of the first frame onto the same axis of the second.
    double m[3][3], t[3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            m[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                m[i][j] += b[i][k] * a[j][k];
        }
    const double o1[3] = {from_origin.x, from_origin.y, from_origin.z};
    const double o2[3] = {to_origin.x, to_origin.y, to_origin.z};
    // The translation is chosen so that from_origin lands on to_origin once the rotation has been
    // applied.
    for (int i = 0; i < 3; ++i) {
        t[i] = o2[i];
        for (int k = 0; k < 3; ++k)
            t[i] -= m[i][k] * o1[k];
    }
    *out = from_parts(m, t, 1.0);
    return CL_OK;
}

// The scale is the cube root of the volume factor, a mean over the three directions: diag(2, 2, 2)
// and diag(1, 1, 8) both give 2. Use la_is_similarity to learn whether the scale is uniform.
Transform3d la_from_matrix(const Matrix3d &matrix, const Point3d &origin) {
    const double t[3] = {origin.x, origin.y, origin.z};
    return from_parts(matrix.m, t, std::cbrt(std::fabs(determinant(matrix.m))));
}

// The axes become columns, so the matrix carries (1, 0, 0) to x, (0, 1, 0) to y and (0, 0, 1) to
// z.
Matrix3d la_matrix_from_axes(const Vector3d &x, const Vector3d &y, const Vector3d &z) {
    return Matrix3d{{{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}}};
}

// All three rows read the old coordinates, so the result is gathered in q before p is overwritten.
void la_transform_point(const Transform3d &t, Point3d &p) {
    Point3d q;
    q.x = t.m[0][0] * p.x + t.m[0][1] * p.y + t.m[0][2] * p.z + t.t[0];
    q.y = t.m[1][0] * p.x + t.m[1][1] * p.y + t.m[1][2] * p.z + t.t[1];
    q.z = t.m[2][0] * p.x + t.m[2][1] * p.y + t.m[2][2] * p.z + t.t[2];
    p = q;
}

// Leaves out the translation, as a vector is a difference of points and does not move.
Vector3d la_transform_vector(const Transform3d &t, const Vector3d &v) {
    return {t.m[0][0] * v.x + t.m[0][1] * v.y + t.m[0][2] * v.z, t.m[1][0] * v.x + t.m[1][1] * v.y + t.m[1][2] * v.z,
            t.m[2][0] * v.x + t.m[2][1] * v.y + t.m[2][2] * v.z};
}

// Both outputs are optional and are written only when the answer is true.
bool la_is_similarity(const Transform3d &t, double *factor, bool *mirrored) {
    // m^T m must be f^2 times the identity.
    double g[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            g[i][j] = 0.0;
            for (int k = 0; k < 3; ++k)
                g[i][j] += t.m[k][i] * t.m[k][j];
        }
    // The mean of the diagonal is taken as f squared, and the entries are then compared with it,
    // relative to its size. The negated test also turns away a NaN matrix.
    double f2 = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
    if (!(f2 > 0.0))
        return false;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::fabs(g[i][j] - (i == j ? f2 : 0.0)) > la_length_tolerance * f2)
                return false;
    if (factor)
        *factor = std::sqrt(f2);
    if (mirrored)
        *mirrored = determinant(t.m) < 0.0;
    return true;
}

// The bits of i select the high side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
// high x, low y, high z.
void la_box_corners(const Point3d &low, const Point3d &high, Point3d corners[8]) {
    for (int i = 0; i < 8; ++i)
        corners[i] = {(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z};
}

// Boxes hold the three low values and then the three high ones. This one is inside out, so a union
// with it returns the other box as long as that lies within la_box_far.
void la_box_empty(double box[6]) {
    for (int i = 0; i < 3; ++i) {
        box[i] = la_box_far;
        box[i + 3] = -la_box_far;
    }
}

// One inverted axis is enough. A box with equal low and high, a point or a flat face, is not
// empty.
bool la_box_is_empty(const double box[6]) { return box[0] > box[3] || box[1] > box[4] || box[2] > box[5]; }

void la_box_union(const double a[6], const double b[6], double out[6]) {
    // Collected in r first, so out may be the same array as a or b.
    double r[6];
    for (int i = 0; i < 3; ++i) {
        r[i] = std::fmin(a[i], b[i]);
        r[i + 3] = std::fmax(a[i + 3], b[i + 3]);
    }
    std::copy(r, r + 6, out);
}

void la_box_intersection(const double a[6], const double b[6], double out[6]) {
    double r[6];
    for (int i = 0; i < 3; ++i) {
        r[i] = std::fmax(a[i], b[i]);
        r[i + 3] = std::fmin(a[i + 3], b[i + 3]);
    }
    // Disjoint boxes give six zeros, which la_box_is_empty does not report as empty. Ask
    // la_box_overlaps to tell this case from a real intersection.
    if (la_box_is_empty(r))
        std::fill(r, r + 6, 0.0);
    std::copy(r, r + 6, out);
}

// The border counts as inside, and the sign of the tolerance is ignored, so a negative value
// widens the box too.
bool la_box_contains(const double box[6], const Point3d &p, double tolerance) {
    const double c[3] = {p.x, p.y, p.z};
    double t = std::fabs(tolerance);
    for (int i = 0; i < 3; ++i)
        if (c[i] < box[i] - t || c[i] > box[i + 3] + t)
            return false;
    return true;
}

bool la_box_overlaps(const double a[6], const double b[6]) {
    for (int i = 0; i < 3; ++i)
        if (a[i] > b[i + 3] || b[i] > a[i + 3])
            return false;
    // Boxes that only touch do overlap. The empty test is needed because an inverted range can
    // pass the loop: 5 to -5 against -10 to 10 fails neither comparison.
    return !la_box_is_empty(a) && !la_box_is_empty(b);
}

void la_box_of_points(const Point3d &a, const Point3d &b, double out[6]) {
    out[0] = std::fmin(a.x, b.x), out[1] = std::fmin(a.y, b.y), out[2] = std::fmin(a.z, b.z);
    out[3] = std::fmax(a.x, b.x), out[4] = std::fmax(a.y, b.y), out[5] = std::fmax(a.z, b.z);
}

// A segment of length zero, which gives a cube with sides of twice the tolerance.
void la_box_around(const Point3d &p, double tolerance, double out[6]) { la_box_of_segment(p, p, tolerance, out); }

void la_box_of_segment(const Point3d &a, const Point3d &b, double tolerance, double out[6]) {
    la_box_of_points(a, b, out);
    double t = std::fabs(tolerance);
    for (int i = 0; i < 3; ++i) {
        out[i] -= t;
        out[i + 3] += t;
    }
}

// Drops the z row and column, so the 2D form agrees with the 3D one only for points whose z adds
// nothing to x and y. The scale is carried over, not recomputed from the smaller matrix.
Transform2d la_transform_2d(const Transform3d &t) {
    Transform2d r;
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j)
            r.m[i][j] = t.m[i][j];
        r.t[i] = t.t[i];
    }
    r.scale = t.scale;
    return r;
}

void la_transform_point_2d(const Transform2d &t, Point2d &p) {
    Point2d q{t.m[0][0] * p.x + t.m[0][1] * p.y + t.t[0], t.m[1][0] * p.x + t.m[1][1] * p.y + t.t[1]};
    p = q;
}

Point2d la_transform_vector_2d(const Transform2d &t, const Point2d &v) {
    return {t.m[0][0] * v.x + t.m[0][1] * v.y, t.m[1][0] * v.x + t.m[1][1] * v.y};
}

namespace {

// Counts calls of la_inverse_4x4, singular input included, for la_test_inverses to report. It is
// atomic so that calls from several threads are not lost.
std::atomic<unsigned long> inverses{0};

} // namespace

Matrix4d la_inverse_4x4(const Matrix4d &matrix) {
    ++inverses;
    Eigen::Matrix4d a;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a(i, j) = matrix.m[i][j];
    Matrix4d inverse{};
    Eigen::FullPivLU<Eigen::Matrix4d> lu(a);
    // A singular matrix yields all zeros, which can never be a true inverse, so callers can
    // recognise the failure. The full pivoting decomposition judges the rank with a threshold
    // rather than by an exact zero.
    if (!lu.isInvertible())
        return inverse;
    Eigen::Matrix4d b = lu.inverse();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            inverse.m[i][j] = b(i, j);
    return inverse;
}

Matrix4d la_identity_4x4() { return Matrix4d{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}; }

// Points are column vectors, so the product applies b first and then a: the opposite argument
// order to la_compose.
Matrix4d la_multiply_4x4(const Matrix4d &a, const Matrix4d &b) {
    Matrix4d r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

// Only the first three diagonal entries change; the last stays 1, so the homogeneous weight of a
// point is kept.
Matrix4d la_scale_4x4(double factor) {
    Matrix4d r = la_identity_4x4();
    for (int i = 0; i < 3; ++i)
        r.m[i][i] = factor;
    return r;
}

Matrix4d la_translation_4x4(const Vector3d &by) {
    Matrix4d r = la_identity_4x4();
    r.m[0][3] = by.x;
    r.m[1][3] = by.y;
    r.m[2][3] = by.z;
    return r;
}

// Axis 0, 1 or 2 stands for x, y or z; another value gives the identity. For axis 1, a is z and b
// is x, so a positive angle turns z towards x, as the right-hand rule asks.
Matrix4d la_axis_rotation_4x4(int axis, double angle) {
    Matrix4d r = la_identity_4x4();
    if (axis < 0 || axis > 2)
        return r;
    // The two coordinates the rotation turns, in right-handed order.
    int a = (axis + 1) % 3, b = (axis + 2) % 3;
    double c = std::cos(angle), s = std::sin(angle);
    r.m[a][a] = c;
    r.m[a][b] = -s;
    r.m[b][a] = s;
    r.m[b][b] = c;
    return r;
}

// Builds a view whose plane passes through target, with normal as the view's z axis, and shears it
// so that points along the projection vector share the same x and y.
int la_look_at_4x4(const Point3d &target, const Vector3d &normal, const Vector3d &projection, Matrix4d *out) {
    if (!out)
        return CL_BAD_ARGUMENT;
    if (la_is_zero(normal))
        return CL_DEGENERATE;
    Vector3d z = la_unit(normal);
    Vector3d x = la_cross(la_vector(0, 0, 1), z);
    // The view's x axis is kept horizontal. When the normal runs along world z the cross product
    // vanishes, and world x takes its place.
    x = la_is_zero(x) ? la_vector(1, 0, 0) : la_unit(x);
    Vector3d y = la_cross(z, x);
    const Vector3d rows[3] = {x, y, z};
    Matrix4d view = la_identity_4x4();
    for (int i = 0; i < 3; ++i) {
        view.m[i][0] = rows[i].x;
        view.m[i][1] = rows[i].y;
        view.m[i][2] = rows[i].z;
        // Brings target to the origin of the view, which the shear below then leaves in place.
        view.m[i][3] = -(rows[i].x * target.x + rows[i].y * target.y + rows[i].z * target.z);
    }
    // The projection vector in view coordinates, sheared onto -z.
    double q[3];
    for (int i = 0; i < 3; ++i)
        q[i] = la_dot(rows[i], projection);
    // A projection vector lying in the view plane never meets that plane and would cause a
    // division by about zero. The limit grows with the vector's length.
    if (std::fabs(q[2]) <= la_length_tolerance * std::max(1.0, la_length(projection)))
        return CL_DEGENERATE;
    Matrix4d shear = la_identity_4x4();
    // Cancels the sideways part of the projection: q = (1, 0, -2) gives 0.5 here, and 1 + 0.5 * -2
    // = 0. Points in the plane z = 0 do not move. The shear works in view coordinates, so it is
    // multiplied on the left of view.
    shear.m[0][2] = -q[0] / q[2];
    shear.m[1][2] = -q[1] / q[2];
    *out = la_multiply_4x4(shear, view);
    return CL_OK;
}

void la_transform_point_4x4(const Matrix4d &m, Point3d &p) {
    const double v[4] = {p.x, p.y, p.z, 1.0};
    double r[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 4; ++k)
            r[i] += m.m[i][k] * v[k];
    // The perspective divide. It is skipped for a weight of 0, which has no finite point, and for
    // 1, where it would change nothing.
    if (r[3] != 0.0 && r[3] != 1.0)
        for (int i = 0; i < 3; ++i)
            r[i] /= r[3];
    p = {r[0], r[1], r[2]};
}

// The separate scale has no place in a 4x4 matrix; la_transform_from_4x4 derives it again from the
// determinant.
Matrix4d la_4x4_from_transform(const Transform3d &t) {
    Matrix4d r = la_identity_4x4();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = t.m[i][j];
        r.m[i][3] = t.t[i];
    }
    return r;
}

int la_transform_from_4x4(const Matrix4d &m, Transform3d *out) {
    if (!out)
        return CL_BAD_ARGUMENT;
    double w = m.m[3][3];
    // A nonzero entry here means perspective, which a Transform3d cannot hold.
    if (std::fabs(m.m[3][0]) > la_length_tolerance || std::fabs(m.m[3][1]) > la_length_tolerance ||
        std::fabs(m.m[3][2]) > la_length_tolerance)
        return CL_NOT_SUPPORTED;
    if (w == 0.0)
        return CL_DEGENERATE;
    double a[3][3], t[3];
    // A weight other than 1 is divided out, since scaling all sixteen entries leaves the mapping
    // the same: with w = 2, an entry of 4 becomes 2.
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            a[i][j] = m.m[i][j] / w;
        t[i] = m.m[i][3] / w;
    }
    *out = from_parts(a, t, std::cbrt(std::fabs(determinant(a))));
    return CL_OK;
}
unsigned long la_test_inverses() { return inverses; }

Transform3d la_translation_2d(double dx, double dy) { return la_translation(la_vector(dx, dy, 0)); }

Transform3d la_rotation_2d(double angle) {
    double c = std::cos(angle), s = std::sin(angle);
    const double m[3][3] = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
    const double t[3] = {0, 0, 0};
    return from_parts(m, t, 1.0);
}

// z keeps its size, so for a factor of 2 la_is_similarity answers false in 3D, while the form from
// la_transform_2d is a uniform scale. The stored scale is the in-plane factor, not the cube root
// of the determinant.
Transform3d la_scale_2d(double factor) {
    const double m[3][3] = {{factor, 0, 0}, {0, factor, 0}, {0, 0, 1}};
    const double t[3] = {0, 0, 0};
    return from_parts(m, t, std::fabs(factor));
}

// The line's direction turned a quarter gives the normal of an upright mirror plane through the
// line. Direction (1, 0) through (0, 3) takes y = 5 to 1. A zero direction returns CL_DEGENERATE
// from la_mirror.
int la_line_mirror_2d(const Point2d &direction, const Point2d &point, Transform3d *out) {
    return la_mirror(la_direction(-direction.y, direction.x, 0), la_point(point.x, point.y, 0), out);
}

// Keeps low x, low y, high x and high y, dropping the z entries at 2 and 5.
void la_box_2d(const double box[6], double out[4]) {
    out[0] = box[0];
    out[1] = box[1];
    out[2] = box[3];
    out[3] = box[4];
}
