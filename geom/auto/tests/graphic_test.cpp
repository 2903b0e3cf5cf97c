// The common graphic object as a script reaches it through a graphic's IDispatch: position,
// name and parent, the transforms and their announcements, range, copy and mirror, selection,
// insertion, deletion, and the object standing alone.
#include "geom/auto/tests/host.h"

#include "platform/framework/basekit.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

constexpr double pi = std::numbers::pi;

// The helpers line, range, start_of and name_of go through call(), so a method is found by its
// name and invoked with VARIANT arguments, as a script does it. The tests turn to IZGraphic3dAuto
// itself where an argument is no script value or where no graphic is involved.
class Graphics : public Adds {
  protected:
    // Kind 1 is the collection of lines. A failed add is reported here and leaves the pointer
    // null, and the test goes on with it.
    com_ptr<IDispatch> line(std::initializer_list<double> ab) {
        com_ptr<IDispatch> made;
        EXPECT_EQ(add(1, reals(ab), &made), S_OK);
        return made;
    }
    // The six by-reference outs of Range, low corner then high corner.
    HRESULT range(IDispatch *graphic, Point3d *low, Point3d *high) {
        std::vector<VARIANT> outs;
        // The order of the pointers is the order of Range's arguments; call() does the reversing
        // that Invoke needs. The VARIANTs point into the caller's two points, so the corners
        // arrive there directly.
        for (double *d : {&low->x, &low->y, &low->z, &high->x, &high->y, &high->z})
            outs.push_back(by_ref(VT_R8, d));
        return call(graphic, u"Range", outs);
    }
    Point3d start_of(IDispatch *line) {
        // Starts off the origin, so that an out left unwritten is not taken for a start at (0, 0,
        // 0).
        Point3d p{-1, -1, -1};
        EXPECT_EQ(call_triple(line, u"GetStartPoint", &p), S_OK);
        return p;
    }
    std::u16string name_of(IDispatch *graphic, std::vector<VARIANT> args = {}) {
        variant result;
        EXPECT_EQ(call(graphic, u"Name", std::move(args), &result.v), S_OK);
        // The length comes from the BSTR itself, not from a terminator. A result of another type
        // becomes "?", which matches no expected name, so the comparison fails without reading a
        // string that is not there.
        return result.v.vt == VT_BSTR ? std::u16string(result.v.bstrVal, SysStringLen(result.v.bstrVal)) : u"?";
    }
    std::u16string expected_name(const char16_t *type, IUnknown *graphic) {
        ZObjectId id = 0;
        EXPECT_EQ(manager_->GetObjectId(identity(graphic), &id, nullptr), S_OK);
        std::string digits = std::to_string(id);
        return std::u16string(type) + u" " + std::u16string(digits.begin(), digits.end());
    }
    // The notifications evaluated since mark.
    std::vector<zrel_notification> evaluated_since(std::size_t mark) {
        // Returns a copy, so what a test holds does not change with later notifications. The mark
        // must be a size of this same list taken earlier; the list is read from there to its end.
        const auto &all = zrel_evaluated();
        return {all.begin() + std::ptrdiff_t(mark), all.end()};
    }
};

// Both sides are compared by identity, since a graphic's IDispatch pointer may differ from its
// IUnknown. The default IID_NULL fits ADDED and REMOVED, which name no interface; MODIFIED names
// the one that changed.
bool is(const zrel_notification &n, zrel_notification::kind_t kind, IUnknown *object, REFIID iid = IID_NULL) {
    return n.kind == kind && n.object == identity(object) && n.iid == iid;
}

} // namespace

TEST_F(Graphics, MoveAnnouncesTheChangeRecomputesAndShiftsTheRange) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    // Taken after the line is made, so the notification of its insertion is not counted as the
    // move's.
    std::size_t mark = zrel_evaluated().size();
    // Six reals are two points, and the move is their difference: from (0, 0, 0) to (1, 2, 3)
    // shifts by (1, 2, 3).
    ASSERT_EQ(call(g.get(), u"Move", reals({0, 0, 0, 1, 2, 3})), S_OK);
    // Nothing may be left pending: Move has to recompute by itself before it returns, so the
    // script sees the new geometry at once.
    EXPECT_TRUE(zrel_pending().empty());
    std::vector<zrel_notification> seen = evaluated_since(mark);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(is(seen[0], zrel_notification::MODIFIED, g.get(), IID_IZGeometry));
    Point3d low{}, high{};
    ASSERT_EQ(range(g.get(), &low, &high), S_OK);
    // The line ran from x = 0 to x = 1 with y = z = 0; shifted by (1, 2, 3) its low corner is (1,
    // 2, 3) and its high corner (2, 2, 3).
    expect_point(low, 1, 2, 3);
    expect_point(high, 2, 2, 3);

    // Two equal points: the identity, still announced and recomputed.
    mark = zrel_evaluated().size();
    ASSERT_EQ(call(g.get(), u"Move", reals({5, 5, 5, 5, 5, 5})), S_OK);
    EXPECT_EQ(evaluated_since(mark).size(), 1u);
    expect_point(start_of(g.get()), 1, 2, 3);
}

TEST_F(Graphics, ScaleRotateAndTransformTheGeometry) {
    com_ptr<IDispatch> g = line({1, 0, 0, 2, 0, 0});
    // Scaling is about the origin: the start goes from x = 1 to x = 2 and the end from x = 2 to x
    // = 4. The end then lies 2 from the start, which is the radius of the quarter turn below.
    ASSERT_EQ(call(g.get(), u"Scale", reals({2})), S_OK);
    expect_point(start_of(g.get()), 2, 0, 0);
    // A quarter turn about the z axis through (2, 0, 0): the start stays, the end swings up.
    ASSERT_EQ(call(g.get(), u"Rotate", reals({pi / 2, 2, 0, 0, 0, 0, 1})), S_OK);
    Point3d end{};
    ASSERT_EQ(call_triple(g.get(), u"GetEndPoint", &end), S_OK);
    expect_point(start_of(g.get()), 2, 0, 0);
    expect_point(end, 2, 2, 0);
    // A zero axis has no rotation: the library's failure, after the announcement.
    std::size_t mark = zrel_pending().size();
    EXPECT_EQ(call(g.get(), u"Rotate", reals({1, 0, 0, 0, 0, 0, 0})), E_FAIL);
    EXPECT_EQ(zrel_pending().size(), mark + 1);
    // Evaluates the notification the failed rotation left, so that it does not mix with what
    // follows.
    ASSERT_EQ(ZRelRecompute(), S_OK);

    // Transform takes the caller's transform by its address: through the interface only.
    com_ptr<IZGraphic3dAuto> common = query<IZGraphic3dAuto>(g.get(), IID_IZGraphic3dAuto);
    ASSERT_TRUE(common);
    // A shift of 7 along z on top of the earlier steps: the start (2, 0, 0) becomes (2, 0, 7).
    Transform3d t = la_translation(la_vector(0, 0, 7));
    ASSERT_EQ(common->Transform(&t), S_OK);
    expect_point(start_of(g.get()), 2, 0, 7);
}

TEST_F(Graphics, IndexCountsTheGraphicsOfItsClassAndNameIsTypeAndHandle) {
    com_ptr<IDispatch> first = line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> point;
    ASSERT_EQ(add(0, reals({1, 1, 1}), &point), S_OK);
    com_ptr<IDispatch> second = line({0, 0, 0, 0, 1, 0});
    // The index is counted from 1 within the class. The point added between the two lines has
    // index 1 of its own and does not push the second line to 3.
    EXPECT_EQ(long_of(first.get(), u"Index"), 1);
    EXPECT_EQ(long_of(point.get(), u"Index"), 1);
    EXPECT_EQ(long_of(second.get(), u"Index"), 2);

    EXPECT_EQ(name_of(second.get()), expected_name(u"Line", second.get()));
    EXPECT_EQ(name_of(point.get()), expected_name(u"Point", point.get()));
    // Qualified names of graphics whose owner is no graphic: the plain form.
    EXPECT_EQ(name_of(second.get(), {yes(false)}), expected_name(u"Line", second.get()));
    EXPECT_EQ(name_of(second.get(), {yes(true)}), expected_name(u"Line", second.get()));
    // A string that is no truth value cannot be converted to the Boolean argument. The argument
    // list holds a plain copy of the VARIANT and shares its string, so word has to outlive the
    // call.
    variant word(u"perhaps");
    EXPECT_EQ(call(second.get(), u"Name", {word.v}), DISP_E_TYPEMISMATCH);

    // The item of the collection by that name is the graphic.
    variant by_name(name_of(second.get()).c_str());
    com_ptr<IDispatch> found = call_dispatch(collection(1).get(), u"Item", {by_name.v});
    EXPECT_EQ(identity(found.get()), identity(second.get()));
}

// A graphic stored under an owner that answers IZGraphic3dAuto (as a group will) is named
// behind the owner's own qualified name.
TEST_F(Graphics, AQualifiedNameNestsTheNamesOfTheGraphicsThatHoldIt) {
    com_ptr<IDispatch> outer = line({0, 0, 0, 1, 0, 0});
    // The inner line must not be stored yet, since the test itself stores it under an owner of its
    // choice.
    com_ptr<IDispatch> inner = loose_line({0, 0, 0, 2, 0, 0});
    const BYTE none[16] = {};
    // Storing with the outer line's identity as the owner is what makes the outer line the holder
    // whose name goes in front.
    ASSERT_EQ(manager_->StoreObject(identity(inner.get()), nullptr, identity(outer.get()), none), S_OK);
    EXPECT_EQ(name_of(inner.get(), {yes(true)}),
              expected_name(u"Line", outer.get()) + u"\\" + expected_name(u"Line", inner.get()));
    EXPECT_EQ(name_of(inner.get()), expected_name(u"Line", inner.get()));
}

TEST_F(Graphics, AGraphicNoDocumentStoresHasNoNameAndNoParent) {
    com_ptr<IDispatch> loose = loose_line({0, 0, 0, 1, 0, 0});
    variant result;
    // A failure hands out nothing, so the result stays empty. Parent below differs: S_FALSE is a
    // success code, and the result is then typed as an object but holds null.
    EXPECT_EQ(call(loose.get(), u"Name", {}, &result.v), ZFW_E_NOTSTORED);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    EXPECT_EQ(call(loose.get(), u"Parent", {}, &result.v), S_FALSE);
    EXPECT_EQ(result.v.vt, VT_DISPATCH);
    EXPECT_EQ(result.v.pdispVal, nullptr);
    // Starts at 0, so the -1 read back shows that the out was written although the answer is
    // S_FALSE.
    LONG index = 0;
    EXPECT_EQ(call(loose.get(), u"Index", {by_ref(VT_I4, &index)}), S_FALSE);
    EXPECT_EQ(index, -1);
}

TEST_F(Graphics, ParentClassCodeStateAndApplication) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    com_ptr<IDispatch> parent = call_dispatch(g.get(), u"Parent");
    EXPECT_EQ(identity(parent.get()), identity(owner_.get()));
    // The class code is the first 32 bits of the graphic's CLSID, read as a signed LONG.
    EXPECT_EQ(long_of(g.get(), u"ClassCode"), LONG(CLSID_ZGTypeLine.Data1));

    SHORT state = 0;
    // The out is passed by reference as an argument, which lets the test see that 1 is written
    // even though the call answers E_NOTIMPL.
    EXPECT_EQ(call(g.get(), u"State", {by_ref(VT_I2, &state)}), E_NOTIMPL);
    EXPECT_EQ(state, 1);
    VARIANT on = long_value(1);
    EXPECT_EQ(call(g.get(), u"State", {on}, nullptr, true), E_NOTIMPL);

    com_ptr<IDispatch> app = call_dispatch(g.get(), u"Application");
    com_ptr<IUnknown> running = com_ptr<IUnknown>::adopt(static_cast<IUnknown *>(ZGetApplicationObject(IID_IUnknown)));
    // Compared by identity, because Application hands out an IDispatch while the running object
    // was fetched as IUnknown.
    EXPECT_EQ(identity(app.get()), running.get());
}

TEST_F(Graphics, CopyPlacesAMovedCopyBesideTheGraphic) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    std::size_t mark = zrel_evaluated().size();
    // The offsets are optional one by one: x is marked as omitted, y is 5 and z is not passed at
    // all. Those not given count as 0, so the copy starts at (0, 5, 0).
    com_ptr<IDispatch> copy = call_dispatch(g.get(), u"Copy", joined({{missing()}, reals({5})}));
    ASSERT_TRUE(copy);
    EXPECT_NE(identity(copy.get()), identity(g.get()));
    EXPECT_EQ(count(1), 2);
    expect_point(start_of(copy.get()), 0, 5, 0);
    expect_point(start_of(g.get()), 0, 0, 0);
    EXPECT_EQ(identity(call_dispatch(copy.get(), u"Parent").get()), identity(owner_.get()));
    // The copy joins the current style as its latest member.
    EXPECT_EQ(zfw_style_members(current_style_.get()).back(), identity(copy.get()));
    std::vector<zrel_notification> seen = evaluated_since(mark);
    // Both notifications concern the copy, first its insertion and then its move. The original is
    // not announced, as it does not change.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(is(seen[0], zrel_notification::ADDED, copy.get()));
    EXPECT_TRUE(is(seen[1], zrel_notification::MODIFIED, copy.get(), IID_IZGeometry));

    // No offsets: the copy lies where the graphic does; an offset that does not convert
    // copies nothing.
    com_ptr<IDispatch> still = call_dispatch(g.get(), u"Copy");
    ASSERT_TRUE(still);
    expect_point(start_of(still.get()), 0, 0, 0);
    variant word(u"far");
    EXPECT_EQ(call(g.get(), u"Copy", {word.v}), DISP_E_TYPEMISMATCH);
    // The original, the moved copy and the unmoved one; the refused call added none.
    EXPECT_EQ(count(1), 3);

    // A graphic of no owner is copied under the active document's default owner.
    com_ptr<IDispatch> loose = loose_line({0, 0, 0, 0, 0, 1});
    com_ptr<IDispatch> placed = call_dispatch(loose.get(), u"Copy");
    ASSERT_TRUE(placed);
    // The loose line is not in the collection itself, so copying it raises the count by one, from
    // 3 to 4.
    EXPECT_EQ(count(1), 4);
}

TEST_F(Graphics, MirrorTransformsTheGraphicOrACopyAndHandsOutWhatItMirrored) {
    com_ptr<IDispatch> g = line({1, 0, 0, 1, 1, 0});
    // The plane through the origin normal to x.
    variant result;
    // The two points fix the plane: it passes through the first, normal to the direction towards
    // the second. The Boolean true asks for a mirrored copy, so x = 1 becomes x = -1 in the copy
    // and the graphic stays.
    ASSERT_EQ(call(g.get(), u"Mirror", joined({reals({0, 0, 0, 1, 0, 0}), {yes(true)}}), &result.v), S_OK);
    ASSERT_EQ(result.v.vt, VT_DISPATCH);
    // A borrowed pointer: the reference belongs to result, so copy is good for as long as result
    // is.
    IDispatch *copy = result.v.pdispVal;
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(identity(copy), identity(g.get()));
    expect_point(start_of(copy), -1, 0, 0);
    expect_point(start_of(g.get()), 1, 0, 0);
    EXPECT_EQ(count(1), 2);

    // With the Boolean left out the graphic itself is mirrored and handed back.
    variant same;
    ASSERT_EQ(call(g.get(), u"Mirror", reals({0, 0, 0, 1, 0, 0}), &same.v), S_OK);
    ASSERT_EQ(same.v.vt, VT_DISPATCH);
    EXPECT_EQ(identity(same.v.pdispVal), identity(g.get()));
    expect_point(start_of(g.get()), -1, 0, 0);

    // An explicit false also mirrors the graphic itself, back from x = -1 to x = 1, but hands out
    // null. The count of 2 shows that neither call made a further copy.
    variant none;
    ASSERT_EQ(call(g.get(), u"Mirror", joined({reals({0, 0, 0, 1, 0, 0}), {yes(false)}}), &none.v), S_OK);
    EXPECT_EQ(none.v.pdispVal, nullptr);
    expect_point(start_of(g.get()), 1, 0, 0);
    EXPECT_EQ(count(1), 2);

    // Two equal points fix no plane.
    EXPECT_EQ(call(g.get(), u"Mirror", reals({1, 1, 1, 1, 1, 1})), E_FAIL);
    // Evaluates whatever the failed call may have left pending.
    ASSERT_EQ(ZRelRecompute(), S_OK);
}

TEST_F(Graphics, ReadOnlyGraphicsRefuseTheTransformsBeforeAnyAnnouncement) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    zrel_set_read_only(g.get(), true); // before the common object is first attached
    // Both lists are measured: the pending one would show an announcement that was not recomputed,
    // the evaluated one an announcement that was.
    std::size_t pending = zrel_pending().size(), evaluated = zrel_evaluated().size();
    EXPECT_EQ(call(g.get(), u"Move", reals({0, 0, 0, 1, 1, 1})), E_ACCESSDENIED);
    EXPECT_EQ(call(g.get(), u"Scale", reals({2})), E_ACCESSDENIED);
    EXPECT_EQ(call(g.get(), u"Rotate", reals({1, 0, 0, 0, 0, 0, 1})), E_ACCESSDENIED);
    EXPECT_EQ(call(g.get(), u"Mirror", reals({0, 0, 0, 1, 0, 0})), E_ACCESSDENIED);
    Transform3d t = la_identity();
    EXPECT_EQ(query<IZGraphic3dAuto>(g.get(), IID_IZGraphic3dAuto)->Transform(&t), E_ACCESSDENIED);
    EXPECT_EQ(zrel_pending().size(), pending);
    EXPECT_EQ(zrel_evaluated().size(), evaluated);
    expect_point(start_of(g.get()), 0, 0, 0);
    // What changes no geometry still answers.
    Point3d low{}, high{};
    EXPECT_EQ(range(g.get(), &low, &high), S_OK);
    // Copy reads the graphic and changes another one, so read-only does not stand in its way.
    EXPECT_TRUE(call_dispatch(g.get(), u"Copy"));
}

TEST_F(Graphics, SelectAndTheViewOperations) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    ASSERT_EQ(call(g.get(), u"Select"), S_OK);
    com_ptr<IZApplication> app = com_ptr<IZApplication>::adopt(
        static_cast<IZApplication *>(ZGetApplicationObject(IID_IZApplication)));
    com_ptr<IUnknown> holder;
    ASSERT_EQ(app->GetSelectSet(holder.put()), S_OK);
    com_ptr<IZSelectSet> selection = query<IZSelectSet>(holder.get(), IID_IZSelectSet);
    LONG selected = 0;
    ASSERT_EQ(selection->GetCount(&selected), S_OK);
    EXPECT_EQ(selected, 1);
    com_ptr<IEnumUnknown> objects;
    ASSERT_EQ(selection->EnumObjects(objects.put()), S_OK);
    com_ptr<IUnknown> first;
    ULONG fetched = 0;
    // The selection holds one object, and it must be the graphic's identity, not some other
    // interface pointer on it.
    ASSERT_EQ(objects->Next(1, first.put(), &fetched), S_OK);
    EXPECT_EQ(first.get(), identity(g.get()));
    objects.reset();
    first.reset();
    // The selection belongs to the application and not to the fixture, so the test empties what it
    // filled.
    EXPECT_EQ(selection->Clear(), S_OK);

    ASSERT_EQ(call(g.get(), u"ViewOn"), S_OK);
    ASSERT_EQ(call(g.get(), u"ViewOff"), S_OK);
    std::vector<zfw_view_operation> done = zfw_view_operations(document_.get());
    ASSERT_EQ(done.size(), 2u);
    // The slot tells the two operations apart in the document's record: 3 is logged for ViewOn and
    // 4 for ViewOff, in the order of the calls.
    EXPECT_EQ(done[0].slot, 3);
    EXPECT_EQ(done[1].slot, 4);
    EXPECT_EQ(done[0].objects, std::vector<IUnknown *>{identity(g.get())});
}

namespace {

// An object that answers no interface at all, IUnknown included.
class unanswering final : public IUnknown {
  public:
    HRESULT QueryInterface(REFIID, void **out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The object lives on the test's stack, so references are not counted and Release deletes
    // nothing; it returns 1 so that no caller takes it for gone.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};

} // namespace

TEST_F(Graphics, InsertPutsAGraphicNoDocumentStoresBesideAnother) {
    com_ptr<IUnknown> other;
    // A second owner in the same document. It differs from owner_, so a graphic that lands here
    // was placed by its neighbour and not by the active view.
    ASSERT_EQ(zfw_add_owner(document_.get(), other.put()), S_OK);
    com_ptr<IDispatch> there = loose_line({0, 0, 0, 1, 0, 0});
    ASSERT_EQ(query<IZExtension>(there.get(), IID_IZExtension)->PutIntoOwner(other.get()), S_OK);

    com_ptr<IDispatch> g = loose_line({0, 0, 0, 0, 1, 0});
    std::size_t mark = zrel_evaluated().size();
    variant beside(there.get());
    ASSERT_EQ(call(g.get(), u"Insert", {beside.v}), S_OK);
    // The order counts as well: the inserted graphic comes after the one it was put beside.
    EXPECT_EQ(members_of(other.get()), (std::vector<IUnknown *>{identity(there.get()), identity(g.get())}));
    EXPECT_EQ(zfw_style_members(current_style_.get()).back(), identity(g.get()));
    std::vector<zrel_notification> seen = evaluated_since(mark);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(is(seen[0], zrel_notification::ADDED, g.get()));
    // Stored now: a second insertion is refused and changes nothing.
    EXPECT_EQ(call(g.get(), u"Insert", {beside.v}), E_INVALIDARG);
    EXPECT_EQ(members_of(other.get()).size(), 2u);

    // No object to insert beside (none, or one that answers no IUnknown): the active view's.
    com_ptr<IDispatch> viewed = loose_line({0, 0, 0, 0, 0, 1});
    variant nothing;
    ASSERT_EQ(call(viewed.get(), u"Insert", {nothing.v}), S_OK);
    EXPECT_EQ(members_of(owner_.get()).back(), identity(viewed.get()));
    com_ptr<IDispatch> last = loose_line({0, 0, 0, 1, 1, 1});
    unanswering odd;
    // Called on the interface, since the odd object is no IDispatch and object_value could not
    // carry it.
    ASSERT_EQ(query<IZGraphic3dAuto>(last.get(), IID_IZGraphic3dAuto)->Insert(&odd), S_OK);
    EXPECT_EQ(members_of(owner_.get()).back(), identity(last.get()));
}

// A script keeps the graphic's IDispatch after Delete: the common object has left the graphic,
// and every reference on both is given back once (the sanitizers watch the ends).
TEST_F(Graphics, DeleteAnnouncesTheRemovalAndLeavesTheGraphic) {
    com_ptr<IDispatch> g = line({0, 0, 0, 1, 0, 0});
    // Shows that Parent answers before the deletion, so the E_FAIL below is the deletion's doing.
    EXPECT_TRUE(call_dispatch(g.get(), u"Parent"));
    std::size_t mark = zrel_evaluated().size();
    ASSERT_EQ(call(g.get(), u"Delete"), S_OK);
    std::vector<zrel_notification> seen = evaluated_since(mark);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(is(seen[0], zrel_notification::REMOVED, g.get()));
    variant result;
    EXPECT_EQ(call(g.get(), u"Parent", {}, &result.v), E_FAIL);
    EXPECT_EQ(result.v.vt, VT_EMPTY);
    // The 0 is a real answer: long_of gives -999 when the call fails, so ClassCode still succeeds
    // here but has no class to tell.
    EXPECT_EQ(long_of(g.get(), u"ClassCode"), 0);
    // A second Delete succeeds and does nothing; the count since the mark stays at 1.
    EXPECT_EQ(call(g.get(), u"Delete"), S_OK);
    EXPECT_EQ(evaluated_since(mark).size(), 1u);
    // The geometry is the graphic's still.
    expect_point(start_of(g.get()), 0, 0, 0);
}

TEST_F(Graphics, AloneTheObjectWorksOnItself) {
    // Created without a graphic around it. The pointer from create() ends with this statement, and
    // the queried interface keeps the object alive.
    com_ptr<IZGraphic3dAuto> alone = query<IZGraphic3dAuto>(create(CLSID_ZGraphic3dAuto).get(), IID_IZGraphic3dAuto);
    ASSERT_TRUE(alone);
    // Starts at -1, so the 0 checked below must have been written by the call.
    LONG code = -1;
    EXPECT_EQ(alone->get_ClassCode(&code), S_OK);
    EXPECT_EQ(code, 0);
    com_ptr<IDispatch> parent;
    EXPECT_EQ(alone->get_Parent(parent.put()), E_FAIL);
    EXPECT_EQ(alone->Delete(), S_OK);
    LONG index = 0;
    EXPECT_EQ(alone->get_Index(&index), E_NOINTERFACE);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(alone->Scale(2), E_NOINTERFACE);
    double d = 0;
    // One variable serves for all six outs because the call is refused and the value is not looked
    // at.
    EXPECT_EQ(alone->Range(&d, &d, &d, &d, &d, &d), E_NOINTERFACE);
    ASSERT_EQ(ZRelRecompute(), S_OK);
}
