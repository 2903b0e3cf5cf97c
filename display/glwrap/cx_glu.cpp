// IOpenGLU: the GLU functions passed through and checked as the table says (module _cx_glu),
// whatever the inside-glBegin flag says; and CSGL's guard of the four matrix operations.
#include "display/glwrap/glerror.h"
#include "display/glwrap/glwrapobject.h"

#include <type_traits>

namespace {

constexpr const char *module = "_cx_glu";

enum class glu_check { gl, failure, code };

template <glu_check Check, class Call>
auto pass(Call call, const char *name, int line) -> decltype(call()) {
    if constexpr (Check == glu_check::gl) {
        call();
        gl_check_errors(module, line);
    } else if constexpr (Check == glu_check::failure) {
        auto result = call();
        if (!result) // GL_FALSE, or no object
            ReportGLUFailure(name, module, line);
        return result;
    } else {
        GLint code = call();
        if (code != 0)
            ReportGLUError(code, name, module, line);
        return code;
    }
}

} // namespace

const GLubyte *cdgl_glu::gluErrorString(GLenum code) { return ::gluErrorString(code); }

const WCHAR *cdgl_glu::gluErrorUnicodeStringEXT(GLenum code) { return ::gluErrorUnicodeStringEXT(code); }

#define GLU_FUNCTION(name, result, parameters, arguments, check)                                                       \
    static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name " is not as in GL/glu.h");            \
    result cdgl_glu::name parameters {                                                                                 \
        return pass<glu_check::check>([&] { return ::name arguments; }, #name, __LINE__);                              \
    }
#include "display/glu_table.h"

void csgl_glu::gluOrtho2D(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top) {
    if (!gl_in_projection_mode())
        cdgl_glu::gluOrtho2D(left, right, bottom, top);
}

void csgl_glu::gluPerspective(GLdouble fovy, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
    if (!gl_in_projection_mode())
        cdgl_glu::gluPerspective(fovy, aspect, zNear, zFar);
}

void csgl_glu::gluPickMatrix(GLdouble x, GLdouble y, GLdouble delX, GLdouble delY, GLint *viewport) {
    if (!gl_in_projection_mode())
        cdgl_glu::gluPickMatrix(x, y, delX, delY, viewport);
}

void csgl_glu::gluLookAt(GLdouble eyeX, GLdouble eyeY, GLdouble eyeZ, GLdouble centerX, GLdouble centerY,
                         GLdouble centerZ, GLdouble upX, GLdouble upY, GLdouble upZ) {
    if (!gl_in_projection_mode())
        cdgl_glu::gluLookAt(eyeX, eyeY, eyeZ, centerX, centerY, centerZ, upX, upY, upZ);
}
