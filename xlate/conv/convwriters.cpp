// The curve element writers of dgnconv3 (convwriters.h).
#include "xlate/conv/convwriters.h"

#include "xlate/conv/convheader.h"
#include "xlate/common/xlatenames.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <vector>

namespace {

// Turns curve and surface records into DGN elements. An entry point goes through write_record,
// which checks the kind, maps the geometry through the placement and calls a writer. The writer
// fills one or more elements with design-unit coordinates, a range and the common header, and
// conv_hand_out_elements then moves them into the caller's array. Until that hand-over a
// ConvElements list owns the elements, so an early return frees them, while the component arrays
// of B-spline elements have to be released separately on failure.
constexpr double full_turn = 6.283185307179586;
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double angle_units = 360000.0;        // per degree
constexpr double fraction_scale = 2147483647.0; // knots and weights
// A full turn in angle units: 360 degrees times 360,000 is 129,600,000.
constexpr std::int32_t full_sweep = 129600000;
constexpr std::uint16_t prop_new = 0x0200, prop_class = 0x000F, prop_not_planar = 0x2000;
// The largest value the unsigned 16-bit description length of a complex header can hold.
constexpr int max_description_words = 0xFFFF;

// The record's geometry mapped through the placement, in place.
void place(const ConvWriteCall &call) {
    if (!call.placement)
        return;
    // A point's position is mapped directly; the other kinds go through the library call below.
    if (call.record->kind == GTypeKind::GPoint) {
        la_transform_point(*call.placement, call.geometry<GPoint>().position);
        return;
    }
    // The record itself changes, so writing it again with the same placement would move it a
    // second time.
    GeomRef ref{call.record->geometry, call.record->kind};
    int status = CL_OK;
    cl_transform_geom(&ref, call.placement, &status); // what the library cannot map stays
}

} // namespace

// Answers null instead of throwing when memory runs out, so callers test the pointer before they
// fill the element.
std::unique_ptr<TelvElement> conv_new_element(int type) {
    std::unique_ptr<TelvElement> e(new (std::nothrow) TelvElement());
    if (e)
        telv_put<std::uint8_t>(e.get(), TELV_TYPE, static_cast<std::uint8_t>(type));
    return e;
}

namespace {

std::uint8_t *bytes_at(TelvElement *e, std::size_t offset) { return reinterpret_cast<std::uint8_t *>(e) + offset; }

void put_range(TelvElement *e, const std::int32_t range[6]) { std::memcpy(bytes_at(e, TELV_RANGE), range, 24); }

} // namespace

void conv_put_range_of(TelvElement *e, int count, const std::int32_t *points) {
    std::int32_t range[6];
    dgn_range_of_points(count, points, range);
    put_range(e, range);
}

// The element must have room for count points of three 32-bit integers from the offset on. The
// range is taken from the converted integers rather than from the master-unit points, so it agrees
// exactly with the stored coordinates.
void conv_put_points(TelvElement *e, std::size_t offset, int count, const Point3d *points) {
    std::vector<std::int32_t> design(3 * static_cast<std::size_t>(count));
    if (count > 0)
        dgn_points_to_design(count, &points[0].x, design.data());
    std::memcpy(bytes_at(e, offset), design.data(), design.size() * sizeof(std::int32_t));
    conv_put_range_of(e, count, design.data());
}

void conv_put_header(TelvElement *e, const GType *record, bool symbology) {
    // The two high bits of the level byte are kept and only the low six are replaced: a byte of
    // 0x80 with a written level of 5 becomes 0x85.
    std::uint8_t level = telv_get<std::uint8_t>(e, TELV_LEVEL);
    telv_put<std::uint8_t>(e, TELV_LEVEL, static_cast<std::uint8_t>((level & 0xC0) | conv_write_level(record->level)));
    // Other property bits already in the element survive; only the class bits are reset to 0.
    auto properties = static_cast<std::uint16_t>((telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_new) &
                                                 ~prop_class);
    if (record->flags & GTYPE_FLAG_HOLE)
        properties |= TELV_PROP_HOLE;
    telv_put(e, TELV_PROPERTIES, properties);
    if (symbology)
        conv_element_symbology(&record->symbology, e);
}

// Needs at least one element, since the message names the type of the first. Count and array are
// set only on success; on failure the list still owns the elements, and a caller with component
// arrays must release those itself.
int conv_hand_out_elements(const ConvWriteCall &call, ConvElements &elements) {
    auto *array = new (std::nothrow) TelvElement *[elements.size()];
    if (!array) {
        conv_write_message(14, call.class_name());
        return 0;
    }
    // Ownership passes here: after release the list holds null pointers, and whoever receives the
    // array has to free both it and the elements.
    for (std::size_t i = 0; i < elements.size(); ++i)
        array[i] = elements[i].release();
    *call.count = static_cast<int>(elements.size());
    *call.array = array;
    conv_write_message(4, call.class_name(), *call.count, dgn_type_name(array[0]));
    return 1;
}

int conv_write_out_of_memory(const ConvWriteCall &call) {
    conv_write_message(14, call.class_name());
    return 0;
}

// With symbology false the header is still written, but the record's symbology is not copied; the
// point writer uses this for its line of zero length.
int conv_write_line(const ConvWriteCall &call, const Point3d &a, const Point3d &b, bool symbology) {
    ConvElements out;
    out.push_back(conv_new_element(3));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    const Point3d ends[2] = {a, b};
    conv_put_points(e, TELV_LINE_START, 2, ends);
    conv_put_header(e, call.record, symbology);
    return conv_hand_out_elements(call, out);
}

// The count goes into a signed 16-bit field and the points into the element's fixed space, so
// callers stay within CONV_MAX_VERTICES. A count of 0 is accepted.
std::unique_ptr<TelvElement> conv_vertices_element(int type, int count, const Point3d *points) {
    auto e = conv_new_element(type);
    if (!e)
        return e;
    telv_put<std::int16_t>(e.get(), TELV_VERTEX_COUNT, static_cast<std::int16_t>(count));
    conv_put_points(e.get(), TELV_VERTICES, count, points);
    return e;
}

// Any dimension other than 2 counts as 3, so later tests need to compare with 2 only.
int conv_output_dimension() { return dgn_output_dimension() == 2 ? 2 : 3; }

namespace {

// A line string too long for one element: a complex header and its LINESTRING pieces, which
// share their end vertices; the header's range, member count and description length cover
// them.
int write_pieces(const ConvWriteCall &call, const GLineString &s, bool closed) {
    ConvElements out;
    out.push_back(conv_new_element(closed ? 14 : 12));
    TelvElement *header = out.back().get();
    if (!header)
        return conv_write_out_of_memory(call);
    // The header has to be filled before the loop, because the pieces copy their level, properties
    // and symbology from it.
    conv_put_header(header, call.record);
    std::int32_t range[6];
    dgn_empty_range(range);
    long words = 0;
    int dimension = conv_output_dimension();
    // Stepping one less than the limit makes a piece start at the vertex where the previous one
    // ended. With a limit of 10, say, 19 points give vertices 0 to 9 and 9 to 18; the loop
    // condition then refuses a start at 18, which would leave a piece of one vertex.
    const int step = CONV_MAX_VERTICES - 1;
    for (std::uint32_t first = 0; first + 1 < s.pointCount; first += step) {
        int n = static_cast<int>(std::min<std::uint32_t>(CONV_MAX_VERTICES, s.pointCount - first));
        out.push_back(conv_vertices_element(4, n, s.points + first));
        TelvElement *piece = out.back().get();
        if (!piece)
            return conv_write_out_of_memory(call);
        // Bit 0x80 marks the piece as a component of a complex element. The linkage flag is
        // dropped below, since no linkage data is copied into the piece.
        telv_put<std::uint8_t>(piece, TELV_LEVEL,
                               static_cast<std::uint8_t>(telv_get<std::uint8_t>(header, TELV_LEVEL) | 0x80));
        telv_put<std::uint16_t>(piece, TELV_PROPERTIES,
                                telv_get<std::uint16_t>(header, TELV_PROPERTIES) &
                                    static_cast<std::uint16_t>(~TELV_PROP_LINKAGES));
        telv_put(piece, TELV_SYMBOLOGY, telv_get<std::uint16_t>(header, TELV_SYMBOLOGY));
        std::int32_t own[6];
        std::memcpy(own, bytes_at(piece, TELV_RANGE), sizeof own);
        dgn_enlarge_range(own, range);
        words += dgn_element_words(piece, dimension);
    }
    put_range(header, range);
    auto pieces = static_cast<long>(out.size() - 1);
    // The description length covers the pieces and the header beyond its first 19 words. A 24-word
    // header with two pieces of 100 words gives 200 + 24 - 19 = 205.
    words += dgn_element_words(header, dimension) - 19;
    // Both totals must fit their 16-bit fields, so they are tested before the casts. On failure
    // nothing is handed out and the list frees the header and the pieces.
    if (words > max_description_words || pieces > std::numeric_limits<std::int16_t>::max()) {
        conv_write_message(39, call.class_name());
        return 0;
    }
    telv_put<std::uint16_t>(header, TELV_TOTAL_LENGTH, static_cast<std::uint16_t>(words));
    telv_put<std::int16_t>(header, TELV_MEMBER_COUNT, static_cast<std::int16_t>(pieces));
    return conv_hand_out_elements(call, out);
}

// The ellipse's box in master units: about the centre, sqrt(a^2 + b^2) per axis.
void whole_ellipse_box(const GEllipse &e, Point3d *low, Point3d *high) {
    // The minor axis b is the unit normal crossed with a, times the axis ratio. For a = (3, 4, 0),
    // normal z and ratio 0.5, b is (-2, 1.5, 0), so the half sizes are about 3.61 in x and 4.27 in
    // y.
    Vector3d a = la_as_vector(e.majorAxis);
    Vector3d b = la_cross(la_unit(la_as_vector(e.normal)), a);
    b = {b.x * e.axisRatio, b.y * e.axisRatio, b.z * e.axisRatio};
    Vector3d half{std::hypot(a.x, b.x), std::hypot(a.y, b.y), std::hypot(a.z, b.z)};
    *low = la_sub(e.center, half);
    *high = la_add(e.center, half);
}

} // namespace

void conv_put_ellipse_range(TelvElement *e, const GeomRef &ref) {
    GArc arc{};
    GeomRef measured = ref;
    // An arc is measured with its end angle not below its start, on a copy so that the record
    // keeps its angles. A start of 5.5 and an end of 0.5 are measured as 5.5 to about 6.78.
    if (ref.kind == GTypeKind::GArc) {
        arc = *static_cast<const GArc *>(ref.geometry);
        if (arc.endAngle < arc.startAngle)
            arc.endAngle += full_turn;
        measured.geometry = &arc;
    }
    Point3d corners[2];
    int status = CL_OK;
    cl_curve_range(&measured, &corners[0], &corners[1], &status);
    // When the library cannot measure the curve, the box of the whole ellipse is used; it still
    // contains an arc, though not tightly. The cast relies on a GArc beginning with the GEllipse
    // fields.
    if (status != CL_OK)
        whole_ellipse_box(*static_cast<const GEllipse *>(ref.geometry), &corners[0], &corners[1]);
    std::int32_t design[6];
    dgn_points_to_design(2, &corners[0].x, design);
    conv_put_range_of(e, 2, design);
}

// Writes a complete ellipse, so an arc's caller must replace start and sweep afterwards. The
// flipped pointer may be null when the direction does not matter.
void FillEllipseElement(const GEllipse &ellipse, TelvElement *e, bool *flipped) {
    // Axis lengths are scaled by the output's units of resolution, or left as they are when none
    // are set.
    double factor = dgn_output_uors() > 0 ? dgn_output_uors() : 1.0;
    Vector3d major = la_as_vector(ellipse.majorAxis);
    double primary = la_length(major) * factor;
    telv_put<double>(e, TELV_ELLIPSE_PRIMARY, primary);
    telv_put<double>(e, TELV_ELLIPSE_SECONDARY, primary * ellipse.axisRatio);
    telv_put<std::int32_t>(e, TELV_ARC_START, 0);
    telv_put<std::int32_t>(e, TELV_ARC_SWEEP, full_sweep);
    double origin[3];
    dgn_doubles_to_design(1, &ellipse.center.x, origin);
    for (int i = 0; i < 3; ++i)
        telv_put<double>(e, TELV_ELLIPSE_ORIGIN + 8 * i, origin[i]);
    Vector3d x = la_unit(major), z = la_unit(la_as_vector(ellipse.normal));
    Vector3d y = la_cross(z, x);
    std::int32_t words[4] = {0, 0, 0, 0};
    bool down = false;
    // A 2D element stores only the angle of the major axis, which cannot express a normal pointing
    // down, so that case is reported through flipped. In 3D the quaternion carries the whole
    // orientation and flipped stays false.
    if (conv_output_dimension() == 2) {
        words[0] = static_cast<std::int32_t>(std::atan2(x.y, x.x) * degrees_per_radian * angle_units);
        down = z.z < 0;
    } else {
        // The columns of the matrix are the ellipse's own x, y and z axes, with y built as z cross
        // x to make the frame right-handed.
        const double matrix[3][3] = {{x.x, y.x, z.x}, {x.y, y.y, z.y}, {x.z, y.z, z.z}};
        dgn_quaternion_from_matrix(matrix, words);
    }
    for (int i = 0; i < 4; ++i)
        telv_put<std::int32_t>(e, TELV_ELLIPSE_ROTATION + 4 * i, words[i]);
    if (flipped)
        *flipped = down;
}

// A full turn is left alone rather than reduced to 0, so an arc from 0 to a full turn keeps its
// whole sweep.
double conv_within_turn(double angle) {
    while (angle > full_turn)
        angle -= full_turn;
    while (angle < 0)
        angle += full_turn;
    return angle;
}

// Angles are expected within a turn, where the result fits 32 bits: a quarter turn is 90 degrees,
// or about 32,400,000 units. A NaN or an infinite value is stored as 0.
std::int32_t conv_angle_field(double radians) {
    double units = radians * degrees_per_radian * angle_units;
    return static_cast<std::int32_t>(std::isfinite(units) ? units : 0.0);
}

namespace {

// A fixed-point fraction, truncated toward zero and held to the int32 range.
std::int32_t fraction_field(double value) {
    // 1.0 becomes 2147483647 and 0.5 becomes 1073741823, its fraction cut off. Values above 1,
    // such as a weight of 2, are held at 2147483647, because a cast beyond the int32 range is
    // undefined.
    double scaled = std::trunc(value * fraction_scale);
    if (std::isnan(scaled))
        return 0;
    return static_cast<std::int32_t>(std::fmax(std::fmin(scaled, fraction_scale), -fraction_scale - 1.0));
}

int write_ellipse(const ConvWriteCall &call, bool arc) {
    ConvElements out;
    out.push_back(conv_new_element(arc ? 16 : 15));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    // For an arc this reads the GArc through its leading ellipse fields, so one routine fills both
    // element types.
    const GEllipse &ellipse = call.geometry<GEllipse>();
    bool flipped;
    FillEllipseElement(ellipse, e, &flipped);
    if (arc) {
        const GArc &a = call.geometry<GArc>();
        double start = conv_within_turn(a.startAngle), end = conv_within_turn(a.endAngle);
        // An arc that passes angle 0 has its end below its start, and a turn is added: from 5.5 to
        // 0.5 the sweep is -5 + 6.283, about 1.283.
        double sweep = end - start;
        if (end < start)
            sweep += full_turn;
        std::int32_t start_units = conv_angle_field(start), sweep_units = conv_angle_field(sweep);
        // When the 2D normal points down, angles run the other way in the element's plane, so
        // start and sweep are both negated. These lines replace the full sweep set by
        // FillEllipseElement.
        telv_put<std::int32_t>(e, TELV_ARC_START, flipped ? -start_units : start_units);
        telv_put<std::int32_t>(e, TELV_ARC_SWEEP, flipped ? -sweep_units : sweep_units);
    }
    conv_put_ellipse_range(e, {call.record->geometry, call.record->kind});
    conv_put_header(e, call.record);
    return conv_hand_out_elements(call, out);
}

// The closure codes of B-splines. Line strings use another rule: conv_write_line_string takes code
// 2 as closed.
bool closed_code(std::uint8_t closure) { return closure >= 3 && closure <= 6; }

// The knots of one direction normalised in place to [0, 1] and stored from the index the
// closure gives; the count stored.
int store_knots(double *knots, std::uint32_t knot_count, int poles, int order, bool closed, std::int32_t *out) {
    if (!knots || !knot_count)
        return 0;
    // A clamped curve stores only its interior knots, a closed one a period of poles - 1. With
    // order 4 and 6 poles that is 2 knots from index 4, or 5 knots from index 2, the layout
    // conv_stored_knots reads back.
    int count = std::max(0, closed ? poles - 1 : poles - order);
    // Without an output array this only counts, before the knots are touched, so callers can size
    // the array first.
    if (!out)
        return count;
    double first = knots[0], span = knots[knot_count - 1] - first;
    // A vector with no positive span is not normalised, which avoids a division by zero.
    // Normalising one that already runs from 0 to 1 leaves it as it was.
    if (span > 0) {
        for (std::uint32_t i = 1; i < knot_count; ++i)
            knots[i] = (knots[i] - first) / span;
        knots[0] = 0.0;
    }
    std::uint32_t from = closed ? static_cast<std::uint32_t>((order + 1) / 2) : static_cast<std::uint32_t>(order);
    // The loop also stops at the end of the knot vector. The callers allocate zeroed arrays, so
    // slots it does not reach hold 0, while the count answered stays the one written in the
    // header.
    for (int i = 0; i < count && from + static_cast<std::uint32_t>(i) < knot_count; ++i)
        out[i] = fraction_field(knots[from + static_cast<std::uint32_t>(i)]);
    return count;
}


} // namespace

int conv_write_bspline(const ConvWriteCall &call, GBspCurve &c) {
    ConvElements out;
    out.push_back(conv_new_element(27));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    int poles = static_cast<int>(c.poleCount), order = c.order;
    bool closed = closed_code(c.closureClass), rational = c.rationalFlag && c.weights;
    // The low four bits hold the order less 2, so order 4 is stored as 2. Bit 0x80 marks a closed
    // curve and 0x40 one with weights.
    auto flags = static_cast<std::uint16_t>(((order - 2) & 0x0F) | 0x10);
    if (closed)
        flags |= 0x80;
    if (rational)
        flags |= 0x40;
    int knots = store_knots(c.knots, c.knotCount, poles, order, closed, nullptr);
    telv_put(e, TELV_BSP_FLAGS, flags);
    telv_put<std::int16_t>(e, TELV_BSP_POLES, static_cast<std::int16_t>(poles));
    telv_put<std::int16_t>(e, TELV_BSP_KNOTS, static_cast<std::int16_t>(knots));

    // The element points to these arrays without freeing them when it is deleted, so the failure
    // paths call dgn_release_components while the list still owns the element.
    TelvComponents &parts = e->lib.components;
    parts.poles = new (std::nothrow) std::int32_t[3 * static_cast<std::size_t>(std::max(poles, 1))]();
    if (rational)
        parts.weights = new (std::nothrow) std::int32_t[static_cast<std::size_t>(std::max(poles, 1))]();
    if (knots)
        parts.knots = new (std::nothrow) std::int32_t[static_cast<std::size_t>(knots)]();
    // An array that was not wanted is null too, so knots and weights are tested only when the
    // curve has them.
    if (!parts.poles || (rational && !parts.weights) || (knots && !parts.knots)) {
        dgn_release_components(e);
        return conv_write_out_of_memory(call);
    }
    if (poles > 0)
        dgn_points_to_design(poles, &c.poles[0].x, parts.poles);
    for (int i = 0; rational && i < poles; ++i)
        parts.weights[i] = fraction_field(c.weights[i]);
    store_knots(c.knots, c.knotCount, poles, order, closed, parts.knots); // the caller's knots end normalised
    conv_put_range_of(e, poles, parts.poles);
    conv_put_header(e, call.record);
    if (c.planarityClass == 4)
        telv_put<std::uint16_t>(e, TELV_PROPERTIES, telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_not_planar);
    int made = conv_hand_out_elements(call, out);
    // After a successful hand-over the arrays belong to the receiver along with the element; only
    // a failed one releases them here.
    if (!made)
        dgn_release_components(e);
    return made;
}

namespace {

// The (u, v) points of a parameter boundary's lines and line strings.
void boundary_pairs(const GComplexString &b, std::vector<std::int32_t> *pairs) {
    // The vector is reused from one boundary to the next, so the pairs of the previous one are
    // removed first.
    pairs->clear();
    pairs->reserve(2000); // room for 1,000 points, grown as members need
    auto add = [&](const Point2d &p) {
        pairs->push_back(fraction_field(p.x));
        pairs->push_back(fraction_field(p.y));
    };
    for (std::uint32_t i = 0; b.members && i < b.memberCount; ++i) {
        const GeomRef &m = b.members[i];
        // Members without geometry, of other kinds, or whose end points cannot be found add no
        // points; the remaining members are still stored.
        if (!m.geometry)
            continue;
        if (m.kind == GTypeKind::GLine2d) {
            Point2d s{}, e{};
            int status = CL_OK;
            c2d_end_points(&m, &s, &e, &status);
            if (status == CL_OK)
                add(s), add(e);
        } else if (m.kind == GTypeKind::GLineString2d) {
            auto &ls = *static_cast<const GLineString2d *>(m.geometry);
            for (std::uint32_t k = 0; ls.points && k < ls.pointCount; ++k)
                add(ls.points[k]);
        }
    }
}

int write_bspsurface(const ConvWriteCall &call) {
    GBspSurface &s = call.geometry<GBspSurface>();
    ConvElements out;
    out.push_back(conv_new_element(24));
    TelvElement *e = out.back().get();
    if (!e)
        return conv_write_out_of_memory(call);
    int nu = static_cast<int>(s.uPoleCount), nv = static_cast<int>(s.vPoleCount);
    bool closed_u = closed_code(s.uClosureClass), closed_v = closed_code(s.vClosureClass);
    bool rational = s.rationalFlag && s.weights;
    // The u flags also carry the rational bit for the whole surface; the v flags below hold only
    // the order and the closure.
    auto uflags = static_cast<std::uint16_t>(((s.uOrder - 2) & 0x0F) | 0x10);
    if (closed_u)
        uflags |= 0x80;
    if (rational)
        uflags |= 0x40;
    auto vflags = static_cast<std::uint16_t>((s.vOrder - 2) & 0x0F);
    if (closed_v)
        vflags |= 0x80;
    int ku = store_knots(s.uKnots, s.uKnotCount, nu, s.uOrder, closed_u, nullptr);
    int kv = store_knots(s.vKnots, s.vKnotCount, nv, s.vOrder, closed_v, nullptr);
    telv_put(e, TELV_BSP_FLAGS, uflags);
    telv_put<std::int16_t>(e, TELV_BSP_POLES, static_cast<std::int16_t>(nu));
    telv_put<std::int16_t>(e, TELV_BSP_KNOTS, static_cast<std::int16_t>(ku));
    telv_put<std::int16_t>(e, TELV_BSP_RULES, 6);
    telv_put(e, TELV_BSP_V_FLAGS, vflags);
    telv_put<std::int16_t>(e, TELV_BSP_V_POLES, static_cast<std::int16_t>(nv));
    telv_put<std::int16_t>(e, TELV_BSP_V_KNOTS, static_cast<std::int16_t>(kv));
    telv_put<std::int16_t>(e, TELV_BSP_V_RULES, 6);

    TelvComponents &parts = e->lib.components;
    // The size of the pole net, rows times columns. The arrays below hold at least one entry even
    // for an empty net, so a null pointer there means that memory ran out.
    std::size_t n = static_cast<std::size_t>(std::max(nu, 0)) * static_cast<std::size_t>(std::max(nv, 0));
    parts.poles = new (std::nothrow) std::int32_t[3 * std::max<std::size_t>(n, 1)]();
    if (rational)
        parts.weights = new (std::nothrow) std::int32_t[std::max<std::size_t>(n, 1)]();
    // One array holds the knots of both directions, the ku values of u first and those of v from
    // index ku on.
    if (ku + kv)
        parts.knots = new (std::nothrow) std::int32_t[static_cast<std::size_t>(ku + kv)]();
    if (!parts.poles || (rational && !parts.weights) || (ku + kv && !parts.knots)) {
        dgn_release_components(e);
        return conv_write_out_of_memory(call);
    }
    if (n && s.poles)
        dgn_points_to_design(static_cast<int>(n), &s.poles[0].x, parts.poles);
    for (std::size_t i = 0; rational && i < n; ++i)
        parts.weights[i] = fraction_field(s.weights[i]);
    store_knots(s.uKnots, s.uKnotCount, nu, s.uOrder, closed_u, parts.knots);
    store_knots(s.vKnots, s.vKnotCount, nv, s.vOrder, closed_v, parts.knots ? parts.knots + ku : nullptr);

    // Only the parameter boundaries are written; those completed stay when memory runs out.
    std::uint32_t wanted = s.paramBoundaries ? s.paramBoundaryCount : 0;
    // The pointer array starts zeroed and boundaryCount grows only after a boundary is complete,
    // so the count covers finished entries alone at any point of failure.
    if (wanted) {
        parts.boundaries = new (std::nothrow) TelvBoundary *[wanted]();
        if (!parts.boundaries) {
            conv_write_message(14, "GC_GBspSurfaceToTELV_BSPSURHDR");
            wanted = 0;
        }
    }
    std::vector<std::int32_t> pairs;
    for (std::uint32_t b = 0; b < wanted; ++b) {
        boundary_pairs(s.paramBoundaries[b], &pairs);
        // A boundary that gave no points is stored with count 0 and no pairs. One with more than
        // 32,767 points does not fit the signed 16-bit count and ends the loop like a failed
        // allocation.
        auto *stored = new (std::nothrow) TelvBoundary{};
        std::size_t points = pairs.size() / 2;
        if (stored && points)
            stored->pairs = new (std::nothrow) std::int32_t[pairs.size()];
        if (!stored || (points && !stored->pairs) ||
            points > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
            if (stored)
                delete[] stored->pairs;
            delete stored;
            conv_write_message(14, "GC_GBspSurfaceToTELV_BSPSURHDR");
            break;
        }
        std::copy(pairs.begin(), pairs.end(), stored->pairs);
        stored->count = static_cast<std::int16_t>(points);
        parts.boundaries[parts.boundaryCount++] = stored;
    }
    // Written after the loop, so the header states the number of boundaries really stored rather
    // than the number wanted.
    telv_put<std::int16_t>(e, TELV_BSP_BOUNDARIES, static_cast<std::int16_t>(parts.boundaryCount));

    conv_put_range_of(e, static_cast<int>(n), parts.poles);
    conv_put_header(e, call.record);
    int planar = 1, status = CL_OK;
    cl_bspsurface_is_planar(&s, &planar, &status);
    if (status == CL_OK && !planar) // a failed test counts as planar
        telv_put<std::uint16_t>(e, TELV_PROPERTIES, telv_get<std::uint16_t>(e, TELV_PROPERTIES) | prop_not_planar);
    int made = conv_hand_out_elements(call, out);
    if (!made)
        dgn_release_components(e);
    return made;
}

} // namespace

int conv_write_line_string(const ConvWriteCall &call, const GLineString &s) {
    bool closed = s.closureClass == 2;
    // Without a point array the count is taken as 0, whatever the record says, so the null pointer
    // is not read.
    std::uint32_t n = s.points ? s.pointCount : 0;
    // A string of exactly CONV_MAX_VERTICES points still fits one element; one point more makes a
    // complex header with at least two pieces.
    if (n > static_cast<std::uint32_t>(CONV_MAX_VERTICES))
        return write_pieces(call, s, closed);
    ConvElements out;
    out.push_back(conv_vertices_element(closed ? 6 : 4, static_cast<int>(n), s.points));
    if (!out.back())
        return conv_write_out_of_memory(call);
    conv_put_header(out.back().get(), call.record);
    return conv_hand_out_elements(call, out);
}

namespace {

// The common frame of the entry points: the kind check, the placement, then the writer.
template <class Write>
int write_record(void *input, void *placement, int *count, void *array, GTypeKind kind, Write write) {
    ConvWriteCall call(input, placement, count, array, kind);
    if (!call.record)
        return 0;
    place(call);
    return write(call);
}

} // namespace

CONV_EXPORT int GC_GLineToTELV_LINE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GLine, [](const ConvWriteCall &call) {
        Point3d a{}, b{};
        int status = CL_OK;
        cl_line_end_points(&call.geometry<GLine>(), &a, &b, &status);
        return conv_write_line(call, a, b, true);
    });
}

CONV_EXPORT int GC_GPointToTELV_LINE(void *input, void *placement, int *count, void *array) {
    // Both ends are the same point. The record's symbology is left out, unlike for a real line.
    return write_record(input, placement, count, array, GTypeKind::GPoint, [](const ConvWriteCall &call) {
        const Point3d &p = call.geometry<GPoint>().position;
        return conv_write_line(call, p, p, false);
    });
}

CONV_EXPORT int GC_GLineStringToTELV_LINESTRING(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GLineString, [](const ConvWriteCall &call) {
        return conv_write_line_string(call, call.geometry<GLineString>());
    });
}

CONV_EXPORT int GC_GEllipseToTELV_ELLIPSE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GEllipse,
                        [](const ConvWriteCall &call) { return write_ellipse(call, false); });
}

CONV_EXPORT int GC_GArcToTELV_ELLIPSE(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GArc,
                        [](const ConvWriteCall &call) { return write_ellipse(call, true); });
}

CONV_EXPORT int GC_GBspCurveToTELV_BSPCURHDR(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GBspCurve,
                        [](const ConvWriteCall &call) { return conv_write_bspline(call, call.geometry<GBspCurve>()); });
}

CONV_EXPORT int GC_GBspSurfaceToTELV_BSPSURHDR(void *input, void *placement, int *count, void *array) {
    return write_record(input, placement, count, array, GTypeKind::GBspSurface, write_bspsurface);
}
