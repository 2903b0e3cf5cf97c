// SAFEARRAY (oleauto.h): one block of elements behind a header with the bounds.
#include "platform/com/oleauto.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Bytes of one element of vt, 0 for a type that an array cannot hold.
ULONG element_size(VARTYPE vt) {
    switch (vt) {
    case VT_UI1: return 1;
    case VT_I2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_R4:
    case VT_ERROR:
    case VT_UI4:
    case VT_INT: return 4;
    case VT_R8:
    case VT_DATE: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(IUnknown *);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
    }
}

std::size_t element_count(const SAFEARRAY *a) {
    std::size_t n = 1;
    for (USHORT d = 0; d < a->cDims; ++d)
        n *= a->rgsabound[d].cElements;
    return n;
}

// The element's address, or null for an index outside the bounds.
void *element_at(const SAFEARRAY *a, const LONG *indices) {
    std::size_t offset = 0, stride = 1;
    for (USHORT d = 0; d < a->cDims; ++d) {
        const SAFEARRAYBOUND &b = a->rgsabound[d];
        long long at = static_cast<long long>(indices[d]) - b.lLbound;
        if (at < 0 || at >= static_cast<long long>(b.cElements))
            return nullptr;
        offset += static_cast<std::size_t>(at) * stride;
        stride *= b.cElements;
    }
    return static_cast<char *>(a->pvData) + offset * a->cbElements;
}

void release_element(VARTYPE vt, void *element) {
    switch (vt) {
    case VT_BSTR: {
        BSTR &text = *static_cast<BSTR *>(element);
        SysFreeString(text);
        text = nullptr;
        break;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown *&face = *static_cast<IUnknown **>(element);
        if (face)
            face->Release();
        face = nullptr;
        break;
    }
    case VT_VARIANT: VariantClear(static_cast<VARIANT *>(element)); break;
    default: break;
    }
}

// Copies one element from (a value as SafeArrayGetElement hands it out) into the empty place to.
HRESULT copy_element(VARTYPE vt, ULONG size, const void *from, void *to) {
    switch (vt) {
    case VT_BSTR: {
        BSTR text = *static_cast<const BSTR *>(from);
        BSTR copy = nullptr;
        if (text && !(copy = SysAllocStringLen(text, SysStringLen(text))))
            return E_OUTOFMEMORY;
        *static_cast<BSTR *>(to) = copy;
        return S_OK;
    }
    case VT_DISPATCH:
    case VT_UNKNOWN: {
        IUnknown *face = *static_cast<IUnknown *const *>(from);
        if (face)
            face->AddRef();
        *static_cast<IUnknown **>(to) = face;
        return S_OK;
    }
    case VT_VARIANT:
        VariantInit(static_cast<VARIANT *>(to));
        return VariantCopy(static_cast<VARIANT *>(to), static_cast<const VARIANT *>(from));
    default: std::memcpy(to, from, size); return S_OK;
    }
}

} // namespace

SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND *bounds) {
    ULONG size = element_size(vt);
    if (!size || dims == 0 || dims > 0xFFFF || !bounds)
        return nullptr;
    std::size_t header = sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND);
    auto *a = static_cast<SAFEARRAY *>(std::calloc(1, header));
    if (!a)
        return nullptr;
    a->cDims = static_cast<USHORT>(dims);
    a->vt = vt;
    a->cbElements = size;
    std::memcpy(a->rgsabound, bounds, dims * sizeof(SAFEARRAYBOUND));
    std::size_t n = element_count(a);
    if (n > SIZE_MAX / size || !(a->pvData = std::calloc(n ? n : 1, size))) {
        std::free(a);
        return nullptr;
    }
    return a;
}

SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count) {
    SAFEARRAYBOUND bound{count, lower_bound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroy(SAFEARRAY *array) {
    if (!array)
        return E_INVALIDARG;
    std::size_t n = element_count(array);
    for (std::size_t i = 0; i < n; ++i)
        release_element(array->vt, static_cast<char *>(array->pvData) + i * array->cbElements);
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY *array) { return array ? array->cDims : 0; }
UINT SafeArrayGetElemsize(SAFEARRAY *array) { return array ? array->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY *array, VARTYPE *vt) {
    if (!array || !vt)
        return E_INVALIDARG;
    *vt = array->vt;
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY *array, UINT dim, LONG *bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    *bound = array->rgsabound[dim - 1].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY *array, UINT dim, LONG *bound) {
    if (!array || !bound)
        return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims)
        return DISP_E_BADINDEX;
    const SAFEARRAYBOUND &b = array->rgsabound[dim - 1];
    *bound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY *array, const LONG *indices, void *out) {
    if (!array || !indices || !out)
        return E_INVALIDARG;
    void *element = element_at(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    return copy_element(array->vt, array->cbElements, element, out);
}

HRESULT SafeArrayPutElement(SAFEARRAY *array, const LONG *indices, void *value) {
    if (!array || !indices)
        return E_INVALIDARG;
    if (!value && array->vt != VT_BSTR && array->vt != VT_DISPATCH && array->vt != VT_UNKNOWN)
        return E_INVALIDARG;
    void *element = element_at(array, indices);
    if (!element)
        return DISP_E_BADINDEX;
    // The value as an element: a BSTR or an interface is passed itself, the rest by address.
    const void *from = value;
    if (array->vt == VT_BSTR || array->vt == VT_DISPATCH || array->vt == VT_UNKNOWN)
        from = &value;
    alignas(VARIANT) unsigned char copy[sizeof(VARIANT)];
    HRESULT hr = copy_element(array->vt, array->cbElements, from, copy);
    if (FAILED(hr))
        return hr;
    release_element(array->vt, element);
    std::memcpy(element, copy, array->cbElements);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY *array, SAFEARRAY **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!array)
        return S_OK;
    SAFEARRAY *copy = SafeArrayCreate(array->vt, array->cDims, array->rgsabound);
    if (!copy)
        return E_OUTOFMEMORY;
    std::size_t n = element_count(array);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t at = i * array->cbElements;
        HRESULT hr = copy_element(array->vt, array->cbElements, static_cast<char *>(array->pvData) + at,
                                  static_cast<char *>(copy->pvData) + at);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *out = copy;
    return S_OK;
}
