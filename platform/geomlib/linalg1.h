// linalg1: our stand-in for the framework's math library: points, the two 3-vector values,
// the length tolerance, 3D transforms and range boxes, and the 2D forms the 2D records use.
//
//   la_point, la_vector, la_direction     values from three doubles
//   la_vector_between, la_direction_between   displacement from a first point to a second
//   la_add, la_sub, la_add_in_place       point plus or minus a vector
//   la_points_equal, la_points_equal_2d   points closer than the tolerance
//   la_length, la_unit, la_cross, la_dot  measures of either vector type
//   la_is_zero, la_is_parallel, la_is_perpendicular   tests of either vector type
//   la_tolerance                          the one length tolerance of every test
//   la_identity, la_translation, la_scale, la_rotation, la_mirror   transforms
//   la_compose                            the first transform applied first
//   la_frame_to_frame                     the rigid motion carrying one frame onto another
//   la_from_matrix, la_matrix_from_axes   a transform from a 3x3 matrix and an origin
//   la_transform_point, la_transform_vector   apply a transform
//   la_is_similarity                      rotation, mirror and uniform scale only
//   la_box_corners                        the eight corners of a range box
//   la_box_empty, la_box_is_empty, la_box_union, la_box_intersection   range boxes as six doubles
//   la_box_contains, la_box_overlaps      a point near a box, two boxes that meet
//   la_box_of_points, la_box_around, la_box_of_segment   boxes made from a fence, an aperture,
//                                         a segment
//   la_point2d, la_transform_2d, la_transform_point_2d, la_transform_vector_2d   2D forms
//   la_translation_2d, la_rotation_2d, la_scale_2d, la_line_mirror_2d, la_box_2d   the plane's
//                                         transforms and boxes, for 2D graphics
//   Matrix4d, la_inverse_4x4              4x4 matrices of the display servers and their inverse
//   la_identity_4x4, la_multiply_4x4, la_scale_4x4, la_translation_4x4, la_axis_rotation_4x4,
//   la_look_at_4x4, la_transform_point_4x4   row-order 4x4 matrices of the design-file side
//   la_4x4_from_transform, la_transform_from_4x4   between the two forms
//   la_test_inverses                      how many inverses la_inverse_4x4 computed (for tests)
//
// Transforms map p to m p + t. Operations that can fail answer a status word (below); the
// rest cannot fail.
#pragma once

#include <cstdint>

// Status words of linalg1, curvelib1 and curvelib2d1: 0 is success.
enum : int {
    CL_OK = 0,
    CL_BAD_ARGUMENT, // null pointer, count or order out of range
    CL_NO_MEMORY,
    CL_BAD_KIND,      // a kind code the operation does not take
    CL_INVALID,       // a record that breaks its kind's rules (counts without arrays, ...)
    CL_DEGENERATE,    // zero vectors, coincident points, parallel frame directions
    CL_NOT_SIMILAR,   // a transform the kind cannot follow (not rotation, mirror, uniform scale)
    CL_NOT_PLANAR,    // curves that fix no plane
    CL_SINGULAR,      // an interpolation system without a unique solution
    CL_ARCHIVE,       // an archive that failed or holds something else
    CL_NOT_SUPPORTED, // periodic b-splines, unknown interpolation modes
};

struct Point3d {
    double x, y, z;
};

// The plain vector and the direction value. A direction value keeps the three doubles as
// given (it is not normalised); la_unit makes a unit vector of either.
struct Vector3d {
    double x, y, z;
};
struct Direction3d {
    double x, y, z;
};

struct Point2d {
    double x, y;
};

// 3x3 matrix, row-major: m[row][column].
struct Matrix3d {
    double m[3][3];
};

// A 4x4 matrix, m[row][column]. Inverting commutes with transposing, so a caller may keep its
// matrices in either order as long as it reads the inverse back in the same one.
struct Matrix4d {
    double m[4][4];
};

// A 3D transform: p' = m p + t. scale is the transform's length factor: the factor of a
// uniform scale, the product of the factors of a composition, |det m|^(1/3) of a matrix.
// Callers read it where a length must follow the transform (the converters' placement).
struct Transform3d {
    double m[3][3];
    double t[3];
    double scale;
};

// The 2D form of a placement: the x and y rows and columns of a Transform3d.
struct Transform2d {
    double m[2][2];
    double t[2];
    double scale;
};

// The length tolerance: points closer than this are equal, vectors shorter than it are zero;
// lengths, radii and parameter ranges are compared against it. Parallel and perpendicular
// tests compare the sine or cosine of the angle between the unit vectors against it.
constexpr double la_length_tolerance = 1.0e-10;
inline double la_tolerance() { return la_length_tolerance; }

inline Point3d la_point(double x, double y, double z) { return {x, y, z}; }
inline Vector3d la_vector(double x, double y, double z) { return {x, y, z}; }
inline Direction3d la_direction(double x, double y, double z) { return {x, y, z}; }
inline Point2d la_point2d(double x, double y) { return {x, y}; }

inline Vector3d la_vector_between(const Point3d &from, const Point3d &to) {
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}
inline Direction3d la_direction_between(const Point3d &from, const Point3d &to) {
    return {to.x - from.x, to.y - from.y, to.z - from.z};
}

inline Point3d la_add(const Point3d &p, const Vector3d &v) { return {p.x + v.x, p.y + v.y, p.z + v.z}; }
inline Point3d la_sub(const Point3d &p, const Vector3d &v) { return {p.x - v.x, p.y - v.y, p.z - v.z}; }
inline void la_add_in_place(Point3d &p, const Vector3d &v) { p = la_add(p, v); }

bool la_points_equal(const Point3d &a, const Point3d &b);
bool la_points_equal_2d(const Point2d &a, const Point2d &b);

// Measures and tests, one form per vector type.
double la_length(const Vector3d &v);
double la_length(const Direction3d &v);
Vector3d la_unit(const Vector3d &v); // the zero vector stays zero
Direction3d la_unit(const Direction3d &v);
Vector3d la_cross(const Vector3d &a, const Vector3d &b);
Direction3d la_cross(const Direction3d &a, const Direction3d &b);
double la_dot(const Vector3d &a, const Vector3d &b);
double la_dot(const Direction3d &a, const Direction3d &b);
bool la_is_zero(const Vector3d &v);
bool la_is_zero(const Direction3d &v);
// A zero vector has no direction: it is neither parallel nor perpendicular to anything.
// Opposite vectors are parallel.
bool la_is_parallel(const Vector3d &a, const Vector3d &b);
bool la_is_parallel(const Direction3d &a, const Direction3d &b);
bool la_is_perpendicular(const Vector3d &a, const Vector3d &b);
bool la_is_perpendicular(const Direction3d &a, const Direction3d &b);

// Conversions between the record form (Point3d also stores direction vectors) and the values.
inline Vector3d la_as_vector(const Point3d &p) { return {p.x, p.y, p.z}; }
inline Direction3d la_as_direction(const Point3d &p) { return {p.x, p.y, p.z}; }
inline Point3d la_as_point(const Vector3d &v) { return {v.x, v.y, v.z}; }
inline Point3d la_as_point(const Direction3d &v) { return {v.x, v.y, v.z}; }

Transform3d la_identity();
Transform3d la_translation(const Vector3d &by);
// Uniform scale about the coordinate origin; a negative factor also inverts through it.
Transform3d la_scale(double factor);
// Right-handed rotation by angle (radians) about the axis through the origin; CL_DEGENERATE
// for a zero axis.
int la_rotation(double angle, const Direction3d &axis, Transform3d *out);
// Reflection in the plane through point whose normal is direction; CL_DEGENERATE for a zero
// direction.
int la_mirror(const Direction3d &direction, const Point3d &point, Transform3d *out);
// The transform that applies first, then second.
Transform3d la_compose(const Transform3d &first, const Transform3d &second);
// A frame is an origin, a first direction X and a second direction in the XY plane; it is
// made orthonormal (X, Z = X x second, Y = Z x X). The answer is the rigid motion that carries
// the first frame onto the second; CL_DEGENERATE when a direction is zero or the two
// directions of a frame are parallel.
int la_frame_to_frame(const Point3d &from_origin, const Direction3d &from_x, const Direction3d &from_second,
                      const Point3d &to_origin, const Direction3d &to_x, const Direction3d &to_second,
                      Transform3d *out);
// p' = matrix p + origin.
Transform3d la_from_matrix(const Matrix3d &matrix, const Point3d &origin);
// The matrix whose columns are the three axes: it carries the coordinate axes onto them.
Matrix3d la_matrix_from_axes(const Vector3d &x, const Vector3d &y, const Vector3d &z);

void la_transform_point(const Transform3d &t, Point3d &p);
Vector3d la_transform_vector(const Transform3d &t, const Vector3d &v); // linear part only
// True when m is a uniform scale times an orthogonal matrix (within the tolerance, relative);
// factor receives the scale and mirrored whether the orthogonal part reverses orientation.
bool la_is_similarity(const Transform3d &t, double *factor, bool *mirrored);

// Corner i takes x from high when bit 0 of i is set, y when bit 1 is, z when bit 2 is,
// else from low: corner 0 is low, corner 7 is high.
void la_box_corners(const Point3d &low, const Point3d &high, Point3d corners[8]);

// Range boxes as six doubles: the low corner x, y, z, then the high corner. The empty box has
// its low corner at la_box_far and its high corner at -la_box_far: a union leaves the other box
// as it is, and nothing meets it.
constexpr double la_box_far = 1e30;
void la_box_empty(double box[6]);
// True when a low coordinate lies above its high one (the empty box among them).
bool la_box_is_empty(const double box[6]);
// The smallest box holding both; an empty box adds nothing.
void la_box_union(const double a[6], const double b[6], double out[6]);
// The common part of the two boxes; six zeros when they do not meet (or either is empty).
// out may be a or b.
void la_box_intersection(const double a[6], const double b[6], double out[6]);
// True when p lies in the box widened by tolerance on every side.
bool la_box_contains(const double box[6], const Point3d &p, double tolerance);
// True when the two boxes have a point in common (touching counts).
bool la_box_overlaps(const double a[6], const double b[6]);
// The box with the two points as opposite corners, in either order.
void la_box_of_points(const Point3d &a, const Point3d &b, double out[6]);
// The cube of half side tolerance about p (a negative tolerance counts as its size).
void la_box_around(const Point3d &p, double tolerance, double out[6]);
// The box of the segment from a to b, widened by tolerance on every side.
void la_box_of_segment(const Point3d &a, const Point3d &b, double tolerance, double out[6]);

Transform2d la_transform_2d(const Transform3d &t);
void la_transform_point_2d(const Transform2d &t, Point2d &p);
Point2d la_transform_vector_2d(const Transform2d &t, const Point2d &v);

// Transforms of the xy plane as placements (z is kept): a translation; a rotation by angle
// (radians, counterclockwise) about the origin; a uniform scale about the origin; the
// reflection in the line through point along direction (CL_DEGENERATE for a zero direction).
Transform3d la_translation_2d(double dx, double dy);
Transform3d la_rotation_2d(double angle);
Transform3d la_scale_2d(double factor);
int la_line_mirror_2d(const Point2d &direction, const Point2d &point, Transform3d *out);
// The 2D box of a range box: x low, y low, x high, y high.
void la_box_2d(const double box[6], double out[4]);

// The inverse of a 4x4 matrix; a matrix that has none (singular to working precision) gives
// the zero matrix.
Matrix4d la_inverse_4x4(const Matrix4d &matrix);
unsigned long la_test_inverses();

// Row-order 4x4 matrices map the column (x, y, z, 1): p' = M p, divided by the fourth row's
// value when that is not 0 or 1. The design-file translators keep their views and the
// transformation they hand the converters in this form; m[0][0] .. m[3][3] are the 16 doubles
// in row order.
Matrix4d la_identity_4x4();
// a b: the matrix that applies b first, then a.
Matrix4d la_multiply_4x4(const Matrix4d &a, const Matrix4d &b);
Matrix4d la_scale_4x4(double factor);
Matrix4d la_translation_4x4(const Vector3d &by);
// Right-handed rotation by angle (radians) about coordinate axis 0 (x), 1 (y) or 2 (z); the
// identity for another axis.
Matrix4d la_axis_rotation_4x4(int axis, double angle);
// The viewing matrix that looks at target along -normal: view coordinates have their origin at
// target, z along normal (towards the viewer), x horizontal (the world's z axis cross normal,
// or the world's x axis when normal is vertical) and y = z cross x. Points are then sheared
// along the view plane so that the projection vector runs along -z (no shear when it is
// -normal). CL_DEGENERATE for a zero normal or a projection vector in the view plane.
int la_look_at_4x4(const Point3d &target, const Vector3d &normal, const Vector3d &projection, Matrix4d *out);
void la_transform_point_4x4(const Matrix4d &m, Point3d &p);
// The 4x4 form of a transform; and the transform (the geometry library's working form) of a
// 4x4 matrix: its affine part divided by m[3][3]. CL_NOT_SUPPORTED for a projective matrix
// (a fourth row other than (0, 0, 0, w)), CL_DEGENERATE for w = 0.
Matrix4d la_4x4_from_transform(const Transform3d &t);
int la_transform_from_4x4(const Matrix4d &m, Transform3d *out);
