// The converters' geometry building helpers: the kind geometries every reader ends with, built,
// tested, copied, transformed and freed through the geometry libraries. A geometry item (the
// converters' member lists, the readers' results) is a GeomRef; coordinates are doubles in
// master units.
//
//   MakePointOrLine, MakeLineStringGeometry, MakeEllipseOrArc, MakeBspCurveGeometry,
//   MakeComplexStringGeometry, MakePlaneGeometry        building
//   CheckChainConnected, OrientMembers, BridgeMemberGaps   complex-string members
//   GetCurveEndPoints, IsClosedCurve, CurveEndsMeet, GetCurveNormal, GetCurveDirection   tests
//   CopyCurveBody, CopyGeometry, FreeGeometry            copies and releases
//   TransformGeometryItem, TransformSurfaceGeometry      the reader's transformation
//
// Each helper answers 1 on success and 0 on failure; geometry outputs are cleared to
// {null, 0} first. Helpers free what they allocated before they answer 0, and geometries
// handed in stay the caller's unless a helper says it takes them over. Every block comes from
// c2d_alloc. Where a helper compares distances with a tolerance t it compares squared
// distances with t squared; "flat" selects the 2D flavour of the records (codes + 100).
#pragma once

#include "platform/geomlib/curvelib1.h"
#include "platform/geomlib/curvelib2d1.h"

#include <cstdint>

// A GPoint (a copy of first) when the two points coincide, else a GLine from first to second.
int MakePointOrLine(const Point3d &first, const Point3d &second, GeomRef *out);
// Repeated consecutive points removed (in the caller's array): one point left is a GPoint,
// two go to MakePointOrLine, more make a GLineString owning a copy of them (closure class 2
// when its ends coincide, else 1; planarity class from the library's shape class). 0 for no
// points.
int MakeLineStringGeometry(int count, Point3d *points, GeomRef *out);
// The ellipse of the centre and the axis vectors A and B: a GPoint when both are zero, a line
// through the centre along the other one when one is, a GEllipse when |sweep| is a full turn,
// else a GArc from start over the sweep (a negative sweep is turned round with the normal),
// both angles brought into [0, 2 pi]. 0 for a centre or an axis that is not finite.
int MakeEllipseOrArc(const Point3d &centre, const Vector3d &major, const Vector3d &minor, double start, double sweep,
                     GeomRef *out);
// A GBspCurve of the order through the poles (weights when rational), on the stored knots
// completed, or on uniform knots; periodic closes the pole row first. A single pole of order 1
// is a GPoint; fewer poles than the order, or a curve the library refuses, fail.
int MakeBspCurveGeometry(int order, int knot_count, const double *knots, int pole_count, const Point3d *poles,
                         const double *weights, int closed, int rational, int periodic, GeomRef *out);
// A GComplexString (flat: GComplexString2d) of the members, which must chain within the
// tolerance; members running the wrong way are replaced by reversed copies. On success the
// record takes over the caller's member array and its geometries (reversed ones replaced and
// freed); on failure they are as they were.
int MakeComplexStringGeometry(int count, GeomRef *members, int flat, double tolerance, GeomRef *out);
// 1 when every member has an end closer than the tolerance to an end of the next one.
int CheckChainConnected(int count, const GeomRef *members, int flat, double tolerance);
// Reverses members of the list (in place, by reversed copies whose originals stay the caller's)
// so that each starts where the one before ends; *changed tells whether any was. 0 when a
// member has no ends or a copy fails (the copies made so far are freed again).
int OrientMembers(int count, GeomRef *members, int flat, double tolerance, int *changed);
// The members in their order and direction with a line inserted over each gap of at least the
// tolerance along the chain's free end (and, with close, from the last end back to the start):
// 1 and a new list (twice the members' room) in *out, whose lines are new and whose other
// entries are the caller's; 0 for fewer than two members or no memory.
int BridgeMemberGaps(int count, const GeomRef *members, double tolerance, int flat, int close, int *out_count,
                     GeomRef **out);
// A GPlane bounded by each closed item (a complex string's members copied, another curve as a
// one-member boundary), framed by the first item's start, normal and direction, its flag byte
// as given. 0 when no item is closed or the frame cannot be found.
int MakePlaneGeometry(int count, const GeomRef *items, std::uint8_t flag, GeomRef *out);

// The start and end of a curve: lines, arcs, line strings, ellipses (centre + major axis for
// both), b-spline curves (at their first and last knot) and complex strings (the chain's free
// ends). 0 for another kind.
int GetCurveEndPoints(const GeomRef &item, Point3d *start, Point3d *end);
int IsClosedCurve(const GeomRef &item);
// Start and end within the tolerance in each coordinate (an ellipse always).
int CurveEndsMeet(const GeomRef &item, double tolerance);
// Ellipses and arcs their normal; line strings, complex strings and b-splines their plane's.
int GetCurveNormal(const GeomRef &item, Vector3d *normal);
int GetCurveDirection(const GeomRef &item, Vector3d *direction);

// The curve's record into a new block (its arrays go with it): 1; 0 without memory, the
// curve's arrays released.
int HoldBspCurve(GBspCurve &curve, GeomRef *out);

// Copies the top level of a line, ellipse, arc, b-spline curve, line string or complex string
// into the buffer the target's geometry points to (96 bytes at least; arrays stay shared) and
// sets the target's code.
int CopyCurveBody(const GeomRef &source, GeomRef *target);
// A deep copy; null copies as null. A GBspSurface is not copied (0).
int CopyGeometry(const GeomRef &item, GeomRef *out);
// Frees the geometry and everything it owns; unknown codes and null are left alone.
void FreeGeometry(const GeomRef &item);

// A new geometry: a copy of the item mapped through the row-order 4x4 transformation (16
// doubles) or unchanged without one; a curve may come out as a point. With flat, the 2D
// flavour of the result (points, lines, line strings, complex strings, ellipses, arcs,
// b-spline curves only).
int TransformGeometryItem(const GeomRef &item, const double *transform, int flat, GeomRef *out);
// Maps a surface geometry in place; other codes are left and count as success. 0 without
// geometry or transform, or when the transformation has no affine working form.
int TransformSurfaceGeometry(GeomRef &item, const double *transform);
