// The drawing tests' canvas (gdi_canvas.h).
#include "platform/gdi/tests/gdi_canvas.h"
#include "tests/support/test_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <stdlib.h>

gdi_canvas::gdi_canvas(int width, int height, COLORREF background) : width_(width), height_(height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    SelectObject(dc_, bitmap_);
    gdi_surface surface{};
    if (gdi_surface_of(dc_, &surface))
        std::fill_n(surface.bits, std::size_t(surface.width) * std::size_t(surface.height), gdi_pixel_of(background));
    gdi_clear_call_log(dc_);
    gdi_clear_call_log(nullptr);
}

gdi_canvas::~gdi_canvas() {
    DeleteDC(dc_);
    DeleteObject(bitmap_);
}

std::uint32_t gdi_canvas::pixel(int x, int y) const {
    gdi_surface surface{};
    if (!gdi_surface_of(dc_, &surface) || x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return 0xFFFFFFFF;
    return surface.bits[std::size_t(y) * std::size_t(surface.width) + std::size_t(x)];
}

std::vector<std::uint32_t> gdi_canvas::pixels() const {
    gdi_surface surface{};
    if (!gdi_surface_of(dc_, &surface))
        return {};
    return {surface.bits, surface.bits + std::size_t(surface.width) * std::size_t(surface.height)};
}

int gdi_canvas::count(COLORREF colour) const {
    const std::vector<std::uint32_t> all = pixels();
    return static_cast<int>(std::count(all.begin(), all.end(), gdi_pixel_of(colour)));
}

bool gdi_canvas::save(const std::string &name) const {
    const std::string &folder = gdi_picture_folder();
    return !folder.empty() && gdi_save_png(dc_, (folder + "/" + name + ".png").c_str()) != FALSE;
}

std::string gdi_test_name() {
    const testing::TestInfo *info = testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : "picture";
}

namespace {

// The folder of the process's pictures; removed at exit when every test passed.
struct picture_folder {
    test_dir dir{"gdi-pictures-"};
    std::string path = dir.path().string();
    ~picture_folder() {
        if (!testing::UnitTest::GetInstance()->Passed())
            dir.keep();
    }
};

} // namespace

const std::string &gdi_picture_folder() {
    static const picture_folder folder;
    return folder.path;
}
