// Test support: values of any type made from their text.
#include "engine/runtime/values/tests/test_values.h"

#include "engine/runtime/values/factory.h"
#include "engine/runtime/values/long.h"

#include <cstring>
#include <deque>

mem_fld_t::store_t *new_store() {
    static std::deque<mem_fld_t::store_t> stores;
    return &stores.emplace_back();
}

std::unique_ptr<data_t> val(dtype_id type, const char *text) {
    std::unique_ptr<data_t> v;
    switch (type) {
    case DT_LVARCHAR: v.reset(new with_handle_t<lvc_t>(new_store(), 1)); break;
    case DT_LVARBINARY: v.reset(new with_handle_t<lvb_t>(new_store(), 1)); break;
    default: {
        int size = type == DT_VARCHAR || type == DT_CHAR ? 24 : type == DT_VARBINARY ? 8 : type == DT_BINARY ? 2 : 0;
        v.reset(data_get_obj(type, size * 256, 1));
        break;
    }
    }
    if (text)
        v->host_to_data(text, HOST_TEXT, static_cast<int>(std::strlen(text)) + 1);
    return v;
}
