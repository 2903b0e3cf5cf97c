// What groups ask of the framework stand-in: block chains, 4-byte values and sub-objects in
// archives, id references, member routes, relationship hosts with their semantics, who owns
// what, master groups, the standard semantics and owner, and the owners of documents.
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/owner.h"
#include "platform/framework/persist.h"
#include "platform/framework/relnet.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Wraps QueryInterface for use inside expressions: the reference lives in the returned com_ptr,
// and a null object or a refusal gives an empty one.
template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The reference is gone when this returns. Use the result to compare objects that are held
// elsewhere, not to call them.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// A graphic of another component: its owner is relnet's member side.
class member final : public com_object<IZExtension> {
  public:
    // The owned-object side is not implemented here: relnet supplies it for this object, and its
    // IUnknown is still the member's own. Other interfaces go through com_object to com_interface.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IZOwnedObject)
            return ZRelGetOwnedObject(this, nullptr, out);
        return com_object::QueryInterface(iid, out);
    }
    // The tests need the object's identity and its owner side, so the extension's own methods are
    // left unimplemented.
    HRESULT Attach(IUnknown *) override { return E_NOTIMPL; }
    HRESULT GetAttached(IUnknown **) override { return E_NOTIMPL; }
    HRESULT PutIntoOwner(IUnknown *) override { return E_NOTIMPL; }
    HRESULT GetClassId(CLSID *) override { return E_NOTIMPL; }
    IUnknown *unknown() { return static_cast<IZExtension *>(this); }
    // Release can't be asked without changing the count, so one reference is added and taken back;
    // n includes that extra one, hence n - 1.
    ULONG refs() {
        ULONG n = AddRef();
        Release();
        return n - 1;
    }

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZExtension ? static_cast<IZExtension *>(this) : nullptr;
    }
};

// An owner of another component: a relationship host aggregated into it, nothing else.
class host_owner final : public IUnknown {
  public:
    // The host gets this object as its outer one and returns its inner IUnknown, which host_
    // keeps. Member initialisers run before the body, so refs_ is already 1 and a passing AddRef
    // and Release during the creation can't delete the object.
    host_owner() { ZRelCreateRelationHost(this, this, host_.put()); }
    // IUnknown is answered here, so the aggregate has one identity, and IZRelationHost is passed
    // on to the host. Other interfaces of the host stay hidden from outside.
    HRESULT QueryInterface(REFIID iid, void **out) override {
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknown *>(this);
            AddRef();
            return S_OK;
        }
        // By the rules of aggregation the host counts this reference on the outer object, so no
        // AddRef is made here.
        if (iid == IID_IZRelationHost)
            return host_->QueryInterface(iid, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        // The count is copied first, because refs_ can't be read once the object is deleted.
        ULONG left = --refs_;
        if (left == 0)
            delete this;
        return left;
    }
    com_ptr<IZRelationHost> host() { return query<IZRelationHost>(this, IID_IZRelationHost); }
    // The host's own persistence, which the object reaches through the host's inner IUnknown.
    com_ptr<IZPersistObject> host_persist() { return query<IZPersistObject>(host_.get(), IID_IZPersistObject); }
    // The host goes (its object's end) while the object is still held.
    void drop_host() { host_.reset(); }

  private:
    // Private, so that an instance can't live on the stack or be deleted from outside; Release is
    // the way it ends.
    ~host_owner() = default;
    com_ptr<IUnknown> host_;
    ULONG refs_ = 1;
};

// Takes over the first reference that a new object starts with, so that the com_ptr's end is the
// object's end when nobody else holds it.
template <class T>
com_ptr<T> made(T *object) {
    return com_ptr<T>::adopt(object);
}

// A set of affected objects that records what joins it.
class affected_set final : public com_object<IZObjectSet> {
  public:
    // The pointers are noted without a reference, which is enough to see whether something was
    // added.
    HRESULT AddObject(IUnknown *object) override {
        added.push_back(object);
        return S_OK;
    }
    std::vector<IUnknown *> added;

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_IZObjectSet ? static_cast<IZObjectSet *>(this) : nullptr;
    }
};

class Ownership : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "own.vtd", document_.put(), nullptr), S_OK);
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(default_owner_.put()), S_OK);
    }
    // Gives a member that has an id in the document but no owner. The document holds a reference
    // of its own beside the returned one, which the later reference counts include.
    com_ptr<member> stored_member() {
        com_ptr<member> m = made(new member);
        const BYTE none[16] = {};
        EXPECT_EQ(manager_->StoreObject(m->unknown(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
        return m;
    }
    // GetObjectId counts a reference on the id. It is given back at once, so asking leaves the
    // count as it was.
    ZObjectId id_of(IUnknown *object) {
        ZObjectId id = 0;
        EXPECT_EQ(manager_->GetObjectId(object, &id, nullptr), S_OK);
        manager_->ReleaseObjectId(id, nullptr);
        return id;
    }

    com_ptr<IUnknown> document_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IUnknown> default_owner_;
};

TEST(BasekitServices, PlexBlocksChainAndCount) {
    // The counter is shared by the whole process, so the test compares with its value at the start
    // and not with zero.
    LONG before = zbase_plex_blocks();
    ZPlex *head = nullptr;
    ZPlex *first = ZPlex::Create(head, 128, 40);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(head, first);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first->data()) % alignof(std::max_align_t), 0u);
    // Writes the last of 128 * 40 = 5120 bytes, at offset 5119.
    static_cast<char *>(first->data())[128 * 40 - 1] = 1; // the whole block is there
    // A new block goes to the front: head is now second, second->next is first. The caller's head
    // variable is changed by Create.
    ZPlex *second = ZPlex::Create(head, 10, 24);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(head, second);
    EXPECT_EQ(second->next, first);
    EXPECT_EQ(zbase_plex_blocks(), before + 2);
    // Frees the block and those after it, so head, first and second are stale from here on.
    head->FreeDataChain();
    EXPECT_EQ(zbase_plex_blocks(), before);
}

TEST(PersistServices, ValuesSubObjectsAndTheArchiveStream) {
    ZArchive out;
    ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
    DWORD value = 0x01020304;
    // The block's mode decides the direction of the same call: saving writes the value, loading
    // fills it.
    ASSERT_EQ(ZPersistExchangeValue(&save, &value), S_OK);
    // The archive's stream writes where the archive stands.
    const CLSID cls{0xA1B2C3D4, 0x1122, 0x3344, {1, 2, 3, 4, 5, 6, 7, 8}};
    ASSERT_EQ(WriteClassStm(out.stream(), cls), S_OK);
    // The low byte comes first: 0x01020304 is stored as 4, 3, 2, 1, and the identifier's first
    // field follows directly. With 4 bytes of value and 16 of identifier the archive has 20.
    EXPECT_EQ(std::vector<BYTE>(out.bytes().begin(), out.bytes().begin() + 8),
              (std::vector<BYTE>{4, 3, 2, 1, 0xD4, 0xC3, 0xB2, 0xA1}));
    EXPECT_EQ(out.bytes().size(), 20u);

    ZArchive in(out.bytes());
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD};
    value = 0;
    ASSERT_EQ(ZPersistExchangeValue(&load, &value), S_OK);
    EXPECT_EQ(value, 0x01020304u);
    CLSID back{};
    ASSERT_EQ(ReadClassStm(in.stream(), &back), S_OK);
    EXPECT_EQ(back, cls);
    EXPECT_EQ(in.left(), 0u);
    value = 7;
    // Nothing is left to read. The load fails and leaves the caller's 7 in place instead of a
    // partly read value.
    EXPECT_EQ(ZPersistExchangeValue(&load, &value), ZFW_E_ARCHIVE);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(ZPersistExchangeValue(nullptr, &value), E_POINTER);

    // A sub-object transfers itself on the same block.
    com_ptr<IUnknown> semantic;
    ASSERT_EQ(CreateLoadMembersComputeSemantic(nullptr, IID_IZTransform, IID_IZOwner, semantic.put()), S_OK);
    ZArchive sub;
    ZArchiveBlock sub_save{&sub, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(ZPersistExchangeSubObject(&sub_save, query<IZPersistObject>(semantic.get(), IID_IZPersistObject).get()),
              S_OK);
    // Two interface identifiers of 16 bytes each make the 32; no class or length is written around
    // the sub-object.
    EXPECT_EQ(sub.bytes().size(), 32u); // the load semantic's two identifiers
    EXPECT_EQ(ZPersistExchangeSubObject(&sub_save, nullptr), E_POINTER);
}

TEST_F(Ownership, TheManagerCountsReferencesOnIds) {
    com_ptr<member> m = stored_member();
    ZObjectId id = 0;
    ASSERT_EQ(manager_->GetObjectId(m->unknown(), &id, nullptr), S_OK);
    // The same object gives the same id, and the second request raises its count to 2, so two
    // releases are needed to bring it back to 0.
    ASSERT_EQ(manager_->GetObjectId(m->unknown(), &id, nullptr), S_OK);
    EXPECT_EQ(zpersist_id_references(manager_.get(), id), 2);
    EXPECT_EQ(manager_->ReleaseObjectId(id, nullptr), S_OK);
    EXPECT_EQ(manager_->ReleaseObjectId(id, nullptr), S_OK);
    EXPECT_EQ(zpersist_id_references(manager_.get(), id), 0);
    EXPECT_EQ(manager_->ReleaseObjectId(id, nullptr), E_UNEXPECTED); // none left: nothing changes
    EXPECT_EQ(zpersist_id_references(manager_.get(), id), 0);
    EXPECT_EQ(zpersist_id_references(nullptr, id), 0);
}

TEST(CorekitServices, RoutesAndRoadmaps) {
    ZMemberRoute route = ZMemberRoute::of_id(0x01020304);
    // A route is plain bytes; an id becomes four of them, the low byte first.
    EXPECT_EQ(std::vector<BYTE>(route.data(), route.data() + route.size()), (std::vector<BYTE>{4, 3, 2, 1}));
    DWORD id = 0;
    ASSERT_TRUE(route.id(&id));
    EXPECT_EQ(id, 0x01020304u);
    const BYTE short_bytes[3] = {1, 2, 3};
    // Three bytes can't be an id, and the route says so instead of filling in the missing byte.
    EXPECT_FALSE(ZMemberRoute(short_bytes, 3).id(&id));
    EXPECT_TRUE(ZMemberRoute().empty());

    ZMemberRoadmap roadmap;
    // An empty roadmap has no first route, so a caller has to check for null; taking the rest of
    // it is allowed and gives another empty one.
    EXPECT_EQ(roadmap.FirstRoute(), nullptr);
    EXPECT_EQ(roadmap.Rest().RouteCount(), 0u);
    roadmap.AppendRoute(route);
    roadmap.AppendRoute(ZMemberRoute::of_id(9));
    EXPECT_EQ(roadmap.RouteCount(), 2u);
    // Rest leaves out the first route, as an owner needs when it has resolved its own step: of the
    // ids 0x01020304 and 9, 9 remains.
    ZMemberRoadmap rest = roadmap.Rest();
    ASSERT_EQ(rest.RouteCount(), 1u);
    ASSERT_TRUE(rest.FirstRoute()->id(&id));
    EXPECT_EQ(id, 9u);
    EXPECT_EQ(ZMemberRoadmap(u"StyleManager", 24).member(), u"StyleManager");
    // Thirteen bytes hold six characters of two bytes and half of another, and the half is
    // dropped.
    EXPECT_EQ(ZMemberRoadmap(u"StyleManager", 13).member(), u"StyleM"); // whole characters only
}

TEST(RelnetServices, HostsRegisterSemanticsThatServeTheirObject) {
    com_ptr<host_owner> owner = made(new host_owner);
    com_ptr<IZRelationHost> host = owner->host();
    ASSERT_TRUE(host);
    GUID type{};
    // A new host has no relation type yet; it reports GUID_NULL with S_OK, so success does not
    // mean that a type was set.
    EXPECT_EQ(host->GetRelationType(&type), S_OK);
    EXPECT_EQ(type, GUID_NULL);
    EXPECT_EQ(host->SetRelationType(ZOWNER_RELATION), S_OK);
    EXPECT_EQ(host->GetRelationType(&type), S_OK);
    EXPECT_EQ(type, ZOWNER_RELATION);

    com_ptr<IUnknown> semantic;
    ASSERT_EQ(CreateOwnerMemberCopyDeleteSemantic(semantic.put(), 0), S_OK);
    DWORD cookie = ZREL_NO_COOKIE;
    // Registration does two things: it returns the cookie needed to unregister, and it ties the
    // semantic to the host's object, so that ZRelGetServedObject finds the owner.
    ASSERT_EQ(host->RegisterSemantic(semantic.get(), &cookie), S_OK);
    EXPECT_EQ(zrel_host_semantics(host.get()), (std::vector<IUnknown *>{semantic.get()}));
    com_ptr<IUnknown> served;
    ASSERT_EQ(ZRelGetServedObject(semantic.get(), IID_IUnknown, served.put_void()), S_OK);
    EXPECT_EQ(served.get(), identity(owner.get()));
    // The pointer holds a reference on the owner and is let go before the semantic is
    // unregistered.
    served.reset();

    // An unknown cookie is refused, and the registration stays as it was for the next call to
    // remove.
    EXPECT_EQ(host->UnregisterSemantic(cookie + 1), E_INVALIDARG);
    EXPECT_EQ(host->UnregisterSemantic(cookie), S_OK);
    EXPECT_TRUE(zrel_host_semantics(host.get()).empty());
    EXPECT_EQ(ZRelGetServedObject(semantic.get(), IID_IUnknown, served.put_void()), E_NOINTERFACE);

    // The host's end makes its semantics serve nothing.
    ASSERT_EQ(host->RegisterSemantic(semantic.get(), &cookie), S_OK);
    // An aggregated interface counts on the outer object, so this pointer would not keep the host
    // itself alive. It is released before drop_host, or it would point at a host that is gone. The
    // owner object lives on.
    host.reset();
    owner->drop_host();
    EXPECT_EQ(ZRelGetServedObject(semantic.get(), IID_IUnknown, served.put_void()), E_NOINTERFACE);
    EXPECT_EQ(ZRelCreateRelationHost(nullptr, nullptr, nullptr), E_POINTER);
}

TEST_F(Ownership, AHostSavesItsTypeAndSemanticsAndLoadsThemBackByClass) {
    com_ptr<host_owner> owner = made(new host_owner), other = made(new host_owner);
    com_ptr<IZRelationHost> host = owner->host();
    host->SetRelationType(ZOWNER_RELATION);
    com_ptr<IUnknown> first, second;
    // Semantics of two kinds are registered: one with no data of its own and one with two
    // identifiers, so that loading has to find the right boundaries between them.
    ASSERT_EQ(CreateOwnerNotificationComputeSemantic(owner.get(), first.put()), S_OK);
    ASSERT_EQ(CreateLoadMembersComputeSemantic(owner.get(), IID_IZTransform, IID_IZTransform, second.put()), S_OK);
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(host->RegisterSemantic(first.get(), &c1), S_OK);
    ASSERT_EQ(host->RegisterSemantic(second.get(), &c2), S_OK);
    ZArchive out;
    ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
    com_ptr<IZPersistObject> persist = owner->host_persist();
    ASSERT_TRUE(persist);
    CLSID cls{};
    EXPECT_EQ(persist->GetClassID(&cls), S_OK);
    EXPECT_EQ(cls, CLSID_ZRelationHost);
    // The sum is 24 bytes of head, 20 for the first semantic and 52 for the second: 96 bytes.
    ASSERT_EQ(persist->Transfer(&save), S_OK);
    // type, next cookie, count, then (cookie, class, data) twice: the load semantic has 32 bytes.
    EXPECT_EQ(out.bytes().size(), 16u + 4 + 4 + (4 + 16) + (4 + 16 + 32));

    ZArchive in(out.bytes());
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD};
    com_ptr<IZRelationHost> loaded = other->host();
    // Loading goes into the host of a different owner object. The semantics are created from the
    // saved classes, and they must serve the new object, not the one they were saved from.
    ASSERT_EQ(other->host_persist()->Transfer(&load), S_OK);
    GUID type{};
    loaded->GetRelationType(&type);
    EXPECT_EQ(type, ZOWNER_RELATION);
    std::vector<IUnknown *> semantics = zrel_host_semantics(loaded.get());
    ASSERT_EQ(semantics.size(), 2u);
    for (IUnknown *semantic : semantics) {
        com_ptr<IUnknown> served;
        ASSERT_EQ(ZRelGetServedObject(semantic, IID_IUnknown, served.put_void()), S_OK);
        EXPECT_EQ(served.get(), identity(other.get()));
    }
    CLSID loaded_class{};
    // The load semantic was registered second and is second again, so the order of registration
    // survives.
    query<IZPersistObject>(semantics[1], IID_IZPersistObject)->GetClassID(&loaded_class);
    EXPECT_EQ(loaded_class, CLSID_ZLoadMembersSemantic);
    // The cookies mean the same registrations.
    EXPECT_EQ(loaded->UnregisterSemantic(c2), S_OK);
    EXPECT_EQ(zrel_host_semantics(loaded.get()).size(), 1u);
    DWORD c3 = 0;
    // The next cookie was saved too. Although c2 has just become free in this host, the new
    // registration gets a higher number, so an old cookie can't come to mean another semantic.
    ASSERT_EQ(loaded->RegisterSemantic(first.get(), &c3), S_OK);
    EXPECT_GT(c3, c2);
}

TEST_F(Ownership, AGroupTakesAMemberUntilItClearsItOrItsHostEnds) {
    com_ptr<member> m = stored_member();
    com_ptr<host_owner> group = made(new host_owner), other = made(new host_owner);
    group->host()->SetRelationType(ZOWNER_RELATION);
    com_ptr<IZOwnedObject> owned = query<IZOwnedObject>(m->unknown(), IID_IZOwnedObject);
    ASSERT_TRUE(owned);
    // The owned-object interface comes from relnet, yet asking it for IUnknown leads back to the
    // member, so both can be compared as one object.
    EXPECT_EQ(identity(owned.get()), m->unknown()); // the member's own identity
    com_ptr<IUnknown> found;
    EXPECT_EQ(owned->GetOwner(ZOWNER_RELATION, found.put()), S_FALSE);

    com_ptr<member> not_an_owner = made(new member);
    // What makes an object able to own is its relationship host; a member has none.
    EXPECT_EQ(owned->SetOwner(not_an_owner->unknown()), E_NOINTERFACE); // no relationship host
    ASSERT_EQ(owned->SetOwner(group.get()), S_OK);
    // Setting the same group again is accepted, while a second group is refused until the first is
    // cleared.
    EXPECT_EQ(owned->SetOwner(group.get()), S_OK);
    EXPECT_EQ(owned->SetOwner(other.get()), E_ACCESSDENIED); // one owner at a time
    ASSERT_EQ(owned->GetOwner(ZOWNER_RELATION, found.put()), S_OK);
    EXPECT_EQ(found.get(), identity(group.get()));
    // Ownership is kept by relation type: the group owns the member by ZOWNER_RELATION, so the
    // question about the style relation finds nothing, and the pointer left over from the call
    // before is cleared.
    EXPECT_EQ(owned->GetOwner(ZSTYLE_RELATION, found.put()), S_FALSE);
    EXPECT_EQ(found.get(), nullptr);

    // GetOwnerOrGroup knows the group before the owner the member was stored under.
    ASSERT_EQ(ZObjInsert(default_owner_.get(), m->unknown()), S_OK);
    ASSERT_EQ(GetOwnerOrGroup(m->unknown(), 1, IID_IUnknown, found.put_void()), S_OK);
    EXPECT_EQ(found.get(), identity(group.get()));
    // An object that is not the owner can't clear the relation. S_FALSE reports that nothing
    // changed, and the group is still there for the next call.
    EXPECT_EQ(owned->ClearOwner(other.get()), S_FALSE);
    EXPECT_EQ(owned->ClearOwner(group.get()), S_OK);
    // With the group gone, the same question falls back to the owner the member is stored under.
    ASSERT_EQ(GetOwnerOrGroup(m->unknown(), 1, IID_IUnknown, found.put_void()), S_OK);
    EXPECT_EQ(found.get(), identity(default_owner_.get()));

    // The group's host ends: the member has no group any more.
    ASSERT_EQ(owned->SetOwner(group.get()), S_OK);
    // The end of the host clears the relation by itself, without a call on the member, so the
    // member is not left with a group that is gone.
    group->drop_host();
    EXPECT_EQ(owned->GetOwner(ZOWNER_RELATION, found.put()), S_FALSE);
    EXPECT_EQ(ZRelGetOwnedObject(nullptr, nullptr, found.put_void()), E_POINTER);
}

TEST_F(Ownership, MasterGroupsOfDocumentsAndOfGroupsAbove) {
    com_ptr<member> m = stored_member();
    com_ptr<IUnknown> master;
    // The member is stored, but its document has no master group: ZFW_E_NOOBJECT. An object that
    // reaches no document gives ZFW_E_NOTSTORED instead.
    EXPECT_EQ(GetMasterGroup(m->unknown(), master.put()), ZFW_E_NOOBJECT);
    com_ptr<host_owner> top = made(new host_owner);
    ASSERT_EQ(zfw_set_master_group(document_.get(), top.get()), S_OK);
    ASSERT_EQ(GetMasterGroup(m->unknown(), master.put()), S_OK);
    EXPECT_EQ(master.get(), identity(top.get()));
    EXPECT_NE(id_of(top.get()), 0); // stored in the document

    // An object stored nowhere reaches the master through the group above it.
    com_ptr<member> loose = made(new member);
    EXPECT_EQ(GetMasterGroup(loose->unknown(), master.put()), ZFW_E_NOTSTORED);
    com_ptr<host_owner> group = made(new host_owner);
    const BYTE none[16] = {};
    ASSERT_EQ(manager_->StoreObject(group.get(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
    // The way to the master is now loose, its group, the document the group is stored in, and top.
    // The loose member itself is still not stored.
    ASSERT_EQ(query<IZOwnedObject>(loose->unknown(), IID_IZOwnedObject)->SetOwner(group.get()), S_OK);
    ASSERT_EQ(GetMasterGroup(loose->unknown(), master.put()), S_OK);
    EXPECT_EQ(master.get(), identity(top.get()));
    ASSERT_EQ(zfw_set_master_group(document_.get(), nullptr), S_OK);
    EXPECT_EQ(GetMasterGroup(m->unknown(), master.put()), ZFW_E_NOOBJECT);
    // The first argument must be a document, and a member stored in one does not pass for it.
    EXPECT_EQ(zfw_set_master_group(m->unknown(), nullptr), E_INVALIDARG);
}

TEST(OwnerServices, TheStandardSemanticsAreMadeByClass) {
    for (const CLSID &cls :
         {CLSID_ZOwnerNotificationSemantic, CLSID_ZLoadMembersSemantic, CLSID_ZOwnerMemberCopyDeleteSemantic}) {
        com_ptr<IZPersistObject> made_one;
        ASSERT_EQ(ZCoCreateInstance(cls, nullptr, 1, IID_IZPersistObject, made_one.put_void(), 1), S_OK);
        CLSID back{};
        EXPECT_EQ(made_one->GetClassID(&back), S_OK);
        EXPECT_EQ(back, cls);
        com_ptr<IUnknown> target;
        // A semantic made by class has no object to serve until it is registered or given a
        // target.
        EXPECT_EQ(query<IZSemanticTarget>(made_one.get(), IID_IZSemanticTarget)->GetTarget(target.put()),
                  E_NOINTERFACE);
        com_ptr<host_owner> outer = made(new host_owner);
        com_ptr<IUnknown> aggregated;
        // IID_IUnknown is what aggregation calls for, so the semantics refuse the outer object
        // itself.
        EXPECT_EQ(ZCoCreateInstance(cls, outer.get(), 1, IID_IUnknown, aggregated.put_void(), 1),
                  CLASS_E_NOAGGREGATION);
    }
    com_ptr<IUnknown> copy_delete;
    ASSERT_EQ(CreateOwnerMemberCopyDeleteSemantic(copy_delete.put(), 0), S_OK);
    // One object plays both parts, copy and delete, and is reached through either interface.
    EXPECT_TRUE(query<IZCopySemantic>(copy_delete.get(), IID_IZCopySemantic));
    EXPECT_TRUE(query<IZDeleteSemantic>(copy_delete.get(), IID_IZDeleteSemantic));
    EXPECT_EQ(CreateOwnerMemberCopyDeleteSemantic(nullptr, 0), E_POINTER);
}

TEST_F(Ownership, ADeletedMemberLeavesTheOwnerTheStandardSemanticServes) {
    com_ptr<IUnknown> owner;
    ASSERT_EQ(ZCoCreateInstance(CLSID_ZStdOwner, nullptr, 1, IID_IUnknown, owner.put_void(), 1), S_OK);
    com_ptr<IZOwner> members = query<IZOwner>(owner.get(), IID_IZOwner);
    com_ptr<member> a = stored_member(), b = stored_member();
    IUnknown *both[2] = {a->unknown(), b->unknown()};
    ASSERT_EQ(members->AddMembers(2, both), S_OK);
    com_ptr<IUnknown> semantic;
    ASSERT_EQ(CreateOwnerMemberCopyDeleteSemantic(semantic.put(), 0), S_OK);
    // The target is given directly, so this test needs no relationship host and no registration.
    query<IZSemanticTarget>(semantic.get(), IID_IZSemanticTarget)->SetTarget(owner.get());
    com_ptr<IZDeleteSemantic> deleting = query<IZDeleteSemantic>(semantic.get(), IID_IZDeleteSemantic);
    com_ptr<affected_set> set = made(new affected_set);
    // Reporting a as deleted takes it out of the served owner at once: of two members one remains.
    // The set gets nothing, as the owner is not deleted along with its member.
    EXPECT_EQ(deleting->AddAffected(a->unknown(), set.get()), S_OK);
    LONG count = 0;
    members->GetMemberCount(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(members->IsMember(a->unknown()), S_FALSE);
    EXPECT_EQ(deleting->AddAffected(a->unknown(), set.get()), S_OK); // not a member: nothing
    EXPECT_TRUE(set->added.empty());
}

TEST_F(Ownership, TheStandardOwnerKeepsMembersAndSavesTheirIds) {
    com_ptr<host_owner> outer = made(new host_owner);
    com_ptr<IUnknown> inner;
    com_ptr<IZOwner> none;
    // When an outer object is given, COM lets the creator ask for IUnknown alone, since that
    // pointer must be the inner object's own.
    EXPECT_EQ(ZCoCreateInstance(CLSID_ZStdOwner, outer.get(), 1, IID_IZOwner, none.put_void(), 1), E_NOINTERFACE);
    ASSERT_EQ(ZCoCreateInstance(CLSID_ZStdOwner, outer.get(), 1, IID_IUnknown, inner.put_void(), 1), S_OK);
    // The outer object does not answer IZOwner, so the interface has to be asked from the inner
    // IUnknown.
    com_ptr<IZOwner> owner = query<IZOwner>(inner.get(), IID_IZOwner);
    ASSERT_TRUE(owner);
    EXPECT_EQ(identity(owner.get()), identity(outer.get())); // its parts answer for the outer object
    EXPECT_EQ(owner->IsGroup(), S_FALSE);

    com_ptr<member> a = stored_member(), b = stored_member(), c = stored_member();
    IUnknown *three[3] = {a->unknown(), b->unknown(), c->unknown()};
    EXPECT_EQ(owner->AddMembers(0, three), E_INVALIDARG);
    EXPECT_EQ(owner->AddMember(a->unknown(), 1), E_INVALIDARG);
    ASSERT_EQ(owner->AddMembers(3, three), S_OK);
    // Adding a member again succeeds without a second entry or a second reference, as the count of
    // 3 and the references below show.
    ASSERT_EQ(owner->AddMember(a->unknown(), 0), S_OK); // already one: once
    LONG count = 0;
    owner->GetMemberCount(&count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(a->refs(), 3u); // the test's, the document's and the owner's

    ASSERT_EQ(owner->MoveMember(ZOWNER_BEFORE, c->unknown(), a->unknown()), S_OK); // c a b
    ASSERT_EQ(owner->MoveMember(ZOWNER_AFTER, c->unknown(), nullptr), S_OK);       // a b c
    ASSERT_EQ(owner->MoveMember(ZOWNER_AFTER, a->unknown(), b->unknown()), S_OK);  // b a c
    // Moving a member next to itself changes nothing and is reported as S_FALSE, not as an error.
    // The mode 2 below is neither before nor after and is refused.
    EXPECT_EQ(owner->MoveMember(ZOWNER_BEFORE, a->unknown(), a->unknown()), S_FALSE);
    EXPECT_EQ(owner->MoveMember(2, a->unknown(), nullptr), E_INVALIDARG);
    com_ptr<IEnumUnknown> members;
    ASSERT_EQ(owner->EnumMembers(members.put()), S_OK);
    IUnknown *order[3] = {};
    ULONG fetched = 0;
    ASSERT_EQ(members->Next(3, order, &fetched), S_OK);
    EXPECT_EQ(std::vector<IUnknown *>(order, order + 3),
              (std::vector<IUnknown *>{b->unknown(), a->unknown(), c->unknown()}));
    // Next returned counted references; they are given back here, or the reference count checked
    // at the end would be too high.
    for (IUnknown *m : order)
        m->Release();

    // Routes are ids; a route of no member is left to the caller (S_FALSE).
    ZMemberRoadmap roadmap;
    ASSERT_EQ(owner->GetMemberRoute(b->unknown(), &roadmap), S_OK);
    com_ptr<IUnknown> bound;
    ASSERT_EQ(owner->BindMember(&roadmap, IID_IUnknown, bound.put_void()), S_OK);
    EXPECT_EQ(bound.get(), b->unknown());
    com_ptr<member> stranger = stored_member();
    ZMemberRoadmap elsewhere;
    // This object has a valid id in the document but is not a member here. The owner leaves such a
    // route open with S_FALSE, whereas an empty roadmap is an error.
    elsewhere.AppendRoute(ZMemberRoute::of_id(static_cast<DWORD>(id_of(stranger->unknown()))));
    EXPECT_EQ(owner->BindMember(&elsewhere, IID_IUnknown, bound.put_void()), S_FALSE);
    EXPECT_EQ(owner->GetMemberRoute(stranger->unknown(), &roadmap), E_INVALIDARG);
    ZMemberRoadmap empty;
    EXPECT_EQ(owner->BindMember(&empty, IID_IUnknown, bound.put_void()), E_INVALIDARG);
    EXPECT_EQ(owner->SetMemberSource(nullptr), E_NOTIMPL);

    // Saved as the count and the ids; loaded back into another standard owner.
    const BYTE nothing[16] = {};
    // The ids belong to the document, so the outer object is stored in it before the members are
    // saved.
    ASSERT_EQ(manager_->StoreObject(outer.get(), nullptr, ZPERSIST_NO_OWNER, nothing), S_OK);
    ZArchive out;
    ZArchiveBlock save{&out, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(query<IZPersistObject>(inner.get(), IID_IZPersistObject)->Transfer(&save), S_OK);
    // A count of 4 bytes and three ids of 4 bytes make 16.
    EXPECT_EQ(out.bytes().size(), 16u);
    com_ptr<IUnknown> copy;
    ASSERT_EQ(query<IZPersistObject>(inner.get(), IID_IZPersistObject)->Clone(outer.get(), copy.put()), S_OK);
    ZArchive in(out.bytes());
    ZArchiveBlock load{&in, 0, ZARCHIVE_LOAD};
    // The load goes into a clone of the same owner, and afterwards it has three members, so the
    // loaded list does not add up with another.
    ASSERT_EQ(query<IZPersistObject>(copy.get(), IID_IZPersistObject)->Transfer(&load), S_OK);
    LONG loaded = 0;
    query<IZOwner>(copy.get(), IID_IZOwner)->GetMemberCount(&loaded);
    EXPECT_EQ(loaded, 3);
    EXPECT_EQ(query<IZOwner>(copy.get(), IID_IZOwner)->IsMember(c->unknown()), S_OK);

    EXPECT_EQ(owner->RemoveMember(stranger->unknown()), E_INVALIDARG);
    ASSERT_EQ(owner->RemoveMember(a->unknown()), S_OK);
    ASSERT_EQ(owner->RemoveAllMembers(), S_OK);
    owner->GetMemberCount(&count);
    EXPECT_EQ(count, 0);
    // The copy holds references on its members as well. Once both owners are empty, a is left with
    // the test's and the document's.
    query<IZOwner>(copy.get(), IID_IZOwner)->RemoveAllMembers();
    EXPECT_EQ(a->refs(), 2u);

    // Its relationship host is its own, of the owner relation type.
    com_ptr<IZRelationHost> host = query<IZRelationHost>(inner.get(), IID_IZRelationHost);
    ASSERT_TRUE(host);
    GUID type{};
    host->GetRelationType(&type);
    EXPECT_EQ(type, ZOWNER_RELATION);
}

// The same interface as the standard owner's, but here the members belong to the document: they
// need not be stored before they join.
TEST_F(Ownership, OwnersOfTheDocumentKeepTheirMembersInOrder) {
    com_ptr<IZOwner> owner = query<IZOwner>(default_owner_.get(), IID_IZOwner);
    com_ptr<member> a = made(new member), b = made(new member), c = made(new member);
    IUnknown *three[3] = {a->unknown(), b->unknown(), c->unknown()};
    EXPECT_EQ(owner->IsGroup(), S_FALSE);
    EXPECT_EQ(owner->AddMembers(-1, three), E_INVALIDARG);
    ASSERT_EQ(owner->AddMembers(3, three), S_OK); // stored in the document as they join
    LONG count = 0;
    owner->GetMemberCount(&count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(owner->IsMember(b->unknown()), S_OK);
    // Without a reference member, ZOWNER_BEFORE means the front of the list, as ZOWNER_AFTER means
    // its end.
    ASSERT_EQ(owner->MoveMember(ZOWNER_BEFORE, c->unknown(), nullptr), S_OK); // c a b
    ZMemberRoadmap roadmap;
    ASSERT_EQ(owner->GetMemberRoute(c->unknown(), &roadmap), S_OK);
    DWORD id = 0;
    ASSERT_TRUE(roadmap.FirstRoute()->id(&id));
    // The route carries the id the manager knows the object by, so it can be compared with the
    // manager's own answer.
    EXPECT_EQ(static_cast<ZObjectId>(id), id_of(c->unknown()));
    ASSERT_EQ(owner->RemoveMember(a->unknown()), S_OK);
    // The first call removed it. A second one is an error and not a silent success, unlike adding
    // a member twice to the standard owner.
    EXPECT_EQ(owner->RemoveMember(a->unknown()), E_INVALIDARG);
    com_ptr<IUnknown> found;
    // Leaving an owner and leaving the document are different things: a has no owner any more but
    // is still stored.
    EXPECT_EQ(ZPersistGetOwner(a->unknown(), found.put()), S_FALSE); // stored under no owner now
    EXPECT_EQ(ZPersistIsStored(a->unknown()), 1);
    com_ptr<IEnumUnknown> members;
    ASSERT_EQ(owner->EnumMembers(members.put()), S_OK);
    IUnknown *order[2] = {};
    ULONG fetched = 0;
    ASSERT_EQ(members->Next(2, order, &fetched), S_OK);
    EXPECT_EQ(std::vector<IUnknown *>(order, order + 2), (std::vector<IUnknown *>{c->unknown(), b->unknown()}));
    for (IUnknown *m : order)
        m->Release();
    ASSERT_EQ(owner->RemoveAllMembers(), S_OK);
    owner->GetMemberCount(&count);
    EXPECT_EQ(count, 0);
    com_ptr<IEnumUnknown> source;
    EXPECT_EQ(owner->EnumMemberSource(0, source.put()), E_NOTIMPL);
}

TEST_F(Ownership, InsertingIntoTheDocumentOrIntoAnotherComponentsOwner) {
    com_ptr<member> m = made(new member);
    // The document itself is its default owner.
    ASSERT_EQ(ZObjInsert(document_.get(), m->unknown()), S_OK);
    com_ptr<IUnknown> found;
    ASSERT_EQ(ZPersistGetOwner(m->unknown(), found.put()), S_OK);
    EXPECT_EQ(found.get(), identity(default_owner_.get()));
    com_ptr<IZPersistManager> manager;
    // The manager is found from the document object as it is from a view or a stored object, and
    // it is the same one.
    ASSERT_EQ(ZPersistGetManager(document_.get(), manager.put()), S_OK);
    EXPECT_EQ(manager.get(), manager_.get());

    // An owner of another component takes it through IZOwner; it leaves the owner it had.
    com_ptr<IUnknown> foreign;
    ASSERT_EQ(ZCoCreateInstance(CLSID_ZStdOwner, nullptr, 1, IID_IUnknown, foreign.put_void(), 1), S_OK);
    const BYTE none[16] = {};
    // The foreign owner is stored first, so that it has a document in which new members can be
    // stored.
    ASSERT_EQ(manager_->StoreObject(foreign.get(), nullptr, ZPERSIST_NO_OWNER, none), S_OK);
    // The move has two sides: m joins the foreign owner through that owner's interface, and its
    // entry with the default owner is removed, so it is not a member of both.
    ASSERT_EQ(ZObjInsert(foreign.get(), m->unknown()), S_OK);
    EXPECT_EQ(query<IZOwner>(foreign.get(), IID_IZOwner)->IsMember(m->unknown()), S_OK);
    EXPECT_EQ(query<IZOwner>(default_owner_.get(), IID_IZOwner)->IsMember(m->unknown()), S_FALSE);
    com_ptr<member> fresh = made(new member);
    ASSERT_EQ(ZObjInsert(foreign.get(), fresh->unknown()), S_OK);
    EXPECT_EQ(ZPersistIsStored(fresh->unknown()), 1); // stored in the owner's document first
    com_ptr<member> not_owner = made(new member);
    // The target has neither an owner of the document nor IZOwner to offer, so the insert is
    // refused, though fresh itself is a valid, stored object.
    EXPECT_EQ(ZObjInsert(not_owner->unknown(), fresh->unknown()), E_INVALIDARG);
    // The document holds the foreign owner, which in turn holds the members; the list is emptied
    // before the fixture goes.
    query<IZOwner>(foreign.get(), IID_IZOwner)->RemoveAllMembers();
}

} // namespace
