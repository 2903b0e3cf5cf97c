// curvelib1: our stand-in for the framework's geometry library: the geometry kind codes, the
// sixteen 3D kind records and the operations that compute with them.
//
// Records
//   GTypeKind, GeomRef                      kind codes; a geometry pointer with its kind
//   GPoint ... GPolymesh                    the sixteen kind records (a boundary is a
//                                           GComplexString held by value)
//   cl_record_size, cl_geom_block_bytes     size of a kind's record; a block that holds any
//   cl_is_curve_kind, cl_is_surface_kind    the two categories (a point is in neither)
// Per kind (overloaded on the record type)
//   cl_init                                 the value a new geometry object starts with
//   cl_copy                                 deep copy into a destination whose old contents
//                                           are not looked at (kinds with heap parts)
//   cl_free                                 release the heap parts in place (also the line
//                                           string's point release and the complex string's
//                                           member release: the header stays)
//   cl_release                              cl_free, then the block itself (a handed-out copy)
//   cl_valid                                validity test (the bounded surfaces take a
//                                           boundary-check flag)
//   cl_transform                            map the record in place
// On a GeomRef
//   cl_transform_geom, cl_curve_transform, cl_surface_transform   in place
//   cl_range_geom, cl_curve_range, cl_surface_range               low and high corner
//   cl_curve_read, cl_surface_read, cl_curve_write, cl_surface_write   archive exchange
//   cl_copy_geom, cl_free_geom                                    new block; parts and block
//   cl_length, cl_is_closed, cl_end_points                        curves only
//   cl_ref_from_provided, cl_release_provided                     records of IZGeometryProvider
// On a curve list (a GComplexString header)
//   cl_classify_closure, cl_classify_planarity, cl_plane_normal
//   cl_boundary_from_points, cl_free_boundaries
// Construction and evaluation
//   cl_line_from_points, cl_bspcurve_from_poles, cl_ellipse_to_bspcurve, cl_bspsurface_from_poles,
//   cl_bspcurve_interpolate, cl_bspsurface_through_rows, cl_cone_apex,
//   cl_line_end_points, cl_line_span, cl_line_point, cl_ellipse_point, cl_ellipse_minor_axis,
//   cl_ellipse_param, cl_arc_point, cl_arc_angle, cl_bspcurve_point, cl_bspsurface_point
// Copies and classes
//   cl_reverse_copy, cl_copy_transform_geom, cl_linestring_shape_class
// Others
//   cl_linestring_alloc, cl_linestring_copy_points, cl_is_closed (line string record),
//   cl_bspsurface_is_planar, cl_ellipse_is_circle
// Parameters, pieces and meetings of curves
//   cl_curve_param_range, cl_curve_point_at, cl_sub_curve, cl_axis_segment,
//   cl_curve_segment_intersect, cl_project_to_plane, cl_arc_end_at
// Surfaces
//   cl_bspsurface_iso_curves, cl_decompose_surface
// Tests
//   cl_test_fail_report, cl_test_reports   a status report that fails; the count of reports
//
// Every operation ends with the address of a status word: 0 on success, else a CL_ code of
// linalg1.h; an operation that fails leaves its outputs unwritten unless it says otherwise.
// Every block the library allocates comes from c2d_alloc (curvelib2d1.h) and every block it
// releases goes to c2d_free, so records that the converters build with the runtime's
// operator new are released here and the reverse.
//
// Meanings of this library (the system stores and reports them):
//   - Closure classes: 1 open, 2 closed by coincident end points (a chain whose end returns to
//     its start), 3 closed by nature (a lone ellipse, or an arc whose sweep is 0 or at least a
//     full turn). Planarity classes: 1 planar (one plane), 2 collinear, 3 a single point,
//     4 not planar; only class 1 fixes a plane. Both compare distances against the length
//     tolerance times the larger of 1 and the size of the list's range box.
//   - A curve is valid when it has its parts and is not degenerate: a line with a non-zero
//     direction and a positive parameter span, a line string of at least two points, an
//     ellipse with a non-zero normal, a non-zero major axis perpendicular to it and a ratio in
//     (0, 1], an arc that is a valid ellipse with finite angles, a b-spline curve with order at
//     least 2, at least order poles, pole count + order knots that never decrease and span a
//     positive range, and positive weights, a complex string of valid curve members in which
//     each member starts where the one before ends.
//   - A surface is valid when its frame is: plane normal and reference direction non-zero and
//     perpendicular; a cone with a valid base ellipse and sin^2 + cos^2 = 1 with cos != 0; a
//     sphere with a positive radius and a reference direction perpendicular to its axis; a
//     torus with positive radii and the same frame rule; a b-spline surface as a b-spline
//     curve in each direction; a projection with a valid profile curve and a non-zero
//     direction; a revolution with a valid profile and a non-zero axis; a ruled surface with
//     two valid rails; a polymesh with at least three vertices, faces of at least three
//     vertices and indices inside the vertex array. With the boundary-check flag the
//     boundaries must also be closed valid complex strings and boundsMode must keep its
//     rules (mode 2 needs a boundary, modes 2 and 3 a parameter range of at least the
//     tolerance in u and v).
//   - Transforms: curves, b-spline surfaces, polymeshes, projections and ruled surfaces follow
//     any affine transform (an ellipse or arc gets the principal axes of its image); planes,
//     cones, spheres, tori and revolutions need a rotation, mirror or uniform scale
//     (CL_NOT_SIMILAR otherwise), whose factor scales their radii and parameter lengths.
//   - Ranges: curves get their exact box, b-splines the box of their poles (which contains
//     the curve); a plane the box of its boundaries, else of its parameter rectangle; a cone
//     the box of its boundaries, else of the band between vMin and vMax along its axis; a
//     sphere or torus the whole surface; a b-spline surface its poles; a projection its
//     profile and the profile moved by the direction; a revolution the discs that the
//     profile's box sweeps about the axis; a ruled surface its rails; a polymesh its vertices.
//     Every range contains the geometry.
//   - Parameters: a line's points are origin + p * unit(direction); an ellipse's point at t is
//     center + cos t * majorAxis + sin t * minor axis, an arc's angles are such parameters;
//     b-spline knots are the parameters.
#pragma once

#include "platform/geomlib/linalg1.h"

#include <cstddef>
#include <cstdint>

// Geometry kind codes: the 3D codes, the 2D codes (3D code + 100 for the curves) and the
// converters' own kinds.
enum class GTypeKind : std::uint8_t {
    GGroup = 2,
    GLine = 3,
    GLineString = 4,
    GComplexString = 12,
    GPlane = 14,
    GEllipse = 15,
    GArc = 16,
    GCone = 23,
    GBspSurface = 24,
    GBoundaries = 25,
    GBspCurve = 27,
    GSphere = 29,
    GTorus = 30,
    GProjection = 31,
    GRevolution = 32,
    GRuled = 33,
    GSymbolDefinition = 34,
    GSymbolInstance = 35,
    GPoint = 40,
    GPolymesh = 50,
    GLine2d = 103,
    GLineString2d = 104,
    GRectangle2d = 105,
    GComplexString2d = 112,
    GEllipse2d = 115,
    GArc2d = 116,
    GText = 117,
    GBoundaries2d = 125,
    GBspCurve2d = 127,
    GSymbolDefinition2d = 134,
    GSymbolInstance2d = 135,
    GPoint2d = 140,
    GSatSolid = 199,
    GDimension = 233,
};

// A geometry of any kind: members of complex strings, profiles, rails, handed-out geometry.
struct GeomRef {
    void *geometry;
    GTypeKind kind;
};

struct GPoint {
    Point3d position;
};

struct GLine {
    Point3d origin;
    Point3d direction; // used normalised
    double startParam;
    double endParam;
};

struct GLineString {
    Point3d *points;
    std::uint32_t pointCount;
    std::uint8_t closureClass;
    std::uint8_t planarityClass;
};

// Also the boundary record of the bounded surfaces.
struct GComplexString {
    GeomRef *members; // each member's geometry is owned by the complex string
    std::uint32_t memberCount;
    std::uint8_t closureClass;
    std::uint8_t planarityClass;
};

struct GEllipse {
    Point3d center;
    Point3d normal;
    Point3d majorAxis; // its length is the major radius
    double axisRatio;  // minor radius / major radius
};

struct GArc : GEllipse {
    double startAngle;
    double endAngle;
};

struct GPlane {
    Point3d origin;
    Point3d normal;
    Point3d refDirection;
    GComplexString *boundaries;
    std::uint32_t boundaryCount;
    std::uint8_t surfaceFlag;
    std::uint8_t boundsMode;
    double uMin, vMin, uMax, vMax;
};

struct GCone {
    GEllipse base;
    double sinHalfAngle; // s * sin(half angle), s = +1 or -1 (the sense)
    double cosHalfAngle; // s * cos(half angle)
    GComplexString *boundaries;
    std::uint32_t boundaryCount;
    std::uint8_t surfaceFlag;
    std::uint8_t boundsMode;
    double uMin, vMin, uMax, vMax;
    std::uint8_t boundaryFlag;
};

// Poles run u fastest: pole (i, j) is poles[j * uPoleCount + i]; so do the weights.
struct GBspSurface {
    Point3d *poles;
    double *weights; // null for a non-rational surface
    double *uKnots;
    double *vKnots;
    double surfaceTolerance;
    std::uint32_t uPoleCount;
    std::uint32_t vPoleCount;
    std::uint32_t uKnotCount;
    std::uint32_t vKnotCount;
    std::uint32_t rationalFlag;
    GComplexString *paramBoundaries; // members are 2D curves in (u, v)
    std::uint32_t paramBoundaryCount;
    GComplexString *boundaries; // model-space boundaries
    std::uint32_t boundaryCount;
    std::uint8_t uOrder;
    std::uint8_t vOrder;
    std::uint8_t planarityClass;
    std::uint8_t uClosureClass;
    std::uint8_t vClosureClass;
    std::uint8_t boundsMode;
    double uMin, vMin, uMax, vMax;
};

struct GBspCurve {
    Point3d *poles;
    double *weights; // null for a non-rational curve
    double *knots;
    double curveTolerance;
    std::uint32_t poleCount;
    std::uint32_t knotCount;
    std::uint32_t rationalFlag;
    std::uint8_t order;
    std::uint8_t closureClass;
    std::uint8_t planarityClass;
    std::uint8_t periodicFlag; // 1: the knots run on past both ends and the curve closes smoothly
};

struct GSphere {
    Point3d center;
    Point3d refDirection;
    Point3d axis;
    double radius;
    GComplexString *boundaries;
    std::uint32_t boundaryCount;
    std::uint8_t surfaceFlag;
    std::uint8_t boundsMode;
    double uMin, vMin, uMax, vMax;
    std::uint8_t boundaryFlag;
};

struct GTorus {
    Point3d center;
    Point3d axis;
    Point3d refDirection;
    double radius1;
    double radius2;
    GComplexString *boundaries;
    std::uint32_t boundaryCount;
    std::uint8_t surfaceFlag;
    std::uint8_t boundsMode;
    double uMin, vMin, uMax, vMax;
    std::uint8_t boundaryFlag;
};

struct GProjection {
    Point3d direction; // its length is the projection distance
    GeomRef *profile;
    std::uint8_t surfaceCode;
    std::uint8_t profileNormalFlag;
    std::uint8_t surfaceFlag;
};

struct GRevolution {
    Point3d axisOrigin;
    Point3d axisDirection;
    double sweepAngle;
    GeomRef *profile;
    std::uint8_t surfaceCode;
    std::uint8_t profileNormalFlag;
    std::uint8_t surfaceFlag;
};

struct GRuled {
    GeomRef *curve1;
    GeomRef *curve2;
    GBspSurface *surface; // null in records made by the converters
    std::uint8_t surfaceCode;
    std::uint8_t reserved;
    std::uint8_t surfaceFlag;
};

// This library's polymesh: faces of a fixed number of vertices, given as indices.
struct GPolymesh {
    Point3d *vertices;
    std::uint32_t vertexCount;
    std::uint32_t *indices; // faceCount * verticesPerFace indices into vertices
    std::uint32_t faceCount;
    std::uint32_t verticesPerFace;
    std::uint32_t flags; // kept and copied, not interpreted
};

// A block of this size holds a record of any of the sixteen kinds.
constexpr std::size_t cl_geom_block_bytes = [] {
    std::size_t sizes[] = {sizeof(GPoint),      sizeof(GLine),       sizeof(GLineString), sizeof(GComplexString),
                           sizeof(GEllipse),    sizeof(GArc),        sizeof(GPlane),      sizeof(GCone),
                           sizeof(GBspSurface), sizeof(GBspCurve),   sizeof(GSphere),     sizeof(GTorus),
                           sizeof(GProjection), sizeof(GRevolution), sizeof(GRuled),      sizeof(GPolymesh)};
    std::size_t m = 0;
    for (std::size_t s : sizes)
        m = s > m ? s : m;
    return m;
}();

bool cl_is_curve_kind(GTypeKind kind);   // 3, 4, 12, 15, 16, 27
bool cl_is_surface_kind(GTypeKind kind); // 14, 23, 24, 29 to 33, 50
// Size of the record of one of the sixteen kinds; 0 for any other code.
std::size_t cl_record_size(GTypeKind kind);

// The byte stream that typed geometry is archived on; the persistence library's archive
// answers it. Both calls answer 0 on success.
class GeomArchive {
  public:
    virtual int put(const void *bytes, std::size_t count) = 0;
    virtual int get(void *bytes, std::size_t count) = 0;

  protected:
    ~GeomArchive() = default;
};

// Per kind. cl_free of a record whose parts do not hold together (a count without its array,
// a member of a kind that is no curve) releases every block it can still reach, leaves the
// record as cl_init makes it and answers CL_INVALID: a failed free never leaves a record
// half-freed.
void cl_copy(const GLineString *src, GLineString *dst, int *status);
void cl_copy(const GComplexString *src, GComplexString *dst, int *status);
void cl_copy(const GPlane *src, GPlane *dst, int *status);
void cl_copy(const GCone *src, GCone *dst, int *status);
void cl_copy(const GBspSurface *src, GBspSurface *dst, int *status);
void cl_copy(const GBspCurve *src, GBspCurve *dst, int *status);
void cl_copy(const GSphere *src, GSphere *dst, int *status);
void cl_copy(const GTorus *src, GTorus *dst, int *status);
void cl_copy(const GProjection *src, GProjection *dst, int *status);
void cl_copy(const GRevolution *src, GRevolution *dst, int *status);
void cl_copy(const GRuled *src, GRuled *dst, int *status);
void cl_copy(const GPolymesh *src, GPolymesh *dst, int *status);

void cl_free(GLineString *rec, int *status);
void cl_free(GComplexString *rec, int *status);
void cl_free(GPlane *rec, int *status);
void cl_free(GCone *rec, int *status);
void cl_free(GBspSurface *rec, int *status);
void cl_free(GBspCurve *rec, int *status);
void cl_free(GSphere *rec, int *status);
void cl_free(GTorus *rec, int *status);
void cl_free(GProjection *rec, int *status);
void cl_free(GRevolution *rec, int *status);
void cl_free(GRuled *rec, int *status);
void cl_free(GPolymesh *rec, int *status);

void cl_release(GLineString *rec, int *status);
void cl_release(GComplexString *rec, int *status);
void cl_release(GPlane *rec, int *status);
void cl_release(GCone *rec, int *status);
void cl_release(GBspSurface *rec, int *status);
void cl_release(GBspCurve *rec, int *status);
void cl_release(GSphere *rec, int *status);
void cl_release(GTorus *rec, int *status);
void cl_release(GProjection *rec, int *status);
void cl_release(GRevolution *rec, int *status);
void cl_release(GRuled *rec, int *status);
void cl_release(GPolymesh *rec, int *status);

void cl_init(GPoint *rec);
void cl_init(GLine *rec);
void cl_init(GLineString *rec);
void cl_init(GComplexString *rec);
void cl_init(GEllipse *rec);
void cl_init(GArc *rec);
void cl_init(GPlane *rec);
void cl_init(GCone *rec);
void cl_init(GBspSurface *rec);
void cl_init(GBspCurve *rec);
void cl_init(GSphere *rec);
void cl_init(GTorus *rec);
void cl_init(GProjection *rec);
void cl_init(GRevolution *rec);
void cl_init(GRuled *rec);
void cl_init(GPolymesh *rec);

void cl_transform(GPoint *rec, const Transform3d *t, int *status);
void cl_transform(GLine *rec, const Transform3d *t, int *status);
void cl_transform(GLineString *rec, const Transform3d *t, int *status);
void cl_transform(GComplexString *rec, const Transform3d *t, int *status);
void cl_transform(GEllipse *rec, const Transform3d *t, int *status);
void cl_transform(GArc *rec, const Transform3d *t, int *status);
void cl_transform(GPlane *rec, const Transform3d *t, int *status);
void cl_transform(GCone *rec, const Transform3d *t, int *status);
void cl_transform(GBspSurface *rec, const Transform3d *t, int *status);
void cl_transform(GBspCurve *rec, const Transform3d *t, int *status);
void cl_transform(GSphere *rec, const Transform3d *t, int *status);
void cl_transform(GTorus *rec, const Transform3d *t, int *status);
void cl_transform(GProjection *rec, const Transform3d *t, int *status);
void cl_transform(GRevolution *rec, const Transform3d *t, int *status);
void cl_transform(GRuled *rec, const Transform3d *t, int *status);
void cl_transform(GPolymesh *rec, const Transform3d *t, int *status);

// Validity: answer 1 when valid, 0 when not; the status reports only unusable arguments.
void cl_valid(const GPoint *rec, int *answer, int *status);
void cl_valid(const GLine *rec, int *answer, int *status);
void cl_valid(const GLineString *rec, int *answer, int *status);
void cl_valid(const GComplexString *rec, int *answer, int *status);
void cl_valid(const GEllipse *rec, int *answer, int *status);
void cl_valid(const GArc *rec, int *answer, int *status);
void cl_valid(const GBspCurve *rec, int *answer, int *status);
void cl_valid(const GPlane *rec, int check_boundaries, int *answer, int *status);
void cl_valid(const GCone *rec, int check_boundaries, int *answer, int *status);
void cl_valid(const GSphere *rec, int check_boundaries, int *answer, int *status);
void cl_valid(const GTorus *rec, int check_boundaries, int *answer, int *status);
void cl_valid(const GBspSurface *rec, int check_boundaries, int *answer, int *status);
void cl_valid(const GProjection *rec, int *answer, int *status);
void cl_valid(const GRevolution *rec, int *answer, int *status);
void cl_valid(const GRuled *rec, int *answer, int *status);
void cl_valid(const GPolymesh *rec, int *answer, int *status);

// On a GeomRef. The curve_ and surface_ forms refuse the other category with CL_BAD_KIND;
// the _geom forms take any of the sixteen kinds.
void cl_transform_geom(GeomRef *ref, const Transform3d *t, int *status);
void cl_curve_transform(GeomRef *ref, const Transform3d *t, int *status);
void cl_surface_transform(GeomRef *ref, const Transform3d *t, int *status);
void cl_range_geom(const GeomRef *ref, Point3d *low, Point3d *high, int *status);
void cl_curve_range(const GeomRef *ref, Point3d *low, Point3d *high, int *status);
void cl_surface_range(const GeomRef *ref, Point3d *low, Point3d *high, int *status);
// Reading allocates a record of the kind read (and its parts) into out; it refuses archived
// data of the other category, unknown kinds and counts beyond what the archive format allows.
void cl_curve_read(GeomArchive *archive, GeomRef *out, int *status);
void cl_surface_read(GeomArchive *archive, GeomRef *out, int *status);
void cl_curve_write(GeomArchive *archive, const GeomRef *ref, int *status);
void cl_surface_write(GeomArchive *archive, const GeomRef *ref, int *status);
// dst receives the kind and a new block of the kind's size holding a deep copy.
void cl_copy_geom(const GeomRef *src, GeomRef *dst, int *status);
// Releases the geometry's parts and its block and clears ref->geometry; the GeomRef stays.
void cl_free_geom(GeomRef *ref, int *status);
// Curves only: length, closed (answer 1 or 0), start and end point.
void cl_length(const GeomRef *ref, double *length, int *status);
void cl_is_closed(const GeomRef *ref, int *answer, int *status);
void cl_end_points(const GeomRef *ref, Point3d *start, Point3d *end, int *status);
// A GeomRef that a graphic's IZGeometryProvider handed out: out names its geometry (no copy);
// cl_release_provided releases the geometry, its block and the GeomRef block.
void cl_ref_from_provided(const GeomRef *provided, GeomRef *out, int *status);
void cl_release_provided(GeomRef *provided, int *status);

// Curve lists: the members of a GComplexString header, often a single one.
void cl_classify_closure(GComplexString *list, int *status);
void cl_classify_planarity(GComplexString *list, int *status);
// Unit normal of the plane of the list (right-handed with the curves' order for closed
// chains, the ellipse normal for a lone ellipse or arc); CL_NOT_PLANAR unless the list is
// of planarity class 1.
void cl_plane_normal(const GComplexString *list, Vector3d *normal, int *status);
// One boundary: a closed complex string whose one member is a line string through the
// points, closed by the first point when the last one differs. Needs three points.
void cl_boundary_from_points(std::uint32_t count, const Point3d *points, GComplexString **boundaries,
                             std::uint32_t *boundary_count, int *status);
// Releases every boundary, its members and the array; clears the pair.
void cl_free_boundaries(GComplexString **boundaries, std::uint32_t *boundary_count, int *status);

// Construction. A line from a to b: origin a, unit direction, parameters 0 and |b - a|;
// CL_DEGENERATE for coincident points.
void cl_line_from_points(const Point3d *a, const Point3d *b, GLine *out, int *status);
// Copies the arrays. Without knots the knot vector is uniform, clamped on [0, 1] (periodic:
// unclamped, its domain [t[order - 1], t[count]] = [0, 1]); without weights the curve is
// non-rational. A periodic curve is made of poles that already repeat their first ones at the
// end (the caller closes the pole row): it keeps periodicFlag 1 and closure class 3. reserved
// is not read.
void cl_bspcurve_from_poles(const Point3d *poles, const double *weights, const double *knots, std::uint32_t count,
                            int periodic, int order, int reserved, GBspCurve *out, int *status);
// The whole ellipse as a closed rational quadratic b-spline of nine poles on the knots 0, 1/4,
// 1/2, 3/4 and 1 (twice inside, thrice at the ends), starting at parameter 0 of the ellipse
// and running as it does; CL_INVALID for an ellipse that is not valid.
void cl_ellipse_to_bspcurve(const GEllipse *ellipse, GBspCurve *out, int *status);
// The same for a net of u_count x v_count poles (u fastest); a periodic direction gets
// unclamped uniform knots when none are given and closure class 3, its poles already
// repeating as a periodic curve's do.
void cl_bspsurface_from_poles(const Point3d *poles, const double *weights, const double *u_knots, const double *v_knots,
                              std::uint32_t u_count, std::uint32_t v_count, int u_periodic, int u_order, int v_order,
                              int v_periodic, int reserved1, int reserved2, GBspSurface *out, int *status);
// Interpolation modes: the parameters of the points on [0, 1].
enum : int { CL_PARAM_CHORD = 0, CL_PARAM_UNIFORM = 1, CL_PARAM_CENTRIPETAL = 2 };
// The b-spline of the given order through the points at the mode's parameters, clamped, with
// knots averaged from the parameters (an end with a tangent counts its parameter twice). A
// tangent flag adds the end derivative: the unit tangent times the total chord length of the
// points. Needs two distinct consecutive points everywhere, and points plus tangents at least
// the order.
void cl_bspcurve_interpolate(const Point3d *points, std::uint32_t count, int order, std::uint8_t start_tangent_flag,
                             std::uint8_t end_tangent_flag, int mode, Vector3d start_tangent, Vector3d end_tangent,
                             GBspCurve *out, int *status);
// The surface through rows of points: every row holds the same number of points (u runs
// along a row, v from row to row). The four values are the u order, the v order, the
// parameter mode and a reserved 0. Parameters are averaged over rows and over columns.
void cl_bspsurface_through_rows(std::uint32_t row_count, const std::uint32_t *counts, const Point3d *points,
                                std::int32_t u_order, std::int32_t v_order, std::int32_t mode, std::int32_t reserved,
                                GBspSurface *out, int *status);
// Apex on the axis where the cone's radius reaches 0; CL_DEGENERATE for a cylinder.
void cl_cone_apex(const GCone *cone, Point3d *apex, int *status);

// Evaluation.
void cl_line_end_points(const GLine *line, Point3d *start, Point3d *end, int *status);
void cl_line_span(const GLine *line, double *span, int *status); // endParam - startParam
void cl_line_point(const GLine *line, double param, Point3d *point, int *status);
void cl_ellipse_point(const GEllipse *ellipse, double param, Point3d *point, int *status);
void cl_ellipse_minor_axis(const GEllipse *ellipse, Vector3d *minor, int *status);
// Parameter in [0, 2 pi) of the point's projection onto the ellipse's plane.
void cl_ellipse_param(const GEllipse *ellipse, const Point3d *point, double *param, int *status);
void cl_arc_point(const GArc *arc, double angle, Point3d *point, int *status);
// Angle in [startAngle, startAngle + 2 pi) of the point's projection.
void cl_arc_angle(const GArc *arc, const Point3d *point, double *angle, int *status);
// De Boor evaluation; the parameter is clamped to the knot range.
void cl_bspcurve_point(const GBspCurve *curve, double u, Point3d *point, int *status);
void cl_bspsurface_point(const GBspSurface *surface, double u, double v, Point3d *point, int *status);

// Copies and classes.
// A new block of the curve's kind that runs the other way (its start is the old end): lines,
// line strings, ellipses, arcs (normal reversed, angles 2 pi k - end and 2 pi k - start, k the
// whole turns that bring the start into [0, 2 pi)),
// b-spline curves (poles, weights and mirrored knots) and complex strings (members reversed,
// in reverse order). CL_BAD_KIND for any other kind.
void cl_reverse_copy(const GeomRef *src, GeomRef *dst, int *status);
// A new block holding the geometry mapped through the transform (cl_transform of a deep copy).
// A curve whose every point the transform carries onto one point (a line along the direction
// a projection drops, say) comes out as a GPoint there; surfaces keep their kind.
void cl_copy_transform_geom(const GeomRef *src, const Transform3d *t, GeomRef *dst, int *status);
// The dimension of what a line string's points span, plus one: 1 a single point, 2 collinear,
// 3 planar, 4 not planar (compared as the planarity classes are).
void cl_linestring_shape_class(const GLineString *rec, int *shape_class, int *status);

// Others.
// Allocates count zeroed points (none for 0) and sets the count; the old array is not freed.
void cl_linestring_alloc(std::uint32_t count, GLineString *rec, int *status);
// Copies src's points and classes into dst's array, which must hold as many points.
void cl_linestring_copy_points(const GLineString *src, GLineString *dst, int *status);
void cl_is_closed(const GLineString *rec, int *answer, int *status);
// 1 when every pole lies in one plane.
void cl_bspsurface_is_planar(const GBspSurface *rec, int *answer, int *status);
// 1 when the axis ratio is 1 within the tolerance.
void cl_ellipse_is_circle(const GEllipse *rec, int *answer, int *status);

// Parameters along curves. A line runs over [startParam, endParam]; a line string over
// [0, points - 1] (vertex i at i); an ellipse over [0, 2 pi]; an arc from its start angle up to
// its end angle in the positive sense (an end below the start a turn up, as the design files'
// arcs run); a b-spline curve over its domain [t[order - 1], t[poles]]; a complex string over
// [0, members], member i over [i, i + 1] in its own parameters scaled. CL_BAD_KIND for another
// kind.
void cl_curve_param_range(const GeomRef *curve, double *start, double *end, int *status);
void cl_curve_point_at(const GeomRef *curve, double param, Point3d *point, int *status);
// A new block of the piece between two parameters (first below second, both within the range):
// a line or line string of the same kind, an arc of an ellipse or arc, a b-spline curve (knots
// inserted, clamped at both ends), a complex string of the pieces of its members.
void cl_sub_curve(const GeomRef *curve, double first, double second, GeomRef *out, int *status);

// The line along the axis (through origin, along direction) that spans the box given by its
// corners: its parameters run over the corners' projections, widened by the box's diagonal
// at both ends so that every curve the box holds meets it where it meets the axis.
void cl_axis_segment(const Point3d *origin, const Vector3d *direction, const Point3d *low, const Point3d *high,
                     GLine *out, int *status);
// Where a curve meets a line segment (the line between its parameters): each place where
// their distance has a local minimum of at most the length tolerance (times the larger of 1
// and the size of both), with the parameters and points on both, in ascending curve
// parameter, places closer than the tolerance counted once. At most room hits are written;
// *count is the number found. *min_distance is the least distance found anywhere.
struct ClCurveHit {
    double curveParam;
    double segmentParam;
    Point3d curvePoint;
    Point3d segmentPoint;
};
void cl_curve_segment_intersect(const GeomRef *curve, const GLine *segment, ClCurveHit *hits, std::uint32_t room,
                                std::uint32_t *count, double *min_distance, int *status);
// A new block of the curve projected along the normal onto the plane through origin (a curve
// that projects onto one point comes out as a GPoint).
void cl_project_to_plane(const GeomRef *curve, const Point3d *origin, const Vector3d *normal, GeomRef *out,
                         int *status);
// A circular arc re-made about its centre and radius to end where the point projects onto its
// circle (the end angle in [start, start + 2 pi)); CL_INVALID for an elliptic arc.
void cl_arc_end_at(GArc *arc, const Point3d *point, int *status);

// Iso-parametric curves of a b-spline surface as an item list (a GComplexString header whose
// members are new GBspCurve blocks; cl_free releases them): direction 0 the curve along v at u
// = param, direction 1 the curve along u at v = param, param in [0, 1] across the other
// direction's domain.
void cl_bspsurface_iso_curves(const GBspSurface *surface, int direction, double param, GComplexString *list,
                              int *status);

// Decomposition of projections and revolutions into simpler surfaces, for assembly: new
// blocks in a new array (c2d_alloc; each item released with cl_free_geom):
//   projection of a line: one GPlane (the parallelogram it sweeps as its boundary);
//   projection of a line string: one GPlane per segment;
//   projection of a circle (an ellipse, or an arc closed by nature) along its normal: a GCone
//   of half angle 0 (a cylinder), vMin 0,
//   vMax the projection length;
//   revolution of a line coplanar with the axis: parallel to it a cylinder, perpendicular to
//   it a flat ring (a GPlane bounded by its outer and, unless it reaches the axis, inner
//   circle), else a cone; uMin 0 and uMax the sweep;
//   revolution of a circular arc whose plane holds the axis: a GSphere when its centre lies on
//   the axis, else a GTorus.
// Anything else is CL_NOT_SUPPORTED.
void cl_decompose_surface(const GeomRef *surface, GeomRef **items, std::uint32_t *count, int *status);

// Tests. The n-th status report from now (1: the next one; 0 turns the switch off) answers
// code instead of the operation's own, after the operation did its work: meant for the frees
// that end an operation, which release what they free whatever they report. Every status
// word this library and curvelib2d1 write counts, the reports of the operations they make
// inside others included, so a test finds n by counting (cl_test_reports) a run of the same
// calls.
void cl_test_fail_report(unsigned long n, int code);
unsigned long cl_test_reports();
