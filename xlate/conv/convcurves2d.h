// The readers of dgnconv, the 2D converter library: the curve and surface outline readers of
// dgnconv3 a second time for GType2d records, and the outline of a cone.
//
//   GC_TELV_..._To...2d   the entry points
//
// Every entry point has the shape of ConverterEntry (convcore.h) and reads as its 3D twin
// (convcurves.h, convoutline.h) does; the geometry is built in 3D, mapped through the reader's
// transformation and flattened into the xy plane (the 2D kinds, 3D kind + 100).
//
// Decisions:
// - When the cone reader cannot make its second circle it frees the records made so far and
//   hands out none (the result is 0).
#pragma once

#include "xlate/conv/convcore.h"

CONV_EXPORT int GC_TELV_LINEToGLine2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_LINESTRINGToGLineString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SHAPEToGLineString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_LINESTRINGToGLine2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SHAPEToGLine2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_ELLIPSEToGEllipse2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_ARCToGArc2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPCURHDRToGBspCurve2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CURVEToGBspCurve2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CURVEToGLineString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CPLXSTRToGComplexString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CPLXSHAPEToGComplexString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPSURHDRToGLineString2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPSURHDRToGLine2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPSURHDRToGBspCurve2d(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SURFToGGroup2d(void *input, void *transform, int *count, void *array);
// A CONE as its outline: the circle of each end (a GEllipse2d, or a GPoint2d for radius 0),
// then the side line through the ends' points at +radius along the element's x axis and the
// one through those at -radius, in that order (up to 4 records).
CONV_EXPORT int GC_TELV_CONEToGType2d(void *input, void *transform, int *count, void *array);
