// What the tests that draw share: a memory device context with a bitmap of a given size, the
// one pixel format set and a rendering context made current on it; and pictures read back
// from PNG files with libpng.
#pragma once

#include "platform/wgl/wgl.h"

#include <cstdint>
#include <string>
#include <vector>

// A device context of width x height pixels with its own rendering context, current on the
// calling thread from construction to destruction (check ok()).
class gl_device {
  public:
    gl_device(int width, int height);
    ~gl_device();
    gl_device(const gl_device &) = delete;
    gl_device &operator=(const gl_device &) = delete;

    bool ok() const { return ok_; }
    HDC dc() const { return dc_; }
    HGLRC rc() const { return rc_; }
    // The bitmap's pixel at (x, y), y from the top, as 0x00RRGGBB.
    std::uint32_t pixel(int x, int y) const;

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGLRC rc_ = nullptr;
    bool ok_ = false;
};

// An RGB picture read from a PNG file; empty (width 0) when it cannot be read.
struct png_picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows from the top
    // 0x00RRGGBB of the pixel at (x, y), y from the top.
    std::uint32_t at(int x, int y) const;
};
png_picture read_png(const std::string &path);

// A file name in a private directory of this process under the temporary directory, which is
// removed at exit.
std::string temp_png(const std::string &stem);
