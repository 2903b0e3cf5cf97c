// What the projection node's two files share (project.cpp, project_xec.cpp).
//
//   project_ttbl         the INTO TEMP descriptor (an entry of the context's table list)
//   project_ttbl_in_use  that descriptor, or the one it stands for
//   project_count        the number of projection entries
//   project_exprs        the projection entries' expressions, in order
//   project_keys         the GROUP BY keys' expressions, in order
#pragma once

#include "engine/front/qtree.h"

#include <vector>

tblinfo_t *project_ttbl(qt_project_t &p);
tblinfo_t *project_ttbl_in_use(qt_project_t &p);
int project_count(qt_project_t &p);
std::vector<etree_t *> project_exprs(qt_project_t &p, qexpinfo_t *ctx);
std::vector<etree_t *> project_keys(qt_project_t &p, qexpinfo_t *ctx);
