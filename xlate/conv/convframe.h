// The readers' frame, which every element reader of both converter libraries is written in:
// the call a read entry point receives, the handing out of its records, the element's points,
// and the records made of a geometry or a segment.
//
//   ConvReadCall                the call: element, transformation, outputs, record format
//   conv_hand_out, conv_hand_out_converted, conv_hand_out_records   the records handed out
//   conv_element_points         an element's points in master units
//   conv_segment_record         a line record between two points
//   MakeConvertedRecord(2d)     a record holding a transformed copy of a geometry
//   ConvLoadedCopy              a header's working copy with its components loaded
//   conv_free_record            a record of either format freed
//
// Messages go to the converter log (dgnconv.drx): 4 for records handed out, 5 and 14 for
// records that could not be made.
#pragma once

#include "geom/gtypefree/gtype.h"
#include "platform/dgnfile/dgnfile.h"
#include "xlate/conv/convcore.h"
#include "xlate/conv/convwalk.h"

#include <memory>
#include <vector>

// What a read entry point receives, and its element's type name for messages.
struct ConvReadCall {
    TelvElement *element;
    const double *transform;
    int *count;
    GType ***array;
    int format; // CONV_FORMAT_3D or CONV_FORMAT_2D: the records made
    char type[64];

    ConvReadCall(void *input, void *transformation, int *out_count, void *out_array,
                 int record_format = CONV_FORMAT_3D);
    // Clears the outputs: false for no element (then nothing is touched).
    bool begin();
    bool flat() const { return format == CONV_FORMAT_2D; }
};

// A new record of the element's header over a copy of the geometry mapped through the
// transformation (unchanged without one). 1; 0 and no record when the copy or the record
// fails. The geometry stays the caller's.
int MakeConvertedRecord(const GeomRef &geometry, const double *transform, const TelvElement *element, GType **out);
int MakeConvertedRecord2d(const GeomRef &geometry, const double *transform, const TelvElement *element, GType2d **out);
// A line record between two points, a zero-length one at its point with a span of 0 (a segment
// or an edge keeps its place); the 2D form maps the points through the call's transformation
// and keeps their x and y, the 3D form takes them as they are. Null when none could be made.
GType *conv_segment_record(const ConvReadCall &call, Point3d a, Point3d b);

// The one-record result: the array, count 1, message 4 (message 14 and 0 without memory).
int conv_hand_out(ConvReadCall &call, GType *record);
// The geometry into a record with the call's transformation, the geometry freed either way.
int conv_hand_out_converted(ConvReadCall &call, const GeomRef &geometry);
// The records made, packed into the array, and message 4 naming the class given, or without
// one the first record's ("GType" for none). Without memory the records are freed and
// message 14 names `who` (the element's type without it): 0.
int conv_hand_out_records(ConvReadCall &call, std::vector<GType *> &made, const char *class_name,
                          const char *who = nullptr);
// The count points (int32 triples) of the element from byte `at` in master units, through
// the transformation when one is given.
std::vector<Point3d> conv_element_points(const TelvElement *e, std::size_t at, int count,
                                         const double *transform = nullptr);

// Frees a record of the format (GType2dFree for CONV_FORMAT_2D, else GTypeFree).
void conv_free_record(int format, GType *record);

// A working copy of a header with its components loaded by dgnfile (the original's stay as
// they are); the components are released with the copy.
struct ConvLoadedCopy {
    std::unique_ptr<TelvElement> work;
    int status = 4;
    explicit ConvLoadedCopy(const TelvElement *element);
    ConvLoadedCopy(const ConvLoadedCopy &) = delete;
    ~ConvLoadedCopy();
    bool loaded() const { return work && status == 0; }
};
