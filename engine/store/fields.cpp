// The column-value lists as the storage implementations read them.
#include "engine/store/store_impl.h"

#include "engine/runtime/values/fldl_val.h"

namespace {

// Out of line, so that the usual call (a list of the size read last) saves no registers for it.
[[gnu::noinline]] void resize(sm_fields_t *out, int n) { out->resize(static_cast<std::size_t>(n)); }

} // namespace

// In place: a handle reads the items of its caller's list on every fetch. The items lie in one
// array, so they are walked by the list's item size from the first, without a bounds test each.
void fv_items(const fldl_val_t *list, sm_fields_t *out) {
    const int n = list ? list->count() : 0;
    if (out->size() != static_cast<std::size_t>(n)) [[unlikely]]
        resize(out, n);
    if (n == 0)
        return;
    sm_field_t *to = out->data();
    const char *at = static_cast<const char *>((*list)[0]);
    const std::size_t stride = static_cast<std::size_t>(list->item_size());
    for (int i = 0; i < n; ++i, at += stride) {
        const auto *item = reinterpret_cast<const fv_item_t *>(at);
        to[i] = {item->fv_field, item->value};
    }
}
