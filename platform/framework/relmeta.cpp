// relmeta stand-in: class and member metadata, extents and their keys, the metadata and
// extent managers.
#include "platform/framework/relmeta.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <new>

namespace {

// An enumerator over the ids of a class's objects; it holds a reference on the document.
class id_enumerator final : public com_object<IZEnumObjectIds> {
  public:
    // The id vector is shared and not copied, so an enumerator costs the same for any number of
    // ids, and Clone can give a second cursor over the same list. The start position is a
    // parameter so that a clone can begin where its source stands.
    id_enumerator(IUnknown *keeper, std::shared_ptr<const std::vector<ZObjectId>> ids, std::size_t at)
        : keeper_(keeper), ids_(std::move(ids)), at_(at) {}

    HRESULT Next(ULONG count, ZObjectId *ids, ULONG *fetched) override {
        // fetched may be null just when one id is asked for, because the result code alone then
        // tells whether it was written.
        if (!ids || (!fetched && count != 1))
            return E_INVALIDARG;
        ULONG n = 0;
        // With 5 ids, at_ at 3 and count 4, this writes two ids, sets *fetched to 2 and answers
        // S_FALSE; the next call writes none. A count of 0 answers S_OK.
        for (; n < count && at_ < ids_->size(); ++n)
            ids[n] = (*ids_)[at_++];
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG count) override {
        // Compares with what is left before moving, so a large count stops at the end: with 5 ids
        // and at_ at 3, Skip(4) moves to 5 and answers S_FALSE, while Skip(2) moves there with
        // S_OK.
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

} // namespace

// ---- Collections ----

zfw_list::zfw_list(IUnknown *owner) : com_part(owner), items(std::make_shared<std::vector<IUnknown *>>()) {}

// Hands over the shared vector together with the owner, so the elements are not copied here.
HRESULT zfw_list::NewEnum(IEnumUnknown **elements) { return com_enum_unknown_create(items, owner(), elements); }

HRESULT zfw_list::GetCount(LONG *count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(items->size());
    return S_OK;
}

void *zfw_list::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetaCollection ? static_cast<IZMetaCollection *>(this) : nullptr;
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
    : com_part(owner), member_list(owner), extent(owner, *this), extent_key(owner), definitions(owner, *this),
      objects(std::make_shared<std::vector<IUnknown *>>()), object_ids(std::make_shared<std::vector<ZObjectId>>()) {}

HRESULT zfw_class::GetMembers(IZMetaCollection **out) { return hand_out<IZMetaCollection>(&member_list, out); }

HRESULT zfw_class::GetName(BSTR *out) { return copy_bstr(wide_name, out); }

HRESULT zfw_class::GetExtentKey(IUnknown **out) { return hand_out<IUnknown>(&extent_key, out); }

// Finds a member by name without regard to case, passing over dynamic ones even when their name
// matches. The result is borrowed from members; null means no static member has the name.
const zfw_member *zfw_class::find_static(LPCOLESTR name) const {
    for (const auto &m : members)
        if (!m->dynamic && ole_stricmp(m->wide_name.c_str(), name) == 0)
            return m.get();
    return nullptr;
}

// Values are stored by column: each member has one value and one presence flag per row. Both grow
// here for every member, in step with rows, so a row number indexes all the columns. With 2 rows
// present, the new row is number 2 and rows becomes 3. Its values count as not present until they
// are set.
std::uint32_t zfw_class::add_row() {
    for (const auto &m : members) {
        m->values.emplace_back();
        m->present.push_back(false);
    }
    return rows++;
}

void *zfw_class::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetaClass ? static_cast<IZMetaClass *>(this) : nullptr;
}

// A class lists its contents either as ids or as objects, and ids_extent decides which. Callers
// can ask GetContentKind first to learn which enumerator they will get.
HRESULT zfw_extent::GetContents(IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!cls_.ids_extent) {
        zfw_document *document = zfw_document_of(owner());
        if (!document)
            return E_UNEXPECTED;
        // The objects are parts of the document: a batch's references are taken on the document
        // in one step, without touching the objects.
        auto add = [](void *d, ULONG n) { static_cast<zfw_document *>(d)->add_references(n); };
        // A typed local is needed because out is an IUnknown pointer; on failure the call's result
        // is passed on as it is.
        IEnumUnknown *objects = nullptr;
        HRESULT hr = com_enum_unknown_create(cls_.objects, document->unknown(), &objects, add, document);
        *out = objects;
        return hr;
    }
    // The owner goes along as the keeper, so the enumerator can outlive the caller's own reference
    // on the document.
    auto *ids = new (std::nothrow) id_enumerator(owner(), cls_.object_ids, 0);
    if (!ids)
        return E_OUTOFMEMORY;
    *out = ids;
    return S_OK;
}

// Tests the same flag as GetContents, and the two must stay in agreement.
HRESULT zfw_extent::GetContentKind(LONG *kind) {
    if (!kind)
        return E_POINTER;
    *kind = cls_.ids_extent ? ZEXTENT_IDS : ZEXTENT_OBJECTS;
    return S_OK;
}

void *zfw_extent::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZExtentDescription ? static_cast<IZExtentDescription *>(this) : nullptr;
}

// A key has no methods of its own: its IUnknown address is what GetExtent compares, so each class
// needs its own key object.
void *zfw_extent_key::com_interface(REFIID iid) {
    return iid == IID_IUnknown ? static_cast<IUnknown *>(this) : nullptr;
}

// ---- The document and its members ----

HRESULT zfw_metadata::GetClasses(IZMetaCollection **out) { return hand_out<IZMetaCollection>(&classes, out); }

void *zfw_metadata::com_interface(REFIID iid) {
    return iid == IID_IUnknown || iid == IID_IZMetadataManager ? static_cast<IZMetadataManager *>(this) : nullptr;
}

HRESULT zfw_extent_manager::GetExtent(IUnknown *key, LONG, IUnknown **extent) {
    if (!key || !extent)
        return E_POINTER;
    *extent = nullptr;
    // The caller may pass any interface pointer of the key. COM promises a stable pointer just for
    // IUnknown, so the key is reduced to that before addresses are compared.
    com_ptr<IUnknown> identity;
    HRESULT hr = key->QueryInterface(IID_IUnknown, identity.put_void());
    if (FAILED(hr))
        return hr;
    // A key that belongs to no class of this document, such as one from another document, falls
    // through to S_FALSE with *extent null.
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
    return iid == IID_IUnknown || iid == IID_IZExtentManager ? static_cast<IZExtentManager *>(this) : nullptr;
}

HRESULT ZCreateMetadataManager(IZMetadataManager **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *empty = new (std::nothrow) zfw_document;
    if (!empty)
        return E_OUTOFMEMORY;
    // If this fails, the Release below drops the creation reference, so the new document does not
    // stay behind.
    HRESULT hr = hand_out<IZMetadataManager>(&empty->metadata, out);
    empty->Release(); // the metadata manager now keeps it
    return hr;
}
