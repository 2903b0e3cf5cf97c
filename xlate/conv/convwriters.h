// The curve element writers of the 3D converter library: one record of a curve kind into the
// design-file elements that the design-file writer appends to its output.
//
//   GC_GLineToTELV_LINE, GC_GPointToTELV_LINE   a LINE (a point is a LINE of zero length)
//   GC_GLineStringToTELV_LINESTRING             a LINESTRING, or a SHAPE when closed
//   GC_GEllipseToTELV_ELLIPSE, GC_GArcToTELV_ELLIPSE   an ELLIPSE, an ARC
//   GC_GBspCurveToTELV_BSPCURHDR                a BSPCURHDR with its pole, knot and weight arrays
//   GC_GBspSurfaceToTELV_BSPSURHDR              a BSPSURHDR with its pole, knot, weight and
//                                               boundary arrays
//   FillEllipseElement                          the ellipse fields of an ELLIPSE or ARC
//   ConvWriteCall, conv_...                     the writers' frame, shared with the 2D library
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

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"
#include "xlate/common/xlatenames.h"

#include <memory>
#include <vector>

// The vertices one LINESTRING or SHAPE buffer holds behind its count.
constexpr int CONV_MAX_VERTICES = static_cast<int>((TELV_BYTES - TELV_VERTICES) / 12);

CONV_EXPORT int GC_GLineToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GPointToTELV_LINE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GLineStringToTELV_LINESTRING(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GEllipseToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GArcToTELV_ELLIPSE(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GBspCurveToTELV_BSPCURHDR(void *input, void *placement, int *count, void *array);
CONV_EXPORT int GC_GBspSurfaceToTELV_BSPSURHDR(void *input, void *placement, int *count, void *array);

// The ellipse fields: axes in design units, a full sweep, the centre and the rotation whose
// columns are the element's axes (x the major axis, z the normal). In a 2D output the rotation
// is the major axis's angle; *flipped (when asked) tells that the normal points down there.
void FillEllipseElement(const GEllipse &ellipse, TelvElement *e, bool *flipped = nullptr);

// What a writer entry point receives; the record when it is of the kind the writer takes.
struct ConvWriteCall {
    GType *record;
    const Transform3d *placement;
    int *count;
    TelvElement ***array;
    int format; // the record format whose class names the messages give

    ConvWriteCall(void *input, void *transform, int *out_count, void *out_array, GTypeKind kind,
                  int record_format = 0x200)
        : record(static_cast<GType *>(input)), placement(static_cast<const Transform3d *>(transform)), count(out_count),
          array(static_cast<TelvElement ***>(out_array)), format(record_format) {
        if (record && (record->kind != kind || !record->geometry))
            record = nullptr;
    }
    template <class T>
    T &geometry() const {
        return *static_cast<T *>(record->geometry);
    }
    const char *class_name() const { return xlate_kind_class_name(format, record->kind); }
};

// The elements made so far; they go again unless handed out.
using ConvElements = std::vector<std::unique_ptr<TelvElement>>;

// A zeroed buffer of the element type (null without memory).
std::unique_ptr<TelvElement> conv_new_element(int type);
// The range of the design-unit points (int32 triples) into the element.
void conv_put_range_of(TelvElement *e, int count, const std::int32_t *points);
// Master-unit points into the element from the offset, in design units, and the element's
// range from them.
void conv_put_points(TelvElement *e, std::size_t offset, int count, const Point3d *points);
// The header fields every writer sets from the record: level, hole bit, properties and, but
// for a point, the symbology.
void conv_put_header(TelvElement *e, const GType *record, bool symbology = true);
// The element's range: the library's box of the ellipse or arc (an arc's end a turn up when it
// lies below the start), or the whole ellipse's box when the library cannot give one.
void conv_put_ellipse_range(TelvElement *e, const GeomRef &ref);
// Hands the elements out: the array, the count, message 4. 0 without memory.
int conv_hand_out_elements(const ConvWriteCall &call, ConvElements &elements);
// Message 14 naming the record's class; 0.
int conv_write_out_of_memory(const ConvWriteCall &call);
// A LINE from a to b, handed out.
int conv_write_line(const ConvWriteCall &call, const Point3d &a, const Point3d &b, bool symbology);
// A LINESTRING or SHAPE buffer of the points, its range set.
std::unique_ptr<TelvElement> conv_vertices_element(int type, int count, const Point3d *points);
// A LINESTRING, or a SHAPE when closed (closure class 2); a complex string of pieces when too
// long for one; handed out.
int conv_write_line_string(const ConvWriteCall &call, const GLineString &s);
// A BSPCURHDR of the curve with its arrays, handed out; the curve's knots end normalised.
int conv_write_bspline(const ConvWriteCall &call, GBspCurve &c);
// 2 or 3: the dimension of the output file.
int conv_output_dimension();
// An angle brought into [0, 2 pi]; radians as an angle field (1/360,000 degree, truncated).
double conv_within_turn(double angle);
std::int32_t conv_angle_field(double radians);
