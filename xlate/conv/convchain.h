// Boundary curve chaining of the 3D converter library: the elements of one boundary of a SURF
// as a short list of curves, those that follow one another end to end grouped into oriented
// complex strings whose small gaps are snapped shut and which are closed when their ends
// nearly meet.
//
//   BoundaryToCurveChains   the elements of a boundary into curve items
//   FinishChain             one chain's members oriented, snapped and closed
//   conv_chain_tolerance    the chain tolerance of the input (100 design units)
#pragma once

#include "platform/dgnfile/dgnfile.h"
#include "platform/geomlib/curvelib1.h"

#include <vector>

// The curves of the elements in order (a BSPCURHDR with the knot, pole and weight elements
// behind it, whose components are attached), not transformed (the transform is not applied).
// One curve: 1 with that curve as the only item. More: 1 with one GComplexString per chain.
// The items (and the array, c2d_alloc) are the caller's. 0 when an element gives no curve
// (nothing is handed out).
int BoundaryToCurveChains(int count, TelvElement *const *elements, const double *transform, int *item_count,
                          GeomRef **items);
// Orients the chain's members (tolerance t), moves each member whose gap to the one before is
// above the library tolerance and at most t onto it, and with close ends the chain at its
// first member's start when it is not closed already. Members replaced are freed; a step the
// library refuses leaves the chain as it is.
void FinishChain(std::vector<GeomRef> &chain, double tolerance, bool close);
double conv_chain_tolerance();
