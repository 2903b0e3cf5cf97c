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

// The value-based Add methods that are not built yet: E_NOTIMPL, *out null.
inline HRESULT collection_add_not_built(IDispatch **out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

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
#define AUTO_FACE(Kind, K, Record)                                                  \
    template <class Object>                                                         \
    struct Kind##_face final : collection_face<IZ##Kind##Collection, Record, K, Object> { \
        using face_base = collection_face<IZ##Kind##Collection, Record, K, Object>;   \
        using face_base::face_base;

AUTO_FACE(Point, 0, GPoint)
    HRESULT Add(double, double, double, VARIANT, IDispatch **out) override { return collection_add_not_built(out); }
};
AUTO_FACE(Line, 1, GLine)
    HRESULT Add(double, double, double, double, double, double, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddByDirection(double, double, double, double, double, double, double, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(LineString, 2, GLineString)
    HRESULT Add(LONG, SAFEARRAY *, VARIANT, IDispatch **out) override { return collection_add_not_built(out); }
};
AUTO_FACE(Ellipse, 3, GEllipse)
    HRESULT Add(double, double, double, double, double, double, double, double, double, double, VARIANT,
                IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddReserved(double, double, double, double, double, double, double, VARIANT, IDispatch **) override {
        return E_NOTIMPL;
    }
};
AUTO_FACE(Arc, 4, GArc)
    HRESULT Add(double, double, double, double, double, double, double, double, double, double, double, double,
                VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddReserved1(double, double, double, double, double, double, double, double, double, VARIANT,
                         IDispatch **) override {
        return E_NOTIMPL;
    }
    HRESULT AddReserved2(double, double, double, double, double, double, double, double, double, VARIANT,
                         IDispatch **) override {
        return E_NOTIMPL;
    }
};
AUTO_FACE(BspCurve, 5, GBspCurve)
    HRESULT Add(LONG, LONG, SAFEARRAY *, SAFEARRAY *, SAFEARRAY *, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddThroughPoints(LONG, LONG, SAFEARRAY *, double, double, double, double, double, double, LONG, VARIANT,
                             IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(ComplexString, 6, GComplexString)
    HRESULT Add(LONG, SAFEARRAY *, VARIANT, IDispatch **out) override { return collection_add_not_built(out); }
};
AUTO_FACE(Plane, 7, GPlane)
    HRESULT Add(LONG, SAFEARRAY *, VARIANT, IDispatch **out) override { return collection_add_not_built(out); }
    HRESULT AddReserved(double, double, double, double, double, double, double, VARIANT, IDispatch **) override {
        return E_NOTIMPL;
    }
};
AUTO_FACE(Cone, 8, GCone)
    HRESULT Add(IDispatch *, double, double, LONG, LONG, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddReserved(double, double, double, double, double, double, double, double, double, VARIANT,
                        IDispatch **) override {
        return E_NOTIMPL;
    }
};
AUTO_FACE(BspSurface, 9, GBspSurface)
    HRESULT Add(LONG, LONG, SAFEARRAY *, SAFEARRAY *, LONG, LONG, SAFEARRAY *, SAFEARRAY *, VARIANT,
                IDispatch **out) override {
        return collection_add_not_built(out);
    }
    HRESULT AddThroughRows(LONG, SAFEARRAY *, SAFEARRAY *, LONG, LONG, LONG, LONG, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Sphere, 10, GSphere)
    HRESULT Add(double, double, double, double, double, double, double, double, double, double, LONG, LONG,
                SAFEARRAY *, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Torus, 11, GTorus)
    HRESULT Add(double, double, double, double, double, double, double, double, double, double, double, LONG,
                VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Projection, 12, GProjection)
    HRESULT Add(IDispatch *, double, double, double, double, LONG, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Revolution, 13, GRevolution)
    HRESULT Add(IDispatch *, double, double, double, double, double, double, double, LONG, VARIANT,
                IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Ruled, 14, GRuled)
    HRESULT Add(IDispatch *, IDispatch *, LONG, VARIANT, IDispatch **out) override {
        return collection_add_not_built(out);
    }
};
AUTO_FACE(Polymesh, 15, GPolymesh)
};

#undef AUTO_FACE

#define AUTO_KIND(Kind, K)                                      \
    template <>                                                 \
    struct collection_kind<K> {                                 \
        using own_interface = IZ##Kind##Collection;             \
        template <class Object>                                 \
        using face = Kind##_face<Object>;                       \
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
