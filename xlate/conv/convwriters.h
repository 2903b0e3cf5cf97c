// The curve element writers of the 3D converter library: one record of a curve kind into the
// design-file elements that the design-file writer appends to its output.
//
//   GC_GLineToTELV_LINE, GC_GPointToTELV_LINE   a LINE (a point is a LINE of zero length)
//   GC_GLineStringToTELV_LINESTRING             a LINESTRING, or a SHAPE when closed
//   GC_GEllipseToTELV_ELLIPSE, GC_GArcToTELV_ELLIPSE   an ELLIPSE, an ARC
//   GC_GBspCurveToTELV_BSPCURHDR                a BSPCURHDR with its pole, knot and weight arrays
//   GC_GBspSurfaceToTELV_BSPSURHDR              a BSPSURHDR with its pole, knot, weight and
//                                               boundary arrays
//
// Every entry point has the shape of ConverterEntry (convcore.h): the record, which is mapped in
// place through the placement (a Transform3d; none leaves it as it is), out count, out array
// (new[]) of new decoded TelvElement buffers (new) in the design units of the output dgnfile has
// open. 1 with them; 0 and nothing touched for no record or a record of another kind. A
// BSPCURHDR or BSPSURHDR carries its arrays (new[]) in its components for
// dgn_write_complex_element.
//
// Decisions:
// - A line string of more than CONV_MAX_VERTICES vertices, which one element cannot hold, is
//   written whole: a CPLXSTR (a CPLXSHAPE when closed) followed by its LINESTRING pieces of at
//   most CONV_MAX_VERTICES vertices, each starting at the vertex the one before ends at. When
//   even that description passes the 65,535 words a complex element can count, nothing is
//   written (message 39).
// - An arc runs from its start angle to its end angle in the positive sense about its normal,
//   through 2 pi when the end is below the start, as the readers make arcs. The geometry
//   library reads an end below the start as a negative sweep, so it measures the arc with the
//   end moved a turn up.
// - When the library cannot give the range of an ellipse or arc, the element's range is the
//   box of the whole ellipse.
// - In a 2D output the first rotation word is the angle of the major axis (the form dgnfile
//   stores in 2D files); an arc whose normal points down has its angles negated there.
#pragma once

#include "geom/types/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"

// The vertices one LINESTRING or SHAPE buffer holds behind its count.
constexpr int CONV_MAX_VERTICES = static_cast<int>((TELV_BYTES - TELV_VERTICES) / 12);

CONV_EXPORT int GC_GLineToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GPointToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GLineStringToTELV_LINESTRING(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GEllipseToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GArcToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GBspCurveToTELV_BSPCURHDR(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GBspSurfaceToTELV_BSPSURHDR(void *input, void *placement, int *count, void *array);
