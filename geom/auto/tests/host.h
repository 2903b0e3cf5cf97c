// The test host of shapeauto3d: it reaches shapeauto3d, shapecore3d and stylehelp3d only
// through the registry of the build tree (a copy of it per process), runs an application with
// an empty document, and drives the automation objects as a script would (IDispatch). Also a
// host object to attach extensions to, and sample records.
#pragma once

#include "geom/auto/auto_interfaces.h"
#include "geom/auto/shapeauto3d.h"
#include "geom/types/ginterfaces.h"
#include "geom/types/gtype_exports.h"
#include "platform/framework/automate.h"
#include "platform/framework/vtd.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// ---- the servers ----

// A server's exported function, bound by name in the library that serves clsid.
FARPROC server_export(REFCLSID clsid, const char *name);
HRESULT auto_can_unload(); // shapeauto3d's DllCanUnloadNow
HRESULT core_can_unload(); // shapecore3d's

com_ptr<IUnknown> create(REFCLSID clsid, IUnknown *outer = nullptr);

template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The identity (IUnknown) of an object, without a reference.
IUnknown *identity(IUnknown *object);
// The class identifier an object's IZExtension gives; CLSID_NULL when it has none.
CLSID extension_class(IUnknown *object);
// The name of the type an IDispatch describes ("" when it describes none).
std::string type_name(IDispatch *dispatch);

// ---- scripts ----

// A VARIANT that clears itself.
struct variant {
    variant() { VariantInit(&v); }
    explicit variant(LONG n) : variant() {
        v.vt = VT_I4;
        v.lVal = n;
    }
    explicit variant(const char16_t *text) : variant() {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    variant(const variant &) = delete;
    variant &operator=(const variant &) = delete;
    ~variant() { VariantClear(&v); }
    VARIANT v;
};

// Calls a member by name with the arguments in the script's order (DISPATCH_METHOD |
// DISPATCH_PROPERTYGET, or DISPATCH_PROPERTYPUT for put); the result into *result when given.
HRESULT call(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {}, VARIANT *result = nullptr,
             bool put = false);
// A member's result as an interface (null on failure).
com_ptr<IDispatch> call_dispatch(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {});

// ---- objects a framework supplies ----

// {3B7C6A10-5E2D-4F81-9A44-1C0D2E3F4A50}
inline constexpr IID IID_ITestProbe{0x3b7c6a10, 0x5e2d, 0x4f81, {0x9a, 0x44, 0x1c, 0x0d, 0x2e, 0x3f, 0x4a, 0x50}};

// An object to attach extensions to or to aggregate an automation object into: it answers
// IUnknown and ITestProbe (an identifier nothing else answers), hands every other request to
// the object it aggregates, and gives up its extensions at its end.
class test_host final : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID iid, void **out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override;
    HRESULT aggregate(REFCLSID clsid) { return (inner = create(clsid, this)) ? S_OK : E_FAIL; }

    com_ptr<IUnknown> inner;

  private:
    ~test_host();
    ULONG refs_ = 1;
};

// ---- records ----

// A sample record of a kind (platform/geomlib/tests/samples.h), released at the end.
class sample_record {
  public:
    explicit sample_record(GTypeKind kind) : g_(make_sample(kind)) {}
    sample_record(const sample_record &) = delete;
    sample_record &operator=(const sample_record &) = delete;
    ~sample_record();
    const void *get() const { return g_.geometry; }

  private:
    GeomRef g_;
};
