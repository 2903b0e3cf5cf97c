// The change API: its name and component checks, and commits that merge the additions into an
// output through a private temporary file.
#include "automation/tlbmerge/tests/merge_testing.h"
#include "tests/support/test_dir.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

// A private TMPDIR for one test, so that the temporary files can be counted.
class ChangeTest : public MergeTest {
  protected:
    void SetUp() override {
        MergeTest::SetUp();
        const char *old = std::getenv("TMPDIR");
        old_tmpdir_ = old ? old : "";
        had_tmpdir_ = old != nullptr;
        setenv("TMPDIR", dir_.path().c_str(), 1);
        base_ = geometry_base();
        ASSERT_EQ(ZBeginChgTlb(tt_reader(base_.get()).get(), &set_), S_OK);
    }
    void TearDown() override {
        delete_uncommitted();
        if (had_tmpdir_)
            setenv("TMPDIR", old_tmpdir_.c_str(), 1);
        else
            unsetenv("TMPDIR");
        MergeTest::TearDown();
    }

    std::size_t files_in_tmpdir() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
    }
    // Commits into a new output; the output's reader.
    com_ptr<ITypeLib> commit(HRESULT expected = S_OK) {
        com_ptr<ICreateTypeLib> out = output();
        EXPECT_EQ(ZCommitChgTlb(set_, out.get(), nullptr, nullptr), expected);
        if (SUCCEEDED(expected))
            set_ = nullptr;
        return tt_reader(out.get());
    }
    // A change set has no abandon call: a test that did not commit commits into a scratch output.
    void delete_uncommitted() {
        if (!set_)
            return;
        com_ptr<ICreateTypeLib> scratch = output();
        if (SUCCEEDED(ZCommitChgTlb(set_, scratch.get(), nullptr, nullptr)))
            set_ = nullptr;
    }

    test_dir dir_{"tlbchange-"}; // made under the TMPDIR of the run, before SetUp replaces it
    std::string old_tmpdir_;
    bool had_tmpdir_ = false;
    com_ptr<ICreateTypeLib> base_;
    ZChangeSet *set_ = nullptr;
};

// A component parsed from its string; held for the test's length.
struct components {
    explicit components(std::initializer_list<const char16_t *> texts) {
        for (const char16_t *t : texts) {
            held.push_back(std::make_unique<tagZCOMPONENT>());
            EXPECT_EQ(ZGetComponentNames(const_cast<LPOLESTR>(t), held.back().get()), S_OK);
            pointers.push_back(held.back().get());
        }
    }
    WORD count() const { return static_cast<WORD>(pointers.size()); }
    tagZCOMPONENT **data() { return pointers.data(); }
    std::vector<std::unique_ptr<tagZCOMPONENT>> held;
    std::vector<tagZCOMPONENT *> pointers;
};

} // namespace

TEST_F(ChangeTest, ACommitPutsTheBaseFirstThenTheAdditionsAndLeavesNoFile) {
    tagZPROPDESC props[] = {{const_cast<LPOLESTR>(u"Mass"), const_cast<LPOLESTR>(u"In kg"), VT_R8, 0},
                            {const_cast<LPOLESTR>(u"Tag"), nullptr, VT_BSTR, 1}};
    const GUID weight_guid = test_guid(500);
    ASSERT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"Weight"), const_cast<LPOLESTR>(u"Weights"), &weight_guid, 1, 2,
                            2, props),
              S_OK);
    EXPECT_EQ(files_in_tmpdir(), 1u);
    components body{u"Circle", u"Weight"};
    ASSERT_EQ(ZCreateCompType(set_, const_cast<LPOLESTR>(u"Body"), nullptr, 1, 0, body.count(), body.data()), S_OK);
    components extra{u"Shape", u"Weight"};
    ASSERT_EQ(ZCreateExtType(set_, nullptr, 1, 0, extra.count(), extra.data()), S_OK);

    com_ptr<ITypeLib> out = commit();
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(tt_names(out.get()),
              "Color Point Length IShape Shape Circle Solid ShapeObj Weight Body __ShapeEX __BodyCO");
    EXPECT_EQ(files_in_tmpdir(), 0u);

    EXPECT_EQ(tt_dump_type(tt_type_named(out.get(), u"Weight").get()), "dispatch Weight " + com_guid_text(weight_guid) +
                                                                           " 1.2 flags 0x10 doc \"Weights\"\n"
                                                                           "  implements 0 IDispatch@stdole\n"
                                                                           "  var 0x0 R8 Mass doc \"In kg\"\n"
                                                                           "  var 0x1 BSTR Tag flags 0x1\n");
    // The component dispatch interface: Circle's members and Weight's properties, coded.
    EXPECT_EQ(tt_dump_type(tt_type_named(out.get(), u"Body").get(), false),
              "dispatch Body 1.0 flags 0x10\n"
              "  implements 0 IDispatch@stdole\n"
              "  var 0x4000 R8 Mass doc \"In kg\"\n"
              "  var 0x4001 BSTR Tag flags 0x1\n"
              "  func 0x1 dispatch get R8 Radius()\n"
              "  func 0x1 dispatch put VOID Radius([in] R8)\n"
              "  func 0x2 dispatch func VOID Grow([in] R8 factor)\n");
    // Shape, a dual interface, is extended by Weight: no longer only a link.
    EXPECT_NE(tt_dump_type(tt_type_named(out.get(), u"Shape").get()).find("var 0x4000 R8 Mass"), std::string::npos);
    EXPECT_EQ(tt_dump_type(tt_type_named(out.get(), u"__BodyCO").get(), false),
              "module __BodyCO 1.0 flags 0x10\n"
              "  var 0x0 LPSTR comp0 = BSTR \"Circle\"\n"
              "  var 0x1 LPSTR comp1 = BSTR \"Weight\"\n");
}

TEST_F(ChangeTest, ACommitWithNothingAddedMergesTheBaseAlone) {
    com_ptr<ITypeLib> out = commit();
    EXPECT_EQ(tt_names(out.get()), tt_names(tt_reader(base_.get()).get()));
    EXPECT_EQ(files_in_tmpdir(), 0u);
}

TEST_F(ChangeTest, ADispatchInterfaceNeedsANameNoLibraryHas) {
    EXPECT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"circle"), nullptr, nullptr, 1, 0, 0, nullptr),
              TYPE_E_AMBIGUOUSNAME);
    EXPECT_EQ(files_in_tmpdir(), 0u); // nothing was created
    ASSERT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"Extra"), nullptr, nullptr, 1, 0, 0, nullptr), S_OK);
    EXPECT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"EXTRA"), nullptr, nullptr, 1, 0, 0, nullptr),
              TYPE_E_AMBIGUOUSNAME);
    EXPECT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"More"), nullptr, nullptr, 1, 0, 2, nullptr), E_INVALIDARG);
    components over{u"Circle"};
    EXPECT_EQ(ZCreateCompType(set_, const_cast<LPOLESTR>(u"Extra"), nullptr, 1, 0, over.count(), over.data()),
              TYPE_E_NAMECONFLICT);
    EXPECT_EQ(ZCreateCompType(set_, const_cast<LPOLESTR>(u"Solid"), nullptr, 1, 0, over.count(), over.data()),
              TYPE_E_NAMECONFLICT);
}

TEST_F(ChangeTest, ExtensionModulesMustBeNewOrAlreadyInTheBase) {
    components circle{u"Circle"};
    EXPECT_EQ(ZExtendExtType(set_, nullptr, 1, 0, circle.count(), circle.data()), E_INVALIDARG);
    ASSERT_EQ(ZCreateExtType(set_, nullptr, 1, 0, circle.count(), circle.data()), S_OK);
    EXPECT_EQ(ZCreateExtType(set_, nullptr, 1, 0, circle.count(), circle.data()), TYPE_E_NAMECONFLICT);
    EXPECT_EQ(ZCreateExtType(set_, nullptr, 1, 0, 0, nullptr), E_INVALIDARG);

    // Once the base has __CircleEX, a new change set extends it and may not create it.
    com_ptr<ITypeLib> out = commit();
    ZChangeSet *again = nullptr;
    ASSERT_EQ(ZBeginChgTlb(out.get(), &again), S_OK);
    EXPECT_EQ(ZCreateExtType(again, nullptr, 1, 0, circle.count(), circle.data()), TYPE_E_NAMECONFLICT);
    EXPECT_EQ(ZExtendExtType(again, nullptr, 1, 0, circle.count(), circle.data()), S_OK);
    EXPECT_EQ(ZExtendExtType(again, nullptr, 1, 0, circle.count(), circle.data()), TYPE_E_NAMECONFLICT);
    com_ptr<ICreateTypeLib> final_out = output();
    EXPECT_EQ(ZCommitChgTlb(again, final_out.get(), nullptr, nullptr), S_OK);
}

TEST_F(ChangeTest, ComponentsMustNameTypesOfTheirKinds) {
    struct component_case {
        const char16_t *text;
        HRESULT expected;
    };
    const component_case cases[] = {
        {u"IShape", TYPE_E_WRONGTYPEKIND}, // an interface in the dispatch position
        {u"Nowhere", TYPE_E_ELEMENTNOTFOUND},
        {u"ShapeObj,Shape,Shape", TYPE_E_WRONGTYPEKIND}, // a dispatch interface as the interface
        {u"Shape,Shape,IShape", TYPE_E_WRONGTYPEKIND},   // and as the coclass
        {u"Missing,Shape,IShape", TYPE_E_ELEMENTNOTFOUND},
        {u"ShapeObj,Shape,IShape", S_OK},
    };
    int n = 0;
    for (const component_case &c : cases) {
        components one{c.text};
        std::u16string name = u"Made" + std::u16string(1, static_cast<char16_t>(u'A' + n++));
        EXPECT_EQ(ZCreateCompType(set_, name.data(), nullptr, 1, 0, one.count(), one.data()), c.expected)
            << tt_text(c.text);
    }
    tagZCOMPONENT no_dispatch;
    tagZCOMPONENT *none[] = {&no_dispatch};
    EXPECT_EQ(ZCreateCompType(set_, const_cast<LPOLESTR>(u"Empty"), nullptr, 1, 0, 1, none), E_INVALIDARG);
}

TEST_F(ChangeTest, ADocStringOverrideReachesTheOutput) {
    EXPECT_EQ(ZChgDispIfDocString(set_, color_at, const_cast<LPOLESTR>(u"No")), E_INVALIDARG);
    EXPECT_EQ(ZChgDispIfDocString(set_, 99, const_cast<LPOLESTR>(u"No")), E_INVALIDARG);
    ASSERT_EQ(ZChgDispIfDocString(set_, circle_at, const_cast<LPOLESTR>(u"A round shape")), S_OK);
    com_ptr<ITypeLib> out = commit();
    EXPECT_NE(tt_dump_type(tt_type_named(out.get(), u"Circle").get()).find("doc \"A round shape\""), std::string::npos);
}

TEST_F(ChangeTest, AFailedCommitKeepsTheChangeSetForAnother) {
    ASSERT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"Extra"), nullptr, nullptr, 1, 0, 0, nullptr), S_OK);
    com_ptr<ICreateTypeLib> full = output();
    ASSERT_TRUE(tt_new_type(full.get(), u"Already", TKIND_ENUM));
    EXPECT_EQ(ZCommitChgTlb(set_, full.get(), nullptr, nullptr), E_FAIL);
    EXPECT_EQ(files_in_tmpdir(), 1u);
    // The change set goes on: its additions still bind, and a later commit succeeds.
    EXPECT_EQ(ZCreateDispIf(set_, const_cast<LPOLESTR>(u"Extra"), nullptr, nullptr, 1, 0, 0, nullptr),
              TYPE_E_AMBIGUOUSNAME);
    com_ptr<ITypeLib> out = commit();
    EXPECT_TRUE(tt_type_named(out.get(), u"Extra"));
    EXPECT_EQ(files_in_tmpdir(), 0u);
}

// A base library whose attributes cannot be read.
class unreadable final : public com_object<ITypeLib> {
  public:
    UINT GetTypeInfoCount() override { return 0; }
    HRESULT GetTypeInfo(UINT, ITypeInfo **) override { return TYPE_E_ELEMENTNOTFOUND; }
    HRESULT GetLibAttr(TLIBATTR **) override { return E_ACCESSDENIED; }
    HRESULT GetTypeComp(ITypeComp **) override { return E_NOTIMPL; }
    HRESULT GetDocumentation(INT, BSTR *, BSTR *, DWORD *, BSTR *) override { return E_NOTIMPL; }
    void ReleaseTLibAttr(TLIBATTR *) override {}

  private:
    void *com_interface(REFIID iid) override {
        return iid == IID_IUnknown || iid == IID_ITypeLib ? static_cast<ITypeLib *>(this) : nullptr;
    }
};

TEST(ChangeSet, ABeginThatFailsLeavesNoChangeSet) {
    com_ptr<ITypeLib> base = com_ptr<ITypeLib>::adopt(new unreadable);
    ZChangeSet *set = reinterpret_cast<ZChangeSet *>(1);
    EXPECT_EQ(ZBeginChgTlb(base.get(), &set), E_ACCESSDENIED);
    EXPECT_EQ(set, nullptr); // freed, not left to a caller who has no call to free it
}

TEST(ChangeSet, BeginAndCommitNeedWhatTheyWorkOn) {
    ZChangeSet *set = reinterpret_cast<ZChangeSet *>(1);
    EXPECT_EQ(ZBeginChgTlb(nullptr, &set), E_INVALIDARG);
    EXPECT_EQ(set, nullptr);
    EXPECT_EQ(ZCommitChgTlb(nullptr, nullptr, nullptr, nullptr), E_INVALIDARG);
}
