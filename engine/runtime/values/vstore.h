// The storage layer's factories that the value classes call for the handles they keep: the row
// id of a row-id value (through a record storage handle) and the field handle of a long value.
// The storage layer installs its own when it makes a storage manager (sm_hdl_ctor); until then
// no handle can be made (-20024).
//
//   data_storage_t     the two factories, with the storage interface's signatures
//   data_set_storage   installs them; answers the ones it replaces
//   data_storage       the installed ones
#pragma once

#include "engine/runtime/storage.h"

struct data_storage_t {
    status_t (*rss_hdl_ctor)(sm_hdl_t *manager, int context, rss_hdl_t **out);
    status_t (*fld_hdl_ctor)(int column, fld_hdl_t **out);
};

data_storage_t data_set_storage(const data_storage_t &factories);
const data_storage_t &data_storage();
