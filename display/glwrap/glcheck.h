// Which error check follows each IOpenGL operation, by the operation's name.
//
//   gl_check        the five kinds of operation
//   gl_check_of     the kind of an operation
//
// Operations that run between glBegin and glEnd (colours, edge flags, evaluators, indexes,
// materials, normals, raster positions, texture coordinates, vertices) are never checked, so
// that they stay cheap; every other operation is followed by one glGetError outside glBegin and
// glEnd.
#pragma once

#include <string_view>

enum class gl_check {
    unchecked,
    begin,     // glBegin: checks stop until glEnd
    end,       // glEnd: checks start again, and glEnd checks at once
    get_error, // glGetError: its own call first, then the check
    checked,
};

constexpr gl_check gl_check_of(std::string_view name) {
    constexpr std::string_view unchecked_prefixes[] = {"glColor",  "glEdgeFlag",  "glEval",     "glIndex", "glMaterial",
                                                       "glNormal", "glRasterPos", "glTexCoord", "glVertex"};
    for (std::string_view prefix : unchecked_prefixes)
        if (name.starts_with(prefix))
            return gl_check::unchecked;
    if (name == "glBegin")
        return gl_check::begin;
    if (name == "glEnd")
        return gl_check::end;
    if (name == "glGetError")
        return gl_check::get_error;
    return gl_check::checked;
}
