// The column-value lists as the storage implementations read them.
#include "engine/store/store_impl.h"

#include "engine/runtime/values/fldl_val.h"

// In place: a handle reads the items of its caller's list on every fetch.
void fv_items(const fldl_val_t *list, sm_fields_t *out) {
    const int n = list ? list->count() : 0;
    if (out->size() != static_cast<std::size_t>(n)) // most calls: the list read last, of its size
        out->resize(static_cast<std::size_t>(n));
    sm_field_t *to = out->data();
    for (int i = 0; i < n; ++i) {
        const fv_item_t *item = list->item(i);
        to[i] = {item->fv_field, item->value};
    }
}
