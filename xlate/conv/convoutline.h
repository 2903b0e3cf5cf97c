// The surface outline readers of the 3D converter library: a B-spline surface as the line
// strings or lines of its control net or as its trimmed iso-curves and boundaries, and a SURF
// as the records of its members.
//
//   GC_TELV_BSPSURHDRToGLineString   one record per row and per column of the net
//   GC_TELV_BSPSURHDRToGLine         one GLine per edge of the net
//   GC_TELV_BSPSURHDRToGBspCurve     rule curves cut by the boundaries, then the boundaries
//   GC_TELV_SURFToGGroup             the member records in file order, as a flat list
//
// Decisions:
// - A direction of one rule line takes its line at the parameter 0.5; a rule count below 1
//   gives that direction no lines.
// - With no record made, message 4 names "GType" as the class.
// - A net of no poles in either direction makes no records (count 0, success).
//
// The bodies, for the record format of the call (2D: the edges transformed and flattened,
// `who` naming the entry point in messages 11 and 14):
//   conv_read_net_polygons, conv_read_net_edges, conv_read_rule_curves, conv_read_surf_members
#pragma once

#include "xlate/conv/convcore.h"
#include "xlate/conv/convframe.h"

CONV_EXPORT int GC_TELV_BSPSURHDRToGLineString(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPSURHDRToGLine(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPSURHDRToGBspCurve(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SURFToGGroup(void *input, void *transform, int *count, void *array);

int conv_read_net_polygons(ConvReadCall &call, const char *who);
int conv_read_net_edges(ConvReadCall &call);
int conv_read_rule_curves(ConvReadCall &call);
int conv_read_surf_members(ConvReadCall &call, const char *who);
