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
    // The code page may take several bytes for one character: the BSTR holds the characters.
    int units = n > 0 ? MultiByteToWideChar(CP_ACP, 0, text, n, nullptr, 0) : 0;
    BSTR made = SysAllocStringByteLen(nullptr, static_cast<UINT>(2 * units));
    if (!made)
        return E_OUTOFMEMORY;
    if (units > 0)
        MultiByteToWideChar(CP_ACP, 0, text, n, made, units);
    *out = made;
    return S_OK;
}
