// Parameter marker at run time: its value comes from the input descriptor area.
//
//   et_param_t::set_params          the entry's host value into the marker's value object
//   et_param_t::clr_params          releases the value object
//   et_param_t::describe            the value's text
//   et_param_t::get_describe_info   nothing known (precision -1)
//   et_param_t::xec_describe_param  describes the marker's entry from a neighbour's type
//
// A character value is made again when a binding does not fit it; a value of another type is
// kept and converts each new binding.
#include "engine/exec/expr.h"
#include "engine/exec/xec_env.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/sqlda.h"
#include "engine/runtime/values/factory.h"

namespace {

bool is_char_type(dtype_id t) { return t == DT_VARCHAR || t == DT_CHAR; }

} // namespace

status_t et_param_t::set_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node, SQLDA *in, std::uint8_t &bound) {
    if (status_t st = etree_t::set_params(mode, ctx, node, in, bound); st != ST_OK)
        return st;
    if (!in || pno < 0 || pno >= in->n_alloc)
        return Xec_err(ST_MISSING_PARAMS);
    std::int16_t *ind = in->ind ? in->ind[pno] : nullptr;
    ino = ind ? pno : -1;
    int host = in->type[pno];
    dtype_id type = data_get_dataid(host);
    int length = in->len[pno];
    if (is_char_type(type)) {
        if (value && value->data_max_hostsize() <= length)
            xec_release_value(value);
    } else {
        length += 8;
    }
    if (!value && !(value = xec_new_value(type, length, 8, "param::set_params")))
        return ST_OK; // traced: the marker stays without a value
    if (ind && *ind == -1) {
        value->set_null();
    } else if (status_t st = value->host_to_data(in->data[pno], host, in->len[pno]); st != ST_OK) {
        return Xec_err(st);
    }
    bound = 1;
    return ST_OK;
}

bool et_param_t::clr_params(std::uint8_t mode, qexpinfo_t *ctx, qtree_t *node) {
    bool had = value != nullptr;
    xec_release_value(value);
    return etree_t::clr_params(mode, ctx, node) || had;
}

status_t et_param_t::describe(char *buf, int size, qexpinfo_t *, qtree_t *) {
    if (value && buf && size > 0)
        data_to_text(*value, buf, size);
    return ST_OK;
}

status_t et_param_t::get_describe_info(qexpinfo_t *, qtree_t *, fldinfo_t *rec) {
    rec->width = -1;
    return ST_OK;
}

status_t et_param_t::xec_describe_param(qexpinfo_t *ctx, SQLDA *out, qtree_t *node, fldinfo_t *rec) {
    if (!out)
        return ST_OK;
    if (out->n_alloc < pno + 1) {
        // The caller allocates a larger area and asks again.
        if (out->n_used > -(pno + 1))
            out->n_used = static_cast<std::int16_t>(-(pno + 1));
        return ST_OK;
    }
    if (rec->width <= 0)
        return ST_BAD_PARAM;
    out->type[pno] = static_cast<std::int16_t>(data_get_hostid(data_get_typeid(rec->tyname)));
    out->prec[pno] = static_cast<std::int16_t>(rec->width);
    out->scale[pno] = static_cast<std::int16_t>(rec->scale);
    out->nullable[pno] = static_cast<std::int16_t>(get_nullability(ctx, node));
    // A shortfall recorded by another marker stays: the area must be made larger first.
    if (out->n_used >= 0 && out->n_used < pno + 1)
        out->n_used = static_cast<std::int16_t>(pno + 1);
    return etree_t::xec_describe_param(ctx, out, node, rec);
}
