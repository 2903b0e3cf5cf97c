// The style helper kit and stylehelp3d's three classes, reached through a copy of the build
// tree's registry, over a document of the framework stand-in with graphics of shapecore3d.
#include "styles/stylekit.h"
#include "styles/style_interfaces.h"
#include "styles/tests/style_testing.h"

#include "geom/types/gtype_exports.h"
#include "platform/framework/helper.h"
#include "platform/framework/objcore.h"
#include "platform/framework/objfactory.h"
#include "platform/framework/relnet.h"
#include "platform/com/tests/registry_copy.h"
#include "platform/framework/vtd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace {

// A copy of the build tree's registry, where the servers registered their classes.
testing::Environment *const registry = testing::AddGlobalTestEnvironment(
    new registry_copy_environment("stylehelp3d_test", {}));

// The creation result is dropped: a class that can't be created shows as a null pointer, which
// SetUp tests before it uses the graphic.
com_ptr<IUnknown> create(REFCLSID clsid) {
    com_ptr<IUnknown> made;
    CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, made.put_void());
    return made;
}

// A block that frees itself.
struct block_holder {
    // The block is made before any read, so its address can be handed to ReadData, and it is freed
    // at the end of the scope even when an ASSERT leaves the test early.
    ZStyle3dData *block = style_block_new();
    ~block_holder() { style_block_free(block); }
    ZStyle3dData &operator*() { return *block; }
    ZStyle3dData *operator->() { return block; }
};

// Asks the style itself for its data on every call, past any automation object attached to it.
// That is how a test tells what has been written from what an object still holds in an open edit
// bracket.
block_holder read(IUnknown *style) {
    block_holder b;
    EXPECT_EQ(query<IZStyleData>(style, IID_IZStyle3dData)->ReadData(reinterpret_cast<void **>(&b.block)), S_OK);
    return b;
}

// An object stored in the document that holds no style.
class plain_object final : public com_object<IUnknown> {
    // IUnknown is the only interface answered, so a query for IZStyleHolder fails and the object
    // can stand for something that can't take a style.
    void *com_interface(REFIID iid) override { return iid == IID_IUnknown ? this : nullptr; }
};

// A running application with an empty document, a line graphic of shapecore3d in its default
// owner (without a style yet) and the document's current 3D style.
class Styles : public testing::Test {
  protected:
    // The order matters: the relation state is cleared before the document exists, the document
    // must run before its managers are asked for, and the graphic is put into the default owner
    // before the style manager is looked up through it.
    void SetUp() override {
        zrel_reset();
        ASSERT_EQ(zfw_parse_document(R"({"classes": [], "objects": []})", "styles.vtd", document_.put(), nullptr),
                  S_OK);
        zfw_run_application(document_.get());
        ASSERT_EQ(document_.query(IID_IZPersistManager, &manager_), S_OK);
        ASSERT_EQ(manager_->GetDefaultOwner(owner_.put()), S_OK);
        graphic_ = create(CLSID_ZGTypeLine);
        ASSERT_TRUE(graphic_);
        ASSERT_EQ(ZObjInsert(owner_.get(), graphic_.get()), S_OK);
        ASSERT_EQ(GetStyleManager(graphic_.get(), styles_.put()), S_OK);
        ASSERT_EQ(styles_->GetCurrentStyle(CLSID_ZStyle3d, current_.put()), S_OK);
    }
    // The members are released here because the fixture's destructor runs only after TearDown. A
    // reference still held at the end would keep a server's object counter above zero and fail the
    // two unload checks.
    void TearDown() override {
        current_.reset();
        styles_.reset();
        graphic_.reset();
        owner_.reset();
        manager_.reset();
        document_.reset();
        zfw_reset();
        zrel_reset();
        EXPECT_EQ(can_unload(CLSID_ZStyle3dAuto), S_OK); // nothing outlives the document
        EXPECT_EQ(can_unload(CLSID_ZGTypeLine), S_OK);
    }

    // Asks the server of a class for its DllCanUnloadNow answer, which for the style server comes
    // from its object and lock counters. LoadLibraryA adds a reference to a module already loaded,
    // and FreeLibrary gives that one back, so the check leaves the module as it was. A server or
    // export that can't be found answers E_FAIL.
    static HRESULT can_unload(REFCLSID served) {
        std::string path;
        if (FAILED(com_server_library(served, &path)))
            return E_FAIL;
        HMODULE module = LoadLibraryA(path.c_str());
        auto can = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
        HRESULT hr = can ? can() : E_FAIL;
        FreeLibrary(module);
        return hr;
    }

    // The result of GetStyle is ignored, so the pointer stays null when no style is handed out;
    // callers compare identities rather than result codes.
    com_ptr<IZStyle> style_of(IUnknown *holder) {
        com_ptr<IZStyle> style;
        query<IZStyleHolder>(holder, IID_IZStyleHolder)->GetStyle(style.put());
        return style;
    }
    // The extension of class cls attached to host, as interface iid.
    template <class I>
    com_ptr<I> extension(REFCLSID cls, IUnknown *host, REFIID iid) {
        // EXPECT is used here and in add_style because gtest's ASSERT macros return without a
        // value and so can't stand in a function that returns one.
        com_ptr<IUnknown> made;
        EXPECT_EQ(ZHelperGetExtension(cls, host, made.put()), S_OK);
        return query<I>(made.get(), iid);
    }
    // By default the new style is not made the current one of its class, so a test can add styles
    // and still count on current_ as the target of the current-style calls.
    com_ptr<IZStyle> add_style(const char16_t *name, REFCLSID cls = CLSID_ZStyle3d, bool current = false) {
        com_ptr<IZStyle> style;
        EXPECT_EQ(zfw_add_style(document_.get(), cls, name, current, style.put()), S_OK);
        return style;
    }

    com_ptr<IUnknown> document_, owner_, graphic_;
    com_ptr<IZPersistManager> manager_;
    com_ptr<IZStyleManager> styles_;
    com_ptr<IZStyle> current_;
};

// Apart from the colour, these are the values EnsureStyleColor gives a new record. The colour
// keeps red in its low byte: 0x0000FF is pure red and 0x00FFFF is red with green.
ZStyleColor color_record(DWORD rgb) { return {3, rgb, 1, -1, 1.0f}; }

} // namespace

// ---- the kit ----

TEST(StyleKit, DifferenceMasks) {
    // The two base records are templates only: every case compares two blocks that start equal and
    // differ by one change to the second.
    ZStyleColor color = color_record(0x102030);
    ZStyleMaterial material{};
    struct mask_case {
        const char *what;
        void (*change)(ZStyle3dData &b);
        DWORD mask;
    };
    // A record present on one side only gives a single bit, 0x4 or 0x200, and none of its fields
    // are reported. Material float n has the bit 0x800 << (n - 1), so float 14 gives 0x800 << 13 =
    // 0x1000000. The NaN case gives 0, which a plain != test of the factors would not.
    const mask_case cases[] = {
        {"identical", [](ZStyle3dData &) {}, 0},
        {"flag", [](ZStyle3dData &b) { b.flag = 1; }, 0x1},
        {"mode", [](ZStyle3dData &b) { b.mode = 3; }, 0x2},
        {"one colour record", [](ZStyle3dData &b) { b.color = nullptr; }, 0x4},
        {"colour", [](ZStyle3dData &b) { b.color->color = 0x102031; }, 0x10},
        {"colour flag bits 0-1", [](ZStyle3dData &b) { b.color->flags = 1; }, 0x10},
        {"short 2", [](ZStyle3dData &b) { b.color->short2 = 7; }, 0x20},
        {"short 1 only", [](ZStyle3dData &b) { b.color->short1 = 2; }, 0x40},
        {"factor", [](ZStyle3dData &b) { b.color->factor = 2.0f; }, 0x80},
        {"a NaN factor compares equal",
         [](ZStyle3dData &b) { b.color->factor = std::numeric_limits<float>::quiet_NaN(); }, 0},
        {"colour code bits 2-3", [](ZStyle3dData &b) { b.color->flags = 3 | 4; }, 0x100},
        {"one material record", [](ZStyle3dData &b) { b.material = nullptr; }, 0x200},
        {"material flags", [](ZStyle3dData &b) { b.material->flags = 1; }, 0x400},
        {"material float 1", [](ZStyle3dData &b) { b.material->values[0] = 0.25f; }, 0x800},
        {"material float 14", [](ZStyle3dData &b) { b.material->values[13] = 0.25f; }, 0x1000000},
        {"the last material word is not compared", [](ZStyle3dData &b) { b.material->values[14] = 0.25f; }, 0},
    };
    for (const mask_case &c : cases) {
        // Fresh copies for each case, because a change writes through the block's record pointers
        // and would otherwise carry over into the next comparison.
        ZStyleColor color_a = color, color_b = color;
        ZStyleMaterial material_a = material, material_b = material;
        ZStyle3dData a{0, 0, &color_a, &material_a, nullptr}, b{0, 0, &color_b, &material_b, nullptr};
        c.change(b);
        EXPECT_EQ(StyleDifference(a, b), c.mask) << c.what;
    }
}

// The two Ensure functions fill in a missing record, and what they put there depends on the other
// record: a new material takes its first three values from the colour when there is one.
TEST(StyleKit, RecordsAreMadeWithTheirDefaults) {
    block_holder b;
    ASSERT_EQ(EnsureStyleColor(b.block), S_OK);
    EXPECT_EQ(b->color->flags, 3u);
    EXPECT_EQ(b->color->color, 0x808080u);
    EXPECT_EQ(b->color->short1, 1);
    EXPECT_EQ(b->color->short2, -1);
    EXPECT_EQ(b->color->factor, 1.0f);

    block_holder red;
    // The record comes from the COM task allocator and not from the stack, because the holder's
    // destructor passes the whole block, this record included, to style_block_free.
    red->color = static_cast<ZStyleColor *>(CoTaskMemAlloc(sizeof(ZStyleColor)));
    *red->color = color_record(0x0000FF);
    ASSERT_EQ(EnsureStyleMaterial(red.block), S_OK);
    // The first three values are the colour's components divided by 255: 0x0000FF gives 255 / 255
    // = 1 for red and 0 for green and blue.
    EXPECT_FLOAT_EQ(red->material->values[0], 1.0f);
    EXPECT_FLOAT_EQ(red->material->values[1], 0.0f);
    EXPECT_FLOAT_EQ(red->material->values[2], 0.0f);
    // These are values 3 to 14. The last of them, index 14, gets a default like the others
    // although StyleDifference leaves it out.
    const float rest[12] = {0.6f, 0.6f, 0.6f, 0.1f, 0.1f, 0.1f, 0.0f, 0.0f, 0.0f, 0.9f, 1.0f, 0.0f};
    for (int i = 0; i < 12; ++i)
        EXPECT_FLOAT_EQ(red->material->values[3 + i], rest[i]) << i;

    block_holder grey;
    ASSERT_EQ(EnsureStyleMaterial(grey.block), S_OK); // no colour record: 0.5 each
    ASSERT_EQ(EnsureStyleColor(grey.block), S_OK);
    EXPECT_EQ(grey->color->color, 0x808080u); // 0.5 * 255 + 0.5 = 128
    // A second call must keep the record that is there; a new one would lose the fields already
    // set and leave this pointer dangling.
    ZStyleColor *kept = grey->color;
    EXPECT_EQ(EnsureStyleColor(grey.block), S_OK);
    EXPECT_EQ(grey->color, kept);
}

TEST_F(Styles, AssigningTheCurrentStyleOfAClassOrTheDefault) {
    EXPECT_EQ(AssignCurrent3dStyle(graphic_.get()), S_OK);
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(current_.get()));
    // Membership is checked from the style's side as well, since the holder's own answer alone
    // would not show that the style lists it.
    EXPECT_EQ(zfw_style_members(current_.get()), std::vector<IUnknown *>{identity(graphic_.get())});
    ASSERT_FALSE(zrel_evaluated().empty());
    EXPECT_EQ(zrel_evaluated()[0].kind, zrel_notification::MODIFIED);
    EXPECT_EQ(zrel_evaluated()[0].iid, IID_IZStyleHolder);

    // Without a class: the first default style class when it has a current style, else the second.
    com_ptr<IZStyle> second = add_style(u"Second", CLSID_ZDefaultStyle2, true);
    // Only the second default class has a current style at this point, so the search passes over
    // the first. Once the first has one too, the same call picks that instead.
    EXPECT_EQ(AssignCurrentStyle(graphic_.get(), nullptr, 0, 1), S_OK);
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(second.get()));
    com_ptr<IZStyle> first = add_style(u"First", CLSID_ZDefaultStyle1, true);
    EXPECT_EQ(AssignCurrentStyle(graphic_.get(), nullptr, 0, 1), S_OK);
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(first.get()));
    EXPECT_TRUE(zfw_style_members(second.get()).empty()); // it left the other style

    // No current style of the class: its failure, after a recompute, and nothing changes.
    EXPECT_EQ(AssignCurrentStyle(graphic_.get(), &CLSID_ZDefaultStyle2, 0, 0), S_OK);
    zfw_set_current_style(document_.get(), CLSID_ZStyle3d, nullptr);
    EXPECT_EQ(AssignCurrentStyle(graphic_.get(), &CLSID_ZStyle3d, 1, 0), ZFW_E_NOOBJECT);
    // With the last argument set, the failed lookup is hidden behind the recompute's result, so
    // S_OK does not prove that the holder moved. The identity check after it shows that the
    // graphic kept its style.
    EXPECT_EQ(AssignCurrentStyle(graphic_.get(), &CLSID_ZStyle3d, 1, 1), S_OK); // the recompute's answer
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(second.get()));

    // adopt takes over the reference the new object starts with. An object that is no style holder
    // is answered with S_FALSE, which is not a failure, so code that tests with FAILED goes on.
    com_ptr<plain_object> plain = com_ptr<plain_object>::adopt(new plain_object);
    EXPECT_EQ(AssignCurrent3dStyle(plain.get()), S_FALSE);
}

TEST_F(Styles, ANewStyleFromDataIsOwnedByTheOldOneAndTakesTheHolder) {
    style_facet<style3d_kind> facet;
    facet.holder = graphic_.get();
    // A holder without a style is told apart by S_FALSE, with the facet's block still null; a
    // caller must therefore test for S_OK before it touches the block.
    EXPECT_EQ(LoadHolderStyle(facet, nullptr), S_FALSE); // no style yet
    EXPECT_EQ(facet.block, nullptr);
    ASSERT_EQ(AssignCurrent3dStyle(graphic_.get()), S_OK);
    com_ptr<IZStyle> old;
    ASSERT_EQ(LoadHolderStyle(facet, old.put()), S_OK);
    EXPECT_EQ(identity(old.get()), identity(current_.get()));
    ASSERT_NE(facet.block, nullptr);
    // The block is the facet's own copy of the data, so this edit reaches no style until
    // CreateStyleFromData makes a new one from it.
    facet.block->mode = 7;
    ASSERT_EQ(CreateStyleFromData(facet, old.get()), S_OK);
    com_ptr<IZStyle> made = style_of(graphic_.get());
    ASSERT_NE(identity(made.get()), identity(current_.get()));
    EXPECT_EQ(read(made.get())->mode, 7u);
    EXPECT_EQ(read(current_.get())->mode, 0u); // the old style is untouched
    com_ptr<IUnknown> owner;
    // The style relation is what style_data follows when it reports a change: it asks for this
    // owner and compares the written block with the owner's data.
    ASSERT_EQ(query<IZOwnedObject>(made.get(), IID_IZOwnedObject)->GetOwner(ZSTYLE_RELATION, owner.put()), S_OK);
    EXPECT_EQ(identity(owner.get()), identity(current_.get()));
    // In the servers style_holder frees the facet's block when it is dropped; a facet used on its
    // own leaves that to its user.
    style_block_free(facet.block);
}

// ---- ZStyle3dAuto over a style ----

TEST_F(Styles, TheStyleAutomationObjectReadsAndChangesAStyle) {
    com_ptr<IZStyle3dAuto> style = extension<IZStyle3dAuto>(CLSID_ZStyle3dAuto, current_.get(), IID_IZStyle3dAuto);
    ASSERT_TRUE(style);
    float red = 0;
    ASSERT_EQ(style->get_Red(&red), S_OK);
    // Reading a missing colour record answers the default grey, 0x80 or 128 in each component, so
    // 128 / 255 is about 0.502 and not exactly 0.5.
    EXPECT_FLOAT_EQ(red, 128 / 255.0f); // no colour record
    LONG mode = -1;
    // 11 is the highest mode accepted. A refused put does not mark the data as changed, so nothing
    // is written back and the style still has mode 0.
    EXPECT_EQ(style->put_Mode(12), E_INVALIDARG);
    EXPECT_EQ(style->get_Mode(&mode), S_OK);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(style->put_Mode(11), S_OK);
    EXPECT_EQ(read(current_.get())->mode, 11u);

    struct put_case {
        const char *what;
        HRESULT (*put)(IZStyle3dAuto *);
        HRESULT answer;
    };
    // The cases run in order on one style, so the accepted values add up and the refused ones must
    // leave no trace. Negative zero passes for red, whose range includes 0, but fails for the
    // factor, which must be greater than 0.
    const put_case puts[] = {
        {"flag 2", [](IZStyle3dAuto *s) { return s->put_Flag(2); }, E_INVALIDARG},
        {"flag 1", [](IZStyle3dAuto *s) { return s->put_Flag(1); }, S_OK},
        {"red above 1", [](IZStyle3dAuto *s) { return s->put_Red(1.01f); }, E_INVALIDARG},
        {"red negative", [](IZStyle3dAuto *s) { return s->put_Red(-0.1f); }, E_INVALIDARG},
        {"red NaN", [](IZStyle3dAuto *s) { return s->put_Red(std::nanf("")); }, E_INVALIDARG},
        {"red -0", [](IZStyle3dAuto *s) { return s->put_Red(-0.0f); }, S_OK},
        {"factor 0", [](IZStyle3dAuto *s) { return s->put_Factor(0.0f); }, E_INVALIDARG},
        {"factor -0", [](IZStyle3dAuto *s) { return s->put_Factor(-0.0f); }, E_INVALIDARG},
        {"factor negative", [](IZStyle3dAuto *s) { return s->put_Factor(-2.0f); }, E_INVALIDARG},
        {"factor 2", [](IZStyle3dAuto *s) { return s->put_Factor(2.0f); }, S_OK},
        {"code 3", [](IZStyle3dAuto *s) { return s->put_Code(3); }, E_INVALIDARG},
        {"code 2", [](IZStyle3dAuto *s) { return s->put_Code(2); }, S_OK},
        {"triple with one component above 1", [](IZStyle3dAuto *s) { return s->SetTripleB(0.1f, 2.0f, 0.1f); },
         E_INVALIDARG},
    };
    for (const put_case &c : puts)
        EXPECT_EQ(c.put(style.get()), c.answer) << c.what;
    block_holder now = read(current_.get());
    EXPECT_EQ(now->flag, 1u);
    ASSERT_NE(now->color, nullptr);
    EXPECT_EQ(now->color->factor, 2.0f);
    // The code is kept in bits 2 and 3 of the colour flags, beside the two low bits that
    // StyleDifference reports together with the colour.
    EXPECT_EQ((now->color->flags >> 2) & 3, 2u);
    EXPECT_EQ(now->material, nullptr); // the refused triple made no record

    ASSERT_EQ(style->put_Red(1.0f), S_OK);
    ASSERT_EQ(style->get_Red(&red), S_OK);
    EXPECT_FLOAT_EQ(red, 1.0f);
    // A colour component is stored as a byte: 0.5 * 255 + 0.5 = 128, which reads back as 128 /
    // 255. A value put is therefore not always the value got.
    ASSERT_EQ(style->put_Red(0.5f), S_OK);
    EXPECT_EQ(read(current_.get())->color->color & 0xFF, 128u);
    ASSERT_EQ(style->get_Red(&red), S_OK);
    EXPECT_FLOAT_EQ(red, 128 / 255.0f);
    // This interface answers the stored -1 as a signed SHORT; the holder's interface answers the
    // same field as a LONG of 65535.
    SHORT short2 = 0;
    ASSERT_EQ(style->get_Short2(&short2), S_OK);
    EXPECT_EQ(short2, -1);

    float r, g, b;
    // Setting the material colour makes the missing material record with its other defaults, which
    // is why the triple read next is 0.6. Material values are kept as floats, so 0.75 comes back
    // exactly, without the byte rounding of the colour.
    ASSERT_EQ(style->SetMaterialColor(0.25f, 0.5f, 0.75f), S_OK);
    ASSERT_EQ(style->GetMaterialColor(&r, &g, &b), S_OK);
    EXPECT_EQ(b, 0.75f);
    ASSERT_EQ(style->GetTripleA(&r, &g, &b), S_OK);
    EXPECT_FLOAT_EQ(r, 0.6f);
    BOOL has = FALSE;
    ASSERT_EQ(style->RemoveColor(), S_OK);
    ASSERT_EQ(style->get_HasColor(&has), S_OK);
    EXPECT_FALSE(has);
    EXPECT_EQ(read(current_.get())->color, nullptr); // the written style has none
    ASSERT_EQ(style->get_HasMaterial(&has), S_OK);
    EXPECT_TRUE(has);
}

TEST_F(Styles, AnEditBracketWritesOnceAtItsEnd) {
    com_ptr<IZStyle3dAuto> style = extension<IZStyle3dAuto>(CLSID_ZStyle3dAuto, current_.get(), IID_IZStyle3dAuto);
    // From here style_data::run returns before its store step, so the puts gather in one loaded
    // block and the gets read from that block.
    ASSERT_EQ(style->BeginEdit(), S_OK);
    ASSERT_EQ(style->put_Mode(5), S_OK);
    ASSERT_EQ(style->put_Green(1.0f), S_OK);
    LONG mode = 0;
    ASSERT_EQ(style->get_Mode(&mode), S_OK);
    EXPECT_EQ(mode, 5);                        // the object's own data
    EXPECT_EQ(read(current_.get())->mode, 0u); // not written yet
    ASSERT_EQ(style->EndEdit(), S_OK);
    block_holder now = read(current_.get());
    EXPECT_EQ(now->mode, 5u);
    // The put of green made the missing colour record first: the default 0x808080 with its middle
    // byte set to 0xFF gives 0x80FF80.
    EXPECT_EQ(now->color->color, 0x80FF80u);
    EXPECT_EQ(style->EndEdit(), S_OK); // nothing held: nothing to store
}

TEST_F(Styles, AChangeIsToldToTheStyleAgainstItsOwnerStyle) {
    // The base style with a colour record, and a style derived from it with the same data.
    com_ptr<IZStyle> base = add_style(u"Base");
    block_holder data;
    data->color = static_cast<ZStyleColor *>(CoTaskMemAlloc(sizeof(ZStyleColor)));
    *data->color = color_record(0x0000FF);
    // WriteData leaves the block with the caller: the same block is written to a second style
    // below and is still freed by its holder.
    ASSERT_EQ(query<IZStyleData>(base.get(), IID_IZStyle3dData)->WriteData(data.block), S_OK);
    com_ptr<IZStyleData> made;
    // The style is created on its own and filled through its data interface; only RegisterStyle
    // makes it a style of the document, with the base style as its owner.
    ASSERT_EQ(ZCoCreateInstance(CLSID_ZStyle3d, nullptr, CLSCTX_INPROC_SERVER, IID_IZStyle3dData, made.put_void(), 1),
              S_OK);
    ASSERT_EQ(made->WriteData(data.block), S_OK);
    com_ptr<IZStyle> derived;
    ASSERT_EQ(styles_->RegisterStyle(base.get(), made.get(), derived.put()), S_OK);

    com_ptr<IZStyle3dAuto> style = extension<IZStyle3dAuto>(CLSID_ZStyle3dAuto, derived.get(), IID_IZStyle3dAuto);
    ASSERT_EQ(style->put_Short1(4), S_OK);
    EXPECT_EQ(zfw_style_changes(derived.get()), std::vector<DWORD>{0x40});
    // The mask is the whole difference against the owner style and not just the latest change. The
    // first put left 0x40 for short 1, and the mode adds 0x2, so the second report is 0x42.
    ASSERT_EQ(style->put_Mode(1), S_OK);
    EXPECT_EQ(zfw_style_changes(derived.get()), (std::vector<DWORD>{0x40, 0x42}));
    LONG mode = 0;
    ASSERT_EQ(style->get_Mode(&mode), S_OK); // a get changes nothing: nothing is told
    EXPECT_EQ(zfw_style_changes(derived.get()).size(), 2u);
    // A style without an owner style is told nothing.
    com_ptr<IZStyle3dAuto> plain = extension<IZStyle3dAuto>(CLSID_ZStyle3dAuto, base.get(), IID_IZStyle3dAuto);
    // The put still succeeds: when GetOwner hands out no owner, style_data ends the notification
    // with S_OK after the data has been written.
    ASSERT_EQ(plain->put_Mode(2), S_OK);
    EXPECT_TRUE(zfw_style_changes(base.get()).empty());
}

// ---- ZStyle3dAuto2 over a holder ----

TEST_F(Styles, TheStyleOfAHolderWithoutAStyleIsTheDefaults) {
    // For a holder without a style the gets still fill the output, with a fallback value, and
    // return S_FALSE; a caller that tests only with FAILED sees a usable value.
    com_ptr<IZStyle3dAuto2> facet = extension<IZStyle3dAuto2>(CLSID_ZStyle3dAuto2, graphic_.get(), IID_IZStyle3dAuto2);
    ASSERT_TRUE(facet);
    LONG color = 0, short2 = 0, material = 0;
    EXPECT_EQ(facet->get_Color(&color), S_FALSE);
    EXPECT_EQ(color, 0x808080);
    EXPECT_EQ(facet->get_Short2(&short2), S_FALSE);
    // 65535 is the default -1 of short 2 seen as an unsigned 16-bit number. The material colour's
    // fallback is 0x7F7F7F, one less in each byte than the colour's 0x808080, so the two can't
    // share a constant.
    EXPECT_EQ(short2, 65535);
    EXPECT_EQ(facet->get_MaterialColor(&material), S_FALSE);
    EXPECT_EQ(material, 0x7F7F7F);
    EXPECT_EQ(facet->put_Red(1.0f), S_FALSE); // nothing to change
    // The non-null start value shows that get_style clears the output before it looks for a style;
    // a caller may then pass the result to SysFreeString after S_FALSE.
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(facet->get_Style(&name), S_FALSE);
    EXPECT_EQ(name, nullptr);
    com_ptr<IUnknown> inner;
    ASSERT_EQ(ZHelperGetExtension(CLSID_ZStyle3dAuto2, graphic_.get(), inner.put()), S_OK);
    com_ptr<IDispatch> none;
    EXPECT_EQ(inner.query(IID_IDispatch, &none), E_NOINTERFACE); // no dispatcher of its own
}

TEST_F(Styles, EveryChangeOfAHoldersStyleMakesANewStyle) {
    ASSERT_EQ(AssignCurrent3dStyle(graphic_.get()), S_OK);
    com_ptr<IZStyle3dAuto2> facet = extension<IZStyle3dAuto2>(CLSID_ZStyle3dAuto2, graphic_.get(), IID_IZStyle3dAuto2);
    LONG short2 = 0;
    // A colour record holding -1 reads as 65535.
    block_holder data;
    data->color = static_cast<ZStyleColor *>(CoTaskMemAlloc(sizeof(ZStyleColor)));
    *data->color = color_record(0x0000FF);
    // The data is written straight into the style behind the facet's back. The next get sees it
    // because style_holder reads the holder's style again on each call and keeps no values between
    // calls.
    ASSERT_EQ(query<IZStyleData>(current_.get(), IID_IZStyle3dData)->WriteData(data.block), S_OK);
    ASSERT_EQ(facet->get_Short2(&short2), S_OK);
    EXPECT_EQ(short2, 65535);
    float red = 0;
    ASSERT_EQ(facet->get_MaterialRed(&red), S_OK); // no material record: the colour's red
    EXPECT_FLOAT_EQ(red, 1.0f);

    // A style may be shared by several holders, so a put never edits it in place: 0x0000FF becomes
    // 0x00FFFF in a new style that the graphic moves into, while the old style keeps its red.
    ASSERT_EQ(facet->put_Green(1.0f), S_OK);
    com_ptr<IZStyle> made = style_of(graphic_.get());
    ASSERT_NE(identity(made.get()), identity(current_.get()));
    EXPECT_EQ(read(made.get())->color->color, 0x00FFFFu);
    EXPECT_EQ(read(current_.get())->color->color, 0x0000FFu);
    LONG color = 0;
    ASSERT_EQ(facet->get_Color(&color), S_OK);
    EXPECT_EQ(color, 0x00FFFF);
    BSTR name = nullptr;
    ASSERT_EQ(facet->get_Style(&name), S_OK);
    EXPECT_EQ(std::u16string(name), u"Default"); // named after the style it came from
    SysFreeString(name);

    // By name, and back to the current style.
    com_ptr<IZStyle> other = add_style(u"Other");
    // Choosing a style by name only moves the holder into an existing style, without making a new
    // one. The string stays the caller's and is freed here.
    BSTR wanted = SysAllocString(u"Other");
    EXPECT_EQ(facet->put_Style(wanted), S_OK);
    SysFreeString(wanted);
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(other.get()));
    // The style made by put_Green did not become the current one of its class, so this call leads
    // back to the style the test started from.
    EXPECT_EQ(facet->UseCurrentStyle(), S_OK);
    EXPECT_EQ(identity(style_of(graphic_.get()).get()), identity(current_.get()));
}

// ---- ZStyle3dExtension over the style manager ----

TEST_F(Styles, TheStyleManagersExtensionListsTheThreeDStyles) {
    // The document now has two styles of the 3D class, counting the current one. The style of
    // another class added next must not appear in the count or the enumeration.
    com_ptr<IZStyle> second = add_style(u"Second");
    add_style(u"Default two", CLSID_ZDefaultStyle2);
    com_ptr<IZStyle3dExtension> list = extension<IZStyle3dExtension>(CLSID_ZStyle3dExtension, styles_.get(),
                                                                     IID_IZStyle3dExtension);
    ASSERT_TRUE(list);
    LONG count = 0;
    EXPECT_EQ(list->get_Count(&count), S_FALSE); // the member enumerator's end
    EXPECT_EQ(count, 2);
    // Items are numbered from 1, so index 2 is the style added after the current one.
    VARIANT two{};
    two.vt = VT_I4;
    two.lVal = 2;
    com_ptr<IDispatch> item;
    ASSERT_EQ(list->Item(two, item.put()), S_OK); // a style's IDispatch: its automation object's
    // The type's name shows whose dispatcher answered: a style's IDispatch comes from the
    // automation object that extends it, while the identity is still that of the style.
    com_ptr<ITypeInfo> info;
    ASSERT_EQ(item->GetTypeInfo(0, 0, info.put()), S_OK);
    BSTR type = nullptr;
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &type, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(std::u16string(type), u"Style3dAuto");
    SysFreeString(type);
    EXPECT_EQ(identity(item.get()), identity(second.get()));
    com_ptr<IUnknown> made;
    ASSERT_EQ(list->get__NewEnum(made.put()), S_OK);
    com_ptr<IEnumVARIANT> styles = query<IEnumVARIANT>(made.get(), IID_IEnumVARIANT);
    VARIANT first;
    VariantInit(&first);
    ULONG fetched = 0;
    ASSERT_EQ(styles->Next(1, &first, &fetched), S_OK);
    EXPECT_EQ(identity(first.pdispVal), identity(current_.get()));
    // Next hands over a reference in the variant. It must be cleared here, or the style would
    // outlive the document and TearDown's unload check could fail.
    VariantClear(&first);
    com_ptr<IDispatch> parent;
    ASSERT_EQ(list->get_Parent(parent.put()), S_OK);
    // The collection's parent is the document's root object and not the style manager it extends.
    com_ptr<IZOwner> root;
    ASSERT_EQ(ZGetDocumentRoot(manager_.get(), IID_IZOwner, root.put_void()), S_OK);
    EXPECT_EQ(identity(parent.get()), identity(root.get()));
    // A non-null start value proves that null is really written, since S_OK alone would not tell.
    IDispatch *application = reinterpret_cast<IDispatch *>(1);
    EXPECT_EQ(list->get_Application(&application), S_OK);
    EXPECT_EQ(application, nullptr);
    VARIANT empty{};
    EXPECT_EQ(list->Reserved4(empty, empty, empty, empty), S_FALSE);
    EXPECT_EQ(list->Reserved1(empty), S_FALSE);
    com_ptr<IDispatch> dispatch;
    ASSERT_EQ(list.query(IID_IDispatch, &dispatch), S_OK);
}

TEST(StyleServer, ClassObjects) {
    std::string path;
    ASSERT_EQ(com_server_library(CLSID_ZStyle3dAuto, &path), S_OK);
    HMODULE module = LoadLibraryA(path.c_str());
    auto get_class = reinterpret_cast<DllGetClassObjectFn>(GetProcAddress(module, "DllGetClassObject"));
    ASSERT_TRUE(get_class);
    // A recognisable non-null value separates two refusals: an interface not asked of class
    // objects leaves the output alone, while a class that is not in the table sets it to null.
    void *out = reinterpret_cast<void *>(1);
    EXPECT_EQ(get_class(CLSID_ZStyle3dAuto, IID_IDispatch, &out), E_NOINTERFACE);
    EXPECT_EQ(out, reinterpret_cast<void *>(1)); // not touched
    EXPECT_EQ(get_class(CLSID_ZStyle3d, IID_IClassFactory, &out), E_FAIL);
    EXPECT_EQ(out, nullptr);
    for (const CLSID &cls : {CLSID_ZStyle3dAuto, CLSID_ZStyle3dAuto2, CLSID_ZStyle3dExtension}) {
        com_ptr<IClassFactory> factory;
        ASSERT_EQ(get_class(cls, IID_IUnknown, factory.put_void()), S_OK);
        com_ptr<IUnknown> object;
        // The objects are created without an outer object, so they stand alone here and must still
        // answer IZExtension with their own class.
        ASSERT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, object.put_void()), S_OK);
        CLSID own = CLSID_NULL;
        ASSERT_EQ(query<IZExtension>(object.get(), IID_IZExtension)->GetClassId(&own), S_OK);
        EXPECT_EQ(own, cls);
    }
    // The factory and object of each turn were released at the end of the loop body, so the
    // module's counters are back at zero before this question is asked.
    auto can_unload = reinterpret_cast<DllCanUnloadNowFn>(GetProcAddress(module, "DllCanUnloadNow"));
    EXPECT_EQ(can_unload(), S_OK);
    FreeLibrary(module);
}
