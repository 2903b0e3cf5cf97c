// curvelib2d1: our stand-in for the framework's 2D geometry library: the allocation every
// geometry block comes from, the 2D kind records and their operations, and the ellipse angle
// conversion.
//
//   c2d_alloc, c2d_free                zero-filled blocks, released like the runtime's delete
//   GPoint2d ... GBspCurve2d           the 2D kind records (kind codes in curvelib1.h)
//   c2d_copy, c2d_free (per kind)      deep copy; heap parts released in place
//   c2d_copy_geom, c2d_free_geom       on a GeomRef of a 2D kind: new block; parts and block
//   c2d_valid_geom                     validity test
//   c2d_transform_geom                 map in place by the 2D form of a placement
//   c2d_range_geom                     low and high corner
//   c2d_read_geom, c2d_write_geom      archive exchange
//   c2d_ellipse_angle                  stored arc end angle to and from the angle scripts see
//   c2d_is_2d_kind                     103, 104, 105, 112, 115, 116, 127, 140
//   c2d_line_from_points, c2d_end_points, c2d_reverse_copy, c2d_closure_class   curves
//   c2d_is_counterclockwise, c2d_rectangle_corners   orientation of ellipses; corners
//   c2d_new_record, c2d_from_3d        a 2D record made for a 3D geometry, and filled from it
//   c2d_boundary_class, c2d_boundary_line_intersect, c2d_point_in_region   parameter regions
//   C2dEndPoints, c2d_chain_curves     whether curves, by their end points, chain into one path
//
// Status words and meanings as in curvelib1.h. A 2D ellipse has no normal: its sense says
// whether it runs counterclockwise (1) or clockwise (-1); its point at t is center +
// cos t * majorAxis + sin t * minor axis, the minor axis being axisRatio * sense times
// majorAxis turned a quarter counterclockwise. Rectangles follow rotations, mirrors and
// uniform scales only.
#pragma once

#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/linalg1.h"

#include <cstddef>
#include <cstdint>

// A zero-filled block of bytes (null for 0 bytes or when memory runs out). Blocks come from
// the non-array operator new, so c2d_free and the runtime's ::operator delete release them
// alike; arrays that records own are such blocks too, never new[] arrays.
void *c2d_alloc(std::size_t bytes);
void c2d_free(void *block);

struct GPoint2d {
    Point2d position;
};

struct GLine2d {
    Point2d origin;
    Point2d direction; // used normalised
    double startParam;
    double endParam;
};

struct GLineString2d {
    Point2d *points;
    std::uint32_t pointCount;
    std::uint8_t closureClass;
    std::uint8_t shapeClass;
};

// Corners origin, origin + width * x, origin + width * x + height * y, origin + height * y,
// with y the unit x direction turned a quarter counterclockwise.
struct GRectangle2d {
    Point2d origin;
    Point2d xDirection; // used normalised
    double width;
    double height;
};

struct GComplexString2d {
    GeomRef *members; // members carry 2D kind codes
    std::uint32_t memberCount;
    std::uint8_t closureClass;
    std::uint8_t planarityClass;
};

struct GEllipse2d {
    Point2d center;
    Point2d majorAxis;
    double axisRatio;
    std::int32_t sense; // 1 counterclockwise, -1 clockwise
};

struct GArc2d : GEllipse2d {
    double startAngle;
    double endAngle;
};

struct GBspCurve2d {
    Point2d *poles;
    double *weights; // null for a non-rational curve
    double *knots;
    double curveTolerance;
    std::uint32_t poleCount;
    std::uint32_t knotCount;
    std::uint32_t rationalFlag;
    std::uint8_t order;
    std::uint8_t closureClass;
    std::uint8_t planarityClass;
};

bool c2d_is_2d_kind(GTypeKind kind);
std::size_t c2d_record_size(GTypeKind kind); // 0 for a code that is no 2D kind

void c2d_copy(const GLineString2d *src, GLineString2d *dst, int *status);
void c2d_copy(const GComplexString2d *src, GComplexString2d *dst, int *status);
void c2d_copy(const GBspCurve2d *src, GBspCurve2d *dst, int *status);
// As cl_free: a failed free leaves the record zeroed, never half-freed.
void c2d_free(GLineString2d *rec, int *status);
void c2d_free(GComplexString2d *rec, int *status);
void c2d_free(GBspCurve2d *rec, int *status);

void c2d_copy_geom(const GeomRef *src, GeomRef *dst, int *status);
void c2d_free_geom(GeomRef *ref, int *status);
void c2d_valid_geom(const GeomRef *ref, int *answer, int *status);
void c2d_transform_geom(GeomRef *ref, const Transform2d *t, int *status);
void c2d_range_geom(const GeomRef *ref, Point2d *low, Point2d *high, int *status);
void c2d_read_geom(GeomArchive *archive, GeomRef *out, int *status);
void c2d_write_geom(GeomArchive *archive, const GeomRef *ref, int *status);

// Arcs store their angles as ellipse parameters; scripts see polar angles measured from the
// major axis. direction 1 turns a polar angle into the stored parameter, 0 turns a parameter
// back; both keep the angle's turn, so whole turns stay whole turns. CL_DEGENERATE for a
// radius below the tolerance or a ratio outside (0, 1].
double c2d_ellipse_angle(double major_radius, double axis_ratio, double angle, int direction, int *status);

// A line from a to b: origin a, unit direction, parameters 0 and |b - a|; CL_DEGENERATE for
// coincident points.
void c2d_line_from_points(const Point2d *a, const Point2d *b, GLine2d *out, int *status);
// Start and end of a 2D curve (103, 104, 112, 115, 116, 127); CL_BAD_KIND for another kind.
void c2d_end_points(const GeomRef *ref, Point2d *start, Point2d *end, int *status);
// Whether a 2D ellipse or arc runs counterclockwise (its sense): 1, else 0; CL_BAD_KIND for
// another kind.
void c2d_is_counterclockwise(const GeomRef *ref, int *answer, int *status);
// The four corners of a rectangle in the order its comment above gives; CL_DEGENERATE for a
// zero x direction.
void c2d_rectangle_corners(const GRectangle2d *rect, Point2d corners[4], int *status);
// A new block of the 2D curve that runs the other way, as cl_reverse_copy does in 3D (an
// ellipse or arc changes its sense).
void c2d_reverse_copy(const GeomRef *src, GeomRef *dst, int *status);
// The closure class of a 2D complex string (the classes of curvelib1.h) into its record.
void c2d_closure_class(GComplexString2d *list, int *status);
// A zeroed 2D record of the kind for a conversion, with its arrays: count points of a line
// string; count poles, knot_count knots and, when rational, count weights of a b-spline
// curve; count empty members of a complex string. CL_BAD_KIND for a kind without a 3D twin.
void c2d_new_record(GTypeKind kind, std::uint32_t count, std::uint32_t knot_count, int rational, GeomRef *out,
                    int *status);
// Fills the 2D record (made by c2d_new_record for the 3D kind + 100 and the geometry's sizes)
// with the x and y of the 3D geometry: points, lines (from their end points), ellipses and
// arcs that lie in planes parallel to xy (their normal's sign gives the sense; CL_NOT_PLANAR
// otherwise), line strings and b-spline curves with their classes, complex strings member by
// member (each member made here). CL_INVALID when kinds or sizes do not match.
void c2d_from_3d(const GeomRef *src, GeomRef *dst, int *status);

// Regions of parameter space bounded by closed polygons. A boundary is a GComplexString whose
// members are GLine2d or GLineString2d records (the boundary records of a b-spline surface).
//
// The class of a polygon of count points (closed by its first point when the last differs):
// 1 a simple polygon enclosing an area, 2 degenerate (fewer than three distinct points, or no
// area), 3 crossing itself.
void c2d_boundary_class(std::uint32_t count, const Point2d *points, int *boundary_class, int *status);
// Where the segment from a to b crosses the boundary: the point, its parameter along the
// segment (0 at a, 1 at b) and along the boundary (vertex i at i, over its members' points in
// order). A place where the boundary only touches the segment's line and stays on one side
// (a vertex, or a run along it) is no crossing. At most room hits are written; *count is the
// number found, in the boundary's order.
struct C2dHit {
    Point2d point;
    double lineParam;
    double boundaryParam;
};
void c2d_boundary_line_intersect(const GComplexString *boundary, const Point2d *a, const Point2d *b, C2dHit *hits,
                                 std::uint32_t room, std::uint32_t *count, int *status);
// Whether the point lies in the region of boundaries[first .. count - 1] (even-odd: inside an
// odd number of them), a point within tolerance of one of them counting as inside: 1 or 0.
void c2d_point_in_region(const Point2d *point, const GComplexString *boundaries, std::uint32_t first,
                         std::uint32_t count, double tolerance, int *inside, int *status);
// The end points of a curve (c2d_end_points), the record the chaining works on.
struct C2dEndPoints {
    Point2d start;
    Point2d end;
};

// Whether the count curves chain, each once and in either direction, into one path whose
// consecutive ends meet within the tolerance: *verdict 1 when they do, else 0. The path grows
// from record 0; the four work arrays of count entries each receive: order[i] the record the
// path took i-th, at_head[i] 1 when that one joined at the path's start (else at its end),
// used[r] 1 for a record the path took, closed[0] 1 when the whole path ends where it starts. *error is
// CL_OK, or CL_BAD_ARGUMENT for a count below 1 or a null array (nothing else written).
void c2d_chain_curves(int count, const C2dEndPoints *records, int *verdict, int *order, int *at_head, int *used,
                      int *closed, int *error);
