// The document model: a document with its root, owners, views and styles, filled by the loader.
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
#include "platform/framework/internal.h"

#include <algorithm>
#include <cstring>
#include <new>

// Every document starts with its root, a default owner, a view over it and a current 3D style
// named "Default".
zfw_document::zfw_document()
    : metadata(unknown()), extents(unknown(), *this), root(unknown(), *this, true),
      default_owner(unknown(), *this, false), style_manager(unknown(), *this), command_manager(unknown()),
      view_list(unknown(), *this) {
    zfw_note_live(unknown(), this);
    add_view(default_owner);
    zfw_add_default_style(*this, CLSID_ZStyle3d, u"Default");
}

// The extensions attached to the owners, the style manager and the views end first, and fields that name
// an owner are cleared, so that nothing that outlives the document reaches into it.
zfw_document::~zfw_document() {
    zfw_forget_live(unknown());
    for (IUnknown **field : attached_fields)
        *field = nullptr;
    ZHelperReleaseHost(root.unknown());
    ZHelperReleaseHost(default_owner.unknown());
    for (const auto &owner : other_owners)
        ZHelperReleaseHost(owner->unknown());
    ZHelperReleaseHost(style_manager.unknown());
    for (const auto &view : views)
        ZHelperReleaseHost(view->unknown());
    for (const auto &style : style_manager.styles)
        zfw_style_of(style.get())->manager = nullptr;
    for (const auto &[object, ignored] : stored_ids)
        zfw_note_stored(object, nullptr);
}

// A string's bytes: its byte count, then its characters and a zero one, rounded up to the
// count's alignment. A block holds 64 KiB; a longer string has a block of its own.
BSTR zfw_document::keep_text(const OLECHAR *text, UINT length) {
    constexpr std::size_t block_size = 65536, prefix = sizeof(std::uint32_t);
    if (length > (UINT32_MAX - 2 * prefix) / sizeof(OLECHAR))
        return nullptr;
    const auto bytes = static_cast<std::uint32_t>(length * sizeof(OLECHAR));
    const std::size_t size = (prefix + bytes + sizeof(OLECHAR) + prefix - 1) / prefix * prefix;
    if (size > text_size_ - text_used_) {
        const std::size_t made = std::max(size, block_size);
        auto *block = new (std::nothrow) std::byte[made];
        if (!block)
            return nullptr;
        text_blocks_.emplace_back(block);
        text_used_ = 0, text_size_ = made;
    }
    std::byte *at = text_blocks_.back().get() + text_used_;
    text_used_ += size;
    std::memcpy(at, &bytes, prefix);
    auto *chars = reinterpret_cast<OLECHAR *>(at + prefix);
    if (length)
        std::memcpy(chars, text, bytes);
    chars[length] = 0;
    return chars;
}

namespace {

// The least prime from n on.
std::size_t prime_from(std::size_t n) {
    for (;; ++n) {
        bool prime = n > 1;
        for (std::size_t d = 2; prime && d * d <= n; ++d)
            prime = n % d != 0;
        if (prime)
            return n;
    }
}

} // namespace

// Hashed ids modulo a prime: ids that follow each other take slots that do, and ids at any
// stride but the prime's multiples spread.
// The remainder comes from two multiplications by the table's magic number (exact for 32-bit
// ids and sizes), not a division, which costs as much as the rest of a lookup.
std::size_t zfw_id_index::slot(ZObjectId id) const {
    const std::uint64_t low = magic_ * static_cast<std::uint32_t>(id);
    return static_cast<std::size_t>((static_cast<unsigned __int128>(low) * slots_.size()) >> 64);
}

zfw_object *zfw_id_index::find_hashed(ZObjectId id) const {
    for (std::size_t i = slot(id);; i = i + 1 == slots_.size() ? 0 : i + 1) {
        zfw_object *object = slots_[i];
        if (!object || object->id == id)
            return object;
    }
}

// An id below twice the count (and some more) goes into the direct table, which then holds at
// most about two entries per object; an id that the table has passed since it was hashed stays
// hashed.
bool zfw_id_index::add(zfw_object *object) {
    const ZObjectId id = object->id;
    const std::size_t bound = std::max(direct_.size(), 2 * (count_ + 1) + 1024);
    if (id < 0 || static_cast<std::size_t>(id) >= bound)
        return add_hashed(object);
    const auto at = static_cast<std::size_t>(id);
    if ((at < direct_.size() && direct_[at]) || (!slots_.empty() && find_hashed(id)))
        return false;
    if (at >= direct_.size())
        direct_.resize(at + 1);
    direct_[at] = object;
    ++count_;
    max_id_ = std::max(max_id_, id);
    return true;
}

bool zfw_id_index::add_hashed(zfw_object *object) {
    if (2 * (hashed_ + 1) > slots_.size()) {
        std::vector<zfw_object *> old(prime_from(std::max<std::size_t>(17, 2 * slots_.size())));
        old.swap(slots_);
        magic_ = UINT64_MAX / slots_.size() + 1;
        for (zfw_object *moved : old)
            if (moved)
                slots_[free_slot(moved->id)] = moved;
    }
    std::size_t i = free_slot(object->id);
    if (slots_[i])
        return false;
    slots_[i] = object;
    ++hashed_;
    ++count_;
    max_id_ = std::max(max_id_, object->id);
    return true;
}

std::size_t zfw_id_index::free_slot(ZObjectId id) const {
    std::size_t i = slot(id);
    while (slots_[i] && slots_[i]->id != id)
        i = i + 1 == slots_.size() ? 0 : i + 1;
    return i;
}

HRESULT zfw_document::GetDefaultOwner(IUnknown **out) {
    if (!out)
        return E_POINTER;
    return hand_out<IUnknown>(default_owner.unknown(), out);
}

zfw_owner &zfw_document::add_owner() {
    other_owners.push_back(std::make_unique<zfw_owner>(unknown(), *this, false));
    return *other_owners.back();
}

zfw_view &zfw_document::add_view(zfw_owner &graphics) {
    views.push_back(std::make_unique<zfw_view>(unknown(), graphics));
    return *views.back();
}

namespace {

HRESULT record_view_operation(std::vector<zfw_view_operation> &log, int slot, IEnumUnknown *objects, IUnknown *view) {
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
    if (iid == IID_IZDocumentFrame)
        return static_cast<IZDocumentFrame *>(this);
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
    for (const auto &cls : document.classes) {
        cls->objects->reserve(cls->rows);
        cls->object_ids->reserve(cls->rows);
    }
    for (zfw_object &object : document.objects) {
        object.cls.objects->push_back(object.unknown());
        object.cls.object_ids->push_back(object.id);
    }
}

std::vector<zfw_view_operation> zfw_view_operations(IUnknown *document) {
    zfw_document *ours = zfw_document_of(document);
    return ours ? ours->view_operations : std::vector<zfw_view_operation>();
}
