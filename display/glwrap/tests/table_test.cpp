// The tables the interfaces are made from: 306 OpenGL functions in ascending byte order, of
// which 151 run unchecked, and 42 GLU functions with their checks.
#include "display/glwrap/glcheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> &gl_names() {
    static const std::vector<std::string> names = {
#define GL10_FUNCTION(name, result, parameters, arguments) #name,
#include "display/gl10_table.h"
    };
    return names;
}

TEST(Tables, OpenGLRowsAreThe306FunctionsInByteOrder) {
    const std::vector<std::string> &names = gl_names();
    ASSERT_EQ(names.size(), 306u);
    for (std::size_t i = 1; i < names.size(); ++i)
        EXPECT_LT(std::strcmp(names[i - 1].c_str(), names[i].c_str()), 0) << names[i - 1] << " before " << names[i];
    EXPECT_EQ(names.front(), "glAccum");
    EXPECT_EQ(names.back(), "glViewport");
    // Upper case and digits sort before lower case.
    auto at = [&](const char *name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("glColor4usv"), at("glColorMask"));
    EXPECT_LT(at("glIndexMask"), at("glIndexd"));
}

TEST(Tables, ChecksOfTheOpenGLOperations) {
    std::map<gl_check, int> kinds;
    for (const std::string &name : gl_names())
        ++kinds[gl_check_of(name)];
    EXPECT_EQ(kinds[gl_check::unchecked], 151);
    EXPECT_EQ(kinds[gl_check::begin], 1);
    EXPECT_EQ(kinds[gl_check::end], 1);
    EXPECT_EQ(kinds[gl_check::get_error], 1);
    EXPECT_EQ(kinds[gl_check::checked], 152);

    struct case_ {
        const char *name;
        gl_check check;
    };
    const case_ cases[] = {
        {"glColorMask", gl_check::unchecked},  {"glColorMaterial", gl_check::unchecked},
        {"glEvalMesh1", gl_check::unchecked},  {"glEvalPoint2", gl_check::unchecked},
        {"glIndexMask", gl_check::unchecked},  {"glEdgeFlagv", gl_check::unchecked},
        {"glMaterialiv", gl_check::unchecked}, {"glRasterPos4sv", gl_check::unchecked},
        {"glTexCoord1d", gl_check::unchecked}, {"glVertex3f", gl_check::unchecked},
        {"glNormal3b", gl_check::unchecked},   {"glClearColor", gl_check::checked},
        {"glEnable", gl_check::checked},       {"glEndList", gl_check::checked},
        {"glGetString", gl_check::checked},    {"glTexImage2D", gl_check::checked},
        {"glBegin", gl_check::begin},          {"glEnd", gl_check::end},
        {"glGetError", gl_check::get_error},
    };
    for (const case_ &c : cases)
        EXPECT_EQ(gl_check_of(c.name), c.check) << c.name;
}

TEST(Tables, GluRowsRunFromOrtho2DToNurbsCallbackWithTheirChecks) {
    struct row {
        std::string name, check;
    };
    const std::vector<row> rows = {
#define GLU_FUNCTION(name, result, parameters, arguments, check) {#name, #check},
#include "display/glu_table.h"
    };
    ASSERT_EQ(rows.size(), 42u);
    EXPECT_EQ(rows.front().name, "gluOrtho2D");
    EXPECT_EQ(rows.back().name, "gluNurbsCallback");
    std::map<std::string, std::vector<std::string>> by_check;
    for (const row &r : rows)
        by_check[r.check].push_back(r.name);
    EXPECT_EQ(by_check["gl"].size(), 34u);
    EXPECT_EQ(by_check["failure"], (std::vector<std::string>{"gluProject", "gluUnProject", "gluNewQuadric",
                                                             "gluNewTess", "gluNewNurbsRenderer"}));
    EXPECT_EQ(by_check["code"], (std::vector<std::string>{"gluScaleImage", "gluBuild1DMipmaps", "gluBuild2DMipmaps"}));
}

} // namespace
