// Constraint status and procedure metadata: the key columns and the index of a named
// constraint, the constraint flags and table status of systables, and the parameters and
// result columns of a procedure for CALL.
#include "engine/dict/catrun.h"
#include "engine/dict/ddm.h"
#include "engine/dict/sqlproc.h"
#include "engine/runtime/heap.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int REMARKS = 255;

// A ddm_proccol_t of the statement's heap, appended to *list (made at the first item).
status_t add_proccol(ptr_list_t *&list, const char *name, std::int32_t kind, const char *tyname, std::int32_t length,
                     bool nullable) {
    if (!list && !(list = new (on_heap) ptr_list_t(3))) {
        err_trace(MOD_DDM, "ddm_get_procinfo", "No mem !");
        return ST_NOMEM;
    }
    auto *c = static_cast<ddm_proccol_t *>(hm_alloc(sizeof(ddm_proccol_t)));
    if (!c) {
        err_trace(MOD_DDM, "ddm_get_procinfo", "No mem !");
        return ST_NOMEM;
    }
    ddm_name_copy(c->name, name, DDM_NAME);
    c->coltype = kind;
    ddm_name_copy(c->tyname, tyname, DDM_NAME);
    c->length = length;
    c->nullable = nullable ? 1 : 0;
    list->append(&c->link, c);
    return ST_OK;
}

// The inputs of the two catalog calls: a NULL qualifier and its NULL length, then each text
// with its length.
void proc_inputs(cat_vars_t &in, const char *owner, const char *name) {
    in.in_null(HOST_TEXT, DDM_NAME).in_null(HOST_SMALLINT, 2);
    in.in_text(owner).in_small(static_cast<std::int32_t>(std::strlen(owner)), 2);
    in.in_text(name).in_small(static_cast<std::int32_t>(std::strlen(name)), 2);
}

// Runs one catalog call: execute, then a cursor on the same statement whose rows go to each.
template <class Row>
status_t run_call(const catstmt_t &stmt, const cat_vars_t &in, const cat_vars_t &out, Row each) {
    status_t st = cat_execute(stmt, &in);
    if (st != ST_OK)
        return st;
    cat_cursor_t cur(stmt);
    if ((st = cur.open(nullptr)) != ST_OK)
        return st;
    status_t fetched;
    while ((fetched = cur.fetch(out)) == ST_OK)
        if ((fetched = each()) != ST_OK)
            break;
    if (cur.close("ddm_get_builtinproc") != ST_OK)
        return -1;
    return fetched == ST_NODATA ? status_t(ST_OK) : fetched;
}

// The flag updates of systables: statement number, then flag, owner, table and, with more,
// owner and table again.
status_t update_flag(int number, char flag, const char *owner, const char *tblname, bool twice) {
    const char text[2] = {flag, '\0'};
    cat_vars_t in;
    in.in_text(text, 2).in_text(owner).in_text(tblname);
    if (twice)
        in.in_text(owner).in_text(tblname);
    return cat_execute(cat_stmt(number), &in);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Constraint status. The key columns and the status update are weak, so that the parser's tests
// may answer for them from a catalog of their own.

__attribute__((weak)) void psr_get_keycols(status_t &st, const char *owner, const char *tblname, const char *cnstname,
                                           ptr_list_t **cols) {
    *cols = nullptr;
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname);
    char colname[DDM_NAME];
    std::int32_t position = 0;
    cat_vars_t out;
    out.out_text(colname, DDM_NAME).out_int(&position);
    struct key_t {
        std::int32_t position;
        std::string name;
    };
    std::vector<key_t> keys;
    cat_cursor_t cur(cat_stmt(1076));
    if ((st = cur.open(&in)) != ST_OK)
        return;
    status_t fetched;
    while ((fetched = cur.fetch(out)) == ST_OK)
        keys.push_back({position, colname});
    if (cur.close("psr_get_keycols") != ST_OK) {
        st = -1;
        return;
    }
    if (fetched != ST_NODATA) {
        st = fetched;
        return;
    }
    if (keys.empty()) {
        st = ST_INTERNAL;
        return;
    }
    std::stable_sort(keys.begin(), keys.end(), [](const key_t &a, const key_t &b) { return a.position < b.position; });
    auto *list = new ptr_list_t(0);
    if (!list) {
        st = ST_NOMEM;
        return;
    }
    for (const key_t &k : keys) {
        auto *f = static_cast<fldinfo_t *>(eng_new(sizeof(fldinfo_t)));
        auto *node = f ? new pl_node_t : nullptr;
        if (!node) {
            eng_delete(f);
            list->free_items();
            list->free_nodes();
            delete list;
            err_trace(MOD_DDM, "psr_get_keycols", "No mem !");
            st = ST_NOMEM;
            return;
        }
        ddm_name_copy(f->colname, k.name.c_str(), DDM_NAME);
        list->append(node, f);
    }
    *cols = list;
    st = ST_OK;
}

__attribute__((weak)) void ddm_updt_tblstatus(status_t &st, const char *owner, const char *tblname) {
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(owner).in_text(tblname);
    st = cat_execute(cat_stmt(1073), &in);
}

void ddm_cnst_idx(status_t &st, const char *owner, const char *tblname, const char *cnstname, char *idxname) {
    if (!idxname) {
        err_trace(MOD_DDM, "ddm_cnst_idx", "No mem !");
        st = -1;
        return;
    }
    cat_vars_t in;
    in.in_text(owner).in_text(tblname).in_text(cnstname);
    char found[DDM_NAME];
    cat_vars_t out;
    out.out_text(found, DDM_NAME);
    st = cat_select(cat_stmt(1100), &in, out);
    if (st == ST_OK)
        ddm_name_copy(idxname, found, DDM_NAME);
    if (st == ST_NODATA)
        st = ST_OK; // the buffer stays as it was
}

void ddm_updt_systbl_pkey(status_t &st, const char *owner, const char *tblname, char flag) {
    st = update_flag(1101, flag, owner, tblname, false);
}

void ddm_updt_systbl_ckey(status_t &st, const char *owner, const char *tblname, char flag) {
    st = update_flag(1102, flag, owner, tblname, true);
}

void ddm_updt_systbl_fkey(status_t &st, const char *owner, const char *tblname, char flag) {
    st = update_flag(1103, flag, owner, tblname, true);
}

void ddm_updt_systbl_check(status_t &st, const char *owner, const char *tblname, char flag) {
    st = update_flag(1104, flag, owner, tblname, true);
}

// ---------------------------------------------------------------------------------------------
// Procedure metadata

void ddm_get_baseproc(status_t &st, const char *name, const char *owner, ptr_list_t **cols) {
    *cols = nullptr;
    if (std::strcmp(name, "sqlproc") != 0 && std::strcmp(name, "sqlprocedurecols") != 0) {
        st = ST_PROC_NOTFOUND;
        return;
    }
    bproc_t *proc = nullptr;
    if ((st = sqlproc_ctor(owner, name, &proc)) != ST_OK)
        return;
    ptr_list_t *list = new (on_heap) ptr_list_t(3);
    if (!list) {
        err_trace(MOD_DDM, "ddm_get_baseproc", "No mem !");
        delete proc;
        st = ST_NOMEM;
        return;
    }
    int k = 1;
    proc_col_t col;
    for (;; ++k) {
        proc->describe_col(st, k, col);
        if (st != ST_OK)
            break;
        // A failed item is reported; the description goes on.
        (void)add_proccol(list, col.name, col.kind, col.tyname, col.length, col.nullable == 1);
    }
    delete proc;
    *cols = list;
    if (st == ST_NODATA)
        st = k > 1 ? status_t(ST_OK) : status_t(ST_NODATA);
}

void ddm_get_builtinproc(status_t &st, const char *name, char *owner, ptr_list_t **cols, std::uint8_t &found,
                         int *results) {
    found = 0;
    *cols = nullptr;
    // The procedure: exactly one row of sqlproc.
    {
        cat_vars_t in;
        proc_inputs(in, owner, name);
        char qualifier[DDM_NAME], procname[DDM_NAME], remarks[REMARKS];
        std::int32_t inputs = 0, outputs = 0, sets = 0;
        cat_vars_t out;
        out.out_text(qualifier, DDM_NAME).out_text(owner, DDM_NAME).out_text(procname, DDM_NAME);
        out.out_int(&inputs).out_int(&outputs).out_int(&sets).out_text(remarks, REMARKS);
        int rows = 0;
        st = run_call(cat_stmt(1113), in, out, [&] {
            ++rows;
            found = 1;
            if (sets > 0)
                *results = 1;
            return status_t(ST_OK);
        });
        if (st != ST_OK)
            return;
        if (rows == 0) {
            st = ST_NODATA;
            return;
        }
        if (rows > 1) {
            st = ST_INTERNAL;
            return;
        }
    }
    // Its parameters and result columns: every row of sqlprocedurecols.
    cat_vars_t in;
    proc_inputs(in, owner, name);
    in.in_text("%").in_small(1, 2);
    char qualifier[DDM_NAME], procname[DDM_NAME], colname[DDM_NAME], tyname[DDM_NAME];
    char remarks[REMARKS];
    std::int32_t kind = 0, type = 0, precision = 0, length = 0, scale = 0, radix = 0, nullable = 0;
    cat_vars_t out;
    out.out_text(qualifier, DDM_NAME).out_text(owner, DDM_NAME).out_text(procname, DDM_NAME);
    out.out_text(colname, DDM_NAME).out_int(&kind).out_int(&type).out_text(tyname, DDM_NAME);
    out.out_int(&precision).out_int(&length).out_int(&scale).out_int(&radix).out_int(&nullable);
    out.out_text(remarks, REMARKS);
    ptr_list_t *list = nullptr;
    st = run_call(cat_stmt(1114), in, out, [&] {
        (void)add_proccol(list, colname, kind, tyname, length, nullable == 1); // reported
        return status_t(ST_OK);
    });
    *cols = list;
}

// Weak, so that a test may describe procedures of its own.
__attribute__((weak)) void ddm_get_procinfo(status_t &st, const char *name, char *owner, ptr_list_t **cols,
                                            int *results) {
    *cols = nullptr;
    *results = 0;
    if (std::strcmp(name, "sqlproc") == 0 || std::strcmp(name, "sqlprocedurecols") == 0) {
        ddm_get_baseproc(st, name, owner, cols);
        *results = 1;
        return;
    }
    std::uint8_t found = 0;
    ddm_get_builtinproc(st, name, owner, cols, found, results);
    if (st == ST_NODATA)
        st = ST_PROC_NOTFOUND;
}
