// The writers of dgnconv (convwriters2d.h).
#include "xlate/conv/convwriters2d.h"

#include "xlate/conv/convwriters.h"

#include <cmath>
#include <vector>

namespace {

// Two pi radians, one turn as the geometry records measure angles.
constexpr double full_turn = 6.283185307179586;
// One turn in the element's angle units of 1/360,000 degree: 360 * 360,000.
constexpr std::int32_t full_sweep = 129600000;
constexpr int format_2d = 0x100;

Point3d lifted(const Point2d &p) { return la_point(p.x, p.y, 0.0); }

// Null points give an empty vector whatever the count says, so callers must take the count from
// the result and not from the record.
std::vector<Point3d> lifted(const Point2d *points, std::uint32_t count) {
    std::vector<Point3d> out;
    out.reserve(count);
    for (std::uint32_t i = 0; points && i < count; ++i)
        out.push_back(lifted(points[i]));
    return out;
}

// The record's geometry mapped in place through the 2D form of the placement.
void place(const ConvWriteCall &call) {
    // The record itself is changed, so writing the same record twice with a placement maps it
    // twice. A point is mapped directly through its position; the other kinds go through the
    // library's geometry reference.
    if (!call.placement)
        return;
    Transform2d t = la_transform_2d(*call.placement);
    if (call.record->kind == GTypeKind::GPoint2d) {
        la_transform_point_2d(t, call.geometry<GPoint2d>().position);
        return;
    }
    GeomRef ref{call.record->geometry, call.record->kind};
    int status = CL_OK;
    c2d_transform_geom(&ref, &t, &status); // what the library cannot map stays
}

// The range of a 2D geometry at z = 0 into the element.
void put_range_2d(TelvElement *e, const GeomRef &ref) {
    // Both corners lie at z = 0, so the element's range has no depth. The conversion reads the two
    // corners as six consecutive doubles starting at the first x, which relies on Point3d being
    // three doubles without padding.
    Point2d low{}, high{};
    int status = CL_OK;
    c2d_range_geom(&ref, &low, &high, &status);
    const Point3d corners[2] = {lifted(low), lifted(high)};
    std::int32_t design[6];
    dgn_points_to_design(2, &corners[0].x, design);
    conv_put_range_of(e, 2, design);
}

// The common path of the entry points: the kind is checked before the placement is applied, so a
// record of another kind is left unmapped. The writer then sees geometry that is already placed. A
// failure after that point returns 0 but leaves the record mapped.
template <class Write>
int write_record(void *input, void *placement, int *count, void *array, GTypeKind kind, Write write) {
    ConvWriteCall call(input, placement, count, array, kind, format_2d);
    if (!call.record)
        return 0;
    place(call);
    return write(call);
}

// Serves both kinds because an arc's geometry is also read as a GEllipse2d, so GArc2d must begin
// with the ellipse's fields. The ellipse fill comes first: it writes a full sweep and the whole
// ellipse's range, which the arc branch then overwrites.
int write_ellipse(const ConvWriteCall &call, bool arc) {
    ConvElements out;
    out.push_back(conv_new_element(arc ? 16 : 15));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    FillEllipseElement2d(call.geometry<GEllipse2d>(), e);
    if (arc) {
        const GArc2d &a = call.geometry<GArc2d>();
        // The sweep's sign must agree with the arc's direction, so a difference of the wrong sign
        // is moved by one turn. Counterclockwise from 350 to 10 degrees gives -340, then +20,
        // stored as about 7,200,000; clockwise from 10 to 350 gives 340, then -20. Equal angles
        // give a zero sweep.
        double start = conv_within_turn(a.startAngle), end = conv_within_turn(a.endAngle);
        double sweep = end - start;
        GeomRef ref{call.record->geometry, call.record->kind};
        int counterclockwise = 1, status = CL_OK;
        c2d_is_counterclockwise(&ref, &counterclockwise, &status);
        // When the library cannot tell the direction, the arc is taken as counterclockwise.
        if (status != CL_OK)
            counterclockwise = 1;
        if (!counterclockwise && sweep > 0)
            sweep -= full_turn;
        else if (counterclockwise && sweep < 0)
            sweep += full_turn;
        telv_put<std::int32_t>(e, TELV_ARC_START, conv_angle_field(start));
        telv_put<std::int32_t>(e, TELV_ARC_SWEEP, conv_angle_field(sweep));
        put_range_2d(e, ref);
    }
    conv_put_header(e, call.record);
    return conv_hand_out_elements(call, out);
}

} // namespace

// Fills everything but the header, for a whole ellipse; the caller supplies the buffer and sets
// the header afterwards.
void FillEllipseElement2d(const GEllipse2d &ellipse, TelvElement *e) {
    // Design units per master unit; 1.0 stands in when the output gives no positive scale, so the
    // axes do not collapse to zero.
    double u = dgn_output_uors() > 0 ? dgn_output_uors() : 1.0;
    Point3d centre = lifted(ellipse.center);
    double origin[3];
    dgn_doubles_to_design(1, &centre.x, origin);
    for (int i = 0; i < 3; ++i)
        telv_put<double>(e, TELV_ELLIPSE_ORIGIN + 8 * i, origin[i]);
    // The axes are lengths, not positions, so they are only scaled, while the centre goes through
    // the point conversion. A major axis of (3, 4) with ratio 0.5 and u = 1000 gives a primary of
    // 5000 and a secondary of 2500.
    double primary = std::hypot(ellipse.majorAxis.x, ellipse.majorAxis.y) * u;
    telv_put<double>(e, TELV_ELLIPSE_PRIMARY, primary);
    telv_put<double>(e, TELV_ELLIPSE_SECONDARY, primary * ellipse.axisRatio);
    GeomRef ref{const_cast<GEllipse2d *>(&ellipse), GTypeKind::GEllipse2d};
    int counterclockwise = 1, status = CL_OK;
    c2d_is_counterclockwise(&ref, &counterclockwise, &status);
    telv_put<std::int32_t>(e, TELV_ARC_START, 0);
    // A clockwise ellipse keeps its direction as a negative full sweep; an unknown direction
    // counts as counterclockwise.
    telv_put<std::int32_t>(e, TELV_ARC_SWEEP, status == CL_OK && !counterclockwise ? -full_sweep : full_sweep);
    // The angle lies between minus and plus half a turn, so the field can be negative; a major
    // axis along +y gives about 32,400,000.
    std::int32_t angle = conv_angle_field(std::atan2(ellipse.majorAxis.y, ellipse.majorAxis.x));
    std::int32_t words[4] = {angle, 0, 0, 0};
    // The four rotation words have two forms. A 2D output keeps the angle in the first word and
    // zeros in the rest; otherwise the same angle becomes a rotation matrix and all four words are
    // replaced by its quaternion.
    if (dgn_output_dimension() != 2) {
        double matrix[3][3];
        dgn_matrix_from_angle(angle, matrix);
        dgn_quaternion_from_matrix(matrix, words);
    }
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e, TELV_ELLIPSE_ROTATION + 4 * i, words[i]);
    put_range_2d(e, ref);
}

CONV_EXPORT int GC_GLine2dToTELV_LINE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GLine2d, [](const ConvWriteCall &call) {
        Point2d a{}, b{};
        GeomRef ref{call.record->geometry, call.record->kind};
        int status = CL_OK;
        c2d_end_points(&ref, &a, &b, &status);
        return conv_write_line(call, lifted(a), lifted(b), true);
    });
}

CONV_EXPORT int GC_GPoint2dToTELV_LINE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GPoint2d, [](const ConvWriteCall &call) {
        Point3d p = lifted(call.geometry<GPoint2d>().position);
        // The same point serves as both ends, and the symbology is left out of the header.
        return conv_write_line(call, p, p, false);
    });
}

CONV_EXPORT int GC_GLineString2dToTELV_LINESTRING(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GLineString2d, [](const ConvWriteCall &call) {
        const GLineString2d &flat = call.geometry<GLineString2d>();
        std::vector<Point3d> points = lifted(flat.points, flat.points ? flat.pointCount : 0);
        // The 3D line string borrows the lifted vertices, so the vector must outlive the write.
        // The closure class is passed on because it decides between an open string and a shape.
        GLineString s{points.data(), static_cast<std::uint32_t>(points.size()), flat.closureClass, flat.shapeClass};
        return conv_write_line_string(call, s);
    });
}

CONV_EXPORT int GC_GEllipse2dToTELV_ELLIPSE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GEllipse2d,
                        [](const ConvWriteCall &call) { return write_ellipse(call, false); });
}

CONV_EXPORT int GC_GArc2dToTELV_ELLIPSE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GArc2d,
                        [](const ConvWriteCall &call) { return write_ellipse(call, true); });
}

CONV_EXPORT int GC_GBspCurve2dToTELV_BSPCURHDR(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GBspCurve2d, [](const ConvWriteCall &call) {
        GBspCurve2d &flat = call.geometry<GBspCurve2d>();
        // The poles are a lifted copy, while weights and knots are borrowed from the record. Knot
        // normalisation therefore changes the record, but nothing done to the poles reaches it.
        std::vector<Point3d> poles = lifted(flat.poles, flat.poles ? flat.poleCount : 0);
        GBspCurve c{};
        c.poles = poles.data();
        c.weights = flat.weights;
        c.knots = flat.knots; // normalised in place, as the 3D writer leaves them
        c.curveTolerance = flat.curveTolerance;
        c.poleCount = static_cast<std::uint32_t>(poles.size());
        c.knotCount = flat.knotCount;
        c.rationalFlag = flat.rationalFlag;
        c.order = flat.order;
        c.closureClass = flat.closureClass;
        c.planarityClass = flat.planarityClass;
        return conv_write_bspline(call, c);
    });
}

CONV_EXPORT int GC_GRectangle2dToTELV_SHAPE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GRectangle2d, [](const ConvWriteCall &call) {
        Point2d corners[4];
        int status = CL_OK;
        // The corners are taken after the placement, so they are those of the mapped rectangle. If
        // the library cannot give them, no element is made.
        c2d_rectangle_corners(&call.geometry<GRectangle2d>(), corners, &status);
        if (status != CL_OK)
            return 0;
        // Four corners make five vertices: the first is repeated to close the shape.
        const Point3d vertices[5] = {lifted(corners[0]), lifted(corners[1]), lifted(corners[2]), lifted(corners[3]),
                                     lifted(corners[0])};
        ConvElements out;
        // The range is set together with the vertices, so only the header remains to be filled.
        out.push_back(conv_vertices_element(6, 5, vertices));
        if (!out.back())
            return conv_write_out_of_memory(call);
        conv_put_header(out.back().get(), call.record);
        return conv_hand_out_elements(call, out);
    });
}
