// What the projection node's two files share (project.cpp, project_xec.cpp).
//
//   project_ttbl         the INTO TEMP descriptor (an entry of the context's table list)
//   project_ttbl_in_use  that descriptor, or the one it stands for
//   project_count        the number of projection entries
//   project_exprs        the projection entries' expressions, in order
//   project_keys         the GROUP BY keys' expressions, in order
//   project_each         each projection entry's expression, without a vector once init built
//                        the node's steps
//   project_longs_to_texts  INTO TEMP: the long values of the row buffer into the long-value
//                        row, as the texts of their handles
//   project_texts_to_longs  and back: each long value bound again to the handle of its text
#pragma once

#include "engine/front/model/qtree.h"

#include <vector>

tblinfo_t *project_ttbl(qt_project_t &p);
tblinfo_t *project_ttbl_in_use(qt_project_t &p);
int project_count(qt_project_t &p);
std::vector<etree_t *> project_exprs(qt_project_t &p, qexpinfo_t *ctx);
std::vector<etree_t *> project_keys(qt_project_t &p, qexpinfo_t *ctx);
status_t project_longs_to_texts(qt_project_t &p);
status_t project_texts_to_longs(qt_project_t &p);

// Calls f with each projection entry's expression in order; answers the first status other than
// ST_OK that f answers.
template <class F>
status_t project_each(qt_project_t &p, qexpinfo_t *ctx, F f) {
    if (p.steps.built) {
        for (int i = 0; i < p.steps.count; ++i)
            if (status_t st = f(p.steps.step[i].expr); st != ST_OK)
                return st;
        return ST_OK;
    }
    for (etree_t *x : project_exprs(p, ctx))
        if (status_t st = f(x); st != ST_OK)
            return st;
    return ST_OK;
}
