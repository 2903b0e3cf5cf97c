// What the executor's expression nodes share: describe texts, result values and operand values
// (the truth tables are inline in the header).
#include "engine/exec/expr.h"

#include "engine/front/model/etree.h"
#include "engine/runtime/values/factory.h"

#include <cstring>

void xec_append(char *buf, int size, const char *piece) {
    if (!buf || !piece || size <= 0)
        return;
    std::size_t have = strnlen(buf, static_cast<std::size_t>(size));
    std::size_t add = std::strlen(piece);
    if (have + add + 1 > static_cast<std::size_t>(size))
        return;
    std::memcpy(buf + have, piece, add + 1);
}

bool xec_filled(status_t st, const fldinfo_t *rec) { return st == ST_OK && rec->width >= 0; }

status_t xec_describe_value(const data_t *value, fldinfo_t *rec) {
    if (!value)
        return ST_BAD_PARAM; // no type to give
    data_get_typename(value->type(), rec->tyname, sizeof rec->tyname);
    rec->width = value->precision();
    rec->scale = value->scale();
    return ST_OK;
}

data_t *xec_new_value(dtype_id type, int length, int scale, const char *tag) {
    data_t *v = data_get_obj(type, length * 256 + (scale & 0xFF), 0);
    if (!v)
        err_trace(MOD_XEC, tag, "No mem !");
    return v;
}

void xec_release_value(data_t *&value) {
    delete value;
    value = nullptr;
}
