// The value factory and the type names of the value classes, as the front end calls them.
//
//   data_get_obj        a new value of a type, length and scale (packed: length << 8 | scale);
//                       use_new 0 takes the current engine heap
//   data_get_typeid     the type id of a lower-case type name, -1 for none
//   data_get_typename   the canonical name of a type into a buffer
//   sfn_lookup          the scalar-function table entry of a name, or null
#pragma once

#include "engine/front/etree.h"
#include "engine/runtime/values/data.h"

#include <cstdint>

data_t *data_get_obj(dtype_id type, std::int32_t packed, std::uint8_t use_new);
dtype_id data_get_typeid(const char *name);
void data_get_typename(dtype_id type, char *buf, int len);

const sfn_entry_t *sfn_lookup(const char *name);
