// objcore stand-in: our live objects by identity, an object's automation properties, the
// document root, insertion, attachment and parent lookup.
#include "platform/framework/objcore.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <typeinfo>

namespace {

// The number VARTYPEs, as bits (all are below 32).
constexpr std::uint32_t number_types = 1u << VT_I2 | 1u << VT_I4 | 1u << VT_R4 | 1u << VT_R8 | 1u << VT_DATE |
                                       1u << VT_BOOL | 1u << VT_UI1 | 1u << VT_UI4 | 1u << VT_INT;

bool is_number(VARTYPE type) { return type < 32 && (number_types >> type & 1); }

// A number as a VARIANT, copied as it stands: a number's field starts both unions, and a value's
// other bytes are zero (values are made zero-filled), as an initialised VARIANT's are.
void number_to_variant(VARTYPE type, const zfw_value &value, VARIANT *out) {
    static_assert(sizeof value == sizeof out->dblVal);
    std::memset(out, 0, sizeof *out); // VariantInit, without a call per property
    std::memcpy(&out->dblVal, &value, sizeof value);
    out->vt = type;
}

// Rows between a text read and the later one whose characters it prefetches.
constexpr std::size_t TEXT_AHEAD = 8;

// A text as a VARIANT: a new string of its characters (VT_EMPTY when memory runs out).
HRESULT text_to_variant(BSTR text, VARIANT *out) {
    std::memset(out, 0, sizeof *out); // VariantInit (VT_EMPTY is 0), without a call per property
    out->bstrVal = SysAllocStringLen(text, SysStringLen(text));
    if (!out->bstrVal)
        return E_OUTOFMEMORY;
    out->vt = VT_BSTR;
    return S_OK;
}

// A property value other than a number or a text as a VARIANT (see IDispatch::Invoke of
// zfw_object).
[[gnu::noinline]] HRESULT value_to_variant(const zfw_member &member, const zfw_value *found, VARIANT *out) {
    std::memset(out, 0, sizeof *out); // VariantInit, without a call per property
    out->vt = VT_EMPTY;
    if (!found)
        return S_OK; // VT_EMPTY: no value
    const zfw_value &value = *found;
    switch (member.type) {
    case VT_VOID: break;
    case VT_PTR: out->byref = const_cast<char *>(value.narrow); break;
    case VT_DISPATCH:
        out->pdispVal = value.dispatch;
        value.dispatch->AddRef();
        break;
    case VT_UNKNOWN:
        out->punkVal = value.unknown;
        value.unknown->AddRef();
        break;
    default: return DISP_E_BADVARTYPE;
    }
    out->vt = member.type;
    return S_OK;
}

std::mutex &ours_mutex() {
    static std::mutex m;
    return m;
}

// Our live documents, owners and styles by identity. Maps give their nodes back when entries
// go, so nothing of them outlives the objects but the empty maps. (A document's objects are
// known by their type: zfw_object_of.)
struct live_registry {
    std::map<IUnknown *, zfw_document *> documents;
    std::map<IUnknown *, zfw_owner *> owners;
    std::map<IUnknown *, zfw_style *> styles;
};

live_registry &live() {
    static auto *registry = new live_registry; // never destroyed
    return *registry;
}
std::map<IUnknown *, zfw_document *> &live_documents() { return live().documents; }
std::map<IUnknown *, zfw_owner *> &live_owners() { return live().owners; }
std::map<IUnknown *, zfw_style *> &live_styles() { return live().styles; }

template <class T>
T *ours(const std::map<IUnknown *, T *> &live, IUnknown *unknown) {
    com_ptr<IUnknown> identity;
    if (!unknown || FAILED(unknown->QueryInterface(IID_IUnknown, identity.put_void())))
        return nullptr;
    std::lock_guard lock(ours_mutex());
    auto found = live.find(identity.get());
    return found == live.end() ? nullptr : found->second;
}

template <class T>
void note_live(std::map<IUnknown *, T *> &live, IUnknown *identity, T *object) {
    std::lock_guard lock(ours_mutex());
    live[identity] = object;
}

} // namespace

void zfw_note_live(IUnknown *identity, zfw_document *document) { note_live(live_documents(), identity, document); }
void zfw_note_live(IUnknown *identity, zfw_owner *owner) { note_live(live_owners(), identity, owner); }
void zfw_note_live(IUnknown *identity, zfw_style *style) { note_live(live_styles(), identity, style); }

void zfw_forget_live(IUnknown *identity) {
    std::lock_guard lock(ours_mutex());
    live_registry &r = live();
    r.documents.erase(identity);
    r.owners.erase(identity);
    r.styles.erase(identity);
}

bool zfw_same_type_as_object(const std::type_info &type) { return type == typeid(zfw_object); }

// An object's only interface is its identity, so a pointer to one of ours is one; any other
// pointer is asked for its identity. No lock: objects are known by their type.
zfw_object *zfw_object_of(IUnknown *unknown) {
    if (!unknown)
        return nullptr;
    if (zfw_object *ours = zfw_as_object(unknown))
        return ours;
    IUnknown *identity = identity_of(unknown);
    return identity ? zfw_as_object(identity) : nullptr;
}
zfw_document *zfw_document_of(IUnknown *unknown) { return ours(live_documents(), unknown); }
zfw_owner *zfw_owner_of(IUnknown *unknown) { return ours(live_owners(), unknown); }
zfw_style *zfw_style_of(IUnknown *unknown) { return ours(live_styles(), unknown); }

zfw_owner *zfw_parent_of(IUnknown *object) {
    com_ptr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.put_void())))
        return nullptr;
    zfw_document *document = zfw_document_storing(identity.get());
    if (!document)
        return nullptr;
    if (zfw_owner *owner = document->owner_of(identity.get()))
        return owner;
    return identity.get() == document->style_manager.unknown() ? &document->root : nullptr;
}

BOOL ZObjIsLive(const void *object) {
    if (!object)
        return FALSE;
    std::lock_guard lock(ours_mutex());
    for (const auto &[ignored, document] : live_documents()) {
        const zfw_style_manager &styles = document->style_manager;
        if (object == static_cast<const IZStyleManager *>(&styles) || object == static_cast<const IZOwner *>(&styles))
            return TRUE;
    }
    auto known = [&](const auto &live) {
        for (const auto &[identity, ours] : live)
            if (object == identity)
                return true;
        return false;
    };
    const live_registry &r = live();
    if (known(r.documents) || known(r.owners) || known(r.styles))
        return TRUE;
    for (const auto &[ignored, document] : live_documents())
        for (const zfw_object &o : document->objects)
            if (object == static_cast<const IDispatch *>(&o))
                return TRUE;
    return FALSE;
}

zfw_document *zfw_document_of_part(IUnknown *identity) {
    std::lock_guard lock(ours_mutex());
    for (const auto &[ignored, document] : live_documents()) {
        zfw_document &d = *document;
        if (identity == d.root.unknown() || identity == d.default_owner.unknown() ||
            identity == d.style_manager.unknown())
            return document;
        for (const auto &owner : d.other_owners)
            if (identity == owner->unknown())
                return document;
        for (const auto &view : d.views)
            if (identity == static_cast<IZView *>(view.get()))
                return document;
    }
    return nullptr;
}

void zfw_forget_field(IUnknown **field) {
    std::lock_guard lock(ours_mutex());
    for (const auto &[ignored, document] : live_documents()) {
        auto &fields = document->attached_fields;
        fields.erase(std::remove(fields.begin(), fields.end(), field), fields.end());
    }
}

// ---- Objects: automation properties and attribute sets ----

zfw_object::zfw_object(zfw_document &doc, zfw_class &c, ZObjectId object_id, std::uint32_t position)
    : document(doc), cls(c), id(object_id), row(position), attributes(doc.unknown(), *this) {}

HRESULT zfw_object::GetTypeInfoCount(UINT *count) {
    if (!count)
        return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT zfw_object::GetTypeInfo(UINT, LCID, ITypeInfo **out) {
    if (out)
        *out = nullptr;
    return DISP_E_BADINDEX;
}

// A static member by name, ignoring case; named arguments are not known.
HRESULT zfw_object::GetIDsOfNames(REFIID reserved, LPOLESTR *names, UINT count, LCID, DISPID *ids) {
    if (reserved != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    for (UINT i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const zfw_member *member = names[0] ? cls.find_static(names[0]) : nullptr;
    if (!member || count > 1)
        return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid();
    return S_OK;
}

namespace {

// Why Invoke refuses a call, tested in its order; S_OK for a call it answers.
[[gnu::noinline]] HRESULT refusal(const zfw_class &cls, DISPID dispid, REFIID reserved, WORD flags,
                                  const DISPPARAMS *params, const VARIANT *result) {
    if (reserved != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (dispid < 1 || static_cast<std::size_t>(dispid) > cls.members.size() || cls.members[dispid - 1]->dynamic ||
        !(flags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    if (params && params->cArgs > 0)
        return DISP_E_BADPARAMCOUNT;
    if (!result)
        return E_POINTER;
    return S_OK;
}

} // namespace

// Property get of a static member, without arguments: the value as a VARIANT of the member's
// type (VT_EMPTY when the object has none). Properties cannot be set: the document is read
// only. Every read a property makes passes the tests at once; one that fails any is told why
// by refusal.
HRESULT zfw_object::Invoke(DISPID dispid, REFIID reserved, LCID, WORD flags, DISPPARAMS *params, VARIANT *result,
                           EXCEPINFO *, UINT *) {
    // The member's position; a DISPID below 1 gives one past every member.
    const std::size_t at = static_cast<std::size_t>(static_cast<std::uint32_t>(dispid) - 1u);
    const zfw_member *found_member = at < cls.members.size() ? cls.members[at].get() : nullptr;
    if (!found_member || found_member->dynamic || !(flags & DISPATCH_PROPERTYGET) || reserved != IID_NULL || !result ||
        (params && (params->cNamedArgs | params->cArgs) != 0))
        return refusal(cls, dispid, reserved, flags, params, result);
    const zfw_member &member = *found_member;
    const zfw_value *found = value(member);
    if (found && is_number(member.type)) { // most reads, in line
        number_to_variant(member.type, *found, result);
        return S_OK;
    }
    if (found && member.type == VT_BSTR) { // most of the others, in line too
        // A scan reads a class's objects in row order, and a text's characters lie apart from
        // the row's values: those of a later row are fetched while this one is read.
        if (const std::size_t later = row + TEXT_AHEAD; later < member.values.size())
            __builtin_prefetch(member.values[later].text);
        return text_to_variant(found->text, result);
    }
    return value_to_variant(member, found, result);
}

HRESULT zfw_object::QueryInterface(REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = iid == IID_IDispatch || iid == IID_IUnknown ? static_cast<IDispatch *>(this) : nullptr;
    if (!*out)
        return E_NOINTERFACE;
    document.AddRef();
    return S_OK;
}

ULONG zfw_object::AddRef() { return document.AddRef(); }

ULONG zfw_object::Release() { return document.Release(); }

HRESULT ZGetDocumentRoot(IZPersistManager *persist, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *document = zfw_document_of(persist);
    return document ? document->root.QueryInterface(iid, out) : E_INVALIDARG;
}

namespace {

// Into an owner of another component (a group): stored in the owner's document first when it
// is not, then leaving the owner of ours it had once the group holds it.
HRESULT insert_into_foreign(IUnknown *container, IUnknown *graphic) {
    com_ptr<IZOwner> owner;
    if (FAILED(container->QueryInterface(IID_IZOwner, owner.put_void())) || !owner)
        return E_INVALIDARG;
    zfw_document *document = zfw_document_storing(container);
    zfw_document *stored = zfw_document_storing(graphic);
    if (document && stored && stored != document)
        return E_INVALIDARG;
    if (document && !stored) {
        static const BYTE none[16] = {};
        HRESULT hr = document->StoreObject(graphic, nullptr, ZPERSIST_NO_OWNER, none);
        if (FAILED(hr))
            return hr;
    }
    HRESULT hr = owner->AddMember(graphic, 0);
    if (FAILED(hr) || owner->IsMember(graphic) != S_OK || !document)
        return hr;
    if (zfw_owner *old = document->owner_of(graphic)) {
        old->remove(graphic);
        document->our_owners.erase(graphic);
    }
    return hr;
}

} // namespace

HRESULT ZObjInsert(IUnknown *owner, IUnknown *graphic) {
    if (!owner || !graphic)
        return E_POINTER;
    IUnknown *id = identity_of(graphic);
    if (!id)
        return E_INVALIDARG;
    if (zfw_document *document = zfw_document_of(owner))
        return document->place(id, document->default_owner);
    zfw_owner *ours = zfw_owner_of(owner);
    if (!ours)
        return insert_into_foreign(owner, id);
    return ours->document.place(id, *ours);
}

HRESULT ZObjAttach(IUnknown *owner, IUnknown **field) {
    if (!field)
        return E_POINTER;
    zfw_forget_field(field);
    *field = owner;
    if (zfw_document *document = owner ? zfw_document_of_part(identity_of(owner)) : nullptr)
        document->attached_fields.push_back(field);
    return S_OK;
}

HRESULT ZObjGetParent(IUnknown *object, IDispatch **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_owner *parent = object ? zfw_parent_of(object) : nullptr;
    if (!parent)
        return S_FALSE;
    return parent->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}

HRESULT ZGetDispatchPointer(IUnknown *object, IDispatch **out) {
    if (!object || !out)
        return E_POINTER;
    *out = nullptr;
    return object->QueryInterface(IID_IDispatch, reinterpret_cast<void **>(out));
}
