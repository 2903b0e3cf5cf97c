// The constraint checkers' records and their constructors (see cnstchk.h).
#include "engine/front/parser/cnstchk.h"

#include "engine/dict/ddm.h"
#include "engine/front/model/ftrace.h"
#include "engine/front/parser/grammar/psr_lex.h"
#include "engine/front/parser/psr_env.h"
#include "engine/front/model/qtree.h"
#include "engine/runtime/elog.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"

#include <cstdio>
#include <cstring>

namespace {

// Size of the stack buffer in which ref_text builds the query; a key whose conditions do not fit
// is answered with ST_TOOLONG.
constexpr int CHK_TEXT = 10000; // the check query's text
constexpr int HOST_INTEGER_TYPE = 4;

// Allocation failure is traced under the caller's tag and still answered with null, so each caller
// tests the pointer before using it.
void *heap(std::size_t n, const char *tag) {
    void *p = hm_alloc(n);
    if (!p)
        err_trace(MOD_PSR, tag, "No mem !");
    return p;
}

// A laid-out descriptor area of n entries without names.
SQLDA *new_area(int n, const char *tag) {
    // The size and the layout must be computed from the same n and name length, since the layout
    // places its arrays inside this one block.
    auto *a = static_cast<SQLDA *>(heap(sqlda_size(n, 0), tag));
    if (a) {
        sqlda_layout(a, n, 0);
        a->n_used = static_cast<std::int16_t>(n);
    }
    return a;
}

// Entry i takes a column in its host form: the host type, a data buffer of the host size (a
// character column's length and its terminator) and a 2-byte indicator.
void host_entry(SQLDA *a, int i, const fldinfo_t &f, const char *tag) {
    dtype_id type = data_get_typeid(f.tyname);
    int size = f.width + 1;
    if (type != DT_VARCHAR && type != DT_CHAR) {
        // Character types skip this probe and keep width + 1. For the others a temporary value
        // object is made only to ask its host size. Width and scale share one integer: width 10,
        // scale 2 gives 10 * 256 + 2 = 2562. The mask keeps a negative scale out of the width
        // bits.
        data_t *v = data_get_obj(type, (f.width << 8) | (f.scale & 0xff), 0);
        size = v ? v->data_hostsize() : 0;
        delete v;
    }
    // Also covers a type for which no value object could be made, whose size is 0 here.
    if (size < 1)
        size = 1;
    a->type[i] = static_cast<std::int16_t>(data_get_hostid(type));
    a->len[i] = static_cast<std::int16_t>(size);
    a->data[i] = heap(static_cast<std::size_t>(size), tag);
    a->ind[i] = static_cast<std::int16_t *>(heap(sizeof(std::int16_t), tag));
}

xec_param_t **new_params(int n, const char *tag) {
    // At least one slot is requested, so a count of 0 does not become a zero-byte allocation.
    auto **p = static_cast<xec_param_t **>(heap(sizeof(xec_param_t *) * (n > 0 ? n : 1), tag));
    for (int i = 0; p && i < n; ++i)
        if ((p[i] = static_cast<xec_param_t *>(heap(sizeof(xec_param_t), tag))))
            p[i]->flags |= 1;
    return p;
}

// The check query of a referential constraint over the key columns: every name delimited,
// where the original text wrote the names bare. A bare name that is a keyword, or holds
// characters a name may not, would make the check query fail to parse; delimited, the query
// names exactly the catalog's table and columns.
status_t ref_text(const char *owner, const char *tblname, ptr_list_t *keycols, char *text) {
    // Room for each character of a name doubled, two delimiters and the terminator.
    char qowner[2 * DDM_NAME + 3], qtbl[2 * DDM_NAME + 3], qcol[2 * DDM_NAME + 3];
    if (!ddm_quoted(qowner, sizeof qowner, owner) || !ddm_quoted(qtbl, sizeof qtbl, tblname))
        return ST_TBL_NOTFOUND;
    int n = std::snprintf(text, CHK_TEXT, "select 1 from %s.%s where ", qowner, qtbl);
    pl_iter_t it(*keycols);
    for (int i = 0; auto *f = static_cast<const fldinfo_t *>(it.next()); ++i) {
        if (!ddm_quoted(qcol, sizeof qcol, f->colname))
            return ST_COL_NOTFOUND;
        // Key columns a and b give, delimiters left out, "a = :param0 and b = :param1 ". The
        // parameter number is the column's position in keycols, which is also its entry in the
        // input area.
        int m = std::snprintf(text + n, CHK_TEXT - n, "%s%s = :param%d ", i ? "and " : "", qcol, i);
        // snprintf returns the length it wanted to write, so a result equal to the space left
        // already means a cut text.
        if (m < 0 || m >= CHK_TEXT - n)
            return ST_TOOLONG;
        n += m;
    }
    return ST_OK;
}

} // namespace

// Builds the input area, a one-column result area and the query text, then resolves the key
// columns one by one. A failure is reported through st and ends the construction early, leaving
// the later members unbuilt.
xec_refcnst_t::xec_refcnst_t(int, int, const char *owner, const char *tblname, ptr_list_t *keycols, status_t &st) {
    static const char tag[] = "xec_refcnst_t_C";
    st = ST_OK;
    const int n = keycols ? keycols->count() : 0;
    in = new_area(n, tag);
    stmtid = static_cast<qre_uid_t *>(heap(sizeof(qre_uid_t), tag));
    // The check query selects the constant 1, so one 4-byte integer column receives its result.
    if ((out = new_area(1, tag))) {
        out->type[0] = HOST_INTEGER_TYPE;
        out->len[0] = 4;
        out->data[0] = heap(4, tag);
        out->ind[0] = static_cast<std::int16_t *>(heap(sizeof(std::int16_t), tag));
    }
    char buf[CHK_TEXT];
    if (!keycols || (st = ref_text(owner, tblname, keycols, buf)) != ST_OK) {
        if (!keycols)
            st = ST_INTERNAL;
        return;
    }
    if ((text = static_cast<char *>(heap(std::strlen(buf) + 1, tag))))
        std::strcpy(text, buf);
    if (stmtid)
        uid_renew(stmtid);
    pl_iter_t it(*keycols);
    for (int i = 0; i < n; ++i) {
        auto *f = static_cast<fldinfo_t *>(it.next());
        if (!f) {
            elog_tracef("error in getting field\n");
            st = ST_INTERNAL;
            return;
        }
        // Works on the caller's own column record, and must succeed before host_entry sizes a
        // buffer from that record.
        ddm_get_fldid(st, owner, tblname, nullptr, f);
        if (st != ST_OK) {
            elog_tracef("ddm_get_fldid in psr_add_constraint 1\n");
            return;
        }
        if (in)
            host_entry(in, i, *f, tag);
    }
    params = new_params(n, tag);
}

// Parses the check text as a statement, then has the query tree turn its column references into
// parameters. The resulting count sizes both the input area and the parameter array.
xec_chkcnst_t::xec_chkcnst_t(int, const char *text, const char *user, sql_fldlist *flds, status_t &st) {
    static const char tag[] = "xec_chkcnst_t_C";
    st = ST_OK;
    SQLCA ca;
    sqlca_init(&ca);
    std::int16_t n = 0;
    stmt = psr_parse(user, text, &n, &ca);
    if (!stmt) {
        elog_tracef("Parser failed\n");
        // A parse that fails without setting a code is still reported as an error.
        st = ca.sqlcode != 0 ? ca.sqlcode : ST_SYNTAX;
        return;
    }
    const bool traced = psr_tracing();
    if (traced)
        stmt->print();
    qe = stmt->vm_get_qexpinfo();
    if (!qe || !qe->root) {
        st = ST_INTERNAL;
        return;
    }
    int count = 0;
    // Counts the parameters in count, collects their columns in flds and hands back the predicate
    // in pred; entry i of the input area below is built from column i of flds.
    if ((st = qe->root->cnst_replace_pexpr(qe, count, flds, pred)) != ST_OK) {
        elog_tracef("error in cnst_replace_pexpr\n");
        return;
    }
    nparams = static_cast<std::int16_t>(count);
    if (traced && pred)
        pred->print(0, qe);
    if ((in = new_area(count, tag)))
        for (int i = 0; i < count; ++i)
            if (const fldinfo_t *f = flds ? flds->at(i) : nullptr)
                host_entry(in, i, *f, tag);
    params = new_params(count, tag);
}

namespace {

// Goes through n_alloc entries, releasing each data and indicator buffer before the block that
// holds their pointers.
void free_area(SQLDA *a) {
    for (int i = 0; a && i < a->n_alloc; ++i) {
        hm_free(a->data[i]);
        hm_free(a->ind[i]);
    }
    hm_free(a);
}

void free_params(xec_param_t **p, int n) {
    for (int i = 0; p && i < n; ++i)
        hm_free(p[i]);
    hm_free(p);
}

} // namespace

xec_refcnst_t::~xec_refcnst_t() {
    // Must come before free_area(in), because the number of parameters is read from that area.
    free_params(params, in ? in->n_alloc : 0);
    free_area(in);
    free_area(out);
    hm_free(text);
    hm_free(stmtid);
    hm_free(vals);
}

xec_chkcnst_t::~xec_chkcnst_t() {
    // The count comes from nparams here, so this does not depend on the input area.
    free_params(params, nparams);
    free_area(in);
    hm_free(vals);
    hm_free(cols);
    delete stmt;
}
