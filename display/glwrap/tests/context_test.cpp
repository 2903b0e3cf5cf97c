// Server contexts: the state a push carries into the server's rendering context (Mesa tells
// what each context holds), pushes in selection mode, nested pushes and pops, and the
// failures.
#include "display/glwrap/tests/glwrap_host.h"

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace {

// Every value of a snapshot, set in the current context to something other than its default.
void set_state_a() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-2, 2, -1, 1, 1.5, 20);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    glRotatef(30, 0, 0, 1);
    glViewport(1, 2, 10, 11);

    glEnable(GL_LIGHTING);
    const GLfloat ambient[4] = {0.25f, 0.5f, 0.75f, 1};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, GL_TRUE);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
    for (GLenum i = 0; i < 8; ++i) {
        GLenum light = GL_LIGHT0 + i;
        float k = 0.1f * static_cast<float>(i + 1);
        glEnable(light);
        const GLfloat colour[4] = {k, 0.5f, 1 - k, 0.5f};
        glLightfv(light, GL_AMBIENT, colour);
        glLightfv(light, GL_DIFFUSE, colour);
        glLightfv(light, GL_SPECULAR, colour);
        const GLfloat position[4] = {k, 2, 3, 1};
        glLightfv(light, GL_POSITION, position); // through the modelview: saved in eye coordinates
        const GLfloat direction[3] = {0, k, -1};
        glLightfv(light, GL_SPOT_DIRECTION, direction);
        glLightf(light, GL_SPOT_EXPONENT, 2 + k);
        glLightf(light, GL_SPOT_CUTOFF, 45 + k);
        glLightf(light, GL_CONSTANT_ATTENUATION, 2 + k);
        glLightf(light, GL_LINEAR_ATTENUATION, 0.5f + k);
        glLightf(light, GL_QUADRATIC_ATTENUATION, 0.25f + k);
    }
    for (GLenum face : {GL_FRONT, GL_BACK}) {
        float k = face == GL_FRONT ? 0.2f : 0.7f;
        const GLfloat colour[4] = {k, k / 2, k / 4, 1};
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION})
            glMaterialfv(face, p, colour);
        glMaterialf(face, GL_SHININESS, 10 * k);
        const GLfloat indexes[3] = {k, 2 * k, 3 * k};
        glMaterialfv(face, GL_COLOR_INDEXES, indexes);
    }

    glEnable(GL_FOG);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 0.5f);
    glFogf(GL_FOG_START, 2);
    glFogf(GL_FOG_END, 9);
    glFogf(GL_FOG_INDEX, 3);
    const GLfloat fog[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    glFogfv(GL_FOG_COLOR, fog);

    glEnable(GL_COLOR_MATERIAL);
    glColorMaterial(GL_BACK, GL_SPECULAR);
    glEnable(GL_SCISSOR_TEST);
    glScissor(2, 3, 4, 5);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GEQUAL, 0.25f);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GREATER);
    glDepthRange(0.25, 0.75);
    glDepthMask(GL_FALSE);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_NOTEQUAL, 3, 0x0F);
    glStencilMask(0x3C);
    glStencilOp(GL_INCR, GL_DECR, GL_INVERT);
    glDrawBuffer(GL_NONE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glLogicOp(GL_XOR);
    glPolygonMode(GL_FRONT, GL_LINE);
    glPolygonMode(GL_BACK, GL_POINT);
    glShadeModel(GL_FLAT);
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// What Mesa reports of the current context for every field of a snapshot, by name.
using gl_state = std::vector<std::pair<std::string, std::vector<double>>>;

gl_state state_of_current() {
    gl_state state;
    auto add = [&](std::string name, auto *values, int n) {
        state.emplace_back(std::move(name), std::vector<double>(values, values + n));
    };
    auto floats = [&](const std::string &name, GLenum what, int n) {
        GLfloat f[16] = {};
        glGetFloatv(what, f);
        add(name, f, n);
    };
    auto ints = [&](const std::string &name, GLenum what, int n) {
        GLint i[4] = {};
        glGetIntegerv(what, i);
        add(name, i, n);
    };
    floats("modelview", GL_MODELVIEW_MATRIX, 16);
    floats("projection", GL_PROJECTION_MATRIX, 16);
    ints("viewport", GL_VIEWPORT, 4);
    for (GLenum cap : {GL_LIGHTING, GL_FOG, GL_COLOR_MATERIAL, GL_SCISSOR_TEST, GL_ALPHA_TEST, GL_DEPTH_TEST,
                       GL_STENCIL_TEST, GL_BLEND}) {
        GLboolean on = glIsEnabled(cap);
        add("enabled " + std::to_string(cap), &on, 1);
    }
    floats("light model ambient", GL_LIGHT_MODEL_AMBIENT, 4);
    ints("light model local viewer", GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    ints("light model two side", GL_LIGHT_MODEL_TWO_SIDE, 1);
    for (GLenum i = 0; i < 8; ++i) {
        std::string light = "light " + std::to_string(i);
        GLboolean on = glIsEnabled(GL_LIGHT0 + i);
        add(light + " on", &on, 1);
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_POSITION, GL_SPOT_DIRECTION, GL_SPOT_EXPONENT,
                         GL_SPOT_CUTOFF, GL_CONSTANT_ATTENUATION, GL_LINEAR_ATTENUATION, GL_QUADRATIC_ATTENUATION}) {
            GLfloat f[4] = {};
            glGetLightfv(GL_LIGHT0 + i, p, f);
            add(light + " parameter " + std::to_string(p), f, 4);
        }
    }
    for (GLenum face : {GL_FRONT, GL_BACK})
        for (GLenum p : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES}) {
            GLfloat f[4] = {};
            glGetMaterialfv(face, p, f);
            add("material " + std::to_string(face) + " " + std::to_string(p), f, 4);
        }
    floats("fog mode", GL_FOG_MODE, 1);
    floats("fog density", GL_FOG_DENSITY, 1);
    floats("fog start", GL_FOG_START, 1);
    floats("fog end", GL_FOG_END, 1);
    floats("fog index", GL_FOG_INDEX, 1);
    floats("fog colour", GL_FOG_COLOR, 4);
    ints("colour material face", GL_COLOR_MATERIAL_FACE, 1);
    ints("colour material parameter", GL_COLOR_MATERIAL_PARAMETER, 1);
    ints("scissor box", GL_SCISSOR_BOX, 4);
    ints("alpha function", GL_ALPHA_TEST_FUNC, 1);
    floats("alpha reference", GL_ALPHA_TEST_REF, 1);
    ints("depth function", GL_DEPTH_FUNC, 1);
    GLdouble range[2] = {};
    glGetDoublev(GL_DEPTH_RANGE, range);
    add("depth range", range, 2);
    ints("depth write mask", GL_DEPTH_WRITEMASK, 1);
    ints("stencil fail", GL_STENCIL_FAIL, 1);
    ints("stencil function", GL_STENCIL_FUNC, 1);
    ints("stencil depth fail", GL_STENCIL_PASS_DEPTH_FAIL, 1);
    ints("stencil depth pass", GL_STENCIL_PASS_DEPTH_PASS, 1);
    ints("stencil reference", GL_STENCIL_REF, 1);
    ints("stencil value mask", GL_STENCIL_VALUE_MASK, 1);
    ints("stencil write mask", GL_STENCIL_WRITEMASK, 1);
    ints("draw buffer", GL_DRAW_BUFFER, 1);
    ints("blend source", GL_BLEND_SRC, 1);
    ints("blend destination", GL_BLEND_DST, 1);
    ints("logic op", GL_LOGIC_OP_MODE, 1);
    ints("polygon modes", GL_POLYGON_MODE, 2);
    ints("shade model", GL_SHADE_MODEL, 1);
    return state;
}

class ServerContexts : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(device.ok() && w.ok());
        ASSERT_EQ(w.control->CreateServerContext(&server), S_OK);
        ASSERT_TRUE(server && server->renderingContext);
        EXPECT_EQ(server->mode, 0);
    }
    void TearDown() override {
        if (server && wglGetCurrentContext() == server->renderingContext)
            wglMakeCurrent(device.dc(), device.rc());
        w.control->DeleteServerContext(server);
    }

    gl_device device{16, 16};
    wrapper w{CLSID_CDGL};
    GLServerContext *server = nullptr;
    box_recorder recorder;
};

TEST_F(ServerContexts, PushCarriesEveryValueIntoTheServersContextAndPopReturns) {
    set_state_a();
    gl_state a = state_of_current();
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);

    ASSERT_EQ(wglMakeCurrent(device.dc(), server->renderingContext), TRUE);
    gl_state fresh = state_of_current();
    ASSERT_EQ(wglMakeCurrent(device.dc(), device.rc()), TRUE);
    ASSERT_EQ(a.size(), fresh.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NE(a[i].second, fresh[i].second) << a[i].first << " is not set away from its default";

    GLServerContext *previous = nullptr;
    ASSERT_EQ(w.control->PushIntoContext(server, &previous), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), server->renderingContext);
    EXPECT_EQ(state_of_current(), a);
    EXPECT_TRUE(std::equal(modelview, modelview + 16, server->matrix));
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->mode, 1);
    EXPECT_EQ(previous->renderingContext, device.rc());
    EXPECT_EQ(previous->deviceContext, device.dc());
    EXPECT_TRUE(recorder.boxes.empty());

    ASSERT_EQ(w.control->PopFromContext(previous), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
    EXPECT_EQ(state_of_current(), a);
}

TEST_F(ServerContexts, SwitchedOffGroupsLeaveTheServersOwnValues) {
    const GLfloat red[4] = {1, 0, 0, 1};
    ASSERT_TRUE(wglMakeCurrent(device.dc(), server->renderingContext));
    glLightfv(GL_LIGHT3, GL_DIFFUSE, red);
    glEnable(GL_LIGHT3);
    glEnable(GL_LIGHTING);
    glDepthRange(0.5, 0.625);
    glDepthMask(GL_FALSE);
    ASSERT_TRUE(wglMakeCurrent(device.dc(), device.rc()));

    GLServerContext *previous = nullptr;
    ASSERT_EQ(w.control->PushIntoContext(server, &previous), S_OK);
    EXPECT_FALSE(glIsEnabled(GL_LIGHTING));
    EXPECT_TRUE(glIsEnabled(GL_LIGHT3));
    GLfloat diffuse[4] = {};
    glGetLightfv(GL_LIGHT3, GL_DIFFUSE, diffuse);
    EXPECT_TRUE(std::equal(red, red + 4, diffuse));
    GLdouble range[2] = {};
    glGetDoublev(GL_DEPTH_RANGE, range);
    EXPECT_EQ(range[0], 0.5);
    EXPECT_EQ(range[1], 0.625);
    GLboolean mask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_FALSE);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    w.control->PopFromContext(previous);
}

TEST_F(ServerContexts, PushInSelectionModeStaysInTheContextAndPopRestores) {
    GLuint names[16];
    glSelectBuffer(16, names);
    glRenderMode(GL_SELECT);
    set_state_a();
    gl_state a = state_of_current();

    GLServerContext *previous = nullptr;
    ASSERT_EQ(w.control->PushIntoContext(server, &previous), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
    EXPECT_EQ(previous->mode, 2);
    ASSERT_TRUE(previous->snapshot);

    // The client changes what it likes; the pop puts the pushed state back.
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glViewport(0, 0, 3, 3);
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    EXPECT_NE(state_of_current(), a);
    ASSERT_EQ(w.control->PopFromContext(previous), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
    EXPECT_EQ(state_of_current(), a);
    glRenderMode(GL_RENDER);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ServerContexts, NestedPushesAndPopsEndWithNoCurrentServerContext) {
    GLServerContext *second = nullptr;
    ASSERT_EQ(w.control->CreateServerContext(&second), S_OK);
    GLServerContext *left_first = nullptr, *left_second = nullptr;
    ASSERT_EQ(w.control->PushIntoContext(server, &left_first), S_OK);
    ASSERT_EQ(w.control->PushIntoContext(second, &left_second), S_OK);
    EXPECT_EQ(left_second, server);
    EXPECT_EQ(wglGetCurrentContext(), second->renderingContext);
    EXPECT_EQ(w.control->DeleteServerContext(second), E_FAIL) << "the current server context";

    ASSERT_EQ(w.control->PopFromContext(left_second), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), server->renderingContext);
    ASSERT_EQ(w.control->PopFromContext(left_first), S_OK);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
    EXPECT_EQ(w.control->DeleteServerContext(left_first), E_FAIL) << "the object's own record";

    // No server context is current: the next push leaves the default record again.
    GLServerContext *again = nullptr;
    ASSERT_EQ(w.control->PushIntoContext(second, &again), S_OK);
    EXPECT_EQ(again, left_first);
    ASSERT_EQ(w.control->PopFromContext(again), S_OK);
    EXPECT_EQ(w.control->DeleteServerContext(second), S_OK);
    EXPECT_TRUE(recorder.boxes.empty());
}

TEST_F(ServerContexts, RecordsThatNoPushLeftCannotBePopped) {
    GLServerContext fresh{};
    EXPECT_EQ(w.control->PopFromContext(&fresh), E_FAIL);
    EXPECT_EQ(w.control->PopFromContext(server), E_FAIL);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
}

TEST_F(ServerContexts, FailedMakeCurrentIsReportedAndLeavesThePreviousContext) {
    // The server's context is busy on another thread, on a device context of its own.
    HDC other = CreateCompatibleDC(nullptr);
    SetPixelFormat(other, 1, nullptr);
    bool taken = false, release = false;
    std::mutex lock;
    std::condition_variable changed;
    std::thread holder([&] {
        EXPECT_TRUE(wglMakeCurrent(other, server->renderingContext));
        std::unique_lock guard(lock);
        taken = true;
        changed.notify_all();
        changed.wait(guard, [&] { return release; });
        wglMakeCurrent(nullptr, nullptr);
    });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return taken; });
    }
    GLServerContext *previous = nullptr;
    EXPECT_EQ(w.control->PushIntoContext(server, &previous), E_FAIL);
    EXPECT_NE(previous, nullptr);
    EXPECT_EQ(previous->mode, 0);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].text,
              "WGL: GLWRAPControl: PushIntoContext failed to MakeCurrent error number " + std::to_string(ERROR_BUSY));
    {
        std::lock_guard guard(lock);
        release = true;
    }
    changed.notify_all();
    holder.join();
    DeleteDC(other);
    // The object has no current server context: the record can go.
    EXPECT_EQ(w.control->DeleteServerContext(server), S_OK);
    server = nullptr;
}

TEST_F(ServerContexts, CreatingWithoutACurrentContextIsReported) {
    wglMakeCurrent(nullptr, nullptr);
    GLServerContext *made = reinterpret_cast<GLServerContext *>(1);
    EXPECT_EQ(w.control->CreateServerContext(&made), E_FAIL);
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(recorder.boxes.size(), 2u);
    EXPECT_EQ(recorder.boxes[1].text.rfind("WGL: wglCreateContext for server error number ", 0), 0u);
    wglMakeCurrent(device.dc(), device.rc());
}

TEST_F(ServerContexts, MissingPointersAreRefused) {
    GLServerContext *out = nullptr;
    EXPECT_EQ(w.control->CreateServerContext(nullptr), E_POINTER);
    EXPECT_EQ(w.control->DeleteServerContext(nullptr), E_POINTER);
    EXPECT_EQ(w.control->PopFromContext(nullptr), E_POINTER);
    EXPECT_EQ(w.control->PushIntoContext(nullptr, &out), E_POINTER);
    EXPECT_EQ(w.control->PushIntoContext(server, nullptr), E_POINTER);
    EXPECT_EQ(w.control->GetClientValue(nullptr), E_POINTER);
    EXPECT_EQ(w.control->BindTessellator(0, nullptr, GLU_TESS_BEGIN), E_POINTER);
    EXPECT_EQ(wglGetCurrentContext(), device.rc());
}

TEST_F(ServerContexts, ClientAndSpareValuesAndTheTrueIdentity) {
    LONG value = -1;
    EXPECT_EQ(w.control->GetClientValue(&value), S_OK);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(w.control->SetClientValue(77), S_OK);
    EXPECT_EQ(w.control->GetClientValue(&value), S_OK);
    EXPECT_EQ(value, 77);
    EXPECT_EQ(w.control->SetSpareValue(5), S_OK);

    glTranslatef(1, 2, 3);
    w.control->LoadIdentity();
    GLfloat m[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    const GLfloat identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_TRUE(std::equal(m, m + 16, identity));
}

// A red square drawn by a tessellator bound to OpenGL itself.
TEST_F(ServerContexts, TessellatorDrawsThroughOpenGL) {
    GLUtesselator *tess = gluNewTess();
    ASSERT_TRUE(tess);
    for (GLenum kind : {GLenum(GLU_TESS_BEGIN), GLenum(GLU_TESS_VERTEX), GLenum(GLU_TESS_END),
                        GLenum(GLU_TESS_EDGE_FLAG), GLenum(GLU_TESS_ERROR), GLenum(12345)})
        EXPECT_EQ(w.control->BindTessellator(99, tess, kind), S_OK);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1, 0, 0);
    GLdouble square[4][3] = {{-0.5, -0.5, 0}, {0.5, -0.5, 0}, {0.5, 0.5, 0}, {-0.5, 0.5, 0}};
    gluBeginPolygon(tess);
    for (auto &corner : square)
        gluTessVertex(tess, corner, corner);
    gluEndPolygon(tess);
    gluDeleteTess(tess);
    ASSERT_TRUE(SwapBuffers(device.dc()));
    EXPECT_EQ(device.pixel(8, 8), 0xFF0000u);
    EXPECT_EQ(device.pixel(1, 1), 0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

} // namespace
