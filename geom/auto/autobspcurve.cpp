// The b-spline curve's and the polymesh's geometry automation (autogeometry.h).
#include "geom/auto/autogeometry.h"

namespace {

using bspcurve_face = geometry_auto_face<5>;
using mesh_face = geometry_auto_face<15>;
using curve_copy = record_copy<IZBspCurveGeometry>;

} // namespace

// ---- The b-spline curve ----

HRESULT bspcurve_face::get_PoleCount(LONG *count) {
    return read_value(count, [](const GBspCurve &curve) { return LONG(curve.poleCount); });
}

HRESULT bspcurve_face::get_Order(LONG *order) {
    return read_value(order, [](const GBspCurve &curve) { return LONG(curve.order); });
}

HRESULT bspcurve_face::get_KnotCount(LONG *count) {
    return read_value(count, [](const GBspCurve &curve) { return LONG(curve.knotCount); });
}

HRESULT bspcurve_face::GetPole(LONG index, double *x, double *y, double *z, double *weight) {
    // A negative index is refused here; the upper bound goes to road_get_pole as poleCount.
    if (index < 0)
        return E_INVALIDARG;
    return read(
        [&](const GBspCurve &curve) {
            return road_get_pole(curve.poles, curve.weights, curve.poleCount, index, x, y, z, weight);
        },
        x, y, z, weight);
}

// The classes are computed again for the changed curve.
HRESULT bspcurve_face::SetPole(LONG index, double x, double y, double z, double weight) {
    // The index check is passed into change rather than returned early, so a negative index is
    // refused before the change is announced.
    return change(index < 0 ? E_INVALIDARG : S_OK, {}, [&](curve_copy &copy) {
        GBspCurve &curve = copy.get();
        // Only the copy is edited. Unless this step and the classification both succeed, copy.set
        // is not reached and the geometry keeps its old poles.
        HRESULT hr = road_set_pole(curve.poles, curve.weights, curve.poleCount, index, la_point(x, y, z), weight);
        // One pole can alter the shape's classes: pulling the last pole of a closed curve away
        // from the first opens it, so the stored classes must not be carried over.
        if (SUCCEEDED(hr))
            hr = road_classify(curve, GTypeKind::GBspCurve);
        return FAILED(hr) ? hr : copy.set();
    });
}

HRESULT bspcurve_face::GetKnot(LONG index, double *value) {
    if (index < 0)
        return E_INVALIDARG;
    // The bound is knotCount, not poleCount: a non-periodic curve of order 4 with 6 poles has 10
    // knots.
    return read([&](const GBspCurve &curve) { return road_get_knot(curve.knots, curve.knotCount, index, value); },
                value);
}

HRESULT bspcurve_face::GetGeometry(GBspCurve **record) { return get_geometry(record); }
HRESULT bspcurve_face::SetGeometry(const GBspCurve *record) { return set_geometry(record); }

// ---- The polymesh ----

HRESULT mesh_face::GetGeometry(GPolymesh **record) { return get_geometry(record); }
HRESULT mesh_face::SetGeometry(const GPolymesh *record) { return set_geometry(record); }
