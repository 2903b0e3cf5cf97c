// IOpenGL as CDGL has it: every OpenGL 1.0 function passed through, then checked as its kind
// says (glcheck.h). A report names the module of the object's class and the line of the
// function's row in the table, which tells the functions apart.
#include "display/glwrap/glerror.h"
#include "display/glwrap/glwrapobject.h"

#include <type_traits>

void cdgl_opengl::check(int line) {
    if (fields_->insideBegin == 0)
        gl_check_errors(module_, line);
}

template <gl_check Check, class Call>
auto cdgl_opengl::pass(Call call, int line) -> decltype(call()) {
    if constexpr (Check == gl_check::unchecked) {
        return call();
    } else if constexpr (Check == gl_check::begin) {
        call();
        fields_->insideBegin = 1;
    } else if constexpr (Check == gl_check::end) {
        call();
        fields_->insideBegin = 0;
        gl_check_errors(module_, line);
    } else if constexpr (std::is_void_v<decltype(call())>) {
        call();
        check(line);
    } else {
        auto result = call(); // glGetError's own call comes first, then the check
        check(line);
        return result;
    }
}

// Each operation calls the library's function of its name (::name), whose signature must be
// the table's.
#define GL10_FUNCTION(name, result, parameters, arguments)                                                             \
    static_assert(std::is_same_v<decltype(&::name), result(*) parameters>, #name " is not as in GL/gl.h");             \
    result cdgl_opengl::name parameters {                                                                              \
        return pass<gl_check_of(#name)>([&] { return ::name arguments; }, __LINE__);                                   \
    }
#include "display/gl10_table.h"
