// The cone readers and writer of the 3D converter library: a CONE element (type 23: two end
// centres, two radii, one rotation) as a right cone, a projection or a ruled surface, and a
// cone record back into a CONE (or an ELLIPSE for a flat one).
//
//   GC_TELV_CONEToGCone              a GCone where the ends allow one, else a GProjection (equal
//                                    radii) or a GRuled; both radii zero: a GPoint or a GLine
//   GC_TELV_CONEToGProjection        only the projection or the ruled form
//   GC_TELV_CONEToGTypeForAssembly   the first, its projection decomposed
//   GC_GConeToTELVElements           one CONE, or one ELLIPSE for a flat cone
//
// A GCone's base circle is the end its normal leaves towards the other end; the cosine is
// that of the cone angle (between axis and side), negative when the cone word's bit 15 is
// set, and the sine carries the sense of curvelib1's cone: the radius grows by sine / cosine
// per unit along the base normal. vMax is the axis length, uMax a full turn.
//
// Decisions:
// - A cone read with two circular ends has the base circle and the top circle as its
//   boundaries; the writer takes a boundary that is the base circle itself as no boundary, so
//   such a cone is written back.
// - A cone record without a top circle whose sine is zero (an unbounded cylinder) has no
//   height to write: message 28, nothing written.
// - A pointed cone is written with its apex where curvelib1 puts it.
// - A cone whose both radii are zero gives its point or line mapped through the reader's
//   transformation like every other reader's curves.
#pragma once

#include "xlate/conv/convcore.h"

CONV_EXPORT int GC_TELV_CONEToGCone(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CONEToGProjection(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CONEToGTypeForAssembly(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_GConeToTELVElements(void *input, void *placement, int *count, void *array);
