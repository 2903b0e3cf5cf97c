// The WGL stand-in (wgl.h): the EGL display and format, rendering contexts, the calling
// thread's current pair, the devices' offscreen buffers and SwapBuffers.
#include "platform/wgl/wgl_state.h"

#include <GL/glu.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int the_format = 1;

constexpr PIXELFORMATDESCRIPTOR format_description() {
    PIXELFORMATDESCRIPTOR d{};
    d.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    d.nVersion = 1;
    d.dwFlags = PFD_DRAW_TO_BITMAP | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = 32;
    d.cRedBits = 8;
    d.cRedShift = 16;
    d.cGreenBits = 8;
    d.cGreenShift = 8;
    d.cBlueBits = 8;
    d.cBlueShift = 0;
    d.cAlphaBits = 8;
    d.cAlphaShift = 24;
    d.cDepthBits = 24;
    d.cStencilBits = 8;
    d.iLayerType = PFD_MAIN_PLANE;
    return d;
}

// The calling thread's current pair. A thread that ends with a context current gives it
// back, so that another thread can take it or delete it.
struct current_pair {
    HDC dc = nullptr;
    HGLRC rc = nullptr;
    ~current_pair() {
        if (rc)
            wglMakeCurrent(nullptr, nullptr);
    }
};
thread_local current_pair current;

template <class Result = BOOL>
Result fail(DWORD code) {
    SetLastError(code);
    return Result{};
}

DWORD error_of_egl(EGLint error) {
    switch (error) {
    case EGL_BAD_ALLOC: return ERROR_NOT_ENOUGH_MEMORY;
    case EGL_BAD_ACCESS: return ERROR_BUSY;
    case EGL_BAD_CONTEXT:
    case EGL_BAD_SURFACE: return ERROR_INVALID_HANDLE;
    default: return ERROR_INVALID_PARAMETER;
    }
}

bool is_device_context(HDC dc) {
    gdi_surface ignored;
    return gdi_surface_of(dc, &ignored);
}

} // namespace

wgl_state &wgl_state::instance() {
    static wgl_state *state = new wgl_state; // lives to the end: threads give contexts back late
    return *state;
}

wgl_state::wgl_state() {
    display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return;
    const EGLint wanted[] = {EGL_SURFACE_TYPE,
                             EGL_PBUFFER_BIT,
                             EGL_RENDERABLE_TYPE,
                             EGL_OPENGL_BIT,
                             EGL_RED_SIZE,
                             8,
                             EGL_GREEN_SIZE,
                             8,
                             EGL_BLUE_SIZE,
                             8,
                             EGL_ALPHA_SIZE,
                             8,
                             EGL_DEPTH_SIZE,
                             24,
                             EGL_STENCIL_SIZE,
                             8,
                             EGL_NONE};
    EGLint found = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &found) || found < 1)
        return;
    ready = true;
    gdi_set_delete_dc_listener([](HDC dc) { instance().drop_device(dc); });
}

wgl_device *wgl_state::device_of(HDC dc) {
    auto it = devices.find(dc);
    return it == devices.end() ? nullptr : &it->second;
}

void wgl_state::drop_device(HDC dc) {
    std::lock_guard guard(lock);
    auto it = devices.find(dc);
    if (it == devices.end())
        return;
    if (it->second.surface != EGL_NO_SURFACE)
        eglDestroySurface(display, it->second.surface); // EGL keeps it while it is current
    devices.erase(it);
}

HGLRC wgl_state::live_context(HGLRC rc) const { return contexts.count(rc) ? rc : nullptr; }

int ChoosePixelFormat(HDC dc, const PIXELFORMATDESCRIPTOR *wanted) {
    if (!is_device_context(dc))
        return fail<int>(ERROR_INVALID_HANDLE);
    if (!wanted)
        return fail<int>(ERROR_INVALID_PARAMETER);
    return the_format;
}

int DescribePixelFormat(HDC dc, int format, UINT bytes, LPPIXELFORMATDESCRIPTOR description) {
    if (!is_device_context(dc))
        return fail<int>(ERROR_INVALID_HANDLE);
    if (!description)
        return the_format;
    if (format != the_format)
        return fail<int>(ERROR_INVALID_PARAMETER);
    const PIXELFORMATDESCRIPTOR d = format_description();
    std::memcpy(description, &d, std::min<std::size_t>(bytes, sizeof d));
    return the_format;
}

int GetPixelFormat(HDC dc) {
    if (!is_device_context(dc))
        return fail<int>(ERROR_INVALID_HANDLE);
    wgl_state &state = wgl_state::instance();
    std::lock_guard guard(state.lock);
    wgl_device *device = state.device_of(dc);
    if (!device)
        return fail<int>(ERROR_INVALID_PIXEL_FORMAT);
    return device->format;
}

BOOL SetPixelFormat(HDC dc, int format, const PIXELFORMATDESCRIPTOR *) {
    if (!is_device_context(dc))
        return fail(ERROR_INVALID_HANDLE);
    if (format != the_format)
        return fail(ERROR_INVALID_PIXEL_FORMAT);
    wgl_state &state = wgl_state::instance();
    std::lock_guard guard(state.lock);
    state.devices[dc].format = format;
    return TRUE;
}

HGLRC wglCreateContext(HDC dc) {
    wgl_state &state = wgl_state::instance();
    if (!state.ready)
        return fail<HGLRC>(ERROR_NOT_SUPPORTED);
    if (!is_device_context(dc))
        return fail<HGLRC>(ERROR_INVALID_HANDLE);
    std::lock_guard guard(state.lock);
    wgl_device *device = state.device_of(dc);
    if (!device || device->format != the_format)
        return fail<HGLRC>(ERROR_INVALID_PIXEL_FORMAT);
    eglBindAPI(EGL_OPENGL_API);
    EGLContext egl = eglCreateContext(state.display, state.config, EGL_NO_CONTEXT, nullptr);
    if (egl == EGL_NO_CONTEXT)
        return fail<HGLRC>(error_of_egl(eglGetError()));
    auto *rc = new wgl_context{egl, {}};
    state.contexts.insert(rc);
    return rc;
}

BOOL wglDeleteContext(HGLRC rc) {
    wgl_state &state = wgl_state::instance();
    std::unique_lock guard(state.lock);
    if (!state.live_context(rc))
        return fail(ERROR_INVALID_HANDLE);
    if (rc->thread != std::thread::id{} && rc->thread != std::this_thread::get_id())
        return fail(ERROR_BUSY);
    if (current.rc == rc) {
        eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        current = {};
    }
    eglDestroyContext(state.display, rc->egl);
    state.contexts.erase(rc);
    delete rc;
    return TRUE;
}

BOOL wglMakeCurrent(HDC dc, HGLRC rc) {
    wgl_state &state = wgl_state::instance();
    std::lock_guard guard(state.lock);
    if (!rc) {
        if (current.rc) {
            eglMakeCurrent(state.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            current.rc->thread = {};
            current.dc = nullptr;
            current.rc = nullptr;
        }
        return TRUE;
    }
    if (!state.live_context(rc))
        return fail(ERROR_INVALID_HANDLE);
    if (rc->thread != std::thread::id{} && rc->thread != std::this_thread::get_id())
        return fail(ERROR_BUSY);
    gdi_surface bitmap;
    if (!gdi_surface_of(dc, &bitmap))
        return fail(ERROR_INVALID_HANDLE);
    wgl_device *device = state.device_of(dc);
    if (!device || device->format != the_format)
        return fail(ERROR_INVALID_PIXEL_FORMAT);

    EGLSurface surface = device->surface;
    bool remade = surface == EGL_NO_SURFACE || device->width != bitmap.width || device->height != bitmap.height;
    if (remade) {
        const EGLint size[] = {EGL_WIDTH, bitmap.width, EGL_HEIGHT, bitmap.height, EGL_NONE};
        surface = eglCreatePbufferSurface(state.display, state.config, size);
        if (surface == EGL_NO_SURFACE)
            return fail(error_of_egl(eglGetError()));
    }
    eglBindAPI(EGL_OPENGL_API);
    if (!eglMakeCurrent(state.display, surface, surface, rc->egl)) {
        DWORD error = error_of_egl(eglGetError());
        if (remade)
            eglDestroySurface(state.display, surface);
        return fail(error);
    }
    if (remade) {
        if (device->surface != EGL_NO_SURFACE)
            eglDestroySurface(state.display, device->surface);
        *device = {the_format, surface, bitmap.width, bitmap.height};
    }
    if (current.rc && current.rc != rc)
        current.rc->thread = {};
    rc->thread = std::this_thread::get_id();
    current.dc = dc;
    current.rc = rc;
    return TRUE;
}

HGLRC wglGetCurrentContext() { return current.rc; }

HDC wglGetCurrentDC() { return current.dc; }

// Reads the back buffer with the default pixel-store and pixel-transfer state (the caller's is
// put back afterwards), bottom row first, and writes it into the bitmap top row first.
BOOL SwapBuffers(HDC dc) {
    if (!dc || dc != current.dc || !current.rc)
        return fail(ERROR_INVALID_HANDLE);
    gdi_surface bitmap;
    if (!gdi_surface_of(dc, &bitmap))
        return fail(ERROR_INVALID_HANDLE);
    int width = 0, height = 0;
    {
        wgl_state &state = wgl_state::instance();
        std::lock_guard guard(state.lock);
        wgl_device *device = state.device_of(dc);
        if (!device)
            return fail(ERROR_INVALID_PIXEL_FORMAT);
        width = device->width;
        height = device->height;
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));

    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPushAttrib(GL_PIXEL_MODE_BIT);
    glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glPixelStorei(GL_PACK_SKIP_ROWS, 0);
    glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
    for (GLenum scale : {GL_RED_SCALE, GL_GREEN_SCALE, GL_BLUE_SCALE, GL_ALPHA_SCALE})
        glPixelTransferf(scale, 1.0f);
    for (GLenum bias : {GL_RED_BIAS, GL_GREEN_BIAS, GL_BLUE_BIAS, GL_ALPHA_BIAS})
        glPixelTransferf(bias, 0.0f);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glPopAttrib();
    glPopClientAttrib();

    int rows = std::min(height, bitmap.height), columns = std::min(width, bitmap.width);
    for (int y = 0; y < rows; ++y) {
        const std::uint32_t *from = pixels.data() + static_cast<std::size_t>(height - 1 - y) * width;
        std::uint32_t *to = bitmap.bits + static_cast<std::size_t>(y) * bitmap.width;
        for (int x = 0; x < columns; ++x)
            to[x] = from[x] & 0x00FFFFFFu;
    }
    return TRUE;
}

const WCHAR *gluErrorUnicodeStringEXT(GLenum code) {
    static std::mutex lock;
    static std::map<GLenum, std::u16string> texts;
    const GLubyte *text = gluErrorString(code);
    if (!text)
        return nullptr;
    std::lock_guard guard(lock);
    auto it = texts.find(code);
    if (it == texts.end()) {
        const char *narrow = reinterpret_cast<const char *>(text);
        int units = MultiByteToWideChar(CP_UTF8, 0, narrow, -1, nullptr, 0);
        std::u16string wide(static_cast<std::size_t>(units > 0 ? units - 1 : 0), u'\0');
        if (units > 1)
            MultiByteToWideChar(CP_UTF8, 0, narrow, -1, wide.data(), units);
        it = texts.emplace(code, std::move(wide)).first;
    }
    return it->second.c_str();
}
