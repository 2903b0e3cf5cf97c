// Z<Kind>Collection: the sixteen typed graphic collections (not part of the module's
// interface; other components reach them by class identifier).
//
//   ZCollection<K>         the collection of kind K (the index of auto_kinds)
//   collection_*           what the sixteen classes share: Application, Count, Parent, Item,
//                          _NewEnum and the common road on which every Add creates and places
//                          its graphic
//
// A collection is an extension of an owner, its container (variant C of ZAutoObject): Count,
// Item by position and _NewEnum see the container's members whose class is the kind's geometry
// type class; a collection without a container answers them DISP_E_PARAMNOTFOUND and places
// the graphics it adds under the active document's default owner.
#pragma once

#include "geom/auto/auto_interfaces.h"
#include "geom/auto/autoadd.h"
#include "geom/auto/automodule.h"

// The application as IDispatch, null when none runs; always S_OK (E_POINTER for a null out).
HRESULT collection_application(IDispatch **out);
HRESULT collection_count(IUnknown *container, int kind, LONG *count);
HRESULT collection_parent(IUnknown *container, IDispatch **out);
HRESULT collection_item(IUnknown *container, int kind, VARIANT index, IDispatch **out);
HRESULT collection_new_enum(IUnknown *container, int kind, IUnknown **out);

// The common road of an Add of kind: creates the kind's geometry type object by class
// identifier (a failure is reported with the collection's module name and line), copies record
// into it, attaches the kind's graphic extension, and unless no_insert (null: no such flag;
// VT_ERROR: absent) is true places the graphic: into the container with the current 3D style,
// or under the active document's default owner without one; then announces it with recompute.
// *out receives the extension's IDispatch, null on failure. E_POINTER for a null out.
HRESULT collection_add(IUnknown *container, int kind, const void *record, const VARIANT *no_insert, int line,
                       IDispatch **out);

// The source lines that the kinds' AddFromRecord report a failed creation with.
inline constexpr int collection_record_lines[16] = {324, 409, 366, 365, 244, 530, 390, 380,
                                                    478, 549, 352, 343, 389, 397, 402, 244};

// Slots 3 to 7 and AddFromRecord of kind K's own interface Own, over the collection Object.
template <class Own, class Record, int K, class Object>
struct collection_face : auto_face<Own, Object> {
    using auto_face<Own, Object>::auto_face;
    IUnknown *container() const { return this->object->container(); }

    HRESULT get_Application(IDispatch **out) override { return collection_application(out); }
    HRESULT get_Count(LONG *count) override { return collection_count(container(), K, count); }
    HRESULT get_Parent(IDispatch **out) override { return collection_parent(container(), out); }
    HRESULT Item(VARIANT index, IDispatch **out) override { return collection_item(container(), K, index, out); }
    HRESULT get__NewEnum(IUnknown **out) override { return collection_new_enum(container(), K, out); }
    HRESULT AddFromRecord(const Record *record, IDispatch **out) override {
        return collection_add(container(), K, record, nullptr, collection_record_lines[K], out);
    }
};

template <int K>
struct collection_kind;

// The faces of the kinds: their Add slots before AddFromRecord.
#define AUTO_FACE(Kind, K, Record)                                                                                     \
    template <class Object>                                                                                            \
    struct Kind##_face final : collection_face<IZ##Kind##Collection, Record, K, Object> {                              \
        using face_base = collection_face<IZ##Kind##Collection, Record, K, Object>;                                    \
        using face_base::face_base;

AUTO_FACE(Point, 0, GPoint)
HRESULT Add(double x, double y, double z, VARIANT NoInsert, IDispatch **out) override {
    return add_point(this->container(), {x, y, z}, &NoInsert, out);
}
}
;
AUTO_FACE(Line, 1, GLine)
HRESULT Add(double x1, double y1, double z1, double x2, double y2, double z2, VARIANT NoInsert,
            IDispatch **out) override {
    return add_line(this->container(), la_point(x1, y1, z1), la_point(x2, y2, z2), &NoInsert, out);
}
HRESULT AddByDirection(double x, double y, double z, double dx, double dy, double dz, double end, VARIANT NoInsert,
                       IDispatch **out) override {
    return add_line_by_direction(this->container(), {x, y, z}, {dx, dy, dz}, end, &NoInsert, out);
}
}
;
AUTO_FACE(LineString, 2, GLineString)
HRESULT Add(LONG count, SAFEARRAY *values, VARIANT NoInsert, IDispatch **out) override {
    return add_line_string(this->container(), count, values, &NoInsert, out);
}
}
;
AUTO_FACE(Ellipse, 3, GEllipse)
HRESULT Add(double cx, double cy, double cz, double nx, double ny, double nz, double mx, double my, double mz,
            double ratio, VARIANT NoInsert, IDispatch **out) override {
    return add_ellipse(this->container(), {{cx, cy, cz}, {nx, ny, nz}, {mx, my, mz}, ratio}, &NoInsert, out);
}
HRESULT AddCircle(double, double, double, double, double, double, double, VARIANT, IDispatch **) override {
    return E_NOTIMPL;
}
}
;
AUTO_FACE(Arc, 4, GArc)
HRESULT Add(double cx, double cy, double cz, double nx, double ny, double nz, double mx, double my, double mz,
            double ratio, double start, double sweep, VARIANT NoInsert, IDispatch **out) override {
    return add_arc(this->container(), {{cx, cy, cz}, {nx, ny, nz}, {mx, my, mz}, ratio}, start, sweep, &NoInsert, out);
}
HRESULT AddThroughThreePoints(double, double, double, double, double, double, double, double, double, VARIANT,
                              IDispatch **) override {
    return E_NOTIMPL;
}
HRESULT AddByCenterStartEnd(double, double, double, double, double, double, double, double, double, VARIANT,
                            IDispatch **) override {
    return E_NOTIMPL;
}
}
;
AUTO_FACE(BspCurve, 5, GBspCurve)
HRESULT Add(LONG order, LONG count, SAFEARRAY *poles, SAFEARRAY *weights, SAFEARRAY *knots, VARIANT NoInsert,
            IDispatch **out) override {
    return add_bspcurve(this->container(), order, count, poles, weights, knots, &NoInsert, out);
}
HRESULT AddThroughPoints(LONG order, LONG count, SAFEARRAY *points, double sx, double sy, double sz, double ex,
                         double ey, double ez, LONG mode, VARIANT NoInsert, IDispatch **out) override {
    return add_bspcurve_through_points(this->container(), order, count, points, la_vector(sx, sy, sz),
                                       la_vector(ex, ey, ez), mode, &NoInsert, out);
}
}
;
AUTO_FACE(ComplexString, 6, GComplexString)
HRESULT Add(LONG count, SAFEARRAY *members, VARIANT NoInsert, IDispatch **out) override {
    return add_complex_string(this->container(), count, members, &NoInsert, out);
}
}
;
AUTO_FACE(Plane, 7, GPlane)
HRESULT Add(LONG count, SAFEARRAY *values, VARIANT NoInsert, IDispatch **out) override {
    return add_plane(this->container(), count, values, &NoInsert, out);
}
HRESULT AddByPointAndNormal(double, double, double, double, double, double, double, VARIANT, IDispatch **) override {
    return E_NOTIMPL;
}
}
;
AUTO_FACE(Cone, 8, GCone)
HRESULT Add(IDispatch *base, double half_angle, double height, LONG boundary, LONG sense, VARIANT NoInsert,
            IDispatch **out) override {
    return add_cone(this->container(), base, half_angle, height, boundary, sense, &NoInsert, out);
}
HRESULT AddByAxis(double, double, double, double, double, double, double, double, double, VARIANT,
                  IDispatch **) override {
    return E_NOTIMPL;
}
}
;
AUTO_FACE(BspSurface, 9, GBspSurface)
HRESULT Add(LONG u_count, LONG v_count, SAFEARRAY *poles, SAFEARRAY *weights, LONG u_order, LONG v_order,
            SAFEARRAY *u_knots, SAFEARRAY *v_knots, VARIANT NoInsert, IDispatch **out) override {
    return add_bspsurface(this->container(), u_count, v_count, poles, weights, u_order, v_order, u_knots, v_knots,
                          &NoInsert, out);
}
HRESULT AddThroughRows(LONG rows, SAFEARRAY *counts, SAFEARRAY *points, LONG a, LONG b, LONG c, LONG d,
                       VARIANT NoInsert, IDispatch **out) override {
    const LONG values[4] = {a, b, c, d};
    return add_bspsurface_through_rows(this->container(), rows, counts, points, values, &NoInsert, out);
}
}
;
AUTO_FACE(Sphere, 10, GSphere)
HRESULT Add(double cx, double cy, double cz, double rx, double ry, double rz, double ax, double ay, double az,
            double radius, LONG boundary, LONG count, SAFEARRAY *values, VARIANT NoInsert, IDispatch **out) override {
    return add_sphere(this->container(), {cx, cy, cz}, {rx, ry, rz}, {ax, ay, az}, radius, boundary, count, values,
                      &NoInsert, out);
}
}
;
AUTO_FACE(Torus, 11, GTorus)
HRESULT Add(double cx, double cy, double cz, double ax, double ay, double az, double rx, double ry, double rz,
            double radius1, double radius2, LONG reserved, VARIANT NoInsert, IDispatch **out) override {
    return add_torus(this->container(), {cx, cy, cz}, {ax, ay, az}, {rx, ry, rz}, radius1, radius2, reserved, &NoInsert,
                     out);
}
}
;
AUTO_FACE(Projection, 12, GProjection)
HRESULT Add(IDispatch *profile, double dx, double dy, double dz, double length, LONG surface, VARIANT NoInsert,
            IDispatch **out) override {
    return add_projection(this->container(), profile, la_vector(dx, dy, dz), length, surface, &NoInsert, out);
}
}
;
AUTO_FACE(Revolution, 13, GRevolution)
HRESULT Add(IDispatch *profile, double dx, double dy, double dz, double px, double py, double pz, double sweep,
            LONG surface, VARIANT NoInsert, IDispatch **out) override {
    return add_revolution(this->container(), profile, {dx, dy, dz}, {px, py, pz}, sweep, surface, &NoInsert, out);
}
}
;
AUTO_FACE(Ruled, 14, GRuled)
HRESULT Add(IDispatch *curve1, IDispatch *curve2, LONG surface, VARIANT NoInsert, IDispatch **out) override {
    return add_ruled(this->container(), curve1, curve2, surface, &NoInsert, out);
}
}
;
AUTO_FACE(Polymesh, 15, GPolymesh)
}
;

#undef AUTO_FACE

#define AUTO_KIND(Kind, K)                                                                                             \
    template <>                                                                                                        \
    struct collection_kind<K> {                                                                                        \
        using own_interface = IZ##Kind##Collection;                                                                    \
        template <class Object>                                                                                        \
        using face = Kind##_face<Object>;                                                                              \
    }

AUTO_KIND(Point, 0);
AUTO_KIND(Line, 1);
AUTO_KIND(LineString, 2);
AUTO_KIND(Ellipse, 3);
AUTO_KIND(Arc, 4);
AUTO_KIND(BspCurve, 5);
AUTO_KIND(ComplexString, 6);
AUTO_KIND(Plane, 7);
AUTO_KIND(Cone, 8);
AUTO_KIND(BspSurface, 9);
AUTO_KIND(Sphere, 10);
AUTO_KIND(Torus, 11);
AUTO_KIND(Projection, 12);
AUTO_KIND(Revolution, 13);
AUTO_KIND(Ruled, 14);
AUTO_KIND(Polymesh, 15);

#undef AUTO_KIND

template <int K>
class ZCollection final : public auto_object<ZCollection<K>, auto_variant::C> {
    using base = auto_object<ZCollection<K>, auto_variant::C>;

  public:
    using own_interface = typename collection_kind<K>::own_interface;
    static constexpr const CLSID &class_id = auto_kinds[K].collection;
    static constexpr const IID &own_iid = auto_kinds[K].collection_iid;
    static constexpr const IID &dispatch_iid = auto_kinds[K].collection_dispatch;

    own_interface *own_face() { return &face_; }
    IUnknown *container() const { return this->container_; }

  private:
    friend base;
    explicit ZCollection(IUnknown *outer) : base(outer), face_(this) {}

    typename collection_kind<K>::template face<ZCollection> face_;
};
