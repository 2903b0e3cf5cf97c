// Procedure call statement: a CALL of a built-in catalog procedure binds its arguments into an
// input area of its own and hands execution, result description and result rows to the
// procedure object.
//
//   sql_proc_t::set_params        the arguments into the statement's input area
//   sql_proc_t::execute           the procedure's parameters from that area
//   sql_proc_t::alloc, free       the procedure's open and close
//   sql_proc_t::getvals           the procedure's next rows into an output area
//   sql_proc_t::describe          the result columns
//   sql_proc_t::xec_getioparams   the output parameters among the arguments
//   sql_proc_t::xec_init_rsshdls, xec_clear_rsshdls   makes and releases the procedure object
#include "engine/dict/ddm.h"
#include "engine/dict/sqlproc.h"
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/cmd.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/heap.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"

#include <cstring>

namespace {

enum : int { ARG_CONST = 6, ARG_MARKER = 7 };

// Parameter kinds of the catalog's descriptions (in, out, in-out, result column).
enum : std::int32_t { KIND_IN = 1, KIND_OUT = 2, KIND_INOUT = 3, KIND_RESULT = 4 };

std::size_t aligned(std::size_t bytes) { return (bytes + 7) & ~std::size_t{7}; }

// The bytes a parameter's value takes in its host form: a text has its terminator too.
int host_length(const ddm_proccol_t &d) {
    const int host = data_get_hostid(data_get_typeid(d.tyname));
    return host == HOST_TEXT ? d.length + 1 : d.length;
}

// The next parameter description: the arguments take them in step, whatever their kind.
ddm_proccol_t *next_desc(pl_iter_t &it) { return static_cast<ddm_proccol_t *>(it.next()); }

} // namespace

void sql_proc_t::set_params(status_t &st, std::uint8_t dyn, SQLDA *in, SQLCA *ca) {
    st = ST_OK;
    if (!list1 || list1->count() == 0 || !list2)
        return;
    xec_level_t level(ca, XEC_NONE, third);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    const int n = list1->count();
    // One block for the area, one for the indicators and the constants' buffers.
    std::size_t bytes = aligned(sizeof(std::int16_t) * static_cast<std::size_t>(n));
    {
        pl_iter_t args(*list1), descs(*list2);
        while (auto *e = static_cast<pe_entry_t *>(args.next())) {
            if (!e->expr)
                continue;
            ddm_proccol_t *d = next_desc(descs);
            if (d && e->expr->psr_nodetype() == ARG_CONST)
                bytes += aligned(static_cast<std::size_t>(host_length(*d) > 0 ? host_length(*d) : 1));
        }
    }
    hm_free(xblock1);
    hm_free(xblock2);
    xblock1 = hm_alloc(sqlda_size(n, 0));
    xblock2 = hm_alloc(bytes);
    if (!xblock1 || !xblock2) {
        err_trace(MOD_XEC, "sql_proc_t::set_params", "No mem !");
        st = Xec_err(ST_NOMEM);
        return;
    }
    auto *da = static_cast<SQLDA *>(xblock1);
    sqlda_layout(da, n, 0);
    da->n_used = static_cast<std::int16_t>(n);
    auto *inds = static_cast<std::int16_t *>(xblock2);
    char *buffers = static_cast<char *>(xblock2) + aligned(sizeof(std::int16_t) * static_cast<std::size_t>(n));

    pl_iter_t args(*list1), descs(*list2);
    int k = 0; // parameter markers consumed
    for (int i = 0; i < n; ++i) {
        auto *e = static_cast<pe_entry_t *>(args.next());
        etree_t *x = e ? e->expr : nullptr;
        da->ind[i] = &inds[i];
        da->data[i] = nullptr;
        if (!x) {
            inds[i] = -1;
            continue;
        }
        ddm_proccol_t *d = next_desc(descs);
        if (!d) {
            st = Xec_err(ST_INTERNAL);
            return;
        }
        const bool marker = x->psr_nodetype() == ARG_MARKER;
        if (marker) {
            // The caller's entry k, when the caller's area has one.
            if (!in || k >= in->n_alloc) {
                st = Xec_err(ST_MISSING_PARAMS);
                return;
            }
            da->ind[i] = in->ind ? in->ind[k] : nullptr;
            da->data[i] = in->data[k];
            da->len[i] = in->len[k];
            ++k;
        } else {
            inds[i] = 0;
        }
        std::uint8_t bound = 0;
        if ((st = x->set_params(dyn, nullptr, nullptr, in, bound)) != ST_OK) {
            st = Xec_err(st);
            return;
        }
        const dtype_id target = data_get_typeid(d->tyname);
        data_t *value = x->get_data();
        if (!marker) {
            // A NULL constant is passed as NULL.
            const int length = host_length(*d) > 0 ? host_length(*d) : 1;
            da->data[i] = buffers;
            buffers += aligned(static_cast<std::size_t>(length));
            da->len[i] = static_cast<std::int16_t>(length);
            da->type[i] = static_cast<std::int16_t>(data_get_hostid(target));
            if (!value || value->is_null())
                inds[i] = -1;
            else if ((st = value->data_to_host(da->data[i], da->type[i], length)) != ST_OK) {
                st = Xec_err(st);
                return;
            }
            continue;
        }
        if (!value || !value->data_can_convert(target)) {
            st = Xec_err(ST_INCONSISTENT);
            return;
        }
        da->type[i] = static_cast<std::int16_t>(data_get_hostid(value->type()));
        // Written back within the length the application bound.
        if (da->data[i] && !(da->ind[i] && *da->ind[i] < 0) &&
            (st = value->data_to_host(da->data[i], da->type[i], da->len[i])) != ST_OK) {
            st = Xec_err(st);
            return;
        }
    }
}

void sql_proc_t::execute(status_t &st, const char *user, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, user);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    if (!proc) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    proc->set_params(st, user, static_cast<SQLDA *>(xblock1), ca);
    if (st != ST_OK)
        st = Xec_err(st);
}

void sql_proc_t::alloc(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, third);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    if (!proc) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    proc->open(st);
}

void sql_proc_t::free(status_t &st, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, third);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    st = ST_OK;
    if (proc)
        proc->close(st);
}

void sql_proc_t::getvals(status_t &st, SQLDA *out, int, SQLCA *ca) {
    xec_level_t level(ca, XEC_NONE, third);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    if (!proc || !out) {
        st = Xec_err(ST_INTERNAL);
        return;
    }
    if (out->rows == 0)
        out->rows = 1;
    ca->sqlerrd[PROC_ROWS] = -1;
    proc->fetch(st, out, ca);
    if (st == ST_OK && ca->sqlerrd[PROC_ROWS] < 0)
        st = -1;
    if (st != ST_OK)
        st = Xec_err(st);
}

void sql_proc_t::describe(status_t &st, SQLDA *out, SQLCA *ca) {
    st = ST_OK;
    if (!list2)
        return;
    xec_level_t level(ca, XEC_NONE, third);
    if (!level.ok()) {
        st = level.status();
        return;
    }
    int results = 0;
    {
        pl_iter_t it(*list2);
        while (auto *d = next_desc(it))
            results += d->coltype == KIND_RESULT;
    }
    pl_iter_t it(*list2);
    int i = 0;
    while (auto *d = next_desc(it)) {
        if (d->coltype != KIND_RESULT)
            continue;
        if (i >= out->n_alloc) {
            out->n_used = static_cast<std::int16_t>(-results); // the caller must give r entries
            return;
        }
        // A text column's entry holds its terminator too.
        out->type[i] = static_cast<std::int16_t>(data_get_hostid(data_get_typeid(d->tyname)));
        out->len[i] = static_cast<std::int16_t>(host_length(*d));
        if (out->name_len > 0 && out->names && out->names[i]) {
            char *name = out->names[i];
            std::memset(name, 0, static_cast<std::size_t>(out->name_len));
            std::strncpy(name, d->name, static_cast<std::size_t>(out->name_len - 1));
        }
        ++i;
    }
    out->n_used = static_cast<std::int16_t>(i);
}

void sql_proc_t::xec_getioparams(status_t &st, std::uint8_t *outflags, int &count) {
    st = ST_OK;
    count = 0;
    if (!list2 || !list1)
        return;
    pl_iter_t args(*list1), descs(*list2);
    for (;;) {
        auto *e = static_cast<pe_entry_t *>(args.next());
        ddm_proccol_t *d = e ? next_desc(descs) : nullptr;
        if (!d)
            break;
        if (!e->expr || e->expr->psr_nodetype() != ARG_MARKER)
            continue;
        switch (d->coltype) {
        case KIND_IN:
        case KIND_RESULT: break;
        case KIND_OUT: outflags[count++] = 0; break;
        case KIND_INOUT: outflags[count++] = 1; break;
        default: err_trace(MOD_XEC, "sql_proc_t::xec_getioparams", "invalid type"); break;
        }
    }
}

void sql_proc_t::xec_init_rsshdls(status_t &st) { st = proc ? status_t(ST_OK) : sqlproc_ctor(owner, name, &proc); }

void sql_proc_t::xec_clear_rsshdls(status_t &st) {
    delete proc;
    proc = nullptr;
    st = ST_OK;
}
