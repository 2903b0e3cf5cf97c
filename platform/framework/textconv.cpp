// textconv stand-in: text between the ANSI code page and BSTR.
#include "platform/framework/textconv.h"
#include "platform/win32/win32.h"

#include <cstring>

HRESULT TCAllocBstrFromAnsi(const char *text, BSTR *out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        return S_OK;
    int n = static_cast<int>(std::strlen(text));
    BSTR made = SysAllocStringByteLen(nullptr, static_cast<UINT>(2 * n));
    if (!made)
        return E_OUTOFMEMORY;
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, text, n, made, n);
    *out = made;
    return S_OK;
}
