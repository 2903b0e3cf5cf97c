// The array readers of the Add methods (autoarray.h).
#include "geom/auto/autoarray.h"

#include <utility>

namespace {

// One dimension, and elements of one of the types read.
HRESULT check(SAFEARRAY *array, VARTYPE wanted, VARTYPE also = VT_EMPTY) {
    if (SafeArrayGetDim(array) != 1)
        return E_INVALIDARG;
    VARTYPE held = VT_EMPTY;
    HRESULT hr = SafeArrayGetVartype(array, &held);
    if (FAILED(hr))
        return hr;
    return held == wanted || (also != VT_EMPTY && held == also) ? S_OK : DISP_E_TYPEMISMATCH;
}

template <class T>
HRESULT read(SAFEARRAY *array, LONG count, T *out) {
    for (LONG i = 0; i < count; ++i) {
        HRESULT hr = SafeArrayGetElement(array, &i, &out[i]);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

HRESULT auto_read_doubles(SAFEARRAY *array, LONG count, double *out) {
    HRESULT hr = check(array, VT_R8);
    return FAILED(hr) ? hr : read(array, count, out);
}

HRESULT auto_read_longs(SAFEARRAY *array, LONG count, LONG *out) {
    HRESULT hr = check(array, VT_I4);
    return FAILED(hr) ? hr : read(array, count, out);
}

HRESULT auto_read_interfaces(SAFEARRAY *array, LONG count, IUnknown **out) {
    HRESULT hr = check(array, VT_DISPATCH, VT_UNKNOWN);
    if (FAILED(hr))
        return hr;
    for (LONG i = 0; i < count; ++i)
        out[i] = nullptr;
    hr = read(array, count, out);
    if (FAILED(hr)) {
        for (LONG i = 0; i < count; ++i)
            if (IUnknown *p = std::exchange(out[i], nullptr))
                p->Release();
    }
    return hr;
}
