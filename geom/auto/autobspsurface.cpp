// What the b-spline surface adds to the bounded surfaces' operations (autosurface.h): counts,
// orders, classes, poles and knots.
#include "geom/auto/autosurface.h"

namespace {

using face = geometry_auto_face<9>;

// Size of the whole pole net, which GetPole and SetPole use as the bound of their single running
// index. One factor is widened before multiplying because the product can outgrow 32 bits: 70000
// by 70000 poles make 4900000000.
std::uint64_t pole_count(const GBspSurface &s) { return std::uint64_t(s.uPoleCount) * s.vPoleCount; }

} // namespace

HRESULT face::get_PoleCount(LONG *count) {
    // The product of both directions, so a net of 4 by 5 poles answers 20.
    return read_value(count, [](const GBspSurface &s) { return LONG(pole_count(s)); });
}

HRESULT face::get_UPoleCount(LONG *count) {
    return read_value(count, [](const GBspSurface &s) { return LONG(s.uPoleCount); });
}

HRESULT face::get_VPoleCount(LONG *count) {
    return read_value(count, [](const GBspSurface &s) { return LONG(s.vPoleCount); });
}

HRESULT face::get_UOrder(LONG *order) {
    return read_value(order, [](const GBspSurface &s) { return LONG(s.uOrder); });
}

HRESULT face::get_VOrder(LONG *order) {
    return read_value(order, [](const GBspSurface &s) { return LONG(s.vOrder); });
}

HRESULT face::get_UKnotCount(LONG *count) {
    return read_value(count, [](const GBspSurface &s) { return LONG(s.uKnotCount); });
}

HRESULT face::get_VKnotCount(LONG *count) {
    return read_value(count, [](const GBspSurface &s) { return LONG(s.vKnotCount); });
}

HRESULT face::get_IsPlanar(SHORT *planar) {
    return read(
        [&](const GBspSurface &s) {
            int answer = 0, status = CL_OK;
            // Planarity is worked out by the library on each call, whereas get_PlanarityClass
            // hands out the class stored in the record. The status travels with the answer into
            // road_answer, so a failed test is not mistaken for a plain "no".
            cl_bspsurface_is_planar(&s, &answer, &status);
            return road_answer(answer, status, planar);
        },
        planar);
}

HRESULT face::get_UClosureClass(LONG *value) {
    // The limit passed to road_class is what separates this from get_UClosureCode: both read
    // uClosureClass, but with 6 here and 4 there, so a stored 5 comes out differently from the
    // two.
    return read_value(value, [](const GBspSurface &s) { return road_class(s.uClosureClass, 6); });
}

HRESULT face::get_VClosureClass(LONG *value) {
    return read_value(value, [](const GBspSurface &s) { return road_class(s.vClosureClass, 6); });
}

// The closure classes again, of which only 1 to 4 read as themselves.
HRESULT face::get_UClosureCode(LONG *value) {
    return read_value(value, [](const GBspSurface &s) { return road_class(s.uClosureClass, 4); });
}

HRESULT face::get_VClosureCode(LONG *value) {
    return read_value(value, [](const GBspSurface &s) { return road_class(s.vClosureClass, 4); });
}

// The class is a byte in the record and is widened to SHORT on the way out, so the field is named
// by member pointer instead of being read through a lambda.
HRESULT face::get_PlanarityClass(SHORT *value) { return read_byte(value, &GBspSurface::planarityClass); }

HRESULT face::get_ParamBoundaryCount(LONG *count) {
    return read_value(count, [](const GBspSurface &s) { return LONG(s.paramBoundaryCount); });
}

HRESULT face::get_Tolerance(double *tolerance) {
    return read_value(tolerance, [](const GBspSurface &s) { return s.surfaceTolerance; });
}

HRESULT face::GetPole(LONG index, double *x, double *y, double *z, double *weight) {
    if (index < 0)
        return E_INVALIDARG;
    // One index runs over the whole net, so the bound is the product of the two counts: with 4 by
    // 5 poles, index 19 is still inside and 20 is not.
    return read(
        [&](const GBspSurface &s) { return road_get_pole(s.poles, s.weights, pole_count(s), index, x, y, z, weight); },
        x, y, z, weight);
}

HRESULT face::SetPole(LONG index, double x, double y, double z, double weight) {
    return change(index < 0 ? E_INVALIDARG : S_OK, {}, [&](record_copy<geometry> &copy) {
        GBspSurface &s = copy.get();
        HRESULT hr = road_set_pole(s.poles, s.weights, pole_count(s), index, la_point(x, y, z), weight);
        // The changed copy is handed back only when the pole was accepted; on failure the error is
        // returned and the geometry is left as it was.
        return FAILED(hr) ? hr : copy.set();
    });
}

// Serves both directions: the caller names the knot array and its count as members, and they are
// looked up in the record that read supplies. The two must belong to the same direction, or the
// index would be tested against the wrong array's length.
HRESULT face::get_knot(double *GBspSurface::*knots, std::uint32_t GBspSurface::*count, LONG index, double *value) {
    if (index < 0)
        return E_INVALIDARG;
    return read([&](const GBspSurface &s) { return road_get_knot(s.*knots, s.*count, index, value); }, value);
}

HRESULT face::GetUKnot(LONG index, double *value) {
    return get_knot(&GBspSurface::uKnots, &GBspSurface::uKnotCount, index, value);
}

HRESULT face::GetVKnot(LONG index, double *value) {
    return get_knot(&GBspSurface::vKnots, &GBspSurface::vKnotCount, index, value);
}
