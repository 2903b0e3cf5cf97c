// What the statements that change rows share (dml.h).
#include "engine/exec/dml.h"

#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/exec/xec_node.h"
#include "engine/front/model/ftrace.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/values/factory.h"

#include <cstring>
#include <memory>

namespace {
constexpr int ROWS_DONE = 2; // the SQLCA's rows-processed count
} // namespace

// Fills scratch with the type a parameter compared with or assigned to col should have. Character,
// numeric and money types copy the column's own name, width and scale; the others are described
// through a temporary value. False means no description could be made.
bool xec_expected_type(const fldinfo_t &col, fldinfo_t &scratch) {
    const dtype_id type = data_get_typeid(col.tyname);
    switch (type) {
    case DT_VARCHAR:
    case DT_CHAR:
    case DT_NUMERIC:
    case DT_MONEY:
        ddm_name_copy(scratch.tyname, col.tyname, sizeof scratch.tyname);
        scratch.width = col.width;
        scratch.scale = col.scale;
        return true;
    case DT_ROWID:
    case DT_SMALLINT:
    case DT_INTEGER:
    case DT_REAL:
    case DT_FLOAT:
    case DT_DATE:
    case DT_TIME:
    case DT_TIMESTAMP: {
        // Width and scale share one integer: width 10 and scale 2 give 10 * 256 + 2 = 2562. The
        // mask keeps a negative scale out of the width's bits, so -1 becomes 255.
        std::unique_ptr<data_t> v(data_get_obj(type, (col.width << 8) | (col.scale & 0xff), 1));
        return v && xec_describe_value(v.get(), &scratch) == ST_OK;
    }
    default: err_trace(MOD_XEC, "xec_describe_param", "no description for the column's type"); return false;
    }
}

// The new value starts as null, so it holds no data until a fetch or assignment fills it. Returns
// a null pointer when no value could be made.
data_t *xec_col_value(const char *tyname, int width, int scale, const char *tag) {
    data_t *v = xec_new_value(data_get_typeid(tyname), width, scale, tag);
    if (v)
        v->set_null();
    return v;
}

// Finds the query's own record of the target by owner and table name, since the two are separate
// descriptors. tblno becomes its zero-based place in the list, or -1 if absent.
tblinfo_t *xec_row_source(qexpinfo_t &qe, const tblinfo_t &target, int &tblno, bool clear) {
    tblno = -1;
    if (qe.tables) {
        dls_iter_t it(qe.tables);
        for (int i = 0; auto *t = static_cast<tblinfo_t *>(it.next()); ++i) {
            if (clear && t->temp)
                t->created = 0;
            if (std::strcmp(t->owner, target.owner) == 0 && std::strcmp(t->tblname, target.tblname) == 0) {
                tblno = i;
                return t;
            }
        }
    }
    err_trace(MOD_XEC, "xec_row_source", "no row-source table");
    return nullptr;
}

tblinfo_t *xec_chain_target(dls_head_t *chain, const char *tag) {
    // The target is the last descriptor of the chain; the empty test comes first because an empty
    // chain has no last element.
    tblinfo_t *t = chain && !dls_empty(chain) ? static_cast<tblinfo_t *>(dls_last(chain)) : nullptr;
    if (!t)
        err_trace(MOD_XEC, tag, "no target descriptor");
    return t;
}

tblinfo_t *xec_open_source(qexpinfo_t &rec, const tblinfo_t &target, int &tblno, status_t &st, const char *tag) {
    tblinfo_t *src = xec_row_source(rec, target, tblno, true);
    if (!src) {
        st = Xec_err(ST_INTERNAL);
        return nullptr;
    }
    if (xec_rss(src) != ST_OK)
        err_trace(MOD_XEC, tag, "rss_hdl_ctor");
    // On success this leaves st at ST_OK; a null result always comes with an error in st.
    if ((st = xec_tpl(src)) != ST_OK) {
        st = Xec_err(st);
        return nullptr;
    }
    return src;
}

// Hands st back unchanged, so callers can record and return a code in one statement.
status_t xec_store_code(status_t st) {
    if (xec_env_t *env = xec_curr_env(); env && env->ca)
        env->ca->sqlcode = st;
    return st;
}

void xec_end_count(SQLCA *ca, int count, bool nowhere) {
    if (ca) {
        ca->sqlerrd[ROWS_DONE] = count;
        // The warning needs at least one row: 3 rows with nowhere set give count 3 and both flags,
        // 0 rows give no flag.
        if (count > 0 && nowhere)
            ca->sqlwarn[0] = ca->sqlwarn[4] = 'W';
    }
    // No-data is raised only at the outermost level, not for statements run internally. The result
    // is dropped, so the caller's own status stays as it was.
    if (count == 0 && ssm_internal_depth == 0)
        Xec_err(ST_NODATA);
}

void xec_trace_count(int count, const char *verb) {
    if (xec_tracing())
        elog_tracef("XEC: %d TUPLE/S %s\n", count, verb);
}
