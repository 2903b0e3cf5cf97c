// ZGL, the OpenGL display object: the device context and rendering context it draws on, every
// GDI, WGL, OpenGL and GLU call passed straight through, and the view matrices.
#include "display/glscreen/zgl.h"

#include "platform/geomlib/linalg1.h"

#include <algorithm>
#include <type_traits>

ZGL::ZGL(IUnknown *outer) : display_(this) {
    controlling_ = outer ? outer : static_cast<IUnknown *>(this);
    ++glscreen_module().objects;
}

// The held rendering context ends with the object; the device context is the caller's.
ZGL::~ZGL() {
    if (rc_) {
        if (::wglGetCurrentContext() == rc_)
            ::wglMakeCurrent(nullptr, nullptr);
        ::wglDeleteContext(rc_);
    }
    --glscreen_module().objects;
}

int ZGL::display_part::ChoosePixelFormat(const PIXELFORMATDESCRIPTOR *wanted) {
    return ::ChoosePixelFormat(o_->dc_, wanted);
}

int ZGL::display_part::DescribePixelFormat(int format, UINT bytes, LPPIXELFORMATDESCRIPTOR description) {
    return ::DescribePixelFormat(o_->dc_, format, bytes, description);
}

int ZGL::display_part::GetPixelFormat() { return ::GetPixelFormat(o_->dc_); }

BOOL ZGL::display_part::SetPixelFormat(int format, const PIXELFORMATDESCRIPTOR *description) {
    return ::SetPixelFormat(o_->dc_, format, description);
}

BOOL ZGL::display_part::SwapBuffers() { return ::SwapBuffers(o_->dc_); }

HGLRC ZGL::display_part::wglCreateContext(HDC dc) { return ::wglCreateContext(dc); }

// A held context deleted here is forgotten, so that the object's end does not delete it again.
BOOL ZGL::display_part::wglDeleteContext(HGLRC rc) {
    BOOL deleted = ::wglDeleteContext(rc);
    if (deleted && rc == o_->rc_)
        o_->rc_ = nullptr;
    return deleted;
}

HGLRC ZGL::display_part::wglGetCurrentContext() { return ::wglGetCurrentContext(); }

HDC ZGL::display_part::wglGetCurrentDC() { return ::wglGetCurrentDC(); }

BOOL ZGL::display_part::wglMakeCurrent(HDC dc, HGLRC rc) {
    o_->dc_ = dc;
    o_->rc_ = rc;
    return ::wglMakeCurrent(dc, rc);
}

BOOL ZGL::display_part::wglUseFontBitmapsA(DWORD first, DWORD count, DWORD listBase) {
    return ::wglUseFontBitmapsA(o_->dc_, first, count, listBase);
}

#define GL10_FUNCTION(name, result, parameters, arguments)                                                             \
    static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name " is not as in GL/gl.h");             \
    result ZGL::display_part::name parameters { return ::name arguments; }
#include "display/gl10_table.h"

const GLubyte *ZGL::display_part::gluErrorString(GLenum code) { return ::gluErrorString(code); }

const GLubyte *ZGL::display_part::gluErrorString2(GLenum code) { return ::gluErrorString(code); }

const WCHAR *ZGL::display_part::gluErrorUnicodeStringEXT(GLenum code) { return ::gluErrorUnicodeStringEXT(code); }

#define GLU_FUNCTION(name, result, parameters, arguments, check)                                                       \
    static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name " is not as in GL/glu.h");            \
    result ZGL::display_part::name parameters { return ::name arguments; }
#include "display/glu_table.h"

HRESULT ZGL::display_part::SetDeviceContext(HDC dc) {
    o_->dc_ = dc;
    return S_OK;
}

HRESULT ZGL::display_part::GetDeviceContext(HDC *dc) {
    if (!dc)
        return E_POINTER;
    if (!o_->dc_)
        return E_HANDLE;
    *dc = o_->dc_;
    return S_OK;
}

HRESULT ZGL::display_part::GetRenderingContext(HGLRC *rc) {
    if (!rc)
        return E_POINTER;
    *rc = o_->rc_;
    return o_->rc_ ? S_OK : E_HANDLE;
}

HRESULT ZGL::display_part::MakeCurrent() {
    if (!o_->rc_)
        return E_HANDLE;
    if (::wglGetCurrentContext() == o_->rc_)
        return S_OK;
    return ::wglMakeCurrent(o_->dc_, o_->rc_) ? S_OK : E_FAIL;
}

// W P MV, with W from the viewport's width and height alone, is multiplied on OpenGL's own
// modelview stack and read back; the matrix mode and the matrices are as before.
HRESULT ZGL::display_part::GetViewMatrices(double *toWindow, double *toWorld) {
    if (HRESULT hr = MakeCurrent(); FAILED(hr))
        return hr;
    double modelview[16] = {}, projection[16] = {}, viewport[4] = {};
    ::glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
    ::glGetDoublev(GL_PROJECTION_MATRIX, projection);
    ::glGetDoublev(GL_VIEWPORT, viewport);
    const double w = viewport[2], h = viewport[3];
    const double window[16] = {w / 2, 0, 0, 0, 0, -h / 2, 0, 0, 0, 0, 0.5, 0, w / 2, h / 2, 0.5, 1};

    GLint mode = GL_MODELVIEW;
    ::glGetIntegerv(GL_MATRIX_MODE, &mode);
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glMultMatrixd(window);
    ::glMultMatrixd(projection);
    ::glMultMatrixd(modelview);
    double product[16] = {};
    ::glGetDoublev(GL_MODELVIEW_MATRIX, product);
    ::glPopMatrix();
    ::glMatrixMode(static_cast<GLenum>(mode));

    if (toWindow)
        std::copy(product, product + 16, toWindow);
    if (toWorld) {
        Matrix4d m; // column-major in, column-major out: the inverse is the same either way
        std::copy(product, product + 16, &m.m[0][0]);
        Matrix4d inverse = la_inverse_4x4(m);
        std::copy(&inverse.m[0][0], &inverse.m[0][0] + 16, toWorld);
    }
    return S_OK;
}

HRESULT ZGL::display_part::SetClientValue(int value) {
    o_->clientValue_ = value;
    return S_OK;
}

HRESULT ZGL::display_part::GetClientValue(int *value) {
    if (!value)
        return E_POINTER;
    *value = o_->clientValue_;
    return S_OK;
}
