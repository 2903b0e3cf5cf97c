// The test host of shapecore3d: it loads the server only through the registry (creation by
// class identifier and its exports bound by name), with the test extension server registered
// for the kinds' extension classes in a registry file of its own. Also the test objects that a
// framework would supply: a recording renderer, a handle provider, an outer object that
// aggregates a geometry type object or places an adapter, and record comparisons.
#pragma once

#include "geom/types/ginterfaces.h"
#include "geom/types/gtype_exports.h"
#include "platform/geomlib/tests/archive.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

// Test parameters print as their kind code.
inline void PrintTo(const gtype_kind_ids &ids, std::ostream *os) { *os << "kind " << int(ids.kind); }

// ---- the server ----

HMODULE core_module();
template <class F>
F core_export(const char *name) {
    return reinterpret_cast<F>(GetProcAddress(core_module(), name));
}
HRESULT can_unload();    // shapecore3d's DllCanUnloadNow
LONG extensions_alive(); // the test extension server's live objects

// A new object by class identifier (aggregated into outer when given), or null.
com_ptr<IUnknown> create(REFCLSID clsid, IUnknown *outer = nullptr);

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The kind's geometry interface of object (as IUnknown), or null.
com_ptr<IUnknown> geometry_of(IUnknown *object, GTypeKind kind);

// ---- records ----

// A geometry record owned by the test: a c2d block, released with the library at the end.
class geom_holder {
  public:
    geom_holder() = default;
    explicit geom_holder(GeomRef g) : g_(g) {}
    geom_holder(const geom_holder &) = delete;
    geom_holder &operator=(const geom_holder &) = delete;
    geom_holder(geom_holder &&other) noexcept : g_(other.g_) { other.g_.geometry = nullptr; }
    ~geom_holder();
    GeomRef get() const { return g_; }
    void *record() const { return g_.geometry; }
    GTypeKind kind() const { return g_.kind; }

  private:
    GeomRef g_{nullptr, GTypeKind::GPoint};
};

geom_holder sample(GTypeKind kind);
// Slot 5 of the object's geometry interface, into a new record; empty on failure.
geom_holder record_of(IUnknown *object, GTypeKind kind);
// Slot 6.
HRESULT set_record(IUnknown *object, GTypeKind kind, const void *record);
// Every field of the geometry, as the library archives it (a point: its three doubles).
MemoryArchive fields_of(GeomRef g);
bool same_geometry(GeomRef a, GeomRef b, double tolerance = 0);

// ---- objects a framework supplies ----

class recording_renderer final : public com_object<IZRenderer> {
  public:
    HRESULT DrawGeometry(BYTE kind, void *record) override {
        kinds.push_back(kind);
        records.push_back(record);
        return S_OK;
    }
    std::vector<BYTE> kinds;
    std::vector<void *> records;

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZRenderer ? static_cast<IZRenderer *>(this) : nullptr;
    }
};

// A next handle provider that records the indices it is asked and answers with its own.
class handle_provider final : public com_object<IZGraphicOps> {
  public:
    HRESULT GetHandleCount(LONG *count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetHandle(LONG index, Point3d *point, DWORD *flags, DWORD *) override {
        asked.push_back(index);
        if (point)
            *point = {-7, -7, -7};
        if (flags)
            *flags = 0x8000;
        return answer;
    }
    HRESULT MoveHandle(LONG index, const Point3d *) override {
        moved.push_back(index);
        return answer;
    }
    HRESULT SetNextHandleProvider(IZGraphicOps *) override { return S_OK; }
    ULONG refs() {
        ULONG n = AddRef();
        Release();
        return n - 1;
    }
    std::vector<LONG> asked, moved;
    HRESULT answer = S_FALSE;

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZGraphicOps ? static_cast<IZGraphicOps *>(this) : nullptr;
    }
};

// An object that aggregates one inner object (a geometry type object or an adapter) and may
// answer IZMatrixSource over a source geometry and a placement. It hosts the extensions
// attached to it and gives them up at its end.
class outer_object final : public IUnknown {
  public:
    outer_object() : matrix_(this) {}

    HRESULT aggregate(REFCLSID clsid);
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    ULONG refs() const { return refs_; }

    com_ptr<IUnknown> inner;
    bool matrix_source = false;   // answers IZMatrixSource
    com_ptr<IUnknown> source;     // the source geometry object
    bool writes_transform = true; // slot 7 fills the transform
    Transform3d placement = la_identity();
    int asked = 0; // QueryInterface calls

  private:
    ~outer_object();
    struct matrix_part final : IZMatrixSource {
        explicit matrix_part(outer_object *o) : o(o) {}
        HRESULT QueryInterface(REFIID iid, void **out) override { return o->QueryInterface(iid, out); }
        ULONG AddRef() override { return o->AddRef(); }
        ULONG Release() override { return o->Release(); }
        HRESULT GetSourceInterface(REFIID iid, void **out) override;
        HRESULT GetTransform(Transform3d *t) override;
        outer_object *o;
    } matrix_;
    ULONG refs_ = 1;
};
