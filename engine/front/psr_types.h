// What the front end calls of the value factory and of the executor's function table.
//
//   data_get_obj, data_get_typeid, data_get_typename   the value factory (factory.h)
//   sfn_lookup   the scalar-function table entry of a name, or null (until the executor
//                provides its table, psr_standins.cpp answers it)
#pragma once

#include "engine/front/etree.h"
#include "engine/runtime/values/factory.h"

const sfn_entry_t *sfn_lookup(const char *name);
