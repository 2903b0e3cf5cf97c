// What the front end calls of the value factory and of the executor's function table.
//
//   data_get_obj, data_get_typeid, data_get_typename   the value factory (factory.h)
//   sfn_lookup, sfn_result_value   the scalar-function table and the typing of a call
//                  (declared with the table's entry in etree.h; the executor gives them)
#pragma once

#include "engine/front/model/etree.h"
#include "engine/runtime/values/factory.h"
