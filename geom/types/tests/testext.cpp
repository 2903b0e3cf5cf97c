// A test server of graphic extensions (testext.h), registered by the tests for the sixteen
// extension class identifiers of the geometry type objects.
#include "geom/types/gtype_ids.h"
#include "geom/types/tests/testext.h"
#include "platform/com/comserver.h"
#include "platform/framework/automate.h"
#include "platform/framework/helper.h"

#include <array>
#include <utility>

namespace {

// One set of counters serves the whole module: every extension's constructor and destructor
// adjusts its object count, DllCanUnloadNow decides by it and TestExtLive reports it. Being a
// function-local static, it is built on the first call, before any extension can count itself.
com_module_counters &counters() {
    static com_module_counters module;
    return module;
}

// {5E1D0C4B-8A73-4F29-B6E0-1D2C3B4A5F61}
constexpr GUID test_libid{0x5e1d0c4b, 0x8a73, 0x4f29, {0xb6, 0xe0, 0x1d, 0x2c, 0x3b, 0x4a, 0x5f, 0x61}};

const char16_t *const kind_names[16] = {
    u"PointGraphicExtension",         u"LineGraphicExtension",       u"LineStringGraphicExtension",
    u"EllipseGraphicExtension",       u"ArcGraphicExtension",        u"BspCurveGraphicExtension",
    u"ComplexStringGraphicExtension", u"PlaneGraphicExtension",      u"ConeGraphicExtension",
    u"BspSurfaceGraphicExtension",    u"SphereGraphicExtension",     u"TorusGraphicExtension",
    u"ProjectionGraphicExtension",    u"RevolutionGraphicExtension", u"RuledGraphicExtension",
    u"PolymeshGraphicExtension"};

// The dispatch interface of kind i: the extension class identifier with its last byte flipped.
IID dispatch_iid(int i) {
    IID iid = gtype_kinds[i].extension;
    // The exclusive or inverts all eight bits, so 0x01 becomes 0xFE. The type table and the
    // dispatcher of a kind both take their identifier from here, which is what makes them agree.
    iid.Data4[7] ^= 0xFF;
    return iid;
}

// The type library is handed to the automation library at the first creation (a Windows
// module would register it at load).
void register_type_library() {
    static bool done = [] {
        // The table has static storage because its address also tells win32_module_of which module
        // holds the library. The enclosing static initializer runs once, so later creations skip
        // the registration.
        static zauto_type names[16];
        for (int i = 0; i < 16; ++i)
            names[i] = {dispatch_iid(i), kind_names[i]};
        zauto_set_types(test_libid, names, 16);
        return SUCCEEDED(ZAutoRegisterTypeLib(test_libid, 1, 0, win32_module_of(names), 0, 0));
    }();
    (void)done;
}

template <int Kind>
class extension final : public IUnknown {
  public:
    static extension *create(IUnknown *outer) { return new (std::nothrow) extension(outer); }
    static com_module_counters &module_counters() { return counters(); }
    IUnknown *inner() { return this; }
    // Making the dispatcher can fail, which a constructor could not report as an HRESULT, so it is
    // a step of its own. The type names have to be registered before the dispatcher is asked for
    // by its identifier.
    HRESULT post_create() {
        register_type_library();
        return ZAutoMakeDispatcher(this, dispatch_iid(Kind), &own_, 0, &dispatcher_);
    }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The reference is taken through the face handed out: on this object for IUnknown, through
        // the helper for the two parts. Identifiers not known here go to the dispatcher, and until
        // post_create has made it they get E_NOINTERFACE.
        IUnknown *face = nullptr;
        if (iid == IID_IUnknown)
            face = this;
        else if (iid == IID_IZExtension)
            face = &extension_;
        else if (iid == IID_ITestExtension)
            face = &own_;
        else
            return dispatcher_ ? dispatcher_->QueryInterface(iid, out) : E_NOINTERFACE;
        face->AddRef();
        *out = face;
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        if (refs_ == 1) {
            delete this;
            return 0;
        }
        return static_cast<ULONG>(--refs_);
    }

  private:
    explicit extension(IUnknown *outer) : controlling_(outer ? outer : this), extension_(this), own_(this) {
        ++counters().objects;
    }
    ~extension() {
        ZHelperDetach(this);
        // The member is cleared before the release, so a QueryInterface that came back during it
        // would find null and not a dying dispatcher.
        if (IUnknown *d = std::exchange(dispatcher_, nullptr))
            d->Release();
        --counters().objects;
    }

    // References on the parts count through the helper, on the controlling object.
    template <class I>
    struct part : I {
        explicit part(extension *o) : o(o) {}
        // The controlling object answers for the parts, so an attached extension shares its
        // identity with its host.
        HRESULT QueryInterface(REFIID iid, void **out) override { return o->controlling_->QueryInterface(iid, out); }
        ULONG AddRef() override { return ZHelperAddRef(o, o->controlling_); }
        ULONG Release() override { return ZHelperRelease(o, o->controlling_); }
        extension *o;
    };
    struct extension_part final : part<IZExtension> {
        using part<IZExtension>::part;
        // The helper gets the address of controlling_, since attaching has to redirect the parts
        // to the host.
        HRESULT Attach(IUnknown *host) override { return ZHelperAttach(host, this->o, &this->o->controlling_); }
        HRESULT GetAttached(IUnknown **out) override {
            return ZHelperAttachedObject(&this->o->controlling_, this->o, out);
        }
        HRESULT PutIntoOwner(IUnknown *) override { return E_NOTIMPL; }
        HRESULT GetClassId(CLSID *out) override {
            *out = gtype_kinds[Kind].extension;
            return S_OK;
        }
    };
    struct own_part final : part<ITestExtension> {
        using part<ITestExtension>::part;
        // Before any attachment this is the outer object given at creation, or the extension
        // itself without one.
        IUnknown *Host() override { return this->o->controlling_; }
    };

    IUnknown *controlling_;
    extension_part extension_;
    own_part own_;
    IUnknown *dispatcher_ = nullptr;
    // The count starts at zero: whoever calls create has to take the first reference.
    LONG refs_ = 0;
};

template <int... I>
constexpr auto class_table(std::integer_sequence<int, I...>) {
    // The pack index picks both the class identifier and the template argument, so entry 3 pairs
    // gtype_kinds[3].extension with the factory of extension<3>. The order of kind_names has to
    // follow gtype_kinds in the same way.
    return std::array<com_class_entry, sizeof...(I)>{
        com_class_entry{gtype_kinds[I].extension, com_factory_of<extension<I>>}...};
}

constexpr auto classes = class_table(std::make_integer_sequence<int, 16>{});

} // namespace

COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void **out) {
    return com_get_class_object(classes, clsid, iid, out);
}

COM_EXPORT HRESULT DllCanUnloadNow() { return com_can_unload(counters()); }

COM_EXPORT LONG TestExtLive() { return counters().objects; }
