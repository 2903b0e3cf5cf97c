// What the cone, the sphere and the torus add to the bounded surfaces' operations
// (autosurface.h); the plane adds nothing of its own.
#include "geom/auto/autosurface.h"

#include <cmath>

namespace {

using cone_face = geometry_auto_face<8>;
using sphere_face = geometry_auto_face<10>;
using torus_face = geometry_auto_face<11>;

// The half angles a cone takes lie strictly between these.
constexpr double right_angle = 1.5707963267948966;

// Refuses a torus radius that is negative or not above the tolerance.
HRESULT check_torus_radius(double value) { return value < 0.0 || !(value > la_tolerance()) ? E_INVALIDARG : S_OK; }

} // namespace

// ---- The cone ----

// The pair keeps its sign: the sense does not change.
HRESULT cone_face::put_HalfAngle(double angle) {
    HRESULT checked = angle > -right_angle && angle < right_angle ? S_OK : E_INVALIDARG;
    return change(checked, {.logs = true}, [&](record_copy<geometry> &copy) {
        GCone &cone = copy.get();
        double sign = cone.cosHalfAngle < 0.0 ? -1.0 : 1.0;
        cone.sinHalfAngle = sign * std::sin(angle);
        cone.cosHalfAngle = sign * std::cos(angle);
        return copy.set();
    });
}

// arcsin |s|, negative when s and c have strictly opposite signs; 0 for a zero s.
HRESULT cone_face::get_HalfAngle(double *angle) {
    return read_value(angle, [](const GCone &cone) {
        double s = cone.sinHalfAngle, c = cone.cosHalfAngle;
        if (s == 0.0)
            return 0.0;
        double a = std::asin(std::fabs(s));
        return (s < 0.0 && c > 0.0) || (c < 0.0 && s > 0.0) ? -a : a;
    });
}

// Both terms are negated when the sense changes; a zero cosine is left alone.
HRESULT cone_face::put_Sense(SHORT sense) {
    return change(S_OK, {.logs = true}, [&](record_copy<geometry> &copy) {
        GCone &cone = copy.get();
        if ((sense && cone.cosHalfAngle < 0.0) || (!sense && cone.cosHalfAngle > 0.0)) {
            cone.sinHalfAngle = -cone.sinHalfAngle;
            cone.cosHalfAngle = -cone.cosHalfAngle;
        }
        return copy.set();
    });
}

HRESULT cone_face::get_Sense(SHORT *sense) {
    return read_value(sense, [](const GCone &cone) { return SHORT(cone.cosHalfAngle >= 0.0 ? 1 : 0); });
}

HRESULT cone_face::get_BaseEllipse(IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IDispatch> handed;
    HRESULT hr = read([&](const GCone &cone) {
        GEllipse base = cone.base;
        return auto_new_graphic(GTypeKind::GEllipse, &base, "chconeg", 1271, nullptr, &handed);
    });
    if (SUCCEEDED(hr))
        *out = handed.detach();
    return hr;
}

// The base becomes the ellipse's record, whatever its values; a null ellipse is refused before
// the change is announced.
HRESULT cone_face::put_BaseEllipse(IUnknown *ellipse) {
    return change(ellipse ? S_OK : E_INVALIDARG, {}, [&](record_copy<geometry> &copy) {
        com_ptr<IZEllipseGeometry> given;
        HRESULT hr = ellipse->QueryInterface(IID_IZEllipseGeometry, given.put_void());
        GEllipse base{};
        if (SUCCEEDED(hr))
            hr = given->GetRecord(&base);
        if (FAILED(hr))
            return hr;
        copy.get().base = base;
        return copy.set();
    });
}

// ---- The sphere ----

// Any radius but zero, negative ones included.
HRESULT sphere_face::put_Radius(double radius) {
    return scale_to(&GSphere::radius, radius, radius == 0.0 ? E_INVALIDARG : S_OK);
}

HRESULT sphere_face::get_Radius(double *radius) {
    return read_value(radius, [](const GSphere &sphere) { return sphere.radius; });
}

// ---- The torus ----

HRESULT torus_face::put_Radius1(double radius) {
    return scale_to(&GTorus::radius1, radius, check_torus_radius(radius));
}

HRESULT torus_face::get_Radius1(double *radius) {
    return read_value(radius, [](const GTorus &torus) { return torus.radius1; });
}

HRESULT torus_face::put_Radius2(double radius) {
    return scale_to(&GTorus::radius2, radius, check_torus_radius(radius));
}

HRESULT torus_face::get_Radius2(double *radius) {
    return read_value(radius, [](const GTorus &torus) { return torus.radius2; });
}
