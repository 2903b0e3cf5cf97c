// The read road and the change road that every geometry automation object follows, and the
// pattern of those objects (not part of the module's interface).
//
//   road_target        what a road needs of an object: its graphic and its read-only flag
//   record_copy<G>     a copy of a graphic's record, through its geometry interface G
//   road_read          the read road: an answer computed from a copy
//   road_change        the change road: checks, announcement, copy, change, recompute, log
//   road_get_geometry, road_set_geometry   the whole record, out and in
//   road_answer, road_class   a library test's answer, a class byte, as scripts see them
//   road_below, road_classify an index among a count; the classes of a changed curve
//   road_get_pole, road_set_pole, road_get_knot   the b-splines' poles and knots
//   kind_geometry<K>   the geometry interface of kind K (the index of auto_kinds)
//   ZGeometryAuto<K>   the geometry automation object of kind K, over the kind's face
//   geometry_face      what the faces share: the roads over their object's graphic
//
// A geometry automation object keeps no geometry: every operation asks the graphic (the
// controlling object) for the kind's geometry interface and reads a copy of its record anew.
// Reads never look at the read-only flag and never log.
#pragma once

#include "geom/auto/auto_interfaces.h"
#include "geom/auto/autogeom.h"
#include "geom/auto/automodule.h"
#include "geom/autokit/autokit.h"
#include "platform/framework/basekit.h"

#include <type_traits>
#include <utility>

struct road_target {
    IUnknown *graphic; // the controlling object
    bool read_only;
};

// Point, line, ellipse and arc records are copied whole into a buffer of the copy's own; the
// other kinds hand out a new deep copy, which release gives back to the geometry library.
template <class G>
class record_copy {
  public:
    using record = typename G::record_type;
    static constexpr bool whole = std::is_same_v<typename G::record_out, record *>;

    record_copy() = default;
    record_copy(const record_copy &) = delete;
    record_copy &operator=(const record_copy &) = delete;
    ~record_copy() { release(); }

    // The graphic's geometry interface iid: the answer of its QueryInterface.
    HRESULT open(IUnknown *graphic, REFIID iid) { return graphic->QueryInterface(iid, geometry_.put_void()); }
    // A copy of the record (get record): its answer; on failure there is nothing to read.
    HRESULT read() { return geometry_->GetRecord(&held_); }

    G *geometry() const { return geometry_.get(); }
    record &get() {
        if constexpr (whole)
            return held_;
        else
            return *held_;
    }
    // Set record: the graphic takes a copy of r (by default the copy itself).
    HRESULT set(const record &r) { return geometry_->SetRecord(&r); }
    HRESULT set() { return set(get()); }
    // The graphic transforms its record in place (IZGeometry slot 3).
    HRESULT transform(const Transform3d &t) { return geometry_->Transform(&t); }

    // The status of releasing a handed-out copy (CL_OK when there is none).
    int release() {
        int status = CL_OK;
        if constexpr (!whole) {
            if (held_)
                cl_release(std::exchange(held_, nullptr), &status);
        }
        return status;
    }

  private:
    com_ptr<G> geometry_;
    std::conditional_t<whole, record, record *> held_{};
};

// Read road: the geometry interface, a copy, compute (const record &) -> HRESULT, which writes
// the answer; then the copy's release, whose failure makes the answer E_FAIL.
template <class G, class Compute>
HRESULT road_read(IUnknown *graphic, REFIID iid, Compute &&compute) {
    record_copy<G> copy;
    HRESULT hr = copy.open(graphic, iid);
    if (SUCCEEDED(hr))
        hr = copy.read();
    if (SUCCEEDED(hr))
        hr = compute(std::as_const(copy.get()));
    return auto_released(hr, copy.release());
}

struct road_options {
    bool logs = false;            // a failure from the announcement on is logged
    bool reads = true;            // a copy of the record is read before the change
    bool interface_first = false; // the interface is asked for first and announced as the graphic
};

// Change road, in this order: E_ACCESSDENIED for a read-only object; checked, the answer of
// the checks that need no record, when it is a failure; the announcement (NotifyObjectModified
// for the graphic and iid) and the geometry interface; a copy of the record; edit
// (record_copy<G> &) -> HRESULT, which checks the copy, changes it and hands it back (set or
// transform); the recompute, whose answer is the road's. The copy is released on every path
// (its failure makes the answer E_FAIL). With options.logs a failure from the announcement on
// is followed by HRSetLogErrFlags 4 and 0.
template <class G, class Edit>
HRESULT road_change(const road_target &target, REFIID iid, HRESULT checked, road_options options, Edit &&edit) {
    if (target.read_only)
        return E_ACCESSDENIED;
    if (FAILED(checked))
        return checked;
    record_copy<G> copy;
    HRESULT hr;
    if (options.interface_first) {
        hr = copy.open(target.graphic, iid);
        if (SUCCEEDED(hr))
            hr = NotifyObjectModified(copy.geometry(), iid);
    } else {
        hr = NotifyObjectModified(target.graphic, iid);
        if (SUCCEEDED(hr))
            hr = copy.open(target.graphic, iid);
    }
    if (SUCCEEDED(hr) && options.reads)
        hr = copy.read();
    if (SUCCEEDED(hr))
        hr = edit(copy);
    if (SUCCEEDED(hr))
        hr = ZRelRecompute();
    hr = auto_released(hr, copy.release());
    if (FAILED(hr) && options.logs) {
        HRSetLogErrFlags(4);
        HRSetLogErrFlags(0);
    }
    return hr;
}

// GetGeometry: out goes unchanged to get record (the record's address, or the address of a
// record pointer: a new copy the caller owns when it is null).
template <class G>
HRESULT road_get_geometry(IUnknown *graphic, REFIID iid, typename G::record_out out) {
    com_ptr<G> geometry;
    HRESULT hr = graphic->QueryInterface(iid, geometry.put_void());
    return FAILED(hr) ? hr : geometry->GetRecord(out);
}

// SetGeometry: the change road without a copy, handing the caller's record to set record.
template <class G>
HRESULT road_set_geometry(const road_target &target, REFIID iid, HRESULT checked,
                          const typename G::record_type *record) {
    return road_change<G>(target, iid, checked, {.reads = false},
                          [&](record_copy<G> &copy) { return copy.geometry()->SetRecord(record); });
}

// The low 16 bits of a library test's answer into *out; E_FAIL and nothing written for a status.
inline HRESULT road_answer(int answer, int status, SHORT *out) {
    if (status != CL_OK)
        return E_FAIL;
    *out = static_cast<SHORT>(answer);
    return S_OK;
}
// A class byte as scripts see it: 1 to highest, else 0 (not yet classified or unknown).
inline LONG road_class(std::uint8_t value, int highest) { return value >= 1 && value <= highest ? value : 0; }
// Whether index is one of count positions counted from 0.
inline bool road_below(LONG index, std::uint64_t count) { return index >= 0 && std::uint64_t(index) < count; }
// Pole index of count poles into x, y, z and weight (0.0 when weights is null); E_INVALIDARG,
// nothing written, for an index not below count.
inline HRESULT road_get_pole(const Point3d *poles, const double *weights, std::uint64_t count, LONG index, double *x,
                             double *y, double *z, double *weight) {
    if (!road_below(index, count))
        return E_INVALIDARG;
    *x = poles[index].x;
    *y = poles[index].y;
    *z = poles[index].z;
    *weight = weights ? weights[index] : 0.0;
    return S_OK;
}
// Pole index becomes point, and a non-zero weight replaces its weight: without weights only
// weight 0 is taken, with them any other. E_INVALIDARG, nothing changed, for another weight or
// an index not below count.
inline HRESULT road_set_pole(Point3d *poles, double *weights, std::uint64_t count, LONG index, const Point3d &point,
                             double weight) {
    if (!road_below(index, count) || (weights ? weight == 0.0 : weight != 0.0))
        return E_INVALIDARG;
    poles[index] = point;
    if (weight != 0.0)
        weights[index] = weight;
    return S_OK;
}
// Knot index of count into *value; E_INVALIDARG, nothing written, for an index not below count.
inline HRESULT road_get_knot(const double *knots, std::uint64_t count, LONG index, double *value) {
    if (!road_below(index, count))
        return E_INVALIDARG;
    *value = knots[index];
    return S_OK;
}
// The closure and planarity classes of a changed curve record of the kind, as the geometry
// library classifies a one-member curve list of it; E_FAIL, and the record unchanged, for a
// status.
template <class R>
HRESULT road_classify(R &record, GTypeKind kind) {
    R header = record;
    GeomRef member{&header, kind};
    GComplexString list{&member, 1, 0, 0};
    HRESULT hr = auto_classify(&list);
    if (SUCCEEDED(hr)) {
        record.closureClass = list.closureClass;
        record.planarityClass = list.planarityClass;
    }
    return hr;
}

template <int K>
struct kind_geometry;

#define AUTO_KIND_GEOMETRY(K, Kind)                                                                                    \
    template <>                                                                                                        \
    struct kind_geometry<K> {                                                                                          \
        using type = IZ##Kind##Geometry;                                                                               \
    }
AUTO_KIND_GEOMETRY(0, Point);
AUTO_KIND_GEOMETRY(1, Line);
AUTO_KIND_GEOMETRY(2, LineString);
AUTO_KIND_GEOMETRY(3, Ellipse);
AUTO_KIND_GEOMETRY(4, Arc);
AUTO_KIND_GEOMETRY(5, BspCurve);
AUTO_KIND_GEOMETRY(6, ComplexString);
AUTO_KIND_GEOMETRY(7, Plane);
AUTO_KIND_GEOMETRY(8, Cone);
AUTO_KIND_GEOMETRY(9, BspSurface);
AUTO_KIND_GEOMETRY(10, Sphere);
AUTO_KIND_GEOMETRY(11, Torus);
AUTO_KIND_GEOMETRY(12, Projection);
AUTO_KIND_GEOMETRY(13, Revolution);
AUTO_KIND_GEOMETRY(14, Ruled);
AUTO_KIND_GEOMETRY(15, Polymesh);
#undef AUTO_KIND_GEOMETRY

// The own face of kind K: a geometry_face that names own_interface and implements it.
template <int K>
struct geometry_auto_face;

// Variant A of ZAutoObject; attaching it tests the host for changes through the kind's
// geometry interface.
template <int K>
class ZGeometryAuto final : public auto_object<ZGeometryAuto<K>, auto_variant::A> {
    using base = auto_object<ZGeometryAuto<K>, auto_variant::A>;

  public:
    using own_interface = typename geometry_auto_face<K>::own_interface;
    static constexpr const CLSID &class_id = auto_kinds[K].geometry_auto;
    static constexpr const IID &own_iid = auto_kinds[K].geometry_auto_iid;
    static constexpr const IID *modify_test_iid = &gtype_kinds[K].geometry;

    own_interface *own_face() { return &face_; }
    road_target target() const { return {this->controlling(), this->readOnly_ != 0}; }

  private:
    friend base;
    explicit ZGeometryAuto(IUnknown *outer) : base(outer), face_(this) {}

    geometry_auto_face<K> face_;
};

// The roads of kind K over the object's graphic, for the face of own interface Own.
template <class Own, int K>
struct geometry_face : auto_face<Own, ZGeometryAuto<K>> {
    using own_interface = Own;
    using geometry = typename kind_geometry<K>::type;
    using record = typename geometry::record_type;
    static constexpr const IID &iid = gtype_kinds[K].geometry;

    using auto_face<Own, ZGeometryAuto<K>>::auto_face;
    road_target target() const { return this->object->target(); }

    // The read road; E_POINTER first when one of the outs the answer goes to is null.
    template <class Compute, class... Out>
    HRESULT read(Compute &&compute, Out *...outs) const {
        if ((!outs || ...))
            return E_POINTER;
        return road_read<geometry>(target().graphic, iid, std::forward<Compute>(compute));
    }
    // The read road for one value of the record, value_of (const record &) -> T.
    template <class T, class ValueOf>
    HRESULT read_value(T *out, ValueOf &&value_of) const {
        return read(
            [&](const record &r) {
                *out = value_of(r);
                return S_OK;
            },
            out);
    }
    // The read road for a point or vector of the record, three doubles.
    template <class PointOf>
    HRESULT read_xyz(double *x, double *y, double *z, PointOf &&point_of) const {
        return read(
            [&](const record &r) {
                Point3d p = point_of(r);
                *x = p.x;
                *y = p.y;
                *z = p.z;
                return S_OK;
            },
            x, y, z);
    }
    template <class Edit>
    HRESULT change(HRESULT checked, road_options options, Edit &&edit) const {
        return road_change<geometry>(target(), iid, checked, options, std::forward<Edit>(edit));
    }
    // A yes/no put that logs: the byte becomes 1 or 0, any non-zero value being yes.
    HRESULT put_yes_no(std::uint8_t record::*field, SHORT value) const {
        return change(S_OK, {.logs = true}, [&](record_copy<geometry> &copy) {
            copy.get().*field = value ? 1 : 0;
            return copy.set();
        });
    }
    // A stored byte as it is, zero-extended.
    HRESULT read_byte(SHORT *out, std::uint8_t record::*field) const {
        return read_value(out, [&](const record &r) { return SHORT(r.*field); });
    }
    HRESULT get_geometry(typename geometry::record_out out) const {
        return road_get_geometry<geometry>(target().graphic, iid, out);
    }
    HRESULT set_geometry(const record *in, HRESULT checked = S_OK) const {
        return road_set_geometry<geometry>(target(), iid, checked, in);
    }
};
