// The curve element readers of the 3D converter library, and the curve routines its other
// readers share (their frame is convframe.h).
//
//   GC_TELV_..._To...           the twelve entry points (LINE, LINESTRING, SHAPE, ELLIPSE, ARC,
//                               BSPCURHDR, CURVE, CPLXSTR, CPLXSHAPE)
//   ElementToCurveGeometry, BspCurveElementToGeometry   the geometry of an element, no record
//   CollectCurveMembers(2d)     member records as complex-string members
//   GetRecordGeometry(2d)       a record's geometry and its code
//   MakeGroupRecord(2d)         a named group record over member records
//   conv_read_...               the bodies of the readers that both libraries export, for
//                               the record format of the call
//   conv_vertex_count           the vertices of a LINESTRING, SHAPE or CURVE
//
// Every entry point has the shape of ConverterEntry (convcore.h): the element buffer, the
// reader's row-order 4x4 transformation or null, out count, out array (new[]) of new GType
// records; 1 when it produced its records, else 0 with count 0 and no array. The element is
// read in master units; messages go to the converter log (dgnconv.drx). The 2D forms (the
// "2d" routines, a call of CONV_FORMAT_2D) make GType2d records of the 2D kinds, the geometry
// transformed first and then flattened into the xy plane.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"
#include "xlate/conv/convframe.h"
#include "xlate/conv/convwalk.h"

CONV_EXPORT int GC_TELV_LINEToGLine(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_LINESTRINGToGLineString(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SHAPEToGLineString(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_LINESTRINGToGLine(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_SHAPEToGLine(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_ELLIPSEToGEllipse(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_ARCToGArc(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_BSPCURHDRToGBspCurve(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CURVEToGBspCurve(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CURVEToGLineString(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CPLXSTRToGComplexString(void *input, void *transform, int *count, void *array);
CONV_EXPORT int GC_TELV_CPLXSHAPEToGComplexString(void *input, void *transform, int *count, void *array);

// The geometry of a LINE, LINESTRING, SHAPE, CURVE (interpolated), ELLIPSE or ARC (a zero
// sweep kept as it is), without transformation, record or message; 0 for another type.
int ElementToCurveGeometry(const TelvElement *element, const double *transform, GeomRef *out);
// The geometry of a BSPCURHDR whose components are attached to the buffer.
int BspCurveElementToGeometry(const TelvElement *element, const double *transform, GeomRef *out);
// The curve geometries of the records in order, a complex string's members in its place;
// other kinds are passed over. The entries point into the records; the array (c2d_alloc, null
// for none) is the caller's. Answers the number of entries.
int CollectCurveMembers(int count, GType *const *records, int *entries, GeomRef **members);
// The same over 2D records (kinds 103, 104, 112, 115, 116, 127).
int CollectCurveMembers2d(int count, GType2d *const *records, int *entries, GeomRef **members);
// For records of kinds 3, 4, 12, 14, 15, 16, 23, 24, 27, 29 to 33 and 40: 1, the kind as the
// code and the record's geometry; else 0, code 0 and null.
int GetRecordGeometry(const GType *record, GTypeKind *code, void **geometry);
// The same for 2D records of kinds 103, 104, 112, 115, 116, 127 and 140.
int GetRecordGeometry2d(const GType2d *record, GTypeKind *code, void **geometry);
// A 3D group record named `name`, numbered by the library's counter, whose entries are the
// heads of the members (members without an element identifier get a new one). 1, or 0 and no
// record.
int MakeGroupRecord(const char *name, int count, GType *const *members, GType **out);
// The same group over 2D records; a group whose members cannot be added is freed.
int MakeGroupRecord2d(const char *name, int count, GType2d *const *members, GType2d **out);

// The reader bodies: LINESTRING and SHAPE as a line string; ELLIPSE and ARC; BSPCURHDR; CURVE
// as a b-spline and as a line string of its points; CPLXSTR and CPLXSHAPE (`who` names the
// entry point in message 11).
int conv_read_line_string(ConvReadCall &call);
// LINESTRING and SHAPE as one line record per segment (2D: "GType2d" in message 4).
int conv_read_segments(ConvReadCall &call);
int conv_read_ellipse(ConvReadCall &call);
int conv_read_bspline(ConvReadCall &call);
int conv_read_curve(ConvReadCall &call);
int conv_read_curve_points(ConvReadCall &call);
int conv_read_complex_string(ConvReadCall &call, const char *who);
// The members of a complex element (after begin()) gathered, bridged (with closed, closed by a
// line back to the start) and made one complex string: CONV_CHAIN_MADE and the chain (the
// member records are released); CONV_CHAIN_MEMBERS when they do not form one (message 13 with
// the element's type name, the records handed out through the call as they are); 0 for a read
// error (message 11 naming `who`).
enum : int { CONV_CHAIN_MADE = 1, CONV_CHAIN_MEMBERS = 2 };
int conv_read_member_chain(ConvReadCall &call, const char *who, bool closed, GeomRef *chain);
// The vertex count of a LINESTRING, SHAPE or CURVE whose words and buffer hold that many
// points, else -1.
int conv_vertex_count(const TelvElement *e);
