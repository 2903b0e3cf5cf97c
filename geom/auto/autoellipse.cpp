// The ellipse's and the arc's geometry automation (autogeometry.h). The arc's record begins
// with the whole ellipse record, so the two share every operation but their own.
#include "geom/auto/autogeometry.h"

#include "platform/geomlib/curvelib2d1.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double two_pi = 2.0 * std::numbers::pi;

double major_radius(const GEllipse &e) { return la_length(la_as_vector(e.majorAxis)); }

Vector3d scaled(const Vector3d &v, double factor) { return la_vector(factor * v.x, factor * v.y, factor * v.z); }

// minor axis = axisRatio * (unit normal x majorAxis)
Vector3d minor_axis(const GEllipse &e) {
    return scaled(la_cross(la_unit(la_as_vector(e.normal)), la_as_vector(e.majorAxis)), e.axisRatio);
}

// The ratio after the major radius changed from old_major to new_major: the minor radius
// stays, the ratio at most 1; a circle stays a circle.
double ratio_after(const GEllipse &e, double old_major, double new_major) {
    if (e.axisRatio == 1.0)
        return 1.0;
    return std::min(1.0, old_major * e.axisRatio / new_major);
}

// Refuses a length or radius that is negative or not above the tolerance.
HRESULT check_radius(double value) { return value < 0.0 || !(value > la_tolerance()) ? E_INVALIDARG : S_OK; }

// The arc's stored end angle and the angle a script sees (direction 1: to stored, 0: back).
HRESULT convert(const GArc &arc, double angle, int direction, double *out) {
    int status = CL_OK;
    *out = c2d_ellipse_angle(major_radius(arc), arc.axisRatio, angle, direction, &status);
    return auto_library(status);
}

} // namespace

template <class Own, int K>
HRESULT ellipse_face<Own, K>::put_MajorRadius(double value) {
    return this->change(check_radius(value), {.logs = true}, [&](auto &copy) {
        GEllipse &e = copy.get();
        // A major axis along the normal (or of no length) has no direction in the ellipse's
        // plane to take the radius along.
        if (!(la_length(minor_axis({e.center, e.normal, e.majorAxis, 1.0})) > la_tolerance()))
            return E_INVALIDARG;
        double old_major = major_radius(e);
        e.majorAxis = la_as_point(scaled(la_unit(la_as_vector(e.majorAxis)), value));
        e.axisRatio = ratio_after(e, old_major, value);
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::get_MajorRadius(double *value) {
    return this->read_value(value, [](const GEllipse &e) { return major_radius(e); });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::put_MinorRadius(double value) {
    return this->change(check_radius(value), {.logs = true}, [&](auto &copy) {
        GEllipse &e = copy.get();
        double major = major_radius(e);
        if (value > major)
            return E_INVALIDARG;
        e.axisRatio = value / major;
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::get_MinorRadius(double *value) {
    return this->read_value(value, [](const GEllipse &e) { return major_radius(e) * e.axisRatio; });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::put_AxisRatio(double value) {
    return this->change(value <= 0.0 || value > 1.0 ? E_INVALIDARG : S_OK, {.logs = true}, [&](auto &copy) {
        copy.get().axisRatio = value;
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::get_AxisRatio(double *value) {
    return this->read_value(value, [](const GEllipse &e) { return e.axisRatio; });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::GetCenter(double *x, double *y, double *z) {
    return this->read_xyz(x, y, z, [](const GEllipse &e) { return e.center; });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::SetCenter(double x, double y, double z) {
    return this->change(S_OK, {}, [&](auto &copy) {
        copy.get().center = la_point(x, y, z);
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::GetMajorAxis(double *x, double *y, double *z) {
    return this->read_xyz(x, y, z, [](const GEllipse &e) { return e.majorAxis; });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::SetMajorAxis(double x, double y, double z) {
    Vector3d axis = la_vector(x, y, z);
    return this->change(la_length(axis) < la_tolerance() ? E_INVALIDARG : S_OK, {}, [&](auto &copy) {
        GEllipse &e = copy.get();
        double old_major = major_radius(e);
        e.majorAxis = la_as_point(axis);
        e.axisRatio = ratio_after(e, old_major, la_length(axis));
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::GetMinorAxis(double *x, double *y, double *z) {
    return this->read_xyz(x, y, z, [](const GEllipse &e) { return la_as_point(minor_axis(e)); });
}

// The major radius stays: the major axis turns to v x unit normal, and the ratio becomes
// |v| / major radius, above 1 for a v longer than the major axis.
template <class Own, int K>
HRESULT ellipse_face<Own, K>::SetMinorAxis(double x, double y, double z) {
    Vector3d axis = la_vector(x, y, z);
    return this->change(la_length(axis) < la_tolerance() ? E_INVALIDARG : S_OK, {}, [&](auto &copy) {
        GEllipse &e = copy.get();
        double major = major_radius(e);
        Vector3d along = la_unit(la_cross(axis, la_unit(la_as_vector(e.normal))));
        e.axisRatio = la_length(axis) / major;
        e.majorAxis = la_as_point(scaled(along, major));
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::GetNormal(double *x, double *y, double *z) {
    return this->read_xyz(x, y, z, [](const GEllipse &e) { return e.normal; });
}

// The normal is stored as given; the major axis is projected into the new plane.
template <class Own, int K>
HRESULT ellipse_face<Own, K>::SetNormal(double x, double y, double z) {
    Vector3d normal = la_vector(x, y, z);
    double length = la_length(normal);
    return this->change(length < 0.95 || length > 1.05 ? E_INVALIDARG : S_OK, {}, [&](auto &copy) {
        GEllipse &e = copy.get();
        Vector3d n = la_unit(normal);
        e.normal = la_as_point(normal);
        e.majorAxis = la_as_point(la_cross(la_cross(n, la_as_vector(e.majorAxis)), n));
        return copy.set();
    });
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::GetGeometry(typename curve_face<Own, K>::record *record) {
    return this->get_geometry(record);
}

template <class Own, int K>
HRESULT ellipse_face<Own, K>::SetGeometry(const typename curve_face<Own, K>::record *record) {
    return this->set_geometry(record);
}

template struct ellipse_face<IZEllipseGeometryAuto, 3>;
template struct ellipse_face<IZArcGeometryAuto, 4>;

// ---- The ellipse's own ----

HRESULT geometry_auto_face<3>::get_Area(double *area) {
    return read_value(area, [](const GEllipse &e) {
        double major = major_radius(e);
        return std::numbers::pi * major * (major * e.axisRatio);
    });
}

HRESULT geometry_auto_face<3>::get_EllipseTest(SHORT *answer) {
    return read(
        [&](const GEllipse &e) {
            int test = 0, status = CL_OK;
            cl_ellipse_is_circle(&e, &test, &status);
            return road_answer(test, status, answer);
        },
        answer);
}

// ---- The arc's own ----

HRESULT geometry_auto_face<4>::put_StartAngle(double value) {
    return change(std::fabs(value) > two_pi ? E_INVALIDARG : S_OK, {.logs = true}, [&](auto &copy) {
        GArc &arc = copy.get();
        double end = 0.0;
        HRESULT hr = convert(arc, arc.endAngle, 0, &end);
        if (SUCCEEDED(hr))
            hr = convert(arc, end - arc.startAngle + value, 1, &end);
        if (FAILED(hr))
            return hr;
        arc.startAngle = value;
        arc.endAngle = end;
        return copy.set();
    });
}

HRESULT geometry_auto_face<4>::get_StartAngle(double *value) {
    return read_value(value, [](const GArc &arc) { return arc.startAngle; });
}

HRESULT geometry_auto_face<4>::put_SweepAngle(double value) {
    return change(value <= 0.0 || value > two_pi ? E_INVALIDARG : S_OK, {.logs = true}, [&](auto &copy) {
        GArc &arc = copy.get();
        double end = 0.0;
        HRESULT hr = convert(arc, arc.startAngle + value, 1, &end);
        if (FAILED(hr))
            return hr;
        if (end > two_pi)
            return E_INVALIDARG;
        arc.endAngle = end;
        return copy.set();
    });
}

HRESULT geometry_auto_face<4>::get_SweepAngle(double *value) {
    return read(
        [&](const GArc &arc) {
            double end = 0.0;
            HRESULT hr = convert(arc, arc.endAngle, 0, &end);
            if (SUCCEEDED(hr))
                *value = end - arc.startAngle;
            return hr;
        },
        value);
}
