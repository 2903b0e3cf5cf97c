// The group engine, created by class identifier standing alone and stored in a document: its
// member table, enumerators, graphic requests and persistence.
#include "groups/engine/grptable.h"
#include "groups/engine/tests/host.h"
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/tests/recording_collector.h"
#include "platform/framework/vtd.h"

#include <climits>

namespace {

class Engine : public Groups {
  protected:
    void SetUp() override {
        Groups::SetUp();
        engine_ = stored(CLSID_ZGroupEngine);
        owner_ = query<IZOwner>(engine_.get(), IID_IZOwner);
        ASSERT_TRUE(owner_);
    }
    LONG count() {
        LONG n = -1;
        EXPECT_EQ(owner_->GetMemberCount(&n), S_OK);
        return n;
    }
    HRESULT add(std::initializer_list<IUnknown *> objects) {
        std::vector<IUnknown *> list(objects);
        return owner_->AddMembers(static_cast<LONG>(list.size()), list.data());
    }
    com_ptr<IEnumUnknown> enumerate() {
        com_ptr<IEnumUnknown> e;
        EXPECT_EQ(owner_->EnumMembers(e.put()), S_OK);
        return e;
    }

    com_ptr<IUnknown> engine_;
    com_ptr<IZOwner> owner_;
};

struct entry {
    DWORD id;
    IUnknown *member;
    double box[6];
};

TEST(GroupTable, GrowsByItsStepAndTheFirstArrayHoldsExactlyWhatIsAsked) {
    grp_table<entry> table;
    const struct {
        LONG size, capacity;
    } steps[] = {{1, 1}, {5, 5}, {6, 9}, {41, 41}, {40, 41}, {42, 46}, {0, 0}, {3, 3}};
    for (const auto &step : steps) {
        ASSERT_TRUE(table.set_size(step.size));
        EXPECT_EQ(table.count(), step.size);
        EXPECT_EQ(table.capacity(), step.capacity) << "size " << step.size;
    }
    table[0].id = 7;
    ASSERT_TRUE(table.set_size(2));
    ASSERT_TRUE(table.set_size(3)); // within the capacity: the entry between is zeroed again
    EXPECT_EQ(table[2].id, 0u);
    EXPECT_EQ(table[0].id, 7u);
    EXPECT_FALSE(table.set_size(-1));
    EXPECT_EQ(table.count(), 3);
    // The step follows the count: an eighth of it, at most 1024.
    grp_table<entry> big;
    ASSERT_TRUE(big.set_size(80));
    ASSERT_TRUE(big.set_size(81));
    EXPECT_EQ(big.capacity(), 90);
    ASSERT_TRUE(big.set_size(9000));
    ASSERT_TRUE(big.set_size(9001));
    EXPECT_EQ(big.capacity(), 10024);
}

TEST_F(Engine, AGraphicAddedTwiceIsAMemberOnce) {
    com_ptr<test_graphic> g = graphic();
    ASSERT_EQ(add({g->unknown()}), S_OK);
    EXPECT_EQ(add({g->unknown()}), S_OK); // owned already: left out
    EXPECT_EQ(count(), 1);
    com_ptr<test_graphic> h = graphic();
    EXPECT_EQ(add({h->unknown(), h->unknown()}), S_OK);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(owner_->IsMember(h->unknown()), S_OK);
    EXPECT_EQ(owner_->IsGroup(), S_OK);
    com_ptr<IUnknown> group;
    ASSERT_EQ(GetOwnerOrGroup(g->unknown(), 1, IID_IUnknown, group.put_void()), S_OK);
    EXPECT_EQ(group.get(), identity(engine_.get()));
    EXPECT_EQ(owner_->AddMember(g->unknown(), 1), E_INVALIDARG);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, AnEmptyAddIsRefusedYetInvalidatesEnumerators) {
    com_ptr<test_graphic> g = graphic();
    ASSERT_EQ(add({g->unknown()}), S_OK);
    com_ptr<IEnumUnknown> e = enumerate();
    IUnknown *none[1] = {nullptr};
    EXPECT_EQ(owner_->AddMembers(0, none), E_INVALIDARG);
    IUnknown *cell = nullptr;
    ULONG fetched = 0;
    EXPECT_EQ(e->Next(1, &cell, &fetched), E_ACCESSDENIED);
    ASSERT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(owner_->AddMembers(1, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, &cell, &fetched), E_ACCESSDENIED);
    EXPECT_EQ(count(), 1);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, MembersThatCannotBeOwnedAreLeftOut) {
    com_ptr<test_graphic> plain = graphic(), fine = graphic();
    plain->ownable = false;
    EXPECT_EQ(add({plain->unknown(), fine->unknown()}), E_NOINTERFACE); // the failure is the answer
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(owner_->IsMember(fine->unknown()), S_OK);
    // Owned by another group: left out silently.
    com_ptr<IUnknown> other = stored(CLSID_ZGroupEngine);
    com_ptr<test_graphic> taken = graphic();
    IUnknown *one[1] = {taken->unknown()};
    ASSERT_EQ(query<IZOwner>(other.get(), IID_IZOwner)->AddMembers(1, one), S_OK);
    EXPECT_EQ(add({taken->unknown()}), S_OK);
    EXPECT_EQ(count(), 1);
    query<IZOwner>(other.get(), IID_IZOwner)->RemoveAllMembers();
    owner_->RemoveAllMembers();
}

TEST_F(Engine, NextOnTheLastTwoAndAStaleEnumerator) {
    std::vector<com_ptr<test_graphic>> g;
    for (int i = 0; i < 5; ++i) {
        g.push_back(graphic());
        ASSERT_EQ(add({g.back()->unknown()}), S_OK);
    }
    com_ptr<IEnumUnknown> e = enumerate();
    ASSERT_EQ(e->Skip(3), S_OK);
    IUnknown *cells[4] = {};
    ULONG fetched = 9;
    ASSERT_EQ(e->Next(4, cells, &fetched), S_OK);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(cells[0], g[3]->unknown());
    EXPECT_EQ(cells[1], g[4]->unknown());
    EXPECT_EQ(cells[2], nullptr);
    cells[0]->Release();
    cells[1]->Release();
    for (IUnknown *&c : cells)
        c = reinterpret_cast<IUnknown *>(std::uintptr_t(1));
    EXPECT_EQ(e->Next(4, cells, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    for (IUnknown *c : cells)
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(e->Next(2, cells, nullptr), E_INVALIDARG);
    EXPECT_EQ(e->Next(1, nullptr, &fetched), E_INVALIDARG);
    EXPECT_EQ(e->Skip(1), S_FALSE);

    // An enumerator taken before an add answers E_ACCESSDENIED until its Reset; a clone goes on.
    ASSERT_EQ(e->Reset(), S_OK);
    com_ptr<IEnumUnknown> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    com_ptr<test_graphic> later = graphic();
    ASSERT_EQ(add({later->unknown()}), S_OK);
    EXPECT_EQ(e->Next(1, cells, &fetched), E_ACCESSDENIED);
    EXPECT_EQ(e->Skip(1), E_ACCESSDENIED);
    com_ptr<IEnumUnknown> none;
    EXPECT_EQ(e->Clone(none.put()), E_ACCESSDENIED);
    ASSERT_EQ(clone->Next(1, cells, &fetched), S_OK);
    cells[0]->Release();
    ASSERT_EQ(e->Reset(), S_OK);
    ASSERT_EQ(e->Next(1, cells, &fetched), S_OK);
    EXPECT_EQ(cells[0], g[0]->unknown());
    cells[0]->Release();
    owner_->RemoveAllMembers();
}

TEST_F(Engine, EnumeratorsAreReusedAndCountWhileHandedOut) {
    com_ptr<test_graphic> g = graphic();
    ASSERT_EQ(add({g->unknown()}), S_OK);
    IEnumUnknown *first = nullptr;
    ASSERT_EQ(owner_->EnumMembers(&first), S_OK);
    EXPECT_EQ(can_unload(), S_FALSE);
    first->Release();
    com_ptr<IEnumUnknown> second = enumerate();
    EXPECT_EQ(second.get(), first); // the same one from the free list, at the start
    IUnknown *cell = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(second->Next(1, &cell, &fetched), S_OK);
    cell->Release();
    owner_->RemoveAllMembers();
}

TEST_F(Engine, RemovingMembersAndTheirIdReferences) {
    com_ptr<test_graphic> a = graphic(), b = graphic(), c = graphic(), stranger = graphic();
    IUnknown *one[1] = {a->unknown()};
    EXPECT_EQ(owner_->RemoveMembers(1, one), E_INVALIDARG); // nothing to remove from
    LONG start = id_refs(a->unknown());
    ULONG refs = a->refs();
    ASSERT_EQ(add({a->unknown(), b->unknown(), c->unknown()}), S_OK);
    EXPECT_EQ(id_refs(a->unknown()), start + 1);
    EXPECT_EQ(a->refs(), refs + 1);
    IUnknown *two[2] = {stranger->unknown(), b->unknown()};
    EXPECT_EQ(owner_->RemoveMembers(2, two), E_INVALIDARG); // the walk goes on
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(members_of(engine_.get()), (std::vector<IUnknown *>{a->unknown(), c->unknown()}));
    com_ptr<IUnknown> group;
    EXPECT_EQ(GetOwnerOrGroup(b->unknown(), 1, IID_IUnknown, group.put_void()), S_OK);
    EXPECT_EQ(group.get(), identity(default_owner_.get())); // no group any more
    ASSERT_EQ(owner_->RemoveAllMembers(), S_OK);
    EXPECT_EQ(count(), 0);
    engine_.reset();
    owner_.reset();
    for (test_graphic *g : {a.get(), b.get(), c.get()}) {
        EXPECT_EQ(id_refs(g->unknown()), start);
        EXPECT_EQ(g->refs(), refs);
    }
}

TEST_F(Engine, MovingMembers) {
    com_ptr<test_graphic> a = graphic(), b = graphic(), c = graphic(), stranger = graphic();
    ASSERT_EQ(add({a->unknown(), b->unknown(), c->unknown()}), S_OK);
    auto order = [&] { return members_of(engine_.get()); };
    using list = std::vector<IUnknown *>;
    com_ptr<IEnumUnknown> e = enumerate();
    ASSERT_EQ(owner_->MoveMember(ZOWNER_AFTER, a->unknown(), nullptr), S_OK);
    EXPECT_EQ(order(), (list{b->unknown(), c->unknown(), a->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_BEFORE, a->unknown(), nullptr), S_OK);
    EXPECT_EQ(order(), (list{a->unknown(), b->unknown(), c->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_AFTER, a->unknown(), b->unknown()), S_OK);
    EXPECT_EQ(order(), (list{b->unknown(), a->unknown(), c->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_BEFORE, c->unknown(), b->unknown()), S_OK);
    EXPECT_EQ(order(), (list{c->unknown(), b->unknown(), a->unknown()}));
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, b->unknown(), stranger->unknown()), S_FALSE);
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, b->unknown(), b->unknown()), S_FALSE);
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, stranger->unknown(), nullptr), E_INVALIDARG);
    // Another placement, with or without a reference, leaves the member where it was.
    EXPECT_EQ(owner_->MoveMember(5, c->unknown(), nullptr), E_UNEXPECTED);
    EXPECT_EQ(owner_->MoveMember(5, c->unknown(), a->unknown()), E_UNEXPECTED);
    EXPECT_EQ(owner_->MoveMember(-1, a->unknown(), c->unknown()), E_UNEXPECTED);
    EXPECT_EQ(order(), (list{c->unknown(), b->unknown(), a->unknown()}));
    EXPECT_EQ(count(), 3);
    // Moves leave enumerators valid.
    IUnknown *cell = nullptr;
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(1, &cell, &fetched), S_OK);
    cell->Release();
    owner_->RemoveAllMembers();
}

TEST_F(Engine, RoutesAreIdsBoundThroughThePersistManager) {
    com_ptr<test_graphic> a = graphic(), stranger = graphic();
    ASSERT_EQ(add({a->unknown()}), S_OK);
    LONG refs = id_refs(a->unknown());
    ZMemberRoadmap roadmap;
    ASSERT_EQ(owner_->GetMemberRoute(a->unknown(), &roadmap), S_OK);
    EXPECT_EQ(id_refs(a->unknown()), refs); // taken and given back
    DWORD id = 0;
    ASSERT_TRUE(roadmap.FirstRoute()->id(&id));
    EXPECT_EQ(static_cast<ZObjectId>(id), id_of(a->unknown()));
    EXPECT_EQ(owner_->GetMemberRoute(stranger->unknown(), &roadmap), E_INVALIDARG);
    com_ptr<IZGraphic> bound;
    ASSERT_EQ(owner_->BindMember(&roadmap, IID_IZGraphic, bound.put_void()), S_OK);
    EXPECT_EQ(identity(bound.get()), a->unknown());
    ZMemberRoadmap empty;
    EXPECT_EQ(owner_->BindMember(&empty, IID_IUnknown, bound.put_void()), E_INVALIDARG);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, TheMemberSourceIsClonedResetAndFiltered) {
    com_ptr<IEnumUnknown> none;
    EXPECT_EQ(owner_->EnumMemberSource(1, none.put()), E_ACCESSDENIED);
    com_ptr<source_enum> source = made(new source_enum);
    com_ptr<test_graphic> g = graphic();
    source->add(g->unknown());
    ASSERT_EQ(owner_->SetMemberSource(static_cast<IEnumUnknown *>(source.get())), S_OK);
    com_ptr<IEnumUnknown> clone;
    ASSERT_EQ(owner_->EnumMemberSource(0x10, clone.put()), S_OK);
    EXPECT_EQ(source->clones, 1);
    EXPECT_EQ(*source->filters, (std::vector<DWORD>{0x80000010u}));
}

TEST_F(Engine, DrawingWalksTheMembersOrTheFilteredSource) {
    com_ptr<test_graphic> a = graphic(), b = graphic(), drawn = graphic();
    ASSERT_EQ(add({a->unknown(), b->unknown()}), S_OK);
    com_ptr<IZGraphic> group = query<IZGraphic>(engine_.get(), IID_IZGraphic);
    ZDrawRequest request{nullptr, nullptr};
    ASSERT_EQ(group->Draw(&request), S_OK);
    EXPECT_EQ(a->draws + b->draws, 2);
    com_ptr<source_enum> source = made(new source_enum);
    source->add(drawn->unknown());
    owner_->SetMemberSource(static_cast<IEnumUnknown *>(source.get()));
    request.mode = ZDRAW_SOURCE;
    ASSERT_EQ(group->Draw(&request), S_OK);
    EXPECT_EQ(drawn->draws, 1);
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(*source->filters, (std::vector<DWORD>{0x88000000u})); // 0x8000000 with bit 31 added
    // The first failure ends the walk and is returned.
    request.mode = ZDRAW_MEMBERS;
    a->draw_answer = E_ABORT;
    EXPECT_EQ(group->Draw(&request), E_ABORT);
    EXPECT_EQ(b->draws, 1);
    EXPECT_EQ(group->Draw(nullptr), E_POINTER);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, RangesMergeTheMembersBoxesAndAccuracies) {
    com_ptr<IZGraphic> group = query<IZGraphic>(engine_.get(), IID_IZGraphic);
    double box[6] = {1, 2, 3, 4, 5, 6};
    ZRangeStatus accuracy{9, 9, {9, 9}};
    EXPECT_EQ(group->GetRange(box, &accuracy), S_FALSE); // no member gave a range
    EXPECT_EQ(box[0], 1e30);
    EXPECT_EQ(box[3], -1e30);
    EXPECT_EQ(accuracy.code, 0u);
    com_ptr<test_graphic> a = graphic({0, 0, 0, 1, 1, 1}), b = graphic({-1, 2, 0, 0, 3, 5}),
                          silent = graphic({-9, -9, -9, 9, 9, 9});
    a->accuracy = {3, 0, {0.5, 0}};
    b->accuracy = {1, 0, {0.25, 2}};
    silent->range_answer = S_FALSE;
    ASSERT_EQ(add({a->unknown(), silent->unknown(), b->unknown()}), S_OK);
    ASSERT_EQ(group->GetRange(box, &accuracy), S_OK);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-1, 0, 0, 1, 3, 5}));
    EXPECT_EQ(accuracy.code, 3u);
    EXPECT_EQ(accuracy.detail[0], 0.5);
    EXPECT_EQ(accuracy.detail[1], 2.0);
    EXPECT_EQ(group->GetRange(nullptr, nullptr), S_OK); // outputs are optional
    EXPECT_EQ(a->range_accuracies.back().code, 0u);     // each is asked with zeros
    owner_->RemoveAllMembers();
}

TEST_F(Engine, LocateBracketsTheWalkAndAsksTheMembersTheCollectorAccepts) {
    com_ptr<test_graphic> a = graphic(), b = graphic(), c = graphic();
    ASSERT_EQ(add({a->unknown(), b->unknown(), c->unknown()}), S_OK);
    com_ptr<IZGraphic> group = query<IZGraphic>(engine_.get(), IID_IZGraphic);
    com_ptr<recording_collector> collector = made(new recording_collector);
    collector->skip = {b->unknown()};
    ZLocateRequest request{0, ZLOCATE_POINT, {0, 0, 0}, {}, 1};
    ASSERT_EQ(group->Locate(7, &request, collector.get()), S_OK);
    EXPECT_EQ(collector->calls,
              (std::vector<std::string>{"enter", "check", "hit", "check", "check", "hit", "leave 0"}));
    EXPECT_EQ(collector->entered[0], owner_.get());
    EXPECT_EQ(a->locates, (std::vector<DWORD>{7}));
    EXPECT_TRUE(b->locates.empty());
    ASSERT_EQ(collector->hits.size(), 2u);
    EXPECT_EQ(collector->hits[1].graphic, c->unknown());
    EXPECT_EQ(collector->hits[1].request, &request);
    // A failing member ends the walk; the collector still hears the end.
    com_ptr<recording_collector> failing = made(new recording_collector);
    failing->hit_answer = E_ABORT;
    EXPECT_EQ(group->Locate(0, &request, failing.get()), E_ABORT);
    EXPECT_EQ(failing->hits.size(), 1u);
    EXPECT_EQ(failing->calls.back(), "leave 0");
    com_ptr<recording_collector> refusing = made(new recording_collector);
    refusing->enter_answer = E_FAIL;
    EXPECT_EQ(group->Locate(0, &request, refusing.get()), E_FAIL);
    EXPECT_EQ(refusing->calls, (std::vector<std::string>{"enter"}));
    owner_->RemoveAllMembers();
}

TEST_F(Engine, TransformingMembersRegistersTheLoadSemanticUntilTheNextChange) {
    com_ptr<test_graphic> a = graphic(), fixed = graphic();
    fixed->transformable = false;
    ASSERT_EQ(add({a->unknown(), fixed->unknown()}), S_OK);
    com_ptr<IZRelationHost> host = query<IZRelationHost>(engine_.get(), IID_IZRelationHost);
    ASSERT_TRUE(host);
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 1u); // the owner notification of the add
    Transform3d shift = la_translation({1, 2, 3});
    ASSERT_EQ(query<IZTransform>(engine_.get(), IID_IZTransform)->Transform(&shift), S_OK);
    ASSERT_EQ(a->transforms.size(), 1u);
    EXPECT_EQ(a->box[0], 1.0);
    std::vector<IUnknown *> semantics = zrel_host_semantics(host.get());
    ASSERT_EQ(semantics.size(), 2u);
    CLSID cls{};
    query<IZPersistObject>(semantics[1], IID_IZPersistObject)->GetClassID(&cls);
    EXPECT_EQ(cls, CLSID_ZLoadMembersSemantic);
    ASSERT_EQ(query<IZTransform>(engine_.get(), IID_IZTransform)->Transform(&shift), S_OK);
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 2u); // once
    // A locate (like an add or a removal) gives it up.
    com_ptr<recording_collector> collector = made(new recording_collector);
    query<IZGraphic>(engine_.get(), IID_IZGraphic)->Locate(0, nullptr, collector.get());
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 1u);
    a->transform_answer = E_ABORT;
    EXPECT_EQ(query<IZTransform>(engine_.get(), IID_IZTransform)->Transform(&shift), E_ABORT);
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 1u);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, TheCategoryIsTheMasterGroups) {
    DWORD category = 0;
    ASSERT_EQ(query<IZGraphic>(engine_.get(), IID_IZGraphic)->GetGraphicClass(&category), S_OK);
    EXPECT_EQ(category, 2u);
    zfw_set_master_group(document_.get(), nullptr);
    EXPECT_EQ(query<IZGraphic>(engine_.get(), IID_IZGraphic)->GetGraphicClass(&category), ZFW_E_NOOBJECT);
    // A group that is its own master group would ask itself for ever.
    zfw_set_master_group(document_.get(), engine_.get());
    EXPECT_EQ(query<IZGraphic>(engine_.get(), IID_IZGraphic)->GetGraphicClass(&category), E_FAIL);
}

TEST_F(Engine, ThreeMembersLoadedWithoutAHostSaveBackAs28Bytes) {
    std::vector<BYTE> bytes = words({3, 11, 12, 13, 0, 0xFFFFFFFF, 0xFFFFFFFF});
    com_ptr<IUnknown> fresh = create(CLSID_ZGroupEngine);
    ASSERT_EQ(load(fresh.get(), bytes), S_OK);
    LONG n = 0;
    query<IZOwner>(fresh.get(), IID_IZOwner)->GetMemberCount(&n);
    EXPECT_EQ(n, 3);
    HRESULT hr = E_FAIL;
    std::vector<BYTE> back = saved(fresh.get(), &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(back.size(), 28u);
    EXPECT_EQ(back, bytes);
    // A count of 0 into a non-empty engine without emptying keeps the old entries.
    ASSERT_EQ(load(fresh.get(), words({0, 0, 5, 6})), S_OK);
    query<IZOwner>(fresh.get(), IID_IZOwner)->GetMemberCount(&n);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(saved(fresh.get()), words({3, 11, 12, 13, 0, 5, 6}));
    // Emptying first: nothing left.
    ASSERT_EQ(load(fresh.get(), words({0, 0, 0xFFFFFFFF, 0xFFFFFFFF}), ZARCHIVE_EMPTY), S_OK);
    query<IZOwner>(fresh.get(), IID_IZOwner)->GetMemberCount(&n);
    EXPECT_EQ(n, 0);
    // A stream that ends early: the first failing read outside the ids is the answer.
    EXPECT_EQ(load(fresh.get(), words({2, 7})), ZFW_E_ARCHIVE);
}

TEST_F(Engine, ACountNoTableCanHoldLeavesTheTableAsItWas) {
    com_ptr<test_graphic> a = graphic();
    ASSERT_EQ(add({a->unknown()}), S_OK);
    EXPECT_EQ(load(engine_.get(), words({0x80000000u, 1, 0, 0, 0})), E_OUTOFMEMORY);
    EXPECT_EQ(load(engine_.get(), words({0xFFFFFFFFu, 1, 0, 0, 0})), E_OUTOFMEMORY);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(owner_->IsMember(a->unknown()), S_OK);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, ALoadThatReplacesTheTableLetsItsMembersGo) {
    com_ptr<test_graphic> a = graphic(), b = graphic();
    ULONG refs = a->refs();
    ASSERT_EQ(add({a->unknown(), b->unknown()}), S_OK);
    ASSERT_EQ(load(engine_.get(), words({1, static_cast<DWORD>(id_of(b->unknown())), 0, 0, 0})), S_OK);
    EXPECT_EQ(a->refs(), refs);                                                    // released, not lost
    EXPECT_EQ(members_of(engine_.get()), (std::vector<IUnknown *>{b->unknown()})); // bound from its id
}

TEST_F(Engine, WithAHostSaveAndLoadRoundTripAndTheHostIsMadeByClass) {
    com_ptr<test_graphic> a = graphic(), b = graphic();
    ASSERT_EQ(add({a->unknown(), b->unknown()}), S_OK);
    HRESULT hr = E_FAIL;
    std::vector<BYTE> bytes = saved(engine_.get(), &hr);
    ASSERT_EQ(hr, S_OK);
    std::vector<BYTE> head(bytes.begin(), bytes.begin() + 16);
    EXPECT_EQ(head, words({2, static_cast<DWORD>(id_of(a->unknown())), static_cast<DWORD>(id_of(b->unknown())), 1}));
    CLSID cls{};
    com_memory_stream *stream = new com_memory_stream(std::vector<BYTE>(bytes.begin() + 16, bytes.begin() + 32));
    EXPECT_EQ(ReadClassStm(stream, &cls), S_OK);
    stream->Release();
    EXPECT_EQ(cls, CLSID_ZRelationHost);

    com_ptr<IUnknown> copy = stored(CLSID_ZGroupEngine);
    ASSERT_EQ(load(copy.get(), bytes), S_OK);
    EXPECT_EQ(saved(copy.get()), bytes);
    EXPECT_EQ(members_of(copy.get()), (std::vector<IUnknown *>{a->unknown(), b->unknown()}));
    com_ptr<IZRelationHost> host = query<IZRelationHost>(copy.get(), IID_IZRelationHost);
    ASSERT_TRUE(host);
    GUID type{};
    host->GetRelationType(&type);
    EXPECT_EQ(type, ZOWNER_RELATION);
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 1u);
    // An empty load with no host in the stream lets the host go (its interfaces with it).
    host.reset();
    ASSERT_EQ(load(copy.get(), words({0, 0, 0xFFFFFFFF, 0xFFFFFFFF}), ZARCHIVE_EMPTY), S_OK);
    EXPECT_EQ(saved(copy.get()).size(), 16u);
    owner_->RemoveAllMembers();
}

TEST_F(Engine, AHostOfAClassNoOneServesFailsTheLoad) {
    std::vector<BYTE> bytes = words({0, 1});
    const CLSID nobody{0x01020304, 0x0506, 0x0708, {1, 2, 3, 4, 5, 6, 7, 8}};
    com_memory_stream *stream = new com_memory_stream;
    WriteClassStm(stream, nobody);
    bytes.insert(bytes.end(), stream->bytes().begin(), stream->bytes().end());
    stream->Release();
    zbase_take_fatal_reports(); // forget earlier reports
    EXPECT_EQ(load(engine_.get(), bytes), REGDB_E_CLASSNOTREG);
    std::string text = zbase_take_fatal_reports();
    EXPECT_NE(text.find("cgrpeng, line 773"), std::string::npos) << text;
}

TEST_F(Engine, ThePersistPart) {
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(engine_.get(), IID_IZPersistObject);
    CLSID cls{};
    EXPECT_EQ(persist->GetClassID(&cls), S_OK);
    EXPECT_EQ(cls, CLSID_ZGroupEngine);
    EXPECT_EQ(persist->GetObjectAddress(), static_cast<void *>(engine_.get()));
    EXPECT_EQ(persist->Reserved(), E_NOTIMPL);
    com_ptr<IUnknown> clone;
    ASSERT_EQ(persist->Clone(nullptr, clone.put()), S_OK);
    EXPECT_TRUE(query<IZOwner>(clone.get(), IID_IZOwner));
    ZArchive out;
    ZArchiveBlock block{&out, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(persist->TransferWithHeader(&block), S_OK);
    ZArchive in(out.bytes());
    ZArchiveBlock back{&in, 0, ZARCHIVE_LOAD};
    EXPECT_EQ(query<IZPersistObject>(clone.get(), IID_IZPersistObject)->TransferWithHeader(&back), S_OK);
    EXPECT_FALSE(query<IZTransform>(master_.get(), IID_IZTransform)); // only the group engine transforms
}

} // namespace
