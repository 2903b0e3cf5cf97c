// Memory device contexts and bitmaps: selection rules, refused handles, handles never given
// twice, the PNG form and the delete listener.
#include "platform/gdi/gdi.h"
#include "platform/gdi/tests/gdi_canvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

gdi_surface surface_of(HDC dc) {
    gdi_surface s{};
    EXPECT_TRUE(gdi_surface_of(dc, &s));
    return s;
}

TEST(Gdi, MemoryContextStartsWithTheStockBitmapAndTakesABitmapOfItsOwn) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_TRUE(dc);
    gdi_surface stock = surface_of(dc);
    EXPECT_EQ(stock.width, 1);
    EXPECT_EQ(stock.height, 1);

    HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 3);
    ASSERT_TRUE(bitmap);
    HGDIOBJ previous = SelectObject(dc, bitmap);
    ASSERT_TRUE(previous);
    gdi_surface own = surface_of(dc);
    EXPECT_EQ(own.width, 4);
    EXPECT_EQ(own.height, 3);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(own.bits[i], 0u);

    // Selected, it cannot be deleted; put back, it can.
    EXPECT_FALSE(DeleteObject(bitmap));
    EXPECT_EQ(SelectObject(dc, previous), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(previous)); // the stock bitmap stays
    EXPECT_EQ(surface_of(dc).width, 1);
    EXPECT_TRUE(DeleteDC(dc));
}

TEST(Gdi, BitmapIsSelectedIntoOneContextAtATimeAndOutlivesIt) {
    HDC first = CreateCompatibleDC(nullptr), second = CreateCompatibleDC(first);
    HBITMAP bitmap = CreateCompatibleBitmap(first, 2, 2);
    ASSERT_TRUE(SelectObject(first, bitmap));
    SetLastError(0);
    EXPECT_EQ(SelectObject(second, bitmap), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(surface_of(second).width, 1);

    ASSERT_TRUE(DeleteDC(first));
    EXPECT_TRUE(SelectObject(second, bitmap)); // free again once its context ended
    EXPECT_EQ(surface_of(second).width, 2);
    EXPECT_TRUE(DeleteDC(second));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Gdi, EndedAndForeignHandlesAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 1, 1);
    ASSERT_TRUE(DeleteObject(bitmap));
    ASSERT_TRUE(DeleteDC(dc));
    int foreign = 0;

    struct refusal {
        const char *call;
        bool refused;
    };
    const refusal cases[] = {
        {"DeleteDC twice", !DeleteDC(dc)},
        {"DeleteObject twice", !DeleteObject(bitmap)},
        {"CreateCompatibleDC of an ended context", !CreateCompatibleDC(dc)},
        {"CreateCompatibleBitmap of an ended context", !CreateCompatibleBitmap(dc, 1, 1)},
        {"DeleteObject of foreign memory", !DeleteObject(&foreign)},
        {"DeleteDC of null", !DeleteDC(nullptr)},
    };
    for (const refusal &c : cases)
        EXPECT_TRUE(c.refused) << c.call;

    HDC live = CreateCompatibleDC(nullptr);
    SetLastError(0);
    EXPECT_EQ(SelectObject(live, bitmap), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(SelectObject(live, live), nullptr) << "a context is no object to select";
    gdi_surface s;
    EXPECT_FALSE(gdi_surface_of(dc, &s));
    EXPECT_FALSE(gdi_save_png(dc, "/dev/null"));
    DeleteDC(live);
}

// A deleted handle names nothing again, whatever is made after it: objects of each kind are
// made and deleted in turn, each new one a new handle, and every old one stays refused.
TEST(Gdi, HandlesAreNeverValidAgainOnceDeleted) {
    HDC canvas = CreateCompatibleDC(nullptr);
    struct kind_case {
        const char *kind;
        DWORD type;
        std::function<HGDIOBJ()> make;
        std::function<BOOL(HGDIOBJ)> end;
    };
    auto delete_object = [](HGDIOBJ object) { return DeleteObject(object); };
    const kind_case cases[] = {
        {"memory context", OBJ_MEMDC, [] { return CreateCompatibleDC(nullptr); },
         [](HGDIOBJ dc) { return DeleteDC(static_cast<HDC>(dc)); }},
        {"pen", OBJ_PEN, [] { return CreatePen(PS_SOLID, 1, RGB(1, 2, 3)); }, delete_object},
        {"brush", OBJ_BRUSH, [] { return CreateSolidBrush(RGB(4, 5, 6)); }, delete_object},
        {"font", OBJ_FONT,
         [] {
             LOGFONTA font{};
             return CreateFontIndirectA(&font);
         },
         delete_object},
        {"bitmap", OBJ_BITMAP, [canvas] { return CreateCompatibleBitmap(canvas, 2, 2); }, delete_object},
    };
    std::vector<HGDIOBJ> ended;
    for (int round = 0; round < 50; ++round) {
        for (const kind_case &c : cases) {
            SCOPED_TRACE(c.kind);
            HGDIOBJ made = c.make();
            ASSERT_TRUE(made);
            EXPECT_EQ(GetObjectType(made), c.type);
            EXPECT_EQ(std::find(ended.begin(), ended.end(), made), ended.end()) << "a deleted handle given again";
            ASSERT_TRUE(c.end(made));
            ended.push_back(made);
        }
    }
    for (HGDIOBJ old : ended) {
        SetLastError(0);
        EXPECT_EQ(GetObjectType(old), 0u);
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
        EXPECT_FALSE(DeleteObject(old));
        EXPECT_FALSE(DeleteDC(static_cast<HDC>(old)));
    }
    DeleteDC(canvas);
}

// Values that no call handed out are refused, a live handle's other generations among them.
TEST(Gdi, ValuesNoCallHandedOutAreRefused) {
    HPEN pen = CreatePen(PS_SOLID, 1, 0);
    ASSERT_TRUE(pen);
    const auto value = reinterpret_cast<std::uintptr_t>(pen);
    int local = 0;
    const std::uintptr_t foreign[] = {
        1,
        0xFFFFFFFFu,
        reinterpret_cast<std::uintptr_t>(&local),
        value + (std::uintptr_t(1) << 32),
        value - (std::uintptr_t(1) << 32),
        value & 0xFFFFFFFFu,
        ~std::uintptr_t(0),
    };
    for (std::uintptr_t f : foreign) {
        HGDIOBJ object = reinterpret_cast<HGDIOBJ>(f);
        SetLastError(0);
        EXPECT_EQ(GetObjectType(object), 0u) << std::hex << f;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE)) << std::hex << f;
        EXPECT_FALSE(DeleteObject(object)) << std::hex << f;
    }
    EXPECT_EQ(GetObjectType(pen), DWORD(OBJ_PEN));
    EXPECT_TRUE(DeleteObject(pen));
}

TEST(Gdi, BitmapSizesOutsideTheLimitsAreRefused) {
    HDC dc = CreateCompatibleDC(nullptr);
    struct size_case {
        int width, height;
        DWORD error;
    };
    const size_case cases[] = {
        {0, 5, ERROR_INVALID_PARAMETER},
        {5, -1, ERROR_INVALID_PARAMETER},
        {1 << 20, 1 << 20, ERROR_NOT_ENOUGH_MEMORY},
        {(1 << 26) + 1, 1, ERROR_NOT_ENOUGH_MEMORY},
    };
    for (const size_case &c : cases) {
        SetLastError(0);
        EXPECT_EQ(CreateCompatibleBitmap(dc, c.width, c.height), nullptr) << c.width << " x " << c.height;
        EXPECT_EQ(GetLastError(), c.error) << c.width << " x " << c.height;
    }
    DeleteDC(dc);
}

TEST(Gdi, SavedPngHoldsTheBitmapRowsFromTheTop) {
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 3, 2);
    SelectObject(dc, bitmap);
    gdi_surface s = surface_of(dc);
    const std::uint32_t colours[6] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0xFFFFFF, 0x000000};
    for (int i = 0; i < 6; ++i)
        s.bits[i] = colours[i];
    std::string path = gdi_picture_folder() + "/rows.png";
    ASSERT_TRUE(gdi_save_png(dc, path.c_str()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    for (int i = 0; i < 6; ++i) {
        std::uint32_t read = std::uint32_t(rgb[i * 3]) << 16 | std::uint32_t(rgb[i * 3 + 1]) << 8 | rgb[i * 3 + 2];
        EXPECT_EQ(read, colours[i]) << "pixel " << i;
    }
    std::remove(path.c_str());

    EXPECT_FALSE(gdi_save_png(dc, "/nonexistent-directory/x.png"));
    DeleteDC(dc);
    DeleteObject(bitmap);
}

std::vector<HDC> ended_contexts;

TEST(Gdi, DeleteListenerHearsOfEveryEndedContext) {
    gdi_set_delete_dc_listener([](HDC dc) { ended_contexts.push_back(dc); });
    HDC a = CreateCompatibleDC(nullptr), b = CreateCompatibleDC(nullptr);
    DeleteDC(b);
    DeleteDC(b); // refused: not heard
    DeleteDC(a);
    gdi_set_delete_dc_listener(nullptr);
    HDC c = CreateCompatibleDC(nullptr);
    DeleteDC(c);
    EXPECT_EQ(ended_contexts, (std::vector<HDC>{b, a}));
}

} // namespace
