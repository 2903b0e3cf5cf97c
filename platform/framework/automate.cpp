// The automation dispatch library stand-in (automate.h): type libraries and dispatchers.
#include "platform/framework/automate.h"

#include "platform/com/comserver.h"
#include "platform/framework/helper.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The table behind types is borrowed, not copied, and registered_type hands out pointers into it
// that dispatchers and type_info objects keep, so it must outlive them. A module that registers
// twice is listed twice.
struct type_library {
    const zauto_type *types = nullptr;
    std::size_t count = 0;
    std::vector<HINSTANCE> modules; // that registered it
};

// Guards the map that libraries() returns. It is not recursive, so nothing that may register or
// release a library can be called while it is held.
std::mutex &automate_mutex() {
    static std::mutex m;
    return m;
}

std::map<GUID, type_library> &libraries() {
    static auto *map = new std::map<GUID, type_library>; // never destroyed
    return *map;
}

// The type dispatch_iid of a registered library, or null.
const zauto_type *registered_type(REFIID dispatch_iid) {
    std::lock_guard lock(automate_mutex());
    for (const auto &[libid, library] : libraries()) {
        // A table that was set but has no registering module left stays invisible to lookups.
        if (library.modules.empty())
            continue;
        for (std::size_t i = 0; i < library.count; ++i)
            if (library.types[i].dispatch_iid == dispatch_iid)
                return &library.types[i];
    }
    return nullptr;
}

// The first entry in table order wins, whatever its kind. A get and a put listed under one name
// therefore need the same DISPID, or the id found here reaches just one of them.
const zauto_member *member_named(const zauto_type &type, LPCOLESTR name) {
    for (std::size_t i = 0; i < type.member_count; ++i)
        if (ole_stricmp(type.members[i].name, name) == 0)
            return &type.members[i];
    return nullptr;
}

// The member with that DISPID that a call of these flags reaches: a put for
// DISPATCH_PROPERTYPUT, else a method or a get.
const zauto_member *member_called(const zauto_type &type, DISPID id, WORD flags) {
    // A put by reference is looked up as a plain put, and a put flag outweighs a method or get
    // flag given with it. Method and get together match an entry of either kind, while flags with
    // none of these bits give 0 and match nothing.
    WORD wanted = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)
                      ? DISPATCH_PROPERTYPUT
                      : flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    for (std::size_t i = 0; i < type.member_count; ++i)
        if (type.members[i].id == id && (type.members[i].kind & wanted))
            return &type.members[i];
    return nullptr;
}

// Component codes: with n types in all (the dispatcher's own and its components), the code
// takes the b bits below bit 15, b the binary digits of n - 1 and at least 1; component k's
// member ids carry k there. Own members keep their ids.
struct component_code {
    int shift; // 15 - b

    // With 2 components there are 3 types, so b is 2 and shift is 13: member 5 of component 2
    // becomes 5 + (2 << 13) = 16389, and decoding gives 16389 & 8191 = 5 and 16389 >> 13 = 2. A
    // different number of components can change the shift, so an id is good only for the component
    // list it was made from.
    explicit component_code(std::size_t components) {
        int bits = 1;
        while ((std::size_t(1) << bits) < components + 1)
            ++bits;
        shift = 15 - bits;
    }
    // false for a source id that does not fit below the code
    bool encode(DISPID source, std::size_t k, DISPID *id) const {
        // A negative or too large source would spill into the code bits and decode as another
        // component's member. With shift 13 the ids 0 to 8191 fit.
        if (source < 0 || source >= (DISPID(1) << shift))
            return false;
        *id = source + DISPID(k << shift);
        return true;
    }
    // The component number of id (0: none) and its source id.
    std::size_t decode(DISPID id, DISPID *source) const {
        // Ids outside 0 to 32767 carry no code; source is then left untouched.
        if (id < 0 || id >= (DISPID(1) << 15))
            return 0;
        *source = id & ((DISPID(1) << shift) - 1);
        // The result can exceed the number of components: 2 components take 2 bits, which also
        // allow code 3. The caller has to check it.
        return std::size_t(id >> shift);
    }
};

// The type of a component's own interface: registered by the module that serves its class,
// which is loaded when it has not been yet.
const zauto_type *component_type(const ZHelperComponent &component) {
    if (const zauto_type *type = registered_type(component.iid))
        return type;
    com_ptr<IClassFactory> factory;
    // The factory itself is not used; asking for it gets the module loaded, so that its types can
    // be registered. The lock of the first lookup is already released here, which lets the module
    // call ZAutoRegisterTypeLib without a deadlock.
    if (FAILED(CoGetClassObject(component.clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, factory.put_void())))
        return nullptr;
    // Still null when the module came up without registering this interface; callers then pass
    // over the component.
    return registered_type(component.iid);
}

class type_info final : public com_object<ITypeInfo> {
  public:
    explicit type_info(const zauto_type &type) : type_(type) {}
    HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *documentation, DWORD *help_context,
                             BSTR *help_file) override {
        // MEMBERID_NIL asks about the type itself, and the loop is then skipped because text is
        // already set. An unknown id leaves text null and ends in TYPE_E_ELEMENTNOTFOUND.
        const OLECHAR *text = member == MEMBERID_NIL ? type_.name : nullptr;
        for (std::size_t i = 0; !text && i < type_.member_count; ++i)
            if (type_.members[i].id == member)
                text = type_.members[i].name;
        if (!text)
            return TYPE_E_ELEMENTNOTFOUND;
        if (name && !(*name = SysAllocString(text)))
            return E_OUTOFMEMORY;
        if (documentation)
            *documentation = nullptr;
        if (help_context)
            *help_context = 0;
        if (help_file)
            *help_file = nullptr;
        return S_OK;
    }

    // The type describes its names only.
    HRESULT GetTypeAttr(TYPEATTR **) override { return E_NOTIMPL; }
    HRESULT GetFuncDesc(UINT, FUNCDESC **) override { return E_NOTIMPL; }
    HRESULT GetVarDesc(UINT, VARDESC **) override { return E_NOTIMPL; }
    HRESULT GetNames(MEMBERID, BSTR *, UINT, UINT *) override { return E_NOTIMPL; }
    HRESULT GetRefTypeOfImplType(UINT, HREFTYPE *) override { return E_NOTIMPL; }
    HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo **) override { return E_NOTIMPL; }
    HRESULT GetContainingTypeLib(ITypeLib **, UINT *) override { return E_NOTIMPL; }
    // The release methods have nothing to free, since the getters above hand out no descriptions.
    void ReleaseTypeAttr(TYPEATTR *) override {}
    void ReleaseFuncDesc(FUNCDESC *) override {}
    void ReleaseVarDesc(VARDESC *) override {}

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_ITypeInfo ? static_cast<ITypeInfo *>(this) : nullptr;
    }
    const zauto_type &type_;
};

// The dispatcher: an inner IUnknown of its own and an IDispatch part that counts on the
// object it is aggregated into.
class dispatcher final : public IUnknown {
  public:
    dispatcher(IUnknown *controlling, const zauto_type &type, void *own)
        : controlling_(controlling), dispatch_(this), type_(type), own_(own) {}

    // The order decides who answers: the inner IUnknown, the dispatch part, the components, then
    // the style interfaces. Only E_NOINTERFACE from the components moves on to the last step;
    // another failure is returned as it is. Without an own interface there is no host to ask, so
    // the search ends early.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown *>(this);
        else if (iid == IID_IDispatch || iid == type_.dispatch_iid)
            *out = static_cast<IDispatch *>(&dispatch_);
        else if (!own_)
            return E_NOINTERFACE;
        else if (HRESULT hr = ZHelperQueryComponentInterface(host(), type_.dispatch_iid, iid, out); hr != E_NOINTERFACE)
            return hr;
        else
            return ZHelperQueryStyleInterface(static_cast<IUnknown *>(own_), iid, out);
        // Counts through the pointer handed out: the inner IUnknown raises refs_, while the
        // dispatch part counts on the controlling object. The component and style branches have
        // returned before this.
        static_cast<IUnknown *>(*out)->AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        if (refs_ == 1) {
            delete this;
            return 0;
        }
        return --refs_;
    }

  private:
    // The object the components attach to: the one the own interface answers for now.
    IUnknown *host() const { return identity_of(static_cast<IUnknown *>(own_)); }

    // The id of a component's member of that name: the first component that has one.
    bool component_id(LPCOLESTR name, DISPID *id) const {
        std::vector<ZHelperComponent> components = ZHelperGetComponents(type_.dispatch_iid);
        component_code code(components.size());
        // Components are numbered from 1 because code 0 marks the dispatcher's own members. The
        // number is the position in the list, so encoding and decoding rely on the same order.
        for (std::size_t k = 1; k <= components.size(); ++k) {
            const zauto_type *type = component_type(components[k - 1]);
            const zauto_member *member = type ? member_named(*type, name) : nullptr;
            // A member whose id does not fit is passed over, and a later component with that name
            // may still answer.
            if (member && code.encode(member->id, k, id))
                return true;
        }
        return false;
    }
    // The component member that id and flags reach, and its component; null when none.
    const zauto_member *component_member(DISPID id, WORD flags, ZHelperComponent *component) const {
        std::vector<ZHelperComponent> components = ZHelperGetComponents(type_.dispatch_iid);
        DISPID source = 0;
        std::size_t k = component_code(components.size()).decode(id, &source);
        if (k == 0 || k > components.size())
            return nullptr;
        const zauto_type *type = component_type(components[k - 1]);
        const zauto_member *member = type ? member_called(*type, source, flags) : nullptr;
        // Written only on success, so Invoke's zeroed component keeps CLSID_NULL unless a
        // component member was found.
        if (member)
            *component = components[k - 1];
        return member;
    }

    struct dispatch_part final : com_delegating_part<IDispatch> {
        explicit dispatch_part(dispatcher *owner) : com_delegating_part(&owner->controlling_), owner_(owner) {}
        HRESULT GetTypeInfoCount(UINT *count) override {
            if (!count)
                return E_INVALIDARG;
            *count = 1;
            return S_OK;
        }
        HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo **out) override {
            if (!out)
                return E_INVALIDARG;
            *out = nullptr;
            if (index != 0)
                return DISP_E_BADINDEX;
            *out = new (std::nothrow) type_info(owner_->type_);
            return *out ? S_OK : E_OUTOFMEMORY;
        }
        // The first name is a member's; further names (named arguments) are not known.
        HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR *names, UINT count, LCID, DISPID *ids) override {
            if (reserved != IID_NULL)
                return DISP_E_UNKNOWNINTERFACE;
            if (!names || !ids || count == 0)
                return E_INVALIDARG;
            // Filled before anything can fail, so the caller finds DISPID_UNKNOWN in each slot
            // after an unknown name, even when the first of several names does exist.
            for (UINT i = 0; i < count; ++i)
                ids[i] = DISPID_UNKNOWN;
            if (!names[0] || count > 1)
                return DISP_E_UNKNOWNNAME;
            // Own members come first and hide component members of the same name.
            if (const zauto_member *member = member_named(owner_->type_, names[0])) {
                ids[0] = member->id;
                return S_OK;
            }
            return owner_->component_id(names[0], &ids[0]) ? S_OK : DISP_E_UNKNOWNNAME;
        }
        HRESULT Invoke(DISPID id, REFIID reserved, LCID, WORD flags, DISPPARAMS *params, VARIANT *result, EXCEPINFO *,
                       UINT *bad_argument) override {
            if (reserved != IID_NULL)
                return DISP_E_UNKNOWNINTERFACE;
            // Names still resolve without an own interface, but there is no object to call a
            // member on, nor one from which host() could find the components.
            if (!owner_->own_)
                return DISP_E_MEMBERNOTFOUND;
            // The own table is searched with the raw id before it is decoded. With one component
            // the shift is 14, so an own member 16389 would hide member 5 of component 1 for the
            // same flags.
            const zauto_member *member = member_called(owner_->type_, id, flags);
            ZHelperComponent component{};
            if (!member && !(member = owner_->component_member(id, flags, &component)))
                return DISP_E_MEMBERNOTFOUND;
            // Automation passes the new value of a property put as a single argument named
            // DISPID_PROPERTYPUT, so that one form is let through; other named arguments are
            // refused.
            if (params && params->cNamedArgs > 0) {
                bool put_value = member->kind == DISPATCH_PROPERTYPUT && params->cNamedArgs == 1 &&
                                 params->rgdispidNamedArgs && params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
                if (!put_value)
                    return DISP_E_NONAMEDARGS;
            }
            if (params && params->cArgs > 0 && !params->rgvarg)
                return E_INVALIDARG;
            // CLSID_NULL means the member came from the own table, and it is called on the own
            // interface directly.
            if (component.clsid == CLSID_NULL)
                return member->call(owner_->own_, params, result, bad_argument);
            com_ptr<IUnknown> face;
            HRESULT hr = ZHelperComponentInterface(component.clsid, owner_->host(), component.iid, face.put_void());
            if (FAILED(hr))
                return hr;
            // The held pointer is the component's interface component.iid, though typed as
            // IUnknown; the member gets it as its object, and the reference lasts until the call
            // returns.
            return member->call(face.get(), params, result, bad_argument);
        }
        dispatcher *owner_;
    };

    // Private, so that Release is the way to destroy a dispatcher.
    ~dispatcher() = default;

    // Not counted: the controlling object owns the dispatcher, and a reference back would keep
    // both alive. It is declared before dispatch_, whose constructor takes its address.
    IUnknown *controlling_;
    dispatch_part dispatch_;
    const zauto_type &type_;
    // Also uncounted, and possibly null. It is cast straight to IUnknown, so it must point to a
    // COM interface and not to the implementing class.
    void *own_;
    ULONG refs_ = 1;
};

} // namespace

// Replaces the table but keeps the registered modules, so a library already registered shows its
// new types at once. A null table makes the library count as not registered for
// ZAutoRegisterTypeLib.
void zauto_set_types(REFGUID libid, const zauto_type *types, std::size_t count) {
    std::lock_guard lock(automate_mutex());
    type_library &library = libraries()[libid];
    library.types = types;
    library.count = types ? count : 0;
}

HRESULT ZAutoRegisterTypeLib(REFGUID libid, WORD major, WORD minor, HINSTANCE module, int, int) {
    std::lock_guard lock(automate_mutex());
    auto found = libraries().find(libid);
    // Only version 1.0 of a library whose types have been set is accepted.
    if (found == libraries().end() || !found->second.types || major != 1 || minor != 0)
        return TYPE_E_LIBNOTREGISTERED;
    found->second.modules.push_back(module);
    return S_OK;
}

// Drops all entries of the module in each library, so one call undoes repeated registrations. A
// module that never registered also gets S_OK, and existing dispatchers keep their types.
HRESULT ZAutoReleaseTypeLib(HINSTANCE module) {
    std::lock_guard lock(automate_mutex());
    for (auto &[libid, library] : libraries())
        library.modules.erase(std::remove(library.modules.begin(), library.modules.end(), module),
                              library.modules.end());
    return S_OK;
}

// On success field receives the inner IUnknown with its first reference, which the caller must
// release; on later failures it is null. The type's library must be registered at this moment.
HRESULT ZAutoMakeDispatcher(IUnknown *controlling, REFIID dispatch_iid, void *own, int, IUnknown **field) {
    if (!controlling || !field)
        return E_POINTER;
    *field = nullptr;
    const zauto_type *type = registered_type(dispatch_iid);
    if (!type)
        return TYPE_E_ELEMENTNOTFOUND;
    auto *made = new (std::nothrow) dispatcher(controlling, *type, own);
    if (!made)
        return E_OUTOFMEMORY;
    *field = made;
    return S_OK;
}
