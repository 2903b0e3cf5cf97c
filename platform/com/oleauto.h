// Our OLE Automation core (the oleaut32 share): BSTR, the wide-text routines that the C
// library cannot give us here, VARIANT and IDispatch.
//
//   SysAllocString, SysAllocStringLen, SysFreeString, SysStringLen   BSTR
//   ole_strlen, ole_stricmp     length and case-blind order of zero-terminated wide texts
//   ole_narrow, ole_widen       UTF-16 to the process code page (UTF-8) and back
//   ole_alloc_narrow            a BSTR from process code page text
//   VariantInit, VariantClear, VariantCopy   VARIANT lifetimes
//   IDispatch                   GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke
//
// A BSTR is a pointer to 16-bit characters preceded by a 32-bit byte count and followed by a
// zero character; it may hold zero characters inside. A null BSTR is the empty text.
#pragma once

#include "platform/com/com.h"

#include <cstddef>
#include <string>

using BSTR = OLECHAR *;

// Copies text up to its terminator; null for a null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A BSTR of length characters copied from text, or zero-filled when text is null; null when
// memory runs out or the length is beyond what a BSTR can count.
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
void SysFreeString(BSTR text); // null is allowed
UINT SysStringLen(BSTR text);  // characters, not counting the terminator; 0 for null

// Characters before the terminator (0 for null).
std::size_t ole_strlen(LPCOLESTR text);
// Compares ignoring the case of the ASCII letters, as the C library's _wcsicmp does in the C
// locale: below 0, 0 or above 0. Null compares as the empty text.
int ole_stricmp(LPCOLESTR a, LPCOLESTR b);

// The process code page is UTF-8. ole_narrow converts length UTF-16 units and ole_widen
// length bytes; both answer false (out left empty) for text that is not valid in its form: a
// lone surrogate, or a byte sequence that is not UTF-8.
bool ole_narrow(const OLECHAR *text, std::size_t length, std::string *out);
bool ole_widen(const char *text, std::size_t length, std::u16string *out);
// Null for invalid text or when memory runs out (text null: null).
BSTR ole_alloc_narrow(const char *text);

// ---- VARIANT ----

using VARTYPE = std::uint16_t;
using VARIANT_BOOL = std::int16_t;
using DATE = double; // days since 1899-12-30, the fraction the time of day
using DISPID = LONG;

constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

enum : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_UI1 = 17,
    VT_UI4 = 19,
    VT_INT = 22,
    VT_VOID = 24,
    VT_PTR = 26,
};

struct IDispatch;

// vt names the member of the union that holds the value. A VARIANT owns its BSTR and one
// reference on its interface; VT_PTR carries an 8-bit text in byref that the VARIANT does not
// own; VT_EMPTY, VT_NULL and VT_VOID carry no value.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        SHORT iVal;           // VT_I2
        LONG lVal;            // VT_I4
        float fltVal;         // VT_R4
        double dblVal;        // VT_R8
        DATE date;            // VT_DATE
        BSTR bstrVal;         // VT_BSTR
        IDispatch *pdispVal;  // VT_DISPATCH
        SCODE scode;          // VT_ERROR
        VARIANT_BOOL boolVal; // VT_BOOL
        IUnknown *punkVal;    // VT_UNKNOWN
        BYTE bVal;            // VT_UI1
        ULONG ulVal;          // VT_UI4
        INT intVal;           // VT_INT
        void *byref;          // VT_PTR: the text
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT *v); // VT_EMPTY
// Frees what the VARIANT owns and leaves it VT_EMPTY; DISP_E_BADVARTYPE (and nothing done)
// for a type this layer does not know, E_INVALIDARG for null.
HRESULT VariantClear(VARIANT *v);
// Clears to, then makes it a copy of from: a BSTR is duplicated, an interface gets a
// reference. E_OUTOFMEMORY leaves to VT_EMPTY. to and from may be the same VARIANT.
HRESULT VariantCopy(VARIANT *to, const VARIANT *from);

// ---- IDispatch ----

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000,
                                   {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;
constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

struct DISPPARAMS {
    VARIANTARG *rgvarg; // arguments, last one first
    DISPID *rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void *pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO *);
    SCODE scode;
};

struct ITypeInfo; // type information arrives with the components that need it

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT *count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo **out) = 0;
    // The DISPID of names[0] (and of the named arguments that follow); DISP_E_UNKNOWNNAME with
    // DISPID_UNKNOWN for a name the object does not know.
    virtual HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR *names, UINT count, LCID locale,
                                  DISPID *ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags,
                           DISPPARAMS *params, VARIANT *result, EXCEPINFO *exception,
                           UINT *bad_argument) = 0;

  protected:
    ~IDispatch() = default;
};
