// Pens, brushes, fonts and stock objects in the handle table; the call logs; windows' client
// areas through GetDC and ReleaseDC.
#include "platform/gdi/tests/gdi_canvas.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(GdiObjects, StockObjectsAreOfTheirKindAndNeverDeleted) {
    struct stock_case {
        int index;
        DWORD type;
    };
    const stock_case cases[] = {
        {WHITE_BRUSH, OBJ_BRUSH}, {BLACK_BRUSH, OBJ_BRUSH},  {NULL_BRUSH, OBJ_BRUSH},
        {WHITE_PEN, OBJ_PEN},     {BLACK_PEN, OBJ_PEN},      {NULL_PEN, OBJ_PEN},
        {SYSTEM_FONT, OBJ_FONT},  {ANSI_VAR_FONT, OBJ_FONT}, {DEFAULT_GUI_FONT, OBJ_FONT},
    };
    for (const stock_case &c : cases) {
        HGDIOBJ object = GetStockObject(c.index);
        ASSERT_TRUE(object) << c.index;
        EXPECT_EQ(GetObjectType(object), c.type) << c.index;
        EXPECT_EQ(GetStockObject(c.index), object) << "one object per index";
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), c.type) << "still there";
    }
    for (int index : {9, DEFAULT_PALETTE, 18, -1, 100})
        EXPECT_EQ(GetStockObject(index), nullptr) << index;

    LOGBRUSH white{};
    ASSERT_EQ(GetObjectA(GetStockObject(WHITE_BRUSH), sizeof white, &white), int(sizeof white));
    EXPECT_EQ(white.lbStyle, BS_SOLID);
    EXPECT_EQ(white.lbColor, RGB(255, 255, 255));
    LOGFONTA font;
    std::memset(&font, 0x5A, sizeof font);
    ASSERT_EQ(GetObjectA(GetStockObject(SYSTEM_FONT), sizeof font, &font), 60);
    const LOGFONTA zeroed{};
    EXPECT_EQ(std::memcmp(&font, &zeroed, sizeof font), 0) << "the built-in font reads as a zeroed LOGFONTA";
}

TEST(GdiObjects, SelectAnswersThePreviousObjectOfEachKind) {
    gdi_canvas canvas(4, 4);
    HDC dc = canvas.dc();
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 2, 3));
    HBRUSH brush = CreateSolidBrush(RGB(4, 5, 6));
    LOGFONTA logical{};
    logical.lfHeight = 12;
    HFONT font = CreateFontIndirectA(&logical);
    ASSERT_TRUE(pen && brush && font);

    EXPECT_EQ(SelectObject(dc, pen), GetStockObject(BLACK_PEN));
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, font), GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(SelectObject(dc, pen), pen) << "selecting again answers itself";

    // Selected objects cannot be deleted; once replaced they can, and their handles die.
    EXPECT_FALSE(DeleteObject(pen));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(font));
    EXPECT_EQ(SelectObject(dc, GetStockObject(NULL_PEN)), pen);
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_EQ(SelectObject(dc, GetStockObject(SYSTEM_FONT)), font);
    for (HGDIOBJ object : {HGDIOBJ(pen), HGDIOBJ(brush), HGDIOBJ(font)}) {
        EXPECT_TRUE(DeleteObject(object));
        EXPECT_EQ(GetObjectType(object), 0u);
        EXPECT_FALSE(DeleteObject(object)) << "twice";
        EXPECT_EQ(SelectObject(dc, object), nullptr);
    }
}

TEST(GdiObjects, ObjectsReadBackAsTheirLogicalStructures) {
    HPEN pen = CreatePen(PS_DASH, 3, RGB(10, 20, 30));
    LOGPEN logical_pen{};
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), int(sizeof(LOGPEN))) << "the size without a buffer";
    ASSERT_EQ(GetObjectA(pen, sizeof logical_pen, &logical_pen), 16);
    EXPECT_EQ(logical_pen.lopnStyle, UINT(PS_DASH));
    EXPECT_EQ(logical_pen.lopnWidth.x, 3);
    EXPECT_EQ(logical_pen.lopnColor, RGB(10, 20, 30));

    LOGFONTA font{};
    font.lfHeight = -13;
    font.lfEscapement = 450;
    std::strcpy(font.lfFaceName, "Arial");
    HFONT made = CreateFontIndirectA(&font);
    char cut[8] = {};
    EXPECT_EQ(GetObjectA(made, 8, cut), 8) << "cut to the bytes given";
    LOGFONTA read{};
    ASSERT_EQ(GetObjectA(made, sizeof read, &read), 60);
    EXPECT_EQ(std::memcmp(&read, &font, sizeof font), 0);

    HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(1, 1, 1));
    LOGBRUSH brush{};
    ASSERT_EQ(GetObjectA(hatch, sizeof brush, &brush), 12);
    EXPECT_EQ(brush.lbStyle, BS_HATCHED);
    EXPECT_EQ(brush.lbHatch, DWORD(HS_CROSS));
    EXPECT_TRUE(UnrealizeObject(hatch));
    EXPECT_FALSE(UnrealizeObject(pen));

    gdi_canvas canvas(3, 2);
    BITMAP bitmap{};
    ASSERT_EQ(GetObjectA(canvas.bitmap(), sizeof bitmap, &bitmap), int(sizeof bitmap));
    EXPECT_EQ(bitmap.bmWidth, 3);
    EXPECT_EQ(bitmap.bmHeight, 2);
    EXPECT_EQ(bitmap.bmBitsPixel, 32);
    EXPECT_EQ(GetObjectA(canvas.dc(), sizeof bitmap, &bitmap), 0) << "a context is no object to read";
    EXPECT_EQ(GetObjectType(canvas.dc()), OBJ_MEMDC);
    for (HGDIOBJ object : {HGDIOBJ(pen), HGDIOBJ(made), HGDIOBJ(hatch)})
        DeleteObject(object);
}

TEST(GdiObjects, MalformedObjectsAreRefused) {
    struct refusal {
        const char *call;
        HGDIOBJ made;
    };
    const LOGBRUSH pattern{BS_PATTERN, 0, 0}, bad_hatch{BS_HATCHED, 0, 9}, unknown{77, 0, 0};
    int foreign = 0;
    const refusal cases[] = {
        {"CreatePen of style 7", CreatePen(7, 1, 0)},
        {"CreatePen of a negative style", CreatePen(-1, 1, 0)},
        {"CreatePenIndirect of null", CreatePenIndirect(nullptr)},
        {"CreateHatchBrush of style 6", CreateHatchBrush(6, 0)},
        {"CreateBrushIndirect of a pattern", CreateBrushIndirect(&pattern)},
        {"CreateBrushIndirect of hatch 9", CreateBrushIndirect(&bad_hatch)},
        {"CreateBrushIndirect of style 77", CreateBrushIndirect(&unknown)},
        {"CreateBrushIndirect of null", CreateBrushIndirect(nullptr)},
        {"CreateFontIndirectA of null", CreateFontIndirectA(nullptr)},
        {"CreatePatternBrush of foreign memory", CreatePatternBrush(reinterpret_cast<HBITMAP>(&foreign))},
        {"CreateDIBPatternBrush of null", CreateDIBPatternBrush(nullptr, DIB_RGB_COLORS)},
    };
    for (const refusal &c : cases)
        EXPECT_EQ(c.made, nullptr) << c.call;
    EXPECT_EQ(GetObjectType(&foreign), 0u);
    EXPECT_EQ(GetObjectA(&foreign, 4, &foreign), 0);
}

TEST(GdiObjects, PatternBrushesAreKeptByStyle) {
    gdi_canvas canvas(2, 2);
    HBRUSH pattern = CreatePatternBrush(canvas.bitmap());
    HGLOBAL dib = GlobalAlloc(GMEM_FIXED, 64);
    HBRUSH dib_pattern = CreateDIBPatternBrush(dib, DIB_PAL_COLORS);
    ASSERT_TRUE(pattern && dib_pattern);
    LOGBRUSH read{};
    GetObjectA(pattern, sizeof read, &read);
    EXPECT_EQ(read.lbStyle, BS_PATTERN);
    GetObjectA(dib_pattern, sizeof read, &read);
    EXPECT_EQ(read.lbStyle, BS_DIBPATTERN);
    EXPECT_EQ(read.lbColor, DIB_PAL_COLORS);
    EXPECT_EQ(read.lbHatch, 0u);
    DeleteObject(pattern);
    DeleteObject(dib_pattern);
    GlobalFree(dib);
}

TEST(GdiCallLog, CallsAreLoggedInTheLogOfTheContextTheyName) {
    gdi_canvas canvas(8, 8);
    HDC dc = canvas.dc();
    HDC other = CreateCompatibleDC(nullptr);
    gdi_clear_call_log(nullptr);
    MoveToEx(dc, 1, 2, nullptr);
    const POINT points[3] = {{0, 0}, {5, 1}, {2, 6}};
    Polygon(dc, points, 3);
    TextOutA(dc, 1, 1, "Hi!", 2);
    LineTo(other, 3, 3);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(9, 8, 7));

    const std::vector<gdi_call> log = gdi_call_log(dc);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].name, "MoveToEx");
    EXPECT_EQ(log[0].args, (std::vector<std::intptr_t>{reinterpret_cast<std::intptr_t>(dc), 1, 2, 0}));
    EXPECT_EQ(log[1].name, "Polygon");
    EXPECT_EQ(log[1].args, (std::vector<std::intptr_t>{reinterpret_cast<std::intptr_t>(dc), 3, 0, 0, 5, 1, 2, 6}));
    EXPECT_EQ(log[2].name, "TextOutA");
    EXPECT_EQ(log[2].text, "Hi");
    ASSERT_EQ(gdi_call_log(other).size(), 1u);
    EXPECT_EQ(gdi_call_log(other)[0].name, "LineTo");

    // Calls that name no context are logged apart.
    const std::vector<gdi_call> unnamed = gdi_call_log(nullptr);
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].name, "CreatePen");
    EXPECT_EQ(unnamed[0].args, (std::vector<std::intptr_t>{PS_SOLID, 1, std::intptr_t(RGB(9, 8, 7))}));

    gdi_clear_call_log(dc);
    EXPECT_TRUE(gdi_call_log(dc).empty());
    EXPECT_EQ(gdi_call_log(other).size(), 1u);
    DeleteDC(other);
    DeleteObject(pen);
}

TEST(GdiCallLog, CallsOnNoLiveContextFailAndAreLoggedApart) {
    HDC ended = CreateCompatibleDC(nullptr);
    DeleteDC(ended);
    int foreign = 0;
    gdi_clear_call_log(nullptr);
    for (HDC dc : {HDC(nullptr), ended, reinterpret_cast<HDC>(&foreign)}) {
        SetLastError(0);
        EXPECT_FALSE(LineTo(dc, 3, 4));
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(TextOutA(dc, 0, 0, "x", 1));
        EXPECT_EQ(SetBkColor(dc, 0), CLR_INVALID);
        EXPECT_EQ(SetROP2(dc, R2_NOT), 0);
        EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
        EXPECT_EQ(SaveDC(dc), 0);
        EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_PEN)), nullptr);
    }
    const std::vector<gdi_call> log = gdi_call_log(nullptr);
    EXPECT_EQ(log.size(), 3u * 8u);
    EXPECT_EQ(log[0].name, "LineTo");
    EXPECT_EQ(log[0].args, (std::vector<std::intptr_t>{0, 3, 4}));
    EXPECT_TRUE(gdi_call_log(ended).empty());
}

TEST(GdiCallLog, KeepsTheNewestCalls) {
    gdi_canvas canvas(1, 1);
    for (std::size_t i = 0; i < gdi_call_log_limit + 10; ++i)
        MoveToEx(canvas.dc(), int(i), 0, nullptr);
    const std::vector<gdi_call> log = gdi_call_log(canvas.dc());
    ASSERT_EQ(log.size(), gdi_call_log_limit);
    EXPECT_EQ(log.front().args[1], 10);
    EXPECT_EQ(log.back().args[1], std::intptr_t(gdi_call_log_limit + 9));
}

TEST(GdiCallLog, CallsWithNothingToDoHereAnswerTheirFixedValues) {
    gdi_canvas canvas(4, 4);
    HDC dc = canvas.dc();
    TEXTMETRICA metrics{};
    SIZE size{};
    SetLastError(0);
    EXPECT_FALSE(GetTextMetricsA(dc, &metrics));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_SUPPORTED));
    EXPECT_FALSE(GetTextExtentPointA(dc, "abc", 3, &size));
    EXPECT_EQ(EnumFontsA(
                  dc, nullptr, [](const LOGFONTA *, const TEXTMETRICA *, DWORD, LPARAM) { return 1; }, 0),
              0);
    EXPECT_EQ(StartDocA(dc, nullptr), SP_ERROR);
    EXPECT_EQ(EndPage(dc), SP_ERROR);
    EXPECT_EQ(GetGlyphOutlineA(dc, 'A', 0, nullptr, 0, nullptr, nullptr), GDI_ERROR);
    EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
    EXPECT_EQ(CreateBitmap(2, 2, 1, 32, nullptr), nullptr);
    EXPECT_EQ(CreateDCA("DISPLAY", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Escape(dc, 1, 0, nullptr, nullptr), 0);
    EXPECT_EQ(SelectPalette(dc, nullptr, FALSE), nullptr);
    const std::vector<gdi_call> log = gdi_call_log(dc);
    ASSERT_EQ(log.size(), 8u);
    EXPECT_EQ(log[0].name, "GetTextMetricsA");
    EXPECT_EQ(log[0].args, (std::vector<std::intptr_t>{reinterpret_cast<std::intptr_t>(dc),
                                                       reinterpret_cast<std::intptr_t>(&metrics)}));
    EXPECT_EQ(gdi_call_log(nullptr).size(), 3u) << "the palette, bitmap and CreateDCA calls name no context";
    EXPECT_EQ(metrics.tmHeight, 0) << "nothing written";
}

TEST(GdiWindows, GetDCDrawsIntoTheWindowsBitmap) {
    int window_object = 0;
    HWND window = reinterpret_cast<HWND>(&window_object);
    EXPECT_EQ(GetDC(window), nullptr) << "no client area yet";
    EXPECT_EQ(GetDC(nullptr), nullptr) << "no screen";

    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 6, 4);
    ASSERT_TRUE(gdi_set_window_bitmap(window, bitmap));
    HDC dc = GetDC(window);
    ASSERT_TRUE(dc);
    EXPECT_EQ(GetObjectType(dc), OBJ_DC);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 6);
    SetPixel(dc, 2, 1, RGB(255, 0, 0));
    HDC second = GetDC(window);
    EXPECT_EQ(GetPixel(second, 2, 1), RGB(255, 0, 0)) << "both contexts show the one client area";

    // The bitmap is the window's while it shows it.
    EXPECT_EQ(SelectObject(memory, bitmap), nullptr);
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_FALSE(gdi_set_window_bitmap(window, nullptr)) << "contexts are out";
    EXPECT_FALSE(DeleteDC(dc)) << "ReleaseDC ends it";
    EXPECT_EQ(ReleaseDC(reinterpret_cast<HWND>(&memory), dc), 0) << "another window's";
    EXPECT_EQ(ReleaseDC(window, dc), 1);
    EXPECT_EQ(ReleaseDC(window, dc), 0) << "twice";
    EXPECT_EQ(ReleaseDC(window, second), 1);
    std::vector<std::string_view> released_calls;
    for (const gdi_call &call : gdi_window_call_log(window))
        released_calls.push_back(call.name);
    EXPECT_EQ(released_calls, (std::vector<std::string_view>{"GetDeviceCaps", "SetPixel", "SelectObject", "DeleteDC",
                                                             "ReleaseDC", "ReleaseDC", "GetPixel", "ReleaseDC"}))
        << "each released context's calls, in the order the contexts were released";

    ASSERT_TRUE(gdi_set_window_bitmap(window, nullptr));
    EXPECT_TRUE(gdi_window_call_log(window).empty()) << "gone with the client area";
    EXPECT_EQ(GetDC(window), nullptr);
    ASSERT_TRUE(SelectObject(memory, bitmap));
    EXPECT_EQ(GetPixel(memory, 2, 1), RGB(255, 0, 0)) << "what was drawn stays in the bitmap";
    EXPECT_FALSE(gdi_set_window_bitmap(window, bitmap)) << "selected into a context";
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(bitmap));
}

std::vector<HDC> released;

TEST(GdiWindows, ReleaseDCIsHeardByTheDeleteListener) {
    int window_object = 0;
    HWND window = reinterpret_cast<HWND>(&window_object);
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(memory, 2, 2);
    DeleteDC(memory);
    ASSERT_TRUE(gdi_set_window_bitmap(window, bitmap));
    gdi_set_delete_dc_listener([](HDC dc) { released.push_back(dc); });
    HDC dc = GetDC(window);
    ReleaseDC(window, dc);
    gdi_set_delete_dc_listener(nullptr);
    EXPECT_EQ(released, std::vector<HDC>{dc});
    gdi_set_window_bitmap(window, nullptr);
    DeleteObject(bitmap);
}

} // namespace
