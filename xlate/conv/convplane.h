// The planar region readers of the 3D converter library: a closed SHAPE or CPLXSHAPE as one
// bounded plane whose single boundary is its outline; a shape with the hole bit stays its
// outline (a GLineString or a GComplexString), and so does one whose plane cannot be made.
//
//   GC_TELV_SHAPEToGPlane       the vertices closed into one line string
//   GC_TELV_CPLXSHAPEToGPlane   the members chained, their gaps bridged and the chain closed
#pragma once

#include "xlate/conv/convcore.h"

CONV_EXPORT int GC_TELV_SHAPEToGPlane(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CPLXSHAPEToGPlane(void *input, void *transform, int *count, void *array);
