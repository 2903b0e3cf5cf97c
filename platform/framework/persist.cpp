// persist stand-in: the document as persist manager, stored objects and their owners,
// persistent blocks and archives.
#include "platform/framework/persist.h"
#include "platform/framework/internal.h"

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <typeinfo>

namespace {

// A function-local static is built on first use, so a call during another unit's static
// initialization still finds a constructed mutex. It guards the stored_in() map alone; the tables
// inside a document are changed without it.
std::mutex &persist_mutex() {
    static std::mutex m;
    return m;
}

constexpr std::uint32_t block_magic = 0x4b4c4250; // "PBLK"
// The header: the magic at the start, the block's size at block_size_at.
constexpr std::size_t block_size_at = sizeof(std::size_t);
// The size must end before the object begins: with an 8-byte size_t it fills bytes 8 to 15, so a
// 16-byte header just holds it.
static_assert(block_size_at + sizeof(std::size_t) <= ZPERSIST_BLOCK_HEADER);

// Keys are plain identity pointers and hold no reference, so an entry has to be erased through
// zfw_note_stored before its address can belong to another object.
std::map<IUnknown *, zfw_document *> &stored_in() {
    static auto *map = new std::map<IUnknown *, zfw_document *>; // never destroyed
    return *map;
}

} // namespace

// A null document erases the entry. The key must be the object's IUnknown identity, because
// zfw_document_storing looks it up by that pointer.
void zfw_note_stored(IUnknown *object, zfw_document *document) {
    std::lock_guard lock(persist_mutex());
    if (document)
        stored_in()[object] = document;
    else
        stored_in().erase(object);
}

// The count includes the header, so a request of exactly ZPERSIST_BLOCK_HEADER bytes is refused
// too: it would leave no room for an object.
void *ZPersistAllocObject(std::size_t bytes, int, int, int, int, int) {
    if (bytes <= ZPERSIST_BLOCK_HEADER)
        return nullptr;
    // Aligning the block to the header's size also aligns the object, which starts one header
    // further on. The release has to name the same alignment.
    void *block = ::operator new(bytes, std::align_val_t(ZPERSIST_BLOCK_HEADER), std::nothrow);
    if (!block)
        return nullptr;
    // Zeroing comes first, since it covers the header as well and would wipe the magic and size
    // written below.
    std::memset(block, 0, bytes);
    std::memcpy(block, &block_magic, sizeof block_magic);
    std::memcpy(static_cast<char *>(block) + block_size_at, &bytes, sizeof bytes);
    return block;
}

void ZPersistFreeObject(void *block, int) {
    if (!block)
        return;
    std::uint32_t word;
    std::memcpy(&word, block, sizeof word);
    if (word != block_magic)
        return;
    std::size_t bytes;
    std::memcpy(&bytes, static_cast<char *>(block) + block_size_at, sizeof bytes);
    // The marks go while the block is still allocated; afterwards the same addresses could be
    // handed to a new object, which would inherit them. The size read from the header gives the
    // range to clear.
    zrel_forget_marks(block, bytes);
    std::memset(block, 0, sizeof word);
    ::operator delete(block, std::align_val_t(ZPERSIST_BLOCK_HEADER));
}

// The lookup runs from the object's own knowledge to the shared map: a loaded object names its
// document, a document answers for itself, then the identity is searched among stored objects, and
// last among a document's parts.
zfw_document *zfw_document_storing(IUnknown *object) {
    if (zfw_object *ours = zfw_object_of(object))
        return &ours->document;
    if (zfw_document *document = zfw_document_of(object))
        return document;
    IUnknown *id = identity_of(object);
    {
        // The inner scope drops the lock before zfw_document_of_part is called, so that call never
        // runs under the mutex.
        std::lock_guard lock(persist_mutex());
        auto found = stored_in().find(id);
        if (found != stored_in().end())
            return found->second;
    }
    return id ? zfw_document_of_part(id) : nullptr;
}

HRESULT ZPersistGetManager(IUnknown *object, IZPersistManager **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *document = zfw_document_storing(object);
    if (!document)
        return ZFW_E_NOTSTORED;
    return document->QueryInterface(IID_IZPersistManager, reinterpret_cast<void **>(out));
}

int ZPersistIsStored(IUnknown *object) { return zfw_document_storing(object) ? 1 : 0; }

HRESULT ZPersistGetOwner(IUnknown *object, IUnknown **owner) {
    if (!owner)
        return E_POINTER;
    *owner = nullptr;
    zfw_document *document = object ? zfw_document_storing(object) : nullptr;
    if (!document)
        return S_FALSE;
    IUnknown *id = identity_of(object);
    // An owner is recorded in one of two tables: our_owners for owners of this library,
    // foreign_owners for other COM objects. In both cases the temporary com_ptr's reference is
    // detached and passes to the caller.
    if (zfw_owner *ours = document->owner_of(id)) {
        *owner = com_ptr<IUnknown>(ours->unknown()).detach();
        return S_OK;
    }
    auto found = document->foreign_owners.find(id);
    if (found == document->foreign_owners.end())
        return S_FALSE;
    *owner = com_ptr<IUnknown>(found->second).detach();
    return S_OK;
}

ZArchive::ZArchive() : stream_(new com_memory_stream) {}

ZArchive::ZArchive(std::vector<BYTE> bytes) : stream_(new com_memory_stream(std::move(bytes))), loading_(true) {}

// The archive gives up its own reference instead of deleting the stream, which is reference
// counted and may have been retained by someone who got it from stream().
ZArchive::~ZArchive() { stream_->Release(); }

// Objects can move the position through stream(), even past the end. With 10 bytes and position 12
// the unsigned difference would wrap to a huge number, so the answer is 0.
std::size_t ZArchive::left() const {
    std::size_t size = stream_->bytes().size(), at = stream_->position();
    return at < size ? size - at : 0;
}

HRESULT ZArchive::TransferItem(ULONG size, void *item) {
    if (!item && size)
        return E_POINTER;
    if (!loading_)
        return stream_->Write(item, size, nullptr);
    // Testing the length before reading means a short load consumes nothing and leaves the item as
    // it was, instead of filling part of it.
    if (size > left())
        return ZFW_E_ARCHIVE;
    return stream_->Read(item, size, nullptr);
}

HRESULT ZPersistExchangeValue(ZArchiveBlock *block, DWORD *value) {
    if (!block || !block->archive || !value)
        return E_POINTER;
    // Shifting fixes the byte order whatever the machine's: 0x12345678 is written as 78 56 34 12.
    // When loading, these initial bytes are simply overwritten.
    BYTE bytes[4] = {BYTE(*value), BYTE(*value >> 8), BYTE(*value >> 16), BYTE(*value >> 24)};
    HRESULT hr = block->archive->TransferItem(sizeof bytes, bytes);
    if (SUCCEEDED(hr) && block->archive->loading())
        *value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return hr;
}

HRESULT ZPersistExchangeSubObject(ZArchiveBlock *block, IZPersistObject *object) {
    if (!block || !object)
        return E_POINTER;
    return object->Transfer(block);
}

LONG zpersist_id_references(IZPersistManager *manager, ZObjectId id) {
    zfw_document *document = zfw_document_of(manager);
    if (!document)
        return 0;
    // Counts live in two places, as in object_id: a loaded object carries its own, while objects
    // added by StoreObject are counted in the id_references map.
    if (zfw_object *object = document->find(id))
        return object->id_references;
    auto found = document->id_references.find(id);
    return found == document->id_references.end() ? 0 : found->second;
}

HRESULT ZPersistExchangeClassHeader(ZArchiveBlock *block, const CLSID *clsid, DWORD *scratch1, DWORD *scratch2) {
    if (!block || !block->archive || !clsid || !scratch1 || !scratch2)
        return E_POINTER;
    ZArchive &archive = *block->archive;
    // The same two transfers serve both directions: saving writes these initial values, loading
    // replaces them with what the archive holds, to be compared below. A mismatch is noticed only
    // after the header's 20 bytes have been consumed.
    DWORD version = 1;
    CLSID stored = *clsid;
    HRESULT hr = archive.TransferItem(sizeof stored, &stored);
    if (SUCCEEDED(hr))
        hr = archive.TransferItem(sizeof version, &version);
    if (FAILED(hr))
        return hr;
    if (archive.loading() && (stored != *clsid || version != 1))
        return ZFW_E_ARCHIVE;
    *scratch1 = version;
    *scratch2 = 0;
    return S_OK;
}

HRESULT zfw_document::StoreObject(IUnknown *object, void *, IUnknown *owner, const BYTE *) {
    if (!object)
        return E_POINTER;
    // COM guarantees one IUnknown pointer per object, whichever interface was passed in, so the
    // tables are keyed by it.
    com_ptr<IUnknown> identity;
    HRESULT hr = object->QueryInterface(IID_IUnknown, identity.put_void());
    if (FAILED(hr))
        return hr;
    // Storing an object again succeeds without effect: it keeps its id and its present owner, even
    // if another owner is passed.
    if (zfw_object_of(identity.get()) || stored_ids.count(identity.get()))
        return S_OK;
    // ZPERSIST_NO_OWNER is a marker, not an object, so it is compared before anything is called on
    // the pointer.
    zfw_owner *ours = owner && owner != ZPERSIST_NO_OWNER ? zfw_owner_of(owner) : nullptr;
    if (ours && &ours->document != this)
        return E_INVALIDARG;
    // The new id lies above both the loaded ids and the stored ones: with a highest loaded id of
    // 40 and stored ids 41 and 42, it steps from 41 to 42 to 43.
    ZObjectId id = by_id.max_id() + 1;
    for (const auto &[taken, ignored] : stored)
        id = std::max(id, taken + 1);
    // The raw key is taken before the move below empties identity. The reference moved into stored
    // then keeps the key valid.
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

// The object pointer is used directly as a table key, so it must already be the identity.
HRESULT zfw_document::place(IUnknown *object, zfw_owner &owner) {
    if (zfw_document *other = zfw_document_storing(object); other && other != this)
        return E_INVALIDARG;
    if (!stored_ids.count(object)) {
        static const BYTE none[16] = {};
        // StoreObject enters the object in the owner's member list itself; returning here avoids a
        // second entry.
        return StoreObject(object, nullptr, owner.unknown(), none);
    }
    // The old owner must let go before our_owners is overwritten, since that entry is the way to
    // find it. The object then joins the end of the new owner's list.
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

// A loaded object of this document counts its id's references itself: that case, told by the
// address of its type information alone, answers without a frame of its own; object_id (which
// also compares the type by name) and release_id take every other.
HRESULT zfw_document::GetObjectId(IUnknown *object, ZObjectId *id, void *) {
    // The null tests must precede typeid, which throws on a dereferenced null pointer. Equal
    // addresses prove the exact dynamic type, which the static_cast relies on.
    if (object && id && &typeid(*object) == &typeid(zfw_object))
        if (auto *ours = static_cast<zfw_object *>(object); &ours->document == this) {
            *id = ours->id;
            ++ours->id_references;
            return S_OK;
        }
    return object_id(object, id);
}

HRESULT zfw_document::object_id(IUnknown *object, ZObjectId *id) {
    if (!object || !id)
        return E_POINTER;
    if (zfw_object *ours = zfw_object_of(object)) {
        if (&ours->document != this)
            return E_INVALIDARG;
        *id = ours->id;
        ++ours->id_references;
        return S_OK;
    }
    com_ptr<IUnknown> identity;
    if (FAILED(object->QueryInterface(IID_IUnknown, identity.put_void())))
        return E_INVALIDARG;
    auto found = stored_ids.find(identity.get());
    if (found == stored_ids.end())
        return E_INVALIDARG;
    *id = found->second;
    // The first request creates the entry at 0 and raises it to 1; each successful request needs
    // its own release.
    ++id_references[*id];
    return S_OK;
}

// Likewise: a loaded object's id by the direct table, without a call.
HRESULT zfw_document::ReleaseObjectId(ZObjectId id, void *) {
    // A count of 0 is not handled here but falls through to release_id, which answers E_UNEXPECTED
    // instead of going negative.
    if (zfw_object *ours = by_id.find_direct(id); ours && ours->id_references > 0) {
        --ours->id_references;
        return S_OK;
    }
    return release_id(id);
}

HRESULT zfw_document::release_id(ZObjectId id) {
    LONG *count = nullptr;
    if (zfw_object *ours = find(id)) {
        count = &ours->id_references;
    } else if (stored.count(id)) {
        // A stored object without an entry never had its id requested, so releasing it is refused
        // just like a count of 0.
        auto held = id_references.find(id);
        count = held != id_references.end() ? &held->second : nullptr;
    } else {
        return ZFW_E_NOOBJECT;
    }
    if (!count || *count == 0)
        return E_UNEXPECTED;
    // Reaching 0 removes nothing: the object stays stored and its id remains valid for GetObject.
    --*count;
    return S_OK;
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
