// wglUseFontBitmapsA/W: display lists of the built-in font that draw their glyph and advance
// the raster position.
#include "platform/wgl/tests/gl_device.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

constexpr std::uint32_t white = 0xFFFFFF;

// Draws text at window position (x, y from the bottom) in white on black and swaps; answers
// the raster position's x afterwards.
float draw_text(const gl_device &device, GLuint base, const std::string &text, int x, int y) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 64, 0, 16, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glColor3f(1, 1, 1);
    glRasterPos2i(x, y);
    glListBase(base);
    glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
    GLfloat position[4] = {};
    glGetFloatv(GL_CURRENT_RASTER_POSITION, position);
    SwapBuffers(device.dc());
    return position[0];
}

// The lit pixels of the 5 x 7 cell whose bottom left is at window (x, y), as seven rows of
// five, the top row first.
std::string cell(const gl_device &device, int x, int y, int height) {
    std::string rows;
    for (int row = 6; row >= 0; --row)
        for (int column = 0; column < 5; ++column)
            rows += device.pixel(x + column, height - 1 - (y + row)) == white ? '#' : '.';
    return rows;
}

class FontBitmaps : public testing::Test {
  protected:
    gl_device device{64, 16};
};

TEST_F(FontBitmaps, GlyphsDrawAtTheRasterPositionAndAdvanceIt) {
    ASSERT_TRUE(device.ok());
    ASSERT_TRUE(wglUseFontBitmapsA(device.dc(), 0, 128, 1000));
    EXPECT_TRUE(glIsList(1000 + 'H'));
    EXPECT_FALSE(glIsList(1000 + 128));

    float end = draw_text(device, 1000, "HI", 2, 4);
    EXPECT_EQ(end, 2.0f + 12.0f);
    EXPECT_EQ(cell(device, 2, 4, 16), "#...#"
                                      "#...#"
                                      "#...#"
                                      "#####"
                                      "#...#"
                                      "#...#"
                                      "#...#");
    EXPECT_EQ(cell(device, 8, 4, 16), ".###."
                                      "..#.."
                                      "..#.."
                                      "..#.."
                                      "..#.."
                                      "..#.."
                                      ".###.");
    EXPECT_EQ(cell(device, 14, 4, 16), std::string(35, '.'));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FontBitmaps, LowerCaseDrawsAsCapitalsAndUnknownCharactersOnlyAdvance) {
    ASSERT_TRUE(device.ok());
    ASSERT_TRUE(wglUseFontBitmapsW(device.dc(), 0x60, 0x30, 2000)); // 0x60 to 0x8F
    const std::array<GLubyte, 3> text = {'h' - 0x60, 0x80 - 0x60, 'h' - 0x60};
    std::string drawn(text.begin(), text.end());
    float end = draw_text(device, 2000, drawn, 0, 0);
    EXPECT_EQ(end, 18.0f);
    std::string capital_h = "#...#"
                            "#...#"
                            "#...#"
                            "#####"
                            "#...#"
                            "#...#"
                            "#...#";
    EXPECT_EQ(cell(device, 0, 0, 16), capital_h);
    EXPECT_EQ(cell(device, 6, 0, 16), std::string(35, '.'));
    EXPECT_EQ(cell(device, 12, 0, 16), capital_h);
}

TEST_F(FontBitmaps, KeepTheCallersUnpackState) {
    ASSERT_TRUE(device.ok());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_TRUE);
    ASSERT_TRUE(wglUseFontBitmapsA(device.dc(), 'A', 1, 3000));
    GLint alignment = 0, lsb = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_LSB_FIRST, &lsb);
    EXPECT_EQ(alignment, 8);
    EXPECT_EQ(lsb, GL_TRUE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    draw_text(device, 3000 - 'A', "A", 0, 0);
    EXPECT_EQ(cell(device, 0, 0, 16), ".###."
                                      "#...#"
                                      "#...#"
                                      "#####"
                                      "#...#"
                                      "#...#"
                                      "#...#");
}

TEST_F(FontBitmaps, NeedADeviceContextAndACurrentRenderingContext) {
    ASSERT_TRUE(device.ok());
    EXPECT_FALSE(wglUseFontBitmapsA(nullptr, 0, 1, 1));
    wglMakeCurrent(nullptr, nullptr);
    EXPECT_FALSE(wglUseFontBitmapsA(device.dc(), 0, 1, 1));
    EXPECT_FALSE(wglUseFontBitmapsW(device.dc(), 0, 1, 1));
}

} // namespace
