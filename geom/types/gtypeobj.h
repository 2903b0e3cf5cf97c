// ZGType<Kind>: the geometry type objects, one class per kind, each holding one record of its
// kind (not part of shapecore3d's interface; other components reach them by class identifier).
//
//   ZGType<K>::create        a new object (count 0) for the class factory, null without memory
//   QueryInterface           the inner IUnknown, the five interface parts, the relationship
//                            interfaces of a stored object, the member side of ownership
//                            (relnet's), refusals, else the kind's extension
//   gtype_object_classes     the class table entries of the sixteen classes
//
// An object lives in a block of the persistence library (ZPersistObjectStorage) and
// is aggregatable: its parts count on the controlling unknown, the outer object or its own
// inner IUnknown. The inner IUnknown is ZGTypeBase's table, the base of every class.
#pragma once

#include "geom/types/gtypebase.h"
#include "geom/types/gtypehandles.h"
#include "geom/types/gtypekinds.h"
#include "geom/types/gtyperecord.h"
#include "platform/framework/helper.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/relnet.h"

#include <new>

// The relationship library's filter for every geometry type object: 1 for the interfaces whose
// changes concern relationships, 0 for the geometry interfaces of the kinds and the style
// holder, E_FAIL for any other.
HRESULT gtype_interface_filter(REFIID iid);
// The identifiers every geometry type object refuses without asking its extension: the other
// kinds' geometry interfaces (and the reserved one of that family), IZOwner, IZSemanticHolder
// and the reserved framework identifier.
bool gtype_refused(REFIID iid, REFIID own_geometry);

extern const com_class_entry gtype_object_classes[16];

template <GTypeKind K>
class ZGType final : public ZGTypeBase, public ZPersistObjectStorage {
  public:
    using traits = gtype_traits<K>;
    using Record = typename traits::record;
    using Geometry = typename traits::geometry;

    // What the class factory needs (platform/com/comserver.h).
    static ZGType *create(IUnknown *outer) { return new (std::nothrow) ZGType(outer); }
    static com_module_counters &module_counters() { return gtype_module(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown *face = part_for(iid);
        if (face) {
            face->AddRef(); // the inner IUnknown counts itself, a part the controlling unknown
            *out = face;
            return S_OK;
        }
        if (iid == IID_IZRelations || iid == IID_IZRelationContext)
            return relationship_interface(out);
        if (iid == IID_IZOwnedObject)
            return ZRelGetOwnedObject(controllingUnknown, gtype_interface_filter, out);
        if (gtype_refused(iid, traits::ids.geometry))
            return E_NOINTERFACE;
        return extension_interface(iid, out);
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    // The count is not lowered before the end.
    ULONG Release() override {
        if (refs_ == 1) {
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

  private:
    explicit ZGType(IUnknown *outer)
        : geometry_(&controllingUnknown, this), graphic_(&controllingUnknown, this), style_(&controllingUnknown, this),
          persist_(&controllingUnknown, this), handles_(&controllingUnknown, this) {
        controllingUnknown = outer ? outer : static_cast<IUnknown *>(this);
        ++gtype_module().objects;
        held_init(held_);
        record = &held_;
        kind = K;
    }

    // An object that controls itself is its extensions' host: they end with it.
    ~ZGType() override {
        if (controllingUnknown == static_cast<IUnknown *>(this))
            ZHelperReleaseHost(this);
        held_free(held_);
        --gtype_module().objects;
    }

    IUnknown *part_for(REFIID iid) {
        if (iid == IID_IUnknown)
            return static_cast<IUnknown *>(this);
        if (iid == traits::ids.geometry)
            return static_cast<Geometry *>(&geometry_);
        if (iid == IID_IZGeometryProvider)
            return static_cast<IZGeometryProvider *>(&geometry_);
        if (iid == IID_IZGeometry)
            return static_cast<IZGeometry *>(&geometry_);
        if (iid == IID_IZGraphic)
            return &graphic_;
        if (iid == IID_IZPersistObject)
            return static_cast<IZPersistObject *>(&persist_);
        if (iid == IID_IPersist)
            return static_cast<IPersist *>(&persist_);
        if (iid == IID_IZStyleHolder)
            return &style_;
        if (iid == IID_IZGraphicOps)
            return &handles_;
        return nullptr;
    }

    // Only an object stored in a document has relationships.
    HRESULT relationship_interface(void **out) {
        com_ptr<IZPersistManager> container;
        if (FAILED(ZPersistGetManager(controllingUnknown, container.put())) || !container)
            return E_NOINTERFACE;
        container.reset();
        HRESULT hr = ZRelGetInterface(controllingUnknown, gtype_interface_filter, out);
        if (FAILED(hr))
            return hr;
        return *out ? S_OK : E_NOINTERFACE;
    }

    // The kind's graphic extension, which the extension helper finds or attaches each time;
    // its own failure is not passed on.
    HRESULT extension_interface(REFIID iid, void **out) {
        com_ptr<IUnknown> extension;
        if (SUCCEEDED(ZHelperGetExtension(traits::ids.extension, controllingUnknown, extension.put())) && extension)
            extension->QueryInterface(iid, out);
        return *out ? S_OK : E_NOINTERFACE;
    }

    gtype_handle_env handle_env() { return {controllingUnknown, &traits::ids.geometry, nextHandleProvider.get()}; }

    // A new object of the class (aggregated into outer when given) with this one's record and
    // next handle provider. The creation failure is reported; nothing is left alive after any
    // failure, and out is then untouched.
    HRESULT Clone(IUnknown *outer, IUnknown **out) {
        if (!out)
            return E_INVALIDARG;
        com_ptr<IUnknown> made;
        HRESULT hr = ZCoCreateInstance(traits::ids.type_class, outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                       made.put_void(), 1);
        if (FAILED(hr)) {
            gtype_report_failed_creation(traits::ids.type_class, hr, traits::module, traits::line);
            return hr;
        }
        void *face = nullptr;
        if (FAILED(hr = made->QueryInterface(traits::ids.geometry, &face)))
            return hr;
        com_ptr<Geometry> geometry = com_ptr<Geometry>::adopt(static_cast<Geometry *>(face));
        if (FAILED(hr = geometry->SetRecord(&held_)))
            return hr;
        com_ptr<IZGraphicOps> ops;
        if (FAILED(hr = made.query(IID_IZGraphicOps, &ops)))
            return hr;
        if (FAILED(hr = ops->SetNextHandleProvider(nextHandleProvider.get())))
            return hr;
        *out = made.detach();
        return S_OK;
    }

    struct geometry_part final : com_delegating_part<Geometry> {
        geometry_part(IUnknown *const *controlling, ZGType *object)
            : com_delegating_part<Geometry>(controlling), o(object) {}
        HRESULT Transform(const Transform3d *t) override {
            if constexpr (traits::category == gtype_category::point) {
                if (!t)
                    return E_INVALIDARG;
                return held_map(o->held_, *t);
            } else if constexpr (traits::category == gtype_category::curve) {
                return o->TransformCurve(t);
            } else {
                return o->TransformSurface(t);
            }
        }
        HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) override {
            return o->GetGeometries(count, refs, flags, styles);
        }
        HRESULT GetRecord(typename Geometry::record_out out) override { return held_get(o->held_, out); }
        HRESULT SetRecord(const Record *in) override { return held_set(o->held_, in); }
        ZGType *o;
    };

    struct graphic_part final : com_delegating_part<IZGraphic> {
        graphic_part(IUnknown *const *controlling, ZGType *object) : com_delegating_part(controlling), o(object) {}
        HRESULT GetGraphicClass(DWORD *value) override { return o->GetGraphicClass(value); }
        HRESULT Locate(DWORD unused, const ZLocateRequest *request, IZLocateCollector *collector) override {
            return o->Locate(unused, request, collector);
        }
        HRESULT Draw(ZDrawRequest *request) override { return o->Draw(request); }
        HRESULT GetRange(double box[6], ZRangeStatus *status) override {
            if (!gtype_usable(box))
                return E_INVALIDARG;
            if constexpr (traits::category == gtype_category::point) {
                point_range(o->held_, box);
                return S_OK;
            } else if constexpr (traits::category == gtype_category::curve) {
                return o->GetCurveRange(box, status);
            } else {
                return o->GetSurfaceRange(box, status);
            }
        }
        ZGType *o;
    };

    struct style_part final : com_delegating_part<IZStyleHolder> {
        style_part(IUnknown *const *controlling, ZGType *object) : com_delegating_part(controlling), o(object) {}
        HRESULT SetStyle(IZStyle *style) override { return o->ZGTypeBase::SetStyle(style); }
        HRESULT GetStyle(IZStyle **out) override { return o->ZGTypeBase::GetStyle(out); }
        ZGType *o;
    };

    struct persist_part final : com_delegating_part<IZPersistObject> {
        persist_part(IUnknown *const *controlling, ZGType *object) : com_delegating_part(controlling), o(object) {}
        HRESULT GetClassID(CLSID *out) override {
            if (!out)
                return E_INVALIDARG;
            *out = traits::ids.type_class;
            return S_OK;
        }
        void *GetObjectAddress() override { return o; }
        HRESULT Transfer(ZArchiveBlock *block) override {
            if constexpr (traits::category == gtype_category::point)
                return point_transfer(o->held_, block);
            else
                return o->ZGTypeBase::Transfer(block);
        }
        HRESULT TransferWithHeader(ZArchiveBlock *block) override {
            CLSID clsid{};
            GetClassID(&clsid);
            if constexpr (traits::category == gtype_category::point) {
                DWORD scratch1 = 0, scratch2 = 0;
                HRESULT hr = ZPersistExchangeClassHeader(block, &clsid, &scratch1, &scratch2);
                return FAILED(hr) ? hr : point_transfer(o->held_, block);
            } else {
                return o->ZGTypeBase::TransferWithHeader(block, clsid);
            }
        }
        HRESULT Clone(IUnknown *outer, IUnknown **out) override { return o->Clone(outer, out); }
        HRESULT Reserved() override { return S_OK; }
        ZGType *o;
    };

    struct handle_part final : com_delegating_part<IZGraphicOps> {
        handle_part(IUnknown *const *controlling, ZGType *object) : com_delegating_part(controlling), o(object) {}
        HRESULT GetHandleCount(LONG *count) override {
            if constexpr (traits::own_handles) {
                if (!count)
                    return E_INVALIDARG;
                *count = gtype_handle_count(o->held_);
                return S_OK;
            } else {
                return o->GetBoxHandleCount(count);
            }
        }
        HRESULT GetHandle(LONG index, Point3d *point, DWORD *flags, DWORD *type) override {
            if constexpr (traits::own_handles)
                return gtype_get_handle(o->held_, o->handle_env(), index, point, flags, type);
            else
                return o->GetBoxHandle(index, traits::ids.geometry, point, flags, type);
        }
        HRESULT MoveHandle(LONG index, const Point3d *point) override {
            if (!point || IsBadReadPtr(point, sizeof *point))
                return E_INVALIDARG;
            if constexpr (traits::own_handles)
                return gtype_move_handle(o->held_, o->handle_env(), index, *point);
            else
                return o->MoveBoxHandle(index, point);
        }
        HRESULT SetNextHandleProvider(IZGraphicOps *provider) override {
            return o->ZGTypeBase::SetNextHandleProvider(provider);
        }
        ZGType *o;
    };

    geometry_part geometry_;
    graphic_part graphic_;
    style_part style_;
    persist_part persist_;
    handle_part handles_;
    alignas(8) Record held_;
    LONG refs_ = 0;
};
