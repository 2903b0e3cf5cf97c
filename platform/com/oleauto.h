// Our OLE Automation core (the oleaut32 share): BSTR, the wide-text routines that the C
// library cannot give us here, VARIANT and IDispatch.
//
//   SysAllocString, SysAllocStringLen, SysFreeString, SysStringLen   BSTR
//   SysAllocStringByteLen, SysStringByteLen   a BSTR as a block of bytes
//   ole_strlen, ole_stricmp     length and case-blind order of zero-terminated wide texts
//   ole_narrow, ole_widen       UTF-16 to the process code page (UTF-8) and back
//   ole_alloc_narrow            a BSTR from process code page text
//   ole_format                  swprintf's %s and %d over wide texts
//   VariantInit, VariantClear, VariantCopy   VARIANT lifetimes
//   VariantChangeType           a VARIANT converted to another type
//   SafeArrayCreate ... SafeArrayCopy        SAFEARRAY: create, bounds, get and put elements
//   IDispatch                   GetTypeInfoCount, GetTypeInfo, GetIDsOfNames, Invoke
//   ITypeInfo ...               type libraries and their type information (typelib.h)
//   IEnumVARIANT                Next, Skip, Reset, Clone over VARIANTs
//   IErrorInfo, ICreateErrorInfo, CreateErrorInfo, SetErrorInfo, GetErrorInfo
//                               the error object that tells why the last call on a thread failed
//
// A BSTR is a pointer to 16-bit characters preceded by a 32-bit byte count and followed by a
// zero character; it may hold zero characters inside. A null BSTR is the empty text.
#pragma once

#include "platform/com/com.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

using BSTR = OLECHAR *;

// Copies text up to its terminator; null for a null text or when memory runs out.
BSTR SysAllocString(LPCOLESTR text);
// A BSTR of length characters copied from text, or zero-filled when text is null; null when
// memory runs out or the length is beyond what a BSTR can count.
BSTR SysAllocStringLen(const OLECHAR *text, UINT length);
// A BSTR of length bytes copied from bytes, or zero-filled when bytes is null, followed by a
// zero character (two zero bytes); its length in characters is length / 2. Null when memory
// runs out.
BSTR SysAllocStringByteLen(const char *bytes, UINT length);
UINT SysStringByteLen(BSTR text); // bytes, not counting the terminator; 0 for null
void SysFreeString(BSTR text);    // null is allowed
// Characters, not counting the terminator; 0 for null. In line: every text a property read
// hands out is measured. The byte count stands in the four bytes before the characters.
inline UINT SysStringLen(BSTR text) {
    if (!text)
        return 0;
    std::uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<const char *>(text) - sizeof bytes, sizeof bytes);
    return bytes / sizeof(OLECHAR);
}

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

// One argument of ole_format: a text for %s or a number for %d.
struct ole_format_arg {
    ole_format_arg(LPCOLESTR text) : text(text) {}
    ole_format_arg(std::int64_t number) : number(number), is_number(true) {}
    LPCOLESTR text = nullptr;
    std::int64_t number = 0;
    bool is_number = false;
};
// What swprintf makes of format with these arguments, for the conversions %s (a text; null is
// the empty text) and %d (a signed decimal number) and %% (one percent sign); every other
// character is copied. False, with *out empty, when an argument is missing, left over or of
// the other kind, or the format holds another conversion.
bool ole_format(LPCOLESTR format, std::initializer_list<ole_format_arg> args, std::u16string *out);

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
    VT_ARRAY = 0x2000, // with the element type: a SAFEARRAY of it
    VT_BYREF = 0x4000, // with the element type: the address of a value of it
};

struct IDispatch;
struct SAFEARRAY;

// vt names the member of the union that holds the value. A VARIANT owns its BSTR, one
// reference on its interface and its SAFEARRAY (VT_ARRAY | element type); VT_PTR carries an
// 8-bit text in byref that the VARIANT does not own; VT_BYREF | element type carries the
// address of a value that it does not own either (a script's variable); VT_EMPTY, VT_NULL and
// VT_VOID carry no value.
struct VARIANT {
    VARTYPE vt;
    WORD wReserved1;
    WORD wReserved2;
    WORD wReserved3;
    union {
        SHORT iVal;             // VT_I2
        LONG lVal;              // VT_I4
        float fltVal;           // VT_R4
        double dblVal;          // VT_R8
        DATE date;              // VT_DATE
        BSTR bstrVal;           // VT_BSTR
        IDispatch *pdispVal;    // VT_DISPATCH
        SCODE scode;            // VT_ERROR
        VARIANT_BOOL boolVal;   // VT_BOOL
        IUnknown *punkVal;      // VT_UNKNOWN
        BYTE bVal;              // VT_UI1
        ULONG ulVal;            // VT_UI4
        INT intVal;             // VT_INT
        void *byref;            // VT_PTR: the text
        SAFEARRAY *parray;      // VT_ARRAY | element type
        SHORT *piVal;           // VT_BYREF | VT_I2
        LONG *plVal;            // VT_BYREF | VT_I4
        float *pfltVal;         // VT_BYREF | VT_R4
        double *pdblVal;        // VT_BYREF | VT_R8
        BSTR *pbstrVal;         // VT_BYREF | VT_BSTR
        IDispatch **ppdispVal;  // VT_BYREF | VT_DISPATCH
        VARIANT_BOOL *pboolVal; // VT_BYREF | VT_BOOL
        IUnknown **ppunkVal;    // VT_BYREF | VT_UNKNOWN
        VARIANT *pvarVal;       // VT_BYREF | VT_VARIANT
    };
};
using VARIANTARG = VARIANT;

void VariantInit(VARIANT *v); // VT_EMPTY
// Whether a VARIANT of type vt owns nothing that VariantClear would free: empty, NULL, the
// numbers, and any VT_BYREF (the variable belongs to whoever passed its address).
inline bool variant_owns_nothing(VARTYPE vt) {
    if (vt & VT_BYREF)
        return true;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_DATE:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UI1:
    case VT_UI4:
    case VT_INT:
    case VT_VOID:
    case VT_PTR: return true;
    default: return false;
    }
}
// Frees what the VARIANT owns and leaves it VT_EMPTY; DISP_E_BADVARTYPE (and nothing done)
// for a type this layer does not know, E_INVALIDARG for null.
HRESULT VariantClear(VARIANT *v);
// Clears to, then makes it a copy of from: a BSTR is duplicated, an interface gets a
// reference, a VT_BYREF value keeps its address. E_OUTOFMEMORY leaves to VT_EMPTY. to and
// from may be the same VARIANT.
HRESULT VariantCopy(VARIANT *to, const VARIANT *from);

// Conversion flags: VARIANT_ALPHABOOL writes a VT_BOOL as "True" or "False" (otherwise as
// "-1" or "0"); the others are accepted and change nothing here.
constexpr USHORT VARIANT_NOVALUEPROP = 0x1;
constexpr USHORT VARIANT_ALPHABOOL = 0x2;
constexpr USHORT VARIANT_NOUSEROVERRIDE = 0x4;
constexpr USHORT VARIANT_LOCALBOOL = 0x10;

// Converts from into type vt and stores the result in to (which may be from). Numbers, VT_BOOL
// (true is -1), VT_DATE (as its day number), VT_EMPTY (0, false, the empty text) and VT_BSTR
// (decimal text, for VT_BOOL also "True" and "False" in any case) convert into each other;
// reals become integers rounded half to even. DISP_E_OVERFLOW when the value does not fit the
// target type, DISP_E_TYPEMISMATCH when it has no value of that type (text that is no
// number, VT_NULL, VT_ERROR, interfaces, arrays; dates as text), DISP_E_BADVARTYPE for a type
// this layer does not know. On failure to is left as it was.
HRESULT VariantChangeType(VARIANT *to, const VARIANT *from, USHORT flags, VARTYPE vt);

// ---- SAFEARRAY ----

// One dimension: its element count and lower bound.
struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// An array of fixed-size elements of one VARTYPE (VT_I2, VT_I4, VT_R4, VT_R8, VT_DATE, VT_BSTR,
// VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_UI1, VT_UI4, VT_INT). Dimensions
// are counted from 1; indices[d - 1] indexes dimension d, and dimension 1 varies fastest in
// memory. The array owns its BSTRs, VARIANTs and one reference on each interface.
struct SAFEARRAY {
    USHORT cDims;
    VARTYPE vt;
    ULONG cbElements; // bytes of one element
    void *pvData;
    SAFEARRAYBOUND rgsabound[1]; // cDims entries
};

// Null for an element type not listed above, no dimensions, or when memory runs out. The
// elements start zero (empty BSTRs, null interfaces, VT_EMPTY VARIANTs).
SAFEARRAY *SafeArrayCreate(VARTYPE vt, UINT dims, const SAFEARRAYBOUND *bounds);
SAFEARRAY *SafeArrayCreateVector(VARTYPE vt, LONG lower_bound, ULONG count);
// Releases what the elements own and the array; null is E_INVALIDARG.
HRESULT SafeArrayDestroy(SAFEARRAY *array);
UINT SafeArrayGetDim(SAFEARRAY *array); // 0 for null
UINT SafeArrayGetElemsize(SAFEARRAY *array);
HRESULT SafeArrayGetVartype(SAFEARRAY *array, VARTYPE *vt);
// Bounds of dimension dim (from 1); DISP_E_BADINDEX for a dimension the array does not have.
HRESULT SafeArrayGetLBound(SAFEARRAY *array, UINT dim, LONG *bound);
HRESULT SafeArrayGetUBound(SAFEARRAY *array, UINT dim, LONG *bound);
// Copies element indices out into *out (a BSTR is duplicated, an interface gets a reference,
// a VARIANT is copied); out must hold one element (a BSTR, an interface pointer, a VARIANT,
// or the value). DISP_E_BADINDEX for an index outside the bounds.
HRESULT SafeArrayGetElement(SAFEARRAY *array, const LONG *indices, void *out);
// Stores a copy of the element: value is the BSTR itself, the interface pointer itself, or the
// address of the VARIANT or of the value. What the element held before is released.
HRESULT SafeArrayPutElement(SAFEARRAY *array, const LONG *indices, void *value);
// A deep copy in *out; null for a null array.
HRESULT SafeArrayCopy(SAFEARRAY *array, SAFEARRAY **out);

// ---- IDispatch ----

// {00020400-0000-0000-C000-000000000046}
inline constexpr IID IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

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

using MEMBERID = DISPID;
constexpr MEMBERID MEMBERID_NIL = -1;

struct ITypeInfo; // type information (typelib.h)

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT *count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo **out) = 0;
    // The DISPID of names[0] (and of the named arguments that follow); DISP_E_UNKNOWNNAME with
    // DISPID_UNKNOWN for a name the object does not know.
    virtual HRESULT GetIDsOfNames(REFIID reserved, LPOLESTR *names, UINT count, LCID locale, DISPID *ids) = 0;
    virtual HRESULT Invoke(DISPID member, REFIID reserved, LCID locale, WORD flags, DISPPARAMS *params, VARIANT *result,
                           EXCEPINFO *exception, UINT *bad_argument) = 0;

  protected:
    ~IDispatch() = default;
};

// ---- IEnumVARIANT ----

// {00020404-0000-0000-C000-000000000046}
inline constexpr IID IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IEnumVARIANT : IUnknown {
    // Up to count values copied into items (which the caller has initialised); S_OK when
    // count were handed out, else S_FALSE. fetched may be null only when count is 1.
    virtual HRESULT Next(ULONG count, VARIANT *items, ULONG *fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0; // S_FALSE when the end came first
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT **out) = 0;

  protected:
    ~IEnumVARIANT() = default;
};

// ---- Error objects ----

// {1CF2B120-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_IErrorInfo{0x1cf2b120, 0x547d, 0x101b, {0x8e, 0x65, 0x08, 0x00, 0x2b, 0x2b, 0xd1, 0x19}};
// {22F03340-547D-101B-8E65-08002B2BD119}
inline constexpr IID IID_ICreateErrorInfo{0x22f03340, 0x547d, 0x101b, {0x8e, 0x65, 0x08, 0x00, 0x2b, 0x2b, 0xd1, 0x19}};

// What an error object was given; each text is handed out as a new BSTR.
struct IErrorInfo : IUnknown {
    virtual HRESULT GetGUID(GUID *guid) = 0;
    virtual HRESULT GetSource(BSTR *source) = 0;
    virtual HRESULT GetDescription(BSTR *description) = 0;
    virtual HRESULT GetHelpFile(BSTR *file) = 0;
    virtual HRESULT GetHelpContext(DWORD *context) = 0;

  protected:
    ~IErrorInfo() = default;
};

struct ICreateErrorInfo : IUnknown {
    virtual HRESULT SetGUID(REFGUID guid) = 0;
    virtual HRESULT SetSource(LPOLESTR source) = 0;
    virtual HRESULT SetDescription(LPOLESTR description) = 0;
    virtual HRESULT SetHelpFile(LPOLESTR file) = 0;
    virtual HRESULT SetHelpContext(DWORD context) = 0;

  protected:
    ~ICreateErrorInfo() = default;
};

// A new, empty error object; it also answers IErrorInfo.
HRESULT CreateErrorInfo(ICreateErrorInfo **out);
// The calling thread's error object from now on (null: none), with a reference of its own.
HRESULT SetErrorInfo(ULONG reserved, IErrorInfo *info);
// Hands out the calling thread's error object and clears it; S_FALSE and null when it has none.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo **out);

// Type information, which IDispatch hands out, and the type libraries it comes from.
#include "platform/com/typelib.h"
