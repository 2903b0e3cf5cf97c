// Text in the built-in font: glyphs where the alignment puts them, scaled to the font's height
// and width, turned by its escapement, on an opaque background or not, clipped and spaced.
#include "platform/gdi/tests/gdi_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0), yellow = RGB(255, 255, 0);

// The 5 x 7 cell whose top left is at (x, y) as seven rows of five, the top row first.
std::string cell(const gdi_canvas &canvas, int x, int y) {
    // Anything but black becomes a dot, so a coloured background looks the same as the white
    // canvas.
    std::string rows;
    for (int row = 0; row < 7; ++row)
        for (int column = 0; column < 5; ++column)
            rows += canvas.pixel(x + column, y + row) == gdi_pixel_of(black) ? '#' : '.';
    return rows;
}

// The bounds of the black pixels: left, top, right, bottom (exclusive).
RECT ink_bounds(const gdi_canvas &canvas) {
    // The bounds start inside out, so that the first black pixel sets all four sides. A canvas
    // without ink gives back its width and height as left and top, with right and bottom 0.
    RECT r{canvas.width(), canvas.height(), 0, 0};
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x)
            if (canvas.pixel(x, y) == gdi_pixel_of(black)) {
                // The type is spelled out because the coordinates are int and the fields are LONG,
                // and std::min takes two values of one type.
                r.left = std::min<LONG>(r.left, x), r.top = std::min<LONG>(r.top, y);
                r.right = std::max<LONG>(r.right, x + 1), r.bottom = std::max<LONG>(r.bottom, y + 1);
            }
    return r;
}

// These are EXPECT checks, so a wrong side does not hide the others, and the label tells which
// case of a table failed.
void expect_bounds(const RECT &found, const RECT &expected, long which) {
    EXPECT_EQ(found.left, expected.left) << which;
    EXPECT_EQ(found.top, expected.top) << which;
    EXPECT_EQ(found.right, expected.right) << which;
    EXPECT_EQ(found.bottom, expected.bottom) << which;
}

// A font of the given height, width and escapement, selected into the context until the end.
class selected_font {
  public:
    selected_font(HDC dc, LONG height, LONG width = 0, LONG escapement = 0) : dc_(dc) {
        // The fields not set below stay zero, which leaves weight, character set and face name at
        // their defaults.
        LOGFONTA logical{};
        logical.lfHeight = height;
        logical.lfWidth = width;
        logical.lfEscapement = escapement;
        font_ = CreateFontIndirectA(&logical);
        previous_ = SelectObject(dc, font_);
    }
    // The old font goes back first, since a font that is still selected cannot be deleted. The
    // object must be declared after the canvas, so that it is destroyed while the context still
    // exists.
    ~selected_font() {
        SelectObject(dc_, previous_);
        DeleteObject(font_);
    }

  private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ previous_;
};

TEST(GdiText, GlyphsOfTheBuiltInFontAtTheTopLeftOfTheText) {
    gdi_canvas canvas(20, 10);
    HDC dc = canvas.dc();
    SetBkMode(dc, TRANSPARENT);
    ASSERT_TRUE(TextOutA(dc, 1, 2, "Hi", 2));
    canvas.save(gdi_test_name());
    EXPECT_EQ(cell(canvas, 1, 2), "#...#"
                                  "#...#"
                                  "#...#"
                                  "#####"
                                  "#...#"
                                  "#...#"
                                  "#...#");
    // A character advances by 6 pixels, five for the glyph and one for the gap, so the second cell
    // starts at 1 + 6 = 7.
    EXPECT_EQ(cell(canvas, 7, 2), ".###."
                                  "..#.."
                                  "..#.."
                                  "..#.."
                                  "..#.."
                                  "..#.."
                                  ".###.")
        << "lower case as capitals";
    EXPECT_EQ(ink_bounds(canvas).bottom, 9);
    // A null string is refused when there are characters to read, but accepted with a count of
    // zero.
    EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 2));
    EXPECT_FALSE(TextOutA(dc, 0, 0, "x", -1));
    EXPECT_TRUE(TextOutA(dc, 0, 0, nullptr, 0));
}

TEST(GdiText, OpaqueBackgroundFillsTheTextCells) {
    gdi_canvas canvas(20, 10);
    HDC dc = canvas.dc();
    SetBkColor(dc, yellow);
    TextOutA(dc, 2, 1, "..", 2);
    // Two characters fill cells of 6 x 8, together 96 pixels. Counting yellow and black together
    // makes the result independent of the shape of the dots.
    EXPECT_EQ(canvas.count(yellow) + canvas.count(black), 2 * 6 * 8);
    EXPECT_EQ(canvas.pixel(2, 1), gdi_pixel_of(yellow));
    // The last filled pixel is at x = 2 + 12 - 1 = 13 and y = 1 + 8 - 1 = 8; column 14 is the
    // first one left white.
    EXPECT_EQ(canvas.pixel(13, 8), gdi_pixel_of(yellow));
    EXPECT_EQ(canvas.pixel(14, 1), gdi_pixel_of(white));
}

TEST(GdiText, HeightAndWidthScaleTheGlyphs) {
    // The ink of the plain glyph is counted here, so the test does not depend on how the W is
    // drawn.
    int unscaled = 0;
    {
        gdi_canvas canvas(40, 40);
        SetBkMode(canvas.dc(), TRANSPARENT);
        TextOutA(canvas.dc(), 0, 0, "W", 1);
        unscaled = canvas.count(black);
    }
    gdi_canvas canvas(40, 40);
    HDC dc = canvas.dc();
    SetBkMode(dc, TRANSPARENT);
    {
        // Height 16 is twice the cell height of 8, and with width 0 the width follows in
        // proportion. The 5 x 7 glyph becomes 10 x 14.
        selected_font font(dc, 16);
        TextOutA(dc, 0, 0, "W", 1);
    }
    canvas.save(gdi_test_name());
    EXPECT_EQ(canvas.count(black), 4 * unscaled) << "every pixel of the glyph becomes 2 x 2";
    EXPECT_EQ(ink_bounds(canvas).bottom, 14);
    EXPECT_EQ(ink_bounds(canvas).right, 10);

    gdi_canvas wide(60, 20);
    SetBkMode(wide.dc(), TRANSPARENT);
    // An advance of 18 is three times the plain 6, while a size of 8 leaves the height unscaled,
    // so the axes scale independently.
    selected_font font(wide.dc(), -8, 18);
    TextOutA(wide.dc(), 0, 0, "II", 2);
    EXPECT_EQ(ink_bounds(wide).bottom, 7) << "a negative height counts as its size";
    EXPECT_EQ(wide.pixel(18 + 3, 0), gdi_pixel_of(black)) << "the second glyph starts one advance of 18 on";
    EXPECT_EQ(ink_bounds(wide).right, 18 + 12);
}

TEST(GdiText, EscapementTurnsTheTextInQuarterTurns) {
    struct turn_case {
        LONG escapement;
        RECT bounds; // of "HI" drawn at (20, 20)
    };
    // Unturned, the ink is 10 wide (6 for the first advance, 4 to the end of the I) and 7 high.
    // Escapement is in tenths of a degree, counterclockwise, about the point (20, 20). A quarter
    // turn swaps the two sizes: 900 gives 7 across and 10 upward from y = 20. The last case is
    // 4480, which is 880 past a full turn and is rounded to 900.
    const turn_case cases[] = {
        {0, {20, 20, 30, 27}},          {900, {20, 10, 27, 20}}, // reads upward
        {1800, {10, 13, 20, 20}},                                // upside down, leftward
        {2700, {13, 20, 20, 30}},                                // reads downward
        {-900, {13, 20, 20, 30}},                                // as 2700
        {3600 + 880, {20, 10, 27, 20}},                          // the nearest quarter turn
    };
    for (const turn_case &c : cases) {
        gdi_canvas canvas(40, 40);
        HDC dc = canvas.dc();
        SetBkMode(dc, TRANSPARENT);
        selected_font font(dc, 0, 0, c.escapement);
        TextOutA(dc, 20, 20, "HI", 2);
        if (c.escapement == 900)
            canvas.save(gdi_test_name());
        expect_bounds(ink_bounds(canvas), c.bounds, c.escapement);
    }
}

TEST(GdiText, AlignmentPlacesTheTextAroundItsPoint) {
    struct align_case {
        UINT align;
        RECT bounds; // of "II" drawn at (20, 20)
    };
    // The text is 12 wide, with ink from 1 to 10. Right alignment starts it at 20 - 12 = 8, so the
    // ink is 9..18; centring starts it at 14, giving 15..24. Bottom alignment lifts it by the cell
    // height of 8, to 12..19, and the baseline by the 7 rows of the glyph, to 13..20.
    const align_case cases[] = {
        {TA_LEFT | TA_TOP, {21, 20, 30, 27}},      {TA_RIGHT | TA_TOP, {9, 20, 18, 27}},
        {TA_CENTER | TA_TOP, {15, 20, 24, 27}},    {TA_LEFT | TA_BOTTOM, {21, 12, 30, 19}},
        {TA_LEFT | TA_BASELINE, {21, 13, 30, 20}},
    };
    for (const align_case &c : cases) {
        gdi_canvas canvas(40, 40);
        HDC dc = canvas.dc();
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, c.align);
        TextOutA(dc, 20, 20, "II", 2);
        expect_bounds(ink_bounds(canvas), c.bounds, c.align);
    }
}

TEST(GdiText, UpdateCpDrawsAtTheCurrentPositionAndMovesIt) {
    gdi_canvas canvas(40, 10);
    HDC dc = canvas.dc();
    SetBkMode(dc, TRANSPARENT);
    SetTextAlign(dc, TA_UPDATECP);
    SetTextCharacterExtra(dc, 1);
    MoveToEx(dc, 3, 1, nullptr);
    // With TA_UPDATECP the point (30, 5) is ignored and the text starts at the current position,
    // (3, 1).
    TextOutA(dc, 30, 5, "I", 1);
    TextOutA(dc, 30, 5, "I", 1);
    POINT position{};
    GetCurrentPositionEx(dc, &position);
    EXPECT_EQ(position.x, 3 + 2 * 7);
    EXPECT_EQ(position.y, 1);
    EXPECT_EQ(cell(canvas, 3, 1), cell(canvas, 10, 1));
    EXPECT_EQ(ink_bounds(canvas).right, 10 + 4);
}

TEST(GdiText, ExtTextOutFillsClipsAndSpaces) {
    gdi_canvas canvas(30, 12);
    HDC dc = canvas.dc();
    SetBkMode(dc, TRANSPARENT);
    SetBkColor(dc, yellow);
    const RECT rect{2, 2, 10, 6};
    // ETO_OPAQUE fills the rectangle even though the background mode is transparent. The rectangle
    // is 8 x 4, and the H, which would reach down to y = 9, is cut off at 6.
    ASSERT_TRUE(ExtTextOutA(dc, 2, 2, ETO_OPAQUE | ETO_CLIPPED, &rect, "H", 1, nullptr));
    canvas.save(gdi_test_name());
    EXPECT_EQ(canvas.count(yellow) + canvas.count(black), 8 * 4);
    EXPECT_EQ(ink_bounds(canvas).bottom, 6) << "clipped to the rectangle";

    // The given distances replace the font's own advance of 6, so the left stem of the second H
    // stands at x = 10, outside the rectangle filled before.
    const int spacing[2] = {10, 10};
    ASSERT_TRUE(ExtTextOutA(dc, 0, 6, 0, nullptr, "HH", 2, spacing));
    EXPECT_EQ(canvas.pixel(10, 6), gdi_pixel_of(black)) << "the second glyph ten on";
    EXPECT_FALSE(ExtTextOutA(dc, 0, 0, 0, nullptr, nullptr, 1, nullptr));
    const std::vector<gdi_call> log = gdi_call_log(dc);
    EXPECT_EQ(log.back().name, "ExtTextOutA");
}

} // namespace
