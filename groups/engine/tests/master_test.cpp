// The master group engine: members by id in pooled nodes, cached boxes, the drawn list, culled
// display and locate, persistence and its enumerator.
#include "groups/engine/mgrpeng.h"
#include "groups/engine/tests/host.h"
#include "platform/framework/basekit.h"
#include "platform/framework/corekit.h"
#include "platform/framework/tests/recording_collector.h"

namespace {

using list = std::vector<IUnknown *>;

class Master : public Groups {
  protected:
    void SetUp() override {
        Groups::SetUp();
        owner_ = query<IZOwner>(master_.get(), IID_IZOwner);
        graphic_ = query<IZGraphic>(master_.get(), IID_IZGraphic);
        ASSERT_TRUE(owner_ && graphic_);
        log_ = std::make_shared<std::vector<std::string>>();
    }
    void TearDown() override {
        owner_->RemoveAllMembers();
        owner_.reset();
        graphic_.reset();
        Groups::TearDown();
    }
    // A graphic of the document that joins the master, named for the shared log.
    com_ptr<test_graphic> member(const char *name, std::vector<double> box = {0, 0, 0, 1, 1, 1}) {
        com_ptr<test_graphic> g = graphic(std::move(box));
        g->name = name;
        g->log = log_;
        IUnknown *one[1] = {g->unknown()};
        EXPECT_EQ(owner_->AddMembers(1, one), S_OK);
        return g;
    }
    LONG count() {
        LONG n = -1;
        owner_->GetMemberCount(&n);
        return n;
    }

    com_ptr<IZOwner> owner_;
    com_ptr<IZGraphic> graphic_;
    std::shared_ptr<std::vector<std::string>> log_;
};

TEST_F(Master, AnEmptyMasterEnumeratesNothingAndSavesTwentyBytes) {
    com_ptr<IEnumUnknown> e;
    EXPECT_EQ(owner_->EnumMembers(e.put()), S_FALSE);
    EXPECT_EQ(e.get(), nullptr);
    HRESULT hr = E_FAIL;
    std::vector<BYTE> bytes = saved(master_.get(), &hr);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(bytes, words({0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 2}));
    DWORD category = 0;
    EXPECT_EQ(graphic_->GetGraphicClass(&category), S_OK);
    EXPECT_EQ(category, 2u);
    EXPECT_EQ(graphic_->GetGraphicClass(nullptr), S_OK);
    IUnknown *none[1] = {nullptr};
    EXPECT_EQ(owner_->RemoveMembers(1, none), E_INVALIDARG);
}

TEST_F(Master, The129thMemberTakesASecondBlock) {
    LONG blocks = zbase_plex_blocks();
    std::vector<com_ptr<test_graphic>> g;
    for (int i = 0; i < 128; ++i)
        g.push_back(member("m"));
    EXPECT_EQ(zbase_plex_blocks(), blocks + 1);
    g.push_back(member("last"));
    EXPECT_EQ(zbase_plex_blocks(), blocks + 2);
    EXPECT_EQ(count(), 129);
    ASSERT_EQ(owner_->RemoveAllMembers(), S_OK);
    EXPECT_EQ(zbase_plex_blocks(), blocks); // an emptied list returns its blocks
    EXPECT_EQ(count(), 0);
}

TEST_F(Master, MembersAreKeptByIdInOrder) {
    com_ptr<test_graphic> a = member("a"), b = member("b"), c = member("c");
    EXPECT_EQ(members_of(master_.get()), (list{a->unknown(), b->unknown(), c->unknown()}));
    EXPECT_EQ(owner_->IsMember(b->unknown()), S_OK);
    EXPECT_EQ(owner_->IsGroup(), S_OK);
    LONG refs = id_refs(a->unknown());
    ULONG held = a->refs();
    IUnknown *again[1] = {a->unknown()};
    EXPECT_EQ(owner_->AddMembers(1, again), S_OK); // owned already
    EXPECT_EQ(count(), 3);
    com_ptr<IUnknown> group;
    ASSERT_EQ(GetOwnerOrGroup(a->unknown(), 1, IID_IUnknown, group.put_void()), S_OK);
    EXPECT_EQ(group.get(), identity(master_.get()));
    // Removing one that is not a member is passed over; the member's id reference goes.
    com_ptr<test_graphic> stranger = graphic();
    IUnknown *two[2] = {stranger->unknown(), a->unknown()};
    ASSERT_EQ(owner_->RemoveMembers(2, two), S_OK);
    EXPECT_EQ(id_refs(a->unknown()), refs - 1);
    EXPECT_EQ(a->refs(), held); // the master holds ids only
    EXPECT_EQ(members_of(master_.get()), (list{b->unknown(), c->unknown()}));
    ZMemberRoadmap roadmap;
    ASSERT_EQ(owner_->GetMemberRoute(c->unknown(), &roadmap), S_OK);
    com_ptr<IUnknown> bound;
    ASSERT_EQ(owner_->BindMember(&roadmap, IID_IUnknown, bound.put_void()), S_OK);
    EXPECT_EQ(bound.get(), c->unknown());
    EXPECT_EQ(owner_->GetMemberRoute(a->unknown(), &roadmap), E_INVALIDARG);
}

TEST_F(Master, MovingAMemberBeforeItselfFindsNoReference) {
    com_ptr<test_graphic> a = member("a"), b = member("b"), c = member("c");
    LONG refs = id_refs(b->unknown());
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, b->unknown(), b->unknown()), S_FALSE);
    EXPECT_EQ(members_of(master_.get()), (list{a->unknown(), b->unknown(), c->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_AFTER, a->unknown(), c->unknown()), S_OK);
    EXPECT_EQ(members_of(master_.get()), (list{b->unknown(), c->unknown(), a->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_BEFORE, a->unknown(), nullptr), S_OK);
    EXPECT_EQ(members_of(master_.get()), (list{a->unknown(), b->unknown(), c->unknown()}));
    ASSERT_EQ(owner_->MoveMember(ZOWNER_AFTER, b->unknown(), nullptr), S_OK);
    ASSERT_EQ(owner_->MoveMember(ZOWNER_BEFORE, c->unknown(), a->unknown()), S_OK);
    EXPECT_EQ(members_of(master_.get()), (list{c->unknown(), a->unknown(), b->unknown()}));
    EXPECT_EQ(owner_->MoveMember(2, a->unknown(), nullptr), E_INVALIDARG);
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, nullptr, nullptr), E_INVALIDARG);
    com_ptr<test_graphic> stranger = graphic();
    EXPECT_EQ(owner_->MoveMember(ZOWNER_BEFORE, stranger->unknown(), nullptr), E_INVALIDARG);
    for (test_graphic *g : {a.get(), b.get(), c.get()})
        EXPECT_EQ(id_refs(g->unknown()), refs); // every move keeps one reference per node
    // The only member, moved without a reference, has no list to go to.
    ASSERT_EQ(owner_->RemoveAllMembers(), S_OK);
    com_ptr<test_graphic> alone = member("alone");
    EXPECT_EQ(owner_->MoveMember(ZOWNER_AFTER, alone->unknown(), nullptr), E_UNEXPECTED);
    EXPECT_EQ(members_of(master_.get()), (list{alone->unknown()}));
}

TEST_F(Master, TheEnumeratorBindsIdsAndAClonesCursorSurvivesRemovals) {
    com_ptr<test_graphic> a = member("a"), b = member("b"), c = member("c");
    com_ptr<IEnumUnknown> e;
    ASSERT_EQ(owner_->EnumMembers(e.put()), S_OK);
    IUnknown *cells[4] = {};
    ULONG fetched = 0;
    ASSERT_EQ(e->Next(1, cells, &fetched), S_OK);
    EXPECT_EQ(cells[0], a->unknown());
    cells[0]->Release();
    EXPECT_EQ(e->Skip(1), E_NOTIMPL);
    com_ptr<IEnumUnknown> clone;
    ASSERT_EQ(e->Clone(clone.put()), S_OK);
    ASSERT_EQ(e->Next(4, cells, &fetched), S_FALSE); // fewer than asked
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(cells[0], b->unknown());
    EXPECT_EQ(cells[2], nullptr);
    cells[0]->Release();
    cells[1]->Release();
    // A removal invalidates the listed enumerator; the clone (unlisted) goes on from its place
    // even though the node it stood at went back to the pool.
    IUnknown *gone[1] = {b->unknown()};
    ASSERT_EQ(owner_->RemoveMembers(1, gone), S_OK);
    EXPECT_EQ(e->Next(1, cells, &fetched), E_ACCESSDENIED);
    ASSERT_EQ(clone->Next(2, cells, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 1u);
    EXPECT_EQ(cells[0], c->unknown());
    cells[0]->Release();
    ASSERT_EQ(e->Reset(), S_OK);
    ASSERT_EQ(e->Next(2, cells, &fetched), S_OK);
    EXPECT_EQ(std::vector<IUnknown *>(cells, cells + 2), (list{a->unknown(), c->unknown()}));
    cells[0]->Release();
    cells[1]->Release();
}

TEST_F(Master, LocateGoesTailFirstAndSkipsMembersOutsideTheCriterion) {
    com_ptr<test_graphic> near = member("near", {0, 0, 0, 1, 1, 1}), far = member("far", {10, 10, 10, 11, 11, 11}),
                          last = member("last", {0, 0, 0, 2, 2, 2});
    com_ptr<recording_collector> collector = made(new recording_collector);
    ZLocateRequest pick{0, ZLOCATE_POINT, {0.5, 0.5, 0.5}, {}, 0.1};
    ASSERT_EQ(graphic_->Locate(3, &pick, collector.get()), S_OK);
    // Boxes are cached on first need, with the accuracy {10, 0.05}.
    EXPECT_EQ(*log_, (std::vector<std::string>{"range last", "locate last", "range far", "range near", "locate near"}));
    EXPECT_EQ(far->range_accuracies[0].code, 10u);
    EXPECT_EQ(far->range_accuracies[0].detail[0], 0.05);
    EXPECT_TRUE(far->locates.empty());
    EXPECT_EQ(collector->entered[0], owner_.get());
    EXPECT_EQ(collector->calls.back(), "leave 0");

    // The three box kinds intersect their box with the member's (cached now: no range asked).
    struct {
        ZLocateRequest criterion;
        std::vector<std::string> located;
    } cases[] = {
        {{0, ZLOCATE_FENCE, {9, 9, 9}, {12, 12, 12}, 0}, {"locate far"}},
        {{0, ZLOCATE_APERTURE, {3, 3, 3}, {}, 1.5}, {"locate last"}},
        {{0, ZLOCATE_SEGMENT, {5, 5, 5}, {20, 5, 5}, 0}, {}},
        {{0, 99, {}, {}, 0}, {"locate last", "locate far", "locate near"}},
    };
    for (const auto &c : cases) {
        log_->clear();
        com_ptr<recording_collector> each = made(new recording_collector);
        ASSERT_EQ(graphic_->Locate(0, &c.criterion, each.get()), S_OK);
        EXPECT_EQ(*log_, c.located) << "kind " << c.criterion.kind;
    }
    // The collector passes members over, and a failing start ends the call.
    log_->clear();
    collector = made(new recording_collector);
    collector->skip = {last->unknown()};
    ASSERT_EQ(graphic_->Locate(0, nullptr, collector.get()), S_OK);
    EXPECT_EQ(*log_, (std::vector<std::string>{"locate far", "locate near"}));
    collector = made(new recording_collector);
    collector->enter_answer = E_ABORT;
    EXPECT_EQ(graphic_->Locate(0, &pick, collector.get()), E_ABORT);
}

TEST_F(Master, DisplayCullsMembersByTheirCachedBoxes) {
    com_ptr<test_graphic> inside = member("in", {0, 0, 0, 1, 1, 1}), outside = member("out", {5, 5, 5, 6, 6, 6}),
                          unknown_box = member("unknown");
    unknown_box->range_answer = S_FALSE;
    ZDrawRequest request{nullptr, nullptr};
    const double view[6] = {-1, -1, -1, 2, 2, 2};
    std::copy(view, view + 6, request.view_box);
    ASSERT_EQ(graphic_->Draw(&request), S_OK);
    EXPECT_EQ(inside->draws, 1);
    EXPECT_EQ(outside->draws, 0);
    EXPECT_EQ(unknown_box->draws, 1); // no box: drawn
    EXPECT_EQ(inside->ranges, 1);
    ASSERT_EQ(graphic_->Draw(&request), S_OK);
    EXPECT_EQ(inside->ranges, 1);      // cached
    EXPECT_EQ(unknown_box->ranges, 2); // asked again while it has none
    inside->draw_answer = E_ABORT;
    unknown_box->draw_answer = E_ABORT;
    EXPECT_EQ(graphic_->Draw(&request), S_FALSE); // nothing drawn
    EXPECT_EQ(graphic_->Draw(nullptr), E_POINTER);
}

TEST_F(Master, TheDrawnListHoldsWhatTheSourceGave) {
    com_ptr<test_graphic> a = member("a", {0, 0, 0, 1, 1, 1}), b = member("b", {2, 2, 2, 3, 3, 3});
    com_ptr<test_graphic> shown = graphic({7, 7, 7, 8, 8, 8});
    shown->name = "shown";
    shown->log = log_;
    com_ptr<source_enum> source = made(new source_enum);
    source->add(a->unknown());
    source->add(shown->unknown());
    // Setting the source caches the members' boxes; a member not drawn yet makes the list stale.
    ASSERT_EQ(owner_->SetMemberSource(static_cast<IEnumUnknown *>(source.get())), S_OK);
    EXPECT_EQ(a->ranges, 1);
    EXPECT_EQ(b->ranges, 0);
    ULONG shown_refs = shown->refs();
    ZDrawRequest request{nullptr, nullptr};
    request.mode = ZDRAW_SOURCE;
    request.drawn_list = 1;
    log_->clear();
    ASSERT_EQ(graphic_->Draw(&request), S_OK);
    EXPECT_EQ(*log_, (std::vector<std::string>{"draw a", "draw shown"}));
    EXPECT_EQ(shown->refs(), shown_refs + 1); // the drawn list holds a reference
    // The source forgets the graphic; the drawn list still draws it safely.
    source->items->clear();
    log_->clear();
    ASSERT_EQ(graphic_->Draw(&request), S_OK);
    EXPECT_EQ(*log_, (std::vector<std::string>{"draw a", "draw shown"}));
    // The range of the drawn list, with a source.
    double box[6];
    ASSERT_EQ(graphic_->GetRange(box, nullptr), S_OK);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{0, 0, 0, 8, 8, 8}));
    // Another mode leaves the list unused; the next source empties it.
    request.mode = ZDRAW_MEMBERS;
    request.drawn_list = 0;
    log_->clear();
    ASSERT_EQ(graphic_->Draw(&request), S_OK);
    EXPECT_EQ(*log_, (std::vector<std::string>{"draw a", "range b", "draw b"}));
    ASSERT_EQ(owner_->SetMemberSource(nullptr), S_OK);
    EXPECT_EQ(shown->refs(), shown_refs - 1); // the test's own, the source's gone
    EXPECT_EQ(*source->filters, (std::vector<DWORD>{0x88000000u, 0x88000000u, 0x88000000u, 0x88000000u}));
}

TEST_F(Master, WithoutASourceTheRangeIsTheMembers) {
    double box[6];
    EXPECT_EQ(graphic_->GetRange(box, nullptr), S_FALSE);
    com_ptr<test_graphic> a = member("a", {0, 0, 0, 1, 1, 1}), b = member("b", {-1, 4, 0, 0, 5, 1});
    ZRangeStatus accuracy{};
    ASSERT_EQ(graphic_->GetRange(box, &accuracy), S_OK);
    EXPECT_EQ(std::vector<double>(box, box + 6), (std::vector<double>{-1, 0, 0, 1, 5, 1}));
}

TEST_F(Master, SaveAndLoadKeepIdsHostCookiesAndCategory) {
    com_ptr<test_graphic> a = member("a"), b = member("b");
    HRESULT hr = E_FAIL;
    std::vector<BYTE> bytes = saved(master_.get(), &hr);
    ASSERT_EQ(hr, S_OK);
    std::vector<BYTE> head(bytes.begin(), bytes.begin() + 16);
    EXPECT_EQ(head, words({static_cast<DWORD>(id_of(a->unknown())), static_cast<DWORD>(id_of(b->unknown())), 0, 1}));
    com_ptr<IUnknown> copy = stored(CLSID_ZMasterGroupEngine);
    ASSERT_EQ(load(copy.get(), bytes), S_OK);
    EXPECT_EQ(saved(copy.get()), bytes);
    EXPECT_EQ(members_of(copy.get()), (list{a->unknown(), b->unknown()}));
    com_ptr<IZRelationHost> host = query<IZRelationHost>(copy.get(), IID_IZRelationHost);
    EXPECT_EQ(zrel_host_semantics(host.get()).size(), 2u); // notification and copy/delete
    host.reset();
    // A stream whose first value is 0 adds no member; emptying first drops the old ones.
    std::vector<BYTE> seven = words({0, 0, 1, 2, 7});
    ASSERT_EQ(load(copy.get(), seven, ZARCHIVE_EMPTY), S_OK);
    LONG n = -1;
    query<IZOwner>(copy.get(), IID_IZOwner)->GetMemberCount(&n);
    EXPECT_EQ(n, 0);
    DWORD category = 0;
    query<IZGraphic>(copy.get(), IID_IZGraphic)->GetGraphicClass(&category);
    EXPECT_EQ(category, 7u);
    EXPECT_EQ(load(copy.get(), words({5, 6})), ZFW_E_ARCHIVE); // no terminator
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(master_.get(), IID_IZPersistObject);
    EXPECT_EQ(persist->Reserved(), S_OK);
    com_ptr<IUnknown> clone;
    ASSERT_EQ(persist->Clone(nullptr, clone.put()), S_OK);
    EXPECT_EQ(saved(clone.get()), words({0, 0, 0xFFFFFFFF, 0xFFFFFFFF, 2}));
}

TEST_F(Master, TheExportedConstructorMakesAMasterOfTheGivenCategory) {
    // In a block of persist's object storage, as the class's own operator new makes it.
    using ctor = void (*)(void *, IUnknown *, int);
    using init = HRESULT (*)(void *);
    auto construct = groupkern_export<ctor>("_ZN18ZMasterGroupEngineC1EP8IUnknowni");
    auto initialize = groupkern_export<init>("_ZN18ZMasterGroupEngine10InitializeEv");
    ASSERT_TRUE(construct && initialize);
    void *block = ZPersistAllocObject(ZPERSIST_BLOCK_HEADER + sizeof(ZMasterGroupEngine), 0, 0, 0, 0, 0);
    ASSERT_NE(block, nullptr);
    void *at = ZPersistObjectOf(block);
    construct(at, nullptr, 5);
    EXPECT_EQ(initialize(at), S_OK);
    auto *engine = static_cast<IUnknown *>(at);
    engine->AddRef();
    DWORD category = 0;
    com_ptr<IZGraphic> graphic = query<IZGraphic>(engine, IID_IZGraphic);
    ASSERT_TRUE(graphic);
    EXPECT_EQ(graphic->GetGraphicClass(&category), S_OK);
    EXPECT_EQ(category, 5u);
    graphic.reset();
    engine->Release(); // gives the block back
}

} // namespace
