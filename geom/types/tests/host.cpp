// The test host (host.h).
#include "geom/types/tests/host.h"

#include "geom/types/tests/testext.h"
#include "platform/framework/helper.h"
#include "tests/support/test_dir.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

// A copy of the build tree's registry, where shapecore3d's classes are registered, with the
// test extension server registered for the sixteen extension classes.
class registry_environment final : public testing::Environment {
  public:
    void SetUp() override {
        // Read before OMBRIX_REGISTRY is redirected. The registrations come after the redirection,
        // so they go into the copy and leave the build tree's registry as it was.
        std::string shared = win32_registry_file();
        dir_.emplace("shapecore3d_test-");
        file_ = dir_->file("shapecore3d_test.reg");
        std::error_code ec;
        std::filesystem::copy_file(shared, file_, std::filesystem::copy_options::overwrite_existing, ec);
        // A fatal failure here makes GoogleTest skip the tests instead of running them without a
        // registry.
        ASSERT_FALSE(ec) << "no registry at " << shared << ": build shapecore3d first";
        setenv("OMBRIX_REGISTRY", file_.c_str(), 1);
        for (const gtype_kind_ids &ids : gtype_kinds)
            ASSERT_EQ(com_register_server(ids.extension, GTYPE_TEST_EXTENSIONS), S_OK);
    }
    void TearDown() override {
        unsetenv("OMBRIX_REGISTRY");
        dir_.reset();
    }

  private:
    // Filled in SetUp, because the environment object itself is made during static initialization.
    std::optional<test_dir> dir_;
    std::string file_;
};

// GoogleTest owns the environment from here on and deletes it, so nothing here does.
testing::Environment *const registry = testing::AddGlobalTestEnvironment(new registry_environment);

HMODULE module_of_class(REFCLSID clsid) {
    std::string path;
    if (FAILED(com_server_library(clsid, &path)))
        return nullptr;
    return LoadLibraryA(path.c_str()); // loaded already after the first creation: one more load
}

} // namespace

HMODULE core_module() {
    // Looked up once and kept, so the first call must come while the registry names the server.
    // The load is not paired with a FreeLibrary, which keeps exported functions callable.
    static HMODULE module = module_of_class(CLSID_ZGTypeLine);
    return module;
}

HRESULT can_unload() { return core_export<DllCanUnloadNowFn>("DllCanUnloadNow")(); }

LONG extensions_alive() {
    static HMODULE module = module_of_class(CLSID_ZLineGraphicExtension);
    auto live = reinterpret_cast<TestExtLiveFn>(GetProcAddress(module, "TestExtLive"));
    // A missing export gives -1, which no test can mistake for a count of live objects.
    return live ? live() : -1;
}

com_ptr<IUnknown> create(REFCLSID clsid, IUnknown *outer) {
    com_ptr<IUnknown> made;
    // The HRESULT is dropped and failure shows as a null result. IUnknown is the one interface COM
    // allows to be asked for when an outer object is given.
    CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void());
    return made;
}

com_ptr<IUnknown> geometry_of(IUnknown *object, GTypeKind kind) {
    // The result is typed IUnknown but points at the geometry interface, so it must not be
    // compared as the object's identity.
    return query<IUnknown>(object, gtype_ids_of(kind)->geometry);
}

geom_holder::~geom_holder() {
    // A holder that was moved from has a null geometry and frees nothing, so each record is
    // released once.
    if (g_.geometry) {
        int ignored;
        cl_free_geom(&g_, &ignored);
    }
}

geom_holder sample(GTypeKind kind) { return geom_holder(make_sample(kind)); }

geom_holder record_of(IUnknown *object, GTypeKind kind) {
    com_ptr<IUnknown> geometry = geometry_of(object, kind);
    if (!geometry)
        return {};
    // These four kinds copy into a buffer the caller supplies; the others hand out a new record
    // through a pointer. The same argument is therefore either the buffer or the address of the
    // pointer.
    bool plain = kind == GTypeKind::GPoint || kind == GTypeKind::GLine || kind == GTypeKind::GEllipse ||
                 kind == GTypeKind::GArc;
    void *record = plain ? c2d_alloc(cl_record_size(kind)) : nullptr;
    HRESULT hr = gtype_get_record(kind, geometry.get(), plain ? record : &record);
    if (FAILED(hr)) {
        // The buffer of a plain kind has no owner yet at this point, so it is freed here.
        c2d_free(record);
        return {};
    }
    return geom_holder(GeomRef{record, kind});
}

HRESULT set_record(IUnknown *object, GTypeKind kind, const void *record) {
    com_ptr<IUnknown> geometry = geometry_of(object, kind);
    return geometry ? gtype_set_record(kind, geometry.get(), record) : E_NOINTERFACE;
}

MemoryArchive fields_of(GeomRef g) {
    MemoryArchive archive;
    int status = CL_OK;
    if (!g.geometry) {
        archive.put("", 0);
    } else if (g.kind == GTypeKind::GPoint) {
        const Point3d &p = static_cast<const GPoint *>(g.geometry)->position;
        for (double d : {p.x, p.y, p.z})
            archive.put(&d, 8);
    } else if (cl_is_curve_kind(g.kind)) {
        cl_curve_write(&archive, &g, &status);
    } else {
        cl_surface_write(&archive, &g, &status);
    }
    EXPECT_EQ(status, CL_OK);
    return archive;
}

bool same_geometry(GeomRef a, GeomRef b, double tolerance) {
    // Comparing archived fields lets two records in separate blocks be equal; the kinds are
    // checked first.
    return a.kind == b.kind && same_fields(fields_of(a), fields_of(b), tolerance);
}

// ---- the outer object ----

HRESULT outer_object::aggregate(REFCLSID clsid) {
    return CoCreateInstance(clsid, this, CLSCTX_INPROC_SERVER, IID_IUnknown, inner.put_void());
}

outer_object::~outer_object() {
    // Attached extensions go first, while the inner object and the source still exist.
    ZHelperReleaseHost(this);
    source.reset();
    inner.reset();
}

HRESULT outer_object::QueryInterface(REFIID iid, void **out) {
    // Counts refused queries too. IUnknown is answered here and not by the inner object, which
    // keeps the outer object's identity for every part.
    ++asked;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown) {
        *out = static_cast<IUnknown *>(this);
        AddRef();
        return S_OK;
    }
    if (iid == IID_IZMatrixSource && matrix_source) {
        *out = static_cast<IZMatrixSource *>(&matrix_);
        AddRef();
        return S_OK;
    }
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
}

ULONG outer_object::Release() {
    if (--refs_ == 0) {
        // A nested AddRef and Release during the destructor then runs 1, 2, 1 and cannot reach
        // zero and delete the object again.
        refs_ = 1; // what the inner object does during the end counts on nothing
        delete this;
        return 0;
    }
    return refs_;
}

HRESULT outer_object::matrix_part::GetSourceInterface(REFIID iid, void **out) {
    if (!o->source)
        return E_NOINTERFACE;
    return o->source->QueryInterface(iid, out);
}

HRESULT outer_object::matrix_part::GetTransform(Transform3d *t) {
    // S_OK is answered either way, so with writes_transform off the caller keeps the value it
    // passed in.
    if (o->writes_transform)
        *t = o->placement;
    return S_OK;
}
