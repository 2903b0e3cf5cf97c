// The positioned holder at run time: a positioned UPDATE or DELETE reads the row that the named
// cursor stands on.
//
//   qexp_cur_t::execute   the cursor's current row id as the tree's only input parameter, then
//                         the tree's row
#include "engine/exec/xec_conn.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/qexp.h"
#include "engine/front/model/tree.h"
#include "engine/runtime/hostconv.h"
#include "engine/runtime/sqlda.h"

#include <cstring>

namespace {
constexpr int ROWID_INPUT = 20; // the row id text handed to the tree
} // namespace

status_t qexp_cur_t::execute(std::uint8_t &row, void *pass) {
    row = 0;
    rec.onerow = 1;
    xec_env_t *env = xec_curr_env();
    char cursor[CURSOR_NAME + 1] = {};
    std::memcpy(cursor, curname, CURSOR_NAME);
    char rowid[ROWID_INPUT] = {};
    if (status_t st = xec_cursor_rowid(env ? env->user : "", cursor, static_cast<char *>(pass), rowid,
                                       env ? env->ca : nullptr);
        st != ST_OK)
        return st;
    if (!rec.root)
        return ST_OK;
    SQLDA *in = sqlda_alloc(1, 0);
    if (!in)
        return Xec_err(ST_NOMEM);
    in->n_used = 1;
    in->rows = 1;
    in->data[0] = rowid;
    in->len[0] = ROWID_INPUT;
    in->type[0] = HOST_TEXT;
    in->ind[0] = nullptr;
    status_t st = rec.root->set_params(static_cast<std::uint8_t>(mode), &rec, in);
    sqlda_free(in);
    return st == ST_OK ? rec.root->execute(&rec, row) : st;
}
