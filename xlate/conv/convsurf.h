// The surface and solid element reader of the 3D converter library: a SURF (type 18, a
// surface; 19, a solid) as surfaces of revolution, projection surfaces or ruled surfaces, one
// per profile chain of its first boundary, and a solid's end caps as planes.
//
//   GC_TELV_SURFToGType              the surfaces (and caps) of the element
//   GC_TELV_SURFToGTypeForAssembly   the same, projections and revolutions decomposed into
//                                    the simpler surfaces of curvelib1's table
//   MakeRuledSurface                 a GRuled between two curves, when the rails allow one
//   MakeProjectionSurface            a GProjection of a curve along a vector
//   DecomposeForAssembly             projections and revolutions of a record list decomposed
//
// Decisions:
// - The axis of a revolution is the third column of the rule arc's rotation matrix (the
//   columns are the element's axes, so that column is the arc's normal).
// - A ruled surface pairs the chains of the two boundaries up to the shorter list; the chains
//   left over are dropped.
// - Whether two rails of a ruled surface meet elsewhere than at their ends is tested where one
//   of them is made of lines and line strings (the library meets curves with segments only).
// - A solid's side whose chains give no closed planar cap has no cap; a side whose boundary
//   cannot be read fails the caps.
// - A decomposition into surfaces the record header does not take (spheres and tori) counts
//   as a failed decomposition: the record is kept (message 41).
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"

#include <vector>

CONV_EXPORT int GC_TELV_SURFToGType(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SURFToGTypeForAssembly(void *input, void *transform, int *count, void *array);

// A GRuled over the two curves (taken over on success): both valid curves of as many members,
// not both points, a point only as a B-spline curve (or a string of them), meeting nowhere but
// at ends of both. 1, or 0 with the curves the caller's.
int MakeRuledSurface(const GeomRef &first, const GeomRef &second, GeomRef *out);
// A GProjection of the curve (taken over on success) along the vector, the right-projection
// flag as given: a valid curve, a vector longer than the tolerance, not in the plane of a
// closed planar curve nor along a straight one, and with the flag set perpendicular to it.
// 1, or 0 with the curve the caller's.
int MakeProjectionSurface(const GeomRef &curve, const Vector3d &vector, std::uint8_t right, GeomRef *out);
// Replaces each projection and revolution of the list by records of the element's header over
// the simpler surfaces the library decomposes it into; one that does not decompose is kept
// (message 41 unless report is false), and so is every other record.
void DecomposeForAssembly(const TelvElement *element, std::vector<GType *> *records, bool report = true);
