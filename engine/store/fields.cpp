// The column-value lists as the storage implementations read them.
#include "engine/store/store_impl.h"

#include "engine/runtime/values/fldl_val.h"

namespace {

// The items lie in one array, so they are walked by the list's item size from the first,
// without a bounds test each.
void copy_items(const fldl_val_t &list, sm_field_t *to, int n) {
    const char *at = static_cast<const char *>(list[0]);
    const std::size_t stride = static_cast<std::size_t>(list.item_size());
    for (int i = 0; i < n; ++i, at += stride) {
        const auto *item = reinterpret_cast<const fv_item_t *>(at);
        to[i] = {item->fv_field, item->value};
    }
}

// A list of another size than the one read last: out of line, so that the usual call saves no
// registers for it.
[[gnu::noinline]] void resize_and_copy(const fldl_val_t *list, sm_fields_t *out, int n) {
    out->resize(static_cast<std::size_t>(n));
    if (n > 0)
        copy_items(*list, out->data(), n);
}

} // namespace

// In place: a handle reads the items of its caller's list on every fetch.
void fv_items(const fldl_val_t *list, sm_fields_t *out) {
    const int n = list ? list->count() : 0;
    if (out->size() != static_cast<std::size_t>(n)) [[unlikely]]
        return resize_and_copy(list, out, n);
    if (n > 0)
        copy_items(*list, out->data(), n);
}
