// The kit's enumerators ZVariantEnum and ZMemberEnum (autokit.h): one design, an enumerator that
// produces its elements through a fetch callback, with two element types.
#include "geom/autokit/autokit.h"

#include <new>
#include <type_traits>
#include <utility>

namespace {

// Element is VARIANT (ZVariantEnum, interface IEnumVARIANT) or IUnknown * (ZMemberEnum,
// interface IEnumUnknown). The reference count starts at 0: the creator adds the first.
template <class Element, class Interface>
class callback_enum final : public Interface {
  public:
    static constexpr bool rewinds_source = std::is_same_v<Element, VARIANT>;

    callback_enum(REFIID iid, IUnknown *source, ZFetchCallback callback, const CLSID &data, LONG position)
        : position_(position), iid_(iid), source_(source), data_(data), callback_(callback) {
        if (source_)
            source_->AddRef();
    }

    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid != iid_ && iid != IID_IUnknown)
            return E_NOINTERFACE;
        *out = static_cast<Interface *>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG Release() override {
        LONG left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT Next(ULONG count, Element *elements, ULONG *fetched) override {
        if ((count > 1 && !fetched) || !elements)
            return E_INVALIDARG;
        HRESULT hr = S_OK;
        ULONG made = 0;
        for (; made < count; ++made) {
            hr = callback_(&elements[made], &data_, &position_, source_);
            if (hr != S_OK)
                break;
        }
        if (fetched)
            *fetched = made;
        return hr;
    }
    HRESULT Skip(ULONG count) override {
        for (ULONG i = 0; i < count; ++i) {
            HRESULT hr = callback_(nullptr, &data_, &position_, source_);
            if (hr != S_OK)
                return hr;
        }
        return S_OK;
    }
    HRESULT Reset() override {
        position_ = 0;
        if constexpr (rewinds_source) {
            if (source_)
                static_cast<IEnumUnknown *>(source_)->Reset();
        }
        return S_OK;
    }
    HRESULT Clone(Interface **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        IUnknown *source = source_;
        IEnumUnknown *copy = nullptr;
        if constexpr (rewinds_source) {
            if (source_) {
                HRESULT hr = static_cast<IEnumUnknown *>(source_)->Clone(&copy);
                if (FAILED(hr))
                    return hr;
                source = copy;
            }
        }
        auto *made = new (std::nothrow) callback_enum(iid_, source, callback_, data_, position_);
        if (copy)
            copy->Release(); // the clone holds its own reference
        if (!made)
            return E_OUTOFMEMORY;
        made->AddRef();
        *out = made;
        return S_OK;
    }

  private:
    ~callback_enum() {
        if (source_)
            source_->Release();
    }

    LONG refs_ = 0;
    LONG position_;
    IID iid_;
    IUnknown *source_;
    CLSID data_;
    ZFetchCallback callback_;
};

using variant_enum = callback_enum<VARIANT, IEnumVARIANT>;
using member_enum = callback_enum<IUnknown *, IEnumUnknown>;

// ZMemberEnum's callback: the one object, once.
HRESULT fetch_one(void *element, const CLSID *, LONG *position, IUnknown *source) {
    if (*position != 0)
        return S_FALSE;
    if (element) {
        *static_cast<IUnknown **>(element) = source;
        if (source)
            source->AddRef();
    }
    ++*position;
    return S_OK;
}

} // namespace

HRESULT ZVariantEnumCreate(IEnumUnknown *members, ZFetchCallback callback, REFCLSID wanted, IEnumVARIANT **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto *made = new (std::nothrow) variant_enum(IID_IEnumVARIANT, members, callback, wanted, 0);
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    *out = made;
    return S_OK;
}

HRESULT ZMemberEnumCreate(IUnknown *object, IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto *made = new (std::nothrow) member_enum(IID_IEnumUnknown, object, fetch_one, CLSID_NULL, 0);
    if (!made)
        return E_OUTOFMEMORY;
    made->AddRef();
    *out = made;
    return S_OK;
}
