// The test server's class and interface, shared by the server and the tests.
#pragma once

#include "platform/com/com.h"

// {6C1D2B0A-3E4F-4A5B-8C7D-9E0F1A2B3C4D}
inline constexpr CLSID CLSID_TestValue{0x6c1d2b0a, 0x3e4f, 0x4a5b, {0x8c, 0x7d, 0x9e, 0x0f, 0x1a, 0x2b, 0x3c, 0x4d}};
// A class the server does not serve. {6C1D2B0A-3E4F-4A5B-8C7D-9E0F1A2B3C4E}
inline constexpr CLSID CLSID_TestMissing{0x6c1d2b0a, 0x3e4f, 0x4a5b, {0x8c, 0x7d, 0x9e, 0x0f, 0x1a, 0x2b, 0x3c, 0x4e}};
// {0D9C8B7A-6F5E-4D3C-2B1A-0F9E8D7C6B5A}
inline constexpr IID IID_ITestValue{0x0d9c8b7a, 0x6f5e, 0x4d3c, {0x2b, 0x1a, 0x0f, 0x9e, 0x8d, 0x7c, 0x6b, 0x5a}};

struct ITestValue : IUnknown {
    virtual HRESULT GetValue(LONG *value) = 0;
    virtual HRESULT SetValue(LONG value) = 0;

  protected:
    ~ITestValue() = default;
};

using TestServerObjectsFn = LONG (*)();
