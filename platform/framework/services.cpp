// The framework stand-in's object services for the graphics components: persist's blocks,
// stored objects and archives, relnet's notifications, the extension helper, basekit's
// creation report and corekit's locate and handle-type answers.
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/document.h"
#include "platform/framework/helper.h"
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
    unknown->Release();
    return unknown;
}

} // namespace

// ---- persist ----

namespace {

constexpr std::uint32_t block_magic = 0x4b4c4250; // "PBLK"

std::map<IUnknown *, zfw_document *> &stored_in() {
    static auto *map = new std::map<IUnknown *, zfw_document *>; // never destroyed
    return *map;
}

} // namespace

void zfw_note_stored(IUnknown *object, zfw_document *document) {
    std::lock_guard lock(services_mutex());
    if (document)
        stored_in()[object] = document;
    else
        stored_in().erase(object);
}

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
    if (word != block_magic)
        return;
    std::memset(block, 0, sizeof word);
    ::operator delete(block, std::align_val_t(ZPERSIST_BLOCK_HEADER));
}

namespace {

zfw_document *document_storing(IUnknown *object) {
    if (zfw_object *ours = zfw_object_of(object))
        return &ours->document;
    IUnknown *id = identity_of(object);
    std::lock_guard lock(services_mutex());
    auto found = stored_in().find(id);
    return found == stored_in().end() ? nullptr : found->second;
}

} // namespace

HRESULT ZPersistGetManager(IUnknown *object, IZPersistManager **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    zfw_document *document = document_storing(object);
    if (!document)
        return ZFW_E_NOTSTORED;
    return document->QueryInterface(IID_IZPersistManager, reinterpret_cast<void **>(out));
}

int ZPersistIsStored(IUnknown *object) { return document_storing(object) ? 1 : 0; }

ZArchive::ZArchive() = default;

ZArchive::ZArchive(std::vector<BYTE> bytes) : bytes_(std::move(bytes)), loading_(true) {}

HRESULT ZArchive::TransferItem(ULONG size, void *item) {
    if (!item && size)
        return E_POINTER;
    if (!loading_) {
        auto *p = static_cast<const BYTE *>(item);
        bytes_.insert(bytes_.end(), p, p + size);
        return S_OK;
    }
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

// ---- relnet ----

namespace {

struct relnet_state {
    std::vector<zrel_notification> pending, evaluated;
    std::set<IUnknown *> read_only;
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
    relnet().pending.push_back({kind, id ? id : object, iid});
    return S_OK;
}

} // namespace

int ZRelModifyTest(IUnknown *object, REFIID, int) {
    IUnknown *id = identity_of(object);
    std::lock_guard lock(services_mutex());
    return relnet().read_only.count(id) ? 0 : 1;
}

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

HRESULT ZRelRecompute() {
    std::lock_guard lock(services_mutex());
    relnet_state &s = relnet();
    s.evaluated.insert(s.evaluated.end(), s.pending.begin(), s.pending.end());
    s.pending.clear();
    return S_OK;
}

const std::vector<zrel_notification> &zrel_pending() { return relnet().pending; }
const std::vector<zrel_notification> &zrel_evaluated() { return relnet().evaluated; }

void zrel_reset() {
    std::lock_guard lock(services_mutex());
    relnet().pending.clear();
    relnet().evaluated.clear();
    relnet().read_only.clear();
}

// ---- the extension helper ----

namespace {

// Attached extensions by host identity; no references.
std::multimap<IUnknown *, IUnknown *> &attached() {
    static auto *map = new std::multimap<IUnknown *, IUnknown *>; // never destroyed
    return *map;
}

void forget(IUnknown *extension) {
    auto &map = attached();
    for (auto it = map.begin(); it != map.end();)
        it = it->second == extension ? map.erase(it) : std::next(it);
}

} // namespace

HRESULT ZHelperAttach(IUnknown *host, IUnknown *extension, IUnknown **field) {
    if (!extension || !field)
        return E_POINTER;
    std::lock_guard lock(services_mutex());
    forget(extension);
    if (host)
        attached().emplace(identity_of(host), extension);
    *field = host ? host : extension;
    return S_OK;
}

ULONG ZHelperAddRef(IUnknown *, IUnknown *controlling) { return controlling ? controlling->AddRef() : 0; }
ULONG ZHelperRelease(IUnknown *, IUnknown *controlling) { return controlling ? controlling->Release() : 0; }

HRESULT ZHelperAttachedObject(IUnknown *const *field, IUnknown *, IUnknown **out) {
    if (!field || !out)
        return E_POINTER;
    *out = *field;
    if (!*out)
        return E_FAIL;
    (*out)->AddRef();
    return S_OK;
}

HRESULT ZHelperGetExtension(REFCLSID clsid, IUnknown *host, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::vector<IUnknown *> candidates;
    {
        std::lock_guard lock(services_mutex());
        auto range = attached().equal_range(identity_of(host));
        for (auto it = range.first; it != range.second; ++it)
            candidates.push_back(it->second);
    }
    for (IUnknown *extension : candidates) {
        com_ptr<IZExtension> face;
        CLSID cls{};
        if (SUCCEEDED(extension->QueryInterface(IID_IZExtension, face.put_void())) &&
            SUCCEEDED(face->GetClassId(&cls)) && cls == clsid)
            return extension->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(out));
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

void ZHelperDetach(IUnknown *extension) {
    std::lock_guard lock(services_mutex());
    forget(extension);
}

// ---- basekit and corekit ----

int RCfatalerr(CLSID clsid, int, HRESULT hr, const char *module, int line) {
    std::fprintf(stderr, "RCfatalerr: creating %s failed with 0x%08X (%s, line %d)\n",
                 com_guid_text(clsid).c_str(), static_cast<unsigned>(hr), module ? module : "?", line);
    return 0;
}

HRESULT GTypeLocate(int, BYTE kind, const void *record, const ZLocateRequest *request,
                    IUnknown *controlling, ZLocateResult *result, DWORD *scratch) {
    if (!result)
        return E_POINTER;
    *result = {kind, record, request, controlling};
    if (scratch)
        *scratch = 0;
    return S_OK;
}

HRESULT ZDetermineIIDHandleType(IUnknown *controlling, REFIID, DWORD *type) {
    if (!controlling || !type)
        return E_POINTER;
    *type = ZHANDLE_TYPE_GEOMETRY;
    return S_OK;
}
