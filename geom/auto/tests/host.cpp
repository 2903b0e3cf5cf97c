// The test host (host.h).
#include "geom/auto/tests/host.h"

#include "geom/auto/tests/testcomp.h"
#include "platform/framework/helper.h"
#include "tests/support/test_dir.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <type_traits>

namespace {

// A copy of the build tree's registry, where the three servers registered their classes.
class registry_environment final : public testing::Environment {
  public:
    // Runs before the first test. The path of the shared registry is read before the variable is
    // set, and the variable is set before the two registrations, so that these go into the copy
    // and leave the build tree's registry as it was.
    void SetUp() override {
        std::string shared = win32_registry_file();
        dir_.emplace("shapeauto3d_test-");
        file_ = dir_->file("shapeauto3d_test.reg");
        // With an error code the copy reports failure by value instead of throwing, and the
        // assertion can name the missing file.
        std::error_code ec;
        std::filesystem::copy_file(shared, file_, std::filesystem::copy_options::overwrite_existing, ec);
        ASSERT_FALSE(ec) << "no registry at " << shared << ": build the servers first";
        setenv("OMBRIX_REGISTRY", file_.c_str(), 1);
        // The test component answers for lines, after their extension's own members.
        ASSERT_EQ(com_register_server(CLSID_TestComponent, AUTO_TEST_COMPONENT), S_OK);
        ASSERT_EQ(ZHelperRegisterComponent(DIID_ZLineGraphicExtension, CLSID_TestComponent, IID_ITestComponent), S_OK);
    }
    void TearDown() override {
        // The variable goes first, so it does not name a file in a directory already removed.
        unsetenv("OMBRIX_REGISTRY");
        dir_.reset();
    }

  private:
    // Optional because the directory is made in SetUp and removed in TearDown, not with the
    // environment object.
    std::optional<test_dir> dir_;
    std::string file_;
};

// The initializer runs before main, which is how the environment gets registered without a main of
// its own. Googletest owns the object and deletes it; the pointer must not be deleted here.
testing::Environment *const registry = testing::AddGlobalTestEnvironment(new registry_environment);

} // namespace

// Finds the library through the class registered for it, so any class of a server leads to that
// server's exports. Gives null when the class, the library or the export is not found.
FARPROC server_export(REFCLSID clsid, const char *name) {
    std::string path;
    if (FAILED(com_server_library(clsid, &path)))
        return nullptr;
    // The handle is not freed, which keeps the returned address valid; the callers below store it
    // in statics.
    HMODULE module = LoadLibraryA(path.c_str()); // one more load of a library that stays loaded
    return module ? GetProcAddress(module, name) : nullptr;
}

HRESULT auto_can_unload() {
    // Looked up once, at the first call, and kept, a null included. The first call must therefore
    // come after the environment has set up the registry.
    static auto can = reinterpret_cast<DllCanUnloadNowFn>(server_export(CLSID_ZGeometry3dRoot, "DllCanUnloadNow"));
    return can ? can() : E_FAIL;
}

HRESULT component_can_unload() {
    static auto can = reinterpret_cast<DllCanUnloadNowFn>(server_export(CLSID_TestComponent, "DllCanUnloadNow"));
    return can ? can() : E_FAIL;
}

HRESULT core_can_unload() {
    static auto can = reinterpret_cast<DllCanUnloadNowFn>(server_export(CLSID_ZGTypeLine, "DllCanUnloadNow"));
    return can ? can() : E_FAIL;
}

// The HRESULT is dropped, and a failure shows as a null pointer. IUnknown is asked for because COM
// allows no other interface when an outer object is given.
com_ptr<IUnknown> create(REFCLSID clsid, IUnknown *outer) {
    com_ptr<IUnknown> made;
    CoCreateInstance(clsid, outer, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void());
    return made;
}

// COM promises the same IUnknown pointer for one object whichever interface is asked, so these can
// be compared. The reference is released on return: the pointer is good only while the caller
// holds the object by other means.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

CLSID extension_class(IUnknown *object) {
    // Stays CLSID_NULL for an object that does not answer IZExtension.
    CLSID cls = CLSID_NULL;
    if (com_ptr<IZExtension> face = query<IZExtension>(object, IID_IZExtension))
        face->GetClassId(&cls);
    return cls;
}

std::string type_name(IDispatch *dispatch) {
    com_ptr<ITypeInfo> info;
    BSTR name = nullptr;
    if (!dispatch || FAILED(dispatch->GetTypeInfo(0, 0, info.put())) ||
        FAILED(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr)))
        return "";
    std::string narrow;
    ole_narrow(name, SysStringLen(name), &narrow);
    SysFreeString(name);
    return narrow;
}

namespace {

template <class T>
void fill_array(VARTYPE vt, const std::vector<T> &values, variant *out) {
    // Drops what the variant held, since the type and array are overwritten next. The element type
    // vt has to match T, as the array is sized by vt and filled from T.
    VariantClear(&out->v);
    out->v.vt = VT_ARRAY | vt;
    out->v.parray = SafeArrayCreateVector(vt, 0, static_cast<ULONG>(values.size()));
    for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
        T value = values[i];
        // SafeArrayPutElement takes an interface pointer itself, but a number by its address.
        if constexpr (std::is_pointer_v<T>)
            SafeArrayPutElement(out->v.parray, &i, value);
        else
            SafeArrayPutElement(out->v.parray, &i, &value);
    }
}

} // namespace

void variant::array_of(const std::vector<double> &values, variant *out) { fill_array(VT_R8, values, out); }
void variant::array_of(const std::vector<LONG> &values, variant *out) { fill_array(VT_I4, values, out); }
void variant::array_of(const std::vector<IDispatch *> &objects, variant *out) { fill_array(VT_DISPATCH, objects, out); }

std::vector<VARIANT> reals(std::initializer_list<double> values) {
    std::vector<VARIANT> out;
    for (double d : values) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_R8;
        v.dblVal = d;
        out.push_back(v);
    }
    return out;
}

VARIANT long_value(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
}

VARIANT yes(bool set) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    // The Automation true is -1, all bits set, and not the 1 a plain conversion from bool would
    // give.
    v.boolVal = set ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

VARIANT missing() {
    VARIANT v;
    VariantInit(&v);
    // This pair is how Automation marks an optional argument as left out. It differs from
    // nothing(), which passes an empty value.
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

VARIANT object_value(IDispatch *object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    // Borrowed, with no reference added: the caller keeps the object alive through the call, and
    // the VARIANT must not be cleared.
    v.pdispVal = object;
    return v;
}

VARIANT nothing() {
    VARIANT v;
    VariantInit(&v);
    return v;
}

// Lets one argument list mix kinds: {missing()} joined with reals({5}) gives two arguments, the
// omitted one first. The VARIANTs are copied as they are, so strings and objects stay with their
// owners.
std::vector<VARIANT> joined(std::initializer_list<std::vector<VARIANT>> parts) {
    std::vector<VARIANT> out;
    for (const auto &p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

HRESULT call(IDispatch *object, const char16_t *name, std::vector<VARIANT> args, VARIANT *result, bool put) {
    // A writable copy, because GetIDsOfNames takes its names as non-const pointers.
    std::u16string text(name);
    LPOLESTR names[] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr))
        return hr;
    // DISPPARAMS holds the arguments last to first, so a, b, c is passed as c, b, a, and tests can
    // write them in reading order.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    // A property put must name its new value with DISPID_PROPERTYPUT. Named arguments come first
    // in the array, and after the reversal that is the last of args, so the value must be passed
    // last.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), put ? &named : nullptr, static_cast<UINT>(reversed.size()), put ? 1u : 0u};
    // Method and property get are asked for together, as script engines do when the syntax does
    // not tell one from the other.
    WORD flags = put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD | DISPATCH_PROPERTYGET;
    return object->Invoke(id, IID_NULL, 0, flags, &params, result, nullptr, nullptr);
}

com_ptr<IDispatch> call_dispatch(IDispatch *object, const char16_t *name, std::vector<VARIANT> args) {
    variant result;
    // A failed call and a result that is no object both give null; a test that needs the reason
    // uses call() itself.
    if (FAILED(call(object, name, std::move(args), &result.v)) || result.v.vt != VT_DISPATCH)
        return nullptr;
    return com_ptr<IDispatch>(result.v.pdispVal);
}

HRESULT call_triple(IDispatch *object, const char16_t *name, Point3d *out, std::vector<VARIANT> args) {
    // The three outs are appended, so args are the arguments that come before them in the method.
    for (double *d : {&out->x, &out->y, &out->z})
        args.push_back(by_ref(VT_R8, d));
    return call(object, name, std::move(args));
}

double real_of(IDispatch *object, const char16_t *name, std::vector<VARIANT> args) {
    variant result;
    if (FAILED(call(object, name, std::move(args), &result.v)) || result.v.vt != VT_R8)
        return std::nan("");
    return result.v.dblVal;
}

LONG long_of(IDispatch *object, const char16_t *name, std::vector<VARIANT> args) {
    // The type must be exactly VT_I4, with no conversion. A failure gives -999, which differs from
    // the 0 and -1 that some properties really answer.
    variant result;
    if (FAILED(call(object, name, std::move(args), &result.v)) || result.v.vt != VT_I4)
        return -999;
    return result.v.lVal;
}

SHORT short_of(IDispatch *object, const char16_t *name) {
    variant result;
    if (FAILED(call(object, name, {}, &result.v)) || result.v.vt != VT_I2)
        return -99;
    return result.v.iVal;
}

HRESULT put_value(IDispatch *object, const char16_t *name, VARIANT value) {
    return call(object, name, {value}, nullptr, true);
}

Point3d triple_of(IDispatch *object, const char16_t *name) {
    // The -9 values stay when the call writes nothing, so the comparison in the test then fails.
    Point3d p{-9, -9, -9};
    call_triple(object, name, &p);
    return p;
}

void expect_point(const Point3d &p, double x, double y, double z, const char *what) {
    // The tolerance is absolute and absorbs rounding, such as that of a turn by pi / 2.
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
    EXPECT_NEAR(p.z, z, 1e-9) << what;
}

HRESULT test_host::QueryInterface(REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown || iid == IID_ITestProbe) {
        *out = static_cast<IUnknown *>(this);
        AddRef();
        return S_OK;
    }
    // Other interfaces come from the inner object, if there is one. IUnknown is answered above and
    // not passed on, so host and inner object show one identity.
    return inner ? inner->QueryInterface(iid, out) : E_NOINTERFACE;
}

ULONG test_host::Release() {
    if (--refs_ == 0) {
        // Were the count left at 0, an AddRef and Release pair during the destruction would bring
        // it back to 0 and delete the host a second time; from 1 it goes to 2 and back.
        refs_ = 1; // what the inner object does at the end counts on nothing
        delete this;
        return 0;
    }
    return refs_;
}

test_host::~test_host() {
    // Comes while the inner object is still held. The inner object is then released in the body,
    // before the host's members are destroyed.
    ZHelperReleaseHost(this);
    inner.reset();
}

sample_record::~sample_record() {
    int ignored;
    // The status has to be received but cannot be reported from a destructor.
    cl_free_geom(&g_, &ignored);
}

com_ptr<IDispatch> sample_graphic(GTypeKind kind) {
    // The factory export lies in the library that serves the line class, though it makes graphics
    // of the other kinds too. As above, the address is looked up once.
    static auto make = reinterpret_cast<ZCreateGTypeCOMFn>(server_export(CLSID_ZGTypeLine, "ZCreateGTypeCOM"));
    sample_record record(kind);
    IID ignored{};
    com_ptr<IUnknown> graphic;
    if (!make || FAILED(make(nullptr, DWORD(kind), record.get(), &ignored, graphic.put())))
        return nullptr;
    return query<IDispatch>(graphic.get(), IID_IDispatch);
}

HRESULT Adds::add(int kind, std::vector<VARIANT> args, com_ptr<IDispatch> *graphic, const char16_t *method) {
    variant result;
    HRESULT hr = call(collection(kind).get(), method, std::move(args), &result.v);
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(result.v.vt, VT_DISPATCH) << kind;
        EXPECT_NE(result.v.pdispVal, nullptr) << kind;
    } else {
        EXPECT_EQ(result.v.vt, VT_EMPTY) << kind; // a failure hands out nothing
    }
    // The out is optional and is left as it was when the add fails, so callers start from a null
    // pointer.
    if (graphic && result.v.vt == VT_DISPATCH)
        *graphic = com_ptr<IDispatch>(result.v.pdispVal);
    return hr;
}

com_ptr<IDispatch> Adds::loose_line(std::initializer_list<double> ab) {
    com_ptr<IDispatch> line;
    // The true after the coordinates asks for a line that is made but not stored in the document.
    EXPECT_EQ(add(1, joined({reals(ab), {yes(true)}}), &line), S_OK);
    return line;
}
