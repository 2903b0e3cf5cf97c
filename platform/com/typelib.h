// Our OLE Automation type libraries (the oleaut32 share of them): a library of type
// descriptions that is built in memory, saved to a file of our own format and loaded again.
//
//   TYPEKIND, SYSKIND, TYPEDESC ... TLIBATTR   the description structures
//   ITypeLib        a library: its typeinfos, attributes, documentation and binder
//   ITypeInfo       one type: attributes, functions, variables, names, references
//   ITypeComp       a library's binder: a type by name (BindType)
//   ICreateTypeLib, ICreateTypeInfo   building a library and its types
//   CreateTypeLib   a new, empty library that will be saved at a path
//   LoadTypeLib     a saved library, or the built-in "stdole32.tlb"
//   LHashValOfNameSys   the hash a binder wants with a name
//
// A created library answers ITypeLib and ICreateTypeLib, and its typeinfos ITypeInfo and
// ICreateTypeInfo, from the moment they are created; a loaded library is read-only. Holding a
// typeinfo keeps its library alive. A type refers to another through a handle (HREFTYPE) that
// AddRefTypeInfo hands out: to a type of its own library by index, to a type of another
// library by holding that type (two libraries must not refer to each other, or neither is
// ever freed). Descriptions handed out (GetTypeAttr, GetFuncDesc, GetVarDesc, GetLibAttr) are
// the caller's until given back to the matching Release call. Names of types and binding are
// compared without regard to the case of ASCII letters. One caller at a time.
//
// LayOut checks a type: every VT_USERDEFINED and implemented type's handle must be one that
// AddRefTypeInfo handed out (else TYPE_E_UNDEFINEDTYPE), every function and variable must have
// its name and an alias its type (else TYPE_E_INVALIDSTATE). No sizes or vtable offsets are
// computed. SaveAllChanges lays out every type and writes the file.
//
// The file: UTF-8 text, one record a line, fields separated by one blank. A text field is
// "..." (with \\, \" and \n escaped) or - for none; a GUID is its braced form; numbers are
// decimal. A type description is I2, I4, R4, R8, DATE, BSTR, DISPATCH, ERROR, BOOL, VARIANT,
// UNKNOWN, I1, UI1, UI2, UI4, INT, UINT, VOID, HRESULT, LPSTR or LPWSTR, or PTR(t),
// SAFEARRAY(t), CARRAY(t;lower:count,...) or USER(handle). A value is - for none, else its
// VARTYPE name and the value: I2, I4, UI1, UI4, INT, BOOL and ERROR as a number, R4, R8 and
// DATE as a number read back exactly, BSTR as a text, EMPTY and NULL followed by -.
//
//   ombrix-typelib 1
//   library <guid> <lcid> <syskind> <major> <minor> <libflags> <helpcontext> <name> <doc> <helpfile>
//   then for each type, in index order:
//   type <typekind> <guid> <typeflags> <major> <minor> <alignment> <helpcontext> <name> <doc>
//   ref <index>                   handle n (the n-th ref line): the type at index of this library
//   ref <path> <name>             handle n: type <name> of the library saved at <path>
//   impl <handle>                 the next implemented type
//   alias <type>
//   var <memid> <varkind> <varflags> <offset> <helpcontext> <type> <paramflags> <value> <name> <doc>
//   func <memid> <funckind> <invkind> <callconv> <optional> <vtable> <funcflags> <helpcontext>
//        <result type> <result paramflags> <doc> <name count> <names...>   (one line)
//   param <type> <paramflags> <default value>   the parameters of the func line before, in order
//   scode <value>                 its SCODE list, in order
//   end
//
// A version other than 1 is TYPE_E_UNSUPFORMAT, any other fault TYPE_E_INVDATAREAD; a file
// that cannot be read TYPE_E_CANTLOADLIBRARY. The libraries that refs name are loaded with it.
#pragma once

#include "platform/com/oleauto.h"

// Types that occur only in type descriptions (no VARIANT of this layer holds them).
enum : VARTYPE {
    VT_I1 = 16,
    VT_UI2 = 18,
    VT_UINT = 23,
    VT_HRESULT = 25,
    VT_SAFEARRAY = 27,
    VT_CARRAY = 28,
    VT_USERDEFINED = 29,
    VT_LPSTR = 30,
    VT_LPWSTR = 31,
};

constexpr HRESULT TYPE_E_INVDATAREAD = com_code(0x80028018);
constexpr HRESULT TYPE_E_UNSUPFORMAT = com_code(0x80028019);
constexpr HRESULT TYPE_E_UNDEFINEDTYPE = com_code(0x80028027);
constexpr HRESULT TYPE_E_INVALIDSTATE = com_code(0x80028029);
constexpr HRESULT TYPE_E_WRONGTYPEKIND = com_code(0x8002802A);
constexpr HRESULT TYPE_E_AMBIGUOUSNAME = com_code(0x8002802C);
constexpr HRESULT TYPE_E_NAMECONFLICT = com_code(0x8002802D);
constexpr HRESULT TYPE_E_IOERROR = com_code(0x80028CA2);
constexpr HRESULT TYPE_E_CANTLOADLIBRARY = com_code(0x80029C4A);
constexpr HRESULT TYPE_E_CIRCULARTYPE = com_code(0x80029C84);

using HREFTYPE = DWORD;

enum TYPEKIND {
    TKIND_ENUM = 0,
    TKIND_RECORD = 1,
    TKIND_MODULE = 2,
    TKIND_INTERFACE = 3,
    TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5,
    TKIND_ALIAS = 6,
    TKIND_UNION = 7,
    TKIND_MAX = 8,
};

enum SYSKIND { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

enum FUNCKIND { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
enum INVOKEKIND { INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8 };
enum CALLCONV { CC_CDECL = 1, CC_PASCAL = 2, CC_STDCALL = 4 };
enum VARKIND { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };

constexpr USHORT PARAMFLAG_NONE = 0x0;
constexpr USHORT PARAMFLAG_FIN = 0x1;
constexpr USHORT PARAMFLAG_FOUT = 0x2;
constexpr USHORT PARAMFLAG_FLCID = 0x4;
constexpr USHORT PARAMFLAG_FRETVAL = 0x8;
constexpr USHORT PARAMFLAG_FOPT = 0x10;
constexpr USHORT PARAMFLAG_FHASDEFAULT = 0x20;

constexpr WORD TYPEFLAG_FAPPOBJECT = 0x1;
constexpr WORD TYPEFLAG_FCANCREATE = 0x2;
constexpr WORD TYPEFLAG_FHIDDEN = 0x10;
constexpr WORD TYPEFLAG_FDUAL = 0x40;
constexpr WORD TYPEFLAG_FNONEXTENSIBLE = 0x80;
constexpr WORD TYPEFLAG_FOLEAUTOMATION = 0x100;

constexpr WORD LIBFLAG_FRESTRICTED = 0x1;
constexpr WORD LIBFLAG_FCONTROL = 0x2;
constexpr WORD LIBFLAG_FHIDDEN = 0x4;

constexpr WORD VARFLAG_FREADONLY = 0x1;

struct ARRAYDESC;

// One level of a type: the pointed-to, array element or fixed-array type below it, or the
// handle of a user-defined type.
struct TYPEDESC {
    union {
        TYPEDESC *lptdesc;  // VT_PTR, VT_SAFEARRAY
        ARRAYDESC *lpadesc; // VT_CARRAY
        HREFTYPE hreftype;  // VT_USERDEFINED
    };
    VARTYPE vt;
};

struct ARRAYDESC {
    TYPEDESC tdescElem;
    USHORT cDims;
    SAFEARRAYBOUND rgbounds[1]; // cDims entries
};

struct PARAMDESCEX {
    ULONG cBytes;
    VARIANT varDefaultValue;
};

struct PARAMDESC {
    PARAMDESCEX *pparamdescex; // with PARAMFLAG_FHASDEFAULT
    USHORT wParamFlags;
};

struct IDLDESC {
    ULONG_PTR dwReserved;
    USHORT wIDLFlags;
};

struct ELEMDESC {
    TYPEDESC tdesc;
    union {
        IDLDESC idldesc;
        PARAMDESC paramdesc;
    };
};

struct TYPEATTR {
    GUID guid;
    LCID lcid;
    DWORD dwReserved;
    MEMBERID memidConstructor;
    MEMBERID memidDestructor;
    LPOLESTR lpstrSchema;
    ULONG cbSizeInstance;
    TYPEKIND typekind;
    WORD cFuncs;
    WORD cVars;
    WORD cImplTypes;
    WORD cbSizeVft;
    WORD cbAlignment;
    WORD wTypeFlags;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    TYPEDESC tdescAlias; // TKIND_ALIAS
    IDLDESC idldescType;
};

struct FUNCDESC {
    MEMBERID memid;
    SCODE *lprgscode;
    ELEMDESC *lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    SHORT cParams;
    SHORT cParamsOpt;
    SHORT oVft;
    SHORT cScodes;
    ELEMDESC elemdescFunc;
    WORD wFuncFlags;
};

struct VARDESC {
    MEMBERID memid;
    LPOLESTR lpstrSchema;
    union {
        ULONG oInst;         // VAR_PERINSTANCE, VAR_DISPATCH
        VARIANT *lpvarValue; // VAR_CONST
    };
    ELEMDESC elemdescVar;
    WORD wVarFlags;
    VARKIND varkind;
};

struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    WORD wMajorVerNum;
    WORD wMinorVerNum;
    WORD wLibFlags;
};

// {00020401-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeInfo{0x00020401, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020402-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeLib{0x00020402, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020403-0000-0000-C000-000000000046}
inline constexpr IID IID_ITypeComp{0x00020403, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020405-0000-0000-C000-000000000046}
inline constexpr IID IID_ICreateTypeInfo{0x00020405, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00020406-0000-0000-C000-000000000046}
inline constexpr IID IID_ICreateTypeLib{0x00020406, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct ITypeLib;
struct ITypeComp;

// Index and handle arguments out of range answer TYPE_E_ELEMENTNOTFOUND; missing outputs
// E_INVALIDARG.
struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR **out) = 0;
    virtual HRESULT GetFuncDesc(UINT index, FUNCDESC **out) = 0;
    virtual HRESULT GetVarDesc(UINT index, VARDESC **out) = 0;
    // The names of the first function (else variable) with that member id: the function's,
    // then its parameters' as far as they are named; at most max, their count in *count.
    virtual HRESULT GetNames(MEMBERID member, BSTR *names, UINT max, UINT *count) = 0;
    virtual HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *out) = 0;
    // MEMBERID_NIL: the type's name, documentation, help context and its library's help file;
    // else those of the first function (else variable) with that member id. Any out may be null.
    virtual HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *documentation, DWORD *help_context,
                                     BSTR *help_file) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE handle, ITypeInfo **out) = 0;
    // The library and this type's index in it (index may be null).
    virtual HRESULT GetContainingTypeLib(ITypeLib **out, UINT *index) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR *attr) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC *desc) = 0;
    virtual void ReleaseVarDesc(VARDESC *desc) = 0;

  protected:
    ~ITypeInfo() = default;
};

struct ITypeLib : IUnknown {
    virtual UINT GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(UINT index, ITypeInfo **out) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR **out) = 0;
    virtual HRESULT GetTypeComp(ITypeComp **out) = 0;
    // Index -1: the library's own name, documentation, help context and help file; else those
    // of the type at index. Any out may be null.
    virtual HRESULT GetDocumentation(INT index, BSTR *name, BSTR *documentation, DWORD *help_context,
                                     BSTR *help_file) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR *attr) = 0;

  protected:
    ~ITypeLib() = default;
};

struct ITypeComp : IUnknown {
    // The library's type of that name into *info (S_OK with null when there is none, or when
    // hash is not LHashValOfNameSys of the name for the library's system and locale); *comp is
    // always null.
    virtual HRESULT BindType(LPOLESTR name, ULONG hash, ITypeInfo **info, ITypeComp **comp) = 0;

  protected:
    ~ITypeComp() = default;
};

struct ICreateTypeInfo : IUnknown {
    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetTypeFlags(UINT flags) = 0;
    virtual HRESULT SetDocString(LPOLESTR doc) = 0;
    virtual HRESULT SetHelpContext(DWORD context) = 0;
    virtual HRESULT SetVersion(WORD major, WORD minor) = 0;
    // The handle by which this type refers to info: the same for the same type.
    virtual HRESULT AddRefTypeInfo(ITypeInfo *info, HREFTYPE *handle) = 0;
    // Inserts a copy at index (at most the count so far): the description's types, SCODEs and
    // defaults are copied.
    virtual HRESULT AddFuncDesc(UINT index, FUNCDESC *desc) = 0;
    // Index 0 the inherited or first implemented type; a dispatch interface's index 1 is the
    // interface it wraps. Inserts at index (at most the count so far).
    virtual HRESULT AddImplType(UINT index, HREFTYPE handle) = 0;
    virtual HRESULT SetAlignment(WORD alignment) = 0;
    virtual HRESULT AddVarDesc(UINT index, VARDESC *desc) = 0;
    // count names: the function's (required), then its parameters' (null: unnamed); at most
    // one more than its parameters.
    virtual HRESULT SetFuncAndParamNames(UINT index, LPOLESTR *names, UINT count) = 0;
    virtual HRESULT SetVarName(UINT index, LPOLESTR name) = 0;
    virtual HRESULT SetTypeDescAlias(TYPEDESC *alias) = 0;
    virtual HRESULT SetFuncDocString(UINT index, LPOLESTR doc) = 0;
    virtual HRESULT SetVarDocString(UINT index, LPOLESTR doc) = 0;
    virtual HRESULT SetFuncHelpContext(UINT index, DWORD context) = 0;
    virtual HRESULT SetVarHelpContext(UINT index, DWORD context) = 0;
    virtual HRESULT LayOut() = 0;

  protected:
    ~ICreateTypeInfo() = default;
};

struct ICreateTypeLib : IUnknown {
    // TYPE_E_NAMECONFLICT when the library has a type of that name, E_INVALIDARG for no name
    // or a kind from TKIND_MAX on.
    virtual HRESULT CreateTypeInfo(LPOLESTR name, TYPEKIND kind, ICreateTypeInfo **out) = 0;
    virtual HRESULT SetName(LPOLESTR name) = 0;
    virtual HRESULT SetVersion(WORD major, WORD minor) = 0;
    virtual HRESULT SetGuid(REFGUID guid) = 0;
    virtual HRESULT SetDocString(LPOLESTR doc) = 0;
    virtual HRESULT SetHelpFileName(LPOLESTR file) = 0;
    virtual HRESULT SetHelpContext(DWORD context) = 0;
    virtual HRESULT SetLcid(LCID lcid) = 0;
    virtual HRESULT SetLibFlags(UINT flags) = 0;
    // Lays out every type and writes the file at the library's path; a failing LayOut's
    // answer, or TYPE_E_IOERROR. A reference to a type of a library that is not ours gives
    // TYPE_E_UNSUPFORMAT.
    virtual HRESULT SaveAllChanges() = 0;

  protected:
    ~ICreateTypeLib() = default;
};

// A new library for syskind, to be saved at file (nothing is written yet); its name is empty,
// its GUID GUID_NULL, its version 0.0. E_INVALIDARG for no file.
HRESULT CreateTypeLib(SYSKIND syskind, LPCOLESTR file, ICreateTypeLib **out);
// The library saved at file, or for "stdole32.tlb" (any case) the built-in standard library
// "stdole" (IUnknown and IDispatch as interfaces, locale 0). Failures as the file format says;
// TYPE_E_CIRCULARTYPE when libraries refer to each other in a ring.
HRESULT LoadTypeLib(LPCOLESTR file, ITypeLib **out);
// A hash of name that does not change with the case of its ASCII letters; 0 for null.
ULONG LHashValOfNameSys(SYSKIND syskind, LCID lcid, LPCOLESTR name);
