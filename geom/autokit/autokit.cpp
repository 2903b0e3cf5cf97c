// The automation helper kit's free functions (autokit.h): collections, notifications, document
// access and string conversions.
#include "geom/autokit/autokit.h"

#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"
#include "platform/framework/textconv.h"

#include <cstdio>
#include <cstring>

namespace {

// The common start of the collection functions: a container that is null or whose first 4
// bytes cannot be both read and written is refused.
bool usable_container(IUnknown *container) {
    return container && !IsBadReadPtr(container, 4) && !IsBadWritePtr(container, 4);
}

// Then its member enumerator (which may come back null with a success).
HRESULT member_enumerator(IUnknown *container, com_ptr<IEnumUnknown> *members) {
    com_ptr<IZOwner> owner;
    HRESULT hr = container->QueryInterface(IID_IZOwner, owner.put_void());
    if (FAILED(hr))
        return hr;
    return owner->EnumMembers(members->put());
}

// The class of a member, through its IZPersistObject.
HRESULT class_of(IUnknown *member, CLSID *cls) {
    com_ptr<IZPersistObject> persistent;
    HRESULT hr = member->QueryInterface(IID_IZPersistObject, persistent.put_void());
    if (FAILED(hr))
        return hr;
    return persistent->GetClassID(cls);
}

// The next member of class wanted into *found (null at the end, with the enumerator's answer).
HRESULT next_of_class(IEnumUnknown *members, REFCLSID wanted, com_ptr<IUnknown> *found) {
    found->reset();
    for (;;) {
        IUnknown *member = nullptr;
        ULONG fetched = 0;
        HRESULT hr = members->Next(1, &member, &fetched);
        com_ptr<IUnknown> held = com_ptr<IUnknown>::adopt(fetched == 1 ? member : nullptr);
        if (FAILED(hr) || !held)
            return hr;
        CLSID cls{};
        hr = class_of(held.get(), &cls);
        if (FAILED(hr))
            return hr;
        if (cls == wanted) {
            *found = std::move(held);
            return hr;
        }
    }
}

// The member at position n (from 1) among those of class wanted: S_FALSE and null past the last.
HRESULT item_at(IEnumUnknown *members, REFCLSID wanted, SHORT n, com_ptr<IUnknown> *found) {
    if (n <= 0)
        return DISP_E_BADINDEX;
    for (SHORT i = 1;; ++i) {
        HRESULT hr = next_of_class(members, wanted, found);
        if (FAILED(hr))
            return hr;
        if (!*found)
            return S_FALSE;
        if (i == n)
            return S_OK;
    }
}

// The object whose persistent number ends the name (after its last blank), from the
// container's document. A name without a blank, or without a number after it, carries no
// number to read.
HRESULT item_named(IUnknown *container, BSTR name, com_ptr<IUnknown> *found) {
    com_ptr<IZPersistManager> manager;
    HRESULT hr = ZPersistGetManager(container, manager.put());
    if (FAILED(hr))
        return hr;
    char *narrow = nullptr;
    hr = BstrToAnsi(name, &narrow);
    if (FAILED(hr))
        return hr;
    long number = 0;
    const char *blank = narrow ? std::strrchr(narrow, ' ') : nullptr;
    bool read = blank && std::sscanf(blank, "%ld", &number) == 1;
    SysFreeString(reinterpret_cast<BSTR>(narrow));
    if (!read)
        return DISP_E_TYPEMISMATCH;
    return manager->GetObject(static_cast<ZObjectId>(number), IID_IUnknown, found->put_void());
}

} // namespace

HRESULT CollectionCount(IUnknown *container, REFCLSID wanted, LONG *count, int) {
    if (!usable_container(container))
        return DISP_E_PARAMNOTFOUND;
    if (!count)
        return E_POINTER;
    com_ptr<IEnumUnknown> members;
    HRESULT hr = member_enumerator(container, &members);
    if (FAILED(hr) || !members)
        return hr;
    LONG n = 0;
    for (;;) {
        com_ptr<IUnknown> member;
        hr = next_of_class(members.get(), wanted, &member);
        if (FAILED(hr))
            return hr;
        if (!member)
            break;
        ++n;
    }
    *count = n;
    return hr;
}

HRESULT CollectionItem(IUnknown *container, REFCLSID wanted, VARIANT index, IDispatch **out, int) {
    if (!usable_container(container))
        return DISP_E_PARAMNOTFOUND;
    if (!out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IEnumUnknown> members;
    HRESULT hr = member_enumerator(container, &members);
    if (FAILED(hr) || !members)
        return hr;
    VARIANT converted;
    VariantInit(&converted);
    com_ptr<IUnknown> found;
    if (SUCCEEDED(VariantChangeType(&converted, &index, 0, VT_I2)))
        hr = item_at(members.get(), wanted, converted.iVal, &found);
    else if (SUCCEEDED(VariantChangeType(&converted, &index, 0, VT_BSTR)))
        hr = item_named(container, converted.bstrVal, &found);
    else
        hr = DISP_E_TYPEMISMATCH;
    VariantClear(&converted);
    if (FAILED(hr) || !found)
        return hr;
    HRESULT dispatch = found->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
    return FAILED(dispatch) ? dispatch : hr;
}

HRESULT CollectionNewEnum(IUnknown *container, ZFetchCallback callback, REFCLSID wanted, IUnknown **out, int) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!usable_container(container))
        return DISP_E_PARAMNOTFOUND;
    com_ptr<IEnumUnknown> members;
    HRESULT hr = member_enumerator(container, &members);
    if (FAILED(hr))
        return hr;
    IEnumVARIANT *made = nullptr;
    HRESULT made_hr = ZVariantEnumCreate(members.get(), callback, wanted, &made);
    if (FAILED(made_hr))
        return made_hr;
    *out = made;
    return hr;
}

HRESULT MemberClassFilter(void *element, const CLSID *data, LONG *position, IUnknown *source) {
    if (!source)
        return S_FALSE;
    com_ptr<IUnknown> member;
    HRESULT hr = next_of_class(static_cast<IEnumUnknown *>(source), *data, &member);
    if (FAILED(hr))
        return hr;
    if (!member)
        return S_FALSE;
    if (element) {
        IDispatch *dispatch = nullptr;
        hr = member->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(&dispatch));
        if (FAILED(hr))
            return hr;
        auto *v = static_cast<VARIANT *>(element);
        v->vt = VT_DISPATCH;
        v->pdispVal = dispatch;
    }
    ++*position;
    return S_OK;
}

// ---- Notifications ----

HRESULT NotifyObjectAdded(IUnknown *object, int recompute) {
    if (!object)
        return S_OK;
    HRESULT hr = ZRelObjectAdded(object);
    return SUCCEEDED(hr) && recompute ? ZRelRecompute() : hr;
}

HRESULT NotifyObjectRemoved(IUnknown *object) {
    if (!object)
        return S_OK;
    HRESULT hr = ZRelObjectRemoved(object);
    return SUCCEEDED(hr) ? ZRelRecompute() : hr;
}

HRESULT NotifyObjectModified(IUnknown *object, REFIID iid) { return object ? ZRelObjectModified(object, iid) : S_OK; }

// ---- Document access ----

HRESULT GetDocumentRootOwner(IUnknown *object, IZOwner **out) {
    if (!object)
        return E_POINTER;
    com_ptr<IZPersistManager> manager;
    HRESULT hr = ZPersistGetManager(object, manager.put());
    if (FAILED(hr))
        hr = object->QueryInterface(IID_IZPersistManager, manager.put_void());
    if (FAILED(hr) || !manager)
        return hr;
    return ZGetDocumentRoot(manager.get(), IID_IZOwner, reinterpret_cast<void **>(out));
}

HRESULT GetStyleManager(IUnknown *object, IZStyleManager **out) {
    static const OLECHAR member[] = u"StyleManager";
    ZMemberRoadmap roadmap(member, 24);
    com_ptr<IZOwner> root;
    HRESULT hr = GetDocumentRootOwner(object, root.put());
    if (FAILED(hr))
        return hr;
    if (!root)
        return E_FAIL;
    return root->BindMember(&roadmap, IID_IZStyleManager, reinterpret_cast<void **>(out));
}

HRESULT InsertGraphicIntoOwner(IUnknown *graphic) {
    if (!graphic)
        return E_FAIL;
    if (ZPersistIsStored(graphic) == 1)
        return S_OK;
    com_ptr<IZApplication> application = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (!application)
        return E_POINTER;
    com_ptr<IUnknown> document;
    HRESULT hr = application->GetActiveDocument(document.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZPersistManager> manager;
    if (FAILED(hr = document.query(IID_IZPersistManager, &manager)))
        return hr;
    com_ptr<IUnknown> owner;
    if (FAILED(hr = manager->GetDefaultOwner(owner.put())))
        return hr;
    if (!owner && FAILED(hr = ZPersistGetOwner(nullptr, owner.put())))
        return hr;
    static const BYTE none[16] = {};
    return manager->StoreObject(graphic, nullptr, owner ? owner.get() : ZPERSIST_NO_OWNER, none);
}

HRESULT ApplyViewOperation(IUnknown *object, int mode) {
    com_ptr<IEnumUnknown> one;
    HRESULT hr = ZMemberEnumCreate(object, one.put());
    if (FAILED(hr))
        return hr;
    com_ptr<IZApplication> application = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    if (!application)
        return E_FAIL;
    com_ptr<IUnknown> view, identity;
    if (FAILED(hr = application->GetActiveView(view.put())))
        return hr;
    if (FAILED(hr = view.query(IID_IUnknown, &identity)))
        return hr;
    com_ptr<IZPersistManager> manager;
    if (FAILED(hr = ZPersistGetManager(identity.get(), manager.put())))
        return hr;
    com_ptr<IZDocumentViewOps> operations;
    if (FAILED(hr = manager.query(IID_IZDocumentViewOps, &operations)))
        return hr;
    switch (mode) {
    case 0: return operations->TransferToView(one.get(), identity.get());
    case 1: return operations->TransferFromView(one.get(), identity.get());
    default: return S_OK;
    }
}

// ---- Strings ----

HRESULT AnsiToBstr(const char *text, BSTR *out) { return TCAllocBstrFromAnsi(text, out); }

HRESULT BstrToAnsi(BSTR text, char **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        return S_OK;
    int n = static_cast<int>(SysStringLen(text));
    int bytes = n > 0 ? WideCharToMultiByte(CP_ACP, 0, text, n, nullptr, 0, nullptr, nullptr) : 0;
    auto *made = reinterpret_cast<char *>(SysAllocStringByteLen(nullptr, static_cast<UINT>(bytes)));
    if (!made)
        return E_OUTOFMEMORY;
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, text, n, made, bytes, nullptr, nullptr);
    *out = made;
    return S_OK;
}
