// Z<Kind>GeometryAuto of the surfaces: the faces of ZGeometryAuto (autoroad.h) that read and
// change their graphic's record (not part of the module's interface; the framework attaches
// them to graphics by class identifier).
//
//   bounded_face     what the bounded surfaces share: boundaries, validity, the range, the
//                    whole record (autobounded.cpp)
//   surface_face     and the surface flag, the boundary flag and the range under its own name
//                    (plane, cone, sphere, torus)
//   frame_face       and the frame (position, axis, reference direction) and the scaling of
//                    the radius puts (plane, sphere, torus)
//   centered_face    and the sphere's and torus's names for them
//   ZPlaneGeometryAuto, ZConeGeometryAuto, ZSphereGeometryAuto, ZTorusGeometryAuto
//                                                    autoquadric.cpp
//   ZBspSurfaceGeometryAuto                          autobspsurface.cpp
//   swept_face, ZRuledGeometryAuto, ZProjectionGeometryAuto, ZRevolutionGeometryAuto
//                                                    autoswept.cpp
#pragma once

#include "geom/auto/autogeometry.h"

// Kind K's record ends in the surface tail: boundaries (closed complex strings), bounds mode
// and parameter range. A change hands back a changed copy of the record whole.
template <class Own, int K>
struct bounded_face : geometry_face<Own, K> {
    using typename geometry_face<Own, K>::record;
    using typename geometry_face<Own, K>::geometry;
    using geometry_face<Own, K>::geometry_face;

    HRESULT get_BoundaryCount(LONG *count) override;
    // The library's validity test with the boundaries checked.
    HRESULT get_IsValid(SHORT *valid) override;
    HRESULT AddBoundary(IUnknown *curve) override;
    HRESULT InsertBoundary(LONG index, IUnknown *curve) override;
    HRESULT Boundary(LONG index, IDispatch **out) override;
    HRESULT ReplaceBoundary(LONG index, IUnknown *curve) override;
    HRESULT RemoveBoundary(LONG index) override;
    HRESULT GetGeometry(record **out) override { return this->get_geometry(out); }
    HRESULT SetGeometry(const record *in) override { return this->set_geometry(in); }

  protected:
    // The range type (the bounds mode 1 to 3, else 0) and the parameter range.
    HRESULT get_range(LONG *type, double *u_low, double *v_low, double *u_high, double *v_high) const;
    // Logs.
    HRESULT set_range(LONG type, double u_low, double v_low, double u_high, double v_high) const;

  private:
    // How an edit lays out the new boundaries.
    enum class edit { add, insert, replace, remove };
    HRESULT edit_boundaries(edit kind, LONG index, IUnknown *curve) const;
};

template <class Own, int K>
struct surface_face : bounded_face<Own, K> {
    using bounded_face<Own, K>::bounded_face;

    HRESULT put_SurfaceFlag(SHORT flag) override { return this->put_yes_no(&surface_face::record::surfaceFlag, flag); }
    HRESULT get_SurfaceFlag(SHORT *flag) override { return this->read_byte(flag, &surface_face::record::surfaceFlag); }
    HRESULT GetRange(LONG *type, double *u_low, double *v_low, double *u_high, double *v_high) override {
        return this->get_range(type, u_low, v_low, u_high, v_high);
    }
    HRESULT SetRange(LONG type, double u_low, double v_low, double u_high, double v_high) override {
        return this->set_range(type, u_low, v_low, u_high, v_high);
    }

  protected:
    // put BoundaryFlag (cone, sphere, torus): only while the bounds mode is 2; logs.
    HRESULT put_boundary_flag(SHORT flag) const {
        return this->change(S_OK, {.logs = true}, [&](auto &copy) {
            auto &r = copy.get();
            if (r.boundsMode != 2)
                return E_INVALIDARG;
            r.boundaryFlag = flag ? 1 : 0;
            return copy.set();
        });
    }
    HRESULT get_boundary_flag(SHORT *flag) const { return this->read_byte(flag, &surface_face::record::boundaryFlag); }
};

// The frame of kind K's record: its position, axis and reference direction fields.
template <int K>
struct surface_frame;
template <>
struct surface_frame<7> {
    static constexpr Point3d GPlane::*position = &GPlane::origin;
    static constexpr Point3d GPlane::*axis = &GPlane::normal;
    static constexpr Point3d GPlane::*ref = &GPlane::refDirection;
};
template <>
struct surface_frame<10> {
    static constexpr Point3d GSphere::*position = &GSphere::center;
    static constexpr Point3d GSphere::*axis = &GSphere::axis;
    static constexpr Point3d GSphere::*ref = &GSphere::refDirection;
};
template <>
struct surface_frame<11> {
    static constexpr Point3d GTorus::*position = &GTorus::center;
    static constexpr Point3d GTorus::*axis = &GTorus::axis;
    static constexpr Point3d GTorus::*ref = &GTorus::refDirection;
};

// The frame changes have the graphic transform its whole record in place (boundaries
// included) by the rigid motion that carries the old frame onto the new one; they do not log.
template <class Own, int K>
struct frame_face : surface_face<Own, K> {
    using frame = surface_frame<K>;
    using typename surface_face<Own, K>::record;
    using surface_face<Own, K>::surface_face;

    HRESULT GetRefDirection(double *x, double *y, double *z) override {
        return this->read_xyz(x, y, z, [](const record &r) { return r.*frame::ref; });
    }
    // Perpendicular to the axis: the surface turns about the axis.
    HRESULT SetRefDirection(double x, double y, double z) override;

  protected:
    HRESULT get_position(double *x, double *y, double *z) const {
        return this->read_xyz(x, y, z, [](const record &r) { return r.*frame::position; });
    }
    // The surface moves so that its position is the point.
    HRESULT set_position(double x, double y, double z) const;
    HRESULT get_axis(double *x, double *y, double *z) const {
        return this->read_xyz(x, y, z, [](const record &r) { return r.*frame::axis; });
    }
    // The surface turns about the reference direction until its axis points along the part
    // of the direction perpendicular to it; with perpendicular, a direction that is not
    // perpendicular to the reference direction is refused.
    HRESULT set_axis(double x, double y, double z, bool perpendicular) const;
    // The whole surface scaled about the coordinate origin by value / the field's value, so
    // that the field reaches value, its sign included; checked is the kind's check of value.
    // A field of 0 (a new surface) takes value as it is. Logs.
    HRESULT scale_to(double record::*field, double value, HRESULT checked) const;

  private:
    // moved (Point3d &position, Direction3d &ref, Direction3d &axis) -> HRESULT changes the
    // frame, or refuses.
    template <class Moved>
    HRESULT move_frame(Moved &&moved) const;
};

template <>
struct geometry_auto_face<7> final : frame_face<IZPlaneGeometryAuto, 7> {
    using frame_face::frame_face;
    HRESULT GetOrigin(double *x, double *y, double *z) override { return get_position(x, y, z); }
    HRESULT SetOrigin(double x, double y, double z) override { return set_position(x, y, z); }
    HRESULT GetNormal(double *x, double *y, double *z) override { return get_axis(x, y, z); }
    HRESULT SetNormal(double x, double y, double z) override { return set_axis(x, y, z, true); }
};

template <>
struct geometry_auto_face<8> final : surface_face<IZConeGeometryAuto, 8> {
    using surface_face::surface_face;
    HRESULT put_HalfAngle(double angle) override;
    HRESULT get_HalfAngle(double *angle) override;
    HRESULT put_BoundaryFlag(SHORT flag) override { return put_boundary_flag(flag); }
    HRESULT get_BoundaryFlag(SHORT *flag) override { return get_boundary_flag(flag); }
    HRESULT put_Sense(SHORT sense) override;
    HRESULT get_Sense(SHORT *sense) override;
    HRESULT get_BaseEllipse(IDispatch **out) override;
    HRESULT put_BaseEllipse(IUnknown *ellipse) override;
};

template <>
struct geometry_auto_face<9> final : bounded_face<IZBspSurfaceGeometryAuto, 9> {
    using bounded_face::bounded_face;
    HRESULT get_PoleCount(LONG *count) override;
    HRESULT get_UPoleCount(LONG *count) override;
    HRESULT get_VPoleCount(LONG *count) override;
    HRESULT put_UOrder(LONG) override { return E_NOTIMPL; }
    HRESULT get_UOrder(LONG *order) override;
    HRESULT put_VOrder(LONG) override { return E_NOTIMPL; }
    HRESULT get_VOrder(LONG *order) override;
    HRESULT get_UKnotCount(LONG *count) override;
    HRESULT get_VKnotCount(LONG *count) override;
    HRESULT get_IsPlanar(SHORT *planar) override;
    HRESULT get_UClosureClass(LONG *value) override;
    HRESULT get_VClosureClass(LONG *value) override;
    HRESULT get_UClosureCode(LONG *value) override;
    HRESULT get_VClosureCode(LONG *value) override;
    HRESULT get_PlanarityClass(SHORT *value) override;
    HRESULT get_ParamBoundaryCount(LONG *count) override;
    HRESULT get_Tolerance(double *tolerance) override;
    HRESULT GetBounds(LONG *type, double *u_low, double *v_low, double *u_high, double *v_high) override {
        return get_range(type, u_low, v_low, u_high, v_high);
    }
    HRESULT SetBounds(LONG type, double u_low, double v_low, double u_high, double v_high) override {
        return set_range(type, u_low, v_low, u_high, v_high);
    }
    HRESULT AddParamBoundary(LONG) override { return E_NOTIMPL; }
    HRESULT InsertParamBoundary(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ParamBoundary(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT ReplaceParamBoundary(LONG, LONG) override { return E_NOTIMPL; }
    HRESULT RemoveParamBoundary(LONG) override { return E_NOTIMPL; }
    HRESULT GetPole(LONG index, double *x, double *y, double *z, double *weight) override;
    // The classes stay as they were.
    HRESULT SetPole(LONG index, double x, double y, double z, double weight) override;
    HRESULT InsertPole(LONG, double, double, double, double) override { return E_NOTIMPL; }
    HRESULT AddPole(double, double, double, double) override { return E_NOTIMPL; }
    HRESULT RemovePole(LONG) override { return E_NOTIMPL; }
    HRESULT GetUKnot(LONG index, double *value) override;
    HRESULT AddUKnot(double) override { return E_NOTIMPL; }
    HRESULT InsertUKnot(LONG, double) override { return E_NOTIMPL; }
    HRESULT RemoveUKnot(LONG) override { return E_NOTIMPL; }
    HRESULT GetVKnot(LONG index, double *value) override;
    HRESULT AddVKnot(double) override { return E_NOTIMPL; }
    HRESULT InsertVKnot(LONG, double) override { return E_NOTIMPL; }
    HRESULT RemoveVKnot(LONG) override { return E_NOTIMPL; }

  private:
    HRESULT get_knot(double *GBspSurface::*knots, std::uint32_t GBspSurface::*count, LONG index, double *value);
};

// What the sphere and the torus name alike: the boundary flag, the centre, the axis.
template <class Own, int K>
struct centered_face : frame_face<Own, K> {
    using frame_face<Own, K>::frame_face;
    HRESULT put_BoundaryFlag(SHORT flag) override { return this->put_boundary_flag(flag); }
    HRESULT get_BoundaryFlag(SHORT *flag) override { return this->get_boundary_flag(flag); }
    HRESULT GetCenter(double *x, double *y, double *z) override { return this->get_position(x, y, z); }
    HRESULT SetCenter(double x, double y, double z) override { return this->set_position(x, y, z); }
    HRESULT GetAxis(double *x, double *y, double *z) override { return this->get_axis(x, y, z); }
};

template <>
struct geometry_auto_face<10> final : centered_face<IZSphereGeometryAuto, 10> {
    using centered_face::centered_face;
    HRESULT put_Radius(double radius) override;
    HRESULT get_Radius(double *radius) override;
    HRESULT SetAxis(double x, double y, double z) override { return set_axis(x, y, z, true); }
};

// The torus's axis needs no perpendicular direction.
template <>
struct geometry_auto_face<11> final : centered_face<IZTorusGeometryAuto, 11> {
    using centered_face::centered_face;
    HRESULT put_Radius1(double radius) override;
    HRESULT get_Radius1(double *radius) override;
    HRESULT put_Radius2(double radius) override;
    HRESULT get_Radius2(double *radius) override;
    HRESULT SetAxis(double x, double y, double z) override { return set_axis(x, y, z, false); }
};

// What the swept surfaces share: the surface code and flag, the validity test, the whole
// record, and their curves (a GeomRef block of the record each).
template <class Own, int K>
struct swept_face : valid_face<Own, K> {
    using typename valid_face<Own, K>::record;
    using valid_face<Own, K>::valid_face;

    HRESULT get_SurfaceCode(SHORT *code) override { return this->read_byte(code, &swept_face::record::surfaceCode); }
    HRESULT put_SurfaceFlag(SHORT flag) override { return this->put_yes_no(&swept_face::record::surfaceFlag, flag); }
    HRESULT get_SurfaceFlag(SHORT *flag) override { return this->read_byte(flag, &swept_face::record::surfaceFlag); }
    HRESULT GetGeometry(record **out) override { return this->get_geometry(out); }
    HRESULT SetGeometry(const record *in) override { return this->set_geometry(in); }

  protected:
    // A new curve graphic holding a copy of the curve, and its kind code.
    HRESULT get_curve(GeomRef *record::*curve, LONG *kind, IDispatch **out) const;
    // The curve becomes a copy of the graphic's.
    HRESULT set_curve(GeomRef *record::*curve, IUnknown *graphic) const;
};

template <>
struct geometry_auto_face<12> final : swept_face<IZProjectionGeometryAuto, 12> {
    using swept_face::swept_face;
    HRESULT get_ProfileNormalFlag(SHORT *flag) override { return read_byte(flag, &GProjection::profileNormalFlag); }
    HRESULT put_Length(double length) override;
    HRESULT get_Length(double *length) override;
    HRESULT GetProfile(LONG *kind, IDispatch **out) override { return get_curve(&GProjection::profile, kind, out); }
    HRESULT SetProfile(IUnknown *graphic) override { return set_curve(&GProjection::profile, graphic); }
    HRESULT GetDirection(double *x, double *y, double *z) override;
    HRESULT SetDirection(double x, double y, double z) override;
};

template <>
struct geometry_auto_face<13> final : swept_face<IZRevolutionGeometryAuto, 13> {
    using swept_face::swept_face;
    HRESULT get_ProfileNormalFlag(SHORT *flag) override { return read_byte(flag, &GRevolution::profileNormalFlag); }
    HRESULT put_SweepAngle(double angle) override;
    HRESULT get_SweepAngle(double *angle) override;
    HRESULT GetProfile(LONG *kind, IDispatch **out) override { return get_curve(&GRevolution::profile, kind, out); }
    HRESULT SetProfile(IUnknown *graphic) override { return set_curve(&GRevolution::profile, graphic); }
    HRESULT GetAxisDirection(double *x, double *y, double *z) override;
    HRESULT SetAxisDirection(double x, double y, double z) override;
    HRESULT GetAxisOrigin(double *x, double *y, double *z) override;
    HRESULT SetAxisOrigin(double x, double y, double z) override;
};

template <>
struct geometry_auto_face<14> final : swept_face<IZRuledGeometryAuto, 14> {
    using swept_face::swept_face;
    HRESULT GetCurve1(LONG *kind, IDispatch **out) override { return get_curve(&GRuled::curve1, kind, out); }
    HRESULT SetCurve1(IUnknown *graphic) override { return set_curve(&GRuled::curve1, graphic); }
    HRESULT GetCurve2(LONG *kind, IDispatch **out) override { return get_curve(&GRuled::curve2, kind, out); }
    HRESULT SetCurve2(IUnknown *graphic) override { return set_curve(&GRuled::curve2, graphic); }
};
