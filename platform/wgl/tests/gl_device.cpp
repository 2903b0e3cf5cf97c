// The drawing tests' device and PNG reading (gl_device.h).
#include "platform/wgl/tests/gl_device.h"
#include "tests/support/test_dir.h"

#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

gl_device::gl_device(int width, int height) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateCompatibleBitmap(dc_, width, height);
    if (!dc_ || !bitmap_ || !SelectObject(dc_, bitmap_))
        return;
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.cColorBits = 32;
    wanted.cDepthBits = 24;
    int format = ChoosePixelFormat(dc_, &wanted);
    if (!format || !SetPixelFormat(dc_, format, &wanted))
        return;
    rc_ = wglCreateContext(dc_);
    ok_ = rc_ && wglMakeCurrent(dc_, rc_);
}

gl_device::~gl_device() {
    if (wglGetCurrentContext() == rc_)
        wglMakeCurrent(nullptr, nullptr);
    if (rc_)
        wglDeleteContext(rc_);
    if (dc_)
        DeleteDC(dc_);
    if (bitmap_)
        DeleteObject(bitmap_);
}

std::uint32_t gl_device::pixel(int x, int y) const {
    gdi_surface surface{};
    if (!gdi_surface_of(dc_, &surface) || x < 0 || y < 0 || x >= surface.width || y >= surface.height)
        return 0xFFFFFFFFu;
    return surface.bits[static_cast<std::size_t>(y) * surface.width + x];
}

std::uint32_t png_picture::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0xFFFFFFFFu;
    const std::uint8_t *p = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2];
}

png_picture read_png(const std::string &path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    png_picture picture;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return picture;
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(rgb);
    return picture;
}

std::string temp_png(const std::string &stem) {
    // The process's own directory, made at the first use and removed at exit.
    static const test_dir folder("gl-pictures-");
    return folder.file(stem + ".png");
}
