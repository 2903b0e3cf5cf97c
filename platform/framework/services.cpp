// The framework stand-in's object services for the graphics components: persist's blocks,
// stored objects, owners and archives, relnet's notifications and relationship interfaces,
// the extension helper, object creation, owners and groups, basekit's creation report and
// corekit's locate and handle-type answers.
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>

namespace {

// Keeps process-wide tables behind one mutex: which document stores an object, the queued
// relationship notifications, and the extensions attached to a host. Objects are keyed by their
// IUnknown identity, so two interfaces of one object find the same entry. The storing lookup feeds
// the owner queries and the relationship interfaces, and a recompute moves notifications from
// pending to evaluated. Extensions are looked up per host and class and created on first request;
// style interfaces reach them through a class named in the registry. The mutex is not recursive,
// so code that holds it must not call a function here that locks it again.
std::mutex &services_mutex() {
    static std::mutex m;
    return m;
}

// The identity of an object: its IUnknown, without a reference; null when it has none.
IUnknown *identity_of(IUnknown *object) {
    if (!object)
        return nullptr;
    IUnknown *unknown = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&unknown))))
        return nullptr;
    // The reference is given back at once, so the result serves as a key and stays valid only
    // while someone else keeps the object alive.
    unknown->Release();
    return unknown;
}

} // namespace

// ---- persist ----

namespace {

constexpr std::uint32_t block_magic = 0x4b4c4250; // "PBLK"

std::map<IUnknown *, zfw_document *> &stored_in() {
    // Being leaked, the map can still be used by objects that are released during static
    // destruction.
    static auto *map = new std::map<IUnknown *, zfw_document *>; // never destroyed
    return *map;
}

} // namespace

// The pointer becomes the key as it is, while zfw_document_storing looks up by identity, so
// callers must pass the identity. The table holds no reference: pass a null document to remove the
// entry before the object goes away.
void zfw_note_stored(IUnknown *object, zfw_document *document) {
    std::lock_guard lock(services_mutex());
    if (document)
        stored_in()[object] = document;
    else
        stored_in().erase(object);
}

// The size includes the header, so a request no larger than the header would leave no room for an
// object and gets null. The result is the start of the zero-filled block, tag first, and not the
// address behind the header. The header size doubles as the alignment, and the delete in
// ZPersistFreeObject has to name the same one.
void *ZPersistAllocObject(std::size_t bytes, int, int, int, int, int) {
    if (bytes <= ZPERSIST_BLOCK_HEADER)
        return nullptr;
    void *block = ::operator new(bytes, std::align_val_t(ZPERSIST_BLOCK_HEADER), std::nothrow);
    if (!block)
        return nullptr;
    std::memset(block, 0, bytes);
    std::memcpy(block, &block_magic, sizeof block_magic);
    return block;
}

void ZPersistFreeObject(void *block, int) {
    if (!block)
        return;
    std::uint32_t word;
    std::memcpy(&word, block, sizeof word);
    // A block that does not start with the tag is left alone, but its first four bytes must be
    // readable for this test.
    if (word != block_magic)
        return;
    std::memset(block, 0, sizeof word);
    ::operator delete(block, std::align_val_t(ZPERSIST_BLOCK_HEADER));
}

// Asks three sources in turn: the framework's own objects know their document, foreign objects are
// in the table filled by zfw_note_stored, and what remains may be a part of a document. Null means
// not stored, which is what ZPersistIsStored reports as 0.
zfw_document *zfw_document_storing(IUnknown *object) {
    if (zfw_object *ours = zfw_object_of(object))
        return &ours->document;
    IUnknown *id = identity_of(object);
    {
        std::lock_guard lock(services_mutex());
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

// S_FALSE with a null owner covers both an object that is not stored and one stored without an
// owner. It is a success code, so callers must compare with S_OK and not use FAILED.
HRESULT ZPersistGetOwner(IUnknown *object, IUnknown **owner) {
    if (!owner)
        return E_POINTER;
    *owner = nullptr;
    zfw_document *document = object ? zfw_document_storing(object) : nullptr;
    if (!document)
        return S_FALSE;
    IUnknown *id = identity_of(object);
    // Framework owners are tried first; foreign_owners covers owners that are not zfw_owner
    // objects. Either way the caller gets a reference of its own.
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

HRESULT GetOwnerOrGroup(IUnknown *object, int, REFIID iid, void **out) {
    if (!object || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IUnknown> owner;
    HRESULT hr = ZPersistGetOwner(object, owner.put());
    // S_FALSE is passed on here with *out null. A FAILED test would let it through to the call on
    // a null owner below.
    if (hr != S_OK)
        return hr;
    return owner->QueryInterface(iid, out);
}

ZArchive::ZArchive() = default;

// An archive built from bytes is a loading one: TransferItem then reads from them instead of
// appending.
ZArchive::ZArchive(std::vector<BYTE> bytes) : bytes_(std::move(bytes)), loading_(true) {}

// One call serves both directions, so the same sequence of calls writes a record and reads it
// back. A null item is accepted when size is 0.
HRESULT ZArchive::TransferItem(ULONG size, void *item) {
    if (!item && size)
        return E_POINTER;
    if (!loading_) {
        auto *p = static_cast<const BYTE *>(item);
        bytes_.insert(bytes_.end(), p, p + size);
        return S_OK;
    }
    // Tested before anything is copied, so a read that is too long leaves both the item and the
    // position unchanged.
    if (size > left())
        return ZFW_E_ARCHIVE;
    if (size)
        std::memcpy(item, bytes_.data() + position_, size);
    position_ += size;
    return S_OK;
}

HRESULT ZPersistExchangeClassHeader(ZArchiveBlock *block, const CLSID *clsid, DWORD *scratch1,
                                    DWORD *scratch2) {
    if (!block || !block->archive || !clsid || !scratch1 || !scratch2)
        return E_POINTER;
    ZArchive &archive = *block->archive;
    DWORD version = 1;
    // Both values start as what should be written. When storing they go out unchanged, 16 bytes of
    // class id and then 4 of version; when loading the same two calls overwrite them with what the
    // archive holds.
    CLSID stored = *clsid;
    HRESULT hr = archive.TransferItem(sizeof stored, &stored);
    if (SUCCEEDED(hr))
        hr = archive.TransferItem(sizeof version, &version);
    if (FAILED(hr))
        return hr;
    // A mismatch is found only after the 20 header bytes have been consumed, so the archive is not
    // rewound. The two scratch values are set on success only.
    if (archive.loading() && (stored != *clsid || version != 1))
        return ZFW_E_ARCHIVE;
    *scratch1 = version;
    *scratch2 = 0;
    return S_OK;
}

// ---- relnet ----

namespace {

// The identities in read_only and the keys of related are plain addresses without references; only
// the related objects themselves are kept alive.
struct relnet_state {
    std::vector<zrel_notification> pending, evaluated;
    std::set<IUnknown *> read_only;
    std::map<IUnknown *, com_ptr<IUnknown>> related; // by identity
    ZRelInterfaceFilter last_filter = nullptr;
};

relnet_state &relnet() {
    static auto *state = new relnet_state; // never destroyed
    return *state;
}

HRESULT queue(zrel_notification::kind_t kind, IUnknown *object, REFIID iid) {
    if (!object)
        return E_POINTER;
    IUnknown *id = identity_of(object);
    std::lock_guard lock(services_mutex());
    // An object that gives no identity is queued under the pointer it came with. Repeated
    // notifications are not merged, and the list keeps the order of the calls.
    relnet().pending.push_back({kind, id ? id : object, iid});
    return S_OK;
}

// The relationship interfaces of one stored object.
class relation_context final : public com_object<IZRelationContext> {
  public:
    relation_context(IUnknown *object, ZRelInterfaceFilter filter) : object_(object), filter_(filter) {}
    HRESULT GetRelatedObject(IUnknown **out) override;

  private:
    void *com_interface(REFIID iid) override {
        // IZRelations and IZRelationContext share one pointer, the same that answers IUnknown.
        if (iid == IID_IUnknown || iid == IID_IZRelations || iid == IID_IZRelationContext)
            return static_cast<IZRelationContext *>(this);
        return nullptr;
    }
    IUnknown *object_; // an identity, no reference
    ZRelInterfaceFilter filter_;
};

// The table is read at each call, so a relation set after the context was handed out is seen too.
// Without one the result is S_FALSE and null.
HRESULT relation_context::GetRelatedObject(IUnknown **out) {
    if (!out)
        return E_POINTER;
    // The lock covers the reference taken for the caller; otherwise zrel_set_related on another
    // thread could release the related object between the lookup and that reference.
    std::lock_guard lock(services_mutex());
    auto found = relnet().related.find(object_);
    *out = found == relnet().related.end() ? nullptr : com_ptr<IUnknown>(found->second).detach();
    return *out ? S_OK : S_FALSE;
}

} // namespace

HRESULT ZRelGetInterface(IUnknown *controlling, ZRelInterfaceFilter filter, void **out) {
    if (!controlling || !out)
        return E_POINTER;
    *out = nullptr;
    // An object that is not stored gives S_OK with a null pointer, so callers must test the
    // pointer as well as the result.
    if (!ZPersistIsStored(controlling))
        return S_OK;
    IUnknown *id = identity_of(controlling);
    {
        std::lock_guard lock(services_mutex());
        relnet().last_filter = filter;
    }
    auto *relations = new (std::nothrow) relation_context(id, filter);
    if (!relations)
        return E_OUTOFMEMORY;
    *out = static_cast<IZRelationContext *>(relations);
    return S_OK;
}

void zrel_set_related(IUnknown *object, IUnknown *related) {
    IUnknown *id = identity_of(object);
    // Declared before the lock and so destroyed after it: the last release of the old object may
    // run its destructor, which must be able to call back into these services.
    com_ptr<IUnknown> old;
    std::lock_guard lock(services_mutex());
    auto &map = relnet().related;
    if (auto found = map.find(id); found != map.end()) {
        old = std::move(found->second);
        map.erase(found);
    }
    // A null related object just ends the relation, as the old entry is already gone.
    if (related)
        map.emplace(id, com_ptr<IUnknown>(related));
}

ZRelInterfaceFilter zrel_last_filter() {
    std::lock_guard lock(services_mutex());
    return relnet().last_filter;
}

int ZRelModifyTest(IUnknown *object, REFIID, int) {
    IUnknown *id = identity_of(object);
    std::lock_guard lock(services_mutex());
    // Objects are modifiable unless zrel_set_read_only marked them; the interface id plays no
    // part.
    return relnet().read_only.count(id) ? 0 : 1;
}

// The mark holds no reference, so clear it before the object goes away.
void zrel_set_read_only(IUnknown *object, bool read_only) {
    IUnknown *id = identity_of(object);
    std::lock_guard lock(services_mutex());
    if (read_only)
        relnet().read_only.insert(id);
    else
        relnet().read_only.erase(id);
}

HRESULT ZRelObjectAdded(IUnknown *object) { return queue(zrel_notification::ADDED, object, IID_NULL); }
HRESULT ZRelObjectRemoved(IUnknown *object) { return queue(zrel_notification::REMOVED, object, IID_NULL); }
HRESULT ZRelObjectModified(IUnknown *object, REFIID iid) { return queue(zrel_notification::MODIFIED, object, iid); }

// Nothing is computed: the pending notifications are appended to evaluated in their order. With 2
// evaluated and 3 pending, the call leaves 5 and 0, and evaluated keeps growing until zrel_reset.
HRESULT ZRelRecompute() {
    std::lock_guard lock(services_mutex());
    relnet_state &s = relnet();
    s.evaluated.insert(s.evaluated.end(), s.pending.begin(), s.pending.end());
    s.pending.clear();
    return S_OK;
}

// The reference is to the live list, so later notifications, a recompute or a reset change what
// the caller sees.
const std::vector<zrel_notification> &zrel_pending() { return relnet().pending; }
const std::vector<zrel_notification> &zrel_evaluated() { return relnet().evaluated; }

// Resets the relationship state only; the stored-object table and the attached extensions stay.
void zrel_reset() {
    std::map<IUnknown *, com_ptr<IUnknown>> related; // released after the lock
    std::lock_guard lock(services_mutex());
    relnet().pending.clear();
    relnet().evaluated.clear();
    relnet().read_only.clear();
    related.swap(relnet().related);
    relnet().last_filter = nullptr;
}

// ---- the extension helper ----

namespace {

// One extension attached to a host. created holds the creation reference of an extension
// that the helper made (its attachment), else null.
struct attachment {
    IUnknown *host;      // the host's identity, no reference
    IUnknown *extension; // as the extension gave itself to ZHelperAttach
    CLSID clsid;         // what its IZExtension answered then
    IUnknown *created;
};

std::vector<attachment> &attachments() {
    static auto *list = new std::vector<attachment>; // never destroyed
    return *list;
}

// Gives CLSID_NULL for an object without IZExtension. It calls into the extension, so it has to
// run without the mutex held.
CLSID class_of(IUnknown *extension) {
    com_ptr<IZExtension> face;
    CLSID cls = CLSID_NULL;
    if (SUCCEEDED(extension->QueryInterface(IID_IZExtension, face.put_void())) && face)
        face->GetClassId(&cls);
    return cls;
}

// The caller must hold the mutex and be done with the result before the list changes, since it
// points into the vector.
attachment *find_attached(IUnknown *host, REFCLSID clsid) {
    for (attachment &a : attachments())
        if (a.host == host && a.clsid == clsid)
            return &a;
    return nullptr;
}

// Creates an extension standing alone and attaches it to host; the helper keeps the creation
// reference and the attachment's.
HRESULT create_extension(REFCLSID clsid, IUnknown *host, IUnknown *id, IUnknown **out) {
    com_ptr<IUnknown> made;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void());
    if (FAILED(hr))
        return hr;
    // The extension is attached through a pointer without a reference of its own (made keeps
    // it alive): a reference taken on one of its parts before the attach would be given back
    // to the host after it.
    IZExtension *face = nullptr;
    hr = made->QueryInterface(IID_IZExtension, reinterpret_cast<void **>(&face));
    if (FAILED(hr) || !face)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    face->Release();
    // Called without the mutex, because an extension that attaches itself through ZHelperAttach
    // locks it there.
    hr = face->Attach(host);
    if (FAILED(hr))
        return hr;
    std::lock_guard lock(services_mutex());
    // Looks for the entry that ZHelperAttach may have added during Attach and completes it; only
    // when there is none is one added here. That keeps a single entry for this host and class.
    attachment *a = find_attached(id, clsid);
    if (!a) {
        attachments().push_back({id, made.get(), clsid, nullptr});
        a = &attachments().back();
    }
    // From here three references count: the creation's, the attachment's and the caller's. The
    // detach below hands out one, and ZHelperReleaseHost gives back the other two.
    a->created = made.get();
    made->AddRef(); // the attachment's, beside the creation's (helper.h)
    made->AddRef(); // the caller's
    *out = made.detach();
    return S_OK;
}

} // namespace

// Sets the field that ZHelperAttachedObject later reads: the host, or the extension itself when
// host is null and it stands alone. The field holds no reference.
HRESULT ZHelperAttach(IUnknown *host, IUnknown *extension, IUnknown **field) {
    if (!extension || !field)
        return E_POINTER;
    IUnknown *id = identity_of(host);
    CLSID cls = class_of(extension); // before the field names the host
    {
        std::lock_guard lock(services_mutex());
        auto &list = attachments();
        auto it = std::find_if(list.begin(), list.end(), [&](const attachment &a) { return a.extension == extension; });
        // An extension has one entry, so attaching it again moves that entry to the new host and
        // keeps its created pointer. A null host leaves the entry in place with a null identity,
        // and an extension not yet listed is then not added.
        if (it != list.end()) {
            it->host = id;
            it->clsid = cls;
        } else if (host) {
            list.push_back({id, extension, cls, nullptr});
        }
    }
    *field = host ? host : extension;
    return S_OK;
}

ULONG ZHelperAddRef(IUnknown *, IUnknown *controlling) { return controlling ? controlling->AddRef() : 0; }
ULONG ZHelperRelease(IUnknown *, IUnknown *controlling) { return controlling ? controlling->Release() : 0; }

HRESULT ZHelperAttachedObject(IUnknown *const *field, IUnknown *, IUnknown **out) {
    if (!field || !out)
        return E_POINTER;
    *out = *field;
    // ZHelperAttach never writes null, so a null field means that the extension has not been
    // through it.
    if (!*out)
        return E_FAIL;
    (*out)->AddRef();
    return S_OK;
}

HRESULT ZHelperGetExtension(REFCLSID clsid, IUnknown *host, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!host)
        return E_POINTER;
    IUnknown *id = identity_of(host);
    {
        std::lock_guard lock(services_mutex());
        // An existing attachment is reused, so repeated requests for one class on one host give
        // the same extension. The reference is taken under the lock, before another thread can
        // drop the entry.
        if (attachment *a = find_attached(id, clsid)) {
            *out = a->created ? a->created : a->extension;
            (*out)->AddRef();
            return S_OK;
        }
    }
    // The lock has ended by now, which create_extension needs: it calls foreign code and takes the
    // mutex itself.
    return create_extension(clsid, host, id, out);
}

// Matches an extension by either of its two pointers and only drops the entry. No reference is
// given back, unlike in ZHelperReleaseHost.
void ZHelperDetach(IUnknown *extension) {
    std::lock_guard lock(services_mutex());
    auto &list = attachments();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const attachment &a) { return a.extension == extension || a.created == extension; }),
               list.end());
}

// Expects the identity itself, as it is compared directly with the recorded hosts. Extensions the
// helper did not create lose their entry but are not released.
void ZHelperReleaseHost(IUnknown *identity) {
    std::vector<IUnknown *> created;
    {
        std::lock_guard lock(services_mutex());
        auto &list = attachments();
        for (const attachment &a : list)
            if (a.host == identity && a.created)
                created.push_back(a.created);
        list.erase(std::remove_if(list.begin(), list.end(), [&](const attachment &a) { return a.host == identity; }),
                   list.end());
    }
    // Released only after the entries are gone and the lock has ended, because an extension that
    // dies here may call ZHelperDetach, which takes the mutex.
    for (IUnknown *extension : created) {
        extension->Release(); // the attachment's: the extension stands alone again
        extension->Release(); // the creation's
    }
}

namespace {

constexpr const char *style_interfaces_key = "Software\\Ombrix\\Applications\\StyleInterfaces\\";

// The extension class registered for a style interface, or CLSID_NULL.
CLSID registered_style_extension(REFIID iid) {
    std::string key = style_interfaces_key + com_guid_text(iid);
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return CLSID_NULL;
    char text[64] = {};
    DWORD size = sizeof text;
    // A null value name reads the key's default value, the one ZHelperRegisterStyleInterface
    // writes. A class id in braces takes 38 characters and a terminator, which fits the 64 bytes.
    LONG found = RegQueryValueExA(opened, nullptr, nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size);
    RegCloseKey(opened);
    CLSID clsid = CLSID_NULL;
    if (found == ERROR_SUCCESS) {
        // Widening character by character is enough, since the text of a class id is plain ASCII.
        std::u16string wide(text, text + std::strlen(text));
        CLSIDFromString(wide.c_str(), &clsid);
    }
    return clsid;
}

} // namespace

HRESULT ZHelperQueryStyleExtension(IUnknown *style, REFIID iid, void **out) {
    if (!style || !out)
        return E_POINTER;
    *out = nullptr;
    // The registry is asked first, so an unregistered interface costs no extension. For a
    // registered one the extension stays attached to the style, and the next query finds it again.
    CLSID extension_class = registered_style_extension(iid);
    if (extension_class == CLSID_NULL)
        return E_NOINTERFACE;
    com_ptr<IUnknown> extension;
    HRESULT hr = ZHelperGetExtension(extension_class, style, extension.put());
    if (FAILED(hr))
        return hr;
    return extension->QueryInterface(iid, out);
}

HRESULT ZHelperQueryStyleInterface(IUnknown *holder, REFIID iid, void **out) {
    if (!holder || !out)
        return E_POINTER;
    *out = nullptr;
    // Checked before the holder is asked for its style, so that unregistered interfaces end here.
    // The steps after it turn a missing style into E_NOINTERFACE, while errors from the extension
    // itself are passed on.
    if (registered_style_extension(iid) == CLSID_NULL)
        return E_NOINTERFACE;
    com_ptr<IZStyleHolder> styled;
    if (FAILED(holder->QueryInterface(IID_IZStyleHolder, styled.put_void())) || !styled)
        return E_NOINTERFACE;
    com_ptr<IZStyle> style;
    if (FAILED(styled->GetStyle(style.put())) || !style)
        return E_NOINTERFACE;
    return ZHelperQueryStyleExtension(style.get(), iid, out);
}

HRESULT ZHelperRegisterStyleInterface(REFIID iid, REFCLSID extension) {
    std::string key = style_interfaces_key + com_guid_text(iid);
    HKEY made = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &made, nullptr) !=
        ERROR_SUCCESS)
        return E_ACCESSDENIED;
    std::string value = com_guid_text(extension);
    // The size of a REG_SZ value counts the terminator: 38 characters are written as 39 bytes. An
    // existing key is opened and its value replaced, so registering again changes the class.
    LONG written = RegSetValueExA(made, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(value.c_str()),
                                  static_cast<DWORD>(value.size() + 1));
    RegCloseKey(made);
    return written == ERROR_SUCCESS ? S_OK : E_ACCESSDENIED;
}

// ---- object creation and the object engine ----

HRESULT ZCoCreateInstance(REFCLSID clsid, IUnknown *outer, DWORD context, REFIID iid, void **out, int) {
    // Only these three style classes are made here; all others go to COM with the arguments
    // unchanged.
    if (clsid != CLSID_ZStyle3d && clsid != CLSID_ZDefaultStyle1 && clsid != CLSID_ZDefaultStyle2)
        return CoCreateInstance(clsid, outer, context, iid, out);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (outer)
        return CLASS_E_NOAGGREGATION;
    zfw_style *made = zfw_new_style(clsid);
    if (!made)
        return E_OUTOFMEMORY;
    HRESULT hr = made->QueryInterface(iid, out);
    // Gives back the creation reference. After a successful query the caller's reference remains;
    // after a failed one the style ends here.
    made->Release();
    return hr;
}

HRESULT ZObjInsert(IUnknown *owner, IUnknown *graphic) {
    if (!owner || !graphic)
        return E_POINTER;
    zfw_owner *ours = zfw_owner_of(owner);
    IUnknown *id = identity_of(graphic);
    // The owner must be one of the framework's own, while the graphic only needs an identity,
    // under which the document places it.
    if (!ours || !id)
        return E_INVALIDARG;
    return ours->document.place(id, *ours);
}

HRESULT ZObjAttach(IUnknown *owner, IUnknown **field) {
    if (!field)
        return E_POINTER;
    // Runs before the field is rewritten and also for a null owner, which thus ends an attachment
    // without listing the field again. The owner is stored without a reference, and the document
    // keeps the field's address, so the field must not move while it is listed.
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

// ---- basekit and corekit ----

int RCfatalerr(CLSID clsid, int, HRESULT hr, const char *module, int line) {
    // Only reports to stderr: control returns to the caller with 0, so the caller has to deal with
    // the failed creation itself.
    std::fprintf(stderr, "RCfatalerr: creating %s failed with 0x%08X (%s, line %d)\n",
                 com_guid_text(clsid).c_str(), static_cast<unsigned>(hr), module ? module : "?", line);
    return 0;
}

HRESULT GTypeLocate(int, BYTE kind, const void *record, const ZLocateRequest *request,
                    IUnknown *controlling, ZLocateResult *result, DWORD *scratch) {
    // No search takes place: the result is filled with the caller's own arguments, so the record
    // and the request must outlive it.
    if (!result)
        return E_POINTER;
    *result = {kind, record, request, controlling};
    if (scratch)
        *scratch = 0;
    return S_OK;
}

// The answer is geometry for every object, whatever interface is asked about.
HRESULT ZDetermineIIDHandleType(IUnknown *controlling, REFIID, DWORD *type) {
    if (!controlling || !type)
        return E_POINTER;
    *type = ZHANDLE_TYPE_GEOMETRY;
    return S_OK;
}
