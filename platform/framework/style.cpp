// Styles and the style manager of a document.
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <new>

namespace {

// Holds the styles of a document and moves their data in and out as blocks from the COM task
// allocator. A style starts alone; once a manager has stored it in the document and taken it, it
// can be found by name or made current for a class. Holders join a style as members, and joining a
// managed style removes them from the manager's other styles. Interfaces that a style lacks are
// looked for among its extensions, which are released when the style ends.
bool is_style_class(REFCLSID cls) {
    return cls == CLSID_ZStyle3d || cls == CLSID_ZViewStyle || cls == CLSID_ZDefaultStyle1 ||
           cls == CLSID_ZDefaultStyle2;
}

// Replaces *record (task allocator) by a copy of value, or frees it when value is empty.
template <class T>
HRESULT copy_record_out(const std::optional<T> &value, T **record) {
    // The old record must be null or come from the task allocator. It is freed first, so a failed
    // allocation leaves null and not a stale pointer.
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

// The way in for what copy_record_out writes: a null record becomes an empty value.
template <class T>
std::optional<T> copy_record_in(const T *record) {
    return record ? std::optional<T>(*record) : std::nullopt;
}

// A block of type Block in *out, allocated (zero-filled) when *out is null.
template <class Block>
HRESULT block_at(void **out, Block **block) {
    *block = static_cast<Block *>(*out);
    // A block supplied by the caller is used as it stands, and the readers free the pointers in it
    // before refilling. It must therefore be initialised, just as a new block is zero-filled.
    if (*block)
        return S_OK;
    *block = static_cast<Block *>(CoTaskMemAlloc(sizeof(Block)));
    if (!*block)
        return E_OUTOFMEMORY;
    **block = {};
    *out = *block;
    return S_OK;
}

// A view style's block: its fields, and its light array replaced by a copy of the lights.
HRESULT read_view_data(const zfw_style &style, ZViewStyleData *block) {
    // The old array goes before the assignment below overwrites its pointer, which would otherwise
    // be lost.
    CoTaskMemFree(block->lights);
    *block = style.view;
    // The copied view still carries the light count last written. Clearing both fields keeps the
    // block consistent when there are no lights or the allocation fails.
    block->lights = nullptr;
    block->light_count = 0;
    if (style.lights.empty())
        return S_OK;
    auto *lights = static_cast<ZViewLight *>(CoTaskMemAlloc(sizeof(ZViewLight) * style.lights.size()));
    if (!lights)
        return E_OUTOFMEMORY;
    std::copy(style.lights.begin(), style.lights.end(), lights);
    block->lights = lights;
    block->light_count = static_cast<DWORD>(style.lights.size());
    return S_OK;
}

} // namespace

// Null stands for an unknown class as well as for lack of memory, so callers cannot tell the two
// apart.
zfw_style *zfw_new_style(REFCLSID cls) { return is_style_class(cls) ? new (std::nothrow) zfw_style(cls) : nullptr; }

zfw_style::zfw_style(REFCLSID c) : cls(c) { zfw_note_live(unknown(), this); }

// The extensions the helper attached to the style end with it.
zfw_style::~zfw_style() {
    // The style leaves the live objects before its extensions are released, so their teardown runs
    // when it is no longer listed.
    zfw_forget_live(unknown());
    ZHelperReleaseHost(unknown());
}

HRESULT zfw_style::QueryInterface(REFIID iid, void **out) {
    HRESULT hr = com_object::QueryInterface(iid, out);
    // The fallback is tried only for interfaces the style does not answer itself. IUnknown is
    // answered by the base call, so the identity lookup in the helper does not come back here.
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
    // A managed style lets the manager take the holder out of its other styles first. One without
    // a manager knows only its own list and just avoids a duplicate. The list holds identities
    // without references.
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

// Fills the block at *out, or allocates one when it is null, which the caller then owns. A failure
// in a later copy leaves that block in *out, so it has to be freed even then.
HRESULT zfw_style::ReadData(void **out) {
    if (!out)
        return E_POINTER;
    if (cls == CLSID_ZViewStyle) {
        ZViewStyleData *block;
        HRESULT hr = block_at(out, &block);
        return FAILED(hr) ? hr : read_view_data(*this, block);
    }
    ZStyle3dData *block;
    if (HRESULT hr = block_at(out, &block); FAILED(hr))
        return hr;
    block->flag = flag;
    block->mode = mode;
    HRESULT hr = copy_record_out(color, &block->color);
    return FAILED(hr) ? hr : copy_record_out(material, &block->material);
}

// The type of the block follows from the style's class and cannot be checked, so the caller must
// pass the matching one.
HRESULT zfw_style::WriteData(const void *data) {
    if (!data)
        return E_POINTER;
    if (cls == CLSID_ZViewStyle) {
        auto *block = static_cast<const ZViewStyleData *>(data);
        // Refused before any field changes, so the style keeps its old data.
        if (block->light_count > 0 && !block->lights)
            return E_INVALIDARG;
        view = *block;
        // The style must not keep the caller's array: the lights are copied to its own vector, and
        // read_view_data builds a new array from that.
        view.lights = nullptr;
        lights.assign(block->lights, block->lights + block->light_count);
        return S_OK;
    }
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
    // Each mask is kept in order of arrival, repeats included, for zfw_style_changes to return.
    changes.push_back(*mask);
    return S_OK;
}

HRESULT zfw_style::GetOwner(REFGUID relation, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The owner is the style that RegisterStyle was told to replace; other relations, or a style
    // that replaced none, give S_FALSE.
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
    // IUnknown always goes through IZStyle. IsMember relies on this when it compares an identity
    // with the pointers the manager holds.
    if (iid == IID_IUnknown || iid == IID_IZStyle)
        return static_cast<IZStyle *>(this);
    if (iid == IID_IZStyleMembers)
        return static_cast<IZStyleMembers *>(this);
    // Each data interface belongs to one class, although both lead to the same object. The two
    // default style classes answer neither.
    if ((iid == IID_IZStyle3dData && cls == CLSID_ZStyle3d) || (iid == IID_IZViewStyleData && cls == CLSID_ZViewStyle))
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
    // SysStringLen gives 0 for null, so a null name looks for a style with an empty name.
    std::u16string wanted(name ? name : u"", SysStringLen(name));
    // The first match in the order of taking wins. A style registered as a replacement has the old
    // one's name, so with the same class the older one is found.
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
    // The size is in bytes and includes the terminator: a name of 5 characters needs (5 + 1) * 2 =
    // 12. A call with a null buffer only reports it, and a buffer that is too small gets the size
    // and E_INVALIDARG.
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
    // The new style must not have a manager yet, and an old one, if given, must belong to this
    // manager.
    if (!made || made->manager || (old_style && (!old || old->manager != this)))
        return E_INVALIDARG;
    if (old) {
        // The new style keeps the old one alive through this reference. The current style of the
        // class does not change here.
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

HRESULT zfw_style_manager::IsMember(IUnknown *object) {
    // Members here are the managed styles, not the holders that joined them.
    for (const auto &style : styles)
        if (object && identity_of(object) == style.get())
            return S_OK;
    return S_FALSE;
}

HRESULT zfw_style_manager::GetMemberCount(LONG *count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(styles.size());
    return S_OK;
}

HRESULT zfw_style_manager::EnumMembers(IEnumUnknown **out) {
    // The list is copied, so styles taken later do not appear in an enumerator already handed out.
    auto snapshot = std::make_shared<std::vector<IUnknown *>>();
    for (const auto &style : styles)
        snapshot->push_back(style.get());
    return com_enum_unknown_create(std::move(snapshot), owner(), out);
}

HRESULT zfw_style_manager::take(zfw_style *style) {
    static const BYTE none[16] = {};
    // Storing comes first: if it fails, the style has no manager and is not in the list. After
    // that the manager holds a reference of its own.
    HRESULT hr = document_.StoreObject(style->unknown(), nullptr, ZPERSIST_NO_OWNER, none);
    if (FAILED(hr))
        return hr;
    style->manager = this;
    styles.emplace_back(static_cast<IZStyle *>(style));
    return S_OK;
}

void zfw_style_manager::join(zfw_style *style, IUnknown *holder) {
    // The target style is searched too, so joining again moves the holder to the end of its list
    // instead of adding it twice.
    for (const auto &held : styles) {
        zfw_style *other = zfw_style_of(held.get());
        other->members.erase(std::remove(other->members.begin(), other->members.end(), holder), other->members.end());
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

// A new style of the document, taken by its manager and made the current one of its class.
void zfw_add_default_style(zfw_document &document, REFCLSID cls, const char16_t *name) {
    // adopt takes over the creation reference without adding one, so after take the manager's
    // reference is what keeps the style alive.
    com_ptr<zfw_style> style = com_ptr<zfw_style>::adopt(zfw_new_style(cls));
    if (!style)
        return;
    style->name = name;
    // When the document cannot store the style, it is dropped without an error and the current
    // style stays as it was.
    if (SUCCEEDED(document.style_manager.take(style.get())))
        document.style_manager.current[cls] = com_ptr<IZStyle>(static_cast<IZStyle *>(style.get()));
}


HRESULT zfw_add_style(IUnknown *document, REFCLSID cls, const OLECHAR *name, bool current, IZStyle **out) {
    zfw_document *ours = zfw_document_of(document);
    if (!ours)
        return E_INVALIDARG;
    com_ptr<zfw_style> style = com_ptr<zfw_style>::adopt(zfw_new_style(cls));
    // An unknown class ends here, and so does a failed allocation, since zfw_new_style returns
    // null for both.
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
    // A null style clears the entry, after which GetCurrentStyle answers ZFW_E_NOOBJECT for the
    // class.
    if (!style) {
        ours->style_manager.current.erase(cls);
        return S_OK;
    }
    zfw_style *held = zfw_style_of(style);
    // Only a style this document's manager has taken can become current.
    if (!held || held->manager != &ours->style_manager)
        return E_INVALIDARG;
    ours->style_manager.current[cls] = com_ptr<IZStyle>(style);
    return S_OK;
}

// Returns a copy, empty when the object is not a style. The pointers carry no references, so they
// are good only while the holders live.
std::vector<IUnknown *> zfw_style_members(IUnknown *style) {
    zfw_style *held = zfw_style_of(style);
    return held ? held->members : std::vector<IUnknown *>();
}

std::vector<DWORD> zfw_style_changes(IUnknown *style) {
    zfw_style *held = zfw_style_of(style);
    return held ? held->changes : std::vector<DWORD>();
}
