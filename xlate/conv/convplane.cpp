// The planar region readers of dgnconv3 (convplane.h).
#include "xlate/conv/convplane.h"

#include "xlate/conv/convcurves.h"
#include "xlate/conv/convgeom.h"
#include "xlate/conv/convheader.h"

#include <vector>

namespace {

// The plane bounded by the outline, or (a hole, or no plane: message 27) the outline itself;
// the outline is freed when the plane holds it.
GeomRef region(ConvReadCall &call, const GeomRef &outline) {
    // A region with the hole bit stays a bare curve. Since no plane is tried for it, message 27
    // comes up only for shapes that should have become planes.
    if (telv_get<std::uint16_t>(call.element, TELV_PROPERTIES) & TELV_PROP_HOLE)
        return outline;
    GeomRef plane;
    if (!MakePlaneGeometry(1, &outline, 0, &plane)) {
        conv_write_message(27);
        return outline;
    }
    // MakePlaneGeometry does not take its boundaries over, so the outline is still owned here
    // after success. On the failure path it must stay alive, because it is the result.
    FreeGeometry(outline);
    return plane;
}

// Owns the geometry from the call on: the record takes it over, or it is freed here and the count
// is set to 0.
int hand_out_region(ConvReadCall &call, const GeomRef &geometry) {
    GType *record = nullptr;
    if (!conv_make_record(geometry.kind, geometry.geometry, call.element, &record)) {
        FreeGeometry(geometry);
        conv_write_message(5, call.type);
        *call.count = 0;
        return 0;
    }
    return conv_hand_out(call, record);
}

} // namespace

CONV_EXPORT int GC_TELV_SHAPEToGPlane(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    int n = conv_vertex_count(call.element);
    std::vector<Point3d> points = conv_element_points(call.element, TELV_VERTICES, n, call.transform);
    // Three distinct vertices become four points, while a list that already ends on its first
    // vertex stays as it is. The empty test must come first, because front() and back() need an
    // element.
    if (!points.empty() && !la_points_equal(points.front(), points.back()))
        points.push_back(points.front());
    GeomRef outline;
    if (points.empty() || !MakeLineStringGeometry(static_cast<int>(points.size()), points.data(), &outline)) {
        conv_write_message(8, call.type);
        return 0;
    }
    // Only a line string can serve as the outline; a geometry of another kind is freed here, since
    // nothing owns it yet.
    if (outline.kind != GTypeKind::GLineString) {
        FreeGeometry(outline);
        conv_write_message(26);
        return 0;
    }
    return hand_out_region(call, region(call, outline));
}

CONV_EXPORT int GC_TELV_CPLXSHAPEToGPlane(void *input, void *transform, int *count, void *array) {
    ConvReadCall call(input, transform, count, array);
    if (!call.begin())
        return 0;
    GeomRef chain;
    // Three outcomes: a made chain goes on to become a region, CONV_CHAIN_MEMBERS ends the call as
    // a success without one, and anything else is a failure.
    int read = conv_read_member_chain(call, "GC_TELV_CPLXSHAPEToGPlane", true, &chain);
    if (read != CONV_CHAIN_MADE)
        return read == CONV_CHAIN_MEMBERS ? 1 : 0;
    return hand_out_region(call, region(call, chain));
}
