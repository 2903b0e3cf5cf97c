// The readers' frame (convframe.h).
#include "xlate/conv/convframe.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// Carries an element reader from its arguments to the records it returns. begin() has to run
// before a hand-out, so that a failure leaves a count of 0 and a null array. Geometry or segments
// are then wrapped in records made with the element's header, and a hand-out fills the outputs and
// writes the message. Ownership moves the same way: what a hand-out receives belongs to it from
// then on and is freed there on failure. The call's format picks the 2D or 3D function at each
// stage.
void conv_free_record(int format, GType *record) { (format == CONV_FORMAT_2D ? GType2dFree : GTypeFree)(record); }

ConvReadCall::ConvReadCall(void *input, void *transformation, int *out_count, void *out_array, int record_format)
    : element(static_cast<TelvElement *>(input)), transform(static_cast<const double *>(transformation)),
      count(out_count), array(static_cast<GType ***>(out_array)), format(record_format) {
    type[0] = 0;
    // Without an element the type stays an empty string; a longer name is cut to 63 characters.
    if (element)
        std::snprintf(type, sizeof type, "%s", dgn_type_name(element));
}

bool ConvReadCall::begin() {
    if (!element)
        return false;
    *count = 0;
    *array = nullptr;
    return true;
}

// Takes over the record: when the array cannot be allocated the record is freed here, and the
// outputs keep what begin() put there.
int conv_hand_out(ConvReadCall &call, GType *record) {
    auto *one = new (std::nothrow) GType *[1];
    if (!one) {
        conv_free_record(call.format, record);
        conv_write_message(14, call.type);
        return 0;
    }
    one[0] = record;
    *call.count = 1;
    *call.array = one;
    conv_write_message(4, call.type, 1, conv_kind_class_name(call.format, record).c_str());
    return 1;
}

int conv_hand_out_converted(ConvReadCall &call, const GeomRef &geometry) {
    GType *record = nullptr;
    int made = (call.flat() ? MakeConvertedRecord2d : MakeConvertedRecord)(geometry, call.transform, call.element,
                                                                           &record);
    // The record holds its own transformed copy, so the geometry goes whether or not a record was
    // made; the caller must not free it again.
    FreeGeometry(geometry);
    if (!made) {
        conv_write_message(5, call.type);
        return 0;
    }
    return conv_hand_out(call, record);
}

std::vector<Point3d> conv_element_points(const TelvElement *e, std::size_t at, int count, const double *transform) {
    if (count <= 0)
        return {};
    std::vector<std::int32_t> design(3 * static_cast<std::size_t>(count));
    // Copied with memcpy since `at` need not be a multiple of four; 5 points take 15 integers.
    std::memcpy(design.data(), reinterpret_cast<const std::uint8_t *>(e) + at, design.size() * sizeof(std::int32_t));
    std::vector<Point3d> points(static_cast<std::size_t>(count));
    dgn_points_to_master(count, design.data(), transform, &points[0].x);
    return points;
}

int conv_hand_out_records(ConvReadCall &call, std::vector<GType *> &made, const char *class_name, const char *who) {
    GType **array = nullptr;
    // No records is still a success: count 0, a null array and 1 returned.
    if (!made.empty()) {
        array = new (std::nothrow) GType *[made.size()];
        if (!array) {
            for (GType *r : made)
                conv_free_record(call.format, r);
            made.clear();
            conv_write_message(14, who ? who : call.type);
            return 0;
        }
        std::copy(made.begin(), made.end(), array);
    }
    *call.count = static_cast<int>(made.size());
    *call.array = array;
    std::string name = class_name      ? class_name
                       : !made.empty() ? conv_kind_class_name(call.format, made[0])
                       : call.flat()   ? "GType2d"
                                       : "GType";
    conv_write_message(4, call.type, *call.count, name.c_str());
    return 1;
}

ConvLoadedCopy::ConvLoadedCopy(const TelvElement *element) : work(new (std::nothrow) TelvElement) {
    if (!work)
        return;
    std::memcpy(static_cast<void *>(work.get()), element, sizeof(TelvElement));
    // The byte copy also carries the original's component data; it is cleared before loading so
    // that the load and the later release work on this copy's own.
    work->lib.components = TelvComponents{};
    status = dgn_load_components(work.get());
}

ConvLoadedCopy::~ConvLoadedCopy() {
    if (work)
        dgn_release_components(work.get());
}

namespace {

int make_converted(int flat, const GeomRef &geometry, const double *transform, const TelvElement *element,
                   GType **out) {
    *out = nullptr;
    GeomRef copy;
    if (!TransformGeometryItem(geometry, transform, flat, &copy))
        return 0;
    // On success the record takes over the copied geometry; on failure it is still owned here and
    // has to be freed.
    if (!(flat ? conv_make_record_2d : conv_make_record)(copy.kind, copy.geometry, element, out)) {
        FreeGeometry(copy);
        return 0;
    }
    return 1;
}

} // namespace

int MakeConvertedRecord(const GeomRef &geometry, const double *transform, const TelvElement *element, GType **out) {
    return make_converted(0, geometry, transform, element, out);
}

int MakeConvertedRecord2d(const GeomRef &geometry, const double *transform, const TelvElement *element, GType2d **out) {
    return make_converted(1, geometry, transform, element, out);
}

namespace {

// A record over a new block holding the line; null when none could be made.
template <class Line>
GType *line_record(const Line &line, GTypeKind kind, const TelvElement *element) {
    auto *block = static_cast<Line *>(c2d_alloc(sizeof(Line)));
    if (!block)
        return nullptr;
    *block = line;
    GType *record = nullptr;
    if (!(kind == GTypeKind::GLine2d ? conv_make_record_2d : conv_make_record)(kind, block, element, &record))
        c2d_free(block);
    return record;
}

} // namespace

GType *conv_segment_record(const ConvReadCall &call, Point3d a, Point3d b) {
    int status = CL_OK;
    if (call.flat()) {
        if (call.transform) {
            Matrix4d m;
            std::memcpy(m.m, call.transform, sizeof m.m);
            // The points are this function's own copies, so the caller's stay as they are. The
            // mapping comes before z is dropped, because a rotation can turn z into x or y.
            la_transform_point_4x4(m, a);
            la_transform_point_4x4(m, b);
        }
        Point2d p = la_point2d(a.x, a.y), q = la_point2d(b.x, b.y);
        GLine2d line;
        c2d_line_from_points(&p, &q, &line, &status);
        // Coincident points give no direction, so the line is written by hand at the first point,
        // along x with no extent.
        if (status == CL_DEGENERATE)
            line = GLine2d{p, {1, 0}, 0.0, 0.0};
        return status == CL_OK || status == CL_DEGENERATE ? line_record(line, GTypeKind::GLine2d, call.element)
                                                          : nullptr;
    }
    GLine line;
    cl_line_from_points(&a, &b, &line, &status);
    if (status == CL_DEGENERATE)
        line = GLine{a, {1, 0, 0}, 0.0, 0.0};
    return status == CL_OK || status == CL_DEGENERATE ? line_record(line, GTypeKind::GLine, call.element) : nullptr;
}
