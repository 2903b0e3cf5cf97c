// The error reports: their boxes, one box per pending error, the checks that are off between
// glBegin and glEnd, the GLU reports, bounded texts, and Cancel ending the process.
#include "display/glwrap/glerror.h"
#include "display/glwrap/tests/glwrap_host.h"

#include <GL/glu.h>

namespace {

class Reports : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(device.ok() && cdgl.ok() && csgl.ok()); }

    gl_device device{16, 16};
    wrapper cdgl{CLSID_CDGL}, csgl{CLSID_CSGL};
    box_recorder recorder;
};

TEST_F(Reports, CheckedCallReportsWhereAndWhat) {
    cdgl.gl->glEnable(GL_LIGHT0 + 8);
    int line = table_line("gl10_table.h", "glEnable");
    ASSERT_GT(line, 0);
    EXPECT_EQ(recorder.boxes, (std::vector<message_box>{first_gl_box("_cd_gl", line), second_gl_box(GL_INVALID_ENUM)}));
    EXPECT_EQ(recorder.boxes[1].text, "1280: invalid enumerant");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "the report took the error";

    recorder.boxes.clear();
    csgl.gl->glLineWidth(-1);
    EXPECT_EQ(recorder.boxes,
              (std::vector<message_box>{first_gl_box("_cs_gl", table_line("gl10_table.h", "glLineWidth")),
                                        second_gl_box(GL_INVALID_VALUE)}));
}

TEST_F(Reports, EveryPendingErrorGetsASecondBox) {
    // OpenGL raises more errors while the boxes are open; the report shows them all.
    recorder.on_box = [](std::size_t index) {
        if (index == 1)
            glLineWidth(-1);
        if (index == 2)
            glPopMatrix();
    };
    cdgl.gl->glEnable(GL_LIGHT0 + 8);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[0].caption, "GL error");
    EXPECT_EQ(recorder.boxes[1], second_gl_box(GL_INVALID_ENUM));
    EXPECT_EQ(recorder.boxes[2], second_gl_box(GL_INVALID_VALUE));
    EXPECT_EQ(recorder.boxes[3], second_gl_box(GL_STACK_UNDERFLOW));
    cdgl.gl->glFlush();
    EXPECT_EQ(recorder.boxes.size(), 4u) << "drawing goes on";
}

TEST_F(Reports, ChecksAreOffBetweenBeginAndEnd) {
    cdgl.gl->glBegin(GL_POINTS);
    cdgl.gl->glEnable(GL_DEPTH_TEST); // not allowed here: an error, not yet reported
    cdgl.gl->glFlush();
    EXPECT_TRUE(recorder.boxes.empty());
    cdgl.gl->glEnd();
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0], first_gl_box("_cd_gl", table_line("gl10_table.h", "glEnd")));
    EXPECT_EQ(recorder.boxes[1], second_gl_box(GL_INVALID_OPERATION));
}

TEST_F(Reports, BeginAndEndCountPerObject) {
    cdgl.gl->glBegin(GL_POINTS);
    csgl.gl->glEnd(); // ends the primitive, but not cdgl's bracket
    recorder.boxes.clear();
    cdgl.gl->glEnable(GL_LIGHT0 + 8);
    EXPECT_TRUE(recorder.boxes.empty()) << "cdgl still counts itself inside glBegin";
    csgl.gl->glFlush();
    EXPECT_EQ(recorder.boxes.size(), 2u) << "csgl checks, and finds cdgl's error";
    cdgl.gl->glEnd();
    recorder.boxes.clear();
    cdgl.gl->glEnable(GL_LIGHT0 + 8);
    EXPECT_EQ(recorder.boxes.size(), 2u);
}

TEST_F(Reports, UncheckedOperationsLeaveErrorsPending) {
    glEnable(GL_LIGHT0 + 8);
    cdgl.gl->glColorMask(1, 1, 1, 1);
    cdgl.gl->glColorMaterial(GL_FRONT, GL_DIFFUSE);
    cdgl.gl->glEvalMesh1(GL_POINT, 0, 0);
    cdgl.gl->glIndexMask(1);
    cdgl.gl->glVertex3f(0, 0, 0);
    EXPECT_TRUE(recorder.boxes.empty());
    EXPECT_EQ(cdgl.gl->glGetError(), GLenum(GL_INVALID_ENUM)) << "handed to the caller, not reported";
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(Reports, ResultsSurviveTheCheck) {
    glEnable(GL_LIGHT0 + 8);
    EXPECT_EQ(cdgl.gl->glIsEnabled(GL_DITHER), GL_TRUE);
    EXPECT_EQ(recorder.boxes.size(), 2u);
    EXPECT_NE(cdgl.gl->glGenLists(2), 0u);
    EXPECT_NE(cdgl.gl->glGetString(GL_VERSION), nullptr);
}

TEST_F(Reports, FailedMipmapsAreReportedAndTheCodeReturned) {
    GLubyte pixels[4] = {};
    GLint code = cdgl.glu->gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, 1, 1, 0 /* no format */, GL_UNSIGNED_BYTE, pixels);
    EXPECT_EQ(code, GLU_INVALID_ENUM);
    int line = table_line("glu_table.h", "gluBuild2DMipmaps");
    EXPECT_EQ(recorder.boxes,
              (std::vector<message_box>{
                  {"GLU error in _cx_glu at line " + std::to_string(line), "GLU error", MB_OK | MB_TASKMODAL},
                  {"100900: " + std::string(reinterpret_cast<const char *>(gluErrorString(GLU_INVALID_ENUM))),
                   "gluBuild2DMipmaps", MB_OKCANCEL | MB_TASKMODAL}}));
}

TEST_F(Reports, GluFailureWithoutACodeSaysFunctionFailed) {
    const GLdouble singular[16] = {};
    const GLdouble identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const GLint viewport[4] = {0, 0, 16, 16};
    GLdouble x = 0, y = 0, z = 0;
    EXPECT_EQ(cdgl.glu->gluUnProject(1, 1, 0, singular, identity, viewport, &x, &y, &z), GL_FALSE);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text,
              "GLU error in _cx_glu at line " + std::to_string(table_line("glu_table.h", "gluUnProject")));
    EXPECT_EQ(recorder.boxes[1], (message_box{"Function failed", "gluUnProject", MB_OKCANCEL | MB_TASKMODAL}));
    EXPECT_EQ(cdgl.glu->gluProject(1, 1, 0, identity, identity, viewport, &x, &y, &z), GL_TRUE);
    EXPECT_EQ(recorder.boxes.size(), 2u);
}

TEST_F(Reports, WglReportCarriesTheLastErrorValue) {
    wglMakeCurrent(nullptr, nullptr);
    SetLastError(1234);
    GLServerContext target{};
    GLServerContext *previous = &target;
    EXPECT_EQ(cdgl.control->PushIntoContext(&target, &previous), E_FAIL);
    EXPECT_EQ(previous, &target) << "not written";
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[0].text.rfind("WGL error in _cx_ctrl at line ", 0), 0u) << recorder.boxes[0].text;
    EXPECT_EQ(recorder.boxes[0].caption, "WGL error");
    EXPECT_EQ(recorder.boxes[1],
              (message_box{"WGL: GLWRAPControl: PushIntoContext failed to GetCurrentContext error number 1234",
                           "WGL error", MB_OKCANCEL | MB_TASKMODAL}));
}

// The report functions themselves, as glwrap compiles them in.
TEST(ReportTexts, UnknownCodesReadUnknownError) {
    box_recorder recorder;
    ReportGLError(0x1234, "_cd_gl", 7);
    ReportGLUError(-5, "gluScaleImage", "_cx_glu", 8);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    EXPECT_EQ(recorder.boxes[1].text, "4660: unknown error");
    EXPECT_EQ(recorder.boxes[3], (message_box{"-5: unknown error", "gluScaleImage", MB_OKCANCEL | MB_TASKMODAL}));
}

TEST(ReportTexts, LongTextsAreCutToTheBuffer) {
    box_recorder recorder;
    std::string long_module(400, 'm'), long_description(400, 'd');
    ReportWGLError(long_description.c_str(), long_module.c_str(), 99);
    ReportGLUFailure(long_module.c_str(), long_module.c_str(), 1);
    ASSERT_EQ(recorder.boxes.size(), 4u);
    for (const message_box &box : recorder.boxes)
        EXPECT_LE(box.text.size(), 255u);
    EXPECT_EQ(recorder.boxes[0].text.rfind("WGL error in mmm", 0), 0u);
    EXPECT_EQ(recorder.boxes[1].text.rfind("WGL: ddd", 0), 0u);
    EXPECT_EQ(recorder.boxes[3].caption, long_module) << "a caption is the caller's own text";
}

// Cancel in a second box ends the process with status -1 (255), also in the middle of a
// series; what it showed last went to standard error.
TEST(ReportCancel, EndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto cancel_second = [] {
        win32_set_message_box_hook([](LPCSTR, LPCSTR, UINT type) { return (type & MB_OKCANCEL) ? IDCANCEL : IDOK; });
        ReportGLUFailure("gluNewTess", "_cx_glu", 3);
    };
    EXPECT_EXIT(cancel_second(), testing::ExitedWithCode(255), "gluNewTess: Function failed");

    auto cancel_in_series = [] {
        gl_device device(4, 4);
        static int seconds = 0;
        win32_set_message_box_hook([](LPCSTR, LPCSTR, UINT type) {
            if (!(type & MB_OKCANCEL))
                return IDOK;
            if (++seconds == 1) {
                glLineWidth(-1); // one more error: the series goes on
                return IDOK;
            }
            return IDCANCEL;
        });
        glEnable(GL_LIGHT0 + 8);
        ReportGLError(glGetError(), "_cd_gl", 5);
        std::exit(0); // not reached
    };
    EXPECT_EXIT(cancel_in_series(), testing::ExitedWithCode(255), "GL error: 1281: invalid value");
}

} // namespace
