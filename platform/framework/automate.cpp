// The automation dispatch library stand-in (automate.h): type names and dispatchers.
#include "platform/framework/automate.h"

#include "platform/com/comserver.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

struct type_library {
    const zauto_type_name *names = nullptr;
    std::size_t count = 0;
    std::vector<HINSTANCE> modules; // that registered it
};

std::mutex &automate_mutex() {
    static std::mutex m;
    return m;
}

std::map<GUID, type_library> &libraries() {
    static auto *map = new std::map<GUID, type_library>; // never destroyed
    return *map;
}

// The name of the type dispatch_iid in a registered library, or null.
const OLECHAR *registered_name(REFIID dispatch_iid) {
    std::lock_guard lock(automate_mutex());
    for (const auto &[libid, library] : libraries()) {
        if (library.modules.empty())
            continue;
        for (std::size_t i = 0; i < library.count; ++i)
            if (library.names[i].dispatch_iid == dispatch_iid)
                return library.names[i].name;
    }
    return nullptr;
}

class type_info final : public com_object<ITypeInfo> {
  public:
    explicit type_info(const OLECHAR *name) : name_(name) {}
    HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *documentation, DWORD *help_context,
                             BSTR *help_file) override {
        if (member != MEMBERID_NIL)
            return TYPE_E_ELEMENTNOTFOUND;
        if (name && !(*name = SysAllocString(name_)))
            return E_OUTOFMEMORY;
        if (documentation)
            *documentation = nullptr;
        if (help_context)
            *help_context = 0;
        if (help_file)
            *help_file = nullptr;
        return S_OK;
    }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown ? static_cast<ITypeInfo *>(this) : nullptr;
    }
    const OLECHAR *name_;
};

// The dispatcher: an inner IUnknown of its own and an IDispatch part that counts on the
// object it is aggregated into.
class dispatcher final : public IUnknown {
  public:
    dispatcher(IUnknown *controlling, const OLECHAR *name)
        : controlling_(controlling), dispatch_(this), name_(name) {}

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown)
            *out = static_cast<IUnknown *>(this);
        else if (iid == IID_IDispatch)
            *out = static_cast<IDispatch *>(&dispatch_);
        else
            return E_NOINTERFACE;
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
            *out = new (std::nothrow) type_info(owner_->name_);
            return *out ? S_OK : E_OUTOFMEMORY;
        }
        HRESULT GetIDsOfNames(REFIID, LPOLESTR *, UINT count, LCID, DISPID *ids) override {
            for (UINT i = 0; ids && i < count; ++i)
                ids[i] = DISPID_UNKNOWN;
            return DISP_E_UNKNOWNNAME;
        }
        HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *, UINT *) override {
            return DISP_E_MEMBERNOTFOUND;
        }
        dispatcher *owner_;
    };

    ~dispatcher() = default;

    IUnknown *controlling_;
    dispatch_part dispatch_;
    const OLECHAR *name_;
    ULONG refs_ = 1;
};

} // namespace

void zauto_set_type_names(REFGUID libid, const zauto_type_name *names, std::size_t count) {
    std::lock_guard lock(automate_mutex());
    type_library &library = libraries()[libid];
    library.names = names;
    library.count = names ? count : 0;
}

HRESULT ZAutoRegisterTypeLib(REFGUID libid, WORD major, WORD minor, HINSTANCE module, int, int) {
    std::lock_guard lock(automate_mutex());
    auto found = libraries().find(libid);
    if (found == libraries().end() || !found->second.names || major != 1 || minor != 0)
        return TYPE_E_LIBNOTREGISTERED;
    found->second.modules.push_back(module);
    return S_OK;
}

HRESULT ZAutoReleaseTypeLib(HINSTANCE module) {
    std::lock_guard lock(automate_mutex());
    for (auto &[libid, library] : libraries())
        library.modules.erase(std::remove(library.modules.begin(), library.modules.end(), module),
                              library.modules.end());
    return S_OK;
}

HRESULT ZAutoMakeDispatcher(IUnknown *controlling, REFIID dispatch_iid, void *, int, IUnknown **field) {
    if (!controlling || !field)
        return E_POINTER;
    *field = nullptr;
    const OLECHAR *name = registered_name(dispatch_iid);
    if (!name)
        return TYPE_E_ELEMENTNOTFOUND;
    auto *made = new (std::nothrow) dispatcher(controlling, name);
    if (!made)
        return E_OUTOFMEMORY;
    *field = made;
    return S_OK;
}
