// GLWRAPControl: server contexts that a server pushes a client's drawing into and pops back
// from, with the OpenGL state carried across (module _cx_ctrl); the same in both classes.
#include "display/glwrap/glerror.h"
#include "display/glwrap/glwrapobject.h"
#include "display/glwrap/wglutil.h"

#include <algorithm>
#include <new>

namespace {

constexpr const char *module = "_cx_ctrl";

// The modes of a record that a push left (GLServerContext::mode).
constexpr LONG nothing_to_return_to = 0, return_by_make_current = 1, return_by_restore = 2;

} // namespace

HRESULT gl_control::CreateServerContext(GLServerContext **out) {
    if (!out)
        return E_POINTER;
    *out = new (std::nothrow) GLServerContext{};
    if (!*out)
        return E_OUTOFMEMORY;
    HGLRC rc = ::wglCreateContext(::wglGetCurrentDC());
    if (!rc) {
        ReportWGLError("wglCreateContext for server", module, __LINE__);
        delete *out;
        *out = nullptr;
        return E_FAIL;
    }
    (*out)->renderingContext = rc;
    return S_OK;
}

HRESULT gl_control::DeleteServerContext(GLServerContext *context) {
    if (!context)
        return E_POINTER;
    if (context == fields_->currentContext || context == &fields_->defaultContext)
        return E_FAIL;
    delete context->snapshot;
    ::wglDeleteContext(context->renderingContext);
    delete context;
    return S_OK;
}

HRESULT gl_control::PopFromContext(GLServerContext *context) {
    if (!context)
        return E_POINTER;
    if (context->mode == nothing_to_return_to)
        return E_FAIL;
    fields_->currentContext = context;
    if (context->mode == return_by_make_current)
        ::wglMakeCurrent(context->deviceContext, context->renderingContext);
    else
        RestoreGLState(context->snapshot);
    if (context == &fields_->defaultContext)
        fields_->currentContext = nullptr;
    return S_OK; // the record keeps its mode: popping it again returns to it again
}

// In render mode the state goes into the target's own context, which becomes current; in
// selection and feedback mode the context stays and the state is kept for the pop.
HRESULT gl_control::PushIntoContext(GLServerContext *target, GLServerContext **previous) {
    if (!target || !previous)
        return E_POINTER;
    target->mode = nothing_to_return_to;
    HDC dc = ::wglGetCurrentDC();
    HGLRC rc = ::wglGetCurrentContext();
    if (!rc) {
        ReportWGLError("GLWRAPControl: PushIntoContext failed to GetCurrentContext", module, __LINE__);
        return E_FAIL;
    }
    GLServerContext *left = fields_->currentContext;
    if (!left) {
        left = &fields_->defaultContext;
        left->renderingContext = rc;
    }
    left->deviceContext = dc;
    *previous = left;

    GLint render_mode = GL_RENDER;
    glGetIntegerv(GL_RENDER_MODE, &render_mode);
    const GLfloat *modelview = nullptr;
    GLStateSnapshot carried{};
    if (render_mode == GL_RENDER) {
        SaveGLState(&carried);
        gl_check_errors(module, __LINE__);
        if (!::wglMakeCurrent(dc, target->renderingContext)) {
            ReportWGLError("GLWRAPControl: PushIntoContext failed to MakeCurrent", module, __LINE__);
            return E_FAIL;
        }
        RestoreGLState(&carried);
        gl_check_errors(module, __LINE__);
        left->mode = return_by_make_current;
        modelview = carried.modelview;
    } else {
        if (!left->snapshot && !(left->snapshot = new (std::nothrow) GLStateSnapshot{}))
            return E_OUTOFMEMORY;
        SaveGLState(left->snapshot);
        gl_check_errors(module, __LINE__);
        left->mode = return_by_restore;
        modelview = left->snapshot->modelview;
    }
    std::copy(modelview, modelview + 16, target->matrix);
    fields_->currentContext = target;
    return S_OK;
}

HRESULT gl_control::SetSpareValue(LONG value) {
    fields_->spareValue = value;
    return S_OK;
}

// The callbacks are OpenGL's own entry points: what the tessellator draws is not checked.
HRESULT gl_control::BindTessellator(LONG, GLUtesselator *tess, GLenum kind) {
    if (!tess)
        return E_POINTER;
    switch (kind) {
    case GLU_TESS_BEGIN: gluTessCallback(tess, kind, reinterpret_cast<_GLUfuncptr>(&::glBegin)); break;
    case GLU_TESS_VERTEX: gluTessCallback(tess, kind, reinterpret_cast<_GLUfuncptr>(&::glVertex3dv)); break;
    case GLU_TESS_END: gluTessCallback(tess, kind, &::glEnd); break;
    case GLU_TESS_EDGE_FLAG: gluTessCallback(tess, kind, reinterpret_cast<_GLUfuncptr>(&::glEdgeFlag)); break;
    default: // GLU_TESS_ERROR and the rest: nothing is bound
        break;
    }
    return S_OK;
}

void gl_control::LoadIdentity() { ::glLoadIdentity(); }

HRESULT gl_control::SetClientValue(LONG value) {
    fields_->clientValue = value;
    return S_OK;
}

HRESULT gl_control::GetClientValue(LONG *value) {
    if (!value)
        return E_POINTER;
    *value = fields_->clientValue;
    return S_OK;
}
