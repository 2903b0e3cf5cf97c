// The swept surfaces' geometry automation (autosurface.h): ruled surfaces, projections and
// revolutions, and the curves they sweep.
#include "geom/auto/autosurface.h"

#include "platform/geomlib/curvelib2d1.h"

#include <utility>

namespace {

using projection_face = geometry_auto_face<12>;
using revolution_face = geometry_auto_face<13>;

// The face's direction field becomes value, and the profile normal flag records whether it is
// parallel (with parallel; else perpendicular) to the normal of the profile's plane. A zero
// vector is refused after the change is announced, and nothing is stored.
template <class Face, class R>
HRESULT set_sweep_direction(const Face &face, Point3d R::*direction, const Vector3d &value, bool parallel) {
    return face.change(S_OK, {}, [&](record_copy<typename Face::geometry> &copy) {
        if (la_is_zero(value))
            return E_INVALIDARG;
        R &r = copy.get();
        r.*direction = la_as_point(value);
        r.profileNormalFlag = auto_profile_normal_flag(r.profile, value, parallel);
        return copy.set();
    });
}

} // namespace

// ---- What the three share ----

// A record without the curve answers S_FALSE with kind 0; a stored curve that is no curve
// kind, E_INVALIDARG. *out is written on every path (null on failure).
template <class Own, int K>
HRESULT swept_face<Own, K>::get_curve(GeomRef *record::*curve, LONG *kind, IDispatch **out) const {
    if (!kind || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IDispatch> handed;
    HRESULT hr = this->read([&](const record &r) {
        const GeomRef *stored = r.*curve;
        if (!stored) {
            *kind = 0;
            return S_FALSE;
        }
        return auto_hand_out(*stored, kind, &handed);
    });
    if (SUCCEEDED(hr))
        *out = handed.detach();
    return hr;
}

// The old curve goes (a rail with its GeomRef block; a profile with the record's contents) and
// a copy of the graphic's takes its place. The profile normal flag stays as it was. A null
// graphic is refused before the change is announced.
template <class Own, int K>
HRESULT swept_face<Own, K>::set_curve(GeomRef *record::*curve, IUnknown *graphic) const {
    provided_geometry provided;
    GeomRef *taken = nullptr; // the new curve while the record does not hold it
    HRESULT hr = this->change(graphic ? S_OK : E_INVALIDARG, {}, [&](record_copy<typename swept_face::geometry> &copy) {
        HRESULT took = auto_take_curve(graphic, &provided, &taken);
        if (FAILED(took))
            return took;
        record &r = copy.get();
        int status = CL_OK;
        if constexpr (K == 14) {
            if (GeomRef *old = std::exchange(r.*curve, nullptr)) {
                cl_free_geom(old, &status);
                c2d_free(old);
            }
        } else {
            cl_free(&r, &status);
        }
        r.*curve = std::exchange(taken, nullptr);
        return status != CL_OK ? E_FAIL : copy.set();
    });
    if (taken) {
        int status = CL_OK;
        cl_free_geom(taken, &status);
        c2d_free(taken);
    }
    return auto_released(hr, provided.release());
}

template struct swept_face<IZProjectionGeometryAuto, 12>;
template struct swept_face<IZRevolutionGeometryAuto, 13>;
template struct swept_face<IZRuledGeometryAuto, 14>;

// ---- The projection ----

// The direction keeps its line and takes the length; a negative one reverses it.
HRESULT projection_face::put_Length(double length) {
    return change(length == 0.0 ? E_INVALIDARG : S_OK, {.logs = true}, [&](record_copy<geometry> &copy) {
        GProjection &p = copy.get();
        Vector3d unit = la_unit(la_as_vector(p.direction));
        p.direction = la_point(unit.x * length, unit.y * length, unit.z * length);
        return copy.set();
    });
}

HRESULT projection_face::get_Length(double *length) {
    return read_value(length, [](const GProjection &p) { return la_length(la_as_vector(p.direction)); });
}

HRESULT projection_face::GetDirection(double *x, double *y, double *z) {
    return read_xyz(x, y, z, [](const GProjection &p) { return p.direction; });
}

HRESULT projection_face::SetDirection(double x, double y, double z) {
    return set_sweep_direction(*this, &GProjection::direction, la_vector(x, y, z), true);
}

// ---- The revolution ----

HRESULT revolution_face::put_SweepAngle(double angle) {
    return change(S_OK, {.logs = true}, [&](record_copy<geometry> &copy) {
        copy.get().sweepAngle = angle;
        return copy.set();
    });
}

HRESULT revolution_face::get_SweepAngle(double *angle) {
    return read_value(angle, [](const GRevolution &r) { return r.sweepAngle; });
}

HRESULT revolution_face::GetAxisDirection(double *x, double *y, double *z) {
    return read_xyz(x, y, z, [](const GRevolution &r) { return r.axisDirection; });
}

HRESULT revolution_face::SetAxisDirection(double x, double y, double z) {
    return set_sweep_direction(*this, &GRevolution::axisDirection, la_vector(x, y, z), false);
}

HRESULT revolution_face::GetAxisOrigin(double *x, double *y, double *z) {
    return read_xyz(x, y, z, [](const GRevolution &r) { return r.axisOrigin; });
}

HRESULT revolution_face::SetAxisOrigin(double x, double y, double z) {
    return change(S_OK, {}, [&](record_copy<geometry> &copy) {
        copy.get().axisOrigin = la_point(x, y, z);
        return copy.set();
    });
}
