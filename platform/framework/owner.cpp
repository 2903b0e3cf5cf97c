// owner stand-in: owners of graphics and views over them, the owner-or-group and master-group
// lookups, the standard semantics and the standard owner.
#include "platform/framework/corekit.h"
#include "platform/framework/owner.h"
#include "platform/framework/internal.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"
#include "platform/com/comserver.h"

#include <algorithm>
#include <new>

zfw_owner::zfw_owner(IUnknown *owner, zfw_document &doc, bool root)
    : zfw_plain_dispatch(owner), document(doc), root_(root) {
    zfw_note_live(unknown(), this);
}

zfw_owner::~zfw_owner() { zfw_forget_live(unknown()); }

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

HRESULT zfw_view::SetStyle(IZStyle *given) {
    style = com_ptr<IZStyle>(given);
    return S_OK;
}

HRESULT zfw_view::GetStyle(IZStyle **out) {
    if (!out)
        return E_POINTER;
    *out = com_ptr<IZStyle>(style).detach();
    return *out ? S_OK : S_FALSE;
}

void *zfw_view::com_interface(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IZView)
        return static_cast<IZView *>(this);
    if (iid == IID_IZStyleHolder)
        return static_cast<IZStyleHolder *>(this);
    if (iid == IID_IZViewContext)
        return static_cast<IZViewContext *>(this);
    if (iid == IID_IZGraphicView)
        return static_cast<IZGraphicView *>(this);
    if (iid == IID_IZDisplayManager)
        return static_cast<IZDisplayManager *>(this);
    return nullptr;
}

HRESULT GetOwnerOrGroup(IUnknown *object, int, REFIID iid, void **out) {
    if (!object || !out)
        return E_POINTER;
    *out = nullptr;
    if (IUnknown *group = zrel_owner_of(identity_of(object), nullptr))
        return group->QueryInterface(iid, out);
    com_ptr<IUnknown> owner;
    HRESULT hr = ZPersistGetOwner(object, owner.put());
    if (hr != S_OK)
        return hr;
    return owner->QueryInterface(iid, out);
}

HRESULT GetMasterGroup(IUnknown *object, IUnknown **out) {
    if (!object || !out)
        return E_POINTER;
    *out = nullptr;
    com_ptr<IUnknown> at(object);
    // Each step goes one group up; a chain longer than the groups alive would be a loop.
    for (int steps = 0; at && steps < 1 << 16; ++steps) {
        if (zfw_document *document = zfw_document_storing(at.get())) {
            if (!document->master_group)
                return ZFW_E_NOOBJECT;
            *out = com_ptr<IUnknown>(document->master_group).detach();
            return S_OK;
        }
        IUnknown *group = zrel_owner_of(identity_of(at.get()), nullptr);
        at = com_ptr<IUnknown>(group);
    }
    return ZFW_E_NOTSTORED;
}

HRESULT zfw_set_master_group(IUnknown *document, IUnknown *master) {
    zfw_document *ours = zfw_document_of(document);
    if (!ours)
        return E_INVALIDARG;
    if (master) {
        static const BYTE none[16] = {};
        HRESULT hr = ours->StoreObject(master, nullptr, ZPERSIST_NO_OWNER, none);
        if (FAILED(hr))
            return hr;
    }
    ours->master_group = com_ptr<IUnknown>(master ? identity_of(master) : nullptr);
    return S_OK;
}

// ---- Members of owners of ours: identities in a list ----

namespace {

std::vector<IUnknown *>::iterator find_member(std::vector<IUnknown *> &members, IUnknown *object) {
    IUnknown *id = object ? identity_of(object) : nullptr;
    return id ? std::find(members.begin(), members.end(), id) : members.end();
}

// The member moves before or after the reference, or to the start or the end; S_FALSE (and
// nothing moves) for a reference that is not a member once the member is out.
HRESULT move_member(std::vector<IUnknown *> &members, LONG placement, IUnknown *member, IUnknown *reference) {
    auto at = find_member(members, member);
    if (at == members.end() || (placement != ZOWNER_BEFORE && placement != ZOWNER_AFTER))
        return E_INVALIDARG;
    std::size_t old_index = static_cast<std::size_t>(at - members.begin());
    IUnknown *moving = *at;
    members.erase(at);
    std::size_t index;
    if (reference) {
        auto ref = find_member(members, reference);
        if (ref == members.end()) {
            members.insert(members.begin() + static_cast<std::ptrdiff_t>(old_index), moving);
            return S_FALSE;
        }
        index = static_cast<std::size_t>(ref - members.begin()) + (placement == ZOWNER_AFTER ? 1 : 0);
    } else {
        index = placement == ZOWNER_AFTER ? members.size() : 0;
    }
    members.insert(members.begin() + static_cast<std::ptrdiff_t>(index), moving);
    return S_OK;
}

HRESULT member_route(IUnknown *member, ZMemberRoadmap *roadmap) {
    com_ptr<IZPersistManager> manager;
    HRESULT hr = ZPersistGetManager(member, manager.put());
    if (FAILED(hr))
        return hr;
    ZObjectId id = 0;
    hr = manager->GetObjectId(member, &id, nullptr);
    if (FAILED(hr))
        return hr;
    manager->ReleaseObjectId(id, nullptr);
    roadmap->AppendRoute(ZMemberRoute::of_id(static_cast<DWORD>(id)));
    return S_OK;
}

} // namespace

HRESULT zfw_owner::GetMemberRoute(IUnknown *member, ZMemberRoadmap *roadmap) {
    if (!roadmap)
        return E_POINTER;
    auto at = find_member(members, member);
    return at == members.end() ? E_INVALIDARG : member_route(*at, roadmap);
}

HRESULT zfw_owner::IsMember(IUnknown *object) { return find_member(members, object) != members.end() ? S_OK : S_FALSE; }

HRESULT zfw_owner::GetMemberCount(LONG *count) {
    if (!count)
        return E_POINTER;
    *count = static_cast<LONG>(members.size());
    return S_OK;
}

HRESULT zfw_owner::AddMember(IUnknown *object, LONG flag) {
    if (flag != 0)
        return E_INVALIDARG;
    return AddMembers(1, &object);
}

HRESULT zfw_owner::AddMembers(LONG count, IUnknown **objects) {
    if (count <= 0 || !objects)
        return E_INVALIDARG;
    for (LONG i = 0; i < count; ++i) {
        IUnknown *id = objects[i] ? identity_of(objects[i]) : nullptr;
        if (!id)
            return E_INVALIDARG;
        HRESULT hr = document.place(id, *this);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// A member that leaves stays stored in the document, under no owner.
HRESULT zfw_owner::RemoveMembers(LONG count, IUnknown **objects) {
    if (count <= 0 || !objects)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    for (LONG i = 0; i < count; ++i) {
        auto at = find_member(members, objects[i]);
        if (at == members.end()) {
            hr = E_INVALIDARG;
            continue;
        }
        document.our_owners.erase(*at);
        members.erase(at);
    }
    return hr;
}

HRESULT zfw_owner::RemoveAllMembers() {
    for (IUnknown *member : members)
        document.our_owners.erase(member);
    members.clear();
    return S_OK;
}

HRESULT zfw_owner::MoveMember(LONG placement, IUnknown *member, IUnknown *reference) {
    return move_member(members, placement, member, reference);
}

HRESULT zfw_owner::EnumMemberSource(DWORD, IEnumUnknown **out) {
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

// ---- The standard semantics ----

namespace {

enum class semantic_kind { notification, load_members, copy_delete };

// What all three share: the class, the served object (no reference) and persistence.
template <class... Faces>
class standard_semantic : public com_object<IZPersistObject, IZSemanticTarget, Faces...> {
  public:
    HRESULT GetClassID(CLSID *out) override {
        if (!out)
            return E_POINTER;
        *out = cls_;
        return S_OK;
    }
    void *GetObjectAddress() override { return this; }
    HRESULT TransferWithHeader(ZArchiveBlock *block) override {
        DWORD ignored1, ignored2;
        HRESULT hr = ZPersistExchangeClassHeader(block, &cls_, &ignored1, &ignored2);
        return FAILED(hr) ? hr : this->Transfer(block);
    }
    HRESULT Clone(IUnknown *, IUnknown **out) override {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT Reserved() override { return S_OK; }
    HRESULT GetTarget(IUnknown **out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!target_)
            return E_NOINTERFACE;
        return target_->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(out));
    }
    HRESULT SetTarget(IUnknown *object) override {
        target_ = object;
        return S_OK;
    }

  protected:
    standard_semantic(REFCLSID cls, IUnknown *target) : cls_(cls), target_(target) {}
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || iid == IID_IZPersistObject || iid == IID_IPersist)
            return static_cast<IZPersistObject *>(this);
        if (iid == IID_IZSemanticTarget)
            return static_cast<IZSemanticTarget *>(this);
        return nullptr;
    }
    IUnknown *target() const { return target_; }

  private:
    CLSID cls_;
    IUnknown *target_;
};

class compute_semantic final : public standard_semantic<> {
  public:
    compute_semantic(REFCLSID cls, IUnknown *target, REFIID first, REFIID second)
        : standard_semantic(cls, target), first_(first), second_(second) {}
    // The load semantic's two identifiers; the notification semantic keeps no data.
    HRESULT Transfer(ZArchiveBlock *block) override {
        GUID cls;
        GetClassID(&cls);
        if (cls != CLSID_ZLoadMembersSemantic)
            return S_OK;
        if (!block || !block->archive)
            return E_POINTER;
        IStream *stream = block->archive->stream();
        if (block->direction & ZARCHIVE_LOAD) {
            HRESULT hr = ReadClassStm(stream, &first_);
            return FAILED(hr) ? hr : ReadClassStm(stream, &second_);
        }
        if (!(block->direction & ZARCHIVE_SAVE))
            return S_OK;
        HRESULT hr = WriteClassStm(stream, first_);
        return FAILED(hr) ? hr : WriteClassStm(stream, second_);
    }

  private:
    ~compute_semantic() override = default;
    IID first_, second_;
};

class member_copy_delete_semantic final : public standard_semantic<IZCopySemantic, IZDeleteSemantic> {
  public:
    member_copy_delete_semantic() : standard_semantic(CLSID_ZOwnerMemberCopyDeleteSemantic, nullptr) {}
    HRESULT Transfer(ZArchiveBlock *) override { return S_OK; }
    // Copying a member brings nothing else along.
    HRESULT PrepareCopy(IUnknown *) override { return S_OK; }
    HRESULT AddToCopy(IUnknown *, IUnknown *) override { return S_OK; }
    HRESULT CopyObject(IUnknown *, IUnknown *) override { return S_OK; }
    HRESULT FixCopy(IUnknown *, IUnknown *) override { return S_OK; }
    HRESULT EndCopy(IUnknown *, IUnknown *) override { return S_OK; }
    HRESULT PrepareDelete(IUnknown *) override { return S_OK; }
    // A deleted member leaves the owner served.
    HRESULT AddAffected(IUnknown *object, IZObjectSet *) override {
        com_ptr<IZOwner> owner;
        if (!object || !target() || FAILED(target()->QueryInterface(IID_IZOwner, owner.put_void())))
            return S_OK;
        return owner->IsMember(object) == S_OK ? owner->RemoveMember(object) : S_OK;
    }
    HRESULT EndDelete(IUnknown *, IUnknown *) override { return S_OK; }

  private:
    ~member_copy_delete_semantic() override = default;
    void *com_interface(REFIID iid) override {
        if (iid == IID_IZCopySemantic)
            return static_cast<IZCopySemantic *>(this);
        if (iid == IID_IZDeleteSemantic)
            return static_cast<IZDeleteSemantic *>(this);
        return standard_semantic::com_interface(iid);
    }
};

} // namespace

HRESULT CreateOwnerNotificationComputeSemantic(IUnknown *controlling, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return zfw_hand_out_made(new (std::nothrow)
                                 compute_semantic(CLSID_ZOwnerNotificationSemantic, controlling, IID_NULL, IID_NULL),
                             IID_IUnknown, reinterpret_cast<void **>(out));
}

HRESULT CreateLoadMembersComputeSemantic(IUnknown *controlling, REFIID first, REFIID second, IUnknown **out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return zfw_hand_out_made(new (std::nothrow)
                                 compute_semantic(CLSID_ZLoadMembersSemantic, controlling, first, second),
                             IID_IUnknown, reinterpret_cast<void **>(out));
}

HRESULT CreateOwnerMemberCopyDeleteSemantic(IUnknown **out, int) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return zfw_hand_out_made(new (std::nothrow) member_copy_delete_semantic, IID_IUnknown,
                             reinterpret_cast<void **>(out));
}

HRESULT zfw_make_semantic(REFCLSID cls, IUnknown *outer, REFIID iid, void **out) {
    if (outer)
        return CLASS_E_NOAGGREGATION;
    if (cls == CLSID_ZOwnerMemberCopyDeleteSemantic)
        return zfw_hand_out_made(new (std::nothrow) member_copy_delete_semantic, iid, out);
    return zfw_hand_out_made(new (std::nothrow) compute_semantic(cls, nullptr, IID_NULL, IID_NULL), iid, out);
}

// ---- The standard owner ----

namespace {

class standard_owner final : public com_inner_unknown<standard_owner> {
  public:
    explicit standard_owner(IUnknown *outer)
        : controlling_(outer ? outer : static_cast<IUnknown *>(this)), owner_(this), persist_(this) {}

    // IZRelationHost is the host's, made on the first request.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (iid != IID_IZRelationHost || !out)
            return com_inner_unknown::QueryInterface(iid, out);
        *out = nullptr;
        if (!host_) {
            com_ptr<IZRelationHost> face;
            HRESULT hr = ZRelCreateRelationHost(this, controlling_, host_.put());
            if (SUCCEEDED(hr))
                hr = host_->QueryInterface(IID_IZRelationHost, face.put_void());
            if (SUCCEEDED(hr))
                hr = face->SetRelationType(ZOWNER_RELATION);
            if (FAILED(hr)) {
                host_.reset();
                return hr;
            }
        }
        return host_->QueryInterface(IID_IZRelationHost, out);
    }
    IUnknown *face_for(REFIID iid) {
        if (iid == IID_IUnknown)
            return this;
        if (iid == IID_IZOwner)
            return &owner_;
        if (iid == IID_IZPersistObject || iid == IID_IPersist)
            return static_cast<IZPersistObject *>(&persist_);
        return nullptr;
    }

  private:
    friend class com_inner_unknown<standard_owner>;

    ~standard_owner() {
        for (IUnknown *member : members_)
            member->Release();
    }

    struct owner_part final : com_delegating_part<IZOwner> {
        explicit owner_part(standard_owner *o) : com_delegating_part(&o->controlling_), o(o) {}
        HRESULT BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) override;
        HRESULT GetMemberRoute(IUnknown *member, ZMemberRoadmap *roadmap) override {
            if (!roadmap)
                return E_POINTER;
            auto at = find_member(o->members_, member);
            return at == o->members_.end() ? E_INVALIDARG : member_route(*at, roadmap);
        }
        HRESULT IsGroup() override { return S_FALSE; }
        HRESULT IsMember(IUnknown *object) override {
            return find_member(o->members_, object) != o->members_.end() ? S_OK : S_FALSE;
        }
        HRESULT GetMemberCount(LONG *count) override {
            if (!count)
                return E_POINTER;
            *count = static_cast<LONG>(o->members_.size());
            return S_OK;
        }
        HRESULT EnumMembers(IEnumUnknown **out) override {
            auto snapshot = std::make_shared<const std::vector<IUnknown *>>(o->members_);
            return com_enum_unknown_create(std::move(snapshot), o->controlling_, out);
        }
        HRESULT AddMember(IUnknown *object, LONG flag) override {
            return flag != 0 ? E_INVALIDARG : AddMembers(1, &object);
        }
        HRESULT AddMembers(LONG count, IUnknown **objects) override {
            if (count <= 0 || !objects)
                return E_INVALIDARG;
            for (LONG i = 0; i < count; ++i) {
                IUnknown *id = objects[i] ? identity_of(objects[i]) : nullptr;
                if (!id)
                    return E_INVALIDARG;
                if (find_member(o->members_, id) == o->members_.end()) {
                    id->AddRef();
                    o->members_.push_back(id);
                }
            }
            return S_OK;
        }
        HRESULT RemoveMember(IUnknown *object) override { return RemoveMembers(1, &object); }
        HRESULT RemoveMembers(LONG count, IUnknown **objects) override {
            if (count <= 0 || !objects)
                return E_INVALIDARG;
            HRESULT hr = S_OK;
            for (LONG i = 0; i < count; ++i) {
                auto at = find_member(o->members_, objects[i]);
                if (at == o->members_.end()) {
                    hr = E_INVALIDARG;
                    continue;
                }
                IUnknown *gone = *at;
                o->members_.erase(at);
                gone->Release();
            }
            return hr;
        }
        HRESULT RemoveAllMembers() override {
            std::vector<IUnknown *> gone;
            gone.swap(o->members_);
            for (IUnknown *member : gone)
                member->Release();
            return S_OK;
        }
        HRESULT MoveMember(LONG placement, IUnknown *member, IUnknown *reference) override {
            return move_member(o->members_, placement, member, reference);
        }
        HRESULT SetMemberSource(IUnknown *) override { return E_NOTIMPL; }
        HRESULT EnumMemberSource(DWORD, IEnumUnknown **out) override {
            if (out)
                *out = nullptr;
            return E_NOTIMPL;
        }
        standard_owner *o;
    };

    struct persist_part final : com_delegating_part<IZPersistObject> {
        explicit persist_part(standard_owner *o) : com_delegating_part(&o->controlling_), o(o) {}
        HRESULT GetClassID(CLSID *out) override {
            if (!out)
                return E_POINTER;
            *out = CLSID_ZStdOwner;
            return S_OK;
        }
        void *GetObjectAddress() override { return static_cast<IUnknown *>(o); }
        HRESULT Transfer(ZArchiveBlock *block) override { return o->transfer(block); }
        HRESULT TransferWithHeader(ZArchiveBlock *block) override {
            DWORD ignored1, ignored2;
            HRESULT hr = ZPersistExchangeClassHeader(block, &CLSID_ZStdOwner, &ignored1, &ignored2);
            return FAILED(hr) ? hr : o->transfer(block);
        }
        HRESULT Clone(IUnknown *outer, IUnknown **out) override {
            if (!out)
                return E_POINTER;
            *out = nullptr;
            return zfw_make_standard_owner(outer, IID_IUnknown, reinterpret_cast<void **>(out));
        }
        HRESULT Reserved() override { return S_OK; }
        standard_owner *o;
    };

    // The count, then each member's id; a load replaces the members by the objects bound.
    HRESULT transfer(ZArchiveBlock *block) {
        if (!block || !block->archive)
            return E_POINTER;
        com_ptr<IZPersistManager> manager;
        ZPersistGetManager(controlling_, manager.put());
        if (block->direction & ZARCHIVE_LOAD) {
            DWORD count = 0;
            HRESULT hr = ZPersistExchangeValue(block, &count);
            if (FAILED(hr))
                return hr;
            std::vector<IUnknown *> bound;
            for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
                DWORD id = 0;
                IUnknown *member = nullptr;
                hr = ZPersistExchangeValue(block, &id);
                if (SUCCEEDED(hr))
                    hr = manager ? manager->GetObject(static_cast<ZObjectId>(id), IID_IUnknown,
                                                      reinterpret_cast<void **>(&member))
                                 : ZFW_E_NOTSTORED;
                if (SUCCEEDED(hr))
                    bound.push_back(member);
            }
            if (FAILED(hr)) {
                for (IUnknown *member : bound)
                    member->Release();
                return hr;
            }
            owner_.RemoveAllMembers();
            members_ = std::move(bound);
            return S_OK;
        }
        if (!(block->direction & ZARCHIVE_SAVE))
            return S_OK;
        DWORD count = static_cast<DWORD>(members_.size());
        HRESULT hr = ZPersistExchangeValue(block, &count);
        for (IUnknown *member : members_) {
            ZObjectId id = 0;
            if (SUCCEEDED(hr))
                hr = manager ? manager->GetObjectId(member, &id, nullptr) : ZFW_E_NOTSTORED;
            if (FAILED(hr))
                return hr;
            manager->ReleaseObjectId(id, nullptr);
            DWORD value = static_cast<DWORD>(id);
            hr = ZPersistExchangeValue(block, &value);
        }
        return hr;
    }

    IUnknown *controlling_;
    owner_part owner_;
    persist_part persist_;
    com_ptr<IUnknown> host_;
    std::vector<IUnknown *> members_; // identities, each with a reference
};

// The member the first route's id names; S_FALSE for an id of none of them.
HRESULT standard_owner::owner_part::BindMember(const ZMemberRoadmap *roadmap, REFIID iid, void **out) {
    if (!roadmap || !out)
        return E_POINTER;
    *out = nullptr;
    DWORD wanted = 0;
    if (!roadmap->FirstRoute() || !roadmap->FirstRoute()->id(&wanted))
        return E_INVALIDARG;
    for (IUnknown *member : o->members_) {
        ZMemberRoadmap route;
        DWORD id = 0;
        if (SUCCEEDED(member_route(member, &route)) && route.FirstRoute()->id(&id) && id == wanted)
            return member->QueryInterface(iid, out);
    }
    return S_FALSE;
}

} // namespace

HRESULT zfw_make_standard_owner(IUnknown *outer, REFIID iid, void **out) {
    auto *made = new (std::nothrow) standard_owner(outer);
    if (made)
        made->AddRef(); // its count starts at 0
    return zfw_hand_out_made(made, iid, out);
}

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
    return hand_out<IUnknown>(made.unknown(), view);
}
