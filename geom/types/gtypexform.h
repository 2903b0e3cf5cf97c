// ZGTypeXformed<Kind>: read-only adapters that show the geometry of a source through a
// placement transform, for an object (the controlling unknown) that answers IZMatrixSource.
// Not part of shapecore3d's interface; the framework creates them by class identifier.
//
//   ZGTypeXformedBase        identity, count, the source interface and the transform
//   ZGTypeXformed<K>         the kind's geometry interface over them
//   gtype_xformed_classes    the class table entries of the sixteen classes
//
// An adapter holds no geometry: every call fetches the source's current geometry and
// transform. Slots 3 (transform) and 6 (set record) refuse with E_UNEXPECTED.
#pragma once

#include "geom/types/gtypekinds.h"
#include "geom/types/gtyperecord.h"

#include <new>

extern const com_class_entry gtype_xformed_classes[16];

class ZGTypeXformedBase : public IUnknown {
  public:
    virtual ~ZGTypeXformedBase() { --gtype_module().objects; }

    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        if (refs_ == 1) {
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

  protected:
    explicit ZGTypeXformedBase(IUnknown *outer) : controllingUnknown(outer ? outer : this) { ++gtype_module().objects; }

    // The source's interface iid through the controlling object's IZMatrixSource.
    HRESULT GetSourceInterface(REFIID iid, void **out) {
        if (!out)
            return E_INVALIDARG;
        *out = nullptr;
        com_ptr<IZMatrixSource> source;
        HRESULT hr = controllingUnknown->QueryInterface(IID_IZMatrixSource, source.put_void());
        if (FAILED(hr) || !source)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        return source->GetSourceInterface(iid, out);
    }

    // The placement; the identity when the source writes nothing.
    HRESULT GetTransform(Transform3d *t) {
        *t = la_identity();
        com_ptr<IZMatrixSource> source;
        HRESULT hr = controllingUnknown->QueryInterface(IID_IZMatrixSource, source.put_void());
        if (FAILED(hr) || !source)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        return source->GetTransform(t);
    }

    LONG refs_ = 0;
    IUnknown *controllingUnknown; // no reference
};

template <GTypeKind K>
class ZGTypeXformed final : public ZGTypeXformedBase {
  public:
    using traits = gtype_traits<K>;
    using Record = typename traits::record;
    using Geometry = typename traits::geometry;

    static ZGTypeXformed *create(IUnknown *outer) { return new (std::nothrow) ZGTypeXformed(outer); }
    static com_module_counters &module_counters() { return gtype_module(); }
    IUnknown *inner() { return this; }
    HRESULT post_create() { return S_OK; }

    // The geometry interface only while the controlling object hands out the source's.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown *face = nullptr;
        if (iid == IID_IUnknown) {
            face = this;
        } else if (iid == traits::ids.geometry) {
            void *probe = nullptr;
            if (GetSourceInterface(iid, &probe) == S_OK && probe)
                face = static_cast<Geometry *>(&geometry_);
            if (probe)
                static_cast<IUnknown *>(probe)->Release();
        }
        if (!face)
            return E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }

  private:
    explicit ZGTypeXformed(IUnknown *outer) : ZGTypeXformedBase(outer), geometry_(&controllingUnknown, this) {}
    ~ZGTypeXformed() override = default;

    // The source's geometry interface; null when the controlling object gives none.
    com_ptr<Geometry> source() {
        void *face = nullptr;
        if (FAILED(GetSourceInterface(traits::ids.geometry, &face)))
            return nullptr;
        return com_ptr<Geometry>::adopt(static_cast<Geometry *>(face));
    }

    // A mapped copy of the source's record: the record in the caller's buffer (point, line,
    // ellipse, arc) or the one *out names.
    HRESULT GetRecord(typename Geometry::record_out out) {
        if (!gtype_usable(out))
            return E_INVALIDARG;
        com_ptr<Geometry> src = source();
        if (!src)
            return E_POINTER;
        HRESULT hr = src->GetRecord(out);
        Transform3d t;
        if (SUCCEEDED(hr))
            hr = GetTransform(&t);
        if (FAILED(hr))
            return hr;
        if constexpr (plain_record<Record>)
            return held_map(*out, t);
        else
            return held_map(**out, t);
    }

    // Every geometry the source hands out, mapped in place: refs holds *count GeomRef
    // pointers.
    HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) {
        if (!gtype_usable(count))
            return E_INVALIDARG;
        *count = 0;
        com_ptr<Geometry> src = source();
        if (!src)
            return E_POINTER;
        *count = 0;
        HRESULT hr = src->GetGeometries(count, refs, flags, styles);
        Transform3d t;
        if (SUCCEEDED(hr))
            hr = GetTransform(&t);
        if (FAILED(hr) || !refs)
            return hr;
        for (ULONG i = 0; i < *count; ++i) {
            if (!refs[i])
                continue;
            int status = CL_OK;
            cl_transform_geom(refs[i], &t, &status);
            if (status != CL_OK)
                return E_FAIL;
        }
        return hr;
    }

    struct geometry_part final : com_delegating_part<Geometry> {
        geometry_part(IUnknown *const *controlling, ZGTypeXformed *object)
            : com_delegating_part<Geometry>(controlling), o(object) {}
        HRESULT Transform(const Transform3d *) override { return E_UNEXPECTED; }
        HRESULT GetGeometries(ULONG *count, GeomRef **refs, DWORD flags, IZStyle **styles) override {
            return o->GetGeometries(count, refs, flags, styles);
        }
        HRESULT GetRecord(typename Geometry::record_out out) override { return o->GetRecord(out); }
        HRESULT SetRecord(const Record *) override { return E_UNEXPECTED; }
        ZGTypeXformed *o;
    };

    geometry_part geometry_;
};
