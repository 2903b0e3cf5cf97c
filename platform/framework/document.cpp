// The document model of the framework stand-in: metadata, extents, persist manager, owners,
// views, styles and the style manager, automation properties and attribute sets; and the
// libraries that reach into it (objcore's document root, propbag, relmeta, corekit's roadmap,
// basekit's flags).
#include "platform/framework/document.h"

#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/propbag.h"
#include "platform/framework/relmeta.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>

namespace {

HRESULT copy_bstr(const std::u16string &text, BSTR *out) {
    if (!out)
        return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Hands out part (an interface of an object counted through its owner) with a reference.
template <class T>
HRESULT hand_out(T *part, T **out) {
    if (!out)
        return E_POINTER;
    part->AddRef();
    *out = part;
    return S_OK;
}

// An enumerator over the ids of a class's objects; it holds a reference on the document.
class id_enumerator final : public com_object<IZEnumObjectIds> {
  public:
    id_enumerator(IUnknown *keeper, std::shared_ptr<const std::vector<ZObjectId>> ids,
                  std::size_t at)
        : keeper_(keeper), ids_(std::move(ids)), at_(at) {}

    HRESULT Next(ULONG count, ZObjectId *ids, ULONG *fetched) override {
        if (!ids || (!fetched && count != 1))
            return E_INVALIDARG;
        ULONG n = 0;
        for (; n < count && at_ < ids_->size(); ++n)
            ids[n] = (*ids_)[at_++];
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        std::size_t left = ids_->size() - at_;
        at_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    HRESULT Clone(IZEnumObjectIds **out) override {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) id_enumerator(keeper_.get(), ids_, at_);
        return *out ? S_OK : E_OUTOFMEMORY;
    }

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZEnumObjectIds)
            return static_cast<IZEnumObjectIds *>(this);
        return nullptr;
    }

    com_ptr<IUnknown> keeper_;
    std::shared_ptr<const std::vector<ZObjectId>> ids_;
    std::size_t at_;
};

// A property value as a VARIANT (see IDispatch::Invoke of zfw_object).
HRESULT value_to_variant(const zfw_member &member, const zfw_value &value, VARIANT *out) {
    VariantInit(out);
    if (!value.present)
        return S_OK; // VT_EMPTY: no value
    switch (member.type) {
    case VT_I2: out->iVal = value.i2; break;
    case VT_I4: out->lVal = value.i4; break;
    case VT_R4: out->fltVal = value.r4; break;
    case VT_R8: out->dblVal = value.r8; break;
    case VT_DATE: out->date = value.r8; break;
    case VT_BOOL: out->boolVal = value.boolean; break;
    case VT_UI1: out->bVal = value.ui1; break;
    case VT_UI4: out->ulVal = value.ui4; break;
    case VT_INT: out->intVal = value.integer; break;
    case VT_VOID: break;
    case VT_PTR: out->byref = const_cast<char *>(value.narrow); break;
    case VT_BSTR:
        out->bstrVal = SysAllocStringLen(value.text, SysStringLen(value.text));
        if (!out->bstrVal)
            return E_OUTOFMEMORY;
        break;
    case VT_DISPATCH:
        out->pdispVal = value.dispatch;
        value.dispatch->AddRef();
        break;
    case VT_UNKNOWN:
        out->punkVal = value.unknown;
        value.unknown->AddRef();
        break;
    default:
        return DISP_E_BADVARTYPE;
    }
    out->vt = member.type;
    return S_OK;
}

// Where an attribute value's pointer points (see IZAttributeSet::GetValue). The caller reads
// through it and never writes.
void *value_pointer(VARTYPE type, const zfw_value &value) {
    auto &v = const_cast<zfw_value &>(value);
    switch (type) {
    case VT_BSTR: return v.text;
    case VT_PTR: return const_cast<char *>(v.narrow);
    case VT_I2: return &v.i2;
    case VT_I4: return &v.i4;
    case VT_R4: return &v.r4;
    case VT_BOOL: return &v.boolean;
    case VT_UI1: return &v.ui1;
    case VT_UI4: return &v.ui4;
    case VT_INT: return &v.integer;
    case VT_DISPATCH: return &v.dispatch;
    case VT_UNKNOWN: return &v.unknown;
    default: return &v.r8; // VT_R8, VT_DATE; VT_VOID has nothing to point at
    }
}

std::atomic<DWORD> log_error_flags{0};

} // namespace

// ---- Finding our own objects ----

namespace {

std::mutex &ours_mutex() {
    static std::mutex m;
    return m;
}

// Our live objects and documents by identity. Maps give their nodes back when entries go,
// so nothing of them outlives the objects but the two empty maps.
struct live_registry {
    std::map<IUnknown *, zfw_object *> objects;
    std::map<IUnknown *, zfw_document *> documents;
    std::map<IUnknown *, zfw_owner *> owners;
    std::map<IUnknown *, zfw_style *> styles;
};

live_registry &live() {
    static auto *registry = new live_registry; // never destroyed
    return *registry;
}
std::map<IUnknown *, zfw_object *> &live_objects() { return live().objects; }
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
    if (object)
        live[identity] = object;
    else
        live.erase(identity);
}

} // namespace

zfw_object *zfw_object_of(IUnknown *unknown) { return ours(live_objects(), unknown); }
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
    return known(r.documents) || known(r.owners) || known(r.styles) || known(r.objects);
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

// ---- Collections ----

zfw_list::zfw_list(IUnknown *owner)
    : com_part(owner), items(std::make_shared<std::vector<IUnknown *>>()) {}

HRESULT zfw_list::NewEnum(IEnumUnknown **elements) {
    return com_enum_unknown_create(items, owner(), elements);
}

HRESULT zfw_list::GetCount(LONG *count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(items->size());
    return S_OK;
}

void *zfw_list::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetaCollection ? static_cast<IZMetaCollection *>(this)
                                                              : nullptr;
}

// ---- Members ----

HRESULT zfw_member::IsDynamic(BOOL *out) {
    if (!out)
        return E_POINTER;
    *out = dynamic;
    return S_OK;
}

HRESULT zfw_member::IsRequired(BOOL *out) {
    if (!out)
        return E_POINTER;
    *out = required;
    return S_OK;
}

HRESULT zfw_member::GetName(BSTR *out) { return copy_bstr(wide_name, out); }

HRESULT zfw_member::GetValueType(VARTYPE *out) {
    if (!out)
        return E_POINTER;
    *out = type;
    return S_OK;
}

void *zfw_member::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetaMember ? static_cast<IZMetaMember *>(this) : nullptr;
}

// ---- Classes, extents, keys and definitions ----

zfw_class::zfw_class(IUnknown *owner)
    : com_part(owner), member_list(owner), extent(owner, *this), extent_key(owner),
      definitions(owner, *this), objects(std::make_shared<std::vector<IUnknown *>>()),
      object_ids(std::make_shared<std::vector<ZObjectId>>()) {}

HRESULT zfw_class::GetMembers(IZMetaCollection **out) {
    return hand_out<IZMetaCollection>(&member_list, out);
}

HRESULT zfw_class::GetName(BSTR *out) { return copy_bstr(wide_name, out); }

HRESULT zfw_class::GetExtentKey(IUnknown **out) { return hand_out<IUnknown>(&extent_key, out); }

const zfw_member *zfw_class::find_static(LPCOLESTR name) const {
    for (const auto &m : members)
        if (!m->dynamic && ole_stricmp(m->wide_name.c_str(), name) == 0)
            return m.get();
    return nullptr;
}

void *zfw_class::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetaClass ? static_cast<IZMetaClass *>(this) : nullptr;
}

HRESULT zfw_extent::GetContents(IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!cls_.ids_extent) {
        IEnumUnknown *objects = nullptr;
        HRESULT hr = com_enum_unknown_create(cls_.objects, owner(), &objects);
        *out = objects;
        return hr;
    }
    auto *ids = new (std::nothrow) id_enumerator(owner(), cls_.object_ids, 0);
    if (!ids)
        return E_OUTOFMEMORY;
    *out = ids;
    return S_OK;
}

HRESULT zfw_extent::GetContentKind(LONG *kind) {
    if (!kind)
        return E_POINTER;
    *kind = cls_.ids_extent ? ZEXTENT_IDS : ZEXTENT_OBJECTS;
    return S_OK;
}

void *zfw_extent::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZExtentDescription
               ? static_cast<IZExtentDescription *>(this)
               : nullptr;
}

void *zfw_extent_key::com_interface(REFIID iid) {
    return iid == IID_IUnknown ? static_cast<IUnknown *>(this) : nullptr;
}

ULONG_PTR zfw_definitions::descriptor() const {
    return reinterpret_cast<ULONG_PTR>(static_cast<const IZAttributeDefinitions *>(this));
}

HRESULT zfw_definitions::FindAttribute(const char *name, LONG *id) {
    if (!name || !id)
        return E_POINTER;
    for (const zfw_member *m : cls_.dynamic_members)
        if (m->name == name) {
            *id = m->attribute_id;
            return S_OK;
        }
    *id = 0;
    return S_FALSE;
}

HRESULT zfw_definitions::GetDefinitionData(ULONG_PTR data[4]) {
    if (!data)
        return E_POINTER;
    data[0] = descriptor();
    data[1] = cls_.dynamic_members.size();
    data[2] = 0;
    data[3] = 0;
    return S_OK;
}

void *zfw_definitions::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZAttributeDefinitions
               ? static_cast<IZAttributeDefinitions *>(this)
               : nullptr;
}

// ---- Objects: automation properties and attribute sets ----

zfw_object::zfw_object(IUnknown *owner, zfw_document &doc, zfw_class &c, ZObjectId object_id)
    : com_part(owner), document(doc), cls(c), id(object_id), values(c.members.size()),
      attributes(owner, *this) {
    note_live(live_objects(), unknown(), this);
}

zfw_object::~zfw_object() { note_live<zfw_object>(live_objects(), unknown(), nullptr); }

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

// Property get of a static member, without arguments: the value as a VARIANT of the member's
// type (VT_EMPTY when the object has none). Properties cannot be set: the document is read
// only.
HRESULT zfw_object::Invoke(DISPID dispid, REFIID reserved, LCID, WORD flags, DISPPARAMS *params,
                           VARIANT *result, EXCEPINFO *, UINT *) {
    if (reserved != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (dispid < 1 || static_cast<std::size_t>(dispid) > cls.members.size() ||
        cls.members[dispid - 1]->dynamic || !(flags & DISPATCH_PROPERTYGET))
        return DISP_E_MEMBERNOTFOUND;
    if (params && params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    if (params && params->cArgs > 0)
        return DISP_E_BADPARAMCOUNT;
    if (!result)
        return E_POINTER;
    return value_to_variant(*cls.members[dispid - 1], values[dispid - 1], result);
}

void *zfw_object::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch)
        return static_cast<IDispatch *>(this);
    return nullptr;
}

HRESULT zfw_attribute_set::GetDefinitions(IZAttributeDefinitions **out) {
    return hand_out<IZAttributeDefinitions>(&object_.cls.definitions, out);
}

HRESULT zfw_attribute_set::GetValue(ULONG_PTR descriptor, LONG id, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const zfw_class &cls = object_.cls;
    if (descriptor != cls.definitions.descriptor() || id < 1 ||
        static_cast<std::size_t>(id) > cls.dynamic_members.size())
        return E_INVALIDARG;
    const zfw_member *member = cls.dynamic_members[id - 1];
    const zfw_value &value = object_.values[member->index];
    if (!value.present)
        return S_FALSE;
    *out = value_pointer(member->type, value);
    return S_OK;
}

void *zfw_attribute_set::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZAttributeSet ? static_cast<IZAttributeSet *>(this)
                                                            : nullptr;
}

// ---- The document and its members ----

HRESULT zfw_metadata::GetClasses(IZMetaCollection **out) {
    return hand_out<IZMetaCollection>(&classes, out);
}

void *zfw_metadata::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetadataManager ? static_cast<IZMetadataManager *>(this)
                                                               : nullptr;
}

HRESULT zfw_extent_manager::GetExtent(IUnknown *key, LONG, IUnknown **extent) {
    if (!key || !extent)
        return E_POINTER;
    *extent = nullptr;
    com_ptr<IUnknown> identity;
    HRESULT hr = key->QueryInterface(IID_IUnknown, identity.put_void());
    if (FAILED(hr))
        return hr;
    for (const auto &cls : document_.classes)
        if (identity.get() == static_cast<const IUnknown *>(&cls->extent_key)) {
            IZExtentDescription *description = &cls->extent;
            description->AddRef();
            *extent = description;
            return S_OK;
        }
    return S_FALSE;
}

void *zfw_extent_manager::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZExtentManager ? static_cast<IZExtentManager *>(this)
                                                             : nullptr;
}

// ---- Owners and views ----

zfw_owner::zfw_owner(IUnknown *owner, zfw_document &doc, bool root)
    : zfw_plain_dispatch(owner), document(doc), root_(root) {
    note_live(live_owners(), unknown(), this);
}

zfw_owner::~zfw_owner() { note_live<zfw_owner>(live_owners(), unknown(), nullptr); }

HRESULT zfw_owner::BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) {
    if (!roadmap || !out)
        return E_POINTER;
    *out = nullptr;
    if (!root_)
        return DISP_E_MEMBERNOTFOUND;
    if (roadmap->member() == u"ExtentManager")
        return document.extents.QueryInterface(iid, out);
    if (roadmap->member() == u"MetadataManager")
        return document.metadata.QueryInterface(iid, out);
    if (roadmap->member() == u"StyleManager")
        return document.style_manager.QueryInterface(iid, out);
    return DISP_E_MEMBERNOTFOUND;
}

// A snapshot: members that join later are not handed out, and the list may change meanwhile.
HRESULT zfw_owner::EnumMembers(IEnumUnknown **out) {
    auto snapshot = std::make_shared<const std::vector<IUnknown *>>(members);
    return com_enum_unknown_create(std::move(snapshot), owner(), out);
}

void zfw_owner::remove(IUnknown *member) {
    members.erase(std::remove(members.begin(), members.end(), member), members.end());
}

void *zfw_owner::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZOwner || (root_ && iid == IID_IZMemberBinder))
        return static_cast<IZOwner *>(this);
    if (iid == IID_IDispatch)
        return static_cast<IDispatch *>(this);
    return nullptr;
}

HRESULT zfw_view::GetGraphicsOwner(IUnknown **out) {
    if (!out)
        return E_POINTER;
    return hand_out<IUnknown>(graphics.unknown(), out);
}

void *zfw_view::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZView ? static_cast<IZView *>(this) : nullptr;
}

// ---- Styles ----

namespace {

bool is_style_class(REFCLSID cls) {
    return cls == CLSID_ZStyle3d || cls == CLSID_ZDefaultStyle1 || cls == CLSID_ZDefaultStyle2;
}

// Replaces *record (task allocator) by a copy of value, or frees it when value is empty.
template <class T>
HRESULT copy_record_out(const std::optional<T> &value, T **record) {
    CoTaskMemFree(*record);
    *record = nullptr;
    if (!value)
        return S_OK;
    *record = static_cast<T *>(CoTaskMemAlloc(sizeof(T)));
    if (!*record)
        return E_OUTOFMEMORY;
    **record = *value;
    return S_OK;
}

template <class T>
std::optional<T> copy_record_in(const T *record) {
    return record ? std::optional<T>(*record) : std::nullopt;
}

} // namespace

zfw_style *zfw_new_style(REFCLSID cls) {
    return is_style_class(cls) ? new (std::nothrow) zfw_style(cls) : nullptr;
}

zfw_style::zfw_style(REFCLSID c) : cls(c) { note_live(live_styles(), unknown(), this); }

// The extensions the helper attached to the style end with it.
zfw_style::~zfw_style() {
    note_live<zfw_style>(live_styles(), unknown(), nullptr);
    ZHelperReleaseHost(unknown());
}

HRESULT zfw_style::QueryInterface(REFIID iid, void **out) {
    HRESULT hr = com_object::QueryInterface(iid, out);
    return hr == E_NOINTERFACE ? ZHelperQueryStyleExtension(unknown(), iid, out) : hr;
}

HRESULT zfw_style::BeginDraw(ZDrawRequest *) { return S_OK; }
HRESULT zfw_style::EndDraw(ZDrawRequest *) { return S_OK; }

// Joining a style's members is what makes it the holder's style: a holder that answers
// IZStyleHolder is given the style (what it answers to that is not the member's concern).
HRESULT zfw_style::AddMember(IUnknown *holder) {
    com_ptr<IUnknown> identity;
    if (!holder || FAILED(holder->QueryInterface(IID_IUnknown, identity.put_void())))
        return E_INVALIDARG;
    if (manager) {
        manager->join(this, identity.get());
    } else if (std::find(members.begin(), members.end(), identity.get()) == members.end()) {
        members.push_back(identity.get());
    }
    com_ptr<IZStyleHolder> styled;
    if (SUCCEEDED(identity->QueryInterface(IID_IZStyleHolder, styled.put_void())) && styled)
        styled->SetStyle(this);
    return S_OK;
}

HRESULT zfw_style::ReadData(void **out) {
    if (!out)
        return E_POINTER;
    auto *block = static_cast<ZStyle3dData *>(*out);
    if (!block) {
        block = static_cast<ZStyle3dData *>(CoTaskMemAlloc(sizeof(ZStyle3dData)));
        if (!block)
            return E_OUTOFMEMORY;
        *block = {};
        *out = block;
    }
    block->flag = flag;
    block->mode = mode;
    HRESULT hr = copy_record_out(color, &block->color);
    return FAILED(hr) ? hr : copy_record_out(material, &block->material);
}

HRESULT zfw_style::WriteData(const void *data) {
    if (!data)
        return E_POINTER;
    auto *block = static_cast<const ZStyle3dData *>(data);
    flag = block->flag;
    mode = block->mode;
    color = copy_record_in(block->color);
    material = copy_record_in(block->material);
    return S_OK;
}

HRESULT zfw_style::NotifyChange(const DWORD *mask) {
    if (!mask)
        return E_POINTER;
    changes.push_back(*mask);
    return S_OK;
}

HRESULT zfw_style::GetOwner(REFGUID relation, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (relation != ZSTYLE_RELATION || !owner_style)
        return S_FALSE;
    *out = com_ptr<IUnknown>(owner_style).detach();
    return S_OK;
}

HRESULT zfw_style::GetClassID(CLSID *out) {
    if (!out)
        return E_POINTER;
    *out = cls;
    return S_OK;
}

void *zfw_style::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZStyle)
        return static_cast<IZStyle *>(this);
    if (iid == IID_IZStyleMembers)
        return static_cast<IZStyleMembers *>(this);
    if (iid == IID_IZStyle3dData && cls == CLSID_ZStyle3d)
        return static_cast<IZStyleData *>(this);
    if (iid == IID_IZOwnedObject)
        return static_cast<IZOwnedObject *>(this);
    if (iid == IID_IZPersistObject || iid == IID_IPersist)
        return static_cast<IZPersistObject *>(this);
    return nullptr;
}

HRESULT zfw_style_manager::FindStyle(BSTR name, REFCLSID style_class, IZStyle **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::u16string wanted(name ? name : u"", SysStringLen(name));
    for (const auto &held : styles) {
        zfw_style *style = zfw_style_of(held.get());
        if (style->cls == style_class && style->name == wanted) {
            *out = com_ptr<IZStyle>(held).detach();
            return S_OK;
        }
    }
    return ZFW_E_NOOBJECT;
}

HRESULT zfw_style_manager::GetStyleName(IZStyle *held, OLECHAR *buffer, ULONG *bytes) {
    if (!bytes)
        return E_POINTER;
    zfw_style *style = zfw_style_of(held);
    if (!style || style->manager != this)
        return E_INVALIDARG;
    ULONG needed = static_cast<ULONG>((style->name.size() + 1) * sizeof(OLECHAR));
    ULONG given = *bytes;
    *bytes = needed;
    if (!buffer)
        return S_OK;
    if (given < needed)
        return E_INVALIDARG;
    std::copy(style->name.begin(), style->name.end(), buffer);
    buffer[style->name.size()] = 0;
    return S_OK;
}

HRESULT zfw_style_manager::RegisterStyle(IZStyle *old_style, IUnknown *new_style, IZStyle **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_style *made = zfw_style_of(new_style);
    zfw_style *old = old_style ? zfw_style_of(old_style) : nullptr;
    if (!made || made->manager || (old_style && (!old || old->manager != this)))
        return E_INVALIDARG;
    if (old) {
        made->owner_style = com_ptr<IUnknown>(old->unknown());
        made->name = old->name;
    }
    HRESULT hr = take(made);
    if (FAILED(hr))
        return hr;
    *out = com_ptr<IZStyle>(static_cast<IZStyle *>(made)).detach();
    return S_OK;
}

HRESULT zfw_style_manager::GetCurrentStyle(REFCLSID style_class, IZStyle **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    auto found = current.find(style_class);
    if (found == current.end())
        return ZFW_E_NOOBJECT;
    *out = com_ptr<IZStyle>(found->second).detach();
    return S_OK;
}

HRESULT zfw_style_manager::BindMember(const ZMemberRoadmap *roadmap, REFIID, void **out) {
    if (!roadmap || !out)
        return E_POINTER;
    *out = nullptr;
    return DISP_E_MEMBERNOTFOUND;
}

HRESULT zfw_style_manager::EnumMembers(IEnumUnknown **out) {
    auto snapshot = std::make_shared<std::vector<IUnknown *>>();
    for (const auto &style : styles)
        snapshot->push_back(style.get());
    return com_enum_unknown_create(std::move(snapshot), owner(), out);
}

HRESULT zfw_style_manager::take(zfw_style *style) {
    static const BYTE none[16] = {};
    HRESULT hr = document_.StoreObject(style->unknown(), nullptr, ZPERSIST_NO_OWNER, none);
    if (FAILED(hr))
        return hr;
    style->manager = this;
    styles.emplace_back(static_cast<IZStyle *>(style));
    return S_OK;
}

void zfw_style_manager::join(zfw_style *style, IUnknown *holder) {
    for (const auto &held : styles) {
        zfw_style *other = zfw_style_of(held.get());
        other->members.erase(std::remove(other->members.begin(), other->members.end(), holder),
                             other->members.end());
    }
    style->members.push_back(holder);
}

void *zfw_style_manager::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZStyleManager)
        return static_cast<IZStyleManager *>(this);
    if (iid == IID_IZOwner)
        return static_cast<IZOwner *>(this);
    return nullptr;
}

namespace {

// A new style of the document, taken by its manager and made the current one of its class.
void add_default_style(zfw_document &document, REFCLSID cls, const char16_t *name) {
    com_ptr<zfw_style> style = com_ptr<zfw_style>::adopt(zfw_new_style(cls));
    if (!style)
        return;
    style->name = name;
    if (SUCCEEDED(document.style_manager.take(style.get())))
        document.style_manager.current[cls] = com_ptr<IZStyle>(static_cast<IZStyle *>(style.get()));
}

} // namespace

// Every document starts with its root, a default owner, a view over it and a current 3D style
// named "Default".
zfw_document::zfw_document()
    : metadata(unknown()), extents(unknown(), *this), root(unknown(), *this, true),
      default_owner(unknown(), *this, false), style_manager(unknown(), *this) {
    note_live(live_documents(), unknown(), this);
    add_view(default_owner);
    add_default_style(*this, CLSID_ZStyle3d, u"Default");
}

// The extensions attached to the owners and the style manager end first, and fields that name
// an owner are cleared, so that nothing that outlives the document reaches into it.
zfw_document::~zfw_document() {
    note_live<zfw_document>(live_documents(), unknown(), nullptr);
    for (IUnknown **field : attached_fields)
        *field = nullptr;
    ZHelperReleaseHost(root.unknown());
    ZHelperReleaseHost(default_owner.unknown());
    for (const auto &owner : other_owners)
        ZHelperReleaseHost(owner->unknown());
    ZHelperReleaseHost(style_manager.unknown());
    for (const auto &style : style_manager.styles)
        zfw_style_of(style.get())->manager = nullptr;
    for (const auto &[object, ignored] : stored_ids)
        zfw_note_stored(object, nullptr);
    for (const auto &object : objects)
        for (std::size_t i = 0; i < object->values.size(); ++i)
            if (object->cls.members[i]->type == VT_BSTR && object->values[i].present)
                SysFreeString(object->values[i].text);
}

zfw_object *zfw_document::find(ZObjectId id) const {
    auto found = by_id.find(id);
    return found == by_id.end() ? nullptr : found->second;
}

HRESULT zfw_document::GetDefaultOwner(IUnknown **out) {
    if (!out)
        return E_POINTER;
    return hand_out<IUnknown>(default_owner.unknown(), out);
}

HRESULT zfw_document::StoreObject(IUnknown *object, void *, IUnknown *owner, const BYTE *) {
    if (!object)
        return E_POINTER;
    com_ptr<IUnknown> identity;
    HRESULT hr = object->QueryInterface(IID_IUnknown, identity.put_void());
    if (FAILED(hr))
        return hr;
    if (zfw_object_of(identity.get()) || stored_ids.count(identity.get()))
        return S_OK;
    zfw_owner *ours = owner && owner != ZPERSIST_NO_OWNER ? zfw_owner_of(owner) : nullptr;
    if (ours && &ours->document != this)
        return E_INVALIDARG;
    ZObjectId id = 1;
    for (const auto &[taken, ignored] : by_id)
        id = std::max(id, taken + 1);
    for (const auto &[taken, ignored] : stored)
        id = std::max(id, taken + 1);
    IUnknown *key = identity.get();
    stored_ids.emplace(key, id);
    stored.emplace(id, std::move(identity));
    if (ours) {
        our_owners.emplace(key, ours);
        ours->members.push_back(key);
    } else if (owner && owner != ZPERSIST_NO_OWNER) {
        foreign_owners.emplace(key, com_ptr<IUnknown>(owner));
    }
    zfw_note_stored(key, this);
    return S_OK;
}

HRESULT zfw_document::place(IUnknown *object, zfw_owner &owner) {
    if (zfw_document *other = zfw_document_storing(object); other && other != this)
        return E_INVALIDARG;
    if (!stored_ids.count(object)) {
        static const BYTE none[16] = {};
        return StoreObject(object, nullptr, owner.unknown(), none);
    }
    if (zfw_owner *old = owner_of(object))
        old->remove(object);
    foreign_owners.erase(object);
    our_owners[object] = &owner;
    owner.members.push_back(object);
    return S_OK;
}

zfw_owner *zfw_document::owner_of(IUnknown *object) const {
    auto found = our_owners.find(object);
    return found == our_owners.end() ? nullptr : found->second;
}

zfw_owner &zfw_document::add_owner() {
    other_owners.push_back(std::make_unique<zfw_owner>(unknown(), *this, false));
    return *other_owners.back();
}

zfw_view &zfw_document::add_view(zfw_owner &graphics) {
    views.push_back(std::make_unique<zfw_view>(unknown(), graphics));
    return *views.back();
}

HRESULT zfw_document::GetObjectId(IUnknown *object, ZObjectId *id, void *) {
    if (!object || !id)
        return E_POINTER;
    zfw_object *ours = zfw_object_of(object);
    if (ours) {
        if (&ours->document != this)
            return E_INVALIDARG;
        *id = ours->id;
        return S_OK;
    }
    com_ptr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.put_void())))
        return E_INVALIDARG;
    auto found = stored_ids.find(identity.get());
    if (found == stored_ids.end())
        return E_INVALIDARG;
    *id = found->second;
    return S_OK;
}

HRESULT zfw_document::ReleaseObjectId(ZObjectId id, void *) {
    return find(id) || stored.count(id) ? S_OK : ZFW_E_NOOBJECT;
}

HRESULT zfw_document::GetObject(ZObjectId id, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (zfw_object *object = find(id))
        return object->QueryInterface(iid, out);
    auto found = stored.find(id);
    return found != stored.end() ? found->second->QueryInterface(iid, out) : ZFW_E_NOOBJECT;
}

namespace {

HRESULT record_view_operation(std::vector<zfw_view_operation> &log, int slot, IEnumUnknown *objects,
                              IUnknown *view) {
    if (!objects)
        return E_POINTER;
    zfw_view_operation done{slot, {}, view};
    IUnknown *object = nullptr;
    ULONG fetched = 0;
    while (objects->Next(1, &object, &fetched) == S_OK && fetched == 1) {
        done.objects.push_back(object);
        object->Release(); // only its identity is kept
    }
    log.push_back(std::move(done));
    return S_OK;
}

} // namespace

HRESULT zfw_document::TransferToView(IEnumUnknown *objects, IUnknown *view) {
    return record_view_operation(view_operations, 3, objects, view);
}

HRESULT zfw_document::TransferFromView(IEnumUnknown *objects, IUnknown *view) {
    return record_view_operation(view_operations, 4, objects, view);
}

void *zfw_document::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZPersistManager)
        return static_cast<IZPersistManager *>(this);
    if (iid == IID_IZDocumentViewOps)
        return static_cast<IZDocumentViewOps *>(this);
    return nullptr;
}


zfw_document *zfw_new_document() { return new zfw_document; }

void zfw_finish_document(zfw_document &document) {
    for (const auto &cls : document.classes) {
        document.metadata.classes.items->push_back(static_cast<IZMetaClass *>(cls.get()));
        for (const auto &member : cls->members) {
            cls->member_list.items->push_back(static_cast<IZMetaMember *>(member.get()));
            if (member->dynamic)
                cls->dynamic_members.push_back(member.get());
        }
    }
    for (const auto &object : document.objects) {
        object->cls.objects->push_back(object->unknown());
        object->cls.object_ids->push_back(object->id);
    }
}

// ---- objcore, relmeta, propbag, corekit, basekit ----

HRESULT ZGetDocumentRoot(IZPersistManager *persist, REFIID iid, void **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *document = zfw_document_of(persist);
    return document ? document->root.QueryInterface(iid, out) : E_INVALIDARG;
}

HRESULT ZCreateMetadataManager(IZMetadataManager **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *empty = new (std::nothrow) zfw_document;
    if (!empty)
        return E_OUTOFMEMORY;
    HRESULT hr = hand_out<IZMetadataManager>(&empty->metadata, out);
    empty->Release(); // the metadata manager now keeps it
    return hr;
}

HRESULT ZPropGetAttributeSets(IUnknown *object, IEnumUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_object *ours = zfw_object_of(object);
    if (!ours)
        return E_INVALIDARG;
    auto sets = std::make_shared<std::vector<IUnknown *>>();
    if (!ours->cls.dynamic_members.empty())
        sets->push_back(static_cast<IZAttributeSet *>(&ours->attributes));
    return com_enum_unknown_create(std::move(sets), ours->unknown(), out);
}

HRESULT ZPropDescribeSet(IZAttributeSet *set, ULONG_PTR *descriptor) {
    if (!set || !descriptor)
        return E_POINTER;
    com_ptr<IZAttributeDefinitions> definitions;
    HRESULT hr = set->GetDefinitions(definitions.put());
    if (FAILED(hr))
        return hr;
    *descriptor = reinterpret_cast<ULONG_PTR>(definitions.get());
    return S_OK;
}

HRESULT ZPropBindSet(ULONG_PTR descriptor, IUnknown *object, const ULONG_PTR data[4],
                     IZAttributeSet **out) {
    if (!out || !data)
        return E_POINTER;
    *out = nullptr;
    zfw_object *ours = zfw_object_of(object);
    if (!ours || ours->cls.dynamic_members.empty() ||
        ours->cls.definitions.descriptor() != descriptor || data[0] != descriptor)
        return E_INVALIDARG;
    return hand_out<IZAttributeSet>(&ours->attributes, out);
}

ZMemberRoadmap::ZMemberRoadmap(const OLECHAR *name, ULONG bytes)
    : member_(name ? std::u16string(name, bytes / sizeof(OLECHAR)) : std::u16string()) {}

ZMemberRoadmap::~ZMemberRoadmap() = default;

void HRSetLogErrFlags(DWORD flags) { log_error_flags = flags; }
DWORD HRGetLogErrFlags() { return log_error_flags; }

// ---- The stand-in's own calls on documents and styles (vtd.h) ----

HRESULT zfw_add_owner(IUnknown *document, IUnknown **owner) {
    zfw_document *ours = zfw_document_of(document);
    if (!ours || !owner)
        return E_INVALIDARG;
    return hand_out<IUnknown>(ours->add_owner().unknown(), owner);
}

HRESULT zfw_add_view(IUnknown *document, IUnknown *owner, IUnknown **view) {
    zfw_document *ours = zfw_document_of(document);
    zfw_owner *graphics = owner ? zfw_owner_of(owner) : nullptr;
    if (!ours || !graphics || &graphics->document != ours || !view)
        return E_INVALIDARG;
    zfw_view &made = ours->add_view(*graphics);
    return hand_out<IUnknown>(static_cast<IZView *>(&made), view);
}

HRESULT zfw_add_style(IUnknown *document, REFCLSID cls, const OLECHAR *name, bool current, IZStyle **out) {
    zfw_document *ours = zfw_document_of(document);
    if (!ours)
        return E_INVALIDARG;
    com_ptr<zfw_style> style = com_ptr<zfw_style>::adopt(zfw_new_style(cls));
    if (!style)
        return E_INVALIDARG;
    style->name = name ? name : u"";
    HRESULT hr = ours->style_manager.take(style.get());
    if (FAILED(hr))
        return hr;
    if (current)
        ours->style_manager.current[cls] = com_ptr<IZStyle>(static_cast<IZStyle *>(style.get()));
    if (out)
        *out = com_ptr<IZStyle>(static_cast<IZStyle *>(style.get())).detach();
    return S_OK;
}

HRESULT zfw_set_current_style(IUnknown *document, REFCLSID cls, IZStyle *style) {
    zfw_document *ours = zfw_document_of(document);
    if (!ours)
        return E_INVALIDARG;
    if (!style) {
        ours->style_manager.current.erase(cls);
        return S_OK;
    }
    zfw_style *held = zfw_style_of(style);
    if (!held || held->manager != &ours->style_manager)
        return E_INVALIDARG;
    ours->style_manager.current[cls] = com_ptr<IZStyle>(style);
    return S_OK;
}

std::vector<IUnknown *> zfw_style_members(IUnknown *style) {
    zfw_style *held = zfw_style_of(style);
    return held ? held->members : std::vector<IUnknown *>();
}

std::vector<DWORD> zfw_style_changes(IUnknown *style) {
    zfw_style *held = zfw_style_of(style);
    return held ? held->changes : std::vector<DWORD>();
}

std::vector<zfw_view_operation> zfw_view_operations(IUnknown *document) {
    zfw_document *ours = zfw_document_of(document);
    return ours ? ours->view_operations : std::vector<zfw_view_operation>();
}
