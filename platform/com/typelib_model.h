// The inside of our type libraries (typelib.h), shared by the library objects and the file
// reader and writer; not part of the platform's interface.
//
//   tl_level, tl_type       a type description as a value: its levels, outermost first
//   tl_value                an owned VARIANT (constants, parameter defaults)
//   tl_elem, tl_func, tl_var   the descriptions of elements, functions and variables
//   tl_ref                  what one HREFTYPE refers to
//   tl_type_info, tl_library   the COM objects
//   tl_library_new          an empty library object
//   tl_save, tl_load        the file format
#pragma once

#include "platform/com/typelib.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One level of a type description: VT_PTR, VT_SAFEARRAY and VT_CARRAY (with its bounds) have a
// level below them; the last level is a base type or VT_USERDEFINED with its handle.
struct tl_level {
    VARTYPE vt = VT_EMPTY;
    HREFTYPE href = 0;
    std::vector<SAFEARRAYBOUND> bounds;
};
using tl_type = std::vector<tl_level>;

// Whether vt may stand at the last level of a type description.
bool tl_base_type(VARTYPE vt);
// The levels of desc; E_INVALIDARG for a chain that breaks off, nests beyond 32 levels or names
// a type that no description holds.
HRESULT tl_type_from(const TYPEDESC &desc, tl_type *out);
// The handles a type refers to (its VT_USERDEFINED level, when it has one).
const tl_level *tl_user_level(const tl_type &type);

// A VARIANT that clears itself; copies are VariantCopy copies.
class tl_value {
  public:
    tl_value() { VariantInit(&v_); }
    tl_value(const tl_value &other) : tl_value() { VariantCopy(&v_, &other.v_); }
    tl_value &operator=(const tl_value &other) {
        if (this != &other)
            VariantCopy(&v_, &other.v_);
        return *this;
    }
    ~tl_value() { VariantClear(&v_); }
    HRESULT assign(const VARIANT &from) { return VariantCopy(&v_, &from); }
    const VARIANT &get() const { return v_; }
    VARIANT &get() { return v_; }

  private:
    VARIANT v_;
};

using tl_text = std::optional<std::u16string>; // null or a text

tl_text tl_text_of(LPCOLESTR text);

struct tl_elem {
    tl_type type;
    USHORT flags = 0;
    std::optional<tl_value> default_value; // with PARAMFLAG_FHASDEFAULT
};

struct tl_func {
    MEMBERID memid = 0;
    FUNCKIND funckind = FUNC_PUREVIRTUAL;
    INVOKEKIND invkind = INVOKE_FUNC;
    CALLCONV callconv = CC_STDCALL;
    SHORT optional = 0;
    SHORT vtable_offset = 0;
    WORD flags = 0;
    std::vector<SCODE> scodes;
    tl_elem result;
    std::vector<tl_elem> params;
    std::vector<tl_text> names; // the function's, then its parameters'
    tl_text doc;
    DWORD help_context = 0;
};

struct tl_var {
    MEMBERID memid = 0;
    VARKIND kind = VAR_PERINSTANCE;
    WORD flags = 0;
    ULONG offset = 0;
    std::optional<tl_value> value; // VAR_CONST
    tl_elem elem;
    tl_text name;
    tl_text doc;
    DWORD help_context = 0;
};

// A type of the own library by index, or another library's type, held.
struct tl_ref {
    UINT index = 0;
    com_ptr<ITypeInfo> foreign;
};

class tl_library;

class tl_type_info final : public com_part<ITypeInfo, ICreateTypeInfo> {
  public:
    tl_type_info(tl_library *library, UINT index, std::u16string name, TYPEKIND kind);

    // ITypeInfo
    HRESULT GetTypeAttr(TYPEATTR **out) override;
    HRESULT GetFuncDesc(UINT index, FUNCDESC **out) override;
    HRESULT GetVarDesc(UINT index, VARDESC **out) override;
    HRESULT GetNames(MEMBERID member, BSTR *names, UINT max, UINT *count) override;
    HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE *out) override;
    HRESULT GetDocumentation(MEMBERID member, BSTR *name, BSTR *documentation, DWORD *help_context,
                             BSTR *help_file) override;
    HRESULT GetRefTypeInfo(HREFTYPE handle, ITypeInfo **out) override;
    HRESULT GetContainingTypeLib(ITypeLib **out, UINT *index) override;
    void ReleaseTypeAttr(TYPEATTR *attr) override;
    void ReleaseFuncDesc(FUNCDESC *desc) override;
    void ReleaseVarDesc(VARDESC *desc) override;

    // ICreateTypeInfo
    HRESULT SetGuid(REFGUID guid) override;
    HRESULT SetTypeFlags(UINT flags) override;
    HRESULT SetDocString(LPOLESTR doc) override;
    HRESULT SetHelpContext(DWORD context) override;
    HRESULT SetVersion(WORD major, WORD minor) override;
    HRESULT AddRefTypeInfo(ITypeInfo *info, HREFTYPE *handle) override;
    HRESULT AddFuncDesc(UINT index, FUNCDESC *desc) override;
    HRESULT AddImplType(UINT index, HREFTYPE handle) override;
    HRESULT SetAlignment(WORD alignment) override;
    HRESULT AddVarDesc(UINT index, VARDESC *desc) override;
    HRESULT SetFuncAndParamNames(UINT index, LPOLESTR *names, UINT count) override;
    HRESULT SetVarName(UINT index, LPOLESTR name) override;
    HRESULT SetTypeDescAlias(TYPEDESC *alias) override;
    HRESULT SetFuncDocString(UINT index, LPOLESTR doc) override;
    HRESULT SetVarDocString(UINT index, LPOLESTR doc) override;
    HRESULT SetFuncHelpContext(UINT index, DWORD context) override;
    HRESULT SetVarHelpContext(UINT index, DWORD context) override;
    HRESULT LayOut() override;

    // The description, as the file reader fills it and the writer reads it.
    tl_library *library;
    UINT index;
    std::u16string name;
    TYPEKIND kind;
    GUID guid = GUID_NULL;
    WORD flags = 0;
    WORD major = 0;
    WORD minor = 0;
    WORD alignment = 4;
    DWORD help_context = 0;
    tl_text doc;
    tl_type alias;
    std::vector<tl_ref> refs; // HREFTYPE n is refs[n]
    std::vector<HREFTYPE> impls;
    std::vector<tl_func> funcs;
    std::vector<tl_var> vars;

    ~tl_type_info() = default;

  private:
    void *com_interface(REFIID iid) override;
    bool writable() const;
    const tl_func *func_with(MEMBERID member) const;
    const tl_var *var_with(MEMBERID member) const;
};

class tl_library final : public com_object<ITypeLib, ICreateTypeLib, ITypeComp> {
  public:
    tl_library(SYSKIND syskind, std::u16string path, bool writable);

    // ITypeLib
    UINT GetTypeInfoCount() override;
    HRESULT GetTypeInfo(UINT index, ITypeInfo **out) override;
    HRESULT GetLibAttr(TLIBATTR **out) override;
    HRESULT GetTypeComp(ITypeComp **out) override;
    HRESULT GetDocumentation(INT index, BSTR *name, BSTR *documentation, DWORD *help_context, BSTR *help_file) override;
    void ReleaseTLibAttr(TLIBATTR *attr) override;

    // ICreateTypeLib
    HRESULT CreateTypeInfo(LPOLESTR name, TYPEKIND kind, ICreateTypeInfo **out) override;
    HRESULT SetName(LPOLESTR name) override;
    HRESULT SetVersion(WORD major, WORD minor) override;
    HRESULT SetGuid(REFGUID guid) override;
    HRESULT SetDocString(LPOLESTR doc) override;
    HRESULT SetHelpFileName(LPOLESTR file) override;
    HRESULT SetHelpContext(DWORD context) override;
    HRESULT SetLcid(LCID lcid) override;
    HRESULT SetLibFlags(UINT flags) override;
    HRESULT SaveAllChanges() override;

    // ITypeComp
    HRESULT BindType(LPOLESTR name, ULONG hash, ITypeInfo **info, ITypeComp **comp) override;

    // A new type at the end (the reader's way in; no checks).
    tl_type_info *add_type(std::u16string name, TYPEKIND kind);
    // The type of that name (ASCII case ignored), or null.
    tl_type_info *type_named(LPCOLESTR name) const;

    SYSKIND syskind;
    std::u16string path;
    bool writable;
    std::u16string name;
    tl_text doc;
    tl_text help_file;
    GUID guid = GUID_NULL;
    LCID lcid = 0;
    WORD major = 0;
    WORD minor = 0;
    WORD flags = 0;
    DWORD help_context = 0;
    std::vector<std::unique_ptr<tl_type_info>> types;

  private:
    ~tl_library() override = default;
    void *com_interface(REFIID iid) override;
};

// Our library behind an ITypeLib, or null for another implementation's.
tl_library *tl_library_of(ITypeLib *library);

// Writes library to its path (its types laid out already).
HRESULT tl_save(const tl_library &library);
// Reads the file at path into a new read-only library.
HRESULT tl_load(const std::u16string &path, ITypeLib **out);
