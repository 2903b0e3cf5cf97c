// The column-value lists as the storage implementations read them.
#include "engine/store/store_impl.h"

#include "engine/runtime/values/fldl_val.h"

void fv_items(const fldl_val_t *list, sm_fields_t *out) {
    out->clear();
    for (int i = 0; list && i < list->count(); ++i) {
        const fv_item_t *item = list->item(i);
        out->push_back({item->fv_field, item->value});
    }
}
