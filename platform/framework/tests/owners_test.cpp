// Owners, views, styles and the style manager of the framework stand-in, and objcore's insert,
// attach, parent and liveness calls.
#include "platform/framework/corekit.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/persist.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A null object and a refused interface both end as an empty pointer, because the result code is
// dropped. Callers that need the difference call QueryInterface themselves.
template <class I>
com_ptr<I> query(IUnknown *object, REFIID iid) {
    com_ptr<I> out;
    if (object)
        object->QueryInterface(iid, out.put_void());
    return out;
}

// The temporary com_ptr releases its reference at the end of the statement, so the result is a
// borrowed pointer, meant for comparison while something else holds the object. COM gives one
// IUnknown address per object, which makes two different interface pointers comparable.
IUnknown *identity(IUnknown *object) { return query<IUnknown>(object, IID_IUnknown).get(); }

// A graphic of another component: it holds a style when it answers IZStyleHolder.
class holder final : public com_object<IZStyleHolder> {
  public:
    // With styled false the object still has the methods, but com_interface denies IZStyleHolder,
    // so to others it is a graphic that can hold no style.
    explicit holder(bool styled = true) : styled_(styled) {}
    HRESULT SetStyle(IZStyle *s) override {
        style = com_ptr<IZStyle>(s);
        return S_OK;
    }
    // The copy adds a reference and detach hands that one to the caller, so the holder keeps its
    // own. With no style set the caller gets null and still S_OK.
    HRESULT GetStyle(IZStyle **out) override {
        *out = com_ptr<IZStyle>(style).detach();
        return S_OK;
    }
    // The cast takes the same base as com_interface does for IID_IUnknown, so this pointer equals
    // the object's COM identity and can be compared with the pointers that owners and styles
    // report.
    IUnknown *unknown() { return static_cast<IZStyleHolder *>(this); }
    com_ptr<IZStyle> style;

  private:
    void *com_interface(REFIID iid) override {
        if (iid == IID_IUnknown || (iid == IID_IZStyleHolder && styled_))
            return static_cast<IZStyleHolder *>(this);
        return nullptr;
    }
    bool styled_;
};

class Owners : public testing::Test {
  protected:
    // Builds an empty document and walks from it to the parts the tests use: the manager, the
    // default owner, and from the document's root the style manager, which is bound by its member
    // name.
    void SetUp() override {
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "owners.vtd", document_.put(), nullptr),
                  S_OK);
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(default_owner_.put()), S_OK);
        com_ptr<IZOwner> root;
        ASSERT_EQ(ZGetDocumentRoot(manager_.get(), IID_IZOwner, root.put_void()), S_OK);
        // The length is in bytes: twelve characters of two bytes make 24.
        ZMemberRoadmap member(u"StyleManager", 24);
        ASSERT_EQ(root->BindMember(&member, IID_IZStyleManager, styles_.put_void()), S_OK);
    }
    // Runs before the fixture's members are destroyed, so the com_ptrs below may still hold the
    // document at this point.
    void TearDown() override { zfw_reset(); }

    // Lists members in the enumerator's order. Next hands out a counted reference, which is
    // released at once, so the returned pointers are borrowed and good for comparison while the
    // test or the document holds the objects.
    std::vector<IUnknown *> members_of(IUnknown *owner) {
        com_ptr<IEnumUnknown> e;
        EXPECT_EQ(query<IZOwner>(owner, IID_IZOwner)->EnumMembers(e.put()), S_OK);
        std::vector<IUnknown *> out;
        IUnknown *m = nullptr;
        ULONG fetched = 0;
        while (e->Next(1, &m, &fetched) == S_OK) {
            out.push_back(m);
            m->Release();
        }
        return out;
    }
    // Makes a holder and stores it under the given owner, or under none with ZPERSIST_NO_OWNER.
    // The checks are EXPECT because a gtest ASSERT can't be used in a function that returns a
    // value.
    com_ptr<holder> stored(IUnknown *owner) {
        com_ptr<holder> h = com_ptr<holder>::adopt(new holder);
        static const BYTE none[16] = {};
        EXPECT_EQ(manager_->StoreObject(h->unknown(), nullptr, owner, none), S_OK);
        return h;
    }

    com_ptr<IUnknown> document_, default_owner_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IZStyleManager> styles_;
};

} // namespace

TEST_F(Owners, StoredAndInsertedObjectsAreTheirOwnersMembers) {
    com_ptr<holder> a = stored(default_owner_.get()), b = stored(ZPERSIST_NO_OWNER);
    EXPECT_EQ(members_of(default_owner_.get()), std::vector<IUnknown *>{a->unknown()});
    com_ptr<IUnknown> owner;
    ASSERT_EQ(ZPersistGetOwner(a->unknown(), owner.put()), S_OK);
    EXPECT_EQ(identity(owner.get()), identity(default_owner_.get()));
    EXPECT_EQ(ZPersistGetOwner(b->unknown(), owner.put()), S_FALSE);
    EXPECT_EQ(ZPersistGetOwner(nullptr, owner.put()), S_FALSE); // no owner of the moment

    // Inserting moves a stored object and stores a new one.
    com_ptr<IUnknown> other;
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    // The object a changes owner without being stored anew: the default owner's list is empty
    // afterwards, and a stands first in the new owner's list, before c, which joins later.
    ASSERT_EQ(ZObjInsert(other.get(), a->unknown()), S_OK);
    EXPECT_TRUE(members_of(default_owner_.get()).empty());
    com_ptr<holder> c = com_ptr<holder>::adopt(new holder);
    ASSERT_EQ(ZObjInsert(other.get(), c->unknown()), S_OK);
    EXPECT_EQ(ZPersistIsStored(c->unknown()), 1);
    EXPECT_EQ(members_of(other.get()), (std::vector<IUnknown *>{a->unknown(), c->unknown()}));
    com_ptr<IDispatch> parent;
    ASSERT_EQ(ZObjGetParent(c->unknown(), parent.put()), S_OK);
    EXPECT_EQ(identity(parent.get()), identity(other.get()));

    // An owner of no document of ours, or a graphic of another document, is refused.
    com_ptr<holder> foreign = com_ptr<holder>::adopt(new holder);
    // Being a COM object is not enough: the holder is not an owner, so the insert is refused with
    // E_INVALIDARG, while a null owner further down gives E_POINTER.
    EXPECT_EQ(ZObjInsert(foreign->unknown(), c->unknown()), E_INVALIDARG);
    com_ptr<IUnknown> second;
    ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "second.vtd", second.put(), nullptr), S_OK);
    com_ptr<IUnknown> second_owner;
    query<IZPersistManager>(second.get(), IID_IZPersistManager)->GetDefaultOwner(second_owner.put());
    // The owner is a real one here, but c is already stored in the first document, and an insert
    // does not carry an object from one document to another.
    EXPECT_EQ(ZObjInsert(second_owner.get(), c->unknown()), E_INVALIDARG);
    EXPECT_EQ(ZObjInsert(nullptr, c->unknown()), E_POINTER);
}

TEST_F(Owners, TheActiveViewIsTheFirstUntilAnotherIsMadeActive) {
    zfw_run_application(document_.get());
    // The returned reference is already counted, so it is adopted; a plain com_ptr would add a
    // second one that nobody releases.
    com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    com_ptr<IUnknown> view, shown;
    ASSERT_EQ(app->GetActiveView(view.put()), S_OK);
    ASSERT_EQ(query<IZView>(view.get(), IID_IZView)->GetGraphicsOwner(shown.put()), S_OK);
    EXPECT_EQ(identity(shown.get()), identity(default_owner_.get()));

    com_ptr<IUnknown> other, second;
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    ASSERT_EQ(zfw_add_view(document_.get(), other.get(), second.put()), S_OK);
    EXPECT_EQ(zfw_add_view(document_.get(), view.get(), shown.put()), E_INVALIDARG); // not an owner
    zfw_set_active_view(second.get());
    ASSERT_EQ(app->GetActiveView(view.put()), S_OK);
    EXPECT_EQ(identity(view.get()), identity(second.get()));
    // Null takes the choice back. The check is just that the second view is no longer the active
    // one.
    zfw_set_active_view(nullptr);
    ASSERT_EQ(app->GetActiveView(view.put()), S_OK);
    EXPECT_NE(identity(view.get()), identity(second.get()));

    // The persistence library finds a view's document.
    com_ptr<IZPersistManager> of_view;
    ASSERT_EQ(ZPersistGetManager(view.get(), of_view.put()), S_OK);
    EXPECT_EQ(of_view.get(), manager_.get());
    com_ptr<IDispatch> scripted;
    EXPECT_EQ(app.query(IID_IDispatch, &scripted), S_OK);
}

TEST_F(Owners, AFieldThatNamesAnOwnerIsClearedWhenItsDocumentEnds) {
    IUnknown *field = nullptr;
    // ZObjAttach fills the field and notes its address. The document writes null there when it
    // ends, so the variable must live until then or be detached first. The field does not keep the
    // document alive.
    ASSERT_EQ(ZObjAttach(default_owner_.get(), &field), S_OK);
    EXPECT_EQ(field, default_owner_.get());
    IUnknown *forgotten = nullptr;
    ASSERT_EQ(ZObjAttach(default_owner_.get(), &forgotten), S_OK);
    ASSERT_EQ(ZObjAttach(nullptr, &forgotten), S_OK); // forgets it: the document leaves it alone
    EXPECT_EQ(forgotten, nullptr);
    // The value 8 is a marker that is never followed. Had the document still known the field, it
    // would have overwritten the marker with null.
    forgotten = reinterpret_cast<IUnknown *>(8);
    // Borrowed: after styles_ is reset this is just an address, and ZObjIsLive is the one call
    // that still gets it.
    IUnknown *manager_identity = identity(styles_.get());
    EXPECT_TRUE(ZObjIsLive(manager_identity));
    EXPECT_TRUE(ZObjIsLive(styles_.get()));

    // The fixture's references go one by one, since the checks below need the document to have
    // really ended.
    default_owner_.reset();
    manager_.reset();
    styles_.reset();
    document_.reset();
    EXPECT_EQ(field, nullptr);
    EXPECT_EQ(forgotten, reinterpret_cast<IUnknown *>(8));
    EXPECT_FALSE(ZObjIsLive(manager_identity));
}

TEST_F(Owners, TheStyleManagerKeepsStylesByClassAndName) {
    com_ptr<IZStyle> current;
    ASSERT_EQ(styles_->GetCurrentStyle(CLSID_ZStyle3d, current.put()), S_OK);
    EXPECT_EQ(styles_->GetCurrentStyle(CLSID_ZDefaultStyle1, current.put()), ZFW_E_NOOBJECT);
    // The failed call before was given the same pointer to fill, so the style is fetched again
    // before it is used.
    ASSERT_EQ(styles_->GetCurrentStyle(CLSID_ZStyle3d, current.put()), S_OK);
    BSTR name = SysAllocString(u"Default");
    com_ptr<IZStyle> found;
    ASSERT_EQ(styles_->FindStyle(name, CLSID_ZStyle3d, found.put()), S_OK);
    EXPECT_EQ(found.get(), current.get());
    EXPECT_EQ(styles_->FindStyle(name, CLSID_ZDefaultStyle2, found.put()), ZFW_E_NOOBJECT);
    SysFreeString(name);

    ULONG bytes = 0;
    // A null buffer asks for the size, which comes back in bytes: (7 + 1) * 2 = 16.
    ASSERT_EQ(styles_->GetStyleName(current.get(), nullptr, &bytes), S_OK);
    EXPECT_EQ(bytes, 16u); // seven characters and the terminator
    OLECHAR small[4];
    // Four characters are 8 bytes of room, less than the 16 needed, so the name is refused rather
    // than cut short. The buffer of eight characters below fits exactly.
    ULONG room = sizeof small;
    EXPECT_EQ(styles_->GetStyleName(current.get(), small, &room), E_INVALIDARG);
    OLECHAR text[8];
    room = sizeof text;
    ASSERT_EQ(styles_->GetStyleName(current.get(), text, &room), S_OK);
    EXPECT_EQ(std::u16string(text), u"Default");

    // A style made by class identifier is taken in place of the one it was derived from.
    com_ptr<IZStyleData> made;
    ASSERT_EQ(ZCoCreateInstance(CLSID_ZStyle3d, nullptr, CLSCTX_INPROC_SERVER, IID_IZStyle3dData, made.put_void(), 1),
              S_OK);
    com_ptr<IZStyle> taken;
    // Registration keeps the object it is given and makes no copy: taken and made have one
    // identity. The base style becomes its owner under ZSTYLE_RELATION, and the name read back
    // below is the base's, "Default".
    ASSERT_EQ(styles_->RegisterStyle(current.get(), made.get(), taken.put()), S_OK);
    EXPECT_EQ(identity(taken.get()), identity(made.get()));
    com_ptr<IZStyle> again;
    EXPECT_EQ(styles_->RegisterStyle(current.get(), made.get(), again.put()), E_INVALIDARG); // taken already
    com_ptr<IUnknown> owner;
    ASSERT_EQ(query<IZOwnedObject>(taken.get(), IID_IZOwnedObject)->GetOwner(ZSTYLE_RELATION, owner.put()), S_OK);
    EXPECT_EQ(identity(owner.get()), identity(current.get()));
    ZObjectId id = 0;
    EXPECT_EQ(manager_->GetObjectId(taken.get(), &id, nullptr), S_OK); // stored: graphics keep its handle
    room = sizeof text;
    ASSERT_EQ(styles_->GetStyleName(taken.get(), text, &room), S_OK);
    EXPECT_EQ(std::u16string(text), u"Default");
    com_ptr<IDispatch> parent;
    ASSERT_EQ(ZObjGetParent(styles_.get(), parent.put()), S_OK); // the root

    com_ptr<IUnknown> unknown_class;
    EXPECT_EQ(ZCoCreateInstance(CLSID_ZDefaultStyle1, nullptr, 1, IID_IZStyle3dData, unknown_class.put_void(), 1),
              E_NOINTERFACE); // only 3D styles hold 3D data
    com_ptr<holder> outer = com_ptr<holder>::adopt(new holder);
    // IID_IUnknown is the interface COM requires when aggregating, so the refusal is about
    // aggregation itself and not about the interface asked for.
    EXPECT_EQ(ZCoCreateInstance(CLSID_ZStyle3d, outer->unknown(), 1, IID_IUnknown, unknown_class.put_void(), 1),
              CLASS_E_NOAGGREGATION);
}

TEST_F(Owners, JoiningAStylesMembersMakesItTheHoldersStyle) {
    com_ptr<IZStyle> first, second;
    ASSERT_EQ(zfw_add_style(document_.get(), CLSID_ZStyle3d, u"First", false, first.put()), S_OK);
    ASSERT_EQ(zfw_add_style(document_.get(), CLSID_ZStyle3d, u"Second", false, second.put()), S_OK);
    com_ptr<holder> h = stored(default_owner_.get());
    com_ptr<holder> plain = com_ptr<holder>::adopt(new holder(false));
    ASSERT_EQ(query<IZStyleMembers>(first.get(), IID_IZStyleMembers)->AddMember(h->unknown()), S_OK);
    EXPECT_EQ(h->style.get(), first.get());
    // A holder is a member of one style at a time: joining the second sets the holder's style and
    // also takes it out of the first one's members.
    ASSERT_EQ(query<IZStyleMembers>(second.get(), IID_IZStyleMembers)->AddMember(h->unknown()), S_OK);
    EXPECT_EQ(h->style.get(), second.get());
    EXPECT_TRUE(zfw_style_members(first.get()).empty());
    EXPECT_EQ(zfw_style_members(second.get()), std::vector<IUnknown *>{h->unknown()});
    // An object without IZStyleHolder can't be told its style, yet it is accepted and counted as a
    // member.
    EXPECT_EQ(query<IZStyleMembers>(second.get(), IID_IZStyleMembers)->AddMember(plain->unknown()), S_OK);
    EXPECT_EQ(zfw_style_members(second.get()).size(), 2u);
    // The document keeps the stored holder and the holder keeps the style, so this link is cut
    // before the fixture goes.
    h->style.reset();
}

TEST_F(Owners, AStylesDataIsCopiedInAndOut) {
    com_ptr<IZStyle> current;
    ASSERT_EQ(styles_->GetCurrentStyle(CLSID_ZStyle3d, current.put()), S_OK);
    com_ptr<IZStyleData> data = query<IZStyleData>(current.get(), IID_IZStyle3dData);
    ZStyleColor color{3, 0x123456, 1, -1, 1.0f};
    // The block points at one colour record and has no material; null pointers are allowed and are
    // read back as null.
    ZStyle3dData written{1, 4, &color, nullptr, nullptr};
    ASSERT_EQ(data->WriteData(&written), S_OK);
    color.color = 0; // the style kept its own copy
    // Null asks ReadData to allocate the block. A block that is passed in again is filled anew in
    // the same place, which is why block can still be used after the second read.
    void *read = nullptr;
    ASSERT_EQ(data->ReadData(&read), S_OK);
    auto *block = static_cast<ZStyle3dData *>(read);
    EXPECT_EQ(block->flag, 1u);
    EXPECT_EQ(block->mode, 4u);
    ASSERT_NE(block->color, nullptr);
    EXPECT_NE(block->color, &color);
    EXPECT_EQ(block->color->color, 0x123456u);
    EXPECT_EQ(block->material, nullptr);
    // Read again into the same block: its records are replaced, not leaked.
    ASSERT_EQ(data->ReadData(&read), S_OK);
    // The caller owns the block and its records. The colour goes first, because its address is
    // read from the block.
    CoTaskMemFree(block->color);
    CoTaskMemFree(block);
    DWORD mask = 0x40;
    ASSERT_EQ(data->NotifyChange(&mask), S_OK);
    EXPECT_EQ(zfw_style_changes(current.get()), std::vector<DWORD>{0x40});
}

TEST_F(Owners, UnregisteredStyleInterfacesAreNotAnswered) {
    constexpr IID nobody{0x3b7c6a10, 0x5e2d, 0x4f81, {0x9a, 0x44, 0x1c, 0x0d, 0x2e, 0x3f, 0x4a, 0x99}};
    com_ptr<IZStyle> current;
    ASSERT_EQ(styles_->GetCurrentStyle(CLSID_ZStyle3d, current.put()), S_OK);
    // Starts as a non-null marker, so that the null check shows the failed query cleared it.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(ZHelperQueryStyleExtension(current.get(), nobody, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    com_ptr<holder> h = stored(default_owner_.get());
    // The style is set directly, without joining its members, so that the helper has a style to go
    // to from the graphic.
    h->style = current;
    EXPECT_EQ(ZHelperQueryStyleInterface(h->unknown(), nobody, &out), E_NOINTERFACE);
    EXPECT_EQ(current->QueryInterface(nobody, &out), E_NOINTERFACE);
    h->style.reset();
}

TEST_F(Owners, AViewHoldsTheViewStyleItJoins) {
    com_ptr<IUnknown> view;
    ASSERT_EQ(zfw_add_view(document_.get(), default_owner_.get(), view.put()), S_OK);
    com_ptr<IZStyleHolder> holder = query<IZStyleHolder>(view.get(), IID_IZStyleHolder);
    ASSERT_TRUE(holder);
    com_ptr<IZStyle> style;
    EXPECT_EQ(holder->GetStyle(style.put()), S_FALSE);
    EXPECT_FALSE(style);

    com_ptr<IZStyle> lit;
    // The true argument makes the new style the current one of its class, as GetCurrentStyle shows
    // at the end of the test.
    ASSERT_EQ(zfw_add_style(document_.get(), CLSID_ZViewStyle, u"Lit", true, lit.put()), S_OK);
    ASSERT_EQ(query<IZStyleMembers>(lit.get(), IID_IZStyleMembers)->AddMember(view.get()), S_OK);
    ASSERT_EQ(holder->GetStyle(style.put()), S_OK);
    EXPECT_EQ(style.get(), lit.get());
    EXPECT_EQ(zfw_style_members(lit.get()), std::vector<IUnknown *>{identity(view.get())});
    // A view's document is its style manager's.
    com_ptr<IZStyle> found;
    EXPECT_EQ(styles_->GetCurrentStyle(CLSID_ZViewStyle, found.put()), S_OK);
    EXPECT_EQ(found.get(), lit.get());
}

TEST_F(Owners, AViewStylesDataAndLightsAreCopiedInAndOut) {
    com_ptr<IZStyle> style;
    ASSERT_EQ(zfw_add_style(document_.get(), CLSID_ZViewStyle, u"Lit", false, style.put()), S_OK);
    // The two kinds of style data are kept apart: a view style answers its own data interface and
    // not the 3D one.
    EXPECT_FALSE(query<IZStyleData>(style.get(), IID_IZStyle3dData));
    com_ptr<IZStyleData> data = query<IZStyleData>(style.get(), IID_IZViewStyleData);
    ASSERT_TRUE(data);
    ZViewLight lights[2] = {{1, 0, 0, 0.5f, 0.25f}, {0, 1, 0, 0.75f, 0.125f}};
    ZViewStyleData written{7, 3, -8, 2, 16, 20, 24, 2, lights, {0.2f, 0.7f, 0.4f}, 1, 0.5f};
    ASSERT_EQ(data->WriteData(&written), S_OK);
    lights[1].green = 0; // the style kept its own copy
    void *read = nullptr;
    ASSERT_EQ(data->ReadData(&read), S_OK);
    auto *block = static_cast<ZViewStyleData *>(read);
    EXPECT_EQ(block->word0, 7u);
    EXPECT_EQ(block->value8, -8);
    EXPECT_EQ(block->ambient[1], 0.7f);
    EXPECT_EQ(block->value52, 0.5f);
    ASSERT_EQ(block->light_count, 2u);
    // An ASSERT, because block->lights is freed below: if it were the test's own array, the test
    // has to stop before that.
    ASSERT_NE(block->lights, lights);
    EXPECT_EQ(block->lights[1].green, 1.0f);
    // Read again into the same block: its lights are replaced, not leaked.
    ASSERT_EQ(data->ReadData(&read), S_OK);
    CoTaskMemFree(block->lights);
    CoTaskMemFree(block);

    ZViewStyleData broken{};
    // A count of 1 with a null array contradicts itself, and the write is refused.
    broken.light_count = 1;
    EXPECT_EQ(data->WriteData(&broken), E_INVALIDARG);
}
