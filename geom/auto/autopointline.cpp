// The point's and the line's geometry automation (autogeometry.h).
#include "geom/auto/autogeometry.h"

namespace {

using point_face = geometry_auto_face<0>;
using line_face = geometry_auto_face<1>;
using point_copy = record_copy<IZPointGeometry>;
using line_copy = record_copy<IZLineGeometry>;

// The line's point at a parameter: origin + param * the unit direction.
Point3d line_point(const GLine &line, double param) {
    Vector3d d = la_unit(la_as_vector(line.direction));
    return la_add(line.origin, la_vector(param * d.x, param * d.y, param * d.z));
}

} // namespace

// ---- The point ----

HRESULT point_face::put_coordinate(double Point3d::*axis, double value) {
    return change(S_OK, {.logs = true}, [&](point_copy &copy) {
        copy.get().position.*axis = value;
        return copy.set();
    });
}

HRESULT point_face::get_coordinate(double Point3d::*axis, double *value) {
    return read_value(value, [&](const GPoint &point) { return point.position.*axis; });
}

HRESULT point_face::put_PositionX(double value) { return put_coordinate(&Point3d::x, value); }
HRESULT point_face::get_PositionX(double *value) { return get_coordinate(&Point3d::x, value); }
HRESULT point_face::put_PositionY(double value) { return put_coordinate(&Point3d::y, value); }
HRESULT point_face::get_PositionY(double *value) { return get_coordinate(&Point3d::y, value); }
HRESULT point_face::put_PositionZ(double value) { return put_coordinate(&Point3d::z, value); }
HRESULT point_face::get_PositionZ(double *value) { return get_coordinate(&Point3d::z, value); }

HRESULT point_face::get_IsValid(SHORT *valid) {
    if (!valid)
        return E_POINTER;
    *valid = 1;
    return S_OK;
}

HRESULT point_face::GetPosition(double *x, double *y, double *z) {
    return read_xyz(x, y, z, [](const GPoint &point) { return point.position; });
}

HRESULT point_face::SetPosition(double x, double y, double z) {
    return change(S_OK, {}, [&](point_copy &copy) {
        copy.get().position = la_point(x, y, z);
        return copy.set();
    });
}

HRESULT point_face::GetGeometry(GPoint *record) {
    if (!record)
        return E_INVALIDARG;
    return read([&](const GPoint &point) {
        *record = point;
        return S_OK;
    });
}

HRESULT point_face::SetGeometry(const GPoint *record) {
    GPoint own{};
    if (record)
        own = *record;
    return change(record ? S_OK : E_INVALIDARG, {.reads = false}, [&](point_copy &copy) { return copy.set(own); });
}

// ---- The line ----

// Length, SetStartPoint, SetEndPoint and SetDirection ask for the geometry interface before
// they announce the change, and announce it for that interface.

HRESULT line_face::put_Length(double length) {
    HRESULT checked = length < 0.0 || length < la_tolerance() ? E_INVALIDARG : S_OK;
    return change(checked, {.logs = true, .interface_first = true}, [&](line_copy &copy) {
        copy.get().endParam = copy.get().startParam + length;
        return copy.set();
    });
}

HRESULT line_face::get_Length(double *length) {
    return read(
        [&](const GLine &line) {
            int status = CL_OK;
            double span = 0.0;
            cl_line_span(&line, &span, &status);
            if (status != CL_OK)
                return E_FAIL;
            *length = span;
            return S_OK;
        },
        length);
}

HRESULT line_face::get_end(bool start, double *x, double *y, double *z) {
    return read_xyz(x, y, z,
                    [&](const GLine &line) { return line_point(line, start ? line.startParam : line.endParam); });
}

// The line rebuilt from the new point to the end point that stays (or from the start point
// that stays to the new point); points no farther apart than the tolerance are refused.
HRESULT line_face::set_end(bool start, const Point3d &point) {
    return change(S_OK, {.interface_first = true}, [&](line_copy &copy) {
        GLine &line = copy.get();
        Point3d kept = line_point(line, start ? line.endParam : line.startParam);
        if (la_length(la_vector_between(point, kept)) <= la_tolerance())
            return E_INVALIDARG;
        int status = CL_OK;
        if (start)
            cl_line_from_points(&point, &kept, &line, &status);
        else
            cl_line_from_points(&kept, &point, &line, &status);
        return status == CL_OK ? copy.set() : E_FAIL;
    });
}

HRESULT line_face::GetStartPoint(double *x, double *y, double *z) { return get_end(true, x, y, z); }
HRESULT line_face::SetStartPoint(double x, double y, double z) { return set_end(true, la_point(x, y, z)); }
HRESULT line_face::GetEndPoint(double *x, double *y, double *z) { return get_end(false, x, y, z); }
HRESULT line_face::SetEndPoint(double x, double y, double z) { return set_end(false, la_point(x, y, z)); }

HRESULT line_face::GetDirection(double *x, double *y, double *z) {
    return read_xyz(x, y, z, [](const GLine &line) { return line.direction; });
}

// The line turns about its origin; its parameters stay.
HRESULT line_face::SetDirection(double x, double y, double z) {
    Direction3d direction = la_direction(x, y, z);
    return change(S_OK, {.interface_first = true}, [&](line_copy &copy) {
        if (la_is_zero(direction))
            return E_INVALIDARG;
        copy.get().direction = la_as_point(direction);
        return copy.set();
    });
}

HRESULT line_face::GetGeometry(GLine *record) { return get_geometry(record); }
HRESULT line_face::SetGeometry(const GLine *record) { return set_geometry(record); }
