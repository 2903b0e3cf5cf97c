// The member copy and delete semantic of groups: its forwarding to the standard semantic and
// its decision on deletions.
#include "groups/engine/tests/host.h"
#include "platform/framework/basekit.h"
#include "platform/framework/objfactory.h"

namespace {

class Semantic : public Groups {
  protected:
    void SetUp() override {
        Groups::SetUp();
        make = groupkern_export<CreateGroupMemberCopyDeleteSemanticFn>("CreateGroupMemberCopyDeleteSemantic");
        ASSERT_TRUE(make);
        ASSERT_EQ(make(semantic_.put(), 0), S_OK);
        ASSERT_TRUE(semantic_);
    }
    // A group stored in the document with the given members.
    com_ptr<IUnknown> group_of(std::initializer_list<IUnknown *> members) {
        com_ptr<IUnknown> group = stored(CLSID_ZGroup);
        std::vector<IUnknown *> list(members);
        EXPECT_EQ(query<IZOwner>(group.get(), IID_IZOwner)->AddMembers(static_cast<LONG>(list.size()), list.data()),
                  S_OK);
        return group;
    }

    CreateGroupMemberCopyDeleteSemanticFn make = nullptr;
    com_ptr<IUnknown> semantic_;
};

TEST_F(Semantic, DeletingTheLastMemberDeletesTheGroup) {
    com_ptr<test_graphic> only = graphic(), first = graphic(), second = graphic();
    com_ptr<IUnknown> single = group_of({only->unknown()}), pair = group_of({first->unknown(), second->unknown()});
    com_ptr<IZSemanticTarget> target = query<IZSemanticTarget>(semantic_.get(), IID_IZSemanticTarget);
    com_ptr<IZDeleteSemantic> deleting = query<IZDeleteSemantic>(semantic_.get(), IID_IZDeleteSemantic);
    ASSERT_TRUE(target && deleting);

    ASSERT_EQ(target->SetTarget(single.get()), S_OK);
    com_ptr<affected_set> set = made(new affected_set);
    ASSERT_EQ(deleting->AddAffected(only->unknown(), set.get()), S_OK);
    ASSERT_EQ(set->added.size(), 1u);
    EXPECT_EQ(identity(set->added[0]), identity(single.get()));
    EXPECT_EQ(query<IZOwner>(set->added[0], IID_IZOwner).get(), set->added[0]); // added as its IZOwner

    ASSERT_EQ(target->SetTarget(pair.get()), S_OK);
    com_ptr<affected_set> none = made(new affected_set);
    ASSERT_EQ(deleting->AddAffected(first->unknown(), none.get()), S_OK);
    EXPECT_TRUE(none->added.empty()); // one of two: the group stays
    LONG count = 0;
    query<IZOwner>(pair.get(), IID_IZOwner)->GetMemberCount(&count);
    EXPECT_EQ(count, 1);
    query<IZOwner>(pair.get(), IID_IZOwner)->RemoveAllMembers();
}

TEST_F(Semantic, ItForwardsAllButCopyFiveAndServesWhatItIsGiven) {
    com_ptr<IZCopySemantic> copying = query<IZCopySemantic>(semantic_.get(), IID_IZCopySemantic);
    ASSERT_TRUE(copying);
    com_ptr<test_graphic> g = graphic();
    EXPECT_EQ(copying->PrepareCopy(g->unknown()), S_OK);
    EXPECT_EQ(copying->AddToCopy(g->unknown(), nullptr), S_OK);
    EXPECT_EQ(copying->CopyObject(g->unknown(), nullptr), E_NOTIMPL);
    EXPECT_EQ(copying->FixCopy(g->unknown(), nullptr), S_OK);
    EXPECT_EQ(copying->EndCopy(g->unknown(), nullptr), S_OK);
    com_ptr<IZDeleteSemantic> deleting = query<IZDeleteSemantic>(semantic_.get(), IID_IZDeleteSemantic);
    EXPECT_EQ(deleting->PrepareDelete(g->unknown()), S_OK);
    EXPECT_EQ(deleting->EndDelete(g->unknown(), nullptr), S_OK);
    // Nothing served yet: the target answers E_NOINTERFACE, and a deletion cannot decide.
    com_ptr<IZSemanticTarget> target = query<IZSemanticTarget>(semantic_.get(), IID_IZSemanticTarget);
    com_ptr<IUnknown> served;
    EXPECT_EQ(target->GetTarget(served.put()), E_NOINTERFACE);
    com_ptr<affected_set> set = made(new affected_set);
    EXPECT_EQ(deleting->AddAffected(g->unknown(), set.get()), E_NOINTERFACE);
    ASSERT_EQ(target->SetTarget(g->unknown()), S_OK);
    ASSERT_EQ(target->GetTarget(served.put()), S_OK);
    EXPECT_EQ(served.get(), g->unknown());
    EXPECT_EQ(g->refs(), 3u); // the test's, the document's and served's: the semantic keeps none
    served.reset();
    ASSERT_EQ(target->SetTarget(nullptr), S_OK);
    EXPECT_EQ(target->GetTarget(served.put()), E_NOINTERFACE);
}

TEST_F(Semantic, ItsFacesAndPersistence) {
    for (const IID &iid :
         {IID_IZPersistObject, IID_IPersist, IID_IZCopySemantic, IID_IZDeleteSemantic, IID_IZSemanticTarget}) {
        com_ptr<IUnknown> face = query<IUnknown>(semantic_.get(), iid);
        ASSERT_TRUE(face);
        EXPECT_EQ(identity(face.get()), semantic_.get());
    }
    EXPECT_FALSE(query<IUnknown>(semantic_.get(), IID_IZOwner));
    com_ptr<IZPersistObject> persist = query<IZPersistObject>(semantic_.get(), IID_IZPersistObject);
    CLSID cls{};
    persist->GetClassID(&cls);
    EXPECT_EQ(cls, CLSID_ZGroupMemberCopyDeleteSemantic);
    EXPECT_EQ(saved(semantic_.get()).size(), 0u); // nothing of its own
    ZArchive out;
    ZArchiveBlock block{&out, 0, ZARCHIVE_SAVE};
    ASSERT_EQ(persist->TransferWithHeader(&block), S_OK);
    EXPECT_EQ(out.bytes().size(), 20u); // the class header only
    com_ptr<IUnknown> clone;
    EXPECT_EQ(persist->Clone(nullptr, clone.put()), E_NOTIMPL);
    EXPECT_EQ(persist->Reserved(), E_NOTIMPL);
    EXPECT_EQ(make(nullptr, 0), E_INVALIDARG);
}

TEST_F(Semantic, WithoutItsDelegateEveryForwardAnswersUnexpected) {
    zfw_refuse_class(CLSID_ZOwnerMemberCopyDeleteSemantic, true);
    zbase_take_fatal_reports(); // forget earlier reports
    com_ptr<IUnknown> lame;
    EXPECT_EQ(make(lame.put(), 0), S_OK); // made anyway
    // The class factory fails the creation instead.
    com_ptr<IUnknown> refused;
    EXPECT_EQ(CoCreateInstance(CLSID_ZGroupMemberCopyDeleteSemantic, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               refused.put_void()),
              REGDB_E_CLASSNOTREG);
    std::string text = zbase_take_fatal_reports();
    zfw_refuse_class(CLSID_ZOwnerMemberCopyDeleteSemantic, false);
    EXPECT_NE(text.find("grpseman, line 71"), std::string::npos) << text;
    ASSERT_TRUE(lame);
    com_ptr<test_graphic> g = graphic();
    com_ptr<IZCopySemantic> copying = query<IZCopySemantic>(lame.get(), IID_IZCopySemantic);
    com_ptr<IZDeleteSemantic> deleting = query<IZDeleteSemantic>(lame.get(), IID_IZDeleteSemantic);
    com_ptr<IZSemanticTarget> target = query<IZSemanticTarget>(lame.get(), IID_IZSemanticTarget);
    EXPECT_EQ(copying->PrepareCopy(g->unknown()), E_UNEXPECTED);
    EXPECT_EQ(copying->EndCopy(g->unknown(), nullptr), E_UNEXPECTED);
    EXPECT_EQ(deleting->PrepareDelete(g->unknown()), E_UNEXPECTED);
    com_ptr<affected_set> set = made(new affected_set);
    EXPECT_EQ(deleting->AddAffected(g->unknown(), set.get()), E_UNEXPECTED);
    EXPECT_EQ(target->SetTarget(g->unknown()), E_UNEXPECTED);
    com_ptr<IUnknown> served;
    EXPECT_EQ(target->GetTarget(served.put()), E_NOINTERFACE); // nothing kept
}

TEST_F(Semantic, ItCannotBeAggregated) {
    com_ptr<IClassFactory> factory;
    ASSERT_EQ(CoGetClassObject(CLSID_ZGroupMemberCopyDeleteSemantic, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               factory.put_void()),
              S_OK);
    com_ptr<test_graphic> outer = made(new test_graphic);
    com_ptr<IUnknown> inner;
    EXPECT_EQ(factory->CreateInstance(outer->unknown(), IID_IUnknown, inner.put_void()), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IZDeleteSemantic, inner.put_void()), S_OK);
}

} // namespace
