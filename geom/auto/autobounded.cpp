// The operations that the plane, the cone, the sphere, the torus and the b-spline surface share
// (autosurface.h): boundaries, validity, the range, the frame and the scaling.
#include "geom/auto/autosurface.h"

#include "platform/geomlib/curvelib2d1.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Where a failed creation in Boundary is reported from.
struct report_source {
    const char *module;
    int line;
};

constexpr report_source boundary_source(int kind) {
    switch (kind) {
    case 7: return {"chplaneg", 730};
    case 8: return {"chconeg", 1011};
    case 9: return {"chbspsfg", 1287};
    case 10: return {"chspherg", 885};
    default: return {"chtorusg", 963};
    }
}

// The second direction of a frame as the math library takes it: unit(axis) x unit(ref).
Direction3d second_direction(const Direction3d &axis, const Direction3d &ref) {
    return la_cross(la_unit(axis), la_unit(ref));
}

} // namespace

// ---- bounded_face ----

template <class Own, int K>
HRESULT bounded_face<Own, K>::get_BoundaryCount(LONG *count) {
    return this->read_value(count, [](const record &r) { return LONG(r.boundaryCount); });
}

template <class Own, int K>
HRESULT bounded_face<Own, K>::get_IsValid(SHORT *valid) {
    return this->read(
        [&](const record &r) {
            int answer = 0, status = CL_OK;
            cl_valid(&r, 1, &answer, &status);
            return road_answer(answer, status, valid);
        },
        valid);
}

// A new complex string graphic of its own holding a copy of boundary index.
template <class Own, int K>
HRESULT bounded_face<Own, K>::Boundary(LONG index, IDispatch **out) {
    if (index < 0)
        return E_INVALIDARG;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IDispatch> handed;
    HRESULT hr = this->read([&](const record &r) {
        if (!road_below(index, r.boundaryCount))
            return E_INVALIDARG;
        GComplexString copied{};
        int status = CL_OK;
        cl_copy(&r.boundaries[index], &copied, &status);
        if (status != CL_OK)
            return E_FAIL;
        constexpr report_source source = boundary_source(K);
        HRESULT made = auto_new_graphic(GTypeKind::GComplexString, &copied, source.module, source.line, nullptr,
                                        &handed);
        cl_free(&copied, &status);
        return auto_released(made, status);
    });
    if (SUCCEEDED(hr))
        *out = handed.detach();
    return hr;
}

// The given curve is a deep copy of the record of an object's IZComplexStringGeometry, and
// must be closed; no boundary is added, inserted or replaced while the bounds mode is 2. The
// new array holds deep copies of the boundaries in their new order; it replaces the copy's,
// which is handed back. A null curve and a negative index of insert and replace are refused
// before the change is announced; replace takes index 0 of an empty list, and an index of a
// boundary otherwise. Removing the last boundary of a surface bounded by its boundaries (mode
// 2) leaves it in mode 0, which needs none.
template <class Own, int K>
HRESULT bounded_face<Own, K>::edit_boundaries(edit kind, LONG index, IUnknown *curve) const {
    HRESULT checked = S_OK;
    if ((kind == edit::insert || kind == edit::replace) && index < 0)
        checked = E_INVALIDARG;
    else if (kind != edit::remove && !curve)
        checked = E_INVALIDARG;
    com_ptr<IZComplexStringGeometry> given;
    GComplexString *taken = nullptr; // the given curve's copy
    GComplexString *built = nullptr; // the new array while the copy does not hold it
    std::uint32_t built_count = 0;
    HRESULT hr = this->change(checked, {}, [&](record_copy<geometry> &copy) {
        record &r = copy.get();
        std::uint32_t n = r.boundaryCount;
        if (kind != edit::remove) {
            if (r.boundsMode == 2)
                return E_INVALIDARG;
            HRESULT asked = curve->QueryInterface(IID_IZComplexStringGeometry, given.put_void());
            if (SUCCEEDED(asked))
                asked = given->GetRecord(&taken);
            if (FAILED(asked))
                return asked;
            GeomRef ref{taken, GTypeKind::GComplexString};
            int answer = 0, status = CL_OK;
            cl_is_closed(&ref, &answer, &status);
            if (status != CL_OK)
                return E_FAIL;
            if (!answer)
                return E_INVALIDARG;
        }
        std::uint32_t count = n;
        switch (kind) {
        case edit::add: count = n + 1; break;
        case edit::insert:
            if (index != 0 && !road_below(index, n))
                return E_INVALIDARG;
            count = n + 1;
            break;
        case edit::replace:
            if (index != 0 && !road_below(index, n))
                return E_INVALIDARG;
            count = std::max(n, 1u);
            break;
        case edit::remove:
            if (!road_below(index, n))
                return E_INVALIDARG;
            count = n - 1;
            break;
        }
        if (count > 0) {
            built = static_cast<GComplexString *>(c2d_alloc(std::size_t(count) * sizeof(GComplexString)));
            if (!built)
                return E_OUTOFMEMORY;
        }
        std::uint32_t at = kind == edit::add ? n : std::uint32_t(index);
        for (std::uint32_t p = 0; p < count; ++p) {
            const GComplexString *source = taken;
            if (kind == edit::remove)
                source = &r.boundaries[p < at ? p : p + 1];
            else if (p < at || (p > at && kind == edit::replace))
                source = &r.boundaries[p];
            else if (p > at)
                source = &r.boundaries[p - 1];
            int status = CL_OK;
            cl_copy(source, &built[p], &status);
            if (status != CL_OK)
                return E_FAIL;
            built_count = p + 1;
        }
        int status = CL_OK;
        cl_free_boundaries(&r.boundaries, &r.boundaryCount, &status);
        r.boundaries = std::exchange(built, nullptr);
        r.boundaryCount = std::exchange(built_count, 0);
        if (status != CL_OK)
            return E_FAIL;
        if (r.boundaryCount == 0 && r.boundsMode == 2)
            r.boundsMode = 0;
        return copy.set();
    });
    int status = CL_OK;
    if (built)
        cl_free_boundaries(&built, &built_count, &status);
    hr = auto_released(hr, status);
    status = CL_OK;
    if (taken)
        cl_release(taken, &status);
    return auto_released(hr, status);
}

template <class Own, int K>
HRESULT bounded_face<Own, K>::AddBoundary(IUnknown *curve) {
    return edit_boundaries(edit::add, 0, curve);
}
template <class Own, int K>
HRESULT bounded_face<Own, K>::InsertBoundary(LONG index, IUnknown *curve) {
    return edit_boundaries(edit::insert, index, curve);
}
template <class Own, int K>
HRESULT bounded_face<Own, K>::ReplaceBoundary(LONG index, IUnknown *curve) {
    return edit_boundaries(edit::replace, index, curve);
}
template <class Own, int K>
HRESULT bounded_face<Own, K>::RemoveBoundary(LONG index) {
    return edit_boundaries(edit::remove, index, nullptr);
}

template <class Own, int K>
HRESULT bounded_face<Own, K>::get_range(LONG *type, double *u_low, double *v_low, double *u_high,
                                        double *v_high) const {
    return this->read(
        [&](const record &r) {
            *type = road_class(r.boundsMode, 3);
            *u_low = r.uMin;
            *v_low = r.vMin;
            *u_high = r.uMax;
            *v_high = r.vMax;
            return S_OK;
        },
        type, u_low, v_low, u_high, v_high);
}

// Types 2 and 3 need a range of at least the tolerance in u and in v, type 2 a boundary; any
// other type is stored as 0. The range is stored whatever the type.
template <class Own, int K>
HRESULT bounded_face<Own, K>::set_range(LONG type, double u_low, double v_low, double u_high, double v_high) const {
    double tolerance = la_tolerance();
    bool ranged = u_high - u_low >= tolerance && v_high - v_low >= tolerance;
    HRESULT checked = (type == 2 || type == 3) && !ranged ? E_INVALIDARG : S_OK;
    return this->change(checked, {.logs = true}, [&](record_copy<geometry> &copy) {
        record &r = copy.get();
        if (type == 2 && r.boundaryCount == 0)
            return E_INVALIDARG;
        r.boundsMode = type >= 1 && type <= 3 ? std::uint8_t(type) : 0;
        r.uMin = u_low;
        r.vMin = v_low;
        r.uMax = u_high;
        r.vMax = v_high;
        return copy.set();
    });
}

template struct bounded_face<IZPlaneGeometryAuto, 7>;
template struct bounded_face<IZConeGeometryAuto, 8>;
template struct bounded_face<IZBspSurfaceGeometryAuto, 9>;
template struct bounded_face<IZSphereGeometryAuto, 10>;
template struct bounded_face<IZTorusGeometryAuto, 11>;

// ---- frame_face ----

// The frame is (position, ref, unit(axis) x unit(ref)) for the math library, before and after;
// a status of the frame-to-frame transform (a frame without a second direction) is E_FAIL.
template <class Own, int K>
template <class Moved>
HRESULT frame_face<Own, K>::move_frame(Moved &&moved) const {
    return this->change(S_OK, {}, [&](auto &copy) {
        const record &r = copy.get();
        Point3d from = r.*frame::position, to = from;
        Direction3d from_ref = la_as_direction(r.*frame::ref), to_ref = from_ref;
        Direction3d from_axis = la_as_direction(r.*frame::axis), to_axis = from_axis;
        HRESULT hr = moved(to, to_ref, to_axis);
        if (FAILED(hr))
            return hr;
        Transform3d t;
        if (la_frame_to_frame(from, from_ref, second_direction(from_axis, from_ref), to, to_ref,
                              second_direction(to_axis, to_ref), &t) != CL_OK)
            return E_FAIL;
        return copy.transform(t);
    });
}

template <class Own, int K>
HRESULT frame_face<Own, K>::set_position(double x, double y, double z) const {
    return move_frame([&](Point3d &position, Direction3d &, Direction3d &) {
        position = la_point(x, y, z);
        return S_OK;
    });
}

template <class Own, int K>
HRESULT frame_face<Own, K>::SetRefDirection(double x, double y, double z) {
    return move_frame([&](Point3d &, Direction3d &ref, Direction3d &axis) {
        Direction3d to = la_direction(x, y, z);
        if (!la_is_perpendicular(to, la_unit(axis)))
            return E_INVALIDARG;
        ref = to;
        return S_OK;
    });
}

template <class Own, int K>
HRESULT frame_face<Own, K>::set_axis(double x, double y, double z, bool perpendicular) const {
    return move_frame([&](Point3d &, Direction3d &ref, Direction3d &axis) {
        Direction3d to = la_direction(x, y, z);
        if (perpendicular && !la_is_perpendicular(to, la_unit(ref)))
            return E_INVALIDARG;
        axis = to;
        return S_OK;
    });
}

template <class Own, int K>
HRESULT frame_face<Own, K>::scale_to(double record::*field, double value, HRESULT checked) const {
    return this->change(checked, {.logs = true}, [&](auto &copy) {
        auto &r = copy.get();
        double old = r.*field;
        if (std::fabs(old) < la_tolerance()) {
            r.*field = value;
            return copy.set();
        }
        HRESULT hr = copy.transform(la_scale(value / old));
        if (FAILED(hr))
            return hr;
        // The graphic's transform keeps the field's sign (a similarity's factor is positive),
        // so a factor below zero leaves it at -value: the field takes the value given.
        copy.release();
        hr = copy.read();
        if (FAILED(hr) || std::signbit(copy.get().*field) == std::signbit(value))
            return hr;
        copy.get().*field = value;
        return copy.set();
    });
}

template struct frame_face<IZPlaneGeometryAuto, 7>;
template struct frame_face<IZSphereGeometryAuto, 10>;
template struct frame_face<IZTorusGeometryAuto, 11>;
