// relnet stand-in: queued notifications, recompute, read-only objects, relationship interfaces,
// relationship hosts and who owns what.
#include "platform/framework/relnet.h"
#include "platform/framework/internal.h"
#include "platform/framework/objfactory.h"
#include "platform/com/comserver.h"

#include <map>
#include <mutex>
#include <new>
#include <set>

namespace {

// Guards both relnet() and ownerships(). It is not recursive: code that holds it must not call
// another function here that locks, nor release or call an object whose code may come back.
// Several functions below order their steps for this reason.
std::mutex &relnet_mutex() {
    static std::mutex m;
    return m;
}

// The notifications and marks hold bare addresses, used as keys and not to reach the objects. The
// related map is the one member that keeps objects alive.
struct relnet_state {
    std::vector<zrel_notification> pending, evaluated;
    std::set<IUnknown *> read_only;
    std::map<IUnknown *, com_ptr<IUnknown>> related; // by identity
    ZRelInterfaceFilter last_filter = nullptr;
};

// As no destructor runs at exit, the references in related are not released then, when the code of
// those objects may already be gone.
relnet_state &relnet() {
    static auto *state = new relnet_state; // never destroyed
    return *state;
}

// The identity is taken before the lock, since finding it may call into the object. If there is
// none, the pointer itself is queued. iid has meaning for MODIFIED; the other kinds pass IID_NULL.
HRESULT queue(zrel_notification::kind_t kind, IUnknown *object, REFIID iid) {
    if (!object)
        return E_POINTER;
    IUnknown *id = identity_of(object);
    std::lock_guard lock(relnet_mutex());
    relnet().pending.push_back({kind, id ? id : object, iid});
    return S_OK;
}

// The relationship interfaces of one stored object.
class relation_context final : public com_object<IZRelationContext> {
  public:
    // object must already be an identity, because GetRelatedObject looks it up in a map keyed by
    // identities.
    relation_context(IUnknown *object, ZRelInterfaceFilter filter) : object_(object), filter_(filter) {}
    HRESULT GetRelatedObject(IUnknown **out) override;

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZRelations || iid == IID_IZRelationContext)
            return static_cast<IZRelationContext *>(this);
        return nullptr;
    }
    IUnknown *object_; // an identity, no reference
    ZRelInterfaceFilter filter_;
};

HRESULT relation_context::GetRelatedObject(IUnknown **out) {
    if (!out)
        return E_POINTER;
    std::lock_guard lock(relnet_mutex());
    // The lookup is made at each call, so a later zrel_set_related shows through a context handed
    // out earlier. Copying the com_ptr adds the caller's reference while the lock still keeps the
    // entry in place, and detach passes it on.
    auto found = relnet().related.find(object_);
    *out = found == relnet().related.end() ? nullptr : com_ptr<IUnknown>(found->second).detach();
    return *out ? S_OK : S_FALSE;
}

} // namespace

HRESULT ZRelGetInterface(IUnknown *controlling, ZRelInterfaceFilter filter, void **out) {
    if (!controlling || !out)
        return E_POINTER;
    *out = nullptr;
    // An object that is not stored gets S_OK with null, so callers must test the pointer too. This
    // return comes before the filter is recorded, which leaves zrel_last_filter unchanged.
    if (!ZPersistIsStored(controlling))
        return S_OK;
    IUnknown *id = identity_of(controlling);
    {
        std::lock_guard lock(relnet_mutex());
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
    // Declared before the lock, so it is destroyed after the lock is released. Dropping the old
    // object may run its destructor, and one that ends a relation_host locks the same mutex; under
    // the lock that would deadlock.
    com_ptr<IUnknown> old;
    std::lock_guard lock(relnet_mutex());
    auto &map = relnet().related;
    if (auto found = map.find(id); found != map.end()) {
        old = std::move(found->second);
        map.erase(found);
    }
    // Any earlier entry is gone by now, so emplace cannot meet a duplicate; a null related just
    // leaves the entry removed.
    if (related)
        map.emplace(id, com_ptr<IUnknown>(related));
}

ZRelInterfaceFilter zrel_last_filter() {
    std::lock_guard lock(relnet_mutex());
    return relnet().last_filter;
}

// The mark covers the whole object: the interface asked about does not change the answer.
int ZRelModifyTest(IUnknown *object, REFIID, int) {
    IUnknown *id = identity_of(object);
    std::lock_guard lock(relnet_mutex());
    return relnet().read_only.count(id) ? 0 : 1;
}

// Marks are not counted: after two calls with true, one call with false makes the object
// changeable again.
void zrel_set_read_only(IUnknown *object, bool read_only) {
    IUnknown *id = identity_of(object);
    std::lock_guard lock(relnet_mutex());
    if (read_only)
        relnet().read_only.insert(id);
    else
        relnet().read_only.erase(id);
}

// Takes off the marks of all identities in a block of memory, from its start up to but not
// including its end. For a block at 0x1000 of 0x40 bytes, marks from 0x1000 to 0x103F go and one
// at 0x1040 stays. The casts just make keys to compare with; nothing in the block is read, so its
// objects may already be destroyed.
void zrel_forget_marks(const void *from, std::size_t bytes) {
    char *start = static_cast<char *>(const_cast<void *>(from));
    auto *first = reinterpret_cast<IUnknown *>(start);
    auto *end = reinterpret_cast<IUnknown *>(start + bytes);
    std::lock_guard lock(relnet_mutex());
    std::set<IUnknown *> &marks = relnet().read_only;
    marks.erase(marks.lower_bound(first), marks.lower_bound(end));
}

HRESULT ZRelObjectAdded(IUnknown *object) { return queue(zrel_notification::ADDED, object, IID_NULL); }
HRESULT ZRelObjectRemoved(IUnknown *object) { return queue(zrel_notification::REMOVED, object, IID_NULL); }
HRESULT ZRelObjectModified(IUnknown *object, REFIID iid) { return queue(zrel_notification::MODIFIED, object, iid); }

// Evaluating means moving the entries, in order, behind those evaluated before; no object is
// called. The evaluated list grows until zrel_reset.
HRESULT ZRelRecompute() {
    std::lock_guard lock(relnet_mutex());
    relnet_state &s = relnet();
    s.evaluated.insert(s.evaluated.end(), s.pending.begin(), s.pending.end());
    s.pending.clear();
    return S_OK;
}

// The reference is to the live vector, so its contents change with the next notification or
// recompute. Copy it to compare before and after.
const std::vector<zrel_notification> &zrel_pending() { return relnet().pending; }
const std::vector<zrel_notification> &zrel_evaluated() { return relnet().evaluated; }

// Ownership is not touched: owners and hosts stay recorded, because live hosts take themselves out
// when they end.
void zrel_reset() {
    std::map<IUnknown *, com_ptr<IUnknown>> related; // released after the lock
    std::lock_guard lock(relnet_mutex());
    relnet().pending.clear();
    relnet().evaluated.clear();
    relnet().read_only.clear();
    // Swapping moves the references into the local declared before the lock, so objects that end
    // with them can call back in here without a deadlock.
    related.swap(relnet().related);
    relnet().last_filter = nullptr;
}


// ---- Relationship hosts and the member side of ownership ----

namespace {

// Who owns an object: the owner's identity and its host (both without references: a host's
// end forgets what it stands behind) and the host's relation type then.
struct ownership {
    IUnknown *owner;
    const IZRelationHost *host;
    // Copied once by SetOwner. A later SetRelationType on the host does not reach entries already
    // made, so zrel_owner_of goes on comparing with the type of that time.
    GUID relation;
};

struct ownership_state {
    std::map<IUnknown *, ownership> owned; // by the owned object's identity
    // The address of each living relation_host's face. relation_host::of consults it to tell our
    // hosts from other implementations of the interface.
    std::set<const IZRelationHost *> hosts;
};

ownership_state &ownerships() {
    static auto *state = new ownership_state; // never destroyed
    return *state;
}

// Made to be aggregated: the object itself is the inner unknown, while its two parts are built on
// controlling_, the outer object, or this object when it stands alone. The host tells semantics
// whom to serve, and its end also ends the ownerships made through it.
class relation_host final : public com_inner_unknown<relation_host> {
  public:
    explicit relation_host(IUnknown *outer)
        : controlling_(outer ? outer : static_cast<IUnknown *>(this)), host_(this), persist_(this) {
        std::lock_guard lock(relnet_mutex());
        ownerships().hosts.insert(&host_);
    }

    // IUnknown must give the inner object and not a part, since it is through this pointer that an
    // outer object holds and queries the host.
    IUnknown *face_for(REFIID iid) {
        if (iid == IID_IUnknown)
            return this;
        if (iid == IID_IZRelationHost)
            return &host_;
        if (iid == IID_IZPersistObject || iid == IID_IPersist)
            return static_cast<IZPersistObject *>(&persist_);
        return nullptr;
    }

    static const relation_host *of(const IZRelationHost *face);
    // The pointers are borrowed and last as long as the registrations do.
    std::vector<IUnknown *> semantics() const {
        std::vector<IUnknown *> out;
        for (const auto &r : registrations_)
            out.push_back(r.semantic.get());
        return out;
    }

  private:
    friend class com_inner_unknown<relation_host>;

    struct registration {
        DWORD cookie;
        com_ptr<IUnknown> semantic;
    };

    struct host_part final : com_delegating_part<IZRelationHost> {
        explicit host_part(relation_host *h) : com_delegating_part(&h->controlling_), h(h) {}
        HRESULT RegisterSemantic(IUnknown *semantic, DWORD *cookie) override { return h->add(semantic, cookie); }
        HRESULT UnregisterSemantic(DWORD cookie) override { return h->remove(cookie); }
        HRESULT GetRelationType(GUID *type) override {
            if (!type)
                return E_POINTER;
            *type = h->relation_;
            return S_OK;
        }
        HRESULT SetRelationType(REFGUID type) override {
            h->relation_ = type;
            return S_OK;
        }
        relation_host *h;
    };

    struct persist_part final : com_delegating_part<IZPersistObject> {
        explicit persist_part(relation_host *h) : com_delegating_part(&h->controlling_), h(h) {}
        HRESULT GetClassID(CLSID *out) override {
            if (!out)
                return E_POINTER;
            *out = CLSID_ZRelationHost;
            return S_OK;
        }
        // Gives the host's inner unknown, not the controlling object it may be aggregated into.
        void *GetObjectAddress() override { return static_cast<IUnknown *>(h); }
        HRESULT Transfer(ZArchiveBlock *block) override { return h->transfer(block); }
        // The header names the class and is followed by the same data that Transfer handles. The
        // two values that come with the header are not needed here.
        HRESULT TransferWithHeader(ZArchiveBlock *block) override {
            DWORD ignored1, ignored2;
            HRESULT hr = ZPersistExchangeClassHeader(block, &CLSID_ZRelationHost, &ignored1, &ignored2);
            return FAILED(hr) ? hr : h->transfer(block);
        }
        // The new host starts with GUID_NULL, no registrations and cookie 1; nothing is copied
        // from this one.
        HRESULT Clone(IUnknown *outer, IUnknown **out) override { return ZRelCreateRelationHost(nullptr, outer, out); }
        HRESULT Reserved() override { return S_OK; }
        relation_host *h;
    };

    ~relation_host() {
        {
            // The host leaves the shared state first, so no lookup finds it while it is being
            // taken down. The inner scope ends the lock before clear, which calls into semantics.
            std::lock_guard lock(relnet_mutex());
            ownership_state &s = ownerships();
            s.hosts.erase(&host_);
            // owned is keyed by the owned object, so finding a host's entries takes a full pass.
            // If this host made entries for X and Y, both go, and either can then get a new owner.
            // erase returns the next iterator, which keeps the loop valid.
            for (auto it = s.owned.begin(); it != s.owned.end();)
                it = it->second.host == &host_ ? s.owned.erase(it) : std::next(it);
        }
        clear();
    }

    // The semantic serves the controlling object while it is registered.
    HRESULT add(IUnknown *semantic, DWORD *cookie) {
        if (!semantic || !cookie)
            return E_POINTER;
        // Asked before anything is recorded, so a refusal leaves the list, the next cookie and
        // *cookie as they were.
        HRESULT hr = serve(semantic, controlling_);
        if (FAILED(hr))
            return hr;
        // Cookies count up and are not given out again after a removal: register twice for 1 and
        // 2, unregister 1, and the next registration gets 3.
        registrations_.push_back({next_cookie_, com_ptr<IUnknown>(semantic)});
        *cookie = next_cookie_++;
        return S_OK;
    }

    HRESULT remove(DWORD cookie) {
        for (auto it = registrations_.begin(); it != registrations_.end(); ++it) {
            if (it->cookie != cookie)
                continue;
            // Moving the reference out keeps the semantic alive past the erase, so it can still be
            // told that it serves nothing. By then it is off the list, and its answer to that call
            // does not matter.
            com_ptr<IUnknown> gone = std::move(it->semantic);
            registrations_.erase(it);
            serve(gone.get(), nullptr);
            return S_OK;
        }
        return E_INVALIDARG;
    }

    // The list is emptied before the semantics are called, so one that calls back finds no
    // registrations. The local vector holds their references until all have been told.
    // next_cookie_ keeps its value.
    void clear() {
        std::vector<registration> gone;
        gone.swap(registrations_);
        for (const registration &r : gone)
            serve(r.semantic.get(), nullptr);
    }

    // Serving is optional: a semantic without IZSemanticTarget may still be registered, so its
    // absence counts as success. A null object ends the service.
    static HRESULT serve(IUnknown *semantic, IUnknown *object) {
        com_ptr<IZSemanticTarget> target;
        if (FAILED(semantic->QueryInterface(IID_IZSemanticTarget, target.put_void())) || !target)
            return S_OK;
        return target->SetTarget(object);
    }

    // Relation type, next cookie, count, then per registration its cookie, class and data.
    HRESULT transfer(ZArchiveBlock *block) {
        if (!block || !block->archive)
            return E_POINTER;
        ZArchive &archive = *block->archive;
        // Loading wins if both flags are set; with neither, nothing is exchanged and the answer is
        // S_OK.
        bool loading = block->direction & ZARCHIVE_LOAD;
        if (!loading && !(block->direction & ZARCHIVE_SAVE))
            return S_OK;
        // Both directions share these three steps, and their order is the stored format: a change
        // to one side must be made to the other.
        HRESULT hr = loading ? ReadClassStm(archive.stream(), &relation_) : WriteClassStm(archive.stream(), relation_);
        DWORD count = static_cast<DWORD>(registrations_.size());
        // The next cookie is stored too, so numbering goes on after a load. With cookies 1 and 3
        // registered and 4 next, the loaded host gives 4 and cannot clash with 3.
        if (SUCCEEDED(hr))
            hr = ZPersistExchangeValue(block, &next_cookie_);
        // When loading, the stored number replaces the current size set above, and the loop below
        // runs by it.
        if (SUCCEEDED(hr))
            hr = ZPersistExchangeValue(block, &count);
        if (FAILED(hr))
            return hr;
        if (!loading) {
            // Every registered semantic must answer IZPersistObject; the first that does not fails
            // the whole save, with the entries before it already written.
            for (const registration &r : registrations_) {
                DWORD cookie = r.cookie;
                com_ptr<IZPersistObject> data;
                CLSID cls;
                hr = ZPersistExchangeValue(block, &cookie);
                if (SUCCEEDED(hr))
                    hr = r.semantic->QueryInterface(IID_IZPersistObject, data.put_void());
                if (SUCCEEDED(hr))
                    hr = data->GetClassID(&cls);
                if (SUCCEEDED(hr))
                    hr = WriteClassStm(archive.stream(), cls);
                if (SUCCEEDED(hr))
                    hr = ZPersistExchangeSubObject(block, data.get());
                if (FAILED(hr))
                    return hr;
            }
            return S_OK;
        }
        // The old registrations go once the leading values have been read. A failure before this
        // point keeps them, though the relation type may already be the loaded one.
        clear();
        for (DWORD i = 0; i < count; ++i) {
            DWORD cookie = 0;
            CLSID cls;
            com_ptr<IUnknown> semantic;
            com_ptr<IZPersistObject> data;
            hr = ZPersistExchangeValue(block, &cookie);
            if (SUCCEEDED(hr))
                hr = ReadClassStm(archive.stream(), &cls);
            // The class id read just before chooses what to create, and the new object then reads
            // its own data. This is why the id is written ahead of the data.
            if (SUCCEEDED(hr))
                hr = ZCoCreateInstance(cls, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, semantic.put_void(), 1);
            if (SUCCEEDED(hr))
                hr = semantic->QueryInterface(IID_IZPersistObject, data.put_void());
            if (SUCCEEDED(hr))
                hr = ZPersistExchangeSubObject(block, data.get());
            // The semantic gets its data first and the object to serve second, so SetTarget meets
            // a fully loaded semantic.
            if (SUCCEEDED(hr))
                hr = serve(semantic.get(), controlling_);
            if (FAILED(hr))
                return hr;
            // Reached when every step for this entry succeeded. If the third of four fails, the
            // first two stay registered and the error is returned. The stored cookie is used, so
            // cookies saved elsewhere still name the same registrations.
            registrations_.push_back({cookie, std::move(semantic)});
        }
        return S_OK;
    }

    // Without a reference: the outer object holds this host, and a reference back would keep both
    // alive for good.
    IUnknown *controlling_;
    host_part host_;
    persist_part persist_;
    GUID relation_ = GUID_NULL;
    DWORD next_cookie_ = 1;
    std::vector<registration> registrations_;
};

// The cast to host_part is valid just for a face that a relation_host registered, so the address
// is looked up first; any other pointer gives null without being read. The lock ends on return, so
// the caller must keep the host alive while using the result.
const relation_host *relation_host::of(const IZRelationHost *face) {
    std::lock_guard lock(relnet_mutex());
    if (!ownerships().hosts.count(face))
        return nullptr;
    return static_cast<const host_part *>(face)->h;
}

// An object's IZOwnedObject: it holds the object, and answers for it every other request.
class owned_object final : public com_object<IZOwnedObject> {
  public:
    explicit owned_object(IUnknown *controlling) : controlling_(controlling), identity_(identity_of(controlling)) {}

    // All but IZOwnedObject goes to the object, IUnknown included, so this separate helper has the
    // same COM identity as the object it speaks for.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (out && iid != IID_IZOwnedObject)
            return controlling_->QueryInterface(iid, out);
        return com_object::QueryInterface(iid, out);
    }

    HRESULT SetOwner(IUnknown *owner) override {
        if (!owner)
            return E_POINTER;
        com_ptr<IZRelationHost> host;
        if (FAILED(owner->QueryInterface(IID_IZRelationHost, host.put_void())) || !host)
            return E_NOINTERFACE;
        GUID relation;
        // The host is asked before the lock is taken, because it may be any implementation and
        // could call back into this code.
        HRESULT hr = host->GetRelationType(&relation);
        if (FAILED(hr))
            return hr;
        IUnknown *owner_id = identity_of(owner);
        std::lock_guard lock(relnet_mutex());
        auto &owned = ownerships().owned;
        // An object has one owner at a time. The same owner again gets S_OK, but the entry keeps
        // its first host and relation type; another owner is refused until ClearOwner removes the
        // entry.
        auto found = owned.find(identity_);
        if (found != owned.end())
            return found->second.owner == owner_id ? S_OK : E_ACCESSDENIED;
        // The host's address is stored without a reference, as the mark by which its destructor
        // finds this entry.
        owned.emplace(identity_, ownership{owner_id, host.get(), relation});
        return S_OK;
    }
    HRESULT ClearOwner(IUnknown *owner) override {
        IUnknown *owner_id = identity_of(owner);
        std::lock_guard lock(relnet_mutex());
        auto &owned = ownerships().owned;
        auto found = owned.find(identity_);
        // Just the present owner can clear the entry; another object, or an object with no owner,
        // gets S_FALSE and changes nothing.
        if (found == owned.end() || found->second.owner != owner_id)
            return S_FALSE;
        owned.erase(found);
        return S_OK;
    }
    HRESULT GetOwner(REFGUID relation, IUnknown **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // zrel_owner_of takes the mutex and gives it back before the owner is queried, so this
        // method must not lock it itself. An owner under another relation type counts as none.
        IUnknown *owner = zrel_owner_of(identity_, &relation);
        if (!owner)
            return S_FALSE;
        return owner->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(out));
    }

  private:
    ~owned_object() override = default;
    void *com_interface(REFIID iid) override {
        return iid == IID_IZOwnedObject ? static_cast<IZOwnedObject *>(this) : nullptr;
    }

    com_ptr<IUnknown> controlling_;
    IUnknown *identity_;
};

} // namespace

// A null relation accepts an owner of any type; otherwise the type recorded by SetOwner must
// match. The result carries no reference.
IUnknown *zrel_owner_of(IUnknown *identity, const GUID *relation) {
    std::lock_guard lock(relnet_mutex());
    auto &owned = ownerships().owned;
    auto found = owned.find(identity);
    if (found == owned.end() || (relation && found->second.relation != *relation))
        return nullptr;
    return found->second.owner;
}

HRESULT ZRelCreateRelationHost(IUnknown *, IUnknown *controlling, IUnknown **inner) {
    if (!inner)
        return E_POINTER;
    auto *host = new (std::nothrow) relation_host(controlling);
    *inner = host;
    if (!host)
        return E_OUTOFMEMORY;
    // relation_context and owned_object are handed out as created, but this class needs an
    // explicit AddRef to give the caller its one reference.
    host->AddRef();
    return S_OK;
}

std::vector<IUnknown *> zrel_host_semantics(IZRelationHost *host) {
    // A host of another implementation is not found among ours and gives an empty list.
    const relation_host *ours = relation_host::of(host);
    return ours ? ours->semantics() : std::vector<IUnknown *>();
}

HRESULT ZRelGetOwnedObject(IUnknown *controlling, ZRelInterfaceFilter filter, void **out) {
    if (!controlling || !out)
        return E_POINTER;
    *out = nullptr;
    {
        // The filter is recorded for any valid call, stored object or not, and replaces what
        // ZRelGetInterface recorded, so zrel_last_filter reports the later of the two. The scope
        // ends the lock before the helper is built.
        std::lock_guard lock(relnet_mutex());
        relnet().last_filter = filter;
    }
    auto *owned = new (std::nothrow) owned_object(controlling);
    if (!owned)
        return E_OUTOFMEMORY;
    *out = static_cast<IZOwnedObject *>(owned);
    return S_OK;
}

HRESULT ZRelGetServedObject(IUnknown *semantic, REFIID iid, void **out) {
    if (!semantic || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IZSemanticTarget> target;
    HRESULT hr = semantic->QueryInterface(IID_IZSemanticTarget, target.put_void());
    if (FAILED(hr))
        return hr;
    // A semantic that serves nothing answers with a failure, returned before served is used. The
    // reference in served is dropped on return; the caller keeps the one that the last query adds.
    com_ptr<IUnknown> served;
    hr = target->GetTarget(served.put());
    if (FAILED(hr))
        return hr;
    return served->QueryInterface(iid, out);
}

HRESULT zfw_make_relation_host(IUnknown *outer, REFIID iid, void **out) {
    com_ptr<IUnknown> inner;
    HRESULT hr = ZRelCreateRelationHost(nullptr, outer, inner.put());
    if (FAILED(hr))
        return hr;
    // The local reference ends on return, and what the query added is what remains. Asking for
    // IID_IUnknown gives the inner object itself, which an aggregating object needs to hold.
    return inner->QueryInterface(iid, out);
}
