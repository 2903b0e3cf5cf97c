// The B-spline surface reader of the 3D converter library, the unpacking its surface outline
// readers share, and the cutting of iso-curves by the surface's boundaries. (The writer is
// with the other writers, convwriters.h.)
//
//   GC_TELV_BSPSURHDRToGBspSurface   a BSPSURHDR into one GBspSurface record (or a curve or
//                                    point for a degenerate net)
//   UnpackBspSurface                 the geometry of a header whose components are attached
//   MakeBspSurfaceGeometry           the geometry of the unpacked values
//   TrimIsoCurve                     the pieces of iso-curves inside the trimmed region
//
// Decisions:
// - A closed direction with stored knots reads them in the open form (order + poles values
//   from the stored interior ones); without stored knots it is periodic, as the header's
//   flags and counts say.
// - The made surface carries closure class 3 in every closed direction, so that it is
//   written back closed.
// - Boundary (u, v) values are surface parameters: the knots are fractions of [0, 1].
// - Boundaries the header counts but the file does not hold (dgnfile gives them empty) and
//   boundaries without points are skipped like those of another class.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"

#include <vector>

CONV_EXPORT int GC_TELV_BSPSURHDRToGBspSurface(void *input, void *transform, int *count, void *array);

// What UnpackBspSurface reads of a header and its components, in master units.
struct BspSurfaceParts {
    int uOrder = 0, vOrder = 0;
    int uPoles = 0, vPoles = 0;
    int closedU = 0, closedV = 0, rational = 0, periodicU = 0, periodicV = 0;
    std::vector<Point3d> poles;                   // row after row, a row along u
    std::vector<double> weights;                  // rational only
    std::vector<double> uKnots, vKnots;           // stored interior knots, 0 and 1 dropped
    std::vector<std::vector<Point2d>> boundaries; // closed (u, v) polygons
};

// The geometry of a BSPSURHDR whose components are attached: 1 and a GBspSurface, a
// GBspCurve or a GPoint; 0 when the values make none.
int UnpackBspSurface(const TelvElement *header, GeomRef *out);
int MakeBspSurfaceGeometry(const BspSurfaceParts &parts, GeomRef *out);

// The pieces of the iso-curves (a list as curvelib1 gives it) at parameter t in the direction
// (0: u = t, 1: v = t) that lie inside the region of the parameter boundaries, the outer one
// at index `outer`: 1 with new geometries in a new array (c2d_alloc), 0 on failure. The
// model-space boundaries must be given; they are not read.
int TrimIsoCurve(const GComplexString &iso, int direction, double t, int boundary_count,
                 const GComplexString *param_boundaries, const GComplexString *model_boundaries, int outer,
                 int *item_count, GeomRef **items);
