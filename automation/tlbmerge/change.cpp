// The change API of tlbmerge (tlbmerge.h): a change set on a base library whose new dispatch
// interfaces and modules are built in a temporary library, committed by a merge.
#include "automation/tlbmerge/merge.h"

#include <cstdio>
#include <cstdlib>
#include <new>
#include <unistd.h>

struct ZChangeSet {
    LCID lcid = 0;
    UINT base_count = 0;
    com_ptr<ITypeLib> base;
    com_ptr<ITypeComp> base_binder;
    tm_table base_table; // carries the doc string overrides
    com_ptr<ICreateTypeLib> temp_creator;
    UINT new_count = 0;
    com_ptr<ITypeLib> temp_library;
    com_ptr<ITypeComp> temp_binder;
    tm_table new_table;    // output_index: the index in the temporary library
    std::string temp_path; // a private file made for this change set

    ZChangeSet() = default;
    ZChangeSet(const ZChangeSet &) = delete;
    ZChangeSet &operator=(const ZChangeSet &) = delete;
    ~ZChangeSet() {
        if (!temp_path.empty())
            unlink(temp_path.c_str());
    }
};

namespace {

// Exported calls answer E_OUTOFMEMORY for memory that runs out inside them.
template <class Call>
HRESULT guarded(Call &&call) {
    try {
        return call();
    } catch (const std::bad_alloc &) {
        return E_OUTOFMEMORY;
    }
}

HRESULT bind(ITypeComp *binder, LCID lcid, LPCOLESTR name, com_ptr<ITypeInfo> *out) {
    com_ptr<ITypeComp> comp;
    return binder->BindType(const_cast<LPOLESTR>(name), LHashValOfNameSys(SYS_WIN32, lcid, name), out->put(),
                            comp.put());
}

// The temporary library's binder, taken again after a commit that gave it up and failed.
HRESULT temp_binder(ZChangeSet *set, ITypeComp **out) {
    *out = nullptr;
    if (!set->temp_creator)
        return S_OK;
    if (!set->temp_binder) {
        HRESULT hr = set->temp_creator.query(IID_ITypeLib, &set->temp_library);
        if (SUCCEEDED(hr))
            hr = set->temp_library->GetTypeComp(set->temp_binder.put());
        if (FAILED(hr))
            return hr;
    }
    *out = set->temp_binder.get();
    return S_OK;
}

// The temporary library, made on the first addition: a private file in TMPDIR (else /tmp).
HRESULT ensure_temp_library(ZChangeSet *set) {
    if (set->temp_creator)
        return S_OK;
    const char *dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/_temptlb-XXXXXX";
    int fd = mkstemp(path.data());
    if (fd < 0)
        return TYPE_E_IOERROR;
    close(fd);
    set->temp_path = path;
    std::u16string wide;
    HRESULT hr = ole_widen(path.data(), path.size(), &wide) ? S_OK : TYPE_E_IOERROR;
    com_ptr<ICreateTypeLib> creator;
    if (SUCCEEDED(hr))
        hr = CreateTypeLib(SYS_WIN32, wide.c_str(), creator.put());
    if (SUCCEEDED(hr))
        hr = creator->SetName(const_cast<LPOLESTR>(u"__temptlb"));
    if (SUCCEEDED(hr))
        hr = creator->SetLibFlags(LIBFLAG_FHIDDEN);
    if (SUCCEEDED(hr))
        hr = creator->SetLcid(set->lcid);
    if (FAILED(hr)) {
        unlink(path.c_str());
        set->temp_path.clear();
        return hr;
    }
    set->temp_creator = creator;
    ITypeComp *binder;
    return temp_binder(set, &binder);
}

// A new typeinfo in the temporary library, with its entry in the new table.
HRESULT create_new_type(ZChangeSet *set, LPOLESTR name, TYPEKIND kind, WORD vars, com_ptr<ICreateTypeInfo> *out) {
    HRESULT hr = ensure_temp_library(set);
    if (FAILED(hr))
        return hr;
    if (FAILED(hr = set->temp_creator->CreateTypeInfo(name, kind, out->put())))
        return hr;
    tm_entry entry;
    if (FAILED(hr = out->query(IID_ITypeInfo, &entry.source)))
        return hr;
    entry.name = name;
    entry.kind = kind;
    entry.vars = vars;
    entry.output_index = static_cast<int>(set->new_count++);
    set->new_table.push_back(std::move(entry));
    return S_OK;
}

HRESULT record_guid(ZChangeSet *set, ICreateTypeInfo *creator, const GUID *given) {
    GUID guid;
    HRESULT hr = given ? (guid = *given, S_OK) : CoCreateGuid(&guid);
    if (SUCCEEDED(hr))
        hr = creator->SetGuid(guid);
    if (SUCCEEDED(hr))
        set->new_table.back().guid = guid;
    return hr;
}

const tm_entry *named_in(const tm_table &table, LPCOLESTR name) {
    for (const tm_entry &entry : table)
        if (ole_stricmp(entry.name.c_str(), name) == 0)
            return &entry;
    return nullptr;
}

bool in_either(const ZChangeSet *set, LPCOLESTR name) {
    return named_in(set->base_table, name) || named_in(set->new_table, name);
}

// A component's name must name a type of this kind in the base or among the additions.
HRESULT check_kind(const ZChangeSet *set, BSTR name, TYPEKIND kind) {
    const tm_entry *found = named_in(set->base_table, name);
    if (!found)
        found = named_in(set->new_table, name);
    if (!found)
        return TYPE_E_ELEMENTNOTFOUND;
    return found->kind == kind ? S_OK : TYPE_E_WRONGTYPEKIND;
}

HRESULT check_component(const ZChangeSet *set, const tagZCOMPONENT *c) {
    if (!c)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (c->InterfaceName && FAILED(hr = check_kind(set, c->InterfaceName, TKIND_INTERFACE)))
        return hr;
    if (!c->DispatchName)
        return E_INVALIDARG;
    if (FAILED(hr = check_kind(set, c->DispatchName, TKIND_DISPATCH)))
        return hr;
    if (c->InterfaceName) {
        if (!c->CoClassName)
            return E_INVALIDARG;
        return check_kind(set, c->CoClassName, TKIND_COCLASS);
    }
    return S_OK;
}

// A module of the components' strings, after the name checks.
HRESULT new_module(ZChangeSet *set, BSTR name, LPOLESTR doc, WORD major, WORD minor, WORD count,
                   tagZCOMPONENT **components) {
    for (WORD e = 0; e < count; ++e)
        if (HRESULT hr = check_component(set, components[e]); FAILED(hr))
            return hr;
    com_ptr<ICreateTypeInfo> module;
    HRESULT hr = create_new_type(set, name, TKIND_MODULE, count, &module);
    if (SUCCEEDED(hr))
        hr = module->SetVersion(major, minor);
    if (SUCCEEDED(hr))
        hr = module->SetTypeFlags(TYPEFLAG_FHIDDEN);
    if (SUCCEEDED(hr))
        hr = record_guid(set, module.get(), nullptr);
    if (SUCCEEDED(hr) && doc)
        hr = module->SetDocString(doc);
    for (WORD e = 0; SUCCEEDED(hr) && e < count; ++e) {
        VARIANT value;
        VariantInit(&value);
        value.vt = VT_BSTR;
        if (FAILED(hr = components[e]->GetCompStr(&value.bstrVal)))
            break;
        VARDESC desc{};
        desc.memid = e;
        desc.varkind = VAR_CONST;
        desc.lpvarValue = &value;
        desc.elemdescVar.tdesc.vt = VT_LPSTR;
        hr = module->AddVarDesc(e, &desc);
        VariantClear(&value);
        std::string narrow = "comp" + std::to_string(e);
        std::u16string var_name(narrow.begin(), narrow.end());
        if (SUCCEEDED(hr))
            hr = module->SetVarName(e, var_name.data());
        if (SUCCEEDED(hr))
            hr = module->SetVarHelpContext(e, 0);
    }
    if (SUCCEEDED(hr))
        hr = module->SetAlignment(4);
    if (SUCCEEDED(hr))
        hr = module->LayOut();
    return hr;
}

// The extension module's name from the first component.
HRESULT extension_name(WORD count, tagZCOMPONENT **components, BSTR *out) {
    if (count == 0 || !components || !components[0])
        return E_INVALIDARG;
    return ZCreateSpecialName(components[0]->DispatchName, u"EX", out);
}

} // namespace

COM_EXPORT HRESULT ZBeginChgTlb(ITypeLib *base, ZChangeSet **out) {
    if (!out)
        return E_INVALIDARG;
    *out = nullptr;
    if (!base)
        return E_INVALIDARG;
    return guarded([&] {
        auto *set = new (std::nothrow) ZChangeSet;
        if (!set)
            return E_OUTOFMEMORY;
        *out = set;
        TLIBATTR *attr = nullptr;
        HRESULT hr = base->GetLibAttr(&attr);
        if (SUCCEEDED(hr)) {
            set->lcid = attr->lcid;
            base->ReleaseTLibAttr(attr);
            set->base_count = base->GetTypeInfoCount();
            set->base = com_ptr<ITypeLib>(base);
            hr = tm_build_table(base, &set->base_table);
        }
        if (SUCCEEDED(hr))
            hr = base->GetTypeComp(set->base_binder.put());
        if (FAILED(hr)) {
            // A change set that could not begin has no use: it is not left to the caller.
            delete set;
            *out = nullptr;
        }
        return hr;
    });
}

COM_EXPORT HRESULT ZCreateDispIf(ZChangeSet *set, LPOLESTR name, LPOLESTR docString, const GUID *guid, WORD major,
                                 WORD minor, WORD count, const tagZPROPDESC *properties) {
    if (!set || !name || (count > 0 && !properties))
        return E_INVALIDARG;
    return guarded([&] {
        com_ptr<ITypeInfo> found;
        HRESULT hr = bind(set->base_binder.get(), set->lcid, name, &found);
        ITypeComp *temp = nullptr;
        if (SUCCEEDED(hr) && !found && SUCCEEDED(hr = temp_binder(set, &temp)) && temp)
            hr = bind(temp, set->lcid, name, &found);
        if (FAILED(hr))
            return hr;
        if (found)
            return TYPE_E_AMBIGUOUSNAME;
        com_ptr<ITypeLib> stdole;
        if (FAILED(hr = LoadTypeLib(u"stdole32.tlb", stdole.put())))
            return hr;
        TLIBATTR *attr = nullptr;
        if (FAILED(hr = stdole->GetLibAttr(&attr)))
            return hr;
        LCID stdole_lcid = attr->lcid;
        stdole->ReleaseTLibAttr(attr);
        com_ptr<ITypeComp> stdole_binder;
        com_ptr<ITypeInfo> idispatch;
        if (FAILED(hr = stdole->GetTypeComp(stdole_binder.put())) ||
            FAILED(hr = bind(stdole_binder.get(), stdole_lcid, u"IDispatch", &idispatch)))
            return hr;
        if (!idispatch)
            return E_FAIL;
        com_ptr<ICreateTypeInfo> dispatch;
        if (FAILED(hr = create_new_type(set, name, TKIND_DISPATCH, count, &dispatch)))
            return hr;
        hr = dispatch->SetVersion(major, minor);
        if (SUCCEEDED(hr))
            hr = dispatch->SetTypeFlags(TYPEFLAG_FHIDDEN);
        if (SUCCEEDED(hr))
            hr = record_guid(set, dispatch.get(), guid);
        HREFTYPE handle = 0;
        if (SUCCEEDED(hr))
            hr = dispatch->AddRefTypeInfo(idispatch.get(), &handle);
        if (SUCCEEDED(hr))
            hr = dispatch->AddImplType(0, handle);
        if (SUCCEEDED(hr) && docString)
            hr = dispatch->SetDocString(docString);
        for (WORD k = 0; SUCCEEDED(hr) && k < count; ++k) {
            const tagZPROPDESC &p = properties[k];
            VARDESC desc{};
            desc.memid = k;
            desc.varkind = VAR_DISPATCH;
            desc.wVarFlags = p.ReadOnly ? VARFLAG_FREADONLY : 0;
            desc.elemdescVar.tdesc.vt = p.VarType;
            hr = dispatch->AddVarDesc(k, &desc);
            if (SUCCEEDED(hr))
                hr = dispatch->SetVarName(k, p.Name);
            if (SUCCEEDED(hr) && p.DocString)
                hr = dispatch->SetVarDocString(k, p.DocString);
            if (SUCCEEDED(hr))
                hr = dispatch->SetVarHelpContext(k, 0);
        }
        if (SUCCEEDED(hr))
            hr = dispatch->LayOut();
        return hr;
    });
}

COM_EXPORT HRESULT ZChgDispIfDocString(ZChangeSet *set, int index, LPOLESTR docString) {
    if (!set || !docString || index < 0 || static_cast<std::size_t>(index) >= set->base_table.size() ||
        set->base_table[index].kind != TKIND_DISPATCH)
        return E_INVALIDARG;
    return guarded([&] {
        set->base_table[index].doc_override = std::u16string(docString);
        return S_OK;
    });
}

namespace {

// The extension module of the first component's dispatch interface: new (extend false: neither
// library may have it), or once more for the base's (extend: the base must have it, the
// additions not).
HRESULT extension_module(ZChangeSet *set, bool extend, LPOLESTR doc, WORD major, WORD minor, WORD count,
                         tagZCOMPONENT **components) {
    if (!set)
        return E_INVALIDARG;
    return guarded([&] {
        tm_bstr name;
        HRESULT hr = extension_name(count, components, &name.text);
        if (FAILED(hr))
            return hr;
        if (extend && !named_in(set->base_table, name.text))
            return E_INVALIDARG;
        if (extend ? named_in(set->new_table, name.text) != nullptr : in_either(set, name.text))
            return TYPE_E_NAMECONFLICT;
        return new_module(set, name.text, doc, major, minor, count, components);
    });
}

} // namespace

COM_EXPORT HRESULT ZCreateExtType(ZChangeSet *set, LPOLESTR docString, WORD major, WORD minor, WORD count,
                                  tagZCOMPONENT **components) {
    return extension_module(set, false, docString, major, minor, count, components);
}

COM_EXPORT HRESULT ZExtendExtType(ZChangeSet *set, LPOLESTR docString, WORD major, WORD minor, WORD count,
                                  tagZCOMPONENT **components) {
    return extension_module(set, true, docString, major, minor, count, components);
}

COM_EXPORT HRESULT ZCreateCompType(ZChangeSet *set, LPOLESTR name, LPOLESTR docString, WORD major, WORD minor,
                                   WORD count, tagZCOMPONENT **components) {
    if (!set || !name || (count > 0 && !components))
        return E_INVALIDARG;
    return guarded([&] {
        tm_bstr module_name;
        HRESULT hr = ZCreateSpecialName(name, u"CO", &module_name.text);
        if (FAILED(hr))
            return hr;
        if (in_either(set, name) || in_either(set, module_name.text))
            return TYPE_E_NAMECONFLICT;
        return new_module(set, module_name.text, docString, major, minor, count, components);
    });
}

COM_EXPORT HRESULT ZCommitChgTlb(ZChangeSet *set, ICreateTypeLib *output, LPOLESTR newName, LPOLESTR newDocString) {
    if (!set)
        return E_INVALIDARG;
    return guarded([&] {
        com_ptr<ITypeLib> additions;
        if (set->temp_creator) {
            set->temp_binder.reset();
            set->temp_library.reset();
            HRESULT hr = set->temp_creator->SaveAllChanges();
            if (FAILED(hr))
                return hr;
            std::u16string path;
            if (!ole_widen(set->temp_path.data(), set->temp_path.size(), &path))
                return TYPE_E_IOERROR;
            if (FAILED(hr = LoadTypeLib(path.c_str(), additions.put())))
                return hr;
        }
        HRESULT hr = tm_merge_libraries(set->base.get(), additions.get(), output, newName, newDocString,
                                        &set->base_table);
        if (SUCCEEDED(hr))
            delete set; // deletes the temporary file too
        return hr;
    });
}
