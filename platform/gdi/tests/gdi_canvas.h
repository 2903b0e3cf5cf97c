// What the tests that draw through GDI share: a memory device context with a bitmap of its own,
// filled with a background colour, whose pixels the test reads and writes as a PNG for a look.
#pragma once

#include "platform/gdi/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class gdi_canvas {
  public:
    gdi_canvas(int width, int height, COLORREF background = RGB(255, 255, 255));
    ~gdi_canvas();
    gdi_canvas(const gdi_canvas &) = delete;
    gdi_canvas &operator=(const gdi_canvas &) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The pixel at (x, y), y from the top, as 0x00RRGGBB.
    std::uint32_t pixel(int x, int y) const;
    std::vector<std::uint32_t> pixels() const;
    // How many pixels have the colour.
    int count(COLORREF colour) const;
    // Writes the bitmap as <name>.png in gdi_picture_folder(), for a look.
    bool save(const std::string &name) const;

  private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    int width_, height_;
};

// The name of the running test, for its picture.
std::string gdi_test_name();

// The process's own folder for pictures, made at the first call under the temporary directory
// (TMPDIR, else /tmp) as gdi-pictures-XXXXXX; kept for a look when a test of the process
// failed, else removed at exit.
const std::string &gdi_picture_folder();
