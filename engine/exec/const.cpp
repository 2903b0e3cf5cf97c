// Constant at run time: its value is the literal's, made by the front end.
//
//   et_const_t::describe           the value's text
//   et_const_t::get_describe_info  the value's type, precision and scale
#include "engine/exec/expr.h"
#include "engine/front/model/etree.h"
#include "engine/runtime/values/factory.h"

status_t et_const_t::describe(char *buf, int size, qexpinfo_t *, qtree_t *) {
    if (value && buf && size > 0)
        data_to_text(*value, buf, size);
    return ST_OK;
}

status_t et_const_t::get_describe_info(qexpinfo_t *, qtree_t *, fldinfo_t *rec) {
    return xec_describe_value(value, rec);
}
