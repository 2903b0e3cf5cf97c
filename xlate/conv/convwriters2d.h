// The writers of dgnconv, the 2D converter library: one 2D record into the design-file
// elements that the design-file writer appends to its output, as the 3D writers do
// (convwriters.h), the points at z = 0.
//
//   GC_GLine2dToTELV_LINE, GC_GPoint2dToTELV_LINE   a LINE (a point one of zero length)
//   GC_GLineString2dToTELV_LINESTRING           a LINESTRING, or a SHAPE when closed
//   GC_GEllipse2dToTELV_ELLIPSE, GC_GArc2dToTELV_ELLIPSE   an ELLIPSE, an ARC
//   GC_GBspCurve2dToTELV_BSPCURHDR              a BSPCURHDR with its arrays
//   GC_GRectangle2dToTELV_SHAPE                 a closed SHAPE of the four corners
//   FillEllipseElement2d                        the ellipse fields of a 2D ellipse or arc
//
// The record is mapped in place through the 2D form of the placement first.
#pragma once

#include "platform/dgnfile/dgnfile.h"
#include "platform/geomlib/curvelib2d1.h"
#include "xlate/conv/convcore.h"

CONV_EXPORT int GC_GLine2dToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GPoint2dToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GLineString2dToTELV_LINESTRING(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GEllipse2dToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GArc2dToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GBspCurve2dToTELV_BSPCURHDR(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GRectangle2dToTELV_SHAPE(void *input, void *placement, int *count, void *array);

// Axes in the output's design units, start 0 and a full sweep (negative for a clockwise
// ellipse), the centre at z = 0, the rotation (in a 2D output the major axis's angle, in a 3D
// one the quaternion of the rotation about z by that angle) and the range of the ellipse.
void FillEllipseElement2d(const GEllipse2d &ellipse, TelvElement *e);
