// The curve element readers of dgnconv3 (convcurves.h).
#include "xlate/conv/convcurves.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"
#include "xlate/common/ggroup.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

// Turns curve elements of a design file into curve geometry and hands it out as records. An export
// wraps its arguments in a ConvReadCall, or forwards to one that does; the reader behind it checks
// the call with begin(), has the geometry built in master units and passes it on with the call.
// Complex elements first gather their members as records and then move the members' geometries
// into one complex string, so ownership changes hands there. The functions at the end offer the
// building blocks without a call, and make group records.
constexpr double angle_unit = 2.777777777777778e-06 * 0.017453292519943295; // 1/360000 degree
// Poles' weights and knots are stored as 32-bit integers over the range up to 1: 1073741824 reads
// as 0.5.
constexpr double fraction_unit = 4.656612875245797e-10;                     // 2^-31
constexpr double full_turn = 6.283185307179586;
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

// The vertex count of a LINESTRING, SHAPE or CURVE, when the element's words hold that many
// points (stored as 12 bytes each in a 3D input, 8 in a 2D one) and the buffer has room for
// them; else -1.
int vertex_count(const TelvElement *e) {
    int n = telv_get<std::int16_t>(e, TELV_VERTEX_COUNT);
    // The words field leaves out the first two words, hence the 2 added before doubling to bytes.
    // Three 3D points need 38 + 36 = 74 bytes, so the field must be at least 35; in a 2D input 62
    // bytes and 29 are enough.
    std::size_t stored = (static_cast<std::size_t>(telv_get<std::uint16_t>(e, TELV_WORDS)) + 2) * 2;
    std::size_t point_bytes = dgn_input_dimension() == 2 ? 8 : 12;
    constexpr std::size_t first = 38; // stored: the 36-byte header, the count, then the points
    // Two separate limits: the bytes the element claims to have stored, and the element buffer,
    // where a vertex takes 12 bytes whatever the input's dimension. The negative count is refused
    // first because the cast would turn it into a huge size.
    if (n < 0 || first + static_cast<std::size_t>(n) * point_bytes > stored ||
        TELV_VERTICES + 12 * static_cast<std::size_t>(n) > TELV_BYTES)
        return -1;
    return n;
}

// LINESTRING and SHAPE: the vertices (a shape closed by its first one) as a point, line or
// line string. 0 with *empty for no vertices.
int linestring_geometry(const TelvElement *e, GeomRef *out, bool *empty) {
    *out = no_geometry;
    int n = vertex_count(e);
    *empty = n == 0;
    // A count of -1 also ends here but leaves *empty false, which lets the caller tell a broken
    // element (message 8) from one without vertices (message 7).
    if (n <= 0)
        return 0;
    std::vector<Point3d> points = conv_element_points(e, TELV_VERTICES, n);
    // A shape stored as A B C gets A appended; one stored as A B C A already ends where it starts
    // and stays at four points.
    if (telv_type(e) == 6 && !la_points_equal(points.front(), points.back()))
        points.push_back(points.front());
    return MakeLineStringGeometry(static_cast<int>(points.size()), points.data(), out);
}

// The curve's own points of a CURVE (its count less the two extra points at each end); none
// when it has fewer than five or its words do not hold them.
std::vector<Point3d> curve_points(const TelvElement *e) {
    int n = vertex_count(e);
    // This also catches the -1 of an element that vertex_count refused.
    if (n < 5)
        return {};
    // Reading starts two vertices (24 bytes) in and stops two before the end: of seven stored
    // vertices the third, fourth and fifth are returned.
    return conv_element_points(e, TELV_VERTICES + 2 * 12, n - 4);
}

// CURVE: the b-spline interpolating its points, repeated ones removed.
int curve_geometry(const TelvElement *e, GeomRef *out) {
    *out = no_geometry;
    std::vector<Point3d> points = curve_points(e);
    if (points.empty())
        return 0;
    // Taken before the removal, which works on the array in place; afterwards only the first
    // `kept` entries count, and back() need not be one of them.
    Point3d last = points.back();
    int kept = 0;
    conv_remove_repeated_points(static_cast<int>(points.size()), points.data(), &kept);
    GBspCurve curve{};
    int status = CL_OK;
    // The third argument must not exceed the points left: ten kept points give 4, three give 3.
    cl_bspcurve_interpolate(points.data(), static_cast<std::uint32_t>(kept), std::min(kept, 4), 0, 0, 0,
                            la_as_vector(last), la_as_vector(last), &curve, &status);
    return status == CL_OK ? HoldBspCurve(curve, out) : 0;
}

// Tells conv_read_ellipse which message to write: 34 for rotation words that give no rotation, 8
// for axes or angles that give no curve.
enum class EllipseFailure { none, no_rotation, geometry };

// ELLIPSE and ARC: the axes rotated into place; a zero sweep is a full turn when asked.
int ellipse_geometry(const TelvElement *e, bool zero_sweep_is_full_turn, GeomRef *out, EllipseFailure *why) {
    *out = no_geometry;
    *why = EllipseFailure::none;
    double s = conv_master_scale();
    std::int32_t words[4];
    for (int i = 0; i < 4; ++i)
        words[i] = telv_get<std::int32_t>(e, TELV_ELLIPSE_ROTATION + 4 * i);
    Transform3d rotation;
    if (!conv_rotation_transform(words, &rotation)) {
        *why = EllipseFailure::no_rotation;
        return 0;
    }
    double origin[3], centre[3];
    for (int i = 0; i < 3; ++i)
        origin[i] = telv_get<double>(e, TELV_ELLIPSE_ORIGIN + 8 * i);
    // The centre is a position and goes through the design file's conversion. The axes below are
    // lengths with a direction, so they are only rotated and multiplied by the scale.
    dgn_doubles_to_master(1, origin, nullptr, centre);
    // The primary axis lies along the element's own x and the secondary along its y before the
    // rotation turns them into space.
    Vector3d a = la_transform_vector(rotation, la_vector(telv_get<double>(e, TELV_ELLIPSE_PRIMARY), 0, 0));
    Vector3d b = la_transform_vector(rotation, la_vector(0, telv_get<double>(e, TELV_ELLIPSE_SECONDARY), 0));
    a = {a.x * s, a.y * s, a.z * s};
    b = {b.x * s, b.y * s, b.z * s};
    // 32400000 stored units are 90 degrees, about 1.5708 radians. The sweep keeps its sign.
    double start = telv_get<std::int32_t>(e, TELV_ARC_START) * angle_unit;
    double sweep = telv_get<std::int32_t>(e, TELV_ARC_SWEEP) * angle_unit;
    // Compared with a tolerance since the sweep is a converted value. Callers that pass false get
    // the zero sweep handed on unchanged.
    if (zero_sweep_is_full_turn && conv_within_library_tolerance(sweep, 0.0))
        sweep = full_turn;
    if (!MakeEllipseOrArc(la_point(centre[0], centre[1], centre[2]), a, b, start, sweep, out)) {
        *why = EllipseFailure::geometry;
        return 0;
    }
    return 1;
}

// BSPCURHDR with its components attached: order, flags and counts from the header.
int bspline_geometry(const TelvElement *e, GeomRef *out) {
    *out = no_geometry;
    std::uint16_t flags = telv_get<std::uint16_t>(e, TELV_BSP_FLAGS);
    // The low four bits hold the order less two, and the bits 0x40 and 0x80 mark rational and
    // closed: flags 0x42 mean order 4, rational, open.
    int order = (flags & 0xF) + 2;
    int rational = (flags & 0x40) ? 1 : 0, closed = (flags & 0x80) ? 1 : 0;
    int poles = telv_get<std::int16_t>(e, TELV_BSP_POLES), knots = telv_get<std::int16_t>(e, TELV_BSP_KNOTS);
    const TelvComponents &c = e->lib.components;
    // Knots are required only when the header counts some, weights only for a rational curve. This
    // test must stay ahead of the vectors, whose sizes and sources rely on a positive pole count
    // and non-null components.
    if (poles <= 0 || knots < 0 || !c.poles || (knots && !c.knots) || (rational && !c.weights))
        return 0;
    std::vector<std::int32_t> design(c.poles, c.poles + 3 * poles);
    std::vector<Point3d> points(static_cast<std::size_t>(poles));
    // The points are filled as one run of doubles, three for each pole.
    dgn_points_to_master(poles, design.data(), nullptr, &points[0].x);
    std::vector<double> weights, knot_values;
    for (int i = 0; rational && i < poles; ++i)
        weights.push_back(c.weights[i] * fraction_unit);
    for (int i = 0; i < knots; ++i)
        knot_values.push_back(c.knots[i] * fraction_unit);
    // A closed curve counts as periodic only when it stores no knots; with knots of its own it is
    // closed but not periodic.
    int periodic = closed && knots == 0;
    return MakeBspCurveGeometry(order, knots, knots ? knot_values.data() : nullptr, poles, points.data(),
                                rational ? weights.data() : nullptr, closed, rational, periodic, out);
}

// The kind of a 3D curve kind in the record format.
GTypeKind in_format(int format, GTypeKind kind) {
    // A 2D kind is the 3D kind plus 100, so 4 becomes 104.
    return format == CONV_FORMAT_2D ? GTypeKind(static_cast<std::uint8_t>(kind) + 100) : kind;
}

// The curve kinds a complex string collects (a complex string's members in its place).
bool collected_kind(int format, GTypeKind kind) {
    // free_member_shells and collect_members both rely on this test. They have to agree on which
    // geometries moved, or a geometry would be freed while in use or never freed.
    for (GTypeKind k :
         {GTypeKind::GLine, GTypeKind::GLineString, GTypeKind::GEllipse, GTypeKind::GArc, GTypeKind::GBspCurve})
        if (kind == in_format(format, k))
            return true;
    return false;
}

// Frees the member records whose geometries a complex string took over: their shells only,
// and of a complex string member its member array and block (its members moved on). The
// complex strings of both formats share their header's layout.
void free_member_shells(int format, int count, GType **records) {
    static_assert(sizeof(GComplexString) == sizeof(GComplexString2d));
    for (int i = 0; i < count; ++i) {
        GType *r = records[i];
        if (!r)
            continue;
        if (r->kind == in_format(format, GTypeKind::GComplexString)) {
            // Only the array and the block go: the entries of the array were copied into the new
            // complex string, which now refers to the same geometries.
            auto *chain = static_cast<GComplexString *>(r->geometry);
            if (chain)
                c2d_free(chain->members);
            c2d_free(chain);
            r->geometry = nullptr;
        } else if (collected_kind(format, r->kind)) {
            // Cleared so that conv_free_record below releases the record without the geometry the
            // complex string now holds.
            r->geometry = nullptr;
        } // others were not collected: released whole
        conv_free_record(format, r);
    }
    delete[] records;
}

// Lists the curve geometries of the records in their order, with a complex string replaced by its
// members. The geometries are shared, not copied, so the records still refer to them afterwards.
// Returns the number listed; 0 with a null array stands for nothing to collect as well as for a
// failed allocation. The caller releases the array with c2d_free.
int collect_members(int format, int count, GType *const *records, int *entries, GeomRef **members) {
    *entries = 0;
    *members = nullptr;
    GTypeKind chain_kind = in_format(format, GTypeKind::GComplexString);
    std::size_t room = 0;
    for (int i = 0; i < count; ++i) {
        // An upper bound, since every record gets a place whether it is used or not: a line, a
        // complex string of three and a null record reserve 1 + 4 + 1 = 6 places and fill 4.
        ++room;
        if (records[i] && records[i]->kind == chain_kind && records[i]->geometry)
            room += static_cast<const GComplexString *>(records[i]->geometry)->memberCount;
    }
    if (!room)
        return 0;
    auto *out = static_cast<GeomRef *>(c2d_alloc(room * sizeof(GeomRef)));
    if (!out)
        return 0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const GType *r = records[i];
        if (!r || !r->geometry)
            continue;
        if (r->kind == chain_kind) {
            auto *chain = static_cast<const GComplexString *>(r->geometry);
            for (std::uint32_t m = 0; chain->members && m < chain->memberCount; ++m)
                out[n++] = chain->members[m];
        } else if (collected_kind(format, r->kind)) {
            out[n++] = {r->geometry, r->kind};
        }
    }
    if (n == 0) {
        // Records of other kinds alone reserve room but fill none, so the array is released rather
        // than handed out empty.
        c2d_free(out);
        return 0;
    }
    *entries = n;
    *members = out;
    return n;
}

} // namespace

CONV_EXPORT int GC_TELV_LINEToGLine(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    // Unlike the readers that end in conv_hand_out_converted, this one applies the call's
    // transformation while it reads the points.
    std::vector<Point3d> ends = conv_element_points(call.element, TELV_LINE_START, 2, call.transform);
    GeomRef geometry;
    GType *record = nullptr;
    if (!MakePointOrLine(ends[0], ends[1], &geometry) ||
        !conv_make_record(geometry.kind, geometry.geometry, call.element, &record)) {
        // No record took the geometry over, so it has to be released here.
        FreeGeometry(geometry);
        conv_write_message(5, call.type);
        return 0;
    }
    return conv_hand_out(call, record);
}

CONV_EXPORT int GC_TELV_LINESTRINGToGLineString(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_line_string(call);
}

int conv_read_line_string(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    GeomRef geometry;
    bool empty;
    if (!linestring_geometry(call.element, &geometry, &empty)) {
        empty ? conv_write_message(7) : conv_write_message(8, call.type);
        return 0;
    }
    return conv_hand_out_converted(call, geometry);
}

CONV_EXPORT int GC_TELV_SHAPEToGLineString(void *input, void *transform, int *count, void *array) {
    // The shared reader closes the shape itself, as it goes by the element's type and not by the
    // export that was called.
    return GC_TELV_LINESTRINGToGLineString(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_LINESTRINGToGLine(void *input, void *, int *count, void *array) {
    ConvReadCall call(input, nullptr, count, array); // the segments are not transformed
    return conv_read_segments(call);
}

int conv_read_segments(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    int n = vertex_count(call.element);
    if (n < 0) {
        conv_write_message(8, call.type);
        return 0;
    }
    // n vertices give n - 1 segments. No closing segment is added, so a shape gives the sides
    // between its stored vertices: A B C A makes three. With one vertex or none the call still
    // succeeds, with count 0 and a null array.
    int wanted = n > 1 ? n - 1 : 0;
    GType **records = wanted ? new (std::nothrow) GType *[static_cast<std::size_t>(wanted)] : nullptr;
    if (wanted && !records) {
        conv_write_message(14, call.type);
        return 0;
    }
    std::vector<Point3d> points = conv_element_points(call.element, TELV_VERTICES, n);
    int made = 0;
    for (int i = 0; i < wanted; ++i)
        if (GType *record = conv_segment_record(call, points[static_cast<std::size_t>(i)],
                                                points[static_cast<std::size_t>(i) + 1]))
            records[made++] = record; // packed: a failed segment leaves no slot
    conv_write_message(4, call.type, made, call.flat() ? "GType2d" : "GType");
    // Some segments failing is logged but is not a failure of the call: the caller gets those that
    // were made and the result 1.
    if (made != wanted)
        conv_write_message(9, call.type);
    // A count of 0 always goes with a null array, so the caller has nothing to release.
    if (made == 0) {
        delete[] records;
        records = nullptr;
    }
    *call.count = made;
    *call.array = records;
    return 1;
}

CONV_EXPORT int GC_TELV_SHAPEToGLine(void *input, void *transform, int *count, void *array) {
    // The transformation is passed on but has no effect, as the segment reader ignores it.
    return GC_TELV_LINESTRINGToGLine(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_ELLIPSEToGEllipse(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_ellipse(call);
}

int conv_read_ellipse(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    GeomRef geometry;
    EllipseFailure why;
    // A stored sweep of zero means the whole ellipse here, for an ARC element too, since that
    // export ends in this reader.
    if (!ellipse_geometry(call.element, true, &geometry, &why)) {
        conv_write_message(why == EllipseFailure::no_rotation ? 34 : 8, call.type);
        return 0;
    }
    return conv_hand_out_converted(call, geometry);
}

CONV_EXPORT int GC_TELV_ARCToGArc(void *input, void *transform, int *count, void *array) {
    return GC_TELV_ELLIPSEToGEllipse(input, transform, count, array);
}

CONV_EXPORT int GC_TELV_BSPCURHDRToGBspCurve(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_bspline(call);
}

int conv_read_bspline(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    // The poles, knots and weights are loaded into a copy, which leaves the caller's element as it
    // was. The copy has to live until the geometry is built from its components.
    ConvLoadedCopy copy(call.element);
    GeomRef geometry = no_geometry;
    if (!copy.loaded() || !BspCurveElementToGeometry(copy.work.get(), nullptr, &geometry)) {
        // Without a work element the copy itself failed (message 14); otherwise its components or
        // the geometry did (message 8).
        conv_write_message(copy.work ? 8 : 14, call.type);
        return 0;
    }
    return conv_hand_out_converted(call, geometry);
}

CONV_EXPORT int GC_TELV_CURVEToGBspCurve(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_curve(call);
}

int conv_read_curve(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    GeomRef geometry;
    if (!curve_geometry(call.element, &geometry)) {
        conv_write_message(8, call.type);
        return 0;
    }
    return conv_hand_out_converted(call, geometry);
}

CONV_EXPORT int GC_TELV_CURVEToGLineString(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_curve_points(call);
}

int conv_vertex_count(const TelvElement *e) { return vertex_count(e); }

int conv_read_curve_points(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    // The same inner points as for the b-spline, joined by straight lines instead of interpolated.
    std::vector<Point3d> points = curve_points(call.element);
    GeomRef geometry;
    if (points.empty() || !MakeLineStringGeometry(static_cast<int>(points.size()), points.data(), &geometry)) {
        conv_write_message(8, call.type);
        return 0;
    }
    return conv_hand_out_converted(call, geometry);
}

CONV_EXPORT int GC_TELV_CPLXSTRToGComplexString(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_complex_string(call, "GC_TELV_CPLXSTRToGComplexString");
}

int conv_read_complex_string(ConvReadCall &call, const char *who) {
    if (!call.begin())
        return 0;
    GeomRef chain;
    // Type 14 is the closed form, so its chain is asked to end where it starts.
    int read = conv_read_member_chain(call, who, telv_type(call.element) == 14, &chain);
    // When no chain could be made but the members were read, count and array are already set, and
    // the call succeeds with the separate members.
    if (read != CONV_CHAIN_MADE)
        return read == CONV_CHAIN_MEMBERS ? 1 : 0;
    GType *record = nullptr;
    if (!(call.flat() ? conv_make_record_2d : conv_make_record)(chain.kind, chain.geometry, call.element, &record)) {
        FreeGeometry(chain);
        conv_write_message(5, call.type);
        return 0;
    }
    return conv_hand_out(call, record);
}

int conv_read_member_chain(ConvReadCall &call, const char *who, bool closed, GeomRef *chain) {
    *chain = no_geometry;
    // Ten design units, in master units: 0.01 at 1000 design units per master unit.
    double tolerance = 10.0 * conv_master_scale();
    int flat = call.flat() ? 1 : 0;
    int n = 0;
    GType **records = nullptr;
    int status = conv_gather_complex_members(call.format, const_cast<double *>(call.transform),
                                             telv_get<std::int16_t>(call.element, TELV_MEMBER_COUNT), &n, &records);
    // Only a read error ends the work. The other statuses are logged, and the chain is tried with
    // the members gathered so far.
    if (status == CONV_READ_ERROR) {
        conv_write_message(11, who, call.type);
        return 0;
    }
    if (status == CONV_NOT_CONVERTED)
        conv_write_message(12, call.type);
    else if (status == CONV_END || status == CONV_UNEXPECTED_END)
        conv_write_message(10, call.type);
    int m = 0;
    GeomRef *members = nullptr;
    collect_members(call.format, n, records, &m, &members);
    // Remembers which geometries belong to the records before bridging adds lines to the list; the
    // failure path below needs the difference.
    std::unordered_set<void *> collected;
    for (int i = 0; i < m; ++i)
        collected.insert(members[i].geometry);
    int bridged_count = 0;
    GeomRef *bridged = nullptr;
    if (BridgeMemberGaps(m, members, tolerance, flat, closed, &bridged_count, &bridged)) {
        // The bridged array replaces the old one and carries its geometries on, so only the old
        // array is released.
        c2d_free(members);
        members = bridged;
        m = bridged_count;
    }
    // On success the array and its geometries stay with the chain, and the records lose only their
    // shells. On failure the records keep their geometries and go to the caller whole. With three
    // members and one bridged gap, the list has four entries and only the bridging line is freed.
    if (MakeComplexStringGeometry(m, members, flat, tolerance, chain)) {
        free_member_shells(call.format, n, records); // their geometries belong to the complex string now
        return CONV_CHAIN_MADE;
    }
    // The members as they were read: the lines that bridged their gaps go again.
    for (int i = 0; i < m; ++i)
        if (!collected.count(members[i].geometry))
            FreeGeometry(members[i]);
    c2d_free(members);
    conv_write_message(13, call.type);
    *call.count = n;
    *call.array = records;
    return CONV_CHAIN_MEMBERS;
}

CONV_EXPORT int GC_TELV_CPLXSHAPEToGComplexString(void *input, void *transform, int *count, void *array) {
    return GC_TELV_CPLXSTRToGComplexString(input, transform, count, array);
}

// Builds the geometry of a single element in master units; the transformation argument is not
// used. Types 3, 4, 6, 11, 15 and 16 are handled, and for others the result is 0 with an empty
// *out. B-splines have their own function below because they need components attached.
int ElementToCurveGeometry(const TelvElement *element, const double *, GeomRef *out) {
    *out = no_geometry;
    if (!element)
        return 0;
    switch (telv_type(element)) {
    case 3: {
        std::vector<Point3d> ends = conv_element_points(element, TELV_LINE_START, 2);
        return MakePointOrLine(ends[0], ends[1], out);
    }
    case 4:
    case 6: {
        bool empty;
        return linestring_geometry(element, out, &empty);
    }
    case 11: return curve_geometry(element, out);
    case 15:
    case 16: {
        EllipseFailure why;
        // Here a zero sweep is not widened to a full turn, unlike in conv_read_ellipse, and the
        // reason for a failure is not passed on.
        return ellipse_geometry(element, false, out, &why);
    }
    default: return 0;
    }
}

// The element must already carry its components, as conv_read_bspline arranges with its loaded
// copy; a bare header without poles gives 0. The transformation argument is not used.
int BspCurveElementToGeometry(const TelvElement *element, const double *, GeomRef *out) {
    *out = no_geometry;
    if (!element || telv_type(element) != 27)
        return 0;
    return bspline_geometry(element, out);
}

int CollectCurveMembers(int count, GType *const *records, int *entries, GeomRef **members) {
    return collect_members(CONV_FORMAT_3D, count, records, entries, members);
}

int CollectCurveMembers2d(int count, GType2d *const *records, int *entries, GeomRef **members) {
    return collect_members(CONV_FORMAT_2D, count, records, entries, members);
}

// Lends out the record's geometry without giving up ownership. A listed kind returns 1 even if its
// geometry pointer is null, so callers must test the pointer as well; for a null record or an
// unlisted kind both outputs are cleared.
int GetRecordGeometry(const GType *record, GTypeKind *code, void **geometry) {
    *code = GTypeKind(0);
    *geometry = nullptr;
    if (!record)
        return 0;
    switch (static_cast<int>(record->kind)) {
    case 3:
    case 4:
    case 12:
    case 14:
    case 15:
    case 16:
    case 23:
    case 24:
    case 27:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 40:
        *code = record->kind;
        *geometry = record->geometry;
        return 1;
    default: return 0;
    }
}

// The 2D counterpart, with the kinds 100 higher and a shorter list: 114 and the kinds from 123 to
// 133 other than 127 are not accepted.
int GetRecordGeometry2d(const GType2d *record, GTypeKind *code, void **geometry) {
    *code = GTypeKind(0);
    *geometry = nullptr;
    if (!record)
        return 0;
    switch (static_cast<int>(record->kind)) {
    case 103:
    case 104:
    case 112:
    case 115:
    case 116:
    case 127:
    case 140:
        *code = record->kind;
        *geometry = record->geometry;
        return 1;
    default: return 0;
    }
}

namespace {

int make_group(int format, const char *name, int count, GType *const *members, GType **out) {
    *out = nullptr;
    GType *group = nullptr;
    // A negative count makes an empty group rather than wrapping to a huge unsigned size.
    if (!xfer_make_group_record(format, name, static_cast<std::uint32_t>(count > 0 ? count : 0), &group))
        return 0;
    group->head.sequence = conv_next_element_id();
    // Members without an element id get one before they are added; ids already set are kept. Null
    // members are passed over here.
    for (int i = 0; i < count; ++i)
        if (members[i] && members[i]->head.elementId == 0)
            members[i]->head.elementId = dgn_new_element_id();
    if (!xfer_add_members(format, group, count, members)) {
        // Only the group is released here, and *out stays null; ids given to the members above
        // remain.
        conv_free_record(format, group);
        return 0;
    }
    *out = group;
    return 1;
}

} // namespace

int MakeGroupRecord(const char *name, int count, GType *const *members, GType **out) {
    return make_group(CONV_FORMAT_3D, name, count, members, out);
}

int MakeGroupRecord2d(const char *name, int count, GType2d *const *members, GType2d **out) {
    return make_group(CONV_FORMAT_2D, name, count, members, out);
}
