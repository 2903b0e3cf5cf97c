// The surface outline readers of dgnconv3 (convoutline.h).
#include "xlate/conv/convoutline.h"

#include "geom/gtypefree/gtypefree.h"
#include "xlate/conv/convbspsurf.h"
#include "xlate/conv/convframe.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"
#include "xlate/conv/convwalk.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Reads surface elements as curves: the pole net as polygons or as single segments, the rule lines
// together with the boundaries, or the members of a surface. Each exported entry wraps its
// arguments in a ConvReadCall and passes it to a conv_read function, which stops with 0 when
// begin() fails. The b-spline readers take their fields and poles from a LoadedSurface, gather
// records in a vector and leave the output arguments to conv_hand_out_records, except where the
// surface unpacks to another kind. Geometry built on the way is freed here after conversion, so a
// record must not depend on it.
constexpr GeomRef no_geometry{nullptr, GTypeKind(0)};

// The surface header's working copy, and its fields and poles.
struct LoadedSurface : ConvLoadedCopy {
    explicit LoadedSurface(const TelvElement *element) : ConvLoadedCopy(element) {}
    int field(std::size_t at) const { return telv_get<std::int16_t>(work.get(), at); }
    // Bit 0x80 of the given flag word marks that direction as closed.
    bool closed(std::size_t flags) const { return telv_get<std::uint16_t>(work.get(), flags) & 0x80; }
    // Pole (i, j) of the net in master units.
    Point3d pole(int i, int j) const {
        int u = field(TELV_BSP_POLES);
        Point3d p;
        // The u index runs fastest and a pole takes three doubles: with u = 4, pole (2, 1) starts
        // at 3 * (1 * 4 + 2) = 18. The indices are not checked, so callers keep them within the
        // stored counts.
        dgn_points_to_master(1, work->lib.components.poles + 3 * (static_cast<std::size_t>(j) * u + i), nullptr, &p.x);
        return p;
    }
};

// One row or column of poles as a line string (or line, or point) record.
void add_polygon(ConvReadCall &call, std::vector<Point3d> &points, bool closed, std::vector<GType *> *made) {
    // A closed row needs its first pole again at the end, unless the stored poles already meet.
    // The size test leaves a single pole alone, which then becomes a point.
    if (closed && points.size() > 1 && !la_points_equal(points.front(), points.back()))
        points.push_back(points.front());
    GeomRef geometry;
    GType *record = nullptr;
    if (!MakeLineStringGeometry(static_cast<int>(points.size()), points.data(), &geometry) ||
        !(call.flat() ? MakeConvertedRecord2d : MakeConvertedRecord)(geometry, call.transform, call.element, &record)) {
        // Works for both failures: if the line string was not built, geometry is the cleared null
        // reference, which FreeGeometry ignores. The caller goes on with its next row or column.
        FreeGeometry(geometry);
        conv_write_message(15, call.type);
        return;
    }
    FreeGeometry(geometry);
    made->push_back(record);
}

// The parameters of one direction's rule lines.
std::vector<double> rule_parameters(int count) {
    std::vector<double> out;
    // A lone rule line runs through the middle; the general formula would divide by zero for it.
    if (count == 1)
        out.push_back(0.5);
    // Both ends are included: a count of 5 gives 0, 0.25, 0.5, 0.75 and 1. A count of zero or less
    // gives no parameters.
    for (int i = 0; count > 1 && i < count; ++i)
        out.push_back(static_cast<double>(i) / (count - 1));
    return out;
}

// The index of the outer boundary: the last whose parameter range holds the range kept so
// far, starting from the centre of the square.
int outer_boundary(const GBspSurface &s) {
    double kept[6];
    // The kept range starts as the single point (0.5, 0.5), so the first boundary to be chosen
    // must surround the centre.
    la_box_around(la_point(0.5, 0.5, 0), 0.0, kept);
    int outer = 0;
    for (std::uint32_t i = 0; i < s.paramBoundaryCount; ++i) {
        if (!s.paramBoundaries[i].members)
            continue;
        Point2d lo, hi;
        int status = CL_OK;
        c2d_range_geom(&s.paramBoundaries[i].members[0], &lo, &hi, &status);
        if (status != CL_OK)
            continue;
        double box[6] = {lo.x, lo.y, 0, hi.x, hi.y, 0};
        // Holding both corners means holding the whole kept range. With ranges 0.4 to 0.6 and then
        // 0 to 1 in both directions, the second wins; in the opposite order the larger one is
        // kept, as the smaller cannot hold it.
        if (la_box_contains(box, la_point(kept[0], kept[1], 0), la_tolerance()) &&
            la_box_contains(box, la_point(kept[3], kept[4], 0), la_tolerance())) {
            std::copy(box, box + 6, kept);
            outer = static_cast<int>(i);
        }
    }
    // Also 0 when no boundary qualified or there are none, so the answer alone does not prove that
    // a boundary was found.
    return outer;
}

} // namespace

CONV_EXPORT int GC_TELV_BSPSURHDRToGLineString(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_net_polygons(call, nullptr);
}

int conv_read_net_polygons(ConvReadCall &call, const char *who) {
    if (!call.begin())
        return 0;
    LoadedSurface s(call.element);
    if (!s.loaded()) {
        conv_write_message(8, call.type);
        return 0;
    }
    // Negative stored counts become 0, which leaves the loops empty and keeps the reserve size
    // below sensible.
    int u = std::max(0, s.field(TELV_BSP_POLES)), v = std::max(0, s.field(TELV_BSP_V_POLES));
    std::vector<GType *> made;
    if (u > 0 && v > 0) {
        std::vector<Point3d> points;
        // The extra place is for the closing point that add_polygon may append.
        points.reserve(static_cast<std::size_t>(std::max(u, v)) + 1);
        for (int j = 0; j < v; ++j) {
            // Refilled from scratch each time, because add_polygon can lengthen the list and
            // MakeLineStringGeometry removes repeated points in place.
            points.clear();
            for (int i = 0; i < u; ++i)
                points.push_back(s.pole(i, j));
            add_polygon(call, points, s.closed(TELV_BSP_FLAGS), &made);
        }
        // Columns follow the rows, so a net of 4 by 3 poles gives at most 7 records: 3 rows of 4
        // poles, then 4 columns of 3.
        for (int i = 0; i < u; ++i) {
            points.clear();
            for (int j = 0; j < v; ++j)
                points.push_back(s.pole(i, j));
            add_polygon(call, points, s.closed(TELV_BSP_V_FLAGS), &made);
        }
    }
    return conv_hand_out_records(call, made, nullptr, who);
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGLine(void *input, void *, int *count, void *array) {
    ConvReadCall call(input, nullptr, count, array); // the edges are not transformed
    return conv_read_net_edges(call);
}

int conv_read_net_edges(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    LoadedSurface s(call.element);
    if (!s.loaded()) {
        conv_write_message(8, call.type);
        return 0;
    }
    int u = std::max(0, s.field(TELV_BSP_POLES)), v = std::max(0, s.field(TELV_BSP_V_POLES));
    std::vector<GType *> made;
    // A segment that yields no record is left out without a message.
    auto edge = [&](const Point3d &a, const Point3d &b) {
        if (GType *record = conv_segment_record(call, a, b))
            made.push_back(record);
    };
    // A net of 4 by 3 poles has 3 * 3 = 9 edges here and 4 * 2 = 8 in the second pass. The closed
    // flags are not read, so no edge leads from the last pole back to the first.
    for (int j = 0; j < v; ++j)
        for (int i = 0; i + 1 < u; ++i)
            edge(s.pole(i, j), s.pole(i + 1, j));
    for (int i = 0; i < u; ++i)
        for (int j = 0; j + 1 < v; ++j)
            edge(s.pole(i, j), s.pole(i, j + 1));
    return conv_hand_out_records(call, made, nullptr);
}

CONV_EXPORT int GC_TELV_BSPSURHDRToGBspCurve(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_rule_curves(call);
}

int conv_read_rule_curves(ConvReadCall &call) {
    if (!call.begin())
        return 0;
    LoadedSurface s(call.element);
    GeomRef surface = no_geometry;
    // The order matters: the working copy is unpacked only after it is known to be loaded.
    if (!s.loaded() || !UnpackBspSurface(s.work.get(), &surface)) {
        conv_write_message(8, call.type);
        return 0;
    }
    auto convert = call.flat() ? MakeConvertedRecord2d : MakeConvertedRecord;
    // The unpacked surface can be of another kind, without rule lines to draw; it is then handed
    // out whole as a single record.
    if (surface.kind != GTypeKind::GBspSurface) {
        GType *record = nullptr;
        int made = convert(surface, call.transform, call.element, &record);
        FreeGeometry(surface);
        if (!made) {
            conv_write_message(5, call.type);
            return 0;
        }
        *call.array = new (std::nothrow) GType *[1] { record };
        // Nobody else holds the record yet, so it is freed here with the release matching its
        // flavour.
        if (!*call.array) {
            (call.flat() ? GType2dFree : GTypeFree)(record);
            return 0;
        }
        *call.count = 1;
        return 1;
    }
    auto &bsp = *static_cast<GBspSurface *>(surface.geometry);
    // A closed flag adds one to the count: 4 stored rules become 5 parameters, from 0 to 1.
    int k1 = s.field(TELV_BSP_V_RULES) + (s.closed(TELV_BSP_FLAGS) ? 1 : 0);
    int k2 = s.field(TELV_BSP_RULES) + (s.closed(TELV_BSP_V_FLAGS) ? 1 : 0);
    int outer = outer_boundary(bsp);
    std::vector<GeomRef> pieces;
    int b = static_cast<int>(bsp.paramBoundaryCount);
    for (int direction : {0, 1})
        for (double t : rule_parameters(direction == 0 ? k1 : k2)) {
            GComplexString iso{};
            int status = CL_OK;
            cl_bspsurface_iso_curves(&bsp, direction, t, &iso, &status);
            if (status != CL_OK)
                continue;
            int n = 0;
            GeomRef *cut = nullptr;
            if (TrimIsoCurve(iso, direction, t, b, bsp.paramBoundaries, bsp.boundaries, outer, &n, &cut) == 1) {
                // The pieces move into the list and only the array that carried them is freed;
                // their geometries live until the loop after conversion.
                pieces.insert(pieces.end(), cut, cut + n);
                c2d_free(cut);
            }
            // Runs whether or not trimming succeeded. The pieces are used after this, so they must
            // not share storage with the iso curve.
            cl_free(&iso, &status);
        }
    std::vector<GType *> made;
    auto add = [&](const GeomRef &g) {
        GType *record = nullptr;
        // A curve that cannot be converted is dropped and the rest still come out.
        if (convert(g, call.transform, call.element, &record))
            made.push_back(record);
    };
    for (const GeomRef &g : pieces)
        add(g);
    // These references point into the surface itself, so it may be freed only after this loop. The
    // boundaries come after the rule curves in the result.
    for (std::uint32_t i = 0; i < bsp.boundaryCount; ++i)
        add({&bsp.boundaries[i], GTypeKind::GComplexString});
    for (const GeomRef &g : pieces)
        FreeGeometry(g);
    FreeGeometry(surface);
    return conv_hand_out_records(call, made, "GType");
}

CONV_EXPORT int GC_TELV_SURFToGGroup(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    return conv_read_surf_members(call, "GC_TELV_SURFToGGroup");
}

int conv_read_surf_members(ConvReadCall &call, const char *who) {
    if (!call.begin())
        return 0;
    int n = 0, skipped = 0;
    GType **records = nullptr;
    int status = conv_gather_surf_members(call.format, const_cast<double *>(call.transform),
                                          telv_get<std::int16_t>(call.element, TELV_MEMBER_COUNT), &n, &records,
                                          &skipped);
    if (status == CONV_READ_ERROR) {
        conv_write_message(11, who, call.type);
        return 0;
    }
    // One message for each member skipped, while the members that were gathered are still handed
    // out.
    for (int i = 0; i < skipped; ++i)
        conv_write_message(12, call.type);
    *call.count = n;
    *call.array = records;
    // Running out of input still counts as success: the records gathered so far are already in the
    // caller's outputs, and only the message differs.
    if (status == CONV_END || status == CONV_UNEXPECTED_END) {
        conv_write_message(10, call.type);
        return 1;
    }
    conv_write_message(4, call.type, n, "GType2d");
    return 1;
}
