// Building and dumping type libraries for the tests (typelib_testing.h).
#include "platform/com/tests/typelib_testing.h"

#include <cstdio>
#include <deque>
#include <sstream>

tt_type tt_base(VARTYPE vt) { return tt_type{vt, 0, nullptr, {}}; }
tt_type tt_ptr(tt_type to) { return tt_type{VT_PTR, 0, std::make_shared<tt_type>(std::move(to)), {}}; }
tt_type tt_user(HREFTYPE href) { return tt_type{VT_USERDEFINED, href, nullptr, {}}; }
tt_type tt_carray(tt_type element, std::vector<SAFEARRAYBOUND> bounds) {
    return tt_type{VT_CARRAY, 0, std::make_shared<tt_type>(std::move(element)), std::move(bounds)};
}

namespace {

// Storage for the TYPEDESC chains of one call.
class desc_store {
  public:
    void fill(const tt_type &type, TYPEDESC *out) {
        out->vt = type.vt;
        if (type.vt == VT_USERDEFINED) {
            out->hreftype = type.href;
        } else if (type.vt == VT_CARRAY) {
            auto &block = arrays_.emplace_back(sizeof(ARRAYDESC) + sizeof(SAFEARRAYBOUND) * type.bounds.size());
            auto *array = reinterpret_cast<ARRAYDESC *>(block.data());
            array->cDims = static_cast<USHORT>(type.bounds.size());
            for (std::size_t i = 0; i < type.bounds.size(); ++i)
                array->rgbounds[i] = type.bounds[i];
            fill(*type.inner, &array->tdescElem);
            out->lpadesc = array;
        } else if (type.inner) {
            out->lptdesc = &descs_.emplace_back();
            fill(*type.inner, out->lptdesc);
        }
    }

  private:
    std::deque<TYPEDESC> descs_;
    std::deque<std::vector<std::max_align_t>> arrays_;
};

HRESULT set_names(ICreateTypeInfo *type, UINT index, const std::vector<std::u16string> &names) {
    std::vector<LPOLESTR> pointers;
    for (const std::u16string &n : names)
        pointers.push_back(const_cast<LPOLESTR>(n.c_str()));
    return type->SetFuncAndParamNames(index, pointers.data(), static_cast<UINT>(pointers.size()));
}

UINT count_of(ICreateTypeInfo *type, bool funcs) {
    com_ptr<ITypeInfo> info = tt_info(type);
    TYPEATTR *attr = nullptr;
    if (!info || FAILED(info->GetTypeAttr(&attr)))
        return 0;
    UINT n = funcs ? attr->cFuncs : attr->cVars;
    info->ReleaseTypeAttr(attr);
    return n;
}

HRESULT add_func(ICreateTypeInfo *type, MEMBERID memid, const std::vector<std::u16string> &names,
                 const std::vector<tt_param> &params, const tt_type &result, FUNCKIND kind, INVOKEKIND invoke,
                 UINT named) {
    desc_store store;
    std::vector<ELEMDESC> elems(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        store.fill(params[i].type, &elems[i].tdesc);
        elems[i].paramdesc.wParamFlags = params[i].flags;
    }
    FUNCDESC desc{};
    desc.memid = memid;
    desc.funckind = kind;
    desc.invkind = invoke;
    desc.callconv = CC_STDCALL;
    desc.cParams = static_cast<SHORT>(params.size());
    desc.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
    store.fill(result, &desc.elemdescFunc.tdesc);
    UINT index = count_of(type, true);
    HRESULT hr = type->AddFuncDesc(index, &desc);
    if (FAILED(hr))
        return hr;
    std::vector<std::u16string> given(names.begin(), names.begin() + std::min<std::size_t>(named, names.size()));
    return set_names(type, index, given);
}

HRESULT add_var(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, const tt_type &declared,
                VARKIND kind, const VARIANT *value, WORD flags) {
    desc_store store;
    VARDESC desc{};
    desc.memid = memid;
    desc.varkind = kind;
    desc.wVarFlags = flags;
    if (value)
        desc.lpvarValue = const_cast<VARIANT *>(value);
    store.fill(declared, &desc.elemdescVar.tdesc);
    UINT index = count_of(type, false);
    HRESULT hr = type->AddVarDesc(index, &desc);
    return FAILED(hr) ? hr : type->SetVarName(index, const_cast<LPOLESTR>(name.c_str()));
}

std::string hex(long long n) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", n);
    return text;
}

std::string guid_text(REFGUID g, bool guids) { return guids ? " " + com_guid_text(g) : ""; }

const char *kind_name(TYPEKIND kind) {
    static const char *const names[] = {"enum",     "record",  "module", "interface",
                                        "dispatch", "coclass", "alias",  "union"};
    return kind < TKIND_MAX ? names[kind] : "?";
}

std::string base_type(VARTYPE vt) {
    switch (vt) {
    case VT_I2: return "I2";
    case VT_I4: return "I4";
    case VT_R4: return "R4";
    case VT_R8: return "R8";
    case VT_DATE: return "DATE";
    case VT_BSTR: return "BSTR";
    case VT_DISPATCH: return "DISPATCH";
    case VT_ERROR: return "ERROR";
    case VT_BOOL: return "BOOL";
    case VT_VARIANT: return "VARIANT";
    case VT_UNKNOWN: return "UNKNOWN";
    case VT_I1: return "I1";
    case VT_UI1: return "UI1";
    case VT_UI2: return "UI2";
    case VT_UI4: return "UI4";
    case VT_INT: return "INT";
    case VT_UINT: return "UINT";
    case VT_VOID: return "VOID";
    case VT_HRESULT: return "HRESULT";
    case VT_LPSTR: return "LPSTR";
    case VT_LPWSTR: return "LPWSTR";
    default: return "vt" + std::to_string(vt);
    }
}

// The name Type@Library of the type a handle refers to.
std::string referred(ITypeInfo *from, HREFTYPE href) {
    com_ptr<ITypeInfo> to;
    if (FAILED(from->GetRefTypeInfo(href, to.put())))
        return "?" + std::to_string(href);
    BSTR type = nullptr, lib = nullptr;
    com_ptr<ITypeLib> library;
    to->GetDocumentation(MEMBERID_NIL, &type, nullptr, nullptr, nullptr);
    if (SUCCEEDED(to->GetContainingTypeLib(library.put(), nullptr)))
        library->GetDocumentation(-1, &lib, nullptr, nullptr, nullptr);
    std::string text = tt_text(type) + "@" + tt_text(lib);
    SysFreeString(type);
    SysFreeString(lib);
    return text;
}

std::string type_text(ITypeInfo *from, const TYPEDESC &t) {
    switch (t.vt) {
    case VT_PTR: return type_text(from, *t.lptdesc) + "*";
    case VT_SAFEARRAY: return "SAFEARRAY(" + type_text(from, *t.lptdesc) + ")";
    case VT_CARRAY: {
        std::string text = type_text(from, t.lpadesc->tdescElem);
        for (USHORT i = 0; i < t.lpadesc->cDims; ++i)
            text += "[" + std::to_string(t.lpadesc->rgbounds[i].lLbound) + ":" +
                    std::to_string(t.lpadesc->rgbounds[i].cElements) + "]";
        return text;
    }
    case VT_USERDEFINED: return referred(from, t.hreftype);
    default: return base_type(t.vt);
    }
}

std::string value_text(const VARIANT &v) {
    switch (v.vt) {
    case VT_I2: return "I2 " + std::to_string(v.iVal);
    case VT_I4: return "I4 " + std::to_string(v.lVal);
    case VT_BSTR: return "BSTR \"" + tt_text(v.bstrVal) + "\"";
    case VT_R8: return "R8 " + std::to_string(v.dblVal);
    default: return "vt" + std::to_string(v.vt);
    }
}

std::string doc_text(ITypeInfo *type, MEMBERID memid, std::string *name) {
    BSTR n = nullptr, doc = nullptr;
    DWORD help = 0;
    type->GetDocumentation(memid, &n, &doc, &help, nullptr);
    *name = tt_text(n);
    std::string text = doc ? " doc \"" + tt_text(doc) + "\"" : "";
    if (help)
        text += " help " + std::to_string(help);
    SysFreeString(n);
    SysFreeString(doc);
    return text;
}

std::string flags_text(USHORT flags) {
    std::string text;
    const std::pair<USHORT, const char *> names[] = {{PARAMFLAG_FIN, "in"},        {PARAMFLAG_FOUT, "out"},
                                                     {PARAMFLAG_FLCID, "lcid"},    {PARAMFLAG_FRETVAL, "retval"},
                                                     {PARAMFLAG_FOPT, "optional"}, {PARAMFLAG_FHASDEFAULT, "default"}};
    for (auto [bit, name] : names)
        if (flags & bit)
            text += (text.empty() ? "" : ",") + std::string(name);
    return text.empty() ? "" : "[" + text + "] ";
}

} // namespace

com_ptr<ICreateTypeLib> tt_library(const std::u16string &path, const std::u16string &name, REFGUID guid) {
    com_ptr<ICreateTypeLib> library;
    if (FAILED(CreateTypeLib(SYS_WIN32, path.c_str(), library.put())))
        return nullptr;
    library->SetName(const_cast<LPOLESTR>(name.c_str()));
    library->SetGuid(guid);
    library->SetVersion(1, 0);
    return library;
}

com_ptr<ICreateTypeInfo> tt_new_type(ICreateTypeLib *library, const std::u16string &name, TYPEKIND kind, REFGUID guid) {
    com_ptr<ICreateTypeInfo> type;
    if (FAILED(library->CreateTypeInfo(const_cast<LPOLESTR>(name.c_str()), kind, type.put())))
        return nullptr;
    type->SetGuid(guid);
    type->SetVersion(1, 0);
    return type;
}

HREFTYPE tt_ref(ICreateTypeInfo *type, ITypeInfo *to) {
    HREFTYPE href = 0xFFFFFFFF;
    type->AddRefTypeInfo(to, &href);
    return href;
}

com_ptr<ITypeLib> tt_reader(ICreateTypeLib *library) {
    com_ptr<ITypeLib> read;
    if (library)
        library->QueryInterface(IID_ITypeLib, read.put_void());
    return read;
}

std::string tt_names(ITypeLib *library) {
    std::string text;
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        BSTR name = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &name, nullptr, nullptr, nullptr);
        text += (i ? " " : "") + tt_text(name);
        SysFreeString(name);
    }
    return text;
}

com_ptr<ITypeInfo> tt_type_named(ITypeLib *library, const std::u16string &name) {
    for (UINT i = 0; library && i < library->GetTypeInfoCount(); ++i) {
        BSTR found = nullptr;
        library->GetDocumentation(static_cast<INT>(i), &found, nullptr, nullptr, nullptr);
        bool same = found && name == found;
        SysFreeString(found);
        if (same) {
            com_ptr<ITypeInfo> type;
            library->GetTypeInfo(i, type.put());
            return type;
        }
    }
    return nullptr;
}

com_ptr<ITypeInfo> tt_info(IUnknown *type) {
    com_ptr<ITypeInfo> info;
    if (type)
        type->QueryInterface(IID_ITypeInfo, info.put_void());
    return info;
}

HRESULT tt_method(ICreateTypeInfo *type, MEMBERID memid, const std::vector<std::u16string> &names,
                  const std::vector<tt_param> &params, tt_type result, FUNCKIND kind, INVOKEKIND invoke) {
    return add_func(type, memid, names, params, result, kind, invoke, static_cast<UINT>(names.size()));
}

HRESULT tt_dispatch_method(ICreateTypeInfo *type, MEMBERID memid, const std::vector<std::u16string> &names,
                           const std::vector<tt_param> &params, tt_type result) {
    return tt_method(type, memid, names, params, std::move(result), FUNC_DISPATCH);
}

HRESULT tt_prop_get(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, tt_type value, FUNCKIND kind) {
    if (kind == FUNC_DISPATCH)
        return add_func(type, memid, {name}, {}, value, kind, INVOKE_PROPERTYGET, 1);
    return add_func(type, memid, {name, u"value"}, {{tt_ptr(value), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}},
                    tt_base(VT_HRESULT), kind, INVOKE_PROPERTYGET, 2);
}

HRESULT tt_prop_put(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, tt_type value, FUNCKIND kind) {
    tt_type result = tt_base(kind == FUNC_DISPATCH ? VARTYPE(VT_VOID) : VARTYPE(VT_HRESULT));
    return add_func(type, memid, {name}, {{value, PARAMFLAG_FIN}}, result, kind, INVOKE_PROPERTYPUT, 1);
}

HRESULT tt_const(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, const VARIANT &value,
                 tt_type declared) {
    return add_var(type, memid, name, declared, VAR_CONST, &value, 0);
}

HRESULT tt_const_text(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, const std::u16string &text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text.c_str());
    HRESULT hr = tt_const(type, memid, name, v, tt_base(VT_LPSTR));
    VariantClear(&v);
    return hr;
}

HRESULT tt_const_number(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, LONG value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return tt_const(type, memid, name, v);
}

HRESULT tt_field(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, tt_type field) {
    return add_var(type, memid, name, field, VAR_PERINSTANCE, nullptr, 0);
}

HRESULT tt_dispatch_var(ICreateTypeInfo *type, MEMBERID memid, const std::u16string &name, tt_type value, WORD flags) {
    return add_var(type, memid, name, value, VAR_DISPATCH, nullptr, flags);
}

std::string tt_text(const OLECHAR *text) {
    std::string out;
    if (text)
        ole_narrow(text, ole_strlen(text), &out);
    return out;
}

std::string tt_dump_type(ITypeInfo *type, bool guids) {
    std::ostringstream out;
    TYPEATTR *attr = nullptr;
    if (FAILED(type->GetTypeAttr(&attr)))
        return "?\n";
    std::string name;
    std::string doc = doc_text(type, MEMBERID_NIL, &name);
    out << kind_name(attr->typekind) << " " << name << guid_text(attr->guid, guids) << " " << attr->wMajorVerNum << "."
        << attr->wMinorVerNum << " flags " << hex(attr->wTypeFlags) << doc << "\n";
    for (UINT k = 0; k < attr->cImplTypes; ++k) {
        HREFTYPE href = 0;
        type->GetRefTypeOfImplType(k, &href);
        out << "  implements " << k << " " << referred(type, href) << "\n";
    }
    if (attr->typekind == TKIND_ALIAS)
        out << "  alias " << type_text(type, attr->tdescAlias) << "\n";
    for (UINT k = 0; k < attr->cVars; ++k) {
        VARDESC *var = nullptr;
        if (FAILED(type->GetVarDesc(k, &var))) {
            out << "  var ?\n";
            continue;
        }
        std::string var_doc = doc_text(type, var->memid, &name);
        out << "  var " << hex(var->memid) << " " << type_text(type, var->elemdescVar.tdesc) << " " << name;
        if (var->varkind == VAR_CONST)
            out << " = " << value_text(*var->lpvarValue);
        if (var->wVarFlags)
            out << " flags " << hex(var->wVarFlags);
        out << var_doc << "\n";
        type->ReleaseVarDesc(var);
    }
    for (UINT k = 0; k < attr->cFuncs; ++k) {
        FUNCDESC *func = nullptr;
        if (FAILED(type->GetFuncDesc(k, &func))) {
            out << "  func ?\n";
            continue;
        }
        BSTR names[32] = {};
        UINT count = 0;
        type->GetNames(func->memid, names, 32, &count);
        std::string func_doc = doc_text(type, func->memid, &name);
        static const char *const invokes[] = {"", "func", "get", "", "put", "", "", "", "putref"};
        out << "  func " << hex(func->memid) << " " << (func->funckind == FUNC_DISPATCH ? "dispatch " : "")
            << invokes[func->invkind] << " " << type_text(type, func->elemdescFunc.tdesc) << " " << name << "(";
        for (SHORT p = 0; p < func->cParams; ++p) {
            const ELEMDESC &e = func->lprgelemdescParam[p];
            out << (p ? ", " : "") << flags_text(e.paramdesc.wParamFlags) << type_text(type, e.tdesc);
            if (static_cast<UINT>(p) + 1 < count)
                out << " " << tt_text(names[p + 1]);
        }
        out << ")" << func_doc << "\n";
        for (UINT i = 0; i < count; ++i)
            SysFreeString(names[i]);
        type->ReleaseFuncDesc(func);
    }
    type->ReleaseTypeAttr(attr);
    return out.str();
}

std::string tt_dump(ITypeLib *library, bool guids) {
    std::ostringstream out;
    TLIBATTR *attr = nullptr;
    if (FAILED(library->GetLibAttr(&attr)))
        return "?\n";
    BSTR name = nullptr, doc = nullptr, file = nullptr;
    DWORD help = 0;
    library->GetDocumentation(-1, &name, &doc, &help, &file);
    out << "library " << tt_text(name) << guid_text(attr->guid, guids) << " " << attr->wMajorVerNum << "."
        << attr->wMinorVerNum << " lcid " << attr->lcid << " flags " << hex(attr->wLibFlags);
    if (doc)
        out << " doc \"" << tt_text(doc) << "\"";
    if (file)
        out << " helpfile \"" << tt_text(file) << "\"";
    if (help)
        out << " help " << help;
    out << "\n";
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(file);
    library->ReleaseTLibAttr(attr);
    for (UINT i = 0; i < library->GetTypeInfoCount(); ++i) {
        com_ptr<ITypeInfo> type;
        if (FAILED(library->GetTypeInfo(i, type.put())))
            return out.str() + "?\n";
        out << tt_dump_type(type.get(), guids);
    }
    return out.str();
}
