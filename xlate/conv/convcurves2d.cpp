// The readers of dgnconv (convcurves2d.h).
#include "xlate/conv/convcurves2d.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convoutline.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Sweep in radians that closes a cone's end circle; a start of 0 and this sweep give the whole
// ellipse rather than an arc.
constexpr double full_turn = 6.283185307179586;

// A call that makes 2D records.
struct Call2d : ConvReadCall {
    // The format fixed here is what makes the shared conv_read_ bodies produce GType2d records, so
    // an entry point below needs nothing but this call object and the matching body.
    Call2d(void *input, void *transform, int *count, void *array)
        : ConvReadCall(input, transform, count, array, CONV_FORMAT_2D) {}
};

// Works on its own copy of the point, so the caller's value stays unmapped. The 16 row-order
// doubles are copied into a Matrix4d first; a null transform leaves the point as it is.
Point3d mapped(Point3d p, const double *transform) {
    if (transform) {
        Matrix4d m;
        std::memcpy(m.m, transform, sizeof m.m);
        la_transform_point_4x4(m, p);
    }
    return p;
}

// One end of a cone: its centre in master units, the two axis vectors of its circle and the
// outline points at +radius and -radius along the first one, mapped and flattened.
struct ConeEnd {
    Point3d centre;
    Vector3d major, minor;
    Point2d plus, minus;
};

// Leaves the result in two states: centre, major and minor stay unmapped, because the circle built
// from them is mapped later with its record, while plus and minus are already mapped and flat.
// With centre (10, 0, 0), a radius of 2 master units, no rotation and no transform, plus is (12,
// 0) and minus is (8, 0).
ConeEnd cone_end(const TelvElement *e, std::size_t centre_at, std::size_t radius_at, const Transform3d &rotation,
                 const double *transform) {
    double s = conv_master_scale();
    double stored[3];
    for (int i = 0; i < 3; ++i)
        stored[i] = telv_get<double>(e, centre_at + 8 * i);
    ConeEnd end{};
    dgn_doubles_to_master(1, stored, nullptr, &end.centre.x);
    // The sign of a stored radius is dropped. For radius 0 both axes keep the zeros of the
    // initialiser, so plus and minus fall together on the centre.
    double r = std::fabs(telv_get<double>(e, radius_at));
    if (r != 0.0) {
        end.major = la_transform_vector(rotation, la_vector(r, 0, 0));
        end.minor = la_transform_vector(rotation, la_vector(0, r, 0));
        end.major = {end.major.x * s, end.major.y * s, end.major.z * s};
        end.minor = {end.minor.x * s, end.minor.y * s, end.minor.z * s};
    }
    // The outline points are added up in 3D and mapped before z is dropped, since a transformation
    // that tilts the element moves z into x and y.
    Point3d plus = mapped(la_add(end.centre, end.major), transform);
    Point3d minus = mapped(la_sub(end.centre, end.major), transform);
    end.plus = la_point2d(plus.x, plus.y);
    end.minus = la_point2d(minus.x, minus.y);
    return end;
}

// Takes points that are already mapped and answers null when no record could be made; the caller
// then leaves this side out and keeps the rest of the outline. For an upright cylinder without a
// transform both points of a side coincide once flattened.
GType2d *side_line(const ConvReadCall &call, const Point2d &a, const Point2d &b) {
    GLine2d line;
    int status = CL_OK;
    c2d_line_from_points(&a, &b, &line, &status);
    auto *block = status == CL_OK ? static_cast<GLine2d *>(c2d_alloc(sizeof(GLine2d))) : nullptr;
    GType2d *record = nullptr;
    if (block) {
        *block = line;
        // The record takes over the block only when it is made; after a failure the block still
        // belongs to this function and is freed here.
        if (!conv_make_record_2d(GTypeKind::GLine2d, block, call.element, &record))
            c2d_free(block);
    }
    // One message covers all three failures: the line computation, the allocation and the record.
    if (!record)
        conv_write_message(15, call.type);
    return record;
}

} // namespace

// Answers a GLine2d, or a GPoint2d when the two ends coincide in the plane, so a caller must look
// at the kind of the record.
CONV_EXPORT int GC_TELV_LINEToGLine2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    if (!call.begin())
        return 0;
    std::vector<Point3d> ends = conv_element_points(call.element, TELV_LINE_START, 2, call.transform);
    Point2d a = la_point2d(ends[0].x, ends[0].y), b = la_point2d(ends[1].x, ends[1].y);
    GType2d *record = nullptr;
    void *block = nullptr;
    GTypeKind kind = GTypeKind::GPoint2d;
    // Compared after flattening: a line from (0, 0, 0) to (0, 0, 5) without a transform has length
    // in 3D but becomes a point here.
    if (la_points_equal_2d(a, b)) {
        if (auto *point = static_cast<GPoint2d *>(c2d_alloc(sizeof(GPoint2d)))) {
            point->position = a;
            block = point;
        }
    } else {
        GLine2d line;
        int status = CL_OK;
        c2d_line_from_points(&a, &b, &line, &status);
        auto *l = status == CL_OK ? static_cast<GLine2d *>(c2d_alloc(sizeof(GLine2d))) : nullptr;
        if (l)
            *l = line;
        block = l;
        kind = GTypeKind::GLine2d;
    }
    // Both branches meet here with kind and block set as a pair. The block is null after a failed
    // allocation or line computation, and no record is tried then.
    if (!block || !conv_make_record_2d(kind, block, call.element, &record)) {
        c2d_free(block);
        conv_write_message(5, call.type);
        return 0;
    }
    return conv_hand_out(call, record);
}

CONV_EXPORT int GC_TELV_LINESTRINGToGLineString2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_line_string(call);
}

// A shape runs through the line string path unchanged, so a change to conv_read_line_string shows
// in both entry points.
CONV_EXPORT int GC_TELV_SHAPEToGLineString2d(void *input, void *transform, int *count, void *array) {
    return GC_TELV_LINESTRINGToGLineString2d(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_LINESTRINGToGLine2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_segments(call);
}

CONV_EXPORT int GC_TELV_SHAPEToGLine2d(void *input, void *transform, int *count, void *array) {
    return GC_TELV_LINESTRINGToGLine2d(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_ELLIPSEToGEllipse2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_ellipse(call);
}

CONV_EXPORT int GC_TELV_ARCToGArc2d(void *input, void *transform, int *count, void *array) {
    return GC_TELV_ELLIPSEToGEllipse2d(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_BSPCURHDRToGBspCurve2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_bspline(call);
}

CONV_EXPORT int GC_TELV_CURVEToGBspCurve2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_curve(call);
}

CONV_EXPORT int GC_TELV_CURVEToGLineString2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_curve_points(call);
}

CONV_EXPORT int GC_TELV_CPLXSTRToGComplexString2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    // The name is passed on for message 11. Complex shapes come through this function too, so
    // their read errors are logged under the same name.
    return conv_read_complex_string(call, "GC_TELV_CPLXSTRToGComplexString2d");
}

CONV_EXPORT int GC_TELV_CPLXSHAPEToGComplexString2d(void *input, void *transform, int *count, void *array) {
    return GC_TELV_CPLXSTRToGComplexString2d(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGLineString2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_net_polygons(call, "GC_TELV_BSPSURHDRToGLineString2d");
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGLine2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_net_edges(call);
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGBspCurve2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_rule_curves(call);
}

CONV_EXPORT int GC_TELV_SURFToGGroup2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    return conv_read_surf_members(call, "GC_TELV_SURFToGGroup2d");
}

// Builds both end circles before the side lines, since each side needs a point of either end. A
// circle whose geometry fails ends the call with nothing handed out; a circle record or side line
// that fails is only logged and left out.
CONV_EXPORT int GC_TELV_CONEToGType2d(void *input, void *transform, int *count, void *array) {
    Call2d call(input, transform, count, array);
    if (!call.begin())
        return 0;
    // The orientation is stored as four 32-bit quaternion words. They become a 3x3 matrix and then
    // a Transform3d, the form la_transform_vector takes for turning the radius vectors.
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = telv_get<std::int32_t>(call.element, TELV_CONE_ROTATION + 4 * i);
    double matrix[3][3];
    dgn_matrix_from_quaternion(words, matrix);
    Transform3d rotation;
    conv_transform_from_matrix(matrix, &rotation);
    std::vector<GType2d *> made;
    made.reserve(4);
    ConeEnd ends[2];
    const std::size_t centres[2] = {TELV_CONE_CENTRE1, TELV_CONE_CENTRE2};
    const std::size_t radii[2] = {TELV_CONE_RADIUS1, TELV_CONE_RADIUS2};
    for (int i = 0; i < 2; ++i) {
        ends[i] = cone_end(call.element, centres[i], radii[i], rotation, call.transform);
        int message = i == 0 ? 16 : 17;
        GeomRef circle;
        if (!MakeEllipseOrArc(ends[i].centre, ends[i].major, ends[i].minor, 0.0, full_turn, &circle)) {
            conv_write_message(message);
            for (GType2d *r : made) // nothing is handed out, so nothing stays behind
                GType2dFree(r);
            return 0;
        }
        GType2d *record = nullptr;
        // The transform is applied here, once, because the circle was built from the unmapped
        // centre and axes.
        if (MakeConvertedRecord2d(circle, call.transform, call.element, &record))
            made.push_back(record);
        else
            conv_write_message(message);
        // Freed whether or not the record was made, so the record must not depend on this 3D
        // geometry.
        FreeGeometry(circle);
    }
    // No transform is passed, as plus and minus were mapped in cone_end; mapping them again would
    // move the sides away from the circles.
    if (GType2d *plus = side_line(call, ends[0].plus, ends[1].plus))
        made.push_back(plus);
    if (GType2d *minus = side_line(call, ends[0].minus, ends[1].minus))
        made.push_back(minus);
    return conv_hand_out_records(call, made, "GType2d");
}
