// The test host of shapeauto3d: it reaches shapeauto3d, shapecore3d and stylehelp3d only
// through the registry of the build tree (a copy of it per process, where the test component
// of testcomp.h is registered as a component of lines), runs an application with an empty
// document, and drives the automation objects as a script would (IDispatch). Also a host
// object to attach extensions to, sample records, and the fixtures of the tests: an
// application with an empty document, the geometry root and the active view's owner, and the
// collections' Add methods called by name.
#pragma once

#include "geom/auto/auto_interfaces.h"
#include "geom/auto/shapeauto3d.h"
#include "geom/auto/tests/testcomp.h"
#include "geom/types/ginterfaces.h"
#include "geom/types/gtype_exports.h"
#include "platform/framework/automate.h"
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"
#include "platform/geomlib/tests/samples.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// ---- the servers ----

// A server's exported function, bound by name in the library that serves clsid.
FARPROC server_export(REFCLSID clsid, const char *name);
HRESULT auto_can_unload();      // shapeauto3d's DllCanUnloadNow
HRESULT core_can_unload();      // shapecore3d's
HRESULT component_can_unload(); // the test component's server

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
    explicit variant(double d) : variant() {
        v.vt = VT_R8;
        v.dblVal = d;
    }
    explicit variant(IDispatch *object) : variant() {
        v.vt = VT_DISPATCH;
        v.pdispVal = object;
        if (object)
            object->AddRef();
    }
    // A one-dimensional array of doubles, of 32-bit counts or of objects, from index 0.
    static void array_of(const std::vector<double> &values, variant *out);
    static void array_of(const std::vector<LONG> &values, variant *out);
    static void array_of(const std::vector<IDispatch *> &objects, variant *out);
    variant(const variant &) = delete;
    variant &operator=(const variant &) = delete;
    ~variant() { VariantClear(&v); }
    VARIANT v;
};

// A by-reference argument: the address of a script's variable of type vt.
template <class T>
VARIANT by_ref(VARTYPE vt, T *variable) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BYREF | vt;
    v.byref = variable;
    return v;
}

// Script values: doubles, a 32-bit integer, a yes/no, an absent optional argument (VT_ERROR),
// and argument lists joined in the script's order.
std::vector<VARIANT> reals(std::initializer_list<double> values);
VARIANT long_value(LONG n);
VARIANT yes(bool set);
VARIANT missing();
// An object argument (borrowed: call releases none of its arguments), and a null one (VT_EMPTY).
VARIANT object_value(IDispatch *object);
VARIANT nothing();
std::vector<VARIANT> joined(std::initializer_list<std::vector<VARIANT>> parts);

// Calls a member by name with the arguments in the script's order (DISPATCH_METHOD |
// DISPATCH_PROPERTYGET, or DISPATCH_PROPERTYPUT for put); the result into *result when given.
HRESULT call(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {}, VARIANT *result = nullptr,
             bool put = false);
// A member's result as an interface (null on failure).
com_ptr<IDispatch> call_dispatch(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {});
// A member with three out doubles after the arguments given, passed by reference: its answer,
// and what it wrote into *out (left as it was where it wrote nothing).
HRESULT call_triple(IDispatch *object, const char16_t *name, Point3d *out, std::vector<VARIANT> args = {});
// A property get's VT_R8 or VT_I4 result (NaN or -999 when the call fails or gives another type).
double real_of(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {});
LONG long_of(IDispatch *object, const char16_t *name, std::vector<VARIANT> args = {});
SHORT short_of(IDispatch *object, const char16_t *name); // VT_I2; -99 otherwise
// A property put of one value.
HRESULT put_value(IDispatch *object, const char16_t *name, VARIANT value);
// The three out doubles of a member without arguments ((-9, -9, -9) where it wrote nothing).
Point3d triple_of(IDispatch *object, const char16_t *name);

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

// A new graphic of a kind holding the kind's sample record, made by shapecore3d's
// ZCreateGTypeCOM; it belongs to no document. Its IDispatch (its kind's extension), or null.
com_ptr<IDispatch> sample_graphic(GTypeKind kind);

// A graphic's record of a kind with heap parts (a deep copy, released at the end).
template <class R>
using held = std::unique_ptr<R, void (*)(R *)>;

template <class G, class R = typename G::record_type>
held<R> record_of(IUnknown *graphic, REFIID iid) {
    R *out = nullptr;
    if (com_ptr<G> geometry = query<G>(graphic, iid))
        geometry->GetRecord(&out);
    return held<R>(out, [](R *r) {
        int ignored;
        if (r)
            cl_release(r, &ignored);
    });
}

template <class G, class R = typename G::record_type>
R plain_record_of(IUnknown *graphic, REFIID iid) {
    R out{};
    if (com_ptr<G> geometry = query<G>(graphic, iid))
        geometry->GetRecord(&out);
    return out;
}

void expect_point(const Point3d &p, double x, double y, double z, const char *what = "");

// ---- the fixtures ----

using getter = HRESULT (IZGeometry3dRoot::*)(IDispatch **);
// The root's properties in slot order, one kind each (the order of auto_kinds).
constexpr getter root_getters[16] = {
    &IZGeometry3dRoot::get_Points,         &IZGeometry3dRoot::get_Lines,       &IZGeometry3dRoot::get_LineStrings,
    &IZGeometry3dRoot::get_Ellipses,       &IZGeometry3dRoot::get_Arcs,        &IZGeometry3dRoot::get_BspCurves,
    &IZGeometry3dRoot::get_ComplexStrings, &IZGeometry3dRoot::get_Planes,      &IZGeometry3dRoot::get_Cones,
    &IZGeometry3dRoot::get_BspSurfaces,    &IZGeometry3dRoot::get_Spheres,     &IZGeometry3dRoot::get_Tori,
    &IZGeometry3dRoot::get_Projections,    &IZGeometry3dRoot::get_Revolutions, &IZGeometry3dRoot::get_RuledSurfaces,
    &IZGeometry3dRoot::get_Polymeshes};

inline ULONG refs_of(IUnknown *object) {
    ULONG n = object->AddRef();
    object->Release();
    return n - 1;
}

// A running application with an empty document, the geometry root, and the owner of the active
// view (the document's default owner).
class Automation : public testing::Test {
  protected:
    void SetUp() override {
        zrel_reset();
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "auto.vtd", document_.put(), nullptr), S_OK);
        zfw_run_application(document_.get());
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(owner_.put()), S_OK);
        root_ = query<IZGeometry3dRoot>(create(CLSID_ZGeometry3dRoot).get(), IID_IZGeometry3dRoot);
        ASSERT_TRUE(root_);
        com_ptr<IZStyleManager> styles = style_manager();
        ASSERT_EQ(styles->GetCurrentStyle(CLSID_ZStyle3d, current_style_.put()), S_OK);
    }
    void TearDown() override {
        root_.reset();
        current_style_.reset();
        owner_.reset();
        manager_.reset();
        document_.reset();
        zfw_reset();
        zrel_reset();
        // Nothing of the servers outlives the document.
        EXPECT_EQ(auto_can_unload(), S_OK);
        EXPECT_EQ(core_can_unload(), S_OK);
        EXPECT_EQ(component_can_unload(), S_OK);
    }

    com_ptr<IZStyleManager> style_manager() {
        com_ptr<IZOwner> root;
        EXPECT_EQ(ZGetDocumentRoot(manager_.get(), IID_IZOwner, root.put_void()), S_OK);
        ZMemberRoadmap member(u"StyleManager", 24);
        com_ptr<IZStyleManager> styles;
        EXPECT_EQ(root->BindMember(&member, IID_IZStyleManager, styles.put_void()), S_OK);
        return styles;
    }
    com_ptr<IDispatch> collection(int kind) {
        com_ptr<IDispatch> out;
        getter get = root_getters[kind];
        HRESULT hr = (root_.get()->*get)(out.put());
        EXPECT_EQ(hr, S_OK) << kind;
        return out;
    }
    template <class I>
    com_ptr<I> collection_as(int kind) {
        return query<I>(collection(kind).get(), auto_kinds[kind].collection_iid);
    }
    // The identities of an owner's members.
    std::vector<IUnknown *> members_of(IUnknown *owner) {
        com_ptr<IZOwner> o = query<IZOwner>(owner, IID_IZOwner);
        com_ptr<IEnumUnknown> e;
        EXPECT_EQ(o->EnumMembers(e.put()), S_OK);
        std::vector<IUnknown *> out;
        IUnknown *m = nullptr;
        ULONG fetched = 0;
        while (e->Next(1, &m, &fetched) == S_OK) {
            out.push_back(m);
            m->Release();
        }
        return out;
    }
    LONG count_of(IDispatch *c) {
        variant result;
        EXPECT_TRUE(SUCCEEDED(call(c, u"Count", {}, &result.v)));
        return result.v.vt == VT_I4 ? result.v.lVal : -1;
    }

    com_ptr<IUnknown> document_, owner_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IZGeometry3dRoot> root_;
    com_ptr<IZStyle> current_style_;
};

// The collections of a script, with their Add methods called by name.
class Adds : public Automation {
  protected:
    // Add (or another method) with the arguments; the graphic, null on failure.
    HRESULT add(int kind, std::vector<VARIANT> args, com_ptr<IDispatch> *graphic = nullptr,
                const char16_t *method = u"Add");
    LONG count(int kind) { return count_of(collection(kind).get()); }
    // A line graphic from a to b that belongs to no owner.
    com_ptr<IDispatch> loose_line(std::initializer_list<double> ab);
};
