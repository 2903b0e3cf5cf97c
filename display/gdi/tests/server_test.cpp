// gdiview as a COM server, the slot order of IZGDIDisplay, and the object's own slots on a
// fresh object: the device context it holds, the client value, the edges of the stack.
#include "display/gdi/tests/gdiview_host.h"
#include "platform/com/tests/server_checks.h"

#include <cstring>

namespace {

// Checks that the display object can be made by class id and by an exported function, that its
// virtual table keeps a fixed order, and that a fresh object starts with empty state. The tests on
// the object each make their own, either with CoCreateInstance or through display_object, which
// brings a canvas and a call log along. Calls that name no live context land in the log of the
// null context, so a test that inspects that log clears it first.
TEST(GdiviewServer, MadeThroughTheRegistryAndTheExport) {
    expect_made_by_class_and_export(CLSID_ZGDIX, IID_IZGDIDisplay, gdiview_export<CreateStdZGDIXFn>("CreateStdZGDIX"),
                                    gdiview_can_unload);
}

TEST(GdiviewServer, ClassObjectRefusesOtherClassesAndUnbalancedUnlocks) {
    expect_class_object_rules(CLSID_ZGDIX, IID_IZGDIDisplay,
                              gdiview_export<server_get_class_object>("DllGetClassObject"), gdiview_can_unload);
}

// The slot of a virtual function, from its pointer to member (the Itanium ABI's form: one more
// than the byte offset in the virtual table).
template <class Member>
std::ptrdiff_t slot_of(Member member) {
    struct representation {
        std::ptrdiff_t pointer, adjustment;
    };
    // Guards the copy below: with a pointer to member of another size, memcpy would read past it
    // or leave part of it out.
    static_assert(sizeof(Member) == sizeof(representation));
    representation r;
    std::memcpy(&r, &member, sizeof r);
    // With 8-byte pointers, slot 3 lies at byte offset 24 and is stored as 25: (25 - 1) / 8 = 3.
    return (r.pointer - 1) / std::ptrdiff_t(sizeof(void *));
}

// Callers reach a method by its position in the table, so a declaration that is inserted, removed
// or moved would make them call another one. Slots 0 to 2 belong to IUnknown, which is why the
// interface's own begin at 3.
TEST(GdiviewServer, InterfaceHas176SlotsInItsOrder) {
    using I = IZGDIDisplay;
    struct slot_case {
        std::ptrdiff_t slot, expected;
        const char *name;
    };
    // A sample is enough to catch a shift: a slot added between two entries shows at the next one.
    // Overloaded names need the static_cast, since their address alone is ambiguous.
    const slot_case cases[] = {
        {slot_of(&I::SetDeviceContext), 3, "SetDeviceContext"},
        {slot_of(&I::GetViewMatrices), 11, "GetViewMatrices"},
        {slot_of(static_cast<BOOL (I::*)(int, int, int, int, int, int, int, int)>(&I::Arc)), 12, "Arc"},
        {slot_of(static_cast<BOOL (I::*)(double, double, double, double, double, double, double, double)>(&I::Arc)), 13,
         "Arc, double"},
        {slot_of(&I::CloseMetaFile), 18, "CloseMetaFile"},
        {slot_of(&I::DeleteDC), 22, "DeleteDC"},
        {slot_of(static_cast<BOOL (I::*)(double, double)>(&I::LineTo)), 35, "LineTo, double"},
        {slot_of(&I::PlayMetaFile), 42, "PlayMetaFile"},
        {slot_of(&I::SelectObject), 57, "SelectObject"},
        {slot_of(&I::SetROP2), 73, "SetROP2"},
        {slot_of(&I::GetPixel), 118, "GetPixel"},
        {slot_of(&I::Polygon), 119, "Polygon"},
        {slot_of(static_cast<BOOL (I::*)(const POINT *, int)>(&I::Polyline)), 120, "Polyline"},
        {slot_of(static_cast<BOOL (I::*)(const double *, int)>(&I::Polyline)), 121, "Polyline, double"},
        {slot_of(&I::DeleteObject), 134, "DeleteObject"},
        {slot_of(&I::CreateFontIndirectA), 163, "CreateFontIndirectA"},
        {slot_of(static_cast<BOOL (I::*)(int, int, UINT, const RECT *, LPCSTR, UINT, const int *)>(&I::ExtTextOutA)),
         165, "ExtTextOutA"},
        {slot_of(&I::RemoveFontResourceA), 171, "RemoveFontResourceA"},
        {slot_of(static_cast<BOOL (I::*)(double, double, LPCSTR, int)>(&I::TextOutA)), 173, "TextOutA, double"},
        {slot_of(&I::SetClientValue), 174, "SetClientValue"},
        {slot_of(&I::GetClientValue), 175, "GetClientValue"},
    };
    for (const slot_case &c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(GdiviewObject, FreshObjectHoldsNoDeviceContextAndTheIdentity) {
    com_ptr<IZGDIDisplay> display;
    ASSERT_EQ(CoCreateInstance(CLSID_ZGDIX, nullptr, CLSCTX_INPROC_SERVER, IID_IZGDIDisplay, display.put_void()), S_OK);
    // A marker value, so that a call which fails but still writes its output is noticed.
    HDC dc = reinterpret_cast<HDC>(1);
    EXPECT_EQ(display->GetDeviceContext(&dc), E_FAIL);
    EXPECT_EQ(dc, reinterpret_cast<HDC>(1)) << "nothing written";
    XFORM t{};
    ASSERT_EQ(display->GetTransform(&t), S_OK);
    const XFORM identity = xform(1, 0, 0, 1, 0, 0);
    // Compared byte by byte, so a negative zero in place of 0 would fail too.
    EXPECT_EQ(std::memcmp(&t, &identity, sizeof t), 0);
    // Starts at -1, so that the 0 read next must have been written by the call.
    int value = -1;
    EXPECT_EQ(display->GetClientValue(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(display->SetClientValue(-42), S_OK);
    EXPECT_EQ(display->GetClientValue(&value), S_OK);
    EXPECT_EQ(value, -42);

    gdi_canvas canvas(2, 2);
    EXPECT_EQ(display->SetDeviceContext(canvas.dc()), S_OK);
    EXPECT_EQ(display->GetDeviceContext(&dc), S_OK);
    EXPECT_EQ(dc, canvas.dc());
    // Null is accepted and detaches the context; the object then answers as a fresh one does.
    EXPECT_EQ(display->SetDeviceContext(nullptr), S_OK);
    EXPECT_EQ(display->GetDeviceContext(&dc), E_FAIL);

    // The calls in the list all run before the first check. For GetViewMatrices it is the null
    // first argument that counts: the second may be null on its own.
    for (HRESULT hr : {display->GetDeviceContext(nullptr), display->GetTransform(nullptr),
                       display->SetTransform(nullptr), display->MultiplyTransform(nullptr),
                       display->GetClientValue(nullptr), display->GetViewMatrices(nullptr, nullptr)})
        EXPECT_EQ(hr, E_POINTER);
}

// The levels are numbered 0 to 31 and the object starts on level 0, so 31 pushes fit and 31 pops
// lead back.
TEST(GdiviewObject, StackHoldsThirtyTwoLevels) {
    display_object display(4, 4);
    ASSERT_TRUE(display.ok());
    EXPECT_EQ(display->PopTransform(), E_ABORT) << "a fresh object is at the first level";
    for (int push = 1; push <= 31; ++push)
        ASSERT_EQ(display->PushTransform(), S_OK) << push;
    // Only the top level gets this transform, so the checks below can tell the top from the
    // bottom.
    const XFORM top = xform(2, 0, 0, 2, 5, 5);
    display->SetTransform(&top);
    EXPECT_EQ(display->PushTransform(), E_ABORT) << "the 32nd push";
    XFORM t{};
    display->GetTransform(&t);
    EXPECT_EQ(t.eM11, 2.0f) << "the refused push changed nothing";
    for (int pop = 1; pop <= 31; ++pop)
        ASSERT_EQ(display->PopTransform(), S_OK) << pop;
    EXPECT_EQ(display->PopTransform(), E_ABORT);
    // Level 0 was never written after the object was made, so the identity is back although the
    // top level held a scale of 2.
    display->GetTransform(&t);
    EXPECT_EQ(t.eM11, 1.0f);
    EXPECT_EQ(t.eDx, 0.0f);
}

// The slots do not test for a context themselves: they call GDI with null and hand back its
// failure value, which is FALSE, CLR_INVALID or 0 depending on the call.
TEST(GdiviewObject, CallsWithoutADeviceContextFailAsGdiDoes) {
    com_ptr<IZGDIDisplay> display;
    ASSERT_EQ(CoCreateInstance(CLSID_ZGDIX, nullptr, CLSCTX_INPROC_SERVER, IID_IZGDIDisplay, display.put_void()), S_OK);
    gdi_clear_call_log(nullptr);
    EXPECT_FALSE(display->LineTo(3, 4));
    EXPECT_FALSE(display->Ellipse(0, 0, 10, 10));
    EXPECT_FALSE(display->Rectangle(0.0, 0.0, 5.0, 5.0));
    // Text first derives its font, so this one slot logs four calls: GetObjectA,
    // CreateFontIndirectA, SelectObject and TextOutA.
    EXPECT_FALSE(display->TextOutA(1, 1, "text", 4));
    const double star[4] = {0, 0, 1, 1};
    EXPECT_FALSE(display->Polyline(star, 2));
    EXPECT_EQ(display->GetPixel(0, 0), CLR_INVALID);
    EXPECT_EQ(display->SaveDC(), 0);
    EXPECT_FALSE(display->DeleteDC());

    // A context that ended under the object is refused the same way.
    HDC ended = CreateCompatibleDC(nullptr);
    DeleteDC(ended);
    // The handle is stored unchecked, so the failure comes only with the next drawing calls.
    display->SetDeviceContext(ended);
    EXPECT_FALSE(display->MoveToEx(1, 1, nullptr));
    EXPECT_FALSE(display->Arc(0, 0, 4, 4, 4, 2, 0, 2));

    std::vector<std::string> names;
    for (const gdi_call &call : gdi_call_log(nullptr))
        names.emplace_back(call.name);
    // Ellipse arrives as Polygon, Rectangle as a Polygon between two changes of the fill mode, and
    // Arc as Polyline. DeleteDC stands here once, for the slot's call with null; the test's own
    // DeleteDC named a context that was still live.
    const std::vector<std::string> expected = {"LineTo",
                                               "Polygon",
                                               "SetPolyFillMode",
                                               "Polygon",
                                               "SetPolyFillMode",
                                               "GetObjectA",
                                               "CreateFontIndirectA",
                                               "SelectObject",
                                               "TextOutA",
                                               "Polyline",
                                               "GetPixel",
                                               "SaveDC",
                                               "DeleteDC",
                                               "CreateCompatibleDC",
                                               "MoveToEx",
                                               "Polyline"};
    EXPECT_EQ(names, expected) << "every call is logged with the calls that name no live context";
}

// This slot ends the caller's context, which the destructor does not do, and clears the stored
// handle so that later calls do not use an ended one.
TEST(GdiviewObject, DeleteDCSlotDeletesTheContextAndForgetsIt) {
    com_ptr<IZGDIDisplay> display;
    ASSERT_EQ(CoCreateInstance(CLSID_ZGDIX, nullptr, CLSCTX_INPROC_SERVER, IID_IZGDIDisplay, display.put_void()), S_OK);
    HDC dc = CreateCompatibleDC(nullptr);
    display->SetDeviceContext(dc);
    EXPECT_TRUE(display->DeleteDC());
    EXPECT_EQ(GetObjectType(dc), 0u) << "gone";
    HDC held = nullptr;
    EXPECT_EQ(display->GetDeviceContext(&held), E_FAIL);
}

TEST(GdiviewObject, EndingTheObjectTouchesNoGdiObject) {
    display_object display(8, 8);
    ASSERT_TRUE(display.ok());
    LOGFONTA logical{};
    logical.lfHeight = 10;
    HFONT font = CreateFontIndirectA(&logical);
    display->SelectObject(font);
    // Drawing text makes the object derive a font and select it into the context, so the release
    // is tested with the object in full use.
    display->TextOutA(0, 0, "a", 1);
    // Reading the log also empties it, so what is found after the release comes from the release.
    display.calls();
    gdi_clear_call_log(nullptr);
    display.release();
    EXPECT_TRUE(display.calls().empty());
    EXPECT_TRUE(gdi_call_log(nullptr).empty());
    EXPECT_EQ(GetObjectType(font), OBJ_FONT);
    EXPECT_EQ(GetObjectType(display.dc()), OBJ_MEMDC);
    DeleteObject(font);
}

} // namespace
