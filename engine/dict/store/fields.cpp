// The column-value lists as the storage implementations read them.
//
// Until the engine's column-value list class is in the tree, a list handed to the storage
// layer is an sm_fields_t (see tests/store_test.h).
#include "engine/dict/store/store_impl.h"

void fv_items(const fldl_val_t *list, sm_fields_t *out) {
    out->clear();
    if (list)
        *out = *reinterpret_cast<const sm_fields_t *>(list);
}
