// Saving and restoring the OpenGL state that a push carries across (wglutil.h).
#include "display/glwrap/wglutil.h"

#include "display/glwrap/glerror.h"

namespace {

constexpr const char *module = "wglutil";

constexpr GLenum light_parameters[10] = {GL_AMBIENT,
                                         GL_DIFFUSE,
                                         GL_SPECULAR,
                                         GL_POSITION,
                                         GL_SPOT_DIRECTION,
                                         GL_SPOT_EXPONENT,
                                         GL_SPOT_CUTOFF,
                                         GL_CONSTANT_ATTENUATION,
                                         GL_LINEAR_ATTENUATION,
                                         GL_QUADRATIC_ATTENUATION};
constexpr GLenum material_parameters[6] = {GL_AMBIENT,  GL_DIFFUSE,   GL_SPECULAR,
                                           GL_EMISSION, GL_SHININESS, GL_COLOR_INDEXES};

void check(int line) { gl_check_errors(module, line); }

GLenum get_enum(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

GLint get_int(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

void save_lighting(GLStateSnapshot &s) {
    s.lighting = glIsEnabled(GL_LIGHTING);
    if (s.lighting) {
        glGetFloatv(GL_LIGHT_MODEL_AMBIENT, s.lightModelAmbient);
        glGetBooleanv(GL_LIGHT_MODEL_LOCAL_VIEWER, &s.lightModelLocalViewer);
        glGetBooleanv(GL_LIGHT_MODEL_TWO_SIDE, &s.lightModelTwoSide);
        for (GLenum i = 0; i < 8; ++i) {
            GLLightSnapshot &light = s.lights[i];
            light.on = glIsEnabled(GL_LIGHT0 + i);
            if (light.on)
                for (int p = 0; p < 10; ++p)
                    glGetLightfv(GL_LIGHT0 + i, light_parameters[p], light.parameters[p]);
        }
        for (int p = 0; p < 6; ++p) {
            glGetMaterialfv(GL_FRONT, material_parameters[p], s.frontMaterial[p]);
            glGetMaterialfv(GL_BACK, material_parameters[p], s.backMaterial[p]);
        }
        check(__LINE__);
    }
    check(__LINE__);
}

void restore_lighting(const GLStateSnapshot &s) {
    if (!s.lighting) {
        glDisable(GL_LIGHTING);
        check(__LINE__);
        return;
    }
    glEnable(GL_LIGHTING);
    for (GLenum i = 0; i < 8; ++i) {
        const GLLightSnapshot &light = s.lights[i];
        if (!light.on) {
            glDisable(GL_LIGHT0 + i);
            continue;
        }
        glEnable(GL_LIGHT0 + i);
        for (int p = 0; p < 10; ++p) {
            glLightfv(GL_LIGHT0 + i, light_parameters[p], light.parameters[p]);
            check(__LINE__);
        }
    }
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, s.lightModelAmbient);
    check(__LINE__);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, s.lightModelLocalViewer);
    check(__LINE__);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.lightModelTwoSide);
    for (int p = 0; p < 6; ++p) {
        glMaterialfv(GL_FRONT, material_parameters[p], s.frontMaterial[p]);
        glMaterialfv(GL_BACK, material_parameters[p], s.backMaterial[p]);
    }
    check(__LINE__);
    check(__LINE__);
}

} // namespace

void SaveGLState(GLStateSnapshot *snapshot) {
    GLStateSnapshot &s = *snapshot;
    save_lighting(s);

    s.fog = glIsEnabled(GL_FOG);
    if (s.fog) {
        glGetFloatv(GL_FOG_MODE, &s.fogMode);
        glGetFloatv(GL_FOG_DENSITY, &s.fogDensity);
        glGetFloatv(GL_FOG_START, &s.fogStart);
        glGetFloatv(GL_FOG_END, &s.fogEnd);
        glGetFloatv(GL_FOG_INDEX, &s.fogIndex);
        glGetFloatv(GL_FOG_COLOR, s.fogColor);
    }
    check(__LINE__);

    s.colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
    if (s.colorMaterial) {
        s.colorMaterialParameter = get_enum(GL_COLOR_MATERIAL_PARAMETER);
        s.colorMaterialFace = get_enum(GL_COLOR_MATERIAL_FACE);
    }
    check(__LINE__);

    glGetFloatv(GL_MODELVIEW_MATRIX, s.modelview);
    glGetFloatv(GL_PROJECTION_MATRIX, s.projection);
    glGetIntegerv(GL_VIEWPORT, s.viewport);
    check(__LINE__);

    s.scissorTest = glIsEnabled(GL_SCISSOR_TEST);
    if (s.scissorTest)
        glGetIntegerv(GL_SCISSOR_BOX, s.scissorBox);
    check(__LINE__);

    s.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    if (s.alphaTest) {
        s.alphaFunction = get_enum(GL_ALPHA_TEST_FUNC);
        glGetFloatv(GL_ALPHA_TEST_REF, &s.alphaReference);
    }
    check(__LINE__);

    s.depthTest = glIsEnabled(GL_DEPTH_TEST);
    if (s.depthTest) {
        s.depthFunction = get_enum(GL_DEPTH_FUNC);
        glGetDoublev(GL_DEPTH_RANGE, s.depthRange);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWriteMask);
    }
    check(__LINE__);

    s.stencilTest = glIsEnabled(GL_STENCIL_TEST);
    if (s.stencilTest) {
        s.stencilFail = get_int(GL_STENCIL_FAIL);
        s.stencilFunction = get_int(GL_STENCIL_FUNC);
        s.stencilDepthFail = get_int(GL_STENCIL_PASS_DEPTH_FAIL);
        s.stencilDepthPass = get_int(GL_STENCIL_PASS_DEPTH_PASS);
        s.stencilReference = get_int(GL_STENCIL_REF);
        s.stencilValueMask = get_int(GL_STENCIL_VALUE_MASK);
        s.stencilWriteMask = get_int(GL_STENCIL_WRITEMASK);
    }
    check(__LINE__);

    s.drawBuffer = get_enum(GL_DRAW_BUFFER);
    check(__LINE__);

    s.blend = glIsEnabled(GL_BLEND);
    if (s.blend) {
        s.blendSource = get_enum(GL_BLEND_SRC);
        s.blendDestination = get_enum(GL_BLEND_DST);
    }
    check(__LINE__);

    s.logicOp = get_enum(GL_LOGIC_OP_MODE);
    check(__LINE__);

    GLint polygon_modes[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, polygon_modes);
    s.polygonModeFront = static_cast<GLenum>(polygon_modes[0]);
    s.polygonModeBack = static_cast<GLenum>(polygon_modes[1]);
    check(__LINE__);

    s.shadeModel = get_enum(GL_SHADE_MODEL);
    check(__LINE__);
}

void RestoreGLState(const GLStateSnapshot *snapshot) {
    const GLStateSnapshot &s = *snapshot;
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity(); // light positions and directions are saved in eye coordinates
    restore_lighting(s);

    glDisable(GL_FOG);
    if (s.fog) {
        glEnable(GL_FOG);
        glFogfv(GL_FOG_MODE, &s.fogMode);
        glFogfv(GL_FOG_DENSITY, &s.fogDensity);
        glFogfv(GL_FOG_START, &s.fogStart);
        glFogfv(GL_FOG_END, &s.fogEnd);
        glFogfv(GL_FOG_INDEX, &s.fogIndex);
        glFogfv(GL_FOG_COLOR, s.fogColor);
    }
    check(__LINE__);

    glDisable(GL_COLOR_MATERIAL);
    if (s.colorMaterial) {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(s.colorMaterialFace, s.colorMaterialParameter);
    }
    check(__LINE__);

    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(s.projection);
    check(__LINE__);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(s.modelview);
    check(__LINE__);
    glViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    check(__LINE__);

    glDisable(GL_SCISSOR_TEST);
    if (s.scissorTest) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(s.scissorBox[0], s.scissorBox[1], s.scissorBox[2], s.scissorBox[3]);
    }
    check(__LINE__);

    glDisable(GL_ALPHA_TEST);
    if (s.alphaTest) {
        glEnable(GL_ALPHA_TEST);
        glAlphaFunc(s.alphaFunction, s.alphaReference);
    }
    check(__LINE__);

    glDisable(GL_DEPTH_TEST);
    if (s.depthTest) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(s.depthFunction);
        glDepthRange(s.depthRange[0], s.depthRange[1]);
        glDepthMask(s.depthWriteMask);
    }
    check(__LINE__);

    glDisable(GL_STENCIL_TEST);
    if (s.stencilTest) {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(static_cast<GLenum>(s.stencilFunction), s.stencilReference,
                      static_cast<GLuint>(s.stencilValueMask));
        glStencilMask(static_cast<GLuint>(s.stencilWriteMask));
        glStencilOp(static_cast<GLenum>(s.stencilFail), static_cast<GLenum>(s.stencilDepthFail),
                    static_cast<GLenum>(s.stencilDepthPass));
    }
    check(__LINE__);

    glDisable(GL_BLEND);
    check(__LINE__);
    if (s.blend) {
        glEnable(GL_BLEND);
        glBlendFunc(s.blendSource, s.blendDestination);
    }
    check(__LINE__);

    glLogicOp(s.logicOp);
    check(__LINE__);
    glPolygonMode(GL_FRONT, s.polygonModeFront);
    check(__LINE__);
    glPolygonMode(GL_BACK, s.polygonModeBack);
    check(__LINE__);
    glShadeModel(s.shadeModel);
    check(__LINE__);
    glDrawBuffer(s.drawBuffer);
    check(__LINE__);
}
