// The state of a device context: values set and handed back, SaveDC and RestoreDC, the map
// modes with their extents and origins, and what is visible.
#include "platform/gdi/tests/gdi_canvas.h"

#include <gtest/gtest.h>

namespace {

// The loop leaves every setter of the table back at its initial value, which the getters further
// down rely on. The colours and text settings after it are not put back.
TEST(GdiState, SettersAnswerThePreviousValueAndRefuseValuesOutOfRange) {
    gdi_canvas canvas(4, 4);
    HDC dc = canvas.dc();
    struct setter_case {
        const char *name;
        int (*set)(HDC, int);
        int initial, next, out_of_range;
    };
    // Each refused value lies just outside the constants of its setter: raster operations run from
    // 1 to 16, so 17 is tried, and the fill modes are 1 and 2, so 0 is tried. No valid value is 0,
    // which leaves 0 free to mean refusal.
    const setter_case cases[] = {
        {"SetBkMode", SetBkMode, OPAQUE, TRANSPARENT, 3},
        {"SetROP2", SetROP2, R2_COPYPEN, R2_NOT, 17},
        {"SetPolyFillMode", SetPolyFillMode, ALTERNATE, WINDING, 0},
        {"SetStretchBltMode", SetStretchBltMode, BLACKONWHITE, HALFTONE, 5},
        {"SetMapMode", SetMapMode, MM_TEXT, MM_ANISOTROPIC, 9},
    };
    for (const setter_case &c : cases) {
        EXPECT_EQ(c.set(dc, c.next), c.initial) << c.name;
        EXPECT_EQ(c.set(dc, c.out_of_range), 0) << c.name;
        EXPECT_EQ(c.set(dc, c.initial), c.next) << c.name << ": the refused value changed nothing";
    }
    EXPECT_EQ(SetBkColor(dc, RGB(1, 2, 3)), RGB(255, 255, 255));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(0, 0, 0));
    EXPECT_EQ(GetTextColor(dc), RGB(4, 5, 6));
    EXPECT_EQ(SetTextAlign(dc, TA_BASELINE | TA_CENTER), TA_LEFT | TA_TOP);
    EXPECT_EQ(GetTextAlign(dc), TA_BASELINE | TA_CENTER);
    EXPECT_EQ(SetTextCharacterExtra(dc, 2), 0);
    EXPECT_EQ(GetTextCharacterExtra(dc), 2);
    // The flags are read back through the setter: the second call hands back the 1 that the first
    // one stored.
    EXPECT_EQ(SetMapperFlags(dc, 1), 0u);
    EXPECT_EQ(SetMapperFlags(dc, 0), 1u);
    EXPECT_TRUE(SetTextJustification(dc, 4, 2));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
    EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
    EXPECT_EQ(GetStretchBltMode(dc), BLACKONWHITE);
    EXPECT_EQ(GetMapMode(dc), MM_TEXT);

    // The -1 differs from the expected 0, so the check passes only if the call really wrote the
    // old origin.
    POINT previous{-1, -1}, now{};
    EXPECT_TRUE(SetBrushOrgEx(dc, 3, 4, &previous));
    EXPECT_EQ(previous.x, 0);
    EXPECT_TRUE(GetBrushOrgEx(dc, &now));
    EXPECT_EQ(now.y, 4);
    EXPECT_TRUE(MoveToEx(dc, 7, 8, nullptr));
    EXPECT_TRUE(GetCurrentPositionEx(dc, &now));
    EXPECT_EQ(now.x, 7);
    EXPECT_FALSE(GetCurrentPositionEx(dc, nullptr));
    // At this point now.x still holds 7 from the current position, so the 0 must come from
    // GetDCOrgEx.
    EXPECT_TRUE(GetDCOrgEx(dc, &now));
    EXPECT_EQ(now.x, 0);
}

// Three states are stacked: level 1 with colour 1 and the pen the context began with, level 2 with
// colour 2 and the red pen, and the live state with colour 3 and the null pen.
TEST(GdiState, SaveAndRestoreGoBackToASavedLevel) {
    gdi_canvas canvas(4, 4);
    HDC dc = canvas.dc();
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SetBkColor(dc, RGB(1, 1, 1));
    // Level 1 is saved before the red pen is selected. That order is what later allows the pen to
    // be deleted while level 1 still exists.
    EXPECT_EQ(SaveDC(dc), 1);
    SelectObject(dc, red);
    SetBkColor(dc, RGB(2, 2, 2));
    EXPECT_EQ(SaveDC(dc), 2);
    SelectObject(dc, GetStockObject(NULL_PEN));
    SetBkColor(dc, RGB(3, 3, 3));
    EXPECT_FALSE(DeleteObject(red)) << "a saved state keeps it";

    // A negative number counts back from the top, so -1 means level 2 here. Restoring a level also
    // removes it, which leaves level 1 alone on the stack.
    EXPECT_TRUE(RestoreDC(dc, -1));
    EXPECT_EQ(GetBkColor(dc), RGB(2, 2, 2));
    // SelectObject hands back the pen it replaces, which shows what was restored. It also takes
    // the red pen out of the context, without which the deletion that follows would be refused.
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), red) << "the saved pen is selected again";
    EXPECT_TRUE(DeleteObject(red)) << "level 1, which is left, does not keep it";
    EXPECT_FALSE(RestoreDC(dc, 2)) << "level 2 is gone";
    EXPECT_FALSE(RestoreDC(dc, 0));
    // With one level left, -2 reaches past the bottom of the stack, and 0 names no level at all.
    EXPECT_FALSE(RestoreDC(dc, -2));
    EXPECT_TRUE(RestoreDC(dc, 1));
    EXPECT_EQ(GetBkColor(dc), RGB(1, 1, 1));
    EXPECT_FALSE(RestoreDC(dc, 1)) << "nothing saved any more";
}

// The brush is held three times, by the live state and by two saved levels, and deleting the
// context has to release all three. The context is made without a canvas because the test deletes
// it itself.
TEST(GdiState, DeletingAContextLetsGoOfItsSavedObjects) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBRUSH brush = CreateSolidBrush(RGB(9, 9, 9));
    SelectObject(dc, brush);
    SaveDC(dc);
    SaveDC(dc);
    EXPECT_FALSE(DeleteObject(brush));
    DeleteDC(dc);
    EXPECT_TRUE(DeleteObject(brush));
}

// A device point is (logical - window origin) * viewport extent / window extent + viewport origin.
// In MM_TEXT the extents are 1, so only the origins count.
TEST(GdiState, OriginsAndExtentsMapLogicalToDevicePoints) {
    gdi_canvas canvas(100, 100);
    HDC dc = canvas.dc();
    POINT previous{};
    ASSERT_TRUE(SetViewportOrgEx(dc, 10, 20, &previous));
    ASSERT_TRUE(SetWindowOrgEx(dc, 1, 2, nullptr));
    // The offset adds to the origin, giving (15, 25), and hands back the one before it, (10, 20).
    ASSERT_TRUE(OffsetViewportOrgEx(dc, 5, 5, &previous));
    EXPECT_EQ(previous.x, 10);
    POINT p[2] = {{0, 0}, {3, 4}};
    // With window origin (1, 2) and viewport origin (15, 25), the point (0, 0) goes to 0 - 1 + 15
    // = 14 and 0 - 2 + 25 = 23.
    ASSERT_TRUE(LPtoDP(dc, p, 2));
    EXPECT_EQ(p[0].x, 14);
    EXPECT_EQ(p[0].y, 23);
    EXPECT_EQ(p[1].x, 17);
    EXPECT_EQ(p[1].y, 27);
    ASSERT_TRUE(DPtoLP(dc, p, 2));
    EXPECT_EQ(p[1].x, 3);
    EXPECT_EQ(p[1].y, 4);

    // Extents count only in the scalable modes.
    SIZE extent{};
    EXPECT_TRUE(SetWindowExtEx(dc, 10, 10, &extent));
    EXPECT_EQ(extent.cx, 1);
    EXPECT_TRUE(GetWindowExtEx(dc, &extent));
    EXPECT_EQ(extent.cx, 1) << "MM_TEXT keeps its extents";
    SetMapMode(dc, MM_ANISOTROPIC);
    ASSERT_TRUE(SetWindowExtEx(dc, 10, 10, nullptr));
    ASSERT_TRUE(SetViewportExtEx(dc, 20, -5, nullptr));
    // A zero extent would leave no way back from device to logical points. The refusal keeps the
    // extents 20 and -5, which the next conversion uses.
    EXPECT_FALSE(SetViewportExtEx(dc, 0, 5, nullptr));
    // The origins outlast the change of mode. Across, (11 - 1) * 20 / 10 = 20 is added to 15;
    // down, (12 - 2) * -5 / 10 = -5 is added to 25.
    p[0] = {11, 12};
    ASSERT_TRUE(LPtoDP(dc, p, 1));
    EXPECT_EQ(p[0].x, 15 + 20);
    EXPECT_EQ(p[0].y, 25 - 5);
    // The arguments are a multiplier and a divisor for each axis: 20 * 1 / 2 = 10 and -5 * 2 / 1 =
    // -10. The extent handed back is the one before scaling.
    ASSERT_TRUE(ScaleViewportExtEx(dc, 1, 2, 2, 1, &extent));
    EXPECT_EQ(extent.cx, 20);
    ASSERT_TRUE(GetViewportExtEx(dc, &extent));
    EXPECT_EQ(extent.cx, 10);
    EXPECT_EQ(extent.cy, -10);
    EXPECT_FALSE(ScaleWindowExtEx(dc, 1, 0, 1, 1, nullptr));

    // Drawing goes through the mapping too.
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 50, 60, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetPixel(dc, 1, 1, RGB(0, 0, 255));
    // The canvas is read in device coordinates, 1 + 50 and 1 + 60, and its pixels hold blue in the
    // low byte, whereas a COLORREF holds it in the high one. GetPixel takes logical coordinates
    // and answers a COLORREF.
    EXPECT_EQ(canvas.pixel(51, 61), 0x0000FFu);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 255));
}

TEST(GdiState, FixedModesScaleByTheirUnitsWithYUpward) {
    gdi_canvas canvas(200, 200);
    HDC dc = canvas.dc();
    struct mode_case {
        int mode, units_per_inch;
    };
    // The second number is how many logical units make an inch: a tenth of a millimetre goes 254
    // times into 25.4 mm, and a twip is 1/1440 inch. One inch must therefore come out as
    // gdi_pixels_per_inch in each mode.
    const mode_case cases[] = {
        {MM_LOMETRIC, 254}, {MM_HIMETRIC, 2540}, {MM_LOENGLISH, 100}, {MM_HIENGLISH, 1000}, {MM_TWIPS, 1440}};
    for (const mode_case &c : cases) {
        SetMapMode(dc, c.mode);
        POINT p{c.units_per_inch, c.units_per_inch};
        ASSERT_TRUE(LPtoDP(dc, &p, 1));
        EXPECT_EQ(p.x, gdi_pixels_per_inch) << c.mode;
        EXPECT_EQ(p.y, -gdi_pixels_per_inch) << c.mode;
        // The call succeeds but has no effect in a fixed mode; converting the same width again
        // shows that the scale has held.
        EXPECT_TRUE(SetWindowExtEx(dc, 1, 1, nullptr)) << "ignored";
        p = {c.units_per_inch, 0};
        LPtoDP(dc, &p, 1);
        EXPECT_EQ(p.x, gdi_pixels_per_inch) << c.mode;
    }
}

TEST(GdiState, IsotropicModeKeepsOneScaleOnBothAxes) {
    gdi_canvas canvas(100, 100);
    HDC dc = canvas.dc();
    SetMapMode(dc, MM_ISOTROPIC);
    // The window extents go first, because the viewport extents are fitted to them when they are
    // set.
    SetWindowExtEx(dc, 100, 100, nullptr);
    SetViewportExtEx(dc, 50, -200, nullptr);
    SIZE extent{};
    GetViewportExtEx(dc, &extent);
    EXPECT_EQ(extent.cx, 50);
    // The scales asked for are 50 / 100 = 0.5 across and 200 / 100 = 2 down. The smaller one wins,
    // so the height becomes 100 * 0.5 = 50 with its minus sign.
    EXPECT_EQ(extent.cy, -50) << "shrunk to the smaller scale, its sign kept";
}

TEST(GdiState, ClipBoxAndVisibilityFollowTheBitmap) {
    gdi_canvas canvas(30, 20);
    HDC dc = canvas.dc();
    RECT box{};
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 30);
    EXPECT_EQ(box.bottom, 20);
    // The box is answered in logical coordinates, so moving the origin by 10 shifts it to -10..20
    // across and -10..10 down, though the bitmap stays the same.
    SetViewportOrgEx(dc, 10, 10, nullptr);
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, -10);
    EXPECT_EQ(box.bottom, 10);
    EXPECT_EQ(GetClipBox(dc, nullptr), ERROR);

    struct point_case {
        int x, y;
        BOOL visible;
    };
    // The point (19, 9) is device pixel (29, 19), the last one of the bitmap; 20 and -11 fall just
    // outside, at device columns 30 and -1.
    for (const point_case &c : {point_case{-10, -10, TRUE}, {19, 9, TRUE}, {20, 9, FALSE}, {-11, 0, FALSE}})
        EXPECT_EQ(PtVisible(dc, c.x, c.y), c.visible) << c.x << "," << c.y;
    struct rect_case {
        RECT rect;
        BOOL visible;
    };
    // Right and bottom are exclusive: a rectangle ending at -9 still covers pixel -10, one ending
    // at -10 does not. The third has its sides swapped and counts as 19..25, which touches the
    // last column; the last one is empty.
    for (const rect_case &c : {rect_case{{-20, -20, -9, -9}, TRUE},
                               {{-20, -20, -10, -10}, FALSE},
                               {{25, 0, 19, 5}, TRUE},
                               {{20, 0, 25, 5}, FALSE},
                               {{0, 0, 0, 5}, FALSE}})
        EXPECT_EQ(RectVisible(dc, &c.rect), c.visible) << c.rect.left << "," << c.rect.top;
    EXPECT_FALSE(RectVisible(dc, nullptr));

    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 30);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 20);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), gdi_pixels_per_inch);
    // A width of 30 pixels at 96 to the inch is 30 * 25.4 / 96 = 7.9 mm, cut to 7 by the integer
    // division.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 30 * 254 / 960);
    EXPECT_EQ(GetDeviceCaps(dc, 1000), 0);
}

} // namespace
