// GetViewMatrices: the world-to-window matrix against GLU's own projection, its inverse, the
// OpenGL state left as it was, and a triangle drawn and found again in the PNG.
#include "display/glscreen/tests/glscreen_host.h"

#include <GL/glu.h>

#include <array>
#include <cmath>

namespace {

using matrix = std::array<double, 16>; // column-major

std::array<double, 3> map_point(const matrix &m, std::array<double, 3> p) {
    double v[4];
    for (int row = 0; row < 4; ++row)
        v[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
    return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
}

void expect_relative(double got, double want, const std::string &what) {
    double scale = std::max(1.0, std::fabs(want));
    EXPECT_LT(std::fabs(got - want) / scale, 1e-9) << what << ": " << got << " against " << want;
}

class ViewMatrices : public testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(display.ok()); }

    display_object display{200, 100};
};

// The matrices use values that single precision holds exactly, as OpenGL keeps its matrices
// in floats: the comparison is then of the mapping, not of rounding.
TEST_F(ViewMatrices, AgreeWithGluProject) {
    struct view {
        const char *name;
        matrix modelview, projection;
        std::array<int, 4> viewport;
    };
    const matrix identity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const matrix moved = {2, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, 1, 0, 0.25, -3, -4, 1};
    const matrix turned = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, -5, 1}; // a quarter turn about z
    const matrix ortho = {0.25, 0, 0, 0, 0, 0.5, 0, 0, 0, 0, -0.125, 0, -0.5, 0.25, -0.25, 1};
    const matrix frustum = {1, 0, 0, 0, 0, 2, 0, 0, 0.5, 0, -2, -1, 0, 0, -3, 0}; // near 1, far 3
    const view views[] = {
        {"identity", identity, identity, {0, 0, 200, 100}},
        {"moved, ortho", moved, ortho, {0, 0, 200, 100}},
        {"turned, frustum", turned, frustum, {0, 0, 200, 100}},
        {"moved, frustum, offset viewport", moved, frustum, {16, 8, 128, 64}},
    };
    const std::array<double, 3> points[] = {{0, 0, 0}, {1, 1, 1}, {-0.5, 0.25, -1.5}, {3, -2, -2.5}, {0.125, 8, 0.5}};

    for (const view &v : views) {
        display->glMatrixMode(GL_PROJECTION);
        display->glLoadMatrixd(v.projection.data());
        display->glMatrixMode(GL_MODELVIEW);
        display->glLoadMatrixd(v.modelview.data());
        display->glViewport(v.viewport[0], v.viewport[1], v.viewport[2], v.viewport[3]);
        matrix to_window{};
        ASSERT_EQ(display->GetViewMatrices(to_window.data(), nullptr), S_OK);

        GLdouble mv[16], pr[16];
        GLint vp[4];
        glGetDoublev(GL_MODELVIEW_MATRIX, mv);
        glGetDoublev(GL_PROJECTION_MATRIX, pr);
        glGetIntegerv(GL_VIEWPORT, vp);
        vp[0] = vp[1] = 0; // the window matrix counts from the viewport's own corner
        for (const auto &p : points) {
            GLdouble x, y, z;
            ASSERT_EQ(gluProject(p[0], p[1], p[2], mv, pr, vp, &x, &y, &z), GL_TRUE);
            auto w = map_point(to_window, p);
            std::string what = std::string(v.name) + " at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) +
                               ", " + std::to_string(p[2]) + ")";
            expect_relative(w[0], x, what + " x");
            expect_relative(w[1], vp[3] - y, what + " y");
            expect_relative(w[2], z, what + " z");
        }
    }
}

TEST_F(ViewMatrices, IdentityMapsTheCubeCornersOntoTheViewport) {
    for (int origin : {0, 50}) {
        display->glViewport(origin, origin, 200, 100);
        matrix to_window{}, to_world{};
        ASSERT_EQ(display->GetViewMatrices(to_window.data(), to_world.data()), S_OK);
        auto top_left = map_point(to_window, {-1, 1, -1});
        auto bottom_right = map_point(to_window, {1, -1, 1});
        EXPECT_EQ(top_left, (std::array<double, 3>{0, 0, 0})) << "origin " << origin;
        EXPECT_EQ(bottom_right, (std::array<double, 3>{200, 100, 1})) << "origin " << origin;
        auto back = map_point(to_world, {200, 100, 1});
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(back[i], (std::array<double, 3>{1, -1, 1})[i], 1e-12);
    }
}

TEST_F(ViewMatrices, LeaveTheMatrixModeAndTheMatricesAsTheyWere) {
    display->glMatrixMode(GL_MODELVIEW);
    display->glTranslated(1, 2, 3);
    display->glMatrixMode(GL_TEXTURE);
    GLdouble before[16], after[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, before);
    GLint depth_before = 0, depth_after = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_before);
    ASSERT_EQ(display->GetViewMatrices(nullptr, nullptr), S_OK);
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_TEXTURE);
    glGetDoublev(GL_MODELVIEW_MATRIX, after);
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
    EXPECT_EQ(depth_before, depth_after);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ViewMatrices, InverseUndoesTheWindowMatrix) {
    display->glMatrixMode(GL_PROJECTION);
    display->glLoadIdentity();
    display->glFrustum(-1, 1, -0.5, 0.5, 1, 10);
    display->glMatrixMode(GL_MODELVIEW);
    display->glLoadIdentity();
    display->glTranslated(0.5, -0.25, -4);
    display->glRotated(20, 1, 1, 0);
    matrix to_window{}, to_world{};
    ASSERT_EQ(display->GetViewMatrices(to_window.data(), to_world.data()), S_OK);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += to_window[k * 4 + i] * to_world[j * 4 + k];
            EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-9) << i << "," << j;
        }
}

// A red triangle on black, drawn through the display object and written as a PNG: where the
// view matrices put its centroid the picture is red, and its corners are black.
TEST_F(ViewMatrices, TriangleLandsWhereTheMatricesSay) {
    display->glClearColor(0, 0, 0, 1);
    display->glClear(GL_COLOR_BUFFER_BIT);
    display->glMatrixMode(GL_PROJECTION);
    display->glLoadIdentity();
    display->glOrtho(0, 20, 0, 10, -1, 1);
    display->glMatrixMode(GL_MODELVIEW);
    display->glLoadIdentity();
    display->glTranslated(2, 1, 0);
    const std::array<double, 3> corners[3] = {{1, 1, 0}, {9, 2, 0}, {4, 7, 0}};
    display->glColor3f(1, 0, 0);
    display->glBegin(GL_TRIANGLES);
    for (const auto &c : corners)
        display->glVertex3d(c[0], c[1], c[2]);
    display->glEnd();
    ASSERT_TRUE(display->SwapBuffers());

    std::string path = temp_png("glscreen_triangle");
    ASSERT_TRUE(gdi_save_png(display.dc(), path.c_str()));
    png_picture picture = read_png(path);
    std::remove(path.c_str());
    ASSERT_EQ(picture.width, 200);
    ASSERT_EQ(picture.height, 100);

    matrix to_window{};
    ASSERT_EQ(display->GetViewMatrices(to_window.data(), nullptr), S_OK);
    auto centroid = map_point(to_window, {14.0 / 3, 10.0 / 3, 0});
    EXPECT_EQ(picture.at(static_cast<int>(centroid[0]), static_cast<int>(centroid[1])), 0xFF0000u)
        << "centroid at " << centroid[0] << ", " << centroid[1];
    for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 99}, {199, 99}})
        EXPECT_EQ(picture.at(x, y), 0u) << x << "," << y;
    // The triangle's first corner (moved to (3, 2)) lies low on the left: near the bottom of
    // the picture, whose rows count from the top.
    auto first = map_point(to_window, corners[0]);
    EXPECT_GT(first[1], 50.0);
}

} // namespace
