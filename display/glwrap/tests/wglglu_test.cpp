// IWGL and IOpenGLU as CDGL has them: the current device context standing in for a null one,
// and the GLU checks, which ignore the inside-glBegin flag.
#include "display/glwrap/tests/glwrap_host.h"

namespace {

class WglGlu : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(device.ok() && cdgl.ok()); }

    gl_device device{8, 8};
    wrapper cdgl{CLSID_CDGL};
    box_recorder recorder;
};

TEST_F(WglGlu, NullDeviceContextIsTheCurrentOne) {
    EXPECT_EQ(cdgl.wgl->wglGetCurrentDC(), device.dc());
    EXPECT_EQ(cdgl.wgl->wglGetCurrentContext(), device.rc());
    HGLRC second = cdgl.wgl->wglCreateContext(nullptr);
    ASSERT_TRUE(second);
    ASSERT_TRUE(cdgl.wgl->wglMakeCurrent(nullptr, second));
    EXPECT_EQ(wglGetCurrentContext(), second);
    EXPECT_EQ(wglGetCurrentDC(), device.dc());
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_TRUE(cdgl.wgl->SwapBuffers(nullptr));
    EXPECT_EQ(device.pixel(4, 4), 0x00FF00u);
    ASSERT_TRUE(cdgl.wgl->wglMakeCurrent(device.dc(), device.rc()));
    EXPECT_TRUE(cdgl.wgl->wglDeleteContext(second));
    EXPECT_FALSE(cdgl.wgl->wglDeleteContext(second)) << "WGL's own answer comes back";
    EXPECT_TRUE(recorder.boxes.empty()) << "IWGL reports nothing";
}

TEST_F(WglGlu, GluChecksIgnoreTheInsideBeginFlag) {
    GLUquadric *quadric = cdgl.glu->gluNewQuadric();
    ASSERT_TRUE(quadric);
    cdgl.gl->glBegin(GL_POINTS);
    cdgl.glu->gluSphere(quadric, 1, 8, 8); // a glBegin inside a glBegin
    cdgl.gl->glEnd();
    ASSERT_GE(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text,
              "GL error in _cx_glu at line " + std::to_string(table_line("glu_table.h", "gluSphere")));
    EXPECT_EQ(recorder.boxes[1], second_gl_box(GL_INVALID_OPERATION));
    recorder.boxes.clear();
    cdgl.glu->gluDeleteQuadric(quadric);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(WglGlu, MatrixOperationsAreCheckedAndApplied) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    cdgl.glu->gluOrtho2D(0, 2, 0, 2);
    GLfloat m[16];
    glGetFloatv(GL_PROJECTION_MATRIX, m);
    EXPECT_EQ(m[0], 1.0f);
    EXPECT_EQ(m[12], -1.0f);
    glMatrixMode(GL_MODELVIEW);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(WglGlu, ErrorTextsAreNeverReported) {
    EXPECT_STREQ(reinterpret_cast<const char *>(cdgl.glu->gluErrorString(GL_INVALID_VALUE)),
                 reinterpret_cast<const char *>(gluErrorString(GL_INVALID_VALUE)));
    const WCHAR *wide = cdgl.glu->gluErrorUnicodeStringEXT(GL_INVALID_VALUE);
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide), u"invalid value");
    EXPECT_EQ(cdgl.glu->gluErrorString(4242), nullptr);
    EXPECT_EQ(cdgl.glu->gluErrorUnicodeStringEXT(4242), nullptr);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(WglGlu, ScaledImageComesBackThroughTheCodeCheck) {
    const GLubyte in[4 * 4] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    GLubyte out[4] = {};
    EXPECT_EQ(cdgl.glu->gluScaleImage(GL_RGBA, 2, 2, GL_UNSIGNED_BYTE, in, 1, 1, GL_UNSIGNED_BYTE, out), 0);
    EXPECT_EQ(out[0], 255);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(cdgl.glu->gluBuild1DMipmaps(GL_TEXTURE_1D, GL_RGBA, 0, GL_RGBA, GL_UNSIGNED_BYTE, in), GLU_INVALID_VALUE);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].caption, "gluBuild1DMipmaps");
}

} // namespace
